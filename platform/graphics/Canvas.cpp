/*
 * Implements the drawing objects (font, pen, brush), the device-independent half of a canvas, and
 * the classic edges and frame controls drawn with it. A drawing call checks its arguments, offers
 * its figure to an open path, and otherwise goes through Paint, which announces the change,
 * selects the objects needed and runs a Do... primitive. Font, pen and brush report changes
 * through OnChange, which the canvas turns into state such as the text colour and the raster
 * operation. Drawing coordinates are logical and pass through LPtoDPF, while clip regions and path
 * figures are kept in device units.
 */
#include "platform/graphics/Canvas.h"

#include "platform/graphics/Dib.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

// Multiplies in 64 bits and rounds to the nearest whole number, halves away from zero: half the
// divisor is added to the magnitude and the sign is put back afterwards. MulDiv(-13, 72, 96) forms
// -936, then (936 + 48) / 96 = 10, so the result is -10. A zero denominator and a result outside
// 32 bits both give -1, which a caller cannot tell from a true -1.
int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator)
{
    if (denominator == 0)
        return -1;
    const int64_t product = int64_t(number) * numerator;
    const int64_t half = std::abs(int64_t(denominator)) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const int64_t magnitude = (std::abs(product) + half) / std::abs(int64_t(denominator));
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min())
        return -1;
    return static_cast<int32_t>(result);
}

// ---------------------------------------------------------------------------
// Drawing objects

VELMIRA_CLASS_INFO(TGraphicsObject, table)
{
    table.Property("OnChange", &TGraphicsObject::OnChange, &TGraphicsObject::OnChange);
}

void TGraphicsObject::Changed()
{
    if (OnChange)
        OnChange(this);
}

namespace {

// Sizes and heights have opposite signs. Negated wide: a height from a
// metafile's font record may be the least whole number, which has no
// positive twin.
int32_t NegatedMulDiv(int32_t number, int32_t numerator, int32_t denominator)
{
    return SaturatedInt32(-int64_t(MulDiv(number, numerator, denominator)));
}

} // namespace

VELMIRA_CLASS_INFO(TFont, table)
{
    table.Property("Charset", &TFont::GetCharset, &TFont::SetCharset);
    table.Property("Color", &TFont::GetColor, &TFont::SetColor).TypeName("TColor");
    table.Property("Height", &TFont::GetHeight, &TFont::SetHeight);
    table.Property("Name", &TFont::GetName, &TFont::SetName);
    table.Property("Orientation", &TFont::GetOrientation, &TFont::SetOrientation).Default(0);
    table.Property("Pitch", &TFont::GetPitch, &TFont::SetPitch).Default(fpDefault);
    // Size is worked out from Height and the resolution, so Height alone carries the value.
    table.Property("Size", &TFont::GetSize, &TFont::SetSize).Stored(false);
    table.Property("Style", &TFont::GetStyle, &TFont::SetStyle);
}

void TFont::Assign(TPersistent* source)
{
    const auto* font = dynamic_cast<const TFont*>(source);
    if (!font) {
        inherited::Assign(source);
        return;
    }
    // The font keeps its own resolution and takes the point size, as the
    // platform's font does, so a copy made for another device keeps its size.
    TFontData data = font->FData;
    data.PixelsPerInch = FData.PixelsPerInch;
    // The source's point size becomes a height at this font's resolution: -16 at 96 pixels per
    // inch is size 12, which is -24 at 144. At equal resolutions the height is copied as it is,
    // because a trip through whole points could change it: -14 at 96 gives size 11, and that gives
    // -15.
    if (font->FData.PixelsPerInch != FData.PixelsPerInch)
        data.Height = NegatedMulDiv(font->GetSize(), FData.PixelsPerInch, 72);
    SetData(data);
}

// Drops the cached engine font when the data differs, so that the next call of Instance asks for
// one that matches. Equal data keeps it.
void TFont::SetData(const TFontData& value)
{
    if (!(value == FData))
        FInstance.reset();
    Store(FData, value);
}

// A negative height gives a positive size and the other way round: 16 at 96 pixels per inch is
// size -12.
int32_t TFont::GetSize() const
{
    return NegatedMulDiv(FData.Height, 72, FData.PixelsPerInch);
}

void TFont::SetSize(int32_t value)
{
    SetHeight(NegatedMulDiv(value, FData.PixelsPerInch, 72));
}

// The resolution is a divisor in GetSize, so zero and negative values are refused. The height is
// not rescaled here, so the point size that GetSize reports changes with the resolution.
void TFont::SetPixelsPerInch(int32_t value)
{
    if (value <= 0)
        throw EArgumentException(QStringLiteral("TFont.SetPixelsPerInch: resolução inválida %1").arg(value));
    Set(&TFontData::PixelsPerInch, value);
}

TLogFont TFont::GetLogFont() const
{
    TLogFont logFont;
    logFont.FaceName = FData.Name;
    logFont.Height = FData.Height;
    logFont.Weight = FData.Style.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    logFont.Italic = FData.Style.Contains(fsItalic);
    logFont.Underline = FData.Style.Contains(fsUnderline);
    logFont.StrikeOut = FData.Style.Contains(fsStrikeOut);
    logFont.Escapement = FData.Orientation;
    logFont.CharSet = FData.Charset;
    logFont.PixelsPerInch = FData.PixelsPerInch;
    return logFont;
}

// Asks the font engine on first use and keeps the answer until SetData drops it, so that measuring
// many short texts does not repeat the lookup.
const std::shared_ptr<const TFontInstance>& TFont::Instance() const
{
    if (!FInstance)
        FInstance = TFontEngine::Font(GetLogFont());
    return FInstance;
}

// The table is indexed by the ordinal of the pen mode, so its order must follow TPenMode. A value
// past the end is held to the last entry.
int32_t PenModeToROP2(TPenMode mode)
{
    static constexpr int32_t kModes[] = {R2_BLACK,      R2_WHITE,       R2_NOP,        R2_NOT,
                                         R2_COPYPEN,    R2_NOTCOPYPEN,  R2_MERGEPENNOT, R2_MASKPENNOT,
                                         R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,   R2_NOTMERGEPEN,
                                         R2_MASKPEN,    R2_NOTMASKPEN,  R2_XORPEN,     R2_NOTXORPEN};
    return kModes[std::min<size_t>(mode, std::size(kModes) - 1)];
}

VELMIRA_CLASS_INFO(TPen, table)
{
    table.Property("Color", &TPen::GetColor, &TPen::SetColor).TypeName("TColor").Default(clBlack);
    table.Property("Mode", &TPen::GetMode, &TPen::SetMode).Default(pmCopy);
    table.Property("Style", &TPen::GetStyle, &TPen::SetStyle).Default(psSolid);
    table.Property("Width", &TPen::GetWidth, &TPen::SetWidth).Default(1);
}

void TPen::Assign(TPersistent* source)
{
    if (const auto* pen = dynamic_cast<const TPen*>(source))
        SetData(pen->FData);
    else
        inherited::Assign(source);
}

void TPen::SetData(const TPenData& value)
{
    Store(FData, value);
}

// A negative width is ignored without an error and the old one stays; zero is accepted.
void TPen::SetWidth(int32_t value)
{
    if (value >= 0)
        Set(&TPenData::Width, value);
}

// Translates pen data by table lookup, each index held inside its table, so the tables must keep
// the order of the enumerations. Cap and join flags are added for a geometric pen only; a plain
// one carries just its style, width and RGB colour.
TLogPen TPen::LogPenOf(const TPenData& data)
{
    static constexpr uint32_t kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL,
                                           PS_INSIDEFRAME};
    static constexpr uint32_t kCaps[] = {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT};
    static constexpr uint32_t kJoins[] = {PS_JOIN_ROUND, PS_JOIN_BEVEL, PS_JOIN_MITER};
    TLogPen pen{kStyles[std::min<size_t>(data.Style, std::size(kStyles) - 1)], data.Width, ColorToRGB(data.Color)};
    if (data.Geometric)
        pen.Style |= PS_GEOMETRIC | kCaps[std::min<size_t>(data.EndCap, 2)] | kJoins[std::min<size_t>(data.Join, 2)];
    return pen;
}

VELMIRA_CLASS_INFO(TBrush, table)
{
    table.Property("Color", &TBrush::GetColor, &TBrush::SetColor).TypeName("TColor").Default(clWhite);
    table.Property("Style", &TBrush::GetStyle, &TBrush::SetStyle).Default(bsSolid);
}

void TBrush::Assign(TPersistent* source)
{
    if (const auto* brush = dynamic_cast<const TBrush*>(source))
        SetData(brush->FData);
    else
        inherited::Assign(source);
}

void TBrush::SetData(const TBrushData& value)
{
    Store(FData, value);
}

void TBrush::SetColor(TColor value)
{
    TBrushData data = FData;
    data.Color = value;
    // A clear brush paints nothing, so giving it a colour also makes it solid; otherwise the
    // colour would not show. Other styles stay as they are.
    if (data.Style == bsClear)
        data.Style = bsSolid;
    SetData(data);
}

// Null takes the pattern away and clears the monochrome mark with it. The mark counts in
// LogBrushOf only for a pattern of 1 bit per pixel, which then becomes a BS_PATTERN brush, the
// kind that takes its two colours from the text and background colours of the target.
void TBrush::SetMonochromePattern(const std::shared_ptr<const TDib>& value)
{
    TBrushData data = FData;
    data.Pattern = value;
    data.Monochrome = value != nullptr;
    SetData(data);
}

// A pattern comes before the style, so a clear or hatched brush that has one still gives a pattern
// brush. Hatches are numbered from the first hatched style: bsHorizontal gives 0, the style after
// it 1.
TLogBrush TBrush::LogBrushOf(const TBrushData& data)
{
    TLogBrush brush{BS_SOLID, ColorToRGB(data.Color), 0, nullptr};
    if (data.Pattern) {
        brush.Style = data.Monochrome && data.Pattern->BitCount() == 1 ? BS_PATTERN : BS_DIBPATTERNPT;
        brush.Pattern = data.Pattern;
    } else if (data.Style == bsClear)
        brush.Style = BS_NULL;
    else if (data.Style >= bsHorizontal) {
        brush.Style = BS_HATCHED;
        brush.Hatch = data.Style - bsHorizontal;
    }
    return brush;
}

