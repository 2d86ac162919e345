// The XML form: document structure, escapes, name alterations, value texts,
// the two encodings and the documents a reader must refuse.

#include "platform/data/DataPacket.h"
#include "platform/data/DataPacketXml.h"
#include "platform/rtl/Exceptions.h"

#include <QDate>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include "tests/support/QStringPrint.h"

namespace {

using namespace Qt::StringLiterals;
using TRows = std::vector<TPacketRow>;

// The row has state 0 and number 1. A test that compares the whole table with what was read back
// also relies on the reader giving these values to a ROW that carries no RowState.
TPacketTable OneValue(const TPacketColumn& column, const TPacketData& value)
{
    TPacketTable table;
    table.Columns = {column};
    table.Rows = {TPacketRow{0, 1, {PacketValue(value)}}};
    return table;
}

// The text of attribute A of the first ROW.
QString RowAttributeText(const QByteArray& xml)
{
    // The search text is 8 characters long, so adding 8 moves from the start of the match to the
    // first character of the value. The value ends at the next quote, which works because a quote
    // inside it is written as &quot;. The result is still escaped, and it is right for UTF-8
    // documents only, since the bytes are decoded as UTF-8.
    const QString text = QString::fromUtf8(xml);
    const qsizetype start = text.indexOf(u"<ROW A=\"") + 8;
    return text.mid(start, text.indexOf(u'"', start) - start);
}

// Ends in CR LF, which the writer puts between the declaration and the root element. The
// comparison in the structure test is exact, so the line break counts.
const QString Declaration = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"_s;

TEST(DataPacketXml, WritesTheDocumentStructure)
{
    TPacketColumn detail = PacketColumn("DADOSFORNEC", pfkNested, 0);
    detail.Children = {PacketColumn("CODIF", pfkInteger, 4), StringPacketColumn("NOME", pfkString, 50)};
    // A nested column has table properties of its own. This log is therefore expected in the
    // PARAMS inside the FIELD of the column, as "2 1 8", apart from the log of the outer table.
    SetChangeLog(detail.TableProperties, {{2, 1, pckModify}});
    TPacketTable table;
    table.Columns = {StringPacketColumn("TITULO", pfkString, 400), detail};
    // Two states of one supplier: row 1 as it was and row 2 as modified, tied together by the log
    // entry {2, 1, pckModify}. The null name in row 2 must leave the NOME attribute out
    // altogether, not write it empty.
    const TRows suppliers{TPacketRow{prsOriginal, 1, {PacketValue(int64_t{12}), PacketValue(u"A & B"_s)}},
                          TPacketRow{prsModified, 2, {PacketValue(int64_t{12}), PacketNull()}}};
    // The line break has to come out as &#013;&#010;, because an XML parser turns a bare line
    // break in an attribute value into a space and the text would not survive reading.
    table.Rows = {TPacketRow{0, 1, {PacketValue(u"Linha 1\r\nLinha 2"_s), PacketValue(suppliers)}}};
    SetChangeLog(table.Properties, {{1, 1, pckNested}});
    // LCID as a 2-byte integer goes out as a plain attribute of PARAMS. EXTRA needs a PARAM
    // element that names its type, as an attribute alone could not tell the reader what it was.
    table.Properties.push_back(PacketProperty("LCID", pfkInteger, 2, int64_t{1046}));
    table.Properties.push_back(PacketProperty("EXTRA", pfkInteger, 4, int64_t{7}));

    // LINK_FIELD is not among the children given above: the writer adds the hidden column to
    // nested fields and its value to nested rows. The reader has to take it out again, or the
    // table read back would have a third child column. The outer row has state 0 and so no
    // RowState attribute.
    const QString expected =
        Declaration +
        u"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"TITULO\" fieldtype=\"string\" WIDTH=\"400\"/>"
        "<FIELD attrname=\"DADOSFORNEC\" fieldtype=\"nested\"><FIELDS>"
        "<FIELD attrname=\"CODIF\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"NOME\" fieldtype=\"string\" WIDTH=\"50\"/>"
        "<FIELD attrname=\"LINK_FIELD\" fieldtype=\"ui4\" hidden=\"true\" linkfield=\"true\"/>"
        "</FIELDS><PARAMS CHANGE_LOG=\"2 1 8\"/></FIELD></FIELDS>"
        "<PARAMS CHANGE_LOG=\"1 1 64\" LCID=\"1046\">"
        "<PARAM Name=\"EXTRA\" Value=\"7\" Type=\"i4\" Roundtrip=\"True\"/></PARAMS></METADATA>"
        "<ROWDATA><ROW TITULO=\"Linha 1&#013;&#010;Linha 2\"><DADOSFORNEC>"
        "<ROWDADOSFORNEC RowState=\"1\" CODIF=\"12\" NOME=\"A &amp; B\" LINK_FIELD=\"1\"/>"
        "<ROWDADOSFORNEC RowState=\"8\" CODIF=\"12\" LINK_FIELD=\"2\"/>"
        "</DADOSFORNEC></ROW></ROWDATA></DATAPACKET>"_s;
    const QByteArray written = WriteXmlDataPacket(table, true);
    EXPECT_EQ(QString::fromUtf8(written), expected);
    EXPECT_EQ(ReadXmlDataPacket(written), table);
}

TEST(DataPacketXml, EscapesTexts)
{
    // The single-byte expectation is held as bytes, since it has values such as 0x80 and 0xF3 that
    // are not UTF-8 on their own.
    struct TCase {
        QString Value;
        QString Utf8Text;
        QByteArray SingleByteText;
    };
    // The last case shows how the encodings differ. UTF-8 writes all three characters as they are.
    // The single-byte form has a byte for the euro sign, 0x80, but none for the arrow, which
    // becomes &#8594;, nor for the emoji, which becomes the one reference &#128512; for its whole
    // code point and not one for each surrogate.
    const std::vector<TCase> cases = {
        {u"a\tb"_s, u"a&#009;b"_s, "a&#009;b"},
        {u"\n\r"_s, u"&#010;&#013;"_s, "&#010;&#013;"},
        {u"\"aspas\" & 'apóstrofo'"_s, u"&quot;aspas&quot; &amp; &apos;apóstrofo&apos;"_s,
         "&quot;aspas&quot; &amp; &apos;ap\xF3strofo&apos;"},
        {u"<b>\\"_s, u"&lt;b&gt;&#092;"_s, "&lt;b&gt;&#092;"},
        {u"€ → 😀"_s, u"€ → 😀"_s, "\x80 &#8594; &#128512;"},
    };
    const TPacketColumn column = StringPacketColumn("A", pfkWideString, 40);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value.toStdString());
        const TPacketTable table = OneValue(column, c.Value);
        const QByteArray utf8 = WriteXmlDataPacket(table, true);
        EXPECT_EQ(RowAttributeText(utf8), c.Utf8Text);
        const QByteArray singleByte = WriteXmlDataPacket(table, false);
        // Looked for as bytes, because RowAttributeText would decode the document as UTF-8 and
        // spoil the single-byte characters.
        EXPECT_TRUE(singleByte.contains("<ROW A=\"" + c.SingleByteText + "\"/>")) << singleByte.toStdString();
        EXPECT_EQ(ReadXmlDataPacket(utf8), table);
        EXPECT_EQ(ReadXmlDataPacket(singleByte), table);
    }
    // U+0001 and U+FFFF are not allowed in XML 1.0 even as references, and a lone surrogate is no
    // character at all. The writer must throw, as no reader could accept the result.
    for (const QString& unwritable : {u"\x01"_s, QString(QChar(0xD800)), QString(QChar(0xFFFF))}) {
        EXPECT_THROW(WriteXmlDataPacket(OneValue(column, unwritable), true), EEncodingError);
    }
}

