/*
 * Supplies the drawing layer: compressed bitmap streams, pixel transforms, a canvas wrapper, an
 * image list and the painting of controls into a canvas. Pixel work reads a bitmap into an array,
 * changes it there, writes it back and calls Changed. DrawImageWithMode composes glyphs in three
 * shared work bitmaps, which the next request for the same one clears. The image list holds a
 * collection of stored pictures beside the platform's native images and keeps the two in step
 * under a lock count. FinalizeGraphics releases the shared objects, and from then on the screen
 * and paint canvas getters return null.
 */
#include "lookandfeel/qaGraphics.h"

#include "lookandfeel/qeGDIPlusClasses.h"
#include "lookandfeel/qeUxTheme.h"

#include "platform/core/ComponentStream.h"
#include "platform/graphics/Colors.h"
#include "platform/ui/Forms.h"
#include "platform/graphics/TextDraw.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Set by FinalizeGraphics and not cleared again; it stops the two canvas getters from creating a
// canvas anew.
bool Finalizing = false;

// Callers rely on this not returning: QkbmDecompress reads the header bytes right after its length
// check, with no return of its own in between.
[[noreturn]] void InvalidQkbm(const QString& why)
{
    throw EInvalidGraphic(QStringLiteral("A imagem da biblioteca de aparência está danificada (%1).").arg(why));
}

// The end of a run: the position after n blocks of the stretch at p, where
// the run repeats its first block (repeat) or changes at every block.
int64_t RunLength(const QByteArray& data, int64_t p, int64_t block, bool repeat)
{
    // Expects at least two whole blocks at p, with repeat telling whether those two are equal. A
    // literal run therefore reaches n = 2 before it can stop, and n - 1 is at least 1. For the
    // blocks A B B B the literal run is 1 long, and the next call finds a repeat run of 3.
    const char* d = data.constData();
    const int64_t size = data.size();
    int64_t n = 1;
    int64_t reference = p;
    int64_t q = p + block;
    // The limit of 125 keeps the count within the seven low bits of the code byte, whose high bit
    // marks a literal run.
    while (n < 125 && size - q >= block) {
        const bool same = std::memcmp(d + q, d + reference, size_t(block)) == 0;
        if (same != repeat) {
            // A literal stretch leaves its last block, equal to the next one,
            // to open the repeat run that follows.
            return repeat ? n : n - 1;
        }
        ++n;
        // A literal run compares each block with the one before it, while a repeat run keeps
        // comparing with its first block.
        if (!repeat)
            reference = q;
        q += block;
    }
    return n;
}

} // namespace

// ------------------------------------------------------------ the QKBM stream

QByteArray QkbmCompress(const QByteArray& plain, int blockSize)
{
    // The result is a ten-byte header, one byte of block size, one byte of shift, the shifted
    // bytes as they are, and then the runs. Block size and shift take one byte each, so blockSize
    // must not exceed 255; values below 1 count as 1.
    const int64_t block = std::max(blockSize, 1);
    const int64_t size = plain.size();
    // Bytes that do not fill a block go in front unpacked, so what follows divides evenly. Ten
    // bytes in blocks of 3 give a shift of 1 and leave three whole blocks.
    const int64_t shift = size % block;
    QByteArray out(10, '\0');
    out.append(char(block));
    out.append(char(shift));
    out.append(plain.constData(), shift);
    int64_t p = shift;
    while (size - p >= block) {
        // A single last block has no neighbour to compare with, so it is written as a literal run
        // of one: 0x80 | 1.
        if (size - p < 2 * block) {
            out.append(char(0x81));
            out.append(plain.constData() + p, block);
            break;
        }
        const bool repeat = std::memcmp(plain.constData() + p, plain.constData() + p + block, size_t(block)) == 0;
        const int64_t n = RunLength(plain, p, block, repeat);
        // The high bit marks a literal run of n blocks; without it one block follows, to be
        // repeated n times. Five equal 3-byte blocks become the code 0x05 and 3 bytes, two
        // different ones the code 0x82 and 6 bytes.
        out.append(char(repeat ? n : (0x80 | n)));
        out.append(plain.constData() + p, repeat ? block : n * block);
        p += n * block;
    }
    // The size counts all that follows the ten-byte header, including the block size and shift
    // bytes. It is known only now, which is why the header began as zeros. The numbers are written
    // lowest byte first.
    const uint32_t payload = uint32_t(out.size() - 10);
    for (int i = 0; i < 4; ++i) {
        out[i] = char(payload >> (8 * i));
        out[4 + i] = char(QkbmMagic >> (8 * i));
    }
    out[8] = 2;
    out[9] = 0;
    return out;
}

QByteArray QkbmDecompress(const QByteArray& stream)
{
    // Bad headers throw, but a payload that breaks off early yields what could be decoded up to
    // there.
    if (stream.size() < 10)
        InvalidQkbm(QStringLiteral("cabeçalho incompleto"));
    const auto* d = reinterpret_cast<const uint8_t*>(stream.constData());
    // Put together byte by byte, so the result depends neither on the host's byte order nor on the
    // alignment of the data.
    const uint32_t payloadSize = uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
    const uint32_t magic = uint32_t(d[4]) | uint32_t(d[5]) << 8 | uint32_t(d[6]) << 16 | uint32_t(d[7]) << 24;
    const uint16_t version = uint16_t(d[8] | d[9] << 8);
    if (magic != QkbmMagic)
        InvalidQkbm(QStringLiteral("assinatura"));
    // The payload ends where its size says, or earlier where the bytes end.
    const int64_t end = std::min<int64_t>(10 + int64_t(payloadSize), stream.size());
    int64_t p = 10;
    int64_t block = 1;
    QByteArray out;
    // Puts the bytes `times` over. A repeat run (a blank picture is mostly
    // one) doubles what it has written, not a block at a time.
    const auto put = [&out](const uint8_t* bytes, int64_t count, int64_t times = 1) {
        // The limit is tested before the buffer grows, so a short stream of long repeat runs
        // cannot ask for more memory than QkbmMaxDecodedSize allows.
        const int64_t total = count * times;
        if (out.size() + total > QkbmMaxDecodedSize)
            InvalidQkbm(QStringLiteral("mais de %1 bytes").arg(QkbmMaxDecodedSize));
        // Also covers a run count of 0: the first memcpy below copies count bytes whatever the
        // total, which would write past the end.
        if (total == 0)
            return;
        const qsizetype at = out.size();
        out.resize(at + total);
        char* target = out.data() + at;
        std::memcpy(target, bytes, size_t(count));
        // Each pass copies the part already written, cut to what is missing. For 3 bytes 5 times
        // over, 3 bytes stand after the memcpy, then 6, 12 and finally 15.
        for (int64_t done = count; done < total; done *= 2)
            std::memcpy(target + done, target, size_t(std::min(done, total - done)));
    };
    if (version == 2) {
        // Version 2 begins with block size and shift. Version 1 has neither: its runs start right
        // after the header and work on single bytes.
        if (end - p < 2)
            InvalidQkbm(QStringLiteral("carga sem tamanho de bloco"));
        block = d[p];
        const int64_t shift = d[p + 1];
        p += 2;
        // A block of 0 bytes would let repeat runs consume no data and decode to nothing.
        if (block == 0)
            InvalidQkbm(QStringLiteral("tamanho de bloco 0"));
        if (shift > end - p)
            InvalidQkbm(QStringLiteral("deslocamento além da carga"));
        put(d + p, shift);
        p += shift;
    } else if (version != 1) {
        // A version other than 1 or 2 gives an empty result instead of an exception.
        return out;
    }
    while (p < end) {
        const uint8_t code = d[p++];
        const int64_t n = code & 0x7F;
        // A literal run that goes past the end delivers the bytes that are there and ends the
        // decoding.
        if (code & 0x80) {
            const int64_t count = std::min(n * block, end - p);
            put(d + p, count);
            p += count;
            if (count < n * block)
                break;
        } else {
            // A repeat run needs its whole block; with less than that left, nothing of it is put
            // out.
            if (end - p < block)
                break;
            put(d + p, block, n);
            p += block;
        }
    }
    return out;
}

// ------------------------------------------------------------ raster operations

namespace {

// A ternary raster operation on 32-bit words: bit i of the operation's
// index byte is the result for pattern, source and destination bits
// (P << 2 | S << 1 | D) = i.
uint32_t TernaryRop(uint32_t rop, uint32_t p, uint32_t s, uint32_t d)
{
    // The index byte is bits 16 to 23 of the operation. For SRCCOPY it is 0xCC, so bits 2, 3, 6
    // and 7 are set; these are the four cases with S = 1, and the result equals s.
    const uint8_t code = uint8_t(rop >> 16);
    uint32_t result = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(code >> i & 1))
            continue;
        const uint32_t pm = (i & 4) ? p : ~p;
        const uint32_t sm = (i & 2) ? s : ~s;
        const uint32_t dm = (i & 1) ? d : ~d;
        // The eight terms exclude one another bit for bit, so OR joins them without interference.
        // All 32 positions are worked out at once, the alpha byte among them.
        result |= pm & sm & dm;
    }
    return result;
}

uint32_t QuadWord(const TRGBQuad& q)
{
    // Blue is the lowest byte and alpha the highest. TqaColorList depends on this order when it
    // masks the alpha off with 0xFFFFFF, and WordQuad is the exact reverse.
    return uint32_t(q.rgbBlue) | uint32_t(q.rgbGreen) << 8 | uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbReserved) << 24;
}

TRGBQuad WordQuad(uint32_t w)
{
    return TRGBQuad{uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
}

uint8_t ClampByte(long value)
{
    // Takes a long, so sums below 0 or above 255 can be passed in before they are cut to a byte.
    return uint8_t(std::clamp<long>(value, 0, 255));
}

} // namespace

// ------------------------------------------------------------ TqaBitmap

VELMIRA_CLASS_INFO(TqaBitmap, table) {}

TqaBitmap::TqaBitmap() : TqaBitmap(0, 0) {}

TqaBitmap::TqaBitmap(int32_t width, int32_t height) : TqaBitmap(width, height, pf24bit) {}

TqaBitmap::TqaBitmap(int32_t width, int32_t height, TPixelFormat pixelFormat)
{
    PrepareBitmap(width, height, pixelFormat);
}

TqaBitmap::~TqaBitmap() = default;

TqaCanvas* TqaBitmap::GetqaCanvas()
{
    // Most bitmaps (every stored glyph) are never drawn on: the platform
    // canvas and its wrapper are made when asked for.
    if (!FqaCanvas)
        FqaCanvas = std::make_unique<TqaCanvas>(GetCanvas());
    return FqaCanvas.get();
}

void TqaBitmap::PrepareBitmap(int32_t width, int32_t height, TPixelFormat pixelFormat)
{
    // Format and size change under one lock, and the forced EndUpdate then reports once, even when
    // neither of them altered anything.
    BeginUpdate();
    SetPixelFormat(pixelFormat);
    SetSize(width, height);
    EndUpdate(true);
}

void TqaBitmap::EndUpdate(bool forceUpdate)
{
    // Noted before the count drops, but Changed is called after it: with the count still at 1,
    // Changed would just set FModified and return. Inner EndUpdate calls leave the flag for the
    // outermost one.
    const bool outermost = FLockCount == 1;
    --FLockCount;
    if (outermost && (forceUpdate || FModified))
        Changed(this);
}

void TqaBitmap::Changed(TObject* sender)
{
    // Under a lock the change is remembered rather than passed on. EndUpdate looks at this flag
    // when it is not forced.
    if (FLockCount > 0) {
        FModified = true;
        return;
    }
    TBitmap::Changed(sender);
    FModified = false;
    // Comes last, with the lock count at 0. TqaBitmap32 checks its pixel format here and may
    // throw.
    AfterChange();
}

void TqaBitmap::AfterChange() {}

void TqaBitmap::SetSize(int32_t width, int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // An unchanged size returns without any notice. Negative sizes have already become 0, so -5 by
    // -5 on an empty bitmap also ends here.
    if (width == GetWidth() && height == GetHeight())
        return;
    // The lock gathers whatever notices the platform's SetSize sends into at most one. It is
    // released on both paths, as a lock left behind would silence the bitmap for good.
    BeginUpdate();
    try {
        TBitmap::SetSize(width, height);
    } catch (...) {
        EndUpdate(false);
        throw;
    }
    EndUpdate(false);
}

void TqaBitmap::CopyBitmap(TBitmap* srcBitmap, uint32_t copyMode)
{
    CopyBitmap(srcBitmap, GetClientRect(), TPoint{}, copyMode);
}

void TqaBitmap::CopyBitmap(TBitmap* srcBitmap, const TRect& destRect, const TPoint& srcTopLeft, uint32_t copyMode)
{
    // Both pictures are read in full before anything is written, so a bitmap can be copied onto
    // itself at an offset, as DrawShadow does. If either read fails, nothing is changed.
    TRGBColors source;
    TRGBColors dest;
    if (!ReadBitmapPixels(srcBitmap, source, true) || !ReadBitmapPixels(this, dest, true))
        return;
    // The pattern operand is the canvas's brush colour with alpha 0, so callers set the brush
    // before using an operation that involves a pattern.
    const uint32_t pattern = QuadWord(ColorToQuad(GetCanvas()->GetBrush()->GetColor(), 0));
    const int32_t sw = srcBitmap->GetWidth(), sh = srcBitmap->GetHeight();
    const int32_t dw = GetWidth(), dh = GetHeight();
    // The loops cover the part of destRect inside this bitmap, and the source position moves along
    // with the cut. With destRect.Left = -2 and srcTopLeft.X = 0 the first column is x = 0, read
    // from sx = 2. Destination pixels without a source pixel keep their value.
    for (int32_t y = std::max(destRect.Top, 0); y < std::min(destRect.Bottom, dh); ++y) {
        const int32_t sy = srcTopLeft.Y + (y - destRect.Top);
        if (sy < 0 || sy >= sh)
            continue;
        for (int32_t x = std::max(destRect.Left, 0); x < std::min(destRect.Right, dw); ++x) {
            const int32_t sx = srcTopLeft.X + (x - destRect.Left);
            if (sx < 0 || sx >= sw)
                continue;
            TRGBQuad& d = dest[size_t(y) * size_t(dw) + size_t(x)];
            d = WordQuad(TernaryRop(copyMode, pattern, QuadWord(source[size_t(sy) * size_t(sw) + size_t(sx)]),
                                    QuadWord(d)));
        }
    }
    WriteBitmapPixels(this, dest, true);
    Changed(this);
}

void TqaBitmap::Rotate(TqaRotationAngle angle, bool flipVertically)
{
    TqaCanvas::RotateBitmap(this, angle, flipVertically);
}

void TqaBitmap::ReadPlainData(TStream& stream)
{
    TBitmap::ReadData(stream);
}

void TqaBitmap::ReadData(TStream& stream)
{
    const int64_t start = stream.GetPosition();
    const int64_t available = stream.GetSize() - start;
    // Too short for the header, so it can only be a plain picture. Streams with and without the
    // compressed header are both accepted.
    if (available < 10) {
        ReadPlainData(stream);
        return;
    }
    uint8_t header[10];
    stream.ReadBuffer(header, 10);
    const uint32_t magic =
        uint32_t(header[4]) | uint32_t(header[5]) << 8 | uint32_t(header[6]) << 16 | uint32_t(header[7]) << 24;
    if (magic != QkbmMagic) {
        // The ten bytes read belong to the plain picture, so it has to be read from its beginning.
        stream.SetPosition(start);
        ReadPlainData(stream);
        return;
    }
    const uint32_t payloadSize =
        uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 | uint32_t(header[3]) << 24;
    // QkbmDecompress expects the complete stream, so the header goes back in front of the payload.
    QByteArray whole(reinterpret_cast<const char*>(header), 10);
    // The stated size is cut to the bytes that remain, so a header that promises too much does not
    // ask the stream for them.
    whole += ReadGraphicBytes(stream, std::min<int64_t>(payloadSize, available - 10));
    TBytesStream plain(QkbmDecompress(whole));
    // The unpacked bytes take the same road as a plain stream, so the conversion in
    // TqaBitmap32::ReadPlainData applies to them as well.
    ReadPlainData(plain);
}

void TqaBitmap::WriteData(TStream& stream)
{
    if (!FCompressData) {
        TBitmap::WriteData(stream);
        return;
    }
    TBytesStream plain;
    TBitmap::WriteData(plain);
    // The block is one pixel, so runs of equal pixels pack well: 3 bytes at 24 bits, and 1 byte
    // where a pixel takes less than a byte.
    const QByteArray compressed = QkbmCompress(plain.GetBytes(), std::max(BitmapBitsPerPixel(this) / 8, 1));
    stream.WriteBuffer(compressed.constData(), compressed.size());
}

// ------------------------------------------------------------ TqaBitmap32

VELMIRA_CLASS_INFO(TqaBitmap32, table) {}

TqaBitmap32::TqaBitmap32(int32_t width, int32_t height, bool clear) : TqaBitmap(width, height, pf32bit)
{
    if (clear)
        Clear();
}

void TqaBitmap32::AfterChange()
{
    // Runs after each change outside a lock. Code that alters the format has to return to pf32bit
    // before it releases the lock, as LoadAs32 does.
    if (BitmapBitsPerPixel(this) != 32 || GetPixelFormat() == pfDevice)
        throw EqeException(QStringLiteral("Wrong PixelFormat"));
}

