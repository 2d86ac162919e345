/*
 * Paints controls in two styles: one builds its frames mostly from a light and a shadow colour,
 * the other mostly from single-colour lines that change with the button state. Both build on a
 * common base painter and call its version where they adjust only part of an answer. Scroll bar
 * parts of both styles go through one shared function, which calls back into the painter it is
 * given for the button face and the arrow. The methods keep no state between calls, so the result
 * depends on the arguments and the current system colours. Size methods and drawing methods
 * describe the same frames and have to be changed together.
 */
#include "lookandfeel/qaFlatLookAndFeelPainters.h"

#include "lookandfeel/qaGeometry.h"
#include "lookandfeel/qaStandardLookAndFeelPainter.h"

VELMIRA_CLASS_INFO(TqaFlatLookAndFeelPainter, table) {}
VELMIRA_CLASS_INFO(TqaUltraFlatLookAndFeelPainter, table) {}

namespace {

// Moves every side inwards by the same amount: a 20 by 20 rectangle with by = 3 becomes 14 by 14.
// A rectangle too small for the inset comes out empty, so callers that need a usable area must
// check for that.
TRect Inside(const TRect& r, int32_t by = 1)
{
    return RectInflateBy(r, -by, -by, -by, -by);
}

} // namespace

// Shared by both painters. The button face comes from the painter passed in, so each style keeps
// its own look while the choice of parts stays in one place. An empty rectangle draws nothing, and
// a disabled bar shows no thumb.
void DrawFlatScrollBarPart(TqaCustomLookAndFeelPainter* painter, TqaCanvas* canvas, bool horizontal, TRect r,
                           TqaScrollBarPart part, TqaButtonState state, bool shrinkButton)
{
    if (r.IsEmpty() || (part == sbpThumbnail && state == qabsDisabled))
        return;
    switch (part) {
    case sbpPageUp:
    case sbpPageDown:
        DrawScrollBarPageArea(canvas, r, state);
        break;
    case sbpThumbnail:
    case sbpLineUp:
    case sbpLineDown:
        painter->DrawButton(canvas, r, QString(), state);
        // The face is already drawn, and r is a copy, so shrinking it here affects only the arrow
        // below. The border size is asked for the normal state whatever the real state is, which
        // keeps the arrow area constant: with a border of 1, a 17 by 17 button leaves 15 by 15.
        if (shrinkButton)
            r = Inside(r, painter->ButtonBorderSize(qabsNormal));
        // The thumb has no arrow; for the two line buttons the direction follows from the bar's
        // orientation and the part.
        if (part != sbpThumbnail)
            painter->DrawScrollBarArrow(
                canvas, r, state, TqaCustomLookAndFeelPainter::ScrollBarPartArrowDirection(horizontal, part));
        break;
    // Other parts have no picture of their own and are left undrawn.
    default:
        break;
    }
}

// ------------------------------------------------------------ Flat

QString TqaFlatLookAndFeelPainter::LookAndFeelName()
{
    return QStringLiteral("Flat");
}

TqaLookAndFeelStyle TqaFlatLookAndFeelPainter::LookAndFeelStyle()
{
    return lfsFlat;
}

int32_t TqaFlatLookAndFeelPainter::BorderSize()
{
    return 1;
}

int32_t TqaFlatLookAndFeelPainter::SeparatorSize()
{
    return 2;
}

void TqaFlatLookAndFeelPainter::DrawBorder(TqaCanvas* canvas, const TRect& r)
{
    canvas->DrawEdge(r, true, true);
}

// Has to agree with DrawButtonBorder, which draws two nested one-pixel frames for the default
// state and one for the others.
int32_t TqaFlatLookAndFeelPainter::ButtonBorderSize(TqaButtonState state)
{
    return state == qabsDefault ? 2 : 1;
}

int32_t TqaFlatLookAndFeelPainter::ButtonTextOffset()
{
    return 1;
}

int32_t TqaFlatLookAndFeelPainter::ButtonTextShift()
{
    return 1;
}

// Pressed swaps the light and shadow colours, which turns the raised bevel into a sunken one. The
// default state puts a black frame outside and moves the bevel in by one pixel, giving the width
// of 2 that ButtonBorderSize reports. Hot and disabled share the plain raised bevel.
void TqaFlatLookAndFeelPainter::DrawButtonBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state)
{
    if (state == qabsPressed) {
        canvas->DrawComplexFrame(r, clBtnShadow, clBtnHighlight);
    } else if (state == qabsDefault) {
        canvas->FrameRect(r, clBlack);
        canvas->DrawComplexFrame(Inside(r), clBtnHighlight, clBtnShadow);
    } else {
        canvas->DrawComplexFrame(r, clBtnHighlight, clBtnShadow);
    }
}

