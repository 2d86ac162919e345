/*
 * Checks string helpers that count characters from one, mostly with tables of edge cases and their
 * expected results. Two families are set side by side: plain functions that fold only ASCII
 * letters, and Ansi ones that also fold accented letters. Delete and Insert change the string
 * handed to them, so their loops build a new one for each row. Equality between QStrings treats
 * null and empty as the same, so an expected QString() stands for either.
 */
#include "platform/rtl/StrUtils.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

TEST(StrUtils, CopyCountsFromOneAndClampsLikeThePlatform)
{
    struct Case {
        qsizetype index, count;
        QString expected;
    };
    // An index below 1 is moved to 1 without shortening the count: {-5, 2} still gives two
    // characters, "ab". A count beyond the end is cut to what is left, and a start past the end or
    // a count of zero or less gives an empty string.
    const std::vector<Case> cases = {
        {1, 3, u"abc"_qs},    {0, 3, u"abc"_qs}, {-5, 2, u"ab"_qs}, {6, 5, u"f"_qs},
        {7, 1, QString()},    {3, 0, QString()}, {3, -1, QString()}, {2, 1'000'000, u"bcdef"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << "," << c.count);
        EXPECT_EQ(Copy(u"abcdef"_qs, c.index, c.count), c.expected);
    }
    EXPECT_EQ(Copy(QString(), 1, 1), QString());
}

