// The Office 2003 colours without visual styles (the classic column, against
// values worked out apart from this code from the default system colours),
// the gradient and grip fills, the reference count, the Office 2003
// painter's own drawing, and the two monochrome fill-pattern brushes.

#include "lookandfeel/qaLookAndFeelPainters.h"
#include "lookandfeel/qaOffice11LookAndFeelPainter.h"
#include "lookandfeel/qeFillPatterns.h"
#include "lookandfeel/qeOffice11.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/ui/MessageWindows.h"

#include <gtest/gtest.h>

namespace {

// Takes a colour in the usual RRGGBB reading order and returns it in the TColor layout, which
// keeps red in the low byte: 0x0078D7 becomes 0xD77800. Expected values therefore have to pass
// through here before they are compared with a TColor or a pixel.
constexpr TColor Office11Hex(uint32_t rrggbb)
{
    return RGB((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF);
}

// Searches the published list of variables and reads through the stored pointer, so the result is
// the colour at the time of the call. An unknown name records a failure without stopping the test
// and returns clNone, which lets the table loop go on to its remaining rows.
TColor VariableNamed(const char* name)
{
    for (const TqeOffice11ColorVariable& v : Office11ColorVariables())
        if (qstrcmp(v.Name, name) == 0)
            return *v.Value;
    ADD_FAILURE() << "no variable " << name;
    return clNone;
}

// One band per pixel along the run, read back from a 32-bit picture.
std::vector<TColor> Office11Pixels(TBitmap& bitmap, bool horizontal)
{
    std::vector<TColor> run;
    const int32_t n = horizontal ? bitmap.GetWidth() : bitmap.GetHeight();
    // Only the first row or first column is sampled. The mask drops the top byte so that the value
    // compares equal to a plain RGB colour.
    for (int32_t i = 0; i < n; ++i)
        run.push_back(bitmap.GetCanvas()->GetPixel(horizontal ? i : 0, horizontal ? 0 : i) & 0xFFFFFF);
    return run;
}

// Turns the bound gradient fill off for the life of the object. The initialiser of Saved runs
// before the constructor body, so it captures the earlier state before that is overwritten, and
// the destructor puts it back on any way out of the test, including a failed ASSERT.
struct TUnboundGradientFill {
    bool Saved = Office11GradientFillBound();
    TUnboundGradientFill() { SetOffice11GradientFillBound(false); }
    ~TUnboundGradientFill() { SetOffice11GradientFillBound(Saved); }
};

} // namespace

TEST(qeOffice11, ClassicColoursFromTheDefaultSystemColours)
{
    ASSERT_GT(Office11ColorsRefCount(), 0); // the system-colour watch holds one
    EXPECT_EQ(GetOffice11Scheme(), 0);
    EXPECT_FALSE(IsOffice11Themed());
    // Face F0F0F0, window FFFFFF, shadow A0A0A0, highlight 0078D7, grey text 6D6D6D.
    const std::vector<std::pair<const char*, uint32_t>> table = {
        {"Office11GradientLightColor", 0xFCFCFC},
        {"Office11GradientDarkColor", 0xF0F0F0},
        {"Office11FaceColor", 0xF0F0F0},
        {"Office11LightFaceColor", 0xFCFCFC},
        {"Office11GripDotColor", 0xB7B7B7},
        {"Office11GripLightColor", 0xFFFFFF},
        {"Office11SeparatorDarkColor", 0xBDBDBD},
        {"Office11SeparatorLightColor", 0xFFFFFF},
        {"Office11HotColor", 0xB3D7F4},
        {"Office11HotColor2", 0xB3D7F4},
        {"Office11PressedColor", 0x88BDE7},
        {"Office11PressedColor2", 0xDCE9F4},
        {"Office11SelectionColor", 0xDCE9F4},
        {"Office11HighlightBorderColor", 0x0078D7},
        {"Office11DisabledSymbolColor", 0x6D6D6D},
        {"Office11SymbolColor", 0x000000},
        {"Office11GroupByBoxColor", 0xC8C8C8},
        {"Office11FrameColor", 0xA0A0A0},
        {"Office11DropDownGutterDarkColor", 0xF0F0F0},
        {"Office11GroupRowContentColor", 0xF0F0F0},
    };
    for (const auto& [name, value] : table)
        EXPECT_EQ(VariableNamed(name), Office11Hex(value)) << name;
    EXPECT_EQ(Office11GradientMidPercent, 75);
    // The table above names 20 of the 32 variables. Adding or removing a variable fails here, as a
    // reminder to extend the table.
    EXPECT_EQ(Office11ColorVariables().size(), 32u);
}

TEST(qeOffice11, HotColourIsTheHighlightOnAWhiteFace)
{
    // Index 15 is the system's button face colour. With the face as white as the window, the hot
    // colour is expected to be the full highlight instead of the pale mix B3D7F4.
    ASSERT_TRUE(ChangeSystemColors({{15, clWhite}}));
    EXPECT_EQ(Office11HotColor, Office11Hex(0x0078D7));
    EXPECT_EQ(Office11PressedColor2, Office11Hex(0x0078D7));
    // The system colours are shared by the whole process, so the default face has to return before
    // other tests run: the mix test below needs clBtnFace to be F0F0F0. The last check confirms
    // that the derived colours have followed.
    ResetSysColors();
    ChangeSystemColors({});
    EXPECT_EQ(Office11HotColor, Office11Hex(0xB3D7F4));
}

TEST(qeOffice11, MixPerChannel)
{
    // The percentage is the weight of the first colour. At 50, each 255 gives 127.5, which rounds
    // up to 0x80.
    EXPECT_EQ(MixColorsPercent(Office11Hex(0xFF0000), Office11Hex(0x0000FF), 50), Office11Hex(0x800080));
    // Per channel, 22% of 240 plus 78% of 255 is 251.7, which rounds to 252, or FC. This is the
    // same value the table expects for the light gradient colour.
    EXPECT_EQ(MixColorsPercent(clBtnFace, clWindow, 22), Office11Hex(0xFCFCFC));
    EXPECT_EQ(MixColorsPercent(Office11Hex(0xFFFFFF), Office11Hex(0xFFFFFF), 150), Office11Hex(0xFFFFFF)); // capped
}

TEST(qeOffice11, BandFillWhenTheGradientIsNotBound)
{
    const TUnboundGradientFill unbound;
    struct TCase {
        int32_t Length;
        std::vector<std::pair<int32_t, uint32_t>> Expected; // pixel, colour
    };
    // Short runs get one band per pixel, with the last band on the end colour: three pixels give
    // 0, 100 and 200. A single pixel keeps the start colour. At 1000 pixels, band 0 ends at 3.9,
    // rounded to 4, and band 1 at 7.8, rounded to 8, so the colour steps fall at pixels 4 and 8.
    const std::vector<TCase> cases = {
        {1, {{0, 0x000000}}},
        {2, {{0, 0x000000}, {1, 0xC8C8C8}}},
        {3, {{0, 0x000000}, {1, 0x646464}, {2, 0xC8C8C8}}},
        // 256 bands over 1000 pixels: band i ends at MulDiv(i + 1, 1000, 256).
        {1000, {{0, 0x000000}, {3, 0x000000}, {4, 0x010101}, {7, 0x010101}, {8, 0x020202}, {999, 0xC8C8C8}}},
    };
    for (const TCase& c : cases)
        for (const bool horizontal : {true, false}) {
            TBitmap bitmap;
            bitmap.SetPixelFormat(pf32bit);
            bitmap.SetSize(horizontal ? c.Length : 3, horizontal ? 3 : c.Length);
            DrawGradientRect(*bitmap.GetCanvas(), Rect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()), clBlack,
                             Office11Hex(0xC8C8C8), horizontal);
            const std::vector<TColor> run = Office11Pixels(bitmap, horizontal);
            for (const auto& [at, colour] : c.Expected)
                EXPECT_EQ(run[size_t(at)], Office11Hex(colour)) << c.Length << " at " << at;
        }
    // Equal colours: one fill of colour 1, system colours converted.
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(5, 5);
    DrawGradientRect(*bitmap.GetCanvas(), Rect(0, 0, 5, 5), clBtnFace, Office11Hex(0xF0F0F0), true);
    EXPECT_EQ(Office11Pixels(bitmap, true), std::vector<TColor>(5, Office11Hex(0xF0F0F0)));
}

