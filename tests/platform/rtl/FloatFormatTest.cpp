/*
 * Checks the conversion of floating-point and scaled integer values to decimal digits, the parsing
 * of decimal text, and the text that pictures and FloatToStrF formats produce from those digits.
 * The tests on TFloatDecimal come first because the formatting expectations follow from its
 * digits: a value becomes up to 18 significant digits with an exponent and a sign, and a picture
 * or format then rounds those digits to the places it shows. Calls that pass no TFormatSettings
 * expect pt_BR text, so the default settings must hold those conventions before these tests run.
 * Tests that need other conventions pass their own settings and leave the defaults alone.
 */
#include "platform/rtl/FloatFormat.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Expected texts were checked against a Pascal runtime under the pt_BR
// conventions the tests install (decimal ',', thousands '.', "R$", layouts 2
// and 9). Where that runtime keeps only 17 digits or lacks one of the
// platform's rules (the zero section for values that round to zero, empty
// sections, 18 integer digits in fixed pictures, the fallbacks and precision
// of FloatToStrF, "NAN"/"INF"), the rows hold the platform's result. Doubles
// are passed as they are; Extended values are written as quotients so they
// are the nearest 80-bit value.

namespace {

struct TPictureCase {
    QString Picture;
    // Kept as Extended so that a quotient row does not lose its 80-bit precision on the way to
    // FormatFloat. A double literal widens without change, so 2.675 stays below the tie and gives
    // "2,67" under "0.00", while 2675.0L / 1000 gives "2,68".
    Extended Value;
    QString Expected;
};

// Formats the rows with the default settings. EXPECT is used rather than ASSERT so that one wrong
// row does not hide the rows after it.
void ExpectPictures(const std::vector<TPictureCase>& cases)
{
    for (const TPictureCase& c : cases) {
        // A failure is reported at the same source line for all rows, so the trace has to name the
        // row. The value is printed with six decimals and 1e-20 appears as 0.000000, which is why
        // the picture is part of the text.
        SCOPED_TRACE(c.Picture.toStdString() + " with " + std::to_string(static_cast<double>(c.Value)));
        EXPECT_EQ(FormatFloat(c.Picture, c.Value), c.Expected);
    }
}

// Takes the length from Count instead of looking for a terminator, so the buffer needs no closing
// null and digits left behind Count do not reach the comparison.
std::string DigitsOf(const TFloatDecimal& d)
{
    return std::string(d.Digits.data(), d.Count);
}

} // namespace

// The digits are read as a fraction: the value is 0.DIGITS times ten to the power Exponent. So
// 2.675 has Exponent 1 and 0.1 has Exponent 0. Trailing zeros are dropped, which is why a power of
// ten is just "1".
TEST(FloatDecimal, HoldsEighteenCorrectlyRoundedDigits)
{
    const TFloatDecimal d = FloatToDecimal(2.675);
    // The double nearest to 2.675 is 2.67499999999999982236..., and its first 18 digits already
    // show that it lies below the tie. The "2,67" results further down depend on this.
    EXPECT_EQ(DigitsOf(d), "267499999999999982");
    EXPECT_EQ(d.Exponent, 1);
    EXPECT_FALSE(d.Negative);
    EXPECT_EQ(DigitsOf(FloatToDecimal(0.1)), "100000000000000006");
    EXPECT_EQ(FloatToDecimal(0.1).Exponent, 0);
    // An exact tie in the nineteenth digit rounds to even, as the binary-to-decimal step does.
    EXPECT_EQ(DigitsOf(FloatToDecimal(1000000000000000005.0L)), "1");
    // The eighteenth digit here is an odd 1, so the tie moves it up to 2. In the row before, that
    // digit is an even 0 and stays, and the zeros behind the leading 1 are then dropped.
    EXPECT_EQ(DigitsOf(FloatToDecimal(1000000000000000015.0L)), "100000000000000002");
    // This magnitude lies far below the smallest double, so the row fails if the value passes
    // through double on the way. 1e-4000 is 0.1 times ten to the power -3999, hence the exponent.
    const TFloatDecimal tiny = FloatToDecimal(-1e-4000L);
    EXPECT_EQ(DigitsOf(tiny), "1");
    EXPECT_EQ(tiny.Exponent, -3999);
    EXPECT_TRUE(tiny.Negative);
    EXPECT_TRUE(FloatToDecimal(-0.0).IsZero());
    // Negative zero loses its sign in the conversion, unlike a small negative value that rounding
    // reduces to zero. That difference lets "0.00" show "0,00" for -0.0 but "-0,00" for -0.004.
    EXPECT_FALSE(FloatToDecimal(-0.0).Negative);
    // NaN and the infinities are told apart by Kind and not by their digits; an infinity still
    // carries its sign, which "-INF" needs.
    EXPECT_EQ(FloatToDecimal(NAN).Kind, TFloatDecimal::fkNan);
    EXPECT_EQ(FloatToDecimal(-INFINITY).Kind, TFloatDecimal::fkInfinite);
    EXPECT_TRUE(FloatToDecimal(-INFINITY).Negative);
}

