/*
 * Draws the parts of controls, keeps the registry of painters and owns the pictures they share.
 * The base painter supplies default colours, sizes and composed drawing, while its border hooks
 * are empty and its border sizes zero, so a derived painter gives the composed methods their look
 * by overriding those hooks and sizes. Shared state sits in one unit object that
 * InitializeLookAndFeelPainters fills and FinalizeLookAndFeelPainters empties; between the two
 * calls PaintersManager finds painters by name or style. Radio button pictures are built on first
 * use from the painters' colours and rebuilt when the system palette changes. Drawing methods
 * leave their pen, font and brush colours in the canvas, and those that clear the brush style for
 * text set it to solid afterwards.
 */
#include "lookandfeel/qaLookAndFeelPainters.h"

#include "lookandfeel/qaFlatLookAndFeelPainters.h"
#include "lookandfeel/qaLookAndFeels.h"
#include "lookandfeel/qaOffice11LookAndFeelPainter.h"
#include "lookandfeel/qaStandardLookAndFeelPainter.h"
#include "lookandfeel/qaWinXPLookAndFeelPainter.h"
#include "lookandfeel/qeCore.h"
#include "lookandfeel/qeOffice11.h"
#include "platform/graphics/Resources.h"
#include "platform/ui/SystemMetrics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

VELMIRA_CLASS_INFO(TqaCustomLookAndFeelPainter, table) {}
VELMIRA_CLASS_INFO(TqaLookAndFeelPaintersManager, table) {}
VELMIRA_CLASS_INFO(TqaRadioButtonImageList, table) {}

// Tells whether a bitmap of r's size can be made: both sides within the limit and four bytes per
// pixel within the largest bit buffer. A 100 by 50 rectangle needs 20000 bytes. The emptiness test
// comes first so that a negative side never reaches the unsigned casts, and the product is taken
// in 64 bits because two large sides would overflow 32. Methods that use a temporary bitmap or a
// polygon ask this first and draw nothing, or less, when it fails.
bool PictureFits(const TRect& r)
{
    return !r.IsEmpty() && r.Width() <= TDib::MaxDimension && r.Height() <= TDib::MaxDimension &&
           uint64_t(r.Width()) * uint64_t(r.Height()) * 4 <= TDib::MaxBitsSize;
}

// ------------------------------------------------------------ identity

bool TqaCustomLookAndFeelPainter::GetPainterData(void*&)
{
    // The reference parameter is left as it was, so a caller may read it after a true result and
    // not after this one.
    return false;
}

bool TqaCustomLookAndFeelPainter::GetPainterDetails(void*&)
{
    return false;
}

bool TqaCustomLookAndFeelPainter::IsInternalPainter()
{
    return false;
}

QString TqaCustomLookAndFeelPainter::LookAndFeelName()
{
    // The name is the key in the registry. Two painters that both keep this empty name collide
    // there, and Register refuses the second.
    return {};
}

TqaLookAndFeelStyle TqaCustomLookAndFeelPainter::LookAndFeelStyle()
{
    // The registry's search by style returns the first painter in name order with that style, so a
    // painter that does not override this one competes with the standard painter for lfsStandard.
    return lfsStandard;
}

bool TqaCustomLookAndFeelPainter::NeedRedrawOnResize()
{
    return false;
}

// ------------------------------------------------------------ default colours

#define QA_COLOR(Name, Value)                                                                                \
    TColor TqaCustomLookAndFeelPainter::Name()                                                               \
    {                                                                                                        \
        return Value;                                                                                        \
    }

// Where the value in this list is a call and not a constant, an override carries over. A painter
// that changes DefaultGridLineColor changes the record separator and both tree list lines with it,
// and DefaultHeaderColor reaches the vertical grid's categories and headers and the scheduler's
// time ruler. An entry with a fixed colour has to be overridden by itself. An entry of clDefault
// gives no colour of its own and leaves the choice to the caller.
QA_COLOR(DefaultContentColor, clWindow)
QA_COLOR(DefaultContentEvenColor, DefaultContentColor())
QA_COLOR(DefaultContentOddColor, DefaultContentColor())
QA_COLOR(DefaultContentTextColor, clWindowText)
QA_COLOR(DefaultFilterBoxColor, clBtnShadow)
QA_COLOR(DefaultFilterBoxTextColor, clBtnHighlight)
QA_COLOR(DefaultFixedSeparatorColor, clBtnText)
QA_COLOR(DefaultFooterColor, clBtnFace)
QA_COLOR(DefaultFooterTextColor, clBtnText)
QA_COLOR(DefaultGridDetailsSiteColor, clBtnFace)
QA_COLOR(DefaultGridLineColor, clBtnShadow)
QA_COLOR(DefaultGroupByBoxColor, clBtnShadow)
QA_COLOR(DefaultGroupByBoxTextColor, clBtnFace)
QA_COLOR(DefaultGroupColor, clBtnFace)
QA_COLOR(DefaultGroupTextColor, clBtnText)
QA_COLOR(DefaultHeaderBackgroundColor, clBtnShadow)
QA_COLOR(DefaultHeaderBackgroundTextColor, clBtnFace)
QA_COLOR(DefaultHeaderColor, clBtnFace)
QA_COLOR(DefaultHeaderTextColor, clBtnText)
QA_COLOR(DefaultHyperlinkTextColor, clBlue)
QA_COLOR(DefaultInactiveColor, clBtnFace)
QA_COLOR(DefaultInactiveTextColor, clBtnText)
QA_COLOR(DefaultPreviewTextColor, clBlue)
QA_COLOR(DefaultRecordSeparatorColor, DefaultGridLineColor())
QA_COLOR(DefaultSizeGripAreaColor, clBtnFace)
QA_COLOR(DefaultTreeListGridLineColor, DefaultGridLineColor())
QA_COLOR(DefaultTreeListTreeLineColor, DefaultGridLineColor())
QA_COLOR(DefaultVGridBandLineColor, DefaultVGridLineColor())
QA_COLOR(DefaultVGridCategoryColor, DefaultHeaderColor())
QA_COLOR(DefaultVGridCategoryTextColor, clDefault)
QA_COLOR(DefaultVGridHeaderColor, DefaultHeaderColor())
QA_COLOR(DefaultVGridHeaderTextColor, DefaultHeaderTextColor())
QA_COLOR(DefaultVGridLineColor, clBlack)
QA_COLOR(DefaultDateNavigatorHeaderColor, clBtnFace)
QA_COLOR(DefaultDateNavigatorHolydayTextColor, clRed)
QA_COLOR(DefaultDateNavigatorInactiveTextColor, clGrayText)
QA_COLOR(DefaultDateNavigatorSelectionColor, clHighlight)
QA_COLOR(DefaultDateNavigatorSelectionTextColor, clHighlightText)
QA_COLOR(DefaultDateNavigatorSeparator1Color, clBtnShadow)
QA_COLOR(DefaultDateNavigatorSeparator2Color, clWindow)
QA_COLOR(DefaultDateNavigatorTextColor, clWindowText)
QA_COLOR(DefaultDateNavigatorTodayFrameColor, clMaroon)
QA_COLOR(DefaultDateNavigatorTodayTextColor, clNavy)
QA_COLOR(DefaultSchedulerBackgroundColor, clWindow)
QA_COLOR(DefaultSchedulerBorderColor, TColor(0x9D9DA1))
QA_COLOR(DefaultSchedulerControlColor, clBtnFace)
QA_COLOR(DefaultSchedulerNavigatorColor, clBtnFace)
QA_COLOR(DefaultSchedulerTextColor, clWindowText)
QA_COLOR(DefaultSchedulerTimeRulerColor, DefaultHeaderColor())
QA_COLOR(DefaultSchedulerTimeRulerTextColor, DefaultHeaderTextColor())
QA_COLOR(DefaultSchedulerViewContentColor, TColor(0xD5FFFF))
QA_COLOR(DefaultSchedulerViewSelectedTextColor, DefaultSelectionTextColor())
QA_COLOR(DefaultSchedulerViewTextColor, clWindowText)
QA_COLOR(DefaultSelectionColor, clHighlight)
QA_COLOR(DefaultSelectionTextColor, clHighlightText)
QA_COLOR(DefaultSeparatorColor, clBtnFace)
QA_COLOR(DefaultTabColor, clBtnFace)
QA_COLOR(DefaultTabTextColor, clBtnText)
QA_COLOR(DefaultTabsBackgroundColor, clWindow)
QA_COLOR(DefaultRootTabsBackgroundColor, clBtnFace)
QA_COLOR(DefaultTimeGridMajorScaleColor, clWhite)
QA_COLOR(DefaultTimeGridMajorScaleTextColor, clBlack)
QA_COLOR(DefaultTimeGridMinorScaleColor, clBtnFace)
QA_COLOR(DefaultTimeGridMinorScaleTextColor, clBtnText)
QA_COLOR(DefaultTimeGridSelectionBarColor, clWhite)
QA_COLOR(DefaultChartDiagramValueBorderColor, clBlack)
QA_COLOR(DefaultChartDiagramValueCaptionTextColor, clBlack)
QA_COLOR(DefaultChartHistogramAxisColor, clBlack)
QA_COLOR(DefaultChartHistogramGridLineColor, TColor(0xCFCFCF))
QA_COLOR(DefaultChartHistogramPlotColor, clWhite)
QA_COLOR(DefaultChartPieDiagramSeriesSiteBorderColor, clBtnShadow)
QA_COLOR(DefaultChartPieDiagramSeriesSiteCaptionColor, clSkyBlue)
QA_COLOR(DefaultChartPieDiagramSeriesSiteCaptionTextColor, clNavy)
QA_COLOR(DefaultChartToolBoxDataLevelInfoBorderColor, clBtnShadow)
QA_COLOR(DefaultChartToolBoxItemSeparatorColor, clBtnShadow)
QA_COLOR(DefaultLayoutViewContentColor, DefaultContentColor())
QA_COLOR(DefaultLayoutViewContentTextColor, DefaultContentTextColor())
QA_COLOR(DefaultLayoutViewSelectionTextColor, clDefault)

#undef QA_COLOR

TColor TqaCustomLookAndFeelPainter::DefaultEditorBackgroundColor(bool isDisabled)
{
    // The flag is turned into a state kind and passed on, so a painter that overrides the Ex
    // variant gets this one right as well. The text colour below follows the same scheme.
    return DefaultEditorBackgroundColorEx(isDisabled ? esckDisabled : esckNormal);
}

TColor TqaCustomLookAndFeelPainter::DefaultEditorBackgroundColorEx(TqaEditStateColorKind)
{
    return clDefault;
}

TColor TqaCustomLookAndFeelPainter::DefaultEditorTextColor(bool isDisabled)
{
    return DefaultEditorTextColorEx(isDisabled ? esckDisabled : esckNormal);
}

TColor TqaCustomLookAndFeelPainter::DefaultEditorTextColorEx(TqaEditStateColorKind)
{
    return clDefault;
}

TColor TqaCustomLookAndFeelPainter::DefaultDateNavigatorContentColor()
{
    // An editor background of clDefault means the painter has none of its own, and then the
    // content colour stands in. Without this test clDefault itself would reach the caller as a
    // fill colour.
    const TColor color = DefaultEditorBackgroundColor(false);
    return color == clDefault ? DefaultContentColor() : color;
}

TColor TqaCustomLookAndFeelPainter::DefaultDateNavigatorHeaderTextColor(bool isHighlight)
{
    return isHighlight ? HotTrackedTextColor() : DefaultHeaderTextColor();
}

TColor TqaCustomLookAndFeelPainter::DefaultSchedulerContentColor(int32_t)
{
    return clDefault;
}

TColor TqaCustomLookAndFeelPainter::DefaultSchedulerYearViewUnusedContentColor(bool)
{
    return clDefault;
}

TColor TqaCustomLookAndFeelPainter::DefaultGridOptionsTreeViewCategoryColor(bool selected)
{
    return selected ? clHighlight : clBtnShadow;
}

TColor TqaCustomLookAndFeelPainter::DefaultGridOptionsTreeViewCategoryTextColor(bool selected)
{
    return selected ? clHighlightText : clBtnText;
}

// ------------------------------------------------------------ protected helpers

TColor TqaCustomLookAndFeelPainter::HotTrackedTextColor()
{
    // The number is in blue, green, red order, so 0xCC6600 is a blue with some green and no red.
    return OsWindowsVistaUp ? TColor(0xCC6600) : clHighlightText;
}

// Three cases: an opaque area gets the colour, even when a bitmap is given; a transparent one with
// a bitmap gets the bitmap; a transparent one without a bitmap is left untouched, so what lies
// under it stays visible.
void TqaCustomLookAndFeelPainter::DrawBackgroundArea(TqaCanvas* canvas, const TRect& r,
                                                     TBitmap* backgroundBitmap, TColor backgroundColor,
                                                     bool transparent)
{
    if (!transparent)
        canvas->FillRect(r, backgroundColor);
    else if (backgroundBitmap)
        canvas->FillRect(r, backgroundBitmap, false);
}

void TqaCustomLookAndFeelPainter::DrawDropDownArrowGlyph(TqaCanvas* canvas, const TRect& r, TColor color)
{
    if (r.IsEmpty())
        return;
    const TqaClipTo clip(canvas, r);
    // The glyph takes half the width, made odd so that the apex is a single middle column. For a
    // rectangle 16 wide and 17 high at the origin, w goes from 8 to 9, h is 5, x is 3 and y is 6,
    // which gives the corners (3,6), (11,6) and the apex (7,10).
    int32_t w = r.Width() / 2;
    if (w % 2 == 0)
        ++w;
    const int32_t h = w / 2 + 1;
    const int32_t x = (r.Left + r.Right - w) / 2;
    const int32_t y = MulDiv(r.Top + r.Bottom - h, 1, 2);
    DrawTriangle(canvas, {TPoint{x, y}, TPoint{x + w - 1, y}, TPoint{x + w / 2, y + h - 1}}, color);
}

void TqaCustomLookAndFeelPainter::DrawCellContent(TqaCanvas* canvas, const TRect& bounds,
                                                  const TRect& textAreaBounds, TqaButtonState,
                                                  TAlignment alignmentHorz, TqaAlignmentVert alignmentVert,
                                                  bool multiLine, bool showEndEllipsis, const QString& text,
                                                  TFont* font, TColor textColor, TColor bkColor,
                                                  const TqaDrawBackgroundEvent& onDrawBackground, bool)
{
    // A handler that returns true has painted the background itself, and the fill is skipped. With
    // no handler, or one that returns false, bkColor is used. The background is painted even when
    // the text is empty.
    if (!onDrawBackground || !onDrawBackground(canvas, bounds))
        canvas->FillRect(bounds, bkColor);
    if (text.isEmpty())
        return;
    canvas->GetBrush()->SetStyle(bsClear);
    if (font)
        canvas->GetFont()->Assign(font);
    // The colour has to follow the assignment, because assigning a font brings that font's colour
    // along. With a null font the canvas keeps the one it has and gets just the new colour.
    canvas->GetFont()->SetColor(textColor);
    canvas->DrawTexT(text, textAreaBounds, alignmentHorz, alignmentVert, multiLine, showEndEllipsis);
    // The style goes back to solid whatever it was before the call, so a caller that needs another
    // brush style sets it again.
    canvas->GetBrush()->SetStyle(bsSolid);
}

void TqaCustomLookAndFeelPainter::DrawFilterGlyph(TqaCanvas* canvas, const TRect& r,
                                                  TqaFilterSmartTagState state, bool isActive)
{
    if (r.IsEmpty())
        return;
    const TqaClipTo clip(canvas, r);
    // The funnel outline spans 0 to 5 both ways, a box of six pixels that is centred in r. In a 10
    // by 10 smart tag x and y are 2, and the outline runs from 2 to 7.
    const int32_t x = (r.Left + r.Right - 6) / 2, y = (r.Top + r.Bottom - 6) / 2;
    // The first point is repeated at the end because a polyline, unlike a polygon, does not close
    // itself.
    static constexpr TPoint funnel[] = {{0, 0}, {5, 0}, {5, 2}, {4, 2}, {4, 3}, {3, 3}, {3, 5},
                                        {2, 5}, {2, 3}, {1, 3}, {1, 2}, {0, 2}, {0, 0}};
    std::vector<TPoint> points;
    for (const TPoint& p : funnel)
        points.push_back({x + p.X, y + p.Y});
    canvas->GetPen()->SetColor(FilterGlyphColor(state, isActive));
    canvas->Polyline(points);
}

// Whether the filter is active shows in the remaining states alone; hot and pressed have one grey
// each, active or not. The values are in blue, green, red order, so 0xFF2600 is a strong blue.
TColor TqaCustomLookAndFeelPainter::FilterGlyphColor(TqaFilterSmartTagState state, bool isActive)
{
    switch (state) {
    case fstsHot:
        return 0x848484;
    case fstsPressed:
        return 0x303030;
    default:
        return isActive ? 0xFF2600 : 0x909090;
    }
}

// Gives a strip of the wanted thickness across the middle of r. A horizontal strip of size 2 in a
// rectangle from row 0 to row 21 has its centre at 10 and covers rows 9 and 10. A size larger than
// r yields a strip that sticks out, which is why DrawSeparator clips before it draws.
TRect TqaCustomLookAndFeelPainter::SeparatorBounds(const TRect& r, int32_t size, bool isVertical)
{
    TRect result = r;
    // The references pick the axis once; writing through them changes result directly.
    int32_t& first = isVertical ? result.Left : result.Top;
    int32_t& second = isVertical ? result.Right : result.Bottom;
    const int32_t centre = (first + second) / 2;
    first = centre - size / 2;
    second = first + size;
    return result;
}

void TqaCustomLookAndFeelPainter::DrawPlusMinusSign(TqaCanvas* canvas, const TRect& r, TColor color,
                                                    bool expanded)
{
    if (r.IsEmpty())
        return;
    const int32_t xm = (r.Left + r.Right) / 2, ym = (r.Top + r.Bottom) / 2;
    // Two pixels stay free at either end. In a box of 9 the middle is 4 and half is 2, so the bar
    // covers columns 2 to 6. The upright bar takes its length from the width too, which suits a
    // square box, and an odd side gives the sign a true middle line.
    const int32_t half = (r.Width() - 4) / 2;
    canvas->FillRect(Rect(xm - half, ym, xm + half + 1, ym + 1), color);
    if (!expanded)
        canvas->FillRect(Rect(xm, ym - half, xm + 1, ym + half + 1), color);
}

// Draws two chevrons one above the other, seven pixels wide and eight high together, and each is
// two strokes thick. An expanded item has the tips on top, a collapsed one at the bottom. In a box
// of 15 by 15 x0 is 4 and y0 is 3; expanded, the first stroke goes from (4,6) up to (7,3) and down
// again to (10,6).
void TqaCustomLookAndFeelPainter::DrawChevrons(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                                               bool expanded)
{
    if (r.IsEmpty())
        return;
    const TqaClipTo clip(canvas, r);
    constexpr int32_t n = 3;
    const int32_t x0 = (r.Left + r.Right - (2 * n + 1)) / 2;
    const int32_t y0 = (r.Top + r.Bottom - 2 * (n + 1)) / 2;
    // e moves the starting row down by the chevron's height when the tip is on top, and s is the
    // direction in which the strokes run: 1 for expanded, -1 for collapsed. One loop body serves
    // both shapes that way.
    const int32_t e = expanded ? 1 : 0, s = 2 * e - 1;
    canvas->GetPen()->SetColor(ButtonSymbolColor(state));
    for (const int32_t row : {y0, y0 + 1, y0 + 4, y0 + 5}) {
        const int32_t y = row + n * e;
        // f shortens one stroke of each pair by a pixel at either end so that the two nest into a
        // thick line. For an expanded chevron the second stroke is the shorter one, for a
        // collapsed chevron the first.
        const int32_t f = ((row - y0) % 2) ^ (expanded ? 0 : 1);
        canvas->MoveTo(x0 + f, y - s * f);
        canvas->LineTo(x0 + n, y - s * n);
        // LineTo leaves out its end point, so the target lies one step past the last pixel wanted.
        canvas->LineTo(x0 + 2 * n + 1 - f, y + (1 - f) * s);
    }
}

TqaArrowDirection TqaCustomLookAndFeelPainter::ScrollBarPartArrowDirection(bool horizontal,
                                                                           TqaScrollBarPart part)
{
    // Whatever is not sbpLineUp counts as the far end, so this is meant for the two line buttons
    // and gives right or down for the other parts as well.
    if (horizontal)
        return part == sbpLineUp ? adLeft : adRight;
    return part == sbpLineUp ? adUp : adDown;
}

void TqaCustomLookAndFeelPainter::DrawTriangle(TqaCanvas* canvas, const TqaArrowPoints& p, TColor color)
{
    // Pen and brush get the same colour because a polygon is outlined with one and filled with the
    // other. Both stay changed in the canvas afterwards.
    canvas->SetBrushColor(color);
    canvas->GetPen()->SetColor(color);
    canvas->Polygon({p[0], p[1], p[2]});
}

// ------------------------------------------------------------ arrows, borders, separators

