/*
 * Paints toolbars, menus, docks, dock panels, floating windows and status bars with soft gradients
 * blended from the system colours. SetupColorCache first works out a pair of gradient colours,
 * kept in one set that the objects of the theme share, and from them the object's own table of
 * state colours. The painting methods ask ButtonPartColor or ItemPartColor for the colour of a
 * part, where clNone means nothing of its own to draw, and build larger pieces from PaintButton,
 * PaintFrame and PaintCloseButton. The cache is filled on construction and again in phase 2 of a
 * system change; painting in between reads the stored values.
 */
#include "report/themes/ppWKVWhidbeyTheme.h"

#include "platform/graphics/TextDraw.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/SystemMetrics.h"
#include "report/themes/ppWKVqztThemes.h"
#include "report/toolbar/ppWKDCommon.h"
#include "report/toolbar/ppWKDDock.h"
#include "report/toolbar/ppWKVUtils.h"

#include <algorithm>

namespace {

// A function-local static is built at its first use, so theme objects do not depend on the order
// in which units are initialised. A rebuild by one object changes the gradients the others paint
// with.
TppWhidbeyGradientColors& UnitColors()
{
    static TppWhidbeyGradientColors colors;
    return colors;
}

TColor Blend(TColor a, TColor b, int32_t w) { return BlendColorsPercent(a, b, w); }

// c is a copy, so the adjustment leaves the caller's colour alone and calls can be nested in the
// initialisers below. The background has to be the colour the result will lie on.
TColor Contrast(TColor c, TColor background, int32_t threshold)
{
    EnsureColorContrast(c, background, threshold);
    return c;
}

// G(R, X -> Y): from X at the left or top to Y at the right or bottom.
void Gradient(TCanvas& canvas, const TRect& r, TColor from, TColor to, bool vertical)
{
    PaintLinearGradient(canvas, r, from, to, vertical);
}

void Pixel(TCanvas& canvas, int32_t x, int32_t y, TColor color) { canvas.SetPixel(x, y, ColorToRGB(color)); }

// Pressed is tested before hot, because a button can be both and then has to look pressed.
TBtnItemState CloseState(int32_t closeButtonState)
{
    return closeButtonState & CDBS_PRESSED ? bisPressed : closeButtonState & CDBS_HOT ? bisHot : bisNormal;
}

bool IsToolbarWindow(int32_t viewType) { return IsViewOfKind(viewType, VIEW_PLAIN_TOOLBAR) || viewType == VIEW_TOOLBAR; }

// The grip colours of one paint, snapped by the canvas.
struct TGripShades {
    TColor S64, S48, S32, S16, H128, H96, H72;
};

TGripShades GripShades()
{
    // The mixes are worked out once for a handle; PaintDragHandle passes the one set to all its
    // clusters.
    const TppWhidbeyGradientColors& u = UnitColors();
    auto shade = [&](TColor other, int32_t w) { return NearestWeightedColorMix(u.GripBaseColor, other, w); };
    return {shade(u.GripShadowColor, 64),     shade(u.GripShadowColor, 48),     shade(u.GripShadowColor, 32),
            shade(u.GripShadowColor, 16),     shade(u.GripHighlightColor, 128), shade(u.GripHighlightColor, 96),
            shade(u.GripHighlightColor, 72)};
}

// Seven pixels: a dark dot shading down and right into a light edge.
void GripCluster(TCanvas& canvas, int32_t x, int32_t y, const TGripShades& s)
{
    // The cluster fills seven cells of a 3 x 3 square. The cells at (x + 2, y) and (x, y + 2) keep
    // the background, so a step of four between clusters leaves a gap of one pixel.
    Pixel(canvas, x, y, s.S64);
    Pixel(canvas, x, y + 1, s.S32);
    Pixel(canvas, x + 1, y, s.S48);
    Pixel(canvas, x + 1, y + 1, s.S16);
    Pixel(canvas, x + 1, y + 2, s.H72);
    Pixel(canvas, x + 2, y + 2, s.H128);
    Pixel(canvas, x + 2, y + 1, s.H96);
}

} // namespace

const TppWhidbeyGradientColors& WhidbeyGradientColors() { return UnitColors(); }

TppWKVWhidbeyTheme::TppWKVWhidbeyTheme(const QString& aName) : TppWKVTheme(aName)
{
    // Pairs with the release in the destructor; a missing or doubled call would upset the count of
    // holders of the shared strip.
    AcquireThemeGlyphs();
    SetupColorCache();
}

TppWKVWhidbeyTheme::~TppWKVWhidbeyTheme() { ReleaseThemeGlyphs(); }

void TppWKVWhidbeyTheme::WKVMessage(TMessage& message)
{
    if (message.Msg == WKVM_SYSTEMCHANGE && message.WParam == 2)
        SetupColorCache();
}

