/*
 * Writes decimal forms as text by two routes: the named formats behind DecimalToStrF, and
 * pictures, which are read once into steps and then replayed by a writer for each value. Both
 * routes round first and then fetch digits by their place, so the writing stage does no arithmetic
 * on the value itself. Not-a-number and the infinities leave both routes at the start. Fixed
 * layouts hand the unrounded value to the general form when its integer digits outgrow their
 * limit, except when a picture is written in place.
 */
#include "platform/rtl/FloatFormat.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace {

constexpr int MaxFloatPrecision = 18;
constexpr int MaxDecimals = 18;
constexpr int MaxExponentDigits = 4;
// Large enough that precision is the limit that binds in RoundDecimal for the exponents an
// Extended can have.
constexpr int AllDecimals = 1 << 20; // no limit on places after the point
constexpr int GeneralPrecision = 15;
constexpr int MaxFixedExponent = 18; // pictures show at most 18 integer digits

QString SpecialText(const TFloatDecimal& d)
{
    if (d.Kind == TFloatDecimal::fkNan)
        return QStringLiteral("NAN");
    return d.Negative ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// The digit of d in the place worth 10^place when its first digit sits just
// left of position `exponent`; '0' beyond the digits it holds.
QChar DigitAt(const TFloatDecimal& d, int exponent, int place)
{
    // 123.45 holds 12345 with Exponent 3: place 0 gives index 2, the '3', and place -1 gives the
    // '4'. Place 3 gives index -1 and so a padding zero. Passing an exponent other than d's own
    // shifts the point, which the scientific layouts rely on.
    const int64_t index = int64_t{exponent} - 1 - place;
    return index >= 0 && index < d.Count ? QChar(d.Digits[index]) : QChar(u'0');
}

// The integer digits of d ("0" when there are none), grouped by thousands
// unless the separator is null.
void AppendInteger(QString& out, const TFloatDecimal& d, QChar thousands)
{
    // Covers zero as well as values below one, whose first digit lies right of the point.
    if (d.Exponent <= 0) {
        out += u'0';
        return;
    }
    for (int place = d.Exponent - 1; place >= 0; --place) {
        out += DigitAt(d, d.Exponent, place);
        if (!thousands.isNull() && place > 0 && place % 3 == 0)
            out += thousands;
    }
}

// Zeros on both sides come from DigitAt: 0.05 with count 3 gives "050".
void AppendFraction(QString& out, const TFloatDecimal& d, int count)
{
    for (int place = -1; place >= -count; --place)
        out += DigitAt(d, d.Exponent, place);
}

QString GeneralText(const TFloatDecimal& value, int precision, const TFormatSettings& s)
{
    const TFloatDecimal d = RoundDecimal(value, precision, AllDecimals);
    // Precision is at least 2 here, so rounding cannot empty a nonzero value; only a true zero
    // ends up without digits.
    if (d.Count == 0)
        return QStringLiteral("0");
    QString out;
    if (d.Negative)
        out += u'-';
    // Scientific when the integer digits outgrow the precision or the value is below 0.00001.
    if (d.Exponent > precision || d.Exponent < -4) {
        // 1.5 × 10^20 is held as 15 with Exponent 21 and comes out as 1.5E20 with a point as
        // separator: no plus sign and no padding, unlike ExponentText.
        out += QChar(d.Digits[0]);
        if (d.Count > 1) {
            out += s.DecimalSeparator;
            out += QLatin1StringView(d.Digits.data() + 1, d.Count - 1);
        }
        out += u'E';
        out += QString::number(d.Exponent - 1);
        return out;
    }
    AppendInteger(out, d, QChar());
    // Digits are left for the fraction only when Count passes Exponent. 1200 holds 12 with
    // Exponent 4 and has none; 0.05 holds 5 with Exponent -1 and needs 1 + 1 = 2 places.
    if (d.Count > d.Exponent) {
        out += s.DecimalSeparator;
        AppendFraction(out, d, d.Count - d.Exponent);
    }
    return out;
}

// Writes one digit, the separator and precision - 1 digits, padded with zeros. DigitAt is told the
// exponent is 1, which puts the first digit in the units place: 1234.5 with precision 3 and two
// exponent digits gives 1.23E+03.
QString ExponentText(const TFloatDecimal& value, int precision, int digits, const TFormatSettings& s)
{
    const TFloatDecimal d = RoundDecimal(value, precision, AllDecimals);
    QString out;
    if (d.Negative && d.Count > 0)
        out += u'-';
    out += DigitAt(d, 1, 0);
    out += s.DecimalSeparator;
    for (int place = -1; place > -precision; --place)
        out += DigitAt(d, 1, place);
    // Zero has Exponent 0 and would otherwise print as a power of -1.
    const int exponent = d.Count > 0 ? d.Exponent - 1 : 0;
    out += exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
    // The width is a minimum; a longer exponent is written whole.
    out += QString::number(std::abs(exponent)).rightJustified(std::clamp(digits, 0, MaxExponentDigits), u'0');
    return out;
}

// Places the number in the locale's currency layout: '$' stands for the
// currency string, '1' for the number.
QString CurrencyText(const QString& number, bool negative, const TFormatSettings& s)
{
    // The index is the CurrencyFormat or NegCurrFormat number, so the order of both tables is
    // fixed by what TFormatSettings stores. The negative layouts bring their own minus or
    // parentheses, which is why number must come without a sign. An index past the end takes the
    // last layout.
    static constexpr const char16_t* Positive[] = {u"$1", u"1$", u"$ 1", u"1 $"};
    static constexpr const char16_t* Negative[] = {u"($1)", u"-$1",  u"$-1",   u"$1-",  u"(1$)", u"-1$",
                                                   u"1-$",  u"1$-",  u"-1 $",  u"-$ 1", u"1 $-", u"$ 1-",
                                                   u"$ -1", u"1- $", u"($ 1)", u"(1 $)"};
    const char16_t* layout = negative ? Negative[std::min<int>(s.NegCurrFormat, 15)]
                                      : Positive[std::min<int>(s.CurrencyFormat, 3)];
    QString out;
    for (; *layout; ++layout) {
        if (*layout == u'$')
            out += s.CurrencyString;
        else if (*layout == u'1')
            out += number;
        else
            out += QChar(*layout);
    }
    return out;
}

QString FixedText(const TFloatDecimal& value, TFloatFormat format, int precision, int digits,
                  const TFormatSettings& s)
{
    digits = std::clamp(digits, 0, MaxDecimals);
    const TFloatDecimal d = RoundDecimal(value, precision, digits);
    // Tested after rounding because a carry can add an integer digit: 999.6 with precision 3 and
    // no decimals becomes 1000, Exponent 4, and is written as 1E3. The currency string is not
    // added in this case.
    if (d.Exponent > precision)
        return GeneralText(value, precision, s);
    QString number;
    // A null separator turns grouping off in AppendInteger.
    AppendInteger(number, d, format == ffFixed ? QChar() : s.ThousandSeparator);
    if (digits > 0) {
        number += s.DecimalSeparator;
        AppendFraction(number, d, digits);
    }
    // A value rounded to nothing loses its minus: -0.001 with two decimals reads 0.00.
    const bool negative = d.Negative && d.Count > 0;
    if (format == ffCurrency)
        return CurrencyText(number, negative, s);
    return negative ? u'-' + number : number;
}

// ---- Pictures ----

bool IsQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// Index just past the literal opened at `open`; an unclosed one runs to the end.
qsizetype PastQuoted(QStringView text, qsizetype open)
{
    // Only the same kind of quote closes a literal, so an apostrophe may stand inside double
    // quotes.
    const qsizetype close = text.indexOf(text[open], open + 1);
    return close < 0 ? text.size() : close + 1;
}

// The text of a quoted token without its quotes.
QStringView QuotedText(QStringView token)
{
    // A lone quote at the end of the text is its own front and back; the size test keeps it from
    // counting as closed, which would ask for a slice of length -1.
    const bool closed = token.size() > 1 && token.back() == token.front();
    return token.sliced(1, token.size() - (closed ? 2 : 1));
}

// Length of the exponent mark at i ("E+00", "e-0" ...), 0 when there is none.
// The zeros after the sign are required; without them the letters are literal.
qsizetype ExponentMarkLength(QStringView text, qsizetype i)
{
    if ((text[i] != u'E' && text[i] != u'e') || i + 2 >= text.size())
        return 0;
    if (text[i + 1] != u'+' && text[i + 1] != u'-')
        return 0;
    qsizetype end = i + 2;
    while (end < text.size() && text[end] == u'0')
        ++end;
    // "E+00" gives 4; "E+" alone gives 0 and is then read character by character.
    return end > i + 2 ? end - i : 0;
}

// Walks a picture section token by token: a quoted literal, an exponent mark,
// or a single character.
template <typename Visit> void ForEachToken(QStringView text, Visit visit)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype mark = ExponentMarkLength(text, i);
        // Each token is at least one character long, so the walk always moves on.
        const qsizetype end = IsQuote(text[i]) ? PastQuoted(text, i) : i + std::max<qsizetype>(mark, 1);
        visit(text.sliced(i, end - i));
        i = end;
    }
}

