#pragma once
// Colour arithmetic, small drawing routines, banded gradients and the
// geometry of popup drop shadows, from which the theme painters and the
// themed controls draw. Nothing here knows about items or themes: colours
// are platform colour values (a system colour is resolved first, clNone
// paints nothing) and rectangles are in the canvas's coordinates.
//
// Broken contracts (a mix weight of 256, a shading mode above 2) raise
// EAssertionFailed.

#include "platform/core/TypInfo.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/LayeredWindow.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// --- Colour arithmetic (per channel, each result clamped to 0..255)

// (C1 x W + C2 x (255 - W)) div 256, W below 256.
TColor WeightedColorMix(TColor c1, TColor c2, int32_t w);
// Parts of 100 for W below 100, else parts of 1000 (so W = 100 is 10 %),
// rounded.
TColor BlendColorsPercent(TColor c1, TColor c2, int32_t w);
TColor OffsetColor(TColor c, int32_t d);
// The nearest colour the display shows, as RGB: our surfaces hold 32 bits,
// so every colour shows as it is.
TColor NearestColor(TColor c);
// The mix and the offset above, then the nearest colour the display shows.
TColor NearestWeightedColorMix(TColor c1, TColor c2, int32_t w);
TColor NearestOffsetColor(TColor c, int32_t d);
// (76 R + 150 G + 30 B) div 256.
int32_t ColorLuminance(TColor c);
bool LuminanceBelow(TColor c, int32_t threshold);
// Moves C, when it is within Threshold of the background in a weighted
// colour space, to exactly that distance: toward black or white, whichever
// side has room.
void EnsureColorContrast(TColor& c, TColor background, int32_t threshold);
// Hue (a fraction of a full turn), saturation and lightness, all 0..1.
void ColorToHSL(TColor c, double& h, double& s, double& l);
TColor HSLToColor(double h, double s, double l);
TColor SwapRedBlue(TColor c);

// --- Drawing (pen and brush of the canvas are left as they were)

// Alpha 0 leaves the pixel, 255 sets it; between, from 128 on the weight
// is Alpha + 1 so that it reaches 256.
void BlendPixel(TCanvas& canvas, int32_t x, int32_t y, TColor color, int32_t alpha);
// A 1-pixel solid pen of the colour; clNone draws nothing.
TPenData CreateColorPen(TColor color);
// A solid brush of the colour; clNone is hollow.
TBrushData CreateColorBrush(TColor color);
bool FillRectColor(TCanvas& canvas, const TRect& rect, TColor color);
// With shrink the rectangle loses 1 on every side, painted or not.
bool FrameRectColor(TCanvas& canvas, TRect& rect, TColor color, bool shrink);
// The end point is not painted.
void DrawLineColor(TCanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor color);
bool PolylineColor(TCanvas& canvas, const std::vector<TPoint>& points, TColor color);
void PolygonColor(TCanvas& canvas, const std::vector<TPoint>& points, TColor outlineColor, TColor fillColor);
// Right and bottom move in by 1; top-left lines in the first colour,
// bottom-right lines in the second; then with adjust left and top move in
// by 1, else right and bottom by 1 more.
void FrameRect3D(TCanvas& canvas, TRect& rect, TColor topLeftColor, TColor bottomRightColor, bool adjust);
// Direction 0 left to right, 1 top to bottom; one solid band per pixel row
// or column, only inside the clip box.
void FillGradientRect(TCanvas& canvas, const TRect& rect, TColor startColor, int32_t direction, TColor endColor);
// The colours of a banded gradient of N entries (from a small cache of
// recent ramps); N = 1 is the colour halfway.
const std::vector<TColor>& GradientRamp(int32_t n, TColor startColor, TColor endColor);
// The 8 x 8 checkerboard of two colours as a brush (the first colour where
// x + y is even, counted from the brush origin), and a fill with it.
TBrushData CreateDitherBrush(TColor color1, TColor color2);
void FillRectDithered(TCanvas& canvas, const TRect& rect, TColor color1, TColor color2);
// Brushed metal: each pixel row a streaked strip of the colour, lighter and
// darker by up to Strength / 256 of 255 and never above 239 per channel.
// Rows and streaks run from origin (none: (0, 0)), so that neighbouring
// fills with one origin join up.
void FillBrushedMetal(TCanvas& canvas, const TPoint* origin, const TRect& rect, int32_t strength, TColor color);
// Forgets the coloured strips (on every refresh of the theme manager).
void ClearBrushedMetalCache();