void TqaCustomLookAndFeelPainter::CalculateArrowPoints(TRect r, TqaArrowPoints& p,
                                                       TqaArrowDirection direction, bool proportional,
                                                       int32_t arrowSize)
{
    // Proportional arrows are sized from a near square, so the longer side is trimmed equally at
    // both ends. For 30 by 20 d is 10 and the width loses 5 on each side. For 20 by 30 d is -10,
    // and half of it, already negative, shrinks the height. r is a copy, so the caller's rectangle
    // stays as it is.
    if (proportional) {
        const int32_t d = r.Width() - r.Height();
        if (d > 0)
            InflateRect(r, -(d / 2), 0);
        else
            InflateRect(r, 0, d / 2);
    }
    const bool horizontal = direction == adLeft || direction == adRight;
    // Zero asks for a size taken from the side along the base, about a quarter of it: a side of 17
    // gives 16 / 4 + 1, which is 5.
    if (arrowSize == 0)
        arrowSize = ((horizontal ? r.Height() : r.Width()) - 1) / 4 + 1;
    // The base is twice the size less one, so it is odd and the tip sits over its middle pixel.
    // Size 5 gives a base of 9 and a depth of 5.
    const int32_t w = horizontal ? arrowSize : 2 * arrowSize - 1;
    const int32_t h = horizontal ? 2 * arrowSize - 1 : arrowSize;
    // In a 17 by 17 square with size 5 pointing down, xl is 4, xc is 8 and yt is 6, so the points
    // are (12,6), the tip (8,10) and (4,6). MulDiv rounds to the nearest number where the plain
    // divisions beside it cut off.
    const int32_t xl = (r.Left + r.Right - w) / 2, xc = (r.Left + r.Right - 1) / 2;
    const int32_t yt = MulDiv(r.Top + r.Bottom - h, 1, 2), ym = (r.Top + r.Bottom) / 2;
    switch (direction) {
    case adUp:
        p = {TPoint{xl, yt + h - 1}, TPoint{xc, yt}, TPoint{xl + w - 1, yt + h - 1}};
        break;
    case adDown:
        p = {TPoint{xl + w - 1, yt}, TPoint{xc, yt + h - 1}, TPoint{xl, yt}};
        break;
    case adLeft:
        p = {TPoint{xl + w - 1, yt + h - 1}, TPoint{xl, ym}, TPoint{xl + w - 1, yt}};
        break;
    // Any direction that is not named above is drawn as pointing right.
    default:
        p = {TPoint{xl, yt}, TPoint{xl + w - 1, ym}, TPoint{xl, yt + h - 1}};
        break;
    }
}

// This overload draws the triangle alone, proportionally, and leaves the background to the caller.
// The one that takes a button state paints a background first and sizes the arrow from the
// rectangle as it is.
void TqaCustomLookAndFeelPainter::DrawArrow(TqaCanvas* canvas, const TRect& r, TqaArrowDirection direction,
                                            TColor color)
{
    if (r.IsEmpty())
        return;
    const TqaClipTo clip(canvas, r);
    TqaArrowPoints p;
    CalculateArrowPoints(r, p, direction, true);
    DrawTriangle(canvas, p, color);
}

void TqaCustomLookAndFeelPainter::DrawArrow(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                                            TqaArrowDirection direction, bool drawBorder)
{
    if (r.IsEmpty())
        return;
    const TqaClipTo clip(canvas, r);
    if (drawBorder)
        DrawArrowBorder(canvas, r, state);
    else
        canvas->FillRect(r, ButtonColor(state));
    TqaArrowPoints p;
    CalculateArrowPoints(r, p, direction, false);
    DrawTriangle(canvas, p, ButtonSymbolColor(state));
}

void TqaCustomLookAndFeelPainter::DrawArrowBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state)
{
    // The fill covers the whole rectangle, so it has to come before the border or it would wipe
    // the border out.
    canvas->FillRect(r, ButtonColor(state));
    DrawButtonBorder(canvas, r, state);
}

void TqaCustomLookAndFeelPainter::DrawCollapseArrow(TqaCanvas* canvas, const TRect& r, TColor color,
                                                    int32_t lineWidth)
{
    if (r.IsEmpty())
        return;
    // n is the number of steps in one arm and b the width of both marks together. For 17 by 17
    // with a line width of 2, n is 4 and b is 9, so the marks start at columns 4 and 8 and end at
    // column 12.
    const int32_t n = (std::min(r.Width(), r.Height()) - 1) / 4;
    const int32_t b = n + 3 * lineWidth - 1;
    const int32_t y = (r.Top + r.Bottom) / 2;
    for (const int32_t x : {(r.Left + r.Right - b) / 2, (r.Left + r.Right - b) / 2 + 2 * lineWidth})
        for (int32_t i = 0; i < n; ++i) {
            // Both arms start at the left on the middle row and move apart to the right, so the
            // two marks point left. On the first step both rectangles are the same.
            canvas->FillRect(Rect(x + i, y - i, x + i + lineWidth, y - i + 1), color);
            canvas->FillRect(Rect(x + i, y + i, x + i + lineWidth, y + i + 1), color);
        }
}

void TqaCustomLookAndFeelPainter::DrawScrollBarArrow(TqaCanvas* canvas, TRect r, TqaButtonState state,
                                                     TqaArrowDirection direction)
{
    if (r.IsEmpty())
        return;
    const TqaClipTo clip(canvas, r);
    // The clip was set from the rectangle before this shift, so a pressed arrow may move but is
    // cut off at the button's own edge. With the base class's shift of 0 nothing moves.
    if (state == qabsPressed)
        OffsetRect(r, ButtonTextShift(), ButtonTextShift());
    TqaArrowPoints p;
    CalculateArrowPoints(r, p, direction, true);
    if (state == qabsDisabled) {
        TqaArrowPoints engraved = p;
        // A disabled arrow looks engraved: a light copy lies one pixel right and down, and the
        // shadow-coloured arrow is drawn over it. In the other order the light copy would cover
        // most of the arrow.
        for (TPoint& point : engraved) {
            ++point.X;
            ++point.Y;
        }
        DrawTriangle(canvas, engraved, clBtnHighlight);
        DrawTriangle(canvas, p, clBtnShadow);
    } else {
        DrawTriangle(canvas, p, ButtonSymbolColor(state));
    }
}

int32_t TqaCustomLookAndFeelPainter::BorderSize()
{
    return 0;
}

int32_t TqaCustomLookAndFeelPainter::SeparatorSize()
{
    // Separators follow the border thickness unless a painter gives them a size of their own.
    return BorderSize();
}

void TqaCustomLookAndFeelPainter::DrawBorder(TqaCanvas*, const TRect&) {}

void TqaCustomLookAndFeelPainter::DrawContainerBorder(TqaCanvas* canvas, const TRect& r,
                                                      TqaContainerBorderStyle style, int32_t width,
                                                      TColor color, const TqaBorders& borders)
{
    switch (style) {
    // The caller's width and colour count for these two styles. The flat and 3D styles below have
    // fixed colours and are two pixels wide, one frame at the edge and another a pixel further in,
    // which agrees with GetContainerBorderWidth.
    case cbsSingle:
    case cbsThick:
        canvas->FrameRect(r, color, width);
        break;
    case cbsFlat:
        canvas->DrawEdge(r, true, true, borders);
        canvas->FrameRect(RectInflateBy(r, -1, -1, -1, -1), clBtnFace);
        break;
    case cbs3D:
        canvas->DrawEdge(r, true, true, borders);
        canvas->DrawComplexFrame(RectInflateBy(r, -1, -1, -1, -1), cl3DDkShadow, cl3DLight, borders);
        break;
    default:
        break;
    }
}

void TqaCustomLookAndFeelPainter::DoDrawSeparator(TqaCanvas* canvas, const TRect& r, bool)
{
    // The shadow leaves out the last row and column, and the highlight is the same rectangle moved
    // by one. For a strip over rows 9 and 10 that gives a shadow on row 9 and a highlight on row
    // 10, shifted sideways by a pixel. On a thicker strip the highlight covers most of the shadow,
    // so the shadow must be drawn first.
    const TRect shadow = Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
    canvas->FillRect(shadow, clBtnShadow);
    canvas->FillRect(RectOffsetBy(shadow, 1, 1, true), clBtnHighlight);
}

void TqaCustomLookAndFeelPainter::DrawSeparator(TqaCanvas* canvas, const TRect& r, bool isVertical)
{
    if (r.IsEmpty())
        return;
    const TqaClipTo clip(canvas, r);
    DoDrawSeparator(canvas, SeparatorBounds(r, SeparatorSize(), isVertical), isVertical);
}

// ------------------------------------------------------------ buttons and expand buttons

int32_t TqaCustomLookAndFeelPainter::ButtonBorderSize(TqaButtonState)
{
    // This belongs together with DrawButtonBorder: DrawButton draws the border and then fills what
    // is left after taking this size off. A painter that draws a border and leaves the size at 0
    // would see the fill cover it.
    return 0;
}

TColor TqaCustomLookAndFeelPainter::ButtonColor(TqaButtonState)
{
    return clBtnFace;
}

TRect TqaCustomLookAndFeelPainter::ButtonFocusRect(TqaCanvas*, const TRect& r)
{
    // The focus mark sits four pixels inside: a 20 by 20 button gets 12 by 12. A button of 8 or
    // less on a side has no room for that, and the whole rectangle is returned in place of an
    // empty one.
    const TRect result = RectInflateBy(r, -4, -4, -4, -4);
    return result.IsEmpty() ? r : result;
}

int32_t TqaCustomLookAndFeelPainter::ButtonTextOffset()
{
    return 0;
}

int32_t TqaCustomLookAndFeelPainter::ButtonTextShift()
{
    return 0;
}

TColor TqaCustomLookAndFeelPainter::ButtonSymbolColor(TqaButtonState state, TColor defaultColor)
{
    // Disabled wins over the colour passed in, so a caller's own text colour is dropped for a
    // disabled button. After that clDefault stands for the ordinary button text colour.
    if (state == qabsDisabled)
        return clBtnShadow;
    return defaultColor == clDefault ? clBtnText : defaultColor;
}

TqaButtonState TqaCustomLookAndFeelPainter::ButtonSymbolState(TqaButtonState state)
{
    return state;
}

void TqaCustomLookAndFeelPainter::DrawButton(TqaCanvas* canvas, TRect r, const QString& caption,
                                             TqaButtonState state, bool drawBorder, TColor color,
                                             TColor textColor, bool wordWrap, bool)
{
    if (r.IsEmpty())
        return;
    const TqaClipTo clip(canvas, r);
    // The border comes first and the rectangle then shrinks by its size, so everything below works
    // inside it. Without a border the fill takes the full rectangle.
    if (drawBorder) {
        DrawButtonBorder(canvas, r, state);
        const int32_t border = ButtonBorderSize(state);
        InflateRect(r, -border, -border);
    }
    canvas->FillRect(r, color == clDefault ? ButtonColor(state) : color);
    canvas->GetFont()->SetColor(textColor == clDefault ? ButtonSymbolColor(state) : textColor);
    canvas->GetBrush()->SetStyle(bsClear);
    // From here on r matters for the caption alone. An odd height loses its last row and a height
    // under 18 gains a row on top: 21 becomes 20, while 17 becomes 16 and then 17 again, starting
    // one row higher.
    if (r.Height() % 2 != 0)
        --r.Bottom;
    if (r.Height() < 18)
        --r.Top;
    // The pressed caption moves inside the clip set above, so it cannot run over the button's
    // edge.
    if (state == qabsPressed)
        OffsetRect(r, ButtonTextShift(), ButtonTextShift());
    if (!caption.isEmpty())
        canvas->DrawTexT(caption, r,
                         qaAlignHCenter | qaAlignVCenter | qaShowPrefix |
                             (wordWrap ? qaWordBreak : qaSingleLine),
                         state != qabsDisabled);
    canvas->GetBrush()->SetStyle(bsSolid);
}

void TqaCustomLookAndFeelPainter::DrawButtonBorder(TqaCanvas*, const TRect&, TqaButtonState) {}

void TqaCustomLookAndFeelPainter::DrawExpandButton(TqaCanvas*, const TRect&, bool, TColor) {}

// Draws the button directly and its chevrons by way of a bitmap, because the chevrons are drawn
// upright and have to be turned as a finished picture. When the bitmap cannot be made, which
// includes an empty rectangle, just the plain button is drawn.
void TqaCustomLookAndFeelPainter::DrawExpandButtonEx(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                                                     bool expanded, TqaRotationAngle rotationAngle)
{
    DrawButton(canvas, r, QString(), state);
    if (!PictureFits(r))
        return;
    // A quarter turn swaps the sides, so the bitmap starts with them swapped. For a 20 by 30
    // rectangle it is made 30 by 20 and comes out of the turn as 20 by 30, fitting r exactly.
    const bool turned = rotationAngle == raPlus90 || rotationAngle == raMinus90;
    TqaBitmap bitmap(turned ? r.Height() : r.Width(), turned ? r.Width() : r.Height());
    bitmap.GetqaCanvas()->FillRect(bitmap.GetClientRect(), ButtonColor(state));
    DrawChevrons(bitmap.GetqaCanvas(), bitmap.GetClientRect(), state, expanded);
    bitmap.Rotate(rotationAngle);
    canvas->Draw(r.Left, r.Top, &bitmap);
}

bool TqaCustomLookAndFeelPainter::DrawExpandButtonFirst()
{
    return true;
}

void TqaCustomLookAndFeelPainter::DrawGroupExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                                                        TqaButtonState state)
{
    if (r.IsEmpty())
        return;
    DrawButton(canvas, r, QString(), state);
    DrawChevrons(canvas, r, state, expanded);
}

void TqaCustomLookAndFeelPainter::DrawSmallExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                                                        TColor borderColor, TColor color)
{
    if (r.IsEmpty())
        return;
    canvas->FrameRect(r, borderColor);
    // With clDefault the inside is left alone, and the sign appears over whatever is already
    // there.
    if (color != clDefault)
        canvas->FillRect(RectInflateBy(r, -1, -1, -1, -1), color);
    DrawPlusMinusSign(canvas, r, clBtnText, expanded);
}

int32_t TqaCustomLookAndFeelPainter::ExpandButtonSize()
{
    return 0;
}

int32_t TqaCustomLookAndFeelPainter::GroupExpandButtonSize()
{
    return 15;
}

bool TqaCustomLookAndFeelPainter::IsButtonHotTrack()
{
    return false;
}

bool TqaCustomLookAndFeelPainter::IsPointOverGroupExpandButton(const TRect& r, const TPoint& p)
{
    return PtInRect(r, p);
}

int32_t TqaCustomLookAndFeelPainter::SmallExpandButtonSize()
{
    return 9;
}

// Draws two crossing strokes whose length comes from FilterCloseButtonSize and not from r, so the
// cross keeps its size in whatever button it is put. r merely centres and clips it.
void TqaCustomLookAndFeelPainter::DrawButtonCross(TqaCanvas* canvas, const TRect& r, TColor color,
                                                  TqaButtonState state)
{
    if (r.IsEmpty())
        return;
    const TqaClipTo clip(canvas, r);
    int32_t s = FilterCloseButtonSize().X / 2;
    // The length is made odd so that the strokes share a middle pixel. A close button width of 16
    // gives 8 and then 7. In a 16 by 14 rectangle the cross starts at (4,3) and covers columns 4
    // to 10.
    if (s % 2 == 0)
        --s;
    canvas->GetPen()->SetColor(color);
    // The second pass repeats the cross one column to the right, which makes the strokes two
    // pixels thick.
    for (int32_t k = 0; k < 2; ++k) {
        TPoint p{(r.Left + r.Right - s) / 2 + k, (r.Top + r.Bottom - s) / 2};
        if (state == qabsPressed) {
            ++p.X;
            ++p.Y;
        }
        canvas->MoveTo(p.X, p.Y);
        canvas->LineTo(p.X + s, p.Y + s);
        canvas->MoveTo(p.X, p.Y + s - 1);
        canvas->LineTo(p.X + s, p.Y - 1);
    }
}

// ------------------------------------------------------------ filter buttons, pop-ups, hints, screen tips

void TqaCustomLookAndFeelPainter::DrawFilterActivateButton(TqaCanvas* canvas, const TRect& r,
                                                           TqaButtonState state, bool checked)
{
    DrawCheckButton(canvas, r, state, checked);
}

void TqaCustomLookAndFeelPainter::DrawFilterDropDownButton(TqaCanvas*, const TRect&, TqaButtonState, bool) {}

void TqaCustomLookAndFeelPainter::DrawFilterPanel(TqaCanvas* canvas, const TRect& r, bool transparent,
                                                  TColor backgroundColor, TBitmap* backgroundBitmap)
{
    DrawBackgroundArea(canvas, r, backgroundBitmap, backgroundColor, transparent);
}

void TqaCustomLookAndFeelPainter::DrawFilterSmartTag(TqaCanvas* canvas, const TRect& r,
                                                     TqaFilterSmartTagState state, bool isFilterActive)
{
    if (r.IsEmpty())
        return;
    // The clear brush keeps the rectangle hollow, so the cell under the tag shows through between
    // the frame and the funnel.
    canvas->GetBrush()->SetStyle(bsClear);
    canvas->GetPen()->SetColor(FilterGlyphColor(state, isFilterActive));
    canvas->Rectangle(r);
    canvas->GetBrush()->SetStyle(bsSolid);
    DrawFilterGlyph(canvas, r, state, isFilterActive);
}

TPoint TqaCustomLookAndFeelPainter::FilterActivateButtonSize()
{
    return TPoint{13, 13};
}

TPoint TqaCustomLookAndFeelPainter::FilterDropDownButtonSize()
{
    return TPoint{15, 0};
}

TSize TqaCustomLookAndFeelPainter::FilterSmartTagSize()
{
    return TSize{10, 10};
}

// Draws the frame from the outside inwards and hands r back as the area left inside. A single
// border takes one pixel, the flat one two and the 3D one four, so a caller that places content
// uses r after the call and not the rectangle it passed in.
void TqaCustomLookAndFeelPainter::DrawEditPopupWindowBorder(TqaCanvas* canvas, TRect& r,
                                                            TqaEditPopupBorderStyle borderStyle,
                                                            bool clientEdge)
{
    const auto deflate = [&r] { InflateRect(r, -1, -1); };
    switch (borderStyle) {
    case epbsSingle:
        canvas->FrameRect(r, clBtnText);
        break;
    case epbsFrame3D:
    case epbsFlat:
        canvas->DrawEdge(r, false, true);
        deflate();
        canvas->DrawEdge(r, false, false);
        if (borderStyle == epbsFrame3D) {
            deflate();
            canvas->FrameRect(r, clientEdge ? clInactiveBorder : clBtnFace);
            deflate();
            if (clientEdge)
                canvas->FrameRect(r, clBtnFace);
            else
                canvas->DrawEdge(r, true, true);
        }
        break;
    default:
        break;
    }
    deflate();
}

void TqaCustomLookAndFeelPainter::DrawWindowContent(TqaCanvas* canvas, const TRect& r)
{
    canvas->FillRect(r, clBtnFace);
}

int32_t TqaCustomLookAndFeelPainter::GetEditPopupWindowBorderWidth(TqaEditPopupBorderStyle style)
{
    static constexpr int32_t widths[] = {0, 1, 4, 2};
    // The array is indexed by the style's own value, and epbsFlat is taken as the last one. A
    // style added to the enumeration needs an entry and a new limit, or it reports 0. The client
    // edge widths below depend on the same limit.
    return style <= epbsFlat ? widths[style] : 0;
}

int32_t TqaCustomLookAndFeelPainter::GetEditPopupWindowClientEdgeWidth(TqaEditPopupBorderStyle style)
{
    static constexpr int32_t widths[] = {0, 2, 2, 1};
    return style <= epbsFlat ? widths[style] : 0;
}

TqaPopupBorderStyle TqaCustomLookAndFeelPainter::PopupBorderStyle()
{
    return pbsUltraFlat;
}

TColor TqaCustomLookAndFeelPainter::GetHintBorderColor()
{
    return clDefault;
}

void TqaCustomLookAndFeelPainter::DrawHintBackground(TqaCanvas* canvas, const TRect& r, TColor color)
{
    canvas->FillRect(r, color == clDefault ? clInfoBk : color);
}

TColor TqaCustomLookAndFeelPainter::ScreenTipGetDescriptionTextColor()
{
    return clDefault;
}

TColor TqaCustomLookAndFeelPainter::ScreenTipGetTitleTextColor()
{
    return clDefault;
}

int32_t TqaCustomLookAndFeelPainter::ScreenTipGetFooterLineSize()
{
    return 3;
}

void TqaCustomLookAndFeelPainter::ScreenTipDrawBackground(TqaCanvas* canvas, const TRect& r)
{
    if (r.IsEmpty())
        return;
    // The fill stops one pixel short of the edge, so the corners outside the rounded outline keep
    // what was there. The outline then needs a clear brush, since a rounded rectangle is also
    // filled.
    DrawHintBackground(canvas, RectInflateBy(r, -1, -1, -1, -1), clDefault);
    canvas->GetBrush()->SetStyle(bsClear);
    canvas->GetPen()->SetColor(clWindowFrame);
    canvas->GetCanvas()->RoundRect(r.Left, r.Top, r.Right, r.Bottom, 2, 2);
    canvas->GetBrush()->SetStyle(bsSolid);
}

void TqaCustomLookAndFeelPainter::ScreenTipDrawFooterLine(TqaCanvas* canvas, const TRect& r)
{
    if (r.IsEmpty())
        return;
    canvas->FillRect(Rect(r.Left, r.Top, r.Right, r.Top + 1), clWindowFrame);
    // The light line under the dark one is cut at the bottom of r, so an area one row high gets
    // the dark line alone. ScreenTipGetFooterLineSize asks for three rows, one more than the two
    // drawn here.
    canvas->FillRect(Rect(r.Left, r.Top + 1, r.Right, std::min(r.Top + 2, r.Bottom)), clWhite);
}

