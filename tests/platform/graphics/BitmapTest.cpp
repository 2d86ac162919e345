/*
 * Checks what a TBitmap holds after an operation by reading its pixels back as a flat list of
 * colours. Many tests begin with Paint, which gives the bitmap a 4 x 2 TDib of known colours, then
 * change size, format, alpha or transparency and compare Pixels with a list worked out by hand.
 * The same pixels can be reached through GetDib, ScanLine and the canvas, so several tests write
 * by one of these and read by another. Changes are counted through OnChange.
 */
#include "platform/graphics/Bitmap.h"

#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/rtl/Exceptions.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// The order matters: index 4 is the bottom-left pixel once painted, so black is the automatic
// transparent colour. The channels are all 0 or 255, which 5- and 6-bit fields hold exactly.
constexpr TColor Colors[] = {clRed, clLime, clBlue, clWhite, clBlack, clYellow, clFuchsia, clAqua};

// A 4 x 2 bitmap of the eight colours above, row by row.
void Paint(TBitmap& bitmap)
{
    // The 24 bits chosen here are why a painted bitmap reports pf24bit until a test converts it.
    TDib dib(4, 2, 24);
    for (int i = 0; i < 8; ++i)
        dib.SetPixel(i % 4, i / 4, Colors[i]);
    bitmap.AssignDib(dib);
}

std::vector<TColor> Pixels(TBitmap& bitmap)
{
    std::vector<TColor> pixels;
    // Pixel (x, y) ends up at index y * width + x, so in a bitmap four wide index 5 is column 1 of
    // row 1.
    const TDib& dib = bitmap.GetDib();
    for (int32_t y = 0; y < dib.Height(); ++y)
        for (int32_t x = 0; x < dib.Width(); ++x)
            pixels.push_back(dib.Pixel(x, y));
    return pixels;
}

} // namespace

TEST(Bitmap, StartsEmptyInTheDeviceFormat)
{
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.GetEmpty());
    EXPECT_EQ(bitmap.GetPixelFormat(), pfDevice);
    EXPECT_EQ(bitmap.GetAlphaFormat(), afIgnored);
    EXPECT_EQ(bitmap.GetTransparentMode(), tmAuto);
    EXPECT_EQ(bitmap.GetTransparentColor(), clNone);
    EXPECT_FALSE(bitmap.GetTransparent());
    EXPECT_FALSE(bitmap.GetMonochrome());
    const TBitmap sized(10, 5);
    EXPECT_EQ(sized.GetWidth(), 10);
    EXPECT_EQ(sized.GetHeight(), 5);
    // The device format still has a definite depth when asked for its bits.
    EXPECT_EQ(PixelFormatBits(pfDevice), 32);
}

TEST(Bitmap, SetSizeKeepsTheSharedPixelsAndAnnouncesOnce)
{
    TBitmap bitmap;
    Paint(bitmap);
    int changes = 0;
    bitmap.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &bitmap);
        ++changes;
    };
    // The bitmap already is 4 x 2, so this call must not be announced.
    bitmap.SetSize(4, 2);
    EXPECT_EQ(changes, 0);
    // Both sides change but OnChange fires once. The old first row stays, the column gained at x 4
    // is black, and the second row is dropped.
    bitmap.SetSize(5, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(bitmap.GetModified());
    EXPECT_EQ(Pixels(bitmap), (std::vector<TColor>{clRed, clLime, clBlue, clWhite, clBlack}));
    // Set one after the other, the sides give 2 x 2: red and lime remain from the first row, and
    // the row added below is black.
    bitmap.SetWidth(2);
    bitmap.SetHeight(2);
    EXPECT_EQ(Pixels(bitmap), (std::vector<TColor>{clRed, clLime, clBlack, clBlack}));
    EXPECT_EQ(bitmap.GetPixelFormat(), pf24bit);
    EXPECT_THROW(bitmap.SetSize(-1, 3), EInvalidGraphicOperation);
}

