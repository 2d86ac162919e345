#pragma once
// Money as the platform keeps it: an exact fixed-point amount with four
// decimals, held as int64 = value × 10000 (±922337203685477.5807). Amounts
// convert to text from their exact digits, never through a binary float.

#include "platform/rtl/FloatFormat.h"

#include <QString>

#include <compare>
#include <cstdint>

class Currency {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;
    // Rounds to four decimals, halves to even; EOverflow out of range, EInvalidOp for NaN.
    explicit Currency(Extended value);
    static constexpr Currency FromRaw(int64_t raw)
    {
        Currency c;
        c.FRaw = raw;
        return c;
    }

    constexpr int64_t Raw() const { return FRaw; }
    Extended ToExtended() const;
    double ToDouble() const;

    // Exact where the result has four decimals, else rounded halves to even;
    // EOverflow when out of range, EZeroDivide for a zero divisor.
    Currency operator-() const;
    friend Currency operator+(Currency a, Currency b);
    friend Currency operator-(Currency a, Currency b);
    friend Currency operator*(Currency a, Currency b);
    friend Currency operator/(Currency a, Currency b);
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    int64_t FRaw = 0;
};

// ffGeneral with every digit the amount has.
QString CurrToStr(Currency value, const TFormatSettings& settings = FormatSettings());
// As FloatToStrF, with all 19 digits of precision; digits as there.
QString CurrToStrF(Currency value, TFloatFormat format, int digits,
                   const TFormatSettings& settings = FormatSettings());
// As FormatFloat, on the amount's exact digits.
QString FormatCurr(const QString& picture, Currency value,
                   const TFormatSettings& settings = FormatSettings());
QString FormatCurr(const TFloatPicture& picture, Currency value, const TFormatSettings& settings);
// Decimal text with the locale's separator, rounded to four decimals halves to even.
Currency StrToCurr(const QString& text, const TFormatSettings& settings = FormatSettings());
bool TryStrToCurr(const QString& text, Currency& value, const TFormatSettings& settings = FormatSettings());
