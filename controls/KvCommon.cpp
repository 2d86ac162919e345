/*
 * Helpers that the controls share. The colour routines turn a colour into hue, saturation and
 * lightness, shift it and turn it back; the painters take their shades from them or from the
 * active style, draw rings side by side, and hand back the rectangle left inside so the next
 * border can start there. TKvRegIniFile opens an ini file or a registry key on first use and
 * passes reads and writes to it. TKvFrameController keeps a list of linked controls and pushes its
 * framing properties to them by name, holding back while an update count is above zero. Its Load
 * and Save go through a linked TKvRegIniFile.
 */
#include "controls/KvCommon.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/TextDraw.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/OSVersion.h"
#include "platform/rtl/Registry.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Controls.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

// A constant, so ScreenHasFullColor answers true and PaintGradientFrame goes on to paint.
const bool FullColorScreen = true;
TXPColorScheme XPColorScheme;

TXPColorScheme::operator uint8_t() const
{
    // The first conversion reads the desktop scheme and keeps it. Later ones return the kept
    // value, so a change of theme goes unnoticed here for as long as FValue stays filled.
    if (!FValue)
        FValue = ReadXPColorScheme();
    return *FValue;
}

namespace {

// Clamps to 0..255 after rounding. In the default rounding mode nearbyint takes halves to the even
// neighbour, so 126.5 gives 126 and 127.5 gives 128.
uint8_t RoundByte(double value)
{
    return static_cast<uint8_t>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

// Light, middle and dark of each desktop scheme.
constexpr TColor SchemeColors[3][3] = {
    {0x00FFEFE3, 0x00EABB99, 0x00BF7F57},
    {0x00EDFFFF, 0x0092C7B8, 0x0077A17F},
    {0x00FFF9F9, 0x00D0BCBD, 0x00B19F9F},
};

// The fixed scheme colours count only for gcsMSOffice with style services enabled. In the other
// cases the callers derive their colours from the system colours.
bool UseScheme(TKvGradientColorStyle style)
{
    return style == gcsMSOffice && StyleServices().Enabled();
}

const TColor* Scheme()
{
    // Reading XPColorScheme here goes through its conversion operator and may trigger the first
    // read of the scheme. The cap at 2 keeps the index inside the three rows.
    return SchemeColors[std::min<uint8_t>(XPColorScheme, 2)];
}

// A one-pixel ring in one colour.
void Ring(TCanvas& canvas, TRect& rect, TColor color, const TSides& sides, int32_t count = 1)
{
    // rect is input and output at once, so after the call it is the room inside the ring and the
    // next Ring continues from there.
    PaintBevelRings(canvas, rect, color, color, count, sides, rect);
}

// Moves in only the edges whose side is in the set. With left and top drawn and by = 2, {0, 0, 20,
// 10} becomes {2, 2, 20, 10}.
TRect Inset(const TRect& rect, const TSides& sides, int32_t by)
{
    return {rect.Left + (sides.Contains(sdLeft) ? by : 0), rect.Top + (sides.Contains(sdTop) ? by : 0),
            rect.Right - (sides.Contains(sdRight) ? by : 0), rect.Bottom - (sides.Contains(sdBottom) ? by : 0)};
}

// The two rings of a groove or a bump: ul and lr trade places at the
// corners the set leaves open.
void PaintEtchedSides(TCanvas& canvas, const TRect& r, TColor ul, TColor lr, const TSides& sides, TRect& out)
{
    const bool left = sides.Contains(sdLeft), top = sides.Contains(sdTop), right = sides.Contains(sdRight),
               bottom = sides.Contains(sdBottom);
    // The two frames drawn below are shifted by one pixel against each other and miss a few pixels
    // at the corners, which are set here first. For {0, 0, 10, 10} with all sides, neither frame
    // reaches (9, 0) or (0, 9), so both get lr. Where a neighbouring side is open, the pixel
    // instead lengthens the line that would stop one short of the edge.
    if (right)
        canvas.SetPixel(r.Right - 1, r.Top, lr);
    if (top && !right)
        canvas.SetPixel(r.Right - 1, r.Top, ul);
    if (bottom)
        canvas.SetPixel(r.Left, r.Bottom - 1, lr);
    if (left && !bottom)
        canvas.SetPixel(r.Left, r.Bottom - 1, ul);
    if (top && !left)
        canvas.SetPixel(r.Left, r.Top + 1, lr);
    if (left && !top)
        canvas.SetPixel(r.Left + 1, r.Top, lr);
    if (bottom && !right)
        canvas.SetPixel(r.Right - 1, r.Bottom - 2, ul);
    if (right && !bottom)
        canvas.SetPixel(r.Right - 2, r.Bottom - 1, ul);
    TRect ignored;
    // The lr frame goes first, so ul wins where they cross. For {0, 0, 10, 10} lr runs along 1 and
    // 9 and ul along 0 and 8, and pixel (8, 1) ends up ul.
    PaintSideLines(canvas, {r.Left + 1, r.Top + 1, r.Right, r.Bottom}, lr, lr, sides, ignored);
    PaintSideLines(canvas, {r.Left, r.Top, r.Right - 1, r.Bottom - 1}, ul, ul, sides, ignored);
    // The two frames together are two pixels thick, so the inset is worked out here and the
    // one-pixel results of the two calls are dropped.
    out = Inset(r, sides, 2);
}

void PaintTwoRings(TCanvas& canvas, const TRect& rect, TColor outerUL, TColor outerLR, TColor innerUL,
                   TColor innerLR, const TSides& sides, TRect& out)
{
    PaintBevelRings(canvas, rect, outerUL, outerLR, 1, sides, out);
    // The inner ring starts from what the outer one left in out, not from rect, so a caller may
    // pass the same rectangle for both.
    PaintBevelRings(canvas, out, innerUL, innerLR, 1, sides, out);
}

// Fills a polygon with the brush alone, then puts back the brush colour and
// a solid pen.
void FillGlyph(TCanvas& canvas, const std::vector<TPoint>& points, TColor color)
{
    const TColor oldBrush = canvas.GetBrush()->GetColor();
    canvas.GetBrush()->SetColor(color);
    canvas.GetPen()->SetStyle(psClear);
    canvas.Polygon(points);
    canvas.GetBrush()->SetColor(oldBrush);
    canvas.GetPen()->SetStyle(psSolid);
}

TPoint GlyphCentre(const TRect& r)
{
    const int32_t h = r.Bottom - r.Top;
    // An even height has no middle row, and the upper of the two candidates is taken: height 17
    // gives row 8, height 16 gives row 7.
    return {r.Left + (r.Right - r.Left) / 2, r.Top + h / 2 - (h % 2 == 0 ? 1 : 0)};
}

// The colour of the glyphs that would sample a style's picture, and of look 0.
TColor PlainGlyphColor(TCanvas& canvas)
{
    // Tests the brush that is on the canvas at the time of the call, so the caller must have set
    // the background colour as its brush before asking for a glyph.
    return ColorsAlike(canvas.GetBrush()->GetColor(), clBlack) ? cl3DDkShadow : clBlack;
}

}  // namespace

// --- Colours

THslValues ColorToHslValues(TColor color)
{
    // The usual formulas on 0..1 scaled by 240, kept as exact fractions of
    // the integer components, so a value exactly halfway rounds to even and
    // never by the noise of floating point.
    auto round = [](int64_t num, int64_t den) {
        // Integer division with the remainder compared against half. A saturation of 6 over 64 is
        // 1440 / 64 = 22.5 and stays at 22, while 2 over 64 is 480 / 64 = 7.5 and goes up to 8.
        // Both arguments must be non-negative and den above zero.
        int64_t q = num / den;
        const int64_t twice = 2 * (num % den);
        if (twice > den || (twice == den && q % 2 != 0))
            ++q;
        return static_cast<uint8_t>(std::min<int64_t>(q, 255));
    };
    // System colour constants are resolved to real components first, since the arithmetic below
    // needs red, green and blue.
    const TColor c = ColorToRGB(color);
    const int32_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    const int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b}), sum = mx + mn;
    THslValues v;
    v.L = round(240 * sum, 510);
    // A grey has neither hue nor saturation, so both keep the values a new THslValues starts with.
    // Returning here also keeps d, a divisor below, from being zero.
    if (mx == mn)
        return v;
    const int32_t d = mx - mn;
    // Saturation: d / (max + min) below half lightness, else d / (2 - max - min).
    v.S = round(240 * d, sum < 255 ? sum : 510 - sum);
    // Hue in sixths of the circle, times 240 / 6.
    int64_t h6 = r == mx ? g - b : g == mx ? 2 * d + b - r : 4 * d + r - g;
    // Negative only when red is the largest and blue exceeds green; one full turn of 6 * d brings
    // it back into the circle. RGB(255, 0, 128) gives -128 + 1530 = 1402, and 40 * 1402 / 255
    // rounds to hue 220.
    if (h6 < 0)
        h6 += 6 * d;
    v.H = round(40 * h6, d);
    return v;
}

