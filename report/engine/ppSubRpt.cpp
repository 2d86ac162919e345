/*
 * Runs a nested report inside a band of a parent report, as a growing child, a fixed box or a
 * section with whole pages of its own. StartOfMainReport prepares the child for the run, and
 * CalcSpaceUsed then drives the child engine one page at a time through GeneratePage. Child and
 * fixed output is moved onto the parent's page in CreateDrawCommand, while FinishSection copies a
 * section's page over the main engine's page and SectionPageSent tidies up once it is sent.
 * Progress counters go into the cache record, so a page made again can continue the child at the
 * right place. The adapter at the end exposes the settings and two methods by name.
 */
#include "report/engine/ppSubRpt.h"

#include "platform/core/Classes.h"
#include "platform/core/ComponentStream.h"
#include "platform/rtl/StringList.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterDevice.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/model/ppBands.h"
#include "report/model/ppDB.h"

#include <utility>

// ---------------------------------------------------------------------------
// TppSubReport

VELMIRA_CLASS_INFO(TppSubReport, table)
{
    using S = TppSubReport;
    table.Property("Anchors", &S::GetAnchors, &S::SetAnchors).Default(TppAnchors{atLeft, atTop});
    table.Property("BottomOffset", &S::GetBottomOffset, &S::SetBottomOffset).Stored(false);
    table.Property("DataPipeline", &S::GetDataPipeline, &S::SetDataPipeline);
    table.Property("DrillDownComponent", &S::GetDrillDownComponent, &S::SetDrillDownComponent);
    table.Property("ExpandAll", &S::GetExpandAll, &S::SetExpandAll).Default(false);
    table.Property("Height", &S::GetHeight, &S::SetHeight).Stored(false);
    table.Property("Left", &S::GetLeft, &S::SetLeft).Stored(false);
    table.Property("MinHeight", &S::GetMinHeight, &S::SetMinHeight).Stored(false);
    table.Property("NewPrintJob", &S::GetNewPrintJob, &S::SetNewPrintJob).Default(false);
    table.Property("OutlineSettings", &S::GetOutlineSettings, &S::SetOutlineSettings);
    table.Property("OverFlowOffset", &S::GetOverFlowOffset, &S::SetOverFlowOffset).Stored(false);
    table.Property("ParentPrinterSetup", &S::GetParentPrinterSetup, &S::SetParentPrinterSetup).Default(true);
    table.Property("ParentWidth", &S::GetParentWidth, &S::SetParentWidth).Default(true);
    table.Property("PrintBehavior", &S::GetPrintBehavior, &S::SetPrintBehavior).Default(pbChild);
    table.Property("ResetPageNo", &S::GetResetPageNo, &S::SetResetPageNo).Default(true);
    table.Property("StopPosition", &S::GetStopPosition, &S::SetStopPosition).Stored(false);
    table.Property("Top", &S::GetTop, &S::SetTop).Stored(false);
    table.Property("TraverseAllData", &S::GetTraverseAllData, &S::SetTraverseAllData).Default(false);
    table.Property("Visible", &S::GetVisible, &S::SetVisible).Default(true);
    table.Property("Width", &S::GetWidth, &S::SetWidth).Stored(false);
}

TppSubReport::TppSubReport(TComponent* aOwner)
    : TppStretchable(aOwner), FExpansions(std::make_unique<TStringList>()),
      FOutlineSettings(std::make_unique<TppOutlineSettings>(this))
{
    // Sections finish their work in EventNotify once a page has gone out, so the after-send event
    // must be among those this component receives.
    TppEvents events = GetEventNotifies();
    events.Include(static_cast<uint8_t>(ppevAfterSendPage));
    SetEventNotifies(events);
    // WriteRecordFields puts its last flag at offset 40, which fits in 48 bytes. A field added
    // beyond that range needs a larger size here.
    SetCacheRecordSize(48);
    TppPrintable::SetParentWidth(true);
    StoreBounds(GetmmLeft(), GetmmTop(), GetmmWidth(), ppToMMThousandths(19, utScreenPixels, pprtVertical));
    TppStretchable::SetStretch(true);
    SetDefaultPropName(QStringLiteral("DataPipeline"));
    SetDefaultPropEditType(etDataPipelineList);
}

TppSubReport::~TppSubReport()
{
    // Does nothing when BeforeDestruction has already ended the job, because EndOwnJob returns on
    // a null device.
    EndOwnJob();
}

void TppSubReport::BeforeDestruction()
{
    // FReleased lets the cleanup run once. The child report is owned here, and FReport is cleared
    // before the delete, so a call back into this object during the deletion finds no child.
    if (!FReleased) {
        FReleased = true;
        FExpansions->Clear();
        EndOwnJob();
        delete std::exchange(FReport, nullptr);
    }
    inherited::BeforeDestruction();
}

// Returns null without a child report, so callers test the result or rely on an earlier check such
// as the one in CalcSpaceUsed.
TppCustomEngine* TppSubReport::ChildEngine() const
{
    return FReport ? FReport->GetEngine() : nullptr;
}

bool TppSubReport::ReadingOrLoadingReport() const
{
    // Also true while just the child is loading, when this component itself has finished.
    return ReadingOrLoading() || (FReport && FReport->GetComponentState().Contains(csLoading));
}

// ---- The child report

void TppSubReport::CreateReport(TppCustomReport* aMainReport)
{
    // An existing child is kept: a second call changes nothing.
    if (!aMainReport || FReport)
        return;
    auto* report = dynamic_cast<TppChildReport*>(CreateNamedComponent(aMainReport, TppChildReport::ClassInfo()));
    if (!report)
        return;
    report->SetParent(this);
    report->GetPrinterSetup()->Assign(aMainReport->GetPrinterSetup());
    report->SetUnits(GetUnits());
    report->SetDataPipeline(GetDataPipeline());
    // Works on FReport, so the parent link made above must have stored the new report there for
    // the default bands to be set.
    ChildDefaultBands();
}

// Swaps the child without deleting the old one. The old child is stopped and unhooked while
// FReport still points to it, because RestartChild works through that field; the new one is then
// linked to the parent report and watched for removal.
void TppSubReport::SetReportProperty(TppCustomReport* aReport)
{
    if (aReport == FReport)
        return;
    if (FReport) {
        RestartChild();
        RemoveNotify(FReport);
        FReport->SetParentReport(nullptr);
        FReport->SetPrintingAsSubReport(false);
    }
    FReport = aReport;
    if (FReport) {
        FReport->SetParentReport(BandReport());
        AddNotify(FReport);
    }
    if (!ReadingOrLoading())
        LanguageChanged();
}

