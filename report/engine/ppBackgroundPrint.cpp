/*
 * Prints reports on a worker thread from a copy, so the report the user works with is not touched
 * while pages are generated. A request snapshots the producer (template stream, printer setup,
 * search criteria, class of its owner) and waits in the queue, which runs one thread at a time.
 * The thread's generator has the container adapter build a new owner of the same class, find the
 * producer in it by name and load the snapshot into it, and then prints that copy. Components are
 * built and freed on the main thread through Synchronize, so the main thread has to keep serving
 * such calls while a worker runs. Errors of the worker are passed on as text from adapter to
 * generator, thread and queue, until the manager reports them when the thread ends.
 */
#include "report/engine/ppBackgroundPrint.h"

#include "platform/core/ComponentStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppProd.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppClass.h"
#include "report/model/ppTmplat.h"

#include <cxxabi.h>
#include <typeinfo>

namespace {

// "EClassName: message", the form errors of a worker are reported in.
QString DescribeException(const std::exception& aError)
{
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. A status
    // other than 0 means there is no readable name, and the raw typeid name is used instead.
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(aError).name(), nullptr, nullptr, &status),
                                                std::free);
    const QString className = status == 0 && name ? QString::fromLatin1(name.get())
                                                  : QString::fromLatin1(typeid(aError).name());
    // The platform's Exception carries its message as a QString; other exceptions only have
    // what(), read as local 8-bit text.
    const auto* exception = dynamic_cast<const Exception*>(&aError);
    return className + QStringLiteral(": ") +
           (exception ? exception->Message() : QString::fromLocal8Bit(aError.what()));
}

// A cast across to the interface: null for a null producer and for one that does not implement it.
// The callers below treat both as a producer without search fields.
IppAutosearchFields* AutosearchFieldsOf(TComponent* aProducer)
{
    return dynamic_cast<IppAutosearchFields*>(aProducer);
}

// Runs on the main thread, where widgets live; the worker waits meanwhile.
void OnMainThread(const std::function<void()>& aCall)
{
    // Synchronize returns once the main thread has run the call, so lambdas may capture the
    // caller's locals by reference. It also means a worker hangs here if the main thread waits for
    // it without serving synchronized calls.
    if (TThread::IsMainThread())
        aCall();
    else
        TThread::Synchronize(nullptr, aCall);
}

} // namespace

// ---------------------------------------------------------------------------
// TppBackgroundPrintRequest

TppBackgroundPrintRequest::TppBackgroundPrintRequest(TComponent* aProducer, TppPageRequest* aPageRequest,
                                                     const QString& aDeviceType, const QString& aArchiveFileName,
                                                     const QString& aTextFileName)
{
    // The arguments are checked before anything is copied, and a failure is thrown to the caller
    // of Print, not recorded for the queue. The owner is required because the worker rebuilds the
    // report by creating a new object of the owner's class.
    if (!aProducer)
        throw EBackgroundPrintError(
            QStringLiteral("TppBackgroundPrintRequest.Create: Producer cannot be nil for background printing."));
    auto* producer = dynamic_cast<TppProducer*>(aProducer);
    if (!producer)
        throw EBackgroundPrintError(
            QStringLiteral("TppBackgroundPrintRequest.Create: Object passed as producer is not a TppProducer but "
                           "rather a ") +
            aProducer->ClassName());
    if (!producer->GetOwner())
        throw EBackgroundPrintError(QStringLiteral(
            "TppBackgroundPrintRequest.Create: Owner of producer cannot be nil for background printing."));
    if (aDeviceType == QLatin1String("Screen"))
        throw EBackgroundPrintError(QStringLiteral("TppBackgroundPrintRequest.Create: The producer's device cannot "
                                                   "be a screen device for background printing."));
    // The name is the only link to the copy: FindProducer looks it up in the rebuilt owner, so the
    // producer must be a component that its owner's class creates under this name.
    FProducerName = producer->GetName();
    FDeviceType = aDeviceType;
    FOwnerClass = producer->GetOwner()->ClassType();
    FPageRequest = std::make_unique<TppPageRequest>();
    // Without a page request the newly made default one stays in force.
    if (aPageRequest)
        FPageRequest->Assign(aPageRequest);
    FPrinterSetup = std::make_unique<TppPrinterSetup>(nullptr);
    FPrinterSetup->Assign(producer->GetPrinterSetup());
    FArchiveFileName = aArchiveFileName;
    FTextFileName = aTextFileName;
    // The template is written out now, so changes made to the report while the request waits in
    // the queue do not reach the printout.
    TppReportTemplateRTTI::SaveToReportStream(producer, FReportStream);
    FAutosearchGroups = std::make_unique<TppAutoSearchGroups>();
    if (TppAutoSearchRTTI::GetHasAutoSearchFields(producer))
        TppAutoSearchRTTI::SetAutoSearchGroups(producer, FAutosearchGroups.get());
}

