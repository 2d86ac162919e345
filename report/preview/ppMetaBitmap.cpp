/*
 * Renders pictures drawn in code into a bitmap: it is sized and filled first, then the
 * descendant's Draw paints over it through helpers that scale 96-dpi coordinates.
 */
#include "report/preview/ppMetaBitmap.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "report/foundation/ppUnits.h"

VELMIRA_CLASS_INFO(TppMetaBitmap, table) {}

namespace {

TRect ScaledRect(int32_t aX1, int32_t aY1, int32_t aX2, int32_t aY2)
{
    // Adding 1 before scaling turns the included corner into an outer edge, so neighbours meet
    // without a gap. At 192 dpi, columns 2 to 3 become 4 to 8.
    return {ppScaleToScreenDPI(aX1), ppScaleToScreenDPI(aY1), ppScaleToScreenDPI(aX2 + 1),
            ppScaleToScreenDPI(aY2 + 1)};
}

void UseColor(TCanvas& aCanvas, TColor aColor)
{
    // Sets the brush as well as the pen because both FillRect and FrameRect paint with the brush.
    aCanvas.GetBrush()->SetStyle(bsSolid);
    aCanvas.GetBrush()->SetColor(aColor);
    aCanvas.GetPen()->SetColor(aColor);
}

} // namespace

void TppMetaBitmap::RenderBitmap(TBitmap* aBitmap)
{
    if (!aBitmap)
        return;
    aBitmap->SetSize(FWidth, FHeight);
    TCanvas& canvas = *aBitmap->GetCanvas();
    canvas.GetBrush()->SetStyle(bsSolid);
    canvas.GetBrush()->SetColor(FBackgroundColor);
    canvas.FillRect(TRect(0, 0, FWidth, FHeight));
    Draw(canvas);
}

void TppMetaBitmap::FillScaledRect(TCanvas& aCanvas, int32_t aX1, int32_t aY1, int32_t aX2, int32_t aY2,
                                   TColor aColor)
{
    UseColor(aCanvas, aColor);
    aCanvas.FillRect(ScaledRect(aX1, aY1, aX2, aY2));
}

void TppMetaBitmap::FrameScaledRect(TCanvas& aCanvas, int32_t aX1, int32_t aY1, int32_t aX2, int32_t aY2,
                                    TColor aColor)
{
    UseColor(aCanvas, aColor);
    aCanvas.FrameRect(ScaledRect(aX1, aY1, aX2, aY2));
}

void TppMetaBitmap::TextOutScaled(TCanvas& aCanvas, int32_t aX, int32_t aY, const QString& aText)
{
    // The offsets come after scaling, so they stay whole screen pixels at any resolution.
    aCanvas.TextOut(ppScaleToScreenDPI(aX) - 1, ppScaleToScreenDPI(aY) - 2, aText);
}
