/*
 * Works out colours and paints the flat, shaded and image-based parts of a toolbar, and manages
 * the soft shadows around popup windows. Colours are resolved with ColorToRGB before their
 * channels are used, and many of the drawing routines take clNone to mean that nothing is to be
 * drawn. Gradients and brushed metal draw on small rings of earlier results that last for the life
 * of the program. A shadow starts as up to six strips from ShadowStripsFor, each becomes a TShadow
 * window, and its alpha pattern is made when it is shown. The visual styles library is bound
 * through a loader that has to be set before BindVisualStyles can succeed.
 */
#include "report/toolbar/ppWKVUtils.h"

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/ImgList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <random>

namespace {

// Takes 64 bits so that a weighted sum or a large offset can be passed as it is and is brought
// into range in this one place.
int32_t ClampChannel(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, 255)); }

// Applies f to the red, green and blue pairs separately. Both colours are resolved first, so
// system colours may be passed, and f may return a value outside 0..255 because the result is
// clamped.
template <class F> TColor PerChannel(TColor c1, TColor c2, F f)
{
    const TColor a = ColorToRGB(c1);
    const TColor b = ColorToRGB(c2);
    return RGB(ClampChannel(f(GetRValue(a), GetRValue(b))), ClampChannel(f(GetGValue(a), GetGValue(b))),
               ClampChannel(f(GetBValue(a), GetBValue(b))));
}

// The pen and brush of a canvas, restored when the drawing is done.
class TPenBrushKeeper {
public:
    // The pen and brush settings are taken at construction, so a keeper has to be made before the
    // drawing code changes either of them.
    explicit TPenBrushKeeper(TCanvas& canvas)
        : FCanvas(canvas), FPen(canvas.GetPen()->GetData()), FBrush(canvas.GetBrush()->GetData())
    {
    }
    ~TPenBrushKeeper()
    {
        FCanvas.GetPen()->SetData(FPen);
        FCanvas.GetBrush()->SetData(FBrush);
    }
    // A copy would restore the same canvas a second time, possibly after later code had set a new
    // pen or brush.
    TPenBrushKeeper(const TPenBrushKeeper&) = delete;
    TPenBrushKeeper& operator=(const TPenBrushKeeper&) = delete;

private:
    TCanvas& FCanvas;
    TPenData FPen;
    TBrushData FBrush;
};

// The weighted colour space of the contrast rule: red spans 0..195, green
// 0..390, blue 0..65, so that distances follow how bright a change looks.
struct TWeighted {
    double R, G, B;
};
constexpr double KRed = 195.0, KGreen = 390.0, KBlue = 65.0;
// About the distance from black to white in that space.
constexpr double MaxDistance = 442.0;

// Scales each channel from 0..255 to its own span, so pure green becomes 390 and pure blue only
// 65: a change in green counts six times as much as the same change in blue.
TWeighted Weighted(TColor c)
{
    c = ColorToRGB(c);
    return {GetRValue(c) * KRed / 255.0, GetGValue(c) * KGreen / 255.0, GetBValue(c) * KBlue / 255.0};
}

double Distance(const TWeighted& a, const TWeighted& b)
{
    return std::sqrt((a.R - b.R) * (a.R - b.R) + (a.G - b.G) * (a.G - b.G) + (a.B - b.B) * (a.B - b.B));
}

// The way back from Weighted. A point computed outside the colour cube is first clamped to the
// span of each channel, so the result is a valid colour but may then lie at another distance than
// the one asked for.
TColor FromWeighted(const TWeighted& w)
{
    auto channel = [](double v, double k) {
        return ClampChannel(std::lround(std::clamp(v, 0.0, k) * 255.0 / k));
    };
    return RGB(channel(w.R, KRed), channel(w.G, KGreen), channel(w.B, KBlue));
}

// The point of the line from origin through c at distance t from the
// background, on the origin's side.
TWeighted PointAtDistance(const TWeighted& origin, const TWeighted& c, const TWeighted& background, double t)
{
    // With d the direction from origin to c and o the vector from background to origin, the
    // distance condition |o + s * d| = t becomes the quadratic a*s*s + b*s + k = 0.
    const TWeighted d{c.R - origin.R, c.G - origin.G, c.B - origin.B};
    const TWeighted o{origin.R - background.R, origin.G - background.G, origin.B - background.B};
    const double a = d.R * d.R + d.G * d.G + d.B * d.B;
    // When c is the origin itself there is no direction to follow, and the division by 2 * a below
    // would be by zero.
    if (a == 0)
        return c;
    const double b = 2 * (d.R * o.R + d.G * o.G + d.B * o.B);
    const double k = o.R * o.R + o.G * o.G + o.B * o.B - t * t;
    // The smaller root is the crossing met first when coming from the origin, which puts the point
    // on the origin's side of the background. EnsureColorContrast passes a c no farther than t
    // from the background, so the line does reach that distance, and the max with 0 absorbs a
    // rounding error that would give the root of a negative number.
    const double s = (-b - std::sqrt(std::max(0.0, b * b - 4 * a * k))) / (2 * a);
    return {origin.R + s * d.R, origin.G + s * d.G, origin.B + s * d.B};
}

