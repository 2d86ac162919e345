/*
 * Holds the table of numbered papers and answers lookups in it by code or by size. Each entry
 * stays in its own unit, and PaperTenthsOfMM brings both units to tenths of a millimetre, in which
 * sizes are compared. Lookups scan from the front, so the order of the table decides which of
 * several equal sizes is found.
 */
#include "platform/printing/PaperSizes.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// Sides in thousandths of an inch; the flag set here is what makes PaperTenthsOfMM convert them.
constexpr TStandardPaper In(int16_t code, int32_t width, int32_t height)
{
    return {code, true, width, height};
}
constexpr TStandardPaper Mm(int16_t code, int32_t width, int32_t height)
{
    return {code, false, width, height};
}

// Codes 48 and 49 were never assigned; 69 and above name sizes no printer
// here reports by number.
constexpr std::array kPapers{
    In(1, 8500, 11000),   In(2, 8500, 11000),   In(3, 11000, 17000),  In(4, 17000, 11000),
    In(5, 8500, 14000),   In(6, 5500, 8500),    In(7, 7250, 10500),   Mm(8, 2970, 4200),
    Mm(9, 2100, 2970),    Mm(10, 2100, 2970),   Mm(11, 1480, 2100),   Mm(12, 2500, 3540),
    Mm(13, 1820, 2570),   In(14, 8500, 13000),  Mm(15, 2150, 2750),   In(16, 10000, 14000),
    In(17, 11000, 17000), In(18, 8500, 11000),  In(19, 3875, 8875),   In(20, 4125, 9500),
    In(21, 4500, 10375),  In(22, 4750, 11000),  In(23, 5000, 11500),  In(24, 17000, 22000),
    In(25, 22000, 34000), In(26, 34000, 44000), Mm(27, 1100, 2200),   Mm(28, 1620, 2290),
    Mm(29, 3240, 4580),   Mm(30, 2290, 3240),   Mm(31, 1140, 1620),   Mm(32, 1140, 2290),
    Mm(33, 2500, 3530),   Mm(34, 1760, 2500),   Mm(35, 1760, 1250),   Mm(36, 1100, 2300),
    In(37, 3875, 7500),   In(38, 3625, 6500),   In(39, 14875, 11000), In(40, 8500, 12000),
    In(41, 8500, 13000),  Mm(42, 2500, 3530),   Mm(43, 1000, 1480),   In(44, 9000, 11000),
    In(45, 10000, 11000), In(46, 15000, 11000), Mm(47, 2200, 2200),   In(50, 9500, 12000),
    In(51, 9500, 15000),  In(52, 11690, 18000), In(53, 9270, 12690),  In(54, 8500, 11000),
    Mm(55, 2100, 2970),   In(56, 9500, 12000),  Mm(57, 2270, 3560),   Mm(58, 3050, 4870),
    In(59, 8500, 12690),  Mm(60, 2100, 3300),   Mm(61, 1480, 2100),   Mm(62, 1820, 2570),
    Mm(63, 3220, 4450),   Mm(64, 1740, 2350),   Mm(65, 2010, 2760),   Mm(66, 4200, 5940),
    Mm(67, 2970, 4200),   Mm(68, 3220, 4450),
};

} // namespace

std::span<const TStandardPaper> StandardPapers()
{
    return kPapers;
}

std::optional<TStandardPaper> FindStandardPaper(int32_t code)
{
    // Searched rather than indexed, as the codes have gaps: 48, 49 and DMPAPER_USER find nothing.
    const auto found = std::find_if(kPapers.begin(), kPapers.end(),
                                    [code](const TStandardPaper& paper) { return paper.Code == code; });
    if (found == kPapers.end())
        return std::nullopt;
    return *found;
}

int32_t PaperTenthsOfMM(const TStandardPaper& paper, bool height)
{
    const int32_t value = height ? paper.Height : paper.Width;
    // Multiplied before dividing to keep the precision: 10375 gives 2635250 / 1000 = 2635. The
    // largest side, 44000, stays far inside 32 bits.
    return paper.Inches ? value * 254 / 1000 : value;
}

int16_t PaperCodeForSize(int32_t width, int32_t height)
{
    // 2105 by 2962 is 5 and 8 off A4 and gives code 9, ahead of 10 and 55 with the same size. The
    // sides are not swapped: 2970 by 2100 gives 0.
    for (const TStandardPaper& paper : kPapers)
        if (std::abs(PaperTenthsOfMM(paper, false) - width) <= 10 &&
            std::abs(PaperTenthsOfMM(paper, true) - height) <= 10)
            return paper.Code;
    return 0;
}