// The criteria copies have no parent: the groups do not free them, and a
// request dropped before its worker applied them frees them here.
TppBackgroundPrintRequest::~TppBackgroundPrintRequest()
{
    FreeAutoSearchFields();
}

// Deletes the criteria copies, then empties the groups that pointed to them. The fields are
// gathered into a vector first, so the deletions do not run while the groups are being walked.
void TppBackgroundPrintRequest::FreeAutoSearchFields()
{
    std::vector<TppAutoSearchField*> fields;
    FAutosearchGroups->GetAllFields(fields);
    for (TppAutoSearchField* field : fields)
        delete field;
    FAutosearchGroups->Clear();
}

void TppBackgroundPrintRequest::Clone(TppBackgroundPrintRequest* aRequest)
{
    if (!aRequest || aRequest == this)
        return;
    // The groups do not free their fields, so the old copies are deleted before Assign replaces
    // them. The check for aRequest == this matters here: a request cloned from itself would delete
    // its own source.
    FreeAutoSearchFields();
    FAutosearchGroups->Assign(aRequest->FAutosearchGroups.get());
    FArchiveFileName = aRequest->FArchiveFileName;
    FTextFileName = aRequest->FTextFileName;
    FOwnerClass = aRequest->FOwnerClass;
    FPageRequest->Assign(aRequest->FPageRequest.get());
    FProducerName = aRequest->FProducerName;
    FPrinterSetup->Assign(aRequest->FPrinterSetup.get());
    FReportStream.LoadFromStream(aRequest->FReportStream);
}

// ---------------------------------------------------------------------------
// Class operations

namespace {

// Only a TppCustomReport has a template. For other producers the result is null and
// WithQuietTemplate skips the transfer: saving leaves the stream as it was, loading reads nothing
// from it.
TppTemplate* TemplateOf(TComponent* aProducer)
{
    auto* report = dynamic_cast<TppCustomReport*>(aProducer);
    return report ? report->GetTemplate() : nullptr;
}

// The template's report-explorer broadcasts stay off for the transfer.
void WithQuietTemplate(TComponent* aProducer, const std::function<void(TppTemplate&)>& aCall)
{
    TppTemplate* reportTemplate = TemplateOf(aProducer);
    if (!reportTemplate)
        return;
    reportTemplate->SetBroadcastReportExplorerEvents(false);
    try {
        aCall(*reportTemplate);
    } catch (...) {
        // The broadcasts are switched on again on the error path too; otherwise a failed transfer
        // would leave the template silent. They end up on whatever their state was before the
        // call.
        reportTemplate->SetBroadcastReportExplorerEvents(true);
        throw;
    }
    reportTemplate->SetBroadcastReportExplorerEvents(true);
}

} // namespace

void TppReportTemplateRTTI::SaveToReportStream(TComponent* aProducer, TStream& aReportStream)
{
    WithQuietTemplate(aProducer, [&](TppTemplate& aTemplate) { aTemplate.SaveToStream(aReportStream); });
}

void TppReportTemplateRTTI::LoadFromReportStream(TComponent* aProducer, TStream& aReportStream)
{
    // The stream still stands at its end after the template was written to it, so it is rewound
    // before reading.
    aReportStream.SetPosition(0);
    WithQuietTemplate(aProducer, [&](TppTemplate& aTemplate) { aTemplate.LoadFromStream(aReportStream); });
}

