/*
 * Keeps a bitmap's pixels in a TDib and lets a canvas paint on them through a QImage, which either
 * lies directly over the TDib's bytes or, when the layouts differ, is a separate ARGB copy. Two
 * flags keep the copy in step: FSurfaceStale means the pixels are newer, FSurfaceDirty means the
 * drawing is newer. GetDib brings pending drawing back before pixels are read or edited, and
 * GetCanvas refreshes the copy before painting. Conversions build a new TDib and hand it to
 * ReplaceDib, which rebinds the canvas and reports the change; edits in place end in PixelsChanged
 * instead.
 */
#include "platform/graphics/Bitmap.h"

#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/PainterCanvas.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cstring>
#include <utility>

VELMIRA_CLASS_INFO(TBitmap, table) {}

namespace {

// Takes red first while the quad is stored blue first: Quad(255, 0, 0) becomes the bytes 0, 0,
// 255, 0.
TRGBQuad Quad(int r, int g, int b) { return {uint8_t(b), uint8_t(g), uint8_t(r), 0}; }

// The colours a bitmap gets when converted to an indexed format whose
// palette it does not have yet: black and white; the sixteen colours of the
// platform's default palette; those sixteen, a 6 x 6 x 6 cube and a grey ramp.
std::vector<TRGBQuad> StandardPalette(int bitCount)
{
    if (bitCount == 1)
        return {Quad(0, 0, 0), Quad(255, 255, 255)};
    std::vector<TRGBQuad> palette = {
        Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
        Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(192, 192, 192),
        Quad(128, 128, 128), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
        Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255)};
    if (bitCount == 4)
        return palette;
    // The cube's steps are 51 apart, so 5 * 51 reaches 255 exactly. It adds 216 entries to the
    // sixteen, making 232.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back(Quad(r * 51, g * 51, b * 51));
    // The remaining 24 entries are greys from 10 to 240; black and white are already among the
    // first sixteen.
    for (int i = 1; palette.size() < 256; ++i)
        palette.push_back(Quad(i * 10, i * 10, i * 10));
    return palette;
}

// Names the format from the bit depth and, at 16 and 32 bits, from the masks. It cannot answer
// pfDevice, whose layout is that of pf32bit, so code that must keep that distinction sets
// FPixelFormat itself.
TPixelFormat PixelFormatOf(const TDib& dib)
{
    const TDibMasks& masks = dib.Masks();
    switch (dib.BitCount()) {
    case 1:
        return pf1bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 16:
        return masks == DibMasks555 ? pf15bit : masks == DibMasks565 ? pf16bit : pfCustom;
    case 24:
        return pf24bit;
    default:
        // Only the three colour masks are compared here, unlike the whole-mask comparison at 16
        // bits, so a difference elsewhere in the masks still gives pf32bit.
        return masks.Red == DibMasksBgra.Red && masks.Green == DibMasksBgra.Green && masks.Blue == DibMasksBgra.Blue
                   ? pf32bit
                   : pfCustom;
    }
}

// An empty bitmap of the format, its palette or masks in place.
TDib BlankDib(int32_t width, int32_t height, TPixelFormat format)
{
    TDib dib(width, height, PixelFormatBits(format));
    if (format == pf16bit)
        dib.SetMasks(DibMasks565);
    if (dib.Indexed())
        dib.SetPalette(StandardPalette(dib.BitCount()));
    return dib;
}

// Adding 127 before dividing by 255 rounds to nearest: with alpha 128, a channel of 200 gives
// (25600 + 127) / 255 = 100.
uint32_t Premultiplied(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    const auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | scale((argb >> 16) & 0xFF) << 16 | scale((argb >> 8) & 0xFF) << 8 | scale(argb & 0xFF);
}

// Undoes Premultiplied as far as rounding allows: with alpha 128, 100 comes back as (25500 + 64) /
// 128 = 199, not 200. Alpha 0 leaves no colour to recover and would divide by zero, and the clamp
// holds channels larger than their alpha to 255.
uint32_t Straight(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    if (a == 0)
        return 0;
    const auto scale = [a](uint32_t c) { return std::min<uint32_t>((c * 255 + a / 2) / a, 255); };
    return a << 24 | scale((argb >> 16) & 0xFF) << 16 | scale((argb >> 8) & 0xFF) << 8 | scale(argb & 0xFF);
}

} // namespace

