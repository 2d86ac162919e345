#pragma once
// The themed layer over the toolbar framework: items that describe their
// state in a record and let the current theme paint them, per-item font
// adjustments, popups framed by the theme, themed toolbars and docks, and
// the nexus that owns the choice of the current theme and tells every
// themed control when it changes.
//
// The nexus is made on first use with the theme registered as "Default";
// its class lives in a library above this one, which hands it over with
// RegisterDefaultThemeClass at start-up. Nobody keeps the current theme
// across a selection: CurrentTheme() is asked each time.

#include "report/toolbar/ppWKDPopup.h"
#include "report/toolbar/ppWKDToolbar.h"
#include "report/toolbar/ppWKVThemes.h"
#include "report/toolbar/ppWKVUtils.h"

// --- The nexus

// The class the nexus makes "Default" of (the program's start-up sets it).
void RegisterDefaultThemeClass(TppWKVThemeClass themeClass);
// The theme in use; the nexus is made on first use.
TppWKVTheme* CurrentTheme();
// The theme in use, or none while no nexus has been made (never makes one).
TppWKVTheme* CurrentThemePainter();
// Themed controls register to hear WKVM_THEMECHANGE (once each).
void AddNexusNotification(TControl* control);
void RemoveNexusNotification(TControl* control);
void NexusBroadcast(uint32_t msg, uintptr_t wParam, intptr_t lParam);
// An unregistered name is ignored; any other, the current one too, is
// acquired afresh and announced in three phases.
void SelectTheme(const QString& name);
QString CurrentThemeName();

class TppWKVNexus : public IppWKVListener {
public:
    explicit TppWKVNexus(const QString& defaultTheme);
    ~TppWKVNexus() override;
    TppWKVNexus(const TppWKVNexus&) = delete;
    TppWKVNexus& operator=(const TppWKVNexus&) = delete;

    void AddNotifie(TControl* control);
    void RemoveNotifie(TControl* control);
    void Broadcast(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    void SetTheme(const QString& aThemeName);
    QString GetTheme() const;
    TppWKVTheme* Theme() const { return FTheme; }
    // The theme manager's changes go on to the controls as theme changes.
    void WKVMessage(TMessage& message) override;

private:
    std::vector<TControl*> FNotifies;
    TppWKVTheme* FTheme = nullptr;
};

// --- Unit routines

// Points a reference at another component, moving the receiver's free
// notification along; answers whether it changed.
template <class T> bool ReplaceNotifiedReference(TComponent* receiver, T*& field, T* value)
{
    if (field == value)
        return false;
    if (field)
        field->RemoveFreeNotification(receiver);
    field = value;
    if (field)
        field->FreeNotification(receiver);
    return true;
}

// Stores a changed property value of an item and tells its views.
template <class T> void StoreItemValue(TppWKCustomItem& item, T& field, const T& value, bool needResize)
{
    if (field == value)
        return;
    field = value;
    item.SignalChange(needResize);
}

// The background a child should blend with, as RGB.
TColor EffectiveColorOf(TControl* control);
// 0 for no view or one without a window, else its window's answer.
int32_t ViewTypeOfView(TppWKView* view);
int32_t ViewTypeOfControl(TControl* control);
// 1 disabled, 2 hot under the mouse, 4 pushed, 8 checked.
int32_t ItemStateFlags(const TppWKVItemInfo& info);
// Text or an image painted through the current theme for a control that is
// no item. Flags: bits 8 to 11 the view (0 toolbar, 1 dock panel, 2 status
// bar); bit 0 disabled, bit 1 hot, bit 2 pushed, bit 3 checked.
void PaintThemedCaption(TCanvas& canvas, const TRect& rect, const QString& text, int32_t flags, uint32_t format);
void PaintThemedImage(TCanvas& canvas, const TRect& rect, TCustomImageList* imageList, int32_t flags,
                      int32_t imageIndex);

// --- Font adjustments

VELMIRA_ENUM(TTriState, uint8_t, tsDefault, tsTrue, tsFalse)

class TFontSettings : public TPersistent {
    VELMIRA_CLASS(TFontSettings, TPersistent)

public:
    TFontSettings() = default;

