/*
 * Drives a detail band over the pages of a report, one Generate call at a time, and decides when
 * the data moves on and when the band is complete or out of space. The base engine holds the
 * shared state: page progress, bands per record and the flags in FState. One derived engine fills
 * columns downwards and can even out their lengths; the other places bands across a row and runs
 * the column headers and footers itself. Both pass positions on through the report engine's print
 * position, so the order in which it is saved, moved and restored matters.
 */
#include "report/engine/ppBandEngine.h"

#include "platform/rtl/StringList.h"
#include "report/engine/ppEngine.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppResourceManager.h"
#include "report/model/ppDB.h"

#include <algorithm>


// ---------------------------------------------------------------------------
// TppBandEngine

VELMIRA_CLASS_INFO(TppBandEngine, table) {}

TppBandEngine::TppBandEngine(TComponent* aOwner) : TppCommunicator(aOwner) {}

TppBandEngine::~TppBandEngine() = default;

TppEngine* TppBandEngine::ReportEngine() const
{
    // Null without a band, which Generate relies on; the steps from BeforePrint to UpdateSpaceUsed
    // use the result unchecked and need a band with an engine.
    return FBand ? dynamic_cast<TppEngine*>(FBand->GetEngine()) : nullptr;
}

TppCustomReport* TppBandEngine::Report() const
{
    return FBand ? FBand->GetReport() : nullptr;
}

void TppBandEngine::SetBand(TppCustomBand* aBand)
{
    // The old band's notification is dropped before the new one is registered, so Notify hears
    // only of the current band. A null aBand just detaches.
    if (FBand)
        FBand->RemoveNotify(this);
    FBand = aBand;
    FDetailBand = dynamic_cast<TppDetailBand*>(aBand);
    if (FBand)
        FBand->AddNotify(this);
    if (aBand && !FDetailBand)
        throw EFolioforgeError(QStringLiteral("TppDetailBandEngine.SetBand: Band must be a TppDetailBand."));
}

void TppBandEngine::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    // Both pointers refer to the same band, so they are cleared together; afterwards Init and
    // Generate skip the band instead of using a dead one.
    if (aOperation == ppopRemove && aCommunicator == FBand) {
        FBand = nullptr;
        FDetailBand = nullptr;
    }
}

void TppBandEngine::Init()
{
    FState = TppBandGenerationState{};
    // Zero means that no page is recorded yet; the next Generate then starts the count at its own
    // page.
    FPageNoOfLastFit = 0;
    FBandsPerRecordCount = 1;
    // The band's own Init clears the resume point and rebuilds its object
    // lists (its state is this engine's).
    if (FBand)
        FBand->TppCustomBand::Init();
}

void TppBandEngine::Generate()
{
    if (!FBand || !ReportEngine())
        return;
    // Pages not generated since, or regenerated out of order, say nothing
    // about the band: the count starts again with the engine's sequence.
    const int32_t page = ReportEngine()->GetAbsolutePageNo();
    // A recorded page later than the current one means that pages are being generated again, so
    // the count restarts here.
    if (FPageNoOfLastFit == 0 || FPageNoOfLastFit > page)
        FPageNoOfLastFit = page;
    else
        FPageNoOfLastFit = std::max(FPageNoOfLastFit, ReportEngine()->GetSequenceStartPage());
    const int32_t top = ReportEngine()->GetPrintPosRect().Top;
    // The qualified call runs TppCustomBand's own code, whatever the band's class overrides; the
    // same holds for the other calls of this form. The top is read before and after it to tell
    // whether anything was placed.
    FBand->TppCustomBand::Generate();
    CheckProgress(ReportEngine()->GetPrintPosRect().Top != top);
}

// Stops a report whose band never fits and would otherwise ask for new pages without end. Any
// placed band, or a pass that did not run out of space, renews the last good page.
void TppBandEngine::CheckProgress(bool aPlaced)
{
    TppEngine* engine = ReportEngine();
    if (!FBand->GetVisible() || engine->GetStopPrinting())
        return;
    if (aPlaced || !FState.OutOfSpace) {
        FPageNoOfLastFit = engine->GetAbsolutePageNo();
        return;
    }
    // With 5 as the last good page, pages 6 to 8 may pass without a fit; page 9 gives 9 - 5 = 4
    // and raises the error.
    if (engine->GetAbsolutePageNo() - FPageNoOfLastFit <= 3)
        return;
    ppRaisePrintError(Report(), FBand->GetPrintHeight() == phStatic
                                  ? QStringLiteral("Static height detail band cannot fit on page")
                                  : QStringLiteral("Dynamic height detail band cannot fit on page"));
}

