/*
 * Shows a report's pages as a scrollable column of small pictures beside the viewer. Each final
 * page is scaled and rendered once, as it arrives from the viewer or from the page cache, and
 * AddThumbnail draws it into a strip of fixed-height bitmaps and records its place. Painting then
 * only copies from the strip, while clicks, the cursor and the selection frame use the recorded
 * places. FCurrentPos is where the next picture goes and FSpaceUsed how far the strip is filled;
 * resizing moves the finished pictures sideways without rendering them again.
 */
#include "report/preview/ppThumbnailViewer.h"

#include "platform/graphics/Bitmap.h"
#include "platform/ui/ExtCtrls.h"
#include "report/foundation/ppComm.h"
#include "report/foundation/ppDesignEventHub.h"
#include "report/foundation/ppGraphicsDevice.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppProd.h"
#include "report/preview/ppScreenDevice.h"
#include "report/preview/ppViewr.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Room between the strip and the vertical bar, and the bar's width.
constexpr int32_t ScrollBarShift = 8;
constexpr int32_t ScrollBarWidth = 17;

// Rows of one band of the strip: small enough to allocate as pages land,
// far below what one bitmap can hold.
constexpr int32_t BandHeight = 2048;

// The selection's frame around a thumbnail, in the dead space beside it.
constexpr int32_t SelectionWidth = 3;

void FillBitmap(TBitmap& aBitmap, TColor aColor, const TRect& aRect)
{
    TCanvas* canvas = aBitmap.GetCanvas();
    canvas->GetBrush()->SetColor(aColor);
    canvas->FillRect(aRect);
}

} // namespace

// ---------------------------------------------------------------------------
// TppThumbnailInfo

VELMIRA_CLASS_INFO(TppThumbnailInfo, table) {}

bool TppThumbnailInfo::InBounds(const TPoint& aPoint) const
{
    // The right and bottom edges count as inside.
    return aPoint.X >= FLeft && aPoint.X <= GetRight() && aPoint.Y >= FTop && aPoint.Y <= GetBottom();
}

// ---------------------------------------------------------------------------
// TppThumbnailInfoCollection

VELMIRA_CLASS_INFO(TppThumbnailInfoCollection, table) {}

TppThumbnailInfoCollection::TppThumbnailInfoCollection()
{
    // The list frees its entries when they are deleted or cleared, so both Add methods hand it
    // ownership.
    FInnerList.SetOwnsObjects(true);
}

void TppThumbnailInfoCollection::Add(std::unique_ptr<TppThumbnailInfo> aThumbnailInfo)
{
    // Only a page number above the count is taken; any other entry is freed here and the one
    // already listed stays. With 5 entries page 3 is dropped and page 6 appended. Pages must
    // arrive in order for an entry's place to match its page number, which GetThumbs callers count
    // on.
    if (aThumbnailInfo && GetCount() < aThumbnailInfo->GetPageNo())
        FInnerList.Add(aThumbnailInfo.release());
}

TppThumbnailInfo* TppThumbnailInfoCollection::Add()
{
    auto* info = new TppThumbnailInfo();
    FInnerList.Add(info);
    return info;
}

void TppThumbnailInfoCollection::Delete(int32_t aThumbnailNo)
{
    FInnerList.Delete(aThumbnailNo - 1);
}

TppThumbnailInfo* TppThumbnailInfoCollection::GetThumbs(int32_t aIndex) const
{
    // Thumbnails are numbered from 1, the inner list from 0.
    return static_cast<TppThumbnailInfo*>(FInnerList.GetItem(aIndex - 1));
}

int32_t TppThumbnailInfoCollection::PageForPos(const TPoint& aPoint) const
{
    // Searched from the last entry back, so where two pictures overlap the later page wins. As
    // pages count from 1, 0 is free to mean none.
    for (int32_t i = GetCount(); i >= 1; --i)
        if (TppThumbnailInfo* info = GetThumbs(i); info->InBounds(aPoint))
            return info->GetPageNo();
    return 0;
}

// ---------------------------------------------------------------------------
// TppThumbnailViewer

VELMIRA_CLASS_INFO(TppThumbnailViewer, table)
{
    // HookViewer looks these two handlers up by name, so the strings must be the same in both
    // places.
    table.Method("PageReceiveEvent", &TppThumbnailViewer::PageReceiveEvent);
    table.Method("EndGenerateEvent", &TppThumbnailViewer::EndGenerateEvent);
}