TEST(qeOffice11, MidpointGradient)
{
    struct TCase {
        int32_t Length, Percent;
        std::vector<uint32_t> Expected; // grey levels from 0 to 200
    };
    // Worked out by hand from the ramps: mid = c1 - MulDiv(c1 - c2, p, 200).
    const std::vector<TCase> cases = {
        {1, 75, {75}},
        {2, 75, {0, 75}},
        {5, 75, {0, 47, 75, 122, 200}},
        {5, 125, {0, 78, 125, 153, 200}},
    };
    // The midpoint is a global that the drawing reads rather than a parameter, so it is saved here
    // and restored after the loop. The loop uses only EXPECT, so a mismatch cannot skip the
    // restore.
    const int32_t saved = Office11GradientMidPercent;
    for (const TCase& c : cases) {
        Office11GradientMidPercent = c.Percent;
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(c.Length, 2);
        DrawMidpointGradientRect(*bitmap.GetCanvas(), Rect(0, 0, c.Length, 2), clBlack, Office11Hex(0xC8C8C8), true);
        std::vector<uint32_t> grey;
        for (TColor colour : Office11Pixels(bitmap, true))
            grey.push_back(GetRValue(colour));
        EXPECT_EQ(grey, c.Expected) << c.Length << " at " << c.Percent;
    }
    Office11GradientMidPercent = saved;
    // A huge rectangle fills only what the clip shows, quickly.
    TBitmap big;
    big.SetPixelFormat(pf32bit);
    big.SetSize(4, 4);
    // The width of 2,000,000,000 still fits a signed 32-bit integer. Pixel 0 lies at the exact
    // middle of the run, so it must show a grey well away from the black start colour.
    DrawMidpointGradientRect(*big.GetCanvas(), Rect(-1000000000, 0, 1000000000, 4), clBlack, clWhite, true);
    EXPECT_NE(big.GetCanvas()->GetPixel(0, 0) & 0xFFFFFF, 0);
}

