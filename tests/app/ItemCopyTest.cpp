// A loaded quotation taken by the form's tables as it was loaded, or its
// items copied as whole records, against the same file copied item by item
// through the fields and their price rules: the tables, the return file and
// the form must come out the same. A file of another structure than the
// form's is copied; a file with a value a field would convert takes the copy
// item by item.

#include "tests/app/GeneratedQuotation.h"
#include "tests/app/PrincipalFixture.h"
#include "tests/app/SampleQuotations.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace {

const QString PorPreco = QStringLiteral("Menor Preço por Item");
const QString PorDesconto = QStringLiteral("Maior Desconto");
const QString PorAcrescimo = QStringLiteral("Menor Acrescimo");

// What a load leaves: the quotation as the return file would carry it (and
// again after an edit of a price), every value as text, the change count
// (and after the edit), where each table stands, the total shown, the
// dialogs' texts, and how many items went through the table's BeforePost.
struct TLoaded {
    QByteArray Packet;
    QStringList Contents;
    int32_t Changes = 0;
    QList<int32_t> Current;
    QString Total;
    QStringList Dialogs;
    int32_t Posts = 0;
    // The form's tables took the loaded ones: the file was read, and nothing
    // of it stays behind.
    bool Taken = false;
};

using TCaminho = TFPrincipal::TCaminhoDeCarga;

class ItemCopyTest : public PrincipalTest {
protected:
    TLoaded LoadBy(TCaminho road, const QString& path)
    {
        Form->CaminhoDeCarga = road;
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
            // The price the load before typed is given up when asked.
            if (request.Text.startsWith(QStringLiteral("Existem alterações não gravadas")))
                return TDialogAnswer(IDYES);
            loaded.Dialogs << request.Text;
            return TDialogAnswer(IDOK);
        });
        UiTest::Click(Form->BtnCarregar);
        TDialogSeam::SetAnswerer(previous);
        Form->cdsItens->BeforePost = beforePost;
        loaded.Taken = loaded.Dialogs.isEmpty() && !Form->cdsPrincipalAux->GetActive();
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
        // The loaded tables take a supplier's edit as any: logged, saved.
        if (Form->cdsItens->GetActive() && !Form->cdsItens->IsEmpty()) {
            Form->cdsItens->Last();
            Form->cdsItens->Edit();
            Form->cdsItensVALOR->SetAsFloat(1.25);
            Form->cdsItens->Post();
            loaded.Changes += 100 * Form->cdsPrincipal->GetChangeCount();
            Form->cdsPrincipal->SaveToFile(PathOf(QStringLiteral("editada.cds")));
            loaded.Packet += Bytes(QStringLiteral("editada.cds"));
        }
        return loaded;
    }

    // Loads the file by every road; answers the road the quickest one took:
    // the tables taken, the items as whole records (none through
    // BeforePost), or the copy item by item.
    TCaminho ExpectSameEveryWay(const QString& path)
    {
        const TLoaded byItem = LoadBy(TFPrincipal::ccItemAItem, path);
        const TLoaded whole = LoadBy(TFPrincipal::ccRegistrosInteiros, path);
        const TLoaded quickest = LoadBy(TFPrincipal::ccTabelasTomadas, path);
        for (const TLoaded* loaded : {&whole, &quickest}) {
            EXPECT_EQ(loaded->Packet, byItem.Packet);
            EXPECT_EQ(loaded->Contents, byItem.Contents);
            EXPECT_EQ(loaded->Changes, byItem.Changes);
            EXPECT_EQ(loaded->Current, byItem.Current);
            EXPECT_EQ(loaded->Total, byItem.Total);
            EXPECT_EQ(loaded->Dialogs, byItem.Dialogs);
            EXPECT_TRUE(loaded->Posts == 0 || loaded->Posts == byItem.Posts);
        }
        EXPECT_FALSE(byItem.Taken || whole.Taken);
        EXPECT_EQ(quickest.Posts, whole.Posts);
        if (quickest.Taken)
            return TFPrincipal::ccTabelasTomadas;
        return quickest.Posts == 0 ? TFPrincipal::ccRegistrosInteiros : TFPrincipal::ccItemAItem;
    }

    // Writes each case's quotation (quotation(c)) in both packet forms and
    // expects the quickest road to take the case's road, giving what every
    // other road gives.
    template <class TCases, class TQuotationOf>
    void ExpectEachCaseByItsRoad(const TCases& cases, TQuotationOf quotation)
    {
        for (const auto& c : cases) {
            for (const TDataPacketFormat format : {dfBinary, dfXML}) {
                SCOPED_TRACE(std::string(c.Name) + (format == dfXML ? " (XML)" : " (binary)"));
                const QString path = PathOf(format == dfXML ? QStringLiteral("c1.xml") : QStringLiteral("c1.cds"));
                WriteQuotation(quotation(c), path, format);
                EXPECT_EQ(ExpectSameEveryWay(path), c.Caminho);
            }
        }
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

// QTD, VALOR, TOTAL, PERC, VAMED1 of the three items.
using TPrices = std::vector<std::vector<Variant>>;

TPrices OddPrices()
{
    const Variant null;
    return {{0.0, 2.5, null, 10.0, -4.0}, {-3.0, null, 7.0, null, 0.0}, {null, 1.123456, 9.87654321, -12.5, 3.3}};
}

// A price to be found from its total.
TPrices PricesFromTotal()
{
    const Variant null;
    return {{4.0, null, 10.0, null, 2.0}, {3.0, 0.0, 7.0, 5.0, 6.0}, {7.0, 2.0, null, 150.0, 1.0 / 3}};
}

void SetPrices(TFixtureTable& items, const TPrices& prices)
{
    static const char* const Names[] = {"QTD", "VALOR", "TOTAL", "PERC", "VAMED1"};
    for (size_t row = 0; row < prices.size(); ++row)
        for (size_t i = 0; i < prices[row].size(); ++i)
            items.At(row, QString::fromLatin1(Names[i])) = prices[row][i];
}

}  // namespace

