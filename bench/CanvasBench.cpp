// A report page drawn on the page worker's raster canvas: an A4 sheet at
// 600 pixels per inch with 2,000 short text runs (labels, names, amounts) and
// 500 ruling lines, as the print preview renders it; and the same page
// recorded into a metafile and played back from it.

#include "bench/BenchApplication.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/PainterCanvas.h"

#include <QImage>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A dense table: names and amounts as a quotation's items list them.
std::vector<QString> PageRuns()
{
    const QString words[] = {QStringLiteral("Proposta"),  QStringLiteral("Coração"),
                             QStringLiteral("Município"), QStringLiteral("Açúcar"),
                             QStringLiteral("Total"),     QStringLiteral("Vendedor")};
    std::vector<QString> runs;
    for (int i = 0; i < 2000; ++i)
        runs.push_back(
            i % 3 == 0 ? words[i % 6]
                       : QStringLiteral("%1,%2").arg(i * 37 % 10000).arg(i % 100, 2, 10, QLatin1Char('0')));
    return runs;
}

constexpr int32_t PageWidth = 4961, PageHeight = 7016; // A4 at 600 pixels per inch

const TDeviceCaps& Printer()
{
    static const TDeviceCaps printer{DT_RASPRINTER, PageWidth, PageHeight, 600, 600};
    return printer;
}

// The table's runs and rules, some of them heavy, in a 6-point Arial.
void DrawPage(TCanvas& canvas, const std::vector<QString>& runs)
{
    constexpr int32_t margin = 200, column = 228, row = 66;
    canvas.GetFont()->SetPixelsPerInch(600);
    canvas.GetFont()->SetName(QStringLiteral("Arial"));
    canvas.GetFont()->SetSize(6);
    canvas.GetBrush()->SetStyle(bsClear);
    for (int32_t i = 0; i < int32_t(runs.size()); ++i)
        canvas.TextOut(margin + (i % 20) * column, margin + (i / 20) * row, runs[size_t(i)]);
    // Rules under the rows and between the columns, some of them heavy.
    for (int32_t i = 0; i < 500; ++i) {
        canvas.GetPen()->SetWidth(i % 5 == 0 ? 4 : 1);
        if (i < 400) {
            canvas.MoveTo(margin, margin + (i % 100) * row + row - 4 + i / 100);
            canvas.LineTo(PageWidth - margin, margin + (i % 100) * row + row - 4 + i / 100);
        } else {
            canvas.MoveTo(margin + (i % 20) * column - 8, margin);
            canvas.LineTo(margin + (i % 20) * column - 8, PageHeight - margin);
        }
    }
}

void BM_CanvasA4Page600Ppi(benchmark::State& state)
{
    EnsureBenchApplication();
    QImage image(PageWidth, PageHeight, QImage::Format_RGB32);
    TPainterCanvas canvas(&image, Printer());
    const std::vector<QString> runs = PageRuns();
    image.fill(Qt::white); // the first touch of the sheet's memory is not the canvas's work
    for (auto _ : state) {
        image.fill(Qt::white);
        DrawPage(canvas, runs);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 2500);
}

// The same page recorded as a metafile for the printer, as draw commands
// hand themselves over as pictures.
std::unique_ptr<TMetafile> RecordPage(const std::vector<QString>& runs)
{
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetSize(PageWidth, PageHeight);
    TMetafileCanvas canvas(metafile.get(), Printer());
    DrawPage(canvas, runs);
    return metafile;
}

void BM_MetafileRecordA4Page(benchmark::State& state)
{
    EnsureBenchApplication();
    const std::vector<QString> runs = PageRuns();
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = RecordPage(runs)->GetData().size();
    state.SetItemsProcessed(state.iterations() * 2500);
    state.counters["EmfBytes"] = double(bytes);
}

// And that metafile played back onto the page at 600 pixels per inch.
void BM_MetafileReplayA4Page600Ppi(benchmark::State& state)
{
    EnsureBenchApplication();
    QImage image(PageWidth, PageHeight, QImage::Format_RGB32);
    TPainterCanvas canvas(&image, Printer());
    const auto metafile = RecordPage(PageRuns());
    image.fill(Qt::white);
    for (auto _ : state) {
        image.fill(Qt::white);
        metafile->Draw(canvas, {0, 0, PageWidth, PageHeight});
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 2500);
}

} // namespace

BENCHMARK(BM_CanvasA4Page600Ppi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetafileRecordA4Page)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetafileReplayA4Page600Ppi)->Unit(benchmark::kMillisecond);
