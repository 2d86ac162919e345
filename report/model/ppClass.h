#pragma once
// The report object model's base classes, which the model, the engine and
// the special components share:
//  - TppCustomEngine: the generation state a report's engine keeps and the
//    operations every engine provides;
//  - TppGroup: the groups of a report, as far as the report, bands and
//    components ask them;
//  - TppBand: a horizontal strip of the page holding components in stacking,
//    text-export and calculation order, with its height and events;
//  - TppComponent: a printable as a member of a band (band, stacking place,
//    container, anchors, layer, reset group, text-export place);
//  - TppCustomReport: the in-memory definition of one report (bands in rank
//    order, groups, columns, pipeline, page limit, passes) and its side of
//    the generation protocol (events, no-data handling, cacheables).
//
// Classes of higher units (the engine, band kinds, subreports, variables,
// regions) are reached through the class registry or class references
// installed at start-up, never through their headers.

#include "report/foundation/ppCollectionBase.h"
#include "report/foundation/ppProd.h"
#include "report/foundation/ppRTTINames.h"
#include "report/model/ppCache.h"
#include "report/model/ppOutlineSettings.h"
#include "report/model/ppPrnabl.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TStringList;
class TppBand;
class TppCustomBand;
class TppComponent;
class TppComponentCollection;
class TppCustomReport;
class TppReportTemplate;
class TppDataPipeline;
class TppDataPipelineList;
class TppDesignLayer;
class TppDesignLayers;
class TppReportModule;
class TppDrawText;
class TppGroup;
class TppPage;
class TppStretchable;
class TppPageRequest;

using TppGetLastPageCachedEvent = std::function<void(TObject* Sender, int32_t& aLastPageCached)>;
using TppNoDataEvent = std::function<void(TObject* Sender, TObject* aDialog, bool& aShowDialog,
                                          TObject* aDrawCommand, bool& aAddDrawCommand)>;

// Whether the object's class is, or descends from, the class of that name
// (for classes of higher units that this unit only asks about).
bool ppInheritsFromName(const TObject* aObject, const char* aClassName);
// The child report a subreport component prints (the report among its
// children); none for any other component.
TppCustomReport* ppSubReportChild(TppComponent* aComponent);

// ---------------------------------------------------------------------------
// Engine base

class TppCustomEngine : public TppCacheable {
    VELMIRA_CLASS(TppCustomEngine, TppCacheable)

public:
    // A new page without owner; the report is the owner; then Reset.
    explicit TppCustomEngine(TComponent* aOwner);
    ~TppCustomEngine() override;

    virtual bool IsNewPage() = 0;
    virtual bool GetColumnFinished(int32_t aIndex) = 0;
    virtual bool GetColumnStarted(int32_t aIndex) = 0;
    virtual TppBand* GetCurrentBand() = 0;
    virtual int32_t GetCurrentBandListIndex() = 0;
    virtual int32_t GetPageBottom() = 0;
    virtual int32_t GetPageCount() { return FAbsolutePageCount; }
    virtual int32_t GetPageNo() { return FAbsolutePageNo; }
    virtual bool GetPageStarted() { return FPageStarted; }
    virtual void SetColumnFinished(int32_t aIndex, bool aValue) = 0;
    virtual void SetColumnStarted(int32_t aIndex, bool aValue) = 0;
    virtual bool CachePage() = 0;
    virtual void CloseDataPipelines() = 0;
    virtual void DataTraversalCompleted() {}
    virtual void PageLimitReached() {}
    virtual void Init() = 0;
    virtual void RequestPage(TppPageRequest* aPageRequest) = 0;
    virtual void Reset() = 0;
    virtual void ResetFromPageNo(int32_t aAbsolutePageNo) = 0;
    virtual void RestorePipelineState() = 0;
    virtual void SetPageStarted(bool aValue) { FPageStarted = aValue; }
    virtual void SyncData() = 0;
    virtual void TraverseData() = 0;

    void SetPrintPosition(int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom);
    // The print position's left becomes the page's left margin.
    void FlushLeft();
    void ESInclude(const TppEngineStates& aStates) { FEngineState = FEngineState + aStates; }
    void ESExclude(const TppEngineStates& aStates) { FEngineState = FEngineState - aStates; }
    void PCInclude(const TppPrintConditions& aConditions) { FPrintCondition = FPrintCondition + aConditions; }
    void PCExclude(const TppPrintConditions& aConditions) { FPrintCondition = FPrintCondition - aConditions; }

    void DoAfterSendPage();
    void DoBeforeSendPage();
    void DoOnReadCache();
    void DoOnWriteCache();
    void DoOnResetCache();
    void DoOnGetLastPageCached();
    void DoOnPageEnd();
    void DoOnPageSent();

