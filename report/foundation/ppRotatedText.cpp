/*
 * Works out how large a box a turned text needs and at which point its output has to start.
 * CalcRotatedTextBounds and CalcRotatedOrigin share two steps: MeasureRotatedText gives the flat
 * size, and CalcRotationGeometry turns it into run, rise and outer size. The bounds then shift the
 * box through GrowPosition, while the origin is picked by quadrant in OriginFromGeometry.
 * AdjustAutoRect and AdjustRotatedText measure nothing and work from sizes the caller already has.
 * No state is kept between calls, so bounds and origin agree only when both get the same text,
 * font, angle, auto-size flag and border.
 */
#include "report/foundation/ppRotatedText.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/TextDraw.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppUnits.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int32_t ppMeasureResolution = 2400;

int32_t Round(long double aValue)
{
    return ppRoundToInt32(aValue);
}

// Rounded to three decimals, as the geometry's trigonometry is.
double Round3(double aValue)
{
    // The cosine of 90 degrees comes out of floating point as about 6e-17; here it becomes exactly
    // 0, which the comparisons with 0 in CalcRotationGeometry rely on.
    return std::nearbyint(aValue * 1000.0) / 1000.0;
}

// How a text of a measured size lies in its box at an angle: run P and rise
// Q of the baseline, its length, the outer size and the box.
struct TRotationGeometry {
    // P and Q may be negative, depending on the quadrant and on which side limits the text. Their
    // readers square them or take the magnitude; the direction comes from the angle instead.
    double P = 0;
    double Q = 0;
    // HC and HS are the text height's vertical and horizontal shares: at 90 degrees a height of
    // 500 gives HC 0 and HS 500.
    double HC = 0;
    double HS = 0;
    double TW = 0;
    double BaseLine = 0;
    int32_t OuterWidth = 0;
    int32_t OuterHeight = 0;
    int32_t BoxWidth = 0;
    int32_t BoxHeight = 0;
    double CosRatio = 0;
    double SinRatio = 0;
};

void AddBorder(TRotationGeometry& aGeometry, const TppBorder* aBorder)
{
    if (!aBorder || !aBorder->GetVisible())
        return;
    const int32_t weight = aBorder->GetMMWeight();
    const TppBorderPositions& sides = aBorder->GetBorderPositions();
    // Each Contains counts as 0 or 1, so a weight of 350 with both left and right sides widens the
    // text by 700.
    aGeometry.OuterWidth += weight * (sides.Contains(bpLeft) + sides.Contains(bpRight));
    aGeometry.OuterHeight += weight * (sides.Contains(bpTop) + sides.Contains(bpBottom));
}

