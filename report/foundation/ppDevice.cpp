/*
 * Runs print jobs between a publisher and its devices and keeps the registry of device classes.
 * MakePageRequest drives a job: the publisher starts its active devices, merges the requests of
 * those still waiting, tries its page cache and raises an event for what the cache cannot serve.
 * Pages come back through the publisher's ReceivePage, which stores a copy when caching is on,
 * hands the page to waiting devices and notes whether the merged request is complete. EndJob or
 * CancelJob then frees the publisher. Publisher and devices hold bare pointers to one another, so
 * RemoveDevice and Notify must keep both sides in step.
 */
#include "report/foundation/ppDevice.h"

#include "platform/core/Classes.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppUtils.h"

#include <QMutex>

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>

namespace {

// A page list entry as a page number; none for an entry that is no number.
std::optional<int32_t> ListedPage(const QString& aEntry)
{
    bool ok = false;
    // The whole trimmed entry must be a number: " 7 " gives 7, while "3-5" and an empty entry give
    // none.
    const int32_t pageNo = aEntry.trimmed().toInt(&ok);
    return ok ? std::optional<int32_t>(pageNo) : std::nullopt;
}

} // namespace

// ---------------------------------------------------------------------------
// TppPageRequest

VELMIRA_CLASS_INFO(TppPageRequest, table)
{
    using R = TppPageRequest;
    // The defaults repeat the member initialisers in the header; change both together.
    table.Property("DrawCommandClickIndex", &R::GetDrawCommandClickIndex, &R::SetDrawCommandClickIndex).Default(-1);
    table.Property("ExpansionKey", &R::GetExpansionKey, &R::SetExpansionKey);
    table.Property("PageIncrement", &R::GetPageIncrement, &R::SetPageIncrement).Default(0);
    table.Property("PageList", &R::GetPageList, &R::SetPageList);
    table.Property("PageRequested", &R::GetPageRequested, &R::SetPageRequested).Default(1);
    table.Property("PreviewPageCount", &R::GetPreviewPageCount, &R::SetPreviewPageCount).Default(0);
    table.Property("PageSetting", &R::GetPageSetting, &R::SetPageSetting).Default(psAll);
    table.Property("PageRange", &R::GetPageRange, &R::SetPageRange).Default(prAll);
}

// The list object is made here and never replaced, just refilled, so a pointer from GetPageList
// stays good as long as the request lives.
TppPageRequest::TppPageRequest() : FPageList(std::make_unique<TStrings>()) {}

TppPageRequest::~TppPageRequest() = default;

void TppPageRequest::SetPageList(TStrings* aValue)
{
    FPageList->Assign(aValue);
}

void TppPageRequest::Reset()
{
    FPageList->Clear();
    FPageRange = prAll;
    FPageRequested = 1;
    FPageSetting = psAll;
    FDrawCommandClickIndex = -1;
    FExpansionKey.clear();
}

void TppPageRequest::Assign(TPersistent* aSource)
{
    // A null source fails the cast too and leaves the request as it is.
    auto* source = dynamic_cast<TppPageRequest*>(aSource);
    if (!source || source == this)
        return;
    FPageList->Assign(source->FPageList.get());
    FPageRequested = source->FPageRequested;
    FPageSetting = source->FPageSetting;
    FPageRange = source->FPageRange;
    FDrawCommandClickIndex = source->FDrawCommandClickIndex;
    FExpansionKey = source->FExpansionKey;
    FPageIncrement = source->FPageIncrement;
    FPreviewPageCount = source->FPreviewPageCount;
}

bool TppPageRequest::IsListed(int32_t aPageNo) const
{
    // An entry that is no number yields an empty optional, which equals no page number, so it is
    // passed over.
    for (int i = 0; i < FPageList->GetCount(); ++i)
        if (ListedPage(FPageList->GetStrings(i)) == aPageNo)
            return true;
    return false;
}

void TppPageRequest::AppendPage(int32_t aPageNo)
{
    FPageList->Add(QString::number(aPageNo));
}

// Decides by the page setting alone; odd and even pages are sorted out by IsRequestedPage. Not
// const, because a single-page request may be moved into the report's range here.
bool TppPageRequest::Selects(TppPage* aPage)
{
    const int32_t pageNo = aPage->GetAbsolutePageNo();
    switch (FPageSetting) {
    case psAll:
        return true;
    case psPageList:
        return IsListed(pageNo);
    case psSinglePage:
        // With page 9 requested of a 5-page report, the arrival of page 5 turns the request into
        // 5, so this page is selected and AllPagesReceived matches it afterwards. A request below
        // 1 becomes 1 when page 1 arrives.
        if (aPage->GetAbsolutePageCount() < FPageRequested && aPage->GetLastPage())
            FPageRequested = aPage->GetAbsolutePageCount();
        else if (FPageRequested < 1 && pageNo == 1)
            FPageRequested = 1;
        return pageNo == FPageRequested;
    case psFirstPage:
        return aPage->GetFirstPage();
    case psLastPage:
        return aPage->GetLastPage();
    case psIncremental:
        // From page 3 with an increment of 2 the last page selected is 3 + 2 - 1 = 4. The sum is
        // made in 64 bits, as a large increment would overflow 32.
        return static_cast<int64_t>(pageNo) <= static_cast<int64_t>(FPageRequested) + FPageIncrement - 1;
    case psPageRange:
    case psNone:
        return false;
    }
    return false;
}