// One channel of the HSL conversion: p is the lowest and q the highest value a channel takes, and
// t is the hue shifted for this channel. Over one turn the value rises for a sixth, stays at q
// until a half, falls until two thirds and then rests at p.
double HueToChannel(double p, double q, double t)
{
    // The caller shifts the hue by a third either way, so for a hue in 0..1 a single step of one
    // turn brings t back into range.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// One remembered gradient with the arguments it was made from. An unused slot has N = 0, which no
// request can match because GradientRamp refuses lengths below 1.
struct TRampSlot {
    int32_t N = 0;
    TColor Start = 0;
    TColor End = 0;
    std::vector<TColor> Ramp;
};
constexpr int RampSlots = 16;

// Reads the channels directly, so both colours must already be resolved to RGB.
std::vector<TColor> MakeRamp(int32_t n, TColor startColor, TColor endColor)
{
    std::vector<TColor> ramp(static_cast<size_t>(n));
    auto entry = [n](int start, int end, int i) {
        const int delta = end - start;
        // A single entry takes the middle of the two colours, which also avoids dividing by n - 1
        // = 0. Otherwise half the divisor is added for rounding: from 0 to 255 in three steps the
        // entries are 0, (255 + 1) / 2 = 128 and (510 + 1) / 2 = 255.
        return n == 1 ? start + delta / 2 : start + (i * delta + (n - 1) / 2) / (n - 1);
    };
    for (int i = 0; i < n; ++i)
        ramp[static_cast<size_t>(i)] =
            RGB(entry(GetRValue(startColor), GetRValue(endColor), i),
                entry(GetGValue(startColor), GetGValue(endColor), i),
                entry(GetBValue(startColor), GetBValue(endColor), i));
    return ramp;
}

// The alpha at offsets a and b from the darkest point of a corner of size m. Adding the larger
// offset once more makes the fade rounder than a plain sum would. At a = b = 0 the result is 255,
// at a = b = m / 2 with an even m it is 255 - 192 = 63, and from about a = m on it is 0.
uint8_t CornerAlpha(int32_t a, int32_t b, int32_t m)
{
    const int32_t t = ((std::max(a, b) + a + b) * 128) / m;
    return t > 254 ? 0 : static_cast<uint8_t>(255 - t);
}

// The lengths of the two faded ends of a strip of the given length whose
// corners are `corner` long.
std::pair<int32_t, int32_t> CornerLengths(const TShadowEdges& edges, int32_t length, int32_t corner)
{
    int32_t first = edges.Contains(seTopLeft) ? corner : 0;
    int32_t last = edges.Contains(seBottomRight) ? corner : 0;
    // The strip is too short for its corners, so they share what there is: a length of 5 with two
    // corners of 4 gives 2 and 3. A lone corner takes the whole strip. The two lengths therefore
    // never add up to more than the strip.
    if (length < first + last) {
        if (first > 0 && last > 0) {
            first = length / 2;
            last = length - first;
        } else if (first > 0) {
            first = length;
        } else {
            last = length;
        }
    }
    return {first, last};
}

} // namespace

// The weight w belongs to c1 and the rest of 255 to c2, while the sum is divided by 256. The
// result is thus slightly dark: white mixed with white gives 65025 / 256 = 254.
TColor WeightedColorMix(TColor c1, TColor c2, int32_t w)
{
    if (w >= 256)
        throw EAssertionFailed(QStringLiteral("ppWKVUtils: mix weight %1 out of range").arg(w));
    return PerChannel(c1, c2, [w](int64_t a, int64_t b) { return (a * w + b * (255 - w)) / 256; });
}

// A weight below 100 is read as percent and one from 100 up as thousandths: 50 gives half of each
// colour, 500 gives the same, and 100 gives a tenth of c1. Adding s / 2 rounds to the nearest
// value.
TColor BlendColorsPercent(TColor c1, TColor c2, int32_t w)
{
    const int64_t s = w < 100 ? 100 : 1000;
    return PerChannel(c1, c2, [w, s](int64_t a, int64_t b) { return (a * w + b * (s - w) + s / 2) / s; });
}

// A negative d darkens. Channels stop at 0 and 255 independently, so a large offset can change the
// hue as well as the brightness.
TColor OffsetColor(TColor c, int32_t d)
{
    return PerChannel(c, c, [d](int64_t a, int64_t) { return a + d; });
}

TColor NearestColor(TColor c) { return ColorToRGB(c); }

TColor NearestWeightedColorMix(TColor c1, TColor c2, int32_t w) { return NearestColor(WeightedColorMix(c1, c2, w)); }

TColor NearestOffsetColor(TColor c, int32_t d) { return NearestColor(OffsetColor(c, d)); }

// The weights add up to 256, so white gives exactly 255 and the result stays within 0..255.
int32_t ColorLuminance(TColor c)
{
    c = ColorToRGB(c);
    return (76 * GetRValue(c) + 150 * GetGValue(c) + 30 * GetBValue(c)) / 256;
}

// Compares the undivided sum with the threshold times 256, which gives the same answer as
// ColorLuminance(c) < threshold. The product is taken in 64 bits so that a large threshold cannot
// overflow.
bool LuminanceBelow(TColor c, int32_t threshold)
{
    c = ColorToRGB(c);
    return 76 * GetRValue(c) + 150 * GetGValue(c) + 30 * GetBValue(c) < int64_t(threshold) * 256;
}

// Leaves c alone if it is far enough from the background, otherwise moves it towards black or
// white until it is at the wanted distance. White on white with a threshold of 90 goes towards
// black: white is about 441 from black, 351 / 441 of the way remains, and c becomes a grey of 203.
void EnsureColorContrast(TColor& c, TColor background, int32_t threshold)
{
    const TWeighted black{0, 0, 0};
    const TWeighted white{KRed, KGreen, KBlue};
    const TWeighted color = Weighted(c);
    const TWeighted back = Weighted(background);
    const double b = Distance(back, black);
    // Dark backgrounds ask for more distance: the threshold grows evenly as the background darkens
    // from 220 and is doubled on pure black.
    const double t = b >= 220 ? threshold : threshold * (2 - b / 220);
    if (Distance(color, back) > t)
        return;
    const bool brighter = Distance(color, black) > b;
    // The colour keeps to the side of the background it is already on if there is room for the
    // distance t there. A brighter colour turns to black when the background is too near white,
    // and a darker or equal one turns to white when the background is too near black.
    const bool darker = brighter ? b >= MaxDistance - t : b >= t;
    c = FromWeighted(PointAtDistance(darker ? black : white, color, back, t));
}

// Gives h, s and l in 0..1, the hue as a fraction of a full turn.
void ColorToHSL(TColor c, double& h, double& s, double& l)
{
    c = ColorToRGB(c);
    const double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mx + mn) / 2;
    // A grey has no hue, and the divisions by the spread below would be by zero.
    if (mx == mn) {
        h = s = 0;
        return;
    }
    const double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // The hue is counted in sixths of a turn from the strongest channel: red at 0, green at 2,
    // blue at 4. For reds that lean towards blue the difference is negative, and adding 6 wraps
    // it: RGB(255, 0, 128) gives about -0.5 + 6 = 5.5, or 0.92 after the division.
    if (mx == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h /= 6;
}

// Expects the ranges that ColorToHSL gives. The three channels read the same curve a third of a
// turn apart, red ahead of the hue and blue behind it.
TColor HSLToColor(double h, double s, double l)
{
    auto channel = [](double v) { return ClampChannel(std::lround(v * 255)); };
    if (s == 0)
        return RGB(channel(l), channel(l), channel(l));
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    return RGB(channel(HueToChannel(p, q, h + 1.0 / 3)), channel(HueToChannel(p, q, h)),
               channel(HueToChannel(p, q, h - 1.0 / 3)));
}

