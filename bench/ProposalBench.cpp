// The written proposal over generated quotations of priced items: the whole
// proposal to a PDF file at 200 and 2,000 items, so the ratio shows how
// printing grows. The design is the form's, built over the quotation's own
// tables; headless.

#include "app/ProgramClasses.h"
#include "app/QuotationData.h"
#include "app/uRelProposta.h"

#include "report/engine/ppReport.h"

#include "platform/rtl/FormatSettings.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void Texto(TDataSet* table, const char* field, const QString& value)
{
    table->FieldByName(QString::fromLatin1(field))->SetAsString(value);
}

// The quotation and both designs over it, as the form holds them.
struct TProposta {
    explicit TProposta(int items) : Tables(CreateQuotationTables(&Owner))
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
            Texto(itens, "DESCRICAO_DETALHADA", QStringLiteral("Fornecido em embalagem própria, com marca."));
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

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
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
    for (auto _ : state)
        report->Print();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ProposalToPdf)->Arg(200)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);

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