bool IsExponentMark(QStringView token)
{
    return token.size() > 1 && !IsQuote(token[0]);
}

// The views point into the picture given to SplitSections and are good only while that text lives;
// ReadSection copies what it keeps.
struct TPictureSections {
    std::array<QStringView, 3> Text;
    int Count = 0;
};

// Splits at the semicolons outside literals; a fourth section is ignored.
TPictureSections SplitSections(QStringView picture)
{
    TPictureSections sections;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < picture.size() && sections.Count < 3) {
        if (IsQuote(picture[i])) {
            i = PastQuoted(picture, i);
        } else if (picture[i] == u';') {
            // An empty section still takes its slot, so in "0;;z" the z is the third section and
            // the second is merely not present.
            sections.Text[sections.Count++] = picture.sliced(start, i - start);
            start = ++i;
        } else {
            ++i;
        }
    }
    if (sections.Count < 3)
        sections.Text[sections.Count++] = picture.sliced(start);
    return sections;
}

using TSection = TFloatPicture::TSection;
using TStep = TFloatPicture::TStep;

// Neighbouring literals are joined into one step, and their length is summed for the writer's
// reservation.
void AddText(TSection& section, QStringView text)
{
    if (section.Steps.empty() || section.Steps.back().Kind != TStep::skText)
        section.Steps.push_back({TStep::skText, QString()});
    section.Steps.back().Text += text;
    section.TextLength += static_cast<int>(text.size());
}

