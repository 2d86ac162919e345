/*
 * Turns integers and floating-point numbers into text and back. Integer text goes through one
 * template that strips the sign and base prefix, then gathers digits under a limit fitted to the
 * target type. Floating-point text is first split into sign, digits and exponent by
 * ParseDecimalText, then converted by the standard library. The Try functions report failure by
 * returning false and leave the caller's value alone; the raising and defaulting forms are built
 * on them, so they accept the same texts.
 */
#include "platform/rtl/Conversions.h"

#include <charconv>
#include <limits>
#include <string>
#include <type_traits>

namespace {

// Compares code units against the ASCII ranges, so digits of other scripts give -1 like any other
// foreign character.
int DigitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (base == 16 && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads digits in the given base; false when there are none, one is not a
// digit, or the value passes limit.
bool ReadMagnitude(QStringView digits, int base, uint64_t limit, uint64_t& magnitude)
{
    if (digits.isEmpty())
        return false;
    magnitude = 0;
    for (const QChar c : digits) {
        const int digit = DigitValue(c, base);
        // Tests before multiplying, so the sum can't wrap. With limit 2147483647 and magnitude
        // 214748364, a next digit 7 passes (2147483640 / 10 is 214748364), but 8 fails because the
        // quotient drops to 214748363.
        if (digit < 0 || magnitude > (limit - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base))
            return false;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    return true;
}

template <typename T> bool ParseInteger(QStringView text, T& value)
{
    using Unsigned = std::make_unsigned_t<T>;
    // Blanks go only from the ends; one between the sign or prefix and the digits reaches
    // DigitValue and fails the parse.
    QStringView s = text.trimmed();
    bool negative = false;
    if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
        negative = s[0] == u'-';
        s = s.sliced(1);
    }
    int base = 10;
    if (s.startsWith(u'$')) {
        base = 16;
        s = s.sliced(1);
    } else if (s.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        s = s.sliced(2);
    }
    // Hexadecimal text spells the bits, so it may run up to the unsigned maximum.
    const uint64_t limit = base == 16 ? std::numeric_limits<Unsigned>::max()
                           : negative ? uint64_t{std::numeric_limits<Unsigned>::max() / 2} + 1
                                      : uint64_t{std::numeric_limits<Unsigned>::max() / 2};
    uint64_t magnitude = 0;
    if (!ReadMagnitude(s, base, limit, magnitude))
        return false;
    const auto bits = static_cast<Unsigned>(magnitude);
    // Negating in the unsigned type is defined even for the lowest value: "-2147483648" gives bits
    // 0x80000000, which negate to themselves. Hexadecimal text that sets the top bit comes out
    // negative, so "$FFFFFFFF" is -1 as int32_t.
    value = static_cast<T>(negative ? static_cast<Unsigned>(0 - bits) : bits);
    return true;
}

template <typename T> bool ParseFloat(const QString& text, T& value, QChar decimalSeparator)
{
    const std::optional<TDecimalText> parsed = ParseDecimalText(text, decimalSeparator);
    if (!parsed)
        return false;
    if (parsed->Digits.empty()) {
        value = 0;
        return true;
    }
    // The digits are a fraction after "0.", scaled by the exponent: digits "125" with exponent 2
    // become "0.125e2", which is 12.5. The point is fixed here because from_chars ignores the
    // locale.
    const std::string scientific =
        (parsed->Negative ? "-0." : "0.") + parsed->Digits + 'e' + std::to_string(parsed->Exponent);
    T result{};
    const auto converted = std::from_chars(scientific.data(), scientific.data() + scientific.size(), result);
    // Below the smallest value the type holds is zero; above the largest is an error.
    if (converted.ec == std::errc::result_out_of_range && parsed->Exponent < 0) {
        value = parsed->Negative ? -T{0} : T{0};
        return true;
    }
    if (converted.ec != std::errc())
        return false;
    value = result;
    return true;
}

EConvertError InvalidIntegerError(const QString& text)
{
    return EConvertError(u'\'' + text + QStringLiteral("' não é um valor inteiro válido"));
}

// Takes unsigned bits so that a negative number prints as two's complement. The width only pads:
// 255 with 4 digits gives "00FF", while -1 as int32_t still gives all eight F's.
template <typename T> QString Hex(T bits, int digits)
{
    return QString::number(bits, 16).toUpper().rightJustified(digits, u'0');
}

} // namespace

EConvertError InvalidFloatError(const QString& text)
{
    return EConvertError(u'\'' + text + QStringLiteral("' não é um valor de ponto flutuante válido"));
}

QString IntToStr(int32_t value)
{
    return QString::number(value);
}

QString IntToStr(int64_t value)
{
    return QString::number(value);
}

QString IntToHex(int32_t value, int digits)
{
    return Hex(static_cast<uint32_t>(value), digits);
}

QString IntToHex(int64_t value, int digits)
{
    return Hex(static_cast<qulonglong>(value), digits);
}

bool TryStrToInt(const QString& text, int32_t& value)
{
    return ParseInteger(text, value);
}

bool TryStrToInt64(const QString& text, int64_t& value)
{
    return ParseInteger(text, value);
}

int32_t StrToInt(const QString& text)
{
    int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw InvalidIntegerError(text);
    return value;
}

int64_t StrToInt64(const QString& text)
{
    int64_t value = 0;
    if (!TryStrToInt64(text, value))
        throw InvalidIntegerError(text);
    return value;
}

// Numbers too large for the type also give the default, not just malformed text.
int32_t StrToIntDef(const QString& text, int32_t defaultValue)
{
    int32_t value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

bool TryStrToFloat(const QString& text, Extended& value, const TFormatSettings& settings)
{
    return ParseFloat(text, value, settings.DecimalSeparator);
}

bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings)
{
    return ParseFloat(text, value, settings.DecimalSeparator);
}

Extended StrToFloat(const QString& text, const TFormatSettings& settings)
{
    Extended value = 0;
    if (!TryStrToFloat(text, value, settings))
        throw InvalidFloatError(text);
    return value;
}

Extended StrToFloatDef(const QString& text, Extended defaultValue, const TFormatSettings& settings)
{
    Extended value = 0;
    return TryStrToFloat(text, value, settings) ? value : defaultValue;
}