void TppSubReport::ChildDefaultBands()
{
    if (!FReport)
        return;
    // A child prints within the parent's page and has its header and footer hidden in
    // StartOfMainReport, so it gets title and summary bands instead. The other modes get header
    // and footer.
    FReport->SetDefaultBands(FPrintBehavior == pbChild ? TppBandTypes{btTitle, btDetail, btSummary}
                                                       : TppBandTypes{btHeader, btDetail, btFooter});
}

// Makes the next page request begin a new run of the child: printing is switched off first, then
// the engine is reset.
void TppSubReport::RestartChild()
{
    if (TppCustomEngine* engine = ChildEngine()) {
        engine->SetPrinting(false);
        engine->Reset();
    }
}

// ---- Drill-down

QString TppSubReport::GetCurrentReportKey()
{
    TppCustomReport* report = BandReport();
    // A sub-report directly in the main report needs no prefix. In a nested one, the key of the
    // enclosing report tells apart repeated runs of that report.
    if (!report || report == report->GetMainReport())
        return QString();
    return report->GetReportKey();
}

QString TppSubReport::GetCurrentExpansionKey()
{
    // FCount is padded with spaces to eight characters, so count 3 gives seven spaces and "3"
    // after the report key. FCount comes back from the cache record, so a page made again yields
    // the same key.
    return GetCurrentReportKey() + QStringLiteral("%1").arg(FCount, 8);
}

QString TppSubReport::GetExpansion(int32_t aIndex) const
{
    return FExpansions->GetStrings(aIndex);
}

int32_t TppSubReport::FindExpansion(const QString& aKey) const
{
    return FExpansions->IndexOf(aKey);
}

void TppSubReport::AddExpansion(const QString& aKey)
{
    // Keys are held once, so a single RemoveExpansion is enough to collapse the entry again.
    if (FindExpansion(aKey) < 0)
        FExpansions->Add(aKey);
}

void TppSubReport::RemoveExpansion(const QString& aKey)
{
    const int32_t index = FindExpansion(aKey);
    if (index >= 0)
        FExpansions->Delete(index);
}

int32_t TppSubReport::GetExpansionCount() const
{
    return FExpansions->GetCount();
}

bool TppSubReport::IsDrillDown() const
{
    return FDrillDownComponent && FPrintBehavior != pbSection;
}

bool TppSubReport::DrillDownExpanded()
{
    // ExpandAll overrides the list; otherwise the current print of the sub-report must have its
    // key in FExpansions.
    return IsDrillDown() && (FExpandAll || FindExpansion(GetCurrentExpansionKey()) >= 0);
}

// Hooks or unhooks the two handlers on the drill-down component. They capture this object, so they
// must be removed when the component stops driving it.
void TppSubReport::InstallDrillDown(bool aInstall)
{
    if (!FDrillDownComponent)
        return;
    if (!aInstall) {
        FDrillDownComponent->OnDrawCommandCreate = nullptr;
        FDrillDownComponent->OnDrawCommandClick = nullptr;
        return;
    }
    // The key is stamped on the draw command when it is created, because FCount will have moved on
    // by the time the user clicks.
    FDrillDownComponent->OnDrawCommandCreate = [this](TObject*, TObject* aDrawCommand) {
        if (auto* command = dynamic_cast<TppDrawCommand*>(aDrawCommand))
            command->SetExpansionKey(GetCurrentExpansionKey());
    };
    FDrillDownComponent->OnDrawCommandClick = [this](TObject*, TObject* aDrawCommand) {
        DrillDownClick(aDrawCommand);
    };
}

void TppSubReport::DrillDownClick(TObject* aDrawCommand)
{
    auto* command = dynamic_cast<TppDrawCommand*>(aDrawCommand);
    TppCustomReport* main = BandReport() ? BandReport()->GetMainReport() : nullptr;
    // Clicks are ignored while the main report is printing, since the toggle resets pages that the
    // run would still be using.
    if (!command || !command->GetPage() || !main || main->GetPrinting())
        return;
    const QString key = command->GetExpansionKey();
    // A click toggles: a listed key is removed and collapses the detail, an unlisted one is added
    // and expands it.
    FindExpansion(key) >= 0 ? RemoveExpansion(key) : AddExpansion(key);
    command->SetRedrawPage(true);
    // Expanding or collapsing changes the length of what follows. A two-pass run therefore drops
    // its whole cache and starts over, while a one-pass run resets from the clicked page on, so a
    // click on page 4 leaves pages 1 to 3 alone.
    if (main->GetPassSetting() == psTwoPass) {
        main->DumpCache();
        if (main->GetEngine())
            main->GetEngine()->Reset();
    } else if (auto* report = dynamic_cast<TppReport*>(main)) {
        report->ResetFromPageNo(command->GetPage()->GetAbsolutePageNo());
    }
}

// The component has one slot for each handler, so it can drive one sub-report at a time. Other
// sub-reports in the same band that use it give it up.
void TppSubReport::ReleaseDrillDownComponent(TppComponent* aComponent)
{
    TppBand* band = GetBand();
    if (!band || !aComponent)
        return;
    for (int32_t i = 0; i < band->GetObjectCount(); ++i) {
        auto* other = dynamic_cast<TppSubReport*>(band->GetObject(i));
        if (other && other != this && other->FDrillDownComponent == aComponent) {
            other->RemoveNotify(aComponent);
            other->FDrillDownComponent = nullptr;
        }
    }
}

// ---- Settings

void TppSubReport::SetPrintBehavior(TppPrintBehaviorType aValue)
{
    // A section fills whole pages and cannot live in a region. SetRegion covers the opposite order
    // by turning a section placed in a region into a fixed box.
    if (aValue == pbSection && GetRegion())
        return;
    BeforePropertyChange(QStringLiteral("PrintBehavior"));
    FPrintBehavior = aValue;
    TppStretchable::SetStretch(aValue == pbChild);
    if (aValue == pbFixed)
        SetKeepTogether(false);
    // While loading, the changes below are left out, as they would overwrite settings that come
    // from the definition.
    if (ReadingOrLoading())
        return;
    if (aValue == pbFixed)
        SetStopPosition(0);
    // A section has no drill-down, spans the parent's width and does not shift with another
    // component. The setters below refuse to undo this while the mode lasts.
    if (aValue == pbSection) {
        SetDrillDownComponent(nullptr);
        TppComponent::SetParentWidth(true);
        TppStretchable::SetShiftRelativeTo(nullptr);
    }
    ChildDefaultBands();
    PropertyChange();
    Reset();
}