    int32_t GetAbsolutePageNo() const { return FAbsolutePageNo; }
    void SetAbsolutePageNo(int32_t aValue) { FAbsolutePageNo = aValue; }
    int32_t GetAbsolutePageCount() const { return FAbsolutePageCount; }
    void SetAbsolutePageCount(int32_t aValue) { FAbsolutePageCount = aValue; }
    bool GetAdvanceRecord() const { return FAdvanceRecord; }
    void SetAdvanceRecord(bool aValue) { FAdvanceRecord = aValue; }
    bool GetAllDataTraversed() const { return FAllDataTraversed; }
    void SetAllDataTraversed(bool aValue) { FAllDataTraversed = aValue; }
    bool GetCalcsOutOfSync() const { return FCalcsOutOfSync; }
    void SetCalcsOutOfSync(bool aValue) { FCalcsOutOfSync = aValue; }
    bool GetCheckForGroupBreaks() const { return FCheckForGroupBreaks; }
    void SetCheckForGroupBreaks(bool aValue) { FCheckForGroupBreaks = aValue; }
    TppGroup* GetControlGroup() const { return FControlGroup; }
    void SetControlGroup(TppGroup* aValue) { FControlGroup = aValue; }
    TppGroup* GetControlKeepTogether() const { return FControlKeepTogether; }
    void SetControlKeepTogether(TppGroup* aValue) { FControlKeepTogether = aValue; }
    TppGroup* GetControlGroupOrphans() const { return FControlGroupOrphans; }
    void SetControlGroupOrphans(TppGroup* aValue) { FControlGroupOrphans = aValue; }
    int32_t GetCurrentColumn() const { return FCurrentColumn; }
    void SetCurrentColumn(int32_t aValue) { FCurrentColumn = aValue; }
    bool GetDrawPage() const { return FDrawPage; }
    void SetDrawPage(bool aValue) { FDrawPage = aValue; }
    const TppEngineStates& GetState() const { return FEngineState; }
    void SetState(const TppEngineStates& aValue) { FEngineState = aValue; }
    bool GetFirstDetailBandPrinted() const { return FFirstDetailBandPrinted; }
    void SetFirstDetailBandPrinted(bool aValue) { FFirstDetailBandPrinted = aValue; }
    bool GetFirstPassCompleted() const { return FFirstPassCompleted; }
    void SetFirstPassCompleted(bool aValue) { FFirstPassCompleted = aValue; }
    bool GetGenerateCompleted() const { return FGenerateCompleted; }
    void SetGenerateCompleted(bool aValue) { FGenerateCompleted = aValue; }
    bool GetGenerateStarted() const { return FGenerateStarted; }
    void SetGenerateStarted(bool aValue) { FGenerateStarted = aValue; }
    bool GetLastBandGenerated() const { return FLastBandGenerated; }
    void SetLastBandGenerated(bool aValue) { FLastBandGenerated = aValue; }
    int32_t GetLastPageCached() const { return FLastPageCached; }
    TppPage* GetPage() const { return FPage.get(); }
    const TppPrintConditions& GetPrintCondition() const { return FPrintCondition; }
    void SetPrintCondition(const TppPrintConditions& aValue) { FPrintCondition = aValue; }
    TDateTime GetPrintDateTime() const { return FPrintDateTime; }
    void SetPrintDateTime(TDateTime aValue) { FPrintDateTime = aValue; }
    bool GetPrinting() const { return FPrinting; }
    void SetPrinting(bool aValue) { FPrinting = aValue; }
    const TppRect& GetPrintPosRect() const { return FPrintPosRect; }
    int32_t GetPageBandCount() const { return FPageBandCount; }
    void SetPageBandCount(int32_t aValue) { FPageBandCount = aValue; }
    TppCustomReport* GetReport() const { return FReport; }
    void SetReport(TppCustomReport* aValue) { FReport = aValue; }
    int32_t GetReportBandCount() const { return FReportBandCount; }
    void SetReportBandCount(int32_t aValue) { FReportBandCount = aValue; }
    bool GetSilentExceptions() const { return FSilentExceptions; }
    void SetSilentExceptions(bool aValue) { FSilentExceptions = aValue; }
    int32_t GetSpaceUsed() const { return FSpaceUsed; }
    void SetSpaceUsed(int32_t aValue) { FSpaceUsed = aValue; }
    bool GetStopPrinting() const { return FStopPrinting; }
    void SetStopPrinting(bool aValue) { FStopPrinting = aValue; }

    TNotifyEvent AfterSendPage;
    TNotifyEvent BeforeSendPage;
    TppGetLastPageCachedEvent OnGetLastPageCached;
    TNotifyEvent OnPageEnd;
    TNotifyEvent OnPageSent;
    TNotifyEvent OnReadCache;
    TNotifyEvent OnResetCache;
    TNotifyEvent OnWriteCache;

private:
    int32_t FAbsolutePageNo = 0;
    int32_t FAbsolutePageCount = 0;
    bool FAdvanceRecord = false;
    bool FAllDataTraversed = false;
    bool FCalcsOutOfSync = false;
    bool FCheckForGroupBreaks = false;
    TppGroup* FControlGroup = nullptr;
    TppGroup* FControlKeepTogether = nullptr;
    int32_t FCurrentColumn = 0;
    bool FDrawPage = false;
    TppEngineStates FEngineState;
    bool FFirstDetailBandPrinted = false;
    bool FFirstPassCompleted = false;
    bool FGenerateCompleted = false;
    bool FGenerateStarted = false;
    bool FLastBandGenerated = false;
    int32_t FLastPageCached = 0;
    std::unique_ptr<TppPage> FPage;
    TppPrintConditions FPrintCondition;
    TDateTime FPrintDateTime = 0;
    bool FPrinting = false;
    TppRect FPrintPosRect;
    int32_t FPageBandCount = 0;
    bool FPageStarted = false;
    TppCustomReport* FReport = nullptr;
    int32_t FReportBandCount = 0;
    bool FSilentExceptions = false;
    int32_t FSpaceUsed = 0;
    bool FStopPrinting = false;
    TppGroup* FControlGroupOrphans = nullptr;
};

// The engine class reports create; the engine's unit installs it at start-up.
void ppSetEngineClass(TClass aEngineClass);
TClass ppGetEngineClass();

// ---------------------------------------------------------------------------
// Groups: the break definition, the run bookkeeping and the layout choices
// around a break. The engine drives the break test; the group bands call
// the header and footer steps.

class TppGroupFileSettings;
class TppOutlineSettings;

class TppGroup : public TppCacheable, public IppOutlineParticipant {
    VELMIRA_CLASS(TppGroup, TppCacheable)

public:
    explicit TppGroup(TComponent* aOwner);
    // Frees the header and footer bands with the group.
    ~TppGroup() override;
    void BeforeDestruction() override;

    virtual void Clear();
    // The band being generated no longer fits: moves a run that should stay
    // together (or keep its header with a detail) to the next page, once.
    virtual void DetailOutOfSpace();
    virtual void PositionChanged();
    virtual void StartOfParentReport() {}
    virtual void Convert(int32_t aVersionNo);

    // ---- Membership
    TppCustomReport* GetReport() const { return FReport; }
    virtual void SetReport(TppCustomReport* aValue);
    // Its place in the report's group list; -1 without report.
    int32_t GetGroupNo() const;
    TppBand* GetHeaderBand() const { return FHeaderBand; }
    void SetHeaderBand(TppBand* aValue);
    TppBand* GetFooterBand() const { return FFooterBand; }
    void SetFooterBand(TppBand* aValue);
    void BandOrderChanged();

    // ---- Break definition
    TppBreakType GetBreakType() const { return FBreakType; }
    void SetBreakType(TppBreakType aValue);
    const QString& GetBreakName() const { return FBreakName; }
    void SetBreakName(const QString& aValue);
    TppComponent* GetBreakComponent();
    void BreakComponentNameChanged(const QString& aOldName, const QString& aNewName);
    TppDataPipeline* GetDataPipeline() const { return FDataPipeline; }
    void SetDataPipeline(TppDataPipeline* aValue);
    // The caption "Grupo[n]: " and what the break is on.
    QString GetDescription();

    // ---- Run protocol
    void Init();
    // Compares the current value with the last one, letter case counting.
    void CheckForBreak();
    void ForceBreak();
    void RefreshBreakValues();
    // The break value as it is now (field or component text, then handlers).
    QString GetCurrentValue();
    void GroupHeaderBeforeGenerate();
    void GroupHeaderBeforePrint();
    // The run's file suffix (the break value unless OnGetFileSuffix or a
    // listener of event 156 changes it), and the run's e-mail settings
    // offered to OnGetEmailSettings and event 157.
    QString DoOnGetFileSuffix();
    void DoOnGetEmailSettings(TObject* aEmailSettings);
    void BeforeHeader();
    void BeforeFooter();
    void GroupFooterAfterPrint();
    bool FirstPage() const;
    // The run's last page so far; the cached pages of the run learn it too.
    void UpdatePageCount();
    void StartOfMainReport();
    void EndOfMainReport() {}

