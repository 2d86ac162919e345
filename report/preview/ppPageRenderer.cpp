/*
 * Turns a scroll position and a zoom into the picture a viewer's paint box shows. UpdateImage
 * clamps the position, and UpdateScreen then decides whether the last composition still serves; if
 * not, it refreshes the list of visible pages, may ask for more and has DrawPages lay their
 * bitmaps out on the report image. The wanted rectangle is then copied from there into the page
 * image. The steps share FCurrentPageInfo, whose row and column are the origin of the report
 * image, so it must be set before SheetViewport is asked for coordinates. FUpdateReportImage
 * forces a new composition even when nothing has moved.
 */
#include "report/preview/ppPageRenderer.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "report/foundation/ppGraphicsDevice.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppProd.h"
#include "report/foundation/ppUnits.h"
#include "report/preview/ppScreenDevice.h"
#include "report/preview/ppScrollBox.h"
#include "report/preview/ppThreadedPageCache.h"
#include "report/preview/ppViewr.h"

#include <algorithm>
#include <cmath>

namespace {

// Draws one page into a bitmap of the page's scaled size, on white.
class TppPageBitmapDevice : public TppGraphicsDevice {
public:
    explicit TppPageBitmapDevice(TBitmap* aTarget) : TppGraphicsDevice(nullptr), FTarget(aTarget)
    {
        SetFinalPagesOnly(false);
        SetPageSetting(psSinglePage);
    }

    TBitmap* GetPageImage() const override { return FTarget; }
    // The bitmap is made by the renderer: only the scaled size is worked out.
    void UpdatePageImageSize() override { SizePageImage(); }

    void Measure(TppDrawCommand* aDrawCommand, double aScale)
    {
        // Canvas and scale are set before Draw, which gets nothing but the command itself.
        SetCanvas(FTarget->GetCanvas());
        SetScale(aScale);
        Draw(aDrawCommand);
    }

    void Render(TppPage* aPage, double aScale)
    {
        // The constructor puts the device in single page mode, so the page asked for is set to the
        // very one handed over before ReceivePage gets it.
        SetPageRequested(aPage->GetAbsolutePageNo());
        SetCanvas(FTarget->GetCanvas());
        SetScale(aScale);
        ReceivePage(aPage);
    }

private:
    // Borrowed from the caller, so the bitmap has to outlive the device.
    TBitmap* FTarget;
};

std::unique_ptr<TBitmap> NewImage()
{
    auto image = std::make_unique<TBitmap>();
    // Half the memory of the device's 32 bits for what only shows on screen.
    image->SetPixelFormat(pf16bit);
    return image;
}

// A page's picture is drawn on, so it stays in the device's 32 bits: a
// 16-bit bitmap with a canvas keeps 32-bit pixels for the canvas beside its
// own (more memory, not less) and converts the whole page both ways each
// time it is drawn and shown.
std::shared_ptr<TBitmap> NewPageImage(std::shared_ptr<TBitmap> aSpare, int32_t aWidth, int32_t aHeight)
{
    // A spare that a pass still draws is left to it.
    std::shared_ptr<TBitmap> image = aSpare && aSpare.use_count() == 1 ? std::move(aSpare) : std::make_shared<TBitmap>();
    image->SetSize(aWidth, aHeight);
    return image;
}

TRect BoundsOf(const TBitmap& aImage)
{
    return TRect(0, 0, aImage.GetWidth(), aImage.GetHeight());
}

// The part of aRect on the image.
TRect OnImage(const TRect& aRect, const TBitmap& aImage)
{
    TRect part;
    IntersectRect(part, aRect, BoundsOf(aImage));
    return part;
}

// Shared edges count as enclosed, so a viewport that exactly matches the composed part needs no
// new drawing.
bool Encloses(const TRect& aOuter, const TRect& aInner)
{
    return aInner.Left >= aOuter.Left && aInner.Top >= aOuter.Top && aInner.Right <= aOuter.Right &&
           aInner.Bottom <= aOuter.Bottom;
}

void Fill(TBitmap& aImage, TColor aColor)
{
    TCanvas* canvas = aImage.GetCanvas();
    canvas->GetBrush()->SetColor(aColor);
    canvas->FillRect(BoundsOf(aImage));
}

} // namespace

