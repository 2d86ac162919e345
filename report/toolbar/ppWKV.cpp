/*
 * Draws and measures toolbars, menus, popups, floating frames and docks through one shared theme.
 * A nexus built on first use holds that theme and the controls to notify; toolbars and docks join
 * it when made and leave it when destroyed. Items create viewers, which size themselves from the
 * theme's metrics and paint by handing the theme a filled info record. Controls learn each other's
 * view type and effective colour by message, not by class. A theme change reaches the controls in
 * three phases: toolbars suspend updates at the first and recolour, lay out and repaint at the
 * last.
 */
#include "report/toolbar/ppWKV.h"

#include "platform/graphics/TextDraw.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/MessageHooks.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/graphics/Bitmap.h"
#include "report/toolbar/ppWKDCommon.h"
#include "report/toolbar/ppWKVUtils.h"

#include <algorithm>

namespace {

// The class sits in a function-local static, so it can be registered from another unit's static
// initialiser whatever order the units start in. It is null until RegisterDefaultThemeClass stores
// one.
TppWKVThemeClass& DefaultThemeClass()
{
    static TppWKVThemeClass themeClass = nullptr;
    return themeClass;
}

const QString DefaultThemeName = QStringLiteral("Default");

// Points at the nexus only between the end of its constructor and the start of its destructor. It
// lets a caller look for the theme without building the nexus as a side effect.
TppWKVNexus* liveNexus = nullptr;

// Built by the first call. The default theme class has to be stored before that, because the nexus
// constructor reads it once and a class stored later is not picked up.
TppWKVNexus& Nexus()
{
    static TppWKVNexus nexus(DefaultThemeName);
    return nexus;
}

TppWKVTheme& Theme() { return *CurrentTheme(); }

// Asked of the theme at each call instead of being cached, so the margins follow a theme change
// without any reset.
TppWKVMargins MenuItemMargins()
{
    TppWKVMargins margins;
    Theme().GetMargins(MARGIN_MENU_ITEM, margins);
    return margins;
}

// Null for an item that is not of the themed classes; such items may still be shown by themed
// viewers, so callers test the result before they use font settings, layout or minimum sizes.
TppWKVCustomItem* ThemedItem(TppWKCustomItem* item) { return dynamic_cast<TppWKVCustomItem*>(item); }

bool IsDesigning(TComponent* component) { return component->GetComponentState().Contains(csDesigning); }

// A measuring canvas with the view's font, shared by the image-column rule.
TCanvas& MeasureCanvas(TFont* font)
{
    static TBitmap bitmap;
    // The bitmap is there to carry a canvas for text metrics, nothing is drawn on it, so a small
    // size set once will do. The canvas is shared: its font holds until the next call with another
    // font.
    if (bitmap.GetWidth() == 0)
        bitmap.SetSize(8, 8);
    bitmap.GetCanvas()->SetFont(font);
    return *bitmap.GetCanvas();
}

// The item's submenu arrow strip of a toolbar button (not a split button).
TRect ArrowStrip(const TRect& r, bool vertical)
{
    const int32_t width = Theme().DropdownArrowWidth();
    const int32_t margin = Theme().DropdownArrowMargin();
    // With an arrow 8 wide and a margin of 2, a button from 0 to 50 gets the strip 40 to 48 at its
    // right end. A vertical toolbar puts the same strip at the bottom, across the full width.
    return vertical ? TRect(r.Left, r.Bottom - width - margin, r.Right, r.Bottom - margin)
                    : TRect(r.Right - width - margin, r.Top, r.Right - margin, r.Bottom);
}

} // namespace

// ---------------------------------------------------------------------------
// The nexus

void RegisterDefaultThemeClass(TppWKVThemeClass themeClass) { DefaultThemeClass() = themeClass; }

TppWKVTheme* CurrentTheme() { return Nexus().Theme(); }

// Unlike CurrentTheme this does not create the nexus. It answers null before the first use and
// again once the nexus is being torn down, so callers that may run at either time must handle
// null.
TppWKVTheme* CurrentThemePainter() { return liveNexus ? liveNexus->Theme() : nullptr; }

void AddNexusNotification(TControl* control) { Nexus().AddNotifie(control); }

void RemoveNexusNotification(TControl* control) { Nexus().RemoveNotifie(control); }

void NexusBroadcast(uint32_t msg, uintptr_t wParam, intptr_t lParam) { Nexus().Broadcast(msg, wParam, lParam); }

void SelectTheme(const QString& name) { Nexus().SetTheme(name); }

QString CurrentThemeName() { return Nexus().GetTheme(); }

TppWKVNexus::TppWKVNexus(const QString& defaultTheme)
{
    // The stored class is registered under the default name only when that name is still free, so
    // a theme registered earlier under it is kept.
    if (!IsThemeRegistered(defaultTheme) && DefaultThemeClass())
        RegisterTheme(defaultTheme, DefaultThemeClass());
    FTheme = AcquireTheme(defaultTheme);
    AddThemeManagerNotification(this);
    liveNexus = this;
}

TppWKVNexus::~TppWKVNexus()
{
    // Cleared before the theme is released, so CurrentThemePainter cannot hand out a theme that is
    // going away.
    liveNexus = nullptr;
    RemoveThemeManagerNotification(this);
    if (FTheme)
        ReleaseTheme(FTheme);
}

// A control already listed is not added again. It therefore gets each broadcast once, and one
// RemoveNotifie takes it out completely.
void TppWKVNexus::AddNotifie(TControl* control)
{
    if (std::find(FNotifies.begin(), FNotifies.end(), control) == FNotifies.end())
        FNotifies.push_back(control);
}

void TppWKVNexus::RemoveNotifie(TControl* control)
{
    FNotifies.erase(std::remove(FNotifies.begin(), FNotifies.end(), control), FNotifies.end());
}

void TppWKVNexus::Broadcast(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    // A control may leave (be freed) while an earlier one handles the message.
    const std::vector<TControl*> controls = FNotifies;
    // The copy fixes whom to visit and the live list decides whether the control is still there. A
    // control removed by an earlier handler is skipped without being touched, and one added
    // meanwhile is not told in this round.
    for (TControl* control : controls)
        if (std::find(FNotifies.begin(), FNotifies.end(), control) != FNotifies.end())
            control->Perform(msg, wParam, lParam);
}

void TppWKVNexus::SetTheme(const QString& aThemeName)
{
    // An unknown name returns before any phase is sent, so no toolbar is left with its updates
    // suspended.
    if (!IsThemeRegistered(aThemeName))
        return;
    // The controls are never left without a painter: a theme that cannot be
    // made leaves the one in use.
    ReplaceTheme(FTheme, aThemeName);
    // Each phase goes to all the controls before the next one starts. Toolbars call BeginUpdate in
    // phase 1 and EndUpdate in phase 3, so cutting the sequence short would leave them suspended.
    // The last parameter is 1 here and 0 for a system change.
    for (uintptr_t phase = 1; phase <= 3; ++phase)
        Broadcast(WKVM_THEMECHANGE, phase, 1);
}

QString TppWKVNexus::GetTheme() const { return FTheme ? FTheme->GetName() : QString(); }

void TppWKVNexus::WKVMessage(TMessage& message)
{
    // The system change's own WParam is passed on as the phase. Toolbars act on the values 4 and
    // 5, which SetTheme does not send, by repainting menu bars.
    if (message.Msg == WKVM_SYSTEMCHANGE)
        Broadcast(WKVM_THEMECHANGE, message.WParam, 0);
}

// ---------------------------------------------------------------------------
// Unit routines

TColor EffectiveColorOf(TControl* control)
{
    if (!control)
        return ColorToRGB(Theme().GetSystemColor(clBtnFace));
    // The message is built by hand and given to WndProc because the colour comes back in WParam
    // while Result only says whether there is an answer. A control that leaves Result at 0 is
    // taken at its Color property.
    TMessage message{WKVM_GETEFFECTIVECOLOR, 0, 0, 0};
    control->WndProc(message);
    if (message.Result != 0)
        return ColorToRGB(static_cast<TColor>(message.WParam));
    return ColorToRGB(control->GetColor());
}

int32_t ViewTypeOfView(TppWKView* view) { return view ? ViewTypeOfControl(view->GetWindow()) : 0; }

int32_t ViewTypeOfControl(TControl* control)
{
    return control ? static_cast<int32_t>(control->Perform(WKVM_GETVIEWTYPE)) : 0;
}

// Packs the state into bits: 1 disabled, 2 under the mouse, 4 pushed, 8 selected. A disabled
// selected item gives 9. Keyboard hover sets no bit, so font and image handlers cannot tell it
// from no hover. ThemedInfoOf reads the same bits back.
int32_t ItemStateFlags(const TppWKVItemInfo& info)
{
    return (info.Enabled ? 0 : 1) | (info.HoverKind == hkMouseHover ? 2 : 0) | (info.Pushed ? 4 : 0) |
           (info.Selected ? 8 : 0);
}

namespace {

// The low four bits are the state as ItemStateFlags packs it, and bits 8 to 11 choose the surface.
// For example 0x109 has surface 1, a dock panel, with a disabled (1) and selected (8) item. A
// surface above 2 keeps the record's default view type.
TppWKVItemInfo ThemedInfoOf(int32_t flags)
{
    TppWKVItemInfo info;
    switch ((flags >> 8) & 0xF) {
    case 0:
        info.ViewType = VIEW_TOOLBAR;
        info.ItemOptions = ITEM_TOOLBAR_STYLE;
        break;
    case 1:
        info.ViewType = VIEW_DOCK_PANEL;
        break;
    case 2:
        info.ViewType = VIEW_STATUS_BAR;
        break;
    default:
        break;
    }
    info.Enabled = (flags & 1) == 0;
    info.HoverKind = (flags & 2) ? hkMouseHover : hkNone;
    info.Pushed = (flags & 4) != 0;
    info.Selected = (flags & 8) != 0;
    return info;
}

} // namespace

void PaintThemedCaption(TCanvas& canvas, const TRect& rect, const QString& text, int32_t flags, uint32_t format)
{
    Theme().PaintCaption(canvas, rect, ThemedInfoOf(flags), text, format, false);
}

void PaintThemedImage(TCanvas& canvas, const TRect& rect, TCustomImageList* imageList, int32_t flags,
                      int32_t imageIndex)
{
    TRect r = rect;
    Theme().PaintImage(canvas, r, ThemedInfoOf(flags), imageList, imageIndex);
}

