#include "platform/graphics/PainterCanvas.h"

#include "platform/graphics/Dib.h"
#include "platform/rtl/Exceptions.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <iterator>
#include <map>
#include <mutex>
#include <numbers>
#include <numeric>
#include <optional>
#include <tuple>

namespace {

// ---------------------------------------------------------------------------
// Pixel arithmetic. Pixels are 32-bit words as a DIB holds them: 0xAARRGGBB
// read little-endian, so the low three bytes are blue, green, red.

constexpr uint32_t kRgb = 0x00FFFFFF;

uint32_t PixelOf(TColor color)
{
    const TColor c = ColorToRGB(color);
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

TColor ColorOf(uint32_t pixel)
{
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// A three-operand raster operation: bit P*4 + S*2 + D of code is the result.
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d)
{
    switch (code) {
    case 0xF0:
        return p;
    case 0xCC:
        return s;
    case 0x5A:
        return p ^ d;
    case 0x66:
        return s ^ d;
    case 0x88:
        return s & d;
    case 0xEE:
        return s | d;
    case 0x55:
        return ~d & kRgb;
    default:
        break;
    }
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i)
        if ((code >> i) & 1)
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r & kRgb;
}

uint8_t Rop3Code(uint32_t rop)
{
    return uint8_t((rop >> 16) & 0xFF);
}

// A mix mode as the raster operation with the pen (or brush) as pattern.
uint8_t Rop2AsRop3(int32_t rop2)
{
    uint8_t code = 0;
    for (int i = 0; i < 8; ++i) {
        const int p = (i >> 2) & 1, d = i & 1;
        code |= uint8_t((((rop2 - 1) >> ((p << 1) | d)) & 1) << i);
    }
    return code;
}

bool UsesPattern(uint8_t code)
{
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}

// x * y / 255 rounded to nearest, for x and y in 0..255.
uint32_t Mul255(uint32_t x, uint32_t y)
{
    const uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// ---------------------------------------------------------------------------
// Brushes

// Our hatch cells, eight rows of eight pixels (bit 7 is the left pixel):
// lines one pixel wide, eight apart, on the last row and column of the cell.
constexpr uint8_t kHatches[6][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0xFF},                             // horizontal
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},        // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},        // "\"
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},        // "/"
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF},        // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}};       // diagonal cross

