#pragma once
// The page a device mode gives on a printer as Qt's page layout, shared by
// the metrics a printer reports while idle and the printer a job draws on,
// so that both agree to the pixel.

#include "platform/printing/Printers.h"

#include <QPageLayout>

struct TPrinterPage {
    QPageLayout Layout;
    int32_t PixelsPerInch = 0;
};

// The paper a device mode asks for on a printer: a listed one (its code),
// else one of the mode's own size (Code DMPAPER_USER, no media name), else
// the printer's default paper.
TPrinterPaper ChosenPaper(const TPrinterCapabilities& capabilities, const TDeviceMode& mode);
// See PrinterMetrics (Printers.h) for the choices made.
TPrinterPage PrinterPage(const TPrinterCapabilities& capabilities, const TDeviceMode& mode);
TPrinterMetrics MetricsOf(const TPrinterPage& page);
