/*
 * Paints controls with the platform's visual-style themes and falls back to the classic drawing
 * where a theme is missing. A typical drawing method maps the button state to a theme state
 * number, asks for the theme handle of a control class and draws one numbered part; without a
 * handle it passes the same arguments to an inherited method. Size, margin and colour queries take
 * the same route and use the same part numbers as the drawing methods, so layout and painting
 * agree and have to be changed together. No handle or measurement is kept between calls, so a
 * theme switched on or off takes effect at the next call.
 */
#include "lookandfeel/qaWinXPLookAndFeelPainter.h"

#include "lookandfeel/qaGeometry.h"
#include "lookandfeel/qeOffice11.h"
#include "lookandfeel/qeUxTheme.h"

#include <algorithm>

VELMIRA_CLASS_INFO(TqaWinXPLookAndFeelPainter, table) {}

namespace {

// These numbers go straight into the theme API calls as size kinds and property ids, so they are
// fixed by the platform and can't be renumbered.
constexpr int32_t kTrueSize = 1, kMinSize = 0;
constexpr int32_t kFillColorProperty = 204, kTextColorProperty = 3803;
constexpr int32_t kSizingMarginsProperty = 3601, kContentMarginsProperty = 3602;

// Every theme lookup in this code goes through here. A null handle means the class has no theme at
// the moment, which is what sends callers to their fallback. The code here doesn't release the
// handle it gets.
TqeThemeHandle Theme(TqeThemedObjectType kind)
{
    return AcquireThemeHandle(kind);
}

// A colour of the theme: the variable starts at 255 and counts only when
// the call answers 0.
bool ThemeColorOf(TqeThemedObjectType kind, int32_t part, int32_t state, int32_t property, TColor& color)
{
    const TqeThemeHandle theme = Theme(kind);
    if (!theme)
        return false;
    TColor value = 255;
    if (GetThemeColor(theme, part, state, property, value) != 0)
        return false;
    // The output is written on success only. DrawDropDownListBoxBackground depends on this: it
    // fills its variables with system colours first and ignores the result.
    color = value;
    return true;
}

// The size may be used only after a true answer. Without a theme the call is skipped through the
// short circuit and the caller's variable stays as it was. The null device context and null
// rectangle ask for the size independently of a canvas or a place.
bool ThemePartSize(TqeThemedObjectType kind, int32_t part, int32_t state, int32_t sizeKind, TSize& size)
{
    const TqeThemeHandle theme = Theme(kind);
    return theme && GetThemePartSize(theme, nullptr, part, state, nullptr, sizeKind, size) == 0;
}

// Fills the margins as four distances, not as a rectangle with an area: Left and Right are widths,
// Top and Bottom heights. As with ThemePartSize, they count only when the answer is true.
bool ThemeContentMargins(TqeThemedObjectType kind, int32_t part, int32_t state, TRect& margins)
{
    const TqeThemeHandle theme = Theme(kind);
    return theme && GetThemeMargins(theme, nullptr, part, state, kContentMarginsProperty, nullptr, margins) == 0;
}

// The content rectangle of a 100 x 100 part, or none.
bool ThemeContentOf100(TqeThemedObjectType kind, int32_t part, int32_t state, TRect& content)
{
    // The probe rectangle starts at 0, 0, so the content's Left and Top are the border widths
    // themselves. A content rectangle of 3, 3, 97, 97 means a border of 3 on each side.
    const TqeThemeHandle theme = Theme(kind);
    return theme &&
           GetThemeBackgroundContentRect(theme, nullptr, part, state, Rect(0, 0, 100, 100), content) == 0;
}

// True says that a theme handle was found; the result of the drawing call itself isn't looked at.
// A caller's fallback therefore depends just on whether the class is themed. The optional clip
// limits the painted area without changing how the part is laid out in r.
bool DrawPart(TqaCanvas* canvas, TqeThemedObjectType kind, int32_t part, int32_t state, const TRect& r,
              const TRect* clip = nullptr)
{
    const TqeThemeHandle theme = Theme(kind);
    if (!theme)
        return false;
    DrawThemeBackground(theme, *canvas->GetCanvas(), part, state, r, clip);
    return true;
}

// Turns a corner and a theme size into a rectangle, for parts that must be drawn at their own size
// instead of being stretched.
TRect SizedAt(int32_t x, int32_t y, const TSize& size)
{
    return Bounds(x, y, size.cx, size.cy);
}

// A theme state from a table by button state (default to disabled); a state
// out of range takes the normal one's.
int32_t MappedThemeState(const int32_t (&states)[5], TqaButtonState state)
{
    // The table needs one entry for each of the five button states, in the order of the
    // enumeration, because the state is the index.
    return states[state <= qabsDisabled ? state : qabsNormal];
}

} // namespace

// The default button has a look of its own here, state 5, while the normal one takes 1 and the
// disabled one 4. Use this map for push buttons; GenericThemeState is for parts without a default
// look.
int32_t PushButtonThemeState(TqaButtonState state)
{
    static constexpr int32_t states[] = {5, 1, 2, 3, 4};
    return MappedThemeState(states, state);
}

// Differs from the push-button map in its first entry alone: a default button takes state 1, the
// same as a normal one.
int32_t GenericThemeState(TqaButtonState state)
{
    static constexpr int32_t states[] = {1, 1, 2, 3, 4};
    return MappedThemeState(states, state);
}

int32_t ScrollBarThemeState(TqaButtonState state)
{
    return GenericThemeState(state);
}

// For parts whose states come in runs of four: normal, hot, pressed, disabled. The caller adds the
// offset to the first state of a run, so a checked box that is disabled gets 5 + 3 = 8. The
// default state counts as normal.
int32_t ThemeStateOffset(TqaButtonState state)
{
    switch (state) {
    case qabsHot:
        return 1;
    case qabsPressed:
        return 2;
    case qabsDisabled:
        return 3;
    default:
        return 0;
    }
}

QString TqaWinXPLookAndFeelPainter::LookAndFeelName()
{
    return QStringLiteral("Native");
}

TqaLookAndFeelStyle TqaWinXPLookAndFeelPainter::LookAndFeelStyle()
{
    return lfsNative;
}

// Without visual styles the answer is false, so the full redraw is asked for only while themes are
// on.
bool TqaWinXPLookAndFeelPainter::NeedRedrawOnResize()
{
    return VisualStylesEnabled();
}

int32_t TqaWinXPLookAndFeelPainter::SeparatorSize()
{
    return 6;
}

int32_t TqaWinXPLookAndFeelPainter::ButtonTextOffset()
{
    return 2;
}

int32_t TqaWinXPLookAndFeelPainter::ButtonTextShift()
{
    return 0;
}

bool TqaWinXPLookAndFeelPainter::DrawExpandButtonFirst()
{
    return false;
}

bool TqaWinXPLookAndFeelPainter::IsButtonHotTrack()
{
    return true;
}

// The border is part of the themed picture, so drawBorder matters only to the fallback.
void TqaWinXPLookAndFeelPainter::DrawArrow(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                                           TqaArrowDirection direction, bool drawBorder)
{
    // Each direction owns a run of four states, starting at 1, 5, 9 and 13. A direction with the
    // value 2 that is pressed gives 1 + 4 * 2 + 2 = 11. A direction beyond adRight is drawn as
    // adUp.
    const int32_t first = 1 + 4 * int32_t(direction <= adRight ? direction : adUp);
    if (!DrawPart(canvas, totScrollBar, 1, first + ThemeStateOffset(state), r))
        TqaCustomLookAndFeelPainter::DrawArrow(canvas, r, state, direction, drawBorder);
}

void TqaWinXPLookAndFeelPainter::DrawArrowBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state)
{
    if (!DrawPart(canvas, totButton, 1, PushButtonThemeState(state), r))
        TqaCustomLookAndFeelPainter::DrawArrowBorder(canvas, r, state);
}

// The themed width of 1 matches DrawBorder, which leaves just a one-pixel ring open for painting.
// Both test the same theme class, so they switch to the classic border together.
int32_t TqaWinXPLookAndFeelPainter::BorderSize()
{
    return Theme(totListView) ? 1 : TqaStandardLookAndFeelPainter::BorderSize();
}

void TqaWinXPLookAndFeelPainter::DrawBorder(TqaCanvas* canvas, const TRect& r)
{
    if (!Theme(totListView)) {
        TqaStandardLookAndFeelPainter::DrawBorder(canvas, r);
        return;
    }
    // The saved clip region has to be put back after drawing; otherwise the inside of r would stay
    // closed to whatever is painted next.
    canvas->SaveClipRegion();
    // The theme part covers the whole rectangle, so the inside is cut out of the clip first and
    // the content already there survives. For r = 0, 0, 50, 20 the excluded area is 1, 1, 49, 19.
    canvas->ExcludeClipRect(RectInflateBy(r, -1, -1, -1, -1));
    DrawPart(canvas, totListView, 5, 0, r);
    canvas->RestoreClipRegion();
}

