// The generation engine over a banded report of 10,000 generated rows (a
// group every 50 rows with a subtotal footer, a detail band with a code, a
// value and a stretching memo, a page footer with the page number), to a
// device that keeps nothing:
// - the first page of the 10,000-row report against a 10-row one, one pass
//   and two passes (preview page count 10);
// - a sequential run of 2,000 pages: pages/s of pages 1-100 and of
//   1,901-2,000, then page 1,500 asked for again against one sequential
//   page; the heap in use after 20 and after 2,000 pages;
// - a plain loop walking the same rows, formatting the value and wrapping
//   the memo's text, per page's worth of rows.

#include "BenchApplication.h"

#include "platform/data/DBClient.h"
#include "platform/data/Fields.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/StringList.h"
#include "report/engine/EngineClasses.h"
#include "report/engine/ppEngine.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/model/ModelClasses.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppDBPipe.h"
#include "report/model/ppMemo.h"
#include "report/model/ppVar.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <random>

namespace {

constexpr int32_t MemoLeft = 50000, MemoWidth = 60000;

QString Description(std::mt19937& aRandom)
{
    static const char* const words[] = {"caneta", "esferográfica", "azul", "papel", "sulfite", "A4", "pacote",
                                        "com", "500", "folhas", "grampeador", "de", "mesa", "para", "até",
                                        "30", "cartucho", "tinta", "preta", "original"};
    const int32_t count = std::uniform_int_distribution<int32_t>(80, 170)(aRandom);
    QStringList text;
    for (int32_t i = 0; i < count; ++i)
        text << QString::fromUtf8(words[aRandom() % std::size(words)]);
    return text.join(u' ');
}

// The listing over a table of generated rows.
class TEngineBenchReport {
public:
    TEngineBenchReport(int32_t aRows, bool aTwoPass)
    {
        EnsureBenchApplication();
        static const bool registered = [] {
            RegisterReportFoundationClasses();
            RegisterModelClasses();
            RegisterEngineClasses();
            return true;
        }();
        (void)registered;
        Table = new TClientDataSet(&FOwner);
        Table->GetFieldDefs()->Add(QStringLiteral("CODIGO"), ftString, 10);
        Table->GetFieldDefs()->Add(QStringLiteral("GRUPO"), ftString, 10);
        Table->GetFieldDefs()->Add(QStringLiteral("DESCRICAO"), ftMemo, 0);
        Table->GetFieldDefs()->Add(QStringLiteral("VALOR"), ftFloat, 0);
        Table->CreateDataSet();
        Table->SetLogChanges(false);
        std::mt19937 random(10000);
        for (int32_t i = 0; i < aRows; ++i) {
            Table->Append();
            Table->GetFields(0)->SetAsString(QStringLiteral("C%1").arg(i + 1, 5, 10, QLatin1Char('0')));
            Table->GetFields(1)->SetAsString(QStringLiteral("G%1").arg(i / 50, 4, 10, QLatin1Char('0')));
            Table->GetFields(2)->SetAsString(Description(random));
            Table->GetFields(3)->SetAsFloat((random() % 1000000) / 100.0);
            Table->Post();
        }
        Table->First();
        auto* source = new TDataSource(&FOwner);
        source->SetDataSet(Table);
        Pipeline = new TppDBPipeline(&FOwner);
        Pipeline->SetDataSource(source);

        Report = new TppReport(&FOwner);
        Report->GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
        Report->SetDataPipeline(Pipeline);
        Report->SetEnableProcessMessages(false);
        if (aTwoPass)
            Report->SetPassSetting(psTwoPass);
        TppDetailBand* detail = Report->GetDetailBand();
        detail->SetmmHeight(5000);
        detail->SetPrintHeight(phDynamic);
        Add<TppDBText>(detail, "CODIGO", 0, 18000);
        Add<TppDBText>(detail, "VALOR", 20000, 25000)->SetDisplayFormat(QStringLiteral("#,0.00"));
        Add<TppDBMemo>(detail, "DESCRICAO", MemoLeft, MemoWidth)->SetStretch(true);
        auto* group = new TppGroup(&FOwner);
        group->SetReport(Report);
        group->SetDataPipeline(Pipeline);
        group->SetBreakName(QStringLiteral("GRUPO"));
        Report->ValidateBands();
        group->GetFooterBand()->SetmmHeight(6000);
        auto* subtotal = Add<TppDBCalc>(group->GetFooterBand(), "VALOR", 20000, 25000);
        subtotal->SetResetGroup(group);
        auto* footer = dynamic_cast<TppBand*>(Report->AddBand(btFooter));
        footer->SetmmHeight(8000);
        auto* pageNo = new TppSystemVariable(&FOwner);
        pageNo->SetBand(footer);
        pageNo->mmSetBounds(MemoLeft, 2000, MemoWidth, 4000);
        pageNo->SetVarType(aTwoPass ? vtPageSetDesc : vtPageNoDesc);
    }

    template <class T> T* Add(TppBand* aBand, const char* aField, int32_t aLeft, int32_t aWidth)
    {
        auto* text = new T(&FOwner);
        text->SetBand(aBand);
        text->mmSetBounds(aLeft, 500, aWidth, 4000);
        text->GetFont()->SetName(QStringLiteral("Arial"));
        text->GetFont()->SetSize(8);
        text->SetDataPipeline(Pipeline);
        text->SetDataField(QLatin1String(aField));
        return text;
    }

