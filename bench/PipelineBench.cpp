// The linked walk of a master and a detail pipeline: every master record
// with its ten detail records. The first walk finds each run of details by
// comparing keys; the second finds them through the recorded link ranges. Both
// must grow linearly with the data.

#include "platform/data/DBClient.h"
#include "platform/data/Fields.h"
#include "report/model/ppDBPipe.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr int DetailsPerMaster = 10;

// A master and a detail table with their pipelines, linked on K. Form owns the datasets, sources
// and pipelines, so the raw pointers last as long as this object and nothing is deleted by hand.
struct TLinkedTables {
    TComponent Form{nullptr};
    TppDBPipeline* Master = nullptr;
    TppDBPipeline* Detail = nullptr;

    explicit TLinkedTables(int aMasters)
    {
        TClientDataSet* master = MakeTable(QStringLiteral("Master"), false);
        TClientDataSet* detail = MakeTable(QStringLiteral("Detail"), true);
        // Keys run from 1 up and each gets details 0 to 9, so 10,000 masters make 100,000 detail
        // rows.
        for (int k = 1; k <= aMasters; ++k) {
            master->Append();
            master->GetFields(0)->SetAsInteger(k);
            master->Post();
            for (int d = 0; d < DetailsPerMaster; ++d) {
                detail->Append();
                detail->GetFields(0)->SetAsInteger(k);
                detail->GetFields(1)->SetAsInteger(d);
                detail->Post();
            }
        }
        // Puts the details in key order, the order in which the master rows were appended, so that
        // the details of one master lie together as a single run.
        detail->SetIndexFieldNames(QStringLiteral("K"));
        Master = MakePipeline(master);
        Detail = MakePipeline(detail);
        Detail->AddLink(Master, QStringLiteral("K"), QStringLiteral("K"));
    }

    TClientDataSet* MakeTable(const QString& aName, bool aDetail)
    {
        auto* table = new TClientDataSet(&Form);
        table->SetName(QStringLiteral("cds") + aName);
        table->GetFieldDefs()->Add(QStringLiteral("K"), ftInteger);
        if (aDetail)
            table->GetFieldDefs()->Add(QStringLiteral("V"), ftInteger);
        table->CreateDataSet();
        // Keeps the appended rows out of the change log, which would otherwise grow with the
        // table.
        table->SetLogChanges(false);
        return table;
    }

    TppDBPipeline* MakePipeline(TClientDataSet* aTable)
    {
        auto* source = new TDataSource(&Form);
        source->SetDataSet(aTable);
        auto* pipeline = new TppDBPipeline(&Form);
        pipeline->SetName(QStringLiteral("pp") + aTable->GetName());
        pipeline->SetDataSource(source);
        pipeline->Open();
        return pipeline;
    }

    void Start()
    {
        const std::vector<TppDataPipeline*> all{Master, Detail};
        Master->StartOfMainReport(all);
        Detail->StartOfMainReport(all);
    }

    // Detail restarts for each master record, and the link confines it to that master's rows. The
    // result is therefore ten per master; unlinked, every master would visit the whole detail
    // table.
    int64_t Walk()
    {
        int64_t records = 0;
        for (Master->First(); !Master->GetEOF(); Master->Next())
            for (Detail->First(); !Detail->GetEOF(); Detail->Next())
                ++records;
        return records;
    }
};

// Builds the tables of one size on first use and keeps them for the rest of the run. Both
// benchmarks share them, along with whatever state an earlier walk left in the pipelines.
TLinkedTables& Tables(int aMasters)
{
    static std::map<int, std::unique_ptr<TLinkedTables>> tables;
    auto& entry = tables[aMasters];
    if (!entry)
        entry = std::make_unique<TLinkedTables>(aMasters);
    return *entry;
}

void BM_LinkedWalkFirst(benchmark::State& state)
{
    TLinkedTables& tables = Tables(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // The shared pipelines may have been walked already, so each pass begins the report again,
        // untimed, to make the timed walk a first one.
        tables.Start();
        state.ResumeTiming();
        benchmark::DoNotOptimize(tables.Walk());
    }
    // Counts the master record with its ten details: 10,000 masters are 110,000 items a pass.
    state.SetItemsProcessed(state.iterations() * state.range(0) * (DetailsPerMaster + 1));
}

void BM_LinkedWalkSecond(benchmark::State& state)
{
    TLinkedTables& tables = Tables(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        tables.Start();
        // This untimed walk records the link ranges that the timed one then uses.
        tables.Walk();
        state.ResumeTiming();
        benchmark::DoNotOptimize(tables.Walk());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * (DetailsPerMaster + 1));
}

} // namespace

// The sizes are ten times apart, so linear growth shows as about ten times the time at a steady
// time per item.
BENCHMARK(BM_LinkedWalkFirst)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LinkedWalkSecond)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
