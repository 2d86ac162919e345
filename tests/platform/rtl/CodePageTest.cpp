#include "platform/rtl/CodePage.h"

#include "platform/rtl/Characters.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

#include <string>
#include <vector>

TEST(CodePage, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = DecodeWin1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_TRUE(IsWin1252(text));
    EXPECT_EQ(EncodeWin1252(text), all);
    for (int b = 0; b < 256; ++b) {
        if (b < 0x80 || b >= 0xA0) {
            EXPECT_EQ(text[b].unicode(), b) << "byte " << b;
        }
    }
}

TEST(CodePage, HighControlRangeFollowsTheWindowsTable)
{
    struct Case {
        unsigned char byte;
        char16_t character;
    };
    const std::vector<Case> cases = {
        {0x80, u'€'}, {0x82, u'‚'}, {0x83, u'ƒ'}, {0x84, u'„'}, {0x85, u'…'}, {0x86, u'†'},
        {0x87, u'‡'}, {0x88, u'ˆ'}, {0x89, u'‰'}, {0x8A, u'Š'}, {0x8B, u'‹'}, {0x8C, u'Œ'},
        {0x8E, u'Ž'}, {0x91, u'‘'}, {0x92, u'’'}, {0x93, u'“'}, {0x94, u'”'}, {0x95, u'•'},
        {0x96, u'–'}, {0x97, u'—'}, {0x98, u'˜'}, {0x99, u'™'}, {0x9A, u'š'}, {0x9B, u'›'},
        {0x9C, u'œ'}, {0x9E, u'ž'}, {0x9F, u'Ÿ'},
        // unassigned in Windows-1252: kept as the C1 control of the same value
        {0x81, 0x81}, {0x8D, 0x8D}, {0x8F, 0x8F}, {0x90, 0x90}, {0x9D, 0x9D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte));
        const QByteArray byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(DecodeWin1252(byte), QString(QChar(c.character)));
        EXPECT_EQ(EncodeWin1252(QString(QChar(c.character))), byte);
    }
}

