/*
 * Converts between a report's thousandths of a millimetre and the units that users and devices
 * count in. The public conversions look up the screen's and the printer's resolution and hand both
 * to FromMMThousandths or ToMMThousandths, so the factor and the rounding stand in one place. A
 * conversion from pixels to another unit or back goes through whole thousandths and is rounded at
 * that step too. The text measures share one scratch canvas under a lock. Both halves read the
 * screen resolution, so sizes computed before it is set follow the old one.
 */
#include "report/foundation/ppUnits.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppUtils.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// Atomic, so that one thread may convert or measure while another sets the resolution.
std::atomic<int32_t> GScreenPixelsPerInch{96};

// Widening the float to long double keeps its exact value, so results follow the float and not the
// decimal 0.03937.
constexpr long double Inch = ppInchesPerMillimetre;

int32_t TruncToInt32(long double aValue)
{
    return ppRoundToInt32(std::trunc(aValue));
}

// A printer that reports zero or less counts as no printer, which also keeps a zero divisor out of
// ToMMThousandths.
int32_t PixelsPerInch(TppResolutionType aResolution, const IppDeviceResolution* aPrinter)
{
    const int32_t printer = aPrinter ? aPrinter->GetPixelsPerInch(aResolution) : 0;
    return printer > 0 ? printer : ppScreenPixelsPerInch();
}

// At 96 pixels per inch 25400 becomes 25.4 mm, then 25.4 * 0.03937 * 96 = 95.9998, which rounds to
// 96 pixels. In inches the same value is 0.999998, and the four decimals make it 1.
float FromMMThousandths(int32_t aValue, TppUnitType aUnits, int32_t aScreenPPI, int32_t aPrinterPPI)
{
    const long double mm = aValue / 1000.0L;
    switch (aUnits) {
    case utScreenPixels:
        return static_cast<float>(std::rint(mm * Inch * aScreenPPI));
    case utInches:
        return static_cast<float>(std::rint(mm * Inch * 10000) / 10000);
    case utMillimeters:
        return static_cast<float>(mm);
    case utPrinterPixels:
        return static_cast<float>(std::rint(mm * Inch * aPrinterPPI));
    case utMMThousandths:
        return static_cast<float>(aValue);
    }
    return 0;
}

// The inverse of FromMMThousandths: 96 pixels / 96 / 0.03937 * 1000 = 25400.05, rounded to 25400.
// Both resolutions are divisors and must be positive.
int32_t ToMMThousandths(float aValue, TppUnitType aUnits, int32_t aScreenPPI, int32_t aPrinterPPI)
{
    const long double value = aValue;
    switch (aUnits) {
    case utScreenPixels:
        return ppRoundToInt32(value / aScreenPPI / Inch * 1000);
    case utInches:
        return ppRoundToInt32(value / Inch * 1000);
    case utMillimeters:
        return ppRoundToInt32(value * 1000);
    case utPrinterPixels:
        return ppRoundToInt32(value / aPrinterPPI / Inch * 1000);
    case utMMThousandths:
        return TruncToInt32(value);
    }
    return 0;
}

// The scratch canvas the text measuring shares, one caller at a time.
struct TMeasuringCanvas {
    std::mutex Lock;
    TBitmap Bitmap{1, 1};
};

// Built at the first measurement and kept until the program ends; the language makes that first
// construction safe across threads.
TMeasuringCanvas& MeasuringCanvas()
{
    static TMeasuringCanvas canvas;
    return canvas;
}

// Holds the lock until measure returns, as the font and the canvas are shared. The mutex is not
// recursive, so measure must not call another of the measuring functions.
template <typename Measure> int32_t MeasureWith(const TFont& aFont, Measure measure)
{
    TMeasuringCanvas& scratch = MeasuringCanvas();
    const std::lock_guard guard(scratch.Lock);
    TCanvas* canvas = scratch.Bitmap.GetCanvas();
    TFont* font = canvas->GetFont();
    font->SetData(aFont.GetData());
    // The answer is in screen pixels whatever device the font was made for:
    // the same point size at the screen's resolution.
    const int32_t ppi = ppScreenPixelsPerInch();
    if (font->GetPixelsPerInch() != ppi) {
        // The point size is read under the font's old resolution and set again under the new one;
        // read after the change, it could no longer be relied on to be the size asked for.
        const int32_t size = font->GetSize();
        font->SetPixelsPerInch(ppi);
        font->SetSize(size);
    }
    return measure(*canvas);
}

} // namespace

IppDeviceResolution::~IppDeviceResolution() = default;

