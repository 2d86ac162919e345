// The canvas wrapper: colour-keyed fills, tiles, frames, clip regions and
// the saved-state stacks, text layout and pies.

#include "lookandfeel/qaGraphics.h"
#include "platform/graphics/Colors.h"
#include "tests/lookandfeel/LookAndFeelTestTools.h"

#include <gtest/gtest.h>

using namespace LookAndFeelTest;

namespace {

// Draws on small bitmaps through the canvas wrapper and checks single pixels, region bounds or
// restored settings. Most tests build a TSurface, which owns a 32-bit bitmap and a wrapper around
// that bitmap's canvas, draw through the wrapper and read pixels back with At. Expected colours go
// through Rgb, because the bitmap and TColor keep red and blue in opposite places. A pixel value
// of 0 stands for untouched, so the tests paint in colours other than black.
constexpr uint32_t Rgb(TColor color)
{
    // TColor keeps red in the low byte, so clRed, 0x0000FF, becomes 0xFF0000. The high byte is
    // dropped, which is why system colours must pass through ColorToRGB first.
    return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

// Bitmap must stay declared before Canvas: members are built in declaration order, and Canvas is
// given the bitmap's canvas.
struct TSurface {
    TqaBitmap32 Bitmap;
    TqaCanvas Canvas;
    TSurface(int32_t w, int32_t h) : Bitmap(w, h, true), Canvas(Bitmap.GetCanvas()) {}
    // Alpha is masked off, so opaque black and an untouched pixel both read as 0.
    uint32_t At(int32_t x, int32_t y) { return PixelAt(&Bitmap, x, y) & 0xFFFFFF; }
};

} // namespace

TEST(TqaCanvas, ColourKeyedFills)
{
    TSurface s(4, 4);
    s.Canvas.SetBrushColor(clRed);
    // clNone paints nothing even with a red brush set, clDefault falls back to that brush, and an
    // ordinary colour is used as given.
    s.Canvas.FillRect(Rect(0, 0, 4, 4), clNone);
    EXPECT_EQ(s.At(0, 0), 0u);
    s.Canvas.FillRect(Rect(0, 0, 2, 2), clDefault);
    EXPECT_EQ(s.At(0, 0), Rgb(clRed));
    s.Canvas.FillRect(Rect(2, 2, 4, 4), clBlue);
    EXPECT_EQ(s.At(3, 3), Rgb(clBlue));
}

TEST(TqaCanvas, TilesAnchoredAtTheOrigin)
{
    TBitmap tile;
    std::vector<uint32_t> pixels;
    // Each tile pixel gets its own number from 1 to 100, so a value read back names the tile
    // position it came from and 0 still means not painted.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            pixels.push_back(0xFF000000u | uint32_t(y * 10 + x + 1));
    SetPixels(&tile, 10, 10, pixels);
    TSurface s(30, 20);
    // The tile grid starts at (0, 0) of the canvas, not at the rectangle's corner. Pixel (24, 14)
    // therefore shows tile pixel (4, 4), numbered 4 * 10 + 4 + 1 = 45.
    s.Canvas.FillRect(Rect(5, 5, 25, 15), &tile, false);
    EXPECT_EQ(s.At(5, 5), 56u);   // the tile's pixel (5, 5)
    EXPECT_EQ(s.At(24, 14), 45u); // tile column 2, row 1: pixel (4, 4)
    EXPECT_EQ(s.At(10, 10), 1u);
    EXPECT_EQ(s.At(4, 5), 0u);    // outside the rectangle
    EXPECT_EQ(s.At(25, 14), 0u);
}

TEST(TqaCanvas, FramesStayInside)
{
    TSurface s(12, 12);
    // The border of 10 is wider than the 4 x 4 rectangle, so the sides meet and fill it, but
    // nothing spills past its edges.
    s.Canvas.FrameRect(Rect(2, 2, 6, 6), clRed, 10);
    EXPECT_EQ(s.At(2, 2), Rgb(clRed));
    EXPECT_EQ(s.At(5, 5), Rgb(clRed));
    EXPECT_EQ(s.At(6, 6), 0u);
    EXPECT_EQ(s.At(1, 1), 0u);

    TSurface edge(4, 4);
    edge.Canvas.DrawEdge(Rect(0, 0, 4, 4), true, true);
    EXPECT_EQ(edge.At(0, 1), Rgb(ColorToRGB(clBtnShadow)));
    EXPECT_EQ(edge.At(3, 1), Rgb(ColorToRGB(clBtnHighlight)));
    edge.Canvas.DrawEdge(Rect(0, 0, 4, 4), false, true);
    EXPECT_EQ(edge.At(1, 0), Rgb(ColorToRGB(cl3DLight)));
    EXPECT_EQ(edge.At(1, 3), Rgb(ColorToRGB(cl3DDkShadow)));
    // The last argument takes the painted side out of the clip region. Only the left column is
    // excluded, so the red fill still reaches x = 1.
    edge.Canvas.FrameRect(Rect(0, 0, 4, 4), clLime, 1, {bLeft}, true);
    edge.Canvas.FillRect(Rect(0, 0, 4, 4), clRed);
    EXPECT_EQ(edge.At(0, 2), Rgb(clLime)); // excluded from the clip afterwards
    EXPECT_EQ(edge.At(1, 2), Rgb(clRed));
}

TEST(TqaCanvas, ClipRegionsAndTheirStack)
{
    TSurface s(50, 50);
    // With no clip region set, a large stand-alone rectangle is reported instead of the bitmap's
    // size.
    EXPECT_EQ(s.Canvas.GetClipRegion()->GetBoundsRect(), Rect(0, 0, 30000, 30000));
    s.Canvas.SetWindowOrg(TPoint{-10, -5});
    // Passing true gives the bounds in window coordinates: the origin is added, so 30000 becomes
    // 29990 across and 29995 down.
    EXPECT_EQ(s.Canvas.GetClipRegion(true)->GetBoundsRect(), Rect(-10, -5, 29990, 29995));
    s.Canvas.SetWindowOrg(TPoint{0, 0});

    // The state saved here is the one without a clip region; the restore below must undo both the
    // intersection and the subtraction.
    s.Canvas.SaveClipRegion();
    s.Canvas.SetClipRegion(TqaRegion(Rect(10, 10, 20, 20)), roIntersect);
    EXPECT_EQ(s.Canvas.GetClipRegion()->GetBoundsRect(), Rect(10, 10, 20, 20));
    s.Canvas.SetClipRegion(TqaRegion(Rect(10, 10, 15, 20)), roSubtract);
    EXPECT_EQ(s.Canvas.GetClipRegion()->GetBoundsRect(), Rect(15, 10, 20, 20));
    EXPECT_TRUE(s.Canvas.RectFullyVisible(Rect(15, 10, 20, 12)));
    // Column 14 was just subtracted, so one hidden column is enough to make the answer false.
    EXPECT_FALSE(s.Canvas.RectFullyVisible(Rect(14, 10, 20, 12)));
    s.Canvas.RestoreClipRegion();
    EXPECT_EQ(s.Canvas.GetClipRegion()->GetBoundsRect(), Rect(0, 0, 30000, 30000));
    s.Canvas.RestoreClipRegion(); // empty stack: nothing

    // Subtracting from no clip region works on the large rectangle.
    TSurface t(50, 50);
    t.Canvas.SetClipRegion(TqaRegion(Rect(0, 0, 10, 50)), roSubtract);
    t.Canvas.FillRect(Rect(0, 0, 50, 50), clRed);
    EXPECT_EQ(t.At(5, 5), 0u);
    EXPECT_EQ(t.At(15, 5), Rgb(clRed));
}

TEST(TqaCanvas, SavedStatesNest)
{
    TSurface s(4, 4);
    TCanvas* first = s.Canvas.GetCanvas();
    s.Canvas.GetFont()->SetColor(clRed);
    s.Canvas.SaveState();
    s.Canvas.GetFont()->SetColor(clBlue);
    // SaveState and SaveDC count on the same stack, hence 2, and they are undone in reverse order:
    // RestoreDC brings back the window origin, then RestoreState the red font.
    s.Canvas.SaveDC();
    s.Canvas.SetWindowOrg(TPoint{3, 3});
    EXPECT_EQ(s.Canvas.SavedDCCount(), 2);
    s.Canvas.RestoreDC();
    EXPECT_EQ(s.Canvas.GetWindowOrg(), (TPoint{0, 0}));
    s.Canvas.RestoreState();
    EXPECT_EQ(s.Canvas.GetFont()->GetColor(), clRed);
    EXPECT_EQ(s.Canvas.GetCanvas(), first);
    EXPECT_EQ(s.Canvas.SavedDCCount(), 0);
    // Both stacks are empty by now, and the extra restores must pass without effect.
    s.Canvas.RestoreDC();
    s.Canvas.RestoreState();

    TqaPaintCanvas paint;
    TSurface inner(2, 2);
    // Each BeginPaint puts the current canvas aside and EndPaint returns to it. The third EndPaint
    // has no partner and leaves the canvas null.
    paint.BeginPaint(s.Canvas.GetCanvas());
    paint.BeginPaint(inner.Canvas.GetCanvas());
    EXPECT_EQ(paint.GetCanvas(), inner.Canvas.GetCanvas());
    paint.EndPaint();
    EXPECT_EQ(paint.GetCanvas(), s.Canvas.GetCanvas());
    paint.EndPaint();
    paint.EndPaint();
    EXPECT_EQ(paint.GetCanvas(), nullptr);
}

TEST(TqaCanvas, PathsBecomeRegions)
{
    TSurface s(20, 20);
    // Between BeginPath and EndPath the shapes are recorded instead of drawn.
    s.Canvas.BeginPath();
    s.Canvas.Rectangle(Rect(2, 3, 10, 12));
    s.Canvas.EndPath();
    EXPECT_EQ(s.Canvas.GetCanvas()->GetPixel(5, 5) & 0xFFFFFF, 0u); // nothing drawn
    std::unique_ptr<TqaRegion> region = s.Canvas.PathToRegion();
    EXPECT_EQ(region->GetBoundsRect(), Rect(2, 3, 10, 12));

    s.Canvas.GetPen()->SetWidth(4);
    s.Canvas.BeginPath();
    s.Canvas.MoveTo(5, 10);
    s.Canvas.LineTo(15, 10);
    s.Canvas.EndPath();
    // A bare line encloses no area, so it is widened with the current pen before it becomes a
    // region. Width 4 around y = 10 gives 8 to 12; the ends are checked loosely because the line
    // caps may reach further.
    s.Canvas.WidenPath();
    const TRect widened = s.Canvas.PathToRegion()->GetBoundsRect();
    EXPECT_EQ(widened.Top, 8);
    EXPECT_EQ(widened.Bottom, 12);
    EXPECT_LE(widened.Left, 5);
    EXPECT_GE(widened.Right, 15);
}

TEST(TqaCanvas, PieByAngles)
{
    TSurface full(20, 20);
    full.Canvas.SetBrushColor(clRed);
    full.Canvas.GetPen()->SetColor(clRed);
    // The second angle is a sweep. A full turn starts and ends on the same ray and must still fill
    // the whole disc.
    full.Canvas.Pie(Rect(0, 0, 20, 20), 45, 360);
    EXPECT_EQ(full.At(10, 10), Rgb(clRed));
    EXPECT_EQ(full.At(5, 14), Rgb(clRed));
    TSurface none(20, 20);
    none.Canvas.SetBrushColor(clRed);
    // A zero sweep also has equal start and end rays but must draw nothing, unlike the full turn
    // above.
    none.Canvas.Pie(Rect(0, 0, 20, 20), 90, 0);
    none.Canvas.Pie(Rect(0, 0, 20, 20), 90, -360 + 360);
    EXPECT_EQ(none.At(10, 10), 0u);
}

TEST(TqaCanvas, TextLinesAndDisabledText)
{
    TSurface s(200, 60);
    std::vector<TRect> lines;
    // The line break splits the text into two rectangles, stacked without a gap, each as wide as
    // its own text and not as the layout area.
    s.Canvas.GetTextStringsBounds(QStringLiteral("ab\r\ncd"), Rect(0, 0, 200, 60), qaAlignLeft | qaAlignTop, true,
                                  lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].Top, lines[0].Bottom);
    EXPECT_EQ(lines[0].Width(), s.Canvas.TextWidth(QStringLiteral("ab")));
    EXPECT_EQ(lines[1].Width(), s.Canvas.TextWidth(QStringLiteral("cd")));