TEST_F(ItemCopyTest, WholeRecordsGiveWhatTheCopyItemByItemGives)
{
    const TPrices odd = OddPrices();
    const TPrices fromTotal = PricesFromTotal();
    const struct {
        const char* Name;
        const QString& Julgamento;
        TChange Change;
        TCaminho Caminho;
    } cases[] = {
        {"as sent", PorPreco, [](TFixtureTable&) {}, TFPrincipal::ccRegistrosInteiros},
        {"odd prices", PorPreco, [&](TFixtureTable& t) { SetPrices(t, odd); }, TFPrincipal::ccRegistrosInteiros},
        {"odd prices, discount", PorDesconto, [&](TFixtureTable& t) { SetPrices(t, odd); },
         TFPrincipal::ccRegistrosInteiros},
        {"odd prices, surcharge", PorAcrescimo, [&](TFixtureTable& t) { SetPrices(t, odd); },
         TFPrincipal::ccRegistrosInteiros},
        {"price from total", PorPreco, [&](TFixtureTable& t) { SetPrices(t, fromTotal); },
         TFPrincipal::ccRegistrosInteiros},
        {"QTD after the others, discount", PorDesconto,
         [&](TFixtureTable& t) {
             SetPrices(t, fromTotal);
             MoveToEnd(t, QStringLiteral("QTD"));
         },
         TFPrincipal::ccRegistrosInteiros},
        {"QTD and VAMED1 last, surcharge", PorAcrescimo,
         [&](TFixtureTable& t) {
             SetPrices(t, odd);
             MoveToEnd(t, QStringLiteral("QTD"));
             MoveToEnd(t, QStringLiteral("VAMED1"));
         },
         TFPrincipal::ccRegistrosInteiros},
        {"PERC before VALOR and TOTAL", PorDesconto,
         [&](TFixtureTable& t) {
             SetPrices(t, fromTotal);
             MoveToEnd(t, QStringLiteral("VALOR"));
             MoveToEnd(t, QStringLiteral("TOTAL"));
         },
         TFPrincipal::ccRegistrosInteiros},
        {"texts beyond one byte a character", PorPreco,
         [](TFixtureTable& t) {
             t.At(0, QStringLiteral("DESCRICAO")) = QStringLiteral("Caneta € Œ ™");
             t.At(1, QStringLiteral("DESCRICAO_DETALHADA")) = QStringLiteral("Detalhe “aspas” — ‰");
         },
         TFPrincipal::ccRegistrosInteiros},
        {"a text longer than its field", PorPreco,
         [](TFixtureTable& t) {
             t.Columns[4].Size = 20;
             t.At(2, QStringLiteral("CADPRO")) = QStringLiteral("X").repeated(16);
         },
         TFPrincipal::ccItemAItem},
        {"a text and a memo of their full size", PorPreco,
         [](TFixtureTable& t) {
             t.At(2, QStringLiteral("CADPRO")) = QStringLiteral("X").repeated(15);
             t.At(1, QStringLiteral("DESCRICAO_DETALHADA")) = QStringLiteral("Y").repeated(3000);
         },
         TFPrincipal::ccRegistrosInteiros},
        {"an integer beyond 32 bits", PorPreco,
         [](TFixtureTable& t) {
             t.Columns[2].Type = ftLargeint;
             t.At(1, QStringLiteral("ITEM")) = int64_t{1} << 40;
         },
         TFPrincipal::ccItemAItem},
        {"an integer beyond 32 bits in the last item only", PorPreco,
         [](TFixtureTable& t) {
             t.Columns[2].Type = ftLargeint;
             t.At(t.Rows.size() - 1, QStringLiteral("ITEM")) = -(int64_t{1} << 33);
         },
         TFPrincipal::ccItemAItem},
        {"an empty text in the last item", PorPreco,
         [](TFixtureTable& t) { t.At(t.Rows.size() - 1, QStringLiteral("CADPRO")) = QString(""); },
         TFPrincipal::ccRegistrosInteiros},
        {"a quantity as text", PorDesconto,
         [](TFixtureTable& t) {
             for (TFixtureColumn& column : t.Columns)
                 if (column.Name == QLatin1String("QTD"))
                     column = {QStringLiteral("QTD"), ftString, 10};
             for (size_t row = 0; row < t.Rows.size(); ++row)
                 t.At(row, QStringLiteral("QTD")) = QStringLiteral("%1,5").arg(row + 1);
         },
         TFPrincipal::ccItemAItem},
    };
    ExpectEachCaseByItsRoad(cases, [](const auto& c) {
        TFixtureQuotation quotation = StandardQuotation(c.Julgamento, true);
        c.Change(*quotation.Itens);
        return quotation;
    });
}

