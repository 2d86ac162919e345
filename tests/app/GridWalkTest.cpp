// Pricing item after item in the items grid of a quotation longer than the
// grid's window, by every way the next item is reached: whatever the move,
// and wherever the next item comes to stand, what is typed next replaces
// that item's answer, and the return file keeps each answer as typed.

#include "tests/app/GeneratedQuotation.h"
#include "tests/app/PrincipalFixture.h"

#include "app/KELBDBGridConsulta.h"
#include "platform/data/DB.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

enum TJudgement { jPrice, jDiscount, jIncrease };

struct TJudgementCase {
    const char* Tipo;
    TJudgement Judgement;
};

const TJudgementCase Judgements[] = {
    {"Menor Preço por Item", jPrice},
    {"Maior Desconto por Item", jDiscount},
    {"Menor Acrescimo por Item", jIncrease},
};

int32_t Qtd(int32_t item)
{
    return 1 + item % 7;
}

// Whole reais, so every answer's price is whole cents.
int32_t Estimate(int32_t item)
{
    return 10 + item % 5;
}

// The price of an item in cents: the answer itself, or the estimate less or
// plus the percentage answered.
int64_t PriceCents(TJudgement judgement, int32_t item, double answer)
{
    const int64_t percent = std::llround(answer);
    switch (judgement) {
    case jDiscount: return Estimate(item) * (100 - percent);
    case jIncrease: return Estimate(item) * (100 + percent);
    case jPrice: break;
    }
    return std::llround(answer * 100);
}

// The generated quotation in that judgement; in a percentage judgement each
// item comes answered with 5 % over a whole estimate.
TFixtureQuotation QuotationToWalk(int32_t items, const TJudgementCase& judgement)
{
    TFixtureQuotation q = GeneratedQuotation(items);
    q.Top.At(0, QStringLiteral("TIPO_JULGAMENTO")) = Variant(QString::fromUtf8(judgement.Tipo));
    for (int32_t item = 1; item <= items; ++item) {
        const size_t row = static_cast<size_t>(item - 1);
        TFixtureTable& itens = *q.Itens;
        itens.At(row, QStringLiteral("VAMED1")) = Variant(double(Estimate(item)));
        itens.At(row, QStringLiteral("VATOMED1")) = Variant(double(Estimate(item) * Qtd(item)));
        if (judgement.Judgement == jPrice)
            continue;
        const int64_t cents = PriceCents(judgement.Judgement, item, 5);
        itens.At(row, QStringLiteral("PERC")) = Variant(5.0);
        itens.At(row, QStringLiteral("VALOR")) = Variant(double(cents) / 100);
        itens.At(row, QStringLiteral("TOTAL")) = Variant(double(cents * Qtd(item)) / 100);
    }
    return q;
}

// The loaded price of an item of the generated quotation, in cents.
int64_t LoadedCents(TJudgement judgement, int32_t item)
{
    return judgement == jPrice ? 125 + (item % 13) * 50 : PriceCents(judgement, item, 5);
}

// An amount as the heading shows it: "R$ 9.600,00".
QString Reais(int64_t cents)
{
    QString whole = QString::number(cents / 100);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, u'.');
    return QStringLiteral("R$ %1,%2").arg(whole).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

// A way from one item to another: where its walk starts, the keys that
// move on from the item just answered, and the item they reach.
struct TRoad {
    const char* Name;
    // The first item of the walk (n items, a page of p rows), placed
    // coming from the last item (else from the first).
    std::function<int32_t(int32_t n, int32_t p)> Start;
    bool FromTheEnd;
    int32_t Steps;
    std::function<void()> Move;
    std::function<int32_t(int32_t item, int32_t n, int32_t p)> Next;
    // Each answer is first one the judgement refuses, said and corrected.
    bool RefusedFirst = false;
};

class GridWalkTest : public PrincipalTest {
protected:
    TKELBDBGridConsulta* Grid() const { return Form->GridEmpenho; }
    int32_t Item() const { return Form->cdsItens->FieldByName(QStringLiteral("ITEMORC"))->GetAsInteger(); }
    TField* Priced() const
    {
        return FJudgement == jPrice ? static_cast<TField*>(Form->cdsItensVALOR) : Form->cdsItensPERC;
    }

