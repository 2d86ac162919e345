/*
 * Tests how plain text is cut into lines, measured, split into words and justified. Most cases go
 * through Wrap, which turns a width in characters and a limit in lines into the thousandths of a
 * millimetre that WordWrap takes. WordWrap also reads and updates a character position, so a text
 * too long for one area can be continued in the next by passing that position back. The later
 * tests call the wrapper, the tab conversion, the word functions, the parser and the justifier
 * directly.
 */
#include "report/foundation/ppPlainText.h"

#include "platform/core/Classes.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "report/foundation/ppUnits.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A monospaced font, so a line's width is its number of characters.
std::unique_ptr<TFont> MonoFont()
{
    auto font = std::make_unique<TFont>();
    font->SetName(QStringLiteral("Courier New"));
    font->SetSize(10);
    return font;
}

// Nothing is drawn: the one-pixel bitmap is there only to supply a canvas to measure with.
int32_t CharWidthPixels(TFont& aFont)
{
    TBitmap bitmap(1, 1);
    bitmap.GetCanvas()->SetFont(&aFont);
    return bitmap.GetCanvas()->TextWidth(QStringLiteral("x"));
}

// CharPos is the position WordWrap leaves behind, from which a further call can continue.
struct TWrapResult {
    std::vector<QString> Lines;
    int32_t CharPos = 0;
};

// The tests fill this by position, so the order of the fields matters; the defaults let a row give
// just the text and the width.
struct TWrapCase {
    QString Text;
    int32_t Chars = 0; // line width in characters
    int32_t Lines = 0; // 0: no limit
    TppTextAlignment Alignment = taLeftJustified;
    bool CharWrap = false;
    int32_t CharPos = 0;
};

// Widths are measured in pixels and converted, so the cases hold whatever size the font really has
// on the machine.
TWrapResult Wrap(const TWrapCase& aCase)
{
    const std::unique_ptr<TFont> font = MonoFont();
    const int32_t width = ppToMMThousandths(static_cast<float>(aCase.Chars * CharWidthPixels(*font)), utScreenPixels);
    TBitmap bitmap(1, 1);
    bitmap.GetCanvas()->SetFont(font.get());
    const int32_t lineHeight =
        ppToMMThousandths(static_cast<float>(bitmap.GetCanvas()->TextHeight(QStringLiteral("W"))), utScreenPixels,
                          pprtVertical);
    // Half a line is added to the limit so that rounding cannot cost a line: a limit of 2 gives a
    // height of 2.5 lines, in which two whole lines fit. With no limit the height is a full metre.
    const int32_t height = aCase.Lines == 0 ? 1000000 : aCase.Lines * lineHeight + lineHeight / 2;
    TStrings lines;
    TWrapResult result;
    result.CharPos = aCase.CharPos;
    TppPlainText::WordWrap(aCase.Text, {0, 0, width, height}, aCase.Alignment, false, font.get(), aCase.CharWrap,
                           0, nullptr, nullptr, result.CharPos, &lines);
    // Copied into a vector so that a test can compare the whole list at once, trailing spaces
    // included.
    for (int i = 0; i < lines.GetCount(); ++i)
        result.Lines.push_back(lines.GetStrings(i));
    return result;
}

std::vector<QString> PlainLines(std::initializer_list<const char16_t*> aLines)
{
    std::vector<QString> result;
    for (const char16_t* line : aLines)
        result.push_back(QString::fromUtf16(line));
    return result;
}

