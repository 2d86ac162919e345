/*
 * Helpers that the PDF renderers share: they spell numbers, colours and strings the way PDF syntax
 * wants them, convert between units, encrypt object data, choose font names and draw borders.
 * Number output meets in AppendValue, which tries a fast exact path and falls back to Qt's
 * conversion. Encryption runs from EncryptString through ObjectKey, which derives a key per
 * object, to Encrypt. Apart from tables built on first use, the functions keep no state between
 * calls.
 */
#include "report/pdf/ppPDFUtils.h"

#include "platform/graphics/Colors.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppUnits.h"
#include "report/pdf/ppPDFCanvas.h"
#include "report/pdf/ppYKRmd5.h"
#include "report/pdf/ppYKRrc4.h"
#include "report/pdf/ppYKRrijndael.h"

#include <QRandomGenerator>
#include <QStringView>

#include <array>
#include <cmath>
#include <cstring>

namespace {

// A rounded factor: 25400 microns give about 72.00004 points instead of 72, so converting back by
// an exact 25400 does not return quite the same number.
constexpr double ppInchPerMicron = 3.93701e-05;

// The decimal digits of a value below 2^50 units of the last decimal, rounded
// from its exact binary value with halves away from zero, in the form
// FormatValue gives; 0 when the value is out of that range. Counting whole
// units keeps the text exact without a general conversion per number; the
// count of decimals is a constant so that the divisions become products.
template <int32_t Decimals> int32_t FixedPointText(double aValue, char* aText)
{
    constexpr uint64_t power = [] {
        uint64_t p = 1;
        for (int32_t i = 0; i < Decimals; ++i)
            p *= 10;
        return p;
    }();
    constexpr auto scale = static_cast<double>(power);
    const double magnitude = std::abs(aValue);
    const double scaled = magnitude * scale;
    // Written as a negation so that NaN fails too. Below 2^50 a double still holds quarters
    // exactly, which the fraction test needs.
    if (!(scaled < 0x1p50))
        return 0;
    // The product is exactly scaled + error, |error| below scaled / 2^52;
    // the rest after its whole units is exact, and so is fraction - 0.5 from
    // a quarter up, so the comparison with a half is made on the exact
    // product. The error is worked out only when it can tip the comparison.
    auto units = static_cast<uint64_t>(scaled);
    const double fraction = scaled - static_cast<double>(units);
    if (fraction >= 0.25) {
        const double above = fraction - 0.5;
        const double bound = scaled * 0x1p-52;
        // 0.125 with two decimals scales to 12.5; above is 0 and so is the error, so it counts as
        // a half and becomes 0.13. 1.005 scales to just under 100.5 and stays below even after the
        // error is added, which gives 1.0.
        if (above > bound || (above >= -bound && above >= -std::fma(magnitude, scale, -scaled)))
            ++units;
    }
    // Returning before the sign is written keeps a tiny negative value from becoming "-0.0".
    if (units == 0) {
        std::memcpy(aText, "0.0", 3);
        return 3;
    }
    char* out = aText;
    if (aValue < 0)
        *out++ = '-';
    uint64_t integer = units / power;
    uint64_t decimals = units % power;
    char digits[20];
    int32_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + integer % 10);
        integer /= 10;
    } while (integer != 0);
    while (count > 0)
        *out++ = digits[--count];
    *out++ = '.';
    // Trailing zeros go, but one decimal stays: 1.5 with three decimals is 1500 units, whose 500
    // shrinks to 5. Writing from the right keeps inner zeros, so 1205 units at two decimals give
    // 12.05.
    int32_t kept = Decimals;
    for (; kept > 1 && decimals % 10 == 0; --kept)
        decimals /= 10;
    for (int32_t i = kept - 1; i >= 0; --i, decimals /= 10)
        out[i] = static_cast<char>('0' + decimals % 10);
    return static_cast<int32_t>(out - aText) + kept;
}

// Picks the compiled version for a count known only at run time. Other counts return 0, which
// sends AppendValue to the general conversion.
int32_t FixedPointText(double aValue, int32_t aDecimals, char* aText)
{
    switch (aDecimals) {
    case 1: return FixedPointText<1>(aValue, aText);
    case 2: return FixedPointText<2>(aValue, aText);
    case 3: return FixedPointText<3>(aValue, aText);
    case 4: return FixedPointText<4>(aValue, aText);
    case 5: return FixedPointText<5>(aValue, aText);
    case 6: return FixedPointText<6>(aValue, aText);
    case 7: return FixedPointText<7>(aValue, aText);
    case 8: return FixedPointText<8>(aValue, aText);
    case 9: return FixedPointText<9>(aValue, aText);
    default: return 0;
    }
}

} // namespace

