// Encoding barcodes: QR Code symbols of version 1 and 10 (7.4 times the
// modules), Data Matrix automatic encodation of 300 and 3,000 characters,
// and a long Code 128 at 600 and 2,400 pixels per inch. The pairs show that
// the work grows with the symbol, not faster.

#include "report/components/ComponentsClasses.h"
#include "report/components/ppBarCodDrwCmd.h"
#include "report/components/ppBarCode2DDataMatrix.h"
#include "report/components/ppBarCode2DQRCode.h"

#include <benchmark/benchmark.h>

namespace {

void QRCode(benchmark::State& state)
{
    RegisterComponentsClasses();
    const int version = int(state.range(0));
    // Nearly full symbols at level M: 14 and 213 bytes.
    const QByteArray data(version == 1 ? 14 : 213, 'q');
    TppQROptions options;
    options.CodeVersion = version;
    for (auto _ : state)
        benchmark::DoNotOptimize(ppQRBuildSymbol(data, options));
}
BENCHMARK(QRCode)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void DataMatrixAutomatic(benchmark::State& state)
{
    const QByteArray data = QByteArray("Cota\xE7\xE3o 42: PARAFUSO M8 x 40, 1.234 un; ").repeated(100).left(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ppDataMatrixEncode(data, {}, 0, 0, false));
}
BENCHMARK(DataMatrixAutomatic)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);

void Code128Elements(benchmark::State& state)
{
    TppBarCodeSymbol symbol;
    symbol.AutoEncode = true;
    const QString data = QStringLiteral("VELMIRA-2026-0042-abcdefghij-1234567890");
    for (auto _ : state) {
        QString encoded = data;
        std::string bits;
        ppCreateDataBits(symbol, encoded, int32_t(state.range(0)), bits);
        benchmark::DoNotOptimize(bits);
    }
}
BENCHMARK(Code128Elements)->Arg(600)->Arg(2400)->Unit(benchmark::kMicrosecond);

} // namespace
