/*
 * Generates a report page by page from a page request and the positions of its data pipelines.
 * RequestPage admits a request and GeneratePages loops over its pages. GeneratePage takes up the
 * state left by the page before, prints the page start, runs group headers, detail and group
 * footers in turn, and closes through GenerateSummary and EndPage. FBandListIndex and FBandIndex
 * are the resume point, FPageComplete and FColumnComplete end the loops, and the print conditions
 * tell bands why they generate. State must be saved before data is stepped back for footers,
 * because the saved position is where the next page goes on.
 */
#include "report/engine/ppEngine.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppUtils.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/engine/ppReport.h"
#include "report/engine/ppSubRpt.h"
#include "report/model/ppBands.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

// Does not return: without a main report it throws at once, otherwise the main report takes the
// message and Abort unwinds the run. Callers depend on this; ppColumnPosition reads the list entry
// straight after its range check.
void ppRaisePrintError(TppCustomReport* aReport, const QString& aMessage)
{
    TppCustomReport* main = aReport ? aReport->GetMainReport() : nullptr;
    if (!main)
        throw EPrintError(aMessage);
    main->RaisePrintError(aMessage);
    // Swallowed: the engine is stopped, and the run unwinds without a message.
    Abort();
}

// Turns the text of a 0-based column's position into thousandths of a millimetre, using the
// report's units and printer. A column without an entry, or an entry that is no number, raises a
// print error. Messages count from 1, so aColumn 2 is reported as column 3.
int32_t ppColumnPosition(TppCustomReport* aReport, int32_t aColumn)
{
    TStringList* positions = aReport->GetColumnPositions();
    const int32_t count = positions ? positions->GetCount() : 0;
    // Widened before adding 1, so even the largest column index cannot overflow; the text is built
    // before the range check because both errors need it.
    const QString columnNo = QString::number(static_cast<int64_t>(aColumn) + 1);
    if (aColumn < 0 || aColumn >= count)
        ppRaisePrintError(aReport, ppLoadStr(43).replace(QStringLiteral("<columnno>"), columnNo) + u'.');
    double value = 0;
    if (!TryStrToFloat(positions->GetStrings(aColumn).trimmed(), value, ppFormatSettings()))
        ppRaisePrintError(aReport, ppLoadStr(42).replace(QStringLiteral("<columnno>"), columnNo) + u'.');
    return ppToMMThousandths(static_cast<float>(value), aReport->GetUnits(), pprtHorizontal, aReport->GetPrinter());
}

namespace {

// Length of a page record: the last field, the print rectangle's bottom, starts at 84 and takes 4
// bytes, giving 88. SaveToCache, RestoreFromCache and FreeCache share the offsets, so a change to
// the layout has to be made in all three and here.
constexpr int32_t ppEngineRecordSize = 88;

// Writes one pipeline position as 16 bytes: four flags, then the bookmark at +4, the traversal
// count at +8 and the record number at +12. The master's block starts at 36 and the detail's at
// 52, so they fill bytes 36 to 67 and the space used follows at 68.
void PutSaveRec(uint8_t* aRecord, int aOffset, const TppDataPipelineSaveRec& aRec)
{
    ppPutRecordFlag(aRecord, aOffset, aRec.FNoRecords);
    ppPutRecordFlag(aRecord, aOffset + 1, aRec.FLastRecord);
    ppPutRecordFlag(aRecord, aOffset + 2, aRec.FFirstRecord);
    ppPutRecordFlag(aRecord, aOffset + 3, aRec.FBookmarked);
    // Bookmarks are the pipeline's handles, within 32 bits.
    const uint32_t bookmark = static_cast<uint32_t>(aRec.FBookmark);
    std::memcpy(aRecord + aOffset + 4, &bookmark, 4);
    ppPutRecordInt(aRecord, aOffset + 8, aRec.FTraversalCount);
    ppPutRecordInt(aRecord, aOffset + 12, aRec.FRecordNo);
}

// Reads back the block PutSaveRec wrote. The result holds a copy of the bookmark handle while the
// cached record still owns it, so it must not be freed just because it was read.
TppDataPipelineSaveRec GetSaveRec(const uint8_t* aRecord, int aOffset)
{
    TppDataPipelineSaveRec rec;
    rec.FNoRecords = aRecord[aOffset] != 0;
    rec.FLastRecord = aRecord[aOffset + 1] != 0;
    rec.FFirstRecord = aRecord[aOffset + 2] != 0;
    rec.FBookmarked = aRecord[aOffset + 3] != 0;
    uint32_t bookmark = 0;
    std::memcpy(&bookmark, aRecord + aOffset + 4, 4);
    rec.FBookmark = static_cast<TppBookmark>(bookmark);
    rec.FTraversalCount = ppGetRecordInt(aRecord, aOffset + 8);
    rec.FRecordNo = ppGetRecordInt(aRecord, aOffset + 12);
    return rec;
}

bool IsGroupHeader(TppBand* aBand)
{
    return aBand && aBand->GetBandType() == btGroupHeader;
}

bool IsGroupBand(TppBand* aBand)
{
    return aBand && (aBand->GetBandType() == btGroupHeader || aBand->GetBandType() == btGroupFooter);
}

} // namespace

VELMIRA_CLASS_INFO(TppEngine, table) {}

TppEngine::TppEngine(TComponent* aOwner) : TppCustomEngine(aOwner)
{
    // A pipeline that closes invalidates the positions held in it.
    TppEvents events = GetEventNotifies();
    events.Include(static_cast<uint8_t>(ppevBeforeClose));
    SetEventNotifies(events);
    SetCacheRecordSize(ppEngineRecordSize);
    Reset();
}

TppEngine::~TppEngine()
{
    // A repeat of the call in BeforeDestruction finds null pipelines, zero bookmarks and an empty
    // lookup list, so nothing is released twice.
    ReleasePipelines();
}

void TppEngine::BeforeDestruction()
{
    ReleasePipelines();
    inherited::BeforeDestruction();
}

// ---------------------------------------------------------------------------
// Answers to the report and bands

bool TppEngine::IsNewPage()
{
    // Tells whether the current page is being made for the first time. That holds for a main
    // report that caches no pages and for a two-pass report outside its first pass; otherwise the
    // page must directly follow the last cached one. With 3 pages cached, page 4 is new and page 2
    // is not.
    TppCustomReport* report = GetReport();
    if (!report || !GetPrinting())
        return false;
    auto* main = dynamic_cast<TppReport*>(report->GetMainReport());
    if ((main && !main->GetCachePages()) ||
        (report->GetPassSetting() == psTwoPass && !GetState().Contains(esFirstPass)))
        return true;
    DoOnGetLastPageCached();
    return GetLastPageCached() + 1 == GetAbsolutePageNo();
}

bool TppEngine::CachePage()
{
    // Decides whether SavePageState writes a record. Page 0 stands for the start of the run and is
    // written each time; later pages are written just once. With 5 pages cached, page 6 is written
    // and page 5 is left as it is.
    DoOnGetLastPageCached();
    return GetAbsolutePageNo() == 0 || GetAbsolutePageNo() > GetLastPageCached();
}

TppBand* TppEngine::GetCurrentBand()
{
    return FCurrentBand;
}

TppCustomBand* TppEngine::GetDetailBand() const
{
    // Null until SortBands has filled the lists, and also when the report has no band that prints
    // on traversal.
    return FBandLists[ppblDetail].empty() ? nullptr : FBandLists[ppblDetail].front();
}

bool TppEngine::GetPageStarted()
{
    // A subreport's page counts as started as soon as its parent's has, and the question climbs
    // the whole chain of parents.
    if (FOwnPageStarted)
        return true;
    TppCustomReport* parent = GetReport() ? GetReport()->GetParentReport() : nullptr;
    return parent && parent->GetEngine() && parent->GetEngine()->GetPageStarted();
}

void TppEngine::SetPageStarted(bool aValue)
{
    FOwnPageStarted = aValue;
    inherited::SetPageStarted(aValue);
    TppCustomReport* parent = GetReport() ? GetReport()->GetParentReport() : nullptr;
    TppCustomEngine* parentEngine = parent ? parent->GetEngine() : nullptr;
    // Clearing stays with this engine, while setting climbs to the parent. The parent is left
    // alone while it prints its page or column headers or a reprinted group header, since a
    // subreport inside those does not begin the body of the page.
    if (!aValue || !parentEngine)
        return;
    const int32_t phase = parentEngine->GetCurrentBandListIndex();
    TppBand* band = parentEngine->GetCurrentBand();
    const bool reprintedHeader = phase == ppblGroupHeader && IsGroupHeader(band) && band->GetGroup() &&
                                 band->GetGroup()->GetReprintOnSubsequentPage();
    if ((phase < ppblPageHeader || phase > ppblColumnHeader) && !reprintedHeader)
        parentEngine->SetPageStarted(true);
}

int32_t TppEngine::GetPageNo()
{
    TppGroup* control = GetControlGroup();
    // The control group, chosen by InitGroups, numbers the pages while printing. A title on its
    // own page comes before that group's pages and therefore takes the absolute number.
    if (control && GetPrinting() && !TitleOnOwnPage())
        return control->GetPageNo();
    return GetAbsolutePageNo();
}

int32_t TppEngine::GetPageCount()
{
    TppGroup* control = GetControlGroup();
    if (TitleOnOwnPage())
        return control ? GetAbsolutePageNo() : GetAbsolutePageCount();
    if (control && GetPrinting())
        return control->GetPageCount();
    return GetAbsolutePageCount();
}

bool TppEngine::TitleOnOwnPage()
{
    // True just for page 1, and then when a title band exists whose NewPage property is set. The
    // property is read by name because the band is held through its base type.
    if (GetAbsolutePageNo() != 1 || !GetReport())
        return false;
    TppBand* title = GetReport()->GetBand(btTitle);
    return title && ppGetOrdProp(title, QStringLiteral("NewPage")) != 0;
}

// The lowest position the body may reach: page height less bottom margin, less the footers still
// to print below. With a height of 297000, a margin of 10000, a column footer of 5000 and a page
// footer of 12000, the result is 270000 thousandths of a millimetre.
int32_t TppEngine::GetPageBottom()
{
    TppCustomReport* report = GetReport();
    if (!report)
        throw EPrintError(QStringLiteral("TppEngine.GetPageBottom: No Report assigned to this engine."));
    TppPageDef* pageDef = GetPage()->GetPageDef();
    int32_t bottom = pageDef->GetmmHeight() - pageDef->GetmmMarginBottom();
    // Column footers keep their room until the phase passes ppblSummary or the page is complete.
    // GenerateSummary prints under the phase ppblColumnFooter, so the summary may use that room.
    if (FBandListIndex <= ppblSummary && !FPageComplete)
        for (TppCustomBand* band : FBandLists[ppblColumnFooter])
            if (band->GetVisible())
                bottom -= band->GetmmHeight();
    const bool summary = GetState().Contains(esPrintingSummary);
    for (TppCustomBand* band : FBandLists[ppblPageFooter]) {
        if (!band->GetVisible())
            continue;
        // While the summary prints, the page summary band and footers that skip the last page do
        // not hold back space, which lets the summary run down into it.
        if (summary && band->GetBandType() == btPageSummary)
            continue;
        auto* footer = dynamic_cast<TppFooterBand*>(band);
        if (summary && footer && !footer->GetPrintOnLastPage())
            continue;
        bottom -= band->GetmmHeight();
    }
    return bottom;
}

// The four accessors for column flags accept any index: outside the range a read gives false and a
// write is ignored. Init sizes the arrays for left-to-right reports and leaves them empty for
// others, so callers need not ask which kind they have.
bool TppEngine::GetColumnStarted(int32_t aIndex)
{
    return aIndex >= 0 && aIndex < static_cast<int32_t>(FColumnStarted.size()) && FColumnStarted[aIndex];
}

void TppEngine::SetColumnStarted(int32_t aIndex, bool aValue)
{
    if (aIndex >= 0 && aIndex < static_cast<int32_t>(FColumnStarted.size()))
        FColumnStarted[aIndex] = aValue;
}

bool TppEngine::GetColumnFinished(int32_t aIndex)
{
    return aIndex >= 0 && aIndex < static_cast<int32_t>(FColumnFinished.size()) && FColumnFinished[aIndex];
}

void TppEngine::SetColumnFinished(int32_t aIndex, bool aValue)
{
    if (aIndex >= 0 && aIndex < static_cast<int32_t>(FColumnFinished.size()))
        FColumnFinished[aIndex] = aValue;
}

void TppEngine::DataTraversalCompleted()
{
    // Puts the engine into the state TraverseData reaches at the end of the data, without moving a
    // pipeline. The end-of-report and end-of-group conditions let the closing bands print.
    SetAllDataTraversed(true);
    PCInclude({pppcEndOfReport, pppcEndOfGroup});
}

