// The standard controls: labels, edits, masked edits, check and radio
// buttons, group boxes, panels and bevels, driven through the harness.

#include "platform/ui/StdCtrls.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Mask.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <QClipboard>
#include <QGuiApplication>

#include <functional>
#include <gtest/gtest.h>
#include <tuple>

namespace {

struct StdCtrlsTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();

    template <class T> T* Add(TWinControl* parent, int32_t left, int32_t top)
    {
        auto* control = new T(Form);
        control->SetLeft(left);
        control->SetTop(top);
        control->SetParent(parent);
        return control;
    }
    template <class T> T* Add(int32_t left, int32_t top) { return Add<T>(Form, left, top); }
};

TWinControl* Focused()
{
    return Screen()->GetActiveControl();
}

} // namespace

TEST_F(StdCtrlsTest, EditTypesEditsAndSelects)
{
    auto* edit = Add<TEdit>(10, 10);
    int changes = 0;
    edit->OnChange = [&changes](TObject*) { ++changes; };
    UiTest::ShowForm(Form);
    ASSERT_EQ(Focused(), edit);
    UiTest::TypeText(QStringLiteral("Velmira"));
    EXPECT_EQ(edit->GetText(), "Velmira");
    EXPECT_EQ(changes, 7);
    EXPECT_TRUE(edit->GetModified());
    // Shift+Left selects back from the caret; typing replaces the selection.
    UiTest::Key(Qt::Key_Left, Qt::ShiftModifier);
    UiTest::Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(edit->GetSelText(), "ra");
    UiTest::TypeText(QStringLiteral("x"));
    EXPECT_EQ(edit->GetText(), "Velmix");
    UiTest::Key(Qt::Key_Home);
    UiTest::Key(Qt::Key_Delete);
    UiTest::Key(Qt::Key_End);
    UiTest::Key(Qt::Key_Backspace);
    EXPECT_EQ(edit->GetText(), "elmi");
    EXPECT_EQ(edit->GetSelStart(), 4);
    // Setting the text puts the caret at the start and clears Modified.
    edit->SetText(QStringLiteral("abc"));
    EXPECT_EQ(edit->GetSelStart(), 0);
    EXPECT_FALSE(edit->GetModified());
    // A click places the caret between characters, at the nearest edge.
    UiTest::Click(edit, TPoint(edit->GetWidth() - 5, 10));
    EXPECT_EQ(edit->GetSelStart(), 3);
    UiTest::Click(edit, TPoint(1, 10));
    EXPECT_EQ(edit->GetSelStart(), 0);
}

TEST_F(StdCtrlsTest, EditObeysReadOnlyMaxLengthAndCharCase)
{
    struct Case {
        const char* Name;
        bool ReadOnly;
        int32_t MaxLength;
        TEditCharCase CharCase;
        const char* Expected;
    };
    const std::vector<Case> cases{
        {"plain", false, 0, ecNormal, "aBc-De"},       {"read-only", true, 0, ecNormal, ""},
        {"max length", false, 3, ecNormal, "aBc"},     {"upper", false, 0, ecUpperCase, "ABC-DE"},
        {"lower", false, 0, ecLowerCase, "abc-de"},    {"upper, max", false, 4, ecUpperCase, "ABC-"},
    };
    auto* edit = Add<TEdit>(10, 10);
    UiTest::ShowForm(Form);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        edit->SetReadOnly(false);
        edit->Clear();
        edit->SetReadOnly(c.ReadOnly);
        edit->SetMaxLength(c.MaxLength);
        edit->SetCharCase(c.CharCase);
        UiTest::TypeText(QStringLiteral("aBc-De"));
        EXPECT_EQ(edit->GetText(), c.Expected);
    }
    // Setting CharCase converts the text there already.
    edit->SetCharCase(ecNormal);
    edit->SetText(QStringLiteral("MiXed"));
    edit->SetCharCase(ecLowerCase);
    EXPECT_EQ(edit->GetText(), "mixed");
}

TEST_F(StdCtrlsTest, EditAutoSelectsOnTabAndPasswordHidesTheText)
{
    auto* first = Add<TEdit>(10, 10);
    auto* second = Add<TEdit>(10, 40);
    second->SetText(QStringLiteral("segredo"));
    second->SetPasswordChar(u'*');
    UiTest::ShowForm(Form);
    UiTest::Key(Qt::Key_Tab);
    ASSERT_EQ(Focused(), second);
    EXPECT_EQ(second->GetSelLength(), 7);
    // The password box shows stars: its ink is the width of seven stars, not of the word.
    second->SetSelStart(0);
    first->SetFocus();
    const QImage shot = UiTest::Grab(second);
    int32_t inkRight = 0;
    for (int32_t x = 3; x < shot.width() - 3; ++x)
        for (int32_t y = 3; y < shot.height() - 3; ++y)
            if (UiTest::PixelColor(shot, x, y) != clWhite)
                inkRight = std::max(inkRight, x);
    second->GetCanvas()->SetFont(second->GetFont());
    EXPECT_GT(inkRight, 3 + second->GetCanvas()->TextWidth(QStringLiteral("******")));
    EXPECT_LE(inkRight, 3 + second->GetCanvas()->TextWidth(QStringLiteral("*******")));
    // Cut and copy keep a password off the clipboard.
    second->SelectAll();
    second->CutToClipboard();
    EXPECT_EQ(second->GetText(), "segredo");
}

