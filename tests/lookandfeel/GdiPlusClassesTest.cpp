// The GDI+ canvas and picture classes over the platform's library: their
// registration, the sampling and alpha rules of image drawing, nested
// painting on the shared canvas, loading, saving and drawing pictures, and
// the clipboard.

#include "lookandfeel/qaGraphics.h"
#include "lookandfeel/qeGDIPlusClasses.h"
#include "platform/graphics/GdiPlus.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Resources.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Runs the tests against the platform's GDI+ export table. SetUp puts the loader in place before
// InitializeGDIPlusClasses, so that initialisation can find the functions; TearDown finalises
// first and takes the loader away afterwards, so that cleanup still reaches the library and no
// loader is left for the next test.
class GdiPlusClasses : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Unloading comes first, so that a library left loaded earlier does not stand in for the
        // one the next line supplies.
        GPUnloadLibrary();
        GPSetLibraryLoader([] { return &GdiPlusExports(); });
        InitializeGDIPlusClasses();
    }
    void TearDown() override
    {
        FinalizeGDIPlusClasses();
        GPSetLibraryLoader({});
    }
};

// A 10 x 10 picture, blue with a red last row and column.
std::unique_ptr<TqeGPImage> Framed()
{
    // TRGBQuad lists blue, green, red and then the reserved byte, which serves as alpha here, so
    // {255, 0, 0, 255} is opaque blue.
    TRGBColors bits(100, TRGBQuad{255, 0, 0, 255});
    // Index 9 * 10 + i walks the last row and i * 10 + 9 the last column; the two meet at 99,
    // which is simply written twice.
    for (int i = 0; i < 10; ++i)
        bits[size_t(9 * 10 + i)] = bits[size_t(i * 10 + 9)] = TRGBQuad{0, 0, 255, 255};
    return TqeGPImage::CreateFromBits(10, 10, bits, true);
}

