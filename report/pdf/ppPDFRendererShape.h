#pragma once
// Rectangles, rounded rectangles and ellipses, with an optional gradient
// painted as an image inside the shape. The command is never changed: pens
// and brushes are adjusted on copies.

#include "report/pdf/ppPDFRenderer.h"

class TppPDFRendererShape : public TppPDFRenderer {
public:
    static TClass DrawCommandClass();
    // EInvalidPropertyError "ShapeType not supported" for an unknown shape.
    void RenderToPDF() override;
    // The shape's gradient as an image clipped to its outline.
    void RenderGradient();

private:
    void AppendPath(double aLeft, double aTop, double aWidth, double aHeight);
};
