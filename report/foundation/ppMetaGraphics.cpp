/*
 * Replays metafile drawing on a canvas and, in a second target derived from the first, also
 * records shapes and texts as draw commands for a report. The canvas holds the drawing state (pen,
 * brush, font, mapping, text flags), so an operation takes its attributes from whatever the
 * setters left there. The recording target draws on a bitmap of its own, which gives it such a
 * state and a place to measure text. InitializeView has to run before anything is clipped or
 * recorded, because the scales it stores are used from then on. The converter at the end sizes the
 * page, runs the reader against the recording target and hands over the commands.
 */
#include "report/foundation/ppMetaGraphics.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "report/foundation/ppUnits.h"

#include <cmath>

VELMIRA_CLASS_INFO(TppCanvasMetaGraphics, table) {}
VELMIRA_CLASS_INFO(TppDrawCommandMetaGraphics, table) {}

namespace {

// Rounded half to even, within what coordinates hold.
int32_t Round(double value)
{
    // The clamp comes before the cast because converting a double outside the 64-bit range is
    // undefined. 2.5 gives 2 and 3.5 gives 4; 1e15 is cut to 1e12 and then saturates at the
    // largest 32-bit value; NaN and the infinities give 0.
    return std::isfinite(value) ? SaturatedInt32(int64_t(std::nearbyint(std::clamp(value, -1e12, 1e12)))) : 0;
}

// The mode that replaces the world transform instead of multiplying it with the current one.
constexpr uint32_t MWT_SET = 4;

} // namespace

// ---------------------------------------------------------------------------

TppCanvasMetaGraphics::TppCanvasMetaGraphics(TCanvas* aCanvas) : FCanvas(aCanvas) {}

TppCanvasMetaGraphics::~TppCanvasMetaGraphics() = default;

int32_t TppCanvasMetaGraphics::GetArcDirection()
{
    return FCanvas->GetArcDirection();
}

TBrush* TppCanvasMetaGraphics::GetBrush()
{
    return FCanvas->GetBrush();
}

TCopyMode TppCanvasMetaGraphics::GetCopyMode()
{
    return FCanvas->GetCopyMode();
}

TFont* TppCanvasMetaGraphics::GetFont()
{
    return FCanvas->GetFont();
}

uint32_t TppCanvasMetaGraphics::GetFontMapperFlags()
{
    // The mapper flags are not read back directly: an aspect ratio filter with a width above 0 is
    // taken as the sign that matching is on, which gives 1, otherwise 0.
    return FCanvas->GetAspectRatioFilter().cx > 0 ? 1 : 0;
}

int32_t TppCanvasMetaGraphics::GetMapMode()
{
    return FCanvas->GetMapMode();
}

TPen* TppCanvasMetaGraphics::GetPen()
{
    return FCanvas->GetPen();
}

int32_t TppCanvasMetaGraphics::GetPolyFillMode()
{
    return FCanvas->GetPolyFillMode();
}

int32_t TppCanvasMetaGraphics::GetStretchBltMode()
{
    return FCanvas->GetStretchBltMode();
}

uint32_t TppCanvasMetaGraphics::GetTextAlignmentFlags()
{
    return FCanvas->GetTextAlign();
}

uint32_t TppCanvasMetaGraphics::GetTextFlags()
{
    return FCanvas->GetTextFlags();
}

void TppCanvasMetaGraphics::SetArcDirection(int32_t aValue)
{
    FCanvas->SetArcDirection(aValue);
}

void TppCanvasMetaGraphics::SetBrush(TBrush* aValue)
{
    FCanvas->SetBrush(aValue);
}

void TppCanvasMetaGraphics::SetCopyMode(TCopyMode aValue)
{
    FCanvas->SetCopyMode(aValue);
}

void TppCanvasMetaGraphics::SetFont(TFont* aValue)
{
    FCanvas->SetFont(aValue);
}

void TppCanvasMetaGraphics::SetFontMapperFlags(uint32_t aValue)
{
    FCanvas->SetMapperFlags(aValue);
}