bool TppPageRequest::IsRequestedPage(TppPage* aPage)
{
    if (!aPage || !Selects(aPage))
        return false;
    const bool odd = aPage->GetAbsolutePageNo() % 2 != 0;
    // Beyond prAll the test compares two truths: for prOddPages page 3 passes as true == true, and
    // for the even range page 4 passes as false == false.
    return FPageRange == prAll || (FPageRange == prOddPages) == odd;
}

// The odd or even range plays no part here: a request for the odd pages of a whole report still
// runs to its last page. Callers pass final pages that are no calculation pages.
bool TppPageRequest::AllPagesReceived(TppPage* aPage) const
{
    if (!aPage)
        return false;
    const int32_t pageNo = aPage->GetAbsolutePageNo();
    switch (FPageSetting) {
    case psAll:
    case psLastPage:
        return aPage->GetLastPage();
    case psPageList: {
        // The highest listed page, not the last entry: the pages arrive in
        // ascending order, so a list "5", "2" is not done at page 2.
        std::optional<int32_t> highest;
        for (int i = 0; i < FPageList->GetCount(); ++i)
            if (const std::optional<int32_t> listed = ListedPage(FPageList->GetStrings(i)))
                highest = std::max(highest.value_or(std::numeric_limits<int32_t>::min()), *listed);
        // The last page also ends a list that reaches past the report: "4", "12" is complete at
        // page 6 of a 6-page report.
        return !highest || pageNo >= *highest || aPage->GetLastPage();
    }
    case psSinglePage:
        // Relies on IsRequestedPage having seen the page first, since that call pulls a number
        // beyond the report's end back to the last page.
        return pageNo == FPageRequested;
    case psFirstPage:
        return aPage->GetFirstPage();
    case psIncremental:
        // The report may end before the increment is used up, so its last page completes the
        // request as well.
        return aPage->GetLastPage() ||
               static_cast<int64_t>(pageNo) == static_cast<int64_t>(FPageRequested) + FPageIncrement - 1;
    case psPageRange:
    case psNone:
        return false;
    }
    return false;
}

void TppPageRequest::AddPageRequest(TppPageRequest* aPageRequest)
{
    if (!aPageRequest)
        return;
    // An empty merged request has nothing to keep and takes over the other one whole.
    if (FPageSetting == psNone) {
        Assign(aPageRequest);
        return;
    }
    const TppPageSettingType other = aPageRequest->FPageSetting;
    if (other == psSinglePage || other == psFirstPage) {
        const int32_t otherPage = aPageRequest->FPageRequested;
        // Two different single pages become a list: 2 merged with 5 gives "2", "5". Two equal ones
        // stay a single page, and a list takes in a page it does not hold yet.
        if ((FPageSetting == psSinglePage && FPageRequested != otherPage) ||
            (FPageSetting == psFirstPage && otherPage != 1)) {
            FPageSetting = psPageList;
            AppendPage(FPageRequested);
            AppendPage(otherPage);
        } else if (FPageSetting == psPageList && !IsListed(otherPage)) {
            AppendPage(otherPage);
        }
        return;
    }
    if (other == psNone)
        return;
    // Any other combination is widened to the whole report. Devices still get the right pages, as
    // each one tests what arrives against its own request in TppDevice::ReceivePage.
    FPageSetting = psAll;
}

// ---------------------------------------------------------------------------
// TppDevice

VELMIRA_CLASS_INFO(TppDevice, table) {}

TppDevice::TppDevice(TComponent* aOwner)
    : TppCommunicator(aOwner), FPageRequest(std::make_unique<TppPageRequest>())
{
}

TppDevice::~TppDevice()
{
    if (FPublisher)
        FPublisher->RemoveDevice(this);
    FPublisher = nullptr;
}

// Static, so it answers the name of TppDevice itself, whatever descendant it is reached through.
// ppRegisterDeviceClass therefore compares the function addresses and asks the class's own
// ClassInfo when a class has no DeviceName of its own.
QString TppDevice::DeviceName()
{
    return ClassInfo()->ClassName();
}

void TppDevice::AfterDrawCommand() {}

void TppDevice::BeforeDrawCommand(TppDrawCommand*) {}

// AddDevice reads this flag and the stack name once, when the device is linked; a later change
// would not move it to another stack, hence the guard in both setters.
void TppDevice::SetStackable(bool aValue)
{
    if (!FPublisher && !FBusy)
        FStackable = aValue;
}