int PixelFormatBits(TPixelFormat format)
{
    switch (format) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    case pfDevice:
    case pf32bit:
        return 32;
    case pfCustom:
        break;
    }
    return 0;
}

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int32_t width, int32_t height)
{
    SetSize(width, height);
}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int32_t width, int32_t height)
{
    if (width < 0 || height < 0)
        throw EInvalidGraphicOperation(
            QStringLiteral("TBitmap.SetSize: tamanho inválido (%1 x %2)").arg(width).arg(height));
    // Going through GetDib first saves drawing still waiting on the surface, which the rebinding
    // below would otherwise lose.
    const TDib& old = GetDib();
    if (width == old.Width() && height == old.Height())
        return;
    // A bitmap that only grows and shrinks in height, as a sheet shown
    // while scrolling does, keeps its pixel store.
    if (width == old.Width() && FDib.ResizeRowsInPlace(height)) {
        // The surface was made for the old height, so an existing canvas needs a new one even
        // though the pixel store stays.
        if (FCanvas)
            BindSurface();
        Changed(this);
        return;
    }
    TDib resized(width, height, old.BitCount());
    if (old.BitCount() == 16 || old.BitCount() == 32)
        resized.SetMasks(old.Masks());
    if (old.Indexed())
        resized.SetPalette(old.Palette());
    resized.SetXPelsPerMeter(old.XPelsPerMeter());
    resized.SetYPelsPerMeter(old.YPelsPerMeter());
    // Rounds up to whole bytes, in 64 bits so that the product cannot overflow: 10 pixels of 1 bit
    // need (10 + 7) / 8 = 2 bytes. Rows are copied raw, which works because the new TDib has the
    // same depth, masks and palette.
    const size_t rowBytes = size_t((int64_t(std::min(width, old.Width())) * old.BitCount() + 7) / 8);
    // A width of 0 keeps no bytes (and has no rows to point at).
    for (int32_t y = 0; rowBytes > 0 && y < std::min(height, old.Height()); ++y)
        std::memcpy(resized.ScanLine(y), old.ScanLine(y), rowBytes);
    ReplaceDib(std::move(resized));
}

void TBitmap::SetPixelFormat(TPixelFormat value)
{
    if (value == pfCustom)
        throw EInvalidGraphicOperation(QStringLiteral("TBitmap.SetPixelFormat: pfCustom não pode ser escolhido"));
    if (value == FPixelFormat)
        return;
    const TDib& old = GetDib();
    // A bitmap of no size is enough to learn the depth and masks of the wanted format. pf15bit and
    // pf16bit share a depth but not masks, so going between them converts the pixels.
    const TDib layout = BlankDib(0, 0, value);
    if (old.BitCount() == layout.BitCount() && old.Masks() == layout.Masks()) {
        // pfDevice and pf32bit share their layout: only the name changes.
        FPixelFormat = value;
        Changed(this);
        return;
    }
    TDib converted = BlankDib(old.Width(), old.Height(), value);
    // A palette that fits is carried over, so going from 4 to 8 bits keeps the bitmap's own
    // sixteen colours; going from 256 colours to 4 bits uses the standard sixteen.
    if (old.Indexed() && converted.Indexed() && old.Palette().size() <= converted.Palette().size())
        converted.SetPalette(old.Palette());
    // Pixels converted to 32 bits get a zero top byte: 0xFF336699 is stored as 0x00336699.
    const uint32_t keep = converted.BitCount() == 32 ? 0x00FFFFFFu : 0xFFFFFFFFu;
    for (int32_t y = 0; y < old.Height(); ++y)
        for (int32_t x = 0; x < old.Width(); ++x)
            converted.SetPixelArgb(x, y, old.PixelArgb(x, y) & keep);
    FPixelFormat = value;
    ReplaceDib(std::move(converted));
}

void TBitmap::SetMonochrome(bool value)
{
    if (value != GetMonochrome())
        SetPixelFormat(value ? pf1bit : pfDevice);
}

void TBitmap::SetPalette(std::vector<TRGBQuad> palette)
{
    // Pending drawing must reach the pixels while the old palette is still in place; the result is
    // not needed here.
    GetDib();
    FDib.SetPalette(std::move(palette));
    PixelsChanged();
}

// Pixels are rewritten only when entering or leaving afPremultiplied; between afIgnored and
// afDefined the same bytes are merely read differently. The two flags cannot both be true, since
// an unchanged value has already returned.
void TBitmap::SetAlphaFormat(TAlphaFormat value)
{
    if (value == FAlphaFormat)
        return;
    const bool premultiply = value == afPremultiplied, straighten = FAlphaFormat == afPremultiplied;
    FAlphaFormat = value;
    GetDib();
    if (FDib.BitCount() == 32 && (premultiply || straighten)) {
        for (int32_t y = 0; y < FDib.Height(); ++y)
            for (int32_t x = 0; x < FDib.Width(); ++x) {
                const uint32_t argb = FDib.PixelArgb(x, y);
                FDib.SetPixelArgb(x, y, premultiply ? Premultiplied(argb) : Straight(argb));
            }
    }
    PixelsChanged();
}

