// The binary form byte by byte: header, descriptors, row coding, the readers'
// acceptance rules, and corrupt or truncated packets that must end in an
// error.

#include "platform/data/ClientPacket.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DataPacketBinary.h"
#include "platform/data/DataPacketXml.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "tests/platform/data/DataTestTables.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/TestOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using namespace Qt::StringLiterals;
using TRows = std::vector<TPacketRow>;

TPacketRow Row(std::vector<TPacketValue> values, uint8_t state = 0, uint32_t number = 0)
{
    return TPacketRow{state, number, std::move(values)};
}

// ID i4 and NAME string(10); rows (1, "Ab") and (2, null).
TPacketTable Tiny()
{
    TPacketTable table;
    table.Columns = {PacketColumn("ID", pfkInteger, 4), StringPacketColumn("NAME", pfkString, 10)};
    table.Rows = {Row({PacketValue(int64_t{1}), PacketValue(u"Ab"_s)}, 0, 1), Row({PacketValue(int64_t{2}), PacketNull()}, 0, 2)};
    return table;
}

// A master with a nested table whose log has entries, so LINK_FIELD is written.
TPacketTable NestedWithLog()
{
    TPacketColumn detail = PacketColumn("ITENS", pfkNested, 0);
    detail.Children = {PacketColumn("N", pfkInteger, 4), StringPacketColumn("T", pfkWideString, 5)};
    SetChangeLog(detail.TableProperties, {{7, 3, pckModify}});
    TPacketTable table;
    table.Columns = {PacketColumn("ID", pfkInteger, 2), detail};
    const TRows children{Row({PacketValue(int64_t{70}), PacketValue(u"sete"_s)}, prsModified, 7),
                         Row({PacketValue(int64_t{30}), PacketNull()}, prsOriginal, 3)};
    table.Rows = {Row({PacketValue(int64_t{1}), PacketValue(children)}, 0, 1)};
    SetChangeLog(table.Properties, {{1, 1, pckNested}});
    return table;
}

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

TEST(DataPacketBinary, WritesHeaderDescriptorsAndRowsByteForByte)
{
    const QByteArray expected = Hex("9619E0BD 0100 0000 18000000 0200 02000000 03000000 3E00"
                                    "02 4944 04000100 0000 0000"
                                    "04 4E414D45 01004900 0000 0100 05 5749445448 02000100 0A00"
                                    "0000"
                                    "00 00 01000000 02 4162"
                                    "00 04 02000000");
    EXPECT_EQ(WriteBinaryDataPacket(Tiny()).toHex(' '), expected.toHex(' '));
}

TEST(DataPacketBinary, StatusBitsMarkNullAndNoValuePerColumn)
{
    TPacketTable table;
    for (const char* name : {"A", "B", "C", "D", "E"})
        table.Columns.push_back(PacketColumn(name, pfkInteger, 1));
    const TPacketValue noValue{pvsNoValue, {}};
    const TPacketValue both{pvsNullNoValue, {}};
    table.Rows = {Row({PacketValue(int64_t{-1}), PacketNull(), noValue, both, PacketValue(int64_t{5})}, prsModified)};
    const QByteArray packet = WriteBinaryDataPacket(table);
    // State, two status bytes (pairs 00 01 10 11 | 00), then A and E.
    EXPECT_EQ(packet.right(5).toHex(), "08e400ff05");
    const TPacketTable loaded = ReadBinaryDataPacket(packet);
    EXPECT_EQ(loaded.Rows.front().Values, table.Rows.front().Values);
}

TEST(DataPacketBinary, LinkFieldCarriesNestedRowNumbers)
{
    const QByteArray packet = WriteBinaryDataPacket(NestedWithLog());
    // Descriptor count: ID, ITENS, N, T and LINK_FIELD (kind 2, size 4, attributes 9).
    EXPECT_EQ(packet[12], 5);
    EXPECT_TRUE(packet.contains(Hex("0A") + "LINK_FIELD" + Hex("04000200 0900 0000")));
    const TPacketTable loaded = ReadBinaryDataPacket(packet);
    const TRows& rows = std::get<TRows>(loaded.Rows.front().Values[1].Data);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Number, 3u);  // written in number order
    EXPECT_EQ(rows[0].State, prsOriginal);
    EXPECT_EQ(rows[1].Number, 7u);
    EXPECT_EQ(loaded.Columns[1].Children.size(), 2u);
    EXPECT_EQ(GetChangeLog(loaded.Columns[1].TableProperties), (std::vector<TChangeLogEntry>{{7, 3, pckModify}}));
}

