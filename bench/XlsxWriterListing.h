#pragma once
// The listing rows of the spreadsheet benchmarks written with libxlsxwriter
// (C) in its constant-memory mode: per item ten cells, two integers, two
// currency amounts formatted "#,0.00" and six texts, as
// bench/openpyxl_listing.py writes them.

#include <QString>

#include <cstdint>

// Items per second writing aItems rows into the file; 0 when the library
// fails or the benchmark was built without it.
double XlsxWriterItemsPerSecond(const QString& aFileName, int32_t aItems);