TEST(FloatDecimal, DoublesGiveTheDigitsOfTheirExactValue)
{
    // glibc's printf writes the exact binary value's digits, correctly rounded.
    for (const double value : {0.1, 2.675, 1.0 / 3, 1e23, 123456789.125, std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min()}) {
        char text[64];
        // One digit before the point and 17 after it make the 18 digits that FloatToDecimal keeps.
        // The values are positive, so text[0] is a digit and not a minus sign.
        std::snprintf(text, sizeof text, "%.17Le", static_cast<long double>(value));
        std::string digits = std::string(1, text[0]) + std::string(text + 2, 17);
        // TFloatDecimal drops trailing zeros, so the printed digits must lose them too. The values
        // are not zero, so there is a digit for the search to stop at.
        digits.erase(digits.find_last_not_of('0') + 1);
        SCOPED_TRACE(text);
        const TFloatDecimal d = FloatToDecimal(value);
        EXPECT_EQ(DigitsOf(d), digits);
        // The fixed layout puts the 'e' at index 19 and the signed exponent at 20. One is added
        // because printf sets the point after the first digit and TFloatDecimal before it: 1e23
        // prints as 9.99999999999999916e+22 and has Exponent 23.
        EXPECT_EQ(d.Exponent, std::atoi(text + 20) + 1);
    }
}

// The limits apply to the 18 decimal digits and not to the binary value. This is a second rounding
// with a different tie rule: 0.125 gives the digits 125, and cutting after two decimals drops a 5,
// so the result is 13.
TEST(FloatDecimal, RoundsTheDecimalDigitsTiesAwayFromZero)
{
    struct TCase {
        Extended Value;
        // Limit on significant digits. The cut falls at whichever of the two limits comes first.
        int Precision;
        // Limit on places after the decimal point. The 9999 in some rows is far beyond the digits
        // available, so there Precision alone decides.
        int Decimals;
        std::string Digits;
        int Exponent;
    };
    // A carry out of the first digit shortens the digits and raises the exponent: 0.999 at two
    // decimals becomes "1" with Exponent 1 instead of 0, and 999999 at two digits becomes "1" with
    // Exponent 7 instead of 6. When the cut falls right before the first digit, that digit still
    // decides: 0.5 at no decimals becomes 1, while 0.4 rounds away and reports Exponent 0.
    const std::vector<TCase> cases = {
        {0.125, 18, 2, "13", 0},   {-0.125, 18, 2, "13", 0},    {2.675, 18, 2, "267", 1},
        {0.999, 18, 2, "1", 1},    {0.5, 18, 0, "1", 1},        {0.4, 18, 0, "", 0},
        {0.004, 18, 2, "", 0},     {123456, 3, 9999, "123", 6}, {987654, 2, 9999, "99", 6},
        {999999, 2, 9999, "1", 7}, {0.00001, 18, 2, "", 0},     {1.5, 18, 3, "15", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<double>(c.Value)));
        const TFloatDecimal d = FloatToDecimal(c.Value, c.Precision, c.Decimals);
        EXPECT_EQ(DigitsOf(d), c.Digits);
        EXPECT_EQ(d.Exponent, c.Exponent);
        // A value rounded away keeps its sign, so a picture can still show "-0,00".
        EXPECT_EQ(d.Negative, c.Value < 0);
    }
}

TEST(FloatDecimal, ScaledIntegersKeepEveryDigit)
{
    // The lowest int64_t has no positive counterpart in its own type, so its magnitude cannot be
    // had by plain negation. It also has 19 digits, one more than FloatToDecimal keeps, and all of
    // them must survive. Four of the 19 are decimals, hence Exponent 15.
    const TFloatDecimal min = ScaledToDecimal(std::numeric_limits<int64_t>::min(), 4);
    EXPECT_EQ(DigitsOf(min), "9223372036854775808");
    EXPECT_EQ(min.Exponent, 15);
    EXPECT_TRUE(min.Negative);
    // 12500 with four decimals is 1.25. The exponent comes from the full digit count, 5 - 4 = 1,
    // and is not changed by dropping the trailing zeros.
    const TFloatDecimal amount = ScaledToDecimal(12500, 4);
    EXPECT_EQ(DigitsOf(amount), "125");
    EXPECT_EQ(amount.Exponent, 1);
    EXPECT_TRUE(ScaledToDecimal(0, 4).IsZero());
}

// The parser yields the same normal form as TFloatDecimal: no leading or trailing zeros, and an
// exponent counted from before the first digit.
TEST(FloatDecimal, ParsesDecimalText)
{
    struct TCase {
        QString Text;
        bool Valid;
        bool Negative;
        std::string Digits;
        int Exponent;
    };
    // The written exponent is added to the position of the point: "+1,5e3" is 1500, or 0.15 times
    // ten to the fourth, and ",05" is 0.5 times ten to the power -1. Spaces around the number are
    // accepted, but not between sign and digits. A huge exponent is held at 1000000000 rather than
    // overflowing. Rejected are a mantissa without digits, an 'e' without digits after it,
    // trailing text, and a '.' in any role, so grouped numbers such as "1.000,5" do not parse.
    const std::vector<TCase> cases = {
        {u"1,5"_qs, true, false, "15", 1},    {u"  -0012,3400  "_qs, true, true, "1234", 2},
        {u",05"_qs, true, false, "5", -1},    {u"7,"_qs, true, false, "7", 1},
        {u"+1,5e3"_qs, true, false, "15", 4}, {u"1E-3"_qs, true, false, "1", -2},
        {u"0,000"_qs, true, false, "", 0},    {u"1e99999999999"_qs, true, false, "1", 1000000000},
        {u","_qs, false, false, "", 0},       {u"e3"_qs, false, false, "", 0},
        {u"1,5e"_qs, false, false, "", 0},    {u"1.5"_qs, false, false, "", 0},
        {u"1.000,5"_qs, false, false, "", 0}, {u"- 1"_qs, false, false, "", 0},
        {u"1,5 x"_qs, false, false, "", 0},   {u""_qs, false, false, "", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        const std::optional<TDecimalText> parsed = ParseDecimalText(c.Text, u',');
        // ASSERT leaves the test on a mismatch, so the comparisons below do not read a result that
        // is absent.
        ASSERT_EQ(parsed.has_value(), c.Valid);
        // A row that is rightly rejected has nothing more to compare; its remaining columns are
        // fillers.
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->Negative, c.Negative);
        EXPECT_EQ(parsed->Digits, c.Digits);
        EXPECT_EQ(parsed->Exponent, c.Exponent);
    }
}

