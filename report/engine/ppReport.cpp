/*
 * Runs a banded report from bands to finished pages and exposes it to scripts. A job goes through
 * Print, which settles parameters and search criteria, then PrintToDevices, and RequestPage has
 * the engine generate a page that PageSent hands to the publisher. The engine's esInitialized
 * state decides whether earlier work counts as cached, and Reset and ResetFromPageNo are how
 * changes discard it. Search fields and the parameter list join and leave through the child
 * methods, while child reports pass resets, engine states and modified marks up to their parents.
 * The RTTI adapters at the end map script names onto these same methods.
 */
#include "report/engine/ppReport.h"

#include "platform/core/ComponentStream.h"
#include "report/engine/ppEngine.h"
#include "report/engine/ppParameter.h"
#include "platform/rtl/Threads.h"
#include "report/engine/ppSubRpt.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppFileDevice.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppDB.h"

// ---------------------------------------------------------------------------
// TppBandedReport

VELMIRA_CLASS_INFO(TppBandedReport, table) {}

TppBandedReport::TppBandedReport(TComponent* aOwner) : TppCustomReport(aOwner) {}

namespace {

// Maps a band type to the class AddBand instantiates. A type without a case yields nullptr, which
// AddBand turns into a refusal, so a new band type needs its own case here before it can be added.
TClass BandClassOf(TppBandType aBandType)
{
    switch (aBandType) {
    case btHeader: return TppHeaderBand::ClassInfo();
    case btTitle: return TppTitleBand::ClassInfo();
    case btColumnHeader: return TppColumnHeaderBand::ClassInfo();
    case btGroupHeader: return TppGroupHeaderBand::ClassInfo();
    case btDetail: return TppDetailBand::ClassInfo();
    case btGroupFooter: return TppGroupFooterBand::ClassInfo();
    case btColumnFooter: return TppColumnFooterBand::ClassInfo();
    case btSummary: return TppSummaryBand::ClassInfo();
    case btFooter: return TppFooterBand::ClassInfo();
    case btPageSummary: return TppPageSummaryBand::ClassInfo();
    case btPageStyle: return TppPageStyle::ClassInfo();
    default: return nullptr;
    }
}

} // namespace

// Creates one band and attaches it, or returns nullptr when that slot is taken, the type has no
// class, or a group band names a group that does not exist. With two groups the valid indexes are
// 0 and 1, so AddBand(btGroupHeader, 2) gives nullptr. For other band types aIndex matters only to
// the duplicate check.
TppBand* TppBandedReport::AddBand(TppBandType aBandType, int32_t aIndex)
{
    const bool groupBand = aBandType == btGroupHeader || aBandType == btGroupFooter;
    if (GetBand(aBandType, aIndex))
        return nullptr;
    TClass bandClass = BandClassOf(aBandType);
    if (!bandClass || (groupBand && (aIndex < 0 || aIndex >= GetGroupCount())))
        return nullptr;
    auto* band = dynamic_cast<TppBand*>(CreateNamedComponent(this, bandClass));
    if (!band)
        return nullptr;
    // A group band is attached to its group and the rest directly to the report, so a group band
    // added any other way would not be found through its group.
    if (groupBand) {
        if (auto* ofGroup = dynamic_cast<TppGroupBand*>(band))
            ofGroup->SetGroup(GetTheGroup(aIndex));
    } else {
        band->SetReport(this);
    }
    return band;
}

TppGroupHeaderBand* TppBandedReport::GetGroupHeaderBand(int32_t aIndex) const
{
    return BandOf<TppGroupHeaderBand>(btGroupHeader, aIndex);
}

TppGroupFooterBand* TppBandedReport::GetGroupFooterBand(int32_t aIndex) const
{
    return BandOf<TppGroupFooterBand>(btGroupFooter, aIndex);
}

// Looks the detail band up and makes it when missing, so a call can change the report. A caller
// that only wants to know whether one exists should use BandOf instead.
TppDetailBand* TppBandedReport::GetDetailBand()
{
    if (auto* band = BandOf<TppDetailBand>(btDetail))
        return band;
    return dynamic_cast<TppDetailBand*>(AddBand(btDetail));
}

// Brings the report to the least it needs for a run: some bands, a detail band, and a header and
// footer for each group. Running it again adds nothing, because each step first checks what is
// there.
void TppBandedReport::ValidateBands()
{
    if (GetBandCount() == 0)
        CreateDefaultBands();
    // Called for its side effect: it adds a detail band when the existing or default bands include
    // none.
    GetDetailBand();
    for (int32_t i = 0; i < GetGroupCount(); ++i) {
        if (!GetTheGroup(i)->GetHeaderBand())
            AddBand(btGroupHeader, i);
        if (!GetTheGroup(i)->GetFooterBand())
            AddBand(btGroupFooter, i);
    }
}

// Bands are completed before the inherited step, so the job starts with its detail and group bands
// already in place.
void TppBandedReport::StartJob()
{
    ValidateBands();
    inherited::StartJob();
}

// ---------------------------------------------------------------------------
// TppReport

VELMIRA_CLASS_INFO(TppReport, table)
{
    // The quoted strings are the published names, and other code relies on them: DefineProperties
    // sets BeforeAutoSearchDialogCreate through its name, so a rename here has to be made there
    // too.
    table.Property("CachePages", &TppReport::GetCachePages, &TppReport::SetCachePages).Default(false);
    table.Property("OutlineSettings", &TppReport::GetOutlineSettings, &TppReport::SetOutlineSettings);
    table.Property("ThumbnailSettings", &TppReport::GetThumbnailSettings, &TppReport::SetThumbnailSettings);
    table.Property("ParametersEditor", &TppReport::GetParametersEditor, &TppReport::SetParametersEditor);
    table.Property("AfterAutoSearchDialogCreate", &TppReport::AfterAutoSearchDialogCreate,
                   &TppReport::AfterAutoSearchDialogCreate)
        .TypeName("TNotifyEvent");
    table.Property("AfterOpenDataPipelines", &TppReport::AfterOpenDataPipelines, &TppReport::AfterOpenDataPipelines)
        .TypeName("TNotifyEvent");
    table.Property("BeforeAutoSearchDialogCreate", &TppReport::BeforeAutoSearchDialogCreate,
                   &TppReport::BeforeAutoSearchDialogCreate)
        .TypeName("TNotifyEvent");
    table.Property("BeforeOpenDataPipelines", &TppReport::BeforeOpenDataPipelines, &TppReport::BeforeOpenDataPipelines)
        .TypeName("TNotifyEvent");
    table.Property("OnAutoSearchDialogClose", &TppReport::OnAutoSearchDialogClose, &TppReport::OnAutoSearchDialogClose)
        .TypeName("TNotifyEvent");
    table.Property("OnGetAutoSearchValues", &TppReport::OnGetAutoSearchValues, &TppReport::OnGetAutoSearchValues)
        .TypeName("TNotifyEvent");
    table.Property("OnInitializeParameters", &TppReport::OnInitializeParameters, &TppReport::OnInitializeParameters)
        .TypeName("TppReportInitializeEvent");
    table.Property("OnLoadTemplate", &TppReport::OnLoadTemplate, &TppReport::OnLoadTemplate).TypeName("TNotifyEvent");
    table.Property("OnOutlineNodeCreate", &TppReport::OnOutlineNodeCreate, &TppReport::OnOutlineNodeCreate)
        .TypeName("TppOutlineNodeCreateEvent");
}

