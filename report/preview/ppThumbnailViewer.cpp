#include "report/preview/ppThumbnailViewer.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Dib.h"
#include "platform/ui/ExtCtrls.h"
#include "report/foundation/ppDesignEventHub.h"
#include "report/foundation/ppGraphicsDevice.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppProd.h"
#include "report/preview/ppScreenDevice.h"
#include "report/preview/ppViewr.h"

#include <algorithm>
#include <cmath>

namespace {

// Room between the strip and the vertical bar, and the bar's width.
constexpr int32_t ScrollBarShift = 8;
constexpr int32_t ScrollBarWidth = 17;

// A bitmap holds no more rows than this: thumbnails further down the strip
// keep their place but get no picture, instead of failing the page.
constexpr int32_t MaxStripHeight = TDib::MaxDimension;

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
    return aPoint.X >= FLeft && aPoint.X <= GetRight() && aPoint.Y >= FTop && aPoint.Y <= GetBottom();
}

// ---------------------------------------------------------------------------
// TppThumbnailInfoCollection

VELMIRA_CLASS_INFO(TppThumbnailInfoCollection, table) {}

TppThumbnailInfoCollection::TppThumbnailInfoCollection()
{
    FInnerList.SetOwnsObjects(true);
}

void TppThumbnailInfoCollection::Add(std::unique_ptr<TppThumbnailInfo> aThumbnailInfo)
{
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
    return static_cast<TppThumbnailInfo*>(FInnerList.GetItem(aIndex - 1));
}

int32_t TppThumbnailInfoCollection::PageForPos(const TPoint& aPoint) const
{
    for (int32_t i = GetCount(); i >= 1; --i)
        if (TppThumbnailInfo* info = GetThumbs(i); info->InBounds(aPoint))
            return info->GetPageNo();
    return 0;
}

// ---------------------------------------------------------------------------
// TppThumbnailViewer

VELMIRA_CLASS_INFO(TppThumbnailViewer, table)
{
    table.Method("PageReceiveEvent", &TppThumbnailViewer::PageReceiveEvent);
    table.Method("EndGenerateEvent", &TppThumbnailViewer::EndGenerateEvent);
}

TppThumbnailViewer::TppThumbnailViewer(TComponent* aOwner)
    : TppScrollBox(aOwner), FThumbnailImage(std::make_unique<TBitmap>()),
      FThumbnailCollection(std::make_unique<TppThumbnailInfoCollection>())
{
    FThumbnailImage->SetPixelFormat(pf32bit);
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
    SetViewer(nullptr);
}

bool TppThumbnailViewer::DeadSpaceUsable() const
{
    return FDeadSpace >= 0 && 2 * int64_t(FDeadSpace) < FPaintBox->GetWidth();
}

void TppThumbnailViewer::HookViewer(bool aHook)
{
    if (!FViewer)
        return;
    const TMethod received{this, MethodAddress(QStringLiteral("PageReceiveEvent"))};
    const TMethod ended{this, MethodAddress(QStringLiteral("EndGenerateEvent"))};
    FViewer->GetmcPageReceive()->RemoveNotify(received);
    FViewer->GetmcEndGenerate()->RemoveNotify(ended);
    if (!aHook)
        return;
    if (FAutoGenerate)
        FViewer->GetmcPageReceive()->AddNotify(received);
    FViewer->GetmcEndGenerate()->AddNotify(ended);
}

void TppThumbnailViewer::SetViewer(TppViewer* aValue)
{
    if (aValue == FViewer)
        return;
    if (FViewer) {
        HookViewer(false);
        FViewer->RemoveFreeNotification(this);
    }
    FViewer = aValue;
    if (!FViewer)
        return;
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
    if (aComponent == FViewer)
        FViewer = nullptr;
    if (aComponent == FPaintBox)
        FPaintBox = nullptr;
}

void TppThumbnailViewer::SetAutoGenerate(bool aValue)
{
    FAutoGenerate = aValue;
    HookViewer(true);
}

void TppThumbnailViewer::SetDeadSpace(int32_t aValue)
{
    if (aValue == FDeadSpace)
        return;
    FDeadSpace = aValue;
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
    if (width <= 0 || height <= 0)
        return bitmap;
    bitmap->SetSize(width, height);
    TppGraphicsDevice device(nullptr);
    device.GetPage()->Assign(aPage);
    device.SetScale(scale);
    device.RenderPage();
    TBitmap* image = device.GetPageImage();
    const int32_t x = device.GetOffsetX();
    const int32_t y = device.GetOffsetY();
    bitmap->GetCanvas()->CopyRect({0, 0, width, height}, *image->GetCanvas(), {x, y, x + width, y + height});
    return bitmap;
}

std::unique_ptr<TBitmap> TppThumbnailViewer::ThumbnailFromCache(int32_t aPageNo)
{
    std::unique_ptr<TppPage> page =
        FViewer && FViewer->GetScreenDevice() ? FViewer->GetScreenDevice()->PageFromCache(aPageNo) : nullptr;
    return RenderThumbnail(page.get());
}

// --- The strip

