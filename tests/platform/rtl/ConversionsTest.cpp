/*
 * Checks integer and floating-point conversion to and from text. Tables pair each text with the
 * value it must give, or with nothing when it must be refused, and ExpectConversions runs them
 * through the parsers that report success as a bool. The 32-bit and Extended tables then go a
 * second time through the forms that return a default. The raising forms are tried on single
 * texts, down to the wording of their messages. Float cases that pass no settings rely on the
 * default settings using a decimal comma.
 */
#include "platform/rtl/Conversions.h"

#include <QString>

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <vector>

namespace {

// An empty optional marks a text the parser must refuse.
template <typename T> using TParseCases = std::vector<std::pair<QString, std::optional<T>>>;

// A failed parse must leave the variable as it was.
template <typename T, typename TryParse> void ExpectConversions(const TParseCases<T>& cases, TryParse tryParse)
{
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        // The start value doubles as the mark of an untouched variable, so no table may list -7 as
        // a valid result.
        T value = -7;
        EXPECT_EQ(tryParse(text, value), expected.has_value());
        EXPECT_EQ(value, expected.value_or(-7));
    }
}

} // namespace

TEST(Conversions, IntegersToText)
{
    // The minimum has no positive counterpart in its own type, so a conversion that negates first
    // and then prints digits would overflow here.
    EXPECT_EQ(IntToStr(std::numeric_limits<int32_t>::min()), u"-2147483648"_qs);
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), u"-9223372036854775808"_qs);
    EXPECT_EQ(IntToStr(int32_t{0}), u"0"_qs);
    // The second argument is a minimum width, never a limit: 255 is padded to 00FF at width 4 but
    // stays FF at width 1. Zero and negative widths add no padding, and the value 0 still yields
    // one digit.
    EXPECT_EQ(IntToHex(int32_t{255}, 4), u"00FF"_qs);
    EXPECT_EQ(IntToHex(int32_t{255}, 1), u"FF"_qs);
    EXPECT_EQ(IntToHex(int32_t{0xABC}, -3), u"ABC"_qs);
    EXPECT_EQ(IntToHex(int32_t{0}, 0), u"0"_qs);
    // Negative values show their two's-complement bits in the width of their type.
    EXPECT_EQ(IntToHex(int32_t{-1}, 4), u"FFFFFFFF"_qs);
    EXPECT_EQ(IntToHex(int64_t{-2}, 4), u"FFFFFFFFFFFFFFFE"_qs);
    EXPECT_EQ(IntToHex(int64_t{0x1F}, 6), u"00001F"_qs);
}

TEST(Conversions, TextToInt32)
{
    // The limits differ by notation. Decimal 2147483648 is one too many, while $80000000 is the
    // same number read as a bit pattern and gives the minimum. $100000000 needs 33 bits and is
    // refused. A sign goes before the prefix, so -$FF is -(255), and blanks may surround the
    // number but not split it.
    const TParseCases<int32_t> cases = {
        {u"12"_qs, 12},
        {u"  12"_qs, 12},
        {u"12  "_qs, 12},
        {u"\t12\r\n"_qs, 12},
        {u"+12"_qs, 12},
        {u"-12"_qs, -12},
        {u"0012"_qs, 12},
        {u"$FF"_qs, 255},
        {u"$ff"_qs, 255},
        {u"0xFF"_qs, 255},
        {u"0XfF"_qs, 255},
        {u"-$FF"_qs, -255},
        {u"2147483647"_qs, 2147483647},
        {u"-2147483648"_qs, std::numeric_limits<int32_t>::min()},
        // Hexadecimal spells the bits of the 32-bit value.
        {u"$7FFFFFFF"_qs, 2147483647},
        {u"$80000000"_qs, std::numeric_limits<int32_t>::min()},
        {u"$FFFFFFFF"_qs, -1},
        {u"2147483648"_qs, std::nullopt},
        {u"-2147483649"_qs, std::nullopt},
        {u"$100000000"_qs, std::nullopt},
        {u"99999999999999999999999"_qs, std::nullopt},
        {u""_qs, std::nullopt},
        {u"   "_qs, std::nullopt},
        {u"-"_qs, std::nullopt},
        {u"- 12"_qs, std::nullopt},
        {u"1 2"_qs, std::nullopt},
        {u"$"_qs, std::nullopt},
        {u"0x"_qs, std::nullopt},
        {u"$G"_qs, std::nullopt},
        {u"12a"_qs, std::nullopt},
        {u"1.5"_qs, std::nullopt},
        {u"1e3"_qs, std::nullopt},
        {u"x1F"_qs, std::nullopt},
        {u"\uFF11\uFF12"_qs, std::nullopt}, // full-width digits are not digits here
    };
    ExpectConversions(cases, TryStrToInt);
    // The default 42 is absent from the table's values, so getting it back can only mean that the
    // text was refused.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(StrToIntDef(text, 42), expected.value_or(42)) << text.toStdString();
}

