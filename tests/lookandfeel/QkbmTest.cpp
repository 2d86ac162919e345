// The compressed bitmap data form: runs as the writer cuts them, the worked
// example of a 16 x 16 glyph, round trips at every bit depth checked by
// ImageMagick, and damaged streams that must fail cleanly.

#include "lookandfeel/qaGraphics.h"
#include "platform/rtl/Streams.h"
#include "tests/lookandfeel/LookAndFeelTestTools.h"

#include <gtest/gtest.h>

using namespace LookAndFeelTest;

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The payload's run codes after block size and shift.
QByteArray Runs(const QByteArray& stream)
{
    const int shift = uint8_t(stream[11]);
    return stream.mid(12 + shift);
}

} // namespace

TEST(Qkbm, RunsAsTheWriterCutsThem)
{
    struct TCase {
        const char* Name;
        QByteArray Plain;
        QByteArray Runs;
    };
    QByteArray many(130, 'x');
    const TCase cases[] = {
        // A B C C C: the literal stretch ends one block early.
        {"literal-then-repeat", QByteArray("ABCCC"), Bytes({0x82, 'A', 'B', 0x03, 'C'})},
        // The last block alone is a literal run of one.
        {"last-block", QByteArray("AAB"), Bytes({0x02, 'A', 0x81, 'B'})},
        {"single-block", QByteArray("A"), Bytes({0x81, 'A'})},
        // More than 125 equal blocks: several repeat runs.
        {"over-125", many, Bytes({125, 'x', 0x05, 'x'})},
        {"literal-to-end", QByteArray("ABCD"), Bytes({0x84, 'A', 'B', 'C', 'D'})},
    };
    for (const TCase& c : cases) {
        const QByteArray stream = QkbmCompress(c.Plain, 1);
        EXPECT_EQ(Runs(stream), c.Runs) << c.Name;
        EXPECT_EQ(stream.mid(4, 6), QByteArray("QKBM\x02\x00", 6)) << c.Name;
        EXPECT_EQ(QkbmDecompress(stream), c.Plain) << c.Name;
    }
}

TEST(Qkbm, ShiftIsLengthModBlock)
{
    const QByteArray eight("ABCDABCD");
    const QByteArray stream = QkbmCompress(eight, 4);
    EXPECT_EQ(stream[10], 4);
    EXPECT_EQ(stream[11], 0); // a multiple of the block: no shift bytes
    EXPECT_EQ(Runs(stream), Bytes({0x02, 'A', 'B', 'C', 'D'}));
    const QByteArray ten("xyABCDABCD");
    const QByteArray shifted = QkbmCompress(ten, 4);
    EXPECT_EQ(shifted.mid(10, 4), Bytes({4, 2, 'x', 'y'}));
    EXPECT_EQ(QkbmDecompress(shifted), ten);
}

