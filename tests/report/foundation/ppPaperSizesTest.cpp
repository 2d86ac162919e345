/*
 * Pins down the paper table that turns a numeric paper code into a name and a size, and the text
 * made from a size. Sizes are in tenths of a millimetre and come back through two reference
 * arguments. A code without an entry gives the name "Unknown" and a size of zero by zero, so
 * callers have to check for zero before they use a size.
 */
#include "report/foundation/ppPaperSizes.h"

#include <gtest/gtest.h>

// Every numbered paper, with the size the library gives it at 96 screen
// pixels per inch (tenths of a millimetre).
TEST(ppPaperSizes, EveryPaperOfTheTable)
{
    // Names are char16_t because some contain the one-half sign; QString::fromUtf16 converts them
    // for the comparison.
    struct TCase {
        int32_t Code;
        const char16_t* Name;
        int32_t Width;
        int32_t Height;
    };
    // The inch sizes fit a conversion through whole pixels with the fraction then cut off. For
    // code 53, 12.69 in is 1218.24 pixels, and 1218 pixels are 3222.6 tenths, so 3222 is listed
    // where a direct conversion would give 3223. Names must match to the character, including the
    // leading and double spaces of code 29. Codes 1 and 2 share name and size, so neither leads
    // back to a single code.
    const TCase cases[] = {
        {1, u"Letter 8 1/2 x 11 in", 2159, 2794},
        {2, u"Letter 8 1/2 x 11 in", 2159, 2794},
        {3, u"Tabloid 11 x 17 in", 2794, 4318},
        {4, u"Ledger 17 x 11 in", 4318, 2794},
        {5, u"Legal 8 1/2 x 14 in", 2159, 3556},
        {6, u"Statement 5 1/2 x 8 12 in", 1397, 2159},
        {7, u"Executive 7 14 x 10 1/2 in", 1841, 2667},
        {8, u"A3 297 x 420 mm", 2970, 4200},
        {9, u"A4 210 x 297 mm", 2100, 2970},
        {10, u"A4 Small 210 x 297 mm", 2100, 2970},
        {11, u"A5 148 x 210 mm", 1480, 2100},
        {12, u"B4 (JIS) 250 x 354", 2500, 3540},
        {13, u"B5 (JIS) 182 x 257 mm", 1820, 2570},
        {14, u"Folio 8 1/2 x 13 in", 2159, 3302},
        {15, u"Quarto 215 x 275 mm", 2150, 2750},
        {16, u"10 x 14 in", 2540, 3556},
        {17, u"11 x 17 in", 2794, 4318},
        {18, u"Note 8 1/2 x 11 in", 2159, 2794},
        {19, u"Envelope #9 3 7/8 x 8 7/8", 984, 2254},
        {20, u"Envelope #10 4 18 x 9 1/2", 1047, 2413},
        {21, u"Envelope #11 4 12 x 10 3/8", 1143, 2635},
        {22, u"Envelope #12 4 276 x 11", 1206, 2794},
        {23, u"Envelope #14 5 x 11 1/2", 1270, 2921},
        {24, u"C size sheet", 4318, 5588},
        {25, u"D size sheet", 5588, 8636},
        {26, u"E size sheet", 8636, 11176},
        {27, u"Envelope DL 110 x 220mm", 1100, 2200},
        {28, u"Envelope C5 162 x 229 mm", 1620, 2290},
        {29, u" Envelope C3  324 x 458 mm", 3240, 4580},
        {30, u"Envelope C4  229 x 324 mm", 2290, 3240},
        {31, u"Envelope C6  114 x 162 mm", 1140, 1620},
        {32, u"Envelope C65 114 x 229 mm", 1140, 2290},
        {33, u"Envelope B4  250 x 353 mm", 2500, 3530},
        {34, u"Envelope B5  176 x 250 mm", 1760, 2500},
        {35, u"Envelope B6  176 x 125 mm", 1760, 1250},
        {36, u"Envelope 110 x 230 mm", 1100, 2300},
        {37, u"Envelope Monarch 3.875 x 7.5 in", 984, 1905},
        {38, u"6 34 Envelope 3 5/8 x 6 1/2 in", 920, 1651},
        {39, u"US Std Fanfold 14 7/8 x 11 in", 3778, 2794},
        {40, u"German Std Fanfold 8 1/2 x 12 in", 2159, 3048},
        {41, u"German Legal Fanfold 8 1/2 x 13 in", 2159, 3302},
        {42, u"B4 (ISO) 250 x 353 mm", 2500, 3530},
        {43, u"Japanese Postcard 100 x 148 mm", 1000, 1480},
        {44, u"9 x 11 in", 2286, 2794},
        {45, u"10 x 11 in", 2540, 2794},
        {46, u"15 x 11 in", 3810, 2794},
        {47, u"Envelope Invite 220 x 220 mm", 2200, 2200},
        {50, u"Letter Extra 9 \u00BD x 12 in", 2413, 3048},
        {51, u"Legal Extra 9 \u00BD x 15 in", 2413, 3810},
        {52, u"Tabloid Extra 11.69 x 18 in", 2968, 4572},
        {53, u"A4 Extra 9.27 x 12.69 in", 2354, 3222},
        {54, u"Letter Transverse 8 \u00BD x 11 in", 2159, 2794},
        {55, u"A4 Transverse 210 x 297 mm", 2100, 2970},
        {56, u"Letter Extra Transverse 9\u00BD x 12 in", 2413, 3048},
        {57, u"SuperASuperAA4 227 x 356 mm", 2270, 3560},
        {58, u"SuperBSuperBA3 305 x 487 mm", 3050, 4870},
        {59, u"Letter Plus 8.5 x 12.69 in", 2159, 3222},
        {60, u"A4 Plus 210 x 330 mm", 2100, 3300},
        {61, u"A5 Transverse 148 x 210 mm", 1480, 2100},
        {62, u"B5 (JIS) Transverse 182 x 257 mm", 1820, 2570},
        {63, u"A3 Extra 322 x 445 mm", 3220, 4450},
        {64, u"A5 Extra 174 x 235 mm", 1740, 2350},
        {65, u"B5 (ISO) Extra 201 x 276 mm", 2010, 2760},
        {66, u"A2 420 x 594 mm", 4200, 5940},
        {67, u"A3 Transverse 297 x 420 mm", 2970, 4200},
        {68, u"A3 Extra Transverse 322 x 445 mm", 3220, 4450},
        {118, u"DMPAPER_A3_EXTRA_TRANSVERSE", 0, 0},
        {256, u"Custom", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(ppPaperNameForCode(c.Code), QString::fromUtf16(c.Name));
        // Starting at -1 shows that the call writes both values, even for codes 118 and 256, which
        // have a name but a size of zero.
        int32_t width = -1;
        int32_t height = -1;
        ppPaperSizeForCode(c.Code, width, height);
        EXPECT_EQ(width, c.Width);
        EXPECT_EQ(height, c.Height);
    }
}

TEST(ppPaperSizes, CodesOutsideTheTable)
{
    // These codes sit in the gaps and at the edges of the table: 48 and 49, both sides of 118 and
    // of 256, then zero and a negative number. The size is zero here just as for "Custom", so only
    // the name tells the two apart.
    for (int32_t code : {0, 48, 49, 69, 100, 117, 119, 255, 257, 1000, -1}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ppPaperNameForCode(code), QStringLiteral("Unknown"));
        int32_t width = -1;
        int32_t height = -1;
        ppPaperSizeForCode(code, width, height);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
    }
}

TEST(ppPaperSizes, SizeText)
{
    // Tenths are cut off, not rounded: 2159 becomes 215, not 216, and 9 becomes 0.
    EXPECT_EQ(ppPaperSizeText(2100, 2970), QStringLiteral("210 x 297 mm"));
    EXPECT_EQ(ppPaperSizeText(2159, 2794), QStringLiteral("215 x 279 mm"));
    EXPECT_EQ(ppPaperSizeText(9, 0), QStringLiteral("0 x 0 mm"));
}
