#pragma once
// The reports an application prints: TppBandedReport (the band getters of
// a banded report), TppReport (the print road, the per-page state cache,
// the cache wiring of its engine) and TppChildReport (the body of a
// subreport, which leaves everything about the print job to its main
// report).

#include "report/engine/ppAutoSearchField.h"
#include "report/engine/ppOutline.h"
#include "report/model/ppBands.h"
#include "report/model/ppCache.h"
#include "report/model/ppClass.h"
#include "report/model/ppOutlineSettings.h"
#include "report/foundation/ppProd.h"

#include <functional>
#include <memory>
#include <vector>

using TppReportInitializeEvent = std::function<void(TObject* Sender, bool& aCancel)>;

class TppBandedReport : public TppCustomReport {
    VELMIRA_CLASS(TppBandedReport, TppCustomReport)

public:
    explicit TppBandedReport(TComponent* aOwner);

    // The band of that type (and group), created when missing; nil when a
    // band of that type and group exists already.
    TppBand* AddBand(TppBandType aBandType, int32_t aIndex = 0);
    TppHeaderBand* GetHeaderBand() const { return BandOf<TppHeaderBand>(btHeader); }
    TppTitleBand* GetTitleBand() const { return BandOf<TppTitleBand>(btTitle); }
    TppColumnHeaderBand* GetColumnHeaderBand() const { return BandOf<TppColumnHeaderBand>(btColumnHeader); }
    TppGroupHeaderBand* GetGroupHeaderBand(int32_t aIndex) const;
    // Never nil: a report without a detail band gets one.
    TppDetailBand* GetDetailBand();
    TppGroupFooterBand* GetGroupFooterBand(int32_t aIndex) const;
    TppColumnFooterBand* GetColumnFooterBand() const { return BandOf<TppColumnFooterBand>(btColumnFooter); }
    TppSummaryBand* GetSummaryBand() const { return BandOf<TppSummaryBand>(btSummary); }
    TppFooterBand* GetFooterBand() const { return BandOf<TppFooterBand>(btFooter); }
    TppPageSummaryBand* GetPageSummaryBand() const { return BandOf<TppPageSummaryBand>(btPageSummary); }
    TppPageStyle* GetPageStyle() const { return BandOf<TppPageStyle>(btPageStyle); }

    void ValidateBands() override;
    void StartJob() override;

private:
    template <class T> T* BandOf(TppBandType aBandType, int32_t aGroupIndex = 0) const
    {
        return dynamic_cast<T*>(GetBand(aBandType, aGroupIndex));
    }
};

class TppDataPipelineList;
class TppParameterList;
class TppCustomAutoSearchDialog;

class TppReport : public TppBandedReport, public IppOutlineParticipant, public IppAutosearchFields {
    VELMIRA_CLASS(TppReport, TppBandedReport)

public:
    explicit TppReport(TComponent* aOwner);
    ~TppReport() override;
    void BeforeDestruction() override;

    // The parameters step, the auto-search step, then the producer's print.
    void Print() override;
    // Tells the bands and listeners when the language really changed.
    void SetLanguageID(const QString& aValue) override;
    void PrintReport() { Print(); }
    // Kept for callers of older versions: they print nothing.
    void PrintPage(int32_t) {}
    void PrintPageList(TStrings*) {}
    // The parameters handler's answer (and event 136's): False cancels.
    virtual bool InitializeParameters();
    // The handler, then the event to the report's listeners (135, 134).
    virtual void DoAfterOpenDataPipelines();
    virtual void DoBeforeOpenDataPipelines();
    void PrintToDevices() override;
    std::unique_ptr<TppCustomPrintDialog> CreatePrintDialog() override;
    // Also True when a group of a subreport's child report asks for it.
    bool HasEmailGroups() override;
    bool HasNewFileGroups() override;
    void DoOnFileDeviceCreate(TppDevice* aDevice) override;
    void DoOnLoadTemplate() override;
    void TakeLoadTemplateHandler(TppCustomReport* aSource) override;
    // Runs on the main thread when a page-generation worker calls it.
    void TriggerCodeModuleAfterPrint() override;
    void TriggerCodeModuleBeforePrint() override;
    void TriggerCodeModuleCreate() override;
    void TriggerCodeModuleDestroy() override;
    // Closes the pipelines the engine and every child report's engine
    // opened, unless printing.
    void CloseDataPipelines();
    // The reachable pipeline of that user name; none when there is none.
    TppDataPipeline* GetDataPipeline(const QString& aUserName);
    using TppCustomReport::GetDataPipeline;
    void RequestPage(TObject* Sender, TObject* aPageRequest) override;
    void PageSent(TObject* Sender) override;
    void Cancel() override;
    void Reset() override;
    // Readies the report's pipelines (linking, counts, details) for a run,
    // then its bands and groups, and puts its own pipeline on its first record.
    void StartOfMainReport() override;
    // Drops the cached pages from that page on; the next request
    // regenerates them from the page before.
    void ResetFromPageNo(int32_t aAbsolutePageNo);
    bool IsCached() const;
    // Every drill-down subreport below the report shows (hides) all its
    // instances; the pages are made again from the first.
    void ExpandDrillDowns() { SetDrillDownsExpanded(true); }
    void CollapseDrillDowns() { SetDrillDownsExpanded(false); }

