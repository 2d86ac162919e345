// The per-page state cache over a report-sized set of objects: a few
// hundred cacheables of the record sizes reports use, written page after
// page and read back at any page, in memory and on files. Restoring a late
// page should cost what restoring an early one does, writing should grow
// linearly with the pages, and memory should stay close to the records'
// own bytes.

#include "report/model/ppCache.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

namespace {

class TBenchCacheable : public TppCacheable {
public:
    explicit TBenchCacheable(int32_t aSize) : TppCacheable(nullptr), FRecord(static_cast<size_t>(aSize), 7)
    {
        SetCacheRecordSize(aSize);
    }
    void SaveToCache(int32_t aPage) override
    {
        FRecord[0] = static_cast<uint8_t>(aPage);
        WriteCacheRecord(aPage, FRecord.data());
    }
    void RestoreFromCache(int32_t aPage) override { ReadCacheRecord(aPage, FRecord.data()); }

private:
    std::vector<uint8_t> FRecord;
};

// The record sizes of engine, bands, groups and the report controls.
constexpr int32_t Sizes[] = {88, 24, 20, 20, 24, 24, 1, 16, 32, 12, 20, 48, 16, 20, 72, 32, 24};
constexpr int32_t ObjectCount = 300;

struct TBenchCache {
    explicit TBenchCache(TppCacheType aType)
    {
        for (int32_t i = 0; i < ObjectCount; ++i)
            Objects.push_back(std::make_unique<TBenchCacheable>(Sizes[i % std::size(Sizes)]));
        std::vector<TppCacheable*> raw;
        for (const auto& object : Objects) {
            raw.push_back(object.get());
            RecordBytes += object->GetCacheRecordSize();
        }
        Manager.SetCacheType(aType);
        Manager.ResetCacheWithObjectList(raw);
    }
    void Write(int32_t aPages)
    {
        for (int32_t page = 0; page < aPages; ++page)
            Manager.WriteCache(page);
    }

    std::vector<std::unique_ptr<TBenchCacheable>> Objects;
    TppCacheManager Manager{nullptr};
    int64_t RecordBytes = 0;
};

TppCacheType TypeOf(const benchmark::State& aState)
{
    return aState.range(1) == 0 ? ppctMemory : ppctFile;
}

void BM_CacheWritePages(benchmark::State& aState)
{
    const auto pages = static_cast<int32_t>(aState.range(0));
    for (auto _ : aState) {
        aState.PauseTiming();
        TBenchCache cache(TypeOf(aState));
        aState.ResumeTiming();
        cache.Write(pages);
    }
}
BENCHMARK(BM_CacheWritePages)->Args({200, 0})->Args({2000, 0})->Args({200, 1})->Args({2000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_CacheRestorePage(benchmark::State& aState)
{
    TBenchCache cache(TypeOf(aState));
    cache.Write(2001);
    const auto page = static_cast<int32_t>(aState.range(0));
    for (auto _ : aState)
        cache.Manager.ReadCache(page);
}
BENCHMARK(BM_CacheRestorePage)->Args({2, 0})->Args({2000, 0})->Args({2, 1})->Args({2000, 1})
    ->Unit(benchmark::kMicrosecond);

// Heap bytes the memory cache holds per byte of records written.
void BM_CacheMemory(benchmark::State& aState)
{
    for (auto _ : aState) {
        const size_t before = mallinfo2().uordblks;
        TBenchCache cache(ppctMemory);
        const size_t objects = mallinfo2().uordblks - before;
        cache.Write(2000);
        const size_t after = mallinfo2().uordblks - before - objects;
        aState.counters["heap/records"] = static_cast<double>(after) / double(cache.RecordBytes * 2000);
    }
}
BENCHMARK(BM_CacheMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
