#include "report/foundation/ppDeviceCanvas.h"

TppDeviceCompatibleCanvas::TppDeviceCompatibleCanvas(TCanvas& aReference, int32_t aHeight, int32_t aWidth)
    : FReference(aReference), FBitmap(aWidth, aHeight)
{
    TCanvas& canvas = GetCanvas();
    canvas.FillSolidRect({0, 0, aWidth, aHeight}, clWhite);
    canvas.SetMapMode(MM_TEXT);
    KeepFontResolution();
    // Checked before every drawing call, after the bitmap's own bookkeeping.
    canvas.OnChanging = [this, previous = canvas.OnChanging](TObject* aSender) {
        if (previous)
            previous(aSender);
        KeepFontResolution();
    };
}

void TppDeviceCompatibleCanvas::RenderToDevice(const TRect& aDestRect, TCopyMode aCopyMode)
{
    FReference.StretchBlt(aDestRect, GetCanvas(), {0, 0, GetWidth(), GetHeight()},
                          static_cast<uint32_t>(aCopyMode));
}

void TppDeviceCompatibleCanvas::KeepFontResolution()
{
    TFont& font = *GetCanvas().GetFont();
    const int32_t resolution = FReference.GetDeviceCaps(LOGPIXELSY);
    if (resolution <= 0 || font.GetPixelsPerInch() == resolution)
        return;
    const int32_t size = font.GetSize();
    font.SetPixelsPerInch(resolution);
    font.SetSize(size);
}
