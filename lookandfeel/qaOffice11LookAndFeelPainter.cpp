/*
 * Paints controls in the Office11 style, asking for the Office11 colours at each call instead of
 * storing them, so refreshed colours show at the next repaint. The small colour methods feed the
 * larger drawing ones: header face, bottom and edge colours are shared by headers, cells, footers
 * and sorting marks. Scroll bars, group boxes and the scheduler navigator button are handed to the
 * native painter when it is available and otherwise fall back to an inherited painter. Methods
 * whose pixels could leave their rectangle clip first, and frames or highlights go on after the
 * fill they stand over.
 */
#include "lookandfeel/qaOffice11LookAndFeelPainter.h"

#include "lookandfeel/qaGeometry.h"
#include "lookandfeel/qeOffice11.h"
#include "lookandfeel/qeThemeManager.h"

VELMIRA_CLASS_INFO(TqaOffice11LookAndFeelPainter, table) {}

QString TqaOffice11LookAndFeelPainter::LookAndFeelName()
{
    return QStringLiteral("Office11");
}

TqaLookAndFeelStyle TqaOffice11LookAndFeelPainter::LookAndFeelStyle()
{
    return lfsOffice11;
}

bool TqaOffice11LookAndFeelPainter::NeedRedrawOnResize()
{
    // The gradients run across the whole bounds, so pixels kept from another size would not match
    // the new ones.
    return true;
}

TColor TqaOffice11LookAndFeelPainter::HotTrackedTextColor()
{
    return clHighlightText;
}

// Makes one getter for each colour. The expression is evaluated at every call, so nothing is
// cached, and commas inside its parentheses do not split the macro argument.
#define QA_OFFICE11_COLOR(Name, Value)                                                                       \
    TColor TqaOffice11LookAndFeelPainter::Name()                                                             \
    {                                                                                                        \
        return Value;                                                                                        \
    }

// Some entries are defined through others, so a change spreads: HeaderFaceColor, an even mix of
// the light and dark gradient colours, also sets DefaultHeaderColor, and DefaultGroupByBoxColor
// also sets the header background.
QA_OFFICE11_COLOR(DefaultFilterBoxColor, Office11FilterBoxColor)
QA_OFFICE11_COLOR(DefaultFilterBoxTextColor, Office11FilterBoxTextColor)
QA_OFFICE11_COLOR(DefaultFooterColor, Office11FaceColor)
QA_OFFICE11_COLOR(DefaultFooterTextColor, DefaultHeaderTextColor())
QA_OFFICE11_COLOR(DefaultGroupByBoxColor, Office11GroupByBoxColor)
QA_OFFICE11_COLOR(DefaultGroupByBoxTextColor, Office11GradientLightColor)
QA_OFFICE11_COLOR(DefaultGroupColor, Office11GroupColor)
QA_OFFICE11_COLOR(DefaultHeaderBackgroundColor, DefaultGroupByBoxColor())
QA_OFFICE11_COLOR(DefaultHeaderColor, HeaderFaceColor())
QA_OFFICE11_COLOR(DefaultDateNavigatorHeaderColor, Office11FaceColor)
QA_OFFICE11_COLOR(DefaultDateNavigatorSelectionColor, Office11SelectionColor)
QA_OFFICE11_COLOR(DefaultDateNavigatorSelectionTextColor, clWindowText)
QA_OFFICE11_COLOR(DefaultSchedulerBorderColor, Office11SchedulerBorderColor)
QA_OFFICE11_COLOR(DefaultSchedulerControlColor, Office11SchedulerControlColor)
QA_OFFICE11_COLOR(DefaultTabColor, Office11LightFaceColor)
QA_OFFICE11_COLOR(DefaultTabsBackgroundColor, DefaultTabColor())
QA_OFFICE11_COLOR(DefaultTimeGridMinorScaleColor, Office11FaceColor)
QA_OFFICE11_COLOR(DefaultTimeGridSelectionBarColor, DefaultSchedulerControlColor())
QA_OFFICE11_COLOR(TabBorderColor, HeaderDarkEdgeColor())
QA_OFFICE11_COLOR(BorderHighlightColor, Office11HighlightBorderColor)
QA_OFFICE11_COLOR(HeaderBottomColor, Office11GradientDarkColor)
QA_OFFICE11_COLOR(HeaderDarkEdgeColor, Office11SeparatorDarkColor)
QA_OFFICE11_COLOR(HeaderLightEdgeColor, Office11SeparatorLightColor)
QA_OFFICE11_COLOR(HeaderFaceColor,
                  MixColorsPercent(Office11GradientLightColor, Office11GradientDarkColor, 50))