// Runs the same eleven values through each picture, so that a changed rule shows up as a pattern
// across the groups. The value 1e19 has too many integer digits for a fixed picture and loses the
// literals along with it: "R$ #,##0.00" gives just "1E19".
TEST(FormatFloat, DisplayPicturesWithTiesZerosAndLargeValues)
{
    // With a negative section the minus or the parentheses come from that section's own text;
    // without one, a minus goes before the whole result, literals included, as in "-R$ 0,13". A
    // percent sign is a plain literal and does not multiply by 100. The same value can be a tie in
    // one picture and not in another: 0.0078125 at five decimals drops 25 and gives "0,00781", at
    // six it drops a 5 and gives "0,007813".
    ExpectPictures({
        {u"#,0.#####;-#,0.#####"_qs, 0, u"0"_qs},
        {u"#,0.#####;-#,0.#####"_qs, 1234.5678, u"1.234,5678"_qs},
        {u"#,0.#####;-#,0.#####"_qs, -1234.5678, u"-1.234,5678"_qs},
        {u"#,0.#####;-#,0.#####"_qs, 0.125, u"0,125"_qs},
        {u"#,0.#####;-#,0.#####"_qs, -0.125, u"-0,125"_qs},
        {u"#,0.#####;-#,0.#####"_qs, 2.675, u"2,675"_qs},
        {u"#,0.#####;-#,0.#####"_qs, 0.015625, u"0,01563"_qs},
        {u"#,0.#####;-#,0.#####"_qs, 0.0078125, u"0,00781"_qs},
        {u"#,0.#####;-#,0.#####"_qs, -0.004, u"-0,004"_qs},
        {u"#,0.#####;-#,0.#####"_qs, 123456789.125, u"123.456.789,125"_qs},
        {u"#,0.#####;-#,0.#####"_qs, 1e19, u"1E19"_qs},
        {u"#,0.00###;-#,0.00###"_qs, 0, u"0,00"_qs},
        {u"#,0.00###;-#,0.00###"_qs, 1234.5678, u"1.234,5678"_qs},
        {u"#,0.00###;-#,0.00###"_qs, -1234.5678, u"-1.234,5678"_qs},
        {u"#,0.00###;-#,0.00###"_qs, 0.125, u"0,125"_qs},
        {u"#,0.00###;-#,0.00###"_qs, -0.125, u"-0,125"_qs},
        {u"#,0.00###;-#,0.00###"_qs, 2.675, u"2,675"_qs},
        {u"#,0.00###;-#,0.00###"_qs, 0.015625, u"0,01563"_qs},
        {u"#,0.00###;-#,0.00###"_qs, 0.0078125, u"0,00781"_qs},
        {u"#,0.00###;-#,0.00###"_qs, -0.004, u"-0,004"_qs},
        {u"#,0.00###;-#,0.00###"_qs, 123456789.125, u"123.456.789,125"_qs},
        {u"#,0.00###;-#,0.00###"_qs, 1e19, u"1E19"_qs},
        {u"#,0.##;-#,0.##"_qs, 0, u"0"_qs},
        {u"#,0.##;-#,0.##"_qs, 1234.5678, u"1.234,57"_qs},
        {u"#,0.##;-#,0.##"_qs, -1234.5678, u"-1.234,57"_qs},
        {u"#,0.##;-#,0.##"_qs, 0.125, u"0,13"_qs},
        {u"#,0.##;-#,0.##"_qs, -0.125, u"-0,13"_qs},
        {u"#,0.##;-#,0.##"_qs, 2.675, u"2,67"_qs},
        {u"#,0.##;-#,0.##"_qs, 0.015625, u"0,02"_qs},
        {u"#,0.##;-#,0.##"_qs, 0.0078125, u"0,01"_qs},
        {u"#,0.##;-#,0.##"_qs, -0.004, u"-0"_qs},
        {u"#,0.##;-#,0.##"_qs, 123456789.125, u"123.456.789,13"_qs},
        {u"#,0.##;-#,0.##"_qs, 1e19, u"1E19"_qs},
        {u"#,0.00;-#,0.00"_qs, 0, u"0,00"_qs},
        {u"#,0.00;-#,0.00"_qs, 1234.5678, u"1.234,57"_qs},
        {u"#,0.00;-#,0.00"_qs, -1234.5678, u"-1.234,57"_qs},
        {u"#,0.00;-#,0.00"_qs, 0.125, u"0,13"_qs},
        {u"#,0.00;-#,0.00"_qs, -0.125, u"-0,13"_qs},
        {u"#,0.00;-#,0.00"_qs, 2.675, u"2,67"_qs},
        {u"#,0.00;-#,0.00"_qs, 0.015625, u"0,02"_qs},
        {u"#,0.00;-#,0.00"_qs, 0.0078125, u"0,01"_qs},
        {u"#,0.00;-#,0.00"_qs, -0.004, u"-0,00"_qs},
        {u"#,0.00;-#,0.00"_qs, 123456789.125, u"123.456.789,13"_qs},
        {u"#,0.00;-#,0.00"_qs, 1e19, u"1E19"_qs},
        {u"R$ #,##0.00"_qs, 0, u"R$ 0,00"_qs},
        {u"R$ #,##0.00"_qs, 1234.5678, u"R$ 1.234,57"_qs},
        {u"R$ #,##0.00"_qs, -1234.5678, u"-R$ 1.234,57"_qs},
        {u"R$ #,##0.00"_qs, 0.125, u"R$ 0,13"_qs},
        {u"R$ #,##0.00"_qs, -0.125, u"-R$ 0,13"_qs},
        {u"R$ #,##0.00"_qs, 2.675, u"R$ 2,67"_qs},
        {u"R$ #,##0.00"_qs, 0.015625, u"R$ 0,02"_qs},
        {u"R$ #,##0.00"_qs, 0.0078125, u"R$ 0,01"_qs},
        {u"R$ #,##0.00"_qs, -0.004, u"-R$ 0,00"_qs},
        {u"R$ #,##0.00"_qs, 123456789.125, u"R$ 123.456.789,13"_qs},
        {u"R$ #,##0.00"_qs, 1e19, u"1E19"_qs},
        {u"0 %"_qs, 0, u"0 %"_qs},
        {u"0 %"_qs, 1234.5678, u"1235 %"_qs},
        {u"0 %"_qs, -1234.5678, u"-1235 %"_qs},
        {u"0 %"_qs, 0.125, u"0 %"_qs},
        {u"0 %"_qs, -0.125, u"-0 %"_qs},
        {u"0 %"_qs, 2.675, u"3 %"_qs},
        {u"0 %"_qs, 0.015625, u"0 %"_qs},
        {u"0 %"_qs, 0.0078125, u"0 %"_qs},
        {u"0 %"_qs, -0.004, u"-0 %"_qs},
        {u"0 %"_qs, 123456789.125, u"123456789 %"_qs},
        {u"0 %"_qs, 1e19, u"1E19"_qs},
        {u"0.00 %"_qs, 0, u"0,00 %"_qs},
        {u"0.00 %"_qs, 1234.5678, u"1234,57 %"_qs},
        {u"0.00 %"_qs, -1234.5678, u"-1234,57 %"_qs},
        {u"0.00 %"_qs, 0.125, u"0,13 %"_qs},
        {u"0.00 %"_qs, -0.125, u"-0,13 %"_qs},
        {u"0.00 %"_qs, 2.675, u"2,67 %"_qs},
        {u"0.00 %"_qs, 0.015625, u"0,02 %"_qs},
        {u"0.00 %"_qs, 0.0078125, u"0,01 %"_qs},
        {u"0.00 %"_qs, -0.004, u"-0,00 %"_qs},
        {u"0.00 %"_qs, 123456789.125, u"123456789,13 %"_qs},
        {u"0.00 %"_qs, 1e19, u"1E19"_qs},
        {u"$#,0.00;($#,0.00)"_qs, 0, u"$0,00"_qs},
        {u"$#,0.00;($#,0.00)"_qs, 1234.5678, u"$1.234,57"_qs},
        {u"$#,0.00;($#,0.00)"_qs, -1234.5678, u"($1.234,57)"_qs},
        {u"$#,0.00;($#,0.00)"_qs, 0.125, u"$0,13"_qs},
        {u"$#,0.00;($#,0.00)"_qs, -0.125, u"($0,13)"_qs},
        {u"$#,0.00;($#,0.00)"_qs, 2.675, u"$2,67"_qs},
        {u"$#,0.00;($#,0.00)"_qs, 0.015625, u"$0,02"_qs},
        {u"$#,0.00;($#,0.00)"_qs, 0.0078125, u"$0,01"_qs},
        {u"$#,0.00;($#,0.00)"_qs, -0.004, u"($0,00)"_qs},
        {u"$#,0.00;($#,0.00)"_qs, 123456789.125, u"$123.456.789,13"_qs},
        {u"$#,0.00;($#,0.00)"_qs, 1e19, u"1E19"_qs},
        {u"##0.000000"_qs, 0, u"0,000000"_qs},
        {u"##0.000000"_qs, 1234.5678, u"1234,567800"_qs},
        {u"##0.000000"_qs, -1234.5678, u"-1234,567800"_qs},
        {u"##0.000000"_qs, 0.125, u"0,125000"_qs},
        {u"##0.000000"_qs, -0.125, u"-0,125000"_qs},
        {u"##0.000000"_qs, 2.675, u"2,675000"_qs},
        {u"##0.000000"_qs, 0.015625, u"0,015625"_qs},
        {u"##0.000000"_qs, 0.0078125, u"0,007813"_qs},
        {u"##0.000000"_qs, -0.004, u"-0,004000"_qs},
        {u"##0.000000"_qs, 123456789.125, u"123456789,125000"_qs},
        {u"##0.000000"_qs, 1e19, u"1E19"_qs},
    });
}

