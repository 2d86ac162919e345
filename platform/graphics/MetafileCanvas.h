#pragma once
// TMetafileCanvas: the canvas that records. Every drawing call becomes the
// standard enhanced-metafile record a Windows metafile device context would
// write, so the pictures open in any EMF reader:
// - drawing objects as creation records (LOGPEN, or EXTLOGPEN for geometric
//   pens; LOGBRUSH, or a DIB pattern brush; LOGFONTW), selected when the
//   canvas selects them and deleted once no state refers to them any more, so
//   object slots are reused (the lowest free one first);
// - lines, polylines, polygons and Béziers (the 16-bit record forms when the
//   coordinates fit), rectangles, ellipses, rounded rectangles, arcs, chords
//   and pies, pixels, flood and gradient fills;
// - text as EMR_EXTTEXTOUTW with the advances it was measured with;
// - bitmaps as EMR_STRETCHDIBITS (cropped to the source rectangle), pattern
//   fills as EMR_BITBLT without a source, regions as EMR_FILLRGN or
//   EMR_INVERTRGN, transparent and blended copies as EMR_TRANSPARENTBLT and
//   EMR_ALPHABLEND;
// - the device-context state as it changes: background, text colour and
//   alignment, mix and fill modes, stretch mode, brush origin, mapping mode,
//   window and viewport, world transform, clip region, meta region, arc
//   direction, mapper flags, saved states;
// - path brackets as their records (BEGINPATH, the figures' own records,
//   CLOSEFIGURE, ENDPATH, then FILLPATH, STROKEPATH, STROKEANDFILLPATH,
//   SELECTCLIPPATH or ABORTPATH). The
//   canvas hands over the whole clip region it has combined; it is written
//   as a reset to no clip (EMR_EXTSELECTCLIPRGN, RGN_COPY without data)
//   followed by EMR_INTERSECTCLIPRECT when it is one rectangle under a
//   mapping that only moves, else by the region (EMR_EXTSELECTCLIPRGN,
//   RGN_AND), a form every reader understands. The current position is
//   written (EMR_MOVETOEX) just before a record that starts from it.
// The header carries the bounds of everything drawn (reference-device
// pixels), the picture frame (hundredths of a millimetre: the metafile's size
// when one was set, else the bounds), the reference device and the
// description. The canvas answers the reference device's capabilities, as a
// metafile device context does, with DT_METAFILE as its technology; it has no
// pixels to read (GetPixel answers CLR_INVALID).

#include "platform/graphics/Canvas.h"

#include <QString>

#include <memory>

class TMetafile;

// The display pictures are recorded for when no device is named: 96 pixels
// per inch, 1920 x 1080 pixels.
TDeviceCaps ReferenceDisplayCaps();

class TMetafileCanvas : public TCanvas {
    VELMIRA_CLASS(TMetafileCanvas, TCanvas)

public:
    // Records for the reference device (a size or resolution that is not
    // positive counts as the display's); the metafile receives the records
    // when the canvas is destroyed. EArgumentException for a null metafile.
    explicit TMetafileCanvas(TMetafile* metafile, const TDeviceCaps& reference = ReferenceDisplayCaps());
    TMetafileCanvas(TMetafile* metafile, const TDeviceCaps& reference, const QString& createdBy,
                    const QString& description);
    ~TMetafileCanvas() override;

protected:
    void StateChanged(TCanvasChange change) override;
    void DoSaveDC() override;
    void DoRestoreDC(int32_t savedDC) override;
    void DoLineTo(int32_t x, int32_t y) override;
    void DoPolyline(const std::vector<TPoint>& points) override;
    void DoPolyBezier(const std::vector<TPoint>& points) override;
    void DoPolylineTo(const std::vector<TPoint>& points) override;
    void DoAngleArc(int32_t x, int32_t y, uint32_t radius, double startAngle, double sweepAngle) override;
    void DoPolyBezierTo(const std::vector<TPoint>& points) override;
    void DoPolygon(const std::vector<TPoint>& points) override;
    void DoPolyPolygon(const std::vector<std::vector<TPoint>>& polygons) override;
    void DoRectangle(const TRect& rect) override;
    void DoEllipse(const TRect& rect) override;
    void DoRoundRect(const TRect& rect, int32_t ellipseWidth, int32_t ellipseHeight) override;
    void DoArc(TArcKind kind, const TRect& rect, const TPoint& start, const TPoint& end) override;
    void DoPatBlt(const TRect& rect, uint32_t rop, const TBrushData& brush) override;
    void DoFillRgn(const TRegion& region, uint32_t rop, const TBrushData& brush) override;
    void DoGradientFill(const std::vector<TTriVertex>& vertices, const std::vector<TGradientRect>& rects,
                        uint32_t mode) override;
    bool DoFloodFill(int32_t x, int32_t y, TColor color, int32_t fillType) override;
    TColor DoGetPixel(int32_t x, int32_t y) override;
    void DoSetPixel(int32_t x, int32_t y, TColor color) override;
    void DoStretchBlt(const TRect& dest, const TBlitSource& source, const TRect& src, uint32_t rop) override;
    void DoTransparentBlt(const TRect& dest, const TBlitSource& source, const TRect& src,
                          TColor transparent) override;
    void DoAlphaBlend(const TRect& dest, const TBlitSource& source, const TRect& src,
                      const TBlendFunction& blend) override;
    void DoExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, const QString& text,
                      const std::vector<int32_t>& dx) override;
    bool RecordsPaths() const override { return true; }
    void DoPathCall(TPathCall call, int32_t mode) override;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
