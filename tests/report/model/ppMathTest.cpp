// Integer floor and ceiling of the picture placement: exact halves split
// evenly, and values beyond the 32-bit range or no number at all never
// overflow.

#include "report/model/ppMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ppMathTest, FloorAndCeilingOfEveryKindOfValue)
{
    constexpr int32_t most = std::numeric_limits<int32_t>::max();
    constexpr int32_t least = std::numeric_limits<int32_t>::min();
    const struct {
        double Value;
        int32_t Floor;
        int32_t Ceiling;
    } cases[] = {
        {0.5, 0, 1},
        {-0.5, -1, 0},
        {2.0, 2, 2},
        {-2.0, -2, -2},
        {7.25, 7, 8},
        {-7.25, -8, -7},
        {0.0, 0, 0},
        {-0.0, 0, 0},
        {2147483646.5, most - 1, most},
        {-2147483647.5, least, least + 1},
        {1e12, most, most},
        {-1e12, least, least},
        {std::numeric_limits<double>::infinity(), most, most},
        {-std::numeric_limits<double>::infinity(), least, least},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(TppMath::Floor(test.Value), test.Floor) << test.Value;
        EXPECT_EQ(TppMath::Ceiling(test.Value), test.Ceiling) << test.Value;
    }
    // Halves split a remainder between two sides without losing a pixel.
    for (int32_t remainder = -9; remainder <= 9; ++remainder)
        EXPECT_EQ(TppMath::Floor(remainder / 2.0) + TppMath::Ceiling(remainder / 2.0), remainder);
    EXPECT_EQ(TppMath::Min(3, -4), -4);
    EXPECT_EQ(TppMath::Max(3, -4), 3);
    EXPECT_EQ(TppMath::Max(least, most), most);
}