TEST(DataPacketBinary, PrefixWidthsFollowWidthAndAnyWidthIsRead)
{
    EXPECT_EQ(StringPacketColumn("A", pfkString, 253).Size, 1);
    EXPECT_EQ(StringPacketColumn("A", pfkString, 254).Size, 2);
    EXPECT_EQ(BlobPacketColumn("M", "Text").Size, 4);
    for (uint16_t width : {1, 2, 4}) {
        SCOPED_TRACE(width);
        TPacketTable table = Tiny();
        table.Columns[1].Size = width;
        const QByteArray packet = WriteBinaryDataPacket(table);
        EXPECT_EQ(packet.right(2 + width + 4 + 2), QByteArray(1, char(2)) + QByteArray(width - 1, '\0') + "Ab" +
                                                        Hex("00 04 02000000"));
        EXPECT_EQ(ReadBinaryDataPacket(packet), table);
    }
}

// The original platform's habits: a text property counts its terminating NUL
// in its length, WIDTH is unsigned. The text ends at the NUL; a wide column
// whose WIDTH came unsigned keeps its two-byte prefix through the XML form,
// short values or not.
TEST(DataPacketBinary, TextPropertiesEndAtTheirNulAndWidthMayBeUnsigned)
{
    TPacketTable table;
    TPacketColumn text = PacketColumn("T", pfkString, 2);
    text.Properties = {PacketProperty("WIDTH", pfkUnsigned, 2, uint64_t{300}),
                       PacketProperty("SUBTYPE", pfkString, 1, u"FixedChar\0junk"_s)};
    table.Columns = {text};
    table.Rows = {Row({PacketValue(u"curto"_s)}, 0, 1)};
    const TPacketTable loaded = ReadBinaryDataPacket(WriteBinaryDataPacket(table));
    const TPacketProperty* subtype = FindPacketProperty(loaded.Columns[0].Properties, u"SUBTYPE");
    ASSERT_NE(subtype, nullptr);
    EXPECT_EQ(std::get<QString>(subtype->Values.front()), u"FixedChar"_s);
    for (bool utf8 : {false, true}) {
        const TPacketTable xml = ReadXmlDataPacket(WriteXmlDataPacket(loaded, utf8));
        EXPECT_EQ(xml.Columns[0].Size, 2);
        EXPECT_EQ(ReadBinaryDataPacket(WriteBinaryDataPacket(xml)).Rows, loaded.Rows);
    }
}

TEST(DataPacketBinary, SingleByteTextIsWindows1252AndWideTextUtf16)
{
    TPacketTable table;
    table.Columns = {StringPacketColumn("A", pfkString, 10), StringPacketColumn("W", pfkWideString, 10)};
    table.Rows = {Row({PacketValue(u"€ç"_s), PacketValue(u"Ω"_s)})};
    const QByteArray packet = WriteBinaryDataPacket(table);
    EXPECT_TRUE(packet.endsWith(Hex("02 80E7 02 A903")));
    table.Rows.front().Values[0] = PacketValue(u"seta →"_s);
    EXPECT_THROW(WriteBinaryDataPacket(table), EEncodingError);
}

