#pragma once
// The platform's system metrics the library's code asks for, with the values
// of a default Windows desktop at 96 pixels per inch, so that sizes do not
// depend on the desktop here either.

#include <cstdint>

constexpr int32_t SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYVTHUMB = 9, SM_CXHTHUMB = 10, SM_CYVSCROLL = 20,
                  SM_CXHSCROLL = 21;

// 0 for a metric not in the table.
int32_t GetSystemMetrics(int32_t index);
