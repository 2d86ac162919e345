// Band generation: a dynamic title band holding a chain of three regions
// (the first stretching with a memo) and 30 components in all, generated a
// thousand and ten thousand times at the top of a fresh page. The time per
// generation should not grow with the count. A region that keeps itself
// together and does not fit below a page header is tried on page 5 and on
// page 500 of a run whose state is cached page by page: undoing the attempt
// should cost the same late in the run.

#include "BenchApplication.h"

#include "platform/rtl/StringList.h"
#include "report/foundation/ppPage.h"
#include "report/model/ModelClasses.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppMemo.h"
#include "report/model/ppRegion.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int32_t PageTop = 10000;
constexpr int32_t PageBottom = 280000;

class TBandBenchEngine : public TppCustomEngine {
    VELMIRA_CLASS(TBandBenchEngine, TppCustomEngine)

public:
    explicit TBandBenchEngine(TComponent* aOwner) : TppCustomEngine(aOwner) {}

    bool IsNewPage() override { return false; }
    bool GetColumnFinished(int32_t) override { return false; }
    bool GetColumnStarted(int32_t) override { return false; }
    TppBand* GetCurrentBand() override { return nullptr; }
    int32_t GetCurrentBandListIndex() override { return 0; }
    int32_t GetPageBottom() override { return PageBottom; }
    void SetColumnFinished(int32_t, bool) override {}
    void SetColumnStarted(int32_t, bool) override {}
    bool CachePage() override { return true; }
    void CloseDataPipelines() override {}
    void Init() override {}
    void RequestPage(TppPageRequest*) override {}
    void Reset() override {}
    void ResetFromPageNo(int32_t) override {}
    void RestorePipelineState() override {}
    void SyncData() override {}
    void TraverseData() override {}
};

class TBandBenchReport : public TppCustomReport {
    VELMIRA_CLASS(TBandBenchReport, TppCustomReport)

public:
    explicit TBandBenchReport(TComponent* aOwner) : TppCustomReport(aOwner) {}

    QString GetCaption() override { return QStringLiteral("Bench"); }
    void ESExclude(const TppEngineStates& aStates) override { GetEngine()->ESExclude(aStates); }
    void ESInclude(const TppEngineStates& aStates) override { GetEngine()->ESInclude(aStates); }
    QString GetReportKey() override { return QString(); }
    void ValidateBands() override {}
};

VELMIRA_CLASS_INFO(TBandBenchEngine, table) {}
VELMIRA_CLASS_INFO(TBandBenchReport, table) {}

// A report with a page header and the title: three chained regions holding
// labels, lines and a memo of aMemoLines lines.
class TBenchReport {
public:
    explicit TBenchReport(int32_t aMemoLines, bool aKeepTogether)
    {
        EnsureBenchApplication();
        RegisterModelClasses();
        ppSetEngineClass(TBandBenchEngine::ClassInfo());
        Report = new TBandBenchReport(&FOwner);
        Report->SetEnableProcessMessages(false);
        Report->SetUnits(utMMThousandths);
        Header = new TppHeaderBand(&FOwner);
        Header->SetReport(Report);
        Header->SetmmHeight(200000);
        Add<TppLabel>(Header, nullptr, 0, 0);
        Title = new TppTitleBand(&FOwner);
        Title->SetReport(Report);
        Title->SetPrintHeight(phDynamic);
        Title->SetmmHeight(101336);
        TppRegion* regions[3] = {};
        for (int32_t r = 0; r < 3; ++r) {
            regions[r] = Add<TppRegion>(Title, nullptr, r * 33000, 31750);
            for (int32_t i = 0; i < 5; ++i)
                Add<TppLabel>(Title, regions[r], r * 33000 + 1000 + i * 5000, 4000);
            for (int32_t i = 0; i < 3; ++i)
                Add<TppLine>(Title, regions[r], r * 33000 + 2000 + i * 8000, 1000);
        }
        auto* memo = Add<TppMemo>(Title, regions[0], 26000, 5000);
        TStrings lines;
        for (int32_t i = 0; i < aMemoLines; ++i)
            lines.Add(QStringLiteral("Linha %1 da descrição detalhada do objeto da proposta").arg(i + 1));
        memo->SetLines(&lines);
        memo->SetStretch(true);
        regions[1]->SetShiftRelativeTo(regions[0]);
        regions[2]->SetShiftRelativeTo(regions[1]);
        regions[0]->SetKeepTogether(aKeepTogether);
        for (int32_t i = 0; i < Report->GetBandCount(); ++i)
            Report->GetTheBand(i)->Init();
        Cache = std::make_unique<TppCacheManager>(nullptr);
        std::vector<TppCacheable*> cacheables;
        Report->GetCacheables([&cacheables](TppCacheable* aCacheable) { cacheables.push_back(aCacheable); }, nullptr);
        Cache->ResetCacheWithObjectList(cacheables);
    }
    ~TBenchReport() { ppSetEngineClass(nullptr); }

