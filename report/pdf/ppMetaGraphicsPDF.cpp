/*
 * Turns metafile records into PDF canvas calls. Setters only store state such as pen, brush, font
 * and extents; drawing methods convert coordinates through X and Y, select the tools they need,
 * build a path and then stroke or fill it by the current styles. Mapping and clip calls work by
 * pushing and popping canvas graphics states, so their order matters, and FBaseDepth marks the
 * floor that no pop may pass. FMoveToCache carries the pen position from one record to the next,
 * and Finish must end the replay to close what is still open.
 */
#include "report/pdf/ppMetaGraphicsPDF.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Region.h"
#include "report/foundation/ppMetaGraphics.h"
#include "report/pdf/ppPDFCanvas.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

namespace {

// Text flag telling that the string holds glyph indices of the font instead of characters.
constexpr uint32_t ETO_GLYPH_INDEX = 0x10;
// The raster operation that leaves the destination as it is.
constexpr uint32_t DSTCOPY = 0x00AA0029;

} // namespace

VELMIRA_CLASS_INFO(TppMetaGraphicsPDF, table) {}

// The canvas is borrowed, not owned, and must not be null, as its depth is read right here.
// Construct this object only once the caller's own states are open: the depth read now is the
// floor for each later restore.
TppMetaGraphicsPDF::TppMetaGraphicsPDF(TppPDFCanvas* aPDFCanvas)
    : FPDFCanvas(aPDFCanvas), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()),
      FFont(std::make_unique<TFont>()), FBaseDepth(aPDFCanvas->GetGraphicsStateIndex())
{
}

TppMetaGraphicsPDF::~TppMetaGraphicsPDF() = default;

double TppMetaGraphicsPDF::X(double aPixels)
{
    return TppPDFUtils::ScreenPixelsToPoints(aPixels);
}

double TppMetaGraphicsPDF::Y(double aPixels)
{
    return TppPDFUtils::ScreenPixelsToPoints(aPixels);
}

void TppMetaGraphicsPDF::SaveState()
{
    FPDFCanvas->SaveGraphicsState();
}

// A restore with no matching save, as a damaged metafile may hold, does nothing at the base depth.
// With a base of 2 and a depth of 3 one call pops to 2, and the next leaves it there.
void TppMetaGraphicsPDF::RestoreState()
{
    if (FPDFCanvas->GetGraphicsStateIndex() > FBaseDepth)
        FPDFCanvas->RestoreGraphicsState();
}

// The destructor does not do this, so the replay has to call it at the end. A second call finds
// the base depth reached and pops nothing.
void TppMetaGraphicsPDF::Finish()
{
    while (FPDFCanvas->GetGraphicsStateIndex() > FBaseDepth)
        FPDFCanvas->RestoreGraphicsState();
    // Clearing both flags keeps a path the metafile began but did not end from running into
    // whatever the canvas draws next.
    FPDFCanvas->SetPathOpen(false);
    FPDFCanvas->SetSubPathOpen(false);
}

bool TppMetaGraphicsPDF::Winding() const
{
    return FPolyFillMode == WINDING;
}

// Writes the cached position lazily, just before something is drawn. Inside an open subpath it
// writes nothing, because a new move would break the figure into pieces.
void TppMetaGraphicsPDF::StartPoint()
{
    if (!FPDFCanvas->GetPathOpen() || !FPDFCanvas->GetSubPathOpen())
        FPDFCanvas->MoveTo(X(FMoveToCache.X), Y(FMoveToCache.Y));
}

// The styles choose the paint operator: pen only strokes, brush only fills, both do both, and with
// neither nothing is painted. Winding matters only where a fill takes part.
void TppMetaGraphicsPDF::PaintByStyle()
{
    const bool noBrush = FBrush->GetStyle() == bsClear;
    const bool noPen = FPen->GetStyle() == psClear;
    if (noBrush && !noPen)
        FPDFCanvas->ExecuteStroke();
    else if (!noBrush && noPen)
        FPDFCanvas->ExecuteFill(Winding());
    else if (!noBrush && !noPen)
        FPDFCanvas->ExecuteStrokeAndFill(Winding());
}

void TppMetaGraphicsPDF::SelectPenAndBrush()
{
    FPDFCanvas->SelectPen(*FPen);
    FPDFCanvas->SelectBrush(*FBrush);
}

