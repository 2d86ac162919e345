#include "controls/KvCommon.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/TextDraw.h"
#include "platform/rtl/OSVersion.h"
#include "platform/ui/Controls.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

const bool FullColorScreen = true;
uint8_t XPColorScheme = ReadXPColorScheme();

namespace {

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

bool UseScheme(TKvGradientColorStyle style)
{
    return style == gcsMSOffice && StyleServices().Enabled();
}

const TColor* Scheme()
{
    return SchemeColors[std::min<uint8_t>(XPColorScheme, 2)];
}

// A one-pixel ring in one colour.
void Ring(TCanvas& canvas, TRect& rect, TColor color, const TSides& sides, int32_t count = 1)
{
    PaintBevelRings(canvas, rect, color, color, count, sides, rect);
}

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
    PaintSideLines(canvas, {r.Left + 1, r.Top + 1, r.Right, r.Bottom}, lr, lr, sides, ignored);
    PaintSideLines(canvas, {r.Left, r.Top, r.Right - 1, r.Bottom - 1}, ul, ul, sides, ignored);
    out = Inset(r, sides, 2);
}

void PaintTwoRings(TCanvas& canvas, const TRect& rect, TColor outerUL, TColor outerLR, TColor innerUL,
                   TColor innerLR, const TSides& sides, TRect& out)
{
    PaintBevelRings(canvas, rect, outerUL, outerLR, 1, sides, out);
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
    return {r.Left + (r.Right - r.Left) / 2, r.Top + h / 2 - (h % 2 == 0 ? 1 : 0)};
}

// The colour of the glyphs that would sample a style's picture, and of look 0.
TColor PlainGlyphColor(TCanvas& canvas)
{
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
        int64_t q = num / den;
        const int64_t twice = 2 * (num % den);
        if (twice > den || (twice == den && q % 2 != 0))
            ++q;
        return static_cast<uint8_t>(std::min<int64_t>(q, 255));
    };
    const TColor c = ColorToRGB(color);
    const int32_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    const int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b}), sum = mx + mn;
    THslValues v;
    v.L = round(240 * sum, 510);
    if (mx == mn)
        return v;
    const int32_t d = mx - mn;
    // Saturation: d / (max + min) below half lightness, else d / (2 - max - min).
    v.S = round(240 * d, sum < 255 ? sum : 510 - sum);
    // Hue in sixths of the circle, times 240 / 6.
    int64_t h6 = r == mx ? g - b : g == mx ? 2 * d + b - r : 4 * d + r - g;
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
    const double h = hue / 239.0, s = saturation / 240.0, l = lightness / 240.0;
    const double m2 = l < 0.5 ? l * (1 + s) : l + s - l * s;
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
    switch (sextant) {
    case 1: r = mid2, g = m2, b = m1; break;
    case 2: r = m1, g = m2, b = mid1; break;
    case 3: r = m1, g = mid2, b = m2; break;
    case 4: r = mid1, g = m1, b = m2; break;
    case 5: r = m2, g = m1, b = mid2; break;
    default: break;
    }
    auto byte = [](double x) { return RoundByte(std::min(x, 1.0) * 255); };
    return RGB(byte(r), byte(g), byte(b));
}

TColor DarkerColor(TColor color, uint8_t amount)
{
    const THslValues v = ColorToHslValues(color);
    return HslValuesToColor(v.H, v.S, static_cast<uint8_t>(std::max(v.L - amount, 0)));
}

TColor LighterColor(TColor color, uint8_t amount)
{
    const THslValues v = ColorToHslValues(color);
    return HslValuesToColor(v.H, v.S, static_cast<uint8_t>(std::min(v.L + amount, 255)));
}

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
    const float x = weight / 255.0f;
    auto mix = [x](uint8_t p, uint8_t q) { return RoundByte(double(p) * x + (1 - double(x)) * q); };
    return RGB(mix(GetRValue(ca), GetRValue(cb)), mix(GetGValue(ca), GetGValue(cb)), mix(GetBValue(ca), GetBValue(cb)));
}

TColor XorColors(TColor a, TColor b)
{
    return (ColorToRGB(a) ^ ColorToRGB(b)) & 0x00FFFFFF;
}