template <class F> void TqaBitmap32::LoadAs32(F&& load)
{
    // A loaded picture may bring its own pixel format. The lock holds back the check in
    // AfterChange until the format is 32-bit again.
    BeginUpdate();
    try {
        load();
    } catch (...) {
        // The format is restored on failure too; otherwise the EndUpdate below could throw the
        // format error in place of the one caught here.
        SetPixelFormat(pf32bit);
        EndUpdate(true);
        throw;
    }
    SetPixelFormat(pf32bit);
    EndUpdate(true);
}

void TqaBitmap32::LoadFromStream(TStream& stream)
{
    LoadAs32([&] { TqaBitmap::LoadFromStream(stream); });
}

void TqaBitmap32::ReadPlainData(TStream& stream)
{
    LoadAs32([&] { TqaBitmap::ReadPlainData(stream); });
}

void TqaBitmap32::AlphaBlend(TqaBitmap32* destBitmap, const TRect& r, bool smoothImage, uint8_t constantAlpha)
{
    // The whole bitmap is drawn into r and scaled when the sizes differ.
    AlphaBlendBitmap(destBitmap, this, r, GetClientRect(), smoothImage, constantAlpha);
}

template <class F> void TqaBitmap32::ForEachPixel(F&& rule)
{
    // The shared frame of the simple pixel changes: read, apply the rule, write, report. When the
    // pixels cannot be read the bitmap stays as it is and no notice is sent.
    TRGBColors colors;
    if (!ReadBitmapPixels(this, colors, false))
        return;
    for (TRGBQuad& q : colors)
        rule(q);
    WriteBitmapPixels(this, colors, false);
    Changed(this);
}

void TqaBitmap32::Clear()
{
    ForEachPixel([](TRGBQuad& q) { q = TRGBQuad{}; });
}

void TqaBitmap32::Darken(uint8_t percent)
{
    ForEachPixel([percent](TRGBQuad& q) {
        // The percentage is the brightness that remains: 80 turns 200 into 160, 100 changes
        // nothing and 0 gives black. Alpha is left alone.
        for (uint8_t* c : {&q.rgbBlue, &q.rgbGreen, &q.rgbRed})
            *c = uint8_t(std::trunc(percent * double(*c) / 100));
    });
}

void TqaBitmap32::Lighten(uint8_t percent)
{
    ForEachPixel([percent](TRGBQuad& q) {
        // The percentage is the share of the distance to white that remains: 50 turns 155 into 255
        // - 50 = 205, 100 changes nothing and 0 gives white.
        for (uint8_t* c : {&q.rgbBlue, &q.rgbGreen, &q.rgbRed})
            *c = uint8_t(std::trunc(255 - (percent / 100.0) * (255 - *c)));
    });
}

void TqaBitmap32::SetAlphaChannel(uint8_t alpha)
{
    ForEachPixel([alpha](TRGBQuad& q) { q.rgbReserved = alpha; });
}

void TqaBitmap32::RecoverTransparency(TColor transparentColor)
{
    const TRGBQuad t = ColorToQuad(transparentColor, 0);
    ForEachPixel([t](TRGBQuad& q) {
        // Pixels of the transparent colour become all zero. Of the others, those with alpha 0 turn
        // opaque and those with some alpha keep it.
        if (q.rgbBlue == t.rgbBlue && q.rgbGreen == t.rgbGreen && q.rgbRed == t.rgbRed)
            q = TRGBQuad{};
        else if (q.rgbReserved == 0)
            q.rgbReserved = 255;
    });
}

// ------------------------------------------------------------ TqaColorList

VELMIRA_CLASS_INFO(TqaColorList, table) {}

int32_t TqaColorList::Add(TColor color)
{
    // Stored with alpha 0, the form Contains compares with. Adding a colour twice stores it twice.
    FItems.push_back(QuadWord(ColorToQuad(color, 0)));
    return GetCount() - 1;
}

bool TqaColorList::Contains(const TRGBQuad& pixel) const
{
    // The alpha byte is masked off, so a pixel matches by its colour however transparent it is.
    const uint32_t rgb = QuadWord(pixel) & 0xFFFFFF;
    return std::find(FItems.begin(), FItems.end(), rgb) != FItems.end();
}

// ------------------------------------------------------------ TqaAlphaBitmap

VELMIRA_CLASS_INFO(TqaAlphaBitmap, table) {}

TqaAlphaBitmap::TqaAlphaBitmap(int32_t width, int32_t height, const TRGBQuad& transparentBkColor)
    : TqaBitmap32(width, height), FTransparentBkColor(transparentBkColor)
{
}

void TqaAlphaBitmap::Clear()
{
    // A background colour with some alpha fills the bitmap as it is. With alpha 0 all four bytes
    // become zero, whatever red, green and blue it holds.
    if (FTransparentBkColor.rgbReserved != 0)
        TransformBitmap(btmClear);
    else
        TqaBitmap32::Clear();
}

void TqaAlphaBitmap::RefreshImage(int32_t width, int32_t height)
{
    SetSize(width, height);
    // Colours left from the last use would make pixels of the new picture transparent.
    // FTransparentBkColor is kept, and Clear fills according to it.
    FTransparentPixels.Clear();
    Clear();
}

void TqaAlphaBitmap::RecoverAlphaChannel(TColor transparentColor)
{
    // The given colour becomes the sole transparent one, both as list entry and as background. The
    // transform then makes each other pixel with alpha 0 opaque.
    FTransparentPixels.Clear();
    FTransparentPixels.Add(transparentColor);
    FTransparentBkColor = ColorToQuad(transparentColor, 0);
    TransformBitmap(btmCorrectBlend);
}

void TqaAlphaBitmap::DrawHatch(const TqaHatchData& hatchData)
{
    // TransformPixel gets a mode and a pixel but no further arguments, so the hatch settings
    // travel through this field.
    FHatchData = hatchData;
    TransformBitmap(btmHatch);
}

void TqaAlphaBitmap::DrawHatch(TColor color1, TColor color2, uint8_t step, uint8_t alpha1, uint8_t alpha2)
{
    DrawHatch(TqaHatchData{ColorToQuad(color1, 255), alpha1, ColorToQuad(color2, 255), alpha2, step});
}

bool TqaAlphaBitmap::IsTransparent(const TRGBQuad& pixel) const
{
    return pixel == FTransparentBkColor || FTransparentPixels.Contains(pixel);
}

void TqaAlphaBitmap::TransformBitmap(TqaBitmapTransformationMode mode)
{
    TRGBColors colors;
    if (!ReadBitmapPixels(this, colors, false))
        return;
    const int32_t width = GetWidth(), height = GetHeight();
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y) {
            // The hatch mode picks its colour by position, which TransformPixel can learn only
            // from this field.
            FCurrentColorIndex = {x, y};
            TransformPixel(mode, colors[size_t(y) * size_t(width) + size_t(x)]);
        }
    WriteBitmapPixels(this, colors, false);
    Changed(this);
}

namespace {

// Grey from single-precision weights, rounded half to even, clamped.
uint8_t WeightedGrey(const TRGBQuad& q, float wr, float wg, float wb)
{
    const float sum = wr * float(q.rgbRed) + wg * float(q.rgbGreen) + wb * float(q.rgbBlue);
    return ClampByte(std::lrint(sum));
}

void SetGrey(TRGBQuad& q, uint8_t g)
{
    q.rgbRed = q.rgbGreen = q.rgbBlue = g;
}

} // namespace

void TqaAlphaBitmap::TransformPixel(TqaBitmapTransformationMode mode, TRGBQuad& q)
{
    // Decided from the pixel as it came in, before a mode changes it. Most of the cases that
    // follow leave transparent pixels alone.
    const bool transparent = IsTransparent(q);
    switch (mode) {
    case btmDingy:
        if (transparent)
            break;
        // An opaque pixel moves three tenths of the way to white: 155 becomes 155 + 30 = 185. In
        // any other pixel colour and alpha shrink by the same factor, 200 / 255, so premultiplied
        // values stay in proportion.
        if (q.rgbReserved == 255) {
            for (uint8_t* c : {&q.rgbBlue, &q.rgbGreen, &q.rgbRed})
                *c = ClampByte(*c + MulDiv(255 - *c, 3, 10));
        } else {
            for (uint8_t* c : {&q.rgbBlue, &q.rgbGreen, &q.rgbRed, &q.rgbReserved})
                *c = ClampByte(MulDiv(*c, 200, 255));
        }
        break;
    case btmDirty: {
        if (transparent)
            break;
        SetGrey(q, WeightedGrey(q, 0.299f, 0.587f, 0.114f));
        // The grey is mostly covered by the shadow colour. Alpha 238 gives k of about 0.93, and
        // with 0xC0 about 0.30 of the grey remains.
        TRGBQuad shadow = ColorToQuad(clBtnShadow, 0xC0);
        BlendQuadPixel(shadow, q, 238);
        break;
    }
    case btmGrayScale:
        if (!transparent)
            SetGrey(q, uint8_t((q.rgbRed + q.rgbGreen + q.rgbBlue) / 3));
        break;
    case btmSetOpaque: q.rgbReserved = 255; break;
    // The mask is white and opaque where the picture is transparent, and zero in all four bytes
    // elsewhere.
    case btmMakeMask: q = transparent ? TRGBQuad{255, 255, 255, 255} : TRGBQuad{}; break;
    case btmFade:
        if (!transparent)
            SetGrey(q, WeightedGrey(q, 0.299f, 0.587f, 0.114f));
        break;
    case btmDisable:
        if (!transparent)
            SetGrey(q, WeightedGrey(q, 0.0729f, 0.7146f, 0.2125f));
        break;
    case btmCorrectBlend:
        // Raster operations can leave coloured pixels with alpha 0, which alpha blending would not
        // treat as solid. This makes them opaque and spares the transparent ones.
        if (q.rgbReserved == 0 && !transparent)
            q.rgbReserved = 255;
        break;
    case btmHatch: {
        // A step of 0 would divide by zero; it draws cells of one pixel.
        const int32_t s = std::max<int32_t>(FHatchData.Step, 1);
        // Cells of s by s pixels alternate like a chessboard. With a step of 4, pixel (5, 2) lies
        // in cell (1, 0); the sum 1 is odd, so it gets Color2.
        if ((FCurrentColorIndex.X / s + FCurrentColorIndex.Y / s) % 2)
            BlendQuadPixel(FHatchData.Color2, q, FHatchData.Alpha2);
        else
            BlendQuadPixel(FHatchData.Color1, q, FHatchData.Alpha1);
        break;
    }
    case btmClear: q = FTransparentBkColor; break;
    case btmResetAlpha: q.rgbReserved = 0; break;
    }
}

void BlendQuadPixel(const TRGBQuad& color, TRGBQuad& pixel, uint8_t alpha)
{
    // Lays color over pixel. k scales the colour, d is its resulting alpha and e the share of the
    // old pixel that stays. The colour channels are scaled by k alone, so color is taken as
    // premultiplied. If it is not, sums can pass 255: white with alpha 192 over white gives about
    // 318, which the clamp cuts to 255.
    const float k = float(alpha) / 255.0f;
    const float d = k * float(color.rgbReserved);
    const float e = 1.0f - d / 255.0f;
    pixel.rgbRed = ClampByte(std::lrint(k * float(color.rgbRed) + e * float(pixel.rgbRed)));
    pixel.rgbGreen = ClampByte(std::lrint(k * float(color.rgbGreen) + e * float(pixel.rgbGreen)));
    pixel.rgbBlue = ClampByte(std::lrint(k * float(color.rgbBlue) + e * float(pixel.rgbBlue)));
    pixel.rgbReserved = ClampByte(std::lrint(d + e * float(pixel.rgbReserved)));
}

void TqaAlphaBitmap::DrawShadow(TqaAlphaBitmap* maskBitmap, int32_t shadowSize, TColor shadowColor,
                                bool inflateSize)
{
    const int32_t w = GetWidth(), h = GetHeight(), s = shadowSize;
    // The helper has a margin of s on each side. Its background has alpha 255, so Clear fills it
    // with opaque white, the mask's value for transparent, instead of zeros.
    TqaAlphaBitmap k(w + 2 * s, h + 2 * s, TRGBQuad{255, 255, 255, 255});
    k.Clear();
    k.CopyBitmap(maskBitmap, Bounds(s, s, w, h), TPoint{}, SRCCOPY);
    // The pattern of the raster operation comes from the brush, so the shadow colour has to be set
    // before the next copy.
    k.GetCanvas()->GetBrush()->SetColor(shadowColor);
    // The mask is combined with itself moved by s to the right and down, which is where the shadow
    // falls.
    k.CopyBitmap(&k, Bounds(s, s, w + s, h + s), TPoint{}, qaRopMaskShadow);
    // From here transparent means all zero, not white. The next transform therefore gives alpha
    // 255 to the pixels that hold a colour and alpha 0, and leaves empty ones empty.
    k.SetTransparentBkColor(TRGBQuad{});
    k.TransformBitmap(btmCorrectBlend);
    TqaAlphaBitmap q(w + s, h + s);
    q.Clear();
    q.CopyBitmap(this, Rect(0, 0, w, h), TPoint{}, SRCCOPY);
    // SRCPAINT joins the shadow to the picture by OR, so it shows where the picture's pixels are
    // zero. Reading from (s, s) skips the helper's upper left margin.
    q.CopyBitmap(&k, q.GetClientRect(), TPoint{s, s}, SRCPAINT);
    // The size has to grow before the final copy, which is clipped to this bitmap. Without
    // inflateSize the shadow's last s columns and rows are cut off.
    if (inflateSize)
        SetSize(w + s, h + s);
    CopyBitmap(&q, GetClientRect(), TPoint{}, SRCCOPY);
}

void TqaAlphaBitmap::Shade(TqaAlphaBitmap* maskBitmap)
{
    // The caller's mask is altered here as well, so it cannot serve as the original mask
    // afterwards.
    maskBitmap->CopyBitmap(maskBitmap, qaRopInvertMask);
    // The mask lands one pixel to the right and down, and the unshifted mask is then combined with
    // it using the brush colour. The last step restores alpha to the coloured pixels.
    CopyBitmap(maskBitmap, Rect(1, 1, GetWidth(), GetHeight()), TPoint{}, SRCCOPY);
    GetCanvas()->GetBrush()->SetColor(clBtnShadow);
    CopyBitmap(maskBitmap, qaRopShade);
    TransformBitmap(btmCorrectBlend);
}

// ------------------------------------------------------------ shared objects

namespace {

// Created piece by piece on first demand and owned here. Callers get plain pointers and must not
// delete them.
struct TSharedObjects {
    std::unique_ptr<TqaScreenCanvas> ScreenCanvas;
    std::unique_ptr<TqaPaintCanvas> PaintCanvas;
    std::unique_ptr<TqaAlphaBitmap> WorkBitmaps[3];
    std::vector<std::unique_ptr<TBrush>> SystemBrushes;
    std::unique_ptr<TBrush> HalftoneBrush;
};

TSharedObjects& Shared()
{
    // A local static is built on the first call, so code that runs during static initialisation
    // can use it too.
    static TSharedObjects shared;
    return shared;
}

TqaAlphaBitmap* WorkBitmap(int index, int32_t width, int32_t height)
{
    std::unique_ptr<TqaAlphaBitmap>& bitmap = Shared().WorkBitmaps[index];
    if (!bitmap)
        bitmap = std::make_unique<TqaAlphaBitmap>(width, height);
    // Each request resizes and clears the bitmap, and the same pointer comes back for the same
    // index. A picture obtained earlier through that index is gone after this line.
    bitmap->RefreshImage(width, height);
    return bitmap.get();
}

// The screen this program draws for: 96 pixels per inch unless the display
// says otherwise at start.
TSize& ScreenResolution()
{
    static TSize resolution{96, 96};
    return resolution;
}

} // namespace

TqaScreenCanvas* qaScreenCanvas()
{
    // Returns null once FinalizeGraphics has run, so late callers have to check the result.
    if (!Shared().ScreenCanvas && !Finalizing)
        Shared().ScreenCanvas = std::make_unique<TqaScreenCanvas>();
    return Shared().ScreenCanvas.get();
}

TqaPaintCanvas* qaPaintCanvas()
{
    if (!Shared().PaintCanvas && !Finalizing)
        Shared().PaintCanvas = std::make_unique<TqaPaintCanvas>();
    return Shared().PaintCanvas.get();
}

TqaAlphaBitmap* qaDrawBitmap(int32_t width, int32_t height)
{
    // The three getters use separate slots, so DrawImageWithMode can hold one bitmap of each kind
    // at the same time.
    return WorkBitmap(0, width, height);
}

TqaAlphaBitmap* qaImageBitmap(int32_t width, int32_t height)
{
    return WorkBitmap(1, width, height);
}

TqaAlphaBitmap* qaMaskBitmap(int32_t width, int32_t height)
{
    return WorkBitmap(2, width, height);
}