    TTriState GetBold() const { return FBold; }
    void SetBold(TTriState value) { Store(FBold, value); }
    TTriState GetItalic() const { return FItalic; }
    void SetItalic(TTriState value) { Store(FItalic, value); }
    TTriState GetUnderline() const { return FUnderline; }
    void SetUnderline(TTriState value) { Store(FUnderline, value); }
    TTriState GetStrikeOut() const { return FStrikeOut; }
    void SetStrikeOut(TTriState value) { Store(FStrikeOut, value); }
    // A percentage of the font's size, 25 to 1000 (clamped).
    int32_t GetSize() const { return FSize; }
    void SetSize(int32_t value);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value) { Store(FColor, value); }
    const QString& GetName() const { return FName; }
    void SetName(const QString& value) { Store(FName, value); }

    void Apply(TFont* font) const;
    // The same on a font request: the height scaled, the face (at most 31
    // characters), weight 700 or 400, and the other styles set or cleared.
    void Apply(TLogFont& logFont, TColor& fontColor) const;
    // The font of source with these settings applied.
    std::shared_ptr<const TFontInstance> CreateTransformedFont(const TFontInstance& source, TColor& fontColor) const;
    // All seven values; one notice when anything differed.
    void Assign(TPersistent* source) override;

    std::function<void()> OnChange;

private:
    template <class T> void Store(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        if (OnChange)
            OnChange();
    }

    TTriState FBold = tsDefault;
    TTriState FItalic = tsDefault;
    TTriState FUnderline = tsDefault;
    TTriState FStrikeOut = tsDefault;
    int32_t FSize = 100;
    TColor FColor = clNone;
    QString FName;
};

// --- Items

class TppWKVItemViewer;

class TppWKVCustomItem : public TppWKCustomItem {
    VELMIRA_CLASS(TppWKVCustomItem, TppWKCustomItem)

public:
    using TAdjustFontEvent =
        std::function<void(TppWKCustomItem* item, TppWKItemViewer* viewer, TFont* font, int32_t stateFlags)>;
    using TDrawImageEvent = std::function<void(TppWKCustomItem* item, TppWKItemViewer* viewer, TCanvas& canvas,
                                               const TRect& imageRect, const TPoint& imageOffset, int32_t stateFlags)>;

    explicit TppWKVCustomItem(TComponent* owner);

    bool GetAlwaysSelectFirst() const { return FAlwaysSelectFirst; }
    void SetAlwaysSelectFirst(bool value) { FAlwaysSelectFirst = value; }
    TFontSettings* GetFontSettings() { return &FFontSettings; }
    void SetFontSettings(TFontSettings* value) { FFontSettings.Assign(value); }
    TppWKVItemLayout GetLayout() const { return FLayout; }
    void SetLayout(TppWKVItemLayout value);
    int32_t GetMinHeight() const { return FMinHeight; }
    void SetMinHeight(int32_t value);
    int32_t GetMinWidth() const { return FMinWidth; }
    void SetMinWidth(int32_t value);
    bool GetStretch() const { return FItemStyle.Contains(wkisStretch); }
    void SetStretch(bool value);
    bool GetToolBoxPopup() const { return FToolBoxPopup; }
    void SetToolBoxPopup(bool value) { FToolBoxPopup = value; }
    void Invalidate() { SignalChange(false); }

    std::unique_ptr<TppWKItemViewer> CreateItemViewer(TppWKView* view, int32_t groupLevel) override;
    std::unique_ptr<TppWKPopupWindow> CreatePopupWindow(TppWKView* parentView, bool customizing) override;
    TppWKPopupWindow* OpenPopup(TppWKView* parentView, TppWKItemViewer* parentViewer, bool positionAsSubmenu,
                                bool selectFirstItem, bool customizing, const TPoint& popupPoint,
                                TppWKPopupAlignment alignment) override;
    void GetPopupPosition(TppWKView* parentView, TppWKPopupWindow* popupWindow,
                          TppWKPopupPositionRec& positionRec) override;

