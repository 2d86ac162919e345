// The shared graphics routines: resolution, colour mixing, the Lanczos
// resampler, alpha blending roads and glyph drawing with modes (with
// screenshots of what they draw).

#include "lookandfeel/qaGraphics.h"
#include "platform/graphics/Colors.h"
#include "tests/lookandfeel/LookAndFeelTestTools.h"
#include "tests/support/TestOutput.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace LookAndFeelTest;

namespace {

void SavePng(TBitmap* bitmap, const QString& name)
{
    bitmap->GetDib().ToQImage(TDibAlpha::Ignored).save(TestOutput::FilePath(name));
}

// An opaque 32-bit picture with a diagonal gradient.
std::unique_ptr<TqaBitmap32> Gradient(int32_t w, int32_t h)
{
    auto bitmap = std::make_unique<TqaBitmap32>(w, h);
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            pixels.push_back(0xFF000000u | uint32_t(255 * x / std::max(w - 1, 1)) << 16 |
                             uint32_t(255 * y / std::max(h - 1, 1)) << 8 | 0x40);
    SetPixels(bitmap.get(), w, h, pixels);
    bitmap->SetPixelFormat(pf32bit);
    return bitmap;
}

} // namespace

TEST(qaGraphics, ScaleByScreenDpi)
{
    SetScreenPixelsPerInch({120, 120});
    EXPECT_EQ(ScaleByScreenDpi(16), 20);
    EXPECT_EQ(ScaleRectByScreenDpi(Rect(0, 8, 16, 32)), Rect(0, 10, 20, 40));
    SetScreenPixelsPerInch({96, 96});
    EXPECT_EQ(ScaleByScreenDpi(16), 16);
}

TEST(qaGraphics, MixSystemColors)
{
    // The fixed table's face is not black or white: a weighted mix.
    const TColor f = ColorToRGB(clBtnFace), h = ColorToRGB(clHighlight), w = ColorToRGB(clWindow);
    const auto channel = [](TColor c, int shift) { return int32_t(c >> shift & 0xFF); };
    const TColor mix = MixSystemColors(14, 44, 40);
    for (int shift : {0, 8, 16})
        EXPECT_EQ(channel(mix, shift),
                  ClampChannel(MulDiv(channel(f, shift), 14, 100) + MulDiv(channel(h, shift), 44, 100) +
                               MulDiv(channel(w, shift), 40, 100)));
    EXPECT_EQ(ButtonHighlightMixColor(), mix);
    EXPECT_EQ(ClampChannel(-3), 0);
    EXPECT_EQ(ClampChannel(300), 255);
}

TEST(qaGraphics, LanczosResampling)
{
    struct TCase {
        int32_t W, H, W2, H2;
    };
    const TCase cases[] = {{16, 16, 40, 40}, {40, 30, 13, 9}, {1, 12, 5, 20}, {12, 1, 30, 1},
                           {3, 2, 1, 1},     {2, 3, 9, 1},    {24, 24, 24, 24}};
    for (const TCase& c : cases) {
        auto source = Gradient(c.W, c.H);
        TqaBitmap32 dest(c.W2, c.H2, true);
        ResizeBitmapSmooth(source.get(), &dest, true);
        const QString name = QStringLiteral("lanczos-%1x%2-%3x%4").arg(c.W).arg(c.H).arg(c.W2).arg(c.H2);
        SavePng(source.get(), name + QStringLiteral("-src.png"));
        SavePng(&dest, name + QStringLiteral("-dst.png"));
        const std::vector<uint32_t> out = Pixels(&dest);
        // The rounded weights sum to about 256 (not exactly: they are not
        // normalised): opaque stays nearly opaque, the constant blue channel
        // near 0x40.
        for (uint32_t p : out) {
            EXPECT_GE(p >> 24, 240u) << name.toStdString();
            EXPECT_NEAR(double(p & 0xFF), 64.0, 4.0) << name.toStdString();
        }
        if (c.W == c.W2 && c.H == c.H2) {
            EXPECT_EQ(out, Pixels(source.get())) << "same size copies exactly";
        }
    }
    // Corners keep their colours when enlarging.
    auto source = Gradient(4, 4);
    TqaBitmap32 big(16, 16, true);
    ResizeBitmapSmooth(source.get(), &big, true);
    EXPECT_EQ(PixelAt(&big, 0, 0), PixelAt(source.get(), 0, 0));
    EXPECT_EQ(PixelAt(&big, 15, 15), PixelAt(source.get(), 3, 3));
}

TEST(qaGraphics, AlphaBlendRoads)
{
    // Equal rectangles: smoothing does not count, the platform blend runs.
    TqaBitmap32 dest(4, 4, true), source(4, 4, true);
    SetPixels(&source, 2, 1, {0x80800000, 0xFF00FF00});
    source.SetPixelFormat(pf32bit);
    AlphaBlendBitmap(&dest, &source, Rect(0, 0, 2, 1), Rect(0, 0, 2, 1), true, 255);
    EXPECT_EQ(PixelAt(&dest, 0, 0), 0x80800000u); // premultiplied source over black
    EXPECT_EQ(PixelAt(&dest, 1, 0), 0xFF00FF00u);
    // Different sizes with smoothing: the software road through Lanczos.
    auto gradient = Gradient(8, 8);
    TqaBitmap32 smooth(16, 16, true);
    AlphaBlendBitmap(&smooth, gradient.get(), Rect(0, 0, 16, 16), gradient->GetClientRect(), true, 255);
    EXPECT_EQ(PixelAt(&smooth, 0, 0), PixelAt(gradient.get(), 0, 0));
    // Empty rectangles: nothing.
    AlphaBlendBitmap(&smooth, gradient.get(), Rect(0, 0, 0, 16), gradient->GetClientRect(), true, 255);
}

