/*
 * Does rectangle arithmetic and builds pixel regions, each kept as bands ordered from top to
 * bottom with x boundaries taken in pairs. Shapes become rows of spans that go through AppendBand
 * in ascending order, and Normalize then joins what still matches and sets FBounds. Polygons take
 * the longest way: PolygonEdges makes sorted edges, FromPolygons sweeps down them with an active
 * list, and RowSpans turns a row's crossings into spans. Combine merges two regions strip by
 * strip, and Frame is made of Offset and Combine.
 */
#include "platform/graphics/Region.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <limits>

TRect TRect::Normalized() const
{
    return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom)};
}

bool IntersectRect(TRect& dest, const TRect& a, const TRect& b)
{
    // The result is complete before dest is written, so dest may be the same object as a or b.
    const TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                  std::min(a.Bottom, b.Bottom)};
    dest = r.IsEmpty() ? TRect{} : r;
    return !r.IsEmpty();
}

bool UnionRect(TRect& dest, const TRect& a, const TRect& b)
{
    if (a.IsEmpty() || b.IsEmpty()) {
        dest = a.IsEmpty() ? (b.IsEmpty() ? TRect{} : b) : a;
        return !dest.IsEmpty();
    }
    dest = {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
    return true;
}

void OffsetRect(TRect& rect, int32_t dx, int32_t dy)
{
    rect = {SaturatedInt32(int64_t(rect.Left) + dx), SaturatedInt32(int64_t(rect.Top) + dy),
            SaturatedInt32(int64_t(rect.Right) + dx), SaturatedInt32(int64_t(rect.Bottom) + dy)};
}

void InflateRect(TRect& rect, int32_t dx, int32_t dy)
{
    rect = {SaturatedInt32(int64_t(rect.Left) - dx), SaturatedInt32(int64_t(rect.Top) - dy),
            SaturatedInt32(int64_t(rect.Right) + dx), SaturatedInt32(int64_t(rect.Bottom) + dy)};
}

bool PtInRect(const TRect& rect, const TPoint& point)
{
    return rect.Contains(point.X, point.Y);
}

bool IsRectEmpty(const TRect& rect)
{
    return rect.IsEmpty();
}

// ---------------------------------------------------------------------------
// TRegion

namespace {

using TSpanList = std::vector<int32_t>;

// At 2^25 pixels an edge coordinate is at most 2^29 sixteenths, so the products in TEdge::Crossing
// stay below 2^61 and fit 64 bits.
constexpr double kCoordLimit = double(1 << 25);

// NaN needs its own case, since std::clamp would hand it through to the integer rounding.
double Clamped(double v)
{
    return std::isnan(v) ? 0.0 : std::clamp(v, -kCoordLimit, kCoordLimit);
}

int32_t ClampedInt(int64_t v)
{
    return SaturatedInt32(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30));
}

// Integer division cuts towards zero, which is already the ceiling for a negative a; a positive
// one needs b - 1 added first. With b = 16, 5 gives 20 / 16 = 1 and -5 gives 0.
int64_t CeilDiv(int64_t a, int64_t b) // b > 0
{
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

bool Apply(int32_t mode, bool a, bool b)
{
    switch (mode) {
    case RGN_AND:
        return a && b;
    case RGN_OR:
        return a || b;
    case RGN_XOR:
        return a != b;
    default: // RGN_DIFF
        return a && !b;
    }
}

// The spans of one band combined with those of another: every boundary
// toggles its side, so touching spans merge on their own.
TSpanList CombineSpans(const TSpanList& a, const TSpanList& b, int32_t mode)
{
    TSpanList out;
    size_t i = 0, j = 0;
    bool inA = false, inB = false, inOut = false;
    constexpr int32_t kEnd = std::numeric_limits<int32_t>::max();
    while (i < a.size() || j < b.size()) {
        // The next boundary of either list; a list that has run out offers kEnd. For {0, 10} and
        // {5, 15}, RGN_OR changes state at 0 and 15, while RGN_XOR changes at 0, 5, 10 and 15.
        const int32_t x = std::min(i < a.size() ? a[i] : kEnd, j < b.size() ? b[j] : kEnd);
        for (; i < a.size() && a[i] == x; ++i)
            inA = !inA;
        for (; j < b.size() && b[j] == x; ++j)
            inB = !inB;
        if (Apply(mode, inA, inB) != inOut) {
            out.push_back(x);
            inOut = !inOut;
        }
    }
    return out;
}

// Adds rows [top, bottom) with the spans xs, merging with the band above when
// it ends there with the same spans.
void AppendBand(std::vector<TRegion::TBand>& bands, int32_t top, int32_t bottom, TSpanList xs)
{
    // Bands must arrive from top to bottom, because just the last one is looked at for merging.
    // Gaps between bands stand for empty rows.
    if (xs.empty() || bottom <= top)
        return;
    if (!bands.empty() && bands.back().Bottom == top && bands.back().X == xs) {
        bands.back().Bottom = bottom;
        return;
    }
    bands.push_back({top, bottom, std::move(xs)});
}

// A polygon edge in 28.4 fixed point, always pointing down.
struct TEdge {
    int64_t X0, Y0, X1, Y1;
    // 1 when the polygon ran down this edge, -1 when it ran up; winding fill adds these up.
    int Dir;
    int32_t FirstRow, LastRow;

    // ceil of the crossing with row y, in pixels: the first pixel on or right of it.
    int32_t Crossing(int32_t y) const
    {
        const int64_t dy = Y1 - Y0;
        // Interpolates with a single division, so no rounding builds up from row to row. An edge
        // from (0, 0) to (80, 160), in sixteenths, meets row 3 at 48 * 80 / 2560 = 1.5, which
        // gives pixel 2.
        return static_cast<int32_t>(CeilDiv(X0 * dy + (int64_t(y) * 16 - Y0) * (X1 - X0), dy * 16));
    }
};

std::vector<TEdge> PolygonEdges(const std::vector<std::vector<TPointF>>& polygons, const TRect& limit)
{
    std::vector<TEdge> edges;
    for (const std::vector<TPointF>& polygon : polygons) {
        const size_t n = polygon.size();
        for (size_t i = 0; i < n && n > 1; ++i) {
            const TPointF& p = polygon[i];
            const TPointF& q = polygon[(i + 1) % n];
            TEdge e{std::llround(Clamped(p.X) * 16), std::llround(Clamped(p.Y) * 16),
                    std::llround(Clamped(q.X) * 16), std::llround(Clamped(q.Y) * 16), 1, 0, 0};
            // A horizontal edge crosses no row and would make Crossing divide by zero; the edges
            // beside it settle its rows.
            if (e.Y0 == e.Y1)
                continue;
            if (e.Y0 > e.Y1) {
                std::swap(e.X0, e.X1);
                std::swap(e.Y0, e.Y1);
                e.Dir = -1;
            }
            // An edge owns the rows with Y0 <= 16 * y < Y1, so a corner shared by two edges is
            // counted once. From Y0 = 8 to Y1 = 160 that is rows 1 to 9.
            e.FirstRow = static_cast<int32_t>(std::max<int64_t>(CeilDiv(e.Y0, 16), limit.Top));
            e.LastRow = static_cast<int32_t>(std::min<int64_t>(CeilDiv(e.Y1, 16) - 1, limit.Bottom - 1));
            // Rows are cut to the limit here but columns are not, since an edge left of the limit
            // still counts towards the winding.
            if (e.FirstRow <= e.LastRow)
                edges.push_back(e);
        }
    }
    std::sort(edges.begin(), edges.end(), [](const TEdge& a, const TEdge& b) { return a.FirstRow < b.FirstRow; });
    return edges;
}

// The spans of one row from the sorted crossings (x, direction).
TSpanList RowSpans(std::vector<std::pair<int32_t, int>>& crossings, int32_t fillMode, const TRect& limit)
{
    std::sort(crossings.begin(), crossings.end());
    TSpanList xs;
    int winding = 0;
    bool inside = false;
    for (const auto& [x, dir] : crossings) {
        // Winding fill adds directions, alternate fill counts crossings. Of two nested squares
        // drawn the same way round, the inner one is filled by the first rule and left open by the
        // second.
        winding += fillMode == WINDING ? dir : 1;
        const bool now = fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
        if (now == inside)
            continue;
        inside = now;
        xs.push_back(std::clamp(x, limit.Left, limit.Right));
    }
    // Clamping can make spans empty or make neighbours touch.
    TSpanList out;
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
        if (xs[i] >= xs[i + 1])
            continue;
        if (!out.empty() && out.back() == xs[i])
            out.back() = xs[i + 1];
        else {
            out.push_back(xs[i]);
            out.push_back(xs[i + 1]);
        }
    }
    return out;
}

} // namespace