TEST_F(ItemCopyTest, EverySampleAndCorpusFileLoadsAlikeEveryWay)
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
        ExpectSameEveryWay(copy);
    }
}

namespace {

// The table with the declared table's columns, in its order and no other,
// each with the values of the column `renamed` gives it (or its own name).
TFixtureTable Reshaped(const TFixtureTable& table, const TDataSet* declared,
                       const std::map<QString, QString>& renamed = {})
{
    TFixtureTable reshaped;
    std::vector<std::optional<size_t>> from;
    for (TField* field : declared->Fields()) {
        if (field->GetDataType() == ftDataSet)
            continue;
        reshaped.Columns.push_back(
            {field->GetFieldName(), field->GetDataType(), field->GetDataType() == ftString ? field->GetSize() : 0});
        from.emplace_back();
        for (size_t i = 0; i < table.Columns.size(); ++i) {
            const auto name = renamed.find(table.Columns[i].Name);
            if ((name == renamed.end() ? table.Columns[i].Name : name->second) == field->GetFieldName())
                from.back() = i;
        }
    }
    for (const std::vector<Variant>& row : table.Rows) {
        reshaped.Rows.emplace_back();
        for (const std::optional<size_t>& i : from)
            reshaped.Rows.back().push_back(i ? row[*i] : Variant());
    }
    return reshaped;
}

// The standard quotation in the form's own structure.
TFixtureQuotation DeclaredQuotation(const TFPrincipal& form, const QString& julgamento)
{
    const TFixtureQuotation standard = StandardQuotation(julgamento, true);
    TFixtureQuotation declared;
    declared.Top = Reshaped(standard.Top, form.cdsPrincipal);
    declared.Fornec = Reshaped(*standard.Fornec, form.cdsFornec,
                               {{QStringLiteral("CONDICAO_PAGTO"), QStringLiteral("PRAZO_PAG")},
                                {QStringLiteral("RESPONSAVEL"), QStringLiteral("RESPREENCHE")}});
    declared.Itens = Reshaped(*standard.Itens, form.cdsItens);
    return declared;
}

void Rename(TFixtureTable& table, const QString& from, const QString& to)
{
    for (TFixtureColumn& column : table.Columns)
        if (column.Name == from)
            column.Name = to;
}

}  // namespace

