#include "platform/printing/PageLayout.h"

#include "platform/printing/PaperSizes.h"

#include <QMarginsF>
#include <QPageSize>
#include <QRect>
#include <QSizeF>

#include <algorithm>

namespace {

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
        paper.Width = mode.PaperWidth;
        paper.Height = mode.PaperLength;
    }
    return paper;
}

} // namespace

TPrinterPage PrinterPage(const TPrinterCapabilities& caps, const TDeviceMode& mode)
{
    const TPrinterPaper paper = ChosenPaper(caps, mode);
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