TEST_F(StdCtrlsTest, MaskEditTakesADateTypedShortAndValidatesOnExit)
{
    auto* date = Add<TMaskEdit>(10, 10);
    auto* other = Add<TEdit>(10, 40);
    date->SetEditMask(QStringLiteral("!99/99/9999;1;_"));
    EXPECT_EQ(date->GetEditText(), "__/__/____");
    UiTest::ShowForm(Form);
    ASSERT_EQ(Focused(), date);
    date->SetSelStart(0);
    UiTest::TypeText(QStringLiteral("4/4/17"));
    EXPECT_EQ(date->GetEditText(), "4_/4_/17__");
    // Letters are refused; Backspace empties the place before the caret.
    UiTest::TypeText(QStringLiteral("x"));
    EXPECT_EQ(date->GetEditText(), "4_/4_/17__");
    UiTest::Key(Qt::Key_Backspace);
    EXPECT_EQ(date->GetEditText(), "4_/4_/1___");
    // Text is the stored value; setting it shows it through the mask.
    date->SetText(QStringLiteral("01/02/2024"));
    EXPECT_EQ(date->GetEditText(), "01/02/2024");
    EXPECT_EQ(date->GetText(), "01/02/2024");

    // A required place left empty keeps the focus and reports the error,
    // the caret on the place.
    auto* strict = Add<TMaskEdit>(10, 70);
    strict->SetEditMask(QStringLiteral("00/00/0000;1;_"));
    QStringList errors;
    App.App().OnException = [&errors](TObject*, const Exception& error) { errors << error.Message(); };
    strict->SetFocus();
    UiTest::TypeText(QStringLiteral("123"));
    EXPECT_EQ(strict->GetEditText(), "12/3_/____");
    UiTest::Key(Qt::Key_Tab);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(Focused(), strict);
    EXPECT_EQ(strict->GetSelStart(), 4);
    EXPECT_THROW(strict->ValidateEdit(), EDBEditError);
    // Emptied again, the box passes: nothing was entered.
    strict->SelectAll();
    UiTest::Key(Qt::Key_Delete);
    EXPECT_EQ(strict->GetEditText(), "__/__/____");
    other->SetFocus();
    EXPECT_EQ(Focused(), other);
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(StdCtrlsTest, LabelSizesItselfAndItsAcceleratorFocusesItsControl)
{
    auto* label = Add<TLabel>(10, 10);
    auto* edit = Add<TEdit>(10, 30);
    auto* button = Add<TButton>(10, 60);
    label->SetCaption(QStringLiteral("&Nome:"));
    label->SetFocusControl(edit);
    label->GetCanvas()->SetFont(label->GetFont());
    EXPECT_EQ(label->GetWidth(), label->GetCanvas()->TextWidth(QStringLiteral("Nome:")));
    EXPECT_EQ(label->GetHeight(), 13);
    // A right-aligned label grows to the left.
    label->SetAlignment(taRightJustify);
    const int32_t right = label->GetLeft() + label->GetWidth();
    label->SetCaption(QStringLiteral("&Nome do cliente:"));
    EXPECT_EQ(label->GetLeft() + label->GetWidth(), right);
    UiTest::ShowForm(Form);
    button->SetFocus();
    UiTest::Key(Qt::Key_N, Qt::AltModifier, QStringLiteral("n"));
    EXPECT_EQ(Focused(), edit);
    // Word wrap breaks the text at the width: the height grows.
    label->SetWordWrap(true);
    label->SetWidth(40);
    label->SetCaption(QStringLiteral("uma duas tres quatro"));
    EXPECT_LE(label->GetWidth(), 40);
    EXPECT_GT(label->GetHeight(), 26);
}

TEST_F(StdCtrlsTest, CheckBoxesAndRadioButtonsChangeOnClickSpaceAndAccelerator)
{
    auto* box = Add<TCheckBox>(10, 10);
    auto* group = Add<TGroupBox>(10, 40);
    auto* one = Add<TRadioButton>(group, 8, 16);
    auto* two = Add<TRadioButton>(group, 8, 40);
    box->SetCaption(QStringLiteral("&Ativo"));
    two->SetCaption(QStringLiteral("&Dois"));
    int clicks = 0;
    box->OnClick = [&clicks](TObject*) { ++clicks; };
    UiTest::ShowForm(Form);
    UiTest::Click(box);
    EXPECT_TRUE(box->GetChecked());
    UiTest::Key(Qt::Key_Space);
    EXPECT_FALSE(box->GetChecked());
    box->SetAllowGrayed(true);
    box->SetChecked(true);
    UiTest::Click(box);
    EXPECT_EQ(box->GetState(), cbGrayed);
    UiTest::Click(box);
    EXPECT_EQ(box->GetState(), cbUnchecked);
    // Every change fires OnClick, the program's included.
    EXPECT_EQ(clicks, 5);

    UiTest::Click(one);
    EXPECT_TRUE(one->GetChecked());
    UiTest::Key(Qt::Key_D, Qt::AltModifier, QStringLiteral("d"));
    EXPECT_TRUE(two->GetChecked());
    EXPECT_FALSE(one->GetChecked());
    EXPECT_EQ(Focused(), two);
    EXPECT_THROW(two->SetState(cbGrayed), EInvalidOperation);
}

TEST_F(StdCtrlsTest, PanelAndGroupBoxKeepTheirChildrenInsideTheFrame)
{
    auto* panel = Add<TPanel>(10, 10);
    panel->SetBevelInner(bvLowered);
    panel->SetBorderWidth(2);
    auto* inside = Add<TPanel>(panel, 0, 0);
    inside->SetAlign(alClient);
    EXPECT_EQ(inside->GetBoundsRect(), TRect(4, 4, 181, 37));
    panel->SetBevelOuter(bvNone);
    EXPECT_EQ(inside->GetBoundsRect(), TRect(3, 3, 182, 38));
    EXPECT_THROW(panel->SetBevelWidth(0), EInvalidOperation);

    auto* group = Add<TGroupBox>(10, 60);
    auto* filled = Add<TPanel>(group, 0, 0);
    filled->SetAlign(alClient);
    EXPECT_EQ(filled->GetBoundsRect(), TRect(1, 14, 184, 104));
}

TEST_F(StdCtrlsTest, FormOfStandardControlsLooksClassic)
{
    Form->SetClientSize(420, 314);
    Form->SetCaption(QStringLiteral("Controles"));
    auto* name = Add<TLabel>(12, 15);
    name->SetCaption(QStringLiteral("&Nome:"));
    auto* edit = Add<TEdit>(70, 12);
    edit->SetText(QStringLiteral("Maria da Silva"));
    name->SetFocusControl(edit);
    auto* dateLabel = Add<TLabel>(12, 42);
    dateLabel->SetCaption(QStringLiteral("&Data:"));
    auto* date = Add<TMaskEdit>(70, 39);
    date->SetEditMask(QStringLiteral("!99/99/9999;1;_"));
    date->SetText(QStringLiteral("04/04/17"));
    auto* password = Add<TEdit>(70, 66);
    password->SetPasswordChar(u'*');
    password->SetText(QStringLiteral("segredo"));
    auto* box = Add<TCheckBox>(12, 96);
    box->SetCaption(QStringLiteral("&Ativo"));
    box->SetChecked(true);
    auto* disabled = Add<TCheckBox>(12, 118);
    disabled->SetCaption(QStringLiteral("Desativado"));
    disabled->SetEnabled(false);
    auto* group = Add<TGroupBox>(210, 8);
    group->SetCaption(QStringLiteral("&Tipo"));
    auto* one = Add<TRadioButton>(group, 10, 20);
    one->SetCaption(QStringLiteral("Pessoa física"));
    one->SetChecked(true);
    auto* two = Add<TRadioButton>(group, 10, 44);
    two->SetCaption(QStringLiteral("Pessoa jurídica"));
    auto* bevel = Add<TBevel>(12, 145);
    bevel->SetShape(bsTopLine);
    bevel->SetBounds(12, 145, 280, 2);
    auto* panel = Add<TPanel>(12, 155);
    panel->SetCaption(QStringLiteral("Painel"));
    panel->SetWidth(180);
    panel->SetBevelInner(bvLowered);
    auto* frame = Add<TBevel>(210, 155);
    frame->SetShape(bsFrame);
    frame->SetBounds(205, 155, 80, 41);
    auto* list = Add<TListBox>(300, 120);
    list->SetBounds(300, 120, 108, 80);
    auto* combo = Add<TComboBox>(12, 210);
    for (const char* item : {"Dinheiro", "Cheque", "Cartao", "Boleto", "Pix", "Vale", "Credito", "Debito", "Outro"}) {
        list->GetItems()->Add(QString::fromLatin1(item));
        combo->GetItems()->Add(QString::fromLatin1(item));
    }
    list->SetItemIndex(1);
    combo->SetItemIndex(0);
    auto* memo = Add<TMemo>(12, 240);
    memo->SetBounds(12, 240, 280, 62);
    memo->SetScrollBars(ssVertical);
    memo->SetText(QStringLiteral("Observações do cliente: entregar pela manhã, portão azul, "
                                 "falar com o porteiro.\nSegunda linha.\nTerceira linha."));
    auto* ok = Add<TButton>(333, 277);
    ok->SetCaption(QStringLiteral("OK"));
    UiTest::ShowForm(Form);
    edit->SetFocus();
    edit->SelectAll();
    UiTest::ProcessEvents();
    UiTest::SaveScreenshot(Form, QStringLiteral("standard"));
    combo->SetFocus();
    combo->SetDroppedDown(true);
    UiTest::ProcessEvents();
    UiTest::SaveScreenshot(Form, QStringLiteral("dropped"));
    combo->SetDroppedDown(false);
    // The classic edit: a sunken border, dark inside, light outside.
    const QImage shot = UiTest::Grab(Form);
    EXPECT_EQ(UiTest::PixelColor(shot, 70, 12), ColorToRGB(clBtnShadow));
    EXPECT_EQ(UiTest::PixelColor(shot, 70 + 120, 12 + 20), ColorToRGB(clBtnHighlight));
}

TEST_F(StdCtrlsTest, ListBoxSelectsByMouseKeysAndLetterAndScrolls)
{
    auto* list = Add<TListBox>(10, 10);
    for (const char* name : {"Ana", "Bruno", "Carla", "Daniel", "Eva", "Fabio", "Gil", "Hugo", "Ines", "Joao"})
        list->GetItems()->Add(QString::fromLatin1(name));
    QStringList clicked;
    list->OnClick = [&clicked, list](TObject*) { clicked << list->GetItems()->GetStrings(list->GetItemIndex()); };
    UiTest::ShowForm(Form);
    const int32_t row = list->GetItemHeight();
    UiTest::Click(list, TPoint(20, 2 + row + row / 2));
    EXPECT_EQ(list->GetItemIndex(), 1);
    UiTest::Key(Qt::Key_Down);
    UiTest::Key(Qt::Key_Up);
    UiTest::Key(Qt::Key_Up);
    UiTest::Key(Qt::Key_Up);
    EXPECT_EQ(list->GetItemIndex(), 0);
    UiTest::TypeText(QStringLiteral("g"));
    EXPECT_EQ(clicked, QStringList({"Bruno", "Carla", "Bruno", "Ana", "Gil"}));
    // The selection stays in view; End shows the last row at the bottom.
    EXPECT_EQ(list->VisibleRows(), 93 / row);
    UiTest::Key(Qt::Key_End);
    EXPECT_EQ(list->GetTopIndex(), 10 - list->VisibleRows());
    UiTest::Wheel(list, TPoint(20, 20), 120);
    EXPECT_EQ(list->GetTopIndex(), 10 - list->VisibleRows() - 3);
    // Deleting the selected item selects nothing.
    list->GetItems()->Delete(9);
    EXPECT_EQ(list->GetItemIndex(), -1);
    list->SetItemIndex(42);
    EXPECT_EQ(list->GetItemIndex(), -1);
    // A double click chooses the item under the mouse, then tells it.
    QString doubled;
    list->OnDblClick = [&doubled, list](TObject*) { doubled = list->GetItems()->GetStrings(list->GetItemIndex()); };
    UiTest::DoubleClick(list, TPoint(20, 2 + row / 2));
    EXPECT_EQ(doubled, list->GetItems()->GetStrings(list->GetTopIndex()));
}

TEST_F(StdCtrlsTest, ComboBoxChoosesFromItsDroppedListAndWithKeys)
{
    auto* combo = Add<TComboBox>(10, 10);
    auto* edit = Add<TEdit>(10, 40);
    auto* ok = Add<TButton>(10, 70);
    ok->SetDefault(true);
    for (const char* name : {"Dinheiro", "Cheque", "Cartao", "Boleto"})
        combo->GetItems()->Add(QString::fromLatin1(name));
    QStringList changes;
    combo->OnChange = [&changes, combo](TObject*) { changes << combo->GetText(); };
    UiTest::ShowForm(Form);
    ASSERT_EQ(Focused(), combo);
    UiTest::Key(Qt::Key_Down);
    UiTest::Key(Qt::Key_Down);
    UiTest::Key(Qt::Key_Up);
    UiTest::TypeText(QStringLiteral("b"));
    EXPECT_EQ(changes, QStringList({"Dinheiro", "Cheque", "Dinheiro", "Boleto"}));
    // The dropped list takes Enter from the form's default button.
    int okClicks = 0;
    ok->OnClick = [&okClicks](TObject*) { ++okClicks; };
    UiTest::Key(Qt::Key_F4);
    ASSERT_TRUE(combo->GetDroppedDown());
    UiTest::Key(Qt::Key_Up);
    UiTest::Key(Qt::Key_Return);
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(combo->GetText(), "Cartao");
    EXPECT_EQ(okClicks, 0);
    // A click drops the list down, a click on an item chooses it.
    UiTest::Click(combo);
    ASSERT_TRUE(combo->GetDroppedDown());
    UiTest::ProcessEvents();
    TControl* list = nullptr;
    for (int32_t i = 0; i < combo->GetComponentCount(); ++i)
        list = dynamic_cast<TControl*>(combo->GetComponent(i));
    ASSERT_NE(list, nullptr);
    UiTest::Click(list, TPoint(10, 1 + combo->GetHeight() / 2 + 13));
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(combo->GetItemIndex(), 1);
    // Escape closes without choosing; Text chooses by the item's text.
    UiTest::Key(Qt::Key_F4);
    UiTest::Key(Qt::Key_Down);
    UiTest::Key(Qt::Key_Escape);
    EXPECT_EQ(combo->GetItemIndex(), 1);
    combo->SetText(QStringLiteral("Boleto"));
    EXPECT_EQ(combo->GetItemIndex(), 3);
    combo->SetText(QStringLiteral("Pix"));
    EXPECT_EQ(combo->GetItemIndex(), -1);
    EXPECT_EQ(changes.size(), 6);
    (void)edit;
}

TEST_F(StdCtrlsTest, OwnerDrawnComboBoxPaintsTheBoxAndEveryListRowThroughItsHandler)
{
    auto* combo = Add<TComboBox>(10, 10);
    auto* edit = Add<TEdit>(10, 60);
    for (const char* name : {"Dinheiro", "Cheque", "Cartao"})
        combo->GetItems()->Add(QString::fromLatin1(name));
    combo->SetStyle(csOwnerDrawFixed);
    combo->SetItemHeight(20);
    combo->SetItemIndex(1);
    struct TCall {
        int32_t Index;
        TRect Rect;
        TOwnerDrawState State;
        TColor Brush;
    };
    std::vector<TCall> calls;
    combo->OnDrawItem = [&calls, combo](TWinControl* control, TCanvas& canvas, int32_t index, const TRect& rect,
                                        TOwnerDrawState state) {
        EXPECT_EQ(control, combo);
        calls.push_back({index, rect, state, canvas.GetBrush()->GetColor()});
    };
    UiTest::ShowForm(Form);
    edit->SetFocus();
    calls.clear();
    combo->Repaint();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().Index, 1);
    EXPECT_TRUE(calls.back().State.Contains(odComboBoxEdit));
    EXPECT_FALSE(calls.back().State.Contains(odSelected));
    EXPECT_EQ(calls.back().Brush, clWindow);
    // The dropped list asks for each row at the fixed height, the chosen one selected.
    combo->SetFocus();
    calls.clear();
    combo->SetDroppedDown(true);
    UiTest::ProcessEvents();
    std::vector<TCall> rows;
    for (const TCall& call : calls)
        if (!call.State.Contains(odComboBoxEdit))
            rows.push_back(call);
    ASSERT_GE(rows.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].Index, i);
        EXPECT_EQ(rows[i].Rect.Height(), 20);
        EXPECT_EQ(rows[i].State.Contains(odSelected), i == 1);
        EXPECT_EQ(rows[i].Brush, i == 1 ? clHighlight : clWindow);
    }
    combo->SetDroppedDown(false);
}