QByteArray PngOf(const QImage& image)
{
    // The buffer is not opened here because QImage::save opens a closed device for writing itself.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(GdiPlusClasses, RegisteredWithGdiPlus)
{
    EXPECT_NE(GetClass(QStringLiteral("TqePNGImage")), nullptr);
    EXPECT_NE(GetClass(QStringLiteral("TqeSmartImage")), nullptr);
    EXPECT_FALSE(qeGetImageEncoder(qeImagePng).isNull());
}

// The red frame is the probe: it lies in the tenth row and column, so it shows whether 10 or 9
// source pixels per side were sampled. Nearest neighbour cannot blend, so a red pixel in the
// enlarged picture could come from nowhere but the edge itself.
TEST_F(GdiPlusClasses, EnlargingSamplesOnePixelLessAndShrinkingAll)
{
    const auto image = Framed();
    // Enlarged without smoothing the red edge is left out; shrunk smoothly
    // it blends in.
    const struct {
        int32_t Size;
        InterpolationMode Mode;
        bool RedSeen;
    } cases[] = {{20, InterpolationModeNearestNeighbor, false}, {5, InterpolationModeHighQualityBilinear, true}};
    for (const auto& c : cases) {
        GpBitmap* target = GPCreateBitmap(c.Size, c.Size);
        GpGraphics* graphics = nullptr;
        GPCheckStatus(GP_CALL(GdipGetImageGraphicsContext)(target, &graphics));
        {
            // The inner block ends the canvas before the target is converted and disposed, so no
            // drawing object still works on the bitmap by then.
            TqeGPCanvas canvas(graphics);
            canvas.SetInterpolationMode(c.Mode);
            canvas.Draw(image.get(), Rect(0, 0, c.Size, c.Size));
        }
        TBitmap* bitmap = nullptr;
        GPCheckStatus(GP_CALL(GdipCreateHBITMAPFromBitmap)(target, &bitmap, 0));
        // The conversion hands out a separate bitmap, which the unique_ptr frees; the GDI+ target
        // is released by GdipDisposeImage at the end of the pass.
        const std::unique_ptr<TBitmap> owned(bitmap);
        TRGBColors pixels;
        ReadBitmapPixels(owned.get(), pixels, true);
        // Pure blue has a red byte of 0, so a threshold of 32 ignores slight rounding yet catches
        // the blended edge of the shrunk picture.
        const bool red = std::any_of(pixels.begin(), pixels.end(), [](const TRGBQuad& q) { return q.rgbRed > 32; });
        EXPECT_EQ(red, c.RedSeen) << "into " << c.Size;
        GP_CALL(GdipDisposeImage)(target);
    }
}

TEST_F(GdiPlusClasses, OnlyTranslucentDrawingUsesTheSharedAttributes)
{
    const auto image = Framed();
    TBitmap target(12, 12);
    target.SetPixelFormat(pf32bit);
    // 200 differs from both opacities drawn below, so a write to the shared attributes by the
    // first call cannot go unnoticed.
    GPAlphaBlendAttributes()->SetAlpha(200);
    image->StretchDraw(target.GetCanvas(), Rect(0, 0, 12, 12), 255);
    EXPECT_EQ(GPAlphaBlendAttributes()->GetAlpha(), 200); // untouched at 255
    image->StretchDraw(target.GetCanvas(), Rect(0, 0, 12, 12), 128);
    EXPECT_EQ(GPAlphaBlendAttributes()->GetAlpha(), 128);
    // Element [3][3] of a GDI+ colour matrix scales alpha: opacity 128 becomes 128 / 255, about
    // 0.502.
    EXPECT_FLOAT_EQ(GPAlphaBlendAttributes()->GetColorMatrix().m[3][3], 128 / 255.0f);
}

TEST_F(GdiPlusClasses, NestedPaintingRestoresTheOuterPainting)
{
    TBitmap outer(20, 20), inner(8, 8);
    for (TBitmap* b : {&outer, &inner})
        b->SetPixelFormat(pf32bit);
    TqeGPPaintCanvas* canvas = GPPaintCanvas();
    // Opens the outer painting. The StretchDraw below begins and ends a painting of its own on the
    // same canvas, so the outer handle has to be put back and the counter must return to 1, not 0.
    canvas->BeginPaint(outer.GetCanvas(), Rect(0, 0, 20, 20));
    GpGraphics* outerHandle = canvas->GetHandle();
    const auto image = Framed();
    image->StretchDraw(inner.GetCanvas(), Rect(0, 0, 8, 8)); // paints through the same shared canvas
    EXPECT_EQ(canvas->GetHandle(), outerHandle);
    EXPECT_EQ(canvas->GetCounter(), 1);
    // Clearing after the nested draw proves where the canvas points now: the white must land on
    // outer, while inner keeps its picture.
    canvas->Clear(clWhite);
    canvas->EndPaint();
    EXPECT_EQ(canvas->GetCounter(), 0);
    EXPECT_EQ(outer.GetCanvas()->GetPixel(10, 10), clWhite);
    // Shrunk from 10 to 8, pixel (2, 2) comes from around source pixel 3, well inside the blue and
    // away from the red edge.
    EXPECT_EQ(inner.GetCanvas()->GetPixel(2, 2), clBlue);
}

TEST_F(GdiPlusClasses, PicturesLoadFromTheStreamPositionAndSaveInTheirFormat)
{
    QImage source(6, 4, QImage::Format_ARGB32);
    source.fill(QColor(10, 200, 30, 100));
    const QByteArray png = PngOf(source);
    TMemoryStream stream;
    // Four foreign bytes stand before the PNG: a loader that went back to the start would meet
    // them instead of the PNG signature.
    stream.WriteBuffer("head", 4);
    stream.WriteBuffer(png.constData(), png.size());
    stream.SetPosition(4);
    TqeSmartImage image;
    image.LoadFromStream(stream);
    EXPECT_EQ(image.GetWidth(), 6);
    EXPECT_EQ(image.GetHeight(), 4);
    EXPECT_EQ(image.GetImageDataFormat(), qeImagePng);
    EXPECT_TRUE(image.IsAlphaUsed());
    // A JPEG stays JPEG; a PNG picture writes PNG whatever it read.
    TMemoryStream jpeg;
    // JPEG has no alpha channel, so the half-transparent source is first turned into an opaque
    // RGB32 image.
    const QByteArray jpegBytes = WriteJpeg(TDib::FromQImage(source.convertToFormat(QImage::Format_RGB32)));
    jpeg.WriteBuffer(jpegBytes.constData(), jpegBytes.size());
    jpeg.SetPosition(0);
    TqeGPImage fromJpeg;
    fromJpeg.LoadFromStream(jpeg);
    EXPECT_FALSE(fromJpeg.IsAlphaUsed());
    TMemoryStream saved;
    fromJpeg.SaveToStream(saved);
    const QByteArray savedBytes(static_cast<const char*>(saved.Memory()), saved.GetSize());
    EXPECT_EQ(DetectImageFormat(savedBytes), wifJpeg);
    // The first load has read from this stream, so it goes back to 0 before the second picture
    // reads the same bytes.
    jpeg.SetPosition(0);
    TqePNGImage asPng;
    asPng.LoadFromStream(jpeg);
    TMemoryStream pngOut;
    asPng.SaveToStream(pngOut);
    EXPECT_EQ(DetectImageFormat(QByteArray(static_cast<const char*>(pngOut.Memory()), pngOut.GetSize())), wifPng);
    // Copies compare equal; empty pictures compare equal.
    const auto copy = image.Clone();
    EXPECT_TRUE(copy->Compare(&image));
    TqeGPImage empty1, empty2;
    EXPECT_TRUE(empty1.Compare(&empty2));
    EXPECT_FALSE(empty1.Compare(&image));
    // Scale takes a multiplier and a divisor: 6 * 3 / 2 = 9 and 4 * 3 / 2 = 6.
    image.Scale(3, 2);
    EXPECT_EQ(image.GetWidth(), 9);
    EXPECT_EQ(image.GetHeight(), 6);
}

TEST_F(GdiPlusClasses, ACopyOfABitmapPictureKeepsItsPixelsAndTheirAlpha)
{
    QImage source(4, 3, QImage::Format_RGB32);
    source.fill(QColor(10, 200, 30));
    source.setPixel(3, 2, qRgb(250, 0, 0));
    QByteArray bmp;
    QBuffer buffer(&bmp);
    source.save(&buffer, "BMP");
    TMemoryStream stream;
    stream.WriteBuffer(bmp.constData(), bmp.size());
    stream.SetPosition(0);
    TqeGPImage image;
    image.LoadFromStream(stream);
    ASSERT_EQ(image.GetImageDataFormat(), qeImageBitmap);
    // Enlarged, then painted over with see-through red.
    image.Resize(9, 7);
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(image.GetHandle(), &graphics), GpStatus::Ok);
    // Clearing stores the ARGB value instead of blending it: 0x80FF0000 leaves alpha 128 in a
    // picture that was loaded opaque.
    GdipGraphicsClear(graphics, 0x80FF0000);
    // The graphics is deleted before the bits are read, so the drawing is finished by then and the
    // handle does not leak if a later assertion ends the test.
    GdipDeleteGraphics(graphics);
    ASSERT_TRUE(image.IsAlphaUsed());
    TRGBColors expected;
    image.GetBitmapBits(expected);
    // Size and pixels now differ from the BMP that was loaded. A copy made by decoding that file
    // again would be 4 x 3 and opaque, so Assign has to carry over the current state.
    TqeGPImage copy;
    copy.Assign(&image);
    TRGBColors copied;
    copy.GetBitmapBits(copied);
    EXPECT_EQ(copy.GetWidth(), 9);
    EXPECT_EQ(copy.GetHeight(), 7);
    EXPECT_TRUE(copy.IsAlphaUsed());
    EXPECT_TRUE(copied == expected);
}