TEST(qaGraphics, GlyphDrawingNeedsAnImage)
{
    TqaBitmap32 target(8, 8, true);
    target.GetCanvas()->FillSolidRect(Rect(0, 0, 8, 8), clRed);
    TqaImageList list(nullptr);
    TBrush brush;
    brush.SetColor(clBlue);
    DrawImageWithMode(*target.GetCanvas(), Rect(0, 0, 8, 8), Rect(0, 0, 8, 8), nullptr, &list, 3, gdmNormal, false,
                      &brush, clNone, true);
    EXPECT_EQ(PixelAt(&target, 4, 4) & 0xFFFFFF, 0xFF0000u); // not even the background
}

TEST(qaGraphics, WorkBitmapsKeptForRepeatedSizes)
{
    TqaAlphaBitmap* first = qaDrawBitmap(24, 24);
    const uint8_t* pixels = first->ScanLine(0);
    TqaAlphaBitmap* again = qaDrawBitmap(24, 24);
    EXPECT_EQ(first, again);
    EXPECT_EQ(again->ScanLine(0), pixels);
}

TEST(qaGraphics, ScreenshotsOfGlyphModes)
{
    // A 24 x 24 glyph with soft alpha: a disc fading to its edge.
    TqaBitmap32 glyph(24, 24, true);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const double d = std::hypot(x - 11.5, y - 11.5);
            const uint32_t a = d > 11 ? 0 : uint32_t(std::min(255.0, (11 - d) * 60));
            // Premultiplied: colour scaled by alpha.
            pixels.push_back(a << 24 | (a * 0x20 / 255) << 16 | (a * 0x90 / 255) << 8 | (a * 0xE0 / 255));
        }
    SetPixels(&glyph, 24, 24, pixels);
    glyph.SetPixelFormat(pf32bit);
    TqaImageList list(nullptr);
    list.SetSize(24, 24);
    list.Add(&glyph, nullptr);

    // A 24-bit glyph with a mask: a green square with a clear hole.
    TqaBitmap square(24, 24, pf24bit);
    square.GetCanvas()->FillSolidRect(Rect(0, 0, 24, 24), clGreen);
    TBitmap mask;
    mask.SetMonochrome(true);
    mask.SetSize(24, 24);
    mask.GetCanvas()->FillSolidRect(Rect(0, 0, 24, 24), clBlack);
    mask.GetCanvas()->FillSolidRect(Rect(8, 8, 16, 16), clWhite);
    list.Add(&square, &mask);

    const TqaGlyphDrawMode modes[] = {gdmNormal, gdmDisabled, gdmFaded, gdmGrayScale, gdmDingy, gdmShadowed};
    TqaBitmap32 shot(6 * 32, 3 * 32, true);
    TCanvas& dc = *shot.GetCanvas();
    dc.FillSolidRect(Rect(0, 0, 6 * 32, 32), clWhite);
    for (int y = 32; y < 64; y += 4)
        for (int x = 0; x < 6 * 32; x += 4)
            dc.FillSolidRect(Bounds(x, y, 4, 4), ((x + y) / 4) % 2 ? clYellow : clPurple);
    dc.FillSolidRect(Rect(0, 64, 6 * 32, 96), ColorToRGB(clBtnFace));
    for (int m = 0; m < 6; ++m)
        for (int row = 0; row < 2; ++row) {
            const TRect cell = Bounds(m * 32, row * 32, 32, 32);
            DrawImageWithMode(dc, RectCentered(cell, 24, 24), cell, nullptr, &list, 0, modes[m], false, nullptr,
                              clNone, true);
        }
    // The masked 24-bit glyph, enabled and disabled.
    list.Draw(dc, Bounds(0, 64, 32, 32), 1, false, false, true);
    list.Draw(dc, Bounds(32, 64, 32, 32), 1, false, false, false);
    SavePng(&shot, QStringLiteral("glyph-modes.png"));

    // Normal over white: the disc's centre is its colour, its corner white.
    EXPECT_EQ(PixelAt(&shot, 16, 16) & 0xFFFFFF, 0x2090E0u);
    EXPECT_EQ(PixelAt(&shot, 4, 4) & 0xFFFFFF, 0xFFFFFFu);
    // The masked glyph: green, and the face colour through its hole.
    EXPECT_EQ(PixelAt(&shot, 6, 70) & 0xFFFFFF, 0x008000u);
    EXPECT_EQ(PixelAt(&shot, 16, 80) & 0xFFFFFF, uint32_t(ColorToRGB(clBtnFace)) >> 16 |
                                                     (uint32_t(ColorToRGB(clBtnFace)) & 0xFF00) |
                                                     (uint32_t(ColorToRGB(clBtnFace)) & 0xFF) << 16);
    // Disabled: no green left.
    EXPECT_NE(PixelAt(&shot, 38, 70) & 0xFFFFFF, 0x008000u);
}
