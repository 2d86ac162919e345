// The search engine over the continuous viewer's pages: which pages it
// searches while the report is still generating, the page it shows, the
// hits it counts under each option and the cursor over them.

#include "platform/graphics/Bitmap.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppRichTxDrwCmd.h"
#include "report/preview/ppScrollableScreenDevice.h"
#include "report/preview/ppTextSearchRichTextEngine.h"
#include "report/preview/ppTextSearchToolbox.h"
#include "report/preview/ppViewr.h"
#include "tests/report/preview/PreviewFixture.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

// Runs a text search engine against a real viewer in a shown form, with a new fixture for each
// test. A test generates a report through Print, which returns once the first batch of pages
// stands, then calls Search, which hands the shared Settings and the Viewer to Engine before the
// text. Results are read back from Engine: totals, page numbers, and the cursor that HitPages
// walks. Listener counts the search notifications in PagesAdded. The tests after the fixture that
// use no viewer work on the engine registry and on the memory of pages without hits.
struct ppTextSearchEngineTest : ::testing::Test {
    UiTest::TUiApp Ui;
    TForm* Form = Ui.App().CreateForm<TForm>();
    TppViewer* Viewer = new TppViewer(Form);
    TppTextSearchSettings Settings;
    int32_t PagesAdded = 0;
    TppCommunicator Listener{nullptr};
    TppTextSearchRichTextEngine Engine{nullptr};

    ppTextSearchEngineTest()
    {
        ppRegisterTextSearchEngines();
        Form->SetClientSize(800, 600);
        Viewer->SetParent(Form);
        Viewer->SetAlign(alClient);
        UiTest::ShowForm(Form);
        TppEvents events;
        // The set holds this one event, so the handler below can count without looking at which
        // event arrived. PagesAdded runs on over a whole test, and a test that wants the count of
        // one search has to zero it first.
        events.Include(static_cast<uint8_t>(ppevSearchPageAdded));
        Listener.SetEventNotifies(events);
        Listener.OnEventNotify = [this](TObject*, TppCommunicator*, int32_t, TraParamList*) { ++PagesAdded; };
        Engine.AddEventNotify(&Listener);
    }

    // Yields null when the viewer's screen device is of another class, and the callers dereference
    // the result at once. The single-page test therefore goes through Viewer->GetScreenDevice()
    // instead.
    TppScrollableScreenDevice* Device() const
    {
        return dynamic_cast<TppScrollableScreenDevice*>(Viewer->GetScreenDevice());
    }

    void Print(PreviewFixture& aReport)
    {
        Viewer->SetReport(aReport.Report);
        aReport.Report->PrintToDevices();
        // All three conditions matter: some pages exist, the viewer is idle and the page cache is
        // at rest. This does not mean the report is complete, so tests that depend on that check
        // LastPageGenerated themselves. A failed ASSERT here leaves only Print, not the test that
        // called it.
        ASSERT_TRUE(UiTest::WaitUntil(
            [&] { return Device()->PagesGenerated() > 0 && !Viewer->GetBusy() && !Device()->GetPageCacheBusy(); },
            // A first increment of 100 pages under a sanitizer on a loaded
            // machine.
            120000));
    }

    bool Search(const QString& aText, bool aCaseSensitive, bool aWholeWord)
    {
        // The options go into the fixture's own Settings and stay there, so a later direct call on
        // Engine in the same test still runs after the options of the last Search.
        Settings.SetCaseSensitive(aCaseSensitive);
        Settings.SetWholeWord(aWholeWord);
        Engine.SetTextSearchSettings(&Settings);
        Engine.SetViewer(Viewer);
        return Engine.Search(aText);
    }

    // Page numbers of the hits from the first to the last.
    std::vector<int32_t> HitPages()
    {
        std::vector<int32_t> pages;
        // The page number is read after each successful move, giving one entry per hit: a page
        // with two hits appears twice. Without hits FirstDrawCommand returns false and the list
        // stays empty. The walk leaves the cursor at the end of the results.
        for (bool moved = Engine.FirstDrawCommand(); moved; moved = Engine.NextDrawCommand())
            pages.push_back(Engine.GetCurrentPageNo());
        return pages;
    }
};

} // namespace

