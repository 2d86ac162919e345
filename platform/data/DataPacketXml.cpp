/*
 * Converts the packet model to XML text and back. Writing goes through one TXmlWriter: Fields
 * emits the column metadata and returns a layout of attribute names, then rows are pulled one at a
 * time from a TPacketRowSource and written under those names. Reading is a recursive descent over
 * TXmlScanner in TXmlReader: the metadata becomes columns plus a matching read layout, then rows
 * are pushed to a TPacketRowSink, as TPacketRow values or straight into its value target. The sink
 * gets the structure first, then the rows, then the finished table. Both directions count list
 * elements and memory as they go, so an oversized packet stops with an error.
 */
#include "platform/data/DataPacketXml.h"

#include "platform/data/XmlScanner.h"
#include "platform/rtl/Characters.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <QDate>
#include <QSet>
#include <QStringDecoder>
#include <QStringTokenizer>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

// ExtendedValue and ExtendedBytes copy the raw bytes of a long double, so on a platform where that
// type is a plain double or a 128-bit quad the copied bytes would mean another number.
static_assert(std::numeric_limits<long double>::digits == 64, "r10 values need the 80-bit long double");

namespace {

// Bounds the recursion of the writer's Fields and of the reader's Fields, Rows and NestedRows, and
// with it the stack a document can use. The top table is depth 0, so depth 32 still passes and
// depth 33 raises.
constexpr int MaxDepth = 32;
// A dateTime is a day number times this, plus the milliseconds of the day; ParseDateTime builds it
// so and ValueText takes it apart with the same factor.
constexpr int64_t MSecsInDay = 86400000;
// QDate's Julian day of the day before 0001-01-01, so day number 1 is that date.
constexpr qint64 JulianDayZero = 1721425;

// Ties a type name of the XML form to a kind and a size. The writer searches the table by kind and
// size, the reader by name, so one entry serves both directions.
struct TTypeName {
    const char16_t* Name;
    TPacketFieldKind Kind;
    // With 0 the reader settles the size later: Field from the WIDTH property, TypedProperty from
    // the value's own length.
    uint16_t Size;  // 0: any (variable-length and composite kinds)
};

// The first entry of a kind and size is the name written; the others are read.
constexpr TTypeName TypeNames[] = {
    {u"i1", pfkInteger, 1},
    {u"i2", pfkInteger, 2},
    {u"i4", pfkInteger, 4},
    {u"i8", pfkInteger, 8},
    {u"int", pfkInteger, 4},
    {u"ui1", pfkUnsigned, 1},
    {u"ui2", pfkUnsigned, 2},
    {u"ui4", pfkUnsigned, 4},
    {u"ui8", pfkUnsigned, 8},
    {u"uint", pfkUnsigned, 4},
    {u"boolean", pfkBoolean, 2},
    {u"r8", pfkFloat, 8},
    {u"r10", pfkFloat, 10},
    {u"r4", pfkSingle, 4},
    {u"fixed", pfkFixed, 32},
    {u"fixedFMT", pfkFixedFMT, 32},
    {u"date", pfkDate, 4},
    {u"time", pfkTime, 4},
    {u"dateTime", pfkDateTime, 8},
    {u"SQLdateTime", pfkSQLDateTime, 16},
    {u"SQLdateTimeOffset", pfkSQLDateTimeOffset, 20},
    {u"string", pfkString, 0},
    {u"string.uni", pfkWideString, 0},
    {u"bin.hex", pfkBlob, 0},
    {u"struct", pfkStruct, 0},
    {u"array", pfkArray, 0},
    {u"nested", pfkNested, 0},
};

// Takes the first entry that matches, so the order of TypeNames decides what is written: an
// integer of 4 bytes gives "i4", since "int" stands below it. A pair with no entry, such as an
// integer of size 3, raises.
QString TypeName(TPacketFieldKind kind, uint16_t size)
{
    for (const TTypeName& entry : TypeNames)
        if (entry.Kind == kind && (entry.Size == 0 || entry.Size == size))
            return QString::fromUtf16(entry.Name);
    RaisePacketError(QStringLiteral("tipo %1 de tamanho %2 sem nome em XML").arg(kind).arg(size));
}

// Compares without regard to case, so "DATETIME" finds "dateTime". The result points into the
// constant table and needs no release; null means an unknown name, which Field and Param turn into
// an error.
const TTypeName* FindTypeName(QStringView name)
{
    for (const TTypeName& entry : TypeNames)
        if (name.compare(QStringView(entry.Name), Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

// PropertyTypeName appends this to an element type's name and Param cuts it off again, so both
// must keep to the same spelling apart from case.
constexpr QStringView ArraySuffix = u"Array";

// Names a property's type for the Type attribute of a PARAM. An array of 2-byte integers gives
// "i2Array"; Param removes the suffix and looks up "i2".
QString PropertyTypeName(const TPacketProperty& property)
{
    if (!property.IsArray)
        return TypeName(property.Kind, property.Size);
    // TypeName would give "i4" here, so the longer spelling is picked by hand. It still reads
    // back: "IntArray" loses its suffix, and "Int" is found as "int", an integer of size 4.
    if (property.Size == 4 && property.Kind == pfkInteger)
        return QStringLiteral("IntArray");
    if (property.Size == 4 && property.Kind == pfkUnsigned)
        return QStringLiteral("UIntArray");
    return TypeName(property.Kind, property.Size) + ArraySuffix.toString();
}

// ---- Value texts -----------------------------------------------------------

bool IsAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}


// ASCII and U+00A0 to U+00FF have the same number in Windows-1252 and are answered without
// building a string. The rest is looked up: the euro sign U+20AC is in the code page, while a
// character above U+FFFF cannot be.
bool IsWin1252Char(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return true;
    return c <= 0xFFFF && IsWin1252(QString(QChar(static_cast<char16_t>(c))));
}

// For characters that XML 1.0 forbids even as a numeric reference, so there is no escape to fall
// back on. U+0001 is reported as "U+0001", the number padded to four hex digits.
[[noreturn]] void RaiseUnwritable(char32_t c)
{
    throw EEncodingError(QStringLiteral("O caractere U+%1 não pode ser gravado em XML")
                             .arg(static_cast<uint32_t>(c), 4, 16, QLatin1Char('0')));
}

// The reference that stands for a character in texts; empty for the others.
constexpr std::string_view EscapeOf(char32_t c)
{
    // Tab, line feed and carriage return need references because an XML parser turns the literal
    // characters into spaces inside an attribute value, and the values here are written as
    // attributes.
    switch (c) {
    case u'\t': return "&#009;";
    case u'\n': return "&#010;";
    case u'\r': return "&#013;";
    case u'"': return "&quot;";
    case u'&': return "&amp;";
    case u'\'': return "&apos;";
    case u'<': return "&lt;";
    case u'>': return "&gt;";
    case u'\\': return "&#092;";
    default: return {};
    }
}

// The printable ASCII characters that stand as they are, looked up rather
// than asked of EscapeOf for every character of every value.
constexpr std::array<bool, 0x80> PlainAscii = [] {
    // Built at compile time from EscapeOf itself, so the two cannot disagree. Control characters
    // and 0x7F stay false and take the slower path in Escaped, which refuses most controls and
    // lets 0x7F through unchanged.
    std::array<bool, 0x80> plain{};
    for (char16_t c = 0x20; c < 0x7F; ++c)
        plain[c] = EscapeOf(c).empty();
    return plain;
}();

// A document as it is written, in its own encoding (UTF-8, or Windows-1252
// for the single-byte form): no text of the whole document is encoded once
// more at the end.
class TXmlOut {
public:
    explicit TXmlOut(bool utf8) : FUtf8(utf8) {}
    // Appends the bytes as they are, with no escape and no encoding; a value from the packet must
    // go through Escaped or EscapedLatin1 instead.
    TXmlOut& operator+=(std::string_view ascii)
    {
        FBytes.Append(ascii.data(), static_cast<qsizetype>(ascii.size()));
        return *this;
    }
    TXmlOut& operator+=(char ascii)
    {
        *FBytes.Extend(1) = ascii;
        return *this;
    }
    // A name, which needs no escape.
    TXmlOut& operator+=(QStringView text)
    {
        Encoded(text);
        return *this;
    }
    // Writes a tag without attributes. Rows and fields, which carry attributes, write their
    // opening bracket and name themselves and close the tag later.
    void StartTag(QStringView name)
    {
        *this += '<';
        *this += name;
        *this += '>';
    }
    void EndTag(QStringView name)
    {
        *this += "</";
        *this += name;
        *this += '>';
    }
    void Escaped(QStringView text);
    // A text of characters below U+0100, a byte each.
    void EscapedLatin1(std::string_view units);
    // Hands over the buffer at the end of Write, after its size has been checked.
    QByteArray Take() { return FBytes.Take(); }
    // The bytes written so far, in the document's own encoding; Write passes the final figure to
    // the memory check.
    qsizetype Size() const { return FBytes.Size(); }

private:
    void Encoded(QStringView text);

    // Must hold for the whole document, since the declaration written at the top tells a reader
    // one encoding.
    bool FUtf8;
    TPacketBytes FBytes;
};

// Names and numbers are ASCII, a byte a character in either encoding.
void TXmlOut::Encoded(QStringView text)
{
    // ASCII has the same bytes in both encodings, so it is narrowed straight into the output with
    // no temporary array. Numbers, dates and most names end here.
    if (AllUnitsBelow(text, 0x80)) {
        char* bytes = FBytes.Extend(text.size());
        for (qsizetype i = 0; i < text.size(); ++i)
            bytes[i] = static_cast<char>(text[i].unicode());
        return;
    }
    if (!FUtf8) {
        qsizetype bad = 0;
        // AppendWin1252 writes into the underlying array itself, and Resume follows before the
        // result is tested, so it runs whether or not the encoding succeeded.
        const bool encoded = AppendWin1252(text, FBytes.Array(), &bad);
        FBytes.Resume();
        // Escaped turns characters the code page lacks into references beforehand, so this error
        // is for names, which have no such way out. The position left in `bad` lets the message
        // show which character it was.
        if (!encoded)
            throw EEncodingError(QStringLiteral("O caractere U+%1 não existe no código Windows-1252")
                                     .arg(text[bad].unicode(), 4, 16, QLatin1Char('0')));
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    FBytes.Append(utf8.constData(), utf8.size());
}

// Works in runs: characters that may stand are left uncopied until one needs a reference, then the
// run before it is written in one piece. For "a<b" the output gets "a", then "&lt;", then "b". A
// text with nothing to escape is encoded in a single call.
void TXmlOut::Escaped(QStringView text)
{
    const bool singleByte = !FUtf8;
    qsizetype plain = 0;  // where the run of characters written as they stand began
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80 && PlainAscii[unit])
            continue;
        // Printable ASCII that failed the table test above has an escape for certain, so it needs
        // none of the checks made below for controls, surrogates and the code page.
        const bool printableAscii = unit >= 0x20 && unit < 0x7F;
        std::string_view escape = printableAscii ? EscapeOf(unit) : std::string_view();
        char32_t c = unit;
        // Remembered because the next step may move i onto the second half of a surrogate pair;
        // the run before must end ahead of the first half.
        const qsizetype start = i;
        // A valid pair is joined into one code point, so the single-byte form writes U+1F600 as
        // "&#128512;" and not as two references. An unpaired half is kept as it is and refused
        // below.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(unit, text[++i].unicode());
        if (!printableAscii) {
            escape = EscapeOf(c);
            // Tab, line feed and carriage return are below 0x20 too, but have an escape and so
            // pass. What is refused has no form in XML 1.0.
            if (escape.empty() && (c < 0x20 || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF))
                RaiseUnwritable(c);
            // The character stays in the current run, to be encoded along with its neighbours by
            // Encoded.
            if (escape.empty() && (!singleByte || IsWin1252Char(c)))
                continue;
        }
        Encoded(text.mid(plain, start - plain));
        if (escape.empty())
            *this += ("&#" + std::to_string(static_cast<uint32_t>(c)) + ';');
        else
            *this += escape;
        // Here i stands on the last unit of the character just written, the low half for a pair,
        // so the next run begins right after it.
        plain = i + 1;
    }
    Encoded(text.mid(plain));
}

// The counterpart of Escaped for values that are already bytes, sparing the conversion to a
// QString. The same run technique is used: unchanged bytes are copied together, and the others
// break the run.
void TXmlOut::EscapedLatin1(std::string_view units)
{
    size_t plain = 0;  // where the run of bytes written as they stand began
    for (size_t i = 0; i < units.size(); ++i) {
        const auto unit = static_cast<uint8_t>(units[i]);
        // Windows-1252 gives the Latin-1 characters from U+00A0 on their own bytes.
        if (unit < 0x80 ? PlainAscii[unit] : (!FUtf8 && unit >= 0xA0))
            continue;
        *this += units.substr(plain, i - plain);
        plain = i + 1;
        // Reached for UTF-8 alone, since the single-byte form has already kept these bytes. The
        // unit becomes two bytes: 0xE9 gives 0xC3 and 0xA9.
        if (unit >= 0xA0) {
            *this += static_cast<char>(0xC0 | (unit >> 6));
            *this += static_cast<char>(0x80 | (unit & 0x3F));
            continue;
        }
        // What is left is ASCII needing a reference, a control character or U+0080 to U+009F.
        // Sending it through Escaped as a text of one character keeps one set of rules for what is
        // escaped and what is refused.
        const char16_t character = unit;
        Escaped(QStringView(&character, 1));
    }
    *this += units.substr(plain);
}

// Digits and decimal exponent of a float's scientific text ("-1.25e-07").
struct TFloatDigits {
    bool Negative = false;
    // The significant digits without the point, at least one of them. "-1.25e-07" is kept as
    // Negative true, Digits "125" and Exponent -7.
    std::string Digits;
    // The power of ten of the first digit, so removing zeros at the end of Digits does not change
    // it.
    int Exponent = 0;
};

// Expects the output of to_chars in scientific form for a finite value: not empty and with an 'e'
// in it. FloatText keeps NaN and the infinities away from here.
TFloatDigits ParseScientific(const char* first, const char* last)
{
    TFloatDigits result;
    const char* p = first;
    if (*p == '-') {
        result.Negative = true;
        ++p;
    }
    for (; p < last && *p != 'e'; ++p)
        if (*p != '.')
            result.Digits += *p;
    // from_chars does not take a plus sign, so "e+05" is read from "05", while "e-07" is read from
    // the minus.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), last, result.Exponent);
    // One digit is kept in any case, so zero stays "0" instead of becoming an empty text, which
    // ComposeFloat could not take the front of.
    while (result.Digits.size() > 1 && result.Digits.back() == '0')
        result.Digits.pop_back();
    return result;
}

// Plain text unless the exponent is below -4 or reaches the precision, then
// "d.dddE-x", as the C library's %g does.
QString ComposeFloat(const TFloatDigits& number, int precision)
{
    std::string text = number.Negative ? "-" : "";
    const std::string& digits = number.Digits;
    const int exponent = number.Exponent;
    // With a precision of 16, 1e20 is written "1E20" and 0.000000125 is written "1.25E-7"; the
    // point is left out when there is a single digit.
    if (exponent < -4 || exponent >= precision) {
        text += digits.front();
        if (digits.size() > 1)
            text.append(".").append(digits, 1);
        text += 'E' + std::to_string(exponent);
    } else if (exponent < 0) {
        // An exponent of -1 needs no zero after the point, hence the one less. For 0.00012 the
        // exponent is -4, so three zeros go before "12".
        text.append("0.").append(static_cast<size_t>(-exponent - 1), '0').append(digits);
    } else {
        // The number of digits before the point. For 1500 the digits are "15" and the exponent is
        // 3, so four are wanted and two zeros fill up; for 12.5 it is 2, giving "12" and then
        // ".5".
        const auto whole = static_cast<size_t>(exponent + 1);
        text.append(digits, 0, whole).append(whole - std::min(whole, digits.size()), '0');
        if (digits.size() > whole)
            text.append(".").append(digits, whole);
    }
    return QString::fromLatin1(text);
}

template <typename T>
QString FloatText(T value, int precision)
{
    // The words are those from_chars accepts, so ParseNumber reads them back; to_chars would spell
    // them in lower case and ParseScientific could not take them apart.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Ample for the longest case, an 80-bit value: a sign, 21 digits, a point and an exponent of
    // four digits with its sign.
    char buffer[64];
    // Without a precision to_chars gives the shortest text that reads back as the same value, so
    // 0.1 comes out as one digit and not as its binary expansion.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    TFloatDigits number = ParseScientific(buffer, result.ptr);
    // A shortest form longer than the limit is formatted again, rounded. The double
    // 0.30000000000000004 has 17 digits; at a precision of 16 it becomes 3.000000000000000e-01,
    // and with its zeros removed it is written "0.3".
    if (number.Digits.size() > static_cast<size_t>(precision)) {
        // to_chars counts the digits after the point, and one stands before it, hence the one
        // less.
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision - 1);
        number = ParseScientific(buffer, result.ptr);
    }
    return ComposeFloat(number, precision);
}

// The text as bytes, NUL-terminated; a character outside ASCII becomes '?',
// which no number holds.
QVarLengthArray<char, 64> NumberBytes(QStringView text)
{
    // A byte per character keeps offsets in the bytes equal to offsets in the text, which the
    // callers rely on to find the end; the extra byte is for the NUL that strtold_l needs.
    QVarLengthArray<char, 64> bytes(text.size() + 1);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = text[i].unicode() < 0x80 ? static_cast<char>(text[i].unicode()) : '?';
    bytes[text.size()] = '\0';
    return bytes;
}

// A whole text as a number of C syntax ("INF" and "NAN" for floats).
template <typename T>
bool ParseNumber(QStringView text, T& value)
{
    // The whole text must be used up: "12x", "12 " and "+12" are refused, as is a number out of
    // the type's range, such as 70000 for a 16-bit state.
    const auto bytes = NumberBytes(text);
    const char* last = bytes.constData() + text.size();
    const auto result = std::from_chars(bytes.constData(), last, value);
    return result.ec == std::errc() && result.ptr == last && !text.isEmpty();
}

// The library refuses subnormal 80-bit values as out of range; the C library
// reads them, in the "C" locale whatever the process's locale is.
bool ParseNumber(QStringView text, long double& value)
{
    const auto bytes = NumberBytes(text);
    const char* last = bytes.constData() + text.size();
    const auto result = std::from_chars(bytes.constData(), last, value);
    // An out-of-range result covers both ends. strtold_l gives infinity for a number too large,
    // which the finiteness test refuses, and the subnormal value for a very small one; a number
    // below even those comes back as zero and is accepted.
    if (result.ec == std::errc::result_out_of_range && result.ptr == last) {
        // Made at the first such value and kept for the rest of the process, so it is not created
        // anew for each number and has no matching release.
        static const locale_t classic = newlocale(LC_ALL_MASK, "C", nullptr);
        char* end = nullptr;
        const long double tiny = strtold_l(bytes.constData(), &end, classic);
        value = tiny;
        return end == last && std::isfinite(tiny);
    }
    return result.ec == std::errc() && result.ptr == last && !text.isEmpty();
}

// A long double takes more room in memory than its significant bytes; just the bytes the packet
// keeps are copied over a zero, so the padding does not hold leftovers.
long double ExtendedValue(const TPacketExtended& bytes)
{
    long double value = 0;
    std::memcpy(&value, bytes.data(), bytes.size());
    return value;
}

// The inverse of ExtendedValue, with the padding left out, so the same value gives the same packet
// bytes.
TPacketExtended ExtendedBytes(long double value)
{
    TPacketExtended bytes{};
    std::memcpy(bytes.data(), &value, bytes.size());
    return bytes;
}

// Puts the point Scale digits from the right: digits "12345" with Scale 2 give "123.45", and
// digits "5" with Scale 1 give ".5". Expects at least Scale digits, as ParseDecimal leaves them.
QString DecimalText(const TPacketDecimal& value)
{
    const QString digits = QString::fromLatin1(value.Digits);
    QString text = value.Negative ? QStringLiteral("-") : QString();
    const qsizetype whole = digits.size() - value.Scale;
    text += digits.left(whole);
    if (value.Scale > 0)
        text += u'.' + digits.mid(whole);
    return text;
}

// Gathers the digits and counts those after the point: "-12.50" gives Negative, Digits "1250" and
// Scale 2, with the last zero kept so the text comes back the same. There is no exponent form and
// no plus sign.
bool ParseDecimal(QStringView text, TPacketDecimal& value)
{
    value = {};
    if (text.startsWith(u'-')) {
        value.Negative = true;
        text = text.mid(1);
    }
    const qsizetype point = text.indexOf(u'.');
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Just the first point is passed over; a second one fails the digit test and refuses the
        // text.
        if (i == point)
            continue;
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        value.Digits.append(static_cast<char>(text[i].unicode()));
    }
    if (point >= 0) {
        // The limit also keeps the cast below from wrapping, since Scale is a single byte.
        if (text.size() - point - 1 > 63)
            return false;
        value.Scale = static_cast<uint8_t>(text.size() - point - 1);
    }
    return true;
}

