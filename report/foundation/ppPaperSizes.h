#pragma once
// The names and sizes of the platform's numbered papers as the reporting
// library shows them: they name a printer's paper that comes without a name
// and give a size to one that comes without a size, and they are the whole
// paper list of the "Screen" pseudo-printer.

#include <QString>

#include <cstdint>

// "Unknown" for a code the table does not hold.
QString ppPaperNameForCode(int32_t aPaperCode);
// Tenths of a millimetre; inch papers through the screen's pixels, as the
// library measures them. 0 x 0 for a code without a size (118, 256 and every
// code the table does not hold).
void ppPaperSizeForCode(int32_t aPaperCode, int32_t& aWidth, int32_t& aHeight);
// "210 x 297 mm" for 2100 x 2970 tenths of a millimetre.
QString ppPaperSizeText(int32_t aWidth, int32_t aHeight);