void TppDevice::SetStackName(const QString& aValue)
{
    if (!FPublisher && !FBusy)
        FStackName = aValue;
}

void TppDevice::SetStatus(const QString& aValue)
{
    FStatus = aValue;
}

void TppDevice::CancelJob()
{
    // The flags change before the event, so a handler sees a device that is already idle and
    // cancelled. There is no test for a running job: when a job fails to start, devices that had
    // not begun yet are cancelled as well, and their next StartJob clears the mark.
    FBusy = false;
    FCancelled = true;
    if (OnCancelJob)
        OnCancelJob(this);
}

bool TppDevice::Draw(TppDrawCommand*)
{
    return false;
}

bool TppDevice::DrawUpdateable(TppDrawCommand*)
{
    return false;
}

void TppDevice::EndJob()
{
    // A cancelled device is no longer busy, so a later EndJob does not finish the output it has
    // dropped.
    if (!FBusy)
        return;
    FBusy = false;
    // Waiting again from here on, as MergeRequests passes over a device that does not wait and
    // would leave it out of the next job.
    FWaitingForPage = true;
    if (OnEndJob)
        OnEndJob(this);
}

void TppDevice::ReceivePage(TppPage* aPage)
{
    FIsMessagePage = false;
    // Must come before AllPagesReceived below, because it may correct the requested page number
    // that the later test compares. The page must not be null; the publisher's ReceivePage sees to
    // that.
    FIsRequestedPage = FPageRequest->IsRequestedPage(aPage);
    // A message page informs the device but is not for output: a calculation page, or an
    // unfinished page when the device wants final pages only.
    if (aPage->GetCalculation() || (!aPage->GetFinal() && FFinalPagesOnly))
        FIsMessagePage = true;
    if (OnPageReceive)
        OnPageReceive(this, aPage);
    TraParamList params;
    params.AddParam(QStringLiteral("Page"), daObject, false, true, QString(), TppPage::ClassInfo());
    params.CreateValuePointer(0, &aPage);
    SendEventNotify(this, ppevDevicePageReceive, &params);
    // Tested after the event and the notification, so a request changed by a handler already
    // counts for this page. Calculation and unfinished pages cannot complete a request, since the
    // finished page is still to come.
    if (FWaitingForPage && aPage->GetFinal() && !aPage->GetCalculation())
        FWaitingForPage = !FPageRequest->AllPagesReceived(aPage);
}

void TppDevice::Reset()
{
    FPageRequest->Reset();
    FCancelled = false;
    FWaitingForPage = true;
}

void TppDevice::StartJob()
{
    // A device that is already busy goes on with its job, and its start event is not raised a
    // second time.
    if (FBusy)
        return;
    FBusy = true;
    FCancelled = false;
    if (OnStartJob)
        OnStartJob(this);
}

// Runs a whole job on behalf of this device, though the other active devices of the publisher take
// part in it. When the pages have not all arrived by the time Publish returns, the job is left
// open and nobody is told of an end.
void TppDevice::MakePageRequest()
{
    if (!FPublisher)
        return;
    FWaitingForPage = true;
    // A request for no pages counts as done, because AllPagesReceived answers false for it and the
    // waiting flag would stay set.
    const auto done = [this] { return !FWaitingForPage || FPageRequest->GetPageSetting() == psNone; };
    try {
        FPublisher->StartJob();
        FPublisher->Publish();
    } catch (...) {
        // The pages this device still waits for will not come: the job ends
        // as a cancelled one, so that no device or print stays busy after
        // it. The failure on its way is the one the user hears of.
        try {
            // When this device already has its pages, the job ends normally and the output is kept
            // despite the failure. After a failed StartJob the publisher is no longer busy and
            // CancelJob returns at once.
            if (FPublisher && done())
                FPublisher->EndJob();
            else if (FPublisher)
                FPublisher->CancelJob();
        } catch (...) {
        }
        throw;
    }
    // The publisher is tested again, as the events raised meanwhile may have disconnected this
    // device or destroyed the publisher.
    if (FPublisher && done())
        FPublisher->EndJob();
}

void TppDevice::DoOnPageRequest()
{
    if (OnPageRequest)
        OnPageRequest(this);
}

void TppDevice::DrawPage(TppPage* aPage)
{
    const TppPageDef* pageDef = aPage->GetPageDef();
    for (int32_t i = 0; i < aPage->GetDrawCommandCount(); ++i) {
        TppDrawCommand* drawCommand = aPage->GetDrawCommandForIndex(i);
        // Only the top left corner counts: on a page 210000 wide a command at 210000 is still
        // drawn and one at 210001 is skipped. A command that starts on the paper and runs over its
        // edge is drawn.
        if (!drawCommand || drawCommand->GetLeft() > pageDef->GetmmWidth() ||
            drawCommand->GetTop() > pageDef->GetmmHeight())
            continue;
        BeforeDrawCommand(drawCommand);
        // The after hook runs on failure too, so whatever the before hook set up for a command is
        // taken down again. The failure then ends the drawing of the page.
        try {
            Draw(drawCommand);
        } catch (...) {
            AfterDrawCommand();
            throw;
        }
        AfterDrawCommand();
    }
}