// With a vertical baseline the tangent has no value; the run is then 0 and
// the rise keeps what the box gives, so nothing divides by zero.
TRotationGeometry CalcRotationGeometry(int32_t aBoxWidth, int32_t aBoxHeight, const TSize& aText, int32_t aAngle,
                                       bool aAutoSize, const TppBorder* aBorder)
{
    const double radians = aAngle * std::numbers::pi / 180.0;
    const double cosA = Round3(std::cos(radians));
    const double sinA = Round3(std::sin(radians));
    const bool hasTan = cosA != 0;
    const double tanA = hasTan ? Round3(std::tan(radians)) : 0;
    // False for horizontal baselines, where the tangent is 0, and for vertical ones, where it has
    // no value; both would spoil the division by tanA.
    const bool slopes = hasTan && tanA != 0;

    TRotationGeometry g;
    g.TW = aText.cx;
    g.HC = aText.cy * cosA;
    g.HS = aText.cy * sinA;
    g.BoxWidth = aBoxWidth;
    g.BoxHeight = aBoxHeight;
    if (aAutoSize) {
        g.P = cosA * g.TW;
        g.Q = sinA * g.TW;
        g.BaseLine = g.TW;
    } else {
        const double BW = aBoxWidth;
        const double BH = aBoxHeight;
        // In a wide box the height limits the baseline first, and the width is checked afterwards.
        // For a box of 2500 by 2000, a text height of 500 and 30 degrees, HC is 433 and Q is 1567,
        // so P is about 2716.
        if (BH < BW) {
            g.Q = BH - std::fabs(g.HC);
            if (slopes) {
                g.P = g.Q / tanA;
            } else if (sinA != 0) {
                g.P = 0;
            } else {
                g.P = BW;
                g.Q = 0;
            }
            // Run and slanted height together overshoot the width, so the width decides instead.
            // In the example 2716 + 250 exceeds 2500; P becomes 2250 and Q 0.577 * 2250, about
            // 1298.
            if (Round(std::fabs(g.P) + std::fabs(g.HS)) > BW) {
                g.P = BW - std::fabs(g.HS);
                if (hasTan)
                    g.Q = tanA * g.P;
            }
        } else {
            // A box at least as high as wide is solved the other way round: the width sets the run
            // first, and the rise is cut back if it does not fit the height.
            if (hasTan) {
                g.P = BW - std::fabs(g.HS);
                g.Q = tanA * g.P;
            } else {
                g.P = 0;
                g.Q = BH;
            }
            if (Round(std::fabs(g.HC) + std::fabs(g.Q)) > BH) {
                g.Q = BH - std::fabs(g.HC);
                g.P = slopes ? g.Q / tanA : 0;
            }
        }
        g.BaseLine = Round(std::sqrt(g.P * g.P + g.Q * g.Q));
    }
    // The outer size is that of the upright rectangle around the turned text: 2000 by 500 at 90
    // degrees gives 500 by 2000.
    g.OuterWidth = Round(std::fabs(g.P) + std::fabs(g.HS));
    g.OuterHeight = Round(std::fabs(g.HC) + std::fabs(g.Q));
    // The border has to be added before the box takes over the outer size, or an auto-sized box
    // would leave no room for it. A fixed box keeps the caller's size.
    if (aAutoSize) {
        AddBorder(g, aBorder);
        g.BoxWidth = g.OuterWidth == 0 ? 1 : g.OuterWidth;
        g.BoxHeight = g.OuterHeight;
    }
    // A baseline of 0 cannot be divided by, so the box width stands in; if that is 0 too, both
    // ratios stay 0.
    if (g.BaseLine == 0)
        g.BaseLine = g.BoxWidth;
    if (g.BaseLine != 0) {
        g.CosRatio = std::fabs(g.P) / g.BaseLine;
        g.SinRatio = std::fabs(g.Q) / g.BaseLine;
    }
    return g;
}

// The box's new position for a change of size, by angle and alignment.
TPoint GrowPosition(int32_t aLeft, int32_t aTop, int32_t aDeltaWidth, int32_t aDeltaHeight, int32_t aAngle,
                    TAlignment aAlignment)
{
    if (aAlignment == taCenter)
        return {aLeft - aDeltaWidth / 2, aTop - aDeltaHeight / 2};
    const bool left = aAlignment == taLeftJustify;
    // The corner where the text is anchored stays put. At 1 to 90 degrees a left-aligned text
    // starts at the bottom left, so the box grows upward: a top of 5000 with 300 more height
    // becomes 4700.
    if (aAngle >= 1 && aAngle <= 90)
        return left ? TPoint{aLeft, aTop - aDeltaHeight} : TPoint{aLeft - aDeltaWidth, aTop};
    if (aAngle >= 91 && aAngle <= 180)
        return left ? TPoint{aLeft - aDeltaWidth, aTop - aDeltaHeight} : TPoint{aLeft, aTop};
    if (aAngle >= 181 && aAngle <= 270)
        return left ? TPoint{aLeft - aDeltaWidth, aTop} : TPoint{aLeft, aTop - aDeltaHeight};
    // Angle 0 lands here together with everything above 270 degrees.
    return left ? TPoint{aLeft, aTop} : TPoint{aLeft - aDeltaWidth, aTop - aDeltaHeight};
}

