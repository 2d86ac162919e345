// A drawing recorded on a metafile canvas and played back onto a bitmap
// gives exactly the pixels of the same drawing made directly.

#include "CanvasTestSupport.h"
#include "MetafileTestSupport.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/TextDraw.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Plays each drawing in a table twice, once straight onto a test canvas and once through a
// recorded metafile stretched onto a second canvas of equal size, and counts the pixels that
// differ. The drawings are callbacks that take the canvas to draw on, so both runs execute the
// same calls in the same order. Within a drawing, state carries over from call to call: pens,
// brushes, clipping, mapping and the current position set early shape what comes later, so
// reordering calls changes the picture. The small bitmap helpers supply sources whose pixels tell
// a shifted, mirrored or cropped copy apart.
constexpr int32_t Width = 160, Height = 120;

// Name is used in the failure trace and in the output file names, so two drawings with the same
// name would overwrite each other's files. Draw runs once per canvas and must give the same calls
// both times.
struct TDrawing {
    const char* Name;
    std::function<void(TCanvas&)> Draw;
};

// A 24-bit bitmap with a different colour in every pixel, and an 8-bit one.
TDib ColourfulDib(int32_t width, int32_t height, int bitCount)
{
    TDib dib(width, height, bitCount);
    if (bitCount == 8) {
        std::vector<TRGBQuad> palette;
        // Red equals the index, so all 256 entries differ even though blue wraps: i = 37 gives
        // 259, stored as 3.
        for (int i = 0; i < 256; ++i)
            palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0});
        dib.SetPalette(palette);
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The index is unique while x and y stay below 16. A 10 x 10 bitmap ends at 9 * 16 + 9
            // = 153, so the mask changes nothing there.
            if (bitCount == 8)
                dib.SetRawPixel(x, y, uint32_t(x * 16 + y) & 0xFF);
            else
                dib.SetPixel(x, y, RGB(x * 20, y * 25, (x + y) * 9));
        }
    return dib;
}

// 32-bit premultiplied pixels whose alpha grows to the right.
TDib AlphaDib()
{
    TDib dib(8, 6, 32);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            // Colours are scaled by alpha, so no channel exceeds it. The first column has a = 31,
            // r = 200 * 31 / 255 = 24 and b = 4; the last has a = 255, r = 200 and b = 40.
            const uint32_t a = uint32_t(x * 32 + 31), r = 200 * a / 255, b = 40 * a / 255;
            dib.SetPixelArgb(x, y, a << 24 | r << 16 | b);
        }
    return dib;
}