// Sets up the cache manager and connects it to the engine, if there is one, through four
// callbacks. The callbacks capture this report and read FCacheManager when they run, so the
// manager has to exist for as long as the engine can call them.
TppReport::TppReport(TComponent* aOwner)
    : TppBandedReport(aOwner), FOutlineSettings(std::make_unique<TppOutlineReportSettings>(this)),
      FThumbnailSettings(std::make_unique<TppThumbnailSettings>(this))
{
    FCacheManager = new TppCacheManager(this);
    if (TppCustomEngine* engine = GetEngine()) {
        engine->OnResetCache = [this](TObject*) { FCacheManager->ResetCache(); };
        // Reading passes one less than the engine's page number and writing passes the number
        // itself: at page 5, ReadCache gets 4 and WriteCache gets 5. Keep the two in step when
        // either changes.
        engine->OnReadCache = [this](TObject*) { FCacheManager->ReadCache(GetEngine()->GetAbsolutePageNo() - 1); };
        engine->OnWriteCache = [this](TObject*) { FCacheManager->WriteCache(GetEngine()->GetAbsolutePageNo()); };
        engine->OnGetLastPageCached = [this](TObject*, int32_t& aLastPageCached) {
            aLastPageCached = FCacheManager->GetCachePageCount();
        };
        engine->AddEventNotify(this);
    }
    // The current event set is read, extended and written back, so subscriptions made by the base
    // classes survive. EventNotify depends on these three: without them, parameter changes and the
    // engine's pipeline events would not be handled there. The ids are cast to uint8_t, so they
    // must lie within 0 to 255.
    TppEvents events = GetEventNotifies();
    for (const int32_t event : {ppevParameterValueChange, ppevBeforeOpenDataPipelines, ppevAfterOpenDataPipelines})
        events.Include(static_cast<uint8_t>(event));
    SetEventNotifies(events);
}

TppReport::~TppReport()
{
    Release();
}

// Releases here while the object is still whole. By the time the destructor body runs, the parts
// belonging to derived classes are gone, and virtual calls no longer reach them.
void TppReport::BeforeDestruction()
{
    Release();
    inherited::BeforeDestruction();
}

// Shared teardown for BeforeDestruction and the destructor. FReleased makes the second call a
// no-op, so the parameter list is not deleted twice and the code module is told only once.
void TppReport::Release()
{
    if (FReleased)
        return;
    FReleased = true;
    // The code module is told first, while the search fields and parameters it may refer to still
    // exist.
    TriggerCodeModuleDestroy();
    FreeAutoSearchDialog();
    FreeAutoSearchFields();
    delete FParameters;
}

// Makes the parameter list on first use. Nothing here assigns FParameters: SetParent leads to
// AddChild, where TakeParameters stores the list and subscribes to it. Code that must not create a
// list tests FParameters directly, as FindUserObject and ResolvePipelineReferences do.
TppParameterList* TppReport::GetParameters()
{
    if (!FParameters) {
        auto* list =
            dynamic_cast<TppParameterList*>(CreateNamedComponent(this, TppParameterList::ClassInfo()));
        list->SetParent(this);
    }
    return FParameters;
}

// Copies the contents of aValue into the report's own list, which is made first if needed. The
// report does not adopt the object passed in.
void TppReport::SetParameters(TppParameterList* aValue)
{
    GetParameters()->Assign(aValue);
}

// Claims aChild if it is a parameter list and returns whether it did, so AddChild and InsertChild
// know when to fall through to the inherited handling. A report holds one list at a time, so a
// different one replaces and deletes the current list, while passing the same one again changes
// nothing.
bool TppReport::TakeParameters(TppRelative* aChild)
{
    auto* list = dynamic_cast<TppParameterList*>(aChild);
    if (!list)
        return false;
    if (list != FParameters) {
        // The old list goes before the new pointer is stored. A RemoveChild call arising from the
        // deletion then still matches FParameters and clears it, and the assignment that follows
        // sets the new value.
        delete FParameters;
        FParameters = list;
        FParameters->AddEventNotify(this);
    }
    return true;
}

// Claims aChild if it is a search field and inserts it at a position clamped to the list: with
// three fields, position 7 appends at 3 and -1 becomes 0. The list holds plain pointers, and
// AddNotify is paired with RemoveNotify in RemoveChild. Reset follows because output produced
// under the old criteria no longer applies.
bool TppReport::TakeAutoSearchField(int32_t aPosition, TppRelative* aChild)
{
    auto* field = dynamic_cast<TppAutoSearchField*>(aChild);
    if (!field)
        return false;
    AddNotify(field);
    const auto count = static_cast<int32_t>(FAutoSearchFields.size());
    FAutoSearchFields.insert(FAutoSearchFields.begin() + std::clamp(aPosition, 0, count), field);
    Reset();
    return true;
}

// Offers the child to the parameter list first, then to the search fields, and only then to the
// base class. Passing the current field count as position means a new field is appended.
void TppReport::AddChild(TppRelative* aChild)
{
    if (!TakeParameters(aChild) && !TakeAutoSearchField(GetAutoSearchFieldCount(), aChild))
        inherited::AddChild(aChild);
}

void TppReport::InsertChild(int32_t aPosition, TppRelative* aChild)
{
    if (!TakeParameters(aChild) && !TakeAutoSearchField(aPosition, aChild))
        inherited::InsertChild(aPosition, aChild);
}

// Searches the fields first, then the parameter list, then asks the base class. Each kind has its
// own numbering, so the parameter list and the first search field both answer 0, and an index
// means something only together with the kind of child.
int32_t TppReport::IndexOfChild(const TppRelative* aChild) const
{
    if (auto found = std::find(FAutoSearchFields.begin(), FAutoSearchFields.end(), aChild);
        found != FAutoSearchFields.end())
        return static_cast<int32_t>(found - FAutoSearchFields.begin());
    return aChild && aChild == FParameters ? 0 : inherited::IndexOfChild(aChild);
}

// Detaches a child without deleting it and returns the index it had. This is the counterpart of
// the two Take methods: a search field loses its notification and causes a Reset, and the
// parameter list loses its event subscription.
int32_t TppReport::RemoveChild(TppRelative* aChild)
{
    if (auto found = std::find(FAutoSearchFields.begin(), FAutoSearchFields.end(), aChild);
        found != FAutoSearchFields.end()) {
        const auto index = static_cast<int32_t>(found - FAutoSearchFields.begin());
        RemoveNotify(aChild);
        FAutoSearchFields.erase(found);
        Reset();
        return index;
    }
    // The null test is needed because FParameters may itself be null. A null child would otherwise
    // count as a match, and the next line would dereference it.
    if (!aChild || aChild != FParameters)
        return inherited::RemoveChild(aChild);
    FParameters->RemoveEventNotify(this);
    FParameters = nullptr;
    return 0;
}

// Adds the parameter list after the inherited children. It tests the field instead of calling
// GetParameters, so walking the children does not create an empty list.
void TppReport::GetChildren(const TppGetChildProc& aProc, TComponent* aRoot)
{
    inherited::GetChildren(aProc, aRoot);
    if (FParameters)
        aProc(FParameters);
}

// Relays two kinds of event. A changed parameter value is sent on to the report's own listeners,
// with the parameter still named as the sender. The pipeline events are acted on only when they
// come from this report's engine, so the same event from another communicator does not fire the
// handlers.
void TppReport::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    if (aEventID == ppevParameterValueChange && dynamic_cast<TppParameter*>(aCommunicator))
        SendEventNotify(aCommunicator, ppevParameterValueChange, nullptr);
    if (aCommunicator != GetEngine())
        return;
    if (aEventID == ppevBeforeOpenDataPipelines)
        DoBeforeOpenDataPipelines();
    else if (aEventID == ppevAfterOpenDataPipelines)
        DoAfterOpenDataPipelines();
}

void TppReport::DoBeforeOpenDataPipelines()
{
    if (BeforeOpenDataPipelines)
        BeforeOpenDataPipelines(this);
    SendEventNotify(this, ppevBeforeOpenDataPipelines, nullptr);
}

void TppReport::DoAfterOpenDataPipelines()
{
    if (AfterOpenDataPipelines)
        AfterOpenDataPipelines(this);
    SendEventNotify(this, ppevAfterOpenDataPipelines, nullptr);
}

void TppReport::DoOnLoadTemplate()
{
    if (OnLoadTemplate)
        OnLoadTemplate(this);
}

// Copies only the load handler from another report, and leaves the current one alone when the
// source is not a TppReport.
void TppReport::TakeLoadTemplateHandler(TppCustomReport* aSource)
{
    if (auto* source = dynamic_cast<TppReport*>(aSource))
        OnLoadTemplate = source->OnLoadTemplate;
}

