#pragma once
// Metafile pictures as vector content: the metafile reader replays each
// record onto the PDF canvas through this target. Metafile units count as
// screen pixels, turned into points per axis; the window, viewport and world
// transforms become "cm" operators in graphics states of their own, which
// the replay closes itself: it never restores a state it did not open.

#include "report/foundation/ppMetaFileReader.h"

#include <memory>

class TppPDFCanvas;

class TppMetaGraphicsPDF : public TppInterfacedObject, public IppMetaGraphics {
    VELMIRA_CLASS(TppMetaGraphicsPDF, TppInterfacedObject)

public:
    // Replays onto the canvas from its present graphics state on.
    explicit TppMetaGraphicsPDF(TppPDFCanvas* aPDFCanvas);
    ~TppMetaGraphicsPDF() override;

    // Answers the direction kept; never stops the export.
    int32_t GetArcDirection() override { return FArcDirection; }
    TBrush* GetBrush() override { return FBrush.get(); }
    TCopyMode GetCopyMode() override { return FCopyMode; }
    TFont* GetFont() override { return FFont.get(); }
    int32_t GetFontAngle() override { return FFontAngle; }
    uint32_t GetFontMapperFlags() override { return FFontMapperFlags; }
    int32_t GetMapMode() override { return FMapMode; }
    TPen* GetPen() override { return FPen.get(); }
    int32_t GetPolyFillMode() override { return FPolyFillMode; }
    int32_t GetStretchBltMode() override { return FStretchBltMode; }
    uint32_t GetTextAlignmentFlags() override { return FTextAlignment; }
    TColor GetTextColor() override { return FTextColor; }
    uint32_t GetTextFlags() override { return FTextFlags; }

    void SetArcDirection(int32_t aValue) override { FArcDirection = aValue; }
    void SetBrush(TBrush* aValue) override { FBrush->Assign(aValue); }
    void SetCopyMode(TCopyMode) override {}
    void SetFont(TFont* aValue) override { FFont->Assign(aValue); }
    // Tenths of a degree.
    void SetFontAngle(int32_t aValue) override { FFontAngle = aValue / 10; }
    void SetFontMapperFlags(uint32_t aValue) override { FFontMapperFlags = aValue; }
    void SetMapMode(int32_t aValue) override { FMapMode = aValue; }
    void SetPen(TPen* aValue) override { FPen->Assign(aValue); }
    void SetPolyFillMode(int32_t aValue) override { FPolyFillMode = aValue; }
    void SetTextAlignmentFlags(uint32_t aValue) override { FTextAlignment = aValue; }
    void SetTextFlags(uint32_t aValue) override { FTextFlags = aValue; }
    void SetStretchBltMode(int32_t aValue) override { FStretchBltMode = aValue; }

    void ExtSelectClipRgn(const TRegion* aRegion, const TppRegionDataHeader& aHeader, const std::vector<TRect>& aRects,
                          uint32_t aMode) override;
    void IntersectClipRect(const TRect& aRect) override;
    void ModifyWorldTransform(const TXForm& aXForm, uint32_t aMode) override;
    // A clip already written cannot be moved: ignored, the export goes on.
    void OffsetClipRegion(int32_t, int32_t) override {}
    void RestoreDC() override;
    void SaveDC() override;
    void SetBrushOrg(const TPoint&) override {}
    void SetBkMode(int32_t aMode) override { FBackgroundMode = aMode; }
    void SetBkColor(TColor aColor) override { FBackgroundColor = aColor; }
    void SetMetaRgn() override {}
    void SetPixelColor(const TPoint& aPoint, TColor aColor) override;
    void InitializeView(const TRect& aBoundsRect, float aScaleX, float aScaleY) override;

    void SelectClipPath(int32_t aMode) override;
    void SetTextColor(TColor aValue) override { FTextColor = aValue; }
    void SetViewportExt(const TSize& aExtent) override;
    void SetViewportOrg(const TPoint&) override {}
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
    void TextRect(const TRect& aRect, int32_t aX, int32_t aY, const std::vector<int32_t>& aAdvances,
                  const QString& aText) override;

    // Closes every state the replay opened.
    void Finish();

private:
    static double X(double aPixels);
    static double Y(double aPixels);
    void SaveState();
    // Only states the replay opened itself.
    void RestoreState();
    void StartPoint();
    void PaintByStyle();
    bool Winding() const;
    void SelectPenAndBrush();
    void ApplyViewScale(bool aWithOrigin);
    void ApplyWorldTransform();
    void DrawMetaTextDecorations(const QString& aText, double aX, double aY);
    // The corners of the cell a text fills in the opaque background mode:
    // its advance along, the font's height across, placed by the alignment.
    std::vector<TPoint> TextCell(int32_t aX, int32_t aY, const std::vector<int32_t>& aAdvances,
                                 const QString& aText) const;

    TppPDFCanvas* FPDFCanvas;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TFont> FFont;
    TColor FBackgroundColor = clWhite;
    int32_t FBackgroundMode = 2;
    TPoint FMoveToCache;
    int32_t FFontAngle = 0;
    uint32_t FTextAlignment = 0;
    TColor FTextColor = clBlack;
    uint32_t FTextFlags = 0;
    int32_t FArcDirection = 1;
    TCopyMode FCopyMode = cmSrcCopy;
    uint32_t FFontMapperFlags = 0;
    int32_t FMapMode = 1;
    int32_t FPolyFillMode = 1;
    int32_t FStretchBltMode = 1;
    TSize FWindowExt{0, 0};
    TSize FViewportExt{0, 0};
    TPoint FWindowOrg;
    bool FWindowOrgAssigned = false;
    bool FIgnoreWindowExtent = false;
    bool FClipped = false;
    bool FClippedAndScaled = false;
    int32_t FClipCount = 0;
    double FCurrentScaleX = 1;
    double FCurrentScaleY = 1;
    TXForm FWorldTransform;
    // The canvas's state depth when the replay began.
    int32_t FBaseDepth = 0;
};
