#include "report/preview/ppThreadedPageCache.h"

#include "platform/rtl/Exceptions.h"
#include "report/foundation/ppProd.h"
#include "report/foundation/ppUtils.h"

namespace {

// The engine draws the pages below this number already in the first pass
// of a two-pass report, so the preview shows them before the count is known.
constexpr int32_t PreviewPageCount = 10;

// The pages' click handlers go into the page files and come back with the
// pages, for as long as the guard lives (also on failure).
class TClickEventsStreamed {
public:
    TClickEventsStreamed() { ppStreamClickEvents = true; }
    ~TClickEventsStreamed() { ppStreamClickEvents = false; }
    TClickEventsStreamed(const TClickEventsStreamed&) = delete;
    TClickEventsStreamed& operator=(const TClickEventsStreamed&) = delete;
};

} // namespace

// ---------------------------------------------------------------------------
// TppPageRequestThread

TppPageRequestThread::TppPageRequestThread() : FDevice(std::make_unique<TppDevice>(nullptr))
{
    FDevice->SetFinalPagesOnly(false);
    FDevice->SetStackable(true);
    FDevice->GetPageRequest()->SetPreviewPageCount(PreviewPageCount);
    FDevice->OnPageReceive = [this](TObject*, TObject* aPage) { PageReceived(aPage); };
    FDevice->OnStartJob = [this](TObject*) { Announce(&TppPageRequestThread::OnGenerateStart); };
    FDevice->OnCancelJob = [this](TObject*) { Announce(&TppPageRequestThread::OnGenerateCancel); };
}

TppPageRequestThread::~TppPageRequestThread()
{
    CancelAndTerminate();
    TerminateAndWait();
}

void TppPageRequestThread::GeneratePages(TppProducer* aReport, TppPageRequest* aPageRequest)
{
    if (!aReport)
        throw EPrintError(QStringLiteral("TppPageRequestThread.GeneratePages: there is no report to generate"));
    {
        std::lock_guard<std::mutex> guard(FRequestLock);
        FPending.Report = aReport;
        FPending.PageRequest = std::make_unique<TppPageRequest>();
        FPending.PageRequest->Assign(aPageRequest);
        FPending.No = ++FRequestNo;
    }
    FCancel = false;
    FErrorMessage.clear();
    FExceptionObject = nullptr;
    if (FStarted) {
        FRequestEvent.SetEvent();
        return;
    }
    Start();
    FStarted = true;
}

void TppPageRequestThread::CancelAndTerminate()
{
    Terminate();
    FCancel = true;
    FRequestEvent.SetEvent();
}

void TppPageRequestThread::Cancel()
{
    {
        std::lock_guard<std::mutex> guard(FRequestLock);
        FPending = TRequest();
    }
    // A number no request has: the running one stops at its next page and
    // whatever it still hands over is dropped.
    ++FRequestNo;
    FCancel = true;
}

void TppPageRequestThread::Stop()
{
    Cancel();
    while (FRunning)
        CheckSynchronize(10);
}

bool TppPageRequestThread::Stopping() const
{
    return GetTerminated() || FCancel || FRunningRequest != FRequestNo;
}

void TppPageRequestThread::Execute()
{
    while (!GetTerminated()) {
        TRequest request;
        {
            // Taken and marked running at once, so Stop never misses it.
            std::lock_guard<std::mutex> guard(FRequestLock);
            std::swap(request, FPending);
            FRunning = request.Report != nullptr;
        }
        if (!request.Report) {
            // A request posted after the look above has set the event already.
            FRequestEvent.WaitFor();
            FRequestEvent.ResetEvent();
            continue;
        }
        RunRequest(request);
        FRunning = false;
    }
}

