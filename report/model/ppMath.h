#pragma once
// TppMath: integer minimum, maximum, floor and ceiling for the picture
// placement of the exporters, which split a remainder between two sides.

#include "platform/core/Classes.h"

#include <cstdint>

class TppMath : public TObject {
    VELMIRA_CLASS(TppMath, TObject)

public:
    static int32_t Min(int32_t aFirstValue, int32_t aSecondValue);
    static int32_t Max(int32_t aFirstValue, int32_t aSecondValue);
    // The greatest integer not above the value and the least not below it,
    // so that Floor(v) + Ceiling(v) = 2v for every half-integer v. Values
    // beyond the 32-bit range give its limits; NaN gives 0.
    static int32_t Floor(double aValue);
    static int32_t Ceiling(double aValue);
};