void TppPDFUtils::WriteLine(TStream& aOutputStream, const QByteArray& aLine)
{
    TppFileDeviceUtils::WriteLine(aOutputStream, aLine);
}

void TppPDFUtils::WriteMem(TStream& aOutputStream, const QByteArray& aBuffer)
{
    TppFileDeviceUtils::WriteMem(aOutputStream, aBuffer);
}

QByteArray TppPDFUtils::AnsiBytes(const QString& aText)
{
    return TppFileDeviceUtils::AnsiBytes(aText);
}

QByteArray TppPDFUtils::FormatValue(double aValue, int32_t aDecimals)
{
    QByteArray text;
    AppendValue(text, aValue, aDecimals);
    return text;
}

void TppPDFUtils::AppendValue(QByteArray& aLine, double aValue, int32_t aDecimals)
{
    // PDF has no spelling for infinity or NaN, so these are written as zero.
    if (!std::isfinite(aValue))
        aValue = 0;
    char fixed[32];
    if (const int32_t length = FixedPointText(aValue, aDecimals, fixed)) {
        AppendBytes(aLine, fixed, length);
        return;
    }
    QByteArray text = QByteArray::number(aValue, 'f', aDecimals);
    // Stops at the digit after the point, so "100.00" becomes "100.0".
    while (text.endsWith('0') && text[text.size() - 2] != '.')
        text.chop(1);
    aLine += text == "-0.0" ? QByteArray("0.0") : text;
}

// Halves go to the even neighbour in the default rounding mode, so 0.125 becomes 0.12 here, while
// FixedPointText would print it as 0.13.
double TppPDFUtils::R2(double aValue)
{
    return std::nearbyint(aValue * 100) / 100;
}

