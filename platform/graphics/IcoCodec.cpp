/*
 * Reads icon and cursor files into 32-bit bitmaps and writes cursor files of one image. The
 * reader's constructor keeps the file's bytes and checks the whole directory, so Image can later
 * reach an entry by its offset and size without checking either again. Image decodes on demand,
 * through ReadPng for PNG entries and through TDib::FromPacked plus the AND mask for the others.
 * IndexForSize works from directory values alone, so choosing an image decodes none.
 */
#include "platform/graphics/IcoCodec.h"

#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

const QString IconKind = QStringLiteral("Ícone");
constexpr size_t DirectoryHeaderSize = 6;
constexpr size_t DirectoryEntrySize = 16;
constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// An icon's image keeps its alpha channel even when it is opaque.
TDib ReadPngImage(const uint8_t* data, size_t size)
{
    const TDib image = ReadPng(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (image.BitCount() == 32)
        return image;
    // ReadPng drops an alpha channel that is opaque throughout, so such an image comes back with
    // fewer bits and is widened to 32 again here.
    return TDib::FromQImage(ConvertedImage(image.ToQImage(TDibAlpha::Ignored), QImage::Format_ARGB32));
}

// The header's height covers the colour bitmap and the AND mask; the colour
// bitmap is read with half of it, and the mask follows its bits.
TDib ReadDibImage(const TByteReader& in)
{
    // Width and height are read as 32-bit fields at offsets 4 and 8, a layout that begins with the
    // 40-byte header; the older 12-byte header has 16-bit fields instead.
    if (in.U32(0) < 40)
        in.Fail(QStringLiteral("cabeçalho de imagem inválido"));
    const int32_t width = in.I32(4);
    const int32_t height = in.I32(8);
    if (height <= 0)
        in.Fail(QStringLiteral("altura inválida (%1)").arg(height));
    const int32_t half = height / 2;
    // The mask must fit in what is there, which bounds the size before any
    // pixel memory is taken (RLE bits could claim any size).
    const QString maskTruncated = QStringLiteral("máscara AND truncada");
    if (width >= 0 && uint64_t(TDib::StrideFor(width, 1)) * uint64_t(half) > in.Size())
        in.Fail(maskTruncated);
    // The height is patched in a copy, because FData has to keep the file as it was read for later
    // calls.
    QByteArray halved(reinterpret_cast<const char*>(in.Data()), qsizetype(in.Size()));
    std::memcpy(halved.data() + 8, &half, 4);
    size_t used = 0;
    const TDib colour =
        TDib::FromPacked(reinterpret_cast<const uint8_t*>(halved.constData()), in.Size(), &used);
    const size_t stride = size_t(TDib::StrideFor(colour.Width(), 1));
    const uint8_t* mask = in.Require(used, stride * size_t(colour.Height()), maskTruncated);
    const bool alpha = UsesAlpha(colour);
    TDib image(colour.Width(), colour.Height(), 32);
    for (int32_t y = 0; y < image.Height(); ++y) {
        // Mask rows run bottom-up: in an image 32 rows high, y = 0 is mask row 31.
        const uint8_t* maskRow = mask + size_t(image.Height() - 1 - y) * stride;
        for (int32_t x = 0; x < image.Width(); ++x) {
            // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
            const bool transparent = (maskRow[x >> 3] >> (7 - (x & 7))) & 1;
            const uint32_t argb = colour.PixelArgb(x, y);
            image.SetRawPixel(x, y, alpha ? argb : transparent ? 0 : argb | 0xFF000000u);
        }
    }
    return image;
}

} // namespace

