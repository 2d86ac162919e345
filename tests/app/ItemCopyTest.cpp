// The items of a loaded quotation copied as whole records against the same
// file copied item by item through the fields and their price rules: the
// tables, the return file and the form must come out the same, and a file
// with a value a field would convert or cut takes the copy item by item.

#include "tests/app/GeneratedQuotation.h"
#include "tests/app/PrincipalFixture.h"
#include "tests/app/SampleQuotations.h"

#include <QFileInfo>

#include <functional>

namespace {

const QString PorPreco = QStringLiteral("Menor Preço por Item");
const QString PorDesconto = QStringLiteral("Maior Desconto");
const QString PorAcrescimo = QStringLiteral("Menor Acrescimo");

// What a load leaves: the quotation as the return file would carry it, every
// value as text, the change count, where each table stands, the total shown,
// the dialogs' texts, and how many items went through the table's BeforePost.
struct TLoaded {
    QByteArray Packet;
    QStringList Contents;
    int32_t Changes = 0;
    QList<int32_t> Current;
    QString Total;
    QStringList Dialogs;
    int32_t Posts = 0;
};

class ItemCopyTest : public PrincipalTest {
protected:
    TLoaded LoadBy(bool itemByItem, const QString& path)
    {
        Form->CopiaItemAItem = itemByItem;
        TLoaded loaded;
        const TDataSetNotifyEvent beforePost = Form->cdsItens->BeforePost;
        Form->cdsItens->BeforePost = [&](TDataSet* items) {
            ++loaded.Posts;
            beforePost(items);
        };
        // An unreadable file's error is answered and recorded like any box.
        const TDialogAnswerer previous = TDialogSeam::SetAnswerer([&](const TDialogRequest& request) {
            if (request.Kind == dkOpenFile)
                return TDialogAnswer(mrOk, path);
            loaded.Dialogs << request.Text;
            return TDialogAnswer(IDOK);
        });
        UiTest::Click(Form->BtnCarregar);
        TDialogSeam::SetAnswerer(previous);
        Form->cdsItens->BeforePost = beforePost;
        for (TDataSet* table : {static_cast<TDataSet*>(Form->cdsPrincipal), static_cast<TDataSet*>(Form->cdsFornec),
                                static_cast<TDataSet*>(Form->cdsItens)})
            loaded.Current << table->GetRecNo();
        loaded.Changes = Form->cdsPrincipal->GetChangeCount();
        loaded.Total = Form->LbTotal->GetCaption();
        if (Form->cdsPrincipal->GetActive()) {
            Form->cdsPrincipal->SaveToFile(PathOf(QStringLiteral("copia.cds")));
            loaded.Packet = Bytes(QStringLiteral("copia.cds"));
        }
        loaded.Contents = TableContents();
        return loaded;
    }

    // Loads the file both ways; answers whether the whole-record copy took
    // it (no item through BeforePost) or left it to the copy item by item.
    bool ExpectSameBothWays(const QString& path)
    {
        const TLoaded byItem = LoadBy(true, path);
        const TLoaded whole = LoadBy(false, path);
        EXPECT_EQ(whole.Packet, byItem.Packet);
        EXPECT_EQ(whole.Contents, byItem.Contents);
        EXPECT_EQ(whole.Changes, byItem.Changes);
        EXPECT_EQ(whole.Current, byItem.Current);
        EXPECT_EQ(whole.Total, byItem.Total);
        EXPECT_EQ(whole.Dialogs, byItem.Dialogs);
        EXPECT_TRUE(whole.Posts == 0 || whole.Posts == byItem.Posts);
        return whole.Posts == 0;
    }
};

using TChange = std::function<void(TFixtureTable&)>;

// Moves the column to the end of the item table.
void MoveToEnd(TFixtureTable& items, const QString& name)
{
    auto& columns = items.Columns;
    const auto at = static_cast<size_t>(
        std::find_if(columns.begin(), columns.end(), [&](const TFixtureColumn& c) { return c.Name == name; }) -
        columns.begin());
    columns.push_back(columns[at]);
    columns.erase(columns.begin() + static_cast<ptrdiff_t>(at));
    for (auto& row : items.Rows) {
        row.push_back(row[at]);
        row.erase(row.begin() + static_cast<ptrdiff_t>(at));
    }
}

void SetPrices(TFixtureTable& items, const std::vector<std::vector<Variant>>& prices)
{
    static const char* const Names[] = {"QTD", "VALOR", "TOTAL", "PERC", "VAMED1"};
    for (size_t row = 0; row < prices.size(); ++row)
        for (size_t i = 0; i < prices[row].size(); ++i)
            items.At(row, QString::fromLatin1(Names[i])) = prices[row][i];
}

}  // namespace