TEST_F(ItemCopyTest, AFileOfTheFormsOwnStructureIsTakenAsLoaded)
{
    const TPrices odd = OddPrices();
    const TPrices fromTotal = PricesFromTotal();
    using TDeclaredChange = std::function<void(TFixtureQuotation&)>;
    const struct {
        const char* Name;
        const QString& Julgamento;
        TDeclaredChange Change;
        TCaminho Caminho;
    } cases[] = {
        {"as declared", PorPreco, [](TFixtureQuotation&) {}, TFPrincipal::ccTabelasTomadas},
        {"odd prices, discount", PorDesconto, [&](TFixtureQuotation& q) { SetPrices(*q.Itens, odd); },
         TFPrincipal::ccTabelasTomadas},
        {"odd prices, surcharge", PorAcrescimo, [&](TFixtureQuotation& q) { SetPrices(*q.Itens, odd); },
         TFPrincipal::ccTabelasTomadas},
        {"price from total", PorPreco, [&](TFixtureQuotation& q) { SetPrices(*q.Itens, fromTotal); },
         TFPrincipal::ccTabelasTomadas},
        {"texts beyond one byte a character", PorPreco,
         [](TFixtureQuotation& q) {
             q.Top.At(0, QStringLiteral("NOME")) = QStringLiteral("Município de São José — “Centro”");
             q.Itens->At(1, QStringLiteral("DESCRICAO_DETALHADA")) = QStringLiteral("Detalhe € Œ ™ ‰");
         },
         TFPrincipal::ccTabelasTomadas},
        {"supplier fields in the older naming, item fields in lower case", PorDesconto,
         [&](TFixtureQuotation& q) {
             Rename(*q.Fornec, QStringLiteral("CODICAO_ENTREGA"), QStringLiteral("CONDICAO_ENTREGA"));
             Rename(*q.Fornec, QStringLiteral("PRAZO_PAG"), QStringLiteral("CONDICAO_PAGTO"));
             Rename(*q.Fornec, QStringLiteral("DTPREENCHE"), QStringLiteral("DATA_PREENCHIMENTO"));
             Rename(*q.Fornec, QStringLiteral("HRPREENCHE"), QStringLiteral("HORA_PREENCHIMENTO"));
             Rename(*q.Fornec, QStringLiteral("RESPREENCHE"), QStringLiteral("RESPONSAVEL"));
             SetPrices(*q.Itens, fromTotal);
             Rename(*q.Itens, QStringLiteral("QTD"), QStringLiteral("qtd"));
             Rename(*q.Itens, QStringLiteral("VALOR"), QStringLiteral("Valor"));
         },
         TFPrincipal::ccTabelasTomadas},
        {"no supplier and no items", PorPreco,
         [](TFixtureQuotation& q) {
             q.Fornec->Rows.clear();
             q.Itens->Rows.clear();
         },
         TFPrincipal::ccTabelasTomadas},
        {"two quotations", PorPreco, [](TFixtureQuotation& q) { q.Top.Rows.push_back(q.Top.Rows[0]); },
         TFPrincipal::ccRegistrosInteiros},
        {"an item column more", PorPreco,
         [](TFixtureQuotation& q) {
             q.Itens->Columns.push_back({QStringLiteral("MARCA"), ftString, 30});
             for (auto& row : q.Itens->Rows)
                 row.push_back(QStringLiteral("ACME"));
         },
         TFPrincipal::ccRegistrosInteiros},
        {"a supplier column fewer", PorPreco,
         [](TFixtureQuotation& q) {
             q.Fornec->Columns.pop_back();
             for (auto& row : q.Fornec->Rows)
                 row.pop_back();
         },
         TFPrincipal::ccRegistrosInteiros},
        {"a text of another size", PorPreco, [](TFixtureQuotation& q) { q.Top.Columns[0].Size = 500; },
         TFPrincipal::ccRegistrosInteiros},
        {"a text of its full declared size", PorPreco,
         [](TFixtureQuotation& q) { q.Itens->At(0, QStringLiteral("CADPRO")) = QStringLiteral("X").repeated(15); },
         TFPrincipal::ccTabelasTomadas},
        {"items in another column order", PorDesconto,
         [&](TFixtureQuotation& q) {
             SetPrices(*q.Itens, odd);
             MoveToEnd(*q.Itens, QStringLiteral("QTD"));
         },
         TFPrincipal::ccRegistrosInteiros},
    };
    ExpectEachCaseByItsRoad(cases, [this](const auto& c) {
        TFixtureQuotation quotation = DeclaredQuotation(*Form, c.Julgamento);
        c.Change(quotation);
        return quotation;
    });
}

namespace {

// The column moved to the end of its table, its values with it.
void MoveLast(TFixtureTable& table, const QString& name)
{
    const auto at = std::find_if(table.Columns.begin(), table.Columns.end(),
                                 [&](const TFixtureColumn& column) { return column.Name == name; });
    ASSERT_NE(at, table.Columns.end());
    const auto index = at - table.Columns.begin();
    std::rotate(at, at + 1, table.Columns.end());
    for (std::vector<Variant>& row : table.Rows)
        std::rotate(row.begin() + index, row.begin() + index + 1, row.end());
}

} // namespace

