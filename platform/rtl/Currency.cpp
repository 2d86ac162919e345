/*
 * Does exact arithmetic and text conversion on amounts held as integers of ten-thousandths. The
 * operators compute in 128 bits and pass through one range check before narrowing to 64, so an
 * overflow raises an error instead of wrapping. Parsing builds the integer straight from the
 * decimal digits, and formatting hands the digits on as a scaled decimal, so neither passes
 * through a binary float.
 */
#include "platform/rtl/Currency.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exceptions.h"

#include <cmath>
#include <limits>

namespace {

__extension__ using Int128 = __int128;

constexpr int ScaleDigits = 4;
constexpr int MaxDigits = TFloatDecimal::MaxDigits;

// n / d rounded to nearest, halves to even, as the FPU stores.
Int128 DivideRounded(Int128 n, Int128 d)
{
    Int128 quotient = n / d;
    const Int128 remainder = n % d;
    const Int128 twice = 2 * (remainder < 0 ? -remainder : remainder);
    const Int128 divisor = d < 0 ? -d : d;
    // The sign comes from the operands because the truncated quotient may be 0 and have none: -7 /
    // 10 truncates to 0, twice the remainder is 14, and the result is -1. On a tie only an odd
    // quotient moves, so 15000 / 10000 gives 2 and 5000 / 10000 gives 0.
    if (twice > divisor || (twice == divisor && quotient % 2 != 0))
        quotient += (n < 0) == (d < 0) ? 1 : -1;
    return quotient;
}

Currency Checked(Int128 raw, const char* method)
{
    if (raw < std::numeric_limits<int64_t>::min() || raw > std::numeric_limits<int64_t>::max())
        throw EOverflow(QStringLiteral("Currency.%1: result out of range").arg(QLatin1StringView(method)));
    return Currency::FromRaw(static_cast<int64_t>(raw));
}

// The raw amount of parsed text: its digits down to the fourth decimal,
// rounded on the rest halves to even. False when out of range.
bool RawFromText(const TDecimalText& text, int64_t& raw)
{
    // Counts the leading digits that make up the raw amount. "1.23456" has exponent 1, so five
    // digits are kept, 12345, and the dropped 6 rounds them up to 12346. Adding in 64 bits keeps
    // an extreme exponent from overflowing.
    const int64_t kept = int64_t{text.Exponent} + ScaleDigits;
    const auto length = static_cast<int64_t>(text.Digits.size());
    // A negative count means the value is below 0.00001, less than half of the smallest unit, so
    // it is zero. A count of 0 must go on, since 0.00006 still rounds up to one unit.
    if (text.Digits.empty() || kept < 0) {
        raw = 0;
        return true;
    }
    // Bounds the loop and keeps the magnitude within 64 unsigned bits, even after rounding up.
    if (kept > MaxDigits)
        return false;
    uint64_t magnitude = 0;
    // Places past the last digit count as zeros: "12" keeps six places and becomes 120000.
    for (int64_t i = 0; i < kept; ++i)
        magnitude = magnitude * 10 + static_cast<uint64_t>(i < length ? text.Digits[i] - '0' : 0);
    if (kept < length) {
        // Digits carry no trailing zeros, so anything after the first dropped one is nonzero.
        const char first = text.Digits[kept];
        const bool beyondHalf = first > '5' || (first == '5' && kept + 1 < length);
        if (beyondHalf || (first == '5' && magnitude % 2 != 0))
            ++magnitude;
    }
    // The negative side reaches one unit further, as int64_t does.
    const uint64_t limit = uint64_t{std::numeric_limits<int64_t>::max()} + (text.Negative ? 1 : 0);
    if (magnitude > limit)
        return false;
    raw = static_cast<int64_t>(text.Negative ? 0 - magnitude : magnitude);
    return true;
}

TFloatDecimal Decimal(Currency value)
{
    return ScaledToDecimal(value.Raw(), ScaleDigits);
}

} // namespace

Currency::Currency(Extended value)
{
    if (std::isnan(value))
        throw EInvalidOp(QStringLiteral("Currency.Create: not a number"));
    // The scaled value is rounded to 64 bits first, then to an integer, as
    // the FPU does it.
    const Extended scaled = std::nearbyint(value * Extended{Scale});
    // The upper bound is exclusive because 2^63 itself doesn't fit int64_t. Infinities fail this
    // test too.
    if (!(scaled >= -0x1p63L && scaled < 0x1p63L))
        throw EOverflow(QStringLiteral("Currency.Create: value out of range"));
    FRaw = static_cast<int64_t>(scaled);
}

Extended Currency::ToExtended() const
{
    return static_cast<Extended>(FRaw) / Scale;
}

double Currency::ToDouble() const
{
    return static_cast<double>(ToExtended());
}

Currency Currency::operator-() const
{
    // Widened first, since the negated minimum doesn't fit 64 bits; Checked then raises EOverflow.
    return Checked(-Int128{FRaw}, "Negate");
}

Currency operator+(Currency a, Currency b)
{
    return Checked(Int128{a.FRaw} + b.FRaw, "Add");
}

Currency operator-(Currency a, Currency b)
{
    return Checked(Int128{a.FRaw} - b.FRaw, "Subtract");
}

Currency operator*(Currency a, Currency b)
{
    // The product carries the scale twice, so one is divided out: 1.5 * 2.25 is 15000 * 22500 /
    // 10000 = 33750, or 3.375.
    return Checked(DivideRounded(Int128{a.FRaw} * b.FRaw, Currency::Scale), "Multiply");
}

Currency operator/(Currency a, Currency b)
{
    if (b.FRaw == 0)
        throw EZeroDivide(QStringLiteral("Currency.Divide: division by zero"));
    // Scaling the dividend before dividing keeps the four decimals: 1 / 3 is 100000000 / 30000,
    // rounded to 3333.
    return Checked(DivideRounded(Int128{a.FRaw} * Currency::Scale, b.FRaw), "Divide");
}

QString CurrToStr(Currency value, const TFormatSettings& settings)
{
    return CurrToStrF(value, ffGeneral, 0, settings);
}

QString CurrToStrF(Currency value, TFloatFormat format, int digits, const TFormatSettings& settings)
{
    return DecimalToStrF(Decimal(value), format, MaxDigits, digits, settings);
}

QString FormatCurr(const QString& picture, Currency value, const TFormatSettings& settings)
{
    return FormatDecimal(picture, Decimal(value), settings);
}

QString FormatCurr(const TFloatPicture& picture, Currency value, const TFormatSettings& settings)
{
    return picture.Format(Decimal(value), settings);
}

bool TryStrToCurr(const QString& text, Currency& value, const TFormatSettings& settings)
{
    const std::optional<TDecimalText> parsed = ParseDecimalText(text, settings.DecimalSeparator);
    int64_t raw = 0;
    if (!parsed || !RawFromText(*parsed, raw))
        return false;
    value = Currency::FromRaw(raw);
    return true;
}

Currency StrToCurr(const QString& text, const TFormatSettings& settings)
{
    Currency value;
    // An amount out of range raises the same conversion error as malformed text, not the
    // operators' EOverflow.
    if (!TryStrToCurr(text, value, settings))
        throw InvalidFloatError(text);
    return value;
}