void TppCanvasMetaGraphics::SetMapMode(int32_t aValue)
{
    FCanvas->SetMapMode(aValue);
}

void TppCanvasMetaGraphics::SetPen(TPen* aValue)
{
    FCanvas->SetPen(aValue);
}

void TppCanvasMetaGraphics::SetPolyFillMode(int32_t aValue)
{
    FCanvas->SetPolyFillMode(aValue);
}

void TppCanvasMetaGraphics::SetTextAlignmentFlags(uint32_t aValue)
{
    FCanvas->SetTextAlign(aValue);
}

void TppCanvasMetaGraphics::SetTextFlags(uint32_t aValue)
{
    FCanvas->SetTextFlags(aValue);
}

void TppCanvasMetaGraphics::SetStretchBltMode(int32_t aValue)
{
    FCanvas->SetStretchBltMode(aValue);
}

// Clip regions are not subject to the canvas's mapping, so the rectangles are mapped by hand with
// the bounds and scales InitializeView stored. Window and viewport operations replayed later leave
// those values alone.
TRegion TppCanvasMetaGraphics::PictureToDevice(const std::vector<TRect>& aRects) const
{
    std::vector<std::vector<TPointF>> polygons;
    polygons.reserve(aRects.size());
    // Subtracting in double keeps far-apart coordinates from overflowing. With a left bound of 100
    // and a scale of 0.5, 300 becomes 100 and 301 becomes 101, since std::round takes halves away
    // from zero. Edges are rounded rather than widths, so two rectangles that share an edge still
    // share it afterwards.
    const auto x = [&](int32_t v) { return std::round(FInitialScaleX * (double(v) - FViewBounds.Left)); };
    const auto y = [&](int32_t v) { return std::round(FInitialScaleY * (double(v) - FViewBounds.Top)); };
    for (const TRect& r : aRects) {
        // Normalizing gives the corners of all rectangles the same direction of travel. The
        // winding rule below relies on that: overlapping rectangles add up to a union, where
        // opposite directions would cancel out and leave a hole.
        const TRect n = r.Normalized();
        polygons.push_back({{x(n.Left), y(n.Top)}, {x(n.Right), y(n.Top)}, {x(n.Right), y(n.Bottom)}, {x(n.Left), y(n.Bottom)}});
    }
    return TRegion::FromPolygons(polygons, WINDING);
}

void TppCanvasMetaGraphics::ExtSelectClipRgn(const TRegion* aRegion, const TppRegionDataHeader&,
                                             const std::vector<TRect>& aRects, uint32_t aMode)
{
    // A null region with RGN_COPY removes the clip; with another mode there is nothing to combine,
    // and the clip stays as it is.
    if (!aRegion) {
        if (aMode == uint32_t(RGN_COPY))
            FCanvas->SelectClipRgn(nullptr);
        return;
    }
    // aRegion serves only to tell a region from none. The shape itself is built from aRects,
    // because those can still be mapped to the target's device units.
    const TRegion device = PictureToDevice(aRects);
    FCanvas->ExtSelectClipRgn(&device, int32_t(aMode));
}

void TppCanvasMetaGraphics::IntersectClipRect(const TRect& aRect)
{
    FCanvas->IntersectClipRect(aRect);
}

void TppCanvasMetaGraphics::ModifyWorldTransform(const TXForm& aXForm, uint32_t aMode)
{
    // World transforms are accepted only in the advanced graphics mode, so it is set before either
    // call.
    FCanvas->SetGraphicsMode(GM_ADVANCED);
    if (aMode == MWT_SET)
        FCanvas->SetWorldTransform(aXForm);
    else
        FCanvas->ModifyWorldTransform(aXForm, int32_t(aMode));
}

void TppCanvasMetaGraphics::OffsetClipRegion(int32_t aX, int32_t aY)
{
    FCanvas->OffsetClipRgn(aX, aY);
}