void TppEngine::PageLimitReached()
{
    // Ends the report early. With the last band also marked as generated, EndPage can complete the
    // first pass and NextPageNo finishes a request for all pages.
    DataTraversalCompleted();
    SetLastBandGenerated(true);
}

// Returns the engine to its state before a run and is ignored while printing. Emptying the state
// drops esInitialized, so the next Init runs in full, and clearing FMainReportStarted makes it
// announce the opening of the pipelines again.
void TppEngine::Reset()
{
    if (GetPrinting())
        return;
    GetPage()->FreeDrawCommands();
    SetAbsolutePageNo(0);
    SetAbsolutePageCount(0);
    SetState({});
    SetPrintCondition({});
    FMainReportStarted = false;
    SetFirstPassCompleted(false);
    FFirstPassStarted = false;
    FFirstPassEnded = false;
    FSecondPassStarted = false;
    FSecondPassCompleted = false;
    TppCustomReport* report = GetReport();
    // The code module is told of the end just for a top-level report that is not printing as a
    // subreport.
    if (report && !report->GetParentReport() && !report->GetPrintingAsSubReport())
        report->TriggerCodeModuleAfterPrint();
}

void TppEngine::ResetFromPageNo(int32_t aAbsolutePageNo)
{
    // With a page number, the engine state stays and the page count falls back to that page, so
    // generation can go on from there. With 0 the state is emptied, esInitialized included, and
    // the next Init starts from nothing.
    if (aAbsolutePageNo != 0) {
        SetAbsolutePageCount(aAbsolutePageNo);
    } else {
        SetAbsolutePageNo(0);
        SetAbsolutePageCount(0);
        SetState({});
        SetPrintCondition({});
    }
    GetPage()->FreeDrawCommands();
    SetFirstPassCompleted(false);
    FFirstPassEnded = false;
    FSecondPassStarted = false;
}

// ---------------------------------------------------------------------------
// Page request

void TppEngine::RequestPage(TppPageRequest* aPageRequest)
{
    // Test and set in one step: a second thread never generates beside the
    // first; its request is ignored.
    const std::thread::id self = std::this_thread::get_id();
    // A default id stands for no thread. The exchange succeeds when nobody is generating; when it
    // fails, it puts the owner's id in this variable, which the test below uses to tell a nested
    // request from one on another thread.
    std::thread::id generating;
    const bool outer = FGeneratingThread.compare_exchange_strong(generating, self);
    // On the generating thread a request made while a page is delivered is
    // ignored, unless the printing flag was let go to have further pages
    // made first (a search that runs as the first page arrives does so).
    // That request is served inside the running one, which then goes on
    // with its own request and the positions it is to restore.
    if (!outer && (generating != self || GetPrinting()))
        return;
    // Undoes the request on each way out, exceptions included. A nested request hands the outer
    // one its request pointer and saved positions back, and the thread mark is cleared just by the
    // outermost, so other threads stay out until everything has unwound.
    struct TBusy {
        TppEngine* Engine;
        bool Outer;
        TppPageRequest* Request;
        TppDataPipelineSaveRec MasterState;
        TppDataPipelineSaveRec DetailState;
        ~TBusy()
        {
            Engine->SetPrinting(false);
            Engine->FPageRequest = Request;
            Engine->FRestoreMasterDataPipelineState = MasterState;
            Engine->FRestoreDetailDataPipelineState = DetailState;
            if (Outer)
                Engine->FGeneratingThread = std::thread::id();
        }
    } busy{this, outer, FPageRequest, FRestoreMasterDataPipelineState, FRestoreDetailDataPipelineState};
    SetPrinting(true);
    // Generation works on its own copy, because GenerateRequest changes the page setting and
    // PageListExhausted the page number; the caller's request object keeps its values.
    TppPageRequest request;
    request.Assign(aPageRequest);
    FPageRequest = &request;
    TppCustomReport* report = GetReport();
    // The stop left by an earlier run is read once by the outermost request; nested requests obey
    // the same one. A report with a parent gets an empty stop, which holds nothing back.
    if (outer) {
        FRunStop = report->GetParentReport() ? TppRunStop{} : report->GetPublisher()->GetRunStop();
        FHeldAtRunStop = false;
    }
    // Remembers where the data stands before generation moves it, so that RestoreRequestPositions
    // can put it back. Before the first opening the engine has no master pipeline yet, so the
    // report's own is used.
    SavePipelineState(FMasterDataPipeline ? FMasterDataPipeline : report->GetDataPipeline(),
                      FRestoreMasterDataPipelineState);
    SavePipelineState(FDetailDataPipeline, FRestoreDetailDataPipelineState);
    try {
        GenerateRequest(request);
    } catch (...) {
        if (outer)
            NoteRunStop();
        RestoreRequestPositions(report);
        throw;
    }
    // A cancelled request records where it stopped. One that was held at an earlier stop did not
    // get further, so the recorded stop is left as it is.
    if (outer && !FHeldAtRunStop && GetStopPrinting())
        NoteRunStop();
    RestoreRequestPositions(report);
    // The devices still waiting for pages this request could not make hear
    // of the end as they did of the stopped run's.
    if (outer && FHeldAtRunStop)
        report->GetPublisher()->CancelJob();
}

void TppEngine::GenerateRequest(TppPageRequest& aRequest)
{
    TppCustomReport* report = GetReport();
    // One loop is enough for a one-pass report, a subreport, or a report whose first pass is done.
    // Otherwise the first pass must run to the end before final pages can know the page count.
    if (report->GetPassSetting() != psTwoPass || report->GetParentReport() ||
        (GetState().Contains(esInitialized) && GetFirstPassCompleted())) {
        GeneratePages();
        return;
    }
    if (FRunStop.PageNo > 0 && !FRunStop.CountKnown) {
        // The first pass would reach the stop again before it knew the page
        // count: it makes the page asked for, preliminary, and no final page
        // comes.
        GeneratePages();
        HoldAtRunStop();
        return;
    }
    // Runs the first pass over all pages, then serves the real request. If page 3 of an uncounted
    // two-pass report is asked for, the first loop goes from page 1 to the end and the second
    // makes page 3 with the count known. A stop during the first loop drops the second.
    const TppPageSettingType setting = aRequest.GetPageSetting();
    aRequest.SetPageSetting(psAll);
    GeneratePages();
    aRequest.SetPageSetting(setting);
    if (!GetStopPrinting())
        GeneratePages();
}

bool TppEngine::ReachesRunStop() const
{
    // A stop holds just the pass it was noted in. One noted at page 4 of a first pass lets pages 1
    // to 3 through and holds from page 4, but does not apply once the count is known. Page number
    // 0 means there is no stop.
    const bool secondPass = GetReport()->GetPassSetting() != psOnePass && GetFirstPassCompleted();
    return FRunStop.PageNo > 0 && GetAbsolutePageNo() >= FRunStop.PageNo && secondPass == FRunStop.CountKnown;
}

void TppEngine::HoldAtRunStop()
{
    FHeldAtRunStop = true;
    SetStopPrinting(true);
}

void TppEngine::NoteRunStop()
{
    // Stores the first unfinished page and whether the page count was known. A run cancelled in
    // the middle of page 6 notes 6, and one cancelled after completing its request with page 6
    // notes 7. The minimum is 1, since page 0 is the state before any page.
    TppCustomReport* report = GetReport();
    if (report->GetParentReport())
        return;
    const bool counted = report->GetPassSetting() != psOnePass && GetFirstPassCompleted();
    // The first page the run did not finish: a cancel may come after the page
    // it made last, at the end of its request.
    const int32_t unfinished = GetAbsolutePageNo() + (GetGenerateCompleted() ? 1 : 0);
    report->GetPublisher()->SetRunStop({std::max(unfinished, 1), counted});
}

void TppEngine::RestoreRequestPositions(TppCustomReport* aReport)
{
    // Puts the pipelines back where they stood before the request and frees the bookmarks taken
    // for it. The records are emptied afterwards so that no freed handle is left in them. If a
    // pipeline was closed meanwhile, EventNotify has already emptied them.
    ApplyPipelineState(FRestoreMasterDataPipelineState,
                       FMasterDataPipeline ? FMasterDataPipeline : aReport->GetDataPipeline(), true);
    ApplyPipelineState(FRestoreDetailDataPipelineState, FDetailDataPipeline, true);
    FRestoreMasterDataPipelineState = {};
    FRestoreDetailDataPipelineState = {};
}

void TppEngine::GeneratePages()
{
    // These flags are cleared before Init, because Init may set them again: HandleNoData can
    // complete the request, and InitPageNo does so for a list without a usable page. In both cases
    // the loop below does not run.
    SetGenerateCompleted(false);
    SetStopPrinting(false);
    SetLastBandGenerated(false);
    Init();
    TppCustomReport* report = GetReport();
    report->DoOnBeforeGenerate();
    InitPageNo();
    while (!GetGenerateCompleted() && !GetStopPrinting()) {
        // Tested before the page begins, so the page at the stop is not generated at all.
        if (ReachesRunStop()) {
            HoldAtRunStop();
            break;
        }
        SetSpaceUsed(0);
        StartPass();
        GeneratePage();
        // The end of a pass is recognised by comparing the current page with the page count, so
        // this has to come before NextPageNo changes the current page.
        CheckEndOfPass();
        NextPageNo();
        report->ProcessMessages();
    }
}

void TppEngine::StartPass()
{
    // The pass is worked out afresh for each page from whether the first pass is complete. A
    // one-pass report stays in esFirstPass even then. The started flags make each pass announce
    // itself once per run.
    ESExclude({esFirstPass, esSecondPass});
    TppCustomReport* report = GetReport();
    const bool second = report->GetPassSetting() != psOnePass && GetFirstPassCompleted();
    ESInclude({second ? esSecondPass : esFirstPass});
    if (!second && !FFirstPassStarted) {
        FFirstPassStarted = true;
        report->DoOnStartFirstPass();
    } else if (second && !FSecondPassStarted) {
        FSecondPassStarted = true;
        report->DoOnStartSecondPass();
    }
}

void TppEngine::CheckEndOfPass()
{
    // Called after each page, but acts just on the last one once the count is final. EndPage
    // completes the first pass while esFirstPass is still set, so the first branch catches that
    // page; StartPass then switches to the second pass for the next one.
    if (!GetFirstPassCompleted() || GetAbsolutePageNo() != GetAbsolutePageCount())
        return;
    TppCustomReport* report = GetReport();
    if (GetState().Contains(esFirstPass) && !FFirstPassEnded) {
        FFirstPassEnded = true;
        ESExclude({esFirstPass});
        report->DoOnEndFirstPass();
    } else if (GetState().Contains(esSecondPass) && !FSecondPassCompleted) {
        FSecondPassCompleted = true;
        ESExclude({esSecondPass});
        report->DoOnEndSecondPass();
    }
}

// ---- Page numbers of a request

int32_t TppEngine::ClampedRequest() const
{
    // The page asked for, within what is known. With 10 pages counted, 12 becomes 10; before the
    // count is known 12 stays, since the page may still come. Zero and negative numbers become 1.
    int32_t requested = FPageRequest->GetPageRequested();
    if (GetFirstPassCompleted() && requested > GetAbsolutePageCount())
        requested = GetAbsolutePageCount();
    return std::max(requested, 1);
}

void TppEngine::ClampRequest()
{
    SetAbsolutePageNo(ClampedRequest());
}

void TppEngine::ClampToCache(bool aAfterPage)
{
    // A page is resumed from the state left by the one before, so generation cannot jump beyond
    // the first uncached page. With 3 pages cached, a request for page 9 begins at page 4. After a
    // page, once the count is known, the last cached page is taken instead.
    const int32_t next = GetLastPageCached() + 1;
    if (GetAbsolutePageNo() <= next)
        return;
    SetAbsolutePageNo(aAfterPage && GetFirstPassCompleted() ? GetLastPageCached() : next);
}

bool TppEngine::PageListExhausted()
{
    // Tests the current entry as well as the end of the list: text that is no number, a page below
    // 1 and a page beyond the known count also give true. The page read is stored in the request
    // on the way, or 0 when the text could not be read.
    TStrings* list = FPageRequest->GetPageList();
    if (!list || FPageListIndex >= list->GetCount())
        return true;
    bool ok = false;
    const int32_t page = list->GetStrings(FPageListIndex).trimmed().toInt(&ok);
    FPageRequest->SetPageRequested(ok ? page : 0);
    return !ok || page <= 0 || (GetFirstPassCompleted() && page > GetAbsolutePageCount());
}

bool TppEngine::NextPageFromList()
{
    TStrings* list = FPageRequest->GetPageList();
    if (!list)
        return false;
    // Skips entries that cannot be served. In a list of 2, x and 5, the step from 2 passes over x
    // and lands on 5.
    while (++FPageListIndex < list->GetCount())
        if (!PageListExhausted())
            return true;
    return false;
}

