/*
 * Stores and announces changes to borders and gradients, paints both on a canvas, and copies and
 * compares fonts. A property setter first informs the owner's design event hub through
 * BeforePropertyChange, then stores the value and ends in PropertyChange, which calls OnChange.
 * The drawing methods are static, read the settings object they are given and announce nothing.
 * Weights stay in points until drawing, when they become device pixels for each axis separately.
 * Gradient fills and shadowed page borders share FillClippedGradient, which changes the canvas's
 * brush and clip region.
 */
#include "report/foundation/ppAttributes.h"

#include "platform/graphics/Region.h"
#include "report/foundation/ppComm.h"
#include "report/foundation/ppDesignEventHub.h"
#include "report/foundation/ppUnits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

const TppBorderPositions AllSides{bpLeft, bpTop, bpRight, bpBottom};

// A stored weight is outside input: no real border needs more one-pixel
// lines than this, and an absurd weight must not keep the drawing busy.
constexpr int32_t MaxBorderLines = 32767;

// Pixels for a pen width in points on an axis of the given resolution:
// rounded, at least one.
int32_t PenPixels(int32_t aPenWidth, int32_t aPixelsPerInch)
{
    // The long double product cannot overflow as an int32_t one could. One point gives 8 pixels at
    // 600 per inch (8.33) and 1 at 96 (1.33); a width of zero or less ends as 1.
    const int32_t pixels = ppRoundToInt32(static_cast<long double>(aPenWidth) * aPixelsPerInch / 72);
    return std::clamp(pixels, 1, MaxBorderLines);
}

// A weight in points as pixels at a resolution, rounded.
int32_t WeightPixels(float aWeight, int32_t aPixelsPerInch)
{
    // Unlike PenPixels this has no minimum, so a weight of 0 yields 0 pixels. A weight of 1.5 at
    // 300 pixels per inch gives 6 (6.25).
    return ppRoundToInt32(static_cast<long double>(aPixelsPerInch) * aWeight / 72);
}

// Fills the region (logical coordinates) with a two-colour linear gradient
// laid over the rectangle; the clip region is gone afterwards.
void FillClippedGradient(TCanvas& aCanvas, const TRegion& aRegion, const TRect& aRect, TColor aStartColor,
                         TColor aEndColor, bool aHorizontal)
{
    aCanvas.GetBrush()->SetStyle(bsClear);
    // Clip regions are measured in device units, while the vertices below stay in logical
    // coordinates, so only the region is converted.
    const TRegion clip = aCanvas.LogicalToDeviceRegion(aRegion);
    aCanvas.SelectClipRgn(&clip);
    const auto vertex = [](int32_t x, int32_t y, TColor color) {
        // System colours are indexes rather than channel values, so they are resolved before red,
        // green and blue are taken out.
        const TColor rgb = ColorToRGB(color);
        // A vertex holds 16 bits per channel with the 8-bit value in the high byte: 0xFF becomes
        // 0xFF00.
        return TTriVertex{x,
                          y,
                          static_cast<uint16_t>(GetRValue(rgb) << 8),
                          static_cast<uint16_t>(GetGValue(rgb) << 8),
                          static_cast<uint16_t>(GetBValue(rgb) << 8),
                          0};
    };
    // Two opposite corners are enough for a rectangle; the {0, 1} pair names them by their index
    // in the vertex list.
    aCanvas.GradientFill(
        {vertex(aRect.Left, aRect.Top, aStartColor), vertex(aRect.Right, aRect.Bottom, aEndColor)},
        {TGradientRect{0, 1}}, aHorizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
    aCanvas.SelectClipRgn(nullptr);
}

// The corner matters only for the rounded shapes. Rectangles and squares leave the switch and take
// the plain rectangle at the end.
TRegion ShapeRegion(const TPoint& aCorner, const TRect& aRect, TShapeType aShapeType)
{
    switch (aShapeType) {
    case stRoundRect:
    case stRoundSquare:
        return TRegion::FromRoundRect(aRect, aCorner.X, aCorner.Y);
    case stEllipse:
    case stCircle:
        return TRegion::FromEllipse(aRect);
    case stRectangle:
    case stSquare:
        break;
    }
    return TRegion(aRect);
}

std::vector<TPoint> ToPoints(const TppPointArray& aPoints)
{
    std::vector<TPoint> points;
    points.reserve(aPoints.size());
    for (const QPoint& point : aPoints)
        points.push_back({point.x(), point.y()});
    return points;
}

// The unit's start-up registers the attribute classes for component
// streaming; its end removes them.
struct TppAttributesUnit {
    TppAttributesUnit()
    {
        for (TClass cls : Classes())
            RegisterClass(cls);
    }
    ~TppAttributesUnit()
    {
        for (TClass cls : Classes())
            UnRegisterClass(cls);
    }
    TppAttributesUnit(const TppAttributesUnit&) = delete;
    TppAttributesUnit& operator=(const TppAttributesUnit&) = delete;

    // One list serves both constructor and destructor, so whatever is registered is also
    // unregistered. A new attribute class that is to be streamed belongs here.
    static std::array<TClass, 4> Classes()
    {
        return {TppFont::ClassInfo(), TppBorder::ClassInfo(), TppPageBorder::ClassInfo(),
                TppGradient::ClassInfo()};
    }
};

// Constructed during static initialisation, so these classes register themselves without a call,
// unlike the check box command with its explicit register function.
const TppAttributesUnit ppAttributesUnit;

} // namespace