uint8_t HueOfColor(TColor color)
{
    return ColorToHslValues(color).H;
}

TColor HslValuesToColor(uint8_t hue, uint8_t saturation, uint8_t lightness)
{
    // Hue runs over 239 here but over 240 in ColorToHslValues, so a round trip gives a near
    // colour, not always the same one. Pure blue has hue 160, which lands at 4.017 sextants and
    // comes back as RGB(4, 0, 255).
    const double h = hue / 239.0, s = saturation / 240.0, l = lightness / 240.0;
    const double m2 = l < 0.5 ? l * (1 + s) : l + s - l * s;
    // Lightness 0 makes m2 zero, and m2 is a divisor two lines on.
    if (m2 <= 0)
        return clBlack;
    const double m1 = 2 * l - m2;
    const double sv = (m2 - m1) / m2;
    const double h6 = h * 6;
    const int sextant = static_cast<int>(h6);
    const double f = h6 - sextant;
    const double v = m2 * sv * f;
    const double mid1 = m1 + v, mid2 = m2 - v;
    double r = m2, g = mid1, b = m1;
    // The largest component is m2 and the smallest m1; the third rises or falls between them with
    // f. The default branch serves sextant 0 and also sextant 6, which hues from 239 upward reach,
    // so the end of the circle joins up with red.
    switch (sextant) {
    case 1: r = mid2, g = m2, b = m1; break;
    case 2: r = m1, g = m2, b = mid1; break;
    case 3: r = m1, g = mid2, b = m2; break;
    case 4: r = mid1, g = m1, b = m2; break;
    case 5: r = m2, g = m1, b = mid2; break;
    default: break;
    }
    // Lightness or saturation above 240 can push a component past 1, and the cap turns that into
    // 255.
    auto byte = [](double x) { return RoundByte(std::min(x, 1.0) * 255); };
    return RGB(byte(r), byte(g), byte(b));
}

TColor DarkerColor(TColor color, uint8_t amount)
{
    const THslValues v = ColorToHslValues(color);
    // Stops at lightness 0, which is black, instead of wrapping round in the byte: a colour of
    // lightness 80 darkened by 100 gives 0.
    return HslValuesToColor(v.H, v.S, static_cast<uint8_t>(std::max(v.L - amount, 0)));
}

TColor LighterColor(TColor color, uint8_t amount)
{
    const THslValues v = ColorToHslValues(color);
    // The sum is capped at 255 so it fits the byte. From lightness 240 upward HslValuesToColor
    // gives white, so the steps beyond that make no further difference.
    return HslValuesToColor(v.H, v.S, static_cast<uint8_t>(std::min(v.L + amount, 255)));
}

// A negative amount darkens, a positive one lightens, each limited to 255 steps. Zero returns the
// argument untouched, so a system colour constant stays a constant, while the other two branches
// return resolved RGB.
TColor AdjustedColor(TColor color, int32_t amount)
{
    if (amount < 0)
        return DarkerColor(color, static_cast<uint8_t>(std::min(-amount, 255)));
    if (amount > 0)
        return LighterColor(color, static_cast<uint8_t>(std::min(amount, 255)));
    return color;
}

TColor MixColors(TColor a, TColor b, uint8_t weight)
{
    const TColor ca = ColorToRGB(a), cb = ColorToRGB(b);
    // The weight is the share of a: 255 gives a, 0 gives b, and 51 is one fifth, so a component of
    // 255 mixed with 0 becomes 51.
    const float x = weight / 255.0f;
    auto mix = [x](uint8_t p, uint8_t q) { return RoundByte(double(p) * x + (1 - double(x)) * q); };
    return RGB(mix(GetRValue(ca), GetRValue(cb)), mix(GetGValue(ca), GetGValue(cb)), mix(GetBValue(ca), GetBValue(cb)));
}

TColor XorColors(TColor a, TColor b)
{
    // Works on resolved components and keeps the low 24 bits. With clWhite as one side the result
    // is the inverted colour, which PaintDottedRect relies on.
    return (ColorToRGB(a) ^ ColorToRGB(b)) & 0x00FFFFFF;
}

bool ColorsAlike(TColor a, TColor b)
{
    const THslValues x = ColorToHslValues(a), y = ColorToHslValues(b);
    // Both differences must be small, and saturation is not compared. Between greys lightness
    // decides: a grey of 63 has lightness 59 and is alike to black, a grey of 64 has lightness 60
    // and is not.
    return std::abs(x.H - y.H) < 20 && std::abs(x.L - y.L) < 60;
}

TColor OppositeHueColor(TColor color, uint8_t lightness)
{
    const uint8_t h = HueOfColor(color);
    // Half the circle is 120 steps. Adding below 120 and subtracting from there on keeps the
    // result within the circle: hue 40 gives 160, hue 200 gives 80. The saturation of the argument
    // is replaced by the full 240.
    return HslValuesToColor(static_cast<uint8_t>(h < 120 ? h + 120 : h - 120), 240, lightness);
}

uint8_t ReadXPColorScheme()
{
    QString fileName, colorName, sizeName;
    // The result is a row of SchemeColors. Without a theme name, or with a colour name other than
    // the two tested below, row 0 is used.
    if (!StyleServices().GetCurrentThemeName(fileName, colorName, sizeName))
        return 0;
    const QString name = colorName.toUpper();
    if (name == QStringLiteral("HOMESTEAD"))
        return 1;
    return name == QStringLiteral("METALLIC") ? 2 : 0;
}

TGradientColors SchemeGradientColors(TKvGradientColorStyle style)
{
    // Light and middle of the scheme. The fallback pairs the window colour with the button face
    // ten lightness steps darker.
    if (UseScheme(style))
        return {Scheme()[0], Scheme()[1]};
    return {StyledSystemColor(clWindow), DarkerColor(StyledSystemColor(clBtnFace), 10)};
}

TColor SchemeFrameColor(TKvGradientColorStyle style)
{
    return UseScheme(style) ? Scheme()[2] : LighterColor(StyledSystemColor(clBtnShadow), 30);
}

TBarColors SchemeBarColors(TKvGradientColorStyle style)
{
    // The bar is lightest in its second colour, in the scheme as in the fallback, where the two
    // outer colours are the button face darkened by 20 and by 40.
    if (UseScheme(style))
        return {Scheme()[1], Scheme()[0], Scheme()[1]};
    const TColor face = StyledSystemColor(clBtnFace);
    return {DarkerColor(face, 20), StyledSystemColor(clWindow), DarkerColor(face, 40)};
}

bool ScreenHasFullColor()
{
    return FullColorScreen;
}

bool UsingSystemStyle()
{
    return StyleServices().IsSystemStyle();
}

TColor StyledSystemColor(TColor color)
{
    // Under the system style the constant itself comes back unresolved, so code that does
    // arithmetic on the result has to go through ColorToRGB, as the HSL routines do.
    return UsingSystemStyle() ? color : StyleServices().GetSystemColor(color);
}

// The system style has no colours of its own: callers take their own then.
TColor StyledElementColor(TStyleColor color)
{
    return UsingSystemStyle() ? clNone : StyleServices().GetStyleColor(color);
}

TColor StyledFontColor(TStyleFont font)
{
    return UsingSystemStyle() ? clNone : StyleServices().GetStyleFontColor(font);
}

// --- Painters