// ------------------------------------------------------------ tabs

void TqaCustomLookAndFeelPainter::DrawTab(TqaCanvas*, const TRect&, const TqaBorders&, const QString&,
                                          TqaButtonState, bool, TFont*, TColor, TColor, bool)
{
}

void TqaCustomLookAndFeelPainter::DrawTabBorder(TqaCanvas*, const TRect&, TqaBorder, const TqaBorders&, bool)
{
}

void TqaCustomLookAndFeelPainter::DrawTabsRoot(TqaCanvas*, const TRect&, const TqaBorders&, bool) {}

bool TqaCustomLookAndFeelPainter::IsDrawTabImplemented(bool)
{
    // This false goes with the empty DrawTab. A painter that draws tabs itself overrides both, so
    // that the answer matches what DrawTab does.
    return false;
}

bool TqaCustomLookAndFeelPainter::IsTabHotTrack(bool)
{
    return false;
}

int32_t TqaCustomLookAndFeelPainter::TabBorderSize(bool)
{
    return 0;
}

// ------------------------------------------------------------ splitter

TColor TqaCustomLookAndFeelPainter::GetSplitterInnerColor(bool)
{
    return clWhite;
}

TColor TqaCustomLookAndFeelPainter::GetSplitterOuterColor(bool)
{
    return clBtnShadow;
}

void TqaCustomLookAndFeelPainter::DrawSplitter(TqaCanvas* canvas, const TRect& r, bool highlighted, bool,
                                               bool horizontal)
{
    if (r.IsEmpty())
        return;
    const TqaClipTo clip(canvas, r);
    const TSize size = GetSplitterSize(horizontal);
    // A painter whose splitter is one pixel thick gets a single line. From two pixels on, a second
    // line in the inner colour is added beside the first.
    const bool doubled = (horizontal ? size.cy : size.cx) > 1;
    TRect line = horizontal ? Bounds(r.Left, (r.Top + r.Bottom - 1) / 2, r.Width(), 1)
                            : Bounds((r.Left + r.Right - 1) / 2, r.Top, 1, r.Height());
    if (!horizontal)
        --line.Bottom;
    else if (!doubled)
        --line.Right;
    // Draws a one-pixel line that is broken in the middle into three short dashes. For a line from
    // 0 to 99 the centre is 50, and the pieces are 0 to 44, 46 to 47, 49 to 50, 52 to 53 and 55 to
    // 99, with single-pixel gaps. The pairs include both ends, hence the b + 1 when a rectangle is
    // made.
    const auto pattern = [&](const TRect& along, TColor color) {
        const int32_t start = horizontal ? along.Left : along.Top;
        const int32_t last = (horizontal ? along.Right : along.Bottom) - 1;
        const int32_t c = (start + last + 1) / 2;
        const std::pair<int32_t, int32_t> pieces[] = {
            {start, c - 6}, {c - 4, c - 3}, {c - 1, c}, {c + 2, c + 3}, {c + 5, last}};
        for (const auto& [from, to] : pieces) {
            // On a short line the outer pieces turn inside out and are dropped. A line from 0 to 4
            // has its centre at 2 and keeps just the pieces 1 to 2 and 4 to 4.
            const int32_t a = std::max(from, start), b = std::min(to, last);
            if (a <= b)
                canvas->FillRect(horizontal ? Rect(a, along.Top, b + 1, along.Bottom)
                                            : Rect(along.Left, a, along.Right, b + 1),
                                 color);
        }
    };
    pattern(line, GetSplitterOuterColor(highlighted));
    if (doubled)
        pattern(RectOffsetBy(line, 1, 1, true), GetSplitterInnerColor(highlighted));
}

TSize TqaCustomLookAndFeelPainter::GetSplitterSize(bool horizontal)
{
    return horizontal ? TSize{17, 2} : TSize{2, 17};
}

// ------------------------------------------------------------ record indicator

void TqaCustomLookAndFeelPainter::DrawIndicatorCustomizationMark(TqaCanvas* canvas, const TRect& r,
                                                                 TColor color)
{
    if (r.IsEmpty())
        return;
    const TqaClipTo clip(canvas, r);
    // The mark is five lines two rows apart, nine rows in all, with a margin of three pixels on
    // both sides. In a cell 12 wide the lines cover columns 5 to 8.
    const int32_t w = r.Width() - 6, x = r.Left + 3, y0 = (r.Top + r.Bottom - 9) / 2;
    canvas->GetPen()->SetColor(color);
    for (int32_t line = 0; line < 5; ++line) {
        const int32_t y = y0 + 2 * line;
        canvas->MoveTo(x + 2, y);
        canvas->LineTo(x + w, y);
        // The first, third and fifth lines get a single dot in front, two columns before the line
        // starts.
        if (line % 2 == 0) {
            canvas->MoveTo(x, y);
            canvas->LineTo(x + 1, y);
        }
    }
}

void TqaCustomLookAndFeelPainter::DrawIndicatorImage(TqaCanvas* canvas, const TRect& r, TqaIndicatorKind kind)
{
    if (kind == ikNone)
        return;
    // A cell smaller than the picture shows only what fits.
    const TqaClipTo clip(canvas, r);
    // The glyphs are 8 by 9 pixels, which is what the centring assumes. Kind minus one is the
    // index because ikNone has no picture, so the order of kIndicatorPictures has to follow the
    // enumeration.
    canvas->DrawImage(qaIndicatorImages(), (r.Left + r.Right - 8) / 2, (r.Top + r.Bottom - 9) / 2,
                      int32_t(kind) - 1);
}

void TqaCustomLookAndFeelPainter::DrawIndicatorItem(TqaCanvas* canvas, const TRect& r, TqaIndicatorKind kind,
                                                    TColor color, const TqaDrawBackgroundEvent& onDrawBackground)
{
    // An indicator cell is a header without text. The text colour clNone is harmless because the
    // text is empty, and the picture has to come second or the header's background would cover it.
    DrawHeader(canvas, r, r, TqaNeighbors(), HeaderBorders(TqaNeighbors{nTop, nBottom}), qabsNormal, taLeftJustify,
               vaTop, false, false, QString(), nullptr, clNone, color, onDrawBackground, false, false);
    DrawIndicatorImage(canvas, r, kind);
}

void TqaCustomLookAndFeelPainter::DrawIndicatorItemEx(TqaCanvas* canvas, const TRect& r, TqaIndicatorKind kind,
                                                      TColor color, const TqaDrawBackgroundEvent& onDrawBackground)
{
    DrawHeaderEx(canvas, r, r, TqaNeighbors(), qaAllBorders, qabsNormal, taLeftJustify, vaTop, false, false,
                 QString(), nullptr, clNone, color, onDrawBackground);
    DrawIndicatorImage(canvas, r, kind);
}

bool TqaCustomLookAndFeelPainter::IndicatorDrawItemsFirst()
{
    return true;
}

// ------------------------------------------------------------ scroll bar, size grip, close button

int32_t TqaCustomLookAndFeelPainter::ScrollBarMinimalThumbSize(bool)
{
    return 8;
}

void TqaCustomLookAndFeelPainter::DrawScrollBarBackground(TqaCanvas* canvas, const TRect& r, bool horizontal)
{
    // The track is painted as if it were the part before the thumb in its normal state, so a
    // painter that overrides DrawScrollBarPart has its background handled too.
    DrawScrollBarPart(canvas, horizontal, r, sbpPageUp, qabsNormal);
}

void TqaCustomLookAndFeelPainter::DrawScrollBarPart(TqaCanvas*, bool, TRect, TqaScrollBarPart, TqaButtonState)
{
}

TSize TqaCustomLookAndFeelPainter::SizeGripSize()
{
    // The grip fills the corner where a vertical and a horizontal scroll bar meet, hence the width
    // of one and the height of the other.
    return TSize{GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)};
}

void TqaCustomLookAndFeelPainter::DoDrawSizeGrip(TqaCanvas* canvas, const TRect& r)
{
    // Only the ridges: the background is the caller's (a colour, or what
    // lay under the grip).
    TRect grip = r;
    DrawFrameControl(*canvas->GetCanvas(), grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP | DFCS_TRANSPARENT);
}

// The system draws the grip for the bottom right corner, and the other corners get that picture
// turned. It is put together on a bitmap of r's size and copied over, so r is painted completely
// even when the background is the one that lay there before.
void TqaCustomLookAndFeelPainter::DrawSizeGrip(TqaCanvas* canvas, const TRect& r, TColor backgroundColor,
                                               TqeCorner corner)
{
    if (!PictureFits(r))
        return;
    // Top left is a half turn, top right a mirror image, bottom left both, and bottom right
    // neither.
    const TqaRotationAngle angle = corner == coTopLeft || corner == coBottomLeft ? ra180 : ra0;
    const bool mirror = corner == coTopRight || corner == coBottomLeft;
    TqaBitmap bitmap(r.Width(), r.Height());
    bitmap.GetCanvas()->SetBrush(canvas->GetBrush());
    if (backgroundColor == clNone) {
        // The pixels under the grip, turned as the grip will be, so that
        // turning the picture back leaves them where they were.
        bitmap.GetCanvas()->CopyRect(bitmap.GetClientRect(), *canvas->GetCanvas(), r);
        bitmap.Rotate(angle, mirror);
    } else {
        bitmap.GetqaCanvas()->FillRect(bitmap.GetClientRect(), backgroundColor);
    }
    // The ridges are added after the background's first turn, so they go through one turn alone
    // and end up in the wanted corner. A plain colour looks the same whichever way it is turned
    // and needs no first turn.
    DoDrawSizeGrip(bitmap.GetqaCanvas(), bitmap.GetClientRect());
    bitmap.Rotate(angle, mirror);
    canvas->Draw(r.Left, r.Top, &bitmap);
}

TPoint TqaCustomLookAndFeelPainter::FilterCloseButtonSize()
{
    // DrawButtonCross takes the length of its strokes from this width, so changing it also changes
    // the cross in other buttons.
    return TPoint{16, 14};
}

TSize TqaCustomLookAndFeelPainter::SmallCloseButtonSize()
{
    return TSize{14, 15};
}

void TqaCustomLookAndFeelPainter::DrawFilterCloseButton(TqaCanvas* canvas, const TRect& r,
                                                        TqaButtonState state)
{
    if (r.IsEmpty())
        return;
    DrawButtonBorder(canvas, r, state);
    // The border of the normal state is used whatever the state is, so the filled area keeps its
    // size when the button is pressed. ButtonSymbolState lets a painter decide whether the cross
    // moves.
    const int32_t border = ButtonBorderSize(qabsNormal);
    const TRect inner = RectInflateBy(r, -border, -border, -border, -border);
    canvas->FillRect(inner, ButtonColor(state));
    DrawButtonCross(canvas, inner, ButtonSymbolColor(state), ButtonSymbolState(state));
}

void TqaCustomLookAndFeelPainter::DrawSmallCloseButton(TqaCanvas* canvas, const TRect& r,
                                                       TqaButtonState state)
{
    DrawFilterCloseButton(canvas, r, state);
}

// ------------------------------------------------------------ check box, radio button, label line

int32_t TqaCustomLookAndFeelPainter::CheckBorderSize()
{
    return 2;
}

TColor TqaCustomLookAndFeelPainter::CheckButtonColor(TqaButtonState state)
{
    return state == qabsPressed || state == qabsDisabled ? clBtnFace : clWindow;
}

TSize TqaCustomLookAndFeelPainter::CheckButtonSize()
{
    // The size is a value stored at start by InitializeLookAndFeelPainters, 13 by 13, and not
    // measured here.
    return qaCheckButtonSize();
}

void TqaCustomLookAndFeelPainter::DrawCheck(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                                            bool checked, TColor color)
{
    if (r.IsEmpty())
        return;
    const TqaClipTo clip(canvas, r);
    const TBrush* brush = canvas->GetBrush();
    // The background is filled just for a plain solid brush. A caller that has set a clear or
    // patterned brush keeps what it has painted, and the tick goes on top of it.
    if (brush->GetStyle() == bsSolid && !brush->GetPattern())
        canvas->FillRect(r, CheckButtonColor(state));
    if (!checked)
        return;
    // The tick scales with the rectangle. A 13 by 13 check box less its borders leaves 9 by 9: w
    // is 7, h is 5, x is 3, and the first stroke runs from (1,3) down to (3,5) and up to (7,1).
    const int32_t w = r.Width() - 2, h = r.Height() - 4, x = (r.Left + r.Right) / 2 - 1;
    canvas->GetPen()->SetColor(color);
    // Three strokes, each a row lower than the one before, give the tick its thickness.
    for (int32_t d = 0; d < 3; ++d) {
        const int32_t y = (r.Top + r.Bottom + h) / 2 - 2 + d;
        canvas->MoveTo(x - w / 2 + 1, y - h / 2);
        canvas->LineTo(x, y);
        canvas->LineTo(x + w / 2 + 2, y - h);
    }
}

void TqaCustomLookAndFeelPainter::DrawCheckBorder(TqaCanvas*, const TRect&, TqaButtonState) {}

void TqaCustomLookAndFeelPainter::DrawCheckButton(TqaCanvas* canvas, TRect r, TqaButtonState state,
                                                  bool checked)
{
    DrawCheckButton(canvas, r, state, checked ? cbsChecked : cbsUnchecked);
}

void TqaCustomLookAndFeelPainter::DrawCheckButton(TqaCanvas* canvas, TRect r, TqaButtonState state,
                                                  TqaCheckBoxState checkState)
{
    DrawCheckBorder(canvas, r, state);
    const int32_t border = CheckBorderSize();
    // The mark area is what remains inside the border. DrawCheckBorder gets the full rectangle
    // before that, so a painter's border must be as thick as its CheckBorderSize or the fill in
    // DrawCheck overlaps it.
    InflateRect(r, -border, -border);
    DrawCheck(canvas, r, state, checkState == cbsChecked,
              state == qabsDisabled || checkState == cbsGrayed ? clGrayText : clBtnText);
}

void TqaCustomLookAndFeelPainter::DrawRadioButton(TqaCanvas* canvas, int32_t x, int32_t y,
                                                  TqaButtonState buttonState, bool checked, bool focused,
                                                  TColor brushColor, bool isDesigning)
{
    // The pictures are kept by kind and not by style, so the native style is drawn with the
    // standard pictures.
    RadioButtonImages()->Draw(canvas, x, y, brushColor, LookAndFeelKindOfStyle(LookAndFeelStyle()),
                              buttonState, checked, focused, isDesigning);
}

TColor TqaCustomLookAndFeelPainter::RadioButtonBodyColor(TqaButtonState state)
{
    // This is read when the pictures are built and not at drawing time. A painter whose answer
    // changes later shows the new colour after the next Reset.
    return state == qabsPressed || state == qabsDisabled ? clBtnFace : clWindow;
}

TSize TqaCustomLookAndFeelPainter::RadioButtonSize()
{
    // Asking for the size builds the whole set of pictures if it does not exist yet.
    return RadioButtonImages()->GetSize();
}

void TqaCustomLookAndFeelPainter::DrawLabelLine(TqaCanvas* canvas, const TRect& r, TColor outerColor,
                                                TColor innerColor, bool isVertical)
{
    // The frame has just two opposite sides, so with the usual thickness of 2 they lie next to
    // each other and form a dark and a light line.
    canvas->DrawComplexFrame(r, outerColor == clDefault ? clBtnShadow : outerColor,
                             innerColor == clDefault ? clBtnHighlight : innerColor,
                             isVertical ? TqaBorders{bLeft, bRight} : TqaBorders{bTop, bBottom});
}

int32_t TqaCustomLookAndFeelPainter::LabelLineHeight()
{
    return 2;
}

// ------------------------------------------------------------ the registry

namespace {

// Holds what the painters share for the life of the program. Manager is null before the start and
// after the end, and that is what InitializeLookAndFeelPainters tests. The pictures are owned
// here, and the functions that return them hand out plain pointers that the caller must not free.
struct TPaintersUnit {
    std::unique_ptr<TqaLookAndFeelPaintersManager> Manager;
    // FinalizeLookAndFeelPainters does not clear the hook, so it is still set if the unit is
    // started again.
    TqaPaintersChangedHook ChangedHook;
    std::unique_ptr<TqaSystemPaletteChangedNotifier> Notifier;
    std::unique_ptr<TImageList> IndicatorImages;
    std::array<std::unique_ptr<TBitmap>, 2> ScrollBarBitmaps;
    TSize CheckButtonSize;
    // Stays null until RadioButtonImages is first called.
    std::unique_ptr<TqaRadioButtonImageList> RadioButtons;
};

TPaintersUnit& Unit()
{
    // Never destroyed: the units loader ends the unit from its own static
    // destructor, after statics made later than it would be gone.
    static TPaintersUnit& unit = *new TPaintersUnit;
    return unit;
}

} // namespace

// The order of a locale's string comparison for the names painters have:
// letters alike whatever their case first, then lower case before upper.
// (The platform's collator keeps per-thread state that must not be made by
// a registry living to the program's end.)
static int NameOrder(const QString& a, const QString& b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    // The case-sensitive comparison puts capitals first, since their codes are lower, and the
    // minus sign turns that round: "flat" comes before "Flat".
    return folded != 0 ? folded : -a.compare(b, Qt::CaseSensitive);
}

TqaLookAndFeelPaintersManager::TqaLookAndFeelPaintersManager() = default;

TqaLookAndFeelPaintersManager::~TqaLookAndFeelPaintersManager()
{
    // The listeners go first and the painters are freed without a call to PainterUnregistered, so
    // a listener that holds painter pointers must drop them before the registry ends.
    FListeners.clear();
    FPainters.clear();
}

int32_t TqaLookAndFeelPaintersManager::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < FPainters.size(); ++i)
        if (FPainters[i]->LookAndFeelName().compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

bool TqaLookAndFeelPaintersManager::Register(std::unique_ptr<TqaCustomLookAndFeelPainter> painter)
{
    // Names are compared without regard to case, so "Flat" and "flat" cannot both be registered.
    // On a refusal the painter is freed, because the argument owned it.
    if (!painter || IndexOf(painter->LookAndFeelName()) >= 0)
        return false;
    // The plain pointer is taken before the move. It stays valid through the sort, which moves the
    // owning pointers about and not the painters themselves.
    TqaCustomLookAndFeelPainter* registered = painter.get();
    FPainters.push_back(std::move(painter));
    std::stable_sort(FPainters.begin(), FPainters.end(), [](const auto& a, const auto& b) {
        return NameOrder(a->LookAndFeelName(), b->LookAndFeelName()) < 0;
    });
    // The listeners are told once the painter is in its sorted place, so one that looks it up by
    // name or index finds it.
    NotifyListeners(registered, true);
    return true;
}

bool TqaLookAndFeelPaintersManager::Unregister(const QString& name)
{
    const int32_t index = IndexOf(name);
    if (index < 0)
        return false;
    // The painter is taken out of the list before the listeners hear of it: it can still be used
    // during the call but is no longer found. Pointers from GetPainter or GetItem that are kept
    // beyond this call dangle.
    std::unique_ptr<TqaCustomLookAndFeelPainter> painter = std::move(FPainters[size_t(index)]);
    FPainters.erase(FPainters.begin() + index);
    // Freed when this frame ends, whatever a listener did.
    NotifyListeners(painter.get(), false);
    return true;
}

void TqaLookAndFeelPaintersManager::NotifyListeners(TqaCustomLookAndFeelPainter* painter, bool registered)
{
    // The hook hears of a change before the listeners do.
    if (Unit().ChangedHook)
        Unit().ChangedHook(painter, registered);
    // The loop runs over a copy so that a listener may add or remove listeners during its call.
    // One removed in that round is still called if its turn has not come, so it has to stay alive
    // until the round is over. The latest added is called first.
    const std::vector<IqaLookAndFeelPainterListener*> listeners = FListeners;
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
        if (registered)
            (*it)->PainterRegistered(painter);
        else
            (*it)->PainterUnregistered(painter);
    }
}

bool TqaLookAndFeelPaintersManager::GetPainter(TqaLookAndFeelStyle style,
                                               TqaCustomLookAndFeelPainter*& painter) const
{
    painter = GetPainter(style);
    return painter != nullptr;
}

// Several painters may have the same style, and the one whose name sorts first is returned.
// Registering another painter can therefore change the answer for a style.
TqaCustomLookAndFeelPainter* TqaLookAndFeelPaintersManager::GetPainter(TqaLookAndFeelStyle style) const
{
    for (const auto& painter : FPainters)
        if (painter->LookAndFeelStyle() == style)
            return painter.get();
    return nullptr;
}

bool TqaLookAndFeelPaintersManager::GetPainter(const QString& name,
                                               TqaCustomLookAndFeelPainter*& painter) const
{
    painter = GetPainter(name);
    return painter != nullptr;
}

TqaCustomLookAndFeelPainter* TqaLookAndFeelPaintersManager::GetPainter(const QString& name) const
{
    const int32_t index = IndexOf(name);
    return index < 0 ? nullptr : FPainters[size_t(index)].get();
}

TqaCustomLookAndFeelPainter* TqaLookAndFeelPaintersManager::GetItem(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        throw EListError(
            QStringLiteral("TqaLookAndFeelPaintersManager.GetItem: list index out of bounds (%1)")
                .arg(index));
    return FPainters[size_t(index)].get();
}