TEST(StrUtils, PosAndPosExAreOneBasedWithZeroForNotFound)
{
    EXPECT_EQ(Pos(u"cd"_qs, u"abcdef"_qs), 3);
    EXPECT_EQ(Pos(u"abc"_qs, u"abc"_qs), 1);
    EXPECT_EQ(Pos(u"x"_qs, u"abc"_qs), 0);
    EXPECT_EQ(Pos(QString(), u"abc"_qs), 0);
    EXPECT_EQ(Pos(u"abcd"_qs, u"abc"_qs), 0);
    struct Case {
        qsizetype offset, expected;
    };
    // The letter stands at 2, 4 and 6 in "banana". The offset is itself searched, so 2 finds 2,
    // and the result counts from the start of the text, not from the offset: 3 gives 4. Offsets
    // below 1 are not moved to 1 as in Copy; they find nothing.
    const std::vector<Case> cases = {{1, 2}, {2, 2}, {3, 4}, {6, 6}, {7, 0}, {0, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(PosEx(u"a"_qs, u"banana"_qs, c.offset), c.expected);
    }
    EXPECT_EQ(PosEx(QString(), u"banana"_qs, 1), 0);
}

TEST(StrUtils, DeleteAndInsertAtTheEdges)
{
    struct DeleteCase {
        qsizetype index, count;
        QString expected;
    };
    // Unlike Copy, an index below 1 leaves the text alone instead of starting at 1. Only the count
    // is clamped: {6, 10} removes just the last character.
    const std::vector<DeleteCase> deletes = {
        {2, 3, u"aef"_qs},    {1, 1, u"bcdef"_qs},  {0, 2, u"abcdef"_qs}, {7, 1, u"abcdef"_qs},
        {6, 10, u"abcde"_qs}, {1, -1, u"abcdef"_qs}, {1, 0, u"abcdef"_qs}, {-1, 3, u"abcdef"_qs},
    };
    for (const DeleteCase& c : deletes) {
        SCOPED_TRACE(testing::Message() << "Delete " << c.index << "," << c.count);
        QString s = u"abcdef"_qs;
        Delete(s, c.index, c.count);
        EXPECT_EQ(s, c.expected);
    }
    struct InsertCase {
        qsizetype index;
        QString expected;
    };
    // Here the index is clamped at both ends, so no row is refused: anything below 1 inserts in
    // front, and anything above the length appends. Index 4 is the first that appends to "abc".
    const std::vector<InsertCase> inserts = {
        {1, u"XYabc"_qs}, {0, u"XYabc"_qs}, {-3, u"XYabc"_qs}, {3, u"abXYc"_qs}, {4, u"abcXY"_qs}, {99, u"abcXY"_qs},
    };
    for (const InsertCase& c : inserts) {
        SCOPED_TRACE(testing::Message() << "Insert " << c.index);
        QString s = u"abc"_qs;
        Insert(u"XY"_qs, s, c.index);
        EXPECT_EQ(s, c.expected);
    }
}

TEST(StrUtils, TrimRemovesControlCharactersAndSpacesOnly)
{
    // The samples run from U+0000 to the space, with U+001F as the last control character below
    // it. A hex escape takes in every hex digit that follows, so a letter from a to f placed right
    // after \x01 or \x1F would change the character.
    const QString padded = QString(QChar(0)) + u"\x01\t\r\n a b \x1F"_qs;
    EXPECT_EQ(Trim(padded + u"  "_qs), u"a b"_qs);
    EXPECT_EQ(TrimLeft(padded), u"a b \x1F"_qs);
    EXPECT_EQ(TrimRight(u" a b\r\n"_qs), u" a b"_qs);
    EXPECT_EQ(Trim(u"\u00A0a\u00A0"_qs), u"\u00A0a\u00A0"_qs);  // no-break space is text
    EXPECT_EQ(Trim(u" \t "_qs), QString());
}

TEST(StrUtils, PlainCaseMappingTouchesAsciiOnly)
{
    // The brace comes right after z in ASCII and the at sign right before A, so both rows catch a
    // letter range that is one too wide. The accented letters must stay as they are, which gives
    // the mixed "AçãO".
    EXPECT_EQ(UpperCase(u"ação Ab z{"_qs), u"AçãO AB Z{"_qs);
    EXPECT_EQ(LowerCase(u"AÇÃO aB Z@"_qs), u"aÇÃo ab z@"_qs);
    EXPECT_EQ(AnsiUpperCase(u"ação é"_qs), u"AÇÃO É"_qs);
    EXPECT_EQ(AnsiLowerCase(u"AÇÃO É"_qs), u"ação é"_qs);
    // Only the last letter changes: everything before it is kept too.
    EXPECT_EQ(UpperCase(u"AÇÃO Z{b"_qs), u"AÇÃO Z{B"_qs);
    EXPECT_EQ(LowerCase(u"ação z@B"_qs), u"ação z@b"_qs);
    // A text already in the case asked for comes back as the same text, not a copy.
    const QString upper = u"AÇÃO 12 Z"_qs;
    const QString lower = u"ação 12 z"_qs;
    // QString shares its data between copies, so equal constData addresses show that no new text
    // was built. A non-const data() call would detach and make the addresses differ.
    EXPECT_EQ(UpperCase(upper).constData(), upper.constData());
    EXPECT_EQ(LowerCase(lower).constData(), lower.constData());
}

TEST(StrUtils, Comparisons)
{
    struct Case {
        QString a, b;
        // The size of a comparison result is not part of the contract tested here, so both sides
        // are reduced to -1, 0 or 1.
        int compareStr, compareText;  // signs
        bool sameText, ansiSameText;
    };
    // CompareStr goes by code units, so "abc" is above "ABD" because a (97) follows A (65), while
    // CompareText folds first and lets C against D decide. The underscore (95) lies between the
    // two cases: below a, but above A (65), so the sign flips once case is ignored. The accented
    // pair is equal only for the Ansi functions.
    const std::vector<Case> cases = {
        {u"abc"_qs, u"abc"_qs, 0, 0, true, true},
        {u"abc"_qs, u"ABC"_qs, 1, 0, true, true},
        {u"abc"_qs, u"ABD"_qs, 1, -1, false, false},
        {u"ab"_qs, u"abc"_qs, -1, -1, false, false},
        {u"_"_qs, u"a"_qs, -1, 1, false, false},  // case is ignored by upper-casing
        {u"Ação"_qs, u"AÇÃO"_qs, 1, 1, false, true},
        {QString(), QString(), 0, 0, true, true},
    };
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.a + u" / "_qs + c.b).toStdString());
        EXPECT_EQ(sign(CompareStr(c.a, c.b)), c.compareStr);
        EXPECT_EQ(sign(CompareStr(c.b, c.a)), -c.compareStr);
        EXPECT_EQ(sign(CompareText(c.a, c.b)), c.compareText);
        EXPECT_EQ(SameText(c.a, c.b), c.sameText);
        EXPECT_EQ(AnsiSameText(c.a, c.b), c.ansiSameText);
        EXPECT_EQ(AnsiCompareText(c.a, c.b) == 0, c.ansiSameText);
    }
    EXPECT_EQ(AnsiCompareStr(u"abc"_qs, u"abc"_qs), 0);
    EXPECT_LT(AnsiCompareStr(u"abc"_qs, u"abd"_qs), 0);
    EXPECT_NE(AnsiCompareStr(u"abc"_qs, u"ABC"_qs), 0);
    EXPECT_LT(AnsiCompareText(u"ABC"_qs, u"abd"_qs), 0);
    EXPECT_GT(AnsiCompareText(u"abd"_qs, u"ABC"_qs), 0);
}

