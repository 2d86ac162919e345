#pragma once
// The listing of BM_PdfListing drawn with libharu (libhpdf, C), as
// bench/reportlab_listing.py draws it: Helvetica and Helvetica-Bold, not
// embedded, compressed pages.

#include <QString>

// Writes the file and returns its pages per second; 0 when libharu fails.
double HaruListingPagesPerSecond(const QString& aFileName);
