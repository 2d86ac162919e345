// Colour arithmetic, drawing helpers and shadow geometry. Expected colours
// were computed independently with Python (colorsys for HSL, the integer
// formulas with truncating division for the mixes and ramps).

#include "report/toolbar/ppWKVUtils.h"

#include "platform/graphics/Bitmap.h"
#include "platform/ui/ImgList.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace {

TEST(WKVColors, MixesFollowTheIntegerFormulasAndClampEachChannel)
{
    struct Case {
        TColor (*Fn)(TColor, TColor, int32_t);
        TColor C1, C2;
        int32_t W;
        TColor Expected;
    };
    const Case cases[] = {
        {WeightedColorMix, clWhite, clBlack, 128, 0x7F7F7F},
        {WeightedColorMix, 0x336699, 0xCCAA11, 200, 0x53747B},
        // A negative weight must not borrow from the next channel.
        {WeightedColorMix, 0x336699, 0xCCAA11, -40, 0xE3B300},
        {BlendColorsPercent, clWhite, clBlack, 50, 0x808080},
        // From 100 on the weight counts in thousandths: 100 is 10 %.
        {BlendColorsPercent, 0x336699, 0xCCAA11, 100, 0xBDA31F},
        {BlendColorsPercent, 0x336699, 0xCCAA11, 750, 0x597777},
        {BlendColorsPercent, clWhite, clBlack, 1500, 0xFFFFFF},
        // Every colour shows as it is on our 32-bit surfaces.
        {NearestWeightedColorMix, 0x336699, 0xCCAA11, 200, 0x53747B},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Fn(c.C1, c.C2, c.W), c.Expected) << std::hex << c.C1 << " " << c.C2 << " " << std::dec << c.W;
    EXPECT_THROW(WeightedColorMix(clWhite, clBlack, 256), EAssertionFailed);
    // System colours are resolved before mixing.
    EXPECT_EQ(WeightedColorMix(clBtnFace, clBtnFace, 255), WeightedColorMix(ColorToRGB(clBtnFace),
                                                                            ColorToRGB(clBtnFace), 255));
}

TEST(WKVColors, OffsetsLuminanceAndSwaps)
{
    EXPECT_EQ(OffsetColor(0x10F080, 32), 0x30FFA0);
    EXPECT_EQ(OffsetColor(0x10F080, -32), 0x00D060);
    EXPECT_EQ(NearestOffsetColor(0x10F080, 32), 0x30FFA0);
    EXPECT_EQ(NearestOffsetColor(clBtnFace, 0), ColorToRGB(clBtnFace)) << "system colours resolved";
    EXPECT_EQ(ColorLuminance(clWhite), (76 + 150 + 30) * 255 / 256);
    EXPECT_TRUE(LuminanceBelow(RGB(99, 100, 100), 100));
    EXPECT_FALSE(LuminanceBelow(RGB(100, 100, 100), 100));
    EXPECT_FALSE(LuminanceBelow(RGB(101, 100, 100), 100));
    EXPECT_EQ(SwapRedBlue(0x00123456), 0x00563412);
}

TEST(WKVColors, HslRoundTripsAgainstColorsys)
{
    struct Case {
        TColor C;
        double H, S, L;
    };
    const Case cases[] = {{RGB(0x99, 0x66, 0x33), 0.083333, 0.5, 0.4},
                          {RGB(0xFF, 0, 0), 0.0, 1.0, 0.5},
                          {RGB(0x80, 0x80, 0x80), 0.0, 0.0, 0.501961},
                          {RGB(0x34, 0xAB, 0x12), 0.296296, 0.809524, 0.370588}};
    for (const Case& c : cases) {
        double h = -1, s = -1, l = -1;
        ColorToHSL(c.C, h, s, l);
        EXPECT_NEAR(h, c.H, 1e-6);
        EXPECT_NEAR(s, c.S, 1e-6);
        EXPECT_NEAR(l, c.L, 1e-6);
        EXPECT_EQ(HSLToColor(h, s, l), c.C);
    }
    EXPECT_EQ(HSLToColor(0.5833333, 0.5, 0.4), RGB(0x33, 0x66, 0x99));
    EXPECT_EQ(HSLToColor(0.3, 0.0, 0.25), RGB(0x40, 0x40, 0x40));
}

