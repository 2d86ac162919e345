/*
 * Declares a toolbar and menu theme that plugs into the toolkit by overriding the colour, metric
 * and paint calls of TppWKVTheme. Two sets of colours stand behind it: FColors, kept in each theme
 * object, and one TppWhidbeyGradientColors, read through a free function. Both depend on the
 * system colours, so they have to be set up before they are read and again once the system colours
 * change, which WKVMessage takes care of. The toolkit calls the public overrides, and the private
 * methods draw smaller parts for them.
 */
#pragma once
// The "Whidbey" theme: every colour is derived from the system colours, with
// no schemes. Docks, menu bars and toolbar borders are shaded with linear
// gradients between two system-derived colours, items get flat fills with a
// one-pixel frame, and drag handles carry small embossed dot clusters.

#include "report/themes/ppWKVOfficeXPTheme.h"

// Recomputed by every colour set-up of the theme, shared by the unit.
struct TppWhidbeyGradientColors {
    // The darker of clBtnFace and clWindow and the lighter one.
    TColor GradientColor1 = clBtnFace, GradientColor2 = clWindow;
    // These start as system colour numbers, not RGB values; they need ColorToRGB before their red,
    // green and blue parts are taken, as the gradient code does for the colours it gets.
    TColor GripBaseColor = clBtnFace, GripShadowColor = clBtnShadow, GripHighlightColor = clBtnHighlight;
    TColor ToolbarShadowColor = clBtnShadow;
};
// Read-only for callers. Copying the struct freezes the colours as they were, while calling again
// gives the present ones.
const TppWhidbeyGradientColors& WhidbeyGradientColors();

class TppWKVWhidbeyTheme : public TppWKVTheme {
public:
    explicit TppWKVWhidbeyTheme(const QString& aName);
    ~TppWKVWhidbeyTheme() override;

    void SetupColorCache();
    // Refers to the member itself, so it must not outlive the theme, and its values change under
    // the holder when the colours are rebuilt.
    const TppWKVXPColors& Colors() const { return FColors; }
    TColor ButtonPartColor(const TppWKVItemInfo& itemInfo, TItemPart part);
    TColor ItemPartColor(const TppWKVItemInfo& itemInfo, TItemPart part);

    TPoint GetImageOffset(TCanvas& canvas, const TppWKVItemInfo& itemInfo, TCustomImageList* imageList) override;
    TColor GetItemColor(const TppWKVItemInfo& itemInfo) override;
    TColor GetItemTextColor(const TppWKVItemInfo& itemInfo) override;
    TColor GetItemImageBackground(const TppWKVItemInfo& itemInfo) override;
    // The result goes into margins, which the caller supplies; GetViewMargins and GetViewBorder
    // hand theirs back the same way.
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
    // aRect can be modified by the call, so a caller that needs the rectangle afterwards should
    // keep its own copy. The same holds wherever a paint method takes a plain TRect&.
    void PaintCheckMark(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintChevron(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    // itemInfo is a non-const reference here, as in PaintEditButton, PaintMenuItem and
    // PaintSeparator, so the caller's record may be altered by the call.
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

private:
    // Takes the rectangle by value, so it can be shrunk or moved here without disturbing the
    // caller's.
    void PaintCloseButton(TCanvas& canvas, TRect r, TBtnItemState state);
    void PaintDragHandle(TCanvas& canvas, const TRect& r, const TppWKVToolbarInfo& info);
    // A spin half or the drop-down part of an edit button.
    void PaintEditButtonPart(TCanvas& canvas, const TRect& r, TppWKVItemInfo& itemInfo, bool active,
                             bool disabled, TColor frame);

    TppWKVXPColors FColors;
};