void TppCanvasMetaGraphics::RestoreDC()
{
    // A restore without a matching save is ignored, so an unbalanced metafile cannot undo states
    // the canvas's owner saved before the replay.
    if (FSavedDCs.empty())
        return;
    const int32_t level = FSavedDCs.back();
    FSavedDCs.pop_back();
    FCanvas->RestoreDC(level);
}

void TppCanvasMetaGraphics::SaveDC()
{
    // The level returned by the canvas is kept so that RestoreDC returns to exactly this state,
    // even if further states were saved on the canvas in between.
    FSavedDCs.push_back(FCanvas->SaveDC());
}

void TppCanvasMetaGraphics::SetBrushOrg(const TPoint& aPoint)
{
    FCanvas->SetBrushOrg(aPoint);
}

void TppCanvasMetaGraphics::SetBkMode(int32_t aMode)
{
    FCanvas->SetBkMode(aMode);
}

void TppCanvasMetaGraphics::SetBkColor(TColor aColor)
{
    FCanvas->SetBkColor(aColor);
}

void TppCanvasMetaGraphics::SetMetaRgn()
{
    FCanvas->SetMetaRgn();
}

void TppCanvasMetaGraphics::SetPixelColor(const TPoint& aPoint, TColor aColor)
{
    FCanvas->SetPixel(aPoint.X, aPoint.Y, aColor);
}

void TppCanvasMetaGraphics::InitializeView(const TRect& aBoundsRect, float aScaleX, float aScaleY)
{
    // Taken in 64 bits, since bounds from -2000000000 to 2000000000 are wider than an int32_t can
    // hold; the result saturates.
    const int32_t w = SaturatedInt32(int64_t(aBoundsRect.Right) - aBoundsRect.Left);
    const int32_t h = SaturatedInt32(int64_t(aBoundsRect.Bottom) - aBoundsRect.Top);
    FViewBounds = aBoundsRect;
    FInitialScaleX = aScaleX;
    FInitialScaleY = aScaleY;
    // A picture of no extent still needs a mapping the canvas accepts.
    const auto extent = [](int32_t v) { return v ? v : 1; };
    // The mode has to come first: the fixed mapping modes ignore window and viewport extents.
    FCanvas->SetMapMode(MM_ANISOTROPIC);
    FCanvas->SetWindowExt({extent(w), extent(h)});
    // The extent is tested again after scaling, because a small picture can round to 0: 3 units at
    // a scale of 0.1 are 0.3, which rounds to 0 and is replaced by 1.
    FCanvas->SetViewportExt({extent(Round(w * double(aScaleX))), extent(Round(h * double(aScaleY)))});
    // Negated before rounding: a bound at the far end of the coordinates
    // rounds to the one value an int cannot negate.
    FCanvas->SetViewportOrg({Round(-double(aScaleX) * aBoundsRect.Left), Round(-double(aScaleY) * aBoundsRect.Top)});
}

void TppCanvasMetaGraphics::SelectClipPath(int32_t aMode)
{
    FCanvas->SelectClipPath(aMode);
}

void TppCanvasMetaGraphics::SetViewportExt(const TSize& aExtent)
{
    FCanvas->SetViewportExt(aExtent);
}

void TppCanvasMetaGraphics::SetViewportOrg(const TPoint& aPoint)
{
    FCanvas->SetViewportOrg(aPoint);
}

void TppCanvasMetaGraphics::SetWindowExt(const TSize& aExtent)
{
    FCanvas->SetWindowExt(aExtent);
}

void TppCanvasMetaGraphics::SetWindowOrg(const TPoint& aPoint)
{
    FCanvas->SetWindowOrg(aPoint);
}

void TppCanvasMetaGraphics::ScaleWindowExt(int32_t aXNum, int32_t aXDenom, int32_t aYNum, int32_t aYDenom)
{
    FCanvas->ScaleWindowExt(aXNum, aXDenom, aYNum, aYDenom);
}