void TqaLookAndFeelPaintersManager::AddListener(IqaLookAndFeelPainterListener* listener)
{
    // Null and repeated listeners are ignored, so a listener is told once per change and one
    // removal is enough. The registry does not own listeners, and each must remove itself before
    // it is destroyed.
    if (listener && std::find(FListeners.begin(), FListeners.end(), listener) == FListeners.end())
        FListeners.push_back(listener);
}

void TqaLookAndFeelPaintersManager::RemoveListener(IqaLookAndFeelPainterListener* listener)
{
    FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), listener), FListeners.end());
}

TqaLookAndFeelPaintersManager* PaintersManager()
{
    // Null before InitializeLookAndFeelPainters and after FinalizeLookAndFeelPainters, so callers
    // that may run outside that span test it.
    return Unit().Manager.get();
}

void SetPaintersChangedHook(TqaPaintersChangedHook hook)
{
    Unit().ChangedHook = std::move(hook);
}

TqaLookAndFeelStyle LookAndFeelStyleOfKind(TqaLookAndFeelKind kind)
{
    switch (kind) {
    case lfFlat:
        return lfsFlat;
    case lfStandard:
        return lfsStandard;
    case lfOffice11:
        return lfsOffice11;
    default:
        return lfsUltraFlat;
    }
}

// This does not fully reverse LookAndFeelStyleOfKind: the native style falls together with the
// standard one, and styles not named here count as ultra flat. A native style taken to a kind and
// back comes out as lfsStandard.
TqaLookAndFeelKind LookAndFeelKindOfStyle(TqaLookAndFeelStyle style)
{
    switch (style) {
    case lfsFlat:
        return lfFlat;
    case lfsStandard:
    case lfsNative:
        return lfStandard;
    case lfsOffice11:
        return lfOffice11;
    default:
        return lfUltraFlat;
    }
}

// ------------------------------------------------------------ shared pictures

namespace {

// The indicator glyphs: 'x' black, '.' white (transparent).
const std::array<std::pair<const char*, std::vector<const char*>>, 6> kIndicatorPictures = {{
    {"QA_ARROWBITMAP",
     {"..x.....", "..xx....", "..xxx...", "..xxxx..", "..xxxxx.", "..xxxx..", "..xxx...", "..xx....",
      "..x....."}},
    {"QA_EDITBITMAP",
     {".xx.xx..", "...x....", "...x....", "...x....", "...x....", "...x....", "...x....", "...x....",
      ".xx.xx.."}},
    {"QA_INSERTBITMAP",
     {"........", "...x....", ".x.x.x..", "..xxx...", "...x....", "..xxx...", ".x.x.x..", "...x....",
      "........"}},
    {"QA_MULTIDOTBITMAP",
     {"........", "........", "...x....", "..xxx...", "..xxx...", "..xxx...", "...x....", "........",
      "........"}},
    {"QA_MULTIARROWBITMAP",
     {"..x.....", "..xx....", "....x...", "..x..x..", "..xx.xx.", "..x..x..", "....x...", "..xx....",
      "..x....."}},
    {"QA_FILTERBITMAP",
     {"........", "xxxxxxxx", "x......x", "x......x", ".x....x.", "..xxxx..", "..x..x..", "..x..x..",
      "..xxxx.."}},
}};

void RegisterIndicatorResources()
{
    // A resource already present under the name is kept, so a picture registered earlier takes the
    // place of the built-in one. It also means that starting the unit a second time does not
    // register the pictures again.
    for (const auto& [name, rows] : kIndicatorPictures)
        if (!FindResource(QString::fromLatin1(name)))
            RegisterResource(QString::fromLatin1(name), FourBitBitmapFile(rows));
}

std::unique_ptr<TImageList> CreateIndicatorImages()
{
    auto images = std::make_unique<TImageList>(nullptr);
    bool sized = false;
    for (const auto& [name, rows] : kIndicatorPictures) {
        TBitmap bitmap;
        // The picture is read back through its resource name and not from the rows, which is what
        // lets a replaced resource take effect. RegisterIndicatorResources therefore has to run
        // first.
        if (const auto bytes = FindResource(QString::fromLatin1(name))) {
            TBytesStream stream(*bytes);
            bitmap.LoadFromStream(stream);
        }
        // The first picture sets the cell size for the list, and it is set before anything is
        // added. The pictures are expected to share that size.
        if (!sized) {
            images->SetSize(bitmap.GetWidth(), bitmap.GetHeight());
            sized = true;
        }
        images->AddMasked(&bitmap, clWhite);
    }
    return images;
}

// Makes the two 8 by 8 checkerboards or repaints those already there. The bitmap objects are
// reused, so a pointer from qaScrollBarBitmap stays valid through a refresh.
void FillScrollBarBitmaps()
{
    auto& bitmaps = Unit().ScrollBarBitmaps;
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        if (!bitmaps[i])
            bitmaps[i] = std::make_unique<TBitmap>();
        bitmaps[i]->SetPixelFormat(pf32bit);
        bitmaps[i]->SetSize(8, 8);
        // The first pattern mixes the button face with its highlight, the second black with the
        // dark shadow. The colours are turned into plain pixel values here, so a change of the
        // system colours does not show until the bitmaps are filled again.
        const TColor same = i == 0 ? clBtnFace : clBlack;
        const TColor other = i == 0 ? clBtnHighlight : cl3DDkShadow;
        // Written as pixels: a canvas kept on a bitmap that lives to the
        // program's end would outlive the painting machinery.
        TRGBColors pixels;
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                pixels.push_back(ColorToQuad((x % 2) == (y % 2) ? same : other, 255));
        WriteBitmapPixels(bitmaps[i].get(), pixels, true);
    }
}

constexpr TSize kCheckBoxCell{13, 13};
constexpr TRect kRadioButtonRect{0, 0, 12, 12};
// The dot is 4 by 4 in the middle of the 12 by 12 button, with four pixels free on every side.
constexpr TRect kRadioButtonCheckRect{4, 4, 8, 8};

// Below or above the diagonal from the upper-right to the lower-left corner.
bool LowerRight(int32_t i, int32_t j, int32_t w, int32_t h)
{
    // Compares slopes by cross-multiplying, in 64 bits, so there is no division and no rounding.
    // In a 12 by 12 square the pixel in row 11, column 11 gives 0 < 121 and is lower right; row 0,
    // column 0 gives 121 against 0 and is upper left. A pixel exactly on the diagonal belongs to
    // neither.
    return int64_t(h - 1) * (w - j - 1) < int64_t(i) * (w - 1);
}

bool UpperLeft(int32_t i, int32_t j, int32_t w, int32_t h)
{
    return int64_t(h - 1) * (w - j - 1) > int64_t(i) * (w - 1);
}

// The black pixels of an inscribed ellipse drawn on a white bitmap.
std::vector<std::vector<bool>> EllipsePixels(const TRect& r, int32_t w, int32_t h, bool filled)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(w, h);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, w, h));
    canvas->GetPen()->SetColor(clBlack);
    canvas->GetBrush()->SetColor(filled ? clBlack : clWhite);
    // With corners almost as large as the rectangle itself the rounded rectangle becomes an
    // ellipse. The pen is black in both cases, so an unfilled shape leaves just its ring black.
    canvas->RoundRect(r.Left, r.Top, r.Right, r.Bottom, r.Width() - 1, r.Height() - 1);
    auto black = std::vector<std::vector<bool>>(size_t(h), std::vector<bool>(size_t(w), false));
    // The shape is read back pixel by pixel into rows first, then columns. The mask drops the top
    // byte, which holds no colour.
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j)
            black[size_t(i)][size_t(j)] = (canvas->GetPixel(j, i) & 0xFFFFFF) == 0;
    return black;
}

} // namespace

TCustomImageList* qaIndicatorImages()
{
    return Unit().IndicatorImages.get();
}

TBitmap* qaScrollBarBitmap(int32_t index)
{
    // Null is returned for any index but 0 and 1, and also when the unit has not been started.
    return index == 0 || index == 1 ? Unit().ScrollBarBitmaps[size_t(index)].get() : nullptr;
}

void RefreshScrollBarBitmaps()
{
    FillScrollBarBitmaps();
}

TSize qaCheckButtonSize()
{
    return Unit().CheckButtonSize;
}

// Sets the size, the mask and the pixel classes but draws no pictures. Those need the painters'
// colours and come with Prepare.
TqaRadioButtonImageList::TqaRadioButtonImageList()
{
    CalculateSize();
    CreateMaskAndPattern();
}

TqaRadioButtonImageList::~TqaRadioButtonImageList() = default;

void TqaRadioButtonImageList::CalculateSize()
{
    FRadioButtonRect = kRadioButtonRect;
    FRadioButtonCheckRect = kRadioButtonCheckRect;
    FList = std::make_unique<TImageList>(nullptr);
    FList->SetSize(FRadioButtonRect.Width(), FRadioButtonRect.Height());
    FList->SetImageType(itImage);
}

// Builds the two things the pictures are made from: a mask, black where the round button shows and
// white where it is transparent, and a class for each pixel that says which part of the button it
// belongs to. The classes are laid down as ring, body, inner ring and dot, and a later step may
// overwrite an earlier one, so the order matters.
void TqaRadioButtonImageList::CreateMaskAndPattern()
{
    const int32_t w = FRadioButtonRect.Width(), h = FRadioButtonRect.Height();
    FButtonMask = std::make_unique<TBitmap>();
    FButtonMask->SetMonochrome(true);
    FButtonMask->SetSize(w, h);
    const auto disc = EllipsePixels(Rect(0, 0, w, h), w, h, true);
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j)
            FButtonMask->GetCanvas()->SetPixel(j, i, disc[size_t(i)][size_t(j)] ? clBlack : clWhite);

    auto& p = FRadioButtonPattern;
    p.assign(size_t(h), std::vector<int32_t>(size_t(w), rpcOutside));
    const auto ring = EllipsePixels(Rect(0, 0, w, h), w, h, false);
    // The ring is split along the diagonal so that its two halves can have different colours. A
    // ring pixel exactly on the diagonal goes to the upper left half.
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j)
            if (ring[size_t(i)][size_t(j)])
                p[size_t(i)][size_t(j)] = LowerRight(i, j, w, h) ? rpcOuterLowerRight : rpcOuterUpperLeft;
    const auto isOuter = [&](int32_t i, int32_t j) {
        return p[size_t(i)][size_t(j)] == rpcOuterUpperLeft || p[size_t(i)][size_t(j)] == rpcOuterLowerRight;
    };
    // Body: from the middle outwards to the ring, row by row.
    for (int32_t i = 1; i <= h - 2; ++i) {
        // With a width of 12 the walks start in columns 5 and 6 and stop at the first pixel that
        // is no longer outside, which is the ring. Pixels beyond the ring are not reached and stay
        // outside.
        for (int32_t j = w / 2 - 1; j >= 0 && p[size_t(i)][size_t(j)] == rpcOutside; --j)
            p[size_t(i)][size_t(j)] = rpcBody;
        for (int32_t j = w / 2; j < w && p[size_t(i)][size_t(j)] == rpcOutside; ++j)
            p[size_t(i)][size_t(j)] = rpcBody;
    }
    const auto classify = [&](int32_t i, int32_t j) {
        int32_t value = rpcInnerUpperLeft;
        if (LowerRight(i, j, w, h))
            value = rpcInnerLowerRight;
        else if (!UpperLeft(i, j, w, h) && j > w / 2 - 1)
            value = rpcInnerLowerRight;
        p[size_t(i)][size_t(j)] = value;
    };
    // One walk from a start towards the ring: the last pixel before the ring
    // is inner ring; on the first and last lines every pixel passed is.
    const auto walk = [&](int32_t i, int32_t j, int32_t di, int32_t dj, bool all) {
        int32_t lastI = -1, lastJ = -1;
        for (; i >= 0 && i < h && j >= 0 && j < w && !isOuter(i, j); i += di, j += dj) {
            if (all)
                classify(i, j);
            lastI = i;
            lastJ = j;
        }
        // A walk that starts on the ring takes no step, lastI stays -1 and nothing is classified.
        if (lastI >= 0)
            classify(lastI, lastJ);
    };
    for (int32_t i = 1; i <= h - 2; ++i) {
        const bool all = i == 1 || i == h - 2;
        walk(i, w / 2 - 1, 0, -1, all);
        walk(i, w / 2, 0, 1, all);
    }
    // The same walks are made up and down, because walking sideways finds the inner pixels beside
    // the steep parts of the ring and misses those under its flat top and above its flat bottom.
    for (int32_t j = 1; j <= w - 2; ++j) {
        const bool all = j == 1 || j == w - 2;
        walk(h / 2 - 1, j, -1, 0, all);
        walk(h / 2, j, 1, 0, all);
    }
    const TRect dot = RectOffsetBy(FRadioButtonCheckRect, FRadioButtonRect.Left, FRadioButtonRect.Top, false);
    // The dot is written last, over body pixels. Whether it is seen is settled by colour later: an
    // unchecked picture paints these pixels like the body.
    const auto check = EllipsePixels(dot, w, h, true);
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j)
            if (check[size_t(i)][size_t(j)])
                p[size_t(i)][size_t(j)] = rpcCheck;
}

// Chooses the colour for a pixel class, kind and state. Flat and standard buttons have a sunken
// ring in two tones that ignores the state, while the other kinds have a ring in one colour that
// reacts to focus and mouse. The body comes from the registered painter of that kind, or is the
// window colour when there is no registry or no such painter.
TColor RadioButtonPixelColor(int32_t pixelClass, TqaLookAndFeelKind kind, TqaButtonState state, bool checked,
                             bool focused, bool isDesigning)
{
    TqaCustomLookAndFeelPainter* painter =
        PaintersManager() ? PaintersManager()->GetPainter(LookAndFeelStyleOfKind(kind)) : nullptr;
    const TColor body = painter ? painter->RadioButtonBodyColor(state) : clWindow;
    const auto frame = [&] {
        if (kind == lfOffice11) {
            // For Office 11 the disabled test comes first, so a disabled button is not highlighted
            // even with the focus. In the other branch a disabled button that has the focus is
            // highlighted, and just design time makes an exception for disabled.
            if (state == qabsDisabled)
                return Office11DisabledSymbolColor;
            return focused || state == qabsHot || state == qabsPressed || isDesigning
                       ? Office11HighlightBorderColor
                       : clBtnText;
        }
        return focused || state == qabsHot || state == qabsPressed || (isDesigning && state != qabsDisabled)
                   ? clHighlight
                   : clBtnShadow;
    };
    const bool classic = kind == lfFlat || kind == lfStandard;
    switch (pixelClass) {
    case rpcOuterUpperLeft:
        return classic ? clBtnShadow : frame();
    case rpcOuterLowerRight:
        return classic ? clBtnHighlight : frame();
    case rpcInnerUpperLeft:
        return kind == lfFlat ? cl3DLight : kind == lfStandard ? cl3DDkShadow : body;
    case rpcInnerLowerRight:
        return classic ? cl3DLight : body;
    case rpcBody:
        return body;
    case rpcCheck:
        if (!checked)
            return body;
        if (state == qabsDisabled)
            return kind == lfOffice11 ? Office11DisabledSymbolColor : clBtnShadow;
        return clWindowText;
    default:
        // These are pixels outside the circle. The mask leaves them out, so the black is not seen.
        return clBlack;
    }
}

int32_t TqaRadioButtonImageList::MapIndex(TqaLookAndFeelKind kind, TqaButtonState state, bool checked,
                                          bool focused, bool isDesigning)
{
    // Each part has its own weight, so the 128 combinations get numbers without gaps: four states,
    // two check values, four kinds, design time and focus. State value 2, checked, kind 1, not
    // designing, with focus is 1 + 4 + 8 + 0 + 64, which is 77.
    return (int32_t(state) - 1) + 4 * checked + 8 * int32_t(kind) + 32 * isDesigning + 64 * focused;
}

void TqaRadioButtonImageList::AddPicture(TqaLookAndFeelKind kind, TqaButtonState state, bool checked,
                                         bool focused, bool isDesigning)
{
    const int32_t w = FRadioButtonRect.Width(), h = FRadioButtonRect.Height();
    TRGBColors pixels;
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j)
            pixels.push_back(ColorToQuad(RadioButtonPixelColor(FRadioButtonPattern[size_t(i)][size_t(j)],
                                                               kind, state, checked, focused, isDesigning),
                                         255));
    // The picture has all its colours worked out already, and the shared mask cuts the round shape
    // from it. The position in the list is the order of the calls, so this is used from Prepare's
    // loops alone.
    TqaBitmap32 picture(w, h);
    WriteBitmapPixels(&picture, pixels, true);
    FList->Add(&picture, FButtonMask.get());
}

void TqaRadioButtonImageList::Prepare()
{
    if (FList->GetCount() > 0)
        return;
    // The loops must run from the heaviest weight in MapIndex to the lightest, focus outermost and
    // state innermost. With any two swapped, Draw would show the wrong picture for an index.
    for (const bool focused : {false, true})
        for (const bool designing : {false, true})
            for (int32_t kind = lfFlat; kind <= lfOffice11; ++kind)
                for (const bool checked : {false, true})
                    for (int32_t state = qabsNormal; state <= qabsDisabled; ++state)
                        AddPicture(TqaLookAndFeelKind(kind), TqaButtonState(state), checked, focused,
                                   designing);
}

void TqaRadioButtonImageList::Reset()
{
    // Prepare does nothing while the list holds pictures, so the list has to be emptied first.
    FList->Clear();
    Prepare();
}

TSize TqaRadioButtonImageList::GetSize() const
{
    return TSize{FList->GetWidth(), FList->GetHeight()};
}

void TqaRadioButtonImageList::Draw(TqaCanvas* canvas, int32_t x, int32_t y, TColor brushColor,
                                   TqaLookAndFeelKind lookAndFeelKind, TqaButtonState buttonState,
                                   bool checked, bool focused, bool isDesigning)
{
    // The pictures start at the normal state; a default button looks normal.
    buttonState =
        TqaButtonState(std::clamp(int32_t(buttonState), int32_t(qabsNormal), int32_t(qabsDisabled)));
    lookAndFeelKind =
        TqaLookAndFeelKind(std::clamp(int32_t(lookAndFeelKind), int32_t(lfFlat), int32_t(lfOffice11)));
    // Built in map order, so the map is the identity.
    const int32_t index = MapIndex(lookAndFeelKind, buttonState, checked, focused, isDesigning);
    if (brushColor == clDefault) {
        canvas->DrawImage(FList.get(), x, y, index);
        return;
    }
    // With a given colour the picture is put together on a bitmap first, so the corners outside
    // the circle show brushColor. With clDefault they show what is on the canvas.
    const TSize size = GetSize();
    TqaBitmap bitmap(size.cx, size.cy);
    bitmap.GetqaCanvas()->FillRect(bitmap.GetClientRect(), brushColor);
    bitmap.GetqaCanvas()->DrawImage(FList.get(), 0, 0, index);
    canvas->Draw(x, y, &bitmap);
}

TqaRadioButtonImageList* RadioButtonImages()
{
    auto& pictures = Unit().RadioButtons;
    if (!pictures) {
        // The list is stored before Prepare runs, so a painter that asks for the pictures while
        // giving its colours gets this object and does not start a second one.
        pictures = std::make_unique<TqaRadioButtonImageList>();
        pictures->Prepare();
    }
    return pictures.get();
}

bool RadioButtonImagesExist()
{
    // Tests without building, which RadioButtonImages would do.
    return Unit().RadioButtons != nullptr;
}

// ------------------------------------------------------------ start and end

void InitializeLookAndFeelPainters()
{
    TPaintersUnit& unit = Unit();
    // A second call does nothing until the unit has been ended. The steps below have an order:
    // resources before the image list that reads them, and the manager before the painters that
    // are put into it.
    if (unit.Manager)
        return;
    unit.Manager = std::make_unique<TqaLookAndFeelPaintersManager>();
    unit.Notifier = std::make_unique<TqaSystemPaletteChangedNotifier>(true);
    // The radio pictures hold fixed pixel colours and go stale with the palette. If none were
    // built yet there is nothing to redo, and the first use will take the new colours.
    unit.Notifier->SetOnSystemPaletteChanged([] {
        if (RadioButtonImagesExist())
            RadioButtonImages()->Reset();
    });
    RegisterIndicatorResources();
    unit.IndicatorImages = CreateIndicatorImages();
    FillScrollBarBitmaps();
    unit.CheckButtonSize = kCheckBoxCell;
    unit.Manager->Register(std::make_unique<TqaFlatLookAndFeelPainter>());
    unit.Manager->Register(std::make_unique<TqaOffice11LookAndFeelPainter>());
    unit.Manager->Register(std::make_unique<TqaStandardLookAndFeelPainter>());
    unit.Manager->Register(std::make_unique<TqaUltraFlatLookAndFeelPainter>());
    unit.Manager->Register(std::make_unique<TqaWinXPLookAndFeelPainter>());
}

void FinalizeLookAndFeelPainters()
{
    TPaintersUnit& unit = Unit();
    // The notifier goes first so that no palette change can reach pictures that are being taken
    // down. Afterwards the manager is null and the unit can be started again.
    unit.Notifier.reset();
    for (auto& bitmap : unit.ScrollBarBitmaps)
        bitmap.reset();
    unit.IndicatorImages.reset();
    unit.Manager.reset();
    unit.RadioButtons.reset();
}

