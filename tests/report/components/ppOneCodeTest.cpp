/*
 * Checks two bar code encoders by tables of inputs and expected results. For Code 128, text first
 * gains its start and switch characters, then becomes numeric values closed by a check value, and
 * each value has a pattern of modules; a failure comes back as an error number with the character
 * at fault. The four-state code turns a string of digits directly into bar letters and answers
 * with an empty string when it refuses the source. The tests share no state, so they can run in
 * any order.
 */
#include "report/components/ppOneCode.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Makes a QString of one code character, so that the plus signs in the tables join text instead of
// adding numbers.
QString C(char16_t c) { return QString(QChar(c)); }

using namespace ppCode128;

TEST(Code128AutoEncode, ChoosesStartAndCodeSetsForTheShortestSymbol)
{
    struct Case {
        QString Text;
        QString Expected;
    };
    // Set C packs two digits into one symbol, but changing sets costs a symbol. "A1234" takes five
    // symbols with the change to C and six without. In "ab12cd" the pair would need a change, the
    // pair itself and a change back, three symbols against two in set B. For a single control
    // character one shift is cheaper than changing there and back.
    const Case cases[] = {
        {"1234", C(StartC) + "1234"},
        {"A1234", C(StartA) + "A" + C(CodeC) + "1234"},
        {"12AB", C(StartC) + "12" + C(CodeA) + "AB"},
        {"abc", C(StartB) + "abc"},
        {"aBc", C(StartB) + "aBc"},
        {"a" + C(212) + "b", C(StartB) + "a" + C(Shift) + C(212) + "b"},
        // A lone digit pair in lower-case text stays in set B.
        {"ab12cd", C(StartB) + "ab12cd"},
        // A typed control character reads as a set-A control.
        {QString(QChar(9)) + "AB", C(StartA) + QChar(9) + "AB"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const QString encoded = ppCode128AutoEncode(c.Text);
        EXPECT_EQ(encoded, c.Expected) << c.Text.toStdString();
        // Text that already carries its start character must pass through unchanged, so encoding
        // twice does no harm.
        EXPECT_EQ(ppCode128AutoEncode(encoded), encoded) << "encoding again changes " << c.Text.toStdString();
    }
}

TEST(Code128Encode, GivesValuesWithTheModulo103CheckValue)
{
    // Start B (104), "A" (33), "B" (34): 104 + 33 + 2 * 34 = 205, 205 mod 103 = 102.
    const TppCode128Result result = ppCode128Encode(C(StartB) + "AB");
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(result.Values, (std::vector<int32_t>{104, 33, 34, 102}));
    // Start C, 12, 34: 105 + 12 + 68 = 185 mod 103 = 82.
    EXPECT_EQ(ppCode128Encode(C(StartC) + "1234").Values, (std::vector<int32_t>{105, 12, 34, 82}));
    // A shift in set B reads the next character in set A, then B again.
    EXPECT_EQ(ppCode128Encode(C(StartB) + "a" + C(Shift) + C(212) + "b").Values,
              (std::vector<int32_t>{104, 65, 98, 65, 66, (104 + 65 + 2 * 98 + 3 * 65 + 4 * 66) % 103}));
}

TEST(Code128Encode, ReportsErrorsWithTheirCharacter)
{
    struct Case {
        QString Text;
        int32_t Id;
        QChar Char;
    };
    // The character reported is the one that cannot be placed. In "123" the pair 12 is taken and 3
    // is left without a partner; in "1A" the pair fails at its second character.
    const Case cases[] = {
        {"1234", 451, u'1'},
        {C(StartB) + "a" + C(StartA), 452, QChar(StartA)},
        {C(StartA) + "a", 453, u'a'},
        {C(StartB) + C(212), 454, QChar(212)},
        {C(StartC) + "123", 455, u'3'},
        {C(StartC) + "1A", 456, u'A'},
        {C(StartC) + C(FNC3), 457, QChar(FNC3)},
        {C(StartA) + C(Shift) + C(Shift) + "a", 458, QChar(Shift)},
        // Characters without a value are refused, never dropped.
        {C(StartB) + "a" + QChar(150), 453, QChar(150)},
        {C(StartB) + QChar(0x20AC), 453, QChar(0x20AC)},
        {C(StartB) + QChar(7), 454, QChar(7)},
    };
    for (const Case& c : cases) {
        const TppCode128Result result = ppCode128Encode(c.Text);
        EXPECT_EQ(result.ErrorId, c.Id) << c.Text.toStdString();
        EXPECT_EQ(result.ErrorChar, c.Char) << c.Text.toStdString();
        // An error leaves no partial symbol, even where characters before the fault were already
        // valid.
        EXPECT_TRUE(result.Values.empty());
    }
    TppCode128Result needsB;
    needsB.ErrorId = 453;
    needsB.ErrorChar = u'a';
    EXPECT_TRUE(ppCode128ErrorText(needsB).contains(u'a')) << ppCode128ErrorText(needsB).toStdString();
}

TEST(Code128Encode, LiteralControlsEncodeInSetA)
{
    const TppCode128Result literal = ppCode128Encode(C(StartA) + QChar(1));
    const TppCode128Result coded = ppCode128Encode(C(StartA) + C(212));
    ASSERT_TRUE(literal.Ok());
    EXPECT_EQ(literal.Values, coded.Values);
    // Index 0 holds the start value. In set A the control character n has the value 64 + n, so 1
    // gives 65.
    EXPECT_EQ(literal.Values[1], 65);
}

TEST(Code128Patterns, AreElevenDistinctModulesStartingWithABar)
{
    std::set<std::string> seen;
    for (int32_t v = 0; v <= 105; ++v) {
        const std::string p = ppCode128Pattern(v);
        EXPECT_EQ(p.size(), 11u) << v;
        EXPECT_EQ(p.front(), '1') << v;
        EXPECT_EQ(p.back(), '0') << v;
        seen.insert(p);
    }
    // Values 0 to 105 make 106 patterns, and a set of that size proves that no two are alike. The
    // stop pattern is checked apart because it has 13 modules and ends with a bar.
    EXPECT_EQ(seen.size(), 106u);
    EXPECT_STREQ(ppCode128Stop, "1100011101011");
}

TEST(OneCodeTables, HoldEveryCharacterOnceWithItsBitCount)
{
    const auto& two = TppOneCode::Table2Of13();
    const auto& five = TppOneCode::Table5Of13();
    // There are 78 ways to set 2 bits of 13 and 1287 ways to set 5. The sets below drop
    // duplicates, so equal sizes mean that no character repeats.
    ASSERT_EQ(two.size(), 78u);
    ASSERT_EQ(five.size(), 1287u);
    EXPECT_EQ(std::set<int32_t>(two.begin(), two.end()).size(), 78u);
    EXPECT_EQ(std::set<int32_t>(five.begin(), five.end()).size(), 1287u);
    for (int32_t c : two)
        EXPECT_EQ(std::popcount(uint32_t(c)), 2);
    for (int32_t c : five)
        EXPECT_EQ(std::popcount(uint32_t(c)), 5);
    // The procedure puts a value before its bit reversal: the first pair.
    EXPECT_EQ(five[0], 31);
    // 31 has bits 0 to 4 set; reversed over 13 bits these become bits 8 to 12, which is 7936. In
    // the same way 3 becomes 6144.
    EXPECT_EQ(five[1], 7936);
    EXPECT_EQ(two[0], 3);
    EXPECT_EQ(two[1], 6144);
}

TEST(OneCodeBars, EqualThePublishedExamples)
{
    // The four worked examples the postal service publishes for its four-state barcode.
    struct Case {
        const char* Source;
        const char* Bars;
    };
    // The sources have 20, 25, 29 and 31 digits, the four lengths the code accepts.
    const Case cases[] = {
        {"01234567094987654321", "ATTFATTDTTADTAATTDTDTATTDAFDDFADFDFTFFFFFTATFAAAATDFFTDAADFTFDTDT"},
        {"0123456709498765432101234", "DTTAFADDTTFTDTFTFDTDDADADAFADFATDDFTAAAFDTTADFAAATDFDTDFADDDTDFFT"},
        {"01234567094987654321012345678", "ADFTTAFDTTTTFATTADTAAATFTFTATDAAAFDDADATATDTDTTDFDTDATADADTDFFTFA"},
        {"0123456709498765432101234567891", "AADTFFDFTDADTAADAATFDTDDAAADDTDTTDAFADADDDTFFFDDTTTADFAAADFTDAADA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TppOneCode::Bars(QString::fromLatin1(c.Source)), QString::fromLatin1(c.Bars)) << c.Source;
}

TEST(OneCodeBars, CleansTheSourceAndRefusesWhatTheStandardCannotHold)
{
    EXPECT_EQ(TppOneCode::Bars("01-234567094987654321 01234"), TppOneCode::Bars("0123456709498765432101234"));
    EXPECT_EQ(TppOneCode::Bars("0123456709498765432.1"), TppOneCode::Bars("01234567094987654321"));
    // In turn: 23 digits, a second digit above 4, a letter O in place of zero, nothing at all,
    // nothing left after cleaning, and 34 digits.
    const char* refused[] = {"01234567094987654321012", "05234567094987654321", "O1234567094987654321", "", "-",
                             "0123456709498765432101234567891234"};
    for (const char* source : refused)
        EXPECT_TRUE(TppOneCode::Bars(QString::fromLatin1(source)).isEmpty()) << source;
    // Twenty Arabic-Indic ones have an accepted length and count as digits in Unicode, so a plain
    // QChar::isDigit test would let them in.
    EXPECT_TRUE(TppOneCode::Bars(QString(20, QChar(0x0661))).isEmpty());
}

} // namespace