    TAdjustFontEvent OnAdjustFont;
    TDrawImageEvent OnDrawImage;

private:
    bool FAlwaysSelectFirst = false;
    TFontSettings FFontSettings;
    TppWKVItemLayout FLayout = wkvlAuto;
    int32_t FMinHeight = 0;
    int32_t FMinWidth = 0;
    bool FToolBoxPopup = false;
};

class TppWKVItem : public TppWKVCustomItem {
    VELMIRA_CLASS(TppWKVItem, TppWKVCustomItem)

public:
    using TppWKVCustomItem::TppWKVCustomItem;
};

class TppWKVSubmenuItem : public TppWKVCustomItem {
    VELMIRA_CLASS(TppWKVSubmenuItem, TppWKVCustomItem)

public:
    explicit TppWKVSubmenuItem(TComponent* owner);

    // A split button: the arrow part opens the submenu, the rest clicks.
    bool GetDropdownCombo() const { return FItemStyle.Contains(wkisCombo); }
    void SetDropdownCombo(bool value);
};

class TppWKVSeparatorItem : public TppWKSeparatorItem {
    VELMIRA_CLASS(TppWKVSeparatorItem, TppWKSeparatorItem)

public:
    using TppWKSeparatorItem::TppWKSeparatorItem;

    // -1: the theme chooses; values below -1 become -1.
    int32_t GetSize() const { return FSize; }
    void SetSize(int32_t value);
    std::unique_ptr<TppWKItemViewer> CreateItemViewer(TppWKView* view, int32_t groupLevel) override;

private:
    int32_t FSize = -1;
};

// The root of a themed popup menu: it can open its popup hanging from a
// control's rectangle.
class TppWKVRootItem : public TppWKRootItem {
    VELMIRA_CLASS(TppWKVRootItem, TppWKRootItem)

public:
    using TppWKRootItem::TppWKRootItem;

    std::unique_ptr<TppWKPopupWindow> CreatePopupWindow(TppWKView* parentView, bool customizing) override;
    void GetPopupPosition(TppWKView* parentView, TppWKPopupWindow* popupWindow,
                          TppWKPopupPositionRec& positionRec) override;
    virtual TppWKPopupWindow* OpenControlPopup(bool selectFirstItem, const TRect& controlRect,
                                               TppWKPopupAlignment alignment);
    // The children as a modal menu hanging from the control's rectangle;
    // the chosen item is clicked afterwards.
    void PopupControlModal(const TRect& controlRect, bool trackRightButton, TppWKPopupAlignment alignment);

private:
    TRect FPopupControlRect;
};

// --- Viewers

class TppWKVItemViewer : public TppWKItemViewer {
    VELMIRA_CLASS(TppWKVItemViewer, TppWKItemViewer)

public:
    TppWKVItemViewer(TppWKView* view, TppWKCustomItem* item, int32_t groupLevel);

    void MeasureItem(TCanvas& canvas, int32_t& width, int32_t& height) override;
    void PaintItem(TCanvas& canvas, const TRect& clientAreaRect, bool isSelected, bool isPushed,
                   bool useDisabledShadow) override;
    bool UsesToolbarSize() override;
    bool IsToolbarStyle() override;
    bool InButtonPart(int32_t x, int32_t y) override;

    virtual void BeforePaintCaption(TCanvas& canvas, const TRect& clientAreaRect, TRect& captionRect,
                                    bool isTextRotated, bool& paintDefault);
    // 1 toolbar style, 2 menu style.
    virtual int32_t ItemKind();
    virtual void PaintItemImage(TCanvas& canvas, const TRect& imageRect, const TppWKVItemInfo& itemInfo);
    virtual void ApplyItemFont(TFont* font, int32_t stateFlags);
    virtual bool ShowsImage();
    // The image list's size; (0, 0) without one.
    virtual TSize ImageSize();
    virtual uint32_t TextFlags();
    virtual TSize TextSize(TCanvas& canvas, const QString& text, int32_t stateFlags, bool rotated, uint32_t flags);

private:
    // The item's own layout, wkvlAuto for a plain item.
    TppWKVItemLayout OwnLayout() const;
    TppWKVItemLayout EffectiveLayout() const;
    bool MeasuresRotated() const;
    TppWKVItemInfo MakeItemInfo(bool isHoverItem, bool pushed, bool toolbarStyle, bool combo, bool arrowPushed,
                                const TSize& image);

