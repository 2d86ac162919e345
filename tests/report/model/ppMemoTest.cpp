// Memos: text that flows over pages in consecutive parts (also past a page
// where not one line fits), fixed memos that cut their text, keep-together,
// alignment and tab stops, repeated values of data memos, text handlers and
// the per-page record that lets a page be made again.

#include "platform/graphics/Canvas.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppPrintr.h"
#include "report/model/ppMemo.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/report/model/ReportFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Sets up a report with one band and drives memos through it page by page without a real print
// run. GeneratePage plays the engine's part, so a test says how many lines a page offers and gets
// back the words that were printed.
class ppMemoTest : public ::testing::Test {
protected:
    ppMemoTest() : Report(new TTestReport(Tables.Form()))
    {
        Report->SetEnableProcessMessages(false);
        Band = AddTestBand(Report, 5);
        // All bounds and positions in this fixture are thousandths of a millimetre, so 40000 is 40
        // mm.
        Band->SetUnits(utMMThousandths);
        Band->SetPrintHeight(phDynamic);
    }
    // Runs before the members are destroyed and also after a failed ASSERT, so a report is never
    // torn down while it still counts as printing.
    ~ppMemoTest() override { Report->SetPrinting(false); }

    // The new memo belongs to the form and is not deleted by the tests. Its top of 2000 is
    // repeated in GeneratePage and its height of 8000 in the test of fixed memos, so these numbers
    // have to change together.
    template <class T> T* Add()
    {
        auto* memo = new T(Tables.Form());
        memo->SetBand(Band);
        memo->mmSetBounds(1000, 2000, 40000, 8000);
        return memo;
    }

    // Asks for the lines that fit into a height of 0 and ignores the answer. What counts is the
    // line height handed back through the last argument.
    int32_t LineHeight(TppCustomMemo* aMemo)
    {
        int32_t height = 0;
        TppPlainText::MaxLinesFit(aMemo->GetFont(), aMemo->GetmmLeading(), 0, aMemo->GetPrinter(), height);
        return height;
    }

    // One page's generation of the memo: the band at 100000, the page ending
    // aLines lines below the memo's top (no room at all for 0); the words
    // the memo draws.
    QStringList GeneratePage(TppCustomMemo* aMemo, int32_t aLines)
    {
        const int32_t top = 100000;
        // The extra half line keeps rounding from costing the last line, yet is too small for one
        // more. With a line height of 4000, four lines get 18000: enough for 16000 but not for
        // 20000. For 0 lines the room is 0.1 mm.
        const int32_t room = aLines == 0 ? 100 : aLines * LineHeight(aMemo) + LineHeight(aMemo) / 2;
        // The memo begins 2000 below the band's top, so that distance is added to leave the full
        // room to the text.
        const int32_t bottom = top + 2000 + room;
        Band->SetPrintPosRect(TppRect{10000, top, 200000, bottom});
        Band->SetCurrentPosition(top);
        Band->SetPageBottom(bottom);
        Band->SetSpaceUsed(0);
        // Generating may switch this off when nothing is to be drawn, so it is switched on again
        // for each page.
        aMemo->SetDrawComponent(true);
        aMemo->BeforePrint();
        aMemo->Generate();
        QStringList words;
        // A memo that is not drawn yields no words, whatever its line list may still hold. The
        // lines are read before AfterPrint, while they still belong to this page.
        for (int i = 0; aMemo->GetDrawComponent() && i < aMemo->GetPrintLines()->GetCount(); ++i)
            words += aMemo->GetPrintLines()->GetStrings(i).split(u' ', Qt::SkipEmptyParts);
        aMemo->AfterPrint();
        return words;
    }

    // Numbered words make a lost, repeated or misplaced word visible in a comparison. They are
    // padded to three digits, as in palavra007, and larger numbers simply grow longer.
    static QStringList Words(int aCount)
    {
        QStringList words;
        for (int i = 1; i <= aCount; ++i)
            words << QStringLiteral("palavra%1").arg(i, 3, 10, QLatin1Char('0'));
        return words;
    }

    TTestEngineScope EngineScope;
    TPipelineForm Tables;
    TTestReport* Report;
    TTestBand* Band;
};

} // namespace

