/*
 * Turns a platform paper code into a display name and a size, and a size into display text. Names
 * come from the table below and sizes from the platform's own list of standard papers, so the two
 * are looked up independently and a code can have a name but no size. Nothing is kept between
 * calls. Sizes pass between the functions in tenths of a millimetre, whichever unit the platform
 * lists the paper in.
 */
#include "report/foundation/ppPaperSizes.h"

#include "platform/printing/PaperSizes.h"
#include "report/foundation/ppUtils.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The names as the library has always shown them, odd spacing and
// fractions included.
const std::array<std::pair<int16_t, const char16_t*>, 68> kNames{{
    {1, u"Letter 8 1/2 x 11 in"},
    {2, u"Letter 8 1/2 x 11 in"},
    {3, u"Tabloid 11 x 17 in"},
    {4, u"Ledger 17 x 11 in"},
    {5, u"Legal 8 1/2 x 14 in"},
    {6, u"Statement 5 1/2 x 8 12 in"},
    {7, u"Executive 7 14 x 10 1/2 in"},
    {8, u"A3 297 x 420 mm"},
    {9, u"A4 210 x 297 mm"},
    {10, u"A4 Small 210 x 297 mm"},
    {11, u"A5 148 x 210 mm"},
    {12, u"B4 (JIS) 250 x 354"},
    {13, u"B5 (JIS) 182 x 257 mm"},
    {14, u"Folio 8 1/2 x 13 in"},
    {15, u"Quarto 215 x 275 mm"},
    {16, u"10 x 14 in"},
    {17, u"11 x 17 in"},
    {18, u"Note 8 1/2 x 11 in"},
    {19, u"Envelope #9 3 7/8 x 8 7/8"},
    {20, u"Envelope #10 4 18 x 9 1/2"},
    {21, u"Envelope #11 4 12 x 10 3/8"},
    {22, u"Envelope #12 4 276 x 11"},
    {23, u"Envelope #14 5 x 11 1/2"},
    {24, u"C size sheet"},
    {25, u"D size sheet"},
    {26, u"E size sheet"},
    {27, u"Envelope DL 110 x 220mm"},
    {28, u"Envelope C5 162 x 229 mm"},
    {29, u" Envelope C3  324 x 458 mm"},
    {30, u"Envelope C4  229 x 324 mm"},
    {31, u"Envelope C6  114 x 162 mm"},
    {32, u"Envelope C65 114 x 229 mm"},
    {33, u"Envelope B4  250 x 353 mm"},
    {34, u"Envelope B5  176 x 250 mm"},
    {35, u"Envelope B6  176 x 125 mm"},
    {36, u"Envelope 110 x 230 mm"},
    {37, u"Envelope Monarch 3.875 x 7.5 in"},
    {38, u"6 34 Envelope 3 5/8 x 6 1/2 in"},
    {39, u"US Std Fanfold 14 7/8 x 11 in"},
    {40, u"German Std Fanfold 8 1/2 x 12 in"},
    {41, u"German Legal Fanfold 8 1/2 x 13 in"},
    {42, u"B4 (ISO) 250 x 353 mm"},
    {43, u"Japanese Postcard 100 x 148 mm"},
    {44, u"9 x 11 in"},
    {45, u"10 x 11 in"},
    {46, u"15 x 11 in"},
    {47, u"Envelope Invite 220 x 220 mm"},
    {50, u"Letter Extra 9 \u00BD x 12 in"},
    {51, u"Legal Extra 9 \u00BD x 15 in"},
    {52, u"Tabloid Extra 11.69 x 18 in"},
    {53, u"A4 Extra 9.27 x 12.69 in"},
    {54, u"Letter Transverse 8 \u00BD x 11 in"},
    {55, u"A4 Transverse 210 x 297 mm"},
    {56, u"Letter Extra Transverse 9\u00BD x 12 in"},
    {57, u"SuperASuperAA4 227 x 356 mm"},
    {58, u"SuperBSuperBA3 305 x 487 mm"},
    {59, u"Letter Plus 8.5 x 12.69 in"},
    {60, u"A4 Plus 210 x 330 mm"},
    {61, u"A5 Transverse 148 x 210 mm"},
    {62, u"B5 (JIS) Transverse 182 x 257 mm"},
    {63, u"A3 Extra 322 x 445 mm"},
    {64, u"A5 Extra 174 x 235 mm"},
    {65, u"B5 (ISO) Extra 201 x 276 mm"},
    {66, u"A2 420 x 594 mm"},
    {67, u"A3 Transverse 297 x 420 mm"},
    {68, u"A3 Extra Transverse 322 x 445 mm"},
    {118, u"DMPAPER_A3_EXTRA_TRANSVERSE"},
    {256, u"Custom"},
}};

} // namespace

QString ppPaperNameForCode(int32_t aPaperCode)
{
    // The codes have gaps (48, 49, and 69 to 117), so a code can't serve as an index into the
    // table and is searched for. The table's 16-bit code is widened for the comparison rather than
    // the argument narrowed: 65545 finds nothing instead of wrapping round to 9, A4.
    const auto found = std::find_if(kNames.begin(), kNames.end(),
                                    [aPaperCode](const auto& entry) { return entry.first == aPaperCode; });
    return found == kNames.end() ? QStringLiteral("Unknown") : QString::fromUtf16(found->second);
}

void ppPaperSizeForCode(int32_t aPaperCode, int32_t& aWidth, int32_t& aHeight)
{
    // Cleared before the lookup, so that a code without a paper gives 0 x 0 and not whatever the
    // caller's variables held.
    aWidth = 0;
    aHeight = 0;
    const std::optional<TStandardPaper> paper = FindStandardPaper(aPaperCode);
    if (!paper)
        return;
    // Metric papers are listed in tenths of a millimetre already and go out unchanged.
    if (!paper->Inches) {
        aWidth = paper->Width;
        aHeight = paper->Height;
        return;
    }
    // Inch papers are listed in thousandths of an inch. The cast comes before the division to keep
    // the fraction: 8500 becomes 8.5, where whole numbers would give 8.
    aWidth = ppToTenthsOfMM(static_cast<float>(paper->Width) / 1000, utInches);
    aHeight = ppToTenthsOfMM(static_cast<float>(paper->Height) / 1000, utInches);
}

QString ppPaperSizeText(int32_t aWidth, int32_t aHeight)
{
    // Whole-number division drops the tenths instead of rounding them: 2159 x 2794 reads "215 x
    // 279 mm".
    return QStringLiteral("%1 x %2 mm").arg(aWidth / 10).arg(aHeight / 10);
}
