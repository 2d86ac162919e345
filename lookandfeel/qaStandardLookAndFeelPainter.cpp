/*
 * Paints the classic three-dimensional look in the system's button colours: frames, buttons,
 * scroll bar parts, tabs, headers, footers, group boxes and scheduler pieces. Each drawing call
 * gets the canvas, the rectangle and the part's state as arguments and keeps nothing for the next
 * call, so control runs straight from a painter method to a few nested one-pixel frames. The size
 * methods report how thick those frames are, so a change to a frame and to its size belong
 * together. Tabs, headers, filter buttons and splitters are drawn by free functions that take
 * their sizes, colours or painter as parameters, with the methods as thin callers.
 */
#include "lookandfeel/qaStandardLookAndFeelPainter.h"

#include "lookandfeel/qaGeometry.h"

VELMIRA_CLASS_INFO(TqaStandardLookAndFeelPainter, table) {}

namespace {

// Shrinks a rectangle by the same amount on each side, as negative inflation: (0, 0, 20, 20) by 1
// gives (1, 1, 19, 19). This is how one frame is nested in another.
TRect Inside(const TRect& r, int32_t by = 1)
{
    return RectInflateBy(r, -by, -by, -by, -by);
}

} // namespace

void DrawScrollBarPageArea(TqaCanvas* canvas, const TRect& r, TqaButtonState state)
{
    // The fill is a pattern chosen by state: bitmap 1 while the page area is pressed, bitmap 0 for
    // every other state.
    canvas->FillRect(r, qaScrollBarBitmap(state == qabsPressed ? 1 : 0), false);
    // The brush belongs to the canvas and outlives this call, so it is left solid for whatever
    // draws next.
    canvas->GetBrush()->SetStyle(bsSolid);
}

namespace {
// Declared ahead because DrawClassicTabBorder, which calls it inside its clip, comes before the
// definition.
void DrawClassicTabStrip(TqaCanvas* canvas, const TRect& r, TqaBorder border, const TqaBorders& borders,
                         bool vertical, int32_t size);
} // namespace

// The strip lies inside the tab, against the given side: for (0, 0, 50, 20), bRight and size 1 it
// is (49, 0, 50, 20). The bottom side is the default case.
TRect TabSideStrip(const TRect& r, TqaBorder border, int32_t size)
{
    switch (border) {
    case bLeft:
        return Rect(r.Left, r.Top, r.Left + size, r.Bottom);
    case bTop:
        return Rect(r.Left, r.Top, r.Right, r.Top + size);
    case bRight:
        return Rect(r.Right - size, r.Top, r.Right, r.Bottom);
    default:
        return Rect(r.Left, r.Bottom - size, r.Right, r.Bottom);
    }
}

// Draws one side per call. The set of borders tells which other sides the tab has, so that the
// ends of this one can be cut back to form the corners.
void DrawClassicTabBorder(TqaCanvas* canvas, const TRect& r, TqaBorder border, const TqaBorders& borders,
                          bool vertical, int32_t size)
{
    if (r.IsEmpty())
        return;
    // The corner pixels never reach past the tab.
    canvas->SaveClipRegion();
    canvas->IntersectClipRect(r);
    DrawClassicTabStrip(canvas, r, border, borders, vertical, size);
    canvas->RestoreClipRegion();
}