// The steps of a section and the layout its digit places make.
TSection ReadSection(QStringView text)
{
    // As an example, "#,##0.0#" has four integer places with the first '0' at index 3, so
    // MinInteger is 4 - 3 = 1. It has two fraction places with the last '0' at the first, so
    // MinFraction is 1. The comma sets Thousands and leaves no step.
    TSection p;
    p.Present = !text.isEmpty();
    bool point = false;
    int firstZero = -1;
    ForEachToken(text, [&](QStringView token) {
        const QChar c = token[0];
        if (IsQuote(c)) {
            AddText(p, QuotedText(token));
        } else if (IsExponentMark(token)) {
            p.Scientific = true;
            // The mark is kept as text because WriteExponent reads its letter, its sign and its
            // number of zeros.
            p.Steps.push_back({TStep::skExponent, token.toString()});
        } else if ((c == u'0' || c == u'#') && !point) {
            if (c == u'0' && firstZero < 0)
                firstZero = p.IntegerPlaces;
            ++p.IntegerPlaces;
            p.Steps.push_back({TStep::skPlace, QString()});
        } else if (c == u'0' || c == u'#') {
            ++p.FractionPlaces;
            if (c == u'0')
                p.MinFraction = p.FractionPlaces;
            p.Steps.push_back({TStep::skPlace, QString()});
        } else if (c == u'.') {
            // Further points, like every comma, only steer the layout.
            if (!point)
                p.Steps.push_back({TStep::skPoint, QString()});
            point = true;
        } else if (c == u',') {
            p.Thousands = true;
        } else {
            AddText(p, token);
        }
    });
    if (firstZero >= 0)
        p.MinInteger = p.IntegerPlaces - firstZero;
    return p;
}

// Writes a picture section with the rounded digits in place.
class TPictureWriter {
public:
    // Keeps references only, so picture, digits and settings must outlive the writer; Written uses
    // it as a temporary within one statement.
    TPictureWriter(const TSection& picture, const TFloatDecimal& digits, const TFormatSettings& s)
        : P(picture), D(digits), S(s)
    {
        // In scientific form the first digit fills the first integer place and
        // the exponent takes up the difference.
        Position = P.Scientific && D.Count > 0 ? P.IntegerPlaces : D.Exponent;
        // 12345 under "0.00E+00" is rounded to 123 with Exponent 5. One integer place makes
        // Position 1 and leaves 4 to print: 1.23E+04.
        PrintedExponent = D.Count > 0 ? D.Exponent - Position : 0;
        IntegerDigits = std::max(Position, 0);
        // Shows the digits there are, but no fewer than the '0' places ask for and no more than
        // the picture has: 2.5 under "0.00#" gives 2.50.
        FractionShown = std::min(P.FractionPlaces, std::max(P.MinFraction, D.Count - Position));
    }