// A text longer than its field is refused naming the item the same way
// whether the reader refuses it (the file declares a narrower width) or
// the copy does (only the form's field is narrower), on every road, in
// either form the copy reads, and wherever the item's number stands in
// the row: before the text or after it.
TEST_F(ItemCopyTest, ATextBeyondItsWidthIsRefusedNamingTheItemByItsNumberOnEveryRoad)
{
    const struct {
        const char* Refuser;
        TDataPacketFormat Format;
        bool NumberLast;
    } cases[] = {
        {"reader", dfXML, false}, {"reader", dfXML, true},   {"copy", dfXML, false},
        {"copy", dfXML, true},    {"copy", dfBinary, false}, {"copy", dfBinary, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Refuser) + " format " + std::to_string(c.Format) +
                     (c.NumberLast ? " last" : ""));
        TFixtureQuotation quotation = DeclaredQuotation(*Form, PorPreco);
        for (TFixtureColumn& column : quotation.Itens->Columns)
            if (column.Name == QLatin1String("CADPRO"))
                column.Size = 16;
        if (c.NumberLast)
            MoveLast(*quotation.Itens, QStringLiteral("ITEMORC"));
        // The last item stored is item 3.
        quotation.Itens->At(quotation.Itens->Rows.size() - 1, QStringLiteral("CADPRO")) =
            QStringLiteral("X").repeated(16);
        QByteArray packet = QuotationPacket(quotation, c.Format);
        if (c.Refuser == std::string("reader")) {
            const qsizetype width = packet.indexOf("attrname=\"CADPRO\" fieldtype=\"string\" WIDTH=\"16\"");
            ASSERT_GE(width, 0);
            packet.replace(packet.indexOf("WIDTH=\"16\"", width), 10, "WIDTH=\"15\"");
        }
        const QString path =
            PathOf(c.Format == dfBinary ? QStringLiteral("largo.cds") : QStringLiteral("largo.xml"));
        WriteBytes(path, packet);
        for (const TCaminho road :
             {TFPrincipal::ccItemAItem, TFPrincipal::ccRegistrosInteiros, TFPrincipal::ccTabelasTomadas}) {
            SCOPED_TRACE(road);
            const TLoaded loaded = LoadBy(road, path);
            EXPECT_FALSE(loaded.Taken);
            // The copy meets the text in the last item stored, after two;
            // what it posted goes with the refusal.
            EXPECT_EQ(loaded.Posts, c.Refuser == std::string("reader") ? 0 : 2);
            EXPECT_EQ(loaded.Dialogs,
                      QStringList(
                          QStringLiteral("O arquivo %1 não foi carregado: o valor de CADPRO (item 3) tem 16 "
                                         "caracteres, mais que os 15 do campo.")
                              .arg(path)));
            EXPECT_TRUE(Form->cdsPrincipal->IsEmpty());
        }
    }
}

TEST_F(ItemCopyTest, AnEmptyTextIsTakenAsNullARuleOfTheFormsOwnKeepsTheCopy)
{
    // A packet's empty text is read as the null a field would store.
    const QString path = PathOf(QStringLiteral("vazio.xml"));
    QByteArray packet = QuotationPacket(DeclaredQuotation(*Form, PorPreco), dfXML);
    const qsizetype unit = packet.lastIndexOf("UNIDADE=\"UN\"");
    ASSERT_GE(unit, 0);
    packet.replace(unit, 12, "UNIDADE=\"\"");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(packet);
    file.close();
    EXPECT_EQ(ExpectSameEveryWay(path), TFPrincipal::ccTabelasTomadas);

    WriteQuotation(DeclaredQuotation(*Form, PorPreco), path, dfXML);
    int32_t runs = 0;
    Form->cdsFornec->OnNewRecord = [&](TDataSet*) { ++runs; };
    EXPECT_FALSE(LoadBy(TFPrincipal::ccTabelasTomadas, path).Taken);
    EXPECT_EQ(runs, 1);
    Form->cdsFornec->OnNewRecord = nullptr;
    Form->cdsPrincipal->FieldByName(QStringLiteral("TITULO"))->OnChange = [&](TField*) { ++runs; };
    EXPECT_FALSE(LoadBy(TFPrincipal::ccTabelasTomadas, path).Taken);
    EXPECT_EQ(runs, 2);
    Form->cdsPrincipal->FieldByName(QStringLiteral("TITULO"))->OnChange = nullptr;
    // An item table's own event after a post keeps the copy item by item,
    // which runs it for each of the three items (and then for the edit the
    // loading helper posts).
    Form->cdsItens->AfterPost = [&](TDataSet*) { ++runs; };
    EXPECT_FALSE(LoadBy(TFPrincipal::ccRegistrosInteiros, path).Taken);
    EXPECT_EQ(runs, 2 + 3 + 1);
    Form->cdsItens->AfterPost = nullptr;
}