void TqaFlatLookAndFeelPainter::DrawExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                                                 TColor color)
{
    DrawButton(canvas, r, QString(), qabsNormal, true, color);
    // The sign gets the area inside the one-pixel border, so it cannot touch the bevel.
    DrawPlusMinusSign(canvas, Inside(r), clBtnText, expanded);
    // Takes the button out of the clip region, so what is painted next on this canvas cannot cover
    // it. This has to come last, because excluding the area earlier would clip the button itself.
    canvas->ExcludeClipRect(r);
}

int32_t TqaFlatLookAndFeelPainter::ExpandButtonSize()
{
    return 11;
}

bool TqaFlatLookAndFeelPainter::IsButtonHotTrack()
{
    return false;
}

void TqaFlatLookAndFeelPainter::DrawCheckBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state)
{
    canvas->DrawEdge(r, true, true);
    // The state shows only in this inner ring; the outer edge is the same for every state.
    canvas->FrameRect(Inside(r), CheckButtonColor(state));
}

void TqaFlatLookAndFeelPainter::DrawScrollBarPart(TqaCanvas* canvas, bool horizontal, TRect r,
                                                  TqaScrollBarPart part, TqaButtonState state)
{
    // Hot is turned into normal because this style does not track the pointer (IsButtonHotTrack is
    // false). The final true keeps the arrow inside the button's bevel.
    DrawFlatScrollBarPart(this, canvas, horizontal, r, part, state == qabsHot ? qabsNormal : state, true);
}

void TqaFlatLookAndFeelPainter::DrawFilterDropDownButton(TqaCanvas* canvas, const TRect& r,
                                                         TqaButtonState state, bool isFilterActive)
{
    DrawClassicFilterDropDownButton(this, canvas, r, state, isFilterActive);
}

void TqaFlatLookAndFeelPainter::DrawTabBorder(TqaCanvas* canvas, const TRect& r, TqaBorder border,
                                              const TqaBorders& borders, bool vertical)
{
    DrawClassicTabBorder(canvas, r, border, borders, vertical, TabBorderSize(vertical));
}

void TqaFlatLookAndFeelPainter::DrawTabsRoot(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders,
                                             bool)
{
    canvas->DrawEdge(r, false, false, borders);
}

int32_t TqaFlatLookAndFeelPainter::TabBorderSize(bool)
{
    return 1;
}

TColor TqaFlatLookAndFeelPainter::GetSplitterOuterColor(bool highlighted)
{
    // Only the highlighted colour is replaced; the ordinary one stays with the base painter.
    return highlighted ? cl3DDkShadow : TqaCustomLookAndFeelPainter::GetSplitterOuterColor(highlighted);
}

// ------------------------------------------------------------ UltraFlat

QString TqaUltraFlatLookAndFeelPainter::LookAndFeelName()
{
    return QStringLiteral("UltraFlat");
}

TqaLookAndFeelStyle TqaUltraFlatLookAndFeelPainter::LookAndFeelStyle()
{
    return lfsUltraFlat;
}

TColor TqaUltraFlatLookAndFeelPainter::DefaultSchedulerBorderColor()
{
    return clBtnShadow;
}

int32_t TqaUltraFlatLookAndFeelPainter::BorderSize()
{
    return 1;
}

void TqaUltraFlatLookAndFeelPainter::DrawBorder(TqaCanvas* canvas, const TRect& r)
{
    canvas->FrameRect(r, clBtnShadow);
}

// Fills the whole rectangle and ignores the flag, so the caller's rectangle alone decides how
// thick the separator is.
void TqaUltraFlatLookAndFeelPainter::DoDrawSeparator(TqaCanvas* canvas, const TRect& r, bool)
{
    canvas->FillRect(r, clBtnShadow);
}

// Must match the frames in DrawButtonBorder: two nested ones for the default state, one otherwise.
int32_t TqaUltraFlatLookAndFeelPainter::ButtonBorderSize(TqaButtonState state)
{
    return state == qabsDefault ? 2 : 1;
}

// The source of this style's state colours. The filter button, header sections, navigator buttons
// and breadcrumb faces all take their fill from here, so a change shows in all of them. Only hot
// and pressed are special; the other states use the base colour.
TColor TqaUltraFlatLookAndFeelPainter::ButtonColor(TqaButtonState state)
{
    switch (state) {
    case qabsHot:
        return WindowHighlightMixColor();
    case qabsPressed:
        return ButtonHighlightMixColor();
    default:
        return TqaCustomLookAndFeelPainter::ButtonColor(state);
    }
}

// Insets the focus frame by 3 pixels per side, but falls back to the full rectangle when nothing
// would be left. A button 20 wide gets a frame 14 wide; one 6 wide would shrink to 0, so r is
// returned unchanged.
TRect TqaUltraFlatLookAndFeelPainter::ButtonFocusRect(TqaCanvas*, const TRect& r)
{
    const TRect result = Inside(r, 3);
    return result.IsEmpty() ? r : result;
}

