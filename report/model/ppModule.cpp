/*
 * Ties a module to its report in both directions and lets it reload its own content without losing
 * the old when a load fails. Creation, streaming, Transfer, removal notices and release all change
 * the link through SetReport, which keeps the report's module list in step. Child changes go
 * through SetModified, which passes them on to the report unless the module is quiet. The template
 * brackets a load: BeforeLoad parks the content in a spare module, ComponentRead remembers the
 * module that was read, and AfterLoad moves one of the two back into the live module.
 */
#include "report/model/ppModule.h"

#include "platform/core/ComponentStream.h"
#include "report/model/ppClass.h"

#include <utility>

// ---------------------------------------------------------------------------
// TppReportModule

VELMIRA_CLASS_INFO(TppReportModule, table) {}

TppReportModule::TppReportModule(TComponent* aOwner)
    : TppRelative(aOwner), FTemplate(std::make_unique<TppReportModuleTemplate>(this))
{
    DSInclude(TppDesignStates{pppcEmpty});
}

TppReportModule* TppReportModule::CreateForReport(TClass aModuleClass, TppCustomReport* aReport)
{
    auto* module = dynamic_cast<TppReportModule*>(
        CreateComponent(aModuleClass ? aModuleClass : ClassInfo(), aReport ? aReport->GetOwner() : nullptr));
    if (module && aReport) {
        // Named before it joins, so AddModule already receives a module with a valid name.
        module->SetName(aReport->GetValidName(module));
        module->SetReport(aReport);
    }
    return module;
}

// A module that ends without being freed lets go here.
TppReportModule::~TppReportModule()
{
    Release();
}

void TppReportModule::BeforeDestruction()
{
    // Runs while the object is still whole: once the destructor is reached, the overrides of
    // derived classes are no longer called.
    Release();
    inherited::BeforeDestruction();
}

void TppReportModule::Release()
{
    // The flag is set before the work starts. The destructor's second call then does nothing, and
    // Quiet keeps SetModified from marking anything while the children go.
    if (std::exchange(FReleased, true))
        return;
    SetReport(nullptr);
    FTemplate.reset();
    FreeChildren();
}

bool TppReportModule::Quiet() const
{
    const TComponentState& state = GetComponentState();
    return FReleased || state.Contains(csReading) || state.Contains(csLoading) || state.Contains(csDestroying);
}

void TppReportModule::SetModified(bool aValue)
{
    if (Quiet())
        return;
    // Clearing the flag stays within the module; only a true value reaches the report and resets
    // it.
    FModified = aValue;
    if (aValue && FReport) {
        FReport->SetModified(true);
        FReport->Reset();
    }
}

void TppReportModule::SetReport(TppCustomReport* aValue)
{
    if (FReport == aValue)
        return;
    // RemoveModule runs while FReport still names the old report, AddModule once it names the new
    // one, so either can ask the module which report it belongs to.
    if (FReport)
        FReport->RemoveModule(this);
    FReport = aValue;
    if (FReport)
        FReport->AddModule(this);
}

void TppReportModule::SetTemplate(TppReportModuleTemplate* aValue)
{
    FTemplate->Assign(aValue);
}

void TppReportModule::LanguageChanged()
{
    if (OnLanguageChanged)
        OnLanguageChanged(this);
}

void TppReportModule::Convert(int32_t aVersionNo)
{
    if (aVersionNo < 5600 && GetName().isEmpty() && FReport)
        SetName(FReport->GetValidName(this));
    FTemplate->Convert(aVersionNo);
}

bool TppReportModule::IsEmpty() const
{
    return GetChildCount() == 0 || GetDesignState().Contains(pppcEmpty);
}

void TppReportModule::ChildJoined(TppRelative* aChild)
{
    SetModified(true);
    if (OnAddChild)
        OnAddChild(aChild);
}

void TppReportModule::AddChild(TppRelative* aChild)
{
    // With the mark left on, IsEmpty would go on answering true however many children joined.
    if (IsEmpty())
        DSExclude(TppDesignStates{pppcEmpty});
    inherited::AddChild(aChild);
    ChildJoined(aChild);
}

void TppReportModule::InsertChild(int32_t aPosition, TppRelative* aChild)
{
    if (IsEmpty())
        DSExclude(TppDesignStates{pppcEmpty});
    inherited::InsertChild(aPosition, aChild);
    ChildJoined(aChild);
}

int32_t TppReportModule::RemoveChild(TppRelative* aChild)
{
    // The handler runs while the child is still in the list; OnAddChild, by contrast, runs after
    // the child has joined.
    if (OnRemoveChild)
        OnRemoveChild(aChild);
    const int32_t index = inherited::RemoveChild(aChild);
    if (GetChildCount() == 0)
        DSInclude(TppDesignStates{pppcEmpty});
    SetModified(true);
    return index;
}