TppThumbnailViewer::TppThumbnailViewer(TComponent* aOwner)
    : TppScrollBox(aOwner), FThumbnailCollection(std::make_unique<TppThumbnailInfoCollection>()),
      FPageListener(std::make_unique<TppCommunicator>(nullptr))
{
    TppEvents events;
    events.Include(static_cast<uint8_t>(ppevPageChange));
    FPageListener->SetEventNotifies(events);
    // The viewer may be gone or not yet set when a notice comes, hence the test.
    FPageListener->OnEventNotify = [this](TObject*, TppCommunicator*, int32_t, TraParamList*) {
        if (FViewer)
            SelectPage(FViewer->GetAbsolutePageNo());
    };
    FCurrentPos = FDeadSpace;
    SetBorderStyle(bsNone);
    for (TControlScrollBar* bar : {GetHorzScrollBar(), GetVertScrollBar()}) {
        bar->SetTracking(true);
        bar->SetVisible(false);
    }
    SetDoubleBuffered(true);
    SetVisible(false);
    // Owned by the strip itself, so that it never outlives it.
    FPaintBox = new TPaintBox(this);
    FPaintBox->SetParent(this);
    FPaintBox->SetAlign(alNone);
    FPaintBox->SetBounds(0, 0, GetWidth(), GetHeight());
    FPaintBox->SetColor(clBtnShadow);
    FPaintBox->SetVisible(false);
    FPaintBox->OnPaint = [this](TObject*) { PaintBoxPaint(); };
    FPaintBox->OnClick = [this](TObject*) { PaintBoxClick(); };
    FPaintBox->OnMouseMove = [this](TObject*, TShiftState, int32_t X, int32_t Y) { PaintBoxMouseMove(X, Y); };
}

TppThumbnailViewer::~TppThumbnailViewer()
{
    // Unhooks the handlers first, so that the viewer does not call a destroyed strip.
    SetViewer(nullptr);
}

bool TppThumbnailViewer::DeadSpaceUsable() const
{
    // The space on both sides must leave some width: in a box 200 wide 99 is usable and 100 is
    // not. The 64-bit product keeps a very large value from overflowing.
    return FDeadSpace >= 0 && 2 * int64_t(FDeadSpace) < FPaintBox->GetWidth();
}

void TppThumbnailViewer::HookViewer(bool aHook)
{
    if (!FViewer)
        return;
    const TMethod received{this, MethodAddress(QStringLiteral("PageReceiveEvent"))};
    const TMethod ended{this, MethodAddress(QStringLiteral("EndGenerateEvent"))};
    // Everything is removed before anything is added, so hooking twice does not register a handler
    // twice and a changed FAutoGenerate takes effect.
    FViewer->GetmcPageReceive()->RemoveNotify(received);
    FViewer->GetmcEndGenerate()->RemoveNotify(ended);
    FViewer->GetWalkieTalkie()->RemoveEventNotify(FPageListener.get());
    if (!aHook)
        return;
    if (FAutoGenerate)
        FViewer->GetmcPageReceive()->AddNotify(received);
    FViewer->GetmcEndGenerate()->AddNotify(ended);
    FViewer->GetWalkieTalkie()->AddEventNotify(FPageListener.get());
}

void TppThumbnailViewer::SetViewer(TppViewer* aValue)
{
    if (aValue == FViewer)
        return;
    // The old viewer is let go completely before the new one is stored, because HookViewer works
    // on whatever FViewer points to.
    if (FViewer) {
        HookViewer(false);
        FViewer->RemoveFreeNotification(this);
    }
    FViewer = aValue;
    if (!FViewer)
        return;
    // Asks to be told when the viewer is freed, so that Notification can drop the pointer.
    FViewer->FreeNotification(this);
    FColor = FViewer->GetColor();
    HookViewer(true);
    ClearStrip();
}

void TppThumbnailViewer::Notification(TComponent* aComponent, TOperation aOperation)
{
    TppScrollBox::Notification(aComponent, aOperation);
    if (aOperation != opRemove)
        return;
    // The viewer is on its way out, so the pointer is dropped without unhooking; the destructor's
    // SetViewer(nullptr) then finds nothing to do.
    if (aComponent == FViewer)
        FViewer = nullptr;
    // Resize tests for this null before it lays anything out.
    if (aComponent == FPaintBox)
        FPaintBox = nullptr;
}