// ---------------------------------------------------------------------------
// TppPersistent

VELMIRA_CLASS_INFO(TppPersistent, table) {}

TppPersistent::TppPersistent(TComponent* aOwner) : FOwner(aOwner) {}

// Setters call this before they store, so the hub is told while the field still holds its old
// value.
void TppPersistent::BeforePropertyChange(const QString& aPropertyName)
{
    // Every border setter of every draw command passes here while printing.
    TppCommunicator* owner = ppCommunicatorOf(FOwner);
    if (auto* hub = owner ? dynamic_cast<TppDesignEventHub*>(owner->GetDesignEventHub()) : nullptr)
        hub->PropertyChanging(owner, aPropertyName);
}

void TppPersistent::PropertyChange()
{
    // Calling an empty std::function throws, so an object without a listener must skip the call.
    if (OnChange)
        OnChange(this);
}

// TppBorder and TppGradient come here only when the source is not of their own kind; copying
// border to border or gradient to gradient therefore leaves the owner unchanged.
void TppPersistent::Assign(TPersistent* aSource)
{
    if (auto* source = dynamic_cast<TppPersistent*>(aSource))
        FOwner = source->FOwner;
    else
        inherited::Assign(aSource);
}

TPersistent* TppPersistent::GetOwner() const
{
    return FOwner;
}

bool TppPersistent::OwnerLoading() const
{
    return FOwner && (FOwner->GetComponentState().Contains(csReading) ||
                      FOwner->GetComponentState().Contains(csLoading));
}

// ---------------------------------------------------------------------------
// TppBorder

VELMIRA_CLASS_INFO(TppBorder, table)
{
    // Only the stored values are listed. All, None, MMWeight and SPWeight are computed from them,
    // and the previous sides are not published.
    table.Property("BorderPositions", &TppBorder::GetBorderPositions, &TppBorder::SetBorderPositions);
    table.Property("Color", &TppBorder::GetColor, &TppBorder::SetColor).TypeName("TColor");
    table.Property("Style", &TppBorder::GetStyle, &TppBorder::SetStyle);
    table.Property("Visible", &TppBorder::GetVisible, &TppBorder::SetVisible);
    table.Property("Weight", &TppBorder::GetWeight, &TppBorder::SetWeight);
}

TppBorder::TppBorder(TComponent* aOwner) : TppPersistent(aOwner) {}