    void Request(TppPageSettingType aSetting, int32_t aPage, int32_t aPreviewPageCount = 0)
    {
        TppPageRequest request;
        request.SetPageSetting(aSetting);
        request.SetPageRequested(aPage);
        request.SetPreviewPageCount(aPreviewPageCount);
        Report->RequestPage(nullptr, &request);
    }

    TComponent FOwner{nullptr};
    TClientDataSet* Table = nullptr;
    TppDBPipeline* Pipeline = nullptr;
    TppReport* Report = nullptr;
};

double Seconds(std::chrono::steady_clock::duration aDuration)
{
    return std::chrono::duration<double>(aDuration).count();
}

// The first page after a reset, until the device has it: a two-pass report
// draws it in its first pass, before the pass has counted the pages. The
// range gives the rows, the second argument the passes.
void BM_EngineFirstPage(benchmark::State& aState)
{
    // Fonts and formats are set up once per process, not per report.
    TEngineBenchReport(10, false).Request(psSinglePage, 1, 10);
    for (auto _ : aState) {
        TEngineBenchReport bench(static_cast<int32_t>(aState.range(0)), aState.range(1) == 2);
        TppCustomEngine* engine = bench.Report->GetEngine();
        double firstDrawn = 0;
        const auto start = std::chrono::steady_clock::now();
        engine->AfterSendPage = [&](TObject*) {
            if (firstDrawn == 0 && engine->GetDrawPage())
                firstDrawn = Seconds(std::chrono::steady_clock::now() - start);
        };
        bench.Request(psSinglePage, 1, 10);
        aState.SetIterationTime(firstDrawn);
    }
}
BENCHMARK(BM_EngineFirstPage)->Args({10, 1})->Args({10000, 1})->Args({10, 2})->Args({10000, 2})
    ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// 2,000 pages one after the other, then page 1,500 again.
void BM_EngineSequentialPages(benchmark::State& aState)
{
    for (auto _ : aState) {
        TEngineBenchReport bench(10000, false);
        std::vector<double> pageSeconds;
        size_t heap20 = 0;
        for (int32_t page = 1; page <= 2000; ++page) {
            const auto start = std::chrono::steady_clock::now();
            bench.Request(psSinglePage, page);
            pageSeconds.push_back(Seconds(std::chrono::steady_clock::now() - start));
            if (page == 20)
                heap20 = HeapInUse();
        }
        const size_t heap2000 = HeapInUse();
        const auto again = std::chrono::steady_clock::now();
        bench.Request(psSinglePage, 1500);
        const double page1500 = Seconds(std::chrono::steady_clock::now() - again);
        double first = 0, last = 0, all = 0;
        for (size_t i = 0; i < pageSeconds.size(); ++i) {
            all += pageSeconds[i];
            if (i < 100)
                first += pageSeconds[i];
            if (i >= 1900)
                last += pageSeconds[i];
        }
        auto* engine = dynamic_cast<TppEngine*>(bench.Report->GetEngine());
        aState.counters["pages"] = engine->GetAbsolutePageCount() > 0 ? engine->GetAbsolutePageCount() : 2000;
        aState.counters["pages/s 1-100"] = 100 / first;
        aState.counters["pages/s 1901-2000"] = 100 / last;
        aState.counters["late/early speed"] = first / last;
        aState.counters["page 1500 again / page"] = page1500 / (all / 2000);
        aState.counters["ms/page"] = all / 2000 * 1000;
        aState.counters["heap 2000 / heap 20"] = static_cast<double>(heap2000) / static_cast<double>(heap20);
        aState.counters["heap KiB 20"] = static_cast<double>(heap20) / 1024;
        aState.counters["heap KiB 2000"] = static_cast<double>(heap2000) / 1024;
        // Every cacheable keeps one record a page.
        TppCacheManager* cache = bench.Report->GetCacheManager();
        int32_t recordBytes = 0;
        for (int32_t i = 0; i < cache->GetCacheableCount(); ++i)
            recordBytes += cache->GetCacheable(i)->GetCacheRecordSize();
        aState.counters["cache bytes/page"] = recordBytes;
    }
}
BENCHMARK(BM_EngineSequentialPages)->Iterations(1)->Unit(benchmark::kSecond);

// Every row of the report walked by hand: the value formatted and the memo
// wrapped into its width, as the listing does, without the engine. The
// time per page is the time per iteration over the report's page count.
void BM_EnginePlainLoop(benchmark::State& aState)
{
    TEngineBenchReport bench(10000, false);
    bench.Request(psLastPage, 0);
    aState.counters["pages"] = bench.Report->GetEngine()->GetAbsolutePageCount();
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(8);
    TStrings lines;
    for (auto _ : aState) {
        qsizetype total = 0;
        for (bench.Table->First(); !bench.Table->GetEOF(); bench.Table->Next()) {
            const QString code = bench.Table->GetFields(0)->GetAsString();
            const QString value = FormatFloat(QStringLiteral("#,0.00"), bench.Table->GetFields(3)->GetAsFloat());
            const QString text = bench.Table->GetFields(2)->GetAsString();
            int32_t charPos = 0;
            lines.Clear();
            TppPlainText::WordWrap(text, TppRect{MemoLeft, 0, MemoLeft + MemoWidth, 280000}, taLeftJustified, false,
                                   &font, false, 0, nullptr, nullptr, charPos, &lines);
            total += code.size() + value.size() + lines.GetCount();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_EnginePlainLoop)->Unit(benchmark::kMillisecond);

} // namespace