// DrawBevelLine uses the same two parts, so separators and bevel lines look alike under a theme.
void TqaWinXPLookAndFeelPainter::DoDrawSeparator(TqaCanvas* canvas, const TRect& r, bool isVertical)
{
    if (!DrawPart(canvas, totToolBar, isVertical ? 5 : 6, 1, r))
        TqaCustomLookAndFeelPainter::DoDrawSeparator(canvas, r, isVertical);
}

// One number stands for all four sides: the left margin of the button's content is taken as the
// border width. It is asked for per state, so it may differ between a normal and a pressed button.
int32_t TqaWinXPLookAndFeelPainter::ButtonBorderSize(TqaButtonState state)
{
    TRect content;
    if (ThemeContentOf100(totButton, 1, PushButtonThemeState(state), content))
        return content.Left;
    // The fallback asks for the normal state whatever state was passed, so the classic border
    // width doesn't change while a button is pressed.
    return TqaStandardLookAndFeelPainter::ButtonBorderSize(qabsNormal);
}

TColor TqaWinXPLookAndFeelPainter::ButtonColor(TqaButtonState state)
{
    TColor color;
    if (ThemeColorOf(totButton, 1, PushButtonThemeState(state), kFillColorProperty, color))
        return color;
    return TqaCustomLookAndFeelPainter::ButtonColor(state);
}

// The theme's text colour wins over defaultColor, which is used only by the inherited method when
// the theme has no answer.
TColor TqaWinXPLookAndFeelPainter::ButtonSymbolColor(TqaButtonState state, TColor defaultColor)
{
    TColor color;
    if (ThemeColorOf(totButton, 1, PushButtonThemeState(state), kTextColorProperty, color))
        return color;
    return TqaCustomLookAndFeelPainter::ButtonSymbolColor(state, defaultColor);
}

// Uses the real rectangle and the canvas's device context instead of the 100 x 100 probe, since
// the result is a place on the canvas and not a border width. State 1 is asked for always, so the
// focus rectangle doesn't move with the button state.
TRect TqaWinXPLookAndFeelPainter::ButtonFocusRect(TqaCanvas* canvas, const TRect& r)
{
    const TqeThemeHandle theme = Theme(totButton);
    TRect content;
    if (theme && GetThemeBackgroundContentRect(theme, canvas->GetCanvas(), 1, 1, r, content) == 0)
        return content;
    return TqaCustomLookAndFeelPainter::ButtonFocusRect(canvas, r);
}

// Under a theme the border, the colours and the font effects come from the theme part, and
// drawBorder, color, textColor and wordWrap are not used. They still have to be passed on, because
// the fallback needs them.
void TqaWinXPLookAndFeelPainter::DrawButton(TqaCanvas* canvas, TRect r, const QString& caption,
                                            TqaButtonState state, bool drawBorder, TColor color,
                                            TColor textColor, bool wordWrap, bool isToolButton)
{
    const TqeThemeHandle theme = Theme(isToolButton ? totToolBar : totButton);
    if (!theme) {
        TqaCustomLookAndFeelPainter::DrawButton(canvas, r, caption, state, drawBorder, color, textColor,
                                                wordWrap, isToolButton);
        return;
    }
    const int32_t themeState = PushButtonThemeState(state);
    DrawThemeBackground(theme, *canvas->GetCanvas(), 1, themeState, r);
    // 37 is 32 + 4 + 1: the single-line bit, also named in DrawThemedText, and the Win32 bits for
    // vertical and horizontal centring. Vertical centring works in Win32 text drawing only
    // together with the single-line bit.
    constexpr uint32_t centredOnOneLine = 37;
    // The length of -1 takes the whole caption, up to its terminating null.
    DrawThemeText(theme, *canvas->GetCanvas(), 1, themeState, caption, -1, centredOnOneLine, 0, r);
}

void TqaWinXPLookAndFeelPainter::DrawExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                                                  TColor color)
{
    if (!DrawPart(canvas, totTreeview, 2, expanded ? 2 : 1, r)) {
        TqaStandardLookAndFeelPainter::DrawExpandButton(canvas, r, expanded, color);
        return;
    }
    // The button is cut out of the clip region, so a background or line painted afterwards can't
    // cover it. The clip is not restored here: it stays in force for the caller, who has to save
    // and restore it around the call if r must become paintable again.
    canvas->ExcludeClipRect(r);
}

void TqaWinXPLookAndFeelPainter::DrawGroupExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                                                       TqaButtonState state)
{
    // Default, normal and disabled all take state 1; hot and pressed are the two that look
    // different. Expanded groups use part 6 and collapsed ones part 7.
    const int32_t themeState = state == qabsHot ? 2 : state == qabsPressed ? 3 : 1;
    if (!DrawPart(canvas, totExplorerBar, expanded ? 6 : 7, themeState, r))
        TqaStandardLookAndFeelPainter::DrawGroupExpandButton(canvas, r, expanded, state);
}

void TqaWinXPLookAndFeelPainter::DrawSmallExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                                                       TColor borderColor, TColor color)
{
    // The theme is tested here and not left to DrawExpandButton, whose own fallback would draw the
    // classic full button. Under a theme both buttons are the same picture, and borderColor and
    // color are not used.
    if (Theme(totTreeview))
        DrawExpandButton(canvas, r, expanded, clDefault);
    else
        TqaCustomLookAndFeelPainter::DrawSmallExpandButton(canvas, r, expanded, borderColor, color);
}

// One number is returned for both directions, taken from the width of the glyph in its expanded
// state.
int32_t TqaWinXPLookAndFeelPainter::ExpandButtonSize()
{
    TSize size;
    return ThemePartSize(totTreeview, 2, 2, kTrueSize, size)
               ? size.cx
               : TqaStandardLookAndFeelPainter::ExpandButtonSize();
}

// Measured on the collapsed part, 7, although DrawGroupExpandButton uses part 6 for expanded
// groups; the layout thus stays the same when a group opens or closes.
int32_t TqaWinXPLookAndFeelPainter::GroupExpandButtonSize()
{
    TSize size;
    return ThemePartSize(totExplorerBar, 7, 1, kTrueSize, size)
               ? size.cx
               : TqaCustomLookAndFeelPainter::GroupExpandButtonSize();
}

// Hit testing follows the shape of the themed button and not its rectangle, so a point in a corner
// of r can miss a round button. r and p have to be in the same coordinates.
bool TqaWinXPLookAndFeelPainter::IsPointOverGroupExpandButton(const TRect& r, const TPoint& p)
{
    const TqeThemeHandle theme = Theme(totExplorerBar);
    if (!theme)
        return TqaCustomLookAndFeelPainter::IsPointOverGroupExpandButton(r, p);
    TRegion region;
    // When the theme can't give a region the point counts as outside. The inherited test is used
    // only when there is no theme at all.
    if (GetThemeBackgroundRegion(theme, nullptr, 7, 2, r, region) != 0)
        return false;
    return region.Contains(p.X, p.Y);
}

// Has to make the same choice as DrawSmallExpandButton: the size of the full button when the
// tree-view theme exists, since that is what gets drawn.
int32_t TqaWinXPLookAndFeelPainter::SmallExpandButtonSize()
{
    return Theme(totTreeview) ? ExpandButtonSize() : TqaCustomLookAndFeelPainter::SmallExpandButtonSize();
}

// The themed check box picture includes its frame, so the border takes no room. DrawCheckBorder
// draws nothing in the same case; the two and DrawCheck all depend on the button theme and belong
// together.
int32_t TqaWinXPLookAndFeelPainter::CheckBorderSize()
{
    return Theme(totButton) ? 0 : TqaCustomLookAndFeelPainter::CheckBorderSize();
}

TSize TqaWinXPLookAndFeelPainter::CheckButtonSize()
{
    TSize size;
    return ThemePartSize(totButton, 3, 5, kTrueSize, size) ? size
                                                           : TqaCustomLookAndFeelPainter::CheckButtonSize();
}

void TqaWinXPLookAndFeelPainter::DrawCheck(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                                           bool checked, TColor color)
{
    // Unchecked boxes use states 1 to 4 and checked ones 5 to 8. A hot checked box gives 5 + 1 =
    // 6.
    if (!DrawPart(canvas, totButton, 3, (checked ? 5 : 1) + ThemeStateOffset(state), r))
        TqaCustomLookAndFeelPainter::DrawCheck(canvas, r, state, checked, color);
}

void TqaWinXPLookAndFeelPainter::DrawCheckBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state)
{
    // Nothing to draw under a theme, because DrawCheck paints the frame with the mark.
    if (!Theme(totButton))
        TqaStandardLookAndFeelPainter::DrawCheckBorder(canvas, r, state);
}

