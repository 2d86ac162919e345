// The matching rules of the preview's text search and the results' cursor.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppRichTxDrwCmd.h"
#include "report/foundation/ppUnits.h"
#include "report/preview/ppTextSearchHighlighter.h"
#include "report/preview/ppTextSearchPage.h"
#include "report/preview/ppTextSearchToolbox.h"

#include <gtest/gtest.h>

namespace {

// Goes through the registry rather than a fixed toolbox, so whatever toolbox is registered at that
// moment answers. The position is handed back twice, as the result and through the last argument,
// and both must agree.
int32_t Search(const QString& aLine, const QString& aSearchText, bool aCaseSensitive, bool aWholeWord)
{
    // Neither a 1-based hit nor the 0 of a miss equals -1, so a toolbox that forgets to write the
    // position fails the comparison below.
    int32_t position = -1;
    const int32_t result = TppTextSearchToolboxRegistry::GetToolboxPlugin().SearchLine(
        aLine, aSearchText, aCaseSensitive, aWholeWord, position);
    EXPECT_EQ(result, position);
    return result;
}

// One row of the matching table. The texts are UTF-16 because positions count UTF-16 units from 1,
// and Position is 0 where nothing may match.
struct TLineCase {
    const char16_t* Line;
    const char16_t* SearchText;
    bool CaseSensitive;
    bool WholeWord;
    int32_t Position;
};

// Answers 42 whatever it is asked, which no real search of a one-letter line could return, so the
// result alone tells which toolbox the registry chose.
class TppSearchToolboxDescendant : public TppTextSearchToolbox {
    VELMIRA_CLASS(TppSearchToolboxDescendant, TppTextSearchToolbox)

public:
    TppSearchToolboxDescendant() = default;

    int32_t SearchLine(const QString&, const QString&, bool, bool, int32_t& aPosition) const override
    {
        // Writes the position and returns it in one go, which keeps the agreement that Search
        // checks.
        return aPosition = 42;
    }
};

} // namespace

VELMIRA_CLASS_INFO(TppSearchToolboxDescendant, table) {}

TEST(ppTextSearchToolbox, WordsAreBoundedByTheMarksAndTheLinesEnds)
{
    // A whole word needs a mark or a line end on both sides, and a rejected hit does not end the
    // search: in "concat cat" the hit at 4 follows an "n", so the one at 8 is returned. A hyphen
    // bounds a word, while a digit, a tab or an accented letter does not. A search text that is
    // itself a mark matches between letters, as "." in "a.b" at 2. An empty search text finds
    // nothing.
    const TLineCase cases[] = {
        {u"cat", u"cat", true, true, 1},         {u"cat.", u"cat", true, true, 1},
        {u"the cat", u"cat", true, true, 5},     {u"concat cat", u"cat", true, true, 8},
        {u"cats", u"cat", true, true, 0},        {u"(cat)", u"cat", true, true, 2},
        {u"cat-fish", u"cat", true, true, 1},    {u"cat1", u"cat", true, true, 0},
        {u"abab", u"ab", true, true, 0},         {u"ab ab", u"ab", true, true, 1},
        {u"xab ab", u"ab", true, true, 5},       {u"a.b", u".", true, true, 2},
        {u"cat\tdog", u"cat", true, true, 0},    {u"\u00e9cat cat", u"cat", true, true, 6},
        {u"Cat cat", u"cat", true, true, 5},     {u"Cat cat", u"cat", false, true, 1},
        {u"concat", u"cat", true, false, 4},     {u"CONCAT", u"cat", false, false, 4},
        {u"CONCAT", u"cat", true, false, 0},     {u"A\u00c7\u00c3O", u"\u00c7\u00e3o", false, false, 2},
        {u"A\u00c7\u00c3O", u"\u00c7\u00e3o", false, true, 0}, {u"abc", u"", false, false, 0},
        {u"ab", u"abc", false, true, 0},         {u"ab", u"abc", false, false, 0},
        {u"%1 <page>", u"<page>", true, true, 4}, {u"100%", u"%", false, true, 4},
    };
    for (const TLineCase& row : cases)
        EXPECT_EQ(Search(QString::fromUtf16(row.Line), QString::fromUtf16(row.SearchText), row.CaseSensitive,
                         row.WholeWord),
                  row.Position)
            << QString::fromUtf16(row.Line).toStdString() << " / " << QString::fromUtf16(row.SearchText).toStdString()
            << " case " << row.CaseSensitive << " whole " << row.WholeWord;

    // A search text as long as the line touches both line ends, so it must match at 1 under all
    // four flag combinations.
    for (bool caseSensitive : {false, true})
        for (bool wholeWord : {false, true})
            EXPECT_EQ(Search(QStringLiteral("palavra"), QStringLiteral("palavra"), caseSensitive, wholeWord), 1);
}

