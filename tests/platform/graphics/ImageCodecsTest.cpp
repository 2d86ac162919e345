/*
 * Checks the picture codecs and the graphic classes built on them by comparing decoded pixels with
 * formulas. Fixture bytes go through a TImageReader into a TDib, and ExpectPixels holds that
 * against a function of x and y, so no reference pictures are stored. The same table of fixtures
 * serves the plain reading test and the truncation test, while other tests patch single bytes to
 * provoke a particular error. Tests with a memory limit do their reading in a child process,
 * because the cap must not outlive the case. Comparisons with ImageMagick run its command line
 * tools and are skipped where these are not installed.
 */
#include "platform/graphics/ImageCodecs.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/IcoCodec.h"
#include "platform/rtl/Exceptions.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/ResidentPeak.h"
#include "tests/support/TestOutput.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <vector>

namespace {

// A fixture that cannot be opened is recorded as a failure but does not stop the test: the caller
// gets an empty array and goes on with it.
QByteArray CodecFixture(const QString& name)
{
    QFile file(TestOutput::DataPath(QStringLiteral("images/") + name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString();
    return file.readAll();
}

// The 6 x 4 picture behind the lossless fixtures (see images/png/README.md).
uint32_t CodecPicture(int x, int y) { return 0xFF000000u | uint32_t(x * 51) << 16 | uint32_t(y * 85) << 8 | uint32_t(255 - x * 51); }
// Alpha climbs by 51 a column, from 0 at x = 0 to 255 at x = 5. The first column is therefore
// fully transparent, and ExpectPixels does not compare its colour.
uint32_t PictureWithAlpha(int x, int y) { return uint32_t(x * 51) << 24 | (CodecPicture(x, y) & 0xFFFFFF); }
// The first column is zero in alpha and colour alike and the others are opaque, which a format
// with a single transparent colour can hold.
uint32_t PictureWithHole(int x, int y) { return x == 0 ? 0 : CodecPicture(x, y); }
// Multiplying by 0x010101 copies one value into red, green and blue. It must stay below 256 or it
// would carry into the next channel; the largest here is 5 * 40 + 3 * 10 = 230.
uint32_t Grey(int x, int y) { return 0xFF000000u | 0x010101u * uint32_t(x * 40 + y * 10); }
// White where x + y is odd and black where it is even, so (0, 0) is black. Two pure tones are all
// that bilevel and fax files can store.
uint32_t Checkers(int x, int y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; }
// A 6 x 16 picture for interlacing, which needs more than four rows.
uint32_t Tall(int x, int y) { return 0xFF000000u | uint32_t(x * 51) << 16 | uint32_t(y * 17) << 8 | uint32_t(255 - x * 51); }
// The 32 x 24 pictures behind the JPEG fixtures, and the grey that JPEG's
// luminance makes of the first.
uint32_t Photo(int x, int y) { return 0xFF000000u | uint32_t(x * 8) << 16 | uint32_t(y * 10) << 8 | 128u; }
// The largest value in 32 x 24 is 31 * 4 + 23 * 5 = 239, so the multiplication does not carry
// between channels.
uint32_t PhotoGrey(int x, int y) { return 0xFF000000u | 0x010101u * uint32_t(x * 4 + y * 5); }
uint32_t PhotoLuma(int x, int y)
{
    // The weights are thousandths that add up to 1000, and the added 500 rounds to nearest. For
    // (0, 0) only the blue 128 counts: (14592 + 500) / 1000 = 15.
    return 0xFF000000u | 0x010101u * uint32_t((299 * x * 8 + 587 * y * 10 + 114 * 128 + 500) / 1000);
}

using TExpected = uint32_t (*)(int, int);

// Compares every pixel; a transparent pixel's colour does not count.
void ExpectPixels(const TDib& image, int width, int height, TExpected expected, int tolerance = 0)
{
    // The size must match before any pixel is read, as the loops run over the expected size. A
    // failed ASSERT leaves only this function, so the calling test continues.
    ASSERT_EQ(image.Width(), width);
    ASSERT_EQ(image.Height(), height);
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t got = image.PixelArgb(x, y), want = expected(x, y);
            // Alpha has to match exactly whatever the tolerance is.
            bool same = got >> 24 == want >> 24;
            // Goes through blue, green and red at shifts 0, 8 and 16 and stops at the first
            // channel that is off. When the wanted alpha is 0 the loop does not run at all.
            for (int shift = 0; shift < 24 && same && want >> 24; shift += 8)
                same = std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) <= tolerance;
            // Only the first three wrong pixels are reported, so a picture that is wrong
            // throughout does not flood the log.
            if (!same && ++mismatches <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got << " instead of " << want;
        }
}

using TImageReader = std::function<TDib(const QByteArray&)>;
// The lambdas give the readers one signature, so that tables can hold them; ReadJpeg, for one,
// also takes options, which are left at their defaults here.
const TImageReader Png = [](const QByteArray& data) { return ReadPng(data); };
const TImageReader Jpeg = [](const QByteArray& data) { return ReadJpeg(data); };
const TImageReader Gif = [](const QByteArray& data) { return ReadGif(data); };
const TImageReader Tiff = [](const QByteArray& data) { return ReadTiff(data); };

// One file and what reading it must give. BitCount is the depth of the decoded picture, not of the
// file: a 16-bit RGB PNG is expected at 24, and pictures with transparency at 32. Tolerance is the
// greatest difference allowed in a colour channel.
struct TFixtureCase {
    const char* File;
    TImageReader Read;
    int Width;
    int Height;
    int BitCount;
    TExpected Expected;
    int Tolerance;
};

// A row added here is also cut at each length by TruncatedFilesFailCleanly, so its file should be
// small and must not be readable from its first half.
const std::vector<TFixtureCase>& FixtureCases()
{
    // Built on the first call and then shared, so the readers are copied into the rows after they
    // have been initialized.
    static const std::vector<TFixtureCase> cases = {
        {"png/rgb.png", Png, 6, 4, 24, CodecPicture, 0},
        {"png/rgba.png", Png, 6, 4, 32, PictureWithAlpha, 0},
        {"png/interlaced.png", Png, 6, 4, 32, PictureWithAlpha, 0},
        {"png/gray.png", Png, 6, 4, 24, Grey, 0},
        {"png/palette.png", Png, 6, 4, 24, CodecPicture, 0},
        {"png/rgb16.png", Png, 6, 4, 24, CodecPicture, 0},
        {"gif/opaque.gif", Gif, 6, 4, 24, CodecPicture, 0},
        {"gif/interlaced.gif", Gif, 6, 16, 24, Tall, 0},
        {"gif/animated.gif", Gif, 6, 4, 24, CodecPicture, 0},
        {"gif/transparent.gif", Gif, 6, 4, 32, PictureWithHole, 0},
        {"tiff/rgb.tif", Tiff, 6, 4, 24, CodecPicture, 0},
        {"tiff/msb.tif", Tiff, 6, 4, 24, CodecPicture, 0},
        {"tiff/packbits.tif", Tiff, 6, 4, 24, CodecPicture, 0},
        {"tiff/strips.tif", Tiff, 6, 4, 24, CodecPicture, 0},
        {"tiff/rgb16.tif", Tiff, 6, 4, 24, CodecPicture, 0},
        {"tiff/rgba.tif", Tiff, 6, 4, 32, PictureWithAlpha, 0},
        {"tiff/gray.tif", Tiff, 6, 4, 24, Grey, 0},
        {"tiff/palette.tif", Tiff, 6, 4, 24, CodecPicture, 0},
        {"tiff/bilevel.tif", Tiff, 6, 4, 24, Checkers, 0},
        {"tiff/lzw.tif", Tiff, 6, 4, 24, CodecPicture, 0},
        {"tiff/lzw-plain.tif", Tiff, 6, 4, 24, CodecPicture, 0},
        {"tiff/lzw-rgba.tif", Tiff, 6, 4, 32, PictureWithAlpha, 0},
        {"tiff/lzw-rgb16.tif", Tiff, 6, 4, 24, CodecPicture, 0},
        {"tiff/lzw-gray.tif", Tiff, 6, 4, 24, Grey, 0},
        {"tiff/zip.tif", Tiff, 6, 4, 24, CodecPicture, 0},
        {"tiff/zip-plain.tif", Tiff, 6, 4, 24, CodecPicture, 0},
        {"tiff/tiles.tif", Tiff, 6, 4, 24, CodecPicture, 0},
        {"tiff/g3.tif", Tiff, 6, 4, 24, Checkers, 0},
        {"tiff/g4.tif", Tiff, 6, 4, 24, Checkers, 0},
        {"tiff/gray16.tif", Tiff, 6, 4, 24, Grey, 0},
        {"tiff/cmyk.tif", Tiff, 6, 4, 24, CodecPicture, 1},
        {"tiff/ycbcr.tif", Tiff, 6, 4, 24, CodecPicture, 2},
        // L*a*b* at eight bits cannot keep every colour exactly.
        {"tiff/lab.tif", Tiff, 6, 4, 24, CodecPicture, 20},
        {"tiff/jpeg.tif", Tiff, 32, 24, 24, Photo, 6},
        {"tiff/jpeg-ycbcr.tif", Tiff, 32, 24, 24, Photo, 6},
        {"jpeg/baseline.jpg", Jpeg, 32, 24, 24, Photo, 6},
        {"jpeg/progressive.jpg", Jpeg, 32, 24, 24, Photo, 6},
        {"jpeg/cmyk.jpg", Jpeg, 32, 24, 24, Photo, 10},
        {"jpeg/gray.jpg", Jpeg, 32, 24, 8, PhotoGrey, 6},
    };
    return cases;
}

// The 6 x 4 picture with alpha as a bitmap would hold it.
TDib AlphaPicture(TExpected pixels = PictureWithAlpha)
{
    // Colours are stored even where alpha is 0. Writing with TDibAlpha::Ignored relies on that:
    // pixel (0, 1) is held as 0x000055FF and must come back as 0xFF0055FF.
    TDib dib(6, 4, 32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            dib.SetPixelArgb(x, y, pixels(x, y));
    return dib;
}

// Looks for identify alone on the search path; the test that needs convert looks for that itself.
bool HasImageMagick() { return !QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty(); }

} // namespace

TEST(ImageCodecs, ReadsImageMagickFiles)
{
    for (const TFixtureCase& c : FixtureCases()) {
        SCOPED_TRACE(c.File);
        const TDib image = c.Read(CodecFixture(QString::fromLatin1(c.File)));
        // Depth is checked apart from the pixels, because PixelArgb gives the same answer for an
        // opaque picture at 24 and at 32 bits.
        EXPECT_EQ(image.BitCount(), c.BitCount);
        ExpectPixels(image, c.Width, c.Height, c.Expected, c.Tolerance);
    }
}

TEST(ImageCodecs, DetectsFormatsByTheirFirstBytes)
{
    struct Case {
        QByteArray Head;
        TWICImageFormat Format;
    };
    // Heads containing a zero byte need their length spelled out, since a plain literal would end
    // at the first zero and "MM\0*" would shrink to "MM". The last four must not be taken for a
    // known format: two signatures cut short, the start of an icon and no data at all.
    const Case cases[] = {
        {"BM", wifBmp},
        {QByteArray("\x89PNG\r\n\x1A\n", 8), wifPng},
        {QByteArray("\xFF\xD8\xFF\xE0", 4), wifJpeg},
        {"GIF87a", wifGif},
        {"GIF89a", wifGif},
        {QByteArray("II*\0", 4), wifTiff},
        {QByteArray("MM\0*", 4), wifTiff},
        {"GIF8", wifOther},
        {QByteArray("\xFF\xD8", 2), wifOther},
        {QByteArray("\0\0\1\0", 4), wifOther},
        {{}, wifOther},
    };
    for (const Case& c : cases) {
        // Shown in hexadecimal because several heads hold unprintable bytes.
        SCOPED_TRACE(c.Head.toHex().toStdString());
        EXPECT_EQ(DetectImageFormat(c.Head), c.Format);
    }
}

TEST(ImageCodecs, OwnFilesReadBackTheSamePixels)
{
    // Straight keeps the alpha channel and Ignored writes the picture as opaque. The second case
    // of each pair thus also checks the colours of the first column, which Straight leaves
    // transparent.
    ExpectPixels(ReadPng(WritePng(AlphaPicture(), TDibAlpha::Straight)), 6, 4, PictureWithAlpha);
    ExpectPixels(ReadPng(WritePng(AlphaPicture(), TDibAlpha::Ignored)), 6, 4, CodecPicture);
    ExpectPixels(ReadTiff(WriteTiff(AlphaPicture(), TDibAlpha::Straight)), 6, 4, PictureWithAlpha);
    ExpectPixels(ReadTiff(WriteTiff(AlphaPicture(), TDibAlpha::Ignored)), 6, 4, CodecPicture);
    // GIF keeps the colours exactly and one level of transparency.
    ExpectPixels(ReadGif(WriteGif(AlphaPicture(PictureWithHole), TDibAlpha::Straight)), 6, 4, PictureWithHole);
    // With alpha ignored there is no transparent entry to set aside, and the 24 colours fit a GIF
    // palette, so the match is exact.
    ExpectPixels(ReadGif(WriteGif(AlphaPicture(), TDibAlpha::Ignored)), 6, 4, CodecPicture);
    const TIcoReader icon(WriteIco(AlphaPicture(), TDibAlpha::Straight));
    // Asserted, not merely expected, because the next line asks for image 0.
    ASSERT_EQ(icon.Count(), 1);
    ExpectPixels(icon.Image(0), 6, 4, PictureWithAlpha);

    // More than 256 colours get a palette cut down from their own: close,
    // not exact.
    TDib many(32, 24, 24);
    // Red depends on x alone and green on y alone, so the 32 x 24 pixels are 768 different
    // colours, three times what a GIF palette holds.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            many.SetPixelArgb(x, y, Photo(x, y));
    ExpectPixels(ReadGif(WriteGif(many, TDibAlpha::Ignored)), 32, 24, Photo, 12);
    // With a palette given, each colour becomes its nearest entry.
    const TDib twoTone = ReadGif(WriteGif(many, TDibAlpha::Ignored, {qRgb(0, 0, 0), qRgb(255, 255, 255)}));
    // By squared distance a colour is nearer to white when its channels add up to more than 3 *
    // 255 / 2 = 382.5. Pixel (3, 23) gives 24 + 230 + 128 = 382 and stays black; the next possible
    // sum, 384, turns white.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(twoTone.PixelArgb(x, y), x * 8 + y * 10 + 128 > 382 ? 0xFFFFFFFFu : 0xFF000000u) << x << y;
    // JPEG loses detail even at quality 95, hence the tolerance.
    ExpectPixels(ReadJpeg(WriteJpeg(many, 95)), 32, 24, Photo, 10);
    // The third argument asks for a grey file, which reads back at 8 bits and is compared with the
    // luminance of the colours that went in.
    const TDib grey = ReadJpeg(WriteJpeg(many, 95, true));
    EXPECT_EQ(grey.BitCount(), 8);
    ExpectPixels(grey, 32, 24, PhotoLuma, 3);
}

TEST(ImageCodecs, JpegOptionsScaleAndGreyTheOutput)
{
    const QByteArray data = CodecFixture(QStringLiteral("jpeg/baseline.jpg"));
    struct Case {
        TJpegReadOptions Options;
        int Width;
        int Height;
        int BitCount;
    };
    // Both sides shrink by the same factor, and 32 and 24 divide evenly by 8, so an eighth is
    // exactly 4 x 3. The first option turns the result grey, which lowers the depth to 8 bits.
    const Case cases[] = {
        {{false, jpBestSpeed, jsFullSize}, 32, 24, 24},
        {{false, jpBestQuality, jsHalf}, 16, 12, 24},
        {{false, jpBestQuality, jsQuarter}, 8, 6, 24},
        {{true, jpBestQuality, jsEighth}, 4, 3, 8},
    };
    for (const Case& c : cases) {
        // The width differs in each case, so it is enough to tell which one failed.
        SCOPED_TRACE(c.Width);
        const TDib image = ReadJpeg(data, c.Options);
        EXPECT_EQ(image.Width(), c.Width);
        EXPECT_EQ(image.Height(), c.Height);
        EXPECT_EQ(image.BitCount(), c.BitCount);
    }
    // The fast decoder is allowed to stray a little further than the 6 that the fixture table
    // grants this file.
    ExpectPixels(ReadJpeg(data, {false, jpBestSpeed, jsFullSize}), 32, 24, Photo, 8);
    ExpectPixels(ReadJpeg(data, {true, jpBestQuality, jsFullSize}), 32, 24, PhotoLuma, 6);
    // A CMYK file has no luminance channel to pass on, so its grey has to be worked out from the
    // inks; the tolerance is wider for it.
    ExpectPixels(ReadJpeg(CodecFixture(QStringLiteral("jpeg/cmyk.jpg")), {true, jpBestQuality, jsFullSize}), 32, 24,
                 PhotoLuma, 10);
    // The same picture must take fewer bytes at quality 10 than at 100, which shows that the
    // quality argument reaches the encoder.
    EXPECT_LT(WriteJpeg(ReadJpeg(data), 10).size(), WriteJpeg(ReadJpeg(data), 100).size());
}

// Every cut of every fixture either still reads (the cut spared all the
// pixels) or raises EInvalidGraphic; none reaches past the data (the
// sanitizers watch), and losing half of a file always fails.
TEST(ImageCodecs, TruncatedFilesFailCleanly)
{
    for (const TFixtureCase& c : FixtureCases()) {
        SCOPED_TRACE(c.File);
        const QByteArray data = CodecFixture(QString::fromLatin1(c.File));
        // Starts with no bytes at all and stops one byte short of the whole file, which the
        // fixture test covers. The file is decoded once for each of its bytes, so large fixtures
        // would slow this down quadratically.
        for (qsizetype size = 0; size < data.size(); ++size) {
            // An exact-size copy, so reading past the cut is caught.
            const QByteArray cut(data.constData(), size);
            try {
                c.Read(cut);
                // Reached only when the cut file still reads. For a file of 100 bytes that is
                // accepted from 51 bytes upwards. An exception of another type is not caught here
                // and fails the test.
                EXPECT_GT(size, data.size() / 2) << "read with " << size << " bytes";
            } catch (const EInvalidGraphic&) {
            }
        }
    }
}

namespace {

// The offset of a directory entry's value field in a little-endian TIFF.
qsizetype TiffEntryValue(const QByteArray& tiff, uint16_t tag)
{
    // The casts to uint8_t matter where char is signed: without them a byte of 0x80 or more would
    // be extended with ones and spoil the bits above it.
    const auto u16 = [&](qsizetype at) { return uint16_t(uint8_t(tiff[at]) | uint8_t(tiff[at + 1]) << 8); };
    // Bytes 4 to 7 of the header hold the directory's offset, low byte first, so the array must
    // hold at least the eight bytes of the header.
    const qsizetype directory = qsizetype(u16(4)) | qsizetype(u16(6)) << 16;
    // A directory is a two-byte count followed by entries of 12 bytes: tag, type, count and value.
    // With the directory at 100, the first entry is at 102 and its value at 110. A value of up to
    // four bytes stands in that field itself; a longer one is replaced by its offset.
    for (qsizetype entry = directory + 2; entry < directory + 2 + 12 * u16(directory); entry += 12)
        if (u16(entry) == tag)
            return entry + 8;
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

} // namespace

TEST(ImageCodecs, CompressedTiffReadsLikeItsUncompressedTwin)
{
    // 64 x 48 of noise: enough codes for LZW to widen them up to 12 bits and
    // clear its table, and 2 x 2 tiles of 32 x 32 that stick out of the image.
    const TDib plain = ReadTiff(CodecFixture(QStringLiteral("tiff/noise.tif")));
    QByteArray adobe = CodecFixture(QStringLiteral("tiff/zip-plain.tif"));
    // Tag 259 is the compression. The number is stored low byte first, so 32946, or 0x80B2, goes
    // in as B2 80; swapping two bytes for two leaves the offsets in the file valid.
    adobe.replace(TiffEntryValue(adobe, 259), 2, QByteArray("\xB2\x80", 2)); // 32946, Adobe's code for Deflate
    ExpectPixels(ReadTiff(adobe), 6, 4, CodecPicture);
    for (const char* file : {"tiff/noise-lzw.tif", "tiff/noise-zip-tiles.tif"}) {
        SCOPED_TRACE(file);
        const TDib image = ReadTiff(CodecFixture(QString::fromLatin1(file)));
        // The loops below use the size of the plain picture for both, so the sizes have to agree
        // first.
        ASSERT_EQ(image.Width(), plain.Width());
        ASSERT_EQ(image.Height(), plain.Height());
        // Differences are counted and reported once, since a decoder that loses its place would
        // get most of the 3072 pixels wrong.
        int mismatches = 0;
        for (int y = 0; y < plain.Height(); ++y)
            for (int x = 0; x < plain.Width(); ++x)
                mismatches += image.PixelArgb(x, y) != plain.PixelArgb(x, y);
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(ImageCodecs, ShortenedCompressedStripsFailCleanly)
{
    // The directory follows the strip, so cutting the file never reaches the
    // strip; claiming fewer bytes for it does. Only what follows the last
    // pixel may go missing without harm: LZW's end code and padding, zlib's
    // checksum. A count of 0 is no count: libtiff works it out from the
    // image's size, as for files that leave it out.
    const struct {
        const char* File;
        // How many bytes may be missing from the end of the strip with the picture still readable.
        uint32_t Spare;
        uint32_t Step; // the large file tries every few sizes
    } cases[] = {{"tiff/lzw.tif", 2, 1},      {"tiff/lzw-plain.tif", 2, 1}, {"tiff/lzw-rgba.tif", 2, 1},
                 {"tiff/lzw-rgb16.tif", 2, 1}, {"tiff/lzw-gray.tif", 2, 1},  {"tiff/zip.tif", 5, 1},
                 {"tiff/noise-lzw.tif", 2, 29}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        QByteArray tiff = CodecFixture(QString::fromLatin1(c.File));
        // Tag 279 is the strip's byte count. Patching it in place works only while the file has a
        // single strip, because several counts would not fit the entry and the field would hold
        // their offset.
        const qsizetype countAt = TiffEntryValue(tiff, 279);
        // Only the two low bytes are read here and rewritten below, so the strip must be shorter
        // than 65536 bytes.
        const uint32_t full = uint32_t(uint8_t(tiff[countAt])) | uint32_t(uint8_t(tiff[countAt + 1])) << 8;
        for (uint32_t count = 1; count < full; count += c.Step) {
            // Low byte first, as the file stores it: a count of 300, or 0x012C, becomes 2C 01.
            tiff[countAt] = char(count & 0xFF);
            tiff[countAt + 1] = char(count >> 8);
            try {
                ReadTiff(tiff);
                // With a full count of 100 and 2 to spare, only 98 and 99 may still read; success
                // at 97 would mean that missing pixels went unnoticed.
                EXPECT_GE(count + c.Spare, full) << "read with " << count << " bytes";
            } catch (const EInvalidGraphic&) {
            }
        }
    }
}

TEST(ImageCodecs, MalformedFilesRaiseClearErrors)
{
    const QByteArray tiff = CodecFixture(QStringLiteral("tiff/rgb.tif"));
    // The bytes are taken by value, so the fixture stays whole for the other cases, and as many
    // bytes are replaced as are put in, so nothing behind them moves.
    const auto patched = [](QByteArray bytes, qsizetype offset, const QByteArray& with) {
        return bytes.replace(offset, with.size(), with);
    };
    const QByteArray png = CodecFixture(QStringLiteral("png/rgb.png"));
    const QByteArray tiles = CodecFixture(QStringLiteral("tiff/tiles.tif"));
    // Directory entries of rgb.tif start at byte 8 + 2 + 12 * i: width, height, ...
    const qsizetype directory = qsizetype(uint8_t(tiff[4])) | qsizetype(uint8_t(tiff[5])) << 8;
    // Skips the two-byte entry count. Value fields are then at 8 + 12 * i: 8 for the width, 20 for
    // the height and 44 for the compression, which is entry 3. These offsets depend on the order
    // of the tags in rgb.tif.
    const qsizetype entries = directory + 2;
    struct Case {
        const char* Name;
        TImageReader Read;
        QByteArray Data;
        const char* Message; // part of the message, or null for EOutOfResources
    };
    // The sizes and counts are patched low byte first. The huge picture is 65535 x 65535, which is
    // more than 12 GB at three bytes a pixel, so it must fail for lack of memory and not as a
    // broken file. In zip-plain.tif the strip begins at byte 8 with a two-byte zlib header, so
    // byte 10 is the first of the Deflate data, where the low bits of 0xFF announce block type 3.
    const Case cases[] = {
        {"tiff with a huge size", Tiff,
         patched(patched(tiff, entries + 8, QByteArray("\xFF\xFF\0\0", 4)), entries + 20, QByteArray("\xFF\xFF\0\0", 4)),
         nullptr},
        {"tiff with JPEG", Tiff, patched(tiff, entries + 44, QByteArray("\x07\0", 2)), "Not a JPEG file"},
        {"tiff of an unknown compression", Tiff, patched(tiff, entries + 44, QByteArray("\x34\x12", 2)), "TIFF inválido"},
        // lzw-plain.tif's strip starts at byte 8: a clear, 255, then 511, a code not yet made.
        {"tiff with a bad LZW code", Tiff, patched(CodecFixture(QStringLiteral("tiff/lzw-plain.tif")), 8, "\x80\x3F\xFF"),
         "Using code not yet in table"},
        {"tiff with a tile far larger than the image", Tiff,
         patched(tiles, TiffEntryValue(tiles, 322), QByteArray("\xFF\xFF", 2)), "Not enough data"},
        // Deflate's block type 3 does not exist.
        {"tiff with bad Deflate data", Tiff, patched(CodecFixture(QStringLiteral("tiff/zip-plain.tif")), 10, "\xFF"),
         "ZIPDecode: Decoding error"},
        {"tiff of another byte order", Tiff, patched(tiff, 0, "XX"), "Not a TIFF or MDI file"},
        {"tiff without a directory", Tiff, patched(tiff, 4, QByteArray("\xFF\xFF\x00\x00", 4)), "Can not read TIFF directory count"},
        {"png with a broken signature", Png, patched(png, 1, "Q"), "assinatura"},
        {"png with corrupt pixels", Png, patched(png, png.indexOf("IDAT") + 4, "\xFF\xFF\xFF\xFF"), "PNG inválido"},
        {"jpeg without frames", Jpeg, QByteArray("\xFF\xD8\xFF\xD9", 4), "JPEG inválido"},
        {"jpeg of zeros", Jpeg, QByteArray(64, '\0'), "JPEG inválido"},
        {"gif of another kind", Gif, "GIF90a", "GIF inválido"},
        {"gif without images", Gif, QByteArray("GIF89a\1\0\1\0\0\0\0;", 14), "sem imagens"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Only part of the message is compared, enough to show that the file failed for the
        // intended reason and not at some earlier check.
        if (c.Message) {
            try {
                c.Read(c.Data);
                ADD_FAILURE() << "no exception";
            } catch (const EInvalidGraphic& error) {
                EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.Message))) << error.what();
            }
        } else {
            EXPECT_THROW(c.Read(c.Data), EOutOfResources);
        }
    }
}

// The kinds libtiff's reader refuses are named in the program's words (the
// README lists them), not in libtiff's English.
TEST(ImageCodecs, TiffKindsTheReaderRefusesAreNamedInPortuguese)
{
    struct Case {
        const char* Name;
        // These go straight into the tags of the file written below; an InkSet of 0 means that the
        // tag is left out.
        uint16_t Photometric, Bits, Samples, Format, InkSet;
        const char* Message;
    };
    const Case cases[] = {
        {"floating-point samples", PHOTOMETRIC_RGB, 32, 3, SAMPLEFORMAT_IEEEFP, 0, "amostras em ponto flutuante"},
        {"ICC Lab", PHOTOMETRIC_ICCLAB, 8, 3, SAMPLEFORMAT_UINT, 0, "cores Lab ICC ou ITU"},
        {"ITU Lab", PHOTOMETRIC_ITULAB, 8, 3, SAMPLEFORMAT_UINT, 0, "cores Lab ICC ou ITU"},
        {"five inks", PHOTOMETRIC_SEPARATED, 8, 5, SAMPLEFORMAT_UINT, INKSET_MULTIINK, "as quatro do CMYK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case overwrites the same file, as opening with "w" starts it afresh.
        const QString path = TestOutput::FilePath(QStringLiteral("refused.tif"));
        TIFF* out = TIFFOpen(path.toUtf8().constData(), "w");
        ASSERT_NE(out, nullptr);
        TIFFSetField(out, TIFFTAG_IMAGEWIDTH, 2);
        TIFFSetField(out, TIFFTAG_IMAGELENGTH, 2);
        TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, c.Bits);
        TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, c.Samples);
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, c.Photometric);
        TIFFSetField(out, TIFFTAG_SAMPLEFORMAT, c.Format);
        TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        if (c.InkSet)
            TIFFSetField(out, TIFFTAG_INKSET, c.InkSet);
        // Bytes in a row of two pixels: 2 * 3 * 32 / 8 = 24 for the floating-point case and 2 * 5
        // * 8 / 8 = 10 for five inks. The samples stay zero, since the kind of picture must be
        // refused whatever it shows.
        std::vector<uint8_t> row(size_t(2) * c.Samples * c.Bits / 8);
        for (uint32_t y = 0; y < 2; ++y)
            ASSERT_EQ(TIFFWriteScanline(out, row.data(), y, 0), 1);
        // Closing writes out the directory, so the file is complete only after this and must not
        // be read back before.
        TIFFClose(out);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        try {
            ReadTiff(file.readAll());
            ADD_FAILURE() << "read";
        } catch (const EInvalidGraphic& error) {
            // The beginning shows that the refusal comes in the program's own words, and the next
            // check that it names the right kind.
            EXPECT_TRUE(error.Message().startsWith(QStringLiteral("TIFF inválido: imagens"))) << error.what();
            EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.Message))) << error.what();
        }
    }
}