void TppCanvasMetaGraphics::SetWorldTransform(const TXForm& aXForm)
{
    TXForm xf = aXForm;
    // A view scale of 0 or less counts as none and leaves the recorded factor alone: an eM11 of
    // 1.5 becomes 3 with a view scale of 2 and stays 1.5 with 0.
    if (FViewScaleX > 0)
        xf.eM11 *= FViewScaleX;
    if (FViewScaleY > 0)
        xf.eM22 *= FViewScaleY;
    if (FViewOrgX != 0)
        xf.eDx += FViewOrgX;
    if (FViewOrgY != 0)
        xf.eDy += FViewOrgY;
    FCanvas->SetGraphicsMode(GM_ADVANCED);
    FCanvas->SetWorldTransform(xf);
}

void TppCanvasMetaGraphics::AngleArc(const TPoint& aCenterPoint, uint32_t aRadius, double aStartAngle,
                                     double aSweepAngle)
{
    FCanvas->AngleArc(aCenterPoint.X, aCenterPoint.Y, aRadius, aStartAngle, aSweepAngle);
}

void TppCanvasMetaGraphics::Arc(const TRect& aRect, const TPoint& aStartPoint, const TPoint& aEndPoint)
{
    FCanvas->Arc(aRect.Left, aRect.Top, aRect.Right, aRect.Bottom, aStartPoint.X, aStartPoint.Y, aEndPoint.X,
                 aEndPoint.Y);
}

void TppCanvasMetaGraphics::BeginPath()
{
    FCanvas->BeginPath();
}

void TppCanvasMetaGraphics::CloseFigure()
{
    FCanvas->CloseFigure();
}

void TppCanvasMetaGraphics::Chord(const TRect& aRect, const TPoint& aStartPoint, const TPoint& aEndPoint)
{
    FCanvas->Chord(aRect.Left, aRect.Top, aRect.Right, aRect.Bottom, aStartPoint.X, aStartPoint.Y, aEndPoint.X,
                   aEndPoint.Y);
}

void TppCanvasMetaGraphics::Draw(int32_t aX, int32_t aY, TBitmap* aBitmap)
{
    FCanvas->Draw(aX, aY, aBitmap);
}

void TppCanvasMetaGraphics::StretchDraw(const TRect& aRect, TBitmap* aBitmap)
{
    FCanvas->StretchDraw(aRect, aBitmap);
}

void TppCanvasMetaGraphics::EndPath()
{
    FCanvas->EndPath();
}

void TppCanvasMetaGraphics::Ellipse(const TRect& aRect)
{
    FCanvas->Ellipse(aRect);
}

void TppCanvasMetaGraphics::FillPath()
{
    FCanvas->FillPath();
}

void TppCanvasMetaGraphics::StrokePath()
{
    FCanvas->StrokePath();
}

void TppCanvasMetaGraphics::FillRect(const TRect& aRect)
{
    FCanvas->FillRect(aRect);
}

void TppCanvasMetaGraphics::FloodFill(const TPoint& aStartPoint, TColor aColor, uint32_t aMode)
{
    // aMode tells whether aColor is the border that stops the fill or the surface colour being
    // replaced.
    FCanvas->ExtFloodFill(aStartPoint.X, aStartPoint.Y, aColor, int32_t(aMode));
}

void TppCanvasMetaGraphics::GradientFill(const TRect& aRect, TColor aStartColor, uint32_t aMode, TColor aEndColor)
{
    // Vertex colours have 16 bits a channel, so the 8-bit value goes into the high byte: 255
    // becomes 65280.
    const auto vertex = [](const TPoint& p, TColor c) {
        return TTriVertex{p.X, p.Y, uint16_t(GetRValue(c) << 8), uint16_t(GetGValue(c) << 8),
                          uint16_t(GetBValue(c) << 8), 0};
    };
    // The single mesh entry joins vertices 0 and 1 as opposite corners, so aMode has to be one of
    // the rectangle modes; a triangle would need three vertices.
    FCanvas->GradientFill({vertex(aRect.TopLeft(), aStartColor), vertex(aRect.BottomRight(), aEndColor)}, {{0, 1}},
                          aMode);
}