void TppSubReport::SetRegion(TppComponent* aValue)
{
    inherited::SetRegion(aValue);
    if (GetRegion() && FPrintBehavior == pbSection)
        SetPrintBehavior(pbFixed);
}

void TppSubReport::SetShiftRelativeTo(TppStretchable* aValue)
{
    // Clearing the reference is still accepted in section mode, which SetPrintBehavior and loading
    // rely on.
    if (FPrintBehavior == pbSection && aValue && !ReadingOrLoading())
        return;
    inherited::SetShiftRelativeTo(aValue);
}

void TppSubReport::SetParentWidth(bool aValue)
{
    if (FPrintBehavior == pbSection && !aValue && !ReadingOrLoading())
        return;
    inherited::SetParentWidth(aValue);
}

void TppSubReport::SetNewPrintJob(bool aValue)
{
    FNewPrintJob = aValue;
    // A separate job needs whole pages, so switching it on forces section mode. Switching it off
    // leaves the mode as it is.
    if (aValue)
        FPrintBehavior = pbSection;
    PropertyChange();
    Reset();
}

void TppSubReport::SetResetPageNo(bool aValue)
{
    // Page numbering belongs to sections alone, so the value is ignored in the other modes except
    // while loading, when the mode may not be known yet.
    if (FPrintBehavior == pbSection || ReadingOrLoading())
        FResetPageNo = aValue;
}

void TppSubReport::SetTraverseAllData(bool aValue)
{
    FTraverseAllData = aValue;
    Reset();
}

void TppSubReport::SetParentPrinterSetup(bool aValue)
{
    FParentPrinterSetup = aValue;
    PropertyChange();
    // The parent's setup is copied at the moment of switching on. Switching off keeps whatever
    // setup the child has by then.
    if (aValue && FReport && BandReport())
        FReport->GetPrinterSetup()->Assign(BandReport()->GetPrinterSetup());
}

// Reading also repairs: a component that has left this band is forgotten here. The check is
// skipped while the definition is being written, so that writing does not alter it.
TppComponent* TppSubReport::GetDrillDownComponent()
{
    const bool writing = GetComponentState().Contains(csWriting);
    TppBand* band = GetBand();
    if (FDrillDownComponent && !writing && band && band->FindObject(FDrillDownComponent) < 0) {
        RemoveNotify(FDrillDownComponent);
        FDrillDownComponent = nullptr;
    }
    return FDrillDownComponent;
}

void TppSubReport::SetDrillDownComponent(TppComponent* aValue)
{
    // Clearing is allowed in any mode, which lets SetPrintBehavior drop the component after it has
    // already stored the section mode.
    if (aValue && FPrintBehavior != pbChild)
        return;
    if (FDrillDownComponent) {
        if (!aValue)
            FDrillDownComponent->OnDrawCommandClick = nullptr;
        RemoveNotify(FDrillDownComponent);
    }
    FDrillDownComponent = aValue;
    if (FDrillDownComponent) {
        // This sub-report is watching the component before the others in the band are made to
        // release it; ReleaseDrillDownComponent skips this one.
        AddNotify(FDrillDownComponent);
        ReleaseDrillDownComponent(FDrillDownComponent);
    }
    PropertyChange();
    Reset();
}

void TppSubReport::SetExpandAll(bool aValue)
{
    FExpandAll = aValue;
    // Keys from single clicks mean nothing once the general setting changes. The handlers are
    // installed only when ExpandAll is off, as a click could not collapse anything while it is on.
    if (!ReadingOrLoading()) {
        FExpansions->Clear();
        InstallDrillDown(!aValue);
    }
    PropertyChange();
    Reset();
}

void TppSubReport::SetOutlineSettings(TppOutlineSettings* aValue)
{
    FOutlineSettings->Assign(aValue);
}

void TppSubReport::iOutlineGetChildren(std::vector<TppCommunicator*>& aList)
{
    // The list is emptied even without a child, so the caller gets no stale entries.
    aList.clear();
    if (FReport)
        FReport->GetOutlineChildren(aList);
}

TppCommunicator* TppSubReport::iOutlineGetParent()
{
    TppCustomReport* mainReport = GetMainReport();
    return mainReport ? TppCustomReport::GetOutlineParent(mainReport, this) : nullptr;
}

void TppSubReport::iOutlineSettingsChanged()
{
    // Outline entries are made while the child generates, so a changed setting shows after its
    // next run.
    if (FReport)
        FReport->Reset();
}

// ---- Component

QString TppSubReport::GetCaption()
{
    TppDataPipeline* pipeline = GetDataPipeline();
    return GetUserName() + QStringLiteral(": ") + (pipeline ? pipeline->GetUserName() : ppLoadStr(1134));
}

void TppSubReport::SetBand(TppBand* aValue)
{
    inherited::SetBand(aValue);
    // Another band can mean another report, and the child's parent link has to follow.
    if (FReport)
        FReport->SetParentReport(BandReport());
}

void TppSubReport::SetDataPipeline(TppDataPipeline* aValue)
{
    if (aValue == GetDataPipeline())
        return;
    inherited::SetDataPipeline(aValue);
    // The child shares this component's pipeline, so a change here is passed down at once.
    if (FReport)
        FReport->SetDataPipeline(aValue);
}

void TppSubReport::GetDataPipelines(std::vector<TppDataPipeline*>& aList)
{
    inherited::GetDataPipelines(aList);
    if (FReport)
        FReport->GetDataPipelines(aList);
}

void TppSubReport::ResolvePipelineReferences(TppDataPipelineList* aPipelineList)
{
    inherited::ResolvePipelineReferences(aPipelineList);
    if (FReport)
        FReport->ResolvePipelineReferences(aPipelineList);
}

void TppSubReport::FixupPipelineReferences(TppDataPipeline* aDataPipeline, const QString& aOldUserName)
{
    inherited::FixupPipelineReferences(aDataPipeline, aOldUserName);
    if (!FReport)
        return;
    for (int32_t i = 0; i < FReport->GetBandCount(); ++i)
        FReport->GetTheBand(i)->FixupPipelineReferences(aDataPipeline, aOldUserName);
}

void TppSubReport::ConvertDataFieldNames(TppDataPipeline* aDataPipeline, const QString& aOldFieldName,
                                         const QString& aNewFieldName)
{
    inherited::ConvertDataFieldNames(aDataPipeline, aOldFieldName, aNewFieldName);
    if (!FReport)
        return;
    // A nested sub-report is itself an object in one of these bands, so the rename passes down
    // level by level to its own child.
    for (int32_t i = 0; i < FReport->GetBandCount(); ++i) {
        TppBand* band = FReport->GetTheBand(i);
        for (int32_t j = 0; j < band->GetObjectCount(); ++j)
            band->GetObject(j)->ConvertDataFieldNames(aDataPipeline, aOldFieldName, aNewFieldName);
    }
}