// ---------------------------------------------------------------------------
// TppPageImageCache

std::shared_ptr<TBitmap> TppPageImageCache::Add(std::shared_ptr<TBitmap> aPageImage, int32_t aPageNo)
{
    // Age is the order of adding; a lookup does not make an entry younger. With a size of 10 and
    // ten pictures held, the eleventh pushes out the first one added. The test for an empty list
    // guards front() when the size is 0, in which case one picture is still kept. Page numbers are
    // not checked for duplicates: PageBitmap adds only after a failed lookup.
    std::shared_ptr<TBitmap> dropped;
    if (GetCount() >= FCacheSize && !FItems.empty()) {
        dropped = std::move(FItems.front().second);
        FItems.erase(FItems.begin());
    }
    FItems.emplace_back(aPageNo, std::move(aPageImage));
    return dropped;
}

void TppPageImageCache::Remove(int32_t aPageNo)
{
    std::erase_if(FItems, [aPageNo](const auto& aItem) { return aItem.first == aPageNo; });
}

std::shared_ptr<TBitmap> TppPageImageCache::GetPageImageForPageNo(int32_t aPageNo) const
{
    for (const auto& [pageNo, image] : FItems)
        if (pageNo == aPageNo)
            return image;
    return nullptr;
}

// ---------------------------------------------------------------------------
// TppPageRenderer

VELMIRA_CLASS_INFO(TppPageRenderer, table)
{
    // The constructor finds the handler through MethodAddress by this name, so the two strings
    // must stay the same.
    table.Method("BoundsChange", &TppPageRenderer::BoundsChange);
}

TppPageRenderer::TppPageRenderer(TppThreadedPageCache* aPageCache, TppPageGrid* aPageGrid, TppViewer* aViewer)
    : TComponent(nullptr), FPageCache(aPageCache), FViewer(aViewer), FReportImage(std::make_unique<TBitmap>()),
      FPageImage(NewImage()), FPageGrid(aPageGrid)
{
    // The sheet is composed anew, and often resized, at every scroll step;
    // in the device's 32 bits its canvas draws on its own pixels, where 16
    // bits would convert the whole sheet at each resize.
    FPageGrid->GetmcBoundsChange()->AddNotify({this, MethodAddress(QStringLiteral("BoundsChange"))});
}

TppPageRenderer::~TppPageRenderer()
{
    // The grid is not owned but is still used here, so it must outlive the renderer.
    FPageGrid->GetmcBoundsChange()->RemoveNotify(this);
}

int32_t TppPageRenderer::ViewerWidth() const
{
    return FViewer->GetWidth();
}

int32_t TppPageRenderer::ViewerHeight() const
{
    return FViewer->GetHeight();
}

void TppPageRenderer::ClearViewport()
{
    FPageImage->SetSize(ViewerWidth(), ViewerHeight());
    Fill(*FPageImage, FPageColor);
}

void TppPageRenderer::FillPastSheet(const TRect& aCopied)
{
    // What the sheet does not reach still holds an earlier picture.
    TCanvas* canvas = FPageImage->GetCanvas();
    canvas->GetBrush()->SetColor(FPageColor);
    // The right strip takes the full height and the bottom strip stops at the copied width, so
    // they do not overlap. With an 800 x 600 image and 700 x 500 copied, they are 700 to 800
    // across by 0 to 600 down, and 0 to 700 across by 500 to 600 down.
    if (aCopied.Right < FPageImage->GetWidth())
        canvas->FillRect(TRect(aCopied.Right, 0, FPageImage->GetWidth(), FPageImage->GetHeight()));
    if (aCopied.Bottom < FPageImage->GetHeight())
        canvas->FillRect(TRect(0, aCopied.Bottom, aCopied.Right, FPageImage->GetHeight()));
}

