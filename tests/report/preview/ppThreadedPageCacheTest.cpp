// The threaded page cache: increments generated on the worker and stored on
// the main thread, the preliminary pages of a first pass replaced by the
// final ones, a failure on the worker raised again on the main thread,
// and cancelling, regenerating and destroying during generation.

#include "platform/rtl/Exceptions.h"
#include "report/foundation/ppDevice.h"
#include "report/preview/ppThreadedPageCache.h"
#include "tests/report/preview/PreviewFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

struct ppThreadedPageCacheTest : ::testing::Test {
    UiTest::TUiApp Ui;
    std::unique_ptr<TppThreadedPageCache> Cache = std::make_unique<TppThreadedPageCache>();
    std::vector<std::pair<int32_t, bool>> Received;
    int32_t Completed = 0;
    int32_t Cancelled = 0;
    int32_t Started = 0;

    ppThreadedPageCacheTest() { Watch(); }

    void Watch()
    {
        Cache->OnPageReceive = [this](TObject*, TObject* aPage) {
            auto* page = static_cast<TppPage*>(aPage);
            Received.emplace_back(page->GetAbsolutePageNo(), page->GetFinal());
        };
        Cache->OnGenerateComplete = [this](TObject*) { ++Completed; };
        Cache->OnGenerateCancel = [this](TObject*) { ++Cancelled; };
        Cache->OnGenerateStart = [this](TObject*) { ++Started; };
    }

    bool WaitIdle() { return UiTest::WaitUntil([this] { return !Cache->GetBusy(); }); }

    // After a cancel or a failure, no request of either kind starts.
    void ExpectNoRequestStarts(PreviewFixture& aReport)
    {
        Cache->GeneratePages(aReport.Report, 100);
        EXPECT_FALSE(Cache->GetBusy()) << "an increment";
        Cache->GeneratePages(aReport.Report);
        EXPECT_FALSE(Cache->GetBusy()) << "every page";
    }

    // Until the store is cleared for a new run, which then runs.
    void ExpectAClearedStoreRunsAgain(PreviewFixture& aReport)
    {
        Cache->Clear();
        EXPECT_FALSE(Cache->GetCancelled());
        Cache->GeneratePages(aReport.Report, 2);
        EXPECT_TRUE(Cache->GetBusy());
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Completed, 1);
    }
};

} // namespace

TEST_F(ppThreadedPageCacheTest, IncrementsAreGeneratedOnTheWorkerAndStoredInOrderUntilTheLastPage)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 3 + 2);
    Cache->GeneratePages(report.Report, 2);
    EXPECT_TRUE(Cache->GetBusy());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Completed, 1);
    EXPECT_EQ(Started, 1);
    EXPECT_EQ(Cache->GetPageCount(), 2);
    EXPECT_FALSE(Cache->GetLastPageReceived());
    Cache->GeneratePages(report.Report, 2);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Cache->GetPageCount(), 4);
    EXPECT_TRUE(Cache->GetLastPageReceived());
    for (int32_t pageNo = 1; pageNo <= 4; ++pageNo) {
        std::unique_ptr<TppPage> page = Cache->GetPage(pageNo);
        ASSERT_TRUE(page) << pageNo;
        EXPECT_TRUE(page->GetFinal());
        EXPECT_EQ(page->GetAbsolutePageCount(), 4);
    }
    EXPECT_FALSE(Cache->GetPage(5));
    // Nothing more to generate: the request is refused and nothing runs.
    Cache->GeneratePages(report.Report, 2);
    EXPECT_FALSE(Cache->GetBusy());
    EXPECT_EQ(Completed, 2);
}

TEST_F(ppThreadedPageCacheTest, FirstPassPagesShowAtOnceAndTheFinalOnesReplaceThem)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 2 + 2);
    Cache->GeneratePages(report.Report);
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(Received.empty());
    // The first pass's pages arrive preliminary, the second pass's final.
    EXPECT_FALSE(Received.front().second);
    EXPECT_TRUE(Received.back().second);
    EXPECT_EQ(Cache->GetPageCount(), 3);
    for (int32_t pageNo = 1; pageNo <= 3; ++pageNo)
        EXPECT_TRUE(Cache->GetPage(pageNo)->GetFinal()) << pageNo;
}