TEST(ppTextSearchToolbox, FoldingCaseNeverChangesTheLengthSoPositionsStayOnTheirCharacters)
{
    // Full upper-casing makes "ß" two letters and "ﬁ" two: every position
    // after them would move.
    const QString line = QString::fromUtf16(u"Stra\u00dfe \ufb01m ende \U0001d400 ende");
    // Folding has to map each unit to one unit, since a position found in the folded line is used
    // on the line as written.
    EXPECT_EQ(TppTextSearchToolbox::FoldCase(line).size(), line.size());
    // indexOf counts from 0 and the search from 1, hence the added one. The first "ende" lies at
    // index 10, so the position is 11; with "ß" and "ﬁ" each grown to two letters it would come
    // out as 13.
    EXPECT_EQ(Search(line, QStringLiteral("ENDE"), false, true), line.indexOf(QStringLiteral("ende")) + 1);
    EXPECT_EQ(Search(line, QString::fromUtf16(u"STRA\u00dfE"), false, true), 1);
    // These letters lie outside the basic plane and take two units each, so folding has to treat a
    // surrogate pair as one character to match them without case.
    EXPECT_EQ(Search(QString::fromUtf16(u"\U00010428x"), QString::fromUtf16(u"\U00010400X"), false, false), 1);
    // A lone surrogate is only a unit like any other.
    EXPECT_EQ(Search(QString(QChar(0xD800)) + QStringLiteral("a"), QStringLiteral("A"), false, true), 0);
}

TEST(ppTextSearchToolbox, TheMarksAreThirtyPunctuationCharactersInTheirOrder)
{
    TStringList marks;
    // The entry put in beforehand shows that filling the list replaces its content: the count
    // would be 31 if it were merely appended to.
    marks.Add(QStringLiteral("stale"));
    TppTextSearchToolboxRegistry::GetToolboxPlugin().PopulateGrammaticalMarksList(marks);
    ASSERT_EQ(marks.GetCount(), 30);
    EXPECT_EQ(marks[0], QStringLiteral(" "));
    EXPECT_EQ(marks[10], QStringLiteral("!"));
    EXPECT_EQ(marks[29], QStringLiteral("\\"));
    // Near misses of the marks: the no-break space is not one although the plain space is, and
    // neither the underscore nor the white space controls bound a word.
    for (QChar notMark : {QChar('\t'), QChar('\n'), QChar('0'), QChar('a'), QChar('_'), QChar(0xA0)})
        EXPECT_FALSE(TppTextSearchToolbox::IsGrammaticalMark(notMark)) << int(notMark.unicode());
}

TEST(ppTextSearchToolbox, ReplacingFindsWithOrWithoutCaseAndKeepsTheRest)
{
    const TppTextSearchToolbox& toolbox = TppTextSearchToolboxRegistry::GetToolboxPlugin();
    // The first flag replaces every hit instead of the first only, the second ignores case. With
    // both set, all three letters go.
    EXPECT_EQ(toolbox.StringReplace(QStringLiteral("a-A-a"), QStringLiteral("a"), QStringLiteral("xy"), true, true),
              QStringLiteral("xy-xy-xy"));
    // With case respected the leading "a" is passed over and the "A" is taken. The replacement
    // goes in literally, so "%1" is not treated as a placeholder.
    EXPECT_EQ(toolbox.StringReplace(QStringLiteral("a-A-a"), QStringLiteral("A"), QStringLiteral("%1"), false, false),
              QStringLiteral("a-%1-a"));
    // An empty replacement deletes the hit, and without the first flag the last "a" stays.
    EXPECT_EQ(toolbox.StringReplace(QStringLiteral("a-A-a"), QStringLiteral("a"), QString(), false, true),
              QStringLiteral("-A-a"));
    // An empty search text leaves the text as it is instead of matching between the characters.
    EXPECT_EQ(toolbox.StringReplace(QStringLiteral("abc"), QString(), QStringLiteral("x"), true, true),
              QStringLiteral("abc"));
}

TEST(ppTextSearchToolbox, TheRegistryHandsOutTheRegisteredToolboxOrTheStandardOne)
{
    // The registration is shared by the whole process, so it has to be undone before this test
    // ends or later searches would all answer 42.
    TppTextSearchToolboxRegistry::Register(TppSearchToolboxDescendant::ClassInfo());
    EXPECT_EQ(Search(QStringLiteral("x"), QStringLiteral("y"), false, false), 42);
    // Unregistering with null brings the standard toolbox back; the class registered above need
    // not be named.
    TppTextSearchToolboxRegistry::UnRegister(nullptr);
    EXPECT_EQ(TppTextSearchToolboxRegistry::GetToolboxPlugin().ClassType(), TppTextSearchToolbox::ClassInfo());
    // A class that does not descend from the toolbox is refused, and the refusal leaves the
    // standard toolbox in service, as the real search on the next line shows.
    EXPECT_THROW(TppTextSearchToolboxRegistry::Register(TBitmap::ClassInfo()), ESearchError);
    EXPECT_EQ(Search(QStringLiteral("x y"), QStringLiteral("y"), false, false), 3);
}