void TppCanvasMetaGraphics::LineTo(int32_t aX, int32_t aY)
{
    FCanvas->LineTo(aX, aY);
}

void TppCanvasMetaGraphics::MoveTo(int32_t aX, int32_t aY)
{
    FCanvas->MoveTo(aX, aY);
}

void TppCanvasMetaGraphics::PatBlt(const TRect& aRect, uint32_t aMode)
{
    FCanvas->PatBlt(aRect, aMode);
}

void TppCanvasMetaGraphics::Pie(const TRect& aRect, const TPoint& aStartPoint, const TPoint& aEndPoint)
{
    FCanvas->Pie(aRect.Left, aRect.Top, aRect.Right, aRect.Bottom, aStartPoint.X, aStartPoint.Y, aEndPoint.X,
                 aEndPoint.Y);
}

void TppCanvasMetaGraphics::PolyBezier(const std::vector<TPoint>& aPoints)
{
    FCanvas->PolyBezier(aPoints);
}

void TppCanvasMetaGraphics::PolyBezierTo(const std::vector<TPoint>& aPoints)
{
    FCanvas->PolyBezierTo(aPoints);
}

void TppCanvasMetaGraphics::Polygon(const std::vector<TPoint>& aPoints)
{
    FCanvas->Polygon(aPoints);
}

void TppCanvasMetaGraphics::PolyLine(const std::vector<TPoint>& aPoints)
{
    FCanvas->Polyline(aPoints);
}

void TppCanvasMetaGraphics::PolyLineTo(const std::vector<TPoint>& aPoints)
{
    FCanvas->PolylineTo(aPoints);
}

void TppCanvasMetaGraphics::PolyPolygon(const std::vector<TPoint>& aPoints, const std::vector<int32_t>& aCounts)
{
    FCanvas->PolyPolygon(aPoints, aCounts);
}

void TppCanvasMetaGraphics::Rectangle(const TRect& aRect)
{
    FCanvas->Rectangle(aRect);
}

void TppCanvasMetaGraphics::RoundRect(const TRect& aRect, const TSize& aCornerSize)
{
    FCanvas->RoundRect(aRect.Left, aRect.Top, aRect.Right, aRect.Bottom, aCornerSize.cx, aCornerSize.cy);
}

void TppCanvasMetaGraphics::TextRect(const TRect& aRect, int32_t aX, int32_t aY, const std::vector<int32_t>& aAdvances,
                                     const QString& aText)
{
    // The text colour is a state of its own, while a canvas takes it from the font. It is put on
    // the current font before each output because SetFont may have brought in a font of another
    // colour.
    FCanvas->GetFont()->SetColor(FTextColor);
    // The flags are not a parameter, so the caller sets them with SetTextFlags beforehand.
    // Advances take precedence and need ExtTextOut; without them the rectangle matters only for
    // clipped or opaque text, and plain text ignores it.
    const uint32_t flags = FCanvas->GetTextFlags();
    if (!aAdvances.empty())
        FCanvas->ExtTextOut(aX, aY, flags, &aRect, aText, &aAdvances);
    else if (flags & (ETO_CLIPPED | ETO_OPAQUE))
        FCanvas->TextRect(aRect, aX, aY, aText);
    else
        FCanvas->TextOut(aX, aY, aText);
}

// ---------------------------------------------------------------------------

TppDrawCommandMetaGraphics::TppDrawCommandMetaGraphics(TCanvas*)
    : TppDrawCommandMetaGraphics(TSize{MaxBitmapSide, MaxBitmapSide})
{
}

// The bitmap is created here and passed on, so that the next constructor can give its canvas to
// the base class before taking ownership.
TppDrawCommandMetaGraphics::TppDrawCommandMetaGraphics(const TSize& aPage)
    : TppDrawCommandMetaGraphics(std::make_unique<TBitmap>(), aPage)
{
}