void TppBandEngine::EndGeneration()
{
    // The event is skipped when no band was counted, as with empty data.
    if (FState.Count > 0 && FEvents.AfterGenerateLastEvent)
        FEvents.AfterGenerateLastEvent(this);
}

void TppBandEngine::BeforePrint()
{
    FBand->DoOnBeforePrint();
    // Visibility is read after DoOnBeforePrint, so a change made during that call already counts.
    if (!FBand->GetVisible())
        ReportEngine()->SyncData();
    for (int32_t i = 0; i < FBand->GetObjectCount(); ++i)
        FBand->GetObject(i)->BeforePrint();
}

void TppBandEngine::BeforeGenerate()
{
    ReportEngine()->SyncData();
    FBand->TppCustomBand::DoBeforeGenerate();
}

void TppBandEngine::AfterGenerate()
{
    TppEngine* engine = ReportEngine();
    // Data at its end is not enough: a band with overflow still has content to place and must be
    // generated again.
    if (!FState.OverFlow && engine->GetAllDataTraversed())
        FState.GenerationComplete = true;
    if (FState.PrintingSection && !engine->GetState().Contains(esEndSection))
        FState.OutOfSpace = true;
    // From here on ApplyPrintPosition no longer checks the position, since that is meant for the
    // first detail band only.
    engine->SetFirstDetailBandPrinted(true);
    engine->SetPageStarted(true);
    FBand->TppCustomBand::DoAfterGenerate();
}

void TppBandEngine::AfterPrint()
{
    FBand->TppCustomBand::DoAfterPrint();
    TppEngine* engine = ReportEngine();
    if (engine->GetStopPrinting())
        return;
    // A band that overflowed or found no room has not finished its record, so the data must stay
    // where it is.
    if (!FState.OverFlow && !FState.OutOfSpace) {
        // Bad definitions ask for no band per record: one is printed.
        if (FBandsPerRecordCount < std::max(FDetailBand->GetBandsPerRecord(), 1)) {
            // The count starts at 1, so with three bands per record the first two passes raise it
            // to 2 and 3, and the third moves the data on and resets it.
            ++FBandsPerRecordCount;
        } else {
            engine->TraverseData();
            FBandsPerRecordCount = 1;
        }
        if (engine->GetAllDataTraversed() || engine->GetPrintCondition().Contains(pppcEndOfGroup))
            FState.GenerationComplete = true;
    }
    TppCustomReport* report = Report();
    // An AutoStop report ends after its first complete band; with overflow pending it continues
    // until the rest is placed.
    if (!FState.GenerationComplete && !FState.OverFlow && report->GetAutoStop() && FState.Count == 1) {
        FState.GenerationComplete = true;
        report->Stop();
    }
    // Reaching the print count is reported as lack of space, which ends the band's run here
    // without marking the generation complete. A count below 1 is taken as 1.
    if (FBand->GetPrintTimes() == ptCount && FState.Count >= std::max(FBand->GetPrintCount(), 1))
        FState.OutOfSpace = true;
}

void TppBandEngine::CalcPrintPosition()
{
    FBand->TppCustomBand::CalcPrintPosition();
}

void TppBandEngine::ApplyPrintPosition()
{
    if (!ReportEngine()->GetFirstDetailBandPrinted())
        FBand->TppCustomBand::CheckPrintPosition();
}

void TppBandEngine::UpdateSpaceUsed()
{
    FBand->TppCustomBand::UpdateSpaceUsed();
}

// ---------------------------------------------------------------------------
// TppVerticalBandEngine

VELMIRA_CLASS_INFO(TppVerticalBandEngine, table) {}

void TppVerticalBandEngine::Init()
{
    inherited::Init();
    TppCustomReport* report = Report();
    // Balancing divides the free height by the band's height, so it needs a static height as well
    // as two or more columns.
    FColumnBalancing = report && report->GetColumns() >= 2 && FDetailBand && FDetailBand->GetColumnBalancing() &&
                       FBand->GetPrintHeight() == phStatic;
    FPrintCounts.clear();
}