// Pads with zeros at the left to the width and does not cut a longer number, so callers must keep
// their parts in range for the fixed-width texts to stay readable.
QString Digits(int64_t value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Day 0 stands for no date and has a text of its own, which ParseDate reads back as 0. Day 1 gives
// "00010101" and day 730120 gives "20000101".
QString DateText(int32_t day)
{
    if (day == 0)
        return QStringLiteral("00000000");
    const QDate date = QDate::fromJulianDay(JulianDayZero + day);
    return Digits(date.year(), 4) + Digits(date.month(), 2) + Digits(date.day(), 2);
}

// Seconds and milliseconds share one field of five digits with no point between them: 13:05 and
// 7250 milliseconds give "13:05:07250".
QString ClockText(int hour, int minute, int msecsOfMinute)
{
    return Digits(hour, 2) + u':' + Digits(minute, 2) + u':' + Digits(msecsOfMinute, 5);
}

// For 47107250 the hour is 13, the minute is 785 modulo 60, which is 5, and 7250 milliseconds are
// left, so the text is "13:05:07250".
QString TimeText(int32_t msecs)
{
    return ClockText(msecs / 3600000, msecs / 60000 % 60, msecs % 60000);
}

// Fixed-width digits at text[from, from + count); -1 when any is no digit.
int DigitsAt(QStringView text, qsizetype from, qsizetype count)
{
    // The length is tested here, so callers may ask for parts of a text that is too short and get
    // -1. They ask for at most five digits, so the int cannot overflow.
    if (from + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return -1;
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return value;
}

// "yyyymmdd" to a day number (0 for "00000000"); -1 when not a date.
int64_t ParseDate(QStringView text)
{
    // Looks at the first eight characters and no further; callers cut the text or check its
    // length. "20000101" gives Julian day 2451545 less the base, which is day 730120.
    const int year = DigitsAt(text, 0, 4);
    const int month = DigitsAt(text, 4, 2);
    const int day = DigitsAt(text, 6, 2);
    if (year == 0 && month == 0 && day == 0)
        return 0;
    // Parts that are no digits came back as -1 and fail here too. Year 0 is refused unless month
    // and day are 0 as well, so "00000101" is no date.
    if (year < 1 || !QDate::isValid(year, month, day))
        return -1;
    return QDate(year, month, day).toJulianDay() - JulianDayZero;
}

// "hh:nn:sssss" to milliseconds; -1 when not a time.
int64_t ParseClock(QStringView text)
{
    // The length comes first, so the two separators can be indexed without running past the end.
    if (text.size() != 11 || text[2] != u':' || text[5] != u':')
        return -1;
    const int hour = DigitsAt(text, 0, 2);
    const int minute = DigitsAt(text, 3, 2);
    const int msecs = DigitsAt(text, 6, 5);
    // The last field must stay below a full minute, so a leap second is refused. A part that is no
    // number is -1 and falls to the lower bounds.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || msecs < 0 || msecs >= 60000)
        return -1;
    // "13:05:07250" gives 785 minutes, 47100000 milliseconds, plus 7250, which is 47107250. The
    // largest result is one less than a day.
    return (hour * 60 + minute) * int64_t{60000} + msecs;
}

// "yyyymmdd" or "yyyymmddThh:nn:sssss" to milliseconds, day 1 = 0001-01-01.
int64_t ParseDateTime(QStringView text)
{
    // Returns -1 for anything malformed; valid values are not negative, so the callers can test
    // for that.
    const int64_t day = text.size() >= 8 ? ParseDate(text.left(8)) : -1;
    if (day < 0)
        return -1;
    // A date alone means midnight, as ValueText writes it: "20000101" gives 730120 times 86400000,
    // which is 63082368000000.
    if (text.size() == 8)
        return day * MSecsInDay;
    // The length test guards the look at character 8, and ParseClock then demands exactly eleven
    // characters after the T.
    const int64_t time = text.size() > 9 && text[8] == u'T' ? ParseClock(text.mid(9)) : -1;
    return time < 0 ? -1 : day * MSecsInDay + time;
}

QString TimeStampText(const TPacketTimeStamp& value, bool withOffset)
{
    QString text = Digits(value.Year, 4) + Digits(value.Month, 2) + Digits(value.Day, 2);
    // A time of zero is left out, so midnight is written as a date alone, and ParseTimeStamp gives
    // zero time parts for it. Fraction is added as milliseconds to the seconds field.
    if (value.Hour || value.Minute || value.Second || value.Fraction)
        text += u'T' + ClockText(value.Hour, value.Minute, value.Second * 1000 + static_cast<int>(value.Fraction));
    // The sign comes from either part because an offset below an hour has no hour to carry it:
    // hour 0 and minute -30 must give "-00:30".
    if (withOffset)
        text += (value.OffsetHour < 0 || value.OffsetMinute < 0 ? u'-' : u'+') +
                Digits(std::abs(value.OffsetHour), 2) + u':' + Digits(std::abs(value.OffsetMinute), 2);
    return text;
}

bool ParseTimeStamp(QStringView text, bool withOffset, TPacketTimeStamp& value)
{
    value = {};
    if (withOffset) {
        // The offset takes the last six characters, such as "-03:30". Cutting it off first leaves
        // a text with the same two shapes as one without an offset.
        if (text.size() < 6)
            return false;
        const QStringView offset = text.right(6);
        const int hours = DigitsAt(offset, 1, 2);
        const int minutes = DigitsAt(offset, 4, 2);
        if ((offset[0] != u'+' && offset[0] != u'-') || offset[3] != u':' || hours < 0 || minutes < 0)
            return false;
        // Both parts take the sign, so "-03:30" becomes -3 and -30 and "-00:30" keeps its
        // direction in the minutes.
        const int sign = offset[0] == u'-' ? -1 : 1;
        value.OffsetHour = static_cast<int16_t>(sign * hours);
        value.OffsetMinute = static_cast<int16_t>(sign * minutes);
        text.chop(6);
    }
    const int year = DigitsAt(text, 0, 4);
    value.Year = static_cast<int16_t>(year);
    value.Month = static_cast<uint16_t>(DigitsAt(text, 4, 2));
    value.Day = static_cast<uint16_t>(DigitsAt(text, 6, 2));
    // The date alone has 8 characters; with a T and the eleven of the clock it has 20. Month and
    // day are not judged here: Value hands the result to DataFitsKind.
    if (year < 0 || (text.size() != 8 && (text.size() != 20 || text[8] != u'T')))
        return false;
    if (text.size() == 20) {
        const int64_t msecs = ParseClock(text.mid(9));
        if (msecs < 0)
            return false;
        // 47107250 is taken apart into hour 13, minute 5, second 7 and fraction 250, the opposite
        // of what TimeStampText puts together.
        value.Hour = static_cast<uint16_t>(msecs / 3600000);
        value.Minute = static_cast<uint16_t>(msecs / 60000 % 60);
        value.Second = static_cast<uint16_t>(msecs / 1000 % 60);
        value.Fraction = static_cast<uint32_t>(msecs % 1000);
    }
    return true;
}

// Expects data to hold the type that goes with the kind, since std::get throws on another one;
// ColumnText and PropertyText ask DataFitsKind before they call.
QString ValueText(TPacketFieldKind kind, uint16_t size, const TPacketData& data)
{
    switch (kind) {
    case pfkInteger:
        return QString::number(std::get<int64_t>(data));
    case pfkUnsigned:
        return QString::number(std::get<uint64_t>(data));
    case pfkBoolean:
        return std::get<bool>(data) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case pfkFloat:
        // The second argument of FloatText is the number of significant digits kept: 21 for the
        // 80-bit value, 16 for a double and 8 for a single.
        if (size == 10)
            return FloatText(ExtendedValue(std::get<TPacketExtended>(data)), 21);
        return FloatText(std::get<double>(data), 16);
    case pfkSingle:
        return FloatText(std::get<float>(data), 8);
    case pfkFixed:
    case pfkFixedFMT:
        return DecimalText(std::get<TPacketDecimal>(data));
    case pfkDate:
        return DateText(std::get<int32_t>(data));
    case pfkTime:
        return TimeText(std::get<int32_t>(data));
    case pfkDateTime: {
        // Rounded once to whole milliseconds before it is split, so a value just short of midnight
        // carries into the next day instead of giving a clock of 24 hours.
        const int64_t msecs = std::llround(std::get<double>(data));
        const auto time = static_cast<int32_t>(msecs % MSecsInDay);
        const QString date = DateText(static_cast<int32_t>(msecs / MSecsInDay));
        return time == 0 ? date : date + u'T' + TimeText(time);
    }
    case pfkString:
    case pfkWideString:
        return std::get<QString>(data);
    // The text is base64, whatever the type's name suggests, and ParseValue decodes it as such. A
    // blob that is a text memo does not come here: ColumnText writes it as readable text.
    case pfkBlob:
        return QString::fromLatin1(std::get<QByteArray>(data).toBase64());
    case pfkSQLDateTime:
    case pfkSQLDateTimeOffset:
        return TimeStampText(std::get<TPacketTimeStamp>(data), kind == pfkSQLDateTimeOffset);
    case pfkStruct:
    case pfkArray:
    case pfkNested:
        break;
    }
    return {};
}

// The value of a text, or monostate when the text is not one of the kind.
TPacketData ParseValue(TPacketFieldKind kind, uint16_t size, QStringView text)
{
    // A text that cannot be read leaves its case by break and reaches the monostate at the end. No
    // error is raised here, so Value can name the column or property it belongs to.
    switch (kind) {
    case pfkInteger:
        if (int64_t value = 0; ParseNumber(text, value))
            return value;
        break;
    case pfkUnsigned:
        if (uint64_t value = 0; ParseNumber(text, value))
            return value;
        break;
    case pfkBoolean:
        if (text.compare(u"TRUE", Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(u"FALSE", Qt::CaseInsensitive) == 0)
            return false;
        break;
    case pfkFloat:
        // The 80-bit value is kept as its raw bytes, so it is parsed as a long double and copied;
        // the other size is held as a double.
        if (size == 10) {
            if (long double value = 0; ParseNumber(text, value))
                return ExtendedBytes(value);
        } else if (double value = 0; ParseNumber(text, value)) {
            return value;
        }
        break;
    case pfkSingle:
        // Parsed straight as a float: going through a double would round twice and could end on
        // the neighbouring value.
        if (float value = 0; ParseNumber(text, value))
            return value;
        break;
    case pfkFixed:
    case pfkFixedFMT:
        if (TPacketDecimal value; ParseDecimal(text, value))
            return value;
        break;
    case pfkDate:
        // ParseDate ignores what follows its eight characters, so the exact length is checked here
        // and "20000101x" is refused.
        if (const int64_t day = text.size() == 8 ? ParseDate(text) : -1; day >= 0)
            return static_cast<int32_t>(day);
        break;
    case pfkTime:
        if (const int64_t msecs = ParseClock(text); msecs >= 0)
            return static_cast<int32_t>(msecs);
        break;
    case pfkDateTime:
        // The double holds the milliseconds exactly: the last day of a four-digit year is near
        // 3.2e14, well within the 53 bits of its mantissa.
        if (const int64_t msecs = ParseDateTime(text); msecs >= 0)
            return static_cast<double>(msecs);
        break;
    case pfkString:
    case pfkWideString:
        return text.toString();
    case pfkBlob: {
        // Tested first because toLatin1 does not report a character it cannot hold.
        if (!IsAscii(text))
            break;
        QByteArray latin = text.toLatin1();
        // Base64 is often wrapped into lines, and the strict decoding below would stop at a space
        // or a line break.
        latin.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
        // Without this option Qt passes over invalid characters and returns whatever the others
        // give, so a damaged blob would be read as a shorter one.
        if (auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors))
            return *decoded;
        break;
    }
    case pfkSQLDateTime:
    case pfkSQLDateTimeOffset:
        if (TPacketTimeStamp value; ParseTimeStamp(text, kind == pfkSQLDateTimeOffset, value))
            return value;
        break;
    case pfkStruct:
    case pfkArray:
    case pfkNested:
        break;
    }
    return {};
}

// ---- Names -------------------------------------------------------------------

bool IsNameStart(QChar c)
{
    // Stricter than XML itself: a colon is refused, and above ASCII just the letters from U+00C0
    // on are taken. The two numbers left out are the multiplication and division signs that stand
    // among the Latin-1 letters. Halves of surrogate pairs are no letters and are refused too.
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
    return u >= 0xC0 && u != 0xD7 && u != 0xF7 && c.isLetter();
}

bool IsNameChar(QChar c)
{
    const char16_t u = c.unicode();
    if (IsNameStart(c) || (u >= u'0' && u <= u'9') || u == u'-' || u == u'.')
        return true;
    // The lower limit keeps out characters such as the superscript two, U+00B2, which Qt counts as
    // a number but XML does not allow in a name.
    return u >= 0xC0 && c.isLetterOrNumber();
}

// An empty text is no name, and testing that first guards the look at its first character.
bool IsXmlName(QStringView name)
{
    if (name.isEmpty() || !IsNameStart(name[0]))
        return false;
    return std::all_of(name.begin(), name.end(), IsNameChar);
}

// Makes an attribute name from a column name. "Valor (R$)" becomes "Valor__R__"; where replacing
// characters is not enough, the zero-based position gives a name, so "1st" at position 3 becomes
// "xF3". Field then writes the real name as fieldname.
QString AlteredName(const QString& name, int position, bool singleByte, const QSet<QString>& used)
{
    QString altered = name;
    for (QChar& c : altered)
        if (QStringView(u" !#$%()*?").contains(c))
            c = u'_';
    // "RowState" is taken by the row's own state attribute, so a column of that name must have
    // another. The single-byte form keeps to ASCII names. A name already used in this table would
    // repeat an attribute.
    if (!IsXmlName(altered) || (singleByte && !IsAscii(altered)) || used.contains(altered) ||
        altered == u"RowState")
        altered = QStringLiteral("xF%1").arg(position);
    // The replacement can clash as well, when an earlier column is really named "xF3"; then there
    // is no second attempt.
    if (used.contains(altered))
        RaisePacketError(QStringLiteral("nomes de colunas repetidos: %1").arg(name));
    return altered;
}

// Field gives these attributes a meaning of its own. The writer therefore sends a property of such
// a name as a PARAM element, and the reader does not take such an attribute as a property. Case
// matters in the comparison.
bool IsReservedFieldAttribute(QStringView name)
{
    for (QStringView reserved : {u"attrname", u"fieldname", u"fieldtype", u"readonly", u"required", u"hidden",
                                 u"linkfield"})
        if (name == reserved)
            return true;
    return false;
}

// The type a reader gives a property written as an attribute of a FIELD
// (column given) or of PARAMS; false when it would not take it as one.
bool AttributePropertyType(const QString& name, const TPacketColumn* column, TPacketFieldKind& kind,
                           uint16_t& size, bool& isArray)
{
    // A name with a type of its own goes first, on a column or in PARAMS.
    if (KnownPropertyType(name, kind, size, isArray))
        return true;
    // In PARAMS an unknown name has no implied type. The writer answers the false with a PARAM
    // element, which states its type; the reader falls back to a string.
    if (!column)
        return false;
    isArray = false;
    // These hold a value of the column, so they take its type: DEFVALUE="5" on an "i4" column is
    // an integer of size 4. A composite column has no such value, and there they are strings like
    // other unknown names.
    const bool ownType = name == u"MINVALUE" || name == u"MAXVALUE" || name == u"DEFVALUE";
    if (ownType && !IsCompositeKind(column->Kind)) {
        kind = column->Kind;
        size = column->Size;
        return true;
    }
    kind = pfkString;
    size = 1;
    return true;
}

// The attribute names a table's rows use, and those of its composite columns.
struct TXmlLayout {
    // Runs parallel to the table's columns, as does Children. With a link column there is one
    // entry more, at the end, which Row uses for the row's number.
    std::vector<QString> Names;
    // Empty for a column that is not composite.
    std::vector<TXmlLayout> Children;

    void Add(const QString& name, TXmlLayout children)
    {
        Names.push_back(name);
        Children.push_back(std::move(children));
    }
};

// ---- Writer ----------------------------------------------------------------

class TXmlWriter {
public:
    // Good for one document: the output and the counts gather over Write and are not reset.
    explicit TXmlWriter(bool utf8) : FUtf8(utf8), FOut(utf8) {}
    QByteArray Write(const TPacketTable& header, TPacketRowSource& rows);

private:
    TXmlLayout Fields(const std::vector<TPacketColumn>& columns, bool link, int depth);
    void Field(const TPacketColumn& column, const QString& attrName, TXmlLayout& layout, int depth);
    void Params(const std::vector<TPacketProperty>& properties);
    void Param(const TPacketProperty& property);
    bool AsAttribute(const TPacketProperty& property, const TPacketColumn* column, QSet<QString>& used) const;
    // Counts an array's elements against what a packet may hold.
    QString PropertyText(const TPacketProperty& property);
    void Attribute(QStringView name, QStringView value);
    void Members(const TPacketColumn& column, const TXmlLayout& layout, const QString& name, const TPacketData& data);
    void MemberRow(const std::vector<TPacketColumn>& columns, const TXmlLayout& layout, const TPacketRow& row,
                   const QString& element);
    void Row(size_t table, const std::vector<TPacketColumn>& columns, const TXmlLayout& layout, const QString& element,
             bool link);
    void NestedRows(size_t table, const TPacketColumn& column, const TXmlLayout& layout, const QString& name);
    QString ColumnText(const TPacketColumn& column, const TPacketData& data) const;
    void CellAttribute(QStringView name, const TPacketColumn& column, const TPacketCell& cell);

    bool FUtf8;
    // Borrowed from the caller and set by Write before the rows are written; Row and NestedRows
    // read through it.
    TPacketRowSource* FSource = nullptr;
    // For a table and a column, the number of the nested table in that column. 0 marks a column
    // that is no nested table, since 0 is the top table's own number.
    std::vector<std::vector<size_t>> FNested;
    TXmlOut FOut;
    // No packet is written that its readers would refuse for its lists or
    // for what it would make in memory.
    TPacketElementCount FElements;
    TPacketMemory FMemory;
};

// The name is written unescaped and must already be a valid one; the value is escaped here, so
// callers pass it raw. The leading space lets attributes follow one another without further care.
void TXmlWriter::Attribute(QStringView name, QStringView value)
{
    FOut += ' ';
    FOut += name;
    FOut += "=\"";
    FOut.Escaped(value);
    FOut += '"';
}

// Counts the property as well as giving its text, so it must be called once for a property that is
// written.
QString TXmlWriter::PropertyText(const TPacketProperty& property)
{
    if (property.IsArray) {
        FElements.Add(property.Values.size());
        FMemory.PropertyElements(property.Values.size());
    }
    FMemory.Properties(1);
    QStringList texts;
    for (const TPacketData& value : property.Values) {
        // Checked before ValueText, whose std::get would otherwise throw an error that does not
        // name the property.
        if (!DataFitsKind(property.Kind, property.Size, value))
            RaisePacketError(QStringLiteral("valor da propriedade %1 não corresponde ao seu tipo").arg(property.Name));
        texts += ValueText(property.Kind, property.Size, value);
    }
    // TypedProperty splits an array at the spaces again; a property that is no array has one
    // value, so nothing is joined.
    return texts.join(u' ');
}

// An attribute carries no type, so a property may be written as one just when the reader would
// infer the same kind, size and shape from the name. Otherwise it goes as a PARAM element with its
// type spelled out.
bool TXmlWriter::AsAttribute(const TPacketProperty& property, const TPacketColumn* column, QSet<QString>& used) const
{
    TPacketFieldKind kind{};
    uint16_t size = 0;
    bool isArray = false;
    // A second property of the same name is turned down as well, because XML does not allow an
    // attribute twice in a tag.
    if (!IsXmlName(property.Name) || !IsAscii(property.Name) || used.contains(property.Name) ||
        property.TypeFlags != 0 || (column && IsReservedFieldAttribute(property.Name)) ||
        !AttributePropertyType(property.Name, column, kind, size, isArray))
        return false;
    // For texts and blobs the size is the width of the length prefix, which the reader works out
    // from the value itself, so a difference there does not matter.
    const bool sameSize = size == property.Size || IsVariableLengthKind(kind);
    if (kind != property.Kind || !sameSize || isArray != property.IsArray)
        return false;
    // Recorded once the property is accepted, so one that goes out as an element does not block
    // the name.
    used.insert(property.Name);
    return true;
}

// The form for a property that cannot be an attribute. One that is no array must hold exactly one
// value; composite kinds have no text and are refused.
void TXmlWriter::Param(const TPacketProperty& property)
{
    if (IsCompositeKind(property.Kind) || (!property.IsArray && property.Values.size() != 1))
        RaisePacketError(QStringLiteral("tipo inválido na propriedade %1").arg(property.Name));
    // A PARAM without a name would not be read back.
    if (property.Name.isEmpty())
        RaisePacketError(QStringLiteral("propriedade sem nome"));
    FOut += "<PARAM";
    Attribute(u"Name", property.Name);
    Attribute(u"Value", PropertyText(property));
    Attribute(u"Type", PropertyTypeName(property));
    Attribute(u"Roundtrip", u"True");
    FOut += "/>";
}

void TXmlWriter::Params(const std::vector<TPacketProperty>& properties)
{
    FOut += "<PARAMS";
    QSet<QString> used;
    // Attributes belong in the start tag and PARAM elements come after it, so the elements are put
    // aside until the tag is closed. On reading, the properties written as attributes therefore
    // come before the others.
    std::vector<const TPacketProperty*> elements;
    for (const TPacketProperty& property : properties) {
        if (AsAttribute(property, nullptr, used))
            Attribute(property.Name, PropertyText(property));
        else
            elements.push_back(&property);
    }
    // An empty list still gives "<PARAMS/>".
    if (elements.empty()) {
        FOut += "/>";
        return;
    }
    FOut += '>';
    for (const TPacketProperty* property : elements)
        Param(*property);
    FOut += "</PARAMS>";
}

// Writes the FIELD elements and returns the attribute names given to them. The rows must use
// exactly these names, as an altered one cannot be told from the column alone.
TXmlLayout TXmlWriter::Fields(const std::vector<TPacketColumn>& columns, bool link, int depth)
{
    if (depth > MaxDepth)
        RaisePacketError(QStringLiteral("tabelas aninhadas em profundidade excessiva"));
    TXmlLayout layout;
    QSet<QString> used;
    FOut += "<FIELDS>";
    // Kept outside the loop because the loop works with a reference to it.
    const TPacketColumn linkColumn = MakeLinkColumn();
    // The link column is not among the model's columns; it comes last, so the positions of the
    // real columns stay the same in the layout.
    const size_t count = columns.size() + (link ? 1 : 0);
    for (size_t i = 0; i < count; ++i) {
        const TPacketColumn& column = i < columns.size() ? columns[i] : linkColumn;
        // The position goes into a replacement name, and the single-byte form asks for ASCII.
        const QString attrName = AlteredName(column.Name, static_cast<int>(i), !FUtf8, used);
        used.insert(attrName);
        TXmlLayout children;
        Field(column, attrName, children, depth);
        layout.Add(attrName, std::move(children));
    }
    FOut += "</FIELDS>";
    return layout;
}

// Writes a column's description: the attributes, then the nested FIELDS and PARAMS, then the
// remaining properties. The layout is filled for a composite column and stays empty for the
// others.
void TXmlWriter::Field(const TPacketColumn& column, const QString& attrName, TXmlLayout& layout, int depth)
{
    const bool composite = IsCompositeKind(column.Kind);
    if (!composite && !IsValidKindSize(column.Kind, column.Size))
        RaisePacketError(QStringLiteral("tipo ou tamanho inválido na coluna %1").arg(column.Name));
    if (column.Kind != pfkNested && composite && column.Children.empty())
        RaisePacketError(QStringLiteral("coluna %1 não tem colunas").arg(column.Name));
    FOut += "<FIELD";
    Attribute(u"attrname", attrName);
    // Left out when the names agree: the reader then takes attrname as the column's name.
    if (attrName != column.Name)
        Attribute(u"fieldname", column.Name);
    Attribute(u"fieldtype", TypeName(column.Kind, column.Size));
    QSet<QString> used;
    std::vector<const TPacketProperty*> elements;
    for (const TPacketProperty& property : column.Properties) {
        if (AsAttribute(property, &column, used))
            Attribute(property.Name, PropertyText(property));
        else
            elements.push_back(&property);
    }
    // A flag is written as "true" when its bit is set and left out otherwise; the reader takes a
    // missing one as clear.
    const std::pair<uint16_t, QStringView> flags[] = {
        {pfaReadOnly, u"readonly"}, {pfaRequired, u"required"}, {pfaHidden, u"hidden"}, {pfaLink, u"linkfield"}};
    for (const auto& [bit, name] : flags)
        if (column.Attributes & bit)
            Attribute(name, u"true");
    // A composite column goes on even without properties, since its columns have still to be
    // written.
    if (!composite && elements.empty()) {
        FOut += "/>";
        return;
    }
    FOut += '>';
    if (composite) {
        // The reader's Field refuses a nested table inside a structure or an array, so it must not
        // be written.
        for (const TPacketColumn& child : column.Children)
            if (column.Kind != pfkNested && child.Kind == pfkNested)
                RaisePacketError(QStringLiteral("tabela aninhada dentro da coluna %1").arg(column.Name));
        // A nested table whose rows need a number gets the link column too, and NestedRows asks
        // the same question when it writes the rows.
        layout = Fields(column.Children, NeedsLinkColumn(column), depth + 1);
    }
    if (column.Kind == pfkNested)
        Params(column.TableProperties);
    for (const TPacketProperty* property : elements)
        Param(*property);
    FOut += "</FIELD>";
}

// The checks come before the conversions because both take the value out with std::get. A blob
// that is a text memo is decoded to readable text, not written as base64.
QString TXmlWriter::ColumnText(const TPacketColumn& column, const TPacketData& data) const
{
    if (!DataFitsKind(column.Kind, column.Size, data))
        RaisePacketError(QStringLiteral("valor da coluna %1 não corresponde ao seu tipo").arg(column.Name));
    bool wide = false;
    if (IsTextMemo(column, &wide))
        return MemoText(std::get<QByteArray>(data), wide);
    return ValueText(column.Kind, column.Size, data);
}

// A cell comes either with Data or with Bytes, a text of one byte per character below U+0100. The
// second kind goes to the output with no QString made of it.
void TXmlWriter::CellAttribute(QStringView name, const TPacketColumn& column, const TPacketCell& cell)
{
    if (cell.Data) {
        Attribute(name, ColumnText(column, *cell.Data));
        return;
    }
    FOut += ' ';
    FOut += name;
    FOut += "=\"";
    FOut.EscapedLatin1(cell.Bytes);
    FOut += '"';
}

// A structure's or an array's value: an element holding a row element for
// each of its rows.
void TXmlWriter::Members(const TPacketColumn& column, const TXmlLayout& layout, const QString& name,
                         const TPacketData& data)
{
    if (!DataFitsKind(column.Kind, 0, data))
        RaisePacketError(QStringLiteral("valor da coluna %1 não corresponde ao seu tipo").arg(column.Name));
    // For a column written as Address the value is an Address element holding ROWAddress elements;
    // the reader expects the same prefix through RowKeys.
    const QString element = QStringLiteral("ROW") + name;
    const auto& rows = std::get<std::vector<TPacketRow>>(data);
    // An array's rows count as list elements and a structure's do not, as in the reader's Rows, so
    // both sides reach the limit for the same packets.
    if (column.Kind == pfkArray)
        FElements.Add(rows.size());
    FMemory.MemberRows(rows.size(), column.Children.size());
    for (const TPacketRow& row : rows)
        MemberRow(column.Children, layout, row, element);
}

void TXmlWriter::MemberRow(const std::vector<TPacketColumn>& columns, const TXmlLayout& layout, const TPacketRow& row,
                           const QString& element)
{
    // The loops below index the values by column, so the counts must agree.
    if (row.Values.size() != columns.size())
        RaisePacketError(QStringLiteral("linha com %1 valores para %2 colunas").arg(row.Values.size()).arg(columns.size()));
    FOut += '<';
    FOut += element;
    bool hasChildren = false;
    for (size_t j = 0; j < columns.size(); ++j) {
        // A value that is null or not set is left out; there is no text that would stand for it.
        if (row.Values[j].Status != pvsValue)
            continue;
        if (IsCompositeKind(columns[j].Kind))
            hasChildren = true;
        else
            Attribute(layout.Names[j], ColumnText(columns[j], row.Values[j].Data));
    }
    // The simple values went out as attributes in the first pass; a second pass is needed just
    // when some composite column has a value, as its element must follow the closed start tag.
    if (!hasChildren) {
        FOut += "/>";
        return;
    }
    FOut += '>';
    for (size_t j = 0; j < columns.size(); ++j) {
        if (row.Values[j].Status != pvsValue || !IsCompositeKind(columns[j].Kind))
            continue;
        const QString& name = layout.Names[j];
        FOut.StartTag(name);
        Members(columns[j], layout.Children[j], name, row.Values[j].Data);
        FOut.EndTag(name);
    }
    FOut.EndTag(element);
}

// The source's current row of the table.
void TXmlWriter::Row(size_t table, const std::vector<TPacketColumn>& columns, const TXmlLayout& layout,
                     const QString& element, bool link)
{
    // Counted as the program's tables keep them.
    FMemory.Rows(1, PacketTableRowBytes(columns.size() + (link ? 1 : 0)));
    FOut += '<';
    FOut += element;
    // A state of 0 is left out, and the reader starts from 0 when the attribute is missing.
    if (const uint8_t state = FSource->State(table); state != 0)
        Attribute(u"RowState", QString::number(state));
    bool hasChildren = false;
    for (size_t j = 0; j < columns.size(); ++j) {
        // The status is asked for again in the second pass, so the source must stay on this row
        // until Row returns; NestedRows moves other tables on meanwhile.
        if (FSource->Status(table, j) != pvsValue)
            continue;
        if (IsCompositeKind(columns[j].Kind))
            hasChildren = true;
        else
            CellAttribute(layout.Names[j], columns[j], FSource->Value(table, j));
    }
    // The link column stands one past the real columns in the layout, and its value is the number
    // the source gives the row.
    if (link)
        Attribute(layout.Names[columns.size()], QString::number(FSource->Number(table)));
    if (!hasChildren) {
        FOut += "/>";
        return;
    }
    FOut += '>';
    // The recursion below reads FNested without changing it, so the reference stays valid.
    const std::vector<size_t>& nested = FNested[table];
    for (size_t j = 0; j < columns.size(); ++j) {
        const TPacketColumn& column = columns[j];
        if (!IsCompositeKind(column.Kind) || FSource->Status(table, j) != pvsValue)
            continue;
        const QString& name = layout.Names[j];
        FOut.StartTag(name);
        // A nested table's rows are pulled from the source one by one. A structure or an array has
        // number 0 here and its value in the cell, which must then have Data.
        if (nested[j] != 0) {
            NestedRows(nested[j], column, layout.Children[j], name);
        } else {
            Members(column, layout.Children[j], name, *FSource->Value(table, j).Data);
        }
        FOut.EndTag(name);
    }
    FOut.EndTag(element);
}

// Called while the source stands on the parent row. BeginRows tells how many rows belong to that
// parent, and then one NextRow goes before each Row.
void TXmlWriter::NestedRows(size_t table, const TPacketColumn& column, const TXmlLayout& layout, const QString& name)
{
    const QString element = QStringLiteral("ROW") + name;
    const bool link = NeedsLinkColumn(column);
    for (size_t i = FSource->BeginRows(table); i > 0; --i) {
        FSource->NextRow(table);
        Row(table, column.Children, layout, element, link);
    }
}

QByteArray TXmlWriter::Write(const TPacketTable& table, TPacketRowSource& rows)
{
    FSource = &rows;
    FNested = PacketTableNumbers(table.Columns);
    // The single-byte form names no encoding; InPlaceEncoding takes a declaration without one as
    // Windows-1252. Adding an encoding here would have to match what TXmlOut writes.
    FOut += FUtf8 ? "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                  : "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n";
    FOut += "<DATAPACKET Version=\"2.0\"><METADATA>";
    // The fields must be written before the rows, since the layout they return names the rows'
    // attributes. The top table has no link column.
    const TXmlLayout layout = Fields(table.Columns, false, 0);
    Params(table.Properties);
    FOut += "</METADATA><ROWDATA>";
    const QString element = QStringLiteral("ROW");
    for (size_t i = rows.Count(); i > 0; --i) {
        rows.NextRow(0);
        Row(0, table.Columns, layout, element, false);
    }
    FOut += "</ROWDATA></DATAPACKET>";
    // Needs the size of the finished document, so it comes last, yet before the bytes are handed
    // out. The reader starts its own count from the size of the document it is given.
    FMemory.Check(static_cast<uint64_t>(FOut.Size()));
    return FOut.Take();
}

// ---- Reader ----------------------------------------------------------------

// The encoding a document's declaration names: null without a declaration or
// without an encoding in it.
QByteArray DeclaredEncoding(const QByteArray& bytes)
{
    // Finds the name by a search within the declaration. A null result and an empty one differ:
    // null means no encoding was named, empty means the word is there but malformed, and
    // InPlaceEncoding takes just the first as the single-byte form.
    const qsizetype end = bytes.indexOf("?>");
    const qsizetype at = end < 0 ? -1 : bytes.left(end).indexOf("encoding");
    if (at < 0)
        return {};
    // The 8 is the length of the word just found.
    const QByteArray rest = bytes.mid(at + 8, end - at - 8).trimmed();
    if (!rest.startsWith('='))
        return "";
    const QByteArray quoted = rest.mid(1).trimmed();
    // The closing quote must be the same character as the opening one. For "UTF-8" in quotes the
    // close is at 6, and the five characters from 1 on are the name.
    const qsizetype close = quoted.isEmpty() ? -1 : quoted.indexOf(quoted[0], 1);
    return close < 0 ? QByteArray("") : quoted.mid(1, close - 1);
}

// The bytes of a document the scanner reads in place: UTF-8 or Windows-1252.
struct TXmlSource {
    // QByteArray shares its data, so bytes read in place are not copied. The scanner looks
    // straight into them, so they must live as long as it does.
    QByteArray Bytes;
    bool Utf8;
};

// The whole document goes through a QString, so this is kept for encodings the scanner cannot read
// in place. The declaration still names the old encoding afterwards; the scanner is told UTF-8 by
// the flag.
QByteArray TranscodedToUtf8(const QByteArray& bytes, const QByteArray& encoding)
{
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid())
        RaisePacketError(QStringLiteral("codificação \"%1\" não suportada").arg(QString::fromLatin1(encoding)));
    const QString text = decoder.decode(bytes);
    // The decoder puts replacement characters where bytes are bad and goes on, so the error must
    // be asked for afterwards.
    if (decoder.hasError())
        RaisePacketError(QStringLiteral("o texto não está na codificação %1").arg(QString::fromLatin1(encoding)));
    return text.toUtf8();
}

// Whether the start of a document tells that its bytes are read in place,
// and then as UTF-8 or not: a byte-order mark, or a declaration with no
// encoding (the single-byte form), UTF-8 or Windows-1252.
std::optional<bool> InPlaceEncoding(const QByteArray& bytes)
{
    // A byte-order mark settles it, whatever a declaration after it may say.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return true;
    // Without a declaration the first bytes do not decide; nullopt leaves that to XmlSource, which
    // has the whole document.
    if (!bytes.startsWith("<?xml"))
        return std::nullopt;
    const QByteArray encoding = DeclaredEncoding(bytes);
    if (encoding.isNull())
        return false;
    const QByteArray name = encoding.toLower();
    if (name == "utf-8" || name == "utf8")
        return true;
    if (name == "windows-1252" || name == "cp1252")
        return false;
    // Another encoding, or a malformed one, must be converted first.
    return std::nullopt;
}

// Without a declaration, bytes that are not UTF-8 are the single-byte form.
TXmlSource XmlSource(const QByteArray& bytes)
{
    if (const std::optional<bool> utf8 = InPlaceEncoding(bytes))
        return {bytes, *utf8};
    // UTF-16 is told by its mark, in either byte order.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return {TranscodedToUtf8(bytes, bytes.startsWith("\xFF\xFE") ? "UTF-16LE" : "UTF-16BE"), true};
    // This looks at the whole document, which is why the stream version reads everything first
    // when its opening bytes do not tell the encoding.
    if (!bytes.startsWith("<?xml"))
        return {bytes, TXmlScanner::IsUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))};
    return {TranscodedToUtf8(bytes, DeclaredEncoding(bytes)), true};
}

