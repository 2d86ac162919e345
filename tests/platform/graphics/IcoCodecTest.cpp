/*
 * Checks reading of icon and cursor files on three sides: decoded pixels and hot spots, the choice
 * of an entry for a wanted size, and the errors for damaged data. Fixture files supply real
 * images, while a directory built in memory is enough for choosing a size. The damage tests cut or
 * patch copies of the same mixed.ico, whose layout their offsets depend on. Errors may come from
 * opening the reader, which checks the directory, or later from decoding one image, so those tests
 * go through both steps.
 */
#include "platform/graphics/IcoCodec.h"

#include "platform/rtl/Exceptions.h"
#include "tests/support/TestOutput.h"

#include <QFile>

#include <array>
#include <gtest/gtest.h>

namespace {

// A missing file is recorded as a failure but does not stop the caller, which goes on with an
// empty array; gtest's fatal macros cannot be used in a function that returns a value.
QByteArray IcoFixture(const QString& name)
{
    QFile file(TestOutput::DataPath(QStringLiteral("images/ico/") + name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString();
    return file.readAll();
}

// The 5 x 3 picture behind the DIB entries of mixed.ico, straight alpha.
const std::vector<uint32_t> IcoPicture = {0xFFFF0000, 0x0000FF00, 0x800000FF, 0xFFFFFFFF, 0x40000000, //
                                       0xFFFFFF00, 0xFF00FFFF, 0x00FF00FF, 0xFF84FF42, 0xFF420084, //
                                       0x20000000, 0xFF84FF42, 0xFFFFFFFF, 0x000000FF, 0xFFFF0000};

// Row by row from the top, the order in which IcoPicture is written.
std::vector<uint32_t> IcoPixels(const TDib& dib)
{
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < dib.Height(); ++y)
        for (int32_t x = 0; x < dib.Width(); ++x)
            out.push_back(dib.PixelArgb(x, y));
    return out;
}

// A directory whose entries all point at the same few bytes: enough for
// choosing by size, which reads nothing but the directory.
QByteArray Directory(const std::vector<std::array<uint8_t, 3>>& entries) // width, height, bits
{
    // The length is given because the header contains zero bytes, at which a plain string would
    // end.
    QByteArray bytes("\0\0\1\0", 4);
    bytes.append(char(entries.size())).append('\0');
    for (const auto& e : entries) {
        // Bytes 8 to 11 hold the length 4 and bytes 12 to 15 the offset 6, little-endian. That
        // range lies inside the file, so the reader's bounds check accepts every entry.
        const char entry[16] = {char(e[0]), char(e[1]), 0, 0, 1, 0, char(e[2]), 0, 4, 0, 0, 0, 6, 0, 0, 0};
        bytes.append(entry, 16);
    }
    return bytes + QByteArray(4, '\0');
}

// Copies the low bytes of value, which relies on a little-endian machine: 200 with size 2 writes
// C8 00. The caller keeps size within 4 and the range inside the array.
void Patch(QByteArray& bytes, int offset, uint32_t value, int size)
{
    std::memcpy(bytes.data() + offset, &value, size_t(size));
}

} // namespace

TEST(IcoCodec, ReadsDibAndPngEntries)
{
    const TIcoReader icon(IcoFixture(QStringLiteral("mixed.ico")));
    EXPECT_FALSE(icon.IsCursor());
    ASSERT_EQ(icon.Count(), 5);
    // Depths as stored in the file; the decoded images come out at 32 bits whatever these say.
    const int bitCounts[] = {32, 4, 32, 1, 32};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(icon.Entry(i).BitCount, bitCounts[i]);
        EXPECT_EQ(icon.Entry(i).Png, i == 2);
        EXPECT_EQ(icon.Image(i).BitCount(), 32);
    }

    // 32 bits with alpha: the pixels' own alpha, colours kept.
    EXPECT_EQ(IcoPixels(icon.Image(0)), IcoPicture);
    // 4 bits: opaque but where the AND mask is set (top-left, bottom-right).
    std::vector<uint32_t> masked;
    // Alpha is forced to opaque first, then the two masked corners are cleared completely, colour
    // included.
    for (uint32_t p : IcoPicture)
        masked.push_back(p | 0xFF000000u);
    masked.front() = masked.back() = 0;
    EXPECT_EQ(IcoPixels(icon.Image(1)), masked);
    // PNG: 16 x 16, the left half transparent, the right half red.
    const TDib png = icon.Image(2);
    ASSERT_EQ(png.Width(), 16);
    EXPECT_EQ(png.PixelArgb(0, 0) >> 24, 0u);
    // Column 8 is the first of the right half and row 15 the last, so a shifted or shortened
    // picture would show.
    EXPECT_EQ(png.PixelArgb(8, 15), 0xFFFF0000u);
    // 1 bit, no transparency.
    EXPECT_EQ(icon.Image(3).PixelArgb(1, 0), 0xFFFF8000u);
    // 32 bits whose alpha bytes are all zero: the AND mask decides.
    std::vector<uint32_t> fromMask;
    // Alpha in the picture only says here whether the mask bit is clear: 0x800000FF becomes
    // 0xFF0000FF, and 0x0000FF00 becomes 0.
    for (uint32_t p : IcoPicture)
        fromMask.push_back(p >> 24 ? p | 0xFF000000u : 0);
    EXPECT_EQ(IcoPixels(icon.Image(4)), fromMask);
}