// A refused text names the character the page lacks as the user sees it,
// by a code point that shows (a keycap by its mark), never a selector or
// accent before it, in a value and in a name alike.
TEST(DataPacketBinary, ARefusedTextNamesTheCharacterThePageLacksWhole)
{
    const struct {
        QString Text;
        QString Named;
    } cases[] = {
        {u"\u00AE\uFE0F \U0001F44D"_s, u"'\U0001F44D' (U+1F44D)"_s},
        {u"e\u0301 \U0001F44D"_s, u"'\U0001F44D' (U+1F44D)"_s},
        {u"ok \u2714\uFE0F!"_s, u"'\u2714\uFE0F' (U+2714)"_s},
        {u"Marca 1\uFE0F\u20E3"_s, u"'1\uFE0F\u20E3' (U+20E3)"_s},
        {u"#\uFE0F\u20E3"_s, u"'#\uFE0F\u20E3' (U+20E3)"_s},
        {u"\U0001F468\u200D\U0001F469"_s, u"'\U0001F468\u200D\U0001F469' (U+1F468)"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        TPacketTable value;
        value.Columns = {StringPacketColumn("OBS", pfkString, 20)};
        value.Rows = {Row({PacketValue(c.Text)})};
        TPacketTable name = Tiny();
        name.Columns[0].Name = c.Text;
        for (const TPacketTable* table : {&value, &name}) {
            try {
                WriteBinaryDataPacket(*table);
                ADD_FAILURE() << "written";
            } catch (const EEncodingError& e) {
                EXPECT_TRUE(e.Message().startsWith(u"O caractere "_s + c.Named)) << e.Message().toStdString();
            }
        }
    }
}

TEST(DataPacketBinary, ColumnNamesLongerThan31AreCutOnReadingAndRefusedOnWriting)
{
    QByteArray packet = WriteBinaryDataPacket(Tiny());
    const QByteArray longName(40, 'L');
    packet.replace(24, 3, QByteArray(1, char(longName.size())) + longName);
    EXPECT_EQ(ReadBinaryDataPacket(packet).Columns[0].Name, QString(31, u'L'));
    TPacketTable table = Tiny();
    table.Columns[0].Name = QString(32, u'L');
    EXPECT_THROW(WriteBinaryDataPacket(table), EDBClient);
}

TEST(DataPacketBinary, HeaderAcceptanceRules)
{
    struct TCase {
        const char* Name;
        const char* Magic;    // the first 8 bytes, hex
        int Outcome;          // 0 reads, 1 binary error, 2 not binary (read as XML, which fails)
    };
    const TCase cases[] = {
        {"version 1.0", "9619E0BD 0100 0000", 0},
        {"version 3.3", "9619E0BD 0300 0300", 0},
        {"major 4", "9619E0BD 0400 0000", 1},
        {"minor 4", "9619E0BD 0100 0400", 1},
        {"old magic, any version", "CDAB0000 0900 0900", 0},
        {"other magic", "9619E0BE 0100 0000", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray packet = WriteBinaryDataPacket(Tiny());
        packet.replace(0, 8, Hex(c.Magic));
        EXPECT_EQ(IsBinaryDataPacket(packet), c.Outcome != 2);
        if (c.Outcome == 0) {
            EXPECT_EQ(LoadDataPacket(packet), Tiny());
        } else {
            EXPECT_THROW(LoadDataPacket(packet), EDBClient);
        }
    }
}

TEST(DataPacketBinary, EveryTruncatedPacketIsAnError)
{
    for (const QByteArray& packet : {WriteBinaryDataPacket(Tiny()), WriteBinaryDataPacket(NestedWithLog())}) {
        ASSERT_NO_THROW(ReadBinaryDataPacket(packet));
        for (qsizetype size = 0; size < packet.size(); ++size) {
            SCOPED_TRACE(size);
            if (size < 4) {
                EXPECT_FALSE(IsBinaryDataPacket(packet.left(size)));
            } else {
                EXPECT_THROW(ReadBinaryDataPacket(packet.left(size)), EDBClient);
            }
        }
    }
}

// A single-column, single-row packet holding `value`, its last bytes then
// replaced by `tail`.
QByteArray WithValueBytes(const TPacketColumn& column, const TPacketData& value, const QByteArray& tail)
{
    TPacketTable table;
    table.Columns = {column};
    table.Rows = {Row({PacketValue(value)})};
    QByteArray packet = WriteBinaryDataPacket(table);
    packet.replace(packet.size() - tail.size(), tail.size(), tail);
    return packet;
}

// A chain of `depth` nested columns, each holding the next one.
QByteArray NestedChain(int depth)
{
    QByteArray packet = Hex("9619E0BD 0100 0000 18000000") + QByteArray(1, char(depth)) + Hex("00 00000000 00000000 0000");
    for (int level = 0; level < depth; ++level)
        packet += Hex("01") + "N" + QByteArray(1, char(depth - level - 1)) + Hex("00 0E00 0000 0000");
    for (int level = 0; level < depth + 1; ++level)
        packet += Hex("0000");
    return packet;
}

TEST(DataPacketBinary, CorruptPacketsAreErrors)
{
    const QByteArray tiny = WriteBinaryDataPacket(Tiny());
    auto patched = [&](qsizetype at, const char* hex) {
        QByteArray packet = tiny;
        const QByteArray bytes = Hex(hex);
        packet.replace(at, bytes.size(), bytes);
        return packet;
    };
    TPacketColumn nested = PacketColumn("D", pfkNested, 0);
    nested.Children = {PacketColumn("X", pfkInteger, 1)};
    const struct {
        const char* Name;
        QByteArray Packet;
    } cases[] = {
        {"descriptors beyond the end", patched(8, "FFFF0000")},
        {"descriptors inside the header", patched(8, "10000000")},
        {"one descriptor too many", patched(12, "0300")},
        {"row count beyond the data", patched(14, "FFFFFFFF")},
        {"unknown kind", patched(29, "3F")},
        {"integer of size 3", patched(27, "0300")},
        {"variable-length flag on an integer", patched(29, "41")},
        {"array flag on a column", patched(29, "81")},
        {"string longer than the packet", patched(tiny.size() - 9, "FF")},
        {"nested row count beyond the data", WithValueBytes(nested, TRows{}, Hex("FFFFFF7F"))},
        {"nested column claiming more columns than follow", [] {
             QByteArray packet = NestedChain(2);
             packet[24 + 2] = 5;
             return packet;
         }()},
        {"nesting too deep", NestedChain(40)},
        {"date beyond 9999", WithValueBytes(PacketColumn("D", pfkDate, 4), int32_t{1}, Hex("FFFFFF7F"))},
        {"negative time", WithValueBytes(PacketColumn("T", pfkTime, 4), int32_t{1}, Hex("FFFFFFFF"))},
        {"decimal digit above 9", WithValueBytes(PacketColumn("F", pfkFixed, 32), TPacketDecimal{false, "12", 0},
                                                 Hex("02001A") + QByteArray(29, '\0'))},
        {"decimal scale above its digits", WithValueBytes(PacketColumn("F", pfkFixed, 32),
                                                          TPacketDecimal{false, "12", 0}, Hex("020312") + QByteArray(29, '\0'))},
        {"UTF-16 text of odd length", WithValueBytes(StringPacketColumn("W", pfkWideString, 5), u"ab"_s, Hex("03 610062 00"))},
        {"SQL timestamp on February 30th",
         WithValueBytes(PacketColumn("S", pfkSQLDateTime, 16), TPacketTimeStamp{2020, 2, 3, 0, 0, 0, 0, 0, 0},
                        Hex("E407 0200 1E00 0000 0000 0000 00000000"))},
        {"offset with mixed signs",
         WithValueBytes(PacketColumn("S", pfkSQLDateTimeOffset, 20), TPacketTimeStamp{2020, 2, 3, 0, 0, 0, 0, 0, 0},
                        Hex("FFFF 1E00"))},
    };
    EXPECT_NO_THROW(ReadBinaryDataPacket(NestedChain(30)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(ReadBinaryDataPacket(c.Packet), EDBClient);
    }
}

// A packet of one column of `kind`, its length prefix four bytes, and one row
// whose value claims 4 GiB, of which the file holds three bytes: 45 bytes.
QByteArray ClaimingColumn(TPacketFieldKind kind)
{
    // Magic, version 1.0, descriptors at 24, one column, one row, no flags.
    return Hex("9619E0BD 0100 0000 18000000 0100 01000000 00000000 0000") +
           // The column V: a variable length of four bytes, no attributes or
           // properties; no table properties.
           Hex("01") + "V" + Hex("0400") + char(0x40 | kind) + Hex("00 0000 0000 0000") +
           // The row: its state, the status of its value, the claim, three bytes.
           Hex("00 00 FFFFFFFF") + "abc";
}

// A packet without columns or rows whose one table property, a text,
// claims 4 GiB.
QByteArray ClaimingProperty()
{
    return Hex("9619E0BD 0100 0000 18000000 0000 00000000 00000000 0000 0100") + Hex("01") + "P" +
           Hex("0400 4900 FFFFFFFF") + "abc";
}

// A length the file claims is held against the bytes it has left before any
// memory is set aside for it: a file of 45 bytes whose value claims 4 GiB is
// refused as cut short on every road of the reader, in a process that cannot
// take even 64 MiB more.
TEST(DataPacketBinary, AValueClaimingMoreThanThePacketHoldsIsRefusedBeforeItsMemoryIsTaken)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* Name;
        QByteArray Packet;
    } packets[] = {
        {"single-byte text", ClaimingColumn(pfkString)},
        {"wide text", ClaimingColumn(pfkWideString)},
        {"blob", ClaimingColumn(pfkBlob)},
        {"text property", ClaimingProperty()},
    };
    const struct {
        const char* Name;
        std::function<void(const QString&)> Read;
    } roads[] = {
        {"bytes in memory", [](const QString& path) {
             TFileStream file(path, fmOpenRead);
             QByteArray bytes(file.GetSize(), '\0');
             file.ReadBuffer(bytes.data(), bytes.size());
             ReadBinaryDataPacket(bytes);
         }},
        {"rows read whole from a file", [](const QString& path) {
             TFileStream file(path, fmOpenRead);
             TPacketCollector collector;
             ReadDataPacket(file, collector);
         }},
        {"values straight into a table", [](const QString& path) {
             TFileStream file(path, fmOpenRead);
             LoadTable(file);
         }},
        {"values within their widths", [](const QString& path) {
             TFileStream file(path, fmOpenRead);
             LoadTable(file, ptlWithinWidth);
         }},
    };
    for (const auto& packet : packets) {
        const QString path = TestOutput::FilePath(u"claim.cds"_s);
        {
            TFileStream file(path, fmCreate);
            file.WriteBuffer(packet.Packet.constData(), packet.Packet.size());
        }
        for (const auto& road : roads) {
            const auto refused = [&] {
                CapAddressSpaceGrowth(size_t{64} << 20);
                const QString message = RefusalOf([&] { road.Read(path); });
                std::fprintf(stderr, "%s\n", qPrintable(message));
                return message.startsWith(u"Pacote de dados inválido: o pacote termina antes do esperado"_s) ? 0 : 1;
            };
            EXPECT_EXIT(std::_Exit(refused()), testing::ExitedWithCode(0), "")
                << packet.Name << ", " << road.Name << " (" << packet.Packet.size() << " bytes)";
        }
    }
}

}  // namespace

