// A packet of either form loaded into the client dataset's storage goes from
// the file's bytes into the records; the storage it makes, and the error of
// a corrupt packet, are those of the packet read whole and then stored.

#include "platform/data/ClientPacket.h"

#include "platform/data/DataPacketBinary.h"
#include "platform/data/DataPacketXml.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "tests/support/AddressSpaceCap.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

TPacketRow StoredKindRow(std::vector<TPacketValue> values)
{
    return TPacketRow{0, 0, std::move(values)};
}

// Every kind a record holds as read, texts that are Latin-1 as they stand
// and texts that are not, empty texts, and nested rows under some rows.
TPacketTable EveryStoredKind()
{
    TPacketColumn items = PacketColumn(u"ITENS"_s, pfkNested, 0);
    items.Children = {PacketColumn(u"N"_s, pfkInteger, 4), StringPacketColumn(u"T"_s, pfkString, 12)};
    TPacketTable table;
    table.Columns = {PacketColumn(u"I1"_s, pfkInteger, 1),
                     PacketColumn(u"I2"_s, pfkInteger, 2),
                     PacketColumn(u"I8"_s, pfkInteger, 8),
                     PacketColumn(u"B"_s, pfkBoolean, 2),
                     PacketColumn(u"F"_s, pfkFloat, 8),
                     PacketColumn(u"X"_s, pfkFloat, 10),
                     PacketColumn(u"S"_s, pfkSingle, 4),
                     PacketColumn(u"D"_s, pfkDate, 4),
                     PacketColumn(u"T"_s, pfkTime, 4),
                     PacketColumn(u"DT"_s, pfkDateTime, 8),
                     StringPacketColumn(u"NOME"_s, pfkString, 20),
                     StringPacketColumn(u"W"_s, pfkWideString, 10),
                     BlobPacketColumn(u"MEMO"_s, u"Text"_s),
                     BlobPacketColumn(u"BIN"_s, u"Binary"_s),
                     items};
    TPacketExtended ten{};
    const long double extended = 1.5L;
    std::memcpy(ten.data(), &extended, ten.size());
    const auto child = [](int64_t n, const QString& text) {
        return StoredKindRow({PacketValue(n), text.isNull() ? PacketNull() : PacketValue(text)});
    };
    table.Rows = {
        StoredKindRow({PacketValue(int64_t{-128}), PacketValue(int64_t{32767}), PacketValue(int64_t{-(int64_t{1} << 40)}),
             PacketValue(true), PacketValue(2.5), PacketValue(ten), PacketValue(0.1f), PacketValue(int32_t{729000}),
             PacketValue(int32_t{3723004}), PacketValue(63000000000000.0), PacketValue(u"Ação – “x”"_s),
             PacketValue(u"Ωmega"_s), PacketValue(QByteArray("linha 1\r\n\x80 fim")),
             PacketValue(QByteArray("\x00\x80\x9F\xFF", 4)),
             PacketValue(std::vector<TPacketRow>{child(1, u"um"_s), child(2, QString())})}),
        StoredKindRow({PacketNull(), PacketValue(int64_t{0}), PacketNull(), PacketValue(false), PacketNull(), PacketNull(),
             PacketNull(), PacketValue(int32_t{0}), PacketNull(), PacketNull(), PacketValue(u""_s),
             PacketValue(u""_s), PacketValue(QByteArray()), PacketValue(QByteArray()),
             PacketValue(std::vector<TPacketRow>{})}),
        StoredKindRow({PacketValue(int64_t{7}), PacketNull(), PacketValue(int64_t{9}), PacketNull(), PacketValue(-0.0),
             PacketNull(), PacketValue(-3.0f), PacketValue(int32_t{1}), PacketValue(int32_t{0}),
             PacketValue(86400000.0), PacketValue(u"ção"_s), PacketValue(u"á\u0085"_s), PacketValue(QByteArray("s\xF3\r\n&\tfim")),
             PacketNull(), PacketValue(std::vector<TPacketRow>{child(3, u"três €"_s)})}),
    };
    return table;
}

// Equal, or the same bits of a float (a spoilt packet may hold a NaN).
bool SameValue(const TFieldData& a, const TFieldData& b)
{
    const double* x = std::get_if<double>(&a);
    const double* y = std::get_if<double>(&b);
    return x && y ? std::memcmp(x, y, sizeof *x) == 0 : a == b;
}

void ExpectSameTables(const TClientTable& loaded, const TClientTable& expected)
{
    ASSERT_EQ(loaded.RowCount(), expected.RowCount());
    ASSERT_EQ(loaded.Nested.size(), expected.Nested.size());
    for (int32_t number = 1; number <= loaded.RowCount(); ++number) {
        SCOPED_TRACE(number);
        const TClientRow& row = loaded.Row(number);
        const TClientRow& want = expected.Row(number);
        EXPECT_EQ(row.State, want.State);
        EXPECT_EQ(row.Origin, want.Origin);
        EXPECT_EQ(row.Link, want.Link);
        for (size_t column = 0; column < loaded.Columns.size(); ++column) {
            EXPECT_EQ(loaded.IsNull(row, column), expected.IsNull(want, column));
            EXPECT_TRUE(SameValue(loaded.Value(row, column), expected.Value(want, column))) << column;
        }
    }
    for (size_t i = 0; i < loaded.Nested.size(); ++i)
        ExpectSameTables(*loaded.Nested[i], *expected.Nested[i]);
}