// Groups rows by the rule they pin down. Rounding uses the places of the section that is finally
// used: under 0.0;"a;b"0 the value -1.5 takes the second section, which has no decimals, and shows
// as 2.
TEST(FormatFloat, PictureRules)
{
    // Some results need tracing. In "x0y0z.0w" the first place takes the surplus digits 123 and
    // the second takes 4. "abc;neg;zero" has no digit places, so 0.3 rounds to zero and selects
    // the third section. In scientific pictures the integer places set the exponent: "##0.0E+0"
    // turns 1234.5 into 123.45, then "123,5E+1", and a carry moves it, so 9.96 becomes "1,0E+1". A
    // comma there adds no separators. The double written 123456789012345.678 is really
    // ...345.671875, hence ",67".
    ExpectPictures({
        // The binary value decides: the double 2.675 lies below the tie, the Extended one on it.
        {u"0.00"_qs, 2675.0L / 1000, u"2,68"_qs},
        {u"0.00"_qs, 1.005, u"1,00"_qs},
        {u"0.00"_qs, 1005.0L / 1000, u"1,01"_qs},
        // Ties on the decimal form go away from zero.
        {u"0"_qs, 0.5, u"1"_qs},
        {u"0"_qs, 1.5, u"2"_qs},
        {u"0"_qs, 2.5, u"3"_qs},
        {u"0"_qs, -0.5, u"-1"_qs},
        {u"0.0"_qs, 0.05, u"0,1"_qs},
        {u"0.000000"_qs, 5e-7, u"0,000000"_qs},
        // Negative zero, and values too small to show.
        {u"0.00"_qs, -0.0, u"0,00"_qs},
        {u"0.00"_qs, 1e-20, u"0,00"_qs},
        // Thousands separators: a comma anywhere in the picture turns them on.
        {u"0,000"_qs, 5, u"0.005"_qs},
        {u"#,##0"_qs, 5, u"5"_qs},
        {u"#,##0"_qs, 1234567, u"1.234.567"_qs},
        {u",0"_qs, 1234567, u"1.234.567"_qs},
        {u"#,##0.00"_qs, -1234567.5, u"-1.234.567,50"_qs},
        {u"0.0,0"_qs, 1234.5, u"1.234,50"_qs},
        // Optional and required digit places; integer digits beyond the places go to the first one.
        {u"#"_qs, 1234.5, u"1235"_qs},
        {u"#.#"_qs, 1234.5, u"1234,5"_qs},
        {u"#"_qs, 0.25, u""_qs},
        {u"#"_qs, 0, u""_qs},
        {u"#.##"_qs, 0.5, u",5"_qs},
        {u"#.##"_qs, 0, u""_qs},
        {u".00"_qs, 1234.5, u"1234,50"_qs},
        {u"#."_qs, 1234.5, u"1235"_qs},
        {u"0.#0"_qs, 1234.5, u"1234,50"_qs},
        {u"00.00"_qs, 5, u"05,00"_qs},
        {u"0.##"_qs, 1.05, u"1,05"_qs},
        {u"0.0#"_qs, 1, u"1,0"_qs},
        {u"0000000.00"_qs, 1234.5, u"0001234,50"_qs},
        // Literals: quoted text, other characters as they are, further points ignored.
        {u"x0y0z.0w"_qs, 1234.5, u"x123y4z,5w"_qs},
        {u"\\0.0"_qs, 1.5, u"\\1,5"_qs},
        {u"0.0.0"_qs, 1234.5, u"1234,50"_qs},
        {u"'lit'0.0"_qs, 1.5, u"lit1,5"_qs},
        {u"\"lit\"0.0"_qs, 1.5, u"lit1,5"_qs},
        {u"\"0.0"_qs, 1.5, u"0.0"_qs},
        {u"0.0\"x;y\";neg"_qs, -1.5, u"neg"_qs},
        {u"0.0;\"a;b\"0"_qs, -1.5, u"a;b2"_qs},
        {u"\"a;b\"0.00"_qs, -5, u"-a;b5,00"_qs},
        // Sections: an empty one falls back to the positive section; an empty positive section gives general
        // format.
        {u"0.00;-0.00;zero;other"_qs, 0, u"zero"_qs},
        {u"0.00;-0.00;zero;other"_qs, -1, u"-1,00"_qs},
        {u"0.00;neg;"_qs, 0, u"0,00"_qs},
        {u";neg;zero"_qs, 5, u"5"_qs},
        {u";neg;zero"_qs, -5, u"neg"_qs},
        {u";;"_qs, 5, u"5"_qs},
        {u";;"_qs, -5, u"-5"_qs},
        {u"0.00;"_qs, -5, u"-5,00"_qs},
        // Pictures without digit places, and the empty picture (general format).
        {u"abc"_qs, 5, u"abc"_qs},
        {u"abc"_qs, -5, u"-abc"_qs},
        {u"abc;xyz"_qs, -5, u"xyz"_qs},
        {u"abc;xyz;zz"_qs, 0, u"zz"_qs},
        {u"abc;neg;zero"_qs, 0.3, u"zero"_qs},
        {u""_qs, 5, u"5"_qs},
        {u""_qs, 1234.5678, u"1234,5678"_qs},
        {u""_qs, -1e20, u"-1E20"_qs},
        // A value that rounds to zero takes the zero section if there is one, else keeps its own with its
        // sign.
        {u"0.00"_qs, -0.004, u"-0,00"_qs},
        {u"0.00;(0.00)"_qs, -0.004, u"(0,00)"_qs},
        {u"0.00;(0.00);\"zero\""_qs, -0.004, u"zero"_qs},
        {u"0.00;;\"zero\""_qs, 0.004, u"zero"_qs},
        {u"0.0;-0.0;z"_qs, 0.04, u"z"_qs},
        {u"#.##"_qs, -0.001, u"-"_qs},
        // Scientific: E+ always shows the sign, E- only a minus; the zeros after it give the exponent width
        // (at most 4).
        {u"0.00E+00"_qs, 1234.5, u"1,23E+03"_qs},
        {u"0.00E-00"_qs, 1234.5, u"1,23E03"_qs},
        {u"0.00e+0"_qs, 1234.5, u"1,23e+3"_qs},
        {u"#.##E+000"_qs, 1234.5, u"1,23E+003"_qs},
        {u"##0.0E+0"_qs, 1234.5, u"123,5E+1"_qs},
        {u"0E+0"_qs, 1234.5, u"1E+3"_qs},
        {u"0.00E"_qs, 1234.5, u"1234,50E"_qs},
        {u"0.00E+"_qs, 1234.5, u"1234,50E+"_qs},
        {u"0.00E+00"_qs, 0.00012345, u"1,23E-04"_qs},
        {u"0.00E-00"_qs, 0.00012345, u"1,23E-04"_qs},
        {u"0.00E+00"_qs, 0, u"0,00E+00"_qs},
        {u"0.0E+0"_qs, 9.96, u"1,0E+1"_qs},
        {u"0.0E+0"_qs, 1e300, u"1,0E+300"_qs},
        {u"0.00E+00000"_qs, 1234.5, u"1,23E+0003"_qs},
        {u"#,0.0E+0"_qs, 12345, u"12,3E+3"_qs},
        {u"0.0E+00"_qs, -1234.5, u"-1,2E+03"_qs},
        {u"0.0E+00;(0.0E+00)"_qs, -1234.5, u"(1,2E+03)"_qs},
        {u"E+00"_qs, 1234.5, u"E+04"_qs},
        {u"0.00E+00 x"_qs, 1234.5, u"1,23E+03 x"_qs},
        // Fixed pictures show up to 18 integer digits, beyond that general format.
        {u"0.00"_qs, 1e15, u"1000000000000000,00"_qs},
        {u"0.00"_qs, 1e16, u"10000000000000000,00"_qs},
        {u"0"_qs, 1e17, u"100000000000000000"_qs},
        {u"0"_qs, 99999999999999999.0L, u"99999999999999999"_qs},
        {u"#,##0"_qs, 999999999999999999.0L, u"999.999.999.999.999.999"_qs},
        {u"0"_qs, 1e18, u"1E18"_qs},
        {u"0.00"_qs, 123456789012345.678, u"123456789012345,67"_qs},
        {u"#,##0.00"_qs, 1e17, u"100.000.000.000.000.000,00"_qs},
        {u"0"_qs, 1e19, u"1E19"_qs},
        {u"0.00"_qs, -1e20, u"-1E20"_qs},
        // Values that are no numbers.
        {u"0.00"_qs, NAN, u"NAN"_qs},
        {u"0.00"_qs, INFINITY, u"INF"_qs},
        {u"0.00"_qs, -INFINITY, u"-INF"_qs},
    });
}

