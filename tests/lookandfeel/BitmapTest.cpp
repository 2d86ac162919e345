// Bitmaps with an update lock, the 32-bit rule, and the per-pixel
// transformations of the alpha bitmap.

#include "lookandfeel/qaGraphics.h"
#include "platform/graphics/Colors.h"
#include "tests/lookandfeel/LookAndFeelTestTools.h"

#include <gtest/gtest.h>

using namespace LookAndFeelTest;

// Drives the bitmap classes with images of a few pixels and compares the results with values
// worked out by hand. SetPixels writes pixels row by row from the top as 0xAARRGGBB, one operation
// runs, and PixelAt or Pixels reads the result back. The bitmap tests count OnChange calls
// instead. Some tests chain operations on one bitmap, so an expected value there depends on the
// steps before it and their order matters.
TEST(TqaBitmap, SizesAndFormats)
{
    TqaBitmap plain;
    EXPECT_EQ(plain.GetPixelFormat(), pf24bit);
    EXPECT_EQ(TqaBitmap(10, 10).GetPixelFormat(), pf24bit);
    EXPECT_EQ(TqaBitmap32(10, 10).GetPixelFormat(), pf32bit);
    EXPECT_EQ(TqaBitmap32(Rect(0, 0, 4, 3)).GetWidth(), 4);
    EXPECT_EQ(TqaBitmap(4, 4, pf8bit).GetPixelFormat(), pf8bit);

    TqaBitmap bitmap(2, 2);
    int changes = 0;
    bitmap.OnChange = [&](TObject*) { ++changes; };
    // A negative width is stored as 0 while the height is kept, and the two new dimensions
    // together raise one notification.
    bitmap.SetSize(-5, 3);
    EXPECT_EQ(bitmap.GetWidth(), 0);
    EXPECT_EQ(bitmap.GetHeight(), 3);
    EXPECT_EQ(changes, 1);
    // This equals the size left after the clamp above, so nothing changes and OnChange stays
    // silent.
    bitmap.SetSize(0, 3);
    EXPECT_EQ(changes, 1);
}

TEST(TqaBitmap, UpdateLockFoldsChanges)
{
    TqaBitmap bitmap(2, 2);
    int changes = 0;
    bitmap.OnChange = [&](TObject*) { ++changes; };
    // Locks nest: the two resizes are only remembered, the inner EndUpdate just lowers the depth,
    // and the outer one reports both as a single change.
    bitmap.BeginUpdate();
    bitmap.SetSize(3, 3);
    bitmap.SetSize(4, 4);
    bitmap.BeginUpdate();
    bitmap.EndUpdate(false); // inner: nothing
    EXPECT_EQ(changes, 0);
    bitmap.EndUpdate(false);
    EXPECT_EQ(changes, 1);

    // CancelUpdate releases the lock and drops the pending notification, though the bitmap was
    // resized in between.
    bitmap.BeginUpdate();
    bitmap.SetSize(5, 5);
    bitmap.CancelUpdate();
    EXPECT_EQ(changes, 1);

    bitmap.BeginUpdate();
    bitmap.EndUpdate(true); // forced without a change
    EXPECT_EQ(changes, 2);
}

TEST(TqaBitmap32, StaysThirtyTwoBits)
{
    TqaBitmap32 bitmap(10, 10);
    // The setter throws after the format has been stored, so a caller that catches the exception
    // holds a bitmap that is no longer 32-bit.
    EXPECT_THROW(bitmap.SetPixelFormat(pf24bit), EqeException);
    // The new state stays.
    EXPECT_EQ(bitmap.GetPixelFormat(), pf24bit);
    try {
        bitmap.SetPixelFormat(pf8bit);
    } catch (const EqeException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Wrong PixelFormat"));
    }
}