// In automatic mode the colour is that of the first pixel of the last row, read afresh on each
// call, so it follows changes to the picture. An empty bitmap answers clNone.
TColor TBitmap::GetTransparentColor()
{
    if (FTransparentMode == tmFixed)
        return ColorToRGB(FTransparentColor);
    const TDib& dib = GetDib();
    return dib.Empty() ? clNone : dib.Pixel(0, dib.Height() - 1);
}

// The colour decides the mode: clDefault returns to automatic, any other value fixes it.
void TBitmap::SetTransparentColor(TColor value)
{
    if (value == FTransparentColor)
        return;
    FTransparentColor = value;
    FTransparentMode = value == clDefault ? tmAuto : tmFixed;
    Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode value)
{
    if (value == FTransparentMode)
        return;
    // Switching to tmFixed freezes the colour that automatic mode gives at this moment; later
    // changes to the corner pixel no longer affect it.
    SetTransparentColor(value == tmAuto ? clDefault : GetTransparentColor());
}

// Replaces the picture with its 1-bit mask: pixels of the given colour get index 1, white in the
// standard palette, and the rest index 0, black.
void TBitmap::Mask(TColor transparentColor)
{
    const TColor rgb = ColorToRGB(transparentColor);
    const TDib& dib = GetDib();
    TDib mask = BlankDib(dib.Width(), dib.Height(), pf1bit);
    for (int32_t y = 0; y < dib.Height(); ++y)
        for (int32_t x = 0; x < dib.Width(); ++x)
            mask.SetRawPixel(x, y, dib.Pixel(x, y) == rgb ? 1 : 0);
    FPixelFormat = pf1bit;
    ReplaceDib(std::move(mask));
}

void TBitmap::AssignDib(TDib dib, TAlphaFormat alphaFormat)
{
    FPixelFormat = dib.Empty() ? pfDevice : PixelFormatOf(dib);
    FAlphaFormat = alphaFormat;
    ReplaceDib(std::move(dib));
}

void TBitmap::Assign(TPersistent* source)
{
    if (!source) {
        AssignDib(TDib());
    } else if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
        FTransparentColor = bitmap->FTransparentColor;
        FTransparentMode = bitmap->FTransparentMode;
        SetTransparentFlag(bitmap->GetTransparent());
        // The format is copied rather than derived through AssignDib, which would turn a pfDevice
        // source into pf32bit.
        FPixelFormat = bitmap->FPixelFormat;
        FAlphaFormat = bitmap->FAlphaFormat;
        // GetDib on the source also collects what its canvas has drawn. It returns a const
        // reference, so the pixels are copied and the source keeps its own.
        ReplaceDib(bitmap->GetDib());
    } else {
        inherited::Assign(source);
    }
}

void TBitmap::LoadFromStream(TStream& stream) { LoadFromBytes(ReadGraphicBytes(stream)); }

void TBitmap::LoadFromBytes(const QByteArray& bytes)
{
    AssignDib(bytes.isEmpty() ? TDib() : ReadBmp(bytes));
}