// In a picture '.' and ',' mark the decimal point and grouping whatever the locale; the characters
// written come from the settings. The same "#,##0.00" therefore gives "1,234,567.89" here and
// "1.234.567,89" under pt_BR.
TEST(FormatFloat, FollowsTheGivenSettings)
{
    const TFormatSettings invariant = TFormatSettings::Invariant();
    EXPECT_EQ(FormatFloat(u"#,##0.00"_qs, 1234567.891, invariant), u"1,234,567.89"_qs);
    EXPECT_EQ(FormatFloat(u"##0.000000"_qs, -23.5505, invariant), u"-23.550500"_qs);
    EXPECT_EQ(FloatToStr(255.0 / 20, invariant), u"12.75"_qs);
    EXPECT_EQ(FloatToStrF(1234.5, ffNumber, 15, 1, invariant), u"1,234.5"_qs);
}

// Compares the two routes with each other and not with fixed texts, so it holds for any settings.
// The expected texts themselves are covered by the FormatFloat tests.
TEST(FloatPicture, ReadOnceFormatsEveryValueAsThePictureText)
{
    // Mixes the section forms: two and three sections, empty ones, scientific pictures with
    // different exponent styles in the two signs, quoted literals, and pictures without any digit
    // place.
    const std::vector<QString> pictures = {
        u"#,0.00###;-#,0.00###"_qs, u"#,0.00;(#,0.00);'zero'"_qs, u"0.00E+00;-0.0e-0"_qs,
        u"\"R$ \"#,##0.00' un.'"_qs, u"0 %;;"_qs, u"#.##"_qs, u";"_qs, u"00000"_qs, QString()};
    // Includes values that change the path through a picture: 0.004 and -0.004 round to zero at
    // two decimals and can move to the zero section, and 1e19 leaves a fixed picture for general
    // format.
    const std::vector<Extended> values = {0, 0.004, -0.004, 2.675, -1234.5678, 1e19, 1.0L / 3, 123456.5};
    for (const TFormatSettings& settings : {FormatSettings(), TFormatSettings::Invariant()}) {
        for (const QString& text : pictures) {
            // Built once ahead of the value loop on purpose: if formatting one value left
            // something behind in the picture, a later value would differ from FormatFloat, which
            // gets the picture text anew.
            const TFloatPicture picture(text);
            for (const Extended value : values) {
                SCOPED_TRACE(text.toStdString() + " with " + std::to_string(static_cast<double>(value)));
                EXPECT_EQ(picture.Format(value, settings), FormatFloat(text, value, settings));
                // The decimal passed in still has its full 18 digits. Rounding to the picture's
                // places must happen inside Format, since the caller does not know which section
                // will apply.
                EXPECT_EQ(picture.Format(FloatToDecimal(value), settings), FormatFloat(text, value, settings));
            }
        }
    }
}