// ---------------------------------------------------------------------------
// States, mapping and clipping

void TppMetaGraphicsPDF::SaveDC()
{
    SaveState();
}

void TppMetaGraphicsPDF::RestoreDC()
{
    RestoreState();
}

// A zero scale would flatten the picture, so such a view is ignored altogether. The bounds' corner
// is negated to bring it to the origin; the coordinate space moves only if the settings ask for
// it, while the initial transform is recorded either way.
void TppMetaGraphicsPDF::InitializeView(const TRect& aBoundsRect, float aScaleX, float aScaleY)
{
    if (aScaleX == 0 || aScaleY == 0)
        return;
    FPDFCanvas->SelectScaling(aScaleX, aScaleY);
    const double left = X(aBoundsRect.Left);
    const double top = Y(aBoundsRect.Top);
    if (FPDFCanvas->GetPDFSettings()->GetCanvasInitOrigin())
        FPDFCanvas->SelectCoordintateSpace(-left, -top, FPDFCanvas->GetPageHeight());
    FPDFCanvas->UpdateInitialTransform(aScaleX, aScaleY, -left, -top);
}

// Opens a state of its own for the mapping, so that one RestoreState undoes it. The scale is
// viewport over window: a window 2000 wide on a viewport 500 wide gives 0.25. The cast to double
// comes before the division, which would otherwise give 0 here.
void TppMetaGraphicsPDF::ApplyViewScale(bool aWithOrigin)
{
    if (FWindowExt.cx == 0 || FWindowExt.cy == 0)
        return;
    SaveState();
    FCurrentScaleX = double(FViewportExt.cx) / FWindowExt.cx;
    FCurrentScaleY = double(FViewportExt.cy) / FWindowExt.cy;
    FPDFCanvas->SelectScaling(FCurrentScaleX, FCurrentScaleY);
    // The origin is repeated inside the new state, since one set within an earlier mapping state
    // is lost when that state is popped.
    if (aWithOrigin && FWindowOrgAssigned)
        FPDFCanvas->SelectCoordintateSpace(-X(FWindowOrg.X), -Y(FWindowOrg.Y), FPDFCanvas->GetPageHeight());
}

// The extents may come in either order: whichever of the two setters runs while the other extent
// is already nonzero applies the scale.
void TppMetaGraphicsPDF::SetWindowExt(const TSize& aExtent)
{
    // From the second call on, a state is popped first so that the new scale replaces the earlier
    // one instead of multiplying with it.
    if (FIgnoreWindowExtent)
        RestoreState();
    FWindowExt = aExtent;
    if (FViewportExt.cx != 0 && FViewportExt.cy != 0) {
        ApplyViewScale(true);
        // Only the scale changes in the initial transform; its origin is read back and handed over
        // unchanged.
        const TppTransformInfo& initial = FPDFCanvas->GetInitialTransform();
        FPDFCanvas->UpdateInitialTransform(FCurrentScaleX, FCurrentScaleY, initial.OrgX, initial.OrgY);
    }
    FIgnoreWindowExtent = true;
}

void TppMetaGraphicsPDF::SetViewportExt(const TSize& aExtent)
{
    FViewportExt = aExtent;
    if (FWindowExt.cx != 0 && FWindowExt.cy != 0) {
        ApplyViewScale(true);
        const TppTransformInfo& initial = FPDFCanvas->GetInitialTransform();
        FPDFCanvas->UpdateInitialTransform(FCurrentScaleX, FCurrentScaleY, initial.OrgX, initial.OrgY);
    }
}

void TppMetaGraphicsPDF::SetWindowOrg(const TPoint& aPoint)
{
    FWindowOrg = aPoint;
    FWindowOrgAssigned = true;
    FPDFCanvas->SelectCoordintateSpace(-X(aPoint.X), -Y(aPoint.Y), FPDFCanvas->GetPageHeight());
}

void TppMetaGraphicsPDF::ScaleWindowExt(int32_t aXNum, int32_t aXDenom, int32_t aYNum, int32_t aYDenom)
{
    if (aXDenom == 0 || aYDenom == 0)
        return;
    FPDFCanvas->SelectScaling(aXNum * FCurrentScaleX / aXDenom, aYNum * FCurrentScaleY / aYDenom);
}

