#pragma once
// Pictures: bitmaps and other raster pictures become image objects painted
// by name, stored once per document when the image name repeats. Metafiles
// are replayed as vector content between "%Start Metafile" and "%End
// Metafile", or painted as bitmaps of their drawing, magnified by the
// settings' quality, when asked to. The command's picture is never changed:
// scaling and transparency work on a copy.

#include "report/pdf/ppPDFRenderer.h"

#include <memory>

class TBitmap;
class TGraphic;
class TMetafile;

class TppPDFRendererImage : public TppPDFRenderer {
public:
    static TClass DrawCommandClass();
    void RenderToPDF() override;

    // The painted rectangle: left and bottom in PDF space, points.
    double ImageLeft = 0, ImageBottom = 0, ImageWidth = 0, ImageHeight = 0;
    // Metafiles painted as bitmaps.
    bool ForceImage = false;

    // A bitmap of any graphic, metafiles at the given magnification.
    static std::unique_ptr<TBitmap> GraphicToBitmap(TGraphic& aGraphic, int32_t aMetafileScale);

private:
    void ComputePlacement();
    void PaintImage();
    void ReplayMetafile(TMetafile& aMetafile);
};
