#pragma once
// The visual-styles library's buffered painting: a caller draws into an
// off-screen picture of a target rectangle, in the target's coordinates,
// and the picture reaches the target in one copy at the end, so the target
// never shows a half-drawn state. The picture starts as a copy of the
// target, so what the caller leaves unpainted stays as it was.

#include "platform/graphics/Canvas.h"

#include <cstdint>
#include <functional>

// The library's set-up and tidy-up calls around buffered painting.
using TBufferedPaintInit = std::function<int32_t()>;
// A buffer over the target's rectangle and the canvas to draw into; 0 (and
// no canvas) for an empty rectangle.
using TBeginBufferedPaint = std::function<uintptr_t(TCanvas& target, const TRect& targetRect, TCanvas*& canvas)>;
// Copies the picture to the target when asked to, and frees the buffer.
using TEndBufferedPaint = std::function<int32_t(uintptr_t buffer, bool updateTarget)>;
// Sets the alpha byte of the picture's pixels in the rectangle (target
// coordinates; null for the whole picture).
using TBufferedPaintSetAlpha = std::function<int32_t(uintptr_t buffer, const TRect* rect, uint8_t alpha)>;

// Both set-up and tidy-up: the buffers need no state of the library's own.
int32_t BufferedPaintInitOrUnInit();
uintptr_t BeginPaintBuffer(TCanvas& target, const TRect& targetRect, TCanvas*& canvas);
// An unknown buffer gives VS_E_HANDLE.
int32_t EndPaintBuffer(uintptr_t buffer, bool updateTarget);
int32_t SetPaintBufferAlpha(uintptr_t buffer, const TRect* rect, uint8_t alpha);