void TppPageRenderer::Init()
{
    FPageImageCache.Clear();
    // Read before ClearViewport, which fills with this colour.
    FPageColor = FViewer->GetColor();
    ClearViewport();
}

void TppPageRenderer::Reset()
{
    FPageImageCache.Clear();
    // The pages go as well as their pictures, so the next update fetches them from the page cache
    // again. The flag set below keeps UpdateScreen from reusing the old composition if the
    // position has not changed.
    FPagesViewed.clear();
    ClearViewport();
    FUpdateReportImage = true;
}

void TppPageRenderer::AddPageViewed(std::unique_ptr<TppPage> aPage)
{
    FPagesViewed.push_back(std::move(aPage));
}

void TppPageRenderer::BoundsChange(TObject*, TObject*)
{
    UpdateScreenMargin();
}

void TppPageRenderer::UpdateScreenMargin()
{
    // The grid's own scale is used because its width and height are measured with it.
    const double factor = FPageGrid->GetScale();
    const int32_t d2 = ppRoundToInt32(2.0L * FDeadSpace * factor);
    const int32_t width = FViewer->GetViewableWidth();
    const int32_t height = FViewer->GetViewableHeight();
    // A sheet that fits with its dead space on both sides is centred; otherwise the margin is the
    // scaled dead space. With dead space 30 at scale 1 and a viewer 1000 wide, a grid of 800 fits
    // (1000 > 860) and gets a left margin of 500 - 400 = 100, while a grid of 950 does not and
    // gets 30.
    const bool across = width > FPageGrid->GetWidth() + d2;
    const bool down = height > FPageGrid->GetHeight() + d2;
    const int32_t dead = ppRoundToInt32(static_cast<long double>(FDeadSpace) * factor);
    const int32_t left = across ? width / 2 - FPageGrid->GetWidth() / 2 : dead;
    const int32_t top = down ? height / 2 - FPageGrid->GetHeight() / 2 : dead;
    const TppScrollablePaintBox* bars = FViewer->GetScrollablePaintBox();
    const int32_t barWidth = bars ? bars->GetVerticalScrollbar()->GetWidth() : 0;
    const int32_t barHeight = bars ? bars->GetHorizontalScrollBar()->GetHeight() : 0;
    // The rectangle holds four margin sizes, not edges. A sheet too tall for the viewer widens the
    // right margin by the vertical bar, and one too wide deepens the bottom margin by the
    // horizontal bar.
    FScreenMargin = TRect(left, top, left + (down ? 0 : barWidth), top + (across ? 0 : barHeight));
    FPageGrid->UpdateScreenMargin(FScreenMargin);
}

void TppPageRenderer::InvalidatePage(int32_t aPageNo)
{
    FPageImageCache.Remove(aPageNo);
    // Without this an update at the same place and scale would find nothing changed in
    // UpdateScreen and leave the old picture showing.
    FUpdateReportImage = true;
}

void TppPageRenderer::DrawCommand(TppDrawCommand* aDrawCommand)
{
    // A pixel is enough: the text is clipped, its metrics are what counts.
    TBitmap scratch;
    scratch.SetPixelFormat(pf16bit);
    scratch.SetSize(1, 1);
    TppPageBitmapDevice device(&scratch);
    // FScale is 0 until the first update has set it; 1 serves until then.
    device.Measure(aDrawCommand, FScale > 0 ? FScale : 1.0);
    if (TppPage* page = aDrawCommand->GetPage())
        InvalidatePage(page->GetAbsolutePageNo());
}

