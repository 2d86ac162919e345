#pragma once
// Background printing: the main thread takes a snapshot of a print job (the
// report definition as a template stream, copies of its search criteria, the
// page request, the printer setup, the device and file names) and a worker
// rebuilds the report's owner from it and prints without any dialog. Jobs
// queue first in, first out; one worker runs at a time, at a low priority.
//
// Widgets live on the main thread only: the rebuilt owner is created and
// freed there (through Synchronize, with the global name-space lock taken
// inside that call); loading the definition and printing run on the worker.
// Errors of a worker travel as text and are reported on the main thread once
// the worker has ended. Locks: the manager's, then the queue's, never the
// other way round.

#include "platform/core/Classes.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Threads.h"
#include "report/engine/ppAutoSearchField.h"

#include <QString>

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>

class Exception;
class TppPageRequest;
class TppPrinterSetup;
class TppProducer;

// The snapshot of one job; owns everything it refers to.
class TppBackgroundPrintRequest {
public:
    // EBackgroundPrintError for no producer, an object that is not a
    // producer, a producer without owner or the screen device.
    TppBackgroundPrintRequest(TComponent* aProducer, TppPageRequest* aPageRequest, const QString& aDeviceType,
                              const QString& aArchiveFileName, const QString& aTextFileName);
    ~TppBackgroundPrintRequest();

    // Takes another request's criteria (copies of them), file names, owner
    // class, page request, producer name, printer setup and report stream.
    void Clone(TppBackgroundPrintRequest* aRequest);

    const QString& GetDeviceType() const { return FDeviceType; }
    const QString& GetArchiveFileName() const { return FArchiveFileName; }
    const QString& GetTextFileName() const { return FTextFileName; }
    TppPrinterSetup* GetPrinterSetup() const { return FPrinterSetup.get(); }
    TComponentClass GetOwnerClass() const { return FOwnerClass; }
    const QString& GetProducerName() const { return FProducerName; }
    TppAutoSearchGroups* GetAutosearchGroups() const { return FAutosearchGroups.get(); }
    TppPageRequest* GetPageRequest() const { return FPageRequest.get(); }
    TMemoryStream& GetReportStream() { return FReportStream; }

private:
    void FreeAutoSearchFields();

    QString FDeviceType;
    QString FArchiveFileName;
    QString FTextFileName;
    std::unique_ptr<TppPrinterSetup> FPrinterSetup;
    TComponentClass FOwnerClass = nullptr;
    QString FProducerName;
    std::unique_ptr<TppAutoSearchGroups> FAutosearchGroups;
    std::unique_ptr<TppPageRequest> FPageRequest;
    TMemoryStream FReportStream;
};

// Saving and loading a producer's definition through its report template.
class TppReportTemplateRTTI {
public:
    static void SaveToReportStream(TComponent* aProducer, TStream& aReportStream);
    static void LoadFromReportStream(TComponent* aProducer, TStream& aReportStream);
};

// A producer's search criteria, reached through IppAutosearchFields only.
class TppAutoSearchRTTI {
public:
    static bool GetHasAutoSearchFields(TComponent* aProducer);
    static int32_t GetAutoSearchFieldCount(TComponent* aProducer);
    static TppAutoSearchField* GetAutosearchFieldForIndex(TComponent* aProducer, int32_t aIndex);
    // Copies of the producer's criteria (unowned, parentless) into the groups.
    static void SetAutoSearchGroups(TComponent* aProducer, TppAutoSearchGroups* aAutosearchGroups);
    // Applies the groups' criteria to the producer and frees them; a producer
    // with a different number of criteria raises EBackgroundPrintError.
    static void GetAutosearchGroups(TComponent* aProducer, TppAutoSearchGroups* aAutosearchGroups);
};

// Rebuilds the owner of a request's producer, finds the producer in it and
// readies it for unattended printing of exactly the queued pages.
class TppBackgroundContainerAdapter {
public:
    // aCancelled is asked at the start of every page the copy generates; a
    // True answer cancels the copy's job on the worker itself.
    TppBackgroundContainerAdapter(TppBackgroundPrintRequest* aRequest, std::function<bool()> aCancelled);
    ~TppBackgroundContainerAdapter();

    bool GetExceptionRaised() const { return FExceptionRaised; }
    const QString& GetExceptionMessage() const { return FExceptionMessage; }
    TppProducer* GetProducer() const { return FProducer; }

private:
    void CreateContainer(TppBackgroundPrintRequest* aRequest);
    void CreateOwner(TComponentClass aOwnerClass);
    void FindProducer(TppBackgroundPrintRequest* aRequest);
    // On the main thread, under the global name-space lock.
    void FreeContainer();
    void RecordError(const QString& aMessage);
    // The producer's BeforePrint: its devices take the queued page request.
    void BeforePrint();
    void StartPage();

    class TWalkieTalkie;

    std::unique_ptr<TppPageRequest> FPageRequest;
    std::unique_ptr<TppPrinterSetup> FPrinterSetup;
    TComponent* FContainer = nullptr;
    TppProducer* FProducer = nullptr;
    std::unique_ptr<TWalkieTalkie> FWalkieTalkie;
    std::function<bool()> FCancelled;
    bool FExceptionRaised = false;
    QString FExceptionMessage;
};

