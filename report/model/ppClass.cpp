/*
 * Implements the object model of a report: a report holds sorted bands and nested groups, a band
 * holds stacked components, and a group owns a header and a footer band. A child links itself: its
 * SetReport or SetBand takes it out of the old holder's list, stores the new pointer and calls the
 * holder's Add method, which usually ends in a Reset of the engine. During a run groups compare
 * break values, keep per-page records in the cache and can rewind to a snapshot. Loading has
 * stages: ReadState notes names, Loaded resolves them, Convert lifts older definitions to current
 * units. Teardown goes through one-shot Release methods whose order matters. The last part exposes
 * reports, bands, groups and components to scripts by name.
 */
#include "report/model/ppClass.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/TypInfo.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppHReaderUtils.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppDB.h"
#include "report/model/ppDesignLayer.h"
#include "report/model/ppMemo.h"
#include "report/model/ppModule.h"
#include "report/model/ppTmplat.h"
#include "report/model/ppVar.h"

#include <algorithm>
#include <utility>

// Tests a class by name, so code here can ask about classes whose headers it does not include. The
// walk starts at the object's own class and climbs the parents, so a descendant passes for the
// name of an ancestor. The comparison is case-sensitive, and a null object gives false, which lets
// callers pass a pointer unchecked.
bool ppInheritsFromName(const TObject* aObject, const char* aClassName)
{
    if (!aObject)
        return false;
    const QString name = QLatin1String(aClassName);
    for (TClass c = aObject->ClassType(); c; c = c->ClassParent())
        if (c->ClassName() == name)
            return true;
    return false;
}

// Finds the report nested in a subreport component: the first child that is a report. The result
// is null for a null pointer, for another kind of component, and for a subreport that has no child
// report yet. The outline, the cache and the name searches share this one test, so they agree on
// what counts as a subreport.
TppCustomReport* ppSubReportChild(TppComponent* aComponent)
{
    if (!aComponent || !ppInheritsFromName(aComponent, "TppSubReport"))
        return nullptr;
    for (int32_t i = 0; i < aComponent->GetChildCount(); ++i)
        if (auto* report = dynamic_cast<TppCustomReport*>(aComponent->GetChildForIndex(i)))
            return report;
    return nullptr;
}

namespace {

// Linear search by address. The -1 for a missing item is what the Add methods test before they
// append, and what GetIndex and GetGroupNo hand on to their callers.
template <class T> int32_t IndexIn(const std::vector<T*>& aList, const T* aItem)
{
    auto it = std::find(aList.begin(), aList.end(), aItem);
    return it == aList.end() ? -1 : static_cast<int32_t>(it - aList.begin());
}

// Takes out the first match and reports whether there was one. RemoveBand and RemoveGroup rely on
// the answer to stay silent about an object that was not in the list. A null item, such as a
// failed cast, is simply not found in a list that holds no nulls.
template <class T> bool RemoveFrom(std::vector<T*>& aList, const T* aItem)
{
    auto it = std::find(aList.begin(), aList.end(), aItem);
    if (it == aList.end())
        return false;
    aList.erase(it);
    return true;
}

// Moves one item so that it ends at index aTo, counted after the item has been taken out. Moving
// index 0 to 2 in A B C D first leaves B C D and then gives B C A D; moving 3 to 1 gives A D B C.
// An index outside the list leaves the order untouched.
template <class T> void MoveIn(std::vector<T*>& aList, int32_t aFrom, int32_t aTo)
{
    const int32_t count = static_cast<int32_t>(aList.size());
    if (aFrom < 0 || aFrom >= count || aTo < 0 || aTo >= count || aFrom == aTo)
        return;
    T* item = aList[static_cast<std::size_t>(aFrom)];
    aList.erase(aList.begin() + aFrom);
    aList.insert(aList.begin() + aTo, item);
}

// The class lives in a function-local static, so it is ready on first use even when another unit
// registers its engine during static start-up. It stays null until ppSetEngineClass is called.
TClass& EngineClass()
{
    static TClass engineClass = nullptr;
    return engineClass;
}

void CopyLines(TStringList& aTarget, const TStringList& aSource)
{
    aTarget.SetText(aSource.GetText());
}

// Setters ask this before they react. While a definition is being read or loaded, the other
// objects it mentions may not exist yet, so a value is then stored as it comes, and the checks,
// conflict rules and resets that need a whole report are left out.
bool ReadingOrLoadingState(const TComponent* aComponent)
{
    return aComponent->GetComponentState().Contains(csReading) ||
           aComponent->GetComponentState().Contains(csLoading);
}

} // namespace

// Must run before reports are created: the report's constructor reads the class once, and a report
// built while it is still null has no engine for its whole life.
void ppSetEngineClass(TClass aEngineClass)
{
    EngineClass() = aEngineClass;
}

TClass ppGetEngineClass()
{
    return EngineClass();
}

// ---------------------------------------------------------------------------
// TppCustomEngine

VELMIRA_CLASS_INFO(TppCustomEngine, table) {}

// The engine builds its pages in one page object of its own. The report link stays null when the
// owner is not a report; TppCustomReport also sets it explicitly after creating its engine.
TppCustomEngine::TppCustomEngine(TComponent* aOwner) : TppCacheable(aOwner)
{
    FPage = std::make_unique<TppPage>(nullptr);
    FReport = dynamic_cast<TppCustomReport*>(aOwner);
}

TppCustomEngine::~TppCustomEngine() = default;

void TppCustomEngine::SetPrintPosition(int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom)
{
    FPrintPosRect = TppRect{aLeft, aTop, aRight, aBottom};
}

// Moves the left edge alone to the page margin. The right edge stays where it was, so the width of
// the print position changes with it. A page without printer setup has no margin to offer and
// leaves the position as it is.
void TppCustomEngine::FlushLeft()
{
    if (FPage->GetPrinterSetup())
        FPrintPosRect.Left = FPage->GetPrinterSetup()->GetPageDef()->GetmmMarginLeft();
}

// Unlike the other engine hooks here, which call their assigned handler and stop, this one also
// tells the registered listeners, after the handler has run.
void TppCustomEngine::DoAfterSendPage()
{
    if (AfterSendPage)
        AfterSendPage(this);
    SendEventNotify(this, ppevAfterSendPage, nullptr);
}

void TppCustomEngine::DoBeforeSendPage()
{
    if (BeforeSendPage)
        BeforeSendPage(this);
}

void TppCustomEngine::DoOnReadCache()
{
    if (OnReadCache)
        OnReadCache(this);
}

void TppCustomEngine::DoOnWriteCache()
{
    if (OnWriteCache)
        OnWriteCache(this);
}

void TppCustomEngine::DoOnResetCache()
{
    if (OnResetCache)
        OnResetCache(this);
}

void TppCustomEngine::DoOnGetLastPageCached()
{
    if (OnGetLastPageCached)
        OnGetLastPageCached(this, FLastPageCached);
}

void TppCustomEngine::DoOnPageEnd()
{
    if (OnPageEnd)
        OnPageEnd(this);
}

void TppCustomEngine::DoOnPageSent()
{
    if (OnPageSent)
        OnPageSent(this);
}

// ---------------------------------------------------------------------------
// TppGroup

namespace {

// The group's per-page record.
struct TGroupRecord {
    // Page numbers are absolute, counted over the whole print job. The pair marks where the
    // current run of equal break values began and the last page it is known to have reached.
    int32_t FirstPageNo = 0;
    int32_t LastPageNo = 0;
    // Flags are kept as a byte holding 0 or 1. With alignment padding after each of the two bytes
    // the record comes to 4 + 4 + 1 + 3 + 4 + 4 + 1 + 3 = 24 bytes.
    uint8_t Breaking = 0;
    // Counts the finished runs of the group. UpdatePageCount compares it to tell the records of
    // the current run from those of the run before.
    int32_t BreakNo = 0;
    int32_t FirstColumn = 0;
    uint8_t KeptTogether = 0;
};
// The record goes to the cache by address with a fixed record size, and UpdatePageCount divides
// the stream's length by that size. A field that changes the layout must therefore be a deliberate
// step, and this check stops an accidental one.
static_assert(sizeof(TGroupRecord) == 24, "the group record is 24 bytes");

} // namespace

// Published properties of a group. The two thresholds in Units are marked as not stored, because
// DefineProperties writes the same lengths in thousandths of a millimetre, which do not depend on
// the Units a report happens to have.
VELMIRA_CLASS_INFO(TppGroup, table)
{
    using G = TppGroup;
    table.Property("AfterGroupBreak", &G::AfterGroupBreak, &G::AfterGroupBreak).TypeName("TNotifyEvent");
    table.Property("BeforeGroupBreak", &G::BeforeGroupBreak, &G::BeforeGroupBreak).TypeName("TNotifyEvent");
    table.Property("BreakName", &G::GetBreakName, &G::SetBreakName);
    table.Property("BreakType", &G::GetBreakType, &G::SetBreakType).Default(btDataField);
    table.Property("DataPipeline", &G::GetDataPipeline, &G::SetDataPipeline);
    table.Property("GroupFileSettings", &G::GetGroupFileSettings, &G::SetGroupFileSettings);
    table.Property("HeaderForOrphanedFooter", &G::GetHeaderForOrphanedFooter, &G::SetHeaderForOrphanedFooter)
        .Default(true);
    table.Property("KeepTogether", &G::GetKeepTogether, &G::SetKeepTogether).Default(false);
    table.Property("NewColumn", &G::GetNewColumn, &G::SetNewColumn).Default(false);
    table.Property("NewColumnThreshold", &G::GetNewColumnThreshold, &G::SetNewColumnThreshold).Stored(false);
    table.Property("NewPage", &G::GetNewPage, &G::SetNewPage).Default(false);
    table.Property("NewPageThreshold", &G::GetNewPageThreshold, &G::SetNewPageThreshold).Stored(false);
    table.Property("OnGetBreakValue", &G::OnGetBreakValue, &G::OnGetBreakValue).TypeName("TppGetBreakValueEvent");
    table.Property("OnGetEmailSettings", &G::OnGetEmailSettings, &G::OnGetEmailSettings).TypeName("TppGetEmailSettingsEvent");
    table.Property("OnGetFileSuffix", &G::OnGetFileSuffix, &G::OnGetFileSuffix).TypeName("TppGetTextEvent");
    table.Property("OutlineSettings", &G::GetOutlineSettings, &G::SetOutlineSettings);
    table.Property("PreventOrphans", &G::GetPreventOrphans, &G::SetPreventOrphans).Default(false);
    table.Property("ReprintOnSubsequentColumn", &G::GetReprintOnSubsequentColumn,
                   &G::SetReprintOnSubsequentColumn)
        .Default(true);
    table.Property("ReprintOnSubsequentPage", &G::GetReprintOnSubsequentPage, &G::SetReprintOnSubsequentPage)
        .Default(true);
    table.Property("ResetPageNo", &G::GetResetPageNo, &G::SetResetPageNo).Default(false);
    table.Property("StartOnOddPage", &G::GetStartOnOddPage, &G::SetStartOnOddPage);
    table.Property("Tag", &G::GetTag, &G::SetTag).Default(0);
}

// Sets up the two things the run needs from the start: the size of the record that SaveToCache
// writes, and the subscription to the detail band's events that EventNotify handles.
TppGroup::TppGroup(TComponent* aOwner)
    : TppCacheable(aOwner), FGroupFileSettings(std::make_unique<TppGroupFileSettings>(this)),
      FOutlineSettings(std::make_unique<TppOutlineSettings>(this))
{
    SetCacheRecordSize(sizeof(TGroupRecord));
    // The set is copied, extended and written back as a whole, so events the base class already
    // listens for are kept. Without these two, FDetailCount would stay at zero and no snapshot
    // would be taken before a detail.
    TppEvents events = GetEventNotifies();
    events.Include(static_cast<uint8_t>(ppevBandAfterPrint));
    events.Include(static_cast<uint8_t>(ppevBandBeforeGenerate));
    SetEventNotifies(events);
}

// Covers a group that is destroyed without BeforeDestruction having run. When it has run, Release
// finds its flag set and returns at once.
TppGroup::~TppGroup()
{
    Release();
}

void TppGroup::BeforeDestruction()
{
    Release();
    inherited::BeforeDestruction();
}

// The bands go with their group.
void TppGroup::Release()
{
    if (FDestroying)
        return;
    FDestroying = true;
    // Looked up again: the component remembered may be gone already.
    FSetBreakComponent = true;
    // A break on a component is registered with that component as well. It has to be told while
    // the group can still look it up, since SetReport(nullptr) below takes away the report the
    // search goes through.
    if (FBreakType == btCustomField)
        if (auto* text = dynamic_cast<TppCustomText*>(GetBreakComponent()))
            text->RemoveBreakFieldForGroup(this);
    // The member is cleared before the delete starts. Notices sent while the band goes down then
    // find no match in Notify, and the later SetReport(nullptr) finds no band to detach.
    delete std::exchange(FHeaderBand, nullptr);
    delete std::exchange(FFooterBand, nullptr);
    SetReport(nullptr);
}

bool TppGroup::ReadingOrLoading() const
{
    return ReadingOrLoadingState(this);
}

// Asks the main report, not the group's own one: a group inside a subreport prints as part of the
// main report's job, and that is where the printing state is kept.
bool TppGroup::ReportPrinting() const
{
    TppCustomReport* main = FReport ? FReport->GetMainReport() : nullptr;
    return main && main->GetPrinting();
}

void TppGroup::ResetReport()
{
    if (FReport)
        FReport->Reset();
}

TppCustomEngine* TppGroup::Engine() const
{
    return FReport ? FReport->GetEngine() : nullptr;
}

TppBand* TppGroup::DetailBand() const
{
    return FReport ? FReport->GetBand(btDetail) : nullptr;
}

// Called when the group joins or leaves a report, and again from Init. The calls reach the detail
// band as it is at that moment, and a report without one is passed over.
void TppGroup::ListenToDetailBand(bool aListen)
{
    TppBand* detail = DetailBand();
    if (!detail)
        return;
    if (aListen)
        detail->AddEventNotify(this);
    else
        detail->RemoveEventNotify(this);
}

// ---- Membership

void TppGroup::SetReport(TppCustomReport* aValue)
{
    if (aValue == FReport)
        return;
    // Leaving has to happen while FReport still names the old report, because both the detail band
    // lookup and AttachBand go through that pointer and do nothing once it is null.
    if (FReport) {
        ListenToDetailBand(false);
        AttachBand(FHeaderBand, false);
        AttachBand(FFooterBand, false);
        FReport->RemoveGroup(this);
    }
    FReport = aValue;
    if (!FReport)
        return;
    // The group enters the report's list before its bands are attached. Attaching sorts the bands
    // by rank, and GetGroupNo then already gives a real index instead of -1.
    FReport->AddGroup(this);
    AttachBand(FHeaderBand, true);
    AttachBand(FFooterBand, true);
    // The units are taken over without any conversion: the thresholds are kept in thousandths of a
    // millimetre, and Units matters when they are shown or set.
    FUnits = FReport->GetUnits();
    ListenToDetailBand(true);
    PositionChanged();
}

// The position in the report's group list, counted from 0 for the outermost group. It is looked up
// on each call, so it is right after a move or a removal without any update here; -1 means the
// group has no report.
int32_t TppGroup::GetGroupNo() const
{
    return FReport ? FReport->FindGroup(this) : -1;
}

// Attaching and detaching both go through the band's own SetReport, which keeps the report's band
// list, the band's caption, its units and its width in step. Without a band or a report there is
// nothing to do.
void TppGroup::AttachBand(TppBand* aBand, bool aAttach)
{
    if (!aBand || !FReport)
        return;
    if (aAttach)
        aBand->SetReport(FReport);
    else
        aBand->SetReport(nullptr);
}

// Swaps the band and the notification with it, so Notify can clear the pointer when the band goes
// away by another route. The replaced band is taken out of the report but not deleted here. On
// destruction the group deletes the band it holds at that time.
void TppGroup::SetHeaderBand(TppBand* aValue)
{
    if (aValue == FHeaderBand)
        return;
    if (FHeaderBand) {
        RemoveNotify(FHeaderBand);
        AttachBand(FHeaderBand, false);
    }
    FHeaderBand = aValue;
    if (FHeaderBand) {
        AddNotify(FHeaderBand);
        AttachBand(FHeaderBand, true);
    }
}

// Works as SetHeaderBand does: the old band loses its notification and its report before the
// pointer changes, and the new one gets both afterwards.
void TppGroup::SetFooterBand(TppBand* aValue)
{
    if (aValue == FFooterBand)
        return;
    if (FFooterBand) {
        RemoveNotify(FFooterBand);
        AttachBand(FFooterBand, false);
    }
    FFooterBand = aValue;
    if (FFooterBand) {
        AddNotify(FFooterBand);
        AttachBand(FFooterBand, true);
    }
}

// Lets the header and footer refresh what they derive from the group, such as its number or its
// description, after a change of either. Both bands are optional.
void TppGroup::TellBandsGroupChanged()
{
    if (FHeaderBand)
        FHeaderBand->GroupChanged();
    if (FFooterBand)
        FFooterBand->GroupChanged();
}

void TppGroup::PositionChanged()
{
    TellBandsGroupChanged();
}

// The second half of a change in group order. PositionChanged runs before the report sorts its
// bands, this after it, so a designer that hears the message sees the bands in their final places.
void TppGroup::BandOrderChanged()
{
    if (FHeaderBand)
        FHeaderBand->SendDesignMessage(ppDesignMessageOrder, ppDesignMessageWParam, FHeaderBand);
    if (FFooterBand)
        FFooterBand->SendDesignMessage(ppDesignMessageOrder, ppDesignMessageWParam, FFooterBand);
}

TComponent* TppGroup::GetParentComponent() const
{
    return FReport;
}

// A parent that is not a report is ignored, and the group stays where it is.
void TppGroup::SetParentComponent(TComponent* aValue)
{
    if (auto* report = dynamic_cast<TppCustomReport*>(aValue))
        SetReport(report);
}

// Hands out the header before the footer. The report's own GetChildren leaves out bands that have
// a group, so this is the place where group bands are written.
void TppGroup::GetChildren(const TppGetChildProc& aProc, TComponent*)
{
    if (FHeaderBand)
        aProc(FHeaderBand);
    if (FFooterBand)
        aProc(FFooterBand);
}

// ---- Break definition

void TppGroup::SetBreakType(TppBreakType aValue)
{
    // A stored type is taken as it stands, before the report or the break component can be
    // checked. Afterwards a change is refused without a report and while it prints, since the
    // values already compared in the run come from the old kind of source.
    if (ReadingOrLoading()) {
        FBreakType = aValue;
        return;
    }
    if (!FReport || ReportPrinting() || aValue == FBreakType)
        return;
    FBreakType = aValue;
    // The remembered component belongs to the old type; the flag makes GetBreakComponent search
    // again.
    FSetBreakComponent = true;
}

// For a data field break the name is just text and needs no partner. For a component break the old
// and the new component must both be told, so the method works in three steps: let go of the old
// one, switch the name, sign up with the new one.
void TppGroup::SetBreakName(const QString& aValue)
{
    if (aValue == FBreakName)
        return;
    if (ReadingOrLoading() || FBreakType != btCustomField) {
        FBreakName = aValue;
        FSetBreakComponent = true;
        return;
    }
    // The old component is fetched before FBreakName changes, as the lookup goes by that name.
    if (auto* old = dynamic_cast<TppCustomText*>(GetBreakComponent()))
        old->RemoveBreakFieldForGroup(this);
    FBreakName = aValue;
    FSetBreakComponent = true;
    // A name that leads to no text component is not kept: the name becomes empty, so the group
    // does not claim a break that cannot be found. Setting a misspelt name on a component break
    // therefore reads back as an empty string.
    if (auto* text = dynamic_cast<TppCustomText*>(GetBreakComponent()))
        text->AddBreakFieldForGroup(this);
    else
        FBreakName.clear();
    // The lookup just made may belong to a name that has been cleared again, so the next call has
    // to search afresh.
    FSetBreakComponent = true;
    ResetReport();
    TellBandsGroupChanged();
}

// Resolves the break component by name when it is first needed and remembers it until
// FSetBreakComponent is raised. While the group is being read the remembered value is returned
// unchecked, because the bands to search may not be there yet. A failed search leaves null, and
// since null also triggers a search, a component added later is found without further help.
TppComponent* TppGroup::GetBreakComponent()
{
    if (FBreakType != btCustomField)
        return nullptr;
    if (GetComponentState().Contains(csReading))
        return FBreakComponent;
    if (FSetBreakComponent || !FBreakComponent) {
        FBreakComponent = nullptr;
        int32_t bandIndex = -1;
        int32_t componentIndex = -1;
        if (FReport && !FBreakName.isEmpty() && FReport->ObjectByName(bandIndex, componentIndex, FBreakName))
            FBreakComponent = FReport->GetTheBand(bandIndex)->GetObject(componentIndex);
        FSetBreakComponent = false;
    }
    return FBreakComponent;
}

// Keeps the break bound when its component is renamed. The component itself is still the same
// object, so the remembered pointer stays and the text alone changes. A break on a data field may
// carry the same name by chance and is left alone.
void TppGroup::BreakComponentNameChanged(const QString& aOldName, const QString& aNewName)
{
    if (FBreakType != btCustomField || FBreakName != aOldName)
        return;
    FBreakName = aNewName;
    TellBandsGroupChanged();
}

// Assigning the pipeline that is already set still sends the data-change notice and resets the
// report. The notification moves with the pipeline, so that Notify can clear the pointer when it
// is removed.
void TppGroup::SetDataPipeline(TppDataPipeline* aValue)
{
    if (FDataPipeline)
        RemoveNotify(FDataPipeline);
    FDataPipeline = aValue;
    if (FDataPipeline)
        AddNotify(FDataPipeline);
    Notify(FDataPipeline, ppopDataChange);
    ResetReport();
}

// Builds the caption text of the group. A component break shows the component's description, a
// data break the alias of its field, and a resource text stands in when the source is missing.
// With a report, the label and the number go in front: the outermost group gives the label, then
// [0]: and then the source.
QString TppGroup::GetDescription()
{
    QString description;
    if (FBreakType == btCustomField) {
        TppComponent* component = GetBreakComponent();
        description = component ? component->GetDescription() : ppLoadStr(300);
    } else if (FDataPipeline) {
        description = FDataPipeline->FieldAliasForFieldName(FBreakName);
    } else {
        description = ppLoadStr(301);
    }
    if (!FReport)
        return description;
    // The number is passed to arg before the description is appended, so a percent sign in a field
    // alias is not taken for a place marker.
    return ppLoadStr(204) + QStringLiteral("[%1]: ").arg(GetGroupNo()) + description;
}

// ---- Run protocol

void TppGroup::Init()
{
    // The detail band may have joined the report after the group did.
    ListenToDetailBand(true);
    FBreakNo = 0;
    // With the first page at 1, GetPageNo gives 1 - 1 + 1 = 1 on the first page of the job.
    FFirstPageNo = 1;
    FLastPageNo = 1;
    FFirstColumn = 1;
    // Both values start as the value of the current record. CheckForBreak then sees no difference
    // until the data really changes, so the first record alone does not count as a break.
    FBreakValue = GetCurrentValue();
    FPriorValue = FBreakValue;
    FBreaking = false;
    SendEventNotify(this, ppevGroupBreak, nullptr);
}

// Drops page numbers and break texts of the last run. FBreakNo and the breaking flag are left to
// Init, which sets them when the next run starts.
void TppGroup::Clear()
{
    FFirstPageNo = 1;
    FLastPageNo = 1;
    FFirstColumn = 1;
    FBreakValue.clear();
    FPriorValue.clear();
}

// Asks the sources in turn: the field or the component, then the assigned handler, then the
// listeners, each able to replace what came before. The start value is the present break value, so
// a group whose pipeline or component is missing reports no change and does not break by itself.
QString TppGroup::GetCurrentValue()
{
    QString value = FBreakValue;
    if (FBreakType == btDataField && FDataPipeline)
        value = FDataPipeline->GetFieldAsString(FBreakName);
    else if (FBreakType == btCustomField)
        if (TppComponent* component = GetBreakComponent())
            value = component->GetText();
    if (OnGetBreakValue)
        OnGetBreakValue(this, value);
    TraParamList params;
    params.AddParam(QStringLiteral("BreakValue"), daString, true);
    // The parameter points at the local variable, so what a listener writes to it is what the
    // method returns.
    params.CreateValuePointer(0, &value);
    SendEventNotify(this, ppevGetBreakValue, &params);
    return value;
}

// Compares the value of the current record with the last one. For records A, A, B the second call
// finds A and A and does nothing; the third keeps A as the prior value, takes B and forces the
// break. A pipeline without records breaks even when the texts are equal.
void TppGroup::CheckForBreak()
{
    // The old value is kept before the new one is fetched, because DetailOutOfSpace may have to go
    // back to it when the footer of the ending run does not fit.
    FPriorValue = FBreakValue;
    FBreakValue = GetCurrentValue();
    if (FPriorValue != FBreakValue ||
        (FDataPipeline && FDataPipeline->GetState().Contains(ppdaNoRecords)))
        ForceBreak();
}

// Marks both bands for generation: the footer for the run that ends and the header for the one
// that begins. It can be called directly to break without a change of value.
void TppGroup::ForceBreak()
{
    FBreaking = true;
    if (FHeaderBand)
        FHeaderBand->SetGeneration(true);
    if (FFooterBand)
        FFooterBand->SetGeneration(true);
    SendEventNotify(this, ppevGroupBreak, nullptr);
}

// Makes both values the current one. After a rewind the pipeline stands on an earlier record, and
// with the old pair left in place the next check would take the jump for a break.
void TppGroup::RefreshBreakValues()
{
    FPriorValue = GetCurrentValue();
    FBreakValue = FPriorValue;
}

// The setting alone is not enough. Several nested groups may ask to be kept together, but the
// engine names one group in control, and that one may take and restore snapshots.
bool TppGroup::IsKeepTogetherGroup() const
{
    TppCustomEngine* engine = Engine();
    return FKeepTogether && engine && engine->GetControlKeepTogether() == this;
}

// The same rule as for keeping together, with the engine's separate choice for orphan control.
bool TppGroup::IsOrphanGroup() const
{
    TppCustomEngine* engine = Engine();
    return FPreventOrphans && engine && engine->GetControlGroupOrphans() == this;
}

// Decides where the run could be rewound to, just before the header is generated. FKeptTogether
// doubles as a lock: once it is set, the run has had its chance of a fresh page, and it is not
// moved again.
void TppGroup::GroupHeaderBeforeGenerate()
{
    if (IsKeepTogetherGroup()) {
        // On a page where nothing has been started yet, moving the run to the next page would gain
        // nothing. The flag is set at once, so no snapshot is taken and a run longer than a page
        // simply flows on.
        if (!Engine()->GetPageStarted())
            FKeptTogether = true;
        if (!FKeptTogether)
            TakeSnapshot();
    }
    if (!IsOrphanGroup())
        return;
    if (FHeaderBand && FHeaderBand->GetGeneration() && FNewPage) {
        // The snapshot is restored at the top of a fresh page, where the
        // header must not break the page again.
        const bool already = FHeaderBand->GetAlreadyPageBreak();
        // The value goes into the snapshot and speaks for the page after this one. With
        // StartOnOddPage on page 3, 3 % 2 is 1 and the flag is false: the restored header lands on
        // page 4 and still has to break to reach page 5. From page 4, or without that setting, it
        // is true and the header prints where it lands.
        FHeaderBand->SetAlreadyPageBreak(!(FStartOnOddPage && Engine()->GetAbsolutePageNo() % 2 == 1));
        TakeSnapshot();
        // The changed flag was meant for the snapshot alone; the header about to be generated now
        // needs its real value back.
        FHeaderBand->SetAlreadyPageBreak(already);
    } else if (!FKeptTogether) {
        TakeSnapshot();
    }
}