void TppThumbnailViewer::SetAutoGenerate(bool aValue)
{
    FAutoGenerate = aValue;
    // Hooks again, which adds the page handler or leaves it out according to the new value.
    HookViewer(true);
}

void TppThumbnailViewer::SetDeadSpace(int32_t aValue)
{
    if (aValue == FDeadSpace)
        return;
    FDeadSpace = aValue;
    // Pictures and places depend on the dead space, so the old ones are thrown away before the
    // pages are rendered anew from the cache.
    Reset();
    Generate();
}

void TppThumbnailViewer::SetThumbnailsVisible(bool aValue)
{
    if (aValue == GetVisible())
        return;
    SetVisible(aValue);
    FPaintBox->SetVisible(aValue);
}

// --- Rendering

double TppThumbnailViewer::CalculateScale(TppPage* aPage)
{
    // The first width is remembered once and not renewed by Reset, so without fitting, or in a
    // design preview, the scale stays the same however the box is resized.
    if (FInitialWidth == 0)
        FInitialWidth = FPaintBox->GetWidth();
    TppProducer* report = FViewer ? FViewer->GetReport() : nullptr;
    const bool designPreviewing = report && report->GetDesignState().Contains(pppcDesignPreviewing);
    const int32_t width = designPreviewing || !FAutoFit ? FInitialWidth : FPaintBox->GetWidth();
    const int32_t pageWidth = aPage->GetPageDef()->GetspWidth();
    const int64_t room = int64_t(width) - 2 * int64_t(FDeadSpace);
    // No room, or a dead space that makes none: an empty picture.
    if (pageWidth <= 0 || room <= 0 || FDeadSpace < 0)
        return 0.0;
    // A box 200 wide with a dead space of 10 leaves 180; a page 720 wide then gets the scale 0.25.
    return double(room) / pageWidth;
}

std::unique_ptr<TBitmap> TppThumbnailViewer::RenderThumbnail(TppPage* aPage)
{
    auto bitmap = std::make_unique<TBitmap>();
    if (!aPage)
        return bitmap;
    const double scale = CalculateScale(aPage);
    const TppPageDef* pageDef = aPage->GetPageDef();
    const auto width = static_cast<int32_t>(std::trunc(pageDef->GetspWidth() * scale));
    const auto height = static_cast<int32_t>(std::trunc(pageDef->GetspHeight() * scale));
    bitmap->SetPixelFormat(pf16bit);
    // The bitmap is returned empty, not null, so AddThumbnail can still enter the page and keep
    // the numbering in step.
    if (width <= 0 || height <= 0)
        return bitmap;
    bitmap->SetSize(width, height);
    TppGraphicsDevice device(nullptr);
    device.GetPage()->Assign(aPage);
    device.SetScale(scale);
    device.RenderPage();
    TBitmap* image = device.GetPageImage();
    // The page may start at an offset within the device's image; copying from there makes the
    // thumbnail begin at the page's own corner.
    const int32_t x = device.GetOffsetX();
    const int32_t y = device.GetOffsetY();
    bitmap->GetCanvas()->CopyRect({0, 0, width, height}, *image->GetCanvas(), {x, y, x + width, y + height});
    return bitmap;
}

std::unique_ptr<TBitmap> TppThumbnailViewer::ThumbnailFromCache(int32_t aPageNo)
{
    // A picture of the page needs no outline: its tree is left in the file.
    const TppPageOutlineLeftOut withoutOutline;
    // Without a viewer, a screen device or a stored page this is null, and RenderThumbnail answers
    // with an empty bitmap.
    std::unique_ptr<TppPage> page =
        FViewer && FViewer->GetScreenDevice() ? FViewer->GetScreenDevice()->PageFromCache(aPageNo) : nullptr;
    return RenderThumbnail(page.get());
}

// --- The strip

int32_t TppThumbnailViewer::GetStripHeight() const
{
    return static_cast<int32_t>(FBands.size()) * BandHeight;
}

std::unique_ptr<TBitmap> TppThumbnailViewer::NewBand(int32_t aWidth) const
{
    auto band = std::make_unique<TBitmap>();
    band->SetPixelFormat(pf32bit);
    // The bands are all of one height, so a strip row's band is the row divided by BandHeight.
    band->SetSize(aWidth, BandHeight);
    FillBitmap(*band, FColor, {0, 0, aWidth, BandHeight});
    return band;
}

