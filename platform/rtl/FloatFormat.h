#pragma once
// Floating-point numbers as text for the user: the fixed formats of
// FloatToStrF and the pictures of FormatFloat ("#,0.00;-#,0.00;zero").
// Digits are rounded on the 18-digit decimal form (see FloatDecimal.h).

#include "platform/rtl/FloatDecimal.h"
#include "platform/rtl/FormatSettings.h"

#include <QString>

#include <array>
#include <vector>

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// precision: significant digits (2..18); digits: decimals for ffFixed,
// ffNumber and ffCurrency (0..18), minimum exponent digits for ffExponent (0..4).
// Fixed formats whose integer digits outgrow the precision fall back to ffGeneral.
QString FloatToStrF(Extended value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& settings = FormatSettings());
// ffGeneral with 15 significant digits.
QString FloatToStr(Extended value, const TFormatSettings& settings = FormatSettings());
// Formats value by a picture of up to three sections: positive;negative;zero.
// An empty picture, or more than 18 integer digits in a fixed one, gives ffGeneral 15.
QString FormatFloat(const QString& picture, Extended value,
                    const TFormatSettings& settings = FormatSettings());

// The same two formatters over a decimal form already made, for callers whose
// numbers are decimal to begin with (currency amounts keep all 19 digits).
QString DecimalToStrF(const TFloatDecimal& value, TFloatFormat format, int precision, int digits,
                      const TFormatSettings& settings);
QString FormatDecimal(const QString& picture, const TFloatDecimal& value, const TFormatSettings& settings);

// Formats value by a picture with at most `precision` significant digits
// (a double holds 15: the digits beyond are the binary form's, never
// typed); a fixed picture writes its digits in place at any size, never in
// the general form.
QString FormatFloatDigits(const QString& picture, Extended value, int precision,
                          const TFormatSettings& settings = FormatSettings());

// A FormatFloat picture read once, for callers that format many values by
// the same one: Format gives FormatFloat's (FormatDecimal's) text.
class TFloatPicture {
public:
    explicit TFloatPicture(QStringView picture);

    QString Format(Extended value, const TFormatSettings& settings) const;
    QString Format(const TFloatDecimal& value, const TFormatSettings& settings) const;
    // As Format, but a fixed section writes the digits in place however many
    // integer digits they have.
    QString FormatInPlace(const TFloatDecimal& value, const TFormatSettings& settings) const;

    // What writing a section does: print a literal text, fill a digit place,
    // place the decimal point, or print the exponent by its mark ("E+00").
    struct TStep {
        enum TKind : uint8_t { skText, skPlace, skPoint, skExponent };
        TKind Kind = skText;
        QString Text; // the literal, or the exponent mark
    };
    struct TSection {
        std::vector<TStep> Steps;
        bool Present = false;   // the picture has the section, and it is not empty
        int TextLength = 0;     // characters of its literals
        int IntegerPlaces = 0;  // '0' and '#' before the decimal point
        int FractionPlaces = 0; // '0' and '#' after it
        int MinInteger = 0;     // integer places from the first '0' on
        int MinFraction = 0;    // fraction places up to the last '0'
        bool Thousands = false;
        bool Scientific = false;
    };

private:
    bool Has(int index) const;
    // The text of value; a fixed section with more integer digits than
    // maxFixedExponent gives the general form.
    QString Written(const TFloatDecimal& value, const TFormatSettings& settings, int maxFixedExponent) const;

    std::array<TSection, 3> FSections; // positive; negative; zero
};
