#pragma once
// The platform's system metrics the library's code asks for, with the values
// of a default Windows desktop at 96 pixels per inch, so that sizes do not
// depend on the desktop here either. A test may change a metric to see a
// layout follow it.

#include <cstdint>

struct TFontData;

constexpr int32_t SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8, SM_CXFRAME = 32, SM_CYFRAME = 33, SM_CYSMCAPTION = 51;
constexpr int32_t SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYVTHUMB = 9, SM_CXHTHUMB = 10, SM_CYVSCROLL = 20,
                  SM_CXHSCROLL = 21, SM_CXMENUCHECK = 71, SM_CYMENUCHECK = 72;

// 0 for a metric not in the table.
int32_t GetSystemMetrics(int32_t index);
// Replaces a metric's value until the next change.
void SetSystemMetric(int32_t index, int32_t value);

// The mouse settings of the defaults: a press becomes a drag once the mouse
// moved 5 pixels; a wheel notch scrolls 3 lines.
int32_t MouseDragThreshold();
int32_t WheelScrollLines();
// The mouse hovers once it rested this long (400 ms) within a square this
// many pixels wide (4) around where it stopped. Tests change the time.
int32_t MouseHoverTime();
void SetMouseHoverTime(int32_t ms);
int32_t MouseHoverSize();

// The menu font of the desktop's non-client metrics: Tahoma 8.
TFontData SystemMenuFont();