void TqaWinXPLookAndFeelPainter::DrawRadioButton(TqaCanvas* canvas, int32_t x, int32_t y,
                                                 TqaButtonState buttonState, bool checked, bool focused,
                                                 TColor brushColor, bool isDesigning)
{
    // Radio buttons use the same numbering as check boxes, on part 2. The caller gives only the
    // top left corner; the size comes from RadioButtonSize, so the picture fills the space the
    // layout reserved. focused, brushColor and isDesigning reach the fallback only.
    if (!DrawPart(canvas, totButton, 2, (checked ? 5 : 1) + ThemeStateOffset(buttonState),
                  SizedAt(x, y, RadioButtonSize())))
        TqaCustomLookAndFeelPainter::DrawRadioButton(canvas, x, y, buttonState, checked, focused, brushColor,
                                                     isDesigning);
}

TSize TqaWinXPLookAndFeelPainter::RadioButtonSize()
{
    TSize size;
    return ThemePartSize(totButton, 2, 1, kTrueSize, size) ? size
                                                           : TqaCustomLookAndFeelPainter::RadioButtonSize();
}

TPoint TqaWinXPLookAndFeelPainter::FilterCloseButtonSize()
{
    TSize size;
    // Four pixels are added in each direction, so a 13 x 13 glyph asks for 17 x 17.
    // SmallCloseButtonSize returns the same glyph's size without the addition.
    if (ThemePartSize(totWindow, 19, 1, kTrueSize, size))
        return TPoint{size.cx + 4, size.cy + 4};
    return TqaCustomLookAndFeelPainter::FilterCloseButtonSize();
}

void TqaWinXPLookAndFeelPainter::DrawFilterCloseButton(TqaCanvas* canvas, const TRect& r,
                                                       TqaButtonState state)
{
    if (!DrawPart(canvas, totWindow, 19, GenericThemeState(state), r))
        TqaCustomLookAndFeelPainter::DrawFilterCloseButton(canvas, r, state);
}

TSize TqaWinXPLookAndFeelPainter::SmallCloseButtonSize()
{
    TSize size;
    return ThemePartSize(totWindow, 19, 1, kTrueSize, size)
               ? size
               : TqaCustomLookAndFeelPainter::SmallCloseButtonSize();
}

// From NT 6 on the thumb's content margins along the bar belong to its
// smallest length (the platform's fixed profile is NT 6.1, so they always
// count here).
int32_t TqaWinXPLookAndFeelPainter::ScrollBarMinimalThumbSize(bool vertical)
{
    // The same part numbers as the thumb in DrawScrollBarPart: 2 for a horizontal bar, 3 for a
    // vertical one.
    const int32_t part = vertical ? 3 : 2;
    TSize size;
    if (!ThemePartSize(totScrollBar, part, 1, kMinSize, size))
        return TqaCustomLookAndFeelPainter::ScrollBarMinimalThumbSize(vertical);
    int32_t length = vertical ? size.cy : size.cx;
    TRect margins;
    // The two margins that lie along the bar are added to the minimum. A vertical thumb with a
    // minimum height of 8 and margins of 3 at the top and bottom comes to 8 + 3 + 3 = 14. If the
    // margins can't be read, the bare minimum stands.
    if (OsWindowsVistaUp && ThemeContentMargins(totScrollBar, part, 1, margins))
        length += vertical ? margins.Top + margins.Bottom : margins.Left + margins.Right;
    return length;
}

// The theme is tested once at the top, so the results of the DrawPart calls below need no fallback
// of their own. r is a copy, and a part without an area draws nothing.
void TqaWinXPLookAndFeelPainter::DrawScrollBarPart(TqaCanvas* canvas, bool horizontal, TRect r,
                                                   TqaScrollBarPart part, TqaButtonState state)
{
    if (r.IsEmpty())
        return;
    if (!Theme(totScrollBar)) {
        TqaStandardLookAndFeelPainter::DrawScrollBarPart(canvas, horizontal, r, part, state);
        return;
    }
    const int32_t themeState = ScrollBarThemeState(state);
    switch (part) {
    case sbpLineUp:
    case sbpLineDown:
        // The line buttons go through DrawArrow because the theme's arrow states are numbered by
        // direction as well as by button state; ScrollBarThemeState alone can't express that.
        DrawArrow(canvas, r, state, ScrollBarPartArrowDirection(horizontal, part), true);
        break;
    case sbpThumbnail: {
        // The thumb goes first and the gripper on top of it; in the other order the thumb would
        // cover the gripper.
        DrawPart(canvas, totScrollBar, horizontal ? 2 : 3, themeState, r);
        const int32_t gripper = horizontal ? 8 : 9;
        TSize size;
        // An unknown gripper size doesn't suppress the gripper. The length test below applies only
        // to a size the theme has given, and leaves the gripper off a thumb that is too short.
        const bool known = ThemePartSize(totScrollBar, gripper, themeState, kTrueSize, size);
        if (!known || (horizontal ? r.Width() > size.cy : r.Height() > size.cx))
            DrawPart(canvas, totScrollBar, gripper, themeState, r);
        break;
    }
    case sbpPageUp:
    case sbpPageDown:
        // Page areas come in pairs: 4 and 5 for a horizontal bar, 6 and 7 for a vertical one, with
        // the second of the pair for sbpPageDown. A vertical page-down area is 6 + 1 = 7.
        DrawPart(canvas, totScrollBar, (horizontal ? 4 : 6) + (part == sbpPageDown ? 1 : 0), themeState, r);
        break;
    default:
        break;
    }
}

// Measures part 10 in state 1, the same that DoDrawSizeGrip draws, so the grip isn't stretched
// when it is laid out with this size.
TSize TqaWinXPLookAndFeelPainter::SizeGripSize()
{
    TSize size;
    return ThemePartSize(totScrollBar, 10, 1, kTrueSize, size) ? size
                                                               : TqaCustomLookAndFeelPainter::SizeGripSize();
}

void TqaWinXPLookAndFeelPainter::DoDrawSizeGrip(TqaCanvas* canvas, const TRect& r)
{
    if (!DrawPart(canvas, totScrollBar, 10, 1, r))
        TqaCustomLookAndFeelPainter::DoDrawSizeGrip(canvas, r);
}

// The themed button looks the same with and without an active filter; isFilterActive is for the
// fallback.
void TqaWinXPLookAndFeelPainter::DrawFilterDropDownButton(TqaCanvas* canvas, const TRect& r,
                                                          TqaButtonState state, bool isFilterActive)
{
    if (!DrawPart(canvas, totComboBox, 1, GenericThemeState(state), r))
        TqaStandardLookAndFeelPainter::DrawFilterDropDownButton(canvas, r, state, isFilterActive);
}

// Asks for the same part and state as CheckButtonSize, so the activate button is as large as a
// check box.
TPoint TqaWinXPLookAndFeelPainter::FilterActivateButtonSize()
{
    TSize size;
    if (ThemePartSize(totButton, 3, 5, kTrueSize, size))
        return TPoint{size.cx, size.cy};
    return TqaCustomLookAndFeelPainter::FilterActivateButtonSize();
}

// Both orientations share one piece of drawing code, written for a horizontal tab. drawn is where
// the theme part is laid out, clip is what may be painted, and the difference between the two
// hides edges that must not show. bkColor is used only by the fallback.
void TqaWinXPLookAndFeelPainter::DrawTab(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders,
                                         const QString& text, TqaButtonState state, bool vertical,
                                         TFont* font, TColor textColor, TColor bkColor, bool showPrefix)
{
    const TqeThemeHandle theme = Theme(totTab);
    if (!theme) {
        TqaCustomLookAndFeelPainter::DrawTab(canvas, r, borders, text, state, vertical, font, textColor,
                                             bkColor, showPrefix);
        return;
    }
    // The test applies to horizontal tabs too, although only vertical ones need a picture: a tab
    // that fails it is not drawn at all.
    if (!PictureFits(r))
        return;
    // A vertical tab is drawn turned on its side into a picture, then turned back.
    const TRect tab = vertical ? Rect(0, 0, r.Height(), r.Width()) : r;
    // Width and height are swapped: a vertical tab of 20 x 100 gets a picture of 100 x 20. For a
    // horizontal tab the pointer stays null and everything goes straight to the canvas.
    std::unique_ptr<TqaBitmap32> turned =
        vertical ? std::make_unique<TqaBitmap32>(tab.Width(), tab.Height()) : nullptr;
    TqaCanvas* target = turned ? turned->GetqaCanvas() : canvas;
    const bool pressed = state == qabsPressed;
    TRect drawn = tab, clip = tab;
    // A side without a border is pushed 2 pixels out of the clip, so its edge is cut off. In a
    // vertical tab the top and bottom of r stand for the left and right of the picture, because
    // the later turn moves the picture's left end to the top.
    if (!borders.Contains(vertical ? bTop : bLeft))
        drawn.Left -= 2;
    if (!borders.Contains(vertical ? bBottom : bRight))
        drawn.Right += 2;
    // A pressed tab is laid out one row taller and its lowest row cut off by the clip; another tab
    // gives up its last row instead. With a height of 20 the pressed tab is laid out in 21 rows
    // and shows 20, the other is laid out in 20 and shows 19.
    if (pressed)
        ++drawn.Bottom;
    else
        --clip.Bottom;
    const int32_t themeState = GenericThemeState(state);
    DrawThemeBackground(theme, *target->GetCanvas(), 1, themeState, drawn, &clip);
    TRect textRect = tab;
    // Taking 2 pixels off the bottom of a centred text area lifts the caption of a pressed tab by
    // one pixel.
    if (pressed)
        textRect.Bottom -= 2;
    DrawThemedText(target, theme, font, textColor, text, showPrefix, false, false, vaCenter, taCenter,
                   textRect, 1, themeState);
    // Turning back swaps the sides again, so the picture has the size of r and can be put at its
    // corner. The text was drawn before this step and is turned along with the tab.
    if (turned) {
        turned->Rotate(raPlus90);
        canvas->Draw(r.Left, r.Top, turned.get());
    }
}

