/*
 * Paints toolbars, menus, docks, floating windows, edit fields and status bars in the look of the
 * platform. Painters that can use visual styles fetch the library anew in the call and draw its
 * parts, and without it fall back to classic edges, fills and frame controls. SetupColorCache
 * fills the four cached colours, which the view and item colour queries and many painters then
 * read, so it has to run before anything is painted and again after a system change. Larger
 * painters call smaller ones, as PaintMenuItem does PaintMenuItemFrame and PaintButton; those
 * calls are virtual, so a descendant that replaces one changes the larger painter as well.
 */
#include "report/themes/ppWKVDefaultTheme.h"

#include "platform/graphics/TextDraw.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/SystemMetrics.h"
#include "report/themes/ppWKVOfficeXPTheme.h"
#include "report/toolbar/ppWKDCommon.h"
#include "report/toolbar/ppWKVUtils.h"

#include <algorithm>

namespace {

// Toolbar chevrons: across (8 x 5, pointing right) and down (5 x 8).
constexpr uint8_t HorzChevron[5] = {0xCC, 0x66, 0x33, 0x66, 0xCC};
constexpr uint8_t VertChevron[8] = {0x88, 0xD8, 0x70, 0x20, 0x88, 0xD8, 0x70, 0x20};
// The close crosses of a docked toolbar (7 x 7) and of a dock panel (7 x 6).
constexpr uint8_t ToolbarCross[7] = {0x00, 0xCC, 0x78, 0x30, 0x78, 0xCC, 0x00};
constexpr uint8_t PanelCross[6] = {0xC6, 0x6C, 0x38, 0x38, 0x6C, 0xC6};

const TppWKVSharedState& Shared()
{
    return WKVSharedState();
}

bool IsMenuBar(int32_t viewType)
{
    return IsViewOfKind(viewType, VIEW_MENU_BAR);
}

// The visual-style library while the painters draw through it, else null.
// Asked at every call: the platform may switch styles on and off.
IppWKVVisualStyles* DefaultThemeStyles()
{
    return UseVisualStyles() ? BoundVisualStyles() : nullptr;
}

// Dereferences styles, so callers test the result of DefaultThemeStyles first. The handle is
// looked up by class at every draw and not kept here.
void DrawStylePart(IppWKVVisualStyles* styles, TCanvas& canvas, TppWKVStyleClass styleClass, int32_t part,
                   int32_t state, const TRect& r)
{
    styles->DrawThemeBackground(ThemeHandle(styleClass), canvas, part, state, r);
}

// The state of a pressable part: disabled 4, pushed 3, hot 2, else 1.
int32_t PushButtonState(bool disabled, bool pushed, bool hot)
{
    // The order of the tests is the priority: a part both pushed and hot gives 3, and a disabled
    // one gives 4 whatever else is set.
    return disabled ? 4 : pushed ? 3 : hot ? 2 : 1;
}

// With BF_ADJUST in flags, DrawEdge shrinks r to the area inside the edge. Callers that still need
// the outer rectangle therefore pass a copy, and those that go on to fill the inside use the
// changed one.
void Edge(TCanvas& canvas, TRect& r, uint32_t edge, uint32_t flags)
{
    DrawEdge(canvas, r, edge, flags);
}

// A mark drawn as disabled: first one pixel down and right in the highlight,
// then in place in the shadow.
template <class Paint> void Engraved(Paint paint)
{
    // The highlight has to come first: the two copies overlap, and the shadow must win where they
    // do.
    paint(1, clBtnHighlight);
    paint(0, clBtnShadow);
}

} // namespace

// An enabled item is hot under any kind of hover, a disabled one only when the keyboard has moved
// onto it. Keyboard users can thus still see where they are in a menu, while the mouse leaves
// disabled items unlit.
bool IsHotItem(const TppWKVItemInfo& itemInfo)
{
    return itemInfo.Enabled ? itemInfo.HoverKind != hkNone : itemInfo.HoverKind == hkKeyboardHover;
}

TppWKVDefaultTheme::TppWKVDefaultTheme(const QString& aName) : TppWKVTheme(aName)
{
    // Paired with the removal in the destructor, which passes the same pointer; without that the
    // manager would be left holding a destroyed theme.
    AddThemeManagerNotification(this);
    // A descendant loads its own colours in its constructor as well: this
    // call reaches only the ones here.
    SetupColorCache();
}

TppWKVDefaultTheme::~TppWKVDefaultTheme()
{
    RemoveThemeManagerNotification(this);
}

// Reloads the colours on a system change with WParam 2 and ignores everything else. The call is
// virtual, and once construction is over it reaches a descendant's SetupColorCache, unlike the one
// in the constructor.
void TppWKVDefaultTheme::WKVMessage(TMessage& message)
{
    if (message.Msg == WKVM_SYSTEMCHANGE && message.WParam == 2)
        SetupColorCache();
}

void TppWKVDefaultTheme::SetupColorCache()
{
    // System colours go in first as defaults. The results of the style lookups below are not
    // tested, so these values stand when styles are off or a lookup leaves its output alone.
    ToolbarColor = clBtnFace;
    ToolbarText = clBtnText;
    StatusBarColor = clBtnFace;
    if (IppWKVVisualStyles* styles = DefaultThemeStyles()) {
        styles->GetThemeColor(ThemeHandle(wscToolbar), 0, 0, TMT_FILLCOLOR, ToolbarColor);
        styles->GetThemeColor(ThemeHandle(wscToolbar), 0, 0, TMT_TEXTCOLOR, ToolbarText);
        styles->GetThemeColor(ThemeHandle(wscStatus), 0, 0, TMT_FILLCOLOR, StatusBarColor);
    }
    // Has to stay last, as it is mixed from ToolbarColor, which the style lookup may just have
    // replaced.
    DockPanelColor = NearestWeightedColorMix(ToolbarColor, clWindow, 64);
}

// Tests the view bits in a fixed order, toolbar before popup before dock panel before status bar,
// so the first match decides. Menu and chevron popups take the system menu colour, control popups
// the window colour and other popups the toolbar colour. A view with none of the bits gets
// clBtnFace.
TColor TppWKVDefaultTheme::GetViewColor(int32_t viewType)
{
    if (viewType & VIEW_TOOLBAR)
        return ToolbarColor;
    if (viewType & VIEW_POPUP) {
        if (IsViewOfKind(viewType, VIEW_POPUP_MENU) || IsViewOfKind(viewType, VIEW_POPUP_CHEVRON))
            return Shared().SysMenuColor;
        if (IsViewOfKind(viewType, VIEW_POPUP_CONTROL))
            return clWindow;
        return ToolbarColor;
    }
    if (viewType & VIEW_DOCK_PANEL)
        return DockPanelColor;
    if (viewType & VIEW_STATUS_BAR)
        return StatusBarColor;
    return clBtnFace;
}

TColor TppWKVDefaultTheme::GetItemColor(const TppWKVItemInfo& itemInfo)
{
    if (!UseVisualStyles() && IsMenuItem(itemInfo) && itemInfo.HoverKind != hkNone)
        return clHighlight;
    return GetViewColor(itemInfo.ViewType);
}

// The disabled test comes first and settles the colour alone. After it, a menu bar with flat menus
// is treated like a menu item. There hover beats inactivity: a hovered entry in the menu bar of an
// inactive application is clHighlightText, and an entry without hover is grey.
TColor TppWKVDefaultTheme::GetItemTextColor(const TppWKVItemInfo& itemInfo)
{
    if (!itemInfo.Enabled)
        return clGrayText;
    const bool menuBar = IsMenuBar(itemInfo.ViewType);
    const bool inactive = menuBar && !(itemInfo.ItemOptions & ITEM_APP_ACTIVE);
    if (IsMenuItem(itemInfo) || (menuBar && Shared().FlatMenus)) {
        if (itemInfo.HoverKind != hkNone)
            return clHighlightText;
        return inactive ? clGrayText : Shared().SysMenuTextColor;
    }
    // Reached by toolbar items and by menu bars without flat menus, where hover does not change
    // the text colour.
    return inactive ? clGrayText : clBtnText;
}

