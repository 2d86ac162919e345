#pragma once
// What the continuous viewer shows. For the scroll position the renderer
// works out the visible pages (through the page grid), reads exactly those
// back from the page files, draws each at the zoom into a bitmap, lays them
// out with their borders on the report image (the part of the sheet the
// visible pages take, of which only the viewport's part is composed) and
// copies the viewport's part of it into the page image the viewer's paint
// box shows. Plain scrolling within the composed part only copies a
// rectangle again. It also asks for more pages when the user
// scrolls near the end of what has been generated.

#include "platform/core/Classes.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Region.h"
#include "report/preview/ppPageGrid.h"

#include <memory>
#include <vector>

class TBitmap;
class TppDrawCommand;
class TppPage;
class TppThreadedPageCache;
class TppViewer;

// The most recent page bitmaps at the current zoom. A pass keeps its own
// references, so a bitmap pushed out of the cache still lives until drawn.
class TppPageImageCache {
public:
    int32_t GetCacheSize() const { return FCacheSize; }
    void SetCacheSize(int32_t aValue) { FCacheSize = aValue; }
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    // Drops the oldest when full, and answers it.
    std::shared_ptr<TBitmap> Add(std::shared_ptr<TBitmap> aPageImage, int32_t aPageNo);
    std::shared_ptr<TBitmap> GetPageImageForPageNo(int32_t aPageNo) const;
    void Remove(int32_t aPageNo);
    void Clear() { FItems.clear(); }

private:
    int32_t FCacheSize = 10;
    std::vector<std::pair<int32_t, std::shared_ptr<TBitmap>>> FItems;
};

class TppPageRenderer : public TComponent {
    VELMIRA_CLASS(TppPageRenderer, TComponent)

public:
    TppPageRenderer(TppThreadedPageCache* aPageCache, TppPageGrid* aPageGrid, TppViewer* aViewer);
    ~TppPageRenderer() override;

    void Init();
    void Reset();
    void ClearPageInfo() { FCurrentPageInfo = {}; }
    void ClearPageImageCache() { FPageImageCache.Clear(); }
    void BeginUpdate() { ++FUpdateCounter; }
    void EndUpdate() { FUpdateCounter = std::max(FUpdateCounter - 1, 0); }
    bool IsUpdating() const { return FUpdateCounter > 0; }

    // The viewport at (aX, aY) of the scaled sheet at the scale.
    void UpdateImage(int32_t aX, int32_t aY, double aScale);
    void UpdateImage(double aScale);
    // Everything drawn again at the current place and scale.
    void UpdateImage();
    // The margins around the sheet for the grid's size and scale.
    void UpdateScreenMargin();
    // The page's picture is made again from its commands at the next update
    // (a search highlight came or went).
    void InvalidatePage(int32_t aPageNo);
    // Measures a command of a page on screen at the zoom, as its page's
    // drawing does, and has that page drawn again.
    void DrawCommand(TppDrawCommand* aDrawCommand);

    TppPageDisplayType GetPageDisplay() const { return FPageDisplay; }
    void SetPageDisplay(TppPageDisplayType aValue);
    const TppPageInfo& GetCurrentPageInfo() const { return FCurrentPageInfo; }
    const TppScreenInfo& GetCurrentScreenInfo() const { return FCurrentScreenInfo; }
    int32_t GetDeadSpace() const { return FDeadSpace; }
    void SetDeadSpace(int32_t aValue) { FDeadSpace = aValue; }
    bool GetGenerating() const { return FGenerating; }
    void SetGenerating(bool aValue) { FGenerating = aValue; }
    bool GetPageNav() const { return FPageNav; }
    void SetPageNav(bool aValue) { FPageNav = aValue; }
    int32_t GetRelativePageNo() const { return FRelativePageNo; }
    void SetRelativePageNo(int32_t aValue) { FRelativePageNo = aValue; }
    const TRect& GetScreenMargin() const { return FScreenMargin; }
    TBitmap* GetPageImage() const { return FPageImage.get(); }
    TBitmap* GetReportImage() const { return FReportImage.get(); }
    // The visible pages, by absolute page number; the renderer owns them.
    const std::vector<std::unique_ptr<TppPage>>& GetPagesViewed() const { return FPagesViewed; }
    // Takes over a page to show (the blank page of a report without data).
    void AddPageViewed(std::unique_ptr<TppPage> aPage);
    void ClearPagesViewed() { FPagesViewed.clear(); }
    TppPageImageCache& GetPageImageCache() { return FPageImageCache; }
    TppPageGrid* GetPageGrid() const { return FPageGrid; }
    TppViewer* GetViewer() const { return FViewer; }
    double GetScale() const { return FScale; }
    // How many page bitmaps the last pass drew (none when only copying).
    int32_t GetPagesDrawn() const { return FPagesDrawn; }

    // The grid's size or scale changed.
    void BoundsChange(TObject* Sender, TObject* aParameters);

private:
    void UpdateScreen(int32_t aX, int32_t aY, double aScale);
    void UpdatePageList();
    void RequestMorePages();
    // Composes the viewport's part of the report image.
    void DrawPages(const TRect& aViewport);
    // The viewport at (aX, aY) of the sheet on the report image, whose
    // origin is the current page's row and column.
    TRect SheetViewport(int32_t aX, int32_t aY) const;
    std::shared_ptr<TBitmap> PageBitmap(TppPage* aPage);
    void SizeReportImage();
    void DrawBorder(const TRect& aRect);
    void ClearViewport();
    void FillPastSheet(const TRect& aCopied);
    int32_t ViewerWidth() const;
    int32_t ViewerHeight() const;

    TppThreadedPageCache* FPageCache;
    TppPageImageCache FPageImageCache;
    std::shared_ptr<TBitmap> FSparePageImage;
    TppViewer* FViewer;
    TppPageInfo FCurrentPageInfo;
    int32_t FRelativePageNo = 1;
    TppScreenInfo FCurrentScreenInfo;
    std::unique_ptr<TBitmap> FReportImage;
    std::unique_ptr<TBitmap> FPageImage;
    std::vector<std::unique_ptr<TppPage>> FPagesViewed;
    double FScale = 0;
    TRect FScreenMargin{30, 30, 30, 30};
    int32_t FDeadSpace = 30;
    int32_t FPageView = 1;
    TColor FPageColor = clBtnShadow;
    TppPageDisplayType FPageDisplay = pdSingle;
    int32_t FUpdateCounter = 0;
    bool FUpdateReportImage = true;
    // The part of the report image the last composition drew.
    TRect FComposed;
    bool FPageNav = false;
    bool FGenerating = false;
    TppPageGrid* FPageGrid;
    int32_t FPagesDrawn = 0;
};