void TqaWinXPLookAndFeelPainter::DrawTabBorder(TqaCanvas* canvas, const TRect& r, TqaBorder border,
                                               const TqaBorders& borders, bool vertical)
{
    // Nothing to do under a theme: the part painted by DrawTab includes the side edges, and
    // DrawTab itself leaves out the unwanted ones.
    if (!Theme(totTab))
        TqaStandardLookAndFeelPainter::DrawTabBorder(canvas, r, border, borders, vertical);
}

void TqaWinXPLookAndFeelPainter::DrawTabsRoot(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders,
                                              bool vertical)
{
    const TqeThemeHandle theme = Theme(totTab);
    TRect content;
    // Both a missing theme and a failed content query lead to the classic root, since the pane's
    // rectangle can't be worked out without the content margins.
    if (!theme || GetThemeBackgroundContentRect(theme, canvas->GetCanvas(), 9, 0, r, content) != 0) {
        TqaStandardLookAndFeelPainter::DrawTabsRoot(canvas, r, borders, vertical);
        return;
    }
    // The pane reaches past the rectangle by its margins, so that its
    // content ends at the rectangle's edges, and 10 pixels further on the
    // side facing the tabs.
    TRect pane = Rect(r.Left - (content.Left - r.Left), r.Top - (content.Top - r.Top),
                      r.Right + (r.Right - content.Right), r.Bottom + (r.Bottom - content.Bottom));
    // For r = 0, 0, 200, 30 with margins of 2 the pane is first -2, -2, 202, 32. The extra 10
    // pixels then make its bottom 42, which keeps the far edge well out of sight.
    if (vertical)
        pane.Right += 10;
    else
        pane.Bottom += 10;
    // The clip to r is what hides the pane's enlarged parts; without it they would be painted over
    // the surroundings.
    DrawThemeBackground(theme, *canvas->GetCanvas(), 9, 0, pane, &r);
}

// DrawTab can draw both orientations under a theme, so vertical is left to the inherited answer.
bool TqaWinXPLookAndFeelPainter::IsDrawTabImplemented(bool vertical)
{
    return Theme(totTab) ? true : TqaStandardLookAndFeelPainter::IsDrawTabImplemented(vertical);
}

bool TqaWinXPLookAndFeelPainter::IsTabHotTrack(bool vertical)
{
    return Theme(totTab) ? true : TqaStandardLookAndFeelPainter::IsTabHotTrack(vertical);
}

int32_t TqaWinXPLookAndFeelPainter::TabBorderSize(bool vertical)
{
    return Theme(totTab) ? 1 : TqaStandardLookAndFeelPainter::TabBorderSize(vertical);
}

// Common text output for tabs, headers and footer cells. The part and state should be those of the
// background just drawn, so that the text gets the look the theme gives that part. The canvas
// keeps the changed font afterwards.
void TqaWinXPLookAndFeelPainter::DrawThemedText(TqaCanvas* canvas, TqeThemeHandle theme, TFont* font,
                                                TColor textColor, const QString& text, bool showPrefix,
                                                bool showEndEllipsis, bool multiLine,
                                                TqaAlignmentVert alignVert, TAlignment alignHorz,
                                                const TRect& textRect, int32_t partId, int32_t stateId)
{
    if (text.isEmpty())
        return;
    // A null font leaves the canvas font in place. The colour is set after the assignment, so it
    // holds whichever font was chosen.
    if (font)
        canvas->GetFont()->Assign(font);
    canvas->GetFont()->SetColor(textColor);
    TRect r = textRect;
    // Win32 text drawing honours vertical alignment for single lines only. For wrapped text the
    // rectangle itself is moved beforehand, which is why a copy of textRect is needed.
    if (multiLine)
        canvas->AlignMultiLineTextRectVertically(r, text, alignVert, true, showPrefix);
    constexpr uint32_t editControl = 0x2000, singleLine = 0x20, wordBreak = 0x10, endEllipsis = 0x8000,
                       noPrefix = 0x800;
    // Both tables are indexed by the alignment enumerations, so their order must follow them:
    // left, right, centre and top, bottom, centre.
    static constexpr uint16_t horz[] = {qaAlignLeft, qaAlignRight, qaAlignHCenter};
    static constexpr uint16_t vert[] = {qaAlignTop, qaAlignBottom, qaAlignVCenter};
    // Word break and single line exclude each other, so exactly one of them is set.
    uint32_t flags = editControl | (multiLine ? wordBreak : singleLine);
    if (showEndEllipsis)
        flags |= endEllipsis;
    // Without prefixes an ampersand is drawn as a character; with them it underlines the letter
    // after it.
    if (!showPrefix)
        flags |= noPrefix;
    // The alignment flags are in the canvas's own numbering and have to be translated before they
    // join the Win32 flags. An alignment out of range falls back to left or top and never reads
    // past the tables.
    flags |= TextFlagsToDrawTextFlags(horz[alignHorz <= taCenter ? alignHorz : taLeftJustify] |
                                      vert[alignVert <= vaCenter ? alignVert : vaTop]);
    DrawThemeText(theme, *canvas->GetCanvas(), partId, stateId, text, -1, flags, 0, r);
}

// Empty on purpose of the override: the inherited splitter drawing is switched off, with or
// without a theme.
void TqaWinXPLookAndFeelPainter::DrawSplitter(TqaCanvas*, const TRect&, bool, bool, bool) {}

// ------------------------------------------------------------ headers and footers

namespace {

// Disabled and default headers share state 1 with normal ones. DrawHeader relies on this when it
// tests for 1 to find a header at rest.
int32_t HeaderThemeState(TqaButtonState state)
{
    static constexpr int32_t states[] = {1, 1, 2, 3, 1};
    return MappedThemeState(states, state);
}

} // namespace

// Indicator items are handed to the registered Flat painter. The comparison with this keeps the
// method from calling itself without end if this very object is registered as Flat; without a
// manager or a Flat painter the inherited drawing is used.
void TqaWinXPLookAndFeelPainter::DrawIndicatorItem(TqaCanvas* canvas, const TRect& r, TqaIndicatorKind kind,
                                                   TColor color, const TqaDrawBackgroundEvent& onDrawBackground)
{
    TqaCustomLookAndFeelPainter* flat = PaintersManager() ? PaintersManager()->GetPainter(lfsFlat) : nullptr;
    if (flat && flat != this)
        flat->DrawIndicatorItem(canvas, r, kind, color, onDrawBackground);
    else
        TqaCustomLookAndFeelPainter::DrawIndicatorItem(canvas, r, kind, color, onDrawBackground);
}

void TqaWinXPLookAndFeelPainter::LayoutViewDrawRecordCaption(TqaCanvas* canvas, const TRect& bounds,
                                                             TqaGroupBoxCaptionPosition position,
                                                             TqaButtonState state)
{
    // The border is drawn first and the caption background, a tab without text, over it. The empty
    // border set makes DrawTab push both ends out of the clip, so no side edges show; the empty
    // text makes the null font and default colours harmless. A caption anywhere but at the top
    // uses the vertical form.
    LayoutViewDrawRecordBorder(canvas, bounds, state, qaAllBorders);
    DrawTab(canvas, bounds, TqaBorders(), QString(), state, position != qagpTop, nullptr, clDefault, clDefault,
            false);
}

bool TqaWinXPLookAndFeelPainter::IsHeaderHotTrack()
{
    return true;
}

TPoint TqaWinXPLookAndFeelPainter::SortingMarkSize()
{
    return {7, 8};
}

bool TqaWinXPLookAndFeelPainter::FooterDrawCellsFirst()
{
    return false;
}

// Empty because DrawHeader already shows the press, through its theme state and the text moved by
// one pixel.
void TqaWinXPLookAndFeelPainter::DrawHeaderPressed(TqaCanvas*, const TRect&) {}

void TqaWinXPLookAndFeelPainter::DrawSortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting)
{
    // Both colours are the button shadow, so the mark comes out in a single tone.
    DrawSortingArrow(canvas, r, clBtnShadow, clBtnShadow, ascendingSorting);
}

void TqaWinXPLookAndFeelPainter::DrawSummarySortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting)
{
    DrawSummarySortingArrow(canvas, r, clBtnShadow, clBtnShadow, ascendingSorting);
}