int32_t ppRoundToInt32(long double aValue)
{
    // NaN fails both range tests below and would reach the cast, whose result is then undefined.
    if (std::isnan(aValue))
        return 0;
    // Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    const long double rounded = std::rint(aValue);
    if (rounded >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (rounded <= std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

int32_t ppScreenPixelsPerInch()
{
    return GScreenPixelsPerInch;
}

void ppSetScreenPixelsPerInch(int32_t aPixelsPerInch)
{
    // Zero and negative values leave the present resolution standing, since conversions divide by
    // it.
    if (aPixelsPerInch > 0)
        GScreenPixelsPerInch = aPixelsPerInch;
}

float ppFromMMThousandths(int32_t aValue, TppUnitType aUnits, TppResolutionType aResolution,
                          const IppDeviceResolution* aPrinter)
{
    return FromMMThousandths(aValue, aUnits, ppScreenPixelsPerInch(), PixelsPerInch(aResolution, aPrinter));
}

int32_t ppToMMThousandths(float aValue, TppUnitType aUnits, TppResolutionType aResolution,
                          const IppDeviceResolution* aPrinter)
{
    return ToMMThousandths(aValue, aUnits, ppScreenPixelsPerInch(), PixelsPerInch(aResolution, aPrinter));
}

float ppFromMMThousandthsPPI(int32_t aValue, TppUnitType aUnits, int32_t aPixelsPerInch)
{
    return FromMMThousandths(aValue, aUnits, aPixelsPerInch, aPixelsPerInch);
}

int32_t ppToMMThousandthsPPI(float aValue, TppUnitType aUnits, int32_t aPixelsPerInch)
{
    return ToMMThousandths(aValue, aUnits, aPixelsPerInch, aPixelsPerInch);
}

float ppFromScreenPixels(float aValue, TppUnitType aUnits, TppResolutionType aResolution,
                         const IppDeviceResolution* aPrinter)
{
    return ppFromMMThousandths(ppToMMThousandths(aValue, utScreenPixels, aResolution, aPrinter), aUnits,
                               aResolution, aPrinter);
}

int32_t ppToScreenPixels(float aValue, TppUnitType aUnits, TppResolutionType aResolution,
                         const IppDeviceResolution* aPrinter)
{
    const int32_t thousandths = ppToMMThousandths(aValue, aUnits, aResolution, aPrinter);
    // The pixels come back already rounded to a whole number, so truncating here only brings them
    // into the integer range. Half an inch is 12700 thousandths, then 47.9999 pixels, rounded to
    // 48.
    return TruncToInt32(ppFromMMThousandths(thousandths, utScreenPixels, aResolution, aPrinter));
}

void ppFromMMThousandthsList(TStringList& aLines, TppUnitType aUnits, TppResolutionType aResolution,
                             const IppDeviceResolution* aPrinter)
{
    for (int32_t i = 0; i < aLines.GetCount(); ++i) {
        // Set to 0 for each line, because a failed parse leaves it untouched. A line "12700" shown
        // in inches becomes 0.5.
        int32_t thousandths = 0;
        ppTryStrToThousandths(aLines[i], thousandths);
        const float value = ppFromMMThousandths(thousandths, aUnits, aResolution, aPrinter);
        aLines.SetStrings(i, FloatToStrF(value, ffGeneral, 7, 0, ppFormatSettings()));
    }
}

void ppToMMThousandthsList(TStringList& aLines, TppUnitType aUnits, TppResolutionType aResolution,
                           const IppDeviceResolution* aPrinter)
{
    for (int32_t i = 0; i < aLines.GetCount(); ++i) {
        const Extended value = StrToFloatDef(aLines[i], 0, ppFormatSettings());
        aLines.SetStrings(
            i, IntToStr(ppToMMThousandths(static_cast<float>(value), aUnits, aResolution, aPrinter)));
    }
}

int32_t ppScaleToScreenDPI(int32_t aValue)
{
    const int32_t ppi = ppScreenPixelsPerInch();
    // The long double product cannot overflow 32 bits. At 120 pixels per inch 10 becomes 12.5 and
    // rounds to the even 12; the way back gives 9.6, rounded to 10.
    return ppi == 96 ? aValue : ppRoundToInt32(static_cast<long double>(aValue) * ppi / 96);
}

int32_t ppScaleFromScreenDPI(int32_t aValue)
{
    const int32_t ppi = ppScreenPixelsPerInch();
    return ppi == 96 ? aValue : ppRoundToInt32(static_cast<long double>(aValue) * 96 / ppi);
}

// A 200 x 100 picture in a 100 x 100 box has the ratios 0.5 and 1, so 0.5 fits both sides. The box
// is not checked: a box side of 0 gives a scale of 0 when the other side is not negative.
double ppCalcFitScale(int32_t aPictureWidth, int32_t aPictureHeight, int32_t aBoxWidth, int32_t aBoxHeight)
{
    if (aPictureWidth <= 0 || aPictureHeight <= 0)
        return 0;
    return std::min(static_cast<double>(aBoxWidth) / aPictureWidth,
                    static_cast<double>(aBoxHeight) / aPictureHeight);
}

int32_t ppGetAverageCharWidth(const TFont& aFont)
{
    return MeasureWith(aFont, [](TCanvas& canvas) { return canvas.GetTextMetrics().tmAveCharWidth; });
}

int32_t ppGetTextWidth(const TFont& aFont, const QString& aText)
{
    return MeasureWith(aFont, [&aText](TCanvas& canvas) { return canvas.TextWidth(aText); });
}

int32_t ppGetTextHeight(const TFont& aFont, const QString& aText)
{
    return MeasureWith(aFont, [&aText](TCanvas& canvas) { return canvas.TextHeight(aText); });
}