TEST_F(ppMemoTest, ALongTextFlowsOverPagesInConsecutivePartsEvenPastAPageWithNoRoom)
{
    auto* memo = Add<TppMemo>();
    memo->SetStretch(true);
    const QStringList words = Words(90);
    memo->SetText(words.join(u' '));
    Report->SetPrinting(true);
    memo->Init();
    QStringList printed;
    // The second page offers no line at all, in the middle of the text. The last one is large
    // enough for all that remains.
    const int32_t pageLines[] = {6, 0, 6, 40};
    int32_t pages = 0;
    for (int32_t lines : pageLines) {
        const QStringList page = GeneratePage(memo, lines);
        ++pages;
        if (lines == 0) {
            EXPECT_TRUE(page.isEmpty());
            EXPECT_TRUE(memo->GetOverFlow());
            // The empty page must not send the memo back to the start: the position reached on the
            // first page has to survive it.
            EXPECT_GT(memo->GetCharPos(), 0) << "the continuation keeps its place";
        }
        printed += page;
        if (!memo->GetOverFlow())
            break;
    }
    // Fewer pages would mean that the text ended early and the page without room or its successor
    // was not really tested.
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(printed, words) << "every word once, in order";
    EXPECT_EQ(memo->GetCharPos(), 0);
}

// Two limits of the space a memo takes: a stretching memo without text takes none, and one that
// does not stretch takes its design height however much text or room there is.
TEST_F(ppMemoTest, EmptyAndFixedMemos)
{
    auto* empty = Add<TppMemo>();
    empty->SetStretch(true);
    Report->SetPrinting(true);
    empty->Init();
    EXPECT_TRUE(GeneratePage(empty, 10).isEmpty());
    EXPECT_EQ(empty->GetSpaceUsed(), 0);
    EXPECT_FALSE(empty->GetOverFlow());

    auto* fixed = Add<TppMemo>();
    fixed->SetText(Words(90).join(u' '));
    fixed->Init();
    // The page offers 40 lines, so it is the memo's own height that cuts the text here and not the
    // end of the page.
    const QStringList shown = GeneratePage(fixed, 40);
    EXPECT_FALSE(fixed->GetOverFlow());
    EXPECT_EQ(fixed->GetSpaceUsed(), 8000) << "a fixed memo takes its own height";
    EXPECT_LT(shown.size(), 90) << "lines below its height are never printed";
    EXPECT_EQ(shown, Words(90).mid(0, shown.size()));
}

TEST_F(ppMemoTest, AMemoThatDoesNotFitBelowSomethingMovesWholeOnce)
{
    auto* memo = Add<TppMemo>();
    memo->SetStretch(true);
    memo->SetKeepTogether(true);
    memo->SetText(Words(60).join(u' '));
    Report->SetPrinting(true);
    memo->Init();
    // Says that something already stands on the page. Moving on can gain room just in that case,
    // as a memo at the top of a page would find no more on the next.
    Report->TestEngine()->SetPageStarted(true);
    EXPECT_TRUE(GeneratePage(memo, 4).isEmpty());
    EXPECT_TRUE(memo->GetKeptTogether());
    EXPECT_EQ(memo->GetCharPos(), 0);
    EXPECT_EQ(memo->GetSpaceUsed(), 0);
    // Gets the same four lines as before. The memo has used up its one move, so it must print what
    // fits instead of moving again, which would never end.
    const QStringList next = GeneratePage(memo, 4);
    EXPECT_EQ(next, Words(60).mid(0, next.size())) << "the next page breaks it where it must";
    EXPECT_FALSE(next.isEmpty());
}

TEST_F(ppMemoTest, AlignmentLeadingAndTabStops)
{
    auto* memo = Add<TppMemo>();
    // Set before stretching is switched on, so the test sees both that SetStretch resets the
    // alignment and that later attempts to change it have no effect.
    memo->SetVerticalAlignment(avBottom);
    memo->SetStretch(true);
    EXPECT_EQ(memo->GetVerticalAlignment(), avTop);
    memo->SetVerticalAlignment(avCenter);
    EXPECT_EQ(memo->GetVerticalAlignment(), avTop) << "a stretching memo stays at the top";

    memo->SetUnits(utInches);
    // Tab stops are texts in the current units. One inch reads as 25400 in thousandths of a
    // millimetre and has to come back as exactly 1.
    TStrings stops;
    stops.Add(QStringLiteral("1"));
    memo->SetTabStopPositions(&stops);
    memo->SetUnits(utMMThousandths);
    EXPECT_EQ(memo->GetTabStopPositions()->GetStrings(0), QStringLiteral("25400"));
    memo->SetUnits(utInches);
    EXPECT_EQ(memo->GetTabStopPositions()->GetStrings(0), QStringLiteral("1"));

    auto* tabbed = Add<TppMemo>();
    // This memo has a tab but no stops of its own, so the stop found in the draw command has to be
    // a computed one.
    tabbed->SetText(QStringLiteral("a\tb"));
    Report->SetPrinting(true);
    tabbed->Init();
    GeneratePage(tabbed, 5);
    TppDrawText command(nullptr);
    tabbed->PropertiesToDrawCommand(&command);
    ASSERT_EQ(command.GetTabStopPositions()->GetCount(), 1) << "tabs every eight average characters";
    EXPECT_GT(command.GetTabStopPositions()->GetStrings(0).toInt(), 0);
    EXPECT_TRUE(command.GetIsMemo());
    EXPECT_EQ(command.GetDataType(), dtMemo);
}