void TppVerticalBandEngine::BeginGeneration()
{
    TppEngine* engine = ReportEngine();
    bool balanced = false;
    if (FColumnBalancing) {
        // The counts are worked out in the first column, while the data stands at the first record
        // to be shared out, and are kept for the columns after it. The current column counts from
        // 1 here, unlike in the horizontal engine, where it counts from 0.
        if (engine->GetCurrentColumn() <= 1)
            FPrintCounts.clear(), TppBalancedColumnsManager::CalcPrintCounts(FDetailBand, FPrintCounts);
        const int32_t column = engine->GetCurrentColumn() - 1;
        balanced = column >= 0 && column < static_cast<int32_t>(FPrintCounts.size());
        if (balanced)
            FBand->SetPrintCount(FPrintCounts[static_cast<std::size_t>(column)]);
    }
    // Without a share for this column, a count left by an earlier column must not limit the band.
    if (!balanced)
        FBand->SetPrintCount(0);
}

void TppVerticalBandEngine::UpdateSpaceUsed()
{
    TppEngine* engine = ReportEngine();
    // Nothing was placed and nothing is queued, so the print position must stay as it is;
    // CheckProgress depends on that.
    if (FState.OutOfSpace && FBand->GetPrintQueue().Empty()) {
        FState.SpaceUsed = 0;
        return;
    }
    if (FBand->GetPrintHeight() == phStatic)
        FState.SpaceUsed = FBand->GetmmHeight();
    if (FState.SpaceUsed > 0)
        FState.SpaceUsed += FBand->GetmmBottomOffset();
    const int32_t column = engine->GetCurrentColumn() - 1;
    const bool balanced = FColumnBalancing && column >= 0 && column < static_cast<int32_t>(FPrintCounts.size());
    // The last band of the first column records its bottom, and the last band of each later column
    // is extended to it, so that what follows starts at one level. With height 10, no offset, top
    // 100 and counts 4 and 3, the first column ends at 140; the second column's last band starts
    // at 120 and uses 20.
    if (balanced && FState.Count == FPrintCounts[static_cast<std::size_t>(column)]) {
        if (column == 0)
            FMaxBottom = FState.PrintPosRect.Top + FState.SpaceUsed;
        else
            FState.SpaceUsed = std::max(FMaxBottom - FState.PrintPosRect.Top, 0);
        if (column + 1 == static_cast<int32_t>(FPrintCounts.size()))
            FBand->SetPrintCount(0);
    }
    const int32_t top = FState.PrintPosRect.Top + FState.SpaceUsed;
    engine->SetPrintPosition(FState.PrintPosRect.Left, top, FState.PrintPosRect.Right, top);
    engine->SetSpaceUsed(engine->GetSpaceUsed() + FState.SpaceUsed);
}

// Shares the remaining records among the columns when they do not fill the page. On False the list
// is empty, which BeginGeneration treats as no balancing.
bool TppBalancedColumnsManager::CalcPrintCounts(TppDetailBand* aBand, std::vector<int32_t>& aPrintCounts)
{
    aPrintCounts.clear();
    TppCustomReport* report = aBand->GetReport();
    TppCustomEngine* engine = aBand->GetEngine();
    TppDataPipeline* pipeline = report ? report->GetDataPipeline() : nullptr;
    const int32_t columns = report ? report->GetColumns() : 0;
    const int32_t height = aBand->GetmmHeight();
    if (!engine || !pipeline || columns < 2 || height <= 0)
        return false;
    const int32_t rows = std::max((engine->GetPageBottom() - engine->GetPrintPosRect().Top) / height, 0);
    // The room also bounds the look-ahead, so a long data set is not read to its end. The product
    // is taken in 64 bits to avoid overflow.
    const int64_t room = static_cast<int64_t>(rows) * columns;
    // Counted by skipping forward, then back to the very same place.
    TppDataPipelineSaveRec place;
    TppEngine::SavePipelineState(pipeline, place);
    int64_t records = 0;
    while (records < room && !pipeline->GetEOF()) {
        ++records;
        pipeline->Skip();
    }
    TppEngine::ApplyPipelineState(place, pipeline, true);
    // If the longest column would need every row, the columns fill up anyway. With 10 rows and 3
    // columns, 28 records need 10 rows and are not balanced, while 7 records need 3 and become 3,
    // 2 and 2.
    if ((records + columns - 1) / columns >= rows)
        return false;
    for (int32_t i = 0; i < columns; ++i)
        aPrintCounts.push_back(static_cast<int32_t>(records / columns + (i < records % columns ? 1 : 0)));
    return true;
}

// ---------------------------------------------------------------------------
// TppHorizontalBandEngine

