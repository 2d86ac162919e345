#pragma once
// Where rendering goes: a canvas with the device's resolution, a zoom scale
// and the pixel offset of the page on it. The screen and printer devices
// make one and hand it to the renderers, which turn report units into device
// pixels with it.

#include "platform/core/Classes.h"
#include "platform/graphics/Region.h"

#include <cstdint>

class TCanvas;
class TppPrinter;

class TppGraphicsContext : public TObject {
    VELMIRA_CLASS(TppGraphicsContext, TObject)

public:
    virtual TCanvas* GetCanvas() const = 0;

    const TPoint& GetOffset() const { return FOffset; }
    void SetOffset(const TPoint& aValue) { FOffset = aValue; }
    const TPoint& GetPixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(const TPoint& aValue) { FPixelsPerInch = aValue; }
    double GetScale() const { return FScale; }
    void SetScale(double aValue) { FScale = aValue; }
    // The resolution times the zoom, rounded half to even.
    TPoint GetScaledPixelsPerInch() const;

protected:
    TppGraphicsContext() = default;

private:
    TPoint FOffset;
    TPoint FPixelsPerInch;
    double FScale = 0;
};

// A canvas at the screen's resolution: the preview's page images and the
// pictures made of draw commands.
class TppGraphicsContextScreen : public TppGraphicsContext {
    VELMIRA_CLASS(TppGraphicsContextScreen, TppGraphicsContext)

public:
    TppGraphicsContextScreen(TCanvas* aCanvas, double aScaleFactor);

    TCanvas* GetCanvas() const override { return FCanvas; }
    void SetCanvas(TCanvas* aCanvas) { FCanvas = aCanvas; }

private:
    TCanvas* FCanvas;
};

// The printer's canvas at the printer's resolution, never zoomed.
class TppGraphicsContextPrinter : public TppGraphicsContext {
    VELMIRA_CLASS(TppGraphicsContextPrinter, TppGraphicsContext)

public:
    explicit TppGraphicsContextPrinter(TppPrinter* aPrinter);

    // The printer's canvas at the time of the call (a page's while printing).
    TCanvas* GetCanvas() const override;
    TppPrinter* GetPrinter() const { return FPrinter; }

private:
    TppPrinter* FPrinter;
};
