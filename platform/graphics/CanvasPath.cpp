// The canvas's path bracket: figures collected in device coordinates, widened
// by the pen through Qt's path stroker, turned into regions by the fill mode.

#include "platform/graphics/Canvas.h"

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>

#include <cmath>
#include <numbers>

std::vector<TPoint> EllipsePoints(const TRect& r)
{
    // Enough corners that the outline stays within half a pixel of the curve.
    const double rx = std::abs(double(r.Right) - r.Left) / 2.0;
    const double ry = std::abs(double(r.Bottom) - r.Top) / 2.0;
    const int steps = std::clamp(int(std::ceil(std::numbers::pi * std::sqrt(2 * std::max(rx, ry)) * 2)), 8, 720);
    const double cx = (double(r.Left) + r.Right) / 2.0;
    const double cy = (double(r.Top) + r.Bottom) / 2.0;
    std::vector<TPoint> points;
    points.reserve(size_t(steps));
    for (int i = 0; i < steps; ++i) {
        const double t = 2 * std::numbers::pi * i / steps;
        points.push_back({int32_t(std::lround(cx + rx * std::cos(t))), int32_t(std::lround(cy - ry * std::sin(t)))});
    }
    return points;
}

void TCanvas::BeginPath()
{
    FPath = TPath{{}, true, false};
}

void TCanvas::EndPath()
{
    if (FPath)
        FPath->Open = false;
}

bool TCanvas::AddPathFigure(std::vector<TPoint> points, bool closed)
{
    if (!PathOpen())
        return false;
    std::vector<TPointF> figure;
    figure.reserve(points.size());
    for (const TPoint& p : points)
        figure.push_back(LPtoDPF({double(p.X), double(p.Y)}));
    FPath->Figures.push_back(std::move(figure));
    FPath->FigureOpen = !closed;
    return true;
}

bool TCanvas::WidenPath()
{
    if (!FPath || FPath->Open || FPath->Figures.empty())
        return false;
    QPainterPath path;
    for (const auto& figure : FPath->Figures) {
        path.moveTo(figure.front().X, figure.front().Y);
        for (size_t i = 1; i < figure.size(); ++i)
            path.lineTo(figure[i].X, figure[i].Y);
    }
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(1, GetPen()->GetWidth()));
    stroker.setCapStyle(Qt::SquareCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    FPath->Figures.clear();
    for (const QPolygonF& polygon : stroker.createStroke(path).simplified().toFillPolygons()) {
        std::vector<TPointF> figure;
        for (const QPointF& p : polygon)
            figure.push_back({p.x(), p.y()});
        FPath->Figures.push_back(std::move(figure));
    }
    return true;
}

TRegion TCanvas::PathToRegion()
{
    if (!FPath || FPath->Open) {
        FPath.reset();
        return {};
    }
    const TRegion region = TRegion::FromPolygons(FPath->Figures, GetPolyFillMode());
    FPath.reset();
    return region;
}
