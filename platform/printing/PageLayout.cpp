#include "platform/printing/PageLayout.h"

#include "platform/printing/PaperSizes.h"

#include <QMarginsF>
#include <QPageSize>
#include <QRect>
#include <QSizeF>

#include <algorithm>

namespace {

// The smallest custom side taken, tenths of a millimetre: a smaller one has
// no page size at all in whole points.
constexpr int32_t kMinCustomSize = 10;

// A job draws at one resolution on both axes: the horizontal one asked for
// when the printer has it, else the printer's own.
int32_t Resolution(const TPrinterCapabilities& caps, const TDeviceMode& mode)
{
    const int16_t asked = mode.Has(DM_PRINTQUALITY) ? mode.PrintQuality : 0;
    const auto listed = std::find_if(caps.Resolutions.begin(), caps.Resolutions.end(),
                                     [&](const TPrinterResolution& r) { return r.X == asked; });
    if (asked > 0 && listed != caps.Resolutions.end())
        return asked;
    if (caps.Defaults.PrintQuality > 0)
        return caps.Defaults.PrintQuality;
    return caps.Resolutions.empty() ? 300 : caps.Resolutions.front().X;
}

TPrinterPaper DefaultPaper(const TPrinterCapabilities& caps)
{
    if (const TPrinterPaper* paper = caps.FindPaper(caps.Defaults.PaperSize))
        return *paper;
    if (!caps.Papers.empty())
        return caps.Papers.front();
    const TStandardPaper a4 = *FindStandardPaper(DMPAPER_A4);
    return {QStringLiteral("A4"), QString(), DMPAPER_A4, PaperTenthsOfMM(a4, false),
            PaperTenthsOfMM(a4, true)};
}

} // namespace

TPrinterPaper ChosenPaper(const TPrinterCapabilities& caps, const TDeviceMode& mode)
{
    if (mode.Has(DM_PAPERSIZE))
        if (const TPrinterPaper* paper = caps.FindPaper(mode.PaperSize))
            return *paper;
    TPrinterPaper paper = DefaultPaper(caps);
    if (mode.Has(DM_PAPERWIDTH) && mode.Has(DM_PAPERLENGTH) && mode.PaperWidth > 0 && mode.PaperLength > 0) {
        paper.Name.clear();
        paper.Media.clear();
        paper.Code = DMPAPER_USER;
        paper.Width = std::max<int32_t>(mode.PaperWidth, kMinCustomSize);
        paper.Height = std::max<int32_t>(mode.PaperLength, kMinCustomSize);
    }
    return paper;
}

namespace {

// A sheet narrower than its margins has no room for them: it is printed
// edge to edge rather than given a printable area of negative size.
void FitMargins(int32_t size, int32_t& before, int32_t& after)
{
    if (before + after >= size * 10)
        before = after = 0;
}

} // namespace

TPrinterPage PrinterPage(const TPrinterCapabilities& caps, const TDeviceMode& mode)
{
    TPrinterPaper paper = ChosenPaper(caps, mode);
    FitMargins(paper.Width, paper.MarginLeft, paper.MarginRight);
    FitMargins(paper.Height, paper.MarginTop, paper.MarginBottom);
    const bool landscape = mode.Has(DM_ORIENTATION) && mode.Orientation == DMORIENT_LANDSCAPE;
    const QPageSize size(QSizeF(paper.Width / 10.0, paper.Height / 10.0), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    // Turned a quarter clockwise: the left edge of the sheet becomes the top.
    const QMarginsF margins =
        landscape ? QMarginsF(paper.MarginBottom, paper.MarginLeft, paper.MarginTop, paper.MarginRight)
                  : QMarginsF(paper.MarginLeft, paper.MarginTop, paper.MarginRight, paper.MarginBottom);
    TPrinterPage page;
    page.Layout = QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                              margins / 100.0, QPageLayout::Millimeter);
    page.PixelsPerInch = Resolution(caps, mode);
    return page;
}

TPrinterMetrics MetricsOf(const TPrinterPage& page)
{
    const int32_t dpi = page.PixelsPerInch;
    const QRect full = page.Layout.fullRectPixels(dpi);
    const QRect paint = page.Layout.paintRectPixels(dpi);
    return {dpi, dpi, full.width(), full.height(), paint.x(), paint.y(), paint.width(), paint.height()};
}