// A viewer whose screen device has no publisher is taken with an error and
// stays linked; a cancel without a publisher tells the loops to stop and
// then reports that it could not cancel cleanly.
TEST_F(ppTextSearchEngineTest, WithoutAPublisherTheEngineRefusesTheViewerAndTheCleanCancel)
{
    // Turns the expected error into its message, and no error into an empty string, so one
    // comparison covers both outcomes. Only ESearchEngineError is caught; another exception type
    // would fail the test.
    const auto raised = [](const std::function<void()>& aCall) {
        try {
            aCall();
        } catch (const ESearchEngineError& error) {
            return error.Message();
        }
        return QString();
    };
    const QString noPublisher = QStringLiteral("TppTextSearchCustomEngine.SetViewer: Publisher cannot be nil");
    const QString noCleanCancel = QStringLiteral(
        "TppTextSearchCustomEngine.CancelSearch: Publisher is nil and cannot cancel the search cleanly.");
    PreviewFixture report(1);
    struct TCase {
        const char* Name;
        TppViewer* Viewer;
        TppCustomReport* Report;
        QString ViewerError;
        QString CancelError;
    };
    // The rows separate the two errors. A viewer without a report fails both calls, no viewer at
    // all is accepted by SetViewer but still fails the cancel, and a viewer with a report passes
    // both.
    const TCase cases[] = {{"a viewer without report", Viewer, nullptr, noPublisher, noCleanCancel},
                           {"no viewer", nullptr, nullptr, QString(), noCleanCancel},
                           {"a viewer showing a report", Viewer, report.Report, QString(), QString()}};
    for (const TCase& test : cases) {
        Viewer->SetReport(test.Report);
        EXPECT_EQ(raised([&] { Engine.SetViewer(test.Viewer); }), test.ViewerError) << test.Name;
        // Checked after the call that may have thrown: in the first row SetViewer raises its error
        // and the engine holds the viewer all the same.
        EXPECT_EQ(Engine.GetViewer(), test.Viewer) << test.Name;
        EXPECT_EQ(raised([&] { Engine.CancelSearch(); }), test.CancelError) << test.Name;
        // Holds in the rows where CancelSearch threw as well, so the flag must be set whether or
        // not the cancel ends in an error.
        EXPECT_TRUE(Engine.GetCancelled()) << test.Name;
    }
}

// The engine listens to the publisher of its viewer's device: one it
// leaves hears no more of it, and one that goes is forgotten, so a cancel
// then reports that it has none instead of reaching a freed publisher.
TEST_F(ppTextSearchEngineTest, TheEngineListensToItsViewersPublisherAndForgetsOneThatGoes)
{
    const QString noCleanCancel = QStringLiteral(
        "TppTextSearchCustomEngine.CancelSearch: Publisher is nil and cannot cancel the search cleanly.");
    PreviewFixture otherReport(1);
    auto* otherViewer = new TppViewer(Form);
    // The second viewer needs a report of its own, because SetViewer raises an error for a viewer
    // whose device has no publisher.
    otherViewer->SetReport(otherReport.Report);
    struct TCase {
        const char* Name;
        // Both arguments are references so that a case can destroy the object and clear the
        // caller's pointer. The viewer case sets it to null, which makes the delete at the end of
        // the loop harmless.
        std::function<void(std::unique_ptr<PreviewFixture>&, TppViewer*&)> Leave;
        // The publisher is gone, and the engine has no other.
        bool Gone;
    };
    const TCase cases[] = {
        {"another viewer", [&](auto&, TppViewer*&) { Engine.SetViewer(otherViewer); }, false},
        {"no viewer", [&](auto&, TppViewer*&) { Engine.SetViewer(nullptr); }, false},
        {"the viewer freed",
         [&](auto&, TppViewer*& aViewer) {
             delete aViewer;
             aViewer = nullptr;
         },
         false},
        {"the report freed", [&](std::unique_ptr<PreviewFixture>& aReport, TppViewer*&) { aReport.reset(); }, true},
    };
    for (const TCase& test : cases) {
        auto report = std::make_unique<PreviewFixture>(1);
        auto* viewer = new TppViewer(Form);
        viewer->SetReport(report->Report);
        Engine.SetViewer(viewer);
        // Fetched before the case acts, since the viewer may be gone afterwards. When the report
        // is freed this pointer dangles, which is why that branch asks the engine through
        // CancelSearch and does not touch the publisher.
        TppPublisher* publisher = report->Report->GetPublisher();
        EXPECT_TRUE(publisher->IsNotifying(&Engine)) << test.Name;
        test.Leave(report, viewer);
        if (test.Gone) {
            QString raised;
            try {
                Engine.CancelSearch();
            } catch (const ESearchEngineError& error) {
                raised = error.Message();
            }
            EXPECT_EQ(raised, noCleanCancel) << test.Name;
        } else {
            EXPECT_FALSE(publisher->IsNotifying(&Engine)) << test.Name;
        }
        // The engine lets go of whichever viewer it holds before this round's viewer is deleted,
        // so the next round starts without a link.
        Engine.SetViewer(nullptr);
        delete viewer;
    }
}

