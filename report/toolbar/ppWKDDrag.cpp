/*
 * Computes where a dragged toolbar lands and shows the outline for it. DragRectFor turns a cursor
 * position into a rectangle, DockCatches tests such a rectangle against a dock, and RowAtMiddle
 * picks a place among the dock's rows; these three keep no state. TppWKDragOutline remembers its
 * last rectangle and thickness and owns one popup window, created at the first non-empty rectangle
 * and afterwards only moved, hidden or shown.
 */
#include "report/toolbar/ppWKDDrag.h"

#include "platform/ui/Controls.h"
#include "report/toolbar/ppWKDCommon.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t ppWKCatchMargin = 3;
constexpr int32_t ppWKCatchReach = 25;

int32_t MulDivNearest(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return 0;
    return static_cast<int32_t>(std::llround(static_cast<double>(a) * b / c));
}

} // namespace

TRect DragRectFor(const TPoint& cursor, const TPoint& size, const TppWKGrab& grab)
{
    // The scale runs over width - 1, so the last pixel of the grabbed window maps to the last
    // pixel of the new size. Grabbed at 50 of 199 with a new width of 100, the offset is 99 * 50 /
    // 199, rounded to 25.
    const int32_t left = cursor.X - MulDivNearest(size.X - 1, grab.Point.X, grab.RefWidth);
    const int32_t top = cursor.Y - MulDivNearest(size.Y - 1, grab.Point.Y, grab.RefHeight);
    return Bounds(left, top, size.X, size.Y);
}

bool DockCatches(const TRect& dockRect, bool verticalDock, const TppWKGrab& grab, const TPoint& cursor,
                 const TRect& dragRect)
{
    const TRect enlarged = Rect(dockRect.Left - ppWKCatchMargin, dockRect.Top - ppWKCatchMargin,
                                dockRect.Right + ppWKCatchMargin, dockRect.Bottom + ppWKCatchMargin);
    // Grabbed at 50 of 199, a is 6: the cursor is caught from 19 pixels left of the enlarged
    // rectangle to just under 6 past its right side.
    const int32_t a = grab.RefWidth ? ppWKCatchReach * grab.Point.X / grab.RefWidth : 0;
    const int32_t c = grab.RefHeight ? ppWKCatchReach * grab.Point.Y / grab.RefHeight : 0;
    if (cursor.X < enlarged.Left - ppWKCatchReach + a || cursor.X >= enlarged.Right + a)
        return false;
    if (cursor.Y < enlarged.Top - ppWKCatchReach + c || cursor.Y >= enlarged.Bottom + c)
        return false;
    // A vertical dock gets no extra reach above or below, so this takes back what the test before
    // it allowed.
    if (verticalDock && (cursor.Y < enlarged.Top || cursor.Y >= enlarged.Bottom))
        return false;
    TRect common;
    return IntersectRect(common, enlarged, dragRect);
}

int32_t RowAtMiddle(const std::vector<TppWKDragRow>& rows, int32_t middle, bool windowFullSize, bool& insertBefore)
{
    insertBefore = false;
    int32_t start = 0;
    int32_t lastRow = -1;
    for (size_t j = 0; j < rows.size(); ++j) {
        const int32_t t = rows[j].Thickness;
        if (t == 0)
            continue;
        lastRow = static_cast<int32_t>(j);
        const bool full = windowFullSize || rows[j].FullSize;
        // For a row 24 thick the edge is 6: a middle below 6 opens a row before it, 6 to 17 picks
        // the row itself, and 18 or more goes on to the next row. A full-size row has edge 12 and
        // can't be picked itself.
        const int32_t edge = full ? t / 2 : t / 4;
        if (middle < start + edge) {
            insertBefore = true;
            return static_cast<int32_t>(j);
        }
        if (!full && middle < start + t - edge)
            return static_cast<int32_t>(j);
        start += t;
    }
    // Past the last row with any thickness, or with no such row, the answer is the index after it
    // (0 when there is none) and insertBefore stays false.
    return lastRow + 1;
}

// ---------------------------------------------------------------------------
// Outline

class TppWKDragOutline::TOutlineWindow : public TCustomControl {
public:
    TOutlineWindow() : TCustomControl(nullptr) { SetVisible(false); }

    int32_t Thickness = 1;

protected:
    void CreateParams(TCreateParams& params) override
    {
        TCustomControl::CreateParams(params);
        params.Style = WS_POPUP;
        params.ExStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    }
    void Paint() override
    {
        // The halftone inverted over black: what the desktop's outline
        // shows over a black screen, here in a window of its own.
        TCanvas& canvas = *GetCanvas();
        canvas.FillSolidRect(GetClientRect(), clBlack);
        DrawDragFrame(canvas, GetClientRect(), TRect(), {Thickness, Thickness}, {}, HalftoneBrush(), HalftoneBrush());
    }
};

TppWKDragOutline::TppWKDragOutline() = default;

// Defined here because unique_ptr can delete the window only where TOutlineWindow is a complete
// type.
TppWKDragOutline::~TppWKDragOutline() = default;

TWinControl* TppWKDragOutline::Window() const
{
    return FWindow.get();
}

void TppWKDragOutline::MoveTo(const TRect& rect, int32_t thickness)
{
    FRect = rect;
    FThickness = std::max(1, thickness);
    if (rect.IsEmpty()) {
        if (FWindow)
            FWindow->SetVisible(false);
        return;
    }
    if (!FWindow)
        FWindow = std::make_unique<TOutlineWindow>();
    FWindow->Thickness = FThickness;
    FWindow->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
    // Only the frame shows: the window lets through what lies inside it.
    const TRegion outer(Rect(0, 0, rect.Width(), rect.Height()));
    const TRegion inner(Rect(FThickness, FThickness, rect.Width() - FThickness, rect.Height() - FThickness));
    const TRegion frame = TRegion::Combine(outer, inner, RGN_DIFF);
    FWindow->SetWindowRegion(&frame);
    FWindow->Invalidate();
    FWindow->SetVisible(true);
    FWindow->Update();
}