// A picture found by fuzzing declares a text chunk of 2 GB in 41 bytes, and
// an icon holds it: with the address space capped far below that, each is
// refused as broken.
TEST(ImageCodecs, AChunkLongerThanTheFileIsRefusedBeforeItsMemoryIsTaken)
{
    // In this style the child runs the test binary anew instead of only forking, so it repeats the
    // test up to its own EXPECT_EXIT, and the fixtures are loaded before the cap is set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray png = CodecFixture(QStringLiteral("png/png-huge-text-chunk.png"));
    const QByteArray icon = CodecFixture(QStringLiteral("ico/ico-with-huge-png.ico"));
    const std::pair<const char*, std::function<void()>> reads[] = {
        {"png", [&] { ReadPng(png); }},
        {"icon", [&] { TIcoReader(icon).Image(0); }},
    };
    for (const auto& [name, read] : reads) {
        // Before C++20 a lambda cannot capture a structured binding by name, so the initializer
        // makes a reference to it. The result becomes the exit code: 0 for the right message, 2
        // for another one, 1 if nothing was thrown.
        const auto refused = [&read = read] {
            // The cap is 64 MB while the chunk claims 2049310720 bytes, so the length has to be
            // compared with the data before a buffer of that size is asked for.
            CapAddressSpaceGrowth(64 << 20);
            try {
                read();
            } catch (const EInvalidGraphic& error) {
                return error.Message().contains(QStringLiteral("bloco tEXt de 2049310720 bytes além do fim")) ? 0 : 2;
            }
            return 1;
        };
        // _Exit ends the child at once with the result, without running destructors or exit
        // handlers under the cap.
        EXPECT_EXIT(std::_Exit(refused()), testing::ExitedWithCode(0), "") << name;
    }
}

