#pragma once
// The generation engine: turns a report definition into pages. It walks the
// report's pipelines record by record, generates the bands in a fixed order
// on each page, breaks pages and columns when a band runs out of space,
// keeps the groups in step with the data and saves its state after every
// page, so that any page can be generated again from the page before it.

#include "report/model/ppClass.h"
#include "report/foundation/ppDevice.h"
#include "report/model/ppDB.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class TppCustomBand;

// Raises EPrintError through the main report's error road (the job is
// cancelled and the engine stopped); EAbort when the engine's
// SilentExceptions swallows the error.
[[noreturn]] void ppRaisePrintError(TppCustomReport* aReport, const QString& aMessage);
// The left edge of a column (0-based) from the report's column positions,
// in thousandths of a millimetre: error 43 for an index at or past the
// positions, 42 for a position that is no number.
int32_t ppColumnPosition(TppCustomReport* aReport, int32_t aColumn);

class TppEngine : public TppCustomEngine {
    VELMIRA_CLASS(TppEngine, TppCustomEngine)

public:
    static constexpr int32_t ppBandListCount = 10;

    explicit TppEngine(TComponent* aOwner);
    ~TppEngine() override;
    void BeforeDestruction() override;

    // ---- TppCustomEngine
    bool IsNewPage() override;
    bool GetColumnFinished(int32_t aIndex) override;
    bool GetColumnStarted(int32_t aIndex) override;
    TppBand* GetCurrentBand() override;
    int32_t GetCurrentBandListIndex() override { return FBandListIndex; }
    int32_t GetPageBottom() override;
    int32_t GetPageCount() override;
    int32_t GetPageNo() override;
    bool GetPageStarted() override;
    void SetPageStarted(bool aValue) override;
    void SetColumnFinished(int32_t aIndex, bool aValue) override;
    void SetColumnStarted(int32_t aIndex, bool aValue) override;
    bool CachePage() override;
    void CloseDataPipelines() override;
    void DataTraversalCompleted() override;
    void PageLimitReached() override;
    void Init() override;
    void RequestPage(TppPageRequest* aPageRequest) override;
    void Reset() override;
    void ResetFromPageNo(int32_t aAbsolutePageNo) override;
    void RestorePipelineState() override;
    void SyncData() override;
    void TraverseData() override;

    // ---- TppCacheable
    void SaveToCache(int32_t aCachePageNo) override;
    void RestoreFromCache(int32_t aCachePageNo) override;
    void FreeCache(int32_t aCachePageNo) override;

    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;

    // ---- Columns
    // Places the print position on the current column (1-based); False when
    // the column does not fit on the page.
    bool CalcColumnPosition();
    void StartColumn();
    void EndColumn(bool aEndPage);
    bool GetColumnarReport() const { return FColumnarReport; }
    TppCustomBand* GetDetailBand() const;

    // ---- Pipeline positions
    static void SavePipelineState(TppDataPipeline* aPipeline, TppDataPipelineSaveRec& aRec);
    static void ApplyPipelineState(const TppDataPipelineSaveRec& aRec, TppDataPipeline* aPipeline,
                                   bool aFreeBookmark);

    TppDataPipeline* GetMasterDataPipeline() const { return FMasterDataPipeline; }
    TppDataPipeline* GetDetailDataPipeline() const { return FDetailDataPipeline; }
    // Pipelines of data-aware components that are neither master nor detail.
    const std::vector<TppDataPipeline*>& GetLookupDataPipelines() const { return FLookupDataPipelines; }
    // The master's position when the run's pipelines were opened.
    TppBookmark GetCurrentBookmark() const { return FCurrentBookmark; }
    TppCustomBand* GetLastBand() const { return FLastBand; }
    const std::vector<TppCustomBand*>& GetBandList(int32_t aIndex) const { return FBandLists[aIndex]; }
    int32_t GetLastPageGenerated() const { return FLastPageGenerated; }
    // The first page of the pages generated one after the other up to the
    // current one: a page regenerated from the cache out of order starts a
    // new sequence.
    int32_t GetSequenceStartPage() const { return FSequenceStartPage; }
    bool GetPageComplete() const { return FPageComplete; }
    const TppDataPipelineSaveRec& GetMasterDataPipelineState() const { return FMasterDataPipelineState; }

private:
    // ---- Request and run
    void GeneratePages();
    // The request runs the two passes, or only the first where a run that
    // stopped before the page count was known left no way to a final page.
    void GenerateRequest(TppPageRequest& aRequest);
    // Whether the page about to be made is the stop of the run, or past it,
    // in the pass the run stopped in: a later request of that run stops
    // there and ends as the stopped run did.
    bool ReachesRunStop() const;
    void HoldAtRunStop();
    // Tells the publisher where this run failed or was cancelled.
    void NoteRunStop();
    void StartPass();
    void CheckEndOfPass();
    void InitPageNo();
    void NextPageNo();
    void CheckRequestCompleted();
    // The requested page within 1 and, after the first pass, the page count.
    int32_t ClampedRequest() const;
    void ClampRequest();
    void ClampToCache(bool aAfterPage);
    bool PageListExhausted();
    bool NextPageFromList();
    void SortBands();
    void ChooseLastBand();

