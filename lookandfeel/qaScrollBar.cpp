/*
 * Lays out, paints and drives a scroll bar control for both orientations. The view info turns the
 * range, position and page size into pixel rectangles and, during a drag, turns the thumb's pixels
 * back into a position. The mouse, the repeat timer and the parent's scroll notifications meet in
 * ScrollBy, which lets the OnScroll handler alter the new position before it is stored. The
 * pressed and hot parts in FState link the input methods to the painting. The view info is built
 * on first use, and the painter's minimum thumb size must be fetched before the rectangles are
 * calculated.
 */
#include "lookandfeel/qaScrollBar.h"

#include "lookandfeel/qaGeometry.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/SizeConstraints.h"
#include "platform/ui/SystemMetrics.h"

#include <algorithm>

// ------------------------------------------------------------ view info

namespace {

// a * b / c rounded half away from zero, -1 for a zero divisor (the
// platform's MulDiv), in 64 bits: ranges near the 32-bit limits would
// overflow the 32-bit product.
int64_t MulDiv64(int64_t a, int64_t b, int64_t c)
{
    if (c == 0)
        return -1;
    const int64_t product = a * b;
    // Half the divisor is added to the magnitude and the sign is put back afterwards, so both
    // directions round alike: -7 * 1 / 2 gives (7 + 1) / 2 = 4 and then -4.
    const int64_t magnitude = ((product < 0 ? -product : product) + (c < 0 ? -c : c) / 2) / (c < 0 ? -c : c);
    return (product < 0) != (c < 0) ? -magnitude : magnitude;
}

} // namespace

VELMIRA_CLASS_INFO(TqaScrollBarViewInfo, table) {}

TqaScrollBarViewInfo::TqaScrollBarViewInfo(TqaScrollBar* scrollBar) : FScrollBar(scrollBar) {}

bool TqaScrollBarViewInfo::Horizontal() const
{
    return FScrollBar->GetKind() == sbHorizontal;
}

// Spans start to end along the bar and its full thickness across it. Building the rectangles
// through here lets the layout code work with one coordinate for both orientations.
TRect TqaScrollBarViewInfo::Along(int32_t start, int32_t end) const
{
    const TRect client = FScrollBar->GetClientRect();
    return Horizontal() ? Rect(start, 0, end, client.Bottom) : Rect(0, start, client.Right, end);
}

void TqaScrollBarViewInfo::Calculate()
{
    CalculateRects();
}

void TqaScrollBarViewInfo::CalculateRects()
{
    const bool horizontal = Horizontal();
    const TRect client = FScrollBar->GetClientRect();
    const int32_t length = horizontal ? client.Right : client.Bottom;
    // Half the length is the limit, so the two arrows cannot overlap: with a system arrow size of
    // 17, a bar 20 pixels long gets two arrows of 10 and no track between them.
    const int32_t size =
        std::min(GetSystemMetrics(horizontal ? SM_CYHSCROLL : SM_CXVSCROLL), length / 2);
    FTopLeftArrowRect = Along(0, size);
    FBottomRightArrowRect = Along(length - size, length);
    CalculateThumbnailRect();
}

void TqaScrollBarViewInfo::AdjustPageRects()
{
    // Without a thumb there is nothing to page around, so both page areas are emptied too and are
    // neither drawn nor hit.
    if (FThumbnailRect.IsEmpty()) {
        FPageUpRect = TRect();
        FPageDownRect = TRect();
        return;
    }
    const bool horizontal = Horizontal();
    FPageUpRect = Along(End(FTopLeftArrowRect, horizontal), Start(FThumbnailRect, horizontal));
    FPageDownRect = Along(End(FThumbnailRect, horizontal), Start(FBottomRightArrowRect, horizontal));
}

// Caches the painter's minimum, which CalculateThumbnailRect reads from the field. It has to run
// again before Calculate whenever the painter may have changed.
void TqaScrollBarViewInfo::CalculateMinThumnailSize()
{
    FThumbnailSize = FScrollBar->GetMinThumbnailSize();
}

