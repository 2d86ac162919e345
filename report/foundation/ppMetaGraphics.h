#pragma once
// Two targets of the metafile reader: a canvas the records are replayed on
// with the corresponding device-context operations, and a recorder that
// replays on a private bitmap and turns the records that are report draw
// commands (rectangles, ellipses, rounded rectangles, pattern fills, text)
// into draw commands. The converter turns a whole metafile into draw
// commands in thousandths of a millimetre.

#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppMetaFileReader.h"

#include <memory>
#include <vector>


class TppCanvasMetaGraphics : public TppInterfacedObject, public IppMetaGraphics {
    VELMIRA_CLASS(TppCanvasMetaGraphics, TppInterfacedObject)

public:
    explicit TppCanvasMetaGraphics(TCanvas* aCanvas);
    ~TppCanvasMetaGraphics() override;

    int32_t GetArcDirection() override;
    TBrush* GetBrush() override;
    TCopyMode GetCopyMode() override;
    TFont* GetFont() override;
    int32_t GetFontAngle() override { return 0; }
    uint32_t GetFontMapperFlags() override;
    int32_t GetMapMode() override;
    TPen* GetPen() override;
    int32_t GetPolyFillMode() override;
    int32_t GetStretchBltMode() override;
    uint32_t GetTextAlignmentFlags() override;
    TColor GetTextColor() override { return FTextColor; }
    uint32_t GetTextFlags() override;

    void SetArcDirection(int32_t aValue) override;
    void SetBrush(TBrush* aValue) override;
    void SetCopyMode(TCopyMode aValue) override;
    void SetFont(TFont* aValue) override;
    void SetFontAngle(int32_t) override {}
    void SetFontMapperFlags(uint32_t aValue) override;
    void SetMapMode(int32_t aValue) override;
    void SetPen(TPen* aValue) override;
    void SetPolyFillMode(int32_t aValue) override;
    void SetTextAlignmentFlags(uint32_t aValue) override;
    void SetTextFlags(uint32_t aValue) override;
    void SetStretchBltMode(int32_t aValue) override;

    void ExtSelectClipRgn(const TRegion* aRegion, const TppRegionDataHeader& aHeader, const std::vector<TRect>& aRects,
                          uint32_t aMode) override;
    void IntersectClipRect(const TRect& aRect) override;
    void ModifyWorldTransform(const TXForm& aXForm, uint32_t aMode) override;

    void OffsetClipRegion(int32_t aX, int32_t aY) override;
    // Saved states stack up: each restore brings back the latest one still
    // saved.
    void RestoreDC() override;
    void SaveDC() override;
    void SetBrushOrg(const TPoint& aPoint) override;
    void SetBkMode(int32_t aMode) override;
    void SetBkColor(TColor aColor) override;
    void SetMetaRgn() override;
    void SetPixelColor(const TPoint& aPoint, TColor aColor) override;
    // The bounds on the canvas scaled, through an anisotropic mapping.
    void InitializeView(const TRect& aBoundsRect, float aScaleX, float aScaleY) override;

    void SelectClipPath(int32_t aMode) override;
    void SetTextColor(TColor aValue) override { FTextColor = aValue; }
    void SetViewportExt(const TSize& aExtent) override;
    void SetViewportOrg(const TPoint& aPoint) override;
    void SetWindowExt(const TSize& aExtent) override;
    void SetWindowOrg(const TPoint& aPoint) override;
    void ScaleWindowExt(int32_t aXNum, int32_t aXDenom, int32_t aYNum, int32_t aYDenom) override;
    void SetWorldTransform(const TXForm& aXForm) override;

    void AngleArc(const TPoint& aCenterPoint, uint32_t aRadius, double aStartAngle, double aSweepAngle) override;
    void Arc(const TRect& aRect, const TPoint& aStartPoint, const TPoint& aEndPoint) override;
    void BeginPath() override;
    void CloseFigure() override;
    void Chord(const TRect& aRect, const TPoint& aStartPoint, const TPoint& aEndPoint) override;
    void Draw(int32_t aX, int32_t aY, TBitmap* aBitmap) override;
    void StretchDraw(const TRect& aRect, TBitmap* aBitmap) override;
    void EndPath() override;
    void Ellipse(const TRect& aRect) override;
    void FillPath() override;
    void StrokePath() override;
    void FillRect(const TRect& aRect) override;