void TppSubReport::LanguageChanged()
{
    inherited::LanguageChanged();
    if (!FReport || !BandReport())
        return;
    FReport->SetLanguage(BandReport()->GetLanguage());
    FReport->LanguageChanged();
}

void TppSubReport::ChangeOwner(TComponent* aNewOwner)
{
    // Compared before the inherited call, which changes this component's owner and would make the
    // two owners differ.
    const bool sameOwner = FReport && FReport->GetOwner() == GetOwner();
    inherited::ChangeOwner(aNewOwner);
    if (sameOwner)
        FReport->ChangeOwner(aNewOwner);
}

void TppSubReport::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    // Older definitions stored the caption; it now follows the names.
    aFiler->DefineProperty(QStringLiteral("Caption"), [](TReader* r) { r->ReadString(); }, nullptr, false);
}

void TppSubReport::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    // The pointers below refer to objects that can be deleted elsewhere; each is cleared on
    // removal so that it does not dangle.
    if (aOperation != ppopRemove)
        return;
    if (aCommunicator == FReport)
        FReport = nullptr;
    if (aCommunicator == FDrillDownComponent)
        FDrillDownComponent = nullptr;
    if (aCommunicator == FPrinterDevice)
        FPrinterDevice = nullptr;
}

void TppSubReport::Reset()
{
    inherited::Reset();
    // The layout of the enclosing report depends on this component, so the reset is carried
    // upwards.
    if (TppCustomReport* report = BandReport())
        report->Reset();
}

// ---- Generation

void TppSubReport::StartOfMainReport()
{
    inherited::StartOfMainReport();
    // A run that was cancelled or failed left its own job behind, cancelled
    // with the main one; this run starts a job of its own again.
    EndOwnJob();
    FLastPageCached = 0;
    if (!FReport)
        return;
    FReport->SetPrintingAsSubReport(true);
    // The child's pages are requested one by one as the parent needs them, so a two-pass setting
    // of its own is turned back to one pass.
    if (FReport->GetPassSetting() == psTwoPass)
        FReport->SetPassSetting(psOnePass);
    // In child mode the output flows inside the parent's band, where a page header or footer has
    // no place.
    if (FPrintBehavior == pbChild)
        for (TppBandType type : {btHeader, btFooter})
            if (TppBand* band = FReport->GetBand(type))
                band->SetVisible(false);
    if (FPrintBehavior == pbSection) {
        // Remembers whether the section sits directly in the main report. StartSection uses it to
        // choose where the section state is kept, and SectionPageSent to decide whether to restore
        // the page.
        FMainSection = BandReport() && BandReport() == BandReport()->GetMainReport();
    } else {
        if (IsDrillDown() && !FExpandAll)
            InstallDrillDown(true);
        // This combination prints through PrintAsChild, which can carry on to a later page only
        // where CanStretch holds, so stretching is enabled for the run.
        if (FPrintBehavior == pbFixed && FTraverseAllData)
            SetStretchForGeneration();
    }
    if (TppCustomEngine* engine = ChildEngine()) {
        engine->SetState({});
        engine->Init();
    }
    FReport->StartOfMainReport();
}

void TppSubReport::StartOfParentReport()
{
    inherited::StartOfParentReport();
    // Counting starts again for each run of the parent. This is why expansion keys of nested
    // sub-reports carry the parent's key in front.
    FCount = 0;
}

void TppSubReport::Init()
{
    inherited::Init();
    FAlreadyPageBreak = false;
    FFirstPassCompleted = false;
    FPageGenerated = false;
    FReportCompleted = false;
    FStartReport = false;
    FReportPageNo = 1;
    FReportAbsolutePageCount = 0;
    // Stays true when the band holds nothing but section sub-reports. PrintAsSection can then use
    // the current page if it is still empty, instead of sending it out first.
    if (FPrintBehavior == pbSection) {
        FSectionSubReportsOnly = true;
        if (TppBand* band = GetBand())
            for (int32_t i = 0; i < band->GetObjectCount(); ++i) {
                auto* other = dynamic_cast<TppSubReport*>(band->GetObject(i));
                if (!other || other->FPrintBehavior != pbSection)
                    FSectionSubReportsOnly = false;
            }
    }
    if (TppCustomEngine* engine = ChildEngine())
        engine->Init();
}

void TppSubReport::BeforePrint()
{
    inherited::BeforePrint();
    // Set again by CalcSpaceUsed, so AfterPrint can tell whether the child was really run during
    // this print.
    FReportGenerated = false;
}

void TppSubReport::AfterPrint()
{
    inherited::AfterPrint();
    // A child that continues on the next page is not counted until it completes, so all its pages
    // share one count and one expansion key. Sections are counted in FinishSection.
    if (FPrintBehavior != pbSection && FReportGenerated && FReportCompleted)
        ++FCount;
    if (FPrintBehavior == pbFixed && FTraverseAllData)
        SetmmStopPosition(FSaveStopPosition);
}

void TppSubReport::CalcPrintPosRect()
{
    if (FPrintBehavior == pbFixed && FTraverseAllData) {
        // The box is the page: the child report goes on box by box.
        SetOverFlow(false);
        // The stop position is borrowed for the box: at position 20000 with height 50000 it
        // becomes 70000. AfterPrint puts the saved value back.
        FSaveStopPosition = GetmmStopPosition();
        SetmmStopPosition(CalcCurrentPosition() + GetmmHeight());
    }
    inherited::CalcPrintPosRect();
}

void TppSubReport::GeneratePage()
{
    TppCustomEngine* engine = ChildEngine();
    if (!engine)
        return;
    // The child's pages are the parent's: its own cache stays out of the
    // request, and the last page it may skip to is the one we generated.
    struct TDetached {
        TppCustomEngine* Engine;
        TNotifyEvent Reset, Read, Write;
        TppGetLastPageCachedEvent LastPageCached;
        // Hands the handlers back on every way out, including an exception from RequestPage.
        ~TDetached()
        {
            Engine->OnResetCache = std::move(Reset);
            Engine->OnReadCache = std::move(Read);
            Engine->OnWriteCache = std::move(Write);
            Engine->OnGetLastPageCached = std::move(LastPageCached);
        }
    } detached{engine, std::exchange(engine->OnResetCache, nullptr), std::exchange(engine->OnReadCache, nullptr),
                std::exchange(engine->OnWriteCache, nullptr),
                std::exchange(engine->OnGetLastPageCached, [this](TObject*, int32_t& aLast) { aLast = FLastPageCached; })};
    // Asks for FReportPageNo alone, so the child produces one page and the caller decides whether
    // to move on to the next.
    TppPageRequest request;
    request.SetPageSetting(psSinglePage);
    request.SetPageRequested(FReportPageNo);
    engine->SetPrinting(false);
    try {
        engine->RequestPage(&request);
    } catch (...) {
        engine->SetPrinting(true);
        throw;
    }
    // A stopped engine is reset and left out of printing. Otherwise printing goes back on, as it
    // does after an exception, and stays on until the next request or RestartChild.
    if (engine->GetStopPrinting())
        engine->Reset();
    else
        engine->SetPrinting(true);
}