    // ---- Run state
    bool GetBreaking() const { return FBreaking; }
    void SetBreaking(bool aValue) { FBreaking = aValue; }
    int32_t GetBreakNo() const { return FBreakNo; }
    void SetBreakNo(int32_t aValue) { FBreakNo = aValue; }
    const QString& GetBreakValue() const { return FBreakValue; }
    const QString& GetPriorValue() const { return FPriorValue; }
    int32_t GetDetailCount() const { return FDetailCount; }
    int32_t GetFirstColumn() const { return FFirstColumn; }
    void SetFirstColumn(int32_t aValue) { FFirstColumn = aValue; }
    int32_t GetFirstPageNo() const { return FFirstPageNo; }
    void SetFirstPageNo(int32_t aValue) { FFirstPageNo = aValue; }
    int32_t GetLastPageNo() const { return FLastPageNo; }
    bool GetKeptTogether() const { return FKeptTogether; }
    void SetKeptTogether(bool aValue) { FKeptTogether = aValue; }
    // The page within the run, and the run's pages so far.
    int32_t GetPageNo() const;
    int32_t GetPageCount() const { return FLastPageNo - FFirstPageNo + 1; }
    int32_t GetPosition() const { return FPosition; }

    // ---- Layout choices
    bool GetKeepTogether() const { return FKeepTogether; }
    void SetKeepTogether(bool aValue);
    bool GetNewPage() const { return FNewPage; }
    void SetNewPage(bool aValue);
    bool GetNewColumn() const { return FNewColumn; }
    void SetNewColumn(bool aValue);
    bool GetPreventOrphans() const { return FPreventOrphans; }
    void SetPreventOrphans(bool aValue);
    bool GetStartOnOddPage() const { return FStartOnOddPage; }
    void SetStartOnOddPage(bool aValue);
    bool GetHeaderForOrphanedFooter() const { return FHeaderForOrphanedFooter; }
    void SetHeaderForOrphanedFooter(bool aValue);
    bool GetReprintOnSubsequentPage() const { return FReprintOnSubsequentPage; }
    void SetReprintOnSubsequentPage(bool aValue);
    bool GetReprintOnSubsequentColumn() const { return FReprintOnSubsequentColumn; }
    void SetReprintOnSubsequentColumn(bool aValue);
    bool GetResetPageNo() const { return FResetPageNo; }
    void SetResetPageNo(bool aValue) { FResetPageNo = aValue; }
    // Thresholds in Units; the mm forms in thousandths of a millimetre.
    float GetNewPageThreshold() const;
    void SetNewPageThreshold(float aValue);
    float GetNewColumnThreshold() const;
    void SetNewColumnThreshold(float aValue);
    int32_t GetmmNewPageThreshold() const { return FNewPageThreshold; }
    int32_t GetmmNewColumnThreshold() const { return FNewColumnThreshold; }
    TppGroupFileSettings* GetGroupFileSettings() const { return FGroupFileSettings.get(); }
    void SetGroupFileSettings(TppGroupFileSettings* aValue);
    TppOutlineSettings* GetOutlineSettings() const { return FOutlineSettings.get(); }
    void SetOutlineSettings(TppOutlineSettings* aValue);
    int32_t GetTag() const { return FTag; }
    void SetTag(int32_t aValue) { FTag = aValue; }
    TppUnitType GetUnits() const { return FUnits; }
    void SetUnits(TppUnitType aValue) { FUnits = aValue; }
    const QString& GetFieldName() const { return FFieldName; }
    bool GetReprintOnSubsequent() const { return FReprintOnSubsequent; }
    // The snapshot page of keep-together and orphan control; none until a
    // run needs one.
    TppPage* GetSnapshotPage() const { return FPage.get(); }

    // ---- Streaming and references
    void ResolvePipelineReferences(TppDataPipelineList* aPipelineList);
    void FixupPipelineReferences(TppDataPipeline* aDataPipeline, const QString& aOldUserName);
    void ConvertBreakValueNames(const QString& aOldFieldName, const QString& aNewFieldName);

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* aValue) override;
    void GetChildren(const TppGetChildProc& aProc, TComponent* aRoot) override;
    void DefineProperties(TFiler* aFiler) override;
    void ReadState(TReader* aReader) override;
    void Loaded() override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;
    void FreeCache(int32_t aCachePageNo) override;
    void RestoreFromCache(int32_t aCachePageNo) override;
    void SaveToCache(int32_t aCachePageNo) override;

    // The next inner group; below the innermost one the detail band's
    // subreports.
    void iOutlineGetChildren(std::vector<TppCommunicator*>& aList) override;
    // Searched from the main report down.
    TppCommunicator* iOutlineGetParent() override;
    TppOutlineSettings* iOutlineSettings() override { return GetOutlineSettings(); }
    void iOutlineSettingsChanged() override;

    TNotifyEvent AfterGroupBreak;
    TNotifyEvent BeforeGroupBreak;
    TppGetBreakValueEvent OnGetBreakValue;
    TppGetTextEvent OnGetFileSuffix;
    TppGetEmailSettingsEvent OnGetEmailSettings;

private:
    void Release();
    bool ReadingOrLoading() const;
    bool ReportPrinting() const;
    void ResetReport();
    TppCustomEngine* Engine() const;
    TppBand* DetailBand() const;
    void ListenToDetailBand(bool aListen);
    // Joins (or leaves) the report with the band.
    void AttachBand(TppBand* aBand, bool aAttach);
    void TellBandsGroupChanged();
    void DoAfterGroupBreak();
    void DoBeforeGroupBreak();
    // ---- Snapshots of the whole generation state
    void ResetSnapshotCache();
    void TakeSnapshot();
    void RestoreSnapshot();
    bool IsKeepTogetherGroup() const;
    bool IsOrphanGroup() const;

    TppComponent* FBreakComponent = nullptr;
    bool FBreaking = false;
    int32_t FBreakNo = 0;
    TppBreakType FBreakType = btDataField;
    QString FBreakName;
    QString FBreakValue;
    TppCacheManager* FCacheManager = nullptr;
    bool FPreventOrphans = false;
    TppDataPipeline* FDataPipeline = nullptr;
    QString FDataPipelineName;
    int32_t FDetailCount = 0;
    int32_t FFirstColumn = 1;
    int32_t FFirstPageNo = 1;
    TppBand* FFooterBand = nullptr;
    std::unique_ptr<TppGroupFileSettings> FGroupFileSettings;
    TppBand* FHeaderBand = nullptr;
    bool FHeaderForOrphanedFooter = true;
    bool FKeepTogether = false;
    bool FKeptTogether = false;
    int32_t FLastPageNo = 1;
    bool FNewColumn = false;
    bool FNewPage = false;
    int32_t FNewColumnThreshold = 0;
    int32_t FNewPageThreshold = 0;
    std::unique_ptr<TppOutlineSettings> FOutlineSettings;
    std::unique_ptr<TppPage> FPage;
    int32_t FPosition = 0;
    QString FPriorValue;
    TppCustomReport* FReport = nullptr;
    bool FReprintOnSubsequentColumn = true;
    bool FReprintOnSubsequentPage = true;
    bool FResetPageNo = false;
    bool FResettingCache = false;
    bool FSetBreakComponent = true;
    bool FStartOnOddPage = false;
    int32_t FTag = 0;
    TppUnitType FUnits = utInches;
    QString FFieldName;
    float FOldThreshold = 0;
    bool FReprintOnSubsequent = true;
    bool FDestroying = false;
};