namespace {

// Cuts the strip back at the corners and sets single highlight pixels there, which gives the tab
// its rounded look. The cuts and pixels are fixed numbers made for one-pixel borders; they don't
// scale with size.
void DrawClassicTabStrip(TqaCanvas* canvas, const TRect& r, TqaBorder border, const TqaBorders& borders,
                         bool vertical, int32_t size)
{
    TRect strip = TabSideStrip(r, border, size);
    if (vertical) {
        if (border == bLeft) {
            // For a tab (0, 0, 40, 20) with top and bottom borders and size 1, the left line
            // covers rows 2 to 17 and the corner pixels sit at (1, 1) and (1, 18). Without a top
            // border the line starts at row 1 and the pixel moves up to (1, 0).
            strip.Top += borders.Contains(bTop) ? 2 : 1;
            strip.Bottom -= borders.Contains(bBottom) ? 2 : 1;
            canvas->FillRect(Bounds(strip.Left + 1, strip.Top - 1, 1, 1), clBtnHighlight);
            canvas->FillRect(Bounds(strip.Left + 1, strip.Bottom, 1, 1), clBtnHighlight);
        } else if ((border == bTop || border == bBottom) && borders.Contains(bLeft)) {
            // Leaves the outermost corner pixel empty, so the top or bottom line doesn't square
            // off the rounded left side.
            ++strip.Left;
        }
        // On vertical tabs the bottom is the shadowed side; on horizontal ones, below, it is the
        // right.
        canvas->FillRect(strip, border == bBottom ? clBtnShadow : clBtnHighlight);
        return;
    }
    if (border == bLeft || border == bRight) {
        // Starts two rows down when there is a top border: row 0 is left to the top line and row 1
        // to the corner pixels that the top side draws.
        if (borders.Contains(bTop))
            strip.Top += 2;
        if (borders.Contains(bBottom))
            --strip.Bottom;
    } else if (border == bTop) {
        // For a tab (0, 0, 40, 20) the top line covers columns 1 to 38, and the corner pixels go
        // to (0, 1) and (39, 1), where the side lines stop short.
        ++strip.Left;
        --strip.Right;
        canvas->FillRect(Bounds(r.Left, r.Top + 1, 1, 1), clBtnHighlight);
        canvas->FillRect(Bounds(r.Right - 1, r.Top + 1, 1, 1), clBtnHighlight);
    }
    canvas->FillRect(strip, border == bRight ? clBtnShadow : clBtnHighlight);
}

} // namespace

// The arrow is drawn through the painter passed in, so a different look can share this button and
// still supply its own glyph.
void DrawClassicFilterDropDownButton(TqaCustomLookAndFeelPainter* painter, TqaCanvas* canvas, const TRect& r,
                                     TqaButtonState state, bool isFilterActive)
{
    if (r.IsEmpty())
        return;
    const bool pressed = state == qabsPressed;
    canvas->DrawEdge(r, pressed, pressed);
    const TRect inside = Inside(r);
    canvas->FillRect(inside, clBtnFace);
    // A blue arrow marks a column whose filter is active; otherwise it has the button text colour.
    painter->DrawDropDownArrowGlyph(canvas, inside, isFilterActive ? clBlue : clBtnText);
}

QString TqaStandardLookAndFeelPainter::LookAndFeelName()
{
    return QStringLiteral("Standard");
}

TqaLookAndFeelStyle TqaStandardLookAndFeelPainter::LookAndFeelStyle()
{
    return lfsStandard;
}

TColor TqaStandardLookAndFeelPainter::DefaultSchedulerViewContentColor()
{
    return clWindow;
}

// The two nested frames of DrawBorder.
int32_t TqaStandardLookAndFeelPainter::BorderSize()
{
    return 2;
}

// Sunken: the shadow colours come first in both frames and the light ones second, the reverse of
// DrawRaisedBorder.
void TqaStandardLookAndFeelPainter::DrawBorder(TqaCanvas* canvas, const TRect& r)
{
    canvas->DrawComplexFrame(r, clBtnShadow, clBtnHighlight);
    canvas->DrawComplexFrame(Inside(r), cl3DDkShadow, cl3DLight);
}

// A default button has a black frame around its two-pixel raised border, hence 3. A pressed one
// has a black and a shadow frame, which makes 2 again. A button 20 pixels wide so keeps 14 inside
// as default and 16 otherwise.
int32_t TqaStandardLookAndFeelPainter::ButtonBorderSize(TqaButtonState state)
{
    return state == qabsDefault ? 3 : 2;
}

int32_t TqaStandardLookAndFeelPainter::ButtonTextOffset()
{
    return 1;
}

int32_t TqaStandardLookAndFeelPainter::ButtonTextShift()
{
    return 1;
}

