// The view layout over measured sizes: separators, wrapping, the chevron,
// centring, right alignment, mirrored columns and the popup height limit.

#include "report/toolbar/ppWKDLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Only the kind-neutral fields are set here, so a test that needs a control, an embedded group, a
// hidden or a right-aligned item changes the returned copy. The default 20 by 20 makes the
// expected rectangles easy to add up.
TppWKLayoutInput Button(int32_t w = 20, int32_t h = 20)
{
    TppWKLayoutInput item;
    item.Width = w;
    item.Height = h;
    return item;
}

// Both dimensions are 6, so a separator takes 6 pixels along the line and 6 pixels of height when
// it becomes a divider between lines. Expected positions such as 26 are a 20 pixel button plus
// this.
TppWKLayoutInput Separator(bool noLineBreak = false)
{
    TppWKLayoutInput item;
    item.Kind = lkSeparator;
    item.Width = 6;
    item.Height = 6;
    item.NoLineBreak = noLineBreak;
    return item;
}

// No size is given: the 12 pixels a chevron occupies in these tests come from ChevronSize in the
// parameters.
TppWKLayoutInput Chevron()
{
    TppWKLayoutInput item;
    item.Kind = lkChevron;
    return item;
}

// Clearing ToolbarSize is what tells a menu entry from a toolbar button here; the layout then
// stretches it to the width of its column.
TppWKLayoutInput MenuEntry(int32_t w, int32_t h = 19)
{
    auto item = Button(w, h);
    item.ToolbarSize = false;
    return item;
}

// With maxHeight left at 0 the popup has no height limit, and scrollOffset then stays 0 as well.
TppWKLayoutParams Popup(int32_t maxHeight = 0, int32_t scrollOffset = 0)
{
    TppWKLayoutParams params;
    params.IsToolbar = false;
    params.Orientation = wkvoVertical;
    params.MaxHeight = maxHeight;
    params.ScrollOffset = scrollOffset;
    return params;
}

// Gives one flag per record in input order, so a failed comparison prints the whole pattern of
// shown and hidden items instead of a single index.
std::vector<bool> Shown(const TppWKLayoutResult& result)
{
    std::vector<bool> shown;
    for (const auto& rec : result.Records)
        shown.push_back(rec.Show);
    return shown;
}

} // namespace