TEST_F(ppThreadedPageCacheTest, AFailureOfTheRequestIsACancelAndRisesOnTheMainThreadWithItsClass)
{
    PreviewFixture report(10);
    // A page file that cannot be made: storing the first page fails on the
    // main thread.
    Cache->GetPageCacheFile()->SetPageFileName(QDir::tempPath() + QStringLiteral("/no-such-folder/rsp.tmp"));
    QString raised;
    bool fileError = false;
    Ui.App().OnException = [&](TObject*, const Exception& error) {
        raised = error.Message();
        fileError = dynamic_cast<const EFCreateError*>(&error) != nullptr;
    };
    // The failure rises after the cancels are told, from the message loop.
    QString raisedWhenCancelled = QStringLiteral("not told");
    Cache->OnGenerateCancel = [&](TObject*) {
        ++Cancelled;
        raisedWhenCancelled = raised;
    };
    Cache->GeneratePages(report.Report, 10);
    // The device's cancel, then the failed request's; each drain of the
    // worker's calls may bring one.
    ASSERT_TRUE(UiTest::WaitUntil([&] { return Cancelled == 2 && !raised.isEmpty(); }));
    EXPECT_FALSE(Cache->GetBusy());
    EXPECT_EQ(Completed, 0);
    EXPECT_TRUE(raisedWhenCancelled.isEmpty());
    EXPECT_TRUE(fileError);
    EXPECT_EQ(Cache->GetPageCount(), 0);
    EXPECT_FALSE(report.Report->GetPublisher()->GetBusy());
}

// A temporary folder that fills up while the pages are stored ends the run
// as a failure, whose message names the page file (so its folder) and the
// system's reason; the worker finishes and the report is free again.
TEST_F(ppThreadedPageCacheTest, AFullTemporaryFolderEndsTheRunAndSaysWhichFileWasRefused)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 6);
    const QString pageFile = Cache->GetPageCacheFile()->GetPageFileName();
    QString raised;
    Ui.App().OnException = [&](TObject*, const Exception& error) { raised = error.Message(); };
    {
        const TFileSizeLimit full(3000);
        Cache->GeneratePages(report.Report);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(UiTest::WaitUntil([&] { return !raised.isEmpty(); }));
    }
    EXPECT_TRUE(raised.contains(QDir::toNativeSeparators(QFileInfo(pageFile).absolutePath())) ||
                raised.contains(QFileInfo(pageFile).absolutePath()))
        << raised.toStdString();
    EXPECT_TRUE(raised.endsWith(SysErrorMessage(EFBIG))) << raised.toStdString();
    EXPECT_EQ(Completed, 0);
    EXPECT_GE(Cancelled, 1);
    EXPECT_FALSE(report.Report->GetPublisher()->GetBusy());
}

// A page store that cannot be made (where the temporary folder should be
// lies a file) ends the run as a failure whose message names the refused
// folder and the system's reason: the preview says so instead of showing
// an empty page.
TEST_F(ppThreadedPageCacheTest, APageStoreThatCannotBeMadeEndsTheRunAndSaysWhichFolderAndWhy)
{
    const TestOutput::TOwnTempFolder temp;
    const QString notFolder = temp.Path() + QStringLiteral("/file");
    ASSERT_TRUE(QFile(notFolder).open(QIODevice::WriteOnly));
    const ScopedEnv blocked("TMPDIR", QFile::encodeName(notFolder));
    Cache = std::make_unique<TppThreadedPageCache>();
    Watch();
    PreviewFixture report(PreviewFixture::RowsPerPage() * 2);
    QString raised;
    Ui.App().OnException = [&](TObject*, const Exception& error) { raised = error.Message(); };
    Cache->GeneratePages(report.Report);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(UiTest::WaitUntil([&] { return !raised.isEmpty(); }));
    EXPECT_TRUE(raised.contains(u'"' + notFolder + QStringLiteral("/velmira-temp-"))) << raised.toStdString();
    EXPECT_TRUE(raised.endsWith(SysErrorMessage(ENOTDIR))) << raised.toStdString();
    EXPECT_EQ(Completed, 0);
    EXPECT_GE(Cancelled, 1);
    EXPECT_FALSE(report.Report->GetPublisher()->GetBusy());
}