void TppPageRequestThread::RunRequest(const TRequest& aRequest)
{
    FReport = aRequest.Report;
    FRunningRequest = aRequest.No;
    FDevice->GetPageRequest()->Assign(aRequest.PageRequest.get());
    FDevice->GetPageRequest()->SetPreviewPageCount(PreviewPageCount);
    std::exception_ptr error;
    try {
        FDevice->SetPublisher(FReport->GetPublisher());
        // The pages from the first on are a new run: it tries the page an
        // earlier one stopped on again. Here, after that run's own note of
        // its stop, which this thread made.
        if (FDevice->GetPageRequested() == 1)
            FReport->GetPublisher()->SetRunStop({});
        // Messages are the main thread's: the engine must not pump them here.
        FReport->SetEnableProcessMessages(false);
        ppBeginThreadedGeneration();
        try {
            FDevice->MakePageRequest();
        } catch (...) {
            error = std::current_exception();
            FReport->Cancel();
        }
        ppEndThreadedGeneration();
    } catch (...) {
        error = std::current_exception();
    }
    FReport->SetEnableProcessMessages(true);
    FDevice->SetPublisher(nullptr);
    FReport = nullptr;
    const int64_t requestNo = aRequest.No;
    // Without waiting: what the handler runs may free the cache, whose
    // destruction waits for this thread.
    Queue([this, requestNo, error] {
        // A request that a newer one replaced ends without a word.
        if (requestNo != FRequestNo)
            return;
        // Kept until the next request: the handler may free this thread.
        FExceptionObject = error;
        FErrorMessage = error ? FailureMessage(error, QStringLiteral("TppPageRequestThread: unknown failure")) : QString();
        if (OnGenerateComplete)
            OnGenerateComplete(nullptr);
    });
}

void TppPageRequestThread::PageReceived(TObject* aPage)
{
    auto* page = static_cast<TppPage*>(aPage);
    if (page->GetFinal() && !FDevice->GetIsRequestedPage())
        return;
    if (Stopping()) {
        FReport->Cancel();
        return;
    }
    // The engine reuses its page object once this returns, so the main
    // thread stores it meanwhile.
    const int64_t requestNo = FRunningRequest;
    Synchronize([this, requestNo, page] {
        if (requestNo == FRequestNo && OnPageReceive)
            OnPageReceive(nullptr, page);
    });
}

void TppPageRequestThread::Announce(TNotifyEvent TppPageRequestThread::* aHandler)
{
    const int64_t requestNo = FRunningRequest;
    // Without waiting, as the completion.
    Queue([this, requestNo, aHandler] {
        if (requestNo == FRequestNo && this->*aHandler)
            (this->*aHandler)(nullptr);
    });
}

// ---------------------------------------------------------------------------
// TppThreadedPageCache

TppThreadedPageCache::TppThreadedPageCache()
    : FPageCache(TppPageCacheFile::CreateTemp(ppGetTempPath())),
      FPageRequestThread(std::make_unique<TppPageRequestThread>())
{
    FPageCache->SetFinalPagesOnly(false);
    FPageRequestThread->OnPageReceive = [this](TObject*, TObject* aPage) { PageReceived(aPage); };
    FPageRequestThread->OnGenerateStart = [this](TObject*) {
        if (OnGenerateStart)
            OnGenerateStart(nullptr);
    };
    FPageRequestThread->OnGenerateCancel = [this](TObject*) {
        // The report stopped by itself (a failure): the run is over, as a
        // cancelled one. Its end, with the failure, still follows; a cancel
        // the handler asks finds nothing running, so it drops nothing. The
        // handler may free this cache: nothing is touched after it.
        FBusy = false;
        FCancelled = true;
        if (OnGenerateCancel)
            OnGenerateCancel(nullptr);
    };
    FPageRequestThread->OnGenerateComplete = [this](TObject*) { GenerateComplete(); };
}

TppThreadedPageCache::~TppThreadedPageCache()
{
    // No handler of this cache, or of whoever listens to it, runs any more.
    FPageRequestThread->OnPageReceive = nullptr;
    FPageRequestThread->OnGenerateStart = nullptr;
    FPageRequestThread->OnGenerateCancel = nullptr;
    FPageRequestThread->OnGenerateComplete = nullptr;
    FPageRequestThread.reset();
    FPageCache.reset();
}

void TppThreadedPageCache::Cancel()
{
    // Final, also before the first request (the print job that precedes it
    // was cancelled): no later request starts until the store is cleared
    // for a new run.
    FCancelled = true;
    if (!FBusy)
        return;
    // Nothing the request still has on its way arrives. The cancel is told
    // here, as the request's own notices are dropped.
    FPageRequestThread->Cancel();
    FBusy = false;
    if (OnGenerateCancel)
        OnGenerateCancel(nullptr);
}