// The order matters. The gradient colours come first, then the toolbar and popup colours, because
// later contrast checks measure against them, then the state colours. Snapping to displayable
// colours comes last, so that the blends start from exact values.
void TppWKVWhidbeyTheme::SetupColorCache()
{
    TppWhidbeyGradientColors& u = UnitColors();
    u.GradientColor1 = ColorToRGB(clBtnFace);
    u.GradientColor2 = ColorToRGB(clWindow);
    const int32_t la = ColorLuminance(clBtnFace), lb = ColorLuminance(clWindow);
    // The first gradient colour is always the darker one. The luminances
    // stay those of the face and the window: after a swap their difference
    // is negative, and the lighter colour is shifted too.
    if (lb < la)
        std::swap(u.GradientColor1, u.GradientColor2);
    // A window at least 30 brighter than the face needs no shift. With a face of 230 and a window
    // of 250 the gap is 20, and as the first gradient colour is not below 100, it is offset by 230
    // - 250 = -20.
    if (lb - la < 30) {
        if (LuminanceBelow(u.GradientColor1, 100))
            u.GradientColor2 = OffsetColor(u.GradientColor2, la - lb);
        else
            u.GradientColor1 = OffsetColor(u.GradientColor1, la - lb);
    }
    u.GripBaseColor = u.GradientColor1;
    u.GripShadowColor = clBtnShadow;
    u.GripHighlightColor = clBtnHighlight;
    u.ToolbarShadowColor = Blend(clBtnShadow, u.GradientColor1, 95);

    TppWKVXPColors& c = FColors;
    c.MenubarColor = c.ToolbarColor = Blend(u.GradientColor1, u.GradientColor2, 50);
    c.PopupColor = c.DockPanelColor = Blend(clBtnFace, clWindow, 143);
    c.PopupFrameColor = Contrast(Blend(clBtnText, clBtnShadow, 20), c.PopupColor, 100);
    const TColor h = Blend(clHighlight, clWindow, 20);
    const TColor d = Blend(clBtnText, u.GradientColor2, 50);
    const TColor border = Contrast(Blend(clBtnText, clBtnShadow, 15), c.ToolbarColor, 120);
    // The entries follow TWinFramePart: border, caption, caption text. The text is contrasted with
    // the caption colour beside it, the border with the toolbar colour.
    c.WinFrameColors[wfsActive] = {border, clBtnShadow, Contrast(clBtnHighlight, clBtnShadow, 180)};
    c.WinFrameColors[wfsInactive] = {border, clBtnFace, Contrast(d, clBtnFace, 120)};
    c.PnlFrameColors[wfsActive] = {clBtnShadow, clBtnFace, clBtnText};
    c.PnlFrameColors[wfsInactive] = {clBtnShadow, clBtnFace, Contrast(d, clBtnFace, 120)};
    const TColor text = Contrast(clBtnText, c.ToolbarColor, 180);
    // Worked out ahead of the table because the text and the frame of a checked, hovered button
    // are both contrasted with it.
    const TColor checkedHot = Contrast(Blend(clHighlight, clWindow, 40), c.ToolbarColor, 30);
    c.BtnItemColors[bisNormal] = {clNone, text, clNone};
    c.BtnItemColors[bisDisabled] = {clNone, d, clNone};
    c.BtnItemColors[bisSelected] = {
        Contrast(Blend(clHighlight, Blend(clBtnFace, clWindow, 50), 10), c.ToolbarColor, 5), text, clHighlight};
    c.BtnItemColors[bisPressed] = {Blend(clHighlight, clWindow, 50), clHighlightText,
                                   Contrast(clHighlight, c.ToolbarColor, 80)};
    c.BtnItemColors[bisHot] = {h, Contrast(clMenuText, h, 180), Contrast(clHighlight, c.ToolbarColor, 100)};
    c.BtnItemColors[bisDisabledHot] = {h, d, clHighlight};
    c.BtnItemColors[bisSelectedHot] = {checkedHot, Contrast(clHighlightText, checkedHot, 180),
                                       Contrast(clHighlight, checkedHot, 100)};
    c.BtnItemColors[bisPopupParent] = {Blend(clBtnFace, clWindow, 183), text, c.PopupFrameColor};
    c.MenuItemColors[misNormal] = {clNone, Contrast(clWindowText, c.PopupColor, 180), clNone};
    c.MenuItemColors[misDisabled] = {clNone, d, clNone};
    // Copies the finished entry of the hot button, so hovered menu items and buttons match; the
    // button table must be filled by then.
    c.MenuItemColors[misHot] = c.BtnItemColors[bisHot];
    c.MenuItemColors[misDisabledHot] = {c.PopupColor, Blend(clGrayText, clWindow, 70), clHighlight};
    c.DragHandleColor = Contrast(Blend(clBtnShadow, clWindow, 75), c.ToolbarColor, 85);
    c.IconShadowColor = Blend(clBlack, h, 25);
    c.ToolbarSeparatorColor = Blend(clBtnShadow, clWindow, 70);
    c.PopupSeparatorColor = Contrast(c.ToolbarSeparatorColor, c.PopupColor, 50);
    c.StatusPanelFrameColor = Contrast(Blend(clWindow, clBtnFace, 30), clBtnFace, 30);
    SnapXPColors(c);
}

// Answers from the button table even for a menu item, which suits the check box and the image in a
// menu's margin. On opaque toolbars a missing face or frame colour is replaced by a solid one, and
// a selected item gets clWindowFrame even where the table holds a frame colour.
TColor TppWKVWhidbeyTheme::ButtonPartColor(const TppWKVItemInfo& itemInfo, TItemPart part)
{
    TColor color = FColors.BtnItemColors[ButtonStateOf(itemInfo)][part];
    if (IsOpaqueToolbar(itemInfo.ViewType)) {
        if (part == ipBody && color == clNone)
            color = FColors.ToolbarColor;
        else if (part == ipFrame && itemInfo.Selected)
            color = clWindowFrame;
        else if (part == ipFrame && color == clNone)
            color = clBtnShadow;
    }
    return color;
}

// Menu items are looked up by menu state, the rest by button state. Unlike in ButtonPartColor, a
// selected item on an opaque toolbar keeps the table's frame colour here.
TColor TppWKVWhidbeyTheme::ItemPartColor(const TppWKVItemInfo& itemInfo, TItemPart part)
{
    if (IsMenuItem(itemInfo))
        return FColors.MenuItemColors[MenuStateOf(itemInfo)][part];
    const TColor color = FColors.BtnItemColors[ButtonStateOf(itemInfo)][part];
    if (color == clNone && IsOpaqueToolbar(itemInfo.ViewType)) {
        if (part == ipBody)
            return FColors.ToolbarColor;
        if (part == ipFrame)
            return clBtnShadow;
    }
    return color;
}

TPoint TppWKVWhidbeyTheme::GetImageOffset(TCanvas&, const TppWKVItemInfo& itemInfo, TCustomImageList*)
{
    return OfficeImageOffset(itemInfo);
}

TColor TppWKVWhidbeyTheme::GetItemColor(const TppWKVItemInfo& itemInfo)
{
    // clNone is no colour to paint on, so the caller gets the colour of the view behind the item
    // instead.
    const TColor color = ItemPartColor(itemInfo, ipBody);
    return color == clNone ? GetViewColor(itemInfo.ViewType) : color;
}

TColor TppWKVWhidbeyTheme::GetItemTextColor(const TppWKVItemInfo& itemInfo) { return ItemPartColor(itemInfo, ipText); }

TColor TppWKVWhidbeyTheme::GetItemImageBackground(const TppWKVItemInfo& itemInfo)
{
    // Goes through ButtonPartColor so that a checked menu item reports the face of its check box.
    // PaintImage judges by this result whether the image lies on a dark or a light ground.
    const TColor color = ButtonPartColor(itemInfo, ipBody);
    return color == clNone ? GetViewColor(itemInfo.ViewType) : color;
}

void TppWKVWhidbeyTheme::GetMargins(int32_t marginID, TppWKVMargins& margins)
{
    switch (marginID) {
    case MARGIN_TOOLBAR_ITEM:
        margins = {2, 2, 2, 2};
        break;
    case MARGIN_MENU_ITEM:
        margins = {1, 1, 3, 3};
        break;
    case MARGIN_STATUS_PANEL:
        margins = {3, 3, 1, 1};
        break;
    // Other ids reset the margins, so values left by the caller do not linger.
    default:
        margins = {};
    }
}

