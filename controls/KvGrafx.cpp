#include "controls/KvGrafx.h"

#include "platform/graphics/Bitmap.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// A colour walking from one colour toward another in 16.16 fixed point.
class TColorWalk {
public:
    TColorWalk(TColor from, TColor to, int32_t steps)
    {
        const TColor a = ColorToRGB(from), b = ColorToRGB(to);
        const int32_t fa[3] = {GetRValue(a), GetGValue(a), GetBValue(a)};
        const int32_t fb[3] = {GetRValue(b), GetGValue(b), GetBValue(b)};
        for (int i = 0; i < 3; ++i) {
            FStart[i] = int64_t(fa[i]) << 16;
            FDelta[i] = steps > 0 ? (int64_t(fb[i] - fa[i]) << 16) / steps : 0;
        }
    }
    TColor At(int64_t k) const
    {
        return RGB(int32_t((FStart[0] + k * FDelta[0]) >> 16), int32_t((FStart[1] + k * FDelta[1]) >> 16),
                   int32_t((FStart[2] + k * FDelta[2]) >> 16));
    }

private:
    int64_t FStart[3] = {};
    int64_t FDelta[3] = {};
};

// The shortest band in steps.
int32_t MinimumBand(uint8_t step, int32_t wideDivisor)
{
    if (step == 0)
        return 1;
    return step <= 8 ? step : wideDivisor / step + 1;
}

// Groups the steps first..last of a walk into bands: a band runs while it is
// shorter than the minimum or its colour stays; band(from, to, colour) is
// told each one with the colour of its first step.
template <class F> void ForEachBand(const TColorWalk& walk, int32_t first, int32_t last, int32_t minimum, F&& band)
{
    int32_t begin = first;
    while (begin <= last) {
        const TColor color = walk.At(begin);
        int32_t end = begin;
        while (end < last && (end - begin + 1 < minimum || walk.At(end + 1) == color))
            ++end;
        band(begin, end, color);
        begin = end + 1;
    }
}

void FillSolid(TCanvas& dc, const TRect& rect, TColor color)
{
    if (rect.Right > rect.Left && rect.Bottom > rect.Top)
        dc.FillSolidRect(rect, color);
}

// Solid rectangles written straight into a 32-bit bitmap's rows, as the
// canvas's solid fill stores them: bands are many and small, and the
// canvas's work per fill would cost more than their pixels.
class TPixelFill {
public:
    explicit TPixelFill(TBitmap& bitmap)
        : FWidth(bitmap.GetWidth()), FHeight(bitmap.GetHeight()),
          FTop(reinterpret_cast<uint32_t*>(bitmap.ScanLine(0))),
          FStride(FHeight > 1 ? reinterpret_cast<uint32_t*>(bitmap.ScanLine(1)) - FTop : 0)
    {
    }
    // The colour as the solid fill stores it.
    static uint32_t Pixel(TColor color)
    {
        const TColor c = ColorToRGB(color);
        return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    }
    void operator()(const TRect& rect, TColor color) const
    {
        const int32_t left = std::max(rect.Left, 0), right = std::min(rect.Right, FWidth);
        const int32_t top = std::max(rect.Top, 0), bottom = std::min(rect.Bottom, FHeight);
        const uint32_t pixel = Pixel(color);
        for (int32_t y = top; left < right && y < bottom; ++y)
            std::fill(FTop + y * FStride + left, FTop + y * FStride + right, pixel);
    }

private:
    int32_t FWidth, FHeight;
    uint32_t* FTop;
    ptrdiff_t FStride;
};

// Fills through a canvas.
auto CanvasFill(TCanvas& dc)
{
    return [&dc](const TRect& rect, TColor color) { FillSolid(dc, rect, color); };
}