void TppDevice::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation != ppopRemove || !FPublisher || aCommunicator != FPublisher)
        return;
    // The publisher is on its way out, so the pointer is just dropped; calling RemoveDevice here
    // would work on an object being destroyed.
    FPublisher = nullptr;
    if (OnSetPublisher)
        OnSetPublisher(this);
}

void TppDevice::SetActive(bool aValue)
{
    // EndJob and CancelJob of the publisher look for the active devices afresh, so a device
    // switched off in mid-job would never be told of its end.
    if (!FBusy)
        FActive = aValue;
}

void TppDevice::SetPageRequest(TppPageRequest* aValue)
{
    // Copies the values into the device's own request; the caller keeps aValue, and null changes
    // nothing.
    FPageRequest->Assign(aValue);
}

TppPageSettingType TppDevice::GetPageSetting() const
{
    return FPageRequest->GetPageSetting();
}

void TppDevice::SetPageSetting(TppPageSettingType aValue)
{
    FPageRequest->SetPageSetting(aValue);
}

int32_t TppDevice::GetPageRequested() const
{
    return FPageRequest->GetPageRequested();
}

void TppDevice::SetPageRequested(int32_t aValue)
{
    FPageRequest->SetPageRequested(aValue);
}

TStrings* TppDevice::GetPageList() const
{
    return FPageRequest->GetPageList();
}

void TppDevice::SetPageList(TStrings* aValue)
{
    FPageRequest->SetPageList(aValue);
}

// Leaves the old publisher before joining the new one. Setting the same publisher again takes the
// device off and links it anew, which makes a stackable device the top of its stack. The event is
// raised for null as well.
void TppDevice::SetPublisher(TppPublisher* aValue)
{
    if (FPublisher)
        FPublisher->RemoveDevice(this);
    FPublisher = aValue;
    if (FPublisher)
        FPublisher->AddDevice(this);
    if (OnSetPublisher)
        OnSetPublisher(this);
}

// ---------------------------------------------------------------------------
// TppPublisher

const QString ppScreenDeviceClassName = QStringLiteral("TppScreenDevice");
const QString ppScrollableScreenDeviceClassName = QStringLiteral("TppScrollableScreenDevice");

VELMIRA_CLASS_INFO(TppPublisher, table) {}