void TppBorder::SetBorderPositions(const TppBorderPositions& aValue)
{
    BeforePropertyChange(QStringLiteral("Border.Positions"));
    // Must run before the new sides are stored. Setting the same sides twice makes the previous
    // and current sides equal, as nothing here checks for a real change.
    FPreviousBorderPositions = FBorderPositions;
    FBorderPositions = aValue;
    // During loading, visibility is left to the Visible property itself; otherwise a border stored
    // as hidden but with sides would be turned visible by its sides.
    if (!OwnerLoading())
        FVisible = !aValue.Empty();
    PropertyChange();
}

void TppBorder::SetColor(TColor aValue)
{
    ChangeProperty(QStringLiteral("Border.Color"), FColor, aValue);
}

void TppBorder::SetStyle(TPenStyle aValue)
{
    ChangeProperty(QStringLiteral("Border.Style"), FStyle, aValue);
}

void TppBorder::SetVisible(bool aValue)
{
    BeforePropertyChange(QStringLiteral("Border.Visible"));
    StoreVisible(aValue);
    PropertyChange();
}

// Holds the part of SetVisible that TppPageBorder shares, without announcements, so each caller
// decides when to announce. It writes the sides directly, which leaves the previous sides
// untouched. Hiding a border keeps its sides, so showing it again brings back the same ones.
void TppBorder::StoreVisible(bool aValue)
{
    FVisible = aValue;
    if (FVisible && FBorderPositions.Empty())
        FBorderPositions = AllSides;
}

void TppBorder::SetWeight(float aValue)
{
    ChangeProperty(QStringLiteral("Border.Weight"), FWeight, aValue);
}

bool TppBorder::GetAll() const
{
    return FBorderPositions == AllSides;
}

void TppBorder::SetAll(bool aValue)
{
    // Going through SetBorderPositions keeps the previous sides and the visibility in step with
    // the new sides.
    if (aValue)
        SetBorderPositions(AllSides);
}

void TppBorder::SetNone(bool aValue)
{
    if (aValue)
        SetBorderPositions({});
}

int32_t TppBorder::GetMMWeight() const
{
    // A point is 1/72 inch, so dividing by 72 gives inches: a weight of 72 is one inch, or 25400
    // thousandths of a millimetre.
    return ppToMMThousandths(FWeight / 72, utInches);
}

void TppBorder::SetMMWeight(int32_t aValue)
{
    SetWeight(ppFromMMThousandths(aValue, utInches) * 72);
}

int32_t TppBorder::GetSPWeight() const
{
    const double pixels = static_cast<double>(ppScreenPixelsPerInch()) * FWeight / 72;
    // The clamp comes before the cast because converting a double outside the int32_t range is
    // undefined. At 96 pixels per inch a weight of 3 gives 4 and 2.2 gives 2 (2.93 truncated),
    // while 0 is raised to 1.
    return std::max(1, static_cast<int32_t>(std::clamp(std::trunc(pixels), -2e9, 2e9)));
}

void TppBorder::SetSPWeight(int32_t aValue)
{
    // The reverse of GetSPWeight: at 96 pixels per inch, one pixel is 1/96 inch and is stored as
    // 0.75 points.
    SetWeight(ppFromScreenPixels(static_cast<float>(aValue), utInches) * 72);
}

void TppBorder::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppBorder*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    // The order matters. Setting the sides also sets the visibility, so SetVisible must follow for
    // a hidden border with sides to stay hidden in the copy. SetWeight comes last because a page
    // border's SetVisible may put in a weight of its own, which the source's weight then replaces.
    // Each setter announces its property and fires OnChange, so listeners hear of one Assign
    // several times.
    SetBorderPositions(source->FBorderPositions);
    SetColor(source->FColor);
    SetStyle(source->FStyle);
    SetVisible(source->FVisible);
    SetWeight(source->FWeight);
}

bool TppBorder::EqualTo(const TppBorder& aBorder) const
{
    // Weights are compared exactly, without tolerance. The owner and the previous sides do not
    // count.
    return FBorderPositions == aBorder.FBorderPositions && FColor == aBorder.FColor &&
           FStyle == aBorder.FStyle && FVisible == aBorder.FVisible && FWeight == aBorder.FWeight;
}