TEST(qeOffice11, ReferencesAndTemporaryBrushes)
{
    // Remembers how many references exist, the system-colour watch's among them, because the test
    // drops them all and must hand back the same number at the end.
    const int32_t held = Office11ColorsRefCount();
    // A release without a matching reference changes nothing.
    for (int32_t i = 0; i < held; ++i)
        Office11ColorsRelease();
    EXPECT_EQ(Office11ColorsRefCount(), 0);
    EXPECT_EQ(Office11GripDotBrush(), nullptr);
    // One release too many must leave the count at zero. If it went to -1, the next AddRef would
    // only bring it back to 0.
    Office11ColorsRelease();
    EXPECT_EQ(Office11ColorsRefCount(), 0);
    // Fills with no reference held take the colours as they are.
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(12, 12);
    bitmap.GetCanvas()->GetBrush()->SetColor(clWhite);
    bitmap.GetCanvas()->FillRect(Rect(0, 0, 12, 12));
    // A run of 12 holds exactly three cells of 4 pixels, so nothing is left over and the first dot
    // starts at the corner. Its light part shows at an offset of 2 in both directions.
    DrawGripDots(*bitmap.GetCanvas(), Rect(0, 0, 4, 12), true);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixel(0, 0) & 0xFFFFFF, Office11GripDotColor);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixel(2, 2) & 0xFFFFFF, Office11GripLightColor);
    FrameSelectionRect(*bitmap.GetCanvas(), Rect(4, 0, 12, 12));
    EXPECT_EQ(bitmap.GetCanvas()->GetPixel(4, 5) & 0xFFFFFF, Office11HighlightBorderColor);

    Office11ColorsAddRef();
    Office11ColorsAddRef();
    // Two references less one leave one, so the shared brush and bitmap must still exist. The next
    // release drops the last reference, and the brush goes with it.
    Office11ColorsRelease();
    EXPECT_NE(Office11GripDotBrush(), nullptr);
    EXPECT_NE(Office11ExpandButtonBitmap(true), nullptr);
    Office11ColorsRelease();
    EXPECT_EQ(Office11GripDotBrush(), nullptr);
    for (int32_t i = 0; i < held; ++i)
        Office11ColorsAddRef();
}