// The engine's own device draws the pages it asks for at the viewer's size,
// taken when it gets the viewer and again at each search.
TEST_F(ppTextSearchEngineTest, TheEnginesOwnDeviceTakesTheViewersSize)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 2);
    Print(report);
    const struct {
        const char* Name;
        int32_t Width;
        int32_t Height;
        std::function<void()> Take;
    } cases[] = {
        {"a viewer", 640, 480, [&] { Engine.SetViewer(Viewer); }},
        {"a search", 720, 500, [&] { Engine.Search(QStringLiteral("Item 1")); }},
    };
    for (const auto& test : cases) {
        Form->SetClientSize(test.Width, test.Height);
        // The viewer is aligned to the form's client area, so the new size has to reach it before
        // the engine reads it. The ASSERT below confirms that it did.
        UiTest::ProcessEvents();
        ASSERT_EQ(Viewer->GetWidth(), test.Width) << test.Name;
        test.Take();
        const TBitmap* image = Engine.GetOffScreenDevice()->GetPageImage();
        EXPECT_EQ(image->GetWidth(), test.Width) << test.Name;
        EXPECT_EQ(image->GetHeight(), test.Height) << test.Name;
    }
}

// Behind a single-page viewer the engine's device takes the report's pages
// for the length of each request: a request that fails, or a search
// cancelled while the viewer's own page is being made, gives the report
// back to the viewer, whose run goes on to its page.
TEST_F(ppTextSearchEngineTest, BehindASinglePageViewerTheReportGoesBackToTheViewer)
{
    const int32_t perPage = PreviewFixture::RowsPerPage();
    // Items are numbered from 1, so this is the second row of page 3. With 10 rows per page, for
    // example, it is item 22, on the page that holds items 21 to 30. The failing page 2 lies
    // before it.
    const QString onPage3 = QStringLiteral("Item %1").arg(perPage * 2 + 2);
    struct TCase {
        const char* Name;
        bool CachePages;
        std::function<void(PreviewFixture&)> Act;
    };
    const TCase cases[] = {
        {"a page asked for fails", false,
         [&](PreviewFixture& aReport) {
             aReport.FailAtPage(2);
             EXPECT_ANY_THROW(Engine.Search(onPage3));
         }},
        {"every page asked for fails", true,
         [&](PreviewFixture& aReport) {
             aReport.FailAtPage(2);
             // The engine is shared by the cases, so the option is switched back below.
             // EXPECT_ANY_THROW swallows the exception, and the reset is reached even though the
             // search fails.
             Engine.SetSearchToLastPage(true);
             EXPECT_ANY_THROW(Engine.Search(onPage3));
             Engine.SetSearchToLastPage(false);
         }},
        {"a cancel while the viewer's page is made", false,
         [&](PreviewFixture&) {
             TppDevice* device = Viewer->GetScreenDevice();
             bool cancelled = false;
             // The replacement handler refers to locals of this case, so the saved one is put back
             // after the wait. Until then it is called first for each page, and the viewer still
             // receives its pages as usual.
             const TppPageEvent received = device->OnPageReceive;
             device->OnPageReceive = [&](TObject* aSender, TObject* aPage) {
                 if (received)
                     received(aSender, aPage);
                 // The first pass's page: the final one is still to come.
                 if (!cancelled && !static_cast<TppPage*>(aPage)->GetFinal()) {
                     // Set before the call, so a page that arrives during or after the cancel
                     // cannot trigger a second one.
                     cancelled = true;
                     Engine.CancelSearch();
                 }
             };
             Viewer->GotoPage(3);
             ASSERT_TRUE(UiTest::WaitUntil([&] { return !Viewer->GetBusy(); }, 60000));
             device->OnPageReceive = received;
             EXPECT_TRUE(cancelled);
             EXPECT_EQ(Viewer->GetAbsolutePageNo(), 3);
             // The cancel was meant for the engine's search: the viewer's device must not be left
             // marked as cancelled, and the viewer has reached page 3 in spite of it.
             EXPECT_FALSE(device->GetCancelled());
         }},
    };
    Viewer->SetSinglePageOnly(true);
    for (const TCase& test : cases) {
        PreviewFixture report(perPage * 4);
        report.Report->SetCachePages(test.CachePages);
        Viewer->SetReport(report.Report);
        report.Report->PrintToDevices();
        // The case may start only when page 1 is showing and the viewer is idle, so that any page
        // work seen later comes from the case itself.
        ASSERT_TRUE(UiTest::WaitUntil([&] { return Viewer->GetAbsolutePageNo() == 1 && !Viewer->GetBusy(); }, 60000))
            << test.Name;
        Engine.SetViewer(Viewer);
        test.Act(report);
        // The report's publisher must be back at the viewer's device, and the engine's device must
        // hold none. This is checked after failures and after the cancel alike.
        EXPECT_EQ(Viewer->GetScreenDevice()->GetPublisher(), report.Report->GetPublisher()) << test.Name;
        EXPECT_EQ(Engine.GetOffScreenDevice()->GetPublisher(), nullptr) << test.Name;
        // The engine and then the viewer let go of the report, which is destroyed at the end of
        // this round while both of them live on.
        Engine.SetViewer(nullptr);
        Viewer->SetReport(nullptr);
    }
}

