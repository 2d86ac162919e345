// The data spreadsheet export's own work for a listing: each item's ten
// texts (number and quantity integers, unit value and total currency
// "#,0.00", the rest text) turned into a row by the data row builder and
// written as BIFF8 records, then the workbook saved into memory. Runs at
// 1,000 and 10,000 items, with the writer's streams in memory and in
// temporary files; bench/xlwt_listing.py writes the same rows with xlwt.

#include "platform/rtl/StringList.h"
#include "report/export/ppXLSRowBuilder.h"
#include "report/export/ppXLSWriter.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppOutputSettings.h"

#include "BenchApplication.h"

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

}  // namespace

BENCHMARK(BM_XlsDataRows)
    ->ArgNames({"items", "cacheToFile"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);