// The packet loaded as the dataset loads it, or the error it ends in.
QString LoadRead(const QByteArray& bytes, std::unique_ptr<TClientTable>& table)
{
    try {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.constData(), bytes.size());
        stream.SetPosition(0);
        table = LoadTable(stream);
        return {};
    } catch (const Exception& error) {
        return error.Message();
    }
}

// The packet read whole, then stored.
QString LoadWhole(const QByteArray& bytes, std::unique_ptr<TClientTable>& table)
{
    try {
        table = TableFromPacket(LoadDataPacket(bytes));
        return {};
    } catch (const Exception& error) {
        return error.Message();
    }
}

// Loaded both ways, the same storage, and the values themselves right.
void ExpectEveryStoredKind(const QByteArray& packet)
{
    std::unique_ptr<TClientTable> loaded;
    std::unique_ptr<TClientTable> expected;
    ASSERT_EQ(LoadRead(packet, loaded), QString());
    ASSERT_EQ(LoadWhole(packet, expected), QString());
    ExpectSameTables(*loaded, *expected);
    const TClientRow& first = loaded->Row(1);
    EXPECT_EQ(loaded->Value(first, 10), TFieldData(u"Ação – “x”"_s));
    EXPECT_EQ(loaded->Value(first, 12), TFieldData(u"linha 1\r\n€ fim"_s));
    EXPECT_EQ(loaded->Value(first, 13), TFieldData(QByteArray("\x00\x80\x9F\xFF", 4)));
    EXPECT_EQ(loaded->Value(loaded->Row(3), 10), TFieldData(u"ção"_s));
    EXPECT_EQ(loaded->Value(loaded->Row(3), 11), TFieldData(u"á\u0085"_s));
    EXPECT_EQ(loaded->Value(loaded->Row(3), 12), TFieldData(u"só\r\n&\tfim"_s));
    for (size_t column : {7, 10, 11, 12, 13})
        EXPECT_TRUE(loaded->IsNull(loaded->Row(2), column)) << column;
    EXPECT_EQ(loaded->Nested[0]->RowCount(), 3);
    const TClientTable& items = *loaded->Nested[0];
    EXPECT_EQ(items.Value(items.Row(3), 1), TFieldData(u"três €"_s));
}

TEST(ClientPacket, BinaryValuesGoStraightIntoTheRecordsAsTheWholePacketWould)
{
    ExpectEveryStoredKind(WriteBinaryDataPacket(EveryStoredKind()));
}

// A table is written straight from its records, texts that are Windows-1252
// as stored without a copy: the bytes of every form are those of the table
// turned into a packet whole and then written, with and without a log.
TEST(ClientPacket, SavingATableWritesTheBytesOfItsWholePacket)
{
    std::unique_ptr<TClientTable> table;
    ASSERT_EQ(LoadRead(WriteBinaryDataPacket(EveryStoredKind()), table), QString());
    const auto expectSame = [&](const char* when) {
        for (TDataPacketFormat format : {dfBinary, dfXML, dfXMLUTF8})
            EXPECT_EQ(SaveTable(*table, format), SaveDataPacket(TableToPacket(*table), format)) << when << format;
    };
    expectSame("as loaded");
    table->Insert(std::vector<TFieldData>{int64_t{5}}, 0, table->NextSeq());
    table->Delete(1);
    // A parent row that stays loses its first nested row and gains one:
    // merged, a freed slot stands before a row of its own.
    TClientTable& items = *table->Nested[0];
    items.Insert(std::vector<TFieldData>{int64_t{4}, u"quatro"_s}, 3, items.NextSeq());
    items.Delete(3);
    expectSame("with a log");
    table->MergeChangeLog();
    expectSame("merged, a freed slot left");
    // U+0085 is stored a byte, as Latin-1, but Windows-1252 has no such
    // character: both ways refuse it alike.
    std::vector<TFieldData> values = table->Values(table->Row(2));
    values[10] = u"fim\u0085"_s;
    table->Modify(2, values);
    EXPECT_THROW(SaveTable(*table, dfBinary), EEncodingError);
    EXPECT_THROW(SaveDataPacket(TableToPacket(*table), dfBinary), EEncodingError);
}

// A text is taken as Latin-1 only when no byte of it is 0x80..0x9F, which
// Windows-1252 gives other characters: such a byte, or one just outside
// that range, at every place of texts longer than a machine word.
TEST(ClientPacket, BinaryTextsWithWindows1252OnlyBytesAnywhereAreDecoded)
{
    TPacketTable table;
    table.Columns = {StringPacketColumn(u"S"_s, pfkString, 40)};
    std::vector<QString> expected;
    for (const char byte : {'\x80', '\x85', '\x9F', '\x7F', '\xA0', '\x60', '\xE0'}) {
        for (int place = 0; place < 21; ++place) {
            QByteArray bytes(21, 'a');
            bytes[place] = byte;
            expected.push_back(DecodeWin1252(bytes));
            table.Rows.push_back(StoredKindRow({PacketValue(expected.back())}));
        }
    }
    std::unique_ptr<TClientTable> loaded;
    ASSERT_EQ(LoadRead(WriteBinaryDataPacket(table), loaded), QString());
    ASSERT_EQ(loaded->RowCount(), static_cast<int32_t>(expected.size()));
    for (int32_t number = 1; number <= loaded->RowCount(); ++number)
        EXPECT_EQ(loaded->Value(loaded->Row(number), 0), TFieldData(expected[static_cast<size_t>(number - 1)])) << number;
}