    s.Canvas.GetBrush()->SetStyle(bsSolid);
    s.Canvas.GetFont()->SetColor(clNavy);
    // Drawing disabled text needs other settings for a while; the caller's brush style and font
    // colour must be back afterwards.
    s.Canvas.DrawTexT(QStringLiteral("Abc"), Rect(0, 0, 200, 30), qaAlignRight | qaSingleLine, false);
    EXPECT_EQ(s.Canvas.GetBrush()->GetStyle(), bsSolid);
    EXPECT_EQ(s.Canvas.GetFont()->GetColor(), clNavy);

    // Right-aligned: enabled text starts at R.Right - width, disabled text
    // one pixel further left (its highlight copy ends where enabled ends).
    const auto inkColumns = [](TSurface& surface) {
        // These start values lie outside the scanned columns, so a surface without ink returns
        // 1000 and -1.
        int32_t first = 1000, last = -1;
        for (int32_t x = 0; x < 200; ++x)
            for (int32_t y = 0; y < 30; ++y)
                if (surface.At(x, y) != 0) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return std::make_pair(first, last);
    };
    TSurface enabled(200, 30), disabled(200, 30);
    for (TSurface* t : {&enabled, &disabled}) {
        // A clear brush keeps the text background out of the ink count, and the white font makes
        // enabled text differ from the black surface.
        t->Canvas.GetBrush()->SetStyle(bsClear);
        t->Canvas.GetFont()->SetColor(clWhite);
    }
    enabled.Canvas.DrawTexT(QStringLiteral("Abc"), Rect(0, 0, 200, 30), qaAlignRight | qaSingleLine, true);
    disabled.Canvas.DrawTexT(QStringLiteral("Abc"), Rect(0, 0, 200, 30), qaAlignRight | qaSingleLine, false);
    const auto [enabledFirst, enabledLast] = inkColumns(enabled);
    const auto [disabledFirst, disabledLast] = inkColumns(disabled);
    EXPECT_EQ(disabledFirst, enabledFirst - 1);
    EXPECT_EQ(disabledLast, enabledLast);
    EXPECT_LE(enabledLast, 199);
}

