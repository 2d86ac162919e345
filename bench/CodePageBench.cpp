// A letter followed by a run of combining marks, the longest character a
// text can hold, counted, cut and written on the code page as every field,
// reader and device does, at four sizes up to 1 MiB of marks so the report
// shows the time growing linearly with the run (the big-O line). The marks
// alternate between two combining classes, which composing them puts in
// order.

#include "platform/rtl/Characters.h"
#include "platform/rtl/CodePage.h"

#include <benchmark/benchmark.h>

namespace {

QString MarkRun(int64_t marks)
{
    QString text(qsizetype(marks + 1), Qt::Uninitialized);
    text[0] = u'e';
    for (qsizetype i = 1; i < text.size(); ++i)
        text[i] = QChar(i % 2 ? 0x0301 : 0x0327);
    return text;
}

template <class TRoad> void BM_MarkRun(benchmark::State& state, const TRoad& road)
{
    const QString text = MarkRun(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(road(text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() * 2));
    state.SetComplexityN(state.range(0));
}

void BM_CountMarkRun(benchmark::State& state)
{
    BM_MarkRun(state, [](const QString& text) { return CharacterCount(text); });
}

void BM_CutMarkRun(benchmark::State& state)
{
    BM_MarkRun(state, [](const QString& text) { return UnitsOfCharacters(text, 1); });
}

void BM_WriteMarkRun(benchmark::State& state)
{
    BM_MarkRun(state, [](const QString& text) { return EncodeSingleByte(text, 1252).size(); });
}

void BM_SubstituteMarkRun(benchmark::State& state)
{
    BM_MarkRun(state, [](const QString& text) { return SubstituteWin1252(text).size(); });
}

}  // namespace

BENCHMARK(BM_CountMarkRun)->RangeMultiplier(4)->Range(64 << 10, 1 << 20)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutMarkRun)->RangeMultiplier(4)->Range(64 << 10, 1 << 20)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteMarkRun)->RangeMultiplier(4)->Range(64 << 10, 1 << 20)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstituteMarkRun)->RangeMultiplier(4)->Range(64 << 10, 1 << 20)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
