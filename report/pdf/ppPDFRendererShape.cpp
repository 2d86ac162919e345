/*
 * Draws a shape's gradient, fill and outline, in that order, so the outline lies on top.
 * RenderToPDF works on copies of the pen and brush, and RenderGradient paints a bitmap clipped to
 * the shape. Both get their outline from AppendPath, so the clip and the stroked path agree.
 */
#include "report/pdf/ppPDFRendererShape.h"

#include "platform/graphics/Bitmap.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/pdf/ppPDFXRef.h"

TClass TppPDFRendererShape::DrawCommandClass()
{
    return TppDrawShape::ClassInfo();
}

// Only adds the outline to the current path; the caller decides whether it is then stroked, filled
// or made the clip.
void TppPDFRendererShape::AppendPath(double aLeft, double aTop, double aWidth, double aHeight)
{
    const auto& shape = static_cast<const TppDrawShape&>(*GetDrawCommand());
    TppPDFCanvas& canvas = GetPDFCanvas();
    switch (shape.GetShapeType()) {
    case stRectangle:
    case stSquare:
        canvas.Rectangle(aLeft, aTop, aWidth, aHeight);
        break;
    case stRoundRect:
    case stRoundSquare:
        canvas.RoundRectangle(aLeft, aTop, aWidth, aHeight);
        break;
    case stEllipse:
    case stCircle:
        canvas.Ellipse(aLeft, aTop, aWidth, aHeight);
        break;
    default:
        throw EInvalidPropertyError(QStringLiteral("ShapeType not supported"));
    }
}

void TppPDFRendererShape::RenderToPDF()
{
    const auto& shape = static_cast<const TppDrawShape&>(*GetDrawCommand());
    // With both pen and brush clear, a gradient is not painted either.
    if (shape.GetPen()->GetStyle() == psClear && shape.GetBrush()->GetStyle() == bsClear)
        return;
    TBrush brush;
    brush.Assign(shape.GetBrush());
    if (shape.GetGradient()->GetStyle() != gsNone) {
        RenderGradient();
        // A fill would cover the gradient just painted, so only the outline is still to be drawn.
        brush.SetStyle(bsClear);
    }
    TPen pen;
    pen.Assign(shape.GetPen());
    // The path is stroked even for a clear pen, so the stroke takes the brush's colour to blend
    // into the fill.
    if (pen.GetStyle() == psClear)
        pen.SetColor(brush.GetColor());
    TppPDFCanvas& canvas = GetPDFCanvas();
    const bool rectangle = shape.GetShapeType() == stRectangle || shape.GetShapeType() == stSquare;
    // For rectangles the width is given in points, and a clear pen gets 0, which PDF draws as the
    // thinnest line the device has.
    if (rectangle)
        canvas.SelectPen(pen, pen.GetStyle() == psClear ? 0 : TppPDFUtils::ScreenPixelsToPoints(pen.GetWidth()));
    else
        canvas.SelectPen(pen);
    canvas.SelectBrush(brush);
    AppendPath(TppPDFUtils::MicronsToPoints(shape.GetLeft()), TppPDFUtils::MicronsToPoints(shape.GetTop()),
               TppPDFUtils::MicronsToPoints(shape.GetWidth()), TppPDFUtils::MicronsToPoints(shape.GetHeight()));
    if (brush.GetStyle() == bsClear)
        canvas.ExecuteStroke();
    else
        canvas.ExecuteStrokeAndFill();
}

void TppPDFRendererShape::RenderGradient()
{
    const auto& shape = static_cast<const TppDrawShape&>(*GetDrawCommand());
    const int32_t width = TppPDFUtils::MicronsToPixels(shape.GetWidth());
    const int32_t height = TppPDFUtils::MicronsToPixels(shape.GetHeight());
    // A shape less than two pixels wide or high gets no gradient; RenderToPDF still strokes its
    // outline.
    if (width < 2 || height < 2)
        return;
    TBitmap bitmap(width, height);
    bitmap.SetPixelFormat(pf24bit);
    const TPoint corner{TppPDFUtils::MicronsToPixels(shape.GetXCornerRound()),
                        TppPDFUtils::MicronsToPixels(shape.GetYCornerRound())};
    TppGradient::FillGradient(*bitmap.GetCanvas(), *shape.GetGradient(), corner, {0, 0, width, height},
                              shape.GetShapeType());
    const double h = TppPDFUtils::ScreenPixelsToPoints(shape.GetPen()->GetWidth()) / 2;
    const double left = TppPDFUtils::MicronsToPoints(shape.GetLeft());
    const double top = TppPDFUtils::MicronsToPoints(shape.GetTop());
    const double right = left + TppPDFUtils::MicronsToPoints(shape.GetWidth());
    const double bottom = top + TppPDFUtils::MicronsToPoints(shape.GetHeight());
    TppPDFCanvas& canvas = GetPDFCanvas();
    // The clip can only be undone by restoring the saved state; left in place, it would cut off
    // the outer half of the outline stroked afterwards.
    canvas.SaveGraphicsState();
    // The bitmap is the shape's rectangle: its corners stay unpainted.
    AppendPath(left, top, right - left, bottom - top);
    canvas.ExecuteClip();
    // The image reaches half a pen width past the right and bottom edges, and the clip holds it to
    // the outline.
    canvas.StretchDraw(left, top, right + h, bottom + h, &bitmap);
    canvas.RestoreGraphicsState();
}