TEST(ppTextSearchToolbox, TheDrawnLineHeightWinsWhenWithinATenthOfTheFontsPitch)
{
    TBitmap bitmap(10, 10);
    TppDrawText text(nullptr);
    text.GetFont()->SetName(QStringLiteral("Arial"));
    text.GetFont()->SetHeight(-16);
    TCanvas& canvas = *bitmap.GetCanvas();
    const TppTextSearchToolbox& toolbox = TppTextSearchToolboxRegistry::GetToolboxPlugin();
    // Without a canvas there is nothing to measure the font with, so the call throws instead of
    // returning a guess.
    EXPECT_THROW(toolbox.CalculateLineHeight(text, nullptr, 1.0), ESearchError);

    text.SetDrawTop(100);
    text.SetDrawBottom(100);
    // Called for its side effect: it leaves the text's font on the canvas, so the metrics read
    // next are those of the font under test. The result is dropped on purpose.
    toolbox.CalculateLineHeight(text, &canvas, 1.0);
    const TTextMetric metrics = canvas.GetTextMetrics();
    const int32_t pitch = metrics.tmHeight + metrics.tmExternalLeading;
    // These bounds keep the rows below meaningful. For a pitch of 11 to 29 pixels a tenth is 1.1
    // to 2.9, so one pixel off is within it and four pixels off is outside.
    ASSERT_GT(pitch, 10);
    ASSERT_LT(pitch, 30);
    // Converts whole pixels the way the expected heights are given, in thousandths of a
    // millimetre, so both sides of each comparison round alike.
    const auto mm = [](int32_t aPixels) { return ppToMMThousandths(float(aPixels), utScreenPixels, pprtVertical); };

    // A drawn height one pixel off the pitch is believed and returned. Four pixels off, or no
    // height at all, falls back to the pitch of the font.
    const struct {
        int32_t Drawn;
        int32_t Expected;
    } single[] = {{pitch, pitch}, {pitch + 1, pitch + 1}, {pitch - 1, pitch - 1}, {pitch + 4, pitch}, {0, pitch}};
    for (const auto& row : single) {
        text.SetDrawBottom(100 + row.Drawn);
        EXPECT_EQ(toolbox.CalculateLineHeight(text, &canvas, 1.0), mm(row.Expected)) << row.Drawn;
    }

    // Three wrapped lines share the drawn height; the leading counts for them.
    text.SetWordWrap(true);
    // The wrapped lines are put in by hand, as nothing here draws the text; their number is what
    // the drawn height is divided by.
    text.GetWrappedText()->Add(QStringLiteral("um"));
    text.GetWrappedText()->Add(QStringLiteral("dois"));
    text.GetWrappedText()->Add(QStringLiteral("tres"));
    ASSERT_TRUE(text.GetIsMultiLine());
    text.SetLeading(0);
    // Three lines of tmHeight + 1 pixels each: only after dividing by three does the drawn height
    // come close enough to the pitch to be taken.
    text.SetDrawBottom(100 + 3 * (metrics.tmHeight + 1));
    EXPECT_EQ(toolbox.CalculateLineHeight(text, &canvas, 1.0), mm(metrics.tmHeight + 1));

    // The font grows with the scale before it is measured.
    text.SetDrawBottom(100);
    // The drawn height is zero again, so the measured font decides. At scale 2 the line is about
    // twice as high; asking for only about one and a half leaves room for rounding in the font.
    EXPECT_GT(toolbox.CalculateLineHeight(text, &canvas, 2.0), mm(pitch + metrics.tmHeight / 2));
}

TEST(ppTextSearchPageList, OccurrencesSortByTopThenLeftAsEightDigitKeys)
{
    // Top and left are each padded to eight digits, so that comparing the keys as text gives the
    // same order as comparing the numbers.
    EXPECT_EQ(TppTextSearchPage::PositionToText(12345, 7), QStringLiteral("0001234500000007"));
    // A ninth digit is cut off at the front: 123456789 becomes 23456789, so the key orders
    // positions correctly only below 100000000.
    EXPECT_EQ(TppTextSearchPage::PositionToText(123456789, 0), QStringLiteral("2345678900000000"));

    TppTextSearchPage page;
    // Added out of order on purpose: two share a top, so left has to decide between them, and the
    // one with the largest left has the smallest top and must come first.
    for (auto [top, left] : {std::pair{5000, 20002}, {1200, 30001}, {5000, 20001}}) {
        auto occurrence = std::make_unique<TppTextSearchOccurrence>();
        occurrence->SetTop(top);
        occurrence->SetLeft(left);
        page.AddOccurrence(std::move(occurrence));
    }
    page.Sort();
    ASSERT_EQ(page.OccurrenceCount(), 3);
    EXPECT_EQ(page.GetOccurrenceForIndex(0)->GetLeft(), 30001);
    EXPECT_EQ(page.GetOccurrenceForIndex(1)->GetLeft(), 20001);
    EXPECT_EQ(page.GetOccurrenceForIndex(2)->GetLeft(), 20002);
    // An index outside the list throws at both ends; no null is returned that a caller would have
    // to check for.
    EXPECT_THROW(page.GetOccurrenceForIndex(3), ESearchError);
    EXPECT_THROW(page.GetOccurrenceForIndex(-1), ESearchError);

    TppTextSearchOccurrence* middle = page.GetOccurrenceForIndex(1);
    // Removal hands the ownership to the caller. Holding it in taken keeps the object alive, so
    // middle still points to something when it is passed in again below.
    std::unique_ptr<TppTextSearchOccurrence> taken = page.RemoveOccurrence(middle);
    EXPECT_EQ(taken.get(), middle);
    EXPECT_EQ(page.OccurrenceCount(), 2);
    // An occurrence that is no longer on the page gives null rather than an error.
    EXPECT_EQ(page.RemoveOccurrence(middle), nullptr);
}

