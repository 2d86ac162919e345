#pragma once
// The continuous preview's layout: the pages on a large virtual sheet, one
// per row (continuous), two per row (two-up), or a single row made again
// for each screenful (single and two-up without continuous scrolling). Rows
// and columns are kept in unscaled screen pixels; the grid maps page
// numbers to cells and positions to pages and says, for a viewport, which
// rows, columns and pages show.

#include "platform/graphics/Region.h"
#include "report/foundation/ppMulticast.h"
#include "report/foundation/ppTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class TppPage;
class TppThreadedPageCache;
class TppViewer;

// A page's cell: its row in the whole report, its row in the grid (the
// same in continuous modes, always 1 otherwise) and its column.
struct TppPageInfo {
    int32_t PageNo = 0;
    int32_t AbsoluteRowNo = 0;
    int32_t RowNo = 0;
    int32_t ColumnNo = 0;
    bool operator==(const TppPageInfo&) const = default;
};

struct TppPageRow {
    int32_t Height = 0;
    int32_t Top = 0;
    int32_t RowNo = 0;
    int32_t Bottom() const { return Top + Height; }
};

struct TppPageColumn {
    int32_t Left = 0;
    int32_t Width = 0;
    int32_t ColumnNo = 0;
    int32_t Right() const { return Left + Width; }
};

// Rows or columns, numbered from 1.
template <class T> class TppPageLineCollection {
public:
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    T& operator[](int32_t aNo) { return *FItems[static_cast<size_t>(aNo - 1)]; }
    const T& operator[](int32_t aNo) const { return *FItems[static_cast<size_t>(aNo - 1)]; }
    // A new one numbered count + 1.
    T& Add()
    {
        FItems.push_back(std::make_unique<T>());
        Number(*FItems.back(), GetCount());
        return *FItems.back();
    }
    void Delete(int32_t aNo) { FItems.erase(FItems.begin() + (aNo - 1)); }
    void Clear() { FItems.clear(); }

private:
    static void Number(TppPageRow& aRow, int32_t aNo) { aRow.RowNo = aNo; }
    static void Number(TppPageColumn& aColumn, int32_t aNo) { aColumn.ColumnNo = aNo; }

    std::vector<std::unique_ptr<T>> FItems;
};
using TppPageRowCollection = TppPageLineCollection<TppPageRow>;
using TppPageColumnCollection = TppPageLineCollection<TppPageColumn>;

// What a viewport shows.
struct TppScreenInfo {
    int32_t PosX = 0;
    int32_t PosY = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<int32_t> PagesViewed;
    int32_t RowsViewed = 0;
    int32_t ColumnsViewed = 0;
    int32_t BottomRow = 0;
    int32_t RightColumn = 0;

    int32_t PageCount() const { return static_cast<int32_t>(PagesViewed.size()); }
    void Clear() { *this = TppScreenInfo(); }
    // False only when both show as many pages at the same size.
    bool ChangeScreen(const TppScreenInfo& aCurrent) const;
    bool Shows(int32_t aPageNo) const;
};

class TppPageGrid {
public:
    TppPageGrid(TppThreadedPageCache* aPageCache, TppViewer* aViewer);
    ~TppPageGrid();
    TppPageGrid(const TppPageGrid&) = delete;
    TppPageGrid& operator=(const TppPageGrid&) = delete;

    // --- Measures (scaled by Scale while UseScale, else by 1)
    double GetScale() const { return FUseScale ? FScale : 1.0; }
    // A change tells mcBoundsChange.
    void SetScale(double aValue);
    bool GetUseScale() const { return FUseScale; }
    void SetUseScale(bool aValue) { FUseScale = aValue; }
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    int32_t ScaledPageSeparation() const;
    int32_t ScaledPageWidth(TppPage* aPage) const;
    int32_t ScaledPageHeight(TppPage* aPage) const;
    int32_t ScaledColumnWidth(int32_t aColumnNo) const;
    int32_t ScaledColumnLeft(int32_t aColumnNo) const;
    int32_t ScaledColumnRight(int32_t aColumnNo) const;
    int32_t ScaledRowHeight(int32_t aRowNo) const;
    int32_t ScaledRowTop(int32_t aRowNo) const;
    int32_t ScaledRowBottom(int32_t aRowNo) const;
    void UpdateScreenMargin(const TRect& aScreenMargin) { FScreenMargin = aScreenMargin; }
    const TRect& GetScreenMargin() const { return FScreenMargin; }

    // --- Mapping
    int32_t GetPageNo(int32_t aRowNo, int32_t aColumnNo) const;
    TppPageInfo GetPageInfo(int32_t aPageNo) const;
    TppPageInfo GetPageInfo(int32_t aX, int32_t aY) const;
    int32_t RowAt(int32_t aY) const;
    int32_t ColumnAt(int32_t aX) const;
    void GetScreenInfo(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight,
                       TppScreenInfo& aScreenInfo) const;

    // --- Building
    void AddPage(TppPage* aPage);
    void Clear();
    void ClearFromPageNo(int32_t aPageNo);
    void GenerateAll();
    void GenerateRow(int32_t aRowNo);

    bool Continuous() const { return FPageDisplay == pdContinuous || FPageDisplay == pdContinuousTwoUp; }
    bool TwoUp() const { return FPageDisplay == pdTwoUp || FPageDisplay == pdContinuousTwoUp; }
    TppPageDisplayType GetPageDisplay() const { return FPageDisplay; }
    // Rebuilds the grid from the stored pages when it changes.
    void SetPageDisplay(TppPageDisplayType aValue);
    int32_t GetPageView() const { return FPageView; }
    int32_t GetCurrentPageNo() const { return FCurrentPageNo; }
    void SetCurrentPageNo(int32_t aValue) { FCurrentPageNo = aValue; }
    int32_t GetPageCount() const { return FPageCount; }
    int32_t GetRowOffset() const { return FRowOffset; }
    const TppPageRowCollection& GetRows() const { return FRows; }
    const TppPageColumnCollection& GetColumns() const { return FColumns; }
    TppThreadedPageCache* GetPageCache() const { return FPageCache; }
    TppViewer* GetViewer() const { return FViewer; }
    TppMulticastEvent* GetmcBoundsChange();
    TppMulticastEvent* GetmcGenerate();

private:
    int32_t Factor(int32_t aValue) const;
    int32_t PageSeparation() const;
    void SumHeight();
    void SumWidth();
    void AddStoredPage(int32_t aPageNo);

    TppPageColumnCollection FColumns;
    int32_t FCurrentPageNo = 1;
    int32_t FPageView = 1;
    TppPageRowCollection FRows;
    TppPageDisplayType FPageDisplay = pdSingle;
    TppThreadedPageCache* FPageCache;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FPageCount = 0;
    double FScale = 1.0;
    TRect FScreenMargin;
    bool FUseScale = true;
    int32_t FRowOffset = 1;
    std::unique_ptr<TppMulticastEvent> FmcBoundsChange;
    std::unique_ptr<TppMulticastEvent> FmcGenerate;
    TppViewer* FViewer;
};