int32_t TppWKVWhidbeyTheme::GetPopupShadowType() { return SHADOW_ATTACHED; }

void TppWKVWhidbeyTheme::GetViewBorder(int32_t viewType, TPoint& border)
{
    border = OfficeViewBorder(viewType, SystemFloatingFrame((viewType & VIEW_RESIZABLE) != 0));
}

TColor TppWKVWhidbeyTheme::GetViewColor(int32_t viewType)
{
    // The bits are tested in the order toolbar, popup, dock panel, and the first one set decides;
    // the button face is left for views with none of them.
    if (viewType & VIEW_TOOLBAR)
        return IsViewOfKind(viewType, VIEW_MENU_BAR) ? FColors.MenubarColor : FColors.ToolbarColor;
    if (viewType & VIEW_POPUP)
        return IsViewOfKind(viewType, VIEW_POPUP_CONTROL) ? clWindow : FColors.PopupColor;
    if (viewType & VIEW_DOCK_PANEL)
        return FColors.DockPanelColor;
    return clBtnFace;
}

void TppWKVWhidbeyTheme::GetViewMargins(int32_t, TppWKVMargins& margins) { margins = {}; }

void TppWKVWhidbeyTheme::PaintBackgnd(TCanvas& canvas, const TRect& aDockRect, const TRect& aRect,
                                      const TRect& aClipRect, TColor aColor, bool transparent, int32_t aViewType)
{
    TRect r;
    // IntersectRect also fills r: from here on it is the part of aRect inside the clip rectangle.
    if (transparent || !IntersectRect(r, aRect, aClipRect))
        return;
    const TppWhidbeyGradientColors& u = UnitColors();
    if (IsViewOfKind(aViewType, VIEW_PLAIN_TOOLBAR) && !(aViewType & VIEW_OPAQUE_ITEMS)) {
        // An all-zero dock rectangle stands for no dock. The far coordinates of aRect then give
        // the direction, which equals comparing width with height when it starts at the origin:
        // 200 x 24 counts as wide and shades from top to bottom.
        const bool noDock = aDockRect.Left == 0 && aDockRect.Top == 0 && aDockRect.Right == 0 && aDockRect.Bottom == 0;
        const bool wide = noDock ? aRect.Right > aRect.Bottom : std::abs(r.Width()) > std::abs(r.Height());
        // The gradient reaches one pixel past both ends of r, so the visible edge rows or columns
        // already lie a little inside the colour range.
        if (wide)
            Gradient(canvas, TRect(r.Left, r.Top - 1, r.Right, r.Bottom + 1), u.GradientColor2, u.GradientColor1, true);
        else
            Gradient(canvas, TRect(r.Left - 1, r.Top, r.Right + 1, r.Bottom), u.GradientColor2, u.GradientColor1,
                     false);
        return;
    }
    // A rectangle equal to its dock's is filled flat with the colour passed in. Otherwise it takes
    // the same left-to-right gradient as PaintDock, so that the view blends into the dock.
    if (aDockRect == aRect)
        FillRectColor(canvas, r, aColor);
    else
        Gradient(canvas, r, clBtnFace, u.GradientColor2, false);
}

void TppWKVWhidbeyTheme::PaintDock(TCanvas& canvas, const TRect&, const TRect& dockRect, int32_t)
{
    Gradient(canvas, dockRect, clBtnFace, UnitColors().GradientColor2, false);
}

void TppWKVWhidbeyTheme::PaintButton(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    TRect r = aRect;
    // While designing, an unselected item shows just a red outline. The right half of a split
    // button reaches one pixel further left, so its outline falls on its neighbour's edge instead
    // of doubling it. A selected item is drawn as usual.
    if ((itemInfo.ItemOptions & ITEM_DESIGNING) && !itemInfo.Selected) {
        if (itemInfo.ComboPart == cpSplitRight)
            --r.Left;
        FrameRectColor(canvas, r, clRed, false);
        return;
    }
    FrameRectColor(canvas, r, ButtonPartColor(itemInfo, ipFrame), true);
    // Framing has shrunk r to the inside. While the popup is open, the left half's face extends
    // over its right frame line, which joins the two halves. The right half's face covers its own
    // left frame line: in a rectangle from 0 to 12 it runs from 0 to 11 instead of 1 to 11.
    if (itemInfo.ComboPart == cpSplitLeft && itemInfo.IsPopupParent)
        ++r.Right;
    else if (itemInfo.ComboPart == cpSplitRight)
        --r.Left;
    FillRectColor(canvas, r, ButtonPartColor(itemInfo, ipBody));
    // The right half draws its own arrow, so callers of PaintButton need not add it.
    if (itemInfo.ComboPart == cpSplitRight)
        PaintDropDownArrow(canvas, aRect, itemInfo);
}

void TppWKVWhidbeyTheme::PaintFrame(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    // The fill comes before the frame because both use the whole rectangle. A disabled item that
    // is hovered gets its frame without the fill.
    if (itemInfo.Enabled && IsHovered(itemInfo))
        FillRectColor(canvas, aRect, ItemPartColor(itemInfo, ipBody));
    TRect r = aRect;
    FrameRectColor(canvas, r, ItemPartColor(itemInfo, ipFrame), false);
}

void TppWKVWhidbeyTheme::PaintCaption(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo,
                                      const QString& aCaption, uint32_t aFormat, bool rotated)
{
    // clNone in the canvas font asks for the theme's colour; a colour set by the caller stays in
    // force.
    if (canvas.GetFont()->GetColor() == clNone)
        canvas.GetFont()->SetColor(ItemPartColor(itemInfo, ipText));
    PaintOfficeCaption(canvas, aRect, aCaption, aFormat, rotated);
}

void TppWKVWhidbeyTheme::PaintCheckMark(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    // The mark lies on the box that PaintMenuItem fills from the button colours, so its colour
    // comes from there too and not from the menu text.
    PaintOfficeCheckMark(canvas, aRect, ButtonPartColor(itemInfo, ipText));
}