TEST(ppTextSearchPageList, AFreshOccurrenceKeepsItsColoursUnsetAndTheWindowColourBecomesWhite)
{
    TppTextSearchOccurrence occurrence;
    EXPECT_EQ(occurrence.GetLineNumber(), 1);
    // -1 stands for a colour not saved yet, which is how a caller can tell that no highlight has
    // recorded one.
    EXPECT_EQ(occurrence.GetOriginalBackgroundColor(), -1);
    EXPECT_EQ(occurrence.GetOriginalTextColor(), -1);
    // The system's window colour is replaced by plain white when it is stored, while clNone below
    // passes through unchanged.
    occurrence.SetOriginalBackgroundColor(clWindow);
    EXPECT_EQ(occurrence.GetOriginalBackgroundColor(), 0xFFFFFF);
    occurrence.SetOriginalBackgroundColor(clNone);
    EXPECT_EQ(occurrence.GetOriginalBackgroundColor(), clNone);
}

namespace {

// Pages 1, 2, 3 (the page numbers ten times that) holding the counts given.
void FillPages(TppTextSearchPageList& aList, std::initializer_list<int32_t> aCounts)
{
    // Page numbers deliberately differ from page indexes, so a test that mixes up the two fails.
    int32_t pageNo = 10;
    for (int32_t count : aCounts) {
        auto page = std::make_unique<TppTextSearchPage>();
        page->SetPageNo(pageNo);
        for (int32_t index = 0; index < count; ++index) {
            auto occurrence = std::make_unique<TppTextSearchOccurrence>();
            // The command index names both page and place: 22 is the third occurrence on page 20.
            // The values stay distinct as long as a page holds no more than ten.
            occurrence->SetDrawCommandIndex(pageNo + index);
            page->AddOccurrence(std::move(occurrence));
        }
        aList.AddPage(std::move(page));
        pageNo += 10;
    }
}

} // namespace

TEST(ppTextSearchPageList, TheCursorStepsOverThePagesAndCountsGlobally)
{
    TppTextSearchPageList list;
    // The two ends differ on an empty list: asking for the first occurrence gives null, asking for
    // the last throws.
    EXPECT_EQ(list.FirstOccurrence(), nullptr);
    EXPECT_THROW(list.LastOccurrence(), ESearchError);
    list.Reset();

    FillPages(list, {2, 3, 1});
    EXPECT_EQ(list.TotalFoundCount(), 6);
    // Adding pages does not place the cursor, so page and command read -1 until the first step.
    EXPECT_EQ(list.CurrentPageNo(), -1);
    EXPECT_EQ(list.CurrentDrawCommandIndex(), -1);

    // A fresh list: the first step is the first occurrence.
    TppTextSearchOccurrence* first = list.NextOccurrence();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDrawCommandIndex(), 10);
    EXPECT_EQ(list.CurrentSearchIndex(), 0);

    // The commands of pages 10, 20 and 30 in one row, after the 10 already taken. Each step also
    // raises the global index by one, whether or not it crosses to another page.
    const int32_t expectedCommands[] = {11, 20, 21, 22, 30};
    for (int32_t step = 0; step < 5; ++step) {
        TppTextSearchOccurrence* next = list.NextOccurrence();
        ASSERT_NE(next, nullptr) << step;
        EXPECT_EQ(next->GetDrawCommandIndex(), expectedCommands[step]);
        EXPECT_EQ(list.CurrentSearchIndex(), step + 1);
    }
    EXPECT_EQ(list.CurrentPageNo(), 30);
    // Stepping beyond the last occurrence gives null; the cursor does not wrap round to the first.
    EXPECT_EQ(list.NextOccurrence(), nullptr);

    EXPECT_EQ(list.LastOccurrence()->GetDrawCommandIndex(), 30);
    // Going back crosses the page border as well: from the only occurrence of page 30 to the last
    // of page 20, whose global index is 2 + 2 = 4.
    EXPECT_EQ(list.PriorOccurrence()->GetDrawCommandIndex(), 22);
    EXPECT_EQ(list.CurrentSearchIndex(), 4);

    // A global index is turned into page and place by counting through the pages. Page 10 holds
    // indexes 0 and 1, so 2 is place 0 on page 20.
    list.ResetSearchIndex(2);
    EXPECT_EQ(list.CurrentPageNo(), 20);
    EXPECT_EQ(list.GetCurrentOccurrenceIndex(), 0);
    EXPECT_EQ(list.CurrentSearchIndex(), 2);
    EXPECT_EQ(list.NextOccurrence()->GetDrawCommandIndex(), 21);
    EXPECT_EQ(list.CurrentDrawCommandIndex(), 21);
    try {
        // Six occurrences have the indexes 0 to 5, so 6 is the first one refused. The message has
        // to end with the index asked for.
        list.ResetSearchIndex(6);
        FAIL() << "index 6 of 6 taken";
    } catch (const ESearchError& error) {
        EXPECT_TRUE(error.Message().endsWith(QStringLiteral(": 6"))) << error.Message().toStdString();
    }

    // Before the first occurrence: the next step is the first one.
    list.ResetSearchIndex(-1);
    EXPECT_EQ(list.CurrentPageNo(), -1);
    EXPECT_EQ(list.NextOccurrence()->GetDrawCommandIndex(), 10);

    EXPECT_EQ(list.FirstOccurrence()->GetDrawCommandIndex(), 10);
    // Stepping back from the first occurrence leaves the cursor before the list, with no current
    // page, yet CurrentOccurrence still answers with the first one.
    EXPECT_EQ(list.PriorOccurrence(), nullptr);
    EXPECT_EQ(list.CurrentPageNo(), -1);
    EXPECT_EQ(list.CurrentOccurrence()->GetDrawCommandIndex(), 10);
}