void TppEngine::InitPageNo()
{
    // The last cached page is read anew before any page number is chosen, since ClampToCache at
    // the end relies on it.
    DoOnGetLastPageCached();
    const int32_t requested = FPageRequest->GetPageRequested();
    if (requested < GetAbsolutePageNo())
        SendEventNotify(this, ppevPageRequestBackward, nullptr);
    switch (FPageRequest->GetPageSetting()) {
    case psAll:
        // An increment of -1 starts a request for all pages at the page asked for; any other value
        // starts at page 1.
        SetAbsolutePageNo(FPageRequest->GetPageIncrement() == -1 ? std::max(requested, 1) : 1);
        break;
    case psPageList:
        FPageListIndex = 0;
        if (PageListExhausted() && !NextPageFromList()) {
            SetGenerateCompleted(true);
            return;
        }
        SetAbsolutePageNo(FPageRequest->GetPageRequested());
        break;
    case psSinglePage:
    case psIncremental:
        // Starts at the page asked for, which ClampToCache may pull back. With 3 pages cached and
        // page 9 wanted, the loop begins at 4 and NextPageNo walks it up to 9.
        ClampRequest();
        break;
    case psFirstPage:
        SetAbsolutePageNo(1);
        break;
    case psLastPage:
        // With the count known the last page is generated directly; otherwise the search begins at
        // the first uncached page.
        SetAbsolutePageNo(GetFirstPassCompleted() ? GetAbsolutePageCount() : GetLastPageCached() + 1);
        break;
    case psPageRange:
    case psNone:
        break;
    }
    ClampToCache(false);
}

void TppEngine::NextPageNo()
{
    // CheckRequestCompleted may have finished the request while the page was being sent. The page
    // number then stays on that page, which NoteRunStop counts on.
    if (GetGenerateCompleted())
        return;
    DoOnGetLastPageCached();
    const int32_t requested = FPageRequest->GetPageRequested();
    const int32_t page = GetAbsolutePageNo();
    switch (FPageRequest->GetPageSetting()) {
    case psAll:
        if (GetLastBandGenerated())
            SetGenerateCompleted(true);
        else
            SetAbsolutePageNo(page + 1);
        break;
    case psPageList:
        // Pages before the listed one are walked through on the way, so the number rises by one
        // until it reaches the entry and then jumps to the next usable one.
        if (page < requested) {
            SetAbsolutePageNo(page + 1);
        } else if (NextPageFromList()) {
            SetAbsolutePageNo(FPageRequest->GetPageRequested());
        } else {
            SetGenerateCompleted(true);
        }
        break;
    case psSinglePage:
        if (requested < page)
            SendEventNotify(this, ppevPageRequestBackward, nullptr);
        // Reaching the page is not enough, it must also have been drawn. If page 9 is asked for
        // and the data ends on page 7, page 7 may have passed undrawn as not the page wanted. The
        // count is now 7, so the clamped request is 7 and that page is made once more, this time
        // drawn.
        if (page >= ClampedRequest())
            SetGenerateCompleted(GetDrawPage());
        if (!GetGenerateCompleted())
            page >= ClampedRequest() ? ClampRequest() : SetAbsolutePageNo(page + 1);
        break;
    case psFirstPage:
        SetGenerateCompleted(true);
        break;
    case psLastPage:
        // The last page is found undrawn, then drawn again from the cache.
        if (GetLastBandGenerated())
            SetGenerateCompleted(GetDrawPage());
        if (!GetGenerateCompleted())
            SetAbsolutePageNo(GetLastBandGenerated() ? GetAbsolutePageCount() : page + 1);
        break;
    case psIncremental:
        // The increment is the number of pages: asked for page 5 with an increment of 3, the
        // request ends after page 7, or earlier if the report does.
        if (GetLastBandGenerated() || page >= requested + FPageRequest->GetPageIncrement() - 1)
            SetGenerateCompleted(true);
        else
            SetAbsolutePageNo(page + 1);
        break;
    case psPageRange:
    case psNone:
        break;
    }
    if (!GetGenerateCompleted())
        ClampToCache(true);
}

// Called from EndPage before DoAfterSendPage, so completion is already known there. Page lists are
// left to NextPageNo, which knows whether further entries follow.
void TppEngine::CheckRequestCompleted()
{
    const int32_t page = GetAbsolutePageNo();
    const int32_t requested = FPageRequest->GetPageRequested();
    bool completed = false;
    switch (FPageRequest->GetPageSetting()) {
    case psAll:
    case psLastPage:
        // An undrawn last page, such as one made just to count pages in the first pass, does not
        // complete the request.
        completed = GetLastBandGenerated() && GetDrawPage() && page == GetAbsolutePageCount();
        break;
    case psPageList:
        completed = false;
        break;
    case psSinglePage:
        completed = page >= ClampedRequest() && GetDrawPage();
        break;
    case psFirstPage:
        completed = page >= 1 && GetDrawPage();
        break;
    case psIncremental:
        // The same bound as in NextPageNo, written the other way round: 5 + 3 equals 7 + 1, so
        // page 7 is the last.
        completed = GetDrawPage() && requested + FPageRequest->GetPageIncrement() == page + 1;
        break;
    case psPageRange:
    case psNone:
        break;
    }
    if (completed)
        SetGenerateCompleted(true);
}

// ---------------------------------------------------------------------------
// Initialisation

void TppEngine::Init()
{
    TppCustomReport* report = GetReport();
    // Runs before each page loop, but the set-up below happens once per run. An engine that is
    // already initialised just checks whether its data has gone empty since.
    if (GetState().Contains(esInitialized)) {
        if (!HasData()) {
            if (FMasterDataPipeline)
                FMasterDataPipeline->UpdateState();
            if (!report->GetNoDataBehaviors().Contains(ndBlankReport))
                HandleNoData();
        }
        return;
    }
    const bool mainReport = !report->GetParentReport();
    // FMainReportStarted keeps the announcements around opening to the first initialisation; Reset
    // clears it for the next run.
    if (mainReport && !FMainReportStarted) {
        SendEventNotify(this, ppevBeforeOpenDataPipelines, nullptr);
        report->TriggerCodeModuleBeforePrint();
    }
    OpenDataPipelines();
    if (GetStopPrinting() && FMasterDataPipeline)
        FMasterDataPipeline->IncludeState({ppdaNoRecords});
    if (mainReport && !FMainReportStarted) {
        report->StartOfMainReport();
        FMainReportStarted = true;
        SendEventNotify(this, ppevAfterOpenDataPipelines, nullptr);
    }
    report->StartOfParentReport();
    SetPrintCondition({});
    SetState({});
    // The old cache has to be let go before the new run's start bookmark moves into
    // FCurrentBookmark, because freeing the cache releases the bookmark held there.
    DoOnResetCache();
    // Freeing the old cache let the previous run's start go; this run's is
    // the opening's.
    FCurrentBookmark = FNewCurrentBookmark;
    FNewCurrentBookmark = 0;
    FFirstPassStarted = false;
    FFirstPassEnded = false;
    FSecondPassStarted = false;
    FSecondPassCompleted = false;
    SetFirstPassCompleted(false);
    SetSpaceUsed(0);
    SetAllDataTraversed(false);
    FTraversedMaster = false;
    FTraversedDetail = false;
    SetAdvanceRecord(false);
    SetCalcsOutOfSync(false);
    FAllColumnsStarted = false;
    FMasterDetailReport = FMasterDataPipeline && FDetailDataPipeline;
    if (!HasData() && !report->GetNoDataBehaviors().Contains(ndBlankReport))
        HandleNoData();
    // The data stands on the first record, but nothing has been calculated for it. This flag
    // together with the two traversal flags makes the first page's SyncData announce that record
    // without moving past it.
    SetCalcsOutOfSync(true);
    FTraversedMaster = FMasterDataPipeline != nullptr;
    FTraversedDetail = FDetailDataPipeline != nullptr;
    SetPageStarted(false);
    InitGroups();
    SortBands();
    for (int32_t i = 0; i < report->GetBandCount(); ++i)
        report->GetTheBand(i)->Init();
    PCInclude({pppcStartOfGroup});
    TppCustomReport* main = report->GetMainReport();
    // A subreport takes the main report's time, so all parts of one document show the same print
    // time.
    SetPrintDateTime(main && main != report && main->GetEngine() ? main->GetEngine()->GetPrintDateTime()
                                                                   : Now());
    ESInclude({esInitialized, esFirstPass});
    SetReportBandCount(0);
    SetPageBandCount(0);
    SetAbsolutePageNo(0);
    SetAbsolutePageCount(0);
    TppCustomBand* detail = GetDetailBand();
    auto* detailBand = dynamic_cast<TppDetailBand*>(detail);
    // Just top-to-bottom columns are run by this engine, through StartColumn and EndColumn.
    // Left-to-right reports of two or more columns get a started and a finished flag per column
    // below, for at most 10000 columns.
    FColumnarReport = report->GetColumns() >= 2 && detailBand && detailBand->GetColumnTraversal() == ctTopToBottom;
    PCInclude({pppcStartOfReport});
    FBandListIndex = ppblTitle;
    FBandIndex = 0;
    // Saves the starting state while the page number is still 0. Page 1 is resumed from it, so
    // whatever it needs has to be set before this line.
    SavePageState();
    FLastPageGenerated = 0;
    FPagesWithoutRoom = 0;
    StartPass();
    const bool leftToRight = report->GetColumns() >= 2 && detailBand && detailBand->GetColumnTraversal() == ctLeftToRight;
    const std::size_t columns = leftToRight ? static_cast<std::size_t>(std::min(report->GetColumns(), 10000)) : 0;
    FColumnStarted.assign(columns, false);
    FColumnFinished.assign(columns, false);
}

void TppEngine::SortBands()
{
    TppCustomReport* report = GetReport();
    // A report without bands gets the default ones first, so the lists are built from bands that
    // exist.
    if (report->GetBandCount() == 0)
        report->CreateDefaultBands();
    for (auto& list : FBandLists)
        list.clear();
    std::vector<std::pair<QString, TppCustomBand*>> ranked;
    for (int32_t i = 0; i < report->GetBandCount(); ++i)
        if (auto* band = dynamic_cast<TppCustomBand*>(report->GetTheBand(i)))
            ranked.emplace_back(band->GetRank(), band);
    // Ranks are compared as text, and bands of equal rank keep their order in the report.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [rank, band] : ranked) {
        // Sorts each band by its print condition, and the first match wins. Just the last branch
        // can put a band in two lists: one that prints at the end of both page and report is a
        // page footer and a summary band.
        const TppPrintConditions condition = band->GetPrintCondition();
        if (condition.Contains(pppcStartOfReport))
            FBandLists[ppblTitle].push_back(band);
        else if (condition.Contains(pppcStartOfGroup))
            FBandLists[ppblGroupHeader].push_back(band);
        else if (condition.Contains(pppcStartOfPage) && band->GetBandType() == btPageStyle)
            FBandLists[ppblPageStyle].push_back(band);
        else if (condition.Contains(pppcStartOfPage) && dynamic_cast<TppPageBand*>(band))
            FBandLists[ppblPageHeader].push_back(band);
        else if (condition.Contains(pppcStartOfColumn))
            FBandLists[ppblColumnHeader].push_back(band);
        else if (condition.Contains(pppcOnTraversal))
            FBandLists[ppblDetail].push_back(band);
        else if (condition.Contains(pppcEndOfGroup))
            FBandLists[ppblGroupFooter].push_back(band);
        else if (condition.Contains(pppcEndOfColumn))
            FBandLists[ppblColumnFooter].push_back(band);
        else {
            if (condition.Contains(pppcEndOfPage))
                FBandLists[ppblPageFooter].push_back(band);
            if (condition.Contains(pppcEndOfReport))
                FBandLists[ppblSummary].push_back(band);
        }
    }
    // The band whose completion ends the report: the last summary band, or failing that the last
    // group footer, or the last detail band. GenerateBandList marks the last band as generated
    // when this one finishes after all data is traversed.
    FLastBand = nullptr;
    for (int32_t list : {ppblSummary, ppblGroupFooter, ppblDetail})
        if (!FBandLists[list].empty()) {
            FLastBand = FBandLists[list].back();
            break;
        }
}

// ---------------------------------------------------------------------------
// Pages