#undef QA_OFFICE11_COLOR

int32_t TqaOffice11LookAndFeelPainter::SeparatorSize()
{
    // One dark and one light pixel, as DoDrawSeparator paints them.
    return 2;
}

TColor TqaOffice11LookAndFeelPainter::ButtonColor(TqaButtonState state)
{
    switch (state) {
    case qabsHot:
        return Office11HotColor;
    case qabsPressed:
        return Office11PressedColor;
    case qabsDisabled:
        return clBtnFace;
    // Covers both the normal and the default state.
    default:
        return Office11FaceColor;
    }
}

// The colour argument is ignored; the result depends on the state and, for a pressed button, on
// whether the Office11 colours are themed.
TColor TqaOffice11LookAndFeelPainter::ButtonSymbolColor(TqaButtonState state, TColor)
{
    if (state == qabsPressed && !Office11Themed)
        return clHighlightText;
    return state == qabsDisabled ? Office11DisabledSymbolColor : Office11SymbolColor;
}

bool TqaOffice11LookAndFeelPainter::DrawExpandButtonFirst()
{
    return false;
}

int32_t TqaOffice11LookAndFeelPainter::ExpandButtonSize()
{
    // DrawExpandButton does not stretch its picture, so this size and the picture's have to agree
    // for the button to fill its rectangle.
    return 11;
}

int32_t TqaOffice11LookAndFeelPainter::SmallExpandButtonSize()
{
    return ExpandButtonSize();
}

// Hot, pressed and disabled boxes match the buttons; the remaining states keep the ultra-flat
// colour.
TColor TqaOffice11LookAndFeelPainter::CheckButtonColor(TqaButtonState state)
{
    if (state == qabsHot || state == qabsPressed || state == qabsDisabled)
        return ButtonColor(state);
    return TqaUltraFlatLookAndFeelPainter::CheckButtonColor(state);
}

TColor TqaOffice11LookAndFeelPainter::RadioButtonBodyColor(TqaButtonState state)
{
    // Only the normal state gets the window colour. The default state goes to ButtonColor and so
    // receives the face colour.
    return state == qabsNormal ? clWindow : ButtonColor(state);
}

TColor TqaOffice11LookAndFeelPainter::GetButtonFrameColor(TqaButtonState state)
{
    // Every state but normal gets the highlight border, the default and disabled ones included.
    return state == qabsNormal ? HeaderDarkEdgeColor() : Office11HighlightBorderColor;
}

void TqaOffice11LookAndFeelPainter::DrawBorder(TqaCanvas* canvas, const TRect& r)
{
    canvas->FrameRect(r, Office11FrameColor);
}

void TqaOffice11LookAndFeelPainter::DoDrawSeparator(TqaCanvas* canvas, const TRect& r, bool)
{
    // The light rectangle is the dark one moved by one pixel and painted over it. For a rectangle
    // 0,0 to 2,20 dark covers 0,0 to 1,19 and light 1,1 to 2,20; in a wider one only the left and
    // top edges stay dark.
    const TRect dark = Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
    canvas->FillRect(dark, Office11SeparatorDarkColor);
    canvas->FillRect(RectOffsetBy(dark, 1, 1, true), Office11SeparatorLightColor);
}

void TqaOffice11LookAndFeelPainter::DrawButtonBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state)
{
    switch (state) {
    case qabsDefault:
        TqaUltraFlatLookAndFeelPainter::DrawButtonBorder(canvas, r, state);
        break;
    case qabsNormal:
        canvas->FrameRect(r, clBtnText);
        break;
    case qabsDisabled:
        canvas->FrameRect(r, Office11DisabledSymbolColor);
        break;
    // Hot and pressed buttons share the highlight border.
    default:
        canvas->FrameRect(r, Office11HighlightBorderColor);
        break;
    }
}

