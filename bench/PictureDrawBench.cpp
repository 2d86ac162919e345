// A large picture drawn small: a 2 MB RLE8 file of 16384 x 16384 pixels (the
// largest 8-bit picture the bitmap reader admits, 256 MiB decoded) drawn at
// 800 x 600 on a raster canvas, as a page or the picture viewer shows it. The
// time and peak memory of the drawing alone: the picture is read once before.

#include "PeakMemory.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/PainterCanvas.h"
#include "platform/rtl/Streams.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int32_t LargeSide = 16384;

// Runs of 255 pixels and the rest of the row, each row's in other indexes,
// then the end of the line: 130 bytes a row.
QByteArray LargeRle8()
{
    TBytesStream out;
    out.WriteUInt16(0x4D42);
    out.WriteUInt32(0);
    out.WriteUInt32(0);
    out.WriteUInt32(14 + 40 + 1024);
    for (uint32_t v : {40u, uint32_t(LargeSide), uint32_t(LargeSide), 0x00080001u, 1u, 0u, 0u, 0u, 0u, 0u})
        out.WriteUInt32(v);
    for (uint32_t i = 0; i < 256; ++i)
        out.WriteUInt32(i * 0x010101u);
    for (int32_t y = 0; y < LargeSide; ++y) {
        for (int32_t x = 0; x < LargeSide; x += 255) {
            out.WriteUInt8(uint8_t(std::min(255, LargeSide - x)));
            out.WriteUInt8(uint8_t(x / 255 + y));
        }
        out.WriteUInt16(uint16_t(y + 1 < LargeSide ? 0x0000 : 0x0100)); // end of line; of the bitmap
    }
    return out.GetBytes();
}

void BM_DrawLargeRle8PictureAt800x600(benchmark::State& state)
{
    const QByteArray file = LargeRle8();
    const TDib picture = ReadBmp(file);
    QImage image(800, 600, QImage::Format_RGB32);
    TPainterCanvas canvas(&image);
    ResetPeakMemory();
    const double baseline = StatusKilobytes("VmRSS");
    for (auto _ : state) {
        canvas.StretchBlt({0, 0, 800, 600}, picture, {0, 0, LargeSide, LargeSide}, SRCCOPY);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["file_mb"] = double(file.size()) / (1 << 20);
    state.counters["peak_mb"] = (StatusKilobytes("VmHWM") - baseline) / 1024;
}
BENCHMARK(BM_DrawLargeRle8PictureAt800x600)->Unit(benchmark::kMillisecond);

} // namespace