    QString Write(bool minus)
    {
        // Room for the digits with their separators, the literals, a sign
        // and an exponent: the text is written without growing.
        Out.reserve(P.TextLength + P.IntegerPlaces + P.FractionPlaces + IntegerDigits * 4 / 3 + 8);
        if (minus)
            Out += u'-';
        for (const TStep& step : P.Steps) {
            switch (step.Kind) {
            case TStep::skText:
                Out += step.Text;
                break;
            case TStep::skPlace:
                WritePlace();
                break;
            case TStep::skPoint:
                WritePoint();
                break;
            case TStep::skExponent:
                WriteExponent(step.Text);
                break;
            }
        }
        return Out;
    }

private:
    // Excess digits and ordinary places both pass through here, so grouping runs on unbroken
    // between them. The separator follows digits in places 3, 6 and so on.
    void WriteIntegerDigit(int place)
    {
        Out += DigitAt(D, Position, place);
        if (P.Thousands && !P.Scientific && place > 0 && place % 3 == 0)
            Out += S.ThousandSeparator;
    }

    // Digits beyond the picture's integer places all go where its first place is.
    void WriteExcessIntegerDigits(int firstPlace)
    {
        // 1234 under "0" writes places 3, 2 and 1 here; WritePlace then adds place 0.
        for (int place = IntegerDigits - 1; place > firstPlace; --place)
            WriteIntegerDigit(place);
    }

    void WritePlace()
    {
        if (Point) {
            ++FractionSeen;
            // After the point the n-th place step stands for place -n; those past FractionShown
            // print nothing.
            if (FractionSeen <= FractionShown)
                Out += DigitAt(D, Position, -FractionSeen);
            return;
        }
        // Places count down to 0 at the point, so the first of "000" is place 2.
        const int place = P.IntegerPlaces - 1 - IntegerSeen;
        if (IntegerSeen++ == 0)
            WriteExcessIntegerDigits(place);
        // A '#' left of both the value's digits and the first '0' prints nothing: 5 under "##0" is
        // just 5.
        if (place < IntegerDigits || place < P.MinInteger)
            WriteIntegerDigit(place);
    }

    void WritePoint()
    {
        Point = true;
        // Without integer places no WritePlace call has put out the integer digits, so they go
        // here: 12.5 under ".00" gives 12.50, while 0.5 gives .50 without a leading zero.
        if (P.IntegerPlaces == 0)
            WriteExcessIntegerDigits(-1);
        // No separator is left dangling: 3 under "0.##" is 3.
        if (FractionShown > 0)
            Out += S.DecimalSeparator;
    }

    void WriteExponent(QStringView mark)
    {
        Out += mark[0];
        // A negative power shows its minus under either mark; a '+' mark also signs the others.
        if (PrintedExponent < 0)
            Out += u'-';
        else if (mark[1] == u'+')
            Out += u'+';
        const int width = std::min<int>(static_cast<int>(mark.size() - 2), MaxExponentDigits);
        Out += QString::number(std::abs(PrintedExponent)).rightJustified(width, u'0');
    }

    const TSection& P;
    const TFloatDecimal& D;
    const TFormatSettings& S;
    // Digits standing left of the point as printed; it parts from D.Exponent only in scientific
    // form.
    int Position = 0;
    int PrintedExponent = 0;
    int IntegerDigits = 0;
    int FractionShown = 0;
    // How far Write has come through the steps. Nothing resets these, so one writer serves one
    // Write.
    int IntegerSeen = 0;
    int FractionSeen = 0;
    bool Point = false;
    QString Out;
};