// Shrunk in height and grown again, a bitmap keeps its pixel store: the
// rows it gets back are black, not what they held, and its canvas draws on
// the rows it has now.
TEST(Bitmap, RowsGrownBackAreBlackAndDrawnOn)
{
    // Runs the same steps with 32-bit and with 16-bit pixels, whose rows differ in size.
    for (TPixelFormat format : {pfDevice, pf16bit}) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(format);
        bitmap.SetSize(2, 3);
        TCanvas* canvas = bitmap.GetCanvas();
        canvas->GetBrush()->SetColor(clRed);
        canvas->FillRect(TRect(0, 0, 2, 3));
        bitmap.SetHeight(1);
        bitmap.SetHeight(3);
        EXPECT_EQ(Pixels(bitmap), (std::vector<TColor>{clRed, clRed, clBlack, clBlack, clBlack, clBlack})) << format;
        canvas = bitmap.GetCanvas();
        canvas->GetBrush()->SetColor(clBlue);
        // Right and bottom edges lie outside a rectangle, so this one covers row 2 alone. Row 1
        // must stay black.
        canvas->FillRect(TRect(0, 2, 2, 3));
        EXPECT_EQ(Pixels(bitmap), (std::vector<TColor>{clRed, clRed, clBlack, clBlack, clBlue, clBlue})) << format;
    }
}

TEST(Bitmap, PixelFormatsConvertThePixels)
{
    struct Case {
        TPixelFormat Format;
        int BitCount;
        std::vector<TColor> Expected;
    };
    // The formats that expect this list can hold all eight colours without loss.
    const std::vector<TColor> all(std::begin(Colors), std::end(Colors));
    // Each pixel takes the nearest palette colour.
    const std::vector<TColor> blackAndWhite = {clBlack, clBlack, clBlack, clWhite, clBlack, clWhite, clWhite, clWhite};
    // Yellow lies 255 from white and about 361 from black, so it turns white; red is the other way
    // round and turns black. Note that pf15bit is stored in 16 bits, and that only depths up to 8
    // come with a palette.
    const Case cases[] = {
        {pf1bit, 1, blackAndWhite}, {pf4bit, 4, all},  {pf8bit, 8, all},     {pf15bit, 16, all},
        {pf16bit, 16, all},         {pf24bit, 24, all}, {pf32bit, 32, all}, {pfDevice, 32, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GetEnumName(c.Format).toStdString());
        TBitmap bitmap;
        Paint(bitmap);
        bitmap.SetPixelFormat(c.Format);
        EXPECT_EQ(bitmap.GetPixelFormat(), c.Format);
        EXPECT_EQ(bitmap.GetDib().BitCount(), c.BitCount);
        EXPECT_EQ(Pixels(bitmap), c.Expected);
        EXPECT_EQ(bitmap.GetPalette().empty(), c.BitCount > 8);
    }
    TBitmap bitmap;
    Paint(bitmap);
    bitmap.SetPixelFormat(pf16bit);
    EXPECT_EQ(bitmap.GetDib().Masks(), DibMasks565);
    // Converted to 32 bits the pixels carry alpha 0, as the platform gives them.
    bitmap.SetPixelFormat(pf32bit);
    // Byte 3 follows the blue, green and red bytes of the first pixel.
    EXPECT_EQ(bitmap.ScanLine(0)[3], 0);
    EXPECT_THROW(bitmap.SetPixelFormat(pfCustom), EInvalidGraphicOperation);

    // An indexed bitmap keeps its palette when it fits the new depth.
    bitmap.SetPixelFormat(pf4bit);
    // Sixteen entries fill a 4-bit palette. The step to 8 bits keeps just these sixteen and does
    // not extend them to 256.
    std::vector<TRGBQuad> palette(16, TRGBQuad{0, 0, 0, 0});
    palette[1] = {10, 20, 30, 0};
    bitmap.SetPalette(palette);
    bitmap.SetPixelFormat(pf8bit);
    EXPECT_EQ(bitmap.GetPalette().size(), 16u);
    EXPECT_EQ(bitmap.GetPalette()[1], (TRGBQuad{10, 20, 30, 0}));
}

TEST(Bitmap, MonochromeIsOneBit)
{
    TBitmap bitmap;
    Paint(bitmap);
    bitmap.SetMonochrome(true);
    EXPECT_TRUE(bitmap.GetMonochrome());
    EXPECT_EQ(bitmap.GetPixelFormat(), pf1bit);
    // Leaving monochrome leads to pfDevice, not back to the 24 bits from before, and the colours
    // are lost: lime at index 1 stays black, yellow at index 5 stays white.
    bitmap.SetMonochrome(false);
    EXPECT_EQ(bitmap.GetPixelFormat(), pfDevice);
    EXPECT_EQ(Pixels(bitmap)[1], clBlack);
    EXPECT_EQ(Pixels(bitmap)[5], clWhite);
}