TBrush* qaSystemBrush(int32_t index)
{
    auto& brushes = Shared().SystemBrushes;
    // All 31 brushes are made on the first call, with the colours in force at that moment. Index
    // 0..30 is valid; at() throws for others, a negative index included, since it turns into a
    // huge size_t.
    if (brushes.empty())
        for (int32_t i = 0; i < 31; ++i) {
            brushes.push_back(std::make_unique<TBrush>());
            brushes.back()->SetColor(SystemColor(i));
        }
    return brushes.at(size_t(index)).get();
}

TBrush* qaHalftoneBrush()
{
    auto& brush = Shared().HalftoneBrush;
    if (!brush) {
        TDib pattern(8, 8, 1);
        pattern.SetPalette({TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}});
        // The bits alternate along a row, and odd rows start with the opposite colour, which gives
        // a chessboard of black and white pixels.
        for (int32_t y = 0; y < 8; ++y)
            *pattern.ScanLine(y) = (y % 2) ? 0x55 : 0xAA;
        brush = std::make_unique<TBrush>();
        brush->SetPattern(std::make_shared<const TDib>(std::move(pattern)));
    }
    return brush.get();
}

void FinalizeGraphics()
{
    // Set first, so that nothing running during the release can bring the canvases back.
    Finalizing = true;
    TSharedObjects& shared = Shared();
    shared.SystemBrushes.clear();
    shared.HalftoneBrush.reset();
    shared.ScreenCanvas.reset();
    shared.PaintCanvas.reset();
    for (auto& bitmap : shared.WorkBitmaps)
        bitmap.reset();
}

// ------------------------------------------------------------ small routines

void ScreenPixelsPerInch(TSize& size)
{
    size = ScreenResolution();
}

void SetScreenPixelsPerInch(const TSize& size)
{
    ScreenResolution() = size;
}

int32_t CurrentScreenDpi()
{
    // The vertical resolution stands for the screen as a whole; the horizontal one is not used for
    // scaling here.
    return ScreenResolution().cy;
}

int32_t ScaleByScreenDpi(int32_t value)
{
    // Relative to 96 dpi: at 144 dpi 10 becomes 15. MulDiv rounds to the nearest whole number.
    return MulDiv(value, CurrentScreenDpi(), 96);
}

TRect ScaleRectByScreenDpi(const TRect& r)
{
    // Each edge is rounded by itself, so the result's size can differ from the scaled size. At 120
    // dpi the edges 2 and 4 become 3 and 5, a width of 2, while a width of 2 alone scales to 3.
    return {ScaleByScreenDpi(r.Left), ScaleByScreenDpi(r.Top), ScaleByScreenDpi(r.Right), ScaleByScreenDpi(r.Bottom)};
}

void DeflateRectBy(TRect& r, const TRect& margins)
{
    // margins is not an area but four distances from the edges. Distances larger than r allows
    // leave it inverted, as nothing is cut here.
    r.Left += margins.Left;
    r.Top += margins.Top;
    r.Right -= margins.Right;
    r.Bottom -= margins.Bottom;
}

bool RectSizeEqual(const TRect& r1, const TRect& r2)
{
    return r1.Width() == r2.Width() && r1.Height() == r2.Height();
}

bool BitmapHasImage(TBitmap* bitmap)
{
    return bitmap && !bitmap->GetEmpty();
}

bool ImageIndexValid(TCustomImageList* images, int32_t index)
{
    return images && index >= 0 && index < images->GetCount();
}

int32_t ClampChannel(int32_t value)
{
    return std::clamp(value, 0, 255);
}

TColor NearestScreenColor(TColor color)
{
    return color;
}

bool AlphaBlendAvailable()
{
    // The platform canvas blends itself; the binding is always there.
    return true;
}

void SwapIntegers(int32_t& a, int32_t& b)
{
    std::swap(a, b);
}

uint32_t TextFlagsToDrawTextFlags(uint16_t flags)
{
    static constexpr std::pair<uint16_t, uint32_t> direct[] = {
        {qaAlignRight, DT_RIGHT},     {qaAlignHCenter, DT_CENTER},        {qaAlignBottom, DT_BOTTOM},
        {qaAlignVCenter, DT_VCENTER}, {qaSingleLine, DT_SINGLELINE},      {qaDontClip, DT_NOCLIP},
        {qaExpandTabs, DT_EXPANDTABS}, {qaShowEndEllipsis, DT_END_ELLIPSIS}, {qaCalcRect, DT_CALCRECT},
        {qaShowPathEllipsis, DT_PATH_ELLIPSIS}};
    // The meaning is reversed between the two sets: the library asks for prefixes to be shown, the
    // platform for them to be ignored. Flags of 0 therefore give DT_NOPREFIX.
    uint32_t result = (flags & qaShowPrefix) ? 0 : DT_NOPREFIX;
    for (const auto& [library, platform] : direct)
        if (flags & library)
            result |= platform;
    // The character-breaking flags count only together with qaWordBreak, and
    // qaNoFullWidthCharBreak only when qaDontBreakChars is set as well.
    if (flags & qaWordBreak) {
        result |= DT_WORDBREAK;
        if (!(flags & qaDontBreakChars))
            result |= DT_EDITCONTROL;
        else if (flags & qaNoFullWidthCharBreak)
            result |= DT_NOFULLWIDTHCHARBREAK;
    }
    return result;
}

TColor MixSystemColors(int8_t faceWeight, int8_t highlightWeight, int8_t windowWeight)
{
    const TColor f = ColorToRGB(clBtnFace), h = ColorToRGB(clHighlight), w = ColorToRGB(clWindow);
    // With a pure black or white face the highlight colour is returned unmixed, unless it is black
    // itself.
    if ((f == clBlack || f == clWhite) && h != clBlack)
        return h;
    const auto channel = [&](int shift) {
        // Weights are percentages, need not add up to 100 and may be negative, hence the clamp.
        // With the weights -2, 30 and 72, a face of 240, a highlight of 0 and a window of 255 give
        // -5 + 0 + 184 = 179.
        return ClampChannel(MulDiv(int32_t(f >> shift & 0xFF), faceWeight, 100) +
                            MulDiv(int32_t(h >> shift & 0xFF), highlightWeight, 100) +
                            MulDiv(int32_t(w >> shift & 0xFF), windowWeight, 100));
    };
    return TColor(channel(0) | channel(8) << 8 | channel(16) << 16);
}

TColor ButtonHighlightMixColor()
{
    return NearestScreenColor(MixSystemColors(14, 44, 40));
}

TColor WindowHighlightMixColor()
{
    return NearestScreenColor(MixSystemColors(-2, 30, 72));
}

// ------------------------------------------------------------ bitmap routines

std::unique_ptr<TBitmap> NewBitmap(int32_t width, int32_t height, TPixelFormat pixelFormat)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pixelFormat);
    bitmap->SetSize(width, height);
    return bitmap;
}

void BlackenBitmap(TBitmap* bitmap)
{
    bitmap->GetCanvas()->FillSolidRect(Rect(0, 0, bitmap->GetWidth(), bitmap->GetHeight()), clBlack);
}

void PaintBitmapOnto(TBitmap* dest, TBitmap* source)
{
    // Drawn unscaled at the upper left corner; what does not fit into dest is cut off.
    DrawBitmapToDC(*dest->GetCanvas(), source, Rect(0, 0, source->GetWidth(), source->GetHeight()), SRCCOPY);
    dest->Changed(dest);
}

std::unique_ptr<TBitmap> DuplicateBitmap(TBitmap* bitmap)
{
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(bitmap);
    return copy;
}

std::unique_ptr<TBitmap> CopyBitmapHandle(TBitmap* handle)
{
    // Null stays null, so a caller can pass on a picture that may be absent.
    return handle ? DuplicateBitmap(handle) : nullptr;
}

std::unique_ptr<TqaBitmap32> CopyDCArea(TCanvas& dc, const TRect& r)
{
    // Cleared first, so places the copy does not reach are zero. The area's upper left corner
    // becomes the bitmap's (0, 0).
    auto bitmap = std::make_unique<TqaBitmap32>(r.Width(), r.Height(), true);
    BitBltRect(*bitmap->GetCanvas(), dc, bitmap->GetClientRect(), SRCCOPY, r.TopLeft());
    return bitmap;
}

void StretchBitmapPlain(TBitmap* dest, TBitmap* source)
{
    dest->GetCanvas()->StretchBlt(Rect(0, 0, dest->GetWidth(), dest->GetHeight()), TBlitSource(source->GetDib()),
                                  Rect(0, 0, source->GetWidth(), source->GetHeight()), SRCCOPY);
}

void BitBltRect(TCanvas& destDC, TCanvas& srcDC, const TRect& destRect, uint32_t rop, const TPoint& srcTopLeft)
{
    // Width and height come from destRect for both sides, so nothing is scaled; srcTopLeft just
    // says where reading starts.
    destDC.BitBlt(destRect.Left, destRect.Top, destRect.Width(), destRect.Height(), TBlitSource(srcDC),
                  srcTopLeft.X, srcTopLeft.Y, rop);
}

void DrawBitmapToDC(TCanvas& destDC, TBitmap* bitmap, const TRect& destRect, uint32_t rop, const TPoint& srcPoint)
{
    destDC.BitBlt(destRect.Left, destRect.Top, destRect.Width(), destRect.Height(), TBlitSource(bitmap->GetDib()),
                  srcPoint.X, srcPoint.Y, rop);
}

// ------------------------------------------------------------ Lanczos-3