// A flat packet of several megabytes, whose table is laid out for its size
// from the first row on: every row holds what the formula wrote.
TEST(ClientPacket, ALargeFlatBinaryPacketLoadsEveryRow)
{
    constexpr int Rows = 50000;
    const auto text = [](int i) { return QStringLiteral("Fornecedor %1 ").arg(i).repeated(1 + i % 9); };
    TPacketTable table;
    table.Columns = {PacketColumn(u"N"_s, pfkInteger, 4), StringPacketColumn(u"S"_s, pfkString, 200),
                     PacketColumn(u"F"_s, pfkFloat, 8), PacketColumn(u"B"_s, pfkBoolean, 2)};
    for (int i = 0; i < Rows; ++i)
        table.Rows.push_back(StoredKindRow(
            {PacketValue(int64_t{i} * 7919 - 100000), PacketValue(text(i)), PacketValue(i / 8.0), PacketValue(i % 3 == 0)}));
    const QByteArray packet = WriteBinaryDataPacket(table);
    ASSERT_GT(packet.size(), 4 << 20);
    std::unique_ptr<TClientTable> loaded;
    ASSERT_EQ(LoadRead(packet, loaded), QString());
    ASSERT_EQ(loaded->RowCount(), Rows);
    for (int i = 0; i < Rows; ++i) {
        const TClientRow& row = loaded->Row(i + 1);
        ASSERT_EQ(loaded->Value(row, 0), TFieldData(int64_t{i} * 7919 - 100000)) << i;
        ASSERT_EQ(loaded->Value(row, 1), TFieldData(text(i))) << i;
        ASSERT_EQ(loaded->Value(row, 2), TFieldData(i / 8.0)) << i;
        ASSERT_EQ(loaded->Value(row, 3), TFieldData(i % 3 == 0)) << i;
    }
}

// A stream of bytes (not one the readers read in place) that keeps the most
// bytes one read asked of it.
class TLargestReadStream : public TStream {
public:
    explicit TLargestReadStream(QByteArray bytes) : FBytes(std::move(bytes)) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        Largest = std::max(Largest, count);
        const int64_t read = std::clamp<int64_t>(FBytes.size() - FPosition, 0, count);
        std::memcpy(buffer, FBytes.constData() + FPosition, static_cast<size_t>(read));
        FPosition += read;
        return read;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        const int64_t from = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : FBytes.size();
        FPosition = from + offset;
        return FPosition;
    }
    void SetSize(int64_t) override {}
    int64_t GetSize() override { return FBytes.size(); }
    int64_t Largest = 0;

private:
    QByteArray FBytes;
    int64_t FPosition = 0;
};

// Texts and blobs longer than the reader's window go into the records a piece
// at a time, straight into the table and (a wide memo among the columns) as
// whole rows: the stream is never asked for a value whole, and each value is
// the one written, Windows-1252's own bytes and a surrogate pair at the
// pieces' edges included.
TEST(ClientPacket, ABinaryValueLongerThanTheWindowIsReadAPieceAtATime)
{
    constexpr qsizetype Window = qsizetype{256} << 10;
    const auto bytesOf = [](qsizetype size, char filler) {
        QByteArray bytes(size, filler);
        for (qsizetype at : {qsizetype{0}, Window - 1, Window, 2 * Window, size - 1})
            if (at < size)
                bytes[at] = '\x80';
        for (qsizetype at = 1; at < size; at += 4099)
            bytes[at] = static_cast<char>(0xE0 + at % 16);
        return bytes;
    };
    // Its bytes hold a pair across the first piece's end.
    const auto wideOf = [](qsizetype units) {
        QString text = u"€ü"_s.repeated(units / 2 + 1).left(units);
        text[Window / 2 - 1] = QChar(0xD83D);
        text[Window / 2] = QChar(0xDE00);
        return text;
    };
    for (const bool asRows : {false, true}) {
        SCOPED_TRACE(asRows ? "as rows" : "straight");
        TPacketTable table;
        table.Columns = {StringPacketColumn(u"S"_s, pfkString, 20), BlobPacketColumn(u"MEMO"_s, u"Text"_s),
                         BlobPacketColumn(u"BIN"_s, u"Binary"_s)};
        table.Columns[0].Size = 4;
        if (asRows) {
            table.Columns.push_back(BlobPacketColumn(u"WMEMO"_s, u"WideText"_s));
            table.Columns.push_back(StringPacketColumn(u"W"_s, pfkWideString, 20));
            table.Columns.back().Size = 4;
        }
        std::vector<std::vector<TFieldData>> expected;
        for (const qsizetype size : {Window, Window + 1, 3 * Window + 17}) {
            const QString text = DecodeWin1252(bytesOf(size, 's'));
            const QByteArray memo = bytesOf(size, 'a');
            QByteArray binary = bytesOf(size, '\0');
            binary[2] = '\x9D';
            std::vector<TPacketValue> values{PacketValue(text), PacketValue(memo), PacketValue(binary)};
            expected.push_back({text, DecodeWin1252(memo), binary});
            if (asRows) {
                const QString wide = wideOf(size);
                values.push_back(PacketValue(MemoBytes(wide, true)));
                values.push_back(PacketValue(wide));
                expected.back().insert(expected.back().end(), {wide, wide});
            }
            table.Rows.push_back(StoredKindRow(std::move(values)));
        }
        const QByteArray packet = WriteBinaryDataPacket(table);
        TLargestReadStream stream(packet);
        const std::unique_ptr<TClientTable> loaded = LoadTable(stream);
        EXPECT_LE(stream.Largest, Window);
        std::unique_ptr<TClientTable> whole;
        ASSERT_EQ(LoadWhole(packet, whole), QString());
        ExpectSameTables(*loaded, *whole);
        ASSERT_EQ(loaded->RowCount(), static_cast<int32_t>(expected.size()));
        for (int32_t number = 1; number <= loaded->RowCount(); ++number)
            for (size_t column = 0; column < table.Columns.size(); ++column)
                EXPECT_EQ(loaded->Value(loaded->Row(number), column),
                          expected[static_cast<size_t>(number - 1)][column])
                    << number << " " << column;
    }
}

