/*
 * Looks up standard papers by code and codes by size, with sizes in tenths of a millimetre.
 */
#include "platform/printing/PaperSizes.h"

#include <gtest/gtest.h>

TEST(PaperSizes, SizesInTenthsOfAMillimetre)
{
    struct TCase {
        int32_t Code;
        int32_t Width;
        int32_t Height;
    };
    const TCase cases[] = {{1, 2159, 2794},  {4, 4318, 2794},  {7, 1841, 2667},  {9, 2100, 2970},
                           {20, 1047, 2413}, {38, 920, 1651},  {39, 3778, 2794}, {47, 2200, 2200},
                           {50, 2413, 3048}, {66, 4200, 5940}, {68, 3220, 4450}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        const std::optional<TStandardPaper> paper = FindStandardPaper(c.Code);
        ASSERT_TRUE(paper);
        // The flag picks the side: false gives the width, true the height.
        EXPECT_EQ(PaperTenthsOfMM(*paper, false), c.Width);
        EXPECT_EQ(PaperTenthsOfMM(*paper, true), c.Height);
    }
    for (int32_t code : {0, 48, 49, 69, 118, 256, -1})
        EXPECT_FALSE(FindStandardPaper(code)) << code;
    // This agrees with codes 1 to 68 without the gaps at 48 and 49.
    EXPECT_EQ(StandardPapers().size(), 66u);
}

TEST(PaperSizes, CodeOfASizeIsTheFirstWithinOneMillimetre)
{
    EXPECT_EQ(PaperCodeForSize(2100, 2970), DMPAPER_A4);
    // Both sides are off by exactly 10 tenths, which still matches; 11 on one side does not.
    EXPECT_EQ(PaperCodeForSize(2110, 2960), DMPAPER_A4);
    EXPECT_EQ(PaperCodeForSize(2111, 2970), 0);
    EXPECT_EQ(PaperCodeForSize(2159, 2794), DMPAPER_LETTER); // not 2 or 18, which share the size
    // Width and height are not interchangeable: the same sides swapped give code 4.
    EXPECT_EQ(PaperCodeForSize(2794, 4318), 3);
    EXPECT_EQ(PaperCodeForSize(4318, 2794), 4);
    EXPECT_EQ(PaperCodeForSize(1000, 1000), 0);
}
