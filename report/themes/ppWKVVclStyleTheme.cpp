/*
 * Draws toolbars and menus in the colours of the style services by filling the colour cache
 * inherited from the OfficeXP theme and overriding a few of its drawing hooks. BeforeColorRead
 * compares the current style's name with the stored one; on a difference it rebuilds the cache and
 * posts a message to a hidden window. That message is handled after the current paint and passes
 * the change on to the theme manager. SetupColorCache stores the name, so the next reading finds a
 * match.
 */
#include "report/themes/ppWKVVclStyleTheme.h"

#include "platform/ui/ImgList.h"
#include "platform/ui/Themes.h"

namespace {

constexpr uint32_t WM_NOTIFYSTYLECHANGE = 0x0400 + 1;

TColor S(TColor color) { return ColorToRGB(StyleServices().GetSystemColor(color)); }

TColor F(TStyleFont font) { return ColorToRGB(StyleServices().GetStyleFontColor(font)); }

} // namespace

TppWKVVclStyleTheme::TppWKVVclStyleTheme(const QString& aName) : TppWKVOfficeXPTheme(aName)
{
    // The handler captures this, so the window must not outlive the object; the destructor sees to
    // that. Clearing the flag before notifying lets a style change found during the notification
    // post again.
    FNotifyWindow = AllocateHWnd([this](TMessage& message) {
        if (message.Msg != WM_NOTIFYSTYLECHANGE)
            return;
        FNotifyPosted = false;
        NotifyThemeManager();
    });
    SetupColorCache();
}

TppWKVVclStyleTheme::~TppWKVVclStyleTheme() { DeallocateHWnd(FNotifyWindow); }

bool TppWKVVclStyleTheme::GetStylesEnabled() const { return StyleServices().Enabled(); }

TColor TppWKVVclStyleTheme::GetSystemColor(TColor aColor)
{
    // Toolbars take this colour and popups the window colour, so with equal ones the two could not
    // be told apart.
    if (aColor == clBtnFace && S(clBtnFace) == S(clWindow))
        return ColorToRGB(StyleServices().GetStyleColor(scButtonNormal));
    return S(aColor);
}

void TppWKVVclStyleTheme::WKVMessage(TMessage& message)
{
    if (message.Msg == WKVM_SYSTEMCHANGE && message.WParam == 1)
        SetupColorCache();
}

void TppWKVVclStyleTheme::BeforeColorRead()
{
    if (StyleServices().Name() == FVclStyleName)
        return;
    // The rebuild comes before the post because it stores the new name, which ends the mismatch.
    // FNotifyPosted holds further changes to one pending message.
    SetupColorCache();
    if (!FNotifyPosted)
        FNotifyPosted = PostMessage(FNotifyWindow, WM_NOTIFYSTYLECHANGE);
}

void TppWKVVclStyleTheme::SetupColorCache()
{
    FVclStyleName = StyleServices().Name();
    TppWKVXPColors& c = FColors;
    const TColor b = GetSystemColor(clBtnFace);
    const TColor highlight = S(clHighlight), shadow = S(clBtnShadow);
    c.MenubarColor = c.ToolbarColor = b;
    c.PopupColor = c.DockPanelColor = S(clWindow);
    c.StatusPanelFrameColor = shadow;
    c.PopupFrameColor = S(clBtnText);
    c.DragHandleColor = S(clBtnText);
    c.IconShadowColor = b;
    c.PopupSeparatorColor = c.ToolbarSeparatorColor = shadow;
    c.WinFrameColors[wfsActive] = {shadow, shadow, F(sfWindowTextNormal)};
    c.WinFrameColors[wfsInactive] = {shadow, shadow, F(sfWindowTextDisabled)};
    c.PnlFrameColors[wfsActive] = {shadow, b, F(sfPanelTextNormal)};
    c.PnlFrameColors[wfsInactive] = {shadow, b, F(sfPanelTextDisabled)};
    // clNone marks a part with nothing of its own to paint, so the view behind it shows.
    c.MenuItemColors[misNormal] = {clNone, F(sfPopupMenuItemTextNormal), clNone};
    c.MenuItemColors[misDisabled] = {clNone, F(sfPopupMenuItemTextDisabled), clNone};
    c.MenuItemColors[misHot] = {highlight, F(sfPopupMenuItemTextSelected), highlight};
    c.MenuItemColors[misDisabledHot] = {highlight, F(sfPopupMenuItemTextDisabled), highlight};
    c.BtnItemColors[bisNormal] = {clNone, F(sfButtonTextNormal), clNone};
    c.BtnItemColors[bisDisabled] = {clNone, F(sfButtonTextDisabled), clNone};
    c.BtnItemColors[bisSelected] = {highlight, F(sfButtonTextHot), highlight};
    c.BtnItemColors[bisPressed] = {highlight, F(sfButtonTextPressed), highlight};
    c.BtnItemColors[bisHot] = {highlight, F(sfButtonTextHot), highlight};
    c.BtnItemColors[bisDisabledHot] = {S(clWindow), F(sfButtonTextDisabled), highlight};
    c.BtnItemColors[bisSelectedHot] = {highlight, F(sfButtonTextHot), highlight};
    // PopupFrameColor is read back here, so it has to be assigned above.
    c.BtnItemColors[bisPopupParent] = {b, F(sfButtonTextNormal), c.PopupFrameColor};
}

int32_t TppWKVVclStyleTheme::CaptionHeight() const { return GetSmallCaptionHeight(); }

void TppWKVVclStyleTheme::GetFloatingFrame(bool resizable, TPoint& border) const
{
    const TSize size = resizable ? GetToolWindowFrameSize() : GetDialogFrameSize();
    border = TPoint(size.cx, size.cy);
}

void TppWKVVclStyleTheme::PaintThemeImage(TCanvas& canvas, const TRect& r, const TppWKVItemInfo& itemInfo,
                                          TCustomImageList* imageList, int32_t imageIndex)
{
    if (imageList)
        imageList->Draw(canvas, r.Left, r.Top, imageIndex, itemInfo.Enabled);
}

void TppWKVVclStyleTheme::PageScrollArrow(TCanvas& canvas, const TRect& inner, int32_t buttonType, TColor color)
{
    const TPoint c = CenterOf(inner);
    // In an inside of 16 x 16 the centre is 8 and d is 8 * 3 / 4 = 6: the up arrow spans rows 11
    // to 5, the down arrow rows 4 to 10. Halving the edges' sum less one makes the two mirror
    // images.
    const int32_t d = std::min(c.X - inner.Left, c.Y - inner.Top) * 3 / 4;
    switch (buttonType) {
    case 1: {
        const int32_t base = c.Y + d / 2;
        FillTriangle(canvas, {c.X - d, base}, {c.X + d, base}, {c.X, base - d}, color);
        break;
    }
    case 2: {
        const int32_t base = (inner.Top + inner.Bottom - 1) / 2 - d / 2;
        FillTriangle(canvas, {c.X - d, base}, {c.X + d, base}, {c.X, base + d}, color);
        break;
    }
    case 3: {
        const int32_t base = c.X + d / 2;
        FillTriangle(canvas, {base, c.Y - d}, {base, c.Y + d}, {base - d, c.Y}, color);
        break;
    }
    case 4: {
        const int32_t base = (inner.Left + inner.Right - 1) / 2 - d / 2;
        FillTriangle(canvas, {base, c.Y - d}, {base, c.Y + d}, {base + d, c.Y}, color);
        break;
    }
    default:
        break;
    }
}

TColor TppWKVVclStyleTheme::StatusBarBackground() { return S(clBtnFace); }