TEST(WKVColors, ContrastMovesToExactlyTheThreshold)
{
    struct Case {
        TColor C, Background;
        int32_t Threshold;
        TColor Expected;
    };
    const Case cases[] = {
        {0x808080, 0x808080, 100, 0x464646}, // same colour: darker, the background is far from black
        {0xC0C0C0, 0xFFFFFF, 50, 0xC0C0C0},  // far enough already
        {0x202020, 0x000000, 80, 0x5D5D5D},  // on black the threshold doubles, toward white
        {0x606060, 0x505050, 60, 0x808080},  // brighter on a dark grey: lighter
        {0xFFFFFF, 0x101010, 30, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        TColor color = c.C;
        EnsureColorContrast(color, c.Background, c.Threshold);
        EXPECT_EQ(color, c.Expected) << std::hex << c.C << " on " << c.Background;
    }
}

class WKVDrawing : public ::testing::Test {
protected:
    WKVDrawing()
    {
        FBitmap.SetPixelFormat(pf32bit);
        FBitmap.SetSize(20, 12);
        Canvas().FillSolidRect(TRect(0, 0, 20, 12), clWhite);
    }
    TCanvas& Canvas() { return *FBitmap.GetCanvas(); }
    TBitmap FBitmap;
};

TEST_F(WKVDrawing, BlendPixelWeighsFrom128WithAlphaPlusOne)
{
    Canvas().SetPixel(0, 0, RGB(200, 100, 0));
    BlendPixel(Canvas(), 0, 0, RGB(0, 0, 255), 127);
    // (0 x 127 + 200 x 129 + 127) div 256 = 101; blue (255 x 127 + 127) div 256 = 127.
    EXPECT_EQ(Canvas().GetPixel(0, 0), RGB(101, 50, 127));
    Canvas().SetPixel(1, 0, RGB(200, 100, 0));
    BlendPixel(Canvas(), 1, 0, RGB(0, 0, 255), 128);
    // W = 129.
    EXPECT_EQ(Canvas().GetPixel(1, 0), RGB(99, 50, 128));
    BlendPixel(Canvas(), 2, 0, clBlack, 0);
    EXPECT_EQ(Canvas().GetPixel(2, 0), clWhite);
    BlendPixel(Canvas(), 2, 0, clBlack, 300);
    EXPECT_EQ(Canvas().GetPixel(2, 0), clBlack);
}

TEST_F(WKVDrawing, FrameRect3DPaintsItsEndPixelsAndAdjusts)
{
    TRect r(2, 2, 8, 6);
    FrameRect3D(Canvas(), r, clRed, clBlue, true);
    EXPECT_EQ(r, TRect(3, 3, 7, 5));
    // Top-left lines: (2,5) up to (2,2), on to (7,2), end pixel excluded.
    EXPECT_EQ(Canvas().GetPixel(2, 4), clRed);
    EXPECT_EQ(Canvas().GetPixel(2, 2), clRed);
    EXPECT_EQ(Canvas().GetPixel(6, 2), clRed);
    // Bottom-right: (7,2) down to (7,5), on to (1,5) excluded: (2,5) is blue.
    EXPECT_EQ(Canvas().GetPixel(2, 5), clBlue);
    EXPECT_EQ(Canvas().GetPixel(7, 2), clBlue);
    EXPECT_EQ(Canvas().GetPixel(7, 5), clBlue);
    EXPECT_EQ(Canvas().GetPixel(1, 5), clWhite);
    TRect q(10, 2, 16, 6);
    FrameRect3D(Canvas(), q, clNone, clBlue, false);
    EXPECT_EQ(q, TRect(10, 2, 14, 4));
    EXPECT_EQ(Canvas().GetPixel(10, 3), clWhite);
}

TEST_F(WKVDrawing, ColourRoutinesPaintNothingForNone)
{
    TRect r(1, 1, 5, 5);
    EXPECT_FALSE(FillRectColor(Canvas(), r, clNone));
    EXPECT_FALSE(FrameRectColor(Canvas(), r, clNone, true));
    EXPECT_EQ(r, TRect(2, 2, 4, 4));
    EXPECT_FALSE(PolylineColor(Canvas(), {{0, 0}, {5, 0}}, clNone));
    PolygonColor(Canvas(), {{0, 0}, {5, 0}, {5, 5}}, clNone, clNone);
    EXPECT_EQ(Canvas().GetPixel(2, 0), clWhite);
    EXPECT_TRUE(FillRectColor(Canvas(), r, clBtnShadow));
    EXPECT_EQ(Canvas().GetPixel(2, 2), ColorToRGB(clBtnShadow));
    // The pens and brushes behind them: none draws nothing, a system colour
    // is its colour, one pixel wide and solid.
    EXPECT_EQ(CreateColorPen(clNone).Style, psClear);
    EXPECT_EQ(CreateColorBrush(clNone).Style, bsClear);
    const TPenData pen = CreateColorPen(clBtnShadow);
    EXPECT_EQ(std::make_tuple(pen.Style, pen.Width, pen.Color), std::make_tuple(psSolid, 1, ColorToRGB(clBtnShadow)));
    const TBrushData brush = CreateColorBrush(clHighlight);
    EXPECT_EQ(std::make_tuple(brush.Style, brush.Color), std::make_tuple(bsSolid, ColorToRGB(clHighlight)));
    // An outline alone leaves the inside as it was.
    Canvas().FillSolidRect(TRect(0, 0, 12, 12), clWhite);
    PolygonColor(Canvas(), {{1, 1}, {10, 1}, {10, 10}, {1, 10}}, clBlack, clNone);
    EXPECT_EQ(Canvas().GetPixel(1, 5), clBlack);
    EXPECT_EQ(Canvas().GetPixel(5, 5), clWhite);
}

TEST_F(WKVDrawing, GradientBandsFollowTheRampAndTheClip)
{
    EXPECT_EQ(GradientRamp(1, clBlack, clWhite), std::vector<TColor>{0x7F7F7F});
    EXPECT_EQ(GradientRamp(1, 0xFF00FF, 0x00FF00), std::vector<TColor>{0x807F80});
    EXPECT_EQ(GradientRamp(5, 0x102030, 0xF0A000),
              (std::vector<TColor>{0x102030, 0x484025, 0x806019, 0xB8800D, 0xF0A001}));
    EXPECT_THROW(GradientRamp(0, clBlack, clWhite), EAssertionFailed);

    FillGradientRect(Canvas(), TRect(0, 0, 5, 3), 0x102030, 0, 0xF0A000);
    EXPECT_EQ(Canvas().GetPixel(0, 2), 0x102030);
    EXPECT_EQ(Canvas().GetPixel(3, 1), 0xB8800D);
    // Width 1: the colour halfway.
    FillGradientRect(Canvas(), TRect(6, 0, 7, 3), clBlack, 0, clWhite);
    EXPECT_EQ(Canvas().GetPixel(6, 1), 0x7F7F7F);
    const int32_t saved = Canvas().SaveDC();
    Canvas().IntersectClipRect(TRect(0, 5, 20, 7));
    FillGradientRect(Canvas(), TRect(0, 4, 10, 9), clBlack, 1, clWhite);
    Canvas().RestoreDC(saved);
    EXPECT_EQ(Canvas().GetPixel(0, 4), clWhite) << "outside the clip";
    EXPECT_EQ(Canvas().GetPixel(0, 5), RGB(64, 64, 64));
}

TEST_F(WKVDrawing, DitheredFillsAlternateFromTheBrushOrigin)
{
    FillRectDithered(Canvas(), TRect(2, 1, 7, 4), clBlack, clBtnFace);
    const TColor face = ColorToRGB(clBtnFace);
    for (int32_t y = 1; y < 4; ++y)
        for (int32_t x = 2; x < 7; ++x)
            EXPECT_EQ(Canvas().GetPixel(x, y), ((x + y) & 1) ? face : clBlack) << x << "," << y;
    EXPECT_EQ(Canvas().GetPixel(7, 1), clWhite);
    EXPECT_EQ(Canvas().GetPixel(1, 1), clWhite);
    EXPECT_EQ(Canvas().GetBrush()->GetPattern(), nullptr) << "the canvas's brush is kept";
    // A moved brush origin moves the checkerboard with it.
    Canvas().SetBrushOrg({1, 0});
    FillRectDithered(Canvas(), TRect(10, 0, 12, 1), clRed, clBlue);
    EXPECT_EQ(Canvas().GetPixel(10, 0), clBlue);
    EXPECT_EQ(Canvas().GetPixel(11, 0), clRed);
}

// A bitmap of brushed metal in grey, tall enough for the row slots to
// come round again.
class WKVBrushedMetal : public ::testing::Test {
protected:
    WKVBrushedMetal()
    {
        FBitmap.SetPixelFormat(pf32bit);
        FBitmap.SetSize(300, 1030);
        Canvas().FillSolidRect(TRect(0, 0, 300, 1030), clWhite);
    }
    TCanvas& Canvas() { return *FBitmap.GetCanvas(); }
    TBitmap FBitmap;
};

TEST_F(WKVBrushedMetal, StreaksStayWithinTheStrengthAndBelow240)
{
    FillBrushedMetal(Canvas(), nullptr, TRect(0, 0, 300, 1030), 64, RGB(128, 128, 128));
    std::set<int32_t> levels;
    for (int32_t y = 0; y < 1030; y += 7)
        for (int32_t x = 0; x < 300; x += 3) {
            const TColor c = Canvas().GetPixel(x, y);
            ASSERT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) << "grey stays grey";
            // (128 x 256 +- 255 x 64) div 256.
            ASSERT_GE(GetRValue(c), 64);
            ASSERT_LE(GetRValue(c), 191);
            levels.insert(GetRValue(c));
        }
    EXPECT_GT(levels.size(), 20u) << "streaks, not a flat fill";
    for (int32_t x = 0; x < 300; ++x)
        ASSERT_EQ(Canvas().GetPixel(x, 3), Canvas().GetPixel(x, 1027)) << "1024 row slots, then again";
    // A light colour never passes 239.
    FillBrushedMetal(Canvas(), nullptr, TRect(0, 0, 300, 40), 128, clWhite);
    for (int32_t x = 0; x < 300; ++x)
        ASSERT_LE(GetGValue(Canvas().GetPixel(x, 20)), 239);
}

