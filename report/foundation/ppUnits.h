#pragma once
// Report units. Every position and size inside reports, pages and draw
// commands is a 32-bit integer in thousandths of a millimetre; properties are
// shown in the user's unit and devices draw in pixels. The inch factor is the
// 32-bit float 0.03937 inches per millimetre (exactly
// 0.039370000362396240234375), not 1 / 25.4, so that every stored report keeps
// its measures. "Rounded" is to nearest with ties to even, in extended
// precision; "truncated" is toward zero. Results that do not fit their type
// are held at its limits, and no conversion raises.

#include "report/foundation/ppTypes.h"

#include <QString>

#include <cstdint>

class TFont;
class TStringList;

// What the conversions ask of a printer: its resolution on each axis. The
// printer of the reporting library implements it.
class IppDeviceResolution {
public:
    virtual ~IppDeviceResolution();
    // pprtVertical: the vertical resolution; otherwise the horizontal one.
    virtual int32_t GetPixelsPerInch(TppResolutionType aResolution) const = 0;
};

// The inch factor, as the 32-bit float the conversions use.
constexpr float ppInchesPerMillimetre = 0.03937f;

// Rounded to nearest, ties to even, held within the 32-bit range; 0 for NaN.
// Every pixel and thousandths count of the library rounds through it.
int32_t ppRoundToInt32(long double aValue);

// The screen's logical resolution, which screen pixels are counted in: 96
// until the application sets the one of its screen at start.
int32_t ppScreenPixelsPerInch();
void ppSetScreenPixelsPerInch(int32_t aPixelsPerInch);

// Thousandths of a millimetre to the unit: screen and printer pixels rounded,
// inches rounded to four decimals, millimetres exact; an unknown unit gives 0.
// Printer pixels count in the printer's resolution on the axis, or the
// screen's without a printer.
float ppFromMMThousandths(int32_t aValue, TppUnitType aUnits, TppResolutionType aResolution = pprtHorizontal,
                          const IppDeviceResolution* aPrinter = nullptr);
// The unit to thousandths of a millimetre, rounded; utMMThousandths is
// truncated; an unknown unit gives 0.
int32_t ppToMMThousandths(float aValue, TppUnitType aUnits, TppResolutionType aResolution = pprtHorizontal,
                          const IppDeviceResolution* aPrinter = nullptr);
// The same with one resolution for both pixel units.
float ppFromMMThousandthsPPI(int32_t aValue, TppUnitType aUnits, int32_t aPixelsPerInch);
int32_t ppToMMThousandthsPPI(float aValue, TppUnitType aUnits, int32_t aPixelsPerInch);
// Screen pixels to the unit, through thousandths of a millimetre.
float ppFromScreenPixels(float aValue, TppUnitType aUnits, TppResolutionType aResolution = pprtHorizontal,
                         const IppDeviceResolution* aPrinter = nullptr);
// The unit to screen pixels, through thousandths of a millimetre; truncated.
int32_t ppToScreenPixels(float aValue, TppUnitType aUnits, TppResolutionType aResolution = pprtHorizontal,
                         const IppDeviceResolution* aPrinter = nullptr);

// Every line converted in place, for property editors: from thousandths
// (a line that is no integer counts 0) to the unit in general format with 7
// significant digits, or from the unit (a line that is no number counts 0)
// to thousandths as a decimal integer. Numbers follow the library's locale.
void ppFromMMThousandthsList(TStringList& aLines, TppUnitType aUnits,
                             TppResolutionType aResolution = pprtHorizontal,
                             const IppDeviceResolution* aPrinter = nullptr);
void ppToMMThousandthsList(TStringList& aLines, TppUnitType aUnits,
                           TppResolutionType aResolution = pprtHorizontal,
                           const IppDeviceResolution* aPrinter = nullptr);

// Sizes designed at 96 pixels per inch to the screen's resolution and back,
// rounded; unchanged on a 96 pixels-per-inch screen.
int32_t ppScaleToScreenDPI(int32_t aValue);
int32_t ppScaleFromScreenDPI(int32_t aValue);

// The scale that fits a picture into a box keeping its proportions: the
// smaller of the two ratios; 0 for a picture without width or height.
double ppCalcFitScale(int32_t aPictureWidth, int32_t aPictureHeight, int32_t aBoxWidth, int32_t aBoxHeight);

// Measured with the font on a scratch canvas at the screen's resolution, in
// screen pixels.
int32_t ppGetAverageCharWidth(const TFont& aFont);
int32_t ppGetTextWidth(const TFont& aFont, const QString& aText);
int32_t ppGetTextHeight(const TFont& aFont, const QString& aText);
