#pragma once
// The listing of BM_PdfListing drawn with libharu (libhpdf, C), as
// bench/reportlab_listing.py draws it: Helvetica and Helvetica-Bold, not
// embedded, compressed pages.

#include <QString>

struct THaruRates {
    double PagesPerSecond = 0;
    // Pages per second of the process's CPU time.
    double CpuPagesPerSecond = 0;
};

// Writes the file and returns its rates; 0 when libharu fails.
THaruRates HaruListingRates(const QString& aFileName);