// One output file, or one e-mail, per run of its group.
class TppGroupFileSettings : public TPersistent {
    VELMIRA_CLASS(TppGroupFileSettings, TPersistent)

public:
    explicit TppGroupFileSettings(TppGroup* aGroup = nullptr) : FGroup(aGroup) {}

    void Assign(TPersistent* aSource) override;
    TPersistent* GetOwner() const override { return FGroup; }

    bool GetNewFile() const { return FNewFile; }
    // On also starts every run on a new page.
    void SetNewFile(bool aValue);
    bool GetEmailFile() const { return FEmailFile; }
    // On also makes every run a file of its own.
    void SetEmailFile(bool aValue);
    const QString& GetEmailField() const { return FEmailField; }
    void SetEmailField(const QString& aValue) { FEmailField = aValue; }
    TppGroup* GetGroup() const { return FGroup; }

private:
    bool FNewFile = false;
    bool FEmailFile = false;
    QString FEmailField;
    TppGroup* FGroup;
};

// ---------------------------------------------------------------------------
// Band base

class TppBand : public TppCacheable {
    VELMIRA_CLASS(TppBand, TppCacheable)

public:
    // 13229 high (50 screen pixels), visible, static, printing ptOne times.
    explicit TppBand(TComponent* aOwner);
    ~TppBand() override;
    void BeforeDestruction() override;

    virtual void DoOnAfterGenerate();
    virtual void DoOnAfterPrint();
    virtual void DoOnBeforeGenerate();
    virtual void DoOnBeforePrint();
    virtual TppPrintTimesType DefaultPrintTimes() const { return ptOne; }
    virtual QString GetRank() = 0;
    virtual TppPrintConditions GetPrintCondition() = 0;
    virtual void SetCaption(const QString& aValue);
    virtual void SetPrintHeight(TppPrintHeightType aValue);
    virtual void SetReport(TppCustomReport* aValue);
    virtual TppBandType GetBandType() const;
    virtual void EndOfMainReport();
    virtual void FinishPage() {}
    virtual void FixupPipelineReferences(TppDataPipeline* aDataPipeline, const QString& aOldUserName);
    virtual void Generate() = 0;
    virtual TppDataPipeline* GetADataPipeline() const;
    virtual QString GetDescription() = 0;
    virtual void Init();
    virtual bool IsColumnar() const { return true; }
    virtual bool IsDataAware() const { return false; }
    virtual void LanguageChanged();
    virtual void PageStart();
    virtual void Resize();
    virtual void ResolvePipelineReferences(TppDataPipelineList* aPipelineList);
    virtual void StartOfMainReport();
    virtual void StartOfParentReport();
    virtual void Convert(int32_t aVersionNo);
    // The group of a group band; none here.
    virtual TppGroup* GetGroup() const { return nullptr; }
    // The group band side the group drives: a new run is being generated
    // (header and footer), the header's page break has already been made,
    // and the group's place or definition changed (rank and caption).
    virtual bool GetGeneration() const { return false; }
    virtual void SetGeneration(bool) {}
    virtual bool GetAlreadyPageBreak() const { return false; }
    virtual void SetAlreadyPageBreak(bool) {}
    virtual void GroupChanged() {}

    // ---- Components
    void AddObject(TObject* aObject);
    void RemoveObject(TObject* aObject);
    TppComponent* GetObject(int32_t aIndex) const { return FObjects.at(static_cast<std::size_t>(aIndex)); }
    int32_t GetObjectCount() const { return static_cast<int32_t>(FObjects.size()); }
    int32_t FindObject(const TppComponent* aComponent) const;
    void MoveObject(int32_t aCurIndex, int32_t aNewIndex);
    bool ObjectByName(int32_t& aComponentIndex, const QString& aComponentName) const;
    // First and last index of the layer's range: the components of the
    // layers before it in the report's order lie below it. An empty range
    // ends just below the place where its first component would go.
    void GetLayerIndexRange(TObject* aDesignLayer, int32_t& aFirst, int32_t& aLast) const;
    // Adds the band's components on the layer, in stacking order.
    void GetComponentsForDesignLayer(const TObject* aDesignLayer, TppComponentCollection& aCollection) const;
    // The same for the layer the report's designer works on.
    void GetComponentsForSelectedDesignLayer(TppComponentCollection& aCollection) const;

    // ---- Save list (text export order)
    void AddSave(TppComponent* aComponent);
    void InsertSave(int32_t aPosition, TppComponent* aComponent);
    void RemoveSave(TppComponent* aComponent);
    TppComponent* GetSave(int32_t aIndex) const { return FSaveList.at(static_cast<std::size_t>(aIndex)); }
    int32_t GetSaveCount() const { return static_cast<int32_t>(FSaveList.size()); }
    int32_t IndexOfSave(const TppComponent* aComponent) const;
    void MoveSave(int32_t aCurrentPosition, int32_t aNewPosition);

    // ---- Variable list (calculation order)
    void AddVariable(TppComponent* aComponent);
    void InsertVariable(int32_t aPosition, TppComponent* aComponent);
    void RemoveVariable(TppComponent* aComponent);
    TppComponent* GetVariable(int32_t aIndex) const { return FVariables.at(static_cast<std::size_t>(aIndex)); }
    int32_t GetVariableCount() const { return static_cast<int32_t>(FVariables.size()); }
    int32_t IndexOfVariable(const TppComponent* aComponent) const;