// Without a viewer the engine measures and draws on its own device.
TEST_F(ppTextSearchEngineTest, WithoutAViewerAPageIsSearchedOnTheEnginesOwnDevice)
{
    TBitmap image(200, 100);
    Engine.GetOffScreenDevice()->SetCanvas(image.GetCanvas());
    TppPage page(nullptr);
    page.SetAbsolutePageNo(1);
    auto* text = new TppDrawText(nullptr);
    text->SetText(QStringLiteral("Proposta de preço"));
    text->SetPage(&page);
    // Called directly, with neither a viewer nor settings given to the engine, so it has to work
    // with what it has by default.
    EXPECT_TRUE(Engine.SearchPage(&page, QStringLiteral("Proposta")));
    EXPECT_EQ(Engine.GetTotalFound(), 1);
    // The bitmap is a local and goes before the fixture's engine does, so the engine's device must
    // not keep its canvas.
    Engine.GetOffScreenDevice()->SetCanvas(nullptr);
}

TEST_F(ppTextSearchEngineTest, EveryGeneratedPageIsSearchedWithTheOptionsAndTheFirstPageWithHitsShows)
{
    const int32_t perPage = PreviewFixture::RowsPerPage();
    PreviewFixture report(perPage * 5);
    Print(report);
    ASSERT_TRUE(Device()->LastPageGenerated());

    // "Item 3" as a word is item 3 alone, in its code and (after "item") in
    // its description; as plain text it is also items 30 to 39.
    const QString item3 = QStringLiteral("Item 3");
    // The ten items 30 to 39 count only when the five pages reach item 40. With 8 rows per page
    // there are 40 items and the table below expects 1, 2, 11 and 22 hits.
    const int32_t thirties = perPage * 5 >= 40 ? 10 : 0;
    const struct {
        bool CaseSensitive;
        bool WholeWord;
        int32_t Count;
    } cases[] = {{true, true, 1}, {false, true, 2}, {true, false, 1 + thirties}, {false, false, 2 * (1 + thirties)}};
    for (const auto& row : cases) {
        PagesAdded = 0;
        ASSERT_TRUE(Search(item3, row.CaseSensitive, row.WholeWord));
        EXPECT_EQ(Engine.GetTotalFound(), row.Count) << row.CaseSensitive << row.WholeWord;
        EXPECT_TRUE(Engine.GetAllPagesSearched());
        EXPECT_EQ(Engine.GetHighestPageNoSearched(), 5);
        // The event is not sent just once per page: with 22 hits on five pages at least 23
        // notifications are expected.
        EXPECT_GT(PagesAdded, row.Count);
    }

    // Once per page in the footer, in reading order.
    ASSERT_TRUE(Search(QString::fromUtf16(u"PÁGINA"), false, true));
    EXPECT_EQ(HitPages(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Engine.GetFirstPageFound(), 1);

    // From page 3: a later page with hits comes first, else the last before.
    const QString onPage2 = QStringLiteral("Item %1").arg(perPage + 2);
    const QString onPage4 = QStringLiteral("Item %1").arg(perPage * 3 + 2);
    Viewer->GotoPage(3);
    ASSERT_TRUE(Search(onPage4, true, true));
    EXPECT_EQ(Engine.GetFirstPageFound(), 4);
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 4);
    // The search before has moved the viewer to page 4, so the starting page has to be set again.
    Viewer->GotoPage(3);
    ASSERT_TRUE(Search(onPage2, true, true));
    EXPECT_EQ(Engine.GetFirstPageFound(), 2);
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 2);

    // After a search without hits the first page found is -1, the total is back to 0 and the
    // cursor has nowhere to go from either end.
    EXPECT_FALSE(Search(QStringLiteral("inexistente"), false, false));
    EXPECT_EQ(Engine.GetFirstPageFound(), -1);
    EXPECT_EQ(Engine.GetTotalFound(), 0);
    EXPECT_FALSE(Engine.FirstDrawCommand());
    EXPECT_FALSE(Engine.LastDrawCommand());
}