// The sign is split off first so that hours and minutes divide as positive numbers: -210 minutes
// with a colon give "-03:30".
QString TppPDFUtils::UtcOffset(const QDateTime& aDate, QChar aSeparator)
{
    const int32_t offset = aDate.offsetFromUtc() / 60;
    const int32_t minutes = std::abs(offset);
    return (offset < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
           QStringLiteral("%1%2%3")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(aSeparator)
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QByteArray TppPDFUtils::ConvertRGB(TColor aColor)
{
    QByteArray text;
    AppendRGB(text, aColor);
    return text;
}

void TppPDFUtils::AppendRGB(QByteArray& aLine, TColor aColor)
{
    // Every colour operator of a page spells channels: the 256 spellings
    // are made once.
    static const std::array<QByteArray, 256> channels = [] {
        std::array<QByteArray, 256> texts;
        // A channel is its byte over 255, rounded to thousandths: 128 becomes 0.502.
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = FormatValue(std::round(double(i) / 255.0 * 1000) / 1000);
        return texts;
    }();
    // System colours are resolved to real ones first. The lowest byte is red, so the channels come
    // out in the order red, green, blue.
    const TColor rgb = ColorToRGB(aColor);
    AppendBytes(aLine, channels[rgb & 0xFF]);
    aLine += ' ';
    AppendBytes(aLine, channels[(rgb >> 8) & 0xFF]);
    aLine += ' ';
    AppendBytes(aLine, channels[(rgb >> 16) & 0xFF]);
}

double TppPDFUtils::MicronsToPoints(double aMicrons)
{
    return aMicrons * ppInchPerMicron * 72;
}

double TppPDFUtils::PixelsToPoints(double aPixels, double aPixelsPerInch)
{
    return aPixels / aPixelsPerInch * 72;
}

int32_t TppPDFUtils::MicronsToPixels(double aMicrons)
{
    return static_cast<int32_t>(std::nearbyint(ppInchPerMicron * aMicrons * ppScreenPixelsPerInch()));
}

int32_t TppPDFUtils::PointsToPixels(double aPoints)
{
    return static_cast<int32_t>(std::nearbyint(aPoints / 72 * ppScreenPixelsPerInch()));
}

double TppPDFUtils::ScreenPixelsToPoints(double aPixels)
{
    return PixelsToPoints(aPixels, ppScreenPixelsPerInch());
}

// The arrays list dash and gap lengths in turn. The default is an empty array, which returns to a
// solid line after a dashed one.
const char* TppPDFUtils::PenStyle(TPenStyle aStyle)
{
    switch (aStyle) {
    case psDash:
        return "[ 10 4 ] 0 d";
    case psDot:
        return "[ 2 2 ] 0 d";
    case psDashDot:
        return "[ 8 3 2 3 ] 0 d";
    case psDashDotDot:
        return "[ 8 3 2 2 2 3 ] 0 d";
    default:
        return "[] 0 d";
    }
}

QByteArray TppPDFUtils::StrToHex(const QString& aText)
{
    return AnsiBytes(aText).toHex();
}

// Pads to at least four digits and does not cut: 0xE9 gives "00E9", but 0x1F600 gives five digits.
QByteArray TppPDFUtils::Hex4(uint32_t aValue)
{
    return QByteArray::number(aValue, 16).toUpper().rightJustified(4, '0');
}

// Goes by UTF-16 units, so a character beyond the basic plane gives its two surrogates: U+1F600
// becomes "D83DDE00".
QByteArray TppPDFUtils::Utf16Hex(const QString& aText)
{
    QByteArray hex;
    for (const QChar c : aText)
        hex += Hex4(c.unicode());
    return hex;
}

// RC4 output is as long as its input. AES output is longer by the 16-byte vector and the padding,
// so a length written for the object must be taken from the result.
QByteArray TppPDFUtils::Encrypt(const QByteArray& aData, const QByteArray& aKey, TppEncryptionType aEncryptionType)
{
    if (aEncryptionType == etRC4)
        return TppYKR_rc4::Crypt(aKey, aData);
    // AES: a random vector, then the data padded with k bytes of value k.
    const int32_t pad = 16 - aData.size() % 16;
    // The padding is 1 to 16 bytes: 20 bytes of data get 12, and data that already fills its
    // blocks gets a whole block more, so the last byte tells how much to remove.
    const QByteArray padded = aData + QByteArray(pad, static_cast<char>(pad));
    QByteArray iv(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<uint32_t*>(iv.data()), 4);
    TppYKR_rijndael cipher;
    cipher.Init(aKey.constData(), static_cast<uint32_t>(aKey.size() * 8), iv.constData());
    // The vector goes in front unencrypted, because decryption needs it to start.
    return iv + cipher.EncryptString(padded);
}

// Hashes the document key with the low three bytes of the object number, lowest first, and two
// zero bytes for the generation; object 258 adds 02 01 00 00 00. Text and streams must be
// encrypted under the number of the object that holds them, or a reader derives another key.
QByteArray TppPDFUtils::ObjectKey(const TppPDFKey& aKey, int32_t aObjectNumber)
{
    QByteArray input = aKey.EncryptionKey;
    for (int i = 0; i < 3; ++i)
        input += static_cast<char>(aObjectNumber >> (8 * i));
    input += QByteArray(2, '\0');
    if (aKey.EncryptionType == etAES)
        input += "sAlT";
    return TppYKR_md5::Digest(input).left(aKey.KeyLength == kl128Bit ? 16 : 10);
}

// With no document key the data passes through unchanged, so callers need not ask whether
// encryption is on. Empty data stays empty and gets no vector or padding.
QByteArray TppPDFUtils::EncryptString(const QByteArray& aData, const TppPDFKey& aKey, int32_t aObjectNumber)
{
    if (aKey.EncryptionKey.isEmpty() || aData.isEmpty())
        return aData;
    return Encrypt(aData, ObjectKey(aKey, aObjectNumber), aKey.EncryptionType);
}

QByteArray TppPDFUtils::EncryptStream(const QByteArray& aData, const TppPDFKey& aKey, int32_t aObjectNumber)
{
    return EncryptString(aData, aKey, aObjectNumber);
}

QString TppPDFUtils::FontStyleAsString(const TFont& aFont)
{
    const bool bold = aFont.GetStyle().Contains(fsBold);
    const bool italic = aFont.GetStyle().Contains(fsItalic);
    if (bold && italic)
        return QStringLiteral("Bold Italic");
    if (bold)
        return QStringLiteral("Bold");
    if (italic)
        return QStringLiteral("Italic");
    return {};
}

// For TrueType fonts this builds a name from the font's own, with the style after a comma;
// otherwise it maps the font to one of the standard PDF fonts.
QString TppPDFUtils::ProcessFontName(const TFont& aFont, bool aIsTrueType)
{
    const bool bold = aFont.GetStyle().Contains(fsBold);
    const bool italic = aFont.GetStyle().Contains(fsItalic);
    if (aIsTrueType) {
        QString name = aFont.GetName();
        // Capitalising relies on the spaces as word starts, so it comes before they are removed:
        // "comic sans ms" becomes "ComicSansMs". A name without spaces keeps its case.
        if (name.contains(u' ') && !name.isEmpty() && name[0].isLower()) {
            bool upper = true;
            for (QChar& c : name) {
                if (upper)
                    c = c.toUpper();
                upper = c == u' ' || c == u'_';
            }
        }
        name.remove(u' ');
        // Parentheses are delimiters in PDF and can't stand in a name as they are, so they are
        // written as # and their hex code.
        name.replace(u'(', QStringLiteral("#28")).replace(u')', QStringLiteral("#29"));
        name.remove(u'[').remove(u']');
        if (name == QStringLiteral("TIMESNEWROMAN"))
            name = QStringLiteral("TimesNewRoman");
        else if (name == QStringLiteral("ARIAL"))
            name = QStringLiteral("Arial");
        if (bold && italic)
            name += QStringLiteral(",BoldItalic");
        else if (bold)
            name += QStringLiteral(",Bold");
        else if (italic)
            name += QStringLiteral(",Italic");
        return name;
    }
    auto styled = [&](const char* aPlain, const char* aBold, const char* aItalic, const char* aBoth) {
        return QString::fromLatin1(bold && italic ? aBoth : bold ? aBold : italic ? aItalic : aPlain);
    };
    const QString upper = aFont.GetName().toUpper();
    // The tests below are not exclusive, so a later match replaces an earlier one. A name that
    // matches none still holds this value and gets its Times style from the last test.
    QString result = QStringLiteral("Times-Roman");
    if (upper.contains(QStringLiteral("COURIER")))
        result = styled("Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique");
    if (upper.contains(QStringLiteral("WINGDINGS")))
        result = QStringLiteral("ZapfDingbats");
    if (upper.contains(QStringLiteral("ARIAL")))
        result = styled("Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique");
    if (upper.contains(QStringLiteral("TIMES")) || result == QStringLiteral("Times-Roman"))
        result = styled("Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic");
    return result;
}

// Compares the whole name without regard to case: "arial" matches, "Arial Narrow" does not.
bool TppPDFUtils::IsStandardFont(const TFont& aFont)
{
    static const QStringList names{QStringLiteral("COURIER"), QStringLiteral("WINGDINGS"), QStringLiteral("ARIAL"),
                                   QStringLiteral("TIMES"), QStringLiteral("SYMBOL")};
    return names.contains(aFont.GetName().toUpper());
}

// Puts a backslash before the characters that would end or alter a PDF literal string. One pass
// over the source keeps the added backslashes from being escaped again.
QString TppPDFUtils::ProcessText(const QString& aText)
{
    QString result;
    result.reserve(aText.size() + 8);
    for (const QChar c : aText) {
        if (c == u'(' || c == u')' || c == u'\\')
            result += u'\\';
        result += c;
    }
    return result;
}

// Works on whole code points, so right-to-left letters stored as surrogate pairs are found too.
// One strong right-to-left character is enough; digits and punctuation do not count.
bool TppPDFUtils::IsBidiText(const QString& aText)
{
    for (const char32_t c : QStringView(aText).toUcs4()) {
        const QChar::Direction direction = QChar::direction(c);
        if (direction == QChar::DirR || direction == QChar::DirAL)
            return true;
    }
    return false;
}

// aStream should be the one the canvas writes to, since the operators written directly have to
// fall inside the state saved through the canvas.
void TppPDFUtils::DrawBorder(TStream& aStream, const TppBorder& aBorder, const TppPDFBox& aBox,
                             TppPDFCanvas& aPDFCanvas)
{
    TPen pen;
    pen.SetStyle(aBorder.GetStyle());
    pen.SetColor(aBorder.GetColor());
    aPDFCanvas.SaveGraphicsState();
    WriteLine(aStream, "/GS1 gs");
    // Square caps reach half a line width past the ends, which closes the corners where separate
    // edges meet.
    WriteLine(aStream, "2 J");
    const double weight = aBorder.GetWeight();
    aPDFCanvas.SelectPen(pen, weight);
    // A stroke spreads half its width to each side, so the lines are drawn half a weight inside
    // the box. With left 10, width 100 and weight 2 they run at 11 and 109, and the ink covers 10
    // to 110.
    const double h = weight / 2;
    const double x1 = MicronsToPoints(aBox.Left) + h;
    const double y1 = MicronsToPoints(aBox.Top) + h;
    const double x2 = x1 + MicronsToPoints(aBox.Width) - weight;
    const double y2 = y1 + MicronsToPoints(aBox.Height) - weight;
    const TppBorderPositions& positions = aBorder.GetBorderPositions();
    auto edge = [&](TppBorderPositionType aPosition, double aX1, double aY1, double aX2, double aY2) {
        if (!positions.Contains(aPosition))
            return;
        aPDFCanvas.MoveTo(aX1, aY1);
        aPDFCanvas.LineTo(aX2, aY2);
    };
    edge(bpLeft, x1, y1, x1, y2);
    edge(bpTop, x1, y1, x2, y1);
    edge(bpRight, x2, y1, x2, y2);
    edge(bpBottom, x1, y2, x2, y2);
    // The edges were gathered into one path, so a single stroke paints them.
    aPDFCanvas.ExecuteStroke();
    aPDFCanvas.RestoreGraphicsState();
}