TEST_F(WKVBrushedMetal, TheOriginCarriesThePatternAndNothingLeavesTheRectangle)
{
    FillBrushedMetal(Canvas(), nullptr, TRect(0, 0, 300, 60), 96, RGB(150, 160, 170));
    TBitmap shifted;
    shifted.SetPixelFormat(pf32bit);
    shifted.SetSize(300, 60);
    TCanvas& other = *shifted.GetCanvas();
    other.FillSolidRect(TRect(0, 0, 300, 60), clWhite);
    const TPoint origin{37, 11};
    FillBrushedMetal(other, &origin, TRect(5, 3, 290, 57), 96, RGB(150, 160, 170));
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 300; ++x) {
            const bool inside = x >= 5 && x < 290 && y >= 3 && y < 57;
            if (!inside)
                ASSERT_EQ(other.GetPixel(x, y), clWhite) << x << "," << y;
            else if (x >= origin.X && y >= origin.Y) {
                ASSERT_EQ(other.GetPixel(x, y), Canvas().GetPixel(x - origin.X, y - origin.Y)) << x << "," << y;
            }
        }
    // Left of and above the origin the strips carry on.
    EXPECT_NE(other.GetPixel(5, 3), clWhite);
    // The clip holds too, and clNone paints nothing.
    other.FillSolidRect(TRect(0, 0, 300, 60), clWhite);
    const int32_t saved = other.SaveDC();
    other.IntersectClipRect(TRect(0, 0, 20, 20));
    FillBrushedMetal(other, nullptr, TRect(10, 10, 40, 40), 96, clGray);
    other.RestoreDC(saved);
    EXPECT_NE(other.GetPixel(19, 19), clWhite);
    EXPECT_EQ(other.GetPixel(20, 19), clWhite);
    FillBrushedMetal(other, nullptr, TRect(30, 30, 40, 40), 96, clNone);
    EXPECT_EQ(other.GetPixel(35, 35), clWhite);
    // Forgetting the coloured strips changes nothing of the metal.
    const TColor before = Canvas().GetPixel(100, 30);
    ClearBrushedMetalCache();
    FillBrushedMetal(Canvas(), nullptr, TRect(0, 0, 300, 60), 96, RGB(150, 160, 170));
    EXPECT_EQ(Canvas().GetPixel(100, 30), before);
}