void PaintSideLines(TCanvas& canvas, const TRect& rect, TColor upperLeft, TColor lowerRight, const TSides& sides,
                    TRect& out)
{
    // Copied because callers pass the same rectangle as rect and out.
    const TRect r = rect;
    // clNone leaves this pair of lines out, but the inset at the end still counts their sides.
    if (upperLeft != clNone) {
        canvas.GetPen()->SetColor(upperLeft);
        if (sides.Contains(sdLeft)) {
            canvas.MoveTo(r.Left, r.Top);
            canvas.LineTo(r.Left, r.Bottom);
        }
        if (sides.Contains(sdTop)) {
            canvas.MoveTo(r.Left, r.Top);
            canvas.LineTo(r.Right, r.Top);
        }
    }
    if (lowerRight != clNone) {
        canvas.GetPen()->SetColor(lowerRight);
        // Drawn after the upper-left pair, so the corners they share take the lowerRight colour:
        // for {0, 0, 10, 10} pixel (9, 0) is painted by the top line and then again by the right
        // one. LineTo stops before its end point, which is why the lines run to the exclusive
        // Right and Bottom.
        if (sides.Contains(sdRight)) {
            canvas.MoveTo(r.Right - 1, r.Top);
            canvas.LineTo(r.Right - 1, r.Bottom);
        }
        if (sides.Contains(sdBottom)) {
            canvas.MoveTo(r.Left, r.Bottom - 1);
            canvas.LineTo(r.Right, r.Bottom - 1);
        }
    }
    out = Inset(r, sides, 1);
}

void PaintBevelRings(TCanvas& canvas, const TRect& rect, TColor upperLeft, TColor lowerRight, int32_t count,
                     const TSides& sides, TRect& out)
{
    canvas.GetPen()->SetWidth(1);
    // Each pass draws inside what the one before left, and a count of 0 gives rect back unchanged.
    out = rect;
    for (int32_t i = 0; i < count; ++i)
        PaintSideLines(canvas, out, upperLeft, lowerRight, sides, out);
}

void Paint3DBorderSides(TCanvas& canvas, const TRect& rect, bool lowered, const TSides& sides, TRect& out)
{
    auto s = StyledSystemColor;
    // Raised has cl3DLight outside and clBtnHighlight inside on the upper left. A push button that
    // is up has these two the other way round, so the two borders cannot stand in for each other.
    if (lowered)
        PaintTwoRings(canvas, rect, s(clBtnShadow), s(clBtnHighlight), s(cl3DDkShadow), s(cl3DLight), sides, out);
    else
        PaintTwoRings(canvas, rect, s(cl3DLight), s(cl3DDkShadow), s(clBtnHighlight), s(clBtnShadow), sides, out);
}

void PaintPushButtonBorder(TCanvas& canvas, const TRect& rect, bool down, TRect& out)
{
    PaintPushButtonBorderSides(canvas, rect, down, AllSides, out);
}

void PaintPushButtonBorderSides(TCanvas& canvas, const TRect& rect, bool down, const TSides& sides, TRect& out)
{
    const bool system = UsingSystemStyle();
    auto s = [system](TColor c) { return system ? c : StyledSystemColor(c); };
    // Down, the four sides of a ring share one colour, so nothing looks lit from above. The outer
    // ring is then clBtnText under the system style and the style's cl3DDkShadow under another.
    if (!down)
        PaintTwoRings(canvas, rect, s(clBtnHighlight), s(cl3DDkShadow), s(cl3DLight), s(clBtnShadow), sides, out);
    else if (system)
        PaintTwoRings(canvas, rect, clBtnText, clBtnText, clBtnShadow, clBtnShadow, sides, out);
    else
        PaintTwoRings(canvas, rect, s(cl3DDkShadow), s(cl3DDkShadow), s(clBtnShadow), s(clBtnShadow), sides, out);
}

void PaintFaceButtonBorder(TCanvas& canvas, const TRect& rect, TColor face, bool down, TRect& out)
{
    PaintFaceButtonBorderSides(canvas, rect, face, down, AllSides, out);
}

void PaintFaceButtonBorderSides(TCanvas& canvas, const TRect& rect, TColor face, bool down, const TSides& sides,
                                TRect& out)
{
    // Shades are lightness steps away from the face and stop at black or white, so on a very dark
    // or very light face neighbouring rings can come out in the same colour.
    if (down)
        PaintTwoRings(canvas, rect, DarkerColor(face, 100), DarkerColor(face, 100), DarkerColor(face, 50),
                      DarkerColor(face, 50), sides, out);
    else
        PaintTwoRings(canvas, rect, LighterColor(face, 100), DarkerColor(face, 100), LighterColor(face, 40),
                      DarkerColor(face, 50), sides, out);
}

void PaintFrameStyle(TCanvas& canvas, const TRect& rect, TFrameStyle style, TRect& out)
{
    PaintFrameStyleSides(canvas, rect, style, AllSides, out);
}

void PaintFrameStyleSides(TCanvas& canvas, const TRect& rect, TFrameStyle style, const TSides& sides, TRect& out)
{
    // Upper-left and lower-right of the table-driven styles.
    auto pair = [](TColor ul, TColor lr) { return std::pair{StyledSystemColor(ul), StyledSystemColor(lr)}; };
    // Set before the switch, so the styles that draw nothing still hand back a valid rectangle,
    // the whole of rect.
    out = rect;
    switch (style) {
    case fsFlat: {
        const auto [ul, lr] = pair(cl3DDkShadow, cl3DDkShadow);
        PaintBevelRings(canvas, rect, ul, lr, 1, sides, out);
        break;
    }
    case fsStatus: {
        const auto [ul, lr] = pair(clBtnShadow, clBtnHighlight);
        PaintBevelRings(canvas, rect, ul, lr, 1, sides, out);
        break;
    }
    case fsPopup: {
        const auto [ul, lr] = pair(clBtnHighlight, clBtnShadow);
        PaintBevelRings(canvas, rect, ul, lr, 1, sides, out);
        break;
    }
    case fsFlatBold: {
        const auto [ul, lr] = pair(clBtnShadow, clBtnShadow);
        PaintBevelRings(canvas, rect, ul, lr, 2, sides, out);
        break;
    }
    // Groove and bump are the same two frames with shadow and highlight swapped.
    case fsGroove: {
        const auto [ul, lr] = pair(clBtnShadow, clBtnHighlight);
        PaintEtchedSides(canvas, rect, ul, lr, sides, out);
        break;
    }
    case fsBump: {
        const auto [ul, lr] = pair(clBtnHighlight, clBtnShadow);
        PaintEtchedSides(canvas, rect, ul, lr, sides, out);
        break;
    }
    case fsLowered:
    case fsRaised:
        Paint3DBorderSides(canvas, rect, style == fsLowered, sides, out);
        break;
    case fsButtonDown:
    case fsButtonUp:
        PaintPushButtonBorderSides(canvas, rect, style == fsButtonDown, sides, out);
        break;
    // Neither draws here. PaintPanelBorders has its own case for fsFlatRounded because the rounded
    // corners need the colours behind them.
    case fsNone:
    case fsFlatRounded:
        break;
    }
}

void PaintTintedFrameStyle(TCanvas& canvas, const TRect& rect, TColor face, TFrameStyle style, TRect& out)
{
    PaintTintedFrameStyleSides(canvas, rect, face, style, AllSides, out);
}

void PaintTintedFrameStyleSides(TCanvas& canvas, const TRect& rect, TColor face, TFrameStyle style,
                                const TSides& sides, TRect& out)
{
    // The tinted counterpart of PaintFrameStyleSides: the same shapes, with steps of 50 and 100
    // from the face instead of the system shadow and highlight. A change to the shape of a style
    // belongs in both switches.
    auto D = [face](uint8_t n) { return DarkerColor(face, n); };
    auto L = [face](uint8_t n) { return LighterColor(face, n); };
    out = rect;
    switch (style) {
    case fsFlat: PaintBevelRings(canvas, rect, D(50), D(50), 1, sides, out); break;
    case fsGroove: PaintEtchedSides(canvas, rect, D(50), L(100), sides, out); break;
    case fsBump: PaintEtchedSides(canvas, rect, L(100), D(50), sides, out); break;
    case fsLowered: PaintTwoRings(canvas, rect, D(50), L(100), D(100), L(50), sides, out); break;
    case fsRaised: PaintTwoRings(canvas, rect, L(50), D(100), L(100), D(50), sides, out); break;
    case fsButtonDown:
    case fsButtonUp: PaintFaceButtonBorderSides(canvas, rect, face, style == fsButtonDown, sides, out); break;
    case fsStatus: PaintBevelRings(canvas, rect, D(50), L(100), 1, sides, out); break;
    case fsPopup: PaintBevelRings(canvas, rect, L(100), D(50), 1, sides, out); break;
    case fsFlatBold: PaintBevelRings(canvas, rect, D(50), D(50), 2, sides, out); break;
    case fsNone:
    case fsFlatRounded: break;
    }
}