// Pressed buttons have a highlight-mixed face, so the symbol switches to the highlight text
// colour, and defaultColor is ignored in that state.
TColor TqaUltraFlatLookAndFeelPainter::ButtonSymbolColor(TqaButtonState state, TColor defaultColor)
{
    return state == qabsPressed ? clHighlightText
                                : TqaCustomLookAndFeelPainter::ButtonSymbolColor(state, defaultColor);
}

// Answers normal for every state, so a symbol chosen by this answer looks the same on hot, pressed
// and disabled buttons; any difference comes from ButtonSymbolColor.
TqaButtonState TqaUltraFlatLookAndFeelPainter::ButtonSymbolState(TqaButtonState)
{
    return qabsNormal;
}

int32_t TqaUltraFlatLookAndFeelPainter::ButtonTextOffset()
{
    return 2;
}

int32_t TqaUltraFlatLookAndFeelPainter::ButtonTextShift()
{
    return 0;
}

void TqaUltraFlatLookAndFeelPainter::DrawButtonBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state)
{
    switch (state) {
    case qabsDefault:
        canvas->FrameRect(r, clWindowFrame);
        canvas->FrameRect(Inside(r), clWindowFrame);
        break;
    case qabsNormal:
        canvas->FrameRect(r, clBtnText);
        break;
    case qabsDisabled:
        canvas->FrameRect(r, clBtnShadow);
        break;
    // Hot and pressed end up here and share the highlight frame; they are told apart by
    // ButtonColor.
    default:
        canvas->FrameRect(r, clHighlight);
        break;
    }
}

// Paints frame and face directly instead of going through DrawButton, so the button has one fixed
// look with no state colours. A colour of clDefault stands for the normal button face.
void TqaUltraFlatLookAndFeelPainter::DrawExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                                                      TColor color)
{
    canvas->FrameRect(r, clBtnShadow);
    canvas->FillRect(Inside(r), color == clDefault ? clBtnFace : color);
    DrawPlusMinusSign(canvas, r, clBtnText, expanded);
    // Done last, so that the button is complete before its area is closed to later painting on
    // this canvas.
    canvas->ExcludeClipRect(r);
}

// An odd size leaves a true centre line for the sign, with 5 pixels on either side of it.
int32_t TqaUltraFlatLookAndFeelPainter::ExpandButtonSize()
{
    return 11;
}

bool TqaUltraFlatLookAndFeelPainter::IsButtonHotTrack()
{
    return true;
}

void TqaUltraFlatLookAndFeelPainter::DrawCheckBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state)
{
    canvas->FrameRect(r, clBtnText);
    // The inner ring carries the state colour; the outer one stays constant.
    canvas->FrameRect(Inside(r), CheckButtonColor(state));
}

// Hot and pressed use the same mixed colours as ButtonColor, so radio buttons and push buttons
// react alike. Normal shows the window colour, and the remaining states, disabled among them, the
// button face.
TColor TqaUltraFlatLookAndFeelPainter::RadioButtonBodyColor(TqaButtonState state)
{
    switch (state) {
    case qabsNormal:
        return clWindow;
    case qabsHot:
        return WindowHighlightMixColor();
    case qabsPressed:
        return ButtonHighlightMixColor();
    default:
        return clBtnFace;
    }
}

TPoint TqaUltraFlatLookAndFeelPainter::FilterCloseButtonSize()
{
    TPoint size = TqaCustomLookAndFeelPainter::FilterCloseButtonSize();
    // One pixel taller than the base size; the width is kept.
    ++size.Y;
    return size;
}

// Passes the state on unchanged, since this style does track the pointer, and leaves the arrow the
// full button rectangle because no bevel needs to be avoided.
void TqaUltraFlatLookAndFeelPainter::DrawScrollBarPart(TqaCanvas* canvas, bool horizontal, TRect r,
                                                       TqaScrollBarPart part, TqaButtonState state)
{
    DrawFlatScrollBarPart(this, canvas, horizontal, r, part, state, false);
}

TColor TqaUltraFlatLookAndFeelPainter::GetButtonFrameColor(TqaButtonState state)
{
    return state == qabsNormal ? clBtnShadow : clHighlight;
}

TColor TqaUltraFlatLookAndFeelPainter::TabBorderColor()
{
    return clBtnShadow;
}

TColor TqaUltraFlatLookAndFeelPainter::TabDarkBorderColor()
{
    return clBtnText;
}

TColor TqaUltraFlatLookAndFeelPainter::BorderHighlightColor()
{
    return clHighlight;
}