namespace {

// One source pixel's share in a destination pixel, with the weight in units of 1/256. A filter
// holds one list of such shares for each destination position.
struct TContribution {
    int32_t Index;
    int32_t Weight;
};
using TFilter = std::vector<std::vector<TContribution>>;

double Sinc(double x)
{
    // The limit at 0 is 1; the formula below would divide 0 by 0.
    if (x == 0)
        return 1;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double Lanczos3(double x)
{
    return std::abs(x) < 3 ? Sinc(x) * Sinc(x / 3) : 0;
}

// Source index j inside 0..size-1: mirrored at the edges, and what still lies
// outside (a side of fewer than four pixels) clamped to the nearest edge.
int32_t MirroredIndex(int64_t j, int32_t size)
{
    // With 5 pixels, -2 becomes 2, while 5 becomes 4 and 6 becomes 3. So the lower edge mirrors
    // around pixel 0, and the upper edge repeats its last pixel.
    if (j < 0)
        j = -j;
    if (j >= size)
        j = 2 * int64_t(size) - 1 - j;
    return int32_t(std::clamp<int64_t>(j, 0, size - 1));
}

TFilter MakeFilter(int32_t src, int32_t dst)
{
    // Counting the gaps between pixels makes the first and last pixels of both sides coincide:
    // from 5 to 9 pixels the scale is 2, and position 8 maps to 4. A side of one pixel has no
    // gaps, so the plain ratio is used there.
    const float scale = (src == 1 || dst == 1) ? float(dst) / float(src) : float(dst - 1) / float(src - 1);
    // When shrinking, the kernel widens so that each source pixel still counts: at a scale of 0.5
    // it reaches 6 pixels to either side instead of 3.
    const double width = scale >= 1 ? 1.0 : 1.0 / scale;
    const double support = 3 * width;
    TFilter filter(static_cast<size_t>(dst));
    for (int32_t i = 0; i < dst; ++i) {
        const double centre = i / double(scale);
        for (int64_t j = int64_t(std::floor(centre - support)); j <= int64_t(std::ceil(centre + support)); ++j) {
            // Dividing by width keeps the total weight near 256 for a widened kernel. Weights that
            // round to 0 are left out to save work in ApplyFilter.
            const int32_t weight = int32_t(std::lround(Lanczos3((centre - double(j)) / width) / width * 256));
            if (weight != 0)
                filter[size_t(i)].push_back({MirroredIndex(j, src), weight});
        }
    }
    return filter;
}

uint8_t FilteredChannel(int64_t sum)
{
    // The kernel has negative parts, so sums can leave the byte range at sharp edges: 70000 / 256
    // = 273 is cut to 255, and a negative sum becomes 0.
    return sum < 0 ? 0 : uint8_t(std::min<int64_t>(255, sum / 256));
}

// One pass: count lines of src pixels each, read with stride srcStep and
// written with dstStep.
void ApplyFilter(const TFilter& filter, const TRGBQuad* src, TRGBQuad* dst, int32_t lines, ptrdiff_t srcLine,
                 ptrdiff_t srcStep, ptrdiff_t dstLine, ptrdiff_t dstStep)
{
    // The strides let one routine serve both directions. For rows the line stride is the width and
    // the step 1; for columns it is the other way round. The filter's size decides how many pixels
    // each line yields.
    for (int32_t line = 0; line < lines; ++line)
        for (size_t i = 0; i < filter.size(); ++i) {
            int64_t b = 0, g = 0, r = 0, a = 0;
            for (const TContribution& c : filter[i]) {
                const TRGBQuad& q = src[line * srcLine + c.Index * srcStep];
                b += int64_t(c.Weight) * q.rgbBlue;
                g += int64_t(c.Weight) * q.rgbGreen;
                r += int64_t(c.Weight) * q.rgbRed;
                a += int64_t(c.Weight) * q.rgbReserved;
            }
            dst[line * dstLine + ptrdiff_t(i) * dstStep] =
                TRGBQuad{FilteredChannel(b), FilteredChannel(g), FilteredChannel(r), FilteredChannel(a)};
        }
}

} // namespace

void ResizeBitmapSmooth(TBitmap* source, TBitmap* dest, bool forceLanczos)
{
    const int32_t sw = source->GetWidth(), sh = source->GetHeight();
    const int32_t dw = dest->GetWidth(), dh = dest->GetHeight();
    if (sw == 0 || sh == 0 || dw == 0 || dh == 0)
        return;
    // The platform's halftone stretching does the work unless the caller insists on the filter.
    // The canvas's stretch mode is put back afterwards.
    if (OsNtFamily && !forceLanczos) {
        TCanvas* canvas = dest->GetCanvas();
        const int32_t previous = canvas->SetStretchBltMode(HALFTONE);
        StretchBitmapPlain(dest, source);
        canvas->SetStretchBltMode(previous);
        return;
    }
    TRGBColors pixels;
    ReadBitmapPixels(source, pixels, true);
    // Rows are resized first, so the intermediate picture has the new width and the old height:
    // going from 100 x 50 to 20 x 10 it is 20 x 50. The second pass resizes its columns.
    TRGBColors rows(size_t(dw) * size_t(sh));
    ApplyFilter(MakeFilter(sw, dw), pixels.data(), rows.data(), sh, sw, 1, dw, 1);
    TRGBColors result(size_t(dw) * size_t(dh));
    ApplyFilter(MakeFilter(sh, dh), rows.data(), result.data(), dw, 1, dw, 1, dw);
    WriteBitmapPixels(dest, result, true);
    dest->Changed(dest);
}

void FitBitmapToSize(TBitmap* bitmap, int32_t width, int32_t height, bool stretch, bool smooth, TColor fillColor)
{
    // The original pixels are set aside, because the bitmap itself is resized and filled before
    // they are drawn back.
    TqaBitmap32 copy(bitmap->GetWidth(), bitmap->GetHeight());
    copy.CopyBitmap(bitmap);
    bitmap->SetSize(width, height);
    if (stretch || fillColor == clNone)
        BlackenBitmap(bitmap);
    else
        bitmap->GetCanvas()->FillSolidRect(Rect(0, 0, width, height), fillColor);
    if (stretch) {
        // Stretching blends by alpha over the black ground laid above, whereas the other branch
        // copies the pixels unchanged.
        AlphaBlendBitmap(bitmap, &copy, Rect(0, 0, width, height), copy.GetClientRect(), smooth, 255);
    } else {
        // A picture larger than the new size is cut evenly: 20 pixels in a width of 16 start at
        // -2.
        const TRect target = RectCentered(Rect(0, 0, width, height), copy.GetWidth(), copy.GetHeight());
        DrawBitmapToDC(*bitmap->GetCanvas(), &copy, target, SRCCOPY);
    }
}

// ------------------------------------------------------------ alpha blending

bool SystemAlphaBlend(TCanvas& destDC, TCanvas& srcDC, const TRect& destRect, const TRect& srcRect, uint8_t alpha)
{
    // False tells the caller that nothing was drawn, and AlphaBlendDC then mixes the pixels
    // itself.
    if (!AlphaBlendAvailable())
        return false;
    // AC_SRC_ALPHA uses the source's alpha per pixel, with colours taken as premultiplied, and
    // alpha weakens the whole picture on top of that.
    destDC.AlphaBlend(destRect, TBlitSource(srcDC), srcRect, TBlendFunction{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA});
    return true;
}

void GdiPlusAlphaBlend(TCanvas& destDC, TBitmap* source, const TRect& destRect, bool smooth, uint8_t alpha)
{
    const std::unique_ptr<TqeGPImage> image = TqeGPImage::CreateFromBitmap(source);
    GPPaintOn(&destDC, destRect, [&](TqeGPCanvas& canvas) {
        canvas.SetInterpolationMode(smooth ? InterpolationModeHighQualityBicubic : InterpolationModeLowQuality);
        canvas.Draw(image.get(), destRect, alpha);
    });
}

void AlphaBlendDC(TCanvas& destDC, TCanvas& srcDC, const TRect& destRect, const TRect& srcRect, bool smooth,
                  uint8_t alpha)
{
    if (destRect.IsEmpty() || srcRect.IsEmpty())
        return;
    // At equal sizes there is nothing to smooth, and dropping the wish opens the direct path
    // below.
    smooth = smooth && !RectSizeEqual(destRect, srcRect);
    if (!OsWow64 && !OsWin9xFamily && AlphaBlendAvailable() && !smooth) {
        SystemAlphaBlend(destDC, srcDC, destRect, srcRect, alpha);
        return;
    }
    const std::unique_ptr<TqaBitmap32> source = CopyDCArea(srcDC, srcRect);
    if (OsWow64) {
        GdiPlusAlphaBlend(destDC, source.get(), destRect, smooth, alpha);
        return;
    }
    // Both areas captured, the source resized to the destination's size and
    // blended there in memory.
    const std::unique_ptr<TqaBitmap32> dest = CopyDCArea(destDC, destRect);
    TqaBitmap32 resized(destRect.Width(), destRect.Height(), true);
    if (smooth)
        ResizeBitmapSmooth(source.get(), &resized, true);
    else
        StretchBitmapPlain(&resized, source.get());
    // When the system does not blend, the pixels are mixed one by one. Both arrays have the
    // destination's size, so one index serves them both.
    if (!SystemAlphaBlend(*dest->GetCanvas(), *resized.GetCanvas(), dest->GetClientRect(), resized.GetClientRect(),
                          alpha)) {
        TRGBColors s, d;
        ReadBitmapPixels(&resized, s, true);
        ReadBitmapPixels(dest.get(), d, true);
        for (size_t i = 0; i < d.size(); ++i)
            BlendQuadPixel(s[i], d[i], alpha);
        WriteBitmapPixels(dest.get(), d, true);
    }
    // dest already holds the old background under the blended picture, so a plain copy finishes
    // the job.
    DrawBitmapToDC(destDC, dest.get(), destRect, SRCCOPY);
}

void AlphaBlendBitmap(TBitmap* dest, TBitmap* source, const TRect& destRect, const TRect& srcRect, bool smooth,
                      uint8_t alpha)
{
    AlphaBlendDC(*dest->GetCanvas(), *source->GetCanvas(), destRect, srcRect, smooth, alpha);
}

// ------------------------------------------------------------ glyphs

namespace {

// Reads image index of a list into the work bitmaps' sizes: the lossless
// copy of a look-and-feel list, the platform's pixels of any other.
void FetchListImage(TCustomImageList* images, int32_t index, TqaBitmap* image, TqaBitmap* mask);

struct TModeParams {
    TqaBitmapTransformationMode Transform;
    bool Transforms;
    uint8_t Alpha;
};

} // namespace

// Composes in memory and touches dc once at the end. The background goes into one work bitmap, the
// picture into a second and its transparency mask into a third; the mode then changes the picture,
// which is blended over the background. All three are shared, so this must not be entered again
// while it runs.
void DrawImageWithMode(TCanvas& dc, const TRect& glyphRect, const TRect& backgroundRect, TBitmap* glyph,
                       TCustomImageList* images, int32_t imageIndex, TqaGlyphDrawMode drawMode, bool smooth,
                       TBrush* brush, TColor transparentColor, bool useBottomLeftPixel)
{
    // A glyph with an image takes precedence over the list, which is consulted only without one.
    const bool fromGlyph = BitmapHasImage(glyph);
    if (!fromGlyph && !ImageIndexValid(images, imageIndex))
        return;
    TqaAlphaBitmap* draw = qaDrawBitmap(backgroundRect.Width(), backgroundRect.Height());
    // With a brush the background is painted fresh; without one it is what dc shows now, so the
    // picture blends with it.
    if (brush) {
        draw->GetCanvas()->SetBrush(brush);
        draw->GetCanvas()->FillRect(draw->GetClientRect());
    } else
        BitBltRect(*draw->GetCanvas(), dc, draw->GetClientRect(), SRCCOPY, backgroundRect.TopLeft());
    // Moves the target into the work bitmap's coordinates: a glyph at 110 on a background starting
    // at 100 lands at 10.
    TRect target = RectOffsetBy(glyphRect, backgroundRect.Left, backgroundRect.Top, false);

    const int32_t width = fromGlyph ? glyph->GetWidth() : images->GetWidth();
    const int32_t height = fromGlyph ? glyph->GetHeight() : images->GetHeight();
    TqaAlphaBitmap* image = qaImageBitmap(width, height);
    // List pictures count as 32-bit, so whether they are handled as alpha pictures depends on
    // their pixels alone.
    int sourceBits = 32;
    if (fromGlyph) {
        image->CopyBitmap(glyph);
        sourceBits = BitmapBitsPerPixel(glyph);
    } else {
        FetchListImage(images, imageIndex, image, nullptr);
    }
    // Without usable alpha the pixels are made opaque, since blending at the end takes each
    // pixel's alpha. Transparency then has to come from masks and colours, gathered below.
    const bool alphaImage = sourceBits >= 32 && image->GetIsAlphaUsed();
    if (!alphaImage)
        image->TransformBitmap(btmSetOpaque);

    TqaAlphaBitmap* mask = qaMaskBitmap(width, height);
    mask->CopyBitmap(image);
    if (!alphaImage) {
        if (!fromGlyph) {
            // A local bitmap is used because all three shared ones are occupied at this point.
            TqaAlphaBitmap listMask(width, height);
            FetchListImage(images, imageIndex, nullptr, &listMask);
            listMask.TransformBitmap(btmCorrectBlend);
            mask->Filter(&listMask);
        }
        if (transparentColor != clNone)
            mask->GetTransparentPixels().Add(transparentColor);
        // The last row's first pixel gives the transparent colour, the usual convention for
        // bitmaps without alpha.
        if (fromGlyph && useBottomLeftPixel)
            mask->GetTransparentPixels().Add(glyph->GetDib().Pixel(0, glyph->GetHeight() - 1));
    }
    // Has to follow the collecting of transparent colours, as the transform asks IsTransparent,
    // which looks them up.
    mask->TransformBitmap(btmMakeMask);
    image->Filter(mask);

    uint8_t alpha = 255;
    switch (drawMode) {
    case gdmNormal: break;
    case gdmDisabled:
        // A picture with alpha turns grey and is drawn at 151 / 255, about 59 percent. One without
        // gets a darkened grey and a light shadow one pixel to the right and down.
        if (alphaImage) {
            image->TransformBitmap(btmDisable);
            alpha = 151;
        } else {
            image->TransformBitmap(btmDirty);
            image->DrawShadow(mask, 1, clBtnHighlight, false);
        }
        break;
    case gdmFaded:
        image->TransformBitmap(btmFade);
        // About a quarter of the grey picture's strength, so the background dominates.
        alpha = 64;
        break;
    case gdmGrayScale: image->TransformBitmap(btmGrayScale); break;
    case gdmDingy: image->TransformBitmap(btmDingy); break;
    case gdmShadowed:
        image->DrawShadow(mask, 2, clBtnShadow, true);
        // The shadow made the picture 2 pixels wider and higher. The target grows as much, so
        // nothing is scaled, and moves back by 1 to stay centred: 10..26 becomes 9..27.
        target = RectOffsetBy(RectInflateBy(target, 0, 0, 2, 2), -1, -1, true);
        break;
    }
    AlphaBlendBitmap(draw, image, target, image->GetClientRect(), smooth, alpha);
    DrawBitmapToDC(dc, draw, backgroundRect, SRCCOPY);
}

// ------------------------------------------------------------ text routines

bool TextExtentOf(TCanvas& dc, const QString& text, TSize& size, int32_t length)
{
    // A negative length in these text routines stands for the whole text.
    size = TSize{0, 0};
    size = dc.TextExtent(length < 0 ? text : text.left(length));
    return true;
}

int32_t DrawTextOn(TCanvas& dc, const QString& text, TRect& r, int32_t bkMode, TColor color, int32_t length,
                   uint32_t flags)
{
    const QString part = length < 0 ? text : text.left(length);
    // Empty text still reaches DrawText, which handles r and the flags; colour and mode have no
    // part in it and stay untouched.
    if (part.isEmpty())
        return DrawText(dc, QString(), r, flags);
    // clDefault means the canvas's present colour. It is read anyway, so the restoring line below
    // works in both cases.
    const TColor previousColor = color != clDefault ? dc.SetTextColor(color) : dc.GetTextColor();
    const int32_t previousMode = dc.SetBkMode(bkMode);
    const int32_t result = DrawText(dc, part, r, flags);
    dc.SetBkMode(previousMode);
    dc.SetTextColor(previousColor);
    return result;
}

int32_t DrawTextTransparent(TCanvas& canvas, const QString& text, const TRect& r, TColor color, uint32_t flags)
{
    // DrawTextOn may change its rectangle, for example under DT_CALCRECT, so it gets a copy of the
    // caller's.
    TRect copy = r;
    return DrawTextOn(canvas, text, copy, TRANSPARENT, color, -1, flags);
}

int32_t DrawTextRotated(TqaCanvas& canvas, const QString& text, TRect& r, TqaRotationAngle angle, TColor color,
                        uint32_t flags)
{
    if (angle == ra0)
        return DrawTextTransparent(*canvas.GetCanvas(), text, r, color, flags);
    // The text is drawn level onto a copy of the background that was turned the opposite way.
    // Turning the copy back restores the background's position and leaves the text at the wanted
    // angle.
    const TqaRotationAngle opposite = angle == raPlus90 ? raMinus90 : angle == raMinus90 ? raPlus90 : ra180;
    const std::unique_ptr<TqaBitmap32> bitmap = CopyDCArea(*canvas.GetCanvas(), r);
    TqaCanvas::RotateBitmap(bitmap.get(), opposite);
    // The bitmap has a canvas of its own, which knows nothing of the font chosen on the caller's.
    bitmap->GetCanvas()->SetFont(canvas.GetFont());
    // For a quarter turn the client rectangle now has the sides of r swapped, so text is laid out
    // along what was the height. The result is the height in that turned position.
    const int32_t result = DrawTextTransparent(*bitmap->GetCanvas(), text, bitmap->GetClientRect(), color, flags);
    TqaCanvas::RotateBitmap(bitmap.get(), angle);
    DrawBitmapToDC(*canvas.GetCanvas(), bitmap.get(), r, SRCCOPY);
    return result;
}

void ExtTextOutString(TCanvas& dc, const QString& text, const TPoint& p, int32_t length, uint32_t options,
                      const TRect& r)
{
    dc.ExtTextOut(p.X, p.Y, options, &r, length < 0 ? text : text.left(length));
}

int32_t TextMetricHeight(TCanvas& dc)
{
    return dc.GetTextMetrics().tmHeight;
}

void SetFontNonAntialiased(TFont* font)
{
    font->SetQuality(NONANTIALIASED_QUALITY);
}

bool BitmapInfoOf(TBitmap* bitmap, TqaBitmapDescription& info)
{
    if (!bitmap)
        return false;
    const TDib& dib = bitmap->GetDib();
    info = TqaBitmapDescription{};
    info.Width = bitmap->GetWidth();
    info.Height = bitmap->GetHeight();
    info.BitsPixel = static_cast<uint16_t>(dib.BitCount());
    // Rows are counted in whole 16-bit words: 5 pixels of 24 bits are 120 bits, which gives 8
    // words or 16 bytes.
    info.WidthBytes = (info.Width * info.BitsPixel + 15) / 16 * 2;
    info.Bits = dib.Empty() ? nullptr : bitmap->ScanLine(0);
    return true;
}

bool BrushInfoOf(const TBrush* brush, TLogBrush& info)
{
    // In this and the two functions after it, info keeps its old contents when there is no object,
    // and the result says so.
    if (brush)
        info = brush->GetLogBrush();
    return brush != nullptr;
}

bool FontInfoOf(const TFont* font, TLogFont& info)
{
    if (font)
        info = font->GetLogFont();
    return font != nullptr;
}

bool PenInfoOf(const TPen* pen, TLogPen& info)
{
    if (pen)
        info = pen->GetLogPen();
    return pen != nullptr;
}

void InvalidateWindowRect(TWinControl* window, const TRect& r, bool erase)
{
    // A repaint erases the background unless the control is opaque, so the
    // request has nothing to add here.
    (void)erase;
    if (window)
        window->InvalidateRect(r);
}

void InvalidateWindow(TWinControl* window, bool erase)
{
    if (window)
        InvalidateWindowRect(window, window->GetClientRect(), erase);
}

// ------------------------------------------------------------ TqaRegion

VELMIRA_CLASS_INFO(TqaRegion, table) {}

std::unique_ptr<TqaRegion> TqaRegion::CreateRoundCorners(const TRect& bounds, int32_t widthEllipse,
                                                         int32_t heightEllipse)
{
    // The region starts one pixel inside the left and top edges, while right and bottom are passed
    // on unchanged.
    return std::make_unique<TqaRegion>(TRegion::FromRoundRect(
        Rect(bounds.Left + 1, bounds.Top + 1, bounds.Right, bounds.Bottom), widthEllipse, heightEllipse));
}

TRect TqaRegion::GetBoundsRect() const
{
    return FHandle.IsEmpty() ? TRect{} : FHandle.Bounds();
}

void TqaRegion::Combine(const TqaRegion& region, TqaRegionOperation operation)
{
    // Indexed by the operation, so the order has to follow TqaRegionOperation. The first entry
    // merely holds the place of roSet, which is handled without the table.
    static constexpr int32_t modes[] = {RGN_COPY, RGN_OR, RGN_DIFF, RGN_AND};
    if (operation == roSet)
        FHandle = region.FHandle;
    else
        FHandle = TRegion::Combine(FHandle, region.FHandle, modes[operation]);
}

bool TqaRegion::IsEqual(const TqaRegion* region) const
{
    if (!region)
        return false;
    // Two empty regions are equal whatever their handles hold.
    return (GetIsEmpty() && region->GetIsEmpty()) || FHandle == region->FHandle;
}

// ------------------------------------------------------------ TqaCanvas

VELMIRA_CLASS_INFO(TqaCanvas, table) {}

// The canvas is borrowed: nothing here frees it, so it has to outlive the wrapper or be replaced
// first.
TqaCanvas::TqaCanvas(TCanvas* canvas) : FCanvas(canvas) {}

TqaCanvas::~TqaCanvas() = default;

TPoint TqaCanvas::GetDCOrigin() const
{
    const TPoint viewport = FCanvas->GetViewportOrg();
    const TPoint window = FCanvas->GetWindowOrg();
    // What must be added to a logical position to get the device position: a viewport origin of 50
    // and a window origin of 10 give 40.
    return {viewport.X - window.X, viewport.Y - window.Y};
}

void TqaCanvas::FillRect(const TRect& r, TColor color)
{
    // clNone means that nothing is painted, clDefault that the brush stays as it is. FrameRect
    // follows the same convention.
    if (color == clNone)
        return;
    if (color != clDefault)
        SetBrushColor(color);
    FCanvas->FillRect(r);
}

void TqaCanvas::FillRect(const TRect& r, TBitmap* bitmap, bool excludeRect)
{
    if (r.IsEmpty())
        return;
    // Limits the work to what can be seen, which matters for small tiles on a large rectangle.
    TRect visible;
    if (!IntersectRect(visible, r, FCanvas->GetClipRect()))
        return;
    if (BitmapHasImage(bitmap)) {
        // Tiles on a grid anchored at the canvas origin, each clipped to r;
        // only those the clip lets through are drawn.
        const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
        // Rounds down for negatives too: -1 with a width of 8 gives -1, the tile that starts at
        // -8. Plain division would give 0 and leave that strip unpainted.
        const auto floorDiv = [](int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
        for (int64_t row = floorDiv(visible.Top, h); row * h < visible.Bottom; ++row)
            for (int64_t column = floorDiv(visible.Left, w); column * w < visible.Right; ++column) {
                TRect tile;
                IntersectRect(tile, Bounds(int32_t(column * w), int32_t(row * h), w, h), visible);
                // When a tile's beginning is cut off, reading starts just as far inside the
                // bitmap: with the tile at 0 and visible.Left at 3, it starts at column 3.
                DrawBitmapToDC(*FCanvas, bitmap, tile, SRCCOPY,
                               TPoint{int32_t(tile.Left - column * w), int32_t(tile.Top - row * h)});
            }
    } else {
        FCanvas->FillRect(r);
    }
    // Leaves the area out of the clip, so that what is painted afterwards does not cover it.
    if (excludeRect)
        ExcludeClipRect(r);
}

void TqaCanvas::FillRect(TRect r, const TqaViewParams& params, const TqaBorders& borders, TColor borderColor,
                         int32_t lineWidth, bool excludeRect)
{
    FrameRect(r, borderColor, lineWidth, borders, excludeRect);
    // The content shrinks only on sides that have a border. Elsewhere it reaches the edge of the
    // rectangle.
    r = RectInflateBy(r, borders.Contains(bLeft) ? -lineWidth : 0, borders.Contains(bTop) ? -lineWidth : 0,
                      borders.Contains(bRight) ? -lineWidth : 0, borders.Contains(bBottom) ? -lineWidth : 0);
    // Set even when there is a bitmap, because without an image in it the inner FillRect uses the
    // brush.
    SetBrushColor(params.Color);
    FillRect(r, params.Bitmap, excludeRect);
}

namespace {

// The strips of a frame lineWidth thick (never wider than r), in the order
// left, right, top, bottom.
std::vector<TRect> FrameStrips(const TRect& r, int32_t lineWidth, const TqaBorders& borders)
{
    // Top and bottom strips run the full width, so they overlap the side strips at the corners.
    // That does no harm when filling with one colour or excluding from the clip.
    const int32_t w = std::min(lineWidth, r.Width()), h = std::min(lineWidth, r.Height());
    std::vector<TRect> strips;
    if (borders.Contains(bLeft))
        strips.push_back({r.Left, r.Top, r.Left + w, r.Bottom});
    if (borders.Contains(bRight))
        strips.push_back({r.Right - w, r.Top, r.Right, r.Bottom});
    if (borders.Contains(bTop))
        strips.push_back({r.Left, r.Top, r.Right, r.Top + h});
    if (borders.Contains(bBottom))
        strips.push_back({r.Left, r.Bottom - h, r.Right, r.Bottom});
    return strips;
}

} // namespace

void TqaCanvas::FillBrushStrip(const TRect& strip, bool exclude)
{
    FCanvas->FillRect(strip);
    if (exclude)
        ExcludeClipRect(strip);
}

void TqaCanvas::FrameRect(const TRect& r, TColor color, int32_t lineWidth, const TqaBorders& borders,
                          bool excludeFrame)
{
    if (r.IsEmpty() || color == clNone)
        return;
    if (color != clDefault)
        SetBrushColor(color);
    for (const TRect& strip : FrameStrips(r, lineWidth, borders))
        FillBrushStrip(strip, excludeFrame);
}

void TqaCanvas::ExcludeFrameRect(const TRect& r, int32_t lineWidth, const TqaBorders& borders)
{
    for (const TRect& strip : FrameStrips(r, lineWidth, borders))
        ExcludeClipRect(strip);
}

void TqaCanvas::DrawComplexFrame(const TRect& r, TColor leftTopColor, TColor rightBottomColor,
                                 const TqaBorders& borders, int32_t borderWidth)
{
    if (r.IsEmpty())
        return;
    // The order decides the corners: right and bottom are painted after left and top, so the upper
    // right and lower left corners get rightBottomColor.
    const std::pair<TqaBorder, TRect> sides[] = {
        {bLeft, {r.Left, r.Top, r.Left + borderWidth, r.Bottom}},
        {bTop, {r.Left, r.Top, r.Right, r.Top + borderWidth}},
        {bRight, {r.Right - borderWidth, r.Top, r.Right, r.Bottom}},
        {bBottom, {r.Left, r.Bottom - borderWidth, r.Right, r.Bottom}},
    };
    for (const auto& [side, strip] : sides)
        if (borders.Contains(side))
            FillRect(strip, side == bLeft || side == bTop ? leftTopColor : rightBottomColor);
}

void TqaCanvas::DrawEdge(const TRect& r, bool sunken, bool outer, const TqaBorders& borders)
{
    static constexpr TColor colors[2][2][2] = {
        // [outer][sunken] = {left/top, right/bottom}
        {{clBtnHighlight, clBtnShadow}, {cl3DDkShadow, cl3DLight}},
        {{cl3DLight, cl3DDkShadow}, {clBtnShadow, clBtnHighlight}},
    };
    // The two flags pick the colour pair. An edge two pixels thick takes two calls, an outer one
    // and an inner one on the shrunken rectangle.
    const auto& pair = colors[outer][sunken];
    DrawComplexFrame(r, pair[0], pair[1], borders, 1);
}

void TqaCanvas::DrawFocusRect(const TRect& r)
{
    // Brush and font colours are set for the pattern and not restored, so a caller that still
    // needs its own has to save them.
    SetBrushColor(clWhite);
    GetFont()->SetColor(clBlack);
    FCanvas->DrawFocusRect(r);
}

void TqaCanvas::DrawFocusRectEx(const TRect& r, const TqaBorders& borders, bool exclude)
{
    if (borders.Empty())
        return;
    SaveClipRegion();
    // The platform draws all four sides, so the unwanted ones are taken out of the clip for the
    // time of drawing.
    TqaBorders hidden;
    for (TqaBorder side : {bLeft, bTop, bRight, bBottom})
        if (!borders.Contains(side))
            hidden.Include(side);
    ExcludeFrameRect(r, 1, hidden);
    DrawFocusRect(r);
    RestoreClipRegion();
    // Must follow RestoreClipRegion, which would otherwise bring the excluded strips back into the
    // clip.
    if (exclude)
        ExcludeFrameRect(r, 1, borders);
}

void TqaCanvas::DrawDesignSelection(TRect r, int32_t width)
{
    for (int32_t i = 0; i < width; ++i) {
        DrawFocusRect(r);
        // Each further frame lies one pixel inside the last, so width counts the nested frames.
        r = RectInflateBy(r, -1, -1, -1, -1);
    }
}

void TqaCanvas::InvertRect(const TRect& r)
{
    // Copying the area onto itself with DSTINVERT flips its pixels. The copy mode afterwards is
    // SRCCOPY, whatever it was before.
    SetCopyMode(DSTINVERT);
    FCanvas->CopyRect(r, *FCanvas, r);
    SetCopyMode(SRCCOPY);
}

void TqaCanvas::InvertFrame(const TRect& r, int32_t borderSize)
{
    InvertRect({r.Left, r.Top, r.Left + borderSize, r.Bottom});
    InvertRect({r.Right - borderSize, r.Top, r.Right, r.Bottom});
    // Top and bottom run between the side strips without touching them. An overlap would invert
    // the corners twice and so leave them unchanged.
    InvertRect({r.Left + borderSize, r.Top, r.Right - borderSize, r.Top + borderSize});
    InvertRect({r.Left + borderSize, r.Bottom - borderSize, r.Right - borderSize, r.Bottom});
}

void TqaCanvas::FillRegion(const TqaRegion& region, TColor color)
{
    if (color == clNone)
        return;
    SetBrushColor(color);
    FCanvas->FillRgn(region.GetHandle());
}

void TqaCanvas::FrameRegion(const TqaRegion& region, TColor color, int32_t borderWidth, int32_t borderHeight)
{
    if (color == clNone)
        return;
    SetBrushColor(color);
    FCanvas->FrameRgn(region.GetHandle(), borderWidth, borderHeight);
}

void TqaCanvas::DrawRegion(const TqaRegion& region, TColor contentColor, TColor borderColor, int32_t borderWidth,
                           int32_t borderHeight)
{
    // The border comes second, as it lies inside the region and would be covered by the filling.
    FillRegion(region, contentColor);
    FrameRegion(region, borderColor, borderWidth, borderHeight);
}

void TqaCanvas::Pie(const TRect& r, const TPoint& radial1, const TPoint& radial2)
{
    FCanvas->Pie(r.Left, r.Top, r.Right, r.Bottom, radial1.X, radial1.Y, radial2.X, radial2.Y);
}

void TqaCanvas::SaveDC()
{
    FCanvas->Lock();
    // The canvas is stored with its state number, because SetCanvas may put another one in its
    // place before RestoreDC runs.
    FSavedDCs.push_back({FCanvas, FCanvas->SaveDC()});
}

void TqaCanvas::RestoreDC()
{
    // A restore without a matching save is ignored.
    if (FSavedDCs.empty())
        return;
    const TqaDCState state = FSavedDCs.back();
    FSavedDCs.pop_back();
    // Returning to the saved canvas first ensures that the state is restored, and the lock
    // released, on the canvas where SaveDC made them.
    FCanvas = state.Handle;
    FCanvas->RestoreDC(state.State);
    FCanvas->Unlock();
}

void TqaCanvas::SaveClipRegion()
{
    // The region is kept in logical coordinates, so it can be set again correctly even if the
    // origin has moved since.
    FSavedRegions.push_back(GetClipRegion(true));
}

void TqaCanvas::RestoreClipRegion()
{
    if (FSavedRegions.empty())
        return;
    SetClipRegion(*FSavedRegions.back(), roSet, true);
    FSavedRegions.pop_back();
}

void TqaCanvas::SaveState()
{
    // The platform canvas's drawing objects are its state: nothing to pick
    // up from a device context first.
    SaveDC();
    // Copies of font, brush and pen are kept, because drawing code changes those objects in place.
    TqaCanvasState state{std::make_unique<TFont>(), std::make_unique<TBrush>(), std::make_unique<TPen>()};
    state.Font->Assign(GetFont());
    state.Brush->Assign(GetBrush());
    state.Pen->Assign(GetPen());
    FSavedStates.push_back(std::move(state));
}

void TqaCanvas::RestoreState()
{
    if (FSavedStates.empty())
        return;
    TqaCanvasState state = std::move(FSavedStates.back());
    FSavedStates.pop_back();
    // Undoes SaveState in reverse: first the drawing objects, then the device state they were
    // saved after.
    GetFont()->Assign(state.Font.get());
    GetBrush()->Assign(state.Brush.get());
    GetPen()->Assign(state.Pen.get());
    RestoreDC();
}

void TqaCanvas::GetParams(TqaViewParams& params) const
{
    params.Color = GetBrush()->GetColor();
    // The pointer leads to the canvas's own font, not to a copy, so later changes of that font
    // show through params.
    params.Font = GetFont();
    params.TextColor = GetFont()->GetColor();
}

void TqaCanvas::SetParams(const TqaViewParams& params)
{
    SetBrushColor(params.Color);
    // Assigning a font brings its colour along, so the text colour has to be set after it. Without
    // a font just the colour changes.
    if (params.Font)
        GetFont()->Assign(params.Font);
    GetFont()->SetColor(params.TextColor);
}

std::unique_ptr<TqaRegion> TqaCanvas::PathToRegion(bool considerOrigin)
{
    auto region = std::make_unique<TqaRegion>(FCanvas->PathToRegion());
    if (considerOrigin) {
        const TPoint origin = GetDCOrigin();
        // Paths come in device coordinates; taking the origin off turns them into logical ones.
        region->Offset(-origin.X, -origin.Y);
    }
    return region;
}

std::unique_ptr<TqaRegion> TqaCanvas::GetClipRegion(bool considerOrigin) const
{
    TRegion clip;
    // Without a clip a rectangle of 30000 by 30000 stands for the unlimited area, so that callers
    // have something to combine with.
    auto region = std::make_unique<TqaRegion>(FCanvas->GetClipRgn(clip) ? clip : TRegion(Rect(0, 0, 30000, 30000)));
    if (considerOrigin) {
        const TPoint origin = GetDCOrigin();
        region->Offset(-origin.X, -origin.Y);
    }
    return region;
}

void TqaCanvas::SetClipRegion(const TqaRegion& region, TqaRegionOperation operation, bool considerOrigin)
{
    // Any operation but roSet is reduced to it: read the present clip, combine, and set the
    // result. Reading and setting use the same considerOrigin, so both regions are in one
    // coordinate system.
    if (operation != roSet) {
        std::unique_ptr<TqaRegion> clip = GetClipRegion(considerOrigin);
        clip->Combine(region, operation);
        SetClipRegion(*clip, roSet, considerOrigin);
        return;
    }
    // A copy is moved to device coordinates, and the caller's region stays where it is.
    TRegion device = region.GetHandle();
    if (considerOrigin) {
        const TPoint origin = GetDCOrigin();
        device.Offset(origin.X, origin.Y);
    }
    FCanvas->SelectClipRgn(&device);
}

bool TqaCanvas::RectFullyVisible(const TRect& r) const
{
    const std::unique_ptr<TqaRegion> clip = GetClipRegion(true);
    // If cutting r with the clip gives r again, no part of it is hidden.
    return TRegion::Combine(clip->GetHandle(), TRegion(r), RGN_AND) == TRegion(r);
}

// ------------------------------------------------------------ TqaCanvas: text and images

void TqaCanvas::DrawGlyph(int32_t x, int32_t y, TBitmap* glyph, bool enabled, TColor backgroundColor)
{
    if (!BitmapHasImage(glyph))
        return;
    const TRect target = Bounds(x, y, glyph->GetWidth(), glyph->GetHeight());
    const TRect source = Rect(0, 0, glyph->GetWidth(), glyph->GetHeight());
    if (enabled) {
        // The brush style is noted before drawing and put back at the end, so the caller's brush
        // keeps it.
        const TBrushStyle style = GetBrush()->GetStyle();
        if (backgroundColor != clNone)
            FCanvas->FillSolidRect(target, backgroundColor);
        FCanvas->TransparentBlt(target, TBlitSource(glyph->GetDib()), source, glyph->GetTransparentColor());
        GetBrush()->SetStyle(style);
        return;
    }
    TImageList list(nullptr);
    list.SetSize(glyph->GetWidth(), glyph->GetHeight());
    // A temporary image list draws the disabled look. It gets the glyph's own transparent colour
    // only when that was set explicitly.
    list.AddMasked(glyph, glyph->GetTransparentMode() == tmFixed ? glyph->GetTransparentColor() : clDefault);
    if (backgroundColor == clNone) {
        list.Draw(*FCanvas, x, y, 0, false);
        return;
    }
    // With a background the glyph is composed on a bitmap first, so the canvas receives the
    // finished picture in one step.
    TBitmap backed(glyph->GetWidth(), glyph->GetHeight());
    backed.GetCanvas()->FillSolidRect(source, backgroundColor);
    list.Draw(*backed.GetCanvas(), 0, 0, 0, false);
    FCanvas->Draw(x, y, &backed);
}

void TqaCanvas::DrawImage(TCustomImageList* images, int32_t x, int32_t y, int32_t index, bool enabled)
{
    if (!ImageIndexValid(images, index))
        return;
    SaveDC();
    images->Draw(*FCanvas, x, y, index, enabled);
    RestoreDC();
}

void TqaCanvas::Pie(const TRect& r, int32_t startAngle, int32_t sweepAngle)
{
    if (r.IsEmpty() || sweepAngle == 0)
        return;
    const int32_t rx = r.Width() / 2, ry = r.Height() / 2;
    // Angles are in degrees and run counterclockwise from the right, because pointAt subtracts the
    // sine part from y.
    const TPoint centre{r.Left + rx, r.Top + ry};
    const auto pointAt = [&](double degrees) {
        const double t = degrees * std::numbers::pi / 180;
        const double s = std::sin(t), c = std::cos(t);
        // The distance from the centre to the ellipse in the given direction: with rx = 20 and ry
        // = 10, 90 degrees give 20 * 10 / 20 = 10. A flat ellipse has radius 0, which avoids a
        // division by zero.
        const double denominator = std::sqrt(double(rx) * rx * s * s + double(ry) * ry * c * c);
        const double radius = (rx == 0 || ry == 0 || denominator == 0) ? 0 : double(rx) * ry / denominator;
        return TPoint{centre.X + int32_t(std::lround(radius * c)), centre.Y - int32_t(std::lround(radius * s))};
    };
    const TPoint first = pointAt(startAngle);
    const TPoint second = pointAt(double(startAngle) + sweepAngle);
    // With both points equal the platform draws the whole ellipse. That is right for a sweep near
    // 360 degrees but not for a tiny one, so the latter is left out.
    if (first != second || sweepAngle > 180)
        Pie(r, first, second);
}

void TqaCanvas::FlipHorizontally(TBitmap* bitmap)
{
    TRGBColors colors;
    if (!ReadBitmapPixels(bitmap, colors, true))
        return;
    const size_t width = size_t(bitmap->GetWidth());
    // Each row is reversed within its own width, so the rows keep their places.
    for (size_t row = 0; row < colors.size(); row += width)
        std::reverse(colors.begin() + ptrdiff_t(row), colors.begin() + ptrdiff_t(row + width));
    WriteBitmapPixels(bitmap, colors, true);
    bitmap->Changed(bitmap);
}

void TqaCanvas::RotateBitmap(TBitmap* bitmap, TqaRotationAngle angle, bool flipVertically)
{
    if (angle == ra0 && !flipVertically)
        return;
    TRGBColors source;
    if (!ReadBitmapPixels(bitmap, source, true))
        return;
    const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
    const bool quarter = angle == raPlus90 || angle == raMinus90;
    // The row length of the result: a quarter turn swaps width and height, while the number of
    // pixels stays the same.
    const int32_t rw = quarter ? h : w;
    TRGBColors result(source.size());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            TPoint to;
            // Gives the new place of each source pixel. In a picture 3 wide and 2 high, raPlus90
            // moves the upper right pixel (2, 0) to (0, 0), a turn counterclockwise. With
            // flipVertically the turned picture is mirrored top to bottom.
            switch (angle) {
            case ra0: to = {x, h - 1 - y}; break;
            case raPlus90: to = flipVertically ? TPoint{y, x} : TPoint{y, w - 1 - x}; break;
            case raMinus90: to = flipVertically ? TPoint{h - 1 - y, w - 1 - x} : TPoint{h - 1 - y, x}; break;
            case ra180: to = flipVertically ? TPoint{w - 1 - x, y} : TPoint{w - 1 - x, h - 1 - y}; break;
            }
            result[size_t(to.Y) * size_t(rw) + size_t(to.X)] = source[size_t(y) * size_t(w) + size_t(x)];
        }
    if (quarter) {
        // Going through a height of 0 drops the old pixels first, so no bitmap of an in-between
        // size is set up. They are already held in the result array.
        bitmap->SetHeight(0);
        bitmap->SetWidth(h);
        bitmap->SetHeight(w);
    }
    WriteBitmapPixels(bitmap, result, true);
    bitmap->Changed(bitmap);
}

void TqaCanvas::TransparentDraw(int32_t x, int32_t y, TBitmap* bitmap, uint8_t alpha, TBitmap* background)
{
    if (!BitmapHasImage(bitmap))
        return;
    TqaBitmap32 work(bitmap->GetWidth(), bitmap->GetHeight());
    // The ground to blend with is the given bitmap or, without one, what the canvas shows at the
    // target.
    if (background)
        work.GetCanvas()->Draw(0, 0, background);
    else
        BitBltRect(*work.GetCanvas(), *FCanvas, work.GetClientRect(), SRCCOPY, TPoint{x, y});
    // The last field of the blend function is 0, so only the constant alpha counts and the
    // bitmap's own alpha is ignored.
    work.GetCanvas()->AlphaBlend(work.GetClientRect(), TBlitSource(bitmap->GetDib()),
                                 Rect(0, 0, bitmap->GetWidth(), bitmap->GetHeight()),
                                 TBlendFunction{AC_SRC_OVER, 0, alpha, 0});
    DrawBitmapToDC(*FCanvas, &work, work.GetClientRect().Width() ? Bounds(x, y, work.GetWidth(), work.GetHeight())
                                                                 : TRect{},
                   SRCCOPY);
}

void TqaCanvas::DrawTexT(const QString& text, TRect r, uint16_t flags, bool enabled, TqaRotationAngle angle)
{
    if (text.isEmpty())
        return;
    // A level single line without prefixes or ellipsis needs no layout and goes straight to
    // ExtTextOut. Any other text is laid out by DrawText.
    const bool formatted = !(flags & qaSingleLine) || angle != ra0 ||
                           (flags & (qaShowPrefix | qaShowEndEllipsis | qaShowPathEllipsis));
    const TSize extent = TextExtent(text);
    // Text that fits needs no clipping. This changes flags before they are translated for the
    // platform below.
    if (extent.cx <= r.Width() && extent.cy <= r.Height())
        flags |= qaDontClip;
    // A disabled text is drawn twice, one pixel apart, so right and bottom alignment leave room
    // for that pixel.
    const int32_t d = enabled ? 0 : 1;
    TPoint at = r.TopLeft();
    if (formatted) {
        if (!(flags & qaSingleLine) && (flags & (qaAlignBottom | qaAlignVCenter)))
            AlignMultiLineTextRectVertically(r, text, (flags & qaAlignBottom) ? vaBottom : vaCenter,
                                             flags & qaWordBreak, flags & qaShowPrefix, enabled,
                                             flags & qaDontBreakChars, flags & qaShowEndEllipsis);
    } else {
        // Text wider than the rectangle keeps its beginning at the left edge. Otherwise, with
        // Right at 100 and an extent of 30, right alignment starts at 70, or at 69 when disabled.
        if (extent.cx < r.Width()) {
            if (flags & qaAlignRight)
                at.X = r.Right - extent.cx - d;
            else if (flags & qaAlignHCenter)
                at.X = FloorHalf(int64_t(r.Left) + r.Right - extent.cx);
        }
        if (extent.cy < r.Height()) {
            if (flags & qaAlignBottom)
                at.Y = r.Bottom - extent.cy - d;
            else if (flags & qaAlignVCenter)
                at.Y = FloorHalf(int64_t(r.Top) + r.Bottom - extent.cy);
        }
    }
    const uint32_t drawFlags = TextFlagsToDrawTextFlags(flags);
    const TBrushStyle style = GetBrush()->GetStyle();
    const TColor fontColor = GetFont()->GetColor();
    // Draws one pass, moved by dx both to the right and down, and puts the canvas's modes and
    // colours back after it.
    const auto output = [&](int32_t dx, int32_t color) {
        if (formatted) {
            TRect moved = RectOffsetBy(r, dx, dx, true);
            DrawTextRotated(*this, text, moved, angle, color, drawFlags);
            return;
        }
        const int32_t previousMode = FCanvas->SetBkMode(GetBrush()->GetStyle() == bsClear ? TRANSPARENT : OPAQUE);
        const TColor previousBk = FCanvas->SetBkColor(GetBrush()->GetColor());
        const TColor previousText = FCanvas->SetTextColor(color);
        const TRect clip = RectOffsetBy(r, dx, dx, true);
        FCanvas->ExtTextOut(at.X + dx, at.Y + dx, (flags & qaDontClip) ? 0 : ETO_CLIPPED, &clip, text);
        FCanvas->SetTextColor(previousText);
        FCanvas->SetBkColor(previousBk);
        FCanvas->SetBkMode(previousMode);
    };
    if (enabled) {
        output(0, fontColor);
    } else {
        // The clear brush makes the background transparent; otherwise the second pass would paint
        // over the light copy from the first. The light copy lies one pixel lower right, the dark
        // one on top.
        GetBrush()->SetStyle(bsClear);
        output(1, clBtnHighlight);
        output(0, clBtnShadow);
    }
    // Restores what the disabled look changed, so the canvas keeps the caller's brush style and
    // font colour.
    if (GetBrush()->GetStyle() != style)
        GetBrush()->SetStyle(style);
    GetFont()->SetColor(fontColor);
}

void TqaCanvas::DrawTexT(const QString& text, const TRect& r, TAlignment alignmentHorz,
                         TqaAlignmentVert alignmentVert, bool multiLine, bool showEndEllipsis)
{
    if (text.isEmpty())
        return;
    // Both tables are indexed by the alignment values, so their order has to match the
    // enumerations: left, right, centre and top, bottom, centre.
    static constexpr uint16_t horz[] = {qaAlignLeft, qaAlignRight, qaAlignHCenter};
    static constexpr uint16_t vert[] = {qaAlignTop, qaAlignBottom, qaAlignVCenter};
    // A value past the enumerations (a damaged stream) aligns as the first.
    const uint16_t flags = uint16_t(horz[alignmentHorz <= taCenter ? alignmentHorz : taLeftJustify] |
                                    vert[alignmentVert <= vaCenter ? alignmentVert : vaTop] |
                                    (multiLine ? qaWordBreak : qaSingleLine) | (showEndEllipsis ? qaShowEndEllipsis : 0));
    DrawTexT(text, r, flags, true);
}

TSize TqaCanvas::TextExtent(const QString& text)
{
    return FCanvas->TextExtent(text);
}

void TqaCanvas::TextExtent(const QString& text, TRect& r, uint16_t flags)
{
    // The wished size is noted first, because measuring overwrites r with the text's size.
    const int32_t width = r.Width(), height = r.Height();
    const uint32_t drawFlags = TextFlagsToDrawTextFlags(flags);
    // Measuring with word breaks needs a positive width, so an empty rectangle gets one pixel.
    if (width <= 0 && !text.isEmpty())
        r.Right = r.Left + 1;
    // DT_CALCRECT lets DrawText measure without drawing. Vertical centring is left to the lines
    // below.
    DrawText(*FCanvas, text, r, (drawFlags & ~DT_VCENTER) | DT_CALCRECT);
    int32_t dx = 0, dy = 0;
    // Moves the measured block to its aligned place: 40 pixels of text centred in 100 move by 30.
    if (flags & qaAlignHCenter)
        dx = FloorHalf(int64_t(width) - r.Width());
    else if (flags & qaAlignRight)
        dx = width - r.Width();
    if (flags & qaAlignVCenter)
        dy = FloorHalf(int64_t(height) - r.Height());
    else if (flags & qaAlignBottom)
        dy = height - r.Height();
    r = RectOffsetBy(r, dx, dy, true);
}

int32_t TqaCanvas::FontHeight(TFont* font)
{
    return font->Instance()->TextMetric().tmHeight;
}

void TqaCanvas::AlignMultiLineTextRectVertically(TRect& r, const QString& text, TqaAlignmentVert alignmentVert,
                                                 bool wordBreak, bool showPrefix, bool enabled,
                                                 bool dontBreakChars, bool endEllipsis)
{
    if (alignmentVert != vaBottom && alignmentVert != vaCenter)
        return;
    const int32_t e = enabled ? 0 : 1;
    int32_t h = 0;
    // With an ellipsis the text is cut to the rectangle, so the height is the number of whole
    // lines that fit, but at least one: lines of 16 in a height of 50 give 48.
    if (wordBreak && endEllipsis) {
        const int32_t line = TextExtent(QStringLiteral("Zq")).cy;
        h = std::max(line, line * ((r.Height() - e) / std::max(line, 1)));
    } else {
        // Otherwise the text is measured at the width it will have when drawn, less the pixel a
        // disabled text needs.
        TRect measure = Rect(0, 0, r.Width() - e, 0);
        const uint16_t flags = uint16_t(qaAlignLeft | qaAlignTop | (wordBreak ? qaWordBreak : 0) |
                                        (showPrefix ? qaShowPrefix : 0) | (dontBreakChars ? qaDontBreakChars : 0));
        TextExtent(text, measure, flags);
        h = measure.Height();
    }
    // Only the top edge moves; drawing then starts there. For a height of 48 centred in 0..50, Top
    // becomes 1.
    r.Top = alignmentVert == vaBottom ? r.Bottom - e - h : FloorHalf(int64_t(r.Top) + r.Bottom - h);
}

namespace {

QString StripAccelerators(const QString& text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The sign is skipped and the character after it kept: "&File" gives "File" and "a&&b"
        // gives "a&b". A sign at the very end stays.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        result += text[i];
    }
    return result;
}

bool IsLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

} // namespace