// ------------------------------------------------------------ headers and sorting marks

namespace {

// Moves the named sides inwards by the amount and leaves the others. A negative amount moves them
// outwards, which HeaderBounds relies on.
TRect ShrunkOnSides(const TRect& r, const TqaBorders& sides, int32_t by)
{
    return RectInflateBy(r, sides.Contains(bLeft) ? -by : 0, sides.Contains(bTop) ? -by : 0,
                         sides.Contains(bRight) ? -by : 0, sides.Contains(bBottom) ? -by : 0);
}

// The triangle with its apex at (x + a - a', y) and its base h - 1 rows
// further in the direction s: the right side and the base in color2 (the
// base in color1 when it lies on top), the left side in color1.
void DrawSortingTriangle(TqaCanvas* canvas, int32_t x, int32_t y, const TPoint& size, TColor color1,
                         TColor color2, bool ascending)
{
    const int32_t w = size.X, h = size.Y, s = ascending ? 1 : -1;
    // The triangle covers columns x - a2 to x + a. For width 7 both are 3 and the apex is the
    // single column x. For width 8 a is 4 and a2 is 3, so the apex is two columns wide, x and x +
    // 1.
    const int32_t a = w / 2, a2 = w % 2 == 0 ? a - 1 : a;
    TPen* pen = canvas->GetPen();
    pen->SetColor(color2);
    canvas->MoveTo(x + a, y + (h - 2) * s);
    canvas->LineTo(x + a - a2, y);
    canvas->LineTo(x + a, y + (h - 1) * s);
    if (!ascending)
        pen->SetColor(color1);
    canvas->LineTo(x - a2, y + (h - 1) * s);
    if (ascending)
        pen->SetColor(color1);
    canvas->LineTo(x, y);
    canvas->LineTo(x - a2, y + (h - w % 2) * s);
}

int32_t SortingArrowX(const TRect& r, int32_t width)
{
    const int32_t x = (r.Left + r.Right) / 2;
    // An even width has two middle columns and x is the left one. For a rectangle from 0 to 20 and
    // a width of 8, x is 9 and the mark covers columns 6 to 13.
    return width % 2 == 0 ? x - 1 : x;
}

} // namespace

void TqaCustomLookAndFeelPainter::DrawSortingArrow(TqaCanvas* canvas, const TRect& r, TColor color1,
                                                   TColor color2, bool ascending)
{
    const TPoint size = SortingMarkSize();
    // The base class's mark size is 0 by 0, so nothing is drawn until a painter gives the mark a
    // size.
    if (size.X <= 0 || size.Y <= 0)
        return;
    // y is the row of the apex, the top row for an ascending mark and the bottom row for a
    // descending one, which grows upwards. With a rectangle 20 high and a mark of 7 that is row 6
    // or row 12, and both marks cover rows 6 to 12.
    const int32_t y = ascending ? (r.Top + r.Bottom - size.Y) / 2 : (r.Top + r.Bottom + size.Y) / 2 - 1;
    const TqaClipTo clip(canvas, r);
    DrawSortingTriangle(canvas, SortingArrowX(r, size.X), y, size, color1, color2, ascending);
}

void TqaCustomLookAndFeelPainter::DrawSummarySortingArrow(TqaCanvas* canvas, const TRect& r, TColor color1,
                                                          TColor color2, bool ascending)
{
    TPoint size = SummarySortingMarkSize();
    // Two rows of the mark's height belong to the bar drawn along the top of the rectangle, so the
    // triangle has two fewer and sits lower than a plain sorting mark.
    size.Y -= 2;
    if (size.X <= 0 || size.Y <= 0)
        return;
    const int32_t x = SortingArrowX(r, size.X), a = size.X / 2, a2 = size.X % 2 == 0 ? a - 1 : a;
    const int32_t y = ascending ? (r.Top + r.Bottom - size.Y) / 2 + 2 : (r.Top + r.Bottom + size.Y) / 2 + 1;
    const TqaClipTo clip(canvas, r);
    DrawSortingTriangle(canvas, x, y, size, color1, color2, ascending);
    canvas->GetPen()->SetColor(color1);
    canvas->MoveTo(x - a2, r.Top);
    canvas->LineTo(x + a + 1, r.Top);
    // The second row of the bar is added just for a two-coloured mark. With equal colours the bar
    // is a single row.
    if (color1 != color2) {
        canvas->GetPen()->SetColor(color2);
        canvas->MoveTo(x - a2, r.Top + 1);
        canvas->LineTo(x + a + 1, r.Top + 1);
    }
}

void TqaCustomLookAndFeelPainter::DrawHeader(TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds,
                                             const TqaNeighbors& neighbors, const TqaBorders& borders,
                                             TqaButtonState state, TAlignment alignmentHorz,
                                             TqaAlignmentVert alignmentVert, bool multiLine,
                                             bool showEndEllipsis, const QString& text, TFont* font,
                                             TColor textColor, TColor bkColor,
                                             const TqaDrawBackgroundEvent& onDrawBackground, bool, bool)
{
    // The border hook works on the full bounds and the content on what HeaderContentBounds leaves.
    // The text area comes from the caller unchanged and is not cut to the content, so the caller
    // has to keep it inside.
    DrawHeaderBorder(canvas, bounds, neighbors, borders);
    DrawCellContent(canvas, HeaderContentBounds(bounds, borders), textAreaBounds, state, alignmentHorz,
                    alignmentVert, multiLine, showEndEllipsis, text, font, textColor, bkColor, onDrawBackground);
}

void TqaCustomLookAndFeelPainter::DrawHeaderEx(TqaCanvas* canvas, const TRect& bounds,
                                               const TRect& textAreaBounds, const TqaNeighbors& neighbors,
                                               const TqaBorders& borders, TqaButtonState state,
                                               TAlignment alignmentHorz, TqaAlignmentVert alignmentVert,
                                               bool multiLine, bool showEndEllipsis, const QString& text,
                                               TFont* font, TColor textColor, TColor bkColor,
                                               const TqaDrawBackgroundEvent& onDrawBackground)
{
    DrawHeader(canvas, bounds, textAreaBounds, neighbors, borders, state, alignmentHorz, alignmentVert, multiLine,
               showEndEllipsis, text, font, textColor, bkColor, onDrawBackground, false, false);
}

void TqaCustomLookAndFeelPainter::DrawHeaderBorder(TqaCanvas*, const TRect&, const TqaNeighbors&,
                                                   const TqaBorders&)
{
}

void TqaCustomLookAndFeelPainter::DrawHeaderPressed(TqaCanvas* canvas, const TRect& bounds)
{
    // Inverting is its own opposite: a second call with the same bounds brings the first picture
    // back.
    canvas->InvertRect(bounds);
}

void TqaCustomLookAndFeelPainter::DrawHeaderControlSection(
    TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds, const TqaNeighbors&,
    const TqaBorders& borders, TqaButtonState state, TAlignment alignmentHorz, TqaAlignmentVert alignmentVert,
    bool multiLine, bool showEndEllipsis, const QString& text, TFont* font, TColor textColor, TColor bkColor)
{
    DrawHeaderControlSectionBorder(canvas, bounds, borders, state);
    // The content shrinks by the section's border size, which is 1 here although the base border
    // hook draws nothing, so the outermost pixel is left as it was.
    DrawHeaderControlSectionContent(canvas, HeaderControlSectionContentBounds(bounds, state), textAreaBounds,
                                    state, alignmentHorz, alignmentVert, multiLine, showEndEllipsis, text, font,
                                    textColor, bkColor);
}

void TqaCustomLookAndFeelPainter::DrawHeaderControlSectionBorder(TqaCanvas*, const TRect&, const TqaBorders&,
                                                                 TqaButtonState)
{
}

void TqaCustomLookAndFeelPainter::DrawHeaderControlSectionContent(
    TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds, TqaButtonState state,
    TAlignment alignmentHorz, TqaAlignmentVert alignmentVert, bool multiLine, bool showEndEllipsis,
    const QString& text, TFont* font, TColor textColor, TColor bkColor)
{
    canvas->FillRect(bounds, bkColor);
    DrawHeaderControlSectionText(canvas, HeaderControlSectionTextAreaBounds(textAreaBounds, state), state,
                                 alignmentHorz, alignmentVert, multiLine, showEndEllipsis, text, font, textColor);
}

void TqaCustomLookAndFeelPainter::DrawHeaderControlSectionText(TqaCanvas* canvas, const TRect& textAreaBounds,
                                                               TqaButtonState state, TAlignment alignmentHorz,
                                                               TqaAlignmentVert alignmentVert, bool multiLine,
                                                               bool showEndEllipsis, const QString& text,
                                                               TFont* font, TColor textColor)
{
    if (text.isEmpty())
        return;
    canvas->GetBrush()->SetStyle(bsClear);
    if (font)
        canvas->GetFont()->Assign(font);
    const auto draw = [&](const TRect& r, TColor color) {
        canvas->GetFont()->SetColor(color);
        canvas->DrawTexT(text, r, alignmentHorz, alignmentVert, multiLine, showEndEllipsis);
    };
    // Disabled text is drawn twice, a light copy one pixel off and the shadow-coloured text over
    // it. The caller's text colour is not used in that case.
    if (state == qabsDisabled) {
        draw(RectOffsetBy(textAreaBounds, 1, 1, true), clBtnHighlight);
        draw(textAreaBounds, clBtnShadow);
    } else {
        draw(textAreaBounds, textColor);
    }
    canvas->GetBrush()->SetStyle(bsSolid);
}

void TqaCustomLookAndFeelPainter::DrawHeaderSeparator(TqaCanvas* canvas, const TRect& bounds, int32_t indentSize,
                                                      TColor color, const TqaViewParams& viewParams)
{
    if (bounds.IsEmpty())
        return;
    // The indent is held to half the width so that the two ends do not overlap. A width of 10 with
    // an indent of 8 gives ends of 5 each and an empty middle. A negative indent counts as 0.
    const int32_t indent = std::clamp(indentSize, 0, bounds.Width() / 2);
    FillRectFromViewParams(canvas, Rect(bounds.Left, bounds.Top, bounds.Left + indent, bounds.Bottom), viewParams);
    FillRectFromViewParams(canvas, Rect(bounds.Right - indent, bounds.Top, bounds.Right, bounds.Bottom), viewParams);
    canvas->FillRect(Rect(bounds.Left + indent, bounds.Top, bounds.Right - indent, bounds.Bottom), color);
}

void TqaCustomLookAndFeelPainter::DrawSortingMark(TqaCanvas*, const TRect&, bool) {}

void TqaCustomLookAndFeelPainter::DrawSummarySortingMark(TqaCanvas*, const TRect&, bool) {}

TqaBorders TqaCustomLookAndFeelPainter::HeaderBorders(const TqaNeighbors&)
{
    return qaAllBorders;
}

int32_t TqaCustomLookAndFeelPainter::HeaderBorderSize()
{
    return 0;
}

// Widens the bounds by one border on sides that are asked for in borders but that HeaderBorders
// leaves out for these neighbours. The base HeaderBorders returns all sides, so nothing grows
// unless a painter drops some of them.
TRect TqaCustomLookAndFeelPainter::HeaderBounds(const TRect& bounds, const TqaNeighbors& neighbors,
                                                const TqaBorders& borders)
{
    const TqaBorders own = HeaderBorders(neighbors);
    TqaBorders grown;
    for (TqaBorder side : {bLeft, bTop, bRight, bBottom})
        if (borders.Contains(side) && !own.Contains(side))
            grown.Include(side);
    return ShrunkOnSides(bounds, grown, -HeaderBorderSize());
}

TRect TqaCustomLookAndFeelPainter::HeaderContentBounds(const TRect& bounds, const TqaBorders& borders)
{
    return ShrunkOnSides(bounds, borders, HeaderBorderSize());
}

bool TqaCustomLookAndFeelPainter::HeaderDrawCellsFirst()
{
    return true;
}

int32_t TqaCustomLookAndFeelPainter::HeaderHeight(int32_t fontHeight)
{
    // A font height of 16 with a border of 1 gives 16 + 4 + 2, which is 22.
    return fontHeight + 4 + 2 * HeaderBorderSize();
}

int32_t TqaCustomLookAndFeelPainter::HeaderControlSectionBorderSize(TqaButtonState)
{
    return 1;
}

TRect TqaCustomLookAndFeelPainter::HeaderControlSectionTextAreaBounds(const TRect& bounds, TqaButtonState state)
{
    return state == qabsPressed ? RectOffsetBy(bounds, 1, 1, true) : bounds;
}

TRect TqaCustomLookAndFeelPainter::HeaderControlSectionContentBounds(const TRect& bounds, TqaButtonState state)
{
    return ShrunkOnSides(bounds, qaAllBorders, HeaderControlSectionBorderSize(state));
}

int32_t TqaCustomLookAndFeelPainter::HeaderWidth(TqaCanvas* canvas, const TqaBorders& borders,
                                                 const QString& text, TFont* font)
{
    // Measuring uses the canvas's own font, so a given font replaces it and is still there
    // afterwards.
    if (font)
        canvas->GetFont()->Assign(font);
    int32_t width = canvas->TextWidth(text) + 4;
    if (borders.Contains(bLeft))
        width += HeaderBorderSize();
    if (borders.Contains(bRight))
        width -= HeaderBorderSize();
    return width;
}

bool TqaCustomLookAndFeelPainter::IsHeaderHotTrack()
{
    return false;
}

TPoint TqaCustomLookAndFeelPainter::SortingMarkAreaSize()
{
    return {16, SortingMarkSize().Y};
}

TPoint TqaCustomLookAndFeelPainter::SortingMarkSize()
{
    return {0, 0};
}

TPoint TqaCustomLookAndFeelPainter::SummarySortingMarkSize()
{
    return {0, 0};
}

// ------------------------------------------------------------ grid areas

void TqaCustomLookAndFeelPainter::DrawGroupByBox(TqaCanvas* canvas, const TRect& r, bool transparent,
                                                 TColor backgroundColor, TBitmap* backgroundBitmap)
{
    DrawBackgroundArea(canvas, r, backgroundBitmap, backgroundColor, transparent);
}

int32_t TqaCustomLookAndFeelPainter::GridBordersOverlapSize()
{
    return 0;
}

TColor TqaCustomLookAndFeelPainter::GridGroupRowStyleOffice11ContentColor(bool hasData)
{
    return hasData ? clWindow : Office11GroupRowContentColor;
}

TColor TqaCustomLookAndFeelPainter::GridGroupRowStyleOffice11SeparatorColor()
{
    return Office11GroupRowSeparatorColor;
}

TColor TqaCustomLookAndFeelPainter::GridGroupRowStyleOffice11TextColor()
{
    return Office11GroupRowTextColor;
}

bool TqaCustomLookAndFeelPainter::GridDrawHeaderCellsFirst()
{
    // The grid follows the header's answer, so a painter overrides the header method and has both.
    return HeaderDrawCellsFirst();
}

TColor TqaCustomLookAndFeelPainter::PivotGridHeadersAreaColor()
{
    return DefaultHeaderBackgroundColor();
}

TColor TqaCustomLookAndFeelPainter::PivotGridHeadersAreaTextColor()
{
    return DefaultHeaderBackgroundTextColor();
}

// ------------------------------------------------------------ layout-view records

void TqaCustomLookAndFeelPainter::LayoutViewDrawItem(TqaCanvas* canvas, const TRect& bounds, TqaButtonState state,
                                                     const TqaBorders&)
{
    // A pressed item is shown in the selection colour. The record parts below use that colour for
    // the hot state.
    canvas->FillRect(bounds, state == qabsPressed ? DefaultSelectionColor() : DefaultGroupColor());
}

void TqaCustomLookAndFeelPainter::LayoutViewDrawRecordCaption(TqaCanvas* canvas, const TRect& bounds,
                                                              TqaGroupBoxCaptionPosition, TqaButtonState state)
{
    LayoutViewDrawRecordBorder(canvas, bounds, state, qaAllBorders);
    canvas->FillRect(bounds, state == qabsHot ? DefaultSelectionColor() : DefaultGroupColor());
}

void TqaCustomLookAndFeelPainter::LayoutViewDrawRecordBorder(TqaCanvas* canvas, const TRect& bounds,
                                                             TqaButtonState state, const TqaBorders& borders)
{
    // The last argument takes the frame out of the clip, as in DrawMessageBox. That is why the
    // callers draw the border first and can then fill the full bounds without covering it. The
    // clip stays narrowed afterwards, so the caller is the one to restore it.
    canvas->FrameRect(bounds, state == qabsHot ? DefaultSelectionColor() : clBtnShadow, 1, borders, true);
}

void TqaCustomLookAndFeelPainter::LayoutViewDrawRecordContent(TqaCanvas* canvas, const TRect& bounds,
                                                              TqaGroupBoxCaptionPosition, TqaButtonState state,
                                                              const TqaBorders& borders)
{
    LayoutViewDrawRecordBorder(canvas, bounds, state, borders);
    canvas->FillRect(bounds, DefaultGroupColor());
}

void TqaCustomLookAndFeelPainter::LayoutViewDrawRecordExpandButton(TqaCanvas* canvas, const TRect& bounds,
                                                                   TqaButtonState state, bool expanded)
{
    DrawGroupExpandButton(canvas, bounds, expanded, state);
}

TRect TqaCustomLookAndFeelPainter::LayoutViewGetPadding(TqaLayoutElement)
{
    return Rect(0, 0, 0, 0);
}

TRect TqaCustomLookAndFeelPainter::LayoutViewGetSpacing(TqaLayoutElement)
{
    return Rect(0, 0, 0, 0);
}

int32_t TqaCustomLookAndFeelPainter::LayoutViewRecordCaptionTailSize(TqaGroupBoxCaptionPosition)
{
    return 0;
}

int32_t TqaCustomLookAndFeelPainter::ChartToolBoxDataLevelInfoBorderSize()
{
    return 1;
}

// ------------------------------------------------------------ footers

TqaBorders TqaCustomLookAndFeelPainter::FooterBorders()
{
    return qaAllBorders;
}

int32_t TqaCustomLookAndFeelPainter::FooterBorderSize()
{
    return 0;
}

int32_t TqaCustomLookAndFeelPainter::FooterCellBorderSize()
{
    return 0;
}

int32_t TqaCustomLookAndFeelPainter::FooterCellOffset()
{
    return 0;
}

bool TqaCustomLookAndFeelPainter::FooterDrawCellsFirst()
{
    return true;
}

TColor TqaCustomLookAndFeelPainter::FooterSeparatorColor()
{
    return clBtnShadow;
}

int32_t TqaCustomLookAndFeelPainter::FooterSeparatorSize()
{
    return 1;
}

TRect TqaCustomLookAndFeelPainter::FooterCellContentArea(const TRect& bounds)
{
    return ShrunkOnSides(bounds, qaAllBorders, FooterCellBorderSize());
}

TRect TqaCustomLookAndFeelPainter::FooterCellTextArea(const TRect& bounds)
{
    // The text keeps two more pixels from the content's edge. With a cell border of 1, a cell of
    // 50 by 20 has a content area of 48 by 18 and a text area of 44 by 14.
    return ShrunkOnSides(FooterCellContentArea(bounds), qaAllBorders, 2);
}

void TqaCustomLookAndFeelPainter::DrawFooterCell(TqaCanvas* canvas, const TRect& bounds, TAlignment alignmentHorz,
                                                 TqaAlignmentVert alignmentVert, bool multiLine,
                                                 const QString& text, TFont* font, TColor textColor,
                                                 TColor bkColor, const TqaDrawBackgroundEvent& onDrawBackground)
{
    DrawFooterCellBorder(canvas, bounds);
    // The full bounds are passed on, because the content method works out both inner areas itself.
    // Shrinking them here would take the border off twice.
    DrawFooterCellContent(canvas, bounds, alignmentHorz, alignmentVert, multiLine, text, font, textColor, bkColor,
                          onDrawBackground);
}

void TqaCustomLookAndFeelPainter::DrawFooterCellContent(TqaCanvas* canvas, const TRect& bounds,
                                                        TAlignment alignmentHorz, TqaAlignmentVert alignmentVert,
                                                        bool multiLine, const QString& text, TFont* font,
                                                        TColor textColor, TColor bkColor,
                                                        const TqaDrawBackgroundEvent& onDrawBackground)
{
    DrawCellContent(canvas, FooterCellContentArea(bounds), FooterCellTextArea(bounds), qabsDefault,
                    alignmentHorz, alignmentVert, multiLine, false, text, font, textColor, bkColor,
                    onDrawBackground, true);
}

void TqaCustomLookAndFeelPainter::DrawFooterBorder(TqaCanvas*, const TRect&) {}

void TqaCustomLookAndFeelPainter::DrawFooterBorderEx(TqaCanvas* canvas, const TRect& r, const TqaBorders&)
{
    // The separator cannot be higher than the footer, and the inner max keeps the clamp's upper
    // limit from falling below 0 for a turned-over rectangle. In a footer 20 high with a size of 1
    // the separator is the top row and the border gets the other 19.
    const int32_t size = std::clamp(FooterSeparatorSize(), 0, std::max(r.Height(), 0));
    DrawFooterSeparator(canvas, Rect(r.Left, r.Top, r.Right, r.Top + size));
    DrawFooterBorder(canvas, Rect(r.Left, r.Top + size, r.Right, r.Bottom));
}

