// BM_HtmlListing: the listing the PDF benchmark draws (A4 pages of 32 items
// built by hand as draw commands) for 1,000 and 10,000 items, written by the
// "HTMLFile" device as one file (style 0) and as a file per page (style 1). Counters: pages, pages_per_second and
// end_job_ms, the time of the job's end (where the single file is written); image_files, the pictures the export wrote (the rules of every page are
// equal, so the first page's pictures serve them all). With
// VELMIRA_TEST_OUTPUT set the files stay there: the 10,000-item run as
// listing.htm with its picture folder.

#include "report/export/ppHTMLDevice.h"
#include "report/foundation/ppPage.h"
#include "tests/report/pdf/ListingPages.h"

#include "BenchApplication.h"

#include <QDir>
#include <QElapsedTimer>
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
    const bool pagePerFile = state.range(1) == 1;
    const std::vector<std::unique_ptr<TppPage>> pages = ListingPages(items);
    QTemporaryDir temporary;
    const QString named = qEnvironmentVariable("VELMIRA_TEST_OUTPUT");
    const QString folder = named.isEmpty() || items != 10000 || pagePerFile ? temporary.path() : named;
    QDir().mkpath(folder);
    const QString fileName = folder + QStringLiteral("/listing.htm");
    double endMs = 0;
    for (auto _ : state) {
        TppHTMLDevice device(nullptr);
        device.SetStyleName(pagePerFile ? QStringLiteral("PagePerFile") : QStringLiteral("SingleFile"));
        device.SetFileName(fileName);
        device.StartJob();
        for (const auto& page : pages)
            device.ReceivePage(page.get());
        QElapsedTimer end;
        end.start();
        device.EndJob();
        endMs = double(end.elapsed());
    }
    const auto count = static_cast<double>(pages.size());
    state.counters["pages"] = count;
    state.counters["end_job_ms"] = endMs;
    state.counters["pages_per_second"] = benchmark::Counter(count * state.iterations(), benchmark::Counter::kIsRate);
    const QString images = folder + (pagePerFile ? QStringLiteral("/listing/images") : QStringLiteral("/listing_htm_images"));
    state.counters["image_files"] = double(QDir(images).entryList({QStringLiteral("T*")}, QDir::Files).size());
}

} // namespace

BENCHMARK(BM_HtmlListing)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->ArgNames({"items", "style"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