// Under a theme the part supplies the whole background and its edges; neighbors, borders, bkColor,
// onDrawBackground and isGroup are used by the fallback only.
void TqaWinXPLookAndFeelPainter::DrawHeader(TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds,
                                            const TqaNeighbors& neighbors, const TqaBorders& borders,
                                            TqaButtonState state, TAlignment alignmentHorz,
                                            TqaAlignmentVert alignmentVert, bool multiLine, bool showEndEllipsis,
                                            const QString& text, TFont* font, TColor textColor, TColor bkColor,
                                            const TqaDrawBackgroundEvent& onDrawBackground, bool isLast,
                                            bool isGroup)
{
    const TqeThemeHandle theme = Theme(totHeader);
    if (!theme) {
        TqaCustomLookAndFeelPainter::DrawHeader(canvas, bounds, textAreaBounds, neighbors, borders, state,
                                                alignmentHorz, alignmentVert, multiLine, showEndEllipsis, text,
                                                font, textColor, bkColor, onDrawBackground, isLast, isGroup);
        return;
    }
    const int32_t stateId = HeaderThemeState(state);
    const uint8_t scheme = GetOffice11Scheme();
    // Part 3 is for the last header at rest, and only in colour schemes 1 and 2. A last header
    // that is hot has stateId 2 and gets part 1, as do all headers that are not last.
    const int32_t partId = isLast && stateId == 1 && (scheme == 1 || scheme == 2) ? 3 : 1;
    DrawThemeBackground(theme, *canvas->GetCanvas(), partId, stateId, bounds);
    // The text follows the press by one pixel to the right and down; the background stays where it
    // is.
    const TRect textRect = state == qabsPressed ? RectOffsetBy(textAreaBounds, 1, 1, true) : textAreaBounds;
    // Prefixes are off, so an ampersand in a column caption is shown as it is.
    DrawThemedText(canvas, theme, font, textColor, text, false, showEndEllipsis, multiLine, alignmentVert,
                   alignmentHorz, textRect, partId, stateId);
}

void TqaWinXPLookAndFeelPainter::DrawHeaderControlSection(
    TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds, const TqaNeighbors& neighbors,
    const TqaBorders& borders, TqaButtonState state, TAlignment alignmentHorz, TqaAlignmentVert alignmentVert,
    bool multiLine, bool showEndEllipsis, const QString& text, TFont* font, TColor textColor, TColor bkColor)
{
    // The face colour goes down first and shows through wherever the header part leaves pixels
    // transparent. Drawn after DrawHeader it would wipe out the section.
    canvas->FillRect(bounds, clBtnFace);
    DrawHeader(canvas, bounds, textAreaBounds, neighbors, borders, state, alignmentHorz, alignmentVert, multiLine,
               showEndEllipsis, text, font, textColor, bkColor);
}

int32_t TqaWinXPLookAndFeelPainter::HeaderBorderSize()
{
    TRect content;
    if (!ThemeContentOf100(totHeader, 1, 1, content))
        return TqaStandardLookAndFeelPainter::HeaderBorderSize();
    // The mean of the left and top margins, rounded down but never less than 1: margins of 3 and 2
    // give 2, margins of 0 and 1 give 0 and are raised to 1.
    return std::max(1, (content.Left + content.Top) / 2);
}

int32_t TqaWinXPLookAndFeelPainter::HeaderControlSectionBorderSize(TqaButtonState)
{
    return HeaderBorderSize();
}

// Takes HeaderBorderSize off all four sides, the same width that HeaderControlSectionBorderSize
// reports, so size and content stay in step. The state makes no difference under a theme.
TRect TqaWinXPLookAndFeelPainter::HeaderControlSectionContentBounds(const TRect& bounds, TqaButtonState state)
{
    if (!Theme(totHeader))
        return TqaCustomLookAndFeelPainter::HeaderControlSectionContentBounds(bounds, state);
    const int32_t size = HeaderBorderSize();
    return RectInflateBy(bounds, -size, -size, -size, -size);
}

void TqaWinXPLookAndFeelPainter::DrawFooterBorder(TqaCanvas* canvas, const TRect& r)
{
    // 15 is 1 + 2 + 4 + 8, one bit for each side of the rectangle.
    constexpr uint32_t sunkenOuter = 4, allSides = 15;
    const TqeThemeHandle theme = Theme(totEdit);
    if (theme)
        DrawThemeEdge(theme, *canvas->GetCanvas(), 0, 0, r, sunkenOuter, allSides);
    else
        TqaStandardLookAndFeelPainter::DrawFooterBorder(canvas, r);
}

// Tests the same edit theme as DrawFooterBorder, so the reserved width changes over together with
// the drawing.
int32_t TqaWinXPLookAndFeelPainter::FooterBorderSize()
{
    return Theme(totEdit) ? 1 : TqaStandardLookAndFeelPainter::FooterBorderSize();
}

// The cell frame is borrowed from part 1 of the track-bar theme. FooterCellBorderSize measures the
// same part and state, and FooterCellOffset tests the same theme; all three have to change
// together if another part is chosen.
void TqaWinXPLookAndFeelPainter::DrawFooterCell(TqaCanvas* canvas, const TRect& bounds, TAlignment alignmentHorz,
                                                TqaAlignmentVert alignmentVert, bool multiLine,
                                                const QString& text, TFont* font, TColor textColor,
                                                TColor bkColor, const TqaDrawBackgroundEvent& onDrawBackground)
{
    const TqeThemeHandle theme = Theme(totTrackBar);
    if (!theme) {
        TqaCustomLookAndFeelPainter::DrawFooterCell(canvas, bounds, alignmentHorz, alignmentVert, multiLine, text,
                                                    font, textColor, bkColor, onDrawBackground);
        return;
    }
    DrawThemeBackground(theme, *canvas->GetCanvas(), 1, 1, bounds);
    // The ellipsis is off here, unlike in DrawHeader, where the caller decides. Text is laid out
    // in FooterCellTextArea and not in the full cell, to keep clear of the frame.
    DrawThemedText(canvas, theme, font, textColor, text, false, false, multiLine, alignmentVert, alignmentHorz,
                   FooterCellTextArea(bounds), 1, 1);
}

int32_t TqaWinXPLookAndFeelPainter::FooterCellBorderSize()
{
    TRect content;
    return ThemeContentOf100(totTrackBar, 1, 1, content) ? content.Left
                                                          : TqaStandardLookAndFeelPainter::FooterCellBorderSize();
}

int32_t TqaWinXPLookAndFeelPainter::FooterCellOffset()
{
    return Theme(totTrackBar) ? 1 : TqaStandardLookAndFeelPainter::FooterCellOffset();
}

// ------------------------------------------------------------ scheduler, group boxes, pop-ups, track bars

namespace {

constexpr int32_t kDrawSize = 2;
constexpr int32_t kBorderColorProperty = 3801, kMenuDarkFrameProperty = 3804, kMenuLightFrameProperty = 3805;

// The first row serves vertical bars and the second horizontal ones; the column is the side of the
// ticks. A tick value out of range is treated as tbtaBoth. CorrectThumbRect and DrawTrackBarThumb
// both use this map, so the measured thumb is the one drawn.
int32_t TrackBarThumbPart(bool horizontal, TqaTrackBarTicksAlign ticks)
{
    static constexpr int32_t parts[2][3] = {{7, 8, 6}, {5, 4, 3}};
    return parts[horizontal ? 1 : 0][ticks <= tbtaBoth ? ticks : tbtaBoth];
}

// The default state looks like the third entry, both being 2, and disabled takes 5; state 4 isn't
// used.
int32_t TrackBarThumbState(TqaButtonState state)
{
    static constexpr int32_t states[] = {2, 1, 2, 3, 5};
    return MappedThemeState(states, state);
}

// Default and normal share state 2, so a navigator button at rest doesn't use state 1.
int32_t SchedulerNavigatorButtonState(TqaButtonState state)
{
    static constexpr int32_t states[] = {2, 2, 5, 3, 4};
    return MappedThemeState(states, state);
}

// The button part's states of a breadcrumb button; 0 draws nothing.
int32_t BreadcrumbButtonThemeState(TqeBreadcrumbEditButtonState state)
{
    switch (state) {
    case qebcbsFocused:
        return 1;
    case qebcbsHot:
        return 2;
    case qebcbsPressed:
        return 3;
    default:
        return 0;
    }
}

// Any state not listed, the resting one included, gets 1.
int32_t BreadcrumbEditThemeState(TqeBreadcrumbEditState state)
{
    switch (state) {
    case qebcsFocused:
        return 5;
    case qebcsHot:
        return 2;
    case qebcsDisabled:
        return 4;
    default:
        return 1;
    }
}

// The rectangle grown on the sides not named by the margins given.
TRect GrownOutside(const TRect& r, const TqaBorders& borders, const TRect& margins)
{
    // margins holds four distances. With margins of 3 and borders naming everything but the right
    // side, a rectangle from 10 to 110 grows to 113 on the right and stays put elsewhere. Clipped
    // to the old rectangle, the right edge disappears.
    return RectInflateBy(r, borders.Contains(bLeft) ? 0 : margins.Left, borders.Contains(bTop) ? 0 : margins.Top,
                         borders.Contains(bRight) ? 0 : margins.Right,
                         borders.Contains(bBottom) ? 0 : margins.Bottom);
}

} // namespace

