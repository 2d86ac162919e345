/*
 * Gives the symbol encoders their common measuring and painting. The setters here only store their
 * value, except those of the caption, which also ask the derived class to recompute its size. An
 * encoder that builds a module matrix can size itself through SetMatrixBounds and paint through
 * PaintMatrix, while PaintToCanvas hands over to its DoPaintToCanvas. Sizes stay in thousandths of
 * a millimetre; the canvas's own resolution turns them into pixels while painting, and a caption
 * measured in screen pixels is converted the other way.
 */
#include "report/components/ppBarCode2DEncode.h"

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/CodePage.h"
#include "report/foundation/ppUnits.h"

#include <algorithm>
#include <cmath>

VELMIRA_CLASS_INFO(TppBarCode2DEncode, table) {}

TppBarCode2DEncode::TppBarCode2DEncode(TComponent* aOwner) : TGraphicControl(aOwner) { SetColor(clBlack); }

void TppBarCode2DEncode::SetAlignment(TAlignment aValue) { FAlignment = aValue; }

void TppBarCode2DEncode::SetAlignBarcode(TppAlignHorizontalType aValue) { FAlignBarcode = aValue; }

void TppBarCode2DEncode::SetBackgroundColor(TColor aValue) { FBackgroundColor = aValue; }

void TppBarCode2DEncode::SetCaption(const QString& aValue)
{
    if (aValue == FCaption)
        return;
    FCaption = aValue;
    RecalcSize();
}

void TppBarCode2DEncode::SetCaptionLayout(TTextLayout aValue)
{
    if (aValue == FCaptionLayout)
        return;
    FCaptionLayout = aValue;
    RecalcSize();
}

void TppBarCode2DEncode::SetData(const QString& aValue) { FData = aValue; }

TSize TppBarCode2DEncode::CaptionExtent() const
{
    // Every setter recalculates the size: measure each caption and font once.
    if (FMeasuredCaption != FCaption || FMeasuredFont != GetFont()->GetData() || !FCaptionMeasured) {
        TBitmap scratch;
        // One pixel is enough: the bitmap only lends a canvas to measure with, so no window is
        // needed.
        scratch.SetSize(1, 1);
        TCanvas* canvas = scratch.GetCanvas();
        canvas->SetFont(GetFont());
        FCaptionExtent = canvas->TextExtent(FCaption);
        FMeasuredCaption = FCaption;
        FMeasuredFont = GetFont()->GetData();
        // The flag forces the first measurement even when the caption and font equal the cache's
        // initial empty values.
        FCaptionMeasured = true;
    }
    return FCaptionExtent;
}

int32_t TppBarCode2DEncode::GetCaptionHeight() const { return CaptionExtent().cy; }

void TppBarCode2DEncode::PaintToCanvas(TCanvas& aCanvas, int32_t aX, int32_t aY) { DoPaintToCanvas(aCanvas, aX, aY); }

int32_t TppBarCode2DEncode::ScreenPixelsToMMThousandths(int32_t aPixels)
{
    const int32_t ppi = ppScreenPixelsPerInch();
    // 0.03937 is the number of inches in a millimetre: 96 pixels at 96 per inch give 1 / 0.03937 *
    // 1000, rounded to 25400.
    return ppi > 0 ? int32_t(std::lround(double(aPixels) / ppi / 0.03937 * 1000.0)) : 0;
}

// At 600 dots per inch this is 0.023622, so a module of 500 thousandths measures 11.8 pixels
// before it is cut to whole ones.
double TppBarCode2DEncode::FactorX(TCanvas& aCanvas) { return aCanvas.GetDeviceCaps(LOGPIXELSX) * 0.03937 / 1000.0; }

double TppBarCode2DEncode::FactorY(TCanvas& aCanvas) { return aCanvas.GetDeviceCaps(LOGPIXELSY) * 0.03937 / 1000.0; }