TRegion::TRegion(const TRect& rect)
{
    const TRect r = rect.Normalized();
    if (!r.IsEmpty())
        FBands.push_back({r.Top, r.Bottom, {r.Left, r.Right}});
    Normalize();
}

// Brings FBands to the form that the member-wise operator== relies on, with touching bands of
// equal spans joined, and computes FBounds afresh. It does not sort: the bands must already run
// from top to bottom.
void TRegion::Normalize()
{
    std::vector<TBand> bands;
    for (TBand& band : FBands)
        AppendBand(bands, band.Top, band.Bottom, std::move(band.X));
    FBands = std::move(bands);
    FBounds = {};
    if (FBands.empty())
        return;
    FBounds = {std::numeric_limits<int32_t>::max(), FBands.front().Top, std::numeric_limits<int32_t>::min(),
               FBands.back().Bottom};
    for (const TBand& band : FBands) {
        FBounds.Left = std::min(FBounds.Left, band.X.front());
        FBounds.Right = std::max(FBounds.Right, band.X.back());
    }
}

TRegion TRegion::FromPolygons(const std::vector<std::vector<TPointF>>& polygons, int32_t fillMode,
                              const TRect& limit)
{
    if (fillMode != ALTERNATE && fillMode != WINDING)
        throw EArgumentException(QStringLiteral("TRegion.FromPolygons: modo de preenchimento inválido %1").arg(fillMode));
    const std::vector<TEdge> edges = PolygonEdges(polygons, limit);
    TRegion region;
    std::vector<const TEdge*> active;
    size_t next = 0;
    std::vector<std::pair<int32_t, int>> crossings;
    int32_t y = edges.empty() ? 0 : edges.front().FirstRow;
    // Each pass takes in the edges that start at y, drops those that have ended and turns the
    // crossings into a band. y grows with each band, since until is at least y + 1.
    while (next < edges.size() || !active.empty()) {
        if (active.empty())
            y = std::max(y, edges[next].FirstRow);
        for (; next < edges.size() && edges[next].FirstRow <= y; ++next)
            active.push_back(&edges[next]);
        std::erase_if(active, [y](const TEdge* e) { return e->LastRow < y; });
        if (active.empty())
            continue;
        // Rows where every active edge is vertical repeat until the next
        // edge starts or ends, so they become one band at once.
        int32_t until = y + 1;
        if (std::all_of(active.begin(), active.end(), [](const TEdge* e) { return e->X0 == e->X1; })) {
            // Two vertical edges over rows 0 to 99, with no other edge, give until = 100 and so a
            // single band.
            until = next < edges.size() ? edges[next].FirstRow : std::numeric_limits<int32_t>::max();
            for (const TEdge* e : active)
                until = std::min(until, e->LastRow + 1);
        }
        crossings.clear();
        for (const TEdge* e : active)
            crossings.emplace_back(e->Crossing(y), e->Dir);
        AppendBand(region.FBands, y, until, RowSpans(crossings, fillMode, limit));
        y = until;
    }
    region.Normalize();
    return region;
}