TEST(Qkbm, WorkedExampleOfA32BitGlyph)
{
    // A glyph of ours whose first six pixels (the bottom row's left end) are
    // clear and whose seventh is not.
    TqaBitmap32 glyph(16, 16, true);
    std::vector<uint32_t> pixels(256, 0xFF336699);
    for (int x = 0; x < 6; ++x)
        pixels[size_t(15 * 16 + x)] = 0;
    SetPixels(&glyph, 16, 16, pixels);
    glyph.SetPixelFormat(pf32bit);
    const QByteArray plain = PlainData(&glyph);
    ASSERT_EQ(plain.size(), 1082);
    glyph.SetCompressData(true);
    TBytesStream out;
    glyph.WriteData(out);
    const QByteArray stream = out.GetBytes();
    const QByteArray expected = Bytes({0x04, 0x02, 0x36, 0x04, 0x85, 0x00, 0x00, 0x42, 0x4D, 0x36, 0x04, 0x00,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00,
                                       0x00, 0x02, 0x10, 0x00, 0x00, 0x00, 0x83, 0x01, 0x00, 0x20, 0x00, 0x00,
                                       0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(stream.mid(10, expected.size()).toHex(' '), expected.toHex(' '));
    const uint32_t payload = uint8_t(stream[0]) | uint8_t(stream[1]) << 8 | uint8_t(stream[2]) << 16;
    EXPECT_EQ(int64_t(payload), stream.size() - 10);
    EXPECT_EQ(QkbmDecompress(stream), plain);
}

TEST(Qkbm, PlainFormSizes)
{
    struct TCase {
        int32_t Size;
        TPixelFormat Format;
        int Length;
    };
    const TCase cases[] = {{16, pf32bit, 1082}, {24, pf32bit, 2362}, {32, pf32bit, 4154},
                           {48, pf32bit, 9274}, {26, pf32bit, 2762}, {32, pf1bit, 194},
                           {24, pf1bit, 162}};
    for (const TCase& c : cases) {
        TqaBitmap bitmap(c.Size, c.Size, c.Format);
        EXPECT_EQ(PlainData(&bitmap).size(), c.Length) << c.Size;
        TBytesStream stream;
        bitmap.WriteData(stream); // CompressData off: the plain form itself
        EXPECT_EQ(stream.GetBytes(), PlainData(&bitmap));
    }
}

TEST(Qkbm, RoundTripsAtEveryDepthAndImageMagickReadsThem)
{
    struct TCase {
        const char* Name;
        TPixelFormat Format;
    };
    const TCase cases[] = {{"depth-1", pf1bit}, {"depth-8", pf8bit}, {"depth-24", pf24bit}, {"depth-32", pf32bit}};
    for (const TCase& c : cases) {
        TqaBitmap source(24, 20, pf32bit);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 24; ++x)
                pixels.push_back((x < 12) == (y < 10) ? 0xFF000000 : 0xFFFFFFFF - uint32_t(x * 0x010101 * (x % 3)));
        SetPixels(&source, 24, 20, pixels);
        source.SetPixelFormat(c.Format);
        const QByteArray plain = PlainData(&source);
        source.SetCompressData(true);
        TBytesStream written;
        source.WriteData(written);
        WriteOutput(QStringLiteral("%1.plain").arg(QLatin1String(c.Name)), plain);
        WriteOutput(QStringLiteral("%1.qkbm").arg(QLatin1String(c.Name)), written.GetBytes());

        written.SetPosition(0);
        TqaBitmap read;
        read.ReadData(written);
        EXPECT_EQ(PlainData(&read), plain) << c.Name;
        EXPECT_EQ(written.GetPosition(), written.GetSize()) << c.Name;

        bool missing = false;
        QString why;
        const bool ok = ImageMagickReads(plain.mid(4), 24, 20, missing, why);
        if (missing)
            GTEST_SKIP() << "ImageMagick (identify) is not installed";
        EXPECT_TRUE(ok) << c.Name << ": " << why.toStdString();
    }
}

TEST(Qkbm, PlainDataReadsUnchanged)
{
    TqaBitmap source(5, 3, pf24bit);
    const QByteArray plain = PlainData(&source);
    TBytesStream stream(plain);
    TqaBitmap read;
    read.ReadData(stream);
    EXPECT_EQ(PlainData(&read), plain);
}

TEST(Qkbm, DamagedStreamsFailCleanly)
{
    const QByteArray good = QkbmCompress(QByteArray("ABCCCDDDD"), 1);
    struct TCase {
        const char* Name;
        QByteArray Stream;
    };
    QByteArray blockZero = good;
    blockZero[10] = 0;
    QByteArray shiftPast = good;
    shiftPast[11] = char(200);
    const TCase cases[] = {{"block size 0", blockZero}, {"shift past the payload", shiftPast},
                           {"header cut", good.left(7)}};
    for (const TCase& c : cases)
        EXPECT_THROW(QkbmDecompress(c.Stream), EInvalidGraphic) << c.Name;

    // A payload cut inside a run decodes as far as it goes, never further.
    EXPECT_EQ(QkbmDecompress(good.left(good.size() - 1)), QByteArray("ABCCC"));
    EXPECT_EQ(QkbmDecompress(good.left(14)), QByteArray("A"));
    // A payload size beyond the bytes: the bytes there are.
    QByteArray longer = good;
    longer[1] = char(0x7F);
    EXPECT_EQ(QkbmDecompress(longer), QByteArray("ABCCCDDDD"));
    // Another version decodes nothing.
    QByteArray version3 = good;
    version3[8] = 3;
    EXPECT_TRUE(QkbmDecompress(version3).isEmpty());
    // A repeat run of no blocks puts nothing.
    const QByteArray emptyRun = Bytes({12, 0, 0, 0, 'Q', 'K', 'B', 'M', 2, 0, 4, 0, 0x00, 'z', 'z', 'z', 'z', 0x81,
                                       'A', 'B', 'C', 'D'});
    EXPECT_EQ(QkbmDecompress(emptyRun), QByteArray("ABCD"));

    // Repeat runs that would expand without end stop at the cap.
    QByteArray bomb = Bytes({0, 0, 0, 0, 'Q', 'K', 'B', 'M', 2, 0, char(255), 0});
    const QByteArray run = Bytes({0x7F}) + QByteArray(255, 'z');
    while (bomb.size() < 12 + 256 * 2200)
        bomb += run;
    const uint32_t size = uint32_t(bomb.size() - 10);
    for (int i = 0; i < 4; ++i)
        bomb[i] = char(size >> (8 * i));
    EXPECT_THROW(QkbmDecompress(bomb), EInvalidGraphic);

    // Through the bitmap: a clear error, the bitmap as it was.
    TqaBitmap bitmap(3, 3);
    TBytesStream bad(version3);
    EXPECT_THROW(bitmap.ReadData(bad), Exception);
    EXPECT_EQ(bitmap.GetWidth(), 3);
}
