#pragma once
// Text at an angle. The unrotated text is measured at 2400 pixels per inch on
// an off-screen bitmap, so positions do not depend on the output device or
// the zoom; from that follow how the rotated text fills or grows its box and
// where its output starts for each alignment and quadrant. Lengths are
// thousandths of a millimetre, angles whole degrees counter-clockwise.

#include "platform/graphics/Region.h"
#include "platform/core/Classes.h"

#include <QString>

#include <cstdint>

class TCanvas;
class TFont;
class TppBorder;
class TppDrawText;

class TppRotatedText {
public:
    // Paints the text with a font turned by the angle, at (aX, aY), clipped
    // to aRect unless auto-sized; the canvas's font and brush are as before
    // afterwards.
    static void TextOutRotate(TCanvas& aCanvas, const TFont& aFont, const TRect& aRect, int32_t aX, int32_t aY,
                              int32_t aAngle, const QString& aText, bool aAutoSize);
    // Left/Top: the box's position; Right/Bottom: its width and height.
    static TRect CalcRotatedTextBounds(TCanvas* aCanvas, const QString& aText, const TFont& aFont, int32_t aLeft,
                                       int32_t aTop, int32_t aWidth, int32_t aHeight, int32_t aAngle,
                                       bool aAutoSize, TAlignment aAlignment, const TppBorder* aBorder);
    // Where the rotated output starts, relative to the box.
    static TPoint CalcRotatedOrigin(TCanvas* aCanvas, const QString& aText, const TFont& aFont, int32_t aWidth,
                                    int32_t aHeight, int32_t aAngle, bool aAutoSize, TAlignment aAlignment,
                                    const TppBorder* aBorder);
    // Where a grown or shrunk auto-sized box goes (true edges).
    static TRect AdjustAutoRect(const TppDrawText& aDrawText, int32_t aLeft, int32_t aTop, int32_t aWidth,
                                int32_t aHeight, int32_t aOriginalWidth, int32_t aOriginalHeight);
    // The output origin moved with its box.
    static TPoint AdjustRotatedText(const TPoint& aOrigin, const TppDrawText& aDrawText, int32_t aWidthChange,
                                    int32_t aHeightChange);
    // The unrotated extent of the text, thousandths of a millimetre.
    static TSize MeasureRotatedText(const QString& aText, const TFont& aFont, int32_t aAngle, TAlignment aAlignment);
};