// In scientific form every place of the picture holds a significant digit, so their number is the
// precision. In a fixed section only the decimals limit, as MaxDigits is all a form can hold.
TFloatDecimal RoundForPicture(const TFloatDecimal& value, const TSection& p)
{
    if (p.Scientific)
        return RoundDecimal(value, std::clamp(p.IntegerPlaces + p.FractionPlaces, 1, MaxFloatPrecision),
                            AllDecimals);
    return RoundDecimal(value, TFloatDecimal::MaxDigits, p.FractionPlaces);
}

} // namespace

QString DecimalToStrF(const TFloatDecimal& value, TFloatFormat format, int precision, int digits,
                      const TFormatSettings& settings)
{
    if (value.Kind != TFloatDecimal::fkFinite)
        return SpecialText(value);
    // The upper bound is 19 rather than 18 so that currency amounts keep all their digits;
    // FloatToStrF lowers it for binary values.
    precision = std::clamp(precision, 2, TFloatDecimal::MaxDigits);
    switch (format) {
    case ffGeneral:
        return GeneralText(value, precision, settings);
    case ffExponent:
        return ExponentText(value, precision, digits, settings);
    case ffFixed:
    case ffNumber:
    case ffCurrency:
        return FixedText(value, format, precision, digits, settings);
    }
    return GeneralText(value, precision, settings);
}

TFloatPicture::TFloatPicture(QStringView picture)
{
    const TPictureSections sections = SplitSections(picture);
    for (int i = 0; i < sections.Count; ++i)
        FSections[i] = ReadSection(sections.Text[i]);
}

bool TFloatPicture::Has(int index) const
{
    return FSections[index].Present;
}

QString TFloatPicture::Format(const TFloatDecimal& value, const TFormatSettings& settings) const
{
    return Written(value, settings, MaxFixedExponent);
}

QString TFloatPicture::FormatInPlace(const TFloatDecimal& value, const TFormatSettings& settings) const
{
    return Written(value, settings, std::numeric_limits<int>::max());
}

QString TFloatPicture::Written(const TFloatDecimal& value, const TFormatSettings& settings,
                               int maxFixedExponent) const
{
    if (value.Kind != TFloatDecimal::fkFinite)
        return SpecialText(value);
    const int wanted = value.IsZero() ? 2 : value.Negative ? 1 : 0;
    // A missing or empty section falls back to the first; if that is empty too, the general form
    // is used.
    const int used = Has(wanted) ? wanted : 0;
    if (!Has(used))
        return GeneralText(value, GeneralPrecision, settings);
    const TSection* p = &FSections[used];
    TFloatDecimal digits = RoundForPicture(value, *p);
    // Checked on the rounded digits, since a carry may bring the nineteenth integer digit.
    // FormatInPlace passes the largest int, which no Exponent exceeds.
    if (!p->Scientific && digits.Exponent > maxFixedExponent)
        return GeneralText(value, GeneralPrecision, settings);
    // A negative section shows the sign its own way: -5 gives (5) under "0;(0)" but -5 under "0".
    bool minus = wanted == 1 && used == 0;
    // A value that rounds to nothing in its section is shown as zero.
    if (digits.Count == 0 && !value.IsZero() && Has(2)) {
        p = &FSections[2];
        digits = TFloatDecimal{};
        minus = false;
    }
    return TPictureWriter(*p, digits, settings).Write(minus);
}

QString TFloatPicture::Format(Extended value, const TFormatSettings& settings) const
{
    return Format(FloatToDecimal(value), settings);
}

QString FormatDecimal(const QString& picture, const TFloatDecimal& value, const TFormatSettings& settings)
{
    return TFloatPicture(picture).Format(value, settings);
}

QString FormatFloatDigits(const QString& picture, Extended value, int precision, const TFormatSettings& settings)
{
    // Rounds twice, first to precision and then to the picture. The double sum 0.1 + 0.2 has the
    // 18 digits 0.300000000000000044; cut to 15 it is 0.3, however many '#' places follow.
    return TFloatPicture(picture).FormatInPlace(FloatToDecimal(value, precision, AllDecimals), settings);
}

QString FloatToStrF(Extended value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& settings)
{
    return DecimalToStrF(FloatToDecimal(value), format, std::min(precision, MaxFloatPrecision), digits,
                         settings);
}

QString FloatToStr(Extended value, const TFormatSettings& settings)
{
    return FloatToStrF(value, ffGeneral, GeneralPrecision, 0, settings);
}

QString FormatFloat(const QString& picture, Extended value, const TFormatSettings& settings)
{
    return TFloatPicture(picture).Format(value, settings);
}