// Exchanges the lowest and the third byte and keeps the other two: 0x00112233 becomes 0x00332211.
// The value is taken as it is, without resolving system colours.
TColor SwapRedBlue(TColor c)
{
    const uint32_t v = static_cast<uint32_t>(c);
    return static_cast<TColor>((v & 0xFF00FF00u) | ((v & 0xFF) << 16) | ((v >> 16) & 0xFF));
}

void BlendPixel(TCanvas& canvas, int32_t x, int32_t y, TColor color, int32_t alpha)
{
    if (alpha <= 0)
        return;
    color = ColorToRGB(color);
    if (alpha >= 255) {
        canvas.SetPixel(x, y, color);
        return;
    }
    // Without a readable pixel there is nothing to blend with, and CLR_INVALID must not be taken
    // for a colour.
    const TColor pixel = canvas.GetPixel(x, y);
    if (pixel == CLR_INVALID)
        return;
    // Maps alpha from the 255 scale to weights out of 256. Adding one in the upper half keeps the
    // step to the solid case small: 254 becomes 255 of 256. The 127 in the sum below rounds the
    // result.
    const int64_t w = alpha >= 128 ? alpha + 1 : alpha;
    canvas.SetPixel(x, y, PerChannel(color, pixel, [w](int64_t a, int64_t b) {
                        return (a * w + b * (256 - w) + 127) / 256;
                    }));
}

// A clear pen stands for clNone, so a caller such as PolygonColor can leave out the outline and
// still draw the fill.
TPenData CreateColorPen(TColor color)
{
    TPenData pen;
    if (color == clNone)
        pen.Style = psClear;
    else
        pen.Color = ColorToRGB(color);
    return pen;
}

TBrushData CreateColorBrush(TColor color)
{
    TBrushData brush;
    if (color == clNone)
        brush.Style = bsClear;
    else
        brush.Color = ColorToRGB(color);
    return brush;
}

// The result tells whether anything was painted.
bool FillRectColor(TCanvas& canvas, const TRect& rect, TColor color)
{
    if (color == clNone)
        return false;
    canvas.FillSolidRect(rect, ColorToRGB(color));
    return true;
}

// The frame is drawn with the brush, so that is what gets replaced for the call. The result tells
// whether a frame was painted.
bool FrameRectColor(TCanvas& canvas, TRect& rect, TColor color, bool shrink)
{
    bool painted = false;
    if (color != clNone) {
        const TPenBrushKeeper keeper(canvas);
        canvas.GetBrush()->SetData(CreateColorBrush(color));
        canvas.FrameRect(rect);
        painted = true;
    }
    // Shrinks even when the colour is clNone, so the space inside is the same whether or not the
    // frame is visible.
    if (shrink)
        InflateRect(rect, -1, -1);
    return painted;
}

void DrawLineColor(TCanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor color)
{
    PolylineColor(canvas, {{x1, y1}, {x2, y2}}, color);
}

bool PolylineColor(TCanvas& canvas, const std::vector<TPoint>& points, TColor color)
{
    if (color == clNone)
        return false;
    const TPenBrushKeeper keeper(canvas);
    canvas.GetPen()->SetData(CreateColorPen(color));
    canvas.Polyline(points);
    return true;
}

// Either colour may be clNone on its own, which gives only the outline or only the fill.
void PolygonColor(TCanvas& canvas, const std::vector<TPoint>& points, TColor outlineColor, TColor fillColor)
{
    if (outlineColor == clNone && fillColor == clNone)
        return;
    const TPenBrushKeeper keeper(canvas);
    canvas.GetPen()->SetData(CreateColorPen(outlineColor));
    canvas.GetBrush()->SetData(CreateColorBrush(fillColor));
    canvas.Polygon(points);
}

void FrameRect3D(TCanvas& canvas, TRect& rect, TColor topLeftColor, TColor bottomRightColor, bool adjust)
{
    // Right and Bottom now name the last column and row inside the rectangle, which is where the
    // lines have to run.
    --rect.Right;
    --rect.Bottom;
    PolylineColor(canvas, {{rect.Left, rect.Bottom}, {rect.Left, rect.Top}, {rect.Right, rect.Top}}, topLeftColor);
    // Drawn second, so the top right pixel gets the bottom right colour. GDI leaves the end point
    // of a polyline undrawn, so the line goes on to Left - 1 to cover the bottom left pixel too.
    PolylineColor(canvas, {{rect.Right, rect.Top}, {rect.Right, rect.Bottom}, {rect.Left - 1, rect.Bottom}},
                  bottomRightColor);
    if (adjust) {
        ++rect.Left;
        ++rect.Top;
    } else {
        --rect.Right;
        --rect.Bottom;
    }
}

// Returns a ramp of n colours, made on the first request and found again later. The reference
// points into a ring of 16 slots and holds good only until its slot is reused, so use it at once
// and do not store it. Pass resolved colours, since they are both the key and the input of
// MakeRamp.
const std::vector<TColor>& GradientRamp(int32_t n, TColor startColor, TColor endColor)
{
    if (n < 1)
        throw EAssertionFailed(QStringLiteral("ppWKVUtils: gradient of length %1").arg(n));
    static std::array<TRampSlot, RampSlots> ramps;
    static int newest = RampSlots - 1;
    for (int k = 0; k < RampSlots; ++k) {
        // Starts at the newest slot and goes back in time. Adding RampSlots keeps the index from
        // going negative.
        TRampSlot& slot = ramps[static_cast<size_t>((newest - k + RampSlots) % RampSlots)];
        if (slot.N == n && slot.Start == startColor && slot.End == endColor)
            return slot.Ramp;
    }
    // Moves on to the oldest slot, which the new ramp overwrites.
    newest = (newest + 1) % RampSlots;
    TRampSlot& slot = ramps[static_cast<size_t>(newest)];
    slot = {n, startColor, endColor, MakeRamp(n, startColor, endColor)};
    return slot.Ramp;
}