// Multiplies the matrices so that a acts first and b second, in the row-vector form that LPtoDPF
// uses. The order matters: a move by (10, 0) followed by a doubling takes the origin to (20, 0),
// while the doubling followed by the move takes it to (10, 0).
TXForm CombineTransform(const TXForm& a, const TXForm& b)
{
    return {a.eM11 * b.eM11 + a.eM12 * b.eM21,         a.eM11 * b.eM12 + a.eM12 * b.eM22,
            a.eM21 * b.eM11 + a.eM22 * b.eM21,         a.eM21 * b.eM12 + a.eM22 * b.eM22,
            a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
}

namespace {

// Gives the top of a bar, counted down from the top of the text cell, and its height. The font's
// position counts up from the baseline and marks the middle of the bar: with an ascent of 15, a
// scaled position of -2 and a scaled thickness of 2, the top is 15 + 2 - 1 = 16. The height is at
// least 1, so that the bar does not vanish in small fonts.
TTextBar TextBar(const TFontInstance& font, int32_t position, int32_t thickness)
{
    const int32_t height = std::max(1, font.Scale(thickness));
    return {font.TextMetric().tmAscent - font.Scale(position) - height / 2, height};
}

} // namespace

TTextBar UnderlineBar(const TFontInstance& font)
{
    return TextBar(font, font.Face().Metrics().UnderlinePosition, font.Face().Metrics().UnderlineThickness);
}

TTextBar StrikeOutBar(const TFontInstance& font)
{
    return TextBar(font, font.Face().Metrics().StrikeoutPosition, font.Face().Metrics().StrikeoutSize);
}

// ---------------------------------------------------------------------------
// TCanvas

VELMIRA_CLASS_INFO(TCanvas, table) {}

namespace {

// The focus rectangle's pattern: a one-pixel checkerboard, white where the
// frame is inverted.
std::shared_ptr<const TDib> HalftonePattern()
{
    // Built once, at first use, and shared by later callers through a pointer to const. Palette
    // entry 1 is white and goes to the pixels whose coordinates add up to an even number.
    static const std::shared_ptr<const TDib> pattern = [] {
        auto dib = std::make_shared<TDib>(8, 8, 1);
        dib->SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                dib->SetRawPixel(x, y, (x + y) % 2 == 0 ? 1 : 0);
        return std::shared_ptr<const TDib>(std::move(dib));
    }();
    return pattern;
}

// A font that names no break character (0) breaks at the space.
bool IsBreak(QChar c, char16_t breakChar)
{
    return c.unicode() == (breakChar ? breakChar : u' ');
}

// The one-unit frame inside a rectangle as non-overlapping strips.
std::vector<TRect> FrameSides(const TRect& rect)
{
    // The side strips run between the top and bottom ones, so no pixel is covered twice; under an
    // inverting operation such a pixel would go back to what it was. (0, 0, 10, 5) gives (0, 0,
    // 10, 1), (0, 1, 1, 4), (0, 4, 10, 5) and (9, 1, 10, 4).
    TRect inner = rect;
    InflateRect(inner, -1, -1);
    std::vector<TRect> sides{{rect.Left, rect.Top, rect.Right, inner.Top}, {rect.Left, inner.Top, inner.Left, inner.Bottom}};
    // In a rectangle one unit high the bottom strip would cover the top one again, and in one that
    // is one unit wide the right strip would cover the left one.
    if (rect.Height() > 1)
        sides.push_back({rect.Left, inner.Bottom, rect.Right, rect.Bottom});
    if (rect.Width() > 1)
        sides.push_back({inner.Right, inner.Top, rect.Right, inner.Bottom});
    // Strips without area are dropped: a frame two units high has no room for sides between its
    // top and bottom.
    std::erase_if(sides, [](const TRect& side) { return side.IsEmpty(); });
    return sides;
}

// C++ division rounds towards zero; this one rounds down, so that tab stops are also found to the
// left of the origin: FloorDiv(-1, 8) is -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) // b > 0
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

TCanvas::TCanvas(const TDeviceCaps& caps)
    : FDeviceCaps(caps), FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>())
{
    // The handlers hold a plain pointer to the canvas. They are set before the objects can be
    // changed from outside, so that each later change reaches the canvas state.
    FFont->OnChange = [this](TObject*) { FontChanged(); };
    FPen->OnChange = [this](TObject*) { PenChanged(); };
    FBrush->OnChange = [this](TObject*) { BrushChanged(); };
    // What selecting the default objects sets; no descendant listens yet.
    FState.TextColor = ColorToRGB(FFont->GetColor());
    FState.BkColor = ColorToRGB(FBrush->GetColor());
    FState.BkMode = OPAQUE;
    FState.ROP2 = PenModeToROP2(FPen->GetMode());
}

TCanvas::~TCanvas() = default;

void TCanvas::Changing()
{
    if (OnChanging)
        OnChanging(this);
}

void TCanvas::Changed()
{
    if (OnChange)
        OnChange(this);
}

// Announces a pen, brush or font when a primitive first needs it after a change. The change
// handlers and RestoreDC clear the object's bit in FSelected; the next Require sets it again and
// calls StateChanged, so ten pen changes in a row cost one ccPen announcement. The bit is set
// before the call, so a nested Require for the same object does nothing.
void TCanvas::Require(uint8_t objects)
{
    const auto select = [&](TRequired object, TCanvasChange change) {
        if ((objects & object) && !(FSelected & object)) {
            FSelected |= object;
            StateChanged(change);
        }
    };
    select(rqPen, TCanvasChange::ccPen);
    select(rqBrush, TCanvasChange::ccBrush);
    select(rqFont, TCanvasChange::ccFont);
}

// The order matters: listeners hear of the change before the pixels are touched, pending objects
// are selected before the primitive uses them, and Changed follows once the primitive has returned
// without throwing. Calls can nest: StretchDraw runs a graphic's Draw inside it, and canvas calls
// made there raise event pairs of their own.
template <class F> void TCanvas::Paint(uint8_t objects, F&& primitive)
{
    Changing();
    Require(objects);
    primitive();
    Changed();
}

// Marks the pen as unselected, so that Require announces it before its next use, and carries its
// mode into the raster operation at once. RestoreDC suppresses the second step, since the saved
// state brings its own value; the brush and font handlers follow the same scheme.
void TCanvas::PenChanged()
{
    FSelected &= ~rqPen;
    if (!FRestoring)
        SetROP2(PenModeToROP2(FPen->GetMode()));
}

void TCanvas::BrushChanged()
{
    FSelected &= ~rqBrush;
    if (FRestoring)
        return;
    // A solid brush makes the background opaque in its own colour. Other brushes make it
    // transparent and set the inverted colour: 0x0000FF becomes 0xFFFF00. The mask removes the top
    // byte, which the inversion fills with ones.
    const bool solid = FBrush->GetStyle() == bsSolid && !FBrush->GetPattern();
    SetBkColor(solid ? FBrush->GetColor() : ~ColorToRGB(FBrush->GetColor()) & 0xFFFFFF);
    SetBkMode(solid ? OPAQUE : TRANSPARENT);
}

void TCanvas::FontChanged()
{
    FSelected &= ~rqFont;
    if (!FRestoring)
        SetTextColor(FFont->GetColor());
}

// --- Lines and shapes

void TCanvas::MoveTo(int32_t x, int32_t y)
{
    // A move breaks off the figure being collected, without closing it.
    if (PathOpen())
        FPath->FigureOpen = false;
    FState.PenPos = {x, y};
    StateChanged(TCanvasChange::ccPenPos);
}

// Inside a path the line is collected in device units and not drawn, unless RecordsPaths says that
// the primitives must run as well. The other drawing calls treat an open path in the same way.
void TCanvas::LineTo(int32_t x, int32_t y)
{
    if (PathOpen()) {
        ExtendFigure({LPtoDPF({double(x), double(y)})});
        if (!RecordsPaths()) {
            FState.PenPos = {x, y};
            return;
        }
    }
    // The pen position moves on after the primitive, which is given just the end point and needs
    // the old position as its start.
    Paint(rqPen, [&] { DoLineTo(x, y); });
    FState.PenPos = {x, y};
}

// Fewer than two points draw nothing. When AddPathFigure returns true the path has taken the
// figure and painting is left out.
void TCanvas::Polyline(const std::vector<TPoint>& points)
{
    if (points.size() >= 2 && !AddPathFigure(points, false))
        Paint(rqPen, [&] { DoPolyline(points); });
}

// Draws from the pen position and leaves it at the last point, whereas Polyline neither uses nor
// moves it. An empty list changes nothing.
void TCanvas::PolylineTo(const std::vector<TPoint>& points)
{
    if (points.empty())
        return;
    if (PathOpen()) {
        std::vector<TPointF> device;
        for (const TPoint& p : points)
            device.push_back(LPtoDPF({double(p.X), double(p.Y)}));
        ExtendFigure(device);
    }
    if (!PathOpen() || RecordsPaths())
        Paint(rqPen, [&] { DoPolylineTo(points); });
    FState.PenPos = points.back();
    StateChanged(TCanvasChange::ccPenPos);
}

// Takes one start point and three more for each curve: 4 or 7 points pass, 5 raise
// EArgumentException.
void TCanvas::PolyBezier(const std::vector<TPoint>& points)
{
    if (points.size() < 4 || (points.size() - 1) % 3 != 0)
        throw EArgumentException(
            QStringLiteral("TCanvas.PolyBezier: %1 pontos; são precisos 3n + 1").arg(points.size()));
    if (PathOpen()) {
        // The control points are mapped before flattening, so the curve is broken into lines in
        // device coordinates. The start point is put in front of the flattened run by hand.
        std::vector<TPointF> device;
        for (const TPoint& p : points)
            device.push_back(LPtoDPF({double(p.X), double(p.Y)}));
        std::vector<TPointF> figure{device.front()};
        const std::vector<TPointF> flat =
            FlattenBeziers(device.front(), std::vector<TPointF>(device.begin() + 1, device.end()));
        figure.insert(figure.end(), flat.begin(), flat.end());
        if (AddDeviceFigure(std::move(figure), false))
            return;
    }
    Paint(rqPen, [&] { DoPolyBezier(points); });
}

// The pen position serves as the start point, so the count must be a multiple of three: three
// points make one curve. An empty list does nothing, not even to the position.
void TCanvas::PolyBezierTo(const std::vector<TPoint>& points)
{
    if (points.empty())
        return;
    if (points.size() % 3 != 0)
        throw EArgumentException(
            QStringLiteral("TCanvas.PolyBezierTo: %1 pontos; são precisos 3n").arg(points.size()));
    if (PathOpen()) {
        std::vector<TPointF> device;
        for (const TPoint& p : points)
            device.push_back(LPtoDPF({double(p.X), double(p.Y)}));
        ExtendFigure(FlattenBeziers(LPtoDPF({double(FState.PenPos.X), double(FState.PenPos.Y)}), device));
    }
    if (!PathOpen() || RecordsPaths())
        Paint(rqPen, [&] { DoPolyBezierTo(points); });
    FState.PenPos = points.back();
    StateChanged(TCanvasChange::ccPenPos);
}

// Reduces the call to DoPolyline by putting the pen position in front of the points. This works
// because PolylineTo moves the position only after the primitive has run; DoPolyBezierTo relies on
// the same order.
void TCanvas::DoPolylineTo(const std::vector<TPoint>& points)
{
    std::vector<TPoint> line{FState.PenPos};
    line.insert(line.end(), points.begin(), points.end());
    DoPolyline(line);
}

void TCanvas::DoPolyBezierTo(const std::vector<TPoint>& points)
{
    std::vector<TPoint> curve{FState.PenPos};
    curve.insert(curve.end(), points.begin(), points.end());
    DoPolyBezier(curve);
}

void TCanvas::Polygon(const std::vector<TPoint>& points)
{
    if (points.size() >= 2 && !AddPathFigure(points, true))
        Paint(rqPen | rqBrush, [&] { DoPolygon(points); });
}

// Cuts the list into polygons by the counts. A polygon of 0 or 1 points is skipped but still uses
// up its points, and points left over after the last count are ignored.
void TCanvas::PolyPolygon(const std::vector<TPoint>& points, const std::vector<int32_t>& counts)
{
    std::vector<std::vector<TPoint>> polygons;
    size_t at = 0;
    for (int32_t count : counts) {
        // Each count is compared with what is left, not added to a sum first, so a huge count
        // cannot overflow. With 7 points and counts of 3 and 5, the second finds 4 left and raises
        // the exception.
        if (count < 0 || size_t(count) > points.size() - at)
            throw EArgumentException(
                QStringLiteral("TCanvas.PolyPolygon: as contagens somam mais que %1 pontos").arg(points.size()));
        if (count >= 2)
            polygons.emplace_back(points.begin() + ptrdiff_t(at), points.begin() + ptrdiff_t(at + size_t(count)));
        at += size_t(count);
    }
    if (polygons.empty())
        return;
    bool collected = false;
    for (const auto& polygon : polygons)
        collected = AddPathFigure(polygon, true);
    // The polygons are painted in one call, not one by one, so that the fill mode can decide what
    // happens where they overlap, such as leaving a hole.
    if (!collected)
        Paint(rqPen | rqBrush, [&] { DoPolyPolygon(polygons); });
}

void TCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!AddPathFigure({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, true))
        Paint(rqPen | rqBrush, [&] { DoRectangle({x1, y1, x2, y2}); });
}

