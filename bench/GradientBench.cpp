// Gradient fills of the enhanced controls over a full-HD face and a 40-pixel
// bar, every direction, each beside a solid fill of the same rectangle so the
// ratio can be read from one run.

#include "controls/KvGrafx.h"
#include "platform/graphics/Bitmap.h"

#include <benchmark/benchmark.h>

namespace {

void Fill(benchmark::State& state, int w, int h, int direction)
{
    TBitmap bitmap(w, h);
    bitmap.SetPixelFormat(pf32bit);
    TCanvas& canvas = *bitmap.GetCanvas();
    for (auto _ : state) {
        if (direction < 0)
            canvas.FillSolidRect({0, 0, w, h}, 0x00336699);
        else
            FillGradient(canvas, {0, 0, w, h}, TGradientDirection(direction), 0x00FFEFE3, 0x00BF7F57, 1);
        benchmark::ClobberMemory();
    }
}

void RegisterGradientBenchmarks()
{
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1920, 40}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        benchmark::RegisterBenchmark(("GradientBench/FillRect/" + size).c_str(), Fill, w, h, -1)
            ->Unit(benchmark::kMicrosecond);
        for (int d = gdDiagonalUp; d <= gdBigSquareBox; ++d)
            benchmark::RegisterBenchmark(
                ("GradientBench/" + GetEnumName(TGradientDirection(d)).toStdString() + "/" + size).c_str(), Fill, w,
                h, d)
                ->Unit(benchmark::kMicrosecond);
    }
}

const bool registered = (RegisterGradientBenchmarks(), true);

}  // namespace
