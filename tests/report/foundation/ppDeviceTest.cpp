/*
 * Drives a publisher with recording devices on one side and a fake report on the other, then
 * checks what each device was told and in which order. A job starts the devices, merges their page
 * requests, takes pages from the cache or has the report make them, and ends or cancels the
 * devices. The devices of a test write to one shared log, so the order between devices can be
 * checked as well as the events of one. Further tests cover merging and completing requests,
 * linking devices to a publisher, drawing, the device class registry and font substitution.
 */
#include "platform/rtl/Exceptions.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A device that logs what happens to it: "name:start", "name:3" for a page it
// asked for, "name:end" ...
class TRecordingDevice : public TppDevice {
    VELMIRA_CLASS(TRecordingDevice, TppDevice)

public:
    TRecordingDevice(QString aName, QStringList* aLog) : TppDevice(nullptr), FName(std::move(aName)), FLog(aLog)
    {
        // Start, end and cancel are logged from the events, not from the overrides, so an entry
        // shows that the inherited code really got as far as raising the event.
        OnStartJob = [this](TObject*) { Log(QStringLiteral("start")); };
        OnEndJob = [this](TObject*) { Log(QStringLiteral("end")); };
        OnCancelJob = [this](TObject*) { Log(QStringLiteral("cancel")); };
    }

    void ReceivePage(TppPage* aPage) override
    {
        // The inherited call goes first because the two state checks below are read for the page
        // just received. Pages the device did not ask for, and message pages, leave no entry.
        inherited::ReceivePage(aPage);
        if (GetIsRequestedPage() && !GetIsMessagePage())
            Log(QString::number(aPage->GetAbsolutePageNo()));
    }
    void Reset() override
    {
        inherited::Reset();
        Log(QStringLiteral("reset"));
    }
    bool Draw(TppDrawCommand* aDrawCommand) override
    {
        // Logged before the throw, so a failing draw still shows in the log as an attempt.
        Log(QStringLiteral("draw %1").arg(aDrawCommand->GetTop()));
        if (FDrawRaises)
            throw EPrintError(QStringLiteral("TRecordingDevice.Draw: no paper"));
        return true;
    }
    void BeforeDrawCommand(TppDrawCommand*) override { Log(QStringLiteral("before")); }
    void AfterDrawCommand() override { Log(QStringLiteral("after")); }
    void StartJob() override
    {
        // Throws before the inherited call, so a device that fails here never logs "start".
        if (FStartRaises)
            throw EPrintError(QStringLiteral("TRecordingDevice.StartJob: no file"));
        inherited::StartJob();
    }
    void EndJob() override
    {
        // Raises only for a running job, so ending an idle device still passes through. As the
        // inherited call is skipped, the job is not ended here and the publisher has to cancel it.
        if (FEndRaises && GetBusy())
            throw EPrintError(QStringLiteral("TRecordingDevice.EndJob: disk full"));
        inherited::EndJob();
    }

    bool FDrawRaises = false;
    bool FStartRaises = false;
    bool FEndRaises = false;

private:
    void Log(const QString& aWhat) { FLog->append(FName + u':' + aWhat); }

    QString FName;
    // Not owned. The log must outlive the device, which is why the fixture declares its log ahead
    // of the device list.
    QStringList* FLog;
};

// Stands for a report: on a page request it makes its pages one by one on a
// single reused page object, from page 1 (or from the first page of an
// incremental request), until the publisher's request is granted.
class TFakeReport {
public:
    // The handler captures this, so pages may be requested from the publisher only while the
    // report is alive.
    TFakeReport(TppPublisher& aPublisher, int32_t aPageCount) : FPublisher(aPublisher), FPageCount(aPageCount)
    {
        aPublisher.OnPageRequest = [this](TObject*, TObject* aRequest) {
            Generate(*static_cast<TppPageRequest*>(aRequest));
        };
    }

    // Counts calls of the request handler, not pages. An unchanged count after a job shows that
    // the cache alone served it.
    int32_t FRequests = 0;
    // Raises after making this page (0: never).
    int32_t FRaiseAfter = 0;
    // Makes these pages as calculation pages first (a two-pass report).
    bool FCalculationPass = false;
    std::function<void(TppPage&)> FDecorate;

private:
    // Each call overwrites the same page object, so a receiver that wants to keep a page needs its
    // own copy. Clearing first stops anything from the previous page carrying over.
    void Make(int32_t aPageNo, bool aCalculation)
    {
        FPage.Clear();
        FPage.SetAbsolutePageNo(aPageNo);
        FPage.SetAbsolutePageCount(FPageCount);
        FPage.SetPageNo(aPageNo);
        FPage.SetPageCount(FPageCount);
        FPage.SetFirstPage(aPageNo == 1);
        FPage.SetLastPage(aPageNo == FPageCount);
        // A page is either final or a calculation page here, never both.
        FPage.SetFinal(!aCalculation);
        FPage.SetCalculation(aCalculation);
        if (FDecorate)
            FDecorate(FPage);
        FPublisher.ReceivePage(&FPage);
    }
    void Generate(TppPageRequest& aRequest)
    {
        ++FRequests;
        if (FCalculationPass)
            for (int32_t pageNo = 1; pageNo <= FPageCount; ++pageNo)
                Make(pageNo, true);
        // An incremental request skips the pages before its start: asked for page 4 of 9, the loop
        // begins at 4. Other settings begin at page 1, even for a single late page.
        const int32_t first = aRequest.GetPageSetting() == psIncremental ? aRequest.GetPageRequested() : 1;
        // The grant is checked before each page, so generation stops as soon as nobody waits. With
        // pages 5 and 2 wanted from a report of 6, pages 1 to 5 are made and 6 is not.
        for (int32_t pageNo = first; pageNo <= FPageCount && !FPublisher.GetPageRequestsGranted(); ++pageNo) {
            Make(pageNo, false);
            // The throw comes after the page was delivered, so a device that wanted just this page
            // is already satisfied when the failure occurs.
            if (pageNo == FRaiseAfter)
                throw EPrintError(QStringLiteral("TFakeReport: generation failed"));
        }
    }