// Draws the expand picture at its own size from the top left corner of r, with its four corner
// pixels mixed with what lies beneath, so that the button seems rounded on whatever background it
// has.
void TqaOffice11LookAndFeelPainter::DrawExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded, TColor)
{
    TBitmap* picture = Office11ExpandButtonBitmap(expanded);
    // Without a picture or any area nothing is drawn.
    if (r.IsEmpty() || !picture || picture->GetEmpty())
        return;
    // The corners are changed on a copy, which leaves the picture itself as it was for the next
    // button and the next background.
    TqaBitmap bitmap(picture->GetWidth(), picture->GetHeight());
    bitmap.GetCanvas()->Draw(0, 0, picture);
    // Last valid pixel indexes: a picture 11 by 11 gives 10 and 10.
    const int32_t last = bitmap.GetWidth() - 1, bottom = bitmap.GetHeight() - 1;
    TCanvas* dc = canvas->GetCanvas();
    // Read before anything is drawn, since afterwards these places hold the button and not the
    // background. GetPixel answers CLR_INVALID for a point outside the clipping region.
    const TColor under = dc->GetPixel(r.Left, r.Top), underDark = dc->GetPixel(r.Right - 1, r.Bottom - 1);
    // A corner outside the canvas has nothing to blend with: it stays as drawn.
    if (under != CLR_INVALID)
        bitmap.GetCanvas()->SetPixel(0, 0, MixColorsPercent(Office11ExpandButtonLightCorner, under, 25));
    if (underDark != CLR_INVALID) {
        // The bottom right, bottom left and top right corners all take this one mix, made with the
        // pixel under the bottom right corner of r.
        const TColor dark = MixColorsPercent(Office11ExpandButtonDarkCorner, underDark, 25);
        bitmap.GetCanvas()->SetPixel(last, bottom, dark);
        bitmap.GetCanvas()->SetPixel(0, bottom, dark);
        bitmap.GetCanvas()->SetPixel(last, 0, dark);
    }
    // Never past the rectangle, whatever its size.
    canvas->SaveClipRegion();
    canvas->IntersectClipRect(r);
    canvas->Draw(r.Left, r.Top, &bitmap);
    canvas->RestoreClipRegion();
}

void TqaOffice11LookAndFeelPainter::DrawSmallExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                                                          TColor, TColor color)
{
    // The small button is the same picture at the same size; the colour passed along has no effect
    // on it.
    DrawExpandButton(canvas, r, expanded, color);
}

// Works in three steps: the background, then text through the base painter, then the line under a
// hot cell. The background is skipped when the caller's handler returns true, which means it has
// painted the cell itself.
void TqaOffice11LookAndFeelPainter::DrawCellContent(TqaCanvas* canvas, const TRect& bounds,
                                                    const TRect& textAreaBounds, TqaButtonState state,
                                                    TAlignment alignmentHorz, TqaAlignmentVert alignmentVert,
                                                    bool multiLine, bool showEndEllipsis, const QString& text,
                                                    TFont* font, TColor textColor, TColor,
                                                    const TqaDrawBackgroundEvent& onDrawBackground,
                                                    bool isFooter)
{
    TCanvas& dc = *canvas->GetCanvas();
    if (bounds.IsEmpty())
        return;
    if (!onDrawBackground || !onDrawBackground(canvas, bounds)) {
        // The gradient rows never reach above a cell lower than they are.
        canvas->SaveClipRegion();
        canvas->IntersectClipRect(bounds);
        // A hot cell uses one light colour for both ends, so its gradient comes out as a plain
        // fill.
        const bool hot = state == qabsHot;
        const TColor from = hot ? Office11GradientLightColor : HeaderFaceColor();
        const TColor to = hot ? Office11GradientLightColor : HeaderBottomColor();
        // Footers are plain, without the darker rows at the bottom.
        if (isFooter) {
            FillRectWithColor(dc, bounds, from);
        } else {
            // For a cell from row 0 to 20 the plain fill covers rows 0 to 16 and the gradient rows
            // 16 to 19. The shared row leaves no gap between the two.
            FillRectWithColor(dc, Rect(bounds.Left, bounds.Top, bounds.Right, bounds.Bottom - 3), from);
            DrawGradientRect(dc, Rect(bounds.Left, bounds.Bottom - 4, bounds.Right, bounds.Bottom), from, to,
                             false);
        }
        // The clip has to end here, because the hot line further down reaches outside the bounds.
        canvas->RestoreClipRegion();
    }
    // The background is already done, so the base painter gets a handler that only answers true;
    // with the caller's handler, or none, the cell could be painted a second time over the
    // gradient.
    TqaCustomLookAndFeelPainter::DrawCellContent(
        canvas, bounds, textAreaBounds, state, alignmentHorz, alignmentVert, multiLine, showEndEllipsis, text,
        font, textColor, clNone, [](TqaCanvas*, const TRect&) { return true; }, isFooter);
    // The hot line reaches one pixel left and one below the cell, over the
    // neighbours' edges.
    if (state == qabsHot)
        DrawGradientRect(dc, Rect(bounds.Left - 1, bounds.Bottom - 2, bounds.Right, bounds.Bottom + 1),
                         Office11HotColor, Office11HotColor2, false);
}