// Tells what colour lies behind an item's image; PaintImage uses it to judge whether that
// background is dark. The flat-menu answers follow the painters: PaintButton fills a hovered menu
// bar entry with clHighlight, and PaintMenuItem fills the image cell with ToolbarColor.
TColor TppWKVDefaultTheme::GetItemImageBackground(const TppWKVItemInfo& itemInfo)
{
    const bool hovered = itemInfo.HoverKind != hkNone;
    if (Shared().FlatMenus) {
        if (hovered && IsMenuBar(itemInfo.ViewType))
            return clHighlight;
        if (IsViewOfKind(itemInfo.ViewType, VIEW_POPUP_CHEVRON) || (hovered && IsMenuItem(itemInfo)))
            return ToolbarColor;
    }
    return GetViewColor(itemInfo.ViewType);
}

void TppWKVDefaultTheme::GetViewBorder(int32_t viewType, TPoint& border)
{
    if (viewType & VIEW_POPUP) {
        // Three pixels agree with what PaintPopupNCArea draws around menus and toolboxes: two for
        // EDGE_RAISED and one for the frame inside it, or three single frames with flat menus.
        border = IsViewOfKind(viewType, VIEW_POPUP_CONTROL) ? TPoint(1, 1) : TPoint(3, 3);
        return;
    }
    if (viewType & (VIEW_TOOLBAR | VIEW_DOCK_PANEL)) {
        // Docked views have a fixed two-pixel border. Floating ones take the system's frame width,
        // the sizing frame when they can be resized and the dialog frame when they cannot.
        if (!(viewType & VIEW_FLOATING))
            border = TPoint(2, 2);
        else if (viewType & VIEW_RESIZABLE)
            border = TPoint(GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME));
        else
            border = TPoint(GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME));
        return;
    }
    border = TPoint(0, 0);
}

void TppWKVDefaultTheme::GetViewMargins(int32_t viewType, TppWKVMargins& margins)
{
    // Cleared first, so a view other than a floating toolbar gets zero margins and not what the
    // caller had in the variable.
    margins = {};
    if (IsViewOfKind(viewType, VIEW_TOOLBAR | VIEW_FLOATING))
        margins = {4, 4, 2, 1};
}

// Margin lists run left, right, top, bottom, while TRect is built left, top, right, bottom; that
// is why the fields of m and c are reordered below. Each case sets its fixed margins first and
// replaces them only if the style library answers. An unknown ID gives zeros.
void TppWKVDefaultTheme::GetMargins(int32_t marginID, TppWKVMargins& margins)
{
    IppWKVVisualStyles* styles = DefaultThemeStyles();
    switch (marginID) {
    case MARGIN_TOOLBAR_ITEM: {
        margins = {2, 2, 2, 2};
        TRect m;
        if (styles && styles->GetThemeMargins(ThemeHandle(wscToolbar), 1, 2, TMT_CAPTIONMARGINS, m))
            margins = {m.Left, m.Right, m.Top, m.Bottom};
        break;
    }
    case MARGIN_MENU_ITEM:
        margins = {0, 0, 2, 2};
        break;
    case MARGIN_STATUS_PANEL: {
        margins = {1, 3, 1, 1};
        // A probe rectangle: the margins are the distance from its sides to the content area
        // reported for it. Content of 2, 1, 97, 99 (left, top, right, bottom) gives left 2, right
        // 100 - 97 = 3, top 1 and bottom 100 - 99 = 1.
        const TRect bounds(0, 0, 100, 100);
        TRect c;
        if (styles && styles->GetThemeBackgroundContentRect(ThemeHandle(wscStatus), 1, 0, bounds, c))
            margins = {c.Left, bounds.Right - c.Right, c.Top, bounds.Bottom - c.Bottom};
        break;
    }
    default:
        margins = {};
    }
}

TPoint TppWKVDefaultTheme::GetImageOffset(TCanvas&, const TppWKVItemInfo& itemInfo, TCustomImageList*)
{
    // PaintImage moves the image by the same pixel without calling this method, so the two have to
    // be changed together.
    return itemInfo.Pushed || itemInfo.Selected ? TPoint(1, 1) : TPoint(0, 0);
}

int32_t TppWKVDefaultTheme::GetPopupShadowType()
{
    return SHADOW_SYSTEM;
}

bool TppWKVDefaultTheme::GetBooleanMetrics(int32_t index)
{
    // True for the dock background alone, and only with visual styles active, in line with
    // PaintDock, which paints nothing without them.
    return index == TMB_PAINTDOCKBACKGROUND && Shared().VisualStylesActive;
}

// Sizes in pixels by index; -1 marks an index this theme does not know, so a caller can tell it
// from a real size of 0 such as TMI_EDIT_MENURIGHTINDENT.
int32_t TppWKVDefaultTheme::GetIntegerMetrics(int32_t index)
{
    switch (index) {
    case TMI_SPLITBTN_ARROWWIDTH: {
        TSize size;
        IppWKVVisualStyles* styles = DefaultThemeStyles();
        // The arrow half is two pixels wider than the style's own part: a part 10 wide gives 12.
        // The fixed 11 serves when styles are off or the size cannot be had.
        if (styles && styles->GetThemePartSize(ThemeHandle(wscToolbar), 4, 1, TS_TRUE, size))
            return size.cx + 2;
        return 11;
    }
    case TMI_DROPDOWN_ARROWWIDTH:
        return 8;
    case TMI_DROPDOWN_ARROWMARGIN:
        return 3;
    case TMI_MENU_IMGTEXTSPACE:
        return 1;
    case TMI_MENU_LCAPTIONMARGIN:
    case TMI_MENU_RCAPTIONMARGIN:
    case TMI_MENU_MDI_DW:
    case TMI_EDIT_FRAMEWIDTH:
    case TMI_EDIT_TEXTMARGINHORZ:
        return 2;
    case TMI_MENU_MDI_DH:
        return 4;
    case TMI_TLBR_SEPARATORSIZE:
        return 6;
    case TMI_EDIT_TEXTMARGINVERT:
        return 1;
    case TMI_EDIT_BTNWIDTH:
        return 13;
    case TMI_EDIT_MENURIGHTINDENT:
        return 0;
    default:
        return -1;
    }
}

void TppWKVDefaultTheme::PaintBackgnd(TCanvas& canvas, const TRect&, const TRect& aRect,
                                      const TRect& aClipRect, TColor aColor, bool transparent, int32_t)
{
    TRect r;
    // IntersectRect is false when the two rectangles do not meet, so r is used only when there is
    // something to fill. The dock rectangle and the view type play no part in this plain fill.
    if (!transparent && IntersectRect(r, aClipRect, aRect))
        FillRectColor(canvas, r, aColor);
}