// ---------------------------------------------------------------------------
// Font adjustments

VELMIRA_CLASS_INFO(TFontSettings, table)
{
    table.Property("Bold", &TFontSettings::GetBold, &TFontSettings::SetBold).Default(tsDefault);
    table.Property("Italic", &TFontSettings::GetItalic, &TFontSettings::SetItalic).Default(tsDefault);
    table.Property("Underline", &TFontSettings::GetUnderline, &TFontSettings::SetUnderline).Default(tsDefault);
    table.Property("StrikeOut", &TFontSettings::GetStrikeOut, &TFontSettings::SetStrikeOut).Default(tsDefault);
    table.Property("Size", &TFontSettings::GetSize, &TFontSettings::SetSize).Default(100);
    table.Property("Color", &TFontSettings::GetColor, &TFontSettings::SetColor).Default(clNone).TypeName("TColor");
    table.Property("Name", &TFontSettings::GetName, &TFontSettings::SetName);
}

// The size is a percentage of the font it is applied to, held within 25 to 1000; a value outside
// becomes the nearer limit. 100 means unchanged, and both Apply methods then leave the size alone.
void TFontSettings::SetSize(int32_t value) { Store(FSize, std::clamp(value, 25, 1000)); }

// Changes just what is set: 100, clNone, an empty name and tsDefault each leave that part of the
// font as it came. The added 50 rounds to the nearest size, so 9 at 150 percent is (1350 + 50) /
// 100 = 14.
void TFontSettings::Apply(TFont* font) const
{
    if (FSize != 100)
        font->SetSize((font->GetSize() * FSize + 50) / 100);
    if (FColor != clNone)
        font->SetColor(FColor);
    if (!FName.isEmpty())
        font->SetName(FName);
    TFontStyles style = font->GetStyle();
    auto apply = [&style](TTriState state, TFontStyle flag) {
        if (state == tsTrue)
            style.Include(flag);
        else if (state == tsFalse)
            style.Exclude(flag);
    };
    apply(FBold, fsBold);
    apply(FItalic, fsItalic);
    apply(FUnderline, fsUnderline);
    apply(FStrikeOut, fsStrikeOut);
    font->SetStyle(style);
}

void TFontSettings::Apply(TLogFont& logFont, TColor& fontColor) const
{
    if (FSize != 100)
        logFont.Height = (FSize * logFont.Height + 50) / 100;
    if (FColor != clNone)
        fontColor = FColor;
    // A logical font's face name has room for 32 characters including the terminator, so a longer
    // name is cut to 31.
    if (!FName.isEmpty())
        logFont.FaceName = FName.left(31);
    // tsFalse replaces whatever weight was there by the normal one, while tsDefault keeps it, so a
    // semi-bold source stays semi-bold unless Bold is set one way or the other.
    if (FBold != tsDefault)
        logFont.Weight = FBold == tsTrue ? FW_BOLD : FW_NORMAL;
    auto apply = [](TTriState state, bool& flag) {
        if (state != tsDefault)
            flag = state == tsTrue;
    };
    apply(FItalic, logFont.Italic);
    apply(FUnderline, logFont.Underline);
    apply(FStrikeOut, logFont.StrikeOut);
}

// Works on a copy of the source's description, so the shared source font is left as it was. The
// caller's fontColor is overwritten only when a colour is set here.
std::shared_ptr<const TFontInstance> TFontSettings::CreateTransformedFont(const TFontInstance& source,
                                                                          TColor& fontColor) const
{
    TLogFont logFont = source.LogFont();
    Apply(logFont, fontColor);
    return TFontEngine::Font(logFont);
}

void TFontSettings::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TFontSettings*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Compared before anything is copied, and the fields are then written directly instead of
    // through their setters. The owner so hears of one change for the whole assignment, and of
    // none when both sides were equal.
    const bool changed = FBold != other->FBold || FItalic != other->FItalic || FUnderline != other->FUnderline ||
                         FStrikeOut != other->FStrikeOut || FSize != other->FSize || FColor != other->FColor ||
                         FName != other->FName;
    FBold = other->FBold;
    FItalic = other->FItalic;
    FUnderline = other->FUnderline;
    FStrikeOut = other->FStrikeOut;
    FSize = other->FSize;
    FColor = other->FColor;
    FName = other->FName;
    if (changed && OnChange)
        OnChange();
}

// ---------------------------------------------------------------------------
// Items

VELMIRA_CLASS_INFO(TppWKVCustomItem, table)
{
    table.Property("FontSettings", &TppWKVCustomItem::GetFontSettings, &TppWKVCustomItem::SetFontSettings);
    table.Property("OnAdjustFont", &TppWKVCustomItem::OnAdjustFont, &TppWKVCustomItem::OnAdjustFont);
    table.Property("OnDrawImage", &TppWKVCustomItem::OnDrawImage, &TppWKVCustomItem::OnDrawImage);
    table.Property("OnSelect", &TppWKVCustomItem::OnSelect, &TppWKVCustomItem::OnSelect);
    table.Property("Layout", &TppWKVCustomItem::GetLayout, &TppWKVCustomItem::SetLayout).Default(wkvlAuto);
    table.Property("MinHeight", &TppWKVCustomItem::GetMinHeight, &TppWKVCustomItem::SetMinHeight).Default(0);
    table.Property("MinWidth", &TppWKVCustomItem::GetMinWidth, &TppWKVCustomItem::SetMinWidth).Default(0);
    table.Property("Stretch", &TppWKVCustomItem::GetStretch, &TppWKVCustomItem::SetStretch).Default(false);
}

VELMIRA_CLASS_INFO(TppWKVItem, table)
{
    (void)table;
}

VELMIRA_CLASS_INFO(TppWKVSubmenuItem, table)
{
    table.Property("AlwaysSelectFirst", &TppWKVSubmenuItem::GetAlwaysSelectFirst,
                   &TppWKVSubmenuItem::SetAlwaysSelectFirst)
        .Default(false);
    table.Property("DropdownCombo", &TppWKVSubmenuItem::GetDropdownCombo, &TppWKVSubmenuItem::SetDropdownCombo)
        .Default(false);
    table.Property("ToolBoxPopup", &TppWKVSubmenuItem::GetToolBoxPopup, &TppWKVSubmenuItem::SetToolBoxPopup)
        .Default(false);
    table.Property("OnPopup", &TppWKVSubmenuItem::OnPopup, &TppWKVSubmenuItem::OnPopup);
}

VELMIRA_CLASS_INFO(TppWKVSeparatorItem, table)
{
    table.Property("Size", &TppWKVSeparatorItem::GetSize, &TppWKVSeparatorItem::SetSize).Default(-1);
}

VELMIRA_CLASS_INFO(TppWKVRootItem, table)
{
    (void)table;
}

TppWKVCustomItem::TppWKVCustomItem(TComponent* owner) : TppWKCustomItem(owner)
{
    // Any change to the font settings counts as a change of the item and is signalled like a new
    // layout or minimum size. The settings are a member of the item, so the captured pointer does
    // not outlive it.
    FFontSettings.OnChange = [this] { SignalChange(true); };
}

void TppWKVCustomItem::SetLayout(TppWKVItemLayout value) { StoreItemValue(*this, FLayout, value, true); }

void TppWKVCustomItem::SetMinHeight(int32_t value) { StoreItemValue(*this, FMinHeight, value, true); }

void TppWKVCustomItem::SetMinWidth(int32_t value) { StoreItemValue(*this, FMinWidth, value, true); }

// The value has no field of its own; it lives as a bit in FItemStyle. That is why it is compared
// and signalled by hand here and not through StoreItemValue. DropdownCombo of the submenu item
// works the same way.
void TppWKVCustomItem::SetStretch(bool value)
{
    if (GetStretch() == value)
        return;
    if (value)
        FItemStyle.Include(wkisStretch);
    else
        FItemStyle.Exclude(wkisStretch);
    SignalChange(true);
}

std::unique_ptr<TppWKItemViewer> TppWKVCustomItem::CreateItemViewer(TppWKView* view, int32_t groupLevel)
{
    return std::make_unique<TppWKVItemViewer>(view, this, groupLevel);
}

std::unique_ptr<TppWKPopupWindow> TppWKVCustomItem::CreatePopupWindow(TppWKView* parentView, bool customizing)
{
    // The window gets no owner because the returned unique_ptr already owns it.
    return std::make_unique<TppWKVPopupWindow>(nullptr, parentView, this, customizing);
}

TppWKPopupWindow* TppWKVCustomItem::OpenPopup(TppWKView* parentView, TppWKItemViewer* parentViewer,
                                              bool positionAsSubmenu, bool selectFirstItem, bool customizing,
                                              const TPoint& popupPoint, TppWKPopupAlignment alignment)
{
    // The item's own setting can only add the selection of the first item. A caller that passes
    // true gets it whatever the setting says.
    return TppWKCustomItem::OpenPopup(parentView, parentViewer, positionAsSubmenu,
                                      selectFirstItem || FAlwaysSelectFirst, customizing, popupPoint, alignment);
}

namespace {

// The popups of themes that align them the Office XP way overlap their
// parent item by one pixel; the base placement runs in between.
void PlaceThemedPopup(TppWKPopupPositionRec& rec, TppWKPopupWindow* popupWindow,
                      const std::function<void()>& basePlacement)
{
    const bool adjust = Theme().OfficeXPPopupAlignment();
    // Taken before the base placement runs, so the size restored afterwards belongs to the same
    // branch that shrank it.
    const bool dropDown = !rec.PositionAsSubmenu;
    if (adjust) {
        if (rec.PositionAsSubmenu) {
            // For a submenu the border is added to the position and then zeroed, so the base
            // placement sees a popup without a border and does not count it a second time.
            rec.X += rec.NCSizeX;
            rec.Y += rec.NCSizeY;
            rec.NCSizeX = rec.NCSizeY = 0;
        } else {
            rec.NCSizeX = rec.NCSizeY = 0;
            // The popup is pulled one pixel over its parent on whichever side they touch. With the
            // parent's bottom at 20 and a popup at Y 20 of height 100, Y becomes 19, the bottom 19
            // and the height 99 for the placement. The full height is then put back, and unless
            // the placement moved it the popup covers 19 to 119, one pixel over the parent.
            if (rec.X == rec.ParentItemRect.Right)
                --rec.X;
            --rec.ParentItemRect.Right;
            if (rec.X + rec.W <= rec.ParentItemRect.Left)
                ++rec.X;
            if (rec.Y == rec.ParentItemRect.Bottom)
                --rec.Y;
            --rec.ParentItemRect.Bottom;
            if (rec.Y + rec.H <= rec.ParentItemRect.Top)
                ++rec.Y;
            --rec.W;
            --rec.H;
        }
    }
    basePlacement();
    if (adjust && dropDown) {
        ++rec.W;
        ++rec.H;
    }
    auto* window = dynamic_cast<TppWKVPopupWindow*>(popupWindow);
    // Set for every popup placed here: a window whose view type is VIEW_POPUP_CONTROL opens
    // silently, any other one, or a window of another class, with the sound.
    rec.PlaySound = !window || window->ViewType() != VIEW_POPUP_CONTROL;
}

} // namespace