TEST(TqaBitmap32, ChannelOperations)
{
    TqaBitmap32 bitmap(1, 1);
    SetPixels(&bitmap, 1, 1, {0x80C86432});
    // The argument is the percentage of each colour channel that is kept: 200, 100, 50 become 100,
    // 50, 25. Alpha 0x80 is not scaled.
    bitmap.Darken(50); // Trunc(50 * c / 100)
    EXPECT_EQ(PixelAt(&bitmap, 0, 0), 0x80643219u);
    SetPixels(&bitmap, 1, 1, {0x80C86433});
    // Here the argument is the share of the distance to white that remains, so a smaller number
    // gives a lighter pixel. The fractions are cut off, not rounded: 249.5 gives 0xF9.
    bitmap.Lighten(10); // Trunc(255 - 0.1 (255 - c)): 249.5, 239.5, 234.6
    EXPECT_EQ(PixelAt(&bitmap, 0, 0), 0x80F9EFEAu);
    bitmap.Invert(); // all 32 bits
    EXPECT_EQ(PixelAt(&bitmap, 0, 0), 0x7F061015u);
    bitmap.SetAlphaChannel(9);
    EXPECT_EQ(PixelAt(&bitmap, 0, 0) >> 24, 9u);

    TqaBitmap32 white(2, 1);
    SetPixels(&white, 2, 1, {0x00FFFFFF, 0x00102030});
    // The pixel matching the key colour becomes 0 in all four channels, and the other one gets
    // alpha 255 in place of its 0.
    white.RecoverTransparency(clWhite);
    EXPECT_EQ(Pixels(&white), (std::vector<uint32_t>{0, 0xFF102030}));

    TqaBitmap32 image(2, 1), mask(2, 1);
    SetPixels(&image, 2, 1, {0x80112233, 0xFF445566});
    SetPixels(&mask, 2, 1, {0xFFFFFFFF, 0x00000000});
    // A white mask pixel clears the image pixel under it; a zero mask pixel leaves it with its
    // alpha.
    image.Filter(&mask);
    EXPECT_EQ(Pixels(&image), (std::vector<uint32_t>{0, 0xFF445566}));
}

TEST(TqaAlphaBitmap, Transformations)
{
    struct TCase {
        TqaBitmapTransformationMode Mode;
        uint32_t In;
        uint32_t Out;
    };
    // Alpha and zero pixels decide several cases. The mask turns 0 into opaque white and a pixel
    // with just alpha 1 into 0. btmCorrectBlend makes a coloured pixel with alpha 0 opaque but
    // keeps a fully zero one. btmDingy moves an opaque pixel towards white, yet scales all four
    // channels of a translucent one: 128 * 200 / 255 gives alpha 100.
    const TCase cases[] = {
        {btmGrayScale, 0xFF0A141F, 0xFF141414}, // (10 + 20 + 31) div 3 = 20
        {btmSetOpaque, 0x00123456, 0xFF123456},
        {btmMakeMask, 0x00000000, 0xFFFFFFFF},
        {btmMakeMask, 0x01000000, 0x00000000},
        {btmResetAlpha, 0xAB123456, 0x00123456},
        {btmCorrectBlend, 0x00123456, 0xFF123456},
        {btmCorrectBlend, 0x00000000, 0x00000000},
        {btmDingy, 0xFF000000, 0xFF4D4D4D},     // c + MulDiv(255 - c, 3, 10), 76.5 rounded up
        {btmDingy, 0x80FF0000, 0x64C80000},     // MulDiv(c, 200, 255)
        {btmFade, 0xFF0A141F, 0xFF121212},      // 0.299 R + 0.587 G + 0.114 B, rounded
        // The small weight on red, 0.2125 on blue: 0.729 + 14.292 + 6.5875.
        {btmDisable, 0xFF0A141F, 0xFF161616},
        {btmGrayScale, 0x00000000, 0x00000000}, // transparent: left alone
    };
    for (const TCase& c : cases) {
        TqaAlphaBitmap bitmap(1, 1);
        SetPixels(&bitmap, 1, 1, {c.In});
        bitmap.TransformBitmap(c.Mode);
        EXPECT_EQ(PixelAt(&bitmap, 0, 0), c.Out) << int(c.Mode) << " " << std::hex << c.In;
    }
}

TEST(TqaAlphaBitmap, TransparentColoursAndClear)
{
    TqaAlphaBitmap bitmap(2, 1);
    SetPixels(&bitmap, 2, 1, {0xFF00FF00, 0xFF0A141F});
    // A colour in this list is skipped by the transformation. Without the entry the lime pixel
    // would turn into grey 85, from (0 + 255 + 0) div 3.
    bitmap.GetTransparentPixels().Add(clLime);
    bitmap.TransformBitmap(btmGrayScale);
    EXPECT_EQ(Pixels(&bitmap), (std::vector<uint32_t>{0xFF00FF00, 0xFF141414}));

    // The quad lists blue, green, red and alpha in that order, hence 0x04030201. Clear and
    // RefreshImage both fill with this constructor colour instead of zero, and RefreshImage also
    // takes the new size.
    TqaAlphaBitmap cleared(2, 2, TRGBQuad{1, 2, 3, 4});
    cleared.Clear();
    EXPECT_EQ(PixelAt(&cleared, 1, 1), 0x04030201u);
    cleared.RefreshImage(3, 1);
    EXPECT_EQ(Pixels(&cleared), (std::vector<uint32_t>{0x04030201, 0x04030201, 0x04030201}));
}

