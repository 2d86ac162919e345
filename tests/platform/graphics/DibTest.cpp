/*
 * Checks TDib, a bitmap held in memory, from its byte layout up to its exchange formats. The tests
 * write raw pixels, decode them through the palette or the channel masks, and compare whole-image
 * operations with the same work done pixel by pixel. Images then travel through QImage and through
 * the packed form and back, where either raw values or decoded ARGB colours must survive.
 * FillPattern supplies the content and ExpectSamePixels the comparison of colours, which also
 * works between different bit depths.
 */
#include "platform/graphics/Dib.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Fills every pixel with a value derived from its position, masked to the
// pixel width, so each format gets a distinctive, reproducible pattern.
void FillPattern(TDib& dib)
{
    // Shifting a 32-bit one by 32 is undefined, so that depth gets its mask directly. For 4 bits
    // the other branch gives 16 - 1 = 0xF.
    const uint32_t mask = dib.BitCount() == 32 ? 0xFFFFFFFFu : (1u << dib.BitCount()) - 1;
    for (int32_t y = 0; y < dib.Height(); ++y)
        for (int32_t x = 0; x < dib.Width(); ++x)
            dib.SetRawPixel(x, y, (uint32_t(x) * 0x9E3779B1u + uint32_t(y) * 0x85EBCA77u) & mask);
}

// Compares decoded colours, not stored bits, so a 4-bit image can equal its 8-bit copy. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void ExpectSamePixels(const TDib& actual, const TDib& expected)
{
    ASSERT_EQ(actual.Width(), expected.Width());
    ASSERT_EQ(actual.Height(), expected.Height());
    for (int32_t y = 0; y < expected.Height(); ++y)
        for (int32_t x = 0; x < expected.Width(); ++x)
            ASSERT_EQ(actual.PixelArgb(x, y), expected.PixelArgb(x, y)) << "at " << x << "," << y;
}

// The pointer is valid only while the byte array lives and stays unchanged. A temporary argument
// lasts until the end of the full expression that makes the call.
const uint8_t* Bytes(const QByteArray& bytes)
{
    return reinterpret_cast<const uint8_t*>(bytes.constData());
}

} // namespace

TEST(Dib, LayoutFollowsTheWindowsStrideRule)
{
    struct Case {
        int32_t width;
        int bitCount;
        int32_t stride;
    };
    // A row is rounded up to whole 32-bit units: (width * bits + 31) / 32 * 4 bytes. Width 33 at 1
    // bit gives 64 / 32 * 4 = 8, and width 5 at 24 bits gives 151 / 32 = 4 units, or 16 bytes.
    const Case cases[] = {{1, 1, 4},  {32, 1, 4}, {33, 1, 8},  {7, 4, 4},   {9, 4, 8}, {5, 8, 8},
                          {3, 16, 8}, {1, 24, 4}, {5, 24, 16}, {3, 32, 12}, {0, 24, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.bitCount);
        TDib dib(c.width, 2, c.bitCount);
        EXPECT_EQ(dib.Stride(), c.stride);
        if (c.width > 0) {
            // The difference is positive, so rows lie top-down in memory, although the packed form
            // writes them bottom-up.
            EXPECT_EQ(dib.ScanLine(1) - dib.ScanLine(0), c.stride);
        }
    }
    const TDib mono(2, 2, 1);
    ASSERT_EQ(mono.Palette().size(), 2u);
    EXPECT_EQ(mono.Palette()[1], (TRGBQuad{255, 255, 255, 0}));
    EXPECT_EQ(TDib(2, 2, 4).Palette()[15], (TRGBQuad{255, 255, 255, 0}));
    EXPECT_EQ(TDib(2, 2, 16).Masks(), DibMasks555);
    EXPECT_EQ(TDib(2, 2, 32).Masks(), DibMasksBgra);
    EXPECT_TRUE(TDib().Empty());
}

