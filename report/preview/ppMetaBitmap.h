#pragma once
// Pictures drawn in code at the screen's resolution instead of being kept
// as bitmaps: a descendant draws with coordinates laid out for 96 pixels
// per inch, and the helpers here scale them to the screen.

#include "platform/core/Classes.h"
#include "platform/graphics/Colors.h"

#include <QString>

class TBitmap;
class TCanvas;

class TppMetaBitmap : public TObject {
    VELMIRA_CLASS(TppMetaBitmap, TObject)

public:
    TppMetaBitmap() = default;

    // Paints the picture on a canvas already filled with BackgroundColor.
    virtual void Draw(TCanvas& aCanvas) = 0;

    // Sizes the bitmap to the picture, fills it and draws; nothing for none.
    void RenderBitmap(TBitmap* aBitmap);
    // A fresh picture of the class rendered into the bitmap.
    template <class T> static void RenderMetaBitmap(TBitmap* aBitmap)
    {
        T picture;
        picture.RenderBitmap(aBitmap);
    }

    TColor GetBackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor aValue) { FBackgroundColor = aValue; }
    int32_t GetHeight() const { return FHeight; }
    void SetHeight(int32_t aValue) { FHeight = aValue; }
    int32_t GetWidth() const { return FWidth; }
    void SetWidth(int32_t aValue) { FWidth = aValue; }

    // The rectangle from (X1, Y1) to (X2, Y2), both corners included, in
    // 96-dpi coordinates: filled in the colour, or framed in it.
    static void FillScaledRect(TCanvas& aCanvas, int32_t aX1, int32_t aY1, int32_t aX2, int32_t aY2,
                               TColor aColor);
    static void FrameScaledRect(TCanvas& aCanvas, int32_t aX1, int32_t aY1, int32_t aX2, int32_t aY2,
                                TColor aColor);
    // The text with its cell's corner a pixel left of and two above the
    // scaled point.
    static void TextOutScaled(TCanvas& aCanvas, int32_t aX, int32_t aY, const QString& aText);

private:
    TColor FBackgroundColor = clBlack;
    int32_t FHeight = 0;
    int32_t FWidth = 0;
};