void TqaStandardLookAndFeelPainter::DrawRaisedBorder(TqaCanvas* canvas, const TRect& r)
{
    canvas->DrawComplexFrame(r, clBtnHighlight, cl3DDkShadow);
    canvas->DrawComplexFrame(Inside(r), cl3DLight, clBtnShadow);
}

void TqaStandardLookAndFeelPainter::DrawButtonBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state)
{
    if (state == qabsPressed) {
        canvas->FrameRect(r, clBlack);
        // The same colour on both sides of the frame makes the pressed button look flat instead of
        // raised.
        canvas->DrawComplexFrame(Inside(r), clBtnShadow, clBtnShadow);
    } else if (state == qabsDefault) {
        canvas->FrameRect(r, clBlack);
        DrawRaisedBorder(canvas, Inside(r));
    } else {
        DrawRaisedBorder(canvas, r);
    }
}

void TqaStandardLookAndFeelPainter::DrawExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                                                     TColor color)
{
    canvas->DrawEdge(r, false, false, {bLeft, bTop});
    canvas->DrawEdge(r, false, true, {bRight, bBottom});
    canvas->DrawEdge(Inside(r), false, false, {bRight, bBottom});
    // The face leaves one pixel for the edge at the left and top and two at the right and bottom:
    // a button of 12 pixels has a face of 9.
    canvas->FillRect(Rect(r.Left + 1, r.Top + 1, r.Right - 2, r.Bottom - 2),
                     color == clDefault ? clBtnFace : color);
    DrawPlusMinusSign(canvas, r, clBtnText, expanded);
    // Keeps later painting, such as the background behind the button, from covering it. The clip
    // stays reduced after the return, so anything meant to go over the button has to be drawn
    // before.
    canvas->ExcludeClipRect(r);
}

void TqaStandardLookAndFeelPainter::DrawGroupExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                                                          TqaButtonState state)
{
    // The group button is borrowed from the flat painter. The manager may be null, and the painter
    // found may be this very object, in which case calling it would recurse without end; both
    // cases fall back to the base class.
    TqaCustomLookAndFeelPainter* flat = PaintersManager() ? PaintersManager()->GetPainter(lfsFlat) : nullptr;
    if (flat && flat != this)
        flat->DrawGroupExpandButton(canvas, r, expanded, state);
    else
        TqaCustomLookAndFeelPainter::DrawGroupExpandButton(canvas, r, expanded, state);
}

int32_t TqaStandardLookAndFeelPainter::ExpandButtonSize()
{
    return 12;
}

bool TqaStandardLookAndFeelPainter::IsButtonHotTrack()
{
    return false;
}

// Unlike DrawRaisedBorder, the raised form has the face colour outermost and the highlight one
// pixel in. Both forms are two pixels thick, so an arrow doesn't change its inner size when
// pressed.
void TqaStandardLookAndFeelPainter::DrawScrollButtonBorder(TqaCanvas* canvas, const TRect& r,
                                                           bool pressedArrow)
{
    if (pressedArrow) {
        canvas->DrawComplexFrame(r, clBtnShadow, clBtnShadow);
        canvas->DrawComplexFrame(Inside(r), clBtnFace, clBtnFace);
    } else {
        canvas->DrawComplexFrame(r, clBtnFace, cl3DDkShadow);
        canvas->DrawComplexFrame(Inside(r), clBtnHighlight, clBtnShadow);
    }
}