void TppPageRenderer::SetPageDisplay(TppPageDisplayType aValue)
{
    if (aValue == FPageDisplay)
        return;
    // While the counter is up DrawPages does nothing, so no half rebuilt grid is composed.
    BeginUpdate();
    int32_t y = 0;
    try {
        FPageDisplay = aValue;
        FPageGrid->SetPageDisplay(aValue);
        if (FPageGrid->GetPageCount() > 0) {
            FPageView = FPageGrid->GetPageView();
            // In the continuous display each row holds one page, so the page number serves as the
            // row number; two-up has to ask the grid for the row. The target lies one top margin
            // above the row, and UpdateImage raises a negative result to 0. The other displays
            // start at 0.
            if (aValue == pdContinuous)
                y = FPageGrid->ScaledRowTop(FCurrentPageInfo.PageNo) - FScreenMargin.Top;
            else if (aValue == pdContinuousTwoUp)
                y = FPageGrid->ScaledRowTop(FPageGrid->GetPageInfo(FCurrentPageInfo.PageNo).RowNo) -
                    FScreenMargin.Top;
        }
    } catch (...) {
        // The counter must come down on failure too, or DrawPages would stay switched off.
        EndUpdate();
        throw;
    }
    EndUpdate();
    // An update that ran while drawing was held back has already cleared the flag, so it is raised
    // here, just before the real update.
    FUpdateReportImage = true;
    UpdateImage(0, y, FScale);
}

void TppPageRenderer::UpdateImage(double aScale)
{
    UpdateImage(FCurrentScreenInfo.PosX, FCurrentScreenInfo.PosY, aScale);
}

void TppPageRenderer::UpdateImage()
{
    // Only the sheet is composed again; page bitmaps still in the cache are reused. A page whose
    // content changed has to go through InvalidatePage first.
    FUpdateReportImage = true;
    UpdateImage(FScale);
}

void TppPageRenderer::UpdateImage(int32_t aX, int32_t aY, double aScale)
{
    if (!FViewer->GetPaintBox() || FPageGrid->GetPageCount() == 0)
        return;
    // Cached bitmaps are found by page number alone, so those of another zoom would be taken for
    // current ones. FScale still holds the previous scale here; UpdateScreen replaces it.
    if (aScale != FScale)
        FPageImageCache.Clear();
    // The sheet ends where the scroll bars end: its margins are the dead
    // space at the zoom, not the unscaled dead space.
    const int32_t sheetWidth = FPageGrid->GetWidth() + FScreenMargin.Left + FScreenMargin.Right;
    const int32_t sheetHeight = FPageGrid->GetHeight() + FScreenMargin.Top + FScreenMargin.Bottom;
    // Pulls the position back to the last full viewport: on a sheet 2000 wide with a viewer of
    // 800, 1500 becomes 1200. A sheet narrower than the viewer gives a negative result, which the
    // max below turns into 0.
    if (aX > 0 && aX + ViewerWidth() > sheetWidth)
        aX = sheetWidth - ViewerWidth();
    if (aY > 0 && aY + ViewerHeight() > sheetHeight)
        aY = sheetHeight - ViewerHeight();
    aX = std::max(aX, 0);
    aY = std::max(aY, 0);
    // Reset here rather than in DrawPages, so that an update that only copies reports none.
    FPagesDrawn = 0;
    UpdateScreen(aX, aY, aScale);
    if (FPageImage->GetWidth() != ViewerWidth() || FPageImage->GetHeight() != ViewerHeight())
        ClearViewport();
    // Worked out after UpdateScreen, which may have moved the origin to another page.
    const TRect viewport = SheetViewport(aX, aY);
    const TRect source(viewport.Left, viewport.Top, std::min(viewport.Right, FReportImage->GetWidth()),
                       std::min(viewport.Bottom, FReportImage->GetHeight()));
    const TRect target(0, 0, source.Width(), source.Height());
    FPageImage->GetCanvas()->CopyRect(target, *FReportImage->GetCanvas(), source);
    FillPastSheet(target);
    FViewer->InvalidateRect(TRect(0, 0, ViewerWidth(), ViewerHeight()), false);
    // Written last because UpdateScreen may have replaced the whole structure, and it asks the
    // grid with 0 moved to 1. The clamped position kept here is where UpdateImage(aScale) draws
    // again.
    FCurrentScreenInfo.PosX = aX;
    FCurrentScreenInfo.PosY = aY;
}

