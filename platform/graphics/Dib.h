#pragma once
// The device-independent bitmap: pixels of 1, 4, 8, 16, 24 or 32 bits with
// their palette or bit-field masks, held the way Windows lays them out (rows
// padded to four bytes), and its packed form (BITMAPINFO header, colour table
// and bits) as bitmap files, icons, metafile records and clipboard data carry
// it. In memory the rows run top-down, so ScanLine(0) is the top row whatever
// the orientation of the data it was read from.

#include "platform/graphics/Colors.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

struct TRGBQuad {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;

    friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

// Where each channel sits in a 16- or 32-bit pixel; a zero alpha mask means
// the pixels carry no alpha and read as opaque.
struct TDibMasks {
    uint32_t Red = 0;
    uint32_t Green = 0;
    uint32_t Blue = 0;
    uint32_t Alpha = 0;

    friend bool operator==(const TDibMasks&, const TDibMasks&) = default;
};

// biCompression values.
constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4, BI_PNG = 5,
                   BI_ALPHABITFIELDS = 6;

// 5-5-5 for 16 bits; blue, green, red, alpha bytes for 32 bits.
constexpr TDibMasks DibMasks555{0x7C00, 0x03E0, 0x001F, 0};
constexpr TDibMasks DibMasks565{0xF800, 0x07E0, 0x001F, 0};
constexpr TDibMasks DibMasksBgra{0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

// Pixel stores come zeroed from calloc, which takes large blocks as fresh
// pages from the system: a bitmap costs memory only where its pixels are
// set, so a small picture on a large empty screen stays small.
template <class T> struct TZeroedAllocator {
    using value_type = T;
    using is_always_equal = std::true_type;
    TZeroedAllocator() = default;
    template <class U> TZeroedAllocator(const TZeroedAllocator<U>&) noexcept {}
    T* allocate(size_t n)
    {
        if (void* p = std::calloc(n, sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t) noexcept { std::free(p); }
    // New elements are left as calloc gave them: zero.
    template <class U> void construct(U*) noexcept {}
    template <class U, class... A> void construct(U* p, A&&... arguments)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(arguments)...);
    }
    template <class U> friend bool operator==(const TZeroedAllocator&, const TZeroedAllocator<U>&) { return true; }
};

// How the top byte of 32-bit pixels is meant when handing them to Qt.
enum class TDibAlpha { Ignored, Straight, Premultiplied };

class TDib {
public:
    // The largest width or height and the largest pixel store accepted, so a
    // hostile header cannot make us allocate without bound.
    static constexpr int32_t MaxDimension = 65535;
    static constexpr uint64_t MaxBitsSize = uint64_t(1) << 28;

    // An empty (0 x 0) 32-bit bitmap.
    TDib();
    // Zeroed pixels; indexed formats get a grey ramp palette of 2^bitCount
    // entries, 16 bits the 5-5-5 masks, 32 bits blue-green-red-alpha. Raises
    // EInvalidGraphicOperation for a bad bit count or negative size and
    // EOutOfResources beyond the limits above.
    TDib(int32_t width, int32_t height, int bitCount);

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    int BitCount() const { return FBitCount; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    bool Indexed() const { return FBitCount <= 8; }
    // Bytes per row: the bits of one row rounded up to a multiple of four bytes.
    int32_t Stride() const { return StrideFor(FWidth, FBitCount); }
    static int32_t StrideFor(int32_t width, int bitCount);

    // Rows dropped at the bottom, or zeroed rows added there, in the pixel
    // store as it stands: false, and nothing changed, when the store has no
    // room for them (or for a negative height).
    bool ResizeRowsInPlace(int32_t height);
    // A 32-bit bitmap with blue, green, red, alpha bytes whose pixels are
    // all opaque becomes 24-bit within its own store, which keeps its size:
    // no second copy of the pixels is made. True when it did.
    bool DropOpaqueAlpha();

    // 1 to 2^BitCount entries for indexed bitmaps, none for the others.
    const std::vector<TRGBQuad>& Palette() const { return FPalette; }
    void SetPalette(std::vector<TRGBQuad> palette);
    // Only 16- and 32-bit bitmaps have masks; each must be one run of bits
    // inside the pixel.
    const TDibMasks& Masks() const { return FMasks; }
    void SetMasks(const TDibMasks& masks);

    int32_t XPelsPerMeter() const { return FXPelsPerMeter; }
    int32_t YPelsPerMeter() const { return FYPelsPerMeter; }
    void SetXPelsPerMeter(int32_t value) { FXPelsPerMeter = value; }
    void SetYPelsPerMeter(int32_t value) { FYPelsPerMeter = value; }

    // Row 0 is the top row; EInvalidGraphicOperation outside 0..Height-1.
    uint8_t* ScanLine(int32_t row);
    const uint8_t* ScanLine(int32_t row) const;
    // All rows, top-down, Stride() * Height() bytes.
    uint8_t* Bits() { return FBits.data(); }
    const uint8_t* Bits() const { return FBits.data(); }

    // The stored value of a pixel: palette index or packed 16/24/32 bits.
    uint32_t RawPixel(int32_t x, int32_t y) const;
    void SetRawPixel(int32_t x, int32_t y, uint32_t value);
    // The pixel as 0xAARRGGBB: palette entries and mask-less pixels read
    // opaque, an index beyond the palette reads opaque black. Setting an
    // indexed pixel picks the nearest palette colour.
    uint32_t PixelArgb(int32_t x, int32_t y) const;
    void SetPixelArgb(int32_t x, int32_t y, uint32_t argb);
    // The pixel as a TColor. Setting one clears the alpha bits, as the
    // platform's SetPixel does on a 32-bit bitmap.
    TColor Pixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, TColor color);
    // Every pixel as PixelArgb reads it, or-ed with `set`, into rows of
    // `stride` 32-bit words; and every pixel as SetPixelArgb sets it from
    // such rows. Whole images convert by rows, not pixel by pixel.
    void ReadArgb(uint32_t* bits, qsizetype stride, uint32_t set = 0) const;
    void WriteArgb(const uint32_t* bits, qsizetype stride, uint32_t set = 0);
    // The pixels at the given columns of the given rows, as ReadArgb reads
    // them, into rows of `stride` words, one a row given: a part of a large
    // picture, or a picture scaled down, converts without the rest of it.
    // EInvalidGraphicOperation for a column or row outside the bitmap.
    void ReadPickedArgb(uint32_t* bits, qsizetype stride, std::span<const int32_t> columns,
                        std::span<const int32_t> rows, uint32_t set = 0) const;

    // Indexed bitmaps become Format_Mono (1 bit) or Format_Indexed8 with the
    // palette padded to 2^BitCount opaque colours; the others Format_RGB32
    // (alpha Ignored), Format_ARGB32 (Straight) or Format_ARGB32_Premultiplied
    // (Premultiplied, the bytes taken as they are). Resolution goes along.
    QImage ToQImage(TDibAlpha alpha = TDibAlpha::Ignored) const;
    // Mono and indexed images keep their indexes and colour table; RGB32,
    // ARGB32 and ARGB32_Premultiplied their 32-bit values unchanged; any other
    // format is converted to ARGB32 first.
    static TDib FromQImage(const QImage& image);

    // Reads a packed DIB: a BITMAPCOREHEADER, BITMAPINFOHEADER or V2 to V5
    // header, its masks and colour table, then the bits (uncompressed, RLE8,
    // RLE4 or bit fields). Raises EInvalidGraphic for anything malformed or
    // cut short. When consumed is given it receives the bytes used. 32-bit
    // BI_RGB pixels keep their fourth byte, which reads as alpha (whether it
    // means anything is the caller's to say, through TDibAlpha); bit fields
    // without an alpha mask read opaque. RLE pixels that the codes skip
    // keep index 0.
    static TDib FromPacked(const uint8_t* data, size_t size, size_t* consumed = nullptr);
    // The same with the header part and the bits in separate buffers, as
    // metafile records and SetDIBits callers hand them over.
    static TDib FromBitmapInfo(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize);

    // A BITMAPINFOHEADER with its colour table (indexed), its three masks
    // (16 bits, BI_BITFIELDS) or nothing (24 and 32 bits, BI_RGB: 32-bit
    // pixels are written as blue, green, red, alpha bytes).
    QByteArray PackedInfo() const;
    // The rows bottom-up, as the header above describes them.
    QByteArray PackedBits() const;
    QByteArray ToPacked() const { return PackedInfo() + PackedBits(); }

private:
    // The stored value at x of a row, unchecked: for loops over whole rows.
    uint32_t RowValue(const uint8_t* row, int32_t x) const;
    uint32_t DecodeValue(uint32_t value) const;
    uint32_t EncodeArgb(uint32_t argb) const;
    uint32_t NearestIndex(uint32_t argb) const;
    void CheckPixel(int32_t x, int32_t y, const char* method) const;

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int FBitCount = 32;
    std::vector<TRGBQuad> FPalette;
    TDibMasks FMasks = DibMasksBgra;
    int32_t FXPelsPerMeter = 0;
    int32_t FYPelsPerMeter = 0;
    std::vector<uint8_t, TZeroedAllocator<uint8_t>> FBits;
};

// Raises EInvalidGraphic with "<kind> inválido: <what>", e.g. "Bitmap
// inválido: paleta truncada".
[[noreturn]] void RaiseInvalidGraphic(const QString& kind, const QString& what);

// A picture of `size` that came out null, as Qt's conversions, copies and
// scalings give one when there is no memory for it, raises EOutOfResources
// in the words of a picture made anew; any other passes through. Every such
// result is checked, so that no drawing reads the pixels of a null image.
QImage CheckedImage(QImage image, QSize size);
// The picture converted to `format`, checked.
QImage ConvertedImage(QImage image, QImage::Format format);

// Refuses sizes that are no image (EInvalidGraphic for the kind of file),
// and raises EOutOfResources beyond TDib's limits, before a reader takes
// memory of that size.
void CheckImageDimensions(const QString& kind, int64_t width, int64_t height);

// Little-endian reads from outside bytes, every one bounds-checked: reading
// past the end raises EInvalidGraphic for the kind of file being read, with
// "dados truncados" or the text given to Require.
class TByteReader {
public:
    TByteReader(const uint8_t* data, size_t size, QString kind)
        : FData(data), FSize(size), FKind(std::move(kind))
    {
    }

    size_t Size() const { return FSize; }
    const uint8_t* Data() const { return FData; }
    // The count bytes at offset, or a failure with the given text.
    const uint8_t* Require(size_t offset, size_t count, const QString& what) const;
    uint8_t U8(size_t offset) const;
    uint16_t U16(size_t offset) const;
    uint32_t U32(size_t offset) const;
    int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
    // count bytes from offset on (all the rest when count is npos), as a
    // reader of their own.
    TByteReader Sub(size_t offset, size_t count, const QString& what) const;
    [[noreturn]] void Fail(const QString& what) const { RaiseInvalidGraphic(FKind, what); }

private:
    const uint8_t* FData;
    size_t FSize;
    QString FKind;
};
