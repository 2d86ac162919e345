/*
 * Checks that symbolic colours resolve to plain RGB values and that named colours convert to and
 * from their stored identifiers. The second test fetches both converters through the type name
 * TColor, writes a value to its name, then reads the upper-cased name back.
 */
#include "platform/graphics/Colors.h"
#include "platform/core/ComponentStream.h"

#include <gtest/gtest.h>

TEST(Colors, ColorToRgbResolvesSystemAndSpecialColours)
{
    struct Case {
        TColor color;
        TColor rgb;
    };
    // The low byte is red, so clHighlight, 0xD77800, has blue 0xD7. 0x02123456 loses its top byte,
    // and a system index without a colour resolves to black.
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

TEST(Colors, NamedColoursAreStoredByNameAndReadInAnyCase)
{
    struct Case {
        TColor Color;
        const char* Name;  // nullptr: no name, stored as a number
    };
    const Case cases[] = {
        {clRed, "clRed"},         {clWindow, "clWindow"}, {clNone, "clNone"},
        {clDefault, "clDefault"}, {clLtGray, "clSilver"}, {RGB(1, 2, 3), nullptr},
        {SystemColor(25), nullptr},
    };
    const TIntToIdent toIdent = FindIntToIdent(QStringLiteral("TColor"));
    const TIdentToInt toInt = FindIdentToInt(QStringLiteral("TColor"));
    ASSERT_TRUE(toIdent && toInt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Color);
        QString ident;
        ASSERT_EQ(toIdent(c.Color, ident), c.Name != nullptr);
        if (!c.Name)
            continue;
        EXPECT_EQ(ident, QString::fromLatin1(c.Name));
        int32_t value = 0;
        ASSERT_TRUE(toInt(ident.toUpper(), value));
        // clLtGray is written under the name clSilver, so reading it back gives clSilver.
        EXPECT_EQ(value, c.Color == clLtGray ? clSilver : c.Color);
    }
    int32_t value = 0;
    EXPECT_FALSE(toInt(QStringLiteral("clNoSuchColour"), value));
    EXPECT_FALSE(toInt(QString(), value));
}
