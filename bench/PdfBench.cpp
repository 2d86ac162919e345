// The PDF device writing a listing of 10,000 items: A4 pages of 32 items
// (313 pages) built by hand as draw commands, a bold header over a rule,
// per item a line of eight columns, a description and a brand line over a
// dotted rule, and a footer. Counters: pages and pages_per_second, the
// file's bytes, peak_kb (what writing added to the process's high-water
// mark; the pages were built before), and the same figures of
// bench/reportlab_listing.py (python3-reportlab's canvas, Helvetica,
// compressed) with the ratios of ours to them, of the wall clock and of
// CPU time (cpu_*: what a loaded machine does not swell). BM_PdfListing
// embeds Arial as a subset; BM_PdfListingStandardFonts uses the standard
// Helvetica family, not embedded, as ReportLab does, and is compared with
// libharu too. The same listing encrypted with 128-bit AES and as
// PDF/A-1b. With VELMIRA_TEST_OUTPUT set the files stay there under the
// benchmarks' names.

#include "platform/graphics/Canvas.h"
#include "report/foundation/ppPage.h"
#include "report/pdf/ppPDFDevice.h"
#include "tests/report/pdf/ListingPages.h"
#include "tests/support/SourceDir.h"

#include "BenchApplication.h"
#include "CpuTime.h"
#include "HaruListing.h"
#include "PeakMemory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct TPeerFigures {
    double PagesPerSecond = 0;
    double Bytes = 0;
    double PeakKb = 0;
    double CpuPagesPerSecond = 0;
};

// Pages per second of the wall clock and of the process's CPU time.
struct TRates {
    double Wall = 0;
    double Cpu = 0;
};

// ReportLab's figures for the same listing.
TPeerFigures ReportLabFigures(const QString& aFileName)
{
    const QString script = QString::fromUtf8(VelmiraSourceDir) + QStringLiteral("/bench/reportlab_listing.py");
    for (const QString& python : {QStandardPaths::findExecutable(QStringLiteral("python3")),
                                  QStringLiteral("/usr/bin/python3")}) {
        QProcess process;
        process.start(python, {script, aFileName});
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            continue;
        const QStringList figures = QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(u' ');
        if (figures.size() >= 4)
            return {figures[0].toDouble(), figures[1].toDouble(), figures[2].toDouble(), figures[3].toDouble()};
    }
    return {};
}

double Ratio(double aOurs, double aTheirs)
{
    return aTheirs > 0 ? aOurs / aTheirs : 0;
}

// Writes the listing with the settings as often as the state asks; the
// file's pages, bytes, our pages per second and the peak of the last run go
// into the counters. Returns the rates.
TRates WriteListing(benchmark::State& state, TppPDFSettings& aSettings, const QString& aFileName)
{
    EnsureBenchApplication();
    RegisterPDFClasses();
    const std::vector<std::unique_ptr<TppPage>> pages = ListingPages(10000);
    double peakKb = 0;
    QElapsedTimer clock;
    qint64 nanoseconds = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        const double heldKb = StatusKilobytes("VmRSS");
        ResetPeakMemory();
        clock.start();
        const double cpuStart = ProcessCpuMs();
        TppPDFDevice device(nullptr);
        device.SetPDFSettings(&aSettings);
        device.SetFileName(aFileName);
        device.StartJob();
        for (const auto& page : pages)
            device.ReceivePage(page.get());
        device.EndJob();
        nanoseconds += clock.nsecsElapsed();
        cpuMs += ProcessCpuMs() - cpuStart;
        peakKb = StatusKilobytes("VmHWM") - heldKb;
    }
    const auto count = static_cast<double>(pages.size());
    const double written = count * double(state.iterations());
    const TRates rates{nanoseconds > 0 ? written * 1e9 / double(nanoseconds) : 0,
                       cpuMs > 0 ? written * 1000 / cpuMs : 0};
    state.counters["pages"] = count;
    state.counters["pages_per_second"] = rates.Wall;
    state.counters["cpu_pages_per_second"] = rates.Cpu;
    state.counters["bytes"] = static_cast<double>(QFileInfo(aFileName).size());
    state.counters["peak_kb"] = peakKb;
    return rates;
}

// ReportLab's figures and ours against them.
void CompareWithReportLab(benchmark::State& state, const QString& aFileName, const TRates& aOurs)
{
    const TPeerFigures peer = ReportLabFigures(aFileName);
    state.counters["reportlab_pages_per_second"] = peer.PagesPerSecond;
    state.counters["reportlab_cpu_pages_per_second"] = peer.CpuPagesPerSecond;
    state.counters["reportlab_bytes"] = peer.Bytes;
    state.counters["reportlab_peak_kb"] = peer.PeakKb;
    state.counters["ratio_to_reportlab"] = Ratio(aOurs.Wall, peer.PagesPerSecond);
    state.counters["cpu_ratio_to_reportlab"] = Ratio(aOurs.Cpu, peer.CpuPagesPerSecond);
    state.counters["peak_ratio_to_reportlab"] = Ratio(state.counters.at("peak_kb").value, peer.PeakKb);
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
    const TRates rates = WriteListing(state, settings, folder + QStringLiteral("/BM_PdfListing.pdf"));
    CompareWithReportLab(state, folder + QStringLiteral("/BM_PdfListing.reportlab.pdf"), rates);
}

// Arial as the standard Helvetica family, not embedded: what ReportLab and
// libharu draw.
void BM_PdfListingStandardFonts(benchmark::State& state)
{
    QTemporaryDir temporary;
    const QString folder = OutputFolder(temporary);
    TppPDFSettings settings;
    settings.SetEmbedFontOptions({});
    const TRates rates = WriteListing(state, settings, folder + QStringLiteral("/BM_PdfListingStandardFonts.pdf"));
    CompareWithReportLab(state, folder + QStringLiteral("/BM_PdfListingStandardFonts.reportlab.pdf"), rates);
    const double heldKb = StatusKilobytes("VmRSS");
    ResetPeakMemory();
    const THaruRates haru = HaruListingRates(folder + QStringLiteral("/BM_PdfListingStandardFonts.libharu.pdf"));
    state.counters["libharu_pages_per_second"] = haru.PagesPerSecond;
    state.counters["libharu_cpu_pages_per_second"] = haru.CpuPagesPerSecond;
    state.counters["libharu_peak_kb"] = StatusKilobytes("VmHWM") - heldKb;
    state.counters["ratio_to_libharu"] = Ratio(rates.Wall, haru.PagesPerSecond);
    state.counters["cpu_ratio_to_libharu"] = Ratio(rates.Cpu, haru.CpuPagesPerSecond);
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
BENCHMARK(BM_PdfListingStandardFonts)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PdfListingAES)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PdfListingPDFA)->Unit(benchmark::kMillisecond)->Iterations(2);