// The bands of PaintLinearBands along one axis, each given to fill across
// the breadth.
template <class Fill>
void PaintAxisBands(const Fill& fillRect, bool alongX, int32_t centre, int32_t length, TColor startColor,
                    TColor stopColor, uint8_t step, int32_t breadth = 8)
{
    const int32_t minimum = MinimumBand(step, 255);
    auto fill = [&](int32_t from, int32_t to, TColor color) {
        const int32_t lo = std::min(from, to), hi = std::max(from, to) + 1;
        fillRect(alongX ? TRect{lo, 0, hi, breadth} : TRect{0, lo, breadth, hi}, color);
    };
    // The centre outward to position 0: stop colour toward the start colour.
    const TColorWalk inner(stopColor, startColor, centre + 1);
    ForEachBand(inner, 0, centre, minimum,
                [&](int32_t a, int32_t b, TColor color) { fill(centre - a, centre - b, color); });
    // The far edge inward to the centre: start colour toward the stop colour.
    const int32_t outer = length - centre - 1;
    if (outer <= 0)
        return;
    const TColorWalk back(startColor, stopColor, outer);
    ForEachBand(back, 0, outer - 1, minimum,
                [&](int32_t a, int32_t b, TColor color) { fill(length - 1 - a, length - 1 - b, color); });
}

// Copies src to dest (a negative extent mirrors: the rectangle runs from
// the far edge back), stretching when the sizes differ.
void Blit(TCanvas& dc, const TRect& dest, const TRect& src, uint32_t rop)
{
    if (dest.Width() == 0 || dest.Height() == 0 || src.Width() <= 0 || src.Height() <= 0)
        return;
    dc.StretchBlt(dest, dc, src, rop);
}

// A band of PaintBoxBands: its colour and the corner its rectangle reaches
// toward (0, 0), kept within the quadrant. Bands run from the centre
// outward; band b covers the quadrant from its corner to the centre less
// what the bands before it cover.
struct TBoxBand {
    int32_t X, Y;
    TColor Color;
};

// The quadrant's bands; none when the box is one solid colour.
std::vector<TBoxBand> BoxBands(int32_t width, int32_t height, int32_t xInset, int32_t yInset, TColor startColor,
                               TColor stopColor, uint8_t step)
{
    std::vector<TBoxBand> bands;
    if (ColorToRGB(startColor) == ColorToRGB(stopColor) || width < 5 || height <= 4)
        return bands;
    const int32_t ax = std::max((width - 1) / 2 - xInset, 0), ay = std::max((height - 1) / 2 - yInset, 0);
    const int32_t n = std::max(ax, ay) + 1;
    const TColorWalk walk(stopColor, startColor, n);
    const int64_t dx = (int64_t(ax) << 16) / n, dy = (int64_t(ay) << 16) / n;
    // The corner of step k; the walk ends where both coordinates fall below 0.
    auto corner = [&](int64_t k) { return TPoint{int32_t(((int64_t(ax) << 16) - k * dx) >> 16),
                                                 int32_t(((int64_t(ay) << 16) - k * dy) >> 16)}; };
    int32_t last = 0;
    while (last < n + 1) {
        const TPoint next = corner(last + 1);
        if (next.X < 0 && next.Y < 0)
            break;
        ++last;
    }
    ForEachBand(walk, 0, last, MinimumBand(step, 256), [&](int32_t, int32_t to, TColor color) {
        const TPoint c = corner(to);
        bands.push_back({std::max(c.X, 0), std::max(c.Y, 0), color});
    });
    return bands;
}

// The quadrant's middle: (hw, hh) is the first column and row past it.
int32_t QuadrantWidth(int32_t width) { return (width - 1) / 2 + 1; }
int32_t QuadrantHeight(int32_t height) { return (height - 1) / 2 + 1; }

// The bands of PaintBoxBands, each as two rectangles given to fill.
template <class Fill>
void PaintBoxQuadrant(const Fill& fill, int32_t width, int32_t height, int32_t xInset, int32_t yInset,
                      TColor startColor, TColor stopColor, uint8_t step)
{
    const std::vector<TBoxBand> bands = BoxBands(width, height, xInset, yInset, startColor, stopColor, step);
    if (bands.empty()) {
        fill({0, 0, width + 1, height + 1}, startColor);
        return;
    }
    const int32_t hw = QuadrantWidth(width), hh = QuadrantHeight(height);
    TPoint previous{hw, hh};
    for (const TBoxBand& band : bands) {
        fill({band.X, band.Y, hw, previous.Y}, band.Color);
        fill({band.X, previous.Y, previous.X, hh}, band.Color);
        previous = {band.X, band.Y};
    }
}