void TppBorder::DrawBorder(TCanvas& aCanvas, const TRect& aRect, const TppBorder& aBorder)
{
    DrawBorder(aCanvas, aRect, 0, aBorder);
}

void TppBorder::DrawBorder(TCanvas& aCanvas, const TRect& aRect, int32_t aPenWidth, const TppBorder& aBorder)
{
    // Visible is not consulted here, so whether to draw at all is up to the caller.
    aCanvas.GetPen()->SetStyle(aBorder.FStyle);
    aCanvas.GetPen()->SetColor(aBorder.FColor);
    // A weight that rounds to 0 still draws, as PenPixels returns at least one line.
    const int32_t penWidth = aPenWidth == 0 ? ppRoundToInt32(aBorder.FWeight) : aPenWidth;
    const TppBorderPositions& sides = aBorder.FBorderPositions;
    // The thickness of the left and right sides runs along the x axis, hence the horizontal
    // resolution; top and bottom use the vertical one. With 2 points on a device of 300 by 600
    // pixels per inch, the sides are 8 lines thick and the top and bottom 17.
    const int32_t vertical = PenPixels(penWidth, aCanvas.GetDeviceCaps(LOGPIXELSX));
    for (int32_t i = 0; i < vertical; ++i) {
        if (sides.Contains(bpLeft)) {
            aCanvas.MoveTo(aRect.Left + i, aRect.Top);
            aCanvas.LineTo(aRect.Left + i, aRect.Bottom);
        }
        if (sides.Contains(bpRight)) {
            aCanvas.MoveTo(aRect.Right - i, aRect.Top);
            aCanvas.LineTo(aRect.Right - i, aRect.Bottom);
        }
    }
    const int32_t horizontal = PenPixels(penWidth, aCanvas.GetDeviceCaps(LOGPIXELSY));
    for (int32_t i = 0; i < horizontal; ++i) {
        if (sides.Contains(bpTop)) {
            aCanvas.MoveTo(aRect.Left, aRect.Top + i);
            aCanvas.LineTo(aRect.Right, aRect.Top + i);
        }
        if (sides.Contains(bpBottom)) {
            aCanvas.MoveTo(aRect.Left, aRect.Bottom - i);
            aCanvas.LineTo(aRect.Right, aRect.Bottom - i);
        }
    }
}

void TppBorder::AdjustRotatedText(const TppBorder& aBorder, double aAngle,
                                  const IppDeviceResolution* aPrinter, int32_t& aLeft, int32_t& aTop)
{
    // The screen width serves both axes and is at least 1; a printer's widths may differ per axis
    // and may be 0. Being long double, they can be added to a coordinate without integer overflow
    // before rounding.
    long double width = aBorder.GetSPWeight();
    long double height = width;
    if (aPrinter) {
        width = WeightPixels(aBorder.FWeight, aPrinter->GetPixelsPerInch(pprtHorizontal));
        height = WeightPixels(aBorder.FWeight, aPrinter->GetPixelsPerInch(pprtVertical));
    }
    const TppBorderPositions& sides = aBorder.FBorderPositions;
    // The angle picks the corner the text starts from: 0 the left and top, 90 the left and bottom,
    // 180 the right and bottom, 270 the right and top. Each offset points inwards, so at 90
    // degrees Left grows by the width and Top shrinks by the height. The angle is expected between
    // 0 and 360, since nothing here reduces it.
    const bool upper = aAngle > 0 && aAngle <= 180; // the text starts on the bottom line
    const bool fromRight = aAngle > 90 && aAngle <= 270;
    // Held within the coordinate range, however heavy a stored weight is.
    if (fromRight ? sides.Contains(bpRight) : sides.Contains(bpLeft))
        aLeft = ppRoundToInt32(aLeft + (fromRight ? -width : width));
    // An edge whose side is not drawn needs no room, so its coordinate stays as it was.
    if (upper ? sides.Contains(bpBottom) : sides.Contains(bpTop))
        aTop = ppRoundToInt32(aTop + (upper ? -height : height));
}