    // ---- Settings
    int32_t GetmmHeight() const { return FHeight; }
    virtual void SetmmHeight(int32_t aValue);
    float GetHeight() const;
    void SetHeight(float aValue);
    int32_t GetspHeight() const;
    void SetspHeight(int32_t aValue);
    int32_t GetmmBottomOffset() const { return FBottomOffset; }
    void SetmmBottomOffset(int32_t aValue);
    float GetBottomOffset() const;
    void SetBottomOffset(float aValue);
    int32_t GetmmPrintPosition() const { return FPrintPosition; }
    void SetmmPrintPosition(int32_t aValue);
    float GetPrintPosition() const;
    void SetPrintPosition(float aValue);
    int32_t GetPrintCount() const { return FPrintCount; }
    void SetPrintCount(int32_t aValue);
    TppPrintTimesType GetPrintTimes() const { return FPrintTimes; }
    void SetPrintTimes(TppPrintTimesType aValue) { FPrintTimes = aValue; }
    TppPrintHeightType GetPrintHeight() const { return FPrintHeight; }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool aValue);
    bool GetSave() const { return FSave; }
    void SetSave(bool aValue);
    const QString& GetCaption() const { return FCaption; }
    int32_t GetCaptionIndex() const { return FCaptionIndex; }
    void SetCaptionIndex(int32_t aValue) { FCaptionIndex = aValue; }
    bool GetDrawPage() const { return FDrawPage; }
    void SetDrawPage(bool aValue) { FDrawPage = aValue; }
    bool GetLastBand() const { return FLastBand; }
    void SetLastBand(bool aValue) { FLastBand = aValue; }
    const TppSizeRect& GetPrevRect() const { return FPrevRect; }
    TppCustomReport* GetReport() const { return FReport; }
    TppUnitType GetUnits() const { return FUnits; }
    void SetUnits(TppUnitType aValue);
    int32_t GetmmWidth() const;
    int32_t GetspWidth() const;
    int32_t GetIndex() const;
    int32_t GetLanguageIndex() const;
    // The layer new components of the band land on: the default page layer
    // for the page style, the foreground for the others; none without the
    // report's layers.
    TppDesignLayer* GetDefaultDesignLayer() const;
    const QString& GetLegacyOnPrint() const { return FOnPrint; }

    void Reset();
    bool Printing() const;
    TppPrinter* GetPrinter() const;
    float FromMMThousandths(int32_t aValue, TppUnitType aUnits, TppResolutionType aResolution) const;
    int32_t ToMMThousandths(float aValue, TppUnitType aUnits, TppResolutionType aResolution) const;
    QString GetPrintMessage() const;
    void SetPrintMessage(const QString& aValue);
    bool IsNewPage() const;

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* aValue) override;
    void GetChildren(const TppGetChildProc& aProc, TComponent* aRoot) override;
    void DefineProperties(TFiler* aFiler) override;
    void ReadState(TReader* aReader) override;
    void Loaded() override;
    void PropertyChange() override;
    void ChangeOwner(TComponent* aNewOwner) override;
    void DSInclude(const TppDesignStates& aStates) override;
    void DSExclude(const TppDesignStates& aStates) override;
    bool IsValidUserName(const QString&) override { return true; }

    TNotifyEvent AfterGenerate;
    TNotifyEvent AfterPrint;
    TNotifyEvent BeforeGenerate;
    TNotifyEvent BeforePrint;

protected:
    void SetPrevRectToBounds();
    bool ReadingOrLoading() const;

private:
    int32_t NewObjectIndex() const;
    void Release();
    void RebuildSaveList();
    void RebuildVariableList();
    void ReplaceLegacyCalcs();

    int32_t FBottomOffset = 0;
    QString FCaption;
    int32_t FCaptionIndex = 0;
    bool FDrawPage = false;
    int32_t FHeight = 13229;
    bool FLastBand = false;
    std::vector<TppComponent*> FObjects;
    TppSizeRect FPrevRect;
    int32_t FPrintCount = 0;
    TppPrintHeightType FPrintHeight = phStatic;
    int32_t FPrintPosition = 0;
    TppPrintTimesType FPrintTimes = ptOne;
    TppCustomReport* FReport = nullptr;
    bool FSave = false;
    std::vector<TppComponent*> FSaveList;
    TppUnitType FUnits = utInches;
    std::vector<TppComponent*> FVariables;
    bool FVisible = true;
    QString FOnPrint;
    bool FDestroying = false;
};

// ---------------------------------------------------------------------------
// What a component asks of the container that holds it (its parent in the
// report object tree); the stretchable containers of a higher unit answer.

class IppContainer {
public:
    virtual ~IppContainer() = default;

    // The container's rectangle in the band, thousandths of a millimetre.
    virtual TppRect GetmmContainerRect() const = 0;
    // Its bounds when its children last followed a bounds change.
    virtual const TppSizeRect& GetPrevRect() const = 0;
    // Moves a child within the container (and the band's stacking order).
    virtual void MoveObject(int32_t aCurIndex, int32_t aNewIndex) = 0;
    virtual bool IsValidChildType(TppComponent* aComponent) = 0;
};

// ---------------------------------------------------------------------------
// Component base

class TppComponent : public TppPrintable {
    VELMIRA_CLASS(TppComponent, TppPrintable)

public:
    // Anchors left and top, in a detail band by default, no group.
    explicit TppComponent(TComponent* aOwner);
    ~TppComponent() override;
    void BeforeDestruction() override;

    virtual TppBand* GetBand() const { return FBand; }
    // This object as a stretchable, or null: the band asks it of every
    // object for every record.
    virtual TppStretchable* AsStretchable() { return nullptr; }
    // GetBand as the band class the engine generates, null for another.
    TppCustomBand* GetCustomBand() const;
    virtual int32_t GetIndex() const;
    // The next component of the same parent in that parent's list: the
    // band's for a component of the band, the container's for a member.
    virtual TppComponent* GetNextSibling() const;
    virtual void SetBand(TppBand* aValue);
    virtual void SetDesignLayer(TppCommunicator* aValue);
    virtual void SetParentDataPipeline(bool aValue);
    virtual void SetResetGroup(TppGroup* aValue);
    virtual void SetAnchors(const TppAnchors& aValue);
    virtual void SetRegion(TppComponent* aValue);
    virtual TppRect GetParentRect() const;
    virtual TppSizeRect GetParentPrevRect() const;
    virtual void SetIndex(int32_t aValue);
    virtual void BringToFront();
    virtual void BringForward();
    virtual void ParentBoundsChange();
    virtual void SendToBack();
    virtual void SendBackward();