TEST(ppWKDLayout, SeparatorsOnlyShowWhereTheySeparate)
{
    struct Case {
        const char* name;
        std::vector<TppWKLayoutInput> items;
        std::vector<bool> shown;
    };
    // A separator needs something shown on both sides. Of several in a row the first stays and the
    // later ones go, also when they are adjacent only because the item between them is hidden:
    // five inputs then give true, true, false, false, true. A control counts as something shown,
    // an embedded group's own record does not show.
    const std::vector<Case> cases = {
        {"leading", {Separator(), Button(), Button()}, {false, true, true}},
        {"trailing", {Button(), Button(), Separator(), Separator()}, {true, true, false, false}},
        {"doubled", {Button(), Separator(), Separator(), Button()}, {true, true, false, true}},
        {"around a hidden item", {Button(), Separator(), [] { auto b = Button(); b.Visible = false; return b; }(),
                                  Separator(), Button()},
         {true, true, false, false, true}},
        {"a control separates", {Separator(), [] { auto c = Button(); c.Kind = lkControl; return c; }(), Separator(),
                                 Button()},
         {false, true, true, true}},
        {"an embedded group never shows itself", {[] { auto g = Button(); g.Kind = lkEmbeddedGroup; return g; }(),
                                                  Button()},
         {false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shown(ComputeLayout(c.items, {})), c.shown);
    }
}

TEST(ppWKDLayout, NothingShownReportsTheMinimumSize)
{
    // An empty list and a list whose separators are both hidden must end in the same result, so
    // the minimum has to be chosen by what is shown and not by the number of inputs.
    for (const auto& items : {std::vector<TppWKLayoutInput>{}, std::vector{Separator(), Separator()}}) {
        const auto result = ComputeLayout(items, {});
        EXPECT_EQ(result.BaseSize, (TPoint{23, 22}));
        EXPECT_EQ(result.TotalSize, (TPoint{23, 22}));
    }
}

TEST(ppWKDLayout, WrapsIntoLinesAndBreaksAtSeparators)
{
    TppWKLayoutParams params;
    // Two buttons end at 40 and fit within 50; a third would end at 60, so it starts the second
    // line at height 20.
    params.WrapOffset = 50;
    const auto plain = ComputeLayout({Button(), Button(), Button(), Button()}, params);
    EXPECT_EQ(plain.WrappedLines, 2);
    EXPECT_EQ(plain.Records[1].R, Rect(20, 0, 40, 20));
    EXPECT_EQ(plain.Records[2].R, Rect(0, 20, 20, 40));
    EXPECT_EQ(plain.Records[3].R, Rect(20, 20, 40, 40));
    // The width is the wrap offset of 50, not the 40 that the buttons fill; the height is two
    // lines of 20.
    EXPECT_EQ(plain.TotalSize, (TPoint{50, 40}));

    // Room for the first pair and the separator: the line breaks at the
    // separator, which turns into a divider across the whole width.
    const auto atSeparator = ComputeLayout({Button(), Button(), Separator(), Button(), Button()}, params);
    // The divider is not counted as a line of its own, although it takes 6 pixels of height.
    EXPECT_EQ(atSeparator.WrappedLines, 2);
    EXPECT_TRUE(atSeparator.Records[2].LineBreak);
    // Buttons and separator reach 46, but the next button would end at 66. The separator therefore
    // moves below the first line, from 20 to 26, and spans the 50 of the wrap offset; the next
    // line starts at 26.
    EXPECT_EQ(atSeparator.Records[2].R, Rect(0, 20, 50, 26));
    EXPECT_EQ(atSeparator.Records[3].R, Rect(0, 26, 20, 46));
    EXPECT_EQ(atSeparator.Records[4].R, Rect(20, 26, 40, 46));
}

TEST(ppWKDLayout, AfterAWrapInsideAGroupTheNextSeparatorBreaks)
{
    TppWKLayoutParams params;
    params.WrapOffset = 50;
    // Three buttons wrap after two; the separator that follows then breaks
    // the line although the next button would fit beside it.
    const auto breaks = ComputeLayout({Button(), Button(), Button(), Separator(), Button()}, params);
    EXPECT_TRUE(breaks.Records[3].LineBreak);
    // The third button fills the second line from 20 to 40, the divider takes 40 to 46, and the
    // last button starts below it.
    EXPECT_EQ(breaks.Records[4].R.Top, 46);

    const auto stays = ComputeLayout({Button(), Button(), Button(), Separator(true), Button()}, params);
    EXPECT_FALSE(stays.Records[3].LineBreak);
    // With NoLineBreak the separator stays in the second line from 20 to 26, and the button
    // follows it there, ending at 46 and so within 50.
    EXPECT_EQ(stays.Records[4].R, Rect(26, 20, 46, 40));

    // A separator that must not break still breaks when the next group does not fit.
    const auto tooLong =
        ComputeLayout({Button(), Button(), Button(), Separator(true), Button(), Button()}, params);
    // The group after the separator counts as a whole: 20 + 6 + 20 + 20 is 66, over the 50
    // available, and that overrides NoLineBreak.
    EXPECT_TRUE(tooLong.Records[3].LineBreak);
}

TEST(ppWKDLayout, ChevronHidesByPriority)
{
    TppWKLayoutParams params;
    // Four buttons need 80 pixels. Once the chevron has taken its 12, 48 remain, which holds two
    // buttons (40) but not three (60).
    params.ChevronOffset = 60;
    params.ChevronSize = 12;
    const std::vector items = {Button(), Button(), Button(), Button(), Chevron()};

    const auto byOrder = ComputeLayout(items, params);
    EXPECT_TRUE(byOrder.ChevronActive);
    EXPECT_TRUE(byOrder.ChevronHasItems);
    EXPECT_EQ(Shown(byOrder), (std::vector{true, true, false, false, true}));
    EXPECT_TRUE(byOrder.Records[3].OffEdge);
    // The chevron sits against the end of the available 60 pixels, not directly after the last
    // shown button at 40, and is stretched to the line height of 20.
    EXPECT_EQ(byOrder.Records[4].R, Rect(48, 0, 60, 20));

    // The last of the priority list goes first; a viewer given priority stays.
    params.Priority = {3, 0, 1, 2};
    // Items are given up from the back of the list, here 2 and then 1. Items 3 and 0 remain and
    // keep their input order on the line.
    EXPECT_EQ(Shown(ComputeLayout(items, params)), (std::vector{true, false, false, true, true}));

    // However short, one item stays.
    params.ChevronOffset = 5;
    // Even the chevron alone is wider than 5 pixels, yet item 3, the first in the list, is kept
    // beside it.
    EXPECT_EQ(Shown(ComputeLayout(items, params)), (std::vector{false, false, false, true, true}));

    // Unneeded when everything fits.
    params.ChevronOffset = 200;
    EXPECT_FALSE(ComputeLayout(items, params).ChevronActive);
}

TEST(ppWKDLayout, ChevronHidingLeavesNoAdjacentSeparators)
{
    TppWKLayoutParams params;
    params.ChevronOffset = 60;
    params.ChevronSize = 12;
    // The entries are input indices and leave out the separators. The five items need 72 pixels
    // and 48 are free, so item 2, the last listed, goes. That leaves 52 with both separators but
    // 46 with one, so the dropped separator must not count, or item 4 would be hidden too.
    params.Priority = {0, 4, 2};
    // Hiding button 2 leaves the two separators side by side: the second goes.
    const auto result = ComputeLayout({Button(), Separator(), Button(), Separator(), Button(), Chevron()}, params);
    EXPECT_EQ(Shown(result), (std::vector{true, true, false, false, true, true}));
}

TEST(ppWKDLayout, CentresAcrossTheLineAndStretchesSeparators)
{
    TppWKLayoutParams params;
    const auto result = ComputeLayout({Button(20, 10), Button(20, 22), Separator()}, params);
    // The trailing separator is hidden; the small button sits in the middle.
    EXPECT_EQ(result.Records[0].R, Rect(0, 6, 20, 16));
    const auto stretched = ComputeLayout({Button(20, 10), Separator(), Button(20, 23)}, params);
    // A separator between shown items takes the full line height of 23 instead of being centred.
    // The odd remainder for the small button, 13 / 2, is rounded down to 6.
    EXPECT_EQ(stretched.Records[1].R, Rect(20, 0, 26, 23));
    EXPECT_EQ(stretched.Records[0].R, Rect(0, 6, 20, 16));
}

TEST(ppWKDLayout, RightAlignNeedsAWrapOffset)
{
    auto right = Button();
    right.RightAlign = true;
    TppWKLayoutParams params;
    // Without a wrap offset there is no row end to align to, so the item simply follows its
    // neighbour.
    EXPECT_EQ(ComputeLayout({Button(), right}, params).Records[1].R, Rect(20, 0, 40, 20));
    // A full-size toolbar's content spans the row: the rest moves to its end.
    params.WrapOffset = 100;
    params.MinTotalSize = {100, 0};
    // The right-aligned button and the one after it move as a block of 40 pixels, which begins at
    // 100 - 40 = 60.
    EXPECT_EQ(ComputeLayout({Button(), right, Button()}, params).Records[1].R, Rect(60, 0, 80, 20));
}

TEST(ppWKDLayout, VerticalColumnsGrowToTheLeft)
{
    TppWKLayoutParams params;
    params.Orientation = wkvoVertical;
    // For a vertical toolbar the wrap offset limits the height: two buttons end at 40, a third
    // would end at 60 and opens a second column.
    params.WrapOffset = 50;
    const auto result = ComputeLayout({Button(), Button(), Button()}, params);
    EXPECT_EQ(result.WrappedLines, 2);
    EXPECT_EQ(result.TotalSize, (TPoint{40, 50}));
    // The first column ends up at the right, from 20 to 40, and the later one at 0. Adding a
    // column therefore shifts the items already placed.
    EXPECT_EQ(result.Records[0].R, Rect(20, 0, 40, 20));
    EXPECT_EQ(result.Records[2].R, Rect(0, 0, 20, 20));
}

TEST(ppWKDLayout, MenuEntriesTakeTheColumnWidth)
{
    const auto result = ComputeLayout({MenuEntry(80), MenuEntry(120), Separator()}, Popup());
    // Both entries get the width of the widest, 120, while their heights stay 19 and stack without
    // a gap. The trailing separator is hidden.
    EXPECT_EQ(result.Records[0].R, Rect(0, 0, 120, 19));
    EXPECT_EQ(result.Records[1].R, Rect(0, 19, 120, 38));
}

TEST(ppWKDLayout, PopupHeightLimitScrollsBetweenArrows)
{
    std::vector<TppWKLayoutInput> items(10, MenuEntry(100, 20)); // 200 pixels of content
    struct Case {
        int32_t offset;
        bool up, down;
        int32_t firstShown;
    };
    // The content exceeds the limit by 100, so offset 500 is cut to 100. At 50, entry 3 lies from
    // 10 to 30 and reaches under the up arrow, so entry 4, from 30 to 50, is the first shown. At
    // 100, entry 5 is under the arrow and entry 6 starts at 20.
    for (const auto& c : {Case{0, false, true, 0}, Case{50, true, true, 4}, Case{500, true, false, 6}}) {
        SCOPED_TRACE(c.offset);
        const auto result = ComputeLayout(items, Popup(100, c.offset));
        EXPECT_EQ(result.TotalSize.Y, 100);
        EXPECT_EQ(result.ShowUpArrow, c.up);
        EXPECT_EQ(result.ShowDownArrow, c.down);
        EXPECT_EQ(result.ScrollOffset, std::min(c.offset, 100));
        int first = -1;
        for (size_t i = 0; i < result.Records.size(); ++i) {
            const auto& rec = result.Records[i];
            // The entries are visible by themselves, so scrolling is the one reason for hiding
            // them: each record must be either shown or clipped, not both and not neither.
            EXPECT_NE(rec.Show, rec.Clipped) << i;
            if (rec.Show) {
                // A visible arrow takes 19 pixels from its end of the popup. An entry that would
                // only partly fit in the rest is not shown at all.
                EXPECT_GE(rec.R.Top, c.up ? 19 : 0);
                EXPECT_LE(rec.R.Bottom, c.down ? 81 : 100);
                if (first < 0)
                    first = static_cast<int>(i);
            }
        }
        EXPECT_EQ(first, c.firstShown);
    }
}

TEST(ppWKDLayout, FloatingMarginsAndSharedWidths)
{
    TppWKLayoutParams params;
    params.Orientation = wkvoFloating;
    params.Margins = Rect(4, 2, 4, 1);
    auto a = Button(30, 20);
    a.SharesWidth = true;
    auto b = Button(45, 20);
    b.SharesWidth = true;
    const auto result = ComputeLayout({a, Button(), b}, params);
    // The shared width is the larger of the two, 45, so the first item runs from 4 to 49. The
    // plain button between them keeps its 20, which puts the last item at 69.
    EXPECT_EQ(result.Records[0].R, Rect(4, 2, 49, 22));
    EXPECT_EQ(result.Records[2].R, Rect(69, 2, 114, 22));
    // The margins add 4 + 4 to the width of 110 and 2 + 1 to the height of 20; BaseSize stays
    // without them.
    EXPECT_EQ(result.TotalSize, (TPoint{118, 23}));
    EXPECT_EQ(result.BaseSize, (TPoint{110, 20}));
}

TEST(ppWKDLayout, NegativeSizesCountAsNothing)
{
    const auto result = ComputeLayout({Button(-5, -100000), Button()}, {});
    // Width and height count as 0, and an item of no height is centred at 20 / 2 = 10. The next
    // button still starts at 0; a negative width taken as it is would have pulled it to the left.
    EXPECT_EQ(result.Records[0].R, Rect(0, 10, 0, 10));
    EXPECT_EQ(result.Records[1].R, Rect(0, 0, 20, 20));
}
