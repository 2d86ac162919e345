// GDI+'s flat interface over our pixels: start-up rules, the status codes
// bad input gets, hatch patterns, locking, drawing compared with
// ImageMagick's drawing of the same primitives, and images written through
// the encoders read back by ImageMagick.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/GdiPlus.h"
#include "platform/rtl/Streams.h"
#include "tests/support/TestOutput.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using enum GpStatus;

// A started library for the test's life.
class GdiPlusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The default input leaves the background thread unsuppressed, which is why a null output
        // is accepted here; with suppression on, the same call is refused, as the start-up test
        // checks.
        GdiplusStartupInput input;
        // A fatal failure here makes gtest skip the test body but still run TearDown, which then
        // passes on whatever Token holds.
        ASSERT_EQ(GdiplusStartup(&Token, &input, nullptr), Ok);
    }
    void TearDown() override { GdiplusShutdown(Token); }

    // Written by GdiplusStartup and handed back to GdiplusShutdown, so each test pairs its own
    // start with its own stop.
    ULONG_PTR Token = 0;
};

// Looks the tool up on the PATH; an empty result means it was not found. Callers ask only after
// their own checks have run and their files are written, so a skip gives up just the comparison.
bool Missing(const char* tool)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
}

// A plain TEST, not the fixture: the first check needs a library that has not been started, and
// SetUp would have started it.
TEST(GdiPlusStartup, RulesOfStartingAndStopping)
{
    GpSolidFill* brush = nullptr;
    EXPECT_EQ(GdipCreateSolidFill(0xFF000000, &brush), GdiplusNotInitialized);
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    GdiplusStartupOutput output;
    // A null input is refused even though there is an output to fill.
    EXPECT_EQ(GdiplusStartup(&token, nullptr, &output), InvalidParameter);
    // Version 0 has a status code of its own, apart from the one for bad pointers.
    input.GdiplusVersion = 0;
    EXPECT_EQ(GdiplusStartup(&token, &input, &output), UnsupportedGdiplusVersion);
    input.GdiplusVersion = 1;
    // With the background thread suppressed, the caller must get the hook functions through the
    // output, so a null output becomes an error.
    input.SuppressBackgroundThread = 1;
    EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), InvalidParameter);
    // The same input passes once an output is given, so the missing output was the sole reason for
    // the refusal above.
    ASSERT_EQ(GdiplusStartup(&token, &input, &output), Ok);
    EXPECT_NE(token, 0u);
    // Asserted, not just expected, because the next step calls through this pointer.
    ASSERT_NE(output.NotificationHook, nullptr);
    // The hook hands out a value that the unhook call takes back; the pair is closed before
    // shutdown.
    ULONG_PTR hook = 0;
    EXPECT_EQ(output.NotificationHook(&hook), Ok);
    output.NotificationUnhook(hook);
    EXPECT_EQ(GdipCreateSolidFill(0xFF000000, &brush), Ok);
    // The brush is deleted while the library still runs, since calls after shutdown are refused.
    EXPECT_EQ(GdipDeleteBrush(brush), Ok);
    GdiplusShutdown(token);
    // Shutdown brings back the state before start-up: the call that opened this test gets the same
    // status again.
    EXPECT_EQ(GdipCreateSolidFill(0xFF000000, &brush), GdiplusNotInitialized);
}