void TppEngine::CalcDrawPage()
{
    // Decides whether this page is drawn or just laid out. A one-pass report draws in its first
    // pass. A two-pass report draws in the second, and in the first just the page asked for or the
    // preview pages: a preview count of 5 covers pages 1 to 4.
    TppCustomReport* report = GetReport();
    TppCustomReport* main = report->GetMainReport() ? report->GetMainReport() : report;
    const bool twoPass = main->GetPassSetting() == psTwoPass;
    const bool first = GetState().Contains(esFirstPass);
    const int32_t page = GetAbsolutePageNo();
    const int32_t requested = ClampedRequest();
    bool draw = false;
    if (!twoPass)
        draw = first;
    else if (!first)
        draw = true;
    else if (FPageRequest->GetPreviewPageCount() > 0)
        draw = page < FPageRequest->GetPreviewPageCount();
    else
        draw = page == requested;
    // With a publisher that caches pages, a page that could be drawn is drawn whatever the request
    // wanted, because it may be shown later from there.
    if (draw && main->GetPublisher() && main->GetPublisher()->GetCachePages()) {
        SetDrawPage(true);
        return;
    }
    switch (FPageRequest->GetPageSetting()) {
    case psPageList:
    case psSinglePage:
        draw = draw && page == requested;
        break;
    case psFirstPage:
        draw = draw && page == 1;
        break;
    case psLastPage:
        draw = draw && GetFirstPassCompleted() && page == GetAbsolutePageCount();
        break;
    case psIncremental:
        draw = draw && page <= requested + FPageRequest->GetPageIncrement() - 1;
        break;
    default:
        break;
    }
    SetDrawPage(draw);
}

void TppEngine::InitPage()
{
    // Resets what belongs to a single page. The detail band's count starts at 0 because EndColumn
    // uses it to see whether a column printed any records.
    TppCustomReport* report = GetReport();
    if (TppCustomBand* detail = GetDetailBand())
        detail->SetCount(0);
    if (GetAbsolutePageNo() == 1)
        SendEventNotify(this, ppevReportStart, nullptr);
    report->DoOnStartPage();
    if (GetAbsolutePageNo() == 1)
        PCInclude({pppcOnTraversal});
    TppPageDef* pageDef = GetPage()->GetPageDef();
    const int32_t left = pageDef->GetmmMarginLeft();
    const int32_t top = pageDef->GetmmMarginTop();
    // An empty rectangle at the top margin, as wide as the printable area; the bands push its
    // bottom down as they print.
    SetPrintPosition(left, top, left + pageDef->GetmmPrintableWidth(), top);
    SetSpaceUsed(0);
    SetCurrentColumn(0);
    FColumnStartPosition = 0;
    SetFirstDetailBandPrinted(false);
    FAllColumnsStarted = false;
    FColumnComplete = false;
    FPageComplete = false;
    SetPageBandCount(1);
    // In the first pass the count grows with each page not seen before, and the page counts of the
    // groups grow with it. A page generated again counts nothing.
    if (!GetFirstPassCompleted() && GetAbsolutePageNo() > GetAbsolutePageCount()) {
        SetAbsolutePageCount(GetAbsolutePageNo());
        UpdateGroupPageCounts();
    }
    TppPage* page = GetPage();
    page->FreeDrawCommands();
    page->SetNewJob(false);
    // The page is first sent on as undrawn, with its numbers filled in, and then the drawing
    // decision is made. The bands receive that decision below, so this has to come before their
    // loop.
    SetDrawPage(false);
    UpdatePage();
    CalcDrawPage();
    for (int32_t i = 0; i < report->GetBandCount(); ++i) {
        TppBand* band = report->GetTheBand(i);
        band->SetDrawPage(GetDrawPage());
        band->PageStart();
    }
}

void TppEngine::StartPage()
{
    SetPageStarted(false);
    // The bands printed at the page start run under phases of their own. The point where the body
    // is to resume is kept here and put back at the end.
    const int32_t phase = FBandListIndex;
    const int32_t index = FBandIndex;
    InitPage();
    PCInclude({pppcStartOfPage});
    FBandListIndex = ppblPageStyle;
    GenerateBandList(ppblPageStyle, 0, false);
    // The start-of-report condition lasts until the title has printed completely, so a title that
    // overflows goes on at the top of the next page. The start-of-page condition is taken away
    // while the title generates and comes back for the page headers.
    if (GetPrintCondition().Contains(pppcStartOfReport)) {
        PCExclude({pppcStartOfPage});
        FBandListIndex = ppblTitle;
        GenerateBandList(ppblTitle, 0, false);
        if (!FPageComplete)
            PCExclude({pppcStartOfReport});
        PCInclude({pppcStartOfPage});
    }
    // A title that filled the page has ended it; the page header goes on the
    // next page, where the title continues.
    if (!FPageComplete) {
        FBandListIndex = ppblPageHeader;
        GenerateBandList(ppblPageHeader, 0, false);
    }
    // The page headers got through, so the row of pages without room is broken; CheckPageStartRoom
    // counts from 0 again.
    if (!FPageComplete)
        FPagesWithoutRoom = 0;
    // The page stays at its start until the body's first record or group
    // headers: headers reprinted on a new page print there.
    FBandListIndex = phase;
    FBandIndex = index;
    std::fill(FColumnStarted.begin(), FColumnStarted.end(), false);
    std::fill(FColumnFinished.begin(), FColumnFinished.end(), false);
}

void TppEngine::GeneratePage()
{
    // Pages made in a row share one start page, and a jump begins a new sequence. After pages 4, 5
    // and 6, page 7 keeps the start at 4, while going back to page 2 sets it to 2.
    if (GetAbsolutePageNo() != FLastPageGenerated + 1)
        FSequenceStartPage = GetAbsolutePageNo();
    // The record is read first and the pipelines are moved after it, since RestorePipelineState
    // applies the positions RestoreFromCache has put in place.
    DoOnReadCache();
    RestorePipelineState();
    // Inside a section there is no title and no page header: the page resumes directly at the band
    // that was generating.
    if (GetState().Contains(esStartSection) || GetState().Contains(esGenerateSection)) {
        InitPage();
        SetPageStarted(false);
        GenerateBands(FBandListIndex, FBandIndex);
        return;
    }
    StartPage();
    // Group footers show the values of the group that has ended, so the data must not move on
    // before they have printed. In that phase GenerateGroupFooters does the syncing itself.
    if (FBandListIndex != ppblGroupFooter) {
        SyncData();
        for (int32_t i = 0; i < GetReport()->GetGroupCount(); ++i)
            GetReport()->GetTheGroup(i)->RefreshBreakValues();
    }
    int32_t phase = FBandListIndex;
    int32_t index = FBandIndex;
    // A page that resumes in the detail starts again at the first group header, which gives
    // reprinted headers their place above the records.
    if (phase <= ppblDetail && phase != ppblGroupHeader) {
        phase = ppblGroupHeader;
        index = 0;
    } else if (phase == ppblGroupHeader) {
        index = 0;
    } else if (phase == ppblGroupFooter) {
        // Without top-to-bottom columns the open footers print at once, and the phase they leave
        // behind decides what follows. With such columns they wait until GenerateBands has started
        // a column.
        if (!FColumnarReport) {
            FBandListIndex = phase;
            FBandIndex = index;
            GenerateGroupFooters();
            phase = FBandListIndex;
            index = FBandIndex;
        }
    } else {
        phase = ppblSummary + 1;
        index = 0;
    }
    if (phase > ppblGroupFooter) {
        GenerateSummary();
        return;
    }
    GenerateBands(phase, index);
}

void TppEngine::GenerateSummary()
{
    // Prints the summary once all data is traversed, then ends the page if the summary has not
    // filled it and ended it already. The phase is set to ppblColumnFooter because GetPageBottom
    // then no longer reserves room for column footers.
    if (!FPageComplete && GetAllDataTraversed()) {
        FBandListIndex = ppblColumnFooter;
        GenerateBandList(ppblSummary, 0, true);
        FBandListIndex = ppblColumnFooter;
    }
    if (!FPageComplete)
        EndPage();
}

void TppEngine::GenerateBands(int32_t aPhase, int32_t aBandIndex)
{
    // The body of the page. Group headers, detail and group footers take turns until a page or
    // column ends. For two groups the phases run headers, detail, footers, headers, detail,
    // footers, and with all data traversed the phase passes beyond the group footers, which ends
    // the loop.
    TppCustomReport* report = GetReport();
    FBandListIndex = aPhase;
    FBandIndex = aBandIndex;
    if (FColumnarReport && GetAllDataTraversed())
        FColumnComplete = true;
    // A section that has just started ends the loop, so that its pages can follow. The first round
    // runs regardless, because the page resumes in that very state and would otherwise print
    // nothing.
    bool firstRound = true;
    while (FBandListIndex <= ppblGroupFooter && !FPageComplete && !GetStopPrinting() &&
           (firstRound || !GetState().Contains(esStartSection))) {
        firstRound = false;
        // With top-to-bottom columns a new column starts here, on a fresh page or after the
        // previous column was completed. The headers, or the open footers, come first in it,
        // before any further records.
        if (FColumnarReport && (FColumnComplete || GetCurrentColumn() == 0)) {
            // With all data traversed a further column is needed just when the space on this page
            // is used up.
            if (!GetAllDataTraversed() || GetSpaceUsed() >= GetPageBottom())
                StartColumn();
            if (FBandListIndex == ppblGroupFooter) {
                GenerateGroupFooters();
            } else {
                GenerateBandList(ppblGroupHeader, FBandIndex, true);
                FBandListIndex = ppblDetail;
                FBandIndex = 0;
            }
        }
        // Headers that filled the column leave it complete. The detail then waits for the next
        // round, which starts another column.
        if (!(FColumnarReport && FColumnComplete)) {
            GenerateBandList(FBandListIndex, FBandIndex, true);
            const bool open = FColumnarReport ? !FColumnComplete && !FPageComplete : !FPageComplete;
            // The phase moves on just when the list ran to its end. If a page or column was ended
            // part-way, the phase and the index stay as they are, and generation resumes with the
            // band that ran out of space.
            if (open) {
                if (FBandListIndex == ppblGroupFooter && !GetAllDataTraversed())
                    FBandListIndex = ppblGroupHeader;
                else
                    ++FBandListIndex;
                FBandIndex = 0;
            }
        }
        report->ProcessMessages();
    }
    // After the last record the open column still needs its footer. Passing false leaves the page
    // open, so the summary can print across the full width below the columns.
    if (FColumnarReport && !FColumnComplete && !FPageComplete && GetAllDataTraversed() && GetSpaceUsed() > 0)
        EndColumn(false);
    GenerateSummary();
}

bool TppEngine::BandStartsPage(TppCustomBand* aBand)
{
    // Tells whether the band just generated begins the body of the page. Page headers, column
    // headers and reprinted group headers do not count, and another band counts once it has used
    // some space.
    if (GetPageStarted())
        return true;
    if (IsGroupHeader(aBand) && aBand->GetGroup() && aBand->GetGroup()->GetReprintOnSubsequentPage())
        return false;
    if (FBandListIndex >= ppblPageHeader && FBandListIndex <= ppblColumnHeader)
        return false;
    return aBand->GetSpaceUsed() > 0;
}

void TppEngine::GenerateBandList(int32_t aListIndex, int32_t aIndex, bool aKeepIndex)
{
    TppCustomReport* report = GetReport();
    // A copy, so the loop keeps its bands even if the list in FBandLists is exchanged while a band
    // generates, as GenerateGroupFooters does.
    const std::vector<TppCustomBand*> list = FBandLists[aListIndex];
    const int32_t count = static_cast<int32_t>(list.size());
    bool outOfSpace = false;
    int32_t index = std::max(aIndex, 0);
    while (index < count && !outOfSpace && !GetStopPrinting()) {
        TppCustomBand* band = list[static_cast<std::size_t>(index)];
        FCurrentBand = band;
        // From the second column on, the detail band's space starts at 0, so that
        // CheckGroupOrphans and BandStartsPage see what it placed in this column and not what
        // remains from the one before.
        if (FColumnarReport && band->GetBandType() == btDetail && GetCurrentColumn() >= 2)
            band->SetSpaceUsed(0);
        band->Generate();
        // A stop leaves at once, without ending the page or moving the resume point.
        if (GetStopPrinting()) {
            FCurrentBand = nullptr;
            return;
        }
        if (BandStartsPage(band))
            SetPageStarted(true);
        SetSpaceUsed(std::max(GetSpaceUsed(), GetPrintPosRect().Bottom));
        // A band without enough space keeps the index on itself and ends the loop. The page or
        // column is ended further down, and the groups hear of it first so that they can react to
        // the break.
        outOfSpace = band->GetOutOfSpace();
        if (outOfSpace) {
            CheckGroupOrphans(band);
            CheckKeepTogether(band);
        }
        // The one band chosen by SortBands decides this, and just when it has printed completely;
        // EndPage needs the flag to complete the first pass.
        if (GetAllDataTraversed() && band == FLastBand && !outOfSpace)
            SetLastBandGenerated(true);
        report->ProcessMessages();
        if (!outOfSpace)
            ++index;
    }
    if (outOfSpace && (aListIndex == ppblTitle || aListIndex == ppblPageHeader))
        CheckPageStartRoom(list[static_cast<std::size_t>(index)]);
    // Once all group headers have printed, the start of page, column and report is used up.
    // Headers that ran out of space keep these conditions for their continuation.
    if (aListIndex == ppblGroupHeader && !outOfSpace)
        PCExclude({pppcStartOfReport, pppcStartOfPage, pppcStartOfColumn});
    // A list that ran to its end leaves the index one past the last band: three finished bands
    // give 3, which is kept as 2. An empty list gives 0.
    if (aKeepIndex)
        FBandIndex = std::min(index, std::max(count - 1, 0));
    // While the page footers print, the end-of-page condition is set. Without this test a footer
    // that does not fit would end the page again from within EndPage.
    if (outOfSpace && !GetPrintCondition().Contains(pppcEndOfPage) && !GetStopPrinting()) {
        if (!FColumnarReport || FColumnComplete)
            EndPage();
        else
            EndColumn(true);
    }
    FCurrentBand = nullptr;
}