// Only the diagonal scale and the offset are passed on. Offsets lose their fraction toward zero
// before the conversion, so 10.9 becomes 10 and -10.9 becomes -10; infinite or NaN offsets are
// kept out of the page content.
void TppMetaGraphicsPDF::ApplyWorldTransform()
{
    if (!FPDFCanvas->GetPDFSettings()->GetCanvasInitOrigin() || FWorldTransform.eM11 == 0 ||
        FWorldTransform.eM22 == 0 || !std::isfinite(FWorldTransform.eDx) || !std::isfinite(FWorldTransform.eDy))
        return;
    FPDFCanvas->SelectWorldTransform(FWorldTransform.eM11, FWorldTransform.eM22, X(std::trunc(FWorldTransform.eDx)),
                                     Y(std::trunc(FWorldTransform.eDy)));
}

void TppMetaGraphicsPDF::SetWorldTransform(const TXForm& aXForm)
{
    FWorldTransform = aXForm;
    ApplyWorldTransform();
}

// Matrix products depend on their order: a left multiply puts the new matrix before the current
// one, the last branch puts it after. The result is kept, as the next modification builds on it.
void TppMetaGraphicsPDF::ModifyWorldTransform(const TXForm& aXForm, uint32_t aMode)
{
    if (aMode == MWT_IDENTITY)
        FWorldTransform = TXForm();
    else if (aMode == MWT_LEFTMULTIPLY)
        FWorldTransform = CombineTransform(aXForm, FWorldTransform);
    else
        FWorldTransform = CombineTransform(FWorldTransform, aXForm);
    ApplyWorldTransform();
}

void TppMetaGraphicsPDF::IntersectClipRect(const TRect& aRect)
{
    // A state is opened here only while neither extent has a width; otherwise the clip goes into
    // the state already current.
    if (FViewportExt.cx == 0 && FWindowExt.cx == 0)
        SaveState();
    FPDFCanvas->ClipRegion(X(aRect.Left), Y(aRect.Top), X(aRect.Width()), Y(aRect.Height()));
    FPDFCanvas->ExecuteClip(false);
    FClipped = true;
    ++FClipCount;
}

// A PDF clip can only shrink inside a graphics state, so replacing or removing one means popping
// the state that holds it. FClipCount tells how many levels to pop, and a null region drops them
// all.
void TppMetaGraphicsPDF::ExtSelectClipRgn(const TRegion* aRegion, const TppRegionDataHeader&,
                                          const std::vector<TRect>& aRects, uint32_t aMode)
{
    if (!aRegion) {
        for (; FClipCount > 0; --FClipCount)
            RestoreState();
        FClipped = false;
        FClippedAndScaled = false;
        return;
    }
    // A copy replaces the clip, so up to two levels go: the clip's own and the scaled one above
    // it. With extents set, a first copy leaves the count at 2; a second takes it to 0 and then
    // builds it up to 2 again.
    if (aMode == RGN_COPY) {
        if (FClipped && FClipCount > 0) {
            RestoreState();
            --FClipCount;
        }
        if (FClippedAndScaled && FClipCount > 0) {
            RestoreState();
            --FClipCount;
        }
    }
    // Combining with an existing clip stays in the current state; a first clip or a copy needs a
    // fresh one.
    if (!FClipped || aMode == RGN_COPY) {
        SaveState();
        ++FClipCount;
    }
    // The rectangles are gathered before the single ExecuteClip. Clipping after each would
    // intersect them, and two separate rectangles would leave nothing visible.
    for (const TRect& rect : aRects)
        FPDFCanvas->ClipRegion(X(rect.Left), Y(rect.Top), X(rect.Width()), Y(rect.Height()));
    FPDFCanvas->ExecuteClip(aMode == RGN_AND);
    FClipped = true;
    if (aMode == RGN_COPY && FWindowExt.cx != 0 && FWindowExt.cy != 0) {
        // The mapping goes on top of the clip in a second state, counted as well so that the pops
        // above stay balanced.
        ApplyViewScale(false);
        ++FClipCount;
        FClippedAndScaled = true;
    }
}

void TppMetaGraphicsPDF::SelectClipPath(int32_t aMode)
{
    FPDFCanvas->ExecuteClip(aMode == RGN_AND);
}