    TppPublisher& FPublisher;
    int32_t FPageCount;
    TppPage FPage{nullptr};
};

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterReportFoundationClasses(); }

    // The request is filled in before the device is connected. The returned reference stays valid
    // when more devices are added, since the vector moves the owning pointers and not the devices.
    // Devices are connected in call order, which the expected logs rely on.
    TRecordingDevice& Device(const QString& aName, TppPageSettingType aSetting = psAll, int32_t aPage = 1)
    {
        FDevices.push_back(std::make_unique<TRecordingDevice>(aName, &FLog));
        TRecordingDevice& device = *FDevices.back();
        device.SetPageSetting(aSetting);
        device.SetPageRequested(aPage);
        device.SetPublisher(&FPublisher);
        return device;
    }
    // One job as the producer runs it.
    void Job()
    {
        // If one of the first two calls throws, EndJob is not reached, so tests of failing jobs
        // depend on the publisher closing the job by itself.
        FPublisher.StartJob();
        FPublisher.Publish();
        FPublisher.EndJob();
    }
    // The colon is part of the prefix, so a name that begins another name does not match it.
    // Entries such as "start" or "draw 1" convert to 0 and drop out, which leaves the page numbers
    // in order of arrival.
    QStringList Received(const QString& aName) const
    {
        QStringList pages;
        for (const QString& entry : FLog)
            if (entry.startsWith(aName + u':') && entry.mid(aName.size() + 1).toInt() > 0)
                pages.append(entry.mid(aName.size() + 1));
        return pages;
    }

    // Declaration order matters here: members are destroyed in reverse, so the devices go first,
    // while the publisher they are linked to and the log they write to still exist.
    QStringList FLog;
    TppPublisher FPublisher{nullptr};
    std::vector<std::unique_ptr<TRecordingDevice>> FDevices;
};

std::unique_ptr<TppPageRequest> Request(TppPageSettingType aSetting, int32_t aPage = 1, QStringList aList = {})
{
    auto request = std::make_unique<TppPageRequest>();
    request->SetPageSetting(aSetting);
    request->SetPageRequested(aPage);
    for (const QString& entry : aList)
        request->GetPageList()->Add(entry);
    return request;
}

QStringList ListOf(const TppPageRequest& aRequest)
{
    QStringList list;
    for (int i = 0; i < aRequest.GetPageList()->GetCount(); ++i)
        list.append(aRequest.GetPageList()->GetStrings(i));
    return list;
}

// ---- Page requests

TEST_F(DeviceTest, RequestsMergeAsTheTableSays)
{
    // The first request of a row is the base and the others are merged into it one by one. Pages 2
    // and 5 turn two single requests into a list, and a repeated 5 is not listed twice. A request
    // for page 1 adds nothing to one for the first page, and psNone changes nothing from either
    // side. Where single pages and another kind cannot be joined as a list, the result widens to
    // psAll.
    const struct {
        std::vector<std::pair<TppPageSettingType, int32_t>> Requests;
        TppPageSettingType Setting;
        QStringList List;
    } cases[] = {
        {{{psSinglePage, 2}, {psSinglePage, 5}}, psPageList, {"2", "5"}},
        {{{psSinglePage, 2}, {psSinglePage, 5}, {psSinglePage, 5}}, psPageList, {"2", "5"}},
        {{{psSinglePage, 2}, {psSinglePage, 5}, {psLastPage, 1}}, psAll, {"2", "5"}},
        {{{psSinglePage, 4}, {psSinglePage, 4}}, psSinglePage, {}},
        {{{psFirstPage, 1}, {psSinglePage, 1}}, psFirstPage, {}},
        {{{psFirstPage, 1}, {psSinglePage, 3}}, psPageList, {"1", "3"}},
        {{{psNone, 1}, {psSinglePage, 7}}, psSinglePage, {}},
        {{{psSinglePage, 7}, {psNone, 1}}, psSinglePage, {}},
        {{{psSinglePage, 7}, {psIncremental, 1}}, psAll, {}},
    };
    for (const auto& entry : cases) {
        const auto merged = Request(entry.Requests[0].first, entry.Requests[0].second);
        for (std::size_t i = 1; i < entry.Requests.size(); ++i)
            merged->AddPageRequest(Request(entry.Requests[i].first, entry.Requests[i].second).get());
        EXPECT_EQ(merged->GetPageSetting(), entry.Setting);
        // The list is compared under psAll too: in the third row "2" and "5" stay behind after the
        // setting has widened, so the list means something only together with psPageList.
        EXPECT_EQ(ListOf(*merged), entry.List);
    }
}