// Announces the start of a run once. A header that continues after an overflow, or that is
// generated in parts, comes through here again and is held back by the last two conditions.
void TppGroup::GroupHeaderBeforePrint()
{
    auto* header = dynamic_cast<TppCustomBand*>(FHeaderBand);
    if (header && header->GetGeneration() && !header->GetOverFlow() && !header->GetPartialGeneration())
        DoBeforeGroupBreak();
}

void TppGroup::DoBeforeGroupBreak()
{
    if (BeforeGroupBreak)
        BeforeGroupBreak(this);
    SendEventNotify(this, ppevGroupBeforeBreak, nullptr);
}

// Ends the run for everyone who counts by group. The detail count goes to zero between the handler
// and the event, and components that chose this group in SetResetGroup hear the event and can
// start over.
void TppGroup::DoAfterGroupBreak()
{
    if (AfterGroupBreak)
        AfterGroupBreak(this);
    FDetailCount = 0;
    SendEventNotify(this, ppevGroupAfterBreak, nullptr);
}

// Offers the break value as the default suffix for the file of this run, which the handler and
// then the listeners may replace. With neither, the break value itself is returned.
QString TppGroup::DoOnGetFileSuffix()
{
    QString suffix = FBreakValue;
    if (OnGetFileSuffix)
        OnGetFileSuffix(this, suffix);
    TraParamList params;
    params.AddParam(QStringLiteral("SuffixValue"), daString, true);
    params.CreateValuePointer(0, &suffix);
    SendEventNotify(this, ppevGetFileSuffix, &params);
    return suffix;
}

void TppGroup::DoOnGetEmailSettings(TObject* aEmailSettings)
{
    if (OnGetEmailSettings)
        OnGetEmailSettings(this, aEmailSettings);
    TraParamList params;
    params.AddParam(QStringLiteral("EmailSettings"), daClass, false, false, QString(), TObject::ClassInfo());
    // The parameter takes the address of the local pointer, so listeners work on the same settings
    // object the handler has just filled.
    params.CreateValuePointer(0, &aEmailSettings);
    SendEventNotify(this, ppevGetEmailSettings, &params);
}

void TppGroup::BeforeHeader()
{
    SendEventNotify(this, ppevGroupBeforeHeader, nullptr);
}

void TppGroup::BeforeFooter()
{
    SendEventNotify(this, ppevGroupBeforeFooter, nullptr);
}

// Closes a run. The lock FKeptTogether is opened for the group in control, so that the next run
// may take a snapshot again.
void TppGroup::GroupFooterAfterPrint()
{
    DoAfterGroupBreak();
    if (IsKeepTogetherGroup() || IsOrphanGroup())
        FKeptTogether = false;
    // Counted last, so that handlers and listeners of the break still see the number of the run
    // that has just ended.
    ++FBreakNo;
}

// Called when the current band does not fit on the page. Each of the two rules may rewind the run
// once, after which FKeptTogether lets the rest flow over as many pages as it needs. Without that
// lock a run longer than a page would be rewound without end.
void TppGroup::DetailOutOfSpace()
{
    TppCustomEngine* engine = Engine();
    TppBand* band = engine ? engine->GetCurrentBand() : nullptr;
    const bool footer = band && band == FFooterBand;
    bool applied = false;
    if (IsKeepTogetherGroup() && !FKeptTogether) {
        // When the footer is what did not fit, CheckForBreak has already moved on to the next
        // run's value. RefreshBreakValues starts from FBreakValue, so the value of the ending run
        // has to be back in place before the restore.
        if (footer)
            FBreakValue = FPriorValue;
        RestoreSnapshot();
        // Set after the restore, since reading the snapshot can put the recorded flag back in its
        // place.
        FKeptTogether = true;
        applied = true;
    }
    if (IsOrphanGroup() && !FKeptTogether) {
        // With details printed and the footer left over, the snapshot is the one taken before the
        // last detail, so that detail moves along and the footer does not stand alone. With no
        // detail printed, the header's snapshot moves the header. When a later detail runs out of
        // space nothing is rewound, and the run just goes on.
        if (FDetailCount > 0 && footer) {
            FBreakValue = FPriorValue;
            RestoreSnapshot();
        } else if (FDetailCount == 0) {
            RestoreSnapshot();
        }
        FKeptTogether = true;
        applied = true;
    }
    if (applied)
        FReport->SendEventNotify(FReport, ppevGroupKeptTogether, nullptr);
}

bool TppGroup::FirstPage() const
{
    return FReport && FReport->GetAbsolutePageNo() == FFirstPageNo;
}

// Page number within the run: on absolute page 7, with the run begun on page 5, it is 7 - 5 + 1 =
// 3. Without a report the absolute page counts as 0.
int32_t TppGroup::GetPageNo() const
{
    return (FReport ? FReport->GetAbsolutePageNo() : 0) - FFirstPageNo + 1;
}

// The records of the run's earlier pages are corrected, so a page of the
// run generated again from the cache shows the run's full page count.
void TppGroup::UpdatePageCount()
{
    TppCustomEngine* engine = Engine();
    if (!engine)
        return;
    FLastPageNo = engine->GetAbsolutePageNo();
    TStream* stream = GetCacheStream();
    if (!stream || GetCacheRecordSize() <= 0 || GetCacheCount() <= 0)
        return;
    // Division rounded to the nearest whole, not cut off. A stream of 240 bytes holds (240 + 12) /
    // 24 = 10 records.
    const int64_t records = (stream->GetSize() + GetCacheRecordSize() / 2) / GetCacheRecordSize();
    // The cache keeps GetCacheCount records for a page, so the records are divided by it, rounded
    // the same way: 10 records with a count of 2 give (10 + 1) / 2 = 5 pages.
    const int32_t pages = static_cast<int32_t>((records + GetCacheCount() / 2) / GetCacheCount());
    // Walks backwards from the last cached page and stops at the first record of another run,
    // because the pages of one run lie next to each other. Earlier runs keep the page counts they
    // ended with.
    for (int32_t page = pages - 1; page >= 0; --page) {
        TGroupRecord record;
        if (!ReadCacheRecord(page, &record) || record.BreakNo != FBreakNo)
            break;
        record.FirstPageNo = FFirstPageNo;
        record.LastPageNo = FLastPageNo;
        WriteCacheRecord(page, &record);
    }
}

// Counts and watches the detail band of the group's own report. Events from other senders are
// passed to the base class and then dropped.
void TppGroup::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    if (!aCommunicator || aCommunicator != DetailBand())
        return;
    if (aEventID == ppevBandAfterPrint) {
        auto* detail = dynamic_cast<TppCustomBand*>(aCommunicator);
        // A detail that took no space, for example one that was suppressed, leaves nothing on the
        // page to keep with the header or footer, so it does not count.
        if (detail && detail->GetSpaceUsed() > 0)
            ++FDetailCount;
    } else if (aEventID == ppevBandBeforeGenerate) {
        // Moves the snapshot forward before each further detail. With two details printed, it
        // stands before the second, so that one can go with a footer that does not fit. While the
        // count is 0 the header's snapshot is left in place, and a run with a single detail moves
        // as a whole.
        if (IsOrphanGroup() && FDetailCount > 0 && !FKeptTogether)
            TakeSnapshot();
    }
}

// Clears the pointer to whatever is going away, so no later step uses it. A lost pipeline also
// resets the report, as the values it printed can no longer be trusted to match.
void TppGroup::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation != ppopRemove || !aCommunicator)
        return;
    if (aCommunicator == FDataPipeline) {
        FDataPipeline = nullptr;
        ResetReport();
    } else if (aCommunicator == FCacheManager) {
        FCacheManager = nullptr;
    } else if (aCommunicator == FHeaderBand) {
        FHeaderBand = nullptr;
    } else if (aCommunicator == FFooterBand) {
        FFooterBand = nullptr;
    }
}

// ---- Snapshots

void TppGroup::StartOfMainReport()
{
    // Snapshots cost a cache manager and a page copy, so they are made when a group asks for
    // either layout rule. Both objects are kept for later runs, and the snapshot cache starts each
    // run empty.
    if (!FKeepTogether && !FPreventOrphans)
        return;
    if (!FCacheManager) {
        FCacheManager = new TppCacheManager(FReport);
        AddNotify(FCacheManager);
    }
    if (!FPage)
        FPage = std::make_unique<TppPage>(nullptr);
    ResetSnapshotCache();
}

void TppGroup::ResetSnapshotCache()
{
    // The flag stops a reset that leads back to this method from starting a second one inside the
    // first.
    if (FResettingCache || !FCacheManager)
        return;
    FResettingCache = true;
    try {
        FCacheManager->ResetCache();
    } catch (...) {
        FResettingCache = false;
        throw;
    }
    FResettingCache = false;
    // With the snapshot gone, a rewind that was recorded against it no longer counts, and the run
    // may be moved again. Code that wants the lock set has to set it after calling here.
    FKeptTogether = false;
}

// Stores the present state of the report so that RestoreSnapshot can return to it. One snapshot
// exists at a time: the cache is emptied first and the state goes to place 0. The page is copied
// separately, since its drawn content has to be cut back to this point as well.
void TppGroup::TakeSnapshot()
{
    TppCustomEngine* engine = Engine();
    if (!FCacheManager || !FPage || !engine)
        return;
    ResetSnapshotCache();
    FCacheManager->WriteCache(0);
    FCacheManager->SetDumpNotification(true);
    FPage->Assign(engine->GetPage());
}

// Goes back to the last snapshot in a fixed order: the cached objects, then the position of the
// pipelines, then the page content. Break values come last because they are read from the record
// the pipelines now stand on.
void TppGroup::RestoreSnapshot()
{
    TppCustomEngine* engine = Engine();
    if (!FCacheManager || !FPage || !engine)
        return;
    FCacheManager->SetDumpNotification(false);
    FCacheManager->ReadCache(0);
    engine->RestorePipelineState();
    engine->GetPage()->Assign(FPage.get());
    // Covers this group and the ones around it. For group 2 that means 2, 1 and 0: the record
    // moved for the outer groups too, and without fresh values they would report a break that did
    // not happen.
    for (int32_t i = GetGroupNo(); i >= 0; --i)
        FReport->GetTheGroup(i)->RefreshBreakValues();
}

// ---- Per-page state

void TppGroup::SaveToCache(int32_t aCachePageNo)
{
    TGroupRecord record;
    // The break values themselves are not part of the record; it holds the numbers and flags the
    // layout depends on. RestoreFromCache reads the same fields back.
    record.FirstPageNo = FFirstPageNo;
    record.LastPageNo = FLastPageNo;
    record.Breaking = FBreaking ? 1 : 0;
    record.BreakNo = FBreakNo;
    record.FirstColumn = FFirstColumn;
    record.KeptTogether = FKeptTogether ? 1 : 0;
    WriteCacheRecord(aCachePageNo, &record);
}

void TppGroup::RestoreFromCache(int32_t aCachePageNo)
{
    TGroupRecord record;
    // A page without a record leaves the present state untouched instead of filling it with zeros.
    if (!ReadCacheRecord(aCachePageNo, &record))
        return;
    FFirstPageNo = record.FirstPageNo;
    FLastPageNo = record.LastPageNo;
    FBreaking = record.Breaking != 0;
    FBreakNo = record.BreakNo;
    FFirstColumn = record.FirstColumn;
    FKeptTogether = record.KeptTogether != 0;
}

void TppGroup::FreeCache(int32_t aCachePageNo)
{
    inherited::FreeCache(aCachePageNo);
    FKeptTogether = false;
}

// ---- Layout choices

void TppGroup::SetKeepTogether(bool aValue)
{
    // Keeping a run together cannot be combined with starting it on a new page or column, or with
    // orphan control, so switching it on turns the others off. While loading, the values stay as
    // they are stored, whatever order they arrive in.
    FKeepTogether = aValue;
    if (ReadingOrLoading())
        return;
    if (aValue) {
        FNewPage = false;
        FNewColumn = false;
        FPreventOrphans = false;
    }
    ResetReport();
}

// The other side of the rule in SetKeepTogether: the choice made last wins. Switching it off
// changes nothing else.
void TppGroup::SetNewPage(bool aValue)
{
    FNewPage = aValue;
    if (ReadingOrLoading())
        return;
    if (aValue)
        FKeepTogether = false;
    ResetReport();
}

void TppGroup::SetNewColumn(bool aValue)
{
    FNewColumn = aValue;
    if (ReadingOrLoading())
        return;
    if (aValue)
        FKeepTogether = false;
    ResetReport();
}

void TppGroup::SetPreventOrphans(bool aValue)
{
    FPreventOrphans = aValue;
    if (ReadingOrLoading())
        return;
    if (aValue)
        FKeepTogether = false;
    ResetReport();
}

// An odd start page can be reached only by a page break, so the setting brings NewPage with it,
// and through that ends KeepTogether. Turning it off again leaves NewPage on.
void TppGroup::SetStartOnOddPage(bool aValue)
{
    FStartOnOddPage = aValue;
    if (aValue && !FNewPage)
        SetNewPage(true);
}

void TppGroup::SetHeaderForOrphanedFooter(bool aValue)
{
    FHeaderForOrphanedFooter = aValue;
    ResetReport();
}

void TppGroup::SetReprintOnSubsequentPage(bool aValue)
{
    FReprintOnSubsequentPage = aValue;
    ResetReport();
}

void TppGroup::SetReprintOnSubsequentColumn(bool aValue)
{
    FReprintOnSubsequentColumn = aValue;
    ResetReport();
}

// The length is kept in thousandths of a millimetre and turned into Units on each call; one inch
// is 25400. A change of Units therefore alters what is returned, not what is stored.
float TppGroup::GetNewPageThreshold() const
{
    return ppFromMMThousandths(FNewPageThreshold, FUnits, pprtVertical);
}

void TppGroup::SetNewPageThreshold(float aValue)
{
    // Under this name older definitions store the length in the report's units, which are not
    // known for certain until the report is loaded. The number is put aside, and Convert turns it
    // into both thresholds.
    if (ReadingOrLoading()) {
        FOldThreshold = aValue;
        return;
    }
    FNewPageThreshold = ppToMMThousandths(aValue, FUnits, pprtVertical);
    ResetReport();
}

float TppGroup::GetNewColumnThreshold() const
{
    return ppFromMMThousandths(FNewColumnThreshold, FUnits, pprtVertical);
}

void TppGroup::SetNewColumnThreshold(float aValue)
{
    FNewColumnThreshold = ppToMMThousandths(aValue, FUnits, pprtVertical);
    ResetReport();
}

// Copies the values into the object the group already has. The passed object stays with the
// caller, and references to the group's settings remain good.
void TppGroup::SetGroupFileSettings(TppGroupFileSettings* aValue)
{
    FGroupFileSettings->Assign(aValue);
}

void TppGroup::SetOutlineSettings(TppOutlineSettings* aValue)
{
    FOutlineSettings->Assign(aValue);
}

void TppGroup::iOutlineGetChildren(std::vector<TppCommunicator*>& aList)
{
    aList.clear();
    if (!FReport)
        return;
    // Groups nest in the outline by their number. With three groups, group 0 has group 1 as its
    // child and group 1 has group 2; group 2, the innermost, lists the subreports of the detail
    // band.
    const int32_t next = GetGroupNo() + 1;
    if (next < FReport->GetGroupCount()) {
        aList.push_back(FReport->GetTheGroup(next));
        return;
    }
    if (TppBand* detail = FReport->GetBand(btDetail))
        for (int32_t i = 0; i < detail->GetObjectCount(); ++i)
            if (ppSubReportChild(detail->GetObject(i)))
                aList.push_back(detail->GetObject(i));
}

// The parent is not stored anywhere. It is found by searching the outline tree from the main
// report down until a node names this group as its child.
TppCommunicator* TppGroup::iOutlineGetParent()
{
    return FReport ? TppCustomReport::GetOutlineParent(FReport->GetMainReport(), this) : nullptr;
}

void TppGroup::iOutlineSettingsChanged()
{
    ResetReport();
}

// ---- Streaming

void TppGroup::DefineProperties(TFiler* aFiler)
{
    // Each entry gives a reader, a writer and a test whether there is something to write: a form
    // that inherits the group stores a value if it differs from the ancestor's. Entries without a
    // writer are names from older definitions, which are read and not written again.
    inherited::DefineProperties(aFiler);
    auto* ancestor = dynamic_cast<TppGroup*>(aFiler->GetAncestor());
    aFiler->DefineProperty(
        QStringLiteral("mmNewColumnThreshold"), [this](TReader* r) { FNewColumnThreshold = ppReadRoundedInteger(r); },
        [this](TWriter* w) { w->WriteInteger(FNewColumnThreshold); },
        !ancestor || ancestor->FNewColumnThreshold != FNewColumnThreshold);
    aFiler->DefineProperty(
        QStringLiteral("mmNewPageThreshold"), [this](TReader* r) { FNewPageThreshold = ppReadRoundedInteger(r); },
        [this](TWriter* w) { w->WriteInteger(FNewPageThreshold); },
        !ancestor || ancestor->FNewPageThreshold != FNewPageThreshold);
    aFiler->DefineProperty(
        QStringLiteral("DataPipelineName"), [this](TReader* r) { FDataPipelineName = r->ReadString(); },
        [this](TWriter* w) { w->WriteString(FDataPipeline ? FDataPipeline->GetName() : QString()); },
        !ancestor || ancestor->FDataPipeline != FDataPipeline);
    aFiler->DefineProperty(
        QStringLiteral("NewFile"), [this](TReader* r) { FGroupFileSettings->SetNewFile(r->ReadBoolean()); },
        [this](TWriter* w) { w->WriteBoolean(FGroupFileSettings->GetNewFile()); },
        !ancestor || ancestor->FGroupFileSettings->GetNewFile() != FGroupFileSettings->GetNewFile());
    aFiler->DefineProperty(QStringLiteral("FieldName"), [this](TReader* r) { FFieldName = r->ReadString(); }, nullptr,
                           false);
    aFiler->DefineProperty(
        QStringLiteral("ReprintOnSubsequent"), [this](TReader* r) { FReprintOnSubsequent = r->ReadBoolean(); },
        nullptr, false);
    // A position from older definitions that a group no longer has. The number still must be taken
    // from the stream, or the next property would be read from the wrong place.
    aFiler->DefineProperty(QStringLiteral("Left"), [](TReader* r) { r->ReadInteger(); }, nullptr, false);
    aFiler->DefineProperty(QStringLiteral("Top"), [](TReader* r) { r->ReadInteger(); }, nullptr, false);
}

// A pipeline of another form or data module is found by its name after
// loading; the name is taken before the properties are read.
void TppGroup::ReadState(TReader* aReader)
{
    const QString name = TppHReaderUtils::ExtractIdentPropValue(aReader, QStringLiteral("DataPipeline"));
    if (!name.isEmpty())
        FDataPipelineName = name;
    inherited::ReadState(aReader);
}

// SetBreakName skips the sign-up with the component while the group is being read, so it is made
// up for here, when the components are there to be found.
void TppGroup::Loaded()
{
    inherited::Loaded();
    FSetBreakComponent = true;
    if (FBreakType == btCustomField)
        if (auto* text = dynamic_cast<TppCustomText*>(GetBreakComponent()))
            text->AddBreakFieldForGroup(this);
}

// Acts when the definition named a pipeline that could not be linked while reading. A pipeline
// already in place is kept, and a name the list does not know leaves the group without one.
void TppGroup::ResolvePipelineReferences(TppDataPipelineList* aPipelineList)
{
    if (FBreakType == btDataField && !FDataPipeline && !FDataPipelineName.isEmpty() && aPipelineList)
        if (TppDataPipeline* pipeline = aPipelineList->GetPipelineForComponentName(FDataPipelineName))
            SetDataPipeline(pipeline);
}

// Swaps the pipeline for another one when the present one carries the given user name; groups on
// other pipelines are not touched.
void TppGroup::FixupPipelineReferences(TppDataPipeline* aDataPipeline, const QString& aOldUserName)
{
    if (FDataPipeline && FDataPipeline->GetUserName() == aOldUserName)
        SetDataPipeline(aDataPipeline);
}

void TppGroup::ConvertBreakValueNames(const QString& aOldFieldName, const QString& aNewFieldName)
{
    if (ppSameText(FBreakName, aOldFieldName))
        FBreakName = aNewFieldName;
}

// Lifts a group from an older definition. Versions before 1270 kept the break name under
// FieldName. Up to version 2096 one setting served pages and columns alike, so NewPage,
// ReprintOnSubsequent and the single threshold are each copied to both.
void TppGroup::Convert(int32_t aVersionNo)
{
    if (aVersionNo < 1270)
        FBreakName = FFieldName;
    if (!FReport || aVersionNo > 2096)
        return;
    FNewColumn = FNewPage;
    FReprintOnSubsequentPage = FReprintOnSubsequent;
    FReprintOnSubsequentColumn = FReprintOnSubsequent;
    // The threshold was put aside by SetNewPageThreshold in the report's units, so it is converted
    // with the units of the report, not with the group's own copy.
    const int32_t threshold = ppToMMThousandths(FOldThreshold, FReport->GetUnits(), pprtVertical);
    FNewPageThreshold = threshold;
    FNewColumnThreshold = threshold;
}

// ---------------------------------------------------------------------------
// TppGroupFileSettings

VELMIRA_CLASS_INFO(TppGroupFileSettings, table)
{
    using S = TppGroupFileSettings;
    table.Property("EmailField", &S::GetEmailField, &S::SetEmailField);
    table.Property("EmailFile", &S::GetEmailFile, &S::SetEmailFile);
    table.Property("NewFile", &S::GetNewFile, &S::SetNewFile);
}

// A file can start only at the top of a page, so the setting switches NewPage on for the group.
// Switching it off leaves NewPage as it is.
void TppGroupFileSettings::SetNewFile(bool aValue)
{
    FNewFile = aValue;
    if (aValue && FGroup)
        FGroup->SetNewPage(true);
}

// Mailing the run's file needs that file, so this leads on to SetNewFile and from there to the
// group's NewPage.
void TppGroupFileSettings::SetEmailFile(bool aValue)
{
    FEmailFile = aValue;
    if (aValue)
        SetNewFile(true);
}

void TppGroupFileSettings::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppGroupFileSettings*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    // The order matters. A source with EmailFile on and NewFile off ends here with both on, since
    // SetEmailFile runs second and raises NewFile. The link to the group is not copied: the
    // settings stay with their own group.
    SetNewFile(source->FNewFile);
    SetEmailFile(source->FEmailFile);
    FEmailField = source->FEmailField;
}

// ---------------------------------------------------------------------------
// TppBand

VELMIRA_CLASS_INFO(TppBand, table)
{
    table.Property("AfterGenerate", &TppBand::AfterGenerate, &TppBand::AfterGenerate).TypeName("TNotifyEvent");
    table.Property("AfterPrint", &TppBand::AfterPrint, &TppBand::AfterPrint).TypeName("TNotifyEvent");
    table.Property("BeforeGenerate", &TppBand::BeforeGenerate, &TppBand::BeforeGenerate).TypeName("TNotifyEvent");
    table.Property("BeforePrint", &TppBand::BeforePrint, &TppBand::BeforePrint).TypeName("TNotifyEvent");
    // Height is in Units and not stored; DefineProperties writes mmHeight instead.
    table.Property("Height", &TppBand::GetHeight, &TppBand::SetHeight).Stored(false);
    // The cast picks the getter without arguments, as GetSave is also the name of the indexed
    // access to the save list.
    table.Property("Save", static_cast<bool (TppBand::*)() const>(&TppBand::GetSave), &TppBand::SetSave).Default(false);
    table.Property("Visible", &TppBand::GetVisible, &TppBand::SetVisible).Default(true);
}

TppBand::TppBand(TComponent* aOwner) : TppCacheable(aOwner)
{
    FPrintTimes = ptOne;
}

TppBand::~TppBand()
{
    Release();
}

void TppBand::BeforeDestruction()
{
    Release();
    inherited::BeforeDestruction();
}

// Components go first, the last first; each leaves the band's lists itself.
void TppBand::Release()
{
    if (FDestroying)
        return;
    FDestroying = true;
    // The message goes out first, while the band still has its components and its report, so that
    // a designer can let go of a complete band.
    SendDesignMessage(ppDesignMessageBandDestroy, ppDesignMessageWParam, this);
    while (!FObjects.empty())
        delete FObjects.back();
    // Comes after the components, since each of them resets the report through the band as it
    // leaves.
    SetReport(nullptr);
}

bool TppBand::ReadingOrLoading() const
{
    return ReadingOrLoadingState(this);
}

void TppBand::Reset()
{
    if (FReport)
        FReport->Reset();
}

bool TppBand::Printing() const
{
    if (!FReport)
        return false;
    TppCustomReport* main = FReport->GetMainReport();
    return main && main->GetPrinting();
}

TppPrinter* TppBand::GetPrinter() const
{
    return FReport ? FReport->GetPrinter() : ppGetPrinter();
}

// A printer is looked up for printer pixels alone, because the size of such a pixel depends on the
// device; the other units convert without one.
float TppBand::FromMMThousandths(int32_t aValue, TppUnitType aUnits, TppResolutionType aResolution) const
{
    return ppFromMMThousandths(aValue, aUnits, aResolution, aUnits == utPrinterPixels ? GetPrinter() : nullptr);
}

int32_t TppBand::ToMMThousandths(float aValue, TppUnitType aUnits, TppResolutionType aResolution) const
{
    return ppToMMThousandths(aValue, aUnits, aResolution, aUnits == utPrinterPixels ? GetPrinter() : nullptr);
}

// The message belongs to the print job, which is the main report's: a
// subreport's body has a publisher no device listens to.
QString TppBand::GetPrintMessage() const
{
    return FReport ? FReport->GetMainReport()->GetPublisher()->GetPrintMessage() : QString();
}

void TppBand::SetPrintMessage(const QString& aValue)
{
    if (FReport)
        FReport->GetMainReport()->GetPublisher()->SetPrintMessage(aValue);
}

bool TppBand::IsNewPage() const
{
    return FReport ? FReport->IsNewPage() : true;
}

// Null means that layers play no part: no report, a report without layers, or a band that is being
// destroyed, where asking the report could create new ones. A page style uses the page layer,
// other bands the foreground.
TppDesignLayer* TppBand::GetDefaultDesignLayer() const
{
    if (!FReport || !FReport->HasDesignLayers() || GetComponentState().Contains(csDestroying))
        return nullptr;
    TppDesignLayers* layers = FReport->GetDesignLayers();
    return GetBandType() == btPageStyle ? layers->GetDefaultPageLayer() : layers->GetForeground();
}