// Together with std::equal_to<> this allows the map of strings to be searched with a string_view,
// so no std::string is made for an attribute that is looked up.
struct TKeyHash {
    using is_transparent = void;
    // The standard gives a string and a view of the same characters the same hash, which the
    // search depends on.
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

// The reader's view of a table's columns: the attribute names as the
// document's bytes spell them, so a row's attributes are matched without
// being decoded.
struct TXmlReadLayout {
    // The position is the column's position, in this and in the other lists filled by Add. A name
    // the document's encoding cannot spell has an empty key.
    std::vector<std::string> Keys;
    std::vector<std::string> RowKeys;  // "ROW" + key: the rows of a composite column
    std::vector<TXmlReadLayout> Children;
    // The decoded names, by which Field finds a repeated one; keys would not do, as they are empty
    // for names that cannot be spelled.
    QSet<QString> Names;
    std::unordered_map<std::string, int, TKeyHash, std::equal_to<>> Index;
    // The column the attribute at each place of the last row named: rows
    // name their attributes in the same order, as a rule.
    std::vector<int> Hints;
    // Per column: whether it is a text memo, and then whether a wide one;
    // known from its metadata, so not looked up again for every row.
    std::vector<std::optional<bool>> WideMemo;

    // Called once for a column, in the order of the columns, so that an index means the same in
    // the layout and in the column list.
    void Add(const QString& name, std::string key, TXmlReadLayout children, std::optional<bool> wideMemo)
    {
        WideMemo.push_back(wideMemo);
        Names.insert(name);
        // The index is the size before the key is added, so this must come ahead of the push to
        // Keys. An empty key is left out of the map but still takes its place in the lists.
        if (!key.empty())
            Index.emplace(key, static_cast<int>(Keys.size()));
        RowKeys.push_back("ROW" + key);
        Keys.push_back(std::move(key));
        Children.push_back(std::move(children));
        Hints.push_back(-1);
    }