void TqaCustomLookAndFeelPainter::DrawFooterCellBorder(TqaCanvas*, const TRect&) {}

void TqaCustomLookAndFeelPainter::DrawFooterContent(TqaCanvas* canvas, const TRect& r,
                                                    const TqaViewParams& viewParams)
{
    if (!r.IsEmpty())
        FillRectFromViewParams(canvas, r, viewParams);
}

void TqaCustomLookAndFeelPainter::DrawFooterSeparator(TqaCanvas* canvas, const TRect& r)
{
    canvas->FillRect(r, FooterSeparatorColor());
}

void TqaCustomLookAndFeelPainter::DrawFooterPanel(TqaCanvas* canvas, const TRect& bounds,
                                                  const TqaViewParams& viewParams, const TqaBorders& borders)
{
    const TqaClipTo clip(canvas, bounds);
    // The content covers the whole panel, so the separator and the border have to come after it.
    DrawFooterContent(canvas, bounds, viewParams);
    DrawFooterBorderEx(canvas, bounds, borders);
}

// ------------------------------------------------------------ group boxes and panels

void TqaCustomLookAndFeelPainter::DrawGroupBoxBackground(TqaCanvas*, const TRect&, const TRect&) {}

void TqaCustomLookAndFeelPainter::DrawGroupBoxCaption(TqaCanvas*, const TRect&, TqaGroupBoxCaptionPosition) {}

void TqaCustomLookAndFeelPainter::DrawGroupBoxContent(TqaCanvas*, const TRect&, TqaGroupBoxCaptionPosition,
                                                      const TqaBorders&)
{
}

void TqaCustomLookAndFeelPainter::DrawGroupBoxFrame(TqaCanvas*, const TRect&, bool, TqaGroupBoxCaptionPosition,
                                                    const TqaBorders&)
{
}

void TqaCustomLookAndFeelPainter::DrawGroupBoxExpandButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                                                           bool expanded, TqaRotationAngle rotationAngle)
{
    DrawExpandButtonEx(canvas, r, state, expanded, rotationAngle);
}

TRect TqaCustomLookAndFeelPainter::GroupBoxBorderSize(bool, TqaGroupBoxCaptionPosition)
{
    return Rect(0, 0, 0, 0);
}

int32_t TqaCustomLookAndFeelPainter::GroupBoxCaptionTailSize(TqaGroupBoxCaptionPosition)
{
    return 0;
}

TColor TqaCustomLookAndFeelPainter::GroupBoxTextColor(bool enabled, TqaGroupBoxCaptionPosition)
{
    return enabled ? clWindowText : clBtnShadow;
}

bool TqaCustomLookAndFeelPainter::IsGroupBoxTransparent(bool, TqaGroupBoxCaptionPosition)
{
    return false;
}

void TqaCustomLookAndFeelPainter::DrawPanelBackground(TqaCanvas* canvas, TControl*, const TRect& bounds, TColor,
                                                      TColor)
{
    // Panels are painted as group boxes, here and in the caption and text colour methods, so a
    // painter that overrides the group box methods changes its panels too. The control and the two
    // colours are not used at this level.
    DrawGroupBoxBackground(canvas, bounds, bounds);
}

void TqaCustomLookAndFeelPainter::DrawPanelBorders(TqaCanvas*, const TRect&) {}

void TqaCustomLookAndFeelPainter::DrawPanelCaption(TqaCanvas* canvas, const TRect& captionRect,
                                                   TqaGroupBoxCaptionPosition captionPosition)
{
    DrawGroupBoxCaption(canvas, captionRect, captionPosition);
}

void TqaCustomLookAndFeelPainter::DrawPanelContent(TqaCanvas* canvas, const TRect& borderRect, bool)
{
    canvas->FillRect(borderRect, clBtnFace);
}

TRect TqaCustomLookAndFeelPainter::PanelBorderSize()
{
    return Rect(0, 0, 0, 0);
}

TColor TqaCustomLookAndFeelPainter::PanelTextColor()
{
    return GroupBoxTextColor(true, qagpTop);
}

// ------------------------------------------------------------ track bar

namespace {

// The thumb's outline pointing down on a horizontal bar, worked out on
// the rectangle laid on its side for a vertical one and mirrored for a
// thumb pointing up (or left).
struct TThumbShape {
    std::vector<TPoint> Body, Light, Shadow, Dark;
};

// Computes the outline for one case, horizontal and pointing down, and derives the other three.
// For a thumb 10 wide and 20 high at the origin h is 5 and the light line runs (10,0), (0,0),
// (0,15), (5,20). Pointing up, each y becomes 20 - y and the tip is at (5,0).
TThumbShape ThumbShape(const TRect& r, bool horizontal, bool pointsUp)
{
    // For a vertical bar the rectangle's axes are swapped, and the swap at the end undoes it.
    // Mirroring has to come before that swap, because T and B belong to the laid-down rectangle.
    const TRect u = horizontal ? r : Rect(r.Top, r.Left, r.Bottom, r.Right);
    const int32_t L = u.Left, T = u.Top, R = u.Right, B = u.Bottom, h = u.Width() / 2;
    TThumbShape shape{{{R - 1, T + 1}, {L + 1, T + 1}, {L + 1, B - h}, {L + h, B - 1}, {R - 1, B - h}},
                      {{R, T}, {L, T}, {L, B - h}, {L + h, B}},
                      {{L + h, B}, {R, B - h}, {R, T}},
                      {{L + h, B - 1}, {R - 1, B - h}, {R - 1, T}}};
    for (std::vector<TPoint>* line : {&shape.Body, &shape.Light, &shape.Shadow, &shape.Dark})
        for (TPoint& p : *line) {
            if (pointsUp)
                p.Y = T + B - p.Y;
            if (!horizontal)
                std::swap(p.X, p.Y);
        }
    return shape;
}

} // namespace

void TqaCustomLookAndFeelPainter::CorrectThumbRect(TqaCanvas*, TRect& r, bool, TqaTrackBarTicksAlign)
{
    ++r.Right;
    ++r.Bottom;
}

void TqaCustomLookAndFeelPainter::DrawTrackBarTrack(TqaCanvas* canvas, const TRect& r, const TRect&, bool, bool,
                                                    bool, TColor trackColor)
{
    canvas->FillRect(r, trackColor);
    DrawTrackBarTrackBounds(canvas, r);
}

void TqaCustomLookAndFeelPainter::DrawTrackBarTrackBounds(TqaCanvas*, const TRect&) {}

void TqaCustomLookAndFeelPainter::DrawTrackBarThumb(TqaCanvas* canvas, const TRect& r, TqaButtonState,
                                                    bool horizontal, TqaTrackBarTicksAlign ticks, TColor thumbColor)
{
    if (r.IsEmpty() || !PictureFits(r))
        return;
    canvas->GetPen()->SetColor(thumbColor);
    canvas->SetBrushColor(thumbColor);
    // With ticks on neither side alone the thumb has no tip and is a plain rectangle with its own
    // border hook.
    if (ticks != tbtaUp && ticks != tbtaDown) {
        canvas->FillRect(r, thumbColor);
        DrawTrackBarThumbBorderBoth(canvas, r);
        return;
    }
    const TThumbShape shape = ThumbShape(r, horizontal, ticks == tbtaUp);
    canvas->Polygon(shape.Body);
    DrawTrackBarThumbBorderUpDown(canvas, shape.Light, shape.Shadow, shape.Dark);
}

void TqaCustomLookAndFeelPainter::DrawTrackBarThumbBorderUpDown(TqaCanvas*, const std::vector<TPoint>&,
                                                                const std::vector<TPoint>&,
                                                                const std::vector<TPoint>&)
{
}

void TqaCustomLookAndFeelPainter::DrawTrackBarThumbBorderBoth(TqaCanvas*, const TRect&) {}

TSize TqaCustomLookAndFeelPainter::TrackBarThumbSize(bool)
{
    return {0, 0};
}

TColor TqaCustomLookAndFeelPainter::TrackBarTicksColor(const QString&)
{
    return clDefault;
}

int32_t TqaCustomLookAndFeelPainter::TrackBarTrackSize()
{
    return 0;
}

// ------------------------------------------------------------ backgrounds, print preview, small elements

TColor TqaCustomLookAndFeelPainter::LayoutControlEmptyAreaColor()
{
    return clBtnFace;
}

void TqaCustomLookAndFeelPainter::DrawLayoutControlBackground(TqaCanvas* canvas, const TRect& r)
{
    canvas->FillRect(r, LayoutControlEmptyAreaColor());
}

void TqaCustomLookAndFeelPainter::DrawScrollBoxBackground(TqaCanvas* canvas, const TRect& r, TColor color)
{
    canvas->FillRect(r, color);
}

TRect TqaCustomLookAndFeelPainter::PrintPreviewPageBordersWidth()
{
    // The right and bottom sides are wider because they hold the two-pixel shadow as well as the
    // two-pixel frame. These widths have to match the offsets in DrawPrintPreviewPageBackground.
    return Rect(2, 2, 4, 4);
}

void TqaCustomLookAndFeelPainter::DrawPrintPreviewBackground(TqaCanvas* canvas, const TRect& r)
{
    canvas->FillRect(r, clBtnShadow);
}

void TqaCustomLookAndFeelPainter::DrawPrintPreviewPageBackground(TqaCanvas* canvas, const TRect& borderRect,
                                                                 const TRect& contentRect, bool selected,
                                                                 bool drawContent)
{
    const TqaClipTo clip(canvas, borderRect);
    // The last two columns and rows are kept for the shadow. With borders of 0 to 100 and content
    // of 2 to 96 the selected page covers 0 to 98, its frame is two pixels wide and the shadow
    // shows in 98 to 100.
    TRect page = Rect(borderRect.Left, borderRect.Top, borderRect.Right - 2, borderRect.Bottom - 2);
    if (drawContent)
        canvas->FillRect(contentRect, clWindow);
    // A page that is not selected has a frame one pixel thinner.
    if (!selected)
        page = ShrunkOnSides(page, qaAllBorders, 1);
    // Every finished area leaves the clip before a larger rectangle is filled over it: the content
    // first, then the page, so that the frame and the shadow come from plain fills. It also keeps
    // the content untouched when drawContent is false.
    canvas->ExcludeClipRect(contentRect);
    canvas->FillRect(page, selected ? clHighlight : clWindowText);
    canvas->ExcludeClipRect(page);
    canvas->FillRect(RectOffsetBy(page, 2, 2, true), clWindowText);
}

TColor TqaCustomLookAndFeelPainter::CalcEditButtonTextColor(TqaCalcButtonKind buttonKind)
{
    switch (buttonKind) {
    case cbBack:
    case cbCancel:
    case cbClear:
        return clMaroon;
    case cbMC:
    case cbMR:
    case cbMS:
    case cbMP:
    case cbDiv:
    case cbMul:
    case cbSub:
    case cbAdd:
    case cbEqual:
        return clRed;
    case cbSqrt:
    case cbPercent:
    case cbRev:
        return clNavy;
    default:
        return clBlue;
    }
}

TColor TqaCustomLookAndFeelPainter::GetCustomizationFormListBackgroundColor()
{
    return clBtnFace;
}

void TqaCustomLookAndFeelPainter::DrawMessageBox(TqaCanvas* canvas, const TRect& bounds, const QString& message,
                                                 TFont* font, TColor color)
{
    // The frame leaves the clip only while the box is drawn.
    const TqaClipTo clip(canvas, bounds);
    canvas->FrameRect(bounds, DefaultGridLineColor(), 1, qaAllBorders, true);
    // clNone asks for the group colour; the full bounds may be filled because the frame above is
    // out of the clip.
    canvas->FillRect(bounds, color == clNone ? DefaultGroupColor() : color);
    if (font)
        canvas->GetFont()->Assign(font);
    canvas->GetBrush()->SetStyle(bsClear);
    canvas->DrawTexT(message, bounds, taCenter, vaCenter, false, false);
    canvas->GetBrush()->SetStyle(bsSolid);
}

void TqaCustomLookAndFeelPainter::DrawColoredPolyline(TqaCanvas* canvas, const std::vector<TPoint>& points,
                                                      TColor color)
{
    // clNone means no line, which lets a painter switch off one of a pair of lines by its colour.
    if (color == clNone || points.empty())
        return;
    canvas->GetPen()->SetColor(color);
    canvas->Polyline(points);
}

// ------------------------------------------------------------ scheduler

void TqaCustomLookAndFeelPainter::CalculateSchedulerNavigationButtonRects(bool isNextButton, bool collapsed,
                                                                          const TSize& prevButtonTextSize,
                                                                          const TSize& nextButtonTextSize,
                                                                          TRect& bounds, TRect& textRect,
                                                                          TRect& arrowRect)
{
    TRect borders;
    TSize arrow;
    bool hasTextArea = true;
    SchedulerNavigationButtonSizes(isNextButton, borders, arrow, hasTextArea);
    const int32_t arrowAreaHeight = 3 * arrow.cy;
    // Without a text area the button shrinks to the arrow and stays centred where it was. With
    // borders of 6 and an arrow of 7 the height is 33, so bounds from 0 to 100 become 33 to 66.
    // The empty text rectangle tells DrawSchedulerNavigationButton to write nothing.
    if (collapsed || !hasTextArea) {
        textRect = TRect();
        const int32_t height = borders.Top + arrowAreaHeight + borders.Bottom;
        bounds.Top = (bounds.Top + bounds.Bottom - borders.Top - borders.Bottom - arrowAreaHeight) / 2;
        bounds.Bottom = bounds.Top + height;
        arrowRect = RectCentered(bounds, arrow.cx, arrow.cy);
        return;
    }
    const TRect inner = RectInflateBy(bounds, -borders.Left, -borders.Top, -borders.Right, -borders.Bottom);
    // The arrow has an area three times its height at the top and the text starts five pixels
    // below it. With bounds from 0 to 100, borders of 6 and an arrow of 7, the arrow area is 6 to
    // 27 and the text gets 32 to 80.
    arrowRect = RectCentered(Rect(inner.Left, inner.Top, inner.Right, inner.Top + arrowAreaHeight), arrow.cx,
                             arrow.cy);
    textRect = Rect(inner.Left, inner.Top + arrowAreaHeight + 5, inner.Right, inner.Bottom - 2 * arrow.cy);
    // A caption longer than its area runs vertically: the button grows.
    const int32_t d = std::max(prevButtonTextSize.cx, nextButtonTextSize.cx) - textRect.Height();
    if (d >= 1) {
        arrowRect = RectOffsetBy(arrowRect, 0, d, false);
        textRect = RectInflateBy(textRect, 0, d, 0, d);
        bounds = RectInflateBy(bounds, 0, d, 0, d);
    }
}

void TqaCustomLookAndFeelPainter::DrawMonthHeader(TqaCanvas* canvas, const TRect& bounds, const QString& text,
                                                  const TqaNeighbors& neighbors, const TqaViewParams& viewParams,
                                                  const TqaArrowDirections& arrows, int32_t,
                                                  const TqaDrawBackgroundEvent& onDrawBackground)
{
    DrawHeader(canvas, bounds, bounds, neighbors, HeaderBorders(neighbors), qabsNormal, taCenter, vaCenter, false,
               false, text, viewParams.Font, viewParams.TextColor, viewParams.Color, onDrawBackground);
    DrawMonthHeaderArrows(canvas, bounds, clWindowText, arrows);
}

void TqaCustomLookAndFeelPainter::DrawMonthHeaderArrows(TqaCanvas* canvas, const TRect& bounds, TColor color,
                                                        const TqaArrowDirections& arrows)
{
    // The arrows stand in squares as wide as the header is high, one at each end. They are drawn
    // after the header, over its background.
    const int32_t side = bounds.Height();
    const TqaClipTo clip(canvas, bounds);
    if (arrows.Contains(adLeft))
        DrawArrow(canvas, Rect(bounds.Left, bounds.Top, bounds.Left + side, bounds.Bottom), adLeft, color);
    if (arrows.Contains(adRight))
        DrawArrow(canvas, Rect(bounds.Right - side, bounds.Top, bounds.Right, bounds.Bottom), adRight, color);
}

void TqaCustomLookAndFeelPainter::DrawSchedulerBorder(TqaCanvas* canvas, const TRect& r)
{
    DrawBorder(canvas, r);
}

void TqaCustomLookAndFeelPainter::DrawSchedulerEventProgress(TqaCanvas* canvas, const TRect& bounds,
                                                             const TRect& progress, const TqaViewParams& viewParams,
                                                             bool transparent)
{
    canvas->FrameRect(bounds, clGray);
    if (!transparent)
        FillRectFromViewParams(canvas, ShrunkOnSides(bounds, qaAllBorders, 1), viewParams);
    // The progress never reaches past the event it belongs to.
    TRect shown;
    if (IntersectRect(shown, progress, bounds))
        canvas->FillRect(shown, clNavy);
}

void TqaCustomLookAndFeelPainter::DrawSchedulerGroup(TqaCanvas* canvas, const TRect& r, TColor color)
{
    const TRect bar = RectInflateBy(r, 0, -2, 0, -2);
    if (bar.IsEmpty() || !PictureFits(bar))
        return;
    // The ends reach down twice as far as the middle. For a bar 40 wide and 10 high m is 5, and
    // the outline goes (0,0), (39,0), (39,10), (34,5), (5,5), (0,10).
    const int32_t m = bar.Height() / 2;
    canvas->GetPen()->SetColor(color);
    canvas->SetBrushColor(color);
    canvas->Polygon({{bar.Left, bar.Top},
                     {bar.Right - 1, bar.Top},
                     {bar.Right - 1, bar.Bottom},
                     {bar.Right - m - 1, bar.Bottom - m},
                     {bar.Left + m, bar.Bottom - m},
                     {bar.Left, bar.Bottom}});
}

void TqaCustomLookAndFeelPainter::DrawSchedulerMilestone(TqaCanvas* canvas, const TRect& r)
{
    if (r.IsEmpty() || !PictureFits(r))
        return;
    // The size is rounded down to an even number so that the four corners lie equally far from the
    // centre. In 15 by 20 it becomes 14 and half is 7.
    const int32_t s = std::min(r.Width(), r.Height()) / 2 * 2, half = s / 2;
    const int32_t x0 = (r.Left + r.Right - s) / 2, y0 = (r.Top + r.Bottom - s) / 2;
    canvas->GetPen()->SetColor(clGray);
    canvas->SetBrushColor(clGray);
    canvas->Polygon({{x0, y0 + half}, {x0 + half, y0}, {x0 + s, y0 + half}, {x0 + half, y0 + s}});
}

void TqaCustomLookAndFeelPainter::DrawSchedulerNavigationButton(TqaCanvas* canvas, const TRect& r,
                                                                bool isNextButton, TqaButtonState state,
                                                                const QString& text, const TRect& textRect,
                                                                const TRect& arrowRect)
{
    DrawSchedulerNavigationButtonContent(canvas, r, arrowRect, isNextButton, state);
    // A painter returns clNone here to say that its buttons carry no caption. The question is
    // asked with clDefault, so the canvas's font colour cannot be mistaken for that answer; the
    // real colour is fetched after it.
    if (textRect.IsEmpty() || SchedulerNavigationButtonTextColor(isNextButton, state, clDefault) == clNone)
        return;
    const TColor color = SchedulerNavigationButtonTextColor(isNextButton, state, canvas->GetFont()->GetColor());
    canvas->GetFont()->SetColor(color);
    canvas->GetBrush()->SetStyle(bsClear);
    canvas->DrawTexT(text, textRect, taCenter, vaCenter, false, false);
    canvas->GetBrush()->SetStyle(bsSolid);
}

void TqaCustomLookAndFeelPainter::DrawSchedulerNavigationButtonArrow(TqaCanvas* canvas, const TRect& r,
                                                                     bool isNextButton, TColor color)
{
    if (r.IsEmpty() || !PictureFits(r))
        return;
    const TqaClipTo clip(canvas, r);
    // Two strokes start at the top and bottom edges and move one column per row until they meet.
    // For a height of 7 n is 4, and both reach the middle row in the last step. An upright bar on
    // the far side, in front of the tip, completes the sign.
    const int32_t n = (r.Height() + 1) / 2, step = isNextButton ? 1 : -1;
    const int32_t start = isNextButton ? r.Left : r.Right - 2;
    TRect upper = Rect(start, r.Top, start + 2, r.Top + 1), lower = Rect(start, r.Bottom - 1, start + 2, r.Bottom);
    for (int32_t i = 0; i < n; ++i) {
        canvas->FillRect(upper, color);
        canvas->FillRect(lower, color);
        upper = RectOffsetBy(upper, step, 1, true);
        lower = RectOffsetBy(lower, step, -1, true);
    }
    const int32_t x = isNextButton ? r.Right - 1 : r.Left;
    canvas->FillRect(Rect(x, r.Top, x + 1, r.Bottom), color);
}

void TqaCustomLookAndFeelPainter::DrawSchedulerNavigatorButton(TqaCanvas* canvas, const TRect& r,
                                                               TqaButtonState state)
{
    DrawButton(canvas, r, QString(), state, true, clDefault, clDefault, false, false);
}

void TqaCustomLookAndFeelPainter::DrawSchedulerSplitterBorder(TqaCanvas*, const TRect&, const TqaViewParams&, bool)
{
}

TRect TqaCustomLookAndFeelPainter::SchedulerEventProgressOffsets()
{
    return Rect(2, 2, 2, 2);
}