TEST(TppPlainTextWordWrap, BreaksAndSpacesFollowTheLayoutRules)
{
    struct TRow {
        TWrapCase Case;
        std::vector<QString> Expected;
    };
    // Widths count characters. "aaa bbb" needs 7 and has 5, so it breaks and loses the space. In
    // "aa  bb cc" the first two words need 6, so "aa  " stands alone and keeps both its spaces,
    // and "bb cc" then fills its 5 exactly.
    const std::vector<TRow> rows = {
        // The space at a wrap goes; the next line starts with the word.
        {{QStringLiteral("aaa bbb"), 5}, PlainLines({u"aaa", u"bbb"})},
        // After CR LF leading spaces stay; after a wrap, a lone CR or LF or
        // the paragraph marker one or two go, three stay.
        {{QStringLiteral("aa\r\n  bb"), 20}, PlainLines({u"aa", u"  bb"})},
        {{QStringLiteral("aa\n  bb"), 20}, PlainLines({u"aa", u"bb"})},
        {{QStringLiteral("aa\r bb"), 20}, PlainLines({u"aa", u"bb"})},
        {{QStringLiteral("aa$\u00B6  bb"), 20}, PlainLines({u"aa", u"bb"})},
        {{QStringLiteral("aa\n   bb"), 20}, PlainLines({u"aa", u"   bb"})},
        {{QStringLiteral("aaaa   bb"), 5}, PlainLines({u"aaaa", u"   bb"})},
        // Spaces between words stay with the word before the wrap, and at
        // the end of the text.
        {{QStringLiteral("aa  bb cc"), 5}, PlainLines({u"aa  ", u"bb cc"})},
        {{QStringLiteral("aa "), 20}, PlainLines({u"aa "})},
        // A word wider than the line is cut by characters, each piece at
        // least one character.
        {{QStringLiteral("abcdefghij"), 4}, PlainLines({u"abcd", u"efgh", u"ij"})},
        {{QStringLiteral("abc"), 0}, PlainLines({u"a", u"b", u"c"})},
        // With CharWrap a line is filled up with the next word's start.
        {{QStringLiteral("aaa bbbbbb"), 6, 0, taLeftJustified, true}, PlainLines({u"aaa bb", u"bbbb"})},
        // Every kind of break ends a line; fully justified lines before a
        // break carry the paragraph marker, the last line none.
        {{QStringLiteral("a\r\nb"), 20}, PlainLines({u"a", u"b"})},
        {{QStringLiteral("a\rb"), 20}, PlainLines({u"a", u"b"})},
        {{QStringLiteral("a\nb"), 20}, PlainLines({u"a", u"b"})},
        {{QStringLiteral("a$\u00B6b"), 20}, PlainLines({u"a", u"b"})},
        {{QStringLiteral("a\r\nb"), 20, 0, taFullJustified}, PlainLines({u"a$\u00B6", u"b"})},
        {{QStringLiteral("aaa \r\nbbb"), 20, 0, taFullJustified}, PlainLines({u"aaa $\u00B6", u"bbb"})},
        {{QStringLiteral("aaa \r\nbbb"), 20}, PlainLines({u"aaa ", u"bbb"})},
        // A NUL ends the text.
        {{QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), 20}, PlainLines({u"ab"})},
        {{QString(QChar(0)) + QStringLiteral(" x"), 20}, PlainLines({})},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Case.Text.toStdString());
        EXPECT_EQ(Wrap(row.Case).Lines, row.Expected);
    }
}

// The greedy cut measured the plain way: each line is as many words as fit,
// the line measured whole every time.
std::vector<QString> GreedyLines(TCanvas& aCanvas, const QString& aText, int32_t aWidth)
{
    // This reference never cuts a word, as WordWrap does, so it only suits texts whose words each
    // fit the width.
    std::vector<QString> lines;
    QString line;
    for (const QString& word : aText.split(u' ')) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        // An empty line takes its word without measuring, so no empty line is put out ahead of a
        // word that is too wide.
        if (!line.isEmpty() &&
            ppToMMThousandths(static_cast<float>(aCanvas.TextWidth(longer)), utScreenPixels) > aWidth) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    // The last line is still open when the words run out. It is added even for an empty text,
    // where WordWrap gives no lines at all.
    lines.push_back(line);
    return lines;
}