void TqaScrollBarViewInfo::CalculateThumbnailRect()
{
    // The thumb and page areas are cleared first, so each early return below leaves a bar with
    // arrows alone: when it is disabled or when its track is too short for a thumb.
    FThumbnailRect = TRect();
    AdjustPageRects();
    if (!FScrollBar->GetEnabled())
        return;
    const bool horizontal = Horizontal();
    const int32_t first = End(FTopLeftArrowRect, horizontal);
    const int32_t track = Start(FBottomRightArrowRect, horizontal) - first;
    const int64_t min = FScrollBar->GetMin(), max = FScrollBar->GetMax(), page = FScrollBar->GetPageSize();
    const int64_t position = FScrollBar->GetPosition();
    int32_t length = 0, start = first;
    if (page != 0) {
        // The thumb takes the page's share of the track. With Min 0, Max 99, PageSize 10 and a
        // track of 200 pixels it is 10 * 200 / 100 = 20 long, unless the painter's minimum is
        // larger.
        length = int32_t(std::min<int64_t>(track, MulDiv64(page, track, max - min + 1)));
        if (track < FThumbnailSize || max == min)
            return;
        length = std::max(length, FThumbnailSize);
        // d is the number of steps the thumb can travel; SetScrollParams keeps PageSize within Max
        // - Min, so d is at least 1. In the same example free is 180 and d is 90, so position 45
        // starts the thumb 90 pixels into the track. Positions above 90 are drawn at the end,
        // because Position itself may run up to Max.
        const int64_t free = track - length, d = max - min - page + 1;
        start = first + int32_t(MulDiv64(free, std::min(position - min, d), d));
    } else {
        // Without a page size the thumb has the system's fixed length, and the whole range from
        // Min to Max is spread over the rest of the track.
        length = GetSystemMetrics(horizontal ? SM_CXHTHUMB : SM_CYVTHUMB);
        if (track < length)
            return;
        const int64_t free = track - length;
        if (free > 0 && max != min)
            start = first + int32_t(MulDiv64(free, position - min, max - min));
    }
    FThumbnailRect = Along(start, start + length);
    AdjustPageRects();
}

// Moves the thumb in pixels, using just the coordinate along the bar and keeping its length. The
// control's Position is untouched; the caller reads the matching value from PositionFromThumb.
void TqaScrollBarViewInfo::SetThumbnailPos(const TPoint& pos)
{
    const bool horizontal = Horizontal();
    const int32_t length = End(FThumbnailRect, horizontal) - Start(FThumbnailRect, horizontal);
    const int32_t start = horizontal ? pos.X : pos.Y;
    FThumbnailRect = Along(start, start + length);
    AdjustPageRects();
}

TqaScrollBarPart TqaScrollBarViewInfo::HitTest(const TPoint& p) const
{
    if (!FScrollBar->GetClientRect().Contains(p.X, p.Y))
        return sbpNone;
    if (FTopLeftArrowRect.Contains(p.X, p.Y))
        return sbpLineUp;
    if (FBottomRightArrowRect.Contains(p.X, p.Y))
        return sbpLineDown;
    // With no thumb, as on a disabled bar, the space between the arrows belongs to no part, so a
    // click there does nothing.
    if (FThumbnailRect.IsEmpty())
        return sbpNone;
    if (FThumbnailRect.Contains(p.X, p.Y))
        return sbpThumbnail;
    if (FPageUpRect.Contains(p.X, p.Y))
        return sbpPageUp;
    if (FPageDownRect.Contains(p.X, p.Y))
        return sbpPageDown;
    return sbpNone;
}

// The inverse of CalculateThumbnailRect. With Min 0, Max 99 and PageSize 10 the range is 90; a 20
// pixel thumb lying 90 pixels into a 200 pixel track gives 90 * 90 / 180 = 45.
int32_t TqaScrollBarViewInfo::PositionFromThumb() const
{
    const bool horizontal = Horizontal();
    const int64_t min = FScrollBar->GetMin(), max = FScrollBar->GetMax(), page = FScrollBar->GetPageSize();
    const int64_t range = max - min - (page > 0 ? page - 1 : 0);
    const int32_t first = End(FTopLeftArrowRect, horizontal);
    const int64_t free = int64_t(Start(FBottomRightArrowRect, horizontal)) - first -
                         (End(FThumbnailRect, horizontal) - Start(FThumbnailRect, horizontal));
    // A thumb filling its track divides by zero (-1): the clamp keeps Min.
    const int64_t offset = MulDiv64(range, Start(FThumbnailRect, horizontal) - first, free);
    return int32_t(std::clamp<int64_t>(min + offset, min, max));
}