// Many rows around values longer than the reading window, and nested rows.
QByteArray LargePacket()
{
    TPacketTable table;
    table.Columns = {PacketColumn("ID", pfkInteger, 4), BlobPacketColumn("NOTES", "Binary"),
                     StringPacketColumn("NAME", pfkString, 40)};
    for (int i = 1; i <= 3000; ++i) {
        const QByteArray notes = i % 1000 == 500 ? QByteArray(300000 + i, char(i)) : QByteArray::number(i * 7919);
        table.Rows.push_back(Row({PacketValue(int64_t{i}), PacketValue(notes), PacketValue(u"nome %1"_s.arg(i))}));
    }
    return WriteBinaryDataPacket(table);
}

// What reading from a stream a piece at a time gives, or its error.
QString ReadFromStream(TStream& stream, TPacketTable& table)
{
    try {
        TPacketCollector collector;
        ReadDataPacket(stream, collector);
        table = std::move(collector.Table);
        return {};
    } catch (const EDBClient& error) {
        return error.Message();
    }
}

QString ReadInPlace(const QByteArray& bytes, TPacketTable& table)
{
    try {
        table = ReadBinaryDataPacket(bytes);
        return {};
    } catch (const EDBClient& error) {
        return error.Message();
    }
}

// A packet read from a file a piece at a time is the packet read from its
// bytes; cut anywhere, both readers give the same error.
TEST(DataPacketBinary, AFileIsReadAPieceAtATimeWithTheSameResults)
{
    for (const QByteArray& packet : {LargePacket(), WriteBinaryDataPacket(NestedWithLog())}) {
        const QString path = TestOutput::FilePath(u"packet.cds"_s);
        const auto cuts = {packet.size(), packet.size() - 1, packet.size() / 2, qsizetype{300000}, qsizetype{30}};
        for (qsizetype size : cuts) {
            SCOPED_TRACE(size);
            {
                TFileStream file(path, fmCreate);
                file.WriteBuffer(packet.constData(), std::min(size, packet.size()));
            }
            TFileStream file(path, fmOpenRead);
            TPacketTable streamed;
            TPacketTable inPlace;
            const QString error = ReadFromStream(file, streamed);
            EXPECT_EQ(error, ReadInPlace(packet.left(size), inPlace));
            EXPECT_EQ(error.isEmpty(), size >= packet.size());
            EXPECT_TRUE(streamed == inPlace);
        }
    }
}
