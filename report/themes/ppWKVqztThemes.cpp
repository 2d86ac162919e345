/*
 * Draws two-colour linear gradients by one of two routes, picked on first use. BindGradientFill
 * stores a pair of function pointers in one static record, and GradientFillProc and
 * PaintLinearGradient call it before they go through those pointers. On the platform route
 * PaintLinearGradient reaches the canvas by way of PlatformFill and GradientFillProc; on the
 * other, BandFill paints solid strips and GradientFillProc answers False.
 * HideGradientFillForTesting clears the record, so the next call picks again.
 */
#include "report/themes/ppWKVqztThemes.h"

#include "platform/graphics/Colors.h"

namespace {

using TLinearGradient = void (*)(TCanvas&, const TRect&, TColor, TColor, bool);
using TGradientFill = bool (*)(TCanvas&, const std::vector<TTriVertex>&, const std::vector<TGradientRect>&, uint32_t);

// Fill and Linear are null until Bound is set, and are assigned together so that the two routes
// never mix.
struct TBinding {
    bool Bound = false;
    bool Hidden = false;
    TGradientFill Fill = nullptr;
    TLinearGradient Linear = nullptr;
};

TBinding& Binding()
{
    static TBinding binding;
    return binding;
}

bool CanvasGradientFill(TCanvas& canvas, const std::vector<TTriVertex>& vertices,
                        const std::vector<TGradientRect>& rects, uint32_t mode)
{
    canvas.GradientFill(vertices, rects, mode);
    return true;
}

bool NoGradientFill(TCanvas&, const std::vector<TTriVertex>&, const std::vector<TGradientRect>&, uint32_t)
{
    return false;
}

TTriVertex Vertex(int32_t x, int32_t y, TColor color)
{
    TTriVertex v;
    v.x = x;
    v.y = y;
    // Vertex colours are 16 bits a channel, so the 8-bit value moves to the high byte: 200 becomes
    // 51200.
    v.Red = static_cast<uint16_t>(GetRValue(color) << 8);
    v.Green = static_cast<uint16_t>(GetGValue(color) << 8);
    v.Blue = static_cast<uint16_t>(GetBValue(color) << 8);
    return v;
}

void PlatformFill(TCanvas& canvas, const TRect& r, TColor color1, TColor color2, bool vertical)
{
    // System colours have no usable channels until ColorToRGB resolves them. Two opposite corners
    // are enough for a rectangle fill, and {0, 1} names them by their position in this list.
    const std::vector<TTriVertex> vertices = {Vertex(r.Left, r.Top, ColorToRGB(color1)),
                                              Vertex(r.Right, r.Bottom, ColorToRGB(color2))};
    // The result can be ignored: this function is bound only together with CanvasGradientFill,
    // which returns true.
    GradientFillProc(canvas, vertices, {TGradientRect{0, 1}}, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

// Band i of 1..N takes Color1 + (Color2 - Color1) * i div N: the first band
// is already a step past Color1 and the last is Color2.
void BandFill(TCanvas& canvas, const TRect& r, TColor color1, TColor color2, bool vertical)
{
    color1 = ColorToRGB(color1);
    color2 = ColorToRGB(color2);
    const int32_t n = vertical ? r.Bottom - r.Top : r.Right - r.Left;
    // An empty or inverted rectangle paints nothing.
    if (n < 1)
        return;
    // Multiplying before dividing keeps the fraction: 0 to 255 over 4 bands gives 63, 127, 191 and
    // 255, whereas (b - a) / n * i would end at 252.
    auto channel = [&](int32_t a, int32_t b, int32_t i) { return a + (b - a) * i / n; };
    for (int32_t i = 1; i <= n; ++i) {
        const TColor color = RGB(channel(GetRValue(color1), GetRValue(color2), i),
                                 channel(GetGValue(color1), GetGValue(color2), i),
                                 channel(GetBValue(color1), GetBValue(color2), i));
        const TRect band = vertical ? TRect(r.Left, r.Top + i - 1, r.Right, r.Top + i)
                                    : TRect(r.Left + i - 1, r.Top, r.Left + i, r.Bottom);
        canvas.FillSolidRect(band, color);
    }
}

} // namespace

void BindGradientFill()
{
    TBinding& b = Binding();
    if (b.Bound)
        return;
    if (b.Hidden) {
        b.Fill = NoGradientFill;
        b.Linear = BandFill;
    } else {
        b.Fill = CanvasGradientFill;
        b.Linear = PlatformFill;
    }
    b.Bound = true;
}

void HideGradientFillForTesting(bool hidden)
{
    Binding() = TBinding{false, hidden, nullptr, nullptr};
}

bool GradientFillProc(TCanvas& canvas, const std::vector<TTriVertex>& vertices,
                      const std::vector<TGradientRect>& rects, uint32_t mode)
{
    BindGradientFill();
    return Binding().Fill(canvas, vertices, rects, mode);
}

void PaintLinearGradient(TCanvas& canvas, const TRect& r, TColor color1, TColor color2, bool vertical)
{
    BindGradientFill();
    Binding().Linear(canvas, r, color1, color2, vertical);
}

void PaintLinearGradientOnCanvas(TCanvas& canvas, const TRect& r, TColor color2, TColor color1, bool vertical)
{
    PaintLinearGradient(canvas, r, color1, color2, vertical);
}