void TppEngine::CheckPageStartRoom(TppCustomBand* aBand)
{
    // Stops a report whose title or page header cannot print at all. Each page on which it placed
    // nothing is counted: four are let through and the fifth raises. StartPage sets the count back
    // as soon as the page headers get through.
    if (GetPageStarted() || aBand->GetSpaceUsed() > 0)
        return;
    if (++FPagesWithoutRoom <= 4)
        return;
    ppRaisePrintError(GetReport(), aBand->GetBandType() == btTitle
                                       ? QStringLiteral("Title band cannot fit on page")
                                       : QStringLiteral("Page header band cannot fit on page"));
}

void TppEngine::GenerateGroupFooters()
{
    // Prints the footers of ended groups from the resume point on, with the headers that belong
    // above them first, and then moves the data to the next record. It sets the phase that
    // follows, so callers read FBandListIndex again afterwards.
    std::vector<TppCustomBand*>& footers = FBandLists[ppblGroupFooter];
    if (footers.empty())
        return;
    const std::vector<TppCustomBand*>& headers = FBandLists[ppblGroupHeader];
    std::vector<bool> generation;
    for (TppCustomBand* header : headers) {
        // The headers' generation flags are noted and switched off for the repeat, then given back
        // below, before the early return for a full page.
        generation.push_back(header->GetGeneration());
        header->SetGeneration(false);
    }
    const int32_t start = std::clamp(FBandIndex, 0, static_cast<int32_t>(footers.size()) - 1);
    TppGroup* footerGroup = footers[static_cast<std::size_t>(start)]->GetGroup();
    const int32_t footerGroupNo = footerGroup ? footerGroup->GetGroupNo() : -1;
    // A footer that lands on a new page follows the headers of its groups.
    std::vector<TppCustomBand*> repeated;
    for (TppCustomBand* header : headers) {
        // Outer groups have lower numbers. When the footers resume with group 2, the headers of
        // groups 0 and 1 are candidates, and that of group 2 itself joins when its group asks for
        // a header above an orphaned footer.
        TppGroup* group = header->GetGroup();
        const int32_t groupNo = group ? group->GetGroupNo() : -1;
        if (groupNo < footerGroupNo || (group && group == footerGroup && group->GetHeaderForOrphanedFooter()))
            repeated.push_back(header);
    }
    if (!repeated.empty()) {
        // GenerateBandList takes its bands from the list, so the chosen headers stand in for the
        // full list during the call.
        std::vector<TppCustomBand*> saved = FBandLists[ppblGroupHeader];
        FBandLists[ppblGroupHeader] = repeated;
        const int32_t phase = FBandListIndex;
        GenerateBandList(ppblGroupHeader, 0, false);
        FBandLists[ppblGroupHeader] = saved;
        FBandListIndex = phase;
    }
    PCExclude({pppcStartOfReport, pppcStartOfPage, pppcStartOfColumn});
    for (std::size_t i = 0; i < headers.size(); ++i)
        headers[i]->SetGeneration(generation[i]);
    // The repeated headers used up the page. The footers keep their phase and index and follow on
    // the next page.
    if (FPageComplete)
        return;
    FBandListIndex = ppblGroupFooter;
    GenerateBandList(ppblGroupFooter, start, true);
    TppCustomBand* last = nullptr;
    bool anyOut = false;
    for (std::size_t i = static_cast<std::size_t>(start); i < footers.size(); ++i) {
        last = footers[i];
        if (last->GetOutOfSpace()) {
            anyOut = true;
            break;
        }
    }
    if (!anyOut) {
        // With data left, the next group's headers follow. Otherwise the phase goes past the group
        // footers, which ends the loop in GenerateBands and leads to the summary.
        FBandListIndex = GetAllDataTraversed() ? ppblColumnFooter : ppblGroupHeader;
        FBandIndex = 0;
    }
    for (int32_t i = 0; i < GetReport()->GetGroupCount(); ++i)
        GetReport()->GetTheGroup(i)->RefreshBreakValues();
    // The data moves on just now, after the footers have shown the old group's values. If the last
    // footer's group starts a new page, the step is left to that page's GeneratePage.
    if (!(last && last->GetGroup() && last->GetGroup()->GetNewPage()))
        SyncData();
}

void TppEngine::EndPage()
{
    TppCustomReport* report = GetReport();
    // Set before anything prints, so that no further body bands generate and GetPageBottom stops
    // reserving the column footers' room.
    FPageComplete = true;
    // The state is saved before the data is stepped back below, since the saved position is where
    // the next page continues. With top-to-bottom columns EndColumn has saved it already, except
    // during a title or summary.
    if (!FColumnarReport || GetState().Contains(esPrintingTitle) || GetState().Contains(esPrintingSummary))
        SavePageState();
    FLastPageGenerated = GetAbsolutePageNo();
    // The data already stands on the next record, whose calculations have not run. Stepping back
    // lets the page footers show the last record printed on this page.
    if (!FColumnarReport && GetCalcsOutOfSync())
        PriorRecord();
    report->FinishPage();
    const TppEngineStates& state = GetState();
    // The footers are skipped when the page is already ending or when a section keeps the page to
    // itself. The phase and index are put back afterwards because GenerateBandList belongs to the
    // body's bookkeeping as well.
    if (!GetPrintCondition().Contains(pppcEndOfPage) && !state.Contains(esGenerateSection) &&
        !state.Contains(esEndSection)) {
        PCInclude({pppcEndOfPage});
        const int32_t phase = FBandListIndex;
        const int32_t index = FBandIndex;
        GenerateBandList(ppblPageFooter, 0, false);
        FBandListIndex = phase;
        FBandIndex = index;
    }
    DoOnPageEnd();
    if (!report->GetPrintingAsSubReport())
        report->GenerateOutlineDrawCommand();
    // The first pass is over once the data is used up and the last band has printed. This comes
    // before the page is sent, so the last page already goes out with its count known.
    if (GetState().Contains(esFirstPass) && GetAllDataTraversed() && GetLastBandGenerated()) {
        SetFirstPassCompleted(true);
        SendEventNotify(this, ppevReportEnd, nullptr);
        if (FMainReportStarted && !report->GetParentReport())
            report->EndOfMainReport();
    }
    if (GetFirstPassCompleted() && GetAbsolutePageNo() == GetAbsolutePageCount() && GetDrawPage())
        AdjustLastPage();
    if (GetState().Contains(esNoData) && GetSpaceUsed() > 0)
        HandleNoData();
    // The footers, the completed pass and the last-page adjustment must be done by now, as the
    // page goes out from here. Whether the request is finished is settled between the two send
    // steps.
    DoBeforeSendPage();
    UpdatePage();
    CheckRequestCompleted();
    DoAfterSendPage();
    PCExclude({pppcEndOfPage});
}

// Fills the page object and sends it on. It runs twice for a page: from InitPage, when the page is
// still undrawn, and from EndPage, when its commands are complete.
void TppEngine::UpdatePage()
{
    TppCustomReport* report = GetReport();
    TppPage* page = GetPage();
    page->SetAbsolutePageNo(GetAbsolutePageNo());
    page->SetAbsolutePageCount(GetAbsolutePageCount());
    if (TppGroup* control = GetControlGroup())
        page->SetControlGroupBreakNo(control->GetBreakNo());
    page->SetDocumentName(report->GetPrinterSetup()->GetDocumentName());
    page->SetFirstPage(GetAbsolutePageNo() == 1);
    page->SetLanguageIndex(report->GetLanguageIndex());
    page->SetLastPage(GetLastBandGenerated() && GetAbsolutePageNo() == GetAbsolutePageCount());
    page->SetPassSetting(report->GetPassSetting());
    // Within a section the page number and page count are left as they stand.
    if (!GetState().Contains(esStartSection) && !GetState().Contains(esGenerateSection)) {
        page->SetPageNo(GetPageNo());
        page->SetPageCount(GetPageCount());
    }
    page->SetPrintDateTime(GetPrintDateTime());
    const bool onePass = report->GetPassSetting() == psOnePass;
    // A page is final when nothing later will replace it: in a one-pass report during its only
    // pass, otherwise when it is drawn in the second pass.
    page->SetFinal((onePass && GetState().Contains(esFirstPass)) ||
                   (!onePass && GetState().Contains(esSecondPass) && GetDrawPage()));
    page->SetCalculation(!GetDrawPage());
    DoOnPageSent();
    // A receiver may have let go of the printing flag to have further pages
    // made; this request goes on generating and takes it back.
    SetPrinting(true);
}

void TppEngine::AdjustLastPage()
{
    // Takes headers and footers that skip the last page off the finished page and closes the gaps
    // they leave. It works on the draw commands because which page is last is known just after the
    // bands have printed.
    TppPage* page = GetPage();
    // Removes the band's commands, then moves the commands the predicate
    // picks by aShift.
    const auto removeAndShift = [page](TppBand* aBand, int32_t aShift, const auto& aMoves) {
        // Runs backwards because removing a command shifts those after it. A removed command no
        // longer belongs to the page and is deleted here.
        for (int32_t i = page->GetDrawCommandCount() - 1; i >= 0; --i)
            if (TppDrawCommand* command = page->GetDrawCommandForIndex(i); command->GetBand() == aBand) {
                page->RemoveDrawCommand(command);
                delete command;
            }
        for (int32_t i = 0; i < page->GetDrawCommandCount(); ++i) {
            TppDrawCommand* command = page->GetDrawCommandForIndex(i);
            auto* band = dynamic_cast<TppBand*>(command->GetBand());
            // Commands without a band are treated like detail and move with the body.
            if (aMoves(band ? band->GetBandType() : btDetail))
                command->SetTop(command->GetTop() + aShift);
        }
    };
    int32_t headerSpace = 0;
    for (TppCustomBand* band : FBandLists[ppblPageHeader]) {
        // The shift is the largest space used by the page headers so far. For a header that used
        // 15000, a detail command at 40000 moves up to 25000, while title, page footer and column
        // footer commands stay where they are.
        headerSpace = std::max(headerSpace, band->GetSpaceUsed());
        auto* header = dynamic_cast<TppPageBand*>(band);
        if (header && !header->GetPrintOnLastPage())
            removeAndShift(band, -headerSpace, [](TppBandType aType) {
                return aType != btTitle && aType != btFooter && aType != btColumnFooter;
            });
    }
    int32_t footerSpace = 0;
    for (TppCustomBand* band : FBandLists[ppblPageFooter]) {
        auto* footer = dynamic_cast<TppFooterBand*>(band);
        if (!footer)
            continue;
        footerSpace = band->GetSpaceUsed() > footerSpace ? band->GetSpaceUsed() : band->GetmmHeight();
        // The body stays in place; just the column footers move down into the room the page footer
        // has left.
        if (!footer->GetPrintOnLastPage())
            removeAndShift(band, footerSpace, [](TppBandType aType) { return aType == btColumnFooter; });
    }
}

// ---------------------------------------------------------------------------
// Page state

void TppEngine::SavePageState()
{
    TppCustomReport* report = GetReport();
    // Once a top-level report has completed its first pass, the records of its pages exist, and
    // regenerating a page must not replace them.
    if (!report->GetParentReport() && GetFirstPassCompleted())
        return;
    // Bookmarks from an earlier save that never reached a record are freed first; overwriting them
    // would lose the handles.
    ReleaseSavedStates();
    SavePipelineState(FMasterDataPipeline, FMasterDataPipelineState);
    SavePipelineState(FDetailDataPipeline, FDetailDataPipelineState);
    FDataPipelineStatesSaved = true;
    TppCustomReport* main = report->GetMainReport() ? report->GetMainReport() : report;
    // The main report's engine decides, because its pages are the ones counted. If no record is
    // written, the positions stay with this engine until ReleaseSavedStates frees them.
    if (main->GetEngine() && main->GetEngine()->CachePage())
        DoOnWriteCache();
}