// ---------------------------------------------------------------------------
// TppPageBorder

VELMIRA_CLASS_INFO(TppPageBorder, table)
{
    table.Property("Shadow", &TppPageBorder::GetShadow, &TppPageBorder::SetShadow);
}

TppPageBorder::TppPageBorder(TComponent* aOwner) : TppBorder(aOwner) {}

// Uses StoreVisible rather than the inherited setter so that the final PropertyChange comes after
// the weight is settled. SetSPWeight announces the weight as a change of its own before that.
// SetBorderPositions writes the visibility directly and so does not pass through this weight rule.
void TppPageBorder::SetVisible(bool aValue)
{
    BeforePropertyChange(QStringLiteral("Border.Visible"));
    StoreVisible(aValue);
    if (aValue && GetWeight() == 0)
        SetSPWeight(1);
    PropertyChange();
}

void TppPageBorder::SetShadow(bool aValue)
{
    ChangeProperty(QStringLiteral("PageBorder.Shadow"), FShadow, aValue);
}

void TppPageBorder::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    // A source that is no border leaves the shadow as it is.
    if (dynamic_cast<TppBorder*>(aSource)) {
        auto* pageBorder = dynamic_cast<TppPageBorder*>(aSource);
        SetShadow(pageBorder && pageBorder->FShadow);
    }
}

void TppPageBorder::DrawShadowBorder(TCanvas& aCanvas, const TRect& aRect, int32_t aPenWidth, TColor aColor,
                                     const TppBorder& aBorder)
{
    // The pen width is used as given: 0 means one pixel here and does not fall back to the
    // border's weight as in DrawBorder.
    const int32_t bx = PenPixels(aPenWidth, aCanvas.GetDeviceCaps(LOGPIXELSX));
    const int32_t by = PenPixels(aPenWidth, aCanvas.GetDeviceCaps(LOGPIXELSY));
    const TColor border = aBorder.GetColor();
    const int32_t l = aRect.Left, t = aRect.Top, r = aRect.Right, b = aRect.Bottom;
    struct TBand {
        TppBorderPositionType Side;
        TRect GradientRect;
        TColor Start;
        TColor End;
        bool Horizontal;
        std::vector<TPoint> Corners;
    };
    // Each band is a trapezoid whose slanted ends meet its neighbours' along the corner diagonals,
    // so the sides join without overlapping. The gradient rectangle is five bands deep but only
    // the outermost fifth shows: with bx = 8 the left blend spans 40 pixels and 8 are visible,
    // running from aColor at the outer edge about a fifth of the way to the border colour. Right
    // and bottom swap the two colours so that aColor is outermost there too.
    const std::array<TBand, 4> bands = {{
        {bpLeft,
         {l, t, l + 5 * bx, b},
         aColor,
         border,
         true,
         {{l, t}, {l + bx, t + by}, {l + bx, b - by}, {l, b}}},
        {bpRight,
         {r - 5 * bx, t, r, b},
         border,
         aColor,
         true,
         {{r, t}, {r - bx, t + by}, {r - bx, b - by}, {r, b}}},
        {bpTop,
         {l, t, r, t + 5 * by},
         aColor,
         border,
         false,
         {{l, t}, {l + bx, t + by}, {r - bx, t + by}, {r, t}}},
        {bpBottom,
         {l, b - 5 * by, r, b},
         border,
         aColor,
         false,
         {{l, b}, {l + bx, b - by}, {r - bx, b - by}, {r, b}}},
    }};
    for (const TBand& band : bands)
        if (aBorder.GetBorderPositions().Contains(band.Side))
            FillClippedGradient(aCanvas, TRegion::FromPolygon(band.Corners, ALTERNATE), band.GradientRect,
                                band.Start, band.End, band.Horizontal);
}

// ---------------------------------------------------------------------------
// TppGradient