// PaintBoxQuadrant straight into a 32-bit bitmap's rows. A pixel takes the
// first band whose corner lies above and left of it: the later of the
// first band reaching its column and the first reaching its row. So a row
// is the bottom row's colours up to where its row's band begins, and that
// band's colour after: one copy and one fill a row, however short the bands.
void PaintBoxQuadrantRows(TBitmap& bitmap, int32_t width, int32_t height, int32_t xInset, int32_t yInset,
                          TColor startColor, TColor stopColor, uint8_t step)
{
    const std::vector<TBoxBand> bands = BoxBands(width, height, xInset, yInset, startColor, stopColor, step);
    if (bands.empty()) {
        const TPixelFill fill(bitmap);
        fill({0, 0, width + 1, height + 1}, startColor);
        return;
    }
    const int32_t hw = std::min(QuadrantWidth(width), bitmap.GetWidth());
    const int32_t hh = std::min(QuadrantHeight(height), bitmap.GetHeight());
    // The bottom row: every band over the columns only it reaches.
    std::vector<uint32_t> bottom(static_cast<size_t>(hw));
    int32_t right = hw;
    for (const TBoxBand& band : bands) {
        const int32_t left = std::min(band.X, right);
        std::fill(bottom.begin() + left, bottom.begin() + right, TPixelFill::Pixel(band.Color));
        right = left;
    }
    const int32_t covered = right;
    // Rows from the centre upward: each band over the rows only it reaches.
    int32_t bottomRow = hh, bandStart = hw;
    for (const TBoxBand& band : bands) {
        const uint32_t pixel = TPixelFill::Pixel(band.Color);
        const int32_t top = std::min(band.Y, bottomRow);
        for (int32_t y = top; y < bottomRow; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bitmap.ScanLine(y));
            std::copy(bottom.begin() + covered, bottom.begin() + std::max(bandStart, covered), row + covered);
            std::fill(row + std::max(bandStart, covered), row + hw, pixel);
        }
        bottomRow = top;
        bandStart = std::min(band.X, bandStart);
    }
}

}  // namespace

void PaintLinearBands(TCanvas& dc, int32_t x, int32_t y, int32_t length, TColor startColor, TColor stopColor,
                      uint8_t step)
{
    PaintAxisBands(CanvasFill(dc), x > 0, x > 0 ? x : y, length, startColor, stopColor, step);
}

void ReplicateStripBlit(TCanvas& dc, int32_t x, int32_t y, int32_t totalWidth, int32_t totalHeight, int32_t stripWidth,
                        int32_t stripHeight, uint32_t rop)
{
    int32_t w = std::min(stripWidth, totalWidth), h = std::min(stripHeight, totalHeight);
    if (w <= 0 || h <= 0)
        return;
    while (h < totalHeight) {
        const int32_t part = std::min(h, totalHeight - h);
        Blit(dc, Bounds(x, y + h, w, part), Bounds(x, y, w, part), rop);
        h += part;
    }
    while (w < totalWidth) {
        const int32_t part = std::min(w, totalWidth - w);
        Blit(dc, Bounds(x + w, y, part, totalHeight), Bounds(x, y, part, totalHeight), rop);
        w += part;
    }
}

void PaintBoxBands(TCanvas& dc, int32_t width, int32_t height, int32_t xInset, int32_t yInset, TColor startColor,
                   TColor stopColor, uint8_t step)
{
    PaintBoxQuadrant(CanvasFill(dc), width, height, xInset, yInset, startColor, stopColor, step);
}

void MirrorQuadrantBlit(TCanvas& dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop)
{
    const int32_t hw = width / 2, hh = height / 2, o = hw % 2;
    // Rows y + height - 1 upward, hh of them: the top half upside down.
    Blit(dc, {x, y + height, x + hw + 1, y + height - hh}, Bounds(x, y, hw, hh), rop);
    // Columns x + width - 1 leftward, hw + o of them: the left half mirrored.
    Blit(dc, {x + width, y, x + width - hw - o, y + height}, Bounds(x, y, hw - o, height), rop);
}