TEST(TppPlainTextWordWrap, ProportionalLinesBreakWhereTheWholeLineStopsFitting)
{
    // In a proportional font the widths of separate pieces need not add up to the width of the
    // whole string, so a wrapper that adds up words could break one word early or late. Narrow,
    // wide and accented letters are mixed to bring that out.
    const QString texts[] = {
        QStringLiteral("Fornecido em embalagem própria, com marca e validade mínima de doze meses."),
        QStringLiteral("iiii WWWW lll MMM ... ,,, fff jjj AV To Wa Yo ÁÉÍ ÓÚ ção ÇÃO mm ii"),
        QStringLiteral("PRODUTO DE CONSUMO NÚMERO 1234 - CAIXA COM 12 UNIDADES DE 500 ML CADA"),
    };
    struct TFontCase {
        const char* Name;
        int32_t Size;
        TFontStyles Style;
    };
    const TFontCase fonts[] = {{"Arial", 8, {}},
                               {"Arial", 11, {fsBold}},
                               {"Times New Roman", 10, {fsItalic}},
                               {"Courier New", 9, {}}};
    for (const TFontCase& fontCase : fonts) {
        TFont font;
        font.SetName(QString::fromLatin1(fontCase.Name));
        font.SetSize(fontCase.Size);
        font.SetStyle(fontCase.Style);
        TBitmap bitmap(1, 1);
        TCanvas& canvas = *bitmap.GetCanvas();
        canvas.SetFont(&font);
        for (const QString& text : texts)
            for (const int32_t width : {27000, 33500, 41000, 60250}) {
                // With three texts, four fonts and four widths there are 48 combinations, so a
                // failure has to say which one it was.
                SCOPED_TRACE(QStringLiteral("%1 %2: %3 at %4")
                                 .arg(QString::fromLatin1(fontCase.Name))
                                 .arg(fontCase.Size)
                                 .arg(text)
                                 .arg(width)
                                 .toStdString());
                TStrings lines;
                // WordWrap moves the position, so it starts from zero again for each combination.
                int32_t charPos = 0;
                TppPlainText::WordWrap(text, {0, 0, width, 1000000}, taLeftJustified, false, &font, false, 0,
                                       nullptr, nullptr, charPos, &lines);
                std::vector<QString> wrapped;
                for (int i = 0; i < lines.GetCount(); ++i)
                    wrapped.push_back(lines.GetStrings(i));
                EXPECT_EQ(wrapped, GreedyLines(canvas, text, width));
            }
    }
}

TEST(TppPlainTextWordWrap, TheWidestLineIsMeasuredWithWhatItKeepsAfterItsWords)
{
    // Widest is measured on its own and compared with what the wrapper found, so a row fails if
    // the wrapper counts a dropped space or forgets a kept one.
    struct TRow {
        QString Text;
        TppTextAlignment Alignment;
        QString Widest; // the line the widest width is that of
    };
    const std::vector<TRow> rows = {
        // A space before a line break stays on the line, and so in its width.
        {QStringLiteral("aaa \r\nbb"), taLeftJustified, QStringLiteral("aaa ")},
        // A fully justified paragraph end carries the marker.
        {QStringLiteral("aaa\r\nbb"), taFullJustified, QStringLiteral("aaa$\u00B6")},
        {QStringLiteral("aaa \r\nbb"), taFullJustified, QStringLiteral("aaa $\u00B6")},
        // The space a wrap breaks at is not on the line.
        {QStringLiteral("aaaa bbb"), taLeftJustified, QStringLiteral("aaaa")},
        {QStringLiteral("aaaa bbb"), taFullJustified, QStringLiteral("aaaa")},
    };
    const std::unique_ptr<TFont> font = MonoFont();
    TBitmap bitmap(1, 1);
    TCanvas& canvas = *bitmap.GetCanvas();
    canvas.SetFont(font.get());
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Text.toStdString());
        // A new wrapper for each row keeps the widest line of one text out of the next.
        TppPlainTextWrapper wrapper;
        wrapper.SetText(row.Text);
        // The area is six characters wide: "aaa $¶" just fills it, while "aaaa bbb" needs eight
        // and has to wrap.
        wrapper.SetAreaAvailable({0, 0, ppToMMThousandths(static_cast<float>(6 * CharWidthPixels(*font)),
                                                          utScreenPixels), 1000000});
        wrapper.SetAlignment(row.Alignment);
        wrapper.SetFont(font.get());
        // Text, area, alignment and font are all set before Wrap, and the widest width is read
        // after it. That width is in thousandths of a millimetre, hence the conversion of the
        // pixel width below.
        wrapper.Wrap();
        EXPECT_EQ(wrapper.GetMaxLineWidth(),
                  ppToMMThousandths(static_cast<float>(canvas.TextWidth(row.Widest)), utScreenPixels));
    }
}