const std::vector<TDrawing>& Drawings()
{
    // Built on the first call and then shared; the callbacks capture nothing, so the returned
    // reference stays valid and one drawing can't affect the next through this table.
    static const std::vector<TDrawing> drawings = {
        {"lines",
         [](TCanvas& c) {
             c.MoveTo(5, 5);
             c.LineTo(150, 20);
             c.LineTo(20, 110);
             c.GetPen()->SetStyle(psDash);
             c.MoveTo(10, 60);
             c.LineTo(150, 60);
             c.LineTo(150, 100);
             c.GetPen()->SetStyle(psDot);
             c.GetPen()->SetColor(clRed);
             c.Polyline({{5, 115}, {40, 70}, {80, 115}, {120, 70}});
             c.GetPen()->SetStyle(psSolid);
             c.GetPen()->SetWidth(7);
             c.GetPen()->SetColor(clBlue);
             c.MoveTo(30, 30);
             c.LineTo(120, 90);
             c.GetPen()->SetGeometric(true);
             c.GetPen()->SetEndCap(pecSquare);
             c.GetPen()->SetJoin(pjMiter);
             c.GetPen()->SetStyle(psDashDot);
             c.Polyline({{20, 40}, {70, 45}, {60, 80}});
             // Replaces every pen setting at once, so the width, geometric flag, cap, join and
             // dash above don't leak into the lines that follow.
             c.GetPen()->SetData({});
             c.GetBrush()->SetColor(clYellow);
             c.FillRect({100, 5, 140, 45});
             // The result now depends on what is already there: white XOR yellow gives blue inside
             // the filled box, and the line starts and ends 5 units outside it. The fill must
             // therefore be replayed first.
             c.GetPen()->SetMode(pmXor);
             c.GetPen()->SetColor(clWhite);
             c.MoveTo(95, 25);
             c.LineTo(145, 25);
             // Beyond the 16-bit coordinates.
             c.GetPen()->SetMode(pmCopy);
             c.Polyline({{0, 100}, {70000, 100}});
         }},
        {"shapes",
         [](TCanvas& c) {
             c.GetBrush()->SetColor(clLime);
             c.Rectangle(5, 5, 45, 35);
             c.GetPen()->SetWidth(3);
             c.GetBrush()->SetColor(clAqua);
             c.Ellipse(50, 5, 100, 40);
             c.RoundRect(105, 5, 155, 40, 20, 12);
             // An inside-frame pen keeps its whole width within the bounding box, where a solid
             // one would straddle the edge.
             c.GetPen()->SetStyle(psInsideFrame);
             c.GetPen()->SetWidth(5);
             c.Rectangle(5, 40, 45, 70);
             c.GetPen()->SetData({});
             c.GetBrush()->SetColor(clFuchsia);
             // The last four numbers are two points that give the directions of the start and end
             // from the centre, here 75,65. The arc leaves towards the upper right and ends
             // towards the lower left.
             c.Arc(50, 45, 100, 85, 100, 45, 50, 85);
             c.Chord(105, 45, 155, 85, 155, 65, 105, 45);
             c.Pie(5, 75, 55, 115, 55, 95, 30, 75);
             // The polygon crosses itself, so the mode is visible: its outline winds twice round
             // 80,100, which WINDING fills. The similar polygon below uses ALTERNATE and leaves
             // such an area empty.
             c.SetPolyFillMode(WINDING);
             c.Polygon({{60, 90}, {100, 118}, {70, 80}, {80, 118}, {110, 90}});
             c.SetPolyFillMode(ALTERNATE);
             c.GetPen()->SetStyle(psClear);
             c.Polygon({{110, 90}, {150, 118}, {120, 80}, {130, 118}, {158, 90}});
             c.GetPen()->SetStyle(psSolid);
             c.PolyBezier({{5, 60}, {40, 20}, {80, 110}, {150, 60}});
         }},
        {"hatches",
         [](TCanvas& c) {
             for (int i = 0; i < 6; ++i) {
                 c.GetBrush()->SetColor(i % 2 ? clRed : clBlue);
                 // Relies on the six hatch styles being consecutive values from bsHorizontal on.
                 // From i = 3 the gaps between the hatch lines are painted yellow as well.
                 c.GetBrush()->SetStyle(TBrushStyle(bsHorizontal + i));
                 if (i >= 3) {
                     c.SetBkMode(OPAQUE);
                     c.SetBkColor(clYellow);
                 }
                 c.Rectangle(5 + i * 25, 5, 28 + i * 25, 50);
             }
             // Shifts the phase of the hatch, so an origin lost in the recording would move the
             // lines inside the ellipse.
             c.SetBrushOrg({3, 2});
             c.GetBrush()->SetStyle(bsDiagCross);
             c.Ellipse(10, 55, 150, 115);
             auto pattern = std::make_shared<TDib>(3, 2, 32);
             pattern->SetPixel(0, 0, clRed);
             pattern->SetPixel(2, 1, clBlue);
             c.GetBrush()->SetPattern(pattern);
             c.FillRect({60, 70, 100, 100});
         }},
        {"text",
         [](TCanvas& c) {
             c.GetFont()->SetName(QStringLiteral("Arial"));
             c.GetFont()->SetHeight(-14);
             c.TextOut(4, 2, QStringLiteral("Proposta nº 12 — Açúcar"));
             c.GetFont()->SetStyle({fsBold, fsItalic, fsUnderline});
             c.GetFont()->SetColor(clNavy);
             c.GetBrush()->SetStyle(bsClear);
             c.TextOut(4, 20, QStringLiteral("Coração"));
             // One advance for each of the six characters of the string below; the two must be
             // changed together.
             const std::vector<int32_t> dx{12, 12, 12, 12, 20, 12};
             c.GetFont()->SetStyle({});
             c.ExtTextOut(80, 20, 0, nullptr, QStringLiteral("espaço"), &dx);
             c.GetBrush()->SetColor(clYellow);
             c.GetFont()->SetName(QStringLiteral("Times New Roman"));
             // The text starts 2 units left of and above the box, so it is cut at those sides too,
             // not just where it runs out of room.
             c.TextRect({4, 40, 70, 52}, 2, 38, QStringLiteral("Município cortado no fim"));
             c.SetTextAlign(TA_CENTER | TA_BASELINE);
             c.TextOut(120, 60, QStringLiteral("Total"));
             // With TA_UPDATECP the coordinates given to TextOut are ignored: the first word
             // starts at 4,62 and the second continues where it ended.
             c.SetTextAlign(TA_LEFT | TA_TOP | TA_UPDATECP);
             c.MoveTo(4, 62);
             c.TextOut(0, 0, QStringLiteral("Vende"));
             c.TextOut(0, 0, QStringLiteral("dor"));
             c.SetTextAlign(TA_LEFT | TA_TOP);
             // Tenths of a degree, so the text rises at 30 degrees. It is set back to 0 before the
             // wrapped text.
             c.GetFont()->SetOrientation(300);
             c.GetBrush()->SetStyle(bsClear);
             c.TextOut(90, 110, QStringLiteral("inclinado"));
             c.GetFont()->SetOrientation(0);
             TRect box{4, 78, 80, 118};
             DrawText(c, QStringLiteral("Um texto longo quebrado em palavras"), box, DT_WORDBREAK);
             // Tab stops are counted from the origin 84, 20 units apart, which puts them at 104
             // and 124.
             c.TabbedTextOut(84, 80, QStringLiteral("a\tb\tc"), {20}, 84);
         }},
        {"bitmaps",
         [](TCanvas& c) {
             const TDib rgb = ColourfulDib(8, 5, 24), indexed = ColourfulDib(10, 10, 8);
             c.StretchBlt({4, 4, 44, 29}, rgb, {0, 0, 8, 5}, SRCCOPY);
             // Takes only columns 2 to 6 and rows 3 to 8 of the source, 5 x 6 pixels stretched to
             // 40 x 40, so the vertical scale is not a whole number.
             c.StretchBlt({50, 4, 90, 44}, indexed, {2, 3, 7, 9}, SRCCOPY);
             c.StretchBlt({134, 4, 94, 24}, rgb, {0, 0, 8, 5}, SRCCOPY); // mirrored
             // Here the source rectangle is the reversed one, and the raster operation inverts the
             // colours on top of that.
             c.StretchBlt({94, 26, 134, 44}, rgb, {8, 0, 0, 5}, NOTSRCCOPY);
             // Pixel 0,0 is black and no other pixel is, so just one 4 x 4 block at the top left
             // lets the canvas show through.
             c.TransparentBlt({4, 50, 36, 70}, rgb, {0, 0, 8, 5}, rgb.Pixel(0, 0));
             c.GetBrush()->SetColor(clRed);
             c.FillRect({40, 50, 100, 80});
             // Blends by the alpha of each pixel, over the red box so that the backdrop shows. The
             // next call has no alpha in its pixels and uses the constant 128, about half.
             c.AlphaBlend({44, 52, 92, 76}, AlphaDib(), {0, 0, 8, 6}, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
             c.AlphaBlend({104, 52, 152, 76}, rgb, {0, 0, 8, 5}, {AC_SRC_OVER, 0, 128, 0});
             c.PatBlt({4, 85, 60, 115}, PATINVERT);
             // Destroyed when this callback returns, before the metafile is played, so the
             // recording has to carry the pixels itself.
             TBitmap bitmap(6, 4);
             bitmap.GetCanvas()->GetBrush()->SetColor(clGreen);
             bitmap.GetCanvas()->FillRect({0, 0, 3, 4});
             c.StretchDraw({64, 84, 100, 116}, &bitmap);
             c.CopyRect({104, 84, 144, 116}, *bitmap.GetCanvas(), {0, 0, 6, 4});
         }},
        {"clipping",
         [](TCanvas& c) {
             c.GetBrush()->SetColor(clRed);
             c.SaveDC();
             // The clip becomes this box less the hole excluded next; RestoreDC(-1) then undoes
             // both.
             c.IntersectClipRect({10, 10, 80, 60});
             c.ExcludeClipRect({30, 20, 50, 40});
             c.Ellipse(0, 0, 100, 80);
             c.RestoreDC(-1);
             const TRegion round = TRegion::FromEllipse({90, 10, 150, 70});
             c.SelectClipRgn(&round);
             c.GetBrush()->SetColor(clBlue);
             c.Rectangle(80, 0, 160, 60);
             // Moves the round clip down from 10..70 to 60..120, so the second rectangle is cut by
             // the same circle in a new place.
             c.OffsetClipRgn(0, 50);
             c.GetBrush()->SetStyle(bsCross);
             c.Rectangle(80, 50, 160, 120);
             c.SelectClipRgn(nullptr);
             c.GetBrush()->SetStyle(bsSolid);
             c.TextRect({5, 90, 60, 100}, 5, 88, QStringLiteral("recortado"));
         }},
        {"transforms",
         [](TCanvas& c) {
             // Set before the extents, which have no effect in MM_TEXT. With the values below, x
             // becomes (x - 10) * 2 + 4 and y becomes y + 2, so the rectangle 10,0 to 40,30 lands
             // on 4,2 to 64,32.
             c.SetMapMode(MM_ANISOTROPIC);
             c.SetWindowExt({100, 100});
             c.SetViewportExt({200, 100});
             c.SetWindowOrg({10, 0});
             c.SetViewportOrg({4, 2});
             c.GetBrush()->SetColor(clYellow);
             c.Rectangle(10, 0, 40, 30);
             c.Ellipse(40, 0, 70, 30);
             c.GetFont()->SetHeight(-11);
             c.TextOut(12, 32, QStringLiteral("mapeado"));
             c.SetMapMode(MM_TEXT);
             // MM_TEXT fixes the scale but still applies the origins, so these must be cleared
             // before the world transform is tried.
             c.SetWindowOrg({0, 0});
             c.SetViewportOrg({0, 0});
             // World transforms are accepted only in the advanced graphics mode.
             c.SetGraphicsMode(GM_ADVANCED);
             // A quarter turn: x' = 150 - y and y' = x + 60, which puts the 40 x 20 rectangle at
             // 130,60 to 150,100.
             c.SetWorldTransform({0, 1, -1, 0, 150, 60});
             c.GetBrush()->SetColor(clLime);
             c.Rectangle(0, 0, 40, 20);
             c.TextOut(0, 22, QStringLiteral("girado"));
             // MWT_IDENTITY ignores the matrix and resets the transform, so the next call starts
             // afresh and maps 0,0 to 10,10 onto 10,70 to 30,90.
             c.ModifyWorldTransform({1, 0, 0, 1, 0, 0}, MWT_IDENTITY);
             c.ModifyWorldTransform({2, 0, 0, 2, 10, 70}, MWT_LEFTMULTIPLY);
             c.Rectangle(0, 0, 10, 10);
         }},
        {"fills",
         [](TCanvas& c) {
             // XOR leaves out the part where the ellipse and the square overlap, giving a region
             // that is not a simple shape.
             const TRegion region = TRegion::Combine(TRegion::FromEllipse({5, 5, 55, 45}),
                                                     TRegion(TRect{20, 20, 70, 60}), RGN_XOR);
             c.GetBrush()->SetColor(clPurple);
             c.FillRgn(region);
             c.FrameRgn(region, TBrush::Solid(clRed), 2, 3);
             c.InvertRgn(TRegion(TRect{40, 30, 90, 50}));
             // Vertex colours are 16-bit, with 0xFF00 as full strength, and {0, 1} names the two
             // corners by index. This one runs from red to blue, left to right.
             c.GradientFill({{95, 5, 0xFF00, 0, 0, 0}, {155, 30, 0, 0, 0xFF00, 0}}, {{0, 1}},
                            GRADIENT_FILL_RECT_H);
             c.GradientFill({{95, 35, 0, 0xFF00, 0, 0}, {155, 60, 0xFF00, 0xFF00, 0xFF00, 0}}, {{0, 1}},
                            GRADIENT_FILL_RECT_V);
             for (int i = 0; i < 10; ++i)
                 c.SetPixel(5 + i * 3, 70, RGB(i * 25, 0, 255 - i * 25));
             c.FillSolidRect({5, 75, 60, 115}, clTeal);
             c.DrawFocusRect({10, 80, 50, 110});
             c.GetPen()->SetColor(clBlack);
             c.GetBrush()->SetColor(clWhite);
             c.Rectangle(70, 70, 120, 115);
             c.GetBrush()->SetColor(clOlive);
             // Fills outwards from 90,90 until it meets black, so the rectangle just drawn must
             // have a closed black outline or the fill would spill over the canvas.
             c.FloodFill(90, 90, clBlack, fsBorder);
             TRect edge{125, 70, 155, 115};
             DrawEdge(c, edge, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST);
             TRect check{130, 80, 145, 95};
             DrawFrameControl(c, check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
         }},
        {"saved states",
         [](TCanvas& c) {
             c.GetPen()->SetColor(clRed);
             c.GetBrush()->SetColor(clYellow);
             c.Rectangle(5, 5, 50, 50);
             const int32_t saved = c.SaveDC();
             c.GetPen()->SetColor(clBlue);
             c.GetBrush()->SetColor(clLime);
             c.SetBkMode(TRANSPARENT);
             c.Rectangle(55, 5, 100, 50);
             c.SaveDC();
             c.GetPen()->SetWidth(4);
             c.Rectangle(105, 5, 150, 50);
             // Going back to the first saved level also drops the second one, made after it.
             c.RestoreDC(saved);
             c.Rectangle(5, 55, 50, 100); // red on yellow again
             c.GetPen()->SetColor(clGreen);
             c.Rectangle(55, 55, 100, 100);
             c.MoveTo(110, 60);
             c.SaveDC();
             c.MoveTo(150, 60);
             c.RestoreDC(-1);
             c.LineTo(110, 110); // from the restored position
         }},
        {"paths",
         [](TCanvas& c) {
             c.GetBrush()->SetColor(clAqua);
             c.GetPen()->SetColor(clNavy);
             c.GetPen()->SetWidth(3);
             c.BeginPath();
             c.MoveTo(10, 10);
             c.LineTo(60, 10);
             c.PolyBezierTo({{70, 30}, {40, 50}, {60, 60}});
             c.PolylineTo({{10, 60}});
             c.CloseFigure();
             // A second figure inside the first; under the default alternate fill mode it becomes
             // a hole.
             c.Ellipse(20, 20, 40, 40);
             c.EndPath();
             c.StrokeAndFillPath();
             c.BeginPath();
             c.Pie(80, 10, 150, 70, 150, 40, 115, 10);
             c.RoundRect(80, 75, 150, 110, 20, 20);
             c.EndPath();
             c.FillPath();
             c.BeginPath();
             c.Arc(10, 70, 70, 110, 70, 90, 10, 90);
             c.EndPath();
             c.StrokePath();
             // Text gives a path nothing; the clip path limits what follows.
             c.BeginPath();
             c.TextOut(5, 5, QStringLiteral("no"));
             c.Rectangle(20, 65, 60, 115);
             c.EndPath();
             // Uses up the path and replaces the clip, so the fill of the whole surface below
             // shows only within 20,65 to 60,115.
             c.SelectClipPath(RGN_COPY);
             c.GetBrush()->SetColor(clRed);
             c.FillRect({0, 0, Width, Height});
         }},
        {"arcs, curves and polygons",
         [](TCanvas& c) {
             c.GetPen()->SetColor(clMaroon);
             c.Arc(5, 5, 55, 45, 55, 25, 5, 25);
             // The same start and end directions now give the other half: the arc above is the
             // upper half of its ellipse, the next one the lower.
             c.SetArcDirection(AD_CLOCKWISE);
             c.Arc(60, 5, 110, 45, 110, 25, 60, 25);
             c.GetBrush()->SetColor(clYellow);
             c.Pie(115, 5, 155, 45, 155, 25, 135, 5);
             c.SetArcDirection(AD_COUNTERCLOCKWISE);
             c.MoveTo(5, 60);
             // AngleArc first draws a line from the current position to the start of the arc,
             // 45,75 here, and leaves the position at the arc's end, so the second call is joined
             // to this one.
             c.AngleArc(30, 75, 15, 0, 270);
             c.AngleArc(70, 75, 15, 90, -180);
             c.MoveTo(95, 60);
             c.PolyBezierTo({{120, 50}, {130, 100}, {150, 60}});
             c.PolylineTo({{150, 70}, {100, 70}});
             c.SetPolyFillMode(ALTERNATE);
             c.GetBrush()->SetColor(clTeal);
             // The points form one flat list, split by the counts into two rectangles of four.
             // Both run in the same direction, so ALTERNATE leaves the inner one empty while
             // WINDING below fills it.
             c.PolyPolygon({{5, 90}, {70, 90}, {70, 118}, {5, 118}, {20, 95}, {50, 95}, {50, 112}, {20, 112}}, {4, 4});
             c.SetPolyFillMode(WINDING);
             c.PolyPolygon({{80, 90}, {150, 90}, {150, 118}, {80, 118}, {95, 95}, {125, 95}, {125, 112}, {95, 112}},
                           {4, 4});
         }},
        {"metric mapping and the meta region",
         [](TCanvas& c) {
             c.IntersectClipRect({0, 0, 120, 100});
             // Moves the current clip into the meta region and clears the clip, which is why
             // selecting no clip afterwards can't widen the drawing area again.
             c.SetMetaRgn();
             c.SelectClipRgn(nullptr); // back to the meta region, not the whole surface
             c.SetMapMode(MM_LOMETRIC);
             c.GetBrush()->SetColor(clFuchsia);
             c.Rectangle(50, -50, 300, -200); // 5 to 30 millimetres, y up
             c.SetMapMode(MM_ANISOTROPIC);
             c.SetWindowExt({100, 100});
             c.SetViewportExt({100, 100});
             // Halves the window extent to 50 against a viewport of 100, so the rectangle below
             // covers 80,10 to 160,90 and is cut at x = 120.
             c.ScaleWindowExt(1, 2, 1, 2); // twice as large
             c.GetBrush()->SetColor(clGreen);
             c.Rectangle(40, 5, 80, 45); // reaches past the meta region
         }},
    };
    return drawings;
}

} // namespace

TEST(MetafileReplay, MatchesTheDirectDrawingPixelForPixel)
{
    for (const TDrawing& drawing : Drawings()) {
        SCOPED_TRACE(drawing.Name);
        TTestCanvas direct(Width, Height);
        drawing.Draw(*direct);
        const auto metafile = Record(Width, Height, drawing.Draw);
        TTestCanvas replay(Width, Height);
        // The target has the size of the recording, so the picture is replayed without scaling and
        // pixels can be compared one to one.
        replay->StretchDraw({0, 0, Width, Height}, metafile.get());
        int differences = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                differences += direct.Pixel(x, y) != replay.Pixel(x, y);
        const QString name = QString::fromUtf8(drawing.Name).replace(QLatin1Char(' '), QLatin1Char('-'));
        // The replay and the metafile are saved for every drawing, the direct picture only when
        // they differ.
        replay.Save(name + QStringLiteral("-replay"));
        metafile->SaveToFile(TestOutput::FilePath(name + QStringLiteral(".emf")));
        if (differences) {
            direct.Save(name + QStringLiteral("-direct"));
            // A non-fatal failure, so the remaining drawings are still compared.
            ADD_FAILURE() << differences << " pixels differ";
        }
    }
}