// Null while there is no painters manager, so callers need a fallback. Unlike ThemedButtonPainter
// below, it does not ask whether visual styles are on.
TqaCustomLookAndFeelPainter* TqaOffice11LookAndFeelPainter::NativePainter() const
{
    return PaintersManager() ? PaintersManager()->GetPainter(lfsNative) : nullptr;
}

int32_t TqaOffice11LookAndFeelPainter::ScrollBarMinimalThumbSize(bool vertical)
{
    // Asks the same painter that DrawScrollBarPart uses, so the smallest thumb suits the one that
    // is drawn.
    if (TqaCustomLookAndFeelPainter* native = NativePainter())
        return native->ScrollBarMinimalThumbSize(vertical);
    return TqaCustomLookAndFeelPainter::ScrollBarMinimalThumbSize(vertical);
}

void TqaOffice11LookAndFeelPainter::DrawScrollBarPart(TqaCanvas* canvas, bool horizontal, TRect r,
                                                      TqaScrollBarPart part, TqaButtonState state)
{
    // The choice is made at each call, so a native painter that comes or goes takes effect at the
    // next paint.
    if (TqaCustomLookAndFeelPainter* native = NativePainter())
        native->DrawScrollBarPart(canvas, horizontal, r, part, state);
    else
        TqaUltraFlatLookAndFeelPainter::DrawScrollBarPart(canvas, horizontal, r, part, state);
}

void TqaOffice11LookAndFeelPainter::DoDrawSizeGrip(TqaCanvas* canvas, const TRect& r)
{
    DrawSizeGripDots(*canvas->GetCanvas(), r, clDefault, clDefault);
}

TColor TqaOffice11LookAndFeelPainter::GetSplitterInnerColor(bool)
{
    return Office11SeparatorLightColor;
}

TColor TqaOffice11LookAndFeelPainter::GetSplitterOuterColor(bool highlighted)
{
    return highlighted ? Office11HighlightBorderColor : Office11SeparatorDarkColor;
}

// ------------------------------------------------------------ headers and footers

void TqaOffice11LookAndFeelPainter::DrawHeader(TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds,
                                               const TqaNeighbors& neighbors, const TqaBorders& borders,
                                               TqaButtonState state, TAlignment alignmentHorz,
                                               TqaAlignmentVert alignmentVert, bool multiLine,
                                               bool showEndEllipsis, const QString& text, TFont* font,
                                               TColor textColor, TColor bkColor, const TqaDrawBackgroundEvent&,
                                               bool isLast, bool)
{
    // Goes past the ultra-flat painter to the base one. The caller's background handler and final
    // flag are not passed on; null and false stand in their place, so a handler given here does
    // not replace the header background.
    TqaCustomLookAndFeelPainter::DrawHeader(canvas, bounds, textAreaBounds, neighbors, borders, state,
                                            alignmentHorz, alignmentVert, multiLine, showEndEllipsis, text, font,
                                            textColor, bkColor, nullptr, isLast, false);
}