namespace {

// Code modules run where the application's forms live: a worker generating
// pages hands them to the main thread and waits.
void OnMainThread(const std::function<void()>& aCall)
{
    // Synchronize blocks the worker until the call has finished, which is why the lambdas may
    // capture the report by plain pointer. It also means the main thread must not be waiting for
    // this worker at that moment, or neither can go on.
    if (ppInMainThread() && !TThread::IsMainThread())
        TThread::Synchronize(nullptr, aCall);
    else
        aCall();
}

} // namespace

void TppReport::TriggerCodeModuleAfterPrint()
{
    OnMainThread([this] { inherited::TriggerCodeModuleAfterPrint(); });
}

void TppReport::TriggerCodeModuleBeforePrint()
{
    OnMainThread([this] { inherited::TriggerCodeModuleBeforePrint(); });
}

void TppReport::TriggerCodeModuleCreate()
{
    OnMainThread([this] { inherited::TriggerCodeModuleCreate(); });
}

void TppReport::TriggerCodeModuleDestroy()
{
    OnMainThread([this] { inherited::TriggerCodeModuleDestroy(); });
}

namespace {

// The child reports of every subreport below the report.
std::vector<TppCustomReport*> ChildReports(const TppCustomReport* aReport)
{
    std::vector<TppComponent*> subReports;
    aReport->GetSubReports(subReports);
    std::vector<TppCustomReport*> children;
    for (TppComponent* subReport : subReports)
        children.push_back(ppSubReportChild(subReport));
    return children;
}

// Asks one yes-or-no group setting, given as a member function pointer, of each group in the child
// reports and stops at the first yes. HasEmailGroups and HasNewFileGroups share it, so both cover
// the same set of reports.
bool AnyChildGroup(const TppCustomReport* aReport, bool (TppGroupFileSettings::*aAsks)() const)
{
    for (TppCustomReport* child : ChildReports(aReport))
        for (int32_t i = 0; i < child->GetGroupCount(); ++i)
            if ((child->GetTheGroup(i)->GetGroupFileSettings()->*aAsks)())
                return true;
    return false;
}

} // namespace

// Closes the pipelines of this report's engine and of the child reports' engines. The request is
// dropped, not postponed, while printing, since the engines are still reading from them then.
void TppReport::CloseDataPipelines()
{
    if (GetPrinting())
        return;
    if (GetEngine())
        GetEngine()->CloseDataPipelines();
    for (TppCustomReport* child : ChildReports(this))
        if (child->GetEngine())
            child->GetEngine()->CloseDataPipelines();
}

bool TppReport::HasEmailGroups()
{
    return inherited::HasEmailGroups() || AnyChildGroup(this, &TppGroupFileSettings::GetEmailFile);
}

bool TppReport::HasNewFileGroups()
{
    return inherited::HasNewFileGroups() || AnyChildGroup(this, &TppGroupFileSettings::GetNewFile);
}

// Finds a pipeline by user name. The list is made on the first call and kept, so later calls
// refresh it before searching; without that, pipelines added or removed in between would be missed
// or found wrongly.
TppDataPipeline* TppReport::GetDataPipeline(const QString& aUserName)
{
    if (FAvailableDataPipelines)
        FAvailableDataPipelines->Refresh();
    else
        FAvailableDataPipelines = std::make_unique<TppDataPipelineList>(this);
    return FAvailableDataPipelines->GetPipelineForName(aUserName);
}

// Parameters are tried before the inherited search, so a parameter hides another object with the
// same user name. The loop condition tests FParameters, so a report without parameters goes
// straight to the base class.
TppCommunicator* TppReport::FindUserObject(const QString& aUserName)
{
    for (int32_t i = 0; FParameters && i < FParameters->GetCount(); ++i)
        if (ppSameText(FParameters->GetParameterForIndex(i)->GetUserName(), aUserName))
            return FParameters->GetParameterForIndex(i);
    return inherited::FindUserObject(aUserName);
}

// Prepares parameters before a run and returns false if someone cancelled. The code module is
// created before the event goes out, so its handlers can take part.
bool TppReport::InitializeParameters()
{
    if (FParameters) {
        FParameters->InitializeForReport(this);
        // The dialog flag is only ever switched on here: a parameter with auto search forces the
        // dialog, while the absence of one leaves the user's setting as it was.
        SetShowAutoSearchDialog(GetShowAutoSearchDialog() || FParameters->ContainsAutoSearch());
    }
    TriggerCodeModuleCreate();
    bool cancel = false;
    if (OnInitializeParameters)
        OnInitializeParameters(this, cancel);
    TraParamList params;
    params.AddParam(QStringLiteral("aCancel"), daBoolean, true);
    // The event parameter points at the local variable, so a listener that writes aCancel changes
    // the return value directly. Listeners run after the OnInitializeParameters handler and see
    // its answer, which they can still overturn.
    params.CreateValuePointer(0, &cancel);
    SendEventNotify(this, ppevInitializeParameters, &params);
    return !cancel;
}

// Compares the value read back after the inherited setter, not the argument, so a setter that
// leaves the id unchanged causes no language switch. LanguageChanged is also held back while the
// report is being read or loaded.
void TppReport::SetLanguageID(const QString& aValue)
{
    const QString previous = GetLanguageID();
    inherited::SetLanguageID(aValue);
    if (GetLanguageID() != previous && !ReadingOrLoading())
        LanguageChanged();
}

// Runs the parameter and search steps, then prints if both were accepted. While FPrintCalled is
// set, DisplayAutoSearchDialog leaves its dialog alive and does not fire OnGetAutoSearchValues;
// both jobs fall to this method. The event can then fire even when no dialog was shown, as long as
// there are fields and the engine is not yet initialized.
void TppReport::Print()
{
    if (!InitializeParameters())
        return;
    FPrintCalled = true;
    bool accepted = false;
    try {
        accepted = DisplayAutoSearchDialog();
        if (accepted && GetEngine() && !GetEngine()->GetState().Contains(esInitialized) &&
            !FAutoSearchFields.empty())
            DoAutoSearchEvent(OnGetAutoSearchValues, ppevGetAutoSearchValues);
    } catch (...) {
        // Both the dialog and the flag must be put back before the exception leaves. A flag left
        // set would make a later direct call of DisplayAutoSearchDialog skip its values event and
        // keep its dialog.
        FreeAutoSearchDialog();
        FPrintCalled = false;
        throw;
    }
    // The dialog is freed before printing starts, and also when the user declined.
    FreeAutoSearchDialog();
    FPrintCalled = false;
    if (accepted)
        inherited::Print();
}

void TppReport::PrintToDevices()
{
    TppCustomEngine* engine = GetEngine();
    // A code module may change the report between jobs: no page of the last
    // run is taken for this one.
    if (engine && GetCodeModule())
        engine->Reset();
    GetPublisher()->SetCachePages(FCachePages);
    // A fresh run starts every child report afresh too: a body keeps the
    // pages and positions of the last run otherwise.
    if (engine && !engine->GetState().Contains(esInitialized) && !engine->GetStopPrinting())
        for (TppCustomReport* child : ChildReports(this))
            if (child->GetEngine())
                child->GetEngine()->Reset();
    inherited::PrintToDevices();
}

std::unique_ptr<TppCustomPrintDialog> TppReport::CreatePrintDialog()
{
    std::unique_ptr<TppCustomPrintDialog> dialog = inherited::CreatePrintDialog();
    if (dialog) {
        // Both questions also cover groups in child reports, through the overrides in this class.
        // Open-file is offered only when no group starts a new file.
        dialog->SetAllowEmail(HasEmailGroups());
        dialog->SetAllowOpenFile(!HasNewFileGroups());
    }
    return dialog;
}

void TppReport::DoOnFileDeviceCreate(TppDevice* aDevice)
{
    // A report that marks bands to save chooses its own lines: the text
    // file writes those, not the device's default bands.
    auto* file = dynamic_cast<TppFileDevice*>(aDevice);
    if (file && ppInheritsFromName(aDevice, "TppTextFileDevice"))
        for (int32_t i = 0; i < GetBandCount(); ++i)
            if (GetTheBand(i)->GetSave()) {
                // One saved band is enough to clear the defaults. This is done before the
                // inherited step, so bands set during that step are not wiped out again. The
                // device class is matched by name, which spares this file the text device's
                // header.
                file->SetDefaultBands({});
                break;
            }
    inherited::DoOnFileDeviceCreate(aDevice);
}