int32_t TppBand::GetIndex() const
{
    return FReport ? FReport->FindBand(this) : -1;
}

int32_t TppBand::GetLanguageIndex() const
{
    return FReport ? FReport->GetLanguageIndex() : 0;
}

// Compares the exact class name, not the ancestry, so a class derived from one of the listed bands
// gives btNotKnown here. The page summary band is not in the table either.
TppBandType TppBand::GetBandType() const
{
    static const std::pair<const char*, TppBandType> Kinds[] = {
        {"TppHeaderBand", btHeader},           {"TppTitleBand", btTitle},
        {"TppDetailBand", btDetail},           {"TppSummaryBand", btSummary},
        {"TppFooterBand", btFooter},           {"TppGroupHeaderBand", btGroupHeader},
        {"TppGroupFooterBand", btGroupFooter}, {"TppColumnHeaderBand", btColumnHeader},
        {"TppColumnFooterBand", btColumnFooter}, {"TppPageStyle", btPageStyle},
    };
    for (const auto& [name, kind] : Kinds)
        if (ClassType()->ClassName() == QLatin1String(name))
            return kind;
    return btNotKnown;
}

TppDataPipeline* TppBand::GetADataPipeline() const
{
    return FReport ? FReport->GetDataPipeline() : nullptr;
}

// ---- Events

void TppBand::DoOnAfterGenerate()
{
    if (AfterGenerate)
        AfterGenerate(this);
    SendEventNotify(this, ppevBandAfterGenerate, nullptr);
}

// The detail band's groups listen for this event to count the details they have printed, so it has
// to be sent once the band has finished printing.
void TppBand::DoOnAfterPrint()
{
    if (AfterPrint)
        AfterPrint(this);
    SendEventNotify(this, ppevBandAfterPrint, nullptr);
}

void TppBand::DoOnBeforeGenerate()
{
    if (BeforeGenerate)
        BeforeGenerate(this);
    SendEventNotify(this, ppevBandBeforeGenerate, nullptr);
}

void TppBand::DoOnBeforePrint()
{
    if (BeforePrint)
        BeforePrint(this);
    SendEventNotify(this, ppevBandBeforePrint, nullptr);
}

// ---- Components

void TppBand::AddObject(TObject* aObject)
{
    // Objects that are not components and components already in the band are passed over, so
    // adding twice does no harm.
    auto* component = dynamic_cast<TppComponent*>(aObject);
    if (!component || FindObject(component) >= 0)
        return;
    // The place in the list is the stacking order, and NewObjectIndex puts the newcomer on top of
    // its design layer.
    FObjects.insert(FObjects.begin() + NewObjectIndex(), component);
    component->AddEventNotify(this);
    if (GetOwner() && component->GetOwner() != GetOwner())
        component->ChangeOwner(GetOwner());
    // A component that exports text takes its place at the end of the save list. Variables
    // likewise join the calculation list at the end, and RebuildSaveList and RebuildVariableList
    // put both in their stored order after reading.
    if (component->GetSave() && ppInheritsFromName(component, "TppCustomText"))
        FSaveList.push_back(component);
    if (ppInheritsFromName(component, "TppVariable"))
        FVariables.push_back(component);
    // While loading, the definition brings names and print height itself. Changing them here would
    // overwrite what is stored, and a reset has nothing to reset yet.
    if (ReadingOrLoading())
        return;
    // A component that stretches needs a band that grows with it, so a static band becomes
    // dynamic. A band that is already dynamic or has another setting is left alone.
    if (ppInheritsFromName(component, "TppStretchable") && ppIsPublishedProp(component, QStringLiteral("Stretch")) &&
        ppGetOrdProp(component, QStringLiteral("Stretch")) != 0 && FPrintHeight == phStatic)
        SetPrintHeight(phDynamic);
    if (FReport && component->GetUserName().isEmpty())
        component->SetUserName(FReport->GetUniqueUserName(component));
    Reset();
    SendEventNotify(component, ppevObjectAdd, nullptr);
    SendDesignMessage(ppDesignMessageObjectAdd, ppDesignMessageWParam, component);
}

// Takes the component out of the stacking, save and variable lists together, so none of them is
// left with a pointer to it. Listeners are told afterwards and find the band without the
// component. The component is not deleted.
void TppBand::RemoveObject(TObject* aObject)
{
    auto* component = dynamic_cast<TppComponent*>(aObject);
    if (!component)
        return;
    component->RemoveEventNotify(this);
    RemoveFrom(FObjects, component);
    RemoveFrom(FSaveList, component);
    RemoveFrom(FVariables, component);
    Reset();
    SendEventNotify(component, ppevObjectRemove, nullptr);
    SendDesignMessage(ppDesignMessageObjectRemove, ppDesignMessageWParam, component);
}

int32_t TppBand::FindObject(const TppComponent* aComponent) const
{
    return IndexIn(FObjects, aComponent);
}

// A new component goes on top of the selected layer's components; the
// default layer is selected instead when the selected one is of the other
// type (a page layer for an ordinary band, or the reverse).
int32_t TppBand::NewObjectIndex() const
{
    // Without a layer to fall back on, as during loading, the component goes to the end of the
    // whole list.
    TppDesignLayer* fallback = ReadingOrLoading() ? nullptr : GetDefaultDesignLayer();
    if (!fallback)
        return GetObjectCount();
    TppDesignLayers* layers = FReport->GetDesignLayers();
    if (TppDesignLayer* selected = layers->GetSelectedItem();
        !selected || selected->GetLayerType() != fallback->GetLayerType())
        layers->SetSelectedItem(fallback);
    int32_t first = 0;
    int32_t last = 0;
    GetLayerIndexRange(layers->GetSelectedItem(), first, last);
    // With the selected layer at indexes 2 to 4 the new component gets 5. For an empty layer above
    // two lower components the range is 2 to 1, which gives 2: above the lower layers and below
    // the higher ones.
    return last + 1;
}

// Without a layer of the report's layers every component shares one range,
// the whole list. Components without layer count for none.
void TppBand::GetLayerIndexRange(TObject* aDesignLayer, int32_t& aFirst, int32_t& aLast) const
{
    auto* layer = dynamic_cast<TppDesignLayer*>(aDesignLayer);
    TppDesignLayers* layers = layer ? layer->GetLayers() : nullptr;
    if (!layers) {
        aFirst = 0;
        aLast = GetObjectCount() - 1;
        return;
    }
    // The list is ordered by layer, so counting is enough to find the range. Two components on
    // lower layers and three on this one give 2 to 4; none on this one gives 2 to 1, an empty
    // range at the right place. When both counts are zero the range is -1 to -1.
    int32_t before = 0;
    int32_t on = 0;
    for (const TppComponent* component : FObjects) {
        // The component's own layer is asked for, not GetDesignLayer, whose first call can assign
        // a default layer and so change what is being counted.
        auto* own = dynamic_cast<TppDesignLayer*>(component->GetOwnDesignLayer());
        if (own == layer)
            ++on;
        else if (own && own->GetLayers() == layers && own->GetIndex() < layer->GetIndex())
            ++before;
    }
    aFirst = on == 0 && before == 0 ? -1 : before;
    aLast = on == 0 && before == 0 ? -1 : before + on - 1;
}

void TppBand::MoveObject(int32_t aCurIndex, int32_t aNewIndex)
{
    // The new index may lie outside the list: it is brought into the range of the component's
    // layer first. Callers such as BringToFront depend on this and do not check their own values.
    if (aCurIndex < 0 || aCurIndex >= GetObjectCount())
        return;
    // Restacking the layers moves components across the ranges.
    if (!(FReport && FReport->HasDesignLayers() && FReport->GetDesignLayers()->GetIsUpdating())) {
        int32_t first = 0;
        int32_t last = 0;
        GetLayerIndexRange(GetObject(aCurIndex)->GetDesignLayer(), first, last);
        // For a layer at 2 to 4 a wish for 7 becomes 4 and a wish for 0 becomes 2. The inner max
        // keeps the upper bound from falling below the lower one, which std::clamp does not allow.
        aNewIndex = std::clamp(aNewIndex, first, std::max(first, last));
    }
    MoveIn(FObjects, aCurIndex, aNewIndex);
}

void TppBand::GetComponentsForDesignLayer(const TObject* aDesignLayer, TppComponentCollection& aCollection) const
{
    for (TppComponent* component : FObjects)
        if (component->GetDesignLayer() == aDesignLayer)
            aCollection.Add(component);
}

void TppBand::GetComponentsForSelectedDesignLayer(TppComponentCollection& aCollection) const
{
    TppDesignLayers* layers = FReport ? FReport->GetDesignLayers() : nullptr;
    GetComponentsForDesignLayer(layers ? layers->GetSelectedItem() : nullptr, aCollection);
}

// Leaves the index as it was when no component has the name, so the result has to be checked
// first. Names are compared with regard to case.
bool TppBand::ObjectByName(int32_t& aComponentIndex, const QString& aComponentName) const
{
    for (int32_t i = 0; i < GetObjectCount(); ++i)
        if (GetObject(i)->GetName() == aComponentName) {
            aComponentIndex = i;
            return true;
        }
    return false;
}

void TppBand::GetChildren(const TppGetChildProc& aProc, TComponent*)
{
    // Works on a copy, so a callback that moves components cannot upset the loop. Components
    // inside a region or another container are left out, since their container hands them out
    // itself.
    for (TppComponent* component : std::vector<TppComponent*>(FObjects))
        if (component->GetParent() == this)
            aProc(component);
}

// ---- Save and variable lists

void TppBand::AddSave(TppComponent* aComponent)
{
    if (IndexOfSave(aComponent) < 0)
        FSaveList.push_back(aComponent);
}

// The position is brought into the list, with the end allowed, so any number is accepted. A
// component already listed is not noticed here; UpdateSaveOrder takes it out first for that
// reason.
void TppBand::InsertSave(int32_t aPosition, TppComponent* aComponent)
{
    aPosition = std::clamp(aPosition, 0, GetSaveCount());
    FSaveList.insert(FSaveList.begin() + aPosition, aComponent);
}

void TppBand::RemoveSave(TppComponent* aComponent)
{
    RemoveFrom(FSaveList, aComponent);
}

int32_t TppBand::IndexOfSave(const TppComponent* aComponent) const
{
    return IndexIn(FSaveList, aComponent);
}

void TppBand::MoveSave(int32_t aCurrentPosition, int32_t aNewPosition)
{
    MoveIn(FSaveList, aCurrentPosition, aNewPosition);
}

void TppBand::AddVariable(TppComponent* aComponent)
{
    if (IndexOfVariable(aComponent) < 0)
        FVariables.push_back(aComponent);
}

void TppBand::InsertVariable(int32_t aPosition, TppComponent* aComponent)
{
    aPosition = std::clamp(aPosition, 0, GetVariableCount());
    FVariables.insert(FVariables.begin() + aPosition, aComponent);
}

void TppBand::RemoveVariable(TppComponent* aComponent)
{
    RemoveFrom(FVariables, aComponent);
}

int32_t TppBand::IndexOfVariable(const TppComponent* aComponent) const
{
    return IndexIn(FVariables, aComponent);
}

// ---- Settings

void TppBand::SetmmHeight(int32_t aValue)
{
    // The change is offered to listeners first, and one that sets IsValid to false stops it.
    // NewHeight is there for information: what gets stored is aValue, and a negative value becomes
    // 0.
    bool isValid = true;
    int32_t newHeight = aValue;
    TraParamList changing;
    changing.AddParam(QStringLiteral("NewHeight"), daInteger);
    changing.AddParam(QStringLiteral("IsValid"), daBoolean, true);
    changing.CreateValuePointer(0, &newHeight);
    changing.CreateValuePointer(1, &isValid);
    SendEventNotify(this, ppevBandHeightChanging, &changing);
    if (isValid) {
        BeforePropertyChange(QStringLiteral("Height"));
        // A copy of the old height travels with the second event, because FHeight has changed by
        // the time listeners hear of it.
        int32_t oldHeight = FHeight;
        FHeight = std::max(aValue, 0);
        TraParamList changed;
        changed.AddParam(QStringLiteral("OldHeight"), daInteger);
        changed.CreateValuePointer(0, &oldHeight);
        SendEventNotify(this, ppevBandHeightChange, &changed);
    }
    // Runs after a refusal too. The height is then unchanged, so the components see the same
    // bounds as before.
    Resize();
    Reset();
    PropertyChange();
}

float TppBand::GetHeight() const
{
    return FromMMThousandths(FHeight, FUnits, pprtVertical);
}

void TppBand::SetHeight(float aValue)
{
    // A height read under this name comes from a version that stored screen pixels, and Convert
    // turns it into thousandths of a millimetre. The value is limited before the cast, as
    // converting a float beyond the range of an integer is undefined.
    if (GetComponentState().Contains(csReading))
        FHeight = static_cast<int32_t>(std::clamp<double>(std::trunc(aValue), INT32_MIN, INT32_MAX));
    else
        SetmmHeight(ToMMThousandths(aValue, FUnits, pprtVertical));
}

int32_t TppBand::GetspHeight() const
{
    return static_cast<int32_t>(ppFromMMThousandths(FHeight, utScreenPixels, pprtVertical));
}

void TppBand::SetspHeight(int32_t aValue)
{
    SetmmHeight(ppToMMThousandths(static_cast<float>(aValue), utScreenPixels, pprtVertical));
}

void TppBand::SetmmBottomOffset(int32_t aValue)
{
    FBottomOffset = aValue;
    PropertyChange();
    Reset();
}

float TppBand::GetBottomOffset() const
{
    return FromMMThousandths(FBottomOffset, FUnits, pprtVertical);
}

void TppBand::SetBottomOffset(float aValue)
{
    SetmmBottomOffset(ToMMThousandths(aValue, FUnits, pprtVertical));
}

void TppBand::SetmmPrintPosition(int32_t aValue)
{
    FPrintPosition = aValue;
    PropertyChange();
    Reset();
}

float TppBand::GetPrintPosition() const
{
    return FromMMThousandths(FPrintPosition, FUnits, pprtVertical);
}

void TppBand::SetPrintPosition(float aValue)
{
    SetmmPrintPosition(ToMMThousandths(aValue, FUnits, pprtVertical));
}

// A count other than 0 makes the band print by count; 0 gives it back the print rule that is usual
// for its kind of band. While reading, neither a design notice nor a reset is sent.
void TppBand::SetPrintCount(int32_t aValue)
{
    FPrintCount = aValue;
    FPrintTimes = aValue != 0 ? ptCount : DefaultPrintTimes();
    if (GetComponentState().Contains(csReading))
        return;
    PropertyChange();
    Reset();
}

void TppBand::SetVisible(bool aValue)
{
    FVisible = aValue;
    if (GetComponentState().Contains(csReading))
        return;
    PropertyChange();
    Reset();
}

void TppBand::SetSave(bool aValue)
{
    FSave = aValue;
    if (GetComponentState().Contains(csReading))
        return;
    PropertyChange();
    Reset();
}

void TppBand::SetPrintHeight(TppPrintHeightType aValue)
{
    if (aValue == FPrintHeight)
        return;
    FPrintHeight = aValue;
    PropertyChange();
    Reset();
}

void TppBand::SetCaption(const QString& aValue)
{
    FCaption = aValue;
    if (GetDesignState().Contains(pppcDesigning))
        SendEventNotify(this, ppevBandCaptionChange, nullptr);
}

// Passes the units on to the components. The band's lengths are kept in thousandths of a
// millimetre, so none of them changes.
void TppBand::SetUnits(TppUnitType aValue)
{
    FUnits = aValue;
    for (TppComponent* component : FObjects)
        component->SetUnits(aValue);
}

// A band that repeats in each column is as wide as a column, but only when the report has more
// than one; otherwise it takes the printable width. Without a report there is no width to give,
// and the answer is 0.
int32_t TppBand::GetmmWidth() const
{
    if (!FReport)
        return 0;
    if (FReport->GetColumns() > 1 && IsColumnar())
        return FReport->GetmmColumnWidth();
    return FReport->GetPrintableWidth();
}

int32_t TppBand::GetspWidth() const
{
    return static_cast<int32_t>(ppFromMMThousandths(GetmmWidth(), utScreenPixels, pprtHorizontal));
}

void TppBand::SetPrevRectToBounds()
{
    FPrevRect = TppSizeRect{0, 0, GetmmWidth(), FHeight};
}

// Tells the components about new bounds and then makes those bounds the previous ones.
// ParentBoundsChange works from the difference between the two, so setting them earlier would hide
// the change from anchored components.
void TppBand::Resize()
{
    SendEventNotify(this, ppevBandResize, nullptr);
    for (TppComponent* component : std::vector<TppComponent*>(FObjects))
        component->ParentBoundsChange();
    SetPrevRectToBounds();
}

// Changes made while the report prints, by a handler for example, are not edits of the design, so
// no design notice is sent for them.
void TppBand::PropertyChange()
{
    if (!Printing() && GetDesignState().Contains(pppcDesigning))
        inherited::PropertyChange();
}

// ---- Report link

void TppBand::SetReport(TppCustomReport* aValue)
{
    // The old report has to be left while FReport still points to it. Setting the present report
    // again is not cut short: the band leaves and joins anew.
    if (FReport)
        FReport->RemoveBand(this);
    FReport = aValue;
    if (!FReport)
        return;
    SetCaption(GetDescription());
    // Units are set directly, not through SetUnits, so the components already in the band keep the
    // units they have.
    FUnits = FReport->GetUnits();
    FReport->AddBand(this);
    // The width comes from the report, so it is known from here on; components that follow the
    // band's width are fitted now.
    Resize();
    if (FReport->GetDesignState().Contains(pppcDisplayData))
        DSInclude(TppDesignStates{pppcDisplayData});
    else
        DSExclude(TppDesignStates{pppcDisplayData});
}

TComponent* TppBand::GetParentComponent() const
{
    return FReport;
}

void TppBand::SetParentComponent(TComponent* aValue)
{
    if (auto* report = dynamic_cast<TppCustomReport*>(aValue))
        SetReport(report);
}

// ---- Broadcasts

void TppBand::Init()
{
    for (TppComponent* component : FObjects)
        component->Init();
}

void TppBand::StartOfMainReport()
{
    for (TppComponent* component : FObjects)
        component->StartOfMainReport();
}

void TppBand::StartOfParentReport()
{
    for (TppComponent* component : FObjects)
        component->StartOfParentReport();
}

void TppBand::EndOfMainReport()
{
    for (TppComponent* component : FObjects)
        component->EndOfMainReport();
}

void TppBand::PageStart()
{
    for (TppComponent* component : FObjects)
        component->PageStart();
}

void TppBand::LanguageChanged()
{
    SetCaption(GetDescription());
    for (TppComponent* component : FObjects)
        component->LanguageChanged();
}

void TppBand::ChangeOwner(TComponent* aNewOwner)
{
    if (aNewOwner == GetOwner())
        return;
    inherited::ChangeOwner(aNewOwner);
    for (TppComponent* component : FObjects)
        component->ChangeOwner(aNewOwner);
}

// Components added later get the display state from SetBand, so both ways lead to the same states
// in band and components.
void TppBand::DSInclude(const TppDesignStates& aStates)
{
    inherited::DSInclude(aStates);
    for (TppComponent* component : FObjects)
        component->DSInclude(aStates);
}

void TppBand::DSExclude(const TppDesignStates& aStates)
{
    for (TppComponent* component : FObjects)
        component->DSExclude(aStates);
    inherited::DSExclude(aStates);
}

void TppBand::ResolvePipelineReferences(TppDataPipelineList* aPipelineList)
{
    for (TppComponent* component : FObjects)
        component->ResolvePipelineReferences(aPipelineList);
}

void TppBand::FixupPipelineReferences(TppDataPipeline* aDataPipeline, const QString& aOldUserName)
{
    for (TppComponent* component : FObjects)
        component->FixupPipelineReferences(aDataPipeline, aOldUserName);
}

// ---- Streaming

void TppBand::DefineProperties(TFiler* aFiler)
{
    // Lengths are stored in thousandths of a millimetre. The entries without a writer belong to
    // older definitions: OnPrint is kept for Convert, the others are read to move past them in the
    // stream.
    inherited::DefineProperties(aFiler);
    auto* ancestor = dynamic_cast<TppBand*>(aFiler->GetAncestor());
    aFiler->DefineProperty(
        QStringLiteral("mmBottomOffset"), [this](TReader* r) { FBottomOffset = ppReadRoundedInteger(r); },
        [this](TWriter* w) { w->WriteInteger(FBottomOffset); },
        !ancestor || ancestor->GetmmBottomOffset() != FBottomOffset);
    aFiler->DefineProperty(
        QStringLiteral("mmHeight"), [this](TReader* r) { FHeight = ppReadRoundedInteger(r); },
        [this](TWriter* w) { w->WriteInteger(FHeight); }, !ancestor || ancestor->GetmmHeight() != FHeight);
    aFiler->DefineProperty(
        QStringLiteral("mmPrintPosition"), [this](TReader* r) { FPrintPosition = ppReadRoundedInteger(r); },
        [this](TWriter* w) { w->WriteInteger(FPrintPosition); },
        !ancestor || ancestor->GetmmPrintPosition() != FPrintPosition);
    aFiler->DefineProperty(QStringLiteral("OnPrint"), [this](TReader* r) { FOnPrint = r->ReadIdent(); }, nullptr, false);
    aFiler->DefineProperty(QStringLiteral("OnSaveLineEnd"), [](TReader* r) { r->ReadIdent(); }, nullptr, false);
    aFiler->DefineProperty(QStringLiteral("OnSaveLineStart"), [](TReader* r) { r->ReadIdent(); }, nullptr, false);
    aFiler->DefineProperty(QStringLiteral("Left"), [](TReader* r) { r->ReadInteger(); }, nullptr, false);
    aFiler->DefineProperty(QStringLiteral("Top"), [](TReader* r) { r->ReadInteger(); }, nullptr, false);
}

void TppBand::ReadState(TReader* aReader)
{
    // The base call reads the band with its components. The two lists can be put in order only
    // after it, as a stored order refers to places in the finished list.
    inherited::ReadState(aReader);
    RebuildSaveList();
    RebuildVariableList();
}

// Components that have a text-export place take it back from their stored
// SaveOrder; an order outside the list leaves the component out.
void TppBand::RebuildSaveList()
{
    // Components first join the list, then move to their places from the lowest order up. With A
    // at 2, B at 0 and C at 1 the list goes from A B C to B A C, then to B C A, where A already
    // stands right. Moving them in another sequence could push a placed one away again.
    std::vector<std::pair<int32_t, TppComponent*>> ordered;
    for (TppComponent* component : FObjects) {
        const int32_t order = component->GetStoredSaveOrder();
        if (!ppIsPublishedProp(component, QStringLiteral("SaveOrder")) || order < 0 || order >= GetObjectCount())
            continue;
        AddSave(component);
        ordered.emplace_back(order, component);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, component] : ordered)
        component->UpdateSaveOrder(order);
}

// Variables take back the calculation order they were stored with; an order
// outside the list leaves the variable where it joined.
void TppBand::RebuildVariableList()
{
    // The pairs are collected before the first move, so the loop over FVariables has ended when
    // UpdateCalcOrder rearranges the calculation order. Components in the list that are not
    // variables are skipped.
    std::vector<std::pair<int32_t, TppVariable*>> ordered;
    for (TppComponent* component : FVariables) {
        auto* variable = dynamic_cast<TppVariable*>(component);
        const int32_t order = variable ? variable->GetStoredCalcOrder() : -1;
        if (order >= 0 && order < GetVariableCount())
            ordered.emplace_back(order, variable);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, variable] : ordered)
        variable->UpdateCalcOrder(order);
}

// Old calculation components become variables or system variables.
void TppBand::ReplaceLegacyCalcs()
{
    // Goes over a copy, because each replacement takes one component out of the band and puts
    // another one in.
    for (TppComponent* component : std::vector<TppComponent*>(FObjects))
        if (auto* calc = dynamic_cast<TppCalc*>(component))
            ppReplaceLegacyCalc(calc);
}

void TppBand::Loaded()
{
    // The bounds just loaded become the previous ones. Otherwise the first resize would measure
    // from an empty rectangle and shift or stretch the anchored components by the whole size of
    // the band.
    SetPrevRectToBounds();
    inherited::Loaded();
}

// Works through the version steps from the oldest up. The sequence matters: heights and component
// positions must be in thousandths of a millimetre before the bottom offset can be worked out from
// them.
void TppBand::Convert(int32_t aVersionNo)
{
    if (aVersionNo < 1270 && FReport && FReport->GetOwner() && !FOnPrint.isEmpty()) {
        // The handler is the owner's published method, called on the owner;
        // a name the owner does not publish binds nothing.
        const TMethod method = ppGetMethod(FReport->GetOwner(), FOnPrint);
        if (method.Assigned())
            ppSetMethodProp(this, QStringLiteral("BeforePrint"), method);
    }
    // Before version 2097 the height was stored in screen pixels. SetHeight kept the plain number
    // while reading, and it gets its proper unit here.
    if (aVersionNo < 2097 && FReport)
        FHeight = ppToMMThousandths(static_cast<float>(FHeight), utScreenPixels, pprtVertical);
    for (TppComponent* component : std::vector<TppComponent*>(FObjects))
        component->Convert(aVersionNo);
    // Older definitions had no bottom offset, so it is taken from the layout. A band 20000 high
    // whose lowest component ends at 15000 gets 5000, and keeps that gap when it grows. A band
    // without components keeps its stored value.
    if (aVersionNo < 3000 && FReport && FPrintHeight == phDynamic) {
        int32_t lowest = 0;
        for (TppComponent* component : FObjects)
            lowest = std::max(lowest, component->GetmmTop() + component->GetmmHeight());
        if (lowest > 0)
            FBottomOffset = FHeight - lowest;
    }
    // Conversion runs from the report's Loaded, after every component of the
    // report has been loaded: the old calculations can be replaced here and
    // now, so a definition is whole once loading returns (also on a worker
    // thread, where no message loop would ever run a deferred replacement).
    if (aVersionNo < 3999)
        ReplaceLegacyCalcs();
}

// ---------------------------------------------------------------------------
// TppComponent

VELMIRA_CLASS_INFO(TppComponent, table)
{
    // A definition names the layer in "LayerName" (DefineProperties).
    table.Property("DesignLayer", &TppComponent::GetDesignLayer, &TppComponent::SetDesignLayer).Stored(false);
    table.Property("Owner", [](TppComponent& aComponent) { return aComponent.GetOwner(); });
    table.Property("UserName", &TppComponent::GetUserName, &TppComponent::SetUserName);
}

TppComponent::TppComponent(TComponent* aOwner) : TppPrintable(aOwner) {}

TppComponent::~TppComponent()
{
    Release();
}

void TppComponent::BeforeDestruction()
{
    Release();
    inherited::BeforeDestruction();
}

// The component first leaves its region, while it still has a band, and then the band itself.
// FDestroying is set before either step, which keeps SetParent from sending an order message and
// the layer lookup from assigning a new layer.
void TppComponent::Release()
{
    if (FDestroying)
        return;
    FDestroying = true;
    SendDesignMessage(ppDesignMessageComponentDestroy, ppDesignMessageWParam, this);
    if (FRegion)
        SetParent(nullptr);
    SetBand(nullptr);
}