bool ColorsAlike(TColor a, TColor b)
{
    const THslValues x = ColorToHslValues(a), y = ColorToHslValues(b);
    return std::abs(x.H - y.H) < 20 && std::abs(x.L - y.L) < 60;
}

TColor OppositeHueColor(TColor color, uint8_t lightness)
{
    const uint8_t h = HueOfColor(color);
    return HslValuesToColor(static_cast<uint8_t>(h < 120 ? h + 120 : h - 120), 240, lightness);
}

uint8_t ReadXPColorScheme()
{
    return 0;
}

TGradientColors SchemeGradientColors(TKvGradientColorStyle style)
{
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
    return UsingSystemStyle() ? color : StyleServices().GetSystemColor(color);
}

TColor StyledElementColor(TStyleColor color)
{
    return StyleServices().GetStyleColor(color);
}

TColor StyledFontColor(TStyleFont font)
{
    return StyleServices().GetStyleFontColor(font);
}

// --- Painters

void PaintSideLines(TCanvas& canvas, const TRect& rect, TColor upperLeft, TColor lowerRight, const TSides& sides,
                    TRect& out)
{
    const TRect r = rect;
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
    out = rect;
    for (int32_t i = 0; i < count; ++i)
        PaintSideLines(canvas, out, upperLeft, lowerRight, sides, out);
}

void Paint3DBorderSides(TCanvas& canvas, const TRect& rect, bool lowered, const TSides& sides, TRect& out)
{
    auto s = StyledSystemColor;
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
    for (int32_t y = r.Top + 1; y < r.Bottom; y += 2) {
        dots.insert({r.Left, y});
        dots.insert({r.Right - 1, y});
    }
    for (int32_t x = r.Left + 1; x < r.Right; x += 2) {
        dots.insert({x, r.Top});
        dots.insert({x, r.Bottom - 1});
    }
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
    const bool banded = borderWidth > 0 || inner != fsNone;
    TRect r = bounds;
    // One border, outer or inner: the rounded style differs between them.
    auto border = [&](TFrameStyleEx style, bool isOuter) {
        switch (style) {
        case fsFlat: Ring(canvas, r, flat, sides); break;
        case fsFlatBold: Ring(canvas, r, flat, sides, 2); break;
        case fsFlatRounded: {
            const TRect start = r;
            if (isOuter && !transparent) {
                Ring(canvas, r, colors.ParentColor, sides);
                Ring(canvas, r, banded ? colors.Border : colors.Color, sides);
            } else if (isOuter && banded) {
                TRect inside{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
                Ring(canvas, inside, colors.Border, sides);
            } else if (!isOuter) {
                Ring(canvas, r, colors.Border, sides);
                if (!transparent)
                    Ring(canvas, r, colors.Color, sides);
            }
            PaintRoundedSides(canvas, start, flat, sides, r);
            break;
        }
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
    TColor color = StyledSystemColor(clBtnShadow);
    if (enabled)
        color = look == 3 ? StyledFontColor(sfButtonTextNormal) : PlainGlyphColor(canvas);
    const TPoint m = GlyphCentre(rect);
    std::vector<TPoint> p;
    if (look == 1) {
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
        const int32_t a = vertical ? m.X : m.X - 2, d = vertical ? m.Y + 1 : m.Y;
        if (look == 0) {
            switch (direction & 3) {
            case 0: p = {{a, d - 5}, {a + 4, d}, {a - 4, d}}; break;
            case 1: p = {{a, d + 1}, {a - 3, d - 3}, {a + 4, d - 3}}; break;
            case 2: p = {{a, d}, {a + 4, d - 4}, {a + 4, d + 4}}; break;
            default: p = {{a + 4, d}, {a, d + 4}, {a, d - 4}}; break;
            }
        } else {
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
    const int32_t saved = canvas.SaveDC();
    canvas.ExcludeClipRect({rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2});
    FillGradient(canvas, rect, direction, startColor, stopColor, 1);
    canvas.RestoreDC(saved);
}

void PaintCutCornerFrame(TCanvas& canvas, const TRect& r, TColor color)
{
    canvas.GetPen()->SetColor(color);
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
    angled->SetOrientation(angle * 10);
    return angled;
}

bool FontIsTrueType(const TFont& font)
{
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
