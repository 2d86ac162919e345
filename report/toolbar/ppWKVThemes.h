#pragma once
// The painter interface of the themed toolbars, menus, docks, panels and
// status bars: every themed control describes what it paints in a record
// and lets the current theme draw it. Themes are registered by name (any
// case) and shared: one counted instance per name, made by the first
// AcquireTheme and freed by the last ReleaseTheme.
//
// The theme manager watches the platform (system colours, display) and
// keeps the shared state painters read (flat menus, menu and toolbar
// colours); it tells its listeners of a change in three phases. Which theme
// is current is the nexus's business (ppWKV).

#include "platform/graphics/Canvas.h"
#include "platform/ui/Forms.h"
#include "platform/ui/MessageWindows.h"
#include "report/toolbar/ppWKVUtils.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

class TCustomImageList;
class TStringList;
class TppWKCustomItem;

// --- View types: a family flag plus a kind; a view is of kind K when all
// bits of K are set in its type.
constexpr int32_t VIEW_TOOLBAR = 0x1000, VIEW_PLAIN_TOOLBAR = 0x1001, VIEW_MENU_BAR = 0x1002,
                  VIEW_OPAQUE_ITEMS = 0x0200, VIEW_RESIZABLE = 0x0400, VIEW_FLOATING = 0x0800,
                  VIEW_POPUP = 0x2000, VIEW_POPUP_MENU = 0x2001, VIEW_POPUP_CONTROL = 0x2002,
                  VIEW_POPUP_TOOLBOX = 0x2004, VIEW_POPUP_CHEVRON = 0x2008, VIEW_DOCK_PANEL = 0x4000,
                  VIEW_STATUS_BAR = 0x10000;
constexpr bool IsViewOfKind(int32_t viewType, int32_t kind) { return (viewType & kind) == kind; }

// Item options.
constexpr int32_t ITEM_TOOLBAR_STYLE = 0x01, ITEM_SUBMENU = 0x04, ITEM_COMBO = 0x08, ITEM_DESIGNING = 0x10,
                  ITEM_APP_ACTIVE = 0x20;
// Margin identifiers.
constexpr int32_t MARGIN_TOOLBAR_ITEM = 1, MARGIN_MENU_ITEM = 2, MARGIN_STATUS_PANEL = 3;
// Popup shadow kinds.
constexpr int32_t SHADOW_NONE = 0, SHADOW_SYSTEM = 1, SHADOW_ATTACHED = 2, SHADOW_DETACHED = 3;
// Close-button state bits: shown, hot, pressed (1, 3 or 5).
constexpr int32_t CDBS_VISIBLE = 1, CDBS_HOT = 2, CDBS_PRESSED = 4;
// Parts of a floating frame to redraw.
constexpr int32_t WRP_BORDER = 1, WRP_CAPTION = 2, WRP_CLOSEBTN = 4;

// Messages of the themed layer. WKVM_GETVIEWTYPE answers the view type;
// WKVM_GETEFFECTIVECOLOR answers 1 with the colour in WParam;
// WKVM_SYSTEMCHANGE (manager to listeners) and WKVM_THEMECHANGE (nexus to
// controls) carry the phase in WParam: 1 before a change, 2 the change
// (painters rebuild their caches), 3 after it (controls recompute, re-lay-out
// and repaint), 4 and 5 the application became active or inactive.
// WKVM_THEMECHANGE's LParam is 1 for a switch of theme, 0 for a platform
// change.
constexpr uint32_t WKVM_GETVIEWTYPE = 1261, WKVM_GETEFFECTIVECOLOR = 1262, WKVM_SYSTEMCHANGE = 1336,
                   WKVM_THEMECHANGE = 1338;

// Integer metric indexes.
constexpr int32_t TMI_SPLITBTN_ARROWWIDTH = 10, TMI_DROPDOWN_ARROWWIDTH = 20, TMI_DROPDOWN_ARROWMARGIN = 21,
                  TMI_MENU_IMGTEXTSPACE = 32, TMI_MENU_LCAPTIONMARGIN = 33, TMI_MENU_RCAPTIONMARGIN = 34,
                  TMI_MENU_SEPARATORSIZE = 35, TMI_MENU_MDI_DW = 36, TMI_MENU_MDI_DH = 37,
                  TMI_TLBR_SEPARATORSIZE = 50, TMI_EDIT_FRAMEWIDTH = 60, TMI_EDIT_TEXTMARGINHORZ = 61,
                  TMI_EDIT_TEXTMARGINVERT = 62, TMI_EDIT_BTNWIDTH = 65, TMI_EDIT_MENURIGHTINDENT = 66;