// Nests frame, face and arrow from the outside in, so the arrow is painted over a finished face.
// An active filter always gives a blue arrow, even while the button is pressed; otherwise the
// arrow follows ButtonSymbolColor.
void TqaUltraFlatLookAndFeelPainter::DrawFilterDropDownButton(TqaCanvas* canvas, const TRect& r,
                                                              TqaButtonState state, bool isFilterActive)
{
    if (r.IsEmpty())
        return;
    canvas->FrameRect(r, GetButtonFrameColor(state));
    const TRect inside = Inside(r);
    canvas->FillRect(inside, ButtonColor(state));
    DrawDropDownArrowGlyph(canvas, inside, isFilterActive ? clBlue : ButtonSymbolColor(state));
}

// Draws one side of a tab per call, as a filled strip. The trailing side gets the dark colour: the
// bottom for vertical tabs, the right for horizontal ones. All other sides use the lighter border
// colour.
void TqaUltraFlatLookAndFeelPainter::DrawTabBorder(TqaCanvas* canvas, const TRect& r, TqaBorder border,
                                                   const TqaBorders&, bool vertical)
{
    if (r.IsEmpty())
        return;
    const int32_t size = TabBorderSize(vertical);
    const bool dark = vertical ? border == bBottom : border == bRight;
    TRect strip = TabSideStrip(r, border, size);
    // For horizontal tabs the right strip stops short of the bottom by the border size, so with a
    // size of 1 a strip ending at 20 ends at 19 and the corner pixel stays free.
    if (!vertical && border == bRight)
        strip.Bottom -= size;
    canvas->FillRect(strip, dark ? TabDarkBorderColor() : TabBorderColor());
}

void TqaUltraFlatLookAndFeelPainter::DrawTabsRoot(TqaCanvas* canvas, const TRect& r,
                                                  const TqaBorders& borders, bool vertical)
{
    canvas->FrameRect(r, TabBorderColor(), TabBorderSize(vertical), borders);
}

int32_t TqaUltraFlatLookAndFeelPainter::TabBorderSize(bool)
{
    return 1;
}

TColor TqaUltraFlatLookAndFeelPainter::GetSplitterOuterColor(bool highlighted)
{
    return highlighted ? clHighlight : TqaCustomLookAndFeelPainter::GetSplitterOuterColor(highlighted);
}

// Only the thickness is forced to 1 pixel: cy for a horizontal splitter, cx for a vertical one.
// The length along the splitter stays as the base painter gives it.
TSize TqaUltraFlatLookAndFeelPainter::GetSplitterSize(bool horizontal)
{
    TSize size = TqaCustomLookAndFeelPainter::GetSplitterSize(horizontal);
    (horizontal ? size.cy : size.cx) = 1;
    return size;
}

// ------------------------------------------------------------ Flat: headers and footers

void TqaFlatLookAndFeelPainter::DrawHeaderBorder(TqaCanvas* canvas, const TRect& r, const TqaNeighbors& neighbors,
                                                 const TqaBorders&)
{
    DrawClassicHeaderBorder(canvas, r, neighbors);
}

void TqaFlatLookAndFeelPainter::DrawHeaderControlSectionBorder(TqaCanvas* canvas, const TRect& r,
                                                               const TqaBorders& borders, TqaButtonState state)
{
    // Pressed swaps light and shadow, as in DrawButtonBorder, but only on the sides listed in
    // borders.
    const bool pressed = state == qabsPressed;
    canvas->DrawComplexFrame(r, pressed ? clBtnShadow : clBtnHighlight, pressed ? clBtnHighlight : clBtnShadow,
                             borders);
}

void TqaFlatLookAndFeelPainter::DrawSortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting)
{
    DrawSortingArrow(canvas, r, clBtnHighlight, clBtnShadow, ascendingSorting);
}

void TqaFlatLookAndFeelPainter::DrawSummarySortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting)
{
    DrawSummarySortingArrow(canvas, r, clBtnHighlight, clBtnShadow, ascendingSorting);
}

int32_t TqaFlatLookAndFeelPainter::HeaderBorderSize()
{
    return 1;
}

TPoint TqaFlatLookAndFeelPainter::SortingMarkSize()
{
    return {8, 7};
}

// One pixel taller than the plain sorting mark, 8 against 7, at the same width.
TPoint TqaFlatLookAndFeelPainter::SummarySortingMarkSize()
{
    return {8, 8};
}

int32_t TqaFlatLookAndFeelPainter::FooterBorderSize()
{
    return 1;
}

int32_t TqaFlatLookAndFeelPainter::FooterCellBorderSize()
{
    return 1;
}

int32_t TqaFlatLookAndFeelPainter::FooterCellOffset()
{
    return 1;
}

void TqaFlatLookAndFeelPainter::DrawFooterBorder(TqaCanvas* canvas, const TRect& r)
{
    canvas->DrawEdge(r, false, false);
}

void TqaFlatLookAndFeelPainter::DrawFooterCellBorder(TqaCanvas* canvas, const TRect& r)
{
    canvas->DrawEdge(r, true, true);
}

// ------------------------------------------------------------ UltraFlat: headers and footers