TEST_F(GdiPlusClasses, PicturesDrawBlendedAndSmoothlyScaled)
{
    QImage glyph(8, 8, QImage::Format_ARGB32);
    glyph.fill(QColor(0, 0, 0, 0));
    // Pixels 2 to 5 are opaque blue on a clear ground. Stretched by 4, the square covers 8 to 23,
    // which puts (16, 16) inside it and (1, 1) in the clear border.
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            glyph.setPixel(x, y, qRgba(0, 0, 255, 255));
    TMemoryStream stream;
    const QByteArray png = PngOf(glyph);
    stream.WriteBuffer(png.constData(), png.size());
    stream.SetPosition(0);
    TqeSmartImage image;
    image.LoadFromStream(stream);
    TBitmap target(32, 32);
    target.SetPixelFormat(pf32bit);
    target.GetCanvas()->FillSolidRect(Rect(0, 0, 32, 32), clWhite);
    image.StretchDraw(target.GetCanvas(), Rect(0, 0, 32, 32), 255);
    TCanvas& c = *target.GetCanvas();
    EXPECT_EQ(c.GetPixel(1, 1), clWhite);  // the clear border leaves the background
    EXPECT_EQ(c.GetPixel(16, 16), clBlue); // the middle is the glyph's
    // Smooth scaling: the edge of the square is a blend, neither white nor blue.
    bool blended = false;
    // Row 16 crosses the left edge of the square at x = 8. Columns 4 to 11 around it must hold at
    // least one mixed colour, which nearest-neighbour sampling would not give.
    for (int x = 4; x < 12; ++x) {
        const TColor p = c.GetPixel(x, 16);
        blended = blended || (p != clWhite && p != clBlue);
    }
    EXPECT_TRUE(blended);
}

