// The continuous preview headless: from the start of the print to screen
// until the first page is in the paint box, for a short and a long report
// of two-line items with "Página n de m" in the footer (two passes), and a
// scroll through the whole continuous sheet (its cost per page, once every
// page is generated, in the counter scroll_ms_per_page, and the process's
// CPU time for it in scroll_cpu_ms_per_page). Run /20 and /2000
// of the scroll in processes of their own to compare their peak memory
// (reported as the "peak_kb" counter: the process's high-water mark).
// The search bar: Enter once page 1 shows, generation going on, until the
// hit is highlighted: a word first on page 2 (/2000 within 1.25x of /20),
// and a word only on the last page (within 1.5x of going to the last page
// without a search).

#include "bench/HeadlessPreview.h"
#include "bench/PeakMemory.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/rtl/FormatSettings.h"
#include "report/preview/ppPageRenderer.h"
#include "report/preview/ppScrollBox.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPage.h"
#include "report/preview/ppScrollableScreenDevice.h"
#include "report/preview/ppThumbnailViewer.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/preview/ppTextSearchCustomEngine.h"
#include "report/preview/ppTextSearchPreview.h"
#include "report/preview/ppViewr.h"
#include "platform/ui/StdCtrls.h"
#include "tests/report/preview/PreviewFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace {

void BM_PreviewFirstPage(benchmark::State& state)
{
    const auto items = static_cast<int32_t>(state.range(0));
    PreviewFixture report(items);
    for (auto _ : state) {
        TPreview preview(report.Report, 100);
        report.Report->PrintToDevices();
        WaitForAnyPage(preview);
        state.PauseTiming();
        StopGenerating(preview);
        state.ResumeTiming();
    }
    state.counters["peak_kb"] = StatusKilobytes("VmHWM");
}
BENCHMARK(BM_PreviewFirstPage)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// CPU time of the process or the thread: the work itself, which the other
// processes of a loaded machine do not swell as they do the wall clock.
double CpuMs(clockid_t aClock)
{
    timespec now{};
    clock_gettime(aClock, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

void BM_PreviewScroll(benchmark::State& state)
{
    PreviewFixture report(static_cast<int32_t>(state.range(0)) * PreviewFixture::RowsPerPage());
    for (auto _ : state) {
        TPreview preview(report.Report, 0);
        report.Report->PrintToDevices();
        preview.WaitFor([&] { return preview.Device()->LastPageGenerated() && !preview.Viewer->GetBusy(); });
        TScrollBar* bar = preview.Viewer->GetScrollablePaintBox()->GetVerticalScrollbar();
        const int32_t step = std::max(bar->GetPageSize(), 1);
        QElapsedTimer scrolling;
        scrolling.start();
        const double startCpu = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        for (int32_t pos = 0; pos <= bar->GetMax(); pos += step)
            bar->SetPosition(pos);
        const double cpuMs = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - startCpu;
        const double pages = preview.Device()->PagesGenerated();
        state.counters["pages"] = pages;
        state.counters["scroll_ms_per_page"] = pages > 0 ? double(scrolling.nsecsElapsed()) / 1e6 / pages : 0;
        state.counters["scroll_cpu_ms_per_page"] = pages > 0 ? cpuMs / pages : 0;
    }
    state.counters["peak_kb"] = StatusKilobytes("VmHWM");
}
BENCHMARK(BM_PreviewScroll)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The thumbnail strip fed page after page as the viewer receives them: the
// last 20 thumbnails of a long report cost what the first 20 did (the strip
// must not copy itself for every page). Beside the wall clock, the thread's
// own CPU time.
void BM_ThumbnailStrip(benchmark::State& state)
{
    const auto pages = static_cast<int32_t>(state.range(0));
    TppPage page(nullptr);
    page.GetPageDef()->SetmmWidth(210000);
    page.GetPageDef()->SetmmHeight(297000);
    page.SetFinal(true);
    for (int32_t i = 0; i < 20; ++i) {
        auto* line = new TppDrawShape(nullptr);
        line->SetLeft(20000);
        line->SetTop(20000 + i * 12000);
        line->SetWidth(170000);
        line->SetHeight(6000);
        line->GetBrush()->SetColor(i % 2 ? clSilver : clNavy);
        line->SetParent(&page);
    }
    for (auto _ : state) {
        TForm form(nullptr);
        form.SetClientSize(200, 600);
        auto* viewer = new TppViewer(&form);
        viewer->SetParent(&form);
        viewer->SetVisible(false);
        auto* strip = new TppThumbnailViewer(&form);
        strip->SetParent(&form);
        strip->SetBounds(0, 0, 200, 600);
        strip->SetViewer(viewer);
        strip->SetAutoGenerate(true);
        strip->SetThumbnailsVisible(true);
        using Clock = std::chrono::steady_clock;
        double first = 0;
        double last = 0;
        double firstCpu = 0;
        double lastCpu = 0;
        for (int32_t n = 1; n <= pages; ++n) {
            page.SetAbsolutePageNo(n);
            const Clock::time_point start = Clock::now();
            const double startCpu = CpuMs(CLOCK_THREAD_CPUTIME_ID);
            viewer->DoOnPageReceive(&page);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            const double cpuMs = CpuMs(CLOCK_THREAD_CPUTIME_ID) - startCpu;
            if (n <= 20) {
                first += ms;
                firstCpu += cpuMs;
            }
            if (n > pages - 20) {
                last += ms;
                lastCpu += cpuMs;
            }
        }
        state.counters["first20_ms"] = first;
        state.counters["last20_ms"] = last;
        state.counters["first20_cpu_ms"] = firstCpu;
        state.counters["last20_cpu_ms"] = lastCpu;
        state.counters["strip_height"] = strip->GetSpaceUsed();
    }
    state.counters["peak_kb"] = StatusKilobytes("VmHWM");
}
BENCHMARK(BM_ThumbnailStrip)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);
// The preview's search bar on the preview's form, case-sensitive, whole words.
struct TSearchBar {
    explicit TSearchBar(TPreview& aPreview) : Preview(aPreview)
    {
        Settings.SetEnabled(true);
        Settings.SetVisible(true);
        Settings.SetCaseSensitive(true);
        Settings.SetWholeWord(true);
        auto* panel = new TPanel(aPreview.Form.get());
        panel->SetParent(aPreview.Form.get());
        panel->SetAlign(alLeft);
        Search.SetViewer(aPreview.Viewer);
        Search.SetTextSearchSettings(&Settings);
        Search.CreateControls(panel);
        Search.BeforePreview();
    }

    // Typed and Enter, then until the hit is highlighted.
    void Find(const QString& aText)
    {
        Search.GetSearchEdit()->SetText(aText);
        Search.PerformSearchAction(saSearch);
        Preview.WaitFor([&] { return !Search.GetSearchEngine()->GetHighlightDrawCommands().empty(); });
    }

    TPreview& Preview;
    TppTextSearchSettings Settings;
    TppTextSearchPreview Search{nullptr};
};

// From page 1, while the rest is generated, until the word is highlighted.
// "stored_ms": from Enter until the page with the word was stored, the
// generator's share of the time.
void SearchFromPageOne(benchmark::State& state, PreviewFixture& aReport, const QString& aWord, int32_t aPageNo)
{
    for (auto _ : state) {
        // Made and freed while the clock stands: freeing a preview costs
        // with the pages it holds.
        state.PauseTiming();
        auto owned = std::make_unique<TPreview>(aReport.Report, 100);
        TPreview& preview = *owned;
        auto bar = std::make_unique<TSearchBar>(preview);
        aReport.Report->PrintToDevices();
        WaitForFirstPage(preview);
        // How far the generator was when Enter went and when the hit showed:
        // the walk waits for the page with the hit, not for the generator.
        state.counters["pages_at_enter"] = preview.Device()->PagesGenerated();
        QElapsedTimer clock;
        double stored = 0;
        preview.Viewer->OnPageReceive = [&](TObject*, TObject* aPage) {
            const auto* page = static_cast<TppPage*>(aPage);
            if (page->GetFinal() && page->GetAbsolutePageNo() == aPageNo)
                stored = double(clock.nsecsElapsed()) / 1e6;
        };
        clock.start();
        state.ResumeTiming();
        bar->Find(aWord);
        state.PauseTiming();
        preview.Viewer->OnPageReceive = nullptr;
        state.counters["stored_ms"] = stored;
        state.counters["pages_at_hit"] = preview.Device()->PagesGenerated();
        state.counters["page"] = preview.Viewer->GetAbsolutePageNo();
        StopGenerating(preview);
        bar.reset();
        owned.reset();
        state.ResumeTiming();
    }
}

void BM_SearchFirstHit(benchmark::State& state)
{
    PreviewFixture report(static_cast<int32_t>(state.range(0)) * PreviewFixture::RowsPerPage());
    SearchFromPageOne(state, report, QStringLiteral("Item %1").arg(PreviewFixture::RowsPerPage() + 1), 2);
}
BENCHMARK(BM_SearchFirstHit)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SearchLastPage(benchmark::State& state)
{
    const int32_t items = static_cast<int32_t>(state.range(0)) * PreviewFixture::RowsPerPage();
    PreviewFixture report(items);
    SearchFromPageOne(state, report, QStringLiteral("Item %1").arg(items), static_cast<int32_t>(state.range(0)));
}
BENCHMARK(BM_SearchLastPage)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The last-page action from page 1 without a search, for BM_SearchLastPage.
void BM_PreviewAllPages(benchmark::State& state)
{
    PreviewFixture report(static_cast<int32_t>(state.range(0)) * PreviewFixture::RowsPerPage());
    for (auto _ : state) {
        state.PauseTiming();
        auto owned = std::make_unique<TPreview>(report.Report, 100);
        TPreview& preview = *owned;
        report.Report->PrintToDevices();
        WaitForFirstPage(preview);
        state.ResumeTiming();
        preview.Viewer->LastPage();
        preview.WaitFor([&] {
            return preview.Device()->LastPageGenerated() && !preview.Viewer->GetBusy() &&
                   preview.Viewer->GetAbsolutePageNo() == preview.Device()->PagesGenerated();
        });
        state.PauseTiming();
        state.counters["page"] = preview.Viewer->GetAbsolutePageNo();
        owned.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreviewAllPages)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    SetFormatSettings(TFormatSettings::PtBR());
    RegisterPreviewTestClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
