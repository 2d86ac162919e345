// Pictures decoded as a picture is loaded: the time of each decode and its
// peak memory, which should be the decoded picture once. Among them a 35-byte
// GIF whose 8,192 x 8,192 screen holds one pixel, and 4,096 x 4,096 pictures
// in each format.

#include "PeakMemory.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/ImageCodecs.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// The length is passed explicitly because the data contains zero bytes, at the first of which the
// constructor would otherwise stop.
const QByteArray OnePixelOnALargeScreen("GIF89a\x00\x20\x00\x20\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
                                        "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                                        35);

// Colours follow the coordinates, so neighbouring pixels differ and the encoders get no flat
// picture. Pixel (3, 5) is 0xFF030506 at 24 bits; at 32 bits its alpha is 3 + 5, giving
// 0x08030506.
TDib Gradient(int32_t size, int bitCount)
{
    TDib image(size, size, bitCount);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            image.SetPixelArgb(x, y, (bitCount == 32 ? uint32_t(x + y) << 24 : 0xFF000000u) | uint32_t(x) << 16 |
                                         uint32_t(y) << 8 | uint32_t(x ^ y));
    return image;
}

void Decode(benchmark::State& state, const QByteArray& data, const std::function<TDib(const QByteArray&)>& read)
{
    // The caller has just encoded the picture, which raised the high-water mark; without the reset
    // that peak would be counted as the decoder's. The baseline then includes the encoded bytes,
    // so they are left out of the difference.
    ResetPeakMemory();
    const double baseline = StatusKilobytes("VmRSS");
    size_t pixels = 0;
    for (auto _ : state) {
        // The picture is freed at the end of each pass, so the peak over many passes does not add
        // up pictures.
        const TDib image = read(data);
        pixels = size_t(image.Width()) * size_t(image.Height());
        benchmark::DoNotOptimize(image.Bits());
    }
    state.counters["peak_mb"] = (StatusKilobytes("VmHWM") - baseline) / 1024;
    // The yardstick for peak_mb, at four bytes a pixel whatever the real depth: a side of 4,096
    // gives 64.
    state.counters["decoded_mb_at_32_bits"] = double(pixels) * 4 / (1 << 20);
}

void BM_DecodeGifScreen(benchmark::State& state)
{
    Decode(state, OnePixelOnALargeScreen, [](const QByteArray& data) { return ReadGif(data); });
}
BENCHMARK(BM_DecodeGifScreen)->Unit(benchmark::kMillisecond);

constexpr int32_t Side = 4096;

void BM_DecodePng(benchmark::State& state)
{
    // The gradient is a temporary, gone once the encoded bytes exist, so it is not held during the
    // measured decode.
    const QByteArray data = WritePng(Gradient(Side, 32), TDibAlpha::Straight);
    Decode(state, data, [](const QByteArray& bytes) { return ReadPng(bytes); });
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

void BM_DecodeTiff(benchmark::State& state)
{
    const QByteArray data = WriteTiff(Gradient(Side, 24), TDibAlpha::Ignored);
    Decode(state, data, [](const QByteArray& bytes) { return ReadTiff(bytes); });
}
BENCHMARK(BM_DecodeTiff)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg(benchmark::State& state)
{
    const QByteArray data = WriteJpeg(Gradient(Side, 24));
    Decode(state, data, [](const QByteArray& bytes) { return ReadJpeg(bytes); });
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);

void BM_DecodeBmp(benchmark::State& state)
{
    const QByteArray data = WriteBmp(Gradient(Side, 24));
    Decode(state, data, [](const QByteArray& bytes) { return ReadBmp(bytes); });
}
BENCHMARK(BM_DecodeBmp)->Unit(benchmark::kMillisecond);

} // namespace
