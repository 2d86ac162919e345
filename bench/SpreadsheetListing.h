#pragma once
// The listing the spreadsheet benchmarks export: the pages the PDF
// benchmark draws (A4 pages of 32 items, each item's ten texts one band
// instance) typed as a report gives them, written by one of the four
// spreadsheet devices into a file.

#include "report/foundation/ppPage.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

enum class TSpreadsheetDevice { XlsData, XlsReport, XlsxData, XlsxReport };

// The header and footer texts in their bands, each item's ten texts one
// detail band instance whose components are numbered in page order; the
// numbers integers, the amounts currency "#,0.00".
std::vector<std::unique_ptr<TppPage>> SpreadsheetListingPages(int32_t aItems);

// One job of the device over the pages; the workbook's streams in memory or
// in temporary files.
void ExportSpreadsheetListing(TSpreadsheetDevice aDevice, const std::vector<std::unique_ptr<TppPage>>& aPages,
                              const QString& aFileName, bool aCacheToFile);