void PaintDottedRect(TCanvas& canvas, const TRect& rect, TColor color, TRect& out)
{
    const TRect& r = rect;
    // A set, so a pixel two sides share is inverted once, not twice.
    std::set<std::pair<int32_t, int32_t>> dots;
    // Starts one pixel below the corner and takes every second pixel. For {0, 0, 6, 6} that is 1,
    // 3 and 5 on each side, and (5, 5) turns up on both the right and the bottom side.
    for (int32_t y = r.Top + 1; y < r.Bottom; y += 2) {
        dots.insert({r.Left, y});
        dots.insert({r.Right - 1, y});
    }
    for (int32_t x = r.Left + 1; x < r.Right; x += 2) {
        dots.insert({x, r.Top});
        dots.insert({x, r.Bottom - 1});
    }
    // clNone asks for inversion: each pixel is read back and XORed with white, so drawing the same
    // rectangle again restores the background. Another colour is simply set.
    for (const auto& [x, y] : dots)
        canvas.SetPixel(x, y, color == clNone ? XorColors(canvas.GetPixel(x, y), clWhite) : color);
    out = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
}

void PaintRoundedSides(TCanvas& canvas, const TRect& rect, TColor color, const TSides& sides, TRect& out)
{
    const TRect r = rect;
    const bool left = sides.Contains(sdLeft), top = sides.Contains(sdTop), right = sides.Contains(sdRight),
               bottom = sides.Contains(sdBottom);
    canvas.GetPen()->SetColor(color);
    auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    // A line stops two pixels short of a corner only when the side it would meet there is drawn as
    // well; towards an open side it runs to the edge.
    const int32_t y1 = r.Top + (top ? 2 : 0), y2 = r.Bottom - (bottom ? 2 : 0);
    const int32_t x1 = r.Left + (left ? 2 : 0), x2 = r.Right - (right ? 2 : 0);
    if (left)
        line(r.Left, y1, r.Left, y2);
    if (right)
        line(r.Right - 1, y1, r.Right - 1, y2);
    if (top)
        line(x1, r.Top, x2, r.Top);
    if (bottom)
        line(x1, r.Bottom - 1, x2, r.Bottom - 1);
    // One diagonal pixel joins two neighbouring sides. For {0, 0, 10, 10} the top line covers x 2
    // to 7, the left line y 2 to 7, and (1, 1) links them.
    if (left && top)
        canvas.SetPixel(r.Left + 1, r.Top + 1, color);
    if (right && top)
        canvas.SetPixel(r.Right - 2, r.Top + 1, color);
    if (right && bottom)
        canvas.SetPixel(r.Right - 2, r.Bottom - 2, color);
    if (left && bottom)
        canvas.SetPixel(r.Left + 1, r.Bottom - 2, color);
    out = Inset(r, sides, 2);
}

void PaintPanelBorders(TCanvas& canvas, const TRect& bounds, TFrameStyleEx outer, TFrameStyleEx inner,
                       int32_t borderWidth, const TSides& sides, int32_t bevelWidth, const TPanelBorderColors& colors,
                       bool transparent, TRect& out)
{
    const TColor flat = AdjustedColor(colors.Flat, colors.FlatAdjustment);
    // Tells whether anything lies between the outer border and the panel's face, which decides the
    // colour the rounded outer border has to meet on its inside.
    const bool banded = borderWidth > 0 || inner != fsNone;
    // The running rectangle: the lambda shrinks it by reference, so the outer border, the band and
    // the inner border nest in the order of the calls below.
    TRect r = bounds;
    // One border, outer or inner: the rounded style differs between them.
    auto border = [&](TFrameStyleEx style, bool isOuter) {
        switch (style) {
        case fsFlat: Ring(canvas, r, flat, sides); break;
        case fsFlatBold: Ring(canvas, r, flat, sides, 2); break;
        case fsFlatRounded: {
            // Kept because the rings below move r inward, while the rounded outline has to go over
            // the same two pixels again.
            const TRect start = r;
            if (isOuter && !transparent) {
                // The rounded outline leaves its corners open. The first ring puts the parent's
                // colour there, the second the colour that follows inside, the band's or the
                // panel's own.
                Ring(canvas, r, colors.ParentColor, sides);
                Ring(canvas, r, banded ? colors.Border : colors.Color, sides);
            } else if (isOuter && banded) {
                TRect inside{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
                Ring(canvas, inside, colors.Border, sides);
            } else if (!isOuter) {
                // An inner border sits inside the band, so its corners show the band's colour. The
                // second ring in the panel's colour is left out when transparent, as the parent
                // has to show through there.
                Ring(canvas, r, colors.Border, sides);
                if (!transparent)
                    Ring(canvas, r, colors.Color, sides);
            }
            // Sets r to start moved in by two on the drawn sides, so r ends up the same whichever
            // of the rings above were painted.
            PaintRoundedSides(canvas, start, flat, sides, r);
            break;
        }
        // bevelWidth applies to this style and the next one; the flat styles and those under
        // default have a fixed thickness.
        case fsStatus: PaintBevelRings(canvas, r, colors.Shadow, colors.Highlight, bevelWidth, sides, r); break;
        case fsPopup: PaintBevelRings(canvas, r, colors.Highlight, colors.Shadow, bevelWidth, sides, r); break;
        default: PaintFrameStyleSides(canvas, r, style, sides, r); break;
        }
    };
    border(outer, true);
    if (borderWidth > 0)
        Ring(canvas, r, colors.Border, sides, borderWidth);
    border(inner, false);
    out = r;
}

void PaintArrowGlyph(TCanvas& canvas, const TRect& rect, int32_t look, int32_t direction, bool enabled)
{
    // A disabled arrow takes the shadow colour in every look; the look affects the colour only
    // when enabled.
    TColor color = StyledSystemColor(clBtnShadow);
    if (enabled)
        color = look == 3 ? StyledFontColor(sfButtonTextNormal) : PlainGlyphColor(canvas);
    const TPoint m = GlyphCentre(rect);
    std::vector<TPoint> p;
    if (look == 1) {
        // Moves the centre for each direction before the chevron is laid out around it. Only the
        // low two bits of direction count: 0 points up, 1 down, 2 left, 3 right.
        static const int32_t dx[4] = {0, 0, -1, -3}, dy[4] = {4, 2, 0, 0};
        const int32_t a = m.X + dx[direction & 3], c = m.Y + dy[direction & 3];
        switch (direction & 3) {
        case 0: p = {{a, c - 5}, {a + 4, c}, {a + 1, c}, {a, c - 2}, {a - 1, c}, {a - 4, c}}; break;
        case 1: p = {{a, c}, {a - 3, c - 4}, {a, c - 4}, {a, c - 3}, {a + 1, c - 4}, {a + 4, c - 4}}; break;
        case 2: p = {{a, c}, {a + 4, c - 4}, {a + 4, c - 1}, {a + 3, c}, {a + 4, c + 1}, {a + 4, c + 4}}; break;
        default: p = {{a + 4, c}, {a, c + 4}, {a, c + 1}, {a + 1, c}, {a, c - 1}, {a, c - 4}}; break;
        }
    } else {
        const bool vertical = (direction & 3) < 2;
        // Shifts the solid triangles so they sit about the centre. With the centre at (10, 10),
        // look 0 and direction 0, d is 11, the tip is at (10, 6) and the base runs from (6, 11) to
        // (14, 11).
        const int32_t a = vertical ? m.X : m.X - 2, d = vertical ? m.Y + 1 : m.Y;
        if (look == 0) {
            switch (direction & 3) {
            case 0: p = {{a, d - 5}, {a + 4, d}, {a - 4, d}}; break;
            case 1: p = {{a, d + 1}, {a - 3, d - 3}, {a + 4, d - 3}}; break;
            case 2: p = {{a, d}, {a + 4, d - 4}, {a + 4, d + 4}}; break;
            default: p = {{a + 4, d}, {a, d + 4}, {a, d - 4}}; break;
            }
        } else {
            // Reached by the looks other than 0 and 1: the same triangles, one step smaller.
            switch (direction & 3) {
            case 0: p = {{a, d - 3}, {a + 3, d + 1}, {a - 3, d + 1}}; break;
            case 1: p = {{a, d}, {a - 2, d - 3}, {a + 3, d - 3}}; break;
            case 2: p = {{a + 1, d}, {a + 4, d - 3}, {a + 4, d + 3}}; break;
            default: p = {{a + 3, d}, {a, d + 3}, {a, d - 3}}; break;
            }
        }
    }
    FillGlyph(canvas, p, color);
}

void PaintCrossGlyph(TCanvas& canvas, const TRect& rect, TColor color)
{
    const TPoint m = GlyphCentre(rect);
    const int32_t x = m.X, y = m.Y;
    // Either measure being short is enough to choose the small cross, so a wide but low button
    // does not get a glyph that fills its height.
    if (rect.Bottom - rect.Top <= 10 || rect.Right - rect.Left < 9)
        FillGlyph(canvas,
                  {{x, y - 1}, {x + 1, y - 2}, {x + 3, y - 2}, {x + 1, y}, {x + 3, y + 3}, {x + 1, y + 2}, {x, y + 1},
                   {x - 3, y + 3}, {x - 3, y + 2}, {x - 1, y}, {x - 3, y - 2}, {x - 1, y - 2}, {x - 1, y - 1}},
                  color);
    else
        FillGlyph(canvas,
                  {{x, y - 1}, {x + 2, y - 3}, {x + 5, y - 3}, {x + 2, y}, {x + 5, y + 4}, {x + 2, y + 3}, {x, y + 1},
                   {x - 2, y + 4}, {x - 4, y + 3}, {x - 1, y}, {x - 4, y - 3}, {x - 1, y - 3}},
                  color);
}

void PaintCloseGlyph(TCanvas& canvas, const TRect& rect, int32_t look, bool enabled)
{
    // Look 3 takes the style's button text colours, and looks 0 to 2 turn to the shadow colour
    // when disabled. A look outside 0..3 stays black even when disabled.
    TColor color = clBlack;
    if (look == 3)
        color = StyledFontColor(enabled ? sfButtonTextNormal : sfButtonTextDisabled);
    else if (look >= 0 && look <= 2 && !enabled)
        color = clBtnShadow;
    PaintCrossGlyph(canvas, rect, color);
}

void PaintGradientFrame(TCanvas& canvas, const TRect& rect, TGradientDirection direction, TColor startColor,
                        TColor stopColor)
{
    if (!FullColorScreen)
        return;
    // The gradient covers the whole rectangle, but with the inside cut out of the clip region only
    // a two-pixel frame is painted. Restoring the saved state lifts the clip again; without that,
    // later drawing inside the frame would vanish.
    const int32_t saved = canvas.SaveDC();
    canvas.ExcludeClipRect({rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2});
    FillGradient(canvas, rect, direction, startColor, stopColor, 1);
    canvas.RestoreDC(saved);
}

void PaintCutCornerFrame(TCanvas& canvas, const TRect& r, TColor color)
{
    canvas.GetPen()->SetColor(color);
    // Each line begins one pixel after its corner and ends one before the next. For {0, 0, 10, 10}
    // the left line covers y 1 to 8, and the four corner pixels keep what was under them.
    const TPoint lines[4][2] = {{{r.Left, r.Top + 1}, {r.Left, r.Bottom - 1}},
                                {{r.Left + 1, r.Top}, {r.Right - 1, r.Top}},
                                {{r.Right - 1, r.Top + 1}, {r.Right - 1, r.Bottom - 1}},
                                {{r.Left + 1, r.Bottom - 1}, {r.Right - 1, r.Bottom - 1}}};
    for (const auto& line : lines) {
        canvas.MoveTo(line[0].X, line[0].Y);
        canvas.LineTo(line[1].X, line[1].Y);
    }
}

// --- Other routines

std::unique_ptr<TFont> CreateAngledFont(const TFont& font, int32_t angle)
{
    auto angled = std::make_unique<TFont>();
    angled->Assign(const_cast<TFont*>(&font));
    // Orientation is in tenths of a degree, and whole turns are dropped first: 450 becomes 90 and
    // then 900. The sign survives, so -90 gives -900. The caller owns the new font.
    angled->SetOrientation(angle % 360 * 10);
    return angled;
}

bool FontIsTrueType(const TFont& font)
{
    // The one-pixel bitmap serves only to provide a canvas on which the font can be measured, so
    // no window is needed.
    TBitmap screen(1, 1);
    TCanvas& dc = *screen.GetCanvas();
    dc.GetFont()->Assign(const_cast<TFont*>(&font));
    return (dc.GetTextMetrics().tmPitchAndFamily & TMPF_TRUETYPE) != 0;
}

QString StripAccelerators(const QString& caption)
{
    QString result;
    result.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A lone & is dropped, a doubled one leaves a single &, and an & at the very end has
        // nothing to mark and is kept. "&Save && Exit" becomes "Save & Exit".
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            if (caption[i + 1] == u'&') {
                result += u'&';
                ++i;
            }
            continue;
        }
        result += caption[i];
    }
    return result;
}