void TppWKVCustomItem::GetPopupPosition(TppWKView* parentView, TppWKPopupWindow* popupWindow,
                                        TppWKPopupPositionRec& positionRec)
{
    PlaceThemedPopup(positionRec, popupWindow,
                     [&] { TppWKCustomItem::GetPopupPosition(parentView, popupWindow, positionRec); });
}

TppWKVSubmenuItem::TppWKVSubmenuItem(TComponent* owner) : TppWKVCustomItem(owner)
{
    // This style is what gives the item an arrow when it is measured and painted, and what stops a
    // click on it from counting as a button press unless it is also a combo.
    FItemStyle.Include(wkisSubmenu);
    FItemStyle.Include(wkisSubitemsEditable);
}

void TppWKVSubmenuItem::SetDropdownCombo(bool value)
{
    if (GetDropdownCombo() == value)
        return;
    if (value)
        FItemStyle.Include(wkisCombo);
    else
        FItemStyle.Exclude(wkisCombo);
    SignalChange(true);
}

void TppWKVSeparatorItem::SetSize(int32_t value)
{
    // -1 leaves the size to the theme and anything lower is raised to it. 0 is a real size: the
    // separator then takes no room and paints nothing.
    StoreItemValue(*this, FSize, std::max(value, -1), true);
}

std::unique_ptr<TppWKItemViewer> TppWKVSeparatorItem::CreateItemViewer(TppWKView* view, int32_t groupLevel)
{
    return std::make_unique<TppWKVSeparatorItemViewer>(view, this, groupLevel);
}

std::unique_ptr<TppWKPopupWindow> TppWKVRootItem::CreatePopupWindow(TppWKView* parentView, bool customizing)
{
    auto window = std::make_unique<TppWKVPopupWindow>(nullptr, parentView, this, customizing);
    // The window takes its own copy of the control rectangle, since OpenControlPopup puts the
    // root's one back as soon as the popup is open while the window still needs it for its shadow
    // and border.
    window->SetControlRect(FPopupControlRect);
    return window;
}

void TppWKVRootItem::GetPopupPosition(TppWKView* parentView, TppWKPopupWindow* popupWindow,
                                      TppWKPopupPositionRec& positionRec)
{
    TppWKPopupPositionRec& rec = positionRec;
    if (!FPopupControlRect.IsEmpty()) {
        const TRect& control = FPopupControlRect;
        const TRect& monitor = rec.MonitorRect;
        // The control stands in for the parent item, so the one-pixel overlap is worked out
        // against the control's edges.
        rec.ParentItemRect = control;
        // The popup flips above the control only if it would run off the bottom and fits above. On
        // a monitor from 0 to 1080, a control from 1000 to 1020 and a popup 200 high give 1220 >
        // 1080 and 800 >= 0, so Y becomes 800. Without room above it stays below and is pushed up
        // by the limits that follow.
        if (rec.Y + rec.H > monitor.Bottom && control.Top - rec.H >= monitor.Top)
            rec.Y = control.Top - rec.H;
        rec.Y = std::max(rec.Y, monitor.Top);
        rec.Y = std::min(rec.Y, monitor.Bottom - rec.H);
        if (rec.Alignment == wkpaRight)
            rec.X = control.Right - rec.W;
        // The left limit is applied last, so a popup wider than the monitor keeps its left edge in
        // view.
        rec.X = std::min(rec.X, monitor.Right - rec.W);
        rec.X = std::max(rec.X, monitor.Left);
    }
    PlaceThemedPopup(rec, popupWindow, [&] { TppWKRootItem::GetPopupPosition(parentView, popupWindow, rec); });
}

TppWKPopupWindow* TppWKVRootItem::OpenControlPopup(bool selectFirstItem, const TRect& controlRect,
                                                   TppWKPopupAlignment alignment)
{
    // The rectangle is in screen coordinates and is state of the root for the length of one
    // opening. It is put back on success and on an exception alike, otherwise the next ordinary
    // popup of this root would be placed against an old control.
    const TRect saved = FPopupControlRect;
    FPopupControlRect = controlRect;
    try {
        TppWKPopupWindow* window = OpenPopup(nullptr, nullptr, false, selectFirstItem, false,
                                             {controlRect.Left, controlRect.Bottom}, alignment);
        FPopupControlRect = saved;
        return window;
    } catch (...) {
        FPopupControlRect = saved;
        throw;
    }
}

void TppWKVRootItem::PopupControlModal(const TRect& controlRect, bool trackRightButton,
                                       TppWKPopupAlignment alignment)
{
    // As in OpenControlPopup, but the rectangle stays set while PopupModal runs and is put back
    // after it returns or throws.
    const TRect saved = FPopupControlRect;
    FPopupControlRect = controlRect;
    try {
        PopupModal(false, trackRightButton, {controlRect.Left, controlRect.Bottom}, alignment);
    } catch (...) {
        FPopupControlRect = saved;
        throw;
    }
    FPopupControlRect = saved;
}

// ---------------------------------------------------------------------------
// Viewers

VELMIRA_CLASS_INFO(TppWKVItemViewer, table)
{
    (void)table;
}

VELMIRA_CLASS_INFO(TppWKVSeparatorItemViewer, table)
{
    (void)table;
}

TppWKVItemViewer::TppWKVItemViewer(TppWKView* view, TppWKCustomItem* item, int32_t groupLevel)
    : TppWKItemViewer(view, item, groupLevel)
{
}

bool TppWKVItemViewer::UsesToolbarSize()
{
    // A toolbox popup lays its items out like a toolbar although its view is a popup.
    // IsToolbarStyle makes the same exception, and the measuring and painting below branch on it.
    return TppWKItemViewer::UsesToolbarSize() || IsViewOfKind(ViewTypeOfView(GetView()), VIEW_POPUP_TOOLBOX);
}

bool TppWKVItemViewer::IsToolbarStyle()
{
    return TppWKItemViewer::IsToolbarStyle() || IsViewOfKind(ViewTypeOfView(GetView()), VIEW_POPUP_TOOLBOX);
}

// A plain item is button all over and a pure submenu nowhere. A split button is button up to its
// arrow: 60 wide with an arrow of 12, x from 0 to 47 presses it and the rest opens the popup. The
// height does not matter.
bool TppWKVItemViewer::InButtonPart(int32_t x, int32_t)
{
    const TppWKItemStyle& style = GetItem()->GetItemStyle();
    if (!style.Contains(wkisCombo))
        return !style.Contains(wkisSubmenu);
    const int32_t arrow = IsToolbarStyle() ? Theme().SplitBtnArrowWidth() : GetSystemMetrics(SM_CXMENUCHECK);
    return x < GetBoundsRect().Width() - arrow;
}

// Does nothing here, so the caption is painted as usual. An override may move the text rectangle,
// or clear the last argument after drawing the caption itself.
void TppWKVItemViewer::BeforePaintCaption(TCanvas&, const TRect&, TRect&, bool, bool&) {}

int32_t TppWKVItemViewer::ItemKind() { return IsToolbarStyle() ? 1 : 2; }

// The order sets the precedence: bold for a default item comes first, the item's font settings can
// undo it, and the OnAdjustFont handler has the last word. Measuring and painting both come
// through here, so the text is drawn in the font it was measured in.
void TppWKVItemViewer::ApplyItemFont(TFont* font, int32_t stateFlags)
{
    if (GetItem()->GetEffectiveOptions().Contains(wkoDefault))
        font->SetStyle(font->GetStyle() + TFontStyles{fsBold});
    if (TppWKVCustomItem* item = ThemedItem(GetItem())) {
        item->GetFontSettings()->Apply(font);
        if (item->OnAdjustFont)
            item->OnAdjustFont(item, this, font, stateFlags);
    }
}

// A negative index means no image. nbdmTextOnlyInMenus drops the image in menus but keeps it in
// toolbars, and the remaining display modes show none.
bool TppWKVItemViewer::ShowsImage()
{
    if (GetItem()->GetImageIndex() < 0)
        return false;
    switch (GetItem()->GetDisplayMode()) {
    case nbdmDefault:
    case nbdmImageAndText:
        return true;
    case nbdmTextOnlyInMenus:
        return IsToolbarStyle();
    default:
        return false;
    }
}

TSize TppWKVItemViewer::ImageSize()
{
    TCustomImageList* list = ImageList();
    return list ? TSize(list->GetWidth(), list->GetHeight()) : TSize();
}

uint32_t TppWKVItemViewer::TextFlags()
{
    const TppWKView* view = GetView();
    // The underlines of access keys are hidden only in a view that asks for it, while the system
    // does not force them on and the view has not been told to show them. Text drawn without this
    // flag shows its prefix underline.
    if (!KeyboardCuesAlwaysShown() && view->GetStyle().Contains(vsUseHiddenAccels) &&
        !view->GetState().Contains(vsShowAccels))
        return DT_HIDEPREFIX;
    return 0;
}

TSize TppWKVItemViewer::TextSize(TCanvas& canvas, const QString& text, int32_t stateFlags, bool rotated,
                                 uint32_t flags)
{
    if (text.isEmpty())
        return {};
    canvas.SetFont(GetView()->GetFont());
    ApplyItemFont(canvas.GetFont(), stateFlags);
    if (rotated) {
        // The rotated font is needed for the line height alone. The upright one is put back before
        // the length is measured and for whatever the caller does next.
        const TFontData saved = canvas.GetFont()->GetData();
        canvas.GetFont()->SetData(RotatedFontFor(canvas));
        const int32_t height = TextHeightOf(canvas);
        canvas.GetFont()->SetData(saved);
        return {height, TextWidthOf(canvas, text, true)};
    }
    TRect r(0, 0, 1, 0);
    DrawText(canvas, text, r, flags | DT_CALCRECT);
    return {r.Width(), r.Height()};
}

