// The main form with a large quotation: loading it through "&Carregar
// Arquivos" against loading the same file into a bare client dataset, and
// "&Confirmar" (lot check and return file) at two sizes, so their ratio shows
// how it grows. The quotation has the application's own shape, its items in
// lots of ten. Runs headless, the dialogs answered by the seam.
// BM_LoadLongMemo loads the sample quotation with its first item's
// DESCRICAO_DETALHADA grown to 100 KiB, 1 MiB, 10 MiB and 100 MiB (counter
// s_per_MiB, the time per MiB of memo, stays flat when the load and the
// wrap take time in proportion to the text; peak_to_file, the memory a load
// takes at its peak over the file's size). At 1 KiB it shows what loading
// the sample costs whatever its texts (about 0.8 ms and 0.25 MB), which is
// most of the 100 KiB load's figures. BM_LoadLongMemoBinary loads the same
// quotation as a binary packet; BM_LoadLongMemoOfLines
// the same with a memo of short lines, its accents and line breaks written
// as character references, as a program that writes XML in one byte a
// character gives them; and BM_RefuseLongTitle loads it with a 100 MiB
// TITULO, which its declared width refuses.
// The two loads are compared by the medians of interleaved repetitions
// (--benchmark_filter=BM_LoadQuotation --benchmark_repetitions=20
// --benchmark_enable_random_interleaving=true): a virtual machine's speed
// drifts for seconds at a time, and one benchmark run after the other can
// meet two different machines.

#include "app/QuotationData.h"
#include "app/uPrincipal.h"
#include "bench/PeakMemory.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/support/SourceDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <map>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

void SetString(TDataSet* table, const char* field, const QString& value)
{
    table->FieldByName(QString::fromLatin1(field))->SetAsString(value);
}

void SetFloat(TDataSet* table, const char* field, double value)
{
    table->FieldByName(QString::fromLatin1(field))->SetAsFloat(value);
}

// Writes a quotation of `count` items (binary) and answers its path.
QString WriteQuotation(int count, const QString& name)
{
    TComponent owner(nullptr);
    const TQuotationTables tables = CreateQuotationTables(&owner);
    tables.cdsPrincipal->CreateDataSet();
    tables.cdsPrincipal->Append();
    SetString(tables.cdsPrincipal, "TITULO", QStringLiteral("Aquisição de material de consumo"));
    SetString(tables.cdsPrincipal, "NOME", QStringLiteral("Prefeitura Municipal"));
    SetString(tables.cdsPrincipal, "TIPO_JULGAMENTO", QStringLiteral("Menor Preço por Lote"));
    tables.cdsFornec->Append();
    SetString(tables.cdsFornec, "NOME", QStringLiteral("Fornecedor Ltda"));
    tables.cdsFornec->Post();
    TDataSet* items = tables.cdsItens;
    for (int i = 1; i <= count; ++i) {
        items->SetTag(1);
        items->Append();
        items->FieldByName(QStringLiteral("ITEMORC"))->SetAsInteger(i);
        items->FieldByName(QStringLiteral("ITEM"))->SetAsInteger(i);
        SetString(items, "CADPRO", QString::number(100000 + i));
        SetString(items, "DESCRICAO", QStringLiteral("Item de consumo número %1").arg(i));
        SetString(items, "DESCRICAO_DETALHADA", QStringLiteral("Descrição detalhada do item %1, com marcas.").arg(i));
        SetString(items, "UNIDADE", QStringLiteral("UN"));
        SetFloat(items, "QTD", i % 50 + 1);
        SetFloat(items, "VAMED1", (i % 1000) / 8.0);
        SetString(items, "LOTE", QStringLiteral("Lote %1").arg((i - 1) / 10 + 1));
        SetFloat(items, "VATOLOTE", 0);
        items->Post();
        items->SetTag(0);
    }
    tables.cdsPrincipal->Post();
    tables.cdsPrincipal->MergeChangeLog();
    const QString path = Folder().filePath(name);
    tables.cdsPrincipal->SaveToFile(path, dfBinary);
    return path;
}

const QString& Quotation(int count)
{
    static std::map<int, QString> files;
    QString& path = files[count];
    if (path.isEmpty())
        path = WriteQuotation(count, QStringLiteral("cotacao%1.cds").arg(count));
    return path;
}

// Every dialog answered: the open dialog with the file, questions with Yes.
void AnswerDialogs(const QString& fileName)
{
    TDialogSeam::SetAnswerer([fileName](const TDialogRequest& request) {
        if (request.Kind == dkOpenFile)
            return TDialogAnswer(mrOk, fileName);
        return TDialogAnswer(request.Flags & MB_YESNO ? IDYES : IDOK);
    });
}

TFPrincipal* NewForm()
{
    return Application()->CreateForm<TFPrincipal>();
}

void BM_LoadQuotationBare(benchmark::State& state)
{
    const QString& path = Quotation(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TComponent owner(nullptr);
        auto* table = new TClientDataSet(&owner);
        table->LoadFromFile(path);
        benchmark::DoNotOptimize(table->GetRecordCount());
    }
}
BENCHMARK(BM_LoadQuotationBare)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LoadQuotationForm(benchmark::State& state)
{
    const QString& path = Quotation(static_cast<int>(state.range(0)));
    TFPrincipal* form = NewForm();
    form->Show();
    AnswerDialogs(path);
    for (auto _ : state) {
        form->BtnCarregar->Click();
        benchmark::DoNotOptimize(form->cdsItens->GetRecordCount());
    }
    delete form;
}
BENCHMARK(BM_LoadQuotationForm)->Arg(10000)->Unit(benchmark::kMillisecond);

