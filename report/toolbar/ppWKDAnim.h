#pragma once
// How a popup appears: it fades in (its opacity rises from 32, when a
// compositing manager can draw translucent windows) or slides in from a
// side (a growing part of a snapshot of itself shows through a window
// region). A clock on the main thread watches the time and the mouse and
// posts the steps to the popup, quantised to multiples of 16 up to 240,
// after which the window shows whole. One animation runs at a time: a new
// start, a paint of the window, the mouse entering the popup, or the
// program's end finishes the running one at once.

#include "report/toolbar/ppWKDItem.h"

// The messages the animation posts to its window: a step (LParam = the
// animation's sequence number, so that a step of an earlier animation is
// recognised) and the end.
constexpr uint32_t WM_WK_ANIMATIONSTEP = 0x0955, WM_WK_ANIMATIONFINISHED = 0x0956;

// Starts animating the window, which is sized and placed but not yet
// visible; it shows without taking the activation.
void StartAnimation(TWinControl* wnd, int32_t time, bool fade, const TppWKAnimationDirection& direction);
// Finishes the running animation at once when wnd is null or the animated
// window; otherwise does nothing.
void EndAnimation(TWinControl* wnd);
// The window's handler of WM_WK_ANIMATIONSTEP.
void AnimationStep(const TMessage& message);
// The window being animated now, or null.
TWinControl* AnimatedWindow();