// Takes the corner where a left-aligned text starts in the quadrant, then moves it along the
// baseline by the unused length, half of it for centred text. With a fixed box 4000 wide, a text
// 1000 wide and angle 0, f is 4000 and h 1000, so right alignment moves X by 3000 and centring by
// 1500. In an auto-sized box the baseline is as long as the text, so nothing is left to move.
TPoint OriginFromGeometry(const TRotationGeometry& g, int32_t X0, int32_t Y0, int32_t aAngle, TAlignment aAlignment)
{
    const int32_t f = Round(std::fabs(g.P));
    const int32_t h = Round(g.TW * g.CosRatio);
    const int32_t m = Round(std::fabs(g.Q));
    const int32_t t = Round(g.TW * g.SinRatio);
    const int32_t e = Round(std::fabs(g.P) / 2);
    const int32_t gg = Round(g.TW * g.CosRatio / 2);
    const int32_t l = Round(std::fabs(g.Q) / 2);
    const int32_t o = Round(g.TW * g.SinRatio / 2);
    const int32_t D = Round(std::fabs(g.HC));
    const int32_t F = Round(std::fabs(g.HS));
    const int32_t BW = g.BoxWidth;
    const int32_t BH = g.BoxHeight;

    TPoint origin;
    TPoint centred;
    TPoint right;
    if (aAngle >= 0 && aAngle <= 90) {
        origin = {X0, BH + Y0 - D};
        centred = {e - gg, o - l};
        right = {f - h, t - m};
    } else if (aAngle >= 91 && aAngle <= 180) {
        origin = {BW + X0 - F, BH + Y0};
        centred = {gg - e, o - l};
        right = {h - f, t - m};
    } else if (aAngle >= 181 && aAngle <= 270) {
        origin = {BW + X0, Y0 + D};
        centred = {gg - e, l - o};
        right = {h - f, m - t};
    } else {
        origin = {X0 + F, Y0};
        centred = {e - gg, l - o};
        right = {f - h, m - t};
    }
    if (aAlignment == taCenter)
        return {origin.X + centred.X, origin.Y + centred.Y};
    if (aAlignment == taRightJustify)
        return {origin.X + right.X, origin.Y + right.Y};
    return origin;
}

} // namespace

TSize TppRotatedText::MeasureRotatedText(const QString& aText, const TFont& aFont, int32_t aAngle,
                                         TAlignment aAlignment)
{
    TBitmap bitmap(1, 1);
    TCanvas& canvas = *bitmap.GetCanvas();
    TFont font;
    font.Assign(const_cast<TFont*>(&aFont));
    // The size is read before the resolution changes and set again after it, so the text is
    // measured at its nominal size. All this happens on a copy; the caller's font stays as it is.
    const int32_t size = font.GetSize();
    font.SetPixelsPerInch(ppMeasureResolution);
    font.SetSize(size);
    canvas.SetFont(ppCreateRotatedFont(font, aAngle).get());
    // The canvas keeps its font at its own resolution: measure at ours.
    canvas.GetFont()->SetPixelsPerInch(ppMeasureResolution);
    canvas.GetFont()->SetSize(size);
    // Indexed by the alignment's value, so the order must match TAlignment: left, right, centre.
    static constexpr uint32_t alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    TRect rect;
    // DT_CALCRECT only fills in the rectangle and draws nothing; DT_NOPREFIX makes an ampersand
    // count as a character.
    DrawText(canvas, aText, rect, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | alignments[aAlignment]);
    return {ppToMMThousandthsPPI(static_cast<float>(rect.Width()), utPrinterPixels, ppMeasureResolution),
            ppToMMThousandthsPPI(static_cast<float>(rect.Height()), utPrinterPixels, ppMeasureResolution)};
}

