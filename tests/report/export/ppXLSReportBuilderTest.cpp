// The report export's grid on a small page: blank rows that bring the first
// row exactly to the first text, texts sharing a row, rows down to the
// paper's bottom, merges, shapes anchored and numbered; the result written
// and read back.

#include "XlsTestSupport.h"

#include "platform/rtl/StringList.h"
#include "report/export/ppXLSReportBuilder.h"
#include "report/export/ppXLSWriter.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"

#include <QJsonArray>

#include <tuple>

namespace {

// A page of 2 inches with a quarter-inch top margin (360 twips).
struct TReportPage {
    TppPage Page{nullptr};
    TppXLSWriter Writer;
    TppXLSSettings Settings;

    TReportPage()
    {
        TppPrinterSetup& setup = *Page.GetPrinterSetup();
        setup.SetUnits(utMMThousandths);
        setup.SetPaperHeight(50800);
        setup.SetMarginTop(6350);
        setup.SetMarginLeft(6350);
        Writer.GetWorkbookInfo()->GetWorksheetInfo()->SetPrinterSetup(&setup);
    }

    TppDrawText* Text(const QString& aText, int32_t aLeft, int32_t aTop, int32_t aWidth)
    {
        auto* text = new TppDrawText(nullptr);
        text->SetText(aText);
        text->SetValue(aText);
        text->SetLeft(6350 + aLeft);
        text->SetTop(aTop);
        text->SetWidth(aWidth);
        text->SetHeight(4000);
        text->SetTransparent(true);
        text->SetPage(&Page);
        return text;
    }
};

}  // namespace

TEST(ppXLSReportBuilder, RowsFollowTheTextsDownToThePapersBottom)
{
    TReportPage report;
    const TppPageDef& pageDef = *report.Page.GetPageDef();
    ASSERT_EQ(pageDef.GetmmMarginTop(), 6350);
    report.Text(QStringLiteral("Item"), 0, 6350 + 25400, 20000);      // an inch below the margin
    report.Text(QStringLiteral("Valor"), 40000, 6350 + 25400 + 50, 20000);  // the same row
    report.Text(QStringLiteral("Total"), 0, 6350 + 38100, 8000);
    auto* line = new TppDrawLine(nullptr);
    line->SetLeft(6350);
    line->SetTop(6350 + 30000);
    line->SetWidth(50000);
    line->SetHeight(100);
    line->SetPage(&report.Page);

    TppXLSReportPageBuilder builder(&report.Settings, report.Writer.GetWorkbookInfo());
    std::unique_ptr<TppXLSPage> page = builder.BuildXLSPage(&report.Page);
    TppXLSRowCollection& rows = *page->GetRows();
    ASSERT_GT(rows.GetCount(), 3);
    // Blank rows up to the first text: 1440 twips below the margin's 360.
    int32_t top = 360;
    int32_t i = 0;
    for (; rows.GetRows(i)->IsEmpty(); ++i) {
        EXPECT_EQ(rows.GetRows(i)->Top, top);
        top += rows.GetRows(i)->Height;
    }
    EXPECT_EQ(top, 360 + 1440);
    TppXLSRow& items = *rows.GetRows(i);
    ASSERT_GE(items.GetCount(), 2);
    EXPECT_EQ(items.GetCells(0)->Value.AsString(), QStringLiteral("Item"));
    // "Item" spans its columns up to "Valor": merged with blank fillers.
    const TppXLSCell* valor = nullptr;
    for (int32_t c = 0; c < items.GetCount(); ++c)
        if (!items.GetCells(c)->IsBlank && c > 0)
            valor = items.GetCells(c);
    ASSERT_TRUE(valor);
    EXPECT_EQ(valor->Value.AsString(), QStringLiteral("Valor"));
    EXPECT_GE(report.Writer.GetWorkbookInfo()->GetWorksheetInfo()->GetMergedCells()->GetCount(), 1);
    // The rows end exactly at the paper's bottom (2 inches, 2880 twips).
    const TppXLSRow& last = *rows.GetRows(rows.GetCount() - 1);
    EXPECT_EQ(last.Top + last.Height, 2880);
    // The line became a numbered shape anchored to the page's rows.
    ASSERT_EQ(page->GetShapes()->GetCount(), 1);
    EXPECT_EQ(page->GetShapes()->GetItems(0)->ShapeId, 1026);
    EXPECT_GE(page->GetShapes()->GetItems(0)->Row1, items.RowIndex);

    report.Writer.WritePage(page.get());
    const QString fileName = TestOutput::FilePath(QStringLiteral("report.xls"));
    report.Writer.SaveToFile(fileName);
    const std::optional<QJsonObject> read = ReadWorkbook(fileName);
    if (!read)
        GTEST_SKIP() << "python3-xlrd or python3-olefile is not installed";
    EXPECT_EQ((*read)[QStringLiteral("nrows")].toInt(), rows.GetCount());
    EXPECT_FALSE((*read)[QStringLiteral("merged")].toArray().isEmpty());
}