// PathOpen is asked first so that the outline is not computed when there is no path to take it;
// RoundRect does the same.
void TCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!PathOpen() || !AddPathFigure(EllipsePoints({x1, y1, x2, y2}), true))
        Paint(rqPen | rqBrush, [&] { DoEllipse({x1, y1, x2, y2}); });
}

void TCanvas::RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3)
{
    if (!PathOpen() || !AddDeviceFigure(RoundRectFigure({x1, y1, x2, y2}, x3, y3), true))
        Paint(rqPen | rqBrush, [&] { DoRoundRect({x1, y1, x2, y2}, x3, y3); });
}

// Common end of Arc, Chord and Pie. A path gets the direction passed on to ArcFigure, while the
// primitive has none and gets the two radials exchanged instead.
void TCanvas::DrawArc(TArcKind kind, const TRect& box, const TPoint& start, const TPoint& end, bool clockwise)
{
    if (PathOpen()) {
        std::vector<TPointF> figure = ArcFigure(box, start, end, clockwise);
        // A pie adds the centre of its box as the last point, so that closing the figure gives
        // both straight sides; a chord is closed without it and an arc stays open. The halves are
        // summed as double because two large coordinates could overflow 32 bits.
        if (kind == TArcKind::Pie)
            figure.push_back(LPtoDPF({(box.Left + double(box.Right)) / 2, (box.Top + double(box.Bottom)) / 2}));
        if (AddDeviceFigure(std::move(figure), kind != TArcKind::Arc))
            return;
    }
    // The primitives draw counter-clockwise: a clockwise arc is the
    // counter-clockwise one between the same radials taken the other way.
    const TPoint& a = clockwise ? end : start;
    const TPoint& b = clockwise ? start : end;
    Paint(kind == TArcKind::Arc ? rqPen : rqPen | rqBrush, [&] { DoArc(kind, box, a, b); });
}

void TCanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4)
{
    DrawArc(TArcKind::Arc, {x1, y1, x2, y2}, {x3, y3}, {x4, y4}, FState.ArcDirection == AD_CLOCKWISE);
}

void TCanvas::Chord(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4)
{
    DrawArc(TArcKind::Chord, {x1, y1, x2, y2}, {x3, y3}, {x4, y4}, FState.ArcDirection == AD_CLOCKWISE);
}

void TCanvas::Pie(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4)
{
    DrawArc(TArcKind::Pie, {x1, y1, x2, y2}, {x3, y3}, {x4, y4}, FState.ArcDirection == AD_CLOCKWISE);
}

namespace {

// Where an angle arc starts and ends, the box of its circle and the radials
// the counter-clockwise primitive runs between.
struct TAngleArc {
    TPoint Start, End;
    TRect Box;
    TPoint From, To;
    // False for a zero radius or sweep, which leaves just the line to Start.
    bool Arc;
};

// AngleArc and DoAngleArc both take their geometry from here, so path, drawing and pen position
// agree. Angles are degrees counter-clockwise, and the sine is subtracted because y grows
// downwards in the default mapping: centre (100, 100), radius 50 and 90 degrees give (100, 50).
TAngleArc AngleArcGeometry(int32_t x, int32_t y, uint32_t radius, double startAngle, double sweepAngle)
{
    // An infinite or undefined angle would leave the rounding below without a valid result.
    if (!std::isfinite(startAngle) || !std::isfinite(sweepAngle))
        throw EArgumentException(QStringLiteral("TCanvas.AngleArc: ângulo inválido"));
    // The radius is unsigned and may exceed the signed range. Held to a quarter of that range,
    // twice the radius, the width of the box, still fits in 32 bits.
    const double r = std::min<double>(radius, std::numeric_limits<int32_t>::max() / 4);
    const auto at = [&](double degrees) {
        const double t = std::fmod(degrees, 360) * std::numbers::pi / 180;
        return TPoint{SaturatedInt32(std::llround(x + r * std::cos(t))), SaturatedInt32(std::llround(y - r * std::sin(t)))};
    };
    TAngleArc arc;
    arc.Start = at(startAngle);
    arc.End = at(startAngle + sweepAngle);
    arc.Arc = r > 0 && sweepAngle != 0;
    arc.Box = {SaturatedInt32(std::llround(x - r)), SaturatedInt32(std::llround(y - r)),
               SaturatedInt32(std::llround(x + r)), SaturatedInt32(std::llround(y + r))};
    // A sweep of a whole turn or more is the whole circle; a negative sweep
    // runs from its end.
    const bool whole = std::abs(sweepAngle) >= 360;
    // The primitive runs counter-clockwise from From to To. A start of 0 with a sweep of 90 runs
    // from 0 to 90; with a sweep of -90 it runs from the end, at 270, to 0. For a whole turn both
    // points are the same, which the platform's arc takes as the full circle. End is not affected:
    // a sweep of 450 from 0 still ends at 90.
    arc.From = whole || sweepAngle > 0 ? arc.Start : arc.End;
    arc.To = whole ? arc.Start : sweepAngle > 0 ? arc.End : arc.Start;
    return arc;
}

} // namespace

void TCanvas::AngleArc(int32_t x, int32_t y, uint32_t radius, double startAngle, double sweepAngle)
{
    const TAngleArc arc = AngleArcGeometry(x, y, radius, startAngle, sweepAngle);
    const bool inPath = PathOpen();
    if (inPath) {
        std::vector<TPointF> run{LPtoDPF({double(arc.Start.X), double(arc.Start.Y)})};
        if (arc.Arc) {
            std::vector<TPointF> curve = ArcFigure(arc.Box, arc.From, arc.To, false);
            // ArcFigure was asked for the points counter-clockwise. A negative sweep goes the
            // other way, so they are reversed to begin at Start, where the joining line arrives.
            if (sweepAngle < 0)
                std::reverse(curve.begin(), curve.end());
            run.insert(run.end(), curve.begin(), curve.end());
        }
        ExtendFigure(run);
    }
    if (!inPath || RecordsPaths())
        Paint(rqPen, [&] { DoAngleArc(x, y, radius, startAngle, sweepAngle); });
    FState.PenPos = arc.End;
    StateChanged(TCanvasChange::ccPenPos);
}

// Builds the figure from a line to the start of the arc and the arc itself.
void TCanvas::DoAngleArc(int32_t x, int32_t y, uint32_t radius, double startAngle, double sweepAngle)
{
    const TAngleArc arc = AngleArcGeometry(x, y, radius, startAngle, sweepAngle);
    DoLineTo(arc.Start.X, arc.Start.Y);
    // The line has brought the pen to Start, so the position says so while DoArc runs; AngleArc
    // sets the final position afterwards.
    FState.PenPos = arc.Start;
    if (arc.Arc)
        DoArc(TArcKind::Arc, arc.Box, arc.From, arc.To);
}

// --- Fills

void TCanvas::FillRect(const TRect& rect)
{
    if (!rect.IsEmpty())
        Paint(rqBrush, [&] { DoPatBlt(rect, PATCOPY, FBrush->GetData()); });
}

void TCanvas::FrameRect(const TRect& rect)
{
    if (rect.IsEmpty())
        return;
    // One Paint goes round all the strips, so the frame raises one pair of change events.
    Paint(rqBrush, [&] {
        for (const TRect& side : FrameSides(rect))
            DoPatBlt(side, PATCOPY, FBrush->GetData());
    });
}

// Brings its own brush and requires no object, so the canvas's brush is neither selected nor
// changed. The edge and frame functions below rely on this for most of their drawing.
void TCanvas::FillSolidRect(const TRect& rect, TColor color)
{
    if (!rect.IsEmpty())
        Paint(0, [&] { DoPatBlt(rect, PATCOPY, TBrush::Solid(ColorToRGB(color))); });
}

void TCanvas::PatBlt(const TRect& rect, uint32_t rop)
{
    // Swapped corners are put in order first, so a rectangle given from bottom right to top left
    // is still painted.
    const TRect r = rect.Normalized();
    if (!r.IsEmpty())
        Paint(rqBrush, [&] { DoPatBlt(r, rop, FBrush->GetData()); });
}

// Combines the checkerboard with the pixels by exclusive or, so drawing the same rectangle a
// second time removes it. This needs strips that do not overlap, which FrameSides gives.
void TCanvas::DrawFocusRect(const TRect& rect)
{
    if (rect.IsEmpty())
        return;
    const TBrushData halftone{clBlack, bsSolid, HalftonePattern()};
    Paint(0, [&] {
        for (const TRect& side : FrameSides(rect))
            DoPatBlt(side, PATINVERT, halftone);
    });
}

void TCanvas::FillRgn(const TRegion& region)
{
    Paint(rqBrush, [&] { DoFillRgn(region, PATCOPY, FBrush->GetData()); });
}

void TCanvas::FillRgn(const TRegion& region, const TBrushData& brush)
{
    Paint(0, [&] { DoFillRgn(region, PATCOPY, brush); });
}

void TCanvas::FrameRgn(const TRegion& region, int32_t width, int32_t height)
{
    FrameRgn(region, FBrush->GetData(), width, height);
}

void TCanvas::FrameRgn(const TRegion& region, const TBrushData& brush, int32_t width, int32_t height)
{
    const TRegion frame = region.Frame(width, height);
    Paint(0, [&] { DoFillRgn(frame, PATCOPY, brush); });
}

void TCanvas::InvertRgn(const TRegion& region)
{
    // DSTINVERT works on the destination alone, so the black brush just fills the argument and
    // does not affect the result.
    Paint(0, [&] { DoFillRgn(region, DSTINVERT, TBrush::Solid(clBlack)); });
}

void TCanvas::GradientFill(const std::vector<TTriVertex>& vertices, const std::vector<TGradientRect>& rects,
                           uint32_t mode)
{
    if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)
        throw EArgumentException(QStringLiteral("TCanvas.GradientFill: modo inválido %1").arg(mode));
    // Indices are checked before Paint, so a bad one raises before any change is announced and
    // before anything is drawn.
    for (const TGradientRect& rect : rects)
        if (rect.UpperLeft >= vertices.size() || rect.LowerRight >= vertices.size())
            throw EArgumentException(QStringLiteral("TCanvas.GradientFill: vértice fora da lista"));
    Paint(0, [&] { DoGradientFill(vertices, rects, mode); });
}

bool TCanvas::FloodFill(int32_t x, int32_t y, TColor color, TFillStyle style)
{
    // fsSurface spreads over pixels that have the given colour; the other style spreads until it
    // meets that colour.
    return ExtFloodFill(x, y, color, style == fsSurface ? FLOODFILLSURFACE : FLOODFILLBORDER);
}