// Draws each requested edge, softened at the ends so that it runs into the face colour at the top
// and the bottom colour below. Where two headers touch, the dark right column of one and the light
// left column of the next form a two-pixel divider with matching ends.
void TqaOffice11LookAndFeelPainter::DrawHeaderBorder(TqaCanvas* canvas, const TRect& r,
                                                     const TqaNeighbors& neighbors, const TqaBorders& borders)
{
    if (r.IsEmpty())
        return;
    // The blended colour is the step between face and bottom, used three rows above the lower edge
    // where a divider ends.
    const TColor face = HeaderFaceColor(), bottom = HeaderBottomColor(), dark = HeaderDarkEdgeColor(),
                 light = HeaderLightEdgeColor(), blended = MixColorsPercent(face, bottom, 25);
    // Keeps rows counted up from the bottom inside the header: in one only 2 pixels high, Bottom -
    // 3 lies above Top.
    const TqaClipTo clip(canvas, r);
    const auto pixel = [canvas](int32_t x, int32_t y, TColor color) { canvas->FillRect(Bounds(x, y, 1, 1), color); };
    // The end row is exclusive, as the lower side of a rectangle is.
    const auto column = [canvas](int32_t x, int32_t top, int32_t bottomEnd, TColor color) {
        canvas->FillRect(Rect(x, top, x + 1, bottomEnd), color);
    };
    // The horizontal lines span the full width and come before the sides, which may repaint the
    // top right pixel.
    if (borders.Contains(bTop))
        canvas->FillRect(Rect(r.Left, r.Top, r.Right, r.Top + 1), face);
    if (borders.Contains(bBottom))
        canvas->FillRect(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), dark);
    // The side lines first: the end pixels named after them stand over them.
    if (borders.Contains(bLeft)) {
        const bool neighbor = neighbors.Contains(nLeft);
        // In a header from row 0 to 20 the light column covers rows 1 to 17 without a neighbour
        // and 2 to 16 with one.
        column(r.Left, r.Top + (neighbor ? 2 : 1), r.Bottom - (neighbor ? 3 : 2), light);
        pixel(r.Left, r.Top + 1, face);
        // Beside a neighbour the divider is shorter at both ends: row 2 takes the face colour and,
        // at height 20, row 17 the blended one.
        if (neighbor) {
            pixel(r.Left, r.Top + 2, face);
            pixel(r.Left, r.Bottom - 3, blended);
        }
        pixel(r.Left, r.Bottom - 2, bottom);
    }
    if (borders.Contains(bRight)) {
        const int32_t x = r.Right - 1;
        if (neighbors.Contains(nRight)) {
            // Same rows as the left column beside a neighbour, so both halves of the divider start
            // and end together.
            column(x, r.Top + 2, r.Bottom - 3, dark);
            pixel(x, r.Top + 1, face);
            pixel(x, r.Top + 2, face);
            pixel(x, r.Bottom - 3, blended);
            pixel(x, r.Bottom - 2, bottom);
        } else {
            // The outer edge of the last header runs longer, from row 1 to 17 at height 20, and
            // its ends at rows 0 and 18 are half mixed with the dark colour, which softens the
            // corners.
            column(x, r.Top + 1, r.Bottom - 2, dark);
            pixel(x, r.Top, MixColorsPercent(face, dark, 50));
            pixel(x, r.Bottom - 2, MixColorsPercent(bottom, dark, 50));
        }
    }
}

void TqaOffice11LookAndFeelPainter::DrawHeaderControlSection(
    TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds, const TqaNeighbors& neighbors,
    const TqaBorders& borders, TqaButtonState state, TAlignment alignmentHorz, TqaAlignmentVert alignmentVert,
    bool multiLine, bool showEndEllipsis, const QString& text, TFont* font, TColor textColor, TColor bkColor)
{
    DrawHeader(canvas, bounds, textAreaBounds, neighbors, borders, state, alignmentHorz, alignmentVert, multiLine,
               showEndEllipsis, text, font, textColor, bkColor);
    // Comes after the header, which would otherwise paint over the pressed look.
    if (state == qabsPressed)
        DrawHeaderPressed(canvas, bounds);
}

void TqaOffice11LookAndFeelPainter::DrawSortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting)
{
    // Uses the two edge colours of the header, so the mark looks cut into it in the same tones.
    DrawSortingArrow(canvas, r, HeaderLightEdgeColor(), HeaderDarkEdgeColor(), ascendingSorting);
}

void TqaOffice11LookAndFeelPainter::DrawSummarySortingMark(TqaCanvas* canvas, const TRect& r,
                                                           bool ascendingSorting)
{
    DrawSummarySortingArrow(canvas, r, HeaderLightEdgeColor(), HeaderDarkEdgeColor(), ascendingSorting);
}

TqaBorders TqaOffice11LookAndFeelPainter::HeaderBorders(const TqaNeighbors&)
{
    // Neighbours do not remove a border here; DrawHeaderBorder draws the shared edge differently
    // for them instead.
    return qaAllBorders;
}

