#pragma once
// The "Aluminum" theme: brushed-metal docks, toolbars, status bar and
// floating windows in light greys, soft rounded button frames whose corner
// pixels blend into what lies below, and highlights derived from the system
// highlight colour. It builds on the platform-look painter for its metrics,
// margins, low-colour backgrounds and the frame controls it does not draw.

#include "report/themes/ppWKVDefaultTheme.h"
#include "report/themes/ppWKVOfficeXPTheme.h"

#include <memory>

// The colours of the Aluminum look. A part colour of clNone is not painted.
struct TppWKVAluminumColors {
    TColor DockColor = clBtnFace, MenuBarColor = clBtnFace, ToolbarColor = clBtnFace,
           StatusbarColor = clBtnFace, PopupColor = clWindow, DockPanelColor = clWindow,
           PopupFrameColor = clBtnShadow;
    TWinFrameColorArray WinFrameColors{};
    TPnlFrameColorArray PnlFrameColors{};
    TMenuItemColorArray MenuItemColors{};
    TBtnItemColorArray BtnItemColors{};
    TColor SeparatorColor = clBtnShadow;
    // The strength of the brushed metal.
    int32_t DefaultRoughness = 12;
};

// --- The unit's drawing routines (corner radii 0 to 3 pixels)

// A frame whose corners, by their radii, are blended into what is there.
void RoundFrame(TCanvas& canvas, const TRect& r, int32_t tl, int32_t tr, int32_t br, int32_t bl,
                TColor color);
// The rectangle less its corners, filled.
void RoundFill(TCanvas& canvas, const TRect& r, int32_t tl, int32_t tr, int32_t br, int32_t bl, TColor color);
// A raised or sunken rounded frame (radii 1 or 2), light at the top and
// left; its corners mixed with the background, or blended into what is there
// when the background is clNone.
void RoundFrame3D(TCanvas& canvas, const TRect& r, int32_t tl, int32_t tr, int32_t br, int32_t bl,
                  TColor background, TColor dark, TColor light);
// Embossed dots in whole 4-pixel cells, centred in R shrunk by Inset.
void DrawMetalGripDots(TCanvas& canvas, const TRect& r, TColor color, int32_t inset);
// A third from Color + 24 to Color, the rest on to Color - 8.
void MetalCaptionGradient(TCanvas& canvas, const TRect& r, TColor color, bool vertical);
// The close cross, embossed.
void DrawEmbossedCross(TCanvas& canvas, const TRect& r, TColor color, bool active);

struct TAluminumMetalTiles;

class TppWKVAluminumTheme : public TppWKVDefaultTheme {
public:
    explicit TppWKVAluminumTheme(const QString& aName);
    ~TppWKVAluminumTheme() override;

    void SetupColorCache() override;
    const TppWKVAluminumColors& Colors() const { return FColors; }
    // part: body, text or frame of the item's button state.
    TColor ButtonPartColor(const TppWKVItemInfo& itemInfo, TItemPart part);
    // The menu state's colours for a menu item, else the button's.
    TColor ItemPartColor(const TppWKVItemInfo& itemInfo, TItemPart part);

    TPoint GetImageOffset(TCanvas& canvas, const TppWKVItemInfo& itemInfo,
                          TCustomImageList* imageList) override;
    TColor GetItemColor(const TppWKVItemInfo& itemInfo) override;
    TColor GetItemTextColor(const TppWKVItemInfo& itemInfo) override;
    TColor GetItemImageBackground(const TppWKVItemInfo& itemInfo) override;
    void GetMargins(int32_t marginID, TppWKVMargins& margins) override;
    int32_t GetPopupShadowType() override;
    void GetViewBorder(int32_t viewType, TPoint& border) override;
    TColor GetViewColor(int32_t viewType) override;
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

private:
    // A close button of a docked toolbar or dock panel in a button state.
    void PaintCloseButton(TCanvas& canvas, const TRect& r, TBtnItemState state, int32_t radius);
    // The face of an edit button's drop-down part or spin half.
    void PaintEditButtonFace(TCanvas& canvas, const TRect& r, const TppWKVItemInfo& itemInfo, TColor frame,
                             bool topCorner);
    // Brushed metal over Rect, aligned to Origin (the top left pixel of the
    // device when null): composed once per size, alignment, strength and
    // colour, then copied whole, as filling row by row takes hundreds of
    // blits per repaint.
    void FillMetal(TCanvas& canvas, const TPoint* origin, const TRect& rect, int32_t strength, TColor color);

    TppWKVAluminumColors FColors;
    std::unique_ptr<TAluminumMetalTiles> FMetalTiles;
};