TEST_F(DeviceTest, SelectionAndCompletion)
{
    TppPage page(nullptr);
    // Returns the same page object every time with new numbers, so a result is good only until the
    // next call.
    const auto at = [&page](int32_t aPageNo, int32_t aCount, bool aLast = false) -> TppPage* {
        page.SetAbsolutePageNo(aPageNo);
        page.SetAbsolutePageCount(aCount);
        page.SetFirstPage(aPageNo == 1);
        page.SetLastPage(aLast);
        return &page;
    };
    // A page list is done with its highest page, whatever the order.
    const auto listOwner = Request(psPageList, 1, {"5", "2"});
    TppPageRequest& list = *listOwner;
    EXPECT_TRUE(list.IsRequestedPage(at(2, 0)));
    EXPECT_FALSE(list.AllPagesReceived(at(2, 0)));
    EXPECT_TRUE(list.AllPagesReceived(at(5, 0)));
    const auto emptyOwner = Request(psPageList);
    TppPageRequest& empty = *emptyOwner;
    // An empty list selects nothing and counts as complete with whatever page comes first, so it
    // cannot keep a report running.
    EXPECT_FALSE(empty.IsRequestedPage(at(1, 0)));
    EXPECT_TRUE(empty.AllPagesReceived(at(1, 0)));
    // Beyond the end: the last page, for good.
    const auto beyondOwner = Request(psSinglePage, 99);
    TppPageRequest& beyond = *beyondOwner;
    // Page 99 of a 12-page report: page 11 is refused because it is not the last, page 12 is taken
    // in its place, and the request itself is rewritten from 99 to 12.
    EXPECT_FALSE(beyond.IsRequestedPage(at(11, 12)));
    EXPECT_TRUE(beyond.IsRequestedPage(at(12, 12, true)));
    EXPECT_EQ(beyond.GetPageRequested(), 12);
    EXPECT_TRUE(beyond.AllPagesReceived(at(12, 12, true)));
    // Five pages from page 11, and everything before them.
    const auto windowOwner = Request(psIncremental, 11);
    TppPageRequest& window = *windowOwner;
    window.SetPageIncrement(5);
    // The window ends at 11 + 5 - 1 = 15, so 15 is the last page selected and also the one that
    // completes the request.
    EXPECT_TRUE(window.IsRequestedPage(at(3, 0)));
    EXPECT_TRUE(window.IsRequestedPage(at(15, 0)));
    EXPECT_FALSE(window.IsRequestedPage(at(16, 0)));
    EXPECT_FALSE(window.AllPagesReceived(at(14, 0)));
    EXPECT_TRUE(window.AllPagesReceived(at(15, 0)));
    // The last page of the report completes the window even at 13, short of 15. Otherwise the
    // device would wait for pages that never come.
    EXPECT_TRUE(window.AllPagesReceived(at(13, 13, true)));
    // Even pages only, done only with the last page.
    const auto evenOwner = Request(psAll);
    TppPageRequest& even = *evenOwner;
    even.SetPageRange(prEvenPages);
    EXPECT_FALSE(even.IsRequestedPage(at(3, 0)));
    EXPECT_TRUE(even.IsRequestedPage(at(4, 0)));
    EXPECT_FALSE(even.AllPagesReceived(at(4, 0)));
    // Page 7 is odd and so not selected, yet as the last page it still completes the request.
    EXPECT_TRUE(even.AllPagesReceived(at(7, 7, true)));
    // Reset keeps the increment and the preview count.
    window.SetPreviewPageCount(10);
    window.Reset();
    EXPECT_EQ(window.GetPageSetting(), psAll);
    EXPECT_EQ(window.GetPageRequested(), 1);
    EXPECT_EQ(window.GetPageIncrement(), 5);
    EXPECT_EQ(window.GetPreviewPageCount(), 10);
}

// ---- The request cycle

