#pragma once
// Report modules: objects a report keeps in its list of modules (the code
// module of a scripting layer is one), holding further objects as their
// children. A module follows its report's new, language-change and removal
// notices, marks the report modified when its content changes, streams as
// a child of its report and loads or saves on its own through a template of
// its own class.

#include "report/foundation/ppRelatv.h"
#include "report/model/ppTmplat.h"

#include <memory>
#include <vector>

class TppCustomReport;
class TppDataPipeline;
class TppReportModuleTemplate;

class TppReportModule : public TppRelative {
    VELMIRA_CLASS(TppReportModule, TppRelative)

public:
    // No report; empty (pppcEmpty) until a child joins.
    explicit TppReportModule(TComponent* aOwner);
    // Owned by the report's owner, named by the report, in its module list.
    static TppReportModule* CreateForReport(TClass aModuleClass, TppCustomReport* aReport);
    ~TppReportModule() override;
    void BeforeDestruction() override;

    // The report announced a new definition.
    virtual void ReportNew() {}
    // Ignored while read, loaded or destroyed; a change marks the report
    // modified and resets it.
    virtual void SetModified(bool aValue);
    // Leaves the old report's module list and joins the new one's.
    virtual void SetReport(TppCustomReport* aValue);
    virtual void SetTemplate(TppReportModuleTemplate* aValue);
    virtual void LanguageChanged();
    // Older definitions: a module without a name gets one.
    virtual void Convert(int32_t aVersionNo);
    virtual void GetDataPipelines(std::vector<TppDataPipeline*>&) {}
    // No children, or marked empty.
    virtual bool IsEmpty() const;

    bool GetModified() const { return FModified; }
    TppCustomReport* GetReport() const { return FReport; }
    TppReportModuleTemplate* GetTemplate() const { return FTemplate.get(); }

    // Children join and leave with the module marked modified and empty as
    // it becomes.
    void AddChild(TppRelative* aChild) override;
    void InsertChild(int32_t aPosition, TppRelative* aChild) override;
    int32_t RemoveChild(TppRelative* aChild) override;
    // Takes over the children and, from another module, its report.
    void Transfer(TPersistent* aSource) override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;

    // Streamed as a child of its report.
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* aValue) override;

    TNotifyEvent OnAddChild;
    TNotifyEvent OnRemoveChild;
    TNotifyEvent OnLanguageChanged;

private:
    void Release();
    bool Quiet() const;
    void ChildJoined(TppRelative* aChild);

    bool FModified = false;
    TppCustomReport* FReport = nullptr;
    std::unique_ptr<TppReportModuleTemplate> FTemplate;
    bool FReleased = false;
};

// A module's own template: loading replaces the module's children, and a
// failed load gives them back.
class TppReportModuleTemplate : public TppTemplate {
    VELMIRA_CLASS(TppReportModuleTemplate, TppTemplate)

public:
    // The module is the owner; names resolve against the module's owner.
    explicit TppReportModuleTemplate(TComponent* aOwner);
    ~TppReportModuleTemplate() override;

    TppReportModule* GetReportModule() const { return FReportModule; }
    void New() override;

protected:
    bool BeforeLoad() override;
    void ComponentRead(TComponent* aComponent) override;
    void ReaderSetName(TReader* aReader, TComponent* aComponent, QString& aName) override;
    void AfterLoad(bool aSuccess) override;

private:
    std::unique_ptr<TppReportModule> NewModule() const;

    TppReportModule* FReportModule;
    TppReportModule* FNewReportModule = nullptr;
    TppCustomReport* FSaveReport = nullptr;
    std::unique_ptr<TppReportModule> FSaveReportModule;
};

void RegisterModuleClasses();