TColor TqaCustomLookAndFeelPainter::SchedulerNavigationButtonTextColor(bool, TqaButtonState state,
                                                                       TColor defaultColor)
{
    return ButtonSymbolColor(state, defaultColor);
}

void TqaCustomLookAndFeelPainter::SchedulerNavigationButtonSizes(bool isNextButton, TRect& borders,
                                                                 TSize& arrowSize, bool& hasTextArea)
{
    // The side without a border is where the button meets the edge: right for the next button,
    // left for the previous one. SchedulerNavigationButtonSides has to leave out the same side.
    borders = isNextButton ? Rect(2, 6, 0, 6) : Rect(0, 6, 2, 6);
    arrowSize = {7, 7};
    hasTextArea = true;
}

void TqaCustomLookAndFeelPainter::DrawSchedulerNavigationButtonContent(TqaCanvas* canvas, const TRect& r,
                                                                       const TRect& arrowRect, bool isNextButton,
                                                                       TqaButtonState state)
{
    const TqaBorders sides = SchedulerNavigationButtonSides(isNextButton);
    canvas->FillRect(r, clBtnFace);
    canvas->FrameRect(r, clBtnShadow, 1, sides);
    // The second frame lies one pixel inside the first, but not on the open side, where there is
    // no first frame. When pressed, the shadow comes first in the pair and the button looks
    // sunken.
    const TRect inner = RectInflateBy(r, isNextButton ? -1 : 0, -1, isNextButton ? 0 : -1, -1);
    if (state == qabsPressed)
        canvas->DrawComplexFrame(inner, clBtnShadow, clBtnHighlight, sides);
    else
        canvas->DrawComplexFrame(inner, clBtnHighlight, clBtnFace, sides);
    DrawSchedulerNavigationButtonArrow(canvas, arrowRect, isNextButton, ButtonSymbolColor(state, clDefault));
}

// ------------------------------------------------------------ editor buttons and containers

void TqaCustomLookAndFeelPainter::DrawEditorButton(TqaCanvas*, const TRect&, TqaEditBtnKind, TqaButtonState,
                                                   TqaEditBtnPosition)
{
}

int32_t TqaCustomLookAndFeelPainter::EditButtonTextOffset()
{
    return 0;
}

TSize TqaCustomLookAndFeelPainter::EditButtonSize()
{
    return {0, 0};
}

TColor TqaCustomLookAndFeelPainter::EditButtonTextColor()
{
    return clDefault;
}

TColor TqaCustomLookAndFeelPainter::GetContainerBorderColor(bool)
{
    return clBtnText;
}

int32_t TqaCustomLookAndFeelPainter::GetContainerBorderWidth(TqaContainerBorderStyle borderStyle)
{
    switch (borderStyle) {
    case cbsSingle:
    case cbsUltraFlat:
    case cbsOffice11:
        return 1;
    case cbsThick:
    case cbsFlat:
    case cbs3D:
        return 2;
    default:
        return 0;
    }
}

// ------------------------------------------------------------ clock and navigators

TSize TqaCustomLookAndFeelPainter::ClockSize()
{
    return {130, 130};
}

void TqaCustomLookAndFeelPainter::DrawClock(TqaCanvas* canvas, const TRect& r, TDateTime dateTime,
                                            TColor backgroundColor)
{
    if (r.IsEmpty() || !PictureFits(r))
        return;
    // The marks leave the clip only while the clock is drawn.
    const TqaClipTo clip(canvas, r);
    const int32_t xc = (r.Left + r.Right) / 2, yc = (r.Top + r.Bottom) / 2;
    const double rx = r.Width() / 2.0 - 2, ry = r.Height() / 2.0 - 2, turn = 2 * std::numbers::pi;
    // Angles start at three o'clock and grow clockwise, because y runs downwards on the screen.
    // The two radii may differ, so in an oblong rectangle the dial is an ellipse.
    const auto at = [&](double kx, double ky, double angle) {
        return TPoint{int32_t(std::lround(xc + kx * std::cos(angle))), int32_t(std::lround(yc + ky * std::sin(angle)))};
    };
    // There are twelve marks of 3 by 3 pixels. They are drawn before the background and taken out
    // of the clip, so neither the background fill nor a hand can paint over them.
    for (int32_t i = 0; i < 60; i += 5) {
        const TPoint p = at(rx, ry, i * turn / 60);
        canvas->SetPixel(p.X, p.Y, clTeal);
        DrawColoredPolyline(canvas, {{p.X - 1, p.Y + 1}, {p.X - 1, p.Y - 1}, {p.X, p.Y - 1}}, clAqua);
        DrawColoredPolyline(canvas, {{p.X, p.Y + 1}, {p.X + 1, p.Y + 1}, {p.X + 1, p.Y - 1}}, clBtnText);
        canvas->ExcludeClipRect(Rect(p.X - 1, p.Y - 1, p.X + 2, p.Y + 2));
    }
    canvas->FillRect(r, backgroundColor);
    // Only the time of day counts, whatever the date (none for a value
    // that is no number).
    const double timeOfDay = std::isfinite(dateTime) ? std::fabs(dateTime - std::trunc(dateTime)) : 0;
    uint16_t hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(timeOfDay, hour, minute, second, msec);
    const auto hand = [&](double width, double tail, double tip, double angle) {
        canvas->GetPen()->SetColor(clTeal);
        canvas->SetBrushColor(clTeal);
        const double half = width / 2, quarter = turn / 4;
        // A hand is a four-cornered shape: the tip, half the width to either side of the centre,
        // and a short tail opposite the tip. Tip and tail scale with the dial, while the width is
        // in fixed pixels.
        canvas->Polygon({at(tip * rx, tip * ry, angle), at(half, half, angle + quarter),
                         at(tail * rx, tail * ry, angle + 2 * quarter), at(half, half, angle + 3 * quarter)});
    };
    // Twelve hours are 43200 seconds, and the 10800 taken off are the three hours between twelve
    // and the zero angle. At six o'clock that gives 10800 / 43200, a quarter turn, which points
    // down. The minute hand takes off 900 seconds and the second hand 15 for the same reason.
    hand(9, 0.15, 0.75, ((hour % 12) * 3600 + minute * 60 + second - 10800) * turn / 43200);
    hand(7, 0.2, 0.85, (minute * 60 + second - 900) * turn / 3600);
    canvas->GetPen()->SetColor(clRed);
    canvas->MoveTo(xc, yc);
    const TPoint secondTip = at(0.9 * rx, 0.9 * ry, (second - 15) * turn / 60);
    canvas->LineTo(secondTip.X, secondTip.Y);
}

void TqaCustomLookAndFeelPainter::DrawDateNavigatorDateHeader(TqaCanvas* canvas, TRect& r)
{
    canvas->FillRect(r, DefaultDateNavigatorHeaderColor());
    canvas->DrawEdge(r, false, false);
    // The caller gets r back without the edge, ready for the header's text.
    r = ShrunkOnSides(r, qaAllBorders, 1);
}

void TqaCustomLookAndFeelPainter::DrawNavigatorBorder(TqaCanvas*, const TRect&, bool) {}

void TqaCustomLookAndFeelPainter::DrawNavigatorButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                                                      TColor)
{
    DrawButton(canvas, r, QString(), state, true, clDefault, clDefault, false, false);
}

void TqaCustomLookAndFeelPainter::DrawNavigatorButtonGlyph(TqaCanvas* canvas, TCustomImageList* imageList,
                                                           int32_t imageIndex, const TRect& glyphRect, bool enabled,
                                                           bool)
{
    if (glyphRect.IsEmpty() || !PictureFits(glyphRect))
        return;
    DrawImageWithMode(*canvas->GetCanvas(), glyphRect, glyphRect, nullptr, imageList, imageIndex,
                      enabled ? gdmNormal : gdmDisabled, false, nullptr, clNone, false);
}

bool TqaCustomLookAndFeelPainter::NavigatorBorderOverlap()
{
    return false;
}

int32_t TqaCustomLookAndFeelPainter::NavigatorBorderSize()
{
    return 0;
}

TRect TqaCustomLookAndFeelPainter::NavigatorButtonGlyphPadding()
{
    return Rect(3, 4, 3, 4);
}

TSize TqaCustomLookAndFeelPainter::NavigatorButtonGlyphSize()
{
    return {11, 11};
}

TPoint TqaCustomLookAndFeelPainter::NavigatorButtonPressedGlyphOffset()
{
    return {1, 1};
}

TSize TqaCustomLookAndFeelPainter::NavigatorButtonMinSize()
{
    return {17, 19};
}

// ------------------------------------------------------------ progress bar

void TqaCustomLookAndFeelPainter::DrawProgressBarBorder(TqaCanvas*, const TRect&, bool) {}

void TqaCustomLookAndFeelPainter::DrawProgressBarChunk(TqaCanvas*, const TRect&, bool) {}

namespace {

// Font, brush and pen come back as they were, also when drawing fails.
class TStateSaver {
public:
    explicit TStateSaver(TqaCanvas* canvas) : FCanvas(canvas) { FCanvas->SaveState(); }
    ~TStateSaver() { FCanvas->RestoreState(); }
    // A copy would restore the state a second time for one save, so copying is ruled out.
    TStateSaver(const TStateSaver&) = delete;
    TStateSaver& operator=(const TStateSaver&) = delete;

private:
    TqaCanvas* FCanvas;
};

} // namespace

// Writes the text in one of three ways: in one colour, inverted against the bar, or in two colours
// that change where the filled part ends. The painter chooses through
// ProgressBarTextColorEx(true): clDefault means inverted, any other colour is used over the filled
// part.
void TqaCustomLookAndFeelPainter::DrawProgressBarText(TqaCanvas* canvas, bool vertical, bool solid,
                                                      const QString& text, const TRect& textRect,
                                                      const TRect& progressBarRect, const TRect& progressChunkRect,
                                                      TColor textColor)
{
    if (text.isEmpty() || progressBarRect.IsEmpty())
        return;
    const TStateSaver state(canvas);
    const TqaClipTo clip(canvas, progressBarRect);
    if (vertical)
        canvas->SetFontAngle(270);
    const TColor color = textColor == clDefault || !solid ? ProgressBarTextColor() : textColor;
    // Vertical text is turned by 270 degrees and runs downwards, so it starts at the top right
    // corner of its area and not at the top left.
    const TPoint at{vertical ? textRect.Right : textRect.Left, textRect.Top};
    TCanvas& dc = *canvas->GetCanvas();
    const auto write = [&](TCanvas& target, const TPoint& p, TColor c) {
        target.GetFont()->SetColor(c);
        target.GetBrush()->SetStyle(bsClear);
        target.TextOut(p.X, p.Y, text);
    };
    if (solid) {
        write(dc, at, color);
        return;
    }
    if (ProgressBarTextColorEx(true) == clDefault) {
        // White on black, laid over the bar by exclusive or.
        if (textRect.IsEmpty() || !PictureFits(textRect))
            return;
        TBitmap inverse;
        inverse.SetPixelFormat(pf32bit);
        inverse.SetSize(textRect.Width(), textRect.Height());
        TCanvas& bitmapCanvas = *inverse.GetCanvas();
        bitmapCanvas.GetBrush()->SetColor(clBlack);
        bitmapCanvas.FillRect(Rect(0, 0, textRect.Width(), textRect.Height()));
        bitmapCanvas.GetFont()->Assign(dc.GetFont());
        write(bitmapCanvas, {at.X - textRect.Left, at.Y - textRect.Top}, clWhite);
        // Exclusive or with black changes nothing and with white turns a pixel into its opposite,
        // so just the letters are inverted: white letters over a dark filled part and dark ones
        // over a light background, with no need to know where the part ends.
        dc.BitBlt(textRect.Left, textRect.Top, textRect.Width(), textRect.Height(), bitmapCanvas, 0, 0, SRCINVERT);
        return;
    }
    TRect overChunk;
    // If the text does not touch the filled part, one colour is enough.
    if (!IntersectRect(overChunk, progressChunkRect, textRect) || !PictureFits(overChunk)) {
        write(dc, at, color);
        return;
    }
    TBitmap saved;
    saved.SetPixelFormat(pf32bit);
    saved.SetSize(overChunk.Width(), overChunk.Height());
    // The filled part is saved, the whole text is written in the outer colour, and the saved
    // pixels are put back. That removes the letters there completely, softened edges included,
    // before they are written again in the inner colour under a narrower clip. The clip guard
    // above undoes the narrowing.
    saved.GetCanvas()->CopyRect(Rect(0, 0, overChunk.Width(), overChunk.Height()), dc, overChunk);
    write(dc, at, ProgressBarTextColorEx(false));
    dc.CopyRect(overChunk, *saved.GetCanvas(), Rect(0, 0, overChunk.Width(), overChunk.Height()));
    canvas->IntersectClipRect(overChunk);
    write(dc, at, ProgressBarTextColorEx(true));
}

TRect TqaCustomLookAndFeelPainter::ProgressBarBorderSize(bool)
{
    return Rect(0, 0, 0, 0);
}

TColor TqaCustomLookAndFeelPainter::ProgressBarTextColor()
{
    return ProgressBarTextColorEx(false);
}

TColor TqaCustomLookAndFeelPainter::ProgressBarTextColorEx(bool isFilledArea)
{
    // clDefault for the filled part is a signal to DrawProgressBarText to invert, not a colour to
    // write with.
    return isFilledArea ? clDefault : clWindowText;
}

void FillRectFromViewParams(TqaCanvas* canvas, const TRect& r, const TqaViewParams& params)
{
    // A bitmap takes precedence, and the colour is then not used at all.
    if (params.Bitmap)
        canvas->FillRect(r, params.Bitmap, false);
    else
        canvas->FillRect(r, params.Color);
}

TqaBorders SchedulerNavigationButtonSides(bool isNextButton)
{
    return isNextButton ? TqaBorders{bLeft, bTop, bBottom} : TqaBorders{bTop, bRight, bBottom};
}

// ------------------------------------------------------------ breadcrumb edit

TqaButtonState BreadcrumbButtonState(TqeBreadcrumbEditButtonState state)
{
    switch (state) {
    case qebcbsHot:
        return qabsHot;
    case qebcbsPressed:
        return qabsPressed;
    case qebcbsDisabled:
        return qabsDisabled;
    default:
        return qabsNormal;
    }
}

TRect ScaledOffsets(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The rectangle carries four separate distances and is not an area. Each is scaled to the
    // screen's resolution, so callers give them in unscaled pixels.
    return Rect(ScaleByScreenDpi(left), ScaleByScreenDpi(top), ScaleByScreenDpi(right), ScaleByScreenDpi(bottom));
}

TColor TqaCustomLookAndFeelPainter::BreadcrumbEditBackgroundColor(TqeBreadcrumbEditState)
{
    return clBtnFace;
}

TRect TqaCustomLookAndFeelPainter::BreadcrumbEditBordersSize()
{
    return Rect(1, 1, 1, 1);
}

int32_t TqaCustomLookAndFeelPainter::BreadcrumbEditButtonAreaSeparatorSize()
{
    return 2;
}

TRect TqaCustomLookAndFeelPainter::BreadcrumbEditButtonContentOffsets(bool, bool)
{
    return ScaledOffsets(3, 3, 3, 3);
}

int32_t TqaCustomLookAndFeelPainter::BreadcrumbEditDropDownButtonWidth()
{
    return GetSystemMetrics(SM_CXHSCROLL);
}

bool TqaCustomLookAndFeelPainter::BreadcrumbEditIsFadingSupports()
{
    return false;
}

int32_t TqaCustomLookAndFeelPainter::BreadcrumbEditNodeDelimiterSize()
{
    return ScaleByScreenDpi(16);
}

TColor TqaCustomLookAndFeelPainter::BreadcrumbEditNodeTextColor(TqeBreadcrumbEditButtonState state)
{
    // Hot and pressed nodes keep the normal text colour; disabled is the one state that differs.
    return ButtonSymbolColor(state == qebcbsDisabled ? qabsDisabled : qabsNormal, clDefault);
}

TRect TqaCustomLookAndFeelPainter::BreadcrumbEditNodeTextOffsets()
{
    return ScaledOffsets(4, 4, 4, 4);
}

TSize TqaCustomLookAndFeelPainter::BreadcrumbEditProgressChunkOverlaySize()
{
    return {0, 0};
}

TRect TqaCustomLookAndFeelPainter::BreadcrumbEditProgressChunkPadding()
{
    return Rect(1, 1, 1, 1);
}

void TqaCustomLookAndFeelPainter::DrawBreadcrumbEditBorders(TqaCanvas* canvas, const TRect& r,
                                                            const TqaBorders& borders, TqeBreadcrumbEditState)
{
    canvas->DrawComplexFrame(r, clBtnShadow, clBtnHighlight, borders);
}

void TqaCustomLookAndFeelPainter::DrawBreadcrumbEditButtonAreaSeparator(TqaCanvas*, const TRect&,
                                                                        TqeBreadcrumbEditState)
{
}

void TqaCustomLookAndFeelPainter::DrawBreadcrumbEditButton(TqaCanvas* canvas, const TRect& r,
                                                           TqeBreadcrumbEditButtonState state, bool, bool)
{
    // Normal and disabled buttons are not drawn, so the edit's background shows there and a button
    // appears when it is pointed at or pressed.
    if (state != qebcbsNormal && state != qebcbsDisabled)
        DrawButton(canvas, r, QString(), BreadcrumbButtonState(state), true, clDefault, clDefault, false, false);
}

void TqaCustomLookAndFeelPainter::DrawBreadcrumbEditDropDownButton(TqaCanvas* canvas, const TRect& r,
                                                                   TqeBreadcrumbEditButtonState state,
                                                                   bool isInEditor)
{
    // Inside an editor the drop-down button is drawn in every state, since there it has to look
    // like a button at rest too. Elsewhere it appears and vanishes like the other breadcrumb
    // buttons.
    if (isInEditor)
        DrawButton(canvas, r, QString(), BreadcrumbButtonState(state), true, clDefault, clDefault, false, false);
    else
        DrawBreadcrumbEditButton(canvas, r, state, true, true);
}

void TqaCustomLookAndFeelPainter::DrawBreadcrumbEditDropDownButtonGlyph(TqaCanvas* canvas, const TRect& r,
                                                                        TqeBreadcrumbEditButtonState state, bool)
{
    DrawDropDownArrowGlyph(canvas, ShrunkOnSides(r, qaAllBorders, 2),
                           ButtonSymbolColor(BreadcrumbButtonState(state), clDefault));
}

void TqaCustomLookAndFeelPainter::DrawBreadcrumbEditNode(TqaCanvas* canvas, const TRect& r,
                                                         TqeBreadcrumbEditButtonState state, bool hasDelimiter)
{
    DrawBreadcrumbEditButton(canvas, r, state, false, hasDelimiter);
}

void TqaCustomLookAndFeelPainter::DrawBreadcrumbEditNodeDelimiter(TqaCanvas* canvas, const TRect& r,
                                                                  TqeBreadcrumbEditButtonState state)
{
    DrawBreadcrumbEditButton(canvas, r, state, false, false);
}

void TqaCustomLookAndFeelPainter::DrawBreadcrumbEditNodeDelimiterGlyph(TqaCanvas* canvas, const TRect& r,
                                                                       TqeBreadcrumbEditButtonState state)
{
    DrawArrow(canvas, r, adDown, BreadcrumbEditNodeTextColor(state));
}

void TqaCustomLookAndFeelPainter::DrawBreadcrumbEditNodeMoreButtonGlyph(TqaCanvas* canvas, const TRect& r,
                                                                        TqeBreadcrumbEditButtonState state)
{
    DrawBreadcrumbEditNodeDelimiterGlyph(canvas, r, state);
}

void TqaCustomLookAndFeelPainter::DrawBreadcrumbEditProgressChunk(TqaCanvas* canvas, const TRect& r)
{
    canvas->FillRect(r, TColor(0xAAA8A4));
}

void TqaCustomLookAndFeelPainter::DrawBreadcrumbEditProgressChunkOverlay(TqaCanvas*, const TRect&) {}

// ------------------------------------------------------------ drop-down list box

void TqaCustomLookAndFeelPainter::DrawDropDownListBoxBackground(TqaCanvas* canvas, const TRect& r, bool hasBorders)
{
    if (hasBorders) {
        canvas->DrawComplexFrame(r, cl3DLight, cl3DDkShadow);
        canvas->DrawComplexFrame(ShrunkOnSides(r, qaAllBorders, 1), clBtnHighlight, clBtnShadow);
    }
    // The two frames take one pixel each, so the fill starts two pixels in. Without borders it
    // covers everything.
    canvas->FillRect(hasBorders ? ShrunkOnSides(r, qaAllBorders, 2) : r, clMenu);
}

void TqaCustomLookAndFeelPainter::DrawDropDownListBoxGutterBackground(TqaCanvas*, const TRect&) {}

void TqaCustomLookAndFeelPainter::DrawDropDownListBoxSelection(TqaCanvas* canvas, const TRect& r, const TRect&)
{
    canvas->FillRect(r, clMenuHighlight);
}

void TqaCustomLookAndFeelPainter::DrawDropDownListBoxSeparator(TqaCanvas* canvas, const TRect& r, const TRect&)
{
    if (r.IsEmpty())
        return;
    // An item lower than the line keeps it inside.
    const TqaClipTo clip(canvas, r);
    // The dark and the light line are centred as a pair. In an item 8 high they are rows 3 and 4.
    const int32_t top = (r.Top + r.Bottom - 2) / 2;
    canvas->FillRect(Rect(r.Left, top, r.Right, top + 1), clBtnShadow);
    canvas->FillRect(Rect(r.Left, top + 1, r.Right, top + 2), clBtnHighlight);
}