// ---------------------------------------------------------------------------
// Paths

void TppMetaGraphicsPDF::BeginPath()
{
    FPDFCanvas->SetPathOpen(true);
    FPDFCanvas->SetSubPathOpen(false);
}

void TppMetaGraphicsPDF::EndPath()
{
    FPDFCanvas->SetSubPathOpen(false);
    FPDFCanvas->SetPathOpen(false);
}

void TppMetaGraphicsPDF::CloseFigure()
{
    FPDFCanvas->CloseShape();
}

void TppMetaGraphicsPDF::FillPath()
{
    FPDFCanvas->ExecuteFill(Winding());
}

void TppMetaGraphicsPDF::StrokePath()
{
    FPDFCanvas->ExecuteStroke();
}

// ---------------------------------------------------------------------------
// Shapes

void TppMetaGraphicsPDF::MoveTo(int32_t aX, int32_t aY)
{
    FMoveToCache = {aX, aY};
    if (FPDFCanvas->GetPathOpen())
        FPDFCanvas->SetSubPathOpen(false);
}

// A clear pen draws nothing, yet the position still advances, because the next line starts from
// it.
void TppMetaGraphicsPDF::LineTo(int32_t aX, int32_t aY)
{
    if (FPen->GetStyle() != psClear) {
        FPDFCanvas->SelectPen(*FPen);
        StartPoint();
        FPDFCanvas->LineTo(X(aX), Y(aY));
        FPDFCanvas->ExecuteStroke();
    }
    FMoveToCache = {aX, aY};
}

// Starts at its own first point and leaves the cached position alone, unlike PolyLineTo, which
// starts at that position and moves it to its last point.
void TppMetaGraphicsPDF::PolyLine(const std::vector<TPoint>& aPoints)
{
    if (aPoints.empty())
        return;
    FPDFCanvas->SelectPen(*FPen);
    StartPoint();
    FPDFCanvas->MoveTo(X(aPoints[0].X), Y(aPoints[0].Y));
    for (size_t i = 1; i < aPoints.size(); ++i)
        FPDFCanvas->LineTo(X(aPoints[i].X), Y(aPoints[i].Y));
    if (FPen->GetStyle() != psClear)
        FPDFCanvas->ExecuteStroke();
}

void TppMetaGraphicsPDF::PolyLineTo(const std::vector<TPoint>& aPoints)
{
    if (aPoints.empty())
        return;
    FPDFCanvas->SelectPen(*FPen);
    StartPoint();
    for (const TPoint& point : aPoints)
        FPDFCanvas->LineTo(X(point.X), Y(point.Y));
    if (FPen->GetStyle() != psClear)
        FPDFCanvas->ExecuteStroke();
    FMoveToCache = aPoints.back();
}

void TppMetaGraphicsPDF::PolyBezier(const std::vector<TPoint>& aPoints)
{
    if (aPoints.empty())
        return;
    SelectPenAndBrush();
    StartPoint();
    FPDFCanvas->MoveTo(X(aPoints[0].X), Y(aPoints[0].Y));
    // Point 0 is the start, then each curve takes two control points and an end point: 7 points
    // give curves at i = 1 and i = 4. An incomplete last group is skipped. Writing i + 2 on the
    // left avoids the unsigned wrap that size() - 2 would have for a single point.
    for (size_t i = 1; i + 2 < aPoints.size(); i += 3)
        FPDFCanvas->BezierCurve(X(aPoints[i].X), Y(aPoints[i].Y), X(aPoints[i + 1].X), Y(aPoints[i + 1].Y),
                                X(aPoints[i + 2].X), Y(aPoints[i + 2].Y));
    if (FPen->GetStyle() != psClear)
        FPDFCanvas->ExecuteStroke();
    FMoveToCache = aPoints.back();
}

void TppMetaGraphicsPDF::PolyBezierTo(const std::vector<TPoint>& aPoints)
{
    if (aPoints.empty())
        return;
    SelectPenAndBrush();
    StartPoint();
    // The start is the cached position, so the groups of three begin at index 0: 6 points give two
    // curves.
    for (size_t i = 0; i + 2 < aPoints.size(); i += 3)
        FPDFCanvas->BezierCurve(X(aPoints[i].X), Y(aPoints[i].Y), X(aPoints[i + 1].X), Y(aPoints[i + 1].Y),
                                X(aPoints[i + 2].X), Y(aPoints[i + 2].Y));
    if (FPen->GetStyle() != psClear)
        FPDFCanvas->ExecuteStroke();
    FMoveToCache = aPoints.back();
}