void TppEngine::SaveToCache(int32_t aCachePageNo)
{
    // Starts out zeroed, so the bytes without a field, such as 3, 17 and 23, hold 0 in each
    // record.
    uint8_t record[ppEngineRecordSize] = {};
    ppPutRecordFlag(record, 0, GetAdvanceRecord());
    ppPutRecordFlag(record, 1, FAllColumnsStarted);
    ppPutRecordFlag(record, 2, GetAllDataTraversed());
    ppPutRecordInt(record, 4, FBandIndex);
    ppPutRecordInt(record, 8, FBandListIndex);
    ppPutRecordInt(record, 12, GetReportBandCount());
    const TppEngineStates& state = GetState();
    ppPutRecordFlag(record, 16, state.Contains(esInitialized));
    ppPutRecordFlag(record, 18, state.Contains(esNoData));
    ppPutRecordFlag(record, 19, state.Contains(esPrintingSummary));
    ppPutRecordFlag(record, 20, state.Contains(esPrintingTitle));
    ppPutRecordFlag(record, 21, state.Contains(esStartSection));
    ppPutRecordFlag(record, 22, state.Contains(esGenerateSection));
    const TppPrintConditions& condition = GetPrintCondition();
    // The position in this array is the byte's place after offset 24. RestoreFromCache uses the
    // same order, and changing one without the other would mix up the conditions.
    const TppPrintConditionType conditions[] = {pppcStartOfReport, pppcStartOfPage,  pppcStartOfColumn,
                                                pppcStartOfGroup,  pppcOnTraversal,  pppcEndOfGroup,
                                                pppcEndOfColumn,   pppcEndOfPage,    pppcEndOfReport};
    for (int i = 0; i < 9; ++i)
        ppPutRecordFlag(record, 24 + i, condition.Contains(conditions[i]));
    ppPutRecordFlag(record, 33, FTraversedMaster);
    ppPutRecordFlag(record, 34, FTraversedDetail);
    ppPutRecordFlag(record, 35, GetCalcsOutOfSync());
    TppDataPipelineSaveRec master = FMasterDataPipelineState;
    TppDataPipelineSaveRec detail = FDetailDataPipelineState;
    // Called without a preceding SavePageState, the positions are taken here, so the record
    // describes where the data stands now.
    if (!FDataPipelineStatesSaved) {
        SavePipelineState(FMasterDataPipeline, master);
        SavePipelineState(FDetailDataPipeline, detail);
    }
    // The record owns the bookmarks from now on; FreeCache lets them go.
    FDataPipelineStatesSaved = false;
    FMasterDataPipelineState = {};
    FDetailDataPipelineState = {};
    PutSaveRec(record, 36, master);
    PutSaveRec(record, 52, detail);
    ppPutRecordInt(record, 68, GetSpaceUsed());
    const TppRect& rect = GetPrintPosRect();
    ppPutRecordInt(record, 72, rect.Left);
    ppPutRecordInt(record, 76, rect.Top);
    ppPutRecordInt(record, 80, rect.Right);
    ppPutRecordInt(record, 84, rect.Bottom);
    WriteCacheRecord(aCachePageNo, record);
}

void TppEngine::RestoreFromCache(int32_t aCachePageNo)
{
    uint8_t record[ppEngineRecordSize] = {};
    // Without a record the engine's state stays untouched and the read flag unset, so
    // RestorePipelineState will not move the data.
    if (!ReadCacheRecord(aCachePageNo, record))
        return;
    SetAdvanceRecord(record[0] != 0);
    FAllColumnsStarted = record[1] != 0;
    SetAllDataTraversed(record[2] != 0);
    FBandIndex = ppGetRecordInt(record, 4);
    // The phase is used to index FBandLists, so a value outside the lists is brought back into
    // range.
    FBandListIndex = std::clamp(ppGetRecordInt(record, 8), 0, ppBandListCount - 1);
    SetReportBandCount(ppGetRecordInt(record, 12));
    // Begins with the current states, because the record does not hold all of them: the pass
    // states keep their present value. The print conditions below are rebuilt from an empty set.
    TppEngineStates state = GetState();
    const std::pair<int, TppEngineStateType> states[] = {{16, esInitialized},    {18, esNoData},
                                                         {19, esPrintingSummary}, {20, esPrintingTitle},
                                                         {21, esStartSection},    {22, esGenerateSection}};
    for (const auto& [offset, member] : states)
        record[offset] ? state.Include(member) : state.Exclude(member);
    SetState(state);
    TppPrintConditions condition;
    const TppPrintConditionType conditions[] = {pppcStartOfReport, pppcStartOfPage,  pppcStartOfColumn,
                                                pppcStartOfGroup,  pppcOnTraversal,  pppcEndOfGroup,
                                                pppcEndOfColumn,   pppcEndOfPage,    pppcEndOfReport};
    for (int i = 0; i < 9; ++i)
        if (record[24 + i])
            condition.Include(conditions[i]);
    SetPrintCondition(condition);
    FTraversedMaster = record[33] != 0;
    FTraversedDetail = record[34] != 0;
    SetCalcsOutOfSync(record[35] != 0);
    // The bookmarks stay the record's: they are applied, never freed here.
    FMasterDataPipelineState = GetSaveRec(record, 36);
    FDetailDataPipelineState = GetSaveRec(record, 52);
    // Marks the positions as read and not owned. RestorePipelineState then applies them, and
    // ReleaseSavedStates forgets them without freeing the record's bookmarks.
    FDataPipelineStatesRead = true;
    FDataPipelineStatesSaved = false;
    SetSpaceUsed(ppGetRecordInt(record, 68));
    SetPrintPosition(ppGetRecordInt(record, 72), ppGetRecordInt(record, 76), ppGetRecordInt(record, 80),
                     ppGetRecordInt(record, 84));
}

void TppEngine::FreeCache(int32_t aCachePageNo)
{
    // Frees the bookmarks of the records from aCachePageNo to the end; from page 4 with a page
    // count of 9 that is 4 to 9. The pipelines must still be assigned, since the handles are freed
    // through them.
    ReleaseSavedStates();
    // Only when every record goes: pages regenerated from a record kept
    // still go back to the run's start.
    if (GetCacheStream() && aCachePageNo <= 0)
        ReleaseStartBookmark(FCurrentBookmark);
    // Each handle once: a record's two positions may hold the same one.
    std::vector<std::pair<TppDataPipeline*, TppBookmark>> freed;
    const auto release = [&freed](TppDataPipeline* aPipeline, const TppDataPipelineSaveRec& aRec) {
        if (!aPipeline || !aRec.FBookmarked || aRec.FBookmark == 0)
            return;
        const std::pair<TppDataPipeline*, TppBookmark> key{aPipeline, aRec.FBookmark};
        if (std::find(freed.begin(), freed.end(), key) != freed.end())
            return;
        freed.push_back(key);
        try {
            aPipeline->FreeBookmark(aRec.FBookmark);
        } catch (const Exception&) {
            // A handle the pipeline no longer knows is already gone.
        }
    };
    for (int32_t page = std::max(aCachePageNo, 0); page <= GetCachePageCount(); ++page) {
        uint8_t record[ppEngineRecordSize] = {};
        if (!ReadCacheRecord(page, record))
            continue;
        release(FMasterDataPipeline, GetSaveRec(record, 36));
        release(FDetailDataPipeline, GetSaveRec(record, 52));
    }
}

void TppEngine::FreeBookmark(TppDataPipeline* aPipeline, TppDataPipelineSaveRec& aRec)
{
    if (aPipeline && aRec.FBookmarked && aRec.FBookmark != 0) {
        try {
            aPipeline->FreeBookmark(aRec.FBookmark);
        } catch (const Exception&) {
            // Already gone with its dataset.
        }
    }
    aRec = {};
}

void TppEngine::ReleaseSavedStates()
{
    // Frees the bookmarks just when this engine took them itself. Positions read from a record are
    // merely forgotten, as the record still owns their handles.
    if (FDataPipelineStatesSaved) {
        FreeBookmark(FMasterDataPipeline, FMasterDataPipelineState);
        FreeBookmark(FDetailDataPipeline, FDetailDataPipelineState);
    }
    FMasterDataPipelineState = {};
    FDetailDataPipelineState = {};
    FDataPipelineStatesSaved = false;
    FDataPipelineStatesRead = false;
}

void TppEngine::RestorePipelineState()
{
    // Applies a position once per record read. The bookmarks are kept, because the same page may
    // be regenerated from the same record.
    if (!FDataPipelineStatesRead)
        return;
    ApplyPipelineState(FMasterDataPipelineState, FMasterDataPipeline, false);
    ApplyPipelineState(FDetailDataPipelineState, FDetailDataPipeline, false);
    FMasterDataPipelineState = {};
    FDetailDataPipelineState = {};
    FDataPipelineStatesRead = false;
}

void TppEngine::SavePipelineState(TppDataPipeline* aPipeline, TppDataPipelineSaveRec& aRec)
{
    // Notes the pipeline's flags, traversal count, record number and, when it is open, a new
    // bookmark. The caller owns that bookmark and has to free it or pass it on to a cached record.
    // A null pipeline gives an empty record.
    aRec = {};
    if (!aPipeline)
        return;
    const TppDataPipelineStates& state = aPipeline->GetState();
    aRec.FNoRecords = state.Contains(ppdaNoRecords);
    aRec.FLastRecord = state.Contains(ppdaLastRecord);
    aRec.FFirstRecord = state.Contains(ppdaFirstRecord);
    aRec.FTraversalCount = aPipeline->GetTraversalCount();
    if (aRec.FLastRecord)
        aRec.FRecordNo = aPipeline->GetRecordNo();
    if (aPipeline->GetActive()) {
        aRec.FBookmark = aPipeline->GetBookmark();
        aRec.FBookmarked = aRec.FBookmark != 0;
        aRec.FRecordNo = aPipeline->GetRecordNo();
    }
}

void TppEngine::ApplyPipelineState(const TppDataPipelineSaveRec& aRec, TppDataPipeline* aPipeline, bool aFreeBookmark)
{
    // Moves the pipeline to a saved position. The first and last record are reached by First and
    // Last, and others by bookmark. An empty record does not move the data but still clears the
    // three flags.
    if (!aPipeline)
        return;
    const auto setFlags = [&aRec, aPipeline] {
        aPipeline->ExcludeState({ppdaFirstRecord, ppdaLastRecord, ppdaNoRecords});
        TppDataPipelineStates state;
        if (aRec.FNoRecords)
            state.Include(ppdaNoRecords);
        if (aRec.FLastRecord)
            state.Include(ppdaLastRecord);
        if (aRec.FFirstRecord)
            state.Include(ppdaFirstRecord);
        aPipeline->IncludeState(state);
        aPipeline->SetTraversalCount(aRec.FTraversalCount);
    };
    if (aPipeline->GetActive()) {
        if (aRec.FFirstRecord) {
            aPipeline->First();
        } else if (aRec.FLastRecord) {
            aPipeline->SetRecordNo(aRec.FRecordNo);
            aPipeline->Last();
        } else if (aRec.FBookmarked) {
            aPipeline->SetRecordNo(aRec.FRecordNo);
            aPipeline->GotoBookmark(aRec.FBookmark);
        }
    }
    // Moving counts as a traversal; the saved flags and count win.
    setFlags();
    // Set a second time, because the move above may have changed the record number.
    if (aPipeline->GetActive() && (aRec.FLastRecord || aRec.FBookmarked))
        aPipeline->SetRecordNo(aRec.FRecordNo);
    if (aFreeBookmark && aRec.FBookmarked && aRec.FBookmark != 0) {
        try {
            aPipeline->FreeBookmark(aRec.FBookmark);
        } catch (const Exception&) {
            // Already gone with its dataset.
        }
    }
}

// ---------------------------------------------------------------------------
// Pipelines

void TppEngine::ReleasePipelines()
{
    // The bookmarks go first, as they can be freed just while the pipeline pointers are still set.
    ReleaseSavedStates();
    ReleaseStartBookmark(FCurrentBookmark);
    ReleaseStartBookmark(FNewCurrentBookmark);
    for (TppDataPipeline* pipeline : {FMasterDataPipeline, FDetailDataPipeline})
        if (pipeline)
            pipeline->RemoveEventNotify(this);
    FMasterDataPipeline = nullptr;
    FDetailDataPipeline = nullptr;
    ReleaseLookupPipelines();
}

void TppEngine::ReleaseStartBookmark(TppBookmark& aBookmark)
{
    if (FMasterDataPipeline && aBookmark != 0) {
        // The pipeline lets go of the handle before it is freed, so it does not keep one that is
        // no longer valid. Without a master pipeline the bookmark is merely zeroed.
        if (FMasterDataPipeline->GetCurrentBookmark() == aBookmark)
            FMasterDataPipeline->SetCurrentBookmark(0);
        try {
            FMasterDataPipeline->FreeBookmark(aBookmark);
        } catch (const Exception&) {
            // Already gone with its dataset.
        }
    }
    aBookmark = 0;
}

void TppEngine::ReleaseLookupPipelines()
{
    for (TppDataPipeline* pipeline : FLookupDataPipelines)
        pipeline->RemoveNotify(this);
    FLookupDataPipelines.clear();
}

