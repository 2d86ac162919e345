/*
 * Turns packed DIB bytes into a bitmap in memory, converts its pixels to and from 32-bit ARGB, and
 * exchanges it with QImage and with packed bytes again. Reading goes through a bounds-checked
 * reader: the header is parsed and its size limited first, then ReadBits makes the bitmap and
 * fills it. Rows are held top row first, while packed bits are normally bottom row first, so the
 * order is turned on the way in and on the way out. Single pixels pass through RawPixel and
 * DecodeValue or EncodeArgb and SetRawPixel; the bulk routines follow the same rules with
 * shortcuts for common layouts. Bad input and misuse leave as exceptions.
 */
#include "platform/graphics/Dib.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

// Pixels are exchanged with Qt as host-order 32-bit words, which are the
// blue, green, red, alpha bytes of a DIB only on a little-endian host.
static_assert(std::endian::native == std::endian::little);
// Colour tables are written straight from the palette.
static_assert(sizeof(TRGBQuad) == 4);

void RaiseInvalidGraphic(const QString& kind, const QString& what)
{
    throw EInvalidGraphic(kind + QStringLiteral(" inválido: ") + what);
}

void CheckImageDimensions(const QString& kind, int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0)
        RaiseInvalidGraphic(kind, QStringLiteral("dimensões inválidas (%1 x %2)").arg(width).arg(height));
    // The side limits are tested first, so the product is formed only from bounded sides. It
    // counts four bytes a pixel whatever the real depth.
    if (width > TDib::MaxDimension || height > TDib::MaxDimension ||
        uint64_t(width) * uint64_t(height) * 4 > TDib::MaxBitsSize)
        throw EOutOfResources(QStringLiteral("%1: imagem %2 x %3 grande demais").arg(kind).arg(width).arg(height));
}

const uint8_t* TByteReader::Require(size_t offset, size_t count, const QString& what) const
{
    // Compared by subtraction, because offset + count could wrap round: with 10 bytes, offset 8
    // and count 3 fail as 3 > 2. An offset equal to the size passes with count 0. Fail has to
    // leave by exception, since the pointer is returned right after it.
    if (offset > FSize || count > FSize - offset)
        Fail(what);
    return FData + offset;
}

uint8_t TByteReader::U8(size_t offset) const
{
    return *Require(offset, 1, QStringLiteral("dados truncados"));
}

