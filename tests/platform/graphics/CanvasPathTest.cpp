// Paths, arcs in either direction, angle arcs, the "To" forms, several
// polygons as one, the fixed mapping modes, extent scaling, the meta region
// and the font mapper's flags: the canvas calls that metafiles replay.

#include "CanvasTestSupport.h"
#include "MetafileTestSupport.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(CanvasPath, FillStrokeAndClipTheCollectedFigures)
{
    TTestCanvas canvas(40, 20);
    canvas->GetBrush()->SetColor(clRed);
    canvas->BeginPath();
    canvas->MoveTo(2, 2);
    canvas->LineTo(18, 2);
    canvas->LineTo(18, 18);
    canvas->LineTo(2, 18);
    EXPECT_TRUE(canvas->CloseFigure());
    canvas->EndPath();
    EXPECT_EQ(canvas.Pixel(10, 10), clWhite); // collected, not drawn
    EXPECT_TRUE(canvas->FillPath());
    EXPECT_EQ(canvas.Pixel(10, 10), clRed);
    EXPECT_FALSE(canvas->FillPath()); // the path is gone

    canvas->BeginPath();
    canvas->Rectangle(22, 2, 38, 18);
    canvas->EndPath();
    // Stroking uses the pen alone. The brush is still red from the first figure, yet the middle of
    // the rectangle at (30, 10) stays white.
    EXPECT_TRUE(canvas->StrokePath());
    EXPECT_EQ(canvas.Pixel(22, 10), clBlack);
    EXPECT_EQ(canvas.Pixel(30, 10), clWhite);

    canvas->BeginPath();
    canvas->Ellipse(0, 0, 40, 20);
    canvas->EndPath();
    // RGN_COPY replaces the clip with the ellipse, so the fill of the whole canvas below reaches
    // the middle but leaves the corner (0, 0) white.
    EXPECT_TRUE(canvas->SelectClipPath(RGN_COPY));
    canvas->GetBrush()->SetColor(clBlue);
    canvas->FillRect({0, 0, 40, 20});
    EXPECT_EQ(canvas.Pixel(20, 10), clBlue);
    EXPECT_EQ(canvas.Pixel(0, 0), clWhite);
    EXPECT_THROW(canvas->SelectClipPath(9), EArgumentException);
}

TEST(CanvasPath, PolyPolygonFillsByTheFillMode)
{
    // Both squares run the same way round, so (10, 10) has a winding number of 2. ALTERNATE counts
    // that as outside and leaves a hole, while WINDING fills it.
    const std::vector<TPoint> points{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 5}, {15, 5}, {15, 15}, {5, 15}};
    for (const int32_t mode : {ALTERNATE, WINDING}) {
        TTestCanvas canvas(22, 22);
        canvas->GetBrush()->SetColor(clRed);
        canvas->GetPen()->SetStyle(psClear);
        canvas->SetPolyFillMode(mode);
        canvas->PolyPolygon(points, {4, 4});
        EXPECT_EQ(canvas.Pixel(2, 2), clRed);
        EXPECT_EQ(canvas.Pixel(10, 10), mode == ALTERNATE ? clWhite : clRed);
    }
    TTestCanvas canvas(4, 4);
    // The counts add up to 9 but there are only 8 points, which must be refused before anything
    // reads past the end.
    EXPECT_THROW(canvas->PolyPolygon(points, {4, 5}), EArgumentException);
}