namespace {

// Cancels the device; answers its failure to cancel.
std::exception_ptr CancelDevice(TppDevice* aDevice)
{
    try {
        aDevice->CancelJob();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Every device drops its output, however another fails to drop its own;
// answers the first failure.
std::exception_ptr CancelDevices(const std::vector<TppDevice*>& aDevices)
{
    std::exception_ptr failure;
    for (TppDevice* device : aDevices)
        if (std::exception_ptr error = CancelDevice(device); error && !failure)
            failure = error;
    return failure;
}

} // namespace

TppPublisher::TppPublisher(TComponent* aOwner)
    : TppCommunicator(aOwner), FPageRequest(std::make_unique<TppPageRequest>())
{
}

TppPublisher::~TppPublisher()
{
    // The communicator's destruction then tells every linked device, stacked
    // ones too, that the publisher is gone.
    FreeCache();
}

// Answers a copy, so a device's events may connect or disconnect devices without upsetting the
// caller's loop over FDevices. Devices covered by another in a stack are not in FDevices and take
// no part in a job.
std::vector<TppDevice*> TppPublisher::ActiveDevices() const
{
    std::vector<TppDevice*> active;
    for (TppDevice* device : FDevices)
        if (device->GetActive())
            active.push_back(device);
    return active;
}

void TppPublisher::StartJob()
{
    // Set before the devices start, as CancelJob does nothing on a publisher that is not busy and
    // a start event may well call it.
    FBusy = true;
    try {
        for (TppDevice* device : ActiveDevices())
            device->StartJob();
    } catch (...) {
        // A device that cannot start (its file refused, its save dialog
        // cancelled) ends the job for all: the others drop what they began
        // and the publisher is free for the next job. Its failure is the
        // one the user hears of.
        CancelDevices(ActiveDevices());
        FBusy = false;
        throw;
    }
}

void TppPublisher::Publish()
{
    FRequestingPages = true;
    // Makes the first waiting device's request replace the merged one, so nothing of an earlier
    // cycle lingers in it.
    FFirstPageRequest = true;
    try {
        MergeRequests();
    } catch (...) {
        FRequestingPages = false;
        throw;
    }
    FRequestingPages = false;
    FGeneratingPages = true;
    RequestPages();
}

void TppPublisher::MergeRequests()
{
    for (TppDevice* device : ActiveDevices()) {
        if (!device->GetWaitingForPage())
            continue;
        // Raised before the request is read, so a handler can still set the pages the device
        // wants.
        device->DoOnPageRequest();
        // Reached just when a device waits. With none waiting the flag keeps its value, and after
        // a completed cycle RequestPages then asks for nothing.
        FPageRequestsGranted = false;
        if (FFirstPageRequest) {
            FFirstPageRequest = false;
            FPageRequest->Assign(device->GetPageRequest());
        } else if (FPageRequest->GetPageSetting() != psAll) {
            // A merged request for all pages cannot grow any further, so it needs no merging.
            FPageRequest->AddPageRequest(device->GetPageRequest());
        }
    }
}

void TppPublisher::RequestPages()
{
    if (FRequestingPages || FPageRequestsGranted)
        return;
    // Serving runs through ReceivePage, which writes the same flag page by page; this assignment
    // comes last and decides. True means the cache met the whole request, so the report is not
    // asked.
    FPageRequestsGranted = FPageRequest->GetPageSetting() == psNone || ServeFromCache();
    if (FPageRequestsGranted)
        return;
    if (OnPageRequest)
        OnPageRequest(this, FPageRequest.get());
    SendEventNotify(this, ppevPageRequest, nullptr);
}

void TppPublisher::EndJob()
{
    FGeneratingPages = false;
    // A device that fails to finish its output drops it; the others still
    // finish theirs, the publisher is free again and the first failure is
    // the job's.
    std::exception_ptr failure;
    for (TppDevice* device : ActiveDevices()) {
        try {
            device->EndJob();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            // A second failure, from the cancel itself, is left aside so that the first one is
            // reported.
            CancelDevice(device);
        }
    }
    // The publisher's state is put back before the failure goes out, so the next job can start
    // whatever happened in this one.
    FBusy = false;
    FFirstPageRequest = true;
    FPageRequest->Reset();
    if (failure)
        std::rethrow_exception(failure);
}

void TppPublisher::CancelJob()
{
    // No job, nothing to drop: a device already told of its cancel is not
    // told again.
    if (!FBusy)
        return;
    const std::exception_ptr failure = CancelDevices(ActiveDevices());
    FBusy = false;
    if (failure)
        std::rethrow_exception(failure);
}

void TppPublisher::Reset()
{
    FReportCompleted = false;
    FAbsolutePageCount = 0;
    FPageRequestsGranted = false;
    FFirstPageRequest = true;
    FPageRequest->Reset();
    // A stop with page number 0 means that no run has stopped.
    SetRunStop({});
    FreeCache();
    SendEventNotify(this, ppevPublisherReset, nullptr);
}

void TppPublisher::Clear()
{
    FReportCompleted = false;
    FAbsolutePageCount = 0;
    FPageRequestsGranted = false;
    FreeCache();
}

void TppPublisher::ResetDevices()
{
    for (TppDevice* device : ActiveDevices())
        device->Reset();
}

void TppPublisher::FreeCache()
{
    FPageCache.clear();
}

// ---- Serving from the cache

bool TppPublisher::Serve(int32_t aPageNo)
{
    TppPage* page = GetPageFromCache(aPageNo);
    if (page)
        ReceivePage(page);
    return page != nullptr;
}

bool TppPublisher::ServeAll()
{
    TppPage* first = GetPageFromCache(1);
    // The whole report must have run, and the cache must hold as many pages as page 1 says there
    // are. The loop below then checks that they really are numbers 1 to count, before the first
    // one is handed out, so a gap does not leave devices with half a report.
    if (!FReportCompleted || !first || GetPageCount() != first->GetAbsolutePageCount())
        return false;
    const int32_t count = first->GetAbsolutePageCount();
    for (int32_t pageNo = 1; pageNo <= count; ++pageNo)
        if (!GetPageFromCache(pageNo))
            return false;
    for (int32_t pageNo = 1; pageNo <= count; ++pageNo)
        Serve(pageNo);
    return true;
}

bool TppPublisher::ServePageList()
{
    // All or nothing: the report makes every listed page when one is
    // missing, so serving some first would output those twice. Served in
    // ascending order, as the report makes them: a list is complete with its
    // highest page.
    std::vector<int32_t> pages;
    TStrings* list = FPageRequest->GetPageList();
    for (int i = 0; i < list->GetCount(); ++i) {
        const std::optional<int32_t> pageNo = ListedPage(list->GetStrings(i));
        if (!pageNo || !GetPageFromCache(*pageNo))
            return false;
        pages.push_back(*pageNo);
    }
    std::sort(pages.begin(), pages.end());
    // A page listed twice goes out once: "3", "1", "3" is served as 1, 3. The duplicates are
    // neighbours only after the sort, as unique needs them.
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    for (int32_t pageNo : pages)
        Serve(pageNo);
    return true;
}

// Serves a run of pages as far as the cache reaches. From page 3 with an increment of 4 the run is
// 3 to 6; with just 3 and 4 cached, both are served, the request is moved on to page 5 and false
// sends it to the report.
bool TppPublisher::ServeIncremental()
{
    const int32_t first = FPageRequest->GetPageRequested();
    const int64_t end = static_cast<int64_t>(first) + FPageRequest->GetPageIncrement();
    int32_t pageNo = first;
    while (pageNo < end) {
        TppPage* page = GetPageFromCache(pageNo);
        if (!page)
            break;
        // Read before the page is handed out, since the cache owns the page and a handler called
        // by ReceivePage could empty it.
        const bool last = page->GetLastPage();
        ReceivePage(page);
        if (last)
            return true;
        ++pageNo;
    }
    if (pageNo >= end)
        return true;
    FPageRequest->SetPageRequested(pageNo);
    return false;
}

bool TppPublisher::ServeFromCache()
{
    if (!FCachePages)
        return false;
    // While the flag is set, ReceivePage does not store the page again. Storing it would replace
    // the cache entry, and so destroy the very page being handed out. The destructor clears the
    // flag when a device raises, too.
    struct TReading {
        bool& Flag;
        explicit TReading(bool& aFlag) : Flag(aFlag) { Flag = true; }
        ~TReading() { Flag = false; }
    } reading(FReadingCache);
    switch (FPageRequest->GetPageSetting()) {
    case psAll:
        return ServeAll();
    case psPageList:
        return ServePageList();
    case psSinglePage:
        return Serve(FPageRequest->GetPageRequested());
    case psFirstPage:
        return Serve(1);
    case psLastPage:
        // FAbsolutePageCount is known once the last page has been seen; before that there is no
        // telling which cached page is the last.
        return FReportCompleted && Serve(FAbsolutePageCount);
    case psIncremental:
        return ServeIncremental();
    case psPageRange:
    case psNone:
        return false;
    }
    return false;
}

// ---- Distribution

void TppPublisher::CachePage(TppPage* aPage)
{
    auto copy = std::make_unique<TppPage>(nullptr);
    copy->Assign(aPage);
    copy->SetCalculation(false);
    // A page made again under the same number replaces the earlier copy.
    FPageCache[aPage->GetAbsolutePageNo()] = std::move(copy);
    // Page-count texts of earlier pages follow the count known now. Only a
    // count above the lowest one cached changes any, so a report whose count
    // is known from the start never walks the cache.
    const bool behind = FLowestCachedPageCount < aPage->GetAbsolutePageCount();
    // Remains a lower bound either way: a smaller count becomes the new lowest, and after a larger
    // one the loop lifts the pages that lag behind. With counts of 1 and then 2, page 1 is raised
    // to 2; with 5 known from the start the method returns here.
    FLowestCachedPageCount = aPage->GetAbsolutePageCount();
    if (!behind)
        return;
    for (auto& entry : FPageCache) {
        TppPage* cached = entry.second.get();
        if (cached->GetAbsolutePageCount() >= aPage->GetAbsolutePageCount())
            continue;
        cached->SetAbsolutePageCount(aPage->GetAbsolutePageCount());
        // The page count within a group is passed on only between pages of the same group; other
        // groups keep their own.
        if (cached->GetControlGroupBreakNo() == aPage->GetControlGroupBreakNo() &&
            cached->GetPageCount() < aPage->GetPageCount())
            cached->SetPageCount(aPage->GetPageCount());
        if (cached->HasUpdateables())
            cached->Update(nullptr);
    }
}

void TppPublisher::ReceivePage(TppPage* aPage)
{
    if (!aPage)
        return;
    // Pages served from the cache, unfinished pages and calculation pages are not stored.
    if (FCachePages && !FReadingCache && aPage->GetFinal() && !aPage->GetCalculation())
        CachePage(aPage);
    // Loops over a copy, because receiving a page can make a device connect or disconnect, which
    // changes FDevices. The flags are read per device at its turn, so a cancel by an earlier
    // device takes effect for this page.
    const std::vector<TppDevice*> devices = FDevices;
    for (TppDevice* device : devices)
        if (device->GetActive() && device->GetWaitingForPage() && !device->GetCancelled())
            device->ReceivePage(aPage);
    if (aPage->GetFinal() && !aPage->GetCalculation())
        FPageRequestsGranted = FPageRequest->AllPagesReceived(aPage);
    // The first last page fixes the total: its number is the number of pages. Serving it again
    // from the cache changes nothing.
    if (!FReportCompleted && aPage->GetLastPage()) {
        FReportCompleted = true;
        FAbsolutePageCount = aPage->GetAbsolutePageNo();
    }
    // Sent last, so listeners find the granted and completed states already brought up to this
    // page.
    SendPageEvent(ppevPublisherPageReceive, aPage);
}

void TppPublisher::SendPageEvent(int32_t aEventID, TppPage* aPage)
{
    TraParamList params;
    params.AddParam(QStringLiteral("Page"), daObject, false, true, QString(), TppPage::ClassInfo());
    params.CreateValuePointer(0, &aPage);
    SendEventNotify(this, aEventID, &params);
}

TppPage* TppPublisher::GetPageFromCache(int32_t aPageNo) const
{
    const auto found = FPageCache.find(aPageNo);
    return found == FPageCache.end() ? nullptr : found->second.get();
}

TppPage* TppPublisher::GetPage(int32_t aIndex) const
{
    if (aIndex < 0 || aIndex >= GetPageCount())
        ppListIndexError(aIndex);
    // The index is a position in ascending page order and not a page number: with pages 2 and 5
    // cached, index 1 gives page 5. The map is walked from its start, so a high index costs more
    // steps.
    return std::next(FPageCache.begin(), aIndex)->second.get();
}

TppDevice* TppPublisher::GetDevice(int32_t aIndex) const
{
    if (aIndex < 0 || aIndex >= GetDeviceCount())
        ppListIndexError(aIndex);
    return FDevices[static_cast<std::size_t>(aIndex)];
}

bool TppPublisher::PagesEqual(TppPublisher* aPublisher)
{
    if (!aPublisher || !FCachePages || !aPublisher->FCachePages)
        throw EPrintError(QStringLiteral("TppPublisher.PagesEqual: Cache pages must be set to true."));
    if (GetPageCount() != aPublisher->GetPageCount())
        return false;
    auto mine = FPageCache.begin();
    auto theirs = aPublisher->FPageCache.begin();
    // The sizes are equal by now, so the other iterator cannot run past its end.
    for (; mine != FPageCache.end(); ++mine, ++theirs)
        if (!mine->second->EqualTo(theirs->second.get()))
            return false;
    return true;
}

bool TppPublisher::OnlyScreenDevicesConnected() const
{
    return std::all_of(FDevices.begin(), FDevices.end(), [](const TppDevice* aDevice) {
        // Compares the name of the exact class, so a descendant of a screen device with its own
        // name counts as another kind of device.
        const QString name = aDevice->ClassName();
        return ppSameText(name, ppScreenDeviceClassName) || ppSameText(name, ppScrollableScreenDeviceClassName);
    });
}

QString TppPublisher::GetPrintMessage() const
{
    for (const TppDevice* device : FDevices)
        if (!device->GetStatus().isEmpty())
            return device->GetStatus();
    return QString();
}

void TppPublisher::SetPrintMessage(const QString& aMessage)
{
    // Devices covered in a stack are not reached; they keep the status they had.
    for (TppDevice* device : FDevices)
        device->SetStatus(aMessage);
}

// ---- Connection

TppPublisher::TStack* TppPublisher::FindStack(const QString& aName)
{
    // The answer points into FStacks and holds only until a stack is added, so it must not be
    // kept.
    for (TStack& stack : FStacks)
        if (ppSameText(stack.first, aName))
            return &stack;
    return nullptr;
}

bool TppPublisher::InAnyStack(const TppDevice* aDevice) const
{
    return std::any_of(FStacks.begin(), FStacks.end(), [aDevice](const TStack& aStack) {
        return std::find(aStack.second.begin(), aStack.second.end(), aDevice) != aStack.second.end();
    });
}

// The front of a stack is its top, and just the top stands in FDevices. When a second device joins
// under the name of a first, the first leaves FDevices and the stack reads second, first. A device
// already linked, even a covered one, is ignored, so none is listed twice.
void TppPublisher::AddDevice(TppDevice* aDevice)
{
    if (!aDevice || std::find(FDevices.begin(), FDevices.end(), aDevice) != FDevices.end() ||
        InAnyStack(aDevice))
        return;
    if (aDevice->GetStackable()) {
        TStack* stack = FindStack(aDevice->GetStackName());
        if (!stack)
            stack = &FStacks.emplace_back(aDevice->GetStackName(), std::vector<TppDevice*>());
        if (!stack->second.empty())
            std::erase(FDevices, stack->second.front());
        stack->second.insert(stack->second.begin(), aDevice);
    }
    FDevices.push_back(aDevice);
    AddNotify(aDevice);
}

void TppPublisher::RemoveDevice(TppDevice* aDevice)
{
    if (!aDevice)
        return;
    std::erase(FDevices, aDevice);
    for (TStack& stack : FStacks) {
        auto& members = stack.second;
        const auto found = std::find(members.begin(), members.end(), aDevice);
        if (found == members.end())
            continue;
        // Worked out before the erase, which invalidates the iterator.
        const bool wasTop = found == members.begin();
        members.erase(found);
        // The device below comes to light again and joins the list at its end. An emptied stack
        // stays in FStacks and is used again by the next device of that name.
        if (wasTop && !members.empty())
            FDevices.push_back(members.front());
    }
    RemoveNotify(aDevice);
}

void TppPublisher::Forget(const TppCommunicator* aDevice)
{
    // Only the address is used: the device may be half gone.
    std::erase_if(FDevices, [aDevice](const TppCommunicator* aItem) { return aItem == aDevice; });
    for (TStack& stack : FStacks)
        std::erase_if(stack.second, [aDevice](const TppCommunicator* aItem) { return aItem == aDevice; });
}

void TppPublisher::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation == ppopRemove)
        Forget(aCommunicator);
}