void TppWKVWhidbeyTheme::PaintChevron(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    PaintButton(canvas, aRect, itemInfo);
    // The target rectangles below are exactly as large as their glyphs, 5 x 8 and 8 x 5, so
    // centring adds no shift.
    const TColor color = ItemPartColor(itemInfo, ipText);
    // Rows from 0 across a toolbar: each item paints at the origin.
    if (itemInfo.IsVertical)
        DrawMarkCentered(canvas, TRect(aRect.Right - 9, aRect.Top + 2, aRect.Right - 4, aRect.Top + 10), 5, color,
                         VertChevronBits, 8);
    else
        DrawMarkCentered(canvas, TRect(aRect.Left + 2, 4, aRect.Left + 10, 9), 8, color, HorzChevronBits, 5);
}

void TppWKVWhidbeyTheme::PaintDropDownArrow(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    PaintOfficeDropDownArrow(canvas, aRect, itemInfo.IsVertical, ItemPartColor(itemInfo, ipText));
}

void TppWKVWhidbeyTheme::PaintEditFrame(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                                        const TppWKVEditInfo& editInfo)
{
    const TppWhidbeyGradientColors& u = UnitColors();
    const bool hovered = IsHovered(itemInfo), opaque = IsOpaqueToolbar(itemInfo.ViewType);
    const TColor edge = Blend(u.GradientColor1, u.GradientColor2, 90);
    TRect r = aRect;
    // When hovered, this frame takes the first pixel and the inset below the second; otherwise the
    // inset takes the first and the inner frame the second. The face of an enabled field thus
    // starts two pixels in either way and keeps its size on hovering.
    if (hovered)
        FrameRectColor(canvas, r, FColors.BtnItemColors[bisHot][ipFrame], true);
    const int32_t frameWidth = GetIntegerMetrics(TMI_EDIT_FRAMEWIDTH);
    InflateRect(r, -frameWidth, -frameWidth);
    if (!opaque && !itemInfo.Enabled)
        FrameRectColor(canvas, r, FColors.BtnItemColors[bisDisabled][ipText], true);
    // The two pixels given back make the field meet the button. In a hovered item 100 wide with a
    // button of 14, the field ends at 98 - 12 = 86; the button's rectangle starts at 99 - 14 = 85
    // and PaintEditButton draws from one pixel further, at 86.
    if (editInfo.RightBtnWidth > 0)
        r.Right -= editInfo.RightBtnWidth - 2;
    if (itemInfo.Enabled) {
        if (!hovered)
            FrameRectColor(canvas, r, opaque ? edge : clWindow, true);
        FillRectColor(canvas, r, clWindow);
        // Outside toolbars an item without a frame colour gets an outline one pixel in, drawn over
        // the inner frame and around the button's place as well.
        if (!(itemInfo.ViewType & VIEW_TOOLBAR) && ItemPartColor(itemInfo, ipFrame) == clNone) {
            TRect outer = aRect;
            InflateRect(outer, -1, -1);
            FrameRectColor(canvas, outer, edge, false);
        }
    }
    if (editInfo.RightBtnWidth <= 0)
        return;
    TRect button = aRect;
    InflateRect(button, -frameWidth, -frameWidth);
    button.Left = std::max(button.Left, button.Right - editInfo.RightBtnWidth);
    // A copy, since editInfo is const while PaintEditButton takes the button's data by plain
    // reference.
    TppWKVEditBtnInfo right = editInfo.RightBtnInfo;
    PaintEditButton(canvas, button, itemInfo, right);
}

void TppWKVWhidbeyTheme::PaintEditButtonPart(TCanvas& canvas, const TRect& r, TppWKVItemInfo& itemInfo, bool active,
                                             bool disabled, TColor frame)
{
    if (disabled)
        return;
    // The button is painted one pixel larger on all sides, so the frame drawn next on r lies just
    // inside the button's own frame.
    if (active)
        PaintButton(canvas, TRect(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1), itemInfo);
    TRect framed = r;
    FrameRectColor(canvas, framed, frame, false);
}

void TppWKVWhidbeyTheme::PaintEditButton(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                                         TppWKVEditBtnInfo& buttonInfo)
{
    const TppWhidbeyGradientColors& u = UnitColors();
    const int32_t state = buttonInfo.ButtonState;
    // The bits mean disabled (1), hot (2), upper half or drop-down button pressed (4) and lower
    // half pressed (8). A state of 10 is hot with the lower half held down.
    const bool disabled = state & 1, hot = state & 2, upper = state & 4, lower = state & 8;
    TColor frame;
    if (IsOpaqueToolbar(itemInfo.ViewType))
        frame = ButtonPartColor(itemInfo, ipFrame);
    else if (hot || upper || lower)
        frame = FColors.BtnItemColors[bisHot][ipFrame];
    else
        frame = disabled || !(itemInfo.ViewType & VIEW_TOOLBAR) ? Blend(u.GradientColor1, u.GradientColor2, 90)
                                                                  : clWindow;
    if (disabled && !hot && !upper && !lower)
        FillRectColor(canvas, aRect, FColors.ToolbarColor);
    const bool pushed = itemInfo.Pushed;
    if (buttonInfo.ButtonType == 1) {
        const TRect r(aRect.Left + 1, aRect.Top, aRect.Right, aRect.Bottom);
        // PaintButton derives its colours from itemInfo, so Pushed is lent to the part being
        // drawn. It is put back before the arrow, whose colour follows the state of the whole
        // item.
        itemInfo.Pushed = upper;
        PaintEditButtonPart(canvas, r, itemInfo, hot || upper, disabled, frame);
        itemInfo.Pushed = pushed;
        PaintDropDownArrow(canvas, r, itemInfo);
        return;
    }
    if (buttonInfo.ButtonType != 2)
        return;
    // The halves leave no gap between them: from 0 to 20 they meet at 10, while from 0 to 21 the
    // upper one ends at 11 and the lower one starts at 10, sharing a row.
    const TRect top(aRect.Left + 1, aRect.Top, aRect.Right, (aRect.Top + aRect.Bottom + 1) / 2);
    const TRect bottom(aRect.Left + 1, (aRect.Top + aRect.Bottom) / 2, aRect.Right, aRect.Bottom);
    itemInfo.Pushed = upper;
    PaintEditButtonPart(canvas, top, itemInfo, hot || upper, disabled, frame);
    itemInfo.Pushed = lower;
    // PaintEditButtonPart would start the button one row higher and paint over the upper half, so
    // it is drawn here. The call below passes active as false and adds just the frame.
    if (!disabled && (hot || lower))
        PaintButton(canvas, TRect(bottom.Left - 1, bottom.Top, bottom.Right + 1, bottom.Bottom + 1), itemInfo);
    PaintEditButtonPart(canvas, bottom, itemInfo, false, disabled, frame);
    itemInfo.Pushed = pushed;
    PaintSpinArrows(canvas, top, bottom, ItemPartColor(itemInfo, ipText));
}