// ------------------------------------------------------------ scroll bar

namespace {

const QString kOutOfRange = QStringLiteral("Scrollbar property out of range");
// The timer's interval before the first repeat and between later ones. TimerTick recognises the
// first tick by finding kFirstRepeat still set.
constexpr uint32_t kFirstRepeat = 400, kNextRepeat = 60;
// The thumb drag's zone around the bar: along it and across it.
constexpr int32_t kTrackingAlong = 34, kTrackingAcross = 136;

// The thumb is left out because it follows the mouse instead of the timer.
bool RepeatsByTimer(TqaScrollBarPart part)
{
    return part == sbpLineUp || part == sbpLineDown || part == sbpPageUp || part == sbpPageDown;
}

} // namespace

TScrollCode ScrollCodeOfPart(TqaScrollBarPart part)
{
    switch (part) {
    case sbpLineUp:
        return scLineUp;
    case sbpLineDown:
        return scLineDown;
    case sbpPageUp:
        return scPageUp;
    case sbpPageDown:
        return scPageDown;
    // The thumb reports tracking. The timer does not get here with it, since TimerTick checks
    // RepeatsByTimer first.
    default:
        return scTrack;
    }
}

VELMIRA_CLASS_INFO(TqaScrollBar, table)
{
    table.Property("Kind", &TqaScrollBar::GetKind, &TqaScrollBar::SetKind).Default(sbHorizontal);
    table.Property("LargeChange", &TqaScrollBar::GetLargeChange, &TqaScrollBar::SetLargeChange).Default(1);
    table.Property("LookAndFeel", &TqaScrollBar::GetLookAndFeel, &TqaScrollBar::SetLookAndFeel);
    table.Property("Max", &TqaScrollBar::GetMax, &TqaScrollBar::SetMax).Default(100);
    table.Property("Min", &TqaScrollBar::GetMin, &TqaScrollBar::SetMin).Default(0);
    table.Property("PageSize", &TqaScrollBar::GetPageSize, &TqaScrollBar::SetPageSize).Default(0);
    table.Property("Position", &TqaScrollBar::GetPosition, &TqaScrollBar::SetPosition).Default(0);
    table.Property("SmallChange", &TqaScrollBar::GetSmallChange, &TqaScrollBar::SetSmallChange).Default(1);
    table.Property("UnlimitedTracking", &TqaScrollBar::GetUnlimitedTracking, &TqaScrollBar::SetUnlimitedTracking)
        .Default(false);
    table.Property("OnChange", &TqaScrollBar::OnChange, &TqaScrollBar::OnChange);
    table.Property("OnMouseEnter", &TqaScrollBar::OnMouseEnter, &TqaScrollBar::OnMouseEnter);
    table.Property("OnMouseLeave", &TqaScrollBar::OnMouseLeave, &TqaScrollBar::OnMouseLeave);
    table.Property("OnScroll", &TqaScrollBar::OnScroll, &TqaScrollBar::OnScroll);
    table.Property("Constraints", &TqaScrollBar::GetConstraints, &TqaScrollBar::SetConstraints);
    // The bar's look comes from its look-and-feel painter whatever Ctl3D
    // says; the flag is kept and stored for the forms that set it.
    table.Property("Ctl3D", &TqaScrollBar::GetCtl3D, &TqaScrollBar::SetCtl3D).Stored([](TqaScrollBar& bar) {
        return !bar.GetParentCtl3D();
    });
    table.Property("ParentCtl3D", &TqaScrollBar::GetParentCtl3D, &TqaScrollBar::SetParentCtl3D).Default(true);
    table.Property("DragCursor", &TqaScrollBar::GetDragCursor, &TqaScrollBar::SetDragCursor)
        .Default(crDrag)
        .TypeName("TCursor");
    table.Property("DragKind", &TqaScrollBar::GetDragKind, &TqaScrollBar::SetDragKind).Default(dkDrag);
    table.Property("DragMode", &TqaScrollBar::GetDragMode, &TqaScrollBar::SetDragMode).Default(dmManual);
    table.Property("OnContextPopup", &TqaScrollBar::OnContextPopup, &TqaScrollBar::OnContextPopup);
    table.Property("OnDragDrop", &TqaScrollBar::OnDragDrop, &TqaScrollBar::OnDragDrop);
    table.Property("OnDragOver", &TqaScrollBar::OnDragOver, &TqaScrollBar::OnDragOver);
    table.Property("OnEndDock", &TqaScrollBar::OnEndDock, &TqaScrollBar::OnEndDock);
    table.Property("OnEndDrag", &TqaScrollBar::OnEndDrag, &TqaScrollBar::OnEndDrag);
    table.Property("OnMouseWheelDown", &TqaScrollBar::OnMouseWheelDown, &TqaScrollBar::OnMouseWheelDown);
    table.Property("OnMouseWheelUp", &TqaScrollBar::OnMouseWheelUp, &TqaScrollBar::OnMouseWheelUp);
    table.Property("OnStartDock", &TqaScrollBar::OnStartDock, &TqaScrollBar::OnStartDock);
    table.Property("OnStartDrag", &TqaScrollBar::OnStartDrag, &TqaScrollBar::OnStartDrag);
}