// --- Image effects: image Index of the list drawn into the top-left of
// Rect (at most the image's size); the image's pixels are those the list's
// drawing changes.

class TCustomImageList;

// Dark: near-white pixels turn black, near-black ones white, and all are
// lightened by 32, for images on dark backgrounds.
void DrawImageForBackground(TCanvas& canvas, const TRect& rect, TCustomImageList* list, bool dark, int32_t index);
void DrawImageTranslucent(TCanvas& canvas, const TRect& rect, TCustomImageList* list, int32_t alpha, int32_t index);
void DrawImageFaded(TCanvas& canvas, const TRect& rect, TCustomImageList* list, int32_t alpha, TColor tint,
                    int32_t index);
// A disabled look: the background darkened in the image's shape (modes 0
// to 2, lighter with each).
void DrawImageShaded(TCanvas& canvas, const TRect& rect, TCustomImageList* list, int32_t mode, int32_t index);
// The image's dark pixels in one colour.
void DrawImageMonochrome(TCanvas& canvas, const TRect& rect, TCustomImageList* list, TColor color, int32_t index);
// Every image pixel in one colour.
void DrawImageSilhouette(TCanvas& canvas, const TRect& rect, TCustomImageList* list, TColor color, int32_t index);
// The image's pixels that are not white, in one colour, at (x, y).
void DrawGlyphColored(TCanvas& canvas, int32_t x, int32_t y, TColor color, int32_t index, TCustomImageList* list);
void DrawGlyphColoredCentered(TCanvas& canvas, const TRect& rect, TCustomImageList* list, TColor color,
                              int32_t index);
// An 8 x 8 one-bit pattern (a byte a row, the leftmost pixel in the high
// bit, 0 for a painted pixel): width x height of it centred in the colour.
void DrawBitsGlyphCentered(TCanvas& canvas, const TRect& rect, int32_t width, TColor color, const uint8_t* bits,
                           int32_t height);

// --- Drop shadows

VELMIRA_ENUM(TShadowEdge, uint8_t, seTopLeft, seBottomRight)
using TShadowEdges = TSet<TShadowEdge, 8>;

// One strip of a drop shadow: a vertical strip at the right of a window or
// a horizontal one below it; its faded ends are corners.
struct TShadowStrip {
    TRect Bounds;
    TShadowEdges Edges;
    bool Vertical = false;
};

// The strips V1, H1, V2, H2, V3, H3 of the shadow of a popup (popupRect)
// hanging from a parent item (parentRect, may be empty), both on screen,
// for a shadow S pixels deep; absent strips are empty.
std::array<std::optional<TShadowStrip>, 6> ShadowStripsFor(const TRect& parentRect, const TRect& popupRect,
                                                          int32_t size);
// The strip's alpha values, row by row (black pixels of that opacity).
std::vector<uint8_t> ShadowAlphaPattern(const TShadowStrip& strip);

// One strip of a shadow on screen: a borderless window the mouse passes
// through, shown right behind its popup. Where a compositing manager blends
// windows the strip is black fading out by its alpha pattern (a layered
// window); elsewhere it is flat in the button-shadow colour.
class TShadow : public TLayeredWindow {
    VELMIRA_CLASS(TShadow, TLayeredWindow)

public:
    // Opacity scales every alpha of the pattern; a low-colour display
    // always gets the flat strip.
    TShadow(const TShadowStrip& strip, uint8_t opacity, bool loColor);

