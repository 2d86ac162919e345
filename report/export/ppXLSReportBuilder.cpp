/*
 * Turns report pages into spreadsheet rows, cells and shapes. The page builder gathers a page's
 * draw commands, sorts them by their keys, scales them to twips, lets the row builder work down
 * the paper and then renders the drawings onto the finished page. The row builder reads the cell
 * commands once, front to back, and keeps a vertical position that moves on by each row's height,
 * so sorting and scaling have to come first. Both builders share the worksheet's row count, which
 * runs on from page to page. Written rows and pages can be handed back to be filled again.
 */
#include "report/export/ppXLSReportBuilder.h"

#include "platform/core/TypInfo.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppUnits.h"

#include <algorithm>

VELMIRA_CLASS_INFO(TppXLSReportRowBuilder, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSReportPageBuilder, table) { Q_UNUSED(table); }

namespace {

// Whether the first left edge comes before the second in the order of their
// key fields as texts: the numbers' order while both fill at most the
// field's eight places without a sign.
bool LeftKeyBefore(int32_t aLeft1, int32_t aLeft2)
{
    // Beyond these limits the texts order differently from the numbers. A blank sorts before a
    // minus sign, so 3 comes before -5, and the nine places of 100000000 start with a 1, which
    // puts it before 99999999.
    constexpr int32_t widest = 99999999;
    if (aLeft1 >= 0 && aLeft2 >= 0 && aLeft1 <= widest && aLeft2 <= widest)
        return aLeft1 < aLeft2;
    QString key1;
    QString key2;
    ppXLSAppendKeyField(key1, aLeft1);
    ppXLSAppendKeyField(key2, aLeft2);
    return QString::compare(key1, key2) < 0;
}

}  // namespace

void ppXLSDrawCommandsForReportExport(TppPage* aPage, const TppXLSSettings& aSettings, TStringList& aDrawCommands)
{
    for (const TppXLSRendererClass& rendererClass : TppXLSRendererManager::GetRendererClasses())
        rendererClass.Create()->GetDrawCommandsForExport(aPage, aSettings, aDrawCommands);
    const bool dropHeader = aPage->GetAbsolutePageNo() > 1 && aSettings.GetIncludeSingleHeader();
    const bool dropFooter = !aPage->GetLastPage() && aSettings.GetIncludeSingleFooter();
    // Runs from the back so that a deletion does not shift the entries still to be looked at.
    for (int i = aDrawCommands.GetCount() - 1; i >= 0; --i) {
        const TppBandType band = static_cast<TppDrawCommand*>(aDrawCommands.GetObjects(i))->GetBandType();
        if ((dropHeader && band == btHeader) || (dropFooter && band == btFooter))
            aDrawCommands.Delete(i);
    }
}

// ------------------------------------------------------------- row builder

TppXLSReportRowBuilder::TppXLSReportRowBuilder(TppXLSSettings* aXLSSettings, TppXLSWorkbookInfo* aWorkbookInfo)
    : TppXLSRowBuilderBase(aXLSSettings, aWorkbookInfo), FRendererManager(std::make_unique<TppXLSRendererManager>())
{
}

TppXLSReportRowBuilder::~TppXLSReportRowBuilder() = default;

// Has to run before the first BuildRow of a page. The rows start at the top margin but go down to
// the full paper height; both are twips from the paper's top edge, like the commands' DrawTop.
void TppXLSReportRowBuilder::InitializeForPage(TStringList* aDrawCommands)
{
    Initialize(aDrawCommands);
    const TppPageDef& page = *FWorkSheetInfo->GetPrinterSetup()->GetPageDef();
    FCurrentRowPos = TppFileDeviceUtils::MicronsToTwips(page.GetmmMarginTop());
    FPageBottom = TppFileDeviceUtils::MicronsToTwips(page.GetmmHeight());
    FindCellCommands();
}

// Each command's renderer is looked up once a page: the rows ask for the
// commands again and again.
void TppXLSReportRowBuilder::FindCellCommands()
{
    FCellCommands.clear();
    FNextCellCommand = 0;
    for (int32_t i = 0; i < FDrawCommands->GetCount(); ++i) {
        TppDrawCommand* command = CommandAt(i);
        TppXLSRenderer* renderer = FRendererManager->GetRendererForDrawCommand(*command);
        // A command whose renderer has the cell type but is not a TppXLSRendererCell is listed all
        // the same: it takes part in collecting a row, and RenderRow passes over it.
        if (renderer && renderer->GetRendererType(*FXLSSettings) == erCell)
            FCellCommands.push_back({command, i, dynamic_cast<TppXLSRendererCell*>(renderer),
                                     dynamic_cast<TppDrawText*>(command)});
    }
}