void TqaCanvas::GetTextStringsBounds(QString text, TRect r, uint16_t flags, bool enabled, std::vector<TRect>& bounds)
{
    // The signs are not drawn, so they are removed before measuring. The flag goes as well, since
    // any sign still left is ordinary text.
    if (flags & qaShowPrefix) {
        text = StripAccelerators(text);
        flags &= uint16_t(~qaShowPrefix);
    }
    const int32_t e = enabled ? 0 : 1;
    TRect block = RectInflateBy(r, 0, 0, -e, -e);
    // Measured without vertical alignment, so the block starts at the top and can then be moved by
    // the free space.
    TextExtent(text, block, uint16_t(flags & ~(qaAlignVCenter | qaAlignBottom)));
    const int32_t free = r.Height() - e - block.Height();
    if (flags & qaAlignBottom)
        block = RectOffsetBy(block, 0, free, true);
    else if (flags & qaAlignVCenter)
        block = RectOffsetBy(block, 0, FloorHalf(free), true);
    const int32_t lineHeight = TextExtent(QStringLiteral("Zq")).cy;
    int32_t top = block.Top;
    const int32_t available = std::max(r.Width() - e, 1);
    while (!text.isEmpty()) {
        qsizetype fit = FCanvas->TextFit(text, available);
        // At least one character is taken even if none fits; otherwise the loop would not come to
        // an end in a narrow rectangle.
        qsizetype take = std::max<qsizetype>(fit, 1);
        qsizetype drop = 0;
        const qsizetype breakAt = [&] {
            for (qsizetype i = 0; i < std::min<qsizetype>(take, text.size()); ++i)
                if (IsLineBreak(text[i]))
                    return i;
            return qsizetype(-1);
        }();
        if (breakAt >= 0) {
            take = breakAt;
            // Two different break characters in a row count as one line break. Two equal ones are
            // two breaks, with an empty line between them.
            const bool pair = breakAt + 1 < text.size() && IsLineBreak(text[breakAt + 1]) &&
                              text[breakAt + 1] != text[breakAt];
            drop = pair ? 2 : 1;
        } else if (take < text.size()) {
            // Breaks at the last space that fits. If "ab c" fits of "ab cd", a left-aligned line
            // takes "ab ", while a centred or right-aligned one takes "ab" and drops the space, so
            // it does not shift the line.
            const qsizetype space = text.left(take).lastIndexOf(u' ');
            if (space > 0) {
                take = space + 1;
                if (!(flags & (qaAlignRight | qaAlignHCenter))) {
                    // Left-aligned lines keep their trailing space.
                } else {
                    take = space;
                    drop = 1;
                }
            }
        }
        // An empty line takes no characters, but its break is dropped from the text, so the loop
        // still moves on.
        take = std::max<qsizetype>(take, breakAt == 0 ? 0 : 1);
        const int32_t width = TextExtent(text.left(take)).cx;
        int32_t left = block.Left;
        if (flags & qaAlignRight)
            left = block.Right - width;
        else if (flags & qaAlignHCenter)
            left = FloorHalf(int64_t(block.Left) + block.Right - width);
        // Appended to what the caller's vector already holds; an empty line gives a rectangle of
        // width 0.
        bounds.push_back(Bounds(left, top, width, lineHeight));
        top += lineHeight;
        text.remove(0, take + drop);
    }
}