void TppSubReport::SizeChildPage(int32_t aWidth, int32_t aHeight)
{
    // The child engine and the band's report must exist. The page becomes as large as the print
    // area, without margins, so child positions count from the box's corner and CreateDrawCommand
    // adds the offset. The size is set after the printer setup so that it has the last word.
    TppPage* page = ChildEngine()->GetPage();
    page->SetPrinterSetup(BandReport()->GetPrinterSetup());
    TppPageDef* pageDef = page->GetPageDef();
    pageDef->SetmmWidth(aWidth);
    pageDef->SetmmHeight(aHeight);
    pageDef->SetmmMarginLeft(0);
    pageDef->SetmmMarginTop(0);
    pageDef->SetmmMarginRight(0);
    pageDef->SetmmMarginBottom(0);
}

void TppSubReport::CalcSpaceUsed()
{
    if (!FReport || !ChildEngine())
        return;
    // Tells AfterPrint that this print reached the child.
    FReportGenerated = true;
    auto* main = dynamic_cast<TppReport*>(BandReport() ? BandReport()->GetMainReport() : nullptr);
    TppCustomReport* active = main ? main->GetActiveReport() : nullptr;
    // Puts the previous active report back on leaving, also by exception, so nested sub-reports
    // unwind in the right order. Without a TppReport as main report there is nothing to restore.
    struct TActive {
        TppReport* Main;
        TppCustomReport* Saved;
        ~TActive()
        {
            if (Main)
                Main->SetActiveReport(Saved);
        }
    } restore{main, active};
    if (main)
        main->SetActiveReport(FReport);
    // A fixed box that traverses all its data goes on from page to page like a child, so it shares
    // that path; a plain fixed box prints one page of the child.
    if (FPrintBehavior == pbChild || (FPrintBehavior == pbFixed && FTraverseAllData))
        PrintAsChild();
    else if (FPrintBehavior == pbSection)
        PrintAsSection();
    else
        PrintFixed();
}

void TppSubReport::PrintAsChild()
{
    TppCustomEngine* engine = ChildEngine();
    // Overflow was flagged before the child began, and not by keep-together, so nothing is
    // generated here and the flag stands for the next page.
    if (!FStartReport && GetOverFlow() && !GetKeptTogether())
        return;
    // A collapsed detail takes no space but still counts as completed. AfterPrint then advances
    // FCount, which gives the next print its own key.
    if (IsDrillDown() && !DrillDownExpanded()) {
        RestartChild();
        FReportCompleted = true;
        SetOverFlow(false);
        SetSpaceUsed(0);
        return;
    }
    FReport->GetPrinterSetup()->Assign(BandReport()->GetPrinterSetup());
    const TppRect& rect = GetPrintPosRect();
    SizeChildPage(rect.Right - rect.Left, rect.Bottom - rect.Top);
    // A child in progress gets back the counters saved after its previous page, which may have
    // come from the cache record. Otherwise the counters are set for page 1 and the engine is
    // restarted.
    if (FStartReport) {
        engine->SetFirstPassCompleted(FFirstPassCompleted);
        engine->SetAbsolutePageCount(FReportAbsolutePageCount);
    } else {
        FStartReport = true;
        FFirstPassCompleted = false;
        FReportCompleted = false;
        FReportPageNo = 1;
        FReportAbsolutePageCount = 1;
        FLastPageCached = 0;
        RestartChild();
    }
    const bool keepTogether = CanKeepTogether() && FPrintBehavior != pbFixed;
    GeneratePage();
    // Completion depends on the last band having been generated. Without stretching, the child
    // ends after one page whatever data remains, and the full height is taken.
    if (CanStretch()) {
        FReportCompleted = engine->GetLastBandGenerated();
        SetOverFlow(!FReportCompleted);
        SetSpaceUsed(engine->GetSpaceUsed());
    } else {
        FReportCompleted = true;
        SetOverFlow(false);
        SetSpaceUsed(GetmmHeight());
    }
    if (GetOverFlow()) {
        // The part just generated does not fit as a whole, so it claims no space and FStartReport
        // is cleared to begin again from page 1. The kept-together flag gets the next attempt past
        // the overflow check at the top.
        if (keepTogether) {
            SetKeptTogether(true);
            SetSpaceUsed(0);
            FStartReport = false;
            return;
        }
        // The page number moves on only if something was printed. After child page 2 with space
        // used, page 3 is asked for next; with none used, page 2 is tried again.
        if (GetSpaceUsed() > 0) {
            ++FReportPageNo;
            FLastPageCached = engine->GetAbsolutePageNo();
        }
    }
    FReportAbsolutePageCount = engine->GetAbsolutePageCount();
    FFirstPassCompleted = engine->GetAllDataTraversed() && engine->GetLastBandGenerated();
    // The next print of this sub-report then starts the child afresh.
    if (FReportCompleted)
        FStartReport = false;
    if (!GetOverFlow() && GetKeepTogether())
        SetKeptTogether(false);
}

void TppSubReport::PrintFixed()
{
    // Too little room for the box: the whole box moves to the next page.
    if (GetPageBottom() - GetPrintPosRect().Top < GetmmHeight()) {
        // With 30000 left and a box of 50000, nothing is generated and the child is left untouched
        // for the next page.
        SetOverFlow(true);
        return;
    }
    FReport->GetPrinterSetup()->Assign(BandReport()->GetPrinterSetup());
    SizeChildPage(GetmmWidth(), GetmmHeight());
    // Each print is a complete run of its own, limited to child page 1; nothing is carried to a
    // following page.
    FReportPageNo = 1;
    FLastPageCached = 0;
    FReportAbsolutePageCount = 1;
    RestartChild();
    GeneratePage();
    FReportCompleted = true;
    SetOverFlow(false);
    SetSpaceUsed(GetmmHeight());
}

