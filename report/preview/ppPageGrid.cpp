/*
 * Works out where pages lie on a sheet of rows and columns, stored in unscaled units and scaled
 * when asked for. AddPage grows the rows and columns from page sizes; GenerateAll feeds it every
 * stored page for continuous display, GenerateRow a single row whose place in the report
 * FRowOffset remembers. The lookups go the other way, from a position to row, column and page, and
 * GetScreenInfo uses them to list the pages in view. Rows, columns and pages count from 1.
 */
#include "report/preview/ppPageGrid.h"

#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppUnits.h"
#include "report/preview/ppThreadedPageCache.h"
#include "report/preview/ppViewr.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t Trunc(double aValue)
{
    return static_cast<int32_t>(std::trunc(aValue));
}

} // namespace

// Compares the number of pages in view and the view's size but not its position, so scrolling
// alone need not count as a change.
bool TppScreenInfo::ChangeScreen(const TppScreenInfo& aCurrent) const
{
    return PageCount() != aCurrent.PageCount() || Width != aCurrent.Width || Height != aCurrent.Height;
}

bool TppScreenInfo::Shows(int32_t aPageNo) const
{
    return std::find(PagesViewed.begin(), PagesViewed.end(), aPageNo) != PagesViewed.end();
}

TppPageGrid::TppPageGrid(TppThreadedPageCache* aPageCache, TppViewer* aViewer)
    : FPageCache(aPageCache), FViewer(aViewer)
{
}

TppPageGrid::~TppPageGrid() = default;

TppMulticastEvent* TppPageGrid::GetmcBoundsChange()
{
    if (!FmcBoundsChange)
        FmcBoundsChange = std::make_unique<TppMulticastEvent>();
    return FmcBoundsChange.get();
}

TppMulticastEvent* TppPageGrid::GetmcGenerate()
{
    if (!FmcGenerate)
        FmcGenerate = std::make_unique<TppMulticastEvent>();
    return FmcGenerate.get();
}

void TppPageGrid::SetScale(double aValue)
{
    if (aValue == FScale)
        return;
    FScale = aValue;
    GetmcBoundsChange()->Notify(nullptr, nullptr);
}

int32_t TppPageGrid::Factor(int32_t aValue) const
{
    return Trunc(aValue * GetScale());
}

int32_t TppPageGrid::PageSeparation() const
{
    return FViewer ? FViewer->GetPageSeparation() : 0;
}

int32_t TppPageGrid::GetWidth() const
{
    return Factor(FWidth);
}

// Rounded, where GetWidth truncates: 1001 units at scale 0.75 are 750.75, giving a height of 751
// but a width of 750.
int32_t TppPageGrid::GetHeight() const
{
    return ppRoundToInt32(static_cast<long double>(FHeight) * GetScale());
}

int32_t TppPageGrid::ScaledPageSeparation() const
{
    // Below half size the separation would truncate to nothing and the
    // pages side by side would touch.
    const int32_t separation = PageSeparation();
    return separation > 0 ? std::max(Trunc(separation * FScale), 1) : 0;
}

int32_t TppPageGrid::ScaledPageWidth(TppPage* aPage) const
{
    return Trunc(aPage->GetPageDef()->GetspWidth() * FScale);
}

int32_t TppPageGrid::ScaledPageHeight(TppPage* aPage) const
{
    return Trunc(aPage->GetPageDef()->GetspHeight() * FScale);
}

int32_t TppPageGrid::ScaledColumnWidth(int32_t aColumnNo) const
{
    const int32_t no = TwoUp() ? aColumnNo : 1;
    return no >= 1 && no <= FColumns.GetCount() ? Factor(FColumns[no].Width) : 0;
}

// The margin is added as it stands, not scaled here. An unknown column gives the margin alone, and
// with one page to a row column 1 stands in for any number.
int32_t TppPageGrid::ScaledColumnLeft(int32_t aColumnNo) const
{
    const int32_t no = TwoUp() ? aColumnNo : 1;
    return (no >= 1 && no <= FColumns.GetCount() ? Factor(FColumns[no].Left) : 0) + FScreenMargin.Left;
}

int32_t TppPageGrid::ScaledColumnRight(int32_t aColumnNo) const
{
    const int32_t no = TwoUp() ? aColumnNo : 1;
    return (no >= 1 && no <= FColumns.GetCount() ? Factor(FColumns[no].Right()) : 0) + FScreenMargin.Left;
}

int32_t TppPageGrid::ScaledRowHeight(int32_t aRowNo) const
{
    const int32_t no = Continuous() ? aRowNo : 1;
    return no >= 1 && no <= FRows.GetCount() ? Factor(FRows[no].Height) : 0;
}