    const TShadowStrip& Strip() const { return FStrip; }
    // Shows the strip without activating it, then puts the popup over it.
    void Show(TWinControl* popup);

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;

private:
    // The strip's alpha pattern, into its layered window.
    void Render();

    TShadowStrip FStrip;
    uint8_t FOpacity;
    bool FLoColor;
};

// The shadow of a popup (popupRect) hanging from its parent item
// (parentRect, may be empty), both on screen; strips that cannot blend
// (no compositing manager, or loColor) are half as deep.
class TShadows {
public:
    TShadows(const TRect& parentRect, const TRect& popupRect, int32_t size, uint8_t opacity, bool loColor);

    void Show(TWinControl* popup);
    // The strips made, in the order V1, H1, V2, H2, V3, H3.
    std::vector<const TShadow*> Strips() const;

private:
    std::vector<std::unique_ptr<TShadow>> FStrips;
};

// --- The platform's visual-style library, bound on demand

using TppWKVThemeHandle = uintptr_t;
// Properties the painters ask for, and the size kind of a part's true size.
constexpr int32_t TMT_CAPTIONMARGINS = 3603, TMT_FILLCOLOR = 3802, TMT_TEXTCOLOR = 3803;
constexpr int32_t TS_TRUE = 1;

// The calls of a visual-style library the painters make. Part, state and
// property numbers are the library's own, per class. A query answers
// whether it succeeded; a failed one leaves its out-value alone.
class IppWKVVisualStyles {
public:
    virtual ~IppWKVVisualStyles() = default;
    virtual bool IsAppThemed() = 0;
    virtual bool IsThemeActive() = 0;
    // 0 when the library has no style for the class.
    virtual TppWKVThemeHandle OpenThemeData(uintptr_t window, const QString& classList) = 0;
    virtual void CloseThemeData(TppWKVThemeHandle theme) = 0;
    virtual void DrawThemeBackground(TppWKVThemeHandle theme, TCanvas& canvas, int32_t part, int32_t state,
                                     const TRect& rect) = 0;
    virtual bool GetThemeColor(TppWKVThemeHandle theme, int32_t part, int32_t state, int32_t property,
                               TColor& color) = 0;
    virtual bool GetThemePartSize(TppWKVThemeHandle theme, int32_t part, int32_t state, int32_t sizeKind,
                                  TSize& size) = 0;
    // The margins as left width, top height, right width, bottom height.
    virtual bool GetThemeMargins(TppWKVThemeHandle theme, int32_t part, int32_t state, int32_t property,
                                 TRect& margins) = 0;
    virtual bool GetThemeBackgroundContentRect(TppWKVThemeHandle theme, int32_t part, int32_t state,
                                               const TRect& bounding, TRect& content) = 0;
    // The pixels the part covers when drawn over the rectangle.
    virtual bool GetThemeBackgroundRegion(TppWKVThemeHandle theme, int32_t part, int32_t state, const TRect& rect,
                                          TRegion& region) = 0;
    // The current style's file name, colour name and size name.
    virtual bool GetCurrentThemeName(QString& fileName, QString& colorName, QString& sizeName) = 0;
};

// Where BindVisualStyles finds the library: the program gives the
// platform's (ppWKVPlatformStyles.h); without a loader none is found and
// every painter keeps to its classic road. Tests put in a loader that
// answers a fake; an empty loader means none.
using TppWKVVisualStylesLoader = std::function<std::shared_ptr<IppWKVVisualStyles>()>;
void SetVisualStylesLoader(TppWKVVisualStylesLoader loader);
// Loads the library unless it is loaded; whether it is.
bool BindVisualStyles();
void UnbindVisualStyles();
// Loaded, and the application is themed with a style active.
bool VisualStylesUsable();
// The loaded library, or null.
IppWKVVisualStyles* BoundVisualStyles();