TEST(ClientPacket, XmlValuesGoStraightIntoTheRecordsAsTheWholePacketWould)
{
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8);
        ExpectEveryStoredKind(WriteXmlDataPacket(EveryStoredKind(), utf8));
    }
}

// A packet of rows without columns stores its rows, each an empty record.
TEST(ClientPacket, RowsWithoutColumnsLoad)
{
    TPacketTable table;
    table.Rows = {StoredKindRow({}), StoredKindRow({})};
    std::unique_ptr<TClientTable> loaded;
    ASSERT_EQ(LoadRead(WriteBinaryDataPacket(table), loaded), QString());
    EXPECT_EQ(loaded->RowCount(), 2);
    EXPECT_TRUE(loaded->Values(loaded->Row(1)).empty());
}

// Rows placed at their file numbers, out of the order read: a number no row
// took is a freed slot; a nested row repeating a number already taken goes,
// and its own nested rows with it; the kept nested rows link to their parent
// rows wherever those stand.
TEST(ClientPacket, RowsStandAtTheirNumbersAndRepeatedOnesGoWithTheirNestedRows)
{
    TPacketColumn sub = PacketColumn(u"SUB"_s, pfkNested, 0);
    sub.Children = {StringPacketColumn(u"S"_s, pfkString, 12)};
    TPacketColumn items = PacketColumn(u"ITENS"_s, pfkNested, 0);
    items.Children = {StringPacketColumn(u"T"_s, pfkString, 12), sub};
    const auto row = [](uint32_t number, TPacketValue value, std::vector<TPacketRow> children) {
        return TPacketRow{0, number, {std::move(value), PacketValue(std::move(children))}};
    };
    const auto leaf = [](uint32_t number, const QString& text) { return TPacketRow{0, number, {PacketValue(text)}}; };
    TPacketTable table;
    table.Columns = {PacketColumn(u"N"_s, pfkInteger, 4), items};
    table.Rows = {row(2, PacketValue(int64_t{1}),
                      {row(1, PacketValue(u"a"_s), {leaf(1, u"x"_s)}), row(2, PacketValue(u"b"_s), {})}),
                  row(1, PacketValue(int64_t{2}),
                      {row(3, PacketValue(u"c"_s), {leaf(2, u"y"_s)}), row(1, PacketValue(u"d"_s), {leaf(3, u"z"_s)})}),
                  row(4, PacketValue(int64_t{4}), {row(5, PacketValue(u"f"_s), {leaf(3, u"w"_s)})})};
    const auto loaded = TableFromPacket(table);
    ASSERT_EQ(loaded->RowCount(), 4);
    EXPECT_EQ(loaded->Value(loaded->Row(1), 0), TFieldData(int64_t{2}));
    EXPECT_EQ(loaded->Value(loaded->Row(2), 0), TFieldData(int64_t{1}));
    EXPECT_EQ(loaded->Row(3).State, prsFreed);
    EXPECT_EQ(loaded->Value(loaded->Row(4), 0), TFieldData(int64_t{4}));
    // Text and link of each row, by number; a null text for a freed slot.
    const auto expectRows = [](const TClientTable& nested, const std::vector<std::pair<QString, int32_t>>& expected) {
        ASSERT_EQ(nested.RowCount(), static_cast<int32_t>(expected.size()));
        for (int32_t number = 1; number <= nested.RowCount(); ++number) {
            SCOPED_TRACE(number);
            const auto& [text, link] = expected[static_cast<size_t>(number - 1)];
            const TClientRow& stored = nested.Row(number);
            EXPECT_EQ(stored.State, text.isNull() ? prsFreed : 0);
            if (!text.isNull()) {
                EXPECT_EQ(nested.Value(stored, 0), TFieldData(text));
                EXPECT_EQ(stored.Link, link);
            }
        }
    };
    const TClientTable& itemTable = *loaded->Nested[0];
    expectRows(itemTable, {{u"a"_s, 2}, {u"b"_s, 2}, {u"c"_s, 1}, {QString(), 0}, {u"f"_s, 4}});
    expectRows(*itemTable.Nested[0], {{u"x"_s, 1}, {u"y"_s, 3}, {u"w"_s, 5}});
    EXPECT_EQ(itemTable.VisibleRows(2), (std::vector<int32_t>{1, 2}));
}

// The packet cut at every length, then with each byte changed into each
// of the bytes `others` gives for it.
std::vector<QByteArray> Spoilt(const QByteArray& packet, const std::function<std::vector<char>(char)>& others)
{
    std::vector<QByteArray> spoilt;
    for (qsizetype size = 0; size < packet.size(); ++size)
        spoilt.push_back(packet.left(size));
    for (qsizetype at = 0; at < packet.size(); ++at) {
        for (const char other : others(packet[at])) {
            spoilt.push_back(packet);
            spoilt.back()[at] = other;
        }
    }
    return spoilt;
}

