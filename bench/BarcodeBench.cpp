// Encoding barcodes: QR Code symbols of version 1 and 10 (7.4 times the
// modules), Data Matrix automatic encodation of 300 and 3,000 characters,
// and a long Code 128 at 600 and 2,400 pixels per inch. The pairs show that
// the work grows with the symbol, not faster. The draw command records a
// 40-character Code 128 as a metafile for a 600 and a 2,400 pixels-per-inch
// device (the 2,400 one within 4.5 times the other), and a detail band over
// 5,000 records prints a data-aware Code 128 (over 2,000 records a
// data-aware QR Code or PDF417, the PDF417 band within 2.5 times the text
// one) or, for comparison, a data-aware text. A PDF417 symbol of 1,000
// characters, measured and drawn as a metafile, takes at most ten times one
// of 100; its codewords alone grow faster, as the automatic level gives the
// longer data four times the correction codewords.

#include "BenchApplication.h"

#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "report/components/ComponentsClasses.h"
#include "report/components/ppBarCod.h"
#include "report/components/ppBarCode2D.h"
#include "report/components/ppBarCodDrwCmd.h"
#include "report/components/ppBarCode2DDataMatrix.h"
#include "report/components/ppBarCode2DPDFMaxi.h"
#include "report/components/ppBarCode2DQRCode.h"
#include "report/engine/EngineClasses.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/model/ModelClasses.h"
#include "report/model/ppBands.h"
#include "tests/report/model/PipelineFixture.h"

#include <benchmark/benchmark.h>

#include <functional>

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

// Text with digits and punctuation.
QByteArray PDF417Sample(int64_t aLength)
{
    return QByteArray("Cotacao 42: PARAFUSO M8 x 40, 1.234 un; ").repeated(30).left(aLength);
}

// The whole symbol's codewords.
void PDF417Codewords(benchmark::State& state)
{
    RegisterComponentsClasses();
    const QByteArray data = PDF417Sample(state.range(0));
    for (auto _ : state) {
        const std::vector<int32_t> codewords = ppPDF417DataCodewords(data);
        const TppPDF417Shape shape = ppPDF417ChooseShape(int32_t(codewords.size()), 0, 0, -1);
        benchmark::DoNotOptimize(ppPDF417SymbolCodewords(codewords, shape));
    }
}
BENCHMARK(PDF417Codewords)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void PDF417MetaFile(benchmark::State& state)
{
    EnsureBenchApplication();
    RegisterComponentsClasses();
    TppDraw2DBarCode command(nullptr);
    command.SetBarCodeType(bcPDF417);
    command.SetData(QString::fromLatin1(PDF417Sample(state.range(0))));
    for (auto _ : state) {
        command.CalcBarCodeSize();
        benchmark::DoNotOptimize(command.AsMetaFile());
    }
}
BENCHMARK(PDF417MetaFile)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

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

// What AsMetaFile does once it has its device: encode for the device's
// resolution, measure, fill and draw bars and text into the metafile.
void Code128MetaFile(benchmark::State& state)
{
    EnsureBenchApplication();
    RegisterComponentsClasses();
    const int32_t ppi = int32_t(state.range(0));
    TDeviceCaps device{DT_RASPRINTER, 8 * ppi, 11 * ppi, ppi, ppi};
    TppDrawBarCode command(nullptr);
    command.SetBarCodeType(bcCode128);
    command.SetAutoEncode(true);
    command.SetData(QStringLiteral("VELMIRA-2026-0042-abcdefghij-1234567890"));
    for (auto _ : state) {
        TMetafile metafile;
        metafile.SetSize(4 * ppi, ppi);
        TMetafileCanvas canvas(&metafile, device);
        command.CalcBarCodeSize(&canvas);
        command.DrawBarCode(&canvas, 0, true, TPoint(ppi, ppi), 0);
    }
}
BENCHMARK(Code128MetaFile)->Arg(600)->Arg(2400)->Unit(benchmark::kMicrosecond);

// Generates every page of a report whose detail band prints one field of
// aRecords records as what aMake makes (a data-aware barcode) or, when
// state.range(0) is 0, as a data-aware text for comparison.
void PrintDetailBand(benchmark::State& state, int32_t aRecords,
                     const std::function<TppComponent*(TComponent* aOwner)>& aMake)
{
    EnsureBenchApplication();
    RegisterModelClasses();
    RegisterEngineClasses();
    RegisterComponentsClasses();
    TPipelineForm tables;
    std::vector<std::vector<Variant>> rows;
    for (int32_t i = 1; i <= aRecords; ++i)
        rows.push_back({Variant(QStringLiteral("PEDIDO-%1").arg(i))});
    const TPipelineTable table = tables.AddTable(QStringLiteral("Pedidos"), {{"CODIGO", ftString, 20}}, rows);
    TppReport report(nullptr);
    report.GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
    report.SetDataPipeline(table.Pipeline);
    report.SetEnableProcessMessages(false);
    report.GetDetailBand()->SetmmHeight(15000);
    TppComponent* component = state.range(0) ? aMake(tables.Form()) : new TppDBText(tables.Form());
    component->SetBand(report.GetDetailBand());
    component->mmSetBounds(0, 0, 60000, 12000);
    component->SetDataPipeline(table.Pipeline);
    component->SetDataField(QStringLiteral("CODIGO"));
    for (auto _ : state) {
        TppPageRequest request;
        request.SetPageSetting(psAll);
        report.ResetFromPageNo(1);
        report.RequestPage(nullptr, &request);
    }
}

void DetailBandOver5000Records(benchmark::State& state)
{
    PrintDetailBand(state, 5000, [](TComponent* aOwner) {
        auto* code = new TppDBBarCode(aOwner);
        code->SetBarCodeType(bcCode128);
        return code;
    });
}
BENCHMARK(DetailBandOver5000Records)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void DetailBandOfQRCodesOver2000Records(benchmark::State& state)
{
    PrintDetailBand(state, 2000, [](TComponent* aOwner) {
        auto* code = new TppDB2DBarCode(aOwner);
        code->SetBarCodeType(bcQRCode);
        return code;
    });
}
BENCHMARK(DetailBandOfQRCodesOver2000Records)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void DetailBandOfPDF417Over2000Records(benchmark::State& state)
{
    PrintDetailBand(state, 2000, [](TComponent* aOwner) {
        auto* code = new TppDB2DBarCode(aOwner);
        code->SetBarCodeType(bcPDF417);
        return code;
    });
}
BENCHMARK(DetailBandOfPDF417Over2000Records)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