bool TppAutoSearchRTTI::GetHasAutoSearchFields(TComponent* aProducer)
{
    return GetAutoSearchFieldCount(aProducer) > 0;
}

int32_t TppAutoSearchRTTI::GetAutoSearchFieldCount(TComponent* aProducer)
{
    IppAutosearchFields* fields = AutosearchFieldsOf(aProducer);
    return fields ? fields->iAutoSearchFieldCount() : 0;
}

TppAutoSearchField* TppAutoSearchRTTI::GetAutosearchFieldForIndex(TComponent* aProducer, int32_t aIndex)
{
    IppAutosearchFields* fields = AutosearchFieldsOf(aProducer);
    return fields ? fields->iAutosearchFieldForIndex(aIndex) : nullptr;
}

// Copies the producer's criteria into the groups, which then hold copies the request must free.
// The groups receive them only when the whole list is complete; if one copy fails, those made so
// far are deleted and the groups stay unchanged.
void TppAutoSearchRTTI::SetAutoSearchGroups(TComponent* aProducer, TppAutoSearchGroups* aAutosearchGroups)
{
    std::vector<TppAutoSearchField*> copies;
    try {
        for (int32_t i = 0; i < GetAutoSearchFieldCount(aProducer); ++i) {
            TppAutoSearchField* source = GetAutosearchFieldForIndex(aProducer, i);
            // The copy enters the list before it is filled, so a throwing Assign still finds it
            // among those to delete. The search values are a separate step after Assign.
            copies.push_back(new TppAutoSearchField());
            copies.back()->Assign(source);
            copies.back()->AssignSearchValuesFromField(source);
        }
    } catch (...) {
        for (TppAutoSearchField* copy : copies)
            delete copy;
        throw;
    }
    aAutosearchGroups->AssignAutoSearchFields(copies);
}

// Moves the criteria from the groups into the producer and deletes the groups' fields, on success
// and on error alike: the call uses up the request's copies.
void TppAutoSearchRTTI::GetAutosearchGroups(TComponent* aProducer, TppAutoSearchGroups* aAutosearchGroups)
{
    std::vector<TppAutoSearchField*> fields;
    aAutosearchGroups->GetAllFields(fields);
    const auto freeFields = [&fields] {
        for (TppAutoSearchField* field : fields)
            delete field;
    };
    try {
        IppAutosearchFields* producer = AutosearchFieldsOf(aProducer);
        // With criteria on both sides they are matched by index, so the counts must agree: 3 in
        // the request against 2 in the report raises the error. A report with 0 gets all 3 created
        // in the branch below. A request with 0 leaves the report's own criteria alone, since that
        // loop has nothing to go through.
        if (!fields.empty() && producer && producer->iAutoSearchFieldCount() > 0) {
            if (producer->iAutoSearchFieldCount() != static_cast<int32_t>(fields.size()))
                throw EBackgroundPrintError(
                    QStringLiteral("TppAutoSearchRTTI.CopyAutoSearchFields: The report in the background thread "
                                   "has different autosearch fields than the request."));
            for (int32_t i = 0; i < producer->iAutoSearchFieldCount(); ++i) {
                TppAutoSearchField* own = producer->iAutosearchFieldForIndex(i);
                own->Assign(fields[static_cast<size_t>(i)]);
                own->AssignSearchValuesFromField(fields[static_cast<size_t>(i)]);
            }
        } else if (producer) {
            for (TppAutoSearchField* field : fields) {
                TppAutoSearchField* own = producer->iCreateAutoSearchField(
                    field->GetTableName(), field->GetFieldName(), field->GetFieldAlias(), field->GetDataType(),
                    field->GetSearchOperator(), field->GetSearchExpression(), field->GetMandatory());
                // The creation call takes only the main attributes; Assign and the search values
                // bring over the rest of the criterion.
                own->Assign(field);
                own->AssignSearchValuesFromField(field);
            }
        }
    } catch (...) {
        freeFields();
        throw;
    }
    freeFields();
}

// ---------------------------------------------------------------------------
// TppBackgroundContainerAdapter

