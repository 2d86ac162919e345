// BM_HtmlListing: the listing the PDF benchmark draws (A4 pages of 32 items
// built by hand as draw commands) for 1,000 and 10,000 items, written by the
// "HTMLFile" device as one file. Counters: pages, pages_per_second and
// image_files, the pictures the export wrote (the rules of every page are
// equal, so the first page's pictures serve them all). With
// VELMIRA_TEST_OUTPUT set the files stay there: the 10,000-item run as
// listing.htm with its picture folder.

#include "report/export/ppHTMLDevice.h"
#include "report/foundation/ppPage.h"
#include "tests/report/pdf/ListingPages.h"

#include "BenchApplication.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void BM_HtmlListing(benchmark::State& state)
{
    EnsureBenchApplication();
    RegisterHTMLDevices();
    const auto items = static_cast<int32_t>(state.range(0));
    const std::vector<std::unique_ptr<TppPage>> pages = ListingPages(items);
    QTemporaryDir temporary;
    const QString named = qEnvironmentVariable("VELMIRA_TEST_OUTPUT");
    const QString folder = named.isEmpty() || items != 10000 ? temporary.path() : named;
    QDir().mkpath(folder);
    const QString fileName = folder + QStringLiteral("/listing.htm");
    for (auto _ : state) {
        TppHTMLDevice device(nullptr);
        device.SetFileName(fileName);
        device.StartJob();
        for (const auto& page : pages)
            device.ReceivePage(page.get());
        device.EndJob();
    }
    const auto count = static_cast<double>(pages.size());
    state.counters["pages"] = count;
    state.counters["pages_per_second"] = benchmark::Counter(count * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["image_files"] =
        double(QDir(folder + QStringLiteral("/listing_htm_images")).entryList({QStringLiteral("T*")}, QDir::Files).size());
}

} // namespace

BENCHMARK(BM_HtmlListing)->Arg(1000)->Arg(10000)->ArgNames({"items"})->Unit(benchmark::kMillisecond)->Iterations(1);