TqaScrollBar::TqaScrollBar(TComponent* owner)
    : TCustomControl(owner), FLookAndFeel(std::make_unique<TqaLookAndFeel>(this)),
      FThemeChangedNotificator(std::make_unique<TqeThemeChangedNotificator>()),
      FTimer(std::make_unique<TqaTimer>(nullptr))
{
    TControlStyle style = GetControlStyle();
    style.Include(csCaptureMouse);
    style.Include(csFramed);
    // Paint covers the whole client area from a bitmap, so nothing behind the bar has to be drawn
    // first.
    style.Include(csOpaque);
    SetControlStyle(style);
    // No view info exists yet, so this sets the size without calculating any rectangles.
    SetBounds(GetLeft(), GetTop(), 121, GetSystemMetrics(SM_CYHSCROLL));
    FLookAndFeel->OnChanged = [this](TqaLookAndFeel* sender, TqaLookAndFeelValues changed) {
        LookAndFeelChanged(sender, changed);
    };
    FThemeChangedNotificator->OnThemeChanged = [this] { ThemeChanged(); };
    FTimer->SetEnabled(false);
    FTimer->SetInterval(kFirstRepeat);
    FTimer->SetOnTimer([this](TObject* sender) { TimerTick(sender); });
}

TqaScrollBar::~TqaScrollBar()
{
    // The timer and the theme notifier go first, because their handlers use the view info and the
    // look and feel released after them.
    FTimer.reset();
    FThemeChangedNotificator.reset();
    FViewInfo.reset();
    FLookAndFeel.reset();
}

// Asked for on each use and not kept, so a change of look takes effect at the next call.
TqaCustomLookAndFeelPainter* TqaScrollBar::Painter() const
{
    return FLookAndFeel->GetAvailablePainter(totScrollBar);
}

std::unique_ptr<TqaScrollBarViewInfo> TqaScrollBar::CreateViewInfo()
{
    return std::make_unique<TqaScrollBarViewInfo>(this);
}

TqaScrollBarViewInfo* TqaScrollBar::GetViewInfo()
{
    if (!FViewInfo) {
        FViewInfo = CreateViewInfo();
        // Must precede Calculate, which compares the track with this size and stretches short
        // thumbs to it.
        FViewInfo->CalculateMinThumnailSize();
        FViewInfo->Calculate();
    }
    return FViewInfo.get();
}

// Before the view info exists there is nothing to refresh: GetViewInfo calculates from the current
// state when it creates it.
void TqaScrollBar::Recalculate()
{
    if (FViewInfo)
        FViewInfo->Calculate();
}