void TqaUltraFlatLookAndFeelPainter::DrawHeaderControlSectionBorder(TqaCanvas* canvas, const TRect& r,
                                                                    const TqaBorders& borders,
                                                                    TqaButtonState state)
{
    canvas->FrameRect(r, state == qabsDisabled ? clBtnShadow : clBlack, 1, borders);
}

// Forwards everything to the base painter except the background colour. The test relies on the
// declared order of the button states: those placed after normal take ButtonColor, while normal
// and those before it keep the caller's colour. Reordering the enumeration would change which
// sections are tinted.
void TqaUltraFlatLookAndFeelPainter::DrawHeaderControlSectionContent(
    TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds, TqaButtonState state,
    TAlignment alignmentHorz, TqaAlignmentVert alignmentVert, bool multiLine, bool showEndEllipsis,
    const QString& text, TFont* font, TColor textColor, TColor bkColor)
{
    TqaCustomLookAndFeelPainter::DrawHeaderControlSectionContent(
        canvas, bounds, textAreaBounds, state, alignmentHorz, alignmentVert, multiLine, showEndEllipsis, text, font,
        textColor, state > qabsNormal ? ButtonColor(state) : bkColor);
}

void TqaUltraFlatLookAndFeelPainter::DrawHeaderBorder(TqaCanvas* canvas, const TRect& r, const TqaNeighbors&,
                                                      const TqaBorders& borders)
{
    // Right and bottom lines are always drawn; left and top only when the caller asks for them.
    // Together with HeaderBorders this makes adjoining headers share one line instead of showing a
    // double one.
    TqaBorders sides{bRight, bBottom};
    for (TqaBorder side : {bLeft, bTop})
        if (borders.Contains(side))
            sides.Include(side);
    canvas->FrameRect(r, clBtnText, 1, sides);
}

void TqaUltraFlatLookAndFeelPainter::DrawHeaderEx(TqaCanvas* canvas, const TRect& bounds,
                                                  const TRect& textAreaBounds, const TqaNeighbors& neighbors,
                                                  const TqaBorders& borders, TqaButtonState state,
                                                  TAlignment alignmentHorz, TqaAlignmentVert alignmentVert,
                                                  bool multiLine, bool showEndEllipsis, const QString& text,
                                                  TFont* font, TColor textColor, TColor bkColor,
                                                  const TqaDrawBackgroundEvent& onDrawBackground)
{
    // Text area and border are both moved in by one pixel, while the content keeps the full
    // bounds.
    DrawCellContent(canvas, bounds, Inside(textAreaBounds), state, alignmentHorz, alignmentVert, multiLine,
                    showEndEllipsis, text, font, textColor, bkColor, onDrawBackground);
    // Drawn after the content, so the lines stay on top of whatever was painted there.
    DrawHeaderBorder(canvas, Inside(bounds), neighbors, borders);
}

// Passing the same colour twice gives an arrow with an even outline, without the light and shadow
// sides of the other style.
void TqaUltraFlatLookAndFeelPainter::DrawSortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting)
{
    DrawSortingArrow(canvas, r, clBtnShadow, clBtnShadow, ascendingSorting);
}

void TqaUltraFlatLookAndFeelPainter::DrawSummarySortingMark(TqaCanvas* canvas, const TRect& r,
                                                            bool ascendingSorting)
{
    DrawSummarySortingArrow(canvas, r, clBtnShadow, clBtnShadow, ascendingSorting);
}

// Starts from the base set and drops the left or top side where a neighbour lies, because that
// neighbour already draws its own right or bottom line there. The second of two headers side by
// side therefore loses its left border.
TqaBorders TqaUltraFlatLookAndFeelPainter::HeaderBorders(const TqaNeighbors& neighbors)
{
    TqaBorders borders = TqaCustomLookAndFeelPainter::HeaderBorders(neighbors);
    if (neighbors.Contains(nLeft))
        borders.Exclude(bLeft);
    if (neighbors.Contains(nTop))
        borders.Exclude(bTop);
    return borders;
}

int32_t TqaUltraFlatLookAndFeelPainter::HeaderBorderSize()
{
    return 1;
}

TPoint TqaUltraFlatLookAndFeelPainter::SortingMarkSize()
{
    return {7, 8};
}

// As in the other style, one pixel taller than the plain mark: 9 against 8.
TPoint TqaUltraFlatLookAndFeelPainter::SummarySortingMarkSize()
{
    return {7, 9};
}

// Must name the same sides that DrawFooterBorder paints, or the reported and the visible borders
// will differ.
TqaBorders TqaUltraFlatLookAndFeelPainter::FooterBorders()
{
    return {bRight, bBottom};
}

void TqaUltraFlatLookAndFeelPainter::DrawFooterBorder(TqaCanvas* canvas, const TRect& r)
{
    DrawFooterBorderEx(canvas, r, {bRight, bBottom});
}