TEST(Dib, RejectsBadShapesAndOutOfRangeAccess)
{
    EXPECT_THROW(TDib(1, 1, 2), EInvalidGraphicOperation);
    EXPECT_THROW(TDib(-1, 1, 8), EInvalidGraphicOperation);
    // At 8 bits this image needs only about 70 KB, so it is the side length that is refused. The
    // next one would take 30000 * 30000 * 4 = 3.6 billion bytes, more than a signed 32-bit size
    // can hold.
    EXPECT_THROW(TDib(70000, 1, 8), EOutOfResources);
    EXPECT_THROW(TDib(30000, 30000, 32), EOutOfResources);
    TDib dib(3, 2, 8);
    EXPECT_THROW(dib.ScanLine(2), EInvalidGraphicOperation);
    EXPECT_THROW(dib.ScanLine(-1), EInvalidGraphicOperation);
    EXPECT_THROW(dib.PixelArgb(3, 0), EInvalidGraphicOperation);
    EXPECT_THROW(dib.SetPixel(0, 2, clRed), EInvalidGraphicOperation);
    // 257 entries are one more than an 8-bit index can reach. An empty palette is refused as well.
    EXPECT_THROW(dib.SetPalette(std::vector<TRGBQuad>(257)), EInvalidGraphicOperation);
    EXPECT_THROW(dib.SetPalette({}), EInvalidGraphicOperation);
    EXPECT_THROW(dib.SetMasks(DibMasks565), EInvalidGraphicOperation);
    TDib deep(1, 1, 16);
    // 0x10000 lies outside a 16-bit pixel, and 0x0505 on the next line has gaps between its bits,
    // while a channel must be one contiguous run.
    EXPECT_THROW(deep.SetMasks({0x10000, 0, 0, 0}), EInvalidGraphicOperation);
    EXPECT_THROW(deep.SetMasks({0x0505, 0, 0, 0}), EInvalidGraphicOperation);
    // EXPECT_THROW can't look at the message, so the exception is caught by hand. FAIL covers the
    // case where nothing is thrown.
    try {
        dib.ScanLine(5);
        FAIL();
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("TDib.ScanLine: "))) << e.what();
    }
}