// Each round answers a fresh copy of the received file (confirming deletes
// it); loading it is not timed. Both sizes run the same number of rounds: left
// to choose, the benchmark runs the small one many times over memory the
// earlier rounds freed and the large one once over fresh memory, and the
// ratio of the two then measures the system's first touch of new pages.
void BM_Confirm(benchmark::State& state)
{
    const QString& source = Quotation(static_cast<int>(state.range(0)));
    const QString received = Folder().filePath(QStringLiteral("recebida.cds"));
    TFPrincipal* form = NewForm();
    form->Show();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(received);
        QFile::copy(source, received);
        AnswerDialogs(received);
        form->BtnCarregar->Click();
        state.ResumeTiming();
        form->BtnOk->Click();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    delete form;
}
BENCHMARK(BM_Confirm)->Arg(3000)->Arg(30000)->Iterations(4)->Unit(benchmark::kMillisecond);

const QByteArray Words("Material de consumo com marcas, medidas e embalagem conforme o edital. ");

QString SamplePath()
{
    return QString::fromUtf8(VelmiraSourceDir) + QStringLiteral("/samples/cotacao-desconto-lotes.xml");
}

// The sample quotation with the first value of `attribute` replaced by
// `bytes` bytes of `words`, written beside the other files.
QString SampleWithLongValue(const char* attribute, int64_t bytes, const QByteArray& words)
{
    QFile sample(SamplePath());
    if (!sample.open(QIODevice::ReadOnly))
        return QString();
    QByteArray xml = sample.readAll();
    const QByteArray key = QByteArray(attribute) + "=\"";
    const qsizetype from = xml.indexOf(key) + key.size();
    const qsizetype to = xml.indexOf('"', from);
    QByteArray value = words.repeated(bytes / words.size() + 1);
    value.truncate(value.lastIndexOf(words, bytes - words.size()) + words.size());
    xml.replace(from, to - from, value);
    const QString path = Folder().filePath(QStringLiteral("%1-%2.xml").arg(QString::fromLatin1(attribute)).arg(bytes));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
        return QString();
    return path;
}

// Loads the file the dialogs answer; a refusal is an answer too.
bool Loads(TFPrincipal* form)
{
    try {
        form->BtnCarregar->Click();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// Every round is measured alike, so sizes compare: the form first holds the
// plain sample (the first load's one-time costs paid before the rounds), the
// memory freed since is given back to the system, and the round then loads
// the long value on fresh memory and takes its peak over what was held.
// The same quotation as a binary packet, beside it.
QString AsBinary(const QString& xml)
{
    TComponent owner(nullptr);
    auto* table = new TClientDataSet(&owner);
    table->LoadFromFile(xml);
    const QString path = xml.chopped(4) + QStringLiteral(".cds");
    table->SaveToFile(path, dfBinary);
    return path;
}

void LoadSample(benchmark::State& state, const char* attribute, const QByteArray& words = Words,
                TDataPacketFormat format = dfXML)
{
    const int64_t bytes = state.range(0) * 1024;
    QString path = SampleWithLongValue(attribute, bytes, words);
    if (format == dfBinary && !path.isEmpty())
        path = AsBinary(path);
    if (path.isEmpty()) {
        state.SkipWithError("the sample quotation cannot be read");
        return;
    }
    TFPrincipal* form = NewForm();
    form->Show();
    bool refused = false;
    double peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AnswerDialogs(SamplePath());
        Loads(form);
        malloc_trim(0);
        const double heldKb = StatusKilobytes("VmRSS");
        ResetPeakMemory();
        AnswerDialogs(path);
        state.ResumeTiming();
        refused = !Loads(form) || refused;
        state.PauseTiming();
        peakKb = std::max(peakKb, StatusKilobytes("VmHWM") - heldKb);
        state.ResumeTiming();
    }
    state.counters["peak_to_file"] = peakKb * 1024 / double(QFileInfo(path).size());
    state.counters["refused"] = refused;
    state.counters["s_per_MiB"] = benchmark::Counter(double(bytes) / (1 << 20) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    delete form;
}

// Sizes in KiB, each loaded the same number of rounds.
void Rounds(benchmark::internal::Benchmark* sizes)
{
    sizes->ArgName("KiB")->Iterations(4)->Unit(benchmark::kMillisecond);
}

void BM_LoadLongMemo(benchmark::State& state)
{
    LoadSample(state, "DESCRICAO_DETALHADA");
}
BENCHMARK(BM_LoadLongMemo)->Apply(Rounds)->Arg(1)->Arg(100)->Arg(1024)->Arg(10240)->Arg(102400);

void BM_LoadLongMemoBinary(benchmark::State& state)
{
    LoadSample(state, "DESCRICAO_DETALHADA", Words, dfBinary);
}
BENCHMARK(BM_LoadLongMemoBinary)->Apply(Rounds)->Arg(10240)->Arg(102400);

void BM_LoadLongMemoOfLines(benchmark::State& state)
{
    LoadSample(state, "DESCRICAO_DETALHADA",
               "Descri&#231;&#227;o do material, com acentua&#231;&#227;o.&#13;&#10;");
}
BENCHMARK(BM_LoadLongMemoOfLines)->Apply(Rounds)->Arg(10240)->Arg(102400);

void BM_RefuseLongTitle(benchmark::State& state)
{
    LoadSample(state, "TITULO");
}
BENCHMARK(BM_RefuseLongTitle)->ArgName("KiB")->Arg(102400)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    SetFormatSettings(TFormatSettings::PtBR());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TDialogSeam::SetAnswerer(nullptr);
    return 0;
}