// Direction 0 runs from left to right, and other values run from top to bottom. The gradient is
// painted as bands one pixel thick.
void FillGradientRect(TCanvas& canvas, const TRect& rect, TColor startColor, int32_t direction, TColor endColor)
{
    if (!canvas.RectVisible(rect))
        return;
    const bool horizontal = direction == 0;
    const int32_t n = horizontal ? rect.Width() : rect.Height();
    if (n < 1)
        return;
    const std::vector<TColor>& ramp = GradientRamp(n, ColorToRGB(startColor), ColorToRGB(endColor));
    TRect clip;
    canvas.GetClipBox(clip);
    // Bands outside the clip box are skipped, but the ramp still covers the whole rectangle, so a
    // partial repaint gets the same colours as a full one.
    const int32_t first = horizontal ? std::max(0, clip.Left - rect.Left) : std::max(0, clip.Top - rect.Top);
    const int32_t last = horizontal ? std::min(n, clip.Right - rect.Left) : std::min(n, clip.Bottom - rect.Top);
    for (int32_t i = first; i < last; ++i) {
        const TRect band = horizontal ? TRect(rect.Left + i, rect.Top, rect.Left + i + 1, rect.Bottom)
                                      : TRect(rect.Left, rect.Top + i, rect.Right, rect.Top + i + 1);
        canvas.FillSolidRect(band, ramp[static_cast<size_t>(i)]);
    }
}

// Builds a chequerboard of single pixels. Its side of 8 is even, so the two colours keep
// alternating where the tiles meet.
TBrushData CreateDitherBrush(TColor color1, TColor color2)
{
    const TColor even = ColorToRGB(color1);
    const TColor odd = ColorToRGB(color2);
    auto pattern = std::make_shared<TDib>(8, 8, 32);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            pattern->SetPixel(x, y, ((x + y) & 1) ? odd : even);
    TBrushData brush;
    brush.Pattern = std::move(pattern);
    return brush;
}

void FillRectDithered(TCanvas& canvas, const TRect& rect, TColor color1, TColor color2)
{
    TPenBrushKeeper keep(canvas);
    canvas.GetBrush()->SetData(CreateDitherBrush(color1, color2));
    canvas.FillRect(rect);
}