// Takes one of three ways: visual styles for anything but a menu bar, a plain highlight for a menu
// bar with flat menus, and classic edges for the rest. Only the last goes on to call
// PaintDropDownArrow for the right half of a split button; the styled way picks a part by the
// combo part instead.
void TppWKVDefaultTheme::PaintButton(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    const bool hot = IsHotItem(itemInfo);
    // A disabled item is never drawn down, even if it is selected, but it may still be hot through
    // the keyboard.
    const bool down = itemInfo.Enabled && (itemInfo.Pushed || itemInfo.Selected);
    const bool menuBar = IsMenuBar(itemInfo.ViewType);
    if (IppWKVVisualStyles* styles = DefaultThemeStyles(); styles && !menuBar) {
        PaintStyledButton(*styles, canvas, aRect, itemInfo);
        return;
    }
    if (menuBar && Shared().FlatMenus) {
        if (down || hot)
            FillRectColor(canvas, aRect, clHighlight);
        return;
    }
    TRect r = aRect;
    // The right half of a split button gives up its last two pixels; the narrowed rectangle also
    // centres the arrow at the end.
    if (itemInfo.ComboPart == cpSplitRight && !menuBar)
        r.Right -= 2;
    if (Shared().FlatMenus && (down || hot))
        FillRectColor(canvas, r, ToolbarColor);
    // A checked button that nothing hovers over gets a dithered face, which sets it apart from one
    // being pressed, although both are drawn sunken on a see-through toolbar.
    const bool checkedIdle = itemInfo.Enabled && itemInfo.Selected && itemInfo.HoverKind == hkNone;
    if (IsOpaqueToolbar(itemInfo.ViewType)) {
        // Edge shrinks this copy to the inside of the frame, so the dither stays off the edge
        // while r keeps the full size for the arrow.
        TRect e = r;
        // While idle, the left half is drawn one column wider, so its right frame line falls just
        // outside the item's own rectangle.
        if (itemInfo.ComboPart == cpSplitLeft && !hot && !itemInfo.Pushed)
            ++e.Right;
        // BF_MIDDLE fills the face together with the edge. BF_FLAT is left out in one case only:
        // an enabled, hovered button that is neither pushed nor selected is the one that looks
        // raised.
        uint32_t flags = BF_RECT | BF_MIDDLE | BF_ADJUST;
        if (!hot || itemInfo.Pushed || itemInfo.Selected || !itemInfo.Enabled)
            flags |= BF_FLAT;
        Edge(canvas, e, EDGE_RAISED, flags);
        if (checkedIdle)
            FillRectDithered(canvas, e, ToolbarColor, clBtnHighlight);
    } else if (down) {
        TRect e = r;
        Edge(canvas, e, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        if (checkedIdle && !itemInfo.Pushed)
            FillRectDithered(canvas, e, ToolbarColor, clBtnHighlight);
    } else if (hot || (itemInfo.ItemOptions & ITEM_DESIGNING)) {
        TRect e = r;
        Edge(canvas, e, BDR_RAISEDINNER, BF_RECT);
    }
    // Drawn last, so that neither the face nor the dither covers it.
    if (itemInfo.ComboPart == cpSplitRight)
        PaintDropDownArrow(canvas, r, itemInfo);
}

void TppWKVDefaultTheme::PaintStyledButton(IppWKVVisualStyles& styles, TCanvas& canvas, const TRect& aRect,
                                           const TppWKVItemInfo& itemInfo)
{
    // Relies on the combo parts being numbered in the order of the toolbar class's button parts,
    // which start at 1. A change to that enumeration changes which part is drawn.
    const int32_t part = itemInfo.ComboPart + 1;
    const bool hovered = itemInfo.HoverKind != hkNone;
    // Pushed beats selected: a selected item under the mouse gives 6, and 3 once it is pressed. A
    // disabled item gives 4, or the hot state 2 when the keyboard is on it.
    const int32_t state = !itemInfo.Enabled   ? (itemInfo.HoverKind == hkKeyboardHover ? 2 : 4)
                          : itemInfo.Pushed   ? 3
                          : itemInfo.Selected ? (hovered ? 6 : 5)
                                              : (hovered ? 2 : 1);
    const bool opaque = IsOpaqueToolbar(itemInfo.ViewType);
    // Styled buttons may have no visible outline when idle, so opaque toolbars and design mode get
    // one of their own. It follows the shape of the hot state, 2, whatever state is being drawn.
    // If the region cannot be had, the outline is skipped and the part below is still drawn.
    if (opaque || (itemInfo.ItemOptions & ITEM_DESIGNING)) {
        TRect r = aRect;
        // Moves the outline of the right half one column to the left of the item's rectangle.
        if (itemInfo.ComboPart == cpSplitRight)
            --r.Left;
        TRegion region;
        if (styles.GetThemeBackgroundRegion(ThemeHandle(wscToolbar), part, 2, r, region)) {
            TBrushData brush;
            if (opaque) {
                // The system colour constants are turned into plain RGB before they go into the
                // brush record.
                brush.Color = ColorToRGB(ToolbarColor);
                canvas.FillRgn(region, brush);
            }
            brush.Color = ColorToRGB(clBtnShadow);
            canvas.FrameRgn(region, brush, 1, 1);
        }
    }
    // Comes after the fill and the outline so that the style's own face lies on top of them.
    DrawStylePart(&styles, canvas, wscToolbar, part, state, aRect);
}

void TppWKVDefaultTheme::PaintFrame(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    const bool active = itemInfo.Pushed || itemInfo.Selected || IsHotItem(itemInfo);
    TRect r = aRect;
    if (IppWKVVisualStyles* styles = DefaultThemeStyles()) {
        // The last argument is false, so r keeps its size and the inset of two below counts from
        // the outer edge.
        FrameRectColor(canvas, r, IsOpaqueToolbar(itemInfo.ViewType) ? clBtnShadow : ToolbarColor, false);
        if (active || (itemInfo.ItemOptions & ITEM_DESIGNING))
            DrawStylePart(styles, canvas, wscComboBox, 0, 0, aRect);
        // The window-coloured frame sits two pixels in, inside the outer line and the combo box
        // border, and blends with the field.
        InflateRect(r, -2, -2);
        FrameRectColor(canvas, r, clWindow, false);
        return;
    }
    if (IsOpaqueToolbar(itemInfo.ViewType)) {
        // Both looks take up two pixels, so the field does not jump on hover: EDGE_SUNKEN is two
        // pixels thick, and the idle look is a single line set one pixel in.
        if (active)
            Edge(canvas, r, EDGE_SUNKEN, BF_RECT);
        else {
            InflateRect(r, -1, -1);
            Edge(canvas, r, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
        }
        return;
    }
    if (active || (itemInfo.ItemOptions & ITEM_DESIGNING)) {
        TRect e = r;
        Edge(canvas, e, BDR_SUNKENOUTER, BF_RECT);
    }
    InflateRect(r, -1, -1);
    // Here the last argument is true: the first frame has to shrink r, or the second would be
    // painted over it.
    FrameRectColor(canvas, r, ToolbarColor, true);
    FrameRectColor(canvas, r, clWindow, true);
}

// Draws the frame, the field and the button in that order. For a rectangle 100 wide, a frame of 2
// and a button width of 13, the field runs from 2 to 98 - 11 = 87, and the button, 87 to 100
// before its inset, from 89 to 98. With no button the field reaches 98.
void TppWKVDefaultTheme::PaintEditFrame(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                                        const TppWKVEditInfo& editInfo)
{
    PaintFrame(canvas, aRect, itemInfo);
    const int32_t m = GetIntegerMetrics(TMI_EDIT_FRAMEWIDTH);
    const int32_t w = editInfo.RightBtnWidth;
    TRect inner = aRect;
    InflateRect(inner, -m, -m);
    if (w > 0)
        inner.Right -= w - 2;
    // A disabled field is not filled, so what lies below it stays visible.
    if (itemInfo.Enabled)
        FillRectColor(canvas, inner, clWindow);
    if (w >= 1) {
        TRect button(aRect.Right - w, aRect.Top, aRect.Right, aRect.Bottom);
        InflateRect(button, -m, -m);
        // PaintEditButton takes its button info by non-const reference, while editInfo is const
        // here, hence the copy.
        TppWKVEditBtnInfo info = editInfo.RightBtnInfo;
        PaintEditButton(canvas, button, itemInfo, info);
    }
}

// Pushed wins over hot. An idle button gets a window-coloured frame on a see-through toolbar and
// nothing on an opaque one, where the caller's dividing line is enough. The rectangle comes by
// value, so the adjusting edges do not change the caller's.
void TppWKVDefaultTheme::PaintClassicEditButton(TCanvas& canvas, TRect r, bool opaque, bool pushed, bool hot)
{
    if (pushed)
        Edge(canvas, r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    else if (hot)
        Edge(canvas, r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    else if (!opaque)
        FrameRectColor(canvas, r, clWindow, false);
}

// Button type 1 is a drop-down and type 2 a pair of spin halves; other types draw nothing. In the
// state, bit 1 means disabled, 2 hot, 4 the upper half pushed and 8 the lower half pushed. A
// drop-down has one face and uses the upper bit as its pushed bit.
void TppWKVDefaultTheme::PaintEditButton(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                                         TppWKVEditBtnInfo& buttonInfo)
{
    const int32_t state = buttonInfo.ButtonState;
    const bool disabled = state & 1, hot = state & 2, upper = state & 4, lower = state & 8;
    if (IppWKVVisualStyles* styles = DefaultThemeStyles()) {
        TRect r = aRect;
        if (hot)
            InflateRect(r, 1, 1);
        if (buttonInfo.ButtonType == 1)
            DrawStylePart(styles, canvas, wscComboBox, 1, PushButtonState(disabled, upper, hot), r);
        else if (buttonInfo.ButtonType == 2) {
            // From row 0 to 20 the upper half ends at 19 / 2 = 9 and the lower starts at 10, which
            // leaves row 9 free between them. From 0 to 21 both meet at 10 and no row is free.
            DrawStylePart(styles, canvas, wscSpin, 1, PushButtonState(disabled, upper, hot),
                          TRect(r.Left, r.Top, r.Right, (r.Top + r.Bottom - 1) / 2));
            DrawStylePart(styles, canvas, wscSpin, 2, PushButtonState(disabled, lower, hot),
                          TRect(r.Left, (r.Top + r.Bottom) / 2, r.Right, r.Bottom));
        }
        return;
    }
    const bool opaque = IsOpaqueToolbar(itemInfo.ViewType);
    TRect r = aRect;
    // Keeps two columns at the left for the dividing line, which is drawn at r.Left - 1. A button
    // too narrow for that draws nothing at all.
    r.Left += 2;
    if (r.IsEmpty())
        return;
    const bool active = hot || upper || lower;
    const TColor line = active ? ToolbarColor : opaque ? clBtnShadow : clWindow;
    if (buttonInfo.ButtonType == 1) {
        if (!disabled) {
            if (opaque)
                FillRectColor(canvas, r, clBtnFace);
            DrawLineColor(canvas, r.Left - 1, r.Top, r.Left - 1, r.Bottom + (active ? 1 : 0), line);
            PaintClassicEditButton(canvas, r, opaque, upper, hot);
        }
        // Outside the test above, so a disabled button still shows its arrow, without face or
        // line. Whether the arrow is engraved follows itemInfo.Enabled, not the disabled bit.
        PaintDropDownArrow(canvas, r, itemInfo);
        return;
    }
    if (buttonInfo.ButtonType != 2)
        return;
    if (!disabled) {
        if (hot)
            DrawLineColor(canvas, r.Left - 1, r.Top - 1, r.Left - 1, r.Bottom + 1, ToolbarColor);
        else
            DrawLineColor(canvas, r.Left - 1, r.Top, r.Left - 1, r.Bottom + (active ? 1 : 0), line);
    }
    // The halves share or touch a row when idle and part when in use. From 0 to 21 they are 0 to
    // 11 and 10 to 21, overlapping in row 10; when hot they become 0 to 10 and 11 to 21, so their
    // edges do not cut into each other.
    TRect top(r.Left, r.Top, r.Right, (r.Top + r.Bottom + 1) / 2);
    if (upper || hot)
        --top.Bottom;
    TRect bottom(r.Left, (r.Top + r.Bottom) / 2, r.Right, r.Bottom);
    if (lower || hot)
        ++bottom.Top;
    if (!disabled) {
        PaintClassicEditButton(canvas, top, opaque, upper, hot);
        PaintClassicEditButton(canvas, bottom, opaque, lower, hot);
    }
    const TColor text = (itemInfo.ItemOptions & ITEM_TOOLBAR_STYLE) ? Shared().SysMenuTextColor : clBtnText;
    // Puts the arrow about a quarter of the way in from the outer end of its half. For an upper
    // half 0 to 10 the base is in row 13 / 4 = 3 and the tip in row 1; for a lower half 10 to 20
    // the base is in row 66 / 4 = 16 and the tip in row 18. A pushed half moves its own arrow by
    // one pixel, and d adds the offset for engraving.
    auto triangle = [&](const TRect& half, bool up, bool pushed, int32_t d, TColor color) {
        const int32_t x = (half.Left + half.Right) / 2 + (pushed ? 1 : 0) + d;
        const int32_t y = (up ? (3 * half.Top + half.Bottom + 3) / 4 : (half.Top + 3 * half.Bottom - 4) / 4) +
                          (pushed ? 1 : 0) + d;
        FillTriangle(canvas, {x - 2, y}, {x + 2, y}, {x, up ? y - 2 : y + 2}, color);
    };
    struct THalf {
        TRect Rect;
        bool Up, Pushed;
    };
    for (const THalf& half : {THalf{top, true, upper}, THalf{bottom, false, lower}}) {
        if (disabled)
            Engraved([&](int32_t d, TColor color) { triangle(half.Rect, half.Up, half.Pushed, d, color); });
        else
            triangle(half.Rect, half.Up, half.Pushed, 0, text);
    }
}

void TppWKVDefaultTheme::PaintDropDownArrow(TCanvas& canvas, const TRect& aRect,
                                            const TppWKVItemInfo& itemInfo)
{
    const TPoint c = CenterOf(aRect);
    // A pressed button moves its arrow with its face, except for the right half of a split button,
    // whose arrow stays put.
    const int32_t shift =
        (itemInfo.Pushed || itemInfo.Selected) && itemInfo.ComboPart != cpSplitRight ? 1 : 0;
    auto paint = [&](int32_t d, TColor color) {
        // The triangle has a base of five pixels and a tip two pixels away. Around a centre of 10,
        // 10 the base lies in row 9 from 8 to 12 and the tip in row 11; on a vertical toolbar the
        // tip points left instead.
        const int32_t x = c.X + shift + d, y = c.Y - 1 + shift + d;
        if (itemInfo.IsVertical)
            FillTriangle(canvas, {x, y + 2}, {x, y - 2}, {x - 2, y}, color);
        else
            FillTriangle(canvas, {x - 2, y}, {x + 2, y}, {x, y + 2}, color);
    };
    if (itemInfo.Enabled)
        paint(0, (itemInfo.ItemOptions & ITEM_TOOLBAR_STYLE) ? Shared().SysMenuTextColor : clBtnText);
    else
        Engraved(paint);
}

// Places the mark in a five-pixel band near one end of the button, not in its middle: four rows
// below the top, or four columns in from the right when vertical. With Right at 23 the vertical
// band covers columns 14 to 18. The offsets move the band for a pushed button and for engraving.
void TppWKVDefaultTheme::PaintChevronBits(TCanvas& canvas, const TRect& aRect, bool vertical, int32_t dx,
                                          int32_t dy, TColor color)
{
    TRect band = vertical ? TRect(aRect.Right - 9, aRect.Top, aRect.Right - 4, aRect.Bottom)
                          : TRect(aRect.Left, aRect.Top + 4, aRect.Right, aRect.Top + 9);
    OffsetRect(band, dx, dy);
    if (vertical)
        DrawMarkCentered(canvas, band, 5, color, VertChevron, 8);
    else
        DrawMarkCentered(canvas, band, 8, color, HorzChevron, 5);
}

void TppWKVDefaultTheme::PaintChevron(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    // The face comes first, then the mark on it. Both offsets add up, so a pushed, disabled
    // chevron has its highlight two pixels off and its shadow one.
    PaintButton(canvas, aRect, itemInfo);
    const int32_t s = itemInfo.Pushed ? 1 : 0;
    if (itemInfo.Enabled)
        PaintChevronBits(canvas, aRect, itemInfo.IsVertical, s, s, clBtnText);
    else
        Engraved([&](int32_t d, TColor color) {
            PaintChevronBits(canvas, aRect, itemInfo.IsVertical, s + d, s + d, color);
        });
}

// Draws text in the font already selected in the canvas. A font colour of clNone asks the theme
// for the colour; any other is the caller's choice and is kept. On return the font holds the last
// colour drawn with, so a caller that relies on clNone sets it again for the next caption.
void TppWKVDefaultTheme::PaintCaption(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo,
                                      const QString& aCaption, uint32_t aFormat, bool rotated)
{
    TFont* font = canvas.GetFont();
    const TColor color = font->GetColor() == clNone ? GetItemTextColor(itemInfo) : font->GetColor();
    // Keeps the text from painting a box behind itself. Both ways out of the method set the brush
    // back to solid, as later fills need it.
    canvas.GetBrush()->SetStyle(bsClear);
    auto text = [&](int32_t d, TColor c) {
        font->SetColor(c);
        TRect r = aRect;
        OffsetRect(r, d, d);
        if (rotated)
            DrawRotatedText(canvas, aCaption, r, aFormat);
        else
            DrawText(canvas, aCaption, r, aFormat);
    };
    int32_t shift = 0;
    // A disabled menu item under the keyboard lies on the highlight painted by PaintMenuItemFrame.
    // Its text is drawn once in the plain colour, since an engraved light copy would blur on that
    // background.
    const bool quietMenu = !itemInfo.Enabled && itemInfo.HoverKind == hkKeyboardHover && IsMenuItem(itemInfo);
    if (!quietMenu) {
        // Text moves with a pressed toolbar button, but not on a menu bar with flat menus, where
        // PaintButton draws only a flat highlight and nothing looks pressed.
        if (itemInfo.Enabled && (itemInfo.ItemOptions & ITEM_TOOLBAR_STYLE) &&
            (itemInfo.Pushed || itemInfo.Selected) && !(IsMenuBar(itemInfo.ViewType) && Shared().FlatMenus))
            shift = 1;
        if (!itemInfo.Enabled && !UseVisualStyles()) {
            Engraved(text);
            canvas.GetBrush()->SetStyle(bsSolid);
            return;
        }
    }
    text(shift, color);
    canvas.GetBrush()->SetStyle(bsSolid);
}

void TppWKVDefaultTheme::PaintCheckMark(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    const TPoint c = CenterOf(aRect);
    const int32_t x = c.X, y = c.Y;
    // The outline runs down to the low point and up to the right end, then returns one row lower
    // and closes at its start, which makes the tick two rows thick.
    PolylineColor(canvas,
                  {{x - 3, y},
                   {x - 1, y + 2},
                   {x + 3, y - 2},
                   {x + 3, y - 1},
                   {x - 1, y + 3},
                   {x - 3, y + 1},
                   {x - 3, y}},
                  itemInfo.Enabled ? clBtnText : clGrayText);
    // A light line below and to the left makes the mark look embossed; a disabled mark goes
    // without it.
    if (itemInfo.Enabled)
        PolylineColor(canvas, {{x - 4, y}, {x - 4, y + 1}, {x - 1, y + 4}, {x + 4, y - 1}, {x + 4, y - 3}},
                      clBtnHighlight);
}

void TppWKVDefaultTheme::PaintImage(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo,
                                    TCustomImageList* imageList, int32_t imageIndex)
{
    if (!imageList)
        return;
    const bool menu = IsMenuItem(itemInfo);
    TRect r = aRect;
    // The same pixel that GetImageOffset reports for a pushed or selected item.
    if (itemInfo.Pushed || itemInfo.Selected)
        OffsetRect(r, 1, 1);
    // Menu items follow the flat-menu setting and other items the visual styles. Without the
    // matching one the image list draws the image itself, disabled look included, and none of the
    // effects below apply.
    if (!(menu ? Shared().FlatMenus : UseVisualStyles())) {
        imageList->Draw(canvas, r.Left, r.Top, imageIndex, itemInfo.Enabled);
        return;
    }
    if (!itemInfo.Enabled) {
        DrawImageShaded(canvas, r, imageList, 0, imageIndex);
        return;
    }
    // Judged for toolbar items only; a menu image is drawn as on a light background.
    const bool dark = !menu && LuminanceBelow(GetItemImageBackground(itemInfo), 100);
    const bool idle = !itemInfo.Selected && !itemInfo.Pushed && itemInfo.HoverKind == hkNone;
    // Idle images are faded towards the window colour, so that the one in use stands out. That is
    // left out on dark backgrounds, with a white button face and on low-colour displays, where the
    // image is drawn at full strength.
    if (idle && !dark && !Shared().WhiteButtonFace && !Shared().LowColorDisplay)
        DrawImageFaded(canvas, r, imageList, 178, clWindow, imageIndex);
    else
        DrawImageForBackground(canvas, r, imageList, dark, imageIndex);
}

void TppWKVDefaultTheme::PaintMenuItemFrame(TCanvas& canvas, const TRect& aRect,
                                            const TppWKVItemInfo& itemInfo)
{
    // IsHotItem, not a plain hover test, so a disabled item is highlighted for the keyboard but
    // not for the mouse.
    if (IsHotItem(itemInfo))
        FillRectColor(canvas, aRect, clHighlight);
}

// Paints all of a menu item except its text and image: the highlight, the separate part of a combo
// item, the submenu arrow and the cell behind the image or check mark. The highlight is kept clear
// of the parts that are drawn on their own.
void TppWKVDefaultTheme::PaintMenuItem(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo)
{
    const int32_t c = GetSystemMetrics(SM_CXMENUCHECK);
    const bool split = (itemInfo.ItemOptions & ITEM_COMBO) != 0;
    TRect frame = aRect;
    // With an image or a check mark the highlight starts to the right of the image column, which
    // gets its own button at the end of the method.
    if (itemInfo.ImageWidth > 0 || itemInfo.Selected)
        frame.Left += GetIntegerMetrics(TMI_MENU_IMGTEXTSPACE) + itemInfo.PopupMargin;
    // Leaves the last c pixels, the part with the arrow of a combo item, out of the highlight.
    if (itemInfo.Enabled && split)
        frame.Right -= c;
    PaintMenuItemFrame(canvas, frame, itemInfo);
    const bool hovered = itemInfo.HoverKind != hkNone;
    if (split) {
        TRect part(aRect.Right - c, aRect.Top, aRect.Right, aRect.Bottom);
        if (itemInfo.Enabled && hovered)
            Edge(canvas, part, BDR_SUNKENOUTER, BF_RECT);
        else {
            // Without hover only a dividing line is drawn, one pixel further left than the sunken
            // box would start.
            OffsetRect(part, -1, 0);
            Edge(canvas, part, IsHotItem(itemInfo) ? BDR_SUNKENOUTER : EDGE_ETCHED, BF_LEFT);
        }
    }
    if (itemInfo.ItemOptions & ITEM_SUBMENU) {
        // Takes the item to start at row 0: half of Bottom is the middle only then. With a check
        // mark width of 13 the arrow's base is 26 / 3 + 2 = 10 pixels from the right edge.
        const int32_t y = aRect.Bottom / 2, x = aRect.Right - c * 2 / 3 - 2;
        auto paint = [&](int32_t d, TColor color) {
            PolygonColor(canvas, {{x + d, y - 3 + d}, {x + d, y + 3 + d}, {x + 3 + d, y + d}}, color, color);
        };
        // On a split item the arrow lies outside the highlight, so it keeps the menu text colour
        // even under hover.
        if (itemInfo.Enabled)
            paint(0, hovered && !split ? clHighlightText : Shared().SysMenuTextColor);
        else if (itemInfo.HoverKind == hkKeyboardHover)
            paint(0, clBtnShadow);
        else
            Engraved(paint);
    }
    if (itemInfo.Enabled && (itemInfo.ImageWidth > 0 || itemInfo.Selected) &&
        (hovered || itemInfo.Selected)) {
        const TRect cell(aRect.Left, aRect.Top, aRect.Left + itemInfo.PopupMargin, aRect.Bottom);
        // Flat menus need the toolbar colour below the button, since the menu's own colour may
        // differ and GetItemImageBackground reports ToolbarColor for this cell.
        if (Shared().FlatMenus)
            FillRectColor(canvas, cell, ToolbarColor);
        PaintButton(canvas, cell, itemInfo);
    }
}

// Draws the popup's border from the outside in. Every step shrinks r, so the next frame lands
// inside the last one, and the caller gets back what remains.
void TppWKVDefaultTheme::PaintPopupNCArea(TCanvas& canvas, TRect& r, const TppWKVPopupInfo& popupInfo)
{
    const int32_t view = popupInfo.ViewType;
    if (IsViewOfKind(view, VIEW_POPUP_CONTROL)) {
        FrameRectColor(canvas, r, clWindowFrame, true);
        FrameRectColor(canvas, r, clWindow, true);
        FrameRectColor(canvas, r, clWindow, true);
        return;
    }
    const bool toolbox = IsViewOfKind(view, VIEW_POPUP_TOOLBOX);
    if (toolbox || !Shared().FlatMenus) {
        Edge(canvas, r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        FrameRectColor(canvas, r, toolbox ? ToolbarColor : Shared().SysMenuColor, true);
        return;
    }
    FrameRectColor(canvas, r, clBtnShadow, true);
    FrameRectColor(canvas, r, Shared().SysMenuColor, true);
    FrameRectColor(canvas, r, Shared().SysMenuColor, true);
}

void TppWKVDefaultTheme::PaintSeparator(TCanvas& canvas, TRect& aRect, TppWKVItemInfo& itemInfo,
                                        bool horizontal, bool lineSeparator)
{
    if (!itemInfo.Enabled)
        return;
    IppWKVVisualStyles* styles = DefaultThemeStyles();
    // Popup menus keep the etched line even with visual styles on; the toolbar separator part
    // serves the other views.
    if (styles && !IsViewOfKind(itemInfo.ViewType, VIEW_POPUP_MENU)) {
        DrawStylePart(styles, canvas, wscToolbar, horizontal ? 6 : 5, 1, aRect);
        return;
    }
    // Insets apply to line separators only: one pixel on a floating toolbar and four on a docked
    // one.
    const int32_t inset = !lineSeparator ? 0 : (itemInfo.ViewType & VIEW_FLOATING) ? 1 : 4;
    if (horizontal) {
        // In a popup without toolbar style the line stops 12 pixels short of both sides, so an
        // item from 0 to 100 has it from 12 to 88.
        const int32_t ends =
            (itemInfo.ViewType & VIEW_POPUP) && !(itemInfo.ItemOptions & ITEM_TOOLBAR_STYLE) ? 12 : inset;
        TRect r(aRect.Left + ends, (aRect.Top + aRect.Bottom) / 2 - 1, aRect.Right - ends, aRect.Bottom);
        // An item shorter than its two insets would give a reversed rectangle; nothing is drawn
        // then.
        if (r.Right > r.Left && r.Bottom > r.Top)
            Edge(canvas, r, EDGE_ETCHED, BF_TOP);
        return;
    }
    // An etched line is two pixels wide, so starting one pixel before the middle centres it.
    TRect r((aRect.Left + aRect.Right) / 2 - 1, aRect.Top + inset, aRect.Right, aRect.Bottom - inset);
    if (r.Right > r.Left && r.Bottom > r.Top)
        Edge(canvas, r, EDGE_ETCHED, BF_LEFT);
}

void TppWKVDefaultTheme::PaintToolbarNCArea(TCanvas& canvas, TRect& r, const TppWKVToolbarInfo& info)
{
    IppWKVVisualStyles* styles = DefaultThemeStyles();
    // Fills with whatever brush the canvas holds, so the caller has to set the toolbar's
    // background colour before the call.
    canvas.FillRect(r);
    if (info.BorderStyle == bsSingle) {
        if (styles)
            FrameRect3D(canvas, r, OffsetColor(info.EffectiveColor, 24),
                        OffsetColor(info.EffectiveColor, -32), false);
        else {
            TRect e = r;
            Edge(canvas, e, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
            InflateRect(r, -1, -1);
        }
    }
    // The grip and the close button belong to the drag strip, so a toolbar that cannot be dragged
    // has neither.
    if (!info.AllowDrag)
        return;
    const int32_t s = GetDragHandleSize(info);
    const bool horizontal = !info.IsVertical;
    const bool closeShown = (info.CloseButtonState & CDBS_VISIBLE) != 0;
    const int32_t style = info.DragHandleStyle;
    // Handle style 1 means no grip. In the classic look style 0 draws two bars and style 2 one; a
    // visual style draws the same single grip for both.
    if (styles) {
        if (style == 0 || style == 2)
            PaintStyledGrip(*styles, canvas, r, s, horizontal, closeShown);
    } else if (style != 1 && style >= 0 && style <= 2) {
        // Where the three-pixel bars start, measured across the strip. Beside a close button two
        // bars cover pixels 3 to 8 and a single one 5 to 7, both near the middle of the strip;
        // without the button they start at 2.
        const int32_t offset = !closeShown ? 2 : style == 0 ? 3 : 5;
        TRect bar = horizontal ? TRect(r.Left + offset, r.Top + 1, r.Left + offset + 3, r.Bottom - 1)
                               : TRect(r.Left + 1, r.Top + offset, r.Right - 1, r.Top + offset + 3);
        // The close button sits at the top of a horizontal toolbar's strip and at the right of a
        // vertical one's, so the bars give up that end.
        if (closeShown) {
            if (horizontal)
                bar.Top = r.Top + s - 2 + 1;
            else
                bar.Right = r.Right - (s - 2) - 1;
        }
        for (int32_t i = 0; i < (style == 0 ? 2 : 1); ++i) {
            TRect b = bar;
            if (horizontal)
                OffsetRect(b, 3 * i, 0);
            else
                OffsetRect(b, 0, 3 * i);
            // On a toolbar barely longer than its close button no length is left for the bar.
            if (b.IsEmpty())
                continue;
            Edge(canvas, b, BDR_RAISEDINNER, BF_RECT);
            // Set after the edge, so that the corner belongs to the light left side and not to the
            // dark bottom line.
            canvas.SetPixel(b.Left, b.Bottom - 1, ColorToRGB(clBtnHighlight));
        }
    }
    if (!closeShown)
        return;
    TRect button;
    GetDockedCloseButtonRect(info, button);
    const int32_t raise = styles ? 1 : 2;
    button.Bottom -= raise;
    if (horizontal)
        button.Right -= raise;
    else
        button.Left += raise;
    // The face reports how far a pushed button moves, and the cross is moved by as much.
    const int32_t shift = PaintCloseButtonFace(styles, canvas, button, info.CloseButtonState);
    OffsetRect(button, shift, shift);
    DrawMarkCentered(canvas, button, 7, clBtnText, ToolbarCross, 7);
}

// Shared by docked toolbars and dock panels. A visual style draws a face even when idle, the
// classic look only when pushed or hot. Returns the shift for the cross: 1 when pushed, else 0.
int32_t TppWKVDefaultTheme::PaintCloseButtonFace(IppWKVVisualStyles* styles, TCanvas& canvas,
                                                 const TRect& button, int32_t closeButtonState)
{
    const bool pushed = closeButtonState & CDBS_PRESSED, hot = closeButtonState & CDBS_HOT;
    if (styles)
        DrawStylePart(styles, canvas, wscToolbar, 1, PushButtonState(false, pushed, hot), button);
    else if (pushed || hot) {
        TRect e = button;
        Edge(canvas, e, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    return pushed ? 1 : 0;
}

void TppWKVDefaultTheme::PaintStyledGrip(IppWKVVisualStyles& styles, TCanvas& canvas, const TRect& r,
                                         int32_t stripSize, bool horizontal, bool closeShown)
{
    // The grip is 6 pixels across the strip, its length whole 4-pixel steps.
    TRect grip = r;
    if (horizontal) {
        grip.Right = r.Left + stripSize;
        if (closeShown)
            grip.Top = r.Top + stripSize - 1;
        // Centres the grip in the strip: a strip of 11 leaves (11 - 6) / 2 = 2 pixels before it.
        grip.Left += (grip.Width() - 6) / 2;
        grip.Right = grip.Left + 6;
        // Measured before Top moves, as both the test and the new bottom rest on the old height. A
        // height of 22 keeps Top and gives a grip of 21 rows; a height of 20 moves Top up by one
        // and also gives 21.
        const int32_t height = grip.Height();
        if (!(height & 2))
            --grip.Top;
        grip.Bottom = grip.Top + (height & ~3) + 1;
    } else {
        grip.Bottom = r.Top + stripSize;
        if (closeShown)
            grip.Right = r.Right - (stripSize - 1);
        grip.Top += (grip.Height() - 6) / 2;
        grip.Bottom = grip.Top + 6;
        const int32_t width = grip.Width();
        if (!(width & 2))
            --grip.Left;
        grip.Right = grip.Left + (width & ~3) + 2;
    }
    DrawStylePart(&styles, canvas, wscRebar, horizontal ? 1 : 2, 0, grip);
}

void TppWKVDefaultTheme::PaintDock(TCanvas& canvas, const TRect&, const TRect& dockRect, int32_t dockPosition)
{
    IppWKVVisualStyles* styles = DefaultThemeStyles();
    if (!styles)
        return;
    TRect r = dockRect;
    // Docks at positions 3 and 4 are drawn one row taller than they are, which moves the bottom
    // edge of the band out by that row.
    if (dockPosition == 3 || dockPosition == 4)
        ++r.Bottom;
    DrawStylePart(styles, canvas, wscRebar, 0, 0, r);
}

// Draws an outer frame, a frame around the content and, if wanted, a caption strip between them.
// IsVertical puts the strip on top with level text; otherwise it stands at the left with rotated
// text. The strip is cut down step by step, by its edge and then by the close button, and the text
// gets what is left.
void TppWKVDefaultTheme::PaintDockPanelNCArea(TCanvas& canvas, TRect& r, const TppWKVDockPanelInfo& info)
{
    const int32_t s = GetSystemMetrics(SM_CYSMCAPTION);
    FrameRectColor(canvas, r, ToolbarColor, true);
    TRect strip = r, rest = r;
    if (info.ShowCaption) {
        if (info.IsVertical) {
            // Limits the strip to the panel, so a panel smaller than a caption does not paint
            // outside itself; the content frame then has nothing left.
            strip.Bottom = std::min(r.Bottom, r.Top + s);
            rest.Top = strip.Bottom;
        } else {
            strip.Right = std::min(r.Right, r.Left + s);
            rest.Left = strip.Right;
        }
    }
    FrameRectColor(canvas, rest, clWindow, false);
    if (!info.ShowCaption || strip.IsEmpty())
        return;
    IppWKVVisualStyles* styles = DefaultThemeStyles();
    // BF_ADJUST leaves strip as the area inside the edge, which the fill, the button and the text
    // then use.
    Edge(canvas, strip, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    if (styles)
        FillGradientRect(canvas, strip, OffsetColor(info.EffectiveColor, 12), info.IsVertical ? 1 : 0,
                         OffsetColor(info.EffectiveColor, -12));
    else
        FillRectColor(canvas, strip, info.EffectiveColor);
    if (info.CloseButtonState & CDBS_VISIBLE) {
        TRect button = strip;
        if (info.IsVertical) {
            button.Left = std::max(strip.Left, strip.Right - s);
            // Takes the button's square out of the strip, so that a long caption ends in an
            // ellipsis before the button. For an inner strip from 1 to 101 and s of 17 the button
            // begins at 84, and the text runs from 3 to 82.
            strip.Right = button.Left;
        } else {
            button.Top = std::max(strip.Top, strip.Bottom - s);
            strip.Bottom = button.Top;
        }
        InflateRect(button, -1, -1);
        if (info.IsVertical)
            ++button.Left;
        else
            --button.Bottom;
        const int32_t shift = PaintCloseButtonFace(styles, canvas, button, info.CloseButtonState);
        // The cross is centred in the inside of the button and moves with it when pushed.
        InflateRect(button, -2, -2);
        OffsetRect(button, shift, shift);
        DrawMarkCentered(canvas, button, 7, clBtnText, PanelCross, 6);
    }
    canvas.SetFont(SmallCaptionFont());
    canvas.GetFont()->SetColor(clBtnText);
    canvas.GetBrush()->SetStyle(bsClear);
    const uint32_t format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    if (info.IsVertical) {
        TRect text(strip.Left + 2, strip.Top, strip.Right - 2, strip.Bottom);
        DrawText(canvas, info.Caption, text, format);
    } else
        DrawRotatedText(canvas, info.Caption, TRect(strip.Left, strip.Top + 2, strip.Right, strip.Bottom - 2),
                        format);
    canvas.GetBrush()->SetStyle(bsSolid);
}

// RedrawPart says which of border, caption and close button to paint, so a change in one does not
// repaint the others. The caption and the button are skipped when the window shows no caption.
void TppWKVDefaultTheme::PaintFloatingBorder(TCanvas& canvas, const TRect& aRect,
                                             const TppWKVWindowInfo& info)
{
    if (IppWKVVisualStyles* styles = DefaultThemeStyles()) {
        PaintStyledFloatingBorder(*styles, canvas, aRect, info);
        return;
    }
    const TPoint b = info.FloatingBorderSize;
    if (info.RedrawPart & WRP_BORDER) {
        const TRect client(aRect.Left + b.X, aRect.Top + b.Y, aRect.Right - b.X, aRect.Bottom - b.Y);
        const int32_t saved = canvas.SaveDC();
        // BF_MIDDLE fills the whole rectangle, so the client area is clipped out to keep its
        // contents. The saved state has to be restored before the caption is drawn, as that lies
        // inside the area that may be excluded.
        canvas.ExcludeClipRect(client);
        TRect e = aRect;
        Edge(canvas, e, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        canvas.RestoreDC(saved);
    }
    if (!info.ShowCaption)
        return;
    const bool closeShown = (info.CloseButtonState & CDBS_VISIBLE) != 0;
    TRect button;
    GetFloatingCloseButtonRect(info, true, button);
    // The colour in which the caption gradient ends at the right; filling the surround of the
    // close button with it carries the caption on.
    const TColor right = info.Active ? clGradientActiveCaption : clGradientInactiveCaption;
    if (info.RedrawPart & WRP_CAPTION) {
        TRect caption;
        GetFloatingCaptionRect(info, true, closeShown, caption);
        DrawCaption(canvas, caption, info.Caption, SmallCaptionFont(),
                    DC_SMALLCAP | DC_TEXT | DC_GRADIENT | (info.Active ? DC_ACTIVE : 0));
        // One row in the face colour parts the caption from the client area. It is widened by the
        // button, which the caption rectangle leaves out.
        FillRectColor(canvas,
                      TRect(caption.Left, caption.Bottom, caption.Right + (closeShown ? button.Width() : 0),
                            caption.Bottom + 1),
                      clBtnFace);
    }
    if (!closeShown)
        return;
    if (info.RedrawPart & WRP_CAPTION) {
        TRect inner = button;
        InflateRect(inner, -2, -2);
        const int32_t saved = canvas.SaveDC();
        // Only the two-pixel rim is filled here. The face is left alone, because WRP_CLOSEBTN may
        // not be set and nothing would then draw it again.
        canvas.ExcludeClipRect(inner);
        FillRectColor(canvas, button, right);
        canvas.RestoreDC(saved);
    }
    if (info.RedrawPart & WRP_CLOSEBTN) {
        TRect inner = button;
        InflateRect(inner, -2, -2);
        DrawFrameControl(canvas, inner, DFC_CAPTION,
                         DFCS_CAPTIONCLOSE | ((info.CloseButtonState & CDBS_PRESSED) ? DFCS_PUSHED : 0));
    }
}

// Builds the frame from four separate parts, bottom, caption, left and right, which lie around the
// client area, so it needs no clipping. With a border of 3 and a caption height of 17 the side
// parts begin 20 rows below the top.
void TppWKVDefaultTheme::PaintStyledFloatingBorder(IppWKVVisualStyles& styles, TCanvas& canvas,
                                                   const TRect& aRect, const TppWKVWindowInfo& info)
{
    const int32_t state = info.Active ? 1 : 2;
    const TPoint b = info.FloatingBorderSize;
    const int32_t captionHeight = GetSystemMetrics(SM_CYSMCAPTION);
    if (info.RedrawPart & WRP_BORDER) {
        const int32_t top = aRect.Top + b.Y + captionHeight, bottom = aRect.Bottom - b.Y;
        DrawStylePart(&styles, canvas, wscWindow, 12, state,
                      TRect(aRect.Left, bottom, aRect.Right, aRect.Bottom));
        DrawStylePart(&styles, canvas, wscWindow, 2, state, TRect(aRect.Left, aRect.Top, aRect.Right, top));
        DrawStylePart(&styles, canvas, wscWindow, 10, state,
                      TRect(aRect.Left, top, aRect.Left + b.X, bottom));
        DrawStylePart(&styles, canvas, wscWindow, 11, state,
                      TRect(aRect.Right - b.X, top, aRect.Right, bottom));
    }
    if (!info.ShowCaption)
        return;
    TRect caption = aRect;
    InflateRect(caption, -b.X, -b.Y);
    // What remains inside the border above the client area is the caption.
    caption.Bottom -= info.ClientHeight;
    const bool closeShown = (info.CloseButtonState & CDBS_VISIBLE) != 0;
    if (info.RedrawPart & WRP_CAPTION) {
        TRect text = caption;
        // Room for the button is kept only when the button is painted in the same call.
        if (closeShown && (info.RedrawPart & WRP_CLOSEBTN))
            text.Right -= captionHeight;
        canvas.SetFont(SmallCaptionFont());
        canvas.GetFont()->SetColor(info.Active ? clCaptionText : clInactiveCaptionText);
        canvas.GetBrush()->SetStyle(bsClear);
        DrawText(canvas, info.Caption, text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_HIDEPREFIX);
        canvas.GetBrush()->SetStyle(bsSolid);
    }
    if (closeShown && (info.RedrawPart & WRP_CLOSEBTN)) {
        // Starts as wide as the caption is high and loses one row at the bottom, then two pixels
        // on every side: a caption 18 high gives a button of 14 by 13.
        TRect button(caption.Right - caption.Height(), caption.Top, caption.Right, caption.Bottom - 1);
        InflateRect(button, -2, -2);
        const bool pushed = info.CloseButtonState & CDBS_PRESSED, hot = info.CloseButtonState & CDBS_HOT;
        DrawStylePart(&styles, canvas, wscWindow, 19, PushButtonState(false, pushed, hot), button);
    }
}

void TppWKVDefaultTheme::PaintMDIButton(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo,
                                        uint32_t buttonKind)
{
    if (IppWKVVisualStyles* styles = DefaultThemeStyles()) {
        const int32_t part = buttonKind == 0 ? 20 : buttonKind == 1 ? 16 : buttonKind == 3 ? 22 : 0;
        const int32_t state = itemInfo.Pushed ? 3 : itemInfo.HoverKind != hkNone ? 2 : 1;
        DrawStylePart(styles, canvas, wscWindow, part, state, aRect);
        return;
    }
    // In the classic look kind 0 closes, 1 minimises, 3 restores and any other value shows the
    // maximise sign.
    const uint32_t kind = buttonKind == 0   ? DFCS_CAPTIONCLOSE
                          : buttonKind == 1 ? DFCS_CAPTIONMIN
                          : buttonKind == 3 ? DFCS_CAPTIONRESTORE
                                            : DFCS_CAPTIONMAX;
    TRect r = aRect;
    DrawFrameControl(canvas, r, DFC_CAPTION, kind | (itemInfo.Pushed ? DFCS_PUSHED : 0));
}

void TppWKVDefaultTheme::PaintPageScrollButton(TCanvas& canvas, const TRect& aRect, int32_t buttonType,
                                               bool hot)
{
    static constexpr uint32_t Directions[5] = {DFCS_SCROLLUP, DFCS_SCROLLUP, DFCS_SCROLLDOWN, DFCS_SCROLLLEFT,
                                               DFCS_SCROLLRIGHT};
    // Button types run from 1 to 4, and the test guards the lookup in Directions, whose entry 0
    // only fills the place.
    if (buttonType < 1 || buttonType > 4 || aRect.IsEmpty())
        return;
    if (IppWKVVisualStyles* styles = DefaultThemeStyles()) {
        DrawStylePart(styles, canvas, wscToolbar, 1, hot ? 3 : 2, aRect);
        // When not hot, the arrow takes the colour of the canvas's current pen, so the caller's
        // pen decides how it looks.
        PaintPageScrollArrow(canvas, aRect, buttonType, hot ? clBtnText : canvas.GetPen()->GetColor());
        return;
    }
    TRect r = aRect;
    DrawFrameControl(canvas, r, DFC_SCROLL, Directions[buttonType] | (hot ? DFCS_FLAT : 0));
}

// Draws a check box for kind 1 and a radio button for kind 2, and nothing for other kinds. The
// state is a set of bits: 1 checked, 2 mixed, 4 disabled, 8 hot and 16 pushed.
void TppWKVDefaultTheme::PaintFrameControl(TCanvas& canvas, TRect& r, int32_t kind, int32_t state, void*)
{
    if ((kind != 1 && kind != 2) || r.IsEmpty())
        return;
    const bool checked = state & 1, mixed = state & 2, disabled = state & 4, hot = state & 8,
               pushed = state & 16;
    if (IppWKVVisualStyles* styles = DefaultThemeStyles()) {
        // The style numbers its states in groups of four, from 1 unchecked, 5 checked and 9 mixed,
        // each in the order normal, hot, pushed, disabled. A checked, hot box is 5 + 1 = 6 and a
        // disabled, mixed one 9 + 3 = 12. Mixed counts for check boxes only.
        const int32_t base = kind == 1 && mixed ? 9 : checked ? 5 : 1;
        const int32_t step = disabled ? 3 : pushed ? 2 : hot ? 1 : 0;
        DrawStylePart(styles, canvas, wscButton, kind == 1 ? 3 : 2, base + step, r);
        return;
    }
    // Without styles the raised system control appears only while the control is in use; at rest
    // or disabled it is drawn flat below.
    if (!disabled && (hot || pushed)) {
        TRect box = r;
        uint32_t flags = kind == 1 ? DFCS_BUTTONCHECK : DFCS_BUTTONRADIO;
        if (kind == 1 && (checked || mixed))
            flags |= DFCS_CHECKED;
        if (kind == 1 && mixed)
            flags |= DFCS_BUTTON3STATE;
        if (kind == 2 && checked)
            flags |= DFCS_CHECKED;
        if (pushed)
            flags |= DFCS_PUSHED;
        DrawFrameControl(canvas, box, DFC_BUTTON, flags);
        return;
    }
    const TColor face = disabled || pushed ? clBtnFace : clWindow;
    if (kind == 1) {
        const TColor mark = disabled ? clGrayText : mixed ? clBtnShadow : clBtnText;
        PaintFlatFrameControl(canvas, r, 1, checked || mixed, clBtnShadow, mixed && !disabled ? clNone : face,
                              mixed && !disabled, mark);
        return;
    }
    // With r 13 pixels square the box becomes 11 and then 10 pixels, starting at 1, 1. The corner
    // size of 8 rounds it nearly to a circle. The dot is three pixels further in, 4 by 4, with
    // corners as large as itself and so fully round.
    TRect box = r;
    InflateRect(box, -1, -1);
    --box.Right;
    --box.Bottom;
    if (box.IsEmpty())
        return;
    canvas.GetPen()->SetColor(clBtnShadow);
    canvas.GetBrush()->SetColor(face);
    canvas.GetBrush()->SetStyle(bsSolid);
    canvas.RoundRect(box.Left, box.Top, box.Right, box.Bottom, box.Width() - 2, box.Height() - 2);
    if (checked) {
        InflateRect(box, -3, -3);
        if (!box.IsEmpty()) {
            canvas.GetPen()->SetColor(clBtnText);
            canvas.GetBrush()->SetColor(clBtnText);
            canvas.RoundRect(box.Left, box.Top, box.Right, box.Bottom, box.Width(), box.Height());
        }
    }
}

// Part 0 is the bar itself, 1 and 2 are panels and 3 is the size grip; other parts draw nothing.
void TppWKVDefaultTheme::PaintStatusBar(TCanvas& canvas, TRect& r, int32_t part)
{
    IppWKVVisualStyles* styles = DefaultThemeStyles();
    if (styles && part >= 0 && part <= 3) {
        DrawStylePart(styles, canvas, wscStatus, part, 0, r);
        return;
    }
    switch (part) {
    case 0:
        FillRectColor(canvas, r, StatusBarColor);
        break;
    case 1:
    case 2: {
        TRect panel = r;
        // Leaves a gap of two pixels to the next panel.
        if (part == 1)
            panel.Right -= 2;
        FrameRect3D(canvas, panel, clBtnShadow, clBtnHighlight, false);
        break;
    }
    case 3: {
        const int32_t s = std::min(r.Width(), r.Height());
        if (s <= 0)
            break;
        const int32_t saved = canvas.SaveDC();
        // The diagonals do not depend on the size of r, so a small grip area would let them run
        // over its sides without the clip.
        canvas.IntersectClipRect(r);
        int32_t n = 0;
        // Draws one diagonal from the row above the bottom to the column at the right. Each call
        // moves one pixel further from the corner: with n at 0 it starts at Right - 2, with n at
        // 11 at Right - 13.
        auto line = [&](TColor color) {
            DrawLineColor(canvas, r.Right - n - 2, r.Bottom - 2, r.Right - 1, r.Bottom - n - 3, color);
            ++n;
        };
        // Three ridges, each ending in a shadow and a highlight line. The smaller side of the area
        // sets their thickness: below 9 pixels a ridge has 2 lines, from 9 to 14 it has 3 and from
        // 15 on 4, which makes 6, 9 or 12 diagonals in all.
        for (int32_t group = 0; group < 3; ++group) {
            if (s >= 9 && s <= 11)
                line(StatusBarColor);
            else if (s >= 12 && s <= 14)
                line(clBtnShadow);
            else if (s >= 15) {
                line(StatusBarColor);
                line(clBtnShadow);
            }
            line(clBtnShadow);
            line(clBtnHighlight);
        }
        // The last row and column are set back to the bar's colour after the diagonals, which
        // keeps a clear margin along the corner.
        DrawLineColor(canvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1, StatusBarColor);
        DrawLineColor(canvas, r.Right - 1, r.Top, r.Right - 1, r.Bottom, StatusBarColor);
        canvas.RestoreDC(saved);
        break;
    }
    default:
        break;
    }
}