TEST_F(ItemCopyTest, WholeRecordsGiveWhatTheCopyItemByItemGives)
{
    const Variant null;
    // QTD, VALOR, TOTAL, PERC, VAMED1 of the three items.
    const std::vector<std::vector<Variant>> odd = {{0.0, 2.5, null, 10.0, -4.0},
                                                   {-3.0, null, 7.0, null, 0.0},
                                                   {null, 1.123456, 9.87654321, -12.5, 3.3}};
    const std::vector<std::vector<Variant>> fromTotal = {{4.0, null, 10.0, null, 2.0},
                                                         {3.0, 0.0, 7.0, 5.0, 6.0},
                                                         {7.0, 2.0, null, 150.0, 1.0 / 3}};
    const struct {
        const char* Name;
        const QString& Julgamento;
        TChange Change;
        bool Whole;
    } cases[] = {
        {"as sent", PorPreco, [](TFixtureTable&) {}, true},
        {"odd prices", PorPreco, [&](TFixtureTable& t) { SetPrices(t, odd); }, true},
        {"odd prices, discount", PorDesconto, [&](TFixtureTable& t) { SetPrices(t, odd); }, true},
        {"odd prices, surcharge", PorAcrescimo, [&](TFixtureTable& t) { SetPrices(t, odd); }, true},
        {"price from total", PorPreco, [&](TFixtureTable& t) { SetPrices(t, fromTotal); }, true},
        {"QTD after the others, discount", PorDesconto,
         [&](TFixtureTable& t) {
             SetPrices(t, fromTotal);
             MoveToEnd(t, QStringLiteral("QTD"));
         },
         true},
        {"QTD and VAMED1 last, surcharge", PorAcrescimo,
         [&](TFixtureTable& t) {
             SetPrices(t, odd);
             MoveToEnd(t, QStringLiteral("QTD"));
             MoveToEnd(t, QStringLiteral("VAMED1"));
         },
         true},
        {"PERC before VALOR and TOTAL", PorDesconto,
         [&](TFixtureTable& t) {
             SetPrices(t, fromTotal);
             MoveToEnd(t, QStringLiteral("VALOR"));
             MoveToEnd(t, QStringLiteral("TOTAL"));
         },
         true},
        {"texts beyond one byte a character", PorPreco,
         [](TFixtureTable& t) {
             t.At(0, QStringLiteral("DESCRICAO")) = QStringLiteral("Caneta € Œ ™");
             t.At(1, QStringLiteral("DESCRICAO_DETALHADA")) = QStringLiteral("Detalhe “aspas” — ‰");
         },
         true},
        {"a text longer than its field", PorPreco,
         [](TFixtureTable& t) {
             t.Columns[4].Size = 20;
             t.At(2, QStringLiteral("CADPRO")) = QStringLiteral("X").repeated(16);
         },
         false},
        {"a text and a memo of their full size", PorPreco,
         [](TFixtureTable& t) {
             t.At(2, QStringLiteral("CADPRO")) = QStringLiteral("X").repeated(15);
             t.At(1, QStringLiteral("DESCRICAO_DETALHADA")) = QStringLiteral("Y").repeated(3000);
         },
         true},
        {"an integer beyond 32 bits", PorPreco,
         [](TFixtureTable& t) {
             t.Columns[2].Type = ftLargeint;
             t.At(1, QStringLiteral("ITEM")) = int64_t{1} << 40;
         },
         false},
        {"an integer beyond 32 bits in the last item only", PorPreco,
         [](TFixtureTable& t) {
             t.Columns[2].Type = ftLargeint;
             t.At(t.Rows.size() - 1, QStringLiteral("ITEM")) = -(int64_t{1} << 33);
         },
         false},
        {"an empty text in the last item", PorPreco,
         [](TFixtureTable& t) { t.At(t.Rows.size() - 1, QStringLiteral("CADPRO")) = QString(""); },
         true},
        {"a quantity as text", PorDesconto,
         [](TFixtureTable& t) {
             for (TFixtureColumn& column : t.Columns)
                 if (column.Name == QLatin1String("QTD"))
                     column = {QStringLiteral("QTD"), ftString, 10};
             for (size_t row = 0; row < t.Rows.size(); ++row)
                 t.At(row, QStringLiteral("QTD")) = QStringLiteral("%1,5").arg(row + 1);
         },
         false},
    };
    for (const auto& c : cases) {
        for (const TDataPacketFormat format : {dfBinary, dfXML}) {
            SCOPED_TRACE(std::string(c.Name) + (format == dfXML ? " (XML)" : " (binary)"));
            TFixtureQuotation quotation = StandardQuotation(c.Julgamento, true);
            c.Change(*quotation.Itens);
            const QString path = PathOf(format == dfXML ? QStringLiteral("c1.xml") : QStringLiteral("c1.cds"));
            WriteQuotation(quotation, path, format);
            EXPECT_EQ(ExpectSameBothWays(path), c.Whole);
        }
    }
}

TEST_F(ItemCopyTest, EverySampleAndCorpusFileLoadsAlikeBothWays)
{
    WriteQuotation(GeneratedQuotation(300), PathOf(QStringLiteral("gerada.cds")));
    QStringList files = CorpusFiles();
    files << PathOf(QStringLiteral("gerada.cds"));
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        // The form works on a copy: the corpus is never written.
        const QString copy = PathOf(QStringLiteral("c_") + QFileInfo(file).fileName());
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(file, copy));
        ExpectSameBothWays(copy);
    }
}