// The nearest holder wins: a container set as parent, then a region, and the band when the
// component lies directly on it. Comparing the result with FBand is how other methods tell whether
// a component stands in a container.
TppRelative* TppComponent::GetParent() const
{
    if (TppRelative* parent = TppRelative::GetParent())
        return parent;
    if (FRegion)
        return FRegion;
    return FBand;
}

TComponent* TppComponent::GetParentComponent() const
{
    return GetParent();
}

int32_t TppComponent::GetIndex() const
{
    return FBand ? FBand->FindObject(this) : -1;
}

// The index among the holder's children, where GetIndex counts in the whole band. Both are the
// same number for a component that lies directly on the band.
int32_t TppComponent::GetParentIndex() const
{
    if (TppRelative* parent = TppRelative::GetParent())
        return parent->IndexOfChild(this);
    return GetIndex();
}

// The next component with the same parent in stacking order, or null for the last. On a band the
// members of containers are stepped over: with a region at 0, its label at 1 and a memo at 2, the
// region's next sibling is the memo.
TppComponent* TppComponent::GetNextSibling() const
{
    TppRelative* parent = GetParent();
    if (FBand && parent == FBand) {
        for (int32_t i = GetIndex() + 1; i < FBand->GetObjectCount(); ++i)
            if (FBand->GetObject(i)->GetParent() == parent)
                return FBand->GetObject(i);
        return nullptr;
    }
    // A container's list holds its members, and may hold relatives of its
    // own that are no components (a grid's columns).
    const int32_t index = dynamic_cast<IppContainer*>(parent) ? parent->IndexOfChild(this) : -1;
    if (index < 0)
        return nullptr;
    for (int32_t i = index + 1; i < parent->GetChildCount(); ++i) {
        auto* sibling = dynamic_cast<TppComponent*>(parent->GetChildForIndex(i));
        if (sibling && sibling->GetParent() == parent)
            return sibling;
    }
    return nullptr;
}

TppCustomReport* TppComponent::GetReport() const
{
    return FBand ? FBand->GetReport() : nullptr;
}

TppCustomReport* TppComponent::GetMainReport() const
{
    TppCustomReport* report = GetReport();
    return report ? report->GetMainReport() : nullptr;
}

bool TppComponent::Printing() const
{
    TppCustomReport* main = GetMainReport();
    return main && main->GetPrinting();
}

void TppComponent::Reset()
{
    if (FBand)
        FBand->Reset();
}

bool TppComponent::IsNewPage() const
{
    return FBand ? FBand->IsNewPage() : true;
}

QString TppComponent::GetPrintMessage() const
{
    return FBand ? FBand->GetPrintMessage() : QString();
}

void TppComponent::SetPrintMessage(const QString& aValue)
{
    if (FBand)
        FBand->SetPrintMessage(aValue);
}

// Lets the report handle waiting messages; a component without a report has no one to ask and
// returns at once.
void TppComponent::ProcessMessages()
{
    if (TppCustomReport* report = GetReport())
        report->ProcessMessages();
}

int32_t TppComponent::GetLanguageIndex() const
{
    return FBand ? FBand->GetLanguageIndex() : 0;
}

TppPrinter* TppComponent::GetPrinter() const
{
    return FBand ? FBand->GetPrinter() : ppGetPrinter();
}

// ---- Band

TppCustomBand* TppComponent::GetCustomBand() const
{
    // The answer of the cast is kept with the band it was made for, also when it is null, so the
    // cast runs once for each band. SetBand clears the pair, since a later band might be given the
    // address of one that is gone.
    TppBand* band = GetBand();
    if (band != FCustomBandOf) {
        FCustomBandOf = band;
        FCustomBand = dynamic_cast<TppCustomBand*>(band);
    }
    return FCustomBand;
}

void TppComponent::SetBand(TppBand* aValue)
{
    // The joint steps have an order: the cached band goes first, the old band is left while FBand
    // still names it, and the new one is stored before AddObject, whose listeners may ask the
    // component for its band.
    FCustomBandOf = nullptr;
    FCustomBand = nullptr;
    BeforePropertyChange(QStringLiteral("Band"));
    if (FBand)
        FBand->RemoveObject(this);
    FBand = aValue;
    if (FBand) {
        // Units come before joining, so that what AddObject and its listeners read is already in
        // the units of the new band.
        SetUnits(FBand->GetUnits());
        FBand->AddObject(this);
        // A component directly on the band is fitted to it. One inside a container is fitted by
        // that container, so here it just reports its bounds.
        if (GetParent() == FBand)
            ParentBoundsChange();
        else
            SendBoundsChange();
        if (FBand->GetDesignState().Contains(pppcDisplayData))
            DSInclude(TppDesignStates{pppcDisplayData});
        else
            DSExclude(TppDesignStates{pppcDisplayData});
        // Both values stay as they are when the band goes away. They are also written to the
        // definition, where they tell what kind of band and which group the component belonged to;
        // -1 stands for a band without group.
        FBandType = FBand->GetBandType();
        TppGroup* group = FBand->GetGroup();
        FGroupNo = group ? group->GetGroupNo() : -1;
    }
    InvalidateDesignControl();
    Reset();
    PropertyChange();
}

void TppComponent::SetParent(TppRelative* aValue)
{
    if (aValue == TppRelative::GetParent())
        return;
    // A container may refuse a component by its type. The call then ends without a change, so a
    // caller that has to know must look at GetParent afterwards.
    if (auto* container = dynamic_cast<IppContainer*>(aValue); container && !container->IsValidChildType(this))
        return;
    BeforePropertyChange(QStringLiteral("Parent"));
    TppRelative::SetParent(aValue);
    // FRegion is set for regions alone, other containers leave it null. The cast follows the check
    // by name, which also answers false for a null parent.
    FRegion = ppInheritsFromName(aValue, "TppRegion") ? static_cast<TppComponent*>(aValue) : nullptr;
    if (GetParentWidth() || GetParentHeight())
        ParentBoundsChange();
    else
        SendBoundsChange();
    InvalidateDesignControl();
    Reset();
    AfterPropertyChange();
    if (!FDestroying && FBand)
        SendDesignMessage(ppDesignMessageOrder, ppDesignMessageWParam, this);
}

void TppComponent::SetRegion(TppComponent* aValue)
{
    // Null takes the component out of its region. Something that is not a region is ignored, so
    // the component keeps its present parent.
    if (!aValue || ppInheritsFromName(aValue, "TppRegion"))
        SetParent(aValue);
}

// ---- Stacking order

void TppComponent::SetIndex(int32_t aValue)
{
    // Callers give an index in the band. For a member of a container it is turned into a place
    // among the members, which follow their container in the band's list: with the container at 3,
    // band index 5 becomes 5 - 3 - 1 = 1.
    if (!FBand)
        return;
    auto* holder = dynamic_cast<TppComponent*>(TppRelative::GetParent());
    if (auto* container = dynamic_cast<IppContainer*>(holder))
        container->MoveObject(GetParentIndex(), aValue - holder->GetIndex() - 1);
    else
        FBand->MoveObject(GetIndex(), aValue);
    SendDesignMessage(ppDesignMessageOrder, ppDesignMessageWParam, this);
    Reset();
}

// Asks for the last place in the band. With design layers the band limits that to the component's
// own layer, so it ends on top of its layer and not above higher ones.
void TppComponent::BringToFront()
{
    BeforePropertyChange(QStringLiteral("BringToFront"));
    if (FBand)
        SetIndex(FBand->GetObjectCount() - 1);
    PropertyChange();
}

void TppComponent::SendToBack()
{
    BeforePropertyChange(QStringLiteral("SendToBack"));
    SetIndex(0);
    PropertyChange();
}

// At the top of its layer the wish for one place more is limited to the place it already has, and
// the order does not change.
void TppComponent::BringForward()
{
    BeforePropertyChange(QStringLiteral("BringForward"));
    SetIndex(GetIndex() + 1);
    PropertyChange();
}

void TppComponent::SendBackward()
{
    BeforePropertyChange(QStringLiteral("SendBackward"));
    SetIndex(GetIndex() - 1);
    PropertyChange();
}

// ---- Geometry

void TppComponent::SetmmLeft(int32_t aValue)
{
    // With ParentWidth the left edge and the width belong to the parent, so a single change is
    // ignored. Otherwise the value is kept between 0 and the width of the band.
    if (GetParentWidth())
        return;
    aValue = std::max(aValue, 0);
    if (FBand)
        aValue = std::min(aValue, FBand->GetmmWidth());
    if (aValue != GetmmLeft())
        inherited::SetmmLeft(aValue);
}

void TppComponent::SetmmTop(int32_t aValue)
{
    if (GetParentHeight())
        return;
    aValue = std::max(aValue, 0);
    // The lower limit of 0 applies at all times, the band's height as an upper limit just in the
    // designer. While printing, a component may have to move below the designed height as the band
    // grows.
    if (FBand && GetDesignState().Contains(pppcDesigning) && !Printing())
        aValue = std::min(aValue, FBand->GetmmHeight());
    if (aValue != GetmmTop())
        inherited::SetmmTop(aValue);
}

void TppComponent::SetmmWidth(int32_t aValue)
{
    if (GetParentWidth())
        return;
    aValue = std::max(aValue, 0);
    if (aValue != GetmmWidth())
        inherited::SetmmWidth(aValue);
}

void TppComponent::SetmmHeight(int32_t aValue)
{
    if (GetParentHeight())
        return;
    aValue = std::max(aValue, 0);
    if (aValue != GetmmHeight())
        inherited::SetmmHeight(aValue);
}

// Does not check ParentWidth or ParentHeight as the single setters do. ParentBoundsChange depends
// on this to fit a component to its parent while those flags are on.
void TppComponent::mmSetBounds(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
{
    if (FBand && GetDesignState().Contains(pppcDesigning) && !Printing()) {
        aTop = aTop < 0 ? 0 : std::min(aTop, FBand->GetmmHeight());
        aLeft = aLeft < 0 ? 0 : std::min(aLeft, FBand->GetmmWidth());
    }
    inherited::mmSetBounds(aLeft, aTop, aWidth, aHeight);
}

// The flag is stored before the bounds are fitted, since ParentBoundsChange reads it. Switching it
// off leaves the component at the size it had from its parent.
void TppComponent::SetParentWidth(bool aValue)
{
    BeforePropertyChange(QStringLiteral("ParentWidth"));
    inherited::SetParentWidth(aValue);
    if (aValue)
        ParentBoundsChange();
    SendEventNotify(this, ppevParentWidthChange, nullptr);
    PropertyChange();
}

void TppComponent::SetParentHeight(bool aValue)
{
    BeforePropertyChange(QStringLiteral("ParentHeight"));
    inherited::SetParentHeight(aValue);
    if (aValue)
        ParentBoundsChange();
    SendEventNotify(this, ppevParentHeightChange, nullptr);
    PropertyChange();
}

// The rectangle the component is laid out in: the inside of its container, or the whole band
// measured from 0, 0. With neither, its own bounds are returned, so that a difference taken from
// them stays harmless.
TppRect TppComponent::GetParentRect() const
{
    if (auto* container = dynamic_cast<IppContainer*>(TppRelative::GetParent()))
        return container->GetmmContainerRect();
    if (FBand && GetParent() == FBand)
        return TppRect{0, 0, FBand->GetmmWidth(), FBand->GetmmHeight()};
    return TppRect{GetmmLeft(), GetmmTop(), GetmmLeft() + GetmmWidth(), GetmmTop() + GetmmHeight()};
}

TppSizeRect TppComponent::GetParentPrevRect() const
{
    if (auto* container = dynamic_cast<IppContainer*>(TppRelative::GetParent()))
        return container->GetPrevRect();
    return FBand ? FBand->GetPrevRect() : TppSizeRect{};
}

// The visible part in the component's own coordinates, cut off at the right and bottom edge of the
// region. A component from 10 to 110 in a region that ends at 90 gets a right edge of 90 - 10 =
// 80.
TRect TppComponent::GetspClipRect() const
{
    if (!FRegion)
        return GetspClientRect();
    const TRect own = GetspBoundsRect();
    const TRect region = FRegion->GetspBoundsRect();
    return TRect(0, 0, std::min(own.Right, region.Right) - own.Left, std::min(own.Bottom, region.Bottom) - own.Top);
}

void TppComponent::SendBoundsChange()
{
    // Bounds are reported for editing alone. Pasted components are being loaded too, but the
    // designer already shows them, so they are let through.
    if (!GetDesignState().Contains(pppcDesigning) || Printing() || !FBand)
        return;
    if (ReadingOrLoadingState(this) && !GetDesignState().Contains(pppcPasting))
        return;
    inherited::SendBoundsChange();
}

// Fits the component after its parent has moved or changed size. It compares the parent's new
// rectangle with the previous one, which the parent must still hold at this time, and works out
// left edge, top, width and height from the anchors.
void TppComponent::ParentBoundsChange()
{
    if (ReadingOrLoadingState(this) && !GetDesignState().Contains(pppcPasting))
        return;
    if (!GetParent())
        return;
    const TppRect n = GetParentRect();
    const TppSizeRect p = GetParentPrevRect();
    const int32_t l = GetmmLeft();
    const int32_t t = GetmmTop();
    const int32_t w = GetmmWidth();
    const int32_t h = GetmmHeight();
    // How far each edge of the parent moved, and how much its size changed. When a band grows from
    // 100000 to 120000 in width, dL is 0 and both dR and dW are 20000. A parent that was just
    // moved has equal values for its edges and 0 for the sizes.
    const int32_t dL = n.Left - p.Left;
    const int32_t dT = n.Top - p.Top;
    const int32_t dR = n.Right - (p.Left + p.Width);
    const int32_t dB = n.Bottom - (p.Top + p.Height);
    const int32_t dW = (n.Right - n.Left) - p.Width;
    const int32_t dH = (n.Bottom - n.Top) - p.Height;
    const bool resized = dW != 0 || dH != 0;
    const bool left = FAnchors.Contains(atLeft);
    const bool top = FAnchors.Contains(atTop);
    const bool right = FAnchors.Contains(atRight);
    const bool bottom = FAnchors.Contains(atBottom);
    int32_t newLeft = l;
    int32_t newTop = t;
    int32_t newWidth = w;
    int32_t newHeight = h;
    // The component goes with the parent's left edge unless the right anchor holds it. With a left
    // anchor it follows a plain move too, or a resize in which the left edge itself moved. The
    // lines for the top do the same in the other direction.
    if ((dL != 0 && !right) || (left && (!resized || (dW != 0 && dL != 0))))
        newLeft = l + dL;
    if ((dT != 0 && !bottom) || (top && (!resized || (dH != 0 && dT != 0))))
        newTop = t + dT;
    // Held by the right edge alone, the component keeps its distance to it: with dR at 20000 a
    // left edge of 70000 becomes 90000, and the width stays. The first rule leaves this case out,
    // so the shift is not made twice.
    if (!left && right && (!resized || (dW != 0 && dR != 0)))
        newLeft = l + dR;
    if (!top && bottom && (!resized || (dH != 0 && dB != 0)))
        newTop = t + dB;
    // Held on both sides, it stretches by the change of the parent: a width of 20000 becomes 40000
    // when the parent gains 20000.
    if (left && right)
        newWidth = w + dW;
    if (top && bottom)
        newHeight = h + dH;
    // Following the parent's size overrides what the anchors gave, for each direction on its own.
    if (GetParentWidth()) {
        newLeft = n.Left;
        newWidth = n.Right - n.Left;
    }
    if (GetParentHeight()) {
        newTop = n.Top;
        newHeight = n.Bottom - n.Top;
    }
    // A component directly on the band, with no anchors and not following the band's size, stays
    // where it is, and its setter is not called.
    const bool inContainer = GetParent() != FBand;
    if (inContainer || !FAnchors.Empty() || GetParentWidth() || GetParentHeight())
        mmSetBounds(newLeft, newTop, newWidth, newHeight);
}

// ---- Anchors, layer, reset group, pipeline

void TppComponent::SetAnchors(const TppAnchors& aValue)
{
    if (aValue == FAnchors)
        return;
    // While loading the value is just stored: a design notice would mark a change that the user
    // did not make.
    if (ReadingOrLoadingState(this)) {
        FAnchors = aValue;
        return;
    }
    BeforePropertyChange(QStringLiteral("Anchors"));
    FAnchors = aValue;
    PropertyChange();
    Reset();
}

bool TppComponent::GetShiftWithParent() const
{
    return FAnchors.Contains(atBottom);
}

// An older yes-or-no view of the anchors: true exchanges the top anchor for the bottom one, false
// does the reverse. The left and right anchors keep their state.
void TppComponent::SetShiftWithParent(bool aValue)
{
    if (aValue)
        SetAnchors(FAnchors + TppAnchors{atBottom} - TppAnchors{atTop});
    else
        SetAnchors(FAnchors - TppAnchors{atBottom} + TppAnchors{atTop});
}

TppCommunicator* TppComponent::DefaultDesignLayer() const
{
    if (FDestroying || !FBand || !FBand->GetReport())
        return nullptr;
    return FBand->GetDefaultDesignLayer();
}

// A component without a layer is given the default one on the first question, so a plain read can
// change it. Code that must not do that looks at FDesignLayer or GetOwnDesignLayer instead.
TppCommunicator* TppComponent::GetDesignLayer()
{
    if (!FDesignLayer)
        SetDesignLayer(DefaultDesignLayer());
    return FDesignLayer;
}

void TppComponent::SetDesignLayer(TppCommunicator* aValue)
{
    if (aValue == FDesignLayer)
        return;
    // A move from one layer to another is an edit and is reported as one. Getting a first layer,
    // or losing the last one, is housekeeping and stays silent.
    const bool bracket = FDesignLayer && aValue;
    if (bracket)
        BeforePropertyChange(QStringLiteral("DesignLayer"));
    if (FDesignLayer)
        RemoveNotify(FDesignLayer);
    FDesignLayer = aValue;
    InvalidateDesignControl();
    if (FDesignLayer)
        AddNotify(FDesignLayer);
    // Runs when the new layer is already stored, since it compares the container's layer with it.
    KeepToDesignLayer();
    if (bracket)
        PropertyChange();
}

// A component moved to another layer leaves a container that stays on its
// own, and lies on top of its new layer.
void TppComponent::KeepToDesignLayer()
{
    // The rule is meant for edits in a finished report. It is held back while something is loading
    // or being destroyed, and with a single layer there is nowhere to move to.
    TppCustomReport* report = FBand ? FBand->GetReport() : nullptr;
    if (ReadingOrLoadingState(this) || FDestroying || GetDesignState().Contains(pppcTemplateLoading) || !report ||
        ReadingOrLoadingState(report) || !report->HasDesignLayers() || report->GetDesignLayers()->GetCount() <= 1)
        return;
    if (auto* container = dynamic_cast<TppComponent*>(GetParent())) {
        if (container->GetOwnDesignLayer() == FDesignLayer)
            return;
        SetParent(nullptr);
    }
    if (GetParent() == FBand)
        BringToFront();
}

// Listens for the end of a break on the chosen group. The event is in the set just as long as
// there is a group, and the set is changed as a copy and written back once, so other subscriptions
// stay.
void TppComponent::SetResetGroup(TppGroup* aValue)
{
    TppEvents events = GetEventNotifies();
    if (FResetGroup)
        FResetGroup->RemoveEventNotify(this);
    events.Exclude(static_cast<uint8_t>(ppevGroupAfterBreak));
    FResetGroup = aValue;
    if (FResetGroup) {
        FResetGroup->AddEventNotify(this);
        events.Include(static_cast<uint8_t>(ppevGroupAfterBreak));
    }
    SetEventNotifies(events);
    PropertyChange();
    Reset();
}

// The flag is set before the pipeline. SetDataPipeline then finds the band's own pipeline coming
// in and leaves the flag on.
void TppComponent::SetParentDataPipeline(bool aValue)
{
    FParentDataPipeline = aValue;
    if (FBand && aValue && FBand->GetADataPipeline() != GetDataPipeline())
        SetDataPipeline(FBand->GetADataPipeline());
}

void TppComponent::SetDataPipeline(TppDataPipeline* aValue)
{
    inherited::SetDataPipeline(aValue);
    if (ReadingOrLoadingState(this) || GetDesignState().Contains(pppcTemplateLoading) || !FBand ||
        !FParentDataPipeline)
        return;
    // Choosing a pipeline other than the band's ends the link to it; otherwise the next change of
    // the report's pipeline would overwrite that choice.
    if (FBand->GetADataPipeline() != aValue)
        FParentDataPipeline = false;
}

void TppComponent::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation != ppopRemove || !aCommunicator)
        return;
    if (aCommunicator == FRegion)
        FRegion = nullptr;
    if (aCommunicator == FResetGroup)
        FResetGroup = nullptr;
    if (aCommunicator == FDesignLayer) {
        // The pointer is cleared first, so SetDesignLayer does not try to sign off from a layer
        // that is on its way out. The component then falls back to the default layer, or stays
        // without one if there is none.
        FDesignLayer = nullptr;
        SetDesignLayer(DefaultDesignLayer());
    }
}

// ---- Text export

bool TppComponent::HasSaveOrder() const
{
    // Asked of every other object of the band for each object that prints:
    // the object keeps its class's answer. It is kept with the class it was
    // given for, as a base's constructor asks in the base's name.
    if (FSaveOrderKnownFor != ClassType()) {
        FHasSaveOrder = ppIsPublishedProp(this, QStringLiteral("SaveOrder"));
        FSaveOrderKnownFor = ClassType();
    }
    return FHasSaveOrder;
}

// Keeps the band's save list in step with the flag. During reading the list is left alone, because
// RebuildSaveList builds it from the stored orders when the band is complete.
void TppComponent::SetSave(bool aValue)
{
    if (aValue == FSave)
        return;
    FSave = aValue;
    if (!GetComponentState().Contains(csReading) && FBand) {
        if (aValue)
            FBand->AddSave(this);
        else
            FBand->RemoveSave(this);
    }
    if (GetDesignState().Contains(pppcDesigning))
        PropertyChange();
    Reset();
}

void TppComponent::SetSaveLength(int32_t aValue)
{
    if (aValue == FSaveLength)
        return;
    FSaveLength = aValue;
    Reset();
}

// The place of the component in a line of exported text. A band that saves uses its save list.
// Otherwise the place comes from the layout, and -1 is returned without a band or while the
// component is being written.
int32_t TppComponent::GetSaveOrder() const
{
    if (!FBand || GetComponentState().Contains(csWriting))
        return -1;
    if (FBand->GetSave())
        return FBand->IndexOfSave(this);
    // Counts the components that come before this one, from left to right and from top to bottom
    // where the left edges are equal. Positions (10, 0), (10, 5) and (3, 9) give the ranks 1, 2
    // and 0.
    int32_t rank = 0;
    for (int32_t i = 0; i < FBand->GetObjectCount(); ++i) {
        const TppComponent* other = FBand->GetObject(i);
        if (other == this || !other->HasSaveOrder())
            continue;
        if (other->GetmmLeft() < GetmmLeft() || (other->GetmmLeft() == GetmmLeft() && other->GetmmTop() < GetmmTop()))
            ++rank;
    }
    return static_cast<int16_t>(rank);
}

void TppComponent::SetSaveOrder(int32_t aValue)
{
    // The other components of the band may not have been read yet, so the number is put aside for
    // RebuildSaveList.
    if (GetComponentState().Contains(csReading)) {
        FSaveOrder = aValue;
        return;
    }
    UpdateSaveOrder(aValue);
}

// Moves the component within the save list. A number beyond the end means the last place, so 5 in
// a list of three becomes 2. It is taken out before it is put in again, as InsertSave would
// otherwise list it twice.
void TppComponent::UpdateSaveOrder(int32_t aValue)
{
    if (!FSave || !FBand)
        return;
    aValue = std::max(aValue, 0);
    if (FBand->GetSaveCount() > 0 && aValue >= FBand->GetSaveCount())
        aValue = FBand->GetSaveCount() - 1;
    if (aValue == FBand->IndexOfSave(this))
        return;
    FBand->RemoveSave(this);
    FBand->InsertSave(aValue, this);
}

void TppComponent::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    aDrawCommand->SetBand(FBand);
    aDrawCommand->SetBandType(FBand ? FBand->GetBandType() : btNotKnown);
    // The rest describes the place in a text export, which just classes with a published SaveOrder
    // have.
    if (!HasSaveOrder())
        return;
    TppCustomReport* report = GetReport();
    const int32_t bandCount = report ? report->GetReportBandCount() : 0;
    aDrawCommand->SetBandSave(FBand && FBand->GetSave());
    aDrawCommand->SetBandSaveNo(bandCount);
    aDrawCommand->SetComponent(this);
    aDrawCommand->SetComponentSave(FSave);
    aDrawCommand->SetComponentSaveNo(static_cast<int16_t>(GetSaveOrder()));
    aDrawCommand->SetSaveLength(FSaveLength);
    // Makes one sortable number from the band count and, for a subreport, its stacking place in
    // the parent's band. At band 7 the main report gives 7000 and a subreport at place 2 gives 7 *
    // 1000 + 2 + 1 = 7003. The parts stay apart for places up to 998; the product is made in 64
    // bits to avoid overflow.
    int64_t saveNo = int64_t(bandCount) * 1000;
    TppComponent* subReport = report ? dynamic_cast<TppComponent*>(report->GetParent()) : nullptr;
    if (subReport && ppInheritsFromName(subReport, "TppSubReport") && subReport->GetReport())
        saveNo = int64_t(subReport->GetReport()->GetReportBandCount()) * 1000 + subReport->GetZOrder() + 1;
    aDrawCommand->SetReportSaveNo(saveNo);
}

// ---- Streaming

void TppComponent::ReadBandType(TReader* aReader)
{
    const int32_t value = aReader->ReadInteger();
    // The number comes from a stream and is checked before it becomes an enum value. A component
    // that already has a band keeps the type taken from it. The number is read in either case, so
    // the stream stays in step.
    if (!FBand && value >= 0 && value <= btNotKnown)
        FBandType = static_cast<TppBandType>(value);
}

void TppComponent::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    auto* ancestor = dynamic_cast<TppComponent*>(aFiler->GetAncestor());
    aFiler->DefineProperty(
        QStringLiteral("BandType"), [this](TReader* r) { ReadBandType(r); },
        [this](TWriter* w) { w->WriteInteger(FBandType); }, !ancestor || ancestor->GetBandType() != FBandType);
    // Anything below -1 is not a group number and is dropped. It is written for a component in a
    // group band alone, since -1 is what a reader starts from.
    aFiler->DefineProperty(
        QStringLiteral("GroupNo"),
        [this](TReader* r) {
            const int32_t value = r->ReadInteger();
            if (value >= -1)
                FGroupNo = value;
        },
        [this](TWriter* w) { w->WriteInteger(FGroupNo); },
        FGroupNo >= 0 && (!ancestor || ancestor->GetGroupNo() != FGroupNo));
    // The layer is stored by its user name and looked up in Loaded, when the report's layers are
    // there.
    aFiler->DefineProperty(
        QStringLiteral("LayerName"), [this](TReader* r) { FLayerName = r->ReadIdent(); },
        [this](TWriter* w) { w->WriteIdent(FDesignLayer ? FDesignLayer->GetUserName() : QString()); },
        FDesignLayer && (!ancestor || ancestor->FDesignLayer != FDesignLayer));
    // Older definitions stored a flag in place of the bottom anchor. True is turned into the
    // anchor; false leaves the anchors as they are.
    aFiler->DefineProperty(
        QStringLiteral("ShiftWithParent"),
        [this](TReader* r) {
            if (r->ReadBoolean())
                FAnchors = FAnchors + TppAnchors{atBottom} - TppAnchors{atTop};
        },
        nullptr, false);
}