TEST(StrUtils, QuotingAndDequoting)
{
    EXPECT_EQ(QuotedStr(u"it's"_qs), u"'it''s'"_qs);
    EXPECT_EQ(QuotedStr(QString()), u"''"_qs);
    EXPECT_EQ(AnsiQuotedStr(u"a\"b"_qs, u'"'), u"\"a\"\"b\""_qs);
    struct Case {
        QString quoted, expected;
    };
    // A doubled quote inside stands for one. Text that is not fully quoted comes back whole, but a
    // lone quote gives an empty string. An empty quoted part followed by text, as in ''abc, also
    // comes back whole, while 'abc'def yields abc.
    const std::vector<Case> cases = {
        {u"'abc'"_qs, u"abc"_qs},   {u"'it''s'"_qs, u"it's"_qs}, {u"''"_qs, QString()},
        {u"abc"_qs, u"abc"_qs},     {u"'abc"_qs, u"'abc"_qs},    // unterminated: unchanged
        {u"'abc'def"_qs, u"abc"_qs},  // text after the closing quote is dropped
        {u"''abc"_qs, u"''abc"_qs}, {u"'"_qs, QString()},        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoted.toStdString());
        EXPECT_EQ(AnsiDequotedStr(c.quoted, u'\''), c.expected);
    }
    // The position counts from zero here and is both input and output. The opening quote is at 2
    // and the closing one at 10, so it ends at 11, on the comma that follows.
    qsizetype pos = 2;
    EXPECT_EQ(AnsiExtractQuotedStr(u"a,\"b \"\"c\"\"\",d"_qs, pos, u'"'), u"b \"c\""_qs);
    EXPECT_EQ(pos, 11);
    pos = 0;
    // With no quote at the position, the result is empty and the position does not move, so a
    // caller can tell this from an empty quoted text.
    EXPECT_EQ(AnsiExtractQuotedStr(u"abc"_qs, pos, u'"'), QString());
    EXPECT_EQ(pos, 0);
}

TEST(StrUtils, StringReplace)
{
    struct Case {
        QString s, oldPattern, newPattern;
        TReplaceFlags flags;
        QString expected;
    };
    // Without rfReplaceAll only the first match changes. The search goes on after the matched text
    // and never looks into the replacement: "aaaa" becomes "aa", and replacing b with bb ends
    // after one pass. An empty pattern matches nothing. Ignoring case covers accented letters
    // here, unlike in CompareText.
    const std::vector<Case> cases = {
        {u"aaa"_qs, u"a"_qs, u"b"_qs, {}, u"baa"_qs},
        {u"aaa"_qs, u"a"_qs, u"b"_qs, rfReplaceAll, u"bbb"_qs},
        {u"Banana"_qs, u"AN"_qs, u"_"_qs, rfReplaceAll, u"Banana"_qs},
        {u"Banana"_qs, u"AN"_qs, u"_"_qs, rfIgnoreCase, u"B_ana"_qs},
        {u"Banana"_qs, u"AN"_qs, u"_"_qs, rfReplaceAll | rfIgnoreCase, u"B__a"_qs},
        {u"aaaa"_qs, u"aa"_qs, u"a"_qs, rfReplaceAll, u"aa"_qs},  // no overlapping, no rescanning
        {u"ab"_qs, u"b"_qs, u"bb"_qs, rfReplaceAll, u"abb"_qs},
        {u"abc"_qs, QString(), u"x"_qs, rfReplaceAll, u"abc"_qs},
        {u"Ação ação"_qs, u"AÇÃO"_qs, u"x"_qs, rfReplaceAll | rfIgnoreCase, u"x x"_qs},
        {u"a.b.c"_qs, u"."_qs, QString(), rfReplaceAll, u"abc"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.s + u" "_qs + c.oldPattern).toStdString());
        EXPECT_EQ(StringReplace(c.s, c.oldPattern, c.newPattern, c.flags), c.expected);
    }
}

TEST(StrUtils, StringOfChar)
{
    EXPECT_EQ(StringOfChar(u'-', 3), u"---"_qs);
    EXPECT_EQ(StringOfChar(u'-', 0), QString());
    EXPECT_EQ(StringOfChar(u'-', -2), QString());
}

TEST(StrUtils, LocaleCompareFollowsTheSettingsLocaleWithOrWithoutCase)
{
    const TFormatSettings ptBR = TFormatSettings::PtBR();
    // The third argument turns case sensitivity on, so the same pair is equal with false and
    // different with true.
    EXPECT_EQ(LocaleCompare(u"ação"_qs, u"AÇÃO"_qs, false, ptBR), 0);
    EXPECT_NE(LocaleCompare(u"ação"_qs, u"AÇÃO"_qs, true, ptBR), 0);
    // Collation, not code units: "é" sorts with "e", before "f".
    EXPECT_LT(LocaleCompare(u"é"_qs, u"f"_qs, true, ptBR), 0);
    // By code units B (66) would come before a (97); collation puts the letter first and the case
    // second.
    EXPECT_LT(LocaleCompare(u"a"_qs, u"B"_qs, true, ptBR), 0);
    EXPECT_GT(LocaleCompare(u"b"_qs, u"A"_qs, false, ptBR), 0);
}