// ---------------------------------------------------------------------------
// The device registry

namespace {

struct TDeviceClassEntry {
    TClass Class;
    TppDeviceNameFunction DeviceName;
};

// The lock is held while the device name functions run. QMutex is not recursive by default, so
// such a function must not call back into the registry or it would wait for itself.
struct TDeviceRegistry {
    QMutex Lock;
    std::vector<TDeviceClassEntry> Entries;
};

TDeviceRegistry& DeviceRegistry()
{
    // Built at the first call, so classes can be registered from static initialisers of other
    // files, whatever order those run in.
    static TDeviceRegistry registry;
    return registry;
}

} // namespace

void RegisterDeviceClass(TClass aDeviceClass, TppDeviceNameFunction aDeviceName)
{
    if (!aDeviceClass || !aDeviceName)
        return;
    TDeviceRegistry& registry = DeviceRegistry();
    QMutexLocker guard(&registry.Lock);
    for (const TDeviceClassEntry& entry : registry.Entries)
        if (entry.Class == aDeviceClass)
            return;
    RegisterClass(aDeviceClass);
    registry.Entries.push_back({aDeviceClass, aDeviceName});
}

void UnregisterDeviceClass(TClass aDeviceClass)
{
    if (!aDeviceClass)
        return;
    TDeviceRegistry& registry = DeviceRegistry();
    QMutexLocker guard(&registry.Lock);
    UnRegisterClass(aDeviceClass);
    std::erase_if(registry.Entries,
                  [aDeviceClass](const TDeviceClassEntry& aEntry) { return aEntry.Class == aDeviceClass; });
}