// Of the five rows, the second and fifth repeat their predecessor and print nothing. The third
// repeats it too, but the group ends just before it, so the text is shown again.
TEST_F(ppMemoTest, ARepeatedDescriptionPrintsOnceUntilItChangesOrTheGroupBreaks)
{
    TPipelineTable table = Tables.AddTable(QStringLiteral("Items"), {{"DESCRICAO", ftString, 40}},
                                           {{Variant(QStringLiteral("Caneta azul"))},
                                            {Variant(QStringLiteral("Caneta azul"))},
                                            {Variant(QStringLiteral("Caneta azul"))},
                                            {Variant(QStringLiteral("Lápis"))},
                                            {Variant(QStringLiteral("Lápis"))}});
    // Needs no bands, because it serves solely as the reset group whose end the test triggers by
    // hand.
    auto* group = new TppGroup(Tables.Form());
    group->SetReport(Report);
    auto* memo = Add<TppDBMemo>();
    memo->SetDataPipeline(table.Pipeline);
    memo->SetDataField(QStringLiteral("DESCRICAO"));
    memo->SetSuppressRepeatedValues(true);
    memo->SetResetGroup(group);
    memo->SetStretch(true);
    Report->SetPrinting(true);
    memo->Init();
    QStringList shown;
    int row = 0;
    for (table.Pipeline->First(); !table.Pipeline->GetEOF(); table.Pipeline->Next(), ++row) {
        if (row == 2)
            group->GroupFooterAfterPrint();
        // No engine walks the data here, so the test itself announces that a new record has been
        // reached.
        Report->TestEngine()->SendEventNotify(Report->TestEngine(), ppevTraversal, nullptr);
        shown << GeneratePage(memo, 5).join(u' ');
    }
    EXPECT_EQ(shown, QStringList({QStringLiteral("Caneta azul"), QString(), QStringLiteral("Caneta azul"),
                                  QStringLiteral("Lápis"), QString()}));
}

TEST_F(ppMemoTest, AMemoHandlerFillsTheLinesOnlyWhilePrinting)
{
    TPipelineTable table = Tables.AddTable(QStringLiteral("Items"), {{"DESCRICAO", ftString, 40}},
                                           {{Variant(QStringLiteral("do campo"))}});
    auto* memo = Add<TppDBMemo>();
    memo->SetDataPipeline(table.Pipeline);
    memo->SetDataField(QStringLiteral("DESCRICAO"));
    EXPECT_EQ(memo->GetText().trimmed(), QStringLiteral("do campo"));
    // Once assigned, the handler takes the place of the field. Outside printing it is not called
    // either, which leaves the text empty.
    memo->OnGetMemo = [](TObject*, TStringList* aLines) { aLines->Add(QStringLiteral("do evento")); };
    EXPECT_TRUE(memo->GetText().isEmpty()) << "with a handler the field is never read";
    Report->SetPrinting(true);
    EXPECT_EQ(memo->GetText().trimmed(), QStringLiteral("do evento"));
}