// ---- Sections

void TppSubReport::PrintAsSection()
{
    // A section claims no space in the band until FinishSection reports what its page used.
    SetSpaceUsed(0);
    TppDataPipeline* pipeline = FReport->GetDataPipeline();
    // BOF and EOF together mean that the pipeline has no records. With ndBlankPage set, the
    // section then leaves without generating a page.
    if (pipeline && pipeline->GetBOF() && pipeline->GetEOF() && FReport->GetNoDataBehaviors().Contains(ndBlankPage))
        return;
    TppCustomReport* parent = BandReport();
    TppCustomEngine* parentEngine = parent->GetEngine();
    auto* band = dynamic_cast<TppCustomBand*>(GetBand());
    // The first visit ends the parent's current page: overflow is set so that the band comes back
    // on a new one, and later visits skip this block.
    if (!FAlreadyPageBreak) {
        FAlreadyPageBreak = true;
        SetOverFlow(true);
        // The section begins on a fresh page anyway, so groups that ask for a new page are marked
        // as having had their break, which avoids a second one at the start.
        for (int32_t i = 0; i < FReport->GetGroupCount(); ++i)
            if (TppGroup* group = FReport->GetTheGroup(i); group->GetNewPage() && group->GetHeaderBand())
                group->GetHeaderBand()->SetAlreadyPageBreak(true);
        TppCustomEngine* mainEngine = parent->GetMainReport()->GetEngine();
        mainEngine->DoOnGetLastPageCached();
        // A page beyond the cached ones is new, so the section starts: page 5 with page 4 cached
        // last. Page 3 in the same state is being made again and continues from the stored
        // counters.
        if (mainEngine->GetAbsolutePageNo() == 0 || mainEngine->GetAbsolutePageNo() > mainEngine->GetLastPageCached())
            FStartReport = true;
        FReportCompleted = false;
        parent->ESInclude({esStartSection});
        if (band)
            band->SetPrintingSection(true);
        // Anything already on the parent's page, or another kind of object in the band, means that
        // this page must go out first. The section itself follows on the next visit.
        if ((band && band->GetSpaceUsed() > 0) || parentEngine->GetSpaceUsed() > 0 || !FSectionSubReportsOnly)
            return;
        // Page 1 with a count already above 1 has been generated before, so the section takes up
        // its saved counters instead of starting anew.
        if (mainEngine->GetAbsolutePageNo() == 1 && mainEngine->GetAbsolutePageCount() > 1)
            FStartReport = false;
    }
    StartSection();
    if (band)
        band->SetPrintingSection(true);
    TppPage* page = ChildEngine()->GetPage();
    if (!FReport->GetPrinterSetup()->IsEqual(page->GetPrinterSetup()))
        page->SetPrinterSetup(FReport->GetPrinterSetup());
    page->SetProducer(FReport);
    GeneratePage();
    FinishSection();
}

// Either begins a new run with cleared counters or gives the engine the counters of the run in
// progress, then moves the section state from start to generating.
void TppSubReport::StartSection()
{
    TppCustomEngine* engine = ChildEngine();
    if (FStartReport) {
        FStartReport = false;
        FReportPageNo = 1;
        FReportAbsolutePageCount = 0;
        FLastPageCached = 0;
        FFirstPassCompleted = false;
        FReportCompleted = false;
        RestartChild();
    } else {
        engine->SetFirstPassCompleted(FFirstPassCompleted);
        engine->SetAbsolutePageCount(FReportAbsolutePageCount);
    }
    TppCustomReport* parent = BandReport();
    if (FMainSection) {
        parent->ESExclude({esStartSection});
        parent->ESInclude({esGenerateSection});
    } else {
        parent->GetEngine()->ESExclude({esStartSection});
        parent->GetEngine()->ESInclude({esGenerateSection});
    }
}

void TppSubReport::FinishSection()
{
    TppCustomEngine* engine = ChildEngine();
    TppCustomReport* parent = BandReport();
    TppCustomEngine* parentEngine = parent->GetEngine();
    TppPage* childPage = engine->GetPage();
    // A page without draw commands is not copied to the main page, and SectionPageSent has nothing
    // to tidy up for it.
    FPageGenerated = childPage->GetDrawCommandCount() > 0;
    SetOverFlow(!engine->GetLastBandGenerated());
    SetSpaceUsed(engine->GetSpaceUsed());
    FReportCompleted = !GetOverFlow();
    if (FReportCompleted) {
        parent->ESExclude({esGenerateSection});
        parent->ESInclude({esEndSection});
    }
    if (GetSpaceUsed() == 0) {
        FLastPageCached = 0;
    } else {
        // The next request moves on only when more is to come: overflow on child page 1 leads to
        // page 2, while a finished section keeps its number until the reset.
        if (GetOverFlow())
            ++FReportPageNo;
        FLastPageCached = engine->GetAbsolutePageNo();
        FReportAbsolutePageCount = engine->GetAbsolutePageCount();
    }
    FFirstPassCompleted = engine->GetAllDataTraversed() && engine->GetLastBandGenerated();
    // Must follow the counter updates above, whose values it writes, and precede the increment of
    // FCount below, which it uses to recognise this section's records.
    UpdateSectionCache();
    parentEngine->AddEventNotify(this);
    TppCustomReport* main = parent->GetMainReport();
    if (FPageGenerated) {
        TppPage* mainPage = main->GetEngine()->GetPage();
        // The child's page replaces the content of the main page, including its setup, which is
        // why SectionPageSent restores the parent's setup afterwards.
        mainPage->Assign(childPage);
        // The job is opened with the first page that has content and kept for the rest of the
        // section, as FPrinterDevice is then set.
        if (FNewPrintJob && !FPrinterDevice && main->GetDeviceType() == QStringLiteral("Printer") &&
            main->GetEngine()->GetDrawPage())
            StartOwnJob();
        // Numbering continues that of the parent instead of starting at 1. The page is updated so
        // that its content picks up the new numbers.
        if (!FResetPageNo) {
            mainPage->SetPageNo(parentEngine->GetPageNo());
            mainPage->SetPageCount(parentEngine->GetPageCount());
            mainPage->Update(nullptr);
        }
    }
    // Makes the component ready for another print, which breaks the page again. FReportCompleted
    // and FPageGenerated are left set, because SectionPageSent reads them after the page goes out.
    if (FReportCompleted) {
        ++FCount;
        FAlreadyPageBreak = false;
        ResetSectionState();
    }
}