TRect TppPageRenderer::SheetViewport(int32_t aX, int32_t aY) const
{
    const int32_t row = FCurrentPageInfo.RowNo;
    const int32_t column = FCurrentPageInfo.ColumnNo;
    // The first row and column carry their leading margin on the report image, so the position is
    // taken as it is. For a later one the image starts at that row or column: with a row top of
    // 2000, a position of 2150 gives 150.
    const int32_t top = row == 1 ? aY : aY - FPageGrid->ScaledRowTop(row);
    const int32_t left = column == 1 ? aX : aX - FPageGrid->ScaledColumnLeft(column);
    return TRect(left, top, left + ViewerWidth(), top + ViewerHeight());
}

void TppPageRenderer::UpdateScreen(int32_t aX, int32_t aY, double aScale)
{
    const int32_t x = aX == 0 ? 1 : aX;
    const int32_t y = aY == 0 ? 1 : aY;
    const TppPageInfo info = FPageGrid->GetPageInfo(x, y);
    TppScreenInfo screen;
    FPageGrid->GetScreenInfo(x, y, ViewerWidth(), ViewerHeight(), screen);
    const bool topLeftChanged = info.PageNo != FCurrentPageInfo.PageNo;
    // The rectangle test comes last on purpose: by then the top left page is known to be the same,
    // so SheetViewport uses the origin FComposed was made with.
    if (!FUpdateReportImage && !topLeftChanged && !screen.ChangeScreen(FCurrentScreenInfo) && aScale == FScale &&
        Encloses(FComposed, OnImage(SheetViewport(aX, aY), *FReportImage)))
        return;
    // Cleared even if DrawPages then returns because updates are held back; whoever holds them
    // back has to raise it again.
    FUpdateReportImage = false;
    FCurrentPageInfo = info;
    FCurrentScreenInfo = screen;
    UpdatePageList();
    FScale = aScale;
    // A changed scale notifies BoundsChange, which brings the margins up to date before the
    // viewport below is worked out.
    FPageGrid->SetScale(aScale);
    FPageGrid->SetCurrentPageNo(info.PageNo);
    RequestMorePages();
    DrawPages(SheetViewport(aX, aY));
    if (!topLeftChanged)
        return;
    // While FPageNav is set, the relative page number stays as it was set from outside.
    if (!FPageNav)
        FRelativePageNo = info.PageNo;
    FViewer->DoOnPageChange();
}

void TppPageRenderer::UpdatePageList()
{
    const size_t before = FPagesViewed.size();
    bool changed = false;
    // Pages still in view are kept as they are, so scrolling reads only the pages that newly
    // appear.
    std::erase_if(FPagesViewed, [&](const std::unique_ptr<TppPage>& aPage) {
        const bool gone = !FCurrentScreenInfo.Shows(aPage->GetAbsolutePageNo());
        changed = changed || gone;
        return gone;
    });
    for (int32_t pageNo : FCurrentScreenInfo.PagesViewed) {
        const bool listed = std::any_of(FPagesViewed.begin(), FPagesViewed.end(),
                                        [&](const auto& aPage) { return aPage->GetAbsolutePageNo() == pageNo; });
        if (listed)
            continue;
        std::unique_ptr<TppPage> page;
        try {
            page = FPageCache->GetPage(pageNo);
        } catch (const EPrintError& error) {
            // A damaged page file: the page shows empty and the status says why.
            page = std::make_unique<TppPage>(nullptr);
            // The number lets the empty page sort and count as listed like a real one, so the
            // damaged file is not read again until the page has left the view.
            page->SetAbsolutePageNo(pageNo);
            if (FViewer->GetReport())
                page->SetPrinterSetup(FViewer->GetReport()->GetPrinterSetup());
            if (FViewer->GetScreenDevice())
                FViewer->GetScreenDevice()->SetStatus(error.Message());
        }
        // A page that did not come back is left out, and is asked for again the next time the list
        // is updated.
        if (page) {
            FPagesViewed.push_back(std::move(page));
            changed = true;
        }
    }
    // DrawPages relies on this order, as it carries the margins of the top left page over to the
    // pages after it.
    std::sort(FPagesViewed.begin(), FPagesViewed.end(), [](const auto& a, const auto& b) {
        return a->GetAbsolutePageNo() < b->GetAbsolutePageNo();
    });
    if (changed || before != FPagesViewed.size())
        FViewer->DoOnPagesChange();
}