TColor TqaWinXPLookAndFeelPainter::DefaultSchedulerViewContentColor()
{
    return RGB(255, 255, 213);
}

// The scheduler's border colour is taken from the combo-box theme. DrawSchedulerSplitterBorder
// asks for the same property, so splitters match the borders.
TColor TqaWinXPLookAndFeelPainter::DefaultSchedulerBorderColor()
{
    TColor color;
    return ThemeColorOf(totComboBox, 1, 1, kBorderColorProperty, color)
               ? color
               : TqaCustomLookAndFeelPainter::DefaultSchedulerBorderColor();
}

TRect TqaWinXPLookAndFeelPainter::SchedulerEventProgressOffsets()
{
    return Rect(3, 3, 3, 3);
}

void TqaWinXPLookAndFeelPainter::DrawSchedulerEventProgress(TqaCanvas* canvas, const TRect& bounds,
                                                            const TRect& progress, const TqaViewParams& viewParams,
                                                            bool transparent)
{
    // The result of the first call decides for both: once the bar's background is drawn, the theme
    // exists and the filled part needs no fallback.
    if (!DrawPart(canvas, totProgress, 1, 0, bounds)) {
        TqaCustomLookAndFeelPainter::DrawSchedulerEventProgress(canvas, bounds, progress, viewParams, transparent);
        return;
    }
    DrawPart(canvas, totProgress, 3, 0, progress);
}

void TqaWinXPLookAndFeelPainter::DrawSchedulerNavigatorButton(TqaCanvas* canvas, const TRect& r,
                                                              TqaButtonState state)
{
    if (!DrawPart(canvas, totToolBar, 1, SchedulerNavigatorButtonState(state), r))
        TqaCustomLookAndFeelPainter::DrawSchedulerNavigatorButton(canvas, r, state);
}

void TqaWinXPLookAndFeelPainter::DrawSchedulerNavigationButtonContent(TqaCanvas* canvas, const TRect& r,
                                                                      const TRect& arrowRect, bool isNextButton,
                                                                      TqaButtonState state)
{
    const TqeThemeHandle theme = Theme(totTab);
    if (!theme) {
        TqaCustomLookAndFeelPainter::DrawSchedulerNavigationButtonContent(canvas, r, arrowRect, isNextButton,
                                                                          state);
        return;
    }
    // Only the background depends on the picture; if r fails the test, the arrow below is still
    // drawn.
    if (PictureFits(r)) {
        TqaBitmap32 button(r);
        // What is already on the canvas is copied in, so transparent pixels of the tab part show
        // the real background after the picture is put back.
        button.GetqaCanvas()->CopyRect(Rect(0, 0, r.Width(), r.Height()), *canvas->GetCanvas(), r);
        // The copy is turned so that the tab part can be drawn upright, then turned back by the
        // opposite angle, which also puts the background the right way round. A button of 20 x 80
        // is drawn as 80 x 20; GetWidth and GetHeight are therefore read after the turn.
        button.Rotate(isNextButton ? raMinus90 : raPlus90);
        DrawThemeBackground(theme, *button.GetCanvas(), 1, GenericThemeState(state),
                            Rect(0, 0, button.GetWidth(), button.GetHeight()));
        button.Rotate(isNextButton ? raPlus90 : raMinus90);
        canvas->Draw(r.Left, r.Top, &button);
    }
    // Drawn last and straight onto the canvas, so the picture doesn't cover it and it isn't
    // turned.
    DrawSchedulerNavigationButtonArrow(canvas, arrowRect, isNextButton, ButtonSymbolColor(state, clDefault));
}

void TqaWinXPLookAndFeelPainter::DrawSchedulerSplitterBorder(TqaCanvas* canvas, const TRect& r,
                                                             const TqaViewParams& viewParams, bool isHorizontal)
{
    TColor border;
    // Both conditions must hold, the list-view theme and a readable combo-box border colour;
    // otherwise the classic splitter is drawn.
    if (!Theme(totListView) || !ThemeColorOf(totComboBox, 1, 1, kBorderColorProperty, border)) {
        TqaStandardLookAndFeelPainter::DrawSchedulerSplitterBorder(canvas, r, viewParams, isHorizontal);
        return;
    }
    if (r.IsEmpty())
        return;
    // Needed because the inner rectangle below reaches one pixel past r at both ends.
    const TqaClipTo clip(canvas, r);
    if (isHorizontal) {
        canvas->FillRect(Rect(r.Left, r.Top, r.Right, r.Top + 1), border);
        canvas->FillRect(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), border);
    } else {
        canvas->FillRect(Rect(r.Left, r.Top, r.Left + 1, r.Bottom), border);
        canvas->FillRect(Rect(r.Right - 1, r.Top, r.Right, r.Bottom), border);
    }
    // For a horizontal splitter r = 0, 0, 200, 5 the lines lie in rows 0 and 4 and the inside is
    // -1, 1, 201, 4, so rows 1 to 3 are filled. A splitter 2 pixels high has no inside left, and
    // the fill is skipped.
    const TRect inside = isHorizontal ? RectInflateBy(r, 1, -1, 1, -1) : RectInflateBy(r, -1, 1, -1, 1);
    if (!inside.IsEmpty())
        FillRectFromViewParams(canvas, inside, viewParams);
}

void TqaWinXPLookAndFeelPainter::DrawMonthHeader(TqaCanvas* canvas, const TRect& bounds, const QString& text,
                                                 const TqaNeighbors& neighbors, const TqaViewParams& viewParams,
                                                 const TqaArrowDirections& arrows, int32_t,
                                                 const TqaDrawBackgroundEvent&)
{
    // A month header is an ordinary header at rest with centred text. One without a right
    // neighbour counts as the last, which may select the other part in DrawHeader. The arrows
    // follow because the header background would cover them.
    DrawHeader(canvas, bounds, bounds, neighbors, qaAllBorders, qabsNormal, taCenter, vaCenter, false, false, text,
               viewParams.Font, viewParams.TextColor, viewParams.Color, nullptr, !neighbors.Contains(nRight));
    DrawMonthHeaderArrows(canvas, bounds, clWindowText, arrows);
}

void TqaWinXPLookAndFeelPainter::DrawGroupBoxFrame(TqaCanvas* canvas, const TRect& r, bool enabled,
                                                   TqaGroupBoxCaptionPosition captionPosition,
                                                   const TqaBorders& borders)
{
    // State 1 is enabled and 2 disabled; GroupBoxTextColor asks for the same part and states, so
    // the caption fits its frame. The themed frame doesn't depend on captionPosition or borders.
    if (!DrawPart(canvas, totButton, 4, enabled ? 1 : 2, r))
        TqaStandardLookAndFeelPainter::DrawGroupBoxFrame(canvas, r, enabled, captionPosition, borders);
}

TColor TqaWinXPLookAndFeelPainter::GroupBoxTextColor(bool enabled, TqaGroupBoxCaptionPosition captionPosition)
{
    TColor color;
    return ThemeColorOf(totButton, 4, enabled ? 1 : 2, kTextColorProperty, color)
               ? color
               : TqaCustomLookAndFeelPainter::GroupBoxTextColor(enabled, captionPosition);
}

void TqaWinXPLookAndFeelPainter::DrawPanelBackground(TqaCanvas* canvas, TControl* control, const TRect& bounds,
                                                     TColor colorFrom, TColor)
{
    // An explicit colour wins and fills the bounds evenly, the second colour being ignored. With
    // clDefault the parent's background is painted, for which a control is needed; with neither,
    // nothing is drawn.
    if (colorFrom != clDefault)
        canvas->FillRect(bounds, colorFrom);
    else if (control)
        PaintParentBackground(control, *canvas, bounds);
}

void TqaWinXPLookAndFeelPainter::DrawEditPopupWindowBorder(TqaCanvas* canvas, TRect& r, TqaEditPopupBorderStyle,
                                                           bool)
{
    // The theme is tried only from NT 6 on; the short circuit leads straight to the plain frame on
    // older systems.
    if (!OsWindowsVistaUp || !DrawPart(canvas, totListBox, 3, 3, r))
        canvas->FrameRect(r, clBtnText);
    // r is also a result: the caller gets back the area inside the border. The one pixel has to
    // match GetEditPopupWindowBorderWidth.
    r = RectInflateBy(r, -1, -1, -1, -1);
}

int32_t TqaWinXPLookAndFeelPainter::GetEditPopupWindowBorderWidth(TqaEditPopupBorderStyle)
{
    return 1;
}

