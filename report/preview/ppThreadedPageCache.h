#pragma once
// The continuous preview's page store and its worker. The report is
// generated on one long-lived worker thread while the user already reads
// the first pages: every page the report makes travels to the main thread,
// is appended to the page files under the cache's lock and is announced.
// The worker never touches the page files, the widgets or the shared
// printer; measuring goes through the printer object, which measures
// without a device context where no printer exists.
//
// Requests are numbered: a new request (or a cancel) makes the running one
// stop at its next page, and only the newest request's end is announced, so
// a request posted while another still runs is never lost or ended early.
// The worker hands its start, cancel and end over without waiting for them:
// their handlers may free the cache, and freeing it waits for the worker.
// Only a page is handed over with a wait, as the engine reuses its page
// object once the page is stored.

#include "platform/rtl/Threads.h"
#include "platform/ui/ExtCtrls.h"
#include "report/foundation/ppDevice.h"
#include "report/preview/ppPageCacheFile.h"

#include <QString>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

class TppProducer;

class TppPageRequestThread : public TThread {
public:
    // Suspended until the first request; the worker's own device stacks in
    // the screen device's place while connected and asks the engine to draw
    // the first 10 pages already in a first pass.
    TppPageRequestThread();
    ~TppPageRequestThread() override;

    // Main thread: runs a request for the report with the request given
    // (copied); the running one, if any, stops at its next page.
    void GeneratePages(TppProducer* aReport, TppPageRequest* aPageRequest);
    // Main thread: drops the waiting request; the running one stops at its
    // next page, and nothing it still hands over is announced.
    void Cancel();
    // Main thread: cancels and waits until the running request has stopped.
    void Stop();
    // Main thread: cancels and ends the loop.
    void CancelAndTerminate();

    // Main thread, during the completion handler: what failed, if anything.
    const QString& GetErrorMessage() const { return FErrorMessage; }
    std::exception_ptr GetExceptionObject() const { return FExceptionObject; }
    TppDevice* GetDevice() const { return FDevice.get(); }

    // All run on the main thread; only a page's handler while the worker waits.
    TppPageEvent OnPageReceive;
    TNotifyEvent OnGenerateStart;
    TNotifyEvent OnGenerateComplete;
    TNotifyEvent OnGenerateCancel;

protected:
    void Execute() override;

private:
    struct TRequest {
        TppProducer* Report = nullptr;
        std::unique_ptr<TppPageRequest> PageRequest;
        int64_t No = 0;
    };

    void RunRequest(const TRequest& aRequest);
    void PageReceived(TObject* aPage);
    // Runs the handler on the main thread, for the running request.
    void Announce(TNotifyEvent TppPageRequestThread::* aHandler);
    bool Stopping() const;

    std::unique_ptr<TppDevice> FDevice;
    std::atomic<bool> FCancel = false;
    QString FErrorMessage;
    std::exception_ptr FExceptionObject;
    bool FStarted = false;
    TEvent FRequestEvent{true, false};
    std::mutex FRequestLock;
    // The request waiting to run, under FRequestLock.
    TRequest FPending;
    std::atomic<int64_t> FRequestNo = 0;
    // The worker's running request.
    TppProducer* FReport = nullptr;
    int64_t FRunningRequest = 0;
    std::atomic<bool> FRunning = false;
};

class TppThreadedPageCache {
public:
    // Temporary page files in the system's temporary folder that keep the
    // preliminary pages of a first pass until the final ones replace them.
    TppThreadedPageCache();
    // Stops the worker (cancelling its report), waits for it without calling
    // any handler, and deletes the page files.
    ~TppThreadedPageCache();
    TppThreadedPageCache(const TppThreadedPageCache&) = delete;
    TppThreadedPageCache& operator=(const TppThreadedPageCache&) = delete;

    // Ends the run for good, running or not: what a running request still
    // has on its way is dropped and its cancel announced at once; no request
    // starts again until the store is cleared (a new run, or a regeneration
    // from a page). A request that fails ends the run the same way.
    void Cancel();
    // Stops the running request without a word and waits until the worker
    // has let go of the report (before the report goes away).
    void Stop();
    void Clear();
    void ClearFromPageNo(int32_t aPageNo);
    // The stored page (the caller owns it); none beyond the stored pages.
    std::unique_ptr<TppPage> GetPage(int32_t aPageNo);
    // Requests the pages after the stored ones: all of them, or the next
    // increment (with the drill-down key and click index). Nothing once the
    // last page is stored or the run was cancelled or failed. A request that
    // cannot start leaves the cache not busy and raises why.
    void GeneratePages(TppProducer* aReport);
    void GeneratePages(TppProducer* aReport, int32_t aPageIncrement);
    void GeneratePages(TppProducer* aReport, int32_t aPageIncrement, const QString& aExpansionKey,
                       int32_t aDrawCommandClickIndex);

    bool GetBusy() const { return FBusy; }
    // A cancel or a failure ended the run: no more pages come until the
    // store is cleared.
    bool GetCancelled() const { return FCancelled; }
    bool GetFinalPagesOnly() const { return FPageCache->GetFinalPagesOnly(); }
    void SetFinalPagesOnly(bool aValue) { FPageCache->SetFinalPagesOnly(aValue); }
    bool GetLastPageReceived() const { return FLastPageReceived; }
    int32_t GetPageCount();
    TppPageCacheFile* GetPageCacheFile() const { return FPageCache.get(); }
    TppPageRequestThread* GetPageRequestThread() const { return FPageRequestThread.get(); }

    TNotifyEvent OnGenerateCancel;
    TNotifyEvent OnGenerateComplete;
    TNotifyEvent OnGenerateStart;
    TppPageEvent OnPageReceive;

private:
    void StartRequest(TppProducer* aReport, TppPageSettingType aSetting, int32_t aPageIncrement,
                      const QString& aExpansionKey, int32_t aDrawCommandClickIndex);
    void PageReceived(TObject* aPage);
    void GenerateComplete();
    // The kept failure raised again on the main thread, from its own timer.
    void RaiseKept();

    bool FBusy = false;
    bool FCancelled = false;
    bool FLastPageReceived = false;
    TCriticalSection FLock;
    std::unique_ptr<TppPageCacheFile> FPageCache;
    std::unique_ptr<TppPageRequestThread> FPageRequestThread;
    std::unique_ptr<TTimer> FExceptionTimer;
    std::exception_ptr FExceptObject;
    QString FErrorMessage;
};
