#pragma once
// Two monochrome 8 x 8 pattern brushes that live from the unit's start to
// its end: a one-pixel checkerboard (rows 0x55 and 0xAA, alternating from
// 0x55), and one of zero rows, whose every pixel takes the device context's
// text colour. Being monochrome, both paint their 0 bits in the text colour
// and their 1 bits in the background colour of the canvas they fill.

#include "platform/graphics/Canvas.h"

// Null outside the unit's life.
TBrush* qeCheckerPatternBrush();
TBrush* qeTextColorPatternBrush();

void InitializeFillPatterns();
void FinalizeFillPatterns();
