#pragma once
// The run the file-device benchmarks share: the listing the PDF benchmark
// draws (A4 pages of 32 items built by hand as draw commands), cut to
// state.range(0) pages, written once per iteration by a device the benchmark
// makes, into VELMIRA_TEST_OUTPUT when it is set (the files stay there under
// the names given) or a temporary folder. Counters: pages, pages_per_second,
// and peak_kb, the most memory the export held above what the process held
// before it (run one case per process with --benchmark_filter for a clean
// peak, as the allocator keeps what earlier runs freed).

#include "PeakMemory.h"
#include "report/foundation/ppFileDevice.h"
#include "report/foundation/ppPage.h"
#include "tests/report/pdf/ListingPages.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

inline int32_t ListingPageCount(const benchmark::State& state) { return static_cast<int32_t>(state.range(0)); }

inline void ExportListing(benchmark::State& state, const QString& aFileName,
                          const std::function<std::unique_ptr<TppFileDevice>()>& aMakeDevice)
{
    const std::vector<std::unique_ptr<TppPage>> pages = ListingPages(ListingPageCount(state) * 32 - 16);
    QTemporaryDir temporary;
    const QString named = qEnvironmentVariable("VELMIRA_TEST_OUTPUT");
    const QString folder = named.isEmpty() ? temporary.path() : named;
    QDir().mkpath(folder);
    double peak = 0;
    for (auto _ : state) {
        const double before = StatusKilobytes("VmRSS");
        ResetPeakMemory();
        const std::unique_ptr<TppFileDevice> device = aMakeDevice();
        device->SetFileName(folder + u'/' + aFileName);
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
