#include "controls/KvGrafx.h"

#include "platform/graphics/Bitmap.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

#include <algorithm>
#include <cmath>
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
    void operator()(const TRect& rect, TColor color) const
    {
        const int32_t left = std::max(rect.Left, 0), right = std::min(rect.Right, FWidth);
        const int32_t top = std::max(rect.Top, 0), bottom = std::min(rect.Bottom, FHeight);
        const TColor c = ColorToRGB(color);
        const uint32_t pixel = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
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

// The bands of PaintLinearBands along one axis, each given to fill.
template <class Fill>
void PaintAxisBands(const Fill& fillRect, bool alongX, int32_t centre, int32_t length, TColor startColor,
                    TColor stopColor, uint8_t step)
{
    const int32_t minimum = MinimumBand(step, 255);
    auto fill = [&](int32_t from, int32_t to, TColor color) {
        const int32_t lo = std::min(from, to), hi = std::max(from, to) + 1;
        fillRect(alongX ? TRect{lo, 0, hi, 8} : TRect{0, lo, 8, hi}, color);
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

// The bands of PaintBoxBands, each given to fill.
template <class Fill>
void PaintBoxQuadrant(const Fill& fill, int32_t width, int32_t height, int32_t xInset, int32_t yInset,
                      TColor startColor, TColor stopColor, uint8_t step)
{
    if (ColorToRGB(startColor) == ColorToRGB(stopColor) || width < 5 || height <= 4) {
        fill({0, 0, width + 1, height + 1}, startColor);
        return;
    }
    const int32_t hw = (width - 1) / 2 + 1, hh = (height - 1) / 2 + 1;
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
    TPoint previous{hw, hh};
    ForEachBand(walk, 0, last, MinimumBand(step, 256), [&](int32_t, int32_t to, TColor color) {
        const TPoint c = corner(to);
        const int32_t x1 = std::max(c.X, 0), y1 = std::max(c.Y, 0);
        fill({x1, y1, hw, previous.Y}, color);
        fill({x1, previous.Y, previous.X, hh}, color);
        previous = {x1, y1};
    });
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

void PaintDiagonalBands(TBitmap& bitmap, int32_t width, int32_t height, TColor startColor, TColor stopColor,
                        uint8_t step)
{
    const int32_t w = std::abs(width), h = height;
    if (w == 0 || h <= 0)
        return;
    const int32_t n = int32_t(std::sqrt(double(w) * w + double(h) * h)) + 1;
    const int32_t half = std::max(n / 2, 1), steps = 2 * half;
    const TColorWalk walk(width > 0 ? startColor : stopColor, width > 0 ? stopColor : startColor, n);
    // The bands: their colours (as the pixels hold them) and last steps, and
    // the band of every step.
    std::vector<uint32_t> colors;
    std::vector<int32_t> ends;
    std::vector<int32_t> bandOf(static_cast<size_t>(steps));
    ForEachBand(walk, 0, steps - 1, MinimumBand(step, 255), [&](int32_t from, int32_t to, TColor color) {
        colors.push_back(0xFF000000u | (uint32_t(GetRValue(color)) << 16) | (uint32_t(GetGValue(color)) << 8) |
                         GetBValue(color));
        ends.push_back(to);
        std::fill(bandOf.begin() + from, bandOf.begin() + to + 1, int32_t(ends.size() - 1));
    });
    const size_t bands = ends.size();
    // The sweep lines run parallel to the diagonal from the far corner: the
    // step of the pixel centred at (x + 1/2, y + 1/2) is
    // (base(y) + perColumn * x) div area, with
    // base(y) = half * (h + (2 * (h - 1 - y) + 1) * w): 0 at the near bottom
    // corner and just short of 2 * half at the far one. Each row is filled
    // band by band.
    const int64_t area = 2 * int64_t(w) * h, perColumn = 2 * int64_t(half) * h;
    // The first column past band b in the row is ceil(past[b] / perColumn),
    // past[b] = (ends[b] + 1) * area - base(y), kept as quotient and
    // remainder: it grows by 2 * half * w a row, so no row divides.
    std::vector<int64_t> quotient(bands), remainder(bands);
    auto floorDivide = [perColumn](int64_t value, int64_t& q, int64_t& r) {
        q = value / perColumn;
        r = value % perColumn;
        if (r < 0) {
            r += perColumn;
            --q;
        }
    };
    auto baseOf = [&](int32_t y) { return int64_t(half) * (h + (2 * int64_t(h - 1 - y) + 1) * w); };
    for (size_t b = 0; b < bands; ++b)
        floorDivide((int64_t(ends[b]) + 1) * area - baseOf(0), quotient[b], remainder[b]);
    int64_t rowQuotient = 0, rowRemainder = 0;
    floorDivide(2 * int64_t(half) * w, rowQuotient, rowRemainder);
    for (int32_t y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bitmap.ScanLine(y));
        auto past = [&](size_t b) { return quotient[b] + (remainder[b] > 0); };
        size_t b = size_t(bandOf[size_t(std::min<int64_t>(baseOf(y) / area, steps - 1))]);
        for (int32_t x = 0; x < w;) {
            const int32_t next = int32_t(std::clamp<int64_t>(past(b), x + 1, w));
            // Diagonally down is the same sweep mirrored left to right.
            uint32_t* at = width > 0 ? row + x : row + (w - next);
            std::fill(at, at + (next - x), colors[b]);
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
    case gdHorizontalCenter:
        PaintAxisBands(fill, false, h / 2, h, startColor, stopColor, step);
        ReplicateStripBlit(dc, 0, 0, w, h, 8, h, SRCCOPY);
        break;
    case gdVerticalCenter:
        PaintAxisBands(fill, true, w / 2, w, startColor, stopColor, step);
        ReplicateStripBlit(dc, 0, 0, w, h, w, 8, SRCCOPY);
        break;
    case gdHorizontalBox:
    case gdVerticalBox:
    case gdSquareBox:
    case gdBigSquareBox: {
        // The quadrant's bands and their mirror images cover every pixel.
        const bool wide = direction == gdHorizontalBox || direction == gdBigSquareBox;
        const bool tall = direction == gdVerticalBox || direction == gdBigSquareBox;
        PaintBoxQuadrant(fill, w, h, wide ? w / 4 : 0, tall ? h / 4 : 0, startColor, stopColor, step);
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
