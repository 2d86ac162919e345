#pragma once
// One vocabulary of frames and colours for every enhanced control: colour
// arithmetic on a 0..240 hue/saturation/lightness scale, the desktop's colour
// scheme, colours filtered through the active visual style, and painters for
// side lines, bevels, 3-D and push-button borders, the frame styles, panel
// borders and the arrow and close glyphs. Every painter draws on the canvas
// it is given and answers, in its out rect, what is left inside what it drew.

#include "controls/KvGrafx.h"
#include "platform/core/Classes.h"
#include "platform/core/TypInfo.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Themes.h"

#include <QString>

#include <cstdint>
#include <memory>

#include "platform/ui/Controls.h"

VELMIRA_ENUM(TFrameStyleEx, uint8_t, fsNone, fsFlat, fsGroove, fsBump, fsLowered, fsButtonDown, fsRaised,
             fsButtonUp, fsStatus, fsPopup, fsFlatBold, fsFlatRounded)
// The styles up to fsFlatBold; fsFlatRounded is the panels' own.
using TFrameStyle = TFrameStyleEx;
constexpr TFrameStyle fsLastFrameStyle = fsFlatBold;
VELMIRA_ENUM(TSide, uint8_t, sdLeft, sdTop, sdRight, sdBottom)
using TSides = TSet<TSide, 8>;
inline const TSides AllSides{sdLeft, sdTop, sdRight, sdBottom};
VELMIRA_ENUM(TFramingPreference, uint8_t, fpCustomFraming, fpXPThemes)
VELMIRA_ENUM(TAlignmentVertical, uint8_t, avTop, avCenter, avBottom)
VELMIRA_ENUM(TTextStyle, uint8_t, tsNormal, tsRaised, tsRecessed, tsShadow)
VELMIRA_ENUM(TBlinkState, uint8_t, bsOn, bsOff)
VELMIRA_ENUM(TOrientation, uint8_t, orHorizontal, orVertical)
VELMIRA_ENUM(TKvHotTrackColorType, uint8_t, htctComplement, htctActual)
VELMIRA_ENUM(TKvGradientColorStyle, uint8_t, gcsSystem, gcsMSOffice, gcsCustom)
VELMIRA_ENUM(TKvVisualStyle, uint8_t, vsClassic, vsWinXP, vsGradient)

// --- Process-wide values, set at start: the screen has no palette limit,
// and the desktop scheme is the normal (blue) one, as nothing is read from a
// registry here.
extern const bool FullColorScreen;
extern uint8_t XPColorScheme;

// --- Colours (amounts are on the 0..240 lightness scale)
struct THslValues {
    uint8_t H = 0;
    uint8_t S = 0;
    uint8_t L = 0;
};
THslValues ColorToHslValues(TColor color);
uint8_t HueOfColor(TColor color);
TColor HslValuesToColor(uint8_t h, uint8_t s, uint8_t l);
TColor DarkerColor(TColor color, uint8_t amount);
// Lightness is capped at 255, past the scale's 240: those come out white.
TColor LighterColor(TColor color, uint8_t amount);
// Darker for a negative amount, lighter for a positive one, the colour
// itself for 0.
TColor AdjustedColor(TColor color, int32_t amount);
// a weighted by weight / 255, b by the rest.
TColor MixColors(TColor a, TColor b, uint8_t weight);
TColor XorColors(TColor a, TColor b);
// Near in hue (< 20) and lightness (< 60), whatever the saturation.
bool ColorsAlike(TColor a, TColor b);
TColor OppositeHueColor(TColor color, uint8_t lightness);

// --- The desktop colour scheme (0 normal, 1 "HOMESTEAD", 2 "METALLIC").
// Registry reads find nothing here: always 0.
uint8_t ReadXPColorScheme();
struct TGradientColors {
    TColor Start;
    TColor Stop;
};
struct TBarColors {
    TColor First;
    TColor Second;
    TColor Third;
};
TGradientColors SchemeGradientColors(TKvGradientColorStyle style);
TColor SchemeFrameColor(TKvGradientColorStyle style);
TBarColors SchemeBarColors(TKvGradientColorStyle style);
bool ScreenHasFullColor();

// --- Colours through the active visual style (Themes.h)
bool UsingSystemStyle();
TColor StyledSystemColor(TColor color);
TColor StyledElementColor(TStyleColor color);
TColor StyledFontColor(TStyleFont font);

