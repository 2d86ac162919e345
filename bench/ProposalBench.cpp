// The written proposal over generated quotations of priced items: the whole
// proposal to a PDF file at 200, 2,000 and 10,000 items, so the ratio shows
// how printing grows, with its pages per second and its wall time over the
// CPU time of the process (near 1 when nothing sleeps). The design is the
// form's, built over the quotation's own tables; headless. The same
// proposal of 1,500 and 10,000 items printed to the file printer and to a
// CUPS queue, against the preview generating all its pages.
//
// The proposal in the preview, as "&Imprimir" opens it, from the form: the
// program's sample quotation (8 items) and the same quotation grown to 2,000
// items. Timed until page 1 shows; the counter final_ms is when the page 1
// that stays ("Página 1 de m", the first pass over) takes its place.
// BM_ProposalLongMemoPreview: one item whose detailed description runs over
// hundreds of pages, at two lengths, in pages per second.

#include "app/ProgramClasses.h"
#include "app/QuotationData.h"
#include "app/uRelProposta.h"
#include "bench/CpuTime.h"
#include "bench/HeadlessPreview.h"
#include "bench/SampleProposal.h"

#include "report/engine/ppReport.h"

#include "platform/printing/FilePrinter.h"
#include "platform/rtl/FormatSettings.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppPreviewFormSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>


namespace {

void Texto(TDataSet* table, const char* field, const QString& value)
{
    table->FieldByName(QString::fromLatin1(field))->SetAsString(value);
}

// The quotation and both designs over it, as the form holds them; each
// item's detailed description is `detail`.
struct TProposta {
    explicit TProposta(int items, const QString& detail = QStringLiteral("Fornecido em embalagem própria, com marca."))
        : Tables(CreateQuotationTables(&Owner))
    {
        Tables.cdsPrincipal->CreateDataSet();
        Tables.cdsPrincipal->Append();
        Texto(Tables.cdsPrincipal, "NOME", QStringLiteral("PREFEITURA MUNICIPAL"));
        Texto(Tables.cdsPrincipal, "TITULO", QStringLiteral("COTAÇÃO DE PREÇOS - MATERIAL DE CONSUMO"));
        Tables.cdsFornec->Append();
        Texto(Tables.cdsFornec, "NOME", QStringLiteral("FORNECEDOR LTDA"));
        Tables.cdsFornec->Post();
        TDataSet* itens = Tables.cdsItens;
        itens->SetTag(1);
        for (int n = 1; n <= items; ++n) {
            itens->Append();
            itens->FieldByName(QStringLiteral("ITEMORC"))->SetAsInteger(n);
            Texto(itens, "CADPRO", QStringLiteral("G%1").arg(n));
            Texto(itens, "DESCRICAO", QStringLiteral("PRODUTO DE CONSUMO NÚMERO %1").arg(n));
            Texto(itens, "DESCRICAO_DETALHADA", detail);
            Tables.cdsItensQTD->SetAsFloat(n % 9 + 1);
            Tables.cdsItensVALOR->SetAsFloat(1.5 + n % 17);
            itens->Post();
        }
        itens->SetTag(0);
        Tables.cdsPrincipal->Post();
        Tables.cdsItens->SetIndexFieldNames(QStringLiteral("ITEMORC"));
        const TPipelinesProposta pipelines =
            CriaPipelinesProposta(&Owner, Tables.dsPrincipal, Tables.dsFornec, Tables.dsItens);
        Relatorio = CriaRelatorioProposta(&Owner, pipelines, {QStringLiteral("Relatorio"), QString(), false, false,
                                                              103717, nullptr});
    }

    TComponent Owner{nullptr};
    TQuotationTables Tables;
    TppReport* Relatorio = nullptr;
};

// VELMIRA_BENCH_KEEP keeps the files written, to check them afterwards.
QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    folder.setAutoRemove(qEnvironmentVariableIsEmpty("VELMIRA_BENCH_KEEP"));
    return folder;
}