void TppWKVWhidbeyTheme::PaintCloseButton(TCanvas& canvas, TRect r, TBtnItemState state)
{
    const auto& colors = FColors.BtnItemColors[state];
    FrameRectColor(canvas, r, colors[ipFrame], true);
    FillRectColor(canvas, r, colors[ipBody]);
    DrawMarkCentered(canvas, r, 8, colors[ipText], CloseCrossBits, 7);
}

void TppWKVWhidbeyTheme::PaintDockPanelNCArea(TCanvas& canvas, TRect& r, const TppWKVDockPanelInfo& info)
{
    // The panel's colour arrives in the canvas brush, so the caller has to set it; it is read
    // before any painting can touch the brush.
    const TColor panel = canvas.GetBrush()->GetColor();
    TRect ring = r;
    FrameRectColor(canvas, ring, clBtnFace, true);
    const TRect second = ring;
    FrameRectColor(canvas, ring, panel, true);
    if (!second.IsEmpty()) {
        // Two corners of the second ring go back to the face colour, which rounds them on the
        // caption's side: the top ones for a caption above, the left ones for a caption at the
        // side.
        Pixel(canvas, second.Left, second.Top, clBtnFace);
        if (info.IsVertical)
            Pixel(canvas, second.Right - 1, second.Top, clBtnFace);
        else
            Pixel(canvas, second.Left, second.Bottom - 1, clBtnFace);
    }
    // The caption is bounded by BorderSize, not by the two rings. Borders that leave no room
    // inside also leave out the caption.
    const TRect inner(r.Left + info.BorderSize.X, r.Top + info.BorderSize.Y, r.Right - info.BorderSize.X,
                      r.Bottom - info.BorderSize.Y);
    if (!info.ShowCaption || inner.IsEmpty())
        return;
    const int32_t s = GetSystemMetrics(SM_CYSMCAPTION);
    TRect band = inner;
    // IsVertical puts the caption on top with a height of s; otherwise it runs down the left edge
    // with a width of s. Small panels cut it to what fits.
    if (info.IsVertical)
        band.Bottom = std::min(inner.Bottom, inner.Top + s);
    else
        band.Right = std::min(inner.Right, inner.Left + s);
    Gradient(canvas, band, clBtnFace, UnitColors().GradientColor2, !info.IsVertical);
    if (info.CloseButtonState & CDBS_VISIBLE) {
        // The button is a square of s - 1 pixels at the right or bottom end of the band, 16 for a
        // caption size of 17. The band is shortened by it, so the text stops before the button.
        TRect button = band;
        if (info.IsVertical) {
            button.Left = std::max(band.Left, band.Right - (s - 1));
            button.Bottom = std::min(band.Bottom, button.Top + s - 1);
            band.Right = button.Left;
        } else {
            button.Top = std::max(band.Top, band.Bottom - (s - 1));
            button.Right = std::min(band.Right, button.Left + s - 1);
            band.Bottom = button.Top;
        }
        PaintCloseButton(canvas, button, CloseState(info.CloseButtonState));
    }
    canvas.SetFont(SmallCaptionFont());
    canvas.GetFont()->SetColor(clBtnText);
    // A clear brush keeps the gradient visible behind the text; the solid style is restored for
    // the painting that follows.
    canvas.GetBrush()->SetStyle(bsClear);
    const uint32_t format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_HIDEPREFIX;
    if (info.IsVertical) {
        TRect text(band.Left + 4, band.Top, band.Right - 4, band.Bottom);
        DrawText(canvas, info.Caption, text, format);
    } else
        DrawRotatedText(canvas, info.Caption, TRect(band.Left, band.Top + 4, band.Right, band.Bottom - 4), format);
    canvas.GetBrush()->SetStyle(bsSolid);
}

void TppWKVWhidbeyTheme::PaintFloatingBorder(TCanvas& canvas, const TRect& aRect, const TppWKVWindowInfo& info)
{
    const int32_t row = info.Active ? wfsActive : wfsInactive;
    const bool dockPanel = (info.ViewType & VIEW_DOCK_PANEL) != 0;
    // Frame and caption pick their tables separately. The frame takes the panel table for dock
    // panels and the window table otherwise; the caption takes the window table for toolbars and
    // the panel table otherwise.
    const auto& frameColors = dockPanel ? FColors.PnlFrameColors[row] : FColors.WinFrameColors[row];
    const auto& captionColors = (info.ViewType & VIEW_TOOLBAR) ? FColors.WinFrameColors[row] : FColors.PnlFrameColors[row];
    const TColor w = canvas.GetBrush()->GetColor();
    const TPoint b = info.FloatingBorderSize;
    const TRect inner(aRect.Left + b.X, aRect.Top + b.Y, aRect.Right - b.X, aRect.Bottom - b.Y);
    if (info.RedrawPart & WRP_BORDER)
        PaintFloatingRing(canvas, aRect, inner, frameColors[wfpBorder], w, dockPanel);
    if (!info.ShowCaption)
        return;
    // One row less than the system's caption, because the row below the band carries a line in the
    // window colour. With 17 the band has 16 rows and the line fills the next one.
    const int32_t h = GetSystemMetrics(SM_CYSMCAPTION) - 1;
    const TRect band = Bounds(aRect.Left + b.X, aRect.Top + b.Y, info.ClientWidth, h);
    const bool closeShown = (info.CloseButtonState & CDBS_VISIBLE) && (info.RedrawPart & WRP_CLOSEBTN);
    if (info.RedrawPart & WRP_CAPTION) {
        DrawLineColor(canvas, band.Left, band.Bottom, band.Right, band.Bottom, w);
        TRect text = band;
        if (closeShown)
            text.Right -= h;
        FillRectColor(canvas, text, captionColors[wfpCaption]);
        InflateRect(text, -2, 0);
        canvas.SetFont(SmallCaptionFont());
        canvas.GetFont()->SetColor(captionColors[wfpCaptionText]);
        canvas.GetBrush()->SetStyle(bsClear);
        DrawText(canvas, info.Caption, text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_HIDEPREFIX);
        canvas.GetBrush()->SetStyle(bsSolid);
    }
    if (!closeShown)
        return;
    TRect button(band.Right - h, band.Top, band.Right, band.Bottom);
    DrawLineColor(canvas, button.Left, button.Bottom, button.Right, button.Bottom, w);
    FillRectColor(canvas, button, captionColors[wfpCaption]);
    // In an inactive window the button looks disabled, whatever the mouse does.
    const TBtnItemState state = !info.Active ? bisDisabled : CloseState(info.CloseButtonState);
    const auto& colors = FColors.BtnItemColors[state];
    FrameRectColor(canvas, button, colors[ipFrame], true);
    // The result tells whether a face was painted. Without one the glyph lies on the bare caption
    // and takes the colour of the caption's text.
    const bool filled = FillRectColor(canvas, button, colors[ipBody]);
    if (TCustomImageList* glyphs = ThemeGlyphs())
        DrawGlyphColoredCentered(canvas, button, glyphs, filled ? colors[ipText] : captionColors[wfpCaptionText], 0);
}

