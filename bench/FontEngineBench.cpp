// Shaping and advances of 2,000 short runs, the kind of texts a report page
// lays out (labels, names, amounts), at printer resolution: once through the
// plain cmap path every measurement takes, once through HarfBuzz with kerning.

#include "platform/graphics/FontEngine.h"

#include <benchmark/benchmark.h>

namespace {

std::vector<QString> ShortRuns()
{
    const QString words[] = {QStringLiteral("Proposta"),  QStringLiteral("Coração"),
                             QStringLiteral("Município"), QStringLiteral("Açúcar"),
                             QStringLiteral("Total"),     QStringLiteral("Vendedor")};
    std::vector<QString> runs;
    for (int i = 0; i < 2000; ++i)
        runs.push_back(QStringLiteral("%1 %2 R$ %3,%4")
                           .arg(words[i % 6])
                           .arg(i)
                           .arg(i * 37 % 10000)
                           .arg(i % 100, 2, 10, QLatin1Char('0')));
    return runs;
}

void BM_FontEngineShortRuns(benchmark::State& state)
{
    const auto font =
        TFontEngine::Font({.FaceName = QStringLiteral("Arial"), .Height = -83, .PixelsPerInch = 600});
    const TShapeOptions options{.Kerning = state.range(0) != 0};
    const std::vector<QString> runs = ShortRuns();
    for (auto _ : state) {
        int64_t total = 0;
        for (const QString& text : runs) {
            const std::vector<int32_t> advances = font->CharAdvances(text, options);
            total += advances.back();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(runs.size()));
}

} // namespace

BENCHMARK(BM_FontEngineShortRuns)->Arg(0)->Arg(1)->ArgName("kerning");
