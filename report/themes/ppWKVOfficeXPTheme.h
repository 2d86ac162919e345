#pragma once
// The "OfficeXP" theme: flat toolbars and menus whose items get a tinted
// face and a one-pixel highlight frame when hovered, a tinted image column
// in menus, popups joined to the item that opened them and shadows drawn by
// the framework. Its colours are blends of the system colours, so it
// follows the user's colour scheme; plain system colours take their place on
// displays of fewer than 12 bits.
//
// The unit also holds what the Office-like themes share: the item states and
// their colour tables, the small glyphs, and the glyph strip "PPWKVGLYPHS"
// (close, minimise and restore marks at 0, 2 and 3) that the program
// registers as a resource of its own.

#include "platform/core/TypInfo.h"
#include "report/toolbar/ppWKVThemes.h"

#include <array>

class TCustomImageList;
class TFont;

VELMIRA_ENUM(TBtnItemState, uint8_t, bisNormal, bisDisabled, bisSelected, bisPressed, bisHot, bisDisabledHot,
             bisSelectedHot, bisPopupParent)
VELMIRA_ENUM(TMenuItemState, uint8_t, misNormal, misDisabled, misHot, misDisabledHot)
VELMIRA_ENUM(TItemPart, uint8_t, ipBody, ipText, ipFrame)
VELMIRA_ENUM(TWinFrameState, uint8_t, wfsActive, wfsInactive)
VELMIRA_ENUM(TWinFramePart, uint8_t, wfpBorder, wfpCaption, wfpCaptionText)

using TBtnItemColorArray = std::array<std::array<TColor, 3>, 8>;
using TMenuItemColorArray = std::array<std::array<TColor, 3>, 4>;
using TWinFrameColorArray = std::array<std::array<TColor, 3>, 2>;
using TPnlFrameColorArray = TWinFrameColorArray;

// --- What the Office-like themes share

// Disabled (keyboard-hovered or not), popup parent, pressed, checked
// (hovered or not), hot or normal, in that order of precedence.
TBtnItemState ButtonStateOf(const TppWKVItemInfo& itemInfo);
TMenuItemState MenuStateOf(const TppWKVItemInfo& itemInfo);
// A popup-menu item not shown toolbar-style.
bool IsMenuItem(const TppWKVItemInfo& itemInfo);
// A toolbar whose items are not transparent.
bool IsOpaqueToolbar(int32_t viewType);
bool IsHovered(const TppWKVItemInfo& itemInfo);
// ((Left + Right) div 2, (Top + Bottom) div 2).
TPoint CenterOf(const TRect& r);
// Small glyphs, one byte a row: the chevrons across and down a toolbar and
// the 8 x 7 close cross.
extern const uint8_t HorzChevronBits[5], VertChevronBits[8], CloseCrossBits[7];
// A small glyph (set bits drawn) centred in R in one colour.
void DrawMarkCentered(TCanvas& canvas, const TRect& r, int32_t width, TColor color, const uint8_t* bits,
                      int32_t height);
// A filled triangle in one colour.
void FillTriangle(TCanvas& canvas, const TPoint& a, const TPoint& b, const TPoint& c, TColor color);

// The arrow of a page-scroll button (1 up, 2 down, 3 left, 4 right) in the
// button's inside.
void PaintPageScrollArrow(TCanvas& canvas, const TRect& inner, int32_t buttonType, TColor color);
// A flat check box (kind 1) or radio button (kind 2) inside R: frame, fill
// (or the checkered pattern of clWindow and clBtnFace) and mark.
void PaintFlatFrameControl(TCanvas& canvas, const TRect& r, int32_t kind, bool checked, TColor frame, TColor fill,
                           bool dithered, TColor mark);
// Opens a popup's frame toward the item that opened it: a line in Color on
// the frame, where the parent meets the inside, over their common extent
// (widened by Widen at both ends, then a pixel in from each end).
void PaintPopupJoint(TCanvas& canvas, const TRect& inside, const TRect& parentRect, int32_t widen, TColor color);