namespace {

// The diagonal's bands: their colours (as the pixels hold them) and last
// steps. The sweep lines run parallel to the diagonal from the far corner:
// the step of the pixel centred at (x + 1/2, y + 1/2) is
// (base(y) + perColumn * x) div area, with
// base(y) = half * (h + (2 * (h - 1 - y) + 1) * w): 0 at the near bottom
// corner and just short of 2 * half at the far one; a pixel shows the band
// of its step.
struct TDiagonalSweep {
    int32_t W, H, Half, Steps;
    int64_t Area, PerColumn;
    std::vector<uint32_t> Colors;
    std::vector<int32_t> Ends;

    int64_t Base(int32_t y) const { return int64_t(Half) * (H + (2 * int64_t(H - 1 - y) + 1) * W); }
    // The first position past band b of a line whose position 0 has the
    // sweep value t0 (any sign): ceil(((ends + 1) * area - t0) / perColumn).
    int64_t Past(size_t b, int64_t t0) const
    {
        const int64_t value = (int64_t(Ends[b]) + 1) * Area - t0;
        return value >= 0 ? (value + PerColumn - 1) / PerColumn : -(-value / PerColumn);
    }
};

TDiagonalSweep DiagonalSweep(int32_t w, int32_t h, TColor from, TColor to, uint8_t step)
{
    TDiagonalSweep sweep;
    sweep.W = w;
    sweep.H = h;
    const int32_t n = int32_t(std::sqrt(double(w) * w + double(h) * h)) + 1;
    sweep.Half = std::max(n / 2, 1);
    sweep.Steps = 2 * sweep.Half;
    sweep.Area = 2 * int64_t(w) * h;
    sweep.PerColumn = 2 * int64_t(sweep.Half) * h;
    ForEachBand(TColorWalk(from, to, n), 0, sweep.Steps - 1, MinimumBand(step, 255),
                [&](int32_t, int32_t last, TColor color) {
                    sweep.Colors.push_back(0xFF000000u | (uint32_t(GetRValue(color)) << 16) |
                                           (uint32_t(GetGValue(color)) << 8) | GetBValue(color));
                    sweep.Ends.push_back(last);
                });
    return sweep;
}

// Rows one after the other, band by band. The first column past band b in
// row y is Past(b, base(y)), kept as quotient and remainder: it grows by
// 2 * half * w a row, so no row divides.
void SweepRows(TBitmap& bitmap, const TDiagonalSweep& sweep, bool mirrored)
{
    const int32_t w = sweep.W, h = sweep.H;
    const size_t bands = sweep.Ends.size();
    const int64_t perColumn = sweep.PerColumn;
    std::vector<int64_t> quotient(bands), remainder(bands);
    auto floorDivide = [perColumn](int64_t value, int64_t& q, int64_t& r) {
        q = value / perColumn;
        r = value % perColumn;
        if (r < 0) {
            r += perColumn;
            --q;
        }
    };
    for (size_t b = 0; b < bands; ++b)
        floorDivide((int64_t(sweep.Ends[b]) + 1) * sweep.Area - sweep.Base(0), quotient[b], remainder[b]);
    int64_t rowQuotient = 0, rowRemainder = 0;
    floorDivide(2 * int64_t(sweep.Half) * w, rowQuotient, rowRemainder);
    // The band of every step, for each row's first column.
    std::vector<int32_t> bandOf(static_cast<size_t>(sweep.Steps));
    for (size_t b = 0, k = 0; b < bands; ++b)
        for (; k <= size_t(sweep.Ends[b]); ++k)
            bandOf[k] = int32_t(b);
    for (int32_t y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bitmap.ScanLine(y));
        auto past = [&](size_t b) { return quotient[b] + (remainder[b] > 0); };
        size_t b = size_t(bandOf[size_t(std::min<int64_t>(sweep.Base(y) / sweep.Area, sweep.Steps - 1))]);
        for (int32_t x = 0; x < w;) {
            const int32_t next = int32_t(std::clamp<int64_t>(past(b), x + 1, w));
            uint32_t* at = mirrored ? row + (w - next) : row + x;
            std::fill(at, at + (next - x), sweep.Colors[b]);
            x = next;
            // The band of the next column's step (bands narrower than a
            // column are passed over).
            while (b + 1 < bands && past(b) <= x)
                ++b;
        }
        for (size_t k = 0; k < bands; ++k) {
            quotient[k] += rowQuotient;
            remainder[k] += rowRemainder;
            if (remainder[k] >= perColumn) {
                remainder[k] -= perColumn;
                ++quotient[k];
            }
        }
    }
}

