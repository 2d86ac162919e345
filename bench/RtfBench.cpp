// BM_RtfListing: the listing (ListingExport.h) cut to 20 and to 2,000 pages,
// written by the "PDF" device, by the "RTF" device and by the "RTF" device
// with its body cached in a file, in one run.

#include "report/export/ppRTFDevice.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/pdf/ppPDFDevice.h"

#include "BenchApplication.h"
#include "ListingExport.h"

#include <memory>

namespace {

enum TListingDevice { ldPDF, ldRTF, ldRTFCached };

std::unique_ptr<TppFileDevice> ListingDevice(TListingDevice aKind)
{
    if (aKind == ldPDF)
        return std::make_unique<TppPDFDevice>(nullptr);
    auto device = std::make_unique<TppRTFDevice>(nullptr);
    TppRTFSettings settings;
    settings.SetCacheToFile(aKind == ldRTFCached);
    device->SetRTFSettings(&settings);
    return device;
}

void BM_RtfListing(benchmark::State& state)
{
    EnsureBenchApplication();
    RegisterPDFClasses();
    RegisterRTFDevices();
    const auto kind = static_cast<TListingDevice>(state.range(1));
    static const char* const Extensions[] = {"pdf", "rtf", "cached.rtf"};
    ExportListing(state,
                  QStringLiteral("BM_RtfListing.%1.%2").arg(ListingPageCount(state)).arg(QLatin1String(Extensions[kind])),
                  [kind] { return ListingDevice(kind); });
}

} // namespace

BENCHMARK(BM_RtfListing)
    ->ArgsProduct({{20, 2000}, {ldPDF, ldRTF, ldRTFCached}})
    ->ArgNames({"pages", "device"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
