/*
 * Rounds doubles down or up and clamps the whole result to 32 bits, next to plain integer minimum
 * and maximum.
 */
#include "report/model/ppMath.h"

#include <cmath>
#include <limits>

namespace {

// An integral value as a 32-bit integer, held at the range's limits.
int32_t Saturate(double aIntegral)
{
    // NaN compares false with both limits and would otherwise reach the cast.
    if (std::isnan(aIntegral))
        return 0;
    // Casting a double outside the target range is undefined, so both limits are tested first; 3e9
    // gives 2147483647.
    if (aIntegral >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (aIntegral <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(aIntegral);
}

} // namespace

VELMIRA_CLASS_INFO(TppMath, table) {}

int32_t TppMath::Min(int32_t aFirstValue, int32_t aSecondValue)
{
    return aFirstValue < aSecondValue ? aFirstValue : aSecondValue;
}

int32_t TppMath::Max(int32_t aFirstValue, int32_t aSecondValue)
{
    return aFirstValue > aSecondValue ? aFirstValue : aSecondValue;
}

int32_t TppMath::Floor(double aValue)
{
    return Saturate(std::floor(aValue));
}

int32_t TppMath::Ceiling(double aValue)
{
    return Saturate(std::ceil(aValue));
}
