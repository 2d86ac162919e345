/*
 * Turns cell positions, colours, numbers and texts into the strings the workbook's XML holds. A
 * number tries three ways in turn: as a plain integer, from the shortest digits std::to_chars
 * finds, and last through the runtime's general conversion. The two text conversions share one
 * walk over the characters, which settles surrogates, and differ in what they put in place of a
 * forbidden character. Entities are made after that walk.
 */
#include "report/export/ppSmlUtils.h"

#include "platform/rtl/FloatFormat.h"
#include "report/export/ppXMLNode.h"

#include <algorithm>
#include <charconv>
#include <cmath>

QString TppSmlUtils::ColIndexToName(int32_t aCol)
{
    QString name;
    // No letter stands for zero, so 1 is taken off before each division: 28 gives 'B' (27 % 26 =
    // 1), then 27 / 26 = 1 gives 'A', together "AB".
    for (int32_t col = aCol; col > 0; col = (col - 1) / 26)
        name.prepend(QChar(u'A' + (col - 1) % 26));
    return name;
}

QString TppSmlUtils::CellIndexToName(int32_t aCol, int32_t aRow)
{
    return ColIndexToName(aCol) + QString::number(aRow);
}

QString TppSmlUtils::ColorToString6(TColor aColor)
{
    const TColor rgb = ColorToRGB(aColor);
    // TColor keeps red in the lowest byte, so red and blue change places: 0x0000FF, pure red,
    // becomes "FF0000".
    const uint32_t value = uint32_t(rgb & 0xFF) << 16 | uint32_t(rgb & 0xFF00) | uint32_t(rgb >> 16 & 0xFF);
    return QStringLiteral("%1").arg(value, 6, 16, QChar(u'0')).toUpper();
}

QString TppSmlUtils::ColorToString(TColor aColor)
{
    return QStringLiteral("00") + ColorToString6(aColor);
}

namespace {

// The number in the general form of 15 digits, when its shortest exact
// form has at most 15 digits and needs no exponent: rounding to 15 digits
// then gives those digits, so a sheet's amounts skip the long conversion.
// Empty otherwise.
QString ShortGeneralText(double aValue)
{
    constexpr int precision = 15;
    char shortest[32];
    const char* end = std::to_chars(shortest, shortest + sizeof shortest, aValue, std::chars_format::scientific).ptr;
    const char* mark = std::find(static_cast<const char*>(shortest), end, 'e');
    if (mark == end)
        return {};
    char digits[32];
    int count = 0;
    for (const char* c = shortest; c != mark; ++c)
        if (*c >= '0' && *c <= '9')
            digits[count++] = *c;
    int exponent = 0;
    // std::from_chars accepts a minus but no plus sign, so the plus of "e+20" is stepped over.
    std::from_chars(mark + 1 + (mark[1] == '+'), end, exponent);
    // The places before the decimal point.
    const int whole = exponent + 1;
    if (count > precision || whole > precision || whole < -4)
        return {};
    QString text;
    if (aValue < 0)
        text += u'-';
    // With 0.05 the digits are "5" and whole is -1, giving "0." + "0" + "5"; with 1234.5 they are
    // "12345" and 4, giving "1234" + "." + "5".
    if (whole <= 0) {
        text += QLatin1StringView("0.");
        text += QString(-whole, u'0');
        text += QLatin1StringView(digits, count);
    } else if (whole >= count) {
        text += QLatin1StringView(digits, count);
        text += QString(whole - count, u'0');
    } else {
        text += QLatin1StringView(digits, whole);
        text += u'.';
        text += QLatin1StringView(digits + whole, count - whole);
    }
    return text;
}

} // namespace

QString TppSmlUtils::FloatToStr(double aValue)
{
    static const TFormatSettings invariant = TFormatSettings::Invariant();
    // Whole numbers of the usual sizes need no rounding.
    if (std::abs(aValue) < 1e15 && aValue == std::trunc(aValue))
        return QString::number(static_cast<int64_t>(aValue));
    // NaN and the infinities fail the integer test above as well and go straight to the general
    // conversion.
    if (std::isfinite(aValue))
        if (QString text = ShortGeneralText(aValue); !text.isEmpty())
            return text;
    return ::FloatToStr(aValue, invariant);
}

namespace {

bool XmlForbids(char32_t aChar)
{
    return (aChar < 0x20 && aChar != u'\t' && aChar != u'\n') || aChar == 0xFFFE || aChar == 0xFFFF;
}

// The caller has already matched the underscore at aIndex; the length test comes first so that the
// six places after it can be read.
bool IsEscapePattern(const QString& aText, qsizetype aIndex)
{
    if (aIndex + 7 > aText.size() || aText[aIndex + 1] != u'x' || aText[aIndex + 6] != u'_')
        return false;
    for (qsizetype i = aIndex + 2; i < aIndex + 6; ++i)
        if (!isxdigit(aText[i].unicode()) || aText[i].unicode() > 0x7F)
            return false;
    return true;
}

// Lone surrogates as U+FFFD; every other character handed to aAppend.
template <class TAppend> QString EachCharacter(const QString& aText, TAppend aAppend)
{
    // The index handed to aAppend counts in aText, not in the result, so a callback can look ahead
    // in the source.
    QString result;
    result.reserve(aText.size());
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const QChar c = aText[i];
        if (c.isHighSurrogate() && i + 1 < aText.size() && aText[i + 1].isLowSurrogate()) {
            result += c;
            result += aText[++i];
        } else if (c.isSurrogate())
            result += QChar(0xFFFD);
        else
            aAppend(result, c, i);
    }
    return result;
}

} // namespace

QString TppSmlUtils::EncodeString(const QString& aText)
{
    const QString text = EachCharacter(aText, [&aText](QString& aResult, QChar aChar, qsizetype aIndex) {
        // A character 0x07 becomes "_x0007_"; toUpper is meant for the hexadecimal digits, so the
        // x is set back to lower case. A literal "_x0041_" becomes "_x005F_x0041_", which a reader
        // turns back into the literal.
        if (XmlForbids(aChar.unicode()) || aChar == u'\r')
            aResult += QStringLiteral("_x%1_")
                           .arg(aChar.unicode(), 4, 16, QChar(u'0'))
                           .toUpper()
                           .replace(u'X', u'x');
        else if (aChar == u'_' && IsEscapePattern(aText, aIndex))
            aResult += QLatin1String("_x005F_");
        else
            aResult += aChar;
    });
    return TppXMlTextEncoding::Encode(text);
}

QString TppSmlUtils::ValidText(const QString& aText)
{
    return EachCharacter(aText, [](QString& aResult, QChar aChar, qsizetype) {
        aResult += XmlForbids(aChar.unicode()) ? QChar(0xFFFD) : aChar;
    });
}

QString TppSmlUtils::EncodeText(const QString& aText)
{
    return TppXMlTextEncoding::Encode(ValidText(aText));
}