TIcoReader::TIcoReader(QByteArray data) : FData(std::move(data))
{
    const TByteReader in(reinterpret_cast<const uint8_t*>(FData.constData()), size_t(FData.size()), IconKind);
    in.Require(0, DirectoryHeaderSize, QStringLiteral("diretório truncado"));
    const uint16_t type = in.U16(2);
    if (in.U16(0) != 0 || (type != 1 && type != 2))
        in.Fail(QStringLiteral("não é um arquivo de ícone ou cursor"));
    FCursor = type == 2;
    const size_t count = in.U16(4);
    if (count == 0)
        in.Fail(QStringLiteral("nenhuma imagem"));
    // Checked once for all entries, so the reads in the loop stay inside the data.
    in.Require(DirectoryHeaderSize, count * DirectoryEntrySize, QStringLiteral("diretório truncado"));
    for (size_t i = 0; i < count; ++i) {
        const size_t at = DirectoryHeaderSize + i * DirectoryEntrySize;
        TIcoEntry entry;
        entry.Width = in.U8(at) ? in.U8(at) : 256;
        entry.Height = in.U8(at + 1) ? in.U8(at + 1) : 256;
        entry.ColorCount = in.U8(at + 2);
        if (FCursor) {
            entry.HotSpotX = in.U16(at + 4);
            entry.HotSpotY = in.U16(at + 6);
        } else {
            entry.BitCount = in.U16(at + 6);
        }
        entry.Size = in.U32(at + 8);
        entry.Offset = in.U32(at + 12);
        // Sub raises for an image that reaches beyond the file; Image relies on that check when it
        // adds Offset to the data pointer.
        const TByteReader image =
            in.Sub(entry.Offset, entry.Size, QStringLiteral("imagem %1 fora do arquivo").arg(i));
        entry.Png = image.Size() >= sizeof PngSignature &&
                    std::memcmp(image.Data(), PngSignature, sizeof PngSignature) == 0;
        FEntries.push_back(entry);
    }
}

const TIcoEntry& TIcoReader::Entry(int index) const
{
    if (index < 0 || index >= Count())
        throw EInvalidGraphicOperation(QStringLiteral("TIcoReader.Entry: index %1 out of range").arg(index));
    return FEntries[size_t(index)];
}

TDib TIcoReader::Image(int index) const
{
    const TIcoEntry& entry = Entry(index);
    const TByteReader in(reinterpret_cast<const uint8_t*>(FData.constData()) + entry.Offset, entry.Size,
                         QStringLiteral("Bitmap"));
    try {
        return entry.Png ? ReadPngImage(in.Data(), in.Size()) : ReadDibImage(in);
    } catch (const EInvalidGraphic& error) {
        RaiseInvalidGraphic(IconKind, QStringLiteral("imagem %1: %2").arg(index).arg(error.Message()));
    }
}

int TIcoReader::IndexForSize(int32_t width, int32_t height) const
{
    // The lowest key wins: an exact size is group 0, a larger one group 1, the rest group 2, and
    // negated values put the largest first. Asked for 32 x 32 among entries of 16, 48 and 64
    // pixels, the keys begin (2, -256), (1, 2304) and (1, 4096), so 48 is chosen.
    const auto key = [width, height](const TIcoEntry& e) {
        // Cursor entries leave BitCount at 0, so among cursor images of one size a PNG counts as
        // 32 and goes ahead of a DIB.
        const int depth = e.BitCount ? e.BitCount : e.Png ? 32 : 0;
        const int64_t area = int64_t(e.Width) * e.Height;
        if (e.Width == width && e.Height == height)
            return std::tuple(0, int64_t(0), -depth);
        if (e.Width >= width && e.Height >= height)
            return std::tuple(1, area, -depth);
        return std::tuple(2, -area, -depth);
    };
    const auto best =
        std::min_element(FEntries.begin(), FEntries.end(),
                         [&key](const TIcoEntry& a, const TIcoEntry& b) { return key(a) < key(b); });
    // The constructor refuses an empty directory, so best is a real entry.
    return int(best - FEntries.begin());
}

// The image must already be 32-bit and at most 256 pixels a side, since its packed form goes out
// unconverted. The file is a 6-byte header, one 16-byte entry, then the image, hence the fixed
// offset 22.
QByteArray WriteCursorFile(const TDib& image, int hotSpotX, int hotSpotY)
{
    QByteArray info = image.PackedInfo();
    // The directory image's height counts the AND mask below the colours;
    // the alpha decides, so the mask stays clear.
    const int32_t doubled = image.Height() * 2;
    std::memcpy(info.data() + 8, &doubled, 4);
    const QByteArray data =
        info + image.PackedBits() + QByteArray(qsizetype(TDib::StrideFor(image.Width(), 1)) * image.Height(), '\0');
    TBytesStream out;
    out.WriteUInt16(0);
    out.WriteUInt16(2);
    out.WriteUInt16(1);
    out.WriteUInt8(static_cast<uint8_t>(image.Width() & 0xFF));
    out.WriteUInt8(static_cast<uint8_t>(image.Height() & 0xFF));
    out.WriteUInt8(0);
    out.WriteUInt8(0);
    out.WriteUInt16(static_cast<uint16_t>(hotSpotX));
    out.WriteUInt16(static_cast<uint16_t>(hotSpotY));
    out.WriteUInt32(static_cast<uint32_t>(data.size()));
    out.WriteUInt32(22);
    return out.GetBytes() + data;
}