TppDrawCommand* TppXLSReportRowBuilder::NextCellCommand() const
{
    return FNextCellCommand < FCellCommands.size() ? FCellCommands[FNextCellCommand].Command : nullptr;
}

// The commands are collected in two passes. The first takes those starting within about half a
// default row height; EqualizeFontHeights then moves the row's bottom to the height of its text,
// and the second goes on from the first unread command and adds what now falls inside. A caller
// that drops the row has to lower the worksheet's row count again, as BuildRows does.
std::unique_ptr<TppXLSRow> TppXLSReportRowBuilder::BuildRow()
{
    if (FCurrentRowPos >= FPageBottom)
        return nullptr;
    std::unique_ptr<TppXLSRow> row;
    if (FSpareRows.empty()) {
        row = std::make_unique<TppXLSRow>();
    } else {
        row = std::move(FSpareRows.back());
        FSpareRows.pop_back();
    }
    row->RowIndex = FWorkSheetInfo->GetRowCount();
    row->Top = FCurrentRowPos;
    row->Height = FWorkSheetInfo->GetDefaultRowHeight();
    FXLSRow = row.get();
    FCurrentRowDrawCommands.clear();
    // At position 1000 with a default height of 240 the bottom is 1119: a command starting at 1118
    // joins the row, one at 1119 does not.
    FCurrentRowPosBottom = FCurrentRowPos + FWorkSheetInfo->GetDefaultRowHeight() / 2 - 1;
    FWorkSheetInfo->SetRowCount(row->RowIndex + 1);
    CollectRowDrawCommands();
    EqualizeFontHeights();
    CollectRowDrawCommands();
    if (!FCurrentRowDrawCommands.empty())
        RenderRow();
    else
        BuildBlankRow();
    FinishRow();
    FXLSRow = nullptr;
    return row;
}

void TppXLSReportRowBuilder::ReuseRow(std::unique_ptr<TppXLSRow> aRow)
{
    aRow->Recycle();
    FSpareRows.push_back(std::move(aRow));
}

void TppXLSReportRowBuilder::CollectRowDrawCommands()
{
    for (; FNextCellCommand < FCellCommands.size(); ++FNextCellCommand) {
        const TRowCommand& next = FCellCommands[FNextCellCommand];
        TppDrawCommand* command = next.Command;
        const int32_t left = command->GetLeft();
        // Where the first command of the whole list is a cell below the current position, the row
        // stays blank, so even a small space above it becomes a row of its own.
        const bool pageStart = next.Index == 0 && command->GetDrawTop() > FCurrentRowPos;
        const bool below = command->GetDrawTop() >= FCurrentRowPosBottom;
        // The later lines of a split text each start a row of their own.
        const bool nextLine =
            std::any_of(FCurrentRowDrawCommands.begin(), FCurrentRowDrawCommands.end(),
                        [left](const TRowCommand& aTaken) { return aTaken.Command->GetLeft() == left; }) &&
            dynamic_cast<TppDrawText*>(command->GetOwner()) != nullptr;
        // Stopping leaves the command unread. It waits for a later row, and until then
        // NextCellCommand hands it to BuildBlankRow and FinishRow, which fit the row's height to
        // it.
        if (pageStart || below || nextLine)
            break;
        FCurrentRowDrawCommands.push_back(next);
    }
    // Brings the commands of both passes into one order from left to right; those with the same
    // left edge keep the list's order.
    std::stable_sort(FCurrentRowDrawCommands.begin(), FCurrentRowDrawCommands.end(),
                     [](const TRowCommand& aFirst, const TRowCommand& aSecond) {
                         return LeftKeyBefore(aFirst.Command->GetLeft(), aSecond.Command->GetLeft());
                     });
}