TEST_F(ppTextSearchEngineTest, WhileGeneratingOnlyTheGeneratedPagesAreSearchedAndNavigatingOnFindsMore)
{
    const int32_t perPage = PreviewFixture::RowsPerPage();
    PreviewFixture report(perPage * 130);
    // Has to come before Print, which starts the generation: of the 130 pages only the first 100
    // are then made.
    Viewer->SetPageIncrement(100);
    Print(report);
    ASSERT_FALSE(Device()->LastPageGenerated());
    const int32_t generated = Device()->PagesGenerated();
    ASSERT_EQ(generated, 100);

    // The first row of page 126. With 10 rows per page the first 125 pages hold items 1 to 1250,
    // and this is item 1251, well beyond the 100 generated pages.
    const QString late = QStringLiteral("Item %1").arg(perPage * 125 + 1);
    EXPECT_FALSE(Search(late, true, true));
    EXPECT_FALSE(Engine.GetAllPagesSearched());
    EXPECT_EQ(Engine.GetHighestPageNoSearched(), generated);

    // Searching the same pages again finds them in the results or known
    // without hits: nothing is counted twice.
    ASSERT_TRUE(Search(QStringLiteral("Item 1"), true, true));
    const int32_t total = Engine.GetTotalFound();
    TppPage* current = Viewer->GetCurrentPage();
    // Returns true because the page has hits, although they were counted by the search before; the
    // unchanged total shows that they were not added again.
    EXPECT_TRUE(Engine.SearchPage(current, QStringLiteral("Item 1")));
    EXPECT_EQ(Engine.GetTotalFound(), total);

    // Going to the last page makes the viewer generate the rest of the report. The wait is needed
    // before the search, which covers only pages that exist.
    Viewer->LastPage();
    ASSERT_TRUE(UiTest::WaitUntil([&] { return Device()->LastPageGenerated() && !Viewer->GetBusy(); }, 60000));
    Viewer->GotoPage(generated);
    ASSERT_TRUE(Search(QStringLiteral("Item 1"), true, true));
    // The engine holds the results for "Item 1" at this point, and the call brings another text.
    // It returns the number of the page where that text is found.
    EXPECT_EQ(Engine.NavigateForwardToNextOccurrence(late), 126);
    EXPECT_TRUE(Search(late, true, true));
    EXPECT_EQ(Engine.GetFirstPageFound(), 126);
    EXPECT_TRUE(Engine.GetAllPagesSearched());
}

