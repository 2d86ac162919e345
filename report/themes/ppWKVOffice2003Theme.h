#pragma once
// The "Office2003" theme: soft two-colour gradients on toolbars and menu
// margins, rounded toolbar borders, dotted drag handles and flat orange
// highlights, drawn from a colour cache that follows the colour scheme in
// force (Blue, Metallic, Green, or the system colours when the platform's
// visual style is none of them or not in use). The scheme the user picks (Blue, Metallic, Green
// or Adaptive) is kept in the settings under "ThemeInfo",
// "Office2003UserScheme"; the scheme submenu lets the user change it.

#include "report/themes/ppWKVOfficeXPTheme.h"
#include "report/toolbar/ppToolbarWKV.h"

#include <functional>
#include <initializer_list>

VELMIRA_ENUM(TOffice2003Scheme, uint8_t, osBlue, osMetallic, osGreen, osUnknown)
VELMIRA_ENUM(TOffice2003UserScheme, uint8_t, usBlue, usMetallic, usGreen, usAdaptive)

// The scheme the colour name of the visual style in use names
// ("NormalColor" Blue, "Metallic", "HomeStead" Green, in any case);
// osUnknown for any other name, a failed question, or no visual styles.
TOffice2003Scheme DetectOffice2003Scheme();

// The user's choice and the scheme in force, one for the process.
class TppOffice2003Scheme {
public:
    // Reads the stored choice and works out the scheme in force; writes
    // nothing.
    TppOffice2003Scheme();

    TOffice2003Scheme GetColorScheme() const { return FColorScheme; }
    TOffice2003UserScheme GetUserScheme() const { return FUserScheme; }
    void SetUserScheme(TOffice2003UserScheme value);

    // DetectOffice2003Scheme.
    static TOffice2003Scheme DetectColorScheme();
    // A stored value outside 0..3, or no number, counts as Adaptive.
    void LoadUserScheme();
    // A settings file that cannot be written leaves the choice in force for
    // the run only.
    void SaveUserScheme();
    // The scheme in force follows the choice (Adaptive: the detected one);
    // a change is stored and re-colours the current theme when it is an
    // Office 2003 one.
    void UpdateColorScheme();

private:
    TOffice2003Scheme EffectiveColorScheme() const;

    TOffice2003Scheme FColorScheme = osBlue;
    TOffice2003UserScheme FUserScheme = usAdaptive;
};

TppOffice2003Scheme& Office2003SchemeInstance();

// The colour cache of the Office 2003 look.
struct TppWKV2003Colors {
    TColor DockColor = clBtnFace, ToolbarColor1 = clBtnFace, ToolbarColor2 = clBtnFace,
           ToolbarFrameColor1 = clBtnShadow, ToolbarFrameColor2 = clBtnShadow, SeparatorColor1 = clBtnShadow,
           SeparatorColor2 = clBtnHighlight, DragHandleColor1 = clBtnText, DragHandleColor2 = clBtnHighlight,
           EmbeddedColor = clBtnFace, EmbeddedFrameColor = clBtnShadow, EmbeddedDisabledColor = clBtnFace,
           PopupColor = clWindow, PopupFrameColor = clBtnText, DockPanelColor = clWindow;
    std::array<TColor, 3> WinFrameColors{};
    TMenuItemColorArray MenuItemColors{};
    // Per state: text, frame.
    std::array<std::array<TColor, 2>, 8> BtnItemColors{};
    // Per state: gradient start, end.
    std::array<std::array<TColor, 2>, 8> BtnBodyColors{};
    TColor StatusPanelFrameColor = clBtnShadow, MDIAreaColor = clBtnShadow;
    // Of 40: how far the first half of a toolbar gradient goes.
    int32_t GradientFactor = 0;
};

// The Office 2003 painting over its colour cache. The Office 2003 theme and
// the Office 2007 family each fill the cache from their own schemes and
// differ from one another only in the few places below that they override.
class TppWKVOffice2003Look : public TppWKVTheme {
public:
    explicit TppWKVOffice2003Look(const QString& aName);
    ~TppWKVOffice2003Look() override;

    const TppWKV2003Colors& Colors() const { return FColors; }
    TColor GetMDIAreaColor() const { return FColors.MDIAreaColor; }

    virtual void SetupColorCache() = 0;
    // part: 0 body (sub 0 its start, 1 its end), 1 text, 2 frame.
    TColor ButtonPartColor(const TppWKVItemInfo& itemInfo, TItemPart part, int32_t sub = 0);
    TColor ItemPartColor(const TppWKVItemInfo& itemInfo, TItemPart part);
    // Rows top to bottom from C1 to C2; nothing under two rows.
    static void FillVerticalGradient(TCanvas& canvas, const TRect& r, TColor c1, TColor c2);
    // Two straight pieces meeting halfway at Mid, the first going Factor/40
    // of the way; columns when horizontal.
    static void FillToolbarGradient(TCanvas& canvas, const TRect& r, TColor c1, TColor c2, bool horizontal,
                                    int32_t factor);