TEST(TqaCanvas, TextFlagsTable)
{
    struct TCase {
        uint16_t Flags;
        uint32_t Platform;
    };
    // Two platform flags work in reverse. DT_NOPREFIX is present unless qaShowPrefix is given, and
    // word breaking brings DT_EDITCONTROL unless qaDontBreakChars is given. Left alignment adds no
    // bit.
    const TCase cases[] = {
        {qaAlignLeft, DT_NOPREFIX},
        {qaAlignRight | qaAlignBottom, DT_NOPREFIX | DT_RIGHT | DT_BOTTOM},
        {qaShowPrefix, 0},
        {qaWordBreak, DT_NOPREFIX | DT_WORDBREAK | DT_EDITCONTROL},
        {qaWordBreak | qaDontBreakChars, DT_NOPREFIX | DT_WORDBREAK},
        {qaWordBreak | qaDontBreakChars | qaNoFullWidthCharBreak,
         DT_NOPREFIX | DT_WORDBREAK | DT_NOFULLWIDTHCHARBREAK},
        {qaSingleLine | qaAlignVCenter | qaAlignHCenter, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER},
        {qaShowEndEllipsis | qaCalcRect | qaShowPathEllipsis | qaDontClip | qaExpandTabs,
         DT_NOPREFIX | DT_END_ELLIPSIS | DT_CALCRECT | DT_PATH_ELLIPSIS | DT_NOCLIP | DT_EXPANDTABS},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TextFlagsToDrawTextFlags(c.Flags), c.Platform) << std::hex << c.Flags;
}
