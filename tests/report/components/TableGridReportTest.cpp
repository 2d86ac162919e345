// The table grid report printed through the PDF device and read back with
// poppler's tools: every record once, the header row on top of every page,
// the footer row closing every page, and the summary after the last row.

#include "BarCodeCases.h"
#include "TableGridReport.h"

#include "report/components/ppTableGrid.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppTypes.h"
#include "report/model/ppTmplat.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/support/TestOutput.h"

#include <QFile>
#include <algorithm>
#include <optional>
#include <vector>
#include <functional>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The TSV of VELMIRA_TABLEGRID_DATA, else our own sample.
TTableGridData LoadTableGridData()
{
    const QString file = qEnvironmentVariable("VELMIRA_TABLEGRID_DATA");
    return ReadTableGridData(file.isEmpty() ? TestOutput::DataPath(QStringLiteral("tablegrid/itens.tsv")) : file);
}

using TableGridReportTest = ppPrinterTest;

// The text of each page of the PDF; none without pdftotext.
std::optional<QStringList> PageTexts(const QString& aPdf)
{
    const auto text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), aPdf, QStringLiteral("-")});
    if (!text)
        return std::nullopt;
    QStringList pages = text->split(u'\f');
    while (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

struct TWord {
    QString Text;
    double Left = 0;
    double Top = 0;
};

// The words of each page with their boxes in points; none without pdftotext.
std::optional<std::vector<std::vector<TWord>>> PageWords(const QString& aPdf)
{
    const auto html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), aPdf, QStringLiteral("-")});
    if (!html)
        return std::nullopt;
    std::vector<std::vector<TWord>> pages;
    static const QRegularExpression tag(QStringLiteral(
        "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    for (auto it = tag.globalMatch(*html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(0).startsWith(QStringLiteral("<page")))
            pages.emplace_back();
        else if (!pages.empty())
            pages.back().push_back({match.captured(3), match.captured(1).toDouble(), match.captured(2).toDouble()});
    }
    return pages;
}

// The header labels stand one padding right of their columns' left edges:
// equal columns across the printable width from the 10 mm margin.
TEST_F(TableGridReportTest, TheHeaderLabelsStandInEqualColumnsAcrossThePrintableWidth)
{
    const TTableGridData data = LoadTableGridData();
    TTableGridReport report(data);
    const QString pdf = TestOutput::Folder() + QStringLiteral("/tablegrid-columns.pdf");
    PrintPdf(report.Report(), pdf);
    const auto pages = PageWords(pdf);
    if (!pages)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    ASSERT_FALSE(pages->empty());
    const double points = 72.0 / 25.4;
    const double column = (210.0 - 20.0) / double(data.Columns.size()) * points;
    const double padding = 4.0 * 72.0 / 96.0;
    for (qsizetype c = 0; c < data.Columns.size(); ++c) {
        const QString first = data.Columns[c].split(u' ').front();
        const auto found = std::find_if(pages->front().begin(), pages->front().end(),
                                        [&](const TWord& aWord) { return aWord.Text == first; });
        ASSERT_NE(found, pages->front().end()) << first.toStdString();
        EXPECT_NEAR(found->Left, 10.0 * points + double(c) * column + padding, 1.5) << first.toStdString();
        EXPECT_LT(found->Top, 10.0 * points + 12.0);
    }
}