void TppThreadedPageCache::Stop()
{
    FPageRequestThread->Stop();
    FBusy = false;
}

void TppThreadedPageCache::Clear()
{
    TCriticalSectionGuard guard(FLock);
    FPageCache->Clear();
    FLastPageReceived = false;
    FCancelled = false;
}

void TppThreadedPageCache::ClearFromPageNo(int32_t aPageNo)
{
    TCriticalSectionGuard guard(FLock);
    FPageCache->ClearFromPageNo(aPageNo);
    FLastPageReceived = false;
    FCancelled = false;
}

int32_t TppThreadedPageCache::GetPageCount()
{
    TCriticalSectionGuard guard(FLock);
    return FPageCache->GetCount();
}

std::unique_ptr<TppPage> TppThreadedPageCache::GetPage(int32_t aPageNo)
{
    TCriticalSectionGuard guard(FLock);
    if (aPageNo > FPageCache->GetCount())
        return nullptr;
    const TClickEventsStreamed clicks;
    return FPageCache->GetPageForPageNo(aPageNo);
}

void TppThreadedPageCache::GeneratePages(TppProducer* aReport)
{
    StartRequest(aReport, psAll, -1, QString(), -1);
}

void TppThreadedPageCache::GeneratePages(TppProducer* aReport, int32_t aPageIncrement)
{
    StartRequest(aReport, psIncremental, aPageIncrement, QString(), -1);
}

void TppThreadedPageCache::GeneratePages(TppProducer* aReport, int32_t aPageIncrement,
                                         const QString& aExpansionKey, int32_t aDrawCommandClickIndex)
{
    StartRequest(aReport, psIncremental, aPageIncrement, aExpansionKey, aDrawCommandClickIndex);
}

void TppThreadedPageCache::StartRequest(TppProducer* aReport, TppPageSettingType aSetting, int32_t aPageIncrement,
                                        const QString& aExpansionKey, int32_t aDrawCommandClickIndex)
{
    if (FLastPageReceived || FCancelled)
        return;
    // A request still running stops at its next page: this one replaces it.
    TppPageRequest request;
    request.SetPageSetting(aSetting);
    request.SetPageIncrement(aPageIncrement);
    request.SetPageRequested(GetPageCount() + 1);
    request.SetDrawCommandClickIndex(aDrawCommandClickIndex);
    request.SetExpansionKey(aExpansionKey);
    FBusy = true;
    try {
        FPageRequestThread->GeneratePages(aReport, &request);
    } catch (...) {
        FBusy = false;
        throw;
    }
}

void TppThreadedPageCache::PageReceived(TObject* aPage)
{
    auto* page = static_cast<TppPage*>(aPage);
    if (!page->GetFinal() && GetFinalPagesOnly())
        return;
    {
        TCriticalSectionGuard guard(FLock);
        const TClickEventsStreamed clicks;
        FPageCache->AddPage(page);
        FLastPageReceived = page->GetLastPage();
    }
    if (OnPageReceive)
        OnPageReceive(nullptr, page);
}

void TppThreadedPageCache::GenerateComplete()
{
    FBusy = false;
    const std::exception_ptr error = FPageRequestThread->GetExceptionObject();
    if (!error) {
        if (OnGenerateComplete)
            OnGenerateComplete(nullptr);
        return;
    }
    // A failed run is over as a cancelled one: the pages before the failure
    // stay, and no request runs the failing report again.
    FCancelled = true;
    FExceptObject = error;
    if (!FExceptionTimer) {
        FExceptionTimer = std::make_unique<TTimer>(nullptr);
        FExceptionTimer->SetEnabled(false);
        FExceptionTimer->SetInterval(10);
        FExceptionTimer->OnTimer = [this](TObject*) { RaiseKept(); };
    }
    FExceptionTimer->SetEnabled(true);
    // Told last: closing the preview from here frees this cache.
    if (OnGenerateCancel)
        OnGenerateCancel(nullptr);
}

void TppThreadedPageCache::RaiseKept()
{
    FExceptionTimer->SetEnabled(false);
    const std::exception_ptr error = FExceptObject;
    FExceptObject = nullptr;
    if (error)
        std::rethrow_exception(error);
}
