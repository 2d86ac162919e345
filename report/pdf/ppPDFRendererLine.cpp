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
    const double g = weight / 2;
    canvas.SelectPen(*line.GetPen(), weight);
    auto stroke = [&](double aX1, double aY1, double aX2, double aY2) {
        canvas.MoveTo(aX1, aY1);
        canvas.LineTo(aX2, aY2);
    };
    switch (line.GetLinePosition()) {
    case lpTop:
        stroke(l, t + g, l + w, t + g);
        break;
    case lpBottom:
        stroke(l, t + h - g, l + w, t + h - g);
        break;
    case lpLeft:
        stroke(l + g, t + h, l + g, t);
        break;
    case lpRight:
        stroke(l + w - g, t + h, l + w - g, t);
        break;
    case lpDiagLeft:
        stroke(l, t, l + w, t + h);
        break;
    case lpDiagRight:
        stroke(l + w, t, l, t + h);
        break;
    }
    if (line.GetLineStyle() == lsDouble) {
        // A pen of no width still leaves a point between the two lines.
        const double e = line.GetPen()->GetWidth() != 0 ? g : 1;
        const double d = 2 * weight + e;
        const double s = 1.5 * weight;
        switch (line.GetLinePosition()) {
        case lpTop:
            stroke(l, t + d, l + w, t + d);
            break;
        case lpBottom:
            stroke(l, t + h - d, l + w, t + h - d);
            break;
        case lpLeft:
            stroke(l + d, t + h, l + d, t);
            break;
        case lpRight:
            stroke(l + w - d, t + h, l + w - d, t);
            break;
        case lpDiagLeft:
            stroke(l + s, t - s, l + w + s, t + h - s);
            break;
        case lpDiagRight:
            stroke(l + w - s, t - s, l - s, t + h - s);
            break;
        }
    }
    canvas.ExecuteStroke();
}