TppWKVItemLayout TppWKVItemViewer::OwnLayout() const
{
    const TppWKVCustomItem* item = ThemedItem(GetItem());
    return item ? item->GetLayout() : wkvlAuto;
}

// An explicit layout wins. Otherwise the glyph goes on top if the item asks for its image above
// the caption or the view is vertical, and to the left in all other cases.
TppWKVItemLayout TppWKVItemViewer::EffectiveLayout() const
{
    const TppWKVItemLayout layout = OwnLayout();
    if (layout != wkvlAuto)
        return layout;
    return GetItem()->GetEffectiveOptions().Contains(wkoImageAboveCaption) ||
                   GetView()->GetOrientation() == wkvoVertical
               ? wkvlGlyphTop
               : wkvlGlyphLeft;
}

// Text is turned only in a vertical toolbar, and only when neither an explicit layout nor the
// image-above option asks for upright text. The cast is needed because IsToolbarStyle is not
// const.
bool TppWKVItemViewer::MeasuresRotated() const
{
    auto* self = const_cast<TppWKVItemViewer*>(this);
    return GetView()->GetOrientation() == wkvoVertical && self->IsToolbarStyle() && OwnLayout() == wkvlAuto &&
           !GetItem()->GetEffectiveOptions().Contains(wkoImageAboveCaption);
}

void TppWKVItemViewer::MeasureItem(TCanvas& canvas, int32_t& width, int32_t& height)
{
    TppWKCustomItem* item = GetItem();
    const bool toolbarStyle = IsToolbarStyle();
    TSize image = ImageSize();
    if (image.cx <= 0 || image.cy <= 0)
        image = {};
    const TppWKVItemLayout layout = EffectiveLayout();
    bool rotated = MeasuresRotated();
    TSize text;
    if (ShowsCaption()) {
        const uint32_t flags = rotated || !toolbarStyle ? DT_SINGLELINE : 0;
        text = TextSize(canvas, DisplayCaption(), 0, rotated, flags);
    } else {
        // Without a caption nothing is turned, and the arrow rules below must treat the item as
        // upright.
        rotated = false;
    }
    const bool vertical = GetView()->GetOrientation() == wkvoVertical;
    if (toolbarStyle) {
        // Padding of 6 each way, plus 4 along the text. A caption of 40 by 13 gives 50 by 19; a 16
        // by 16 image at its left makes that 66 by 22, or 67 wide when FWide is set. PaintItem
        // relies on this room for its insets and gaps.
        width = height = 6;
        if (text.cx > 0 || text.cy > 0) {
            width += text.cx;
            height += text.cy;
            (rotated ? height : width) += 4;
        }
        if (ShowsImage() && image.cx > 0) {
            if (layout == wkvlGlyphLeft) {
                width += image.cx + (FWide ? 1 : 0);
                height = std::max(height, image.cy + 6);
            } else {
                height += image.cy;
                width = std::max(width, image.cx + 7);
            }
        }
        if (item->GetItemStyle().Contains(wkisSubmenu)) {
            if (item->GetItemStyle().Contains(wkisCombo)) {
                width += Theme().SplitBtnArrowWidth();
            } else if (item->GetEffectiveOptions().Contains(wkoDropdownArrow)) {
                const int32_t arrow = Theme().DropdownArrowWidth();
                // With the image on top the arrow is drawn beside the image, so it only sets a
                // least size: an image of 16 and an arrow of 8 need 16 + 8 + 9 = 33, and a caption
                // wider than that already covers it. In the other case the arrow adds its size
                // along the toolbar.
                if (layout == wkvlGlyphTop && image.cx != 0 && !rotated) {
                    if (vertical)
                        height = std::max(height, image.cy + arrow + 9);
                    else
                        width = std::max(width, image.cx + arrow + 9);
                } else {
                    (vertical ? height : width) += arrow;
                }
            }
        }
    } else {
        // TextSize may have left the item's adjusted font on the canvas, or set none for an empty
        // caption. The leading and the shortcut are measured in the view's own font.
        canvas.SetFont(GetView()->GetFont());
        text.cy += canvas.GetTextMetrics().tmExternalLeading;
        width = text.cx;
        // The image list's height counts even when this item shows no image, so rows with and
        // without one come out equally high; 16 stands in when there is no list.
        height = std::max(text.cy, image.cy == 0 ? 16 : image.cy);
        const TppWKVMargins margins = MenuItemMargins();
        width += margins.LeftWidth + margins.RightWidth;
        height += margins.TopHeight + margins.BottomHeight;
        TppWKVTheme& theme = Theme();
        width += theme.MenuImageTextSpace() + MenuImageColumnWidth(this) + theme.MenuLeftCaptionMargin() +
                 theme.MenuRightCaptionMargin();
        const QString shortCut = item->GetShortCutText();
        if (!shortCut.isEmpty())
            width += TextWidthOf(canvas, shortCut, true) + height - 6;
        // A square as wide as the row is high stays free at the right end, and PaintItem keeps the
        // shortcut left of it. For a row of 22 and a shortcut of 40 the width grows by 40 + 16 for
        // the shortcut and by 22 for the square.
        width += height;
    }
    if (const TppWKVCustomItem* themed = ThemedItem(item)) {
        // The item's minimum comes last, so it bounds the finished size with margins, arrow and
        // shortcut included.
        width = std::max(width, themed->GetMinWidth());
        height = std::max(height, themed->GetMinHeight());
    }
}

namespace {

// A disabled item is hovered from the keyboard only: the mouse passes over it.
TppWKVHoverKind HoverKindOf(TppWKView* view, bool enabled, bool isHoverItem)
{
    if (!isHoverItem)
        return hkNone;
    if (enabled)
        return hkMouseHover;
    return view->GetMouseOverSelected() ? hkNone : hkKeyboardHover;
}

} // namespace

TppWKVItemInfo TppWKVItemViewer::MakeItemInfo(bool isHoverItem, bool pushed, bool toolbarStyle, bool combo,
                                              bool arrowPushed, const TSize& image)
{
    TppWKCustomItem* item = GetItem();
    TppWKView* view = GetView();
    TppWKVItemInfo info;
    info.ViewType = ViewTypeOfView(view);
    if (IsDesigning(item))
        info.ItemOptions |= ITEM_DESIGNING;
    if (toolbarStyle)
        info.ItemOptions |= ITEM_TOOLBAR_STYLE;
    if (combo)
        info.ItemOptions |= ITEM_COMBO;
    if (item->GetItemStyle().Contains(wkisSubmenu))
        info.ItemOptions |= ITEM_SUBMENU;
    if (ApplicationActive())
        info.ItemOptions |= ITEM_APP_ACTIVE;
    // While the toolbar is being customized a disabled item is drawn as enabled.
    info.Enabled = item->GetEnabled() || view->GetCustomizing();
    info.Pushed = pushed;
    info.Selected = item->GetChecked();
    info.ImageShown = image.cx > 0;
    info.ImageWidth = image.cx;
    info.ImageHeight = image.cy;
    info.HoverKind = HoverKindOf(view, info.Enabled, isHoverItem);
    // Marks a toolbar item drawn as joined to its open popup. It must be pressed, for a split
    // button in its arrow half, and either have a submenu or belong to a modal view with an open
    // item.
    info.IsPopupParent = toolbarStyle &&
                         ((view->GetState().Contains(vsModal) && view->GetOpenViewer()) || item->GetItemStyle().Contains(wkisSubmenu)) &&
                         (combo ? arrowPushed : pushed);
    info.IsVertical = view->GetOrientation() == wkvoVertical && !combo;
    info.PopupMargin = MenuImageColumnWidth(this);
    return info;
}

