/*
 * Checks ReadBmp and WriteBmp against fixture files, hand-made RLE codes, ImageMagick and damaged
 * input. Expected pictures are lists of 0xAARRGGBB values from the top row down. RleFile builds
 * compressed files by letting WriteBmp produce the headers and then replacing the pixels with
 * given codes; those files go to the reader directly, as packed bitmaps, through pictures and
 * inside metafiles, and each way must give the same result. The remaining tests write sample
 * bitmaps and read them back, cut files at every length, and patch single header fields to see
 * which error is reported.
 */
#include "platform/graphics/BmpCodec.h"

#include "CanvasTestSupport.h"
#include "MetafileTestSupport.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Exceptions.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/ResidentPeak.h"
#include "tests/support/TestOutput.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The pictures the fixtures under images/bmp were made from with ImageMagick
// (see the README there), as 0xAARRGGBB rows from the top.
using TPixels = std::vector<uint32_t>;

// Olive and Plum use channel values that a 5-bit field reproduces: 0x84 is 16 widened as 16 * 8 +
// 16 / 4 = 132, and 0x42 is 8 widened as 8 * 8 + 8 / 4 = 66. Other values would come back changed
// from the 16-bit files.
constexpr uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, White = 0xFFFFFFFF,
                   Black = 0xFF000000, Yellow = 0xFFFFFF00, Cyan = 0xFF00FFFF, Magenta = 0xFFFF00FF,
                   Olive = 0xFF84FF42, Plum = 0xFF420084;

// 5 x 3, nine colours whose channels survive 5- and 6-bit fields.
const TPixels Colours = {Red,    Green, Blue,    White, Black, //
                         Yellow, Cyan,  Magenta, Olive, Plum,  //
                         Black,  Olive, White,   Blue,  Red};