    QString GetCaption() override;
    TppCustomReport* GetMainReport() override;
    void ESExclude(const TppEngineStates& aStates) override;
    void ESInclude(const TppEngineStates& aStates) override;
    QString GetReportKey() override { return QString(); }
    void DefineProperties(TFiler* aFiler) override;
    void Convert(int32_t aVersionNo) override;
    // A template's report hands over its parameters, cache and outline
    // settings besides the definition.
    void Transfer(TPersistent* aSource) override;

    TppCacheManager* GetCacheManager() const { return FCacheManager; }
    bool GetCachePages() const { return FCachePages; }
    void SetCachePages(bool aValue);
    TppCustomReport* GetActiveReport() const { return FActiveReport; }
    void SetActiveReport(TppCustomReport* aValue) { FActiveReport = aValue; }
    const QString& GetDataSource() const { return FDataSource; }
    float GetRowSpacing() const override { return FRowSpacing; }
    const QString& GetLegacyOnPrintingComplete() const { return FOnPrintingComplete; }
    TppOutlineReportSettings* GetOutlineSettings() const { return FOutlineSettings.get(); }
    void SetOutlineSettings(TppOutlineReportSettings* aValue) { FOutlineSettings->Assign(aValue); }
    TppThumbnailSettings* GetThumbnailSettings() const { return FThumbnailSettings.get(); }
    // The name of the designer's parameter editor: stored, used by nothing here.
    const QString& GetParametersEditor() const { return FParametersEditor; }
    void SetParametersEditor(const QString& aValue) { FParametersEditor = aValue; }
    void SetThumbnailSettings(TppThumbnailSettings* aValue) { FThumbnailSettings->Assign(aValue); }
    // Made and started on first use; the report answers its node-create
    // question (event 88, then OnOutlineNodeCreate). A reset outside
    // printing frees it.
    TppOutline* GetOutline();
    // When the outline is enabled.
    void GenerateOutlineDrawCommand() override;
    void iOutlineGetChildren(std::vector<TppCommunicator*>& aList) override { GetOutlineChildren(aList); }
    // The report heads its own outline.
    TppCommunicator* iOutlineGetParent() override { return nullptr; }
    TppOutlineSettings* iOutlineSettings() override { return GetOutlineSettings(); }
    void iOutlineSettingsChanged() override;

    // Created on first use, owned by the report's owner with the report as
    // parent; a streamed list child takes its place. It dies with the report.
    TppParameterList* GetParameters();
    void SetParameters(TppParameterList* aValue);
    void AddChild(TppRelative* aChild) override;
    void InsertChild(int32_t aPosition, TppRelative* aChild) override;
    int32_t IndexOfChild(const TppRelative* aChild) const override;
    int32_t RemoveChild(TppRelative* aChild) override;
    void GetChildren(const TppGetChildProc& aProc, TComponent* aRoot) override;
    // A parameter's value change goes on to the report's listeners (153);
    // the engine's opening of the pipelines reaches the handlers.
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;
    // The parameters first (user name, ignoring case).
    TppCommunicator* FindUserObject(const QString& aUserName) override;

    // ---- Search criteria, asked for by the search dialog before printing
    // Shows the registered search dialog when ShowAutoSearchDialog is set and
    // the report has criteria; False when the user cancelled it.
    bool DisplayAutoSearchDialog() override;
    // A new criterion owned by the report, with a unique name and the report as parent.
    TppAutoSearchField* CreateAutoSearchField(const QString& aTableName, const QString& aFieldName,
                                              const QString& aFieldAlias, TppDataType aDataType,
                                              TppSearchOperatorType aSearchOperator, const QString& aExpression,
                                              bool aMandatory);
    // The same by pipeline name; event 66 announces it.
    TppAutoSearchField* CreateAutoSearchCriteria(const QString& aDataPipelineName, const QString& aFieldName,
                                                 TppSearchOperatorType aOperator, const QString& aExpression,
                                                 bool aMandatory);
    // By field name or alias, ignoring case; none when absent.
    TppAutoSearchField* AutoSearchFieldByName(const QString& aName) const;
    TppAutoSearchField* AutoSearchCriteriaByName(const QString& aDataPipelineName, const QString& aFieldName) const;
    TppAutoSearchField* GetAutoSearchField(int32_t aIndex) const;
    int32_t GetAutoSearchFieldCount() const { return static_cast<int32_t>(FAutoSearchFields.size()); }
    const std::vector<TppAutoSearchField*>& GetAutoSearchFields() const { return FAutoSearchFields; }
    void FreeAutoSearchFields();
    // The descriptions of the criteria that hold a value, the first marked as such.
    void GetAutoSearchDescriptionLines(TStringList& aLines);
    QString GetAutoSearchDescription();
    TppCustomAutoSearchDialog* GetAutoSearchDialog() const { return FAutoSearchDialog; }
    void ResolvePipelineReferences(TppDataPipelineList* aPipelineList) override;
    using TppCustomReport::ResolvePipelineReferences;