    // ---- Page
    void GeneratePage();
    void InitPage();
    void StartPage();
    void GenerateBands(int32_t aPhase, int32_t aBandIndex);
    void GenerateBandList(int32_t aListIndex, int32_t aIndex, bool aKeepIndex);
    bool BandStartsPage(TppCustomBand* aBand);
    // A title or page header that finds no room on a page where nothing has
    // printed yet: after four such pages in a row the run stops.
    void CheckPageStartRoom(TppCustomBand* aBand);
    void GenerateGroupFooters();
    void EndPage();
    void UpdatePage();
    void AdjustLastPage();
    void CalcDrawPage();
    void SavePageState();

    // ---- Data
    void OpenDataPipelines();
    void OpenDataPipeline(TppDataPipeline* aPipeline);
    void ReleasePipelines();
    void FindLookupPipelines();
    void ReleaseLookupPipelines();
    void ReleaseStartBookmark(TppBookmark& aBookmark);
    bool SectionKeepsGroupPageCounts();
    bool HasData();
    void HandleNoData();
    void NextRecord();
    void NextMasterDetailRecord();
    void PriorRecord();
    void DetectGroupBreaks(TppDataPipeline* aPipeline);
    void ForceGroupBreaks();
    void DoOnTraversal();
    void InitGroups();
    void CheckGroupOrphans(TppCustomBand* aBand);
    void CheckKeepTogether(TppCustomBand* aBand);
    void UpdateGroupPageCounts();
    void ReleaseSavedStates();
    void FreeBookmark(TppDataPipeline* aPipeline, TppDataPipelineSaveRec& aRec);
    void RestoreRequestPositions(TppCustomReport* aReport);
    bool TitleOnOwnPage();
    void GenerateSummary();

    int32_t FBandIndex = 0;
    int32_t FBandListIndex = 0;
    bool FAllColumnsStarted = false;
    bool FColumnComplete = false;
    bool FColumnarReport = false;
    int32_t FColumnStartPosition = 0;
    TppCustomBand* FCurrentBand = nullptr;
    TppDataPipeline* FDetailDataPipeline = nullptr;
    TppDataPipeline* FMasterDataPipeline = nullptr;
    std::vector<TppDataPipeline*> FLookupDataPipelines;
    TppBookmark FCurrentBookmark = 0;
    // The position the last opening took, the run's start once Init takes it.
    TppBookmark FNewCurrentBookmark = 0;
    bool FFirstPassEnded = false;
    bool FFirstPassStarted = false;
    TppCustomBand* FLastBand = nullptr;
    int32_t FLastPageGenerated = 0;
    int32_t FPagesWithoutRoom = 0;
    int32_t FSequenceStartPage = 0;
    bool FMainReportStarted = false;
    bool FMasterDetailReport = false;
    int32_t FMinGroupNo = 0;
    bool FPageComplete = false;
    int32_t FPageListIndex = 0;
    TppPageRequest* FPageRequest = nullptr;
    bool FSecondPassStarted = false;
    bool FSecondPassCompleted = false;
    bool FTraversedDetail = false;
    bool FTraversedMaster = false;
    bool FOwnPageStarted = false;
    TppDataPipelineSaveRec FMasterDataPipelineState;
    TppDataPipelineSaveRec FDetailDataPipelineState;
    TppDataPipelineSaveRec FRestoreMasterDataPipelineState;
    TppDataPipelineSaveRec FRestoreDetailDataPipelineState;
    bool FDataPipelineStatesRead = false;
    bool FDataPipelineStatesSaved = false;
    std::vector<TppCustomBand*> FBandLists[ppBandListCount];
    std::vector<bool> FColumnStarted;
    std::vector<bool> FColumnFinished;
    int32_t FEndofColumnBottom = 0;
    // Two threads never generate at once: the first takes the engine, the
    // second's request is ignored.
    std::atomic<std::thread::id> FGeneratingThread;
    // The main report's outer request: where an earlier run of it stopped,
    // and whether this request stopped there.
    TppRunStop FRunStop;
    bool FHeldAtRunStop = false;
};

// Phases of a page: the index of the band list being generated.
enum : int32_t {
    ppblPageStyle = 0,
    ppblPageHeader = 1,
    ppblTitle = 2,
    ppblColumnHeader = 3,
    ppblGroupHeader = 4,
    ppblDetail = 5,
    ppblGroupFooter = 6,
    ppblSummary = 7,
    ppblColumnFooter = 8,
    ppblPageFooter = 9
};