// A memo read at every page it continues on, and a data memo loading its
// field each time, make its text once while its value stays: a text of
// many megabytes over hundreds of pages would otherwise be converted, split
// and joined whole again for each page. The next record, or lines set
// anew, give the new text.
TEST_F(ppMemoTest, AMemoMakesItsTextOnceWhileItsValueStays)
{
    // Comes to about 249,000 characters, so pages of five lines stay well inside the text and the
    // memo is still in the middle of it at each check.
    const QString first = Words(20000).join(u' ');
    const QString second = Words(10000).join(u' ');
    TPipelineTable table = Tables.AddTable(QStringLiteral("Items"), {{"DESCRICAO", ftMemo, 0}},
                                           {{Variant(first)}, {Variant(second)}});
    auto* data = Add<TppDBMemo>();
    data->SetDataPipeline(table.Pipeline);
    data->SetDataField(QStringLiteral("DESCRICAO"));
    auto* plain = Add<TppMemo>();
    plain->SetText(second);
    Report->SetPrinting(true);
    for (TppCustomMemo* memo : std::initializer_list<TppCustomMemo*>{data, plain}) {
        SCOPED_TRACE(memo == data ? "data memo" : "memo");
        memo->SetStretch(true);
        memo->Init();
        // Strings share their buffer until one is changed, so equal addresses below mean that no
        // new text was made. Holding this copy also keeps the buffer alive, so a new text could
        // not turn up at the same address by chance.
        const QString text = memo->GetText();
        ASSERT_EQ(text.trimmed(), memo == data ? first : second);
        for (int page = 0; page < 3; ++page) {
            ASSERT_FALSE(GeneratePage(memo, 5).isEmpty());
            EXPECT_EQ(memo->GetText().constData(), text.constData()) << "made again at page " << page;
        }
    }
    // Moves on to the second record, where text kept from the first would now be wrong.
    table.Pipeline->Next();
    EXPECT_EQ(data->GetText().trimmed(), second);
    plain->SetText(first);
    EXPECT_EQ(plain->GetText().trimmed(), first);
}

TEST_F(ppMemoTest, APageMadeAgainContinuesWhereItBegan)
{
    auto* memo = Add<TppMemo>();
    memo->SetStretch(true);
    memo->SetText(Words(60).join(u' '));
    TppCacheManager manager(nullptr);
    manager.ResetCacheWithObjectList({memo});
    Report->SetPrinting(true);
    memo->Init();
    GeneratePage(memo, 5);
    // Saved after the first page, so the record describes the point at which the second page
    // begins.
    memo->SaveToCache(1);
    const QStringList second = GeneratePage(memo, 5);
    // Takes the memo one page further, so that restoring really has to move it back.
    GeneratePage(memo, 5);
    memo->RestoreFromCache(1);
    EXPECT_EQ(GeneratePage(memo, 5), second);
    EXPECT_EQ(memo->GetCacheRecordSize(), 16);
    // A data memo stores four bytes more per page than a plain one.
    EXPECT_EQ(Add<TppDBMemo>()->GetCacheRecordSize(), 20);
}

// Prints random texts on pages of random size and compares the letters with the source. The same
// memo serves all seeds, so state left over from one text would spoil the next.
TEST_F(ppMemoTest, RandomTextsAndPagesLoseAndRepeatNothing)
{
    auto* memo = Add<TppMemo>();
    memo->SetStretch(true);
    Report->SetPrinting(true);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzçãé");
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        // Fixed seeds make a failure repeatable, and the trace above names the seed. The
        // distributions may differ between standard libraries, so a seed can give another text
        // elsewhere.
        std::mt19937 random(seed);
        const auto pick = [&random](int aLow, int aHigh) {
            return std::uniform_int_distribution<int>(aLow, aHigh)(random);
        };
        QString text;
        const int words = pick(0, 300);
        for (int w = 0; w < words; ++w) {
            // Words 5, 42, 79 and so on may have up to 90 letters, long enough to outgrow a line
            // and be split within the word.
            const int length = pick(1, w % 37 == 5 ? 90 : 12);
            for (int c = 0; c < length; ++c)
                text += letters.at(pick(0, static_cast<int>(letters.size()) - 1));
            text += pick(0, 15) == 0 ? QStringLiteral("\r\n") : QStringLiteral(" ");
        }
        memo->SetCharWrap(seed % 3 == 0);
        memo->SetText(text);
        memo->Init();
        QString printed;
        int pages = 0;
        do {
            // Pages of 0 lines make no progress, so a loop without a limit could hang on a memo
            // that never finishes.
            ASSERT_LT(++pages, 400) << "the memo must come to an end";
            // Joined without a separator, because a split word comes back in pieces that cannot be
            // told from whole words. The expected text loses its spaces and line ends for the same
            // reason.
            printed += GeneratePage(memo, pick(0, 8)).join(QString());
        } while (memo->GetOverFlow());
        QString expected = text;
        expected.remove(u' ').remove(u'\r').remove(u'\n');
        EXPECT_EQ(printed, expected);
        EXPECT_EQ(memo->GetCharPos(), 0);
    }
}
