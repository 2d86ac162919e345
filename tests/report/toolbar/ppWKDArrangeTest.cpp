// The dock's arrangement of toolbars into rows.

#include "report/toolbar/ppWKDArrange.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TppWKArrangeBar Bar(int32_t row, int32_t pos, int32_t length, int32_t across = 20,
                    TppWKShrinkMode mode = wksmNone, int32_t minSize = 0)
{
    TppWKArrangeBar bar;
    bar.DockRow = row;
    bar.DockPos = pos;
    bar.BaseSize = {length, across};
    bar.ClientSize = bar.BaseSize;
    bar.ShrinkMode = mode;
    bar.MinShrunkSize = minSize;
    return bar;
}

TppWKArrangeParams Dock(int32_t length, bool limitToOneRow = false)
{
    TppWKArrangeParams params;
    params.DockLength = length;
    params.LimitToOneRow = limitToOneRow;
    return params;
}

} // namespace

TEST(ppWKDArrange, RowsStackWithTheirFrames)
{
    std::vector bars = {Bar(0, 0, 50, 20), Bar(0, 60, 50, 26), Bar(3, 0, 40, 10)};
    const auto result = ArrangeToolbarRows(bars, Dock(300));
    // Row 3 became row 1; a row is its thickest toolbar plus the frame.
    EXPECT_EQ(result.RowSizes, (std::vector<int32_t>{30, 14}));
    EXPECT_EQ(result.Thickness, 44);
    EXPECT_EQ(bars[1].Bounds, Rect(60, 0, 110, 30));
    EXPECT_EQ(bars[2].EffectiveRow, 1);
    EXPECT_EQ(bars[2].Bounds, Rect(0, 30, 40, 44));
}

TEST(ppWKDArrange, RowsWrapWhenTheirMinimumsNoLongerFit)
{
    struct Case {
        const char* name;
        bool limitToOneRow;
        TppWKShrinkMode mode;
        std::vector<int32_t> rows, sizes;
    };
    for (const auto& c : {Case{"wraps", false, wksmNone, {0, 1}, {80, 80}},
                          Case{"chevrons fit by their minimum", false, wksmChevron, {0, 0}, {80, 40}},
                          Case{"one row shrinks", true, wksmChevron, {0, 0}, {80, 40}},
                          Case{"one row overflows", true, wksmNone, {0, 0}, {80, 80}}}) {
        SCOPED_TRACE(c.name);
        std::vector bars = {Bar(0, 0, 80, 20, c.mode, 30), Bar(0, 90, 80, 20, c.mode, 30)};
        ArrangeToolbarRows(bars, Dock(120, c.limitToOneRow));
        EXPECT_EQ((std::vector{bars[0].EffectiveRow, bars[1].EffectiveRow}), c.rows);
        EXPECT_EQ((std::vector{bars[0].Bounds.Width(), bars[1].Bounds.Width()}), c.sizes);
    }
}

TEST(ppWKDArrange, ShrunkChevronToolbarsReportTheirLength)
{
    std::vector bars = {Bar(0, 0, 80, 20, wksmChevron, 30), Bar(0, 90, 80, 20, wksmChevron, 30)};
    bars[1].ArrangedSize = [](int32_t currentSize) { return TPoint{currentSize, 22}; };
    ArrangeToolbarRows(bars, Dock(120));
    EXPECT_EQ(bars[0].CurrentSize, 0);
    EXPECT_EQ(bars[1].CurrentSize, 40);
    EXPECT_TRUE(bars[1].NeedsArrange);
    EXPECT_EQ(bars[1].LastRowSize, 22);
}

TEST(ppWKDArrange, FullSizeToolbarsTakeARowOfTheirOwn)
{
    std::vector bars = {Bar(0, 0, 50), Bar(0, 60, 50), Bar(1, 0, 30)};
    bars[1].FullSize = true;
    ArrangeToolbarRows(bars, Dock(300));
    EXPECT_EQ(bars[0].EffectiveRow, 1);
    EXPECT_EQ(bars[1].EffectiveRow, 0);
    EXPECT_EQ(bars[1].Bounds, Rect(0, 0, 300, 24));
    EXPECT_EQ(bars[2].EffectiveRow, 2);
}