void TppEngine::FindLookupPipelines()
{
    // Finds the pipelines that objects in the bands read besides the master and the detail. Each
    // is listed and opened once, however many objects use it, and registered so that Notify can
    // drop it when it is removed.
    ReleaseLookupPipelines();
    TppCustomReport* report = GetReport();
    for (int32_t b = 0; b < report->GetBandCount(); ++b) {
        TppBand* band = report->GetTheBand(b);
        for (int32_t i = 0; i < band->GetObjectCount(); ++i) {
            TppComponent* component = band->GetObject(i);
            TppDataPipeline* pipeline = component->IsDataAware() ? component->GetDataPipeline() : nullptr;
            const bool lookup = pipeline && pipeline != FMasterDataPipeline && pipeline != FDetailDataPipeline;
            component->SetLookupPipeline(lookup);
            if (!lookup || std::find(FLookupDataPipelines.begin(), FLookupDataPipelines.end(), pipeline) !=
                               FLookupDataPipelines.end())
                continue;
            pipeline->AddNotify(this);
            FLookupDataPipelines.push_back(pipeline);
            pipeline->Open();
        }
    }
}

void TppEngine::OpenDataPipeline(TppDataPipeline* aPipeline)
{
    // Both ways of failing end in the same print error: a data error raised while opening, whose
    // text is added, and a pipeline that simply did not become active. Neither returns to the
    // caller.
    try {
        aPipeline->Open();
    } catch (const EDataError& error) {
        ppRaisePrintError(GetReport(), aPipeline->GetUserName() + QStringLiteral(": ") + ppLoadStr(40) +
                                           QStringLiteral("\r\n\r\n") + error.Message());
    }
    if (!aPipeline->GetActive())
        ppRaisePrintError(GetReport(), aPipeline->GetUserName() + QStringLiteral(": ") + ppLoadStr(40));
}

void TppEngine::OpenDataPipelines()
{
    // The old pipelines are released first, with their bookmarks and notifications, since the
    // report may now name different ones.
    ReleasePipelines();
    TppCustomReport* report = GetReport();
    FMasterDataPipeline = report->GetDataPipeline();
    if (FMasterDataPipeline) {
        FMasterDataPipeline->AddEventNotify(this);
        OpenDataPipeline(FMasterDataPipeline);
        // Where the application left the data: a range that starts or ends
        // at the current record starts or ends there.
        if (!report->GetParentReport()) {
            // Taken before First moves the data. It waits in its own field because
            // FCurrentBookmark may still belong to the old cache, which Init frees after this
            // call.
            FNewCurrentBookmark = FMasterDataPipeline->GetBookmark();
            FMasterDataPipeline->SetCurrentBookmark(FNewCurrentBookmark);
        }
        FMasterDataPipeline->First();
    }
    auto* detail = dynamic_cast<TppDetailBand*>(report->GetBand(btDetail));
    TppDataPipeline* detailPipeline = detail ? detail->GetDataPipeline() : nullptr;
    // A detail band with a pipeline of its own makes this a master-detail report. The same
    // pipeline named twice counts as the master alone, so it is not advanced twice.
    if (detailPipeline && detailPipeline != FMasterDataPipeline) {
        FDetailDataPipeline = detailPipeline;
        FDetailDataPipeline->AddEventNotify(this);
        OpenDataPipeline(FDetailDataPipeline);
        FDetailDataPipeline->First();
    }
    HasData() ? ESExclude({esNoData}) : ESInclude({esNoData});
    FindLookupPipelines();
}

void TppEngine::CloseDataPipelines()
{
    // Closes the detail before its master and the lookups in reverse order of opening. The master
    // and detail announce the closing while still registered, which lets EventNotify free
    // bookmarks in time, so ReleasePipelines has to come last.
    for (TppDataPipeline* pipeline : {FDetailDataPipeline, FMasterDataPipeline})
        if (pipeline)
            pipeline->Close();
    for (auto it = FLookupDataPipelines.rbegin(); it != FLookupDataPipelines.rend(); ++it)
        (*it)->Close();
    ReleasePipelines();
}

bool TppEngine::HasData()
{
    // A report without a master pipeline counts as having data and prints its bands once. After a
    // stop the answer is no. A pipeline at its beginning and its end at the same time is empty.
    if (GetStopPrinting())
        return false;
    if (!FMasterDataPipeline)
        return true;
    return !(FMasterDataPipeline->GetState().Contains(ppdaNoRecords) ||
             (FMasterDataPipeline->GetBOF() && FMasterDataPipeline->GetEOF()));
}

void TppEngine::HandleNoData()
{
    TppCustomReport* report = GetReport();
    const bool firstOfTwo = report->GetPassSetting() == psTwoPass && GetState().Contains(esFirstPass) &&
                            !GetFirstPassCompleted();
    ESInclude({esNoData});
    // A blank page completes the request at once and marks the last band as generated. In the
    // first of two passes the no-data event is held back, and the second pass is marked as started
    // so that it is not announced.
    if (report->GetNoDataBehaviors().Contains(ndBlankPage)) {
        SetGenerateCompleted(true);
        SetLastBandGenerated(true);
        SetGenerateStarted(false);
        if (firstOfTwo)
            FSecondPassStarted = true;
        else
            report->DoOnNoData();
    } else if (report->GetNoDataBehaviors().Contains(ndBlankReport) && !firstOfTwo) {
        report->DoOnNoData();
    }
}

void TppEngine::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation != ppopRemove)
        return;
    // A pipeline that is being removed takes its bookmarks with it, so the request's and the
    // start's handles are dropped without asking it to free them.
    if (aCommunicator == FMasterDataPipeline || aCommunicator == FDetailDataPipeline) {
        ReleaseSavedStates();
        FRestoreMasterDataPipelineState = {};
        FRestoreDetailDataPipelineState = {};
        if (aCommunicator == FMasterDataPipeline) {
            FCurrentBookmark = 0;
            FNewCurrentBookmark = 0;
            FMasterDataPipeline = nullptr;
        } else {
            FDetailDataPipeline = nullptr;
        }
    }
    std::erase(FLookupDataPipelines, aCommunicator);
}

void TppEngine::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    if (aEventID != ppevBeforeClose || (aCommunicator != FMasterDataPipeline && aCommunicator != FDetailDataPipeline))
        return;
    // The pipeline is still open at this moment, so its bookmarks can still be freed. The
    // request's positions are emptied as well, and RestoreRequestPositions then has no place left
    // to return to.
    ReleaseSavedStates();
    FreeBookmark(FMasterDataPipeline, FRestoreMasterDataPipelineState);
    FreeBookmark(FDetailDataPipeline, FRestoreDetailDataPipelineState);
    if (aCommunicator == FMasterDataPipeline) {
        ReleaseStartBookmark(FCurrentBookmark);
        ReleaseStartBookmark(FNewCurrentBookmark);
    }
}

// ---------------------------------------------------------------------------
// Data traversal

void TppEngine::TraverseData()
{
    // Steps to the next record after one has printed. If the group changes between records 2 and
    // 3, the step from 1 stays on 2, while the step from 2 reaches 3, finds the break and goes
    // back to 2, so the footers show the old group's last record.
    SetCheckForGroupBreaks(true);
    if (GetPrintCondition().Contains(pppcStartOfReport))
        SetGenerateStarted(true);
    PCExclude({pppcStartOfPage, pppcStartOfColumn, pppcStartOfGroup});
    PCInclude({pppcOnTraversal});
    if (GetAllDataTraversed())
        return;
    NextRecord();
    if (!FMasterDataPipeline || FMasterDataPipeline->GetEOF()) {
        SetAllDataTraversed(true);
        PCInclude({pppcEndOfReport, pppcEndOfGroup});
        // The data goes back onto its last record, because footers and summary still read values
        // from it.
        if (FMasterDataPipeline)
            FMasterDataPipeline->GetEOF() ? FMasterDataPipeline->Last() : FMasterDataPipeline->Prior();
        if (FDetailDataPipeline && FDetailDataPipeline->GetEOF())
            FDetailDataPipeline->Last();
    } else if (GetPrintCondition().Contains(pppcEndOfGroup)) {
        PriorRecord();
    } else {
        // The data is on the next record, but its calculations wait for SyncData. EndPage and
        // EndColumn use this flag to see that they must step back before printing footers.
        SetCalcsOutOfSync(true);
    }
}

void TppEngine::SyncData()
{
    if (!GetAdvanceRecord() && !GetCalcsOutOfSync())
        return;
    // The move was already examined for breaks when TraverseData first made it; checking again
    // would break the same group twice.
    SetCheckForGroupBreaks(false);
    // Either the data was stepped back and has to advance again, or it already stands on the right
    // record and just the traversal events are due. Both flags are cleared before the events go
    // out.
    if (GetAdvanceRecord()) {
        SetAdvanceRecord(false);
        SetCalcsOutOfSync(false);
        NextRecord();
        DoOnTraversal();
        if (!GetPrintCondition().Contains(pppcEndOfReport))
            PCExclude({pppcEndOfGroup});
        PCInclude({pppcStartOfGroup, pppcOnTraversal});
    } else {
        SetCalcsOutOfSync(false);
        DoOnTraversal();
    }
    for (int32_t i = 0; i < GetReport()->GetGroupCount(); ++i)
        GetReport()->GetTheGroup(i)->RefreshBreakValues();
}

void TppEngine::NextRecord()
{
    // The group count means no break, since group numbers end one below it. DetectGroupBreaks
    // lowers it to the outermost group that changed, and that group and those inside it then
    // break.
    FMinGroupNo = GetReport()->GetGroupCount();
    if (FMasterDetailReport) {
        NextMasterDetailRecord();
    } else if (FMasterDataPipeline) {
        FMasterDataPipeline->Next();
        FTraversedMaster = true;
        DetectGroupBreaks(FMasterDataPipeline);
    }
    if (FMinGroupNo < GetReport()->GetGroupCount()) {
        ForceGroupBreaks();
        PCInclude({pppcStartOfGroup, pppcEndOfGroup});
    }
}

void TppEngine::NextMasterDetailRecord()
{
    // Walks the detail first and moves the master when the detail is used up. With two details
    // under master A, the steps go from A1 to A2 and then to B1. Returning early keeps the master
    // in place while details remain.
    const bool detailEmpty = FDetailDataPipeline->GetState().Contains(ppdaNoRecords) ||
                             (FDetailDataPipeline->GetBOF() && FDetailDataPipeline->GetEOF());
    if (!detailEmpty && !FDetailDataPipeline->GetEOF()) {
        FDetailDataPipeline->Next();
        FTraversedDetail = true;
        DetectGroupBreaks(FDetailDataPipeline);
        if (!FDetailDataPipeline->GetEOF())
            return;
    }
    FMasterDataPipeline->Next();
    FTraversedMaster = true;
    if (!FMasterDataPipeline->GetEOF()) {
        FDetailDataPipeline->First();
        FTraversedDetail = true;
    }
    DetectGroupBreaks(FMasterDataPipeline);
}

void TppEngine::PriorRecord()
{
    // The reverse of NextRecord. In a master-detail report, going back from B1 moves the master to
    // A and its detail to the last record, A2. A detail that has run past its end just returns to
    // its last record.
    if (FMasterDetailReport) {
        if (FDetailDataPipeline->GetEOF()) {
            FDetailDataPipeline->Last();
        } else if (!FDetailDataPipeline->GetBOF()) {
            FDetailDataPipeline->Prior();
        } else if (!FMasterDataPipeline->GetBOF()) {
            FMasterDataPipeline->Prior();
            FDetailDataPipeline->Last();
        }
    } else if (FMasterDataPipeline) {
        FMasterDataPipeline->GetEOF() ? FMasterDataPipeline->Last() : FMasterDataPipeline->Prior();
    }
}

void TppEngine::DetectGroupBreaks(TppDataPipeline* aPipeline)
{
    if (!GetCheckForGroupBreaks())
        return;
    TppCustomReport* report = GetReport();
    // Goes from the innermost group outwards without stopping at a break, because each group has
    // to update the values it compares. A group whose own pipeline has ended breaks in any case.
    for (int32_t i = report->GetGroupCount() - 1; i >= 0; --i) {
        TppGroup* group = report->GetTheGroup(i);
        bool breaking = false;
        if (group->GetDataPipeline() == aPipeline && aPipeline->GetEOF()) {
            breaking = true;
        } else {
            group->CheckForBreak();
            breaking = group->GetPriorValue() != group->GetBreakValue();
        }
        if (breaking)
            FMinGroupNo = std::min(FMinGroupNo, i);
    }
}