    TppRelative* GetParent() const override;
    void SetParent(TppRelative* aValue) override;
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent*) override {}
    bool HasParent() const override { return true; }
    int32_t GetLanguageIndex() const override;
    TppPrinter* GetPrinter() const override;
    bool GetShiftWithParent() const override;
    void SetShiftWithParent(bool aValue) override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    void SetDataPipeline(TppDataPipeline* aValue) override;
    void SetmmLeft(int32_t aValue) override;
    void SetmmTop(int32_t aValue) override;
    void SetmmWidth(int32_t aValue) override;
    void SetmmHeight(int32_t aValue) override;
    void SetParentWidth(bool aValue) override;
    void SetParentHeight(bool aValue) override;
    TRect GetspClipRect() const override;
    void SendBoundsChange() override;
    bool Printing() const override;
    void Reset() override;
    void mmSetBounds(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight) override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void DefineProperties(TFiler* aFiler) override;
    void ReadState(TReader* aReader) override;
    void Loaded() override;

    const TppAnchors& GetAnchors() const { return FAnchors; }
    TppBandType GetBandType() const { return FBandType; }
    int32_t GetGroupNo() const { return FGroupNo; }
    TppCommunicator* GetDesignLayer();
    // The layer as set, without falling back on the default one.
    TppCommunicator* GetOwnDesignLayer() const { return FDesignLayer; }
    bool GetParentDataPipeline() const { return FParentDataPipeline; }
    TppComponent* GetRegion() const { return FRegion; }
    TppGroup* GetResetGroup() const { return FResetGroup; }
    bool GetSave() const { return FSave; }
    void SetSave(bool aValue);
    int32_t GetSaveLength() const { return FSaveLength; }
    void SetSaveLength(int32_t aValue);
    int32_t GetSaveOrder() const;
    void SetSaveOrder(int32_t aValue);
    void UpdateSaveOrder(int32_t aValue);
    int32_t GetStoredSaveOrder() const { return FSaveOrder; }
    int32_t GetParentIndex() const;
    TppCustomReport* GetReport() const;
    TppCustomReport* GetMainReport() const;
    bool IsNewPage() const;
    QString GetPrintMessage() const;
    void SetPrintMessage(const QString& aValue);
    void ProcessMessages();

private:
    void Release();
    TppCommunicator* DefaultDesignLayer() const;
    bool HasSaveOrder() const;
    void ReadBandType(TReader* aReader);
    void KeepToDesignLayer();

    TppAnchors FAnchors{atLeft, atTop};
    TppBand* FBand = nullptr;
    // GetBand's answer last looked at for its class, and the answer:
    // placing a component asks for every record.
    mutable TppBand* FCustomBandOf = nullptr;
    mutable TppCustomBand* FCustomBand = nullptr;
    TppBandType FBandType = btDetail;
    TppCommunicator* FDesignLayer = nullptr;
    int32_t FGroupNo = -1;
    QString FLayerName;
    bool FParentDataPipeline = true;
    TppComponent* FRegion = nullptr;
    TppGroup* FResetGroup = nullptr;
    bool FSave = false;
    int32_t FSaveLength = 0;
    int32_t FSaveOrder = -1;
    mutable TClass FSaveOrderKnownFor = nullptr;
    mutable bool FHasSaveOrder = false;
    bool FDestroying = false;
};

// The components a band-layer query finds. It owns none of them, and a
// component that is freed leaves it.
class TppComponentCollection : public TppComponentCollectionBase {
    VELMIRA_CLASS(TppComponentCollection, TppComponentCollectionBase)

public:
    TppComponentCollection() = default;

    int32_t Add(TppComponent* aObject);
    // The former index, or -1.
    int32_t Remove(TppComponent* aObject);
    // -1 when absent.
    int32_t IndexOf(TppComponent* aObject) const;
    TppComponent* GetItemForIndex(int32_t aIndex) const;
    // The same number of items, each of this collection in the other one:
    // the order does not matter.
    bool EqualTo(const TppComponentCollection& aComponentCollection) const;
};

// A new component of the class with a unique name, in the communicator's
// owner (or the communicator itself), with the user name it proposes; none
// when aCommunicator is no communicator.
TComponent* CreateNamedComponent(TComponent* aCommunicator, TComponentClass aComponentClass);
// The number after the prefix in the user name (case counts); whether it is
// above 0.
bool GetUserNameIndex(const QString& aPrefix, TObject* aCommunicator, int32_t& aNumber);
// Whether aComponent may shift relative to aCandidate without a cycle.
bool ValidShiftRelativeTo(TppComponent* aComponent, TppComponent* aCandidate);
// The first point of every stored tab stop of every memo on the report's
// bands becomes the library's decimal separator.
void LocalizeMemoTabStops(TppCustomReport* aReport);

// ---------------------------------------------------------------------------
// Report definition

class TppCustomReport : public TppProducer {
    VELMIRA_CLASS(TppCustomReport, TppProducer)

public:
    explicit TppCustomReport(TComponent* aOwner);
    ~TppCustomReport() override;
    void BeforeDestruction() override;

    virtual void DoOnLoadTemplate() {}
    // A report read from a template takes the load handler that code gave
    // the report it replaces (aSource holds that report's content).
    virtual void TakeLoadTemplateHandler(TppCustomReport*) {}
    virtual void SetModified(bool aValue);
    virtual void ColumnLayoutChanged();
    virtual void EnginePageEnd(TObject* Sender);
    // Puts the page's outline on the engine's page; reports without an
    // outline have nothing to add.
    virtual void GenerateOutlineDrawCommand() {}
    virtual void PageSent(TObject*) {}
    virtual QString GetCaption() = 0;
    // The root of the report tree: the report above every parent report.
    virtual TppCustomReport* GetMainReport();
    virtual void EndOfMainReport();
    virtual void ESExclude(const TppEngineStates& aStates) = 0;
    virtual void ESInclude(const TppEngineStates& aStates) = 0;
    virtual QString GetReportKey() = 0;
    // The pipelines of the list resolve their masters first; a report
    // without pipeline takes the one named in its stored definition.
    virtual void ResolvePipelineReferences(TppDataPipelineList* aPipelineList);
    // The same against the pipelines the report can reach.
    void ResolvePipelineReferences();
    virtual void StartOfMainReport();
    virtual void StartOfParentReport();
    virtual void TriggerCodeModuleAfterPrint();
    virtual void TriggerCodeModuleBeforePrint();
    virtual void TriggerCodeModuleCreate();
    virtual void TriggerCodeModuleDestroy();
    virtual void ValidateBands() = 0;

    // ---- Bands
    void AddBand(TppBand* aBand);
    void RemoveBand(TppBand* aBand);
    TppBand* GetTheBand(int32_t aIndex) const { return FBands.at(static_cast<std::size_t>(aIndex)); }
    int32_t GetBandCount() const { return static_cast<int32_t>(FBands.size()); }
    int32_t FindBand(const TppBand* aBand) const;
    TppBand* GetBand(TppBandType aBandType, int32_t aGroupIndex = 0) const;
    void CreateDefaultBands();
    void FreeBandsAndGroups();
    void SortBands();