TEST_F(ppTextSearchEngineTest, TheCursorCountsThroughThePagesAndGoesToAPage)
{
    const int32_t perPage = PreviewFixture::RowsPerPage();
    PreviewFixture report(perPage * 3);
    Print(report);
    ASSERT_TRUE(Search(QStringLiteral("item"), false, false));
    const int32_t total = Engine.GetTotalFound();
    // Two hits per row, one in the code and one in the description, over three pages: 60 with 10
    // rows per page. The search index counts from 0, so the last hit has index 59.
    EXPECT_EQ(total, 2 * perPage * 3);
    ASSERT_TRUE(Engine.LastDrawCommand());
    EXPECT_EQ(Engine.GetCurrentPageNo(), 3);
    EXPECT_EQ(Engine.GetCurrentSearchIndex(), total - 1);
    EXPECT_FALSE(Engine.NextDrawCommand());

    Engine.GoToPage(2);
    EXPECT_EQ(Engine.GetCurrentPageNo(), 2);
    // The cursor stands on the first hit of page 2. With 10 rows per page, page 1 holds indexes 0
    // to 19, so this is 20, and one step back returns to page 1.
    EXPECT_EQ(Engine.GetCurrentSearchIndex(), 2 * perPage);
    ASSERT_TRUE(Engine.PriorDrawCommand());
    EXPECT_EQ(Engine.GetCurrentPageNo(), 1);

    // Reading order on a page: the code above its description, items down.
    Engine.GoToPage(1);
    TppPage* page = Viewer->GetCurrentPage();
    // The viewer must have followed the cursor to page 1, since the command indexes below are
    // looked up on this page.
    ASSERT_EQ(page->GetAbsolutePageNo(), 1);
    int32_t previousTop = -1;
    for (int32_t index = 0; index < 2 * perPage; ++index) {
        TppTextSearchOccurrence* occurrence = Engine.GetSearchOccurrence();
        ASSERT_NE(occurrence, nullptr);
        const TppDrawCommand* command = page->GetDrawCommandForIndex(occurrence->GetDrawCommandIndex());
        // Strictly greater, so two hits in a row at the same height would fail. Starting
        // previousTop at -1 lets the first command stand at top 0.
        EXPECT_GT(command->GetTop(), previousTop);
        previousTop = command->GetTop();
        Engine.NextDrawCommand();
    }

    // Index -1 stands before the first hit, so the next move lands on index 0 and does not skip
    // it.
    Engine.ResetSearchIndex(-1);
    ASSERT_TRUE(Engine.NextDrawCommand());
    EXPECT_EQ(Engine.GetCurrentSearchIndex(), 0);
    Engine.CancelSearch();
    EXPECT_EQ(Engine.GetTotalFound(), 0);
}