namespace {

constexpr int32_t MetalPatternCount = 8, MetalRowSlots = 1024, MetalCacheSize = 16;

// The streaks: eight patterns of paired low and high offsets from two
// waves each, and for every row slot a pattern and where in it the row
// starts (odd rows at odd places, even rows at even ones).
struct TMetalPatterns {
    std::array<std::vector<int32_t>, MetalPatternCount> Values;
    std::array<std::pair<int32_t, int32_t>, MetalRowSlots> Rows;
};

const TMetalPatterns& MetalPatterns()
{
    // Built once, on first use. The patterns depend on the exact order in which random numbers are
    // drawn, so an added, removed or moved draw changes the look of those after it.
    static const TMetalPatterns patterns = [] {
        TMetalPatterns p;
        // A fixed seed: the same metal on every run.
        std::minstd_rand random(1);
        auto below = [&random](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
        auto phase = [&random] {
            // Dividing by one more than the range keeps the phase below a full turn.
            return 2 * std::numbers::pi * double(random() - random.min()) / (double(random.max() - random.min()) + 1);
        };
        auto wave = [](double v) { return std::clamp(static_cast<int32_t>(std::lround(v)), -255, 255); };
        for (auto& values : p.Values) {
            // Gives 50 to 100 pairs, so a pattern is 100 to 200 pixels wide and its width is
            // always even.
            const int32_t length = (below(101) + 100) / 2;
            double ph[7];
            for (double& v : ph)
                v = phase();
            values.resize(static_cast<size_t>(2 * length));
            for (int32_t j = 0; j < length; ++j) {
                // The waves make one to four whole cycles over the length, so the end of a pattern
                // meets its start without a seam when it is tiled.
                const double o = 2 * std::numbers::pi * j / length;
                int32_t a = wave(150 * std::sin(o) + 100 * std::sin(ph[0] + 2 * o) + 50 * std::sin(ph[1] + 3 * o) +
                                 20 * std::sin(ph[2] + 4 * o));
                int32_t b = wave(150 * std::sin(o + ph[3]) + 100 * std::sin(2 * o + ph[4]) +
                                 50 * std::sin(3 * o + ph[5]) + 20 * std::sin(4 * o + ph[6]));
                // Limits the contrast within a pair to 300 around its middle: 200 and -200 become
                // -150 and 150.
                if (std::abs(a - b) > 300) {
                    const int32_t middle = (a + b) / 2;
                    a = middle - 150;
                    b = middle + 150;
                }
                // The lower offset goes to the even place and the higher one to the odd place,
                // which the parity rule for the rows below builds on.
                values[static_cast<size_t>(2 * j)] = std::min(a, b);
                values[static_cast<size_t>(2 * j + 1)] = std::max(a, b);
            }
        }
        for (int32_t r = 0; r < MetalRowSlots; ++r) {
            const int32_t index = below(MetalPatternCount);
            int32_t offset = below(static_cast<int32_t>(p.Values[static_cast<size_t>(index)].size()));
            // Gives the offset the parity of its row, so dark and light pixels swap places from
            // one row to the next. Flipping the lowest bit cannot leave the pattern, because its
            // size is even: with 100 values, 99 becomes 98 and 98 becomes 99.
            if ((offset & 1) != (r & 1))
                offset ^= 1;
            p.Rows[static_cast<size_t>(r)] = {index, offset};
        }
        return p;
    }();
    return patterns;
}

struct TMetalRows {
    TColor Color = clNone;
    int32_t Strength = 0;
    std::array<TDib, MetalPatternCount> Rows;
};

// A ring of finished strips. Newest starts at -1 so that the first entry goes to slot 0, and slots
// not yet filled are null.
struct TMetalCache {
    std::array<std::unique_ptr<TMetalRows>, MetalCacheSize> Slots;
    int32_t Newest = -1;
};

TMetalCache& MetalCache()
{
    static TMetalCache cache;
    return cache;
}

// The one-pixel-high strips of the patterns in a colour at a strength,
// from a ring of recent ones (the newest looked at first).
const std::array<TDib, MetalPatternCount>& MetalRowsFor(TColor color, int32_t strength)
{
    TMetalCache& cache = MetalCache();
    for (int32_t i = 0; i < MetalCacheSize; ++i) {
        const auto& slot = cache.Slots[static_cast<size_t>((cache.Newest - i + MetalCacheSize) % MetalCacheSize)];
        if (slot && slot->Color == color && slot->Strength == strength)
            return slot->Rows;
    }
    cache.Newest = (cache.Newest + 1) % MetalCacheSize;
    auto made = std::make_unique<TMetalRows>();
    made->Color = color;
    made->Strength = strength;
    const int32_t channels[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    for (int32_t p = 0; p < MetalPatternCount; ++p) {
        const std::vector<int32_t>& values = MetalPatterns().Values[static_cast<size_t>(p)];
        TDib row(static_cast<int32_t>(values.size()), 1, 32);
        for (size_t k = 0; k < values.size(); ++k) {
            int32_t c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = std::clamp((channels[i] * 256 + values[k] * strength) / 256, 0, 239);
            row.SetPixel(static_cast<int32_t>(k), 0, RGB(c[0], c[1], c[2]));
        }
        made->Rows[static_cast<size_t>(p)] = std::move(row);
    }
    auto& slot = cache.Slots[static_cast<size_t>(cache.Newest)];
    slot = std::move(made);
    return slot->Rows;
}

// The remainder in C++ takes the sign of the value, so a row above the origin would give a
// negative index. Here -3 modulo 1024 is 1021.
int32_t PositiveModulo(int64_t value, int32_t n) { return static_cast<int32_t>(((value % n) + n) % n); }

} // namespace

// Frees the coloured strips and empties the ring. The patterns themselves stay, so strips made
// again later look the same.
void ClearBrushedMetalCache() { MetalCache() = TMetalCache(); }

// The streaks are anchored at the origin, or at (0, 0) when it is null, not at the rectangle.
// Areas filled with the same origin, colour and strength therefore join without a visible break,
// and so do partial repaints.
void FillBrushedMetal(TCanvas& canvas, const TPoint* origin, const TRect& rect, int32_t strength, TColor color)
{
    if (color == clNone || !canvas.RectVisible(rect))
        return;
    const TPoint org = origin ? *origin : TPoint(0, 0);
    TRect clip;
    canvas.GetClipBox(clip);
    TRect area;
    if (!IntersectRect(area, rect, clip))
        return;
    const auto& rows = MetalRowsFor(ColorToRGB(color), strength);
    const int32_t saved = canvas.SaveDC();
    // Whole strips are copied, which may stick out at the left and right of the area, so the clip
    // region is narrowed to it and put back by RestoreDC.
    canvas.IntersectClipRect(area);
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        const auto& [index, offset] = MetalPatterns().Rows[static_cast<size_t>(PositiveModulo(int64_t(y) - org.Y, MetalRowSlots))];
        const TDib& row = rows[static_cast<size_t>(index)];
        const int32_t width = row.Width();
        // The strip repeats, so the first tile is the one under the
        // area's left edge, wherever the origin lies.
        int32_t x = area.Left - PositiveModulo(int64_t(area.Left) - (int64_t(org.X) - offset), width);
        for (; x < area.Right; x += width)
            canvas.BitBlt(x, y, width, 1, row, 0, 0, SRCCOPY);
    }
    canvas.RestoreDC(saved);
}

// Finds the strips of thickness s that lie to the right of and below the outline formed by a popup
// and the item it belongs to. A strip's edges say which of its ends fade out as corners, and slots
// that are not needed stay empty. A parent {0, 0, 50, 20} over a popup {0, 20, 100, 120} with s =
// 4 gives {50, 4, 54, 20}, {4, 120, 104, 124} and {100, 24, 104, 120}.
std::array<std::optional<TShadowStrip>, 6> ShadowStripsFor(const TRect& parentRect, const TRect& popupRect,
                                                          int32_t s)
{
    enum { V1, H1, V2, H2, V3, H3 };
    std::array<std::optional<TShadowStrip>, 6> strips;
    const TShadowEdges topLeft{seTopLeft};
    const TShadowEdges both{seTopLeft, seBottomRight};
    auto vert = [&](int slot, const TRect& r, const TShadowEdges& edges) { strips[slot] = {r, edges, true}; };
    auto horz = [&](int slot, const TRect& r, const TShadowEdges& edges) { strips[slot] = {r, edges, false}; };
    const bool parentEmpty = parentRect.IsEmpty();
    const bool popupEmpty = popupRect.IsEmpty();
    if (parentEmpty && popupEmpty)
        return strips;
    // With one rectangle the bottom strip runs on to Right + s and so holds the corner, while the
    // right strip stops at Bottom. The two therefore do not overlap, which would darken the shadow
    // there.
    if (parentEmpty || popupEmpty) {
        const TRect& w = parentEmpty ? popupRect : parentRect;
        vert(V1, {w.Right, w.Top + s, w.Right + s, w.Bottom}, topLeft);
        horz(H1, {w.Left + s, w.Bottom, w.Right + s, w.Bottom + s}, both);
        return strips;
    }
    const TRect& r1 = parentRect;
    const TRect& r2 = popupRect;
    // The rectangles share more than two rows, so they are either side by side or overlapping. The
    // two pixels of tolerance let windows that overlap slightly at their borders still count as
    // neighbours.
    if (r2.Top + 2 < r1.Bottom && r1.Top < r2.Bottom - 2) {
        // They overlap by more than two columns as well, and no shadow is made for that
        // arrangement.
        if (!(r2.Left + 2 >= r1.Right || r1.Left >= r2.Right - 2))
            return strips;
        // From here on a is the left one and b the right one, whichever of them is the popup.
        const bool swapped = r2.Left < r1.Left;
        const TRect& a = swapped ? r2 : r1;
        const TRect& b = swapped ? r1 : r2;
        if (a.Top + s < b.Top)
            vert(V1, {a.Right, a.Top + s, a.Right + s, b.Top}, topLeft);
        vert(V2, {b.Right, b.Top + s, b.Right + s, b.Bottom + s}, both);
        horz(H1, {a.Left + s, a.Bottom, a.Right, a.Bottom + s}, topLeft);
        if (b.Bottom < a.Bottom)
            vert(V3, {a.Right, b.Bottom, a.Right + s, a.Bottom + s}, both);
        // Where b reaches well below a, its bottom shadow starts s further in and fades. Otherwise
        // it starts flush with b and unfaded. Its right end has no corner in either case, because
        // the strip to the right of b already includes it.
        if (a.Bottom + s < b.Bottom)
            horz(H2, {b.Left + s, b.Bottom, b.Right, b.Bottom + s}, topLeft);
        else
            horz(H2, {b.Left, b.Bottom, b.Right, b.Bottom + s}, {});
        return strips;
    }
    // What remains is treated as one above the other: a is the upper one and b the lower. This
    // mirrors the case above with the axes exchanged, so here the bottom strip of b holds the
    // corner.
    const bool swapped = r2.Top < r1.Top;
    const TRect& a = swapped ? r2 : r1;
    const TRect& b = swapped ? r1 : r2;
    if (a.Left + s < b.Left)
        horz(H1, {a.Left + s, a.Bottom, b.Left, a.Bottom + s}, topLeft);
    horz(H2, {b.Left + s, b.Bottom, b.Right + s, b.Bottom + s}, both);
    vert(V1, {a.Right, a.Top + s, a.Right + s, a.Bottom}, topLeft);
    if (b.Right < a.Right)
        horz(H3, {b.Right, a.Bottom, a.Right + s, a.Bottom + s}, both);
    if (a.Right + s < b.Right)
        vert(V2, {b.Right, b.Top + s, b.Right + s, b.Bottom}, topLeft);
    else
        vert(V2, {b.Right, b.Top + 1, b.Right + s, b.Bottom}, {});
    return strips;
}

// Gives one alpha byte per pixel, row by row, from 255 next to the window down towards 0 at the
// outer side. A strip without width or height gives an empty result.
std::vector<uint8_t> ShadowAlphaPattern(const TShadowStrip& strip)
{
    const int32_t wd = std::max(0, strip.Bounds.Width());
    const int32_t ht = std::max(0, strip.Bounds.Height());
    std::vector<uint8_t> alpha(static_cast<size_t>(wd) * static_cast<size_t>(ht));
    auto at = [&](int32_t c, int32_t r) -> uint8_t& { return alpha[static_cast<size_t>(r) * wd + c]; };
    if (!strip.Vertical) {
        const auto [left, right] = CornerLengths(strip.Edges, wd, ht);
        for (int32_t r = 0; r < ht; ++r) {
            for (int32_t c = 0; c < wd; ++c) {
                if (c < left) {
                    const int32_t m = std::max(left, ht);
                    // The darkest point of the left corner is its inner top pixel. With left = ht
                    // = 4, column 3 of row 0 gives 255, column 0 of row 0 gives 63 and column 0 of
                    // row 3 gives 0.
                    at(c, r) = CornerAlpha(std::abs(c - m + 1), std::abs(r + m - ht), m);
                } else if (c >= wd - right) {
                    const int32_t m = std::max(right, ht);
                    at(c, r) = CornerAlpha(std::abs(c - (wd - right) + m - right), std::abs(r + m - ht), m);
                } else {
                    // Between the corners the fade depends on the row alone: a height of 4 gives
                    // 255, 191, 127 and 63.
                    at(c, r) = static_cast<uint8_t>(255 - r * 256 / ht);
                }
            }
        }
        return alpha;
    }
    // The same scheme for a vertical strip with rows and columns exchanged: the corners are at the
    // top and bottom and the fade runs from left to right.
    const auto [top, bottom] = CornerLengths(strip.Edges, ht, wd);
    for (int32_t r = 0; r < ht; ++r) {
        for (int32_t c = 0; c < wd; ++c) {
            if (r < top) {
                const int32_t m = std::max(wd, top);
                at(c, r) = CornerAlpha(std::abs(r - m + 1), std::abs(c + m - wd), m);
            } else if (r >= ht - bottom) {
                const int32_t m = std::max(wd, bottom);
                at(c, r) = CornerAlpha(std::abs(c + m - wd), std::abs(r - (ht - bottom) + m - bottom), m);
            } else {
                at(c, r) = static_cast<uint8_t>(255 - c * 256 / wd);
            }
        }
    }
    return alpha;
}

// ---------------------------------------------------------------------------
// Image effects

namespace {

// The colour the work bitmap is filled with: where it remains, the image
// drew nothing.
constexpr TColor KeyColor = 0x203241;

// The part of rect an image of the list covers.
TSize EffectSize(const TRect& rect, const TCustomImageList& list)
{
    return {std::max(0, std::min(rect.Width(), list.GetWidth())), std::max(0, std::min(rect.Height(), list.GetHeight()))};
}

// The image drawn on a bitmap filled with the colour.
std::unique_ptr<TBitmap> DrawnOn(const TCustomImageList& list, int32_t index, TColor fill)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(list.GetWidth(), list.GetHeight());
    bitmap->GetCanvas()->FillSolidRect(TRect(0, 0, list.GetWidth(), list.GetHeight()), fill);
    list.Draw(*bitmap->GetCanvas(), 0, 0, index);
    return bitmap;
}

// The image drawn over a copy of the canvas's pixels under rect.
std::unique_ptr<TBitmap> DrawnOverBackground(TCanvas& canvas, const TRect& rect, const TCustomImageList& list,
                                             int32_t index, const TSize& size, std::vector<TColor>& background)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(size.cx, size.cy);
    background.resize(static_cast<size_t>(size.cx) * size.cy);
    for (int32_t y = 0; y < size.cy; ++y)
        for (int32_t x = 0; x < size.cx; ++x) {
            const TColor pixel = canvas.GetPixel(rect.Left + x, rect.Top + y);
            // Pixels that cannot be read count as black. The value kept for comparison is the same
            // one that is put on the bitmap, so such a pixel is not mistaken for one the image
            // changed.
            background[static_cast<size_t>(y) * size.cx + x] = pixel == CLR_INVALID ? clBlack : pixel;
            bitmap->GetCanvas()->SetPixel(x, y, background[static_cast<size_t>(y) * size.cx + x]);
        }
    list.Draw(*bitmap->GetCanvas(), 0, 0, index);
    return bitmap;
}