void TqaCanvas::SetFontAngle(int32_t value)
{
    // Orientation is counted in tenths of a degree: 90 becomes 900.
    GetFont()->SetOrientation(value * 10);
}

// ------------------------------------------------------------ screen and paint canvases

VELMIRA_CLASS_INFO(TqaScreenCanvas, table) {}

// The surface exists from creation on, so a control without a window can
// measure and draw on it at once.
TqaScreenCanvas::TqaScreenCanvas() : TqaCanvas(nullptr), FScreen(std::make_unique<TBitmap>())
{
    // The base class is constructed before FScreen, so it starts without a canvas and gets the
    // bitmap's one at the end. The bitmap belongs to this object and keeps that canvas alive.
    FScreen->SetPixelFormat(pf32bit);
    FScreen->SetSize(Screen()->GetWidth(), Screen()->GetHeight());
    SetCanvas(FScreen->GetCanvas());
}

TqaScreenCanvas::~TqaScreenCanvas() = default;

void TqaScreenCanvas::Dormant()
{
    FScreen->Dormant();
}

VELMIRA_CLASS_INFO(TqaPaintCanvas, table) {}

TqaPaintCanvas::TqaPaintCanvas() : TqaCanvas(nullptr) {}

TqaPaintCanvas::~TqaPaintCanvas() = default;

void TqaPaintCanvas::BeginPaint(TCanvas* canvas)
{
    // Paintings may nest, so the canvas in use is put on a stack. State is saved after the switch,
    // so it is the new canvas's state.
    FSavedStates.push_back(GetCanvas());
    SetCanvas(canvas);
    SaveState();
}

void TqaPaintCanvas::EndPaint()
{
    if (FSavedStates.empty())
        return;
    // The reverse of BeginPaint: the state goes back while the painted canvas is still set, and
    // then the earlier canvas returns. A call without a BeginPaint does nothing.
    RestoreState();
    SetCanvas(FSavedStates.back());
    FSavedStates.pop_back();
}

// ------------------------------------------------------------ TqaImageInfo

namespace {

// A copy of the picture into the stored bitmap, keeping its pixel format.
void StoreCopy(TqaBitmap* target, TBitmap* value)
{
    // Null empties the stored bitmap instead of removing it, so its settings stay and the pointer
    // is still valid.
    if (value)
        target->Assign(value);
    else
        target->SetSize(0, 0);
}

// The pixels of source into target, which takes source's size; a bitmap of
// this library keeps its own pixel format.
void CopyInto(TBitmap* target, TBitmap* source)
{
    // A bitmap of this library is sized and filled pixel by pixel, whereas Assign hands over the
    // source as a whole.
    if (auto* qa = dynamic_cast<TqaBitmap*>(target)) {
        qa->SetSize(source->GetWidth(), source->GetHeight());
        qa->CopyBitmap(source);
    } else {
        target->Assign(source);
    }
}

} // namespace

VELMIRA_CLASS_INFO(TqaImageInfo, table) {}

TqaImageInfo::TqaImageInfo()
    : FImage(std::make_unique<TqaBitmap>()), FMask(std::make_unique<TqaBitmap>()),
      FInternalMask(std::make_unique<TqaBitmap>())
{
}

TqaImageInfo::~TqaImageInfo() = default;

void TqaImageInfo::SetImage(TBitmap* value)
{
    StoreCopy(FImage.get(), value);
}

void TqaImageInfo::SetMask(TBitmap* value)
{
    StoreCopy(FMask.get(), value);
}

void TqaImageInfo::Assign(TPersistent* source)
{
    if (auto* info = dynamic_cast<TqaImageInfo*>(source)) {
        // The pictures are copied, so the two objects do not depend on each other afterwards.
        SetImage(info->GetImage());
        SetMask(info->GetMask());
        SetMaskColor(info->GetMaskColor());
    } else {
        TPersistent::Assign(source);
    }
}

// ------------------------------------------------------------ TqaImageInfoItem

VELMIRA_CLASS_INFO(TqaImageInfoItem, table)
{
    table.Property("Image", &TqaImageInfoItem::GetImage, &TqaImageInfoItem::SetImage);
    table.Property("Mask", &TqaImageInfoItem::GetMask, &TqaImageInfoItem::SetMask);
    table.Property("MaskColor", &TqaImageInfoItem::GetMaskColor, &TqaImageInfoItem::SetMaskColor)
        .Default(clNone)
        .TypeName("TColor");
}

