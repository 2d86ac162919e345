#include "platform/graphics/Colors.h"

#include <gtest/gtest.h>

TEST(Colors, ColorToRgbResolvesSystemAndSpecialColours)
{
    struct Case {
        TColor color;
        TColor rgb;
    };
    const Case cases[] = {
        {clRed, 0x0000FF},         {clBtnFace, 0xF0F0F0},     {clWindow, 0xFFFFFF},
        {clHighlight, 0xD77800},   {clInfoBk, 0xE1FFFF},      {clNone, clBlack},
        {clDefault, clBlack},      {0x02123456, 0x123456},    {SystemColor(200), clBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(ColorToRGB(c.color), c.rgb);
    }
    EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}