    // ---- Modules
    // Joins the list, linked both ways for removal notices.
    void AddModule(TppReportModule* aModule);
    void RemoveModule(TppReportModule* aModule);
    // From the last to the first.
    void FreeModules();
    int32_t GetModuleCount() const { return static_cast<int32_t>(FModules.size()); }
    TppReportModule* GetModule(int32_t aIndex) const { return FModules.at(static_cast<std::size_t>(aIndex)); }
    // The first module of the class or a descendant; none without one.
    TppReportModule* GetModuleForClass(TClass aModuleClass) const;
    // The scripting layer's module ("TraCodeModule"); none in this program
    // unless one registers it.
    TppReportModule* GetCodeModule() const;
    // A report above this one has a code module.
    bool HasParentCodeModules() const;

    // ---- Groups
    void AddGroup(TppGroup* aGroup);
    void RemoveGroup(TppGroup* aGroup);
    void MoveGroup(int32_t aCurrentPos, int32_t aNewPos);
    void SetGroupPosition(TppGroup* aGroup, int32_t aPosition);
    TppGroup* GetTheGroup(int32_t aIndex) const { return FGroups.at(static_cast<std::size_t>(aIndex)); }
    int32_t GetGroupCount() const { return static_cast<int32_t>(FGroups.size()); }
    int32_t FindGroup(const TppGroup* aGroup) const;

    // ---- Pipelines
    TppDataPipeline* GetDataPipeline() const { return FDataPipeline; }
    void SetDataPipeline(TppDataPipeline* aValue);
    void GetDataPipelines(std::vector<TppDataPipeline*>& aList);
    void UpdateParentDataPipeline(TppDataPipeline* aNew, TppDataPipeline* aOld);
    // The data module pipelines of the report's modules: none in this
    // program, which has no data modules of that class.
    void GetVYDataModulePipelines(TppDataPipelineList& aList);
    // The subreports of this report's own bands, in band order: each one's
    // caption, with its child report as the entry's object.
    void GetFirstLevelSubReports(TStringList& aReportList) const;
    // Every subreport of the report tree below this report: each band's
    // subreports in band order, each followed by those of its child report.
    void GetSubReports(std::vector<TppComponent*>& aList) const;

    // ---- Outline
    // What stands directly below the report in the outline, in print order:
    // the subreports of the bands before the detail band, then the first
    // group (or, without groups, the detail band's subreports), then the
    // subreports of the bands after it. A report without detail band offers
    // the subreports of all its bands.
    void GetOutlineChildren(std::vector<TppCommunicator*>& aList) const;
    // The outline participant that holds aChild among its outline children,
    // searched depth-first from aPossibleParent; none when nothing there
    // holds it.
    static TppCommunicator* GetOutlineParent(TppCommunicator* aPossibleParent, TppCommunicator* aChild);

    // ---- Design layers
    // The report's layers; outside streaming they are made, with their
    // defaults, on the first call.
    TppDesignLayers* GetDesignLayers();
    bool HasDesignLayers() const { return FDesignLayers != nullptr; }
    // A TppDesignLayers child is the report's layers, not a list member: a
    // new one replaces (and frees) the current one.
    void AddChild(TppRelative* aChild) override;
    void InsertChild(int32_t aPosition, TppRelative* aChild) override;
    int32_t IndexOfChild(const TppRelative* aChild) const override;
    int32_t RemoveChild(TppRelative* aChild) override;

    // ---- Names
    TppCommunicator* FindUserObject(const QString& aUserName) override;
    QString GetUniqueUserName(TComponent* aComponent) override;
    bool ObjectByName(int32_t& aBandIndex, int32_t& aComponentIndex, const QString& aComponentName) const;
    void SetName(const QString& aNewName) override;
    QString GetUserName() const override;

    // ---- Design time
    void BeginUpdate();
    void EndUpdate();
    void DSInclude(const TppDesignStates& aStates) override;
    void DSExclude(const TppDesignStates& aStates) override;
    void SendDesignMessage(int32_t aMsg, intptr_t aWParam, TObject* aOParam) override;
    bool PrintingSection() const;

    // ---- Settings
    bool GetAutoStop() const { return FAutoStop; }
    void SetAutoStop(bool aValue) { FAutoStop = aValue; }
    int32_t GetColumns() const { return FColumns; }
    void SetColumns(int32_t aValue);
    int32_t GetmmColumnWidth() const { return FColumnWidth; }
    float GetColumnWidth() const;
    void SetColumnWidth(float aValue);
    int32_t GetspColumnWidth() const;
    // In Units, except while the definition is read or written, when the
    // stored thousandths of a millimetre stand, written with points.
    TStrings* GetColumnPositions();
    void SetColumnPositions(TStrings* aValue);
    // The stored thousandths themselves, as loaded: with the library's
    // decimal separator once the report has localised them.
    TStringList* GetmmColumnPositions() const { return FmmColumnPositions.get(); }
    const TppBandTypes& GetDefaultBands() const { return FDefaultBands; }
    void SetDefaultBands(const TppBandTypes& aValue) { FDefaultBands = aValue; }
    const TppNoDataBehaviors& GetNoDataBehaviors() const { return FNoDataBehaviors; }
    void SetNoDataBehaviors(const TppNoDataBehaviors& aValue);
    int32_t GetPageLimit() const { return FPageLimit; }
    void SetPageLimit(int32_t aValue);
    TppPassSettingType GetPassSetting() const { return FPassSetting; }
    void SetPassSetting(TppPassSettingType aValue);
    bool GetSaveAsTemplate() const { return FSaveAsTemplate; }
    void SetSaveAsTemplate(bool aValue) { FSaveAsTemplate = aValue; }
    TppReportTemplate* GetTemplate() const { return FTemplate.get(); }
    // Copies the given template's settings into the report's own.
    void SetTemplate(TppReportTemplate* aValue);
    TppUnitType GetUnits() const { return FUnits; }
    void SetUnits(TppUnitType aValue);
    bool GetModified() const { return FModified; }
    TppCustomReport* GetParentReport() const { return FParentReport; }
    void SetParentReport(TppCustomReport* aValue);
    bool GetPrintingAsSubReport() const { return FPrintingAsSubReport; }
    void SetPrintingAsSubReport(bool aValue) { FPrintingAsSubReport = aValue; }
    TppCustomEngine* GetEngine() const { return FEngine; }
    // The printable width of the page of the report's printer setup.
    int32_t GetPrintableWidth() const;
    // The row spacing, in Units, of a definition stored before version 3000;
    // the report component reads it from such streams, the base holds none.
    virtual float GetRowSpacing() const { return 0; }
    // Upgrades a definition stored by an older version, then its bands and
    // groups in their order.
    void Convert(int32_t aVersionNo) override;
    // Takes over the whole content of another report: settings, bands,
    // groups and design layers; the source is left without bands and groups.
    void Transfer(TPersistent* aSource) override;
    // Tells the subscribers that a new definition starts.
    void NewNotify();