// Prints one request on the worker: the report copy, then its print run.
class TppBackgroundReportGenerator {
public:
    TppBackgroundReportGenerator() = default;
    ~TppBackgroundReportGenerator();

    // Errors are recorded, never passed on, except EBackgroundPrintError
    // while the copy is built.
    void ProcessRequest(TppBackgroundPrintRequest* aRequest);
    // Asks the running print to stop; the worker cancels it at its next page.
    void Cancel() { FCancelled = true; }

    bool GetExceptionRaised() const { return FExceptionRaised; }
    const QString& GetExceptionMessage() const { return FExceptionMessage; }
    std::function<void()> OnInitialized;

private:
    std::unique_ptr<TppBackgroundContainerAdapter> FContainer;
    std::atomic<bool> FCancelled = false;
    bool FExceptionRaised = false;
    QString FExceptionMessage;
};

// One worker for one request; its end is handed to the main thread, and its
// queue frees it once it has ended for good.
class TppBackgroundPrintThread : public TThread {
public:
    TppBackgroundPrintThread() = default;
    ~TppBackgroundPrintThread() override { TerminateAndWait(); }

    void ProcessRequest(TppBackgroundPrintRequest* aRequest);
    // Tells the worker to end and cancels its job; callable from the main thread.
    void Cancel();

    bool GetExceptionRaised() const { return FExceptionRaised; }
    const QString& GetExceptionMessage() const { return FExceptionMessage; }
    bool GetInitialized() const { return FInitialized; }
    bool GetPrinting() const { return FPrinting; }

protected:
    void Execute() override;

private:
    std::atomic<bool> FInitialized = false;
    std::atomic<bool> FPrinting = false;
    bool FExceptionRaised = false;
    QString FExceptionMessage;
    TppBackgroundPrintRequest* FRequest = nullptr;
    std::atomic<TppBackgroundReportGenerator*> FGenerator = nullptr;
    TCriticalSection FGeneratorLock;
    TEvent FThreadSync{false, false};
};

class TppBackgroundPrintQueue {
public:
    TppBackgroundPrintQueue() = default;
    // Cancels the running job and waits until its worker has ended.
    ~TppBackgroundPrintQueue();

    void Add(std::unique_ptr<TppBackgroundPrintRequest> aRequest);
    // Cancels the running job (its request stays until its worker has ended)
    // and drops the waiting requests.
    void Flush();
    int32_t GetSize();

    bool GetExceptionRaised() const { return FExceptionRaised; }
    const QString& GetExceptionMessage() const { return FExceptionMessage; }
    // Forgets the recorded error once it has been reported.
    void ClearException();
    TThreadPriority GetThreadPriority() const { return FThreadPriority; }
    void SetThreadPriority(TThreadPriority aValue) { FThreadPriority = aValue; }
    bool GetWorking() const { return FThread != nullptr; }

    std::function<void()> OnThreadTerminated;

private:
    void ProcessNextRequest();
    // Main thread, when a worker has ended.
    void PrintingThreadTerminateEvent(TThread* aSender);

    bool FExceptionRaised = false;
    QString FExceptionMessage;
    bool FFlushing = false;
    TCriticalSection FLock;
    std::deque<std::unique_ptr<TppBackgroundPrintRequest>> FRequests;
    TppBackgroundPrintThread* FThread = nullptr;
    // The last worker that reported its end; freed (and so joined, its
    // thread's own data gone) before the next one starts or with the queue.
    std::unique_ptr<TppBackgroundPrintThread> FEndedThread;
    TThreadPriority FThreadPriority = tpLowest;
};

class TppBackgroundPrintManager {
public:
    TppBackgroundPrintManager();
    ~TppBackgroundPrintManager();

    // Queues a job and returns at once. A producer that is no report, and a
    // request refused for its producer or device, raise EBackgroundPrintError
    // and leave the queue as it was.
    void Print(TComponent* aProducer, TppPageRequest* aPageRequest, const QString& aDeviceType,
               const QString& aArchiveFileName, const QString& aTextFileName);
    // Cancels the running job and drops the waiting ones.
    void Cancel();
    // The requests in the queue, the running one included.
    int32_t GetQueueSize();
    TThreadPriority GetThreadPriority() const { return FThreadPriority; }
    void SetThreadPriority(TThreadPriority aValue);
    // A worker runs (or has not yet reported its end).
    bool GetWorking() const { return FQueue->GetWorking(); }

    // All on the main thread, after a worker has ended.
    std::function<void(TObject* Sender)> OnAllThreadsTerminated;
    std::function<void(TObject* Sender, const Exception& E)> OnException;
    std::function<void(TObject* Sender)> OnThreadTerminated;

private:
    void ThreadTerminated();

    std::unique_ptr<TppBackgroundPrintQueue> FQueue;
    TCriticalSection FLock;
    TThreadPriority FThreadPriority = tpLowest;
};

// The program's manager, from RegisterBackgroundPrintClasses to the end of
// the program; the producer's PrintInBackground reaches it.
TppBackgroundPrintManager* BackgroundPrintManager();

// Creates the manager and installs it as the producer's background printer.
void RegisterBackgroundPrintClasses();
