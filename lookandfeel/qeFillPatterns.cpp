#include "lookandfeel/qeFillPatterns.h"

#include "platform/graphics/Dib.h"

#include <memory>

namespace {

// Plain pointers: the units loader ends the unit from its own static
// destructor, which may run after other statics are gone.
TBrush*& CheckerBrush()
{
    static TBrush* brush = nullptr;
    return brush;
}

TBrush*& TextColorBrush()
{
    static TBrush* brush = nullptr;
    return brush;
}

// An 8 x 8 one-bit pattern, the rows from the top; the bitmap is only the
// brush's, made for it and gone with it.
TBrush* PatternBrush(uint8_t evenRow, uint8_t oddRow)
{
    TDib pattern(8, 8, 1);
    for (int32_t y = 0; y < 8; ++y)
        *pattern.ScanLine(y) = y % 2 ? oddRow : evenRow;
    auto brush = std::make_unique<TBrush>();
    brush->SetMonochromePattern(std::make_shared<const TDib>(std::move(pattern)));
    return brush.release();
}

void FreeBrush(TBrush*& brush)
{
    delete brush;
    brush = nullptr;
}

} // namespace

TBrush* qeCheckerPatternBrush()
{
    return CheckerBrush();
}

TBrush* qeTextColorPatternBrush()
{
    return TextColorBrush();
}

void InitializeFillPatterns()
{
    FinalizeFillPatterns();
    CheckerBrush() = PatternBrush(0x55, 0xAA);
    TextColorBrush() = PatternBrush(0, 0);
}

void FinalizeFillPatterns()
{
    FreeBrush(CheckerBrush());
    FreeBrush(TextColorBrush());
}