    // The item made current by code, at the window's bottom row (coming
    // from the first item) or its top row (coming from the last), its
    // answer's cell selected and the grid focused.
    void Place(int32_t item, bool fromTheEnd)
    {
        Grid()->SetEditorMode(false);
        fromTheEnd ? Form->cdsItens->Last() : Form->cdsItens->First();
        ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(item), TLocateOptions()));
        Focus(Grid());
        Grid()->SetSelectedField(Priced());
    }

    // Presses the key until the current item changes (a row's cells walked
    // with Tab), then the other key until the answer's cell is selected.
    void CrossRowThenReturn(Qt::Key across, Qt::KeyboardModifiers modifiers, Qt::Key back)
    {
        const int32_t item = Item();
        for (int presses = 0; presses < 20 && Item() == item; ++presses)
            UiTest::Key(across, modifiers);
        for (int presses = 0; presses < 20 && Grid()->GetSelectedField() != Priced(); ++presses)
            UiTest::Key(back);
    }

    // Clicks the answer's cell of the row above the current one.
    void ClickRowAbove()
    {
        const TRect cell = Grid()->CellRect(Grid()->GetCol(), Grid()->GetRow() - 1);
        UiTest::Click(Grid(), TPoint(cell.Left + cell.Width() / 2, cell.Top + cell.Height() / 2));
    }

    // Turns the mouse wheel a notch towards the next item, over the row
    // indicator of the top row.
    void WheelDown()
    {
        const TRect indicator = Grid()->CellRect(0, 1);
        UiTest::Wheel(Grid(), TPoint(indicator.Left + indicator.Width() / 2, indicator.Top + indicator.Height() / 2),
                      -120);
    }

    // What to type as an item's answer on a road: a price or a percentage,
    // never the one it has.
    double AnswerFor(int32_t item, int32_t road) const
    {
        return FJudgement == jPrice ? 10 + (item * 7 + road) % 80 : 1 + (item + road) % 4;
    }

    // Types "150", which a discount refuses: said once, the item and the
    // text stay; the text is then erased.
    void Refuse(int32_t item)
    {
        App.Dialogs().Answer(IDOK);
        UiTest::TypeText(QStringLiteral("150"));
        UiTest::Key(Qt::Key_Return);
        UiTest::ProcessEvents();
        const std::vector<TDialogRequest> said = NewRequests();
        ASSERT_EQ(said.size(), 1u) << Texts(said);
        EXPECT_TRUE(said[0].Text.contains(QStringLiteral("150"))) << said[0].Text.toStdString();
        ASSERT_EQ(Item(), item);
        ASSERT_TRUE(Grid()->GetEditorMode());
        EXPECT_EQ(Grid()->GetInplaceEditor()->GetText(), QStringLiteral("150"));
        for (int i = 0; i < 3; ++i)
            UiTest::Key(Qt::Key_Backspace);
    }

    // Walks the road, an answer typed on each item (noted in `walked`);
    // each move reaches the road's next item with no editor left open.
    void Walk(const TRoad& road, int32_t roadIndex, int32_t n, int32_t page, std::map<int32_t, double>& walked)
    {
        ASSERT_NO_FATAL_FAILURE(Place(road.Start(n, page), road.FromTheEnd));
        for (int32_t step = 0; step < road.Steps; ++step) {
            const int32_t item = Item();
            SCOPED_TRACE("item " + std::to_string(item));
            if (road.RefusedFirst) {
                ASSERT_NO_FATAL_FAILURE(Refuse(item));
            }
            const double answer = AnswerFor(item, roadIndex);
            UiTest::TypeText(QString::number(answer));
            ASSERT_TRUE(Grid()->GetEditorMode());
            EXPECT_EQ(Grid()->GetInplaceEditor()->GetText(), QString::number(answer));
            road.Move();
            UiTest::ProcessEvents();
            walked[item] = answer;
            ASSERT_EQ(Item(), road.Next(item, n, page));
            EXPECT_FALSE(Grid()->GetEditorMode()) << "an editor open over the next item's value";
            EXPECT_EQ(Grid()->GetSelectedField(), Priced());
            const std::vector<TDialogRequest> asked = NewRequests();
            ASSERT_TRUE(asked.empty()) << Texts(asked);
        }
    }

    // The item's answer as stored.
    void ExpectAnswer(int32_t item, double answer)
    {
        ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(item), TLocateOptions()));
        EXPECT_DOUBLE_EQ(Priced()->GetAsFloat(), answer) << "item " << item;
        EXPECT_EQ(std::llround(Form->cdsItensVALOR->GetAsFloat() * 100), PriceCents(FJudgement, item, answer))
            << "item " << item;
    }

    TJudgement FJudgement = jPrice;
};