TEST_F(TableGridReportTest, EveryRecordOnceUnderTheHeaderOfItsPageAndEveryPageClosedByTheFooter)
{
    const TTableGridData data = LoadTableGridData();
    TTableGridReport report(data);
    const QString pdf = TestOutput::Folder() + QStringLiteral("/tablegrid.pdf");
    PrintPdf(report.Report(), pdf);
    const auto pages = PageTexts(pdf);
    if (!pages)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    ASSERT_GE(pages->size(), 2);
    int32_t found = 0;
    for (qsizetype p = 0; p < pages->size(); ++p) {
        SCOPED_TRACE(p + 1);
        const QString& page = (*pages)[p];
        const bool hasRows = page.contains(data.Columns.front());
        if (!hasRows)
            continue;
        const qsizetype header = page.indexOf(data.Columns.back());
        const qsizetype footer = page.indexOf(QStringLiteral("Fim da página"));
        EXPECT_GE(header, 0);
        EXPECT_GT(footer, header);
        EXPECT_EQ(page.count(QStringLiteral("Fim da página")), 1);
        for (const QStringList& record : data.Records)
            if (const qsizetype at = page.indexOf(QRegularExpression(QStringLiteral("^\\s*%1\\s").arg(record.front()),
                                                                     QRegularExpression::MultilineOption));
                at >= 0) {
                EXPECT_GT(at, header);
                EXPECT_LT(at, footer);
                ++found;
            }
    }
    EXPECT_EQ(found, int32_t(data.Records.size()));
    // The summary follows the last row; the page break sends its last
    // label to a page of its own.
    const QString total = QStringLiteral("Total de linhas: %1").arg(data.Records.size());
    ASSERT_GE(pages->size(), 2);
    EXPECT_TRUE((*pages)[pages->size() - 2].contains(total));
    EXPECT_TRUE((*pages)[pages->size() - 2].contains(QStringLiteral("Linhas %1").arg(data.Records.size())));
    EXPECT_FALSE((*pages)[pages->size() - 2].contains(QStringLiteral("Fim do relatório")));
    EXPECT_EQ(pages->back().trimmed(), QStringLiteral("Fim do relatório"));
}

// The grid's rows with their cells, then its columns, go into the
// report's template and come back: row kinds, spans, widths, the footer's
// label and the padding.
TEST_F(TableGridReportTest, TheGridComesBackFromTheReportsTemplate)
{
    const TTableGridData data = LoadTableGridData();
    TTableGridReport report(data);
    report.Grid()->GetCols()->GetItems(0)->SetVisible(false);
    report.Grid()->GetCells(1, 1)->SetmmPadding(2500);
    TppReportTemplate* saving = report.Report().GetTemplate();
    saving->SetFormat(ftASCII);
    TBytesStream stream;
    saving->SaveToStream(stream);
    QFile seed(TestOutput::Folder() + QStringLiteral("/tablegrid.rtm"));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write(stream.GetBytes());
    seed.close();

    TComponent form(nullptr);
    auto* loaded = new TppReport(&form);
    loaded->CreateDefaultBands();
    stream.SetPosition(0);
    loaded->GetTemplate()->LoadFromStream(stream);
    TppTableGrid* grid = nullptr;
    for (int32_t i = 0; i < form.GetComponentCount() && !grid; ++i)
        grid = dynamic_cast<TppTableGrid*>(form.GetComponent(i));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetColCount(), int32_t(data.Columns.size()));
    ASSERT_EQ(grid->GetRowCount(), 3);
    EXPECT_EQ(grid->GetRows()->GetHeaderCount(), 1);
    EXPECT_EQ(grid->GetRows()->GetFooterCount(), 1);
    EXPECT_FALSE(grid->GetCols()->GetItems(0)->GetVisible());
    EXPECT_EQ(grid->GetCols()->GetItems(1)->GetmmWidth(), report.Grid()->GetCols()->GetItems(1)->GetmmWidth());
    EXPECT_EQ(grid->GetCells(2, 0)->GetColSpan(), int32_t(data.Columns.size()));
    EXPECT_EQ(grid->GetCells(2, 1)->GetColSpan(), 0);
    EXPECT_EQ(grid->GetCells(1, 1)->GetmmPadding(), 2500);
    for (int32_t r = 0; r < 3; ++r)
        EXPECT_EQ(grid->GetRows()->GetItems(r)->GetCellCount(), grid->GetColCount());
    EXPECT_EQ(grid->GetCells(2, 0)->GetObjectCount(), 1);
}