TEST(WKVShadows, StripsAroundAPopupAndItsParentItem)
{
    using Strips = std::array<std::optional<TShadowStrip>, 6>;
    auto rects = [](const Strips& strips) {
        std::vector<std::pair<int, TRect>> out;
        for (size_t i = 0; i < strips.size(); ++i)
            if (strips[i])
                out.emplace_back(static_cast<int>(i), strips[i]->Bounds);
        return out;
    };
    enum { V1, H1, V2, H2, V3, H3 };
    // The popup alone.
    const Strips alone = ShadowStripsFor(TRect(), TRect(100, 100, 200, 300), 4);
    EXPECT_EQ(rects(alone), (std::vector<std::pair<int, TRect>>{{V1, {200, 104, 204, 300}},
                                                                 {H1, {104, 300, 204, 304}}}));
    EXPECT_TRUE(alone[V1]->Vertical);
    EXPECT_EQ(alone[V1]->Edges, TShadowEdges{seTopLeft});
    EXPECT_EQ(alone[H1]->Edges, (TShadowEdges{seTopLeft, seBottomRight}));
    // A drop-down under a wider toolbar button: stacked, the popup's right
    // edge beyond the button's.
    const Strips below = ShadowStripsFor(TRect(10, 0, 60, 22), TRect(10, 22, 150, 122), 4);
    EXPECT_EQ(rects(below), (std::vector<std::pair<int, TRect>>{{V1, {60, 4, 64, 22}},
                                                                 {V2, {150, 26, 154, 122}},
                                                                 {H2, {14, 122, 154, 126}}}));
    // A submenu to the right of its row, reaching lower than the row.
    const Strips beside = ShadowStripsFor(TRect(0, 40, 100, 60), TRect(100, 38, 200, 200), 4);
    EXPECT_EQ(rects(beside), (std::vector<std::pair<int, TRect>>{{H1, {4, 60, 100, 64}},
                                                                  {V2, {200, 42, 204, 204}},
                                                                  {H2, {104, 200, 200, 204}}}));
    // Overlapping both ways: no shadow at all.
    EXPECT_TRUE(rects(ShadowStripsFor(TRect(0, 0, 100, 100), TRect(50, 50, 150, 150), 4)).empty());
}