TEST(FloatToStrF, FormatsPrecisionAndDigits)
{
    // The meaning of Digits depends on the format. For ffFixed, ffNumber and ffCurrency it is the
    // number of decimals; for ffExponent it is the minimum number of exponent digits, so 1234.5
    // with 3 ends in "E+003". Precision limits the significant digits in all of them.
    struct TCase {
        Extended Value;
        TFloatFormat Format;
        int Precision;
        int Digits;
        QString Expected;
    };
    // Out-of-range arguments are pulled into range: precision to 2 through 18, decimals to 0
    // through 18, exponent digits to at most 4. Precision and decimals make one cut, not two:
    // rounding 2.675 to 15 digits first would create a tie and give "2,68", but the expected text
    // is "2,67". Digits beyond the precision are filled with zeros, as in "0,3333300000". When the
    // integer part needs more digits than the precision, fixed formats switch to general. Unlike
    // in a picture, -0.001 at two decimals loses its minus here.
    const std::vector<TCase> cases = {
        {0.0001, ffGeneral, 15, 0, u"0,0001"_qs},
        {0.00001, ffGeneral, 15, 0, u"0,00001"_qs},
        {9.99999e-6, ffGeneral, 15, 0, u"9,99999E-6"_qs},
        {1e15, ffGeneral, 15, 0, u"1E15"_qs},
        {123456789012345, ffGeneral, 15, 0, u"123456789012345"_qs},
        {0.1, ffGeneral, 18, 0, u"0,100000000000000006"_qs},
        {0.1, ffGeneral, 15, 0, u"0,1"_qs},
        {2.675, ffGeneral, 18, 0, u"2,67499999999999982"_qs},
        {0.3333333333333333, ffGeneral, 15, 0, u"0,333333333333333"_qs},
        {1.0L / 3, ffGeneral, 18, 0, u"0,333333333333333333"_qs},
        {1e-300, ffGeneral, 15, 0, u"1E-300"_qs},
        {-0.0, ffGeneral, 15, 0, u"0"_qs},
        {5e-324, ffGeneral, 15, 0, u"4,94065645841247E-324"_qs},
        {1.7976931348623157e308, ffGeneral, 15, 0, u"1,79769313486232E308"_qs},
        {123456, ffGeneral, 3, 2, u"1,23E5"_qs},
        {1.5, ffGeneral, 1, 0, u"1,5"_qs},
        {0.125, ffGeneral, 2, 0, u"0,13"_qs},
        {100, ffGeneral, 15, 0, u"100"_qs},
        {-1234.5, ffGeneral, 15, 0, u"-1234,5"_qs},
        {0.30000000000000004, ffGeneral, 17, 0, u"0,30000000000000004"_qs},
        {1234.5, ffExponent, 15, 0, u"1,23450000000000E+3"_qs},
        {1234.5, ffExponent, 5, 3, u"1,2345E+003"_qs},
        {1234.5, ffExponent, 15, 7, u"1,23450000000000E+0003"_qs},
        {1234.5, ffExponent, 30, 2, u"1,23450000000000000E+03"_qs},
        {1234.5, ffExponent, 0, 2, u"1,2E+03"_qs},
        {0, ffExponent, 5, 3, u"0,0000E+000"_qs},
        {-0.001, ffExponent, 2, 2, u"-1,0E-03"_qs},
        {1e-300, ffExponent, 15, 0, u"1,00000000000000E-300"_qs},
        {9.995, ffExponent, 3, 1, u"9,99E+0"_qs},
        {0.125, ffFixed, 15, 2, u"0,13"_qs},
        {2.675, ffFixed, 15, 2, u"2,67"_qs},
        {2.5, ffFixed, 15, 0, u"3"_qs},
        {1234567.891, ffFixed, 15, 2, u"1234567,89"_qs},
        {-0.001, ffFixed, 15, 2, u"0,00"_qs},
        {1e20, ffFixed, 15, 2, u"1E20"_qs},
        {1.0L / 3, ffFixed, 5, 10, u"0,3333300000"_qs},
        {123456, ffFixed, 3, 2, u"1,23E5"_qs},
        {1.25, ffFixed, 15, 25, u"1,250000000000000000"_qs},
        {1.25, ffFixed, 15, -1, u"1"_qs},
        {1234567.891, ffNumber, 15, 2, u"1.234.567,89"_qs},
        {-1234567.891, ffNumber, 15, 0, u"-1.234.568"_qs},
        {0.5, ffNumber, 15, 0, u"1"_qs},
        {-0.001, ffNumber, 15, 2, u"0,00"_qs},
        {999.995, ffNumber, 15, 2, u"1.000,00"_qs},
        {999995.0L / 1000, ffNumber, 15, 2, u"1.000,00"_qs},
        {1234.5, ffCurrency, 15, 2, u"R$ 1.234,50"_qs},
        {-1234.5, ffCurrency, 15, 2, u"-R$ 1.234,50"_qs},
        {-0.001, ffCurrency, 15, 2, u"R$ 0,00"_qs},
        {1234.5, ffCurrency, 15, 0, u"R$ 1.235"_qs},
        {1234.5, ffCurrency, 15, 25, u"R$ 1.234,500000000000000000"_qs},
        {1e20, ffCurrency, 15, 2, u"1E20"_qs},
        {NAN, ffGeneral, 15, 0, u"NAN"_qs},
        {INFINITY, ffFixed, 15, 2, u"INF"_qs},
        {-INFINITY, ffCurrency, 15, 2, u"-INF"_qs},
    };
    for (const TCase& c : cases) {
        // The format appears as its enum number. Value alone would not identify a row, because
        // 1234.5 recurs with several formats and 1e-300 prints as 0.000000.
        SCOPED_TRACE(std::to_string(static_cast<double>(c.Value)) + " format " + std::to_string(c.Format) +
                     " " + std::to_string(c.Precision) + "/" + std::to_string(c.Digits));
        EXPECT_EQ(FloatToStrF(c.Value, c.Format, c.Precision, c.Digits), c.Expected);
    }
}

TEST(FloatToStrF, CurrencyLayoutsOfTheLocale)
{
    // A local copy, so changing the layouts below does not affect the default settings that other
    // tests rely on.
    TFormatSettings s = TFormatSettings::PtBR();
    // The position in the array is the CurrencyFormat value: symbol before or after the number,
    // first without and then with a space.
    const QString positive[] = {u"R$1.234,50"_qs, u"1.234,50R$"_qs, u"R$ 1.234,50"_qs, u"1.234,50 R$"_qs};
    for (uint8_t layout = 0; layout < 4; ++layout) {
        s.CurrencyFormat = layout;
        // The layout is cast to int because a uint8_t would be streamed as a character and not as
        // a number.
        EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2, s), positive[layout]) << int(layout);
    }
    // Indexed by NegCurrFormat, which alone fixes the place of the symbol, the space and the sign.
    // The loop above leaves CurrencyFormat at 3, with the symbol behind the number, yet layout 0
    // must still give "(R$1.234,50)".
    const QString negative[] = {
        u"(R$1.234,50)"_qs, u"-R$1.234,50"_qs,  u"R$-1.234,50"_qs,   u"R$1.234,50-"_qs,
        u"(1.234,50R$)"_qs, u"-1.234,50R$"_qs,  u"1.234,50-R$"_qs,   u"1.234,50R$-"_qs,
        u"-1.234,50 R$"_qs, u"-R$ 1.234,50"_qs, u"1.234,50 R$-"_qs,  u"R$ 1.234,50-"_qs,
        u"R$ -1.234,50"_qs, u"1.234,50- R$"_qs, u"(R$ 1.234,50)"_qs, u"(1.234,50 R$)"_qs};
    for (uint8_t layout = 0; layout < 16; ++layout) {
        s.NegCurrFormat = layout;
        EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, s), negative[layout]) << int(layout);
    }
}

TEST(FloatToStr, GeneralWithFifteenDigits)
{
    EXPECT_EQ(FloatToStr(0.1), u"0,1"_qs);
    EXPECT_EQ(FloatToStr(0.1 + 0.2), u"0,3"_qs);
    EXPECT_EQ(FloatToStr(1.0 / 3), u"0,333333333333333"_qs);
    // The number has 18 integer digits, more than the 15 available, so it switches to scientific
    // form and its last kept digit is rounded from 5 to 6.
    EXPECT_EQ(FloatToStr(123456789012345678.0L), u"1,23456789012346E17"_qs);
    EXPECT_EQ(FloatToStr(-2.5e-7), u"-2,5E-7"_qs);
    // Far above the largest double, so the value has to stay Extended all the way through, and the
    // exponent needs four digits.
    EXPECT_EQ(FloatToStr(1e4000L), u"1E4000"_qs);
}

// A number shown with the digits a double holds: the binary form's noise
// beyond them never shows, and a fixed picture writes a value of any size in
// place, its sign and literals with it.
TEST(FormatFloatDigits, ShowsNoDigitBeyondThePrecisionAndKeepsThePictureAtAnySize)
{
    const struct {
        QString Picture;
        // A double on purpose, since its noise is what the rows test. 99999999999.99 is stored as
        // about 99999999999.9900055; FormatFloat at five decimals would round that to ",99001",
        // whereas cutting to 15 digits first leaves ",99".
        double Value;
        QString Expected;
    } cases[] = {
        {u"#,0.00###;-#,0.00###"_qs, 99999999999.99, u"99.999.999.999,99"_qs},
        {u"#,0.00###;-#,0.00###"_qs, 12000 * 123456789.12345, u"1.481.481.469.481,40"_qs},
        {u"#,0.00###;-#,0.00###"_qs, -12000 * 123456789.12345, u"-1.481.481.469.481,40"_qs},
        {u"#,0.00###;-#,0.00###"_qs, 0.125, u"0,125"_qs},
        {u"#,0.00###;-#,0.00###"_qs, 0, u"0,00"_qs},
        {u"R$ #,##0.00"_qs, 801481481471547.25, u"R$ 801.481.481.471.547,00"_qs},
        {u"R$ #,##0.00"_qs, 2.01247126887943e20, u"R$ 201.247.126.887.943.000.000,00"_qs},
        {u"#,0.#####;-#,0.#####"_qs, -1e19, u"-10.000.000.000.000.000.000"_qs},
        {u"0.00"_qs, 1e19, u"10000000000000000000,00"_qs},
        {u"#,0.##;-#,0.##"_qs, 99.99, u"99,99"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Picture.toStdString() + " with " + std::to_string(c.Value));
        // The 15 is the number of significant digits kept, and places beyond them are filled with
        // zeros. So 801481481471547.25 uses all 15 before the point and shows ",00", and
        // 2.01247126887943e20 gets six zeros after its digits.
        EXPECT_EQ(FormatFloatDigits(c.Picture, c.Value, 15), c.Expected);
    }
    // Below 19 integer digits and within 15 significant ones it is FormatFloat.
    EXPECT_EQ(FormatFloatDigits(u"#,0.00"_qs, 123456.78, 15), FormatFloat(u"#,0.00"_qs, 123456.78));
}