    // A glyph-left toolbar button is one pixel wider.
    bool FWide = true;
};

// The width of a menu's image column for the viewer.
int32_t MenuImageColumnWidth(TppWKItemViewer* viewer);

class TppWKVSeparatorItemViewer : public TppWKSeparatorItemViewer {
    VELMIRA_CLASS(TppWKVSeparatorItemViewer, TppWKSeparatorItemViewer)

public:
    using TppWKSeparatorItemViewer::TppWKSeparatorItemViewer;

    void MeasureItem(TCanvas& canvas, int32_t& width, int32_t& height) override;
    void PaintItem(TCanvas& canvas, const TRect& clientAreaRect, bool isSelected, bool isPushed,
                   bool useDisabledShadow) override;
    bool UsesToolbarSize() override;
    bool IsToolbarStyle() override;
};

// The chevron of a themed toolbar: the theme paints it, its popup is a
// themed one placed like the other themed popups.
class TppWKVChevronItem : public TppWKChevronItem {
    VELMIRA_CLASS(TppWKVChevronItem, TppWKChevronItem)

public:
    using TppWKChevronItem::TppWKChevronItem;

    std::unique_ptr<TppWKItemViewer> CreateItemViewer(TppWKView* view, int32_t groupLevel) override;
    std::unique_ptr<TppWKPopupWindow> CreatePopupWindow(TppWKView* parentView, bool customizing) override;
    void GetPopupPosition(TppWKView* parentView, TppWKPopupWindow* popupWindow,
                          TppWKPopupPositionRec& positionRec) override;
};

class TppWKVChevronItemViewer : public TppWKChevronItemViewer {
    VELMIRA_CLASS(TppWKVChevronItemViewer, TppWKChevronItemViewer)

public:
    using TppWKChevronItemViewer::TppWKChevronItemViewer;

    void PaintItem(TCanvas& canvas, const TRect& clientAreaRect, bool isSelected, bool isPushed,
                   bool useDisabledShadow) override;
};

// --- Popups

class TppWKVPopupWindow : public TppWKPopupWindow {
    VELMIRA_CLASS(TppWKVPopupWindow, TppWKPopupWindow)

public:
    TppWKVPopupWindow(TComponent* owner, TppWKView* parentView, TppWKCustomItem* item, bool customizing);

    TPoint BorderSize() const override;
    const TRect& GetControlRect() const { return FControlRect; }
    void SetControlRect(const TRect& value) { FControlRect = value; }
    virtual int32_t ViewType() const;
    void SetVisible(bool value) override;
    // The drop shadow while the popup shows one.
    const TShadows* Shadows() const { return FShadows.get(); }

protected:
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void BoundsChanged(const TRect& oldBounds) override;

private:
    void MakeShadows();
    // The parent item's rectangle on screen that an attached shadow leaves out.
    TRect ShadowParentRect() const;

    TRect FControlRect;
    std::unique_ptr<TShadows> FShadows;
};

class TppWKVPopupMenu : public TppWKPopupMenu {
    VELMIRA_CLASS(TppWKVPopupMenu, TppWKPopupMenu)

public:
    explicit TppWKVPopupMenu(TComponent* owner);

    bool GetToolBoxPopup() const { return FToolBoxPopup; }
    void SetToolBoxPopup(bool value) { FToolBoxPopup = value; }
    // Shows the menu as the drop-down of a control over controlRect (on
    // screen): below it, or above when there is no room below.
    void PopupEx(const TRect& controlRect);

private:
    bool FToolBoxPopup = false;
};

// --- Toolbars and docks

VELMIRA_ENUM(TppWKVItemTransparency, uint8_t, itAuto, itEnable, itDisable)