TEST(TppPlainTextWordWrap, EmptyTextGivesNoLinesAndKeepsThePosition)
{
    const TWrapResult result = Wrap({QString(), 10, 0, taLeftJustified, false, 0});
    EXPECT_TRUE(result.Lines.empty());
    EXPECT_EQ(result.CharPos, 0);
}

TEST(TppPlainTextWordWrap, ALineLimitReturnsWhereTheTextContinues)
{
    // Five characters hold only one of these words with its neighbour left out, since even "one
    // two" needs seven. Two lines a call therefore give one and two, then three and four, then
    // five.
    const QString text = QStringLiteral("one two three four five");
    const TWrapResult first = Wrap({text, 5, 2});
    EXPECT_EQ(first.Lines, PlainLines({u"one", u"two"}));
    // The position may stand on the space before the next word, so the text is trimmed before it
    // is compared.
    EXPECT_EQ(text.mid(first.CharPos).trimmed().left(5), QStringLiteral("three"));
    const TWrapResult second = Wrap({text, 5, 2, taLeftJustified, false, first.CharPos});
    EXPECT_EQ(second.Lines, PlainLines({u"three", u"four"}));
    const TWrapResult last = Wrap({text, 5, 2, taLeftJustified, false, second.CharPos});
    EXPECT_EQ(last.Lines, PlainLines({u"five"}));
    // A position at or past the length, 23 here, means that the text is used up. One more call
    // then gives no lines, so a caller that goes on until nothing is left comes to an end.
    EXPECT_GE(last.CharPos, text.size());
    EXPECT_TRUE(Wrap({text, 5, 2, taLeftJustified, false, last.CharPos}).Lines.empty());
}

TEST(TppPlainTextWordWrap, ALineHeightOfNothingLimitsNoLinesAndABadStartIsTheStart)
{
    // The area is one unit high, yet all three lines come out, because a line height of zero or
    // less switches the limit off.
    const std::unique_ptr<TFont> font = MonoFont();
    TStrings lines;
    int32_t charPos = 0;
    // A leading that eats the line height: no limit rather than a division
    // by nothing (or a negative line count).
    TppPlainText::WordWrap(QStringLiteral("a\r\nb\r\nc"), {0, 0, 100000, 1}, taLeftJustified, false, font.get(), false,
                           -1000000, nullptr, nullptr, charPos, &lines);
    EXPECT_EQ(lines.GetCount(), 3);
    // A negative start counts as the beginning. The list still holds three lines from the call
    // before, so a count of 1 also shows that WordWrap empties it first.
    charPos = -7;
    TppPlainText::WordWrap(QStringLiteral("ab"), {0, 0, 100000, 100000}, taLeftJustified, false, font.get(), false,
                           0, nullptr, nullptr, charPos, &lines);
    ASSERT_EQ(lines.GetCount(), 1);
    EXPECT_EQ(lines.GetStrings(0), QStringLiteral("ab"));
}

TEST(TppPlainTextWordWrap, AutoSizeLetsALineOverhangByAThirdOfASpace)
{
    // Without auto size, "abcd" is a word wider than its line and is cut into "abc" and "d",
    // giving two lines. With it, the missing pixel falls within the overhang and the word stays
    // whole.
    const std::unique_ptr<TFont> font = MonoFont();
    const int32_t charWidth = CharWidthPixels(*font);
    // One pixel short of four characters: only auto size lets "abcd" stand.
    const int32_t width = ppToMMThousandths(static_cast<float>(4 * charWidth - 1), utScreenPixels);
    for (const bool autoSize : {false, true}) {
        TStrings lines;
        int32_t charPos = 0;
        TppPlainText::WordWrap(QStringLiteral("abcd"), {0, 0, width, 100000}, taLeftJustified, autoSize,
                               font.get(), false, 0, nullptr, nullptr, charPos, &lines);
        EXPECT_EQ(lines.GetCount(), autoSize ? 1 : 2) << autoSize;
    }
}