// Boolean metric indexes.
constexpr int32_t TMB_OFFICEXPPOPUPALIGNMENT = 1, TMB_EDITMENUFULLSELECT = 3, TMB_EDITHEIGHTEVEN = 4,
                  TMB_PAINTDOCKBACKGROUND = 5, TMB_SOLIDTOOLBARNCAREA = 6, TMB_SOLIDTOOLBARCLIENTAREA = 7;

VELMIRA_ENUM(TppWKVItemLayout, uint8_t, wkvlAuto, wkvlGlyphLeft, wkvlGlyphTop)
VELMIRA_ENUM(TppWKVHoverKind, uint8_t, hkNone, hkKeyboardHover, hkMouseHover)
VELMIRA_ENUM(TppWKVComboPart, uint8_t, cpNone, cpCombo, cpSplitLeft, cpSplitRight)

// The records callers describe a paint with; every field starts zeroed.
struct TppWKVItemInfo {
    int32_t ViewType = 0;
    int32_t ItemOptions = 0;
    bool Enabled = false;
    bool Pushed = false;
    TppWKVHoverKind HoverKind = hkNone;
    // The item is checked.
    bool Selected = false;
    bool ImageShown = false;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    bool IsVertical = false;
    TppWKVComboPart ComboPart = cpNone;
    // The item's popup is open.
    bool IsPopupParent = false;
    // The width of a menu's image column.
    int32_t PopupMargin = 0;
    int32_t AppFlags = 0;
    intptr_t AppData = 0;
};

struct TppWKVMargins {
    int32_t LeftWidth = 0;
    int32_t RightWidth = 0;
    int32_t TopHeight = 0;
    int32_t BottomHeight = 0;
};

// A floating window's frame.
struct TppWKVWindowInfo {
    TWinControl* ParentHandle = nullptr;
    TWinControl* WindowHandle = nullptr;
    int32_t ViewType = 0;
    int32_t ClientWidth = 0;
    int32_t ClientHeight = 0;
    bool ShowCaption = false;
    TPoint FloatingBorderSize;
    int32_t CloseButtonState = 0;
    int32_t RedrawPart = 0;
    QString Caption;
    TColor EffectiveColor = 0;
    // The caption is drawn active.
    bool Active = false;
    int32_t AppFlags = 0;
    intptr_t AppData = 0;
};

struct TppWKVPopupInfo {
    TWinControl* WindowHandle = nullptr;
    int32_t ViewType = 0;
    // The parent item relative to the popup window; empty when none.
    TRect ParentRect;
    TPoint BorderSize;
    int32_t AppFlags = 0;
    intptr_t AppData = 0;
};

// A docked toolbar's frame. DragHandleStyle: 0 double, 1 none, 2 single.
struct TppWKVToolbarInfo {
    TWinControl* WindowHandle = nullptr;
    int32_t ViewType = 0;
    bool IsVertical = false;
    bool AllowDrag = false;
    TFormBorderStyle BorderStyle = bsNone;
    TPoint BorderSize;
    int32_t ClientWidth = 0;
    int32_t ClientHeight = 0;
    int32_t DragHandleStyle = 0;
    int32_t CloseButtonState = 0;
    QString Caption;
    TColor EffectiveColor = 0;
    int32_t AppFlags = 0;
    intptr_t AppData = 0;
};

struct TppWKVDockPanelInfo {
    TWinControl* WindowHandle = nullptr;
    int32_t ViewType = 0;
    bool IsVertical = false;
    bool AllowDrag = false;
    TFormBorderStyle BorderStyle = bsNone;
    TPoint BorderSize;
    int32_t ClientWidth = 0;
    int32_t ClientHeight = 0;
    bool ShowCaption = false;
    int32_t CloseButtonState = 0;
    QString Caption;
    TColor EffectiveColor = 0;
    int32_t AppFlags = 0;
    intptr_t AppData = 0;
};

struct TppWKVEditBtnInfo {
    int32_t ButtonType = 0;
    int32_t ButtonState = 0;
};

struct TppWKVEditInfo {
    int32_t LeftBtnWidth = 0;
    int32_t RightBtnWidth = 0;
    TppWKVEditBtnInfo LeftBtnInfo;
    TppWKVEditBtnInfo RightBtnInfo;
};

// What hears the theme manager's messages (themes, the nexus).
class IppWKVListener {
public:
    virtual ~IppWKVListener() = default;
    virtual void WKVMessage(TMessage& message) = 0;
};