int32_t DrawTextOnCanvas(TCanvas& canvas, const QString& text, TRect& rect, uint32_t flags)
{
    return DrawText(canvas, text, rect, flags);
}

bool WindowsAtLeast(int32_t index)
{
    // Each index sets a minimum, and from 4 upward the NT platform is required too. Version 5.0
    // meets index 4 but not 5, 5.1 meets 5 but not 6, 5.2 meets 6 but not 7, and 6.0 meets 7. An
    // index outside 0..8 is answered with false.
    const TOSVersionInfo& v = OSVersion();
    const uint32_t major = v.Major, minor = v.Minor;
    const bool nt = v.NtPlatform;
    switch (index) {
    case 0: return major >= 4;
    case 1: return nt && major > 3;
    case 2: return major >= 4 && minor >= 10;
    case 3: return (major >= 4 && minor >= 90) || major > 4;
    case 4: return nt && major > 4;
    case 5: return nt && ((major == 5 && minor > 0) || major > 5);
    case 6: return nt && ((major > 4 && minor > 1) || major > 5);
    case 7: return nt && major > 5;
    case 8: return nt && major > 5 && minor > 0;
    default: return false;
    }
}

void InvalidateTransparentChildren(TWinControl* container)
{
    for (int32_t i = 0; i < container->GetControlCount(); ++i) {
        TControl* child = container->GetControl(i);
        // Looks the property up by name at run time, so a child of whatever class counts if it
        // publishes Transparent and has it on. Only direct children are visited, and container
        // must not be null.
        const TPropInfo* prop = GetPropInfo(child, QStringLiteral("Transparent"));
        if (prop && GetOrdProp(child, prop) == 1)
            child->Invalidate();
    }
}

uint32_t AlignmentFlags(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    default: return DT_LEFT;
    }
}

uint32_t WordWrapFlags(bool wordWrap)
{
    return wordWrap ? DT_WORDBREAK : 0;
}

// ===========================================================================
// Settings store

VELMIRA_CLASS_INFO(TKvRegIniFile, table)
{
    using R = TKvRegIniFile;
    table.Property("FileEncoding", &R::GetFileEncoding, &R::SetFileEncoding).Default(feDefault);
    table.Property("Path", &R::GetPath, &R::SetPath);
    table.Property("PathType", &R::GetPathType, &R::SetPathType).Default(ptIniFile);
    table.Property("RegKey", &R::GetRegKey, &R::SetRegKey).Default(hkeyCurrentUser);
    table.Property("RegAccess", &R::GetRegAccess, &R::SetRegAccess).Default(TKvRegAccess{keyAllAccess});
    table.Property("SpecialFolder", &R::GetSpecialFolder, &R::SetSpecialFolder).Default(sfNone);
}

TKvRegIniFile::TKvRegIniFile(TComponent* owner) : TComponent(owner) {}

TKvRegIniFile::~TKvRegIniFile() = default;

namespace {

// A path's folder part and file part, "\" and "/" both separating.
QString Slashed(const QString& path)
{
    // Works on a copy and only turns backslashes into slashes; splitting the path is left to the
    // callers.
    QString s = path;
    s.replace(u'\\', u'/');
    return s;
}

QString SpecialFolderPath(TKvSpecialFolder folder)
{
    switch (folder) {
    case sfUserAppDataRoaming: return GetSpecialFolderPath(sfAppData);
    case sfUserAppDataLocal: return GetSpecialFolderPath(sfLocalAppData);
    case sfUserDocuments: return GetSpecialFolderPath(sfMyDocuments);
    case sfProgramData: return GetSpecialFolderPath(sfCommonAppData);
    case sfNone: break;
    }
    // The empty result for sfNone tells ResolveIniPath to fall back to its rules for a plain path.
    return {};
}

}  // namespace

