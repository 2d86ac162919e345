// The spreadsheet exports of a listing. BM_XlsDataRows: the data export's
// own work, each item's ten texts (number and quantity integers, unit value
// and total currency "#,0.00", the rest text) turned into a row by the data
// row builder and written as BIFF8 records, the workbook saved into memory.
// BM_XlsDataListing and BM_XlsReportListing: the "XLSData" and "XLSReport"
// devices writing the listing pages the PDF benchmark draws (A4 pages of 32
// items, each item's ten texts one band instance) into a file, which stays
// as listing-data.xls or listing-report.xls under VELMIRA_TEST_OUTPUT. Each
// runs at 1,000 and 10,000 items, with the writer's streams in memory and in
// temporary files; bench/xlwt_listing.py writes the same rows with xlwt in
// the same run (counter xlwt_items_per_second, and ours over it as
// ratio_to_xlwt: above 1 while our export is the faster).
// BM_XlsxDataListing and BM_XlsxReportListing: the same with the zipped XML
// devices "XlsxData" and "XlsxReport" (listing-data.xlsx and
// listing-report.xlsx), beside bench/openpyxl_listing.py writing the rows
// with openpyxl in write-only mode (openpyxl_items_per_second) and
// libxlsxwriter writing them in its constant-memory mode
// (libxlsxwriter_items_per_second, 0 in a build without it). Every listing
// also counts the peak memory the run added to the process (peak_mb).
// These runs are warm; bench/compare_spreadsheets.py measures the first
// export of a fresh process against the same peers.

#include "BenchApplication.h"
#include "tests/support/SourceDir.h"
#include "PeakMemory.h"
#include "SpreadsheetListing.h"
#include "XlsxWriterListing.h"
#include "platform/rtl/StringList.h"
#include "report/export/ppXLSRowBuilder.h"
#include "report/export/ppXLSWriter.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppOutputSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// One item's ten texts on one data row.
void FillItem(std::vector<std::unique_ptr<TppDrawText>>& aTexts, TStringList& aList, int32_t aItem)
{
    aList.Clear();
    for (int32_t c = 0; c < 10; ++c) {
        TppDrawText& text = *aTexts[size_t(c)];
        text.SetRowSaveNo(aItem);
        text.SetComponentSaveNo(c);
        text.SetDisplayFormat(QString());
        switch (c) {
        case 0:
        case 5:
            text.SetDataType(dtInteger);
            text.SetValue(aItem * (c + 1));
            break;
        case 6:
        case 7:
            text.SetDataType(dtCurrency);
            text.SetDisplayFormat(QStringLiteral("#,0.00"));
            text.SetValue(Currency(aItem * 1.25 + c));
            break;
        default:
            text.SetDataType(dtString);
            text.SetValue(QStringLiteral("Item %1 coluna %2").arg(aItem).arg(c));
            break;
        }
        text.SetText(text.GetValue().AsString());
        aList.AddObject(QString(), &text);
    }
}

void BM_XlsDataRows(benchmark::State& state)
{
    EnsureBenchApplication();
    const auto items = static_cast<int32_t>(state.range(0));
    const bool cacheToFile = state.range(1) != 0;
    std::vector<std::unique_ptr<TppDrawText>> texts;
    for (int c = 0; c < 10; ++c) {
        texts.push_back(std::make_unique<TppDrawText>(nullptr));
        texts.back()->SetTransparent(true);
    }
    TStringList list;
    TppXLSSettings settings;
    for (auto _ : state) {
        TppXLSWriter writer;
        writer.SetCacheToFile(cacheToFile);
        TppXLSDataRowBuilder builder(&settings, writer.GetWorkbookInfo());
        for (int32_t item = 0; item < items; ++item) {
            FillItem(texts, list, item);
            builder.Initialize(&list);
            while (std::unique_ptr<TppXLSRow> row = builder.BuildRow())
                writer.WriteRow(row.get());
        }
        TMemoryStream output;
        writer.SaveToStream(output);
        benchmark::DoNotOptimize(output.GetSize());
    }
    state.SetItemsProcessed(state.iterations() * items);
}