TRegion TRegion::FromPolygon(const std::vector<TPoint>& points, int32_t fillMode)
{
    std::vector<TPointF> polygon;
    polygon.reserve(points.size());
    for (const TPoint& p : points)
        polygon.push_back({double(p.X), double(p.Y)});
    return FromPolygons({polygon}, fillMode);
}

TRegion TRegion::FromRoundRectF(double left, double top, double right, double bottom, double ellipseWidth,
                                double ellipseHeight, const TRect& limit)
{
    left = Clamped(left);
    top = Clamped(top);
    right = Clamped(right);
    bottom = Clamped(bottom);
    TRegion region;
    if (!(right > left && bottom > top))
        return region;
    const double rw = std::clamp(ellipseWidth, 0.0, right - left) / 2;
    const double rh = std::clamp(ellipseHeight, 0.0, bottom - top) / 2;
    const bool square = rw <= 0 || rh <= 0;
    // dy is the distance from the line through the corner centres, and half is the reach of the
    // ellipse there. For a 10 x 10 circle from -0.5 to 9.5, row 1 has dy = 3.5 and half about
    // 3.57, so x runs from ceil(0.93) = 1 up to, but not including, ceil(8.07) = 9.
    const auto band = [&](int32_t y0, int32_t y1, double dy) {
        const double half = rw * std::sqrt(std::max(0.0, 1 - (dy / rh) * (dy / rh)));
        const auto x1 = static_cast<int32_t>(std::ceil(left + rw - half));
        const auto x2 = static_cast<int32_t>(std::ceil(right - rw + half));
        if (x1 < x2)
            AppendBand(region.FBands, y0, y1, {x1, x2});
    };
    const auto firstRow = std::max(static_cast<int32_t>(std::ceil(top)), limit.Top);
    const auto endRow = std::min(static_cast<int32_t>(std::ceil(bottom)), limit.Bottom);
    // The straight middle, where no corner cuts in, is one band.
    const auto middleFirst = static_cast<int32_t>(std::ceil(square ? top : top + rh));
    const auto middleEnd = static_cast<int32_t>(std::floor(square ? bottom : bottom - rh)) + 1;
    for (int32_t y = firstRow; y < endRow; ++y) {
        if (y >= middleFirst && y < std::min(middleEnd, endRow)) {
            band(y, std::min(middleEnd, endRow), 0);
            // Stops on the last row of the middle, since the loop's ++y moves on from there.
            y = std::min(middleEnd, endRow) - 1;
        } else
            band(y, y + 1, y < middleFirst ? top + rh - y : y - (bottom - rh));
    }
    region.Normalize();
    return region;
}