// The report's template as text, changed by aEdit and read into a report
// of a form of its own; the grid read, or none.
TppTableGrid* LoadEdited(TTableGridReport& aReport, TComponent& aForm, const std::function<void(QString&)>& aEdit)
{
    TppReportTemplate* saving = aReport.Report().GetTemplate();
    saving->SetFormat(ftASCII);
    TBytesStream saved;
    saving->SaveToStream(saved);
    // Edited line by line; the template's text form ends its lines with CR LF.
    QString text = QString::fromUtf8(saved.GetBytes()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    aEdit(text);
    text.replace(u'\n', QStringLiteral("\r\n"));
    auto* loaded = new TppReport(&aForm);
    loaded->CreateDefaultBands();
    loaded->GetTemplate()->SetSuppressErrorDialog(true);
    TBytesStream stream(text.toUtf8());
    loaded->GetTemplate()->LoadFromStream(stream);
    for (int32_t i = 0; i < aForm.GetComponentCount(); ++i)
        if (auto* grid = dynamic_cast<TppTableGrid*>(aForm.GetComponent(i)))
            return grid;
    return nullptr;
}

// A template is outside input: a row short of a cell is refused naming the
// grid; spans reaching past the grid, negative or covering from outside it
// come back cut to the grid.
TEST_F(TableGridReportTest, ARowShortOfACellIsRefusedAndSpansPastTheGridAreCutBack)
{
    const TTableGridData data = LoadTableGridData();
    TTableGridReport report(data);
    const auto columns = int32_t(data.Columns.size());
    {
        TComponent form(nullptr);
        const QString column = QStringLiteral("ppTableColumn%1").arg(columns);
        try {
            LoadEdited(report, form, [&](QString& aText) {
                const QRegularExpression block(
                    QStringLiteral("\\n( +)object %1: TppTableColumn\\n.*?\\n\\1end").arg(column),
                    QRegularExpression::DotMatchesEverythingOption);
                ASSERT_TRUE(aText.contains(block));
                aText.remove(block);
            });
            ADD_FAILURE() << "a short row was read";
        } catch (const EInvalidTemplateError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Tabela"))) << e.Message().toStdString();
        }
    }
    TComponent form(nullptr);
    TppTableGrid* grid = LoadEdited(report, form, [&](QString& aText) {
        aText.replace(QStringLiteral("ColSpan = %1").arg(columns), QStringLiteral("ColSpan = 9"));
        for (const auto& [cell, span] : {std::pair{1, "RowSpan = -2"}, std::pair{columns + 1, "ColSpan = 0"},
                                         std::pair{2, "RowSpan = 7"}}) {
            const QString header = QStringLiteral("object ppTableCell%1: TppTableCell\n").arg(cell);
            ASSERT_TRUE(aText.contains(header));
            aText.replace(header, header + QStringLiteral("          ") + QLatin1String(span) + u'\n');
        }
    });
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCells(2, 0)->GetColSpan(), columns);
    EXPECT_EQ(grid->GetCells(0, 0)->GetRowSpan(), 1);
    EXPECT_EQ(grid->GetCells(1, 0)->GetColSpan(), 1);
    EXPECT_EQ(grid->GetCells(0, 1)->GetRowSpan(), 3);
}

// The same report as rich text: each cell a filled shape (none here: the
// cells are clear) and a line per border side, the texts beside them.
TEST_F(TableGridReportTest, AsRichTextTheCellsBecomeBorderLinesAroundTheirTexts)
{
    const TTableGridData data = LoadTableGridData();
    TTableGridReport report(data);
    const QString rtf = TestOutput::Folder() + QStringLiteral("/tablegrid.rtf");
    QFile::remove(rtf);
    report.Report().SetDeviceType(QStringLiteral("RTF"));
    report.Report().SetTextFileName(rtf);
    report.Report().Print();
    QFile file(rtf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("{\\rtf1"));
    EXPECT_GT(text.count("{\\shp"), int(data.Records.size()) * int(data.Columns.size()) * 4);
    EXPECT_TRUE(text.contains("Fim da p"));
}

} // namespace