    TppCustomEngine* Engine() const { return Report->GetEngine(); }

    void StartPage(int32_t aPageNo)
    {
        TppCustomEngine* engine = Engine();
        engine->SetAbsolutePageNo(aPageNo);
        engine->SetPrintPosition(PageTop, PageTop, 200000, PageTop);
        engine->SetSpaceUsed(0);
        engine->SetPageStarted(false);
        engine->GetPage()->FreeDrawCommands();
        for (int32_t i = 0; i < Report->GetBandCount(); ++i) {
            Report->GetTheBand(i)->SetDrawPage(true);
            Report->GetTheBand(i)->PageStart();
        }
    }

    void Generate(TppBand* aBand, const TppPrintConditions& aCondition)
    {
        Engine()->SetPrintCondition(aCondition);
        aBand->Generate();
        if (auto* band = dynamic_cast<TppCustomBand*>(aBand); band && band->GetSpaceUsed() > 0)
            Engine()->SetPageStarted(true);
    }

    TppBandGenerationState& TitleState() { return Title->State(); }

    TBandBenchReport* Report = nullptr;
    TppHeaderBand* Header = nullptr;
    TppTitleBand* Title = nullptr;
    std::unique_ptr<TppCacheManager> Cache;

private:
    template <class T> T* Add(TppBand* aBand, TppRegion* aRegion, int32_t aTop, int32_t aHeight)
    {
        auto* component = new T(&FOwner);
        component->SetBand(aBand);
        component->mmSetBounds(2000, aTop, 150000, aHeight);
        if (auto* text = dynamic_cast<TppCustomText*>(component))
            text->SetCaption(QStringLiteral("Rótulo da proposta"));
        if (aRegion)
            aRegion->AddObject(component);
        return component;
    }

    TComponent FOwner{nullptr};
};

// Generations of the title at the top of a fresh page, each on its own.
void BM_BandGenerate(benchmark::State& aState)
{
    const auto generations = static_cast<int32_t>(aState.range(0));
    TBenchReport bench(20, false);
    for (auto _ : aState) {
        for (int32_t i = 0; i < generations; ++i) {
            bench.Title->Init();
            bench.StartPage(1);
            bench.Generate(bench.Title, {pppcStartOfReport});
        }
    }
    aState.SetItemsProcessed(aState.iterations() * generations);
}
BENCHMARK(BM_BandGenerate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The keep-together attempt that fails below the page header on page N,
// after N - 1 pages whose state went into the cache.
void BM_KeepTogetherFails(benchmark::State& aState)
{
    const auto page = static_cast<int32_t>(aState.range(0));
    for (auto _ : aState) {
        TBenchReport bench(60, true);
        for (int32_t p = 1; p < page; ++p) {
            bench.StartPage(p);
            bench.Generate(bench.Header, {pppcStartOfPage});
            bench.Cache->WriteCache(p);
        }
        bench.StartPage(page);
        bench.Generate(bench.Header, {pppcStartOfPage});
        const auto start = std::chrono::steady_clock::now();
        constexpr int32_t attempts = 200;
        for (int32_t i = 0; i < attempts; ++i) {
            bench.Title->Init();
            bench.Generate(bench.Title, {pppcStartOfReport});
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (!bench.Title->GetOutOfSpace() || bench.Title->GetSpaceUsed() != 0)
            aState.SkipWithError("the attempt did not fail");
        aState.SetIterationTime(elapsed.count() / attempts);
    }
}
BENCHMARK(BM_KeepTogetherFails)->Arg(5)->Arg(500)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

} // namespace