void TppPageRenderer::RequestMorePages()
{
    const TppPageInfo info = FPageGrid->GetPageInfo(0, FCurrentScreenInfo.PosY + ViewerHeight());
    const int32_t stored = FPageCache->GetPageCount();
    // Continuous displays ask once the bottom of the viewport reaches one of the last two rows, so
    // row 9 or 10 of 10, unless all stored pages are on screen. The others go by page number: with
    // 10 stored, from page 9 on. The first row never asks in either case.
    const bool needed = FPageGrid->Continuous()
                            ? info.RowNo >= 2 && info.RowNo >= FPageGrid->GetRows().GetCount() - 1 &&
                                  FCurrentScreenInfo.PageCount() < stored
                            : info.AbsoluteRowNo >= 2 && info.PageNo >= stored - 1;
    if (!needed || FPageCache->GetLastPageReceived() || FPageCache->GetCancelled() || FPageCache->GetBusy() ||
        !FViewer->GetReport())
        return;
    // Raised before the call; the renderer does not lower it itself, which is left to
    // SetGenerating.
    FGenerating = true;
    FPageCache->GeneratePages(FViewer->GetReport(), FViewer->GetPageIncrement());
}

std::shared_ptr<TBitmap> TppPageRenderer::PageBitmap(TppPage* aPage)
{
    if (std::shared_ptr<TBitmap> cached = FPageImageCache.GetPageImageForPageNo(aPage->GetAbsolutePageNo()))
        return cached;
    std::shared_ptr<TBitmap> bitmap =
        NewPageImage(std::move(FSparePageImage), FPageGrid->ScaledPageWidth(aPage), FPageGrid->ScaledPageHeight(aPage));
    // A reused spare still holds another page's picture.
    Fill(*bitmap, clWhite);
    TppPageBitmapDevice device(bitmap.get());
    device.Render(aPage, FScale);
    // The picture the cache lets go is drawn over for the next page, once
    // this pass no longer shows it.
    FSparePageImage = FPageImageCache.Add(bitmap, aPage->GetAbsolutePageNo());
    ++FPagesDrawn;
    return bitmap;
}

// Needs the margins of this pass, so DrawPages updates them first. The image spans the visible
// columns and rows, with the outer margins added only where the first or last one is included:
// with two columns of 600, margins of 30 and only the second in view, the width is 630. It is
// never smaller than the viewer's viewable area.
void TppPageRenderer::SizeReportImage()
{
    const TppPageInfo& current = FCurrentPageInfo;
    int32_t width = 0;
    const int32_t columns = FPageGrid->GetColumns().GetCount();
    if (columns == 1) {
        width = FPageGrid->ScaledColumnWidth(1) + FScreenMargin.Left + FScreenMargin.Right;
    } else {
        for (int32_t c = current.ColumnNo; c < current.ColumnNo + FCurrentScreenInfo.ColumnsViewed; ++c)
            width += FPageGrid->ScaledColumnWidth(c) + (c == 1 ? FScreenMargin.Left : 0) +
                     (c == columns ? FScreenMargin.Right : 0);
    }
    int32_t height = 0;
    const int32_t rows = FPageGrid->GetRows().GetCount();
    if (rows == 1) {
        height = FPageGrid->ScaledRowHeight(1) + FScreenMargin.Top + FScreenMargin.Bottom;
    } else {
        for (int32_t r = current.RowNo; r < current.RowNo + FCurrentScreenInfo.RowsViewed; ++r)
            height += FPageGrid->ScaledRowHeight(r) + (r == 1 ? FScreenMargin.Top : 0) +
                      (r == rows ? FScreenMargin.Bottom : 0);
    }
    FReportImage->SetSize(std::max(width, FViewer->GetViewableWidth()),
                          std::max(height, FViewer->GetViewableHeight()));
}