TEST(WKVShadows, AlphaPatternsFadeAcrossAndInTheCorners)
{
    // Both corners of a strip too short for them share it: 3 columns each.
    const std::vector<uint8_t> shared =
        ShadowAlphaPattern({TRect(0, 0, 6, 4), TShadowEdges{seTopLeft, seBottomRight}, false});
    ASSERT_EQ(shared.size(), 24u);
    // Left corner, M = 4: (c=2, r=0): a = 1, b = 0, t = (1 + 1) x 128 div 4 = 64.
    EXPECT_EQ(shared[2], 255 - 64);
    // Right corner starts at column 3: a = |0 + 4 - 3| = 1, b = 0 -> the same.
    EXPECT_EQ(shared[3], 255 - 64);
    // Far corner pixels fade out completely.
    EXPECT_EQ(shared[3 * 6 + 0], 0);
    // The middle fades down its height: 255 - i x 256 div Ht.
    const std::vector<uint8_t> plain = ShadowAlphaPattern({TRect(0, 0, 5, 4), TShadowEdges{}, false});
    EXPECT_EQ((std::vector<uint8_t>{plain[0], plain[5], plain[10], plain[15]}),
              (std::vector<uint8_t>{255, 191, 127, 63}));
    const std::vector<uint8_t> vertical = ShadowAlphaPattern({TRect(0, 0, 4, 10), TShadowEdges{seTopLeft}, true});
    // Top corner of a vertical strip: its inner point (0, 3) is opaque.
    EXPECT_EQ(vertical[3 * 4 + 0], 255);
    EXPECT_EQ(vertical[0 * 4 + 3], 0);
    EXPECT_EQ((std::vector<uint8_t>{vertical[5 * 4], vertical[5 * 4 + 1], vertical[5 * 4 + 2], vertical[5 * 4 + 3]}),
              (std::vector<uint8_t>{255, 191, 127, 63}));
}

} // namespace

