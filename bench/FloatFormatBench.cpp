// Display formatting of 2,000 amounts, the way a report's columns show them:
// a thousands-and-decimals picture, a sectioned one with a zero section, and a
// scientific one. Every call takes the 18-digit decimal form of its value.

#include "platform/rtl/FloatFormat.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

std::vector<double> Amounts()
{
    std::vector<double> values;
    for (int i = 0; i < 2000; ++i)
        values.push_back((i % 3 == 0 ? -1 : 1) * (i * 1234.5678 + i % 7 * 0.005));
    return values;
}

void BM_FormatFloat(benchmark::State& state, const QString& picture)
{
    const TFormatSettings settings = TFormatSettings::PtBR();
    const std::vector<double> values = Amounts();
    for (auto _ : state) {
        for (const double value : values)
            benchmark::DoNotOptimize(FormatFloat(picture, value, settings));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}

BENCHMARK_CAPTURE(BM_FormatFloat, Thousands, QStringLiteral("#,##0.00"));
BENCHMARK_CAPTURE(BM_FormatFloat, Sections, QStringLiteral("#,0.00;(#,0.00);\"zero\""));
BENCHMARK_CAPTURE(BM_FormatFloat, Scientific, QStringLiteral("0.000E+00"));

} // namespace