TEST_F(ppThreadedPageCacheTest, ARequestWithoutAReportSaysWhyAndLeavesTheCacheIdle)
{
    EXPECT_THROW(Cache->GeneratePages(nullptr, 10), EPrintError);
    EXPECT_FALSE(Cache->GetBusy());
}

TEST_F(ppThreadedPageCacheTest, CancellingAndRegeneratingInALoopEndsWithEveryPageOnce)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 6);
    for (int32_t round = 0; round < 8; ++round) {
        Cache->GeneratePages(report.Report, 100);
        UiTest::WaitUntil([&] { return Cache->GetPageCount() > round % 3; });
        Cache->Cancel();
        EXPECT_FALSE(Cache->GetBusy());
        Cache->Clear();
    }
    Cache->GeneratePages(report.Report, 100);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Cache->GetLastPageReceived());
    EXPECT_EQ(Cache->GetPageCount(), 6);
    for (int32_t pageNo = 1; pageNo <= 6; ++pageNo)
        EXPECT_EQ(Cache->GetPage(pageNo)->GetAbsolutePageNo(), pageNo);
}

TEST_F(ppThreadedPageCacheTest, ACancelIsFinalAndIsToldAtOnceWhateverTheWorkerStillHasOnItsWay)
{
    // The worker is in the middle of a page when the cancel comes: the
    // cancel is told at once, and nothing of the cancelled request arrives
    // afterwards, neither its page, its own cancel nor its end. No request
    // starts again until the store is cleared for a new run.
    PreviewFixture report(PreviewFixture::RowsPerPage() * 40);
    TPageHold hold(report.Report);
    Cache->GeneratePages(report.Report, 100);
    ASSERT_TRUE(UiTest::WaitUntil([&] { return Cache->GetPageCount() > 1; }));
    hold.Arm();
    ASSERT_TRUE(UiTest::WaitUntil([&] { return hold.Held(); }));
    const size_t received = Received.size();
    Cache->Cancel();
    EXPECT_FALSE(Cache->GetBusy());
    EXPECT_TRUE(Cache->GetCancelled());
    EXPECT_EQ(Cancelled, 1);
    hold.Release();
    Cache->Stop();
    UiTest::ProcessEvents();
    EXPECT_EQ(Received.size(), received);
    EXPECT_EQ(Cancelled, 1);
    EXPECT_EQ(Completed, 0);

    ExpectNoRequestStarts(report);
    Cache->Cancel();
    EXPECT_EQ(Cancelled, 1) << "a cancel with nothing running tells nothing";

    ASSERT_NO_FATAL_FAILURE(ExpectAClearedStoreRunsAgain(report));
    EXPECT_EQ(Cache->GetPageCount(), 2);
}

TEST_F(ppThreadedPageCacheTest, AFailedRunIsFinalAsACancelAndKeepsThePagesMadeBeforeIt)
{
    // The report breaks on page 5: the run ends as a cancelled one, the
    // failure rises once, the pages before it stay, and no request of any
    // kind starts the failing report again until the store is cleared.
    PreviewFixture report(PreviewFixture::RowsPerPage() * 40);
    report.FailAtPage(5);
    QStringList raised;
    Ui.App().OnException = [&](TObject*, const Exception& error) { raised << error.Message(); };
    // Whoever hears the cancel asks for one too, as the continuous device does.
    Cache->OnGenerateCancel = [this](TObject*) {
        ++Cancelled;
        Cache->Cancel();
    };
    Cache->GeneratePages(report.Report, 100);
    ASSERT_TRUE(UiTest::WaitUntil([&] { return !raised.isEmpty() && !Cache->GetBusy(); }));
    EXPECT_TRUE(Cache->GetCancelled());
    const int32_t made = Cache->GetPageCount();
    EXPECT_GE(made, 4);
    for (int32_t pageNo = 1; pageNo <= 4; ++pageNo)
        EXPECT_TRUE(Cache->GetPage(pageNo)) << pageNo;

    ExpectNoRequestStarts(report);
    Cache->Stop();
    UiTest::ProcessEvents();
    EXPECT_EQ(Cache->GetPageCount(), made);
    EXPECT_EQ(raised, QStringList{PreviewFixture::FailureMessage()});
    EXPECT_EQ(Completed, 0);

    ASSERT_NO_FATAL_FAILURE(ExpectAClearedStoreRunsAgain(report));
    Ui.App().OnException = nullptr;
}