// Hears the copy's BeforePrint (event 1) and the start of its pages.
class TppBackgroundContainerAdapter::TWalkieTalkie : public TppCommunicator {
public:
    explicit TWalkieTalkie(TppBackgroundContainerAdapter* aAdapter) : TppCommunicator(nullptr), FAdapter(aAdapter)
    {
        TppEvents events;
        events.Include(static_cast<uint8_t>(ppevBeforePrint));
        events.Include(static_cast<uint8_t>(ppevStartPage));
        SetEventNotifies(events);
    }

    void EventNotify(TppCommunicator*, int32_t aEventID, TraParamList*) override
    {
        if (aEventID == ppevBeforePrint)
            FAdapter->BeforePrint();
        else if (aEventID == ppevStartPage)
            FAdapter->StartPage();
    }

private:
    // Not owned. The adapter owns this listener, so the pointer is valid for as long as the
    // listener exists.
    TppBackgroundContainerAdapter* FAdapter;
};

// Fails in two ways. If the owner or the producer cannot be made, the constructor returns normally
// with the error recorded and no container, and the caller has to ask GetExceptionRaised. If
// loading the template or the criteria fails, it throws.
TppBackgroundContainerAdapter::TppBackgroundContainerAdapter(TppBackgroundPrintRequest* aRequest,
                                                             std::function<bool()> aCancelled)
    : FPageRequest(std::make_unique<TppPageRequest>()), FPrinterSetup(std::make_unique<TppPrinterSetup>(nullptr)),
      FWalkieTalkie(std::make_unique<TWalkieTalkie>(this)), FCancelled(std::move(aCancelled))
{
    CreateContainer(aRequest);
    if (!FContainer)
        return;
    try {
        TppReportTemplateRTTI::LoadFromReportStream(FProducer, aRequest->GetReportStream());
        TppAutoSearchRTTI::GetAutosearchGroups(FProducer, aRequest->GetAutosearchGroups());
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the container is
        // freed here. The producer belongs to the container, so its pointer is cleared first.
        FProducer = nullptr;
        FreeContainer();
        throw;
    }
    FPageRequest->Assign(aRequest->GetPageRequest());
    FPrinterSetup->Assign(aRequest->GetPrinterSetup());
    FProducer->AddEventNotify(FWalkieTalkie.get());
    FProducer->SetArchiveFileName(aRequest->GetArchiveFileName());
    FProducer->SetDeviceType(aRequest->GetDeviceType());
    // The copy prints in a worker thread, so message processing and the search, cancel and print
    // dialogs are switched off. The search criteria have already been set from the request.
    FProducer->SetEnableProcessMessages(false);
    FProducer->SetPrinterSetup(FPrinterSetup.get());
    FProducer->SetShowAutoSearchDialog(false);
    FProducer->SetShowCancelDialog(false);
    FProducer->SetShowPrintDialog(false);
    FProducer->SetTextFileName(aRequest->GetTextFileName());
}

TppBackgroundContainerAdapter::~TppBackgroundContainerAdapter()
{
    // The listener is taken off while the producer still exists, because freeing the container
    // frees the producer with it.
    if (FProducer)
        FProducer->RemoveEventNotify(FWalkieTalkie.get());
    FreeContainer();
}

void TppBackgroundContainerAdapter::FreeContainer()
{
    // The pointer is cleared before the deletion, so a second call does nothing. The lambda holds
    // its own copy of the pointer, and the lock is taken inside the main-thread call, so the
    // worker does not hold it while waiting.
    if (TComponent* container = std::exchange(FContainer, nullptr))
        OnMainThread([container] {
            const TCriticalSectionGuard lock(GlobalNameSpace());
            delete container;
        });
}

void TppBackgroundContainerAdapter::RecordError(const QString& aMessage)
{
    FExceptionRaised = true;
    FExceptionMessage = aMessage;
}