void TppReportModule::Transfer(TPersistent* aSource)
{
    inherited::Transfer(aSource);
    if (auto* source = dynamic_cast<TppReportModule*>(aSource))
        SetReport(source->FReport);
}

void TppReportModule::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    // The null test matters for a module without a report: a null communicator would otherwise
    // match the null FReport.
    if (!aCommunicator || aCommunicator != FReport)
        return;
    if (aOperation == ppopRemove)
        SetReport(nullptr);
    else if (aOperation == ppopNew)
        ReportNew();
    else if (aOperation == ppopLanguageChange)
        LanguageChanged();
}

TComponent* TppReportModule::GetParentComponent() const
{
    return FReport;
}

void TppReportModule::SetParentComponent(TComponent* aValue)
{
    // A null parent detaches the module; a parent that is not a report is ignored and the present
    // link stays.
    auto* report = dynamic_cast<TppCustomReport*>(aValue);
    if (report || !aValue)
        SetReport(report);
}

// ---------------------------------------------------------------------------
// TppReportModuleTemplate

VELMIRA_CLASS_INFO(TppReportModuleTemplate, table) {}

TppReportModuleTemplate::TppReportModuleTemplate(TComponent* aOwner)
    : TppTemplate(aOwner), FReportModule(dynamic_cast<TppReportModule*>(aOwner))
{
    SetRoot(aOwner ? aOwner->GetOwner() : nullptr);
}

TppReportModuleTemplate::~TppReportModuleTemplate() = default;

std::unique_ptr<TppReportModule> TppReportModuleTemplate::NewModule() const
{
    return std::unique_ptr<TppReportModule>(
        dynamic_cast<TppReportModule*>(CreateComponent(FReportModule->ClassType(), nullptr)));
}

void TppReportModuleTemplate::New()
{
    if (FReportModule) {
        std::unique_ptr<TppReportModule> fresh = NewModule();
        FReportModule->Transfer(fresh.get());
    }
    inherited::New();
}

bool TppReportModuleTemplate::BeforeLoad()
{
    if (!inherited::BeforeLoad() || !FReportModule)
        return false;
    FSaveReport = FReportModule->GetReport();
    FSaveReportModule = NewModule();
    if (!FSaveReportModule)
        return false;
    FSaveReportModule->DSInclude(TppDesignStates{pppcTemplateLoading});
    // Transfer takes over the report link too, so the spare sits in the report's list during the
    // load and leaves it when it is destroyed.
    FSaveReportModule->Transfer(FReportModule);
    FReportModule->DSInclude(TppDesignStates{pppcTemplateLoading});
    return true;
}

void TppReportModuleTemplate::ComponentRead(TComponent* aComponent)
{
    if (auto* module = dynamic_cast<TppReportModule*>(aComponent))
        FNewReportModule = module;
}

void TppReportModuleTemplate::ReaderSetName(TReader* aReader, TComponent* aComponent, QString& aName)
{
    inherited::ReaderSetName(aReader, aComponent, aName);
    TComponent* owner = FReportModule ? FReportModule->GetOwner() : nullptr;
    // Without a fresh name the owner would end up with two components of the same name.
    if (owner && aReader->GetRoot() == owner && owner->FindComponent(aName))
        aName = FReportModule->GetValidName(aComponent);
}

void TppReportModuleTemplate::AfterLoad(bool aSuccess)
{
    // A load that succeeds without having read a module is treated like a failed one: the parked
    // content comes back.
    if (aSuccess && FNewReportModule)
        FReportModule->Transfer(FNewReportModule);
    else if (FSaveReportModule)
        FReportModule->Transfer(FSaveReportModule.get());
    // The module read has given its content away; on failure the reading
    // itself frees what it made.
    if (aSuccess)
        delete FNewReportModule;
    FNewReportModule = nullptr;
    FSaveReportModule.reset();
    // Transfer also took over its source's report, which for a module just read need not be the
    // right one, so the remembered report is set again.
    FReportModule->SetReport(FSaveReport);
    FSaveReport = nullptr;
    FReportModule->DSExclude(TppDesignStates{pppcTemplateLoading});
    inherited::AfterLoad(aSuccess);
}

void RegisterModuleClasses()
{
    static const bool registered = [] {
        RegisterClasses({TppReportModule::ClassInfo(), TppReportModuleTemplate::ClassInfo()});
        return true;
    }();
    (void)registered;
}