void TppThumbnailViewer::EnsureStripHeight(int32_t aHeight)
{
    const int32_t height = FThumbnailImage->GetHeight();
    if (height >= std::min(aHeight, MaxStripHeight))
        return;
    // Grown by half again at least, so that a long report does not copy
    // the whole strip for every page.
    const auto grown = static_cast<int32_t>(
        std::min<int64_t>(std::max<int64_t>(aHeight, int64_t(height) * 3 / 2), MaxStripHeight));
    const int32_t width = FThumbnailImage->GetWidth();
    FThumbnailImage->SetSize(width, grown);
    FillBitmap(*FThumbnailImage, FColor, {0, height, width, grown});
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
    int32_t left = aBitmap->GetWidth() + 2 * dead < boxWidth ? boxWidth / 2 - aBitmap->GetWidth() / 2 : dead;
    if (GetVertScrollBar()->IsScrollBarVisible())
        left -= ScrollBarShift;
    entry.SetLeft(left);
    FThumbnailCollection->Add(std::move(info));
    if (aBitmap->GetEmpty())
        return;
    const int32_t bottom = FCurrentPos + aBitmap->GetHeight() + dead;
    EnsureStripHeight(bottom);
    if (FPaintBox->GetHeight() < bottom)
        FPaintBox->SetHeight(bottom);
    if (bottom <= MaxStripHeight)
        FThumbnailImage->GetCanvas()->Draw(left, FCurrentPos, aBitmap);
    FCurrentPos = bottom;
    FSpaceUsed = bottom;
    FPaintBox->Invalidate();
}

void TppThumbnailViewer::PageReceiveEvent(TObject*, TObject* aParameters)
{
    if (!FAutoGenerate)
        return;
    if (FGenerationComplete) {
        FGenerationComplete = false;
        Reset();
    }
    auto* params = dynamic_cast<TppPageEventParams*>(aParameters);
    auto* page = params ? dynamic_cast<TppPage*>(params->GetPage()) : nullptr;
    if (!page || !page->GetFinal())
        return;
    const int32_t pageNo = page->GetAbsolutePageNo();
    if (pageNo == 1)
        FCurrentPos = StartPos();
    const int32_t count = FThumbnailCollection->GetCount();
    TppThumbnailInfo* existing = pageNo >= 1 && pageNo <= count ? FThumbnailCollection->GetThumbs(pageNo) : nullptr;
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
    FGenerationComplete = true;
    Relayout();
    FPaintBox->Invalidate();
}

void TppThumbnailViewer::Generate()
{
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
    const bool bar = FSpaceUsed >= GetHeight();
    GetVertScrollBar()->SetVisible(bar);
    FPaintBox->SetWidth(std::max(GetWidth() - (bar ? ScrollBarWidth : 0), 0));
    if (FPaintBox->GetHeight() < GetHeight() || FSpaceUsed < GetHeight())
        FPaintBox->SetHeight(GetHeight());
    Redraw();
}

void TppThumbnailViewer::Redraw()
{
    const int32_t width = FPaintBox->GetWidth();
    const int32_t height = std::min(FPaintBox->GetHeight(), MaxStripHeight);
    auto centred = std::make_unique<TBitmap>();
    centred->SetPixelFormat(pf32bit);
    centred->SetSize(width, height);
    FillBitmap(*centred, FColor, {0, 0, width, height});
    const int32_t shift = (width - FThumbnailImage->GetWidth()) / 2;
    const int32_t rows = std::min(height, FThumbnailImage->GetHeight());
    centred->GetCanvas()->CopyRect({shift, 0, shift + FThumbnailImage->GetWidth(), rows},
                                   *FThumbnailImage->GetCanvas(), {0, 0, FThumbnailImage->GetWidth(), rows});
    FThumbnailImage = std::move(centred);
    for (int32_t i = 1; i <= FThumbnailCollection->GetCount(); ++i) {
        TppThumbnailInfo* info = FThumbnailCollection->GetThumbs(i);
        info->SetLeft(info->GetLeft() + shift);
    }
    FPaintBox->Invalidate();
}

void TppThumbnailViewer::ClearStrip()
{
    FPaintBox->SetWidth(GetWidth());
    FThumbnailImage = std::make_unique<TBitmap>();
    FThumbnailImage->SetPixelFormat(pf32bit);
    const int32_t height = std::min(FPaintBox->GetHeight(), MaxStripHeight);
    FThumbnailImage->SetSize(FPaintBox->GetWidth(), height);
    FillBitmap(*FThumbnailImage, FColor, {0, 0, FPaintBox->GetWidth(), height});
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
    TRect clip = canvas->GetClipRect();
    clip.Right = std::min(clip.Right, FThumbnailImage->GetWidth());
    clip.Bottom = std::min(clip.Bottom, FThumbnailImage->GetHeight());
    if (clip.Right > clip.Left && clip.Bottom > clip.Top)
        canvas->CopyRect(clip, *FThumbnailImage->GetCanvas(), clip);
}

void TppThumbnailViewer::PaintBoxClick()
{
    // Where the button went down, also without a move before it.
    const int32_t pageNo = FThumbnailCollection->PageForPos(FPaintBox->ScreenToClient(GetCursorPos()));
    if (pageNo > 0 && FViewer)
        FViewer->GotoPage(pageNo);
}

void TppThumbnailViewer::PaintBoxMouseMove(int32_t X, int32_t Y)
{
    const bool over = FThumbnailCollection->PageForPos({X, Y}) > 0;
    SetCursor(over ? crHandPoint : FViewer ? FViewer->GetCursor() : crDefault);
    FPaintBox->SetCursor(GetCursor());
}