TEST(Conversions, TextToInt64)
{
    // 4294967296 is 2^32 and would become 0 if it passed through 32 bits; 18446744073709551616 is
    // 2^64 and would wrap to 0 in 64 bits, so it must be refused.
    const TParseCases<int64_t> cases = {
        {u"9223372036854775807"_qs, std::numeric_limits<int64_t>::max()},
        {u"-9223372036854775808"_qs, std::numeric_limits<int64_t>::min()},
        {u"$FFFFFFFFFFFFFFFF"_qs, -1},
        {u"$8000000000000000"_qs, std::numeric_limits<int64_t>::min()},
        {u" 5 "_qs, 5},
        {u"4294967296"_qs, 4294967296},
        {u"9223372036854775808"_qs, std::nullopt},
        {u"-9223372036854775809"_qs, std::nullopt},
        {u"$10000000000000000"_qs, std::nullopt},
        {u"18446744073709551616"_qs, std::nullopt},
    };
    ExpectConversions(cases, TryStrToInt64);
    EXPECT_EQ(StrToInt64(u"-$10"_qs), -16);
}

TEST(Conversions, BadIntegerTextRaisesWithTheTextQuoted)
{
    try {
        // The text holds a format specifier to prove that it reaches the message as plain data.
        StrToInt(u"%s 1"_qs);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"'%s 1' não é um valor inteiro válido"_qs);
    }
    EXPECT_THROW(StrToInt64(u"abc"_qs), EConvertError);
    EXPECT_EQ(StrToInt(u" -$1F "_qs), -31);
}

TEST(Conversions, TextToFloat)
{
    // 1e4000 is far beyond a double and needs the range of Extended. Too large a number (1e5000)
    // is refused, whereas too small a one (1e-5000) is accepted as zero. The dot is refused both
    // as decimal mark and as thousands separator.
    const TParseCases<Extended> cases = {
        {u"1,5"_qs, 1.5L},
        {u"  -1,5  "_qs, -1.5L},
        {u"+1,5"_qs, 1.5L},
        {u",5"_qs, 0.5L},
        {u"1,"_qs, 1.0L},
        {u"0,1"_qs, 0.1L},
        {u"1e3"_qs, 1000.0L},
        {u"1E+3"_qs, 1000.0L},
        {u"2,5e-3"_qs, 0.0025L},
        {u"1e4000"_qs, 1e4000L},
        {u"1e-5000"_qs, 0.0L},
        {u"0000"_qs, 0.0L},
        {u"1.5"_qs, std::nullopt},
        {u"1.000,5"_qs, std::nullopt},
        {u"1 000"_qs, std::nullopt},
        {u","_qs, std::nullopt},
        {u"e3"_qs, std::nullopt},
        {u"1,5e"_qs, std::nullopt},
        {u"1,5e+"_qs, std::nullopt},
        {u"- 1"_qs, std::nullopt},
        {u"$10"_qs, std::nullopt},
        {u"INF"_qs, std::nullopt},
        {u"NAN"_qs, std::nullopt},
        {u"1e5000"_qs, std::nullopt},
        {u""_qs, std::nullopt},
    };
    // TryStrToFloat takes Extended and double targets, so its bare name would not tell the
    // template which one is meant; the lambda settles it and lets the settings default.
    ExpectConversions(cases, [](const QString& text, Extended& value) { return TryStrToFloat(text, value); });
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(StrToFloatDef(text, 42), expected.value_or(42)) << text.toStdString();
}

TEST(Conversions, TextToDoubleRoundsOnce)
{
    // Through Extended this would first land on the tie 2^53 + 1 and then go to even.
    double value = 0;
    // Doubles are 2 apart at this size. The text lies just above the midpoint between ...992 and
    // ...994, so a single rounding gives ...994. Extended steps there are about 0.001, so the
    // 0.0002 would be lost and the second rounding would give ...992.
    ASSERT_TRUE(TryStrToFloat(u"9007199254740993,0002"_qs, value));
    EXPECT_EQ(value, 9007199254740994.0);
    ASSERT_TRUE(TryStrToFloat(u"0,1"_qs, value));
    EXPECT_EQ(value, 0.1);
    // 1e400 fits an Extended, so the range must be judged by the target type.
    EXPECT_FALSE(TryStrToFloat(u"1e400"_qs, value));
}

TEST(Conversions, FloatTextFollowsTheGivenSettings)
{
    const TFormatSettings invariant = TFormatSettings::Invariant();
    EXPECT_EQ(StrToFloat(u"12.75"_qs, invariant), 12.75L);
    EXPECT_THROW(StrToFloat(u"12,75"_qs, invariant), EConvertError);
    try {
        StrToFloat(u"1.5"_qs);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"'1.5' não é um valor de ponto flutuante válido"_qs);
    }
}