TEST_F(StdCtrlsTest, MemoPlacesWrappedRowsByItsAlignment)
{
    auto* memo = Add<TMemo>(10, 10);
    memo->SetBounds(10, 10, 200, 60);
    memo->SetBorderStyle(bsNone);
    memo->SetTabStop(false);
    memo->SetText(QStringLiteral("Aviso"));
    UiTest::ShowForm(Form);
    // The columns where the row's ink begins and ends.
    const auto ink = [this, memo] {
        const QImage shot = UiTest::Grab(Form);
        int32_t first = -1;
        int32_t last = -1;
        for (int32_t x = 0; x < memo->GetWidth(); ++x)
            for (int32_t y = 0; y < 20; ++y)
                if (UiTest::PixelColor(shot, memo->GetLeft() + x, memo->GetTop() + y) != ColorToRGB(clWindow)) {
                    first = first < 0 ? x : first;
                    last = x;
                }
        return std::pair{first, last};
    };
    const auto [left, leftEnd] = ink();
    EXPECT_LE(left, 2);
    memo->SetAlignment(taCenter);
    const auto [centre, centreEnd] = ink();
    EXPECT_NEAR(centre, memo->GetWidth() - 1 - centreEnd, 2);
    memo->SetAlignment(taRightJustify);
    const auto [right, rightEnd] = ink();
    EXPECT_GE(rightEnd, memo->GetWidth() - 3);
    EXPECT_NEAR(rightEnd - right, leftEnd - left, 1);
}