    void FloodFill(const TPoint& aStartPoint, TColor aColor, uint32_t aMode) override;
    void GradientFill(const TRect& aRect, TColor aStartColor, uint32_t aMode, TColor aEndColor) override;
    void LineTo(int32_t aX, int32_t aY) override;
    void MoveTo(int32_t aX, int32_t aY) override;
    void PatBlt(const TRect& aRect, uint32_t aMode) override;
    void Pie(const TRect& aRect, const TPoint& aStartPoint, const TPoint& aEndPoint) override;
    void PolyBezier(const std::vector<TPoint>& aPoints) override;
    void PolyBezierTo(const std::vector<TPoint>& aPoints) override;
    void Polygon(const std::vector<TPoint>& aPoints) override;
    void PolyLine(const std::vector<TPoint>& aPoints) override;
    void PolyLineTo(const std::vector<TPoint>& aPoints) override;
    void PolyPolygon(const std::vector<TPoint>& aPoints, const std::vector<int32_t>& aCounts) override;
    void Rectangle(const TRect& aRect) override;
    void RoundRect(const TRect& aRect, const TSize& aCornerSize) override;
    // Clipped to the rectangle when the text flags ask for clipping or an
    // opaque box, else at the point unclipped; with advances through
    // ExtTextOut with the text flags.
    void TextRect(const TRect& aRect, int32_t aX, int32_t aY, const std::vector<int32_t>& aAdvances,
                  const QString& aText) override;

protected:
    TCanvas* FCanvas = nullptr;
    std::vector<int32_t> FSavedDCs;
    TColor FTextColor = clBlack;
    float FViewScaleX = 0;
    float FViewScaleY = 0;
    float FViewOrgX = 0;
    float FViewOrgY = 0;

private:
    // The picture's device units on the canvas's device, as InitializeView
    // placed them.
    TRegion PictureToDevice(const std::vector<TRect>& aRects) const;
    TRect FViewBounds;
    double FInitialScaleX = 1;
    double FInitialScaleY = 1;
};

class TppDrawCommandMetaGraphics : public TppCanvasMetaGraphics {
    VELMIRA_CLASS(TppDrawCommandMetaGraphics, TppCanvasMetaGraphics)

public:
    // Replays on a bitmap of its own; the canvas is not used.
    explicit TppDrawCommandMetaGraphics(TCanvas* aCanvas = nullptr);
    // The same for a picture shown on a page of that size in pixels.
    explicit TppDrawCommandMetaGraphics(const TSize& aPage);
    ~TppDrawCommandMetaGraphics() override;

    // Sizes the bitmap to the scaled bounds, each side from 1 pixel to the
    // page's (and never beyond MaxBitmapSide): it serves measuring, not
    // showing, and a header's bounds may claim any size.
    void InitializeView(const TRect& aBoundsRect, float aScaleX, float aScaleY) override;
    void Ellipse(const TRect& aRect) override;
    void TextRect(const TRect& aRect, int32_t aX, int32_t aY, const std::vector<int32_t>& aAdvances,
                  const QString& aText) override;
    void PatBlt(const TRect& aRect, uint32_t aMode) override;
    void Rectangle(const TRect& aRect) override;
    void RoundRect(const TRect& aRect, const TSize& aCornerSize) override;

    // The commands recorded, in the order of the records; they belong to
    // the meta-graphics until taken.
    const std::vector<std::unique_ptr<TppDrawCommand>>& GetDrawCommands() const { return FDrawCommands; }
    std::vector<std::unique_ptr<TppDrawCommand>> TakeDrawCommands() { return std::move(FDrawCommands); }

    static constexpr int32_t MaxBitmapSide = 8192;

private:
    TppDrawCommandMetaGraphics(std::unique_ptr<TBitmap> aBitmap, const TSize& aPage);
    void RecordShape(TShapeType aShapeType, const TRect& aRect);
    // The rectangle in thousandths of a millimetre, scaled by the view.
    void PlaceCommand(TppDrawCommand& aCommand, const TRect& aRect) const;

    std::unique_ptr<TBitmap> FBitmap;
    TSize FPage;
    std::vector<std::unique_ptr<TppDrawCommand>> FDrawCommands;
    float FScaleX = 1;
    float FScaleY = 1;
};

class TppMetaFileToDrawCommandConverter {
public:
    // The metafile's draw commands, at the screen's resolution, appended to
    // the list, which owns them. Nothing for a metafile without a size.
    static void Convert(TMetafile* aMetaFile, std::vector<std::unique_ptr<TppDrawCommand>>& aDrawCommands);
};