int32_t TqaScrollBar::GetMinThumbnailSize()
{
    // This painter call takes a flag for vertical, while the drawing calls below take one for
    // horizontal.
    return Painter()->ScrollBarMinimalThumbSize(FKind == sbVertical);
}

bool TqaScrollBar::IsButtonHotTrack()
{
    return Painter()->IsButtonHotTrack();
}

// Relies on FMin not exceeding FMax, which SetScrollParams ensures by refusing such a range.
int32_t TqaScrollBar::Clamped(int32_t position) const
{
    return std::clamp(position, FMin, FMax);
}

void TqaScrollBar::SetScrollParams(int32_t min, int32_t max, int32_t position, int32_t pageSize, bool redraw)
{
    // Checked before any field is written, so a refused call leaves the bar as it was. The
    // difference is taken in 64 bits because Max - Min can exceed 32 bits. For 0 to 99 a page of
    // 99 is accepted and one of 100 throws.
    if (max < min || int64_t(max) - min < pageSize)
        throw EInvalidOperation(kOutOfRange);
    redraw = redraw && HandleAllocated();
    // Unlike a bad range, a position outside it is not an error and is moved to the nearer end.
    position = std::clamp(position, min, max);
    if (min == FMin && max == FMax && pageSize == FPageSize && position == FPosition)
        redraw = false;
    FMin = min;
    FMax = max;
    FPageSize = pageSize;
    const bool moved = position != FPosition;
    if (moved) {
        // A move of the position also enables a disabled bar. The thumb is recalculated after
        // this, as a disabled bar would get none.
        SetEnabled(true);
        FPosition = position;
    }
    if (FViewInfo)
        FViewInfo->CalculateThumbnailRect();
    if (redraw)
        Invalidate();
    // Comes last, so an OnChange handler finds the new range, position and thumb already in place.
    if (moved)
        Change();
}

void TqaScrollBar::SetParams(int32_t position, int32_t min, int32_t max)
{
    SetScrollParams(min, max, position, FPageSize);
}

void TqaScrollBar::SetSmallChange(int32_t value)
{
    // The lower limit of 1 keeps a step from standing still or running backwards.
    FSmallChange = std::clamp(value, 1, 32767);
}

void TqaScrollBar::SetLargeChange(int32_t value)
{
    FLargeChange = std::clamp(value, 1, 32767);
}

void TqaScrollBar::SetLookAndFeel(TqaLookAndFeel* value)
{
    FLookAndFeel->Assign(value);
}

void TqaScrollBar::SetKind(TScrollBarKind value)
{
    if (value == FKind)
        return;
    // Set before the bounds change, so that the recalculation in SetBounds already uses the new
    // orientation.
    FKind = value;
    if (GetComponentState().Contains(csLoading))
        Recalculate();
    else
        SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    Invalidate();
}

void TqaScrollBar::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // Compared before the inherited call, which overwrites the old bounds.
    const bool changed = left != GetLeft() || top != GetTop() || width != GetWidth() || height != GetHeight();
    TCustomControl::SetBounds(left, top, width, height);
    if (changed && GetWidth() > 0 && GetHeight() > 0)
        Recalculate();
}

void TqaScrollBar::Change()
{
    Changed();
    if (OnChange)
        OnChange(this);
}

void TqaScrollBar::Scroll(TScrollCode code, int32_t& position)
{
    if (OnScroll)
        OnScroll(this, code, position);
}

void TqaScrollBar::ScrollBy(TScrollCode code)
{
    // Held in 64 bits so that a step near the 32-bit limits cannot overflow before the clamp. With
    // Position 98, SmallChange 5 and Max 100, a line down gives 103 and then 100.
    int64_t position = FPosition;
    switch (code) {
    case scLineUp:
        position -= FSmallChange;
        break;
    case scLineDown:
        position += FSmallChange;
        break;
    case scPageUp:
        position -= FLargeChange;
        break;
    case scPageDown:
        position += FLargeChange;
        break;
    case scTop:
        position = FMin;
        break;
    case scBottom:
        position = FMax;
        break;
    // Tracking, final position and end of scroll bring no step of their own: they report the
    // current position, which the handler may still replace.
    default:
        break;
    }
    auto newPosition = int32_t(std::clamp<int64_t>(position, FMin, FMax));
    Scroll(code, newPosition);
    // Clamped a second time because the OnScroll handler receives the position by reference and
    // can set it outside the range.
    newPosition = Clamped(newPosition);
    if (newPosition == FPosition)
        return;
    // Writing the field directly leaves the thumb rectangle where the drag put it. DragThumb
    // raises Change itself.
    if (code == scTrack) {
        FPosition = newPosition;
        Invalidate();
    } else {
        SetPosition(newPosition);
    }
}