void TppComponent::ReadState(TReader* aReader)
{
    // The parent in the stream decides where the component goes: on a band, into a container, or
    // under a design layer. The link is made before the base call reads the properties, so the
    // setters already find the band.
    TComponent* parent = aReader->GetParent();
    if (auto* band = dynamic_cast<TppBand*>(parent))
        SetBand(band);
    else if (auto* container = dynamic_cast<TppComponent*>(parent))
        SetParent(container);
    else if (auto* layer = dynamic_cast<TppDesignLayer*>(parent)) {
        SetDesignLayer(layer);
        layer->AddChild(this);
    }
    inherited::ReadState(aReader);
}

void TppComponent::Loaded()
{
    TppCustomReport* report = FBand ? FBand->GetReport() : nullptr;
    if (report && report->HasDesignLayers()) {
        TppDesignLayers* layers = report->GetDesignLayers();
        // A pasted component goes to the layer the user has selected, whatever layer it was copied
        // from. Others go to the layer named in the definition, and those without a name are left
        // for GetDesignLayer.
        if (GetDesignState().Contains(pppcPasting))
            SetDesignLayer(layers->GetSelectedItem());
        else if (!FLayerName.isEmpty())
            SetDesignLayer(layers->GetItemForName(FLayerName));
    }
    inherited::Loaded();
}

// ---------------------------------------------------------------------------
// TppComponentCollection

VELMIRA_CLASS_INFO(TppComponentCollection, table) {}

int32_t TppComponentCollection::Add(TppComponent* aObject)
{
    return FInnerList.Add(aObject);
}

int32_t TppComponentCollection::Remove(TppComponent* aObject)
{
    return FInnerList.Remove(aObject);
}

int32_t TppComponentCollection::IndexOf(TppComponent* aObject) const
{
    return FInnerList.IndexOf(aObject);
}

TppComponent* TppComponentCollection::GetItemForIndex(int32_t aIndex) const
{
    return static_cast<TppComponent*>(FInnerList.GetItem(aIndex));
}

// Compares the content without regard to order: A, B equals B, A. Each item is searched in the
// other list, so the time grows with the square of the count.
bool TppComponentCollection::EqualTo(const TppComponentCollection& aComponentCollection) const
{
    if (GetCount() != aComponentCollection.GetCount())
        return false;
    for (int32_t i = 0; i < GetCount(); ++i)
        if (aComponentCollection.IndexOf(GetItemForIndex(i)) < 0)
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Report-wide routines

TComponent* CreateNamedComponent(TComponent* aCommunicator, TComponentClass aComponentClass)
{
    auto* communicator = dynamic_cast<TppCommunicator*>(aCommunicator);
    if (!communicator || !aComponentClass)
        return nullptr;
    TComponent* component = CreateComponent(aComponentClass, nullptr);
    component->SetName(communicator->GetValidName(component));
    TComponent* owner = communicator->GetOwner() ? communicator->GetOwner() : communicator;
    owner->InsertComponent(component);
    if (auto* named = dynamic_cast<TppCommunicator*>(component))
        named->SetUserName(communicator->GetUniqueUserName(component));
    return component;
}

// Reads the number behind a name: with the prefix Label, Label12 gives 12 and true. LabelX gives 0
// and false, and so does a number that is not above 0. If the prefix itself does not match,
// aNumber is left untouched.
bool GetUserNameIndex(const QString& aPrefix, TObject* aCommunicator, int32_t& aNumber)
{
    auto* communicator = dynamic_cast<TppCommunicator*>(aCommunicator);
    if (!communicator)
        return false;
    const QString userName = communicator->GetUserName();
    if (!userName.startsWith(aPrefix, Qt::CaseSensitive))
        return false;
    bool ok = false;
    aNumber = userName.mid(aPrefix.size()).toInt(&ok);
    if (!ok)
        aNumber = 0;
    return aNumber > 0;
}

void LocalizeMemoTabStops(TppCustomReport* aReport)
{
    if (!aReport)
        return;
    for (int32_t i = 0; i < aReport->GetBandCount(); ++i) {
        const TppBand* band = aReport->GetTheBand(i);
        for (int32_t k = 0; k < band->GetObjectCount(); ++k)
            if (const auto* memo = dynamic_cast<const TppCustomMemo*>(band->GetObject(k)))
                ppDotToDecimalSeparator(*memo->GetmmTabStopPositions());
    }
}

// Tells whether the component may shift relative to the candidate without closing a circle. If A
// follows B and B follows C, then C may not follow A: the walk from A passes B and arrives at C.
// No candidate is fine, and a region cannot follow something that lies inside it.
bool ValidShiftRelativeTo(TppComponent* aComponent, TppComponent* aCandidate)
{
    if (!aCandidate)
        return true;
    if (ppInheritsFromName(aComponent, "TppRegion") && aCandidate->GetRegion() == aComponent)
        return false;
    // A chain that loops without reaching the component never reaches it.
    std::vector<TppComponent*> seen;
    TppComponent* link = aCandidate;
    while (link) {
        if (link == aComponent)
            return false;
        if (std::find(seen.begin(), seen.end(), link) != seen.end())
            break;
        seen.push_back(link);
        // A class without the property follows nothing, so the chain ends here.
        if (!ppIsPublishedProp(link, QStringLiteral("ShiftRelativeTo")))
            break;
        link = dynamic_cast<TppComponent*>(GetObjectProp(link, QStringLiteral("ShiftRelativeTo")));
    }
    return true;
}

// ---------------------------------------------------------------------------
// TppCustomReport

namespace {

// Runs the call on the main thread when a library worker generates pages.
bool HandToMainThread(const std::function<void()>& aCall)
{
    // False tells the caller to do the work itself, either because it is on the main thread
    // already or because handing over is switched off. True means the work is done, as Synchronize
    // waits for the call to finish.
    if (!ppInMainThread() || TThread::IsMainThread())
        return false;
    TThread::Synchronize(nullptr, aCall);
    return true;
}

// Group headers and footers have no entry, because they are found through their group. The null
// for them and for unknown types ends the search in GetBand and the creation in
// CreateDefaultBands.
const char* BandClassName(TppBandType aBandType)
{
    switch (aBandType) {
    case btHeader: return "TppHeaderBand";
    case btTitle: return "TppTitleBand";
    case btColumnHeader: return "TppColumnHeaderBand";
    case btDetail: return "TppDetailBand";
    case btColumnFooter: return "TppColumnFooterBand";
    case btSummary: return "TppSummaryBand";
    case btFooter: return "TppFooterBand";
    case btPageSummary: return "TppPageSummaryBand";
    case btPageStyle: return "TppPageStyle";
    default: return nullptr;
    }
}

bool IsBasicBand(const TppBand* aBand)
{
    return ppInheritsFromName(aBand, "TppBasicBand") || !ppInheritsFromName(aBand, "TppGroupBand");
}

} // namespace

VELMIRA_CLASS_INFO(TppCustomReport, table)
{
    table.Property("AutoStop", &TppCustomReport::GetAutoStop, &TppCustomReport::SetAutoStop).Default(true);
    table.Property("ColumnPositions", &TppCustomReport::GetColumnPositions, &TppCustomReport::SetColumnPositions);
    table.Property("Columns", &TppCustomReport::GetColumns, &TppCustomReport::SetColumns).Default(1);
    // Definitions keep the width in thousandths of a millimetre ("mmColumnWidth").
    table.Property("ColumnWidth", &TppCustomReport::GetColumnWidth, &TppCustomReport::SetColumnWidth).Stored(false);
    table.Property("DataPipeline", &TppCustomReport::GetDataPipeline, &TppCustomReport::SetDataPipeline);
    table.Property("NoDataBehaviors", &TppCustomReport::GetNoDataBehaviors, &TppCustomReport::SetNoDataBehaviors)
        .Default(TppNoDataBehaviors{ndBlankPage});
    table.Property("PageLimit", &TppCustomReport::GetPageLimit, &TppCustomReport::SetPageLimit).Default(0);
    table.Property("PassSetting", &TppCustomReport::GetPassSetting, &TppCustomReport::SetPassSetting)
        .Default(psOnePass);
    table.Property("SaveAsTemplate", &TppCustomReport::GetSaveAsTemplate, &TppCustomReport::SetSaveAsTemplate)
        .Default(false);
    table.Property("Template", &TppCustomReport::GetTemplate, &TppCustomReport::SetTemplate);
    table.Property("Units", &TppCustomReport::GetUnits, &TppCustomReport::SetUnits).Default(utInches);
    table.Property("OnEndColumn", &TppCustomReport::OnEndColumn, &TppCustomReport::OnEndColumn).TypeName("TNotifyEvent");
    table.Property("OnEndFirstPass", &TppCustomReport::OnEndFirstPass, &TppCustomReport::OnEndFirstPass).TypeName("TNotifyEvent");
    table.Property("OnEndPage", &TppCustomReport::OnEndPage, &TppCustomReport::OnEndPage).TypeName("TNotifyEvent");
    table.Property("OnEndSecondPass", &TppCustomReport::OnEndSecondPass, &TppCustomReport::OnEndSecondPass).TypeName("TNotifyEvent");
    table.Property("OnNoData", &TppCustomReport::OnNoData, &TppCustomReport::OnNoData).TypeName("TppNoDataEvent");
    table.Property("OnStartColumn", &TppCustomReport::OnStartColumn, &TppCustomReport::OnStartColumn).TypeName("TNotifyEvent");
    table.Property("OnStartFirstPass", &TppCustomReport::OnStartFirstPass, &TppCustomReport::OnStartFirstPass).TypeName("TNotifyEvent");
    table.Property("OnStartPage", &TppCustomReport::OnStartPage, &TppCustomReport::OnStartPage).TypeName("TNotifyEvent");
    table.Property("OnStartSecondPass", &TppCustomReport::OnStartSecondPass, &TppCustomReport::OnStartSecondPass).TypeName("TNotifyEvent");
}

// Builds the parts a report needs before it has any band. The engine comes last and exists just
// when a class has been registered; other methods therefore check FEngine before they use it.
TppCustomReport::TppCustomReport(TComponent* aOwner) : TppProducer(aOwner)
{
    TppEvents events = GetEventNotifies();
    events.Include(static_cast<uint8_t>(ppevBeforeClose));
    SetEventNotifies(events);
    FCacheManagers = std::make_unique<std::vector<TppCacheManager*>>();
    FColumnPositions = std::make_unique<TStrings>();
    // FmmColumnPositions holds the real values, FColumnPositions the ones shown in Units. Editing
    // the shown list comes back through this handler, which converts it into the real one.
    FColumnPositions->OnChange = [this](TStringList*) { ColumnPositionsChanged(); };
    FmmColumnPositions = std::make_unique<TStrings>();
    FTemplate = std::make_unique<TppReportTemplate>(this);
    if (TClass engineClass = ppGetEngineClass()) {
        FEngine = dynamic_cast<TppCustomEngine*>(CreateComponent(engineClass, this));
        if (FEngine) {
            FEngine->SetReport(this);
            // The report hears of each finished page here; EnginePageEnd uses that to watch the
            // page limit.
            FEngine->OnPageEnd = [this](TObject* Sender) { EnginePageEnd(Sender); };
            FEngine->OnPageSent = [this](TObject* Sender) { PageSent(Sender); };
        }
    }
    GetPrinterSetup()->SetDocumentName(GetUserName());
}

// A report that ends without being freed (on the stack) lets go here.
TppCustomReport::~TppCustomReport()
{
    Release();
}

void TppCustomReport::BeforeDestruction()
{
    Release();
    inherited::BeforeDestruction();
}

void TppCustomReport::Release()
{
    if (FReleased)
        return;
    FReleased = true;
    // Needs the cache managers, so it comes before they are dropped. From then on the methods that
    // use the list find it null and return.
    DumpCache();
    FCacheManagers.reset();
    if (FDataPipeline)
        FDataPipeline->RemoveEventNotify(this);
    SendDesignMessage(ppDesignMessageReportDestroy, ppDesignMessageWParam, this);
    // An engine in the middle of a run is asked to stop before the bands it works with are taken
    // away.
    if (FEngine && FEngine->GetPrinting())
        FEngine->SetStopPrinting(true);
    // The bands go before the engine, since each one that leaves resets the report and with it the
    // engine. After the delete the pointer is cleared, so a later Reset finds nothing to call.
    FreeBandsAndGroups();
    FreeModules();
    delete FEngine;
    FEngine = nullptr;
    FTemplate.reset();
    delete FDesignLayers;
}

bool TppCustomReport::ReadingOrLoading() const
{
    return ReadingOrLoadingState(this);
}

// Climbs to the outermost report. It starts from this one, so the result is not null, and a report
// without parent is its own main report.
TppCustomReport* TppCustomReport::GetMainReport()
{
    TppCustomReport* report = this;
    while (report->FParentReport)
        report = report->FParentReport;
    return report;
}

QString TppCustomReport::GetUserName() const
{
    return QStringLiteral("Report");
}

int32_t TppCustomReport::GetPrintableWidth() const
{
    return GetPrinterSetup()->GetPageDef()->GetmmPrintableWidth();
}

// ---- Bands

void TppCustomReport::AddBand(TppBand* aBand)
{
    // The list holds a band once. The owner follows the report, the sort puts the band in its
    // printing place, and listeners are told when it stands there.
    if (!aBand || FindBand(aBand) >= 0)
        return;
    FBands.push_back(aBand);
    if (GetOwner() && aBand->GetOwner() != GetOwner())
        aBand->ChangeOwner(GetOwner());
    SortBands();
    SendEventNotify(aBand, ppevBandAdd, nullptr);
    Reset();
}

// Takes the band out of the list without deleting it and without touching the band's own report
// pointer; whoever calls is responsible for both.
void TppCustomReport::RemoveBand(TppBand* aBand)
{
    if (!RemoveFrom(FBands, aBand))
        return;
    SortBands();
    SendEventNotify(aBand, ppevBandRemove, nullptr);
    Reset();
}

int32_t TppCustomReport::FindBand(const TppBand* aBand) const
{
    return IndexIn(FBands, aBand);
}

// The rank texts are numbers right-aligned in eight characters, so their
// text order is their numeric order.
void TppCustomReport::SortBands()
{
    Reset();
    // The ranks are fetched once, before sorting, so the comparison works on fixed texts. The sort
    // is stable: bands of equal rank keep their order.
    std::vector<std::pair<QString, TppBand*>> ranked;
    for (TppBand* band : FBands)
        ranked.emplace_back(band->GetRank(), band);
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < ranked.size(); ++i)
        FBands[i] = ranked[i].second;
}

// The group index counts for group headers and footers alone, and one outside the list gives null.
// Other types are found by class name, where a derived band class counts as well; the first match
// in printing order is returned.
TppBand* TppCustomReport::GetBand(TppBandType aBandType, int32_t aGroupIndex) const
{
    if (aBandType == btGroupHeader || aBandType == btGroupFooter) {
        if (aGroupIndex < 0 || aGroupIndex >= GetGroupCount())
            return nullptr;
        TppGroup* group = GetTheGroup(aGroupIndex);
        return aBandType == btGroupHeader ? group->GetHeaderBand() : group->GetFooterBand();
    }
    const char* className = BandClassName(aBandType);
    if (!className)
        return nullptr;
    for (TppBand* band : FBands)
        if (IsBasicBand(band) && ppInheritsFromName(band, className))
            return band;
    return nullptr;
}

void TppCustomReport::CreateDefaultBands()
{
    // On a worker thread the call comes back to this same method on the main thread, where the
    // helper answers false and the work is done.
    if (HandToMainThread([this] { CreateDefaultBands(); }))
        return;
    if (!FBands.empty())
        return;
    BeginUpdate();
    try {
        // Column bands belong to a report with two columns or more, so the set of defaults is
        // adjusted before it is used.
        if (FColumns < 2)
            FDefaultBands = FDefaultBands - TppBandTypes{btColumnHeader, btColumnFooter};
        else
            FDefaultBands = FDefaultBands + TppBandTypes{btColumnHeader, btColumnFooter};
        for (int32_t kind = btHeader; kind <= btNotKnown; ++kind) {
            const auto bandType = static_cast<TppBandType>(kind);
            const char* className = BandClassName(bandType);
            if (!FDefaultBands.Contains(bandType) || !className || bandType == btPageSummary || GetBand(bandType))
                continue;
            TClass bandClass = FindClass(QLatin1String(className));
            if (!bandClass)
                continue;
            if (auto* band = dynamic_cast<TppBand*>(CreateNamedComponent(this, bandClass)))
                band->SetReport(this);
        }
    } catch (...) {
        // EndUpdate has to come first: SetModified ignores calls while the report is updating. The
        // same order is kept below for the normal way out.
        EndUpdate();
        SetModified(true);
        throw;
    }
    EndUpdate();
    SetModified(true);
}

void TppCustomReport::FreeBandsAndGroups()
{
    while (!FBands.empty()) {
        TppBand* band = FBands.back();
        // A band that belongs to a group is just taken off the list, because the group deletes it
        // in the loop below. Deleting it here as well would free it behind the group's back.
        if (band->GetGroup())
            RemoveBand(band);
        else
            delete band;
        // Normally the band has left the list by now. This makes sure that the list gets shorter
        // in each round, so the loop ends.
        RemoveFrom(FBands, band);
    }
    while (!FGroups.empty()) {
        TppGroup* group = FGroups.back();
        delete group;
        RemoveFrom(FGroups, group);
    }
}

// ---- Modules

void TppCustomReport::AddModule(TppReportModule* aModule)
{
    if (!aModule || std::find(FModules.begin(), FModules.end(), aModule) != FModules.end())
        return;
    FModules.push_back(aModule);
    AddNotify(aModule);
}

void TppCustomReport::RemoveModule(TppReportModule* aModule)
{
    if (RemoveFrom(FModules, aModule))
        RemoveNotify(aModule);
}

void TppCustomReport::FreeModules()
{
    while (!FModules.empty())
        delete FModules.back();
}

TppReportModule* TppCustomReport::GetModuleForClass(TClass aModuleClass) const
{
    // Finds the first module of the class or of one derived from it; GetCodeModule below goes by
    // the exact class name.
    for (TppReportModule* module : FModules)
        if (aModuleClass && module->InheritsFrom(aModuleClass))
            return module;
    return nullptr;
}

TppReportModule* TppCustomReport::GetCodeModule() const
{
    for (TppReportModule* module : FModules)
        if (module->ClassName() == QLatin1String("TraCodeModule"))
            return module;
    return nullptr;
}

bool TppCustomReport::HasParentCodeModules() const
{
    for (const TppCustomReport* report = FParentReport; report; report = report->FParentReport)
        if (report->GetCodeModule())
            return true;
    return false;
}

// ---- Groups

void TppCustomReport::AddGroup(TppGroup* aGroup)
{
    if (!aGroup || FindGroup(aGroup) >= 0)
        return;
    // A new group goes to the end of the list, which makes it the innermost one.
    FGroups.push_back(aGroup);
    if (GetOwner() && aGroup->GetOwner() != GetOwner())
        aGroup->ChangeOwner(GetOwner());
    Reset();
}

void TppCustomReport::RemoveGroup(TppGroup* aGroup)
{
    if (!RemoveFrom(FGroups, aGroup))
        return;
    // Removing a group changes the numbers of those after it. They are told first, then the bands
    // are sorted by their new ranks, and the design messages follow when the bands stand in their
    // final order.
    for (TppGroup* group : FGroups)
        group->PositionChanged();
    SortBands();
    for (TppGroup* group : FGroups)
        group->BandOrderChanged();
    Reset();
}

void TppCustomReport::MoveGroup(int32_t aCurrentPos, int32_t aNewPos)
{
    MoveIn(FGroups, aCurrentPos, aNewPos);
}

// Moves a group in or out among the others. As with a removal, the groups learn their new numbers
// before the bands are sorted, and the bands report their new order afterwards.
void TppCustomReport::SetGroupPosition(TppGroup* aGroup, int32_t aPosition)
{
    const int32_t current = FindGroup(aGroup);
    if (current < 0 || current == aPosition)
        return;
    MoveGroup(current, aPosition);
    for (TppGroup* group : FGroups)
        group->PositionChanged();
    SortBands();
    for (TppGroup* group : FGroups)
        group->BandOrderChanged();
}

int32_t TppCustomReport::FindGroup(const TppGroup* aGroup) const
{
    return IndexIn(FGroups, aGroup);
}

// ---- Pipelines

void TppCustomReport::SetDataPipeline(TppDataPipeline* aValue)
{
    if (aValue == FDataPipeline)
        return;
    TppDataPipeline* old = FDataPipeline;
    TppCustomReport* main = GetMainReport();
    // Pages in the cache were made from the old data and are thrown away, but not while pages are
    // being produced, when the run still needs them.
    if (old && !(main && main->GetProducing()))
        DumpCache();
    if (old)
        old->RemoveEventNotify(this);
    FDataPipeline = aValue;
    if (FDataPipeline)
        FDataPipeline->AddEventNotify(this);
    Notify(FDataPipeline, ppopDataChange);
    // While loading, components, groups and AutoStop keep what the definition says. An edit goes
    // on to pass the change down.
    if (ReadingOrLoading() || GetDesignState().Contains(pppcTemplateLoading))
        return;
    UpdateParentDataPipeline(aValue, old);
    // AutoStop is on for a report without data and off for one with a pipeline. Code that wants
    // another value has to set it after the pipeline, as Transfer does.
    FAutoStop = FDataPipeline == nullptr;
    Reset();
    SendDesignMessage(ppDesignMessageReportPipeline, ppDesignMessageWParam, FDataPipeline);
}

void TppCustomReport::GetDataPipelines(std::vector<TppDataPipeline*>& aList)
{
    if (FDataPipeline && std::find(aList.begin(), aList.end(), FDataPipeline) == aList.end())
        aList.push_back(FDataPipeline);
    for (TppBand* band : FBands) {
        if (band->IsDataAware()) {
            TppDataPipeline* own = band->GetADataPipeline();
            if (own && std::find(aList.begin(), aList.end(), own) == aList.end())
                aList.push_back(own);
        }
        for (int32_t i = 0; i < band->GetObjectCount(); ++i)
            band->GetObject(i)->GetDataPipelines(aList);
    }
}

// The first level below the report in the outline. Once there are groups, the outermost group
// takes the place of the detail band, whose subreports then hang under the innermost group.
void TppCustomReport::GetOutlineChildren(std::vector<TppCommunicator*>& aList) const
{
    const auto addSubReports = [&aList](TppBand* aBand) {
        for (int32_t i = 0; i < aBand->GetObjectCount(); ++i)
            if (ppSubReportChild(aBand->GetObject(i)))
                aList.push_back(aBand->GetObject(i));
    };
    const TppBand* detail = GetBand(btDetail);
    for (TppBand* band : FBands) {
        if (band == detail && !FGroups.empty())
            aList.push_back(FGroups.front());
        else
            addSubReports(band);
    }
}

// Searches the outline tree in depth, since children are known to their parent but not the
// reverse. Null means that the child does not appear below the given node.
TppCommunicator* TppCustomReport::GetOutlineParent(TppCommunicator* aPossibleParent, TppCommunicator* aChild)
{
    auto* participant = dynamic_cast<IppOutlineParticipant*>(aPossibleParent);
    if (!participant || !aChild)
        return nullptr;
    std::vector<TppCommunicator*> children;
    participant->iOutlineGetChildren(children);
    if (std::find(children.begin(), children.end(), aChild) != children.end())
        return aPossibleParent;
    for (TppCommunicator* child : children)
        if (TppCommunicator* parent = GetOutlineParent(child, aChild))
            return parent;
    return nullptr;
}

// Passes a change of the report's pipeline down to those who follow it. Bands with a pipeline of
// their own are left out with their components.
void TppCustomReport::UpdateParentDataPipeline(TppDataPipeline* aNew, TppDataPipeline* aOld)
{
    for (TppBand* band : FBands) {
        if (band->IsDataAware() && band->GetADataPipeline() != FDataPipeline)
            continue;
        for (int32_t i = 0; i < band->GetObjectCount(); ++i) {
            TppComponent* component = band->GetObject(i);
            if (!component->IsDataAware() || !component->GetParentDataPipeline())
                continue;
            // A component on the old pipeline changes to the new one, or to none. One that has no
            // pipeline yet takes the new one if it names no field, or a field that the new
            // pipeline knows.
            if (aOld && component->GetDataPipeline() == aOld)
                component->SetDataPipeline(aNew);
            else if (!component->GetDataPipeline() && aNew &&
                     (component->GetDataField().isEmpty() || aNew->FindField(component->GetDataField()) != -1))
                component->SetDataPipeline(aNew);
        }
    }
    for (TppGroup* group : FGroups) {
        if (group->GetBreakType() != btDataField)
            continue;
        // A data field group moves with the old pipeline, and also whenever the new one knows its
        // field or the group has no field yet.
        if ((aOld && group->GetDataPipeline() == aOld) ||
            (aNew && (group->GetBreakName().isEmpty() || aNew->FindField(group->GetBreakName()) != -1)))
            group->SetDataPipeline(aNew);
    }
}

void TppCustomReport::GetVYDataModulePipelines(TppDataPipelineList&) {}

void TppCustomReport::ResolvePipelineReferences()
{
    TppDataPipelineList list(this);
    ResolvePipelineReferences(&list);
}

void TppCustomReport::ResolvePipelineReferences(TppDataPipelineList* aPipelineList)
{
    if (aPipelineList)
        for (TppDataPipeline* pipeline : aPipelineList->Pipelines())
            pipeline->ResolvePipelineReferences(aPipelineList);
    // A pipeline that is already linked is kept. If the list does not know the name, the lookup
    // gives null, which is what the report has, and the setter returns at once.
    if (!FDataPipeline && !FDataPipelineName.isEmpty() && aPipelineList)
        SetDataPipeline(aPipelineList->GetPipelineForComponentName(FDataPipelineName));
    for (TppBand* band : FBands)
        band->ResolvePipelineReferences(aPipelineList);
    for (TppGroup* group : FGroups)
        group->ResolvePipelineReferences(aPipelineList);
}

// ---- Names