void ListDeviceNames(TStringList& aList, std::vector<TClass>* aClasses)
{
    TDeviceRegistry& registry = DeviceRegistry();
    QMutexLocker guard(&registry.Lock);
    for (const TDeviceClassEntry& entry : registry.Entries) {
        // Both lists are added to and not cleared. A name and its class share an index only if the
        // two lists were equally long before the call.
        aList.Add(entry.DeviceName());
        if (aClasses)
            aClasses->push_back(entry.Class);
    }
}

TClass FindDeviceClass(const QString& aDeviceName)
{
    TDeviceRegistry& registry = DeviceRegistry();
    QMutexLocker guard(&registry.Lock);
    for (const TDeviceClassEntry& entry : registry.Entries)
        if (QString::compare(entry.DeviceName(), aDeviceName, Qt::CaseInsensitive) == 0)
            return entry.Class;
    return nullptr;
}

QString ppDeviceClassName(TClass aDeviceClass)
{
    TDeviceRegistry& registry = DeviceRegistry();
    QMutexLocker guard(&registry.Lock);
    for (const TDeviceClassEntry& entry : registry.Entries)
        if (entry.Class == aDeviceClass)
            return entry.DeviceName();
    return QString();
}

// ---------------------------------------------------------------------------
// TppDeviceSubstitutions