TEST(TppPlainTextWordWrap, TabStopsMeasureTabbedLinesAndTooManyStopsAreDropped)
{
    const std::unique_ptr<TFont> font = MonoFont();
    TStrings tabs;
    // Stops are given as text in thousandths of a millimetre, one every inch: 25400 is 96 screen
    // pixels, and the hundredth stop is 9600.
    for (int i = 1; i <= 150; ++i)
        tabs.Add(QString::number(i * 25400));
    // The entry that is no number stands first, yet slot 0 still holds 96, so it is skipped
    // without using up a slot.
    tabs.Insert(0, QStringLiteral("not a number"));
    TppTabStopPos array{};
    int32_t size = -1;
    TppPlainText::ConvertTabStopPos(utScreenPixels, &tabs, array, size, nullptr);
    EXPECT_EQ(size, ppMaxTabStops);
    EXPECT_EQ(array[0], 96);
    EXPECT_EQ(array[99], 9600);
    // For inches the call leaves the size as it was, so a caller must set it beforehand to be able
    // to tell.
    size = -1;
    TppPlainText::ConvertTabStopPos(utInches, &tabs, array, size, nullptr);
    EXPECT_EQ(size, -1);

    TStrings lines;
    int32_t charPos = 0;
    TppPlainText::WordWrap(QStringLiteral("a\tb"), {0, 0, 100000, 100000}, taLeftJustified, false, font.get(), false,
                           0, &tabs, nullptr, charPos, &lines);
    // The tab stays in the line as a character; the stops affect only how wide the line is taken
    // to be.
    ASSERT_EQ(lines.GetCount(), 1);
    EXPECT_EQ(lines.GetStrings(0), QStringLiteral("a\tb"));
}

TEST(TppPlainTextMaxLinesFit, CountsWholeLinesAndGivesTheLineHeight)
{
    const std::unique_ptr<TFont> font = MonoFont();
    int32_t lineHeight = 0;
    // A height of 100, a tenth of a millimetre, holds no line, but the line height is still handed
    // back, and the next check builds on it.
    EXPECT_EQ(TppPlainText::MaxLinesFit(font.get(), 0, 100, nullptr, lineHeight), 0);
    EXPECT_GT(lineHeight, 100);
    // One unit more than ten lines still counts as ten. The height is worked out before the call,
    // so it is no matter that the same variable receives the result.
    EXPECT_EQ(TppPlainText::MaxLinesFit(font.get(), 0, 10 * lineHeight + 1, nullptr, lineHeight), 10);
    // A leading that eats the line counts lines of one pixel, never divides
    // by nothing.
    EXPECT_GT(TppPlainText::MaxLinesFit(font.get(), -100000, 25400, nullptr, lineHeight), 0);
}

TEST(TppPlainTextWords, CountFindAndStrip)
{
    // Runs of spaces count as one gap, and words are numbered from 1, so 0 and 3 are both out of
    // range for two words and give an empty string. A tab does not separate words here.
    EXPECT_EQ(TppPlainText::WordCount(QStringLiteral("  one two  three ")), 3);
    EXPECT_EQ(TppPlainText::WordByIndex(QStringLiteral("one two three"), 2), QStringLiteral("two"));
    EXPECT_EQ(TppPlainText::WordByIndex(QStringLiteral("one two"), 0), QString());
    EXPECT_EQ(TppPlainText::WordByIndex(QStringLiteral("one two"), 3), QString());
    EXPECT_EQ(TppPlainText::WordByIndex(QStringLiteral("one\ttwo"), 1), QStringLiteral("one\ttwo"));
    // Positions count from 1 as well: in " a,bb" the second word starts at the fourth character.
    EXPECT_EQ(TppPlainText::WordPosition(2, QStringLiteral(" a,bb"), {u' ', u','}), 4);
    EXPECT_EQ(TppPlainText::WordByIndexByDelimiter(QStringLiteral("a,bb;c"), 2, {u',', u';'}), QStringLiteral("bb"));
    EXPECT_EQ(TppPlainText::StringStrip(QStringLiteral("a$\u00B6b$\u00B6"), TppTextMarkups::EOP()),
              QStringLiteral("ab"));
}

