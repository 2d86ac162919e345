#pragma once
// Integer device geometry and regions, as the drawing code of the system
// handles them: points, sizes and rectangles whose right and bottom edges lie
// outside (a rectangle 0, 0, 10, 10 covers the pixels 0..9), and regions:
// sets of pixels kept as bands of rectangles, built from rectangles, polygons
// (alternate or winding fill), ellipses and rounded rectangles, and combined
// with the five combine modes.
//
// Which pixels a polygon covers: pixel (x, y) belongs to it when the point
// (x, y) lies inside, or on an edge with the inside to its right or below
// (the top-left rule). So a polygon through the corners of the rectangle 0, 0,
// 10, 10 covers exactly the pixels 0..9, a shape fills each pixel once however
// it is cut into polygons, and the canvas fills shapes with the same rule.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

// A 64-bit result held within the 32-bit range, so that absurd coordinates
// saturate instead of wrapping.
constexpr int32_t SaturatedInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
}

// Constructors rather than aggregates: callers write TPoint(x, y) and
// TRect(l, t, r, b), which clang (the fuzz build) does not accept for
// aggregates.
struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;

    constexpr TPoint() = default;
    constexpr TPoint(int32_t x, int32_t y) : X(x), Y(y) {}

    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int32_t cx = 0;
    int32_t cy = 0;

    constexpr TSize() = default;
    constexpr TSize(int32_t x, int32_t y) : cx(x), cy(y) {}

    friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    constexpr TRect() = default;
    constexpr TRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : Left(left), Top(top), Right(right), Bottom(bottom) {}

    int32_t Width() const { return SaturatedInt32(int64_t(Right) - Left); }
    int32_t Height() const { return SaturatedInt32(int64_t(Bottom) - Top); }
    TPoint TopLeft() const { return {Left, Top}; }
    TPoint BottomRight() const { return {Right, Bottom}; }
    // Empty when it covers no pixel (Right <= Left or Bottom <= Top).
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int32_t x, int32_t y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    // The same rectangle with Left <= Right and Top <= Bottom.
    TRect Normalized() const;

    friend bool operator==(const TRect&, const TRect&) = default;
};

// A point with fractional coordinates, for shapes computed before they meet
// the pixel grid (ellipses, transformed corners).
struct TPointF {
    double X = 0;
    double Y = 0;

    friend bool operator==(const TPointF&, const TPointF&) = default;
};

constexpr TPoint Point(int32_t x, int32_t y) { return {x, y}; }
constexpr TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) { return {left, top, right, bottom}; }
constexpr TRect Bounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    return {left, top, SaturatedInt32(int64_t(left) + width), SaturatedInt32(int64_t(top) + height)};
}
// The common part; empty (all zero) when the two do not meet. Returns
// whether they meet.
bool IntersectRect(TRect& dest, const TRect& a, const TRect& b);
// The smallest rectangle holding both; an empty rectangle counts as nothing.
// Returns whether the result is not empty.
bool UnionRect(TRect& dest, const TRect& a, const TRect& b);
void OffsetRect(TRect& rect, int32_t dx, int32_t dy);
void InflateRect(TRect& rect, int32_t dx, int32_t dy);
bool PtInRect(const TRect& rect, const TPoint& point);
bool IsRectEmpty(const TRect& rect);

// Polygon fill modes.
constexpr int32_t ALTERNATE = 1, WINDING = 2;
// Combine modes.
constexpr int32_t RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
// Region complexity, as the region calls report it.
constexpr int32_t RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;

// A set of pixels. Values are plain copies; two regions are equal when they
// hold the same pixels.
class TRegion {
public:
    TRegion() = default;
    // The pixels of the rectangle (normalised first, as CreateRectRgn does).
    explicit TRegion(const TRect& rect);

    // The pixels covered by the polygons (each closed implicitly) under the
    // fill mode, by the top-left rule. EArgumentException for another mode.
    // Only the rows and columns inside limit are computed (the canvas passes
    // its clip box); coordinates are held within +-2^25.
    static TRegion FromPolygons(const std::vector<std::vector<TPointF>>& polygons, int32_t fillMode,
                                const TRect& limit = MaxLimit());
    static TRect MaxLimit() { return {-(1 << 25), -(1 << 25), 1 << 25, 1 << 25}; }
    static TRegion FromPolygon(const std::vector<TPoint>& points, int32_t fillMode);
    // The pixels whose centres lie inside the ellipse inscribed in the
    // rectangle (normalised first): a 10 x 10 rectangle gives a round shape
    // within its pixels 0..9.
    static TRegion FromEllipse(const TRect& bounds);
    // The same for a rectangle whose corners are quarters of an ellipse of the
    // given width and height (each clamped to the rectangle's size).
    static TRegion FromRoundRect(const TRect& bounds, int32_t ellipseWidth, int32_t ellipseHeight);
    // The pixels (x, y) whose point lies inside the rounded rectangle with
    // fractional corners left, top, right, bottom, on its left or top edge
    // included and on its right or bottom edge not: the shapes the canvas
    // fills inside the centre line of its pen. Only the rows inside limit.
    static TRegion FromRoundRectF(double left, double top, double right, double bottom, double ellipseWidth,
                                  double ellipseHeight, const TRect& limit = MaxLimit());
    // Bands given row by row: pixels [x1, x2) of row y for each span.
    struct TSpan {
        int32_t Y;
        int32_t X1;
        int32_t X2;
    };
    // Spans sorted by row, then by X1, not overlapping.
    static TRegion FromSpans(const std::vector<TSpan>& spans);

    bool IsEmpty() const { return FBands.empty(); }
    // The smallest rectangle holding every pixel; 0, 0, 0, 0 when empty.
    TRect Bounds() const { return FBounds; }
    // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
    int32_t Complexity() const;
    // The region as rectangles, top to bottom, left to right within a band.
    std::vector<TRect> Rects() const;
    bool Contains(int32_t x, int32_t y) const;
    // Whether any pixel of the rectangle belongs to the region.
    bool Intersects(const TRect& rect) const;

    // Coordinates saturate at +-2^30, so a region moved past them collapses.
    void Offset(int32_t dx, int32_t dy);
    // a op b, for RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF; RGN_COPY gives a.
    // EArgumentException for any other mode.
    static TRegion Combine(const TRegion& a, const TRegion& b, int32_t mode);
    // The pixels of the region that have a pixel outside it within width
    // columns or height rows: the frame FrameRgn paints.
    TRegion Frame(int32_t width, int32_t height) const;

    friend bool operator==(const TRegion&, const TRegion&) = default;

    // One band: rows [Top, Bottom) holding the spans [X[2i], X[2i+1]).
    struct TBand {
        int32_t Top;
        int32_t Bottom;
        std::vector<int32_t> X;

        friend bool operator==(const TBand&, const TBand&) = default;
    };
    const std::vector<TBand>& Bands() const { return FBands; }

private:
    void Normalize();

    std::vector<TBand> FBands;
    TRect FBounds;
};
