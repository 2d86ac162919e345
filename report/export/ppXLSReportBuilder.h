#pragma once
// The report spreadsheet export's grid: each page becomes rows whose heights
// follow the distances between the page's texts, on a grid of equal columns
// six "0" wide, with shapes anchored to the rows. Rows of all pages are
// numbered on, so the worksheet is the pages stacked one under the other.

#include "report/export/ppXLSRenderers.h"
#include "report/export/ppXLSRowBuilder.h"

#include <memory>
#include <vector>

class TppPage;
class TStringList;

// The page's exported commands with their sort keys, from every registered
// renderer in registration order; with IncludeSingleHeader the header's
// commands stay on the first page only, with IncludeSingleFooter the
// footer's on the last page only.
void ppXLSDrawCommandsForReportExport(TppPage* aPage, const TppXLSSettings& aSettings, TStringList& aDrawCommands);

class TppXLSReportRowBuilder : public TppXLSRowBuilderBase {
    VELMIRA_CLASS(TppXLSReportRowBuilder, TppXLSRowBuilderBase)
public:
    TppXLSReportRowBuilder(TppXLSSettings* aXLSSettings, TppXLSWorkbookInfo* aWorkbookInfo);
    ~TppXLSReportRowBuilder() override;

    // The list, the top margin and the paper's height of the worksheet's page.
    void InitializeForPage(TStringList* aDrawCommands);
    // The next row, or none at the paper's bottom. The caller owns the row.
    std::unique_ptr<TppXLSRow> BuildRow();
    // Takes back a row that was written, to fill it again.
    void ReuseRow(std::unique_ptr<TppXLSRow> aRow);

private:
    // A command of the page that becomes a cell, with its renderer (none
    // when the cell renderer is not one of the cell kind).
    struct TRowCommand {
        TppDrawCommand* Command = nullptr;
        // Its position in the page's list.
        int32_t Index = 0;
        TppXLSRendererCell* Renderer = nullptr;
        // The command's text, or none.
        TppDrawText* Text = nullptr;
    };

    void FindCellCommands();
    void CollectRowDrawCommands();
    void EqualizeFontHeights();
    void RenderRow();
    // The cell at the row's position and the blank cells its span takes;
    // answers how many cells that makes.
    int32_t MergeCell(TppXLSCell* aCell, int32_t aPosition);
    bool ColumnOccupied(int32_t aColumn) const;
    void OccupyColumn(int32_t aColumn);
    void BuildBlankRow();
    void FinishRow();
    // The next cell command not yet read, or none.
    TppDrawCommand* NextCellCommand() const;

    int32_t FCurrentRowPos = 0;
    int32_t FCurrentRowPosBottom = 0;
    int32_t FPageBottom = 0;
    std::unique_ptr<TppXLSRendererManager> FRendererManager;
    // The page's cell commands in the list's order, kept from page to page
    // like the row's.
    std::vector<TRowCommand> FCellCommands;
    // The next of FCellCommands not yet read.
    size_t FNextCellCommand = 0;
    std::vector<TRowCommand> FCurrentRowDrawCommands;
    std::vector<TppXLSCell*> FMergedCells;
    std::vector<std::unique_ptr<TppXLSRow>> FSpareRows;
    // The row's columns holding a cell, while its cells are merged.
    std::vector<bool> FOccupiedColumns;
};

class TppXLSReportPageBuilder : public TObject {
    VELMIRA_CLASS(TppXLSReportPageBuilder, TObject)
public:
    TppXLSReportPageBuilder(TppXLSSettings* aXLSSettings, TppXLSWorkbookInfo* aWorkbookInfo);
    ~TppXLSReportPageBuilder() override;

    // The spreadsheet page of a report page; the caller owns it.
    std::unique_ptr<TppXLSPage> BuildXLSPage(TppPage* aPage);
    // Takes back a page that was written: its rows and cells are filled
    // again by the next pages.
    void ReusePage(std::unique_ptr<TppXLSPage> aPage);

private:
    void BuildRows(TStringList& aDrawCommands);
    void RenderDrawings(TStringList& aDrawCommands);
    void RemoveTrailingBlankRows();

    TppXLSSettings* FXLSSettings;
    TppXLSWorkbookInfo* FWorkbookInfo;
    TppXLSWorksheetInfo* FWorkSheetInfo;
    TppXLSPage* FXLSPage = nullptr;
    std::unique_ptr<TppXLSRendererManager> FRendererManager;
    std::unique_ptr<TppXLSReportRowBuilder> FRowBuilder;
    // The page's commands; the list is kept from page to page.
    std::unique_ptr<TStringList> FDrawCommands;
    std::unique_ptr<TppXLSPage> FSparePage;
};