// Each packet ends in the same error (or loads the same storage) both ways;
// answers how many were refused.
int LoadBothWays(const std::vector<QByteArray>& packets)
{
    int refused = 0;
    for (const QByteArray& bytes : packets) {
        std::unique_ptr<TClientTable> loaded;
        std::unique_ptr<TClientTable> expected;
        const QString error = LoadRead(bytes, loaded);
        EXPECT_EQ(error, LoadWhole(bytes, expected)) << bytes.toHex().toStdString();
        if (error.isEmpty() && expected)
            ExpectSameTables(*loaded, *expected);
        else
            ++refused;
    }
    return refused;
}

// Cut anywhere or with any byte spoilt, the packet ends in the same error
// (or loads the same storage) both ways.
TEST(ClientPacket, CorruptBinaryPacketsEndInTheSameErrorBothWays)
{
    const QByteArray packet = WriteBinaryDataPacket(EveryStoredKind());
    const auto others = [](char byte) {
        return std::vector<char>{static_cast<char>(byte ^ 0xFF), static_cast<char>(byte + 1)};
    };
    EXPECT_GT(LoadBothWays(Spoilt(packet, others)), packet.size());
}

// Dates, times and date-times at the ends of their ranges and just past
// them, read straight into the records: stored or refused as the packet read
// whole is, with the same error.
TEST(ClientPacket, BinaryDatesAndTimesAtTheirRangeEndsLoadAsTheWholePacketWould)
{
    const auto bytesOf = [](auto value) { return QByteArray(reinterpret_cast<const char*>(&value), sizeof value); };
    constexpr int32_t DayMark = 1234567;
    constexpr int32_t TimeMark = 7654321;
    constexpr double DateTimeMark = 123456789.0;
    TPacketTable table;
    table.Columns = {PacketColumn(u"D"_s, pfkDate, 4), PacketColumn(u"T"_s, pfkTime, 4),
                     PacketColumn(u"DT"_s, pfkDateTime, 8)};
    table.Rows = {StoredKindRow({PacketValue(DayMark), PacketValue(TimeMark), PacketValue(DateTimeMark)})};
    const QByteArray marked = WriteBinaryDataPacket(table);
    constexpr double LastMilliseconds = 3652060.0 * 86400000 - 1;
    const struct {
        QByteArray Mark;
        QByteArray Value;
        bool Refused;
    } cases[] = {
        {bytesOf(DayMark), bytesOf(int32_t{0}), false},
        {bytesOf(DayMark), bytesOf(int32_t{1}), false},
        {bytesOf(DayMark), bytesOf(int32_t{3652059}), false},
        {bytesOf(DayMark), bytesOf(int32_t{3652060}), true},
        {bytesOf(DayMark), bytesOf(int32_t{-1}), true},
        {bytesOf(TimeMark), bytesOf(int32_t{0}), false},
        {bytesOf(TimeMark), bytesOf(int32_t{86399999}), false},
        {bytesOf(TimeMark), bytesOf(int32_t{86400000}), true},
        {bytesOf(TimeMark), bytesOf(int32_t{-1}), true},
        {bytesOf(DateTimeMark), bytesOf(0.0), false},
        {bytesOf(DateTimeMark), bytesOf(-0.0), false},
        {bytesOf(DateTimeMark), bytesOf(LastMilliseconds), false},
        {bytesOf(DateTimeMark), bytesOf(LastMilliseconds + 1), true},
        {bytesOf(DateTimeMark), bytesOf(-1.0), true},
        {bytesOf(DateTimeMark), bytesOf(std::numeric_limits<double>::quiet_NaN()), true},
        {bytesOf(DateTimeMark), bytesOf(std::numeric_limits<double>::infinity()), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value.toHex().toStdString());
        ASSERT_EQ(marked.count(c.Mark), 1);
        QByteArray packet = marked;
        packet.replace(c.Mark, c.Value);
        EXPECT_EQ(LoadBothWays({packet}), c.Refused ? 1 : 0);
    }
    QByteArray packet = marked;
    packet.replace(bytesOf(DayMark), bytesOf(int32_t{3652059}));
    packet.replace(bytesOf(DateTimeMark), bytesOf(LastMilliseconds));
    std::unique_ptr<TClientTable> loaded;
    ASSERT_EQ(LoadRead(packet, loaded), QString());
    EXPECT_EQ(loaded->Value(loaded->Row(1), 0), TFieldData(EncodeDate(9999, 12, 31)));
    EXPECT_EQ(loaded->Value(loaded->Row(1), 1), TFieldData(TimeMark / 86400000.0));
    EXPECT_NEAR(std::get<double>(loaded->Value(loaded->Row(1), 2)), EncodeDate(9999, 12, 31) + 1, 1e-7);
}

// The same for the XML form, cut anywhere or with a character changed into
// one that spoils a name, a number or a text.
TEST(ClientPacket, CorruptXmlPacketsEndInTheSameErrorBothWays)
{
    for (const bool utf8 : {true, false}) {
        const QByteArray packet = WriteXmlDataPacket(EveryStoredKind(), utf8);
        const auto others = [](char) { return std::vector<char>{'9', ' ', '\xC3'}; };
        EXPECT_GT(LoadBothWays(Spoilt(packet, others)), packet.size());
    }
}

}  // namespace