// The blend road through GDI+ gives what the plain road gives, but for
// rounding.
TEST_F(GdiPlusClasses, AlphaBlendingThroughGdiPlusMatchesThePlainRoad)
{
    TqaBitmap32 glyph(16, 16, true);
    TRGBColors bits(256);
    // Pixel i has alpha i, so the 256 pixels run through the whole alpha range. The colours stay
    // at or below alpha, as premultiplied data needs: i = 200 gives blue 100, green 0, red 200.
    for (int i = 0; i < 256; ++i) {
        const uint8_t a = uint8_t(i);
        bits[size_t(i)] = TRGBQuad{uint8_t(a / 2), 0, a, a}; // premultiplied
    }
    WriteBitmapPixels(&glyph, bits, true);
    // Paints on a fresh white target per call, so both roads start from the same ground. Opacity
    // 200 scales the glyph once more: for i = 255 the blue 127 becomes about 100 and the white
    // behind adds 55, which makes about 155.
    const auto blended = [&](bool gdiPlus) {
        TqaBitmap32 target(16, 16, false);
        target.GetCanvas()->FillSolidRect(Rect(0, 0, 16, 16), clWhite);
        if (gdiPlus)
            GdiPlusAlphaBlend(*target.GetCanvas(), &glyph, Rect(0, 0, 16, 16), false, 200);
        else
            AlphaBlendDC(*target.GetCanvas(), *glyph.GetCanvas(), Rect(0, 0, 16, 16), Rect(0, 0, 16, 16), false, 200);
        TRGBColors out;
        ReadBitmapPixels(&target, out, true);
        return out;
    };
    const TRGBColors plain = blended(false), gdiPlus = blended(true);
    ASSERT_EQ(plain.size(), gdiPlus.size());
    // Blue, green and red may differ by up to 2; the reserved byte is not compared.
    for (size_t i = 0; i < plain.size(); ++i)
        for (const auto channel : {&TRGBQuad::rgbBlue, &TRGBQuad::rgbGreen, &TRGBQuad::rgbRed})
            EXPECT_NEAR(plain[i].*channel, gdiPlus[i].*channel, 2) << "pixel " << i;
}

} // namespace

TEST_F(GdiPlusClasses, CompositionsLayTheStretchedOverlayOverTheImage)
{
    const auto image = Framed();
    // A 5 x 5 green overlay, stretched over the 10 x 10 picture.
    const auto overlay = TqeGPImage::CreateFromBits(5, 5, TRGBColors(25, TRGBQuad{0, 255, 0, 255}), true);
    const TRGBQuad blue{255, 0, 0, 255}, green{0, 255, 0, 255}, nothing{0, 0, 0, 0};
    // For half the overlay, 128 / 255 of green gives 128 and the remaining 127 / 255 of blue gives
    // 127, and the result stays opaque. With the image at opacity 0 and no overlay the composition
    // is fully clear.
    const struct {
        const char* Name;
        TqeGPImage* Overlay;
        uint8_t OverlayAlpha, SourceAlpha;
        TRGBQuad Centre;
    } cases[] = {
        {"opaque overlay", overlay.get(), 255, 255, green},
        {"half the overlay", overlay.get(), 128, 255, TRGBQuad{127, 128, 0, 255}},
        {"invisible overlay", overlay.get(), 0, 255, blue},
        {"no overlay", nullptr, 255, 255, blue},
        {"invisible image, no overlay", nullptr, 255, 0, nothing},
    };
    for (const auto& c : cases) {
        const auto composition = image->MakeComposition(c.Overlay, c.OverlayAlpha, c.SourceAlpha);
        ASSERT_EQ(composition->GetClientRect(), Rect(0, 0, 10, 10)) << c.Name;
        TRGBColors bits;
        composition->GetBitmapBits(bits);
        ASSERT_EQ(bits.size(), 100u) << c.Name;
        // Row 5, column 5 lies away from the red edge, and a 5 x 5 overlay left unstretched in the
        // top-left corner would not reach it, so green here shows that the overlay was stretched.
        const TRGBQuad centre = bits[5 * 10 + 5];
        const auto near = [](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) <= 2; };
        EXPECT_TRUE(near(centre.rgbBlue, c.Centre.rgbBlue) && near(centre.rgbGreen, c.Centre.rgbGreen) &&
                    near(centre.rgbRed, c.Centre.rgbRed) && near(centre.rgbReserved, c.Centre.rgbReserved))
            << c.Name << ": " << int(centre.rgbBlue) << "," << int(centre.rgbGreen) << "," << int(centre.rgbRed)
            << "," << int(centre.rgbReserved);
    }
    // An empty picture composes to an empty one.
    TqeGPImage empty;
    EXPECT_TRUE(empty.MakeComposition(overlay.get(), 255)->GetEmpty());
}