void DrawDropDownListBoxSeparatorLine(TqaCanvas* canvas, const TRect& r, int32_t left, TColor color)
{
    // Rounded down, also above the canvas's origin.
    const int64_t sum = int64_t(r.Top) + r.Bottom - 1;
    // Division cuts towards zero, so a negative sum is lowered by one first: -3 becomes -4 and
    // gives row -2, where plain division would give -1. The sum is taken in 64 bits so that
    // far-off coordinates cannot overflow.
    const auto row = int32_t((sum - (sum < 0 ? 1 : 0)) / 2);
    TRect line;
    if (IntersectRect(line, Rect(left, row, r.Right, row + 1), r))
        canvas->FillRect(line, color);
}

int32_t TqaCustomLookAndFeelPainter::DropDownListBoxBordersSize()
{
    return 3;
}

TRect TqaCustomLookAndFeelPainter::DropDownListBoxItemImageOffsets()
{
    return ScaledOffsets(5, 3, 5, 3);
}

TColor TqaCustomLookAndFeelPainter::DropDownListBoxItemTextColor(bool selected)
{
    return selected ? clHighlightText : clMenuText;
}

TRect TqaCustomLookAndFeelPainter::DropDownListBoxItemTextOffsets()
{
    return ScaledOffsets(5, 2, 5, 2);
}

int32_t TqaCustomLookAndFeelPainter::DropDownListBoxSeparatorSize()
{
    return ScaleByScreenDpi(8);
}

// ------------------------------------------------------------ bevels

TSize TqaCustomLookAndFeelPainter::GetBevelMinimalShapeSize(TqeBevelShape)
{
    return {2, 2};
}

void TqaCustomLookAndFeelPainter::GetBevelShapeColors(TColor& color1, TColor& color2)
{
    color1 = clBtnShadow;
    color2 = clBtnHighlight;
}

void TqaCustomLookAndFeelPainter::DrawBevelFrame(TqaCanvas* canvas, const TRect& r, TColor color1, TColor color2,
                                                 bool boxStyle)
{
    // Without a second colour one plain frame is drawn. A box is one frame with two tones, and the
    // frame shape is two whole frames a pixel apart, which looks like a groove or a ridge
    // depending on the order of the colours.
    if (color2 == clNone) {
        canvas->FrameRect(r, color1);
    } else if (boxStyle) {
        canvas->DrawComplexFrame(r, color1, color2);
    } else {
        const TRect lower = Rect(r.Left + 1, r.Top + 1, r.Right, r.Bottom);
        canvas->FrameRect(lower, color2);
        canvas->FrameRect(RectOffsetBy(lower, 1, 1, false), color1);
    }
}

void TqaCustomLookAndFeelPainter::DrawBevelLine(TqaCanvas* canvas, const TRect& r, TColor color1, TColor color2,
                                                bool isVertical)
{
    if (color2 == clNone)
        canvas->FillRect(r, color1);
    else
        canvas->DrawComplexFrame(r, color1, color2, isVertical ? TqaBorders{bLeft, bRight} : TqaBorders{bTop, bBottom});
}

void TqaCustomLookAndFeelPainter::DrawBevelShape(TqaCanvas* canvas, const TRect& r, TqeBevelShape shape,
                                                 TqeBevelStyle style)
{
    const TSize s = GetBevelMinimalShapeSize(shape);
    TColor c1 = clNone, c2 = clNone;
    GetBevelShapeColors(c1, c2);
    // Raised and lowered differ in nothing but which colour comes first.
    if (style == qebsRaised)
        std::swap(c1, c2);
    // The drawing helpers test just the second colour for clNone, so a single colour has to stand
    // first. This comes after the swap for the raised style, which may have moved clNone to the
    // front.
    if (c1 == clNone)
        std::swap(c1, c2);
    const int32_t middleX = (r.Left + r.Right - s.cx) / 2, middleY = (r.Top + r.Bottom - s.cy) / 2;
    // A line band wider than the bevel stays inside it.
    const TqaClipTo clip(canvas, r);
    switch (shape) {
    case qebsBox:
    case qebsFrame:
        DrawBevelFrame(canvas, r, c1, c2, shape == qebsBox);
        break;
    case qebsLineTop:
        DrawBevelLine(canvas, Rect(r.Left, r.Top, r.Right, r.Top + s.cy), c1, c2, false);
        break;
    case qebsLineBottom:
        DrawBevelLine(canvas, Rect(r.Left, r.Bottom - s.cy, r.Right, r.Bottom), c1, c2, false);
        break;
    case qebsLineLeft:
        DrawBevelLine(canvas, Rect(r.Left, r.Top, r.Left + s.cx, r.Bottom), c1, c2, true);
        break;
    case qebsLineRight:
        DrawBevelLine(canvas, Rect(r.Right - s.cx, r.Top, r.Right, r.Bottom), c1, c2, true);
        break;
    case qebsLineCenteredHorz:
        // Centred across the width, so the line itself is upright. The shape after it is the other
        // way round, centred in the height and lying flat.
        DrawBevelLine(canvas, Rect(middleX, r.Top, middleX + s.cx, r.Bottom), c1, c2, true);
        break;
    case qebsLineCenteredVert:
        DrawBevelLine(canvas, Rect(r.Left, middleY, r.Right, middleY + s.cy), c1, c2, false);
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------ alert window

TRect TqaCustomLookAndFeelPainter::AlertWindowButtonContentOffsets(TqeAlertWindowButtonKind)
{
    return Rect(3, 3, 3, 3);
}

void TqaCustomLookAndFeelPainter::AlertWindowButtonGlyphSize(TqeAlertWindowButtonKind kind, TSize& size)
{
    // For a custom button size keeps the value the caller passed in, so it has to be set before
    // the call.
    if (kind != awbkCustom)
        size = {10, 10};
}

TRect TqaCustomLookAndFeelPainter::AlertWindowContentOffsets()
{
    return Rect(4, 4, 4, 4);
}

int32_t TqaCustomLookAndFeelPainter::AlertWindowCornerRadius()
{
    return 0;
}

TColor TqaCustomLookAndFeelPainter::AlertWindowNavigationPanelTextColor()
{
    return AlertWindowTextColor();
}

TColor TqaCustomLookAndFeelPainter::AlertWindowTextColor()
{
    return clBtnText;
}

void TqaCustomLookAndFeelPainter::DrawAlertWindowBackground(TqaCanvas* canvas, const TRect& bounds)
{
    canvas->FillRect(bounds, clBtnFace);
    if (bounds.IsEmpty() || !PictureFits(bounds))
        return;
    const int32_t radius = AlertWindowCornerRadius();
    // With the base radius of 0 this is a plain rectangle. It uses the pen and brush that are in
    // the canvas at the time.
    canvas->GetCanvas()->RoundRect(bounds.Left, bounds.Top, bounds.Right, bounds.Bottom, radius, radius);
}

void TqaCustomLookAndFeelPainter::DrawAlertWindowButton(TqaCanvas* canvas, const TRect& bounds,
                                                        TqaButtonState state, TqeAlertWindowButtonKind kind,
                                                        bool down)
{
    // A button held down is shown as pressed whatever its state, a disabled one included, and the
    // glyph's colour and shift follow the state shown. The pin is told about down and changes its
    // shape instead of shifting.
    const TqaButtonState shown = down ? qabsPressed : state;
    DrawButton(canvas, bounds, QString(), shown, true, clDefault, clDefault, false, false);
    const TRect offsets = AlertWindowButtonContentOffsets(kind);
    const TRect glyph = RectInflateBy(bounds, -offsets.Left, -offsets.Top, -offsets.Right, -offsets.Bottom);
    const TColor color = ButtonSymbolColor(shown, clDefault);
    switch (kind) {
    case awbkClose:
        DrawButtonCross(canvas, glyph, color, shown);
        break;
    case awbkPin:
        DrawPin(canvas, glyph, color, down);
        break;
    case awbkDropDown:
        DrawArrow(canvas, glyph, adDown, color);
        break;
    case awbkPrevious:
        DrawArrow(canvas, glyph, adLeft, color);
        break;
    case awbkNext:
        DrawArrow(canvas, glyph, adRight, color);
        break;
    default:
        break;
    }
}

void TqaCustomLookAndFeelPainter::DrawAlertWindowNavigationPanel(TqaCanvas* canvas, const TRect& bounds)
{
    canvas->FrameRect(bounds, clBtnShadow);
}

// Draws a pin from three parts joined in a row, a head, a plate and a needle. The same table
// serves both positions: pinned it stands upright, otherwise it lies with its head to the right,
// and width and height change roles.
void TqaCustomLookAndFeelPainter::DrawPin(TqaCanvas* canvas, const TRect& bounds, TColor color, bool pinned)
{
    if (bounds.IsEmpty() || !PictureFits(bounds))
        return;
    const TqaClipTo clip(canvas, bounds);
    const int32_t width = bounds.Width(), height = bounds.Height();
    struct TPart {
        double KW, KH;
    };
    // The numbers are shares of the width across the pin and of the length along it. In a 10 by 10
    // area the head is 5 across and 5 long, the plate 9 across and 1 long, the needle 1 across and
    // 5 long.
    static constexpr TPart parts[] = {{0.5, 0.5}, {0.9, 0.1}, {0.1, 0.5}};
    // Pinned the parts run down from the top; lying they run left from the right.
    int32_t along = pinned ? bounds.Top : bounds.Right;
    for (size_t i = 0; i < 3; ++i) {
        // The formula gives an odd number, so the three parts share one middle line.
        const int32_t across = 2 * int32_t(std::trunc((pinned ? width : height) * parts[i].KW / 2)) + 1;
        const int32_t length = int32_t(std::lround((pinned ? height : width) * parts[i].KH));
        TRect part;
        if (pinned) {
            const int32_t left = (bounds.Left + bounds.Right - across) / 2;
            part = Rect(left, along, left + across, along + length);
            // The next part starts on the last row of this one and overlaps it by a pixel, so
            // rounding cannot open a gap. In the 10 by 10 example the parts cover rows 0 to 4, row
            // 4 and rows 4 to 8.
            along = part.Bottom - 1;
        } else {
            const int32_t top = (bounds.Top + bounds.Bottom - across) / 2;
            part = Rect(along - length, top, along, top + across);
            along = part.Left + 1;
        }
        if (i > 0) {
            canvas->FillRect(part, color);
            continue;
        }
        // The head: a frame with its far half filled.
        canvas->FrameRect(part, color);
        const TRect inside = ShrunkOnSides(part, qaAllBorders, 1);
        canvas->FillRect(pinned ? Rect((inside.Left + inside.Right) / 2, inside.Top, inside.Right, inside.Bottom)
                                : Rect(inside.Left, (inside.Top + inside.Bottom) / 2, inside.Right, inside.Bottom),
                         color);
    }
}

// ------------------------------------------------------------ gallery

TColor TqaCustomLookAndFeelPainter::GetGalleryItemImageFrameColor()
{
    return clBtnShadow;
}

void TqaCustomLookAndFeelPainter::DrawGalleryBackground(TqaCanvas* canvas, const TRect& bounds)
{
    canvas->FillRect(bounds, TColor(0xFFFFFF));
}

void TqaCustomLookAndFeelPainter::DrawGalleryGroupHeader(TqaCanvas* canvas, const TRect& bounds,
                                                         const TRect& textAreaBounds, const QString& text, TFont* font,
                                                         TColor textColor)
{
    DrawHeader(canvas, bounds, textAreaBounds, {}, qaAllBorders, qabsNormal, taLeftJustify, vaCenter, false, true,
               text, font, textColor, DefaultHeaderColor());
}

void TqaCustomLookAndFeelPainter::DrawGalleryItemSelection(TqaCanvas* canvas, const TRect& r,
                                                           TqeGalleryItemViewState viewState)
{
    static constexpr uint8_t opacity[] = {0, 80, 0, 96, 0, 112, 128, 128, 144, 112};
    // An opacity of 0 means that the state has no selection mark, and nothing is drawn. A state
    // beyond the table is treated the same way, so a new one stays unmarked until it gets an
    // entry.
    const uint8_t alpha = viewState <= gisCheckedDisabled ? opacity[viewState] : 0;
    if (alpha == 0 || r.IsEmpty() || !PictureFits(r))
        return;
    TCanvas& dc = *canvas->GetCanvas();
    TqaBitmap32 under(r.Width(), r.Height());
    const TRect local = under.GetClientRect();
    // The tint is mixed with the pixels already on the canvas, so the item has to be drawn before
    // its selection. They are fetched, blended, framed and put back in one copy.
    under.GetCanvas()->CopyRect(local, dc, r);
    TRGBColors pixels;
    under.GetBitmapColors(pixels);
    const TRGBQuad tint{0x58, 0x28, 0x01, 255}; // 0x582801: blue 58, green 28, red 01
    for (TRGBQuad& pixel : pixels)
        BlendQuadPixel(tint, pixel, alpha);
    under.SetBitmapColors(pixels);
    under.GetCanvas()->GetBrush()->SetColor(TColor(0xBD8753));
    under.GetCanvas()->FrameRect(local);
    dc.CopyRect(r, *under.GetCanvas(), local);
}

void TqaCustomLookAndFeelPainter::DrawGalleryItemImageFrame(TqaCanvas* canvas, const TRect& r)
{
    canvas->FrameRect(r, GetGalleryItemImageFrameColor());
}

TColor TqaCustomLookAndFeelPainter::GetColorGalleryGlyphFrameColor()
{
    return TColor(0xE2E4E6);
}

// ------------------------------------------------------------ pop-up panel

int32_t TqaCustomLookAndFeelPainter::PopupPanelSize()
{
    // The panel must hold the largest of the scroll bar, the grip and the close button with their
    // margins. With the base close button of 15 it is at least 21 high.
    return std::max({GetSystemMetrics(SM_CYHSCROLL) + 3, SizeGripSize().cy + 4, SmallCloseButtonSize().cy + 6});
}

// Splits a window's rectangle into a client area and a panel at the top or bottom, depending on
// the corner. clientRect goes in as the whole window and comes out as what is left for the
// content; the other three rectangles are results alone. The grip sits in the given corner and the
// close button at the other end.
void TqaCustomLookAndFeelPainter::CalculatePopupPanelClientRect(TRect& clientRect, TRect& panelRect,
                                                                TRect& gripRect, TRect& closeButtonRect,
                                                                TqeCorner corner, const TRect& borders,
                                                                const TRect& panelBorders, int32_t panelHeight,
                                                                bool showCloseButton, bool showGripSize)
{
    if (panelHeight == 0)
        panelHeight = PopupPanelSize();
    clientRect = RectInflateBy(clientRect, -borders.Left, -borders.Top, -borders.Right, -borders.Bottom);
    panelRect = clientRect;
    const bool top = corner == coTopLeft || corner == coTopRight;
    const bool right = corner == coTopRight || corner == coBottomRight;
    if (top) {
        // For a window of 100 by 200 with borders of 1, a bottom corner and a panel of 20, the
        // panel covers rows 179 to 199 and the client area ends at 179. The two share that
        // boundary and do not overlap.
        panelRect.Bottom = panelRect.Top + panelHeight;
        clientRect.Top = panelRect.Bottom;
    } else {
        panelRect.Top = panelRect.Bottom - panelHeight;
        clientRect.Bottom = panelRect.Top;
    }
    // A part that is not wanted gets an empty rectangle, so old values of the caller do not
    // survive.
    gripRect = TRect();
    if (showGripSize) {
        const TSize grip = SizeGripSize();
        // The grip keeps two pixels from the panel's edges. With the panel's right edge at 99 and
        // a grip 17 wide it starts at column 80.
        const int32_t x = right ? panelRect.Right - 2 - grip.cx : panelRect.Left + 2;
        const int32_t y = top ? panelRect.Top + 2 : panelRect.Bottom - 2 - grip.cy;
        gripRect = Bounds(x, y, grip.cx, grip.cy);
    }
    closeButtonRect = TRect();
    if (showCloseButton) {
        const TRect inner = RectInflateBy(panelRect, -panelBorders.Left, -panelBorders.Top, -panelBorders.Right,
                                          -panelBorders.Bottom);
        // The button is centred in a square as wide as the panel is high inside its borders, which
        // puts equal room beside it and above it.
        const int32_t side = inner.Height();
        const TRect square = right ? Rect(inner.Left, inner.Top, inner.Left + side, inner.Bottom)
                                   : Rect(inner.Right - side, inner.Top, inner.Right, inner.Bottom);
        const TSize button = SmallCloseButtonSize();
        closeButtonRect = RectCentered(square, button.cx, button.cy);
    }
}

void TqaCustomLookAndFeelPainter::DrawPopupNCPanel(TWinControl* window, bool mouseAboveCloseButton,
                                                   bool closeButtonIsTracking, TqeCorner corner,
                                                   const TRect& closeButtonRect, const TRect& gripRect,
                                                   TColor borderColor)
{
    TWindowCanvas dc(window);
    TqaPaintCanvas* canvas = qaPaintCanvas();
    // The paint canvas is shared, so the painting has to be ended on every way out. That is why
    // the handler below ends it before it throws the exception on.
    canvas->BeginPaint(&dc);
    try {
        const TRect& margins = window->GetNCMargins();
        // Everything here is measured from the window's top left corner: the client area starts at
        // the left and top margins, and the margins on the other sides complete the window's size.
        const TRect client = Bounds(margins.Left, margins.Top, window->GetClientWidth(), window->GetClientHeight());
        const TRect bounds = Rect(0, 0, client.Right + margins.Right, client.Bottom + margins.Bottom);
        const int32_t border = margins.Left;
        // The band is what lies between the border and the client area on the panel's side. The
        // left margin is taken as the border width for all four sides.
        TRect band = RectInflateBy(bounds, -border, -border, -border, -border);
        const bool top = corner == coTopLeft || corner == coTopRight;
        if (top)
            band.Bottom = client.Top;
        else
            band.Top = client.Bottom;
        const TPoint origin = window->GetClientOrigin();
        // The grip and close button rectangles come in screen coordinates. With a left margin of 1
        // and the client area at screen column 101, dx is -100, and a grip at 180 lands on window
        // column 80.
        const int32_t dx = margins.Left - origin.X, dy = margins.Top - origin.Y;
        canvas->FrameRect(bounds, borderColor, border);
        TqaButtonState closeState = qabsNormal;
        // The button looks pressed when the mouse is over it and it is being tracked. With one of
        // the two it looks hot, so a button dragged off is released in looks but still marked.
        if (mouseAboveCloseButton && closeButtonIsTracking)
            closeState = qabsPressed;
        else if (mouseAboveCloseButton || closeButtonIsTracking)
            closeState = qabsHot;
        DrawPopupPanelBand(canvas, band, RectOffsetBy(gripRect, dx, dy, true),
                           RectOffsetBy(closeButtonRect, dx, dy, true), corner, closeState,
                           top ? Rect(0, 0, 0, 1) : Rect(0, 1, 0, 0), borderColor, true, true);
    } catch (...) {
        canvas->EndPaint();
        throw;
    }
    canvas->EndPaint();
}

// Paints the panel from its details to its background. A finished part leaves the clip, so the
// final fill cannot cover it and no pixel is painted twice on the screen. The grip and close
// button are switched by flags, and an unused one simply stays part of the background.
void TqaCustomLookAndFeelPainter::DrawPopupPanelBand(TqaCanvas* canvas, const TRect& bounds, const TRect& gripRect,
                                                     const TRect& closeButtonRect, TqeCorner gripCorner,
                                                     TqaButtonState closeButtonState, const TRect& borders,
                                                     TColor borderColor, bool showGripSize, bool showCloseButton)
{
    const TRect face = RectInflateBy(bounds, -borders.Left, -borders.Top, -borders.Right, -borders.Bottom);
    {
        const TqaClipTo clip(canvas, bounds);
        // With the face cut out, filling the full bounds colours just the border strips. The inner
        // block ends here so that the guard restores the clip and the face can be painted again.
        canvas->ExcludeClipRect(face);
        canvas->FillRect(bounds, borderColor);
    }
    if (showGripSize && PictureFits(gripRect)) {
        TBitmap grip(gripRect.Width(), gripRect.Height());
        grip.SetPixelFormat(pf32bit);
        TqaCanvas gripCanvas(grip.GetCanvas());
        const TRect local = Rect(0, 0, gripRect.Width(), gripRect.Height());
        // DrawSizeGrip is called with clNone and takes over what lies under it, so the bitmap
        // first gets the window's background. The result is a grip on the right ground, copied in
        // one step.
        DrawWindowContent(&gripCanvas, local);
        DrawSizeGrip(&gripCanvas, local, clNone, gripCorner);
        canvas->GetCanvas()->CopyRect(gripRect, *grip.GetCanvas(), local);
        canvas->ExcludeClipRect(gripRect);
    }
    if (showCloseButton) {
        DrawWindowContent(canvas, closeButtonRect);
        DrawSmallCloseButton(canvas, closeButtonRect, closeButtonState);
        canvas->ExcludeClipRect(closeButtonRect);
    }
    DrawWindowContent(canvas, face);
    // The whole band stays out of the clip after the return, so whatever the caller paints next
    // leaves it alone.
    canvas->ExcludeClipRect(bounds);
}
