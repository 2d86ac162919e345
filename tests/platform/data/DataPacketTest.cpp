// The packet model through both forms: every field kind comes back from each
// form as it went in, the two forms of one packet load to the same table, the
// quotation tables keep their row states and change logs, and the corpus pairs
// agree.

#include "platform/data/ClientPacket.h"
#include "platform/data/DBClient.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DataPacketBinary.h"
#include "platform/data/DataPacketXml.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "tests/platform/data/DataTestTables.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/ResidentPeak.h"
#include "tests/support/TestOutput.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include "tests/support/QStringPrint.h"

namespace {

using namespace Qt::StringLiterals;
using TRows = std::vector<TPacketRow>;

// A row from values in column order; monostate stands for null.
TPacketRow Row(std::vector<TPacketData> values, uint8_t state = 0, uint32_t number = 0)
{
    // The literals `{}` inside a braced list become an empty TPacketData, which holds monostate,
    // so a null column is written as `{}` while `u""_s` or `QByteArray()` stays a real, empty
    // value.
    TPacketRow row{state, number, {}};
    // The vector was taken by value, so its elements can be moved out here; nested rows and blobs
    // are not copied a second time.
    for (TPacketData& value : values)
        row.Values.push_back(std::holds_alternative<std::monostate>(value) ? PacketNull()
                                                                           : PacketValue(std::move(value)));
    return row;
}

TPacketColumn Str(const QString& name, int16_t width)
{
    return StringPacketColumn(name, pfkString, width);
}

TPacketColumn Nested(const QString& name, std::vector<TPacketColumn> children)
{
    // Size 0 is passed because the shape of a nested table lies in its children, each of which has
    // a size of its own.
    TPacketColumn column = PacketColumn(name, pfkNested, 0);
    column.Children = std::move(children);
    return column;
}

int32_t DayNumber(int year, int month, int day)
{
    // Day 1 is 1 January of year 1, hence the added one. For 4 April 2017 the result is 736423.
    return static_cast<int32_t>(QDate(year, month, day).toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1);
}

int32_t MSecs(int hour, int minute, int second, int msec)
{
    // For 10:20:30.500 this gives ((10 * 60 + 20) * 60 + 30) * 1000 + 500 = 37230500. The last
    // millisecond of a day is 86399999, so the result fits an int32_t.
    return ((hour * 60 + minute) * 60 + second) * 1000 + msec;
}

TPacketData DateTimeMSecs(int32_t day, int32_t msecs)
{
    // The day is turned into a double before the multiplication: day 736423 times 86400000 is
    // about 6.4e13, far past an int32_t. Even for the year 9999 the result stays below 2^53, so
    // whole milliseconds are exact and can be compared for equality.
    return static_cast<double>(day) * 86400000.0 + msecs;
}

// ---- The quotation tables ----------------------------------------------------

std::vector<TPacketColumn> SupplierColumns()
{
    // These 25 columns are counted in the descriptor totals that
    // ApplicationPacketHeaderAndDescriptorCounts expects, and SupplierRow lists its values in this
    // order. A column added here must be added there as well.
    return {PacketColumn("CODIF", pfkInteger, 4), Str("NOME", 50), Str("ENDERECO", 70), Str("COMPL", 30),
            Str("CEP", 10), Str("CIDADE", 50), Str("UF", 2), Str("INSMF", 18), Str("INEST", 20),
            Str("BANCO", 3), Str("AGENC", 10), Str("CONTA", 15), Str("TELEF", 20), Str("FAX", 20),
            Str("CONTATO", 50), Str("EMAIL", 100), Str("SITE", 100), Str("VALIDADE_PROPOSTA", 50),
            Str("PRAZO_ENTREGA", 50), Str("CODICAO_ENTREGA", 50), Str("PRAZO_PAG", 50),
            PacketColumn("DTPREENCHE", pfkDate, 4), PacketColumn("HRPREENCHE", pfkTime, 4),
            Str("RESPREENCHE", 50), PacketColumn("FATU_MINIMO", pfkFloat, 8)};
}

std::vector<TPacketColumn> ItemColumns()
{
    // The real columns are copies of one nameless column, so floatColumn has to change nothing but
    // the name.
    const TPacketColumn real = PacketColumn("", pfkFloat, 8);
    auto floatColumn = [&](const QString& name) {
        TPacketColumn column = real;
        column.Name = name;
        return column;
    };
    // Seventeen columns, in the order of the values in ItemRow. The tests reach the unit price
    // VALOR by its position, 9, so an insertion ahead of it would make them read another column.
    return {PacketColumn("CODIF", pfkInteger, 4), Str("NUMORC", 10), PacketColumn("ITEM", pfkInteger, 4),
            PacketColumn("ITEMORC", pfkInteger, 4), Str("CADPRO", 15), Str("DESCRICAO", 150),
            BlobPacketColumn("DESCRICAO_DETALHADA", "Text"), Str("UNIDADE", 30), floatColumn("QTD"),
            floatColumn("VALOR"), floatColumn("TOTAL"), Str("OBS", 255), floatColumn("VAMED1"),
            floatColumn("VATOMED1"), floatColumn("PERC"), Str("LOTE", 500), floatColumn("VATOLOTE")};
}

TPacketRow SupplierRow(int32_t day, int32_t time, uint8_t state, uint32_t number)
{
    // FAX is null while its neighbours have values, so a quotation contains a null between
    // strings. Only the filling date, the filling time, the state and the number vary between
    // calls.
    return Row({int64_t{12}, u"ACME LTDA"_s, u"RUA A, 1"_s, u"SALA 2"_s, u"01000-000"_s, u"SÃO PAULO"_s, u"SP"_s,
                u"12.345.678/0001-90"_s, u"ISENTO"_s, u"001"_s, u"1234"_s, u"56789-0"_s, u"(11) 5555-0000"_s, {}, u"ANA"_s,
                u"ana@acme.com.br"_s, u"www.acme.com.br"_s, u"30 DIAS"_s, u"10 DIAS"_s, u"CIF"_s, u"30 DDL"_s, day, time, u"ANA"_s,
                1500.0},
               state, number);
}

TPacketRow ItemRow(int64_t item, double price, uint8_t state, uint32_t number)
{
    // The quantity is fixed and the total derived from it, so a new price changes two columns: a
    // price of 12.5 gives a total of 31.25.
    const double quantity = 2.5;
    // PERC is null and LOTE is an empty string. The two must stay apart through both forms, or the
    // comparison of whole tables fails.
    return Row({int64_t{12}, u"2017/15"_s, item, item, QString("P%1").arg(item), QString("ITEM %1").arg(item),
                MemoBytes(u"Descrição detalhada\r\ncom \"aspas\""_s, false), u"UN"_s, quantity, price, quantity * price,
                u"MARCA"_s, 10.0, 25.0, {}, u""_s, 0.0},
               state, number);
}

// One quotation as the application holds it after loading: no changes.
TPacketTable Quotation()
{
    TPacketTable table;
    // The two nested tables sit at positions 7 and 8, the numbers NestedRows, StampedQuotation and
    // ChangeSecondItemPrice pass or index with.
    table.Columns = {Str("TITULO", 400),
                     Str("CNPJ", 18),
                     Str("NOME", 50),
                     Str("ENDERECO", 70),
                     Str("CONTATO", 50),
                     Str("AGRUPA_VELMIRA", 1),
                     Str("TIPO_JULGAMENTO", 30),
                     Nested("DADOSFORNEC", SupplierColumns()),
                     Nested("ITENSVELMIRA", ItemColumns())};
    // Rows are numbered from 1 in their order, as a reader numbers them. That is what lets a
    // loaded table be compared with this one directly.
    TRows suppliers{SupplierRow(0, 0, 0, 1)};
    TRows items{ItemRow(1, 0, 0, 1), ItemRow(2, 0, 0, 2), ItemRow(3, 0, 0, 3)};
    table.Rows.push_back(Row({u"Aquisição de material\r\n\"urgente\" & <outros>"_s, u"01.234.567/0001-89"_s,
                              u"PREFEITURA"_s, u"PRAÇA CENTRAL"_s, u"JOÃO"_s, u"S"_s, u"Menor Preço"_s, suppliers, items},
                             0, 1));
    return table;
}

TRows& NestedRows(TPacketTable& table, size_t column)
{
    // This needs a table with at least one row and a column whose value is a list of rows;
    // std::get throws for another kind of value. The reference points into the first row, so
    // adding rows to the outer table may invalidate it.
    return std::get<TRows>(table.Rows.front().Values[column].Data);
}

// The return file: the supplier row stamped with the filling date, as a
// change of supplier row 1 stored as row 2.
TPacketTable StampedQuotation()
{
    TPacketTable table = Quotation();
    TRows& suppliers = NestedRows(table, 7);
    // The old row stays in place, marked as the original. Both versions travel in the packet, and
    // the log entry below ties them together.
    suppliers.front().State = prsOriginal;
    suppliers.push_back(SupplierRow(DayNumber(2017, 4, 4), MSecs(10, 20, 30, 500), prsModified, 2));
    // The entry names the new row first and the row it replaces second: row 2 stands for row 1.
    SetChangeLog(table.Columns[7].TableProperties, {{2, 1, pckModify}});
    // The change is inside a nested table, so the outer table's log gets an entry of its own kind,
    // pckNested, while the outer row keeps state 0.
    SetChangeLog(table.Properties, {{1, 1, pckNested}});
    return table;
}

// Item 2's unit price changed: stored as item row 4, replacing row 2.
void ChangeSecondItemPrice(TPacketTable& table)
{
    TRows& items = NestedRows(table, 8);
    // Index 1 holds row number 2, as numbers start at 1. The call expects the three items
    // Quotation made; the changed copy then takes the next free number, 4.
    items[1].State = prsOriginal;
    items.push_back(ItemRow(2, 12.5, prsModified, 4));
    SetChangeLog(table.Columns[8].TableProperties, {{4, 2, pckModify}});
    // The outer log is read, extended and stored again, because after StampedQuotation it already
    // holds the supplier's entry. The items' own log has no earlier entries and is simply set.
    std::vector<TChangeLogEntry> log = GetChangeLog(table.Properties);
    log.push_back({1, 2, pckNested});
    SetChangeLog(table.Properties, log);
}

uint16_t DescriptorCount(const QByteArray& packet)
{
    // The count is a 16-bit little-endian word at offset 12, so 51 is stored as 33 00. Each byte
    // goes through uint8_t first; a char of 0x80 or more could otherwise be sign-extended and
    // spoil the high half.
    return static_cast<uint16_t>(static_cast<uint8_t>(packet[12]) | (static_cast<uint8_t>(packet[13]) << 8));
}

TEST(DataPacketQuotation, ApplicationPacketHeaderAndDescriptorCounts)
{
    const QByteArray plain = SaveDataPacket(Quotation(), dfBinary);
    // The twelve bytes are the magic number, version 1.0 and the offset of the first descriptor,
    // 0x18 or 24.
    EXPECT_EQ(plain.left(12), QByteArray::fromHex("9619E0BD0100000018000000"));
    // Nine outer columns, 25 supplier columns and 17 item columns make 51: nested columns are
    // counted along with the column that contains them.
    EXPECT_EQ(DescriptorCount(plain), 51);

    TPacketTable stamped = StampedQuotation();
    // A nested table that has a change log is written with one more column, LINK_FIELD. The
    // supplier log makes 52 of the 51, and the item log added below makes 53.
    EXPECT_EQ(DescriptorCount(SaveDataPacket(stamped, dfBinary)), 52);
    ChangeSecondItemPrice(stamped);
    EXPECT_EQ(DescriptorCount(SaveDataPacket(stamped, dfBinary)), 53);
}

TEST(DataPacketQuotation, NestedChangeLeavesKind64EntryInTopLog)
{
    // Only the items change here, so the outer log must come back with a single entry, and the
    // supplier table must come back without a log.
    TPacketTable table = Quotation();
    ChangeSecondItemPrice(table);
    for (TDataPacketFormat format : {dfBinary, dfXMLUTF8}) {
        SCOPED_TRACE(int(format));
        const TPacketTable loaded = LoadDataPacket(SaveDataPacket(table, format));
        EXPECT_EQ(GetChangeLog(loaded.Properties), (std::vector<TChangeLogEntry>{{1, 2, pckNested}}));
        // A change inside a nested table leaves the state of the row that contains it alone; the
        // entry in the log is its only trace at this level.
        EXPECT_EQ(loaded.Rows.front().State, 0);
        const TPacketColumn& items = loaded.Columns[8];
        EXPECT_EQ(GetChangeLog(items.TableProperties), (std::vector<TChangeLogEntry>{{4, 2, pckModify}}));
        EXPECT_EQ(items.Children.size(), 17u);  // LINK_FIELD taken out again
        const TRows& rows = std::get<TRows>(loaded.Rows.front().Values[8].Data);
        ASSERT_EQ(rows.size(), 4u);
        // Number and state by position. The replaced row 2 keeps its place and the new version
        // comes last, because with a log the numbers must go on meaning the same rows.
        const std::pair<uint32_t, uint8_t> expected[] = {{1, 0}, {2, prsOriginal}, {3, 0}, {4, prsModified}};
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].Number, expected[i].first);
            EXPECT_EQ(rows[i].State, expected[i].second);
        }
        // Position 9 is VALOR, the unit price.
        EXPECT_EQ(std::get<double>(rows[3].Values[9].Data), 12.5);
        // The supplier table has no changes: numbered in the order read.
        EXPECT_FALSE(HasChangeLog(loaded.Columns[7].TableProperties));
        EXPECT_EQ(std::get<TRows>(loaded.Rows.front().Values[7].Data).front().Number, 1u);
    }
}