// Each road walks from item to item, typing an answer on each and moving on
// by its keys; every step of a walk that starts at the window's edge
// scrolls it. Then the answers are confirmed and read back from the return
// file, with the total.
TEST_F(GridWalkTest, WhateverTheMoveTheNextAnswerReplacesTheItemsValue)
{
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { return [k, m] { UiTest::Key(k, m); }; };
    const auto half = [](int32_t n, int32_t) { return n / 2; };
    const auto forward = [](int32_t item, int32_t n, int32_t) { return std::min(item + 1, n); };
    const auto back = [](int32_t item, int32_t, int32_t) { return std::max(item - 1, 1); };
    const TRoad roads[] = {
        {"Enter from the first item", [](int32_t, int32_t p) { return p - 2; }, false, 5, key(Qt::Key_Return),
         forward},
        {"Enter", half, false, 4, key(Qt::Key_Return), forward},
        {"Enter onto and on the last item", [](int32_t n, int32_t) { return n - 2; }, false, 4,
         key(Qt::Key_Return), forward},
        {"Down", half, false, 4, key(Qt::Key_Down), forward},
        {"Up", half, true, 4, key(Qt::Key_Up), back},
        {"Tab across the row's end", half, false, 3,
         [this] { CrossRowThenReturn(Qt::Key_Tab, Qt::NoModifier, Qt::Key_Right); }, forward},
        {"Shift+Tab across the row's start", half, true, 3,
         [this] { CrossRowThenReturn(Qt::Key_Backtab, Qt::ShiftModifier, Qt::Key_Left); }, back},
        {"Page Down", [](int32_t, int32_t) { return 1; }, false, 3, key(Qt::Key_PageDown),
         [](int32_t item, int32_t n, int32_t p) { return std::min(item + p, n); }},
        {"Page Up", [](int32_t n, int32_t) { return n; }, true, 3, key(Qt::Key_PageUp),
         [](int32_t item, int32_t, int32_t p) { return std::max(item - p, 1); }},
        {"Enter, then Ctrl+End or Ctrl+Home", half, false, 3,
         [this] {
             const int32_t n = Form->cdsItens->GetRecordCount();
             UiTest::Key(Qt::Key_Return);
             UiTest::Key(Item() == n ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);
         },
         [](int32_t item, int32_t n, int32_t) { return std::min(item + 1, n) == n ? 1 : n; }},
        {"a click on the row above", half, false, 3, [this] { ClickRowAbove(); }, back},
        {"the mouse wheel", half, false, 3, [this] { WheelDown(); }, forward},
        {"the program moving the dataset", half, false, 3,
         [this] {
             const int32_t next = Item() + 5;
             ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(next), TLocateOptions()));
         },
         [](int32_t item, int32_t, int32_t) { return item + 5; }},
        {"Enter after a refused answer", half, false, 3, key(Qt::Key_Return), forward, true},
    };
    bool shot = false;
    int32_t file = 0;
    for (const int32_t n : {40, 5000}) {
        for (const TJudgementCase& judgement : Judgements) {
            SCOPED_TRACE(std::to_string(n) + " items, " + judgement.Tipo);
            FJudgement = judgement.Judgement;
            WriteAndLoad(QuotationToWalk(n, judgement), QStringLiteral("gerada%1.cds").arg(++file));
            NewRequests();
            const int32_t page = Grid()->GetVisibleRowCount();
            ASSERT_GE(page, 5);
            ASSERT_LT(page * 3, n) << "the grid's window must scroll";
            std::map<int32_t, double> answers;
            int32_t roadIndex = 0;
            for (const TRoad& road : roads) {
                SCOPED_TRACE(road.Name);
                ++roadIndex;
                // Only a discount has answers it refuses.
                if (road.RefusedFirst && FJudgement != jDiscount)
                    continue;
                std::map<int32_t, double> walked;
                Walk(road, roadIndex, n, page, walked);
                if (!shot && std::string(road.Name) == "Enter") {
                    UiTest::SaveScreenshot(Grid(), QStringLiteral("depois-do-enter-que-rola"));
                    shot = true;
                }
                for (const auto& [item, answer] : walked) {
                    ExpectAnswer(item, answer);
                    answers[item] = answer;
                }
            }

            App.Dialogs().Answer(IDOK);
            Confirm();
            UiTest::ProcessEvents();
            const std::vector<TDialogRequest> asked = NewRequests();
            ASSERT_EQ(asked.size(), 1u) << Texts(asked);
            EXPECT_EQ(asked[0].Text, QStringLiteral("Arquivo salvo com sucesso!"));
            ASSERT_EQ(Form->cdsItens->GetRecordCount(), n);
            int64_t total = 0;
            for (int32_t item = 1; item <= n; ++item) {
                const auto answered = answers.find(item);
                const int64_t cents = answered == answers.end() ? LoadedCents(FJudgement, item)
                                                                : PriceCents(FJudgement, item, answered->second);
                total += cents * Qtd(item);
            }
            for (const auto& [item, answer] : answers)
                ExpectAnswer(item, answer);
            EXPECT_EQ(Form->LbTotal->GetCaption(), Reais(total));
        }
    }
}