TEST(ppTextSearchPageList, GoingToAPageLooksItUpOrStaysOnTheIndexedPage)
{
    TppTextSearchPageList list;
    FillPages(list, {2, 3, 1});
    EXPECT_EQ(list.GotoPage(20)->GetPageNo(), 20);
    EXPECT_EQ(list.GetCurrentOccurrenceIndex(), 0);
    // Moves to the second occurrence of page 20, so that the 0 checked after the next call proves
    // that going to a page restarts at its first occurrence, even if the page is not found.
    list.NextOccurrence();
    // No page has the number 99, so the page already indexed is returned instead of null.
    EXPECT_EQ(list.GotoPage(99)->GetPageNo(), 20);
    EXPECT_EQ(list.GetCurrentOccurrenceIndex(), 0);

    // Looking a page up moves the index but leaves the cursor's page.
    EXPECT_EQ(list.IndexOfPageNumber(30), 2);
    EXPECT_EQ(list.GetCurrentTextSearchPageIndex(), 2);
    EXPECT_EQ(list.CurrentPageNo(), 20);
    // A failed lookup reports -1 but keeps the stored index, so a miss does not lose the place.
    EXPECT_EQ(list.IndexOfPageNumber(99), -1);
    EXPECT_EQ(list.GetCurrentTextSearchPageIndex(), 2);

    TppTextSearchPage* cursorPage = list.GetCurrentTextSearchPage();
    // The page passes to the caller, and the list drops its cursor on it so as not to keep a
    // pointer to a page it no longer owns. The total falls by the three occurrences of that page.
    std::unique_ptr<TppTextSearchPage> taken = list.RemovePage(cursorPage);
    EXPECT_EQ(taken.get(), cursorPage);
    EXPECT_EQ(list.GetCurrentTextSearchPage(), nullptr);
    EXPECT_EQ(list.TotalFoundCount(), 3);
    // Unlike an occurrence index, a page index out of range gives null and does not throw.
    EXPECT_EQ(list.GetTextSearchPageForIndex(5), nullptr);

    list.Reset();
    EXPECT_EQ(list.TextSearchPageCount(), 0);
    EXPECT_EQ(list.GetCurrentTextSearchPageIndex(), -1);
    EXPECT_EQ(list.GetCurrentOccurrenceIndex(), -1);
}

// ---------------------------------------------------------------------------
// Highlighters