TEST(DataPacketQuotation, SameQuotationInBothFormsLoadsToSameTable)
{
    TPacketTable table = StampedQuotation();
    ChangeSecondItemPrice(table);
    const TPacketTable binary = LoadDataPacket(SaveDataPacket(table, dfBinary));
    // The packet is compared with the table it was written from, not just with its other form; two
    // forms that lost the same thing would otherwise agree with each other.
    EXPECT_EQ(binary, table);
    EXPECT_EQ(LoadDataPacket(SaveDataPacket(table, dfXML)), binary);
    EXPECT_EQ(LoadDataPacket(SaveDataPacket(table, dfXMLUTF8)), binary);
    // This leaves a copy of the XML form in the test output for inspection. The comparisons above
    // do not use it.
    QFile file(TestOutput::FilePath("quotation.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(SaveDataPacket(table, dfXML));
}

// ---- Row states and the change log of a flat table ---------------------------

TPacketTable FlatTable(TRows rows, std::vector<TChangeLogEntry> log)
{
    // The columns are fixed, so a case needs to give an integer and a string for each row, and an
    // empty log stands for a table without changes.
    TPacketTable table;
    table.Columns = {PacketColumn("ID", pfkInteger, 4), Str("NAME", 20)};
    table.Rows = std::move(rows);
    SetChangeLog(table.Properties, log);
    return table;
}

TEST(DataPacketChangeLog, RowsAreWrittenWithStatesInNumberOrder)
{
    struct TCase {
        const char* Name;
        TRows Stored;  // in any order: the writer sorts them by number
        std::vector<TChangeLogEntry> Log;
        // The bits as numbers: 5 is prsInserted with prsOriginal and 12 is prsInserted with
        // prsModified. Written out, they also pin the values of the constants.
        std::vector<uint8_t> States;  // as written, by position
    };
    // In the first case the rows are stored as 4, 1, 2, 3 and must come back as 1, 2, 3, 4. In the
    // last one the freed slot has to stay: without it the deleted row would become row 1, and the
    // log entry for row 2 would point at nothing.
    const std::vector<TCase> cases = {
        {"changed after a merge",
         {Row({int64_t{2}, u"b2"_s}, prsModified, 4), Row({int64_t{1}, u"a"_s}, 0, 1), Row({int64_t{2}, u"b"_s}, prsOriginal, 2),
          Row({int64_t{3}, u"c"_s}, 0, 3)},
         {{4, 2, pckModify}},
         {0, prsOriginal, 0, prsModified}},
        {"inserted then changed",
         {Row({int64_t{1}, u"a"_s}, 0, 1), Row({int64_t{4}, u"d"_s}, prsInserted | prsOriginal, 2),
          Row({int64_t{4}, u"d2"_s}, prsInserted | prsModified, 3)},
         {{2, 0, pckInsert}, {3, 2, pckModify}},
         {0, 5, 12}},
        {"deleted", {Row({int64_t{1}, u"a"_s}, 0, 1), Row({int64_t{2}, u"b"_s}, prsDeleted, 2), Row({int64_t{3}, u"c"_s}, 0, 3)},
         {{2, 0, pckDelete}},
         {0, prsDeleted, 0}},
        {"freed slot kept while the log has entries",
         {Row({{}, {}}, prsFreed, 1), Row({int64_t{2}, u"b"_s}, prsDeleted, 2)},
         {{2, 0, pckDelete}},
         {prsFreed, prsDeleted}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPacketTable table = FlatTable(c.Stored, c.Log);
        for (TDataPacketFormat format : {dfBinary, dfXML}) {
            const TPacketTable loaded = LoadDataPacket(SaveDataPacket(table, format));
            EXPECT_EQ(GetChangeLog(loaded.Properties), c.Log);
            ASSERT_EQ(loaded.Rows.size(), c.States.size());
            for (size_t i = 0; i < c.States.size(); ++i) {
                EXPECT_EQ(loaded.Rows[i].State, c.States[i]);
                // After loading, position and number go together, which is what the log's
                // references to rows rely on.
                EXPECT_EQ(loaded.Rows[i].Number, i + 1);
            }
        }
    }
}

TEST(DataPacketChangeLog, WithoutLogRowsKeepGivenOrderAndFreedSlotsAreLeftOut)
{
    // The rows are stored as 3, a freed slot and 1, so keeping the given order and sorting by
    // number would give different results.
    TPacketTable table = FlatTable({Row({int64_t{3}, u"c"_s}, 0, 3), Row({{}, {}}, prsFreed, 2), Row({int64_t{1}, u"a"_s}, 0, 1)},
                                   {});
    for (TDataPacketFormat format : {dfBinary, dfXMLUTF8}) {
        const TPacketTable loaded = LoadDataPacket(SaveDataPacket(table, format));
        ASSERT_EQ(loaded.Rows.size(), 2u);
        EXPECT_EQ(std::get<int64_t>(loaded.Rows[0].Values[0].Data), 3);
        EXPECT_EQ(std::get<int64_t>(loaded.Rows[1].Values[0].Data), 1);
        // The row that was number 1 is now number 2: without a log no reference depends on the old
        // numbers, and the reader counts afresh.
        EXPECT_EQ(loaded.Rows[1].Number, 2u);
    }
}

TEST(DataPacketChangeLog, MergeFreesReplacedAndDeletedRowsAndEmptiesLogs)
{
    // This table has both nested logs and the outer one, so a single merge must reach every level
    // of it.
    TPacketTable table = StampedQuotation();
    ChangeSecondItemPrice(table);
    // A deleted outer row is added without a log entry of its own, so freeing it depends on the
    // row's state. It has to be added before the merge, and the reference into the items is taken
    // only afterwards.
    table.Rows.push_back(Row({u"x"_s, {}, {}, {}, {}, {}, {}, TRows{}, TRows{}}, prsDeleted, 2));
    MergeChangeLog(table);
    EXPECT_FALSE(HasChangeLog(table.Properties));
    EXPECT_FALSE(HasChangeLog(table.Columns[7].TableProperties));
    EXPECT_FALSE(HasChangeLog(table.Columns[8].TableProperties));
    EXPECT_EQ(table.Rows[0].State, 0);
    EXPECT_EQ(table.Rows[1].State, prsFreed);
    // A freed slot loses its values as well as its state, so the old data cannot be read from it
    // or written later.
    EXPECT_EQ(table.Rows[1].Values[0], PacketNull());
    const TRows& items = NestedRows(table, 8);
    // The merge does not move or renumber rows: the replaced row 2 becomes a freed slot and row 4
    // becomes an ordinary row that keeps its number.
    const std::pair<uint32_t, uint8_t> expected[] = {{1, 0}, {2, prsFreed}, {3, 0}, {4, 0}};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].Number, expected[i].first);
        EXPECT_EQ(items[i].State, expected[i].second);
    }
    // Written without a log the freed slots go; the numbering restarts.
    const TPacketTable loaded = LoadDataPacket(SaveDataPacket(table, dfBinary));
    // Two outer rows were there, one of them freed. Among the items, four slots lose the one that
    // row 2 held, which leaves three.
    EXPECT_EQ(loaded.Rows.size(), 1u);
    EXPECT_EQ(std::get<TRows>(loaded.Rows[0].Values[8].Data).size(), 3u);
    // The count is back at 51 because, with the nested logs gone, neither nested table is written
    // with its LINK_FIELD column.
    EXPECT_EQ(DescriptorCount(SaveDataPacket(table, dfBinary)), 51);
}

