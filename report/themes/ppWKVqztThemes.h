#pragma once
// A two-colour linear gradient for the Whidbey look. The platform canvas's
// own gradient fill draws it when it is there; otherwise the gradient is
// drawn in one-pixel bands. The choice is made on the first gradient and
// kept for the run.

#include "platform/graphics/Canvas.h"

#include <vector>

// Fills R from Color1 (left or top) to Color2 (right or bottom).
void PaintLinearGradient(TCanvas& canvas, const TRect& r, TColor color1, TColor color2, bool vertical);
// The same with the end colour first: (C, R, X, Y, V) paints from Y to X.
void PaintLinearGradientOnCanvas(TCanvas& canvas, const TRect& r, TColor color2, TColor color1, bool vertical);
// The platform's gradient fill as bound: False when it is not there.
bool GradientFillProc(TCanvas& canvas, const std::vector<TTriVertex>& vertices,
                      const std::vector<TGradientRect>& rects, uint32_t mode);
// Binds once; later calls do nothing.
void BindGradientFill();
// Tests draw without the platform fill: hides it (or shows it again) and
// has the next gradient bind afresh.
void HideGradientFillForTesting(bool hidden);