TppCommunicator* TppCustomReport::FindUserObject(const QString& aUserName)
{
    // The report's own objects are searched before those of its owner, without regard to case.
    if (ppSameText(GetUserName(), aUserName))
        return this;
    for (TppBand* band : FBands) {
        if (ppSameText(band->GetUserName(), aUserName))
            return band;
        for (int32_t i = 0; i < band->GetObjectCount(); ++i)
            if (ppSameText(band->GetObject(i)->GetUserName(), aUserName))
                return band->GetObject(i);
    }
    for (TppGroup* group : FGroups)
        if (ppSameText(group->GetUserName(), aUserName))
            return group;
    TppCommunicator* found = GetOwner() ? FindUserObjectInComponent(aUserName, GetOwner()) : nullptr;
    // Bands, components and groups of this report have been searched above, so one found through
    // the owner belongs to another report and is not offered. The same goes for parameters.
    if (dynamic_cast<TppBand*>(found) || dynamic_cast<TppComponent*>(found) || dynamic_cast<TppGroup*>(found) ||
        ppInheritsFromName(found, "TppParameter"))
        return nullptr;
    return found;
}

void TppCustomReport::GetFirstLevelSubReports(TStringList& aReportList) const
{
    for (TppBand* band : FBands)
        for (int32_t i = 0; i < band->GetObjectCount(); ++i)
            if (TppCustomReport* child = ppSubReportChild(band->GetObject(i)))
                aReportList.AddObject(band->GetObject(i)->GetCaption(), child);
}

// Collects the subreports of the whole tree below this report; each one is followed directly by
// those inside it.
void TppCustomReport::GetSubReports(std::vector<TppComponent*>& aList) const
{
    for (TppBand* band : FBands)
        for (int32_t i = 0; i < band->GetObjectCount(); ++i)
            if (TppCustomReport* child = ppSubReportChild(band->GetObject(i))) {
                aList.push_back(band->GetObject(i));
                child->GetSubReports(aList);
            }
}

QString TppCustomReport::GetUniqueUserName(TComponent* aComponent)
{
    if (auto* band = dynamic_cast<TppBand*>(aComponent))
        return band->GetUserName();
    // Subreports are numbered across the whole report tree below this
    // report, other components among this report's bands.
    std::vector<TppComponent*> candidates;
    if (ppInheritsFromName(aComponent, "TppSubReport"))
        GetSubReports(candidates);
    else
        for (TppBand* band : FBands)
            for (int32_t i = 0; i < band->GetObjectCount(); ++i)
                if (band->GetObject(i)->ClassType()->InheritsFrom(aComponent->ClassType()))
                    candidates.push_back(band->GetObject(i));
    const QString base = ppUserNameBase(aComponent);
    TStringList numbers;
    for (TppComponent* candidate : candidates) {
        int32_t number = 0;
        // Numbers are written right-aligned in eight places, so their order as text is their order
        // as numbers and 2 comes before 10. The first number not in use completes the name.
        if (GetUserNameIndex(base, candidate, number))
            numbers.Add(QStringLiteral("%1").arg(number, 8));
    }
    return base + QString::number(ppFirstFreeNumber(numbers));
}

// Asks the bands in order for the name. On failure both indexes are 0, which is also a valid
// place, so the result has to be tested before they are used.
bool TppCustomReport::ObjectByName(int32_t& aBandIndex, int32_t& aComponentIndex,
                                   const QString& aComponentName) const
{
    for (int32_t b = 0; b < GetBandCount(); ++b)
        if (GetTheBand(b)->ObjectByName(aComponentIndex, aComponentName)) {
            aBandIndex = b;
            return true;
        }
    aBandIndex = 0;
    aComponentIndex = 0;
    return false;
}

// In the designer the names of groups and components that begin with the report's name follow it:
// renaming Rpt to Sales turns RptGroup1 into SalesGroup1. An empty old name is left out, as each
// name begins with it.
void TppCustomReport::SetName(const QString& aNewName)
{
    const QString oldName = GetName();
    inherited::SetName(aNewName);
    if (!GetDesignState().Contains(pppcDesigning) || oldName.isEmpty())
        return;
    auto rename = [&](TComponent* aComponent) {
        if (aComponent->GetName().startsWith(oldName, Qt::CaseSensitive))
            aComponent->SetName(aNewName + aComponent->GetName().mid(oldName.size()));
    };
    for (TppGroup* group : FGroups)
        rename(group);
    for (TppBand* band : FBands)
        for (int32_t i = 0; i < band->GetObjectCount(); ++i)
            rename(band->GetObject(i));
    SendDesignMessage(ppDesignMessageNameChange, ppDesignMessageWParam, this);
}

// ---- Design time

void TppCustomReport::BeginUpdate()
{
    // Calls may be nested. The first one sets the state and tells the designer; the inner ones are
    // just counted.
    if (FUpdateCounter++ > 0)
        return;
    DSInclude(TppDesignStates{pppcUpdating});
    SendDesignMessage(ppDesignMessageBeginUpdate, ppDesignMessageWParam, this);
}

void TppCustomReport::EndUpdate()
{
    // An extra call is ignored, so the counter does not go below zero. The state ends with the
    // call that matches the first BeginUpdate.
    if (FUpdateCounter == 0)
        return;
    if (--FUpdateCounter > 0)
        return;
    DSExclude(TppDesignStates{pppcUpdating});
    SendDesignMessage(ppDesignMessageEndUpdate, ppDesignMessageWParam, this);
}

void TppCustomReport::DSInclude(const TppDesignStates& aStates)
{
    inherited::DSInclude(aStates);
    for (TppBand* band : FBands)
        band->DSInclude(aStates);
    for (TppGroup* group : FGroups)
        group->DSInclude(aStates);
    if (FEngine)
        FEngine->DSInclude(aStates);
    for (TppReportModule* module : FModules)
        module->DSInclude(aStates);
}

void TppCustomReport::DSExclude(const TppDesignStates& aStates)
{
    inherited::DSExclude(aStates);
    for (TppBand* band : FBands)
        band->DSExclude(aStates);
    for (TppGroup* group : FGroups)
        group->DSExclude(aStates);
    if (FEngine)
        FEngine->DSExclude(aStates);
    for (TppReportModule* module : FModules)
        module->DSExclude(aStates);
}

void TppCustomReport::SendDesignMessage(int32_t aMsg, intptr_t aWParam, TObject* aOParam)
{
    // Nothing goes to the designer while the main report prints, also when the change comes from a
    // subreport.
    TppCustomReport* main = GetMainReport();
    if (main && main->GetPrinting())
        return;
    inherited::SendDesignMessage(aMsg, aWParam, aOParam);
}

void TppCustomReport::SetModified(bool aValue)
{
    // Changes in these phases are not edits by the user. This holds for clearing the mark as well,
    // so code that needs it set while loading writes FModified directly, as Convert does.
    if (ReadingOrLoading())
        return;
    const TppDesignStates& state = GetDesignState();
    if (state.Contains(pppcDesignPreviewing) || state.Contains(pppcUpdating) || state.Contains(pppcTemplateLoading))
        return;
    FModified = aValue;
}

bool TppCustomReport::PrintingSection() const
{
    if (!FEngine)
        return false;
    const TppEngineStates& state = FEngine->GetState();
    return state.Contains(esStartSection) || state.Contains(esGenerateSection) || state.Contains(esEndSection);
}

// ---- Settings

void TppCustomReport::SetColumns(int32_t aValue)
{
    // The old values are kept in case the change is refused. Fewer than one column makes no sense,
    // so 0 and negative numbers become 1.
    const int32_t previousCount = FColumns;
    const int32_t previousWidth = FColumnWidth;
    FColumns = std::max(aValue, 1);
    if (ReadingOrLoading())
        return;
    bool accepted = true;
    if (FColumns >= 2) {
        // The page is shared out evenly and the remainder is dropped: 200000 in three columns
        // gives 66666 each.
        FColumnWidth = GetPrintableWidth() / FColumns;
        accepted = ConfirmWidthChange(GetPrintableWidth(), 292);
        // Outside the designer, a report that goes from one column to more gets its column header
        // and footer here. An empty report is left out, since CreateDefaultBands adds them
        // together with the others.
        if (accepted && !GetDesignState().Contains(pppcDesigning) && previousCount == 1 && !FBands.empty()) {
            for (const char* name : {"TppColumnHeaderBand", "TppColumnFooterBand"})
                if (TClass bandClass = FindClass(QLatin1String(name))) {
                    auto* band = dynamic_cast<TppBand*>(CreateComponent(bandClass, nullptr));
                    band->SetName(GetValidName(band));
                    band->SetReport(this);
                }
        }
    }
    if (!accepted) {
        FColumns = previousCount;
        FColumnWidth = previousWidth;
        return;
    }
    // Positions set by hand belong to a certain number of columns, so a list of another length is
    // dropped.
    if (FColumnPositions->GetCount() != FColumns)
        FColumnPositions->Clear();
    ColumnLayoutChanged();
}

float TppCustomReport::GetColumnWidth() const
{
    return ppFromMMThousandths(FColumnWidth, FUnits, pprtHorizontal,
                               FUnits == utPrinterPixels ? const_cast<TppCustomReport*>(this)->GetPrinter() : nullptr);
}

int32_t TppCustomReport::GetspColumnWidth() const
{
    return static_cast<int32_t>(ppFromMMThousandths(FColumnWidth, utScreenPixels, pprtHorizontal));
}

void TppCustomReport::SetColumnWidth(float aValue)
{
    // Only older definitions store the width under this name, in Units:
    // kept for Convert.
    if (GetComponentState().Contains(csReading)) {
        FOldColumnWidth = aValue;
        return;
    }
    const int32_t previousWidth = FColumnWidth;
    FColumnWidth = ppToMMThousandths(aValue, FUnits, pprtHorizontal, FUnits == utPrinterPixels ? GetPrinter() : nullptr);
    if (GetComponentState().Contains(csLoading))
        return;
    const int32_t printable = GetPrintableWidth();
    FColumnWidth = std::min(FColumnWidth, printable);
    // No usable width in a report of several columns takes it back to a single column. If that
    // change is refused, the old width returns and nothing has happened.
    if (FColumnWidth <= 0 && FColumns >= 2) {
        FColumnWidth = 0;
        SetColumns(1);
        if (FColumns != 1) {
            FColumnWidth = previousWidth;
            return;
        }
    }
    bool accepted = true;
    if (FColumns > 1) {
        accepted = ConfirmWidthChange(printable, 292);
        // Columns that no longer fit are given up: with a printable width of 200000 and a column
        // width of 80000, three columns become 200000 / 80000 = 2.
        if (accepted && FColumnWidth > 0 && printable / FColumnWidth < FColumns)
            FColumns = printable / FColumnWidth;
    }
    if (accepted)
        ColumnLayoutChanged();
    else
        FColumnWidth = previousWidth;
}

// Without a report designer nothing lies outside a column that the user
// would have to be asked about.
bool TppCustomReport::ConfirmWidthChange(int32_t, int32_t)
{
    return true;
}

void TppCustomReport::ColumnLayoutChanged()
{
    for (TppBand* band : std::vector<TppBand*>(FBands))
        band->Resize();
    SendDesignMessage(ppDesignMessageColumnLayout, ppDesignMessageWParam, this);
    SetModified(true);
    Reset();
}

TStrings* TppCustomReport::GetColumnPositions()
{
    // While loading, the list with the real values is handed out, so the stored numbers arrive
    // there directly and are not converted.
    if (ReadingOrLoading())
        return FmmColumnPositions.get();
    // Filling the shown list triggers its change handler. The flag keeps that handler from
    // converting the rounded values back into the real list.
    FUpdatingColumnPositions = true;
    CopyLines(*FColumnPositions, *FmmColumnPositions);
    // A definition gets the values in thousandths of a millimetre with decimal points, so it can
    // be read under other regional settings. Other callers get them in Units.
    if (GetComponentState().Contains(csWriting))
        ppDecimalSeparatorToDot(*FColumnPositions);
    else
        ppFromMMThousandthsList(*FColumnPositions, FUnits, pprtHorizontal, GetPrinter());
    FUpdatingColumnPositions = false;
    return FColumnPositions.get();
}

void TppCustomReport::SetColumnPositions(TStrings* aValue)
{
    if (aValue)
        CopyLines(*FColumnPositions, *aValue);
    if (!ReadingOrLoading())
        SetModified(true);
}

void TppCustomReport::ColumnPositionsChanged()
{
    // Copies the shown list into the real one. While loading the numbers already are what the
    // definition holds and stay as they are; afterwards they are in Units and are converted.
    if (FUpdatingColumnPositions)
        return;
    CopyLines(*FmmColumnPositions, *FColumnPositions);
    if (ReadingOrLoading())
        return;
    ppToMMThousandthsList(*FmmColumnPositions, FUnits, pprtHorizontal, GetPrinter());
    Reset();
    SetModified(true);
}

void TppCustomReport::Convert(int32_t aVersionNo)
{
    // The report converts itself before its bands and groups. The lists are copied for the loops
    // because a conversion may replace objects, as the bands do with old calculations.
    inherited::Convert(aVersionNo);
    for (TppReportModule* module : std::vector<TppReportModule*>(FModules))
        module->Convert(aVersionNo);
    // Version 4100 is the first whose stored AutoStop is used; for older definitions it is
    // switched off.
    if (aVersionNo < 4100)
        FAutoStop = false;
    if (aVersionNo < 3000)
        ConvertLengthsFromUnits();
    if (FDesignLayers)
        FDesignLayers->Convert(aVersionNo);
    for (TppBand* band : std::vector<TppBand*>(FBands))
        band->Convert(aVersionNo);
    for (TppGroup* group : std::vector<TppGroup*>(FGroups))
        group->Convert(aVersionNo);
    FTemplate->Convert(aVersionNo);
    // The definition in memory no longer matches the stored one; the field
    // is set directly, since the setter ignores changes while loading.
    FModified = true;
}

// Definitions stored before version 3000 kept the page, the column
// positions and the column width in the report's Units, and printed in two
// passes.
void TppCustomReport::ConvertLengthsFromUnits()
{
    GetPrinterSetup()->SetUnits(FUnits);
    GetPrinterSetup()->ConvertPrinterSetup();
    const auto toMMThousandths = [this](double aValue) {
        return ppToMMThousandths(static_cast<float>(aValue), FUnits, pprtHorizontal);
    };
    for (int32_t i = 0; i < FmmColumnPositions->GetCount(); ++i) {
        const QString line = FmmColumnPositions->GetStrings(i).trimmed();
        double value = 0;
        if (line.isEmpty())
            continue;
        // Older numbers may be written with a point or with the user's separator, so both are
        // tried. A line that is neither becomes empty and is not removed, because the following
        // lines have to keep their column.
        if (TryStrToFloat(line, value, TFormatSettings::Invariant()) || TryStrToFloat(line, value, FormatSettings()))
            FmmColumnPositions->SetStrings(i, QString::number(toMMThousandths(value)));
        else
            FmmColumnPositions->SetStrings(i, QString());
    }
    FColumnWidth = toMMThousandths(FOldColumnWidth);
    const int32_t printable = GetPrintableWidth();
    // When the columns together are wider than the page, they are made equal: three of 80000 need
    // 240000, and with 200000 to print on each becomes 66666. The product is made in 64 bits so
    // that large stored widths do not overflow. Positions set by hand are respected.
    if (FmmColumnPositions->GetCount() == 0 && FColumns > 1 &&
        static_cast<int64_t>(printable) < static_cast<int64_t>(FColumnWidth) * FColumns)
        SetColumnWidth(ppFromMMThousandths(printable / FColumns, FUnits, pprtHorizontal,
                                           FUnits == utPrinterPixels ? GetPrinter() : nullptr));
    FPassSetting = psTwoPass;
}

void TppCustomReport::SetNoDataBehaviors(const TppNoDataBehaviors& aValue)
{
    // A blank page and a blank report exclude each other, and the one that is new wins: with
    // BlankPage set before, passing both leaves BlankReport. With neither of them BlankPage is
    // added. A message on the page needs the blank report and is dropped beside BlankPage.
    TppNoDataBehaviors value = aValue;
    if (FNoDataBehaviors.Contains(ndBlankPage) && value.Contains(ndBlankReport))
        value.Exclude(ndBlankPage);
    if (FNoDataBehaviors.Contains(ndBlankReport) && value.Contains(ndBlankPage))
        value.Exclude(ndBlankReport);
    if (!value.Contains(ndBlankPage) && !value.Contains(ndBlankReport))
        value.Include(ndBlankPage);
    if (value.Contains(ndBlankPage) && value.Contains(ndMessageOnPage))
        value.Exclude(ndMessageOnPage);
    FNoDataBehaviors = value;
    Reset();
}

void TppCustomReport::SetPageLimit(int32_t aValue)
{
    FPageLimit = aValue;
    Reset();
}

void TppCustomReport::SetPassSetting(TppPassSettingType aValue)
{
    FPassSetting = aValue;
    SetModified(true);
    Reset();
}

// Lengths are kept in thousandths of a millimetre, so the change affects how they are shown and
// set. Groups, bands and the printer setup follow, so that one report does not mix units.
void TppCustomReport::SetUnits(TppUnitType aValue)
{
    FUnits = aValue;
    GetPrinterSetup()->SetUnits(aValue);
    for (TppGroup* group : FGroups)
        group->SetUnits(aValue);
    for (TppBand* band : FBands)
        band->SetUnits(aValue);
    if (!GetComponentState().Contains(csLoading))
        SendDesignMessage(ppDesignMessageUnits, aValue, nullptr);
    SetModified(true);
}

// The parent is linked, not owned. The notification lets Notify clear the pointer if the parent
// goes away first.
void TppCustomReport::SetParentReport(TppCustomReport* aValue)
{
    if (FParentReport) {
        SendDesignMessage(ppDesignMessageDetach, ppDesignMessageWParam, this);
        RemoveNotify(FParentReport);
    }
    FParentReport = aValue;
    if (FParentReport) {
        SendDesignMessage(ppDesignMessageAttach, ppDesignMessageWParam, this);
        AddNotify(FParentReport);
    }
}

// ---- Engine values

int32_t TppCustomReport::GetAbsolutePageNo() const { return FEngine ? FEngine->GetAbsolutePageNo() : 0; }
// Without an engine nothing has been generated, so these values are 0 or false and callers need no
// check of their own.
int32_t TppCustomReport::GetAbsolutePageCount() const { return FEngine ? FEngine->GetAbsolutePageCount() : 0; }
int32_t TppCustomReport::GetPageNo() const { return FEngine ? FEngine->GetPageNo() : 0; }
int32_t TppCustomReport::GetPageCount() const { return FEngine ? FEngine->GetPageCount() : 0; }
TDateTime TppCustomReport::GetPrintDateTime() const { return FEngine ? FEngine->GetPrintDateTime() : 0; }
int32_t TppCustomReport::GetCurrentColumn() const { return FEngine ? FEngine->GetCurrentColumn() : 0; }
int32_t TppCustomReport::GetReportBandCount() const { return FEngine ? FEngine->GetReportBandCount() : 0; }
int32_t TppCustomReport::GetPageBandCount() const { return FEngine ? FEngine->GetPageBandCount() : 0; }
bool TppCustomReport::GetFirstPass() const { return FEngine && FEngine->GetState().Contains(esFirstPass); }
bool TppCustomReport::GetSecondPass() const { return FEngine && FEngine->GetState().Contains(esSecondPass); }
bool TppCustomReport::GetDonePrinting() const { return FEngine && FEngine->GetGenerateCompleted(); }

// True ends the run after the present data. False does nothing: a run that is finished cannot be
// reopened this way.
void TppCustomReport::SetDonePrinting(bool aValue)
{
    if (aValue)
        DataTraversalCompleted();
}

// ---- Generation hooks

void TppCustomReport::Fire(const TNotifyEvent& aHandler, int32_t aEventID)
{
    if (aHandler)
        aHandler(this);
    SendEventNotify(this, aEventID, nullptr);
}

void TppCustomReport::StartOfMainReport()
{
    for (TppBand* band : FBands)
        band->StartOfMainReport();
    for (TppGroup* group : FGroups)
        group->StartOfMainReport();
}

void TppCustomReport::StartOfParentReport()
{
    for (TppBand* band : FBands)
        band->StartOfParentReport();
    for (TppGroup* group : FGroups)
        group->StartOfParentReport();
}

void TppCustomReport::EndOfMainReport()
{
    for (TppBand* band : FBands)
        band->EndOfMainReport();
    for (TppGroup* group : FGroups)
        group->EndOfMainReport();
}

void TppCustomReport::FinishPage()
{
    for (TppBand* band : FBands)
        band->FinishPage();
}

void TppCustomReport::DoOnBeforeGenerate() { SendEventNotify(this, ppevBeforeGenerate, nullptr); }
void TppCustomReport::DoOnStartFirstPass() { Fire(OnStartFirstPass, ppevStartFirstPass); }
void TppCustomReport::DoOnEndFirstPass() { Fire(OnEndFirstPass, ppevEndFirstPass); }
void TppCustomReport::DoOnStartSecondPass() { Fire(OnStartSecondPass, ppevStartSecondPass); }
void TppCustomReport::DoOnEndSecondPass() { Fire(OnEndSecondPass, ppevEndSecondPass); }
void TppCustomReport::DoOnStartPage() { Fire(OnStartPage, ppevStartPage); }
void TppCustomReport::DoOnEndPage() { Fire(OnEndPage, ppevEndPage); }
void TppCustomReport::DoOnStartColumn() { Fire(OnStartColumn, ppevStartColumn); }
void TppCustomReport::DoOnEndColumn() { Fire(OnEndColumn, ppevEndColumn); }

void TppCustomReport::EnginePageEnd(TObject*)
{
    DoOnEndPage();
    // A limit of 0 or less means no limit. With a limit of 3 the engine is stopped when page 3 has
    // ended, after the handlers for that page have run.
    if (FPageLimit > 0 && FEngine && FEngine->GetAbsolutePageNo() >= FPageLimit)
        FEngine->PageLimitReached();
}

void TppCustomReport::Stop()
{
    DataTraversalCompleted();
}

void TppCustomReport::DataTraversalCompleted()
{
    if (FEngine)
        FEngine->DataTraversalCompleted();
}

void TppCustomReport::PageLimitReached()
{
    if (FEngine)
        FEngine->PageLimitReached();
}

bool TppCustomReport::IsNewPage()
{
    // The pages are made by the main report's engine, so a subreport asks that one and not its
    // own.
    TppCustomReport* main = GetMainReport();
    TppCustomEngine* engine = main ? main->GetEngine() : FEngine;
    return engine ? engine->IsNewPage() : true;
}

// Builds the text that stands on the page when there is no data. The caller owns the command until
// it is put on a page.
std::unique_ptr<TppDrawText> TppCustomReport::CreateNoDataDrawCommand()
{
    auto command = std::make_unique<TppDrawText>(nullptr);
    command->SetAutoSize(true);
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(12);
    font.SetColor(clBlack);
    command->SetFont(&font);
    command->SetIsMemo(false);
    command->SetText(ppLoadStr(1034));
    command->SetTransparent(true);
    command->SetWordWrap(false);
    const int32_t height = ppToMMThousandths(18, utScreenPixels, pprtVertical);
    const int32_t width = ppToMMThousandths(110, utScreenPixels, pprtHorizontal);
    command->SetHeight(height);
    command->SetWidth(width);
    // The text is centred across the printable width with half of the remaining space on each
    // side. Its height is taken from the space the engine has used, which counts as 0 without an
    // engine.
    command->SetLeft((GetPrintableWidth() - width) / 2);
    command->SetTop(((FEngine ? FEngine->GetSpaceUsed() : 0) - height) / 2);
    return command;
}

void TppCustomReport::DoOnNoData()
{
    // The dialog must be shown from the main thread, while pages may be generated on a worker.
    if (HandToMainThread([this] { RunNoData(); }))
        return;
    RunNoData();
}

// The dialog and the message command live in owners of this call, so a
// handler that raises leaves nothing behind.
void TppCustomReport::RunNoData()
{
    bool showDialog = false;
    bool addDrawCommand = false;
    std::unique_ptr<TppDrawText> drawCommand;
    std::unique_ptr<TppCustomNoDataDialog> dialog;
    // The text is prepared for a blank report with a message. The two flags start as what the
    // settings ask for and are passed on, so the handler and the listeners can decide otherwise.
    if (FNoDataBehaviors.Contains(ndBlankReport) && FNoDataBehaviors.Contains(ndMessageOnPage)) {
        addDrawCommand = true;
        drawCommand = CreateNoDataDrawCommand();
    }
    if (FNoDataBehaviors.Contains(ndMessageDialog)) {
        showDialog = true;
        dialog.reset(CreateNoDataDialog());
    }
    if (OnNoData)
        OnNoData(this, dialog.get(), showDialog, drawCommand.get(), addDrawCommand);
    // Parameters take addresses, so the bare pointers are copied into variables first. Ownership
    // stays with the two unique pointers.
    TObject* dialogParam = dialog.get();
    TObject* commandParam = drawCommand.get();
    bool blankPage = FNoDataBehaviors.Contains(ndBlankPage);
    TraParamList params;
    params.AddParam(QStringLiteral("aDialog"), daClass, false, false, QString(), TObject::ClassInfo());
    params.AddParam(QStringLiteral("aShowDialog"), daBoolean, true);
    params.AddParam(QStringLiteral("aDrawCommand"), daClass, false, false, QString(), TObject::ClassInfo());
    params.AddParam(QStringLiteral("aAddDrawCommand"), daBoolean, true);
    params.AddParam(QStringLiteral("aBlankPage"), daBoolean);
    params.CreateValuePointer(0, &dialogParam);
    params.CreateValuePointer(1, &showDialog);
    params.CreateValuePointer(2, &commandParam);
    params.CreateValuePointer(3, &addDrawCommand);
    params.CreateValuePointer(4, &blankPage);
    SendEventNotify(this, ppevNoData, &params);
    if (dialog && showDialog)
        dialog->ShowModal();
    dialog.reset();
    if (drawCommand && addDrawCommand && FEngine) {
        // Putting the command on the page hands it over to the page, and release then ends the
        // ownership here. Without the release it would be deleted while the page still shows it.
        drawCommand->SetPage(FEngine->GetPage());
        drawCommand.release();
    }
}

// Stops the run before anything else can be thrown. With silent exceptions the method returns
// after that, so callers must be prepared for it to come back.
void TppCustomReport::RaiseException(Exception& aException)
{
    inherited::RaiseException(aException);
    if (FEngine && FEngine->GetPrinting())
        FEngine->SetStopPrinting(true);
    if (FEngine && FEngine->GetSilentExceptions())
        return;
    aException.SetMessage(ppLoadStr(1023) + QStringLiteral("\r\n\r\n") + aException.Message());
    // Called while the error is handled, so it travels on with its own class.
    if (std::current_exception())
        throw;
    throw EFolioforgeError(aException.Message());
}

void TppCustomReport::RaisePrintError(const QString& aMessage)
{
    // The error is thrown and caught on the spot so that RaiseException finds a current exception.
    // It can then throw it on as a print error and not as the general one.
    try {
        throw EPrintError(aMessage);
    } catch (EPrintError& error) {
        RaiseException(error);
    }
}

// ---- Code-module triggers

namespace {

// The child reports of the report's first-level subreports: the code
// modules of a report tree hear its triggers level by level.
std::vector<TppCustomReport*> FirstLevelChildReports(const TppCustomReport& aReport)
{
    TStringList subReports;
    aReport.GetFirstLevelSubReports(subReports);
    std::vector<TppCustomReport*> children;
    for (int i = 0; i < subReports.GetCount(); ++i)
        children.push_back(dynamic_cast<TppCustomReport*>(subReports.GetObjects(i)));
    return children;
}

} // namespace