void TqaStandardLookAndFeelPainter::DrawScrollBarPart(TqaCanvas* canvas, bool horizontal, TRect r,
                                                      TqaScrollBarPart part, TqaButtonState state)
{
    // A disabled bar shows no thumb, while its arrows and page areas are still painted.
    if (r.IsEmpty() || (part == sbpThumbnail && state == qabsDisabled))
        return;
    // This look has no highlight under the mouse, so a hot part is painted as a normal one.
    if (state == qabsHot)
        state = qabsNormal;
    switch (part) {
    case sbpPageUp:
    case sbpPageDown:
        DrawScrollBarPageArea(canvas, r, state);
        break;
    case sbpThumbnail:
        DrawScrollButtonBorder(canvas, r, false);
        // The inset must equal the thickness of the border just drawn: a smaller one would paint
        // over the frame and a larger one would leave a gap. The thumb looks the same whether
        // pressed or not.
        canvas->FillRect(Inside(r, ButtonBorderSize(qabsNormal)), clBtnFace);
        break;
    case sbpLineUp:
    case sbpLineDown: {
        const bool pressed = state == qabsPressed;
        // Indexed by the arrow direction, so the order up, down, left, right has to match the
        // numbering of that enumeration.
        static constexpr uint32_t arrows[] = {DFCS_SCROLLUP, DFCS_SCROLLDOWN, DFCS_SCROLLLEFT,
                                              DFCS_SCROLLRIGHT};
        uint32_t flags = arrows[ScrollBarPartArrowDirection(horizontal, part)];
        if (state == qabsDisabled)
            flags |= DFCS_INACTIVE;
        if (pressed)
            flags |= DFCS_FLAT;
        // A pressed arrow moves one pixel right and down; the border below is still drawn at the
        // unmoved rectangle.
        TRect arrow = RectOffsetBy(r, pressed ? 1 : 0, pressed ? 1 : 0, true);
        DrawFrameControl(*canvas->GetCanvas(), arrow, DFC_SCROLL, flags);
        // Drawn after the system's arrow, because DrawFrameControl paints a button edge of its own
        // that this border has to cover.
        DrawScrollButtonBorder(canvas, r, pressed);
        break;
    }
    default:
        break;
    }
}

void TqaStandardLookAndFeelPainter::DrawCheckBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState)
{
    canvas->DrawEdge(r, true, false);
    canvas->DrawEdge(Inside(r), true, true);
}

void TqaStandardLookAndFeelPainter::DrawFilterDropDownButton(TqaCanvas* canvas, const TRect& r,
                                                             TqaButtonState state, bool isFilterActive)
{
    DrawClassicFilterDropDownButton(this, canvas, r, state, isFilterActive);
}

void TqaStandardLookAndFeelPainter::DrawTabBorder(TqaCanvas* canvas, const TRect& r, TqaBorder border,
                                                  const TqaBorders& borders, bool vertical)
{
    DrawClassicTabBorder(canvas, r, border, borders, vertical, TabBorderSize(vertical));
}

void TqaStandardLookAndFeelPainter::DrawTabsRoot(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders,
                                                 bool)
{
    canvas->DrawEdge(r, false, false, borders);
}

int32_t TqaStandardLookAndFeelPainter::TabBorderSize(bool)
{
    return 1;
}

void DrawClassicHeaderBorder(TqaCanvas* canvas, const TRect& r, const TqaNeighbors& neighbors)
{
    if (r.IsEmpty())
        return;
    // Holds the clip for the rest of the function, so the single pixels placed by offsets can't
    // land outside a header only a pixel or two high.
    const TqaClipTo clip(canvas, r);
    canvas->DrawEdge(r, false, false);
    // Towards a neighbour the dividing line is shortened, with a face-coloured gap at each end. In
    // a header of rows 0 to 19, rows 1 and 18 turn to face colour and the line keeps rows 2 to 17.
    if (neighbors.Contains(nLeft)) {
        canvas->FillRect(Bounds(r.Left, r.Top + 1, 1, 1), clBtnFace);
        canvas->FillRect(Bounds(r.Left, r.Bottom - 2, 1, 1), clBtnFace);
    }
    if (neighbors.Contains(nRight)) {
        // Carries the top highlight through to the neighbour's, where the edge's right side would
        // otherwise break it.
        canvas->FillRect(Bounds(r.Right - 1, r.Top, 1, 1), clBtnHighlight);
        canvas->FillRect(Bounds(r.Right - 1, r.Top + 1, 1, 1), clBtnFace);
        canvas->FillRect(Bounds(r.Right - 1, r.Bottom - 2, 1, 1), clBtnFace);
    }
}