TEST(ppWKDArrange, InsertingARowBeforeMovesTheOthersDown)
{
    std::vector bars = {Bar(0, 0, 50), Bar(0, 100, 50)};
    bars[1].InsertRowBefore = true;
    ArrangeToolbarRows(bars, Dock(300));
    EXPECT_EQ(bars[1].EffectiveRow, 0);
    EXPECT_EQ(bars[0].EffectiveRow, 1);
    // One row only: no row is inserted.
    bars = {Bar(0, 0, 50), Bar(0, 100, 50)};
    bars[1].InsertRowBefore = true;
    ArrangeToolbarRows(bars, Dock(300, true));
    EXPECT_EQ(bars[0].EffectiveRow, 0);
    EXPECT_EQ(bars[1].EffectiveRow, 0);
}

TEST(ppWKDArrange, StretchingToolbarsFillGaps)
{
    std::vector bars = {Bar(0, 0, 50), Bar(0, 100, 50), Bar(0, 200, 30)};
    bars[0].Stretch = true;
    ArrangeToolbarRows(bars, Dock(300));
    EXPECT_EQ(bars[0].Bounds, Rect(0, 0, 100, 24));
    EXPECT_EQ(bars[1].Bounds.Left, 100);

    bars = {Bar(0, 0, 50), Bar(0, 100, 50)};
    bars[1].Stretch = true;
    ArrangeToolbarRows(bars, Dock(300));
    EXPECT_EQ(bars[1].Bounds, Rect(50, 0, 300, 24));
}

TEST(ppWKDArrange, PositionsBeyondTheDockArePulledBack)
{
    std::vector bars = {Bar(0, 0, 50), Bar(0, 80, 50), Bar(0, 260, 50)};
    ArrangeToolbarRows(bars, Dock(200));
    // The last gap goes first, then the one before it.
    EXPECT_EQ(bars[2].Bounds, Rect(150, 0, 200, 24));
    EXPECT_EQ(bars[1].Bounds.Left, 80);
    ArrangeToolbarRows(bars, Dock(160));
    EXPECT_EQ(bars[1].Bounds.Left, 60);
    EXPECT_EQ(bars[2].Bounds.Left, 110);
}

TEST(ppWKDArrange, CommittingWritesRequestsAndOrder)
{
    std::vector bars = {Bar(2, 10, 50), Bar(0, 500, 50), Bar(0, 0, 40)};
    auto params = Dock(300);
    params.Commit = true;
    const auto result = ArrangeToolbarRows(bars, params);
    EXPECT_EQ(result.Order, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(bars[1].DockPos, 250);
    EXPECT_EQ(bars[0].DockRow, 1);
    EXPECT_EQ(bars[0].DockPos, 10);
}

TEST(ppWKDArrange, DraggedToolbarKeepsItsPlaceWhileSplitting)
{
    // Overflowing shared row: the dragged toolbar may split away.
    std::vector bars = {Bar(0, 0, 80, 20, wksmChevron, 20), Bar(0, 70, 80, 20, wksmChevron, 20)};
    auto params = Dock(120);
    params.DragIndex = 1;
    EXPECT_TRUE(ArrangeToolbarRows(bars, params).DragCanSplit);

    // While splitting, the dragged toolbar keeps its index although its
    // request sorts before the other one.
    bars = {Bar(0, 0, 40), Bar(0, 100, 40)};
    bars[0].DockPos = 120;
    params = Dock(300);
    params.DragIndex = 0;
    params.DragSplitting = true;
    const auto result = ArrangeToolbarRows(bars, params);
    EXPECT_EQ(result.Order, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(bars[0].Bounds.Left, 120);
    EXPECT_EQ(bars[1].Bounds.Left, 160);
}

TEST(ppWKDArrange, HiddenToolbarsTakeNoRow)
{
    std::vector bars = {Bar(0, 0, 50), Bar(1, 0, 50)};
    bars[0].VisibleChild = false;
    const auto result = ArrangeToolbarRows(bars, Dock(300));
    EXPECT_EQ(result.RowSizes, (std::vector<int32_t>{0, 24}));
    EXPECT_EQ(result.Thickness, 24);
}