void TppWKVItemViewer::PaintItem(TCanvas& canvas, const TRect& clientAreaRect, bool isSelected, bool isPushed,
                                 bool)
{
    TppWKCustomItem* item = GetItem();
    TppWKView* view = GetView();
    TppWKVTheme& theme = Theme();
    const bool combo = item->GetItemStyle().Contains(wkisCombo);
    const bool toolbarStyle = IsToolbarStyle();
    // A pressed split button shows one half down. While the view holds the mouse capture it is the
    // button half, without the capture the arrow half.
    const bool arrowPushed = combo && isPushed && !view->GetCapture();
    const bool pushed = isPushed && !arrowPushed;
    TSize image;
    if (ShowsImage()) {
        image = ImageSize();
        if (image.cx < 1 || image.cy < 1)
            image = {};
    }
    TppWKVItemInfo info = MakeItemInfo(isSelected, pushed, toolbarStyle, combo, arrowPushed, image);
    const TppWKVItemLayout layout = EffectiveLayout();
    const bool vertical = view->GetOrientation() == wkvoVertical;
    const bool hasArrow =
        item->GetItemStyle().Contains(wkisSubmenu) && (combo || item->GetEffectiveOptions().Contains(wkoDropdownArrow));
    // A checked menu item without an image still needs the image column for its check mark. In a
    // toolbar the checked state goes to the theme as Selected and is part of the button.
    const bool showImage = info.ImageShown || (!toolbarStyle && item->GetChecked());

    canvas.SetFont(view->GetFont());
    // The theme's colour is set before the item's font is applied, so font settings and
    // OnAdjustFont may replace it. The result is remembered below because TextSize sets the view's
    // font anew and would lose it.
    canvas.GetFont()->SetColor(theme.GetItemTextColor(info));
    ApplyItemFont(canvas.GetFont(), ItemStateFlags(info));
    const TColor textColor = canvas.GetFont()->GetColor();
    uint32_t textFlags = TextFlags();
    QString caption;
    bool rotated = false;
    TSize text;
    if (ShowsCaption()) {
        caption = DisplayCaption();
        rotated = MeasuresRotated();
        if (rotated || !toolbarStyle)
            textFlags |= DT_SINGLELINE;
        text = TextSize(canvas, caption, ItemStateFlags(info), rotated, textFlags);
    }
    // Tests the item's own layout, not the effective one: a glyph that is on top merely because
    // the toolbar is vertical keeps its arrow in the strip at the end.
    const bool arrowBelow = hasArrow && !combo && toolbarStyle &&
                            (OwnLayout() == wkvlGlyphTop ||
                             (OwnLayout() == wkvlAuto && item->GetEffectiveOptions().Contains(wkoImageAboveCaption))) &&
                            image.cx >= 1 && !rotated && text.cx >= 1;

    TRect r = clientAreaRect;
    if (toolbarStyle) {
        if (hasArrow) {
            info.ComboPart = cpCombo;
            TRect arrowRect;
            if (combo) {
                info.ComboPart = cpSplitLeft;
                // The arrow's strip is cut off first, so the two halves are painted as separate
                // buttons and caption and image later stay within the left one. Only the left half
                // shows the checked state.
                arrowRect = TRect(r.Right - theme.SplitBtnArrowWidth(), r.Top, r.Right, r.Bottom);
                r.Right = arrowRect.Left;
            } else if (arrowBelow) {
                const int32_t arrowWidth = theme.DropdownArrowWidth();
                // Image and arrow are centred together. In a button from 0 to 60 with an image of
                // 16 and an arrow of 8, right is 88 / 2 = 44 and the arrow takes 36 to 44. The
                // image, shifted by 3 further down, takes 19 to 35, so both shifts must change
                // together.
                const int32_t right = (r.Left + r.Right + image.cx + arrowWidth + 4) / 2;
                const int32_t top = (r.Top + r.Bottom - image.cy - text.cy - 2) / 2;
                arrowRect = TRect(right - arrowWidth, top, right, top + image.cy);
            } else {
                arrowRect = ArrowStrip(r, vertical);
            }
            if (combo) {
                theme.PaintButton(canvas, r, info);
                TppWKVItemInfo arrowInfo = info;
                arrowInfo.Pushed = arrowPushed;
                arrowInfo.Selected = false;
                arrowInfo.ComboPart = cpSplitRight;
                theme.PaintButton(canvas, arrowRect, arrowInfo);
            } else {
                theme.PaintButton(canvas, r, info);
                theme.PaintDropDownArrow(canvas, arrowRect, info);
                // The button is painted over its full area before the arrow's strip is taken away
                // from the room for caption and image. An arrow beside the image needs no strip,
                // and there the caption keeps the full width.
                if (!arrowBelow)
                    (vertical ? r.Bottom : r.Right) -= theme.DropdownArrowWidth();
            }
        } else {
            theme.PaintButton(canvas, r, info);
        }
        InflateRect(r, -2, -2);
    } else {
        theme.PaintMenuItem(canvas, clientAreaRect, info);
        const TppWKVMargins margins = MenuItemMargins();
        r = TRect(r.Left + margins.LeftWidth, r.Top + margins.TopHeight, r.Right - margins.RightWidth,
                  r.Bottom - margins.BottomHeight);
    }

    const TTextMetric metrics = canvas.GetTextMetrics();
    // The rectangle is passed by value, so BeforePaintCaption may change it for this text without
    // moving anything drawn later. The colour is set each time because measuring and the theme's
    // painting may have altered the font.
    auto paintText = [&](TRect textRect, const QString& s, uint32_t flags, bool turn) {
        canvas.GetFont()->SetColor(textColor);
        bool paintDefault = true;
        BeforePaintCaption(canvas, clientAreaRect, textRect, turn, paintDefault);
        if (paintDefault)
            theme.PaintCaption(canvas, textRect, info, s, flags, turn);
    };
    auto menuTextRect = [&](int32_t left, int32_t right) {
        TRect t(left, r.Top, right, r.Bottom);
        if (r.Height() - (metrics.tmHeight + metrics.tmExternalLeading) == MenuItemMargins().BottomHeight)
            --t.Bottom;
        t.Top += metrics.tmExternalLeading;
        return t;
    };
    if (!caption.isEmpty()) {
        if (toolbarStyle) {
            TRect captionRect = r;
            uint32_t flags = textFlags | DT_CENTER | DT_VCENTER;
            // Centring is done by moving the left edge, with DT_CENTER off. In a button 66 wide
            // the inner area is 2 to 64; after an image of 16 and a gap of 3 the text may start at
            // 21. A caption of 40 leaves 3 free, so it starts at 22. One that is too long starts
            // at 21 instead of running under the image.
            if (info.ImageShown && layout == wkvlGlyphLeft) {
                captionRect.Left = r.Left + image.cx + 3;
                flags = (textFlags & ~DT_CENTER) | DT_VCENTER;
                const int32_t free = captionRect.Width() - text.cx;
                captionRect.Left += std::max(0, free / 2);
            } else if (info.ImageShown) {
                captionRect.Top = r.Top + image.cy + 1 + (rotated ? 3 : 0);
                flags = (textFlags & ~DT_VCENTER) | DT_CENTER;
                captionRect.Top += std::max(0, (captionRect.Height() - text.cy) / 2);
            }
            paintText(captionRect, caption, flags, rotated);
        } else {
            const int32_t size = ItemStateFlags(info);
            const TSize menuText = TextSize(canvas, caption, size, false, textFlags);
            canvas.GetFont()->SetColor(textColor);
            // The same spaces that MeasureItem added up in front of the caption, so captions line
            // up in a column whether or not their items have an image.
            const int32_t left = r.Left + theme.MenuImageTextSpace() + MenuImageColumnWidth(this) +
                                 theme.MenuLeftCaptionMargin();
            paintText(menuTextRect(left, left + menuText.cx), caption, textFlags | DT_VCENTER, false);
        }
    }
    if (!toolbarStyle) {
        const QString shortCut = item->GetShortCutText();
        if (!shortCut.isEmpty()) {
            // The shortcut ends where the free square at the right begins, which lines the
            // shortcuts of equally high rows up at their right ends.
            const int32_t left = r.Right - r.Height() - canvas.TextWidth(shortCut);
            paintText(menuTextRect(left, r.Right), shortCut, textFlags | DT_VCENTER | DT_SINGLELINE, false);
        }
    }
    if (showImage) {
        TRect imageRect = r;
        if (!toolbarStyle) {
            imageRect.Right = imageRect.Left + clientAreaRect.Height();
        } else {
            if (arrowBelow)
                OffsetRect(imageRect, -(theme.DropdownArrowWidth() - 1) / 2, 0);
            if (layout == wkvlGlyphLeft) {
                imageRect.Right = imageRect.Left + image.cx + 2;
            } else {
                // Image, a gap of 2 and the caption are centred as one block. Without a caption
                // its height is 0 and the image sits in the middle, one pixel up for the gap.
                imageRect.Top = (imageRect.Top + imageRect.Bottom - image.cy - 2 - text.cy) / 2;
                imageRect.Bottom = imageRect.Top + image.cy;
            }
        }
        // An image takes the place of the check mark: a checked menu item with an image shows the
        // image, and the theme learns of the check through Selected.
        if (info.ImageShown) {
            const int32_t x = imageRect.Left + (imageRect.Width() - image.cx) / 2;
            const int32_t y = imageRect.Top + (imageRect.Height() - image.cy) / 2;
            PaintItemImage(canvas, Bounds(x, y, image.cx, image.cy), info);
        } else {
            theme.PaintCheckMark(canvas, imageRect, info);
        }
    }
}

void TppWKVItemViewer::PaintItemImage(TCanvas& canvas, const TRect& imageRect, const TppWKVItemInfo& itemInfo)
{
    TCustomImageList* list = ImageList();
    const int32_t index = GetItem()->GetImageIndex();
    // An index past the end of the list paints nothing, although ShowsImage, which tests for
    // negative ones only, has kept room for it.
    if (!list || index < 0 || index >= list->GetCount())
        return;
    TRect r = imageRect;
    Theme().PaintImage(canvas, r, itemInfo, list, index);
    TppWKVCustomItem* item = ThemedItem(GetItem());
    // The handler runs after the theme has painted, so it draws over the image. It gets the
    // unshifted rectangle together with the offset the theme uses for this state.
    if (item && item->OnDrawImage) {
        const TPoint offset = Theme().GetImageOffset(canvas, itemInfo, list);
        item->OnDrawImage(item, this, canvas, imageRect, offset, ItemStateFlags(itemInfo));
    }
}

// Gives the width of the image column in menus: the row height scaled by the image's proportions
// with margins. With text 15 high, margins of 3 and 3 and an image of 16 by 16 that is 22 * 22 /
// 22 = 22; an image 32 wide gives 22 * 38 / 22 = 38. The size comes from the viewer, else the
// image list, else 16 by 16. The view's font is used, not the item's, so items with equal images
// get equal columns.
int32_t MenuImageColumnWidth(TppWKItemViewer* viewer)
{
    TSize image;
    if (auto* themed = dynamic_cast<TppWKVItemViewer*>(viewer))
        image = themed->ImageSize();
    if (image.cx == 0 || image.cy == 0) {
        TCustomImageList* list = viewer->ImageList();
        image = list ? TSize(list->GetWidth(), list->GetHeight()) : TSize();
    }
    if (image.cx == 0 || image.cy == 0)
        image = {16, 16};
    TCanvas& canvas = MeasureCanvas(viewer->GetView()->GetFont());
    const TTextMetric metrics = canvas.GetTextMetrics();
    const int32_t textHeight = metrics.tmHeight + metrics.tmExternalLeading;
    const TppWKVMargins margins = MenuItemMargins();
    const int32_t vm = margins.TopHeight + margins.BottomHeight;
    return std::max(textHeight + vm, image.cy + vm) * (image.cx + vm) / (image.cy + vm);
}

bool TppWKVSeparatorItemViewer::UsesToolbarSize()
{
    return TppWKSeparatorItemViewer::UsesToolbarSize() ||
           IsViewOfKind(ViewTypeOfView(GetView()), VIEW_POPUP_TOOLBOX);
}

bool TppWKVSeparatorItemViewer::IsToolbarStyle()
{
    return TppWKSeparatorItemViewer::IsToolbarStyle() ||
           IsViewOfKind(ViewTypeOfView(GetView()), VIEW_POPUP_TOOLBOX);
}