// A null list or an index outside it means there is nothing to draw. The image routines return
// quietly in that case.
bool ValidImage(const TCustomImageList* list, int32_t index)
{
    return list && index >= 0 && index < list->GetCount();
}

// Calls paint(x, y, imagePixel) for every pixel the image drew over the key.
template <class F> void ForKeyedPixels(const TRect& rect, const TCustomImageList& list, int32_t index, F paint)
{
    const TSize size = EffectSize(rect, list);
    const std::unique_ptr<TBitmap> drawn = DrawnOn(list, index, KeyColor);
    for (int32_t y = 0; y < size.cy; ++y)
        for (int32_t x = 0; x < size.cx; ++x) {
            const TColor pixel = drawn->GetCanvas()->GetPixel(x, y);
            // An image pixel that has exactly the key colour cannot be told from an undrawn one
            // and is skipped.
            if (pixel != KeyColor)
                paint(rect.Left + x, rect.Top + y, pixel);
        }
}

// Calls paint(x, y, imagePixel, backgroundPixel) where drawing the image
// over the background changed it.
template <class F> void ForChangedPixels(TCanvas& canvas, const TRect& rect, const TCustomImageList& list,
                                         int32_t index, F paint)
{
    const TSize size = EffectSize(rect, list);
    std::vector<TColor> background;
    const std::unique_ptr<TBitmap> drawn = DrawnOverBackground(canvas, rect, list, index, size, background);
    for (int32_t y = 0; y < size.cy; ++y)
        for (int32_t x = 0; x < size.cx; ++x) {
            const TColor back = background[static_cast<size_t>(y) * size.cx + x];
            const TColor pixel = drawn->GetCanvas()->GetPixel(x, y);
            // An image pixel equal to what lies under it counts as unchanged, so paint is not
            // called for it.
            if (pixel != back)
                paint(rect.Left + x, rect.Top + y, pixel, back);
        }
}