namespace {

// Adds no behaviour of its own; its class type alone shows which registration served a draw
// command.
class TppOtherTextHighlighter : public TppTextSearchHighlighter {
    VELMIRA_CLASS(TppOtherTextHighlighter, TppTextSearchHighlighter)

public:
    TppOtherTextHighlighter() = default;
};

// A text as a screen device at scale 1 leaves it: its font height and line
// measures recorded.
struct TDrawnText {
    // Positions and sizes are in thousandths of a millimetre, so the box starts 10 mm from the
    // left and is 80 mm wide. The device font height must not be zero, or highlighting is refused.
    explicit TDrawnText(const QString& aText, TppTextAlignment aAlignment = taLeftJustified)
    {
        Text.SetText(aText);
        Text.SetLeft(10000);
        Text.SetTop(20000);
        Text.SetWidth(80000);
        Text.SetTextAlignment(aAlignment);
        Text.GetFont()->SetName(QStringLiteral("Arial"));
        Text.GetFont()->SetHeight(-16);
        Text.SetDeviceFontHeight(-16);
        Text.SetDeviceLineHeight(ppToMMThousandths(19, utScreenPixels, pprtVertical));
        Text.SetDeviceLineWidth(ppToMMThousandths(300, utScreenPixels, pprtHorizontal));
    }

    // The width the highlighter measures, thousandths of a millimetre.
    int32_t Width(const QString& aText)
    {
        // The font is copied at every measurement, so a style set on the text later, such as
        // italic, is measured too.
        Canvas.GetFont()->Assign(Text.GetFont());
        return ppToMMThousandths(float(TppTextSearchToolbox().CalculateTextWidth(aText, Canvas)), utScreenPixels,
                                 pprtHorizontal);
    }

    std::unique_ptr<TppDrawText> Highlight(TppTextSearchOccurrence& aOccurrence, const QString& aSearchText,
                                           bool aCaseSensitive = false)
    {
        auto& highlighter = static_cast<TppTextSearchHighlighter&>(
            TppTextSearchDrawCommandHighlightRegistry::GetHighlighterForDrawCommand(Text));
        // The registry may hand the same highlighter to several callers, so every setting is
        // written before use instead of relying on what an earlier call left.
        highlighter.SetCaseSensitive(aCaseSensitive);
        highlighter.SetWholeWord(false);
        highlighter.SetScaleX(1.0);
        highlighter.SetScaleY(1.0);
        std::unique_ptr<TppDrawCommand> highlight =
            highlighter.CreateHighlight(&Text, &aOccurrence, &Canvas, aSearchText);
        auto* text = dynamic_cast<TppDrawText*>(highlight.get());
        EXPECT_NE(text, nullptr);
        // The base pointer gives the object up before the returned one takes it, so exactly one of
        // them deletes it.
        highlight.release();
        return std::unique_ptr<TppDrawText>(text);
    }

    // The bitmap has to be declared before the reference to its canvas, as members are initialised
    // in the order of their declaration.
    TBitmap Bitmap{10, 10};
    TCanvas& Canvas = *Bitmap.GetCanvas();
    TppDrawText Text{nullptr};
};

// Both numbers count from 1: the occurrence within its line, and the line within the wrapped text.
// The rich text test passes 0 for both, as it locates the text by its start character instead.
TppTextSearchOccurrence Occurrence(int32_t aIndex, int32_t aLineNumber = 1)
{
    TppTextSearchOccurrence occurrence;
    occurrence.SetOccurrenceIndex(aIndex);
    occurrence.SetLineNumber(aLineNumber);
    return occurrence;
}

} // namespace

VELMIRA_CLASS_INFO(TppOtherTextHighlighter, table) {}

TEST(ppTextSearchHighlighter, TheMostGeneralListedAncestorServesAndTheLastOfEqualsWins)
{
    // Called at the start of each highlighter test, so that any of them can run alone.
    ppRegisterTextSearchHighlighters();
    using Registry = TppTextSearchDrawCommandHighlightRegistry;
    EXPECT_TRUE(Registry::IsRegistered(TppDrawCalc::ClassInfo()));
    EXPECT_TRUE(Registry::IsRegistered(TppDrawRichText::ClassInfo()));
    EXPECT_FALSE(Registry::IsRegistered(TppDrawLine::ClassInfo()));
    TppDrawCalc calc(nullptr);
    EXPECT_EQ(Registry::GetHighlighterForDrawCommand(calc).ClassType(), TppTextSearchSelectionHighlighter::ClassInfo());

    // A later entry of the same class wins, one of a descendant class does not.
    Registry::Register(TppDrawCalc::ClassInfo(), TppTextSearchRichTextHighlighter::ClassInfo());
    EXPECT_EQ(Registry::GetHighlighterForDrawCommand(calc).ClassType(), TppTextSearchSelectionHighlighter::ClassInfo());
    // Registered for the same class as the standard entry, so being later is enough, and it serves
    // the calc command as well.
    Registry::Register(TppDrawText::ClassInfo(), TppOtherTextHighlighter::ClassInfo());
    TppTextSearchDrawCommandHighlighter& other = Registry::GetHighlighterForDrawCommand(calc);
    EXPECT_EQ(other.ClassType(), TppOtherTextHighlighter::ClassInfo());
    // One highlighter object serves different draw commands, so its settings are shared between
    // them.
    EXPECT_EQ(&Registry::GetHighlighterForDrawCommand(TppDrawText(nullptr)), &other);

    // Takes the additions back out of the shared registry so that later tests meet the standard
    // highlighters. The third call names a pair that was never registered, which has no effect.
    Registry::UnRegister(TppDrawText::ClassInfo(), TppOtherTextHighlighter::ClassInfo());
    Registry::UnRegister(TppDrawCalc::ClassInfo(), TppTextSearchRichTextHighlighter::ClassInfo());
    Registry::UnRegister(TppDrawLine::ClassInfo(), TppTextSearchRichTextHighlighter::ClassInfo());
    EXPECT_EQ(Registry::GetHighlighterForDrawCommand(calc).ClassType(), TppTextSearchSelectionHighlighter::ClassInfo());
    EXPECT_THROW(Registry::GetHighlighterForDrawCommand(TppDrawLine(nullptr)), ESearchError);
}

