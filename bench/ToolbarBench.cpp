// The view layout and the floating resize-step search at 30 and 60 items:
// doubling the items should not much more than double the time.

#include "report/toolbar/ppWKDLayout.h"
#include "report/toolbar/ppWKDToolbar.h"

#include <benchmark/benchmark.h>

namespace {

// Every seventh item is a separator: 30 items hold four, at indexes 6, 13, 20 and 27, and 26
// others 23 to 25 wide. The chevron comes on top, so the list is one longer than count.
std::vector<TppWKLayoutInput> Items(int count)
{
    std::vector<TppWKLayoutInput> items;
    for (int i = 0; i < count; ++i) {
        TppWKLayoutInput item;
        if (i % 7 == 6) {
            item.Kind = lkSeparator;
            item.Width = item.Height = 6;
        } else {
            item.Width = 23 + i % 3;
            item.Height = 22;
        }
        items.push_back(item);
    }
    TppWKLayoutInput chevron;
    chevron.Kind = lkChevron;
    items.push_back(chevron);
    return items;
}

void BM_ComputeLayout(benchmark::State& state)
{
    const auto items = Items(static_cast<int>(state.range(0)));
    TppWKLayoutParams params;
    // Even 30 items add up to more than 600 in width, so they cannot fit within this offset.
    params.WrapOffset = 300;
    // One priority for each item but the closing chevron: 31 inputs get 0 to 29.
    for (int32_t i = 0; i < static_cast<int32_t>(items.size()) - 1; ++i)
        params.Priority.push_back(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeLayout(items, params));
}
BENCHMARK(BM_ComputeLayout)->Arg(30)->Arg(60);

void BM_FloatingSizes(benchmark::State& state)
{
    const auto items = Items(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Each width the search tries costs a complete layout, so the time depends on both the
        // number of widths tried and the items.
        const auto sizes = CollectFloatingSizes(
            [&](int32_t width) {
                TppWKLayoutParams params;
                params.Orientation = wkvoFloating;
                params.WrapOffset = width;
                params.Margins = Rect(4, 2, 4, 1);
                const auto result = ComputeLayout(items, params);
                return TppWKFloatingSize{result.TotalSize.X, result.TotalSize.Y, result.WrappedLines,
                                         result.FlowLength};
            },
            8);
        benchmark::DoNotOptimize(sizes);
    }
}
BENCHMARK(BM_FloatingSizes)->Arg(30)->Arg(60);

} // namespace