TEST(DataPacketChangeLog, MalformedLogIsAnError)
{
    // A log entry is three numbers, so a list of two cannot be divided into entries.
    std::vector<TPacketProperty> properties = {
        PacketArrayProperty("CHANGE_LOG", pfkUnsigned, 4, {uint64_t{1}, uint64_t{0}})};
    EXPECT_THROW(GetChangeLog(properties), EDBClient);
    // The name is right here, but the property is a single value where a list is needed.
    properties = {PacketProperty("CHANGE_LOG", pfkInteger, 4, int64_t{1})};
    EXPECT_THROW(GetChangeLog(properties), EDBClient);
    // A missing log is not an error: a table without changes has none and gives an empty list.
    EXPECT_TRUE(GetChangeLog({}).empty());
}

// ---- Every field kind --------------------------------------------------------

TPacketExtended Extended(long double value)
{
    TPacketExtended bytes{};
    // Only as many bytes are copied as the packet's type holds, so padding at the end of a long
    // double does not enter comparisons. This relies on the platform's long double starting with
    // the same byte layout as the packet's 10-byte real.
    std::memcpy(bytes.data(), &value, bytes.size());
    return bytes;
}

// A table with one column per field kind and size: a row of extreme values,
// one of ordinary ones and a row of nulls.
TPacketTable AllKinds()
{
    // A struct's value is a list of exactly one row whose values match these children.
    TPacketColumn structure = PacketColumn("PONTO", pfkStruct, 0);
    structure.Children = {PacketColumn("X", pfkInteger, 4), Str("ROTULO", 10)};
    // An array's value is a list of rows too, one row for each element, with the element's members
    // as its values.
    TPacketColumn array = PacketColumn("MEDIDAS", pfkArray, 0);
    array.Children = {PacketColumn("MEDIDA", pfkFloat, 8)};
    TPacketColumn nested = Nested("FILHOS", {PacketColumn("N", pfkInteger, 2), Str("TEXTO", 300)});
    // A property of the nested table itself, kept apart from the properties of the column, so the
    // round trip also covers TableProperties.
    nested.TableProperties.push_back(PacketArrayProperty("DEFAULT_ORDER", pfkUnsigned, 2, {uint64_t{1}}));

    TPacketTable table;
    // The three rows below give their values in this order. A new kind needs a column here and a
    // value in the first two rows; the row of nulls takes its length from this list.
    table.Columns = {PacketColumn("I1", pfkInteger, 1),
                     PacketColumn("I2", pfkInteger, 2),
                     PacketColumn("I4", pfkInteger, 4),
                     PacketColumn("I8", pfkInteger, 8),
                     PacketColumn("UI1", pfkUnsigned, 1),
                     PacketColumn("UI2", pfkUnsigned, 2),
                     PacketColumn("UI4", pfkUnsigned, 4),
                     PacketColumn("UI8", pfkUnsigned, 8),
                     PacketColumn("BOOL", pfkBoolean, 2),
                     PacketColumn("R8", pfkFloat, 8),
                     PacketColumn("R10", pfkFloat, 10),
                     PacketColumn("R4", pfkSingle, 4),
                     PacketColumn("FIXO", pfkFixed, 32),
                     PacketColumn("FIXOFMT", pfkFixedFMT, 32),
                     PacketColumn("DATA", pfkDate, 4),
                     PacketColumn("HORA", pfkTime, 4),
                     PacketColumn("DATAHORA", pfkDateTime, 8),
                     Str("TEXTO", 40),
                     StringPacketColumn("UNICODE", pfkWideString, 40),
                     BlobPacketColumn("BINARIO", "Binary"),
                     BlobPacketColumn("MEMO", "Text"),
                     BlobPacketColumn("MEMOW", "WideText"),
                     PacketColumn("SQLDH", pfkSQLDateTime, 16),
                     PacketColumn("SQLDHF", pfkSQLDateTimeOffset, 20),
                     structure,
                     array,
                     nested};
    // Every byte value once, so zero bytes, control characters and bytes above 127 all pass
    // through the binary form and through XML text.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    // The 300 characters fill TEXTO to its declared width, more than a one-byte length could
    // count. The second child has a null there.
    const TRows children{Row({int64_t{1}, QString(300, u'x')}, 0, 1), Row({int64_t{-2}, {}}, 0, 2)};
    // Limits of each kind, and values that are easily normalized by accident: leading zeros in a
    // decimal, where "0012345" with scale 3 is -12.345, a time offset with both parts negative,
    // and an array with a null element between two values. Struct and array rows keep number 0,
    // while rows of the nested table are numbered.
    table.Rows.push_back(Row({int64_t{-128}, int64_t{-32768}, int64_t{2147483647},
                              std::numeric_limits<int64_t>::min(), uint64_t{255}, uint64_t{65535},
                              uint64_t{4294967295u}, std::numeric_limits<uint64_t>::max(), true, -1.5e-300,
                              Extended(1.0L / 3), 3.4028235e38f, TPacketDecimal{true, "0012345", 3},
                              TPacketDecimal{false, "5", 1}, DayNumber(1, 1, 1), MSecs(23, 59, 59, 999),
                              DateTimeMSecs(DayNumber(9999, 12, 31), MSecs(23, 59, 59, 999)),
                              u"Preço € “ok” \t\\"_s, QString::fromUtf8("Ωmega 日本 😀"), bytes,
                              QByteArray("Linha 1\r\nLinha 2 \xE7\xE3o"), MemoBytes("Ω e ç", true),
                              TPacketTimeStamp{2020, 2, 29, 23, 59, 59, 999, 0, 0},
                              TPacketTimeStamp{1, 1, 1, 0, 0, 0, 0, -3, -30},
                              TRows{Row({int64_t{7}, u"sete"_s})},
                              TRows{Row({0.25}), Row({{}}), Row({1e21})}, children},
                             0, 1));
    // This row holds the empty forms: empty strings, empty blobs, a struct with null members, an
    // array without elements and a nested table without rows. They must come back as values, not
    // as the nulls of the next row.
    table.Rows.push_back(Row({int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{42}, uint64_t{0}, uint64_t{1},
                              uint64_t{2}, uint64_t{3}, false, 1234.5678, Extended(-0.1L), 0.1f,
                              TPacketDecimal{false, "05", 2}, TPacketDecimal{true, "100", 0},
                              DayNumber(2017, 4, 4), 0, DateTimeMSecs(DayNumber(2017, 4, 4), 0), u""_s, u""_s, QByteArray(),
                              QByteArray(""), QByteArray(), TPacketTimeStamp{2017, 4, 4, 0, 0, 0, 0, 0, 0},
                              TPacketTimeStamp{2017, 4, 4, 10, 20, 30, 500, 5, 45}, TRows{Row({{}, {}})}, TRows{},
                              TRows{}},
                             0, 2));
    // Default-made TPacketData values hold monostate, which Row turns into nulls, so each column
    // of the third row is null whatever its kind.
    std::vector<TPacketData> nulls(table.Columns.size());
    table.Rows.push_back(Row(nulls, 0, 3));
    // Properties of several shapes: integers of two sizes, a string, a list of reals and a list of
    // unsigned words ending at the largest 16-bit value.
    table.Properties.push_back(PacketProperty("LCID", pfkInteger, 2, int64_t{1046}));
    table.Properties.push_back(PacketProperty("AUTOINCVALUE", pfkInteger, 4, int64_t{3}));
    table.Properties.push_back(StringPacketProperty("ORIGEM", "teste"));
    table.Properties.push_back(PacketArrayProperty("PESOS", pfkFloat, 8, {0.5, 2.0}));
    table.Properties.push_back(PacketArrayProperty("LIMITES", pfkUnsigned, 2, {uint64_t{1}, uint64_t{65535}}));
    return table;
}

