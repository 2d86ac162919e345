#pragma once
// A line command: one or two strokes along an edge or a diagonal of its box.

#include "report/pdf/ppPDFRenderer.h"

class TppPDFRendererLine : public TppPDFRenderer {
public:
    static TClass DrawCommandClass();
    void RenderToPDF() override;
};
