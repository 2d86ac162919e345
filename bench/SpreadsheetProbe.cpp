// One spreadsheet export in a fresh process, for compare_spreadsheets.py:
//
//     velmira_spreadsheet_probe DEVICE ITEMS FILE
//
// DEVICE is xls-data, xls-report, xlsx-data or xlsx-report (our devices over
// the listing pages) or libxlsxwriter (the same rows through libxlsxwriter in
// its constant-memory mode). Prints the items per second of the export
// alone, the pages built beforehand, and the page faults it took (memory
// touched for the first time); exits 2 when the peer is not built in.

#include "BenchApplication.h"
#include "SpreadsheetListing.h"
#include "XlsxWriterListing.h"

#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DEVICE ITEMS FILE\n", argv[0]);
        return 1;
    }
    const char* kind = argv[1];
    const int32_t items = std::atoi(argv[2]);
    const QString fileName = QString::fromLocal8Bit(argv[3]);
    double rate = 0;
    long faults = 0;
    if (std::strcmp(kind, "libxlsxwriter") == 0) {
        faults = MinorFaults();
        rate = XlsxWriterItemsPerSecond(fileName, items);
        faults = MinorFaults() - faults;
        if (rate == 0)
            return 2;
    } else {
        static const char* const names[] = {"xls-data", "xls-report", "xlsx-data", "xlsx-report"};
        int device = 0;
        while (device < 4 && std::strcmp(kind, names[device]) != 0)
            ++device;
        if (device == 4) {
            std::fprintf(stderr, "unknown device %s\n", kind);
            return 1;
        }
        EnsureBenchApplication();
        const auto pages = SpreadsheetListingPages(items);
        faults = MinorFaults();
        QElapsedTimer timer;
        timer.start();
        ExportSpreadsheetListing(static_cast<TSpreadsheetDevice>(device), pages, fileName, false);
        rate = items / (double(timer.nsecsElapsed()) / 1e9);
        faults = MinorFaults() - faults;
    }
    std::printf("%.1f items/s, %ld page faults\n", rate, faults);
    return 0;
}
