#pragma once
// The Office 2003 colours: the variant of the visual style in force (blue,
// olive, silver) picks a fixed column, and without one (visual styles
// switched off, or a colour variant of another name) the colours are mixed
// from the system colours. Also
// the gradient, frame and grip-dot fills the Office 2003 painter draws with.
//
// The colours are computed on the first Office11ColorsAddRef, again on every
// Office11ColorsRefresh (the system-colour watch calls it), and the brushes
// and expand-button pictures made from them live while references are held.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

#include <cstdint>

// 0 none, 1 blue, 2 olive, 3 silver.
extern uint8_t Office11Scheme;
extern bool Office11Themed;
extern int32_t Office11GradientMidPercent;

extern TColor Office11GradientLightColor, Office11GradientDarkColor, Office11FaceColor,
    Office11LightFaceColor, Office11GroupByBoxMixColor1, Office11GroupByBoxMixColor2, Office11GripDotColor,
    Office11GripLightColor, Office11SeparatorDarkColor, Office11SeparatorLightColor, Office11FilterBoxColor,
    Office11FilterBoxTextColor, Office11BorderColor, Office11DropDownBackgroundColor,
    Office11HighlightBorderColor, Office11HotColor, Office11HotColor2, Office11PressedColor,
    Office11PressedColor2, Office11SymbolColor, Office11DisabledSymbolColor, Office11GroupColor,
    Office11SelectionColor, Office11SchedulerControlColor, Office11SchedulerBorderColor,
    Office11GroupRowTextColor, Office11GroupRowContentColor, Office11GroupRowSeparatorColor;
// Derived after the table.
extern TColor Office11GroupByBoxColor, Office11DropDownGutterLightColor, Office11DropDownGutterDarkColor,
    Office11FrameColor;

constexpr TColor Office11ExpandButtonLightCorner = RGB(158, 174, 191);
constexpr TColor Office11ExpandButtonDarkCorner = RGB(46, 70, 95);

// The variables by name, in the table's order, the derived ones last.
struct TqeOffice11ColorVariable {
    const char* Name;
    const TColor* Value;
};
const std::vector<TqeOffice11ColorVariable>& Office11ColorVariables();

// Brushes and pictures, null while no reference is held.
TBrush* Office11GripDotBrush();
TBrush* Office11GripLightBrush();
TBrush* Office11SelectionFrameBrush();
TBitmap* Office11ExpandButtonBitmap(bool expanded);

void Office11ColorsAddRef();
// A release without a matching reference changes nothing.
void Office11ColorsRelease();
void Office11ColorsRefresh();
int32_t Office11ColorsRefCount();
uint8_t GetOffice11Scheme();
bool IsOffice11Themed();

// Per channel MulDiv(a, p, 100) + MulDiv(b, 100 - p, 100), at most 255.
TColor MixColorsPercent(TColor color1, TColor color2, int32_t percent);

// Whether the canvas's gradient fill is used; unbinding it (tests do) sends
// every gradient through the band fill.
bool Office11GradientFillBound();
void SetOffice11GradientFillBound(bool value);

void DrawGradientRect(TCanvas& dc, const TRect& rect, TColor color1, TColor color2, bool horizontal);
// Two ramps meeting at a middle colour Office11GradientMidPercent / 2 percent
// of the way from colour 1 to colour 2.
void DrawMidpointGradientRect(TCanvas& dc, const TRect& rect, TColor color1, TColor color2, bool horizontal);
void FillRectWithColor(TCanvas& dc, const TRect& rect, TColor color);
void FrameRectWithColor(TCanvas& dc, const TRect& rect, TColor color);
void FrameSelectionRect(TCanvas& dc, const TRect& rect);
// Null brushes take the grip brushes, or (no reference held) the grip
// colours as they are now.
void DrawGripDots(TCanvas& dc, const TRect& rect, bool vertical, const TBrush* lightBrush = nullptr,
                  const TBrush* dotBrush = nullptr);
void DrawSizeGripDots(TCanvas& dc, const TRect& rect, TColor dotColor, TColor lightColor);

// The unit's start (the gradient binding) and end (references dropped).
void InitializeOffice11();
void FinalizeOffice11();