// The floating frame of a themed window: the theme paints border, caption
// and close button (hot while the mouse rests on it), and a pure move that
// ends near the monitor's work-area edge snaps to it.
class TppWKVFloatingWindowParent : public TppWKFloatingWindowParent {
    VELMIRA_CLASS(TppWKVFloatingWindowParent, TppWKFloatingWindowParent)

public:
    using TppWKFloatingWindowParent::TppWKFloatingWindowParent;

    int32_t GetSnapDistance() const { return FSnapDistance; }
    void SetSnapDistance(int32_t value) { FSnapDistance = std::max(value, 0); }
    bool GetCloseButtonHover() const { return FCloseButtonHover; }
    // The frame as the theme sees it, limited to the parts in redrawPart.
    void GetWindowInfo(TppWKVWindowInfo& info, int32_t redrawPart);

protected:
    void Dispatch(TMessage& message) override;
    void PaintFrame(TCanvas& canvas) override;

private:
    void SetCloseButtonHover(bool value);
    void Snap(TWindowPos& pos) const;

    int32_t FSnapDistance = 0;
    bool FCloseButtonHover = false;
};

// A toolbar painted by the current theme; its colour (clNone: the theme's
// or, embedded on a form, its parent's) passes on to hosted controls.
class TppWKVToolbar : public TppWKCustomToolbar {
    VELMIRA_CLASS(TppWKVToolbar, TppWKCustomToolbar)

public:
    explicit TppWKVToolbar(TComponent* owner);
    ~TppWKVToolbar() override;

    TColor GetEffectiveColor() const { return FEffectiveColor; }
    TppWKVItemTransparency GetItemTransparency() const { return FItemTransparency; }
    void SetItemTransparency(TppWKVItemTransparency value);
    int32_t GetSnapDistance() const { return FSnapDistance; }
    void SetSnapDistance(int32_t value);
    // The view type the theme paints this toolbar as.
    int32_t ViewType() const;
    TPoint GetFloatingBorderSize() const override;
    // The docked frame as the theme sees it (asked only while docked).
    virtual void GetToolbarInfo(TppWKVToolbarInfo& info);

protected:
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void DrawDockedNCArea(TCanvas& canvas) override;
    TppWKFloatingWindowParent* CreateFloatingParent(TForm* form) override;
    void ComputeViewMargins(TppWKViewOrientation orientation, TRect& margins) override;

private:
    bool Embedded() const { return !GetFloating() && !GetDocked(); }
    // The client area's background (the dock's or the parent's shown
    // through, then the theme's), also the answer to erase-background.
    void PaintToolbarBackground(TCanvas& canvas);
    void UpdateEffectiveColor();
    // Every child is told the colour the toolbar shows, which a child
    // following its parent's colour takes.
    void UpdateChildColors();
    void ThemeChanged(uintptr_t phase);

    TColor FEffectiveColor = clBtnFace;
    TppWKVItemTransparency FItemTransparency = itAuto;
    int32_t FSnapDistance = 0;
};

class TppWKVDock : public TppWKDock {
    VELMIRA_CLASS(TppWKVDock, TppWKDock)

public:
    explicit TppWKVDock(TComponent* owner);
    ~TppWKVDock() override;

    bool GetUseParentBackground() const { return FUseParentBackground; }
    void SetUseParentBackground(bool value);
    // No background object, no colour of its own, and a theme that paints
    // docks.
    virtual bool ThemedBackground();
    bool IsBackgroundShown() override;
    void PaintBackground(TCanvas& canvas, const TRect& rect) override;

protected:
    void Dispatch(TMessage& message) override;
    void Paint() override;

private:
    // The background over the whole client area, also the answer to
    // erase-background.
    void PaintDockBackground(TCanvas& canvas);

    bool FUseParentBackground = false;
};

// What the parent shows behind rect of the control, painted on canvas (in
// the control's coordinates): the parent's answer to erase-background with
// the canvas's origin at the control's place; a dock's background or the
// parent's effective colour when it does not answer.
void PaintParentBackground(TControl* control, TCanvas& canvas, const TRect& rect);
// Asks the window for its non-client border again (a new theme may bring
// another) and keeps its client size, so that its outer size follows the
// border; then repaints it, frame and all.
void RefreshFrame(TWinControl* control);