int32_t TppPageGrid::ScaledRowTop(int32_t aRowNo) const
{
    const int32_t no = Continuous() ? aRowNo : 1;
    return (no >= 1 && no <= FRows.GetCount() ? Factor(FRows[no].Top) : 0) + FScreenMargin.Top;
}

int32_t TppPageGrid::ScaledRowBottom(int32_t aRowNo) const
{
    const int32_t no = Continuous() ? aRowNo : 1;
    return (no >= 1 && no <= FRows.GetCount() ? Factor(FRows[no].Bottom()) : 0) + FScreenMargin.Top;
}

int32_t TppPageGrid::GetPageNo(int32_t aRowNo, int32_t aColumnNo) const
{
    return aColumnNo + (aRowNo - 1) * FPageView;
}

TppPageInfo TppPageGrid::GetPageInfo(int32_t aPageNo) const
{
    const int32_t pageNo = aPageNo == 0 ? 1 : aPageNo;
    TppPageInfo info;
    info.PageNo = pageNo;
    info.AbsoluteRowNo = (pageNo + FPageView - 1) / FPageView;
    info.RowNo = Continuous() ? info.AbsoluteRowNo : 1;
    // With FPageView 2, page 5 gives |7 % 2 - 2| = 1 and page 6 gives |8 % 2 - 2| = 2; with
    // FPageView 1 the result is 1. The formula fits these two values, the ones SetPageDisplay
    // sets.
    info.ColumnNo = std::abs(((pageNo + 2) % FPageView) - FPageView);
    return info;
}