// The first text from the left with wrapped lines sets the height; without one it is the largest
// font height. Larger fonts are cut to it and smaller ones stay, so fonts change only where a
// wrapped text sets the limit. With a wrapped text of height 13 beside a font of -16, the latter
// becomes -13.
void TppXLSReportRowBuilder::EqualizeFontHeights()
{
    int32_t height = 0;
    TppDrawText* last = nullptr;
    for (const TRowCommand& taken : FCurrentRowDrawCommands) {
        TppDrawText* text = taken.Text;
        if (!text)
            continue;
        if (text->GetWrappedText()->GetCount() > 0) {
            height = std::abs(text->GetFont()->GetHeight());
            break;
        }
        height = std::max(height, std::abs(text->GetFont()->GetHeight()));
    }
    for (const TRowCommand& taken : FCurrentRowDrawCommands) {
        TppDrawText* text = taken.Text;
        if (!text)
            continue;
        last = text;
        if (std::abs(text->GetFont()->GetHeight()) > height)
            text->GetFont()->SetHeight(text->GetFont()->GetHeight() < 0 ? -height : height);
    }
    // Pixels become twips at 1440 to the inch: a height of 16 at 96 pixels per inch gives 240. A
    // row without a text keeps the bottom set by BuildRow.
    if (last)
        FCurrentRowPosBottom =
            FCurrentRowPos + ppRoundToInt32(height * 1440.0L / std::max(last->GetFont()->GetPixelsPerInch(), 1));
}

void TppXLSReportRowBuilder::RenderRow()
{
    // The default height from BuildRow is dropped; BuildBlankRow sets it again if no cell comes
    // out.
    FXLSRow->Height = 0;
    for (const TRowCommand& taken : FCurrentRowDrawCommands) {
        TppXLSRendererCell* renderer = taken.Renderer;
        if (!renderer)
            continue;
        // The renderers were looked up once for the page, so the current row has to be handed over
        // before rendering.
        renderer->WorkBookInfo = FWorkbookInfo;
        renderer->WorkSheetInfo = FWorkSheetInfo;
        renderer->XLSRow = FXLSRow;
        renderer->XLSSettings = FXLSSettings;
        renderer->RenderToXLS(taken.Command);
    }
    if (FXLSSettings->GetMergeAdjacentCells()) {
        // The cells are listed before merging because MergeCell inserts fillers between them,
        // which shifts their positions in the row.
        FMergedCells.clear();
        FOccupiedColumns.clear();
        int32_t spanEnd = 0;
        for (int32_t i = 0; i < FXLSRow->GetCount(); ++i) {
            TppXLSCell* cell = FXLSRow->GetCells(i);
            FMergedCells.push_back(cell);
            spanEnd = std::max(spanEnd, cell->ColumnIndex + cell->ColumnRange);
        }
        FOccupiedColumns.resize(size_t(spanEnd), false);
        // The start columns are all marked before a span is filled, so a span ends at its
        // neighbour's start. With cells at columns 0 and 2 and a range of 4 on the first, one
        // filler goes to column 1, columns 0 and 1 are merged, and the second cell is then at
        // position 2.
        for (TppXLSCell* cell : FMergedCells)
            OccupyColumn(cell->ColumnIndex);
        int32_t position = 0;
        for (TppXLSCell* cell : FMergedCells)
            position += MergeCell(cell, position);
    }
    // A row whose commands gave no cell still has to fill its space on the page.
    if (FXLSRow->GetCount() == 0)
        BuildBlankRow();
}

// The cell's span is filled with blank cells of its format up to the next
// occupied column; two or more columns become a merged range.
int32_t TppXLSReportRowBuilder::MergeCell(TppXLSCell* aCell, int32_t aPosition)
{
    int32_t covered = 1;
    int32_t position = aPosition;
    for (int32_t column = aCell->ColumnIndex + 1; column < aCell->ColumnIndex + aCell->ColumnRange; ++column) {
        if (ColumnOccupied(column))
            break;
        TppXLSCell* filler = FXLSRow->Insert(++position);
        filler->ColumnIndex = column;
        filler->IsBlank = true;
        filler->FormatIndex = aCell->FormatIndex;
        OccupyColumn(column);
        ++covered;
    }
    // The range shrinks to the columns that were free; a range of 0 becomes 1.
    aCell->ColumnRange = covered;
    if (covered >= 2) {
        TppXLSCellRange* range = FWorkSheetInfo->GetMergedCells()->Add();
        range->ColIndexFirst = aCell->ColumnIndex;
        range->ColIndexLast = aCell->ColumnIndex + covered - 1;
        range->RowIndexFirst = range->RowIndexLast = FXLSRow->RowIndex;
    }
    return covered;
}