// The separator's own size comes first, then the theme's, and a negative theme size leaves it to
// the base class. In a menu an own size of 8 gives a height of 8 and a width of 0, so the
// separator does not widen the menu.
void TppWKVSeparatorItemViewer::MeasureItem(TCanvas& canvas, int32_t& width, int32_t& height)
{
    const auto* item = dynamic_cast<TppWKVSeparatorItem*>(GetItem());
    const int32_t size = item ? item->GetSize() : -1;
    if (size >= 0) {
        width = height = size;
        if (!IsToolbarStyle())
            width = 0;
        return;
    }
    const int32_t themed = IsToolbarStyle() ? Theme().TlbrSeparatorSize() : Theme().MenuSeparatorSize();
    if (themed < 0) {
        TppWKSeparatorItemViewer::MeasureItem(canvas, width, height);
        return;
    }
    width = height = themed;
}

void TppWKVSeparatorItemViewer::PaintItem(TCanvas& canvas, const TRect& clientAreaRect, bool, bool isPushed, bool)
{
    auto* item = dynamic_cast<TppWKSeparatorItem*>(GetItem());
    const auto* themedItem = dynamic_cast<TppWKVSeparatorItem*>(item);
    if (themedItem && themedItem->GetSize() == 0)
        return;
    TppWKView* view = GetView();
    const bool toolbarStyle = IsToolbarStyle();
    TppWKVItemInfo info;
    info.ViewType = ViewTypeOfView(view);
    if (toolbarStyle)
        info.ItemOptions |= ITEM_TOOLBAR_STYLE;
    if (IsDesigning(item))
        info.ItemOptions |= ITEM_DESIGNING;
    // A blank separator is handed to the theme as a disabled one.
    info.Enabled = !(item && item->GetBlank());
    info.Pushed = isPushed;
    info.IsVertical = view->GetOrientation() == wkvoVertical;
    if (!toolbarStyle)
        info.PopupMargin = MenuImageColumnWidth(this);
    const bool lineBreak = (State & ppWKViewerLineBreak) != 0;
    // Decides which way the line runs. In a horizontal toolbar a separator is an upright line,
    // unless it breaks the row and then lies across; in a vertical toolbar it is the other way
    // round. Popups draw it lying, except that a chevron popup, which is laid out in rows, does so
    // only at a line break.
    bool horizontal = lineBreak != info.IsVertical || view->IsPopup();
    if (IsViewOfKind(info.ViewType, VIEW_POPUP_CHEVRON))
        horizontal = horizontal && lineBreak;
    TRect r = clientAreaRect;
    Theme().PaintSeparator(canvas, r, info, horizontal, lineBreak);
}

// ---------------------------------------------------------------------------
// Popups

VELMIRA_CLASS_INFO(TppWKVPopupWindow, table)
{
    (void)table;
}

VELMIRA_CLASS_INFO(TppWKVPopupMenu, table)
{
    (void)table;
}

TppWKVPopupWindow::TppWKVPopupWindow(TComponent* owner, TppWKView* parentView, TppWKCustomItem* item,
                                     bool customizing)
    : TppWKPopupWindow(owner, parentView, item, customizing)
{
}

// Answers plain menu while there is no view yet. A chevron's popup counts as one even if its
// parent item also asks for a toolbox.
int32_t TppWKVPopupWindow::ViewType() const
{
    TppWKPopupView* view = GetView();
    if (!view)
        return VIEW_POPUP_MENU;
    if (view->GetChevronParentView())
        return VIEW_POPUP_CHEVRON;
    const TppWKVCustomItem* parent = ThemedItem(view->GetParentItem());
    return parent && parent->GetToolBoxPopup() ? VIEW_POPUP_TOOLBOX : VIEW_POPUP_MENU;
}

TPoint TppWKVPopupWindow::BorderSize() const
{
    TPoint border;
    Theme().GetViewBorder(ViewType(), border);
    return border;
}

void TppWKVPopupWindow::SetVisible(bool value)
{
    // The shadows are windows of their own beside the popup, so they are removed before it hides.
    if (!value)
        FShadows.reset();
    TppWKPopupWindow::SetVisible(value);
}

// Finds, in screen coordinates, what an attached shadow should join: the control the popup was
// opened for, or the open item of the parent view. An empty rectangle means there is nothing to
// join, as for a submenu of a menu or an open item of a foreign viewer class.
TRect TppWKVPopupWindow::ShadowParentRect() const
{
    TppWKView* parentView = GetView()->GetParentView();
    if (!parentView)
        return FControlRect;
    const bool chevron = ViewType() == VIEW_POPUP_CHEVRON;
    TppWKItemViewer* open = parentView->GetOpenViewer();
    if (!open || !parentView->GetWindow() || !(dynamic_cast<TppWKVItemViewer*>(open) || chevron))
        return {};
    if (!chevron && IsViewOfKind(ViewTypeOfView(parentView), VIEW_POPUP_MENU))
        return {};
    const TRect& b = open->GetBoundsRect();
    const TPoint topLeft = parentView->GetWindow()->ClientToScreen(b.TopLeft());
    return Bounds(topLeft.X, topLeft.Y, b.Width(), b.Height());
}

// How dark a popup's shadow is at its darkest (of 255).
constexpr uint8_t PopupShadowOpacity = 61;

void TppWKVPopupWindow::MakeShadows()
{
    // The old shadows go first, so each exit below leaves the popup without any: for a control's
    // popup, during destruction, and under a theme that draws none. A detached shadow ignores the
    // parent and gets an empty rectangle.
    FShadows.reset();
    if (ViewType() == VIEW_POPUP_CONTROL || GetComponentState().Contains(csDestroying))
        return;
    const int32_t type = Theme().GetPopupShadowType();
    if (type != SHADOW_ATTACHED && type != SHADOW_DETACHED)
        return;
    const TRect parent = type == SHADOW_ATTACHED ? ShadowParentRect() : TRect();
    FShadows = std::make_unique<TShadows>(parent, GetBoundsRect(), 4, PopupShadowOpacity,
                                          WKVSharedState().LowColorDisplay);
    FShadows->Show(this);
}

void TppWKVPopupWindow::BoundsChanged(const TRect& oldBounds)
{
    TppWKPopupWindow::BoundsChanged(oldBounds);
    // A moved or resized popup takes its shadow along.
    if (FShadows && GetVisible())
        MakeShadows();
}

void TppWKVPopupWindow::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_WK_POPUPSHOW:
        // The base class goes first, so the shadow is made from the bounds it leaves behind.
        TppWKPopupWindow::Dispatch(message);
        if (message.WParam == 2 || message.WParam == 3)
            MakeShadows();
        return;
    case WKVM_GETVIEWTYPE:
        message.Result = ViewType();
        return;
    case WM_NCPAINT: {
        auto* canvas = reinterpret_cast<TCanvas*>(message.WParam);
        TppWKVPopupInfo info;
        info.WindowHandle = this;
        info.ViewType = ViewType();
        // The theme needs the parent's place relative to the popup window. A control at 100, 20
        // under which the popup opens at 100, 40 becomes an origin of 0, -20. When there is
        // neither a control nor an open toolbar item the rectangle stays empty and the border is
        // drawn closed.
        if (!FControlRect.IsEmpty() && !GetView()->GetParentView()) {
            info.ParentRect = FControlRect;
            OffsetRect(info.ParentRect, -GetLeft(), -GetTop());
        } else if (TppWKView* parentView = GetView()->GetParentView()) {
            TppWKItemViewer* open = parentView->GetOpenViewer();
            if (open && (dynamic_cast<TppWKVItemViewer*>(open) || ViewType() == VIEW_POPUP_CHEVRON) &&
                open->IsToolbarStyle() && parentView->GetWindow()) {
                const TRect& b = open->GetBoundsRect();
                const TPoint topLeft = parentView->GetWindow()->ClientToScreen(b.TopLeft());
                info.ParentRect = Bounds(topLeft.X - GetLeft(), topLeft.Y - GetTop(), b.Width(), b.Height());
            }
        }
        info.BorderSize = BorderSize();
        TRect r(0, 0, GetWidth(), GetHeight());
        if (canvas)
            Theme().PaintPopupNCArea(*canvas, r, info);
        return;
    }
    default:
        TppWKPopupWindow::Dispatch(message);
    }
}

void TppWKVPopupWindow::Paint()
{
    TCanvas& canvas = *GetCanvas();
    const TColor fill = Theme().GetViewColor(ViewType());
    // Given to the view before the items are drawn, so that they are painted against the same
    // colour as the popup.
    GetView()->SetBackgroundColor(fill);
    const TRect r = GetClientRect();
    Theme().PaintBackgnd(canvas, r, r, r, fill, false, ViewType());
    GetView()->DrawSubitems(canvas);
    PaintScrollArrows(canvas);
}

// The root is made by this function so that it is a TppWKVRootItem; PopupEx casts to that class
// without a check.
TppWKVPopupMenu::TppWKVPopupMenu(TComponent* owner)
    : TppWKPopupMenu(owner, [](TComponent* o) -> TppWKRootItem* { return new TppWKVRootItem(o); })
{
}

// Opens the menu beside a control given in screen coordinates and returns when the menu has
// closed. The popup point is set to the same corner the root starts from, the control's lower
// left.
void TppWKVPopupMenu::PopupEx(const TRect& controlRect)
{
    auto* root = static_cast<TppWKVRootItem*>(GetItems());
    const auto alignment = GetAlignment() == paRight ? wkpaRight : GetAlignment() == paCenter ? wkpaCenter : wkpaLeft;
    SetPopupPoint({controlRect.Left, controlRect.Bottom});
    root->PopupControlModal(controlRect, GetTrackButton() == tbRightButton, alignment);
}

// ---------------------------------------------------------------------------
// Chevron

VELMIRA_CLASS_INFO(TppWKVChevronItem, table)
{
    (void)table;
}

std::unique_ptr<TppWKItemViewer> TppWKVChevronItem::CreateItemViewer(TppWKView* view, int32_t groupLevel)
{
    return std::make_unique<TppWKVChevronItemViewer>(view, this, groupLevel);
}

std::unique_ptr<TppWKPopupWindow> TppWKVChevronItem::CreatePopupWindow(TppWKView* parentView, bool customizing)
{
    return std::make_unique<TppWKVPopupWindow>(nullptr, parentView, this, customizing);
}

void TppWKVChevronItem::GetPopupPosition(TppWKView* parentView, TppWKPopupWindow* popupWindow,
                                         TppWKPopupPositionRec& positionRec)
{
    PlaceThemedPopup(positionRec, popupWindow,
                     [&] { TppWKChevronItem::GetPopupPosition(parentView, popupWindow, positionRec); });
}

