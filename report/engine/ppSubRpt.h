#pragma once
// Subreports: a report control that prints a whole child report inside a
// band of its parent. The child report's engine is asked for one page at a
// time; that page is the subreport's area (pbChild, continued over as many
// parent pages as it needs), a fixed box (pbFixed: the first page only, or
// all the data box by box), or whole pages of their own (pbSection, with
// the child's own page setup, numbering and, if asked, print job). A child
// subreport may be a drill-down: it prints only once its instance has been
// expanded by a click in the preview.

#include "report/model/ppStrtch.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TStringList;
class TppPrinterDevice;

class TppSubReport : public TppStretchable, public IppOutlineParticipant {
    VELMIRA_CLASS(TppSubReport, TppStretchable)

public:
    // Stretching, the band's width, 19 screen pixels high, 48 bytes per page.
    explicit TppSubReport(TComponent* aOwner);
    ~TppSubReport() override;
    void BeforeDestruction() override;

    // A child report for the main report, unless one exists.
    void CreateReport(TppCustomReport* aMainReport);
    // The child report this subreport prints (the band's report is
    // TppComponent::GetReport).
    TppCustomReport* GetReport() const { return FReport; }
    // Detaches the current child report and attaches the given one.
    void SetReportProperty(TppCustomReport* aReport);

    // ---- Drill-down
    bool IsDrillDown() const;
    bool DrillDownExpanded();
    // The band report's key and the completed prints, "%8d".
    QString GetCurrentExpansionKey();
    QString GetCurrentReportKey();
    QString GetExpansion(int32_t aIndex) const;
    int32_t FindExpansion(const QString& aKey) const;
    void AddExpansion(const QString& aKey);
    void RemoveExpansion(const QString& aKey);
    int32_t GetExpansionCount() const;

    // ---- Published settings
    TppPrintBehaviorType GetPrintBehavior() const { return FPrintBehavior; }
    void SetPrintBehavior(TppPrintBehaviorType aValue);
    bool GetParentPrinterSetup() const { return FParentPrinterSetup; }
    void SetParentPrinterSetup(bool aValue);
    bool GetNewPrintJob() const { return FNewPrintJob; }
    void SetNewPrintJob(bool aValue);
    bool GetResetPageNo() const { return FResetPageNo; }
    void SetResetPageNo(bool aValue);
    bool GetTraverseAllData() const { return FTraverseAllData; }
    void SetTraverseAllData(bool aValue);
    // A component that has left the band is dropped on reading.
    TppComponent* GetDrillDownComponent();
    void SetDrillDownComponent(TppComponent* aValue);
    bool GetExpandAll() const { return FExpandAll; }
    void SetExpandAll(bool aValue);
    TppOutlineSettings* GetOutlineSettings() const { return FOutlineSettings.get(); }
    void SetOutlineSettings(TppOutlineSettings* aValue);

    // ---- Run state
    int32_t GetCount() const { return FCount; }
    int32_t GetReportPageNo() const { return FReportPageNo; }
    bool GetReportCompleted() const { return FReportCompleted; }
    bool GetStartReport() const { return FStartReport; }
    bool GetMainSection() const { return FMainSection; }

    // ---- Component
    QString GetCaption() override;
    bool HasColor() const override { return false; }
    bool HasFont() const override { return false; }
    bool IsClickable() const override { return false; }
    void SetBand(TppBand* aValue) override;
    void SetDataPipeline(TppDataPipeline* aValue) override;
    void SetRegion(TppComponent* aValue) override;
    void SetShiftRelativeTo(TppStretchable* aValue) override;
    void SetParentWidth(bool aValue) override;
    void GetDataPipelines(std::vector<TppDataPipeline*>& aList) override;
    void ResolvePipelineReferences(TppDataPipelineList* aPipelineList) override;
    void FixupPipelineReferences(TppDataPipeline* aDataPipeline, const QString& aOldUserName) override;
    void ConvertDataFieldNames(TppDataPipeline* aDataPipeline, const QString& aOldFieldName,
                               const QString& aNewFieldName) override;
    void LanguageChanged() override;
    void ChangeOwner(TComponent* aNewOwner) override;
    void DefineProperties(TFiler* aFiler) override;

    // ---- Generation
    void StartOfMainReport() override;
    void StartOfParentReport() override;
    void Init() override;
    void BeforePrint() override;
    void AfterPrint() override;
    void CalcPrintPosRect() override;
    void CalcSpaceUsed() override;
    void Reset() override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;

    // ---- Outline
    // The child report's outline children.
    void iOutlineGetChildren(std::vector<TppCommunicator*>& aList) override;
    // Searched from the main report down.
    TppCommunicator* iOutlineGetParent() override;
    TppOutlineSettings* iOutlineSettings() override { return GetOutlineSettings(); }
    void iOutlineSettingsChanged() override;

protected:
    void CreateDrawCommand(TppPage* aPage) override;
    void WriteRecordFields(uint8_t* aRecord) override;
    void ReadRecordFields(const uint8_t* aRecord) override;

private:
    TppCustomReport* BandReport() const { return TppComponent::GetReport(); }
    TppCustomEngine* ChildEngine() const;
    // The child engine drops its pages and state: the next request starts
    // the child report afresh.
    void RestartChild();
    // One child page: ReportPageNo, with the child's cache left alone.
    void GeneratePage();
    // The child page takes the parent's paper, cut to the given box.
    void SizeChildPage(int32_t aWidth, int32_t aHeight);
    void PrintAsChild();
    void PrintFixed();
    void PrintAsSection();
    void StartSection();
    void FinishSection();
    void UpdateSectionCache();
    void ResetSectionState();
    void SectionPageSent();
    void StartOwnJob();
    void EndOwnJob();
    void InstallDrillDown(bool aInstall);
    void DrillDownClick(TObject* aDrawCommand);
    void ChildDefaultBands();
    bool ReadingOrLoadingReport() const;
    // Each subreport of the band other than this one that drills down on
    // the component forgets it.
    void ReleaseDrillDownComponent(TppComponent* aComponent);

    bool FAlreadyPageBreak = false;
    bool FExpandAll = false;
    bool FFirstPassCompleted = false;
    int32_t FCount = 0;
    TppComponent* FDrillDownComponent = nullptr;
    std::unique_ptr<TStringList> FExpansions;
    int32_t FLastPageCached = 0;
    bool FMainSection = false;
    bool FNewPrintJob = false;
    std::unique_ptr<TppOutlineSettings> FOutlineSettings;
    bool FPageGenerated = false;
    bool FParentPrinterSetup = true;
    TppPrintBehaviorType FPrintBehavior = pbChild;
    TppPrinterDevice* FPrinterDevice = nullptr;
    TppCustomReport* FReport = nullptr;
    int32_t FReportAbsolutePageCount = 0;
    bool FReportCompleted = false;
    bool FReportGenerated = false;
    int32_t FReportPageNo = 1;
    bool FResetPageNo = true;
    int32_t FSaveStopPosition = 0;
    bool FSectionSubReportsOnly = false;
    bool FStartReport = false;
    bool FTraverseAllData = false;
    bool FReleased = false;
};

class TraTppSubReportRTTI : public TraNamedRTTI<TraTppStretchableRTTI, TppSubReport> {
    VELMIRA_CLASS(TraTppSubReportRTTI, TraTppStretchableRTTI)

public:
    TraTppSubReportRTTI();

    TClass RefClass() const override;
    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

void RegisterSubReportClasses();