// A weighted sum that is not divided, so it runs from 0 to 255 * 255 = 65025. The limits its
// callers compare with are on that scale.
int64_t Brightness(TColor c) { return 76 * GetRValue(c) + 150 * GetGValue(c) + 29 * GetBValue(c); }

// Here alpha is the weight of b, the second colour. With alpha 128, values of 200 and 100 give
// (25400 + 12800) / 256 = 149.
TColor Mix(TColor a, TColor b, int32_t alpha)
{
    return PerChannel(a, b, [alpha](int64_t x, int64_t y) { return (x * (255 - alpha) + y * alpha) / 256; });
}

} // namespace

void DrawImageForBackground(TCanvas& canvas, const TRect& rect, TCustomImageList* list, bool dark, int32_t index)
{
    if (!ValidImage(list, index))
        return;
    if (!dark) {
        list->Draw(canvas, rect.Left, rect.Top, index);
        return;
    }
    ForKeyedPixels(rect, *list, index, [&](int32_t x, int32_t y, TColor pixel) {
        const int64_t b = Brightness(pixel);
        // Near-white pixels turn black and dark ones white, so the image stays visible on a dark
        // background. For greys the limits fall at 254 and above for black and at 100 and below
        // for white. Adding 32 afterwards makes the black a dark grey and lightens the colours in
        // between.
        const TColor mapped = b > 0xFD00 ? clBlack : b < 25600 ? clWhite : pixel;
        canvas.SetPixel(x, y, OffsetColor(mapped, 32));
    });
}

void DrawImageTranslucent(TCanvas& canvas, const TRect& rect, TCustomImageList* list, int32_t alpha, int32_t index)
{
    if (!ValidImage(list, index))
        return;
    ForChangedPixels(canvas, rect, *list, index, [&](int32_t x, int32_t y, TColor pixel, TColor back) {
        canvas.SetPixel(x, y, Mix(back, pixel, alpha));
    });
}

// Mixes the image with the tint and not with what is on the canvas: the lower alpha is, the closer
// the drawn pixels come to the flat tint.
void DrawImageFaded(TCanvas& canvas, const TRect& rect, TCustomImageList* list, int32_t alpha, TColor tint,
                    int32_t index)
{
    if (!ValidImage(list, index))
        return;
    ForKeyedPixels(rect, *list, index,
                   [&](int32_t x, int32_t y, TColor pixel) { canvas.SetPixel(x, y, Mix(tint, pixel, alpha)); });
}

// Uses the image as a shadow: it darkens the background under it, and darker image pixels do so
// more. Mode 0 is the strongest and mode 2 the faintest.
void DrawImageShaded(TCanvas& canvas, const TRect& rect, TCustomImageList* list, int32_t mode, int32_t index)
{
    static const int32_t divisors[] = {3, 8, 20}, offsets[] = {170, 224, 243};
    // The mode indexes the two tables, so it is checked first, even when there is no image to
    // draw.
    if (mode < 0 || mode > 2)
        throw EAssertionFailed(QStringLiteral("ppWKVUtils: shading mode %1").arg(mode));
    if (!ValidImage(list, index))
        return;
    ForChangedPixels(canvas, rect, *list, index, [&](int32_t x, int32_t y, TColor pixel, TColor back) {
        // A factor out of 256 for the background. In mode 0 a black image pixel gives 170, so a
        // background channel of 240 becomes 240 * 170 / 256 = 159. The factor stays below 256 in
        // the three modes, so no pixel gets brighter.
        const int64_t f = ((29 * GetRValue(pixel) + 150 * GetGValue(pixel) + 76 * GetBValue(pixel)) / 256) /
                              divisors[mode] +
                          offsets[mode];
        canvas.SetPixel(x, y, PerChannel(back, back, [f](int64_t c, int64_t) { return c * f / 256; }));
    });
}

// Paints the darker parts of the image in one colour and leaves the rest of the canvas alone. The
// image is drawn on white, so places it does not cover count as bright and are skipped. For greys
// the limit lies between 180 and 181.
void DrawImageMonochrome(TCanvas& canvas, const TRect& rect, TCustomImageList* list, TColor color, int32_t index)
{
    if (!ValidImage(list, index) || color == clNone)
        return;
    const TColor rgb = ColorToRGB(color);
    const TSize size = EffectSize(rect, *list);
    const std::unique_ptr<TBitmap> drawn = DrawnOn(*list, index, clWhite);
    for (int32_t y = 0; y < size.cy; ++y)
        for (int32_t x = 0; x < size.cx; ++x) {
            const TColor pixel = drawn->GetCanvas()->GetPixel(x, y);
            if (pixel == clBlack || Brightness(pixel) < 46081)
                canvas.SetPixel(rect.Left + x, rect.Top + y, rgb);
        }
}

// Unlike DrawImageMonochrome this ignores how bright the image is: a pixel drawn over the key gets
// the colour.
void DrawImageSilhouette(TCanvas& canvas, const TRect& rect, TCustomImageList* list, TColor color, int32_t index)
{
    if (!ValidImage(list, index) || color == clNone)
        return;
    const TColor rgb = ColorToRGB(color);
    ForKeyedPixels(rect, *list, index, [&](int32_t x, int32_t y, TColor) { canvas.SetPixel(x, y, rgb); });
}

// Draws the whole image with its top left at (x, y), not limited by a rectangle. It is drawn on
// white first, so white pixels of the glyph count as background.
void DrawGlyphColored(TCanvas& canvas, int32_t x, int32_t y, TColor color, int32_t index, TCustomImageList* list)
{
    if (!ValidImage(list, index) || color == clNone)
        return;
    const TColor rgb = ColorToRGB(color);
    const TSize size{list->GetWidth(), list->GetHeight()};
    const std::unique_ptr<TBitmap> drawn = DrawnOn(*list, index, clWhite);
    for (int32_t row = 0; row < size.cy; ++row)
        for (int32_t col = 0; col < size.cx; ++col)
            if (drawn->GetCanvas()->GetPixel(col, row) != clWhite)
                canvas.SetPixel(x + col, y + row, rgb);
}

