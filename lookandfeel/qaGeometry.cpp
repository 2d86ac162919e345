/*
 * Implements a rectangle object that reports its changes, and stateless helpers for rectangles and
 * points. The edge, size and corner setters all build a complete TRect and pass it to SetRect, the
 * one place that stores it. SetRect lets AdjustRect correct the value, compares it with the stored
 * one and fires OnChange through DoChange when they differ. The free functions return new values
 * and leave their arguments alone.
 */
#include "lookandfeel/qaGeometry.h"

VELMIRA_CLASS_INFO(TqaGeometryObject, table) {}

VELMIRA_CLASS_INFO(TqaRect, table)
{
    table.Property("Left", &TqaRect::GetLeft, &TqaRect::SetLeft).Default(0);
    table.Property("Top", &TqaRect::GetTop, &TqaRect::SetTop).Default(0);
    table.Property("Right", &TqaRect::GetRight, &TqaRect::SetRight).Default(0);
    table.Property("Bottom", &TqaRect::GetBottom, &TqaRect::SetBottom).Default(0);
    table.Property("OnChange", &TqaRect::OnChange, &TqaRect::OnChange);
}

void TqaGeometryObject::DoChange()
{
    FireNotifyEvent(OnChange, this);
}

int32_t TqaRect::GetValue(int32_t index) const
{
    switch (index) {
    case 0: return FRect.Left;
    case 1: return FRect.Top;
    case 2: return FRect.Right;
    default: return FRect.Bottom;
    }
}

void TqaRect::SetValue(int32_t index, int32_t value)
{
    TRect r = FRect;
    switch (index) {
    case 0: r.Left = value; break;
    case 1: r.Top = value; break;
    case 2: r.Right = value; break;
    case 3: r.Bottom = value; break;
    default: break;
    }
    SetRect(r);
}

void TqaRect::SetWidth(int32_t value)
{
    // The left edge stays and the right one moves: with Left 10, a width of 5 sets Right to 15.
    SetValue(2, FRect.Left + value);
}

void TqaRect::SetHeight(int32_t value)
{
    SetValue(3, FRect.Top + value);
}

TPoint TqaRect::GetPoint(int32_t index) const
{
    switch (index) {
    case 0: return {FRect.Left, FRect.Top};
    case 1: return {FRect.Right, FRect.Top};
    case 2: return {FRect.Left, FRect.Bottom};
    default: return {FRect.Right, FRect.Bottom};
    }
}

void TqaRect::SetPoint(int32_t index, const TPoint& value)
{
    TRect r = FRect;
    (index == 0 || index == 2 ? r.Left : r.Right) = value.X;
    (index == 0 || index == 1 ? r.Top : r.Bottom) = value.Y;
    SetRect(r);
}

void TqaRect::SetRect(const TRect& value)
{
    TRect r = value;
    // Correction comes before the comparison, so a value corrected back to the present rectangle
    // is neither stored nor reported.
    AdjustRect(r);
    if (r == FRect)
        return;
    // Stored before the notice, so a handler that reads the rectangle sees the new edges.
    FRect = r;
    DoChange();
}

bool TqaRect::IsEmpty() const
{
    return RectIsEmptyOrInverted(FRect);
}

void TqaRect::DoAssign(TPersistent* source)
{
    // The cast is unchecked, so source has to be a TqaRect.
    SetRect(static_cast<TqaRect*>(source)->FRect);
}

void TqaRect::AdjustRect(TRect&) {}

TRect RectInflateBy(const TRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return {r.Left - left, r.Top - top, r.Right + right, r.Bottom + bottom};
}

bool RectIsEmptyOrInverted(const TRect& r)
{
    return r.Left >= r.Right || r.Top >= r.Bottom;
}

bool RectEquals(const TRect& r1, const TRect& r2)
{
    return r1 == r2;
}

TRect RectOffsetBy(const TRect& r, int32_t x, int32_t y, bool positive)
{
    const int32_t dx = positive ? x : -x;
    const int32_t dy = positive ? y : -y;
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

TRect RectTranspose(const TRect& r)
{
    return {r.Top, r.Left, r.Bottom, r.Right};
}

TRect RectFromPoints(const TPoint& p1, const TPoint& p2)
{
    return {p1.X, p1.Y, p2.X, p2.Y};
}

TRect RectWithHorzBounds(const TRect& r, int32_t left, int32_t width)
{
    return {left, r.Top, left + width, r.Bottom};
}

int32_t FloorHalf(int64_t a)
{
    // Plain division rounds towards zero, so negatives take another path: -3 gives -((3 + 1) / 2)
    // = -2, not -1.
    return static_cast<int32_t>(a >= 0 ? a / 2 : -((-a + 1) / 2));
}

TRect RectCentered(const TRect& r, int32_t width, int32_t height)
{
    // The sum is 64-bit, so two large edges cannot overflow it. A width of 13 centred in 0..10
    // gives FloorHalf(-3) = -2, so the result spans -2..11.
    const int32_t left = FloorHalf(int64_t(r.Left) + r.Right - width);
    const int32_t top = FloorHalf(int64_t(r.Top) + r.Bottom - height);
    return {left, top, left + width, top + height};
}

TPoint PointOffsetBy(const TPoint& p, int32_t x, int32_t y, bool positive)
{
    return positive ? TPoint{p.X + x, p.Y + y} : TPoint{p.X - x, p.Y - y};
}

TPoint MakePoint(int32_t x, int32_t y)
{
    return {x, y};
}