bool TqaOffice11LookAndFeelPainter::IsHeaderHotTrack()
{
    return true;
}

TColor TqaOffice11LookAndFeelPainter::FooterSeparatorColor()
{
    return HeaderDarkEdgeColor();
}

void TqaOffice11LookAndFeelPainter::LayoutViewDrawRecordCaption(TqaCanvas* canvas, const TRect& bounds,
                                                                TqaGroupBoxCaptionPosition position,
                                                                TqaButtonState state)
{
    LayoutViewDrawRecordBorder(canvas, bounds, state, qaAllBorders);
    // Used for its background alone: the text is empty and the text area has no size. The last
    // argument is the footer flag, so a caption at the top gets a plain fill and any other
    // position the gradient rows.
    DrawCellContent(canvas, bounds, TRect(), state, taLeftJustify, vaTop, false, false, QString(), nullptr,
                    clDefault, clDefault, nullptr, position == qagpTop);
}

// ------------------------------------------------------------ group boxes, track bars, panels

namespace {

// The native painter while visual styles draw buttons, else none.
TqaCustomLookAndFeelPainter* ThemedButtonPainter()
{
    // Native drawing is chosen only while visual styles cover buttons, the part group boxes are
    // drawn with here.
    if (!VisualStylesEnabled({totButton}) || !PaintersManager())
        return nullptr;
    return PaintersManager()->GetPainter(lfsNative);
}

} // namespace

void TqaOffice11LookAndFeelPainter::DrawGroupBoxFrame(TqaCanvas* canvas, const TRect& r, bool enabled,
                                                      TqaGroupBoxCaptionPosition captionPosition,
                                                      const TqaBorders& borders)
{
    // GroupBoxTextColor makes the same test, which keeps a native frame and a native caption
    // colour together.
    if (TqaCustomLookAndFeelPainter* native = ThemedButtonPainter())
        native->DrawGroupBoxFrame(canvas, r, enabled, captionPosition, borders);
    else
        TqaUltraFlatLookAndFeelPainter::DrawGroupBoxFrame(canvas, r, enabled, captionPosition, borders);
}

TColor TqaOffice11LookAndFeelPainter::GroupBoxTextColor(bool enabled, TqaGroupBoxCaptionPosition captionPosition)
{
    if (TqaCustomLookAndFeelPainter* native = ThemedButtonPainter())
        return native->GroupBoxTextColor(enabled, captionPosition);
    // The fallback is the base painter's colour, not the ultra-flat one that the frame falls back
    // to.
    return TqaCustomLookAndFeelPainter::GroupBoxTextColor(enabled, captionPosition);
}

void TqaOffice11LookAndFeelPainter::DrawTrackBarTrackBounds(TqaCanvas* canvas, const TRect& r)
{
    canvas->FrameRect(r, clBtnText);
}

// Light and dark edges get the same colour, which gives a flat outline. The middle list of points
// is unnamed and not drawn.
void TqaOffice11LookAndFeelPainter::DrawTrackBarThumbBorderUpDown(TqaCanvas* canvas,
                                                                  const std::vector<TPoint>& lightPolyLine,
                                                                  const std::vector<TPoint>&,
                                                                  const std::vector<TPoint>& darkPolyLine)
{
    DrawColoredPolyline(canvas, lightPolyLine, clBtnText);
    DrawColoredPolyline(canvas, darkPolyLine, clBtnText);
}

void TqaOffice11LookAndFeelPainter::DrawTrackBarThumbBorderBoth(TqaCanvas* canvas, const TRect& r)
{
    canvas->FrameRect(r, clBtnText);
}

void TqaOffice11LookAndFeelPainter::DrawPanelBackground(TqaCanvas* canvas, TControl* control, const TRect& bounds,
                                                        TColor colorFrom, TColor colorTo)
{
    // A default first colour means transparent and wins whatever the second colour is: the
    // parent's background shows, or nothing is painted without a control.
    if (colorFrom == clDefault) {
        if (control)
            PaintParentBackground(control, *canvas, bounds);
    } else if (colorTo == clDefault) {
        canvas->FillRect(bounds, colorFrom);
    } else if (PictureFits(bounds)) {
        DrawGradientRect(*canvas->GetCanvas(), bounds, colorFrom, colorTo, false);
    }
}