bool TCanvas::ExtFloodFill(int32_t x, int32_t y, TColor color, int32_t fillType)
{
    if (fillType != FLOODFILLBORDER && fillType != FLOODFILLSURFACE)
        throw EArgumentException(QStringLiteral("TCanvas.ExtFloodFill: tipo inválido %1").arg(fillType));
    bool filled = false;
    Paint(rqBrush, [&] { filled = DoFloodFill(x, y, ColorToRGB(color), fillType); });
    return filled;
}

// --- Pixels

TColor TCanvas::GetPixel(int32_t x, int32_t y)
{
    // Reads without Paint, so no change is announced and no object is selected.
    return DoGetPixel(x, y);
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor color)
{
    Paint(0, [&] { DoSetPixel(x, y, ColorToRGB(color)); });
}

// --- Block transfers

TRect TCanvas::SourceRect(const TBlitSource& source, const TRect& src) const
{
    // The source rectangle is in the source canvas's logical units, so it is mapped with that
    // canvas's transform and not with this one's. A source without a canvas has its rectangle
    // taken as it is.
    return source.Canvas ? source.Canvas->LPtoDP(src) : src;
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& canvas, const TRect& source)
{
    StretchBlt(dest, canvas, source, static_cast<uint32_t>(FCopyMode));
}

// Draws at the graphic's own size, one logical unit for each of its pixels. A null or empty
// graphic draws nothing and raises no events, in StretchDraw too.
void TCanvas::Draw(int32_t x, int32_t y, TGraphic* graphic)
{
    if (graphic && !graphic->GetEmpty())
        StretchDraw(Bounds(x, y, graphic->GetWidth(), graphic->GetHeight()), graphic);
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic)
{
    if (graphic && !graphic->GetEmpty())
        Paint(0, [&] { graphic->Draw(*this, rect); });
}

void TCanvas::BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const TBlitSource& source, int32_t sx,
                     int32_t sy, uint32_t rop)
{
    // A plain copy is a stretch between rectangles of equal logical size; the mappings of the two
    // canvases may still make it scale.
    StretchBlt(Bounds(x, y, width, height), source, Bounds(sx, sy, width, height), rop);
}

void TCanvas::StretchBlt(const TRect& dest, const TBlitSource& source, const TRect& src, uint32_t rop)
{
    const TRect mapped = SourceRect(source, src);
    // The brush is required because a raster operation can combine a pattern with the source and
    // the destination.
    Paint(rqBrush, [&] { DoStretchBlt(dest, source, mapped, rop); });
}

void TCanvas::TransparentBlt(const TRect& dest, const TBlitSource& source, const TRect& src, TColor transparent)
{
    const TRect mapped = SourceRect(source, src);
    Paint(0, [&] { DoTransparentBlt(dest, source, mapped, ColorToRGB(transparent)); });
}

void TCanvas::AlphaBlend(const TRect& dest, const TBlitSource& source, const TRect& src,
                         const TBlendFunction& blend)
{
    if (blend.BlendOp != AC_SRC_OVER)
        throw EArgumentException(QStringLiteral("TCanvas.AlphaBlend: operação de mistura inválida"));
    // StretchBlt passes swapped sides on to its primitive; blending refuses them before anything
    // is announced. Widths and heights of zero get through.
    if (dest.Width() < 0 || dest.Height() < 0 || src.Width() < 0 || src.Height() < 0)
        throw EArgumentException(QStringLiteral("TCanvas.AlphaBlend: extensões negativas não espelham"));
    const TRect mapped = SourceRect(source, src);
    Paint(0, [&] { DoAlphaBlend(dest, source, mapped, blend); });
}

// A canvas that can read its pixels back has to supply its own version; this one raises and names
// the class.
TDib TCanvas::CopyToDib(const TRect&) const
{
    throw EInvalidGraphicOperation(
        QStringLiteral("TCanvas.CopyToDib: %1 não tem pixels para ler").arg(ClassName()));
}

// --- Text

template <typename F> void TCanvas::ForEachBreakExtra(const QString& text, F&& f) const
{
    // Shares the justification extra out over the break characters and calls f with each one's
    // index and part. An extra of 7 over 3 breaks gives 3, 2 and 2; -7 gives -3, -2 and -2. Breaks
    // beyond the count get nothing. TextAdvances and TextExtent both use it, so drawing and
    // measuring pad the same characters.
    if (FState.BreakCount <= 0 || FState.BreakExtra == 0)
        return;
    // Each break character takes extra / count; the first extra % count
    // breaks take one more.
    const char16_t breakChar = FFont->Instance()->TextMetric().tmBreakChar;
    int32_t breakIndex = 0;
    for (qsizetype i = 0; i < text.size() && breakIndex < FState.BreakCount; ++i)
        if (IsBreak(text[i], breakChar)) {
            f(i, FState.BreakExtra / FState.BreakCount +
                     (breakIndex < std::abs(FState.BreakExtra % FState.BreakCount)
                          ? (FState.BreakExtra < 0 ? -1 : 1)
                          : 0));
            ++breakIndex;
        }
}

std::vector<int32_t> TCanvas::TextAdvances(const QString& text)
{
    std::vector<int32_t> advances = FFont->Instance()->CharAdvances(text);
    ForEachBreakExtra(text, [&](qsizetype index, int32_t extra) { advances[size_t(index)] += extra; });
    return advances;
}

TSize TCanvas::TextExtent(const QString& text)
{
    // Measured often, one word at a time by the word wrap: the width adds up
    // without a list of advances.
    const TFontInstance& font = *FFont->Instance();
    int32_t width = font.TextWidth(text);
    ForEachBreakExtra(text, [&](qsizetype, int32_t extra) { width += extra; });
    return {width, font.TextMetric().tmHeight};
}

// Counts the leading characters whose running width stays within maxExtent. With advances of 5, 6
// and 4 and a limit of 11 the result is 2, and extents receives 5, 11 and 15, including the
// position beyond the fit.
int32_t TCanvas::TextFit(const QString& text, int32_t maxExtent, std::vector<int32_t>* extents)
{
    const std::vector<int32_t> advances = TextAdvances(text);
    int32_t fit = 0, x = 0;
    if (extents)
        extents->clear();
    for (size_t i = 0; i < advances.size(); ++i) {
        x += advances[i];
        if (extents)
            extents->push_back(x);
        // Comparing fit with the index ends the count at the first character that does not fit,
        // even if a negative advance later brings the sum back within the limit.
        if (x <= maxExtent && fit == int32_t(i))
            fit = int32_t(i) + 1;
    }
    return fit;
}

TTextMetric TCanvas::GetTextMetrics()
{
    return FFont->Instance()->TextMetric();
}

// The advances are worked out once and serve both the drawing and the new pen position at the end
// of the text. The sum is taken in 64 bits and held to the 32-bit range.
void TCanvas::TextOut(int32_t x, int32_t y, const QString& text)
{
    const std::vector<int32_t> advances = TextAdvances(text);
    ExtTextOut(x, y, FTextFlags, nullptr, text, &advances);
    MoveTo(SaturatedInt32(int64_t(x) + std::accumulate(advances.begin(), advances.end(), int64_t(0))), y);
}

void TCanvas::TextRect(const TRect& rect, int32_t x, int32_t y, const QString& text)
{
    // ExtTextOut requires the font alone, so a pending brush change is announced here. The
    // rectangle is filled behind the text unless the brush is clear, and the text is clipped to it
    // in either case.
    Require(rqBrush);
    const uint32_t options = ETO_CLIPPED | FTextFlags | (FBrush->GetStyle() != bsClear ? ETO_OPAQUE : 0);
    ExtTextOut(x, y, options, &rect, text);
}

void TCanvas::ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, const QString& text,
                         const std::vector<int32_t>* dx)
{
    // There must be one advance for each UTF-16 unit of the text, which is what QString counts.
    if (dx && dx->size() != size_t(text.size()))
        throw EArgumentException(QStringLiteral("TCanvas.ExtTextOut: %1 avanços para %2 caracteres")
                                     .arg(dx->size())
                                     .arg(text.size()));
    // Text gives a path no figures.
    if (PathOpen() && !RecordsPaths())
        return;
    const std::vector<int32_t> advances = dx ? *dx : TextAdvances(text);
    const bool updateCP = (FState.TextAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the text starts at the pen position, and x and y are ignored. Afterwards
    // the position moves by the text width according to the alignment: from 100 with a width of 30
    // it goes to 130 for left-aligned text and to 70 for right-aligned text, and stays at 100 for
    // centred text.
    const TPoint origin = updateCP ? FState.PenPos : TPoint{x, y};
    Paint(rqFont, [&] { DoExtTextOut(origin.X, origin.Y, options, rect, text, advances); });
    if (updateCP) {
        const int64_t width = std::accumulate(advances.begin(), advances.end(), int64_t(0));
        const uint32_t horizontal = FState.TextAlign & TA_HORZMASK;
        FState.PenPos.X =
            SaturatedInt32(FState.PenPos.X + (horizontal == TA_LEFT ? width : horizontal == TA_RIGHT ? -width : 0));
    }
}

std::vector<int32_t> TCanvas::TabbedAdvances(const QString& text, const std::vector<int32_t>& tabStops,
                                             int32_t startX, int32_t tabOrigin)
{
    std::vector<int32_t> advances = TextAdvances(text);
    const int32_t defaultInterval = std::max(1, 8 * FFont->Instance()->TextMetric().tmAveCharWidth);
    // A single positive stop is an interval that repeats. Several stops are a list of positions,
    // after which the default interval of eight average character widths takes over. An empty list
    // or a single stop of zero or less uses the default from the start.
    const int32_t interval = tabStops.size() == 1 && tabStops[0] > 0 ? tabStops[0] : defaultInterval;
    const auto nextStop = [&](int64_t x) {
        // The list is searched in its own order for the first stop beyond x, so the stops should
        // ascend. A negative stop counts by its absolute value.
        if (tabStops.size() > 1)
            for (int32_t stop : tabStops)
                if (tabOrigin + std::abs(int64_t(stop)) > x)
                    return SaturatedInt32(tabOrigin + std::abs(int64_t(stop)));
        // Gives the next multiple of the interval strictly to the right, so a tab standing on a
        // stop still moves on: with an origin of 0 and an interval of 40, x = 50 gives (1 + 1) *
        // 40 = 80, and x = 80 gives 120.
        return SaturatedInt32(tabOrigin + (FloorDiv(x - tabOrigin, interval) + 1) * interval);
    };
    // Positions run from where the text begins, while stops count from tabOrigin; the same tab may
    // therefore have another width in another place.
    int64_t x = startX;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\t')
            advances[size_t(i)] = SaturatedInt32(nextStop(x) - x);
        x += advances[size_t(i)];
    }
    return advances;
}

TSize TCanvas::TabbedTextOut(int32_t x, int32_t y, const QString& text, const std::vector<int32_t>& tabStops,
                             int32_t tabOrigin)
{
    const std::vector<int32_t> advances = TabbedAdvances(text, tabStops, x, tabOrigin);
    QString shown = text;
    // Each tab is drawn as a space that takes the tab's width. The replacement is one for one,
    // which keeps the number of characters equal to the number of advances.
    shown.replace(u'\t', u' ');
    ExtTextOut(x, y, 0, nullptr, shown, &advances);
    return {std::accumulate(advances.begin(), advances.end(), 0), FFont->Instance()->TextMetric().tmHeight};
}