QString TKvRegIniFile::ResolveIniPath() const
{
    QString p = Slashed(FPath);
    const QString exe = ParamStr0();
    // The folder part of Path is kept below the special folder and the extension becomes .ini:
    // "App\Main.cfg" ends up as App/Main.ini there, and an empty Path takes the program's file
    // name. If the folder is unknown or cannot be created, p stays as it was and the plain rules
    // below decide.
    if (FSpecialFolder != sfNone) {
        QString folder = SpecialFolderPath(FSpecialFolder);
        if (!folder.isEmpty()) {
            folder += u'/' + ExtractFilePath(p);
            if (ForceDirectories(folder)) {
                if (!folder.endsWith(u'/'))
                    folder += u'/';
                p = folder + ChangeFileExt(ExtractFileName(p.isEmpty() ? exe : p), QStringLiteral(".ini"));
            }
        }
    }
    // A bare file name is placed in the program's folder and given the extension .ini. A path that
    // names a folder is returned below with its own extension.
    if (!p.isEmpty() && ExtractFilePath(p).isEmpty())
        return ProgramPath() + ChangeFileExt(p, QStringLiteral(".ini"));
    if (p.isEmpty())
        return ChangeFileExt(exe, QStringLiteral(".ini"));
    return p;
}

QString TKvRegIniFile::ResolveRegistryPath(QString& keyPath) const
{
    keyPath = FPath;
    if (keyPath.isEmpty()) {
        // Falls back from the application's title to the program's file name without extension, so
        // the default key has a name even before there is an Application object.
        QString title = Application() ? Application()->GetTitle() : QString();
        if (title.isEmpty())
            title = ChangeFileExt(ExtractFileName(ParamStr0()), QString());
        keyPath = QStringLiteral("\\Software\\Temp\\") + title;
    }
    // The root key travels as the name of its enumeration value, joined with the key path. keyPath
    // itself comes back without the root, and Store puts it into FPath.
    return RegistryKeyFileName(GetEnumName(FRegKey), keyPath);
}

TIniFile& TKvRegIniFile::Store()
{
    // The open store is reused until FRefreshStorage asks for a new one. The reference returned is
    // good only until the next rebuild, so it should not be kept across a change of settings.
    if (!FRefreshStorage && FIni)
        return *FIni;
    // The old store is released before the new one is built. Should building fail with an
    // exception, FIni stays empty and the next call tries again.
    FIni.reset();
    QString path;
    if (FPathType == ptRegistry) {
        FIni = std::make_unique<TRegistryIniFile>(ResolveRegistryPath(path));
    } else {
        path = ResolveIniPath();
        FIni = std::make_unique<TIniFile>(path);
    }
    FIni->SetEncoding(FFileEncoding == feUTF8 ? ieUtf8 : FFileEncoding == feUnicode ? ieUtf16 : ieDefault);
    // Path reads back as the resolved location from now on, for instance the full name of the
    // default ini file where it was empty before. The flag is cleared last, once the new store is
    // in place.
    FPath = path;
    FRefreshStorage = false;
    return *FIni;
}

// This method and the accessors after it go through Store() on each call, so the first access
// opens the storage and a requested refresh takes effect at the next one.
bool TKvRegIniFile::SectionExists(const QString& section)
{
    return Store().SectionExists(section);
}

bool TKvRegIniFile::ValueExists(const QString& section, const QString& name)
{
    return Store().ValueExists(section, name);
}

bool TKvRegIniFile::ReadBool(const QString& section, const QString& name, bool defaultValue)
{
    return Store().ReadBool(section, name, defaultValue);
}

void TKvRegIniFile::WriteBool(const QString& section, const QString& name, bool value)
{
    Store().WriteBool(section, name, value);
}

int32_t TKvRegIniFile::ReadInteger(const QString& section, const QString& name, int32_t defaultValue)
{
    return Store().ReadInteger(section, name, defaultValue);
}

void TKvRegIniFile::WriteInteger(const QString& section, const QString& name, int32_t value)
{
    Store().WriteInteger(section, name, value);
}

double TKvRegIniFile::ReadFloat(const QString& section, const QString& name, double defaultValue)
{
    return Store().ReadFloat(section, name, defaultValue);
}

void TKvRegIniFile::WriteFloat(const QString& section, const QString& name, double value)
{
    Store().WriteFloat(section, name, value);
}

TDateTime TKvRegIniFile::ReadDateTime(const QString& section, const QString& name, TDateTime defaultValue)
{
    return Store().ReadDateTime(section, name, defaultValue);
}

void TKvRegIniFile::WriteDateTime(const QString& section, const QString& name, TDateTime value)
{
    Store().WriteDateTime(section, name, value);
}

QString TKvRegIniFile::ReadString(const QString& section, const QString& name, const QString& defaultValue)
{
    return Store().ReadString(section, name, defaultValue);
}

void TKvRegIniFile::WriteString(const QString& section, const QString& name, const QString& value)
{
    Store().WriteString(section, name, value);
}

int64_t TKvRegIniFile::ReadBinaryStream(const QString& section, const QString& name, TStream& value)
{
    return Store().ReadBinaryStream(section, name, value);
}

void TKvRegIniFile::WriteBinaryStream(const QString& section, const QString& name, TStream& value)
{
    Store().WriteBinaryStream(section, name, value);
}

void TKvRegIniFile::ReadSection(const QString& section, QStringList& names)
{
    Store().ReadSection(section, names);
}

void TKvRegIniFile::ReadSections(QStringList& sections)
{
    Store().ReadSections(sections);
}

void TKvRegIniFile::ReadSectionValues(const QString& section, QStringList& lines)
{
    Store().ReadSectionValues(section, lines);
}

void TKvRegIniFile::EraseSection(const QString& section)
{
    Store().EraseSection(section);
}

void TKvRegIniFile::DeleteKey(const QString& section, const QString& name)
{
    Store().DeleteKey(section, name);
}

// ===========================================================================
// Frame controller

TKvFrameControllerNotifications AllFrameControllerNotifications()
{
    TKvFrameControllerNotifications all;
    // Runs from fcpColor up to but not including fcpAll, so a new property must be declared
    // between these two to be part of the set.
    for (int i = fcpColor; i < fcpAll; ++i)
        all.Include(TKvFrameControllerProperty(i));
    return all;
}

// The property names matter beyond this table: CopyProperty finds its source here by the name of
// the enumeration value without its prefix, so renaming a property cuts it off from the controls.
VELMIRA_CLASS_INFO(TKvFrameController, table)
{
    using C = TKvFrameController;
    table.Property("Color", &C::GetColor, &C::SetColor)
        .Default(clWindow)
        .TypeName("TColor")
        .Stored([](C& c) { return !c.GetParentColor(); });
    table.Property("DisabledColor", &C::GetDisabledColor, &C::SetDisabledColor).Default(clBtnFace).TypeName("TColor");
    table.Property("ReadOnlyColor", &C::GetReadOnlyColor, &C::SetReadOnlyColor).Default(clInfoBk).TypeName("TColor");
    table.Property("ReadOnlyColorOnFocus", &C::GetReadOnlyColorOnFocus, &C::SetReadOnlyColorOnFocus).Default(false);
    table.Property("FlatButtonColor", &C::GetFlatButtonColor, &C::SetFlatButtonColor)
        .Default(clBtnFace)
        .TypeName("TColor");
    table.Property("FlatButtons", &C::GetFlatButtons, &C::SetFlatButtons).Default(true);
    table.Property("FocusColor", &C::GetFocusColor, &C::SetFocusColor).Default(clWindow).TypeName("TColor");
    table.Property("FrameColor", &C::GetFrameColor, &C::SetFrameColor).Default(clBtnShadow).TypeName("TColor");
    table.Property("FrameHotColor", &C::GetFrameHotColor, &C::SetFrameHotColor).Default(clBtnShadow).TypeName("TColor");
    table.Property("FrameHotStyle", &C::GetFrameHotStyle, &C::SetFrameHotStyle).Default(fsFlatBold);
    table.Property("FrameHotTrack", &C::GetFrameHotTrack, &C::SetFrameHotTrack).Default(false);
    table.Property("FrameSides", &C::GetFrameSides, &C::SetFrameSides).Default(AllSides);
    table.Property("FrameStyle", &C::GetFrameStyle, &C::SetFrameStyle).Default(fsFlat);
    table.Property("FrameVisible", &C::GetFrameVisible, &C::SetFrameVisible).Default(false);
    table.Property("FramingPreference", &C::GetFramingPreference, &C::SetFramingPreference).Default(fpXPThemes);
    table.Property("ParentColor", &C::GetParentColor, &C::SetParentColor).Default(false);
    table.Property("RegIniFile", &C::GetRegIniFile, &C::SetRegIniFile);
}