TEST(Bitmap, ScanLinesRunTopDownInThePixelLayout)
{
    TBitmap bitmap;
    Paint(bitmap);
    bitmap.SetPixelFormat(pf32bit);
    uint8_t* top = bitmap.ScanLine(0);
    EXPECT_EQ(top[2], 0xFF); // red of the first pixel, blue-green-red order
    EXPECT_EQ(top[0], 0x00);
    bitmap.ScanLine(1)[0] = 0x80; // blue of the black pixel
    // TColor holds blue in its third byte, so a blue of 0x80 reads as 0x800000. Index 4 is column
    // 0 of row 1.
    EXPECT_EQ(Pixels(bitmap)[4], TColor(0x800000));
    // With two rows, only 0 and 1 are valid.
    EXPECT_THROW(bitmap.ScanLine(2), EInvalidGraphicOperation);
    EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphicOperation);
}

TEST(Bitmap, TransparentColorIsTheBottomLeftPixelUntilFixed)
{
    TBitmap bitmap;
    Paint(bitmap);
    EXPECT_EQ(bitmap.GetTransparentColor(), clBlack);
    // Setting a colour also fixes the mode, and a system colour reads back as its RGB value.
    // Setting clDefault hands the choice back to the bottom-left pixel.
    bitmap.SetTransparentColor(clBtnFace);
    EXPECT_EQ(bitmap.GetTransparentMode(), tmFixed);
    EXPECT_EQ(bitmap.GetTransparentColor(), ColorToRGB(clBtnFace));
    bitmap.SetTransparentColor(clDefault);
    EXPECT_EQ(bitmap.GetTransparentMode(), tmAuto);
    // Fixing the mode keeps the colour that was automatic.
    bitmap.SetTransparentMode(tmFixed);
    TDib dib(1, 1, 24);
    dib.SetPixel(0, 0, clRed);
    bitmap.AssignDib(dib);
    EXPECT_EQ(bitmap.GetTransparentColor(), clBlack);
    // The new bitmap is a single red pixel, yet the fixed black holds until the mode is automatic
    // again.
    bitmap.SetTransparentMode(tmAuto);
    EXPECT_EQ(bitmap.GetTransparentColor(), clRed);
}

TEST(Bitmap, MaskMarksTheColourWhite)
{
    TBitmap bitmap;
    Paint(bitmap);
    // Mask replaces the bitmap's own pixels: blue, at index 2, turns white and the other seven
    // turn black.
    bitmap.Mask(clBlue);
    EXPECT_EQ(bitmap.GetPixelFormat(), pf1bit);
    EXPECT_EQ(Pixels(bitmap), (std::vector<TColor>{clBlack, clBlack, clWhite, clBlack, clBlack, clBlack, clBlack,
                                                   clBlack}));
}

TEST(Bitmap, AlphaFormatPremultipliesAndBack)
{
    TDib dib(2, 1, 32);
    dib.SetPixelArgb(0, 0, 0x80FF8040);
    dib.SetPixelArgb(1, 0, 0x00FFFFFF);
    TBitmap bitmap;
    bitmap.AssignDib(dib, afDefined);
    // Channels are scaled by alpha / 255: with alpha 0x80, 0xFF becomes 0x80, 0x80 becomes 0x40
    // and 0x40 becomes 0x20. A pixel of alpha 0 becomes 0 and its colour cannot be recovered.
    bitmap.SetAlphaFormat(afPremultiplied);
    EXPECT_EQ(bitmap.GetDib().PixelArgb(0, 0), 0x80804020u);
    EXPECT_EQ(bitmap.GetDib().PixelArgb(1, 0), 0u);
    // The way back must round: 0x40 * 255 / 128 is 127.5, which has to give 0x80 again.
    bitmap.SetAlphaFormat(afDefined);
    EXPECT_EQ(bitmap.GetDib().PixelArgb(0, 0), 0x80FF8040u);
    // Ignoring alpha leaves the stored bytes as they are.
    bitmap.SetAlphaFormat(afIgnored);
    EXPECT_EQ(bitmap.GetDib().PixelArgb(0, 0), 0x80FF8040u);
}