TSize TCanvas::GetTabbedTextExtent(const QString& text, const std::vector<int32_t>& tabStops)
{
    // Measured as if the text began exactly at the tab origin. TabbedTextOut can return another
    // width when its x and tabOrigin differ.
    const std::vector<int32_t> advances = TabbedAdvances(text, tabStops, 0, 0);
    return {std::accumulate(advances.begin(), advances.end(), 0), FFont->Instance()->TextMetric().tmHeight};
}

// --- Device-context state

template <class T> T TCanvas::Update(T& field, T value, TCanvasChange change)
{
    // Announces the change only when the value differs, and returns the previous value so that a
    // caller can put it back later.
    const T previous = std::exchange(field, value);
    if (!(previous == value))
        StateChanged(change);
    return previous;
}

int32_t TCanvas::SetBkMode(int32_t mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE)
        throw EArgumentException(QStringLiteral("TCanvas.SetBkMode: modo inválido %1").arg(mode));
    return Update(FState.BkMode, mode, TCanvasChange::ccBkMode);
}

TColor TCanvas::SetBkColor(TColor color)
{
    return Update(FState.BkColor, ColorToRGB(color), TCanvasChange::ccBkColor);
}

TColor TCanvas::SetTextColor(TColor color)
{
    return Update(FState.TextColor, ColorToRGB(color), TCanvasChange::ccTextColor);
}

uint32_t TCanvas::SetTextAlign(uint32_t align)
{
    return Update(FState.TextAlign, align & (TA_UPDATECP | TA_HORZMASK | TA_VERTMASK), TCanvasChange::ccTextAlign);
}

int32_t TCanvas::SetROP2(int32_t mode)
{
    if (mode < R2_BLACK || mode > R2_WHITE)
        throw EArgumentException(QStringLiteral("TCanvas.SetROP2: modo inválido %1").arg(mode));
    return Update(FState.ROP2, mode, TCanvasChange::ccROP2);
}

int32_t TCanvas::SetPolyFillMode(int32_t mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        throw EArgumentException(QStringLiteral("TCanvas.SetPolyFillMode: modo inválido %1").arg(mode));
    return Update(FState.PolyFillMode, mode, TCanvasChange::ccPolyFillMode);
}

int32_t TCanvas::SetStretchBltMode(int32_t mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE)
        throw EArgumentException(QStringLiteral("TCanvas.SetStretchBltMode: modo inválido %1").arg(mode));
    return Update(FState.StretchBltMode, mode, TCanvasChange::ccStretchBltMode);
}

TPoint TCanvas::SetBrushOrg(const TPoint& origin)
{
    return Update(FState.BrushOrg, origin, TCanvasChange::ccBrushOrg);
}

int32_t TCanvas::SetArcDirection(int32_t direction)
{
    // An unknown direction changes nothing and returns 0, where SetROP2 and SetPolyFillMode raise
    // an exception.
    if (direction != AD_COUNTERCLOCKWISE && direction != AD_CLOCKWISE)
        return 0;
    return Update(FState.ArcDirection, direction, TCanvasChange::ccArcDirection);
}

uint32_t TCanvas::SetMapperFlags(uint32_t flags)
{
    return Update(FState.MapperFlags, flags, TCanvasChange::ccMapperFlags);
}

TSize TCanvas::GetAspectRatioFilter() const
{
    if (!(FState.MapperFlags & ASPECT_FILTERING))
        return {0, 0};
    return {FDeviceCaps.LogPixelsX, FDeviceCaps.LogPixelsY};
}

// A count of zero or less switches justification off and clears the extra as well, so the two
// fields stay consistent.
void TCanvas::SetTextJustification(int32_t extra, int32_t count)
{
    FState.BreakExtra = count > 0 ? extra : 0;
    FState.BreakCount = count > 0 ? count : 0;
    StateChanged(TCanvasChange::ccTextJustification);
}

int32_t TCanvas::SetMapMode(int32_t mode)
{
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        throw EArgumentException(QStringLiteral("TCanvas.SetMapMode: modo de mapeamento inválido %1").arg(mode));
    const int32_t previous = std::exchange(FState.MapMode, mode);
    // One logical unit is one pixel here, with y downwards. The origins keep their values in each
    // mode.
    if (mode == MM_TEXT) {
        FState.WindowExt = {1, 1};
        FState.ViewportExt = {1, 1};
    } else if (mode <= MM_TWIPS) {
        // An inch's worth of units on an inch's worth of pixels, y up.
        static constexpr int32_t kUnitsPerInch[] = {254, 2540, 100, 1000, 1440};
        // The table is indexed by the distance from MM_LOMETRIC, so it follows the order of the
        // mode constants. For MM_LOMETRIC at 96 pixels per inch, 254 units cover 96 pixels, so 100
        // units, or 10 mm, come to about 38 pixels.
        const int32_t units = kUnitsPerInch[mode - MM_LOMETRIC];
        FState.WindowExt = {units, units};
        FState.ViewportExt = {FDeviceCaps.LogPixelsX, -FDeviceCaps.LogPixelsY};
    }
    // The isotropic and anisotropic modes start from the extents they find. The mode is announced
    // before AdjustIsotropic runs, so a listener knows the new mode when a changed viewport extent
    // follows.
    StateChanged(TCanvasChange::ccMapMode);
    if (mode == MM_ISOTROPIC)
        AdjustIsotropic();
    return previous;
}

TPoint TCanvas::SetWindowOrg(const TPoint& origin)
{
    return Update(FState.WindowOrg, origin, TCanvasChange::ccWindowOrg);
}

TPoint TCanvas::OffsetWindowOrg(int32_t dx, int32_t dy)
{
    return SetWindowOrg({FState.WindowOrg.X + dx, FState.WindowOrg.Y + dy});
}

TPoint TCanvas::SetViewportOrg(const TPoint& origin)
{
    return Update(FState.ViewportOrg, origin, TCanvasChange::ccViewportOrg);
}

TPoint TCanvas::OffsetViewportOrg(int32_t dx, int32_t dy)
{
    return SetViewportOrg({FState.ViewportOrg.X + dx, FState.ViewportOrg.Y + dy});
}

// Extents can be set in the isotropic and anisotropic modes; in the others the call is ignored and
// returns the extent in force. Zero is refused because LPtoDPF divides by the window extent.
TSize TCanvas::SetWindowExt(const TSize& extent)
{
    const TSize previous = FState.WindowExt;
    if (FState.MapMode != MM_ISOTROPIC && FState.MapMode != MM_ANISOTROPIC)
        return previous;
    if (extent.cx == 0 || extent.cy == 0)
        throw EArgumentException(QStringLiteral("TCanvas.SetWindowExt: extensão nula"));
    FState.WindowExt = extent;
    StateChanged(TCanvasChange::ccWindowExt);
    AdjustIsotropic();
    return previous;
}

// Follows the rules of SetWindowExt; here zero is refused because DPtoLP divides by the viewport
// extent. In isotropic mode the extent kept may be smaller than the one asked for, since
// AdjustIsotropic runs at once.
TSize TCanvas::SetViewportExt(const TSize& extent)
{
    const TSize previous = FState.ViewportExt;
    if (FState.MapMode != MM_ISOTROPIC && FState.MapMode != MM_ANISOTROPIC)
        return previous;
    if (extent.cx == 0 || extent.cy == 0)
        throw EArgumentException(QStringLiteral("TCanvas.SetViewportExt: extensão nula"));
    FState.ViewportExt = extent;
    StateChanged(TCanvasChange::ccViewportExt);
    AdjustIsotropic();
    return previous;
}

// Returns false and changes nothing for a zero divisor, for a mapping mode with fixed extents, or
// when an extent comes out as 0, which the setters would refuse with an exception. The product is
// taken in 64 bits before the division, which cuts off the fraction: 5 * 3 / 2 gives 7.
bool TCanvas::ScaleExtent(TSize extent, int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom, bool window)
{
    if (xDenom == 0 || yDenom == 0 || (FState.MapMode != MM_ISOTROPIC && FState.MapMode != MM_ANISOTROPIC))
        return false;
    const TSize scaled{SaturatedInt32(int64_t(extent.cx) * xNum / xDenom),
                       SaturatedInt32(int64_t(extent.cy) * yNum / yDenom)};
    if (scaled.cx == 0 || scaled.cy == 0)
        return false;
    if (window)
        SetWindowExt(scaled);
    else
        SetViewportExt(scaled);
    return true;
}

bool TCanvas::ScaleWindowExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom)
{
    return ScaleExtent(FState.WindowExt, xNum, xDenom, yNum, yDenom, true);
}

bool TCanvas::ScaleViewportExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom)
{
    return ScaleExtent(FState.ViewportExt, xNum, xDenom, yNum, yDenom, false);
}

// An isotropic mapping gives logical units the same physical size on both
// axes: the viewport extent of the axis with the larger scale shrinks.
void TCanvas::AdjustIsotropic()
{
    if (FState.MapMode != MM_ISOTROPIC)
        return;
    TSize& view = FState.ViewportExt;
    const TSize& window = FState.WindowExt;
    // The scales are physical: pixels per unit divided by pixels per inch, so devices with
    // different resolutions across and down still get square units. With a 100 x 100 window, a 200
    // x 100 viewport and equal resolutions, the x scale is twice the y scale and the viewport
    // becomes 100 x 100. Signs are kept, so a mirrored axis stays mirrored.
    const double scaleX = std::abs(double(view.cx) / window.cx) / FDeviceCaps.LogPixelsX;
    const double scaleY = std::abs(double(view.cy) / window.cy) / FDeviceCaps.LogPixelsY;
    const TSize before = view;
    if (scaleX > scaleY)
        view.cx = (view.cx < 0 ? -1 : 1) *
                  int32_t(std::lround(std::abs(double(window.cx)) * scaleY * FDeviceCaps.LogPixelsX));
    else if (scaleY > scaleX)
        view.cy = (view.cy < 0 ? -1 : 1) *
                  int32_t(std::lround(std::abs(double(window.cy)) * scaleX * FDeviceCaps.LogPixelsY));
    // Rounding may bring an extent down to 0, which DPtoLP would divide by, so it is held to one
    // pixel in the old direction.
    if (view.cx == 0)
        view.cx = before.cx < 0 ? -1 : 1;
    if (view.cy == 0)
        view.cy = before.cy < 0 ? -1 : 1;
    if (view != before)
        StateChanged(TCanvasChange::ccViewportExt);
}

int32_t TCanvas::SetGraphicsMode(int32_t mode)
{
    if (mode != GM_COMPATIBLE && mode != GM_ADVANCED)
        throw EArgumentException(QStringLiteral("TCanvas.SetGraphicsMode: modo inválido %1").arg(mode));
    // A transform other than the identity belongs to the advanced mode. To go back, a caller first
    // has to reset it, for instance with MWT_IDENTITY.
    if (mode == GM_COMPATIBLE && FState.WorldTransform != TXForm{})
        throw EInvalidGraphicOperation(
            QStringLiteral("TCanvas.SetGraphicsMode: a transformação do mundo não é a identidade"));
    return Update(FState.GraphicsMode, mode, TCanvasChange::ccGraphicsMode);
}

void TCanvas::SetWorldTransform(const TXForm& transform)
{
    if (FState.GraphicsMode != GM_ADVANCED)
        throw EInvalidGraphicOperation(QStringLiteral("TCanvas.SetWorldTransform: exige GM_ADVANCED"));
    // A zero determinant flattens the plane to a line or a point, and DPtoLP could not undo it.
    if (transform.eM11 * transform.eM22 - transform.eM12 * transform.eM21 == 0)
        throw EArgumentException(QStringLiteral("TCanvas.SetWorldTransform: transformação singular"));
    FState.WorldTransform = transform;
    StateChanged(TCanvasChange::ccWorldTransform);
}