TEST(IcoCodec, ReadsCursorHotSpots)
{
    const TIcoReader cursor(IcoFixture(QStringLiteral("pointer.cur")));
    EXPECT_TRUE(cursor.IsCursor());
    ASSERT_EQ(cursor.Count(), 1);
    EXPECT_EQ(cursor.Entry(0).HotSpotX, 2);
    EXPECT_EQ(cursor.Entry(0).HotSpotY, 1);
    // A cursor's directory keeps the hot spot where an icon has planes and bit count, so no depth
    // can be reported.
    EXPECT_EQ(cursor.Entry(0).BitCount, 0);
    EXPECT_EQ(IcoPixels(cursor.Image(0)), IcoPicture);
    // A bad index is the caller's mistake and has another exception type than a bad file.
    EXPECT_THROW(cursor.Entry(1), EInvalidGraphicOperation);
}

TEST(IcoCodec, PicksTheEntryForASize)
{
    const TIcoReader icon(
        Directory({{16, 16, 8}, {32, 32, 4}, {32, 32, 32}, {48, 48, 32}, {0, 0, 32}, {32, 32, 32}}));
    // A stored width of 0 means 256, as one byte cannot hold that number.
    EXPECT_EQ(icon.Entry(4).Width, 256);
    struct Case {
        int32_t size;
        int index;
    };
    // Size 20 takes the next larger, 32, not the nearer 16. Among the three 32s the deeper colour
    // wins, and of the two equal ones the first, index 2. Size 300 exceeds them all and gets the
    // largest.
    const Case cases[] = {{16, 0}, {32, 2}, {20, 2}, {40, 3}, {256, 4}, {300, 4}, {8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(icon.IndexForSize(c.size, c.size), c.index);
    }
    const TIcoReader mixed(IcoFixture(QStringLiteral("mixed.ico")));
    // Several entries share the size 5 x 3; the first 32-bit one is chosen.
    EXPECT_EQ(mixed.IndexForSize(5, 3), 0);
    EXPECT_EQ(mixed.IndexForSize(10, 10), 2);
}

TEST(IcoCodec, EveryTruncationIsAnInvalidGraphic)
{
    const QByteArray whole = IcoFixture(QStringLiteral("mixed.ico"));
    // Stops one byte short of the whole file, which is valid. Decoding is part of the checked
    // block because a cut may pass the directory check.
    for (qsizetype size = 0; size < whole.size(); ++size) {
        EXPECT_THROW(
            {
                const TIcoReader icon(whole.left(size));
                for (int i = 0; i < icon.Count(); ++i)
                    icon.Image(i);
            },
            EInvalidGraphic)
            << "cut at " << size;
    }
}

TEST(IcoCodec, CorruptFilesAreExplained)
{
    // mixed.ico: directory of five entries from offset 6; entry 1's image
    // starts at offset 198, entry 2 (the PNG) at 326.
    struct Case {
        int offset;
        uint32_t value;
        int size;
        // Expects -1 to fail in the constructor; other values must get past it and fail in
        // Image().
        int image; // the entry whose reading fails, -1 for the directory
        const char* message;
    };
    // Entry 1 is at 6 + 16, with its length at +8 and offset at +12. Its image needs 40 bytes of
    // header, 64 of palette, 12 of pixels and 12 of mask, ending at 104, 116 and 128; lengths 100,
    // 110 and 124 each stop inside a different part.
    const std::vector<Case> cases = {
        {0, 1, 2, -1, "não é um arquivo de ícone"},
        {2, 3, 2, -1, "não é um arquivo de ícone"},
        {4, 0, 2, -1, "nenhuma imagem"},
        {4, 200, 2, -1, "diretório truncado"},
        {6 + 16 + 12, 5000, 4, -1, "imagem 1 fora do arquivo"},
        {6 + 16 + 8, 0xFFFFFFFF, 4, -1, "imagem 1 fora do arquivo"},
        {6 + 16 + 8, 100, 4, 1, "imagem 1: Bitmap inválido: paleta truncada"},
        {6 + 16 + 8, 110, 4, 1, "imagem 1: Bitmap inválido: dados de pixels truncados"},
        {6 + 16 + 8, 124, 4, 1, "imagem 1: Bitmap inválido: máscara AND truncada"},
        {198 + 8, uint32_t(-6), 4, 1, "imagem 1: Bitmap inválido: altura inválida (-6)"},
        {198, 12, 4, 1, "imagem 1: Bitmap inválido: cabeçalho de imagem inválido"},
        {326 + 20, 0, 4, 2, "imagem 2: PNG inválido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Loaded afresh for each case, so patches do not add up.
        QByteArray bytes = IcoFixture(QStringLiteral("mixed.ico"));
        Patch(bytes, c.offset, c.value, c.size);
        try {
            const TIcoReader icon(bytes);
            // Reached with -1 only if the constructor let a bad directory through.
            ASSERT_GE(c.image, 0) << "the directory was accepted";
            icon.Image(c.image);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGraphic& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Ícone inválido: "))) << e.what();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.what();
        }
    }
}