TEST(DataPacketXml, ReadsEscapesAsCharacters)
{
    // The declaration names no encoding, so the byte 0xE7 before the closing quote must be read as
    // a single-byte ç, next to the escapes in the same value.
    const QByteArray xml = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"
                           "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                           "<FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"100\"/></FIELDS><PARAMS/></METADATA>"
                           "<ROWDATA><ROW A=\"P&amp;D&#013;&#010;&quot;x&quot; &apos;&#092;&lt;&gt;&#009;\xE7\"/>"
                           "</ROWDATA></DATAPACKET>";
    const TPacketTable table = ReadXmlDataPacket(xml);
    EXPECT_EQ(std::get<QString>(table.Rows.front().Values.front().Data), u"P&D\r\n\"x\" '\\<>\tç"_s);
}

TEST(DataPacketXml, AltersColumnNamesThatCannotBeAttributes)
{
    struct TCase {
        std::vector<QString> Names;
        bool Utf8;
        std::vector<QString> AttrNames;
    };
    // Spaces and some signs turn into underscores. Other names become xF and the position of the
    // column counted from 0: PREÇO is the second column, so xF1, and only in the single-byte form.
    // That also happens to a leading digit, a slash, an empty name and RowState, which rows use
    // for their state. A_B is valid by itself, but "A B" has already taken it, and an element
    // cannot hold one attribute twice.
    const std::vector<TCase> cases = {
        {{u"A B"_s, u"X!#$%()*?"_s}, true, {u"A_B"_s, u"X________"_s}},
        {{u"PREÇO"_s, u"OK"_s}, true, {u"PREÇO"_s, u"OK"_s}},
        {{u"OK"_s, u"PREÇO"_s}, false, {u"OK"_s, u"xF1"_s}},
        {{u"1A"_s, u"A/B"_s, u"RowState"_s, u""_s}, true, {u"xF0"_s, u"xF1"_s, u"xF2"_s, u"xF3"_s}},
        {{u"A B"_s, u"A_B"_s}, true, {u"A_B"_s, u"xF1"_s}},
    };
    for (const TCase& c : cases) {
        TPacketTable table;
        // Filled in step with the columns, since values belong to columns by position.
        TPacketRow row{0, 1, {}};
        for (const QString& name : c.Names) {
            table.Columns.push_back(PacketColumn(name, pfkInteger, 4));
            row.Values.push_back(PacketValue(int64_t{1}));
        }
        table.Rows = {row};
        const QByteArray written = WriteXmlDataPacket(table, c.Utf8);
        // Latin-1 is enough to decode the single-byte form here, as the one accented letter in the
        // names, Ç, has the same code in it.
        const QString text = c.Utf8 ? QString::fromUtf8(written) : QString::fromLatin1(written);
        for (size_t i = 0; i < c.Names.size(); ++i) {
            SCOPED_TRACE(c.Names[i].toStdString());
            const bool altered = c.AttrNames[i] != c.Names[i];
            EXPECT_TRUE(text.contains(u"attrname=\"%1\""_s.arg(c.AttrNames[i])));
            // The true name is written as fieldname exactly when attrname differs from it. That
            // attribute is what lets the reader restore the name, which the comparison after the
            // loop depends on.
            EXPECT_EQ(text.contains(u"fieldname=\"%1\""_s.arg(c.Names[i])), altered);
            EXPECT_TRUE(text.contains(u" %1=\"1\""_s.arg(c.AttrNames[i])));
        }
        EXPECT_EQ(ReadXmlDataPacket(written), table);
    }
}