// Generates the requested page. The inherited step runs for whatever it is given; the rest needs a
// real page request and an engine.
void TppReport::RequestPage(TObject* Sender, TObject* aPageRequest)
{
    inherited::RequestPage(Sender, aPageRequest);
    auto* request = dynamic_cast<TppPageRequest*>(aPageRequest);
    TppCustomEngine* engine = GetEngine();
    if (!request || !engine)
        return;
    // The destructor of this guard clears the printing flag on every way out, including
    // exceptions. It is set up before SetPrinting(true), so nothing can leave the report marked as
    // printing, a state in which Reset keeps the old outline and SetCachePages ignores changes.
    struct TPrinting {
        TppReport* Report;
        ~TPrinting() { Report->SetPrinting(false); }
    } printing{this};
    // The outline is started over only for a fresh run. For a cached report it has to stay,
    // because it describes pages that will not be generated again.
    if (!IsCached())
        GetOutline()->Initialize();
    SetPrinting(true);
    TppPage* page = engine->GetPage();
    page->SetPrinterSetup(GetPrinterSetup());
    page->SetProducer(this);
    // If the page's setup still differs in its printer definition after the assignment, the
    // published pages and the engine's progress are dropped before the new page is generated.
    if (page->GetPrinterSetup() && !page->GetPrinterSetup()->IsPrinterDefEqual(GetPrinterSetup())) {
        GetPublisher()->Clear();
        engine->Reset();
    }
    try {
        engine->RequestPage(request);
    } catch (...) {
        // Both printing flags are lowered before the engine is reset, so the reset does not find a
        // job in progress. The exception is then passed on to the caller.
        engine->SetPrinting(false);
        SetPrinting(false);
        engine->Reset();
        throw;
    }
    if (engine->GetStopPrinting()) {
        SetPrinting(false);
        engine->Reset();
    }
    // Generation that finishes with no pages at all ends the job through Cancel when the
    // ndBlankPage behavior is set.
    if (engine->GetGenerateCompleted() && engine->GetAbsolutePageCount() == 0 &&
        GetNoDataBehaviors().Contains(ndBlankPage))
        Cancel();
}

void TppReport::PageSent(TObject*)
{
    if (TppCustomEngine* engine = GetEngine())
        GetPublisher()->ReceivePage(engine->GetPage());
}

// Stops the engine and passes the request to the report currently active, if that is another one.
// Comparing with this prevents endless recursion, and TppChildReport::Cancel keeps the other half
// of the bargain by not calling back into a TppReport parent.
void TppReport::Cancel()
{
    inherited::Cancel();
    if (FActiveReport && FActiveReport != this)
        FActiveReport->Cancel();
    if (TppCustomEngine* engine = GetEngine())
        engine->SetStopPrinting(true);
}

// The outline is dropped so that GetOutline builds a new one on its next call. During printing it
// is kept, since it is still being filled.
void TppReport::Reset()
{
    inherited::Reset();
    if (!GetPrinting())
        FOutline.reset();
}

// Builds the outline on first use. The report and the node callback are set before Initialize, so
// the outline is already connected when it starts.
TppOutline* TppReport::GetOutline()
{
    if (!FOutline) {
        FOutline = std::make_unique<TppOutline>(nullptr);
        FOutline->SetReport(this);
        FOutline->OnOutlineNodeCreate = [this](TObject* aNodeCreator, TppOutlineNode* aNode, bool& aAccept) {
            DoOnOutlineNodeCreate(aNodeCreator, aNode, aAccept);
        };
        FOutline->Initialize();
    }
    return FOutline.get();
}

void TppReport::GenerateOutlineDrawCommand()
{
    if (FOutlineSettings->GetEnabled())
        GetOutline()->GenerateDrawCommand();
}

// Lets listeners and then the event handler accept or refuse an outline node. The aAccept
// reference is bound straight into the parameter list, so the handler sees the listeners' answer
// and has the last word. This is the reverse of the order in InitializeParameters.
void TppReport::DoOnOutlineNodeCreate(TObject* aNodeCreator, TppOutlineNode* aNode, bool& aAccept)
{
    TraParamList params;
    params.AddParam(QStringLiteral("NodeCreator"), daClass, false, false, QString(), TObject::ClassInfo());
    params.AddParam(QStringLiteral("Node"), daClass, false, false, QString(), TppOutlineNode::ClassInfo());
    params.AddParam(QStringLiteral("Accept"), daBoolean, true);
    // These copies are needed because a class parameter is bound by the address of a TObject
    // pointer. A listener that replaces one changes only the copy; the handler below still gets
    // the original node.
    TObject* creator = aNodeCreator;
    TObject* node = aNode;
    params.CreateValuePointer(0, &creator);
    params.CreateValuePointer(1, &node);
    params.CreateValuePointer(2, &aAccept);
    SendEventNotify(this, ppevOutlineNodeCreate, &params);
    if (OnOutlineNodeCreate)
        OnOutlineNodeCreate(aNodeCreator, aNode, aAccept);
}

// Tells each pipeline about the start, giving it the full list, before the inherited step runs.
// Only the report's own pipeline is then moved to its first record, and only if it is active.
void TppReport::StartOfMainReport()
{
    std::vector<TppDataPipeline*> pipelines;
    GetDataPipelines(pipelines);
    for (TppDataPipeline* pipeline : pipelines)
        pipeline->StartOfMainReport(pipelines);
    inherited::StartOfMainReport();
    TppDataPipeline* pipeline = GetDataPipeline();
    if (pipeline && pipeline->GetActive()) {
        // The record flags of the last run are cleared before First, so an old last-record or
        // no-records mark is not mistaken for the state of this run.
        pipeline->ExcludeState({ppdaFirstRecord, ppdaLastRecord, ppdaNoRecords});
        pipeline->First();
    }
}

// Discards cached pages first and engine progress second, both from the same page number, so the
// two do not disagree about where generation resumes.
void TppReport::ResetFromPageNo(int32_t aAbsolutePageNo)
{
    FCacheManager->DumpCache(aAbsolutePageNo);
    if (TppCustomEngine* engine = GetEngine())
        engine->ResetFromPageNo(aAbsolutePageNo);
}

// Expands or collapses the subreports whose report is a TppChildReport; others are left alone.
// Expansion changes the layout, so pages are thrown away from page 1 and the publisher's devices
// are reset to match.
void TppReport::SetDrillDownsExpanded(bool aValue)
{
    std::vector<TppComponent*> subReports;
    GetSubReports(subReports);
    for (TppComponent* component : subReports)
        if (auto* subReport = dynamic_cast<TppSubReport*>(component);
            subReport && dynamic_cast<TppChildReport*>(subReport->GetReport()))
            subReport->SetExpandAll(aValue);
    ResetFromPageNo(1);
    GetPublisher()->ResetDevices();
}

bool TppReport::IsCached() const
{
    return GetEngine() && GetEngine()->GetState().Contains(esInitialized);
}

// A change during printing is silently ignored, and setting the same value neither marks the
// report modified nor discards its pages.
void TppReport::SetCachePages(bool aValue)
{
    if (GetPrinting() || aValue == FCachePages)
        return;
    FCachePages = aValue;
    SetModified(true);
    Reset();
}

QString TppReport::GetCaption()
{
    const QString name = GetDataPipeline() ? GetDataPipeline()->GetUserName() : ppLoadStr(1134);
    return ppLoadStr(1040) + QStringLiteral(": ") + name;
}

// Climbs the chain of parents to the top. A report without a parent is its own main report, so the
// result is not null, and callers compare it with this to find out whether they are nested.
TppCustomReport* TppReport::GetMainReport()
{
    return GetParentReport() ? GetParentReport()->GetMainReport() : this;
}

void TppReport::ESExclude(const TppEngineStates& aStates)
{
    if (GetEngine())
        GetEngine()->ESExclude(aStates);
}

