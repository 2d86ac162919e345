/*
 * Takes numbers apart into decimal digits and a power of ten, from a binary value, a scaled
 * integer or typed text, and rounds such forms. The number conversions fill a TFloatDecimal and
 * finish by dropping trailing zeros, so Count, Digits and Exponent agree before RoundDecimal sees
 * them. Rounding works on those digits alone and restores the same shape afterwards. Parsing
 * stands apart: it builds a TDecimalText, whose digit string has no fixed length.
 */
#include "platform/rtl/FloatDecimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr int BinaryDigits = 18;
constexpr int64_t ExponentLimit = 1'000'000'000; // far beyond any Extended, still an int

// Restores the rule that the last held digit is not '0'. Exponent stays, since the point is
// counted from the left; only zero gets Exponent 0, so that zeros look alike.
void DropTrailingZeros(TFloatDecimal& d)
{
    while (d.Count > 0 && d.Digits[d.Count - 1] == '0')
        --d.Count;
    if (d.Count == 0)
        d.Exponent = 0;
}

TFloatDecimal RoundedToZero(const TFloatDecimal& value)
{
    TFloatDecimal zero;
    zero.Negative = value.Negative;
    return zero;
}

// Adds one unit in the last kept place, carrying leftwards; 0.999 becomes 0.1e+1.
void IncrementLastDigit(TFloatDecimal& d)
{
    int i = d.Count - 1;
    while (i >= 0 && d.Digits[i] == '9')
        --i;
    if (i < 0) {
        d.Digits[0] = '1';
        d.Count = 1;
        ++d.Exponent;
        return;
    }
    ++d.Digits[i];
    // The nines passed over have become zeros, so they are cut off: 1299 turns into 13 with the
    // same Exponent.
    d.Count = i + 1;
}

// Accepts ASCII digits only; QChar::isDigit would also pass other scripts' digits, which
// ReadDigits could not narrow to char.
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads the digits at pos into out; returns how many there were.
qsizetype ReadDigits(QStringView text, qsizetype& pos, std::string& out)
{
    const qsizetype start = pos;
    while (pos < text.size() && IsDigit(text[pos]))
        out += static_cast<char>(text[pos++].unicode());
    return pos - start;
}

bool ReadSign(QStringView text, qsizetype& pos)
{
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-'))
        return text[pos++] == u'-';
    return false;
}

// Reads "E[sign]digits" at pos into exponent (saturated); false when malformed.
bool ReadExponent(QStringView text, qsizetype& pos, int64_t& exponent)
{
    if (pos == text.size() || (text[pos] != u'E' && text[pos] != u'e'))
        return true;
    ++pos;
    const bool negative = ReadSign(text, pos);
    const qsizetype start = pos;
    // Capping at each digit keeps the product near 10^10, so no length of input overflows.
    for (; pos < text.size() && IsDigit(text[pos]); ++pos)
        exponent = std::min(exponent * 10 + (text[pos].unicode() - u'0'), ExponentLimit);
    if (negative)
        exponent = -exponent;
    return pos > start;
}

} // namespace

TFloatDecimal FloatToDecimal(Extended value)
{
    TFloatDecimal d;
    if (std::isnan(value)) {
        d.Kind = TFloatDecimal::fkNan;
        return d;
    }
    d.Negative = std::signbit(value);
    if (std::isinf(value)) {
        d.Kind = TFloatDecimal::fkInfinite;
        return d;
    }
    // d already carries the sign of a negative zero here, hence the fresh object.
    if (value == 0)
        return TFloatDecimal{};
    // Scientific notation with 17 decimals is exactly the 18 significant
    // digits, correctly rounded from the binary value: "d.ddd...de±x".
    char text[64];
    const Extended magnitude = std::fabs(value);
    // Most values are doubles, whose digits come far quicker as such; the
    // digits of the same binary value are the same either way.
    const auto asDouble = static_cast<double>(magnitude);
    const auto written =
        static_cast<Extended>(asDouble) == magnitude
            ? std::to_chars(text, text + sizeof text, asDouble, std::chars_format::scientific, BinaryDigits - 1)
            : std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, BinaryDigits - 1);
    d.Digits[0] = text[0];
    std::copy(text + 2, text + BinaryDigits + 1, d.Digits.begin() + 1);
    const char* exponentText = text + BinaryDigits + 2; // past the 'e'
    // from_chars refuses a leading '+', so the sign is read by hand and stepped over.
    const bool negativeExponent = *exponentText == '-';
    int exponent = 0;
    std::from_chars(exponentText + 1, written.ptr, exponent);
    // 1.5e+2 is 0.15 × 10^3, one more than the printed exponent.
    d.Exponent = (negativeExponent ? -exponent : exponent) + 1;
    d.Count = BinaryDigits;
    DropTrailingZeros(d);
    return d;
}

