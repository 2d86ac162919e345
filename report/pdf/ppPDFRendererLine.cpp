/*
 * Strokes a line command along one edge or a diagonal of its box, measured in points from the top
 * left. The pen is selected once, one or two lines are added to the path, and a single stroke at
 * the end paints them together.
 */
#include "report/pdf/ppPDFRendererLine.h"

#include "report/foundation/ppDrwCmd.h"

TClass TppPDFRendererLine::DrawCommandClass()
{
    return TppDrawLine::ClassInfo();
}

void TppPDFRendererLine::RenderToPDF()
{
    const auto& line = static_cast<const TppDrawLine&>(*GetDrawCommand());
    TppPDFCanvas& canvas = GetPDFCanvas();
    const double l = TppPDFUtils::MicronsToPoints(line.GetLeft());
    const double t = TppPDFUtils::MicronsToPoints(line.GetTop());
    const double w = TppPDFUtils::MicronsToPoints(line.GetWidth());
    const double h = TppPDFUtils::MicronsToPoints(line.GetHeight());
    const double weight = line.GetWeight();
    // A stroke lies half on each side of its path, so half the weight as inset keeps an edge line
    // inside the box: a weight of 2 at the top runs at t + 1 and covers t to t + 2.
    const double g = weight / 2;
    canvas.SelectPen(*line.GetPen(), weight);
    auto stroke = [&](double aX1, double aY1, double aX2, double aY2) {
        canvas.MoveTo(aX1, aY1);
        canvas.LineTo(aX2, aY2);
    };
    // An edge line moved inwards by aInset, or a diagonal moved up and
    // sideways by aShift.
    auto draw = [&](double aInset, double aShift) {
        switch (line.GetLinePosition()) {
        case lpTop:
            stroke(l, t + aInset, l + w, t + aInset);
            break;
        case lpBottom:
            stroke(l, t + h - aInset, l + w, t + h - aInset);
            break;
        case lpLeft:
            stroke(l + aInset, t + h, l + aInset, t);
            break;
        case lpRight:
            stroke(l + w - aInset, t + h, l + w - aInset, t);
            break;
        case lpDiagLeft:
            stroke(l + aShift, t - aShift, l + w + aShift, t + h - aShift);
            break;
        case lpDiagRight:
            stroke(l + w - aShift, t - aShift, l - aShift, t + h - aShift);
            break;
        }
    };
    draw(g, 0);
    // A pen of no width still leaves a point between the two lines.
    if (line.GetLineStyle() == lsDouble)
        draw(2 * weight + (line.GetPen()->GetWidth() != 0 ? g : 1), 1.5 * weight);
    canvas.ExecuteStroke();
}