void TppPageRenderer::DrawBorder(const TRect& aRect)
{
    const TppPageBorder* border = FViewer->GetPageBorder();
    if (!border->GetVisible() || border->GetNone())
        return;
    // The weight shrinks with the zoom but not below one pixel: 3 at half size truncates to 1, and
    // 1 at a quarter gives 0, raised to 1. The rectangle grows by the pen on each side, so the
    // border lies around the page.
    const int32_t pen = std::max(static_cast<int32_t>(std::trunc(border->GetSPWeight() * FScale)), 1);
    const TRect rect(aRect.Left - pen, aRect.Top - pen, aRect.Right + pen, aRect.Bottom + pen);
    TCanvas& canvas = *FReportImage->GetCanvas();
    if (border->GetShadow())
        TppPageBorder::DrawShadowBorder(canvas, rect, pen, FViewer->GetColor(), *border);
    else
        TppBorder::DrawBorder(canvas, rect, pen, *border);
}

void TppPageRenderer::DrawPages(const TRect& aViewport)
{
    if (IsUpdating())
        return;
    UpdateScreenMargin();
    // This pass holds its bitmaps, whatever the cache lets go meanwhile.
    std::vector<std::pair<TppPage*, std::shared_ptr<TBitmap>>> pass;
    for (const auto& page : FPagesViewed)
        pass.emplace_back(page.get(), PageBitmap(page.get()));
    SizeReportImage();
    // Only what the viewport shows of the sheet is filled and drawn: the
    // rest of the visible pages would be copied in and never shown.
    FComposed = OnImage(aViewport, *FReportImage);
    TCanvas& canvas = *FReportImage->GetCanvas();
    canvas.GetBrush()->SetColor(FPageColor);
    canvas.FillRect(FComposed);
    const TppPageInfo& current = FCurrentPageInfo;
    const int32_t sep = FPageGrid->ScaledPageSeparation();
    // These stay 0 unless the sheet's first column or row is the origin; then the page there sets
    // them to the margin, and later pages are shifted by the same amount.
    int32_t left = 0;
    int32_t top = 0;
    for (const auto& [page, bitmap] : pass) {
        const TppPageInfo cell = FPageGrid->GetPageInfo(page->GetAbsolutePageNo());
        int32_t x = 0;
        if (cell.ColumnNo == current.ColumnNo && current.ColumnNo == 1) {
            left = FScreenMargin.Left;
            // A page narrower than its column is centred in it: 600 in a column of 800 with a
            // margin of 30 lands at 130. The max keeps a wider page at the margin.
            x = FScreenMargin.Left + std::max(FPageGrid->ScaledColumnWidth(cell.ColumnNo) - bitmap->GetWidth(), 0) / 2;
        } else if (cell.ColumnNo == current.ColumnNo) {
            x = sep;
        } else {
            x = FPageGrid->ScaledColumnLeft(cell.ColumnNo) + left + sep - FPageGrid->ScaledColumnLeft(current.ColumnNo);
        }
        int32_t y = 0;
        if (cell.RowNo == current.RowNo && current.RowNo == 1) {
            top = FScreenMargin.Top;
            y = FScreenMargin.Top;
        } else if (cell.RowNo == current.RowNo) {
            y = sep;
        } else {
            // The row's distance from the origin row plus the separation: with row tops of 0 and
            // 1000, a margin of 30 and a separation of 10, the second row's page starts at 1040.
            y = FPageGrid->ScaledRowTop(cell.RowNo) + top + sep - FPageGrid->ScaledRowTop(current.RowNo);
        }
        const TRect placed(x, y, x + bitmap->GetWidth(), y + bitmap->GetHeight());
        DrawBorder(placed);
        TRect shown;
        // The visible part is moved back by the page's place to find it in the bitmap: a page at
        // 30 shown from 100 on is copied from its column 70.
        if (IntersectRect(shown, placed, FComposed))
            canvas.CopyRect(shown, *bitmap->GetCanvas(),
                            TRect(shown.Left - x, shown.Top - y, shown.Right - x, shown.Bottom - y));
    }
}