void TppMetaGraphicsPDF::Polygon(const std::vector<TPoint>& aPoints)
{
    if (aPoints.empty() || (FPen->GetStyle() == psClear && FBrush->GetStyle() == bsClear))
        return;
    // Only the colour follows the brush; the style stays psClear, so PaintByStyle still fills
    // without a stroke.
    if (FPen->GetStyle() == psClear)
        FPen->SetColor(FBrush->GetColor());
    SelectPenAndBrush();
    StartPoint();
    FPDFCanvas->MoveTo(X(aPoints[0].X), Y(aPoints[0].Y));
    for (size_t i = 1; i < aPoints.size(); ++i)
        FPDFCanvas->LineTo(X(aPoints[i].X), Y(aPoints[i].Y));
    FPDFCanvas->CloseShape();
    PaintByStyle();
}

// The figures go into one path and are painted together, so the fill rule sees them at once and an
// inner figure can cut a hole in an outer one.
void TppMetaGraphicsPDF::PolyPolygon(const std::vector<TPoint>& aPoints, const std::vector<int32_t>& aCounts)
{
    SelectPenAndBrush();
    StartPoint();
    size_t index = 0;
    for (const int32_t count : aCounts) {
        // The index runs on across figures: counts 3 and 4 take points 0 to 2 and 3 to 6. Its
        // bound stops counts that promise more points than the record holds.
        for (int32_t i = 0; i < count && index < aPoints.size(); ++i, ++index) {
            if (i == 0)
                FPDFCanvas->MoveTo(X(aPoints[index].X), Y(aPoints[index].Y));
            else
                FPDFCanvas->LineTo(X(aPoints[index].X), Y(aPoints[index].Y));
        }
    }
    FPDFCanvas->CloseShape();
    PaintByStyle();
}

void TppMetaGraphicsPDF::Rectangle(const TRect& aRect)
{
    if (FPen->GetStyle() == psClear)
        FPen->SetColor(FBrush->GetColor());
    SelectPenAndBrush();
    StartPoint();
    FPDFCanvas->Rectangle(X(aRect.Left), Y(aRect.Top), X(aRect.Width()), Y(aRect.Height()));
    PaintByStyle();
}

void TppMetaGraphicsPDF::RoundRect(const TRect& aRect, const TSize&)
{
    if (FPen->GetStyle() == psClear)
        FPen->SetColor(FBrush->GetColor());
    SelectPenAndBrush();
    StartPoint();
    FPDFCanvas->RoundRectangle(X(aRect.Left), Y(aRect.Top), X(aRect.Width()), Y(aRect.Height()));
    PaintByStyle();
}

void TppMetaGraphicsPDF::Ellipse(const TRect& aRect)
{
    if (FPen->GetStyle() == psClear && FBrush->GetStyle() == bsClear)
        return;
    if (FPen->GetStyle() == psClear)
        FPen->SetColor(FBrush->GetColor());
    SelectPenAndBrush();
    StartPoint();
    FPDFCanvas->Ellipse(X(aRect.Left), Y(aRect.Top), X(aRect.Width()), Y(aRect.Height()));
    PaintByStyle();
}

void TppMetaGraphicsPDF::Arc(const TRect& aRect, const TPoint& aStartPoint, const TPoint& aEndPoint)
{
    SelectPenAndBrush();
    StartPoint();
    // The arc calls take the right and bottom edges, where Rectangle and Ellipse take a width and
    // height.
    FPDFCanvas->Arc(X(aRect.Left), Y(aRect.Top), X(aRect.Right), Y(aRect.Bottom), X(aStartPoint.X), Y(aStartPoint.Y),
                    X(aEndPoint.X), Y(aEndPoint.Y));
    FPDFCanvas->ExecuteStroke();
}