TEST(qeOffice11, GripDotsAndSizeGripRows)
{
    // A vertical run of 10: leftover 2, halved to 1; cells at 1 and 5.
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(16, 16);
    TCanvas& dc = *bitmap.GetCanvas();
    dc.GetBrush()->SetColor(clRed);
    dc.FillRect(Rect(0, 0, 16, 16));
    // The two cells cover rows 1 to 4 and 5 to 8, so rows 0 and 9 keep the red ground. The light
    // part of the first cell shows at (2, 3), two pixels right of and below its dot.
    DrawGripDots(dc, Rect(0, 0, 4, 10), true);
    const auto at = [&](int32_t x, int32_t y) { return dc.GetPixel(x, y) & 0xFFFFFF; };
    EXPECT_EQ(at(0, 1), Office11GripDotColor);
    EXPECT_EQ(at(0, 5), Office11GripDotColor);
    EXPECT_EQ(at(0, 9), clRed);
    EXPECT_EQ(at(2, 3), Office11GripLightColor);
    EXPECT_EQ(at(0, 0), clRed);

    // Wipes the grip dots with the brush set earlier, so this relies on DrawGripDots leaving the
    // canvas brush red.
    dc.FillRect(Rect(0, 0, 16, 16));
    DrawSizeGripDots(dc, Rect(0, 0, 16, 16), clBlue, clWhite);
    // Rows of 3, 2 and 1 dots from the corner, each row 4 up and 4 right.
    int32_t dots = 0;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            dots += at(x, y) == clBlue ? 1 : 0;
    // Six dots of 2 by 2 pixels make 24 blue pixels. A light square painted over a neighbouring
    // dot would lower the count.
    EXPECT_EQ(dots, 6 * 4); // each dot square drawn over its light one
    EXPECT_EQ(at(4, 13), clBlue);
    EXPECT_EQ(at(12, 5), clBlue);
    // The second row has only two dots and starts 4 pixels further right, so this place above the
    // first dot of the bottom row stays red.
    EXPECT_EQ(at(4, 9), clRed);
}

TEST(qaOffice11Painter, ExpandButtonCornersBlendWithTheCanvas)
{
    TqaCustomLookAndFeelPainter* painter = PaintersManager()->GetPainter(lfsOffice11);
    TqaBitmap bitmap(13, 13, pf32bit);
    // The corners mix with whatever is already on the canvas, so a known white ground is needed to
    // work out the expected values.
    bitmap.GetqaCanvas()->FillRect(bitmap.GetClientRect(), clWhite);
    painter->DrawExpandButton(bitmap.GetqaCanvas(), Rect(1, 1, 12, 12), false);
    const auto at = [&](int32_t x, int32_t y) { return bitmap.GetCanvas()->GetPixel(x, y) & 0xFFFFFF; };
    // A corner is 25% corner colour and 75% canvas. The right and bottom edges of the rectangle
    // are exclusive, so its corner pixels are at 1 and 11. Only the top left uses the light corner
    // colour; the other three share the dark one.
    EXPECT_EQ(at(1, 1), MixColorsPercent(Office11ExpandButtonLightCorner, clWhite, 25));
    EXPECT_EQ(at(11, 11), MixColorsPercent(Office11ExpandButtonDarkCorner, clWhite, 25));
    EXPECT_EQ(at(1, 11), at(11, 11));
    EXPECT_EQ(at(11, 1), at(11, 11));
    EXPECT_EQ(at(6, 6), clBlack); // the sign's middle
    EXPECT_EQ(at(6, 4), clBlack); // plus: the upright
    EXPECT_EQ(at(0, 0), clWhite); // nothing outside
    EXPECT_EQ(at(12, 12), clWhite);
}