    // -1 for a name that is no column.
    int Find(std::string_view key) const
    {
        const auto found = Index.find(key);
        return found == Index.end() ? -1 : found->second;
    }

    // Tries the column that the attribute at the same place named last time, and goes to the map
    // when the key differs. In rows that name their attributes alike this costs one comparison,
    // with no hash.
    int Find(std::string_view key, size_t place)
    {
        // A row can have more attributes than there are columns, since RowState takes a place too.
        if (place >= Hints.size())
            return Find(key);
        int& hint = Hints[place];
        if (hint < 0 || Keys[static_cast<size_t>(hint)] != key)
            hint = Find(key);
        return hint;
    }
};

class TXmlReader {
public:
    explicit TXmlReader(const QByteArray& bytes);
    // A document read a window at a time: its first bytes, then the input's.
    TXmlReader(TXmlScanner::TInput input, const QByteArray& head, bool utf8, uint64_t unread);
    void Read(TPacketRowSink& sink);

private:
    void ReadDocument(TPacketRowSink& sink);
    [[noreturn]] void Fail(const QString& message) { FXml.Fail(message); }
    // Moves the scanner to the next child and is false at the parent's end tag. Whoever handles a
    // child must read on to that child's own end, or the loop above would take the wrong end tag
    // for its own.
    bool NextChild();
    // The next row of a table of these columns.
    bool NextRow(const std::vector<TPacketColumn>& columns, const TXmlReadLayout& layout);
    std::string_view Name() const { return FXml.Name(); }
    QString NameText() const { return FXml.Decode(FXml.Name()); }
    std::string Key(const QString& name) const;
    void Metadata(TPacketTable& table, TXmlReadLayout& layout);
    void Fields(std::vector<TPacketColumn>& columns, TXmlReadLayout& layout, int depth);
    void Field(std::vector<TPacketColumn>& columns, TXmlReadLayout& layout, int depth);
    void Params(std::vector<TPacketProperty>& properties);
    TPacketProperty Param();
    TPacketProperty AttributeProperty(const QString& name, QStringView text, const TPacketColumn* column);
    TPacketProperty TypedProperty(const QString& name, TPacketFieldKind kind, uint16_t size, bool isArray,
                                  QStringView text);
    TPacketData Value(TPacketFieldKind kind, uint16_t size, QStringView text, const TPacketValueOwner& owner);
    // The header goes to the sink once, before the first row.
    void GiveStructure(TPacketRowSink& sink, const TPacketTable& table);
    void RowData(TPacketTable& table, TXmlReadLayout& layout, TPacketRowSink& sink);
    std::vector<TPacketRow> Rows(std::vector<TPacketColumn>& columns, TXmlReadLayout& layout, std::string_view element,
                                 TPacketFieldKind kind, int depth);
    TPacketRow Row(std::vector<TPacketColumn>& columns, TXmlReadLayout& layout, bool withState, int depth,
                   size_t table = 0);
    // A nested column's rows go to the sink one by one.
    void NestedRows(TPacketColumn& column, TXmlReadLayout& layout, std::string_view element, size_t table,
                    int depth);
    TPacketData ColumnValue(TPacketColumn& column, std::optional<bool> wideMemo,
                            const TXmlScanner::TAttribute& attribute);
    uint8_t RowState(const TXmlScanner::TAttribute& attribute);
    std::vector<TPacketRow> CompositeValue(TPacketColumn& column, TXmlReadLayout& layout, std::string_view element,
                                           int depth);
    // A row read straight into the sink's value target.
    void TargetRow(std::vector<TPacketColumn>& columns, TXmlReadLayout& layout, int depth, size_t table);
    void TargetValue(TPacketColumn& column, std::optional<bool> wideMemo, const TXmlScanner::TAttribute& attribute,
                     size_t table, size_t index);
    bool Latin1Value(const TXmlScanner::TAttribute& attribute, std::string_view& bytes);
    // Whether the column's width refuses the value, which is then left out.
    bool Refused(const TPacketColumn& column, const TXmlScanner::TAttribute& attribute);

