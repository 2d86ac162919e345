/*
 * Checks rectangle arithmetic where it is easy to get wrong: a TqaRect that tells its listener of
 * real changes and stays silent otherwise, centring that rounds towards minus infinity, and small
 * helpers for inflating, offsetting and transposing.
 */
#include "lookandfeel/qaGeometry.h"

#include <gtest/gtest.h>

TEST(qaGeometry, RectTellsOnlyRealChanges)
{
    TqaRect rect;
    int changes = 0;
    rect.OnChange = [&](TObject*) { ++changes; };
    rect.SetLeft(0);
    EXPECT_EQ(changes, 0);
    rect.SetLeft(5);
    EXPECT_EQ(changes, 1);
    rect.SetWidth(10);
    EXPECT_EQ(rect.GetRight(), 15);
    EXPECT_EQ(changes, 2);
    // Point 3 is the bottom-right corner: right goes from 15 to 20 and bottom from 0 to 30, with
    // one notice for both.
    rect.SetPoint(3, TPoint{20, 30});
    EXPECT_EQ(rect.GetRect(), (TRect{5, 0, 20, 30}));
    EXPECT_EQ(changes, 3);
    rect.SetValue(7, 99); // no such side
    EXPECT_EQ(changes, 3);
    // Reading side 7 falls back to the bottom, 30, although writing to it does nothing.
    EXPECT_EQ(rect.GetValue(7), 30);

    TqaRect copy;
    copy.SetRect(rect.GetRect());
    int copyChanges = 0;
    copy.OnChange = [&](TObject*) { ++copyChanges; };
    copy.Assign(&rect);
    EXPECT_EQ(copyChanges, 0);
    EXPECT_TRUE(copy.IsEqual(&rect));
    EXPECT_EQ(copy.GetDataSize(), 16);
}

TEST(qaGeometry, CentredRoundsDownAlsoBelowZero)
{
    struct TCase {
        TRect Outer;
        int32_t W, H;
        TRect Expected;
    };
    const TCase cases[] = {
        {{0, 0, 5, 5}, 2, 2, {1, 1, 3, 3}},
        {{0, 0, 4, 4}, 1, 1, {1, 1, 2, 2}},
        // A sum of -3 halves to -2.
        {{-3, -3, 0, 0}, 0, 0, {-2, -2, -2, -2}},
        {{0, 0, 1, 1}, 4, 4, {-2, -2, 2, 2}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RectCentered(c.Outer, c.W, c.H), c.Expected);
}

TEST(qaGeometry, SmallRoutines)
{
    TqaRect rect;
    rect.SetRect({5, 5, 5, 10});
    EXPECT_TRUE(rect.IsEmpty());
    EXPECT_TRUE(RectIsEmptyOrInverted({5, 5, 4, 10}));
    EXPECT_EQ(RectInflateBy({10, 10, 20, 20}, 1, 2, 3, 4), (TRect{9, 8, 23, 24}));
    // With false as the last argument the offsets are subtracted.
    EXPECT_EQ(RectOffsetBy({1, 2, 3, 4}, 1, 1, false), (TRect{0, 1, 2, 3}));
    EXPECT_EQ(RectTranspose({1, 2, 3, 4}), (TRect{2, 1, 4, 3}));
    EXPECT_EQ(RectWithHorzBounds({1, 2, 3, 4}, 10, 5), (TRect{10, 2, 15, 4}));
    EXPECT_EQ(PointOffsetBy({1, 1}, 2, 3, false), (TPoint{-1, -2}));
}