TRegion TRegion::FromEllipse(const TRect& bounds)
{
    const TRect r = bounds.Normalized();
    return FromRoundRect(r, r.Width(), r.Height());
}

TRegion TRegion::FromRoundRect(const TRect& bounds, int32_t ellipseWidth, int32_t ellipseHeight)
{
    const TRect r = bounds.Normalized();
    // FromRoundRectF tests the point (x, y), while the centre of a pixel is half a pixel further
    // on; moving the shape back by 0.5 makes the two agree.
    return FromRoundRectF(r.Left - 0.5, r.Top - 0.5, r.Right - 0.5, r.Bottom - 0.5, std::abs(ellipseWidth),
                          std::abs(ellipseHeight));
}

TRegion TRegion::FromSpans(const std::vector<TSpan>& spans)
{
    TRegion region;
    size_t i = 0;
    while (i < spans.size()) {
        const int32_t y = spans[i].Y;
        std::vector<std::pair<int32_t, int32_t>> row;
        for (; i < spans.size() && spans[i].Y == y; ++i)
            if (spans[i].X1 < spans[i].X2)
                row.emplace_back(spans[i].X1, spans[i].X2);
        // Sorting and joining here lets the spans of one row come in a different order, touch or
        // overlap. The rows themselves must ascend.
        std::sort(row.begin(), row.end());
        TSpanList xs;
        for (const auto& [x1, x2] : row) {
            if (!xs.empty() && x1 <= xs.back())
                xs.back() = std::max(xs.back(), x2);
            else {
                xs.push_back(x1);
                xs.push_back(x2);
            }
        }
        AppendBand(region.FBands, y, y + 1, std::move(xs));
    }
    region.Normalize();
    return region;
}

int32_t TRegion::Complexity() const
{
    if (FBands.empty())
        return NULLREGION;
    return FBands.size() == 1 && FBands.front().X.size() == 2 ? SIMPLEREGION : COMPLEXREGION;
}

std::vector<TRect> TRegion::Rects() const
{
    std::vector<TRect> rects;
    for (const TBand& band : FBands)
        for (size_t i = 0; i < band.X.size(); i += 2)
            rects.push_back({band.X[i], band.Top, band.X[i + 1], band.Bottom});
    return rects;
}