// What the Office-like themes measure and draw alike: the metrics and
// margins, the hot image's lift, the view borders (floatingFrame: the frame
// of a floating view of that kind), the check mark, the drop-down arrow, the
// chevron, the spin arrows of an edit button's two halves, the MDI button
// glyphs (close 0, minimise 1, restore 3) and a floating window's border ring
// with its cut-corner outline.
int32_t OfficeIntegerMetric(int32_t index);
void OfficeMargins(int32_t marginID, TppWKVMargins& margins);
TPoint OfficeImageOffset(const TppWKVItemInfo& itemInfo);
TPoint OfficeViewBorder(int32_t viewType, const TPoint& floatingFrame);
// The system's frame less one, for sizable or dialog windows.
TPoint SystemFloatingFrame(bool resizable);
void PaintOfficeCheckMark(TCanvas& canvas, const TRect& r, TColor color);
void PaintOfficeDropDownArrow(TCanvas& canvas, const TRect& r, bool vertical, TColor color);
void PaintChevronGlyph(TCanvas& canvas, const TRect& r, bool vertical, TColor color);
void PaintSpinArrows(TCanvas& canvas, const TRect& upper, const TRect& lower, TColor color);
void PaintMDIGlyph(TCanvas& canvas, const TRect& r, uint32_t buttonKind, TColor color);
void PaintFloatingRing(TCanvas& canvas, const TRect& outer, const TRect& inner, TColor ring, TColor outline,
                       bool dockPanel);

// A caption on a clear brush, turned or not, in the canvas font's colour.
void PaintOfficeCaption(TCanvas& canvas, const TRect& r, const QString& caption, uint32_t format, bool rotated);
// An edit item's frame and face and its right button: framed tells whether
// the item's frame colour is set; disabledFrame frames a disabled item off
// opaque toolbars; edge frames an enabled, unframed item outside toolbars.
void PaintOfficeEditFrame(TppWKVTheme& theme, TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                          const TppWKVEditInfo& editInfo, bool framed, TColor disabledFrame, TColor edge);

// The glyph strip, shared by every theme object that holds it: the first
// holder loads it, the last frees it. Glyph 0 closes, 2 minimises, 3
// restores.
void RegisterThemeGlyphs();
void AcquireThemeGlyphs();
void ReleaseThemeGlyphs();
TCustomImageList* ThemeGlyphs();
// The font of floating and dock-panel captions.
TFont* SmallCaptionFont();

// The colours of the OfficeXP look, for each part of each state.
struct TppWKVXPColors {
    TColor MenubarColor = clBtnFace, ToolbarColor = clBtnFace, PopupColor = clWindow, DockPanelColor = clWindow,
           PopupFrameColor = clBtnText;
    TWinFrameColorArray WinFrameColors{};
    TPnlFrameColorArray PnlFrameColors{};
    TMenuItemColorArray MenuItemColors{};
    TBtnItemColorArray BtnItemColors{};
    TColor DragHandleColor = clBtnText, PopupSeparatorColor = clBtnShadow, ToolbarSeparatorColor = clBtnShadow,
           IconShadowColor = clBtnFace, StatusPanelFrameColor = clBtnShadow;
};

// Every colour of the set but clNone replaced by the nearest one the display
// shows.
void SnapXPColors(TppWKVXPColors& c);

class TppWKVOfficeXPTheme : public TppWKVTheme {
public:
    explicit TppWKVOfficeXPTheme(const QString& aName);
    ~TppWKVOfficeXPTheme() override;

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

    virtual void SetupColorCache();
    virtual TColor ItemPartColor(const TppWKVItemInfo& itemInfo, TItemPart part);
    virtual TColor ButtonPartColor(const TppWKVItemInfo& itemInfo, TItemPart part);

    // The colour cache; every reading goes through here.
    const TppWKVXPColors& Colors();

protected:
    TppWKVXPColors FColors;

    // The colours the twin theme takes from elsewhere: every plain system
    // colour the painting names goes through SystemColor.
    virtual TColor SystemColor(TColor color) { return color; }
    // Called before every reading of the cache (the twin notices a change of
    // style there).
    virtual void BeforeColorRead() {}
    // Hooks where the twin draws differently.
    virtual bool FillsImageColumn() const { return true; }
    virtual int32_t CaptionHeight() const;
    virtual void GetFloatingFrame(bool resizable, TPoint& border) const;
    virtual void PaintThemeImage(TCanvas& canvas, const TRect& r, const TppWKVItemInfo& itemInfo,
                                 TCustomImageList* imageList, int32_t imageIndex);
    virtual void PageScrollArrow(TCanvas& canvas, const TRect& inner, int32_t buttonType, TColor color);
    virtual TColor StatusBarBackground() { return clBtnFace; }

private:
    void SetupLowColorCache();
    void PaintCloseButton(TCanvas& canvas, TRect r, TBtnItemState state);
    void PaintEditButtonFace(TCanvas& canvas, const TRect& r, const TppWKVItemInfo& itemInfo, bool disabled,
                             bool hot, bool pushed);
};