// --- Painters
void PaintSideLines(TCanvas& canvas, const TRect& rect, TColor upperLeft, TColor lowerRight, const TSides& sides,
                    TRect& out);
void PaintBevelRings(TCanvas& canvas, const TRect& rect, TColor upperLeft, TColor lowerRight, int32_t count,
                     const TSides& sides, TRect& out);
void Paint3DBorderSides(TCanvas& canvas, const TRect& rect, bool lowered, const TSides& sides, TRect& out);
void PaintPushButtonBorder(TCanvas& canvas, const TRect& rect, bool down, TRect& out);
void PaintPushButtonBorderSides(TCanvas& canvas, const TRect& rect, bool down, const TSides& sides, TRect& out);
void PaintFaceButtonBorder(TCanvas& canvas, const TRect& rect, TColor face, bool down, TRect& out);
void PaintFaceButtonBorderSides(TCanvas& canvas, const TRect& rect, TColor face, bool down, const TSides& sides,
                                TRect& out);
void PaintFrameStyle(TCanvas& canvas, const TRect& rect, TFrameStyle style, TRect& out);
void PaintFrameStyleSides(TCanvas& canvas, const TRect& rect, TFrameStyle style, const TSides& sides, TRect& out);
void PaintTintedFrameStyle(TCanvas& canvas, const TRect& rect, TColor face, TFrameStyle style, TRect& out);
void PaintTintedFrameStyleSides(TCanvas& canvas, const TRect& rect, TColor face, TFrameStyle style,
                                const TSides& sides, TRect& out);
// Every second pixel of each side, from one past the corner. With clNone
// each dot inverts the pixel under it, so a focus rectangle shows on any face.
void PaintDottedRect(TCanvas& canvas, const TRect& rect, TColor color, TRect& out);
void PaintRoundedSides(TCanvas& canvas, const TRect& rect, TColor color, const TSides& sides, TRect& out);
struct TPanelBorderColors {
    TColor Border;
    TColor Highlight;
    TColor Shadow;
    TColor Flat;
    int32_t FlatAdjustment;
    TColor Color;
    TColor ParentColor;
};
void PaintPanelBorders(TCanvas& canvas, const TRect& bounds, TFrameStyleEx outer, TFrameStyleEx inner,
                       int32_t borderWidth, const TSides& sides, int32_t bevelWidth, const TPanelBorderColors& colors,
                       bool transparent, TRect& out);
// Directions 0 up, 1 down, 2 left, 3 right; looks 0..3 (1 and 2 sample
// style pictures that do not exist here and draw in look 0's colour).
void PaintArrowGlyph(TCanvas& canvas, const TRect& rect, int32_t look, int32_t direction, bool enabled);
void PaintCrossGlyph(TCanvas& canvas, const TRect& rect, TColor color);
void PaintCloseGlyph(TCanvas& canvas, const TRect& rect, int32_t look, bool enabled);
// A two-pixel gradient ring inside rect.
void PaintGradientFrame(TCanvas& canvas, const TRect& rect, TGradientDirection direction, TColor startColor,
                        TColor stopColor);

// A frame of one-pixel lines whose four corner pixels stay open.
void PaintCutCornerFrame(TCanvas& canvas, const TRect& rect, TColor color);

// --- Other routines
// A copy of the font turned by angle degrees (owned by the caller).
std::unique_ptr<TFont> CreateAngledFont(const TFont& font, int32_t angle);
bool FontIsTrueType(const TFont& font);
// Drops every "&" but one of each "&&" pair; the last character always stays.
QString StripAccelerators(const QString& caption);
// DrawText on the canvas; answers the text's height.
int32_t DrawTextOnCanvas(TCanvas& canvas, const QString& text, TRect& rect, uint32_t flags);
// The version tests by index 0..8, answered for the platform's fixed profile.
bool WindowsAtLeast(int32_t index);
// Repaints every child whose published "Transparent" is on.
void InvalidateTransparentChildren(TWinControl* container);
// The setters' rule: a changed value is stored and the control repainted.
template <class T> void StoreAndInvalidate(TControl& control, T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    control.Invalidate();
}
// The text-format flag of an alignment and of word wrapping.
uint32_t AlignmentFlags(TAlignment alignment);
uint32_t WordWrapFlags(bool wordWrap);