void TppReport::ESInclude(const TppEngineStates& aStates)
{
    if (GetEngine())
        GetEngine()->ESInclude(aStates);
}

// Accepts names that are no longer published. Each reader has to consume its value even when it is
// thrown away, because the stream would otherwise stand in the middle of that value when the next
// property is read.
void TppReport::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    // Properties of older report files: read, never written.
    aFiler->DefineProperty(QStringLiteral("AllowPrintCancel"), [](TReader* r) { r->ReadBoolean(); }, nullptr, false);
    aFiler->DefineProperty(QStringLiteral("DataSource"), [this](TReader* r) { FDataSource = r->ReadIdent(); }, nullptr,
                           false);
    aFiler->DefineProperty(
        QStringLiteral("OnPrintingComplete"), [this](TReader* r) { FOnPrintingComplete = r->ReadIdent(); }, nullptr,
        false);
    aFiler->DefineProperty(
        QStringLiteral("Orientation"),
        [this](TReader* r) {
            // The orientation is only remembered here and applied in Convert, where the file's
            // version number is known.
            FOldLandscape = r->ReadIdent() == QStringLiteral("poLandscape");
            FHasOldOrientation = true;
        },
        nullptr, false);
    aFiler->DefineProperty(QStringLiteral("NoDataPages"), [this](TReader* r) { SetPageLimit(r->ReadInteger()); },
                           nullptr, false);
    aFiler->DefineProperty(QStringLiteral("PreviewPages"), [](TReader* r) { r->ReadInteger(); }, nullptr, false);
    aFiler->DefineProperty(QStringLiteral("RowSpacing"), [this](TReader* r) { FRowSpacing = static_cast<float>(r->ReadFloat()); },
                           nullptr, false);
    aFiler->DefineProperty(QStringLiteral("SuppressFormFeed"), [](TReader* r) { r->ReadBoolean(); }, nullptr, false);
    aFiler->DefineProperty(QStringLiteral("Viewer"), [](TReader* r) { r->ReadIdent(); }, nullptr, false);
    // The handler older reports named before the dialog is made: the
    // stream root's published method of that name, or nothing.
    aFiler->DefineProperty(
        QStringLiteral("OnAutoSearchDialogCreate"),
        [this](TReader* r) {
            const QString name = r->ReadIdent();
            const TMethod method = r->GetRoot() ? ppGetMethod(r->GetRoot(), name) : TMethod{};
            if (method.Assigned())
                ppSetMethodProp(this, QStringLiteral("BeforeAutoSearchDialogCreate"), method);
        },
        nullptr, false);
}

// Brings older reports up to date after the inherited conversion. The two limits are independent:
// a version 1200 file with a stored orientation gets both steps, while a version 5000 file only
// has its outline switched off.
void TppReport::Convert(int32_t aVersionNo)
{
    inherited::Convert(aVersionNo);
    if (aVersionNo < 1270 && FHasOldOrientation)
        GetPrinterSetup()->SetOrientation(FOldLandscape ? poLandscape : poPortrait);
    // Reports from before the outline existed open without one.
    if (aVersionNo < 6100)
        FOutlineSettings->SetEnabled(false);
}

// Moves a loaded report's contents into this one. The parameter list is not copied but moved,
// component ownership included, so the source ends up without it. A source that is not a TppReport
// gets only the inherited transfer.
void TppReport::Transfer(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppReport*>(aSource);
    if (TppParameterList* parameters = source ? source->FParameters : nullptr) {
        if (parameters->GetOwner() != GetOwner()) {
            // The list leaves its old owner before the new one takes it. With two owners, each
            // would try to free it.
            if (parameters->GetOwner())
                parameters->GetOwner()->RemoveComponent(parameters);
            if (GetOwner())
                GetOwner()->InsertComponent(parameters);
        }
        // SetParent brings the list in through TakeParameters, which deletes the list this report
        // had until now.
        parameters->SetParent(this);
    }
    inherited::Transfer(aSource);
    if (!source)
        return;
    // Cached pages show the old contents, so they go before the settings change. FCachePages is
    // then written directly, which avoids the modified mark and the Reset that SetCachePages would
    // add.
    FCacheManager->ResetCache();
    FCachePages = source->FCachePages;
    SetShowAutoSearchDialog(source->GetShowAutoSearchDialog());
    OnLoadTemplate = source->OnLoadTemplate;
    FDataSource = source->FDataSource;
    // Not among what the report hands over by name, but a template that
    // stores it would otherwise lose it on every load.
    FParametersEditor = source->FParametersEditor;
    FOutlineSettings->Assign(source->FOutlineSettings.get());
    FThumbnailSettings->Assign(source->FThumbnailSettings.get());
}

// Reset also drops the built outline unless the report is printing, so the next GetOutline starts
// from the changed settings.
void TppReport::iOutlineSettingsChanged()
{
    SetModified(true);
    Reset();
}

// ---------------------------------------------------------------------------
// TppChildReport

VELMIRA_CLASS_INFO(TppChildReport, table) {}

QString TppChildReport::GetCaption()
{
    auto* subReport = dynamic_cast<TppSubReport*>(GetParent());
    return subReport ? subReport->GetCaption() : QString();
}

// Builds a key from the subreport's count, padded with spaces on the left to eight characters,
// followed by the key of the report the subreport sits in. A count of 3 inside a child whose own
// subreport counts 12 gives "       3|      12|" and then the outer report's key. Without a
// subreport as parent the key is empty.
QString TppChildReport::GetReportKey()
{
    auto* subReport = dynamic_cast<TppSubReport*>(GetParent());
    if (!subReport)
        return QString();
    // The qualified call asks for the report that contains the subreport. The subreport's own
    // GetReport returns the child report it holds, which would lead straight back here.
    TppCustomReport* bandReport = subReport->TppComponent::GetReport();
    return QStringLiteral("%1|").arg(subReport->GetCount(), 8) + (bandReport ? bandReport->GetReportKey() : QString());
}

// Subreport names are made unique across the whole main report, so two child reports cannot both
// name one the same. Names of other components only have to be unique within this child.
QString TppChildReport::GetUniqueUserName(TComponent* aComponent)
{
    TppCustomReport* main = GetMainReport();
    if (main && main != this && ppInheritsFromName(aComponent, "TppSubReport"))
        return main->GetUniqueUserName(aComponent);
    return inherited::GetUniqueUserName(aComponent);
}

void TppChildReport::PrinterSetupChanged()
{
    inherited::PrinterSetupChanged();
    CheckParentPrinterSetup();
}

// After a transfer the child no longer counts as a separately saved template, which lets
// SetModified reach the parent. The printer setup may have changed as well, so it is compared with
// the parent's again.
void TppChildReport::Transfer(TPersistent* aSource)
{
    inherited::Transfer(aSource);
    SetSaveAsTemplate(false);
    if (dynamic_cast<TppChildReport*>(aSource))
        CheckParentPrinterSetup();
}

// Withdraws the subreport's claim to use its parent's printer setup once the two setups differ. It
// works in one direction only: setups that become equal again do not switch the claim back on.
void TppChildReport::CheckParentPrinterSetup()
{
    auto* subReport = dynamic_cast<TppSubReport*>(GetParent());
    TppCustomReport* parent = GetParentReport();
    if (subReport && parent && subReport->GetParentPrinterSetup() &&
        !GetPrinterSetup()->IsEqual(parent->GetPrinterSetup()))
        subReport->SetParentPrinterSetup(false);
}

// Keeps the link between subreport and child report the same from both ends. The old parent has to
// be read before the inherited call replaces it, and it is cleared only if it really changes, so
// setting the same parent again does not cut the link.
void TppChildReport::SetParent(TppRelative* aValue)
{
    auto* old = dynamic_cast<TppSubReport*>(GetParent());
    inherited::SetParent(aValue);
    if (old && old != aValue)
        old->SetReportProperty(nullptr);
    if (auto* subReport = dynamic_cast<TppSubReport*>(aValue))
        subReport->SetReportProperty(this);
}