TEST_F(ppTextSearchEngineTest, LinesOfWrappedTextsAndRichTextsHaveTheirOwnHits)
{
    PreviewFixture report(2);
    Print(report);
    Engine.SetViewer(Viewer);
    Engine.SetTextSearchSettings(&Settings);

    TppPage page(nullptr);
    page.SetAbsolutePageNo(7);
    page.SetLastPage(true);
    // The order in which the commands are put on the page gives the indexes expected below: this
    // text is 0, the wrapped one 1, the rich text 2 and the short one 3.
    auto* single = new TppDrawText(nullptr);
    single->SetText(QStringLiteral("ab ab ab"));
    single->SetLeft(1000);
    single->SetTop(50000);
    single->SetPage(&page);
    auto* wrapped = new TppDrawText(nullptr);
    wrapped->SetWordWrap(true);
    wrapped->SetTop(10000);
    for (const char* line : {"um ab", "nada", "ab e ab"})
        wrapped->GetWrappedText()->Add(QString::fromLatin1(line));
    wrapped->SetPage(&page);
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ab x ab y ab\\par}";
    auto* rich = new TppDrawRichText(nullptr);
    rich->GetRichTextStream()->WriteBuffer(rtf.constData(), rtf.size());
    rich->SetStartCharPos(0);
    // The range covers the 12 characters of "ab x ab y ab", where the hits start at positions 0, 5
    // and 10.
    rich->SetEndCharPos(12);
    rich->SetTop(90000);
    rich->SetHeight(9000);
    rich->SetPage(&page);
    auto* tooShort = new TppDrawRichText(nullptr);
    tooShort->GetRichTextStream()->WriteBuffer(rtf.constData(), rtf.size());
    tooShort->SetStartCharPos(0);
    // The same rich text, but cut to a range that ends at 1. It must add nothing to the nine hits.
    tooShort->SetEndCharPos(1);
    tooShort->SetPage(&page);

    ASSERT_TRUE(Engine.SearchPage(&page, QStringLiteral("ab")));
    const TppTextSearchPage* found = Engine.GetPageSearchList().GetTextSearchPageForIndex(0);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->OccurrenceCount(), 9);
    // Wrapped text first (top 10000), by line, then the single line, then
    // the rich text's tops spread over its height.
    const struct {
        int32_t Command;
        int32_t Line;
        int32_t Index;
    } expected[] = {{1, 1, 1}, {1, 3, 1}, {1, 3, 2}, {0, 1, 1}, {0, 1, 2}, {0, 1, 3}, {2, 0, 0}, {2, 0, 1}, {2, 0, 2}};
    for (int32_t index = 0; index < 9; ++index) {
        const TppTextSearchOccurrence* occurrence = found->GetOccurrenceForIndex(index);
        EXPECT_EQ(occurrence->GetDrawCommandIndex(), expected[index].Command) << index;
        EXPECT_EQ(occurrence->GetLineNumber(), expected[index].Line) << index;
        EXPECT_EQ(occurrence->GetOccurrenceIndex(), expected[index].Index) << index;
    }
    // Hits on one line share a top, so the left edge carries their order: the text's left plus the
    // occurrence index, 1000 + 1 here and 1000 + 3 for the third.
    EXPECT_EQ(found->GetOccurrenceForIndex(3)->GetLeft(), 1001);
    EXPECT_EQ(found->GetOccurrenceForIndex(5)->GetLeft(), 1003);
    EXPECT_EQ(found->GetOccurrenceForIndex(6)->GetTop(), 90000);
    // The height of 9000 is divided by the three hits, which gives steps of 3000 from the top of
    // 90000.
    EXPECT_EQ(found->GetOccurrenceForIndex(7)->GetTop(), 93000);
    EXPECT_EQ(found->GetOccurrenceForIndex(8)->GetTop(), 96000);
    EXPECT_EQ(found->GetOccurrenceForIndex(8)->GetStartCharPosition(), 10);
    EXPECT_GT(found->GetOccurrenceForIndex(2)->GetTop(), found->GetOccurrenceForIndex(0)->GetTop());

    // The standard engine cannot read rich texts: such a page has no hits.
    TppTextSearchEngine standard(nullptr);
    standard.SetViewer(Viewer);
    standard.SetTextSearchSettings(&Settings);
    // The plain texts on this page contain "ab" six times, yet none of them count either: the rich
    // texts rule out the whole page for this engine.
    EXPECT_FALSE(standard.SearchPage(&page, QStringLiteral("ab")));
    EXPECT_EQ(standard.GetTotalFound(), 0);

    // A rich text that cannot be read is a page without hits, nothing worse.
    TppPage broken(nullptr);
    broken.SetAbsolutePageNo(8);
    auto* garbage = new TppDrawRichText(nullptr);
    // The groups are never closed and \bin announces far more bytes than the 23 written. The
    // result of the search is left open; it only has to return without an exception.
    garbage->GetRichTextStream()->WriteBuffer("{\\rtf1{{{{\\bin999999 ab", 23);
    garbage->SetStartCharPos(0);
    garbage->SetEndCharPos(40);
    garbage->SetPage(&broken);
    Engine.SearchPage(&broken, QStringLiteral("ab"));
}