// Counts days so that 1 January of year 1 is day 1; 4 April 2017 gives 736423. Day 0 is therefore
// no real date, and ValueTexts expects it as 00000000.
int32_t DayNumber(int year, int month, int day)
{
    return static_cast<int32_t>(QDate(year, month, day).toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1);
}

TPacketData Extended(long double value)
{
    // Copies as many leading bytes of the long double as the packet type holds and leaves any
    // padding behind. This needs a platform whose long double is the 80-bit extended format, which
    // the expected text 4E-4951 also assumes.
    TPacketExtended bytes{};
    std::memcpy(bytes.data(), &value, bytes.size());
    return bytes;
}

// Each case is written, its text compared, and then read back. Times end in five digits, two for
// seconds and three for milliseconds: 37230500 is 36000000 + 1200000 + 30000 + 500, so
// 10:20:30500. A date and time at midnight is written as the date alone.
TEST(DataPacketXml, ValueTexts)
{
    QByteArray bytes = QByteArray::fromHex("000102FF");
    // Date and time values are doubles counting milliseconds, so the day number is multiplied by
    // the 86400000 milliseconds of a day and a time of day can simply be added.
    const double day = DayNumber(2017, 4, 4) * 86400000.0;
    struct TCase {
        TPacketColumn Column;
        TPacketData Value;
        QString Text;
        // False for the two doubles that need 17 significant digits, because the text carries 16
        // at most.
        bool Exact = true;  // the text holds the whole value
    };
    // Doubles are plain up to 16 digits before the point, so 1e15 is written out and 1e16 becomes
    // 1E16; small ones change between 0.0001 and 1.5E-5. Decimals keep the leading zeros of their
    // digits, and the scale places the point: "0012345" with scale 3 gives 0012.345, and "05" with
    // scale 2 gives .05 with nothing before the point. A negative offset has both parts negative,
    // -3 and -30, but shows one sign.
    const std::vector<TCase> cases = {
        {PacketColumn("A", pfkDate, 4), DayNumber(2017, 4, 4), u"20170404"_s},
        {PacketColumn("A", pfkDate, 4), int32_t{0}, u"00000000"_s},
        {PacketColumn("A", pfkTime, 4), int32_t{0}, u"00:00:00000"_s},
        {PacketColumn("A", pfkTime, 4), int32_t{37230500}, u"10:20:30500"_s},
        {PacketColumn("A", pfkDateTime, 8), day, u"20170404"_s},
        {PacketColumn("A", pfkDateTime, 8), day + 37230500, u"20170404T10:20:30500"_s},
        {PacketColumn("A", pfkFloat, 8), 0.1, u"0.1"_s},
        {PacketColumn("A", pfkFloat, 8), -2.5, u"-2.5"_s},
        {PacketColumn("A", pfkFloat, 8), 0.0, u"0"_s},
        {PacketColumn("A", pfkFloat, 8), 1e-4, u"0.0001"_s},
        {PacketColumn("A", pfkFloat, 8), 1.5e-5, u"1.5E-5"_s},
        {PacketColumn("A", pfkFloat, 8), 1e15, u"1000000000000000"_s},
        {PacketColumn("A", pfkFloat, 8), 1e16, u"1E16"_s},
        {PacketColumn("A", pfkFloat, 8), 1.0 / 3, u"0.3333333333333333"_s},
        {PacketColumn("A", pfkFloat, 8), 12345.678901234567, u"12345.67890123457"_s, false},
        {PacketColumn("A", pfkFloat, 8), 0.1 + 0.2, u"0.3"_s, false},
        {PacketColumn("A", pfkFloat, 8), std::numeric_limits<double>::quiet_NaN(), u"NAN"_s},
        {PacketColumn("A", pfkFloat, 8), -std::numeric_limits<double>::infinity(), u"-INF"_s},
        {PacketColumn("A", pfkFloat, 10), Extended(0.1L), u"0.1"_s},
        {PacketColumn("A", pfkFloat, 10), Extended(std::numeric_limits<long double>::denorm_min()), u"4E-4951"_s},
        {PacketColumn("A", pfkFloat, 10), Extended(1e21L), u"1E21"_s},
        {PacketColumn("A", pfkSingle, 4), 0.1f, u"0.1"_s},
        {PacketColumn("A", pfkSingle, 4), 16777216.0f, u"16777216"_s},
        {PacketColumn("A", pfkSingle, 4), 1e8f, u"1E8"_s},
        {PacketColumn("A", pfkBoolean, 2), true, u"TRUE"_s},
        {PacketColumn("A", pfkBoolean, 2), false, u"FALSE"_s},
        {PacketColumn("A", pfkInteger, 8), std::numeric_limits<int64_t>::min(), u"-9223372036854775808"_s},
        {PacketColumn("A", pfkUnsigned, 8), std::numeric_limits<uint64_t>::max(), u"18446744073709551615"_s},
        {PacketColumn("A", pfkFixed, 32), TPacketDecimal{true, "0012345", 3}, u"-0012.345"_s},
        {PacketColumn("A", pfkFixedFMT, 32), TPacketDecimal{false, "05", 2}, u".05"_s},
        {PacketColumn("A", pfkSQLDateTime, 16), TPacketTimeStamp{2017, 4, 4, 0, 0, 0, 0, 0, 0}, u"20170404"_s},
        {PacketColumn("A", pfkSQLDateTime, 16), TPacketTimeStamp{2017, 4, 4, 10, 20, 30, 5, 0, 0},
         u"20170404T10:20:30005"_s},
        {PacketColumn("A", pfkSQLDateTimeOffset, 20), TPacketTimeStamp{2017, 4, 4, 0, 0, 0, 0, -3, -30},
         u"20170404-03:30"_s},
        {PacketColumn("A", pfkSQLDateTimeOffset, 20), TPacketTimeStamp{2017, 4, 4, 1, 2, 3, 0, 5, 45},
         u"20170404T01:02:03000+05:45"_s},
        {BlobPacketColumn("A", "Binary"), bytes, u"AAEC/w=="_s},
        {BlobPacketColumn("A", "Text"), QByteArray("linha\r\n\xE7"), u"linha&#013;&#010;ç"_s},
        {BlobPacketColumn("A", "WideText"), MemoBytes(u"Ω"_s, true), u"Ω"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        const TPacketTable table = OneValue(c.Column, c.Value);
        const QByteArray written = WriteXmlDataPacket(table, true);
        EXPECT_EQ(RowAttributeText(written), c.Text);
        const TPacketData read = ReadXmlDataPacket(written).Rows.front().Values.front().Data;
        // The loss is asserted, not just tolerated: 0.1 + 0.2 is written as 0.3 and must come back
        // as a different double. NaN has its own branch because it is not equal to itself, so
        // comparing the variants would fail although the value was read correctly.
        if (!c.Exact) {
            EXPECT_NE(read, c.Value);
        } else if (const double* value = std::get_if<double>(&read); value && std::isnan(*value)) {
            EXPECT_TRUE(std::isnan(std::get<double>(c.Value)));
        } else {
            EXPECT_EQ(read, c.Value);
        }
    }
}

QByteArray OneFieldDocument(const char* type, const char* value)
{
    // The type and value go in unescaped, so cases must not use quotes, ampersands or angle
    // brackets. WIDTH is present for every type, whether or not the type needs one.
    return QByteArray("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"") + type +
           "\" WIDTH=\"5\"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW A=\"" + value +
           "\"/></ROWDATA></DATAPACKET>";
}

TEST(DataPacketXml, ReadsTypeNamesWithoutRegardToCaseAndRefusesBadValues)
{
    // The refused values each break one rule: 40000 is above the i2 limit of 32767, 20170230 is a
    // day that does not exist, 60000 means 60 seconds, 10:20:30 lacks the milliseconds, a T must
    // be followed by a time, an offset type needs its offset, and i9 is no type. A decimal comma
    // and an empty integer are refused as well.
    const struct {
        const char* Type;
        const char* Value;
        bool Good;
    } cases[] = {
        {"INT", "-5", true},         {"UInt", "5", true},           {"DATETIME", "20170404", true},
        {"Boolean", "true", true},   {"R8", "1e3", true},           {"string.UNI", "ok", true},
        {"i2", "40000", false},      {"ui4", "-1", false},          {"i4", "1.5", false},
        {"i4", "", false},           {"r8", "1,5", false},          {"boolean", "SIM", false},
        {"date", "2017044", false},  {"date", "20170230", false},   {"date", "2017-04-04", false},
        {"time", "24:00:00000", false}, {"time", "10:20:60000", false}, {"time", "10:20:30", false},
        {"dateTime", "20170404T", false}, {"bin.hex", "@@@@", false}, {"fixed", "1.2.3", false},
        {"SQLdateTimeOffset", "20170404", false}, {"i9", "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Value);
        const QByteArray xml = OneFieldDocument(c.Type, c.Value);
        // Accepted cases check only that reading does not throw; what the values become is covered
        // by ValueTexts.
        if (c.Good) {
            EXPECT_NO_THROW(ReadXmlDataPacket(xml));
        } else {
            EXPECT_THROW(ReadXmlDataPacket(xml), EDBClient);
        }
    }
}

TEST(DataPacketXml, ReadsBothDeclarationsAndPartialDocuments)
{
    const QByteArray body = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"string\" "
                            "WIDTH=\"9\"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW A=\"ação\"/></ROWDATA></DATAPACKET>";
    const QString expected = u"ação"_s;
    // The same text recoded to one byte per character. This declaration names no encoding, and
    // that alone tells the reader not to take the bytes as UTF-8.
    const QByteArray singleByte = QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n") +
                                  QString::fromUtf8(body).toLatin1();
    const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n" + body;
    // A document with no declaration at all is read as UTF-8, unlike one whose declaration leaves
    // the encoding out. A UTF-8 byte order mark before the declaration must be skipped.
    for (const QByteArray& document : {singleByte, utf8, "\xEF\xBB\xBF" + utf8, body}) {
        SCOPED_TRACE(document.left(50).toStdString());
        EXPECT_EQ(std::get<QString>(ReadXmlDataPacket(document).Rows.front().Values.front().Data), expected);
    }
    // METADATA may be the root by itself, giving columns and no rows.
    const TPacketTable metadata = ReadXmlDataPacket(
        "<METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS><PARAMS LCID=\"1046\"/></METADATA>");
    EXPECT_EQ(metadata.Columns.size(), 1u);
    EXPECT_TRUE(metadata.Rows.empty());
    // ROWDATA may also stand alone, but without columns its rows can have no attribute besides
    // RowState; an A here would be refused.
    EXPECT_EQ(ReadXmlDataPacket("<ROWDATA><ROW/><ROW RowState=\"4\"/></ROWDATA>").Rows.size(), 2u);
}

TEST(DataPacketXml, ReadsTheEncodingTheMarkOrTheDeclarationNames)
{
    const QString metadata = u"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" "
                             "fieldtype=\"string.uni\" WIDTH=\"9\"/></FIELDS></METADATA>"_s;
    const QString body = metadata + u"<ROWDATA><ROW A=\"ação €\"/></ROWDATA></DATAPACKET>"_s;
    const QString head = u"<?xml version=\"1.0\" encoding=\"%1\"?>"_s;
    // Builds the byte order mark and then two bytes for each UTF-16 unit in the chosen order: ç,
    // U+00E7, is E7 00 in little endian and 00 E7 in big endian. The declaration says just UTF-16,
    // so the reader can learn the order only from the mark.
    auto utf16 = [&](bool littleEndian) {
        QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (QChar c : head.arg(u"UTF-16"_s) + body) {
            const char low = static_cast<char>(c.unicode() & 0xFF);
            const char high = static_cast<char>(c.unicode() >> 8);
            bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
        }
        return bytes;
    };
    const QString latin = u"ação "_s;
    // The last byte, 0x80, tells the two single-byte encodings apart: windows-1252 has the euro
    // sign there, ISO-8859-1 the control character U+0080. The same bytes thus have two expected
    // texts below.
    const QByteArray latinBody = metadata.toLatin1() + "<ROWDATA><ROW A=\"a\xE7\xE3o \x80\"/></ROWDATA></DATAPACKET>";
    struct TCase {
        QByteArray Document;
        QString Text;  // null: refused
    };
    // The refused documents are latinBody declared as UTF-8, where E7 E3 is no valid sequence and
    // must not be replaced silently, an encoding name nobody knows, and a declaration whose
    // encoding has no quoted value.
    const std::vector<TCase> cases = {
        {utf16(true), u"ação €"_s},
        {utf16(false), u"ação €"_s},
        {head.arg(u"windows-1252"_s).toLatin1() + latinBody, u"ação €"_s},
        {head.arg(u"ISO-8859-1"_s).toLatin1() + latinBody, latin + QChar(0x80)},
        {head.arg(u"utf-8"_s).toUtf8() + body.toUtf8(), u"ação €"_s},
        {head.arg(u"UTF-8"_s).toLatin1() + latinBody, QString()},
        {head.arg(u"x-nenhuma"_s).toLatin1() + latinBody, QString()},
        {"<?xml version=\"1.0\" encoding=?>" + latinBody, QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Document.left(60).toStdString());
        // Tests for null and not for empty, since the default QString() marks a refusal.
        if (c.Text.isNull()) {
            EXPECT_THROW(ReadXmlDataPacket(c.Document), EDBClient);
            continue;
        }
        const TPacketTable table = ReadXmlDataPacket(c.Document);
        // Stops the test when no row was read, because front() on an empty vector is undefined.
        ASSERT_EQ(table.Rows.size(), 1u);
        EXPECT_EQ(std::get<QString>(table.Rows.front().Values.front().Data), c.Text);
    }
}

TEST(DataPacketXml, RefusesDocumentsThatAreNoPacket)
{
    // Besides broken XML, these cover the order and nesting of a packet: METADATA comes before
    // ROWDATA, column names are present and unique, and only a column that can have children may
    // hold FIELDS. A row attribute must belong to a column, and RowState must stay below 256. Rows
    // of a nested column D are called ROWD, so ROWX is refused, and D may appear only once in a
    // row.
    const char* documents[] = {
        "",
        "<",
        "<OUTRO/>",
        "<!DOCTYPE DATAPACKET><DATAPACKET/>",
        "<DATAPACKET><METADATA></DATAPACKET>",
        "<DATAPACKET/><DATAPACKET/>",
        "<DATAPACKET><OUTRO/></DATAPACKET>",
        "<DATAPACKET><ROWDATA/><METADATA/></DATAPACKET>",
        "<METADATA><FIELDS><FIELD fieldtype=\"i4\"/></FIELDS></METADATA>",
        "<METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/><FIELD attrname=\"A\" fieldtype=\"i4\"/>"
        "</FIELDS></METADATA>",
        "<METADATA><FIELDS><FIELD attrname=\"S\" fieldtype=\"struct\"/></FIELDS></METADATA>",
        "<METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"><FIELDS/></FIELD></FIELDS></METADATA>",
        "<METADATA><PARAMS><PARAM Name=\"X\" Value=\"1\" Type=\"nested\"/></PARAMS></METADATA>",
        "<METADATA><PARAMS CHANGE_LOG=\"1 x 4\"/></METADATA>",
        "<ROWDATA><ROW A=\"1\"/></ROWDATA>",
        "<ROWDATA><LINHA/></ROWDATA>",
        "<ROWDATA><ROW RowState=\"256\"/></ROWDATA>",
        "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"D\" fieldtype=\"nested\"><FIELDS/></FIELD></FIELDS>"
        "</METADATA><ROWDATA><ROW><D><ROWX/></D></ROW></ROWDATA></DATAPACKET>",
        "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"D\" fieldtype=\"nested\"><FIELDS/></FIELD></FIELDS>"
        "</METADATA><ROWDATA><ROW><D/><D/></ROW></ROWDATA></DATAPACKET>",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        // Plain XML errors must arrive as EDBClient too, so callers have one exception type to
        // catch for a bad document.
        EXPECT_THROW(ReadXmlDataPacket(document), EDBClient);
    }
}

TEST(DataPacketXml, PropertiesKeepTheirTypes)
{
    TPacketColumn column = StringPacketColumn("A", pfkString, 10);
    // These follow the width, which StringPacketColumn has already stored as the first property,
    // so DECIMALS has index 2 and MINVALUE index 3.
    column.Properties.push_back(StringPacketProperty("ORIGIN", "T.A"));
    column.Properties.push_back(PacketProperty("DECIMALS", pfkInteger, 4, int64_t{2}));  // not i2: a PARAM
    column.Properties.push_back(StringPacketProperty("MINVALUE", "a"));
    TPacketTable table;
    table.Columns = {column};
    // The first value is 1 + 32768 = 32769 and goes out as a plain attribute. The others need
    // PARAM elements, and the array types matter there: "IntArray" with an empty Value lets MARCAS
    // come back as an empty array and not as a missing or single value.
    table.Properties = {PacketArrayProperty("DEFAULT_ORDER", pfkUnsigned, 2, {uint64_t{1} | 0x8000}),
                        PacketArrayProperty("PESOS", pfkUnsigned, 2, {uint64_t{3}, uint64_t{4}}),
                        PacketArrayProperty("MARCAS", pfkInteger, 4, {}),
                        PacketProperty("QUANDO", pfkDate, 4, DayNumber(2000, 1, 1))};
    const QString written = QString::fromUtf8(WriteXmlDataPacket(table, true));
    EXPECT_TRUE(written.contains(u"WIDTH=\"10\" ORIGIN=\"T.A\" MINVALUE=\"a\"><PARAM Name=\"DECIMALS\" Value=\"2\" "
                                 "Type=\"i4\" Roundtrip=\"True\"/></FIELD>"_s));
    EXPECT_TRUE(written.contains(u"<PARAMS DEFAULT_ORDER=\"32769\"><PARAM Name=\"PESOS\" Value=\"3 4\" "
                                 "Type=\"ui2Array\" Roundtrip=\"True\"/><PARAM Name=\"MARCAS\" Value=\"\" "
                                 "Type=\"IntArray\" Roundtrip=\"True\"/><PARAM Name=\"QUANDO\" Value=\"20000101\" "
                                 "Type=\"date\" Roundtrip=\"True\"/></PARAMS>"_s));
    const TPacketTable loaded = ReadXmlDataPacket(written.toUtf8());
    // The order survives here because the one property written as an attribute is also the first
    // in the list.
    EXPECT_EQ(loaded.Properties, table.Properties);
    // DECIMALS comes back last, as a PARAM element after the attributes.
    ASSERT_EQ(loaded.Columns[0].Properties.size(), 4u);
    EXPECT_EQ(loaded.Columns[0].Properties[3], column.Properties[2]);
    // MINVALUE moves up from index 3 to 2, since attributes are read before child elements. Column
    // properties can thus change order in a round trip, and comparing the whole lists would fail.
    EXPECT_EQ(loaded.Columns[0].Properties[2], column.Properties[3]);
}

// A property without a name (the binary form holds one) is refused when
// written, of a table or of a column, since it could not be read back.
TEST(DataPacketXml, RefusesToWriteAPropertyWithoutAName)
{
    TPacketTable table;
    table.Properties = {StringPacketProperty("", "x")};
    EXPECT_THROW(WriteXmlDataPacket(table, true), EDBClient);
    // Emptied so that the second exception can come only from the property of the column.
    table.Properties.clear();
    table.Columns = {PacketColumn("A", pfkInteger, 4)};
    table.Columns[0].Properties = {PacketProperty("", pfkInteger, 4, int64_t{1})};
    EXPECT_THROW(WriteXmlDataPacket(table, false), EDBClient);
}

}  // namespace