namespace {

// A top column T and a nested table ITENS with D, each five characters wide.
TPacketTable WidthPacket(const QString& top, const QString& nested, TPacketFieldKind kind = pfkString)
{
    TPacketColumn items = PacketColumn(u"ITENS"_s, pfkNested, 0);
    items.Children = {StringPacketColumn(u"D"_s, kind, 5)};
    TPacketTable table;
    table.Columns = {StringPacketColumn(u"T"_s, kind, 5), items};
    table.Rows = {StoredKindRow(
        {PacketValue(top), PacketValue(std::vector<TPacketRow>{StoredKindRow({PacketValue(nested)})})})};
    return table;
}

// The packet loaded with texts bounded by their width: empty when it loads,
// else where the refusal says the value stands, its column and length.
QString LoadWithinWidth(TStream& stream, const TPacketOwnWidths& own = {})
{
    try {
        LoadTable(stream, ptlWithinWidth, own);
        return {};
    } catch (const EPacketTextTooLong& error) {
        return u"%1.%2 %3/%4"_s.arg(error.Table, error.Field).arg(error.Length).arg(error.Width);
    }
}

QString LoadWithinWidth(const QByteArray& bytes, const TPacketOwnWidths& own = {})
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    stream.SetPosition(0);
    return LoadWithinWidth(stream, own);
}

// The program's own width for T and ITENS.D.
TPacketOwnWidths OwnWidths(int64_t top, int64_t nested)
{
    return [top, nested](const QString& table, const QString& column) -> int64_t {
        if (table.isEmpty() && column == u"T"_s)
            return top;
        return table == u"ITENS"_s && column == u"D"_s ? nested : 0;
    };
}

// The columns' declared widths taken out, as a file may leave them.
void ForgetWidths(std::vector<TPacketColumn>& columns)
{
    for (TPacketColumn& column : columns) {
        std::erase_if(column.Properties, [](const TPacketProperty& property) { return property.Name == u"WIDTH"_s; });
        ForgetWidths(column.Children);
    }
}

}  // namespace

// A load bounded by the declared widths refuses a text one character past
// its column's width, in either form and in a nested table, counting
// characters as decoded (entities and line ends count once); a text at the
// width loads. A plain load still takes the longer text.
TEST(ClientPacket, ATextPastItsDeclaredWidthIsRefusedByABoundedLoad)
{
    const struct {
        QString Top;
        QString Nested;
        QString Refused;
    } cases[] = {
        {u"ABCDE"_s, u"VWXYZ"_s, {}},
        {u"&<>\"'"_s, u"\r\n\t&&"_s, {}},
        {u"ação€"_s, u"ÿ\r\nçã"_s, {}},
        {u"ABCDEF"_s, u"VWXYZ"_s, u".T 6/5"_s},
        {u"&<>\"'&"_s, u"VWXYZ"_s, u".T 6/5"_s},
        {u"ABCDE"_s, u"\r\n\r\n\r\n"_s, u"ITENS.D 6/5"_s},
        {u"ABCDE"_s, u"çãõéíú"_s, u"ITENS.D 6/5"_s},
    };
    for (const TDataPacketFormat format : {dfBinary, dfXML, dfXMLUTF8})
        for (const auto& c : cases) {
            SCOPED_TRACE((c.Top + u"|"_s + c.Nested + u" "_s + QString::number(format)).toStdString());
            const QByteArray packet = SaveDataPacket(WidthPacket(c.Top, c.Nested), format);
            EXPECT_EQ(LoadWithinWidth(packet), c.Refused);
            std::unique_ptr<TClientTable> plain;
            EXPECT_EQ(LoadRead(packet, plain), QString());
        }
}

// A wide text ("string.uni" in the binary form) counts a character beyond
// the 16-bit plane once, as a person does, whatever its length: five emoji
// fit a width of five, six do not, in either form. The columns'
// length prefixes are four bytes wide, so the binary form holds any of them.
TEST(ClientPacket, AWideTextCountsEachCharacterOnceAgainstItsWidth)
{
    const QString emoji = u"\U0001F600"_s;
    const struct {
        QString Top;
        QString Nested;
        QString Refused;
    } cases[] = {
        {emoji.repeated(5), u"AB"_s + emoji + u"CD"_s, {}},
        {emoji.repeated(6), u"VWXYZ"_s, u".T 6/5"_s},
        {u"ABCDE"_s, emoji.repeated(4) + u"ab"_s, u"ITENS.D 6/5"_s},
        {u"ABCDE"_s, emoji.repeated(11), u"ITENS.D 11/5"_s},
    };
    for (const TDataPacketFormat format : {dfBinary, dfXML, dfXMLUTF8})
        for (const auto& c : cases) {
            SCOPED_TRACE((c.Top.left(12) + u"|"_s + c.Nested + u" "_s + QString::number(format)).toStdString());
            TPacketTable table = WidthPacket(c.Top, c.Nested, pfkWideString);
            table.Columns[0].Size = 4;
            table.Columns[1].Children[0].Size = 4;
            EXPECT_EQ(LoadWithinWidth(SaveDataPacket(table, format)), c.Refused);
        }
}

// A text too long to be held, past its width by its code points, is
// refused saying only that it passes the width: its code points are no
// count of its characters on the page (a letter typed with its accent is
// one), in either form.
TEST(ClientPacket, ATextTooLongToCountIsRefusedWithoutACountOfItsCodePoints)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TPacketTable table = WidthPacket(u"e\u0301"_s.repeated(70000), u"VWXYZ"_s, pfkWideString);
    table.Columns[0].Size = 4;
    for (const TDataPacketFormat format : {dfBinary, dfXML, dfXMLUTF8}) {
        SCOPED_TRACE(format);
        const QString path = folder.filePath(u"long"_s + QString::number(format));
        {
            const QByteArray packet = SaveDataPacket(table, format);
            TFileStream file(path, fmCreate);
            file.WriteBuffer(packet.constData(), packet.size());
        }
        TFileStream stream(path, fmOpenRead);
        try {
            LoadTable(stream, ptlWithinWidth, {});
            ADD_FAILURE() << "loaded";
        } catch (const EPacketTextTooLong& e) {
            EXPECT_EQ(e.Message(),
                      u"Pacote de dados recusado: o valor da coluna T passa dos 5 caracteres de sua "
                      u"largura"_s);
        }
    }
}