void TppSubReport::ResetSectionState()
{
    FStartReport = false;
    FReportPageNo = 1;
    FReportAbsolutePageCount = 0;
    FLastPageCached = 0;
    FFirstPassCompleted = false;
    RestartChild();
    if (TppCustomEngine* engine = ChildEngine())
        engine->Init();
}

void TppSubReport::UpdateSectionCache()
{
    TppCustomEngine* mainEngine = BandReport()->GetMainReport()->GetEngine();
    mainEngine->DoOnGetLastPageCached();
    // On the newest page of the run the records of this section's earlier
    // pages learn how far it got: a second pass then continues each page
    // with the section's whole page count. A page regenerated before the
    // last one leaves them alone.
    if (mainEngine->GetAbsolutePageNo() < mainEngine->GetAbsolutePageCount())
        return;
    std::vector<uint8_t> record(static_cast<std::size_t>(GetCacheRecordSize()));
    // Walks back from the newest cached page to the first record that cannot be read or has
    // another count. With FCount 2 and pages 7, 6 and 5 holding 2, 2 and 1, pages 7 and 6 are
    // updated. The offsets match those in WriteRecordFields.
    for (int32_t page = mainEngine->GetLastPageCached(); page >= 0; --page) {
        if (!ReadCacheRecord(page, record.data()) || ppGetRecordInt(record.data(), 12) != FCount)
            break;
        ppPutRecordFlag(record.data(), 16, FStartReport);
        ppPutRecordFlag(record.data(), 40, FFirstPassCompleted);
        ppPutRecordInt(record.data(), 24, FLastPageCached);
        ppPutRecordInt(record.data(), 36, ChildEngine()->GetAbsolutePageCount());
        WriteCacheRecord(page, record.data());
    }
}

void TppSubReport::StartOwnJob()
{
    TppCustomReport* main = BandReport()->GetMainReport();
    FPrinterDevice = new TppPrinterDevice(this);
    // The device can be removed elsewhere; Notify then clears the pointer.
    AddNotify(FPrinterDevice);
    FPrinterDevice->SetStackable(true);
    FPrinterDevice->GetPrinter()->SetPrinterSetup(FReport->GetPrinterSetup());
    FPrinterDevice->SetPublisher(main->GetPublisher());
    // The printer setup and the publisher have to be in place before the job opens.
    FPrinterDevice->StartJob();
}

void TppSubReport::EndOwnJob()
{
    if (!FPrinterDevice)
        return;
    // The field is cleared first, so repeated calls and notifications during the deletion find no
    // device.
    TppPrinterDevice* device = std::exchange(FPrinterDevice, nullptr);
    // A job still open here was not finished: none of it prints.
    if (device->GetBusy())
        device->CancelJob();
    RemoveNotify(device);
    device->SetPublisher(nullptr);
    delete device;
}

void TppSubReport::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    if (aEventID == ppevAfterSendPage && FPrintBehavior == pbSection)
        SectionPageSent();
}

void TppSubReport::SectionPageSent()
{
    TppCustomReport* parent = BandReport();
    if (!parent || !parent->GetEngine())
        return;
    // The end state lasts for the one page that closed the section and is lifted once that page is
    // sent.
    if (FReportCompleted)
        parent->ESExclude({esEndSection});
    if (!FPageGenerated)
        return;
    FPageGenerated = false;
    TppCustomReport* main = parent->GetMainReport();
    // EndJob comes first: EndOwnJob cancels a job that is still open. The job also ends when the
    // main report has generated its last page.
    if (FPrinterDevice && (FReportCompleted || main->GetEngine()->GetGenerateCompleted())) {
        FPrinterDevice->EndJob();
        EndOwnJob();
    }
    // FinishSection overwrote the page that the main engine goes on using, so it gets the parent's
    // setup and producer back.
    if (FMainSection) {
        TppPage* page = parent->GetEngine()->GetPage();
        page->SetPrinterSetup(parent->GetPrinterSetup());
        page->SetProducer(parent);
    }
}

// ---- Drawing

void TppSubReport::CreateDrawCommand(TppPage* aPage)
{
    // Sections have no draw commands to place, since their page was copied whole, and a collapsed
    // detail shows nothing.
    if (!aPage || !ChildEngine() || FPrintBehavior == pbSection || (IsDrillDown() && !DrillDownExpanded()))
        return;
    const TppRect& rect = GetPrintPosRect();
    // A child is clipped to the area it was given on this page, the other modes to the full box.
    const TppRect clip = FPrintBehavior == pbChild
                             ? rect
                             : TppRect{rect.Left, rect.Top, rect.Left + GetmmWidth(), rect.Top + GetmmHeight()};
    TppPage* childPage = ChildEngine()->GetPage();
    // Each command is handed to another page below, so the loop runs over a copy of the list and
    // not over the child page's own indexes.
    std::vector<TppDrawCommand*> commands;
    for (int32_t i = 0; i < childPage->GetDrawCommandCount(); ++i)
        commands.push_back(childPage->GetDrawCommandForIndex(i));
    for (TppDrawCommand* command : commands) {
        // The outline belongs to the main report's pages alone.
        if (command->InheritsFrom(TppOutlineDrawCommand::ClassInfo()))
            continue;
        // Child positions count from the box's corner: a command at 2000 in a box at 15000 ends up
        // at 17000.
        command->SetLeft(command->GetLeft() + rect.Left);
        command->SetTop(command->GetTop() + rect.Top);
        command->SetClipRect(clip);
        command->SetPage(aPage);
        // Sent last, so that handlers see the command with its final position and page.
        SendDrawCommandCreate(command);
    }
}

// ---- Cache record

void TppSubReport::WriteRecordFields(uint8_t* aRecord)
{
    inherited::WriteRecordFields(aRecord);
    // Offsets 2 to 40 must agree with ReadRecordFields and with UpdateSectionCache, which rewrites
    // four of them in place. Integers take four bytes, so the one at 12 ends just before the flag
    // at 16.
    ppPutRecordFlag(aRecord, 2, GetKeptTogether());
    ppPutRecordFlag(aRecord, 10, FAlreadyPageBreak);
    ppPutRecordInt(aRecord, 12, FCount);
    ppPutRecordFlag(aRecord, 16, FStartReport);
    ppPutRecordInt(aRecord, 24, FLastPageCached);
    ppPutRecordFlag(aRecord, 28, FReportCompleted);
    ppPutRecordInt(aRecord, 32, FReportPageNo);
    ppPutRecordInt(aRecord, 36, FReportAbsolutePageCount);
    ppPutRecordFlag(aRecord, 40, FFirstPassCompleted);
}