// Builds the owner and looks up the producer in it. Failures are recorded, not thrown, and leave
// FContainer null, which is what the constructor tests.
void TppBackgroundContainerAdapter::CreateContainer(TppBackgroundPrintRequest* aRequest)
{
    const QString prefix = QStringLiteral("TppBackgroundContainerAdapter.CreateContainer: ");
    if (!aRequest) {
        RecordError(prefix + QStringLiteral("Request cannot be nil."));
        return;
    }
    if (!aRequest->GetOwnerClass()) {
        RecordError(prefix + QStringLiteral("Request.OwnerClass cannot be nil."));
        return;
    }
    OnMainThread([&] { CreateOwner(aRequest->GetOwnerClass()); });
    if (FExceptionRaised)
        return;
    // Reached without a recorded error when creation returned nothing and raised nothing; this
    // case needs its own message.
    if (!FContainer) {
        RecordError(prefix + QStringLiteral("Cannot create container: ") + aRequest->GetOwnerClass()->ClassName());
        return;
    }
    FindProducer(aRequest);
}

// Main thread. The first error raised while the owner is built, through
// its constructor or the application's exception hook, is recorded and the
// half-built owner freed.
void TppBackgroundContainerAdapter::CreateOwner(TComponentClass aOwnerClass)
{
    const TCriticalSectionGuard lock(GlobalNameSpace());
    TApplication* application = Application();
    std::function<void(TObject*, const Exception&)> savedHook;
    if (application) {
        // Errors raised inside event handlers can arrive at the application's hook instead of the
        // catch below. The hook is replaced only while the owner is built and put back right
        // after. Both paths record an error only if none is recorded yet, so the first cause is
        // not overwritten by those that follow from it.
        savedHook = application->OnException;
        application->OnException = [this](TObject*, const Exception& aError) {
            if (!FExceptionRaised)
                RecordError(DescribeException(aError));
        };
    }
    TComponent* container = nullptr;
    try {
        container = CreateComponent(aOwnerClass, nullptr);
    } catch (const std::exception& e) {
        if (!FExceptionRaised)
            RecordError(DescribeException(e));
    }
    if (application)
        application->OnException = savedHook;
    // An owner can exist even though an error came in through the hook; it is deleted as well, and
    // FContainer stays null.
    if (FExceptionRaised) {
        delete container;
        return;
    }
    // A form rebuilt to print from stays out of sight.
    if (auto* control = dynamic_cast<TControl*>(container); control && control->GetVisible())
        control->SetVisible(false);
    FContainer = container;
}

// Sets FProducer to the component with the request's producer name. If the name is missing in the
// new owner, or belongs to something other than a TppProducer, the error is recorded and the owner
// freed, so FContainer and FProducer are both set or both null.
void TppBackgroundContainerAdapter::FindProducer(TppBackgroundPrintRequest* aRequest)
{
    const QString prefix = QStringLiteral("TppBackgroundContainerAdapter.CreateContainer: ");
    const QString& name = aRequest->GetProducerName();
    TComponent* component = FContainer->FindComponent(name);
    if (!component)
        RecordError(prefix + QStringLiteral("Cannot find producer in owner: ") + name);
    else if (!(FProducer = dynamic_cast<TppProducer*>(component)))
        RecordError(prefix + QStringLiteral("Component found for ") + name +
                    QStringLiteral(" is not a TppProducer: ") + component->ClassName());
    if (FExceptionRaised) {
        FProducer = nullptr;
        FreeContainer();
    }
}

// Cancellation is polled at the start of each page, in the thread that prints, so a cancel request
// takes effect at the next page start and not in the middle of a page. The test of
// GetPrintCancelled keeps Cancel from being called again on later pages.
void TppBackgroundContainerAdapter::StartPage()
{
    if (FCancelled && FCancelled() && !FProducer->GetPrintCancelled())
        FProducer->Cancel();
}

// The constructor only stores the page request in the adapter; the devices get it here, so it
// reaches those in the publisher's list when printing begins.
void TppBackgroundContainerAdapter::BeforePrint()
{
    TppPublisher* publisher = FProducer->GetPublisher();
    for (int32_t i = 0; i < publisher->GetDeviceCount(); ++i)
        publisher->GetDevice(i)->SetPageRequest(FPageRequest.get());
}

// ---------------------------------------------------------------------------
// TppBackgroundReportGenerator

TppBackgroundReportGenerator::~TppBackgroundReportGenerator() = default;