void TppMetaGraphicsPDF::AngleArc(const TPoint& aCenterPoint, uint32_t aRadius, double aStartAngle,
                                  double aSweepAngle)
{
    SelectPenAndBrush();
    StartPoint();
    FPDFCanvas->AngleArc(X(aCenterPoint.X), Y(aCenterPoint.Y), X(aRadius), aStartAngle, aSweepAngle);
    FPDFCanvas->ExecuteStroke();
}

void TppMetaGraphicsPDF::Chord(const TRect& aRect, const TPoint& aStartPoint, const TPoint& aEndPoint)
{
    SelectPenAndBrush();
    StartPoint();
    FPDFCanvas->Chord(X(aRect.Left), Y(aRect.Top), X(aRect.Right), Y(aRect.Bottom), X(aStartPoint.X),
                      Y(aStartPoint.Y), X(aEndPoint.X), Y(aEndPoint.Y));
    PaintByStyle();
}

void TppMetaGraphicsPDF::Pie(const TRect& aRect, const TPoint& aStartPoint, const TPoint& aEndPoint)
{
    SelectPenAndBrush();
    StartPoint();
    FPDFCanvas->Pie(X(aRect.Left), Y(aRect.Top), X(aRect.Right), Y(aRect.Bottom), X(aStartPoint.X), Y(aStartPoint.Y),
                    X(aEndPoint.X), Y(aEndPoint.Y));
    PaintByStyle();
}

// Paints without an outline whatever the pen is, so the pen is not even selected.
void TppMetaGraphicsPDF::FillRect(const TRect& aRect)
{
    if (FBrush->GetStyle() == bsClear)
        return;
    FPDFCanvas->SelectBrush(*FBrush);
    StartPoint();
    FPDFCanvas->Rectangle(X(aRect.Left), Y(aRect.Top), X(aRect.Width()), Y(aRect.Height()));
    FPDFCanvas->ExecuteFill();
}

void TppMetaGraphicsPDF::PatBlt(const TRect& aRect, uint32_t aMode)
{
    if (aMode != DSTCOPY)
        FillRect(aRect);
}

void TppMetaGraphicsPDF::SetPixelColor(const TPoint& aPoint, TColor aColor)
{
    // A local brush keeps the metafile's own FBrush unchanged. The pixel becomes a filled square
    // one unit wide.
    TBrush brush;
    brush.SetColor(aColor);
    FPDFCanvas->SelectBrush(brush);
    FPDFCanvas->Rectangle(X(aPoint.X), Y(aPoint.Y), X(1), Y(1));
    FPDFCanvas->ExecuteFill();
}

void TppMetaGraphicsPDF::FloodFill(const TPoint&, TColor, uint32_t)
{
    FPDFCanvas->ExecuteFill();
}

void TppMetaGraphicsPDF::GradientFill(const TRect& aRect, TColor aStartColor, uint32_t aMode, TColor aEndColor)
{
    const int32_t width = aRect.Width();
    const int32_t height = aRect.Height();
    // A picture of absurd size is no gradient to paint.
    if (width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 24))
        return;
    // The gradient is painted as a bitmap at its own origin and then placed at the rectangle's
    // corner. The limit above is 16777216 pixels: 4096 by 4096 still passes, 5000 by 4000 is
    // skipped. The product is taken in 64 bits so that large sides cannot overflow past the check.
    TBitmap bitmap(width, height);
    bitmap.SetPixelFormat(pf24bit);
    TppCanvasMetaGraphics painter(bitmap.GetCanvas());
    painter.GradientFill({0, 0, width, height}, aStartColor, aMode, aEndColor);
    Draw(aRect.Left, aRect.Top, &bitmap);
}

void TppMetaGraphicsPDF::Draw(int32_t aX, int32_t aY, TBitmap* aBitmap)
{
    if (!aBitmap || aBitmap->GetEmpty())
        return;
    // The surrounding state keeps whatever placement the canvas sets up for the image away from
    // later records.
    SaveState();
    FPDFCanvas->Draw(X(aX), Y(aY), aBitmap);
    RestoreState();
}

void TppMetaGraphicsPDF::StretchDraw(const TRect& aRect, TBitmap* aBitmap)
{
    if (!aBitmap || aBitmap->GetEmpty())
        return;
    SaveState();
    FPDFCanvas->StretchDraw(X(aRect.Left), Y(aRect.Top), X(aRect.Right), Y(aRect.Bottom), aBitmap);
    RestoreState();
}

