#pragma once
// The painter that gives docks, toolbars, menus, popups, dock panels,
// floating windows and the status bar the look of the platform itself:
// classic three-dimensional edges, frame controls and flat fills in the
// system colours, or, while the framework draws with visual styles, the
// parts of the platform's style classes through the theme manager's handles.
// It has no name of its own; the Aluminum theme builds on it. In the program
// the visual styles are the platform's, over the desktop's style; switched
// off, every operation takes the classic road.

#include "report/toolbar/ppWKVThemes.h"

class TppWKVDefaultTheme : public TppWKVTheme {
public:
    // Listens to the theme manager and loads the colours through
    // SetupColorCache, so that a descendant's own loading runs.
    explicit TppWKVDefaultTheme(const QString& aName);
    ~TppWKVDefaultTheme() override;

    // The four colours: toolbar face and text, dock-panel face, status bar.
    virtual void SetupColorCache();
    TColor GetToolbarColor() const { return ToolbarColor; }
    TColor GetToolbarText() const { return ToolbarText; }
    TColor GetDockPanelColor() const { return DockPanelColor; }
    TColor GetStatusBarColor() const { return StatusBarColor; }

    TPoint GetImageOffset(TCanvas& canvas, const TppWKVItemInfo& itemInfo,
                          TCustomImageList* imageList) override;
    TColor GetItemColor(const TppWKVItemInfo& itemInfo) override;
    TColor GetItemTextColor(const TppWKVItemInfo& itemInfo) override;
    TColor GetItemImageBackground(const TppWKVItemInfo& itemInfo) override;
    void GetMargins(int32_t marginID, TppWKVMargins& margins) override;
    int32_t GetPopupShadowType() override;
    void GetViewBorder(int32_t viewType, TPoint& border) override;
    TColor GetViewColor(int32_t viewType) override;
    void GetViewMargins(int32_t viewType, TppWKVMargins& margins) override;
    void PaintBackgnd(TCanvas& canvas, const TRect& aDockRect, const TRect& aRect, const TRect& aClipRect,
                      TColor aColor, bool transparent, int32_t aViewType) override;
    void PaintButton(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintCaption(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo,
                      const QString& aCaption, uint32_t aFormat, bool rotated) override;
    void PaintCheckMark(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintChevron(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintEditFrame(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                        const TppWKVEditInfo& editInfo) override;
    void PaintEditButton(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                         TppWKVEditBtnInfo& buttonInfo) override;
    // The style's rebar background; classic docks keep the control's own.
    void PaintDock(TCanvas& canvas, const TRect& clientRect, const TRect& dockRect,
                   int32_t dockPosition) override;
    void PaintDockPanelNCArea(TCanvas& canvas, TRect& r, const TppWKVDockPanelInfo& dockPanelInfo) override;
    void PaintDropDownArrow(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintFloatingBorder(TCanvas& canvas, const TRect& aRect,
                             const TppWKVWindowInfo& windowInfo) override;
    void PaintFrame(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintImage(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo,
                    TCustomImageList* imageList, int32_t imageIndex) override;
    void PaintMDIButton(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo,
                        uint32_t buttonKind) override;
    void PaintMenuItem(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo) override;
    void PaintMenuItemFrame(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintPageScrollButton(TCanvas& canvas, const TRect& aRect, int32_t buttonType, bool hot) override;
    void PaintPopupNCArea(TCanvas& canvas, TRect& r, const TppWKVPopupInfo& popupInfo) override;
    void PaintSeparator(TCanvas& canvas, TRect& aRect, TppWKVItemInfo& itemInfo, bool horizontal,
                        bool lineSeparator) override;
    void PaintToolbarNCArea(TCanvas& canvas, TRect& r, const TppWKVToolbarInfo& windowInfo) override;
    void PaintFrameControl(TCanvas& canvas, TRect& r, int32_t kind, int32_t state, void* params) override;
    void PaintStatusBar(TCanvas& canvas, TRect& r, int32_t part) override;
    int32_t GetIntegerMetrics(int32_t index) override;
    bool GetBooleanMetrics(int32_t index) override;

    // Phase 2 of a system change reloads the colours.
    void WKVMessage(TMessage& message) override;

    // The chevron glyph of a toolbar in its band, in one colour.
    static void PaintChevronBits(TCanvas& canvas, const TRect& aRect, bool vertical, int32_t dx, int32_t dy,
                                 TColor color);

protected:
    TColor ToolbarColor = clBtnFace;
    TColor ToolbarText = clBtnText;
    TColor DockPanelColor = clWindow;
    TColor StatusBarColor = clBtnFace;

private:
    void PaintClassicEditButton(TCanvas& canvas, TRect r, bool opaque, bool pushed, bool hot);
    // The visual-style face of a toolbar button or menu image cell.
    void PaintStyledButton(IppWKVVisualStyles& styles, TCanvas& canvas, const TRect& aRect,
                           const TppWKVItemInfo& itemInfo);
    void PaintStyledFloatingBorder(IppWKVVisualStyles& styles, TCanvas& canvas, const TRect& aRect,
                                   const TppWKVWindowInfo& info);
    // A docked toolbar's grip within its drag-handle strip, in visual style.
    void PaintStyledGrip(IppWKVVisualStyles& styles, TCanvas& canvas, const TRect& r, int32_t stripSize,
                         bool horizontal, bool closeShown);
    // The face of a toolbar's or dock panel's close button (styles null:
    // classic); the shift of the cross, 1 when pressed.
    int32_t PaintCloseButtonFace(IppWKVVisualStyles* styles, TCanvas& canvas, const TRect& button,
                                 int32_t closeButtonState);
};

// Enabled and hovered, or disabled and hovered by the keyboard.
bool IsHotItem(const TppWKVItemInfo& itemInfo);