    TPoint GetImageOffset(TCanvas& canvas, const TppWKVItemInfo& itemInfo, TCustomImageList* imageList) override;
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
    void PaintCaption(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo, const QString& aCaption,
                      uint32_t aFormat, bool rotated) override;
    void PaintCheckMark(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintChevron(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintEditFrame(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                        const TppWKVEditInfo& editInfo) override;
    void PaintEditButton(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                         TppWKVEditBtnInfo& buttonInfo) override;
    void PaintDock(TCanvas& canvas, const TRect& clientRect, const TRect& dockRect, int32_t dockPosition) override;
    void PaintDockPanelNCArea(TCanvas& canvas, TRect& r, const TppWKVDockPanelInfo& dockPanelInfo) override;
    void PaintDropDownArrow(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintFloatingBorder(TCanvas& canvas, const TRect& aRect, const TppWKVWindowInfo& windowInfo) override;
    void PaintFrame(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintImage(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo, TCustomImageList* imageList,
                    int32_t imageIndex) override;
    void PaintMDIButton(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo, uint32_t buttonKind) override;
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

    // Phase 2 of a system change rebuilds the colours.
    void WKVMessage(TMessage& message) override;

protected:
    // The low-colour set on a display of fewer than 12 bits; otherwise a
    // scheme's row of 28 entries, or the system blends without one, with
    // every colour snapped to what the display shows.
    void LoadColorCache(const TColor* table, int32_t gradientFactor);
    // Rebuilds the colours and, when a theme is in use, has every themed
    // control measure and paint again.
    void ColorSchemeChanged();
    // The image margin of menu items and menu separators.
    virtual void FillMarginStrip(TCanvas& canvas, const TRect& strip);
    // Behind a docked toolbar's drag handle.
    virtual void FillDragHandleBackground(TCanvas& canvas, const TRect& r, bool horizontal);
    // A dock panel's caption band.
    virtual void FillCaptionBand(TCanvas& canvas, const TRect& band);
    // The check box in a menu item's image cell.
    virtual void PaintCheckedBox(TCanvas& canvas, const TRect& cell, const TppWKVItemInfo& itemInfo);
    // A toolbar separator: a line over 60 % of the item, and its highlight.
    void PaintShortSeparator(TCanvas& canvas, const TRect& aRect, bool horizontal);

    TppWKV2003Colors FColors;

private:
    // A straight run from C1 to C2 in columns (left to right) or rows (top
    // to bottom); nothing under two bands.
    static void FillLinearGradient(TCanvas& canvas, const TRect& r, TColor c1, TColor c2, bool columns);
    void SetupSchemeColors(const TColor* table);
    void SetupSystemColors();
    void SetupLowColors();
    void PaintGlyphButton(TCanvas& canvas, TRect r, int32_t state, const uint8_t* bits);
    void PaintEditButtonFace(TCanvas& canvas, const TRect& r, const TppWKVItemInfo& itemInfo, bool pushed, bool hot,
                             const TRect& idleFrame);
    void PaintRoundedBorder(TCanvas& canvas, const TRect& r, bool horizontal);
    void PaintDragHandle(TCanvas& canvas, const TRect& r, const TppWKVToolbarInfo& info);
};

class TppWKVOffice2003ThemeBase : public TppWKVOffice2003Look {
public:
    using TppWKVOffice2003Look::TppWKVOffice2003Look;

    TOffice2003Scheme GetColorScheme() const { return FColorScheme; }
    // Rebuilds the colours and, when a theme is in use, has every themed
    // control measure and paint again.
    void SetColorScheme(TOffice2003Scheme value);

    static std::unique_ptr<TppWKCustomItem> GetSubMenu();

protected:
    TOffice2003Scheme FColorScheme = osBlue;
};

class TppWKVOffice2003Theme : public TppWKVOffice2003ThemeBase {
public:
    explicit TppWKVOffice2003Theme(const QString& aName);

    void SetupColorCache() override;
};

// What the scheme submenus share: an item per scheme (auto-checked, group
// 10, checked when its tag is the current scheme), the current one checked
// again when the menu opens, and a choice that hands the chosen tag (3,
// Adaptive, for anything outside 0..3) on and then clicks the parent.
TppWKVItem* AddSchemeItem(TppSubMenuItem& menu, const QString& caption, int32_t tag, int32_t current,
                          std::function<void(TObject*)> onClick);
void CheckSchemeItem(std::initializer_list<TppWKVItem*> items, int32_t current);
void ChooseSchemeItem(TObject* sender, const std::function<void(int32_t)>& setUserScheme);

// The scheme submenu: Blue, Metallic, Green and Adaptive, the current one
// checked; choosing one makes it the user's scheme.
class TppWKVOffice2003Menu : public TppSubMenuItem {
    VELMIRA_CLASS(TppWKVOffice2003Menu, TppSubMenuItem)

public:
    using TppSubMenuItem::TppSubMenuItem;

    TppWKVItem* GetBlue() const { return FBlue; }
    TppWKVItem* GetMetallic() const { return FMetallic; }
    TppWKVItem* GetGreen() const { return FGreen; }
    TppWKVItem* GetAdaptive() const { return FAdaptive; }

    void CreateItems() override;
    void LanguageChanged() override;
    // Checks the current scheme's item; no OnPopup.
    void DoPopup(TppWKCustomItem* sender, bool fromLink) override;

private:
    void SchemeItemClick(TObject* sender);

    TppWKVItem* FBlue = nullptr;
    TppWKVItem* FMetallic = nullptr;
    TppWKVItem* FGreen = nullptr;
    TppWKVItem* FAdaptive = nullptr;
};