// Rows whose sweep values differ by whole columns are one line seen at
// different offsets: with w * y = h * q + r, row y's column x is position
// x - q of the line of r, base(0) - 2 * half * r + perColumn * position.
// Only h / gcd(w, h) values of r occur; when their lines hold fewer pixels
// than the rows, each is painted once and every row is a copy of one.
bool CopyRepeatingRows(TBitmap& bitmap, const TDiagonalSweep& sweep, bool mirrored)
{
    const int32_t w = sweep.W, h = sweep.H;
    const int32_t g = std::gcd(w, h), lines = h / g;
    const int32_t before = int32_t(int64_t(w) * (h - 1) / h), length = w + before;
    if (int64_t(lines) * length * 2 > int64_t(w) * h)
        return false;
    std::vector<uint32_t> line(size_t(lines) * size_t(length));
    for (int32_t k = 0; k < lines; ++k) {
        uint32_t* out = line.data() + size_t(k) * size_t(length);
        const int64_t t0 = sweep.Base(0) - 2 * int64_t(sweep.Half) * (int64_t(k) * g) - sweep.PerColumn * before;
        int32_t i = 0;
        for (size_t b = 0; b < sweep.Ends.size() && i < length; ++b) {
            const int32_t end = b + 1 == sweep.Ends.size() ? length : int32_t(std::clamp<int64_t>(sweep.Past(b, t0), i, length));
            std::fill(out + i, out + end, sweep.Colors[b]);
            i = end;
        }
    }
    for (int32_t y = 0; y < h; ++y) {
        const int64_t product = int64_t(w) * y;
        const uint32_t* source = line.data() + size_t(product % h / g) * size_t(length) + (before - product / h);
        auto* row = reinterpret_cast<uint32_t*>(bitmap.ScanLine(y));
        if (mirrored)
            std::reverse_copy(source, source + w, row);
        else
            std::copy(source, source + w, row);
    }
    return true;
}

}  // namespace

void PaintDiagonalBands(TBitmap& bitmap, int32_t width, int32_t height, TColor startColor, TColor stopColor,
                        uint8_t step)
{
    const int32_t w = std::abs(width), h = height;
    if (w == 0 || h <= 0)
        return;
    const TDiagonalSweep sweep =
        DiagonalSweep(w, h, width > 0 ? startColor : stopColor, width > 0 ? stopColor : startColor, step);
    // Diagonally down is the same sweep mirrored left to right.
    if (!CopyRepeatingRows(bitmap, sweep, width < 0))
        SweepRows(bitmap, sweep, width < 0);
}