void TqaStandardLookAndFeelPainter::DrawHeaderBorder(TqaCanvas* canvas, const TRect& r,
                                                     const TqaNeighbors& neighbors, const TqaBorders&)
{
    DrawClassicHeaderBorder(canvas, r, neighbors);
}

// Pressed gives one flat frame, any other state two raised ones; HeaderControlSectionBorderSize
// returns 1 and 2 to match.
void TqaStandardLookAndFeelPainter::DrawHeaderControlSectionBorder(TqaCanvas* canvas, const TRect& r,
                                                                   const TqaBorders& borders, TqaButtonState state)
{
    if (state == qabsPressed) {
        canvas->DrawComplexFrame(r, clBtnShadow, clBtnShadow, borders);
    } else {
        canvas->DrawComplexFrame(r, clBtnHighlight, cl3DDkShadow, borders);
        canvas->DrawComplexFrame(Inside(r), cl3DLight, clBtnShadow, borders);
    }
}

void TqaStandardLookAndFeelPainter::DrawSortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting)
{
    DrawSortingArrow(canvas, r, clBtnHighlight, clBtnShadow, ascendingSorting);
}

void TqaStandardLookAndFeelPainter::DrawSummarySortingMark(TqaCanvas* canvas, const TRect& r,
                                                           bool ascendingSorting)
{
    DrawSummarySortingArrow(canvas, r, clBtnHighlight, clBtnShadow, ascendingSorting);
}

int32_t TqaStandardLookAndFeelPainter::HeaderBorderSize()
{
    return 1;
}

int32_t TqaStandardLookAndFeelPainter::HeaderControlSectionBorderSize(TqaButtonState state)
{
    return state == qabsPressed ? 1 : 2;
}

TPoint TqaStandardLookAndFeelPainter::SortingMarkSize()
{
    return {8, 7};
}

TPoint TqaStandardLookAndFeelPainter::SummarySortingMarkSize()
{
    return {8, 8};
}

int32_t TqaStandardLookAndFeelPainter::FooterBorderSize()
{
    return 1;
}

int32_t TqaStandardLookAndFeelPainter::FooterCellBorderSize()
{
    return 1;
}

int32_t TqaStandardLookAndFeelPainter::FooterCellOffset()
{
    return 1;
}

void TqaStandardLookAndFeelPainter::DrawFooterBorder(TqaCanvas* canvas, const TRect& r)
{
    canvas->DrawEdge(r, false, false);
}

void TqaStandardLookAndFeelPainter::DrawFooterCellBorder(TqaCanvas* canvas, const TRect& r)
{
    canvas->DrawEdge(r, true, true);
}

void TqaStandardLookAndFeelPainter::DrawGroupBoxFrame(TqaCanvas* canvas, const TRect& r, bool,
                                                      TqaGroupBoxCaptionPosition, const TqaBorders& borders)
{
    // Two frames a pixel apart make the etched line. For (0, 0, 100, 50) the shadow frame is (0,
    // 0, 99, 49) and the highlight (1, 1, 100, 50), so together they just fill the rectangle.
    const TRect shadow = Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
    canvas->FrameRect(shadow, clBtnShadow, 1, borders);
    canvas->FrameRect(RectOffsetBy(shadow, 1, 1, true), clBtnHighlight, 1, borders);
}

void TqaStandardLookAndFeelPainter::DrawTrackBarTrackBounds(TqaCanvas* canvas, const TRect& r)
{
    // The classic sunken border, whatever a derived painter makes of its own.
    TqaStandardLookAndFeelPainter::DrawBorder(canvas, r);
}

void TqaStandardLookAndFeelPainter::DrawTrackBarThumbBorderUpDown(TqaCanvas* canvas,
                                                                  const std::vector<TPoint>& lightPolyLine,
                                                                  const std::vector<TPoint>& shadowPolyLine,
                                                                  const std::vector<TPoint>& darkPolyLine)
{
    // The order counts where the lines share points: the dark line, drawn last, wins.
    DrawColoredPolyline(canvas, lightPolyLine, clBtnHighlight);
    DrawColoredPolyline(canvas, shadowPolyLine, clBtnShadow);
    DrawColoredPolyline(canvas, darkPolyLine, cl3DDkShadow);
}

