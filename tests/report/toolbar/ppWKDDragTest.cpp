// The geometry of dragging toolbars: catch zones, drag rectangles and the
// row a dropped toolbar asks for.

#include "report/toolbar/ppWKDDrag.h"

#include <gtest/gtest.h>

#include <vector>

// The grab holds the offset (10, 5) inside a window whose last pixel is (99, 21). At the same size
// the rectangle starts at 200 - 10 = 190 and 100 - 5 = 95. At half the width the horizontal offset
// shrinks to 5, so it starts at 195, while the unchanged height keeps the top at 95.
TEST(ppWKDDrag, DragRectKeepsTheGrabPointUnderTheCursor)
{
    const TppWKGrab grab{{10, 5}, 99, 21};
    EXPECT_EQ(DragRectFor({200, 100}, {100, 22}, grab), Rect(190, 95, 290, 117));
    // Another size keeps the relative place.
    EXPECT_EQ(DragRectFor({200, 100}, {50, 22}, grab), Rect(195, 95, 245, 117));
}

TEST(ppWKDDrag, DocksCatchWithin25PixelsSplitByTheGrabPoint)
{
    const TRect dock = Rect(0, 100, 400, 130);
    struct Case {
        const char* name;
        int32_t grabX;
        bool vertical;
        TPoint cursor;
        bool caught;
    };
    // The limits fit a reach of 25 plus a margin of 3 with an exclusive right edge: grabbed at the
    // right, 427 is inside 400 + 28 and 428 is not; grabbed at the left, 403 already misses 400 +
    // 3. The grab's Y is 0, so the whole vertical reach lies above the dock.
    for (const auto& c : {Case{"inside", 0, false, {200, 110}, true},
                          Case{"grabbed at the left: 25 beyond the left edge", 0, false, {-27, 110}, true},
                          Case{"grabbed at the left: nothing beyond the right", 0, false, {403, 110}, false},
                          Case{"grabbed at the right: 25 beyond the right edge", 99, false, {427, 110}, true},
                          Case{"grabbed at the right: too far right", 99, false, {428, 110}, false},
                          Case{"above a horizontal dock", 0, false, {200, 76}, true},
                          Case{"far above", 0, false, {200, 60}, false},
                          Case{"a vertical dock only within its height", 0, true, {200, 95}, false},
                          Case{"a vertical dock within 3 pixels", 0, true, {200, 98}, true}}) {
        SCOPED_TRACE(c.name);
        const TppWKGrab grab{{c.grabX, 0}, 99, 21};
        const TRect drag = DragRectFor(c.cursor, {100, 22}, grab);
        EXPECT_EQ(DockCatches(dock, c.vertical, grab, c.cursor, drag), c.caught);
    }
}

TEST(ppWKDDrag, RowsByQuartersOrHalves)
{
    // Row 0 covers 0 to 28, row 1 has no height, and row 2 covers 28 to 56.
    const std::vector<TppWKDragRow> rows = {{28, false}, {0, false}, {28, true}};
    struct Case {
        int32_t middle;
        bool windowFullSize;
        int32_t row;
        bool before;
    };
    // Row 0 splits at its quarters, 7 and 21: 3 is before it, 7 and 20 are in it, 22 goes before
    // row 2, past the empty row. A full-size row or window splits at the half instead: 42 for row
    // 2, 14 for row 0. Row 3 means past the end.
    for (const auto& c : {Case{3, false, 0, true}, Case{7, false, 0, false}, Case{20, false, 0, false},
                          Case{22, false, 2, true}, Case{41, false, 2, true}, Case{43, false, 3, false},
                          Case{60, false, 3, false}, Case{13, true, 0, true}, Case{15, true, 2, true}}) {
        SCOPED_TRACE(c.middle);
        bool before = false;
        EXPECT_EQ(RowAtMiddle(rows, c.middle, c.windowFullSize, before), c.row);
        EXPECT_EQ(before, c.before);
    }
}
