// The canvas's path bracket: figures collected in device coordinates, widened
// by the pen through Qt's path stroker, turned into regions by the fill mode,
// filled, stroked or made the clip. A recording canvas is told of each call
// and still gets the shapes, so its records keep the bracket.

#include "platform/graphics/Canvas.h"

#include "platform/rtl/Exceptions.h"

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace {

// Points along the ellipse of the box from parameter t0 to t1 (radians,
// counter-clockwise on a y-down device), ends included.
std::vector<TPointF> EllipseRun(const TRect& box, double t0, double t1)
{
    // Edges are widened to double before they are added or subtracted, so a box spanning most of
    // the 32-bit range cannot overflow here.
    const double cx = (box.Left + double(box.Right)) / 2, cy = (box.Top + double(box.Bottom)) / 2;
    const double a = (box.Right - double(box.Left)) / 2, b = (box.Bottom - double(box.Top)) / 2;
    const double size = std::min(std::max(std::abs(a), std::abs(b)), 1e6);
    // The step count grows with the sweep and the square root of the larger half axis. A quarter
    // turn at half axis 100 gives ceil(1.571 * 10 * 2) = 32 steps and so 33 points. An empty box
    // still gets 4 steps, which is five coinciding points.
    const int steps = std::clamp(int(std::ceil(std::abs(t1 - t0) * std::sqrt(size) * 2)), 4, 1024);
    std::vector<TPointF> points;
    points.reserve(size_t(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const double t = t0 + (t1 - t0) * i / steps;
        points.push_back({cx + a * std::cos(t), cy - b * std::sin(t)});
    }
    return points;
}

// The parameter where the radial through p meets the ellipse of the box.
double RadialParameter(const TRect& box, const TPoint& p)
{
    // Each offset is divided by its own half axis, so the result is the ellipse's parameter and
    // not the geometric angle. With half axes 100 and 50, a point 100 right and 50 above the
    // centre gives atan2(1, 1), or 45 degrees, where the plain angle is about 26.6. The 1e-9 floor
    // keeps a flat box from dividing by zero.
    const double cx = (box.Left + double(box.Right)) / 2, cy = (box.Top + double(box.Bottom)) / 2;
    const double a = std::max(std::abs(box.Right - double(box.Left)) / 2, 1e-9);
    const double b = std::max(std::abs(box.Bottom - double(box.Top)) / 2, 1e-9);
    return std::atan2(-(p.Y - cy) / b, (p.X - cx) / a);
}

// A path holds a bounded number of points: Béziers and arcs turn a few
// numbers into many.
constexpr size_t MaxPathPoints = size_t(1) << 22;

} // namespace

std::vector<TPoint> EllipsePoints(const TRect& r)
{
    // Enough corners that the outline stays within half a pixel of the curve.
    const double rx = std::abs(double(r.Right) - r.Left) / 2.0;
    const double ry = std::abs(double(r.Bottom) - r.Top) / 2.0;
    // A circle of radius 50 gives ceil(3.1416 * 10 * 2) = 63 corners; a degenerate box still gets
    // 8.
    const int steps = std::clamp(int(std::ceil(std::numbers::pi * std::sqrt(2 * std::max(rx, ry)) * 2)), 8, 720);
    const double cx = (double(r.Left) + r.Right) / 2.0;
    const double cy = (double(r.Top) + r.Bottom) / 2.0;
    std::vector<TPoint> points;
    points.reserve(size_t(steps));
    // The loop stops short of a full turn, so the first corner is not repeated at the end and the
    // caller has to close the outline.
    for (int i = 0; i < steps; ++i) {
        const double t = 2 * std::numbers::pi * i / steps;
        points.push_back({int32_t(std::lround(cx + rx * std::cos(t))), int32_t(std::lround(cy - ry * std::sin(t)))});
    }
    return points;
}

// Starting a bracket drops whatever path was there before, open or finished.
void TCanvas::BeginPath()
{
    FPath = TPath{};
    if (RecordsPaths())
        DoPathCall(TPathCall::pcBegin, 0);
}

void TCanvas::EndPath()
{
    // Without an open path nothing changes and nothing is recorded. Otherwise the figures stay in
    // FPath for the call that consumes them, and TakePath hands out a path only after Open has
    // become false.
    if (!PathOpen())
        return;
    FPath->Open = false;
    if (RecordsPaths())
        DoPathCall(TPathCall::pcEnd, 0);
}

void TCanvas::AbortPath()
{
    FPath.reset();
    if (RecordsPaths())
        DoPathCall(TPathCall::pcAbort, 0);
}

bool TCanvas::CloseFigure()
{
    if (!PathOpen() || FPath->Figures.empty())
        return false;
    // Closing only sets a flag and adds no point; StrokeFigures later draws the joining edge by
    // choosing Polygon. With FigureOpen false, the next ExtendFigure starts a new figure.
    FPath->Closed.back() = true;
    FPath->FigureOpen = false;
    if (RecordsPaths())
        DoPathCall(TPathCall::pcCloseFigure, 0);
    return true;
}

bool TCanvas::AddPathFigure(std::vector<TPoint> points, bool closed)
{
    if (!PathOpen())
        return false;
    std::vector<TPointF> figure;
    figure.reserve(points.size());
    // Points are mapped when they are added, so a later change of mapping does not move figures
    // already in the path.
    for (const TPoint& p : points)
        figure.push_back(LPtoDPF({double(p.X), double(p.Y)}));
    return AddDeviceFigure(std::move(figure), closed);
}

// True tells the caller that the path took the figure and nothing else is to be done. False comes
// back without an open path, but also on a recording canvas, where the figure has been stored all
// the same.
bool TCanvas::AddDeviceFigure(std::vector<TPointF> device, bool closed)
{
    if (!PathOpen())
        return false;
    // The limit of 4194304 points counts all figures together and is tested before the figure is
    // stored.
    FPath->Points += device.size();
    if (FPath->Points > MaxPathPoints)
        throw EOutOfResources(QStringLiteral("TCanvas: caminho com mais de %1 pontos").arg(MaxPathPoints));
    // Empty lists are skipped, so a stored figure has a first point for WidenPath to start from.
    // Figures and Closed grow together because StrokeFigures reads both by the same index.
    if (!device.empty()) {
        FPath->Figures.push_back(std::move(device));
        FPath->Closed.push_back(closed);
        FPath->FigureOpen = !closed;
    }
    return !RecordsPaths();
}

void TCanvas::ExtendFigure(const std::vector<TPointF>& device)
{
    // With no figure in progress, the new one begins at the current pen position. The caller must
    // have made sure that FPath exists, as it is dereferenced unchecked.
    if (!FPath->FigureOpen)
        AddPathFigure(std::vector<TPoint>{FState.PenPos}, false);
    if (FPath->Figures.empty())
        return;
    FPath->Points += device.size();
    if (FPath->Points > MaxPathPoints)
        throw EOutOfResources(QStringLiteral("TCanvas: caminho com mais de %1 pontos").arg(MaxPathPoints));
    auto& figure = FPath->Figures.back();
    figure.insert(figure.end(), device.begin(), device.end());
}

std::vector<TPointF> TCanvas::FlattenBeziers(TPointF from, const std::vector<TPointF>& controls)
{
    std::vector<TPointF> points;
    // Controls are read in threes and each curve starts where the previous one ended. Leftovers
    // are ignored: seven controls make two curves. The start point is not emitted, since the
    // figure being extended already ends there.
    for (size_t i = 0; i + 2 < controls.size(); i += 3) {
        const TPointF p0 = from, p1 = controls[i], p2 = controls[i + 1], p3 = controls[i + 2];
        const double length = std::hypot(p1.X - p0.X, p1.Y - p0.Y) + std::hypot(p2.X - p1.X, p2.Y - p1.Y) +
                              std::hypot(p3.X - p2.X, p3.Y - p2.Y);
        // The length of the control polygon is an upper bound for the curve's length. A length of
        // 100 gives 11 steps, and a curve of zero length still yields its end point.
        const int steps = std::clamp(int(std::sqrt(std::min(length, 1e6))) + 1, 1, 256);
        for (int step = 1; step <= steps; ++step) {
            const double t = double(step) / steps, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            points.push_back({a * p0.X + b * p1.X + c * p2.X + d * p3.X, a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y});
        }
        from = p3;
    }
    return points;
}

std::vector<TPointF> TCanvas::ArcFigure(const TRect& box, const TPoint& start, const TPoint& end,
                                        bool clockwise) const
{
    const double t0 = RadialParameter(box, start);
    double t1 = RadialParameter(box, end);
    // The parameter rises counter-clockwise, so the end is moved a full turn when it lies on the
    // wrong side of the start. From 90 degrees to 0 counter-clockwise, the end becomes 360 and the
    // sweep 270. Equal radials give the whole ellipse in either direction.
    if (clockwise) {
        if (t1 >= t0)
            t1 -= 2 * std::numbers::pi;
    } else if (t1 <= t0)
        t1 += 2 * std::numbers::pi;
    std::vector<TPointF> points = EllipseRun(box, t0, t1);
    // Mapping comes after flattening, so a rotating or shearing transform acts on the curve's
    // points and not on its box.
    for (TPointF& p : points)
        p = LPtoDPF(p);
    return points;
}

std::vector<TPointF> TCanvas::RoundRectFigure(const TRect& box, int32_t ellipseWidth, int32_t ellipseHeight) const
{
    const TRect r = box.Normalized();
    // The corner ellipse cannot exceed the box: an ellipse width of 60 in a box 40 wide becomes
    // 40, and the top corners then meet in the middle.
    const int32_t w = std::min(std::abs(ellipseWidth), r.Width()), h = std::min(std::abs(ellipseHeight), r.Height());
    constexpr double quarter = std::numbers::pi / 2;
    std::vector<TPointF> points;
    const auto corner = [&](const TRect& cornerBox, int k) {
        const std::vector<TPointF> run = EllipseRun(cornerBox, k * quarter, (k + 1) * quarter);
        points.insert(points.end(), run.begin(), run.end());
    };
    // The corners run counter-clockwise from the top right, each starting where the straight edge
    // from the previous one ends, so the edges need no points of their own. Zero corner sizes
    // collapse each run onto its corner and leave a plain rectangle.
    corner({r.Right - w, r.Top, r.Right, r.Top + h}, 0);
    corner({r.Left, r.Top, r.Left + w, r.Top + h}, 1);
    corner({r.Left, r.Bottom - h, r.Left + w, r.Bottom}, 2);
    corner({r.Right - w, r.Bottom - h, r.Right, r.Bottom}, 3);
    for (TPointF& p : points)
        p = LPtoDPF(p);
    return points;
}

std::optional<TCanvas::TPath> TCanvas::TakePath(TPathCall call, int32_t mode)
{
    if (RecordsPaths()) {
        if (call != TPathCall::pcSelectClip)
            Require(rqPen | rqBrush);
        DoPathCall(call, mode);
    }
    // Moving from an optional leaves it engaged, hence the explicit reset. The path is used up
    // even when it is still open or empty and the caller gets nothing.
    std::optional<TPath> path = std::move(FPath);
    FPath.reset();
    if (!path || path->Open || path->Figures.empty())
        return std::nullopt;
    return path;
}

TRect TCanvas::DeviceLimit() const
{
    // Without known device dimensions the limit is the region's own maximum. Otherwise two pixels
    // are kept beyond each edge: 800 by 600 gives -2, -2, 802, 602.
    if (FDeviceCaps.HorzRes <= 0 || FDeviceCaps.VertRes <= 0)
        return TRegion::MaxLimit();
    return {-2, -2, FDeviceCaps.HorzRes + 2, FDeviceCaps.VertRes + 2};
}

TRegion TCanvas::FiguresRegion(const TPath& path) const
{
    // Whole device pixels, as the shapes outside a path round their corners.
    std::vector<std::vector<TPointF>> rounded;
    rounded.reserve(path.Figures.size());
    for (const auto& figure : path.Figures) {
        std::vector<TPointF> points;
        points.reserve(figure.size());
        for (const TPointF& p : figure)
            points.push_back({std::round(p.X), std::round(p.Y)});
        rounded.push_back(std::move(points));
    }
    // All figures go into one call, so the fill mode also decides what happens where separate
    // figures overlap.
    return TRegion::FromPolygons(rounded, FState.PolyFillMode, DeviceLimit());
}

template <class F> void TCanvas::InDevice(F&& draw)
{
    // The figures are already in device coordinates, so the mapping is neutralised to avoid
    // transforming them twice. The save and restore also undo the pen and brush changes
    // StrokeFigures makes inside draw.
    SaveDC();
    SetGraphicsMode(GM_ADVANCED);
    ModifyWorldTransform({}, MWT_IDENTITY);
    SetMapMode(MM_TEXT);
    SetWindowOrg({0, 0});
    SetViewportOrg({0, 0});
    draw();
    RestoreDC(-1);
}

void TCanvas::FillFigures(const TPath& path)
{
    const TBrushData brush = FBrush->GetData();
    if (brush.Style == bsClear && !brush.Pattern)
        return;
    const TRegion region = FiguresRegion(path);
    if (!region.IsEmpty())
        InDevice([&] { FillRgn(region, brush); });
}

void TCanvas::StrokeFigures(const TPath& path)
{
    TPenData pen = FPen->GetData();
    if (pen.Style == psClear)
        return;
    // The width is scaled here because InDevice resets the mapping. The factor is the square root
    // of the area scale: 2 across and 8 down give 4, so width 3 becomes 12. A non-geometric pen of
    // width 1 or less is left unscaled.
    if (pen.Geometric || pen.Width > 1) {
        const TXForm m = LogicalToDevice();
        const double scale = std::sqrt(std::abs(double(m.eM11) * m.eM22 - double(m.eM12) * m.eM21));
        pen.Width = SaturatedInt32(std::llround(std::min(pen.Width * scale, 1e6)));
    }
    InDevice([&] {
        FPen->SetData(pen);
        // Polygon also fills, so the brush is cleared to leave only the outline.
        FBrush->SetStyle(bsClear);
        for (size_t i = 0; i < path.Figures.size(); ++i) {
            std::vector<TPoint> points;
            for (const TPointF& p : path.Figures[i])
                points.push_back({SaturatedInt32(std::llround(std::clamp(p.X, -1e9, 1e9))),
                                  SaturatedInt32(std::llround(std::clamp(p.Y, -1e9, 1e9)))});
            if (path.Closed[i])
                Polygon(points);
            else
                Polyline(points);
        }
    });
}

bool TCanvas::FillPath()
{
    const std::optional<TPath> path = TakePath(TPathCall::pcFill);
    if (path && !RecordsPaths())
        FillFigures(*path);
    // The result says whether there was a finished path with figures, not whether anything was
    // painted: a clear brush still returns true.
    return path.has_value();
}

bool TCanvas::StrokePath()
{
    const std::optional<TPath> path = TakePath(TPathCall::pcStroke);
    if (path && !RecordsPaths())
        StrokeFigures(*path);
    return path.has_value();
}

bool TCanvas::StrokeAndFillPath()
{
    const std::optional<TPath> path = TakePath(TPathCall::pcStrokeAndFill);
    if (path && !RecordsPaths()) {
        // Filling comes first so that the outline stays on top of it.
        FillFigures(*path);
        StrokeFigures(*path);
    }
    return path.has_value();
}

bool TCanvas::SelectClipPath(int32_t mode)
{
    // The mode is checked before TakePath, so an invalid one leaves the path in place.
    if (mode < RGN_AND || mode > RGN_COPY)
        throw EArgumentException(QStringLiteral("TCanvas.SelectClipPath: modo inválido %1").arg(mode));
    const std::optional<TPath> path = TakePath(TPathCall::pcSelectClip, mode);
    if (!path)
        return false;
    const TRegion region = FiguresRegion(*path);
    const TRegion clip = mode == RGN_COPY ? region : TRegion::Combine(ClipOrSurface(), region, mode);
    // A recorder has written the call; its state follows without a record.
    SetClip(clip, !RecordsPaths());
    return true;
}

bool TCanvas::WidenPath()
{
    // Unlike filling or stroking, widening needs a finished path but keeps it, replacing its
    // figures with the outlines of the stroke.
    if (!FPath || FPath->Open || FPath->Figures.empty())
        return false;
    QPainterPath path;
    for (const auto& figure : FPath->Figures) {
        path.moveTo(figure.front().X, figure.front().Y);
        for (size_t i = 1; i < figure.size(); ++i)
            path.lineTo(figure[i].X, figure[i].Y);
    }
    QPainterPathStroker stroker;
    // A pen of width 0 is widened as 1, so the stroke has an area.
    stroker.setWidth(std::max(1, GetPen()->GetWidth()));
    stroker.setCapStyle(Qt::SquareCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    FPath->Figures.clear();
    FPath->Closed.clear();
    for (const QPolygonF& polygon : stroker.createStroke(path).simplified().toFillPolygons()) {
        std::vector<TPointF> figure;
        for (const QPointF& p : polygon)
            figure.push_back({p.x(), p.y()});
        FPath->Figures.push_back(std::move(figure));
        FPath->Closed.push_back(true);
    }
    return true;
}

TRegion TCanvas::PathToRegion()
{
    // The path is consumed here too, but no path call is recorded; an open path is discarded and
    // gives an empty region.
    const std::optional<TPath> path = std::move(FPath);
    FPath.reset();
    if (!path || path->Open)
        return {};
    return FiguresRegion(*path);
}