    int32_t iAutoSearchFieldCount() override { return GetAutoSearchFieldCount(); }
    TppAutoSearchField* iAutosearchFieldForIndex(int32_t aIndex) override { return GetAutoSearchField(aIndex); }
    TppAutoSearchField* iCreateAutoSearchCriteria(const QString& aDataPipelineName, const QString& aFieldName,
                                                  TppSearchOperatorType aOperator, const QString& aExpression,
                                                  bool aMandatory) override;
    TppAutoSearchField* iCreateAutoSearchField(const QString& aTableName, const QString& aFieldName,
                                               const QString& aFieldAlias, TppDataType aDataType,
                                               TppSearchOperatorType aOperator, const QString& aExpression,
                                               bool aMandatory) override;

    TppReportInitializeEvent OnInitializeParameters;
    TNotifyEvent AfterAutoSearchDialogCreate;
    TNotifyEvent BeforeAutoSearchDialogCreate;
    TNotifyEvent OnAutoSearchDialogClose;
    TNotifyEvent OnGetAutoSearchValues;
    TNotifyEvent AfterOpenDataPipelines;
    TNotifyEvent BeforeOpenDataPipelines;
    TNotifyEvent OnLoadTemplate;
    TppOutlineNodeCreateEvent OnOutlineNodeCreate;

private:
    void Release();
    void SetDrillDownsExpanded(bool aValue);
    void DoOnOutlineNodeCreate(TObject* aNodeCreator, TppOutlineNode* aNode, bool& aAccept);
    // Takes a parameter list child as the report's list, freeing the one it
    // replaces; false for any other child.
    bool TakeParameters(TppRelative* aChild);
    // Takes a search criterion child into the criteria list; false for others.
    bool TakeAutoSearchField(int32_t aPosition, TppRelative* aChild);
    void DoAutoSearchEvent(const TNotifyEvent& aHandler, int32_t aEventID);
    void FreeAutoSearchDialog();

    TppCustomReport* FActiveReport = nullptr;
    TppCacheManager* FCacheManager = nullptr;
    bool FCachePages = false;
    QString FDataSource;
    QString FParametersEditor;
    float FRowSpacing = 0;
    bool FOldLandscape = false;
    bool FHasOldOrientation = false;
    QString FOnPrintingComplete;
    bool FReleased = false;
    std::unique_ptr<TppOutlineReportSettings> FOutlineSettings;
    std::unique_ptr<TppThumbnailSettings> FThumbnailSettings;
    std::unique_ptr<TppOutline> FOutline;
    TppParameterList* FParameters = nullptr;
    std::unique_ptr<TppDataPipelineList> FAvailableDataPipelines;
    std::vector<TppAutoSearchField*> FAutoSearchFields;
    TppCustomAutoSearchDialog* FAutoSearchDialog = nullptr;
    bool FPrintCalled = false;
};

class TppChildReport : public TppBandedReport {
    VELMIRA_CLASS(TppChildReport, TppBandedReport)

public:
    explicit TppChildReport(TComponent* aOwner) : TppBandedReport(aOwner) {}

    // The parent subreport's caption.
    QString GetCaption() override;
    void ESExclude(const TppEngineStates& aStates) override;
    void ESInclude(const TppEngineStates& aStates) override;
    // The parent subreport's completed prints ("%8d|"), then the key of the
    // report whose band holds it.
    QString GetReportKey() override;
    void Cancel() override;
    void ProcessMessages() override;
    // The whole job is the main report's: resetting a body resets it.
    void Reset() override;
    // A body's change is its parent report's change, unless the body is
    // being saved as a template of its own.
    void SetModified(bool aValue) override;
    // A subreport parent prints this report; the one it leaves loses it.
    void SetParent(TppRelative* aValue) override;
    // Subreports are named by the main report, so their names are unique
    // across the whole report tree.
    QString GetUniqueUserName(TComponent* aComponent) override;
    // A body whose page differs from its parent report's no longer shares
    // the parent's printer setup.
    void PrinterSetupChanged() override;
    void Transfer(TPersistent* aSource) override;

private:
    void CheckParentPrinterSetup();
};

// The band getters of a banded report for scripts: each band by its short
// and long name ("Title", "TitleBand"), the group bands as methods with an
// index.
class TraTppBandedReportRTTI : public TraTppCustomReportRTTI {
    VELMIRA_CLASS(TraTppBandedReportRTTI, TraTppCustomReportRTTI)

public:
    TraTppBandedReportRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
};

// The report's cache, active report, parameters and search criteria, and
// the events of its print road.
class TraTppReportRTTI : public TraTppBandedReportRTTI {
    VELMIRA_CLASS(TraTppReportRTTI, TraTppBandedReportRTTI)

public:
    TraTppReportRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
};
