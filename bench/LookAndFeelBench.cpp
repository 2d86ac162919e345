// The look-and-feel library's hot paths: the QKBM compressor and reader as
// glyphs grow (time should grow with the pixels, no faster), reading a
// stored image list of 40 and of 400 images (the application's module holds
// 426), and drawing a 24 x 24 glyph again and again (each draw should cost
// the same: the work bitmaps are kept, nothing accumulates).

#include "bench/BenchApplication.h"
#include "lookandfeel/LookAndFeel.h"
#include "lookandfeel/qaGraphics.h"
#include "platform/core/ComponentStream.h"
#include "platform/rtl/Streams.h"

#include <benchmark/benchmark.h>

namespace {

// A glyph-like picture: clear corners, a shaded disc, runs of equal pixels.
std::unique_ptr<TqaBitmap32> Glyph(int32_t size, uint32_t seed = 0)
{
    auto bitmap = std::make_unique<TqaBitmap32>(size, size, true);
    for (int32_t y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bitmap->ScanLine(y));
        for (int32_t x = 0; x < size; ++x) {
            const int32_t dx = 2 * x - size, dy = 2 * y - size;
            row[x] = dx * dx + dy * dy < size * size ? 0xFF000000u | uint32_t((x * 7 + y * 3 + seed) % 64) << 10 : 0;
        }
    }
    return bitmap;
}

QByteArray PlainOf(TqaBitmap32& bitmap)
{
    TBytesStream stream;
    bitmap.SetCompressData(false);
    bitmap.WriteData(stream);
    return stream.GetBytes();
}

void EnsureApplication()
{
    EnsureBenchApplication();
    RegisterLookAndFeelClasses();
}

void BM_QkbmCompress(benchmark::State& state)
{
    EnsureApplication();
    auto glyph = Glyph(int32_t(state.range(0)));
    const QByteArray plain = PlainOf(*glyph);
    for (auto _ : state)
        benchmark::DoNotOptimize(QkbmCompress(plain, 4));
    state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_QkbmCompress)->Arg(24)->Arg(48)->Arg(96)->Complexity();

void BM_QkbmDecompress(benchmark::State& state)
{
    EnsureApplication();
    auto glyph = Glyph(int32_t(state.range(0)));
    const QByteArray stream = QkbmCompress(PlainOf(*glyph), 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(QkbmDecompress(stream));
    state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_QkbmDecompress)->Arg(24)->Arg(48)->Arg(96)->Complexity();

void BM_ReadStoredImageList(benchmark::State& state)
{
    EnsureApplication();
    TqaImageList list(nullptr);
    list.SetName(QStringLiteral("ImgGeral26x26"));
    list.SetSize(24, 24);
    for (int64_t i = 0; i < state.range(0); ++i)
        list.Add(Glyph(24, uint32_t(i)).get(), nullptr);
    TBytesStream stored;
    WriteComponentToStream(stored, &list);
    for (auto _ : state) {
        stored.SetPosition(0);
        std::unique_ptr<TComponent> read(ReadComponentFromStream(stored, nullptr));
        benchmark::DoNotOptimize(read.get());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadStoredImageList)->Arg(40)->Arg(400)->Complexity()->Unit(benchmark::kMillisecond);

// Draws number range(0) after range(0) - 1 earlier draws of the same glyph.
void BM_GlyphDrawAfterManyDraws(benchmark::State& state)
{
    EnsureApplication();
    TqaImageList list(nullptr);
    list.SetSize(24, 24);
    list.Add(Glyph(24).get(), nullptr);
    TqaBitmap32 target(64, 64, true);
    for (int64_t i = 1; i < state.range(0); ++i)
        list.Draw(*target.GetCanvas(), 8, 8, 0, true);
    for (auto _ : state)
        list.Draw(*target.GetCanvas(), 8, 8, 0, true);
}
BENCHMARK(BM_GlyphDrawAfterManyDraws)->Arg(2)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
