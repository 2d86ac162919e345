#pragma once
// The common base of the two-dimensional symbol encoders: colours, caption,
// alignment and data, and painting onto any canvas. The encoders are
// graphic controls, so a symbol can stand on a form, but the report draws
// them without a parent on whatever thread makes its pages: nothing here
// needs a widget or the shared printer. Lengths handed to an encoder (its
// size, module and bar sizes, quiet zone) are in the caller's unit,
// thousandths of a millimetre on the report's road; they become device
// pixels only while painting.

#include "platform/ui/Controls.h"
#include "platform/ui/StdCtrls.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <cstdint>
#include <vector>

class TppBarCode2DEncode : public TGraphicControl {
    VELMIRA_CLASS(TppBarCode2DEncode, TGraphicControl)

public:
    explicit TppBarCode2DEncode(TComponent* aOwner);

    TAlignment GetAlignment() const { return FAlignment; }
    virtual void SetAlignment(TAlignment aValue);
    TppAlignHorizontalType GetAlignBarcode() const { return FAlignBarcode; }
    virtual void SetAlignBarcode(TppAlignHorizontalType aValue);
    TColor GetBackgroundColor() const { return FBackgroundColor; }
    virtual void SetBackgroundColor(TColor aValue);
    const QString& GetCaption() const { return FCaption; }
    virtual void SetCaption(const QString& aValue);
    TTextLayout GetCaptionLayout() const { return FCaptionLayout; }
    virtual void SetCaptionLayout(TTextLayout aValue);
    const QString& GetData() const { return FData; }
    virtual void SetData(const QString& aValue);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool aValue) { FTransparent = aValue; }

    // The caption's height in screen pixels, measured in Font.
    virtual int32_t GetCaptionHeight() const;
    // Paints the symbol with its top-left corner at (aX, aY).
    void PaintToCanvas(TCanvas& aCanvas, int32_t aX, int32_t aY);

protected:
    virtual void DoPaintToCanvas(TCanvas& aCanvas, int32_t aX, int32_t aY) = 0;
    // Recomputes the control's size after a change (the caption's, here).
    virtual void RecalcSize() {}
    // The size of a symbol of aColumns by aRows modules with its quiet zone
    // and caption.
    void SetMatrixBounds(int32_t aColumns, int32_t aRows, int32_t aModuleSize, int32_t aQuietZone);
    // A height less the caption's, for fitting a symbol into it.
    int32_t HeightWithoutCaption(int32_t aHeight) const;
    // Paints a module matrix ([column][row]; row 0 at the bottom with
    // aBottomUp) with its background, quiet zone, alignment and caption.
    void PaintMatrix(TCanvas& aCanvas, int32_t aX, int32_t aY, const std::vector<std::vector<uint8_t>>& aMatrix,
                     int32_t aModuleSize, int32_t aQuietZone, bool aBottomUp, const QString& aCaption);
    // The caption's extent in screen pixels, measured on a scratch bitmap.
    TSize CaptionExtent() const;
    // A length of screen pixels (at the screen's vertical resolution) in
    // thousandths of a millimetre.
    static int32_t ScreenPixelsToMMThousandths(int32_t aPixels);
    // Device pixels per thousandth of a millimetre of a canvas, across and
    // down.
    static double FactorX(TCanvas& aCanvas);
    static double FactorY(TCanvas& aCanvas);

    TAlignment FAlignment = taLeftJustify;
    TppAlignHorizontalType FAlignBarcode = ahLeft;
    TColor FBackgroundColor = 0xFFFFFF;
    QString FCaption;
    TTextLayout FCaptionLayout = tlBottom;
    QString FData;
    bool FTransparent = false;

private:
    mutable bool FCaptionMeasured = false;
    mutable QString FMeasuredCaption;
    mutable TFontData FMeasuredFont;
    mutable TSize FCaptionExtent;
};

// What a symbol says of the first character of a user's data (in a report
// or on a form) that Windows-1252 lacks, in the user's words: the character
// whole as the user sees it (an emoji with its selector) and a code point of
// it that shows (RefusedWin1252Character), never a selector or accent.
QString ppBarCode2DUnencodableWin1252(const QString& aText);