uint16_t TByteReader::U16(size_t offset) const
{
    const uint8_t* p = Require(offset, 2, QStringLiteral("dados truncados"));
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t TByteReader::U32(size_t offset) const
{
    const uint8_t* p = Require(offset, 4, QStringLiteral("dados truncados"));
    // Each byte is widened before its shift; a byte of 128 or more shifted by 24 as an int would
    // run into the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

TByteReader TByteReader::Sub(size_t offset, size_t count, const QString& what) const
{
    // A count of size_t(-1) means the rest of the data. An offset past the end gets count 0 here
    // and is then refused by Require.
    if (count == size_t(-1))
        count = offset <= FSize ? FSize - offset : 0;
    return TByteReader(Require(offset, count, what), count, FKind);
}

namespace {

const QString BitmapKind = QStringLiteral("Bitmap");

bool ValidBitCount(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

// A mask is one run of bits (or none) inside the pixel.
bool ValidMask(uint32_t mask, int bitCount)
{
    // A zero mask means the channel is absent. It must leave here, as countr_zero would give 32
    // and the shift below would be undefined.
    if (mask == 0)
        return true;
    // Shifted down, one unbroken run is a power of two less one: 0xF800 gives 0x1F, and 0x1F &
    // 0x20 is 0, while a broken 0x5 & 0x6 leaves 4. A full 32-bit mask also passes, as run + 1
    // wraps to 0.
    const uint32_t run = mask >> std::countr_zero(mask);
    return (run & (run + 1)) == 0 && (bitCount == 32 || mask <= 0xFFFF);
}

bool ValidMasks(const TDibMasks& masks, int bitCount)
{
    return ValidMask(masks.Red, bitCount) && ValidMask(masks.Green, bitCount) &&
           ValidMask(masks.Blue, bitCount) && ValidMask(masks.Alpha, bitCount);
}

// A channel widened to eight bits: narrower fields repeat their bits
// downward (so a full field reads 255), wider ones keep their top byte.
uint32_t DecodeChannel(uint32_t value, uint32_t mask)
{
    // The mask must not be zero: with a width of 0 the loop below would not advance. Callers test
    // for that first.
    const int width = std::popcount(mask);
    const uint32_t v = (value & mask) >> std::countr_zero(mask);
    if (width >= 8)
        return v >> (width - 8);
    uint32_t out = 0;
    // For a five-bit field of 22, pos is 3 and then -2: 22 << 3 is 176, 22 >> 2 is 5, together
    // 181. The next pos, -7, ends the loop.
    for (int pos = 8 - width; pos > -width; pos -= width)
        out |= pos >= 0 ? v << pos : v >> -pos;
    return out & 0xFF;
}

uint32_t EncodeChannel(uint32_t channel, uint32_t mask)
{
    // Scales 0..255 to 0..top with rounding, in 64 bits because top may fill 32. For five bits,
    // 128 becomes (128 * 31 + 127) / 255 = 16, and 255 becomes exactly 31. As in DecodeChannel,
    // the mask must not be zero.
    const uint64_t top = uint64_t(mask >> std::countr_zero(mask));
    return static_cast<uint32_t>((channel * top + 127) / 255) << std::countr_zero(mask);
}

// A 16-bit layout's channels as tables: decoding a field and encoding a
// byte cost a look-up instead of DecodeChannel's and EncodeChannel's
// arithmetic per pixel.
class TShortCodec {
public:
    // Channels are held in the order alpha, red, green, blue, and Decode and Encode address them
    // by these positions.
    explicit TShortCodec(const TDibMasks& masks)
        : FMasks{masks.Alpha, masks.Red, masks.Green, masks.Blue}
    {
        for (size_t c = 0; c < FMasks.size(); ++c) {
            const uint32_t mask = FMasks[c];
            FShifts[c] = mask ? std::countr_zero(mask) : 0;
            FWidths[c] = std::popcount(mask);
            // An absent channel skips the loop and keeps zeroed tables, so it encodes to no bits
            // and decodes to 0.
            for (uint32_t v = 0; v < 256 && mask; ++v) {
                // Only fields of up to eight bits fit the 256-entry decode table; Channel shifts
                // wider ones down instead. The encode table is indexed by a byte, so it is filled
                // for any width.
                if (FWidths[c] <= 8 && v < (1u << FWidths[c]))
                    FDecode[c][v] = static_cast<uint8_t>(DecodeChannel(v << FShifts[c], mask));
                FEncode[c][v] = static_cast<uint16_t>(EncodeChannel(v, mask));
            }
        }
    }

    uint32_t Decode(uint32_t value) const
    {
        // A layout without an alpha field reads as opaque.
        const uint32_t alpha = FMasks[0] ? Channel(0, value) : 0xFF;
        return alpha << 24 | Channel(1, value) << 16 | Channel(2, value) << 8 | Channel(3, value);
    }

    uint16_t Encode(uint32_t argb) const
    {
        return static_cast<uint16_t>(FEncode[0][argb >> 24] | FEncode[1][(argb >> 16) & 0xFF] |
                                     FEncode[2][(argb >> 8) & 0xFF] | FEncode[3][argb & 0xFF]);
    }

private:
    uint32_t Channel(size_t c, uint32_t value) const
    {
        const uint32_t field = (value & FMasks[c]) >> FShifts[c];
        return FWidths[c] > 8 ? field >> (FWidths[c] - 8) : FDecode[c][field];
    }

    std::array<uint32_t, 4> FMasks;
    std::array<int, 4> FShifts{};
    std::array<int, 4> FWidths{};
    // Indexed by channel and then by the field already shifted down to bit 0.
    std::array<std::array<uint8_t, 256>, 4> FDecode{};
    // The entries hold the bits already in their place in the pixel, so Encode only has to join
    // them.
    std::array<std::array<uint16_t, 256>, 4> FEncode{};
};

// Every value of a 16-bit layout decoded, kept by each thread for the
// last layout it read: a page image then costs one look-up a pixel.
const uint32_t* ShortDecodeTable(const TDibMasks& masks)
{
    // The returned pointer is good until the same thread asks for another layout, which refills
    // the table. Callers fetch it once before their loop and must not keep it.
    thread_local TDibMasks known;
    thread_local std::vector<uint32_t> table;
    // The empty test covers the first call, when known still holds default masks that might equal
    // the ones asked for.
    if (table.empty() || known != masks) {
        const TShortCodec codec(masks);
        table.resize(0x10000);
        for (uint32_t value = 0; value < table.size(); ++value)
            table[value] = codec.Decode(value);
        // Set last, so that masks are recorded as known only once their table is complete.
        known = masks;
    }
    return table.data();
}

uint32_t PaletteArgb(const TRGBQuad& q)
{
    // The fourth byte of a palette entry is ignored: palette colours are opaque.
    return 0xFF000000u | uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
}

QString PixelText(int32_t x, int32_t y)
{
    return QStringLiteral("(%1, %2)").arg(x).arg(y);
}

// What a packed header says, before the bits are read.
struct THeader {
    int32_t Width = 0;
    int32_t Height = 0;
    // Holds the sign of the stored height; Height itself is kept without it.
    bool TopDown = false;
    int BitCount = 0;
    uint32_t Compression = BI_RGB;
    // Used only as the length limit of RLE data, where 0 means no limit but the end of the data.
    uint32_t SizeImage = 0;
    int32_t XPelsPerMeter = 0;
    int32_t YPelsPerMeter = 0;
    TDibMasks Masks;
    std::vector<TRGBQuad> Palette;
    size_t InfoSize = 0; // header, masks and colour table
};

void ReadPalette(const TByteReader& in, size_t offset, size_t count, size_t entrySize, THeader& header)
{
    // The bytes are required before the vector is sized, so an entry count larger than the data
    // fails without an allocation.
    const uint8_t* p = in.Require(offset, count * entrySize, QStringLiteral("paleta truncada"));
    header.Palette.resize(count);
    for (TRGBQuad& entry : header.Palette) {
        entry = {p[0], p[1], p[2], entrySize == 4 ? p[3] : uint8_t(0)};
        p += entrySize;
    }
    // This sets InfoSize, where the pixel bits start in packed data, so the function has to be
    // called even when there are no entries.
    header.InfoSize = offset + count * entrySize;
}

THeader ReadCoreHeader(const TByteReader& in)
{
    in.Require(0, 12, QStringLiteral("cabeçalho truncado"));
    THeader header;
    // Sides are unsigned 16-bit values here, so there is no negative height and the rows run from
    // the bottom.
    header.Width = in.U16(4);
    header.Height = in.U16(6);
    header.BitCount = in.U16(10);
    if (header.BitCount != 1 && header.BitCount != 4 && header.BitCount != 8 && header.BitCount != 24)
        in.Fail(QStringLiteral("bits por pixel inválido (%1)").arg(header.BitCount));
    // This header has three-byte entries and no colour count, so the table is always full: four
    // bits give 16 entries, 48 bytes, and an InfoSize of 60. For 24 bits the count is 0 and
    // InfoSize is 12.
    ReadPalette(in, 12, header.BitCount <= 8 ? size_t(1) << header.BitCount : 0, 3, header);
    return header;
}

void CheckCompression(const TByteReader& in, const THeader& header)
{
    const uint32_t c = header.Compression;
    const int bits = header.BitCount;
    if (c > BI_ALPHABITFIELDS || c == BI_JPEG || c == BI_PNG)
        in.Fail(QStringLiteral("compressão não suportada (%1)").arg(c));
    // Ties each compression to the depths it can carry, which lets the later steps rely on the
    // pair: DecodeRle, for one, takes any depth but 4 to be 8.
    const bool fits = c == BI_RGB || (c == BI_RLE8 && bits == 8) || (c == BI_RLE4 && bits == 4) ||
                      ((c == BI_BITFIELDS || c == BI_ALPHABITFIELDS) && (bits == 16 || bits == 32));
    if (!fits)
        in.Fail(QStringLiteral("compressão %1 com %2 bits por pixel").arg(c).arg(bits));
    // DecodeRle counts its rows from the bottom and has no other order.
    if ((c == BI_RLE8 || c == BI_RLE4) && header.TopDown)
        in.Fail(QStringLiteral("RLE de cima para baixo"));
}

// The masks of a bit-field header: after a plain info header as three or
// four separate words, inside the larger headers. Returns the bytes they
// take after the header.
size_t ReadMasks(const TByteReader& in, uint32_t headerSize, THeader& header)
{
    // The layout for headers without masks of their own. It stays empty for 24 bits and below,
    // where ReadBits does not set masks.
    header.Masks = header.BitCount == 16 ? DibMasks555 : header.BitCount == 32 ? DibMasksBgra : TDibMasks{};
    const bool bitFields = header.Compression == BI_BITFIELDS || header.Compression == BI_ALPHABITFIELDS;
    if (!bitFields)
        return 0;
    const size_t count = header.Compression == BI_ALPHABITFIELDS ? 4 : 3;
    // The masks start at byte 40 in both cases: right after a 40-byte header, or as fields within
    // a longer one. One set of reads therefore serves both.
    const size_t offset = 40;
    if (headerSize == 40)
        in.Require(offset, count * 4, QStringLiteral("máscaras truncadas"));
    // A fourth word is read only where one exists: after a plain header if the compression
    // announces it, otherwise in headers of at least 56 bytes. A 52-byte header ends after the
    // blue mask.
    const bool hasAlpha = headerSize == 40 ? count == 4 : headerSize >= 56;
    header.Masks = {in.U32(offset), in.U32(offset + 4), in.U32(offset + 8),
                    hasAlpha ? in.U32(offset + 12) : 0};
    if (!ValidMasks(header.Masks, header.BitCount))
        in.Fail(QStringLiteral("máscaras de bits inválidas"));
    // Only masks outside the header move the colour table: three of them put it at 40 + 12 = 52.
    return headerSize == 40 ? count * 4 : 0;
}

THeader ReadInfoHeader(const TByteReader& in, uint32_t size)
{
    in.Require(0, size, QStringLiteral("cabeçalho truncado"));
    THeader header;
    header.Width = in.I32(4);
    const int32_t height = in.I32(8);
    header.BitCount = in.U16(14);
    header.Compression = in.U32(16);
    header.SizeImage = in.U32(20);
    header.XPelsPerMeter = in.I32(24);
    header.YPelsPerMeter = in.I32(28);
    const uint32_t colorsUsed = in.U32(32);
    // INT32_MIN is refused because its negation below does not fit in 32 bits.
    if (header.Width < 0 || height == INT32_MIN)
        in.Fail(QStringLiteral("dimensões inválidas (%1 x %2)").arg(header.Width).arg(height));
    header.TopDown = height < 0;
    header.Height = height < 0 ? -height : height;
    if (!ValidBitCount(header.BitCount))
        in.Fail(QStringLiteral("bits por pixel inválido (%1)").arg(header.BitCount));
    CheckCompression(in, header);
    const size_t paletteOffset = size + ReadMasks(in, size, header);
    // The table is still read so that its bytes are checked and counted in InfoSize; otherwise the
    // pixel bits would be taken from the wrong place.
    if (header.BitCount > 8) {
        // A colour table here is only a hint for palette devices: skip it.
        ReadPalette(in, paletteOffset, colorsUsed, 4, header);
        header.Palette.clear();
        return header;
    }
    const uint32_t maxColors = 1u << header.BitCount;
    if (colorsUsed > maxColors)
        in.Fail(QStringLiteral("paleta com cores demais (%1)").arg(colorsUsed));
    // A count of 0 stands for a full table, 16 entries at four bits. A smaller count is kept as
    // given and makes a short palette.
    ReadPalette(in, paletteOffset, colorsUsed ? colorsUsed : maxColors, 4, header);
    return header;
}

THeader ReadHeader(const TByteReader& in)
{
    // The first word is the header's own length and decides which layout follows.
    const uint32_t size = in.U32(0);
    THeader header;
    switch (size) {
    case 12:
        header = ReadCoreHeader(in);
        break;
    case 40:
    case 52:
    case 56:
    case 108:
    case 124:
        header = ReadInfoHeader(in, size);
        break;
    default:
        in.Fail(QStringLiteral("tamanho de cabeçalho desconhecido (%1)").arg(size));
    }
    // Stops oversized images before a bitmap is made from them, with the row length of the real
    // depth. A side of zero passes and leads to an empty bitmap.
    if (header.Width > TDib::MaxDimension || header.Height > TDib::MaxDimension ||
        uint64_t(TDib::StrideFor(header.Width, header.BitCount)) * uint64_t(header.Height) >
            TDib::MaxBitsSize)
        in.Fail(QStringLiteral("imagem grande demais (%1 x %2)").arg(header.Width).arg(header.Height));
    return header;
}

// RLE8 and RLE4: runs of one index (two alternating ones in RLE4), absolute
// stretches padded to a word, end of line, end of bitmap and delta moves.
// Rows count from the bottom; whatever falls outside the bitmap is dropped
// and skipped pixels keep index 0. Returns the bytes used.
size_t DecodeRle(const TByteReader& in, TDib& dib)
{
    const bool four = dib.BitCount() == 4;
    const QString truncated = QStringLiteral("dados RLE sem fim de bitmap");
    // Positions are 64-bit because runs and deltas may carry them far outside the bitmap; put
    // narrows them only after its range test.
    int64_t x = 0;
    int64_t y = 0;
    const auto put = [&](uint32_t index) {
        if (x < dib.Width() && y < dib.Height())
            dib.SetRawPixel(int32_t(x), dib.Height() - 1 - int32_t(y), index);
        // Advances for dropped pixels too, so that a later delta starts from the right column.
        ++x;
    };
    const auto nibble = [](uint8_t byte, int i) { return i % 2 == 0 ? byte >> 4 : byte & 0x0F; };
    size_t pos = 0;
    for (;;) {
        // Each pass takes at least two bytes, so the data bounds the loop. The end-of-bitmap code
        // is the only normal way out; data that stops without it fails here.
        const uint8_t* code = in.Require(pos, 2, truncated);
        pos += 2;
        if (code[0] > 0) {
            // In RLE4 the two nibbles take turns, the high one first: the bytes 05 12 give 1, 2,
            // 1, 2, 1.
            for (int i = 0; i < code[0]; ++i)
                put(four ? nibble(code[1], i) : code[1]);
            continue;
        }
        switch (code[1]) {
        case 0:
            x = 0;
            ++y;
            break;
        case 1:
            return pos;
        // A delta moves the position by two unsigned bytes, right and up; the pixels passed over
        // are not written.
        case 2: {
            const uint8_t* delta = in.Require(pos, 2, truncated);
            x += delta[0];
            y += delta[1];
            pos += 2;
            break;
        }
        default: {
            // Five RLE4 pixels take 3 bytes, and the step below moves on by 4. The padding byte
            // itself is not required here; if it is missing, the next code fails.
            const size_t bytes = four ? (code[1] + 1u) / 2 : code[1];
            const uint8_t* run = in.Require(pos, bytes, truncated);
            for (int i = 0; i < code[1]; ++i)
                put(four ? nibble(run[i / 2], i) : run[i]);
            pos += (bytes + 1) & ~size_t(1);
        }
        }
    }
}

// Builds the bitmap from a parsed header and the bytes that follow it.
// Returns the bytes of bits used through bitsUsed.
TDib ReadBits(const THeader& header, const TByteReader& bits, size_t& bitsUsed)
{
    const QString truncated = QStringLiteral("dados de pixels truncados");
    const bool rle = header.Compression == BI_RLE8 || header.Compression == BI_RLE4;
    // Uncompressed pixels must all be there before their bitmap is made:
    // a header alone never makes a large allocation.
    if (!rle && ValidBitCount(header.BitCount))
        bits.Require(0, size_t(TDib::StrideFor(header.Width, header.BitCount)) * size_t(header.Height), truncated);
    // RLE codes may leave any part of the bitmap blank (end of line, end of
    // bitmap, deltas), so they bound nothing: the header's size bound does,
    // and the zeroed store takes memory only where the codes set pixels.
    TDib dib(header.Width, header.Height, header.BitCount);
    // SetMasks refuses 24 bits and SetPalette refuses entries above 8, so each depth has to get
    // only its own setting.
    if (dib.Indexed())
        dib.SetPalette(header.Palette);
    else if (header.BitCount != 24)
        dib.SetMasks(header.Masks);
    dib.SetXPelsPerMeter(header.XPelsPerMeter);
    dib.SetYPelsPerMeter(header.YPelsPerMeter);
    if (rle) {
        // A stated size larger than the data fails in Sub. The bytes reported as used end at the
        // end-of-bitmap code, even if the stated size is larger.
        const size_t limit = header.SizeImage ? header.SizeImage : bits.Size();
        bitsUsed = DecodeRle(bits.Sub(0, limit, truncated), dib);
        return dib;
    }
    const size_t stride = size_t(dib.Stride());
    bitsUsed = stride * size_t(dib.Height());
    if (dib.Empty())
        return dib;
    const uint8_t* source = bits.Require(0, bitsUsed, truncated);
    for (int32_t row = 0; row < dib.Height(); ++row) {
        // Packed rows have the same padded length as ours, so whole rows are copied and only their
        // order changes: in a bottom-up image of 3 rows, row 0 comes from stored row 2.
        const int32_t from = header.TopDown ? row : dib.Height() - 1 - row;
        std::memcpy(dib.ScanLine(row), source + size_t(from) * stride, stride);
    }
    return dib;
}

} // namespace

TDib::TDib() = default;

TDib::TDib(int32_t width, int32_t height, int bitCount) : FWidth(width), FHeight(height), FBitCount(bitCount)
{
    if (!ValidBitCount(bitCount) || width < 0 || height < 0)
        throw EInvalidGraphicOperation(QStringLiteral("TDib.Create: invalid bitmap %1 x %2 with %3 bits")
                                           .arg(width)
                                           .arg(height)
                                           .arg(bitCount));
    // Has to come before the resize below. The sides are tested first, so Stride works on a
    // bounded width.
    if (width > MaxDimension || height > MaxDimension || uint64_t(Stride()) * uint64_t(height) > MaxBitsSize)
        throw EOutOfResources(
            QStringLiteral("A imagem de %1 x %2 pixels é grande demais.").arg(width).arg(height));
    FBits.resize(size_t(Stride()) * size_t(height));
    if (Indexed()) {
        const int count = 1 << bitCount;
        FPalette.resize(count);
        for (int i = 0; i < count; ++i) {
            // Starts with an even grey ramp, so that an indexed bitmap is usable before
            // SetPalette: one bit gives 0 and 255, four bits go up in steps of 17.
            const auto grey = static_cast<uint8_t>(i * 255 / (count - 1));
            FPalette[i] = {grey, grey, grey, 0};
        }
    }
    FMasks = bitCount == 16 ? DibMasks555 : bitCount == 32 ? DibMasksBgra : TDibMasks{};
}

bool TDib::ResizeRowsInPlace(int32_t height)
{
    const size_t size = size_t(Stride()) * size_t(std::max(height, 0));
    // Works only within the capacity already held; otherwise it returns false with nothing
    // changed, and the caller needs another way to get the rows. Rows are added or dropped at the
    // bottom of the image.
    if (height < 0 || size > FBits.capacity())
        return false;
    const size_t kept = std::min(size, FBits.size());
    FBits.resize(size);
    // The store's allocator leaves new elements as they are: rows dropped
    // before may still hold pixels there.
    std::fill(FBits.begin() + ptrdiff_t(kept), FBits.end(), uint8_t(0));
    FHeight = height;
    return true;
}

bool TDib::DropOpaqueAlpha()
{
    if (FBitCount != 32 || FMasks != DibMasksBgra)
        return false;
    const size_t pixels = size_t(FWidth) * size_t(FHeight);
    // Looks at the alpha byte of each pixel before changing anything, so a false result leaves the
    // bitmap as it was.
    for (size_t i = 0; i < pixels; ++i)
        if (FBits[4 * i + 3] != 0xFF)
            return false;
    // Each 24-bit row starts no later than its 32-bit row, and each pixel
    // is read before anything is written over it.
    const size_t stride = size_t(StrideFor(FWidth, 24));
    for (size_t y = 0; y < size_t(FHeight); ++y) {
        const uint8_t* from = FBits.data() + y * size_t(FWidth) * 4;
        uint8_t* to = FBits.data() + y * stride;
        // Source and target may overlap, hence memmove: in the first row, pixel 1 goes from bytes
        // 4..6 to bytes 3..5.
        for (size_t x = 0; x < size_t(FWidth); ++x)
            std::memmove(to + 3 * x, from + 4 * x, 3);
        // The padding of the shorter row still holds old pixel bytes and is cleared.
        std::fill(to + 3 * size_t(FWidth), to + stride, uint8_t(0));
    }
    FBitCount = 24;
    FMasks = {};
    FBits.resize(stride * size_t(FHeight));
    return true;
}

int32_t TDib::StrideFor(int32_t width, int bitCount)
{
    // Rounds the bits of a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, 4
    // words, 16 bytes. The product is 64-bit, but the result is narrowed, so the width must
    // already be bounded.
    return static_cast<int32_t>((int64_t(width) * bitCount + 31) / 32 * 4);
}

void TDib::SetPalette(std::vector<TRGBQuad> palette)
{
    // Above eight bits the limit is 0 and only an empty palette is accepted. An indexed bitmap
    // needs at least one entry but may have fewer than its depth allows.
    const size_t limit = Indexed() ? size_t(1) << FBitCount : 0;
    if (palette.size() > limit || (Indexed() && palette.empty()))
        throw EInvalidGraphicOperation(QStringLiteral("TDib.SetPalette: %1 entries for a %2-bit bitmap")
                                           .arg(palette.size())
                                           .arg(FBitCount));
    FPalette = std::move(palette);
}

void TDib::SetMasks(const TDibMasks& masks)
{
    if ((FBitCount != 16 && FBitCount != 32) || !ValidMasks(masks, FBitCount))
        throw EInvalidGraphicOperation(
            QStringLiteral("TDib.SetMasks: invalid masks for a %1-bit bitmap").arg(FBitCount));
    FMasks = masks;
}

uint8_t* TDib::ScanLine(int32_t row)
{
    return const_cast<uint8_t*>(std::as_const(*this).ScanLine(row));
}

const uint8_t* TDib::ScanLine(int32_t row) const
{
    if (row < 0 || row >= FHeight)
        throw EInvalidGraphicOperation(QStringLiteral("TDib.ScanLine: row %1 out of range").arg(row));
    // Row 0 is the top row of the image. The offset is computed in size_t, since it can exceed
    // what 32 bits hold.
    return FBits.data() + size_t(row) * size_t(Stride());
}

void TDib::CheckPixel(int32_t x, int32_t y, const char* method) const
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        throw EInvalidGraphicOperation(
            QStringLiteral("TDib.%1: pixel %2 out of range").arg(QLatin1StringView(method), PixelText(x, y)));
}

uint32_t TDib::RawPixel(int32_t x, int32_t y) const
{
    CheckPixel(x, y, "RawPixel");
    return RowValue(ScanLine(y), x);
}

// Does not check x: callers must have done so, or run within the width.
uint32_t TDib::RowValue(const uint8_t* row, int32_t x) const
{
    switch (FBitCount) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
    case 8:
        return row[x];
    case 16:
        return row[2 * x] | uint32_t(row[2 * x + 1]) << 8;
    case 24:
        return row[3 * x] | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16;
    default:
        return row[4 * x] | uint32_t(row[4 * x + 1]) << 8 | uint32_t(row[4 * x + 2]) << 16 |
               uint32_t(row[4 * x + 3]) << 24;
    }
}

void TDib::SetRawPixel(int32_t x, int32_t y, uint32_t value)
{
    CheckPixel(x, y, "SetRawPixel");
    uint8_t* row = ScanLine(y);
    switch (FBitCount) {
    case 1: {
        const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
        // Clears and sets only this pixel's bit, since its byte is shared with seven neighbours;
        // the four-bit case does the same with its nibble.
        row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~bit) | ((value & 1) ? bit : 0));
        break;
    }
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(0x0F << shift)) | (value & 0x0F) << shift);
        break;
    }
    default:
        // Stores the low byte first, matching RowValue; bits of the value beyond the pixel's depth
        // are dropped.
        for (int i = 0; i < FBitCount / 8; ++i)
            row[x * (FBitCount / 8) + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t TDib::DecodeValue(uint32_t value) const
{
    // With a short palette a stored index may have no entry; it reads as opaque black.
    if (Indexed())
        return value < FPalette.size() ? PaletteArgb(FPalette[value]) : 0xFF000000u;
    if (FBitCount == 24)
        return 0xFF000000u | value;
    // The common 32-bit layouts are already ARGB.
    if (FBitCount == 32 && FMasks == DibMasksBgra)
        return value;
    // The top byte of this layout is not a channel, so whatever it holds is overwritten with
    // opaque alpha.
    if (FBitCount == 32 && FMasks == TDibMasks{0x00FF0000, 0x0000FF00, 0x000000FF, 0})
        return 0xFF000000u | value;
    const auto channel = [value](uint32_t mask) { return mask ? DecodeChannel(value, mask) : 0; };
    const uint32_t alpha = FMasks.Alpha ? channel(FMasks.Alpha) : 0xFF;
    return alpha << 24 | channel(FMasks.Red) << 16 | channel(FMasks.Green) << 8 | channel(FMasks.Blue);
}

uint32_t TDib::NearestIndex(uint32_t argb) const
{
    uint32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    // Compares squared distances of blue, green and red; alpha plays no part. The first of equal
    // entries wins and an exact match ends the search. Grey 0x808080 against black and white gives
    // 49152 and 48387, so white is chosen.
    for (uint32_t i = 0; i < FPalette.size() && bestDistance > 0; ++i) {
        const uint32_t entry = PaletteArgb(FPalette[i]);
        int64_t distance = 0;
        for (int shift : {0, 8, 16}) {
            const int64_t d = int64_t((entry >> shift) & 0xFF) - int64_t((argb >> shift) & 0xFF);
            distance += d * d;
        }
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

uint32_t TDib::EncodeArgb(uint32_t argb) const
{
    if (Indexed())
        return NearestIndex(argb);
    if (FBitCount == 24)
        return argb & 0xFFFFFF;
    // An absent channel adds no bits, so alpha is lost in layouts without a field for it.
    const auto channel = [](uint32_t value, uint32_t mask) { return mask ? EncodeChannel(value, mask) : 0; };
    return channel(argb >> 24, FMasks.Alpha) | channel((argb >> 16) & 0xFF, FMasks.Red) |
           channel((argb >> 8) & 0xFF, FMasks.Green) | channel(argb & 0xFF, FMasks.Blue);
}

uint32_t TDib::PixelArgb(int32_t x, int32_t y) const
{
    return DecodeValue(RawPixel(x, y));
}

void TDib::SetPixelArgb(int32_t x, int32_t y, uint32_t argb)
{
    // Checked here first so that the error names this method, and before a palette search is spent
    // on the pixel.
    CheckPixel(x, y, "SetPixelArgb");
    SetRawPixel(x, y, EncodeArgb(argb));
}

TColor TDib::Pixel(int32_t x, int32_t y) const
{
    const uint32_t argb = PixelArgb(x, y);
    // ARGB has red in its high colour byte and TColor has it in the low one, so the channels are
    // taken apart and joined anew. Alpha is dropped.
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

void TDib::SetPixel(int32_t x, int32_t y, TColor color)
{
    // Resolves system colours and special values to plain RGB first. The value passed on has alpha
    // 0, and that is what a layout with an alpha field stores.
    const TColor rgb = ColorToRGB(color);
    SetPixelArgb(x, y, uint32_t(GetRValue(rgb)) << 16 | uint32_t(GetGValue(rgb)) << 8 | GetBValue(rgb));
}

// The stride counts 32-bit words, not bytes. The bits in set are joined to each result; 0xFF000000
// makes the output opaque.
void TDib::ReadArgb(uint32_t* bits, qsizetype stride, uint32_t set) const
{
    const bool bgra = FBitCount == 32 && FMasks == DibMasksBgra;
    const uint32_t* table = FBitCount == 16 ? ShortDecodeTable(FMasks) : nullptr;
    for (int32_t y = 0; y < FHeight; ++y) {
        const uint8_t* row = ScanLine(y);
        uint32_t* out = bits + y * stride;
        if (bgra) {
            const auto* in = reinterpret_cast<const uint32_t*>(row);
            std::transform(in, in + FWidth, out, [set](uint32_t v) { return v | set; });
        } else if (table) {
            for (int32_t x = 0; x < FWidth; ++x)
                out[x] = table[uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8] | set;
        } else {
            for (int32_t x = 0; x < FWidth; ++x)
                out[x] = DecodeValue(RowValue(row, x)) | set;
        }
    }
}

void TDib::ReadPickedArgb(uint32_t* bits, qsizetype stride, std::span<const int32_t> columns,
                          std::span<const int32_t> rows, uint32_t set) const
{
    // Checked before the loop because the rows are then read without a test per pixel. Columns and
    // rows may repeat or come in any order: columns 0, 0, 1 double the first pixel. A bad row is
    // found only by ScanLine, after earlier rows have been written.
    for (const int32_t x : columns)
        if (x < 0 || x >= FWidth)
            throw EInvalidGraphicOperation(QStringLiteral("TDib.ReadPickedArgb: column %1 out of range").arg(x));
    const uint32_t* table = FBitCount == 16 ? ShortDecodeTable(FMasks) : nullptr;
    for (size_t j = 0; j < rows.size(); ++j) {
        const uint8_t* row = ScanLine(rows[j]);
        uint32_t* out = bits + qsizetype(j) * stride;
        for (const int32_t x : columns)
            *out++ = (table ? table[uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8] : DecodeValue(RowValue(row, x))) |
                     set;
    }
}

void TDib::WriteArgb(const uint32_t* bits, qsizetype stride, uint32_t set)
{
    const bool bgra = FBitCount == 32 && FMasks == DibMasksBgra;
    // Built once per call, and only for 16 bits, because filling its tables costs far more than
    // one pixel.
    const std::optional<TShortCodec> codec =
        FBitCount == 16 ? std::optional<TShortCodec>(FMasks) : std::nullopt;
    for (int32_t y = 0; y < FHeight; ++y) {
        uint8_t* row = ScanLine(y);
        const uint32_t* in = bits + y * stride;
        if (bgra) {
            std::transform(in, in + FWidth, reinterpret_cast<uint32_t*>(row), [set](uint32_t v) { return v | set; });
        } else if (codec) {
            for (int32_t x = 0; x < FWidth; ++x) {
                // The set bits are joined before encoding, so they act on the ARGB value and not
                // on the stored layout.
                const uint16_t value = codec->Encode(in[x] | set);
                row[2 * x] = static_cast<uint8_t>(value);
                row[2 * x + 1] = static_cast<uint8_t>(value >> 8);
            }
        } else {
            for (int32_t x = 0; x < FWidth; ++x)
                SetRawPixel(x, y, EncodeArgb(in[x] | set));
        }
    }
}

QImage CheckedImage(QImage image, QSize size)
{
    // Qt reports a failed allocation as a null image, which becomes an exception here. A null
    // image of empty size is a valid result and passes.
    if (image.isNull() && !size.isEmpty())
        throw EOutOfResources(QStringLiteral("Não há memória para uma imagem de %1 x %2 pixels.")
                                  .arg(size.width())
                                  .arg(size.height()));
    return image;
}

QImage ConvertedImage(QImage image, QImage::Format format)
{
    // Read before the image is moved from, as CheckedImage needs the wanted size to recognise a
    // failure.
    const QSize size = image.size();
    return CheckedImage(std::move(image).convertToFormat(format), size);
}

QImage TDib::ToQImage(TDibAlpha alpha) const
{
    if (Empty())
        return {};
    // Premultiplied only labels the pixels: the stored values are passed on without being
    // multiplied.
    QImage::Format format = alpha == TDibAlpha::Straight        ? QImage::Format_ARGB32
                            : alpha == TDibAlpha::Premultiplied ? QImage::Format_ARGB32_Premultiplied
                                                                : QImage::Format_RGB32;
    if (Indexed())
        format = FBitCount == 1 ? QImage::Format_Mono : QImage::Format_Indexed8;
    QImage image = CheckedImage(QImage(FWidth, FHeight, format), QSize(FWidth, FHeight));
    image.setDotsPerMeterX(FXPelsPerMeter);
    image.setDotsPerMeterY(FYPelsPerMeter);
    if (Indexed()) {
        // Filled to the full depth, so that indices beyond a short palette show black, as in
        // DecodeValue.
        QList<QRgb> colors(1 << FBitCount, qRgb(0, 0, 0));
        for (size_t i = 0; i < FPalette.size(); ++i)
            colors[qsizetype(i)] = PaletteArgb(FPalette[i]);
        image.setColorTable(colors);
    }
    // Rows are copied where Qt's layout is the same. Four-bit pixels have to be widened to a byte
    // each, and ignored alpha needs its bits set, so neither can be copied.
    const bool copyRows =
        FBitCount != 4 &&
        (Indexed() || (FBitCount == 32 && FMasks == DibMasksBgra && alpha != TDibAlpha::Ignored));
    const uint32_t opaque = alpha == TDibAlpha::Ignored ? 0xFF000000u : 0;
    if (!Indexed() && !copyRows) {
        ReadArgb(reinterpret_cast<uint32_t*>(image.bits()), image.bytesPerLine() / 4, opaque);
        return image;
    }
    for (int32_t y = 0; y < FHeight; ++y) {
        uchar* line = image.scanLine(y);
        const uint8_t* row = ScanLine(y);
        if (copyRows) {
            // Copies only the bytes that hold pixels, rounded up: 10 one-bit pixels are 2 bytes.
            std::memcpy(line, row, size_t((int64_t(FWidth) * FBitCount + 7) / 8));
            continue;
        }
        for (int32_t x = 0; x < FWidth; ++x)
            line[x] = static_cast<uchar>(RowValue(row, x));
    }
    return image;
}

TDib TDib::FromQImage(const QImage& image)
{
    if (image.isNull())
        return {};
    QImage source = image;
    int bitCount = 32;
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        // Brings both one-bit formats to the order used here, with the leftmost pixel in the
        // highest bit.
        source = ConvertedImage(image, QImage::Format_Mono);
        bitCount = 1;
        break;
    case QImage::Format_Indexed8:
        bitCount = 8;
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    // These three are copied as they stand, so premultiplied values stay premultiplied in the
    // bitmap and the top byte of RGB32 is kept.
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        source = ConvertedImage(image, QImage::Format_ARGB32);
    }
    TDib dib(source.width(), source.height(), bitCount);
    const QList<QRgb> colors = source.colorTable();
    // Without a colour table the grey ramp from the constructor stays.
    if (dib.Indexed() && !colors.isEmpty()) {
        std::vector<TRGBQuad> palette;
        // Cut to what the depth allows, since SetPalette throws on more.
        for (qsizetype i = 0; i < std::min<qsizetype>(colors.size(), 1 << bitCount); ++i)
            palette.push_back(
                {uint8_t(qBlue(colors[i])), uint8_t(qGreen(colors[i])), uint8_t(qRed(colors[i])), 0});
        dib.SetPalette(std::move(palette));
    }
    dib.SetXPelsPerMeter(source.dotsPerMeterX());
    dib.SetYPelsPerMeter(source.dotsPerMeterY());
    for (int32_t y = 0; y < dib.Height(); ++y)
        std::memcpy(dib.ScanLine(y), source.constScanLine(y),
                    size_t((int64_t(dib.Width()) * bitCount + 7) / 8));
    return dib;
}

TDib TDib::FromPacked(const uint8_t* data, size_t size, size_t* consumed)
{
    const TByteReader in(data, size, BitmapKind);
    const THeader header = ReadHeader(in);
    size_t bitsUsed = 0;
    TDib dib = ReadBits(header, in.Sub(header.InfoSize, size_t(-1), QString()), bitsUsed);
    // Counts the header, masks, colour table and bits read, so a caller can find what follows the
    // bitmap in the same data.
    if (consumed)
        *consumed = header.InfoSize + bitsUsed;
    return dib;
}

TDib TDib::FromBitmapInfo(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize)
{
    // The bits come from their own buffer, so InfoSize is not used and extra bytes after the
    // colour table do no harm.
    const THeader header = ReadHeader(TByteReader(info, infoSize, BitmapKind));
    size_t bitsUsed = 0;
    return ReadBits(header, TByteReader(bits, bitsSize, BitmapKind), bitsUsed);
}

QByteArray TDib::PackedInfo() const
{
    TBytesStream out;
    out.WriteUInt32(40);
    out.WriteInt32(FWidth);
    // A positive height announces rows from the bottom, the order PackedBits writes; the two must
    // stay in step.
    out.WriteInt32(FHeight);
    out.WriteUInt16(1);
    out.WriteUInt16(static_cast<uint16_t>(FBitCount));
    // 32-bit bitmaps are announced as plain BGRA because PackedBits converts other mask layouts to
    // it. Only 16-bit ones need their masks written.
    out.WriteUInt32(FBitCount == 16 ? BI_BITFIELDS : BI_RGB);
    out.WriteUInt32(uint32_t(Stride()) * uint32_t(FHeight));
    out.WriteInt32(FXPelsPerMeter);
    out.WriteInt32(FYPelsPerMeter);
    // The count is written only for a short palette; 0 tells the reader that the table is full.
    const bool shortPalette = Indexed() && FPalette.size() < (size_t(1) << FBitCount);
    out.WriteUInt32(shortPalette ? uint32_t(FPalette.size()) : 0);
    out.WriteUInt32(0);
    for (const TRGBQuad& entry : FPalette)
        out.WriteBuffer(&entry, sizeof entry);
    if (FBitCount == 16) {
        // This form has room for three masks, so a 16-bit layout is read back without an alpha
        // field.
        out.WriteUInt32(FMasks.Red);
        out.WriteUInt32(FMasks.Green);
        out.WriteUInt32(FMasks.Blue);
    }
    return out.GetBytes();
}

QByteArray TDib::PackedBits() const
{
    if (Empty())
        return {};
    const bool convert = FBitCount == 32 && FMasks != DibMasksBgra;
    // May start uninitialised because each row is filled completely: copies include the padding,
    // and converted 32-bit rows have none.
    QByteArray bits(qsizetype(Stride()) * FHeight, Qt::Uninitialized);
    for (int32_t i = 0; i < FHeight; ++i) {
        const uint8_t* row = ScanLine(FHeight - 1 - i);
        auto* out = reinterpret_cast<uint8_t*>(bits.data()) + qsizetype(i) * Stride();
        if (!convert) {
            std::memcpy(out, row, size_t(Stride()));
            continue;
        }
        for (int32_t x = 0; x < FWidth; ++x) {
            const uint32_t argb = DecodeValue(RowValue(row, x));
            // On the little-endian host the ARGB word lands as blue, green, red, alpha bytes. A
            // layout without alpha is written as opaque.
            std::memcpy(out + 4 * x, &argb, 4);
        }
    }
    return bits;
}