bool TppXLSReportRowBuilder::ColumnOccupied(int32_t aColumn) const
{
    // Columns outside the vector count as free.
    return aColumn >= 0 && size_t(aColumn) < FOccupiedColumns.size() && FOccupiedColumns[size_t(aColumn)];
}

void TppXLSReportRowBuilder::OccupyColumn(int32_t aColumn)
{
    if (aColumn < 0)
        return;
    // A cell with a range of 0 can lie one past the size RenderRow worked out, so the vector grows
    // here when needed.
    if (size_t(aColumn) >= FOccupiedColumns.size())
        FOccupiedColumns.resize(size_t(aColumn) + 1, false);
    FOccupiedColumns[size_t(aColumn)] = true;
}

void TppXLSReportRowBuilder::BuildBlankRow()
{
    FXLSRow->Height = FWorkSheetInfo->GetDefaultRowHeight();
    TppXLSCell* blank = FXLSRow->Add();
    blank->IsBlank = true;
    blank->FormatIndex = 15;
    // The blank row is cut at the next command's top or, once no command is left, at the paper's
    // bottom, after which BuildRow answers none. At position 1300 with a default height of 240 and
    // the next command at 1500, the row gets 200.
    if (TppDrawCommand* next = NextCellCommand()) {
        if (FCurrentRowPos + FXLSRow->Height > next->GetDrawTop())
            FXLSRow->Height = next->GetDrawTop() - FCurrentRowPos;
    } else if (FCurrentRowPos + FXLSRow->Height > FPageBottom) {
        FXLSRow->Height = FPageBottom - FCurrentRowPos;
    }
}

void TppXLSReportRowBuilder::FinishRow()
{
    // Columns are added one at a time so that back() is the new one and gets the default width,
    // counted in 256ths of a character.
    while (FXLSRow->ColIndexLast() >= FWorkSheetInfo->GetColCount()) {
        FWorkSheetInfo->SetColCount(FWorkSheetInfo->GetColCount() + 1);
        FWorkSheetInfo->GetColWidths().back() = FWorkSheetInfo->GetDefaultColWidth() * 256;
    }
    // A gap below half a default row height goes to this row instead of a blank one, and a
    // negative gap shortens it. At a default of 240, a row from 1000 with height 300 grows to 350
    // for a command at 1350, shrinks to 250 for one at 1250 and stays at 300 for one at 1500.
    if (TppDrawCommand* next = NextCellCommand()) {
        const int32_t gap = next->GetDrawTop() - (FCurrentRowPos + FXLSRow->Height);
        if (gap < FWorkSheetInfo->GetDefaultRowHeight() / 2)
            FXLSRow->Height += gap;
    }
    FCurrentRowPos += FXLSRow->Height;
}

// ------------------------------------------------------------ page builder

TppXLSReportPageBuilder::TppXLSReportPageBuilder(TppXLSSettings* aXLSSettings, TppXLSWorkbookInfo* aWorkbookInfo)
    : FXLSSettings(aXLSSettings), FWorkbookInfo(aWorkbookInfo), FWorkSheetInfo(aWorkbookInfo->GetWorksheetInfo()),
      FRendererManager(std::make_unique<TppXLSRendererManager>()),
      FRowBuilder(std::make_unique<TppXLSReportRowBuilder>(aXLSSettings, aWorkbookInfo)),
      FDrawCommands(std::make_unique<TStringList>())
{
}

TppXLSReportPageBuilder::~TppXLSReportPageBuilder() = default;

std::unique_ptr<TppXLSPage> TppXLSReportPageBuilder::BuildXLSPage(TppPage* aPage)
{
    TStringList& drawCommands = *FDrawCommands;
    drawCommands.Clear();
    ppXLSDrawCommandsForReportExport(aPage, *FXLSSettings, drawCommands);
    // Moving the spare page out empties the member, so a page is not handed out twice.
    std::unique_ptr<TppXLSPage> page = FSparePage ? std::move(FSparePage) : std::make_unique<TppXLSPage>();
    FXLSPage = page.get();
    ppXLSSortDrawCommands(drawCommands);
    const double widthScale = FWorkbookInfo->GetFormatStyles()->GetDefaultFontWidthScale();
    // The row builder compares DrawTop values in twips, so the scaling has to be done before the
    // rows. It does not disturb the sort, which goes by the key texts.
    for (int i = 0; i < drawCommands.GetCount(); ++i)
        ppXLSScaleDrawCommandVertices(static_cast<TppDrawCommand*>(drawCommands.GetObjects(i)), *aPage->GetPageDef(),
                                      widthScale, FXLSSettings->GetScaleToPageWidth());
    BuildRows(drawCommands);
    RenderDrawings(drawCommands);
    // Comes after the drawings, since their shapes decide which blank rows have to stay.
    if (FXLSSettings->GetIgnorePageHeight())
        RemoveTrailingBlankRows();
    // The list is kept longer than the page, so it must not go on pointing to the page's commands.
    drawCommands.Clear();
    FXLSPage = nullptr;
    return page;
}