void TppThumbnailViewer::EnsureStripHeight(int32_t aHeight)
{
    // Grows by whole bands and leaves those already drawn alone: a height of 5000 needs three,
    // 6144 rows in all.
    while (GetStripHeight() < aHeight)
        FBands.push_back(NewBand(FStripWidth));
}

void TppThumbnailViewer::DrawOnStrip(int32_t aLeft, int32_t aTop, TBitmap* aBitmap)
{
    const int32_t bottom = aTop + aBitmap->GetHeight();
    EnsureStripHeight(bottom);
    // A picture that crosses a border is drawn into each band it touches, and the canvas clips the
    // rest. With top 2000 and height 264 it goes to row 2000 of band 0 and to row -48 of band 1.
    for (int32_t band = aTop / BandHeight; band * BandHeight < bottom; ++band)
        FBands[band]->GetCanvas()->Draw(aLeft, aTop - band * BandHeight, aBitmap);
}

void TppThumbnailViewer::CopyStrip(const TRect& aSource, TCanvas& aCanvas, const TPoint& aDest) const
{
    const int32_t dx = aDest.X - aSource.Left;
    const int32_t dy = aDest.Y - aSource.Top;
    aCanvas.GetBrush()->SetColor(FColor);
    // The whole target is filled first, since the source may reach beyond the strip on any side
    // and nothing is copied there.
    aCanvas.FillRect({aDest.X, aDest.Y, aSource.Right + dx, aSource.Bottom + dy});
    const int32_t right = std::min(aSource.Right, FStripWidth);
    const int32_t bottom = std::min(aSource.Bottom, GetStripHeight());
    if (right <= aSource.Left)
        return;
    // Each turn copies the part of the source within one band, in that band's own rows. Source
    // rows 2000 to 2300 take 2000 to 2048 from band 0 and 0 to 252 from band 1. A negative top
    // starts at band 0.
    for (int32_t band = std::max(aSource.Top, 0) / BandHeight; band * BandHeight < bottom; ++band) {
        const int32_t bandTop = band * BandHeight;
        const int32_t top = std::max(aSource.Top, bandTop);
        const int32_t end = std::min(bottom, bandTop + BandHeight);
        aCanvas.CopyRect({aSource.Left + dx, top + dy, right + dx, end + dy}, *FBands[band]->GetCanvas(),
                         {aSource.Left, top - bandTop, right, end - bandTop});
    }
}

void TppThumbnailViewer::AddThumbnail(TBitmap* aBitmap, int32_t aPageNo)
{
    auto info = std::make_unique<TppThumbnailInfo>();
    TppThumbnailInfo& entry = *info;
    entry.SetPageNo(aPageNo);
    entry.SetTop(FCurrentPos);
    entry.SetWidth(aBitmap->GetWidth());
    entry.SetHeight(aBitmap->GetHeight());
    const int32_t boxWidth = FPaintBox->GetWidth();
    const bool usable = DeadSpaceUsable();
    const int32_t dead = usable ? FDeadSpace : 0;
    // A picture narrower than the box less both dead spaces is centred, any other starts at the
    // dead space. In a box 200 wide with a dead space of 10, a width of 100 gives 50 and a width
    // of 180 gives 10.
    int32_t left = aBitmap->GetWidth() + 2 * dead < boxWidth ? boxWidth / 2 - aBitmap->GetWidth() / 2 : dead;
    if (GetVertScrollBar()->IsScrollBarVisible())
        left -= ScrollBarShift;
    entry.SetLeft(left);
    // The collection may free the entry here if the page is already listed, so entry must not be
    // used after this line.
    FThumbnailCollection->Add(std::move(info));
    // A page without a picture has its entry but takes no room in the strip.
    if (aBitmap->GetEmpty())
        return;
    // The dead space below belongs to the picture, so bottom is also the next one's top: from 10,
    // a height of 264 and a dead space of 10 lead to 284.
    const int32_t bottom = FCurrentPos + aBitmap->GetHeight() + dead;
    if (FPaintBox->GetHeight() < bottom)
        FPaintBox->SetHeight(bottom);
    DrawOnStrip(left, FCurrentPos, aBitmap);
    FCurrentPos = bottom;
    FSpaceUsed = bottom;
    FPaintBox->Invalidate();
    // The viewer may have chosen this page before its picture existed; only now is there something
    // to scroll to.
    if (aPageNo == FSelectedPageNo)
        ScrollSelectionInView();
}