// An outside script's items per second for the same number of rows; 0 when
// it cannot run.
double ScriptItemsPerSecond(const QString& aScript, int32_t aItems)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QProcess process;
    process.start(python, {QString::fromUtf8(VelmiraSourceDir) + QStringLiteral("/bench/") + aScript, QString::number(aItems)});
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return 0;
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral(R"(([\d.]+) items/s)"))
                                              .match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

void XlsListing(benchmark::State& state, TSpreadsheetDevice aDevice, const QString& aFileName,
                const QString& aScript, const std::string& aCounter)
{
    EnsureBenchApplication();
    const auto items = static_cast<int32_t>(state.range(0));
    const std::vector<std::unique_ptr<TppPage>> pages = SpreadsheetListingPages(items);
    QTemporaryDir temporary;
    const QString named = qEnvironmentVariable("VELMIRA_TEST_OUTPUT");
    const QString folder = named.isEmpty() ? temporary.path() : named;
    QDir().mkpath(folder);
    const QString extension = aFileName.section(u'.', -1);
    const QString scratch = QStringLiteral("listing-scratch.") + extension;
    const QString fileName = folder + u'/' + (items == 10000 && state.range(1) == 0 ? aFileName : scratch);
    ResetPeakMemory();
    const double baseline = StatusKilobytes("VmRSS");
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        ExportSpreadsheetListing(aDevice, pages, fileName, state.range(1) != 0);
    const double itemsPerSecond = double(state.iterations()) * items / (double(timer.nsecsElapsed()) / 1e9);
    state.counters["peak_mb"] = (StatusKilobytes("VmHWM") - baseline) / 1024;
    state.SetItemsProcessed(state.iterations() * items);
    const double peer = ScriptItemsPerSecond(aScript, items);
    state.counters[aCounter] = peer;
    // Ours over the script's, export against export (the files synced and
    // renamed into place included on our side).
    state.counters["ratio_to_" + aCounter.substr(0, aCounter.find('_'))] = peer > 0 ? itemsPerSecond / peer : 0;
    if (extension == QLatin1String("xlsx"))
        state.counters["libxlsxwriter_items_per_second"] =
            XlsxWriterItemsPerSecond(folder + QStringLiteral("/listing-libxlsxwriter.xlsx"), items);
}

void BM_XlsDataListing(benchmark::State& state)
{
    XlsListing(state, TSpreadsheetDevice::XlsData, QStringLiteral("listing-data.xls"), QStringLiteral("xlwt_listing.py"),
                                 "xlwt_items_per_second");
}

void BM_XlsReportListing(benchmark::State& state)
{
    XlsListing(state, TSpreadsheetDevice::XlsReport, QStringLiteral("listing-report.xls"),
                                   QStringLiteral("xlwt_listing.py"), "xlwt_items_per_second");
}

void BM_XlsxDataListing(benchmark::State& state)
{
    XlsListing(state, TSpreadsheetDevice::XlsxData, QStringLiteral("listing-data.xlsx"),
                                  QStringLiteral("openpyxl_listing.py"), "openpyxl_items_per_second");
}

void BM_XlsxReportListing(benchmark::State& state)
{
    XlsListing(state, TSpreadsheetDevice::XlsxReport, QStringLiteral("listing-report.xlsx"),
                                    QStringLiteral("openpyxl_listing.py"), "openpyxl_items_per_second");
}

} // namespace

BENCHMARK(BM_XlsDataListing)
    ->ArgNames({"items", "cacheToFile"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsReportListing)
    ->ArgNames({"items", "cacheToFile"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsDataRows)
    ->ArgNames({"items", "cacheToFile"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsxDataListing)
    ->ArgNames({"items", "cacheToFile"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsxReportListing)
    ->ArgNames({"items", "cacheToFile"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);