namespace {

// A 4 x 4 image: white, black and a blue-grey pixel on its top row, the
// rest transparent; drawn on an orange background.
class WKVImageEffects : public ::testing::Test {
protected:
    WKVImageEffects() : FList(nullptr)
    {
        FList.SetSize(4, 4);
        TBitmap image;
        image.SetPixelFormat(pf24bit);
        image.SetSize(4, 4);
        image.GetCanvas()->FillSolidRect(TRect(0, 0, 4, 4), clFuchsia);
        image.GetCanvas()->SetPixel(0, 0, clWhite);
        image.GetCanvas()->SetPixel(1, 0, clBlack);
        image.GetCanvas()->SetPixel(2, 0, RGB(100, 150, 200));
        FList.AddMasked(&image, clFuchsia);
        FTarget.SetPixelFormat(pf32bit);
        FTarget.SetSize(8, 8);
        Canvas().FillSolidRect(TRect(0, 0, 8, 8), RGB(200, 100, 50));
    }
    TCanvas& Canvas() { return *FTarget.GetCanvas(); }
    std::vector<TColor> TopRow() { return {Canvas().GetPixel(2, 2), Canvas().GetPixel(3, 2), Canvas().GetPixel(4, 2), Canvas().GetPixel(5, 2)}; }

    TCustomImageList FList;
    TBitmap FTarget;
    const TRect FAt{2, 2, 8, 8};
    const TColor FBack = RGB(200, 100, 50);
};

TEST_F(WKVImageEffects, EachEffectFollowsItsFormula)
{
    DrawImageTranslucent(Canvas(), FAt, &FList, 128, 0);
    // (back x 127 + image x 128) div 256 per channel.
    EXPECT_EQ(TopRow(), (std::vector<TColor>{RGB(226, 177, 152), RGB(99, 49, 24), RGB(149, 124, 124), FBack}));
}

TEST_F(WKVImageEffects, FadedShadedAndDark)
{
    DrawImageFaded(Canvas(), FAt, &FList, 64, clBlack, 0);
    EXPECT_EQ(TopRow(), (std::vector<TColor>{RGB(63, 63, 63), RGB(0, 0, 0), RGB(25, 37, 50), FBack}));
    Canvas().FillSolidRect(TRect(0, 0, 8, 8), FBack);
    // Mode 0: F = weighted brightness div 3 + 170; the background times F div 256.
    DrawImageShaded(Canvas(), FAt, &FList, 0, 0);
    EXPECT_EQ(TopRow(), (std::vector<TColor>{RGB(198, 99, 49), RGB(132, 66, 33), RGB(173, 86, 43), FBack}));
    EXPECT_THROW(DrawImageShaded(Canvas(), FAt, &FList, 3, 0), EAssertionFailed);
    Canvas().FillSolidRect(TRect(0, 0, 8, 8), FBack);
    DrawImageForBackground(Canvas(), FAt, &FList, true, 0);
    EXPECT_EQ(TopRow(), (std::vector<TColor>{RGB(32, 32, 32), RGB(255, 255, 255), RGB(132, 182, 232), FBack}));
}

TEST_F(WKVImageEffects, OneColourShapes)
{
    DrawImageMonochrome(Canvas(), FAt, &FList, clRed, 0);
    EXPECT_EQ(TopRow(), (std::vector<TColor>{FBack, clRed, clRed, FBack}));
    Canvas().FillSolidRect(TRect(0, 0, 8, 8), FBack);
    DrawImageSilhouette(Canvas(), FAt, &FList, clBlue, 0);
    EXPECT_EQ(TopRow(), (std::vector<TColor>{clBlue, clBlue, clBlue, FBack}));
    Canvas().FillSolidRect(TRect(0, 0, 8, 8), FBack);
    DrawGlyphColoredCentered(Canvas(), TRect(0, 0, 8, 8), &FList, clLime, 0);
    EXPECT_EQ(TopRow(), (std::vector<TColor>{FBack, clLime, clLime, FBack}));
    DrawImageSilhouette(Canvas(), FAt, &FList, clNone, 0);
    DrawImageSilhouette(Canvas(), FAt, &FList, clBlue, 5);
    EXPECT_EQ(Canvas().GetPixel(2, 2), FBack) << "clNone or an index outside the list draw nothing";
    Canvas().FillSolidRect(TRect(0, 0, 8, 8), FBack);
    const uint8_t bits[8] = {0x7F, 0xFF, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    DrawBitsGlyphCentered(Canvas(), TRect(0, 0, 8, 8), 4, clBlack, bits, 4);
    EXPECT_EQ(Canvas().GetPixel(2, 2), clBlack);
    EXPECT_EQ(Canvas().GetPixel(3, 4), clBlack);
    EXPECT_EQ(Canvas().GetPixel(3, 2), FBack);
}

} // namespace