// Colour and thickness both come from the footer separator methods, so the border follows any
// change made to those.
void TqaUltraFlatLookAndFeelPainter::DrawFooterBorderEx(TqaCanvas* canvas, const TRect& r,
                                                        const TqaBorders& borders)
{
    canvas->FrameRect(r, FooterSeparatorColor(), FooterSeparatorSize(), borders);
}

void TqaUltraFlatLookAndFeelPainter::DrawFooterCellBorder(TqaCanvas* canvas, const TRect& r)
{
    canvas->FrameRect(r, FooterSeparatorColor());
}

int32_t TqaUltraFlatLookAndFeelPainter::FooterBorderSize()
{
    return 1;
}

int32_t TqaUltraFlatLookAndFeelPainter::FooterCellBorderSize()
{
    return 1;
}

int32_t TqaUltraFlatLookAndFeelPainter::FooterCellOffset()
{
    return 2;
}

// ------------------------------------------------------------ group boxes, track bars, print preview

void TqaFlatLookAndFeelPainter::DrawGroupBoxFrame(TqaCanvas* canvas, const TRect& r, bool,
                                                  TqaGroupBoxCaptionPosition, const TqaBorders& borders)
{
    // A shadow frame with a highlight frame one pixel inside it reads as an engraved line. The
    // enabled flag and the caption position have no influence.
    canvas->FrameRect(r, clBtnShadow, 1, borders);
    canvas->FrameRect(Inside(r), clBtnHighlight, 1, borders);
}

void TqaFlatLookAndFeelPainter::DrawTrackBarTrackBounds(TqaCanvas* canvas, const TRect& r)
{
    // The shadow colour comes first here, so the track looks sunken, the reverse of the raised
    // thumb below. The second ring, one pixel in, uses the face colour on all sides.
    canvas->DrawComplexFrame(r, clBtnShadow, clBtnHighlight);
    canvas->DrawComplexFrame(Inside(r), clBtnFace, clBtnFace);
}

void TqaFlatLookAndFeelPainter::DrawTrackBarThumbBorderUpDown(TqaCanvas* canvas,
                                                              const std::vector<TPoint>& lightPolyLine,
                                                              const std::vector<TPoint>&,
                                                              const std::vector<TPoint>& darkPolyLine)
{
    // Only the first and last lines are used; the middle one is ignored, so the thumb has a single
    // light edge and a single dark edge.
    DrawColoredPolyline(canvas, lightPolyLine, clBtnHighlight);
    DrawColoredPolyline(canvas, darkPolyLine, clBtnShadow);
}

void TqaFlatLookAndFeelPainter::DrawTrackBarThumbBorderBoth(TqaCanvas* canvas, const TRect& r)
{
    canvas->DrawComplexFrame(r, clBtnHighlight, clBtnShadow);
}

void TqaUltraFlatLookAndFeelPainter::DrawGroupBoxFrame(TqaCanvas* canvas, const TRect& r, bool enabled,
                                                       TqaGroupBoxCaptionPosition, const TqaBorders& borders)
{
    // The enabled flag selects the line colour, and there is only one frame, not an engraved pair.
    canvas->FrameRect(r, enabled ? clHighlight : clBtnShadow, 1, borders);
}

void TqaUltraFlatLookAndFeelPainter::DrawTrackBarTrackBounds(TqaCanvas* canvas, const TRect& r)
{
    canvas->FrameRect(r, clWindowText);
}

void TqaUltraFlatLookAndFeelPainter::DrawTrackBarThumbBorderUpDown(TqaCanvas* canvas,
                                                                   const std::vector<TPoint>& lightPolyLine,
                                                                   const std::vector<TPoint>&,
                                                                   const std::vector<TPoint>& darkPolyLine)
{
    // Both lines take the same colour, so the thumb gets an even outline without a bevel.
    DrawColoredPolyline(canvas, lightPolyLine, clWindowText);
    DrawColoredPolyline(canvas, darkPolyLine, clWindowText);
}

void TqaUltraFlatLookAndFeelPainter::DrawTrackBarThumbBorderBoth(TqaCanvas* canvas, const TRect& r)
{
    canvas->FrameRect(r, clWindowText);
}

// Uses a lighter version of the shadow colour. Each channel moves a third of the way to 255,
// rounded down: 128 becomes 128 + 127 / 3 = 170, 0 becomes 85 and 255 stays 255, so no channel can
// overflow.
void TqaUltraFlatLookAndFeelPainter::DrawPrintPreviewBackground(TqaCanvas* canvas, const TRect& r)
{
    // System colour constants are not RGB values, so the real colour has to be looked up before
    // its channels can be split.
    const TColor shadow = ColorToRGB(clBtnShadow);
    const auto lighter = [](int32_t v) { return v + (255 - v) / 3; };
    canvas->FillRect(r, RGB(lighter(GetRValue(shadow)), lighter(GetGValue(shadow)), lighter(GetBValue(shadow))));
}