VELMIRA_CLASS_INFO(TppHorizontalBandEngine, table) {}

TppCustomBand* TppHorizontalBandEngine::ReportBand(TppBandType aBandType) const
{
    TppCustomReport* report = Report();
    return report ? dynamic_cast<TppCustomBand*>(report->GetBand(aBandType)) : nullptr;
}

// Chooses when the footers print: at the end of the band's generation, or in FinishPage when they
// are aligned to the bottom.
bool TppHorizontalBandEngine::ColumnFooterAtBottom() const
{
    auto* footer = dynamic_cast<TppColumnFooterBand*>(ReportBand(btColumnFooter));
    return footer && footer->GetAlignToBottom();
}

int32_t TppHorizontalBandEngine::GetColumnLeft(int32_t aColumn)
{
    TppCustomReport* report = Report();
    TppPageDef* pageDef = ReportEngine()->GetPage()->GetPageDef();
    TStringList* positions = report->GetColumnPositions();
    // Columns count from 0: with a margin of 10 and a width of 60, column 2 starts at 130.
    // Explicit column positions take precedence.
    if (!positions || positions->GetCount() == 0)
        return pageDef->GetmmMarginLeft() + aColumn * report->GetmmColumnWidth();
    return ppColumnPosition(report, aColumn);
}

void TppHorizontalBandEngine::BeginGeneration()
{
    TppEngine* engine = ReportEngine();
    // One before the first column, so that the first BeforePrint steps to column 0 without
    // starting a new row.
    engine->SetCurrentColumn(-1);
    FStartingLeft = engine->GetPrintPosRect().Left;
    for (int32_t i = 0; i < Report()->GetColumns(); ++i) {
        engine->SetColumnStarted(i, false);
        engine->SetColumnFinished(i, false);
    }
    // Footers at the bottom wait for FinishPage, which still needs to know how many columns were
    // started.
    if (!ColumnFooterAtBottom())
        FColumnsGenerated = 0;
}

void TppHorizontalBandEngine::BeforePrint()
{
    inherited::BeforePrint();
    TppEngine* engine = ReportEngine();
    const int32_t columns = Report()->GetColumns();
    int32_t column = engine->GetCurrentColumn() + 1;
    // With three columns, the step after column 2 wraps to column 0. The new top comes from the
    // band's own rectangle, because the engine's top may still be that of the column header.
    if (engine->GetCurrentColumn() >= 0 && column >= columns) {
        // A new row below this one.
        column = 0;
        const int32_t top = FState.PrintPosRect.Top + FBand->GetmmHeight() + FBand->GetmmBottomOffset();
        const TppRect& rect = engine->GetPrintPosRect();
        engine->SetPrintPosition(rect.Left, top, rect.Right, top);
    }
    engine->SetCurrentColumn(std::max(column, 0));
    // The flag is set only in AfterGenerate, so the header prints once per column and
    // CalcPrintPosition can still recognise the column's first band.
    if (!engine->GetColumnStarted(engine->GetCurrentColumn()))
        StartColumn();
}

void TppHorizontalBandEngine::CalcPrintPosition()
{
    // The first row of a column starts below the column's header; the
    // row's top stays where the next column's header goes.
    TppEngine* engine = ReportEngine();
    const TppRect row = engine->GetPrintPosRect();
    TppCustomBand* header = ReportBand(btColumnHeader);
    if (header && !engine->GetColumnStarted(engine->GetCurrentColumn())) {
        // With the row at 100 and a header there using 8, the band goes to 108 while the engine's
        // top returns to 100 for the next column's header.
        const int32_t top = std::max(row.Top, header->GetPrintPosRect().Top + header->GetSpaceUsed());
        engine->SetPrintPosition(row.Left, top, row.Right, std::max(row.Bottom, top));
    }
    inherited::CalcPrintPosition();
    engine->SetPrintPosition(row.Left, row.Top, row.Right, row.Bottom);
    if (FState.OutOfSpace)
        return;
    const int32_t left = GetColumnLeft(engine->GetCurrentColumn());
    FState.PrintPosRect.Left = left;
    FState.PrintPosRect.Right = engine->GetPrintPosRect().Right;
    FState.PrintPosRect.Bottom = FState.PrintPosRect.Top + FBand->GetmmHeight();
}

void TppHorizontalBandEngine::AfterGenerate()
{
    ReportEngine()->SetColumnStarted(ReportEngine()->GetCurrentColumn(), true);
    inherited::AfterGenerate();
}