void TppRotatedText::TextOutRotate(TCanvas& aCanvas, const TFont& aFont, const TRect& aRect, int32_t aX, int32_t aY,
                                   int32_t aAngle, const QString& aText, bool aAutoSize)
{
    ppTextOutRotated(aCanvas, aFont, aX, aY, aText, aAngle, aAutoSize ? nullptr : &aRect);
}

TRect TppRotatedText::CalcRotatedTextBounds(TCanvas*, const QString& aText, const TFont& aFont, int32_t aLeft,
                                            int32_t aTop, int32_t aWidth, int32_t aHeight, int32_t aAngle,
                                            bool aAutoSize, TAlignment aAlignment, const TppBorder* aBorder)
{
    const TSize text = MeasureRotatedText(aText, aFont, aAngle, aAlignment);
    const TRotationGeometry g = CalcRotationGeometry(aWidth, aHeight, text, aAngle, aAutoSize, aBorder);
    if (!aAutoSize)
        return {aLeft, aTop, g.BoxWidth, g.BoxHeight};
    const TPoint position =
        GrowPosition(aLeft, aTop, g.OuterWidth - aWidth, g.OuterHeight - aHeight, aAngle, aAlignment);
    return {position.X, position.Y, g.OuterWidth, g.OuterHeight};
}

TPoint TppRotatedText::CalcRotatedOrigin(TCanvas*, const QString& aText, const TFont& aFont, int32_t aWidth,
                                         int32_t aHeight, int32_t aAngle, bool aAutoSize, TAlignment aAlignment,
                                         const TppBorder* aBorder)
{
    const TSize text = MeasureRotatedText(aText, aFont, aAngle, aAlignment);
    const TRotationGeometry g = CalcRotationGeometry(aWidth, aHeight, text, aAngle, aAutoSize, aBorder);
    // An auto-sized origin is relative to the size passed in, so any difference from the computed
    // outer size is added; it is 0 when the caller passes current bounds.
    const int32_t X0 = aAutoSize ? aWidth - g.OuterWidth : 0;
    const int32_t Y0 = aAutoSize ? aHeight - g.OuterHeight : 0;
    return OriginFromGeometry(g, X0, Y0, aAngle, aAlignment);
}

TRect TppRotatedText::AdjustAutoRect(const TppDrawText& aDrawText, int32_t aLeft, int32_t aTop, int32_t aWidth,
                                     int32_t aHeight, int32_t aOriginalWidth, int32_t aOriginalHeight)
{
    const TPoint position = GrowPosition(aLeft, aTop, aWidth - aOriginalWidth, aHeight - aOriginalHeight,
                                         aDrawText.GetAngle(), aDrawText.GetAlignment());
    return {position.X, position.Y, position.X + aWidth, position.Y + aHeight};
}

TPoint TppRotatedText::AdjustRotatedText(const TPoint& aOrigin, const TppDrawText& aDrawText, int32_t aWidthChange,
                                         int32_t aHeightChange)
{
    // Centred text takes half of the change, left and right alignment the whole: at 45 degrees,
    // 200 wider and 100 higher moves a centred origin by -100 and +50.
    const int32_t c = aDrawText.GetAlignment() == taCenter ? 2 : 1;
    const int32_t sx = Round(static_cast<long double>(aWidthChange) / c);
    const int32_t sy = Round(static_cast<long double>(aHeightChange) / c);
    const int32_t angle = aDrawText.GetAngle();
    if (angle >= 1 && angle <= 90)
        return {aOrigin.X - sx, aOrigin.Y + sy};
    if (angle >= 91 && angle <= 180)
        return {aOrigin.X + sx, aOrigin.Y + sy};
    if (angle >= 181 && angle <= 270)
        return {aOrigin.X + sx, aOrigin.Y - sy};
    return {aOrigin.X - sx, aOrigin.Y - sy};
}
