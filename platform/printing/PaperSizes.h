#pragma once
// The platform's numbered paper sizes: the paper codes a device mode carries
// (DMPAPER_*) with the size each stands for. A printer's media are given the
// code whose size they have, so a report that asks for "A4" finds the A4
// paper of whatever printer it meets.

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

constexpr int16_t DMPAPER_LETTER = 1, DMPAPER_LEGAL = 5, DMPAPER_A3 = 8, DMPAPER_A4 = 9, DMPAPER_A5 = 11,
                  DMPAPER_USER = 256;

// One numbered size. Inch papers keep their size in thousandths of an inch,
// metric ones in tenths of a millimetre, so each is exact in its own unit.
struct TStandardPaper {
    int16_t Code = 0;
    bool Inches = false;
    int32_t Width = 0;
    int32_t Height = 0;
};

// Every numbered size, ascending by code (1 to 68; no code there is without
// a size).
std::span<const TStandardPaper> StandardPapers();
// The entry of a code; none for a code without a size.
std::optional<TStandardPaper> FindStandardPaper(int32_t code);
// The size in tenths of a millimetre (inches times 254, truncated).
int32_t PaperTenthsOfMM(const TStandardPaper& paper, bool height);
// The first code whose portrait size is within 1 mm of the size (tenths of a
// millimetre) on both sides; 0 when none is.
int16_t PaperCodeForSize(int32_t width, int32_t height);