TEST(DataPacketKinds, EveryKindRoundTripsInBothForms)
{
    const TPacketTable table = AllKinds();
    for (TDataPacketFormat format : {dfBinary, dfXML, dfXMLUTF8}) {
        SCOPED_TRACE(int(format));
        const QByteArray written = SaveDataPacket(table, format);
        const TPacketTable loaded = LoadDataPacket(written);
        ASSERT_EQ(loaded.Columns.size(), table.Columns.size());
        // Comparing column by column first names the kind that went wrong. The comparison of whole
        // tables below then covers what is left, such as properties, row states and numbers.
        for (size_t c = 0; c < table.Columns.size(); ++c) {
            SCOPED_TRACE(table.Columns[c].Name.toStdString());
            EXPECT_EQ(loaded.Columns[c], table.Columns[c]);
            for (size_t r = 0; r < table.Rows.size(); ++r)
                EXPECT_EQ(loaded.Rows[r].Values[c], table.Rows[r].Values[c]) << "row " << r;
        }
        EXPECT_EQ(loaded, table);
        // Saving the loaded table must give the same bytes, so no detail of the encoding depends
        // on something that loading drops.
        EXPECT_EQ(SaveDataPacket(loaded, format), written);
    }
}

TEST(DataPacketKinds, StreamsCarryEitherFormFromTheirPosition)
{
    const TPacketTable table = AllKinds();
    for (TDataPacketFormat format : {dfBinary, dfXMLUTF8}) {
        TMemoryStream stream;
        // Four bytes of other data come first, so the packet does not start at offset 0, and a
        // writer or reader that went back to the start of the stream would be noticed.
        stream.WriteUInt32(0xDEADBEEF);
        SaveDataPacket(table, format, stream);
        stream.SetPosition(4);
        EXPECT_EQ(LoadDataPacket(stream), table);
        // The reader must leave the position just behind the packet, which here is the end of the
        // stream.
        EXPECT_EQ(stream.GetPosition(), stream.GetSize());
    }
}