// --- The selection

void TppThumbnailViewer::SelectPage(int32_t aPageNo)
{
    if (aPageNo == FSelectedPageNo)
        return;
    FSelectedPageNo = aPageNo;
    FPaintBox->Invalidate();
    ScrollSelectionInView();
}

TRect TppThumbnailViewer::SelectionFrame() const
{
    // The selected page may have no thumbnail yet; callers take the empty rectangle as no frame.
    if (FSelectedPageNo < 1 || FSelectedPageNo > FThumbnailCollection->GetCount())
        return {};
    const TppThumbnailInfo* info = FThumbnailCollection->GetThumbs(FSelectedPageNo);
    if (info->GetWidth() <= 0 || info->GetHeight() <= 0)
        return {};
    return {info->GetLeft() - SelectionWidth, info->GetTop() - SelectionWidth, info->GetRight() + SelectionWidth,
            info->GetBottom() + SelectionWidth};
}

void TppThumbnailViewer::ScrollSelectionInView()
{
    const TRect frame = SelectionFrame();
    if (frame.IsEmpty())
        return;
    TControlScrollBar* bar = GetVertScrollBar();
    const int32_t top = bar->GetPosition();
    // In a view 500 high at position 0, a frame from 290 to 560 moves the bar to 60, just enough
    // to show its lower edge.
    const int32_t height = bar->ControlSize();
    // Wholly in view when it fits; its top when it does not.
    if (frame.Top < top || frame.Height() > height)
        bar->SetPosition(frame.Top);
    else if (frame.Bottom > top + height)
        bar->SetPosition(frame.Bottom - height);
}

void TppThumbnailViewer::PageReceiveEvent(TObject*, TObject* aParameters)
{
    if (!FAutoGenerate)
        return;
    // Parameters of another type, or without a page, become null here and the notice is ignored,
    // as are the preliminary pages of a first pass.
    auto* params = dynamic_cast<TppPageEventParams*>(aParameters);
    auto* page = params ? dynamic_cast<TppPage*>(params->GetPage()) : nullptr;
    if (!page || !page->GetFinal())
        return;
    const int32_t pageNo = page->GetAbsolutePageNo();
    // A generation that starts again from the first page makes the strip
    // anew; the next increment of a long report continues it, its pages
    // after the ones the strip holds.
    if (std::exchange(FGenerationComplete, false) && pageNo == 1)
        Reset();
    // Page 1 begins at the top even when the previous generation never reported its end and so
    // nothing was reset.
    if (pageNo == 1)
        FCurrentPos = StartPos();
    const int32_t count = FThumbnailCollection->GetCount();
    TppThumbnailInfo* existing = pageNo >= 1 && pageNo <= count ? FThumbnailCollection->GetThumbs(pageNo) : nullptr;
    // Redrawing a listed page moves both values to that page's lower edge. With 5 pictures and
    // page 3 redrawn they must go back, or page 6 would land on page 4. For the last page the new
    // values stand, as it is the strip's end.
    const int32_t savedPos = FCurrentPos;
    const int32_t savedUsed = FSpaceUsed;
    if (existing)
        FCurrentPos = existing->GetTop();
    std::unique_ptr<TBitmap> bitmap = RenderThumbnail(page);
    AddThumbnail(bitmap.get(), pageNo);
    // A page redrawn in the middle leaves the end of the strip where it was.
    if (existing && pageNo < count) {
        FCurrentPos = savedPos;
        FSpaceUsed = savedUsed;
    }
}

void TppThumbnailViewer::EndGenerateEvent(TObject*, TObject*)
{
    // Tells PageReceiveEvent that a page 1 arriving from now on belongs to a new run.
    FGenerationComplete = true;
    Relayout();
    FPaintBox->Invalidate();
}

void TppThumbnailViewer::Generate()
{
    // The strip should be empty when this starts, as after Reset in SetDeadSpace: pages still
    // listed would keep their old places while being drawn at new ones.
    FCurrentPos = StartPos();
    const int32_t pages = FViewer && FViewer->GetScreenDevice() ? FViewer->GetScreenDevice()->PagesGenerated() : 0;
    for (int32_t pageNo = 1; pageNo <= pages; ++pageNo) {
        std::unique_ptr<TBitmap> bitmap = ThumbnailFromCache(pageNo);
        AddThumbnail(bitmap.get(), pageNo);
    }
}