// The files of scanners and fax programs, read as ImageMagick reads them.
TEST(ImageCodecs, TiffReadsAsImageMagickReadsIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const std::pair<const char*, int> cases[] = {
        {"g3.tif", 0},  {"g4.tif", 0},   {"gray16.tif", 0}, {"cmyk.tif", 1},       {"ycbcr.tif", 2},
        // libtiff and ImageMagick take L*a*b* to RGB by models of their own.
        {"lab.tif", 16}, {"jpeg.tif", 1}, {"tiles.tif", 0},  {"jpeg-ycbcr.tif", 2}, {"lzw-rgba.tif", 0},
    };
    for (const auto& [name, tolerance] : cases) {
        SCOPED_TRACE(name);
        const QString path = TestOutput::DataPath(QStringLiteral("images/tiff/") + QString::fromLatin1(name));
        QProcess convert;
        // Writes bare pixels to standard output, four bytes each in the order red, green, blue,
        // alpha, with no header to skip.
        convert.start(QStringLiteral("convert"), {path, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")});
        // Also false when the program could not be started, so the output is not looked at in that
        // case.
        ASSERT_TRUE(convert.waitForFinished(30000));
        const QByteArray reference = convert.readAllStandardOutput();
        const TDib image = ReadTiff(CodecFixture(QStringLiteral("tiff/") + QString::fromLatin1(name)));
        // Guards the pointer arithmetic below. A 6 x 4 picture must give 96 bytes; a conversion
        // that failed and wrote nothing is caught here too.
        ASSERT_EQ(reference.size(), qsizetype(image.Width()) * image.Height() * 4);
        int mismatches = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                const auto* rgba = reinterpret_cast<const uint8_t*>(reference.constData()) + 4 * (y * image.Width() + x);
                const uint32_t got = image.PixelArgb(x, y);
                // Puts the ARGB value into the order of the reference bytes: 0x80FF4000 becomes
                // FF, 40, 00, 80.
                const uint8_t channels[4] = {uint8_t(got >> 16), uint8_t(got >> 8), uint8_t(got), uint8_t(got >> 24)};
                // Stricter than ExpectPixels in one way, as the colour of transparent pixels
                // counts here, and looser in another, as the tolerance covers alpha too.
                // Mismatches are counted by channel, not by pixel.
                for (int c = 0; c < 4; ++c)
                    if (std::abs(int(channels[c]) - int(rgba[c])) > tolerance && ++mismatches <= 3)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": " << int(channels[c])
                                      << " instead of " << int(rgba[c]);
            }
    }
}

// A decoded picture is held once: capped at its decoded size (at 32 bits
// a pixel) and a few megabytes more, each reader still reads it, and the
// memory it touches stays within what it fills and those few megabytes.
// Among them a 35-byte GIF whose 8192 x 8192 screen holds one pixel: only
// the pixel is filled (the store is reserved whole, which the cap alone
// would let pass), and the screen is not copied again.
TEST(ImageCodecs, APictureIsHeldOnceWhileDecoding)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TNoQuarantine noQuarantine;
    // The casts keep the low eight bits, so the pattern repeats every 256 pixels: (300, 5) stores
    // 44, 5 and 41.
    const auto gradient = [] {
        TDib image(2048, 2048, 24);
        for (int32_t y = 0; y < image.Height(); ++y)
            for (int32_t x = 0; x < image.Width(); ++x)
                std::memcpy(image.ScanLine(y) + 3 * x, std::array<uint8_t, 3>{uint8_t(x), uint8_t(y), uint8_t(x ^ y)}.data(), 3);
        return image;
    };
    // 16 MB, the size of the 2048 x 2048 picture at 32 bits a pixel.
    const size_t picture = size_t(2048) * 2048 * 4;
    struct Case {
        const char* Name;
        // A function and not the bytes themselves, so that a picture is encoded only in the child
        // that needs it.
        std::function<QByteArray()> Make;
        TImageReader Read;
        // The size of the whole pixel store, from which the cap on address space is worked out.
        size_t Decoded;
        // The part of the store that the reader has to write, from which the limit on touched
        // memory is worked out. It differs from Decoded only for the GIF.
        size_t Filled;
    };
    const Case cases[] = {
        {"gif screen", [] { return QByteArray("GIF89a\x00\x20\x00\x20\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
                                              "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B", 35); },
         Gif, size_t(8192) * 8192 * 4, 4},
        {"png", [&] { return WritePng(gradient(), TDibAlpha::Ignored); }, Png, picture, picture},
        {"png with alpha", [&] { return WritePng(TDib::FromQImage(gradient().ToQImage().convertToFormat(QImage::Format_ARGB32)), TDibAlpha::Straight); }, Png, picture, picture},
        {"tiff", [&] { return WriteTiff(gradient(), TDibAlpha::Ignored); }, Tiff, picture, picture},
        {"jpeg", [&] { return WriteJpeg(gradient()); }, Jpeg, picture, picture},
        {"bmp", [&] { return WriteBmp(gradient()); }, [](const QByteArray& data) { return ReadBmp(data); }, picture, picture},
    };
    for (const Case& c : cases) {
        const auto heldOnce = [&c] {
            // The file is made before the cap is set and the measuring begins, so the encoder's
            // own memory counts towards neither.
            const QByteArray bytes = c.Make();
            // For a 16 MB picture this leaves 24 MB, too little for a second full copy.
            CapAddressSpaceGrowth(c.Decoded + (8 << 20));
            bool empty = false;
            // The picture is decoded and dropped inside the measured call. Exceptions are caught
            // in there as well and count as an empty picture, so a failed allocation ends in exit
            // code 1.
            const int64_t touched = PeakResidentGrowth([&] {
                try {
                    empty = c.Read(bytes).Empty();
                } catch (const std::exception&) {
                    empty = true;
                }
            });
            std::fprintf(stderr, "%s: %lld bytes touched\n", c.Name, static_cast<long long>(touched));
            // Exit code 1 means that no picture came out, 2 that too much memory was touched or
            // the measurement was negative. The limit is 16 + 2 + 8 = 26 MB for the large pictures
            // and about 32 + 8 = 40 MB for the GIF, far below the 256 MB of its store.
            if (empty)
                return 1;
            // Under the address sanitizer the store's shadow, an eighth of
            // it, is touched as well.
            return touched >= 0 && touched <= int64_t(c.Filled + c.Decoded / 8 + (8 << 20)) ? 0 : 2;
        };
        EXPECT_EXIT(std::_Exit(heldOnce()), testing::ExitedWithCode(0), "") << c.Name;
    }
    // Read once more in this process, without a cap, to check the pixels: the single one drawn is
    // opaque red and the rest of the screen is transparent. The GIF must therefore stay the first
    // case.
    const TDib screen = ReadGif(cases[0].Make());
    EXPECT_EQ(screen.Width(), 8192);
    EXPECT_EQ(screen.PixelArgb(0, 0), 0xFFFF0000u);
    EXPECT_EQ(screen.PixelArgb(1, 0), 0u);
    EXPECT_EQ(screen.PixelArgb(8191, 8191), 0u);
}