void PaintGradientBitmap(TCanvas& canvas, const TRect& rect, TGradientDirection direction, TColor startColor,
                         TColor stopColor, uint8_t step)
{
    const int32_t w = std::abs(rect.Right - rect.Left), h = std::abs(rect.Bottom - rect.Top);
    if (w == 0 || h == 0)
        return;
    // One picture reused from call to call: a fresh one of a large face
    // costs more than painting it. Every direction paints all of it.
    static TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(w, h);
    TCanvas& dc = *bitmap.GetCanvas();
    dc.GetPen()->SetWidth(1);
    dc.GetPen()->SetStyle(psClear);
    dc.GetPen()->SetMode(pmCopy);
    dc.GetBrush()->SetStyle(bsSolid);
    const TPixelFill fill(bitmap);
    switch (direction) {
    case gdDiagonalUp:
    case gdDiagonalDown:
        if (ColorToRGB(startColor) == ColorToRGB(stopColor))
            fill({0, 0, w, h}, startColor);
        else
            PaintDiagonalBands(bitmap, direction == gdDiagonalUp ? w : -w, h, startColor, stopColor, step);
        break;
    // The strip's copies repeat it: the bands go straight across the whole
    // width, or into the first row that every other row copies.
    case gdHorizontalCenter:
        PaintAxisBands(fill, false, h / 2, h, startColor, stopColor, step, w);
        break;
    case gdVerticalCenter: {
        PaintAxisBands(fill, true, w / 2, w, startColor, stopColor, step, 1);
        const auto* first = reinterpret_cast<const uint32_t*>(bitmap.ScanLine(0));
        for (int32_t y = 1; y < h; ++y)
            std::copy(first, first + w, reinterpret_cast<uint32_t*>(bitmap.ScanLine(y)));
        break;
    }
    case gdHorizontalBox:
    case gdVerticalBox:
    case gdSquareBox:
    case gdBigSquareBox: {
        // The quadrant's bands and their mirror images cover every pixel.
        const bool wide = direction == gdHorizontalBox || direction == gdBigSquareBox;
        const bool tall = direction == gdVerticalBox || direction == gdBigSquareBox;
        PaintBoxQuadrantRows(bitmap, w, h, wide ? w / 4 : 0, tall ? h / 4 : 0, startColor, stopColor, step);
        MirrorQuadrantBlit(dc, 0, 0, w, h, SRCCOPY);
        break;
    }
    case gdHorizontalEnd:
    case gdVerticalEnd:
        FillGradient(dc, {0, 0, w, h}, direction, startColor, stopColor, step);
        break;
    }
    canvas.Draw(rect.Left, rect.Top, &bitmap);
}

void FillGradient(TCanvas& canvas, const TRect& rect, TGradientDirection direction, TColor startColor,
                  TColor stopColor, uint8_t step)
{
    if (direction != gdHorizontalEnd && direction != gdVerticalEnd) {
        PaintGradientBitmap(canvas, rect, direction, startColor, stopColor, step);
        return;
    }
    auto vertex = [](int32_t x, int32_t y, TColor color) {
        const TColor c = ColorToRGB(color);
        return TTriVertex{x, y, uint16_t(GetRValue(c) << 8), uint16_t(GetGValue(c) << 8),
                          uint16_t(GetBValue(c) << 8), 0};
    };
    canvas.GradientFill({vertex(rect.Left, rect.Top, startColor), vertex(rect.Right, rect.Bottom, stopColor)}, {{0, 1}},
                        direction == gdHorizontalEnd ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

void DrawBitmapTransparentStretched(TCanvas& canvas, TBitmap& source, const TRect& dest, const TRect& sourceRect,
                                    TColor transparentColor)
{
    const int32_t w = dest.Width(), h = dest.Height();
    if (w <= 0 || h <= 0)
        return;
    TBitmap color(w, h);
    color.SetPixelFormat(pf32bit);
    color.GetCanvas()->StretchBlt({0, 0, w, h}, *source.GetCanvas(), sourceRect, SRCCOPY);
    // The stretched colours are tested against the key, so a stretch never
    // lets a blended edge pixel through as opaque.
    canvas.TransparentBlt(dest, *color.GetCanvas(), {0, 0, w, h}, transparentColor);
}

void PaintParentBackground(TControl* control, TCanvas& dc, bool invalidateParent)
{
    TWinControl* parent = control ? control->GetParent() : nullptr;
    if (!parent)
        return;
    const int32_t saved = dc.SaveDC();
    try {
        dc.OffsetViewportOrg(-control->GetLeft(), -control->GetTop());
        dc.IntersectClipRect({0, 0, parent->GetClientWidth(), parent->GetClientHeight()});
        const auto wParam = reinterpret_cast<uintptr_t>(&dc);
        parent->Perform(WM_ERASEBKGND, wParam, 0);
        parent->Perform(WM_PRINTCLIENT, wParam, PRF_CLIENT);
    } catch (...) {
        dc.RestoreDC(saved);
        throw;
    }
    dc.RestoreDC(saved);
    const bool designing = control->GetComponentState().Contains(csDesigning);
    if (invalidateParent && !designing && !dynamic_cast<TCustomControl*>(parent) && !dynamic_cast<TForm*>(parent))
        parent->Invalidate();
}