// A text counts against its width as the code page keeps it: a letter
// typed with its accent is one character, an emoji with its selector, a
// flag and a joined family one "?" each, a selector after a character the
// page holds nothing; in either form, narrow or wide, at the top and
// nested. A narrow text of the binary form holds the page's bytes, one
// character each, and has no such text.
TEST(ClientPacket, ATextCountsAgainstItsWidthAsTheCodePageKeepsIt)
{
    const QString check = u"\u2714\uFE0F"_s;
    const QString flag = u"\U0001F1E7\U0001F1F7"_s;
    const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
    const struct {
        QString Top;
        QString Nested;
        QString Refused;
    } cases[] = {
        {u"ac\u0327a\u0303o"_s, u"ABCDE\u0301"_s, {}},
        {check.repeated(5), flag.repeated(5), {}},
        {family.repeated(5), u"\u00AE\uFE0FABCD"_s, {}},
        {u"Marca\u00AE\uFE0F"_s, u"ABC"_s, u".T 6/5"_s},
        {u"ABC"_s, u"ABCDE\u0301F"_s, u"ITENS.D 6/5"_s},
        {u"ABC"_s, check.repeated(6), u"ITENS.D 6/5"_s},
    };
    for (const TPacketFieldKind kind : {pfkString, pfkWideString})
        for (const TDataPacketFormat format : {dfBinary, dfXML, dfXMLUTF8})
            for (const auto& c : cases) {
                if (kind == pfkString && format == dfBinary)
                    continue;
                SCOPED_TRACE((c.Top + u"|"_s + c.Nested + u" "_s + QString::number(format) + u" kind "_s +
                              QString::number(kind))
                                 .toStdString());
                TPacketTable table = WidthPacket(c.Top, c.Nested, kind);
                table.Columns[0].Size = 4;
                table.Columns[1].Children[0].Size = 4;
                EXPECT_EQ(LoadWithinWidth(SaveDataPacket(table, format)), c.Refused);
            }
}

namespace {

// Top columns T and CODE and the nested table ITENS of three rows keyed
// by K (10, 20, 30) beside their text D, five characters wide each. `asRows`
// adds an unsigned column, whose values a table cannot take as read: the
// reader then hands on whole rows.
TPacketTable KeyedPacket(TPacketFieldKind kind, bool keyFirst, bool asRows, const QString& top, int longItem)
{
    const TPacketColumn key = PacketColumn(u"K"_s, pfkInteger, 4);
    const TPacketColumn text = StringPacketColumn(u"D"_s, kind, 5);
    TPacketColumn items = PacketColumn(u"ITENS"_s, pfkNested, 0);
    items.Children = keyFirst ? std::vector<TPacketColumn>{key, text} : std::vector<TPacketColumn>{text, key};
    if (asRows)
        items.Children.push_back(PacketColumn(u"U"_s, pfkUnsigned, 4));
    std::vector<TPacketRow> rows;
    for (int item = 1; item <= 3; ++item) {
        const TPacketValue k = PacketValue(int64_t{10} * item);
        const TPacketValue d = PacketValue(item == longItem ? u"ABCDEF"_s : u"ABC"_s);
        rows.push_back(
            StoredKindRow(keyFirst ? std::vector<TPacketValue>{k, d} : std::vector<TPacketValue>{d, k}));
        if (asRows)
            rows.back().Values.push_back(PacketValue(uint64_t{1}));
    }
    TPacketTable table;
    table.Columns = {StringPacketColumn(u"T"_s, kind, 5), StringPacketColumn(u"CODE"_s, pfkString, 5), items};
    table.Rows = {StoredKindRow({PacketValue(top), PacketValue(u"Q1"_s), PacketValue(std::move(rows))})};
    return table;
}

} // namespace

// A refused text waits for the end of its row, so that the refusal carries
// the row's other values, its key among them, wherever the key stands:
// before the text or after it, in a nested row past the first, or in a top
// row whose nested rows are read between the text and its row's end; in
// either form, narrow or wide texts, whether the values go straight to the
// table or as rows.
TEST(ClientPacket, ARefusalCarriesTheValuesOfItsRowWhereverTheyStand)
{
    const struct {
        bool KeyFirst;
        QString Top;
        int LongItem;
        QString Refused;
    } cases[] = {
        {true, u"ABC"_s, 2, u"ITENS.D K=20"_s},
        {false, u"ABC"_s, 2, u"ITENS.D K=20"_s},
        {false, u"ABC"_s, 3, u"ITENS.D K=30"_s},
        {false, u"ABCDEFG"_s, 0, u".T CODE=Q1"_s},
        // The first refusal in the file is the one raised.
        {false, u"ABCDEFG"_s, 1, u".T CODE=Q1"_s},
    };
    for (const TPacketFieldKind kind : {pfkString, pfkWideString})
        for (const bool asRows : {false, true})
            for (const TDataPacketFormat format : {dfBinary, dfXML, dfXMLUTF8})
                for (const auto& c : cases) {
                    SCOPED_TRACE((c.Refused + u" first "_s + QString::number(c.KeyFirst) + u" rows "_s +
                                  QString::number(asRows) + u" format "_s + QString::number(format) +
                                  u" kind "_s + QString::number(kind))
                                     .toStdString());
                    TMemoryStream stream;
                    const QByteArray bytes =
                        SaveDataPacket(KeyedPacket(kind, c.KeyFirst, asRows, c.Top, c.LongItem), format);
                    stream.WriteBuffer(bytes.constData(), bytes.size());
                    stream.SetPosition(0);
                    try {
                        LoadTable(stream, ptlWithinWidth, {});
                        ADD_FAILURE() << "loaded";
                    } catch (const EPacketTextTooLong& error) {
                        const QString key = error.Table.isEmpty() ? u"CODE"_s : u"K"_s;
                        const auto found = error.Row.find(key);
                        EXPECT_EQ(u"%1.%2 %3=%4"_s.arg(error.Table, error.Field, key,
                                                       found == error.Row.end() ? u"?"_s : found->second),
                                  c.Refused);
                        EXPECT_EQ(error.Row.count(error.Field), 0u);
                    }
                }
}