TEST(Dib, RawPixelsPackIntoTheScanLineBytes)
{
    struct Case {
        int bitCount;
        int32_t x;
        uint32_t value;
        std::vector<uint8_t> row; // the first bytes of row 0 afterwards
    };
    // Below 8 bits the leftmost pixel takes the highest bits: x = 9 at 1 bit is the second bit of
    // byte 1, 0x40, and x = 3 at 4 bits is the low half of byte 1. Wider pixels are stored low
    // byte first.
    const std::vector<Case> cases = {
        {1, 0, 1, {0x80, 0x00}},
        {1, 9, 1, {0x00, 0x40}},
        {4, 0, 0xA, {0xA0, 0x00}},
        {4, 3, 0x5, {0x00, 0x05}},
        {8, 1, 0xC3, {0x00, 0xC3}},
        {16, 1, 0xBEEF, {0, 0, 0xEF, 0xBE}},
        {24, 1, 0x123456, {0, 0, 0, 0x56, 0x34, 0x12}},
        {32, 0, 0x80FF0102, {0x02, 0x01, 0xFF, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitCount << " bits at " << c.x);
        TDib dib(12, 2, c.bitCount);
        dib.SetRawPixel(c.x, 0, c.value);
        EXPECT_EQ(dib.RawPixel(c.x, 0), c.value);
        EXPECT_EQ(std::vector<uint8_t>(dib.ScanLine(0), dib.ScanLine(0) + c.row.size()), c.row);
        // The same column one row down must stay zero, which shows that the write kept to its own
        // row.
        EXPECT_EQ(dib.RawPixel(c.x, 1), 0u);
    }
}

TEST(Dib, MasksDecodeAndEncodeChannels)
{
    struct Case {
        int bitCount;
        TDibMasks masks;
        uint32_t raw;
        uint32_t argb;
    };
    // Short fields widen to 8 bits by repeating their top bits: in 0x8410 a 5-bit 16 becomes 128 +
    // 4 = 0x84 and the 6-bit 32 becomes 128 + 2 = 0x82. Without an alpha mask the pixel reads as
    // opaque and unmasked bits are ignored, as with the 0x99 in 0x99332211.
    const std::vector<Case> cases = {
        {16, DibMasks565, 0xF800, 0xFFFF0000},
        {16, DibMasks565, 0x07E0, 0xFF00FF00},
        {16, DibMasks565, 0x8410, 0xFF848284}, // mid fields repeat their top bits
        {16, DibMasks555, 0x7C00, 0xFFFF0000},
        {16, DibMasks555, 0x4210, 0xFF848484},
        {16, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0x8F10, 0x88FF1100},
        {16, {0x7C00, 0x03E0, 0x001F, 0x8000}, 0x001F, 0x000000FF},
        {32, DibMasksBgra, 0x40112233, 0x40112233},
        {32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, 0x99332211, 0xFF112233},
        {32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, 0xFFF003FF, 0xFFFF00FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.raw);
        TDib dib(1, 1, c.bitCount);
        dib.SetMasks(c.masks);
        dib.SetRawPixel(0, 0, c.raw);
        EXPECT_EQ(dib.PixelArgb(0, 0), c.argb);
        dib.SetPixelArgb(0, 0, c.argb);
        // The decoded colour is compared because the raw value may differ: bits outside the masks
        // have no place in the ARGB value and can't be restored from it.
        EXPECT_EQ(dib.PixelArgb(0, 0), c.argb) << "encoding the decoded colour must keep it";
    }
}

TEST(Dib, WholeImageConversionsMatchThePixelOnes)
{
    struct Layout {
        int bitCount;
        TDibMasks masks;
    };
    const std::vector<Layout> layouts = {
        {4, {}},
        {8, {}},
        {16, DibMasks555},
        {16, DibMasks565},
        {16, {0x0F00, 0x00F0, 0x000F, 0xF000}},
        {16, {0xFFF0, 0x000C, 0x0003, 0}}, // a field wider than a byte keeps its top bits
        {16, {0x00FF, 0, 0xFF00, 0}},      // a channel without a mask reads 0
        {24, {}},
        {32, DibMasksBgra},
        {32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}},
    };
    // The buffer stride counts pixels, not bytes. The three extra per row hold a marker value that
    // shows up writes past the image width.
    constexpr int32_t width = 37, height = 5, stride = width + 3;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(testing::Message() << layout.bitCount << " bits, red " << std::hex << layout.masks.Red);
        TDib dib(width, height, layout.bitCount);
        if (layout.bitCount == 16 || layout.bitCount == 32)
            dib.SetMasks(layout.masks);
        if (dib.Indexed()) {
            std::vector<TRGBQuad> palette;
            // The green value 255 - i differs for every index, so no two entries are equal even
            // where i * 7 or i * 13 wraps in its byte.
            for (int i = 0; i < (1 << layout.bitCount); ++i)
                palette.push_back({uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 13), 0});
            dib.SetPalette(palette);
        }
        FillPattern(dib);
        std::vector<uint32_t> argb(size_t(stride) * height, 0x12345678u);
        // The last argument is ORed into each pixel read, which here forces full alpha whatever
        // the masks decode to.
        dib.ReadArgb(argb.data(), stride, 0xFF000000u);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x)
                ASSERT_EQ(argb[size_t(y) * stride + x], dib.PixelArgb(x, y) | 0xFF000000u) << x << "," << y;
            EXPECT_EQ(argb[size_t(y) * stride + width], 0x12345678u) << "past the row stays as it was";
        }

        // The new pattern also varies the alpha byte, so formats with an alpha mask have something
        // to encode.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                argb[size_t(y) * stride + x] = uint32_t(x) * 0x01030507u + uint32_t(y) * 0x40302010u;
        // Both copies start from the same image and receive the same colours, one by rows and one
        // by pixels. Comparing raw values then also catches a different choice of palette index.
        TDib rows = dib, pixels = dib;
        rows.WriteArgb(argb.data(), stride, 0x01000000u);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                pixels.SetPixelArgb(x, y, argb[size_t(y) * stride + x] | 0x01000000u);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                ASSERT_EQ(rows.RawPixel(x, y), pixels.RawPixel(x, y)) << x << "," << y;
    }
}