int32_t TppPageGrid::RowAt(int32_t aY) const
{
    // The rows' bottoms only grow down the sheet: a scroll step in a long
    // report halves the rows instead of walking them all.
    int32_t low = 1;
    int32_t high = std::max(FRows.GetCount(), 1);
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        // A row ends just before its bottom: with bottoms at 100, 200 and 300, aY 200 belongs to
        // row 3. Past the last row the search ends on the last one, and an empty grid gives 1.
        if (ScaledRowBottom(middle) > aY)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

int32_t TppPageGrid::ColumnAt(int32_t aX) const
{
    const int32_t count = FColumns.GetCount();
    if (count == 0)
        return 1;
    for (int32_t column = 1; column <= count; ++column)
        if (ScaledColumnRight(column) > aX)
            return column;
    return count;
}

TppPageInfo TppPageGrid::GetPageInfo(int32_t aX, int32_t aY) const
{
    TppPageInfo info;
    info.RowNo = RowAt(aY);
    info.ColumnNo = ColumnAt(aX);
    // Outside continuous display the grid's row 1 can be any row of the report, and FRowOffset
    // tells which.
    info.AbsoluteRowNo = Continuous() ? info.RowNo : FRowOffset;
    info.PageNo = GetPageNo(info.AbsoluteRowNo, info.ColumnNo);
    return info;
}

void TppPageGrid::GetScreenInfo(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight,
                                TppScreenInfo& aScreenInfo) const
{
    const TppPageInfo info = GetPageInfo(aLeft, aTop);
    aScreenInfo.PosX = aLeft;
    aScreenInfo.PosY = aTop;
    aScreenInfo.Width = aWidth;
    aScreenInfo.Height = aHeight;
    if (!Continuous())
        aScreenInfo.BottomRow = 1;
    else if (GetHeight() < aHeight)
        aScreenInfo.BottomRow = FRows.GetCount();
    else
        aScreenInfo.BottomRow = RowAt(aTop + aHeight);
    if (FPageCount == 1)
        aScreenInfo.RightColumn = 1;
    else if (GetWidth() < aWidth)
        aScreenInfo.RightColumn = FPageView;
    else
        aScreenInfo.RightColumn = ColumnAt(aLeft + aWidth);
    aScreenInfo.RowsViewed = aScreenInfo.BottomRow - info.RowNo + 1;
    aScreenInfo.ColumnsViewed = aScreenInfo.RightColumn - info.ColumnNo + 1;
    int32_t count = std::max(aScreenInfo.RowsViewed * aScreenInfo.ColumnsViewed, 0);
    // The last row may be short. With five pages, two to a row, and rows 2 and 3 in view, four
    // places from page 3 would reach page 6, so the count drops to 3 and the list is 3, 4, 5.
    if (Continuous() && info.PageNo + count - 1 > FPageCount)
        --count;
    aScreenInfo.PagesViewed.clear();
    for (int32_t row = info.AbsoluteRowNo; static_cast<int32_t>(aScreenInfo.PagesViewed.size()) < count; ++row)
        for (int32_t column = info.ColumnNo;
             column < info.ColumnNo + aScreenInfo.ColumnsViewed &&
             static_cast<int32_t>(aScreenInfo.PagesViewed.size()) < count;
             ++column)
            aScreenInfo.PagesViewed.push_back(GetPageNo(row, column));
}

void TppPageGrid::SumHeight()
{
    FHeight = 0;
    for (int32_t row = 1; row <= FRows.GetCount(); ++row)
        FHeight += FRows[row].Height;
}

void TppPageGrid::SumWidth()
{
    FWidth = 0;
    for (int32_t column = 1; column <= FColumns.GetCount(); ++column)
        FWidth += FColumns[column].Width;
}

// Measures the page and keeps no pointer to it. Pages should come in ascending order, since a
// row's top is taken from the row above and not moved later; a page added twice counts twice.
void TppPageGrid::AddPage(TppPage* aPage)
{
    if (!aPage || (!Continuous() && FPageCount >= FPageView))
        return;
    const TppPageInfo info = GetPageInfo(aPage->GetAbsolutePageNo());
    while (FRows.GetCount() < info.RowNo)
        FRows.Add();
    while (FColumns.GetCount() < info.ColumnNo)
        FColumns.Add();
    TppPageRow& row = FRows[info.RowNo];
    TppPageColumn& column = FColumns[info.ColumnNo];
    // The separation belongs to the later column or row: pages 800 wide with separation 10 make
    // column 1 800 wide and column 2 810 wide, starting at 800, so 1610 in all.
    const int32_t width = aPage->GetPageDef()->GetspWidth() + (info.ColumnNo > 1 ? PageSeparation() : 0);
    const int32_t height = aPage->GetPageDef()->GetspHeight() + (info.RowNo > 1 ? PageSeparation() : 0);
    if (row.Height < height) {
        row.Height = height;
        SumHeight();
    }
    if (column.Width < width) {
        column.Width = width;
        // A wider page further down widens the whole column, so its right neighbour has to move
        // along.
        if (info.ColumnNo < FColumns.GetCount())
            FColumns[info.ColumnNo + 1].Left = column.Right();
        SumWidth();
    }
    column.Left = info.ColumnNo == 1 ? 0 : FColumns[info.ColumnNo - 1].Right();
    row.Top = info.RowNo == 1 ? 0 : FRows[info.RowNo - 1].Bottom();
    ++FPageCount;
    GetmcBoundsChange()->Notify(nullptr, nullptr);
}

void TppPageGrid::Clear()
{
    FRows.Clear();
    FColumns.Clear();
    FWidth = 0;
    FHeight = 0;
    FPageCount = 0;
    FRowOffset = 1;
}

void TppPageGrid::ClearFromPageNo(int32_t aPageNo)
{
    const int32_t first = GetPageInfo(aPageNo).RowNo;
    // Goes from the bottom up, so that the numbers of the rows still to be deleted stay valid.
    for (int32_t row = FRows.GetCount(); row >= first && row >= 1; --row)
        FRows.Delete(row);
    SumHeight();
    FPageCount = Continuous() ? aPageNo - 1 : 0;
}

// The page is read just for its size and freed on return; one the cache does not return is
// skipped.
void TppPageGrid::AddStoredPage(int32_t aPageNo)
{
    if (std::unique_ptr<TppPage> page = FPageCache->GetPage(aPageNo))
        AddPage(page.get());
}

void TppPageGrid::GenerateAll()
{
    const int32_t count = FPageCache->GetPageCount();
    for (int32_t pageNo = 1; pageNo <= count; ++pageNo)
        AddStoredPage(pageNo);
    FRowOffset = 1;
    GetmcGenerate()->Notify(nullptr, nullptr);
}

// aRowNo is a row of the report. The grid should be cleared first, because outside continuous
// display AddPage takes no more than FPageView pages.
void TppPageGrid::GenerateRow(int32_t aRowNo)
{
    for (int32_t column = 1; column <= FPageView; ++column)
        AddStoredPage(GetPageNo(aRowNo, column));
    FRowOffset = aRowNo;
    GetmcGenerate()->Notify(nullptr, nullptr);
}

void TppPageGrid::SetPageDisplay(TppPageDisplayType aValue)
{
    if (aValue == FPageDisplay)
        return;
    FPageDisplay = aValue;
    // Set before the grid is refilled, because GetPageInfo and GenerateRow divide the pages into
    // rows by it.
    FPageView = TwoUp() ? 2 : 1;
    if (!FPageCache || FPageCache->GetPageCount() == 0)
        return;
    Clear();
    if (Continuous())
        GenerateAll();
    else
        GenerateRow(GetPageInfo(FCurrentPageNo).AbsoluteRowNo);
}