TEST(ppTextSearchHighlighter, APlainHighlightCoversTheOccurrenceAsWritten)
{
    ppRegisterTextSearchHighlighters();
    TDrawnText drawn(QStringLiteral("abc, abc"));
    TppTextSearchOccurrence second = Occurrence(2);
    // The search is typed in capitals while the highlight carries the text as it stands in the
    // line, so drawing it over the page changes no letters.
    std::unique_ptr<TppDrawText> highlight = drawn.Highlight(second, QStringLiteral("ABC"));
    EXPECT_EQ(highlight->GetText(), QStringLiteral("abc"));
    EXPECT_EQ(highlight->GetLeft(), 10000 + drawn.Width(QStringLiteral("abc, ")));
    EXPECT_EQ(highlight->GetTop(), 20000);
    // The box is a tenth of a millimetre wider than the measured word; the italic case below gets
    // 750 instead of 100.
    EXPECT_EQ(highlight->GetWidth(), drawn.Width(QStringLiteral("abc")) + 100);
    EXPECT_EQ(highlight->GetHeight(), drawn.Text.GetDeviceLineHeight());
    EXPECT_EQ(highlight->GetColor(), clHighlight);
    EXPECT_EQ(highlight->GetFont()->GetColor(), clHighlightText);
    EXPECT_TRUE(highlight->GetRedrawPage());
    // The highlighter saves the text's own colours in the occurrence, since the occurrence is what
    // an erase gets back later.
    EXPECT_EQ(second.GetOriginalBackgroundColor(), drawn.Text.GetColor());
    EXPECT_EQ(second.GetOriginalTextColor(), drawn.Text.GetFont()->GetColor());

    // A slanted face needs more room.
    drawn.Text.GetFont()->SetStyle(TFontStyles{fsItalic});
    TppTextSearchOccurrence first = Occurrence(1);
    highlight = drawn.Highlight(first, QStringLiteral("abc"));
    EXPECT_EQ(highlight->GetLeft(), 10000);
    EXPECT_EQ(highlight->GetWidth(), drawn.Width(QStringLiteral("abc")) + 750);

    // Right-aligned: the occurrence ends where the text's box ends.
    TDrawnText right(QStringLiteral("abc, abc"), taRightJustified);
    TppTextSearchOccurrence rightFirst = Occurrence(1);
    highlight = right.Highlight(rightFirst, QStringLiteral("abc"));
    // Taking off the 100 of extra width gives the end of the word. Adding the rest of the line, ",
    // abc", must reach the box's right edge at 90000, give or take 0.3 mm for rounding.
    EXPECT_NEAR(highlight->GetLeft() + highlight->GetWidth() - 100 + right.Width(QStringLiteral(", abc")),
                10000 + 80000, 300);

    // "ß" folds to itself: the highlight stays on the word.
    TDrawnText german(QString::fromUtf16(u"Stra\u00dfe ende"));
    TppTextSearchOccurrence ende = Occurrence(1);
    highlight = german.Highlight(ende, QStringLiteral("ENDE"));
    EXPECT_EQ(highlight->GetText(), QStringLiteral("ende"));
    EXPECT_EQ(highlight->GetLeft(), 10000 + german.Width(QString::fromUtf16(u"Stra\u00dfe ")));
}