VELMIRA_CLASS_INFO(TppGradient, table)
{
    table.Property("EndColor", &TppGradient::GetEndColor, &TppGradient::SetEndColor).TypeName("TColor");
    table.Property("StartColor", &TppGradient::GetStartColor, &TppGradient::SetStartColor).TypeName("TColor");
    table.Property("Style", &TppGradient::GetStyle, &TppGradient::SetStyle);
}

TppGradient::TppGradient(TComponent* aOwner) : TppPersistent(aOwner) {}

void TppGradient::SetStartColor(TColor aValue)
{
    ChangeProperty(QStringLiteral("Gradient.StartColor"), FStartColor, aValue);
}

void TppGradient::SetEndColor(TColor aValue)
{
    ChangeProperty(QStringLiteral("Gradient.EndColor"), FEndColor, aValue);
}

void TppGradient::SetStyle(TppGradientStyle aValue)
{
    ChangeProperty(QStringLiteral("Gradient.Style"), FStyle, aValue);
}

void TppGradient::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppGradient*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    // Writes the fields directly, so unlike TppBorder's Assign it reaches neither the hub nor
    // OnChange.
    FStartColor = source->FStartColor;
    FEndColor = source->FEndColor;
    FStyle = source->FStyle;
}

bool TppGradient::IsEqualTo(const TppGradient& aGradient) const
{
    return FStyle == aGradient.FStyle && FStartColor == aGradient.FStartColor &&
           FEndColor == aGradient.FEndColor;
}

void TppGradient::FillGradient(TCanvas& aCanvas, const TppGradient& aGradient, const TRect& aRect)
{
    // The zero corner has no effect, as a rectangle ignores it.
    FillGradient(aCanvas, aGradient, TPoint{}, aRect, stRectangle);
}

void TppGradient::FillGradient(TCanvas& aCanvas, const TppGradient& aGradient, const TPoint& aCorner,
                               const TRect& aRect, TShapeType aShapeType)
{
    // Any style other than gsHorizontal fills from top to bottom, gsNone included, so a caller
    // that wants no fill must not call this.
    FillClippedGradient(aCanvas, ShapeRegion(aCorner, aRect, aShapeType), aRect, aGradient.FStartColor,
                        aGradient.FEndColor, aGradient.FStyle == gsHorizontal);
}

void TppGradient::FillGradient(TCanvas& aCanvas, const TppGradient& aGradient, const TRect& aRect,
                               const TppPointArray& aPoints)
{
    // ALTERNATE applies the even-odd rule, so a five-pointed star drawn with crossing lines keeps
    // its centre unfilled. The gradient covers only aRect; parts of the polygon beyond it stay
    // unpainted.
    FillClippedGradient(aCanvas, TRegion::FromPolygon(ToPoints(aPoints), ALTERNATE), aRect,
                        aGradient.FStartColor, aGradient.FEndColor, aGradient.FStyle == gsHorizontal);
}

// ---------------------------------------------------------------------------
// TppFont

VELMIRA_CLASS_INFO(TppFont, table)
{
    table.Property("Height", &TppFont::GetHeight, &TppFont::SetHeight);
    table.Property("Size", &TppFont::GetSize, &TppFont::SetSize);
}

std::unique_ptr<TFont> TppFont::Clone(const TFont& aFont)
{
    // The result is a plain TFont even when the source is a TppFont, and it belongs to the caller.
    auto font = std::make_unique<TFont>();
    font->SetData(aFont.GetData());
    return font;
}

bool TppFont::Compare(const TFont& aFont1, const TFont& aFont2)
{
    const TFontData& a = aFont1.GetData();
    const TFontData& b = aFont2.GetData();
    // Another field that should tell fonts apart must be added here, or fonts differing only in it
    // compare as equal.
    return a.Name == b.Name && a.Height == b.Height && a.Color == b.Color && a.Charset == b.Charset &&
           a.Style == b.Style && a.Pitch == b.Pitch && a.Orientation == b.Orientation;
}