// ------------------------------------------------------------ scheduler and navigators

void TqaFlatLookAndFeelPainter::DrawSchedulerSplitterBorder(TqaCanvas* canvas, const TRect& r,
                                                            const TqaViewParams& viewParams, bool isHorizontal)
{
    DrawClassicSchedulerSplitterBorder(canvas, r, viewParams, isHorizontal, {{clBtnHighlight, clBtnShadow}});
}

// Works on r in both directions: it paints the header with a one-pixel line along its bottom, then
// hands back the area above the line. For a header from 0 to 20 the line covers 19 to 20 and the
// caller receives a bottom of 19.
void TqaFlatLookAndFeelPainter::DrawDateNavigatorDateHeader(TqaCanvas* canvas, TRect& r)
{
    canvas->FillRect(r, DefaultDateNavigatorHeaderColor());
    canvas->FillRect(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), clBtnFace);
    --r.Bottom;
}

void TqaUltraFlatLookAndFeelPainter::DrawSchedulerNavigationButtonContent(TqaCanvas* canvas, const TRect& r,
                                                                          const TRect& arrowRect, bool isNextButton,
                                                                          TqaButtonState state)
{
    canvas->FillRect(r, clBtnFace);
    // Hot switches to the lighter border colour; every other state uses the dark one. Only the
    // sides that belong to a next or previous button are framed.
    canvas->FrameRect(r, state == qabsHot ? TabBorderColor() : TabDarkBorderColor(), 1,
                      SchedulerNavigationButtonSides(isNextButton));
    DrawSchedulerNavigationButtonArrow(canvas, arrowRect, isNextButton, ButtonSymbolColor(state));
}

void TqaUltraFlatLookAndFeelPainter::DrawSchedulerNavigatorButton(TqaCanvas* canvas, const TRect& r,
                                                                  TqaButtonState state)
{
    // Only hot and pressed set the flag after the state; both colours are left at clDefault.
    DrawButton(canvas, r, QString(), state, state == qabsHot || state == qabsPressed, clDefault, clDefault, false,
               false);
}

void TqaUltraFlatLookAndFeelPainter::DrawSchedulerSplitterBorder(TqaCanvas* canvas, const TRect& r,
                                                                 const TqaViewParams& viewParams, bool isHorizontal)
{
    const TColor border = DefaultSchedulerBorderColor();
    // One colour serves as both the light and the dark line, so the splitter looks flat.
    DrawClassicSchedulerSplitterBorder(canvas, r, viewParams, isHorizontal, {{border, border}});
}

// In normal and disabled state the frame is painted in the background colour, so the button seems
// to have no border. The pixels are still used, which keeps the face the same size when the
// highlight frame appears.
void TqaUltraFlatLookAndFeelPainter::DrawNavigatorButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                                                         TColor backgroundColor)
{
    const bool quiet = state == qabsNormal || state == qabsDisabled;
    canvas->FrameRect(r, quiet ? backgroundColor : BorderHighlightColor());
    canvas->FillRect(Inside(r), ButtonColor(state));
}

void TqaUltraFlatLookAndFeelPainter::DrawNavigatorBorder(TqaCanvas* canvas, const TRect& r, bool selected)
{
    canvas->FrameRect(r, selected ? BorderHighlightColor() : clBtnShadow);
}

bool TqaUltraFlatLookAndFeelPainter::NavigatorBorderOverlap()
{
    return true;
}

int32_t TqaUltraFlatLookAndFeelPainter::NavigatorBorderSize()
{
    // Tied to BorderSize, so a change there also changes the navigator border.
    return BorderSize();
}

// ------------------------------------------------------------ UltraFlat: lists, breadcrumbs, bevels

void TqaUltraFlatLookAndFeelPainter::DrawDropDownListBoxBackground(TqaCanvas* canvas, const TRect& r,
                                                                   bool hasBorders)
{
    if (hasBorders) {
        canvas->FrameRect(r, clBtnShadow);
        canvas->FrameRect(RectInflateBy(r, -1, -1, -1, -1), clBtnHighlight);
    }
    // The inset of 2 skips the two one-pixel frames above; with a smaller one the fill would paint
    // over the inner frame. A bordered box of 100 by 50 is filled over 96 by 46.
    canvas->FillRect(hasBorders ? RectInflateBy(r, -2, -2, -2, -2) : r, clWindow);
}

void TqaUltraFlatLookAndFeelPainter::DrawDropDownListBoxGutterBackground(TqaCanvas* canvas, const TRect& r)
{
    canvas->FillRect(r, clBtnFace);
}

void TqaUltraFlatLookAndFeelPainter::DrawDropDownListBoxSelection(TqaCanvas* canvas, const TRect& r, const TRect&)
{
    canvas->FillRect(r, MixSystemColors(-2, 30, 72));
    // The frame follows the fill because both cover the same rectangle and the fill would erase
    // it.
    canvas->FrameRect(r, clHighlight);
}