VELMIRA_CLASS_INFO(TppWKVChevronItemViewer, table)
{
    (void)table;
}

void TppWKVChevronItemViewer::PaintItem(TCanvas& canvas, const TRect& clientAreaRect, bool isSelected,
                                        bool isPushed, bool /*useDisabledShadow*/)
{
    TppWKView* view = GetView();
    TppWKVItemInfo info;
    info.ViewType = ViewTypeOfView(view);
    info.ItemOptions = ITEM_TOOLBAR_STYLE | (IsDesigning(GetItem()) ? ITEM_DESIGNING : 0);
    info.Enabled = GetItem()->GetEnabled() || view->GetCustomizing();
    info.Pushed = isPushed;
    info.HoverKind = HoverKindOf(view, info.Enabled, isSelected);
    info.IsVertical = view->GetOrientation() == wkvoVertical;
    TRect r = clientAreaRect;
    Theme().PaintChevron(canvas, r, info);
}

// ---------------------------------------------------------------------------
// Toolbars and docks

VELMIRA_CLASS_INFO(TppWKVToolbar, table)
{
    table.Property("Caption", &TppWKVToolbar::GetCaption, &TppWKVToolbar::SetCaption);
    table.Property("DblClickUndock", &TppWKVToolbar::GetDblClickUndock, &TppWKVToolbar::SetDblClickUndock)
        .Default(false);
    table.Property("OnContextPopup", &TppWKVToolbar::OnContextPopup, &TppWKVToolbar::OnContextPopup);
    table.Property("OnDragDrop", &TppWKVToolbar::OnDragDrop, &TppWKVToolbar::OnDragDrop);
    table.Property("OnDragOver", &TppWKVToolbar::OnDragOver, &TppWKVToolbar::OnDragOver);
    table.Property("ItemTransparency", &TppWKVToolbar::GetItemTransparency, &TppWKVToolbar::SetItemTransparency)
        .Default(itAuto);
    table.Property("SnapDistance", &TppWKVToolbar::GetSnapDistance, &TppWKVToolbar::SetSnapDistance).Default(0);
}

VELMIRA_CLASS_INFO(TppWKVDock, table)
{
    table.Property("UseParentBackground", &TppWKVDock::GetUseParentBackground,
                   &TppWKVDock::SetUseParentBackground)
        .Default(false);
}

// Tries three ways in turn: the parent erases its own background, a dock that did not answer
// paints its background, and failing both the parent's effective colour fills the rectangle.
// Without a parent the theme's button face is used.
void PaintParentBackground(TControl* control, TCanvas& canvas, const TRect& rect)
{
    TWinControl* parent = control->GetParent();
    if (!parent) {
        FillRectColor(canvas, rect, Theme().GetSystemColor(clBtnFace));
        return;
    }
    // Saves clipping and origin together. Without the restore, everything the control paints
    // afterwards would be shifted by its place in the parent.
    const int32_t saved = canvas.SaveDC();
    canvas.IntersectClipRect(rect);
    // The parent paints its background as if the canvas were its own: the
    // control's place in it is the canvas's origin.
    canvas.OffsetWindowOrg(control->GetLeft(), control->GetTop());
    const bool answered = parent->Perform(WM_ERASEBKGND, PointerToParam(&canvas)) != 0;
    canvas.RestoreDC(saved);
    if (answered)
        return;
    if (auto* dock = dynamic_cast<TppWKDock*>(parent)) {
        const int32_t dockSaved = canvas.SaveDC();
        canvas.IntersectClipRect(rect);
        TRect dockRect = dock->GetClientRect();
        // The dock's area is expressed in the control's coordinates: for a control at 30, 4 it
        // starts at -30, -4, so a pattern runs on unbroken from the dock into the control.
        OffsetRect(dockRect, -control->GetLeft(), -control->GetTop());
        dock->PaintBackground(canvas, dockRect);
        canvas.RestoreDC(dockSaved);
        return;
    }
    FillRectColor(canvas, rect, EffectiveColorOf(parent));
}

void RefreshFrame(TWinControl* control)
{
    // The client size is taken before the border changes: set again after
    // it, it moves the outer edges by what the border gained or lost.
    const int32_t width = control->GetClientWidth();
    const int32_t height = control->GetClientHeight();
    control->RecalcNCArea();
    control->SetClientSize(width, height);
    control->Invalidate();
}

// clNone stands for the theme's colour, and from here on the effective colour is the one to paint
// with. The toolbar joins the nexus last, when its chevron and colour are in place for a
// broadcast.
TppWKVToolbar::TppWKVToolbar(TComponent* owner) : TppWKCustomToolbar(owner)
{
    ReplaceChevronItem(new TppWKVChevronItem(this, this));
    SetColor(clNone);
    SetDblClickUndock(false);
    UpdateEffectiveColor();
    AddNexusNotification(this);
}

// The nexus keeps plain pointers, so a control has to leave it before it is gone.
TppWKVToolbar::~TppWKVToolbar() { RemoveNexusNotification(this); }

void TppWKVToolbar::SetItemTransparency(TppWKVItemTransparency value)
{
    if (FItemTransparency == value)
        return;
    FItemTransparency = value;
    Invalidate();
}

void TppWKVToolbar::SetSnapDistance(int32_t value)
{
    // 0 turns snapping off and negative values become 0. A frame that exists already is told at
    // once; one made later gets the value in CreateFloatingParent.
    FSnapDistance = std::max(value, 0);
    if (auto* frame = dynamic_cast<TppWKVFloatingWindowParent*>(GetFloatParent()))
        frame->SetSnapDistance(FSnapDistance);
}

void TppWKVToolbar::ComputeViewMargins(TppWKViewOrientation orientation, TRect& margins)
{
    int32_t type = ViewType();
    if (IsViewOfKind(type, VIEW_TOOLBAR) || IsViewOfKind(type, VIEW_DOCK_PANEL)) {
        // The floating bit follows the orientation being laid out, not the present state. A docked
        // toolbar that is measured for floating thus gets the margins it will have there.
        if (orientation == wkvoFloating)
            type |= VIEW_FLOATING;
        else
            type &= ~VIEW_FLOATING;
    }
    TppWKVMargins m;
    Theme().GetViewMargins(type, m);
    margins = Rect(m.LeftWidth, m.TopHeight, m.RightWidth, m.BottomHeight);
}

TppWKFloatingWindowParent* TppWKVToolbar::CreateFloatingParent(TForm* form)
{
    auto* frame = new TppWKVFloatingWindowParent(this, form);
    frame->SetSnapDistance(FSnapDistance);
    return frame;
}

int32_t TppWKVToolbar::ViewType() const
{
    int32_t type = GetMenuBar() ? VIEW_MENU_BAR : VIEW_PLAIN_TOOLBAR;
    if (GetFloating())
        type |= VIEW_FLOATING;
    if (GetResizable())
        type |= VIEW_RESIZABLE;
    // Items are opaque if transparency is switched off, or if it is automatic and the toolbar is
    // embedded in another control.
    if (FItemTransparency == itDisable || (FItemTransparency == itAuto && Embedded()))
        type |= VIEW_OPAQUE_ITEMS;
    return type;
}

TPoint TppWKVToolbar::GetFloatingBorderSize() const
{
    TPoint border;
    // The floating bit is forced on, so a docked toolbar also answers with the border its frame
    // would have.
    Theme().GetViewBorder(ViewType() | VIEW_FLOATING, border);
    return border;
}

void TppWKVToolbar::GetToolbarInfo(TppWKVToolbarInfo& info)
{
    info = {};
    TppWKDock* dock = GetCurrentDock();
    info.WindowHandle = this;
    info.ViewType = ViewType();
    info.IsVertical = dock && dock->IsVertical();
    info.AllowDrag = dock && dock->GetAllowDrag();
    info.DragHandleStyle = static_cast<int32_t>(GetDragHandleStyle());
    info.ClientWidth = GetClientWidth();
    info.ClientHeight = GetClientHeight();
    // The button appears only in a dock that allows dragging. Pressed outranks hot, so a button
    // held down under the mouse shows as pressed.
    if (info.AllowDrag && GetCloseButtonWhenDocked())
        info.CloseButtonState = CDBS_VISIBLE | (GetCloseButtonDown()    ? CDBS_PRESSED
                                                : GetCloseButtonHover() ? CDBS_HOT
                                                                        : 0);
    info.BorderStyle = GetBorderStyle();
    Theme().GetViewBorder(info.ViewType, info.BorderSize);
    info.EffectiveColor = FEffectiveColor;
}

void TppWKVToolbar::DrawDockedNCArea(TCanvas& canvas)
{
    TppWKDock* dock = GetCurrentDock();
    if (!dock)
        return;
    TppWKVTheme& theme = Theme();
    TppWKVToolbarInfo info;
    GetToolbarInfo(info);
    TRect r(0, 0, GetWidth(), GetHeight());
    const int32_t saved = canvas.SaveDC();
    // The client area is cut out of the clipping, so the fills below can cover the whole window
    // and still touch only the frame.
    canvas.ExcludeClipRect(Bounds(GetNCMargins().Left, GetNCMargins().Top, GetClientWidth(), GetClientHeight()));
    if (theme.SolidToolbarNCArea()) {
        FillRectColor(canvas, r, FEffectiveColor);
    } else if (dock->IsBackgroundShown()) {
        TRect dockRect = dock->GetClientRect();
        OffsetRect(dockRect, -GetLeft(), -GetTop());
        dock->PaintBackground(canvas, dockRect);
    } else {
        FillRectColor(canvas, r, EffectiveColorOf(dock));
    }
    canvas.GetBrush()->SetColor(FEffectiveColor);
    theme.PaintToolbarNCArea(canvas, r, info);
    canvas.RestoreDC(saved);
}

// The toolbar's own colour wins, then the parent's if it is embedded, then the theme's for its
// view type. The last depends on ViewType, so the colour has to be worked out again after a theme
// change.
void TppWKVToolbar::UpdateEffectiveColor()
{
    if (GetColor() != clNone)
        FEffectiveColor = ColorToRGB(GetColor());
    else if (Embedded() && GetParent())
        FEffectiveColor = EffectiveColorOf(GetParent());
    else
        FEffectiveColor = ColorToRGB(Theme().GetViewColor(ViewType()));
    GetView()->SetBackgroundColor(FEffectiveColor);
}