void TppWKVWhidbeyTheme::PaintImage(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo,
                                    TCustomImageList* imageList, int32_t imageIndex)
{
    // A luminance of 80 divides dark grounds from light ones. A disabled image turns monochrome
    // below it and shaded from it upwards.
    const int32_t l = ColorLuminance(GetItemImageBackground(itemInfo));
    const TppWKVSharedState& shared = WKVSharedState();
    if (!itemInfo.Enabled) {
        if (l < 80)
            DrawImageMonochrome(canvas, aRect, imageList, clBtnShadow, imageIndex);
        else
            DrawImageShaded(canvas, aRect, imageList, 0, imageIndex);
        return;
    }
    // Images at rest are faded on light grounds and come to full strength when hovered, pushed or
    // selected. A white button face or a low-colour display turns the fading off.
    const bool idle = !itemInfo.Selected && !itemInfo.Pushed && !IsHovered(itemInfo);
    if (idle && l > 79 && !shared.WhiteButtonFace && !shared.LowColorDisplay)
        DrawImageFaded(canvas, aRect, imageList, 255, clWindow, imageIndex);
    else
        DrawImageForBackground(canvas, aRect, imageList, l < 80, imageIndex);
}

void TppWKVWhidbeyTheme::PaintMDIButton(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo,
                                        uint32_t buttonKind)
{
    PaintButton(canvas, aRect, itemInfo);
    // Indexed by button kind: 0 gives the close glyph, 1 the minimise glyph and 3 the restore
    // glyph. Kind 2 has none and keeps the bare button. The range test has to stand before the
    // lookup.
    static constexpr int32_t glyphOfKind[] = {0, 2, -1, 3};
    TCustomImageList* glyphs = ThemeGlyphs();
    if (!glyphs || buttonKind > 3 || glyphOfKind[buttonKind] < 0)
        return;
    DrawGlyphColored(canvas, (aRect.Left + aRect.Right - glyphs->GetWidth()) / 2,
                     (aRect.Top + aRect.Bottom - glyphs->GetHeight()) / 2, ItemPartColor(itemInfo, ipText),
                     glyphOfKind[buttonKind], glyphs);
}

void TppWKVWhidbeyTheme::PaintMenuItemFrame(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    TRect r = aRect;
    if (!IsViewOfKind(itemInfo.ViewType, VIEW_POPUP_TOOLBOX)) {
        const TppWhidbeyGradientColors& u = UnitColors();
        // The shaded margin is two pixels wider than PopupMargin, 24 for a margin of 22. It is
        // painted before the frame, so the fill of a hovered item covers it. Toolbox popups get no
        // margin, and their highlight reaches the full width.
        Gradient(canvas, TRect(aRect.Left, aRect.Top, aRect.Left + itemInfo.PopupMargin + 2, aRect.Bottom),
                 u.GradientColor2, u.GradientColor1, false);
        InflateRect(r, -1, 0);
    }
    PaintFrame(canvas, r, itemInfo);
}

void TppWKVWhidbeyTheme::PaintMenuItem(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo)
{
    const int32_t w = GetSystemMetrics(SM_CXMENUCHECK);
    const TColor t = ItemPartColor(itemInfo, ipText);
    PaintMenuItemFrame(canvas, aRect, itemInfo);
    if (itemInfo.ItemOptions & ITEM_COMBO) {
        const TColor line = !itemInfo.Enabled                    ? t
                            : itemInfo.HoverKind == hkMouseHover ? ItemPartColor(itemInfo, ipFrame)
                                                                 : FColors.PopupSeparatorColor;
        // The line sets off an arrow area of w pixels at the right edge, as wide as the system's
        // menu check mark.
        const int32_t x = aRect.Right - w - 1;
        DrawLineColor(canvas, x, aRect.Top + 1, x, aRect.Bottom - 1, line);
    }
    if (itemInfo.ItemOptions & ITEM_SUBMENU) {
        // The height is halved from 0, which relies on the item being painted at the origin. With
        // w at 15 and a right edge of 200, the arrow's base stands at 200 - 10 - 1 = 189 and its
        // tip at 192.
        const int32_t y = aRect.Bottom / 2, x = aRect.Right - 2 * w / 3 - 1;
        FillTriangle(canvas, {x, y - 3}, {x, y + 3}, {x + 3, y}, t);
    }
    if (itemInfo.Selected && itemInfo.Enabled) {
        // Painted after the hover fill, so the box of a checked item sits on the highlight. It
        // leaves one row free above and below.
        TRect box(aRect.Left + 2, aRect.Top + 1, aRect.Left + itemInfo.PopupMargin, aRect.Bottom - 1);
        FrameRectColor(canvas, box, ButtonPartColor(itemInfo, ipFrame), true);
        FillRectColor(canvas, box, ButtonPartColor(itemInfo, ipBody));
    }
}

void TppWKVWhidbeyTheme::PaintPageScrollButton(TCanvas& canvas, const TRect& aRect, int32_t buttonType, bool hot)
{
    const auto& colors = FColors.BtnItemColors[hot ? bisHot : bisNormal];
    TRect r = aRect;
    FrameRectColor(canvas, r, hot ? colors[ipFrame] : clBtnShadow, true);
    FillRectColor(canvas, r, hot ? colors[ipBody] : clBtnFace);
    const TPoint c = CenterOf(aRect);
    // The arrow takes three quarters of the smaller half extent. In 20 x 12 the centre is (10, 6)
    // and a is 4: the up arrow has its base in row 8 and its tip in row 4, the down arrow has them
    // in rows 3 and 7, its mirror image.
    const int32_t a = 3 * std::min(c.X - aRect.Left, c.Y - aRect.Top) / 4;
    const TColor arrow = colors[ipText];
    switch (buttonType) {
    case 1: {
        const int32_t y = c.Y + a / 2;
        FillTriangle(canvas, {c.X + a, y}, {c.X, y - a}, {c.X - a, y}, arrow);
        break;
    }
    case 2: {
        const int32_t y = (aRect.Top + aRect.Bottom - 1) / 2 - a / 2;
        FillTriangle(canvas, {c.X + a, y}, {c.X, y + a}, {c.X - a, y}, arrow);
        break;
    }
    case 3: {
        const int32_t x = c.X + a / 2;
        FillTriangle(canvas, {x, c.Y + a}, {x - a, c.Y}, {x, c.Y - a}, arrow);
        break;
    }
    case 4: {
        const int32_t x = (aRect.Left + aRect.Right - 1) / 2 - a / 2;
        FillTriangle(canvas, {x, c.Y + a}, {x + a, c.Y}, {x, c.Y - a}, arrow);
        break;
    }
    default:
        break;
    }
}