void TqaUltraFlatLookAndFeelPainter::DrawDropDownListBoxSeparator(TqaCanvas* canvas, const TRect& r,
                                                                  const TRect& gutterRect)
{
    // The line starts 4 pixels to the right of the gutter: with the gutter ending at 24 it begins
    // at 28.
    DrawDropDownListBoxSeparatorLine(canvas, r, gutterRect.Right + 4, clBtnShadow);
}

TColor TqaUltraFlatLookAndFeelPainter::DropDownListBoxItemTextColor(bool)
{
    return clMenuText;
}

int32_t TqaUltraFlatLookAndFeelPainter::BreadcrumbEditButtonAreaSeparatorSize()
{
    return 1;
}

TRect TqaUltraFlatLookAndFeelPainter::BreadcrumbEditButtonContentOffsets(bool isFirst, bool isLast)
{
    // The first button gives up one unit on its left and the last one on its right, so a middle
    // button gets 3, 3, 3, 3, the first 2, 3, 3, 3, and a lone button 2, 3, 2, 3, all before
    // scaling.
    return ScaledOffsets(3 - int32_t(isFirst), 3, 3 - int32_t(isLast), 3);
}

void TqaUltraFlatLookAndFeelPainter::DrawBreadcrumbEditBorders(TqaCanvas* canvas, const TRect& r,
                                                               const TqaBorders& borders,
                                                               TqeBreadcrumbEditState state)
{
    // Focused and hot look the same; the other states fall back to the shadow colour.
    const bool active = state == qebcsFocused || state == qebcsHot;
    canvas->FrameRect(r, active ? clHighlight : clBtnShadow, 1, borders);
}

void TqaUltraFlatLookAndFeelPainter::DrawBreadcrumbEditButtonAreaSeparator(TqaCanvas* canvas, const TRect& r,
                                                                           TqeBreadcrumbEditState state)
{
    // The separator is just the left side of the editor border, so its colour changes together
    // with that border.
    DrawBreadcrumbEditBorders(canvas, r, {bLeft}, state);
}

void TqaUltraFlatLookAndFeelPainter::DrawBreadcrumbEditButton(TqaCanvas* canvas, const TRect& r,
                                                              TqeBreadcrumbEditButtonState state, bool isFirst,
                                                              bool isLast)
{
    // Idle buttons paint nothing, which leaves the editor's own background visible.
    if (state == qebcbsNormal || state == qebcbsDisabled)
        return;
    // A middle button has lines on both sides. The first loses the left one and the last the right
    // one, so a button that is both gets its face without any line.
    TqaBorders sides{bLeft, bRight};
    if (isFirst)
        sides.Exclude(bLeft);
    if (isLast)
        sides.Exclude(bRight);
    DrawBreadcrumbButtonFace(canvas, r, sides, state);
}

void TqaUltraFlatLookAndFeelPainter::DrawBreadcrumbEditDropDownButton(TqaCanvas* canvas, const TRect& r,
                                                                      TqeBreadcrumbEditButtonState state,
                                                                      bool isInEditor)
{
    const bool active = state != qebcbsNormal && state != qebcbsDisabled;
    // Unlike the breadcrumb buttons, this one has its face filled in every state, normal and
    // disabled included.
    DrawBreadcrumbButtonFace(canvas, r, isInEditor || active ? TqaBorders{bLeft} : TqaBorders{}, state);
}

TSize TqaUltraFlatLookAndFeelPainter::GetBevelMinimalShapeSize(TqeBevelShape)
{
    return {1, 1};
}

void TqaUltraFlatLookAndFeelPainter::GetBevelShapeColors(TColor& color1, TColor& color2)
{
    color1 = clBtnShadow;
    // No second colour: bevel shapes in this style are drawn with one colour.
    color2 = clNone;
}

int32_t TqaUltraFlatLookAndFeelPainter::GridBordersOverlapSize()
{
    return 1;
}

// Translates the breadcrumb state to a button state for the fill, then frames only the requested
// sides. Focused gets a shadow line, hot and pressed a highlight line, and other states none. The
// fill must come first, as it covers the whole rectangle.
void TqaUltraFlatLookAndFeelPainter::DrawBreadcrumbButtonFace(TqaCanvas* canvas, const TRect& r,
                                                              const TqaBorders& borders,
                                                              TqeBreadcrumbEditButtonState state)
{
    canvas->FillRect(r, ButtonColor(BreadcrumbButtonState(state)));
    if (state == qebcbsFocused)
        canvas->FrameRect(r, clBtnShadow, 1, borders);
    else if (state == qebcbsHot || state == qebcbsPressed)
        canvas->FrameRect(r, clHighlight, 1, borders);
}
