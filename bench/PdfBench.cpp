// The PDF device writing a listing of 10,000 items: A4 pages of 32 items
// (313 pages) built by hand as draw commands, a bold header over a rule,
// per item a line of eight columns, a description and a brand line over a
// dotted rule, and a footer; Arial embedded as a subset. Counters: pages and
// pages_per_second, the file's bytes, and the same figures of
// bench/reportlab_listing.py (python3-reportlab's canvas, Helvetica,
// compressed) when it can run. The same listing encrypted with 128-bit AES
// and as PDF/A-1b. With VELMIRA_TEST_OUTPUT set the files stay there under
// the benchmarks' names.

#include "platform/graphics/Canvas.h"
#include "report/foundation/ppPage.h"
#include "report/pdf/ppPDFDevice.h"
#include "tests/report/pdf/ListingPages.h"

#include "BenchApplication.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// ReportLab's figures for the same listing: pages per second and bytes.
std::pair<double, double> ReportLabFigures(const QString& aFileName)
{
    const QString script = QStringLiteral(VELMIRA_SOURCE_DIR "/bench/reportlab_listing.py");
    for (const QString& python : {QStandardPaths::findExecutable(QStringLiteral("python3")),
                                  QStringLiteral("/usr/bin/python3")}) {
        QProcess process;
        process.start(python, {script, aFileName});
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            continue;
        const QStringList figures = QString::fromUtf8(process.readAllStandardOutput()).split(u' ');
        if (figures.size() >= 2)
            return {figures[0].toDouble(), figures[1].toDouble()};
    }
    return {0, 0};
}

// Writes the listing with the settings as often as the state asks; the
// file's name, pages and bytes go into the counters.
void WriteListing(benchmark::State& state, TppPDFSettings& aSettings, const QString& aFileName)
{
    EnsureBenchApplication();
    RegisterPDFClasses();
    const std::vector<std::unique_ptr<TppPage>> pages = ListingPages(10000);
    for (auto _ : state) {
        TppPDFDevice device(nullptr);
        device.SetPDFSettings(&aSettings);
        device.SetFileName(aFileName);
        device.StartJob();
        for (const auto& page : pages)
            device.ReceivePage(page.get());
        device.EndJob();
    }
    const auto count = static_cast<double>(pages.size());
    state.counters["pages"] = count;
    state.counters["pages_per_second"] = benchmark::Counter(count * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(QFileInfo(aFileName).size());
}

QString OutputFolder(QTemporaryDir& aTemporary)
{
    const QString named = qEnvironmentVariable("VELMIRA_TEST_OUTPUT");
    const QString folder = named.isEmpty() ? aTemporary.path() : named;
    QDir().mkpath(folder);
    return folder;
}

// Arial embedded as a subset.
void UseListingFonts(TppPDFSettings& aSettings)
{
    aSettings.SetEmbedFontOptions({efAllFonts, efUseSubset});
}

void BM_PdfListing(benchmark::State& state)
{
    QTemporaryDir temporary;
    const QString folder = OutputFolder(temporary);
    TppPDFSettings settings;
    UseListingFonts(settings);
    WriteListing(state, settings, folder + QStringLiteral("/BM_PdfListing.pdf"));
    const auto [reportLabRate, reportLabBytes] = ReportLabFigures(folder + QStringLiteral("/BM_PdfListing.reportlab.pdf"));
    state.counters["reportlab_pages_per_second"] = reportLabRate;
    state.counters["reportlab_bytes"] = reportLabBytes;
}

// The same listing encrypted with 128-bit AES: every string and stream.
void BM_PdfListingAES(benchmark::State& state)
{
    QTemporaryDir temporary;
    TppPDFSettings settings;
    UseListingFonts(settings);
    TppPDFEncryptSettings& encrypt = *settings.GetEncryptSettings();
    encrypt.SetEnabled(true);
    encrypt.SetEncryptionType(etAES);
    encrypt.SetKeyLength(kl128Bit);
    encrypt.SetUserPassword(QStringLiteral("leitor"));
    encrypt.SetOwnerPassword(QStringLiteral("dono"));
    WriteListing(state, settings, OutputFolder(temporary) + QStringLiteral("/BM_PdfListingAES.pdf"));
}

// The same listing as PDF/A-1b.
void BM_PdfListingPDFA(benchmark::State& state)
{
    QTemporaryDir temporary;
    TppPDFSettings settings;
    UseListingFonts(settings);
    settings.SetPDFA(true);
    WriteListing(state, settings, OutputFolder(temporary) + QStringLiteral("/BM_PdfListingPDFA.pdf"));
}

} // namespace

BENCHMARK(BM_PdfListing)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PdfListingAES)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PdfListingPDFA)->Unit(benchmark::kMillisecond)->Iterations(2);