TEST(Dib, ColoursMapToPalettesAndClearAlpha)
{
    TDib indexed(2, 1, 8);
    indexed.SetPalette({{0, 0, 0, 0}, {0, 0, 200, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}});
    // The nearest entry wins: (255, 0, 0) differs by 5 and 10, while (200, 0, 0) differs by 50 and
    // 10, so index 2 is stored.
    indexed.SetPixel(0, 0, RGB(250, 10, 0));
    EXPECT_EQ(indexed.RawPixel(0, 0), 2u);
    indexed.SetPixel(1, 0, clBtnFace); // resolved to F0F0F0 first
    EXPECT_EQ(indexed.RawPixel(1, 0), 3u);
    EXPECT_EQ(indexed.Pixel(0, 0), clRed);
    // A raw write isn't checked against the palette length. Index 200 with four entries decodes as
    // opaque black.
    indexed.SetRawPixel(0, 0, 200); // beyond the palette
    EXPECT_EQ(indexed.PixelArgb(0, 0), 0xFF000000u);

    TDib deep(1, 1, 32);
    deep.SetPixel(0, 0, RGB(1, 2, 3));
    // Setting a TColor stores alpha 0, whereas the 24-bit case below has no room for alpha and
    // reads back as opaque.
    EXPECT_EQ(deep.RawPixel(0, 0), 0x00010203u);
    EXPECT_EQ(deep.Pixel(0, 0), RGB(1, 2, 3));
    TDib true24(1, 1, 24);
    true24.SetPixelArgb(0, 0, 0x12345678);
    EXPECT_EQ(true24.PixelArgb(0, 0), 0xFF345678u);
}

TEST(Dib, QImageConversionKeepsEveryPixel)
{
    for (int bitCount : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bitCount);
        TDib dib(37, 5, bitCount);
        if (bitCount == 16)
            dib.SetMasks(DibMasks565);
        FillPattern(dib);
        // The two resolutions differ so that swapping the axes would be noticed.
        dib.SetXPelsPerMeter(3780);
        dib.SetYPelsPerMeter(2835);
        for (TDibAlpha alpha : {TDibAlpha::Ignored, TDibAlpha::Straight}) {
            const QImage image = dib.ToQImage(alpha);
            ASSERT_EQ(image.size(), QSize(37, 5));
            EXPECT_EQ(image.dotsPerMeterY(), 2835);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 37; ++x) {
                    const uint32_t expected =
                        dib.PixelArgb(x, y) | (alpha == TDibAlpha::Ignored ? 0xFF000000u : 0);
                    ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
                }
        }
        const TDib back = TDib::FromQImage(dib.ToQImage(TDibAlpha::Straight));
        // QImage has no 4-bit format, so those images come back as 8-bit ones, and 16 and 24 bits
        // come back as 32. That is why decoded colours are compared next.
        EXPECT_EQ(back.BitCount(), bitCount == 1 ? 1 : bitCount <= 8 ? 8 : 32);
        EXPECT_EQ(back.XPelsPerMeter(), 3780);
        ExpectSamePixels(back, dib);
    }
}

TEST(Dib, QImageAlphaFormsKeepTheBytes)
{
    TDib dib(2, 1, 32);
    dib.SetRawPixel(0, 0, 0x80402010); // premultiplied half-transparent
    dib.SetRawPixel(1, 0, 0x00000000);
    const QImage premultiplied = dib.ToQImage(TDibAlpha::Premultiplied);
    EXPECT_EQ(premultiplied.format(), QImage::Format_ARGB32_Premultiplied);
    // The bytes are read straight from the scan line, since QImage::pixel would convert the
    // premultiplied colour first.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(premultiplied.constScanLine(0))[0], 0x80402010u);
    EXPECT_EQ(TDib::FromQImage(premultiplied).RawPixel(0, 0), 0x80402010u);
    EXPECT_EQ(dib.ToQImage(TDibAlpha::Ignored).format(), QImage::Format_RGB32);

    QImage rgb888(1, 1, QImage::Format_RGB888);
    rgb888.setPixel(0, 0, qRgb(10, 20, 30));
    EXPECT_EQ(TDib::FromQImage(rgb888).PixelArgb(0, 0), 0xFF0A141Eu);
    QImage lsb(9, 1, QImage::Format_MonoLSB);
    lsb.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0)});
    lsb.fill(0);
    // In this format pixel 8 is the lowest bit of the second byte, while TDib keeps its first
    // pixel in the highest bit, so importing has to reverse the bit order.
    lsb.setPixel(8, 0, 1);
    const TDib mono = TDib::FromQImage(lsb);
    EXPECT_EQ(mono.BitCount(), 1);
    EXPECT_EQ(mono.PixelArgb(8, 0), 0xFFFF0000u);
    EXPECT_EQ(mono.PixelArgb(7, 0), 0xFF000000u);
    EXPECT_TRUE(TDib::FromQImage(QImage()).Empty());
    EXPECT_TRUE(TDib().ToQImage().isNull());
}