bool TRegion::Contains(int32_t x, int32_t y) const
{
    const auto band = std::upper_bound(FBands.begin(), FBands.end(), y,
                                       [](int32_t value, const TBand& b) { return value < b.Bottom; });
    if (band == FBands.end() || y < band->Top)
        return false;
    // The number of boundaries at or left of x is odd inside a span.
    const auto boundary = std::upper_bound(band->X.begin(), band->X.end(), x);
    return ((boundary - band->X.begin()) & 1) != 0;
}

bool TRegion::Intersects(const TRect& rect) const
{
    const TRect r = rect.Normalized();
    for (const TBand& band : FBands) {
        if (band.Bottom <= r.Top || band.Top >= r.Bottom)
            continue;
        for (size_t i = 0; i < band.X.size(); i += 2)
            if (band.X[i] < r.Right && band.X[i + 1] > r.Left)
                return true;
    }
    return false;
}

void TRegion::Offset(int32_t dx, int32_t dy)
{
    for (TBand& band : FBands) {
        // Bands pushed wholly past the limit get equal Top and Bottom, and Normalize drops them.
        band.Top = ClampedInt(int64_t(band.Top) + dy);
        band.Bottom = ClampedInt(int64_t(band.Bottom) + dy);
        for (int32_t& x : band.X)
            x = ClampedInt(int64_t(x) + dx);
    }
    Normalize();
}

TRegion TRegion::Combine(const TRegion& a, const TRegion& b, int32_t mode)
{
    if (mode == RGN_COPY)
        return a;
    // Apply treats an unknown mode as RGN_DIFF, so it has to be stopped here.
    if (mode < RGN_AND || mode > RGN_DIFF)
        throw EArgumentException(QStringLiteral("TRegion.Combine: modo de combinação inválido %1").arg(mode));
    std::vector<int32_t> ys;
    for (const TRegion* region : {&a, &b})
        for (const TBand& band : region->FBands) {
            ys.push_back(band.Top);
            ys.push_back(band.Bottom);
        }
    // Between two neighbouring cuts, each region has either one band over the whole strip or
    // nothing. Rows 0 to 10 and 5 to 15 are cut into strips 0 to 5, 5 to 10 and 10 to 15.
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    TRegion result;
    const TSpanList none;
    size_t ia = 0, ib = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const int32_t y0 = ys[k];
        for (; ia < a.FBands.size() && a.FBands[ia].Bottom <= y0; ++ia) {
        }
        for (; ib < b.FBands.size() && b.FBands[ib].Bottom <= y0; ++ib) {
        }
        const TSpanList& xa = ia < a.FBands.size() && a.FBands[ia].Top <= y0 ? a.FBands[ia].X : none;
        const TSpanList& xb = ib < b.FBands.size() && b.FBands[ib].Top <= y0 ? b.FBands[ib].X : none;
        AppendBand(result.FBands, y0, ys[k + 1], CombineSpans(xa, xb, mode));
    }
    result.Normalize();
    return result;
}

TRegion TRegion::Frame(int32_t width, int32_t height) const
{
    // inner keeps the pixels whose neighbours along both axes, up to the given distances, are in
    // the region too. A 10 x 10 square with width and height 1 keeps 1 to 8 each way, which leaves
    // a border one pixel thick.
    TRegion inner = *this;
    const auto erode = [&](int32_t dx, int32_t dy) {
        // Each distance is tried on the untouched region, not just the greatest, or a hole
        // narrower than the width would be overlooked.
        TRegion shifted = *this;
        shifted.Offset(dx, dy);
        inner = Combine(inner, shifted, RGN_AND);
    };
    // Moving by the full width of the bounds leaves nothing in common, so larger widths need no
    // more passes.
    for (int32_t d = 1; d <= std::min(width, FBounds.Width()); ++d) {
        erode(d, 0);
        erode(-d, 0);
    }
    for (int32_t d = 1; d <= std::min(height, FBounds.Height()); ++d) {
        erode(0, d);
        erode(0, -d);
    }
    return Combine(*this, inner, RGN_DIFF);
}