// Replaces the top byte of each pixel and keeps the colour. The alpha list needs at least as many
// entries as there are pixels. The cast before the shift keeps values from 128 up out of the sign
// bit of an int.
TPixels WithAlpha(const TPixels& pixels, const std::vector<uint8_t>& alpha)
{
    TPixels out(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        out[i] = (pixels[i] & 0xFFFFFF) | uint32_t(alpha[i]) << 24;
    return out;
}

// Built from Colours when the program starts, so it has to stay below it: objects in one source
// file are initialised in the order they are written.
const TPixels ColoursAlpha =
    WithAlpha(Colours, {255, 0, 128, 255, 64, 255, 255, 0, 255, 255, 32, 255, 255, 0, 255});
// Channels and alpha of 0 or 255 only, for the 4-4-4-4 and 1-5-5-5 files.
const TPixels Coarse = WithAlpha(
    {Red, Green, Blue, White, Black, Yellow, Cyan, Magenta, White, Black, Black, Red, White, Blue, Magenta},
    {255, 0, 255, 255, 0, 255, 255, 0, 255, 255, 0, 255, 255, 0, 255});
// 7 x 3, 21 colours.
TPixels Many()
{
    // More than 16 colours, so the picture needs an 8-bit palette. Red takes a different value for
    // each pixel, since 37 is odd and so has no factor in common with 256. Pixel 1 is red 37,
    // green 111, blue 244. Blue ends at 255 - 220 = 35 and so never goes below zero.
    TPixels out;
    for (uint32_t i = 0; i < 21; ++i)
        out.push_back(0xFF000000u | (i * 37 % 256) << 16 | ((i * 91 + 20) % 256) << 8 | (255 - i * 11) % 256);
    return out;
}
// 5 x 3 in navy and orange.
TPixels TwoColours()
{
    // The zeros and ones below pick from these two, row by row.
    const uint32_t two[] = {0xFF000080, 0xFFFF8000};
    TPixels out;
    for (int v : {0, 1, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 1, 0})
        out.push_back(two[v]);
    return out;
}

// A fixture that cannot be opened adds a failure naming it, and the function still returns: the
// caller then gets no bytes and its ReadBmp fails as well.
QByteArray BmpFixture(const QString& name)
{
    QFile file(TestOutput::DataPath(QStringLiteral("images/bmp/") + name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString();
    return file.readAll();
}

// The asserts leave only this helper, so a caller looping over files goes on to the next one. The
// pixel count is checked before the loop because it keeps the index into the expected list in
// range; it also settles the height, as 21 pixels at width 7 mean 3 rows.
void ExpectBmpPixels(const TDib& dib, int32_t width, const TPixels& expected)
{
    ASSERT_EQ(dib.Width(), width);
    ASSERT_EQ(size_t(dib.Width() * dib.Height()), expected.size());
    for (int32_t y = 0; y < dib.Height(); ++y)
        for (int32_t x = 0; x < width; ++x)
            ASSERT_EQ(dib.PixelArgb(x, y), expected[size_t(y * width + x)]) << "pixel " << x << "," << y;
}

// Makes an RLE file of any declared size from raw codes. The palette is given as grey levels, and
// the codes are stored as they are, so they may be wrong for the size on purpose.
QByteArray RleFile(int bitCount, int32_t width, int32_t height, const std::vector<uint8_t>& palette,
                   const std::vector<uint8_t>& codes)
{
    TDib shape(width, height, bitCount);
    std::vector<TRGBQuad> entries;
    for (uint8_t grey : palette)
        entries.push_back({grey, grey, grey, 0});
    shape.SetPalette(entries);
    QByteArray file = WriteBmp(shape);
    // The pixel rows are the last part of the file, so cutting Stride * height bytes leaves
    // headers and palette. For 6 x 4 at 8 bits a row is padded to 8 bytes and 32 bytes go.
    file.truncate(file.size() - shape.Stride() * height);
    const uint32_t compression = bitCount == 8 ? BI_RLE8 : BI_RLE4;
    const auto size = uint32_t(codes.size());
    // Offsets 30 and 34 hold the compression and the size of the pixel data. Both still describe
    // the uncompressed bitmap until they are overwritten.
    std::memcpy(file.data() + 30, &compression, 4);
    std::memcpy(file.data() + 34, &size, 4);
    file.append(reinterpret_cast<const char*>(codes.data()), qsizetype(codes.size()));
    // Taken after the codes are appended, since the field at offset 2 counts the whole file.
    const auto fileSize = uint32_t(file.size());
    std::memcpy(file.data() + 2, &fileSize, 4);
    return file;
}

// Gives palette indexes in place of colours, top row first, so the RLE tests see exactly which
// code set a pixel even if two entries had the same colour.
std::vector<std::vector<uint32_t>> Indexes(const TDib& dib)
{
    std::vector<std::vector<uint32_t>> rows(size_t(dib.Height()));
    for (int32_t y = 0; y < dib.Height(); ++y)
        for (int32_t x = 0; x < dib.Width(); ++x)
            rows[size_t(y)].push_back(dib.RawPixel(x, y));
    return rows;
}

// Always overwrites four bytes, also where the field has two. At offset 28 the bit count is
// followed by the low half of the compression, which a small value sets to zero. The bytes are in
// host order, which fits the file on a little-endian machine.
void Patch32(QByteArray& bytes, int offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

// Builds the bitmap for the writing tests. Eleven pixels a row leave padding at each depth below
// 32 bits, for example 33 bytes padded to 36 at 24 bits. The masks are used at 16 bits only.
TDib Sample(int bitCount, const TDibMasks& masks)
{
    TDib dib(11, 4, bitCount);
    if (bitCount == 16)
        dib.SetMasks(masks);
    if (dib.Indexed()) {
        // The palette is full, with 2, 16 or 256 entries, and the falling green value makes each
        // entry different.
        std::vector<TRGBQuad> palette(size_t(1) << bitCount);
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = {uint8_t(i * 5), uint8_t(255 - i), uint8_t(i * 3), 0};
        dib.SetPalette(palette);
    }
    // At 32 bits the colour sum reaches at most 0xE6FF0E, so it never spills into the alpha byte,
    // which stays 0x80. The other depths start from one colour and get their pattern below.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 11; ++x)
            dib.SetPixelArgb(x, y, bitCount == 32 ? 0x80000000u | uint32_t(x * 0x170B03 + y * 0x3050) : 0);
    // Runs through every index the depth allows. At 8 bits the 256 indexes wrap around the 44
    // pixels, so the later ones replace the earlier and 212 to 255 remain.
    if (dib.Indexed())
        for (int32_t i = 0; i < (1 << bitCount); ++i)
            dib.SetRawPixel(i % 11, i / 11 % 4, uint32_t(i));
    // Raw values are set along a diagonal. At 16 bits they are cut to the fifteen bits that the
    // 5-5-5 masks cover.
    if (bitCount == 16 || bitCount == 24)
        for (int32_t x = 0; x < 11; ++x)
            dib.SetRawPixel(x, x % 4, uint32_t(x * 0x1F3D) & (bitCount == 16 ? 0x7FFF : 0xFFFFFF));
    // The two resolutions differ so that exchanging them would show.
    dib.SetXPelsPerMeter(2835);
    dib.SetYPelsPerMeter(3780);
    return dib;
}

} // namespace

TEST(BmpCodec, ReadsEveryVariantToTheExpectedPixels)
{
    struct Case {
        const char* file;
        int bitCount;
        int32_t width;
        TPixels pixels;
    };
    // The same colours with alpha 255 throughout: what two of the 32-bit files,
    // info-bitfields-32bit and v5-32bit-noalpha, must read as. In info-32bit, by contrast, the
    // fourth byte is kept as alpha.
    const TPixels opaque = WithAlpha(ColoursAlpha, std::vector<uint8_t>(15, 255));
    const std::vector<Case> cases = {
        {"core-1bit.bmp", 1, 5, TwoColours()},
        {"core-4bit.bmp", 4, 5, Colours},
        {"core-8bit.bmp", 8, 7, Many()},
        {"core-24bit.bmp", 24, 5, Colours},
        {"info-1bit.bmp", 1, 5, TwoColours()},
        {"info-4bit.bmp", 4, 5, Colours},
        {"info-4bit-short.bmp", 4, 5, Colours},
        {"info-8bit.bmp", 8, 7, Many()},
        {"info-8bit-short.bmp", 8, 7, Many()},
        {"info-rle8.bmp", 8, 7, Many()},
        {"info-24bit.bmp", 24, 5, Colours},
        {"info-32bit.bmp", 32, 5, ColoursAlpha},
        {"info-565.bmp", 16, 5, Colours},
        {"info-bitfields-32bit.bmp", 32, 5, opaque},
        {"info-alphabitfields-32bit.bmp", 32, 5, ColoursAlpha},
        {"v2-565.bmp", 16, 5, Colours},
        {"v3-4444.bmp", 16, 5, Coarse},
        {"v4-32bit.bmp", 32, 5, ColoursAlpha},
        {"v5-4bit.bmp", 4, 5, Colours},
        {"v5-24bit.bmp", 24, 5, Colours},
        {"v5-32bit.bmp", 32, 5, ColoursAlpha},
        {"v5-32bit-noalpha.bmp", 32, 5, opaque},
        {"v5-565.bmp", 16, 5, Colours},
        {"v5-555.bmp", 16, 5, Colours},
        {"v5-4444.bmp", 16, 5, Coarse},
        {"v5-1555.bmp", 16, 5, Coarse},
        {"topdown-24bit.bmp", 24, 5, Colours},
        {"topdown-8bit.bmp", 8, 7, Many()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TDib dib = ReadBmp(BmpFixture(QString::fromLatin1(c.file)));
        EXPECT_EQ(dib.BitCount(), c.bitCount);
        ExpectBmpPixels(dib, c.width, c.pixels);
    }
    // A palette shorter than the depth allows keeps its stored length: ten entries, not sixteen.
    const TDib shortPalette = ReadBmp(BmpFixture(QStringLiteral("info-4bit-short.bmp")));
    EXPECT_EQ(shortPalette.Palette().size(), 10u);
    EXPECT_EQ(ReadBmp(BmpFixture(QStringLiteral("info-24bit.bmp"))).XPelsPerMeter(), 0);
}

TEST(BmpCodec, DecodesRleEscapes)
{
    // RLE8, 6 x 4, rows from the bottom: a run and an absolute stretch with its
    // pad byte; end of line; a full row; end of line; a delta of (2, 1) that
    // skips a whole row and lands on x 2 of the top row; a run; end of bitmap.
    const QByteArray rle8 = RleFile(8, 6, 4, {0, 10, 20, 30, 40, 50, 60},
                                    {0x02, 0x05, 0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, //
                                     0x06, 0x04, 0x00, 0x00, 0x00, 0x02, 0x02, 0x01, 0x02, 0x06, 0x00, 0x01});
    // The expected rows run from the top while the codes run from the bottom, so the last row
    // here, 5 5 1 2 3, comes from the first codes. Pixels that no code reaches have index 0.
    EXPECT_EQ(Indexes(ReadBmp(rle8)),
              (std::vector<std::vector<uint32_t>>{
                  {0, 0, 6, 6, 0, 0}, {0, 0, 0, 0, 0, 0}, {4, 4, 4, 4, 4, 4}, {5, 5, 1, 2, 3, 0}}));
    // RLE4, 7 x 2: a run alternating two nibbles, an absolute stretch of five
    // nibbles (three bytes, padded to four) whose last one falls off the row,
    // a run wholly beyond the row, end of line, a delta of (3, 0), a run, end
    // of bitmap.
    const QByteArray rle4 = RleFile(4, 7, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                    {0x03, 0x12, 0x00, 0x05, 0x34, 0x56, 0x70, 0x00, 0x04, 0xEE, //
                                     0x00, 0x00, 0x00, 0x02, 0x03, 0x00, 0x02, 0x9A, 0x00, 0x01});
    // Codes running past the right edge are dropped and not carried into the next row: neither the
    // fifth nibble, 7, nor any of the four 0xE appears.
    EXPECT_EQ(Indexes(ReadBmp(rle4)),
              (std::vector<std::vector<uint32_t>>{{0, 0, 0, 9, 10, 0, 0}, {1, 2, 1, 3, 4, 5, 6}}));
}

namespace {

// An RLE bitmap that leaves pixels blank, as the codes draw it: the same
// codes in RLE8 and RLE4 unless Codes4 has codes of its own (absolute
// stretches take bytes in one, nibbles in the other).
struct TBlankRle {
    const char* Name;
    int32_t Width, Height;
    std::vector<uint8_t> Codes, Codes4;
};

std::vector<TBlankRle> BlankRleBitmaps()
{
    // Ten pixels a row and the end of the line, 200 rows, then the end.
    std::vector<uint8_t> rows;
    // The value changes from row to row, 0x21 to 0x27 and over again, so rows put in the wrong
    // place would show. As RLE4 the same byte alternates 2 with 1 to 7. The counter is a byte, so
    // the row count must stay below 256.
    for (uint8_t row = 0; row < 200; ++row)
        rows.insert(rows.end(), {0x0A, uint8_t(0x21 + row % 7), 0x00, 0x00});
    // The last row has its own end of line before this end of bitmap.
    rows.insert(rows.end(), {0x00, 0x01});
    // In the 37 x 5 bitmap the first codes fill ten pixels of the bottom row. After the end of
    // that line, a delta of (7, 1) leaves the second row blank and puts three pixels into the
    // third. The run of 0x25, or 37, fills the fourth row, and the top one stays blank. In the 300
    // x 300 one the delta lands on x 150, 100 rows above the bottom.
    return {
        {"a run, then the end of the bitmap", 100, 100, {0x0A, 0x23, 0x00, 0x01}, {}},
        {"ten pixels a row, then the end of the line", 640, 200, rows, {}},
        {"a delta to one pixel", 300, 300, {0x00, 0x02, 150, 100, 0x01, 0x45, 0x00, 0x01}, {}},
        {"runs, stretches and deltas",
         37,
         5,
         {0x05, 0x03, 0x00, 0x05, 0x04, 0x05, 0x06, 0x07, 0x08, 0x00, 0x00, 0x00, 0x00, 0x02, 0x07, 0x01,
          0x03, 0x0B, 0x00, 0x00, 0x25, 0x0F, 0x00, 0x01},
         {0x05, 0x12, 0x00, 0x05, 0x34, 0x56, 0x70, 0x00, 0x00, 0x00, 0x00, 0x02, 0x07, 0x01, 0x03, 0xAB,
          0x00, 0x00, 0x25, 0x0F, 0x00, 0x01}},
    };
}

// The records of a metafile that draws a DIB at its own size from its
// info and bits: an enhanced StretchDIBits, or a Windows StretchDIB.
QByteArray EnhancedStretchDIBits(const QByteArray& file, int32_t width, int32_t height)
{
    // Offset 10 of a bitmap file says where the pixels start, so the header and palette are the
    // bytes from 14 up to there.
    const uint32_t bitsOffset = qFromLittleEndian<uint32_t>(file.constData() + 10);
    const QByteArray info = file.mid(14, bitsOffset - 14);
    QByteArray bits = file.mid(bitsOffset);
    // Records of an enhanced metafile are multiples of four bytes: 6 bytes of codes get 2 more,
    // and 8 get none because of the second remainder.
    bits.append(QByteArray((4 - bits.size() % 4) % 4, '\0'));
    // The info starts 80 bytes into the record: 8 for its type and size, then the eighteen 32-bit
    // values listed below. The bits follow directly after the info.
    const int32_t infoOffset = 80, dataOffset = infoOffset + int32_t(info.size());
    return TEmfBuilder(width, height)
        .Add(EMR_STRETCHDIBITS,
             TEmfBuilder::Values({0, 0, width - 1, height - 1, 0, 0, 0, 0, width, height, infoOffset,
                                  int32_t(info.size()), dataOffset, int32_t(bits.size()), 0, int32_t(SRCCOPY), width,
                                  height}) +
                 info + bits)
        .Bytes();
}

QByteArray WindowsStretchDib(const QByteArray& file, int32_t width, int32_t height)
{
    QByteArray body;
    // The operation code is 32 bits wide and goes in as two words, low half first. Heights come
    // before widths and y before x, as the parameters of a Windows metafile record are stored in
    // reverse.
    for (int32_t w : {int32_t(SRCCOPY & 0xFFFF), int32_t(SRCCOPY >> 16), 0, height, width, 0, 0, height, width, 0, 0})
        TEmfBuilder::Append16(body, uint16_t(w));
    // Such a record holds a packed bitmap, which is the file without its 14-byte file header.
    return TWmfBuilder(int16_t(width), int16_t(height), 96).Add(0x0F43, body + file.mid(14)).Bytes();
}

// The file is closed when this function returns, so its bytes are on disk before another reader or
// process opens the path. The path is returned even when writing failed, after the failure is
// recorded.
QString WrittenFile(const QString& name, const QByteArray& bytes)
{
    const QString path = TestOutput::FilePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// A graphic as a picture of width x height draws it.
QImage Drawn(TGraphic& graphic, int32_t width, int32_t height)
{
    // The canvas is as large as the rectangle drawn, so a graphic of that size is not scaled and
    // its pixels can be compared one by one.
    TTestCanvas canvas(width, height);
    canvas->StretchDraw({0, 0, width, height}, &graphic);
    return canvas.Image;
}

QImage Opaque(const TDib& dib)
{
    // Brings the bitmap into a form comparable with the drawn images: alpha is ignored and the
    // result has 32 bits a pixel.
    return ConvertedImage(dib.ToQImage(TDibAlpha::Ignored), QImage::Format_RGB32);
}

} // namespace

// RLE bitmaps that leave pixels blank (end of line, end of bitmap, deltas)
// read on every road to the reader, RLE8 and RLE4, to the pixels ImageMagick
// reads from the same file: blank pixels take the first colour.
TEST(BmpCodec, RleBitmapsLeavingPixelsBlankReadOnEveryRoadAsImageMagickReadsThem)
{
    // The comparison needs the convert program on the search path; without it the test is skipped,
    // not failed.
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    // Each entry takes the same file by another way and returns an image of the bitmap's size. All
    // have one signature, so the ways that need only the bytes or only the path leave the rest
    // unused.
    const struct {
        const char* Name;
        std::function<QImage(const QByteArray& file, const QString& path, int32_t width, int32_t height)> Read;
    } roads[] = {
        {"bitmap file", [](const QByteArray& file, const QString&, int32_t, int32_t) { return Opaque(ReadBmp(file)); }},
        {"packed bitmap",
         [](const QByteArray& file, const QString&, int32_t, int32_t) {
             // A packed bitmap starts at the info header, hence the 14 bytes left out of both
             // pointer and size.
             return Opaque(TDib::FromPacked(reinterpret_cast<const uint8_t*>(file.constData()) + 14,
                                            size_t(file.size()) - 14));
         }},
        {"picture loaded from a file",
         [](const QByteArray&, const QString& path, int32_t width, int32_t height) {
             TPicture picture;
             picture.LoadFromFile(path);
             return Drawn(*picture.GetGraphic(), width, height);
         }},
        {"imaging component",
         [](const QByteArray&, const QString& path, int32_t width, int32_t height) {
             TWICImage image;
             image.LoadFromFile(path);
             return Drawn(image, width, height);
         }},
        {"enhanced metafile",
         [](const QByteArray& file, const QString&, int32_t width, int32_t height) {
             return Drawn(*LoadMetafile(EnhancedStretchDIBits(file, width, height)), width, height);
         }},
        {"Windows metafile",
         [](const QByteArray& file, const QString&, int32_t width, int32_t height) {
             return Drawn(*LoadMetafile(WindowsStretchDib(file, width, height)), width, height);
         }},
    };
    for (const TBlankRle& bitmap : BlankRleBitmaps())
        for (int bitCount : {8, 4}) {
            SCOPED_TRACE(testing::Message() << bitmap.Name << ", RLE" << bitCount);
            // Every index a colour of its own, the first not black.
            std::vector<uint8_t> greys;
            // The step of 53 is odd, so all 256 levels differ after wrapping: 40, 93, 146 and so
            // on. Index 0 is grey 40, so a blank pixel left black would not pass for the first
            // colour.
            for (int i = 0; i < 1 << bitCount; ++i)
                greys.push_back(uint8_t(40 + i * 53));
            // ImageMagick reads a word past the end of the bitmap, and takes
            // no file of fewer bytes than a 256th of its pixels: the codes
            // padded to that, and to four bytes.
            std::vector<uint8_t> codes = bitCount == 4 && !bitmap.Codes4.empty() ? bitmap.Codes4 : bitmap.Codes;
            const size_t least = size_t(bitmap.Width) * size_t(bitmap.Height) / 256;
            // For 100 x 100 with four bytes of codes, 10000 / 256 gives 39, more than 4 + 2, and
            // rounding up to four gives 40. The zeros added lie behind the end-of-bitmap code and
            // set no pixels.
            codes.resize((std::max(codes.size() + 2, least) + 3) / 4 * 4);
            const QByteArray file = RleFile(bitCount, bitmap.Width, bitmap.Height, greys, codes);
            const QString path = WrittenFile(QStringLiteral("rle%1-%2x%3.bmp").arg(bitCount).arg(bitmap.Width).arg(bitmap.Height), file);
            QProcess process;
            // The program prints raw bytes to its standard output, four to a pixel with 8 bits for
            // each channel, from the top row down.
            process.start(convert, {path, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")});
            ASSERT_TRUE(process.waitForFinished(30000));
            ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
            const QByteArray rgba = process.readAllStandardOutput();
            // Guards the pointer arithmetic below: a shorter output would be read beyond its end.
            ASSERT_EQ(rgba.size(), qsizetype(bitmap.Width) * bitmap.Height * 4);
            for (const auto& road : roads) {
                SCOPED_TRACE(road.Name);
                QImage image;
                try {
                    // An exception counts as a failure of this way alone, and the loop goes on
                    // with the others.
                    image = road.Read(file, path, bitmap.Width, bitmap.Height);
                } catch (const Exception& error) {
                    ADD_FAILURE() << qPrintable(error.Message());
                    continue;
                }
                ASSERT_EQ(image.size(), QSize(bitmap.Width, bitmap.Height));
                for (int32_t y = 0; y < bitmap.Height; ++y)
                    for (int32_t x = 0; x < bitmap.Width; ++x) {
                        const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData()) + (y * bitmap.Width + x) * 4;
                        // The bytes come as red, green, blue, alpha and are put together as
                        // 0xAARRGGBB. Alpha is forced to 255 on our side only, so ImageMagick must
                        // see the file as opaque.
                        ASSERT_EQ(image.pixel(x, y) | 0xFF000000u,
                                  uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2])
                            << "pixel " << x << "," << y;
                    }
            }
        }
}

// The size bound, not the codes, bounds an RLE bitmap. A few bytes claiming
// more than it are refused before the bitmap's memory is taken, in a process
// that cannot take 64 MiB more, on every road to the reader; a claim of 256
// MiB at the bound reads, and takes memory only where the codes set pixels.
TEST(BmpCodec, AFewRleBytesBeyondTheSizeBoundAreRefusedBeforeTheirMemoryIsTaken)
{
    // In this style the child process starts the test program afresh for each check, so the memory
    // limit set in the child never touches the process running the tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TNoQuarantine noQuarantine;
    const TAllocationsMayFail mayFail;
    struct Claim {
        int BitCount;
        int32_t Width, Height;
        const char* Refusal; // nullptr: read
    };
    // The bound is 256 MiB of stored rows, and 16384 x 16384 at 8 bits meets it exactly. One
    // column more pads each row to 16388 bytes and goes 64 KiB over. At 4 bits, 65535 pixels take
    // 32768 bytes a row, so 8193 rows are 32 KiB over.
    const Claim claims[] = {
        {8, 16385, 16384, "Bitmap inválido: imagem grande demais (16385 x 16384)"},
        {4, 65535, 8193, "Bitmap inválido: imagem grande demais (65535 x 8193)"},
        {8, 16384, 16384, nullptr},
        {4, 32768, 16384, nullptr},
    };
    for (const Claim& claim : claims) {
        // The codes draw one pixel and end the bitmap. The file is built as 1 x 1 and the claimed
        // sides are patched in, because building it at full size would take the very memory in
        // question.
        QByteArray file = RleFile(claim.BitCount, 1, 1, {0, 9}, {0x01, 0x11, 0x00, 0x01});
        Patch32(file, 18, uint32_t(claim.Width));
        Patch32(file, 22, uint32_t(claim.Height));
        // Taken after the patches, as writing to a QByteArray may move its data. The ways below
        // keep using this pointer.
        const auto* bytes = reinterpret_cast<const uint8_t*>(file.constData());
        // The 40-byte header and two palette entries of 4 bytes; the 4 bytes of codes follow.
        const size_t info = 40 + 2 * 4;
        const struct {
            const char* Name;
            std::function<void()> Read;
        } roads[] = {
            {"file", [&] { ReadBmp(file); }},
            {"packed", [&] { TDib::FromPacked(bytes + 14, size_t(file.size()) - 14); }},
            {"header and bits", [&] { TDib::FromBitmapInfo(bytes + 14, info, bytes + 14 + info, 4); }},
            {"metafile record",
             [&] { LoadMetafile(EnhancedStretchDIBits(file, 100, 100))->Draw(*TTestCanvas(100, 100), {0, 0, 100, 100}); }},
        };
        for (const auto& road : roads) {
            SCOPED_TRACE(testing::Message() << claim.Width << " x " << claim.Height << ", " << road.Name);
            // Runs in the child and returns its exit code: 0 when the claim went as expected, 1
            // when one that should read did not or took too much memory, 2 when a refusal was
            // missing or worded differently.
            const auto outcome = [&claim, &road] {
                const size_t store = size_t(TDib::StrideFor(claim.Width, claim.BitCount)) * size_t(claim.Height);
                // A claim to be refused gets 64 MiB only, so taking its memory first would fail
                // with another error than the one expected. A claim to be read gets room for its
                // rows on top.
                CapAddressSpaceGrowth((claim.Refusal ? 0 : store) + (size_t{64} << 20));
                QString refusal;
                // Counts memory really touched, not reserved: the rows may be allocated in full as
                // long as few of their pages are written.
                const int64_t touched = PeakResidentGrowth([&] {
                    try {
                        road.Read();
                    } catch (const Exception& error) {
                        refusal = error.Message();
                    }
                });
                std::fprintf(stderr, "%s; %lld bytes touched\n", qPrintable(refusal), static_cast<long long>(touched));
                // For 256 MiB of rows the limit is 32 + 16 = 48 MiB, so clearing the whole store
                // would fail. A negative measurement fails too.
                if (!claim.Refusal)
                    // Under the address sanitizer the store's shadow, an
                    // eighth of it, is touched as well.
                    return refusal.isEmpty() && touched >= 0 && touched < int64_t(store / 8 + (16 << 20)) ? 0 : 1;
                // Only the start of the message is compared.
                return refusal.startsWith(QString::fromUtf8(claim.Refusal)) ? 0 : 2;
            };
            // The process ends at once with the code, without running destructors or exit handlers
            // under the memory limit.
            EXPECT_EXIT(std::_Exit(outcome()), testing::ExitedWithCode(0), "");
        }
    }
}

TEST(BmpCodec, WrittenFilesReadBackIdentically)
{
    struct Case {
        int bitCount;
        TDibMasks masks;
        uint32_t compression;
    };
    // Both 16-bit layouts are written with explicit masks, 5-5-5 included, while 32 bits are
    // written as plain BI_RGB.
    const std::vector<Case> cases = {{1, {}, BI_RGB},
                                     {4, {}, BI_RGB},
                                     {8, {}, BI_RGB},
                                     {16, DibMasks555, BI_BITFIELDS},
                                     {16, DibMasks565, BI_BITFIELDS},
                                     {24, {}, BI_RGB},
                                     {32, DibMasksBgra, BI_RGB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitCount);
        const TDib dib = Sample(c.bitCount, c.masks);
        const QByteArray file = WriteBmp(dib);
        uint32_t compression = 0;
        std::memcpy(&compression, file.constData() + 30, 4);
        EXPECT_EQ(compression, c.compression);
        const TDib back = ReadBmp(file);
        EXPECT_EQ(back.BitCount(), c.bitCount);
        EXPECT_EQ(back.Palette(), dib.Palette());
        EXPECT_EQ(back.Masks(), dib.Masks());
        EXPECT_EQ(back.YPelsPerMeter(), 3780);
        // Compares the stored rows byte by byte, padding included, which is stricter than
        // comparing colours.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(back.Bits()), dib.Stride() * dib.Height()),
                  QByteArray(reinterpret_cast<const char*>(dib.Bits()), dib.Stride() * dib.Height()));
        // Writing the result again must give the same file, which also covers header fields not
        // compared above, such as the horizontal resolution.
        EXPECT_EQ(WriteBmp(back), file);
    }
    // No width means no pixel data, yet the file is valid and the height survives.
    const TDib empty = ReadBmp(WriteBmp(TDib(0, 3, 24)));
    EXPECT_EQ(empty.Width(), 0);
    EXPECT_EQ(empty.Height(), 3);
    // The streamed sizes the image lists rely on: 16 x 16 at 32 bits and a
    // 32 x 32 monochrome mask.
    EXPECT_EQ(WriteBmp(TDib(16, 16, 32)).size(), 14 + 40 + 1024);
    // Headers of 14 and 40 bytes, two palette entries of 4, and 32 rows of 4 bytes: 54 + 8 + 128 =
    // 190.
    EXPECT_EQ(WriteBmp(TDib(32, 32, 1)).size(), 190);
}

TEST(BmpCodec, WrittenFilesOpenInImageMagick)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    for (int bitCount : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bitCount);
        // The masks matter for the 16-bit round only.
        const TDib dib = Sample(bitCount, DibMasks565);
        const QString path = TestOutput::FilePath(QStringLiteral("%1bit.bmp").arg(bitCount));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(WriteBmp(dib));
        // Closing flushes the file, which has to be complete before the other program opens it.
        file.close();
        QProcess process;
        process.start(convert,
                      {path, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")});
        ASSERT_TRUE(process.waitForFinished(30000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QByteArray rgba = process.readAllStandardOutput();
        ASSERT_EQ(rgba.size(), 11 * 4 * 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 11; ++x) {
                // Rows follow each other without padding here, so pixel (3, 2) starts at byte (2 *
                // 11 + 3) * 4 = 100.
                const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData()) + (y * 11 + x) * 4;
                const uint32_t seen =
                    uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                // Alpha is compared as well, so the 0x80 of the 32-bit sample must come through.
                ASSERT_EQ(seen, dib.PixelArgb(x, y)) << "pixel " << x << "," << y;
            }
    }
}

TEST(BmpCodec, EveryTruncationIsAnInvalidGraphic)
{
    for (const char* name : {"core-4bit.bmp", "info-1bit.bmp", "info-8bit-short.bmp", "info-565.bmp",
                             "info-rle8.bmp", "v5-32bit.bmp"}) {
        SCOPED_TRACE(name);
        const QByteArray whole = BmpFixture(QString::fromLatin1(name));
        // The whole file must read first, or the failures below would prove nothing about the cut.
        ASSERT_NO_THROW(ReadBmp(whole));
        // Goes from no bytes at all to one byte short of the file. The last step requires that
        // even one missing byte at the end is noticed, and each cut must give EInvalidGraphic, not
        // another exception.
        for (qsizetype size = 0; size < whole.size(); ++size)
            EXPECT_THROW(ReadBmp(whole.left(size)), EInvalidGraphic) << "cut at " << size;
    }
}

TEST(BmpCodec, CorruptHeadersAreExplained)
{
    struct Case {
        const char* file;
        int offset;
        uint32_t value;
        const char* message;
    };
    // Offsets count from the start of the file, and each case breaks one field of a good fixture.
    // A side of 70000 is too large by itself: with the other side left as it is, the rows need
    // about a megabyte at most, far below the size bound. A height of 40 is acceptable as a size
    // but needs 40 * 16 = 640 bytes of pixels that the file does not have. The mask 0xF0F0 is
    // refused because its bits are not in one run.
    const std::vector<Case> cases = {
        {"info-24bit.bmp", 0, 0x4D41, "assinatura"},
        {"info-24bit.bmp", 10, 5000, "posição dos pixels"},
        {"info-24bit.bmp", 14, 64, "tamanho de cabeçalho desconhecido (64)"},
        {"info-24bit.bmp", 18, 0x80000000, "dimensões inválidas"},
        {"info-24bit.bmp", 18, 70000, "imagem grande demais"},
        {"info-24bit.bmp", 22, 70000, "imagem grande demais"},
        {"info-24bit.bmp", 28, 2, "bits por pixel inválido (2)"},
        {"info-24bit.bmp", 30, BI_RLE8, "compressão 1 com 24 bits por pixel"},
        {"info-24bit.bmp", 30, BI_JPEG, "compressão não suportada (4)"},
        {"info-24bit.bmp", 22, 40, "dados de pixels truncados"},
        {"info-8bit.bmp", 46, 257, "paleta com cores demais (257)"},
        {"info-8bit.bmp", 10, 100, "paleta truncada"},
        {"info-rle8.bmp", 22, uint32_t(-3), "RLE de cima para baixo"},
        {"info-rle8.bmp", 34, 0xFFFF, "dados de pixels truncados"},
        {"info-565.bmp", 54, 0xF0F0, "máscaras de bits inválidas"},
        {"info-rle8.bmp", 34, 10, "dados RLE sem fim de bitmap"},
        {"core-24bit.bmp", 24, 3, "bits por pixel inválido (3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " @" << c.offset);
        // Read anew for each case, so patches do not add up.
        QByteArray bytes = BmpFixture(QString::fromLatin1(c.file));
        Patch32(bytes, c.offset, c.value);
        try {
            // Reaching the next line means the damage went unnoticed. An exception of another type
            // is not caught here and fails the test.
            ReadBmp(bytes);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGraphic& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Bitmap inválido: "))) << e.what();
            // The expected text is only a part of the message, converted from UTF-8 because of its
            // accented letters.
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.what();
        }
    }
}