TEST(Bitmap, StreamsAsBitmapFilesAndSizedData)
{
    TBitmap bitmap;
    Paint(bitmap);
    TBytesStream file;
    bitmap.SaveToStream(file);
    EXPECT_EQ(file.GetBytes(), WriteBmp(bitmap.GetDib()));
    // Saving leaves the position after the data, so the stream is rewound before loading.
    file.SetPosition(0);
    TBitmap loaded;
    loaded.LoadFromStream(file);
    EXPECT_EQ(loaded.GetPixelFormat(), pf24bit);
    EXPECT_EQ(Pixels(loaded), Pixels(bitmap));

    // The data property: a 32-bit length, then the file.
    struct Case {
        int Size;
        TPixelFormat Format;
        int64_t Bytes;
    };
    // For 16 x 16 at 32 bits: 4 for the length, 14 and 40 for the headers, 1024 for the pixels,
    // 1082 in all. At 1 bit there are 8 more for the two palette entries, and rows are padded to
    // four bytes, so 24 x 24 gives 66 + 24 * 4 = 162. An empty bitmap writes only its length.
    const Case cases[] = {{16, pf32bit, 1082}, {24, pf32bit, 2362}, {32, pf32bit, 4154}, {48, pf32bit, 9274},
                          {26, pf32bit, 2762}, {32, pf1bit, 194},   {24, pf1bit, 162},   {0, pfDevice, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Size);
        TBitmap sized(c.Size, c.Size);
        sized.SetPixelFormat(c.Format);
        TBytesStream data;
        sized.WriteData(data);
        EXPECT_EQ(data.GetSize(), c.Bytes);
        data.SetPosition(0);
        TBitmap read;
        read.ReadData(data);
        EXPECT_EQ(read.GetWidth(), c.Size);
        // Reading must consume the whole block and no more, or whatever follows it in a stream
        // would be read from the wrong place.
        EXPECT_EQ(data.GetPosition(), c.Bytes);
    }
    // The length of 8 matches the bytes present and they start with BM, but a bitmap file header
    // alone takes 14. The explicit 12 is needed because the literal contains zero bytes.
    TBytesStream garbage(QByteArray("\x08\0\0\0BMxxxxxx", 12));
    EXPECT_THROW(loaded.ReadData(garbage), EInvalidGraphic);
}

TEST(Bitmap, AssignCopiesBitmapsAndConvertsImages)
{
    TBitmap source;
    Paint(source);
    source.SetPixelFormat(pf8bit);
    source.SetTransparentColor(clLime);
    source.SetTransparent(true);
    TBitmap copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.GetPixelFormat(), pf8bit);
    EXPECT_EQ(copy.GetTransparentColor(), clLime);
    EXPECT_TRUE(copy.GetTransparent());
    EXPECT_EQ(Pixels(copy), Pixels(source));
    // The copy must not follow its source: it stays four wide when the source shrinks.
    source.SetSize(1, 1);
    EXPECT_EQ(copy.GetWidth(), 4);

    // Images give their pixels, with alpha when they have it.
    TDib rgba(2, 2, 32);
    rgba.SetPixelArgb(1, 1, 0x80FF0000);
    TBitmap alpha;
    alpha.AssignDib(rgba, afDefined);
    TPngImage png;
    png.Assign(&alpha);
    TBitmap fromPng;
    fromPng.Assign(&png);
    EXPECT_EQ(fromPng.GetPixelFormat(), pf32bit);
    EXPECT_EQ(fromPng.GetAlphaFormat(), afDefined);
    EXPECT_EQ(fromPng.GetDib().PixelArgb(1, 1), 0x80FF0000u);
    // Both objects are reused, so an opaque image must also clear the alpha format left by the one
    // before.
    png.Assign(&source);
    fromPng.Assign(&png);
    EXPECT_EQ(fromPng.GetPixelFormat(), pf24bit);
    EXPECT_EQ(fromPng.GetAlphaFormat(), afIgnored);

    // Assigning null empties the bitmap, while an object that is no image is refused as a failed
    // conversion.
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.GetEmpty());
    TFont font;
    EXPECT_THROW(copy.Assign(&font), EConvertError);
}