void TqaStandardLookAndFeelPainter::DrawTrackBarThumbBorderBoth(TqaCanvas* canvas, const TRect& r)
{
    DrawRaisedBorder(canvas, r);
}

// Works from the outside in, narrowing its own copy of the rectangle after each pair. A horizontal
// splitter (0, 0, 100, 6) with two pairs gets lines in rows 0 and 5, then 1 and 4, and the
// background fills (-2, 2, 102, 4). At a height of 3 both lines of the second pair fall on row 1
// and the second colour remains.
void DrawClassicSchedulerSplitterBorder(TqaCanvas* canvas, TRect r, const TqaViewParams& viewParams,
                                        bool isHorizontal, const std::vector<std::pair<TColor, TColor>>& lines)
{
    // Each pair reaches a pixel past the previous one's ends, over the
    // neighbours' borders; a splitter too thin for a pair draws no more.
    for (const auto& [first, second] : lines) {
        if (r.IsEmpty())
            return;
        if (isHorizontal) {
            canvas->FillRect(Rect(r.Left, r.Top, r.Right, r.Top + 1), first);
            canvas->FillRect(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), second);
            r = RectInflateBy(r, 1, -1, 1, -1);
        } else {
            canvas->FillRect(Rect(r.Left, r.Top, r.Left + 1, r.Bottom), first);
            canvas->FillRect(Rect(r.Right - 1, r.Top, r.Right, r.Bottom), second);
            r = RectInflateBy(r, -1, 1, -1, 1);
        }
    }
    if (!r.IsEmpty())
        FillRectFromViewParams(canvas, r, viewParams);
}

void TqaStandardLookAndFeelPainter::DrawMonthHeader(TqaCanvas* canvas, const TRect& bounds, const QString& text,
                                                    const TqaNeighbors& neighbors, const TqaViewParams& viewParams,
                                                    const TqaArrowDirections& arrows, int32_t,
                                                    const TqaDrawBackgroundEvent&)
{
    // Top and bottom are always framed, the left and right sides only where no other month
    // adjoins, so neighbouring headers don't show a black line between them.
    TqaBorders sides{bTop, bBottom};
    if (!neighbors.Contains(nLeft))
        sides.Include(bLeft);
    if (!neighbors.Contains(nRight))
        sides.Include(bRight);
    canvas->FrameRect(bounds, clBlack, 1, sides);
    const TRect content = HeaderContentBounds(bounds, sides);
    DrawHeader(canvas, content, content, neighbors, qaAllBorders, qabsNormal, taCenter, vaCenter, false, false, text,
               viewParams.Font, viewParams.TextColor, viewParams.Color);
    // Comes last so that the arrows lie on top of the header just painted.
    DrawMonthHeaderArrows(canvas, bounds, clWindowText, arrows);
}

void TqaStandardLookAndFeelPainter::DrawSchedulerSplitterBorder(TqaCanvas* canvas, const TRect& r,
                                                                const TqaViewParams& viewParams, bool isHorizontal)
{
    // The outer pair comes first. The two pairs take four pixels, so a splitter needs at least
    // five to show any of its background.
    DrawClassicSchedulerSplitterBorder(canvas, r, viewParams, isHorizontal,
                                       {{clBtnFace, cl3DDkShadow}, {clBtnHighlight, clBtnShadow}});
}

void TqaStandardLookAndFeelPainter::DrawBreadcrumbEditButton(TqaCanvas* canvas, const TRect& r,
                                                             TqeBreadcrumbEditButtonState state, bool, bool)
{
    if (r.IsEmpty())
        return;
    // Pressed is sunken, focused and hot are raised, and in any other state nothing is drawn. The
    // inside is never filled here.
    if (state == qebcbsPressed)
        canvas->DrawComplexFrame(r, clBtnShadow, clBtnHighlight);
    else if (state == qebcbsFocused || state == qebcbsHot)
        canvas->DrawComplexFrame(r, clBtnHighlight, clBtnShadow);
}