TEST(CodePage, CharactersOutsideTheCodePageAreRefusedNotReplaced)
{
    struct Case {
        QString text;
        qsizetype badIndex;
        QString named;  // the code point and 1-based position in the message
    };
    const std::vector<Case> cases = {
        {u"Preço ₿ 10"_qs, 6, u"U+20BF na posição 7"_qs},
        {u"Ā"_qs, 0, u"U+0100 na posição 1"_qs},
        {u"ok \U0001F600"_qs, 3, u"U+1F600 na posição 4"_qs},  // a surrogate pair names the whole character
        {QString(QChar(0x80)), 0, u"U+0080 na posição 1"_qs},  // C1 controls that 1252 reassigns
        {QString(QChar(0xDC00)), 0, u"U+DC00 na posição 1"_qs},
        // The character the page lacks, not a selector or accent before it,
        // by a code point that shows: a keycap by its mark.
        {u"\u00AE\uFE0F \U0001F44D"_qs, 1, u"U+1F44D na posição 4"_qs},
        {u"e\u0301 \U0001F44D"_qs, 1, u"U+1F44D na posição 4"_qs},
        {u"Marca 1\uFE0F\u20E3"_qs, 7, u"U+20E3 na posição 7"_qs},
        {u"#\uFE0F\u20E3"_qs, 1, u"U+20E3 na posição 1"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_FALSE(IsWin1252(c.text));
        QByteArray out("untouched");
        qsizetype bad = -1;
        EXPECT_FALSE(TryEncodeWin1252(c.text, out, &bad));
        EXPECT_EQ(bad, c.badIndex);
        EXPECT_EQ(out, QByteArray("untouched"));
        bad = -1;
        EXPECT_FALSE(AppendWin1252(c.text, out, &bad));
        EXPECT_EQ(bad, c.badIndex);
        EXPECT_EQ(out, QByteArray("untouched"));
        try {
            EncodeWin1252(c.text);
            ADD_FAILURE() << "no exception";
        } catch (const EEncodingError& e) {
            EXPECT_TRUE(e.Message().contains(c.named)) << e.Message().toStdString();
        }
    }
}

// A refusal names the first character the page writes as "?", whole, by
// the first of its code points the page lacks that shows (a keycap by its
// mark, never its selector, a joiner or an accent); where the page writes
// none, the character holding the first unit it has no byte for, by its
// letter as the page keeps it.
TEST(CodePage, ARefusalNamesTheCharacterThePageLacksWhole)
{
    const struct {
        const char16_t* Text;
        qsizetype Start;
        qsizetype Units;
        char32_t Code;
    } cases[] = {
        {u"\u00AE\uFE0F \U0001F44D", 3, 2, 0x1F44D},
        {u"e\u0301 \U0001F44D\uFE0F", 3, 3, 0x1F44D},
        {u"a\u200D\U0001F44D", 2, 2, 0x1F44D},
        {u"ok \u2714\uFE0F", 3, 2, 0x2714},
        {u"Marca 1\uFE0F\u20E3", 6, 3, 0x20E3},
        {u"#\uFE0F\u20E3 ok", 0, 3, 0x20E3},
        {u"1\u20E3", 0, 2, 0x20E3},
        {u"\u00AE\uFE0F #\uFE0F\u20E3", 3, 3, 0x20E3},
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467", 0, 8, 0x1F468},
        {u"e\u0302\u0323", 0, 3, 0x1EC7},
        {u"q\u0301", 0, 2, 0x0071},
        {u"x\u00AE\uFE0F", 1, 2, 0x00AE},
        {u"Licitac\u0327a\u0303o", 6, 2, 0x00E7},
        {u"\uFE0F", 0, 1, 0xFE0F},
        {u"a\xDC00", 1, 1, 0xDC00},
        {u"a\u00E7\u20AC", -1, 0, 0},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        SCOPED_TRACE(text.toStdString());
        const TRefusedCharacter refused = RefusedWin1252Character(text);
        EXPECT_EQ(refused.Start, c.Start);
        EXPECT_EQ(refused.Units, c.Units);
        EXPECT_EQ(refused.Code, c.Code);
    }
}

// Where a text must be kept whatever it holds, each character the code page
// lacks becomes one "?" (a surrogate pair is one character; a lone
// surrogate one too); every other character stays, "€" and accents among
// them.
TEST(CodePage, TheSubstituteTakesTheWholeCharacterTheCodePageLacks)
{
    const std::pair<QString, QString> cases[] = {
        {u"Pureza ≥ 99%"_qs, u"Pureza ? 99%"_qs},
        {u"ok \U0001F600!"_qs, u"ok ?!"_qs},
        {u"€ ação ₿"_qs, u"€ ação ?"_qs},
        {QString(QChar(0xDC00)) + u"x"_qs, u"?x"_qs},
        {QString(QChar(0x80)), u"?"_qs},
        {QString(), QString()},
    };
    for (const auto& [text, substituted] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(SubstituteWin1252(text), substituted);
        EXPECT_TRUE(IsWin1252(SubstituteWin1252(text)));
    }
}

// A text has as many characters as the code page keeps of it (one "?" an
// emoji, one composed letter a letter typed with its accent): a surrogate
// pair is one, a lone surrogate one too; a text cut at a number of
// characters keeps no part of one.
TEST(CodePage, CharactersAreCountedAsThePageKeepsThem)
{
    const struct {
        QString Text;
        qsizetype Characters;
        qsizetype UnitsOfTwo;  // of the first two characters
    } cases[] = {
        {QString(), 0, 0},
        {u"ação"_qs, 4, 2},
        {u"\U0001F600\U0001F600\U0001F600"_qs, 3, 4},
        {u"a\U0001F600b"_qs, 3, 3},
        {QString(QChar(0xD83D)) + u"x"_qs, 2, 2},
        {QString(QChar(0xDC00)) + QChar(0xD83D), 2, 2},
        {u"\U0001F600"_qs, 1, 2},
        {u"Licitac\u0327a\u0303o"_qs, 9, 2},
        {u"c\u0327a\u0303o"_qs, 3, 4},
        {u"\u2714\uFE0F ok"_qs, 4, 3},
        {u"\U0001F1E7\U0001F1F7!"_qs, 2, 5},
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467x"_qs, 2, 9},
        {u"Marca\u00AE\uFE0F X"_qs, 8, 2},
        {u"\u00A9\uFE0F\u2122\uFE0F"_qs, 2, 4},
        {u"\r\nx"_qs, 3, 2},
        {u"Ma\u200Dria"_qs, 5, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(CharacterCount(c.Text), c.Characters);
        EXPECT_EQ(CharacterCount(c.Text), SubstituteWin1252(c.Text).size());
        EXPECT_EQ(UnitsOfCharacters(c.Text, 2), c.UnitsOfTwo);
    }
}

TEST(CodePage, EmptyTextAndPortugueseAccents)
{
    EXPECT_EQ(DecodeWin1252(QByteArray()), QString());
    EXPECT_EQ(EncodeWin1252(QString()), QByteArray());
    QByteArray out;
    EXPECT_TRUE(TryEncodeWin1252(u"Ação São João"_qs, out));
    EXPECT_EQ(out, QByteArray("A\xE7\xE3o S\xE3o Jo\xE3o"));
    EXPECT_TRUE(AppendWin1252(u" é €"_qs, out));
    EXPECT_EQ(out, QByteArray("A\xE7\xE3o S\xE3o Jo\xE3o \xE9 \x80"));
}

// Texts are checked several bytes at a time: a byte of each kind at every
// place of texts up to a few steps long (the steps' edges and the tail
// included) converts as it does alone.
TEST(CodePage, EveryPlaceOfALongerTextConvertsAsTheByteAlone)
{
    for (const unsigned char special : {0x41, 0x7F, 0x80, 0x8D, 0x9F, 0xA0, 0xE9, 0xFF}) {
        const QString alone = DecodeWin1252(QByteArray(1, static_cast<char>(special)));
        for (int size = 1; size <= 20; ++size)
            for (int place = 0; place < size; ++place) {
                SCOPED_TRACE(testing::Message() << int(special) << " at " << place << " of " << size);
                QByteArray bytes(size, 'a');
                bytes[place] = static_cast<char>(special);
                QString expected(size, u'a');
                expected[place] = alone[0];
                ASSERT_EQ(DecodeWin1252(bytes), expected);
                ASSERT_EQ(EncodeWin1252(expected), bytes);
                ASSERT_EQ(AllUnitsBelow(expected, 0x80), special < 0x80);
                ASSERT_EQ(AllUnitsBelow(expected, 0x100), expected[place].unicode() < 0x100);
            }
    }
    EXPECT_TRUE(DecodeWin1252(QByteArray()).isEmpty());
    EXPECT_TRUE(EncodeWin1252(QString()).isEmpty());
    EXPECT_TRUE(AllUnitsBelow(QString(), 0x80));
}

namespace {

// glibc's reading of one byte in a code page, a second source besides the
// tables' own: U+FFFD for a byte it refuses, -1 when it lacks the page.
int32_t LibcCharacter(int32_t codePage, unsigned char byte)
{
    iconv_t cd = iconv_open("UTF-16LE", ("CP" + std::to_string(codePage)).c_str());
    if (cd == iconv_t(-1))
        return -1;
    char in[1] = {static_cast<char>(byte)};
    char16_t out[4] = {};
    char* inPtr = in;
    size_t inLeft = 1;
    auto* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    const bool read = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) &&
                      // Pages that join a letter with its accent hold the letter back.
                      iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != size_t(-1);
    iconv_close(cd);
    return read && outLeft == sizeof out - 2 ? out[0] : 0xFFFD;
}

} // namespace

TEST(CodePage, TheOtherWindowsSingleByteCodePagesReadAsTheCLibraryReadsThem)
{
    for (const int32_t codePage : {874, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258}) {
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            const int32_t expected = LibcCharacter(codePage, byte);
            if (expected < 0)
                GTEST_SKIP() << "the C library has no CP" << codePage;
            const QString decoded = DecodeSingleByte(QByteArray(1, static_cast<char>(byte)), codePage);
            ASSERT_EQ(decoded.size(), 1);
            EXPECT_EQ(int32_t(decoded[0].unicode()), expected) << "CP" << codePage << " byte " << b;
            // Every character the page holds goes back to its byte.
            if (expected != 0xFFFD) {
                EXPECT_EQ(EncodeSingleByte(decoded, codePage), QByteArray(1, static_cast<char>(byte)))
                    << "CP" << codePage << " byte " << b;
            }
        }
    }
}