void TqaOffice11LookAndFeelPainter::DrawLayoutControlBackground(TqaCanvas* canvas, const TRect& r)
{
    // A rectangle that does not pass PictureFits is left unpainted.
    if (PictureFits(r))
        DrawGradientRect(*canvas->GetCanvas(), r, Office11GradientLightColor, Office11GradientDarkColor, false);
}

// ------------------------------------------------------------ scheduler and navigators

int32_t TqaOffice11LookAndFeelPainter::NavigatorBorderSize()
{
    // The same single pixel by which DrawMonthHeader insets its face.
    return 1;
}

void TqaOffice11LookAndFeelPainter::DrawMonthHeader(TqaCanvas* canvas, const TRect& bounds, const QString& text,
                                                    const TqaNeighbors&, const TqaViewParams& viewParams,
                                                    const TqaArrowDirections& arrows, int32_t,
                                                    const TqaDrawBackgroundEvent& onDrawBackground)
{
    // One pixel stays free on every side: bounds 0,0 to 100,20 give a face of 1,1 to 99,19. The
    // arrows at the end are placed by the full bounds.
    const TRect face = RectInflateBy(bounds, -1, -1, -1, -1);
    // A handler that returns true has painted the face itself.
    if (!onDrawBackground || !onDrawBackground(canvas, face))
        FillRectFromViewParams(canvas, face, viewParams);
    if (!text.isEmpty()) {
        if (viewParams.Font)
            canvas->GetFont()->Assign(viewParams.Font);
        // Set after the font is assigned, since assigning copies the colour too. Without a font in
        // the parameters the canvas keeps the one it has.
        canvas->GetFont()->SetColor(viewParams.TextColor);
        // A clear brush lets the text stand on the background beneath it. The style is put back to
        // solid, whatever it was before, for the fills that follow.
        canvas->GetBrush()->SetStyle(bsClear);
        canvas->DrawTexT(text, face, taCenter, vaCenter, false, false);
        canvas->GetBrush()->SetStyle(bsSolid);
    }
    DrawMonthHeaderArrows(canvas, bounds, clWindowText, arrows);
}

void TqaOffice11LookAndFeelPainter::DrawSchedulerNavigationButtonContent(TqaCanvas* canvas, const TRect& r,
                                                                         const TRect& arrowRect, bool isNextButton,
                                                                         TqaButtonState state)
{
    // Close to ButtonColor, but a disabled button keeps the face colour here; only its arrow shows
    // the state, through ButtonSymbolColor.
    const TColor face = state == qabsHot       ? Office11HotColor
                        : state == qabsPressed ? Office11PressedColor
                                               : Office11FaceColor;
    canvas->FillRect(r, face);
    // Frames only the sides that suit the direction, and after the fill, which would cover the
    // line.
    canvas->FrameRect(r, Office11SchedulerBorderColor, 1, SchedulerNavigationButtonSides(isNextButton));
    DrawSchedulerNavigationButtonArrow(canvas, arrowRect, isNextButton, ButtonSymbolColor(state));
}

void TqaOffice11LookAndFeelPainter::DrawSchedulerNavigatorButton(TqaCanvas* canvas, const TRect& r,
                                                                 TqaButtonState state)
{
    // Native when there is such a painter, as with scroll bars; otherwise the ultra-flat button.
    if (TqaCustomLookAndFeelPainter* native = NativePainter())
        native->DrawSchedulerNavigatorButton(canvas, r, state);
    else
        TqaUltraFlatLookAndFeelPainter::DrawSchedulerNavigatorButton(canvas, r, state);
}

void TqaOffice11LookAndFeelPainter::DrawDateNavigatorDateHeader(TqaCanvas* canvas, TRect& r)
{
    // Fills the rectangle as it was given; although it arrives by reference it is not changed.
    canvas->FillRect(r, DefaultDateNavigatorHeaderColor());
}

// ------------------------------------------------------------ scheduler border, lists, breadcrumbs, bevels

void TqaOffice11LookAndFeelPainter::DrawSchedulerBorder(TqaCanvas* canvas, const TRect& r)
{
    canvas->FrameRect(r, DefaultSchedulerBorderColor());
}

int32_t TqaOffice11LookAndFeelPainter::GridBordersOverlapSize()
{
    return 0;
}