// Builds the container on the first call and prints its producer. Failures come out in two ways:
// an EBackgroundPrintError from loading the container is rethrown, while container errors recorded
// by the adapter and exceptions from Print are kept in FExceptionRaised and FExceptionMessage for
// the thread to read afterwards.
void TppBackgroundReportGenerator::ProcessRequest(TppBackgroundPrintRequest* aRequest)
{
    if (!FContainer) {
        try {
            FContainer = std::make_unique<TppBackgroundContainerAdapter>(aRequest, [this] { return FCancelled.load(); });
        } catch (const EBackgroundPrintError&) {
            // A mismatch of the search criteria arrives here. The signal goes out before the
            // rethrow, so whoever waits for the start is released although nothing will print.
            if (OnInitialized)
                OnInitialized();
            throw;
        }
        if (FContainer->GetExceptionRaised()) {
            // The message is copied before the adapter that holds it is destroyed. With no
            // container left, the producer below is null and nothing is printed.
            FExceptionRaised = true;
            FExceptionMessage = FContainer->GetExceptionMessage();
            FContainer.reset();
        }
    }
    if (OnInitialized)
        OnInitialized();
    TppProducer* producer = FContainer ? FContainer->GetProducer() : nullptr;
    // A cancel that came in while the container was being built ends the job here, without output
    // and without an error.
    if (!producer || FCancelled)
        return;
    // The copy is to print right here in the worker, so its own background printing is switched
    // off before Print.
    producer->GetBackgroundPrintSettings()->SetEnabled(false);
    producer->GetBackgroundPrintSettings()->SetActive(false);
    try {
        producer->Print();
    } catch (const std::exception& e) {
        const auto* exception = dynamic_cast<const Exception*>(&e);
        FExceptionRaised = true;
        FExceptionMessage = QStringLiteral("TppBackgroundReportGenerator.ProcessRequest: Cannot Generate Report\r\n") +
                            (exception ? exception->Message() : QString::fromLocal8Bit(e.what()));
    }
}

// ---------------------------------------------------------------------------
// TppBackgroundPrintThread

void TppBackgroundPrintThread::ProcessRequest(TppBackgroundPrintRequest* aRequest)
{
    // The request is only borrowed: the queue keeps it at its front until this thread has ended.
    // It is set before Start, because Execute reads it.
    FInitialized = false;
    FRequest = aRequest;
    Start();
}

// The order closes the gap before the generator exists. Terminate comes first: if FGenerator is
// still null under the lock, Execute publishes it later and then sees the terminated flag before
// it processes the request. If the generator is already there, it is told directly.
void TppBackgroundPrintThread::Cancel()
{
    Terminate();
    const TCriticalSectionGuard lock(FGeneratorLock);
    if (TppBackgroundReportGenerator* generator = FGenerator)
        generator->Cancel();
}

void TppBackgroundPrintThread::Execute()
{
    try {
        if (GetTerminated())
            return;
        auto generator = std::make_unique<TppBackgroundReportGenerator>();
        generator->OnInitialized = [this] {
            FInitialized = true;
            FThreadSync.SetEvent();
        };
        {
            const TCriticalSectionGuard lock(FGeneratorLock);
            FGenerator = generator.get();
        }
        FPrinting = true;
        ppBeginThreadedGeneration();
        // Runs after success and after an exception, so that each ppBeginThreadedGeneration gets
        // its ppEndThreadedGeneration. It also clears FGenerator under the lock before the
        // generator goes out of scope, so Cancel cannot reach one that is being destroyed.
        const auto finish = [&] {
            if (generator->GetExceptionRaised()) {
                FExceptionRaised = true;
                FExceptionMessage = generator->GetExceptionMessage();
            }
            ppEndThreadedGeneration();
            FPrinting = false;
            const TCriticalSectionGuard lock(FGeneratorLock);
            FGenerator = nullptr;
        };
        try {
            if (!GetTerminated())
                generator->ProcessRequest(FRequest);
        } catch (...) {
            finish();
            throw;
        }
        finish();
    } catch (const EBackgroundPrintError& e) {
        // Reported like any other error of the worker.
        FExceptionRaised = true;
        FExceptionMessage = e.Message();
        Terminate();
    } catch (...) {
        Terminate();
    }
}

// ---------------------------------------------------------------------------
// TppBackgroundPrintQueue