// A painter. Only the registry makes themes, passing the registered name.
class TppWKVTheme : public TObject, public IppWKVListener {
public:
    explicit TppWKVTheme(const QString& aName);
    ~TppWKVTheme() override;

    const QString& GetName() const { return FName; }
    int32_t GetTag() const { return FTag; }
    void SetTag(int32_t value) { FTag = value; }

    // Whether the painter draws through the platform's style engine.
    virtual bool GetStylesEnabled() const;
    virtual TPoint GetImageOffset(TCanvas& canvas, const TppWKVItemInfo& itemInfo, TCustomImageList* imageList) = 0;
    virtual TColor GetItemColor(const TppWKVItemInfo& itemInfo) = 0;
    virtual TColor GetItemTextColor(const TppWKVItemInfo& itemInfo) = 0;
    virtual TColor GetItemImageBackground(const TppWKVItemInfo& itemInfo) = 0;
    virtual void GetMargins(int32_t marginID, TppWKVMargins& margins) = 0;
    virtual int32_t GetPopupShadowType() = 0;
    virtual void GetViewBorder(int32_t viewType, TPoint& border) = 0;
    virtual TColor GetViewColor(int32_t viewType) = 0;
    virtual void GetViewMargins(int32_t viewType, TppWKVMargins& margins) = 0;
    // aDockRect: the dock's client rectangle in the view's coordinates
    // (empty when not docked), so that gradients run on across toolbars.
    virtual void PaintBackgnd(TCanvas& canvas, const TRect& aDockRect, const TRect& aRect, const TRect& aClipRect,
                              TColor aColor, bool transparent, int32_t aViewType) = 0;
    virtual void PaintButton(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo) = 0;
    virtual void PaintCaption(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo,
                              const QString& aCaption, uint32_t aFormat, bool rotated) = 0;
    virtual void PaintCheckMark(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo) = 0;
    virtual void PaintChevron(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo) = 0;
    virtual void PaintEditFrame(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                                const TppWKVEditInfo& editInfo) = 0;
    virtual void PaintEditButton(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                                 TppWKVEditBtnInfo& buttonInfo) = 0;
    // DockPosition: 1 top, 2 bottom, 3 left, 4 right.
    virtual void PaintDock(TCanvas& canvas, const TRect& clientRect, const TRect& dockRect, int32_t dockPosition) = 0;
    virtual void PaintDockPanelNCArea(TCanvas& canvas, TRect& r, const TppWKVDockPanelInfo& dockPanelInfo) = 0;
    virtual void PaintDropDownArrow(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo) = 0;
    virtual void PaintFloatingBorder(TCanvas& canvas, const TRect& aRect, const TppWKVWindowInfo& windowInfo) = 0;
    virtual void PaintFrame(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo) = 0;
    virtual void PaintImage(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo, TCustomImageList* imageList,
                            int32_t imageIndex) = 0;
    virtual void PaintMDIButton(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo,
                                uint32_t buttonKind) = 0;
    virtual void PaintMenuItem(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo) = 0;
    virtual void PaintMenuItemFrame(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo) = 0;
    virtual void PaintPageScrollButton(TCanvas& canvas, const TRect& aRect, int32_t buttonType, bool hot) = 0;
    virtual void PaintPopupNCArea(TCanvas& canvas, TRect& r, const TppWKVPopupInfo& popupInfo) = 0;
    virtual void PaintSeparator(TCanvas& canvas, TRect& aRect, TppWKVItemInfo& itemInfo, bool horizontal,
                                bool lineSeparator) = 0;
    virtual void PaintToolbarNCArea(TCanvas& canvas, TRect& r, const TppWKVToolbarInfo& windowInfo) = 0;
    virtual void PaintFrameControl(TCanvas& canvas, TRect& r, int32_t kind, int32_t state, void* params) = 0;
    // part: 0 the bar, 1 a panel, 2 the panel next to the grip, 3 the grip.
    virtual void PaintStatusBar(TCanvas& canvas, TRect& r, int32_t part) = 0;
    // -1 for an index the theme does not know.
    virtual int32_t GetIntegerMetrics(int32_t index) = 0;
    virtual bool GetBooleanMetrics(int32_t index) = 0;
    virtual TColor GetSystemColor(TColor aColor);

    // The theme manager's changes; painters rebuild their caches in phase 2.
    void WKVMessage(TMessage& message) override;

