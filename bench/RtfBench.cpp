// BM_RtfListing: the listing the PDF benchmark draws (A4 pages of 32 items
// built by hand as draw commands) cut to 20 and to 2,000 pages, written by
// the "PDF" device, by the "RTF" device and by the "RTF" device with its
// body cached in a file, in one run. Counters: pages, pages_per_second, and
// peak_kb, the most memory the export held above what the process held
// before it (the process's peak is reset before each run; run one case per
// process with --benchmark_filter, as the allocator keeps what earlier runs
// freed). With
// VELMIRA_TEST_OUTPUT set the files stay there under the benchmark's names.

#include "report/export/ppRTFDevice.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPage.h"
#include "report/pdf/ppPDFDevice.h"
#include "tests/report/pdf/ListingPages.h"

#include "BenchApplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

enum TListingDevice { ldPDF, ldRTF, ldRTFCached };

// A line of /proc/self/status in kilobytes; 0 where there is none.
double StatusKilobytes(const QByteArray& aName)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(aName + ':'))
            return line.mid(aName.size() + 1).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// Forgets the process's peak resident size, so the next peak is the run's.
void ResetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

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
    const auto pageCount = static_cast<int32_t>(state.range(0));
    const auto kind = static_cast<TListingDevice>(state.range(1));
    const std::vector<std::unique_ptr<TppPage>> pages = ListingPages(pageCount * 32 - 16);
    QTemporaryDir temporary;
    const QString named = qEnvironmentVariable("VELMIRA_TEST_OUTPUT");
    const QString folder = named.isEmpty() ? temporary.path() : named;
    QDir().mkpath(folder);
    static const char* const Extensions[] = {"pdf", "rtf", "cached.rtf"};
    const QString fileName = folder + QStringLiteral("/BM_RtfListing.%1.%2").arg(pageCount).arg(QLatin1String(Extensions[kind]));
    double peak = 0;
    for (auto _ : state) {
        const double before = StatusKilobytes("VmRSS");
        ResetPeakMemory();
        const std::unique_ptr<TppFileDevice> device = ListingDevice(kind);
        device->SetFileName(fileName);
        device->StartJob();
        for (const auto& page : pages)
            device->ReceivePage(page.get());
        device->EndJob();
        peak = std::max(peak, StatusKilobytes("VmHWM") - before);
    }
    const auto count = static_cast<double>(pages.size());
    state.counters["pages"] = count;
    state.counters["pages_per_second"] = benchmark::Counter(count * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_kb"] = peak;
}

} // namespace

BENCHMARK(BM_RtfListing)
    ->ArgsProduct({{20, 2000}, {ldPDF, ldRTF, ldRTFCached}})
    ->ArgNames({"pages", "device"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
