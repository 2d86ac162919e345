// Splitting rich text across pages as the rich-text control does: the range
// from the character after the last page's last one is fitted into an A4
// page at 600 dpi with CheckRangeFit, page after page. Runs on documents of
// about 5 and 50 pages; the time per page should stay flat as the document
// grows (each fit lays out one page, not the rest of the document).

#include "platform/printing/PrintJob.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppRTFEngine.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray Document(int32_t aPages)
{
    static const char* const words[] = {"proposta", "preço", "entrega", "garantia", "validade", "pagamento",
                                        "fornecedor", "quantidade", "unidade", "\\b total\\b0", "\\i nota\\i0",
                                        "licitação", "€", "item"};
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}\\f0\\fs22 ";
    uint32_t seed = 7;
    // About eleven paragraphs of 90 words fill an A4 page at 11 points.
    for (int32_t p = 0; p < aPages * 11; ++p) {
        rtf += p % 4 == 0 ? "\\pard\\qj " : (p % 4 == 1 ? "\\pard\\li720 " : "\\pard ");
        for (int32_t w = 0; w < 90; ++w) {
            seed = seed * 1103515245 + 12345;
            rtf += QByteArray(words[(seed >> 16) % 14]).replace("ç", "\\'e7").replace("ã", "\\'e3").replace("€", "\\'80") + ' ';
        }
        rtf += "\\par\r\n";
    }
    return rtf + "}";
}

void BM_SplitRichTextIntoPages(benchmark::State& state)
{
    const QByteArray rtf = Document(int32_t(state.range(0)));
    TPrinterMetrics metrics;
    metrics.PixelsPerInchX = metrics.PixelsPerInchY = 600;
    const std::unique_ptr<TCanvas> printer = CreatePrinterInfoCanvas(metrics, true);
    const std::unique_ptr<TppRichEdit> edit(ppCreateRichEdit(nullptr));
    TBytesStream stream(rtf);
    edit->GetLines()->LoadFromStream(stream);
    const TRect page{0, 0, 190 * 600 * 10 / 254, 277 * 600 * 10 / 254};
    int64_t pages = 0;
    for (auto _ : state) {
        int32_t start = 0;
        while (start < edit->GetTextLength()) {
            int32_t last = 0, height = 0;
            TppRTFEngine::CheckRangeFit(edit.get(), printer.get(), TCharRange{start, edit->GetTextLength()}, page, last,
                                        height);
            start = std::max(last + 1, start + 1);
            ++pages;
        }
    }
    state.counters["pages"] = double(pages) / double(state.iterations());
    state.SetItemsProcessed(pages);
}
BENCHMARK(BM_SplitRichTextIntoPages)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace
