/*
 * Checks the fixed-point money type, whose raw 64-bit integer counts ten-thousandths, so 15000
 * stands for 1.5. Values enter from floats, raw counts or text, pass through arithmetic, and leave
 * as floats or formatted text; raw counts are compared wherever exactness matters. Two rounding
 * rules meet here: conversion into the type, multiplication and division send halves to even,
 * while formatting to fewer decimals sends them away from zero. Results that do not fit raise an
 * exception instead of wrapping.
 */
#include "platform/rtl/Currency.h"

#include "platform/rtl/Exceptions.h"

#include <QString>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

// Expected texts and raw amounts were checked against a Pascal runtime under
// the pt_BR conventions the tests install; amounts format from all their 19
// digits and out-of-range results raise, where that runtime keeps 17 digits
// and wraps.

namespace {

// As an amount this is 922337203685477.5807; the minimum reaches one ten-thousandth further from
// zero.
constexpr int64_t MaxRaw = std::numeric_limits<int64_t>::max();
constexpr int64_t MinRaw = std::numeric_limits<int64_t>::min();

} // namespace

TEST(Currency, RoundsFloatsToFourDecimalsHalvesToEven)
{
    // Value is Extended so that a row can hold either a double literal with its double error or an
    // L quotient computed in Extended. 200005.0L / 100000 scales to the tie 20000.5 and goes to
    // the even 20000.
    struct TCase {
        Extended Value;
        int64_t Raw;
    };
    // The value is scaled in 64-bit precision first: the double 0.00005 lies a
    // hair above the tie and goes up, the Extended 5/100000 lands on it and goes to even.
    const std::vector<TCase> cases = {
        {1.00005, 10001},
        {1.00015, 10002},
        {0.00005, 1},
        {0.00015, 1},
        {0.00025, 3},
        {2.5, 25000},
        {-0.00005, -1},
        {5.0L / 100000, 0},
        {15.0L / 100000, 2},
        {25.0L / 100000, 2},
        {-25.0L / 100000, -2},
        {0.1, 1000},
        {1e-5, 0},
        {123456789.12345, 1234567891234},
        {-2.00005, -20000},
        {200005.0L / 100000, 20000},
        {-200005.0L / 100000, -20000},
        {922337203685477.5, 9223372036854775000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<double>(c.Value)));
        EXPECT_EQ(Currency(c.Value).Raw(), c.Raw);
    }
    // Scaled by 10000 this is 1e19, above the largest raw value of about 9.22e18.
    EXPECT_THROW(Currency(1e15), EOverflow);
    EXPECT_THROW(Currency(-1e15), EOverflow);
    EXPECT_THROW(Currency{INFINITY}, EOverflow);
    // NaN has no magnitude to be out of range, so it raises a different error from infinity.
    EXPECT_THROW(Currency{NAN}, EInvalidOp);
}

TEST(Currency, ArithmeticIsExactThenRoundsHalvesToEven)
{
    // The four numbers are raw counts. A product has to be divided by 10000 once, and a dividend
    // multiplied by 10000 once, to keep the scale.
    struct TCase {
        int64_t A;
        int64_t B;
        int64_t Product;
        int64_t Quotient;
    };
    // For 3 and 5000 the product is 15000 / 10000 = 1.5, which goes to 2, and the quotient is
    // 30000 / 5000 = 6. For 25 and 100000 the quotient is 2.5, which also goes to 2. The MaxRaw
    // row multiplies by one, yet its unscaled product is about 9.2e22, so the intermediate needs
    // more than 64 bits.
    const std::vector<TCase> cases = {
        {1, 5000, 0, 2},
        {3, 5000, 2, 6},
        {-3, 5000, -2, -6},
        {10000, 30000, 30000, 3333},
        {-20000, 30000, -60000, -6667},
        {1, 20000, 2, 0},
        {3, 20000, 6, 2},
        {5, 20000, 10, 2},
        {25, 100000, 250, 2},
        {15, 1000, 2, 150},
        {123456789, 987654321, 12193263111264, 1250},
        {MaxRaw - 20000, 10000, MaxRaw - 20000, MaxRaw - 20000},
        {-5, -5000, 2, 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.A) + " and " + std::to_string(c.B));
        const Currency a = Currency::FromRaw(c.A);
        const Currency b = Currency::FromRaw(c.B);
        EXPECT_EQ((a * b).Raw(), c.Product);
        EXPECT_EQ((a / b).Raw(), c.Quotient);
        // The expected sum and difference are plain int64_t arithmetic, so a new row must keep
        // both in range; this is why the large row stays 20000 below MaxRaw.
        EXPECT_EQ((a + b).Raw(), c.A + c.B);
        EXPECT_EQ((a - b).Raw(), c.A - c.B);
    }
    EXPECT_EQ((-Currency::FromRaw(MaxRaw)).Raw(), -MaxRaw);
}

TEST(Currency, OutOfRangeResultsAndZeroDivisorsRaise)
{
    const Currency max = Currency::FromRaw(MaxRaw);
    const Currency min = Currency::FromRaw(MinRaw);
    const Currency smallest = Currency::FromRaw(1);
    EXPECT_THROW(max + smallest, EOverflow);
    EXPECT_THROW(min - smallest, EOverflow);
    // Negating the minimum would need MaxRaw + 1, while negating the maximum is fine.
    EXPECT_THROW(-min, EOverflow);
    EXPECT_THROW(max * Currency(2.0), EOverflow);
    // Dividing by a half doubles the amount, so division can overflow as well as multiplication.
    EXPECT_THROW(max / Currency(0.5), EOverflow);
    EXPECT_THROW(max / Currency(), EZeroDivide);
    // The unscaled product is 2^126 and remains far out of range after division by 10000. The
    // message must name the operation that failed.
    try {
        (void)(min * min);
        FAIL() << "no overflow";
    } catch (const EOverflow& e) {
        EXPECT_EQ(e.Message(), u"Currency.Multiply: result out of range"_qs);
    }
}

TEST(Currency, ComparesAndConvertsBack)
{
    EXPECT_LT(Currency(-0.0001), Currency());
    EXPECT_EQ(Currency(1.5), Currency::FromRaw(15000));
    EXPECT_GT(Currency::FromRaw(MaxRaw), Currency(922337203685477.0));
    // Exact equality is intended: the raw count 1000 must come back as the double nearest to 0.1,
    // with no extra rounding error.
    EXPECT_EQ(Currency(0.1).ToDouble(), 0.1);
    EXPECT_EQ(Currency(-1234.5678).ToDouble(), -1234.5678);
    EXPECT_EQ(Currency::FromRaw(1).ToExtended(), 1.0L / 10000);
    EXPECT_EQ(Currency::FromRaw(MinRaw).ToExtended(), -922337203685477.5808L);
}

TEST(Currency, FormatsFromItsExactDigits)
{
    struct TPictureCase {
        QString Picture;
        int64_t Raw;
        QString Expected;
    };
    // Raw 1250 is 0.125 and shows as 0,13, and 2.5 shows as 3, so halves move away from zero here.
    // Raw -1 rounds to zero under 0.00 but keeps its minus sign; when the picture has a third
    // section, the rounded zero selects that section instead.
    const std::vector<TPictureCase> pictures = {
        {u"0.00"_qs, 1250, u"0,13"_qs},
        {u"0.00"_qs, -1250, u"-0,13"_qs},
        {u"0.00"_qs, -1, u"-0,00"_qs},
        {u"0.00;;\"z\""_qs, -1, u"z"_qs},
        {u"0.0000"_qs, MaxRaw, u"922337203685477,5807"_qs},
        {u"#,0.00"_qs, MaxRaw, u"922.337.203.685.477,58"_qs},
        {u"#,0.####"_qs, MinRaw, u"-922.337.203.685.477,5808"_qs},
        {u""_qs, 15000, u"1,5"_qs},
        {u"R$ #,##0.00"_qs, 12345678, u"R$ 1.234,57"_qs},
        {u"0.00E+00"_qs, 12345678, u"1,23E+03"_qs},
        {u"0"_qs, 5000, u"1"_qs},
        {u"0"_qs, 15000, u"2"_qs},
        {u"0"_qs, 25000, u"3"_qs},
    };
    for (const TPictureCase& c : pictures) {
        SCOPED_TRACE(c.Picture.toStdString() + " with " + std::to_string(c.Raw));
        EXPECT_EQ(FormatCurr(c.Picture, Currency::FromRaw(c.Raw)), c.Expected);
    }
    struct TFormatCase {
        int64_t Raw;
        TFloatFormat Format;
        int Digits;
        QString Expected;
    };
    // Decimals stop at 18 even when 30 are requested. In exponent form the mantissa keeps 19
    // digits and Digits governs the exponent, hence E+06 for 2. A negative currency amount puts
    // the minus before the symbol.
    const std::vector<TFormatCase> formats = {
        {MaxRaw, ffGeneral, 0, u"922337203685477,5807"_qs},
        {MinRaw, ffGeneral, 0, u"-922337203685477,5808"_qs},
        {12345678910, ffNumber, 2, u"1.234.567,89"_qs},
        {12345678910, ffCurrency, 2, u"R$ 1.234.567,89"_qs},
        {12345678910, ffFixed, 5, u"1234567,89100"_qs},
        {12345678910, ffCurrency, 30, u"R$ 1.234.567,891000000000000000"_qs},
        {15000, ffGeneral, 0, u"1,5"_qs},
        {0, ffGeneral, 0, u"0"_qs},
        {-15000, ffGeneral, 0, u"-1,5"_qs},
        {12345678910, ffExponent, 2, u"1,234567891000000000E+06"_qs},
        {-125, ffFixed, 2, u"-0,01"_qs},
        {-125, ffCurrency, 3, u"-R$ 0,013"_qs},
    };
    for (const TFormatCase& c : formats) {
        SCOPED_TRACE(std::to_string(c.Raw) + " format " + std::to_string(c.Format));
        EXPECT_EQ(CurrToStrF(Currency::FromRaw(c.Raw), c.Format, c.Digits), c.Expected);
    }
    EXPECT_EQ(CurrToStr(Currency::FromRaw(MaxRaw)), u"922337203685477,5807"_qs);
    EXPECT_EQ(CurrToStr(Currency(-0.5)), u"-0,5"_qs);
    EXPECT_EQ(CurrToStr(Currency(2.5), TFormatSettings::Invariant()), u"2.5"_qs);
}

TEST(Currency, ParsesTextToFourDecimalsHalvesToEven)
{
    struct TCase {
        QString Text;
        bool Valid;
        int64_t Raw;
    };
    // Rounding works on the decimal text, so 1,00005 is a true tie and goes to 10000, while
    // 1,000050001 lies above it and gives 10001. The range applies after rounding: ...5807
    // followed by a 4 still fits, but ...5808 fits only with a minus sign.
    const std::vector<TCase> cases = {
        {u"1,5"_qs, true, 15000},
        {u"  2,5  "_qs, true, 25000},
        {u"1,00005"_qs, true, 10000},
        {u"1,00015"_qs, true, 10002},
        {u"1,000050001"_qs, true, 10001},
        {u"-0,00015"_qs, true, -2},
        {u"9,99995"_qs, true, 100000},
        {u"0,00001"_qs, true, 0},
        {u"1e3"_qs, true, 10000000},
        {u"1,5E-4"_qs, true, 2},
        {u"922337203685477,5807"_qs, true, MaxRaw},
        {u"-922337203685477,5808"_qs, true, MinRaw},
        {u"922337203685477,58074"_qs, true, MaxRaw},
        {u"922337203685477,5808"_qs, false, 0},
        {u"9999999999999999999"_qs, false, 0},
        {u"1e20"_qs, false, 0},
        {u"1.000"_qs, false, 0},
        {u"R$ 1"_qs, false, 0},
        {u""_qs, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        // A refused text must leave this raw -7 in place.
        Currency value = Currency::FromRaw(-7);
        // A wrong verdict ends the test at this row, since the raw value compared next would mean
        // little.
        ASSERT_EQ(TryStrToCurr(c.Text, value), c.Valid);
        EXPECT_EQ(value.Raw(), c.Valid ? c.Raw : -7);
    }
    EXPECT_EQ(StrToCurr(u"1.5"_qs, TFormatSettings::Invariant()).Raw(), 15000);
    try {
        StrToCurr(u"12%s"_qs);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"'12%s' não é um valor de ponto flutuante válido"_qs);
    }
}