    int32_t SplitBtnArrowWidth() { return GetIntegerMetrics(TMI_SPLITBTN_ARROWWIDTH); }
    int32_t DropdownArrowWidth() { return GetIntegerMetrics(TMI_DROPDOWN_ARROWWIDTH); }
    int32_t DropdownArrowMargin() { return GetIntegerMetrics(TMI_DROPDOWN_ARROWMARGIN); }
    int32_t MenuImageTextSpace() { return GetIntegerMetrics(TMI_MENU_IMGTEXTSPACE); }
    int32_t MenuLeftCaptionMargin() { return GetIntegerMetrics(TMI_MENU_LCAPTIONMARGIN); }
    int32_t MenuRightCaptionMargin() { return GetIntegerMetrics(TMI_MENU_RCAPTIONMARGIN); }
    int32_t MenuSeparatorSize() { return GetIntegerMetrics(TMI_MENU_SEPARATORSIZE); }
    int32_t MenuMDIDW() { return GetIntegerMetrics(TMI_MENU_MDI_DW); }
    int32_t MenuMDIDH() { return GetIntegerMetrics(TMI_MENU_MDI_DH); }
    int32_t TlbrSeparatorSize() { return GetIntegerMetrics(TMI_TLBR_SEPARATORSIZE); }
    int32_t EditFrameWidth() { return GetIntegerMetrics(TMI_EDIT_FRAMEWIDTH); }
    int32_t EditTextMarginHorz() { return GetIntegerMetrics(TMI_EDIT_TEXTMARGINHORZ); }
    int32_t EditTextMarginVert() { return GetIntegerMetrics(TMI_EDIT_TEXTMARGINVERT); }
    int32_t EditBtnWidth() { return GetIntegerMetrics(TMI_EDIT_BTNWIDTH); }
    int32_t EditMenuRightIndent() { return GetIntegerMetrics(TMI_EDIT_MENURIGHTINDENT); }
    bool OfficeXPPopupAlignment() { return GetBooleanMetrics(TMB_OFFICEXPPOPUPALIGNMENT); }
    bool EditMenuFullSelect() { return GetBooleanMetrics(TMB_EDITMENUFULLSELECT); }
    bool EditHeightEven() { return GetBooleanMetrics(TMB_EDITHEIGHTEVEN); }
    bool PaintDockBackground() { return GetBooleanMetrics(TMB_PAINTDOCKBACKGROUND); }
    bool SolidToolbarNCArea() { return GetBooleanMetrics(TMB_SOLIDTOOLBARNCAREA); }
    bool SolidToolbarClientArea() { return GetBooleanMetrics(TMB_SOLIDTOOLBARCLIENTAREA); }

    // The class operation asked for a theme's colour-scheme submenu: none here.
    static std::unique_ptr<TppWKCustomItem> GetSubMenu();

private:
    QString FName;
    int32_t FTag = 0;
};

// A theme class as the registry holds it: its constructor and its class
// operation.
struct TppWKVThemeClassInfo {
    std::unique_ptr<TppWKVTheme> (*Create)(const QString& aName);
    std::unique_ptr<TppWKCustomItem> (*GetSubMenu)();
};
using TppWKVThemeClass = const TppWKVThemeClassInfo*;

template <class T> TppWKVThemeClass ppWKVThemeClass()
{
    static const TppWKVThemeClassInfo info = {
        [](const QString& aName) -> std::unique_ptr<TppWKVTheme> { return std::make_unique<T>(aName); },
        &T::GetSubMenu};
    return &info;
}

// A registry entry as FindThemeInfo copies it.
struct TppWKVThemeInfo {
    QString Name;
    TppWKVThemeClass ThemeClass = nullptr;
    TppWKVTheme* ThemeInstance = nullptr;
    int32_t RefCount = 0;
};

// --- Registry (names in any case)

// Exception for an empty name, no class or a name already registered.
void RegisterTheme(const QString& name, TppWKVThemeClass themeClass);
bool IsThemeRegistered(const QString& name);
int32_t IndexOfTheme(const QString& name);
// Appends the names in registration order; EAssertionFailed for no list.
void ListThemeNames(TStringList* list);
// The shared instance, made when nobody holds it; "Unknown theme ..." for
// an unregistered name.
TppWKVTheme* AcquireTheme(const QString& name);
// Drops one reference; the last frees the theme and clears the variable.
void ReleaseTheme(TppWKVTheme*& theme);
// Releases theme (none: nothing) and acquires the named one in its place.
// The new instance is made before the old one is let go, so a theme that
// cannot be made leaves theme as it was. The same theme again, held by the
// caller alone, is made afresh, as a release and an acquire would.
void ReplaceTheme(TppWKVTheme*& theme, const QString& name);
void FindThemeInfo(const QString& name, TppWKVThemeInfo& info);
void AddThemeManagerNotification(IppWKVListener* listener);
void RemoveThemeManagerNotification(IppWKVListener* listener);
void NotifyThemeManager();