void TppXLSReportPageBuilder::ReusePage(std::unique_ptr<TppXLSPage> aPage)
{
    // The rows are taken out before Clear so that the row builder can keep them. One spare page is
    // held; a further one replaces it.
    while (std::unique_ptr<TppXLSRow> row = aPage->GetRows()->ExtractLast())
        FRowBuilder->ReuseRow(std::move(row));
    aPage->Clear();
    FSparePage = std::move(aPage);
}

void TppXLSReportPageBuilder::BuildRows(TStringList& aDrawCommands)
{
    FRowBuilder->InitializeForPage(&aDrawCommands);
    while (std::unique_ptr<TppXLSRow> row = FRowBuilder->BuildRow()) {
        // Empty rows ahead of the first kept row are dropped. The row count goes back by one, so
        // the next row gets the same index, while the row builder's position on the paper has
        // still moved on.
        if (FXLSSettings->GetIgnorePageHeight() && FXLSPage->GetRows()->GetCount() == 0 && row->IsEmpty()) {
            FWorkSheetInfo->SetRowCount(FWorkSheetInfo->GetRowCount() - 1);
            FRowBuilder->ReuseRow(std::move(row));
            continue;
        }
        FXLSPage->GetRows()->Add(row.release());
    }
}

void TppXLSReportPageBuilder::RenderDrawings(TStringList& aDrawCommands)
{
    // Reads the whole list again, as the row builder picked out just the cell commands.
    for (int i = 0; i < aDrawCommands.GetCount(); ++i) {
        auto* command = static_cast<TppDrawCommand*>(aDrawCommands.GetObjects(i));
        TppXLSRenderer* renderer = FRendererManager->GetRendererForDrawCommand(*command);
        if (!renderer || renderer->GetRendererType(*FXLSSettings) != erDrawing)
            continue;
        renderer->XLSPage = FXLSPage;
        renderer->WorkBookInfo = FWorkbookInfo;
        renderer->WorkSheetInfo = FWorkSheetInfo;
        renderer->XLSSettings = FXLSSettings;
        renderer->RenderToXLS(command);
    }
    TppXLSDrawingGroupInfo& group = *FWorkbookInfo->GetDrawingGroupInfo();
    for (int32_t i = 0; i < FXLSPage->GetShapes()->GetCount(); ++i)
        group.AddShape(FXLSPage->GetShapes()->GetItems(i), FWorkSheetInfo->GetDrawingContainerInfo());
}

void TppXLSReportPageBuilder::RemoveTrailingBlankRows()
{
    // With a largest Row2 of 5 the loop below ends at index 4, so the rows at 0 to 3 stay even if
    // blank. Without shapes it can go down to index 0.
    int32_t lowest = 1;
    for (int32_t i = 0; i < FXLSPage->GetShapes()->GetCount(); ++i)
        lowest = std::max(lowest, FXLSPage->GetShapes()->GetItems(i)->Row2);
    TppXLSRowCollection& rows = *FXLSPage->GetRows();
    for (int32_t i = rows.GetCount() - 1; i >= lowest - 1 && i >= 0; --i) {
        TppXLSRow* row = rows.GetRows(i);
        // A row made by BuildBlankRow has one cell, a blank one. The first row from the bottom
        // that differs ends the trimming.
        if (row->GetCount() != 1 || !row->GetCells(0)->IsBlank)
            break;
        rows.Remove(row);
        // Keeps the numbering without holes: the next page's rows continue right after the last
        // one kept.
        FWorkSheetInfo->SetRowCount(FWorkSheetInfo->GetRowCount() - 1);
    }
}