// Producing is switched on while the modules are created. Reset does nothing in that state, so a
// module that sets properties does not reset the engine. The previous state comes back after an
// error as well.
void TppCustomReport::TriggerCodeModuleCreate()
{
    const bool producing = GetProducing();
    SetProducing(true);
    try {
        SendEventNotify(this, ppevCodeModuleCreate, nullptr);
    } catch (...) {
        SetProducing(producing);
        throw;
    }
    SetProducing(producing);
    for (TppCustomReport* child : FirstLevelChildReports(*this))
        child->TriggerCodeModuleCreate();
}

void TppCustomReport::TriggerCodeModuleBeforePrint()
{
    // The trigger may be reached more than once in a run; the flag lets it sound once.
    // TriggerCodeModuleAfterPrint lowers it for the next run.
    if (FBeforePrintTriggered)
        return;
    FBeforePrintTriggered = true;
    SendEventNotify(this, ppevBeforePrint, nullptr);
    for (TppCustomReport* child : FirstLevelChildReports(*this))
        child->TriggerCodeModuleBeforePrint();
}

// The child reports end their run with this one, before it: a child whose
// before-print were left standing would take the next run's for a repeat
// and not hear it.
void TppCustomReport::TriggerCodeModuleAfterPrint()
{
    for (TppCustomReport* child : FirstLevelChildReports(*this))
        child->TriggerCodeModuleAfterPrint();
    // The children have been visited by now, whether or not this report had begun. The event
    // itself is sent to a report that heard the one before printing.
    if (!FBeforePrintTriggered)
        return;
    FBeforePrintTriggered = false;
    SendEventNotify(this, ppevAfterPrint, nullptr);
}

// A module should not be destroyed in the middle of a run, so after-print comes first, for the
// children and then for this report. If the run has ended already, the flag keeps that event from
// being sent twice.
void TppCustomReport::TriggerCodeModuleDestroy()
{
    for (TppCustomReport* child : FirstLevelChildReports(*this)) {
        child->TriggerCodeModuleAfterPrint();
        child->TriggerCodeModuleDestroy();
    }
    TriggerCodeModuleAfterPrint();
    SendEventNotify(this, ppevCodeModuleDestroy, nullptr);
}

void TppCustomReport::DoOnAfterPrint()
{
    TriggerCodeModuleAfterPrint();
    inherited::DoOnAfterPrint();
}

// ---- Cache

void TppCustomReport::AddCacheManager(TppCacheManager* aCacheManager)
{
    // The list is gone once the report has been released, so late calls during teardown are
    // ignored. The same test stands in RemoveCacheManager.
    if (!FCacheManagers || IndexIn(*FCacheManagers, aCacheManager) >= 0)
        return;
    FCacheManagers->push_back(aCacheManager);
    AddNotify(aCacheManager);
}

void TppCustomReport::RemoveCacheManager(TppCacheManager* aCacheManager)
{
    if (!FCacheManagers)
        return;
    if (RemoveFrom(*FCacheManagers, aCacheManager))
        RemoveNotify(aCacheManager);
}

void TppCustomReport::GetCacheables(const TppAddCacheableProc& aAddCacheableProc, TppCacheManager* aCacheManager)
{
    if (FEngine)
        aAddCacheableProc(FEngine);
    for (TppGroup* group : FGroups)
        if (group)
            aAddCacheableProc(group);
    // Child reports come after every object of this report.
    std::vector<TppCustomReport*> children;
    for (TppBand* band : FBands) {
        aAddCacheableProc(band);
        for (int32_t i = 0; i < band->GetObjectCount(); ++i) {
            aAddCacheableProc(band->GetObject(i));
            if (TppCustomReport* child = ppSubReportChild(band->GetObject(i)))
                children.push_back(child);
        }
    }
    for (TppCustomReport* child : children)
        child->GetCacheables(aAddCacheableProc, aCacheManager);
}

void TppCustomReport::DumpCache()
{
    // Pages of the parent contain what this report has printed, so they are out of date too. The
    // call climbs up to the main report before the own managers are emptied.
    if (FParentReport)
        FParentReport->DumpCache();
    if (!FCacheManagers)
        return;
    // Goes over a copy, as a manager that is dumped may sign off and change the list.
    for (TppCacheManager* manager : std::vector<TppCacheManager*>(*FCacheManagers)) {
        manager->SetDumpNotification(true);
        manager->DumpCache(0);
    }
}

// ---- Producer hooks

void TppCustomReport::Reset()
{
    inherited::Reset();
    // A run in progress must not lose its state because a property changes, and a report that is
    // loading has nothing to reset yet.
    if (ReadingOrLoading() || GetProducing() || !FEngine)
        return;
    FEngine->Reset();
}

void TppCustomReport::GetChildren(const TppGetChildProc& aProc, TComponent* aRoot)
{
    // Group bands are written under their group.
    for (TppBand* band : std::vector<TppBand*>(FBands))
        if (!band->GetGroup())
            aProc(band);
    for (TppGroup* group : std::vector<TppGroup*>(FGroups))
        aProc(group);
    // A printing report has no use for an empty module.
    const bool skipEmpty = ppInheritsFromName(this, "TppReport") && !GetComponentState().Contains(csDesigning);
    for (TppReportModule* module : std::vector<TppReportModule*>(FModules))
        if (!skipEmpty || !module->IsEmpty())
            aProc(module);
    inherited::GetChildren(aProc, aRoot);
    if (FDesignLayers)
        aProc(FDesignLayers);
}

void TppCustomReport::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (!aCommunicator)
        return;
    if (aCommunicator == FDataPipeline) {
        if (aOperation == ppopRemove) {
            // The cache is dumped while the pointer still names the pipeline. After that the
            // report stands without data, for which AutoStop is on.
            DumpCache();
            FDataPipeline = nullptr;
            FAutoStop = true;
            Reset();
            SendDesignMessage(ppDesignMessageReportPipeline, ppDesignMessageWParam, nullptr);
        } else if (aOperation == ppopDataChange) {
            Reset();
        } else if (aOperation == ppopUserNameChange) {
            SendDesignMessage(ppDesignMessageReportPipeline, ppDesignMessageWParam, FDataPipeline);
        }
    } else if (aCommunicator == FParentReport && aOperation == ppopRemove) {
        FParentReport = nullptr;
    } else if (aCommunicator == FDesignLayers && aOperation == ppopRemove) {
        FDesignLayers = nullptr;
    } else if (aOperation == ppopRemove) {
        // The sender may be a module or a cache manager. The cast that does not fit gives null,
        // which is not found in the list, so both can be tried.
        RemoveFrom(FModules, dynamic_cast<TppReportModule*>(aCommunicator));
        if (FCacheManagers)
            RemoveFrom(*FCacheManagers, dynamic_cast<TppCacheManager*>(aCommunicator));
    }
}

void TppCustomReport::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    if (aEventID != ppevBeforeClose || aCommunicator != FDataPipeline)
        return;
    // When the data closes, cached pages can no longer be completed from it and are dropped. While
    // the main report prints they are still needed and stay.
    TppCustomReport* main = GetMainReport();
    if (!(main && main->GetPrinting()))
        DumpCache();
}

bool TppCustomReport::PrintingToNonScreenDevice()
{
    TppCustomReport* main = GetMainReport();
    TppPublisher* publisher = (main ? main : this)->GetPublisher();
    for (int32_t i = 0; i < publisher->GetDeviceCount(); ++i)
        if (!ppInheritsFromName(publisher->GetDevice(i), "TppScreenDevice"))
            return true;
    return false;
}

bool TppCustomReport::HasEmailGroups()
{
    return std::any_of(FGroups.begin(), FGroups.end(), [](TppGroup* g) { return g->GetGroupFileSettings()->GetEmailFile(); });
}

bool TppCustomReport::HasNewFileGroups()
{
    return std::any_of(FGroups.begin(), FGroups.end(), [](TppGroup* g) { return g->GetGroupFileSettings()->GetNewFile(); });
}

void TppCustomReport::LanguageChanged()
{
    inherited::LanguageChanged();
    for (TppBand* band : FBands)
        band->LanguageChanged();
    SendDesignMessage(ppDesignMessageLanguage, ppDesignMessageWParam, this);
    SendNotify(this, ppopLanguageChange);
}

void TppCustomReport::PrinterSetupChanged()
{
    inherited::PrinterSetupChanged();
    GetPrinterSetup()->SetUnits(FUnits);
    SetModified(true);
    // The engine's page got its setup when the run began, so a change during printing has to be
    // passed on to it.
    if (GetPrinting() && FEngine)
        FEngine->GetPage()->SetPrinterSetup(GetPrinterSetup());
}

void TppCustomReport::PageDefChanged()
{
    inherited::PageDefChanged();
    ColumnLayoutChanged();
}

void TppCustomReport::PageDefChangeQuery(TppPageDef* aPageDef, bool& aAllow)
{
    inherited::PageDefChangeQuery(aPageDef, aAllow);
    // The columns are affected by the printable width alone, so a change of the page that leaves
    // it as it is needs no question.
    if (aPageDef && aPageDef->GetmmPrintableWidth() != GetPrintableWidth())
        aAllow = ConfirmWidthChange(aPageDef->GetmmPrintableWidth(), 328);
}

void TppCustomReport::ReadState(TReader* aReader)
{
    FDataPipelineName = TppHReaderUtils::ExtractIdentPropValue(aReader, QStringLiteral("DataPipeline"));
    inherited::ReadState(aReader);
}

void TppCustomReport::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    auto* ancestor = dynamic_cast<TppCustomReport*>(aFiler->GetAncestor());
    aFiler->DefineProperty(
        QStringLiteral("mmColumnWidth"), [this](TReader* r) { FColumnWidth = ppReadRoundedInteger(r); },
        [this](TWriter* w) { w->WriteInteger(FColumnWidth); }, !ancestor || ancestor->FColumnWidth != FColumnWidth);
    // The name is stored beside the pipeline itself, so that one living on another form can be
    // found again after loading.
    aFiler->DefineProperty(
        QStringLiteral("DataPipelineName"), [this](TReader* r) { FDataPipelineName = r->ReadString(); },
        [this](TWriter* w) { w->WriteString(FDataPipeline ? FDataPipeline->GetName() : QString()); },
        ancestor ? ancestor->FDataPipeline != FDataPipeline : FDataPipeline != nullptr);
    aFiler->DefineProperty(QStringLiteral("RulerUnits"), [this](TReader* r) { ReadRulerUnits(r->ReadIdent()); },
                           nullptr, false);
    // Older definitions: a user name the report no longer stores.
    aFiler->DefineProperty(QStringLiteral("UserName"), [](TReader* r) { r->ReadString(); }, nullptr, false);
}

// Old definitions name the designer's ruler units; only three of them
// say which units the report was laid out in.
void TppCustomReport::ReadRulerUnits(const QString& aIdent)
{
    static const std::pair<const char*, TppUnitType> units[] = {
        {"utPixels", utScreenPixels}, {"utInches", utInches}, {"utMillimeters", utMillimeters}};
    for (const auto& [name, unit] : units)
        if (aIdent == QLatin1String(name))
            SetUnits(unit);
}

void TppCustomReport::Loaded()
{
    // The stages build on each other: pipelines are linked, numbers get the user's separator, and
    // a definition without layers is given the default ones. The template comes last, since
    // loading it replaces the layout that has just been read.
    ResolvePipelineReferences();
    LocalizeStoredPositions();
    if (!FDesignLayers)
        CreateDesignLayers();
    inherited::Loaded();
    LoadTemplateOnLoad();
}

// In memory the stored positions carry the user's decimal separator; they
// are written with points again (GetColumnPositions, the memo's
// GetTabStopPositions), and every reader takes either.
void TppCustomReport::LocalizeStoredPositions()
{
    if (ppFormatSettings().DecimalSeparator == u'.')
        return;
    ppDotToDecimalSeparator(*FmmColumnPositions);
    LocalizeMemoTabStops(this);
}

// A report whose layout lives in its template reads it once it has loaded,
// unless it is itself being read from a template.
void TppCustomReport::LoadTemplateOnLoad()
{
    // The main report hears of a subreport that loads a template. In the designer a main report is
    // not loaded by itself, while a subreport is loaded there as well.
    if (!FSaveAsTemplate || GetDesignState().Contains(pppcTemplateLoading))
        return;
    TppCustomReport* mainReport = GetMainReport();
    if (mainReport != this)
        mainReport->DoOnLoadTemplate();
    if (mainReport != this || !GetComponentState().Contains(csDesigning))
        FTemplate->Load();
}

void TppCustomReport::SetTemplate(TppReportTemplate* aValue)
{
    FTemplate->Assign(aValue);
}

void TppCustomReport::NewNotify()
{
    SendNotify(this, ppopNew);
}

// Moves a report over: settings are copied, but bands, groups, layers and modules change hands, so
// the source is empty afterwards. The own ones are freed just before, once the settings have been
// taken over.
void TppCustomReport::Transfer(TPersistent* aSource)
{
    inherited::Transfer(aSource);
    auto* source = dynamic_cast<TppCustomReport*>(aSource);
    if (!source)
        return;
    try {
        FColumns = source->FColumns;
        CopyLines(*FmmColumnPositions, *source->FmmColumnPositions);
        FColumnWidth = source->FColumnWidth;
        SetDataPipeline(source->FDataPipeline);
        // Copied after the pipeline, because SetDataPipeline sets AutoStop by its own rule and may
        // mark the report as changed.
        FAutoStop = source->FAutoStop;
        FModified = source->FModified;
        FNoDataBehaviors = source->FNoDataBehaviors;
        FPageLimit = source->FPageLimit;
        FPassSetting = source->FPassSetting;
        FSaveAsTemplate = source->FSaveAsTemplate;
        FUnits = source->FUnits;
        FTemplate->Assign(source->FTemplate.get());
        OnEndColumn = source->OnEndColumn;
        OnEndFirstPass = source->OnEndFirstPass;
        OnEndPage = source->OnEndPage;
        OnEndSecondPass = source->OnEndSecondPass;
        OnNoData = source->OnNoData;
        OnStartColumn = source->OnStartColumn;
        OnStartFirstPass = source->OnStartFirstPass;
        OnStartPage = source->OnStartPage;
        OnStartSecondPass = source->OnStartSecondPass;
        FreeBandsAndGroups();
        FreeModules();
        TakeBandsAndGroups(source);
    } catch (...) {
        Reset();
        throw;
    }
    Reset();
}

void TppCustomReport::ChangeOwner(TComponent* aNewOwner)
{
    if (aNewOwner == GetOwner())
        return;
    inherited::ChangeOwner(aNewOwner);
    if (FDesignLayers)
        FDesignLayers->ChangeOwner(aNewOwner);
    for (TppGroup* group : FGroups)
        group->ChangeOwner(aNewOwner);
    for (TppBand* band : FBands)
        band->ChangeOwner(aNewOwner);
    FTemplate->SetRoot(aNewOwner);
    for (TppReportModule* module : FModules)
        module->ChangeOwner(aNewOwner);
}

namespace {

// A subreport's child report hangs under the subreport: once its band has
// moved, it prints under the band's new report.
void AdoptChildReports(TppBand* aBand)
{
    for (int32_t i = 0; i < aBand->GetObjectCount(); ++i) {
        TppComponent* component = aBand->GetObject(i);
        for (int32_t k = 0; k < component->GetAllChildCount(); ++k)
            if (auto* child = dynamic_cast<TppCustomReport*>(component->GetAllChildForIndex(k)))
                child->SetParentReport(aBand->GetReport());
    }
}

} // namespace

// Layers, bands and groups leave the source for this report and its owner.
void TppCustomReport::TakeBandsAndGroups(TppCustomReport* aSource)
{
    // The layers come first, so that the report already has them when the components arrive with
    // their bands.
    if (aSource->FDesignLayers && aSource->FDesignLayers->GetCount() > 0) {
        TppDesignLayers* layers = aSource->FDesignLayers;
        layers->SetParent(this);
        if (layers->GetOwner() != GetOwner())
            layers->ChangeOwner(GetOwner());
    }
    // A group band comes along with its group.
    while (!aSource->FBands.empty()) {
        // Each round takes a band off the source, by RemoveBand or through the band's own
        // SetReport, so the loop ends. Taking them from the back does no harm, as AddBand sorts.
        TppBand* band = aSource->FBands.back();
        if (band->GetGroup())
            aSource->RemoveBand(band);
        else
            band->SetReport(this);
    }
    // Copied because SetReport takes each group off the source's list. The groups join in their
    // old order, which keeps their nesting.
    const std::vector<TppGroup*> groups = aSource->FGroups;
    for (TppGroup* group : groups) {
        group->SetReport(this);
        if (group->GetOwner() != GetOwner())
            group->ChangeOwner(GetOwner());
    }
    for (TppBand* band : FBands) {
        if (band->GetOwner() != GetOwner())
            band->ChangeOwner(GetOwner());
        AdoptChildReports(band);
    }
    // In their order, so a report read and written again stores the same.
    for (TppReportModule* module : std::vector<TppReportModule*>(aSource->FModules)) {
        if (module->GetOwner() != GetOwner())
            module->ChangeOwner(GetOwner());
        module->SetParentComponent(this);
    }
}

// ---- Design layers

TppDesignLayers* TppCustomReport::GetDesignLayers()
{
    // Layers are created on first use. A report that has been released must not get new ones, and
    // one that is loading may still receive its own from the definition.
    if (!FDesignLayers && !FReleased && !ReadingOrLoading())
        CreateDesignLayers();
    return FDesignLayers;
}

void TppCustomReport::CreateDesignLayers()
{
    auto* layers = dynamic_cast<TppDesignLayers*>(CreateNamedComponent(this, TppDesignLayers::ClassInfo()));
    if (!layers)
        return;
    // Setting the parent brings the layers in through TakeDesignLayers, which stores them in
    // FDesignLayers; the default layers are then created inside a collection that already has its
    // report.
    layers->SetParent(this);
    layers->CreateDefaultLayers();
}

// Takes a design layers child as the report's layers, freeing the ones it
// replaces; false for any other child.
bool TppCustomReport::TakeDesignLayers(TppRelative* aChild)
{
    auto* layers = dynamic_cast<TppDesignLayers*>(aChild);
    if (!layers)
        return false;
    if (layers != FDesignLayers) {
        delete FDesignLayers;
        FDesignLayers = layers;
        FDesignLayers->AddEventNotify(this);
    }
    return true;
}

void TppCustomReport::AddChild(TppRelative* aChild)
{
    if (!TakeDesignLayers(aChild))
        inherited::AddChild(aChild);
}

void TppCustomReport::InsertChild(int32_t aPosition, TppRelative* aChild)
{
    if (!TakeDesignLayers(aChild))
        inherited::InsertChild(aPosition, aChild);
}

int32_t TppCustomReport::IndexOfChild(const TppRelative* aChild) const
{
    // The layers are kept apart from the other children and answer with index 0, so that the
    // caller does not take them for missing.
    return aChild && aChild == FDesignLayers ? 0 : inherited::IndexOfChild(aChild);
}

int32_t TppCustomReport::RemoveChild(TppRelative* aChild)
{
    if (!aChild || aChild != FDesignLayers)
        return inherited::RemoveChild(aChild);
    // Leaving layers neither hear the report nor are heard by it.
    RemoveEventNotify(FDesignLayers);
    FDesignLayers->RemoveEventNotify(this);
    FDesignLayers = nullptr;
    return 0;
}

// ---- Scripting adapters

namespace {

// The report class of the engine's library, found by name since the model
// cannot name it; the report base until that library registers it.
TClass MainReportClass()
{
    const TClass cls = GetClass(QStringLiteral("TppReport"));
    return cls ? cls : TppCustomReport::ClassInfo();
}

// The tables below hold these functions and not the classes themselves, so a class is asked for
// when it is needed. That matters for the group bands, which are found by name and give null until
// they are registered.
TClass BandClass() { return TppBand::ClassInfo(); }
TClass GroupClassRef() { return TppGroup::ClassInfo(); }
TClass ReportClass() { return TppCustomReport::ClassInfo(); }
TClass ComponentClassRef() { return TppComponent::ClassInfo(); }
TClass PersistentComponentClass() { return TComponent::ClassInfo(); }
TClass PipelineClassRef() { return TppDataPipeline::ClassInfo(); }
TClass FormClass() { return TForm::ClassInfo(); }
TClass StringsClass() { return TStrings::ClassInfo(); }
TClass DesignLayersClass() { return TppDesignLayers::ClassInfo(); }
TClass EngineClassRef() { return TppCustomEngine::ClassInfo(); }
TClass TemplateClass() { return TppReportTemplate::ClassInfo(); }
TClass GroupHeaderClass() { return GetClass(QStringLiteral("TppGroupHeaderBand")); }
TClass GroupFooterClass() { return GetClass(QStringLiteral("TppGroupFooterBand")); }

int32_t AsInt(const TraValue& aValue)
{
    return static_cast<int32_t>(aValue.AsOrdinal());
}

TraValue ParamValue(const TraParamList& aParams, int32_t aIndex)
{
    TraValue value;
    aParams.GetParamValue(aIndex, &value);
    return value;
}

// The name of the list that the given one stands for, in the list's letter
// case (the name a record carries); empty when none.
QString OneOf(const QString& aName, std::initializer_list<const char*> aNames)
{
    for (const char* name : aNames)
        if (ppSameText(aName, QLatin1String(name)))
            return QLatin1String(name);
    return QString();
}

bool IsOneOf(const QString& aName, std::initializer_list<const char*> aNames)
{
    return !OneOf(aName, aNames).isEmpty();
}

std::unique_ptr<TraParamList> IndexedParams(TClass aResultClass)
{
    // Index stands at place 0 and Result at place 1. AnswerIndexed reads and writes by these
    // numbers, so the order must not change.
    auto params = std::make_unique<TraParamList>();
    params->AddParam(QStringLiteral("Index"), daInteger);
    params->AddParam(QStringLiteral("Result"), daClass, false, false, QString(), aResultClass);
    return params;
}

// Puts the item of the index, or none outside the list, into "Result".
template <class F> bool AnswerIndexed(TraParamList* aParams, int32_t aCount, F aItem)
{
    // The name was recognised, which is what true stands for; without a parameter list there is no
    // place for an answer.
    if (!aParams)
        return true;
    const int32_t index = AsInt(ParamValue(*aParams, 0));
    aParams->SetParamValue(1, TraValue(index >= 0 && index < aCount ? static_cast<TObject*>(aItem(index)) : nullptr));
    return true;
}

const std::vector<TAdapterEvent>& CustomReportEvents()
{
    // The flag marks events that carry parameters. For those GetParams must list the same
    // parameters, in the same order, as the method that sends the event.
    static const std::vector<TAdapterEvent> events = {
        {"OnEndColumn", ppevEndColumn, false},         {"OnEndFirstPass", ppevEndFirstPass, false},
        {"OnEndPage", ppevEndPage, false},             {"OnEndSecondPass", ppevEndSecondPass, false},
        {"OnNoData", ppevNoData, true},                {"OnStartColumn", ppevStartColumn, false},
        {"OnStartFirstPass", ppevStartFirstPass, false}, {"OnStartPage", ppevStartPage, false},
        {"OnStartSecondPass", ppevStartSecondPass, false}};
    return events;
}

const std::vector<TAdapterName<TppCustomReport>>& CustomReportNames()
{
    using T = TppCustomReport;
    // The rows share one form: name, type, enum type name, class function, getter, setter and
    // access. These two helpers fill in a row without setter from a pointer to a getter.
    const auto integer = [](const char* aName, int32_t (T::*aGet)() const) {
        return TAdapterName<T>{aName, daInteger, nullptr, nullptr, [aGet](T& t) { return TraValue((t.*aGet)()); }, {}};
    };
    const auto boolean = [](const char* aName, bool (T::*aGet)() const) {
        return TAdapterName<T>{aName, daBoolean, nullptr, nullptr, [aGet](T& t) { return TraValue((t.*aGet)()); }, {}};
    };
    // Built once on the first call and shared from then on. Some values have two names, such as
    // Page and PageNo, which use the same getter.
    static const std::vector<TAdapterName<T>> names = {
        integer("AbsolutePage", &T::GetAbsolutePageNo),
        integer("AbsolutePageNo", &T::GetAbsolutePageNo),
        integer("AbsolutePageCount", &T::GetAbsolutePageCount),
        integer("BandCount", &T::GetBandCount),
        integer("CurrentColumn", &T::GetCurrentColumn),
        integer("GroupCount", &T::GetGroupCount),
        integer("mmColumnWidth", &T::GetmmColumnWidth),
        integer("Page", &T::GetPageNo),
        integer("PageNo", &T::GetPageNo),
        integer("PageBandCount", &T::GetPageBandCount),
        integer("PageCount", &T::GetPageCount),
        integer("ReportBandCount", &T::GetReportBandCount),
        integer("spColumnWidth", &T::GetspColumnWidth),
        {"DesignLayers", daClass, nullptr, &DesignLayersClass, [](T& t) { return TraValue(t.GetDesignLayers()); }, {}},
        {"Engine", daClass, nullptr, &EngineClassRef, [](T& t) { return TraValue(t.GetEngine()); }, {}},
        {"MainReport", daClass, nullptr, &MainReportClass, [](T& t) { return TraValue(t.GetMainReport()); }, {}},
        {"ParentReport", daClass, nullptr, &ReportClass, [](T& t) { return TraValue(t.GetParentReport()); }, {}},
        // No form designer exists here to answer.
        {"ReportDesigner", daClass, nullptr, &FormClass, [](T&) { return TraValue(nullptr); }, {}},
        boolean("DonePrinting", &T::GetDonePrinting),
        boolean("FirstPass", &T::GetFirstPass),
        boolean("SecondPass", &T::GetSecondPass),
        boolean("PrintingAsSubReport", &T::GetPrintingAsSubReport),
        {"PrintDateTime", daDateTime, nullptr, nullptr, [](T& t) { return TraValue(t.GetPrintDateTime()); }, {}},
        {"Modified", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetModified()); }, {}, aaWritable},
        {"AutoStop", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetAutoStop()); },
         [](T& t, const TraValue& v) { t.SetAutoStop(AsBool(v)); }},
        {"SaveAsTemplate", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetSaveAsTemplate()); },
         [](T& t, const TraValue& v) { t.SetSaveAsTemplate(AsBool(v)); }},
        {"Columns", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetColumns()); },
         [](T& t, const TraValue& v) { t.SetColumns(AsInt(v)); }},
        {"PageLimit", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetPageLimit()); },
         [](T& t, const TraValue& v) { t.SetPageLimit(AsInt(v)); }},
        {"ColumnWidth", daSingle, nullptr, nullptr, [](T& t) { return TraValue(t.GetColumnWidth()); },
         [](T& t, const TraValue& v) { t.SetColumnWidth(static_cast<float>(v.AsFloat())); }},
        {"ColumnPositions", daClass, nullptr, &StringsClass, [](T& t) { return TraValue(t.GetColumnPositions()); },
         [](T& t, const TraValue& v) { t.SetColumnPositions(dynamic_cast<TStrings*>(v.AsObject())); }},
        {"DataPipeline", daClass, nullptr, &PipelineClassRef, [](T& t) { return TraValue(t.GetDataPipeline()); },
         [](T& t, const TraValue& v) { t.SetDataPipeline(dynamic_cast<TppDataPipeline*>(v.AsObject())); }},
        {"Template", daClass, nullptr, &TemplateClass, [](T& t) { return TraValue(t.GetTemplate()); }, {},
         aaWritable},
        {"PassSetting", daEnum, "TppPassSettingType", nullptr, [](T& t) { return TraValue(t.GetPassSetting()); },
         [](T& t, const TraValue& v) { t.SetPassSetting(static_cast<TppPassSettingType>(v.AsOrdinal())); }},
        {"Units", daEnum, "TppUnitType", nullptr, [](T& t) { return TraValue(t.GetUnits()); },
         [](T& t, const TraValue& v) { t.SetUnits(static_cast<TppUnitType>(v.AsOrdinal())); }},
    };
    return names;
}