TEST_F(GdiPlusTest, BadInputGetsTheStatusCodes)
{
    // Real objects come first, so that a row below can go wrong in one argument while the others
    // are good.
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(8, 8, 0, PixelFormat32bppPARGB, nullptr, &bitmap), Ok);
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(bitmap, &graphics), Ok);
    GpSolidFill* solid = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(0xFF102030, &solid), Ok);
    GpPen* pen = nullptr;
    ASSERT_EQ(GdipCreatePen1(0xFF000000, 1, UnitPixel, &pen), Ok);
    // A clone is deleted at once to leave a stale handle for the rows that draw with it and delete
    // it a second time; pen itself stays alive for the other rows.
    GpPen* deleted = nullptr;
    ASSERT_EQ(GdipClonePen(pen, &deleted), Ok);
    ASSERT_EQ(GdipDeletePen(deleted), Ok);
    GpHatch* hatch = nullptr;
    GpLineGradient* line = nullptr;
    GpBitmap* made = nullptr;
    // flat has no width, and outside starts inside the 8 x 8 bitmap at (4, 4) but runs to 12, so a
    // lock has to check the far edges as well as the corner.
    const GpRect rect{0, 0, 4, 4}, flat{0, 0, 0, 4}, outside{4, 4, 8, 8};
    const GpPoint one[] = {{1, 1}};
    // Also lent to the row with the wrong encoder count as a fake buffer. It is smaller than the
    // 100 bytes claimed there, so that call has to refuse before it writes anything.
    BitmapData data{};
    ARGB color = 0;
    UINT count = 0;
    // The calls run while this array is being built, in row order, and the loop afterwards only
    // compares. Order therefore matters: the unlock row expects WrongState because both lock rows
    // before it were refused and left the bitmap unlocked.
    const struct {
        const char* What;
        GpStatus Result;
        GpStatus Expected;
    } cases[] = {
        {"hatch style 53", GdipCreateHatchBrush(53, 0, 0, &hatch), InvalidParameter},
        {"hatch style -1", GdipCreateHatchBrush(-1, 0, 0, &hatch), InvalidParameter},
        {"gradient of no width", GdipCreateLineBrushFromRectI(&flat, 0, 0, LinearGradientModeVertical, WrapModeTile, &line), InvalidParameter},
        {"gradient clamped", GdipCreateLineBrushFromRectI(&rect, 0, 0, LinearGradientModeVertical, WrapModeClamp, &line), InvalidParameter},
        {"gradient mode 9", GdipCreateLineBrushFromRectI(&rect, 0, 0, LinearGradientMode(9), WrapModeTile, &line), InvalidParameter},
        {"solid colour of a pen", GdipGetSolidFillColor(reinterpret_cast<GpSolidFill*>(pen), &color), InvalidParameter},
        {"pen of negative width", GdipCreatePen1(0, -1, UnitPixel, &deleted), InvalidParameter},
        {"pen in display units", GdipCreatePen1(0, 1, UnitDisplay, &deleted), InvalidParameter},
        {"deleted pen", GdipDrawLineI(graphics, deleted, 0, 0, 4, 4), InvalidParameter},
        {"pen deleted twice", GdipDeletePen(deleted), InvalidParameter},
        {"no graphics", GdipFillRectangleI(nullptr, solid, 0, 0, 4, 4), InvalidParameter},
        {"negative rectangle", GdipFillRectangleI(graphics, solid, 0, 0, -4, 4), InvalidParameter},
        {"one point", GdipDrawLinesI(graphics, pen, one, 1), InvalidParameter},
        {"no points", GdipFillPolygonI(graphics, solid, nullptr, 3, FillModeAlternate), InvalidParameter},
        {"negative tension", GdipDrawCurve2I(graphics, pen, one, 1, -1), InvalidParameter},
        {"bitmap 0 wide", GdipCreateBitmapFromScan0(0, 8, 0, PixelFormat32bppPARGB, nullptr, &made), InvalidParameter},
        {"bitmap too large", GdipCreateBitmapFromScan0(70000, 8, 0, PixelFormat32bppPARGB, nullptr, &made), InvalidParameter},
        {"8-bit bitmap", GdipCreateBitmapFromScan0(8, 8, 0, 0x00030803, nullptr, &made), InvalidParameter},
        {"lock outside", GdipBitmapLockBits(bitmap, &outside, ImageLockModeRead, PixelFormat32bppARGB, &data), InvalidParameter},
        {"lock without mode", GdipBitmapLockBits(bitmap, &rect, 0, PixelFormat32bppARGB, &data), InvalidParameter},
        {"unlock unlocked", GdipBitmapUnlockBits(bitmap, &data), WrongState},
        {"smoothing mode 9", GdipSetSmoothingMode(graphics, SmoothingMode(9)), InvalidParameter},
        {"encoders, wrong count", GdipGetImageEncoders(2, 100, reinterpret_cast<ImageCodecInfo*>(&data)), InvalidParameter},
        {"encoders size", GdipGetImageEncodersSize(&count, nullptr), InvalidParameter},
        {"unknown encoder", GdipSaveImageToStream(bitmap, nullptr, nullptr, nullptr), InvalidParameter},
        {"graphics on nothing", GdipCreateFromHDC(nullptr, &graphics), OutOfMemory},
        {"file missing", GdipLoadImageFromFile(u"/nonexistent/x.png", reinterpret_cast<GpImage**>(&made)), FileNotFound},
    };
    // What goes into the message because the failing line is the same for all rows.
    for (const auto& c : cases)
        EXPECT_EQ(c.Result, c.Expected) << c.What;
    // Locked pixels cannot be drawn on; a second lock waits for the first.
    ASSERT_EQ(GdipBitmapLockBits(bitmap, &rect, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
    // Refused at once with WrongState; the call does not block until the first lock ends.
    EXPECT_EQ(GdipBitmapLockBits(bitmap, &rect, ImageLockModeRead, PixelFormat32bppARGB, &data), WrongState);
    // Even a lock for reading only, as here, keeps drawing out.
    EXPECT_EQ(GdipFillRectangleI(graphics, solid, 0, 0, 4, 4), WrongState);
    // The refused calls above must not have disturbed the first lock, which still ends normally.
    EXPECT_EQ(GdipBitmapUnlockBits(bitmap, &data), Ok);
    // Garbage bytes are not an image.
    TMemoryStream garbage;
    // The first four bytes match a PNG signature and the rest do not, so a loader that looks no
    // further would take this for a PNG. The length 15 leaves out the string's closing zero.
    garbage.WriteBuffer("\x89PNG not really", 15);
    // Writing leaves the position at the end and the loader reads from the current position, so
    // without this it would find no bytes at all.
    garbage.SetPosition(0);
    GpImage* image = nullptr;
    EXPECT_EQ(GdipLoadImageFromStream(&garbage, &image), UnknownImageFormat);
    GdipDeletePen(pen);
    GdipDeleteBrush(solid);
    // The graphics goes before the bitmap it draws on.
    GdipDeleteGraphics(graphics);
    GdipDisposeImage(bitmap);
}

TEST_F(GdiPlusTest, HatchesFillTheirPatternsFromTheOrigin)
{
    // The counts follow from an 8 x 8 tile: horizontal lines fill one row, 8 pixels; a cross is a
    // row and a column sharing one pixel, 8 + 8 - 1 = 15; 50 percent is half of 64, 32.
    const struct {
        GpHatchStyle Style;
        int Foreground; // of the 64 pixels of a tile
    } cases[] = {{HatchStyleHorizontal, 8}, {HatchStyleCross, 15}, {6, 3}, {HatchStyle50Percent, 32}, {17, 58},
                 {HatchStyleSolidDiamond, 25}};
    for (const auto& c : cases) {
        // 16 x 16 pixels hold four whole tiles, and each is counted apart, so a pattern that is
        // right in the first tile but does not repeat fails.
        GpBitmap* bitmap = nullptr;
        ASSERT_EQ(GdipCreateBitmapFromScan0(16, 16, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
        GpGraphics* graphics = nullptr;
        GdipGetImageGraphicsContext(bitmap, &graphics);
        GpHatch* hatch = nullptr;
        // Opaque black on opaque white: foreground can be told from background by the colour bits
        // alone.
        ASSERT_EQ(GdipCreateHatchBrush(c.Style, 0xFF000000, 0xFFFFFFFF, &hatch), Ok);
        ASSERT_EQ(GdipFillRectangleI(graphics, hatch, 0, 0, 16, 16), Ok);
        BitmapData data{};
        const GpRect all{0, 0, 16, 16};
        ASSERT_EQ(GdipBitmapLockBits(bitmap, &all, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
        // Indexed by tile row, then tile column: the pixel at x = 9, y = 3 counts towards
        // black[0][1].
        int black[2][2] = {};
        // Stride is in bytes and the pointer steps in 32-bit pixels, hence the division by 4. The
        // mask drops the alpha byte before the comparison with black.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                black[y / 8][x / 8] +=
                    (static_cast<const uint32_t*>(data.Scan0)[y * data.Stride / 4 + x] & 0xFFFFFF) == 0;
        // Counting is finished by now; Scan0 must not be read after the unlock.
        GdipBitmapUnlockBits(bitmap, &data);
        for (const auto& row : black)
            for (int tile : row)
                EXPECT_EQ(tile, c.Foreground) << "style " << c.Style;
        // Starts at a value that is no hatch style, so a getter that returned Ok without writing
        // would be caught.
        GpHatchStyle style = -1;
        EXPECT_EQ(GdipGetHatchStyle(hatch, &style), Ok);
        EXPECT_EQ(style, c.Style);
        GdipDeleteBrush(hatch);
        GdipDeleteGraphics(graphics);
        GdipDisposeImage(bitmap);
    }
}

TEST_F(GdiPlusTest, LockedPixelsWriteBackAndCallerMemoryIsUsed)
{
    // Declared before the bitmap and kept until after it is disposed of, because the bitmap works
    // directly on this memory. Every pixel starts opaque blue.
    std::vector<uint32_t> memory(4 * 3, 0xFF0000FF);
    GpBitmap* bitmap = nullptr;
    // The stride of 16 is one row of four pixels at 4 bytes each, with no padding, so pixel (x, y)
    // is memory[y * 4 + x].
    ASSERT_EQ(GdipCreateBitmapFromScan0(4, 3, 16, PixelFormat32bppARGB, reinterpret_cast<uint8_t*>(memory.data()), &bitmap), Ok);
    BitmapData data{};
    const GpRect corner{1, 1, 2, 2};
    // Both modes are needed: reading brings the present pixels into the locked area, and writing
    // carries changes back at the unlock.
    ASSERT_EQ(GdipBitmapLockBits(bitmap, &corner, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data), Ok);
    EXPECT_EQ(data.Width, 2u);
    // Scan0 addresses the first pixel of the locked rectangle, not of the bitmap, so index 0 here
    // is (1, 1) in the bitmap.
    EXPECT_EQ(static_cast<uint32_t*>(data.Scan0)[0], 0xFF0000FFu);
    static_cast<uint32_t*>(data.Scan0)[0] = 0xFF00FF00;
    // The check of the caller's memory has to wait for this call, since a lock may work on a copy
    // until then.
    ASSERT_EQ(GdipBitmapUnlockBits(bitmap, &data), Ok);
    // Written through to the caller's memory, at (1, 1).
    EXPECT_EQ(memory[1 * 4 + 1], 0xFF00FF00u);
    // The bitmap's own first pixel stays blue, which rules out a write that ignored the
    // rectangle's offset.
    EXPECT_EQ(memory[0], 0xFF0000FFu);
    GdipDisposeImage(bitmap);
}

TEST_F(GdiPlusTest, EncodersAreListedByMimeTypeAndWriteReadableFiles)
{
    // Two calls in a fixed order: the first gives the count and the byte size, and the second
    // wants exactly those values back, as another count is refused.
    UINT count = 0, size = 0;
    ASSERT_EQ(GdipGetImageEncodersSize(&count, &size), Ok);
    ASSERT_EQ(count, 5u);
    // The size is in bytes and need not be a multiple of the structure, because the strings the
    // entries point to can follow them. The division rounds down and the extra element covers the
    // remainder.
    std::vector<ImageCodecInfo> codecs(size / sizeof(ImageCodecInfo) + 1);
    ASSERT_EQ(GdipGetImageEncoders(count, size, codecs.data()), Ok);
    // Half clear, half half-transparent: every format with alpha keeps some.
    QImage source(21, 13, QImage::Format_ARGB32);
    source.fill(QColor(200, 40, 10, 128));
    // Columns 0 to 9 become fully clear; the other 11 keep alpha 128.
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 10; ++x)
            source.setPixel(x, y, 0);
    TMemoryStream png;
    png.WriteBuffer("xx", 2); // read from the position on
    const QByteArray encoded = [&] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        source.save(&buffer, "PNG");
        return bytes;
    }();
    png.WriteBuffer(encoded.constData(), encoded.size());
    // Loading starts just behind the two stray bytes. A loader that went back to position 0 would
    // meet "xx" in place of the PNG signature.
    png.SetPosition(2);
    GpImage* image = nullptr;
    ASSERT_EQ(GdipLoadImageFromStream(&png, &image), Ok);
    QStringList files;
    for (UINT i = 0; i < count; ++i) {
        const QString mime = QString::fromUtf16(codecs[i].MimeType);
        TMemoryStream out;
        // No encoder parameters are passed, so each encoder has to manage with its defaults.
        ASSERT_EQ(GdipSaveImageToStream(image, &out, &codecs[i].Clsid, nullptr), Ok) << mime.toStdString();
        // The part after the slash names the file, so image/png gives gdiplus-png. Without an
        // extension, identify has to recognise the format from the bytes.
        const QString path = TestOutput::FilePath(QStringLiteral("gdiplus-%1").arg(mime.section(QLatin1Char('/'), 1)));
        // Closed and flushed when the loop body ends, so identify later finds complete files.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(static_cast<const char*>(out.Memory()), out.GetSize());
        files << path;
    }
    GdipDisposeImage(image);
    if (Missing("identify"))
        GTEST_SKIP() << "ImageMagick (identify) is not installed";
    QProcess identify;
    // Prints one line per image with format, width, height and alpha, in the order of the
    // arguments, so line i belongs to encoder i.
    identify.start(QStringLiteral("identify"), QStringList{QStringLiteral("-format"), QStringLiteral("%m %w %h %A\n")} + files);
    // False also when the program could not start or took longer than a minute.
    ASSERT_TRUE(identify.waitForFinished(60000));
    // The output ends with a newline; without SkipEmptyParts the empty piece behind it would count
    // as a sixth line.
    const QStringList lines = QString::fromLatin1(identify.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << identify.readAllStandardError().toStdString();
    // The same order as the encoder list. The scene test relies on it too when it takes entry 4 as
    // the PNG encoder.
    const QStringList formats{QStringLiteral("BMP"), QStringLiteral("JPEG"), QStringLiteral("GIF"), QStringLiteral("TIFF"),
                              QStringLiteral("PNG")};
    for (int i = 0; i < 5; ++i) {
        const QStringList fields = lines[i].split(QLatin1Char(' '));
        ASSERT_EQ(fields.size(), 4) << lines[i].toStdString();
        EXPECT_TRUE(fields[0].startsWith(formats[i])) << fields[0].toStdString(); // BMP3 is a BMP
        EXPECT_EQ(fields[1], QStringLiteral("21"));
        EXPECT_EQ(fields[2], QStringLiteral("13"));
        // JPEG has no alpha; the others keep the half-transparent pixels.
        if (formats[i] == QStringLiteral("JPEG"))
            EXPECT_EQ(fields[3], QStringLiteral("False"));
        else if (formats[i] != QStringLiteral("BMP")) {
            // Only a plain "False" fails, as the word for present alpha is left open. BMP does not
            // get here, so nothing is required of its alpha.
            EXPECT_NE(fields[3], QStringLiteral("False")) << formats[i].toStdString();
        }
    }
}

// Dashes are so many pen widths on and off, from the line's start.
TEST_F(GdiPlusTest, DashedPensRepeatTheirPattern)
{
    // At width 1 a dash unit is one pixel. A dash is 3 on and 1 off, a dot 1 on and 1 off, so
    // dash-dot repeats every 6 pixels: "xxx.x." twice, then the first four of a third round.
    const struct {
        GpDashStyle Style;
        const char* Row; // the first 16 pixels of a line of width 1, 'x' drawn
    } cases[] = {{DashStyleSolid, "xxxxxxxxxxxxxxxx"}, {DashStyleDash, "xxx.xxx.xxx.xxx."},
                 {DashStyleDot, "x.x.x.x.x.x.x.x."}, {DashStyleDashDot, "xxx.x.xxx.x.xxx."},
                 {DashStyleDashDotDot, "xxx.x.x.xxx.x.x."}};
    for (const auto& c : cases) {
        GpBitmap* bitmap = nullptr;
        // The line is 20 long and only 16 pixels are compared, which keeps its far end out of the
        // result.
        ASSERT_EQ(GdipCreateBitmapFromScan0(20, 3, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
        GpGraphics* g = nullptr;
        GdipGetImageGraphicsContext(bitmap, &g);
        GpPen* pen = nullptr;
        GdipCreatePen1(0xFF000000, 1, UnitPixel, &pen);
        ASSERT_EQ(GdipSetPenDashStyle(pen, c.Style), Ok);
        ASSERT_EQ(GdipDrawLineI(g, pen, 0, 1, 20, 1), Ok); // aliased: whole pixels
        BitmapData data{};
        // A single row is locked, so the stride plays no part in the loop below.
        const GpRect row{0, 1, 16, 1};
        ASSERT_EQ(GdipBitmapLockBits(bitmap, &row, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
        std::string drawn;
        // Alpha decides, not colour: the pen is black, and a gap left as transparent black would
        // have the same colour bits.
        for (int x = 0; x < 16; ++x)
            drawn += (static_cast<const uint32_t*>(data.Scan0)[x] >> 24) > 128 ? 'x' : '.';
        GdipBitmapUnlockBits(bitmap, &data);
        EXPECT_EQ(drawn, c.Row) << "style " << c.Style;
        GdipDeletePen(pen);
        GdipDeleteGraphics(g);
        GdipDisposeImage(bitmap);
    }
}

// One scene of lines, a gradient, a filled ellipse, an arc, a Bézier curve,
// a glyph with alpha scaled smoothly and the glyph through a colour matrix,
// drawn here and by ImageMagick's -draw: after a one-pixel blur of both they
// agree within antialiasing. (ImageMagick's -draw leaves dashes out, so the
// dashes have a test of their own.)
TEST_F(GdiPlusTest, DrawingAgreesWithImageMagick)
{
    QImage glyph(16, 16, QImage::Format_ARGB32);
    // Alpha climbs along the diagonal by 20 a step and is capped: x + y = 12 gives 240, and from
    // 13 on, 260 is cut to 255.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            glyph.setPixel(x, y, qRgba(240, 120, 20, std::min(255, 20 * (x + y))));
    // Both sides read this one file, so any difference comes from the drawing and not from the
    // source picture.
    const QString glyphPath = TestOutput::FilePath(QStringLiteral("gdiplus-glyph.png"));
    ASSERT_TRUE(glyph.save(glyphPath));

    GpBitmap* canvas = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(120, 90, 0, PixelFormat32bppPARGB, nullptr, &canvas), Ok);
    GpGraphics* g = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(canvas, &g), Ok);
    GdipSetSmoothingMode(g, SmoothingModeAntiAlias);
    GdipSetInterpolationMode(g, InterpolationModeHighQualityBicubic);
    // Opaque white, the counterpart of xc:white in the ImageMagick command.
    GdipGraphicsClear(g, 0xFFFFFFFF);
    GpPen* pen = nullptr;
    GdipCreatePen1(0xFF000000, 2, UnitPixel, &pen);
    EXPECT_EQ(GdipDrawLineI(g, pen, 10, 40, 110, 40), Ok);
    GpPen* thin = nullptr;
    GdipCreatePen1(0xFF0000C0, 1, UnitPixel, &thin);
    // GDI+ takes a corner and a size, ImageMagick two corners: 10, 50 with 40 x 30 is "10,50
    // 50,80" there.
    EXPECT_EQ(GdipDrawRectangleI(g, thin, 10, 50, 40, 30), Ok);
    GpLineGradient* gradient = nullptr;
    // The brush covers exactly the rectangle filled below, so the ramp runs once from red to blue
    // and the tiling never shows.
    const GpRect band{10, 10, 60, 20};
    GdipCreateLineBrushFromRectI(&band, 0xFFFF0000, 0xFF0000FF, LinearGradientModeHorizontal, WrapModeTile, &gradient);
    EXPECT_EQ(GdipFillRectangleI(g, gradient, 10, 10, 60, 20), Ok);
    GpSolidFill* green = nullptr;
    GdipCreateSolidFill(0xFF00A000, &green);
    // The bounding box turns into centre and radii for ImageMagick: 60 + 25 = 85 and 50 + 15 = 65,
    // radii 25 and 15.
    EXPECT_EQ(GdipFillEllipseI(g, green, 60, 50, 50, 30), Ok);
    // The third angle argument is a sweep, whereas ImageMagick wants an end angle. Starting from 0
    // the two are the same number, 180.
    EXPECT_EQ(GdipDrawArcI(g, pen, 62, 52, 30, 20, 0, 180), Ok);
    EXPECT_EQ(GdipDrawBezierI(g, thin, 10, 85, 40, 60, 70, 89, 110, 85), Ok);
    TMemoryStream stream;
    {
        QFile file(glyphPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        stream.WriteBuffer(bytes.constData(), bytes.size());
        stream.SetPosition(0);
    }
    GpImage* image = nullptr;
    ASSERT_EQ(GdipLoadImageFromStream(&stream, &image), Ok);
    // A 16 x 16 source drawn into 32 x 32, so the interpolation mode set above takes effect.
    EXPECT_EQ(GdipDrawImageRectRectI(g, image, 80, 4, 32, 32, 0, 0, 16, 16, UnitPixel, nullptr, nullptr, nullptr), Ok);
    GpImageAttributes* swap = nullptr;
    GdipCreateImageAttributes(&swap);
    ColorMatrix matrix{};
    // An identity matrix with red and blue exchanged: rows are input channels, columns output
    // channels. The glyph's (240, 120, 20) becomes (20, 120, 240), and alpha passes through
    // m[3][3]. ImageMagick gets the same with -swap 0,2.
    matrix.m[0][2] = matrix.m[1][1] = matrix.m[2][0] = matrix.m[3][3] = matrix.m[4][4] = 1;
    GdipSetImageAttributesColorMatrix(swap, ColorAdjustTypeBitmap, 1, &matrix, nullptr, ColorMatrixFlagsDefault);
    // Drawn at its own size, so this step tests the colour matrix without any scaling.
    EXPECT_EQ(GdipDrawImageRectRectI(g, image, 90, 45, 16, 16, 0, 0, 16, 16, UnitPixel, swap, nullptr, nullptr), Ok);
    UINT count = 0, size = 0;
    GdipGetImageEncodersSize(&count, &size);
    std::vector<ImageCodecInfo> codecs(size / sizeof(ImageCodecInfo) + 1);
    GdipGetImageEncoders(count, size, codecs.data());
    TMemoryStream out;
    ASSERT_EQ(GdipSaveImageToStream(canvas, &out, &codecs[4].Clsid, nullptr), Ok);
    const QString ours = TestOutput::FilePath(QStringLiteral("gdiplus-scene.png"));
    {
        // The inner scope closes the file, and so flushes it, before convert opens it.
        QFile file(ours);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(static_cast<const char*>(out.Memory()), out.GetSize());
    }
    for (GpPen* p : {pen, thin})
        GdipDeletePen(p);
    // The casts give both brushes one type, without which the list in braces could not be deduced.
    for (GpBrush* b : {static_cast<GpBrush*>(gradient), static_cast<GpBrush*>(green)})
        GdipDeleteBrush(b);
    GdipDisposeImageAttributes(swap);
    GdipDisposeImage(image);
    GdipDeleteGraphics(g);
    GdipDisposeImage(canvas);
    if (Missing("convert"))
        GTEST_SKIP() << "ImageMagick (convert) is not installed";
    const QString reference = TestOutput::FilePath(QStringLiteral("gdiplus-scene-imagemagick.png"));
    QProcess convert;
    // One command draws the reference, saves it with -write while still sharp, then blurs it and
    // our picture alike and prints their distance. The gradient is made 20 x 60 with red on top;
    // turning it by -90 degrees makes it 60 x 20 with red on the left, like ours.
    convert.start(QStringLiteral("convert"),
                  {QStringLiteral("-size"), QStringLiteral("120x90"), QStringLiteral("xc:white"),
                   QStringLiteral("("), QStringLiteral("-size"), QStringLiteral("20x60"), QStringLiteral("gradient:red-blue"),
                   QStringLiteral("-rotate"), QStringLiteral("-90"), QStringLiteral(")"), QStringLiteral("-geometry"),
                   QStringLiteral("+10+10"), QStringLiteral("-composite"),
                   QStringLiteral("-fill"), QStringLiteral("none"), QStringLiteral("-stroke"), QStringLiteral("black"),
                   QStringLiteral("-strokewidth"), QStringLiteral("2"), QStringLiteral("-draw"),
                   QStringLiteral("line 10,40 110,40"),
                   QStringLiteral("-stroke"), QStringLiteral("#0000C0"), QStringLiteral("-strokewidth"), QStringLiteral("1"),
                   QStringLiteral("-draw"), QStringLiteral("rectangle 10,50 50,80"),
                   QStringLiteral("-stroke"), QStringLiteral("none"), QStringLiteral("-fill"), QStringLiteral("#00A000"),
                   QStringLiteral("-draw"), QStringLiteral("ellipse 85,65 25,15 0,360"),
                   QStringLiteral("-fill"), QStringLiteral("none"), QStringLiteral("-stroke"), QStringLiteral("black"),
                   QStringLiteral("-strokewidth"), QStringLiteral("2"), QStringLiteral("-draw"),
                   QStringLiteral("arc 62,52 92,72 0,180"),
                   QStringLiteral("-stroke"), QStringLiteral("#0000C0"), QStringLiteral("-strokewidth"), QStringLiteral("1"),
                   QStringLiteral("-draw"), QStringLiteral("bezier 10,85 40,60 70,89 110,85"),
                   QStringLiteral("-stroke"), QStringLiteral("none"),
                   QStringLiteral("-draw"), QStringLiteral("image over 80,4 32,32 '%1'").arg(glyphPath),
                   QStringLiteral("("), glyphPath, QStringLiteral("-channel"), QStringLiteral("RGBA"), QStringLiteral("-separate"),
                   QStringLiteral("-swap"), QStringLiteral("0,2"), QStringLiteral("-combine"), QStringLiteral("+channel"),
                   QStringLiteral(")"), QStringLiteral("-geometry"), QStringLiteral("+90+45"),
                   QStringLiteral("-composite"), QStringLiteral("-write"), reference,
                   QStringLiteral("-blur"), QStringLiteral("1x1"), QStringLiteral("("), ours, QStringLiteral("-blur"),
                   QStringLiteral("1x1"), QStringLiteral(")"), QStringLiteral("-metric"), QStringLiteral("RMSE"),
                   QStringLiteral("-compare"), QStringLiteral("-format"), QStringLiteral("%[distortion]"),
                   QStringLiteral("info:")});
    ASSERT_TRUE(convert.waitForFinished(60000));
    bool ok = false;
    // ok matters because a failed conversion returns 0, which would pass as a perfect match when
    // convert printed no number.
    const double rmse = QString::fromLatin1(convert.readAllStandardOutput()).trimmed().toDouble(&ok);
    ASSERT_TRUE(ok) << convert.readAllStandardError().toStdString();
    // The distance is normalised to the range 0 to 1, so the limit is about 13 of 255 levels,
    // averaged as a root mean square.
    EXPECT_LE(rmse, 0.05);
}

} // namespace