TqaButtonState TqaScrollBar::GetPartState(TqaScrollBarPart part)
{
    if (!GetEnabled())
        return qabsDisabled;
    // One part at most differs from normal, the one under the mouse. A pressed arrow therefore
    // looks released while the mouse is off it, and the thumb stays normal throughout when the
    // painter has no hot tracking.
    if ((part == sbpThumbnail && !IsButtonHotTrack()) || part != FState.HotPart)
        return qabsNormal;
    if (FState.PressedPart == sbpNone)
        return GetComponentState().Contains(csDesigning) ? qabsNormal : qabsHot;
    return FState.PressedPart == part ? qabsPressed : qabsNormal;
}

// ------------------------------------------------------------ painting

void TqaScrollBar::Paint()
{
    const TRect client = GetClientRect();
    // Leaves before a bitmap without any area would be created.
    if (client.IsEmpty())
        return;
    // Everything is drawn off screen and copied in one step, which avoids flicker.
    TqaBitmap bitmap(client.Width(), client.Height(), pf32bit);
    DrawScrollBar(bitmap.GetqaCanvas());
    GetCanvas()->Draw(0, 0, &bitmap);
}

void TqaScrollBar::DrawScrollBar(TqaCanvas* canvas)
{
    TqaScrollBarViewInfo* info = GetViewInfo();
    // Goes first, since the parts are painted over it.
    DrawScrollBarBackground(canvas, GetClientRect());
    DrawPart(canvas, info->GetTopLeftArrowRect(), sbpLineUp);
    DrawPart(canvas, info->GetBottomRightArrowRect(), sbpLineDown);
    for (const auto& [rect, part] : {std::pair{info->GetThumbnailRect(), sbpThumbnail},
                                     std::pair{info->GetPageUpRect(), sbpPageUp},
                                     std::pair{info->GetPageDownRect(), sbpPageDown}})
        if (!rect.IsEmpty())
            DrawPart(canvas, rect, part);
}

void TqaScrollBar::DrawScrollBarBackground(TqaCanvas* canvas, const TRect& r)
{
    Painter()->DrawScrollBarBackground(canvas, r, FKind == sbHorizontal);
}

void TqaScrollBar::DrawScrollBarPart(TqaCanvas* canvas, const TRect& r, TqaScrollBarPart part,
                                     TqaButtonState state)
{
    Painter()->DrawScrollBarPart(canvas, FKind == sbHorizontal, r, part, state);
}

void TqaScrollBar::DrawPart(TqaCanvas* canvas, const TRect& r, TqaScrollBarPart part)
{
    DrawScrollBarPart(canvas, r, part, GetPartState(part));
}

// ------------------------------------------------------------ mouse and timer

void TqaScrollBar::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    TqaScrollBarViewInfo* info = GetViewInfo();
    const TqaScrollBarPart part = info->HitTest({x, y});
    if (part == sbpNone)
        return;
    // Both fields are set because GetPartState shows a part as pressed just when it is also the
    // hot one.
    FState.PressedPart = part;
    FState.HotPart = part;
    if (part == sbpThumbnail) {
        // A drag is measured from this start: the mouse point, the thumb's pixel place, and the
        // position to return to when the mouse strays too far.
        FDownMousePos = {x, y};
        FSavePosition = FPosition;
        FSaveThumbnailPos = info->GetThumbnailRect().TopLeft();
        ScrollBy(scTrack);
    } else {
        ScrollBy(ScrollCodeOfPart(part));
        // An earlier press may have left the short interval in place, so the longer first wait is
        // restored.
        FTimer->SetInterval(kFirstRepeat);
        FTimer->SetEnabled(true);
    }
    Invalidate();
}