int32_t TqaWinXPLookAndFeelPainter::GetEditPopupWindowClientEdgeWidth(TqaEditPopupBorderStyle)
{
    return 2;
}

TColor TqaWinXPLookAndFeelPainter::GetHintBorderColor()
{
    return Theme(totToolTip) ? clWindowFrame : TqaCustomLookAndFeelPainter::GetHintBorderColor();
}

void TqaWinXPLookAndFeelPainter::DrawHintBackground(TqaCanvas* canvas, const TRect& r, TColor color)
{
    // The tip's own rounded frame lies outside what the hint shows.
    const TRect clip = r;
    // The part is laid out 4 pixels larger on each side but painted inside r only. A hint of 0, 0,
    // 100, 20 is laid out as -4, -4, 104, 24, so the outer 4 pixels fall away.
    if (!DrawPart(canvas, totToolTip, 1, 1, RectInflateBy(r, 4, 4, 4, 4), &clip))
        TqaCustomLookAndFeelPainter::DrawHintBackground(canvas, r, color);
}

TColor TqaWinXPLookAndFeelPainter::ScreenTipGetDescriptionTextColor()
{
    TColor color;
    return ThemeColorOf(totToolTip, 1, 1, kTextColorProperty, color)
               ? color
               : TqaCustomLookAndFeelPainter::ScreenTipGetDescriptionTextColor();
}

TColor TqaWinXPLookAndFeelPainter::ScreenTipGetTitleTextColor()
{
    return ScreenTipGetDescriptionTextColor();
}

// Replaces the proposed thumb rectangle by one of the theme's size, centred on it. State 1 is
// always measured, so the thumb keeps its size while hot or pressed.
void TqaWinXPLookAndFeelPainter::CorrectThumbRect(TqaCanvas* canvas, TRect& r, bool horizontal,
                                                  TqaTrackBarTicksAlign ticks)
{
    TSize size;
    if (!ThemePartSize(totTrackBar, TrackBarThumbPart(horizontal, ticks), 1, kDrawSize, size)) {
        TqaCustomLookAndFeelPainter::CorrectThumbRect(canvas, r, horizontal, ticks);
        return;
    }
    // With a width of 20 and a thumb 11 wide, the left edge moves in by (20 - 11) / 2 = 4. A thumb
    // larger than r gives a negative shift and sticks out on both sides.
    r = SizedAt(r.Left + (r.Width() - size.cx) / 2, r.Top + (r.Height() - size.cy) / 2, size);
}

void TqaWinXPLookAndFeelPainter::DrawTrackBarTrack(TqaCanvas* canvas, const TRect& r, const TRect& selection,
                                                   bool showSelection, bool enabled, bool horizontal,
                                                   TColor trackColor)
{
    // The themed track shows neither the selection nor the disabled state; those arguments and
    // trackColor serve the fallback.
    if (!DrawPart(canvas, totTrackBar, horizontal ? 1 : 2, 1, r))
        TqaCustomLookAndFeelPainter::DrawTrackBarTrack(canvas, r, selection, showSelection, enabled, horizontal,
                                                       trackColor);
}

void TqaWinXPLookAndFeelPainter::DrawTrackBarThumb(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                                                   bool horizontal, TqaTrackBarTicksAlign ticks, TColor thumbColor)
{
    if (!DrawPart(canvas, totTrackBar, TrackBarThumbPart(horizontal, ticks), TrackBarThumbState(state), r))
        TqaCustomLookAndFeelPainter::DrawTrackBarThumb(canvas, r, state, horizontal, ticks, thumbColor);
}

void TqaWinXPLookAndFeelPainter::DrawDateNavigatorDateHeader(TqaCanvas* canvas, TRect& r)
{
    // r can be changed by the inherited method; the themed drawing leaves it alone.
    if (!DrawPart(canvas, totHeader, 2, 1, r))
        TqaCustomLookAndFeelPainter::DrawDateNavigatorDateHeader(canvas, r);
}

TPoint TqaWinXPLookAndFeelPainter::NavigatorButtonPressedGlyphOffset()
{
    return {0, 0};
}

TSize TqaWinXPLookAndFeelPainter::NavigatorButtonMinSize()
{
    return {18, 19};
}

// ------------------------------------------------------------ drop-down list boxes

TColor TqaWinXPLookAndFeelPainter::DropDownListBoxItemTextColor(bool selected)
{
    // The text colour is that of the item in state 1, selected or not; selected counts in the
    // fallback only.
    TColor color;
    return ThemeColorOf(totMenu, 14, 1, kTextColorProperty, color)
               ? color
               : TqaCustomLookAndFeelPainter::DropDownListBoxItemTextColor(selected);
}

// The height of the themed line alone. DrawDropDownListBoxSeparator asks for the same part and
// centres that height in its rectangle.
int32_t TqaWinXPLookAndFeelPainter::DropDownListBoxSeparatorSize()
{
    TSize size;
    return ThemePartSize(totMenu, 15, 0, kTrueSize, size)
               ? size.cy
               : TqaCustomLookAndFeelPainter::DropDownListBoxSeparatorSize();
}

void TqaWinXPLookAndFeelPainter::DrawDropDownListBoxBackground(TqaCanvas* canvas, const TRect& r, bool hasBorders)
{
    // The general switch is tested, not the menu theme. With visual styles on but no menu theme,
    // the code below still works from system colours and never reaches the inherited method.
    if (!VisualStylesEnabled()) {
        TqaCustomLookAndFeelPainter::DrawDropDownListBoxBackground(canvas, r, hasBorders);
        return;
    }
    TRect inside = r;
    if (hasBorders) {
        // Defaults for a theme without these frame colours. The results of the two calls can be
        // ignored because a failed query leaves its variable untouched.
        TColor dark = clBtnShadow, light = clBtnHighlight;
        ThemeColorOf(totMenu, 0, 0, kMenuDarkFrameProperty, dark);
        ThemeColorOf(totMenu, 0, 0, kMenuLightFrameProperty, light);
        canvas->FrameRect(inside, dark);
        // Each frame takes one pixel, the light one lying inside the dark one. A box of 0, 0, 100,
        // 60 leaves 2, 2, 98, 58 for the background.
        inside = RectInflateBy(inside, -1, -1, -1, -1);
        canvas->FrameRect(inside, light);
        inside = RectInflateBy(inside, -1, -1, -1, -1);
    }
    if (!DrawPart(canvas, totMenu, 9, 0, inside))
        canvas->FillRect(inside, clWindow);
}

void TqaWinXPLookAndFeelPainter::DrawDropDownListBoxGutterBackground(TqaCanvas* canvas, const TRect& r)
{
    if (!DrawPart(canvas, totMenu, 13, 0, r))
        TqaCustomLookAndFeelPainter::DrawDropDownListBoxGutterBackground(canvas, r);
}

void TqaWinXPLookAndFeelPainter::DrawDropDownListBoxSelection(TqaCanvas* canvas, const TRect& r,
                                                              const TRect& gutterRect)
{
    // State 2 marks the selected item and covers the full row; gutterRect is needed by the
    // fallback only.
    if (!DrawPart(canvas, totMenu, 14, 2, r))
        TqaCustomLookAndFeelPainter::DrawDropDownListBoxSelection(canvas, r, gutterRect);
}

void TqaWinXPLookAndFeelPainter::DrawDropDownListBoxSeparator(TqaCanvas* canvas, const TRect& r,
                                                              const TRect& gutterRect)
{
    TSize size;
    if (!ThemePartSize(totMenu, 15, 0, kTrueSize, size)) {
        TqaCustomLookAndFeelPainter::DrawDropDownListBoxSeparator(canvas, r, gutterRect);
        return;
    }
    // The sum is formed in 64 bits, so large coordinates can't overflow. One is taken off a
    // negative sum because integer division rounds towards zero, and this makes it round down
    // throughout. Top 10, bottom 21 and height 6 give 25 / 2 = 12; a sum of -3 gives -4 / 2 = -2.
    const int64_t sum = int64_t(r.Top) + r.Bottom - size.cy;
    const auto top = int32_t((sum - (sum < 0 ? 1 : 0)) / 2);
    // The line starts 2 pixels to the right of the gutter and runs to the row's right edge.
    DrawPart(canvas, totMenu, 15, 0, Rect(gutterRect.Right + 2, top, r.Right, top + size.cy));
}

// ------------------------------------------------------------ breadcrumb edit, alert window, bevels

TColor TqaWinXPLookAndFeelPainter::BreadcrumbEditBackgroundColor(TqeBreadcrumbEditState)
{
    return DefaultContentColor();
}

TRect TqaWinXPLookAndFeelPainter::BreadcrumbEditButtonContentOffsets(bool isFirst, bool isLast)
{
    TRect margins;
    // The margins don't depend on the button's place in the row. The drawing methods below use
    // them to decide how far the themed button is pushed out of its clip.
    if (!ThemeContentMargins(totButton, 1, 0, margins))
        return TqaCustomLookAndFeelPainter::BreadcrumbEditButtonContentOffsets(isFirst, isLast);
    return margins;
}