// MWT_LEFTMULTIPLY makes the given transform act before the current one, MWT_RIGHTMULTIPLY after
// it. MWT_IDENTITY ignores the transform given. The two multiplying modes leave the checks for the
// graphics mode and a singular result to SetWorldTransform.
void TCanvas::ModifyWorldTransform(const TXForm& transform, int32_t mode)
{
    switch (mode) {
    case MWT_IDENTITY:
        if (FState.GraphicsMode != GM_ADVANCED)
            throw EInvalidGraphicOperation(QStringLiteral("TCanvas.ModifyWorldTransform: exige GM_ADVANCED"));
        FState.WorldTransform = {};
        StateChanged(TCanvasChange::ccWorldTransform);
        return;
    case MWT_LEFTMULTIPLY:
        SetWorldTransform(CombineTransform(transform, FState.WorldTransform));
        return;
    case MWT_RIGHTMULTIPLY:
        SetWorldTransform(CombineTransform(FState.WorldTransform, transform));
        return;
    default:
        throw EArgumentException(QStringLiteral("TCanvas.ModifyWorldTransform: modo inválido %1").arg(mode));
    }
}

// Reads the whole mapping off three points: the images of (1, 0) and (0, 1), less the image of the
// origin, give the two rows, and the origin's image gives the offset. This holds because the world
// transform and the window mapping are both affine.
TXForm TCanvas::LogicalToDevice() const
{
    const TPointF origin = LPtoDPF({0, 0});
    const TPointF x = LPtoDPF({1, 0});
    const TPointF y = LPtoDPF({0, 1});
    return {float(x.X - origin.X), float(x.Y - origin.Y), float(y.X - origin.X),
            float(y.Y - origin.Y), float(origin.X),       float(origin.Y)};
}

// Applies the world transform first and the window-to-viewport mapping second. With the identity
// transform, a window origin of 10, a window extent of 100, a viewport extent of 200 and a
// viewport origin of 5, a logical x of 60 gives (60 - 10) * 200 / 100 + 5 = 105.
TPointF TCanvas::LPtoDPF(const TPointF& point) const
{
    const TXForm& w = FState.WorldTransform;
    const double px = point.X * w.eM11 + point.Y * w.eM21 + w.eDx;
    const double py = point.X * w.eM12 + point.Y * w.eM22 + w.eDy;
    return {(px - FState.WindowOrg.X) * FState.ViewportExt.cx / FState.WindowExt.cx + FState.ViewportOrg.X,
            (py - FState.WindowOrg.Y) * FState.ViewportExt.cy / FState.WindowExt.cy + FState.ViewportOrg.Y};
}

namespace {

// Device coordinates are held within +-(2^30 - 1), so that any two of them
// are a valid 32-bit distance apart.
int32_t DeviceCoordinate(double v)
{
    constexpr double limit = (1 << 30) - 1;
    // Clamping would not bring an undefined value into range, so it is turned into 0 before the
    // conversion to a whole number.
    return std::isnan(v) ? 0 : int32_t(std::lround(std::clamp(v, -limit, limit)));
}

} // namespace

TPoint TCanvas::LPtoDP(const TPoint& point) const
{
    const TPointF p = LPtoDPF({double(point.X), double(point.Y)});
    return {DeviceCoordinate(p.X), DeviceCoordinate(p.Y)};
}

// Undoes LPtoDPF in reverse order: the viewport mapping first, then the world transform, inverted
// through its determinant. The result is rounded, so a point taken to the device and back can come
// out slightly moved.
TPoint TCanvas::DPtoLP(const TPoint& point) const
{
    const TXForm& w = FState.WorldTransform;
    const double px = (point.X - FState.ViewportOrg.X) * double(FState.WindowExt.cx) / FState.ViewportExt.cx +
                      FState.WindowOrg.X;
    const double py = (point.Y - FState.ViewportOrg.Y) * double(FState.WindowExt.cy) / FState.ViewportExt.cy +
                      FState.WindowOrg.Y;
    const double det = double(w.eM11) * w.eM22 - double(w.eM12) * w.eM21;
    const double x = ((px - w.eDx) * w.eM22 - (py - w.eDy) * w.eM21) / det;
    const double y = ((py - w.eDy) * w.eM11 - (px - w.eDx) * w.eM12) / det;
    return {DeviceCoordinate(x), DeviceCoordinate(y)};
}

// Maps two corners and nothing more. The sides come out swapped when an axis is mirrored, and
// under a rotation the result is not the outline of the rectangle; LogicalRectRegion handles that
// case.
TRect TCanvas::LPtoDP(const TRect& rect) const
{
    const TPoint a = LPtoDP(rect.TopLeft());
    const TPoint b = LPtoDP(rect.BottomRight());
    return {a.X, a.Y, b.X, b.Y};
}

// Font, pen and brush keep their data in their own objects, so it is copied into the saved state
// by hand. The result is the number of states now saved, which RestoreDC accepts as a level.
int32_t TCanvas::SaveDC()
{
    TCanvasState saved = FState;
    saved.Font = FFont->GetData();
    saved.Pen = FPen->GetData();
    saved.Brush = FBrush->GetData();
    FSaved.push_back(std::move(saved));
    DoSaveDC();
    return int32_t(FSaved.size());
}

bool TCanvas::RestoreDC(int32_t savedDC)
{
    // Positive levels count from the oldest state, negative ones from the newest: with three
    // saved, -1 gives index 2 and 1 gives index 0. Zero and levels that do not exist return false
    // and change nothing.
    const int64_t index = savedDC < 0 ? int64_t(FSaved.size()) + savedDC : int64_t(savedDC) - 1;
    if (savedDC == 0 || index < 0 || index >= int64_t(FSaved.size()))
        return false;
    TCanvasState state = std::move(FSaved[size_t(index)]);
    // States saved after the restored one are dropped together with it.
    FSaved.resize(size_t(index));
    // While this flag is set the object handlers do not derive colours and modes, which would
    // raise state changes of their own. FState is replaced as a whole after the objects have their
    // data back.
    FRestoring = true;
    FFont->SetData(state.Font);
    FPen->SetData(state.Pen);
    FBrush->SetData(state.Brush);
    FRestoring = false;
    FState = std::move(state);
    // The objects count as unselected, so the next primitive that needs one announces it again.
    // DoRestoreDC comes last and finds the restored state in place.
    FSelected = 0;
    DoRestoreDC(savedDC);
    return true;
}

// --- Clipping

TRegion TCanvas::ClipOrSurface() const
{
    // Without a clip region the whole surface stands in for one, so that a region can be combined
    // with it or cut out of it.
    return FState.Clip ? *FState.Clip : TRegion(TRect{0, 0, FDeviceCaps.HorzRes, FDeviceCaps.VertRes});
}

TRegion TCanvas::VisibleRegion() const
{
    // A clip region may reach beyond the surface, so what is visible is the part they share.
    const TRegion surface(TRect{0, 0, FDeviceCaps.HorzRes, FDeviceCaps.VertRes});
    return FState.Clip ? TRegion::Combine(*FState.Clip, surface, RGN_AND) : surface;
}

void TCanvas::SetClip(std::optional<TRegion> clip, bool announce)
{
    // The meta region limits each clip set here: a new clip is cut to it, and taking the clip away
    // leaves the meta region itself.
    if (FState.MetaRgn)
        clip = clip ? TRegion::Combine(*clip, *FState.MetaRgn, RGN_AND) : *FState.MetaRgn;
    FState.Clip = std::move(clip);
    if (announce)
        StateChanged(TCanvasChange::ccClip);
}

int32_t TCanvas::SetMetaRgn()
{
    // The present clip becomes the limit for later ones. SetClip has already cut it to the former
    // limit, so nothing has to be combined here.
    FState.MetaRgn = FState.Clip;
    StateChanged(TCanvasChange::ccMetaRgn);
    return FState.Clip ? FState.Clip->Complexity() : SIMPLEREGION;
}

int32_t TCanvas::SelectClipRgn(const TRegion* region)
{
    return ExtSelectClipRgn(region, RGN_COPY);
}

// The region is in device units and is not mapped. Null is accepted with RGN_COPY alone, where it
// removes the clip; the other modes have nothing to combine without a region and raise an
// exception.
int32_t TCanvas::ExtSelectClipRgn(const TRegion* region, int32_t mode)
{
    if (mode == RGN_COPY)
        SetClip(region ? std::optional<TRegion>(*region) : std::nullopt);
    else if (!region)
        throw EArgumentException(QStringLiteral("TCanvas.ExtSelectClipRgn: região ausente"));
    else
        SetClip(TRegion::Combine(ClipOrSurface(), *region, mode));
    return FState.Clip ? FState.Clip->Complexity() : SIMPLEREGION;
}

TRegion TCanvas::LogicalRectRegion(const TRect& rect) const
{
    const TXForm m = LogicalToDevice();
    // Without rotation or shear the two mapped corners describe the area. Otherwise the four
    // corners are mapped one by one and filled as a polygon.
    if (m.eM12 == 0 && m.eM21 == 0)
        return TRegion(LPtoDP(rect));
    std::vector<TPointF> corners;
    for (const TPoint& p : {rect.TopLeft(), TPoint{rect.Right, rect.Top}, rect.BottomRight(),
                            TPoint{rect.Left, rect.Bottom}})
        corners.push_back(LPtoDPF({double(p.X), double(p.Y)}));
    // Rows beyond the surface never show, so they are not computed.
    TRect limit = FDeviceCaps.HorzRes > 0 ? TRect{0, 0, FDeviceCaps.HorzRes, FDeviceCaps.VertRes} : TRegion::MaxLimit();
    InflateRect(limit, 1, 1);
    return TRegion::FromPolygons({corners}, ALTERNATE, limit);
}

TRegion TCanvas::LogicalToDeviceRegion(const TRegion& region) const
{
    const TXForm m = LogicalToDevice();
    // A pure move keeps the region's shape, so the region is shifted as a whole. Under other
    // mappings it is put together again from its mapped rectangles.
    if (m.eM11 == 1 && m.eM22 == 1 && m.eM12 == 0 && m.eM21 == 0) {
        TRegion moved = region;
        const TPoint origin = LPtoDP(TPoint{0, 0});
        moved.Offset(origin.X, origin.Y);
        return moved;
    }
    TRegion device;
    for (const TRect& rect : region.Rects())
        device = TRegion::Combine(device, LogicalRectRegion(rect), RGN_OR);
    return device;
}

int32_t TCanvas::IntersectClipRect(const TRect& rect)
{
    const TRegion area = LogicalRectRegion(rect);
    // With no clip yet, the rectangle itself becomes the clip. SetClip is given a region in both
    // cases, so there is one to read on the next line.
    SetClip(FState.Clip ? TRegion::Combine(*FState.Clip, area, RGN_AND) : area);
    return FState.Clip->Complexity();
}

int32_t TCanvas::ExcludeClipRect(const TRect& rect)
{
    SetClip(TRegion::Combine(ClipOrSurface(), LogicalRectRegion(rect), RGN_DIFF));
    return FState.Clip->Complexity();
}