TEST(Dib, PackedFormRoundTrips)
{
    struct Case {
        int bitCount;
        size_t paletteSize;
        TDibMasks masks;
    };
    const std::vector<Case> cases = {{1, 2, {}},           {4, 16, {}}, {4, 5, {}},
                                     {8, 256, {}},         {8, 3, {}},  {16, 0, DibMasks565},
                                     {16, 0, DibMasks555}, {24, 0, {}}, {32, 0, DibMasksBgra}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitCount << " bits, " << c.paletteSize << " colours");
        TDib dib(13, 7, c.bitCount);
        if (c.paletteSize) {
            std::vector<TRGBQuad> palette(c.paletteSize);
            for (size_t i = 0; i < palette.size(); ++i)
                palette[i] = {uint8_t(i * 7), uint8_t(i * 13), uint8_t(255 - i), 0};
            dib.SetPalette(palette);
        } else if (c.bitCount == 16) {
            dib.SetMasks(c.masks);
        }
        // With a short palette the pattern also stores indexes beyond its end. They must survive
        // as raw values, and they decode to black on both sides.
        FillPattern(dib);
        dib.SetXPelsPerMeter(1234);
        dib.SetYPelsPerMeter(-5);
        const QByteArray packed = dib.ToPacked();
        // A 40-byte header, 4 bytes per colour, three 4-byte masks at 16 bits, then the rows. With
        // 8 bits and 3 colours that is 40 + 12 + 16 * 7 = 164 bytes.
        EXPECT_EQ(size_t(packed.size()),
                  40 + 4 * c.paletteSize + (c.bitCount == 16 ? 12 : 0) + size_t(dib.Stride()) * 7);
        size_t consumed = 0;
        // The eight extra bytes check that reading stops at the image's own end and reports that
        // length, not the length of the buffer.
        const TDib back = TDib::FromPacked(Bytes(packed + "trailing"), size_t(packed.size()) + 8, &consumed);
        EXPECT_EQ(consumed, size_t(packed.size()));
        EXPECT_EQ(back.BitCount(), c.bitCount);
        EXPECT_EQ(back.Palette(), dib.Palette());
        EXPECT_EQ(back.Masks(), dib.Masks());
        EXPECT_EQ(back.XPelsPerMeter(), 1234);
        EXPECT_EQ(back.YPelsPerMeter(), -5);
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 13; ++x)
                ASSERT_EQ(back.RawPixel(x, y), dib.RawPixel(x, y));
        // The header with its colours and the pixel rows can also be passed as two separate
        // blocks, which must describe the same image.
        const QByteArray info = dib.PackedInfo();
        const QByteArray bits = dib.PackedBits();
        ExpectSamePixels(
            TDib::FromBitmapInfo(Bytes(info), size_t(info.size()), Bytes(bits), size_t(bits.size())), dib);
    }
}

TEST(Dib, PackedBitsAreBottomUpAndNormaliseOddMasks)
{
    TDib dib(1, 2, 32);
    dib.SetMasks({0x000000FF, 0x0000FF00, 0x00FF0000, 0}); // red in the low byte, no alpha
    dib.SetRawPixel(0, 0, 0x000000FF);                     // top: red
    dib.SetRawPixel(0, 1, 0x00FF0000);                     // bottom: blue
    const QByteArray packed = dib.ToPacked();
    ASSERT_EQ(packed.size(), 48);
    EXPECT_EQ(packed.mid(16, 4), QByteArray("\0\0\0\0", 4)) << "written as BI_RGB";
    // Bytes run blue, green, red, alpha. The missing alpha mask reads as opaque, so the last byte
    // of each pixel is 0xFF. The explicit length is needed because the literal contains zero
    // bytes.
    EXPECT_EQ(packed.mid(40), QByteArray("\xFF\0\0\xFF\0\0\xFF\xFF", 8)) << "blue row first, then red";
}