TEST(ImageCodecs, WrittenFilesOpenInImageMagick)
{
    if (!HasImageMagick())
        GTEST_SKIP() << "ImageMagick's identify is not installed";
    struct Case {
        const char* Name;
        QByteArray Data;
        const char* Identified;
    };
    const TDib picture = AlphaPicture();
    // The expected text is format, width, height and whether there is an alpha channel. JPEG
    // cannot store one, so it says False although the picture has alpha.
    const Case cases[] = {
        {"picture.png", WritePng(picture, TDibAlpha::Straight), "PNG 6 4 True"},
        {"picture.jpg", WriteJpeg(picture), "JPEG 6 4 False"},
        {"picture.gif", WriteGif(AlphaPicture(PictureWithHole), TDibAlpha::Straight), "GIF 6 4 True"},
        {"picture.tif", WriteTiff(picture, TDibAlpha::Straight), "TIFF 6 4 True"},
        {"picture.ico", WriteIco(picture, TDibAlpha::Straight), "ICO 6 4 True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = TestOutput::FilePath(QString::fromLatin1(c.Name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.Data);
        // Closing flushes the bytes to disk before the other program opens the file.
        file.close();
        QProcess identify;
        identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h %A"), path});
        ASSERT_TRUE(identify.waitForFinished(30000));
        EXPECT_EQ(identify.exitCode(), 0) << identify.readAllStandardError().toStdString();
        EXPECT_EQ(identify.readAllStandardOutput().trimmed().toStdString(), c.Identified);
    }
}

// ------------------------------------------------------------ graphic classes

TEST(RasterImages, SaveWritesTheLoadedBytesAndEncodesAssignedPixels)
{
    struct Case {
        const char* File;
        // A factory, because each case needs two objects: one that loads the file and one that is
        // given the pixels.
        std::function<std::unique_ptr<TRasterImage>()> Make;
        TImageReader Read;
    };
    // TWICImage can write several formats, so it is told which one before use; the other classes
    // stand for one format each.
    const Case cases[] = {
        {"png/rgba.png", [] { return std::make_unique<TPngImage>(); }, Png},
        {"gif/transparent.gif", [] { return std::make_unique<TGIFImage>(); }, Gif},
        {"jpeg/baseline.jpg", [] { return std::make_unique<TJPEGImage>(); }, Jpeg},
        {"tiff/rgba.tif",
         [] {
             auto image = std::make_unique<TWICImage>();
             image->SetImageFormat(wifTiff);
             return image;
         },
         Tiff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const QByteArray data = CodecFixture(QString::fromLatin1(c.File));
        TBytesStream in(data);
        const auto image = c.Make();
        int changes = 0;
        // Set before loading, to see that one load reports exactly one change.
        image->OnChange = [&](TObject*) { ++changes; };
        image->LoadFromStream(in);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(image->GetTransparent(), image->GetImage().BitCount() == 32);
        TBytesStream out;
        image->SaveToStream(out);
        // Byte for byte the same, so saving must hand back the loaded data and not encode the
        // pixels again, which would cost a JPEG quality each time.
        EXPECT_EQ(out.GetBytes(), data);

        // Through a bitmap and back: the pixels survive, encoded anew.
        TBitmap bitmap;
        bitmap.Assign(image.get());
        EXPECT_EQ(bitmap.GetAlphaFormat(), image->GetTransparent() ? afDefined : afIgnored);
        const auto copy = c.Make();
        // The copy receives pixels but no file data, so saving it has to run the encoder.
        copy->Assign(&bitmap);
        TBytesStream encoded;
        copy->SaveToStream(encoded);
        const TDib again = c.Read(encoded.GetBytes());
        EXPECT_EQ(again.Width(), image->GetWidth());
        // Only alpha is compared, since the JPEG case changes its colours when encoded again. In
        // png/rgba.png this pixel has alpha 3 * 51 = 153, so a lost channel would show.
        EXPECT_EQ(again.PixelArgb(3, 2) >> 24, image->GetImage().PixelArgb(3, 2) >> 24);
    }
}

TEST(RasterImages, EmptyImagesSaveNothingAndRefuseNewSizes)
{
    TPngImage png;
    EXPECT_TRUE(png.GetEmpty());
    TBytesStream out;
    png.SaveToStream(out);
    EXPECT_EQ(out.GetSize(), 0);
    TBytesStream in(CodecFixture(QStringLiteral("png/rgb.png")));
    png.LoadFromStream(in);
    // A loaded picture cannot be resized, but setting the size it already has, as the next line
    // does, must pass without an exception.
    EXPECT_THROW(png.SetSize(10, 10), EInvalidGraphicOperation);
    png.SetSize(6, 4);
    // Assigning null empties the picture.
    png.Assign(nullptr);
    EXPECT_TRUE(png.GetEmpty());
}

TEST(JPEGImage, OptionsDecodeAgainAndQualityCompresses)
{
    TJPEGImage jpeg;
    TBytesStream in(CodecFixture(QStringLiteral("jpeg/baseline.jpg")));
    jpeg.LoadFromStream(in);
    EXPECT_EQ(jpeg.GetCompressionQuality(), 90);
    // Changing an option after loading decodes the picture again. The file data must survive this,
    // since going back to full size below has to give all 32 columns again.
    jpeg.SetScale(jsHalf);
    EXPECT_EQ(jpeg.GetWidth(), 16);
    jpeg.SetScale(jsFullSize);
    jpeg.SetGrayscale(true);
    EXPECT_EQ(jpeg.GetImage().BitCount(), 8);
    jpeg.SetPerformance(jpBestSpeed);
    EXPECT_EQ(jpeg.GetWidth(), 32);

    // Qualities just outside 1 to 100 are refused; the calls below use 5 and 100.
    EXPECT_THROW(jpeg.SetCompressionQuality(0), EInvalidGraphicOperation);
    EXPECT_THROW(jpeg.SetCompressionQuality(101), EInvalidGraphicOperation);
    jpeg.SetCompressionQuality(5);
    jpeg.Compress();
    // Kept as a number because the next Compress replaces the data.
    const qsizetype small = jpeg.GetData().size();
    jpeg.SetCompressionQuality(100);
    jpeg.Compress();
    EXPECT_LT(small, jpeg.GetData().size());
    // Compressed in grey, as it is shown.
    EXPECT_EQ(ReadJpeg(jpeg.GetData()).BitCount(), 8);

    // The data property puts the length in front.
    TBytesStream data;
    jpeg.WriteData(data);
    // Four bytes for the length, then the JPEG file itself.
    EXPECT_EQ(data.GetSize(), 4 + jpeg.GetData().size());
    // Writing leaves the position at the end, so the stream is rewound before it is read.
    data.SetPosition(0);
    TJPEGImage read;
    read.ReadData(data);
    EXPECT_EQ(read.GetData(), jpeg.GetData());
}

TEST(Icon, ShowsTheImageForTheSizeAskedFor)
{
    TIcon icon;
    // Holds even before anything is loaded.
    EXPECT_TRUE(icon.GetTransparent());
    TBytesStream in(CodecFixture(QStringLiteral("icon/sizes.ico")));
    icon.LoadFromStream(in);
    // With no size asked for, the 32-pixel image is the one shown.
    EXPECT_EQ(icon.GetWidth(), 32);
    icon.SetSize(16, 16);
    EXPECT_EQ(icon.GetWidth(), 16);
    EXPECT_EQ(icon.GetImage().PixelArgb(0, 0), CodecPicture(0, 0));
    // The size asked for is reported as it is, here 24 x 20, even though it is not square.
    icon.SetSize(24, 20);
    EXPECT_EQ(icon.GetWidth(), 24);
    EXPECT_EQ(icon.GetHeight(), 20);
    EXPECT_THROW(icon.SetSize(-1, 5), EInvalidGraphicOperation);

    TBitmap bitmap;
    // Marked afDefined so that the alpha channel counts as transparency and is carried into the
    // icon.
    bitmap.AssignDib(AlphaPicture(), afDefined);
    icon.Assign(&bitmap);
    // Reads the icon's new file data and not the icon object, which shows that assigning a bitmap
    // encoded it with its alpha intact.
    ExpectPixels(TIcoReader(icon.GetData()).Image(0), 6, 4, PictureWithAlpha);
}

TEST(WICImage, ReadsEveryFormatAndWritesItsOwn)
{
    struct Case {
        const char* File;
        TWICImageFormat Format;
    };
    const Case cases[] = {{"png/rgb.png", wifPng},   {"jpeg/gray.jpg", wifJpeg}, {"gif/opaque.gif", wifGif},
                          {"tiff/msb.tif", wifTiff}, {"bmp/info-24bit.bmp", wifBmp}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        TWICImage image;
        TBytesStream in(CodecFixture(QString::fromLatin1(c.File)));
        image.LoadFromStream(in);
        // No format is set beforehand, so it has to come from the contents of the stream.
        EXPECT_EQ(image.GetImageFormat(), c.Format);
        EXPECT_FALSE(image.GetEmpty());
    }
    TWICImage image;
    TBytesStream in(CodecFixture(QStringLiteral("tiff/rgba.tif")));
    image.LoadFromStream(in);
    // Choosing another format after loading makes the data a PNG instead of the TIFF that was
    // read, with the same pixels and alpha.
    image.SetImageFormat(wifPng);
    ExpectPixels(ReadPng(image.GetData()), 6, 4, PictureWithAlpha);
    // A format that can be named but not written is refused when it is chosen, not later on
    // saving.
    EXPECT_THROW(image.SetImageFormat(wifWMPhoto), EInvalidGraphicOperation);
    TBytesStream unknown(QByteArray("not an image"));
    EXPECT_THROW(image.LoadFromStream(unknown), EInvalidGraphic);
}