void BM_ProposalToPdf(benchmark::State& state)
{
    TProposta proposta(static_cast<int>(state.range(0)));
    TppReport* report = proposta.Relatorio;
    report->SetDeviceType(QStringLiteral("PDF"));
    report->SetShowPrintDialog(false);
    report->SetShowCancelDialog(false);
    report->SetTextFileName(Folder().filePath(QStringLiteral("proposta.pdf")));
    QElapsedTimer wall;
    qint64 wallNs = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        const double cpuBefore = ProcessCpuMs();
        wall.start();
        report->Print();
        wallNs += wall.nsecsElapsed();
        cpuMs += ProcessCpuMs() - cpuBefore;
    }
    const double wallMs = double(wallNs) / 1e6;
    const double pages = double(report->GetAbsolutePageCount()) * double(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.counters["pages"] = double(report->GetAbsolutePageCount());
    state.counters["pages_per_second"] = wallMs > 0 ? pages * 1000 / wallMs : 0;
    state.counters["wall_to_cpu"] = cpuMs > 0 ? wallMs / cpuMs : 0;
}
BENCHMARK(BM_ProposalToPdf)->Arg(200)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProposalToPdf)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The proposal printed (a real print job, through the printer device) until
// the job reaches the spooler, against the preview generating every page of
// it, in the same run: print_ms, preview_ms and their ratio.
void ProposalToPrinter(benchmark::State& state, const QString& printerName)
{
    TProposta proposta(static_cast<int>(state.range(0)));
    TppReport* report = proposta.Relatorio;
    report->GetPrinterSetup()->SetPrinterName(printerName);
    report->GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
    report->SetDeviceType(QStringLiteral("Printer"));
    report->SetShowPrintDialog(false);
    report->SetShowCancelDialog(false);
    QElapsedTimer clock;
    double printMs = 0;
    double printCpuMs = 0;
    for (auto _ : state) {
        const double cpuBefore = ProcessCpuMs();
        clock.start();
        report->Print();
        printMs += double(clock.nsecsElapsed()) / 1e6;
        printCpuMs += ProcessCpuMs() - cpuBefore;
    }
    printMs /= double(state.iterations());
    printCpuMs /= double(state.iterations());
    TPreview preview(report, 0);
    const double cpuBefore = ProcessCpuMs();
    clock.start();
    report->PrintToDevices();
    preview.WaitFor([&] { return preview.Device()->LastPageGenerated() && !preview.Viewer->GetBusy(); });
    const double previewMs = double(clock.nsecsElapsed()) / 1e6;
    const double previewCpuMs = ProcessCpuMs() - cpuBefore;
    state.counters["pages"] = preview.Device()->PagesGenerated();
    state.counters["print_ms"] = printMs;
    state.counters["preview_ms"] = previewMs;
    state.counters["ratio_to_preview"] = previewMs > 0 ? printMs / previewMs : 0;
    // The same in CPU time of this process, which a loaded machine disturbs less.
    state.counters["cpu_ratio_to_preview"] = previewCpuMs > 0 ? printCpuMs / previewCpuMs : 0;
}

// The file printer writes the job itself.
void BM_ProposalToFilePrinter(benchmark::State& state)
{
    SetFilePrinterFolder(Folder().path());
    ppGetPrinterList()->Refresh();
    ProposalToPrinter(state, FilePrinterName());
}
BENCHMARK(BM_ProposalToFilePrinter)->Arg(1500)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A CUPS queue (a cups-pdf one, see docs/PRINTING.md) named by
// VELMIRA_BENCH_PRINTER; skipped without one.
void BM_ProposalToSpooler(benchmark::State& state)
{
    const QString queue = qEnvironmentVariable("VELMIRA_BENCH_PRINTER");
    if (queue.isEmpty()) {
        state.SkipWithError("VELMIRA_BENCH_PRINTER names no CUPS queue");
        return;
    }
    ppGetPrinterList()->Refresh();
    ProposalToPrinter(state, queue);
}
BENCHMARK(BM_ProposalToSpooler)->Arg(1500)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The proposal of one item whose detailed description is 1 MiB and 10 MiB
// of words, in the preview until every page is made (both passes): its
// pages per second stay flat when a page costs the same wherever in the
// memo it starts.
void BM_ProposalLongMemoPreview(benchmark::State& state)
{
    const QString words = QStringLiteral("Material de consumo com marcas, medidas e embalagem conforme o edital. ");
    const qsizetype length = state.range(0) * 1024;
    TProposta proposta(1, words.repeated(length / words.size() + 1).left(length));
    TppReport* report = proposta.Relatorio;
    double pages = 0;
    double wallMs = 0;
    for (auto _ : state) {
        TPreview preview(report, 0);
        QElapsedTimer clock;
        clock.start();
        report->PrintToDevices();
        preview.WaitFor([&] { return preview.Device()->LastPageGenerated() && !preview.Viewer->GetBusy(); });
        wallMs += double(clock.nsecsElapsed()) / 1e6;
        pages += preview.Device()->PagesGenerated();
    }
    state.counters["pages"] = pages / double(state.iterations());
    state.counters["pages_per_second"] = wallMs > 0 ? pages * 1000 / wallMs : 0;
}
BENCHMARK(BM_ProposalLongMemoPreview)->ArgName("KiB")->Arg(1024)->Arg(10240)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ProposalPreviewFirstPage(benchmark::State& state)
{
    const TSampleProposal sample(static_cast<int>(state.range(0)));
    TppReport* report = sample.Report();
    PreparaProposta(report);
    double final = 0;
    for (auto _ : state) {
        TPreview preview(report, report->GetPreviewFormSettings()->GetPageIncrement());
        QElapsedTimer clock;
        clock.start();
        report->PrintToDevices();
        WaitForAnyPage(preview);
        state.PauseTiming();
        WaitForFirstPage(preview);
        final += clock.elapsed();
        StopGenerating(preview);
        state.ResumeTiming();
    }
    state.counters["final_ms"] = final / static_cast<double>(state.iterations());
    state.counters["items"] = sample.Items();
}
BENCHMARK(BM_ProposalPreviewFirstPage)->Arg(8)->Arg(2000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    SetFormatSettings(TFormatSettings::PtBR());
    RegisterProgramClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