TEST(ppTextSearchEngineRegistry, EachClassOnceAndTheLastOfADescription)
{
    // The registry is static and this test has no fixture to fill it, so it registers the engines
    // itself and does not depend on another test having run.
    ppRegisterTextSearchEngines();
    EXPECT_EQ(TppTextSearchEngineRegistry::GetEngineForDescription(QStringLiteral("Full Search")),
              TppTextSearchRichTextEngine::ClassInfo());
    // Registering the same class under the same description again must leave a single entry. The
    // lookup is exact about case, and an unknown description gives null.
    TppTextSearchEngineRegistry::Register(TppTextSearchRichTextEngine::ClassInfo(), QStringLiteral("Full Search"));
    EXPECT_EQ(TppTextSearchEngineRegistry::GetEngines(), std::vector<QString>{QStringLiteral("Full Search")});
    EXPECT_EQ(TppTextSearchEngineRegistry::GetEngineForDescription(QStringLiteral("full search")), nullptr);
    // Two classes now share one description and the later one wins. Removing it brings the earlier
    // one back, which also leaves the registry as the test found it.
    TppTextSearchEngineRegistry::Register(TppTextSearchEngine::ClassInfo(), QStringLiteral("Full Search"));
    EXPECT_EQ(TppTextSearchEngineRegistry::GetEngineForDescription(QStringLiteral("Full Search")),
              TppTextSearchEngine::ClassInfo());
    TppTextSearchEngineRegistry::UnRegister(TppTextSearchEngine::ClassInfo());
    EXPECT_EQ(TppTextSearchEngineRegistry::GetEngineForDescription(QStringLiteral("Full Search")),
              TppTextSearchRichTextEngine::ClassInfo());
    EXPECT_THROW(TppTextSearchEngineRegistry::Register(nullptr, QString()), ESearchError);
    EXPECT_THROW(TppTextSearchEngineRegistry::UnRegister(nullptr), ESearchError);
}

namespace {

// The engine's memory of pages searched without hits, open to the test.
class TKnownPagesEngine : public TppTextSearchEngine {
public:
    TKnownPagesEngine() : TppTextSearchEngine(nullptr) {}
    using TppTextSearchEngine::FirstPageNotKnownWithoutHits;
    using TppTextSearchEngine::KnownWithoutHits;
    using TppTextSearchEngine::RememberWithoutHits;
    using TppTextSearchEngine::SetSearchText;
};

} // namespace

TEST(ppTextSearchKnownPages, AWalkPassesTheRunOfPagesKnownWithoutHitsButNeverTheLastGenerated)
{
    TKnownPagesEngine engine;
    engine.SetSearchText(QStringLiteral("word"));
    // As a page search does: asked first, remembered after.
    EXPECT_FALSE(engine.KnownWithoutHits(3, QStringLiteral("word")));
    for (int32_t pageNo : {3, 4, 5, 7})
        engine.RememberWithoutHits(pageNo);
    struct Case {
        int32_t From, Limit, Expected;
    };
    // With pages 3, 4, 5 and 7 known, a walk from 3 stops at 6 and one from 7 at 8. A limit ends
    // the walk even on a known page: from 3 with limit 5 gives 5. A limit below the start gives
    // the start. The last row repeats an earlier one to show that the queries between them change
    // nothing.
    const Case cases[] = {
        {3, 100, 6}, {4, 100, 6}, {5, 100, 6}, {1, 100, 1}, {6, 100, 6}, {7, 100, 8},
        {3, 5, 5},   {3, 3, 3},   {3, 1, 3},   {4, 100, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine.FirstPageNotKnownWithoutHits(c.From, c.Limit), c.Expected)
            << "from " << c.From << " limit " << c.Limit;
    // A page added later joins the run it closes.
    engine.RememberWithoutHits(6);
    EXPECT_EQ(engine.FirstPageNotKnownWithoutHits(3, 100), 8);
    EXPECT_EQ(engine.FirstPageNotKnownWithoutHits(4, 100), 8);
    // Another text forgets every page, the run with them.
    engine.SetSearchText(QStringLiteral("other"));
    EXPECT_EQ(engine.FirstPageNotKnownWithoutHits(3, 100), 3);
    engine.RememberWithoutHits(3);
    EXPECT_EQ(engine.FirstPageNotKnownWithoutHits(3, 100), 4);
    // Forgets the pages while the search text stays the same, so page 3 has to be searched again.
    engine.ForgetPagesWithoutHits();
    EXPECT_EQ(engine.FirstPageNotKnownWithoutHits(3, 100), 3);
}
