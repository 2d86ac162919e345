#pragma once
// Decimal forms of numbers, the ground every number shown to the user stands
// on. A binary value is first written with 18 significant digits, correctly
// rounded; any rounding to fewer places is then done on those decimal digits,
// ties away from zero. So 2.675 (binary value 2.67499999999999982...) shows
// as "2,67" with two decimals, while the exact tie 0.125 shows as "0,13".

#include <QChar>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The platform's 80-bit floating-point type. A double converts to it exactly,
// so routines taking Extended format doubles by their exact binary value.
using Extended = long double;

struct TFloatDecimal {
    enum TKind : uint8_t { fkFinite, fkNan, fkInfinite };
    static constexpr int MaxDigits = 19; // 18 for binary values, 19 for currency amounts

    TKind Kind = fkFinite;
    bool Negative = false;                // kept when a nonzero value rounds to nothing
    int Exponent = 0;                     // value = 0.Digits × 10^Exponent
    int Count = 0;                        // digits held, no trailing zeros; 0 means zero
    std::array<char, MaxDigits> Digits{}; // ASCII '0'..'9'

    bool IsZero() const { return Kind == fkFinite && Count == 0; }
};

// The 18-significant-digit form of value (negative zero gives plain zero).
TFloatDecimal FloatToDecimal(Extended value);
// value rounded to at most precision significant digits and decimals places after the point.
TFloatDecimal FloatToDecimal(Extended value, int precision, int decimals);
// The exact form of value / 10^scale (currency amounts are held with scale 4).
TFloatDecimal ScaledToDecimal(int64_t value, int scale);
// Rounds a decimal form on its digits, ties away from zero.
TFloatDecimal RoundDecimal(const TFloatDecimal& value, int precision, int decimals);

// Number text taken apart: value = sign × 0.Digits × 10^Exponent, Digits
// without leading or trailing zeros (empty for zero).
struct TDecimalText {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;
};

// Reads "[sign]digits[<separator>digits][E[sign]digits]" with blanks around it;
// at least one mantissa digit, no thousands separators. nullopt otherwise.
std::optional<TDecimalText> ParseDecimalText(QStringView text, QChar decimalSeparator);
