// Quotation files written by other programs: every .xml and .cds file of the
// folder named by VELMIRA_QUOTATION_CORPUS (by default samples/ and the
// hand-written files of tests/data/quotations, broken ones among them) is
// opened through the form as a supplier would, from a copy. A file either
// loads as its data says and is answered, or is refused cleanly: the error
// box, an empty form that cannot confirm, the received file untouched.

#include "tests/app/PrincipalFixture.h"
#include "tests/app/SampleQuotations.h"

#include "app/funcoes.h"
#include "platform/data/DBClient.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/StrUtils.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>

namespace {

const QString Salvo = QStringLiteral("Arquivo salvo com sucesso!");

enum class TMode { Preco, Desconto, Acrescimo };

// The match is case-sensitive and finds the phrase anywhere in the text. Everything else is price
// mode, an empty text included, which is what Expect passes when the file has no TIPO_JULGAMENTO
// column.
TMode ModeOf(const QString& tipo)
{
    if (tipo.contains(QLatin1String("Maior Desconto")))
        return TMode::Desconto;
    if (tipo.contains(QLatin1String("Menor Acrescimo")))
        return TMode::Acrescimo;
    return TMode::Preco;
}

struct TItem {
    // Empty when the file's ITEMORC is null. An empty optional compares less than any number, so
    // such items come first after the sort in ReadItems.
    std::optional<int32_t> ItemOrc;
    double Qtd = 0;
    double Valor = 0;
    double Total = 0;
    double Perc = 0;
    double Estimado = 0;
    QString Lote;
};

// What a file's own data says the form shows, worked out from the file as
// the platform reads it and the price rules as they run on each received
// value in the file's column order.
struct TExpected {
    // The platform reads the file and every received price is a number; a
    // file that is not both must be refused.
    bool Loadable = false;
    // Separate from Loadable: a file can be read without error and still hold no top row. The form
    // must then have BtnOk disabled, and Answer is not called.
    bool HasQuotation = false;
    TMode Mode = TMode::Preco;
    bool Lots = false;
    std::vector<TItem> Items; // in ITEMORC order
    QString Total = QStringLiteral("R$ 0,00");
};

double Round5(double value)
{
    return static_cast<double>(Arredonda(value, 5));
}

// With a quantity of 0 or less the old Total stays, whereas the QTD rule in Receive recomputes it
// unconditionally. The product is formed in Extended and narrowed to double only when it enters
// Round5.
void SetValor(TItem& item, double valor)
{
    item.Valor = valor;
    if (item.Qtd > 0)
        item.Total = Round5(static_cast<Extended>(item.Valor) * item.Qtd);
}

// One received value assigned to the item, with the rule of its column.
void Receive(TItem& item, TMode mode, const QString& column, TField* field)
{
    // Other columns leave before GetAsFloat, so their content is not converted. If converting one
    // of these five throws an Exception, it passes through ReadItems to Expect, which reports the
    // file as not loadable.
    static const QStringList priced = {"QTD", "VALOR", "TOTAL", "PERC", "VAMED1"};
    if (!priced.contains(column))
        return;
    // A null counts as 0 and still runs its column's rule: a null QTD also sets Total to 0.
    const double value = field->IsNull() ? 0 : field->GetAsFloat();
    if (column == QLatin1String("QTD")) {
        item.Qtd = value;
        item.Total = Round5(static_cast<Extended>(item.Valor) * item.Qtd);
    } else if (column == QLatin1String("VALOR")) {
        SetValor(item, value);
    } else if (column == QLatin1String("TOTAL")) {
        item.Total = value;
        // A price is derived only when none has been set so far and the quantity came in an
        // earlier column. QTD 4 and TOTAL 10 give VALOR 2.5; QTD 3 and TOTAL 10 give 3.33333,
        // after which SetValor replaces the received total with 9.99999.
        if (item.Valor == 0 && item.Total != 0 && item.Qtd != 0)
            SetValor(item, Round5(static_cast<Extended>(item.Total) / item.Qtd));
    } else if (column == QLatin1String("PERC")) {
        item.Perc = value;
        // VAMED1 must have been read before PERC; otherwise the estimate is still 0 and the price
        // stays. With an estimate of 10 and a PERC of 7.25, a discount gives 9.275 and an increase
        // 10.725. In price mode the percentage is just stored.
        const Extended estimado = item.Estimado;
        if (estimado > 0 && mode == TMode::Desconto)
            SetValor(item, Round5(estimado * ((100 - static_cast<Extended>(value)) / 100)));
        else if (estimado > 0 && mode == TMode::Acrescimo)
            SetValor(item, Round5(estimado * ((static_cast<Extended>(value) + 100) / 100)));
    } else if (column == QLatin1String("VAMED1")) {
        // Nothing is recomputed here, so an estimate that follows PERC in the column order does
        // not change the price.
        item.Estimado = value;
    }
}

// Walks the nested rows of the current top row, which Expect has set to the first one. The list is
// empty when the ITENSVELMIRA column is missing or is not a nested table.
std::vector<TItem> ReadItems(TClientDataSet& top, TMode mode)
{
    std::vector<TItem> items;
    auto* nested = dynamic_cast<TDataSetField*>(top.FindField(QStringLiteral("ITENSVELMIRA")));
    if (!nested)
        return items;
    TClientDataSet rows(nullptr);
    rows.SetDataSetField(nested);
    // The definitions are walked by index to keep the file's column order, on which the results
    // depend: each rule in Receive sees only the values assigned before it.
    TFieldDefs* defs = rows.GetFieldDefs();
    for (rows.First(); !rows.GetEOF(); rows.Next()) {
        TItem item;
        for (int32_t i = 0; i < defs->GetCount(); ++i) {
            const QString column = UpperCase(Trim(defs->GetItems(i)->GetName()));
            TField* field = rows.FieldByName(column);
            // A null ITEMORC drops through to Receive, which ignores that column, and so leaves
            // the optional empty.
            if (column == QLatin1String("ITEMORC") && !field->IsNull())
                item.ItemOrc = field->GetAsInteger();
            else if (column == QLatin1String("LOTE"))
                item.Lote = field->GetAsString();
            else
                Receive(item, mode, column, field);
        }
        items.push_back(item);
    }
    // Stable, so items that share a number, or have none, keep their file order.
    std::stable_sort(items.begin(), items.end(),
                     [](const TItem& a, const TItem& b) { return a.ItemOrc < b.ItemOrc; });
    return items;
}

// An Exception at any step returns early with Loadable false. HasQuotation and Mode may be set by
// then, but Items and Total still have their defaults.
TExpected Expect(const QString& fileName)
{
    TExpected expected;
    try {
        TClientDataSet top(nullptr);
        top.LoadFromFile(fileName);
        top.Open();
        expected.HasQuotation = !top.IsEmpty();
        if (expected.HasQuotation) {
            top.First();
            const TField* tipo = top.FindField(QStringLiteral("TIPO_JULGAMENTO"));
            expected.Mode = ModeOf(tipo ? tipo->GetAsString() : QString());
            expected.Items = ReadItems(top, expected.Mode);
        }
    } catch (const Exception&) {
        return expected;
    }
    expected.Loadable = true;
    // Only the first item after sorting decides, and a lot name of blanks counts as none.
    expected.Lots = !expected.Items.empty() && !Trim(expected.Items.front().Lote).isEmpty();
    // The sum multiplies quantity by price afresh instead of adding up each item's Total, and is
    // not rounded until it is formatted.
    double sum = 0;
    for (const TItem& item : expected.Items)
        sum = sum + static_cast<double>(static_cast<Extended>(item.Qtd) * item.Valor);
    expected.Total = FormatFloat(QStringLiteral("R$ #,##0.00"), sum);
    return expected;
}

// The items of a return file, by ITEMORC: QTD, VALOR and PERC.
std::map<int32_t, TItem> ReturnedItems(const QString& fileName)
{
    // Keyed by ITEMORC, so rows that repeat a number collapse into the last one read and make the
    // map smaller than the row count.
    std::map<int32_t, TItem> items;
    TClientDataSet top(nullptr);
    top.LoadFromFile(fileName);
    top.Open();
    top.First();
    TClientDataSet rows(nullptr);
    rows.SetDataSetField(dynamic_cast<TDataSetField*>(top.FieldByName(QStringLiteral("ITENSVELMIRA"))));
    for (rows.First(); !rows.GetEOF(); rows.Next()) {
        TItem item;
        item.Qtd = rows.FieldByName(QStringLiteral("QTD"))->GetAsFloat();
        item.Valor = rows.FieldByName(QStringLiteral("VALOR"))->GetAsFloat();
        item.Perc = rows.FieldByName(QStringLiteral("PERC"))->GetAsFloat();
        items[rows.FieldByName(QStringLiteral("ITEMORC"))->GetAsInteger()] = item;
    }
    return items;
}

} // namespace