// ---------------------------------------------------------------------------
// Text

void TppMetaGraphicsPDF::DrawMetaTextDecorations(const QString& aText, double aX, double aY)
{
    const TFontStyles& style = FFont->GetStyle();
    if (!style.Contains(fsUnderline) && !style.Contains(fsStrikeOut))
        return;
    const TTextMetric& metric = FFont->Instance()->TextMetric();
    const int32_t width = FFont->Instance()->TextWidth(aText);
    // TA_BASELINE contains the TA_BOTTOM bit, so the masked value must be compared whole; a plain
    // bit test would take bottom alignment for baseline.
    const bool baseline = (FTextAlignment & TA_BASELINE) == TA_BASELINE;
    // MoveTo and LineTo draw with FPen, so it is borrowed for the lines and put back at the end.
    // It must be made solid: TextRect may have left it clear after the background, and LineTo then
    // draws nothing.
    TPen pen;
    pen.Assign(FPen.get());
    FPen->SetStyle(psSolid);
    FPen->SetColor(FFont->GetColor());
    // A tenth of the font size, rounded up: 12 gives 2, and -8 gives 1, as sizes may be negative.
    FPen->SetWidth(static_cast<int32_t>(std::ceil(std::abs(FFont->GetSize()) / 10.0)));
    auto line = [&](int32_t aOffset) {
        MoveTo(static_cast<int32_t>(aX), static_cast<int32_t>(aY) + aOffset);
        LineTo(static_cast<int32_t>(aX) + width, static_cast<int32_t>(aY) + aOffset);
    };
    if (style.Contains(fsUnderline))
        line(baseline ? metric.tmExternalLeading : metric.tmHeight + metric.tmExternalLeading);
    if (style.Contains(fsStrikeOut)) {
        // Half the line's total height, measured down from the cell's top or up from the baseline:
        // 16 + 0 + 4 gives 20, so the line lies 10 away.
        const int32_t t = metric.tmHeight + metric.tmExternalLeading + metric.tmInternalLeading;
        line(baseline ? -(t / 2) : t / 2);
    }
    FPen->Assign(&pen);
}

std::vector<TPoint> TppMetaGraphicsPDF::TextCell(int32_t aX, int32_t aY, const std::vector<int32_t>& aAdvances,
                                                 const QString& aText) const
{
    const TTextMetric& metric = FFont->Instance()->TextMetric();
    // A record's advances are outside input: summed wide and bounded, as
    // no page in any record unit is wider, so no cell overflows a point.
    constexpr int64_t widest = int64_t(1) << 24;
    const int64_t advances = std::accumulate(aAdvances.begin(), aAdvances.end(), int64_t(0));
    // Without advances in the record the font's measured width stands in for them.
    const double width = double(std::clamp(aAdvances.empty() ? FFont->Instance()->TextWidth(aText) : advances,
                                           -widest, widest));
    const uint32_t horizontal = FTextAlignment & TA_CENTER;
    const uint32_t vertical = FTextAlignment & TA_BASELINE;
    // Offsets from the reference point to the cell's top left corner before turning. A centred
    // text 101 wide starts at -50, a right-aligned one at -101.
    const double left = horizontal == TA_CENTER ? -std::trunc(width / 2) : horizontal == TA_RIGHT ? -width : 0;
    const double top = vertical == TA_BASELINE ? -metric.tmAscent : vertical == TA_BOTTOM ? -metric.tmHeight : 0;
    // The cell turns with the text about the reference point.
    const double radians = FFontAngle * M_PI / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    auto coordinate = [](int32_t aOrigin, double aOffset) {
        // Converting a double outside the int32_t range is undefined, so the sum is clamped first.
        return static_cast<int32_t>(std::clamp<double>(aOrigin + std::round(aOffset), INT32_MIN, INT32_MAX));
    };
    // Y grows downward, hence the minus sign. At 90 degrees a step of 10 along the text gives (0,
    // -10), straight up, and a step of 10 across it gives (10, 0), to the right.
    auto corner = [&](double aAlong, double aAcross) {
        return TPoint{coordinate(aX, aAlong * c + aAcross * s), coordinate(aY, aAcross * c - aAlong * s)};
    };
    // The corners run around the cell in order; any other order would make Polygon fill a crossed
    // shape.
    return {corner(left, top), corner(left + width, top), corner(left + width, top + metric.tmHeight),
            corner(left, top + metric.tmHeight)};
}