const std::vector<TAdapterEvent>& BandEventsOfBase()
{
    static const std::vector<TAdapterEvent> events = {{"AfterPrint", ppevBandAfterPrint, false},
                                                      {"BeforePrint", ppevBandBeforePrint, false},
                                                      {"AfterGenerate", ppevBandAfterGenerate, false},
                                                      {"BeforeGenerate", ppevBandBeforeGenerate, false}};
    return events;
}

const std::vector<TAdapterName<TppBand>>& BandNamesOfBase()
{
    using T = TppBand;
    const auto integer = [](const char* aName, int32_t (T::*aGet)() const, TAdapterAccess aAccess) {
        return TAdapterName<T>{aName,  daInteger, nullptr, nullptr, [aGet](T& t) { return TraValue((t.*aGet)()); },
                               {},     aAccess};
    };
    // The access in a row is stated apart from its setter: CaptionIndex has a setter and is marked
    // read-only, mmHeight is marked writable and has none. A change to one does not bring the
    // other along.
    static const std::vector<TAdapterName<T>> names = {
        {"Caption", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetCaption()); },
         [](T& t, const TraValue& v) { t.SetCaption(v.AsString()); }},
        {"CaptionIndex", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetCaptionIndex()); },
         [](T& t, const TraValue& v) { t.SetCaptionIndex(AsInt(v)); }, aaReadOnly},
        {"DrawPage", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetDrawPage()); },
         [](T& t, const TraValue& v) { t.SetDrawPage(AsBool(v)); }, aaReadOnly},
        {"Height", daSingle, nullptr, nullptr, [](T& t) { return TraValue(t.GetHeight()); },
         [](T& t, const TraValue& v) { t.SetHeight(static_cast<float>(v.AsFloat())); }},
        integer("Index", &T::GetIndex, aaReadOnly),
        integer("ObjectCount", &T::GetObjectCount, aaReadOnly),
        integer("SaveCount", &T::GetSaveCount, aaReadOnly),
        integer("VariableCount", &T::GetVariableCount, aaReadOnly),
        {"LastBand", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetLastBand()); }, {}},
        integer("mmBottomOffset", &T::GetmmBottomOffset, aaWritable),
        integer("mmHeight", &T::GetmmHeight, aaWritable),
        integer("mmPrintPosition", &T::GetmmPrintPosition, aaWritable),
        integer("mmWidth", &T::GetmmWidth, aaWritable),
        // A band has no stored top; only a designer could place it.
        {"mmTop", daInteger, nullptr, nullptr, [](T&) { return TraValue(int32_t(0)); }, {}, aaWritable},
        {"spTop", daInteger, nullptr, nullptr, [](T&) { return TraValue(int32_t(0)); }, {}, aaWritable},
        {"PrintHeight", daEnum, "TppPrintHeightType", nullptr, [](T& t) { return TraValue(t.GetPrintHeight()); },
         [](T& t, const TraValue& v) { t.SetPrintHeight(static_cast<TppPrintHeightType>(v.AsOrdinal())); }},
        {"Report", daClass, nullptr, &ReportClass, [](T& t) { return TraValue(t.GetReport()); },
         [](T& t, const TraValue& v) { t.SetReport(dynamic_cast<TppCustomReport*>(v.AsObject())); }},
        {"Save", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetSave()); },
         [](T& t, const TraValue& v) { t.SetSave(AsBool(v)); }},
        {"Visible", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetVisible()); },
         [](T& t, const TraValue& v) { t.SetVisible(AsBool(v)); }},
        {"spHeight", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetspHeight()); },
         [](T& t, const TraValue& v) { t.SetspHeight(AsInt(v)); }},
        integer("spWidth", &T::GetspWidth, aaWritable),
        {"Rank", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetRank()); }, {}},
        {"Units", daEnum, "TppUnitType", nullptr, [](T& t) { return TraValue(t.GetUnits()); }, {}, aaWritable},
    };
    return names;
}

const std::vector<TAdapterEvent>& GroupEvents()
{
    static const std::vector<TAdapterEvent> events = {
        {"AfterGroupBreak", ppevGroupAfterBreak, false}, {"BeforeGroupBreak", ppevGroupBeforeBreak, false},
        {"BeforeHeader", ppevGroupBeforeHeader, false},  {"BeforeFooter", ppevGroupBeforeFooter, false},
        {"OnGetBreakValue", ppevGetBreakValue, true},    {"OnGetFileSuffix", 156, true},
        {"OnGetEmailSettings", 157, true}};
    return events;
}

// Finds the group's place by walking the report's list. It is -1 for a group without a report, as
// with GetGroupNo.
int32_t GroupIndex(TppGroup& aGroup)
{
    TppCustomReport* report = aGroup.GetReport();
    if (!report)
        return -1;
    for (int32_t i = 0; i < report->GetGroupCount(); ++i)
        if (report->GetTheGroup(i) == &aGroup)
            return i;
    return -1;
}

const std::vector<TAdapterName<TppGroup>>& GroupNames()
{
    using T = TppGroup;
    const auto integer = [](const char* aName, int32_t (T::*aGet)() const) {
        return TAdapterName<T>{aName, daInteger, nullptr, nullptr, [aGet](T& t) { return TraValue((t.*aGet)()); }, {}};
    };
    const auto boolean = [](const char* aName, bool (T::*aGet)() const, void (T::*aSet)(bool)) {
        return TAdapterName<T>{aName, daBoolean, nullptr, nullptr, [aGet](T& t) { return TraValue((t.*aGet)()); },
                               [aSet](T& t, const TraValue& v) { (t.*aSet)(AsBool(v)); }};
    };
    // Takes a plain function and not a member pointer, since some of these getters, such as
    // GetCurrentValue, are not const.
    const auto text = [](const char* aName, QString (*aGet)(T&)) {
        return TAdapterName<T>{aName, daString, nullptr, nullptr, [aGet](T& t) { return TraValue(aGet(t)); }, {}};
    };
    static const std::vector<TAdapterName<T>> names = {
        {"BreakComponent", daClass, nullptr, &ComponentClassRef, [](T& t) { return TraValue(t.GetBreakComponent()); },
         {}, aaWritable},
        {"Breaking", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetBreaking()); }, {}},
        {"FirstPage", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.FirstPage()); }, {}},
        {"KeptTogether", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetKeptTogether()); }, {}},
        {"NewColumn", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetNewColumn()); },
         [](T& t, const TraValue& v) { t.SetNewColumn(AsBool(v)); }, aaReadOnly},
        {"BreakName", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetBreakName()); },
         [](T& t, const TraValue& v) { t.SetBreakName(v.AsString()); }},
        integer("BreakNo", &T::GetBreakNo),
        integer("FirstColumn", &T::GetFirstColumn),
        integer("FirstPageNo", &T::GetFirstPageNo),
        integer("GroupNo", &T::GetGroupNo),
        {"Index", daInteger, nullptr, nullptr, [](T& t) { return TraValue(GroupIndex(t)); }, {}},
        integer("LastPageNo", &T::GetLastPageNo),
        integer("mmNewColumnThreshold", &T::GetmmNewColumnThreshold),
        integer("mmNewPageThreshold", &T::GetmmNewPageThreshold),
        integer("Position", &T::GetPosition),
        integer("PageNo", &T::GetPageNo),
        integer("PageCount", &T::GetPageCount),
        {"BreakType", daEnum, "TppBreakType", nullptr, [](T& t) { return TraValue(t.GetBreakType()); },
         [](T& t, const TraValue& v) { t.SetBreakType(static_cast<TppBreakType>(v.AsOrdinal())); }},
        text("BreakValue", [](T& t) { return t.GetBreakValue(); }),
        text("CurrentValue", [](T& t) { return t.GetCurrentValue(); }),
        text("Description", [](T& t) { return t.GetDescription(); }),
        text("PriorValue", [](T& t) { return t.GetPriorValue(); }),
        {"DataPipeline", daClass, nullptr, &PipelineClassRef, [](T& t) { return TraValue(t.GetDataPipeline()); },
         [](T& t, const TraValue& v) { t.SetDataPipeline(dynamic_cast<TppDataPipeline*>(v.AsObject())); }},
        {"FooterBand", daClass, nullptr, &GroupFooterClass, [](T& t) { return TraValue(t.GetFooterBand()); }, {}},
        {"Footer", daClass, nullptr, &GroupFooterClass, [](T& t) { return TraValue(t.GetFooterBand()); }, {}},
        {"HeaderBand", daClass, nullptr, &GroupHeaderClass, [](T& t) { return TraValue(t.GetHeaderBand()); }, {}},
        {"Header", daClass, nullptr, &GroupHeaderClass, [](T& t) { return TraValue(t.GetHeaderBand()); }, {}},
        boolean("HeaderForOrphanedFooter", &T::GetHeaderForOrphanedFooter, &T::SetHeaderForOrphanedFooter),
        boolean("KeepTogether", &T::GetKeepTogether, &T::SetKeepTogether),
        boolean("NewPage", &T::GetNewPage, &T::SetNewPage),
        boolean("ReprintOnSubsequentColumn", &T::GetReprintOnSubsequentColumn, &T::SetReprintOnSubsequentColumn),
        boolean("ReprintOnSubsequentPage", &T::GetReprintOnSubsequentPage, &T::SetReprintOnSubsequentPage),
        boolean("ResetPageNo", &T::GetResetPageNo, &T::SetResetPageNo),
        {"NewColumnThreshold", daSingle, nullptr, nullptr, [](T& t) { return TraValue(t.GetNewColumnThreshold()); },
         [](T& t, const TraValue& v) { t.SetNewColumnThreshold(static_cast<float>(v.AsFloat())); }},
        {"NewPageThreshold", daSingle, nullptr, nullptr, [](T& t) { return TraValue(t.GetNewPageThreshold()); },
         [](T& t, const TraValue& v) { t.SetNewPageThreshold(static_cast<float>(v.AsFloat())); }},
        {"Report", daClass, nullptr, &ReportClass, [](T& t) { return TraValue(t.GetReport()); },
         [](T& t, const TraValue& v) { t.SetReport(dynamic_cast<TppCustomReport*>(v.AsObject())); }},
        {"Units", daEnum, "TppUnitType", nullptr, [](T& t) { return TraValue(t.GetUnits()); }, {}, aaWritable},
    };
    return names;
}

// One name per anchor combination.
const std::vector<std::pair<const char*, TppAnchors>>& AnchorNames()
{
    // Combinations outside this list, such as left with right, have no name, so for them each of
    // these properties reads false.
    static const std::vector<std::pair<const char*, TppAnchors>> names = {
        {"AnchorNone", {}},
        {"AnchorLeft", {atLeft}},
        {"AnchorTop", {atTop}},
        {"AnchorRight", {atRight}},
        {"AnchorBottom", {atBottom}},
        {"AnchorLeftTop", {atLeft, atTop}},
        {"AnchorRightTop", {atTop, atRight}},
        {"AnchorLeftBottom", {atLeft, atBottom}},
        {"AnchorRightBottom", {atRight, atBottom}}};
    return names;
}

const std::vector<TAdapterName<TppComponent>>& ComponentNames()
{
    using T = TppComponent;
    // Put together once by the lambda: the fixed rows first, then a row for each named anchor
    // combination, so a new entry in AnchorNames gets its property without further work.
    static const std::vector<TAdapterName<T>> names = [] {
        std::vector<TAdapterName<T>> list = {
            {"Band", daClass, nullptr, &BandClass, [](T& t) { return TraValue(t.GetBand()); },
             [](T& t, const TraValue& v) { t.SetBand(dynamic_cast<TppBand*>(v.AsObject())); }},
            {"BandType", daEnum, "TppBandType", nullptr, [](T& t) { return TraValue(t.GetBandType()); }, {}},
            {"DesignLayer", daClass, nullptr, &TppDesignLayer::ClassInfo,
             [](T& t) { return TraValue(t.GetDesignLayer()); },
             [](T& t, const TraValue& v) { t.SetDesignLayer(dynamic_cast<TppDesignLayer*>(v.AsObject())); }},
            {"Index", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetIndex()); }, {}},
            {"ParentIndex", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetParentIndex()); }, {}},
            {"GroupNo", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetGroupNo()); }, {}},
            {"NextSibling", daClass, nullptr, &ComponentClassRef, [](T& t) { return TraValue(t.GetNextSibling()); },
             {}},
            {"Parent", daClass, nullptr, &PersistentComponentClass,
             [](T& t) { return TraValue(t.GetParentComponent()); }, {}},
            {"ParentDataPipeline", daBoolean, nullptr, nullptr,
             [](T& t) { return TraValue(t.GetParentDataPipeline()); },
             [](T& t, const TraValue& v) { t.SetParentDataPipeline(AsBool(v)); }},
            {"Region", daClass, nullptr, &ComponentClassRef, [](T& t) { return TraValue(t.GetRegion()); },
             [](T& t, const TraValue& v) { t.SetRegion(dynamic_cast<TppComponent*>(v.AsObject())); }},
            {"ResetGroup", daClass, nullptr, &GroupClassRef, [](T& t) { return TraValue(t.GetResetGroup()); },
             [](T& t, const TraValue& v) { t.SetResetGroup(dynamic_cast<TppGroup*>(v.AsObject())); }, aaReadOnly},
        };
        // Writing any value selects the combination.
        for (const auto& entry : AnchorNames()) {
            // Copied into the two lambdas, so they do not depend on the loop variable after it has
            // gone.
            const auto anchors = entry.second;
            list.push_back({entry.first, daBoolean, nullptr, nullptr,
                            [anchors](T& t) { return TraValue(t.GetAnchors() == anchors); },
                            [anchors](T& t, const TraValue&) { t.SetAnchors(anchors); }});
        }
        return list;
    }();
    return names;
}

} // namespace

VELMIRA_CLASS_INFO(TraTppCustomReportRTTI, table) {}

TraTppCustomReportRTTI::TraTppCustomReportRTTI() : TraNamedRTTI(CustomReportNames(), CustomReportEvents()) {}

void TraTppCustomReportRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    // Adds what a script may use although it is not published: first the values, then the methods.
    // The names have to be ones that GetPropRec can describe.
    inherited::GetPropList(aClass, aPropList);
    for (const char* name : {"AbsolutePageNo", "AbsolutePageCount", "Bands", "BandCount", "CurrentColumn",
                             "DesignLayers", "FirstPass", "Groups", "GroupCount", "MainReport", "PageNo",
                             "PageBandCount", "PageCount", "PrintDateTime", "ReportBandCount", "SecondPass"})
        aPropList.AddProp(QLatin1String(name));
    for (const char* name : {"CreateDefaultBands", "FindUserObject", "Stop", "PageLimitReached"})
        aPropList.AddMethod(QLatin1String(name));
}

void TraTppCustomReportRTTI::GetEventList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetEventList(aClass, aPropList);
    // The base list may hold this event, which the report class does not offer; if it is absent
    // there is nothing to remove.
    const int32_t index = aPropList.IndexOf(QStringLiteral("OnPrintingComplete"));
    if (index >= 0)
        aPropList.Delete(index);
}

TClass TraTppCustomReportRTTI::RefClass() const
{
    return TppCustomReport::ClassInfo();
}

// Sorts the name into one of four kinds: indexed access, method without parameters, method with
// parameters, or a row of the table. OneOf gives the name back in its proper spelling, so a script
// may write it in another letter case.
bool TraTppCustomReportRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (const QString name = OneOf(aPropName, {"Bands", "Groups"}); !name.isEmpty())
        aPropRec = AccessSpecifierToRec(name);
    else if (const QString method = OneOf(aPropName, {"CreateDefaultBands", "Stop", "PageLimitReached"});
             !method.isEmpty())
        aPropRec = MethodToRec(method, false);
    else if (const QString withParams = OneOf(aPropName, {"FindUserObject", "GetBand"}); !withParams.isEmpty())
        aPropRec = MethodToRec(withParams, true);
    else
        return TraNamedRTTI::GetPropRec(aClass, aPropName, aPropRec);
    return true;
}

std::unique_ptr<TraParamList> TraTppCustomReportRTTI::GetParams(const QString& aMethodName) const
{
    // The parameters must stand in the order in which CallMethod counts them. For GetBand that is
    // type 0, group index 1 and result 2; for FindUserObject it is name 0 and result 1.
    if (ppSameText(aMethodName, QStringLiteral("Bands")))
        return IndexedParams(TppBand::ClassInfo());
    if (ppSameText(aMethodName, QStringLiteral("Groups")))
        return IndexedParams(TppGroup::ClassInfo());
    auto params = std::make_unique<TraParamList>();
    if (ppSameText(aMethodName, QStringLiteral("GetBand"))) {
        params->AddParam(QStringLiteral("BandType"), daEnum, false, false, QStringLiteral("TppBandType"));
        params->AddParam(QStringLiteral("GroupIndex"), daInteger);
        params->AddParam(QStringLiteral("Result"), daClass, false, false, QString(), TppBand::ClassInfo());
    } else if (ppSameText(aMethodName, QStringLiteral("FindUserObject"))) {
        params->AddParam(QStringLiteral("Name"), daString);
        params->AddParam(QStringLiteral("Result"), daClass, false, false, QString(), TppCommunicator::ClassInfo());
    } else if (ppSameText(aMethodName, QStringLiteral("OnNoData"))) {
        // The same five parameters that RunNoData sends, in the same order.
        params->AddParam(QStringLiteral("aDialog"), daClass, false, false, QString(), TObject::ClassInfo());
        params->AddParam(QStringLiteral("aShowDialog"), daBoolean, true);
        params->AddParam(QStringLiteral("aDrawCommand"), daClass, false, false, QString(), TObject::ClassInfo());
        params->AddParam(QStringLiteral("aAddDrawCommand"), daBoolean, true);
        params->AddParam(QStringLiteral("aBlankPage"), daBoolean);
    } else {
        return inherited::GetParams(aMethodName);
    }
    return params;
}

bool TraTppCustomReportRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                        TraParamList* aParams) const
{
    // An object of another class, or a name not known here, is passed to the base. True means that
    // the name was dealt with, even when a call without parameters had nowhere to put its result.
    auto* report = dynamic_cast<TppCustomReport*>(aObject);
    if (!report)
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    if (ppSameText(aMethodName, QStringLiteral("Bands")))
        return AnswerIndexed(aParams, report->GetBandCount(), [report](int32_t i) { return report->GetTheBand(i); });
    if (ppSameText(aMethodName, QStringLiteral("Groups")))
        return AnswerIndexed(aParams, report->GetGroupCount(),
                             [report](int32_t i) { return report->GetTheGroup(i); });
    if (ppSameText(aMethodName, QStringLiteral("CreateDefaultBands")))
        report->CreateDefaultBands();
    else if (ppSameText(aMethodName, QStringLiteral("Stop")))
        report->Stop();
    else if (ppSameText(aMethodName, QStringLiteral("PageLimitReached")))
        report->PageLimitReached();
    else if (ppSameText(aMethodName, QStringLiteral("FindUserObject"))) {
        if (aParams)
            aParams->SetParamValue(1, TraValue(report->FindUserObject(ParamValue(*aParams, 0).AsString())));
    } else if (ppSameText(aMethodName, QStringLiteral("GetBand"))) {
        if (aParams)
            aParams->SetParamValue(2, TraValue(report->GetBand(static_cast<TppBandType>(ParamValue(*aParams, 0).AsOrdinal()),
                                                               AsInt(ParamValue(*aParams, 1)))));
    } else {
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    }
    return true;
}

VELMIRA_CLASS_INFO(TraTppBandRTTI, table) {}

TraTppBandRTTI::TraTppBandRTTI() : TraNamedRTTI(BandNamesOfBase(), BandEventsOfBase()) {}

void TraTppBandRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    // Goes straight to TraTComponentRTTI, so lists that classes in between may add are left out,
    // and then adds the band's own names.
    TraTComponentRTTI::GetPropList(aClass, aPropList);
    for (const char* name : {"Objects", "ObjectCount", "Report", "Variables", "VariableCount"})
        aPropList.AddProp(QLatin1String(name));
}

TClass TraTppBandRTTI::RefClass() const
{
    return TppBand::ClassInfo();
}

bool TraTppBandRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    // The three lists are reached by index; other names are looked up in the table of the band.
    const QString name = OneOf(aPropName, {"Objects", "Saves", "Variables"});
    if (name.isEmpty())
        return TraNamedRTTI::GetPropRec(aClass, aPropName, aPropRec);
    aPropRec = AccessSpecifierToRec(name);
    return true;
}

std::unique_ptr<TraParamList> TraTppBandRTTI::GetParams(const QString& aMethodName) const
{
    if (IsOneOf(aMethodName, {"Objects", "Saves", "Variables"}))
        return IndexedParams(TppComponent::ClassInfo());
    return TraTComponentRTTI::GetParams(aMethodName);
}

bool TraTppBandRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const
{
    auto* band = dynamic_cast<TppBand*>(aObject);
    // An index outside the list answers with no object, as AnswerIndexed checks it against the
    // count before the band is asked.
    if (band && ppSameText(aMethodName, QStringLiteral("Objects")))
        return AnswerIndexed(aParams, band->GetObjectCount(), [band](int32_t i) { return band->GetObject(i); });
    // The save and variable lists are indexed by 16-bit values.
    const auto index16 = [](int32_t i) { return static_cast<int32_t>(static_cast<int16_t>(i)); };
    if (band && ppSameText(aMethodName, QStringLiteral("Saves")))
        return AnswerIndexed(aParams, band->GetSaveCount(),
                             [band, index16](int32_t i) { return band->GetSave(index16(i)); });
    if (band && ppSameText(aMethodName, QStringLiteral("Variables")))
        return AnswerIndexed(aParams, band->GetVariableCount(),
                             [band, index16](int32_t i) { return band->GetVariable(index16(i)); });
    return TraTComponentRTTI::CallMethod(aObject, aMethodName, aGet, aParams);
}

bool TraTppBandRTTI::SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const
{
    // The band's own table is tried first. A name it does not handle goes on to the rules for
    // relatives, and the result tells whether either has taken it.
    return SetNamedValue(BandNamesOfBase(), aObject, aPropName, aValue) ||
           TraTppRelativeRTTI::SetPropValue(aObject, aPropName, aValue);
}

VELMIRA_CLASS_INFO(TraTppGroupRTTI, table) {}

TraTppGroupRTTI::TraTppGroupRTTI() : TraNamedRTTI(GroupNames(), GroupEvents()) {}

void TraTppGroupRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    TraTComponentRTTI::GetPropList(aClass, aPropList);
    for (const char* name : {"BreakNo", "FirstPage", "Footer", "FooterBand", "Header", "HeaderBand", "Report"})
        aPropList.AddProp(QLatin1String(name));
}

TClass TraTppGroupRTTI::RefClass() const
{
    return TppGroup::ClassInfo();
}

std::unique_ptr<TraParamList> TraTppGroupRTTI::GetParams(const QString& aMethodName) const
{
    // These lists match what the group sends in GetCurrentValue, DoOnGetFileSuffix and
    // DoOnGetEmailSettings, so a script handler finds its values at the same places.
    auto params = std::make_unique<TraParamList>();
    if (ppSameText(aMethodName, QStringLiteral("OnGetBreakValue")))
        params->AddParam(QStringLiteral("BreakValue"), daString, true);
    else if (ppSameText(aMethodName, QStringLiteral("OnGetFileSuffix")))
        params->AddParam(QStringLiteral("SuffixValue"), daString, true);
    else if (ppSameText(aMethodName, QStringLiteral("OnGetEmailSettings")))
        params->AddParam(QStringLiteral("EmailSettings"), daClass, false, false, QString(), TObject::ClassInfo());
    else
        return TraTComponentRTTI::GetParams(aMethodName);
    return params;
}

bool TraTppGroupRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                 TraParamList* aParams) const
{
    return TraTComponentRTTI::CallMethod(aObject, aMethodName, aGet, aParams);
}

bool TraTppGroupRTTI::SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const
{
    // As for bands: first the group's table, then the rules for relatives.
    return SetNamedValue(GroupNames(), aObject, aPropName, aValue) ||
           TraTppRelativeRTTI::SetPropValue(aObject, aPropName, aValue);
}

VELMIRA_CLASS_INFO(TraTppComponentRTTI, table) {}

TraTppComponentRTTI::TraTppComponentRTTI() : TraNamedRTTI(ComponentNames()) {}

void TraTppComponentRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    // Besides the band, each named anchor combination is offered as a property of its own, and the
    // two stacking methods as methods.
    TraTComponentRTTI::GetPropList(aClass, aPropList);
    aPropList.AddProp(QStringLiteral("Band"));
    for (const auto& [name, anchors] : AnchorNames())
        aPropList.AddProp(QLatin1String(name));
    aPropList.AddMethod(QStringLiteral("BringToFront"));
    aPropList.AddMethod(QStringLiteral("SendToBack"));
}

TClass TraTppComponentRTTI::RefClass() const
{
    return TppComponent::ClassInfo();
}

bool TraTppComponentRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    const QString name = OneOf(aPropName, {"BringToFront", "SendToBack"});
    if (name.isEmpty())
        return TraNamedRTTI::GetPropRec(aClass, aPropName, aPropRec);
    aPropRec = MethodToRec(name, false);
    return true;
}

bool TraTppComponentRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                     TraParamList* aParams) const
{
    // A null component means that the object is of another kind. Both tests then fail and the base
    // class gets the call.
    auto* component = dynamic_cast<TppComponent*>(aObject);
    if (component && ppSameText(aMethodName, QStringLiteral("BringToFront")))
        component->BringToFront();
    else if (component && ppSameText(aMethodName, QStringLiteral("SendToBack")))
        component->SendToBack();
    else
        return TraTComponentRTTI::CallMethod(aObject, aMethodName, aGet, aParams);
    return true;
}

void RegisterClassClasses()
{
    // The initialiser of a static local runs once, also when several threads arrive together, so
    // the routine may be called as often as needed without registering twice.
    static const bool registered = [] {
        RegisterClasses({TppCacheManager::ClassInfo(), TppGroup::ClassInfo(), TppGroupFileSettings::ClassInfo()});
        RegisterRTTIClass(RTTIClass<TraTppCustomReportRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppBandRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppGroupRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppComponentRTTI>());
        return true;
    }();
    (void)registered;
}