TKvFrameController::TKvFrameController(TComponent* owner) : TComponent(owner) {}

TKvFrameController::~TKvFrameController() = default;

void TKvFrameController::AddControl(TControl* control)
{
    // Null and a control already in the list are ignored, so no control is listed twice. A new one
    // receives the full set of properties at once.
    if (!control || std::find(FFrameList.begin(), FFrameList.end(), control) != FFrameList.end())
        return;
    FFrameList.push_back(control);
    NotifyControl(control, fcpAll);
}

// Moves a control from one controller to another, where link is the control's own pointer. The
// free notification lets the control learn that its controller is going away. An unchanged value
// returns early, and null as value only unlinks.
void TKvFrameController::Relink(TControl* control, TKvFrameController*& link, TKvFrameController* value)
{
    if (link == value)
        return;
    if (link) {
        link->RemoveControl(control);
        link->RemoveFreeNotification(control);
    }
    // Set before AddControl, which notifies the control at once; a control that consults its
    // controller during that call then finds the new one.
    link = value;
    if (link) {
        link->FreeNotification(control);
        link->AddControl(control);
    }
}

void TKvFrameController::RemoveControl(TControl* control)
{
    // A null or unlisted control matches nothing and changes nothing; Notification depends on
    // this.
    FFrameList.erase(std::remove(FFrameList.begin(), FFrameList.end(), control), FFrameList.end());
}

void TKvFrameController::EndUpdate()
{
    // Only the outermost EndUpdate notifies: with two BeginUpdate calls open, the first one merely
    // lowers the count to 1. The reset below keeps a surplus call from leaving the count negative.
    if (--FUpdateCount > 0)
        return;
    FUpdateCount = 0;
    NotifyControls(fcpAll);
}

void TKvFrameController::SetColor(TColor value)
{
    if (FColor == value)
        return;
    // The focus colour follows a colour it equalled.
    if (FFocusColor == FColor)
        FFocusColor = value;
    // FColor changes only after the comparison above, which needs the old value. With both at
    // clWindow, setting Color to clRed moves the focus colour too. Choosing a colour also ends
    // following the parent's.
    FColor = value;
    FParentColor = false;
    NotifyControls(fcpColor);
}

void TKvFrameController::SetParentColor(bool value)
{
    if (FParentColor == value)
        return;
    FParentColor = value;
    // ParentColor goes out first. Once it is off the controls need the controller's own colour
    // again, because a full notification holds Color back while it is on.
    NotifyControls(fcpParentColor);
    if (!value)
        NotifyControls(fcpColor);
}

void TKvFrameController::SetFrameHotTrack(bool value)
{
    if (FFrameHotTrack == value)
        return;
    FFrameHotTrack = value;
    if (value) {
        SetFrameVisible(true);
        // While the form is being loaded the sides may already have been read from the stream, and
        // forcing all of them would overwrite that choice.
        if (!GetComponentState().Contains(csLoading))
            FFrameSides = AllSides;
    }
    NotifyControls(fcpFrameHotTrack);
}

void TKvFrameController::SetFrameHotStyle(TFrameStyle value)
{
    // A value above fsLastFrameStyle is ignored without an error and the old style stays.
    if (value <= fsLastFrameStyle)
        Set(FFrameHotStyle, value, fcpFrameHotStyle);
}

void TKvFrameController::SetFrameStyle(TFrameStyle value)
{
    if (value <= fsLastFrameStyle)
        Set(FFrameStyle, value, fcpFrameStyle);
}

void TKvFrameController::SetRegIniFile(TKvRegIniFile* value)
{
    // The settings store is linked, not owned. Registering for its removal lets Notification clear
    // the pointer, and the old store's registration is dropped first.
    if (FRegIniFile)
        FRegIniFile->RemoveFreeNotification(this);
    FRegIniFile = value;
    if (FRegIniFile)
        FRegIniFile->FreeNotification(this);
}

void TKvFrameController::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == FRegIniFile)
        FRegIniFile = nullptr;
    // For a component that is no control the cast gives null, which RemoveControl ignores.
    RemoveControl(dynamic_cast<TControl*>(component));
}

void TKvFrameController::Loaded()
{
    TComponent::Loaded();
    UpdateControls();
}

void TKvFrameController::CopyProperty(TKvFrameControllerProperty property, TControl* control)
{
    // Cuts the three letters "fcp" from the enumeration name, so fcpFrameColor looks for
    // FrameColor on both sides. If either side lacks the property, nothing is copied.
    const QString name = GetEnumName(property).mid(3);
    const TPropInfo* source = GetPropInfo(this, name);
    const TPropInfo* target = GetPropInfo(control, name);
    if (!source || !target)
        return;
    try {
        // The kind of the control's property picks the way of copying, and the source is read in
        // the same way. Colours, being plain ordinals, go through the default branch.
        switch (target->Kind) {
        case tkSet: SetSetProp(control, target, GetSetProp(this, source)); break;
        case tkEnumeration: SetEnumProp(control, target, GetEnumProp(this, source)); break;
        default: SetOrdProp(control, target, GetOrdProp(this, source)); break;
        }
    } catch (const EPropertyError&) {
        // A property of that name but of another kind takes nothing.
    }
}

void TKvFrameController::NotifyControl(TControl* control, TKvFrameControllerProperty property)
{
    if (!control)
        return;
    // A control is taken to want everything unless it publishes FrameControllerNotifications,
    // whose set then replaces the default.
    TKvFrameControllerNotifications wanted = AllFrameControllerNotifications();
    if (const TPropInfo* set = GetPropInfo(control, QStringLiteral("FrameControllerNotifications")))
        wanted = StringToSet<TKvFrameControllerNotifications>(GetSetProp(control, set));
    // A control with this interface fetches the settings itself: it gets one call, also for
    // fcpAll, and no property is copied into it.
    if (auto* framing = dynamic_cast<IKvCustomFramingNotification*>(control)) {
        framing->FramingSettingsChanged();
        return;
    }
    auto copy = [&](TKvFrameControllerProperty p) {
        // In a full notification Color is left out while ParentColor is on, as it would override
        // the colour taken from the parent. A notification for fcpColor alone still passes.
        if (!wanted.Contains(p) || (p == fcpColor && property == fcpAll && FParentColor))
            return;
        CopyProperty(p, control);
    };
    if (property != fcpAll) {
        copy(property);
        return;
    }
    // The order matters. ParentColor precedes Color, and FrameHotTrack precedes sides and
    // visibility, because in this class switching hot tracking on changes those two; a control
    // that does the same then still ends up with the controller's values. A new property must be
    // listed here too.
    for (TKvFrameControllerProperty p :
         {fcpParentColor, fcpColor, fcpDisabledColor, fcpReadOnlyColor, fcpReadOnlyColorOnFocus, fcpFocusColor,
          fcpFlatButtonColor, fcpFlatButtons, fcpFrameColor, fcpFrameHotColor, fcpFrameHotTrack, fcpFrameHotStyle,
          fcpFrameSides, fcpFrameStyle, fcpFrameVisible, fcpFramingPreference})
        copy(p);
}

void TKvFrameController::NotifyControls(TKvFrameControllerProperty property)
{
    if (FUpdateCount > 0)
        return;
    // Goes over a copy of the list, because a control may link or unlink itself while being
    // notified and that would invalidate the iteration.
    for (TControl* control : std::vector<TControl*>(FFrameList))
        NotifyControl(control, property);
}