void TppEngine::ForceGroupBreaks()
{
    TppCustomReport* report = GetReport();
    bool pageBroken = false;
    for (int32_t i = FMinGroupNo; i < report->GetGroupCount(); ++i) {
        TppGroup* group = report->GetTheGroup(i);
        group->ForceBreak();
        // Nested groups that each start a page give one page break.
        if (pageBroken && group->GetHeaderBand())
            group->GetHeaderBand()->SetAlreadyPageBreak(true);
        pageBroken = pageBroken || group->GetNewPage();
    }
}

void TppEngine::DoOnTraversal()
{
    // Just the pipelines that moved announce a traversal, so a master is not counted again for
    // each of its details. The flags are cleared before the engine's own event goes out.
    if (FTraversedMaster && FMasterDataPipeline)
        FMasterDataPipeline->DoOnTraversal();
    if (FTraversedDetail && FDetailDataPipeline)
        FDetailDataPipeline->DoOnTraversal();
    FTraversedMaster = false;
    FTraversedDetail = false;
    SendEventNotify(this, ppevTraversal, nullptr);
}

// ---------------------------------------------------------------------------
// Groups

void TppEngine::InitGroups()
{
    TppCustomReport* report = GetReport();
    SetControlGroup(nullptr);
    SetControlKeepTogether(nullptr);
    SetControlGroupOrphans(nullptr);
    const int32_t count = report->GetGroupCount();
    for (int32_t i = 0; i < count; ++i) {
        TppGroup* group = report->GetTheGroup(i);
        group->Init();
        // The outermost group that both starts a page and resets the page number controls
        // GetPageNo and GetPageCount.
        if (!GetControlGroup() && group->GetNewPage() && group->GetResetPageNo())
            SetControlGroup(group);
    }
    int32_t newPageIndex = -1;
    int32_t keepIndex = -1;
    int32_t orphansIndex = -1;
    // Looks for the innermost group of each kind. A group that starts a page itself is left out
    // for keeping together, and one that keeps together is left out for orphans.
    for (int32_t i = count - 1; i >= 0; --i) {
        TppGroup* group = report->GetTheGroup(i);
        if (group->GetNewPage())
            newPageIndex = std::max(newPageIndex, i);
        if (keepIndex < 0 && group->GetKeepTogether() && !group->GetNewPage())
            keepIndex = i;
        if (orphansIndex < 0 && group->GetPreventOrphans() && !group->GetKeepTogether())
            orphansIndex = i;
    }
    // A group outside one that starts a new page cannot be held together. With the page break at
    // group 1, keeping together works for group 2 but not for group 0. The same rule serves the
    // orphans below.
    if (keepIndex >= 0 && keepIndex >= newPageIndex)
        SetControlKeepTogether(report->GetTheGroup(keepIndex));
    if (orphansIndex >= 0 && orphansIndex >= newPageIndex)
        SetControlGroupOrphans(report->GetTheGroup(orphansIndex));
}

void TppEngine::CheckGroupOrphans(TppCustomBand* aBand)
{
    TppGroup* control = GetControlGroupOrphans();
    if (!control)
        return;
    // A detail band counts just when it placed nothing, as that leaves the headers alone at the
    // bottom. Headers and footers count when they belong to the control group or to one inside it.
    const bool detail = aBand->GetBandType() == btDetail && aBand->GetSpaceUsed() == 0;
    const bool groupBand = IsGroupBand(aBand) && aBand->GetGroup() &&
                           aBand->GetGroup()->GetGroupNo() >= control->GetGroupNo();
    if (detail || groupBand)
        control->DetailOutOfSpace();
}

void TppEngine::CheckKeepTogether(TppCustomBand* aBand)
{
    TppGroup* control = GetControlKeepTogether();
    if (!control)
        return;
    const bool groupBand = IsGroupBand(aBand) && aBand->GetGroup() &&
                           aBand->GetGroup()->GetGroupNo() >= control->GetGroupNo();
    // Unlike with orphans, a detail band that has already printed some records counts too, because
    // the group is being split at this point.
    if (aBand->GetBandType() == btDetail || groupBand)
        control->DetailOutOfSpace();
}

void TppEngine::UpdateGroupPageCounts()
{
    // Runs when the first pass reaches a new page. Without a control group no group numbers pages,
    // so there is nothing to count.
    if (!GetControlGroup())
        return;
    TppCustomReport* report = GetReport();
    for (int32_t i = 0; i < report->GetGroupCount(); ++i) {
        TppGroup* group = report->GetTheGroup(i);
        if (!group->GetResetPageNo())
            continue;
        TppBand* header = group->GetHeaderBand();
        auto* headerBand = dynamic_cast<TppCustomBand*>(header);
        const bool headerStarts = headerBand && headerBand->GetGeneration() && !headerBand->GetOverFlow() &&
                                  !headerBand->GetPartialGeneration();
        // A group's numbering starts on this page at the start of the report, or when its header
        // is about to print afresh; a header that merely continues from the page before does not
        // restart it.
        if (FBandListIndex != ppblGroupFooter && FBandListIndex != ppblColumnFooter &&
            (GetPrintCondition().Contains(pppcStartOfReport) || headerStarts))
            group->SetFirstPageNo(GetAbsolutePageNo());
        // The summary's later pages go on with the last run's numbers, so
        // they count for it as well.
        if (!SectionKeepsGroupPageCounts())
            group->UpdatePageCount();
    }
}

// The pages of a section that numbers its pages afresh are not the
// group's: they keep its page count as it was.
bool TppEngine::SectionKeepsGroupPageCounts()
{
    const TppEngineStates state = GetState();
    if (!state.Contains(esStartSection) && !state.Contains(esGenerateSection) && !state.Contains(esEndSection))
        return false;
    // Between two pages of a section no band generates: the band the page
    // resumes is the one holding it.
    // The summary's phase comes after the column footers' but its bands
    // are in the summary list.
    const int32_t listIndex = FBandListIndex == ppblColumnFooter ? ppblSummary : FBandListIndex;
    TppCustomBand* band = FCurrentBand;
    if (!band && listIndex >= 0 && listIndex < ppBandListCount) {
        const std::vector<TppCustomBand*>& list = FBandLists[listIndex];
        if (FBandIndex >= 0 && FBandIndex < static_cast<int32_t>(list.size()))
            band = list[static_cast<std::size_t>(FBandIndex)];
    }
    auto* subReport = dynamic_cast<TppSubReport*>(band ? band->GetCurrentObject() : nullptr);
    return subReport && subReport->GetResetPageNo();
}

// ---------------------------------------------------------------------------
// Columns (top to bottom)

bool TppEngine::CalcColumnPosition()
{
    // Sets the print position for the current column, counted from 1, and tells whether it fits.
    // With a left margin of 10000 and a width of 60000, column 3 starts at 130000. If it does not
    // fit, the position is left unchanged.
    TppCustomReport* report = GetReport();
    TppPageDef* pageDef = GetPage()->GetPageDef();
    const int32_t column = GetCurrentColumn();
    TStringList* positions = report->GetColumnPositions();
    const bool hasPositions = positions && positions->GetCount() > 0;
    const int64_t width = report->GetmmColumnWidth();
    const int64_t left = hasPositions ? ppColumnPosition(report, column - 1)
                                      : pageDef->GetmmMarginLeft() + static_cast<int64_t>(column - 1) * width;
    const int64_t pageRight = pageDef->GetmmWidth() - pageDef->GetmmMarginRight();
    const int64_t right = std::min(left + width, pageRight);
    // Listed positions let a column fit as long as it starts within the page, with its right edge
    // cut at the margin. Evenly spaced columns need their full width: if the right limit is
    // 200000, a column from 130000 to 190000 fits and the next one does not.
    const bool fits = hasPositions ? left <= right : left + width <= pageRight;
    if (fits)
        SetPrintPosition(static_cast<int32_t>(left), FColumnStartPosition, static_cast<int32_t>(right),
                         FColumnStartPosition);
    return fits;
}

void TppEngine::StartColumn()
{
    const TppEngineStates& state = GetState();
    if (state.Contains(esPrintingTitle) || state.Contains(esPrintingSummary))
        return;
    // The first column fixes the height at which all columns of the page begin, directly below
    // what the page start has printed.
    if (GetCurrentColumn() == 0)
        FColumnStartPosition = GetPrintPosRect().Top;
    if (GetCurrentColumn() >= GetReport()->GetColumns())
        return;
    SetCurrentColumn(GetCurrentColumn() + 1);
    FColumnComplete = false;
    // Once all columns have had their headers on this page, no further headers print until
    // InitPage clears the flag.
    if (!CalcColumnPosition() || FAllColumnsStarted)
        return;
    const int32_t phase = FBandListIndex;
    const int32_t index = FBandIndex;
    GetReport()->DoOnStartColumn();
    PCInclude({pppcStartOfColumn});
    FBandListIndex = ppblColumnHeader;
    // Puts the page back to its start for the new column, so that reprinted group headers may
    // print there again.
    SetPageStarted(false);
    GenerateBandList(ppblColumnHeader, 0, false);
    if (GetCurrentColumn() >= GetReport()->GetColumns())
        FAllColumnsStarted = true;
    FBandListIndex = phase;
    FBandIndex = index;
}

void TppEngine::EndColumn(bool aEndPage)
{
    // Closes a column with its footer and decides whether the page ends too. With aEndPage false,
    // the page stays open for the summary even when no column follows.
    TppCustomReport* report = GetReport();
    const TppEngineStates& state = GetState();
    const bool titleOrSummary = state.Contains(esPrintingTitle) || state.Contains(esPrintingSummary);
    TppCustomBand* current = FCurrentBand;
    TppGroup* group = IsGroupHeader(current) ? current->GetGroup() : nullptr;
    // Three things end the page although a column is still free: a title or summary before any
    // detail has printed, a group that starts pages but not columns, and a group header without
    // space whose group sets a threshold for new pages but none for new columns.
    const bool pageBreak =
        (titleOrSummary && !GetFirstDetailBandPrinted()) ||
        (group && group->GetNewPage() && !group->GetNewColumn()) ||
        (group && current->GetOutOfSpace() && group->GetmmNewPageThreshold() != 0 &&
         group->GetmmNewColumnThreshold() == 0);
    TStringList* positions = report->GetColumnPositions();
    // With listed positions, the column after the last entry must not be tried, because
    // ppColumnPosition raises an error for a column without one.
    const bool lastPosition = positions && positions->GetCount() > 0 && GetCurrentColumn() >= positions->GetCount();
    bool nextFits = false;
    if (!lastPosition && GetCurrentColumn() < report->GetColumns()) {
        // Tries the next column just to learn whether it fits, then puts the column number and the
        // print position back.
        const TppRect saved = GetPrintPosRect();
        SetCurrentColumn(GetCurrentColumn() + 1);
        nextFits = CalcColumnPosition();
        SetCurrentColumn(GetCurrentColumn() - 1);
        SetPrintPosition(saved.Left, saved.Top, saved.Right, saved.Bottom);
    }
    const bool endPage = GetCurrentColumn() >= report->GetColumns() ||
                         (GetAllDataTraversed() && FBandListIndex > ppblGroupFooter) || !nextFits || pageBreak ||
                         state.Contains(esStartSection);
    // Saved while the data is still ahead, before the step back below; the next page continues
    // from this position.
    if (endPage)
        SavePageState();
    // The data goes back to the last record printed, so the column footer shows its values. If
    // another column fits, the advance flag makes the next SyncData step forward again.
    if (GetCalcsOutOfSync()) {
        PriorRecord();
        SetAdvanceRecord(nextFits);
    }
    FColumnComplete = true;
    if (!titleOrSummary) {
        TppCustomBand* detail = GetDetailBand();
        // A visible detail band that printed no records and did not run out of space leaves the
        // column without a footer; just its bottom is taken into account.
        if (!detail || detail->GetCount() > 0 || !detail->GetVisible() || detail->GetOutOfSpace()) {
            const int32_t phase = FBandListIndex;
            PCInclude({pppcEndOfColumn});
            // The column footers print under the phase ppblSummary, although their bands come from
            // the column footer list. GetPageBottom depends on the phase and not on the list.
            FBandListIndex = ppblSummary;
            GenerateBandList(ppblColumnFooter, 0, false);
            PCExclude({pppcEndOfColumn});
            FBandListIndex = phase;
            if (GetCurrentColumn() == 1)
                FEndofColumnBottom = GetPrintPosRect().Bottom;
            report->DoOnEndColumn();
        } else {
            FEndofColumnBottom = std::max(FEndofColumnBottom, GetPrintPosRect().Bottom);
        }
    }
    if (!endPage)
        return;
    TppPageDef* pageDef = GetPage()->GetPageDef();
    const int32_t left = pageDef->GetmmMarginLeft();
    // Below the columns the print position spans the whole printable width again, so what follows
    // does not stay inside the last column.
    SetPrintPosition(left, FEndofColumnBottom, left + pageDef->GetmmPrintableWidth(), FEndofColumnBottom);
    SetSpaceUsed(std::max(GetSpaceUsed(), FEndofColumnBottom));
    if (aEndPage)
        EndPage();
}