TppBackgroundPrintQueue::~TppBackgroundPrintQueue()
{
    // Flush only asks the worker to stop. The loop then serves synchronized calls, waiting up to
    // 10 ms each time, because the worker needs the main thread to free its container and to
    // deliver OnTerminate, which sets FThread to null. Joining the thread without this would block
    // both sides.
    Flush();
    while (FThread)
        CheckSynchronize(10);
    FEndedThread.reset();
}

// Takes ownership of the request. A null request is recorded as an error, not thrown.
void TppBackgroundPrintQueue::Add(std::unique_ptr<TppBackgroundPrintRequest> aRequest)
{
    const TCriticalSectionGuard lock(FLock);
    if (!aRequest) {
        FExceptionRaised = true;
        FExceptionMessage = QStringLiteral("TppBackgroundPrintQueue.Add: The background print request may not be nil.");
        return;
    }
    FRequests.push_back(std::move(aRequest));
    // Only a request that finds the queue idle starts a thread. With A printing, adding B makes
    // the size 2 and B waits; when A ends, PrintingThreadTerminateEvent removes A and starts B.
    if (FRequests.size() == 1 && !FThread)
        ProcessNextRequest();
}

// Starts a thread for the front request, or marks the queue idle if there is none. The callers
// hold FLock. The request stays in the queue while it prints, and OnTerminate is set before the
// thread starts, so its end is not missed.
void TppBackgroundPrintQueue::ProcessNextRequest()
{
    if (FRequests.empty()) {
        FThread = nullptr;
        return;
    }
    FFlushing = false;
    auto* thread = new TppBackgroundPrintThread();
    thread->SetPriority(FThreadPriority);
    thread->OnTerminate = [this](TThread* aSender) { PrintingThreadTerminateEvent(aSender); };
    FThread = thread;
    thread->ProcessRequest(FRequests.front().get());
}

void TppBackgroundPrintQueue::PrintingThreadTerminateEvent(TThread* aSender)
{
    auto* thread = dynamic_cast<TppBackgroundPrintThread*>(aSender);
    {
        const TCriticalSectionGuard lock(FLock);
        if (!thread) {
            FExceptionRaised = true;
            FExceptionMessage = QStringLiteral("TppBackgroundPrintManager.PrintingThreadTerminateEvent: Sender of "
                                               "thread OnTerminate is not a TppBackgroundPrintThread");
        } else if (!FFlushing) {
            // The worker waits for this call to return: it is freed later,
            // the one that ended before it now.
            FEndedThread.reset(thread);
            FThread = nullptr;
            // The request of the ended worker is the front one; removing it frees it and moves the
            // next one up for ProcessNextRequest.
            if (!FRequests.empty())
                FRequests.pop_front();
            if (thread->GetExceptionRaised()) {
                FExceptionRaised = true;
                FExceptionMessage = thread->GetExceptionMessage();
            }
            ProcessNextRequest();
        }
    }
    // Called after FLock is released. The manager's handler takes the manager's lock and then this
    // one, the same order as Print; calling it with FLock held would reverse the order and could
    // lock up against another thread.
    if (OnThreadTerminated)
        OnThreadTerminated();
}

// Cancels the running job and drops the waiting ones, without waiting for the worker to end. With
// three requests and a running thread one remains, which PrintingThreadTerminateEvent removes
// later; without a thread none remains.
void TppBackgroundPrintQueue::Flush()
{
    const TCriticalSectionGuard lock(FLock);
    FFlushing = true;
    if (FThread && !FThread->GetTerminated())
        FThread->Cancel();
    // The running worker still reads the first request until it has ended.
    const size_t keep = FThread ? 1 : 0;
    while (FRequests.size() > keep)
        FRequests.pop_back();
    FFlushing = false;
}

int32_t TppBackgroundPrintQueue::GetSize()
{
    const TCriticalSectionGuard lock(FLock);
    // The request being printed counts too: one printing and two waiting give 3.
    return static_cast<int32_t>(FRequests.size());
}

void TppBackgroundPrintQueue::ClearException()
{
    FExceptionRaised = false;
    FExceptionMessage.clear();
}

// ---------------------------------------------------------------------------
// TppBackgroundPrintManager