TEST(CodePage, ACharacterTheSingleByteCodePageLacksBecomesAQuestionMark)
{
    const struct {
        int32_t CodePage;
        const char16_t* Text;
        const char* Bytes;
    } cases[] = {
        {1250, u"Preço á vista ő Ł à", "Pre\xE7o \xE1 vista \xF5 \xA3 ?"},
        {1251, u"Жук, Цена № ő", "\xC6\xF3\xEA, \xD6\xE5\xED\xE0 \xB9 ?"},
        {1253, u"Ωμέγα €", "\xD9\xEC\xDD\xE3\xE1 \x80"},
        {1252, u"Preço à vista ő €", "Pre\xE7o \xE0 vista ? \x80"},
        // An unknown page is Windows-1252; a replacement character has no byte.
        {4321, u"à \uFFFD", "\xE0 ?"},
        {1250, u"\uFFFD", "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeSingleByte(QString::fromUtf16(c.Text), c.CodePage).toHex(), QByteArray(c.Bytes).toHex())
            << c.CodePage;
    EXPECT_EQ(DecodeSingleByte(QByteArray("\x81\xF5", 2), 1250), QStringLiteral("\uFFFDő"));
    EXPECT_EQ(DecodeSingleByte(QByteArray("\x81\xF5", 2), 1252), QStringLiteral("\u0081õ"));
}

namespace {

// A text, the bytes a page writes for it and the UTF-16 units each byte
// stands for.
struct TEncodingCase {
    int32_t CodePage;
    const char16_t* Text;
    const char* Bytes;
    std::vector<qsizetype> Units;
};

// Every road of the encoding agrees on each case: the bytes with and without
// their units, the count, and Windows-1252's substitute.
template <size_t N>
void ExpectEncodings(const TEncodingCase (&aCases)[N])
{
    for (const TEncodingCase& c : aCases) {
        const QString text = QString::fromUtf16(c.Text);
        SCOPED_TRACE(testing::Message() << c.CodePage << " " << text.toStdString());
        std::vector<qsizetype> units;
        EXPECT_EQ(EncodeSingleByte(text, c.CodePage, &units).toHex(), QByteArray(c.Bytes).toHex());
        EXPECT_EQ(units, c.Units);
        EXPECT_EQ(EncodeSingleByte(text, c.CodePage), QByteArray(c.Bytes));
        EXPECT_EQ(SingleByteLength(text, c.CodePage), qsizetype(strlen(c.Bytes)));
        if (c.CodePage == 1252) {
            EXPECT_EQ(SubstituteWin1252(text), DecodeWin1252(QByteArray(c.Bytes)));
        }
    }
}

} // namespace

// What the reader sees as one character is one "?" when the code page lacks
// it: a mark, a variation selector or a joined character goes with the
// character before it, on every code page and in the substitute alike; a
// letter typed with a combining accent the page holds composed keeps it.
// Each byte says how many UTF-16 units it stands for.
TEST(CodePage, ACharacterTheCodePageLacksIsOneQuestionMarkWithEverythingThatBelongsToIt)
{
    const TEncodingCase cases[] = {
        {1252, u"ok \u2714\uFE0F 7", "ok ? 7", {1, 1, 1, 2, 1, 1}},
        {1252, u"\U0001F600!", "?!", {2, 1}},
        // A keycap, a flag, a family of joined emoji.
        {1252, u"#\uFE0F\u20E3", "?", {3}},
        {1252, u"\U0001F1E7\U0001F1F7", "?", {4}},
        {1252, u"\U0001F468\u200D\U0001F469\u200D\U0001F467 x", "? x", {8, 1, 1}},
        {1252, u"Licitac\u0327a\u0303o", "Licita\xE7\xE3o", {1, 1, 1, 1, 1, 1, 2, 2, 1}},
        {1252, u"q\u0308x", "?x", {2, 1}},
        {1252, u"\uFE0F", "?", {1}},
        {1252, u"\xDC00x", "?x", {1, 1}},
        {1251, u"\u0416\u2714\uFE0F", "\xC6?", {1, 2}},
        {1250, u"\u0141 \U0001F600\uFE0F", "\xA3 ?", {1, 1, 3}},
        // A page that holds the accent apart writes it apart.
        {1258, u"e\u0301", "e\xEC", {1, 1}},
    };
    ExpectEncodings(cases);
}

// A variation selector after a character the page holds chooses how it is
// shown: the character is written, the selector left out, on every page and
// in the substitute; after a character the page lacks it goes into its "?".
TEST(CodePage, AVariationSelectorAfterACharacterThePageHoldsIsLeftOut)
{
    const TEncodingCase cases[] = {
        {1252, u"Marca\u00AE\uFE0F X", "Marca\xAE X", {1, 1, 1, 1, 1, 2, 1, 1}},
        {1252, u"\u00A9\uFE0F \u2122\uFE0F", "\xA9 \x99", {2, 1, 2}},
        {1252, u"\u00A9\uFE0E", "\xA9", {2}},
        {1252, u"\u00AE\U000E0100", "\xAE", {3}},
        {1252, u"e\u0301\uFE0F", "\xE9", {3}},
        {1252, u"\u2714\uFE0F", "?", {2}},
        {1252, u"\u2122\uFE0F\u200D\u2122", "?", {4}},
        {1251, u"\u2116\uFE0F", "\xB9", {2}},
        {1255, u"\u05D0\uFE0F", "\xE0", {2}},
        {874, u"\u0E01\uFE0F", "\xA1", {2}},
    };
    ExpectEncodings(cases);
}

// A joiner joins two pictures into one; between letters, or after one, it
// only asks how they are drawn and is left out as a selector is, the letters
// kept; alone it is a character the page lacks. The jamo of one Hangul
// syllable are one character.
TEST(CodePage, AJoinerJoinsOnlyPicturesAndTheJamoOfASyllableAreOneCharacter)
{
    const TEncodingCase cases[] = {
        {1252, u"Ma\u200Dria", "Maria", {1, 2, 1, 1, 1}},
        {1252, u"a\u200C\u200Db", "ab", {3, 1}},
        {1250, u"\u0141\u200D\u0141", "\xA3\xA3", {2, 1}},
        {1252, u"\u200Dx", "?x", {1, 1}},
        {1252, u"\U0001F44D\u200Dx", "?x", {3, 1}},
        {1252, u"\U0001F469\U0001F3FD\u200D\U0001F4BB!", "?!", {7, 1}},
        {1252, u"\u1100\u1161\u11A8 \u1100\u1161\u1100", "? ??", {3, 1, 2, 1}},
        {1252, u"\uAC00\u11A8\u1161", "??", {2, 1}},
    };
    ExpectEncodings(cases);
}

// The page lacks a character of a text only where its substitute writes a
// "?" for it: not for a letter it composes, a selector it leaves out or a
// "?" of the text's own. A text it lacks nothing of is encoded as the page
// keeps it; one it lacks a character of is refused, the bytes untouched.
TEST(CodePage, ThePageLacksACharacterOnlyWhereItsSubstituteWritesAQuestionMark)
{
    const struct {
        const char16_t* Text;
        const char* Kept;  // nullptr where the page lacks a character
    } cases[] = {
        {u"Licita\u00E7\u00E3o", "Licita\xE7\xE3o"},
        {u"Licitac\u0327a\u0303o", "Licita\xE7\xE3o"},
        {u"Marca\u00AE\uFE0F \u00A9\uFE0E e\u0301\uFE0F", "Marca\xAE \xA9 \xE9"},
        {u"Cafe\u0301 \u20AC", "Caf\xE9 \x80"},
        {u"Quanto? ok?", "Quanto? ok?"},
        {u"Ma\u200Dria", "Maria"},
        {u"ok \u2714\uFE0F", nullptr},
        {u"Cafe\u0301 1\uFE0F\u20E3", nullptr},
        {u"\U0001F1E7\U0001F1F7", nullptr},
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467", nullptr},
        {u"? \u2265 70%", nullptr},
        {u"?\u0301", nullptr},
        {u"\u2122\uFE0F\u200D\u2122", nullptr},
        {u"\u1100\u1161", nullptr},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(LacksWin1252Character(text), c.Kept == nullptr);
        QByteArray bytes("untouched");
        EXPECT_EQ(TryEncodeWin1252AsKept(text, bytes), c.Kept != nullptr);
        EXPECT_EQ(bytes, QByteArray(c.Kept ? c.Kept : "untouched"));
    }
}

namespace {

// Pieces of text whose joins test the segmentation: letters, accents the
// pages compose or keep apart, selectors, joiners, pairs and lone halves,
// flags' halves, line breaks, presentation forms, Thai and Hebrew marks.
const QString kCountPieces[] = {
    u"a"_qs,       u"\u00E7"_qs,  u"\u0301"_qs, u"\u0327"_qs, u"\u0303"_qs, u"\uFE0F"_qs, u"\uFE0E"_qs,
    u"\U000E0100"_qs, u"\u200D"_qs, u"\U0001F600"_qs, u"\U0001F1E7"_qs, u"\r"_qs, u"\n"_qs,
    u"\u2714"_qs,  u"\u00AE"_qs,  u"\uFB2C"_qs, u"\uFB4B"_qs, u"\uFB01"_qs, u"\u05B0"_qs, u"\u0E01"_qs,
    u"\u0E33"_qs,  u"\u0416"_qs,  u"\u212B"_qs, u"\uAC00"_qs, u"\u1100"_qs, u"\u1161"_qs, u"\u11A8"_qs,
    u"\u200C"_qs, u"\U0001F3FD"_qs,
    QString(QChar(0xD83D)), QString(QChar(0xDE00)), u" "_qs,
};

}  // namespace

// The count of a text on a page is the length of what the page writes for
// it, and a text cut at a count writes no more than that count: for many
// texts of pieces that join, on every single-byte page. Each byte stands
// for units none negative, adding up to the text's.
TEST(CodePage, TheCountOfATextIsTheLengthOfItsBytesOnEveryPage)
{
    std::mt19937 random(1999);
    std::uniform_int_distribution<size_t> piece(0, std::size(kCountPieces) - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int round = 0; round < 600; ++round) {
        QString text;
        for (int i = length(random); i > 0; --i)
            text += kCountPieces[piece(random)];
        for (const int32_t codePage : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
            SCOPED_TRACE(testing::Message() << codePage << " UTF-8: "
                                            << text.toUtf8().toHex().constData());
            std::vector<qsizetype> units;
            const QByteArray bytes = EncodeSingleByte(text, codePage, &units);
            ASSERT_EQ(SingleByteLength(text, codePage), bytes.size());
            ASSERT_EQ(units.size(), size_t(bytes.size()));
            ASSERT_TRUE(std::all_of(units.begin(), units.end(), [](qsizetype u) { return u >= 0; }));
            ASSERT_EQ(std::accumulate(units.begin(), units.end(), qsizetype{0}), text.size());
            if (codePage == 1252) {
                ASSERT_EQ(CharacterCount(text), bytes.size());
            }
            for (qsizetype room = 0; room <= bytes.size(); ++room) {
                const qsizetype cut = SingleByteUnits(text, codePage, room);
                ASSERT_LE(SingleByteLength(QStringView(text).first(cut), codePage), room);
                ASSERT_EQ(EncodeSingleByte(QStringView(text).first(cut), codePage),
                          bytes.first(SingleByteLength(QStringView(text).first(cut), codePage)));
            }
            ASSERT_EQ(SingleByteUnits(text, codePage, bytes.size()), text.size());
        }
    }
}