TEST_F(GdiPlusClasses, PicturesLoadFromTheProgramsResourcesByName)
{
    QImage source(3, 5, QImage::Format_ARGB32);
    source.fill(QColor(200, 10, 30, 255));
    RegisterResource(QStringLiteral("GDIPLUS_TEST_PICTURE"), PngOf(source));
    TqeGPImage image;
    image.LoadFromResource(QStringLiteral("gdiplus_test_picture")); // names ignore case
    EXPECT_EQ(image.GetClientRect(), Rect(0, 0, 3, 5));
    EXPECT_EQ(image.GetImageDataFormat(), qeImagePng);
    // Should no exception come, ADD_FAILURE records that. The message must name the resource asked
    // for, and the load has to fail before it touches the picture, whose old size is checked again
    // afterwards.
    try {
        image.LoadFromResource(QStringLiteral("GDIPLUS_NO_SUCH_PICTURE"));
        ADD_FAILURE() << "a missing resource loaded";
    } catch (const EReadError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("GDIPLUS_NO_SUCH_PICTURE"))) << e.Message().toStdString();
    }
    EXPECT_EQ(image.GetClientRect(), Rect(0, 0, 3, 5)); // the picture it had stays
}

// The clipboard is reached through QGuiApplication, so an application object has to exist before
// this test runs.
TEST_F(GdiPlusClasses, PicturesGoToTheClipboardOnWhiteAndComeBackWithTheirAlpha)
{
    // 2 x 2 red, the top-left pixel transparent: on the clipboard it is white.
    TRGBColors bits(4, TRGBQuad{0, 0, 255, 255});
    bits[0] = TRGBQuad{0, 0, 0, 0};
    const auto image = TqeGPImage::CreateFromBits(2, 2, bits, true);
    image->SaveToClipboardFormat();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(2, 2));
    EXPECT_EQ(copied.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(copied.pixel(1, 1), qRgb(255, 0, 0));
    TqeGPImage pasted;
    // What comes back is the flattened picture: the transparent corner is now opaque white, hence
    // the first element {255, 255, 255, 255} below and no alpha in use.
    ASSERT_TRUE(pasted.LoadFromClipboardFormat());
    EXPECT_TRUE(pasted.Compare(
        TqeGPImage::CreateFromBits(
            2, 2, {{255, 255, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}}, true)
            .get()));
    EXPECT_FALSE(pasted.IsAlphaUsed());

    // An image with alpha that another program put there keeps it.
    QImage glyph(3, 1, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the three are set one by one: blue, clear, green.
    glyph.setPixel(0, 0, qRgba(0, 0, 255, 255));
    glyph.setPixel(1, 0, qRgba(0, 0, 0, 0));
    glyph.setPixel(2, 0, qRgba(0, 255, 0, 255));
    QGuiApplication::clipboard()->setImage(glyph);
    ASSERT_TRUE(pasted.LoadFromClipboardFormat());
    EXPECT_EQ(pasted.GetWidth(), 3);
    EXPECT_TRUE(pasted.IsAlphaUsed());
    TRGBColors colors;
    pasted.GetBitmapBits(colors);
    ASSERT_EQ(colors.size(), 3u);
    EXPECT_EQ(colors[0].rgbBlue, 255);
    EXPECT_EQ(colors[1].rgbReserved, 0);
    EXPECT_EQ(colors[2].rgbGreen, 255);

    // With no image there the picture stays as it was.
    QGuiApplication::clipboard()->setText(QStringLiteral("texto"));
    EXPECT_FALSE(pasted.LoadFromClipboardFormat());
    EXPECT_EQ(pasted.GetWidth(), 3);
}