TqaImageInfoItem::TqaImageInfoItem(TCollection* collection)
    : TCollectionItem(nullptr), FImageInfo(std::make_unique<TqaImageInfo>())
{
    // The item joins the collection last, when its pictures exist and their compression is set.
    // Passing the collection to the base class would announce a half-built item.
    if (auto* images = dynamic_cast<TqaImageInfoCollection*>(collection))
        SetCompressData(images->GetCompressData());
    SetCollection(collection);
}

TqaImageInfoItem::TqaImageInfoItem(TCollection* collection, TBitmap* image, TBitmap* mask, TColor maskColor)
    : TqaImageInfoItem(collection)
{
    SetImage(image);
    SetMask(mask);
    SetMaskColor(maskColor);
}

TqaImageInfoItem::~TqaImageInfoItem() = default;

bool TqaImageInfoItem::GetCompressData() const
{
    // An item counts as compressed only when its image and its mask both are.
    return FImageInfo->GetImage()->GetCompressData() && FImageInfo->GetMask()->GetCompressData();
}

void TqaImageInfoItem::SetCompressData(bool value)
{
    if (value == GetCompressData())
        return;
    FImageInfo->GetImage()->SetCompressData(value);
    FImageInfo->GetMask()->SetCompressData(value);
}

void TqaImageInfoItem::Assign(TPersistent* source)
{
    if (auto* item = dynamic_cast<TqaImageInfoItem*>(source))
        FImageInfo->Assign(item->GetImageInfo());
    else
        TCollectionItem::Assign(source);
}

// ------------------------------------------------------------ TqaImageInfoCollection

VELMIRA_CLASS_INFO(TqaImageInfoCollection, table) {}

TqaImageInfoCollection::TqaImageInfoCollection(TqaImageList* imageList)
    : TCollection(TqaImageInfoItem::ClassInfo()), FImageList(imageList)
{
}

TPersistent* TqaImageInfoCollection::GetOwner() const
{
    return FImageList;
}

void TqaImageInfoCollection::SetCompressData(bool value)
{
    // Kept for items to come, which read it in their constructor, while the loop brings the
    // present ones into line.
    FCompressData = value;
    for (int32_t i = 0; i < GetCount(); ++i)
        Item(i)->SetCompressData(value);
}

// ------------------------------------------------------------ TqaImageList

VELMIRA_CLASS_INFO(TqaImageList, table)
{
    table.Property("ColorDepth", &TqaImageList::GetColorDepth, &TqaImageList::SetColorDepth).Default(cd32Bit);
    table.Property("CompressData", &TqaImageList::GetCompressData, &TqaImageList::SetCompressData).Default(false);
    table.Property("Width", &TqaImageList::GetWidth, &TqaImageList::SetWidth).Default(16);
    table.Property("Height", &TqaImageList::GetHeight, &TqaImageList::SetHeight).Default(16);
}

TqaImageList::TqaImageList(TComponent* owner)
    : TDragImageList(owner), FImages(std::make_unique<TqaImageInfoCollection>(this))
{
    // Setting the colour depth may report a change. Under the lock, which CancelUpdate leaves
    // without a notice, that stays silent during construction.
    BeginUpdate();
    SetColorDepth(cd32Bit);
    CancelUpdate();
}

TqaImageList::~TqaImageList() = default;

template <class F> void TqaImageList::Locked(F&& change)
{
    // Nested calls just raise the count, so a compound change such as Replace reports once, at the
    // outermost end. On failure the lock is released without a report and the exception goes on.
    BeginUpdate();
    try {
        change();
    } catch (...) {
        CancelUpdate();
        throw;
    }
    EndUpdate();
}

void TqaImageList::EndUpdate()
{
    if (--FLockCount == 0)
        Change();
}

void TqaImageList::Change()
{
    const TComponentState& state = GetComponentState();
    // No notice and no rebuild while locked, while being streamed in, or while being destroyed.
    if (FLockCount > 0 || state.Contains(csLoading) || state.Contains(csReading) || state.Contains(csDestroying))
        return;
    // Equal counts are taken to mean that collection and native list are in step. If they differ,
    // the collection is built anew from the native images. A change that keeps the count is not
    // noticed here, which is why Reloaded rebuilds by itself.
    if (GetCount() == FImages->GetCount())
        TDragImageList::Change();
    else
        RebuildImageInfo();
}

int32_t TqaImageList::NativeAdd(TBitmap* image, TBitmap* mask)
{
    // The platform's add tells of its change at once; the collection is not
    // in step yet, so that notice waits for the caller's.
    BeginUpdate();
    int32_t index = -1;
    try {
        index = TDragImageList::Add(image, mask);
    } catch (const EInvalidOperation&) {
        // A picture the platform refuses becomes -1, which callers take as "not added".
        index = -1;
    }
    CancelUpdate();
    return index;
}

int32_t TqaImageList::Add(TBitmap* image, TBitmap* mask)
{
    std::unique_ptr<TBitmap> opaque;
    TBitmap* nativeMask = mask;
    // The native list wants a mask, so a missing one is replaced by a monochrome bitmap of one
    // cell. The collection still gets the original null and so records that there was none.
    if (!nativeMask) {
        opaque = std::make_unique<TBitmap>();
        opaque->SetMonochrome(true);
        opaque->SetSize(GetWidth(), GetHeight());
        nativeMask = opaque.get();
    }
    const int32_t index = NativeAdd(image, nativeMask);
    // While the native list is being rebuilt, the pictures come from the collection itself and
    // must not be added to it again.
    if (index != -1 && !FSynchronization)
        AppendImageInfo(image, mask, clNone);
    // Called when both sides have the new pictures, so the counts agree and the notice goes out
    // without a rebuild.
    Change();
    return index;
}

int32_t TqaImageList::AddMasked(TBitmap* image, TColor maskColor)
{
    if (maskColor == clNone)
        return Add(image, nullptr);
    int32_t index = -1;
    Locked([&] {
        if (!image)
            return;
        // The platform's add may alter what it is given; it gets a copy.
        TBitmap copy;
        copy.Assign(image);
        BeginUpdate();
        try {
            // The colour is turned into plain RGB, as system colours are mere references. The
            // collection keeps maskColor as given.
            index = TDragImageList::AddMasked(&copy, ColorToRGB(maskColor));
        } catch (const EInvalidOperation&) {
            index = -1;
        }
        CancelUpdate();
        // An index outside the list is treated like a refusal, so nothing is recorded for it.
        if (index >= GetCount())
            index = -1;
        if (index != -1 && !FSynchronization)
            AppendImageInfo(image, nullptr, maskColor);
    });
    return index;
}

void TqaImageList::AppendImageInfo(TBitmap* image, TBitmap* mask, TColor maskColor)
{
    const int32_t w = GetWidth(), h = GetHeight();
    const int32_t iw = image->GetWidth(), ih = image->GetHeight();
    // A picture whose sides are multiples of the cell size is a strip holding several images; any
    // other is stored whole as one item. With cells of 16, a 48 x 16 strip gives three.
    if (iw % w != 0 || ih % h != 0 || (iw == w && ih == h)) {
        new TqaImageInfoItem(FImages.get(), image, mask, maskColor);
        return;
    }
    const bool masked = BitmapHasImage(mask);
    for (int32_t row = 0; row < ih / h; ++row)
        for (int32_t column = 0; column < iw / w; ++column) {
            // A device-dependent format cannot be relied on for stored pixels, so such cells
            // become 32-bit. Other formats are kept.
            TqaBitmap cell(w, h, image->GetPixelFormat() == pfDevice ? pf32bit : image->GetPixelFormat());
            cell.CopyBitmap(image, cell.GetClientRect(), TPoint{column * w, row * h});
            if (!masked) {
                // The item enters the collection in its constructor, and the collection owns it
                // from then on, so the pointer is not kept.
                new TqaImageInfoItem(FImages.get(), &cell, nullptr, maskColor);
                continue;
            }
            TqaBitmap maskCell(w, h, mask->GetPixelFormat() == pfDevice ? pf32bit : mask->GetPixelFormat());
            maskCell.CopyBitmap(mask, maskCell.GetClientRect(), TPoint{column * w, row * h});
            new TqaImageInfoItem(FImages.get(), &cell, &maskCell, maskColor);
        }
}

int32_t TqaImageList::AddBitmap(TBitmap* image, TBitmap* mask, TColor maskColor, bool stretch, bool smooth)
{
    if (!image)
        return -1;
    std::unique_ptr<TqaBitmap32> fittedImage, fittedMask;
    TBitmap* useImage = image;
    TBitmap* useMask = mask;
    // A picture of another size is fitted on a copy, and the caller's stays untouched. Margins
    // take the mask colour, so AddMasked makes them transparent.
    if (image->GetWidth() != GetWidth() || image->GetHeight() != GetHeight()) {
        fittedImage = std::make_unique<TqaBitmap32>(image->GetWidth(), image->GetHeight());
        fittedImage->CopyBitmap(image);
        FitBitmapToSize(fittedImage.get(), GetWidth(), GetHeight(), stretch,
                        stretch && smooth && BitmapBitsPerPixel(image) == 32, maskColor);
        useImage = fittedImage.get();
    }
    if (mask && (mask->GetWidth() != GetWidth() || mask->GetHeight() != GetHeight())) {
        fittedMask = std::make_unique<TqaBitmap32>(mask->GetWidth(), mask->GetHeight());
        fittedMask->CopyBitmap(mask);
        // The mask is not smoothed, because values between its two colours would have no meaning.
        FitBitmapToSize(fittedMask.get(), GetWidth(), GetHeight(), stretch, false, clNone);
        useMask = fittedMask.get();
    }
    return mask ? Add(useImage, useMask) : AddMasked(useImage, maskColor);
}

int32_t TqaImageList::AddImage(TCustomImageList* value, int32_t index)
{
    // A negative index would read as "to the end" below; it names no image.
    if (!value || index < 0 || index >= value->GetCount())
        return -1;
    // Additions go to the end, so the count before the copy is the new image's index.
    const int32_t previous = GetCount();
    CopyImages(value, index, index);
    return previous;
}

void TqaImageList::AddImages(TCustomImageList* images)
{
    if (images)
        CopyImages(images, 0, -1);
}

void TqaImageList::CopyImages(TCustomImageList* images, int32_t startIndex, int32_t endIndex)
{
    Locked([&] {
        std::unique_ptr<TqaImageList> temporary;
        auto* source = dynamic_cast<TqaImageList*>(images);
        // A foreign list has no collection to copy from, so it is first taken over into a
        // temporary list of this kind.
        if (!source) {
            temporary = std::make_unique<TqaImageList>(nullptr);
            temporary->Assign(images);
            source = temporary.get();
        }
        // Taken once before the loop, so a list that is copied into itself does not run after its
        // own additions. endIndex is included, and a negative one means up to the last.
        const int32_t count = source->FImages->GetCount();
        const int32_t last = endIndex < 0 ? count - 1 : std::min(endIndex, count - 1);
        for (int32_t i = std::max(startIndex, 0); i <= last; ++i)
            AddFromImageInfo(source->FImages->Item(i)->GetImageInfo());
    });
}

void TqaImageList::MoveAdded(int32_t from, int32_t index, TBitmap* image)
{
    if (from < 0)
        return;
    const int32_t w = GetWidth(), h = GetHeight();
    const bool cells = image->GetWidth() % w == 0 && image->GetHeight() % h == 0;
    // Counts how many images the strip produced, by the rule of AppendImageInfo, as each of them
    // has to be moved.
    const int32_t k = cells ? (image->GetWidth() / w) * (image->GetHeight() / h) : 1;
    // After a move the next added image is still at from + i. Two images added at 5 and wanted at
    // 1 take Move(5, 1) and Move(6, 2).
    for (int32_t i = 0; i < k && from + i < GetCount(); ++i)
        Move(from + i, index + i);
}

void TqaImageList::Insert(int32_t index, TBitmap* image, TBitmap* mask)
{
    // An index equal to the count is allowed and means the end. Replace needs this for the last
    // image, since it deletes before it inserts.
    if (index < 0 || index > GetCount() || !image)
        return;
    Locked([&] { MoveAdded(Add(image, mask), index, image); });
}

void TqaImageList::InsertMasked(int32_t index, TBitmap* image, TColor maskColor)
{
    if (index < 0 || index > GetCount() || !image)
        return;
    Locked([&] { MoveAdded(AddMasked(image, maskColor), index, image); });
}

void TqaImageList::Replace(int32_t index, TBitmap* image, TBitmap* mask)
{
    // One lock around both steps, so listeners do not see the list with the image missing.
    Locked([&] {
        Delete(index);
        Insert(index, image, mask);
    });
}

void TqaImageList::ReplaceMasked(int32_t index, TBitmap* image, TColor maskColor)
{
    Locked([&] {
        Delete(index);
        InsertMasked(index, image, maskColor);
    });
}

int32_t TqaImageList::AddIcon(TIcon* icon)
{
    int32_t index = -1;
    Locked([&] {
        index = TDragImageList::AddIcon(icon);
        if (index == -1 || FSynchronization)
            return;
        TBitmap image, mask;
        // An icon is no bitmap, so picture and mask are read back from where the native list has
        // just put them.
        TDragImageList::GetBitmap(GetCount() - 1, &image);
        TDragImageList::GetMask(GetCount() - 1, &mask);
        AppendImageInfo(&image, &mask, clNone);
    });
    return index;
}

void TqaImageList::InsertIcon(int32_t index, TIcon* icon)
{
    if (index < 0 || index > GetCount())
        return;
    Locked([&] {
        if (const int32_t added = AddIcon(icon); added != -1)
            Move(added, index);
    });
}

void TqaImageList::ReplaceIcon(int32_t index, TIcon* icon)
{
    Locked([&] {
        Delete(index);
        InsertIcon(index, icon);
    });
}

bool TqaImageList::LoadImage(uintptr_t instance, const QString& resourceName, TColor maskColor, int32_t width,
                             TLoadResources flags)
{
    // Loaded into a list of its own and then appended, so the present images stay untouched when
    // the resource cannot be loaded.
    TCustomImageList loaded(nullptr);
    if (!loaded.GetInstRes(instance, rtBitmap, resourceName, width, flags, maskColor))
        return false;
    CopyImages(&loaded, 0, -1);
    return true;
}

template <class F> bool TqaImageList::Reloaded(F&& load)
{
    bool loaded = false;
    Locked([&] {
        loaded = load();
        // Done whether loading succeeded or not, because it may have replaced images without
        // changing their number, which Change would miss.
        RebuildImageInfo();
    });
    return loaded;
}

bool TqaImageList::FileLoad(TResType resType, const QString& name, TColor maskColor)
{
    return Reloaded([&] { return TDragImageList::FileLoad(resType, name, maskColor); });
}

bool TqaImageList::GetResource(TResType resType, const QString& name, int32_t width, TLoadResources loadFlags,
                               TColor maskColor)
{
    return Reloaded([&] { return TDragImageList::GetResource(resType, name, width, loadFlags, maskColor); });
}

bool TqaImageList::GetInstRes(uintptr_t instance, TResType resType, const QString& name, int32_t width,
                              TLoadResources loadFlags, TColor maskColor)
{
    return Reloaded(
        [&] { return TDragImageList::GetInstRes(instance, resType, name, width, loadFlags, maskColor); });
}

bool TqaImageList::GetInstRes(uintptr_t instance, TResType resType, uint32_t resId, int32_t width,
                              TLoadResources loadFlags, TColor maskColor)
{
    return Reloaded(
        [&] { return TDragImageList::GetInstRes(instance, resType, resId, width, loadFlags, maskColor); });
}

bool TqaImageList::ResourceLoad(TResType resType, const QString& name, TColor maskColor)
{
    return Reloaded([&] { return TDragImageList::ResourceLoad(resType, name, maskColor); });
}

bool TqaImageList::ResInstLoad(uintptr_t instance, TResType resType, const QString& name, TColor maskColor)
{
    return Reloaded([&] { return TDragImageList::ResInstLoad(instance, resType, name, maskColor); });
}

void TqaImageList::Move(int32_t curIndex, int32_t newIndex)
{
    // Both indexes are checked before the lock, so a bad call changes nothing.
    for (int32_t index : {curIndex, newIndex})
        if (index < 0 || index >= GetCount())
            throw EListError(QStringLiteral("TqaImageList.Move: índice %1 fora da lista").arg(index));
    Locked([&] {
        // Neighbours are swapped step by step, which keeps the order of the others: moving 1 to 4
        // swaps 1-2, 2-3 and 3-4. The collection moves its item in one go.
        const int32_t step = newIndex > curIndex ? 1 : -1;
        for (int32_t i = curIndex; i != newIndex; i += step)
            Swap(i, i + step);
        if (!FSynchronization && curIndex < FImages->GetCount() && newIndex < FImages->GetCount())
            FImages->GetItem(curIndex)->SetIndex(newIndex);
    });
}

void TqaImageList::Delete(int32_t index)
{
    // -1 is allowed and stands for all images; other indexes outside the list throw before
    // anything is removed.
    if (index != -1 && (index < 0 || index >= GetCount()))
        throw EListError(QStringLiteral("TqaImageList.Delete: índice %1 fora da lista").arg(index));
    Locked([&] {
        if (index == -1)
            TDragImageList::Clear();
        else
            TDragImageList::Delete(index);
        // In this state the collection is the model for the native list and must not lose its
        // items.
        if (FSynchronization)
            return;
        if (index == -1)
            FImages->Clear();
        else if (index < FImages->GetCount())
            FImages->Delete(index);
    });
}