TEST(CanvasPath, ArcDirectionChoosesTheWayRound)
{
    // From the right radial to the left one: counter-clockwise is the upper
    // half, clockwise the lower.
    for (const int32_t direction : {AD_COUNTERCLOCKWISE, AD_CLOCKWISE}) {
        TTestCanvas canvas(42, 42);
        // The setter returns the previous direction. Each pass has a new canvas, so that is the
        // counter-clockwise default both times.
        EXPECT_EQ(canvas->SetArcDirection(direction), AD_COUNTERCLOCKWISE);
        canvas->Arc(1, 1, 41, 41, 41, 21, 1, 21);
        EXPECT_EQ(canvas.Pixel(21, 1), direction == AD_COUNTERCLOCKWISE ? clBlack : clWhite);
        EXPECT_EQ(canvas.Pixel(21, 40), direction == AD_CLOCKWISE ? clBlack : clWhite);
    }
    TTestCanvas canvas(4, 4);
    // An unknown direction is reported by a result of 0 rather than by an exception, and the old
    // direction stays.
    EXPECT_EQ(canvas->SetArcDirection(7), 0);
    EXPECT_EQ(canvas->GetArcDirection(), AD_COUNTERCLOCKWISE);
}

TEST(CanvasPath, AngleArcAndTheToFormsMoveThePen)
{
    TTestCanvas canvas(60, 60);
    canvas->MoveTo(0, 30);
    // Angles are in degrees, counter-clockwise from the right. 180 starts at (10, 30), and
    // sweeping -90 ends at (30, 10). The pixel (44, 44) lies on the full circle but outside this
    // quarter, so it stays white.
    canvas->AngleArc(30, 30, 20, 180, -90); // from the left, clockwise to the top
    EXPECT_EQ(canvas->GetPenPos(), (TPoint{30, 10}));
    EXPECT_EQ(canvas.Pixel(5, 30), clBlack); // the line to the arc's start
    EXPECT_EQ(canvas.Pixel(16, 16), clBlack);
    EXPECT_EQ(canvas.Pixel(44, 44), clWhite);
    canvas->PolylineTo({{50, 10}, {50, 50}});
    EXPECT_EQ(canvas->GetPenPos(), (TPoint{50, 50}));
    canvas->PolyBezierTo({{40, 55}, {20, 55}, {10, 50}});
    EXPECT_EQ(canvas->GetPenPos(), (TPoint{10, 50}));
    // Each curve takes two control points and an end point, starting from the pen, so two points
    // cannot form one.
    EXPECT_THROW(canvas->PolyBezierTo({{1, 1}, {2, 2}}), EArgumentException);
}

TEST(CanvasPath, FixedMappingModesAndExtentScaling)
{
    TTestCanvas canvas(200, 200);
    struct TCase {
        int32_t Mode;
        int32_t UnitsPerInch;
    };
    for (const TCase c : {TCase{MM_LOMETRIC, 254}, {MM_HIMETRIC, 2540}, {MM_LOENGLISH, 100}, {MM_HIENGLISH, 1000},
                          {MM_TWIPS, 1440}}) {
        // Changing the mode also loads its fixed extents. At 96 pixels per inch, 254 units of
        // MM_LOMETRIC map to 96 pixels, and the negative y gives a positive device y because these
        // modes point up.
        canvas->SetMapMode(c.Mode);
        // An inch is the canvas's pixels per inch, y up.
        EXPECT_EQ(canvas->LPtoDP(TPoint{c.UnitsPerInch, -c.UnitsPerInch}), (TPoint{96, 96})) << c.Mode;
        EXPECT_EQ(canvas->SetWindowExt({5, 5}), (TSize{c.UnitsPerInch, c.UnitsPerInch})); // fixed: unchanged
        EXPECT_EQ(canvas->GetWindowExt(), (TSize{c.UnitsPerInch, c.UnitsPerInch}));
        EXPECT_FALSE(canvas->ScaleWindowExt(1, 2, 1, 2));
    }
    canvas->SetMapMode(MM_ANISOTROPIC);
    canvas->SetWindowExt({100, 100});
    canvas->SetViewportExt({100, 100});
    // The arguments are numerator and denominator for x, then for y: 100 * 1 / 2 is 50 and 100 * 3
    // / 1 is 300.
    EXPECT_TRUE(canvas->ScaleWindowExt(1, 2, 3, 1));
    EXPECT_EQ(canvas->GetWindowExt(), (TSize{50, 300}));
    EXPECT_TRUE(canvas->ScaleViewportExt(2, 1, 1, 1));
    EXPECT_EQ(canvas->GetViewportExt(), (TSize{200, 100}));
    // A zero denominator cannot divide and a zero numerator would leave an empty extent. Both are
    // refused with the old extent kept, as the last check shows.
    EXPECT_FALSE(canvas->ScaleViewportExt(1, 0, 1, 1));
    EXPECT_FALSE(canvas->ScaleViewportExt(0, 1, 1, 1));
    EXPECT_EQ(canvas->GetViewportExt(), (TSize{200, 100}));
}