// The base class is initialized before the members, so the canvas is fetched while aBitmap still
// holds the bitmap. Moving the pointer does not move the bitmap, and FCanvas stays valid. The page
// is kept between 1 and MaxBitmapSide on each side.
TppDrawCommandMetaGraphics::TppDrawCommandMetaGraphics(std::unique_ptr<TBitmap> aBitmap, const TSize& aPage)
    : TppCanvasMetaGraphics(aBitmap->GetCanvas()), FBitmap(std::move(aBitmap)),
      FPage{std::clamp(aPage.cx, 1, MaxBitmapSide), std::clamp(aPage.cy, 1, MaxBitmapSide)}
{
}

// FBitmap is freed before the base destructor runs, taking the canvas with it, so the base
// destructor must not use FCanvas.
TppDrawCommandMetaGraphics::~TppDrawCommandMetaGraphics() = default;

// Keeps the scales for PlaceCommand and sizes the bitmap to the scaled picture, limited to the
// page. A picture 200 wide at a scale of 2 needs 400, but gets 300 on a page of 300; a side below
// 1 or not finite becomes 1.
void TppDrawCommandMetaGraphics::InitializeView(const TRect& aBoundsRect, float aScaleX, float aScaleY)
{
    FScaleX = aScaleX;
    FScaleY = aScaleY;
    const auto side = [](double v, int32_t page) {
        return v < 1 || !std::isfinite(v) ? 1 : Round(std::min<double>(v, page));
    };
    FBitmap->SetSize(side(double(aScaleX) * (double(aBoundsRect.Right) - aBoundsRect.Left), FPage.cx),
                     side(double(aScaleY) * (double(aBoundsRect.Bottom) - aBoundsRect.Top), FPage.cy));
    TppCanvasMetaGraphics::InitializeView(aBoundsRect, aScaleX, aScaleY);
}

// Converts screen pixels to thousandths of a millimetre, then applies the view's scale. At 96
// pixels per inch, an edge at 96 is 25400, and 12700 with a scale of 0.5.
void TppDrawCommandMetaGraphics::PlaceCommand(TppDrawCommand& aCommand, const TRect& aRect) const
{
    // A metafile's rectangle may span every coordinate: sides are taken apart
    // in doubles, and the command's values saturate.
    const auto t = [](int32_t v, TppResolutionType axis) {
        return double(ppToMMThousandths(float(v), utScreenPixels, axis));
    };
    const double left = t(aRect.Left, pprtHorizontal), top = t(aRect.Top, pprtVertical);
    const double width = t(aRect.Right, pprtHorizontal) - left, height = t(aRect.Bottom, pprtVertical) - top;
    aCommand.SetLeft(Round(left * double(FScaleX)));
    aCommand.SetWidth(Round(width * double(FScaleX)));
    aCommand.SetTop(Round(top * double(FScaleY)));
    aCommand.SetHeight(Round(height * double(FScaleY)));
}

// Takes the brush and pen from the canvas at the moment of the call, so it has to run while those
// of the shape are still selected. Commands are appended, which keeps them in the order of the
// replay and so in the order of painting.
void TppDrawCommandMetaGraphics::RecordShape(TShapeType aShapeType, const TRect& aRect)
{
    auto shape = std::make_unique<TppDrawShape>(nullptr);
    shape->SetShapeType(aShapeType);
    shape->SetBrush(FCanvas->GetBrush());
    shape->SetPen(FCanvas->GetPen());
    PlaceCommand(*shape, aRect);
    FDrawCommands.push_back(std::move(shape));
}

void TppDrawCommandMetaGraphics::Ellipse(const TRect& aRect)
{
    // Drawn on the bitmap as well as recorded, so the canvas goes through the same operations as a
    // plain canvas target.
    TppCanvasMetaGraphics::Ellipse(aRect);
    RecordShape(stEllipse, aRect);
}

void TppDrawCommandMetaGraphics::Rectangle(const TRect& aRect)
{
    TppCanvasMetaGraphics::Rectangle(aRect);
    RecordShape(stRectangle, aRect);
}

void TppDrawCommandMetaGraphics::RoundRect(const TRect& aRect, const TSize& aCornerSize)
{
    TppCanvasMetaGraphics::RoundRect(aRect, aCornerSize);
    RecordShape(stRoundRect, aRect);
}

