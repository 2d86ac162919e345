/*
 * Turns bitmap files into TDib pixels and back. Reading checks the 14-byte file header and hands
 * the info block and the bits to TDib::FromBitmapInfo; writing puts such a header before the info
 * and bits that TDib packs.
 */
#include "platform/graphics/BmpCodec.h"

#include "platform/rtl/Streams.h"

namespace {

constexpr uint16_t FileSignature = 0x4D42; // "BM"
constexpr uint32_t FileHeaderSize = 14;

} // namespace

TDib ReadBmp(const uint8_t* data, size_t size)
{
    const TByteReader in(data, size, QStringLiteral("Bitmap"));
    in.Require(0, FileHeaderSize, QStringLiteral("cabeçalho de arquivo truncado"));
    if (in.U16(0) != FileSignature)
        in.Fail(QStringLiteral("assinatura \"BM\" ausente"));
    const uint32_t bitsOffset = in.U32(10);
    // The info block's length is this offset less 14, so a smaller offset would wrap round in the
    // unsigned subtraction below.
    if (bitsOffset < FileHeaderSize || bitsOffset > size)
        in.Fail(QStringLiteral("posição dos pixels inválida (%1)").arg(bitsOffset));
    return TDib::FromBitmapInfo(data + FileHeaderSize, bitsOffset - FileHeaderSize, data + bitsOffset,
                                size - bitsOffset);
}

bool UsesAlpha(const TDib& dib)
{
    if (dib.BitCount() != 32 || dib.Masks().Alpha == 0)
        return false;
    for (int32_t y = 0; y < dib.Height(); ++y)
        for (int32_t x = 0; x < dib.Width(); ++x)
            if (dib.PixelArgb(x, y) >> 24 != 0)
                return true;
    return false;
}

QByteArray WriteBmp(const TDib& dib)
{
    const QByteArray info = dib.PackedInfo();
    const QByteArray bits = dib.PackedBits();
    TBytesStream out;
    out.WriteUInt16(FileSignature);
    out.WriteUInt32(uint32_t(FileHeaderSize + info.size() + bits.size()));
    // The two reserved 16-bit fields, written as one zero.
    out.WriteUInt32(0);
    out.WriteUInt32(uint32_t(FileHeaderSize + info.size()));
    return out.GetBytes() + info + bits;
}
