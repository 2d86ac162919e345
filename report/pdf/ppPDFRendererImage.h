#pragma once
// Pictures: bitmaps and other raster pictures become image objects painted
// by name, stored once per document when the image name repeats. Metafiles
// are painted as bitmaps of their own drawing, magnified by the settings'
// quality. The command's picture is never changed: scaling and transparency
// work on a copy.

#include "report/pdf/ppPDFRenderer.h"

#include <memory>

class TBitmap;
class TGraphic;

class TppPDFRendererImage : public TppPDFRenderer {
public:
    static TClass DrawCommandClass();
    void RenderToPDF() override;

    // The painted rectangle: left and bottom in PDF space, points.
    double ImageLeft = 0, ImageBottom = 0, ImageWidth = 0, ImageHeight = 0;

    // A bitmap of any graphic, metafiles at the given magnification.
    static std::unique_ptr<TBitmap> GraphicToBitmap(TGraphic& aGraphic, int32_t aMetafileScale);

private:
    void ComputePlacement();
    void PaintImage();
};