void TppDrawCommandMetaGraphics::PatBlt(const TRect& aRect, uint32_t aMode)
{
    TppCanvasMetaGraphics::PatBlt(aRect, aMode);
    // A pattern fill is a rectangle of the brush alone.
    TPen* pen = FCanvas->GetPen();
    // RecordShape reads the canvas's own pen, so the outline is switched off there for the one
    // call. The old style must be put back, or shapes replayed later would lose their outlines.
    const TPenStyle style = pen->GetStyle();
    pen->SetStyle(psClear);
    RecordShape(stRectangle, aRect);
    pen->SetStyle(style);
}

void TppDrawCommandMetaGraphics::TextRect(const TRect& aRect, int32_t aX, int32_t aY,
                                          const std::vector<int32_t>& aAdvances, const QString& aText)
{
    if (aText.isEmpty())
        return;
    TppCanvasMetaGraphics::TextRect(aRect, aX, aY, aAdvances, aText);
    auto text = std::make_unique<TppDrawText>(nullptr);
    text->SetFont(FCanvas->GetFont());
    text->SetText(aText);
    // Clipped or opaque text comes with a rectangle that means something, so the command takes it
    // over.
    if (FCanvas->GetTextFlags() & (ETO_CLIPPED | ETO_OPAQUE))
        PlaceCommand(*text, aRect);
    else {
        // Without such a rectangle the box is measured from the text. A negative font height
        // excludes the internal leading, which is therefore added: a height of -12 with a leading
        // of 3 gives a box 15 high.
        const int32_t width = FCanvas->TextWidth(aText);
        const int32_t height = std::abs(FCanvas->GetFont()->GetHeight()) + FCanvas->GetTextMetrics().tmInternalLeading;
        PlaceCommand(*text, {aX, aY, SaturatedInt32(int64_t(aX) + width), SaturatedInt32(int64_t(aY) + height)});
        text->SetAutoSize(true);
    }
    // The box was measured with the unscaled font and scaled by PlaceCommand, so the font follows
    // only now. The sign survives: -12 at a scale of 1.5 becomes -18.
    text->GetFont()->SetHeight(Round(text->GetFont()->GetHeight() * double(FScaleY)));
    FDrawCommands.push_back(std::move(text));
}

// ---------------------------------------------------------------------------

void TppMetaFileToDrawCommandConverter::Convert(TMetafile* aMetaFile,
                                                std::vector<std::unique_ptr<TppDrawCommand>>& aDrawCommands)
{
    // Both widths are divisors below, directly or through the factor, so a metafile without them
    // adds no commands.
    if (!aMetaFile || aMetaFile->GetEmpty() || aMetaFile->GetMMWidth() <= 0 || aMetaFile->GetWidth() <= 0)
        return;
    const double screen = ppScreenPixelsPerInch() / 25.4;
    // GetMMWidth counts hundredths of a millimetre, hence the 100. A metafile 1000 pixels and
    // 10000 units wide has 10 pixels per millimetre; a screen of 96 pixels per inch has about
    // 3.78, so the factor is about 0.378 and the page 378 pixels wide. The height uses the same
    // factor, which keeps the proportions.
    const double metafile = aMetaFile->GetWidth() * 100.0 / aMetaFile->GetMMWidth();
    const double factor = screen / metafile;
    const TSize page{Round(aMetaFile->GetWidth() * factor), Round(aMetaFile->GetHeight() * factor)};
    TppMetaFileReader reader;
    reader.SetMetafile(aMetaFile);
    TppDrawCommandMetaGraphics metaGraphics(page);
    // If Execute throws because the records do not chain, aDrawCommands is still untouched:
    // commands are moved over only after the replay, behind those already in the list.
    reader.Execute(&metaGraphics, {0, 0, page.cx, page.cy});
    for (auto& command : metaGraphics.TakeDrawCommands())
        aDrawCommands.push_back(std::move(command));
}