TEST(qaOffice11Painter, CellGradientInTheBottomFourRows)
{
    // The two header colour methods are called through the derived type. The cast is unchecked, so
    // it depends on the manager returning this very painter type for lfsOffice11.
    auto* painter = static_cast<TqaOffice11LookAndFeelPainter*>(PaintersManager()->GetPainter(lfsOffice11));
    const TUnboundGradientFill unbound;
    TqaBitmap bitmap(6, 12, pf32bit);
    // The text is empty, so no glyph can cover the column sampled below.
    painter->DrawCellContent(bitmap.GetqaCanvas(), Rect(0, 0, 6, 12), Rect(0, 0, 6, 12), qabsNormal,
                             taLeftJustify, vaTop, false, false, QString(), nullptr, clBlack, clNone,
                             nullptr);
    const auto at = [&](int32_t y) { return bitmap.GetCanvas()->GetPixel(2, y) & 0xFFFFFF; };
    const TColor face = painter->HeaderFaceColor(), bottom = painter->HeaderBottomColor();
    EXPECT_EQ(face, MixColorsPercent(Office11GradientLightColor, Office11GradientDarkColor, 50));
    // The gradient takes rows 8 to 11, yet row 8 is still checked against the face colour because
    // the first band is the pure start colour. Row 11 is the last band and has the bottom colour.
    for (int32_t y = 0; y < 9; ++y)
        EXPECT_EQ(at(y), face) << y;
    EXPECT_EQ(at(11), bottom);
}

TEST(FillPatterns, MonochromeBrushesTakeTheCanvasColours)
{
    ASSERT_NE(qeCheckerPatternBrush(), nullptr);
    ASSERT_NE(qeTextColorPatternBrush(), nullptr);
    TBitmap bitmap(16, 16);
    bitmap.SetPixelFormat(pf32bit);
    TCanvas& canvas = *bitmap.GetCanvas();
    // The brush first: choosing a brush sets the background colour.
    canvas.GetBrush()->Assign(qeCheckerPatternBrush());
    canvas.SetTextColor(clRed);
    canvas.SetBkColor(clBlue);
    canvas.FillRect(Rect(0, 0, 16, 8));
    // Rows 0x55, 0xAA: 0 bits in the text colour, 1 bits in the background's.
    EXPECT_EQ(canvas.GetPixel(0, 0) & 0xFFFFFF, clRed);
    EXPECT_EQ(canvas.GetPixel(1, 0) & 0xFFFFFF, clBlue);
    EXPECT_EQ(canvas.GetPixel(0, 1) & 0xFFFFFF, clBlue);
    EXPECT_EQ(canvas.GetPixel(9, 1) & 0xFFFFFF, clRed);
    // Zero rows: every pixel in the text colour, also through a shape's fill.
    canvas.GetBrush()->Assign(qeTextColorPatternBrush());
    canvas.SetTextColor(clLime);
    // Without an outline, the pixels of the ellipse can only come from the brush.
    canvas.GetPen()->SetStyle(psClear);
    canvas.Ellipse(Rect(0, 8, 16, 16));
    EXPECT_EQ(canvas.GetPixel(8, 12) & 0xFFFFFF, clLime);
    canvas.FillRect(Rect(0, 0, 4, 4));
    // This pixel was blue under the checker pattern, so lime here shows that the new brush has
    // replaced it.
    EXPECT_EQ(canvas.GetPixel(1, 0) & 0xFFFFFF, clLime);
    // A metafile takes the brush in its own two colours.
    TMetafile metafile;
    {
        // The inner scope matters: the recording reaches the metafile when its canvas is
        // destroyed, so the data can be read only after the closing brace.
        TMetafileCanvas recorder(&metafile);
        recorder.GetBrush()->Assign(qeCheckerPatternBrush());
        recorder.FillRect(Rect(0, 0, 8, 8));
    }
    EXPECT_GT(metafile.GetData().size(), 0);
}