QString TppDeviceSubstitutions::SubstituteFont(const QString& aFontName)
{
    static const std::pair<const char*, const char*> substitutions[] = {
        {"Courier", "Courier New"},        {"Fixedsys", "Arial"},    {"Modern", "Arial"},
        {"MS Sans Serif", "Microsoft Sans Serif"}, {"MS Serif", "Courier New"}, {"Small Fonts", "Arial"},
        {"System", "Arial"},               {"Terminal", "Arial"},
    };
    // The whole name must match, ignoring case: "system" becomes Arial, while "Courier New" is not
    // taken for "Courier" and comes back unchanged. A replacement is not looked up again.
    for (const auto& [name, replacement] : substitutions)
        if (QString::compare(aFontName, QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(replacement);
    return aFontName;
}

// ---------------------------------------------------------------------------
// Registration

namespace {

// Ties the class's registration to the life of one object: in with the constructor, out with the
// destructor. Copying is ruled out because each copy would unregister the class once more.
struct TppDeviceUnit {
    TppDeviceUnit() { RegisterClass(TppPageRequest::ClassInfo()); }
    ~TppDeviceUnit() { UnRegisterClass(TppPageRequest::ClassInfo()); }
    TppDeviceUnit(const TppDeviceUnit&) = delete;
    TppDeviceUnit& operator=(const TppDeviceUnit&) = delete;
};

} // namespace

void ppRegisterDeviceClasses()
{
    // A local static is constructed once, even with several threads calling, so later calls do
    // nothing; its destructor unregisters the class when the program ends.
    static const TppDeviceUnit unit;
}