void TqaScrollBar::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseMove(shift, x, y);
    if (FState.PressedPart == sbpThumbnail) {
        DragThumb({x, y});
        return;
    }
    const TqaScrollBarPart part = GetViewInfo()->HitTest({x, y});
    // The repeat pauses while the mouse is off the pressed part and resumes when it comes back,
    // with the press itself still in force.
    if (FState.PressedPart != sbpNone)
        FTimer->SetEnabled(part == FState.PressedPart);
    if (part != FState.HotPart) {
        FState.HotPart = part;
        if (IsButtonHotTrack())
            Invalidate();
    }
}

void TqaScrollBar::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    if (button != mbLeft)
        return;
    CancelPress();
    // Has to follow CancelPress, which clears the hot part together with the pressed one.
    FState.HotPart = GetViewInfo()->HitTest({x, y});
}

void TqaScrollBar::DragThumb(const TPoint& p)
{
    TqaScrollBarViewInfo* info = GetViewInfo();
    const bool horizontal = FKind == sbHorizontal;
    // For a horizontal bar of 200 by 17 the zone runs from -34 to 234 along it and from -136 to
    // 153 across it.
    const TRect zone = horizontal ? RectInflateBy(GetClientRect(), kTrackingAlong, kTrackingAcross, kTrackingAlong,
                                                  kTrackingAcross)
                                  : RectInflateBy(GetClientRect(), kTrackingAcross, kTrackingAlong, kTrackingAcross,
                                                  kTrackingAlong);
    if (!zone.Contains(p.X, p.Y) && !FUnlimitedTracking) {
        // Outside the zone the drag returns to the position held at the press, but the press goes
        // on, so moving back into the zone resumes dragging.
        if (FPosition != FSavePosition) {
            SetPosition(FSavePosition);
            ScrollBy(scTrack);
        }
        return;
    }
    const TRect thumb = info->GetThumbnailRect();
    const int32_t length = horizontal ? thumb.Width() : thumb.Height();
    const int32_t first = horizontal ? info->GetTopLeftArrowRect().Right : info->GetTopLeftArrowRect().Bottom;
    const int32_t last =
        (horizontal ? info->GetBottomRightArrowRect().Left : info->GetBottomRightArrowRect().Top) - length;
    const int64_t saved = horizontal ? FSaveThumbnailPos.X : FSaveThumbnailPos.Y;
    const int64_t delta = horizontal ? p.X - FDownMousePos.X : p.Y - FDownMousePos.Y;
    // Measured from the press and not from the last move, so a thumb stopped at an end does not
    // slip against the mouse: pressed at 110 with the thumb at 107, a mouse at 140 puts it at 137.
    // The inner max keeps the clamp's limits in order when the track is shorter than the thumb.
    const auto start = int32_t(std::clamp<int64_t>(saved + delta, first, std::max(first, last)));
    info->SetThumbnailPos(horizontal ? TPoint{start, thumb.Top} : TPoint{thumb.Left, start});
    Invalidate();
    const int32_t position = info->PositionFromThumb();
    // Several pixels can stand for one position. The thumb then still follows the mouse, but no
    // event is raised.
    if (position == FPosition)
        return;
    // Stored before ScrollBy, which takes the tracking position from this field and passes it to
    // the handler.
    FPosition = position;
    ScrollBy(scTrack);
    Change();
}

// Asks for the cursor's present place, because the parts can move under a mouse that stands still.
bool TqaScrollBar::CursorOnPressedPart()
{
    return GetViewInfo()->HitTest(ScreenToClient(GetCursorPos())) == FState.PressedPart;
}

void TqaScrollBar::TimerTick(TObject*)
{
    // Without the mouse capture, or with no repeating part pressed, the press is ended instead of
    // scrolled.
    if (!GetMouseCapture() || !RepeatsByTimer(FState.PressedPart)) {
        CancelPress();
        return;
    }
    if (FTimer->GetInterval() == kFirstRepeat)
        FTimer->SetInterval(kNextRepeat);
    ScrollBy(ScrollCodeOfPart(FState.PressedPart));
    // Paging brings the thumb towards the cursor. Once the thumb lies under it, the hit test no
    // longer gives the page area and the repeat stops.
    FTimer->SetEnabled(CursorOnPressedPart());
}