// A one-bit bitmap's bit at a pixel (bit 7 of a byte is its left pixel).
bool MonochromeBit(const TDib& dib, int32_t x, int32_t y)
{
    return (dib.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

int32_t Wrap(int64_t v, int32_t size)
{
    const int64_t r = v % size;
    return int32_t(r < 0 ? r + size : r);
}

// What a brush puts at a device pixel: a colour, or nothing (a null brush,
// the gaps of a hatch on a transparent background).
class TBrushSampler {
public:
    TBrushSampler(const TBrushData& brush, const TCanvasState& state) : FOrigin(state.BrushOrg)
    {
        const TLogBrush log = TBrush::LogBrushOf(brush);
        FColor = PixelOf(log.Color);
        FBackground = PixelOf(state.BkColor);
        FOpaque = state.BkMode == OPAQUE;
        if (log.Style == BS_NULL)
            FKind = TKind::Null;
        else if (log.Style == BS_HATCHED) {
            FKind = TKind::Hatch;
            FHatch = kHatches[std::min<uint32_t>(log.Hatch, 5)];
        } else if ((log.Style == BS_DIBPATTERNPT || log.Style == BS_PATTERN) && !log.Pattern->Empty()) {
            FKind = TKind::Pattern;
            FWidth = log.Pattern->Width();
            FHeight = log.Pattern->Height();
            FPattern.reserve(size_t(FWidth) * FHeight);
            for (int32_t y = 0; y < FHeight; ++y)
                for (int32_t x = 0; x < FWidth; ++x)
                    FPattern.push_back(log.Style == BS_PATTERN
                                           ? (MonochromeBit(*log.Pattern, x, y) ? FBackground
                                                                                : PixelOf(state.TextColor))
                                           : log.Pattern->PixelArgb(x, y) & kRgb);
        }
    }
    explicit TBrushSampler(uint32_t pixel) : FColor(pixel) {}

    bool IsNull() const { return FKind == TKind::Null; }
    bool IsSolid() const { return FKind == TKind::Solid; }
    uint32_t Color() const { return FColor; }

    bool At(int32_t x, int32_t y, uint32_t& pixel) const
    {
        switch (FKind) {
        case TKind::Solid:
            pixel = FColor;
            return true;
        case TKind::Null:
            return false;
        case TKind::Hatch: {
            const bool on = (FHatch[Wrap(int64_t(y) - FOrigin.Y, 8)] >> (7 - Wrap(int64_t(x) - FOrigin.X, 8))) & 1;
            pixel = on ? FColor : FBackground;
            return on || FOpaque;
        }
        case TKind::Pattern:
            pixel = FPattern[size_t(Wrap(int64_t(y) - FOrigin.Y, FHeight)) * FWidth +
                             Wrap(int64_t(x) - FOrigin.X, FWidth)];
            return true;
        }
        return false;
    }

private:
    enum class TKind { Solid, Null, Hatch, Pattern };
    TKind FKind = TKind::Solid;
    uint32_t FColor = 0;
    uint32_t FBackground = 0;
    bool FOpaque = false;
    const uint8_t* FHatch = nullptr;
    std::vector<uint32_t> FPattern;
    int32_t FWidth = 0, FHeight = 0;
    TPoint FOrigin;
};

// ---------------------------------------------------------------------------
// Geometry

using TPolygonF = std::vector<TPointF>;

TPointF Rounded(const TPointF& p)
{
    return {std::round(p.X), std::round(p.Y)};
}

TPoint IntPoint(const TPointF& p)
{
    return {int32_t(std::lround(std::clamp(p.X, -1e9, 1e9))), int32_t(std::lround(std::clamp(p.Y, -1e9, 1e9)))};
}

// Points of an ellipse arc, counter-clockwise as seen on the device from
// parameter t0 to t1 (x = cx + a cos t, y = cy - b sin t), both ends included.
TPolygonF ArcPoints(double cx, double cy, double a, double b, double t0, double t1)
{
    const double radius = std::max(a, b);
    const int steps = std::clamp(int(std::ceil((t1 - t0) * std::sqrt(std::max(radius, 1.0)) * 2)), 2, 4096);
    TPolygonF points;
    points.reserve(size_t(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const double t = t0 + (t1 - t0) * i / steps;
        points.push_back({cx + a * std::cos(t), cy - b * std::sin(t)});
    }
    return points;
}

// The parameter at which the ray from the centre through (x, y) meets the ellipse.
double ArcParameter(double cx, double cy, double a, double b, double x, double y)
{
    const double theta = std::atan2(-(y - cy), x - cx);
    return std::atan2(a * std::sin(theta), b * std::cos(theta));
}

// A closed shape bounded by a box: what Rectangle, RoundRect, Ellipse, Chord
// and Pie draw, with the radials of the arcs.
struct TBoxShape {
    enum class TKind { Rectangle, RoundRect, Ellipse, Chord, Pie, Arc } Kind;
    TRect Box;             // device pixels the shape covers with a pen
    TSize Corner;          // RoundRect's corner ellipse
    TPointF Start, End;    // radials of the arcs
};

// The outline of the shape whose box runs from (l, t) to (r, b) in lattice
// coordinates: corners for a rectangle, points along the curves otherwise.
// Arcs are open, the rest closed.
TPolygonF BoxPath(const TBoxShape& shape, double l, double t, double r, double b)
{
    using TKind = TBoxShape::TKind;
    const double cx = (l + r) / 2, cy = (t + b) / 2, a = (r - l) / 2, bb = (b - t) / 2;
    switch (shape.Kind) {
    case TKind::Rectangle:
        return {{l, t}, {r, t}, {r, b}, {l, b}};
    case TKind::RoundRect: {
        const double shrink = shape.Box.Width() - (r - l);
        const double rw = std::clamp(shape.Corner.cx - shrink, 0.0, r - l) / 2;
        const double rh = std::clamp(shape.Corner.cy - shrink, 0.0, b - t) / 2;
        TPolygonF points;
        const double half = std::numbers::pi / 2;
        for (const auto& [x, y, from] : {std::tuple{r - rw, t + rh, 0.0}, std::tuple{l + rw, t + rh, half},
                                         std::tuple{l + rw, b - rh, 2 * half}, std::tuple{r - rw, b - rh, 3 * half}}) {
            const TPolygonF corner = ArcPoints(x, y, rw, rh, from, from + half);
            points.insert(points.end(), corner.begin(), corner.end());
        }
        return points;
    }
    case TKind::Ellipse:
        return ArcPoints(cx, cy, a, bb, 0, 2 * std::numbers::pi);
    default: {
        // The radials start at the centre of the bounding rectangle.
        const TRect& box = shape.Box;
        const double bx = (box.Left + box.Right) / 2.0, by = (box.Top + box.Bottom) / 2.0;
        const double ba = box.Width() / 2.0, bh = box.Height() / 2.0;
        const double t0 = ArcParameter(bx, by, ba, bh, shape.Start.X, shape.Start.Y);
        double t1 = ArcParameter(bx, by, ba, bh, shape.End.X, shape.End.Y);
        if (t1 <= t0)
            t1 += 2 * std::numbers::pi;
        TPolygonF points = ArcPoints(cx, cy, a, bb, t0, t1);
        if (shape.Kind == TKind::Pie)
            points.push_back({cx, cy});
        return points;
    }
    }
}

// The pixels inside the shape's box (l, t)..(r, b) by the top-left rule,
// computed within the limit.
TRegion BoxArea(const TBoxShape& shape, double l, double t, double r, double b, const TRect& limit)
{
    using TKind = TBoxShape::TKind;
    switch (shape.Kind) {
    case TKind::Rectangle:
        return TRegion::FromRoundRectF(l, t, r, b, 0, 0, limit);
    case TKind::Ellipse:
        return TRegion::FromRoundRectF(l, t, r, b, r - l, b - t, limit);
    case TKind::RoundRect: {
        const double shrink = shape.Box.Width() - (r - l);
        return TRegion::FromRoundRectF(l, t, r, b, std::max(0.0, shape.Corner.cx - shrink),
                                       std::max(0.0, shape.Corner.cy - shrink), limit);
    }
    default:
        return TRegion::FromPolygons({BoxPath(shape, l, t, r, b)}, ALTERNATE, limit);
    }
}

// The pixels of a thin line from a to b without b that fall in the
// window's span along the line's longer axis: visit(x, y, step), step
// counting pixels from a. Along the longer axis every step is one pixel;
// across it the nearest pixel, ties going to the side of the start point.
// Answers the number of steps of the whole line.
template <class F> int64_t ThinLine(const TPoint& a, const TPoint& b, const TRect& window, F&& visit)
{
    const int64_t dx = std::abs(int64_t(b.X) - a.X), dy = std::abs(int64_t(b.Y) - a.Y);
    const int sx = b.X >= a.X ? 1 : -1, sy = b.Y >= a.Y ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    const int64_t start = xMajor ? a.X : a.Y, step = xMajor ? sx : sy;
    const int64_t low = xMajor ? window.Left : window.Top, high = (xMajor ? window.Right : window.Bottom) - 1;
    const int64_t first = std::max<int64_t>(0, step > 0 ? low - start : start - high);
    const int64_t last = std::min<int64_t>(major - 1, step > 0 ? high - start : start - low);
    for (int64_t i = first; i <= last; ++i) {
        const int64_t offset = (2 * i * minor + major - 1) / (2 * major);
        if (xMajor)
            visit(int32_t(a.X + sx * i), int32_t(a.Y + sy * offset), i);
        else
            visit(int32_t(a.X + sx * offset), int32_t(a.Y + sy * i), i);
    }
    return major;
}

// The dash lengths in pixels of the thin styled pens.
const std::vector<int32_t>* ThinDashes(uint32_t style)
{
    static const std::vector<int32_t> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6},
        dashDotDot{9, 3, 3, 3, 3, 3}, alternate{1, 1};
    switch (style & PS_STYLE_MASK) {
    case PS_DASH:
        return &dash;
    case PS_DOT:
        return &dot;
    case PS_DASHDOT:
        return &dashDot;
    case PS_DASHDOTDOT:
        return &dashDotDot;
    case PS_ALTERNATE:
        return &alternate;
    default:
        return nullptr;
    }
}

// The dash lengths, in pen widths, of geometric styled pens.
QList<qreal> WideDashes(uint32_t style)
{
    switch (style & PS_STYLE_MASK) {
    case PS_DASH:
        return {3, 1};
    case PS_DOT:
        return {1, 1};
    case PS_DASHDOT:
        return {3, 1, 1, 1};
    case PS_DASHDOTDOT:
        return {3, 1, 1, 1, 1, 1};
    default:
        return {};
    }
}

// How the selected pen draws on the device.
struct TPenGeometry {
    bool Null = false;
    bool Thin = true;         // one pixel, by the line rule
    double Width = 1;         // device pixels, for wide pens
    uint32_t Style = PS_SOLID;
    bool InsideFrame = false;
    Qt::PenCapStyle Cap = Qt::RoundCap;
    Qt::PenJoinStyle Join = Qt::RoundJoin;
    uint32_t Color = 0;
    const std::vector<int32_t>* Dashes = nullptr; // thin styled pens
};

TPenGeometry PenGeometryOf(const TPenData& data, double scale)
{
    const TLogPen log = TPen::LogPenOf(data);
    TPenGeometry pen;
    pen.Color = PixelOf(log.Color);
    const uint32_t style = log.Style & PS_STYLE_MASK;
    pen.Null = style == PS_NULL;
    pen.InsideFrame = style == PS_INSIDEFRAME;
    const bool geometric = (log.Style & PS_GEOMETRIC) != 0;
    pen.Width = log.Width == 0 && !geometric ? 1 : std::max(geometric ? 0.5 : 1.0, log.Width * scale);
    pen.Thin = !geometric && pen.Width < 1.5;
    // A plain pen wider than one unit draws solid, round-capped lines.
    pen.Style = geometric || log.Width <= 1 ? style : PS_SOLID;
    if (pen.Thin)
        pen.Dashes = ThinDashes(pen.Style);
    if (geometric) {
        const uint32_t cap = log.Style & PS_ENDCAP_MASK, join = log.Style & PS_JOIN_MASK;
        pen.Cap = cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : cap == PS_ENDCAP_FLAT ? Qt::FlatCap : Qt::RoundCap;
        pen.Join = join == PS_JOIN_BEVEL ? Qt::BevelJoin : join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin;
    }
    return pen;
}

QPainterPath PathOf(const std::vector<TPolygonF>& polygons, bool closed, double offset)
{
    QPainterPath path;
    for (const TPolygonF& polygon : polygons) {
        if (polygon.empty())
            continue;
        path.moveTo(polygon.front().X + offset, polygon.front().Y + offset);
        for (size_t i = 1; i < polygon.size(); ++i)
            path.lineTo(polygon[i].X + offset, polygon[i].Y + offset);
        if (closed)
            path.closeSubpath();
    }
    return path;
}

void Configure(QPainterPathStroker& stroker, const TPenGeometry& pen)
{
    stroker.setWidth(pen.Width);
    stroker.setCapStyle(pen.Cap);
    stroker.setJoinStyle(pen.Join);
    stroker.setMiterLimit(10);
    const QList<qreal> dashes = WideDashes(pen.Style);
    if (!dashes.isEmpty())
        stroker.setDashPattern(dashes);
}

// The pixels a wide pen covers along the polylines.
TRegion StrokeRegion(const std::vector<TPolygonF>& polylines, bool closed, const TPenGeometry& pen,
                     const TRect& limit)
{
    QPainterPathStroker stroker;
    Configure(stroker, pen);
    const QPainterPath outline = stroker.createStroke(PathOf(polylines, closed, 0));
    std::vector<TPolygonF> polygons;
    for (const QPolygonF& polygon : outline.toFillPolygons()) {
        TPolygonF points;
        points.reserve(size_t(polygon.size()));
        for (const QPointF& p : polygon)
            points.push_back({p.x(), p.y()});
        polygons.push_back(std::move(points));
    }
    return TRegion::FromPolygons(polygons, WINDING, limit);
}

QRegion QRegionOf(const TRegion& region)
{
    QRegion result;
    const std::vector<TRect> rects = region.Rects();
    std::vector<QRect> qrects;
    qrects.reserve(rects.size());
    for (const TRect& r : rects)
        qrects.emplace_back(r.Left, r.Top, r.Width(), r.Height());
    result.setRects(qrects.data(), int(qrects.size()));
    return result;
}

QColor QColorOf(uint32_t pixel)
{
    return QColor::fromRgb(pixel | 0xFF000000);
}

QPainter::CompositionMode CompositionOfRop2(int32_t rop2)
{
    switch (rop2) {
    case R2_NOT:
        return QPainter::RasterOp_NotDestination;
    case R2_NOTCOPYPEN:
        return QPainter::RasterOp_NotSource;
    case R2_XORPEN:
        return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN:
        return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MASKPEN:
        return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN:
        return QPainter::RasterOp_SourceOrDestination;
    case R2_NOTMASKPEN:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_NOTMERGEPEN:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN:
        return QPainter::RasterOp_NotSourceAndDestination;
    case R2_MASKPENNOT:
        return QPainter::RasterOp_SourceAndNotDestination;
    case R2_MERGENOTPEN:
        return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT:
        return QPainter::RasterOp_SourceOrNotDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// The composition mode standing in for a raster operation on vector devices;
// operations without one draw as a plain copy.
QPainter::CompositionMode CompositionOfRop3(uint8_t code)
{
    switch (code) {
    case 0x88:
        return QPainter::RasterOp_SourceAndDestination;
    case 0xEE:
        return QPainter::RasterOp_SourceOrDestination;
    case 0x66:
    case 0x5A:
        return QPainter::RasterOp_SourceXorDestination;
    case 0x33:
        return QPainter::RasterOp_NotSource;
    case 0x55:
        return QPainter::RasterOp_NotDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

QImage HatchTexture(const TLogBrush& brush, const TCanvasState& state)
{
    QImage texture(8, 8, QImage::Format_ARGB32);
    const uint32_t background = state.BkMode == OPAQUE ? PixelOf(state.BkColor) | 0xFF000000 : 0;
    const uint8_t* hatch = kHatches[std::min<uint32_t>(brush.Hatch, 5)];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texture.setPixel(x, y, ((hatch[y] >> (7 - x)) & 1) ? PixelOf(brush.Color) | 0xFF000000 : background);
    return texture;
}

QBrush QBrushOf(const TBrushData& data, const TCanvasState& state)
{
    const TLogBrush brush = TBrush::LogBrushOf(data);
    switch (brush.Style) {
    case BS_NULL:
        return Qt::NoBrush;
    case BS_HATCHED:
        return QBrush(HatchTexture(brush, state));
    case BS_DIBPATTERNPT:
        return QBrush(ConvertedImage(brush.Pattern->ToQImage(TDibAlpha::Ignored), QImage::Format_RGB32));
    case BS_PATTERN: {
        QImage image(brush.Pattern->Width(), brush.Pattern->Height(), QImage::Format_RGB32);
        const uint32_t text = PixelOf(state.TextColor), background = PixelOf(state.BkColor);
        for (int32_t y = 0; y < image.height(); ++y)
            for (int32_t x = 0; x < image.width(); ++x)
                image.setPixel(x, y, MonochromeBit(*brush.Pattern, x, y) ? background : text);
        return QBrush(image);
    }
    default:
        return QBrush(QColorOf(PixelOf(brush.Color)));
    }
}

} // namespace

// ---------------------------------------------------------------------------
// TPainterCanvas

VELMIRA_CLASS_INFO(TPainterCanvas, table) {}

struct TPainterCanvas::TImpl {
    explicit TImpl(TPainterCanvas& canvas) : Canvas(canvas) {}

    // The image's pixels for one operation (detached from any copy first).
    struct TPixels {
        uint32_t* Bits;
        qsizetype Stride;
        uint32_t& At(int32_t x, int32_t y) const { return Bits[y * Stride + x]; }
        uint32_t* Row(int32_t y) const { return Bits + y * Stride; }
    };

    TPainterCanvas& Canvas;
    QImage* Image = nullptr;
    bool OpaqueImage = false;
    QPainter* Painter = nullptr;
    QTransform BaseTransform;
    QPainter::RenderHints BaseHints;
    std::optional<TRegion> Visible;
    bool PainterClipValid = false;
    // Thin styled lines drawn one after another run their style on.
    int32_t LinePhase = 0;
    std::optional<TPoint> LineEnd;
    struct TRawFontEntry {
        std::shared_ptr<const TFontFace> Face;
        QRawFont Font;
    };
    std::map<std::pair<const TFontFace*, int32_t>, TRawFontEntry> RawFonts;

    const TCanvasState& State() const { return Canvas.State(); }

    void SetImage(QImage* image)
    {
        const QImage::Format format = image ? image->format() : QImage::Format_Invalid;
        if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
            format != QImage::Format_ARGB32_Premultiplied)
            throw EInvalidGraphicOperation(
                QStringLiteral("TPainterCanvas.SetImage: a imagem precisa ter 32 bits por pixel"));
        Image = image;
        OpaqueImage = format == QImage::Format_RGB32;
        Invalidate();
    }

    void Invalidate()
    {
        Visible.reset();
        PainterClipValid = false;
    }

    // The device may report a larger surface than the image it draws on (a
    // printer's information canvas measures on a tiny image), so pixels are
    // only ever written inside the image.
    const TRegion& VisibleRegion()
    {
        if (!Visible) {
            Visible = Canvas.VisibleRegion();
            if (Image)
                Visible = TRegion::Combine(*Visible, TRegion(TRect{0, 0, Image->width(), Image->height()}), RGN_AND);
        }
        return *Visible;
    }

    // The rectangle shapes are computed within: the visible part and a
    // margin, so outlines found at its edge are the shapes' own.
    TRect Limit()
    {
        TRect limit = VisibleRegion().Bounds();
        InflateRect(limit, 2, 2);
        return limit;
    }

    TPixels Pixels() const
    {
        return {reinterpret_cast<uint32_t*>(Image->bits()), Image->bytesPerLine() / 4};
    }

    uint32_t Stored(uint32_t rgb, uint32_t alpha) const
    {
        return OpaqueImage ? 0xFF000000 | rgb : (alpha << 24) | (rgb & kRgb);
    }

    TPenGeometry Pen() const
    {
        const TXForm m = Canvas.LogicalToDevice();
        return PenGeometryOf(Canvas.GetPen()->GetData(), std::sqrt(std::abs(double(m.eM11) * m.eM22 -
                                                                            double(m.eM12) * m.eM21)));
    }

    bool AxisAligned() const
    {
        const TXForm m = Canvas.LogicalToDevice();
        return m.eM12 == 0 && m.eM21 == 0;
    }

    TPolygonF DevicePolygon(const std::vector<TPoint>& points) const
    {
        TPolygonF device;
        device.reserve(points.size());
        for (const TPoint& p : points)
            device.push_back(Rounded(Canvas.LPtoDPF({double(p.X), double(p.Y)})));
        return device;
    }

    // --- Raster output

    // The raster operation over the region's visible pixels, the brush as
    // pattern and no source.
    void PaintRegion(const TRegion& region, const TBrushSampler& brush, uint8_t code)
    {
        const bool pattern = UsesPattern(code);
        if (code == 0xAA || (pattern && brush.IsNull()))
            return;
        const TRegion area = TRegion::Combine(region, VisibleRegion(), RGN_AND);
        const TPixels pixels = Pixels();
        for (const TRect& r : area.Rects())
            for (int32_t y = r.Top; y < r.Bottom; ++y) {
                uint32_t* row = pixels.Row(y);
                if (code == 0xF0 && brush.IsSolid()) {
                    std::fill(row + r.Left, row + r.Right, Stored(brush.Color(), 0));
                    continue;
                }
                for (int32_t x = r.Left; x < r.Right; ++x) {
                    uint32_t p = 0;
                    if (!pattern || brush.At(x, y, p))
                        row[x] = Stored(Rop3(code, p, 0, row[x] & kRgb), 0);
                }
            }
    }

    // The pixels of a thin pen along the points, its style running on from phase.
    void ThinPolyline(const std::vector<TPoint>& points, bool closed, const TPenGeometry& pen, int32_t& phase)
    {
        const TRegion& visible = VisibleRegion();
        const bool simple = visible.Complexity() == SIMPLEREGION;
        const TRect bounds = visible.Bounds();
        const uint8_t code = Rop2AsRop3(State().ROP2);
        const uint32_t background = PixelOf(State().BkColor);
        const bool opaque = State().BkMode == OPAQUE;
        const int32_t period = pen.Dashes ? std::accumulate(pen.Dashes->begin(), pen.Dashes->end(), 0) : 1;
        const TPixels pixels = Pixels();
        const auto segment = [&](const TPoint& a, const TPoint& b) {
            const int64_t steps = ThinLine(a, b, bounds, [&](int32_t x, int32_t y, int64_t step) {
                bool on = true;
                if (pen.Dashes) {
                    int32_t at = int32_t((phase + step) % period), part = 0;
                    while (at >= (*pen.Dashes)[size_t(part)])
                        at -= (*pen.Dashes)[size_t(part++)];
                    on = part % 2 == 0;
                }
                if ((on || opaque) && bounds.Contains(x, y) && (simple || visible.Contains(x, y))) {
                    uint32_t& px = pixels.At(x, y);
                    px = Stored(Rop3(code, on ? pen.Color : background, 0, px & kRgb), 0);
                }
            });
            phase = int32_t((phase + steps) % period);
        };
        for (size_t i = 0; i + 1 < points.size(); ++i)
            segment(points[i], points[i + 1]);
        if (closed && points.size() > 2)
            segment(points.back(), points.front());
    }

    // An outline along device polylines with the pen, and the area inside
    // them with the brush when one is given.
    void RasterPath(const std::vector<TPolygonF>& polylines, bool closed, const TBrushData* brush,
                    int32_t fillMode, const TPenGeometry& pen, int32_t& phase)
    {
        const uint8_t code = Rop2AsRop3(State().ROP2);
        if (brush)
            PaintRegion(TRegion::FromPolygons(polylines, fillMode, Limit()), TBrushSampler(*brush, State()), code);
        if (pen.Null)
            return;
        if (!pen.Thin) {
            PaintRegion(StrokeRegion(polylines, closed, pen, Limit()), TBrushSampler(pen.Color), code);
            return;
        }
        for (const TPolygonF& polyline : polylines) {
            std::vector<TPoint> points;
            for (const TPointF& p : polyline)
                if (points.empty() || IntPoint(p) != points.back())
                    points.push_back(IntPoint(p));
            ThinPolyline(points, closed, pen, phase);
        }
    }

    // A shape bounded by a device box: the brush inside the pen's centre
    // line, the pen on it; a thin pen is the outermost ring of the shape's
    // pixels, so the shape covers its box without the right and bottom edges.
    void RasterBox(const TBoxShape& shape, const TBrushData* brush, const TPenGeometry& pen)
    {
        const double l = shape.Box.Left, t = shape.Box.Top, r = shape.Box.Right, b = shape.Box.Bottom;
        const uint8_t code = Rop2AsRop3(State().ROP2);
        const TBrushSampler sampler = brush ? TBrushSampler(*brush, State()) : TBrushSampler(0);
        int32_t phase = 0;
        if (!brush) {
            RasterPath({BoxPath(shape, l, t, r - 1, b - 1)}, false, nullptr, ALTERNATE, pen, phase);
            return;
        }
        if (pen.Null) {
            PaintRegion(BoxArea(shape, l, t, r - 1, b - 1, Limit()), sampler, code);
            return;
        }
        if (pen.Thin) {
            const TRegion area = BoxArea(shape, l - 0.5, t - 0.5, r - 0.5, b - 0.5, Limit());
            const TRegion ring = area.Frame(1, 1);
            PaintRegion(TRegion::Combine(area, ring, RGN_DIFF), sampler, code);
            if (pen.Dashes)
                RasterPath({BoxPath(shape, l, t, r - 1, b - 1)}, true, nullptr, ALTERNATE, pen, phase);
            else
                PaintRegion(ring, TBrushSampler(pen.Color), code);
            return;
        }
        const double inset = pen.InsideFrame ? (pen.Width - 1) / 2 : 0;
        const double cl = l + inset, ct = t + inset, cr = r - 1 - inset, cb = b - 1 - inset;
        PaintRegion(BoxArea(shape, cl, ct, cr, cb, Limit()), sampler, code);
        PaintRegion(StrokeRegion({BoxPath(shape, cl, ct, cr, cb)}, true, pen, Limit()), TBrushSampler(pen.Color),
                    code);
    }

    // --- Vector output

    void ApplyPainterClip()
    {
        if (PainterClipValid)
            return;
        Painter->setTransform(BaseTransform);
        if (State().Clip)
            Painter->setClipRegion(QRegionOf(*State().Clip));
        else
            Painter->setClipping(false);
        PainterClipValid = true;
    }

    // Runs a drawing on the painter in device coordinates. Every drawing
    // starts from the painter's own state, with only what differs set: a
    // vector device (a printer's PDF) writes its whole graphics state out
    // again after each change, so a save and a restore around every drawing
    // would double what each line or text costs there. A drawing that
    // narrows the clip says so, and the next one sets it anew.
    template <class F> void WithPainter(F&& draw)
    {
        ApplyPainterClip();
        QPainter& painter = *Painter;
        if (painter.transform() != BaseTransform)
            painter.setTransform(BaseTransform);
        if (const QPainter::RenderHints hints = painter.renderHints(); hints != BaseHints) {
            painter.setRenderHints(hints & ~BaseHints, false);
            painter.setRenderHints(BaseHints & ~hints, true);
        }
        if (const QPoint origin(State().BrushOrg.X, State().BrushOrg.Y); painter.brushOrigin() != origin)
            painter.setBrushOrigin(origin);
        if (painter.compositionMode() != QPainter::CompositionMode_SourceOver)
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (painter.opacity() != 1)
            painter.setOpacity(1);
        draw(painter);
    }

    QPen QPenOf(const TPenGeometry& pen) const
    {
        if (pen.Null)
            return Qt::NoPen;
        QPen q(QColorOf(pen.Color));
        q.setCosmetic(pen.Thin);
        q.setWidthF(pen.Thin ? 0 : pen.Width);
        q.setCapStyle(pen.Thin ? Qt::FlatCap : pen.Cap);
        q.setJoinStyle(pen.Thin ? Qt::MiterJoin : pen.Join);
        QList<qreal> dashes = WideDashes(pen.Style);
        if (pen.Thin && pen.Dashes)
            dashes = QList<qreal>(pen.Dashes->begin(), pen.Dashes->end());
        if (!dashes.isEmpty())
            q.setDashPattern(dashes);
        return q;
    }

    void PainterPath(const std::vector<TPolygonF>& polylines, bool closed, const TBrushData* brush,
                     int32_t fillMode, const TPenGeometry& pen)
    {
        if (State().ROP2 == R2_NOP)
            return;
        WithPainter([&](QPainter& painter) {
            painter.setCompositionMode(CompositionOfRop2(State().ROP2));
            QPainterPath path = PathOf(polylines, closed, 0.5);
            path.setFillRule(fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
            if (brush)
                painter.fillPath(path, QBrushOf(*brush, State()));
            painter.strokePath(path, QPenOf(pen));
        });
    }

    // --- Either

    void Path(const std::vector<TPolygonF>& polylines, bool closed, const TBrushData* brush, int32_t fillMode)
    {
        const TPenGeometry pen = Pen();
        int32_t phase = 0;
        if (Image)
            RasterPath(polylines, closed, brush, fillMode, pen, phase);
        else
            PainterPath(polylines, closed, brush, fillMode, pen);
    }

    void Box(TBoxShape shape, const TRect& logical, const TBrushData* brush)
    {
        if (!AxisAligned()) {
            // Under rotation the shape is a polygon through mapped points.
            shape.Box = logical;
            TPolygonF path = BoxPath(shape, logical.Left, logical.Top, logical.Right, logical.Bottom);
            for (TPointF& p : path)
                p = Canvas.LPtoDPF(p);
            Path({path}, brush != nullptr, brush, ALTERNATE);
            return;
        }
        shape.Box = Canvas.LPtoDP(logical).Normalized();
        if (shape.Box.IsEmpty())
            return;
        if (Image) {
            RasterBox(shape, brush, Pen());
            return;
        }
        const TPenGeometry pen = Pen();
        const double inset = pen.InsideFrame ? (pen.Width - 1) / 2 : 0;
        const TRect& box = shape.Box;
        PainterPath({BoxPath(shape, box.Left + inset, box.Top + inset, box.Right - 1 - inset, box.Bottom - 1 - inset)},
                    brush != nullptr, brush, ALTERNATE, pen);
    }

    TBoxShape ArcShape(TArcKind kind, const TPoint& start, const TPoint& end) const
    {
        using TKind = TBoxShape::TKind;
        const TKind shapeKind = kind == TArcKind::Arc ? TKind::Arc : kind == TArcKind::Chord ? TKind::Chord : TKind::Pie;
        const bool mapped = AxisAligned();
        const auto radial = [&](const TPoint& p) {
            return mapped ? Canvas.LPtoDPF({double(p.X), double(p.Y)}) : TPointF{double(p.X), double(p.Y)};
        };
        return {shapeKind, {}, {}, radial(start), radial(end)};
    }

    void Fill(const TRegion& deviceRegion, uint32_t rop, const TBrushData& brush)
    {
        if (Image) {
            PaintRegion(deviceRegion, TBrushSampler(brush, State()), Rop3Code(rop));
            return;
        }
        const uint8_t code = Rop3Code(rop);
        WithPainter([&](QPainter& painter) {
            painter.setCompositionMode(CompositionOfRop3(code));
            QPainterPath path;
            path.addRegion(QRegionOf(deviceRegion));
            // Blackness, whiteness and inversion draw no pattern.
            const QBrush fill = code == 0x00                  ? QBrush(Qt::black)
                                : code == 0xFF || code == 0x55 ? QBrush(Qt::white)
                                                               : QBrushOf(brush, State());
            painter.fillPath(path, fill);
        });
    }

    // --- Text

    QRawFont RawFont(const TFontInstance& instance)
    {
        const auto key = std::make_pair(&instance.Face(), instance.PixelSize());
        auto found = RawFonts.find(key);
        if (found == RawFonts.end()) {
            if (RawFonts.size() >= 32) {
                // The glyph cache is keyed by the faces these entries keep alive.
                GlyphImages.clear();
                RawFonts.clear();
            }
            const QRawFont font = Image ? ImageFont(instance) : DeviceFont(instance);
            found = RawFonts.emplace(key, TRawFontEntry{instance.SharedFace(), font}).first;
        }
        return found->second.Font;
    }

    static QRawFont ImageFont(const TFontInstance& instance)
    {
        QRawFont font;
        font.loadFromData(instance.Face().FaceBytes(), instance.PixelSize(), QFont::PreferVerticalHinting);
        return font;
    }

    // Qt's printer and PDF engines keep text as text only for fonts of its
    // font database; a font loaded from bytes alone is written as outlines,
    // and the printed page then holds no searchable text. The face is added
    // to the database from the very bytes that were measured, and a font of
    // the database is drawn only when it is that face, so the glyph numbers
    // stay the engine's.
    static QRawFont DeviceFont(const TFontInstance& instance)
    {
        static std::mutex lock;
        static std::map<std::pair<QString, int32_t>, QString> families;
        const TFontFace& face = instance.Face();
        const std::lock_guard guard(lock);
        const auto key = std::make_pair(face.FileName(), face.FaceIndex());
        auto family = families.find(key);
        if (family == families.end())
            family = families.emplace(key, DatabaseFamily(instance)).first;
        const QRawFont raw = family->second.isEmpty() ? QRawFont() : DatabaseFont(family->second, instance);
        return IsMeasuredFace(raw, face) ? raw : ImageFont(instance);
    }

    // The database's name that finds the face once its bytes are added;
    // empty when none does. A family that more than one foundry makes (URW's
    // faces come as OpenType and as Type 1 files) is known to the database
    // only under names that add the foundry, "URW Bookman [UKWN]", of which
    // one is the face's; the bare name there is none of them.
    static QString DatabaseFamily(const TFontInstance& instance)
    {
        const int id = QFontDatabase::addApplicationFontFromData(instance.Face().FaceBytes());
        if (id < 0)
            return {};
        const QStringList known = QFontDatabase::families();
        for (const QString& family : QFontDatabase::applicationFontFamilies(id))
            for (const QString& name : known)
                if ((name == family || (name.startsWith(family + QStringLiteral(" [")) && name.endsWith(u']'))) &&
                    IsMeasuredFace(DatabaseFont(name, instance), instance.Face()))
                    return name;
        return {};
    }

    static QRawFont DatabaseFont(const QString& family, const TFontInstance& instance)
    {
        QFont font(family);
        font.setStyleName(instance.Face().Metrics().StyleName);
        font.setPixelSize(instance.PixelSize());
        font.setStyleStrategy(QFont::NoFontMerging);
        font.setHintingPreference(QFont::PreferVerticalHinting);
        return QRawFont::fromFont(font);
    }

    // Whether the database's font is the measured face itself, not another
    // face of its family and style: the same family's Type 1 file, or
    // another version of the font, numbers its glyphs otherwise. The face's
    // header holds the checksum of its whole file and its dates.
    static bool IsMeasuredFace(const QRawFont& font, const TFontFace& face)
    {
        const QByteArray header = face.TableData(FontTag("head"));
        return font.isValid() && !header.isEmpty() && font.fontTable("head") == header;
    }

    // Text space: x along the baseline from the text's left edge, y down from
    // its top; the reference point, alignment and escapement place it.
    struct TTextLayout {
        QTransform ToDevice;
        int32_t Width;
        int32_t Height;
        int32_t Ascent;
    };

    // Where each glyph starts along the baseline, and where the text ends:
    // the running sum of the spacings, held within a span no device reaches
    // (spacings come from the caller, a metafile's record among them, and
    // may sum past what an int holds).
    static std::vector<int32_t> GlyphStarts(const std::vector<int32_t>& dx)
    {
        constexpr int64_t span = int64_t(1) << 26;
        std::vector<int32_t> starts(dx.size() + 1, 0);
        int64_t sum = 0;
        for (size_t i = 0; i < dx.size(); ++i) {
            sum = std::clamp<int64_t>(sum + dx[i], -span, span);
            starts[i + 1] = int32_t(sum);
        }
        return starts;
    }

    TTextLayout LayoutText(int32_t x, int32_t y, int32_t width, const TTextMetric& tm) const
    {
        const uint32_t horizontal = State().TextAlign & TA_HORZMASK, vertical = State().TextAlign & TA_VERTMASK;
        const double hx = horizontal == TA_RIGHT ? -width : horizontal == TA_CENTER ? -(width / 2) : 0;
        const double hy = vertical == TA_BASELINE ? -tm.tmAscent : vertical == TA_BOTTOM ? -tm.tmHeight : 0;
        QTransform toLogical;
        toLogical.translate(x, y);
        // The escapement is any whole number a metafile's record holds:
        // taken within one turn first, so negating it cannot overflow.
        toLogical.rotate(-(Canvas.GetFont()->GetOrientation() % 3600) / 10.0);
        toLogical.translate(hx, hy);
        const TXForm m = Canvas.LogicalToDevice();
        return {toLogical * QTransform(m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy), width, tm.tmHeight,
                tm.tmAscent};
    }

    static TRegion TextSpaceRegion(const TTextLayout& layout, const QRectF& rect, const TRect& limit)
    {
        TPolygonF polygon;
        for (const QPointF& p : layout.ToDevice.map(QPolygonF(rect)))
            polygon.push_back({p.x(), p.y()});
        return TRegion::FromPolygons({polygon}, ALTERNATE, limit);
    }

    // The glyphs of one face of a run: its own, or those of a face standing
    // in for characters it lacks.
    struct TGlyphPiece {
        const TFontInstance* Font;
        QGlyphRun Glyphs;
    };
    using TGlyphPieces = std::vector<TGlyphPiece>;

    TGlyphPieces GlyphsOf(const TGlyphRun& run, const std::vector<int32_t>& starts, int32_t baseline)
    {
        TGlyphPieces pieces;
        std::vector<QList<quint32>> indexes;
        std::vector<QList<QPointF>> positions;
        for (size_t i = 0; i < run.Glyphs.size(); ++i) {
            // The engine leaves the face's .notdef only where no glyph of
            // any face shows the character, not even the replacement
            // character, or none is meant to (a control character): it
            // keeps the width it was measured with and draws nothing, as
            // the PDF writer draws it.
            if (run.Glyphs[i] == 0)
                continue;
            const TFontInstance* font = &run.GlyphFont(i);
            auto piece = std::find_if(pieces.begin(), pieces.end(), [font](const TGlyphPiece& p) { return p.Font == font; });
            if (piece == pieces.end()) {
                pieces.push_back({font, QGlyphRun()});
                indexes.emplace_back();
                positions.emplace_back();
                piece = pieces.end() - 1;
            }
            const auto n = size_t(piece - pieces.begin());
            indexes[n].push_back(run.Glyphs[i]);
            positions[n].push_back(QPointF(starts[size_t(run.Clusters[i])], baseline));
        }
        for (size_t n = 0; n < pieces.size(); ++n) {
            pieces[n].Glyphs.setRawFont(RawFont(*pieces[n].Font));
            pieces[n].Glyphs.setGlyphIndexes(indexes[n]);
            pieces[n].Glyphs.setPositions(positions[n]);
        }
        return pieces;
    }

    // Underline and strike-out bars in text space.
    static std::vector<QRectF> Decorations(const TFontInstance& font, int32_t width)
    {
        std::vector<QRectF> bars;
        for (const auto& [on, bar] : {std::pair{font.LogFont().Underline, UnderlineBar(font)},
                                      std::pair{font.LogFont().StrikeOut, StrikeOutBar(font)}})
            if (on)
                bars.emplace_back(0, bar.Top, width, bar.Height);
        return bars;
    }

    // Qt renders a transformed glyph into an image of its own when the glyph
    // is small overall; squeezed to a sliver on one axis, that image can come
    // out without rows, which Qt then copies from nowhere. Such glyphs are
    // filled from their outlines instead where the painter makes pixels; a
    // PDF keeps them as text under any transform, searchable as any other.
    static bool Squeezed(const QPainter& painter, int32_t pixelSize)
    {
        if (painter.paintEngine()->type() == QPaintEngine::Pdf)
            return false;
        const QTransform m = painter.combinedTransform();
        // The most and the least the transform stretches in any direction.
        const double sum = m.m11() * m.m11() + m.m12() * m.m12() + m.m21() * m.m21() + m.m22() * m.m22();
        const double det = std::abs(m.m11() * m.m22() - m.m12() * m.m21());
        const double most = std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
        const double least = most > 0 ? det / most : 0;
        return !(least * pixelSize >= 2 && most <= 4 * least);
    }

    static void DrawRun(QPainter& painter, const QPointF& origin, const QGlyphRun& glyphs, bool outlines,
                        const QColor& color)
    {
        if (!outlines) {
            painter.drawGlyphRun(origin, glyphs);
            return;
        }
        const QRawFont font = glyphs.rawFont();
        const QList<quint32> indexes = glyphs.glyphIndexes();
        const QList<QPointF> positions = glyphs.positions();
        QPainterPath path;
        for (qsizetype i = 0; i < indexes.size(); ++i)
            path.addPath(font.pathForGlyph(indexes[i]).translated(origin + positions[i]));
        painter.fillPath(path, color);
    }

    // The glyphs and bars in text space, whose origin is at origin in the
    // painter's space.
    static void DrawGlyphs(QPainter& painter, const QPointF& origin, const TGlyphPieces& pieces, const TGlyphRun& run,
                           int32_t ascent, const std::vector<QRectF>& bars, const QColor& color)
    {
        painter.setPen(color);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (run.SyntheticItalic)
            painter.setTransform(QTransform(1, 0, -0.2, 1, 0.2 * ascent, 0), true);
        const bool outlines = Squeezed(painter, run.PixelSize);
        for (const TGlyphPiece& piece : pieces) {
            DrawRun(painter, origin, piece.Glyphs, outlines, color);
            if (run.SyntheticBold)
                DrawRun(painter, origin + QPointF(std::max(1.0, run.PixelSize / 32.0), 0), piece.Glyphs, outlines,
                        color);
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const QRectF& bar : bars)
            painter.fillRect(bar.translated(origin), color);
    }

    // Whether a clip leaves the whole ink of a text in place.
    static bool ClipsNothing(const TRegion& clip, const QTransform& toDevice, const TGlyphPieces& pieces,
                             const TGlyphRun& run, const std::vector<QRectF>& bars)
    {
        const QRegion region = QRegionOf(clip);
        if (region.rectCount() != 1)
            return false;
        QRectF ink;
        for (const TGlyphPiece& piece : pieces)
            ink = ink.united(piece.Glyphs.boundingRect());
        if (run.SyntheticBold)
            ink = ink.united(ink.translated(std::max(1.0, run.PixelSize / 32.0), 0));
        for (const QRectF& bar : bars)
            ink = ink.united(bar);
        return QRectF(region.boundingRect()).contains(toDevice.mapRect(ink));
    }

    void Text(int32_t x, int32_t y, uint32_t options, const TRect* rect, const QString& text,
              const std::vector<int32_t>& dx)
    {
        const std::shared_ptr<const TFontInstance> font = Canvas.GetFont()->Instance();
        const TTextMetric& tm = font->TextMetric();
        const std::vector<int32_t> starts = GlyphStarts(dx);
        const TTextLayout layout = LayoutText(x, y, starts.back(), tm);
        const TBrushData background = TBrush::Solid(State().BkColor);
        if ((options & ETO_OPAQUE) && rect)
            Fill(Canvas.LogicalRectRegion(*rect), PATCOPY, background);
        std::optional<TRegion> clip;
        if ((options & ETO_CLIPPED) && rect)
            clip = Canvas.LogicalRectRegion(*rect);
        if (State().BkMode == OPAQUE) {
            TRegion box = TextSpaceRegion(layout, QRectF(0, 0, layout.Width, layout.Height), Limit());
            Fill(clip ? TRegion::Combine(box, *clip, RGN_AND) : box, PATCOPY, background);
        }
        if (text.isEmpty())
            return;
        const TGlyphRun run = font->GlyphRun(text);
        const TGlyphPieces glyphs = GlyphsOf(run, starts, layout.Ascent);
        const std::vector<QRectF> bars = Decorations(*font, layout.Width);
        if (Image)
            RasterText(layout, glyphs, run, bars, clip);
        else
            WithPainter([&](QPainter& painter) {
                // Each change of clip or transform costs a vector device a
                // new graphics state: a clip that takes nothing away is left
                // out, and a text merely moved is drawn where it goes.
                if (clip && !ClipsNothing(*clip, layout.ToDevice, glyphs, run, bars)) {
                    painter.setClipRegion(QRegionOf(*clip), Qt::IntersectClip);
                    PainterClipValid = false;
                }
                QPointF origin;
                if (layout.ToDevice.type() <= QTransform::TxTranslate && !run.SyntheticItalic)
                    origin = QPointF(layout.ToDevice.dx(), layout.ToDevice.dy());
                else
                    painter.setTransform(layout.ToDevice * BaseTransform);
                DrawGlyphs(painter, origin, glyphs, run, layout.Ascent, bars, QColorOf(PixelOf(State().TextColor)));
            });
    }

    // A coverage mask and, per row, the columns holding ink.
    struct TCoverage {
        QImage Mask;
        std::vector<std::pair<int32_t, int32_t>> Ink;

        explicit TCoverage(QImage mask) : Mask(std::move(mask)), Ink(size_t(Mask.height()), {0, 0})
        {
            for (int y = 0; y < Mask.height(); ++y) {
                const uchar* line = Mask.constScanLine(y);
                int32_t first = 0, last = Mask.width();
                while (first < last && !line[first])
                    ++first;
                while (last > first && !line[last - 1])
                    --last;
                Ink[size_t(y)] = {first, last};
            }
        }
    };

    // A glyph's coverage at a size, rendered once from its outline (slanted
    // and doubled for synthetic styles), and where it sits from the origin.
    struct TGlyphImage {
        TCoverage Coverage;
        QPoint Offset;
    };
    std::map<std::tuple<const TFontFace*, int32_t, uint32_t, bool, bool>, TGlyphImage> GlyphImages;
    // Glyphs are cached whole up to this many pixels; a larger one (a font
    // size out of all proportion) is drawn afresh, and only where it shows.
    static constexpr int64_t MaxCachedGlyphPixels = int64_t(1) << 22;

    static TCoverage OutlineCoverage(const QPainterPath& path, double bold, const QRect& rect)
    {
        QImage coverage(std::max(rect.width(), 1), std::max(rect.height(), 1), QImage::Format_Alpha8);
        coverage.fill(0);
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.translate(-rect.topLeft());
        painter.fillPath(path, Qt::black);
        if (bold > 0)
            painter.fillPath(path.translated(bold, 0), Qt::black);
        painter.end();
        return TCoverage(std::move(coverage));
    }

    // Blends a glyph whose origin is at a device point through the area.
    void BlendGlyph(const TGlyphRun& run, const TGlyphPiece& piece, uint32_t glyph, const QPoint& at,
                    const TRegion& area, uint32_t color, bool aliased)
    {
        const QRawFont font = piece.Glyphs.rawFont();
        const auto key =
            std::make_tuple(&piece.Font->Face(), run.PixelSize, glyph, run.SyntheticBold, run.SyntheticItalic);
        if (const auto found = GlyphImages.find(key); found != GlyphImages.end()) {
            BlendCoverage(found->second.Coverage, at + found->second.Offset, area, color, aliased);
            return;
        }
        QPainterPath path = font.pathForGlyph(glyph);
        if (run.SyntheticItalic)
            path = QTransform(1, 0, -0.2, 1, 0, 0).map(path);
        const double bold = run.SyntheticBold ? std::max(1.0, run.PixelSize / 32.0) : 0;
        const QRect rect = path.boundingRect().adjusted(0, 0, bold, 0).toAlignedRect().adjusted(-1, -1, 1, 1);
        if (int64_t(rect.width()) * rect.height() > MaxCachedGlyphPixels) {
            const TRect b = area.Bounds();
            const QRect shown =
                rect.intersected(QRect(b.Left - at.x(), b.Top - at.y(), b.Width(), b.Height()));
            if (!shown.isEmpty())
                BlendCoverage(OutlineCoverage(path, bold, shown), at + shown.topLeft(), area, color, aliased);
            return;
        }
        if (GlyphImages.size() >= 4096)
            GlyphImages.clear();
        TGlyphImage rendered{OutlineCoverage(path, bold, rect), rect.topLeft()};
        const TGlyphImage& image = GlyphImages.emplace(key, std::move(rendered)).first->second;
        BlendCoverage(image.Coverage, at + image.Offset, area, color, aliased);
    }

    // Blends a coverage mask placed at a device point through the area, in
    // the text colour; aliased, a pixel is inked when it is at least half
    // covered and left alone otherwise.
    void BlendCoverage(const TCoverage& coverage, const QPoint& at, const TRegion& area, uint32_t color,
                       bool aliased = false)
    {
        const TRect placed = Bounds(at.x(), at.y(), coverage.Mask.width(), coverage.Mask.height());
        TRect simple;
        const std::vector<TRect> parts =
            area.Complexity() == SIMPLEREGION
                ? (IntersectRect(simple, placed, area.Bounds()) ? std::vector<TRect>{simple} : std::vector<TRect>{})
                : TRegion::Combine(area, TRegion(placed), RGN_AND).Rects();
        const TPixels pixels = Pixels();
        for (const TRect& r : parts)
            for (int32_t y = r.Top; y < r.Bottom; ++y) {
                const auto [first, last] = coverage.Ink[size_t(y - at.y())];
                const uchar* line = coverage.Mask.constScanLine(y - at.y()) - at.x();
                uint32_t* row = pixels.Row(y);
                for (int32_t x = std::max(r.Left, at.x() + first); x < std::min(r.Right, at.x() + last); ++x)
                    if (const uint32_t a = line[x]; aliased ? a >= 128 : a != 0)
                        row[x] = Stored(a == 255 || aliased ? color : Mix(row[x], color, a), 0);
            }
    }

    // The glyphs blended in the text colour: from the glyph cache when the
    // text sits on whole pixels, else rendered by Qt into a mask.
    void RasterText(const TTextLayout& layout, const TGlyphPieces& glyphs, const TGlyphRun& run,
                    const std::vector<QRectF>& bars, const std::optional<TRegion>& clip)
    {
        // The ink stays within the text's cell but for overhangs at its ends
        // and a slanted top.
        const double margin = std::ceil(run.PixelSize / 4.0) + (run.SyntheticItalic ? layout.Ascent / 5 : 0) + 1;
        // Cut to the device before turning into whole pixels: a text far off
        // the device reaches beyond what an int holds.
        const TRect limit = Limit();
        const QRect ink = layout.ToDevice.mapRect(QRectF(-margin, -1, layout.Width + 2 * margin, layout.Height + 2))
                              .intersected(QRectF(QPointF(limit.Left, limit.Top), QPointF(limit.Right, limit.Bottom)))
                              .toAlignedRect();
        TRegion area = TRegion::Combine(VisibleRegion(), TRegion(Bounds(ink.x(), ink.y(), ink.width(), ink.height())),
                                        RGN_AND);
        if (clip)
            area = TRegion::Combine(area, *clip, RGN_AND);
        if (area.IsEmpty())
            return;
        const uint32_t color = PixelOf(State().TextColor);
        const bool aliased = Canvas.GetFont()->GetQuality() == NONANTIALIASED_QUALITY;
        const QTransform& m = layout.ToDevice;
        if (m.type() <= QTransform::TxTranslate && m.dx() == std::round(m.dx()) && m.dy() == std::round(m.dy())) {
            const QPoint origin(int(m.dx()), int(m.dy()));
            for (const TGlyphPiece& piece : glyphs) {
                const QList<quint32> indexes = piece.Glyphs.glyphIndexes();
                const QList<QPointF> positions = piece.Glyphs.positions();
                for (qsizetype i = 0; i < indexes.size(); ++i)
                    BlendGlyph(run, piece, indexes[i], origin + positions[i].toPoint(), area, color, aliased);
            }
            for (const QRectF& bar : bars)
                PaintRegion(TRegion::Combine(area, TRegion(TRect{origin.x() + int32_t(bar.left()), origin.y() + int32_t(bar.top()),
                                                                 origin.x() + int32_t(bar.right()),
                                                                 origin.y() + int32_t(bar.bottom())}),
                                             RGN_AND),
                            TBrushSampler(color), 0xF0);
            return;
        }
        const TRect bounds = area.Bounds();
        QImage mask(bounds.Width(), bounds.Height(), QImage::Format_Alpha8);
        mask.fill(0);
        {
            QPainter painter(&mask);
            painter.setTransform(m * QTransform::fromTranslate(-bounds.Left, -bounds.Top));
            DrawGlyphs(painter, QPointF(), glyphs, run, layout.Ascent, bars, Qt::black);
        }
        BlendCoverage(TCoverage(std::move(mask)), QPoint(bounds.Left, bounds.Top), area, color, aliased);
    }

    // d * (255 - a) + c * a per channel, over 255, rounded.
    static uint32_t Mix(uint32_t d, uint32_t c, uint32_t a)
    {
        uint32_t result = 0;
        for (int shift = 0; shift < 24; shift += 8)
            result |= (Mul255((d >> shift) & 0xFF, 255 - a) + Mul255((c >> shift) & 0xFF, a)) << shift;
        return result;
    }

    // --- Block transfers

    // Source pixels held for a transfer, addressed in the source's pixels.
    struct TSource {
        QImage Holder;
        const uint32_t* Bits = nullptr;
        qsizetype Stride = 0;
        TRect Area;
        bool HasAlpha = true; // whether the fourth byte is the source's own

        bool Contains(int32_t x, int32_t y) const { return Area.Contains(x, y); }
        uint32_t At(int32_t x, int32_t y) const { return Bits[(y - Area.Top) * Stride + (x - Area.Left)]; }
    };

    static TSource FromImage(QImage image, const TRect& area, bool hasAlpha)
    {
        TSource source;
        source.Holder = std::move(image);
        source.Bits = reinterpret_cast<const uint32_t*>(source.Holder.constBits());
        source.Stride = source.Holder.bytesPerLine() / 4;
        source.Area = area;
        source.HasAlpha = hasAlpha;
        return source;
    }

    // Whether a picture's pixels are the 32-bit words a transfer reads.
    static bool HoldsWords(const TDib& dib) { return dib.BitCount() == 32 && dib.Masks() == DibMasksBgra; }

    // Lines (columns or rows) from..to-1 of a picture of `size` lines.
    static std::vector<int32_t> LineRange(int32_t from, int32_t to, int32_t size)
    {
        std::vector<int32_t> lines(size_t(std::max(0, std::min(to, size) - std::max(from, 0))));
        std::iota(lines.begin(), lines.end(), std::max(from, 0));
        return lines;
    }

    // The lines of a picture of `size` lines that a map picks, rising, each
    // once.
    static std::vector<int32_t> PickedLines(const std::vector<int32_t>& map, int32_t size)
    {
        std::vector<int32_t> lines;
        std::copy_if(map.begin(), map.end(), std::back_inserter(lines), [size](int32_t v) { return v >= 0 && v < size; });
        std::sort(lines.begin(), lines.end());
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        return lines;
    }

    // Where the first of the picked lines sits among the converted pixels:
    // at its own number while they follow each other; with gaps between
    // them the map is renumbered to count them (a line it picks outside
    // the picture becomes -1).
    static int32_t Renumber(std::vector<int32_t>& map, const std::vector<int32_t>& lines)
    {
        if (lines.empty() || lines.back() - lines.front() + 1 == int32_t(lines.size()))
            return lines.empty() ? 0 : lines.front();
        for (int32_t& v : map) {
            const auto at = std::lower_bound(lines.begin(), lines.end(), v);
            v = at != lines.end() && *at == v ? int32_t(at - lines.begin()) : -1;
        }
        return 0;
    }

    // A picture's pixels at the given columns and rows, converted to 32
    // bits: what a transfer reads, never the whole of a large picture. The
    // first of them sits at origin.
    static TSource DibSource(const TDib& dib, const std::vector<int32_t>& columns, const std::vector<int32_t>& rows,
                             TPoint origin)
    {
        const QSize size(int(columns.size()), int(rows.size()));
        QImage image = CheckedImage(QImage(size, QImage::Format_RGB32), size);
        dib.ReadPickedArgb(reinterpret_cast<uint32_t*>(image.bits()), image.bytesPerLine() / 4, columns, rows,
                           0xFF000000u);
        return FromImage(std::move(image),
                         TRect{origin.X, origin.Y, origin.X + size.width(), origin.Y + size.height()}, false);
    }

    // The source pixels needed for a transfer that writes the device
    // rectangle written.
    TSource SourceOf(const TBlitSource& blit, const TRect& needed, const TRect& written = {}) const
    {
        if (blit.Dib) {
            const TDib& dib = *blit.Dib;
            if (HoldsWords(dib)) {
                TSource source;
                source.Bits = reinterpret_cast<const uint32_t*>(dib.Bits());
                source.Stride = dib.Stride() / 4;
                source.Area = TRect{0, 0, dib.Width(), dib.Height()};
                return source;
            }
            return DibSource(dib, LineRange(needed.Left, needed.Right, dib.Width()),
                             LineRange(needed.Top, needed.Bottom, dib.Height()),
                             TPoint{std::max(needed.Left, 0), std::max(needed.Top, 0)});
        }
        const auto* painter = dynamic_cast<const TPainterCanvas*>(blit.Canvas);
        const QImage* image = painter ? painter->FImpl->Image : nullptr;
        if (!image) {
            const TDib dib = blit.Canvas->CopyToDib(needed);
            return FromImage(dib.ToQImage(TDibAlpha::Straight), needed, true);
        }
        const TRect whole{0, 0, image->width(), image->height()};
        if (image != Image)
            return FromImage(*image, whole, true);
        // Copying within one image reads the pixels as they were before: a
        // copy of them where the transfer writes over its own source.
        TRect part, overlap;
        IntersectRect(part, needed, whole);
        if (IntersectRect(overlap, part, written))
            return FromImage(CheckedImage(image->copy(part.Left, part.Top, part.Width(), part.Height()),
                                          QSize(part.Width(), part.Height())),
                             part, true);
        TSource source;
        source.Bits = Pixels().Bits;
        source.Stride = Pixels().Stride;
        source.Area = whole;
        return source;
    }

    // For destination pixels from..to-1 of n, the source pixel among m under
    // each one's centre.
    static std::vector<int32_t> IndexMap(int32_t n, int32_t m, bool flip, int32_t first, int32_t from, int32_t to)
    {
        std::vector<int32_t> map(size_t(std::max(0, to - from)));
        if (n == m) {
            // Without a stretch each pixel takes its own.
            for (int32_t i = from; i < to; ++i)
                map[size_t(i - from)] = first + (flip ? m - 1 - i : i);
            return map;
        }
        // j = (2i + 1) * m div 2n, carried from pixel to pixel as quotient
        // and remainder.
        const int64_t divisor = 2 * int64_t(n);
        int64_t j = (2 * int64_t(from) + 1) * m / divisor, rest = (2 * int64_t(from) + 1) * m % divisor;
        const int64_t stepQuotient = 2 * int64_t(m) / divisor, stepRest = 2 * int64_t(m) % divisor;
        for (int32_t i = from; i < to; ++i) {
            map[size_t(i - from)] = first + int32_t(flip ? m - 1 - j : j);
            j += stepQuotient;
            rest += stepRest;
            if (rest >= divisor) {
                rest -= divisor;
                ++j;
            }
        }
        return map;
    }

    // A transfer in device pixels: the destination's visible area and the
    // source pixel under each of its columns and rows.
    struct TBlitMap {
        TRect Dest, Src; // normalized
        TRegion Area;
        TRect Shown; // the area's bounds
        bool FlipX = false, FlipY = false;
        TSource Source;
        std::vector<int32_t> Xs, Ys; // from the shown rectangle's left and top
        int32_t SourceX(int32_t x) const { return Xs[size_t(x - Shown.Left)]; }
        int32_t SourceY(int32_t y) const { return Ys[size_t(y - Shown.Top)]; }
    };

    // A picture's pixels for a map: those it picks (a picture scaled down
    // converts at the destination's size), or the whole source rectangle
    // where smoothing reads all of it.
    TSource PickedSource(const TDib& dib, TBlitMap& map) const
    {
        if (Smooths(map.Src, map.Dest))
            return SourceOf(TBlitSource(dib), map.Src);
        const std::vector<int32_t> columns = PickedLines(map.Xs, dib.Width());
        const std::vector<int32_t> rows = PickedLines(map.Ys, dib.Height());
        const TPoint origin{Renumber(map.Xs, columns), Renumber(map.Ys, rows)};
        return DibSource(dib, columns, rows, origin);
    }

    // The map of a transfer; nothing when it writes no pixel.
    std::optional<TBlitMap> MapBlit(const TRect& logicalDest, const TBlitSource& blit, const TRect& src)
    {
        const TRect d = Canvas.LPtoDP(logicalDest);
        if (d.Width() == 0 || d.Height() == 0 || src.Width() == 0 || src.Height() == 0)
            return std::nullopt;
        TBlitMap map;
        map.Dest = d.Normalized();
        map.Src = src.Normalized();
        map.Area = TRegion::Combine(TRegion(map.Dest), VisibleRegion(), RGN_AND);
        if (map.Area.IsEmpty())
            return std::nullopt;
        const TRect &dn = map.Dest, &sn = map.Src, &shown = map.Shown = map.Area.Bounds();
        map.FlipX = (d.Width() < 0) != (src.Width() < 0);
        map.FlipY = (d.Height() < 0) != (src.Height() < 0);
        map.Xs = IndexMap(dn.Width(), sn.Width(), map.FlipX, sn.Left, shown.Left - dn.Left, shown.Right - dn.Left);
        map.Ys = IndexMap(dn.Height(), sn.Height(), map.FlipY, sn.Top, shown.Top - dn.Top, shown.Bottom - dn.Top);
        map.Source = blit.Dib && !HoldsWords(*blit.Dib) ? PickedSource(*blit.Dib, map) : SourceOf(blit, sn, dn);
        return map;
    }

    // Calls put(destination pixel, x, y, source pixel, whether the source's
    // fourth byte is its own) for every visible destination pixel of the
    // transfer that has a source pixel.
    template <class F> void ForEachBlitPixel(const TRect& logicalDest, const TBlitSource& blit, const TRect& src, F&& put)
    {
        const std::optional<TBlitMap> map = MapBlit(logicalDest, blit, src);
        if (!map)
            return;
        const TSource& source = map->Source;
        const QImage smooth = Smoothed(source, map->Src, map->Dest, map->FlipX, map->FlipY);
        const bool smoothed = !smooth.isNull();
        const TPixels pixels = Pixels();
        const TRect& from = source.Area;
        for (const TRect& r : map->Area.Rects())
            for (int32_t y = r.Top; y < r.Bottom; ++y) {
                const int32_t sy = map->SourceY(y);
                if (sy < from.Top || sy >= from.Bottom)
                    continue;
                const uint32_t* sourceRow = source.Bits + (sy - from.Top) * source.Stride;
                uint32_t* row = pixels.Row(y);
                for (int32_t x = r.Left; x < r.Right; ++x) {
                    const int32_t sx = map->SourceX(x);
                    if (sx < from.Left || sx >= from.Right)
                        continue;
                    uint32_t s = sourceRow[sx - from.Left];
                    if (smoothed)
                        s = (s & ~kRgb) | (smooth.pixel(x - map->Dest.Left, y - map->Dest.Top) & kRgb);
                    put(row[x], x, y, s, source.HasAlpha);
                }
            }
    }

    // Whether a transfer between these device rectangles is resampled
    // smoothly: in HALFTONE mode when stretched, up to a size.
    bool Smooths(const TRect& sn, const TRect& dn) const
    {
        constexpr int64_t kMaxSmoothed = int64_t(1) << 26; // pixels; larger transfers take the nearest pixel
        return State().StretchBltMode == HALFTONE && (sn.Width() != dn.Width() || sn.Height() != dn.Height()) &&
               int64_t(dn.Width()) * dn.Height() <= kMaxSmoothed;
    }

    // In HALFTONE mode a stretched source is resampled smoothly (colours
    // only; the fourth byte stays the nearest pixel's).
    QImage Smoothed(const TSource& source, const TRect& sn, const TRect& dn, bool flipX, bool flipY) const
    {
        if (!Smooths(sn, dn))
            return {};
        TRect part;
        if (!IntersectRect(part, sn, source.Area) || part != sn)
            return {};
        QImage image(sn.Width(), sn.Height(), QImage::Format_RGB32);
        for (int32_t y = 0; y < sn.Height(); ++y)
            for (int32_t x = 0; x < sn.Width(); ++x)
                image.setPixel(x, y, source.At(sn.Left + x, sn.Top + y) | 0xFF000000);
        return CheckedImage(
            CheckedImage(image.mirrored(flipX, flipY), image.size())
                .scaled(dn.Width(), dn.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
            QSize(dn.Width(), dn.Height()));
    }

    // The source of a transfer as an image for the painter.
    QImage SourceImage(const TBlitSource& blit, const TRect& src, QImage::Format format) const
    {
        const TRect sn = src.Normalized();
        const TSource source = SourceOf(blit, sn);
        QImage image(std::max(sn.Width(), 1), std::max(sn.Height(), 1), format);
        image.fill(0);
        for (int32_t y = sn.Top; y < sn.Bottom; ++y)
            for (int32_t x = sn.Left; x < sn.Right; ++x)
                if (source.Contains(x, y))
                    image.setPixel(x - sn.Left, y - sn.Top, source.HasAlpha ? source.At(x, y) : source.At(x, y) | 0xFF000000);
        return image;
    }

    void PainterImage(const TRect& logicalDest, const TRect& src, QImage image, QPainter::CompositionMode mode,
                      double opacity = 1)
    {
        const TRect d = Canvas.LPtoDP(logicalDest);
        image = CheckedImage(
            image.mirrored((d.Width() < 0) != (src.Width() < 0), (d.Height() < 0) != (src.Height() < 0)),
            image.size());
        const TRect dn = d.Normalized();
        WithPainter([&](QPainter& painter) {
            painter.setCompositionMode(mode);
            painter.setOpacity(opacity);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, State().StretchBltMode == HALFTONE);
            painter.drawImage(QRectF(dn.Left, dn.Top, dn.Width(), dn.Height()), image);
        });
    }

    // A copied pixel: the source's fourth byte when it has one, else 0 as
    // the platform's conversions to 32 bits give.
    uint32_t Copied(uint32_t s, bool hasAlpha) const
    {
        return OpaqueImage ? s | 0xFF000000 : hasAlpha ? s : s & kRgb;
    }

    // Destination columns Left..Right-1 taking source columns from SourceX
    // on, Delta (1, -1 or 0) apart.
    struct TColumnRun {
        int32_t Left, Right, SourceX, Delta;
    };

    // The columns of a map that have a source pixel, as runs.
    static std::vector<TColumnRun> ColumnRuns(const TBlitMap& map)
    {
        std::vector<TColumnRun> runs;
        const TRect& from = map.Source.Area;
        if (map.Dest.Width() == map.Src.Width()) {
            // One run: the columns whose source column lies in the source.
            const int32_t delta = map.FlipX ? -1 : 1, first = map.SourceX(map.Shown.Left);
            const auto columnOf = [&](int32_t sx) { return map.Shown.Left + delta * (sx - first); };
            const int32_t left =
                std::max(map.Shown.Left, delta > 0 ? columnOf(from.Left) : columnOf(from.Right - 1));
            const int32_t right =
                std::min(map.Shown.Right, (delta > 0 ? columnOf(from.Right - 1) : columnOf(from.Left)) + 1);
            if (left < right)
                runs.push_back({left, right, map.SourceX(left), delta});
            return runs;
        }
        int32_t last = 0;
        for (int32_t x = map.Shown.Left; x < map.Shown.Right; ++x) {
            const int32_t sx = map.SourceX(x);
            if (sx < from.Left || sx >= from.Right)
                continue;
            TColumnRun* run = runs.empty() || runs.back().Right != x ? nullptr : &runs.back();
            const bool single = run && run->Right - run->Left == 1;
            if (run && (single ? std::abs(sx - last) <= 1 : sx - last == run->Delta)) {
                run->Delta = sx - last;
                ++run->Right;
            } else
                runs.push_back({x, x + 1, sx, 0});
            last = sx;
        }
        return runs;
    }

    // A copy of whole source pixels (what ForEachBlitPixel does pixel by
    // pixel with Copied), as runs of source columns copied forward, backward
    // or repeated: plain copies, mirror images and stretches by a pixel or
    // two cost little more than a copy of the rows.
    void CopyRuns(const TRect& logicalDest, const TBlitSource& blit, const TRect& src)
    {
        const std::optional<TBlitMap> map = MapBlit(logicalDest, blit, src);
        if (!map)
            return;
        const TSource& source = map->Source;
        const TRect& from = source.Area;
        // Copied(), as a mask and the bits set.
        const uint32_t keep = OpaqueImage || source.HasAlpha ? ~0u : kRgb, set = OpaqueImage ? 0xFF000000 : 0;
        const auto copied = [keep, set](uint32_t p) { return (p & keep) | set; };
        const std::vector<TColumnRun> runs = ColumnRuns(*map);
        const TPixels pixels = Pixels();
        for (const TRect& r : map->Area.Rects())
            for (int32_t y = r.Top; y < r.Bottom; ++y) {
                const int32_t sy = map->SourceY(y);
                if (sy < from.Top || sy >= from.Bottom)
                    continue;
                const uint32_t* sourceRow = source.Bits + (sy - from.Top) * source.Stride - from.Left;
                uint32_t* row = pixels.Row(y);
                for (const TColumnRun& run : runs) {
                    const int32_t left = std::max(run.Left, r.Left), right = std::min(run.Right, r.Right);
                    if (left >= right)
                        continue;
                    const uint32_t* s = sourceRow + run.SourceX + run.Delta * (left - run.Left);
                    const auto backward = std::reverse_iterator(s + 1);
                    if (run.Delta == 0)
                        std::fill(row + left, row + right, copied(*s));
                    else if (keep != ~0u || set != 0)
                        run.Delta == 1 ? std::transform(s, s + (right - left), row + left, copied)
                                       : std::transform(backward, backward + (right - left), row + left, copied);
                    else if (run.Delta == 1)
                        std::memmove(row + left, s, size_t(right - left) * sizeof(uint32_t));
                    else
                        std::copy(backward, backward + (right - left), row + left);
                }
            }
    }

    void StretchBlt(const TRect& dest, const TBlitSource& blit, const TRect& src, uint32_t rop)
    {
        const uint8_t code = Rop3Code(rop);
        if (!Image) {
            PainterImage(dest, src, SourceImage(blit, src, QImage::Format_RGB32), CompositionOfRop3(code));
            return;
        }
        if (code == 0xCC && !Smooths(src.Normalized(), Canvas.LPtoDP(dest).Normalized())) {
            CopyRuns(dest, blit, src);
            return;
        }
        const TBrushSampler brush(Canvas.GetBrush()->GetData(), State());
        const bool pattern = UsesPattern(code);
        ForEachBlitPixel(dest, blit, src, [&](uint32_t& d, int32_t x, int32_t y, uint32_t s, bool hasAlpha) {
            if (code == 0xCC) {
                d = Copied(s, hasAlpha);
                return;
            }
            uint32_t p = 0;
            if (pattern && !brush.At(x, y, p))
                p = 0;
            d = Stored(Rop3(code, p, s & kRgb, d & kRgb), 0);
        });
    }

    void TransparentBlt(const TRect& dest, const TBlitSource& blit, const TRect& src, TColor transparent)
    {
        const uint32_t key = PixelOf(transparent);
        if (Image) {
            ForEachBlitPixel(dest, blit, src, [&](uint32_t& d, int32_t, int32_t, uint32_t s, bool hasAlpha) {
                if ((s & kRgb) != key)
                    d = Copied(s, hasAlpha);
            });
            return;
        }
        QImage image = SourceImage(blit, src, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, (image.pixel(x, y) & kRgb) == key ? 0 : image.pixel(x, y) | 0xFF000000);
        PainterImage(dest, src, image, QPainter::CompositionMode_SourceOver);
    }

    void AlphaBlend(const TRect& dest, const TBlitSource& blit, const TRect& src, const TBlendFunction& blend)
    {
        const uint32_t sca = blend.SourceConstantAlpha;
        const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
        if (!Image) {
            PainterImage(dest, src,
                         SourceImage(blit, src, perPixel ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32),
                         QPainter::CompositionMode_SourceOver, sca / 255.0);
            return;
        }
        ForEachBlitPixel(dest, blit, src, [&](uint32_t& d, int32_t, int32_t, uint32_t s, bool hasAlpha) {
            if (!hasAlpha)
                s |= 0xFF000000;
            uint32_t result = 0;
            if (!perPixel) {
                for (int shift = 0; shift < 32; shift += 8)
                    result |= (Mul255((s >> shift) & 0xFF, sca) + Mul255((d >> shift) & 0xFF, 255 - sca)) << shift;
            } else {
                const uint32_t alpha = Mul255(s >> 24, sca);
                for (int shift = 0; shift < 32; shift += 8)
                    result |= std::min<uint32_t>(255, Mul255((s >> shift) & 0xFF, sca) +
                                                          Mul255((d >> shift) & 0xFF, 255 - alpha))
                              << shift;
            }
            d = OpaqueImage ? result | 0xFF000000 : result;
        });
    }

    // --- Gradients

    // Channel values c0 + (c1 - c0) * i / (n - 1) (the division truncating)
    // for i = from.., as their top bytes, carried from pixel to pixel.
    class TGradientChannel {
    public:
        TGradientChannel(uint16_t c0, uint16_t c1, int64_t from, int64_t n)
            : FStart(c0), FSign(c1 < c0 ? -1 : 1), FDelta(std::abs(int64_t(c1) - c0)), FDivisor(std::max<int64_t>(n - 1, 1))
        {
            if (n <= 1)
                FDelta = 0;
            FQuotient = FDelta * from / FDivisor;
            FRest = FDelta * from % FDivisor;
        }
        uint32_t Next()
        {
            const uint32_t value = uint32_t((FStart + FSign * FQuotient) >> 8) & 0xFF;
            FQuotient += FDelta / FDivisor;
            FRest += FDelta % FDivisor;
            if (FRest >= FDivisor) {
                FRest -= FDivisor;
                ++FQuotient;
            }
            return value;
        }

    private:
        int64_t FStart, FSign, FDelta, FDivisor, FQuotient = 0, FRest = 0;
    };

    void Gradient(const std::vector<TTriVertex>& vertices, const std::vector<TGradientRect>& rects, uint32_t mode)
    {
        const bool horizontal = mode == GRADIENT_FILL_RECT_H;
        for (const TGradientRect& g : rects) {
            TTriVertex v0 = vertices[g.UpperLeft], v1 = vertices[g.LowerRight];
            TPoint p0 = Canvas.LPtoDP(TPoint{v0.x, v0.y}), p1 = Canvas.LPtoDP(TPoint{v1.x, v1.y});
            if (horizontal ? p0.X > p1.X : p0.Y > p1.Y) {
                std::swap(v0, v1);
                std::swap(p0, p1);
            }
            const TRect r = TRect{p0.X, p0.Y, p1.X, p1.Y}.Normalized();
            TRect shown;
            if (!IntersectRect(shown, r, VisibleRegion().Bounds()))
                continue;
            const int32_t n = horizontal ? r.Width() : r.Height();
            const int32_t from = horizontal ? shown.Left - r.Left : shown.Top - r.Top;
            const int32_t to = horizontal ? shown.Right - r.Left : shown.Bottom - r.Top;
            std::vector<uint32_t> stripe;
            stripe.reserve(size_t(to - from));
            TGradientChannel alpha(v0.Alpha, v1.Alpha, from, n), red(v0.Red, v1.Red, from, n),
                green(v0.Green, v1.Green, from, n), blue(v0.Blue, v1.Blue, from, n);
            for (int32_t i = from; i < to; ++i)
                stripe.push_back(alpha.Next() << 24 | red.Next() << 16 | green.Next() << 8 | blue.Next());
            if (Image)
                RasterGradient(shown, stripe, horizontal);
            else {
                QImage image(horizontal ? int(stripe.size()) : 1, horizontal ? 1 : int(stripe.size()), QImage::Format_RGB32);
                for (size_t i = 0; i < stripe.size(); ++i)
                    image.setPixel(horizontal ? int(i) : 0, horizontal ? 0 : int(i), stripe[i] | 0xFF000000);
                WithPainter([&](QPainter& painter) {
                    painter.drawImage(QRectF(shown.Left, shown.Top, shown.Width(), shown.Height()), image);
                });
            }
        }
    }

    void RasterGradient(const TRect& r, const std::vector<uint32_t>& stripe, bool horizontal)
    {
        const TRegion area = TRegion::Combine(TRegion(r), VisibleRegion(), RGN_AND);
        const TPixels pixels = Pixels();
        const uint32_t set = OpaqueImage ? 0xFF000000 : 0;
        for (const TRect& part : area.Rects())
            for (int32_t y = part.Top; y < part.Bottom; ++y) {
                uint32_t* row = pixels.Row(y);
                if (horizontal)
                    std::transform(stripe.begin() + (part.Left - r.Left), stripe.begin() + (part.Right - r.Left),
                                   row + part.Left, [set](uint32_t c) { return c | set; });
                else
                    std::fill(row + part.Left, row + part.Right, stripe[size_t(y - r.Top)] | set);
            }
    }

    // --- Pixels

    bool VisiblePixel(const TPoint& p)
    {
        return Image && VisibleRegion().Contains(p.X, p.Y);
    }

    // The 4-connected area from the seed whose pixels match, within the
    // visible region, as spans.
    TRegion FloodArea(const TPoint& seed, uint32_t color, bool surface)
    {
        const TRegion& visible = VisibleRegion();
        const TRect bounds = visible.Bounds();
        const TPixels pixels = Pixels();
        std::vector<bool> seen(size_t(bounds.Width()) * size_t(bounds.Height()), false);
        const auto index = [&](int32_t x, int32_t y) {
            return size_t(y - bounds.Top) * size_t(bounds.Width()) + size_t(x - bounds.Left);
        };
        const auto matches = [&](int32_t x, int32_t y) {
            return visible.Contains(x, y) && !seen[index(x, y)] &&
                   ((pixels.At(x, y) & kRgb) == color) == surface;
        };
        std::vector<TRegion::TSpan> spans;
        std::vector<TPoint> seeds{seed};
        while (!seeds.empty()) {
            const TPoint p = seeds.back();
            seeds.pop_back();
            if (!matches(p.X, p.Y))
                continue;
            int32_t x1 = p.X, x2 = p.X + 1;
            while (matches(x1 - 1, p.Y))
                --x1;
            while (matches(x2, p.Y))
                ++x2;
            for (int32_t x = x1; x < x2; ++x)
                seen[index(x, p.Y)] = true;
            spans.push_back({p.Y, x1, x2});
            for (const int32_t y : {p.Y - 1, p.Y + 1})
                for (int32_t x = x1; x < x2; ++x)
                    if (matches(x, y) && (x == x1 || !matches(x - 1, y)))
                        seeds.push_back({x, y});
        }
        std::sort(spans.begin(), spans.end(),
                  [](const TRegion::TSpan& a, const TRegion::TSpan& b) { return std::tie(a.Y, a.X1) < std::tie(b.Y, b.X1); });
        return TRegion::FromSpans(spans);
    }

    bool FloodFill(int32_t x, int32_t y, TColor color, int32_t fillType)
    {
        const TPoint p = Canvas.LPtoDP(TPoint{x, y});
        if (!VisiblePixel(p))
            return false;
        const uint32_t key = PixelOf(color);
        const bool surface = fillType == FLOODFILLSURFACE;
        if (((Pixels().At(p.X, p.Y) & kRgb) == key) != surface)
            return false;
        PaintRegion(FloodArea(p, key, surface), TBrushSampler(Canvas.GetBrush()->GetData(), State()), 0xF0);
        return true;
    }
};

// ---------------------------------------------------------------------------

namespace {

TDeviceCaps ImageCaps(const QImage* image)
{
    if (!image)
        throw EInvalidGraphicOperation(QStringLiteral("TPainterCanvas: imagem ausente"));
    TDeviceCaps caps;
    caps.HorzRes = image->width();
    caps.VertRes = image->height();
    const auto ppi = [](int dotsPerMeter) { return dotsPerMeter > 0 ? int32_t(std::lround(dotsPerMeter * 0.0254)) : 96; };
    caps.LogPixelsX = ppi(image->dotsPerMeterX());
    caps.LogPixelsY = ppi(image->dotsPerMeterY());
    return caps;
}

} // namespace

TPainterCanvas::TPainterCanvas(QImage* image) : TPainterCanvas(image, ImageCaps(image)) {}

TPainterCanvas::TPainterCanvas(QImage* image, const TDeviceCaps& caps)
    : TCanvas(caps), FImpl(std::make_unique<TImpl>(*this))
{
    FImpl->SetImage(image);
}

TPainterCanvas::TPainterCanvas(QPainter* painter, const TDeviceCaps& caps)
    : TCanvas(caps), FImpl(std::make_unique<TImpl>(*this))
{
    if (!painter || !painter->isActive())
        throw EInvalidGraphicOperation(QStringLiteral("TPainterCanvas: o pintor não está ativo"));
    FImpl->Painter = painter;
    FImpl->BaseTransform = painter->transform();
    FImpl->BaseHints = painter->renderHints() & ~QPainter::Antialiasing;
}

TPainterCanvas::~TPainterCanvas() = default;

void TPainterCanvas::SetImage(QImage* image)
{
    FImpl->SetImage(image);
    FImpl->Painter = nullptr;
    TDeviceCaps caps = DeviceCaps();
    caps.HorzRes = image->width();
    caps.VertRes = image->height();
    SetDeviceCaps(caps);
}

QImage* TPainterCanvas::Image() const
{
    return FImpl->Image;
}

TDib TPainterCanvas::CopyToDib(const TRect& deviceRect) const
{
    if (!FImpl->Image)
        return TCanvas::CopyToDib(deviceRect);
    const TRect r = deviceRect.Normalized();
    TDib dib(r.Width(), r.Height(), 32);
    const QImage& image = *FImpl->Image;
    for (int32_t y = 0; y < r.Height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(dib.ScanLine(y));
        for (int32_t x = 0; x < r.Width(); ++x)
            if (image.rect().contains(r.Left + x, r.Top + y))
                row[x] = reinterpret_cast<const uint32_t*>(image.constScanLine(r.Top + y))[r.Left + x];
    }
    return dib;
}

void TPainterCanvas::StateChanged(TCanvasChange change)
{
    if (change == TCanvasChange::ccClip)
        FImpl->Invalidate();
    else if (change == TCanvasChange::ccPenPos)
        FImpl->LineEnd.reset();
}

void TPainterCanvas::DoSaveDC() {}

void TPainterCanvas::DoRestoreDC(int32_t)
{
    FImpl->Invalidate();
    FImpl->LineEnd.reset();
}

void TPainterCanvas::DoLineTo(int32_t x, int32_t y)
{
    const TPoint from = State().PenPos;
    const TPolygonF line{Rounded(LPtoDPF({double(from.X), double(from.Y)})), Rounded(LPtoDPF({double(x), double(y)}))};
    const TPenGeometry pen = FImpl->Pen();
    if (FImpl->Image && pen.Thin && !pen.Null) {
        // A styled line goes on where the previous one ended.
        if (FImpl->LineEnd != from)
            FImpl->LinePhase = 0;
        FImpl->ThinPolyline({IntPoint(line[0]), IntPoint(line[1])}, false, pen, FImpl->LinePhase);
        FImpl->LineEnd = TPoint{x, y};
        return;
    }
    FImpl->Path({line}, false, nullptr, ALTERNATE);
}

void TPainterCanvas::DoPolyline(const std::vector<TPoint>& points)
{
    FImpl->Path({FImpl->DevicePolygon(points)}, false, nullptr, ALTERNATE);
}

void TPainterCanvas::DoPolyBezier(const std::vector<TPoint>& points)
{
    const TPolygonF device = FImpl->DevicePolygon(points);
    QPainterPath path(QPointF(device[0].X, device[0].Y));
    for (size_t i = 1; i + 2 < device.size(); i += 3)
        path.cubicTo(device[i].X, device[i].Y, device[i + 1].X, device[i + 1].Y, device[i + 2].X, device[i + 2].Y);
    std::vector<TPolygonF> polylines;
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        TPolygonF polyline;
        for (const QPointF& p : polygon)
            polyline.push_back(Rounded({p.x(), p.y()}));
        polylines.push_back(std::move(polyline));
    }
    FImpl->Path(polylines, false, nullptr, ALTERNATE);
}

void TPainterCanvas::DoPolygon(const std::vector<TPoint>& points)
{
    FImpl->Path({FImpl->DevicePolygon(points)}, true, &GetBrush()->GetData(), State().PolyFillMode);
}

void TPainterCanvas::DoPolyPolygon(const std::vector<std::vector<TPoint>>& polygons)
{
    std::vector<TPolygonF> device;
    device.reserve(polygons.size());
    for (const auto& polygon : polygons)
        device.push_back(FImpl->DevicePolygon(polygon));
    FImpl->Path(device, true, &GetBrush()->GetData(), State().PolyFillMode);
}

void TPainterCanvas::DoRectangle(const TRect& rect)
{
    FImpl->Box({TBoxShape::TKind::Rectangle, {}, {}, {}, {}}, rect, &GetBrush()->GetData());
}

void TPainterCanvas::DoEllipse(const TRect& rect)
{
    FImpl->Box({TBoxShape::TKind::Ellipse, {}, {}, {}, {}}, rect, &GetBrush()->GetData());
}

void TPainterCanvas::DoRoundRect(const TRect& rect, int32_t ellipseWidth, int32_t ellipseHeight)
{
    const TXForm m = LogicalToDevice();
    const auto size = [](double v) { return int32_t(std::lround(std::min(std::abs(v), 1e9))); };
    const TSize corner{size(ellipseWidth * double(m.eM11)), size(ellipseHeight * double(m.eM22))};
    FImpl->Box({TBoxShape::TKind::RoundRect, {}, corner, {}, {}}, rect, &GetBrush()->GetData());
}

void TPainterCanvas::DoArc(TArcKind kind, const TRect& rect, const TPoint& start, const TPoint& end)
{
    FImpl->Box(FImpl->ArcShape(kind, start, end), rect, kind == TArcKind::Arc ? nullptr : &GetBrush()->GetData());
}

void TPainterCanvas::DoPatBlt(const TRect& rect, uint32_t rop, const TBrushData& brush)
{
    FImpl->Fill(LogicalRectRegion(rect), rop, brush);
}

void TPainterCanvas::DoFillRgn(const TRegion& region, uint32_t rop, const TBrushData& brush)
{
    FImpl->Fill(LogicalToDeviceRegion(region), rop, brush);
}

void TPainterCanvas::DoGradientFill(const std::vector<TTriVertex>& vertices, const std::vector<TGradientRect>& rects,
                                    uint32_t mode)
{
    FImpl->Gradient(vertices, rects, mode);
}

bool TPainterCanvas::DoFloodFill(int32_t x, int32_t y, TColor color, int32_t fillType)
{
    return FImpl->FloodFill(x, y, color, fillType);
}

TColor TPainterCanvas::DoGetPixel(int32_t x, int32_t y)
{
    const TPoint p = LPtoDP(TPoint{x, y});
    if (!FImpl->VisiblePixel(p))
        return CLR_INVALID;
    return ColorOf(reinterpret_cast<const uint32_t*>(FImpl->Image->constScanLine(p.Y))[p.X]);
}

void TPainterCanvas::DoSetPixel(int32_t x, int32_t y, TColor color)
{
    const TPoint p = LPtoDP(TPoint{x, y});
    if (FImpl->Image) {
        if (FImpl->VisiblePixel(p))
            FImpl->Pixels().At(p.X, p.Y) = FImpl->Stored(PixelOf(color), 0);
        return;
    }
    FImpl->WithPainter([&](QPainter& painter) { painter.fillRect(QRect(p.X, p.Y, 1, 1), QColorOf(PixelOf(color))); });
}

void TPainterCanvas::DoStretchBlt(const TRect& dest, const TBlitSource& source, const TRect& src, uint32_t rop)
{
    FImpl->StretchBlt(dest, source, src, rop);
}

void TPainterCanvas::DoTransparentBlt(const TRect& dest, const TBlitSource& source, const TRect& src,
                                      TColor transparent)
{
    FImpl->TransparentBlt(dest, source, src, transparent);
}

void TPainterCanvas::DoAlphaBlend(const TRect& dest, const TBlitSource& source, const TRect& src,
                                  const TBlendFunction& blend)
{
    FImpl->AlphaBlend(dest, source, src, blend);
}

void TPainterCanvas::DoExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, const QString& text,
                                  const std::vector<int32_t>& dx)
{
    FImpl->Text(x, y, options, rect, text, dx);
}