void TppMetaGraphicsPDF::TextRect(const TRect& aRect, int32_t aX, int32_t aY, const std::vector<int32_t>& aAdvances,
                                  const QString& aText)
{
    // The background below changes FPen and FBrush, which belong to the metafile and must come
    // back for the next record.
    TPen pen;
    pen.Assign(FPen.get());
    TBrush brush;
    brush.Assign(FBrush.get());
    SaveState();
    // The clip comes first, so it cuts background and text alike, and the closing RestoreState
    // removes it.
    if (FTextFlags & ETO_CLIPPED) {
        FPDFCanvas->ClipRegion(X(aRect.Left), Y(aRect.Top), X(aRect.Width()), Y(aRect.Height()));
        FPDFCanvas->ExecuteClip();
    }
    // The opaque flag fills the record's rectangle; the opaque background
    // mode fills the text's own cell, which a text without the flag has no
    // rectangle for.
    const bool opaqueRect = (FTextFlags & ETO_OPAQUE) && !aRect.IsEmpty();
    const bool opaqueCell = FBackgroundMode == OPAQUE;
    // The background must be written before the text, as later PDF content covers earlier content.
    // A colour with its top bit set is negative as int32_t and gets no background.
    if ((opaqueRect || opaqueCell) && static_cast<int32_t>(FBackgroundColor) >= 0) {
        FPen->SetStyle(psClear);
        FBrush->SetStyle(bsSolid);
        FBrush->SetColor(FBackgroundColor);
        if (opaqueRect)
            Rectangle(aRect);
        if (opaqueCell)
            Polygon(TextCell(aX, aY, aAdvances, aText));
    }
    FPDFCanvas->SetGlyphInput(FTextFlags & ETO_GLYPH_INDEX);
    // Set before the decorations are drawn, which take their colour from the font.
    FFont->SetColor(FTextColor);
    FPDFCanvas->SelectFont(*FFont);
    const int32_t w = FFont->Instance()->TextWidth(aText);
    const int32_t h = FFont->Instance()->TextMetric().tmHeight;
    double x = aX;
    double y = aY;
    if (FFontAngle != 0) {
        // The record's point is the top (or bottom) of the turned text's
        // cell: its baseline starts the ascent (or descent) further along
        // the turned text's downward direction.
        const TTextMetric& metric = FFont->Instance()->TextMetric();
        const int32_t vertical = FTextAlignment & TA_BASELINE;
        const int32_t shift = vertical == TA_BASELINE ? 0 : vertical == TA_BOTTOM ? -metric.tmDescent : metric.tmAscent;
        const double radians = FFontAngle * M_PI / 180.0;
        // At 90 degrees with an ascent of 12 the baseline starts at (x + 12, y): for text running
        // upward, its own downward direction points right.
        FPDFCanvas->TextOutTurnedAtBaseline(X(x + shift * std::sin(radians)), Y(y + shift * std::cos(radians)), aText,
                                            FFontAngle);
    } else {
        // TA_CENTER includes the TA_RIGHT bit, so centre has to be tested first.
        if ((FTextAlignment & TA_CENTER) == TA_CENTER)
            x -= w / 2;
        else if (FTextAlignment & TA_RIGHT)
            x -= w;
        // A bottom-aligned record's point is the bottom of the text's cell,
        // while the canvas puts the cell's top at the point it is given: left
        // there, the text would print its own height too low.
        if ((FTextAlignment & TA_BASELINE) == TA_BOTTOM)
            y -= h;
        // The horizontal alignment and the bottom shift are already in x and y, so only the
        // baseline flag is left for the canvas to handle.
        FPDFCanvas->TextOut(X(x), Y(y), aText, aAdvances,
                            static_cast<int32_t>((FTextAlignment & TA_BASELINE) == TA_BASELINE ? TA_BASELINE : 0));
    }
    DrawMetaTextDecorations(aText, x, y);
    // Switched off again so that text drawn later is read as characters.
    FPDFCanvas->SetGlyphInput(false);
    RestoreState();
    FPen->Assign(&pen);
    FBrush->Assign(&brush);
}