TFloatDecimal ScaledToDecimal(int64_t value, int scale)
{
    TFloatDecimal d;
    if (value == 0)
        return d;
    d.Negative = value < 0;
    // Negating as unsigned also covers the lowest int64_t, whose magnitude 9223372036854775808
    // fills all 19 digits.
    const uint64_t magnitude = d.Negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const auto written = std::to_chars(d.Digits.data(), d.Digits.data() + d.Digits.size(), magnitude);
    d.Count = static_cast<int>(written.ptr - d.Digits.data());
    // 12500 at scale 4 has five digits, so Exponent is 1; trimmed to 125 it reads 0.125 × 10^1, or
    // 1.25.
    d.Exponent = d.Count - scale;
    DropTrailingZeros(d);
    return d;
}

TFloatDecimal FloatToDecimal(Extended value, int precision, int decimals)
{
    return RoundDecimal(FloatToDecimal(value), precision, decimals);
}

TFloatDecimal RoundDecimal(const TFloatDecimal& value, int precision, int decimals)
{
    if (value.Kind != TFloatDecimal::fkFinite || value.Count == 0)
        return value;
    // How many leading digits survive, the stricter limit winning: 1234.56 with precision 5 and
    // one decimal keeps min(5, 4 + 1) digits, and the following 6 rounds it to 1234.6.
    const int64_t keep = std::min<int64_t>(precision, int64_t{value.Exponent} + decimals);
    if (keep >= value.Count)
        return value;
    // The first digit lies at least two places below the last kept one, too little to round up.
    if (keep < 0)
        return RoundedToZero(value);
    TFloatDecimal r = value;
    const bool up = value.Digits[keep] >= '5';
    if (keep == 0) {
        // Only the first dropped digit decides whether one unit of the next place remains.
        if (!up)
            return RoundedToZero(value);
        r.Digits[0] = '1';
        r.Count = 1;
        ++r.Exponent;
        return r;
    }
    r.Count = static_cast<int>(keep);
    if (up)
        IncrementLastDigit(r);
    DropTrailingZeros(r);
    return r;
}

std::optional<TDecimalText> ParseDecimalText(QStringView text, QChar decimalSeparator)
{
    const QStringView s = text.trimmed();
    qsizetype pos = 0;
    TDecimalText result;
    result.Negative = ReadSign(s, pos);
    const qsizetype integerDigits = ReadDigits(s, pos, result.Digits);
    qsizetype fractionDigits = 0;
    if (pos < s.size() && s[pos] == decimalSeparator) {
        ++pos;
        fractionDigits = ReadDigits(s, pos, result.Digits);
    }
    int64_t exponent = 0;
    // ReadExponent has to run before the end check, as it moves pos. Both "5." and ".5" pass, a
    // lone separator does not.
    if (integerDigits + fractionDigits == 0 || !ReadExponent(s, pos, exponent) || pos != s.size())
        return std::nullopt;
    const auto firstSignificant = result.Digits.find_first_not_of('0');
    if (firstSignificant == std::string::npos) {
        result.Digits.clear();
        return result;
    }
    result.Digits.erase(result.Digits.find_last_not_of('0') + 1);
    result.Digits.erase(0, firstSignificant);
    // Leading zeros were counted as integer digits: "0.05" has one integer digit and two zeros to
    // drop, giving 1 - 2 = -1, or 0.5 × 10^-1.
    exponent += integerDigits - static_cast<int64_t>(firstSignificant);
    result.Exponent = static_cast<int>(std::clamp(exponent, -ExponentLimit, ExponentLimit));
    return result;
}
