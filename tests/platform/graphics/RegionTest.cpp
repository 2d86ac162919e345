/*
 * Checks regions as sets of whole pixels, whether built from rectangles, polygons, ellipses,
 * rounded rectangles or row spans. Right and bottom edges are outside throughout, so shapes that
 * touch share no pixel. A region is judged by its area, by a drawing of its pixels or by its exact
 * list of rectangles. The list has one form for a given set of pixels, in bands from top to
 * bottom, and this is what makes comparing two regions meaningful.
 */
#include "platform/graphics/Region.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Adds up the rectangles, which gives the pixel count only as long as they do not overlap. The
// width is widened before multiplying so that a large rectangle does not overflow 32 bits.
int64_t Area(const TRegion& region)
{
    int64_t area = 0;
    for (const TRect& r : region.Rects())
        area += int64_t(r.Width()) * r.Height();
    return area;
}

// The region's pixels in a width x height window, '#' inside.
std::vector<std::string> Picture(const TRegion& region, int width, int height)
{
    // Asks Contains about each pixel instead of walking Rects(), so a drawing tests the point
    // lookup as well. The window starts at 0, 0; pixels outside it go unseen.
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x)
            row += region.Contains(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(Region, RectangleHelpersExcludeRightAndBottomEdges)
{
    TRect r;
    EXPECT_TRUE(IntersectRect(r, Rect(0, 0, 10, 10), Rect(5, 5, 20, 20)));
    EXPECT_EQ(r, Rect(5, 5, 10, 10));
    // The two meet at x = 10, which lies outside the first, so nothing is shared. The result is
    // reset to zeros rather than keeping the 5, 5, 10, 10 from before.
    EXPECT_FALSE(IntersectRect(r, Rect(0, 0, 10, 10), Rect(10, 0, 20, 10)));
    EXPECT_EQ(r, TRect{});
    // An empty rectangle adds nothing to a union; if its corner counted, the result would begin at
    // 0, 0.
    EXPECT_TRUE(UnionRect(r, Rect(0, 0, 0, 0), Rect(1, 2, 3, 4)));
    EXPECT_EQ(r, Rect(1, 2, 3, 4));
    EXPECT_TRUE(UnionRect(r, Rect(0, 0, 2, 2), Rect(5, 5, 6, 7)));
    EXPECT_EQ(r, Rect(0, 0, 6, 7));
    // Moving by 2, -1 gives 3, 0, 5, 2; growing by 1 sideways and 2 up and down gives 2, -2, 6, 4.
    r = Rect(1, 1, 3, 3);
    OffsetRect(r, 2, -1);
    InflateRect(r, 1, 2);
    EXPECT_EQ(r, Rect(2, -2, 6, 4));
    EXPECT_TRUE(PtInRect(Rect(0, 0, 10, 10), Point(0, 9)));
    EXPECT_FALSE(PtInRect(Rect(0, 0, 10, 10), Point(10, 5)));
    EXPECT_TRUE(IsRectEmpty(Rect(5, 0, 5, 10)));
    EXPECT_EQ(Rect(5, 6, 1, 2).Normalized(), Rect(1, 2, 5, 6));
    // Bounds takes a width and a height, not a far corner: 3 + 5 = 8 and 4 + 6 = 10.
    EXPECT_EQ(Bounds(3, 4, 5, 6), Rect(3, 4, 8, 10));
}

TEST(Region, RectangleRegion)
{
    const TRegion region(Rect(5, 7, 2, 3)); // normalised to 2, 3, 5, 7
    EXPECT_EQ(region.Bounds(), Rect(2, 3, 5, 7));
    EXPECT_EQ(region.Complexity(), SIMPLEREGION);
    EXPECT_TRUE(region.Contains(2, 3));
    EXPECT_TRUE(region.Contains(4, 6));
    EXPECT_FALSE(region.Contains(5, 3));
    EXPECT_FALSE(region.Contains(4, 7));
    EXPECT_TRUE(region.Intersects(Rect(4, 6, 10, 10)));
    EXPECT_FALSE(region.Intersects(Rect(5, 0, 10, 10)));
    // No width makes the region empty whatever its height, and its position is forgotten: it
    // equals a default region.
    const TRegion empty(Rect(3, 3, 3, 9));
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.Complexity(), NULLREGION);
    EXPECT_EQ(empty.Bounds(), TRect{});
    EXPECT_EQ(empty, TRegion());
}