TEST(TppPlainTextParser, ReadsWordsSpacesTabsAndBreaksAlike)
{
    // All four kinds of break, CR LF, a lone CR, a lone LF and the paragraph marker, come back as
    // the same CR LF word. Callers therefore have one break to test for, but cannot tell which one
    // the text had.
    TppPlainTextParser parser;
    parser.SetText(QStringLiteral("ab \tc\r\nd\re\nf$\u00B6g"));
    std::vector<QString> words;
    // The loop ends only if each NextWord moves on, a single space, tab or break included.
    while (!parser.GetEndOfText())
        words.push_back(parser.NextWord());
    const QString crlf = TppTextMarkups::CRLF();
    EXPECT_EQ(words, (std::vector<QString>{"ab", " ", "\t", "c", crlf, "d", crlf, "e", crlf, "f", crlf, "g"}));
    // Going back to the start lets both peeks be checked for leaving the position at 0.
    parser.SetCharPos(0);
    EXPECT_EQ(parser.PeekNextWord(), QStringLiteral("ab"));
    EXPECT_EQ(parser.PeekNextChar(), QStringLiteral("a"));
    EXPECT_EQ(parser.GetCharPos(), 0);
    // A "$" without the pilcrow is a letter; the last word leaves the position past the text.
    parser.SetText(QStringLiteral("a$b c$"));
    EXPECT_EQ(parser.NextWord(), QStringLiteral("a$b"));
    EXPECT_EQ(parser.GetCharPos(), 3);
    EXPECT_EQ(parser.NextWord(), QStringLiteral(" "));
    EXPECT_EQ(parser.NextWord(), QStringLiteral("c$"));
    // The text has six characters and the position ends at 7, so the end has to be tested with "at
    // or past the length", not with equality. Reading on from there gives an empty word.
    EXPECT_EQ(parser.GetCharPos(), 7);
    EXPECT_EQ(parser.NextWord(), QString());
}

TEST(TppPlainTextJustify, WordsSpreadToTheRightEdgeAndTabsIndent)
{
    TBitmap bitmap(1, 1);
    TCanvas& canvas = *bitmap.GetCanvas();
    const std::unique_ptr<TFont> font = MonoFont();
    canvas.SetFont(font.get());
    const int32_t w = canvas.TextWidth(QStringLiteral("x"));
    TStringList words;
    TppRectArray rects;
    // Three words of two characters take 6 of the 20 character widths, and the other 14 are shared
    // as two gaps of 7. The even split leaves no remainder, so the gaps can be compared exactly.
    TppPlainText::JustifyText(canvas, QStringLiteral("aa bb cc"), {10, 0, 10 + 20 * w, 12}, words, rects);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].Left, 10);
    EXPECT_EQ(rects[2].Right, 10 + 20 * w);
    EXPECT_EQ(rects[1].Left - rects[0].Right, rects[2].Left - rects[1].Right);

    // A single word has no gap to widen and stays at the left edge. The one rectangle also shows
    // that the three from the call before are gone.
    TppPlainText::JustifyText(canvas, QStringLiteral("word"), {0, 0, 100, 12}, words, rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].Left, 0);

    // Two leading tabs indent by 16 average character widths, eight for each. They move the
    // rectangle but are not part of the word handed back.
    TppPlainText::JustifyText(canvas, QStringLiteral("\t\tword"), {0, 0, 400, 12}, words, rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].Left, 16 * canvas.GetTextMetrics().tmAveCharWidth);
    EXPECT_EQ(words.GetStrings(0), QStringLiteral("word"));
}

} // namespace
