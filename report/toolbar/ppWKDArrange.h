#pragma once
// How a dock turns its toolbars' requested rows and positions into actual
// rows, positions and sizes. It works on a record per toolbar so that the
// dock and the tests run the same steps: own rows for toolbars that insert a
// row or take a whole one, empty rows dropped, rows wrapped when their
// minimum sizes no longer fit, gaps taken back from the end, overflowing
// rows shrunk, stretching toolbars widened, then rows stacked.

#include "platform/core/TypInfo.h"
#include "platform/graphics/Region.h"

#include <cstdint>
#include <functional>
#include <vector>

VELMIRA_ENUM(TppWKShrinkMode, uint8_t, wksmNone, wksmWrap, wksmChevron)

// The docked frame: 2 pixels on every side of a toolbar's client area.
constexpr int32_t ppWKDockedFrameAcross = 4;

struct TppWKArrangeBar {
    // What the toolbar asks for.
    int32_t DockRow = 0;
    int32_t DockPos = 0;
    bool VisibleChild = true;
    bool FullSize = false;
    bool Stretch = false;
    bool InsertRowBefore = false;
    TppWKShrinkMode ShrinkMode = wksmNone;
    // Its docked frame (width, height) and client sizes: unshrunk, as it is now.
    TPoint NonClientSize;
    TPoint BaseSize;
    TPoint ClientSize;
    // The least it can shrink to along the row, frame included.
    int32_t MinShrunkSize = 0;
    // The length the dock imposed last time; 0 when not shrunk.
    int32_t CurrentSize = 0;
    // The client size it would take at a shrunk length, without moving its items.
    std::function<TPoint(int32_t currentSize)> ArrangedSize;

    // What the dock decided.
    int32_t EffectiveRow = -1;
    int32_t EffectivePos = 0;
    int32_t LastRowSize = 0;
    TRect Bounds;
    // Its length changed: it lays its items out again.
    bool NeedsArrange = false;
};

struct TppWKArrangeParams {
    bool Vertical = false;
    int32_t DockLength = 0;
    bool LimitToOneRow = false;
    // The toolbar being dragged (index into the bars), -1 for none.
    int32_t DragIndex = -1;
    bool DragSplitting = false;
    // Write the decided rows and positions back as the requests.
    bool Commit = false;
};

struct TppWKArrangeResult {
    // The bars in arrangement order (rows, then positions).
    std::vector<int32_t> Order;
    std::vector<int32_t> RowSizes;
    // Sum of the row thicknesses.
    int32_t Thickness = 0;
    bool DragCanSplit = false;
};

TppWKArrangeResult ArrangeToolbarRows(std::vector<TppWKArrangeBar>& bars, const TppWKArrangeParams& params);