int32_t TCanvas::OffsetClipRgn(int32_t dx, int32_t dy)
{
    if (!FState.Clip)
        return SIMPLEREGION;
    // The distance is logical, so it goes through the matrix without its offset: at two pixels a
    // unit, (5, 0) moves the clip by 10 pixels.
    const TXForm m = LogicalToDevice();
    TRegion moved = *FState.Clip;
    moved.Offset(int32_t(std::lround(dx * m.eM11 + dy * m.eM21)), int32_t(std::lround(dx * m.eM12 + dy * m.eM22)));
    SetClip(std::move(moved));
    return FState.Clip->Complexity();
}

// Returns 0 and leaves region untouched when no clip is set, 1 when it was copied. The copy is in
// device units.
int32_t TCanvas::GetClipRgn(TRegion& region) const
{
    if (!FState.Clip)
        return 0;
    region = *FState.Clip;
    return 1;
}

int32_t TCanvas::GetClipBox(TRect& rect) const
{
    const TRegion visible = VisibleRegion();
    const TRect bounds = visible.Bounds();
    const TPoint a = DPtoLP(bounds.TopLeft());
    const TPoint b = DPtoLP(bounds.BottomRight());
    // In a mapping with y upwards the device's top has the larger logical y, so the corners are
    // put in order.
    rect = TRect{a.X, a.Y, b.X, b.Y}.Normalized();
    return visible.Complexity();
}

TRect TCanvas::GetClipRect() const
{
    TRect rect;
    GetClipBox(rect);
    return rect;
}

bool TCanvas::PtVisible(int32_t x, int32_t y) const
{
    const TPoint p = LPtoDP(TPoint{x, y});
    return VisibleRegion().Contains(p.X, p.Y);
}

bool TCanvas::RectVisible(const TRect& rect) const
{
    return VisibleRegion().Intersects(LPtoDP(rect));
}

// --- Device

int32_t TCanvas::GetDeviceCaps(int32_t index) const
{
    const TDeviceCaps& c = FDeviceCaps;
    switch (index) {
    case TECHNOLOGY:
        return c.Technology;
    case HORZSIZE:
        // The size in millimetres, with the 25.4 of an inch kept as 254 / 10 to stay in whole
        // numbers: 1920 pixels at 96 per inch give 487680 / 960 = 508.
        return MulDiv(c.HorzRes, 254, c.LogPixelsX * 10);
    case VERTSIZE:
        return MulDiv(c.VertRes, 254, c.LogPixelsY * 10);
    case HORZRES:
        return c.HorzRes;
    case VERTRES:
        return c.VertRes;
    case BITSPIXEL:
        return c.BitsPixel;
    case PLANES:
        return 1;
    case NUMCOLORS:
        // A device of up to 8 bits has a countable set of colours, 256 for 8 bits; above that the
        // answer is -1.
        return c.BitsPixel > 8 ? -1 : 1 << c.BitsPixel;
    case LOGPIXELSX:
        return c.LogPixelsX;
    case LOGPIXELSY:
        return c.LogPixelsY;
    case PHYSICALWIDTH:
        return c.PhysicalWidth;
    case PHYSICALHEIGHT:
        return c.PhysicalHeight;
    case PHYSICALOFFSETX:
        return c.PhysicalOffsetX;
    case PHYSICALOFFSETY:
        return c.PhysicalOffsetY;
    default:
        return 0;
    }
}

// The count is raised after the lock is taken and lowered before it is given back, so it changes
// only while the calling thread holds the lock.
void TCanvas::Lock()
{
    FLock.lock();
    ++FLockCount;
}

void TCanvas::Unlock()
{
    --FLockCount;
    FLock.unlock();
}

bool TCanvas::TryLock()
{
    if (!FLock.try_lock())
        return false;
    ++FLockCount;
    return true;
}

// ---------------------------------------------------------------------------
// Edges and frame controls

namespace {

// One ring of one-pixel sides; the right and bottom sides own the corners
// they share with the others. The rectangle moves in past the drawn sides.
void EdgeRing(TCanvas& canvas, TRect& rect, uint32_t sides, TColor topLeft, TColor bottomRight)
{
    const TRect r = rect;
    if (sides & BF_TOP)
        canvas.FillSolidRect({r.Left, r.Top, r.Right, r.Top + 1}, topLeft);
    if (sides & BF_LEFT)
        canvas.FillSolidRect({r.Left, r.Top, r.Left + 1, r.Bottom}, topLeft);
    if (sides & BF_RIGHT)
        canvas.FillSolidRect({r.Right - 1, r.Top, r.Right, r.Bottom}, bottomRight);
    if (sides & BF_BOTTOM)
        canvas.FillSolidRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, bottomRight);
    // A side that was not drawn keeps its edge: with BF_TOP alone, (0, 0, 10, 10) becomes (0, 1,
    // 10, 10). A second ring then fits directly inside the first.
    rect = {r.Left + ((sides & BF_LEFT) ? 1 : 0), r.Top + ((sides & BF_TOP) ? 1 : 0),
            r.Right - ((sides & BF_RIGHT) ? 1 : 0), r.Bottom - ((sides & BF_BOTTOM) ? 1 : 0)};
}

void FillPolygon(TCanvas& canvas, const std::vector<TPoint>& points, TColor color)
{
    canvas.FillRgn(TRegion::FromPolygon(points, ALTERNATE), TBrush::Solid(ColorToRGB(color)));
}

// A square glyph box of the given share of the face, centred in it.
TRect GlyphBox(const TRect& face, int32_t divisor)
{
    // One part in divisor stays free on each side. With 5, a 16 x 14 face gives a size of 14 * 3 /
    // 5 = 8, placed 4 from the left and 3 from the top. The size does not go below 3, even on a
    // smaller face.
    const int32_t size = std::max(3, std::min(face.Width(), face.Height()) * (divisor - 2) / divisor);
    const int32_t left = face.Left + (face.Width() - size) / 2, top = face.Top + (face.Height() - size) / 2;
    return {left, top, left + size, top + size};
}

// A triangle pointing up (0), down (1), left (2) or right (3) in the box.
void Arrow(TCanvas& canvas, const TRect& box, int direction, TColor color)
{
    // In a 16 x 16 box half is 5 and a is 2, so the upward triangle has its base at y = 10, from x
    // = 3 to 14, and its tip at (8, 4). Moving the base off the centre by a keeps the whole
    // triangle near the middle. Directions other than 0, 1 and 2 point right.
    const int32_t half = std::max(2, std::min(box.Width(), box.Height()) / 3);
    const int32_t cx = box.Left + box.Width() / 2, cy = box.Top + box.Height() / 2;
    const int32_t a = half / 2;
    switch (direction) {
    case 0:
        FillPolygon(canvas, {{cx - half, cy + a}, {cx + half + 1, cy + a}, {cx, cy + a - half - 1}}, color);
        break;
    case 1:
        FillPolygon(canvas, {{cx - half, cy - a}, {cx + half + 1, cy - a}, {cx, cy - a + half + 1}}, color);
        break;
    case 2:
        FillPolygon(canvas, {{cx + a, cy - half}, {cx + a, cy + half + 1}, {cx + a - half - 1, cy}}, color);
        break;
    default:
        FillPolygon(canvas, {{cx - a, cy - half}, {cx - a, cy + half + 1}, {cx - a + half + 1, cy}}, color);
        break;
    }
}

// The check mark: seven columns, three pixels tall, scaled to the box.
void CheckMark(TCanvas& canvas, const TRect& box, TColor color)
{
    // The top of each column in units of k: the mark goes down to the third column and then climbs
    // to the last. With its three units of thickness it is 7 units high, as it is wide.
    static constexpr int32_t kTops[] = {2, 3, 4, 3, 2, 1, 0};
    const int32_t k = std::max(1, std::min(box.Width(), box.Height()) / 9);
    const int32_t left = box.Left + (box.Width() - 7 * k) / 2, top = box.Top + (box.Height() - 7 * k) / 2;
    for (int32_t c = 0; c < 7; ++c)
        canvas.FillSolidRect({left + c * k, top + kTops[c] * k, left + (c + 1) * k, top + (kTops[c] + 3) * k}, color);
}

// A diagonal of k-pixel squares from the top-left (or top-right) corner of the box.
void Diagonal(TCanvas& canvas, const TRect& box, int32_t k, bool rising, TColor color)
{
    // The squares move on by one pixel and overlap, so the line has no gaps. The loop is bounded
    // by the width alone, which suits the square boxes from GlyphBox.
    for (int32_t i = 0; i + k <= box.Width(); ++i) {
        const int32_t x = rising ? box.Right - k - i : box.Left + i;
        canvas.FillSolidRect({x, box.Top + i, x + k, box.Top + i + k}, color);
    }
}

void CaptionGlyph(TCanvas& canvas, const TRect& box, uint32_t glyph, TColor color)
{
    // The stroke grows with the box: k is 1 up to 13 pixels and 2 from 14.
    const int32_t k = std::max(1, box.Width() / 7), s = box.Width();
    switch (glyph) {
    case DFCS_CAPTIONCLOSE:
        Diagonal(canvas, box, k + 1, false, color);
        Diagonal(canvas, box, k + 1, true, color);
        break;
    case DFCS_CAPTIONMIN:
        canvas.FillSolidRect({box.Left, box.Bottom - k - 1, box.Left + s * 2 / 3, box.Bottom}, color);
        break;
    case DFCS_CAPTIONMAX:
        canvas.FillSolidRect({box.Left, box.Top, box.Right, box.Top + k + 1}, color);
        canvas.FillSolidRect({box.Left, box.Top, box.Left + 1, box.Bottom}, color);
        canvas.FillSolidRect({box.Right - 1, box.Top, box.Right, box.Bottom}, color);
        canvas.FillSolidRect({box.Left, box.Bottom - 1, box.Right, box.Bottom}, color);
        break;
    case DFCS_CAPTIONRESTORE: {
        // Two window outlines, each two thirds of the box wide: one at the top right, the other at
        // the bottom left. Each has a thicker top for its caption.
        const int32_t inner = s * 2 / 3;
        for (const TRect& part : {TRect{box.Right - inner, box.Top, box.Right, box.Top + inner},
                                  TRect{box.Left, box.Bottom - inner, box.Left + inner, box.Bottom}}) {
            canvas.FillSolidRect({part.Left, part.Top, part.Right, part.Top + k + 1}, color);
            canvas.FillSolidRect({part.Left, part.Top, part.Left + 1, part.Bottom}, color);
            canvas.FillSolidRect({part.Right - 1, part.Top, part.Right, part.Bottom}, color);
            canvas.FillSolidRect({part.Left, part.Bottom - 1, part.Right, part.Bottom}, color);
        }
        break;
    }
    default: { // help: a question mark in bold text
        // The font and the background mode are changed between SaveDC and RestoreDC(-1), so the
        // caller's settings come back. The transparent mode keeps the button face visible around
        // the sign, which is centred by its measured extent.
        canvas.SaveDC();
        canvas.GetFont()->SetData({QStringLiteral("Arial"), -s, {fsBold}, DEFAULT_CHARSET, 0, fpDefault, color, 96});
        canvas.SetBkMode(TRANSPARENT);
        const TSize extent = canvas.TextExtent(QStringLiteral("?"));
        canvas.TextOut(box.Left + (s - extent.cx) / 2, box.Top + (s - extent.cy) / 2, QStringLiteral("?"));
        canvas.RestoreDC(-1);
        break;
    }
    }
}

