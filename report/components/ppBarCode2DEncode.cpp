#include "report/components/ppBarCode2DEncode.h"

#include "platform/graphics/Bitmap.h"
#include "report/foundation/ppUnits.h"

#include <cmath>

VELMIRA_CLASS_INFO(TppBarCode2DEncode, table) {}

TppBarCode2DEncode::TppBarCode2DEncode(TComponent* aOwner) : TGraphicControl(aOwner) { SetColor(clBlack); }

void TppBarCode2DEncode::SetAlignment(TAlignment aValue) { FAlignment = aValue; }

void TppBarCode2DEncode::SetAlignBarcode(TppAlignHorizontalType aValue) { FAlignBarcode = aValue; }

void TppBarCode2DEncode::SetBackgroundColor(TColor aValue) { FBackgroundColor = aValue; }

void TppBarCode2DEncode::SetCaption(const QString& aValue) { FCaption = aValue; }

void TppBarCode2DEncode::SetCaptionLayout(TTextLayout aValue) { FCaptionLayout = aValue; }

void TppBarCode2DEncode::SetData(const QString& aValue) { FData = aValue; }

TSize TppBarCode2DEncode::CaptionExtent() const
{
    TBitmap scratch;
    scratch.SetSize(1, 1);
    TCanvas* canvas = scratch.GetCanvas();
    canvas->SetFont(GetFont());
    return canvas->TextExtent(FCaption);
}

int32_t TppBarCode2DEncode::GetCaptionHeight() const { return CaptionExtent().cy; }

void TppBarCode2DEncode::PaintToCanvas(TCanvas& aCanvas, int32_t aX, int32_t aY) { DoPaintToCanvas(aCanvas, aX, aY); }

int32_t TppBarCode2DEncode::ScreenPixelsToMMThousandths(int32_t aPixels)
{
    const int32_t ppi = ppScreenPixelsPerInch();
    return ppi > 0 ? int32_t(std::lround(double(aPixels) / ppi / 0.03937 * 1000.0)) : 0;
}

double TppBarCode2DEncode::FactorX(TCanvas& aCanvas) { return aCanvas.GetDeviceCaps(LOGPIXELSX) * 0.03937 / 1000.0; }

double TppBarCode2DEncode::FactorY(TCanvas& aCanvas) { return aCanvas.GetDeviceCaps(LOGPIXELSY) * 0.03937 / 1000.0; }