// Applies the change to this report's engine and then passes it upward, so a nested child's state
// change reaches each report above it. ESInclude mirrors this.
void TppChildReport::ESExclude(const TppEngineStates& aStates)
{
    if (GetEngine())
        GetEngine()->ESExclude(aStates);
    if (GetParentReport())
        GetParentReport()->ESExclude(aStates);
}

void TppChildReport::ESInclude(const TppEngineStates& aStates)
{
    if (GetEngine())
        GetEngine()->ESInclude(aStates);
    if (GetParentReport())
        GetParentReport()->ESInclude(aStates);
}

// Calls the TppProducer version directly and skips the classes in between. The request then climbs
// through parents that are child reports and stops below a TppReport: that one cancels its active
// report itself, and calling it from here would send the two round in circles.
void TppChildReport::Cancel()
{
    TppProducer::Cancel();
    if (GetEngine())
        GetEngine()->SetStopPrinting(true);
    if (GetParentReport() && !dynamic_cast<TppReport*>(GetParentReport()))
        GetParentReport()->Cancel();
}

// Hands the reset to the main report, since a nested report is generated as part of it. Only a
// child standing on its own resets itself.
void TppChildReport::Reset()
{
    TppCustomReport* main = GetMainReport();
    if (main && main != this)
        main->Reset();
    else
        inherited::Reset();
}

// A child saved as its own template keeps its changes to itself. Otherwise the parent is marked
// too, because the child is stored within it.
void TppChildReport::SetModified(bool aValue)
{
    inherited::SetModified(aValue);
    if (GetParentReport() && !GetSaveAsTemplate())
        GetParentReport()->SetModified(aValue);
}

void TppChildReport::ProcessMessages()
{
    TppCustomReport* main = GetMainReport();
    if (main && main != this)
        main->ProcessMessages();
    else
        inherited::ProcessMessages();
}

// ---------------------------------------------------------------------------
// Adapters

namespace {

// Each band getter under its short name; the long name adds "Band".
const std::vector<std::pair<const char*, TppBandType>>& BandNames()
{
    static const std::vector<std::pair<const char*, TppBandType>> names = {
        {"ColumnHeader", btColumnHeader}, {"ColumnFooter", btColumnFooter}, {"Title", btTitle},
        {"Header", btHeader},             {"Detail", btDetail},             {"Footer", btFooter},
        {"Summary", btSummary},           {"PageSummary", btPageSummary},   {"PageStyle", btPageStyle}};
    return names;
}

// Accepts "Title" as well as "TitleBand". The returned pointer goes into the static table, which
// is why the loop has to bind by reference, and it stays valid for the rest of the run.
const std::pair<const char*, TppBandType>* FindBandName(const QString& aName)
{
    for (const auto& entry : BandNames()) {
        const QString name = QLatin1String(entry.first);
        if (ppSameText(aName, name) || ppSameText(aName, name + QLatin1String("Band")))
            return &entry;
    }
    return nullptr;
}

// "GroupHeader", "GroupHeaderBand", "GroupFooter", "GroupFooterBand".
bool IsGroupBandMethod(const QString& aName, bool& aHeader)
{
    for (const bool header : {true, false}) {
        const QString name = header ? QStringLiteral("GroupHeader") : QStringLiteral("GroupFooter");
        if (ppSameText(aName, name) || ppSameText(aName, name + QLatin1String("Band"))) {
            aHeader = header;
            return true;
        }
    }
    return false;
}

TClass CacheManagerClass()
{
    return TppCacheManager::ClassInfo();
}

TClass CustomReportClass()
{
    return TppCustomReport::ClassInfo();
}

// Scripts reach these report properties by name. An entry ending in {} has no setter. Reading
// Parameters goes through GetParameters and therefore creates the list when the report has none
// yet.
const std::vector<TAdapterName<TppReport>>& ReportNames()
{
    using T = TppReport;
    static const std::vector<TAdapterName<T>> names = {
        {"ActiveReport", daClass, nullptr, CustomReportClass, [](T& t) { return TraValue(t.GetActiveReport()); }, {}},
        {"CacheManager", daClass, nullptr, CacheManagerClass, [](T& t) { return TraValue(t.GetCacheManager()); }, {}},
        {"CachePages", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetCachePages()); },
         [](T& t, const TraValue& v) { t.SetCachePages(AsBool(v)); }},
        {"PreviewForm", daClass, nullptr, &TppCustomPreviewer::ClassInfo,
         [](T& t) { return TraValue(t.GetPreviewForm()); }, {}},
        {"Parameters", daClass, nullptr, &TppParameterList::ClassInfo,
         [](T& t) { return TraValue(t.GetParameters()); },
         [](T& t, const TraValue& v) { t.SetParameters(dynamic_cast<TppParameterList*>(v.AsObject())); }},
        {"AutoSearchDialog", daClass, nullptr, &TppCustomAutoSearchDialog::ClassInfo,
         [](T& t) { return TraValue(t.GetAutoSearchDialog()); }, {}},
        {"AutoSearchDescription", daString, nullptr, nullptr,
         [](T& t) { return TraValue(t.GetAutoSearchDescription()); }, {}},
        {"GetAutoSearchDescriptionAsString", daString, nullptr, nullptr,
         [](T& t) { return TraValue(t.GetAutoSearchDescription()); }, {}},
        {"AutoSearchFieldCount", daInteger, nullptr, nullptr,
         [](T& t) { return TraValue(t.GetAutoSearchFieldCount()); }, {}},
    };
    return names;
}

// The indexed criteria and the search methods; "" when the name is none of them.
const char* FindReportMethod(const QString& aName)
{
    static const char* const names[] = {"AutoSearchFields", "AutoSearchCriteriaByName", "CreateAutoSearchCriteria",
                                        "DisplayAutoSearchDialog", "GetAutoSearchDescriptionLines"};
    for (const char* name : names)
        if (ppSameText(aName, QLatin1String(name)))
            return name;
    return "";
}

TraValue ReportParam(const TraParamList& aParams, int32_t aIndex)
{
    TraValue value;
    aParams.GetParamValue(aIndex, &value);
    return value;
}

// The last value is WithParams, which GetParams reads to decide whether an event carries the
// outline node parameters. OnInitializeParameters is recognized by its id before that test, so it
// gets its own parameter list.
const std::vector<TAdapterEvent>& ReportEvents()
{
    static const std::vector<TAdapterEvent> events = {
        {"AfterOpenDataPipelines", 135, false},       {"BeforeOpenDataPipelines", 134, false},
        {"BeforeAutoSearchDialogCreate", 72, false},  {"AfterAutoSearchDialogCreate", 10, false},
        {"OnAutoSearchDialogClose", 11, false},       {"OnGetAutoSearchValues", 12, false},
        {"OnInitializeParameters", ppevInitializeParameters, true}, {"OnOutlineNodeCreate", 88, true}};
    return events;
}

} // namespace

VELMIRA_CLASS_INFO(TraTppBandedReportRTTI, table) {}

// Lists the short names only; the longer forms ending in "Band" still work in GetPropRec,
// GetPropValue and CallMethod.
void TraTppBandedReportRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    for (const auto& [name, type] : BandNames())
        aPropList.AddProp(QLatin1String(name));
    aPropList.AddMethod(QStringLiteral("GroupHeader"));
    aPropList.AddMethod(QStringLiteral("GroupFooter"));
}

TClass TraTppBandedReportRTTI::RefClass() const
{
    return TppBandedReport::ClassInfo();
}

bool TraTppBandedReportRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (FindBandName(aPropName)) {
        aPropRec = ClassPropToRec(aPropName, TppBand::ClassInfo(), true);
        return true;
    }
    bool header = false;
    if (IsGroupBandMethod(aPropName, header)) {
        aPropRec = MethodToRec(aPropName, true);
        return true;
    }
    return inherited::GetPropRec(aClass, aPropName, aPropRec);
}

// The order here is a contract with CallMethod, which reads the index from position 0 and writes
// the band to position 1.
std::unique_ptr<TraParamList> TraTppBandedReportRTTI::GetParams(const QString& aMethodName) const
{
    bool header = false;
    if (!IsGroupBandMethod(aMethodName, header))
        return inherited::GetParams(aMethodName);
    auto params = std::make_unique<TraParamList>();
    params->AddParam(QStringLiteral("Index"), daInteger);
    params->AddParam(QStringLiteral("Result"), daClass, false, false, QString(),
                     header ? TppGroupHeaderBand::ClassInfo() : TppGroupFooterBand::ClassInfo());
    return params;
}

