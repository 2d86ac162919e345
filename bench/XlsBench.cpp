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
// the same run (counter xlwt_items_per_second).
// BM_XlsxDataListing and BM_XlsxReportListing: the same with the zipped XML
// devices "XlsxData" and "XlsxReport" (listing-data.xlsx and
// listing-report.xlsx), beside bench/openpyxl_listing.py writing the rows
// with openpyxl in write-only mode (openpyxl_items_per_second). Every
// listing also counts the peak memory the run added to the process
// (peak_mb).

#include "BenchApplication.h"
#include "tests/support/SourceDir.h"
#include "PeakMemory.h"
#include "platform/rtl/StringList.h"
#include "report/export/ExportClasses.h"
#include "report/export/ppXLSDevice.h"
#include "report/export/ppXLSRowBuilder.h"
#include "report/export/ppXLSWriter.h"
#include "report/export/ppXlsxDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppOutputSettings.h"
#include "tests/report/pdf/ListingPages.h"

#include <QDir>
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

// The listing's texts as a report gives them: the header and footer in
// their bands, each item's ten texts one detail band instance whose
// components are numbered in page order.
void TypeListing(const std::vector<std::unique_ptr<TppPage>>& aPages)
{
    int32_t item = 0;
    for (const auto& page : aPages) {
        std::vector<TppDrawText*> texts;
        for (int32_t i = 0; i < page->GetDrawCommandCount(); ++i)
            if (auto* text = dynamic_cast<TppDrawText*>(page->GetDrawCommandForIndex(i)))
                texts.push_back(text);
        for (size_t i = 0; i < texts.size(); ++i) {
            TppDrawText& text = *texts[i];
            text.SetBandSaveNo(1);
            text.SetBandType(i < 8 ? btHeader : i + 1 == texts.size() ? btFooter : btDetail);
            text.SetComponentSaveNo(static_cast<int32_t>(i < 8 ? i : (i - 8) % 10));
            text.SetDataType(dtString);
            text.SetValue(text.GetText());
            if (text.GetBandType() != btDetail)
                continue;
            if (text.GetComponentSaveNo() == 0)
                ++item;
            text.SetRowSaveNo(item);
            switch (text.GetComponentSaveNo()) {
            case 0:
            case 4:
                text.SetDataType(dtInteger);
                text.SetValue(text.GetText().toInt());
                break;
            case 6:
            case 7:
                text.SetDataType(dtCurrency);
                text.SetDisplayFormat(QStringLiteral("#,0.00"));
                text.SetValue(Currency(text.GetText().toDouble()));
                break;
            default:
                break;
            }
        }
    }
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

template <class TDevice>
void XlsListing(benchmark::State& state, const QString& aFileName, const QString& aScript,
                const std::string& aCounter)
{
    EnsureBenchApplication();
    RegisterExportClasses();
    const auto items = static_cast<int32_t>(state.range(0));
    const std::vector<std::unique_ptr<TppPage>> pages = ListingPages(items);
    TypeListing(pages);
    QTemporaryDir temporary;
    const QString named = qEnvironmentVariable("VELMIRA_TEST_OUTPUT");
    const QString folder = named.isEmpty() ? temporary.path() : named;
    QDir().mkpath(folder);
    const QString scratch = QStringLiteral("listing-scratch.") + aFileName.section(u'.', -1);
    const QString fileName = folder + u'/' + (items == 10000 && state.range(1) == 0 ? aFileName : scratch);
    TppXLSSettings settings;
    settings.SetCacheToFile(state.range(1) != 0);
    ResetPeakMemory();
    const double baseline = StatusKilobytes("VmRSS");
    for (auto _ : state) {
        TDevice device(nullptr);
        device.SetXLSSettings(&settings);
        device.SetFileName(fileName);
        device.StartJob();
        for (const auto& page : pages)
            device.ReceivePage(page.get());
        device.EndJob();
    }
    state.counters["peak_mb"] = (StatusKilobytes("VmHWM") - baseline) / 1024;
    state.SetItemsProcessed(state.iterations() * items);
    state.counters[aCounter] = ScriptItemsPerSecond(aScript, items);
}

void BM_XlsDataListing(benchmark::State& state)
{
    XlsListing<TppXLSDataDevice>(state, QStringLiteral("listing-data.xls"), QStringLiteral("xlwt_listing.py"),
                                 "xlwt_items_per_second");
}

void BM_XlsReportListing(benchmark::State& state)
{
    XlsListing<TppXLSReportDevice>(state, QStringLiteral("listing-report.xls"),
                                   QStringLiteral("xlwt_listing.py"), "xlwt_items_per_second");
}

void BM_XlsxDataListing(benchmark::State& state)
{
    XlsListing<TppXlsxDataDevice>(state, QStringLiteral("listing-data.xlsx"),
                                  QStringLiteral("openpyxl_listing.py"), "openpyxl_items_per_second");
}

void BM_XlsxReportListing(benchmark::State& state)
{
    XlsListing<TppXlsxReportDevice>(state, QStringLiteral("listing-report.xlsx"),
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