void TqaScrollBar::CancelPress()
{
    // Callers need not check for a press, and a nested call made after the state is cleared ends
    // here.
    if (FState.PressedPart == sbpNone)
        return;
    if (FState.PressedPart == sbpThumbnail) {
        // The thumb's last pixel place decides the final position, reported with scPosition before
        // the closing scEndScroll.
        FPosition = GetViewInfo()->PositionFromThumb();
        ScrollBy(scPosition);
    }
    FTimer->SetEnabled(false);
    FState = {};
    ScrollBy(scEndScroll);
    // A drag leaves the thumb at the mouse's pixel; this snaps it to the place of its position.
    // With range 0 to 10, no page and 100 free pixels, a thumb dropped at 33 gives position 3 and
    // moves back to 30.
    GetViewInfo()->CalculateThumbnailRect();
    Invalidate();
}

// ------------------------------------------------------------ messages

void TqaScrollBar::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:
        // Tells Windows that the background is dealt with; Paint fills the whole area itself.
        message.Result = 1;
        return;
    case WM_CANCELMODE:
        CancelPress();
        TCustomControl::Dispatch(message);
        return;
    case CM_ENABLEDCHANGED:
        TCustomControl::Dispatch(message);
        // The enabled state decides whether a thumb exists, so the rectangles follow it once the
        // inherited handling is done.
        Recalculate();
        if (!GetEnabled())
            CancelPress();
        Invalidate();
        return;
    case CM_VISIBLECHANGED:
        TCustomControl::Dispatch(message);
        if (!GetVisible())
            CancelPress();
        return;
    case CM_MOUSEENTER:
        TCustomControl::Dispatch(message);
        if (IsButtonHotTrack() || RepeatsByTimer(FState.PressedPart))
            Invalidate();
        // The event is raised when the message names this bar itself as the control entered.
        if (message.LParam == PointerToParam(this) && OnMouseEnter)
            OnMouseEnter(this);
        return;
    case CM_MOUSELEAVE: {
        TCustomControl::Dispatch(message);
        // A dragged thumb keeps its hot state, so it does not lose its pressed look while the
        // mouse is outside the bar.
        if (FState.PressedPart != sbpThumbnail) {
            FState.HotPart = sbpNone;
            if (IsButtonHotTrack() || RepeatsByTimer(FState.PressedPart))
                Invalidate();
        }
        if (message.LParam == PointerToParam(this) && OnMouseLeave)
            OnMouseLeave(this);
        return;
    }
    case WM_SYSCOLORCHANGE_MESSAGE:
        RefreshScrollBarBitmaps();
        TCustomControl::Dispatch(message);
        return;
    // Such notifications take the same path as the mouse, so they use the bar's own step sizes and
    // raise OnScroll. Codes beyond scEndScroll are ignored.
    case CN_HSCROLL:
    case CN_VSCROLL:
        // The parent's scroll notification: its low word is the code.
        if ((message.WParam & 0xFFFF) <= uintptr_t(scEndScroll))
            ScrollBy(TScrollCode(message.WParam & 0xFFFF));
        message.Result = 0;
        return;
    default:
        TCustomControl::Dispatch(message);
    }
}

void TqaScrollBar::LookAndFeelChanged(TqaLookAndFeel*, TqaLookAndFeelValues)
{
    if (FViewInfo) {
        // The minimum thumb size depends on the painter, so it is fetched anew before the layout
        // that uses it.
        FViewInfo->CalculateMinThumnailSize();
        FViewInfo->Calculate();
    }
    Invalidate();
}

void TqaScrollBar::ThemeChanged()
{
    // Neither argument is read there, so a null sender and an empty set of changes will do.
    LookAndFeelChanged(nullptr, {});
    RefreshScrollBarBitmaps();
    if (GetParent())
        GetParent()->Realign();
}