bool TraTppBandedReportRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                        TraParamList* aParams) const
{
    auto* report = dynamic_cast<TppBandedReport*>(aObject);
    bool header = false;
    if (!report || !IsGroupBandMethod(aMethodName, header))
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    // A call without parameters counts as handled although nothing can be returned, and the
    // inherited adapter is not asked.
    if (!aParams)
        return true;
    TraValue index;
    aParams->GetParamValue(0, &index);
    const auto i = static_cast<int32_t>(index.AsOrdinal());
    TObject* band = nullptr;
    // An index out of range is not an error: with two groups, index 2 or -1 writes a null band to
    // the result.
    if (i >= 0 && i < report->GetGroupCount())
        band = header ? static_cast<TObject*>(report->GetGroupHeaderBand(i))
                      : static_cast<TObject*>(report->GetGroupFooterBand(i));
    aParams->SetParamValue(1, TraValue(band));
    return true;
}

// Answers for band names on a banded report and leaves other names, or other objects, to the
// inherited adapter. A missing band reads as null, apart from the detail band.
bool TraTppBandedReportRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    auto* report = dynamic_cast<TppBandedReport*>(aObject);
    const auto* band = report ? FindBandName(aPropName) : nullptr;
    if (!band)
        return inherited::GetPropValue(aObject, aPropName, aValue);
    // The detail band is made when missing.
    TObject* value = band->second == btDetail ? report->GetDetailBand() : report->GetBand(band->second, 0);
    aValue.Write(TraValue(value));
    return true;
}

VELMIRA_CLASS_INFO(TraTppReportRTTI, table) {}

void TraTppReportRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    for (const auto& entry : ReportNames())
        aPropList.AddProp(QLatin1String(entry.Name));
    for (const char* name : {"AutoSearchFields", "AutoSearchCriteriaByName", "CreateAutoSearchCriteria",
                             "DisplayAutoSearchDialog", "GetAutoSearchDescriptionLines"})
        aPropList.AddMethod(QLatin1String(name));
}

TClass TraTppReportRTTI::RefClass() const
{
    return TppReport::ClassInfo();
}

// The report's own methods come first, then its events and named properties, then the inherited
// adapter. AutoSearchFields gets a different kind of record from the others because it is read
// with an index, like an array.
bool TraTppReportRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    const std::string_view method = FindReportMethod(aPropName);
    if (!method.empty()) {
        const QString name = QLatin1String(method.data());
        aPropRec = method == "AutoSearchFields" ? AccessSpecifierToRec(name) : MethodToRec(name, true);
        return true;
    }
    return NamedRec(*this, ReportEvents(), ReportNames(), aPropName, aPropRec) ||
           inherited::GetPropRec(aClass, aPropName, aPropRec);
}

// Describes the parameters of a method or event. Their positions must match those used in
// CallMethod: CreateAutoSearchCriteria has five inputs at 0 to 4, so its result is at 5, while
// AutoSearchCriteriaByName has two inputs and its result at 2.
std::unique_ptr<TraParamList> TraTppReportRTTI::GetParams(const QString& aMethodName) const
{
    const std::string_view method = FindReportMethod(aMethodName);
    const TAdapterEvent* event = FindEvent(ReportEvents(), aMethodName);
    if (method.empty() && !event)
        return inherited::GetParams(aMethodName);
    auto params = std::make_unique<TraParamList>();
    const auto addField = [&params] {
        params->AddParam(QStringLiteral("Result"), daClass, false, false, QString(), TppAutoSearchField::ClassInfo());
    };
    if (method == "AutoSearchFields") {
        params->AddParam(QStringLiteral("Index"), daInteger);
        addField();
    } else if (method == "AutoSearchCriteriaByName" || method == "CreateAutoSearchCriteria") {
        params->AddParam(QStringLiteral("aDataPipelineName"), daString);
        params->AddParam(QStringLiteral("aFieldName"), daString);
        if (method == "CreateAutoSearchCriteria") {
            params->AddParam(QStringLiteral("aOperator"), daEnum, false, false,
                             QStringLiteral("TppSearchOperatorType"));
            params->AddParam(QStringLiteral("aExpression"), daString);
            params->AddParam(QStringLiteral("aMandatory"), daBoolean);
        }
        addField();
    } else if (method == "DisplayAutoSearchDialog") {
        params->AddParam(QStringLiteral("Result"), daBoolean);
    } else if (method == "GetAutoSearchDescriptionLines") {
        params->AddParam(QStringLiteral("aLines"), daClass, false, false, QString(), TStrings::ClassInfo());
    }
    // Returning here also protects the code below: for a method name, event may be null, and it is
    // dereferenced next.
    if (!method.empty())
        return params;
    if (event->EventID == ppevInitializeParameters) {
        params->AddParam(QStringLiteral("aCancel"), daBoolean, true);
    } else if (event->WithParams) {
        params->AddParam(QStringLiteral("NodeCreator"), daClass, false, false, QString(), TObject::ClassInfo());
        params->AddParam(QStringLiteral("Node"), daClass, false, false, QString(), TObject::ClassInfo());
        params->AddParam(QStringLiteral("Accept"), daBoolean, true);
    }
    return params;
}

// Runs one of the report's methods for a script. Unlike the banded adapter, it throws when the
// parameter list is absent, since these methods take their input from it or put their result
// there.
bool TraTppReportRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                  TraParamList* aParams) const
{
    auto* report = dynamic_cast<TppReport*>(aObject);
    const std::string_view method = FindReportMethod(aMethodName);
    if (!report || method.empty())
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    if (!aParams)
        throw EArgumentException(
            QStringLiteral("TraTppReportRTTI.CallMethod: %1 needs its parameters").arg(QLatin1String(method.data())));
    TraParamList& params = *aParams;
    const auto text = [&params](int32_t aIndex) { return ReportParam(params, aIndex).AsVariant().AsString(); };
    if (method == "AutoSearchFields") {
        const auto index = static_cast<int32_t>(ReportParam(params, 0).AsOrdinal());
        const bool inList = index >= 0 && index < report->GetAutoSearchFieldCount();
        // An index outside the list gives a null field instead of failing.
        params.SetParamValue(1, TraValue(inList ? report->GetAutoSearchField(index) : nullptr));
    } else if (method == "AutoSearchCriteriaByName") {
        params.SetParamValue(2, TraValue(report->AutoSearchCriteriaByName(text(0), text(1))));
    } else if (method == "CreateAutoSearchCriteria") {
        params.SetParamValue(
            5, TraValue(report->CreateAutoSearchCriteria(
                   text(0), text(1), static_cast<TppSearchOperatorType>(ReportParam(params, 2).AsOrdinal()), text(3),
                   AsBool(ReportParam(params, 4)))));
    } else if (method == "DisplayAutoSearchDialog") {
        params.SetParamValue(0, TraValue(report->DisplayAutoSearchDialog()));
    } else if (auto* lines = dynamic_cast<TStrings*>(ReportParam(params, 0).AsObject())) {
        report->GetAutoSearchDescriptionLines(*lines);
    }
    return true;
}

bool TraTppReportRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    return GetNamedValue(ReportNames(), aObject, aPropName, aValue) ||
           inherited::GetPropValue(aObject, aPropName, aValue);
}

bool TraTppReportRTTI::SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const
{
    return SetNamedValue(ReportNames(), aObject, aPropName, aValue) ||
           inherited::SetPropValue(aObject, aPropName, aValue);
}

// ---------------------------------------------------------------------------
// Search criteria

void TppReport::DoAutoSearchEvent(const TNotifyEvent& aHandler, int32_t aEventID)
{
    if (aHandler)
        aHandler(this);
    SendEventNotify(this, aEventID, nullptr);
}

// The field is cleared before the dialog is destroyed, so code running during its destruction
// finds no dialog instead of a half-destroyed one. Repeated calls are harmless, because deleting a
// null pointer does nothing.
void TppReport::FreeAutoSearchDialog()
{
    delete std::exchange(FAutoSearchDialog, nullptr);
}