void TppSubReport::ReadRecordFields(const uint8_t* aRecord)
{
    inherited::ReadRecordFields(aRecord);
    // Restores the state as it stood when the record was written, so the child resumes at the
    // stored page instead of the latest one.
    SetKeptTogether(aRecord[2] != 0);
    FAlreadyPageBreak = aRecord[10] != 0;
    FCount = ppGetRecordInt(aRecord, 12);
    FStartReport = aRecord[16] != 0;
    FLastPageCached = ppGetRecordInt(aRecord, 24);
    FReportCompleted = aRecord[28] != 0;
    FReportPageNo = ppGetRecordInt(aRecord, 32);
    FReportAbsolutePageCount = ppGetRecordInt(aRecord, 36);
    FFirstPassCompleted = aRecord[40] != 0;
}

// ---------------------------------------------------------------------------
// Adapter

namespace {

TClass ReportClass()
{
    return TppCustomReport::ClassInfo();
}

TClass ComponentClass()
{
    return TppComponent::ClassInfo();
}

const std::vector<TAdapterName<TppSubReport>>& SubReportNames()
{
    using T = TppSubReport;
    // Built once, at the first call. Entries with an empty last member have no setter and can only
    // be read.
    static const std::vector<TAdapterName<T>> names = {
        {"Report", daClass, nullptr, &ReportClass, [](T& t) { return TraValue(static_cast<TObject*>(t.GetReport())); },
         {}},
        {"Count", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetCount()); }, {}},
        {"ExpansionCount", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetExpansionCount()); }, {}},
        {"CurrentExpansionKey", daString, nullptr, nullptr,
         [](T& t) { return TraValue(t.GetCurrentExpansionKey()); }, {}},
        {"CurrentReportKey", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetCurrentReportKey()); }, {}},
        {"DrillDownComponent", daClass, nullptr, &ComponentClass,
         [](T& t) { return TraValue(static_cast<TObject*>(t.GetDrillDownComponent())); },
         [](T& t, const TraValue& v) { t.SetDrillDownComponent(dynamic_cast<TppComponent*>(v.AsObject())); }},
        {"DrillDownExpanded", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.DrillDownExpanded()); }, {}},
        {"ExpandAll", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetExpandAll()); },
         [](T& t, const TraValue& v) { t.SetExpandAll(AsBool(v)); }},
        {"NewPrintJob", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetNewPrintJob()); },
         [](T& t, const TraValue& v) { t.SetNewPrintJob(AsBool(v)); }},
        {"ParentPrinterSetup", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetParentPrinterSetup()); },
         [](T& t, const TraValue& v) { t.SetParentPrinterSetup(AsBool(v)); }},
        {"ResetPageNo", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetResetPageNo()); },
         [](T& t, const TraValue& v) { t.SetResetPageNo(AsBool(v)); }},
        {"TraverseAllData", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetTraverseAllData()); },
         [](T& t, const TraValue& v) { t.SetTraverseAllData(AsBool(v)); }},
        {"PrintBehavior", daEnum, "TppPrintBehaviorType", nullptr,
         [](T& t) { return TraValue(static_cast<int64_t>(t.GetPrintBehavior())); },
         [](T& t, const TraValue& v) { t.SetPrintBehavior(static_cast<TppPrintBehaviorType>(v.AsOrdinal())); }},
    };
    return names;
}

} // namespace

VELMIRA_CLASS_INFO(TraTppSubReportRTTI, table) {}

TraTppSubReportRTTI::TraTppSubReportRTTI() : TraNamedRTTI(SubReportNames()) {}

TClass TraTppSubReportRTTI::RefClass() const
{
    return TppSubReport::ClassInfo();
}

void TraTppSubReportRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    for (const auto& entry : SubReportNames())
        aPropList.AddProp(QLatin1String(entry.Name));
    // The two methods are not in the name table, so they are added by hand here and recognised
    // separately in GetPropRec, GetParams and CallMethod.
    aPropList.AddMethod(QStringLiteral("CreateReport"));
    aPropList.AddMethod(QStringLiteral("Expansions"));
}

bool TraTppSubReportRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    for (const QString& method : {QStringLiteral("CreateReport"), QStringLiteral("Expansions")}) {
        if (ppSameText(aPropName, method)) {
            aPropRec = MethodToRec(method, true);
            return true;
        }
    }
    return TraNamedRTTI::GetPropRec(aClass, aPropName, aPropRec);
}

std::unique_ptr<TraParamList> TraTppSubReportRTTI::GetParams(const QString& aMethodName) const
{
    auto params = std::make_unique<TraParamList>();
    if (ppSameText(aMethodName, QStringLiteral("CreateReport"))) {
        params->AddParam(QStringLiteral("MasterReport"), daClass, false, false, QString(), TppReport::ClassInfo());
    } else if (ppSameText(aMethodName, QStringLiteral("Expansions"))) {
        params->AddParam(QStringLiteral("Index"), daInteger);
        // The result comes second, and CallMethod writes it to index 1, so the order of these two
        // matters.
        params->AddParam(QStringLiteral("Result"), daString);
    } else {
        return inherited::GetParams(aMethodName);
    }
    return params;
}

bool TraTppSubReportRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                     TraParamList* aParams) const
{
    auto* subReport = dynamic_cast<TppSubReport*>(aObject);
    const bool create = ppSameText(aMethodName, QStringLiteral("CreateReport"));
    if (!subReport || (!create && !ppSameText(aMethodName, QStringLiteral("Expansions"))))
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    // Without parameters there is nothing to act on, yet the call counts as handled.
    if (!aParams)
        return true;
    TraValue value;
    aParams->GetParamValue(0, &value);
    if (create) {
        // An object that is not a TppReport becomes null here, and CreateReport ignores null.
        subReport->CreateReport(dynamic_cast<TppReport*>(value.AsObject()));
        return true;
    }
    // An index outside the list gives an empty string: with three expansions, 0 to 2 are valid.
    // The check is needed because GetExpansion does none itself.
    const auto index = static_cast<int32_t>(value.AsOrdinal());
    aParams->SetParamValue(
        1, TraValue(index >= 0 && index < subReport->GetExpansionCount() ? subReport->GetExpansion(index) : QString()));
    return true;
}

void RegisterSubReportClasses()
{
    // The static initialiser runs once, so repeated calls do not register the classes again.
    static const bool registered = [] {
        RegisterComponentClass(TppSubReport::ClassInfo(), QStringLiteral("Advanced Components"), 1, 369, QString(), 0);
        RegisterRTTIClass(RTTIClass<TraTppSubReportRTTI>());
        return true;
    }();
    (void)registered;
}