void TppWKVWhidbeyTheme::PaintPopupNCArea(TCanvas& canvas, TRect& r, const TppWKVPopupInfo& popupInfo)
{
    // Framing leaves r as the inside, which PaintPopupJoint needs to find the frame line. The
    // joint comes last, as it paints over the finished frame.
    FrameRectColor(canvas, r, FColors.PopupFrameColor, true);
    FillRectColor(canvas, r, FColors.PopupColor);
    PaintPopupJoint(canvas, r, popupInfo.ParentRect, 0, FColors.PopupColor);
}

void TppWKVWhidbeyTheme::PaintSeparator(TCanvas& canvas, TRect& aRect, TppWKVItemInfo& itemInfo, bool horizontal,
                                        bool)
{
    if (!horizontal) {
        if (!itemInfo.Enabled)
            return;
        // Measured from 0: the viewer paints each item at the origin.
        const int32_t x = aRect.Right / 2;
        DrawLineColor(canvas, x, aRect.Top + 4, x, aRect.Bottom - 2, clBtnHighlight);
        DrawLineColor(canvas, x - 1, aRect.Top + 3, x - 1, aRect.Bottom - 3, FColors.ToolbarSeparatorColor);
        return;
    }
    // The margin strip comes before the test of Enabled, so even a disabled separator continues
    // the margin of the items around it. Its width has to match the one in PaintMenuItemFrame.
    if (!(itemInfo.ItemOptions & ITEM_TOOLBAR_STYLE) && !IsViewOfKind(itemInfo.ViewType, VIEW_POPUP_TOOLBOX)) {
        const TppWhidbeyGradientColors& u = UnitColors();
        Gradient(canvas, TRect(aRect.Left, aRect.Top, aRect.Left + itemInfo.PopupMargin + 2, aRect.Bottom),
                 u.GradientColor2, u.GradientColor1, false);
        aRect.Left += itemInfo.PopupMargin + 9;
    }
    if (!itemInfo.Enabled)
        return;
    const int32_t y = aRect.Bottom / 2;
    if (itemInfo.ViewType & VIEW_TOOLBAR) {
        DrawLineColor(canvas, aRect.Left + 4, y, aRect.Right - 2, y, clBtnHighlight);
        DrawLineColor(canvas, aRect.Left + 3, y - 1, aRect.Right - 3, y - 1, FColors.ToolbarSeparatorColor);
    } else
        DrawLineColor(canvas, aRect.Left + 1, y, aRect.Right - 1, y, FColors.PopupSeparatorColor);
}

void TppWKVWhidbeyTheme::PaintDragHandle(TCanvas& canvas, const TRect& r, const TppWKVToolbarInfo& info)
{
    const int32_t s = GetDragHandleSize(info);
    const bool horizontal = !info.IsVertical;
    const bool closeShown = (info.CloseButtonState & CDBS_VISIBLE) != 0;
    const TRect handle = horizontal ? TRect(r.Left, r.Top, r.Left + s, r.Bottom) : TRect(r.Left, r.Top, r.Right, r.Top + s);
    if (info.DragHandleStyle != dhNone) {
        const TGripShades shades = GripShades();
        // The double handle starts two pixels back and carries a second row.
        const int32_t back = info.DragHandleStyle == dhDouble ? 2 : 0;
        if (horizontal) {
            // On a horizontal toolbar the grip runs down the left end. A visible close button
            // moves it three pixels to the right and makes it start below the button.
            const int32_t x = handle.Left - back + (closeShown ? 4 : 1);
            const int32_t end = handle.Bottom - 2;
            // Steps of four leave one pixel between clusters, and the bound of end - 3 keeps the
            // last one whole. From 0 to 24 without a close button, end is 22 and the clusters
            // start at 4, 8, 12 and 16.
            for (int32_t y = handle.Top + (closeShown ? s + 2 : 4); y < end - 3; y += 4) {
                GripCluster(canvas, x, y, shades);
                if (back)
                    GripCluster(canvas, x + 4, y, shades);
            }
        } else {
            const int32_t y = handle.Top - back + (closeShown ? 4 : 1);
            // The close button of a vertical toolbar sits at the right, so here the end of the row
            // is cut back instead of its start being moved.
            const int32_t end = handle.Right - 2 - (closeShown ? s - 2 : 0);
            for (int32_t x = handle.Left + 4; x < end - 3; x += 4) {
                GripCluster(canvas, x, y, shades);
                if (back)
                    GripCluster(canvas, x, y + 4, shades);
            }
        }
    }
    if (closeShown) {
        // The square button fills the top of a horizontal toolbar's handle or the right end of a
        // vertical one's. It is drawn even when the handle style is dhNone.
        const TRect button = horizontal ? TRect(handle.Left, handle.Top, handle.Right, handle.Top + handle.Width())
                                        : TRect(handle.Right - handle.Height(), handle.Top, handle.Right, handle.Bottom);
        PaintCloseButton(canvas, button, CloseState(info.CloseButtonState));
    }
}

