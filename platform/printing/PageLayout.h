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

// See PrinterMetrics (Printers.h) for the choices made.
TPrinterPage PrinterPage(const TPrinterCapabilities& capabilities, const TDeviceMode& mode);
TPrinterMetrics MetricsOf(const TPrinterPage& page);