TEST_F(StdCtrlsTest, MemoEditsLinesMovesBetweenRowsAndScrolls)
{
    auto* memo = Add<TMemo>(10, 10);
    auto* ok = Add<TButton>(10, 120);
    ok->SetDefault(true);
    int okClicks = 0;
    ok->OnClick = [&okClicks](TObject*) { ++okClicks; };
    UiTest::ShowForm(Form);
    ASSERT_EQ(Focused(), memo);
    // Enter starts a line in the memo and does not reach the default button.
    UiTest::TypeText(QStringLiteral("um"));
    UiTest::Key(Qt::Key_Return);
    UiTest::TypeText(QStringLiteral("dois"));
    EXPECT_EQ(okClicks, 0);
    ASSERT_EQ(memo->GetLines()->GetCount(), 2);
    EXPECT_EQ(memo->GetLines()->GetStrings(1), "dois");
    EXPECT_EQ(memo->GetCaretPos(), TPoint(4, 1));
    UiTest::Key(Qt::Key_Up);
    EXPECT_EQ(memo->GetCaretPos(), TPoint(2, 0));
    UiTest::Key(Qt::Key_End, Qt::ShiftModifier);
    UiTest::Key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(memo->GetSelText(), "um");
    // Lines set from the program show in the text and back.
    memo->GetLines()->Add(QStringLiteral("tres"));
    EXPECT_EQ(memo->GetText(), "um\ndois\ntres");
    memo->SetText(QStringLiteral("a\nb"));
    EXPECT_EQ(memo->GetLines()->GetCount(), 2);

    // A long word-wrapped line takes several rows; many lines scroll with the caret.
    memo->SetScrollBars(ssVertical);
    memo->SetText(QStringLiteral("palavra ").repeated(12).trimmed());
    EXPECT_EQ(memo->GetLines()->GetCount(), 1);
    memo->SetFocus();
    UiTest::Key(Qt::Key_End, Qt::ControlModifier);
    UiTest::Key(Qt::Key_Home);
    EXPECT_GT(memo->GetSelStart(), 0);
    EXPECT_LT(memo->GetSelStart(), memo->GetText().size() - 6);
    QStringList many;
    for (int i = 0; i < 30; ++i)
        many << QString::number(i);
    memo->GetLines()->SetText(many.join(QLatin1Char('\n')));
    UiTest::Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_GT(memo->GetTopRow(), 20);
    UiTest::Click(memo, TPoint(memo->GetWidth() - 10, 6));
    const int32_t top = memo->GetTopRow();
    EXPECT_GT(top, 0);
    UiTest::Wheel(memo, TPoint(20, 20), 120);
    EXPECT_EQ(memo->GetTopRow(), top - 3);
    // Read-only: the keys move but do not type.
    memo->SetReadOnly(true);
    UiTest::TypeText(QStringLiteral("x"));
    UiTest::Key(Qt::Key_Return);
    EXPECT_EQ(memo->GetLines()->GetCount(), 30);
}

