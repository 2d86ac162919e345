// The table grid report over 10,000 generated records (5 columns, the last a
// memo of varying length), generated page by page to no device: how fast
// the late pages come compared with the early ones, how memory grows from
// 50 to 500 pages, and the grid's cost over the same fields as plain
// data-aware texts.

#include "BenchApplication.h"
#include "PeakMemory.h"

#include "report/components/ComponentsClasses.h"
#include "report/engine/EngineClasses.h"
#include "report/foundation/ppDevice.h"
#include "report/model/ppClass.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/model/ModelClasses.h"
#include "tests/report/components/TableGridReport.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Values follow from the index alone, so every run sees the same records. Index 4 gives item 5,
// lot 5, quantity 4 * 13 % 500 = 52 and the word list five times; the repeats cycle from one to
// five, which varies the memo's height.
TTableGridData Records(int32_t aCount)
{
    TTableGridData data;
    data.Columns = {QStringLiteral("Item"), QStringLiteral("Lote"), QStringLiteral("Quantidade"),
                    QStringLiteral("Unidade"), QStringLiteral("Descrição")};
    const QString words = QStringLiteral("caneta papel resma grampeador clipe pasta toner cartucho etiqueta régua ");
    for (int32_t i = 0; i < aCount; ++i)
        data.Records.push_back({QString::number(i + 1), QString::number(i % 7 + 1), QString::number(i * 13 % 500),
                                QStringLiteral("UN"), words.repeated(1 + i % 5)});
    return data;
}

void Prepare()
{
    EnsureBenchApplication();
    RegisterReportFoundationClasses();
    RegisterModelClasses();
    RegisterEngineClasses();
    RegisterComponentsClasses();
}

// Generates up to aLastPage pages, calling aOnPage after each.
void Generate(TTableGridReport& aReport, int32_t aLastPage, const std::function<void(int32_t)>& aOnPage)
{
    TppCustomEngine* engine = aReport.Report().GetEngine();
    int32_t pages = 0;
    // The handler refers to this call's locals, so it is good only until RequestPage returns. Each
    // caller here builds a new report for each call.
    engine->AfterSendPage = [&](TObject*) {
        aOnPage(++pages);
        // Asked for after aOnPage, so the last page is reported too.
        if (pages == aLastPage)
            engine->SetStopPrinting(true);
    };
    TppPageRequest request;
    // All pages are requested; the handler's stop ends the run early, and a shorter report simply
    // runs out.
    request.SetPageSetting(psAll);
    aReport.Report().RequestPage(nullptr, &request);
}

void BM_TableGridLatePagesKeepPace(benchmark::State& aState)
{
    Prepare();
    const TTableGridData data = Records(10000);
    for (auto _ : aState) {
        TTableGridReport report(data);
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        // These are filled in only as the pages arrive, so the figures below need a report of at
        // least 500 pages.
        clock::time_point at100, at400, at500;
        Generate(report, 500, [&](int32_t aPage) {
            if (aPage == 100)
                at100 = clock::now();
            else if (aPage == 400)
                at400 = clock::now();
            else if (aPage == 500)
                at500 = clock::now();
        });
        // Both windows span 100 pages, but the early one also holds the start of generation. If
        // the first takes 0.5 s and the last 0.625 s, the rates are 200 and 160 and
        // late_over_early is 0.8.
        const double early = 100 / std::chrono::duration<double>(at100 - start).count();
        const double late = 100 / std::chrono::duration<double>(at500 - at400).count();
        aState.counters["pages_per_s_1_100"] = early;
        aState.counters["pages_per_s_400_500"] = late;
        aState.counters["late_over_early"] = late / early;
    }
}
BENCHMARK(BM_TableGridLatePagesKeepPace)->Iterations(1)->Unit(benchmark::kSecond);

void BM_TableGridMemory(benchmark::State& aState)
{
    Prepare();
    const TTableGridData data = Records(10000);
    for (auto _ : aState) {
        double peaks[2] = {};
        int32_t slot = 0;
        for (int32_t pages : {50, 500}) {
            // The baseline is read anew for each size, after the records exist but before the
            // report does, so the growth covers the report and its pages, not the records.
            const double before = StatusKilobytes("VmRSS");
            ResetPeakMemory();
            TTableGridReport report(data);
            Generate(report, pages, [](int32_t) {});
            peaks[slot++] = StatusKilobytes("VmHWM") - before;
        }
        aState.counters["peak_kb_50"] = peaks[0];
        aState.counters["peak_kb_500"] = peaks[1];
        // Peaks of 2,000 and 3,000 KB give 1.5; memory growing in step with the pages would give
        // about 10.
        aState.counters["ratio_500_over_50"] = peaks[1] / peaks[0];
    }
}
BENCHMARK(BM_TableGridMemory)->Iterations(1)->Unit(benchmark::kSecond);

void BM_TableGridOverPlainTexts(benchmark::State& aState)
{
    Prepare();
    const TTableGridData data = Records(2000);
    for (auto _ : aState) {
        using clock = std::chrono::steady_clock;
        double seconds[2] = {};
        // The grid runs first into slot 0, the plain texts into slot 1. Building the report falls
        // outside the timed span.
        for (bool plain : {false, true}) {
            TTableGridReport report(data, plain);
            int32_t pages = 0;
            const auto start = clock::now();
            // The limit is set far above what 2,000 records should fill, so both layouts run to
            // their end.
            Generate(report, 100000, [&pages](int32_t) { ++pages; });
            seconds[plain ? 1 : 0] = std::chrono::duration<double>(clock::now() - start).count();
            // The layouts may break into different page counts, so the time ratio compares whole
            // reports, not single pages.
            aState.counters[plain ? "pages_plain" : "pages_grid"] = pages;
        }
        aState.counters["grid_s"] = seconds[0];
        aState.counters["plain_s"] = seconds[1];
        aState.counters["grid_over_plain"] = seconds[0] / seconds[1];
    }
}
BENCHMARK(BM_TableGridOverPlainTexts)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