// The rows and cells of a written page filled again by the next page hold
// exactly what new ones would: nothing of the earlier page stays behind.
TEST(ppXLSReportBuilder, ReusedRowsAndCellsComeBackAsNewOnes)
{
    TReportPage first;
    first.Text(QStringLiteral("Com link"), 0, 6350, 30000)->SetHyperlink(QStringLiteral("https://example.org/a"));
    TppDrawText* number = first.Text(QStringLiteral("42"), 40000, 6350, 8000);
    number->SetDataType(dtInteger);
    number->SetValue(42);
    first.Text(QStringLiteral("Rodapé"), 0, 30000, 50000);
    TReportPage second;
    second.Text(QStringLiteral("Curto"), 10000, 6350 + 3000, 5000);
    second.Text(QStringLiteral("Outro"), 30000, 20000, 20000);
    TppXLSWriter otherWriter;
    otherWriter.GetWorkbookInfo()->GetWorksheetInfo()->SetPrinterSetup(first.Page.GetPrinterSetup());
    TppXLSReportPageBuilder reusing(&first.Settings, first.Writer.GetWorkbookInfo());
    TppXLSReportPageBuilder fresh(&first.Settings, otherWriter.GetWorkbookInfo());
    reusing.ReusePage(reusing.BuildXLSPage(&first.Page));
    const std::unique_ptr<TppXLSPage> kept = fresh.BuildXLSPage(&first.Page);
    const std::unique_ptr<TppXLSPage> reused = reusing.BuildXLSPage(&second.Page);
    const std::unique_ptr<TppXLSPage> made = fresh.BuildXLSPage(&second.Page);
    const TppXLSRowCollection& got = *reused->GetRows();
    const TppXLSRowCollection& want = *made->GetRows();
    ASSERT_EQ(got.GetCount(), want.GetCount());
    for (int32_t r = 0; r < want.GetCount(); ++r) {
        const TppXLSRow& row = *got.GetRows(r);
        const TppXLSRow& expected = *want.GetRows(r);
        ASSERT_EQ(row.GetCount(), expected.GetCount()) << "row " << r;
        EXPECT_EQ(std::tie(row.RowIndex, row.Top, row.Height),
                  std::tie(expected.RowIndex, expected.Top, expected.Height));
        for (int32_t c = 0; c < row.GetCount(); ++c) {
            const TppXLSCell& cell = *row.GetCells(c);
            const TppXLSCell& other = *expected.GetCells(c);
            EXPECT_EQ(std::tie(cell.ColumnIndex, cell.ColumnRange, cell.DataType, cell.FormatIndex, cell.HyperLink,
                               cell.IsBlank, cell.RowIndex, cell.RowRange, cell.StringIndex),
                      std::tie(other.ColumnIndex, other.ColumnRange, other.DataType, other.FormatIndex,
                               other.HyperLink, other.IsBlank, other.RowIndex, other.RowRange, other.StringIndex))
                << "row " << r << " cell " << c;
            EXPECT_EQ(cell.Value.AsString(), other.Value.AsString());
        }
    }
}

TEST(ppXLSReportBuilder, IgnoringThePageHeightDropsLeadingAndTrailingBlankRows)
{
    TReportPage report;
    report.Settings.SetIgnorePageHeight(true);
    report.Text(QStringLiteral("Só"), 0, 6350 + 25400, 20000);
    TppXLSReportPageBuilder builder(&report.Settings, report.Writer.GetWorkbookInfo());
    std::unique_ptr<TppXLSPage> page = builder.BuildXLSPage(&report.Page);
    ASSERT_EQ(page->GetRows()->GetCount(), 1);
    EXPECT_EQ(page->GetRows()->GetRows(0)->RowIndex, 0);
    EXPECT_EQ(report.Writer.GetWorkbookInfo()->GetWorksheetInfo()->GetRowCount(), 1);
}