void DrawGlyphColoredCentered(TCanvas& canvas, const TRect& rect, TCustomImageList* list, TColor color,
                              int32_t index)
{
    // The size is read from the list before DrawGlyphColored makes its own checks, so null has to
    // be caught here.
    if (!list)
        return;
    // Adding one puts the odd pixel on the left or top: an image 16 wide in a space from 0 to 21
    // starts at 3, leaving 2 on the right.
    DrawGlyphColored(canvas, (rect.Left + rect.Right - list->GetWidth() + 1) / 2,
                     (rect.Top + rect.Bottom - list->GetHeight() + 1) / 2, color, index, list);
}

// Each row of the glyph is one byte with the leftmost pixel in the top bit, and a clear bit is
// painted while a set one is left out: 0x7F paints just the leftmost column. The array must hold
// at least as many bytes as the height, after that is limited to 8.
void DrawBitsGlyphCentered(TCanvas& canvas, const TRect& rect, int32_t width, TColor color, const uint8_t* bits,
                           int32_t height)
{
    if (color == clNone || !bits)
        return;
    const TColor rgb = ColorToRGB(color);
    width = std::clamp(width, 0, 8);
    height = std::clamp(height, 0, 8);
    const int32_t left = (rect.Left + rect.Right - width + 1) / 2;
    const int32_t top = (rect.Top + rect.Bottom - height + 1) / 2;
    for (int32_t row = 0; row < height; ++row)
        for (int32_t col = 0; col < width; ++col)
            if (!(bits[row] & (0x80 >> col)))
                canvas.SetPixel(left + col, top + row, rgb);
}

// ---------------------------------------------------------------------------
// Shadow windows

VELMIRA_CLASS_INFO(TShadow, table)
{
    (void)table;
}

TShadow::TShadow(const TShadowStrip& strip, uint8_t opacity, bool loColor)
    : TLayeredWindow(nullptr), FStrip(strip), FOpacity(opacity), FLoColor(loColor)
{
    // The window stays hidden until Show has prepared its picture.
    SetVisible(false);
    SetBounds(strip.Bounds.Left, strip.Bounds.Top, strip.Bounds.Width(), strip.Bounds.Height());
}

void TShadow::CreateParams(TCreateParams& params)
{
    TLayeredWindow::CreateParams(params);
    // The shadow is a bare popup without border or caption. The extended styles keep it off the
    // taskbar, stop it from taking the activation and let mouse input pass through a layered
    // window.
    params.Style = WS_POPUP;
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT;
    if (!FLoColor)
        params.ExStyle |= WS_EX_LAYERED;
}

// Gives a solid strip without a fade. The soft look comes from Render, which Show skips when the
// window is not layered.
void TShadow::Paint()
{
    GetCanvas()->FillSolidRect(GetClientRect(), ColorToRGB(clBtnShadow));
}

void TShadow::Render()
{
    const std::vector<uint8_t> alpha = ShadowAlphaPattern(FStrip);
    const int32_t width = FStrip.Bounds.Width();
    TDib pixels(width, FStrip.Bounds.Height(), 32);
    for (int32_t y = 0; y < pixels.Height(); ++y) {
        uint8_t* row = pixels.ScanLine(y);
        // A pixel has four bytes with alpha as the last. The pattern is stored row by row at the
        // strip's width, so y * width + x addresses the same pixel in both.
        for (int32_t x = 0; x < width; ++x)
            row[4 * x + 3] = alpha[static_cast<size_t>(y * width + x)];
    }
    UpdateLayeredWindow(pixels, FOpacity);
}

// The window has to exist before Render can hand it a picture, and the picture is set before the
// window becomes visible so that it does not appear blank. The popup is raised last, so the new
// strip does not end up on top of it.
void TShadow::Show(TWinControl* popup)
{
    HandleNeeded();
    if (GetLayered())
        Render();
    SetVisible(true);
    if (popup)
        popup->BringToFront();
}

TShadows::TShadows(const TRect& parentRect, const TRect& popupRect, int32_t size, uint8_t opacity,
                   bool loColor)
{
    // With low colour or without a compositing manager the shadow is made half as thick, so a size
    // of 5 becomes 2.
    const bool blended = !loColor && CompositingManagerRunning();
    for (const std::optional<TShadowStrip>& strip :
         ShadowStripsFor(parentRect, popupRect, blended ? size : size / 2))
        if (strip && !strip->Bounds.IsEmpty())
            FStrips.push_back(std::make_unique<TShadow>(*strip, opacity, loColor));
}

void TShadows::Show(TWinControl* popup)
{
    for (const std::unique_ptr<TShadow>& strip : FStrips)
        strip->Show(popup);
}

// The pointers remain owned by this object and must not be used after it is gone.
std::vector<const TShadow*> TShadows::Strips() const
{
    std::vector<const TShadow*> strips;
    for (const std::unique_ptr<TShadow>& strip : FStrips)
        strips.push_back(strip.get());
    return strips;
}

namespace {

struct TVisualStylesBinding {
    TppWKVVisualStylesLoader Loader;
    std::shared_ptr<IppWKVVisualStyles> Library;
};

// A local static is created on first use, so a loader can be set even while other static objects
// are being initialised.
TVisualStylesBinding& VisualStylesBinding()
{
    static TVisualStylesBinding binding;
    return binding;
}

} // namespace

// A library that is already bound stays in use. The new loader is first called by a
// BindVisualStyles that finds nothing bound.
void SetVisualStylesLoader(TppWKVVisualStylesLoader loader) { VisualStylesBinding().Loader = std::move(loader); }

// Can be called repeatedly: the loader runs only while nothing is bound, so a load that returned
// null is tried again on the next call.
bool BindVisualStyles()
{
    TVisualStylesBinding& binding = VisualStylesBinding();
    if (!binding.Library && binding.Loader)
        binding.Library = binding.Loader();
    return binding.Library != nullptr;
}

// Gives up this binding's share of the library but keeps the loader, so BindVisualStyles can load
// it again.
void UnbindVisualStyles() { VisualStylesBinding().Library.reset(); }

// Does not bind by itself, so the answer is false until BindVisualStyles has succeeded.
bool VisualStylesUsable()
{
    IppWKVVisualStyles* library = BoundVisualStyles();
    return library && library->IsAppThemed() && library->IsThemeActive();
}

// Returns null when nothing is bound. The pointer carries no ownership, so do not keep it across
// UnbindVisualStyles.
IppWKVVisualStyles* BoundVisualStyles() { return VisualStylesBinding().Library.get(); }