void TppHorizontalBandEngine::UpdateSpaceUsed()
{
    TppEngine* engine = ReportEngine();
    if (FState.OutOfSpace && FBand->GetPrintQueue().Empty()) {
        FState.SpaceUsed = 0;
        return;
    }
    FState.SpaceUsed = FBand->GetmmHeight() + FBand->GetmmBottomOffset();
    // The row is one band high: only its first column moves the page on.
    // The top stays the row's, where a later column's header starts.
    const TppRect& rect = engine->GetPrintPosRect();
    // The bottom records where the row ends; EndGeneration continues from there.
    engine->SetPrintPosition(rect.Left, rect.Top, rect.Right, FState.PrintPosRect.Top + FState.SpaceUsed);
    if (engine->GetCurrentColumn() == 0)
        engine->SetSpaceUsed(engine->GetSpaceUsed() + FState.SpaceUsed);
}

void TppHorizontalBandEngine::StartColumn()
{
    TppEngine* engine = ReportEngine();
    const int32_t column = engine->GetCurrentColumn();
    // The header moves the position and the space used; both are put back so that every column of
    // the row starts from the same top.
    const TppRect saved = engine->GetPrintPosRect();
    const int32_t savedSpace = engine->GetSpaceUsed();
    engine->PCInclude({pppcStartOfColumn});
    engine->SetPrintPosition(GetColumnLeft(column), saved.Top, saved.Right, saved.Bottom);
    Report()->DoOnStartColumn();
    if (TppCustomBand* header = ReportBand(btColumnHeader))
        header->Generate();
    engine->SetPrintPosition(saved.Left, saved.Top, saved.Right, saved.Bottom);
    engine->SetSpaceUsed(savedSpace);
    engine->PCExclude({pppcStartOfColumn});
    FColumnsGenerated = std::max(FColumnsGenerated, column + 1);
}

void TppHorizontalBandEngine::EndColumn(int32_t aColumn)
{
    TppEngine* engine = ReportEngine();
    const TppRect saved = engine->GetPrintPosRect();
    const int32_t savedSpace = engine->GetSpaceUsed();
    engine->PCInclude({pppcEndOfColumn});
    engine->SetPrintPosition(GetColumnLeft(aColumn), saved.Top, saved.Right, saved.Bottom);
    if (TppCustomBand* footer = ReportBand(btColumnFooter))
        footer->Generate();
    Report()->DoOnEndColumn();
    // Each footer but the last gives the position back, so all start at the same top; the last one
    // keeps its position and the page goes on below it.
    if (aColumn + 1 < FColumnsGenerated) {
        engine->SetPrintPosition(saved.Left, saved.Top, saved.Right, saved.Bottom);
        engine->SetSpaceUsed(savedSpace);
    } else {
        engine->FlushLeft();
    }
    engine->PCExclude({pppcEndOfColumn});
    engine->SetColumnFinished(aColumn, true);
}

void TppHorizontalBandEngine::EndColumns()
{
    TppEngine* engine = ReportEngine();
    const TppEngineStates& state = engine->GetState();
    // While a title or summary prints before any detail band, there are no columns to close.
    if ((state.Contains(esPrintingTitle) || state.Contains(esPrintingSummary)) && !engine->GetFirstDetailBandPrinted())
        return;
    // Ascending order matters, as EndColumn keeps the position only for the last column. The
    // finished flag prevents a second footer.
    for (int32_t i = 0; i < FColumnsGenerated; ++i)
        if (!engine->GetColumnFinished(i))
            EndColumn(i);
}

void TppHorizontalBandEngine::EndGeneration()
{
    inherited::EndGeneration();
    TppEngine* engine = ReportEngine();
    const TppRect& rect = engine->GetPrintPosRect();
    TppPageDef* pageDef = ReportEngine()->GetPage()->GetPageDef();
    // During the rows the top stayed at the row's start; it now moves to the row's bottom, so
    // footers and later bands do not print over the last row.
    engine->SetPrintPosition(pageDef->GetmmMarginLeft(), rect.Bottom, rect.Right, rect.Bottom);
    if (!ColumnFooterAtBottom())
        EndColumns();
}

void TppHorizontalBandEngine::FinishPage()
{
    if (ColumnFooterAtBottom())
        EndColumns();
    // Cleared after the footers have used it, so the next page counts its columns afresh.
    FColumnsGenerated = 0;
}