// Prepares the search fields, shows the dialog if wanted, and returns whether the run may go on.
// No dialog wanted, or no fields to show, counts as acceptance; only a dialog closed with
// something other than OK gives false.
bool TppReport::DisplayAutoSearchDialog()
{
    // This event comes before the fields are initialized, so criteria that a handler adds here are
    // initialized along with the rest.
    DoAutoSearchEvent(BeforeAutoSearchDialogCreate, ppevBeforeAutoSearchDialogCreate);
    for (TppAutoSearchField* field : FAutoSearchFields)
        field->Initialize();
    if (!GetShowAutoSearchDialog())
        return true;
    FreeAutoSearchDialog();
    FAutoSearchDialog = static_cast<TppCustomAutoSearchDialog*>(ppCreateRegisteredForm(
        TppCustomAutoSearchDialog::ClassInfo(), Application(), "TppReport.DisplayAutoSearchDialog"));
    FAutoSearchDialog->SetReport(this);
    FAutoSearchDialog->SetLanguageIndex(GetLanguageIndex());
    DoAutoSearchEvent(AfterAutoSearchDialogCreate, ppevAfterAutoSearchDialogCreate);
    bool result = true;
    // Without fields the dialog has been created and the after-create event has fired, but the
    // dialog is not shown.
    if (!FAutoSearchFields.empty()) {
        FAutoSearchDialog->AssignAutoSearchFields({FAutoSearchFields.begin(), FAutoSearchFields.end()});
        FAutoSearchDialog->ppOnClose = [this](TObject*) {
            DoAutoSearchEvent(OnAutoSearchDialogClose, ppevAutoSearchDialogClose);
        };
        FAutoSearchDialog->Init();
        result = FAutoSearchDialog->ShowModal() == mrOk;
        if (result) {
            // New search values make earlier pages wrong, so the report and its engine are both
            // reset before anyone is told about the values.
            Reset();
            if (GetEngine())
                GetEngine()->Reset();
            // When called from Print, that method fires this event itself once the dialog has
            // returned, so firing it here as well would run the handlers twice.
            if (!FPrintCalled)
                DoAutoSearchEvent(OnGetAutoSearchValues, ppevGetAutoSearchValues);
        }
    }
    // A direct call cleans up after itself. Print still needs the dialog while its values event
    // runs and frees it afterwards.
    if (!FPrintCalled)
        FreeAutoSearchDialog();
    return result;
}

// Creates a field identified by table name, field name and alias, whereas CreateAutoSearchCriteria
// uses a pipeline name and also announces the new field to listeners.
TppAutoSearchField* TppReport::CreateAutoSearchField(const QString& aTableName, const QString& aFieldName,
                                                     const QString& aFieldAlias, TppDataType aDataType,
                                                     TppSearchOperatorType aSearchOperator,
                                                     const QString& aExpression, bool aMandatory)
{
    auto* field = static_cast<TppAutoSearchField*>(CreateNamedComponent(this, TppAutoSearchField::ClassInfo()));
    field->SetTableName(aTableName);
    field->SetFieldName(aFieldName);
    field->SetFieldAlias(aFieldAlias);
    field->SetDataType(aDataType);
    field->SetSearchOperator(aSearchOperator);
    field->SetSearchExpression(aExpression);
    field->SetMandatory(aMandatory);
    // SetParent comes last because it puts the field into the report's list through AddChild and
    // causes a Reset. Until then the field is filled in unseen.
    field->SetParent(this);
    return field;
}

TppAutoSearchField* TppReport::CreateAutoSearchCriteria(const QString& aDataPipelineName, const QString& aFieldName,
                                                        TppSearchOperatorType aOperator, const QString& aExpression,
                                                        bool aMandatory)
{
    auto* field = static_cast<TppAutoSearchField*>(CreateNamedComponent(this, TppAutoSearchField::ClassInfo()));
    field->SetDataPipelineName(aDataPipelineName);
    field->SetFieldName(aFieldName);
    field->SetSearchOperator(aOperator);
    field->SetSearchExpression(aExpression);
    field->SetMandatory(aMandatory);
    field->SetParent(this);
    TraParamList params;
    params.AddParam(QStringLiteral("aAutoSearchField"), daClass, false, false, QString(),
                    TppAutoSearchField::ClassInfo());
    params.CreateValuePointer(0, &field);
    // Sent only after the field has its values and its place in the list, so a listener can
    // already look it up through the report.
    SendEventNotify(this, ppevAutoSearchCriteriaCreate, &params);
    return field;
}

TppAutoSearchField* TppReport::iCreateAutoSearchCriteria(const QString& aDataPipelineName, const QString& aFieldName,
                                                         TppSearchOperatorType aOperator, const QString& aExpression,
                                                         bool aMandatory)
{
    return CreateAutoSearchCriteria(aDataPipelineName, aFieldName, aOperator, aExpression, aMandatory);
}

TppAutoSearchField* TppReport::iCreateAutoSearchField(const QString& aTableName, const QString& aFieldName,
                                                      const QString& aFieldAlias, TppDataType aDataType,
                                                      TppSearchOperatorType aOperator, const QString& aExpression,
                                                      bool aMandatory)
{
    return CreateAutoSearchField(aTableName, aFieldName, aFieldAlias, aDataType, aOperator, aExpression, aMandatory);
}

// Takes the first field whose name or alias matches. List order decides, not the kind of match: if
// the first field has the alias "City" and the second the name "City", the first is returned.
TppAutoSearchField* TppReport::AutoSearchFieldByName(const QString& aName) const
{
    for (TppAutoSearchField* field : FAutoSearchFields)
        if (ppSameText(field->GetFieldName(), aName) || ppSameText(field->GetFieldAlias(), aName))
            return field;
    return nullptr;
}

// Both the pipeline name and the field name must match, so equal field names in different
// pipelines stay apart. Of two identical criteria, the earlier one is found.
TppAutoSearchField* TppReport::AutoSearchCriteriaByName(const QString& aDataPipelineName,
                                                        const QString& aFieldName) const
{
    for (TppAutoSearchField* field : FAutoSearchFields)
        if (ppSameText(field->GetDataPipelineName(), aDataPipelineName) &&
            ppSameText(field->GetFieldName(), aFieldName))
            return field;
    return nullptr;
}

TppAutoSearchField* TppReport::GetAutoSearchField(int32_t aIndex) const
{
    return aIndex >= 0 && aIndex < GetAutoSearchFieldCount() ? FAutoSearchFields[static_cast<size_t>(aIndex)]
                                                             : nullptr;
}

// The loop does not shorten the list itself. It relies on a deleted field leaving through
// RemoveChild, so that removal has to keep working or the loop would come back to the same
// pointer. Deleting from the back avoids moving the remaining entries.
void TppReport::FreeAutoSearchFields()
{
    while (!FAutoSearchFields.empty())
        delete FAutoSearchFields.back();
}

// Fills aLines with one description for each field that has a search expression, replacing what
// was there. It is not a pure read, because it also sets the first-field flag on the fields it
// lists.
void TppReport::GetAutoSearchDescriptionLines(TStringList& aLines)
{
    aLines.Clear();
    bool first = true;
    for (TppAutoSearchField* field : FAutoSearchFields) {
        if (field->GetSearchExpression().isEmpty())
            continue;
        // The flag marks the first field described, not the first in the list. With expressions
        // "", "x" and "y", the first field is skipped, the second gets true and the third false,
        // which makes two lines.
        field->SetFirstField(first);
        first = false;
        aLines.Add(field->Description());
    }
}

QString TppReport::GetAutoSearchDescription()
{
    TStringList lines;
    GetAutoSearchDescriptionLines(lines);
    return lines.GetText();
}

// Tests the field directly, so resolving references in a report without parameters does not create
// an empty list.
void TppReport::ResolvePipelineReferences(TppDataPipelineList* aPipelineList)
{
    inherited::ResolvePipelineReferences(aPipelineList);
    if (FParameters)
        FParameters->ResolvePipelineReferences(aPipelineList);
}