void TKvFrameController::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TKvFrameController*>(source);
    if (!other) {
        TComponent::Assign(source);
        return;
    }
    // The fields are copied directly, past the setters and their side effects, and EndUpdate sends
    // one full notification. The linked controls and the settings store are not taken over.
    BeginUpdate();
    FColor = other->FColor;
    FDisabledColor = other->FDisabledColor;
    FReadOnlyColor = other->FReadOnlyColor;
    FReadOnlyColorOnFocus = other->FReadOnlyColorOnFocus;
    FFlatButtonColor = other->FFlatButtonColor;
    FFlatButtons = other->FFlatButtons;
    FFocusColor = other->FFocusColor;
    FFrameColor = other->FFrameColor;
    FFrameHotColor = other->FFrameHotColor;
    FFrameHotStyle = other->FFrameHotStyle;
    FFrameHotTrack = other->FFrameHotTrack;
    FFrameSides = other->FFrameSides;
    FFrameStyle = other->FFrameStyle;
    FFrameVisible = other->FFrameVisible;
    FFramingPreference = other->FFramingPreference;
    FParentColor = other->FParentColor;
    EndUpdate();
}

void TKvFrameController::Load(const QString& section)
{
    if (!FRegIniFile)
        throw ENoRegIniFile(
            QStringLiteral("Cannot load Custom Framing settings--No TKvRegIniFile component specified"));
    TKvRegIniFile& ini = *FRegIniFile;
    BeginUpdate();
    try {
        // A stored style outside the enumeration keeps the current one.
        auto style = [&](const char* key, int32_t fallback, TFrameStyle current) {
            const int32_t v = ini.ReadInteger(section, QString::fromLatin1(key), fallback);
            // A missing key gives the fallback, while a number outside the range keeps the current
            // style.
            return v >= fsNone && v <= fsLastFrameStyle ? TFrameStyle(v) : current;
        };
        FColor = ini.ReadInteger(section, QStringLiteral("Color"), clWindow);
        FFlatButtonColor = ini.ReadInteger(section, QStringLiteral("FlatButtonColor"), clBtnFace);
        FFlatButtons = ini.ReadBool(section, QStringLiteral("FlatButtons"), true);
        FDisabledColor = ini.ReadInteger(section, QStringLiteral("DisabledColor"), clWindow);
        FReadOnlyColor = ini.ReadInteger(section, QStringLiteral("ReadOnlyColor"), clInfoBk);
        FReadOnlyColorOnFocus = ini.ReadBool(section, QStringLiteral("ReadOnlyColorOnFocus"), false);
        FFocusColor = ini.ReadInteger(section, QStringLiteral("FocusColor"), clWindow);
        FFrameColor = ini.ReadInteger(section, QStringLiteral("FrameColor"), clBtnShadow);
        FFrameHotColor = ini.ReadInteger(section, QStringLiteral("FrameHotColor"), clBtnShadow);
        FFrameHotStyle = style("FrameHotStyle", fsFlatBold, FFrameHotStyle);
        FFrameHotTrack = ini.ReadBool(section, QStringLiteral("FrameHotTrack"), false);
        // Emptied first, then each side is put back unless it is stored as false, so a section
        // without these keys yields all four sides.
        FFrameSides = {};
        for (auto [side, key] : {std::pair{sdLeft, "FrameSides_Left"}, {sdTop, "FrameSides_Top"},
                                 {sdRight, "FrameSides_Right"}, {sdBottom, "FrameSides_Bottom"}})
            if (ini.ReadBool(section, QString::fromLatin1(key), true))
                FFrameSides.Include(side);
        FFrameStyle = style("FrameStyle", fsFlat, FFrameStyle);
        FFrameVisible = ini.ReadBool(section, QStringLiteral("FrameVisible"), false);
        const int32_t preference = ini.ReadInteger(section, QStringLiteral("FramingPreference"), fpXPThemes);
        // Any number other than fpCustomFraming reads as fpXPThemes, so the field cannot take a
        // value outside the enumeration.
        FFramingPreference = preference == fpCustomFraming ? fpCustomFraming : fpXPThemes;
    } catch (...) {
        // Runs on failure too, or the count would stay raised and the controls would hear of no
        // further change. They are then given whatever had been read up to that point.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TKvFrameController::Save(const QString& section)
{
    if (!FRegIniFile)
        throw ENoRegIniFile(
            QStringLiteral("Cannot save Custom Framing settings--No TKvRegIniFile component specified"));
    TKvRegIniFile& ini = *FRegIniFile;
    // The keys must match those in Load. Styles are stored as their numbers, so reordering the
    // enumeration would change the meaning of saved settings. ParentColor is not stored.
    ini.WriteInteger(section, QStringLiteral("Color"), FColor);
    ini.WriteInteger(section, QStringLiteral("FlatButtonColor"), FFlatButtonColor);
    ini.WriteBool(section, QStringLiteral("FlatButtons"), FFlatButtons);
    ini.WriteInteger(section, QStringLiteral("DisabledColor"), FDisabledColor);
    ini.WriteInteger(section, QStringLiteral("ReadOnlyColor"), FReadOnlyColor);
    ini.WriteBool(section, QStringLiteral("ReadOnlyColorOnFocus"), FReadOnlyColorOnFocus);
    ini.WriteInteger(section, QStringLiteral("FocusColor"), FFocusColor);
    ini.WriteInteger(section, QStringLiteral("FrameColor"), FFrameColor);
    ini.WriteInteger(section, QStringLiteral("FrameHotColor"), FFrameHotColor);
    ini.WriteInteger(section, QStringLiteral("FrameHotStyle"), FFrameHotStyle);
    ini.WriteBool(section, QStringLiteral("FrameHotTrack"), FFrameHotTrack);
    ini.WriteBool(section, QStringLiteral("FrameSides_Left"), FFrameSides.Contains(sdLeft));
    ini.WriteBool(section, QStringLiteral("FrameSides_Top"), FFrameSides.Contains(sdTop));
    ini.WriteBool(section, QStringLiteral("FrameSides_Right"), FFrameSides.Contains(sdRight));
    ini.WriteBool(section, QStringLiteral("FrameSides_Bottom"), FFrameSides.Contains(sdBottom));
    ini.WriteInteger(section, QStringLiteral("FrameStyle"), FFrameStyle);
    ini.WriteBool(section, QStringLiteral("FrameVisible"), FFrameVisible);
    ini.WriteInteger(section, QStringLiteral("FramingPreference"), FFramingPreference);
}

void TKvFrameController::DefineProperties(TFiler* filer)
{
    TComponent::DefineProperties(filer);
    // Reads names from older form files. With no writer and no data to store they are accepted on
    // loading but not written back.
    filer->DefineProperty(
        QStringLiteral("FrameFlat"),
        [this](TReader* reader) {
            FFrameHotTrack = reader->ReadBoolean();
            // The old single switch becomes a combination of today's properties: hot tracking on,
            // a status frame at rest and a lowered one when hot. A stored false only turns hot
            // tracking off.
            if (FFrameHotTrack) {
                FFrameStyle = fsStatus;
                FFrameHotStyle = fsLowered;
            }
        },
        nullptr, false);
    filer->DefineProperty(
        QStringLiteral("FrameFocusStyle"),
        [this](TReader* reader) {
            // An identifier that names no frame style is ignored.
            const int32_t v = GetEnumValue(TypeInfo<TFrameStyleEx>(), reader->ReadIdent());
            // The range check also stops the negative result of a name that was not found, as well
            // as the extended styles past fsLastFrameStyle.
            if (v >= fsNone && v <= fsLastFrameStyle)
                FFrameHotStyle = TFrameStyle(v);
        },
        nullptr, false);
    filer->DefineProperty(QStringLiteral("FrameFlatStyle"), &TKvOldPropReader::ReadOldIdentProp, nullptr, false);
}

// ===========================================================================
// Legacy properties

void TKvOldPropReader::ReadOldBooleanProp(TReader* reader)
{
    // Here and in the readers below the value is read and dropped. It has to be consumed in its
    // own kind, or the reader would not stand at the next property and loading would go wrong from
    // there.
    reader->ReadBoolean();
}

void TKvOldPropReader::ReadOldEnumProp(TReader* reader)
{
    reader->ReadIdent();
}

void TKvOldPropReader::ReadOldIdentProp(TReader* reader)
{
    reader->ReadIdent();
}

void TKvOldPropReader::ReadOldIntegerProp(TReader* reader)
{
    reader->ReadInteger();
}

void TKvOldPropReader::ReadOldSetProp(TReader* reader)
{
    // A set is stored as a list of names, so the whole list has to be taken, not a single
    // identifier.
    reader->ReadSetNames();
}

void TKvOldPropReader::ReadOldStringProp(TReader* reader)
{
    reader->ReadString();
}

// Writes nothing: the old properties exist only for reading.
void TKvOldPropReader::WriteOldProp(TWriter*) {}