void TppThumbnailViewer::Resize()
{
    TppScrollBox::Resize();
    if (FPaintBox)
        Relayout();
}

void TppThumbnailViewer::Relayout()
{
    // The bar is shown once the pictures fill the visible height and takes its 17 pixels from the
    // paint box: a strip 200 wide leaves 183.
    const bool bar = FSpaceUsed >= GetHeight();
    GetVertScrollBar()->SetVisible(bar);
    FPaintBox->SetWidth(std::max(GetWidth() - (bar ? ScrollBarWidth : 0), 0));
    // AddThumbnail only ever makes the box taller; here it shrinks back to the visible height when
    // the pictures no longer need more.
    if (FPaintBox->GetHeight() < GetHeight() || FSpaceUsed < GetHeight())
        FPaintBox->SetHeight(GetHeight());
    Redraw();
}

void TppThumbnailViewer::Redraw()
{
    const int32_t width = FPaintBox->GetWidth();
    // Half the change in width, cut toward zero: going from 200 to 183 moves everything 8 pixels
    // to the left. The pictures keep their size.
    const int32_t shift = (width - FStripWidth) / 2;
    for (std::unique_ptr<TBitmap>& band : FBands) {
        std::unique_ptr<TBitmap> centred = NewBand(width);
        centred->GetCanvas()->CopyRect({shift, 0, shift + FStripWidth, BandHeight}, *band->GetCanvas(),
                                       {0, 0, FStripWidth, BandHeight});
        band = std::move(centred);
    }
    // Set only after the loop, which still needs the old width to read the old bands.
    FStripWidth = width;
    for (int32_t i = 1; i <= FThumbnailCollection->GetCount(); ++i) {
        TppThumbnailInfo* info = FThumbnailCollection->GetThumbs(i);
        // The places move with the pictures, or clicks and the selection frame would miss them.
        info->SetLeft(info->GetLeft() + shift);
    }
    FPaintBox->Invalidate();
}

void TppThumbnailViewer::ClearStrip()
{
    FPaintBox->SetWidth(GetWidth());
    FBands.clear();
    // New bands take this width, so it must follow the paint box before anything is drawn again.
    FStripWidth = FPaintBox->GetWidth();
    FPaintBox->Invalidate();
}

void TppThumbnailViewer::Reset()
{
    FCurrentPos = StartPos();
    FSpaceUsed = 0;
    FThumbnailCollection->Clear();
    ClearStrip();
}

// --- The paint box

void TppThumbnailViewer::PaintBoxPaint()
{
    TCanvas* canvas = FPaintBox->GetCanvas();
    const TRect clip = canvas->GetClipRect();
    // Only the part that needs repainting is copied, at its own position, as box and strip share
    // their coordinates.
    CopyStrip(clip, *canvas, {clip.Left, clip.Top});
    TRect frame = SelectionFrame();
    if (frame.IsEmpty())
        return;
    canvas->GetBrush()->SetColor(clHighlight);
    // Three frames of one pixel, each one further in, fill just the margin SelectionFrame added,
    // so the picture itself stays uncovered.
    for (int32_t ring = 0; ring < SelectionWidth; ++ring) {
        canvas->FrameRect(frame);
        InflateRect(frame, -1, -1);
    }
}

void TppThumbnailViewer::PaintBoxClick()
{
    // Where the button went down, also without a move before it.
    const int32_t pageNo = FThumbnailCollection->PageForPos(FPaintBox->ScreenToClient(GetCursorPos()));
    // The selection is not set here: it follows when the viewer announces its page change to
    // FPageListener.
    if (pageNo > 0 && FViewer)
        FViewer->GotoPage(pageNo);
}

void TppThumbnailViewer::PaintBoxMouseMove(int32_t X, int32_t Y)
{
    const bool over = FThumbnailCollection->PageForPos({X, Y}) > 0;
    SetCursor(over ? crHandPoint : FViewer ? FViewer->GetCursor() : crDefault);
    // The box covers the strip and has a cursor of its own, so both are set.
    FPaintBox->SetCursor(GetCursor());
}