namespace {

// The runs of columns of a control's image that hold ink (pixels other than
// the window colour) between rows top and bottom, as [first, last] pairs.
std::vector<std::pair<int32_t, int32_t>> InkRuns(const QImage& image, int32_t top, int32_t bottom)
{
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t x = 3; x < image.width() - 3; ++x) {
        bool ink = false;
        for (int32_t y = top; y < bottom && !ink; ++y)
            ink = UiTest::PixelColor(image, x, y) != ColorToRGB(clWindow);
        if (!ink)
            continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

int32_t AverageCharWidth(TFont* font)
{
    TBitmap bitmap(1, 1);
    bitmap.GetCanvas()->SetFont(font);
    return bitmap.GetCanvas()->GetTextMetrics().tmAveCharWidth;
}

} // namespace

// A tab advances to the next stop, every 8 average character widths from the
// row's left; no control draws a control character as a glyph.
TEST_F(StdCtrlsTest, MemoExpandsTabsAndNoControlDrawsAControlCharacter)
{
    auto* memo = Add<TMemo>(10, 10);
    memo->SetWidth(300);
    auto* edit = Add<TEdit>(10, 120);
    auto* away = Add<TButton>(10, 160);
    memo->SetText(QStringLiteral("a\tb\r\n\tc\td"));
    edit->SetText(QStringLiteral("a\x01\x7f\tb"));
    UiTest::ShowForm(Form);
    away->SetFocus();
    const int32_t stop = 8 * AverageCharWidth(memo->GetFont());
    const QImage shot = UiTest::Grab(memo);
    const int32_t left = 3; // inside the sunken border, one pixel in
    const auto first = InkRuns(shot, 2, 15);
    ASSERT_EQ(first.size(), 2u) << "a and b, nothing between";
    EXPECT_LT(first[0].second, left + stop);
    EXPECT_GE(first[1].first, left + stop);
    EXPECT_LE(first[1].first, left + stop + 2);
    const auto second = InkRuns(shot, 15, 28);
    ASSERT_EQ(second.size(), 2u) << "c and d";
    EXPECT_GE(second[0].first, left + stop);
    EXPECT_LE(second[0].first, left + stop + 2);
    EXPECT_GE(second[1].first, left + 2 * stop);
    EXPECT_LE(second[1].first, left + 2 * stop + 2);
    // The caret stands where the text is drawn: after the tab, at the stop.
    memo->SetFocus();
    UiTest::Click(memo, TPoint(left + stop + 1, 6));
    EXPECT_EQ(memo->GetCaretPos(), TPoint(2, 0));

    const auto edited = InkRuns(UiTest::Grab(edit), 4, edit->GetHeight() - 4);
    EXPECT_EQ(edited.size(), 2u) << "a and b only";
    UiTest::SaveScreenshot(Form, QStringLiteral("tabs"));
}

TEST_F(StdCtrlsTest, MemoBreaksLinesAtCrLfCrAndLfAlike)
{
    auto* memo = Add<TMemo>(10, 10);
    auto* reference = Add<TMemo>(210, 10);
    auto* away = Add<TButton>(10, 120);
    reference->SetText(QStringLiteral("ab\ncd"));
    UiTest::ShowForm(Form);
    away->SetFocus();
    const QImage expected = UiTest::Grab(reference);
    struct Case {
        const char* Text;
        const char* Name;
    };
    const Case cases[] = {{"ab\r\ncd", "CR LF"}, {"ab\rcd", "CR"}, {"ab\ncd", "LF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        away->SetFocus();
        memo->SetText(QString::fromLatin1(c.Text));
        // Drawn as two plain lines: no glyph for the break's characters.
        EXPECT_EQ(UiTest::Grab(memo), expected);
        EXPECT_EQ(memo->GetLines()->GetCount(), 2);
        memo->SetFocus();
        UiTest::Key(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(memo->GetCaretPos(), TPoint(2, 1));
        UiTest::Key(Qt::Key_Up);
        EXPECT_EQ(memo->GetCaretPos(), TPoint(2, 0));
        // The break is one step for the arrows and goes whole with Delete.
        UiTest::Key(Qt::Key_Down);
        UiTest::Key(Qt::Key_Home);
        UiTest::Key(Qt::Key_Left);
        EXPECT_EQ(memo->GetCaretPos(), TPoint(2, 0));
        UiTest::Key(Qt::Key_Right);
        EXPECT_EQ(memo->GetCaretPos(), TPoint(0, 1));
        UiTest::Key(Qt::Key_Backspace);
        EXPECT_EQ(memo->GetText(), "abcd");
    }
}

// Lines reads what the text holds after every change, whichever side made
// it. A change of the text alone leaves the lines list as it is (its own
// change handler stays quiet): a long text is neither split nor held a
// second time as lines before someone reads them.
TEST_F(StdCtrlsTest, MemoLinesFollowTheTextAndChangeOnlyThroughLines)
{
    auto* memo = Add<TMemo>(10, 10);
    UiTest::ShowForm(Form);
    int textChanges = 0;
    memo->OnChange = [&textChanges](TObject*) { ++textChanges; };
    int linesChanges = 0;
    memo->GetLines()->OnChanging = [&linesChanges](TStringList*) { ++linesChanges; };
    QStringList many;
    for (int i = 0; i < 5000; ++i)
        many << QStringLiteral("linha %1").arg(i);
    const auto setText = [](const QString& text) { return [text](TMemo& m) { m.SetText(text); }; };
    struct Step {
        const char* Name;
        std::function<void(TMemo&)> Do;
        QString Text;
        QStringList Lines;
        int TextChanges;
        // Changes of the lines list itself: made through Lines only.
        int LinesChanges;
    };
    const Step steps[] = {
        {"many lines", setText(many.join(u'\n')), many.join(u'\n'), many, 1, 0},
        {"CR LF", setText(u"um\r\ndois"_qs), u"um\r\ndois"_qs, {"um", "dois"}, 1, 0},
        {"lone CR", setText(u"um\rdois\rtres"_qs), u"um\rdois\rtres"_qs, {"um", "dois", "tres"}, 1, 0},
        {"trailing break", setText(u"um\ndois\n"_qs), u"um\ndois\n"_qs, {"um", "dois"}, 1, 0},
        {"blank lines", setText(u"\n\nfim"_qs), u"\n\nfim"_qs, {"", "", "fim"}, 1, 0},
        {"empty text", setText(QString()), QString(), {}, 1, 0},
        {"text set twice unread",
         [](TMemo& m) {
             m.SetText(u"a\nb"_qs);
             m.SetText(u"c\r\nd\re"_qs);
         },
         u"c\r\nd\re"_qs,
         {"c", "d", "e"},
         2,
         0},
        {"Lines.Add",
         [](TMemo& m) { m.GetLines()->Add(u"f"_qs); },
         u"c\nd\ne\nf"_qs,
         {"c", "d", "e", "f"},
         1,
         1},
        {"Lines.Delete", [](TMemo& m) { m.GetLines()->Delete(0); }, u"d\ne\nf"_qs, {"d", "e", "f"}, 1, 1},
        {"Lines.SetStrings",
         [](TMemo& m) { m.GetLines()->SetStrings(1, u"E"_qs); },
         u"d\nE\nf"_qs,
         {"d", "E", "f"},
         1,
         1},
        {"Lines.SetText",
         [](TMemo& m) { m.GetLines()->SetText(u"x\r\ny\r\n"_qs); },
         u"x\ny"_qs,
         {"x", "y"},
         1,
         1},
        {"typed",
         [](TMemo& m) {
             m.SetFocus();
             UiTest::Key(Qt::Key_End, Qt::ControlModifier);
             UiTest::Key(Qt::Key_Return);
             UiTest::TypeText(u"z"_qs);
         },
         u"x\ny\nz"_qs,
         {"x", "y", "z"},
         2,
         0},
        {"text after lines changed", setText(u"p\nq\n\n"_qs), u"p\nq\n\n"_qs, {"p", "q", ""}, 1, 0},
        {"Lines.Clear", [](TMemo& m) { m.GetLines()->Clear(); }, QString(), {}, 1, 1},
        {"text after Lines.Clear", setText(u"r"_qs), u"r"_qs, {"r"}, 1, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        textChanges = linesChanges = 0;
        step.Do(*memo);
        EXPECT_EQ(textChanges, step.TextChanges);
        EXPECT_EQ(linesChanges, step.LinesChanges);
        EXPECT_EQ(memo->GetText(), step.Text);
        const TStringList* lines = memo->GetLines();
        QStringList read;
        for (int i = 0; i < lines->GetCount(); ++i)
            read << lines->GetStrings(i);
        EXPECT_EQ(read, step.Lines);
        EXPECT_EQ(lines->GetText(), step.Lines.isEmpty() ? QString() : step.Lines.join(u'\n') + u'\n');
        // Reading tells nobody of a change.
        EXPECT_EQ(textChanges, step.TextChanges);
        EXPECT_EQ(linesChanges, step.LinesChanges);
    }
}

// A character wider than the memo's row takes a row of its own, and a
// character of two UTF-16 units stays whole on it: End on the first row
// stands after it, and what is typed there goes between two whole
// characters.
TEST_F(StdCtrlsTest, MemoKeepsACharacterWiderThanItsRowWhole)
{
    auto* memo = Add<TMemo>(10, 10);
    memo->SetWidth(12);
    UiTest::ShowForm(Form);
    const char16_t* const wide[] = {u"\U0001F600", u"\U00020000", u"\U0001D400", u"\u4E2D"};
    for (const char16_t* character : wide) {
        const QString one = QString::fromUtf16(character);
        SCOPED_TRACE(one.toStdString());
        memo->SetText(one + one);
        memo->SetFocus();
        UiTest::Key(Qt::Key_Home, Qt::ControlModifier);
        UiTest::Key(Qt::Key_End);
        EXPECT_EQ(memo->GetSelStart(), one.size());
        UiTest::TypeText(QStringLiteral("x"));
        EXPECT_EQ(memo->GetText(), one + u'x' + one);
    }
}

TEST_F(StdCtrlsTest, ImagePlacesItsPictureAndShapeDrawsInsideItsBounds)
{
    auto* image = Add<TImage>(10, 10);
    image->SetBounds(10, 10, 100, 50);
    TBitmap bitmap;
    bitmap.SetSize(40, 20);
    image->GetPicture()->SetBitmap(&bitmap);
    struct Case {
        bool Stretch, Center, Proportional;
        TRect Expected;
    };
    const std::vector<Case> cases{
        {false, false, false, TRect(0, 0, 40, 20)},   {false, true, false, TRect(30, 15, 70, 35)},
        {true, false, false, TRect(0, 0, 100, 50)},   {true, false, true, TRect(0, 0, 100, 50)},
        {true, true, true, TRect(0, 0, 100, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Stretch << c.Center << c.Proportional);
        image->SetStretch(c.Stretch);
        image->SetCenter(c.Center);
        image->SetProportional(c.Proportional);
        EXPECT_EQ(image->DestRect(), c.Expected);
    }
    // A picture too large shrinks with Proportional alone, its shape kept.
    bitmap.SetSize(200, 50);
    image->GetPicture()->SetBitmap(&bitmap);
    image->SetStretch(false);
    image->SetCenter(true);
    EXPECT_EQ(image->DestRect(), TRect(0, 12, 100, 37));
    image->SetAutoSize(true);
    EXPECT_EQ(image->GetWidth(), 200);

    auto* shape = Add<TShape>(10, 100);
    shape->SetBounds(10, 100, 80, 40);
    shape->SetShape(stCircle);
    shape->GetBrush()->SetColor(clRed);
    UiTest::ShowForm(Form);
    const QImage shot = UiTest::Grab(Form);
    EXPECT_EQ(UiTest::PixelColor(shot, 50, 120), clRed);
    // The circle is as wide as the height, centred: the sides stay the form's.
    EXPECT_EQ(UiTest::PixelColor(shot, 29, 120), ColorToRGB(clBtnFace));
    EXPECT_EQ(UiTest::PixelColor(shot, 30, 120), clBlack);
}

TEST_F(StdCtrlsTest, EnterAndArrowsMoveBetweenEditsThroughTheirKeyHandler)
{
    auto* code = Add<TEdit>(10, 10);
    auto* date = Add<TMaskEdit>(10, 40);
    date->SetEditMask(QStringLiteral("!99/99/9999;1;_"));
    auto* skipped = Add<TEdit>(10, 70);
    skipped->SetTabStop(false);
    auto* name = Add<TEdit>(10, 100);
    // The program's shared handler: Enter or Down to the next control, Up back.
    auto handler = [this](TObject* sender, uint16_t& key, TShiftState) {
        if (key == VK_RETURN || key == VK_DOWN || key == VK_UP) {
            Form->SelectNext(dynamic_cast<TWinControl*>(sender), key != VK_UP, true);
            key = 0;
        }
    };
    for (TCustomEdit* edit : std::initializer_list<TCustomEdit*>{code, date, skipped, name})
        edit->OnKeyDown = handler;
    UiTest::ShowForm(Form);
    ASSERT_EQ(Focused(), code);
    UiTest::TypeText(QStringLiteral("12"));
    UiTest::Key(Qt::Key_Return);
    EXPECT_EQ(Focused(), date);
    UiTest::TypeText(QStringLiteral("4/4/17"));
    UiTest::Key(Qt::Key_Down);
    EXPECT_EQ(Focused(), name);
    EXPECT_EQ(date->GetEditText(), "4_/4_/17__");
    UiTest::Key(Qt::Key_Up);
    EXPECT_EQ(Focused(), date);
    UiTest::Key(Qt::Key_Up);
    EXPECT_EQ(Focused(), code);
    EXPECT_EQ(code->GetText(), "12");
}

// A disabled window gets no mouse input, nor do the controls of a disabled
// container: a click on them clicks nothing.
TEST_F(StdCtrlsTest, DisabledControlsIgnoreTheMouse)
{
    auto* button = Add<TButton>(10, 10);
    auto* panel = Add<TPanel>(10, 50);
    auto* inner = Add<TButton>(panel, 5, 5);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    inner->OnClick = [&](TObject*) { ++clicks; };
    UiTest::ShowForm(Form);

    button->SetEnabled(false);
    UiTest::Click(button);
    panel->SetEnabled(false);
    UiTest::Click(inner);
    EXPECT_EQ(clicks, 0);

    button->SetEnabled(true);
    panel->SetEnabled(true);
    UiTest::Click(button);
    UiTest::Click(inner);
    EXPECT_EQ(clicks, 2);
}

// A read-only box, plain, masked or of many lines, beeps at every key that
// would change its text and keeps the text; keys that only move, select or
// copy stay silent, and a box that takes typing never beeps.
TEST_F(StdCtrlsTest, AReadOnlyBoxBeepsAtEveryKeyThatWouldChangeItsText)
{
    auto* edit = Add<TEdit>(10, 10);
    auto* masked = Add<TMaskEdit>(10, 40);
    masked->SetEditMask(QStringLiteral("99/99/9999;1;_"));
    auto* memo = Add<TMemo>(10, 70);
    UiTest::ShowForm(Form);
    const std::function<void()> refused[] = {
        [] { UiTest::TypeText(QStringLiteral("7")); },
        [] { UiTest::Key(Qt::Key_Backspace); },
        [] { UiTest::Key(Qt::Key_Delete); },
        [] { UiTest::Key(Qt::Key_X, Qt::ControlModifier); },
        [] { UiTest::Key(Qt::Key_V, Qt::ControlModifier); },
    };
    const std::function<void()> silent[] = {
        [] { UiTest::Key(Qt::Key_Left); },
        [] { UiTest::Key(Qt::Key_End, Qt::ShiftModifier); },
        [] { UiTest::Key(Qt::Key_C, Qt::ControlModifier); },
        [] { UiTest::Key(Qt::Key_A, Qt::ControlModifier); },
    };
    const std::pair<const char*, TCustomEdit*> boxes[] = {{"edit", edit}, {"masked edit", masked}, {"memo", memo}};
    for (const auto& [name, box] : boxes) {
        SCOPED_TRACE(name);
        box->SetText(QStringLiteral("12/34/5678"));
        box->SetReadOnly(true);
        box->SetFocus();
        UiTest::Key(Qt::Key_End);
        UiTest::Key(Qt::Key_Left);
        QGuiApplication::clipboard()->setText(QStringLiteral("9"));
        for (size_t key = 0; key < std::size(refused); ++key) {
            SCOPED_TRACE(key);
            const int beeps = MessageBeepCount();
            refused[key]();
            EXPECT_EQ(MessageBeepCount(), beeps + 1);
            EXPECT_EQ(box->GetText(), QStringLiteral("12/34/5678"));
        }
        for (size_t key = 0; key < std::size(silent); ++key) {
            SCOPED_TRACE(key);
            const int beeps = MessageBeepCount();
            silent[key]();
            EXPECT_EQ(MessageBeepCount(), beeps);
        }
        // Typing taken never beeps.
        box->SetReadOnly(false);
        UiTest::Key(Qt::Key_Home);
        const int beeps = MessageBeepCount();
        UiTest::TypeText(QStringLiteral("0"));
        UiTest::Key(Qt::Key_Delete);
        EXPECT_EQ(MessageBeepCount(), beeps);
        EXPECT_NE(box->GetText(), QStringLiteral("12/34/5678"));
    }
    // Enter is text only where the box has many lines.
    for (const auto& [box, beep] : {std::pair<TCustomEdit*, int>{edit, 0}, std::pair<TCustomEdit*, int>{memo, 1}}) {
        box->SetReadOnly(true);
        box->SetFocus();
        const QString text = box->GetText();
        const int beeps = MessageBeepCount();
        UiTest::Key(Qt::Key_Return);
        EXPECT_EQ(MessageBeepCount(), beeps + beep);
        EXPECT_EQ(box->GetText(), text);
    }
}

// A box's length counts characters as a field counts them: an emoji typed
// or pasted goes in whole or not at all, never half of its pair; an accent
// typed after its letter, or a selector after a character the page holds,
// is no new character; a paste is cut where a whole character ends. A box
// in capitals counts a letter as it holds it ("ß" is "SS").
TEST_F(StdCtrlsTest, ABoxCountsItsLengthAsAFieldCountsCharacters)
{
    const QString emoji = u"\U0001F600"_qs;
    const struct {
        const char* Name;
        QString Before;
        QString Input;
        bool Pasted;
        QString After;
        int Beeps;
        TEditCharCase Case = ecNormal;
    } cases[] = {
        {"emoji typed in the last room", u"12"_qs, emoji, false, u"12"_qs + emoji, 0},
        {"emoji typed into a full box", u"123"_qs, emoji, false, u"123"_qs, 2},
        {"accent typed after its letter", u"12e"_qs, u"\u0301"_qs, false, u"12e\u0301"_qs, 0},
        {"selector typed after a sign", u"12\u00AE"_qs, u"\uFE0F"_qs, false, u"12\u00AE\uFE0F"_qs, 0},
        {"emoji pasted to the room", u"1"_qs, emoji + emoji, true, u"1"_qs + emoji + emoji, 0},
        {"emoji pasted past the room", u"1"_qs, emoji.repeated(3), true, u"1"_qs + emoji + emoji, 1},
        {"accented letters pasted", u"1"_qs, u"a\u0301b\u0301c"_qs, true, u"1a\u0301b\u0301"_qs, 1},
        {"sharp s typed in capitals", u"12"_qs, u"\u00DF"_qs, false, u"12"_qs, 1, ecUpperCase},
        {"sharp s pasted in capitals", u""_qs, u"\u00DF\u00DF"_qs, true, u"SS"_qs, 1, ecUpperCase},
    };
    auto* edit = Add<TEdit>(10, 10);
    auto* memo = Add<TMemo>(10, 40);
    UiTest::ShowForm(Form);
    for (TCustomEdit* box : {static_cast<TCustomEdit*>(edit), static_cast<TCustomEdit*>(memo)})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (box == edit ? "edit: " : "memo: ") << c.Name);
            box->SetMaxLength(3);
            box->SetCharCase(c.Case);
            box->SetText(c.Before);
            box->SetFocus();
            UiTest::Key(Qt::Key_End, Qt::ControlModifier);
            const int beeps = MessageBeepCount();
            if (c.Pasted) {
                QGuiApplication::clipboard()->setText(c.Input);
                UiTest::Key(Qt::Key_V, Qt::ControlModifier);
            } else {
                UiTest::TypeText(c.Input);
            }
            EXPECT_EQ(box->GetText(), c.After);
            EXPECT_EQ(MessageBeepCount(), beeps + c.Beeps);
        }
}

// A box full to its length beeps at a character it cannot take, and keeps
// its text; a character that takes a selection's place goes in silently. A
// paste longer than the room left goes in as far as it fits, with a beep
// for the rest; one that fits goes in silently.
TEST_F(StdCtrlsTest, ABoxFullToItsLengthBeepsAtACharacterItCannotTake)
{
    auto* edit = Add<TEdit>(10, 10);
    auto* memo = Add<TMemo>(10, 40);
    UiTest::ShowForm(Form);
    for (TCustomEdit* box : {static_cast<TCustomEdit*>(edit), static_cast<TCustomEdit*>(memo)}) {
        SCOPED_TRACE(box == edit ? "edit" : "memo");
        box->SetMaxLength(3);
        box->SetText(QStringLiteral("123"));
        box->SetFocus();
        UiTest::Key(Qt::Key_End);
        int beeps = MessageBeepCount();
        UiTest::TypeText(QStringLiteral("4"));
        EXPECT_EQ(MessageBeepCount(), beeps + 1);
        EXPECT_EQ(box->GetText(), QStringLiteral("123"));
        UiTest::Key(Qt::Key_Left, Qt::ShiftModifier);
        beeps = MessageBeepCount();
        UiTest::TypeText(QStringLiteral("9"));
        EXPECT_EQ(MessageBeepCount(), beeps);
        EXPECT_EQ(box->GetText(), QStringLiteral("129"));
        for (const auto& [pasted, shown, beep] : {std::tuple{"456", "452", 1}, std::tuple{"45", "452", 0}}) {
            SCOPED_TRACE(pasted);
            box->SetText(QStringLiteral("12"));
            box->SetFocus();
            UiTest::Key(Qt::Key_Home);
            UiTest::Key(Qt::Key_Right, Qt::ShiftModifier);
            QGuiApplication::clipboard()->setText(QString::fromLatin1(pasted));
            beeps = MessageBeepCount();
            UiTest::Key(Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(MessageBeepCount(), beeps + beep);
            EXPECT_EQ(box->GetText(), QString::fromLatin1(shown));
        }
    }
}

// An edit with AutoSize is one line of its font high with its border round
// it, after every change of font; without AutoSize, and a memo always, the
// height stays the user's.
TEST_F(StdCtrlsTest, AnEditWithAutoSizeFitsItsHeightToItsFont)
{
    auto* edit = Add<TEdit>(10, 10);
    auto* fixed = Add<TEdit>(10, 40);
    fixed->SetAutoSize(false);
    auto* memo = Add<TMemo>(10, 70);
    const int32_t memoHeight = memo->GetHeight();
    EXPECT_EQ(edit->GetHeight(), 21);  // the default font
    for (TCustomEdit* box : {static_cast<TCustomEdit*>(edit), static_cast<TCustomEdit*>(fixed),
                             static_cast<TCustomEdit*>(memo)})
        box->GetFont()->SetSize(20);
    TBitmap measure;
    measure.GetCanvas()->SetFont(edit->GetFont());
    EXPECT_EQ(edit->GetHeight(), measure.GetCanvas()->TextHeight(QStringLiteral("Wg")) + 8);
    EXPECT_GT(edit->GetHeight(), 21);
    EXPECT_EQ(fixed->GetHeight(), 21);
    EXPECT_EQ(memo->GetHeight(), memoHeight);
    edit->SetBorderStyle(bsNone);
    edit->SetAutoSize(true);
    EXPECT_EQ(edit->GetHeight(), measure.GetCanvas()->TextHeight(QStringLiteral("Wg")) + 4);
}

// The selection shows while the box has the focus; with HideSelection off
// it shows when the focus is elsewhere too.
TEST_F(StdCtrlsTest, AnEditShowsItsSelectionUnfocusedOnlyWithoutHideSelection)
{
    auto* edit = Add<TEdit>(10, 10);
    auto* other = Add<TEdit>(10, 40);
    edit->SetText(QStringLiteral("MMMMMMMM"));
    UiTest::ShowForm(Form);
    edit->SelectAll();
    other->SetFocus();
    const auto highlighted = [edit] {
        const QImage image = UiTest::Grab(edit);
        for (int32_t x = 0; x < image.width(); ++x) {
            if (UiTest::PixelColor(image, x, image.height() / 2) == ColorToRGB(clHighlight))
                return true;
        }
        return false;
    };
    EXPECT_FALSE(highlighted());
    edit->SetHideSelection(false);
    EXPECT_TRUE(highlighted());
    edit->SetFocus();
    edit->SetHideSelection(true);
    EXPECT_TRUE(highlighted());
}