void TqaImageList::SetSize(int32_t width, int32_t height)
{
    // A side of at least 1 matters beyond drawing: AppendImageInfo and MoveAdded divide by the
    // cell size.
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == GetWidth() && height == GetHeight())
        return;
    Locked([&] {
        // The stored images have the old size, so the list is emptied before the size changes.
        Clear();
        TDragImageList::SetSize(width, height);
    });
}

void TqaImageList::Assign(TPersistent* source)
{
    auto* list = dynamic_cast<TCustomImageList*>(source);
    if (!list)
        return;
    Locked([&] {
        // Settings come before the images, which are cut and stored according to the list's size
        // and colour depth at the time they are added.
        SetSize(list->GetWidth(), list->GetHeight());
        SetBkColor(list->GetBkColor());
        SetBlendColor(list->GetBlendColor());
        SetColorDepth(list->GetColorDepth());
        SetDrawingStyle(list->GetDrawingStyle());
        SetImageType(list->GetImageType());
        SetShareImages(list->GetShareImages());
        Clear();
        // A list of this kind gives its stored pictures, so nothing is lost to the native format.
        // From any other the native picture and mask are read.
        if (auto* qa = dynamic_cast<TqaImageList*>(list)) {
            for (int32_t i = 0; i < qa->FImages->GetCount(); ++i)
                AddFromImageInfo(qa->FImages->Item(i)->GetImageInfo());
            return;
        }
        for (int32_t i = 0; i < list->GetCount(); ++i) {
            TBitmap image, mask;
            list->GetBitmap(i, &image);
            list->GetMask(i, &mask);
            Add(&image, &mask);
        }
    });
}

int32_t TqaImageList::AddFromImageInfo(TqaImageInfo* info)
{
    // A mask with an image takes precedence; the mask colour counts only without one.
    if (BitmapHasImage(info->GetMask()))
        return Add(info->GetImage(), info->GetMask());
    return AddMasked(info->GetImage(), info->GetMaskColor());
}

void TqaImageList::ReadData(TStream& stream)
{
    TDragImageList::ReadData(stream);
    // The stream filled the native list alone, so the collection is derived from it.
    RebuildImageInfo();
}

void TqaImageList::RebuildImageInfo()
{
    FImages->BeginUpdate();
    FImages->Clear();
    // The items are read back from the native list, so each has an explicit mask and no mask
    // colour, whatever it was made from.
    for (int32_t i = 0; i < GetCount(); ++i) {
        TBitmap image, mask;
        TDragImageList::GetBitmap(i, &image);
        TDragImageList::GetMask(i, &mask);
        new TqaImageInfoItem(FImages.get(), &image, &mask, clNone);
    }
    FImages->EndUpdate();
}

void TqaImageList::RebuildNativeList()
{
    BeginUpdate();
    // Tells the adding methods that the collection is the source here and must not grow while it
    // is being walked.
    FSynchronization = true;
    try {
        TDragImageList::Clear();
        for (int32_t i = 0; i < FImages->GetCount();) {
            // An item the platform refuses is removed, so both counts stay equal. The index then
            // stays, since the next item has moved into its place.
            if (AddFromImageInfo(FImages->Item(i)->GetImageInfo()) == -1)
                FImages->Delete(i);
            else
                ++i;
        }
    } catch (...) {
        // Reset on both paths; left set, it would make later additions bypass the collection.
        FSynchronization = false;
        EndUpdate();
        throw;
    }
    FSynchronization = false;
    EndUpdate();
}

void TqaImageList::GetImageInfo(int32_t index, TBitmap* image, TBitmap* mask)
{
    if (index < 0 || index >= GetCount() || index >= FImages->GetCount())
        return;
    TqaImageInfo* info = FImages->Item(index)->GetImageInfo();
    // Stored pictures below 32 bits are read from the native list, whereas 32-bit ones come from
    // the collection with their alpha intact.
    if (info->GetImage()->GetPixelFormat() != pf32bit && !OsWin9xFamily) {
        TBitmap native;
        if (image) {
            TDragImageList::GetBitmap(index, &native);
            CopyInto(image, &native);
        }
        if (mask) {
            TDragImageList::GetMask(index, &native);
            CopyInto(mask, &native);
        }
        return;
    }
    if (image)
        CopyInto(image, info->GetImage());
    if (mask) {
        TqaBitmap* stored = info->GetMask();
        // For an item without a mask the native one is fetched on the first request and kept in
        // the internal mask, so later requests need no conversion.
        if (!BitmapHasImage(stored)) {
            stored = info->GetInternalMask();
            if (!BitmapHasImage(stored)) {
                TBitmap native;
                TDragImageList::GetMask(index, &native);
                stored->Assign(&native);
            }
        }
        CopyInto(mask, stored);
    }
}

void TqaImageList::GetImageInfo(TCustomImageList* images, int32_t index, TBitmap* image, TBitmap* mask)
{
    // A list of this kind answers from its own store. For any other the native picture is read,
    // after a check of the index.
    if (auto* qa = dynamic_cast<TqaImageList*>(images)) {
        qa->GetImageInfo(index, image, mask);
        return;
    }
    if (!ImageIndexValid(images, index))
        return;
    TBitmap native;
    if (image) {
        images->GetBitmap(index, &native);
        CopyInto(image, &native);
    }
    if (mask) {
        images->GetMask(index, &native);
        CopyInto(mask, &native);
    }
}

int32_t TqaImageList::GetPixelFormat(TCustomImageList* images)
{
    return images ? images->ImageBitsPerPixel() : 0;
}

void TqaImageList::Draw(TCanvas& canvas, const TRect& r, int32_t index, bool stretch, bool smoothResize,
                        bool enabled)
{
    DrawImageRect(index, canvas, r, DrawStyleFlags(), stretch, smoothResize, enabled);
}

void TqaImageList::DoDraw(int32_t index, TCanvas& canvas, int32_t x, int32_t y, uint32_t style, bool enabled) const
{
    const_cast<TqaImageList*>(this)->DrawImageRect(index, canvas, Bounds(x, y, GetWidth(), GetHeight()), style,
                                                   false, false, enabled);
}

void TqaImageList::DrawImageRect(int32_t index, TCanvas& canvas, const TRect& r, uint32_t style, bool stretch,
                                 bool smooth, bool enabled)
{
    // At the list's own size there is nothing to stretch, so the simpler unstretched path serves.
    if (r.Width() == GetWidth() && r.Height() == GetHeight())
        stretch = false;
    const TRect target = stretch ? r : RectCentered(r, GetWidth(), GetHeight());
    const TqaGlyphDrawMode mode = enabled ? gdmNormal : gdmDisabled;
    if (FAlphaBlending) {
        // Here r is the background area and target the place of the image in it, so r is composed
        // and copied as a whole.
        DrawImageWithMode(canvas, target, r, nullptr, this, index, mode, smooth, nullptr, clNone, true);
        return;
    }
    if (!ImageIndexValid(this, index))
        return;
    if (!stretch) {
        TDragImageList::DoDraw(index, canvas, target.Left, target.Top, style, enabled);
        return;
    }
    // The native drawing works at the cell size, so the image is drawn there first and then scaled
    // as a glyph. It is drawn as enabled, because the disabled look comes from the mode in the
    // next call.
    TBitmap native(GetWidth(), GetHeight());
    TDragImageList::DoDraw(index, *native.GetCanvas(), 0, 0, style, true);
    DrawImageWithMode(canvas, target, target, &native, nullptr, -1, mode, smooth, nullptr, clNone, true);
}

bool TqaImageList::SameNativeImages(TqaImageList* ancestor) const
{
    if (GetCount() != ancestor->GetCount())
        return false;
    for (int32_t i = 0; i < GetCount(); ++i) {
        TBitmap mine, theirs;
        TDragImageList::GetBitmap(i, &mine);
        ancestor->TDragImageList::GetBitmap(i, &theirs);
        // Pictures are compared by the bytes of their packed form, and the first difference ends
        // the search.
        if (mine.GetDib().ToPacked() != theirs.GetDib().ToPacked())
            return false;
    }
    return true;
}

void TqaImageList::DefineProperties(TFiler* filer)
{
    // The last argument tells whether the property is written; the version is written in any case.
    filer->DefineProperty(
        QStringLiteral("FormatVersion"), [this](TReader* reader) { FFormatVersion = reader->ReadInteger(); },
        [this](TWriter* writer) {
            FFormatVersion = 1;
            writer->WriteInteger(1);
        },
        true);
    // The inherited properties are offered for reading only. When writing, the ImageInfo
    // collection carries the pictures.
    if (dynamic_cast<TReader*>(filer))
        TDragImageList::DefineProperties(filer);
    auto* ancestor = dynamic_cast<TqaImageList*>(filer->GetAncestor());
    // Written when it differs from the ancestor's value, or when there is no ancestor.
    filer->DefineProperty(
        QStringLiteral("DesignInfo"), [this](TReader* reader) { SetDesignInfo(reader->ReadInteger()); },
        [this](TWriter* writer) { writer->WriteInteger(GetDesignInfo()); },
        !ancestor || ancestor->GetDesignInfo() != GetDesignInfo());
    filer->DefineProperty(
        QStringLiteral("ImageInfo"),
        [this](TReader* reader) {
            // The old items go first, since the stream supplies the full set. The native list is
            // then made from the collection, not the other way round.
            FImages->Clear();
            reader->CheckValue(vaCollection);
            reader->ReadCollection(FImages.get());
            RebuildNativeList();
        },
        [this](TWriter* writer) { writer->WriteCollection(FImages.get()); },
        ancestor ? !SameNativeImages(ancestor) : GetCount() > 0);
}

namespace {

void FetchListImage(TCustomImageList* images, int32_t index, TqaBitmap* image, TqaBitmap* mask)
{
    TqaImageList::GetImageInfo(images, index, image, mask);
}

} // namespace

// ------------------------------------------------------------ painting controls into a canvas

namespace {

// The parents being painted into a canvas now: painting one again from
// inside its own painting would never end.
std::vector<TWinControl*>& ParentsBeingPainted()
{
    static std::vector<TWinControl*> parents;
    return parents;
}

} // namespace

void PaintControlToCanvas(TWinControl* control, TqaCanvas& canvas, const TPoint& origin, TControl* excluded,
                          bool nonClient, bool withChildren, const TRect& r)
{
    // A control without a window handle cannot be asked to print itself, and one being destroyed
    // must not be.
    if (control->GetComponentState().Contains(csDestroying) || !control->HandleAllocated())
        return;
    TCanvas& dc = *canvas.GetCanvas();
    canvas.SaveDC();
    // Moves the origin so that the upper left corner of r falls on the given point: with origin 0
    // and r.Left = 30 the drawing shifts 30 to the left.
    dc.OffsetViewportOrg(origin.X - r.Left, origin.Y - r.Top);
    dc.IntersectClipRect(r);
    // A shaped window shows only its region: nothing outside it is its own.
    // The region is in window coordinates, while the origin is the client's
    // unless the frame is painted too, so a framed window's region starts
    // its frame's width before the origin.
    if (const TRegion* shape = control->GetWindowRegion()) {
        // The control still needs its region, so a copy is moved to the device position.
        TRegion device = *shape;
        const TPoint frame = nonClient ? TPoint{0, 0} : control->GetNCMargins().TopLeft();
        const TPoint at = dc.LPtoDP(TPoint{-frame.X, -frame.Y});
        device.Offset(at.X, at.Y);
        dc.ExtSelectClipRgn(&device, RGN_AND);
    }
    if (dc.RectVisible(r)) {
        // The origin stays where it is: the control's print paints its client
        // at the origin, and moves past its own frame when it paints that
        // frame too. Nor does the frame want repainting after it: the print
        // draws into this canvas only, never onto the window's own frame.
        canvas.SaveState();
        const auto param = reinterpret_cast<uintptr_t>(&dc);
        // A double-buffered control gets the request to erase its background as a message of its
        // own before the print.
        if (control->GetDoubleBuffered())
            control->Perform(WM_ERASEBKGND, param);
        control->Perform(WM_PRINT, param, nonClient ? PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND
                                                    : PRF_CLIENT | PRF_ERASEBKGND);
        canvas.RestoreState();
        if (withChildren)
            for (int32_t i = 0; i < control->GetControlCount(); ++i) {
                // Controls without a window are passed over here; windowed children follow one by
                // one, with their frames, at their own places. The excluded control is looked for
                // on this level alone.
                auto* child = dynamic_cast<TWinControl*>(control->GetControl(i));
                if (!child || child == excluded || !child->GetVisible() || !child->HandleAllocated())
                    continue;
                const TRect bounds = child->GetBoundsRect();
                if (dc.RectVisible(bounds))
                    PaintControlToCanvas(child, canvas, bounds.TopLeft(), nullptr, true, true,
                                         Rect(0, 0, bounds.Width(), bounds.Height()));
            }
    }
    // Takes back the moved origin and the narrowed clip, which SaveDC recorded at the start.
    canvas.RestoreDC();
}

void DrawControlBackground(TControl* control, TqaCanvas& paintCanvas, const TRect& r)
{
    TWinControl* parent = control ? control->GetParent() : nullptr;
    if (!parent)
        return;
    // A double-buffered parent, or a system without themes, is painted by the library's own
    // routine and without its children.
    if (parent->GetDoubleBuffered() || !IsUxThemeLoaded()) {
        PaintParentBackground(control, paintCanvas, r, false);
        return;
    }
    // A control without a window cannot be named to the theme service, so its parent stands in.
    const auto* window = dynamic_cast<TWinControl*>(control);
    DrawThemeParentBackground(reinterpret_cast<TqeWindowHandle>(window ? window : parent),
                              *paintCanvas.GetCanvas(), &r);
}

void CollectChildWindows(TWinControl* parent, std::vector<TWinControl*>& list)
{
    if (!parent)
        return;
    // Looks at direct children only and appends to the list without clearing it.
    for (int32_t i = 0; i < parent->GetControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(parent->GetControl(i)); child && child->HandleAllocated())
            list.push_back(child);
}

void PaintParentBackground(TControl* control, TqaCanvas& canvas, const TRect& r, bool withChildren)
{
    TWinControl* parent = control ? control->GetParent() : nullptr;
    if (!parent)
        return;
    auto& parents = ParentsBeingPainted();
    // Painting the parent may lead back here through its own background; the inner call then ends
    // without drawing.
    if (std::find(parents.begin(), parents.end(), parent) != parents.end())
        return;
    parents.push_back(parent);
    try {
        // r is in the control's coordinates and the parent is painted in its own. For a control at
        // (20, 10) the area 0,0,50,30 becomes 20,10,70,40. The control is excluded, so it is not
        // painted as part of its own background.
        PaintControlToCanvas(parent, canvas, TPoint{}, control, false, withChildren,
                             RectOffsetBy(r, control->GetLeft(), control->GetTop(), true));
    } catch (...) {
        // Removed on failure too; otherwise this parent's background would not be painted again
        // later.
        std::erase(parents, parent);
        throw;
    }
    std::erase(parents, parent);
}

QByteArray FourBitBitmapFile(const std::vector<const char*>& rows)
{
    // The standard palette in its order; the characters name the entries used.
    static constexpr uint32_t palette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                             0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                             0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF}; // 0xRRGGBB
    // A character not listed gives entry 15, white, and this includes the blank.
    const auto index = [](char c) -> uint8_t {
        switch (c) {
        case 'x': return 0;
        case 'n': return 4;
        case 's': return 7;
        case 'g': return 8;
        default: return 15;
        }
    };
    const int32_t height = static_cast<int32_t>(rows.size());
    // The first row sets the width, so no other row may be shorter.
    const int32_t width = height ? static_cast<int32_t>(qstrlen(rows[0])) : 0;
    // Rows are filled up to a multiple of 4 bytes, as the format demands: 9 pixels take 36 bits
    // and so 8 bytes.
    const int32_t stride = ((width * 4 + 31) / 32) * 4;
    QByteArray bytes;
    // Writes a number lowest byte first, the order the format uses for all its fields.
    const auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
    };
    // The pixels start after the file header of 14 bytes, the info header of 40 and 16 palette
    // entries of 4 bytes: at 118.
    const uint32_t offBits = 14 + 40 + 16 * 4;
    put(0x4D42, 2);
    put(offBits + uint32_t(stride * height), 4);
    put(0, 4);
    put(offBits, 4);
    put(40, 4);
    put(uint32_t(width), 4);
    put(uint32_t(height), 4);
    put(1, 2);
    put(4, 2);
    put(0, 4);
    put(uint32_t(stride * height), 4);
    put(0, 4);
    put(0, 4);
    put(16, 4);
    put(0, 4);
    for (const uint32_t rgb : palette)
        put(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF), 4); // blue, green, red, 0
    // A positive height in the header means that the bottom row comes first, so the rows are
    // written backwards.
    for (int32_t y = height - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        // Two pixels share a byte, the left one in the upper half. The row starts as zeros, so
        // each half can be added with OR.
        for (int32_t x = 0; x < width; ++x)
            row[x / 2] = char(row[x / 2] | (index(rows[y][x]) << (x % 2 ? 0 : 4)));
        bytes.append(row);
    }
    return bytes;
}