TEST(DataPacketKinds, WritersRefuseValuesThatDoNotFitTheirColumn)
{
    struct TCase {
        const char* Name;
        TPacketColumn Column;
        TPacketData Value;
    };
    // Most cases sit just outside a limit: 86400000 ms is one past the last millisecond of a day,
    // and scale 2 needs two digits, so "1" is refused where "05" in AllKinds is accepted. An
    // offset must have one sign for hours and minutes, and a struct needs its one row even when
    // its members are null.
    const std::vector<TCase> cases = {
        {"i2 out of range", PacketColumn("A", pfkInteger, 2), int64_t{40000}},
        {"wrong alternative", PacketColumn("A", pfkInteger, 4), 1.5},
        {"date before day 0", PacketColumn("A", pfkDate, 4), int32_t{-1}},
        {"time past midnight", PacketColumn("A", pfkTime, 4), int32_t{86400000}},
        {"decimal with a letter", PacketColumn("A", pfkFixed, 32), TPacketDecimal{false, "1a", 0}},
        {"decimal scale past digits", PacketColumn("A", pfkFixed, 32), TPacketDecimal{false, "1", 2}},
        {"February 30th", PacketColumn("A", pfkSQLDateTime, 16), TPacketTimeStamp{2020, 2, 30, 0, 0, 0, 0, 0, 0}},
        {"year past 9999", PacketColumn("A", pfkSQLDateTime, 16), TPacketTimeStamp{10000, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"offset of mixed signs", PacketColumn("A", pfkSQLDateTimeOffset, 20),
         TPacketTimeStamp{2020, 2, 3, 0, 0, 0, 0, -1, 30}},
        {"struct without its row", [] {
             TPacketColumn s = PacketColumn("A", pfkStruct, 0);
             s.Children = {PacketColumn("B", pfkInteger, 4)};
             return s;
         }(),
         TRows{}},
        {"bad size", PacketColumn("A", pfkBoolean, 4), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // One column and one row, so the value or the column under test is the only possible
        // reason for the refusal.
        TPacketTable table;
        table.Columns = {c.Column};
        table.Rows = {Row({c.Value})};
        // Both writers must refuse with EDBClient; a different exception would fail the test as
        // well.
        EXPECT_THROW(SaveDataPacket(table, dfBinary), EDBClient);
        EXPECT_THROW(SaveDataPacket(table, dfXMLUTF8), EDBClient);
    }
}

TEST(DataPacketKinds, LoadTellsFormsByContent)
{
    EXPECT_EQ(LoadDataPacket(SaveDataPacket(AllKinds(), dfXML)), AllKinds());
    // These are no content, content of neither form, the first two bytes of the binary magic
    // alone, a foreign root element, a root that is not closed and text after an element. Each
    // must end in EDBClient and not in an empty table.
    for (const char* bad : {"", "   ", "texto qualquer", "\x96\x19", "<?xml version=\"1.0\"?><OUTRO/>",
                            "<DATAPACKET Version=\"2.0\">", "<ROWDATA></ROWDATA>lixo"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(LoadDataPacket(QByteArray(bad)), EDBClient);
    }
}

// ---- Lists -------------------------------------------------------------------

TPacketProperty ListProperty()
{
    // The values and the one-byte size must match the text GrownPacket searches for: count 2 and
    // then 01 01 in binary, "1 1" in XML.
    return PacketArrayProperty("LISTA", pfkInteger, 1, {int64_t{1}, int64_t{1}});
}

TPacketColumn ArrayColumn()
{
    TPacketColumn array = PacketColumn("A", pfkArray, 0);
    // A member named X of one byte makes an element two bytes long in binary, one for the value's
    // status and one for the value, and `<ROWA X="1"/>` in XML. GrownPacket is built on both.
    array.Children = {PacketColumn("X", pfkInteger, 1)};
    return array;
}

const TPacketData ArrayValue = TRows{Row({int64_t{1}}), Row({int64_t{1}})};

// A packet whose lists hold two one-byte elements each, one of them made
// to hold `count` by writing its elements in place of the two.
struct TListCase {
    const char* Name;
    TPacketTable Table;
    bool Array; // the list that grows: the array value, else the property
    // How many elements that list has once it has grown, not how many are added.
    uint64_t Count;
};

QByteArray LittleEndian32(uint64_t value)
{
    // The bytes are copied as they lie in memory, so the result is little-endian on a
    // little-endian host. The value is cut to 32 bits; the largest count used here, 64 * 262144 =
    // 16777216, fits.
    const auto word = static_cast<uint32_t>(value);
    return QByteArray(reinterpret_cast<const char*>(&word), 4);
}

QByteArray GrownPacket(const TListCase& list, TDataPacketFormat format)
{
    const uint64_t count = list.Count;
    // The packet is written by the real writer with two elements, and the stretch holding them is
    // then exchanged for `count` of them. Only the list differs from valid output, and no writer
    // has to produce a packet that it would itself refuse.
    QByteArray two, many;
    if (format == dfBinary) {
        // The length is given explicitly because the element starts with a zero byte, at which a
        // plain C string would end.
        const QByteArray element = list.Array ? QByteArray("\0\1", 2) : QByteArray("\1");
        two = LittleEndian32(2) + element.repeated(2);
        many = LittleEndian32(count) + element.repeated(qsizetype(count));
    } else if (list.Array) {
        two = QByteArray(R"(<ROWA X="1"/>)").repeated(2);
        many = QByteArray(R"(<ROWA X="1"/>)").repeated(qsizetype(count));
    } else {
        two = R"("1 1")";
        // The last number has no space behind it, hence count - 1 copies and a final 1: a count of
        // 3 gives "1 1 1". The quotes are part of the search text, so the whole attribute value is
        // matched.
        many = '"' + QByteArray("1 ").repeated(qsizetype(count - 1)) + "1\"";
    }
    QByteArray packet = SaveDataPacket(list.Table, format);
    const qsizetype at = packet.indexOf(two);
    // When the two elements are not found the result is empty. Reading it then ends in some other
    // message than the expected one, so a change in the format shows up as a failure.
    return at < 0 ? QByteArray() : packet.replace(at, two.size(), many);
}

// Each list alone grown to `count`; with them, a property of two and an
// array value grown to `together`.
std::vector<TListCase> ListCases(uint64_t count, uint64_t together)
{
    TPacketTable table;
    table.Columns = {PacketColumn("ID", pfkInteger, 4)};
    // A property needs no rows, so the first three tables have columns alone. The array cases need
    // a row to hold their value.
    table.Properties = {ListProperty()};
    TPacketTable column;
    column.Columns = {PacketColumn("ID", pfkInteger, 4)};
    column.Columns[0].Properties = {ListProperty()};
    TPacketTable nested;
    nested.Columns = {Nested("D", {PacketColumn("X", pfkInteger, 1)})};
    nested.Columns[0].TableProperties = {ListProperty()};
    TPacketTable array;
    array.Columns = {ArrayColumn()};
    array.Rows = {Row({ArrayValue})};
    TPacketTable nestedArray;
    nestedArray.Columns = {Nested("D", {ArrayColumn()})};
    nestedArray.Rows = {Row({TRows{Row({ArrayValue})}})};
    // In this case only the array grows; the property keeps its two elements. The total is
    // therefore `together` + 2, which is why callers pass their limit less two.
    TPacketTable both = array;
    both.Properties = {ListProperty()};
    // The combined case must stay last: ListsPastTheElementsAPacketMayHoldAreRefused takes it with
    // back().
    return {{"table property", table, false, count},
            {"column property", column, false, count},
            {"nested table property", nested, false, count},
            {"array column", array, true, count},
            {"array column of a nested row", nestedArray, true, count},
            {"property and array column together", both, true, together}};
}

const QString TooManyElements =
    u"Pacote de dados inválido: o pacote tem mais de 262144 elementos em listas"_s;

// The roads a received file takes: straight into a client table from a
// stream, as a dataset loads it, and the packet whole.
const struct {
    const char* Name;
    std::function<void(const QByteArray&)> Read;
} ListRoads[] = {
    {"table from a stream", [](const QByteArray& bytes) {
         TBytesStream stream(bytes);
         LoadTable(stream);
     }},
    {"packet", [](const QByteArray& bytes) { LoadDataPacket(bytes); }},
};

using TNamedPackets = std::vector<std::pair<const char*, QByteArray>>;

TNamedPackets GrownPackets(const std::vector<TListCase>& cases, TDataPacketFormat format)
{
    // The packets are built in full before any is read, which lets a caller limit memory after
    // building them and so measure the reading alone.
    TNamedPackets packets;
    for (const TListCase& list : cases)
        packets.emplace_back(list.Name, GrownPacket(list, format));
    return packets;
}

// Where the first `roads` roads end for each packet: what was not refused.
QString RefusedOnRoads(const TNamedPackets& packets, size_t roads)
{
    // Results are gathered as text, because a failed expectation in a death test's child process
    // does not reach the parent. An empty string means that each packet was refused with the right
    // message.
    QString wrong;
    for (const auto& packet : packets)
        for (size_t i = 0; i < roads; ++i) {
            // RefusalOf gives the message of the refusal. Comparing the exact text separates the
            // element limit from a failed allocation or a broken packet.
            const QString message = RefusalOf([&] { ListRoads[i].Read(packet.second); });
            if (message != TooManyElements)
                wrong += u"%1, %2: %3\n"_s.arg(QLatin1String(packet.first), QLatin1String(ListRoads[i].Name),
                                                message);
        }
    return wrong;
}

// An element of a list is a value of its own in memory, tens of bytes where
// the binary form spends one or two on it: a packet may hold 2^18 of them,
// in all its lists together. A binary packet past that is refused by its
// counts, a list of 16 MiB elements as well, in a process that cannot take
// 64 MiB more; an XML one at the element past it (its readers of a stream
// and of bytes in memory count alike: the dataset's road stands for both).
TEST(DataPacketKinds, ListsPastTheElementsAPacketMayHoldAreRefused)
{
    // The limit is 262144, so this is 262145, the smallest count that must be refused.
    constexpr uint64_t past = MaxPacketElements + 1;
    // In this style GoogleTest starts the program again for the child, which runs the test from
    // its beginning, rather than carrying on in a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TNoQuarantine noQuarantine;
    const auto binaryRefused = [] {
        // This must come before the cap: the grown packets together take more than the 64 MiB
        // allowed afterwards. Three lists have 16 MiB of one-byte elements and two have twice
        // that.
        const TNamedPackets packets = GrownPackets(ListCases(64 * MaxPacketElements, past - 2), dfBinary);
        CapAddressSpaceGrowth(size_t{64} << 20);
        const QString wrong = RefusedOnRoads(packets, std::size(ListRoads));
        // The child's stderr is what the parent shows when the exit code is wrong, so the list of
        // cases that went wrong is printed there.
        std::fprintf(stderr, "%s", qPrintable(wrong));
        return wrong.isEmpty() ? 0 : 1;
    };
    // _Exit ends the child without running static destructors or exit handlers, which might need
    // memory the cap denies. The exit code carries the result.
    EXPECT_EXIT(std::_Exit(binaryRefused()), testing::ExitedWithCode(0), "");
    // One element too many is enough here, since XML elements are counted as they are read. The 1
    // selects the first entry of ListRoads, the table from a stream.
    EXPECT_EQ(RefusedOnRoads(GrownPackets(ListCases(past, past - 2), dfXMLUTF8), 1), QString());
    // Exactly at the limit: 262142 array elements and the property's two make 262144, and the
    // packet must load. This catches a limit that is off by one.
    const TListCase full = ListCases(MaxPacketElements, MaxPacketElements - 2).back();
    for (TDataPacketFormat format : {dfBinary, dfXMLUTF8})
        EXPECT_EQ(LoadDataPacket(GrownPacket(full, format)).Rows.size(), 1u) << int(format);
}

// What the readers would refuse is not written: a table whose lists hold
// more elements than a packet may hold is refused by each writer in the
// readers' words, a property list and an array value alike.
TEST(DataPacketKinds, WritersRefuseListsPastTheElementsAPacketMayHold)
{
    constexpr uint64_t past = MaxPacketElements + 1;
    // A property list alone, without columns or rows, so nothing else can cause the refusal.
    TPacketTable property;
    property.Properties = {
        PacketArrayProperty("LISTA", pfkInteger, 1, std::vector<TPacketData>(past, int64_t{1}))};
    TPacketTable array;
    array.Columns = {ArrayColumn()};
    array.Rows = {Row({TRows(past, Row({int64_t{1}}))})};
    for (const TPacketTable* table : {&property, &array})
        for (TDataPacketFormat format : {dfBinary, dfXML, dfXMLUTF8})
            EXPECT_EQ(RefusalOf([&] { SaveDataPacket(*table, format); }), TooManyElements)
                << (table == &array ? "array value, " : "property, ") << int(format);
}

// ---- What a packet makes in memory ------------------------------------------

// Integer columns C1, C2 ...
std::vector<TPacketColumn> WideColumns(size_t count)
{
    std::vector<TPacketColumn> columns;
    for (size_t i = 1; i <= count; ++i)
        columns.push_back(PacketColumn(u"C%1"_s.arg(i), pfkInteger, 4));
    return columns;
}

TPacketRow NullRow(size_t columns)
{
    return TPacketRow{0, 0, std::vector<TPacketValue>(columns, PacketNull())};
}

// A packet whose one list of rows, each of `columns` null values, is
// written with two rows and grown to `rows` in place: an array value's
// elements, a nested table's rows under one row, or the top table's rows.
enum TWideList { wlArray, wlNested, wlTop };

QByteArray WidePacket(TWideList list, size_t columns, uint32_t rows, TDataPacketFormat format)
{
    TPacketTable table;
    // Two rows are the least that make the repeated stretch recognizable in the written bytes;
    // WidePacket then replaces exactly this pair.
    const TRows two(2, NullRow(columns));
    if (list == wlTop) {
        table.Columns = WideColumns(columns);
        table.Rows = two;
    } else {
        TPacketColumn column = list == wlArray ? PacketColumn("A", pfkArray, 0) : Nested("D", {});
        column.Children = WideColumns(columns);
        table.Columns = {column};
        table.Rows = {Row({two})};
    }
    QByteArray packet = SaveDataPacket(table, format);
    // The bytes one null row takes. In binary a column has two status bits, 01 for null, so 0x55
    // covers four columns and 240 columns take 60 bytes. Rows of a table have a zero byte ahead of
    // them for their state, which array elements lack. In XML a null is a missing attribute, so
    // the element is empty.
    QByteArray row;
    if (format == dfBinary)
        row = QByteArray(list == wlArray ? 0 : 1, '\0') + QByteArray(qsizetype(columns + 3) / 4, '\x55');
    else
        row = list == wlArray ? "<ROWA/>" : list == wlNested ? "<ROWD/>" : "<ROW/>";
    // A nested list has its count directly in front of its rows, so the count is searched for and
    // replaced along with them. The top table has its row count in the header instead.
    const QByteArray count = format == dfBinary && list != wlTop ? LittleEndian32(2) : QByteArray();
    const qsizetype at = packet.indexOf(count + row + row);
    // An empty result means that the expected bytes were not in the packet.
    // PacketsAreBoundedByWhatTheyMakeNotByTheirFile checks for this before it reads anything.
    if (at < 0)
        return {};
    packet.replace(at, count.size() + 2 * row.size(),
                   (format == dfBinary && list != wlTop ? LittleEndian32(rows) : QByteArray()) + row.repeated(rows));
    // The 32-bit row count of the top table is at offset 14, right after the descriptor count.
    // Without this the reader would still expect two rows.
    if (format == dfBinary && list == wlTop)
        packet.replace(14, 4, LittleEndian32(rows));
    return packet;
}

// 16 columns of 65,535 one-byte integer properties each, the most a column
// holds: seven bytes of the file each.
QByteArray PropertyPacket()
{
    // Magic, version 1.0, descriptors at 24, 16 columns, no rows, no flags.
    QByteArray packet = QByteArray::fromHex("9619E0BD01000000180000001000000000000000000000000000");
    // The header is 24 bytes long, the offset it names for the descriptors, so what the literal
    // has beyond that is cut off.
    packet.truncate(24);
    const QByteArray property = QByteArray("\x01P", 2) + QByteArray::fromHex("0100010001");
    // The columns are named A to P. The final FFFF of a descriptor is its number of properties and
    // must agree with the 0xFFFF copies that follow, or the reader would take property bytes for
    // the next column.
    for (int column = 0; column < 16; ++column)
        packet += QByteArray("\x01") + char('A' + column) + QByteArray::fromHex("04000100" "0000" "FFFF") +
                  property.repeated(0xFFFF);
    return packet + QByteArray(2, '\0');
}

const QString TooMuchMemory =
    u"Pacote de dados inválido: o pacote ocuparia na memória mais de %1 vezes o seu tamanho"_s.arg(
        PacketMemoryPerByte);

// A packet is bounded by what it makes, not by its file: an array of 240
// members is a row of 240 values in memory whatever its elements hold, and
// a row of no attributes in XML makes a value of every column all the
// same. A packet that would make more than a few tens of times its file is
// refused before it is made, in a process that could not make it (where
// the memory it asked for would fail, a different refusal), on each road a
// file takes; one that makes less loads. A table keeps a row in a slot a
// column, where the packet's model takes a TPacketValue: a binary table of
// null rows loads into a table, not into the model.
TEST(DataPacketMemory, PacketsAreBoundedByWhatTheyMakeNotByTheirFile)
{
    // Rows of 240 nulls, 65536 of them, are 15,728,640 values. In binary that is about 4 MB of
    // file, and in XML a row of seven bytes stands for 240 values.
    constexpr uint32_t user = 65536;
    // The flags say which road must succeed; where one is false the exact memory message is
    // required. The case of 2^18 - 1 elements is one below the element limit, so its refusal has
    // to come from the memory bound.
    const struct {
        const char* Name;
        QByteArray Packet;
        bool TableLoads;
        bool ModelLoads;
    } cases[] = {
        {"array of 240 members, binary", WidePacket(wlArray, 240, user, dfBinary), false, false},
        {"array of 240 members, XML", WidePacket(wlArray, 240, user, dfXMLUTF8), false, false},
        {"array of 240 members, 2^18 - 1 elements, XML",
         WidePacket(wlArray, 240, MaxPacketElements - 1, dfXMLUTF8), false, false},
        {"nested table of 240 columns, binary", WidePacket(wlNested, 240, user, dfBinary), true, false},
        {"nested table of 240 columns, XML", WidePacket(wlNested, 240, user, dfXMLUTF8), false, false},
        {"table of 240 columns, binary", WidePacket(wlTop, 240, user, dfBinary), true, false},
        {"table of 240 columns, XML", WidePacket(wlTop, 240, user, dfXMLUTF8), false, false},
        {"16 columns of 65,535 properties", PropertyPacket(), true, true},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TNoQuarantine noQuarantine;
    const TAllocationsMayFail mayFail;
    const auto roads = [&cases] {
        // The packets exist already at this point, so the 1 GiB is left for what the readers
        // allocate.
        CapAddressSpaceGrowth(size_t{1} << 30);
        QString wrong;
        for (const auto& c : cases) {
            // RefusalOf gives "read" when the load finishes without a refusal, so one comparison
            // serves for both outcomes.
            const auto expect = [&](const char* road, bool loads, const std::function<void()>& load) {
                const QString said = RefusalOf(load);
                if (said != (loads ? u"read"_s : TooMuchMemory))
                    wrong += u"%1, %2: %3\n"_s.arg(QLatin1String(c.Name), QLatin1String(road), said);
            };
            expect("table", c.TableLoads, [&c] {
                TBytesStream stream(c.Packet);
                LoadTable(stream);
            });
            expect("packet", c.ModelLoads, [&c] { LoadDataPacket(c.Packet); });
        }
        std::fprintf(stderr, "%s", qPrintable(wrong));
        return wrong.isEmpty() ? 0 : 1;
    };
    // This has to come before the death test: an empty packet would be refused for its content,
    // and the report would hide that WidePacket had not found its bytes.
    for (const auto& c : cases)
        ASSERT_FALSE(c.Packet.isEmpty()) << c.Name;
    EXPECT_EXIT(std::_Exit(roads()), testing::ExitedWithCode(0), "");
}

// What the readers would refuse for what it makes is not written: each
// writer counts as they do, the rows as a table keeps them.
TEST(DataPacketMemory, WritersRefuseWhatTheReadersWouldRefuse)
{
    // 4096 elements are far below the element limit, so only the memory bound can refuse them:
    // they make 983,040 values.
    TPacketTable array;
    TPacketColumn column = PacketColumn("A", pfkArray, 0);
    column.Children = WideColumns(240);
    array.Columns = {column};
    array.Rows = {Row({TRows(4096, NullRow(240))})};
    // The same nulls are cheap in one form and dear in the other. A binary row takes 251 bytes for
    // its 1000 columns, a state byte and 250 of status bits, while an XML row is the empty
    // `<ROW/>`.
    TPacketTable rows;
    rows.Columns = WideColumns(1000);
    rows.Rows = TRows(4096, NullRow(1000));
    for (TDataPacketFormat format : {dfBinary, dfXML, dfXMLUTF8})
        EXPECT_EQ(RefusalOf([&] { SaveDataPacket(array, format); }), TooMuchMemory) << int(format);
    EXPECT_EQ(RefusalOf([&] { SaveDataPacket(rows, dfXMLUTF8); }), TooMuchMemory);
    // The binary form of these rows must be written and must load into a table, which shows that
    // the writer's bound is no stricter than the reader's.
    TBytesStream written(SaveDataPacket(rows, dfBinary));
    EXPECT_EQ(LoadTable(written)->RowCount(), 4096);
}

// ---- The corpus --------------------------------------------------------------

// The flat table of the corpus: the kinds a form of the program keeps.
TPacketTable FlatSample()
{
    TPacketColumn code = PacketColumn("CODIGO", pfkInteger, 4, pfaReadOnly);
    code.Properties.push_back(StringPacketProperty("SUBTYPE", "Autoinc"));
    TPacketColumn price = PacketColumn("PRECO", pfkFloat, 8);
    price.Properties.push_back(StringPacketProperty("SUBTYPE", "Money"));
    TPacketTable table;
    table.Columns = {code,
                     StringPacketColumn("NOME", pfkString, 30),
                     PacketColumn("NASCIMENTO", pfkDate, 4),
                     PacketColumn("ENTRADA", pfkTime, 4),
                     PacketColumn("REGISTRO", pfkDateTime, 8),
                     PacketColumn("ATIVO", pfkBoolean, 2),
                     price,
                     BlobPacketColumn("FOTO", "Graphics"),
                     BlobPacketColumn("NOTAS", "Text")};
    table.Columns[1].Attributes = pfaRequired;
    const QByteArray photo = QByteArray::fromHex("424D1E000000000000001A0000000C000000010001000100180000FF00");
    // The rows keep the default number 0: this table has no log, so they are written in the given
    // order and numbered on loading. Nulls and empty blobs are mixed on purpose, with FOTO and
    // NOTAS null in the second row and empty in the third.
    table.Rows = {
        Row({int64_t{1}, u"Ana Conceição"_s, DayNumber(1980, 2, 29), MSecs(8, 0, 0, 0),
             DateTimeMSecs(DayNumber(2017, 4, 4), MSecs(10, 20, 30, 500)), true, 1234.56, photo,
             QByteArray("Primeira linha\r\nSegunda: \"aspas\" & <sinais>")}),
        Row({int64_t{2}, u"Bruno D'Ávila"_s, DayNumber(1999, 12, 31), 0, DateTimeMSecs(DayNumber(2000, 1, 1), 0), false,
             -0.01, {}, {}}),
        Row({int64_t{3}, u"Carla\tTab\\Barra"_s, {}, MSecs(23, 59, 59, 999), {}, {}, 1e-7, QByteArray(), QByteArray("")}),
    };
    // AUTOINCVALUE is one past the highest CODIGO in the rows.
    table.Properties = {PacketProperty("AUTOINCVALUE", pfkInteger, 4, int64_t{4}),
                        PacketArrayProperty("DEFAULT_ORDER", pfkUnsigned, 2, {uint64_t{1}}),
                        PacketArrayProperty("PRIMARY_KEY", pfkUnsigned, 2, {uint64_t{1}}),
                        PacketProperty("LCID", pfkInteger, 2, int64_t{1046})};
    return table;
}

struct TCorpusSample {
    const char* Name;
    TPacketTable Table;
    // The corpus holds one XML file for each sample, so the samples take turns at the two XML
    // encodings.
    TDataPacketFormat XmlForm;
};

std::vector<TCorpusSample> CorpusSamples()
{
    TPacketTable returned = StampedQuotation();
    ChangeSecondItemPrice(returned);
    // The names become the file stems, joined with .cds and .xml, so renaming one leaves the old
    // files behind as another pair.
    return {{"flat", FlatSample(), dfXML},
            {"quotation", Quotation(), dfXMLUTF8},
            {"quotation-return", returned, dfXML},
            {"all-kinds", AllKinds(), dfXMLUTF8}};
}

QString CorpusFolder()
{
    // The variable redirects only the test that reads pairs; DefaultCorpusIsWhatTheWritersWrite
    // uses the source tree's folder whatever it is set to.
    const QString named = qEnvironmentVariable("VELMIRA_DATAPACKET_CORPUS");
    return named.isEmpty() ? TestOutput::DataPath("datapackets") : named;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives empty bytes. The callers notice, as empty bytes equal no
    // written packet and do not load.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Our default corpus is what our writer writes; VELMIRA_WRITE_DATAPACKET_CORPUS
// set writes it anew into the source tree.
TEST(DataPacketCorpus, DefaultCorpusIsWhatTheWritersWrite)
{
    const QString folder = TestOutput::DataPath("datapackets");
    // Being set is enough, even to an empty value. The comparison runs after a rewrite too, so it
    // also checks that the files arrived on disk.
    const bool rewrite = qEnvironmentVariableIsSet("VELMIRA_WRITE_DATAPACKET_CORPUS");
    for (const TCorpusSample& sample : CorpusSamples()) {
        SCOPED_TRACE(sample.Name);
        const std::pair<QString, TDataPacketFormat> files[] = {{".cds", dfBinary}, {".xml", sample.XmlForm}};
        for (const auto& [extension, format] : files) {
            const QString path = folder + u'/' + sample.Name + extension;
            const QByteArray bytes = SaveDataPacket(sample.Table, format);
            if (rewrite) {
                QDir().mkpath(folder);
                // The file is closed at the end of this block, which flushes it before ReadAll
                // opens the same path below.
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(bytes);
            }
            EXPECT_EQ(ReadAll(path), bytes) << path.toStdString();
        }
    }
}

// Two loads of one packet agree when they differ at most in what the XML form
// cannot carry: length-prefix widths, "no value" marks, attribute bits above
// 8, type-word flags, and r8 digits past the 16th.
void ExpectSameProperties(const std::vector<TPacketProperty>& a, const std::vector<TPacketProperty>& b);

bool SameFloat(double a, double b)
{
    // Equality comes first for the infinities, whose difference is not a number, and for two
    // zeros. The tolerance is relative: for 1234.56 it is about 1.2e-12.
    return a == b || (std::isnan(a) && std::isnan(b)) || std::abs(a - b) <= 1e-15 * std::max(std::abs(a), std::abs(b));
}

void ExpectSameData(const TPacketData& a, const TPacketData& b)
{
    // Rows are passed over here because ExpectSameRows goes down into them with their columns at
    // hand. If only one side is a double, the exact comparison below reports it.
    if (std::holds_alternative<double>(a) && std::holds_alternative<double>(b)) {
        EXPECT_TRUE(SameFloat(std::get<double>(a), std::get<double>(b)))
            << std::get<double>(a) << " != " << std::get<double>(b);
    } else if (!std::holds_alternative<TRows>(a)) {
        EXPECT_EQ(a, b);
    }
}

void ExpectSameColumns(const std::vector<TPacketColumn>& a, const std::vector<TPacketColumn>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i].Name.toStdString());
        EXPECT_EQ(a[i].Name, b[i].Name);
        EXPECT_EQ(a[i].Kind, b[i].Kind);
        // For variable-length kinds the size can differ with the length prefix a writer chose, so
        // it is compared only where it fixes the layout.
        if (!IsVariableLengthKind(a[i].Kind)) {
            EXPECT_EQ(a[i].Size, b[i].Size);
        }
        // The mask keeps the attribute bits 1, 2, 4 and 8, those that the XML form can carry.
        EXPECT_EQ(a[i].Attributes & 15, b[i].Attributes & 15);
        ExpectSameProperties(a[i].Properties, b[i].Properties);
        ExpectSameProperties(a[i].TableProperties, b[i].TableProperties);
        // Nested, struct and array columns are compared to their full depth; for other kinds both
        // lists are empty and the recursion ends.
        ExpectSameColumns(a[i].Children, b[i].Children);
    }
}

bool IsIntegerKind(TPacketFieldKind kind)
{
    return kind == pfkInteger || kind == pfkUnsigned;
}

std::optional<int64_t> IntegerOf(const TPacketData& data)
{
    int64_t value = 0;
    // Signed and unsigned values are brought to one type, so an unsigned 50 equals a signed 50,
    // which a comparison of the variants themselves would not allow.
    return PacketIntegerValue(data, value) ? std::optional<int64_t>(value) : std::nullopt;
}

void ExpectSameProperties(const std::vector<TPacketProperty>& a, const std::vector<TPacketProperty>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (const TPacketProperty& property : a) {
        SCOPED_TRACE(property.Name.toStdString());
        // Properties are matched by name, so their order may differ between writers. With equal
        // counts, a missing one is noticed here.
        const TPacketProperty* other = FindPacketProperty(b, property.Name);
        ASSERT_NE(other, nullptr);
        // Writers differ in the integer kind of a property (WIDTH unsigned or
        // signed, LCID in two or four bytes; XML carries none): the values count.
        const bool integers = IsIntegerKind(property.Kind) && IsIntegerKind(other->Kind);
        if (!integers) {
            EXPECT_EQ(property.Kind, other->Kind);
        }
        EXPECT_EQ(property.IsArray, other->IsArray);
        ASSERT_EQ(property.Values.size(), other->Values.size());
        for (size_t i = 0; i < property.Values.size(); ++i) {
            if (integers)
                EXPECT_EQ(IntegerOf(property.Values[i]), IntegerOf(other->Values[i]));
            else
                ExpectSameData(property.Values[i], other->Values[i]);
        }
    }
}

void ExpectSameRows(const std::vector<TPacketColumn>& columns, const TRows& a, const TRows& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t r = 0; r < a.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(a[r].State, b[r].State);
        EXPECT_EQ(a[r].Number, b[r].Number);
        ASSERT_EQ(a[r].Values.size(), b[r].Values.size());
        for (size_t c = 0; c < columns.size(); ++c) {
            SCOPED_TRACE(columns[c].Name.toStdString());
            // Null and "no value" both count as absent, since the XML form has one way to leave a
            // value out.
            const bool aValue = a[r].Values[c].Status == pvsValue;
            ASSERT_EQ(aValue, b[r].Values[c].Status == pvsValue);
            if (!aValue)
                continue;
            ExpectSameData(a[r].Values[c].Data, b[r].Values[c].Data);
            // This recursion does the comparison that ExpectSameData leaves out for rows. It is
            // reached only when both sides have a value.
            if (IsCompositeKind(columns[c].Kind))
                ExpectSameRows(columns[c].Children, std::get<TRows>(a[r].Values[c].Data),
                               std::get<TRows>(b[r].Values[c].Data));
        }
    }
}

void ExpectSamePacket(const TPacketTable& a, const TPacketTable& b)
{
    ExpectSameColumns(a.Columns, b.Columns);
    ExpectSameProperties(a.Properties, b.Properties);
    // A failed ASSERT in ExpectSameColumns leaves that function alone and not this one, so the
    // counts are tested again before rows are indexed by column.
    if (a.Columns.size() == b.Columns.size())
        ExpectSameRows(a.Columns, a.Rows, b.Rows);
}

// The packet loaded into a client dataset and saved in every form; empty when
// the dataset refuses it (an unsigned 8-byte value past what a field holds).
std::vector<QByteArray> SavedByDataSet(const QByteArray& packet)
{
    TClientDataSet dataSet(nullptr);
    TBytesStream in(packet);
    try {
        // Only the loading may be refused. An exception from the saves below is not caught here
        // and fails the pair.
        dataSet.LoadFromStream(in);
    } catch (const EDBClient&) {
        return {};
    }
    std::vector<QByteArray> saved;
    // Binary comes first, and CheckCorpusPair relies on this when it takes the front element as
    // its reference.
    for (TDataPacketFormat format : {dfBinary, dfXML, dfXMLUTF8}) {
        TBytesStream out;
        dataSet.SaveToStream(out, format);
        saved.push_back(out.GetBytes());
    }
    return saved;
}

// Both forms load to the same packet; each loaded packet saves in every form
// and loads back equal; a client dataset that takes either form saves it in
// every form too, all to the same packet.
void CheckCorpusPair(const QDir& folder, const QString& stem)
{
    const QByteArray binaryBytes = ReadAll(folder.filePath(stem + ".cds"));
    const QByteArray xmlBytes = ReadAll(folder.filePath(stem + ".xml"));
    const TPacketTable binary = LoadDataPacket(binaryBytes);
    const TPacketTable xml = LoadDataPacket(xmlBytes);
    ExpectSamePacket(binary, xml);
    for (const TPacketTable* loaded : {&binary, &xml}) {
        for (TDataPacketFormat format : {dfBinary, dfXML, dfXMLUTF8}) {
            SCOPED_TRACE(int(format));
            // Each loaded packet is written in both its own form and the other one, so conversions
            // are covered in both directions.
            ExpectSamePacket(LoadDataPacket(SaveDataPacket(*loaded, format)), *loaded);
        }
    }
    const std::vector<QByteArray> fromBinary = SavedByDataSet(binaryBytes);
    const std::vector<QByteArray> fromXml = SavedByDataSet(xmlBytes);
    // The dataset must accept both files of a pair or refuse both; refusing one alone would mean
    // that the forms do not carry the same values.
    ASSERT_EQ(fromBinary.empty(), fromXml.empty());
    if (fromBinary.empty())
        return;
    // One of the dataset's own saves is the reference for all six, three from each file. They are
    // compared with each other and not with the packet from the file.
    const TPacketTable stored = LoadDataPacket(fromBinary.front());
    for (const auto* saved : {&fromBinary, &fromXml}) {
        for (const QByteArray& bytes : *saved)
            ExpectSamePacket(LoadDataPacket(bytes), stored);
    }
}

TEST(DataPacketCorpus, BothFormsOfEveryPairLoadEqualAndSaveBackEqual)
{
    const QDir folder(CorpusFolder());
    int pairs = 0;
    for (const QString& name : folder.entryList({"*.cds"}, QDir::Files, QDir::Name)) {
        // The four characters of ".cds" are removed, so "flat.cds" gives "flat". A .cds file
        // without its .xml partner is skipped and not counted.
        const QString stem = name.chopped(4);
        if (!folder.exists(stem + ".xml"))
            continue;
        SCOPED_TRACE("pair " + stem.toStdString());
        // An exception is reported against its pair and the loop goes on, so one unreadable file
        // does not hide the state of the others.
        try {
            CheckCorpusPair(folder, stem);
        } catch (const Exception& error) {
            ADD_FAILURE() << "pair " << stem.toStdString() << ": " << error.Message().toStdString();
        }
        ++pairs;
    }
    std::cout << "Checked " << pairs << " data-packet pairs in " << folder.path().toStdString() << '\n';
    // A folder that is missing or has no pairs must fail; otherwise a mistyped corpus path would
    // pass without having checked anything.
    EXPECT_GT(pairs, 0);
}

}  // namespace