bool TqaWinXPLookAndFeelPainter::BreadcrumbEditIsFadingSupports()
{
    return true;
}

TSize TqaWinXPLookAndFeelPainter::BreadcrumbEditProgressChunkOverlaySize()
{
    TSize size;
    return OsWindowsVistaUp && ThemePartSize(totProgress, 8, 0, kTrueSize, size)
               ? size
               : TqaCustomLookAndFeelPainter::BreadcrumbEditProgressChunkOverlaySize();
}

TRect TqaWinXPLookAndFeelPainter::BreadcrumbEditProgressChunkPadding()
{
    return {};
}

void TqaWinXPLookAndFeelPainter::DrawBreadcrumbEditBorders(TqaCanvas* canvas, const TRect& r,
                                                           const TqaBorders& borders,
                                                           TqeBreadcrumbEditState state)
{
    const TqeThemeHandle theme = Theme(totEdit);
    if (!theme) {
        TqaCustomLookAndFeelPainter::DrawBreadcrumbEditBorders(canvas, r, borders, state);
        return;
    }
    const int32_t part = OsWindowsVistaUp ? 6 : 1;
    const int32_t themeState = BreadcrumbEditThemeState(state);
    // With all four borders wanted the part fits r exactly, and neither margins nor a clip are
    // needed.
    if (borders == qaAllBorders) {
        DrawThemeBackground(theme, *canvas->GetCanvas(), part, themeState, r);
        return;
    }
    TRect margins;
    // If the margins can't be read they count as zero. The rectangle then doesn't grow, and the
    // edit is drawn with all its edges.
    if (GetThemeMargins(theme, nullptr, part, themeState, kSizingMarginsProperty, nullptr, margins) != 0)
        margins = {};
    // The part is laid out past r on the sides whose border isn't wanted, and the clip cuts those
    // edges off.
    const TqaClipTo clip(canvas, r);
    DrawThemeBackground(theme, *canvas->GetCanvas(), part, themeState, GrownOutside(r, borders, margins));
}

void TqaWinXPLookAndFeelPainter::DrawBreadcrumbEditButton(TqaCanvas* canvas, const TRect& r,
                                                          TqeBreadcrumbEditButtonState state, bool isFirst,
                                                          bool isLast)
{
    const TqeThemeHandle theme = Theme(totButton);
    if (!theme) {
        TqaStandardLookAndFeelPainter::DrawBreadcrumbEditButton(canvas, r, state, isFirst, isLast);
        return;
    }
    const int32_t themeState = BreadcrumbButtonThemeState(state);
    // A button at rest stays invisible, so the edit's own background shows. This comes after the
    // theme test; the fallback handles the resting state itself.
    if (themeState == 0)
        return;
    const TRect offsets = BreadcrumbEditButtonContentOffsets(isFirst, isLast);
    const TqaClipTo clip(canvas, r);
    // Growing by the top and bottom margins moves those edges out of the clip, so the button fills
    // the full height of the edit. The sides go out by just one pixel, which leaves the rest of
    // the side edges visible.
    DrawThemeBackground(theme, *canvas->GetCanvas(), 1, themeState,
                        RectInflateBy(r, 1, offsets.Top, 1, offsets.Bottom));
}

void TqaWinXPLookAndFeelPainter::DrawBreadcrumbEditDropDownButton(TqaCanvas* canvas, const TRect& r,
                                                                  TqeBreadcrumbEditButtonState state, bool)
{
    DrawBreadcrumbEditButton(canvas, r, state, true, true);
}

void TqaWinXPLookAndFeelPainter::DrawBreadcrumbEditNode(TqaCanvas* canvas, const TRect& r,
                                                        TqeBreadcrumbEditButtonState state, bool hasDelimiter)
{
    // With a delimiter only the left edge is named, so node and delimiter meet without a full
    // border between them; a node on its own shows both side edges. The theme is tested here
    // because DrawBreadcrumbEditNodePart has no fallback.
    if (Theme(totButton))
        DrawBreadcrumbEditNodePart(canvas, r, hasDelimiter ? TqaBorders{bLeft} : TqaBorders{bLeft, bRight}, state);
    else
        TqaCustomLookAndFeelPainter::DrawBreadcrumbEditNode(canvas, r, state, hasDelimiter);
}

void TqaWinXPLookAndFeelPainter::DrawBreadcrumbEditNodeDelimiter(TqaCanvas* canvas, const TRect& r,
                                                                 TqeBreadcrumbEditButtonState state)
{
    if (Theme(totButton))
        DrawBreadcrumbEditNodePart(canvas, r, {bLeft, bRight}, state);
    else
        TqaCustomLookAndFeelPainter::DrawBreadcrumbEditNodeDelimiter(canvas, r, state);
}

void TqaWinXPLookAndFeelPainter::DrawBreadcrumbEditNodeDelimiterGlyph(TqaCanvas* canvas, const TRect& r,
                                                                      TqeBreadcrumbEditButtonState state)
{
    // A pressed delimiter points down and the other states point right. The arrow takes the node's
    // text colour and keeps one pixel away from the edges.
    DrawArrow(canvas, RectInflateBy(r, -1, -1, -1, -1), state == qebcbsPressed ? adDown : adRight,
              BreadcrumbEditNodeTextColor(state));
}

void TqaWinXPLookAndFeelPainter::DrawBreadcrumbEditNodeMoreButtonGlyph(TqaCanvas* canvas, const TRect& r,
                                                                       TqeBreadcrumbEditButtonState state)
{
    DrawCollapseArrow(canvas, r, BreadcrumbEditNodeTextColor(state), ScaleByScreenDpi(2));
}

void TqaWinXPLookAndFeelPainter::DrawBreadcrumbEditProgressChunk(TqaCanvas* canvas, const TRect& r)
{
    if (!DrawPart(canvas, totProgress, 3, 1, r))
        TqaCustomLookAndFeelPainter::DrawBreadcrumbEditProgressChunk(canvas, r);
}

void TqaWinXPLookAndFeelPainter::DrawBreadcrumbEditProgressChunkOverlay(TqaCanvas* canvas, const TRect& r)
{
    // Only tried from NT 6 on, the same condition under which
    // BreadcrumbEditProgressChunkOverlaySize reports the themed size.
    if (!OsWindowsVistaUp || !DrawPart(canvas, totProgress, 8, 0, r))
        TqaCustomLookAndFeelPainter::DrawBreadcrumbEditProgressChunkOverlay(canvas, r);
}

int32_t TqaWinXPLookAndFeelPainter::AlertWindowCornerRadius()
{
    return 5;
}

TSize TqaWinXPLookAndFeelPainter::GetBevelMinimalShapeSize(TqeBevelShape)
{
    return {6, 6};
}

void TqaWinXPLookAndFeelPainter::DrawBevelFrame(TqaCanvas* canvas, const TRect& r, TColor color1, TColor color2,
                                                bool boxStyle)
{
    // Uses the enabled group box frame, so bevels and group boxes match; the two colours and
    // boxStyle are for the fallback.
    if (!DrawPart(canvas, totButton, 4, 1, r))
        TqaCustomLookAndFeelPainter::DrawBevelFrame(canvas, r, color1, color2, boxStyle);
}

void TqaWinXPLookAndFeelPainter::DrawBevelLine(TqaCanvas* canvas, const TRect& r, TColor color1, TColor color2,
                                               bool isVertical)
{
    if (!DrawPart(canvas, totToolBar, isVertical ? 5 : 6, 1, r))
        TqaCustomLookAndFeelPainter::DrawBevelLine(canvas, r, color1, color2, isVertical);
}

// Draws the themed button so that the named sides keep their edges and the others lose them. It
// expects the caller to have checked the button theme, as both node methods do.
void TqaWinXPLookAndFeelPainter::DrawBreadcrumbEditNodePart(TqaCanvas* canvas, const TRect& r,
                                                            const TqaBorders& borders,
                                                            TqeBreadcrumbEditButtonState state)
{
    const int32_t themeState = BreadcrumbButtonThemeState(state);
    if (themeState == 0 || r.IsEmpty())
        return;
    // Starts from the full content margins, which push an edge completely out of the clip; a named
    // side is then cut back to 1 and stays visible except for its outermost pixel. With margins of
    // 3 and bLeft named, the rectangle grows by 1 on the left and by 3 on the other sides.
    TRect offsets = BreadcrumbEditButtonContentOffsets(true, true);
    if (borders.Contains(bLeft))
        offsets.Left = 1;
    if (borders.Contains(bTop))
        offsets.Top = 1;
    if (borders.Contains(bRight))
        offsets.Right = 1;
    if (borders.Contains(bBottom))
        offsets.Bottom = 1;
    const TqaClipTo clip(canvas, r);
    DrawPart(canvas, totButton, 1, themeState,
             RectInflateBy(r, offsets.Left, offsets.Top, offsets.Right, offsets.Bottom));
}