void TppWKVWhidbeyTheme::PaintToolbarNCArea(TCanvas& canvas, TRect& r, const TppWKVToolbarInfo& info)
{
    const TppWhidbeyGradientColors& u = UnitColors();
    const TColor g1 = u.GradientColor1, g2 = u.GradientColor2, shadow = u.ToolbarShadowColor;
    const bool single = info.BorderStyle == bsSingle;
    const int32_t left = r.Left, top = r.Top, right = r.Right, bottom = r.Bottom;
    // Other windows get the gradient of the dock and no edge lines, then go on to the inset and
    // the handle.
    if (!IsToolbarWindow(info.ViewType))
        Gradient(canvas, r, clBtnFace, g2, false);
    else if (info.IsVertical) {
        Gradient(canvas, r, g2, g1, false);
        if (!single)
            return;
        Gradient(canvas, TRect(left, bottom - 1, right, bottom), g2, g1, false);
        DrawLineColor(canvas, right - 1, top + 1, right - 1, bottom - 1, shadow);
        DrawLineColor(canvas, left + 1, bottom - 1, right - 1, bottom - 1, shadow);
        Pixel(canvas, left, top, g1);
        Pixel(canvas, left, bottom - 2, g1);
        Pixel(canvas, left, bottom - 1, g1);
    } else {
        Gradient(canvas, r, g2, g1, true);
        if (!single)
            return;
        // The right edge darkens from the toolbar's middle tone at the top to the shadow colour at
        // the bottom, where it meets the shadow line.
        Gradient(canvas, TRect(right - 1, top + 1, right, bottom), Blend(g1, g2, 50), shadow, true);
        DrawLineColor(canvas, left + 1, bottom - 1, right - 1, bottom - 1, shadow);
        // Single pixels in between tones soften the corners. They follow the gradient and the edge
        // lines, which would otherwise paint over some of them.
        Pixel(canvas, left, top, Blend(g1, g2, 60));
        Pixel(canvas, left, bottom - 1, g1);
        Pixel(canvas, left, bottom - 2, Blend(g1, shadow, 50));
        Pixel(canvas, right - 2, top, Blend(g1, g2, 25));
        Pixel(canvas, right - 1, bottom - 1, g1);
        Pixel(canvas, right - 2, bottom - 2, Blend(g1, shadow, 50));
    }
    // Shrinks the caller's own rectangle past the border, so the handle stays clear of the edge
    // lines.
    InflateRect(r, -2, -2);
    if (info.AllowDrag && !r.IsEmpty())
        PaintDragHandle(canvas, r, info);
}

void TppWKVWhidbeyTheme::PaintFrameControl(TCanvas& canvas, TRect& r, int32_t kind, int32_t state, void*)
{
    if (kind != 1 && kind != 2)
        return;
    // Disabled outranks pushed and pushed outranks hot in the choices below. A state of 10, mixed
    // and hot, takes the hot frame and fill, but its mark stays clBtnShadow because mixed is
    // tested before hot there.
    const bool checked = state & 1, mixed = state & 2, disabled = state & 4, hot = state & 8, pushed = state & 16;
    const auto& items = FColors.BtnItemColors;
    const TColor frame = disabled ? clBtnShadow
                         : pushed ? items[bisPressed][ipFrame]
                         : hot    ? items[bisHot][ipFrame]
                                  : clBtnShadow;
    const TColor fill = disabled ? clNone
                        : pushed ? items[bisPressed][ipBody]
                        : hot    ? items[bisHot][ipBody]
                                 : clNone;
    const TColor mark = disabled ? items[bisDisabled][ipText]
                        : pushed ? items[bisPressed][ipText]
                        : mixed  ? clBtnShadow
                        : hot    ? items[bisHot][ipText]
                                 : items[bisNormal][ipText];
    // A mixed check box shows its mark even when not checked; a radio button does not. The
    // checkered fill is kept for a mixed control at rest, as the other states have a look of their
    // own.
    PaintFlatFrameControl(canvas, r, kind, checked || (kind == 1 && mixed), frame, fill,
                          !disabled && !pushed && !hot && mixed, mark);
}

void TppWKVWhidbeyTheme::PaintStatusBar(TCanvas& canvas, TRect& r, int32_t part)
{
    switch (part) {
    case 0:
        FillRectColor(canvas, r, clBtnFace);
        break;
    case 1:
    case 2: {
        TRect panel = r;
        // Part 1 gives up two pixels at its right as a gap; part 2 frames the whole rectangle.
        if (part == 1)
            panel.Right -= 2;
        FrameRectColor(canvas, panel, FColors.StatusPanelFrameColor, false);
        break;
    }
    case 3: {
        // The grip's lines by size: shadow, highlight and face.
        const TColor s = clBtnShadow, h = clBtnHighlight, f = clBtnFace;
        // The smaller side picks the pattern: six lines below 9 pixels, nine below 15 and thirteen
        // from there on.
        const int32_t m = std::min(r.Width(), r.Height());
        std::vector<TColor> lines;
        if (m < 9)
            lines = {s, h, s, h, s, h};
        else if (m < 12)
            lines = {f, s, h, f, s, h, f, s, h};
        else if (m < 15)
            lines = {s, s, h, s, s, h, s, s, h};
        else
            lines = {s, s, h, f, s, s, s, h, f, s, s, s, h};
        // Line k starts k pixels left of the corner on the bottom row and rises to the right edge,
        // so the grip grows outwards from the corner. A side of 10 gives nine lines, k from 0 to
        // 8.
        for (int32_t k = 0; k < static_cast<int32_t>(lines.size()); ++k)
            DrawLineColor(canvas, r.Right - k - 1, r.Bottom - 1, r.Right, r.Bottom - k - 2, lines[k]);
        break;
    }
    default:
        break;
    }
}

int32_t TppWKVWhidbeyTheme::GetIntegerMetrics(int32_t index)
{
    switch (index) {
    case TMI_SPLITBTN_ARROWWIDTH:
        return 12;
    case TMI_DROPDOWN_ARROWWIDTH:
    case TMI_MENU_LCAPTIONMARGIN:
        return 8;
    case TMI_DROPDOWN_ARROWMARGIN:
    case TMI_MENU_IMGTEXTSPACE:
    case TMI_MENU_RCAPTIONMARGIN:
    case TMI_MENU_SEPARATORSIZE:
        return 3;
    case TMI_MENU_MDI_DW:
    case TMI_MENU_MDI_DH:
    case TMI_EDIT_TEXTMARGINHORZ:
    case TMI_EDIT_TEXTMARGINVERT:
        return 2;
    // PaintEditFrame reads this width; the meeting of its field and button rests on the value 1.
    case TMI_EDIT_FRAMEWIDTH:
    case TMI_EDIT_MENURIGHTINDENT:
        return 1;
    case TMI_EDIT_BTNWIDTH:
        return 14;
    default:
        // The framework's own separator size among them.
        return -1;
    }
}

bool TppWKVWhidbeyTheme::GetBooleanMetrics(int32_t index)
{
    // An index not listed answers false, so a further flag stays off until it is added here.
    return index == TMB_OFFICEXPPOPUPALIGNMENT || index == TMB_PAINTDOCKBACKGROUND ||
           index == TMB_SOLIDTOOLBARNCAREA || index == TMB_SOLIDTOOLBARCLIENTAREA;
}