    // ---- Values read from the engine
    int32_t GetAbsolutePageNo() const;
    int32_t GetAbsolutePageCount() const;
    int32_t GetPageNo() const;
    int32_t GetPageCount() const;
    TDateTime GetPrintDateTime() const;
    int32_t GetCurrentColumn() const;
    int32_t GetReportBandCount() const;
    int32_t GetPageBandCount() const;
    bool GetFirstPass() const;
    bool GetSecondPass() const;
    bool GetDonePrinting() const;
    void SetDonePrinting(bool aValue);

    // ---- Generation hooks
    void FinishPage();
    void DoOnBeforeGenerate();
    void DoOnStartFirstPass();
    void DoOnEndFirstPass();
    void DoOnStartSecondPass();
    void DoOnEndSecondPass();
    void DoOnStartPage();
    void DoOnEndPage();
    void DoOnStartColumn();
    void DoOnEndColumn();
    void DoOnNoData();
    void Stop();
    void DataTraversalCompleted();
    void PageLimitReached();
    bool IsNewPage();
    void RaiseException(Exception& aException) override;
    // EPrintError with the message, raised through RaiseException so that it
    // reaches the caller with its own class; returns only when the engine's
    // SilentExceptions swallowed it.
    void RaisePrintError(const QString& aMessage);

    // ---- Cache
    void AddCacheManager(TppCacheManager* aCacheManager);
    void RemoveCacheManager(TppCacheManager* aCacheManager);
    void GetCacheables(const TppAddCacheableProc& aAddCacheableProc, TppCacheManager* aCacheManager);
    void DumpCache();

    void Reset() override;
    // The bands stream as the report's children, in band order, and the
    // design layers last.
    void GetChildren(const TppGetChildProc& aProc, TComponent* aRoot) override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;
    // Layers, groups, bands and modules are components of the report's
    // owner: they move with the report, and its template reads under the
    // new owner.
    void ChangeOwner(TComponent* aNewOwner) override;
    void DoOnAfterPrint() override;
    bool PrintingToNonScreenDevice() override;
    bool HasEmailGroups() override;
    bool HasNewFileGroups() override;
    void LanguageChanged() override;
    void PrinterSetupChanged() override;
    void PageDefChanged() override;
    void PageDefChangeQuery(TppPageDef* aPageDef, bool& aAllow) override;
    // Keeps the stored pipeline's name, for a reference the reader cannot
    // resolve (a pipeline of another form or data module).
    void ReadState(TReader* aReader) override;
    // The column width in thousandths of a millimetre, the pipeline's name,
    // and the ruler units of old definitions.
    void DefineProperties(TFiler* aFiler) override;
    void Loaded() override;

    TNotifyEvent OnEndColumn;
    TNotifyEvent OnEndFirstPass;
    TNotifyEvent OnEndPage;
    TNotifyEvent OnEndSecondPass;
    TppNoDataEvent OnNoData;
    TNotifyEvent OnStartColumn;
    TNotifyEvent OnStartFirstPass;
    TNotifyEvent OnStartPage;
    TNotifyEvent OnStartSecondPass;

protected:
    void Fire(const TNotifyEvent& aHandler, int32_t aEventID);
    bool ReadingOrLoading() const;
    // Places the no-data message on the engine's current page.
    std::unique_ptr<TppDrawText> CreateNoDataDrawCommand();

private:
    void Release();
    void CreateDesignLayers();
    bool TakeDesignLayers(TppRelative* aChild);
    void ColumnPositionsChanged();
    void ConvertLengthsFromUnits();
    bool ConfirmWidthChange(int32_t aWidth, int32_t aWarningMessage);
    void RunNoData();
    void TakeBandsAndGroups(TppCustomReport* aSource);
    void LoadTemplateOnLoad();
    // Under a decimal separator other than a point, the stored column
    // positions and the memos' tab stops take it in memory.
    void LocalizeStoredPositions();
    void ReadRulerUnits(const QString& aIdent);

    bool FAutoStop = true;
    std::vector<TppBand*> FBands;
    bool FBeforePrintTriggered = false;
    std::unique_ptr<std::vector<TppCacheManager*>> FCacheManagers;
    int32_t FColumns = 1;
    std::unique_ptr<TStrings> FColumnPositions;
    int32_t FColumnWidth = 0;
    float FOldColumnWidth = 0;
    TppDataPipeline* FDataPipeline = nullptr;
    QString FDataPipelineName;
    TppBandTypes FDefaultBands{btHeader, btDetail, btFooter};
    TppDesignLayers* FDesignLayers = nullptr;
    std::vector<TppReportModule*> FModules;
    TppCustomEngine* FEngine = nullptr;
    std::unique_ptr<TppReportTemplate> FTemplate;
    std::unique_ptr<TStrings> FmmColumnPositions;
    std::vector<TppGroup*> FGroups;
    bool FModified = false;
    TppNoDataBehaviors FNoDataBehaviors{ndBlankPage};
    int32_t FPageLimit = 0;
    TppCustomReport* FParentReport = nullptr;
    TppPassSettingType FPassSetting = psOnePass;
    bool FPrintingAsSubReport = false;
    bool FSaveAsTemplate = false;
    TppUnitType FUnits = utInches;
    int32_t FUpdateCounter = 0;
    bool FUpdatingColumnPositions = false;
    bool FReleased = false;
};

// The scripting adapters of the report, band, group and component bases.
class TraTppCustomReportRTTI : public TraNamedRTTI<TraTppProducerRTTI, TppCustomReport> {
    VELMIRA_CLASS(TraTppCustomReportRTTI, TraTppProducerRTTI)

public:
    TraTppCustomReportRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    void GetEventList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

class TraTppBandRTTI : public TraNamedRTTI<TraTppCacheableRTTI, TppBand> {
    VELMIRA_CLASS(TraTppBandRTTI, TraTppCacheableRTTI)

public:
    TraTppBandRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
};

class TraTppGroupRTTI : public TraNamedRTTI<TraTppCacheableRTTI, TppGroup> {
    VELMIRA_CLASS(TraTppGroupRTTI, TraTppCacheableRTTI)

public:
    TraTppGroupRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
};

// The anchor names ("AnchorLeftTop" ...) are a second view of Anchors.
class TraTppComponentRTTI : public TraNamedRTTI<TraTppPrintableRTTI, TppComponent> {
    VELMIRA_CLASS(TraTppComponentRTTI, TraTppPrintableRTTI)

public:
    TraTppComponentRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

void RegisterClassClasses();