TppBackgroundPrintManager::TppBackgroundPrintManager() : FQueue(std::make_unique<TppBackgroundPrintQueue>())
{
    FQueue->OnThreadTerminated = [this] { ThreadTerminated(); };
}

TppBackgroundPrintManager::~TppBackgroundPrintManager()
{
    const TCriticalSectionGuard lock(FLock);
    // The queue's destructor serves the main thread until the worker has ended, which would call
    // ThreadTerminated on a manager that is being destroyed. The callback is therefore removed
    // first.
    FQueue->OnThreadTerminated = nullptr;
    FQueue.reset();
}

void TppBackgroundPrintManager::Print(TComponent* aProducer, TppPageRequest* aPageRequest, const QString& aDeviceType,
                                      const QString& aArchiveFileName, const QString& aTextFileName)
{
    const TCriticalSectionGuard lock(FLock);
    // A null producer passes this test and is refused by the request's constructor, with its own
    // message. The request is built in the caller's thread, so the snapshot is complete when Print
    // returns.
    if (aProducer && !dynamic_cast<TppCustomReport*>(aProducer))
        throw EBackgroundPrintError(
            QStringLiteral("TppBackgroundPrintManager.Print: Background printing not supported for ") +
            aProducer->ClassName());
    FQueue->Add(std::make_unique<TppBackgroundPrintRequest>(aProducer, aPageRequest, aDeviceType, aArchiveFileName,
                                                            aTextFileName));
}

void TppBackgroundPrintManager::Cancel()
{
    const TCriticalSectionGuard lock(FLock);
    FQueue->Flush();
}

int32_t TppBackgroundPrintManager::GetQueueSize()
{
    const TCriticalSectionGuard lock(FLock);
    return FQueue->GetSize();
}

// The value is kept here and handed to the queue, which gives its priority to each thread it
// creates.
void TppBackgroundPrintManager::SetThreadPriority(TThreadPriority aValue)
{
    const TCriticalSectionGuard lock(FLock);
    FThreadPriority = aValue;
    FQueue->SetThreadPriority(aValue);
}

void TppBackgroundPrintManager::ThreadTerminated()
{
    if (FQueue->GetExceptionRaised()) {
        // The message is copied and the error cleared before it is shown. While a handler or the
        // message box is open, the next worker may end and record its own error, which clearing
        // afterwards would wipe out.
        const QString message = FQueue->GetExceptionMessage();
        FQueue->ClearException();
        if (OnException)
            OnException(nullptr, EBackgroundPrintError(message));
        else
            MessageDlg(message, mtWarning, {mbOK}, 0);
    }
    if (OnThreadTerminated)
        OnThreadTerminated(nullptr);
    // The queue has already removed the finished request and started the next one, so a size of 0
    // means that nothing is printing or waiting.
    if (GetQueueSize() == 0 && OnAllThreadsTerminated)
        OnAllThreadsTerminated(nullptr);
}

// ---------------------------------------------------------------------------
// The program's manager

namespace {

// Holds the single manager, created on the first call as an empty pointer.
// RegisterBackgroundPrintClasses fills it, and until then BackgroundPrintManager returns null.
std::unique_ptr<TppBackgroundPrintManager>& ManagerInstance()
{
    static std::unique_ptr<TppBackgroundPrintManager> manager;
    return manager;
}

} // namespace

TppBackgroundPrintManager* BackgroundPrintManager()
{
    return ManagerInstance().get();
}

void RegisterBackgroundPrintClasses()
{
    // Registering again keeps the existing manager together with its queue and handlers.
    if (!ManagerInstance())
        ManagerInstance() = std::make_unique<TppBackgroundPrintManager>();
    TppProducer::SetBackgroundPrintProc([](TComponent* aProducer, TppPageRequest* aPageRequest,
                                           const QString& aDeviceType, const QString& aTextFileName,
                                           const QString& aArchiveFileName) {
        // The callback receives the text file name before the archive file name, while Print
        // expects the archive name first, so the two change places here. Both are strings, and the
        // compiler would not notice a mix-up.
        BackgroundPrintManager()->Print(aProducer, aPageRequest, aDeviceType, aArchiveFileName, aTextFileName);
    });
}