void TBitmap::SaveToStream(TStream& stream)
{
    if (GetEmpty())
        return;
    const QByteArray bytes = WriteBmp(GetDib());
    stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TBitmap::ReadData(TStream& stream) { LoadFromBytes(ReadSizedData(stream)); }

void TBitmap::WriteData(TStream& stream) { WriteSizedData(stream, GetEmpty() ? QByteArray() : WriteBmp(GetDib())); }

// Alpha takes precedence over the transparent colour: a 32-bit bitmap whose alpha format is not
// afIgnored is blended even when it is also marked transparent.
void TBitmap::Draw(TCanvas& canvas, const TRect& rect)
{
    const TDib& dib = GetDib();
    if (dib.Empty())
        return;
    if (dib.BitCount() == 32 && FAlphaFormat != afIgnored)
        DrawDib(canvas, rect, dib, FAlphaFormat == afDefined ? TDibAlpha::Straight : TDibAlpha::Premultiplied);
    else if (GetTransparent())
        canvas.TransparentBlt(rect, dib, TRect{0, 0, dib.Width(), dib.Height()}, GetTransparentColor());
    else
        DrawDib(canvas, rect, dib, TDibAlpha::Ignored);
}

// Renders any graphic into a 32-bit bitmap of its size. The white background shows wherever the
// graphic paints nothing.
void TBitmap::DrawFrom(TGraphic& graphic)
{
    TDib white(graphic.GetWidth(), graphic.GetHeight(), 32);
    std::memset(white.Bits(), 0xFF, size_t(white.Stride()) * size_t(white.Height()));
    FPixelFormat = pfDevice;
    FAlphaFormat = afIgnored;
    ReplaceDib(std::move(white));
    graphic.Draw(*GetCanvas(), TRect{0, 0, GetWidth(), GetHeight()});
}

// ------------------------------------------------------------- the canvas

const TDib& TBitmap::GetDib()
{
    // Drawing is written back only when the pixels are wanted, so many canvas operations cost one
    // conversion. For an empty bitmap the flag is just cleared, as the canvas painted on its
    // private pixel. WriteArgb takes the row length in pixels, hence the division by 4.
    if (FSurfaceDirty) {
        FSurfaceDirty = false;
        if (!FDib.Empty())
            FDib.WriteArgb(reinterpret_cast<const uint32_t*>(FSurface->constBits()), FSurface->bytesPerLine() / 4,
                           0xFF000000u);
    }
    return FDib;
}

TCanvas* TBitmap::GetCanvas()
{
    if (!FCanvas) {
        BindSurface();
        FCanvas = std::make_unique<TPainterCanvas>(FSurface.get());
        FCanvas->OnChanging = [this](TObject*) { CanvasChanging(); };
        FCanvas->OnChange = [this](TObject*) { CanvasChanged(); };
    }
    // Done on every call, not only the first, so that pixels changed since the last use are on the
    // surface before the caller paints.
    CanvasChanging();
    return FCanvas.get();
}

uint8_t* TBitmap::ScanLine(int32_t row)
{
    const TDib& dib = GetDib();
    if (row < 0 || row >= dib.Height())
        throw EInvalidGraphicOperation(QStringLiteral("TBitmap.ScanLine: linha fora do intervalo (%1)").arg(row));
    // The caller may write through the returned pointer, so a separate surface is marked stale in
    // advance. The next use of the canvas reloads it; ask for the row again before writing after
    // that. The pointer does not outlive a replacement of the pixels, and no change is reported
    // here.
    FSurfaceStale = FCanvas && !SurfaceShared();
    return FDib.ScanLine(row);
}

// Drops drawing not yet written back, since it belongs to the old pixels; callers that want it
// kept call GetDib first. Set the format fields before calling, because Changed is raised from
// here.
void TBitmap::ReplaceDib(TDib dib)
{
    // The old pixels live until the canvas has left them.
    const TDib old = std::exchange(FDib, std::move(dib));
    FSurfaceDirty = false;
    if (FCanvas)
        BindSurface();
    Changed(this);
}

void TBitmap::PixelsChanged()
{
    FSurfaceStale = FCanvas && !SurfaceShared();
    Changed(this);
}

// Must run whenever the pixel store moves or changes size while a canvas exists: a shared QImage
// neither owns nor copies the bytes it is given.
void TBitmap::BindSurface()
{
    // An empty bitmap still has a canvas; it draws on a pixel of its own,
    // which the bitmap never reads.
    auto surface = SurfaceShared() ? std::make_unique<QImage>(FDib.Bits(), FDib.Width(), FDib.Height(),
                                                              FDib.Stride(), QImage::Format_ARGB32)
                                   : std::make_unique<QImage>(std::max(FDib.Width(), 1), std::max(FDib.Height(), 1),
                                                              QImage::Format_ARGB32);
    // After the swap the local variable holds the previous image, which therefore lives until
    // SetImage has moved the canvas to the new one.
    std::swap(FSurface, surface);
    if (FCanvas)
        FCanvas->SetImage(FSurface.get());
    // A separate surface starts with undefined contents, so it is marked stale and filled at once;
    // a shared one already shows the pixels.
    FSurfaceStale = !SurfaceShared();
    RefreshSurface();
}

void TBitmap::RefreshSurface()
{
    if (!FSurfaceStale)
        return;
    FSurfaceStale = false;
    if (!FDib.Empty())
        FDib.ReadArgb(reinterpret_cast<uint32_t*>(FSurface->bits()), FSurface->bytesPerLine() / 4);
}

void TBitmap::CanvasChanging() { RefreshSurface(); }

void TBitmap::CanvasChanged()
{
    // On a shared surface the drawing is already in the bitmap's own bytes; otherwise GetDib has
    // to fetch it later.
    FSurfaceDirty = !SurfaceShared();
    Changed(this);
}
