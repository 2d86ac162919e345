#pragma once
// The canvas that draws: on the pixels of a 32-bit image (bitmaps, the
// screen's back buffer, the raster pages of the page worker) or through a
// painter begun on any other device (a printer).
//
// On an image every operation is computed here, pixel by pixel, as the
// platform's drawing layer defines it: lines without their end pixel,
// filled shapes by the top-left rule, pens inside rectangles, the sixteen mix
// modes and the three-operand raster operations exactly, hatch and pattern
// brushes from the brush origin, aliased geometry. The image's pixels are
// treated as a 32-bit device-independent bitmap (blue, green, red, fourth
// byte): on RGB32 images the fourth byte stays 0xFF; on ARGB32 images,
// drawing writes 0 there as the platform does, except that a plain copy
// carries the source's fourth byte and AlphaBlend and GradientFill compute
// it. Text is the font engine's glyphs at the measured advances: each glyph's
// outline is rendered once per canvas and size by Qt with grayscale
// antialiasing (no hinting) and blended in the text colour; text turned or
// scaled off the pixel grid is rendered by Qt as a whole. Work follows the
// visible pixels, so shapes and transfers far larger than the surface cost
// no more than what shows. Under a world transform that turns, shapes and
// text turn with it; block transfers map only their corners.
//
// Through a painter the same geometry is handed to Qt as vector paths, so a
// printer receives curves and outline text; raster operations there are the
// composition modes Qt offers (a plain copy where it has none), and the
// pixels cannot be read (GetPixel answers CLR_INVALID, FloodFill false).
//
// Gradients (per channel, 16-bit values c0 and c1 over n pixels):
// c(i) = c0 + (c1 - c0) * i / (n - 1), truncated, the byte being c(i) >> 8,
// so the first pixel has exactly the first colour and the last the second.
// Alpha blending with source constant alpha SCA, where x * y / 255 is
// rounded to nearest as (t + (t >> 8)) >> 8 with t = x * y + 128:
// without AC_SRC_ALPHA each channel (the fourth included) becomes
// S * SCA / 255 + D * (255 - SCA) / 255; with it, each source channel is
// first scaled to S' = S * SCA / 255 and every channel becomes
// min(255, S' + D * (255 - A') / 255), A' being the scaled source alpha.
// Stretched transfers pick the source pixel under each destination pixel's
// centre; HALFTONE mode smooths instead.

#include "platform/graphics/Canvas.h"

#include <memory>

class QImage;
class QPainter;

class TPainterCanvas : public TCanvas {
    VELMIRA_CLASS(TPainterCanvas, TCanvas)

public:
    // Draws on the image, which must stay alive and be RGB32, ARGB32 or
    // ARGB32_Premultiplied (EInvalidGraphicOperation otherwise). The device
    // is a display of the image's size and resolution unless caps say more.
    explicit TPainterCanvas(QImage* image);
    TPainterCanvas(QImage* image, const TDeviceCaps& caps);
    // Draws through a painter begun on a device by its owner, which ends it.
    TPainterCanvas(QPainter* painter, const TDeviceCaps& caps);
    ~TPainterCanvas() override;

    // Points the canvas at another image (a bitmap that was resized), keeping
    // its objects and state.
    void SetImage(QImage* image);
    QImage* Image() const;

    TDib CopyToDib(const TRect& deviceRect) const override;

protected:
    void StateChanged(TCanvasChange change) override;
    void DoSaveDC() override;
    void DoRestoreDC(int32_t savedDC) override;
    void DoLineTo(int32_t x, int32_t y) override;
    void DoPolyline(const std::vector<TPoint>& points) override;
    void DoPolyBezier(const std::vector<TPoint>& points) override;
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

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
