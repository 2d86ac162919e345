#pragma once
// Off-screen drawing for a device: a white bitmap as large as asked, whose
// fonts keep the reference device's resolution (so point sizes stay true for
// it), copied onto the device when done. Renderers draw images through it.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/MetafileCanvas.h"

#include <cstdint>
#include <memory>

class TppPage;
class TppPrinter;

class TppDeviceCompatibleCanvas {
public:
    // EInvalidGraphicOperation for a negative size.
    TppDeviceCompatibleCanvas(TCanvas& aReference, int32_t aHeight, int32_t aWidth);
    TppDeviceCompatibleCanvas(const TppDeviceCompatibleCanvas&) = delete;
    TppDeviceCompatibleCanvas& operator=(const TppDeviceCompatibleCanvas&) = delete;

    // The canvas to draw on; one logical unit is one pixel.
    TCanvas& GetCanvas() { return *FBitmap.GetCanvas(); }
    int32_t GetWidth() const { return FBitmap.GetWidth(); }
    int32_t GetHeight() const { return FBitmap.GetHeight(); }

    // Copies the whole bitmap, stretched, to the rectangle of the reference
    // device through the copy mode.
    void RenderToDevice(const TRect& aDestRect, TCopyMode aCopyMode);

private:
    // A font of another resolution takes the reference's, keeping its size.
    void KeepFontResolution();

    TCanvas& FReference;
    TBitmap FBitmap;
};

// Gives the canvas's font the resolution, keeping its point size.
void ppKeepFontResolution(TCanvas& aCanvas, int32_t aResolution);

// Records a metafile for a reference device; like the canvas above, its fonts
// keep the device's vertical resolution, so the metafile plays back there at
// true point sizes. The metafile's author and description go into its header.
class TppMetaFileCanvas : public TMetafileCanvas {
    VELMIRA_CLASS(TppMetaFileCanvas, TMetafileCanvas)

public:
    TppMetaFileCanvas(TMetafile* aMetafile, const TCanvas& aReferenceDevice);

    // Horizontal and vertical pixels per inch of the reference device.
    const TPoint& GetPixelsPerInch() const { return FPixelsPerInch; }

private:
    TPoint FPixelsPerInch;
};

// The device a draw command records its metafile for: the page's printer
// settings on the shared printer (main thread) or on a printer of its own
// elsewhere; without a device context, the screen.
class TppReferenceDevice {
public:
    explicit TppReferenceDevice(TppPage* aPage);
    ~TppReferenceDevice();
    TppReferenceDevice(const TppReferenceDevice&) = delete;
    TppReferenceDevice& operator=(const TppReferenceDevice&) = delete;

    TCanvas& Canvas() const { return *FCanvas; }
    // LOGPIXELSX or LOGPIXELSY, at least 1.
    int32_t PixelsPerInch(int32_t aIndex) const;

private:
    std::unique_ptr<TppPrinter> FOwnPrinter;
    std::unique_ptr<TCanvas> FScreen;
    TCanvas* FCanvas = nullptr;
};