TEST_F(ppThreadedPageCacheTest, AHandlerOfAFailedRunsCancelMayFreeTheCache)
{
    // As a preview closed on its failure frees its device, and the cache
    // with it, from within the cancel's handler.
    PreviewFixture report(PreviewFixture::RowsPerPage() * 40);
    report.FailAtPage(2);
    Cache->OnGenerateCancel = [this](TObject*) { Cache.reset(); };
    Cache->GeneratePages(report.Report, 100);
    ASSERT_TRUE(UiTest::WaitUntil([&] { return !Cache; }));
    UiTest::ProcessEvents();
    EXPECT_FALSE(report.Report->GetPublisher()->GetBusy());
}

TEST_F(ppThreadedPageCacheTest, ClearingFromAPageRegeneratesTheRestAndKeepsThePagesBefore)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 4);
    Cache->GeneratePages(report.Report);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Cache->GetPageCount(), 4);
    Cache->ClearFromPageNo(3);
    EXPECT_FALSE(Cache->GetLastPageReceived());
    EXPECT_EQ(Cache->GetPageCount(), 2);
    report.Report->GetPublisher()->Reset();
    Received.clear();
    Cache->SetFinalPagesOnly(true);
    Cache->GeneratePages(report.Report, 100);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Cache->GetPageCount(), 4);
    ASSERT_FALSE(Received.empty());
    EXPECT_EQ(Received.front().first, 3);
}

TEST_F(ppThreadedPageCacheTest, DestroyingDuringGenerationStopsTheWorkerAndDeletesTheFiles)
{
    for (int32_t round = 0; round < 3; ++round) {
        PreviewFixture report(PreviewFixture::RowsPerPage() * 40);
        auto cache = std::make_unique<TppThreadedPageCache>();
        bool called = false;
        cache->OnPageReceive = [&](TObject*, TObject*) { called = true; };
        cache->GeneratePages(report.Report);
        ASSERT_TRUE(UiTest::WaitUntil([&] { return cache->GetPageCount() > 0; }));
        const QString pageFile = cache->GetPageCacheFile()->GetPageFileName();
        const QString directoryFile = cache->GetPageCacheFile()->GetDirectoryFileName();
        ASSERT_TRUE(called);
        cache.reset();
        EXPECT_FALSE(QFile::exists(pageFile));
        EXPECT_FALSE(QFile::exists(directoryFile));
        EXPECT_FALSE(report.Report->GetPublisher()->GetBusy());
        UiTest::ProcessEvents();
    }
}

TEST_F(ppThreadedPageCacheTest, APermanentCopyOfTheFilesIsKeptForOutsideChecks)
{
    // The page files of a generated report, kept under the output folder
    // as .rsd and .rsp for a look with outside tools.
    PreviewFixture report(PreviewFixture::RowsPerPage() * 3);
    Cache->GeneratePages(report.Report);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Cache->GetPageCount(), 3);
    TppPageCacheFile kept;
    const QString base = TestOutput::FilePath(QStringLiteral("preview-pages"));
    QFile::remove(base + QStringLiteral(".rsp"));
    QFile::remove(base + QStringLiteral(".rsd"));
    kept.SetPageFileName(base + QStringLiteral(".rsp"));
    kept.SetDirectoryFileName(base + QStringLiteral(".rsd"));
    for (int32_t pageNo = 1; pageNo <= 3; ++pageNo) {
        // What the engine made final reads back as a plain page.
        std::unique_ptr<TppPage> page = Cache->GetPage(pageNo);
        page->SetFinal(true);
        kept.AddPage(page.get());
    }
    EXPECT_EQ(kept.GetCount(), 3);
    EXPECT_EQ(QFileInfo(base + QStringLiteral(".rsd")).size(), 4 + 3 * 12);
    ASSERT_TRUE(kept.GetPageForPageNo(3));
    EXPECT_TRUE(kept.GetPageForPageNo(3)->GetLastPage());
}
