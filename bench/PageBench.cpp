// Publishing a report: pages of 100 commands made on one reused page object,
// cached by a caching publisher and handed to two devices, one of which
// streams each page out and back in as a page cache does. Runs at 20, 200 and
// 2,000 pages (the page count known from the start) and reports the time and
// the memory the cache holds per page, so the figures show that both stay
// flat as the report grows.

#include "platform/rtl/Streams.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppPage.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

// Takes every page and streams it through memory as a page cache would.
class TStreamingDevice : public TppDevice {
    VELMIRA_CLASS(TStreamingDevice, TppDevice)

public:
    explicit TStreamingDevice(TComponent* aOwner) : TppDevice(aOwner) {}
    void ReceivePage(TppPage* aPage) override
    {
        inherited::ReceivePage(aPage);
        TBytesStream stream;
        ppWritePage(stream, aPage);
        stream.SetPosition(0);
        const std::unique_ptr<TppPage> back = ppReadPage(stream);
        benchmark::DoNotOptimize(back->GetDrawCommandCount());
    }
};

// Fills the page with 100 commands: texts, lines and shapes.
void FillBenchPage(TppPage& aPage, int32_t aPageNo, int32_t aPageCount)
{
    aPage.Clear();
    aPage.SetAbsolutePageNo(aPageNo);
    aPage.SetAbsolutePageCount(aPageCount);
    aPage.SetPageNo(aPageNo);
    aPage.SetPageCount(aPageCount);
    aPage.SetFirstPage(aPageNo == 1);
    aPage.SetLastPage(aPageNo == aPageCount);
    aPage.SetFinal(true);
    for (int32_t i = 0; i < 100; ++i) {
        TppDrawCommand* drawCommand = nullptr;
        if (i % 10 == 8) {
            drawCommand = new TppDrawLine(nullptr);
        } else if (i % 10 == 9) {
            auto* shape = new TppDrawShape(nullptr);
            shape->GetBorder()->SetVisible(true);
            drawCommand = shape;
        } else {
            auto* text = new TppDrawText(nullptr);
            text->SetText(QStringLiteral("Item %1 da página %2").arg(i).arg(aPageNo));
            drawCommand = text;
        }
        drawCommand->SetLeft(6350 + (i % 4) * 50000);
        drawCommand->SetTop(10000 + (i / 4) * 4000);
        drawCommand->SetWidth(48000);
        drawCommand->SetHeight(3800);
        drawCommand->SetPage(&aPage);
    }
}

void BM_PublishPages(benchmark::State& state)
{
    RegisterReportFoundationClasses();
    const auto pageCount = static_cast<int32_t>(state.range(0));
    size_t cacheBytes = 0;
    for (auto _ : state) {
        TppPublisher publisher(nullptr);
        publisher.SetCachePages(true);
        TStreamingDevice streaming(nullptr);
        TppDevice counting(nullptr);
        streaming.SetPublisher(&publisher);
        counting.SetPublisher(&publisher);
        TppPage page(nullptr);
        publisher.OnPageRequest = [&](TObject*, TObject*) {
            for (int32_t pageNo = 1; pageNo <= pageCount && !publisher.GetPageRequestsGranted(); ++pageNo) {
                FillBenchPage(page, pageNo, pageCount);
                publisher.ReceivePage(&page);
            }
        };
        const size_t before = mallinfo2().uordblks;
        publisher.StartJob();
        publisher.Publish();
        publisher.EndJob();
        cacheBytes = mallinfo2().uordblks - before;
        if (publisher.GetPageCount() != pageCount)
            state.SkipWithError("not every page was cached");
    }
    state.SetItemsProcessed(state.iterations() * pageCount);
    state.counters["bytes_per_page"] = static_cast<double>(cacheBytes) / pageCount;
    state.counters["time_per_page"] =
        benchmark::Counter(static_cast<double>(pageCount), benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}

} // namespace

VELMIRA_CLASS_INFO(TStreamingDevice, table) {}

// One run each: a repeated run of the small report would reuse the memory its
// first run left warm, which the large one, run once, never gets.
BENCHMARK(BM_PublishPages)->Arg(20)->Arg(200)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);