TColor TqaOffice11LookAndFeelPainter::BreadcrumbEditBackgroundColor(TqeBreadcrumbEditState)
{
    // One colour for every state, the same as an ordinary header.
    return HeaderFaceColor();
}

void TqaOffice11LookAndFeelPainter::DrawBreadcrumbEditBorders(TqaCanvas* canvas, const TRect& r,
                                                              const TqaBorders& borders, TqeBreadcrumbEditState)
{
    canvas->FrameRect(r, Office11FrameColor, 1, borders);
}

void TqaOffice11LookAndFeelPainter::DrawBreadcrumbButtonFace(TqaCanvas* canvas, const TRect& r,
                                                             const TqaBorders& borders,
                                                             TqeBreadcrumbEditButtonState state)
{
    if (r.IsEmpty())
        return;
    // Equal ends make a plain fill, which is what the states not named below get.
    TColor from = HeaderFaceColor(), to = from;
    switch (state) {
    case qebcbsFocused:
        // Focus alone is plain; hot and pressed have two different ends.
        from = to = Office11HotColor;
        break;
    case qebcbsHot:
        from = Office11HotColor;
        to = Office11HotColor2;
        break;
    case qebcbsPressed:
        from = Office11PressedColor2;
        to = Office11HotColor;
        break;
    default:
        break;
    }
    DrawMidpointGradientRect(*canvas->GetCanvas(), r, from, to, false);
    // Drawn last, so the gradient does not cover the requested borders.
    canvas->FrameRect(r, Office11BorderColor, 1, borders);
}

void TqaOffice11LookAndFeelPainter::DrawDropDownListBoxBackground(TqaCanvas* canvas, const TRect& r,
                                                                  bool hasBorders)
{
    // With borders, 0,0 to 100,50 gets a border line at the edge, a ring of background colour one
    // pixel in, and a fill from 2,2 to 98,48. The ring and the fill share a colour, so a single
    // line is seen. Without borders the fill takes the whole rectangle.
    if (hasBorders) {
        canvas->FrameRect(r, Office11BorderColor);
        canvas->FrameRect(RectInflateBy(r, -1, -1, -1, -1), Office11DropDownBackgroundColor);
    }
    canvas->FillRect(hasBorders ? RectInflateBy(r, -2, -2, -2, -2) : r, Office11DropDownBackgroundColor);
}

void TqaOffice11LookAndFeelPainter::DrawDropDownListBoxGutterBackground(TqaCanvas* canvas, const TRect& r)
{
    DrawMidpointGradientRect(*canvas->GetCanvas(), r, Office11DropDownGutterLightColor,
                             Office11DropDownGutterDarkColor, true);
}

void TqaOffice11LookAndFeelPainter::DrawDropDownListBoxSelection(TqaCanvas* canvas, const TRect& r, const TRect&)
{
    canvas->FillRect(r, Office11HotColor);
    // The frame follows the fill and so stays visible; the second rectangle is not used.
    FrameSelectionRect(*canvas->GetCanvas(), r);
}

void TqaOffice11LookAndFeelPainter::DrawDropDownListBoxSeparator(TqaCanvas* canvas, const TRect& r,
                                                                 const TRect& gutterRect)
{
    // The line is placed 8 pixels right of the gutter: a gutter ending at 24 gives 32.
    DrawDropDownListBoxSeparatorLine(canvas, r, gutterRect.Right + 8, Office11SeparatorDarkColor);
}

void TqaOffice11LookAndFeelPainter::DrawAlertWindowBackground(TqaCanvas* canvas, const TRect& bounds)
{
    canvas->FrameRect(bounds, Office11FrameColor);
    // Inset by one pixel so that the gradient leaves the frame whole.
    DrawGradientRect(*canvas->GetCanvas(), RectInflateBy(bounds, -1, -1, -1, -1), Office11LightFaceColor,
                     Office11FaceColor, false);
}

TSize TqaOffice11LookAndFeelPainter::GetBevelMinimalShapeSize(TqeBevelShape)
{
    // Two pixels each way hold one of the dark and one of the light colour that
    // GetBevelShapeColors hands out.
    return {2, 2};
}

void TqaOffice11LookAndFeelPainter::GetBevelShapeColors(TColor& color1, TColor& color2)
{
    color1 = Office11SeparatorDarkColor;
    color2 = Office11SeparatorLightColor;
}