// Draws a glyph in its colour, shifted when pushed, etched when inactive.
template <class F> void FaceGlyph(uint32_t state, TColor color, F&& draw)
{
    const int32_t shift = (state & DFCS_PUSHED) ? 1 : 0;
    // The highlight copy goes first, one pixel further down and right, and the shadow copy over it
    // leaves a light rim. In the other order the highlight would cover part of the shadow. The
    // colour passed in is not used for an inactive glyph.
    if (state & DFCS_INACTIVE) {
        draw(shift + 1, clBtnHighlight);
        draw(shift, clBtnShadow);
    } else
        draw(shift, color);
}

TRect Shifted(TRect rect, int32_t by)
{
    OffsetRect(rect, by, by);
    return rect;
}

void SizeGrip(TCanvas& canvas, const TRect& rect, bool transparent)
{
    if (!transparent)
        canvas.FillSolidRect(rect, clBtnFace);
    // Ridges run diagonally from the bottom to the right side, four pixels apart, each one
    // highlight and two shadow pixels wide. A size of 12 gives three ridges, at 0, 4 and 8. The
    // test against the right edge keeps the shadow inside the rectangle.
    const int32_t size = std::min(rect.Width(), rect.Height());
    for (int32_t line = 0; line + 4 <= size; line += 4)
        for (int32_t i = 0; i < size - line; ++i) {
            const int32_t x = rect.Right - size + line + i, y = rect.Bottom - 1 - i;
            canvas.FillSolidRect({x, y, x + 1, y + 1}, clBtnHighlight);
            for (int32_t d = 1; d <= 2 && x + d < rect.Right; ++d)
                canvas.FillSolidRect({x + d, y, x + d + 1, y + 1}, clBtnShadow);
        }
}

void CheckBox(TCanvas& canvas, TRect& rect, uint32_t state)
{
    // Both branches leave rect shrunk to the inside of the frame, which the fill and the check
    // mark below depend on.
    if (state & (DFCS_FLAT | DFCS_MONO)) {
        const TColor frame = (state & DFCS_MONO) ? clWindowFrame : clBtnShadow;
        EdgeRing(canvas, rect, BF_RECT, frame, frame);
    } else
        DrawEdge(canvas, rect, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // The inside is grey for an inactive or pushed box, and also for the third state of a
    // three-state box, which is DFCS_BUTTON3STATE together with DFCS_CHECKED.
    const bool grey = (state & (DFCS_INACTIVE | DFCS_PUSHED)) || ((state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED));
    canvas.FillSolidRect(rect, grey ? clBtnFace : clWindow);
    if (state & DFCS_CHECKED)
        CheckMark(canvas, rect,
                  (state & DFCS_INACTIVE) ? clGrayText : (state & DFCS_BUTTON3STATE) ? clBtnShadow : clWindowText);
}

// Rings of the radio button, the upper-left half of each in its first colour.
void RadioButton(TCanvas& canvas, const TRect& rect, uint32_t state)
{
    const int32_t size = std::min(rect.Width(), rect.Height());
    // The button is a circle in a square of the shorter side, at the left of the rectangle and
    // centred from top to bottom.
    TRect box = Bounds(rect.Left, rect.Top + (rect.Height() - size) / 2, size, size);
    const TRegion upperLeft =
        TRegion::FromPolygon({{box.Left, box.Top}, {box.Right, box.Top}, {box.Left, box.Bottom}}, ALTERNATE);
    // The band is the outer ellipse less one that is a pixel smaller all round. Each call leaves
    // box shrunk, so the next ring and the final fill land inside it. The dividing triangle is
    // taken from the box before the first ring and serves both.
    const auto ring = [&](TColor first, TColor second) {
        const TRegion outer = TRegion::FromEllipse(box);
        InflateRect(box, -1, -1);
        const TRegion band = TRegion::Combine(outer, TRegion::FromEllipse(box), RGN_DIFF);
        canvas.FillRgn(TRegion::Combine(band, upperLeft, RGN_AND), TBrush::Solid(ColorToRGB(first)));
        canvas.FillRgn(TRegion::Combine(band, upperLeft, RGN_DIFF), TBrush::Solid(ColorToRGB(second)));
    };
    if (state & (DFCS_FLAT | DFCS_MONO)) {
        const TColor frame = (state & DFCS_MONO) ? clWindowFrame : clBtnShadow;
        ring(frame, frame);
    } else {
        ring(clBtnShadow, clBtnHighlight);
        ring(cl3DDkShadow, cl3DLight);
    }
    const bool grey = state & (DFCS_INACTIVE | DFCS_PUSHED);
    canvas.FillRgn(TRegion::FromEllipse(box), TBrush::Solid(ColorToRGB(grey ? clBtnFace : clWindow)));
    if (state & DFCS_CHECKED) {
        const int32_t dot = std::max(2, box.Width() / 2);
        const TRect centre = Bounds(box.Left + (box.Width() - dot) / 2, box.Top + (box.Height() - dot) / 2, dot, dot);
        canvas.FillRgn(TRegion::FromEllipse(centre),
                       TBrush::Solid(ColorToRGB((state & DFCS_INACTIVE) ? clGrayText : clWindowText)));
    }
}

void PushButton(TCanvas& canvas, TRect& rect, uint32_t state)
{
    // BF_ADJUST shrinks rect to the face inside the edge, so the fills below do not paint over the
    // edge.
    if (state & (DFCS_FLAT | DFCS_MONO))
        DrawEdge(canvas, rect, EDGE_RAISED, BF_RECT | BF_ADJUST | ((state & DFCS_MONO) ? BF_MONO : BF_FLAT));
    else
        DrawEdge(canvas, rect, (state & (DFCS_PUSHED | DFCS_CHECKED)) ? EDGE_SUNKEN : EDGE_RAISED,
                 BF_RECT | BF_SOFT | BF_ADJUST);
    // The dither is for a button that is checked but not pressed at the moment; the other states
    // get a plain face.
    if (!(state & DFCS_CHECKED) || (state & DFCS_PUSHED)) {
        canvas.FillSolidRect(rect, clBtnFace);
        return;
    }
    // A checked button shows a dither of the face and highlight colours.
    auto pattern = std::make_shared<TDib>(2, 2, 32);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            pattern->SetPixel(x, y, ColorToRGB((x + y) % 2 ? clBtnFace : clBtnHighlight));
    canvas.FillRgn(TRegion(rect), {clWhite, bsSolid, std::move(pattern)});
}

void MenuMark(TCanvas& canvas, const TRect& rect, uint32_t state)
{
    canvas.FillSolidRect(rect, clWhite);
    const TRect box = GlyphBox(rect, 6);
    // The low byte names the mark; a value other than check or bullet gives the arrow of a
    // submenu, pointing right.
    switch (state & 0xFF) {
    case DFCS_MENUCHECK:
        CheckMark(canvas, box, clBlack);
        break;
    case DFCS_MENUBULLET: {
        const int32_t dot = std::max(2, box.Width() / 3);
        canvas.FillRgn(TRegion::FromEllipse(Bounds(box.Left + (box.Width() - dot) / 2,
                                                   box.Top + (box.Height() - dot) / 2, dot, dot)),
                       TBrush::Solid(clBlack));
        break;
    }
    default:
        Arrow(canvas, box, 3, clBlack);
        break;
    }
}

// Leaves rect shrunk to the inside of the edge, so that a glyph drawn next is placed on the face.
void ButtonFace(TCanvas& canvas, TRect& rect, uint32_t state)
{
    if (state & DFCS_FLAT)
        DrawEdge(canvas, rect, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_FLAT | BF_MIDDLE);
    else
        DrawEdge(canvas, rect, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE);
}

} // namespace

void DrawEdge(TCanvas& canvas, TRect& rect, uint32_t edge, uint32_t flags)
{
    // Monochrome takes precedence over flat, and both over the raised and sunken colours. BF_SOFT
    // exchanges the outer and inner ring's top-left colours: a raised edge has cl3DLight outside
    // and clBtnHighlight inside, a soft one the reverse.
    const bool soft = flags & BF_SOFT, mono = flags & BF_MONO, flat = flags & BF_FLAT;
    const uint32_t sides = flags & BF_RECT;
    TRect r = rect;
    const auto ring = [&](uint32_t raised, uint32_t sunken, bool outer) {
        if (!(edge & (raised | sunken)))
            return;
        if (mono)
            EdgeRing(canvas, r, sides, outer ? clWindowFrame : clWindow, outer ? clWindowFrame : clWindow);
        else if (flat)
            EdgeRing(canvas, r, sides, outer ? clBtnShadow : clBtnFace, outer ? clBtnShadow : clBtnFace);
        else if (edge & raised)
            EdgeRing(canvas, r, sides, outer != soft ? cl3DLight : clBtnHighlight, outer ? cl3DDkShadow : clBtnShadow);
        else
            EdgeRing(canvas, r, sides, outer != soft ? clBtnShadow : cl3DDkShadow, outer ? clBtnHighlight : cl3DLight);
    };
    // The outer ring goes first because EdgeRing shrinks r, which puts the inner ring directly
    // inside it. When edge asks for just one ring, the other call returns without shrinking
    // anything.
    ring(BDR_RAISEDOUTER, BDR_SUNKENOUTER, true);
    ring(BDR_RAISEDINNER, BDR_SUNKENINNER, false);
    if ((flags & BF_MIDDLE) && !r.IsEmpty())
        canvas.FillSolidRect(r, mono ? clWindow : clBtnFace);
    // The work is done on a copy, so the caller's rectangle changes only on request.
    if (flags & BF_ADJUST)
        rect = r;
}

void DrawFrameControl(TCanvas& canvas, TRect& rect, uint32_t kind, uint32_t state)
{
    TRect face = rect;
    // The low byte selects the control or glyph; the bits above it are flags such as pushed,
    // inactive or flat.
    const uint32_t glyph = state & 0xFF;
    switch (kind) {
    case DFC_BUTTON:
        // Push and radio buttons are recognised by their bits; what remains is drawn as a check
        // box, including the three-state one.
        if (glyph & DFCS_BUTTONPUSH)
            PushButton(canvas, face, state);
        else if (glyph & DFCS_BUTTONRADIO)
            RadioButton(canvas, face, state);
        else
            CheckBox(canvas, face, state);
        break;
    case DFC_CAPTION:
        ButtonFace(canvas, face, state);
        FaceGlyph(state, clBtnText, [&](int32_t shift, TColor color) {
            CaptionGlyph(canvas, Shifted(GlyphBox(face, 5), shift), glyph, color);
        });
        break;
    case DFC_SCROLL:
        // The size grip has no button face, so it is drawn and left before ButtonFace.
        if (glyph == DFCS_SCROLLSIZEGRIP) {
            SizeGrip(canvas, face, state & DFCS_TRANSPARENT);
            break;
        }
        ButtonFace(canvas, face, state);
        FaceGlyph(state, clBtnText, [&](int32_t shift, TColor color) {
            // Indexed by the scroll glyph: up, down, left and right, then down again for the combo
            // box arrow. Larger values are held to the last entry.
            static constexpr int kDirections[] = {0, 1, 2, 3, 1, 1};
            Arrow(canvas, Shifted(face, shift), kDirections[std::min<uint32_t>(glyph, 5)], color);
        });
        break;
    case DFC_MENU:
        MenuMark(canvas, face, state);
        break;
    default:
        throw EArgumentException(QStringLiteral("DrawFrameControl: tipo de controle inválido %1").arg(kind));
    }
    // The controls above work on the copy, and the inner rectangle they leave goes back to the
    // caller only when asked for. Radio buttons and menu marks leave the copy as it was.
    if (state & DFCS_ADJUSTRECT)
        rect = face;
}