void TppBarCode2DEncode::SetMatrixBounds(int32_t aColumns, int32_t aRows, int32_t aModuleSize, int32_t aQuietZone)
{
    int64_t width = int64_t(aColumns) * aModuleSize + 2 * int64_t(aQuietZone);
    int64_t height = int64_t(aRows) * aModuleSize + 2 * int64_t(aQuietZone);
    if (!FCaption.isEmpty()) {
        // A centred caption lies over the symbol and takes no height of its own; the width grows
        // only when the caption is wider than the symbol with its quiet zone.
        const TSize caption = CaptionExtent();
        if (FCaptionLayout != tlCenter)
            height += ScreenPixelsToMMThousandths(caption.cy);
        width = std::max(width, int64_t(ScreenPixelsToMMThousandths(caption.cx)));
    }
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    SetBounds(GetLeft(), GetTop(), clamp(width), clamp(height));
}

int32_t TppBarCode2DEncode::HeightWithoutCaption(int32_t aHeight) const
{
    return FCaption.isEmpty() ? aHeight : aHeight - ScreenPixelsToMMThousandths(GetCaptionHeight());
}

void TppBarCode2DEncode::PaintMatrix(TCanvas& aCanvas, int32_t aX, int32_t aY,
                                     const std::vector<std::vector<uint8_t>>& aMatrix, int32_t aModuleSize,
                                     int32_t aQuietZone, bool aBottomUp, const QString& aCaption)
{
    const double kx = FactorX(aCanvas);
    const double ky = FactorY(aCanvas);
    const auto columns = int32_t(aMatrix.size());
    // The first column's length stands for the whole matrix, so every column must be as long.
    const auto rows = columns > 0 ? int32_t(aMatrix[0].size()) : 0;
    // A module of more than 65,536 pixels prints on no paper; the bound
    // keeps every coordinate of the largest matrix within range.
    const auto mw = int32_t(std::clamp(aModuleSize * kx, 0.0, 65536.0));
    const auto mh = int32_t(std::clamp(aModuleSize * ky, 0.0, 65536.0));
    // Modules are cut to whole pixels, which keeps them all equally wide: 21 columns of 11.8
    // pixels take 21 * 11 + 1 = 232, not 248.
    const int32_t matrixWidth = columns * mw + 1;
    const int32_t matrixHeight = rows * mh + 1;
    if (!FTransparent && columns > 0)
        aCanvas.FillSolidRect(TRect(aX, aY, aX + matrixWidth, aY + matrixHeight), FBackgroundColor);
    const auto width = int32_t(GetWidth() * kx);
    const auto height = int32_t(GetHeight() * ky);
    const auto quietX = int32_t(aQuietZone * kx);
    int32_t startX = quietX;
    if (FAlignBarcode == ahCenter)
        startX = (width - matrixWidth) / 2;
    else if (FAlignBarcode == ahRight)
        startX = width - matrixWidth - quietX;
    int32_t startY = int32_t(aQuietZone * ky);
    aCanvas.SetFont(GetFont());
    if (!aCaption.isEmpty()) {
        const TSize text = aCanvas.TextExtent(aCaption);
        if (FCaptionLayout == tlTop)
            startY += text.cy + 4;
        // The caption is aligned within the control's whole width, not over the symbol, which
        // FAlignBarcode places by itself.
        const int32_t x = FAlignment == taRightJustify ? width - text.cx
                          : FAlignment == taCenter     ? (width - text.cx) / 2
                                                       : 0;
        const int32_t y = FCaptionLayout == tlCenter   ? (height - text.cy) / 2
                          : FCaptionLayout == tlBottom ? height - text.cy
                                                       : 0;
        aCanvas.TextOut(aX + x, aY + y, aCaption);
    }
    for (int32_t c = 0; c < columns; ++c)
        for (int32_t r = 0; r < rows; ++r)
            if (aMatrix[size_t(c)][size_t(r)]) {
                const int32_t left = aX + startX + c * mw;
                // With aBottomUp, row 0 of 21 rows is drawn at position 20, the lowest.
                const int32_t top = aY + startY + (aBottomUp ? rows - 1 - r : r) * mh;
                aCanvas.FillSolidRect(TRect(left, top, left + mw, top + mh), GetColor());
            }
}

QString ppBarCode2DUnencodableWin1252(const QString& aText)
{
    const TRefusedCharacter refused = RefusedWin1252Character(aText);
    return QStringLiteral("O caractere %1 (%2) não pode ser representado no código de barras.")
        .arg(aText.sliced(refused.Start, refused.Units), CodePointName(refused.Code));
}