TEST(ppTextSearchHighlighter, AWrappedLineIsHighlightedOnItsOwnLineAndAJustifiedMemoLineWhole)
{
    ppRegisterTextSearchHighlighters();
    TDrawnText drawn(QStringLiteral("um dois tres"));
    drawn.Text.SetWordWrap(true);
    for (const char* line : {"um", "dois", "tres dois"})
        drawn.Text.GetWrappedText()->Add(QString::fromLatin1(line));
    // The wrapped lines are searched, not the text: "dois" is the second word of the third wrapped
    // line, though the text itself ends in "tres".
    TppTextSearchOccurrence third = Occurrence(1, 3);
    std::unique_ptr<TppDrawText> highlight = drawn.Highlight(third, QStringLiteral("dois"));
    EXPECT_EQ(highlight->GetTop(), 20000 + 2 * drawn.Text.GetDeviceLineHeight());
    EXPECT_EQ(highlight->GetLeft(), 10000 + drawn.Width(QStringLiteral("tres ")));

    TppTextSearchOccurrence missing = Occurrence(1, 9);
    EXPECT_THROW(drawn.Highlight(missing, QStringLiteral("dois")), ESearchHighlightError);

    drawn.Text.SetIsMemo(true);
    drawn.Text.SetTextAlignment(taFullJustified);
    // The end-of-paragraph mark makes this the last line of its paragraph, which is not spread
    // out. The word can then be highlighted alone, without the mark in its text.
    drawn.Text.GetWrappedText()->SetStrings(1, QStringLiteral("dois") + TppTextMarkups::EOP());
    TppTextSearchOccurrence ended = Occurrence(1, 2);
    highlight = drawn.Highlight(ended, QStringLiteral("dois"));
    EXPECT_EQ(highlight->GetText(), QStringLiteral("dois"));
    EXPECT_NE(highlight->GetTextAlignment(), taFullJustified);
    TppTextSearchOccurrence spread = Occurrence(1, 3);
    highlight = drawn.Highlight(spread, QStringLiteral("dois"));
    EXPECT_EQ(highlight->GetText(), QStringLiteral("tres dois"));
    EXPECT_EQ(highlight->GetTextAlignment(), taFullJustified);
    EXPECT_EQ(highlight->GetLeft(), 10000);

    // A device font height of zero means that the text was never drawn on a screen, so there are
    // no measures to place a highlight by. The error ends with the class name of the command.
    drawn.Text.SetDeviceFontHeight(0);
    try {
        drawn.Highlight(spread, QStringLiteral("dois"));
        FAIL() << "a text never drawn on the screen was highlighted";
    } catch (const ESearchHighlightError& error) {
        EXPECT_TRUE(error.Message().endsWith(QStringLiteral("TppDrawText"))) << error.Message().toStdString();
    }
}

TEST(ppTextSearchHighlighter, HighlightingThenErasingARichTextPutsItsColoursBack)
{
    ppRegisterTextSearchHighlighters();
    // The text reads "um alvo e alvo fim", where the two hits start at characters 3 and 10,
    // counted from 0. The first has its own text colour and the second its own background, so both
    // kinds of colour have to be restored.
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}"
                           "\\f0\\fs24 um \\cf1 alvo\\cf0  e \\highlight1 alvo\\highlight0  fim\\par}";
    TppDrawRichText richText(nullptr);
    richText.GetRichTextStream()->WriteBuffer(rtf.constData(), rtf.size());
    TBitmap bitmap(10, 10);
    auto& highlighter = TppTextSearchDrawCommandHighlightRegistry::GetHighlighterForDrawCommand(richText);

    // The stream as the rich edit writes it, unchanged.
    const auto streamBytes = [&richText] {
        // The bytes are copied, so a snapshot stays as it was when the stream is rewritten
        // afterwards.
        TMemoryStream* stream = richText.GetRichTextStream();
        return QByteArray(static_cast<const char*>(stream->Memory()), int(stream->GetSize()));
    };
    // A first round of highlighting and erasing makes the rich edit rewrite the handwritten source
    // in its own form; comparing against the source itself would fail on mere formatting.
    for (int32_t start : {3, 10}) {
        TppTextSearchOccurrence occurrence = Occurrence(0, 0);
        occurrence.SetStartCharPosition(start);
        // A rich text is recoloured inside its own stream, so there is no separate draw command to
        // return and the result is null.
        EXPECT_EQ(highlighter.CreateHighlight(&richText, &occurrence, bitmap.GetCanvas(), QStringLiteral("alvo")),
                  nullptr);
        highlighter.EraseHighlight(&richText, &occurrence, bitmap.GetCanvas(), QStringLiteral("alvo"));
    }
    const QByteArray normalised = streamBytes();
    for (int32_t start : {3, 10}) {
        TppTextSearchOccurrence occurrence = Occurrence(0, 0);
        occurrence.SetStartCharPosition(start);
        highlighter.CreateHighlight(&richText, &occurrence, bitmap.GetCanvas(), QStringLiteral("alvo"));
        EXPECT_NE(streamBytes(), normalised);
        EXPECT_NE(occurrence.GetOriginalBackgroundColor(), -1);
        // Has to get the occurrence used for highlighting, because that one holds the original
        // colours to put back.
        highlighter.EraseHighlight(&richText, &occurrence, bitmap.GetCanvas(), QStringLiteral("alvo"));
        EXPECT_EQ(streamBytes(), normalised) << start;
    }

    TppTextSearchOccurrence occurrence = Occurrence(0, 0);
    TDrawnText plain(QStringLiteral("x"));
    // The rich text highlighter refuses a plain text command, as it has no stream to recolour.
    EXPECT_THROW(highlighter.CreateHighlight(&plain.Text, &occurrence, bitmap.GetCanvas(), QStringLiteral("x")),
                 ESearchHighlightError);
}