// Drives the form with prepared dialog answers. FChosen feeds the open dialog, and FAsked holds
// the requests of the latest click only, so a check sees exactly the boxes its own click raised.
class QuotationCorpus : public PrincipalTest {
protected:
    void SetUp() override
    {
        PrincipalTest::SetUp();
        // The user's answers: the file chosen, Yes to the lot question
        // (save anyway), OK to every message.
        FPrevious = TDialogSeam::SetAnswerer([this](const TDialogRequest& request) {
            FAsked.push_back(request);
            if (request.Kind == dkOpenFile)
                return TDialogAnswer(mrOk, FChosen);
            // The button type is only one part of Flags, so it is masked out before the
            // comparison; icon bits such as MB_ICONERROR may be set beside it.
            return TDialogAnswer((request.Flags & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK);
        });
    }
    // The installed answerer captures this fixture, so it has to be replaced before the fixture is
    // destroyed.
    void TearDown() override { TDialogSeam::SetAnswerer(FPrevious); }

    // Opens the file through "&Carregar Arquivos"; the boxes it showed.
    std::vector<TDialogRequest> Open(const QString& fileName)
    {
        // Set before the click, because the answerer reads it while the click is being handled.
        FChosen = fileName;
        return Click(Form->BtnCarregar);
    }
    std::vector<TDialogRequest> Click(TControl* button)
    {
        FAsked.clear();
        UiTest::Click(button);
        return FAsked;
    }

    // Also serves for a refused file, with a default TExpected: price mode, no lots, a zero total,
    // no items and BtnOk disabled.
    void ExpectShown(const TExpected& expected)
    {
        const bool percentual = expected.Mode != TMode::Preco;
        TDBGridColumns* columns = Form->GridEmpenho->GetColumns();
        for (int32_t i : {5, 6, 7})
            EXPECT_EQ(columns->GetItems(i)->GetVisible(), percentual) << "column " << i;
        EXPECT_EQ(columns->GetItems(8)->GetReadOnly(), percentual);
        EXPECT_EQ(Form->pnLote->GetHeight(), expected.Lots ? 40 : 0);
        EXPECT_EQ(Form->LbTotal->GetCaption(), expected.Total);
        EXPECT_EQ(Form->BtnOk->GetEnabled(), expected.HasQuotation);
        EXPECT_EQ(Form->cdsItens->GetRecordCount(), static_cast<int32_t>(expected.Items.size()));
    }

    // Types one answer into the first item, confirms, and checks the return
    // file against the received items.
    void Answer(const TExpected& expected)
    {
        std::optional<int32_t> answered;
        const bool percentual = expected.Mode != TMode::Preco;
        // Items without a number sort first, so a single one in the file means that nothing is
        // typed and the quotation is confirmed as received.
        if (!expected.Items.empty() && expected.Items.front().ItemOrc) {
            answered = *expected.Items.front().ItemOrc;
            EditItem(*answered);
            // 7.25 has an exact binary form and only two decimals, so neither storage nor rounding
            // to five places alters it.
            Form->cdsItens->FieldByName(QString::fromLatin1(percentual ? "PERC" : "VALOR"))->SetAsFloat(7.25);
            Form->cdsItens->Post();
        }
        const std::vector<TDialogRequest> asked = Click(Form->BtnOk);
        ASSERT_FALSE(asked.empty());
        // Only the last box must be the success message. A question before it, such as the one
        // about lots, is allowed as long as it does not carry the error icon.
        EXPECT_EQ(asked.back().Text, Salvo);
        for (const TDialogRequest& request : asked)
            EXPECT_NE(request.Flags & MB_ICONERROR, uint32_t(MB_ICONERROR)) << request.Text.toStdString();
        const QStringList files = Files();
        ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
        ASSERT_TRUE(files.front().startsWith(QLatin1String("RET_")));
        const std::map<int32_t, TItem> returned = ReturnedItems(PathOf(files.front()));
        std::vector<int32_t> received;
        for (const TItem& item : expected.Items)
            if (item.ItemOrc) {
                received.push_back(*item.ItemOrc);
                ASSERT_TRUE(returned.count(*item.ItemOrc)) << *item.ItemOrc;
                EXPECT_DOUBLE_EQ(returned.at(*item.ItemOrc).Qtd, item.Qtd) << *item.ItemOrc;
            }
        // The loop above shows that no numbered item is lost; equal sizes show that no further one
        // is added.
        EXPECT_EQ(returned.size(), expected.Items.size());
        if (answered) {
            const TItem& item = returned.at(*answered);
            EXPECT_DOUBLE_EQ(percentual ? item.Perc : item.Valor, 7.25);
        }
    }

    void ExpectRefused(const std::vector<TDialogRequest>& asked, const QString& copy, const QByteArray& received)
    {
        // A failed size check returns from this helper at once, which keeps asked[1] in range
        // below.
        ASSERT_EQ(asked.size(), 2u) << "the open dialog and the error box";
        EXPECT_EQ(asked[1].Flags & MB_ICONERROR, uint32_t(MB_ICONERROR));
        EXPECT_FALSE(asked[1].Text.isEmpty());
        EXPECT_TRUE(Form->cdsPrincipal->IsEmpty());
        EXPECT_TRUE(Form->cdsFornec->IsEmpty());
        EXPECT_TRUE(Form->cdsItens->IsEmpty());
        EXPECT_FALSE(Form->BtnOk->GetEnabled());
        ExpectShown(TExpected{});
        EXPECT_EQ(Bytes(copy), received);
    }

private:
    TDialogAnswerer FPrevious;
    QString FChosen;
    std::vector<TDialogRequest> FAsked;
};

TEST_F(QuotationCorpus, EveryFileLoadsAsItsDataSaysOrIsRefusedCleanly)
{
    const QStringList corpus = CorpusFiles();
    // Without this an empty corpus would run the loop zero times and pass without opening a single
    // file.
    ASSERT_FALSE(corpus.isEmpty());
    int loaded = 0;
    int refused = 0;
    for (const QString& source : corpus) {
        SCOPED_TRACE(source.toStdString());
        // The folder is emptied for each file, so that no return file of an earlier one is left
        // for Answer to count.
        QDir(Folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Folder));
        // The corpus is never written: the form works on a copy.
        const QString copy = PathOf(QFileInfo(source).fileName());
        const QByteArray received = Bytes(source);
        ASSERT_TRUE(QFile::copy(source, copy));
        // Worked out before the form opens the copy, while it still has the received bytes.
        const TExpected expected = Expect(copy);

        const std::vector<TDialogRequest> asked = Open(copy);
        ASSERT_FALSE(asked.empty());
        const bool errorShown = std::any_of(asked.begin(), asked.end(), [](const TDialogRequest& r) {
            return (r.Flags & MB_ICONERROR) == MB_ICONERROR;
        });
        if (errorShown) {
            ++refused;
            ExpectRefused(asked, copy, received);
            continue;
        }
        // Loadable is tested only for files the form accepted: one that Expect could not read must
        // not get this far.
        EXPECT_TRUE(expected.Loadable) << "a file the platform cannot read, or with prices that are no "
                                          "numbers, was not refused";
        EXPECT_EQ(asked.size(), 1u) << "nothing but the open dialog";
        ++loaded;
        ExpectShown(expected);
        // Without a top row BtnOk is disabled, so there is nothing to confirm.
        if (expected.HasQuotation)
            Answer(expected);
        EXPECT_EQ(Bytes(source), received) << "the corpus file is left alone";
    }
    std::cout << "loaded " << loaded << ", refused " << refused << std::endl;
    EXPECT_EQ(loaded + refused, static_cast<int>(corpus.size()));
}
