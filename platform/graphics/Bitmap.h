#pragma once
// TBitmap: a device-independent bitmap in any of the platform's pixel
// formats, with a canvas that draws on its pixels, direct access to its scan
// lines, a transparent colour and an alpha format, loaded from and saved to
// bitmap files.

#include "platform/graphics/Colors.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/Graphics.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

class TPainterCanvas;

VELMIRA_ENUM(TPixelFormat, uint8_t, pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom)
VELMIRA_ENUM(TTransparentMode, uint8_t, tmAuto, tmFixed)
VELMIRA_ENUM(TAlphaFormat, uint8_t, afIgnored, afDefined, afPremultiplied)

// Bits per pixel of a format as this platform stores it: the device is
// 32-bit; 0 for pfCustom, whose layout comes from the data.
int PixelFormatBits(TPixelFormat format);

class TBitmap : public TGraphic {
    VELMIRA_CLASS(TBitmap, TGraphic)

public:
    // Empty (0 x 0), pfDevice.
    TBitmap();
    TBitmap(int32_t width, int32_t height);
    ~TBitmap() override;

    int32_t GetWidth() const override { return FDib.Width(); }
    int32_t GetHeight() const override { return FDib.Height(); }
    // Keeps the pixels of the part both sizes share; new pixels are black.
    // EInvalidGraphicOperation for a negative size.
    void SetSize(int32_t width, int32_t height) override;
    bool GetEmpty() const override { return FDib.Empty(); }

    // pfDevice until a format is set or loaded. Setting one converts the
    // pixels: indexed formats keep a palette that fits, else get the
    // standard one of their depth; pixels converted to 32 bits get alpha 0,
    // as the platform's conversion gives them. pfCustom cannot be set.
    TPixelFormat GetPixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat value);
    // 1 bit per pixel; setting true converts to pf1bit, false back to pfDevice.
    bool GetMonochrome() const { return FDib.BitCount() == 1; }
    void SetMonochrome(bool value);
    // The colour table of indexed formats (empty for the others).
    const std::vector<TRGBQuad>& GetPalette() const { return FDib.Palette(); }
    void SetPalette(std::vector<TRGBQuad> palette);

    // How the fourth byte of 32-bit pixels is meant when drawing. Changing
    // to afPremultiplied multiplies the colours by their alpha; changing
    // from it divides them again.
    TAlphaFormat GetAlphaFormat() const { return FAlphaFormat; }
    void SetAlphaFormat(TAlphaFormat value);

    // tmAuto: the colour of the bottom-left pixel (clNone for an empty
    // bitmap); tmFixed: the colour set, as RGB. Setting a colour fixes it,
    // setting clDefault goes back to tmAuto.
    TColor GetTransparentColor();
    void SetTransparentColor(TColor value);
    TTransparentMode GetTransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode value);

    // The pixels of a row, top row 0, laid out as the pixel format says
    // (32 bits: blue, green, red, alpha). EInvalidGraphicOperation outside
    // 0..Height-1. Writing through it announces no change.
    uint8_t* ScanLine(int32_t row);
    // Draws on the pixels; the same canvas for the bitmap's whole life. It
    // reads pixels written through ScanLine once it is asked for again.
    TCanvas* GetCanvas();

    // Turns the bitmap into its monochrome mask: white where the pixels have
    // the colour, black elsewhere.
    void Mask(TColor transparentColor);
    // The bitmap always keeps its pixels in memory; there is no device
    // handle to give up.
    void Dormant() {}
    void FreeImage() {}

    // The pixels as they are.
    const TDib& GetDib();
    // Takes the pixels over; the pixel format follows from them.
    void AssignDib(TDib dib, TAlphaFormat alphaFormat = afIgnored);
    // Takes the graphic's size and draws it over white.
    void DrawFrom(TGraphic& graphic);

    // From a bitmap (pixels, formats and transparency), from null (empty),
    // or from any graphic (through its AssignTo).
    void Assign(TPersistent* source) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    // A 32-bit length, then the bitmap file.
    void ReadData(TStream& stream) override;
    void WriteData(TStream& stream) override;
    void Draw(TCanvas& canvas, const TRect& rect) override;

private:
    void LoadFromBytes(const QByteArray& bytes);
    // New pixels in place of the old ones.
    void ReplaceDib(TDib dib);
    // The pixels changed in place other than through the canvas.
    void PixelsChanged();
    // The canvas draws on 32-bit pixels: those of a 32-bit bitmap
    // themselves, else a 32-bit copy that is kept in step both ways.
    void BindSurface();
    bool SurfaceShared() const { return FDib.BitCount() == 32 && !FDib.Empty(); }
    void RefreshSurface();
    void CanvasChanging();
    void CanvasChanged();

    TDib FDib;
    TPixelFormat FPixelFormat = pfDevice;
    TAlphaFormat FAlphaFormat = afIgnored;
    TColor FTransparentColor = clDefault;
    TTransparentMode FTransparentMode = tmAuto;
    std::unique_ptr<QImage> FSurface;
    std::unique_ptr<TPainterCanvas> FCanvas;
    // The copy lags behind pixels written through ScanLine.
    bool FSurfaceStale = false;
    // The pixels lag behind drawing on the copy.
    bool FSurfaceDirty = false;
};