// A column that declares no width is bounded by the width the program
// keeps it in, in either form and in a nested table; one that declares a
// width keeps it; a column the program gives no width stays unbounded.
TEST(ClientPacket, AColumnWithoutADeclaredWidthIsBoundedByTheProgramsOwn)
{
    const struct {
        bool Declared;
        int64_t OwnTop;
        int64_t OwnNested;
        QString Top;
        QString Nested;
        QString Refused;
    } cases[] = {
        {false, 5, 5, u"ABCDE"_s, u"VWXYZ"_s, {}},
        {false, 5, 5, u"ABCDEF"_s, u"VWXYZ"_s, u".T 6/5"_s},
        {false, 5, 5, u"ABCDE"_s, u"çãõéíú"_s, u"ITENS.D 6/5"_s},
        {false, 3, 0, u"ABCD"_s, u"VWXYZ"_s, u".T 4/3"_s},
        {false, 0, 0, u"ABCDEFGHIJ"_s, u"VWXYZ0123456789"_s, {}},
        // The file's own width stands, wider or narrower than the program's.
        {true, 3, 3, u"ABCDE"_s, u"VWXYZ"_s, {}},
        {true, 9, 9, u"ABCDEF"_s, u"VWXYZ"_s, u".T 6/5"_s},
    };
    for (const TDataPacketFormat format : {dfBinary, dfXML, dfXMLUTF8})
        for (const auto& c : cases) {
            SCOPED_TRACE((c.Top + u"|"_s + c.Nested + u" "_s + QString::number(format)).toStdString());
            TPacketTable table = WidthPacket(c.Top, c.Nested);
            if (!c.Declared)
                ForgetWidths(table.Columns);
            const QByteArray packet = SaveDataPacket(table, format);
            ASSERT_EQ(packet.contains("WIDTH"), c.Declared);
            EXPECT_EQ(LoadWithinWidth(packet, OwnWidths(c.OwnTop, c.OwnNested)), c.Refused);
        }
}

// A 100 MiB text in a column five characters wide is refused before it is
// copied: with the address space capped below a copy of it, in either form,
// read from a file as the dataset reads it, whether the file declares the
// width or the program gives it.
TEST(ClientPacket, AHugeTextPastItsWidthIsRefusedBeforeItsMemoryIsTaken)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TNoQuarantine noQuarantine;
    constexpr qsizetype Huge = qsizetype{100} << 20;
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        TDataPacketFormat Format;
        QByteArray Length;  // the placeholder's length as the form writes it
        size_t Cap;
        bool Declared;  // else the program gives the width
        // A single-byte text's length is its count; a document's long value
        // is not counted.
        const char16_t* Refused;
    } cases[] = {
        {dfBinary, QByteArray("\x03\x00\x00\x00", 4), size_t{16} << 20, true, u".T 104857600/5"},
        // The document's window grows to hold the value's markup, 128 MiB
        // copied from 64; a copy of the value would take 100 MiB more.
        {dfXML, QByteArray(), size_t{212} << 20, true, u".T -1/5"},
        {dfBinary, QByteArray("\x03\x00\x00\x00", 4), size_t{16} << 20, false, u".T 104857600/5"},
    };
    for (const auto& c : cases) {
        TPacketTable table = WidthPacket(u"@@@"_s, u"VWXYZ"_s);
        if (!c.Declared)
            ForgetWidths(table.Columns);
        table.Columns[0].Size = 4;
        QByteArray packet = SaveDataPacket(table, c.Format);
        QByteArray value = c.Length.isEmpty() ? QByteArray() : QByteArray("\x00\x00\x40\x06", 4);
        value.append(QByteArray(Huge, 'A'));
        packet.replace(c.Length + "@@@", value);
        const QString path = folder.filePath(u"huge"_s + QString::number(c.Format) + (c.Declared ? u"d"_s : u"u"_s));
        {
            TFileStream file(path, fmCreate);
            file.WriteBuffer(packet.constData(), packet.size());
        }
        packet.clear();
        value.clear();
        const auto refused = [&] {
            CapAddressSpaceGrowth(c.Cap);
            TFileStream stream(path, fmOpenRead);
            return LoadWithinWidth(stream, OwnWidths(5, 5)) == QString::fromUtf16(c.Refused) ? 0 : 1;
        };
        EXPECT_EXIT(std::_Exit(refused()), testing::ExitedWithCode(0), "") << c.Format << c.Declared;
    }
}