void TppWKVToolbar::UpdateChildColors()
{
    // Passes the colour itself along, since children that read the toolbar's Color could find
    // clNone there.
    for (int32_t i = 0; i < GetControlCount(); ++i)
        GetControl(i)->Perform(CM_PARENTCOLORCHANGED, 1, static_cast<intptr_t>(FEffectiveColor));
}

void TppWKVToolbar::ThemeChanged(uintptr_t phase)
{
    switch (phase) {
    case 1:
        BeginUpdate();
        break;
    case 3:
        // Ends the hold begun in phase 1. The colour is renewed before anything repaints, then the
        // border is measured again under the new theme, on the frame if floating and on the
        // toolbar itself if docked with a handle. The contents are arranged after that because the
        // margins may differ.
        EndUpdate();
        UpdateEffectiveColor();
        if (GetFloating() && GetFloatParent())
            RefreshFrame(GetFloatParent());
        else if (HandleAllocated())
            RefreshFrame(this);
        Invalidate();
        ArrangeContent();
        UpdateChildColors();
        break;
    case 4:
    case 5:
        if (GetMenuBar())
            Invalidate();
        break;
    default:
        break;
    }
}

void TppWKVToolbar::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WKVM_GETVIEWTYPE:
        message.Result = ViewType();
        return;
    case WKVM_GETEFFECTIVECOLOR:
        // The counterpart of EffectiveColorOf: the colour travels back in WParam and Result 1
        // marks it as an answer.
        message.WParam = static_cast<uintptr_t>(FEffectiveColor);
        message.Result = 1;
        return;
    case WKVM_THEMECHANGE:
        ThemeChanged(message.WParam);
        return;
    case WM_ERASEBKGND:
        PaintToolbarBackground(*ParamToPointer<TCanvas>(message.WParam));
        message.Result = 1;
        return;
    case CM_COLORCHANGED:
    case CM_PARENTCOLORCHANGED:
        // The base class takes the new colour in first, then the effective colour is derived from
        // it, and the children come last because they are sent that effective colour.
        TppWKCustomToolbar::Dispatch(message);
        UpdateEffectiveColor();
        UpdateChildColors();
        Invalidate();
        return;
    case CM_CONTROLLISTCHANGE:
        TppWKCustomToolbar::Dispatch(message);
        // The newcomer took this toolbar's Color, and clNone is no colour
        // to show.
        if (message.LParam != 0 && GetColor() == clNone)
            UpdateChildColors();
        return;
    default:
        TppWKCustomToolbar::Dispatch(message);
    }
}

void TppWKVToolbar::Paint()
{
    PaintToolbarBackground(*GetCanvas());
    GetView()->DrawSubitems(*GetCanvas());
}

void TppWKVToolbar::PaintToolbarBackground(TCanvas& canvas)
{
    TppWKVTheme& theme = Theme();
    const TRect r = GetClientRect();
    // Tells the theme that a background is already there. It is set only while the toolbar has no
    // colour of its own, when the dock's or the parent's background has been painted underneath.
    // While floating, dockRect stays empty.
    bool transparent = false;
    TRect dockRect;
    auto* dock = GetCurrentDock();
    if (dock) {
        dockRect = dock->GetClientRect();
        const TPoint origin = ScreenToClient(dock->ClientToScreen({0, 0}));
        OffsetRect(dockRect, origin.X, origin.Y);
    }
    if (GetColor() == clNone) {
        if (dock && dock->IsBackgroundShown() && dock->GetBackgroundOnToolbars() && !theme.SolidToolbarClientArea()) {
            dock->PaintBackground(canvas, dockRect);
            transparent = true;
        } else if (Embedded()) {
            PaintParentBackground(this, canvas, r);
            transparent = true;
        }
    }
    theme.PaintBackgnd(canvas, dockRect, r, r, FEffectiveColor, transparent, ViewType());
}

VELMIRA_CLASS_INFO(TppWKVFloatingWindowParent, table)
{
    (void)table;
}

void TppWKVFloatingWindowParent::GetWindowInfo(TppWKVWindowInfo& info, int32_t redrawPart)
{
    TppWKCustomDockableWindow* window = GetDockableWindow();
    info = {};
    info.ParentHandle = this;
    info.WindowHandle = window;
    info.ViewType = ViewTypeOfControl(window);
    info.ClientWidth = GetClientWidth();
    info.ClientHeight = GetClientHeight();
    info.ShowCaption = window->GetShowCaption();
    info.FloatingBorderSize = window->GetFloatingBorderSize();
    // The close button sits in the caption, so a frame without a caption has none.
    if (window->GetCloseButton() && info.ShowCaption)
        info.CloseButtonState = CDBS_VISIBLE | (GetCloseButtonDown() ? CDBS_PRESSED
                                                : FCloseButtonHover  ? CDBS_HOT
                                                                     : 0);
    info.RedrawPart = redrawPart;
    info.Caption = GetText();
    info.EffectiveColor = EffectiveColorOf(window);
    info.Active = !window->GetInactiveCaption();
}

void TppWKVFloatingWindowParent::PaintFrame(TCanvas& canvas)
{
    TppWKVWindowInfo info;
    GetWindowInfo(info, WRP_BORDER | WRP_CAPTION | WRP_CLOSEBTN);
    const TRect r(0, 0, GetWidth(), GetHeight());
    const int32_t saved = canvas.SaveDC();
    canvas.IntersectClipRect(r);
    canvas.GetBrush()->SetColor(info.EffectiveColor);
    Theme().PaintFloatingBorder(canvas, r, info);
    canvas.RestoreDC(saved);
}

void TppWKVFloatingWindowParent::SetCloseButtonHover(bool value)
{
    // Mouse moves over the frame arrive in a stream; leaving when nothing changed keeps them from
    // repainting it each time.
    if (value == FCloseButtonHover)
        return;
    FCloseButtonHover = value;
    if (GetVisible()) {
        RecalcNCArea();
        Invalidate();
    }
}

void TppWKVFloatingWindowParent::Snap(TWindowPos& pos) const
{
    // Snaps moves only: a position that comes with another size belongs to a resize and is left
    // alone.
    if (FSnapDistance <= 0 || pos.Cx != GetWidth() || pos.Cy != GetHeight())
        return;
    const TRect work = MonitorRectOfRect(GetBoundsRect(), true);
    auto near = [this](int32_t a, int32_t b) { return std::abs(a - b) < FSnapDistance; };
    // With a distance of 10, a work area ending at 1920 and a window 200 wide dropped at 1713, the
    // edge at 1913 is 7 away and X becomes 1720. A gap of exactly 10 does not snap. Left and top
    // are tested last, so they win if both sides are near.
    if (near(pos.X + pos.Cx, work.Right))
        pos.X = work.Right - pos.Cx;
    if (near(pos.Y + pos.Cy, work.Bottom))
        pos.Y = work.Bottom - pos.Cy;
    if (near(pos.X, work.Left))
        pos.X = work.Left;
    if (near(pos.Y, work.Top))
        pos.Y = work.Top;
}

void TppWKVFloatingWindowParent::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_WINDOWPOSCHANGING:
        // Changes the proposed position in place, before the base class handles the message.
        Snap(*ParamToPointer<TWindowPos>(message.LParam));
        break;
    case WM_NCMOUSEMOVE:
        TppWKFloatingWindowParent::Dispatch(message);
        // Leave messages come only when asked for, and without them the close button would stay
        // hot after the mouse has gone.
        StartMouseTracking(this, TME_LEAVE | TME_NONCLIENT);
        SetCloseButtonHover(message.WParam == static_cast<uintptr_t>(HT_WK_CLOSE));
        return;
    case CM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
        SetCloseButtonHover(false);
        break;
    default:
        break;
    }
    TppWKFloatingWindowParent::Dispatch(message);
}

TppWKVDock::TppWKVDock(TComponent* owner) : TppWKDock(owner)
{
    SetColor(clNone);
    AddNexusNotification(this);
}

TppWKVDock::~TppWKVDock() { RemoveNexusNotification(this); }

void TppWKVDock::SetUseParentBackground(bool value)
{
    if (FUseParentBackground == value)
        return;
    FUseParentBackground = value;
    InvalidateBackground();
}

bool TppWKVDock::ThemedBackground()
{
    // A background of the dock's own or an explicit colour takes precedence over the theme's dock
    // painting.
    return !GetBackground() && GetColor() == clNone && Theme().PaintDockBackground();
}

// Must cover the same cases as PaintBackground. Toolbars ask this first and then have the dock
// paint into their own canvas.
bool TppWKVDock::IsBackgroundShown()
{
    return FUseParentBackground || ThemedBackground() || TppWKDock::IsBackgroundShown();
}

void TppWKVDock::PaintBackground(TCanvas& canvas, const TRect& rect)
{
    if (FUseParentBackground) {
        PaintParentBackground(this, canvas, rect);
    } else if (ThemedBackground()) {
        Theme().PaintDock(canvas, rect, rect, static_cast<int32_t>(GetPosition()) + 1);
    } else {
        TppWKDock::PaintBackground(canvas, rect);
    }
}

void TppWKVDock::Paint() { PaintDockBackground(*GetCanvas()); }

void TppWKVDock::PaintDockBackground(TCanvas& canvas)
{
    const TRect r = GetClientRect();
    if (IsBackgroundShown())
        PaintBackground(canvas, FUseParentBackground || ThemedBackground() ? r : BackgroundRect(ClientToScreen({0, 0})));
    else
        FillRectColor(canvas, r, GetColor() == clNone ? EffectiveColorOf(GetParent()) : GetColor());
}

void TppWKVDock::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WKVM_GETEFFECTIVECOLOR:
        // Without a colour of its own the dock passes the question up to its parent, so a chain of
        // uncoloured controls ends in the first real colour, or in the theme's button face when
        // there is no parent.
        if (GetColor() != clNone)
            message.WParam = static_cast<uintptr_t>(ColorToRGB(GetColor()));
        else
            message.WParam = static_cast<uintptr_t>(EffectiveColorOf(GetParent()));
        message.Result = 1;
        return;
    case WKVM_THEMECHANGE:
        // The dock holds nothing back in phase 1, so one repaint in the last phase is enough.
        if (message.WParam == 3)
            Invalidate();
        return;
    case WM_ERASEBKGND:
        PaintDockBackground(*ParamToPointer<TCanvas>(message.WParam));
        message.Result = 1;
        return;
    default:
        TppWKDock::Dispatch(message);
    }
}
