// BM_ExportListing: the listing (ListingExport.h) cut to 20 and to 2,000
// pages, written by the "TextFile", "ReportTextFile", "ArchiveFile" and
// "PDF" devices in one run.

#include "report/export/ExportClasses.h"
#include "report/foundation/ppDevice.h"
#include "report/pdf/ppPDFDevice.h"

#include "BenchApplication.h"
#include "ListingExport.h"

#include <memory>

namespace {

// Name is the key the device class is looked up by; Extension ends the string passed to
// ExportListing.
struct TExportListingDevice {
    const char* Name;
    const char* Extension;
};

// The benchmark's second argument indexes this table, so its order and length must match the {0,
// 1, 2, 3} registered below: 3 picks "PDF" and "pdf".
const TExportListingDevice ListingDevices[] = {
    {"TextFile", "csv"}, {"ReportTextFile", "txt"}, {"ArchiveFile", "raf"}, {"PDF", "pdf"}};

void BM_ExportListing(benchmark::State& state)
{
    EnsureBenchApplication();
    // Both registrations come before the lookup by name, which otherwise finds no class and skips
    // the run.
    RegisterPDFClasses();
    RegisterExportClasses();
    const TExportListingDevice& kind = ListingDevices[state.range(1)];
    const TClass deviceClass = FindDeviceClass(QLatin1String(kind.Name));
    if (!deviceClass) {
        state.SkipWithError("device not registered");
        return;
    }
    ExportListing(state,
                  QStringLiteral("BM_ExportListing.%1.%2").arg(ListingPageCount(state)).arg(QLatin1String(kind.Extension)),
                  [deviceClass] {
                      // Created without an owner, so the unique_ptr alone deletes it; a class not
                      // derived from TppFileDevice gives null.
                      return std::unique_ptr<TppFileDevice>(
                          dynamic_cast<TppFileDevice*>(CreateComponent(deviceClass, nullptr)));
                  });
}

} // namespace

// Two page counts times four devices make eight runs, one iteration each.
BENCHMARK(BM_ExportListing)
    ->ArgsProduct({{20, 2000}, {0, 1, 2, 3}})
    ->ArgNames({"pages", "device"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