TEST(CanvasPath, MetaRegionBoundsEveryLaterClip)
{
    TTestCanvas canvas(40, 40);
    canvas->IntersectClipRect({0, 0, 20, 20});
    canvas->SetMetaRgn();
    canvas->SelectClipRgn(nullptr);
    const TRegion wide(TRect{10, 10, 40, 40});
    // With no clip selected, the union starts from the whole surface, so (5, 5) is still painted
    // although the added region does not hold it. The pixel (30, 30) is in that region but outside
    // the meta region, and stays white.
    canvas->ExtSelectClipRgn(&wide, RGN_OR);
    canvas->GetBrush()->SetColor(clRed);
    canvas->FillRect({0, 0, 40, 40});
    EXPECT_EQ(canvas.Pixel(5, 5), clRed);
    EXPECT_EQ(canvas.Pixel(30, 30), clWhite);
    canvas->SaveDC();
    canvas->RestoreDC(-1);
    EXPECT_EQ(canvas->GetClipRect(), (TRect{0, 0, 20, 20}));
}

TEST(CanvasPath, MapperFlagsGiveTheAspectFilter)
{
    TTestCanvas canvas(4, 4);
    EXPECT_EQ(canvas->GetAspectRatioFilter(), (TSize{0, 0}));
    canvas->SetMapperFlags(ASPECT_FILTERING);
    EXPECT_EQ(canvas->GetAspectRatioFilter(), (TSize{96, 96}));
}

TEST(CanvasPath, MetafileCanvasRecordsTheCalls)
{
    const auto metafile = Record(60, 60, [](TCanvas& c) {
        c.SetArcDirection(AD_CLOCKWISE);
        c.SetMapperFlags(ASPECT_FILTERING);
        c.BeginPath();
        c.Rectangle(5, 5, 20, 20);
        c.CloseFigure();
        c.EndPath();
        c.FillPath();
        c.BeginPath();
        c.Ellipse(5, 5, 20, 20);
        c.EndPath();
        c.SelectClipPath(RGN_AND);
        c.PolyPolygon({{0, 0}, {9, 0}, {9, 9}, {20, 20}, {29, 20}, {29, 29}}, {3, 3});
        c.SetMetaRgn();
        c.AbortPath();
    });
    const std::vector<uint32_t> types = RecordTypes(*metafile);
    const std::vector<uint32_t> expected{EMR_SETARCDIRECTION, EMR_SETMAPPERFLAGS, EMR_BEGINPATH,  EMR_RECTANGLE,
                                         EMR_CLOSEFIGURE,     EMR_ENDPATH,        EMR_FILLPATH,   EMR_BEGINPATH,
                                         EMR_ELLIPSE,         EMR_ENDPATH,        EMR_SELECTCLIPPATH,
                                         EMR_POLYPOLYGON16,   EMR_SETMETARGN,     EMR_ABORTPATH};
    std::vector<uint32_t> seen;
    // The metafile may also hold records this test does not list, such as those for pens and
    // brushes. Keeping only the listed types compares the order and number of the calls made
    // above.
    for (uint32_t type : types)
        if (std::find(expected.begin(), expected.end(), type) != expected.end())
            seen.push_back(type);
    EXPECT_EQ(seen, expected);
}