TEST(Region, CombineModes)
{
    // Two 4 x 4 squares sharing a 2 x 2 corner. The areas follow from that: 16 + 16 - 4 = 28 for
    // OR, 28 - 4 = 24 for XOR and 16 - 4 = 12 for DIFF.
    const TRegion a(Rect(0, 0, 4, 4)), b(Rect(2, 2, 6, 6));
    struct Case {
        int32_t mode;
        int64_t area;
        TRect bounds;
        std::vector<TRect> rects;
    };
    const Case cases[] = {
        {RGN_AND, 4, Rect(2, 2, 4, 4), {Rect(2, 2, 4, 4)}},
        {RGN_OR, 28, Rect(0, 0, 6, 6), {Rect(0, 0, 4, 2), Rect(0, 2, 6, 4), Rect(2, 4, 6, 6)}},
        {RGN_XOR, 24, Rect(0, 0, 6, 6),
         {Rect(0, 0, 4, 2), Rect(0, 2, 2, 4), Rect(4, 2, 6, 4), Rect(2, 4, 6, 6)}},
        {RGN_DIFF, 12, Rect(0, 0, 4, 4), {Rect(0, 0, 4, 2), Rect(0, 2, 2, 4)}},
        {RGN_COPY, 16, Rect(0, 0, 4, 4), {Rect(0, 0, 4, 4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const TRegion result = TRegion::Combine(a, b, c.mode);
        EXPECT_EQ(Area(result), c.area);
        EXPECT_EQ(result.Bounds(), c.bounds);
        // Compares the order too: bands from the top down, and rectangles from left to right
        // within a band, as in the split middle band of the XOR case.
        EXPECT_EQ(result.Rects(), c.rects);
    }
    // 6 and 0 lie just outside the mode numbers, which run from RGN_AND to RGN_COPY.
    EXPECT_THROW(TRegion::Combine(a, b, 6), EArgumentException);
    EXPECT_THROW(TRegion::Combine(a, b, 0), EArgumentException);
}

TEST(Region, EqualRegionsHoldTheSamePixelsHoweverBuilt)
{
    // The halves touch at x = 2 and have to merge into one rectangle. Kept as two, they would
    // cover the same pixels and still compare unequal. The rows below test the same merging from
    // top to bottom.
    const TRegion halves =
        TRegion::Combine(TRegion(Rect(0, 0, 2, 4)), TRegion(Rect(2, 0, 4, 4)), RGN_OR);
    EXPECT_EQ(halves, TRegion(Rect(0, 0, 4, 4)));
    EXPECT_EQ(halves.Complexity(), SIMPLEREGION);
    const TRegion rows = TRegion::Combine(TRegion(Rect(0, 0, 4, 1)), TRegion(Rect(0, 1, 4, 3)), RGN_OR);
    EXPECT_EQ(rows, TRegion(Rect(0, 0, 4, 3)));
    EXPECT_NE(rows, TRegion(Rect(0, 0, 4, 4)));
    EXPECT_EQ(TRegion::FromPolygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, ALTERNATE), TRegion(Rect(0, 0, 4, 4)));
}

TEST(Region, PolygonsFollowTheTopLeftRule)
{
    // Row y holds the pixels from 0 up to but not including 6 - y: six in row 0, one in row 5 and
    // none in row 6.
    EXPECT_EQ(Picture(TRegion::FromPolygon({{0, 0}, {6, 0}, {0, 6}}, ALTERNATE), 7, 7),
              (std::vector<std::string>{"######.", "#####..", "####...", "###....", "##.....", "#......",
                                        "......."}));
    // The same triangle the other way round covers the same pixels.
    EXPECT_EQ(TRegion::FromPolygon({{0, 6}, {6, 0}, {0, 0}}, WINDING),
              TRegion::FromPolygon({{0, 0}, {6, 0}, {0, 6}}, ALTERNATE));
    // Degenerate polygons cover nothing.
    EXPECT_TRUE(TRegion::FromPolygon({{0, 0}, {5, 5}}, ALTERNATE).IsEmpty());
    EXPECT_TRUE(TRegion::FromPolygon({}, WINDING).IsEmpty());
    // A proper triangle, so the unknown fill mode is the one reason to throw.
    EXPECT_THROW(TRegion::FromPolygon({{0, 0}, {1, 0}, {0, 1}}, 3), EArgumentException);
}

TEST(Region, AlternateAndWindingFill)
{
    // Both squares run the same way round, so their 2 x 2 overlap is wound twice. ALTERNATE leaves
    // it out, 28 - 4 = 24, while WINDING keeps it.
    const std::vector<std::vector<TPointF>> squares = {{{0, 0}, {4, 0}, {4, 4}, {0, 4}},
                                                       {{2, 2}, {6, 2}, {6, 6}, {2, 6}}};
    EXPECT_EQ(Area(TRegion::FromPolygons(squares, ALTERNATE)), 24);
    EXPECT_EQ(Area(TRegion::FromPolygons(squares, WINDING)), 28);
    // A five-pointed star drawn in one stroke: its centre is covered twice.
    std::vector<TPoint> star;
    for (int i = 0; i < 5; ++i) {
        // Steps of 144 degrees from the top join every second point of the star. The sine is
        // subtracted because y grows downwards.
        const double angle = std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        star.push_back({int32_t(std::lround(50 + 40 * std::cos(angle))), int32_t(std::lround(50 - 40 * std::sin(angle)))});
    }
    EXPECT_FALSE(TRegion::FromPolygon(star, ALTERNATE).Contains(50, 50));
    EXPECT_TRUE(TRegion::FromPolygon(star, WINDING).Contains(50, 50));
    // The upper tip is covered once, so it is inside even under ALTERNATE.
    EXPECT_TRUE(TRegion::FromPolygon(star, ALTERNATE).Contains(50, 15));
}

TEST(Region, EllipsesAndRoundedRectanglesStayInsideTheirPixels)
{
    const TRegion circle = TRegion::FromEllipse(Rect(0, 0, 10, 10));
    EXPECT_EQ(circle.Bounds(), Rect(0, 0, 10, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // Packs the position into one number: 307 is x = 3, y = 7.
            SCOPED_TRACE(x * 100 + y);
            EXPECT_EQ(circle.Contains(x, y), circle.Contains(9 - x, y));
            EXPECT_EQ(circle.Contains(x, y), circle.Contains(y, x));
        }
    EXPECT_FALSE(circle.Contains(0, 0));
    EXPECT_TRUE(circle.Contains(0, 4));
    EXPECT_EQ(Picture(TRegion::FromEllipse(Rect(0, 0, 8, 4)), 8, 4),
              (std::vector<std::string>{".######.", "########", "########", ".######."}));
    const TRegion rounded = TRegion::FromRoundRect(Rect(0, 0, 10, 10), 4, 4);
    EXPECT_EQ(rounded.Bounds(), Rect(0, 0, 10, 10));
    EXPECT_FALSE(rounded.Contains(0, 0));
    EXPECT_TRUE(rounded.Contains(1, 0));
    EXPECT_TRUE(rounded.Contains(0, 1));
    // Corners this small cost one pixel each, while their neighbours at 1, 0 and 0, 1 stay.
    EXPECT_EQ(Area(rounded), 100 - 4);
    // No corner at all is a rectangle.
    EXPECT_EQ(TRegion::FromRoundRect(Rect(0, 0, 10, 10), 0, 0), TRegion(Rect(0, 0, 10, 10)));
}

TEST(Region, OffsetFrameAndSpans)
{
    TRegion region(Rect(0, 0, 5, 5));
    region.Offset(10, 20);
    EXPECT_EQ(region.Bounds(), Rect(10, 20, 15, 25));
    EXPECT_TRUE(region.Contains(14, 24));
    // The 5 x 5 square less its 3 x 3 inside: 25 - 9 = 16.
    EXPECT_EQ(Area(TRegion(Rect(0, 0, 5, 5)).Frame(1, 1)), 16);
    // The first thickness is for the left and right sides, the second for top and bottom.
    EXPECT_EQ(Picture(TRegion(Rect(0, 0, 6, 5)).Frame(2, 1), 6, 5),
              (std::vector<std::string>{"######", "##..##", "##..##", "##..##", "######"}));
    // A frame thicker than the region is all of it.
    EXPECT_EQ(TRegion(Rect(0, 0, 3, 3)).Frame(5, 5), TRegion(Rect(0, 0, 3, 3)));
    // A span is row, left, right. In row 0 the spans 0 to 2 and 1 to 4 overlap and join; row 1
    // then has the same spans, so both rows become one band. The span from 5 to 5 is empty and
    // vanishes.
    const TRegion spans = TRegion::FromSpans({{0, 0, 2}, {0, 1, 4}, {0, 6, 7}, {1, 0, 4}, {1, 6, 7}, {3, 5, 5}});
    EXPECT_EQ(spans.Rects(), (std::vector<TRect>{Rect(0, 0, 4, 2), Rect(6, 0, 7, 2)}));
}

TEST(Region, HugeAndBrokenCoordinatesStayBounded)
{
    // 1e12 does not fit a 32-bit coordinate, so the shape has to be cut to MaxLimit rather than
    // converted as it is.
    const TRegion huge =
        TRegion::FromPolygons({{{-1e12, -1e12}, {1e12, -1e12}, {1e12, 1e12}, {-1e12, 1e12}}}, ALTERNATE);
    EXPECT_EQ(huge.Bounds(), TRegion::MaxLimit());
    const TRegion limited =
        TRegion::FromPolygons({{{-1e7, -1e7}, {1e7, -1e7}, {0, 1e7}}}, WINDING, Rect(0, 0, 100, 100));
    EXPECT_EQ(limited.Bounds(), Rect(0, 0, 100, 100));
    // Comparisons with NaN are false, so such points cannot be ordered along an edge; the polygon
    // has to come out empty.
    EXPECT_TRUE(TRegion::FromPolygons({{{NAN, 0}, {NAN, NAN}, {0, NAN}}}, ALTERNATE).IsEmpty());
    TRegion moved(Rect(0, 0, 10, 10));
    // The far edge, 2000000010, would still fit an int32_t, yet a region moved this far is
    // expected to be empty.
    moved.Offset(2000000000, 2000000000);
    EXPECT_TRUE(moved.IsEmpty());
}