TEST(Bitmap, CanvasDrawsOnThePixelsOfEveryFormat)
{
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfDevice}) {
        SCOPED_TRACE(GetEnumName(format).toStdString());
        TBitmap bitmap(4, 2);
        bitmap.SetPixelFormat(format);
        int changes = 0;
        bitmap.OnChange = [&](TObject*) { ++changes; };
        TCanvas* canvas = bitmap.GetCanvas();
        // White and black are exact in every format tested, 1 bit included, so one expected list
        // serves them all.
        canvas->GetBrush()->SetColor(clWhite);
        canvas->FillRect(TRect{1, 0, 3, 1});
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(Pixels(bitmap), (std::vector<TColor>{clBlack, clWhite, clWhite, clBlack, clBlack, clBlack, clBlack,
                                                       clBlack}));

        // Rows written through ScanLine reach the canvas.
        std::memcpy(bitmap.ScanLine(1), bitmap.ScanLine(0), size_t(bitmap.GetDib().Stride()));
        // Row 1 is now a full copy of row 0, so the canvas must see its white pixel at x 1.
        EXPECT_EQ(bitmap.GetCanvas()->GetPixel(1, 1), clWhite);

        // The canvas stays with the bitmap through new sizes and formats.
        bitmap.SetSize(5, 2);
        // This is the pointer fetched before the resize, drawing in a column that did not exist
        // then.
        canvas->SetPixel(4, 1, clWhite);
        EXPECT_EQ(bitmap.GetDib().Pixel(4, 1), clWhite);
        // The new format differs from the current one in each round, so a conversion takes place
        // every time.
        bitmap.SetPixelFormat(format == pf24bit ? pf8bit : pf24bit);
        canvas->SetPixel(0, 0, clWhite);
        EXPECT_EQ(bitmap.GetDib().Pixel(0, 0), clWhite);
        EXPECT_EQ(bitmap.GetDib().Pixel(1, 1), clWhite);
    }
    TBitmap empty;
    // Drawing on an empty bitmap has no effect: it neither fails nor gives the bitmap a size.
    empty.GetCanvas()->FillRect(TRect{0, 0, 5, 5});
    EXPECT_TRUE(empty.GetEmpty());
}

TEST(Bitmap, DrawsOpaqueTransparentOrBlended)
{
    TDib dib(2, 1, 32);
    dib.SetPixelArgb(0, 0, 0x80FF0000);
    dib.SetPixelArgb(1, 0, 0xFF00FF00);
    struct Case {
        const char* Name;
        TAlphaFormat Alpha;
        bool Transparent;
        TRect Rect;
        std::vector<TColor> Expected;
    };
    // Over white, red with alpha 128 leaves green and blue at 255 * 127 / 255 = 127 and red at
    // 255. The stretched case doubles each pixel, and the transparent one leaves the target white
    // where the source is lime.
    const Case cases[] = {
        {"opaque", afIgnored, false, {0, 0, 2, 1}, {clRed, clLime, clWhite, clWhite}},
        {"stretched", afIgnored, false, {0, 0, 4, 1}, {clRed, clRed, clLime, clLime}},
        {"transparent", afIgnored, true, {1, 0, 3, 1}, {clWhite, clRed, clWhite, clWhite}},
        {"blended", afDefined, false, {0, 0, 2, 1}, {RGB(255, 127, 127), clLime, clWhite, clWhite}},
        {"premultiplied", afPremultiplied, false, {2, 0, 4, 1}, {clWhite, clWhite, RGB(255, 127, 127), clLime}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap source;
        // Pixels meant as premultiplied go in as plain alpha and are converted by SetAlphaFormat
        // below; passing afPremultiplied here would label unconverted values as premultiplied.
        source.AssignDib(dib, c.Alpha == afPremultiplied ? afDefined : c.Alpha);
        source.SetAlphaFormat(c.Alpha);
        source.SetTransparent(c.Transparent);
        // The colour is set in every case, so the opaque ones also show that lime is drawn as long
        // as the transparent flag is off.
        source.SetTransparentColor(clLime);
        TBitmap target(4, 1);
        // The default brush fills the target with white, which shows apart from the black of a new
        // bitmap.
        target.GetCanvas()->FillRect(TRect{0, 0, 4, 1});
        source.Draw(*target.GetCanvas(), c.Rect);
        EXPECT_EQ(Pixels(target), c.Expected);
    }
}
