/*
 * Supplies the resolution, scale and canvas that renderers draw with. The screen context takes its
 * zoom from the caller, the printer context stays at 1.0.
 */
#include "report/foundation/ppGraphicsContext.h"

#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppUnits.h"

TPoint TppGraphicsContext::GetScaledPixelsPerInch() const
{
    // Each axis is rounded by itself: 96 dots at a scale of 1.25 give 120.
    return {ppRoundToInt32(static_cast<long double>(FPixelsPerInch.X) * FScale),
            ppRoundToInt32(static_cast<long double>(FPixelsPerInch.Y) * FScale)};
}

TppGraphicsContextScreen::TppGraphicsContextScreen(TCanvas* aCanvas, double aScaleFactor) : FCanvas(aCanvas)
{
    SetPixelsPerInch({ppScreenPixelsPerInch(), ppScreenPixelsPerInch()});
    SetScale(aScaleFactor);
}

TppGraphicsContextPrinter::TppGraphicsContextPrinter(TppPrinter* aPrinter) : FPrinter(aPrinter)
{
    // The resolution is copied once, here, whereas GetCanvas asks the printer at each call.
    SetPixelsPerInch(aPrinter->GetPixelsPerInch());
    SetScale(1.0);
}

TCanvas* TppGraphicsContextPrinter::GetCanvas() const
{
    return FPrinter->GetCanvas();
}

VELMIRA_CLASS_INFO(TppGraphicsContext, table) {}
VELMIRA_CLASS_INFO(TppGraphicsContextScreen, table) {}
VELMIRA_CLASS_INFO(TppGraphicsContextPrinter, table) {}