TEST_F(DeviceTest, AJobServesEveryWaitingDeviceItsPages)
{
    TFakeReport report(FPublisher, 4);
    Device(QStringLiteral("all"));
    Device(QStringLiteral("two"), psSinglePage, 2);
    auto& idle = Device(QStringLiteral("idle"));
    // Switched off after connecting, so the device stays linked but takes no part in the job. Its
    // missing start, end, reset and cancel entries are checked below.
    idle.SetActive(false);
    Job();
    EXPECT_EQ(Received(QStringLiteral("all")), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(Received(QStringLiteral("two")), QStringList({"2"}));
    EXPECT_TRUE(Received(QStringLiteral("idle")).isEmpty());
    EXPECT_FALSE(FLog.contains(QStringLiteral("idle:start")));
    EXPECT_TRUE(FLog.contains(QStringLiteral("all:end")));
    EXPECT_FALSE(FLog.contains(QStringLiteral("idle:end")));
    EXPECT_TRUE(FPublisher.GetReportCompleted());
    EXPECT_EQ(FPublisher.GetAbsolutePageCount(), 4);
    EXPECT_FALSE(FPublisher.GetBusy());
    // Called after the job is over, to show that resetting and cancelling pass over an inactive
    // device as well.
    FPublisher.ResetDevices();
    FPublisher.CancelJob();
    EXPECT_FALSE(FLog.contains(QStringLiteral("idle:reset")));
    EXPECT_FALSE(FLog.contains(QStringLiteral("idle:cancel")));
    // One call of the report served both devices, since their requests were merged first.
    EXPECT_EQ(report.FRequests, 1);
}

TEST_F(DeviceTest, ARequestOfNoPagesIsGrantedWithoutTheReport)
{
    TFakeReport report(FPublisher, 3);
    Device(QStringLiteral("none"), psNone);
    Job();
    // With nothing to wait for, the publisher counts the request as granted at once and never
    // raises the page request event.
    EXPECT_EQ(report.FRequests, 0);
    EXPECT_TRUE(FPublisher.GetPageRequestsGranted());
}

TEST_F(DeviceTest, ADescendingPageListGetsAllItsPages)
{
    TFakeReport report(FPublisher, 6);
    // Connected in this order, the merged list reads 5, 2. Page 2 is made first but must not end
    // the run although it is the last entry; page 5 does.
    Device(QStringLiteral("five"), psSinglePage, 5);
    Device(QStringLiteral("two"), psSinglePage, 2);
    Job();
    EXPECT_EQ(Received(QStringLiteral("five")), QStringList({"5"}));
    EXPECT_EQ(Received(QStringLiteral("two")), QStringList({"2"}));
}

TEST_F(DeviceTest, CalculationAndPreliminaryPagesNeitherCacheNorEndWaiting)
{
    TFakeReport report(FPublisher, 3);
    report.FCalculationPass = true;
    FPublisher.SetCachePages(true);
    auto& device = Device(QStringLiteral("d"), psSinglePage, 1);
    // The steps are called singly so that the waiting state can be read before EndJob. The report
    // sends calculation pages 1 to 3 and then final page 1. One logged page and one cached page
    // show that the calculation pass counted for neither.
    FPublisher.StartJob();
    FPublisher.Publish();
    EXPECT_EQ(Received(QStringLiteral("d")), QStringList({"1"}));
    EXPECT_EQ(FPublisher.GetPageCount(), 1);
    EXPECT_FALSE(device.GetWaitingForPage());
    FPublisher.EndJob();
}

TEST_F(DeviceTest, CacheServesWhatItHoldsAndOnlyThat)
{
    TFakeReport report(FPublisher, 8);
    FPublisher.SetCachePages(true);
    // Asking for page 3 of 8 has the report make pages 1 to 3. All of them are cached, although
    // the device receives only the third.
    auto& device = Device(QStringLiteral("d"), psSinglePage, 3);
    Job();
    ASSERT_EQ(FPublisher.GetPageCount(), 3);
    EXPECT_EQ(report.FRequests, 1);

    // Single page, first page and a fully cached list: the report is not asked.
    const struct {
        TppPageSettingType Setting;
        int32_t Page;
        QStringList List;
        QStringList Expected;
    } served[] = {{psSinglePage, 2, {}, {"2"}}, {psFirstPage, 1, {}, {"1"}}, {psPageList, 1, {"3", "1"}, {"1", "3"}}};
    // Each request here lies within cached pages 1 to 3, so the report's count stays at 1. The
    // list "3", "1" arrives as 1, 3: the cache delivers by page number, not in list order.
    for (const auto& entry : served) {
        FLog.clear();
        // Reset also empties the page list, so entries from the previous round do not add up.
        device.Reset();
        device.SetPageSetting(entry.Setting);
        device.SetPageRequested(entry.Page);
        for (const QString& listed : entry.List)
            device.GetPageList()->Add(listed);
        Job();
        EXPECT_EQ(Received(QStringLiteral("d")), entry.Expected);
        EXPECT_EQ(report.FRequests, 1);
    }

    // A list with a page the cache lacks: nothing from the cache first, the
    // report makes them all, so no page arrives twice.
    FLog.clear();
    device.Reset();
    device.SetPageSetting(psPageList);
    device.GetPageList()->Add(QStringLiteral("2"));
    device.GetPageList()->Add(QStringLiteral("6"));
    // Page 6 is not cached, so the report runs again from page 1 up to 6. Page 2 comes from that
    // run alone, and the pages made again replace their cached copies.
    Job();
    EXPECT_EQ(Received(QStringLiteral("d")), QStringList({"2", "6"}));
    EXPECT_EQ(report.FRequests, 2);

    // psAll only once the report is complete and every page is there.
    FLog.clear();
    // Reset puts the request back to psAll. The report has not yet got to its last page, so it
    // runs a third time and fills the cache to 8. The job after that needs no report.
    device.Reset();
    Job();
    EXPECT_EQ(report.FRequests, 3);
    EXPECT_EQ(FPublisher.GetPageCount(), 8);
    FLog.clear();
    device.Reset();
    Job();
    EXPECT_EQ(report.FRequests, 3);
    EXPECT_EQ(Received(QStringLiteral("d")).size(), 8);
}

TEST_F(DeviceTest, AnIncrementalWindowMovesOnPastTheCache)
{
    TFakeReport report(FPublisher, 9);
    FPublisher.SetCachePages(true);
    auto& device = Device(QStringLiteral("d"), psSinglePage, 3);
    Job();
    FLog.clear();
    device.Reset();
    device.SetPageSetting(psIncremental);
    device.SetPageRequested(2);
    // The window covers pages 2 to 4. Pages 2 and 3 come from the cache, then the publisher's own
    // request moves on to 4, where the report starts. The increment stays 3; only the start moves.
    device.GetPageRequest()->SetPageIncrement(3);
    FPublisher.StartJob();
    FPublisher.Publish();
    EXPECT_EQ(FPublisher.GetPageRequest()->GetPageRequested(), 4);
    EXPECT_EQ(FPublisher.GetPageRequest()->GetPageIncrement(), 3);
    EXPECT_EQ(Received(QStringLiteral("d")), QStringList({"2", "3", "4"}));
    EXPECT_FALSE(device.GetWaitingForPage());
    FPublisher.EndJob();
}

TEST_F(DeviceTest, CachedPagesAreKeptByNumberAndLearnTheFinalCount)
{
    FPublisher.SetCachePages(true);
    TppPage page(nullptr);
    page.SetFinal(true);
    auto* count = new TppDrawVar(nullptr);
    count->SetVarType(vtPageSetDesc);
    count->SetPage(&page);
    // Page 10 is sent twice and 9 comes late, so the two cached pages show that a repeated number
    // replaces its copy and that the order follows the page number, not the arrival.
    for (int32_t pageNo : {10, 9, 10}) {
        page.SetAbsolutePageNo(pageNo);
        page.SetPageNo(pageNo);
        page.SetAbsolutePageCount(pageNo);
        page.SetPageCount(pageNo);
        FPublisher.ReceivePage(&page);
    }
    ASSERT_EQ(FPublisher.GetPageCount(), 2);
    EXPECT_EQ(FPublisher.GetPage(0)->GetAbsolutePageNo(), 9);
    EXPECT_EQ(FPublisher.GetPage(1)->GetAbsolutePageNo(), 10);
    page.SetAbsolutePageNo(11);
    page.SetPageNo(11);
    page.SetAbsolutePageCount(11);
    page.SetPageCount(11);
    page.SetLastPage(true);
    FPublisher.ReceivePage(&page);
    // The cached page is a separate copy: the object it came from holds page 11 by now. It was
    // stored with a count of 9, and the arrival of the last page raises that to 11 and renews the
    // text of its page-set variable.
    TppPage* ninth = FPublisher.GetPageFromCache(9);
    EXPECT_EQ(ninth->GetAbsolutePageCount(), 11);
    EXPECT_EQ(ninth->GetPageCount(), 11);
    EXPECT_EQ(static_cast<TppDrawVar*>(ninth->GetDrawCommandForIndex(0))->GetText(),
              QStringLiteral("Página 9 de 11"));
    // This lookup goes by page number and gives null for a page not held, whereas GetPage goes by
    // position.
    EXPECT_EQ(FPublisher.GetPageFromCache(5), nullptr);

    FPublisher.Clear();
    EXPECT_EQ(FPublisher.GetPageCount(), 0);
    FPublisher.SetCachePages(false);
    FPublisher.ReceivePage(&page);
    EXPECT_EQ(FPublisher.GetPageCount(), 0);
    // With caching off and no pages held, the comparison raises instead of calling two empty
    // caches equal.
    EXPECT_THROW(FPublisher.PagesEqual(&FPublisher), EPrintError);
}

TEST_F(DeviceTest, PagesEqualComparesCachedPagesInOrder)
{
    TppPublisher other(nullptr);
    FPublisher.SetCachePages(true);
    other.SetCachePages(true);
    TppPage page(nullptr);
    page.SetFinal(true);
    auto* text = new TppDrawText(nullptr);
    text->SetPage(&page);
    page.SetAbsolutePageNo(1);
    FPublisher.ReceivePage(&page);
    other.ReceivePage(&page);
    EXPECT_TRUE(FPublisher.PagesEqual(&other));
    text->SetText(QStringLiteral("outro"));
    page.SetAbsolutePageNo(2);
    other.ReceivePage(&page);
    // Unequal by number of pages: one here against two in the other publisher.
    EXPECT_FALSE(FPublisher.PagesEqual(&other));
    text->SetText(QString());
    FPublisher.ReceivePage(&page);
    // Both hold two pages now, so the difference can only come from the text on page 2.
    EXPECT_FALSE(FPublisher.PagesEqual(&other));
}

TEST_F(DeviceTest, ARaisingReportLeavesThePublisherReady)
{
    TFakeReport report(FPublisher, 5);
    report.FRaiseAfter = 2;
    auto& device = Device(QStringLiteral("d"), psSinglePage, 2);
    // The device had its page before the failure: the job is ended.
    EXPECT_THROW(device.MakePageRequest(), EPrintError);
    EXPECT_FALSE(FPublisher.GetBusy());
    EXPECT_FALSE(device.GetBusy());
    // Still waiting: the job ends as a cancelled one, told once, and the
    // next request runs.
    device.Reset();
    // The report never gets beyond page 2 before it raises, so this time the device is still
    // waiting when the failure comes.
    device.SetPageRequested(4);
    FLog.clear();
    EXPECT_THROW(device.MakePageRequest(), EPrintError);
    EXPECT_FALSE(FPublisher.GetBusy());
    EXPECT_FALSE(device.GetBusy());
    EXPECT_TRUE(device.GetCancelled());
    // Nothing is running any more, so this cancel adds no second entry to the log.
    FPublisher.CancelJob();
    EXPECT_EQ(FLog.count(QStringLiteral("d:cancel")), 1);

    // A device whose request handler raises: the collection ends anyway.
    report.FRaiseAfter = 0;
    device.OnPageRequest = [](TObject*) { throw EPrintError(QStringLiteral("OnPageRequest: refused")); };
    EXPECT_THROW(FPublisher.Publish(), EPrintError);
    device.OnPageRequest = nullptr;
    device.Reset();
    // Reset left the requested page at 1, so this asks for page 1. That it arrives shows that the
    // refused collection left nothing behind in the publisher.
    device.SetPageSetting(psSinglePage);
    FLog.clear();
    device.MakePageRequest();
    EXPECT_EQ(Received(QStringLiteral("d")), QStringList({"1"}));
    EXPECT_FALSE(FPublisher.GetBusy());

    TRecordingDevice loose(QStringLiteral("loose"), &FLog);
    // Without a publisher the request has nowhere to go, and the device must not be left busy.
    loose.MakePageRequest();
    EXPECT_FALSE(loose.GetBusy());
}

// A device that cannot start its output, or cannot finish it, ends the job:
// the publisher is free for the next one, the others drop what they began
// or finish what they made, and the failure passes on once.
TEST_F(DeviceTest, ADeviceThatFailsToStartOrEndLeavesThePublisherFree)
{
    TFakeReport report(FPublisher, 2);
    auto& first = Device(QStringLiteral("a"));
    auto& failing = Device(QStringLiteral("b"));
    failing.FStartRaises = true;
    EXPECT_THROW(FPublisher.StartJob(), EPrintError);
    EXPECT_FALSE(FPublisher.GetBusy());
    EXPECT_FALSE(first.GetBusy());
    // The second device never logged a start but is told of the cancel like the first, which had
    // already begun.
    EXPECT_EQ(FLog, QStringList({"a:start", "a:cancel", "b:cancel"}));

    failing.FStartRaises = false;
    failing.FEndRaises = true;
    first.Reset();
    failing.Reset();
    // Cleared after the resets, because each of them writes an entry of its own.
    FLog.clear();
    EXPECT_THROW(Job(), EPrintError);
    EXPECT_FALSE(FPublisher.GetBusy());
    EXPECT_FALSE(failing.GetBusy());
    EXPECT_TRUE(failing.GetCancelled());
    EXPECT_FALSE(first.GetCancelled());
    // Each page goes to the devices in the order they were connected before the next page is made.
    // The first device has ended properly by the time the second fails, so it keeps its result and
    // only the second is cancelled.
    EXPECT_EQ(FLog, QStringList({"a:start", "b:start", "a:1", "b:1", "a:2", "b:2", "a:end", "b:cancel"}));

    failing.FEndRaises = false;
    first.Reset();
    failing.Reset();
    FLog.clear();
    Job();
    EXPECT_EQ(FLog, QStringList({"a:start", "b:start", "a:1", "b:1", "a:2", "b:2", "a:end", "b:end"}));
}

TEST_F(DeviceTest, PageEventsCarryThePage)
{
    TFakeReport report(FPublisher, 1);
    auto& device = Device(QStringLiteral("d"));
    QStringList heard;
    TppCommunicator listener(nullptr);
    TppEvents events;
    for (int32_t id : {ppevDevicePageReceive, ppevPublisherPageReceive, ppevPageRequest})
        events.Include(static_cast<uint8_t>(id));
    listener.SetEventNotifies(events);
    // A notification without parameters is written with page 0, which tells it apart from the ones
    // that carry the page.
    listener.OnEventNotify = [&heard](TObject*, TppCommunicator*, int32_t aEventID, TraParamList* aParams) {
        TppPage* page = nullptr;
        if (aParams)
            page = dynamic_cast<TppPage*>(
                aParams->GetParam(aParams->IndexOf(QStringLiteral("Page")))->Value.Read().AsObject());
        heard.append(QStringLiteral("%1:%2").arg(aEventID).arg(page ? page->GetAbsolutePageNo() : 0));
    };
    device.AddEventNotify(&listener);
    FPublisher.AddEventNotify(&listener);
    Job();
    // The event without a page comes last, after both page events, since the pages are made while
    // the request is being handled.
    EXPECT_EQ(heard, QStringList({"98:1", "99:1", "100:0"}));
}

// ---- Devices and connection

TEST_F(DeviceTest, StackedDevicesHideEachOther)
{
    TRecordingDevice first(QStringLiteral("first"), &FLog);
    TRecordingDevice second(QStringLiteral("second"), &FLog);
    for (TRecordingDevice* device : {&first, &second}) {
        // Must be set before connecting, because a connected device ignores changes to its stack
        // settings.
        device->SetStackable(true);
        device->SetStackName(QStringLiteral("preview"));
    }
    first.SetPublisher(&FPublisher);
    second.SetPublisher(&FPublisher);
    // Adding the hidden device again neither brings it to the top nor counts it twice. The count
    // covers only the visible one of a stack.
    FPublisher.AddDevice(&first);
    EXPECT_EQ(FPublisher.GetDeviceCount(), 1);
    EXPECT_EQ(FPublisher.GetDevice(0), &second);
    // Connected: the stack settings are frozen.
    second.SetStackable(false);
    second.SetStackName(QStringLiteral("other"));
    EXPECT_TRUE(second.GetStackable());
    EXPECT_EQ(second.GetStackName(), QStringLiteral("preview"));
    // Disconnecting the visible device uncovers the one beneath it, so the count stays at 1.
    second.SetPublisher(nullptr);
    EXPECT_EQ(FPublisher.GetDeviceCount(), 1);
    EXPECT_EQ(FPublisher.GetDevice(0), &first);
}

TEST_F(DeviceTest, BusyDevicesKeepTheirState)
{
    auto& device = Device(QStringLiteral("d"));
    device.StartJob();
    // Ignored without an error while the job runs; the same call takes effect once the job has
    // ended.
    device.SetActive(false);
    EXPECT_TRUE(device.GetActive());
    device.StartJob();
    EXPECT_EQ(FLog.count(QStringLiteral("d:start")), 1);
    device.EndJob();
    // A second end, like the second start above, raises no event.
    device.EndJob();
    EXPECT_EQ(FLog.count(QStringLiteral("d:end")), 1);
    device.SetActive(false);
    EXPECT_FALSE(device.GetActive());
}

TEST_F(DeviceTest, FreeingEitherSideUnlinksTheOther)
{
    int publisherChanges = 0;
    // Held by pointer so that the publisher can be freed while a device linked to it still lives.
    auto publisher = std::make_unique<TppPublisher>(nullptr);
    TRecordingDevice kept(QStringLiteral("kept"), &FLog);
    kept.OnSetPublisher = [&publisherChanges](TObject*) { ++publisherChanges; };
    kept.SetPublisher(publisher.get());
    {
        TRecordingDevice gone(QStringLiteral("gone"), &FLog);
        gone.SetPublisher(publisher.get());
        EXPECT_EQ(publisher->GetDeviceCount(), 2);
    }
    EXPECT_EQ(publisher->GetDeviceCount(), 1);
    publisher.reset();
    EXPECT_EQ(kept.GetPublisher(), nullptr);
    // One change for connecting and one for the publisher going away. The other device has no
    // handler and does not count.
    EXPECT_EQ(publisherChanges, 2);
}

TEST_F(DeviceTest, PrintMessagesAndScreenDevices)
{
    // True with no devices at all; a recording device does not count as a screen device.
    EXPECT_TRUE(FPublisher.OnlyScreenDevicesConnected());
    auto& first = Device(QStringLiteral("a"));
    auto& second = Device(QStringLiteral("b"));
    EXPECT_FALSE(FPublisher.OnlyScreenDevicesConnected());
    EXPECT_TRUE(FPublisher.GetPrintMessage().isEmpty());
    second.SetStatus(QStringLiteral("Imprimindo"));
    // The first device has an empty status, so the message is taken from the second.
    EXPECT_EQ(FPublisher.GetPrintMessage(), QStringLiteral("Imprimindo"));
    FPublisher.SetPrintMessage(QStringLiteral("Pronto"));
    // Setting the message writes it into the status of the connected devices.
    EXPECT_EQ(first.GetStatus(), QStringLiteral("Pronto"));
}

TEST_F(DeviceTest, DrawPageSkipsOnlyWhatStartsBeyondThePaper)
{
    auto& device = Device(QStringLiteral("d"));
    TppPage page(nullptr);
    page.GetPageDef()->SetmmWidth(100000);
    page.GetPageDef()->SetmmHeight(200000);
    // Every command has its own top, which is how the log identifies it. On paper of 100000 by
    // 200000, a left of 100000 or a top of 200000 is still drawn and one unit more is skipped,
    // leaving tops 1, 2 and 200000.
    for (auto [left, top] : {std::pair{0, 1}, {100000, 2}, {100001, 3}, {5, 200000}, {5, 200001}}) {
        auto* drawCommand = new TppDrawLine(nullptr);
        drawCommand->SetLeft(left);
        drawCommand->SetTop(top);
        drawCommand->SetPage(&page);
    }
    FLog.clear();
    device.DrawPage(&page);
    EXPECT_EQ(FLog, QStringList({"d:before", "d:draw 1", "d:after", "d:before", "d:draw 2", "d:after", "d:before",
                                 "d:draw 200000", "d:after"}));
    FLog.clear();
    device.FDrawRaises = true;
    EXPECT_THROW(device.DrawPage(&page), EPrintError);
    // The closing call comes even when drawing raises, and the remaining commands are not tried.
    EXPECT_EQ(FLog, QStringList({"d:before", "d:draw 1", "d:after"}));
}

// ---- The registry

class TPrinterLikeDevice : public TppDevice {
    VELMIRA_CLASS(TPrinterLikeDevice, TppDevice)

public:
    explicit TPrinterLikeDevice(TComponent* aOwner) : TppDevice(aOwner) {}
    static QString DeviceName() { return QStringLiteral("Plotter"); }
};

// Its name differs from that of the class above only in case, so both compete for the same lookup.
class TSecondPrinterDevice : public TppDevice {
    VELMIRA_CLASS(TSecondPrinterDevice, TppDevice)

public:
    explicit TSecondPrinterDevice(TComponent* aOwner) : TppDevice(aOwner) {}
    static QString DeviceName() { return QStringLiteral("PLOTTER"); }
};

TEST_F(DeviceTest, TheRegistryFindsTheEarliestClassOfAName)
{
    // The library's own devices stand first.
    TStringList standing;
    ListDeviceNames(standing);
    // The checks below are relative to this count, so they hold however many devices were
    // registered earlier.
    const int32_t before = standing.GetCount();
    ppRegisterDeviceClass<TPrinterLikeDevice>();
    ppRegisterDeviceClass<TPrinterLikeDevice>();
    ppRegisterDeviceClass<TSecondPrinterDevice>();
    ppRegisterDeviceClass<TRecordingDevice>();
    // Case is ignored and the first class registered under a name wins. The recording device
    // declares no name of its own and is found by its class name.
    EXPECT_EQ(FindDeviceClass(QStringLiteral("plotter")), TPrinterLikeDevice::ClassInfo());
    EXPECT_EQ(FindDeviceClass(QStringLiteral("TRecordingDevice")), TRecordingDevice::ClassInfo());
    EXPECT_EQ(FindDeviceClass(QStringLiteral("Fax")), nullptr);
    TStringList names;
    std::vector<TClass> classes;
    ListDeviceNames(names, &classes);
    EXPECT_EQ(names.IndexOf(QStringLiteral("Plotter")), before);
    // Four registrations add three classes, because registering the same class again has no
    // effect.
    EXPECT_EQ(classes.size(), static_cast<size_t>(before) + 3u);
    EXPECT_EQ(GetClass(QStringLiteral("TPrinterLikeDevice")), TPrinterLikeDevice::ClassInfo());
    // Removing the earlier class lets the later one with the same name answer.
    UnregisterDeviceClass(TPrinterLikeDevice::ClassInfo());
    EXPECT_EQ(FindDeviceClass(QStringLiteral("Plotter")), TSecondPrinterDevice::ClassInfo());
    UnregisterDeviceClass(TSecondPrinterDevice::ClassInfo());
    // The registry outlives the fixture, so what this test added is taken out again.
    UnregisterDeviceClass(TRecordingDevice::ClassInfo());
    EXPECT_EQ(FindDeviceClass(QStringLiteral("Plotter")), nullptr);
}

TEST_F(DeviceTest, ScreenOnlyFontsAreReplaced)
{
    // Names are matched regardless of case, and a name without a substitute, even an empty one,
    // comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"MS Serif", "Courier New"}, {"ms sans serif", "Microsoft Sans Serif"}, {"Courier", "Courier New"},
        {"Terminal", "Arial"},       {"Arial", "Arial"},                        {"", ""}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(TppDeviceSubstitutions::SubstituteFont(QString::fromLatin1(name)), QString::fromLatin1(expected));
}

} // namespace

// These complete the class declarations made with VELMIRA_CLASS above. The bodies are empty
// because the test classes add no entries to the table.
VELMIRA_CLASS_INFO(TRecordingDevice, table) {}
VELMIRA_CLASS_INFO(TPrinterLikeDevice, table) {}
VELMIRA_CLASS_INFO(TSecondPrinterDevice, table) {}