TEST(TqaAlphaBitmap, HatchCellsFromTheBottomLeft)
{
    TqaAlphaBitmap bitmap(4, 4);
    // Cells alternate by column and by row counted from the bottom. The top-left pixel is in
    // column cell 0 and row cell 1, an odd sum, so it takes the second colour.
    bitmap.DrawHatch(clRed, clBlue, 2, 255, 255);
    // Rows from the top: the bottom-left 2 x 2 cell takes Color1 (red).
    const uint32_t r = 0xFFFF0000, b = 0xFF0000FF;
    EXPECT_EQ(Pixels(&bitmap), (std::vector<uint32_t>{b, b, r, r, b, b, r, r, r, r, b, b, r, r, b, b}));

    // A step of 0 draws cells of one pixel instead of dividing by zero.
    TqaAlphaBitmap fine(2, 1);
    fine.DrawHatch(clRed, clBlue, 0, 255, 255);
    EXPECT_EQ(Pixels(&fine), (std::vector<uint32_t>{r, b}));
}

TEST(TqaAlphaBitmap, BlendQuadPixelWeighsTheColourByKAlone)
{
    TRGBQuad pixel{100, 100, 100, 255};
    // The source colour is taken as already multiplied by its alpha. Weighing it by 128/255 again
    // would give red 150 instead of 250.
    BlendQuadPixel(TRGBQuad{0, 0, 200, 128}, pixel, 255);
    // k = 1, d = 128, e = 1 - 128/255: red 200 + 0.498 * 100 = 249.8 -> 250.
    EXPECT_EQ(pixel, (TRGBQuad{50, 50, 250, 255}));
    TRGBQuad half{0, 0, 0, 0};
    // The constant 51 is a fifth of 255, so each channel adds 255 / 5 = 51 to an empty target,
    // alpha included.
    BlendQuadPixel(TRGBQuad{255, 255, 255, 255}, half, 51);
    EXPECT_EQ(half, (TRGBQuad{51, 51, 51, 51}));
}

TEST(TqaAlphaBitmap, ShadowOnlyWhereTheGlyphIsClear)
{
    // A 2 x 2 glyph opaque in its top-left pixel only.
    TqaAlphaBitmap glyph(2, 2), mask(2, 2);
    SetPixels(&glyph, 2, 2, {0xFF112233, 0, 0, 0});
    // The mask is zero where the glyph is opaque and white where it is clear, the same form
    // btmMakeMask produces.
    SetPixels(&mask, 2, 2, {0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    glyph.DrawShadow(&mask, 1, clBtnShadow, true);
    // The shadow offset of 1 widens the bitmap from 2 to 3, so index 4 below is (1, 1) and index 8
    // is (2, 2). A wrong width would make those indexes meaningless, so the test stops here.
    ASSERT_EQ(glyph.GetWidth(), 3);
    const std::vector<uint32_t> px = Pixels(&glyph);
    EXPECT_EQ(px[0], 0xFF112233u);
    // (1, 1): the shadow, one pixel right and down.
    EXPECT_EQ(px[4], 0xFF000000u | uint32_t(ColorToRGB(clBtnShadow)));
    EXPECT_EQ(px[1], 0u);
    EXPECT_EQ(px[8], 0u);
}

TEST(TqaCanvas, RotateAndFlip)
{
    TBitmap bitmap;
    // 3 x 2: a b c / d e f
    SetPixels(&bitmap, 3, 2, {1, 2, 3, 4, 5, 6});
    // A quarter turn counter-clockwise: the right column c, f becomes the top row. The calls that
    // follow each work on the result of the one before.
    TqaCanvas::RotateBitmap(&bitmap, raPlus90);
    ASSERT_EQ(bitmap.GetWidth(), 2);
    ASSERT_EQ(bitmap.GetHeight(), 3);
    EXPECT_EQ(Pixels(&bitmap), (std::vector<uint32_t>{3, 6, 2, 5, 1, 4}));
    TqaCanvas::RotateBitmap(&bitmap, raMinus90);
    EXPECT_EQ(Pixels(&bitmap), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    TqaCanvas::RotateBitmap(&bitmap, ra180);
    EXPECT_EQ(Pixels(&bitmap), (std::vector<uint32_t>{6, 5, 4, 3, 2, 1}));
    // With no rotation the last argument still swaps the rows top to bottom; the order within a
    // row stays. The horizontal flip after it then brings back the starting image.
    TqaCanvas::RotateBitmap(&bitmap, ra0, true);
    EXPECT_EQ(Pixels(&bitmap), (std::vector<uint32_t>{3, 2, 1, 6, 5, 4}));
    TqaCanvas::FlipHorizontally(&bitmap);
    EXPECT_EQ(Pixels(&bitmap), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
}