// --- Geometry for painters

void GetFloatingCaptionRect(const TppWKVWindowInfo& windowInfo, bool adjustForBorder, bool minusCloseButton,
                            TRect& rect);
void GetFloatingCloseButtonRect(const TppWKVWindowInfo& windowInfo, bool adjustForBorder, TRect& rect);
int32_t GetDragHandleSize(const TppWKVToolbarInfo& toolbarInfo);
void GetDockedCloseButtonRect(const TppWKVToolbarInfo& toolbarInfo, TRect& rect);
// The small caption's height and the frames of sizable and dialog windows.
// The style services offer no sizes of their own, so these are the system
// metrics.
int32_t GetSmallCaptionHeight();
TSize GetToolWindowFrameSize();
TSize GetDialogFrameSize();

// --- The theme manager and the shared state painters read

// The visual-style classes the manager opens a handle for, in this order.
VELMIRA_ENUM(TppWKVStyleClass, uint8_t, wscButton, wscScrollBar, wscRebar, wscToolbar, wscWindow, wscComboBox,
             wscExplorerBar, wscStatus, wscSpin)
constexpr size_t WKV_STYLE_CLASS_COUNT = 9;
// The platform's class name: "BUTTON", "SCROLLBAR", ... "SPIN".
QString StyleClassName(TppWKVStyleClass styleClass);

struct TppWKVSharedState {
    // A visual-style library is bound, the application is themed and a style
    // is active: in the program the platform's, over the desktop's style,
    // unless its switch turns it off.
    bool VisualStylesActive = false;
    // One per class while visual styles are active, else 0.
    std::array<TppWKVThemeHandle, WKV_STYLE_CLASS_COUNT> ThemeHandles{};
    bool LowColorDisplay = false;
    bool ReducedColors = false;
    // The button face is pure white.
    bool WhiteButtonFace = false;
    bool FlatMenus = false;
    TColor SysMenuColor = clMenu;
    TColor SysMenuTextColor = clMenuText;
    TColor SysToolbarColor = clBtnFace;
    TColor SysToolbarTextColor = clBtnText;
    TColor HotLightColor = clHotLight;
};

class TppWKVThemeManager {
public:
    TppWKVThemeManager();
    ~TppWKVThemeManager();
    TppWKVThemeManager(const TppWKVThemeManager&) = delete;
    TppWKVThemeManager& operator=(const TppWKVThemeManager&) = delete;

    bool GetEnableVisualStyles() const { return FEnableVisualStyles; }
    void SetEnableVisualStyles(bool value);
    // 0 follow the platform, 1 never flat, 2 always flat.
    int32_t GetFlatMenuStyle() const { return FFlatMenuStyle; }
    void SetFlatMenuStyle(int32_t value);
    const TppWKVSharedState& State() const { return FState; }

    void AddNotification(IppWKVListener* listener);
    void RemoveNotification(IppWKVListener* listener);
    // One message to every listener in order; the result after the last.
    intptr_t Broadcast(uint32_t msg, uintptr_t param1, intptr_t param2);
    // Phases 1, 2 and 3 of WKVM_SYSTEMCHANGE, when anyone listens.
    void Notify();
    // Re-reads the platform's colours, display and menu style.
    void Refresh();
    // Makes the display count as one of fewer than 12 bits (no display here
    // has one; tests look at the low-colour looks), and tells the listeners.
    void ForceLowColorDisplay(bool value);

private:
    void WndProc(TMessage& message);
    // Opens a handle per class for the utility window; any failure closes
    // them all and leaves visual styles off, so the painters draw classic.
    void OpenThemeHandles();
    void CloseThemeHandles();

    bool FEnableVisualStyles = true;
    bool FForceLowColor = false;
    int32_t FFlatMenuStyle = 0;
    std::vector<IppWKVListener*> FNotifies;
    TMessageWindowHandle FWindowHandle = 0;
    TppWKVSharedState FState;
};

// The one manager, made on first use.
TppWKVThemeManager& WKVThemeManager();
const TppWKVSharedState& WKVSharedState();
// Whether the painters draw through the visual-style library, and the
// open handle of a class (0 when none).
bool UseVisualStyles();
TppWKVThemeHandle ThemeHandle(TppWKVStyleClass styleClass);