    // Declared ahead of FXml because members are built in this order and the scanner is given a
    // view of these bytes.
    TXmlSource FSource;
    TXmlScanner FXml;
    // Shared by the two calls of GiveStructure, so the sink is told the structure a single time.
    bool FStructureGiven = false;
    TPacketRowSink* FSink = nullptr;
    // Points at an object local to RowData and is used while the rows are read.
    TReadRowNumbers* FNumbers = nullptr;
    // Null when rows are to be built as TPacketRow values and handed to the sink whole.
    TPacketValueTarget* FTarget = nullptr;
    // Left as default-made unless the sink asks for texts within their width.
    TPacketWidthBound FBound;
    TPacketElementCount FElements;
    // What the packet makes, counted before it is made: a row of no
    // attributes makes a value of every column all the same.
    TPacketMemory FMemory;
    // A buffer reused from value to value to save allocations. The view that Latin1Value returns
    // may point into it, so it must be used up before the next value.
    std::string FLatin1;
    // The columns of the rows being read, whose widths the scanner asks for.
    const std::vector<TPacketColumn>* FRowColumns = nullptr;
    const TXmlReadLayout* FRowLayout = nullptr;
};

// The memory count starts from the size of the bytes the scanner reads, which after a conversion
// is the UTF-8 size and not that of the caller's bytes.
TXmlReader::TXmlReader(const QByteArray& bytes)
    : FSource(XmlSource(bytes)),
      FXml(std::string_view(FSource.Bytes.constData(), static_cast<size_t>(FSource.Bytes.size())), FSource.Utf8),
      FMemory(static_cast<uint64_t>(FSource.Bytes.size()))
{
}

// FSource holds no bytes here, just the encoding flag, which Key and Latin1Value still need. The
// document's size is taken as the head plus what the input has left.
TXmlReader::TXmlReader(TXmlScanner::TInput input, const QByteArray& head, bool utf8, uint64_t unread)
    : FSource{QByteArray(), utf8},
      FXml(std::move(input), std::string_view(head.constData(), static_cast<size_t>(head.size())), utf8),
      FMemory(static_cast<uint64_t>(head.size()) + unread)
{
    FXml.ExpectBytes(unread);
    // A value past its column's width is refused: it need not be kept while it is read.
    FXml.SetWidths([this](std::string_view name) -> int64_t {
        const int index = FRowLayout ? FRowLayout->Find(name) : -1;
        // 0 means no limit: outside the rows and for a name that is no column. The function keeps
        // the reader's address, so a reader built this way must not be copied or moved.
        return index < 0 ? 0 : FBound.Width((*FRowColumns)[static_cast<size_t>(index)]);
    });
}

bool TXmlReader::NextChild()
{
    switch (FXml.Next()) {
    case TXmlScanner::xtStartElement:
        return true;
    case TXmlScanner::xtEndElement:
        return false;
    case TXmlScanner::xtEndOfDocument:
        break;
    }
    Fail(QStringLiteral("o documento termina antes do esperado"));
}

// The scanner reads a start tag's attributes during this one step, so the columns are set just
// around it. Cleared again, they do not apply to the tags inside the row.
bool TXmlReader::NextRow(const std::vector<TPacketColumn>& columns, const TXmlReadLayout& layout)
{
    FRowColumns = &columns;
    FRowLayout = &layout;
    const bool found = NextChild();
    FRowColumns = nullptr;
    FRowLayout = nullptr;
    return found;
}

// A column's attribute name in the document's encoding; empty when the
// single-byte form cannot spell it, so that no attribute matches it.
std::string TXmlReader::Key(const QString& name) const
{
    // "São" is 53 C3 A3 6F in UTF-8 but 53 E3 6F in Windows-1252, so the key must be made in the
    // document's encoding to match its bytes.
    QByteArray bytes;
    if (FSource.Utf8)
        bytes = name.toUtf8();
    else if (!TryEncodeWin1252(name, bytes))
        return {};
    return bytes.toStdString();
}

TPacketData TXmlReader::Value(TPacketFieldKind kind, uint16_t size, QStringView text,
                              const TPacketValueOwner& owner)
{
    // An unreadable text gives monostate and is put to DataFitsKind like any other value, so both
    // kinds of failure share one message. The text shown is cut to 40 characters.
    TPacketData data = ParseValue(kind, size, text);
    if (!DataFitsKind(kind, size, data))
        Fail(QStringLiteral("valor \"%1\" inválido em %2").arg(text.left(40)).arg(owner.Text()));
    return data;
}

TPacketProperty TXmlReader::TypedProperty(const QString& name, TPacketFieldKind kind, uint16_t size, bool isArray,
                                          QStringView text)
{
    const TPacketValueOwner owner{"propriedade", name};
    // Array elements are split at spaces, which a text element could itself contain, so arrays of
    // variable-length kinds are refused.
    if (IsCompositeKind(kind) || (isArray && IsVariableLengthKind(kind)))
        Fail(QStringLiteral("tipo não suportado na %1").arg(owner.Text()));
    FMemory.Properties(1);
    if (!isArray) {
        TPacketProperty property = PacketProperty(name, kind, size, Value(kind, size, text, owner));
        if (IsVariableLengthKind(kind)) {
            // A wide text counts two bytes a character: 200 characters are 400 bytes and need a
            // length prefix of 2 bytes, where a narrow text of the same length needs 1.
            const auto* string = std::get_if<QString>(&property.Values.front());
            const qsizetype bytes = string ? string->size() * (kind == pfkWideString ? 2 : 1)
                                           : std::get<QByteArray>(property.Values.front()).size();
            property.Size = bytes <= 0xFF ? 1 : bytes <= 0xFFFF ? 2 : 4;
        }
        return property;
    }
    std::vector<TPacketData> values;
    // Several spaces in a row do not make an empty element, and an empty text gives an empty
    // array. Elements are counted one at a time before they are parsed, so an overlong list stops
    // at the limit.
    for (QStringView element : QStringTokenizer(text, u' ', Qt::SkipEmptyParts)) {
        FElements.Add(1);
        FMemory.PropertyElements(1);
        values.push_back(Value(kind, size, element, owner));
    }
    return PacketArrayProperty(name, kind, size, std::move(values));
}

TPacketProperty TXmlReader::AttributeProperty(const QString& name, QStringView text, const TPacketColumn* column)
{
    // The fallback type, for a name of which nothing is known; the result of the call below is
    // therefore not looked at.
    TPacketFieldKind kind = pfkString;
    uint16_t size = 1;
    bool isArray = false;
    AttributePropertyType(name, column, kind, size, isArray);
    return TypedProperty(name, kind, size, isArray, text);
}

TPacketProperty TXmlReader::Param()
{
    QString name;
    QString value;
    QString type;
    // Other attributes, such as the Roundtrip the writer adds, are passed over. They must be read
    // before NextChild, which moves the scanner on.
    for (const TXmlScanner::TAttribute& attribute : FXml.Attributes()) {
        if (attribute.Name == "Name")
            name = FXml.Text(attribute);
        else if (attribute.Name == "Value")
            value = FXml.Text(attribute);
        else if (attribute.Name == "Type")
            type = FXml.Text(attribute);
    }
    // "IntArray" is cut to "Int" and found as a 4-byte integer; without the suffix the type is
    // looked up as it stands.
    const bool isArray = type.endsWith(ArraySuffix, Qt::CaseInsensitive);
    const TTypeName* entry = FindTypeName(isArray ? QStringView(type).chopped(ArraySuffix.size()) : type);
    if (name.isEmpty() || !entry)
        Fail(QStringLiteral("PARAM sem nome ou com tipo \"%1\" desconhecido").arg(type));
    // A PARAM has no content, and this same call reads its end tag, so the caller's loop goes on
    // with the next sibling.
    if (NextChild())
        Fail(QStringLiteral("elemento %1 inesperado em PARAM").arg(NameText()));
    // 1 is a provisional prefix width for texts and blobs; TypedProperty replaces it according to
    // the value's length.
    const uint16_t size = entry->Size == 0 ? 1 : entry->Size;
    return TypedProperty(name, entry->Kind, size, isArray, value);
}

void TXmlReader::Params(std::vector<TPacketProperty>& properties)
{
    // The attributes of the tag are taken before the children, as the scanner holds those of the
    // current tag.
    for (const TXmlScanner::TAttribute& attribute : FXml.Attributes())
        properties.push_back(AttributeProperty(FXml.Decode(attribute.Name), FXml.View(attribute), nullptr));
    while (NextChild()) {
        if (Name() != "PARAM")
            Fail(QStringLiteral("elemento %1 inesperado em PARAMS").arg(NameText()));
        properties.push_back(Param());
    }
}

void TXmlReader::Fields(std::vector<TPacketColumn>& columns, TXmlReadLayout& layout, int depth)
{
    if (depth > MaxDepth)
        Fail(QStringLiteral("tabelas aninhadas em profundidade excessiva"));
    while (NextChild()) {
        if (Name() != "FIELD")
            Fail(QStringLiteral("elemento %1 inesperado em FIELDS").arg(NameText()));
        Field(columns, layout, depth);
    }
}

// Reads one FIELD to its end tag and adds the column and its layout entry together. The steps
// after the loop depend on the child elements, so they cannot be moved ahead of it.
void TXmlReader::Field(std::vector<TPacketColumn>& columns, TXmlReadLayout& layout, int depth)
{
    TPacketColumn column;
    QString attrName;
    QString type;
    // Put aside as texts because the type of MINVALUE and its like is the column's, and fieldtype
    // may come later in the tag.
    std::vector<std::pair<QString, QString>> properties;
    const std::pair<uint16_t, QStringView> flags[] = {
        {pfaReadOnly, u"readonly"}, {pfaRequired, u"required"}, {pfaHidden, u"hidden"}, {pfaLink, u"linkfield"}};
    for (const TXmlScanner::TAttribute& attribute : FXml.Attributes()) {
        const QString name = FXml.Decode(attribute.Name);
        const QString value = FXml.Text(attribute);
        if (name == u"attrname")
            attrName = value;
        else if (name == u"fieldname")
            column.Name = value;
        else if (name == u"fieldtype")
            type = value;
        else if (!IsReservedFieldAttribute(name))
            properties.emplace_back(name, value);
        // Just "true", in whatever case, sets the bit; "false" and other texts leave it clear.
        for (const auto& [bit, flag] : flags)
            if (name == flag && value.compare(u"true", Qt::CaseInsensitive) == 0)
                column.Attributes |= bit;
    }
    const TTypeName* entry = FindTypeName(type);
    // A missing fieldtype leaves an empty text, which no entry matches, so it is refused here as
    // well.
    if (attrName.isEmpty() || !entry || layout.Names.contains(attrName))
        Fail(QStringLiteral("FIELD sem attrname, repetido ou com tipo \"%1\" desconhecido").arg(type));
    if (column.Name.isNull())
        column.Name = attrName;
    column.Kind = entry->Kind;
    column.Size = entry->Size;
    for (const auto& [name, text] : properties)
        column.Properties.push_back(AttributeProperty(name, text, &column));
    TXmlReadLayout children;
    bool seenFields = false;
    bool seenParams = false;
    while (NextChild()) {
        // FIELDS and PARAMS may come once each, and only where the kind has a use for them; a
        // repeated one falls through to the error.
        if (Name() == "FIELDS" && IsCompositeKind(column.Kind) && !seenFields) {
            seenFields = true;
            Fields(column.Children, children, depth + 1);
        } else if (Name() == "PARAMS" && column.Kind == pfkNested && !seenParams) {
            seenParams = true;
            Params(column.TableProperties);
        } else if (Name() == "PARAM") {
            column.Properties.push_back(Param());
        } else {
            Fail(QStringLiteral("elemento %1 inesperado em FIELD").arg(NameText()));
        }
    }
    for (const TPacketColumn& child : column.Children)
        if (column.Kind != pfkNested && child.Kind == pfkNested)
            Fail(QStringLiteral("tabela aninhada dentro da coluna %1").arg(column.Name));
    // A nested table may have no columns, but a structure or an array without them could hold no
    // value.
    if (column.Kind != pfkNested && IsCompositeKind(column.Kind) && column.Children.empty())
        Fail(QStringLiteral("coluna %1 não tem colunas").arg(column.Name));
    if (IsCompositeKind(column.Kind))
        column.Size = 0;
    // WIDTH may come as a PARAM element (a kind other than i2 keeps its kind).
    if (IsVariableLengthKind(column.Kind)) {
        // Looked up after the children, so that both ways of giving the property are covered. A
        // missing width, or one that is no integer, counts as 0.
        const TPacketProperty* width = FindPacketProperty(column.Properties, u"WIDTH");
        int64_t value = 0;
        if (!width || width->Values.size() != 1 || !PacketIntegerValue(width->Values[0], value))
            value = 0;
        // Clamped before it is narrowed to 32 bits, so a huge or negative width in the document
        // cannot wrap into a plausible one.
        column.Size = PacketPrefixWidth(column.Kind, static_cast<int32_t>(std::clamp<int64_t>(value, 0, 0xFFFF)));
    }
    bool wide = false;
    // Depends on the column's properties, so it waits until they are complete. The answer is kept
    // in the layout for the rows.
    const bool memo = IsTextMemo(column, &wide);
    layout.Add(attrName, Key(attrName), std::move(children), memo ? std::optional<bool>(wide) : std::nullopt);
    // Last, because the column is moved from here.
    columns.push_back(std::move(column));
}

// Takes FIELDS and PARAMS in either order, once each, and refuses anything else. Both may be
// missing, which leaves a table without columns.
void TXmlReader::Metadata(TPacketTable& table, TXmlReadLayout& layout)
{
    bool seenFields = false;
    bool seenParams = false;
    while (NextChild()) {
        if (Name() == "FIELDS" && !seenFields) {
            seenFields = true;
            Fields(table.Columns, layout, 0);
        } else if (Name() == "PARAMS" && !seenParams) {
            seenParams = true;
            Params(table.Properties);
        } else {
            Fail(QStringLiteral("elemento %1 inesperado em METADATA").arg(NameText()));
        }
    }
}

// The value of a plain text of a number or a boolean, read from the
// document's bytes as ParseValue reads the decoded text; false for any
// other text or kind, which ParseValue then reads.
bool PlainValue(TPacketFieldKind kind, uint16_t size, std::string_view raw, TPacketData& data)
{
    // The type of the argument picks the number that is parsed; its value is just a starting
    // point. As in ParseNumber, the whole text must be used up, and data is left untouched on
    // failure.
    const auto parse = [raw, &data](auto value) {
        const char* end = raw.data() + raw.size();
        const auto result = std::from_chars(raw.data(), end, value);
        if (raw.empty() || result.ec != std::errc() || result.ptr != end)
            return false;
        data = value;
        return true;
    };
    // Both words are letters: a byte with bit 5 set is one in lower case.
    const auto is = [raw](std::string_view word) {
        return std::equal(raw.begin(), raw.end(), word.begin(), word.end(),
                          [](char a, char b) { return (a | 0x20) == b; });
    };
    switch (kind) {
    case pfkInteger:
        return parse(int64_t{});
    case pfkFloat:
        // The 80-bit size is left to ParseValue, which has the fallback for subnormal values.
        return size == 8 && parse(double{});
    case pfkSingle:
        return parse(float{});
    case pfkBoolean:
        if (is("true") || is("false")) {
            // The words have already been matched, so the length tells them apart: four letters
            // for true, five for false.
            data = raw.size() == 4;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// A value longer than the declared width widens the binary length prefix,
// so every packet read can be written in the binary form: `units` are its
// characters, or its bytes for a blob.
void WidenPrefix(TPacketColumn& column, qsizetype units)
{
    // Grows the prefix and does not shrink it. A wide text of 200 characters is 400 bytes, so a
    // prefix of 1 becomes 2; above 65535 bytes it becomes 4. The change lands in the column list
    // that ReadDocument gives to the sink at the end.
    const qsizetype bytes = units * (column.Kind == pfkWideString ? 2 : 1);
    if (bytes > 0xFFFF)
        column.Size = 4;
    else if (bytes > 0xFF && column.Size == 1)
        column.Size = 2;
}

TPacketData TXmlReader::ColumnValue(TPacketColumn& column, std::optional<bool> wideMemo,
                                    const TXmlScanner::TAttribute& attribute)
{
    TPacketData data;
    // Set for a text memo alone: the column is a blob, but its text stands readable in the
    // document and is turned into the memo's bytes, where other blobs go through base64.
    if (wideMemo) {
        QString text = FXml.Text(attribute);
        // A single-byte memo holding a character its code page lacks (a
        // character reference) stays a text: refusing it would refuse the
        // whole packet; what keeps it decides what becomes of the character.
        if (*wideMemo || IsWin1252(text))
            data = MemoBytes(text, *wideMemo);
        else
            data = std::move(text);
    } else if (column.Kind == pfkString || column.Kind == pfkWideString)
        data = FXml.Text(attribute);
    else
        data = Value(column.Kind, column.Size, FXml.View(attribute), TPacketValueOwner{"coluna", column.Name});
    // A memo can be either a text or bytes at this point, so the type is asked for before its size
    // is taken.
    if (IsVariableLengthKind(column.Kind)) {
        const auto* string = std::get_if<QString>(&data);
        WidenPrefix(column, string ? string->size() : std::get<QByteArray>(data).size());
    }
    return data;
}

// A decoded value is never longer than its bytes: only a value with more
// bytes than its column's width is counted. No code point is more than one
// character on the page, so only a value of more code points than the width
// is decoded to be counted as the page keeps it (a letter typed with its
// accent one character); a long value past its width by code points was
// only counted as it passed, not kept, and is refused by how much untold.
bool TXmlReader::Refused(const TPacketColumn& column, const TXmlScanner::TAttribute& attribute)
{
    // The tests go from cheap to costly: bytes, then code points, then characters counted on the
    // decoded text. With a width of 3, "éàü" is six bytes in UTF-8 but three code points, so it
    // passes at the second test.
    const int64_t width = FBound.Width(column);
    if (width <= 0 || static_cast<int64_t>(FXml.Size(attribute)) <= width || FXml.Length(attribute) <= width)
        return false;
    // A long value beyond the width was not kept, so there is no text left to count.
    if (attribute.Long >= 0)
        return FBound.RefusesUncounted(column);
    return FBound.Refuses(column, CharacterCount(FXml.View(attribute)));
}

uint8_t TXmlReader::RowState(const TXmlScanner::TAttribute& attribute)
{
    // Parsed into 16 bits and then limited to a byte, so 300 fails the second test and 70000
    // already fails the parsing.
    uint16_t state = 0;
    if (!ParseNumber(FXml.View(attribute), state) || state > 0xFF)
        Fail(QStringLiteral("RowState inválido"));
    return static_cast<uint8_t>(state);
}

// A value as Latin-1 bytes, when every character of it is below U+0100 and
// none is in U+0080..U+009F, so the bytes also read the same as
// Windows-1252; false for any other value, which takes the road of the
// decoded text. A plain value is read from the document's bytes.
bool TXmlReader::Latin1Value(const TXmlScanner::TAttribute& attribute, std::string_view& bytes)
{
    // A value with references in it must be decoded first; its characters are then narrowed one by
    // one into the shared buffer.
    if (!attribute.Plain) {
        const QStringView text = FXml.View(attribute);
        FLatin1.resize(static_cast<size_t>(text.size()));
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t unit = text[i].unicode();
            // U+0080 to U+009F are left out because Windows-1252 gives those bytes to other
            // characters.
            if (unit >= 0x100 || (unit >= 0x80 && unit < 0xA0))
                return false;
            FLatin1[static_cast<size_t>(i)] = static_cast<char>(unit);
        }
        bytes = FLatin1;
        return true;
    }
    const std::string_view raw = attribute.Raw;
    const auto high = [](char c) { return static_cast<uint8_t>(c) >= 0x80; };
    const auto first = std::find_if(raw.begin(), raw.end(), high);
    // Plain ASCII, or a single-byte document, needs no copy: the view points into the scanner's
    // bytes. In the single-byte form a byte from 0x80 to 0x9F still sends the value the other way.
    if (first == raw.end() || !FSource.Utf8) {
        bytes = raw;
        return std::none_of(first, raw.end(), [](char c) {
            return static_cast<uint8_t>(c) >= 0x80 && static_cast<uint8_t>(c) <= 0x9F;
        });
    }
    // The ASCII part before the first high byte is copied as one piece, and the rest is decoded
    // byte by byte.
    FLatin1.assign(raw.begin(), first);
    for (auto c = first; c != raw.end(); ++c) {
        const auto lead = static_cast<uint8_t>(*c);
        if (lead < 0x80) {
            FLatin1 += *c;
            continue;
        }
        // Two bytes from U+00A0 to U+00FF: C2 A0..C2 BF, C3 80..C3 BF.
        if ((lead != 0xC2 && lead != 0xC3) || c + 1 == raw.end())
            return false;
        const auto next = static_cast<uint8_t>(*++c);
        // C3 A9 gives 0xC0 from the first byte and 0x29 from the second, together 0xE9. C2 80
        // gives 0x80, which the next test refuses.
        const auto unit = static_cast<unsigned>(((lead & 0x1F) << 6) | (next & 0x3F));
        if ((next & 0xC0) != 0x80 || unit < 0xA0)
            return false;
        FLatin1 += static_cast<char>(unit);
    }
    bytes = FLatin1;
    return true;
}

// The same value the row would hold, given to the target: texts below
// U+0100 as bytes; others, and every other kind, as the row's value, so
// that every error is the row's, raised at the same place.
void TXmlReader::TargetValue(TPacketColumn& column, std::optional<bool> wideMemo,
                             const TXmlScanner::TAttribute& attribute, size_t table, size_t index)
{
    // The cell is left without a value and the row goes on; TargetRow calls RaiseRefused once the
    // row has ended.
    if (Refused(column, attribute))
        return;
    const bool text = column.Kind == pfkString || column.Kind == pfkWideString;
    if (attribute.Long >= 0 && (text || wideMemo)) {
        // A long text was decoded as it was read: it goes on as that one
        // string, to be kept without a copy.
        TPacketData data = FXml.Text(attribute);
        if (IsVariableLengthKind(column.Kind))
            WidenPrefix(column, std::get<QString>(data).size());
        FTarget->Value(table, index, data);
        return;
    }
    std::string_view bytes;
    // A wide memo does not take this path, as its bytes are two to a character.
    if ((text || (wideMemo && !*wideMemo)) && Latin1Value(attribute, bytes)) {
        if (IsVariableLengthKind(column.Kind))
            WidenPrefix(column, static_cast<qsizetype>(bytes.size()));
        if (!bytes.empty())
            FTarget->Text(table, index, bytes);
        return;
    }
    TPacketData data;
    // Three steps: parse the raw bytes, check the result against the kind, and if either fails let
    // ColumnValue start afresh. An invalid value thus gets the error ColumnValue raises for it.
    if (!attribute.Plain || !PlainValue(column.Kind, column.Size, attribute.Raw, data) ||
        !DataFitsKind(column.Kind, column.Size, data))
        data = ColumnValue(column, wideMemo, attribute);
    FTarget->Value(table, index, data);
}

// Gives a row's values to the target as they are read, with no TPacketRow in between. Nested rows
// are read in the midst of it, so the target has rows of several tables open at once, and a nested
// row ends before its parent.
void TXmlReader::TargetRow(std::vector<TPacketColumn>& columns, TXmlReadLayout& layout, int depth, size_t table)
{
    uint8_t state = 0;
    const std::vector<TXmlScanner::TAttribute>& attributes = FXml.Attributes();
    for (size_t place = 0; place < attributes.size(); ++place) {
        const TXmlScanner::TAttribute& attribute = attributes[place];
        if (attribute.Name == "RowState") {
            state = RowState(attribute);
            continue;
        }
        const int index = layout.Find(attribute.Name, place);
        // A composite column's value is an element, so an attribute of its name is as wrong as an
        // unknown one.
        if (index < 0 || IsCompositeKind(columns[index].Kind))
            Fail(QStringLiteral("o atributo %1 não corresponde a nenhuma coluna").arg(FXml.Decode(attribute.Name)));
        TargetValue(columns[index], layout.WideMemo[static_cast<size_t>(index)], attribute, table,
                    static_cast<size_t>(index));
    }
    // Marks the composite columns already met, so a repeated element is refused. It gets its size
    // at the first child element, which spares the allocation for rows without one.
    std::vector<bool> given;
    while (NextChild()) {
        const int index = layout.Find(Name());
        given.resize(columns.size());
        if (index < 0 || !IsCompositeKind(columns[index].Kind) || given[static_cast<size_t>(index)])
            Fail(QStringLiteral("elemento %1 inesperado na linha").arg(NameText()));
        given[static_cast<size_t>(index)] = true;
        TPacketColumn& column = columns[index];
        if (column.Kind == pfkNested) {
            NestedRows(column, layout.Children[index], layout.RowKeys[index],
                       NestedTableNumbers(columns, table)[static_cast<size_t>(index)], depth + 1);
            continue;
        }
        TPacketData data = CompositeValue(column, layout.Children[index], layout.RowKeys[index], depth);
        FTarget->Value(table, static_cast<size_t>(index), data);
    }
    // Comes after the attributes and the child elements, when the row is complete; the number is
    // taken in the order in which rows end.
    FTarget->EndRow(table, state, FNumbers->NextNumber(table));
    FBound.RaiseRefused(*FSink, table, columns);
}

TPacketRow TXmlReader::Row(std::vector<TPacketColumn>& columns, TXmlReadLayout& layout, bool withState, int depth,
                           size_t table)
{
    TPacketRow row;
    // Columns the row does not name keep a default value, so the row has one for each column.
    row.Values.resize(columns.size());
    const std::vector<TXmlScanner::TAttribute>& attributes = FXml.Attributes();
    for (size_t place = 0; place < attributes.size(); ++place) {
        const TXmlScanner::TAttribute& attribute = attributes[place];
        // In a row of a structure or an array the name has no special meaning, and the attribute
        // is refused as an unknown column.
        if (withState && attribute.Name == "RowState") {
            row.State = RowState(attribute);
            continue;
        }
        const int index = layout.Find(attribute.Name, place);
        if (index < 0 || IsCompositeKind(columns[index].Kind))
            Fail(QStringLiteral("o atributo %1 não corresponde a nenhuma coluna").arg(FXml.Decode(attribute.Name)));
        if (!Refused(columns[index], attribute))
            row.Values[index] = PacketValue(
                ColumnValue(columns[index], layout.WideMemo[static_cast<size_t>(index)], attribute));
    }
    while (NextChild()) {
        const int index = layout.Find(Name());
        // A value already set means the element came twice. Nested tables are covered too, because
        // they leave an empty list behind.
        if (index < 0 || !IsCompositeKind(columns[index].Kind) || row.Values[index].Status == pvsValue)
            Fail(QStringLiteral("elemento %1 inesperado na linha").arg(NameText()));
        TPacketColumn& column = columns[index];
        if (column.Kind == pfkNested) {
            NestedRows(column, layout.Children[index], layout.RowKeys[index],
                       NestedTableNumbers(columns, table)[static_cast<size_t>(index)], depth + 1);
            // The nested rows have gone to the sink already; the empty list records that the
            // element was there.
            row.Values[index] = PacketValue(std::vector<TPacketRow>());
            continue;
        }
        row.Values[index] = PacketValue(CompositeValue(column, layout.Children[index], layout.RowKeys[index], depth));
    }
    return row;
}

// The rows of a structure or an array column.
std::vector<TPacketRow> TXmlReader::CompositeValue(TPacketColumn& column, TXmlReadLayout& layout,
                                                   std::string_view element, int depth)
{
    std::vector<TPacketRow> children = Rows(column.Children, layout, element, column.Kind, depth + 1);
    // An array may have any number of rows, none included, but a structure is a single set of
    // values.
    if (column.Kind == pfkStruct && children.size() != 1)
        Fail(QStringLiteral("a coluna %1 deve ter exatamente uma linha").arg(column.Name));
    return children;
}

void TXmlReader::NestedRows(TPacketColumn& column, TXmlReadLayout& layout, std::string_view element, size_t table,
                            int depth)
{
    if (depth > MaxDepth)
        Fail(QStringLiteral("tabelas aninhadas em profundidade excessiva"));
    while (NextRow(column.Children, layout)) {
        // The name must be "ROW" followed by the column's own attribute name, compared as bytes of
        // the document.
        if (Name() != element)
            Fail(QStringLiteral("elemento %1 inesperado; esperava %2").arg(NameText(), FXml.Decode(element)));
        // Counted before the row is built, so a packet of many small rows stops at the limit and
        // not after the memory is taken.
        FMemory.Rows(1, FSink->RowBytes(column.Children.size()));
        if (FTarget) {
            TargetRow(column.Children, layout, depth, table);
            continue;
        }
        TPacketRow row = Row(column.Children, layout, true, depth, table);
        // Numbered before it is handed over, since the sink gets the row as it then stands. This
        // row reaches the sink ahead of its parent, which is still being read.
        FNumbers->Number(table, row);
        FSink->Row(table, row);
        FBound.RaiseRefused(*FSink, table, column.Children);
    }
}

std::vector<TPacketRow> TXmlReader::Rows(std::vector<TPacketColumn>& columns, TXmlReadLayout& layout,
                                         std::string_view element, TPacketFieldKind kind, int depth)
{
    if (depth > MaxDepth)
        Fail(QStringLiteral("tabelas aninhadas em profundidade excessiva"));
    std::vector<TPacketRow> rows;
    while (NextRow(columns, layout)) {
        if (Name() != element)
            Fail(QStringLiteral("elemento %1 inesperado; esperava %2").arg(NameText(), FXml.Decode(element)));
        // The same counts as in the writer's Members, taken row by row because the total is not
        // known beforehand.
        if (kind == pfkArray)
            FElements.Add(1);
        FMemory.MemberRows(1, columns.size());
        rows.push_back(Row(columns, layout, kind == pfkNested, depth));
    }
    return rows;
}

// Called when the rows begin and again at the end of the document, for one that has no ROWDATA;
// the second call does nothing after the first. Prefix widths may still grow while the rows are
// read, and the sink gets the final ones with Finish.
void TXmlReader::GiveStructure(TPacketRowSink& sink, const TPacketTable& table)
{
    if (FStructureGiven)
        return;
    FStructureGiven = true;
    TPacketTable header;
    header.Columns = TReadRowNumbers::ModelColumns(table.Columns);
    header.Properties = table.Properties;
    sink.Structure(header);
}

void TXmlReader::RowData(TPacketTable& table, TXmlReadLayout& layout, TPacketRowSink& sink)
{
    // Must come first: the width settings and the value target are asked of a sink that knows its
    // columns.
    GiveStructure(sink, table);
    if (sink.TextsWithinWidth())
        FBound = TPacketWidthBound(table.Columns, sink.OwnTextWidths());
    TReadRowNumbers numbers(table.Columns);
    FSink = &sink;
    FNumbers = &numbers;
    // Without LINK_FIELD columns a row's number is its place in the order
    // read, and its values can go to the sink's storage as they are read.
    FTarget = numbers.HasLinks() ? nullptr : sink.ValueTarget();
    while (NextRow(table.Columns, layout)) {
        if (Name() != "ROW")
            Fail(QStringLiteral("elemento %1 inesperado; esperava ROW").arg(NameText()));
        FMemory.Rows(1, sink.RowBytes(table.Columns.size()));
        if (FTarget) {
            TargetRow(table.Columns, layout, 0, 0);
            continue;
        }
        TPacketRow row = Row(table.Columns, layout, true, 0);
        numbers.Number(0, row);
        sink.Row(0, row);
        FBound.RaiseRefused(sink, 0, table.Columns);
    }
}

void TXmlReader::Read(TPacketRowSink& sink)
{
    // The scanner checks the bytes as it goes: a load that fails for any
    // reason fails for a bad byte further on, when there is one, as it would
    // have had the whole been checked first.
    try {
        // Kept apart from Read so that one handler covers errors from the scanner, the model and
        // the sink.
        ReadDocument(sink);
    } catch (...) {
        // When this finds a bad byte it raises its own error, which takes the place of the first;
        // otherwise the first goes on to the caller.
        FXml.CheckRest();
        throw;
    }
}

void TXmlReader::ReadDocument(TPacketRowSink& sink)
{
    TPacketTable table;
    TXmlReadLayout layout;
    if (!NextChild())
        Fail(QStringLiteral("documento sem elemento"));
    const std::string_view root = Name();
    // A whole packet, or METADATA or ROWDATA alone as the root. With ROWDATA alone there are no
    // columns, so a row that names a value is refused.
    if (root == "DATAPACKET") {
        bool seenMetadata = false;
        bool seenRows = false;
        while (NextChild()) {
            // The metadata must come before the rows, because the rows are matched against its
            // columns as they are read; after them it is an error.
            if (Name() == "METADATA" && !seenMetadata && !seenRows) {
                seenMetadata = true;
                Metadata(table, layout);
            } else if (Name() == "ROWDATA" && !seenRows) {
                seenRows = true;
                RowData(table, layout, sink);
            } else {
                Fail(QStringLiteral("elemento %1 inesperado em DATAPACKET").arg(NameText()));
            }
        }
    } else if (root == "METADATA") {
        Metadata(table, layout);
    } else if (root == "ROWDATA") {
        RowData(table, layout, sink);
    } else {
        Fail(QStringLiteral("o documento não é um pacote de dados (elemento %1)").arg(NameText()));
    }
    // After the root come only comments, processing instructions and white
    // space: the scanner refuses anything else.
    FXml.Next();
    GiveStructure(sink, table);
    // The columns go out again because reading the rows may have widened their prefixes since the
    // structure was given.
    table.Columns = TReadRowNumbers::ModelColumns(std::move(table.Columns));
    sink.Finish(table);
}

}  // namespace

void ReadXmlDataPacket(const QByteArray& bytes, TPacketRowSink& sink)
{
    TXmlReader(bytes).Read(sink);
}

// Reads the document a window at a time when the first 64 KiB settle its encoding, and otherwise
// gathers all of it and uses the version for bytes.
void ReadXmlDataPacket(TStream& stream, TPacketRowSink& sink)
{
    // The first bytes tell the encoding where a declaration stands within
    // them; a short document, or one that only its whole tells, is read whole.
    constexpr qsizetype HeadSize = qsizetype{64} << 10;
    const auto read = [&stream](char* into, size_t size) {
        // A negative result from the stream counts as nothing read, so it cannot turn into a huge
        // size.
        return static_cast<size_t>(std::max<int64_t>(stream.Read(into, static_cast<int64_t>(size)), 0));
    };
    QByteArray head(HeadSize, Qt::Uninitialized);
    head.resize(static_cast<qsizetype>(read(head.data(), HeadSize)));
    // False when a declaration begins but does not end within the head; the encoding it names
    // could then be missed.
    const bool declared = !head.startsWith("<?xml") || head.contains("?>");
    // A head that is not full is taken as a short document and read to its end below, where the
    // window would bring nothing.
    const std::optional<bool> utf8 = head.size() == HeadSize && declared ? InPlaceEncoding(head) : std::nullopt;
    if (utf8) {
        // The reader's window holds the first bytes now.
        TXmlReader reader(
            read, head, *utf8,
            static_cast<uint64_t>(std::max<int64_t>(stream.GetSize() - stream.GetPosition(), 0)));
        head.clear();
        reader.Read(sink);
        return;
    }
    // Starts at 1 just to enter the loop, which ends when a read brings nothing. A read that
    // brings less than it was asked for does not end it.
    for (size_t got = 1; got > 0;) {
        const qsizetype at = head.size();
        head.resize(at + HeadSize);
        got = read(head.data() + at, HeadSize);
        // Cuts off the room that was not filled, so the bytes stay contiguous and the next piece
        // goes right after them.
        head.resize(at + static_cast<qsizetype>(got));
    }
    ReadXmlDataPacket(head, sink);
}

TPacketTable ReadXmlDataPacket(const QByteArray& bytes)
{
    // A sink that gathers the rows into a table, so both results come from the same reading code.
    TPacketCollector collector;
    ReadXmlDataPacket(bytes, collector);
    return std::move(collector.Table);
}

QByteArray WriteXmlDataPacket(const TPacketTable& table, bool utf8)
{
    // A whole table goes through the common saving routine; the flag just picks which of the two
    // XML formats it is asked for.
    return SaveDataPacket(table, utf8 ? dfXMLUTF8 : dfXML);
}

QByteArray WriteXmlDataPacket(const TPacketTable& header, TPacketRowSource& rows, bool utf8)
{
    // A fresh writer for each document, since its output and counts are not reset. The source must
    // stand before its first row, as Write begins with NextRow.
    return TXmlWriter(utf8).Write(header, rows);
}
