// A banded listing of a flat packet printed by the engine through the
// printer device to the file printer: a group on GRUPO with a subtotal
// footer, a detail band with the code, the value and the description as a
// stretching memo (some longer than a page), "Página n de m" in the page
// footer and a count and total in the summary. The packet is the one named
// by VELMIRA_ENGINE_PACKET, else ours. pdftotext -bbox reads back where
// every word landed; some pages are rendered to PNG beside the PDF. A
// formatted title of several pages prints every paragraph once, in order.

#include "platform/data/DBClient.h"
#include "tests/support/TestOutput.h"
#include "platform/data/Fields.h"
#include "platform/printing/PdfPrinter.h"
#include "report/engine/EngineClasses.h"
#include "report/engine/ppReport.h"
#include "report/engine/ppSubRpt.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/model/ModelClasses.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppDBPipe.h"
#include "report/model/ppMemo.h"
#include "report/model/ppRichTx.h"
#include "report/model/ppVar.h"
#include "tests/report/engine/CodeModuleLog.h"
#include "tests/support/QStringPrint.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/support/ui/UiHarness.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

void RegisterEngineListingClasses()
{
    RegisterReportFoundationClasses();
    RegisterModelClasses();
    RegisterEngineClasses();
}

namespace {

// Columns, in thousandths of a millimetre from the left margin.
constexpr int32_t CodeLeft = 0, CodeWidth = 18000;
// The columns leave gaps between them: the code ends at 18000, the value runs from 20000 to 46000
// and the memo from 50000 to 170000. The tests rely on this to tell a word's column from its left
// edge alone, so a column that is moved or widened must stay clear of its neighbours.
constexpr int32_t ValueLeft = 20000, ValueWidth = 26000;
constexpr int32_t MemoLeft = 50000, MemoWidth = 120000;
constexpr int32_t FooterHeight = 8000;

// One word as read back from the PDF. Page counts from 1, and X and Y are the left and top edges
// of the word's box in points, measured from the top left of the page.
struct TWord {
    int32_t Page = 0;
    double X = 0;
    double Y = 0;
    QString Text;
};

// The words of pdftotext -bbox, page by page, each page's in reading order
// (top to bottom, then left to right).
std::vector<TWord> ReadWords(const QString& aHtml, std::vector<double>& aPageHeights)
{
    std::vector<TWord> words;
    // The pattern has two alternatives, and the captures tell which one matched: capture 1 is
    // filled by a page tag alone, captures 2 to 4 by a word tag. Matching both in one pass keeps
    // each word behind the page tag it follows.
    static const QRegularExpression item(QStringLiteral(
        "<page width=\"[0-9.]+\" height=\"([0-9.]+)\">|<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
        "xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    for (auto match = item.globalMatch(aHtml); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        if (!m.captured(1).isEmpty()) {
            // The number of heights gathered so far doubles as the current page number, so the
            // caller must pass in an empty vector. After the second page tag its size is 2, and
            // the words that follow are given page 2.
            aPageHeights.push_back(m.captured(1).toDouble());
            continue;
        }
        QString text = m.captured(4);
        // The ampersand entity is decoded last. Decoded first, a printed "&lt;", which arrives as
        // "&amp;lt;", would turn into "<" by being decoded twice.
        text.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
        text.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.push_back({static_cast<int32_t>(aPageHeights.size()), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), text});
    }
    // Words of one line differ in their tops by less than a point.
    std::stable_sort(words.begin(), words.end(), [](const TWord& a, const TWord& b) {
        if (a.Page != b.Page)
            return a.Page < b.Page;
        if (std::abs(a.Y - b.Y) >= 1.0)
            return a.Y < b.Y;
        return a.X < b.X;
    });
    return words;
}

double Points(int32_t aThousandths)
{
    // An inch is 25400 thousandths of a millimetre and 72 points, so the A4 width of 210000
    // becomes about 595.3 points. This brings report measures into the units of pdftotext.
    return aThousandths / 25400.0 * 72.0;
}

// Shared ground for the printing tests. A test builds its report with FilePrinterReport, fills
// bands through Add, prints, and then looks in Folder for a PDF named after the document.
// Components are created with Form as their owner, and Add binds each one to whatever Pipeline
// points to at that moment.
class ppEngineListingTest : public ppPrinterTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, so that the folder and the choice of printer made below are
        // the ones that hold when the test starts.
        ppPrinterTest::SetUp();
        // A folder of its own: other printing test programs run beside this one.
        Folder = TestOutput::FilePath(QStringLiteral("printer-engine"));
        // The folder is emptied before each test. A PDF left by an earlier run would otherwise
        // satisfy the checks that a file exists, even if nothing had been printed.
        QDir(Folder).removeRecursively();
        QDir().mkpath(Folder);
        UseFilePrinter(true);
    }

    // A report printed to the file printer on A4 under the document name,
    // without dialogs or message handling.
    TppReport* FilePrinterReport(const QString& aDocumentName, TppDataPipeline* aPipeline = nullptr)
    {
        auto* report = new TppReport(&Form);
        report->GetPrinterSetup()->SetPrinterName(FilePrinterName());
        report->GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
        // The document name decides the file name: the tests look for it with ".pdf" added in
        // Folder. Two reports of one test therefore need different names.
        report->GetPrinterSetup()->SetDocumentName(aDocumentName);
        if (aPipeline)
            report->SetDataPipeline(aPipeline);
        report->SetDeviceType(QStringLiteral("Printer"));
        report->SetShowPrintDialog(false);
        report->SetShowCancelDialog(false);
        report->SetEnableProcessMessages(false);
        return report;
    }

    // Creates a data-bound component of type T in the band, always 4000 high and in Arial 8. T
    // must offer a font, a data pipeline and a data field. Set Pipeline before calling, because it
    // is read here and not passed in.
    template <class T> T* Add(TppBand* aBand, const char* aField, int32_t aLeft, int32_t aWidth, int32_t aTop = 500)
    {
        auto* component = new T(&Form);
        component->SetBand(aBand);
        component->mmSetBounds(aLeft, aTop, aWidth, 4000);
        component->GetFont()->SetName(QStringLiteral("Arial"));
        component->GetFont()->SetSize(8);
        component->SetDataPipeline(Pipeline);
        component->SetDataField(QLatin1String(aField));
        return component;
    }

    TppDBCalc* AddCalc(TppBand* aBand, TppDBCalcType aType, int32_t aTop, const char* aFormat)
    {
        // The field is VALOR for a count as well, and the component sits in the value column, so
        // the count and the totals can be read back from the same column as the row values.
        auto* calc = Add<TppDBCalc>(aBand, "VALOR", ValueLeft, ValueWidth, aTop);
        calc->SetDBCalcType(aType);
        calc->SetDisplayFormat(QLatin1String(aFormat));
        calc->SetTextAlignment(taRightJustified);
        return calc;
    }

    // A page footer with "Página n de m", which makes the report two-pass.
    void AddPageSetFooter(TppCustomReport* aReport)
    {
        // The report may also be the child report of a section, which then carries a footer of its
        // own. The page number stands in the memo column, so a reader of the PDF has to tell it
        // from memo text by its height on the page.
        auto* footer = new TppFooterBand(&Form);
        footer->SetReport(aReport);
        footer->SetmmHeight(FooterHeight);
        auto* pageSet = new TppSystemVariable(&Form);
        pageSet->SetBand(footer);
        pageSet->mmSetBounds(MemoLeft, 2000, MemoWidth, 4000);
        pageSet->SetVarType(vtPageSetDesc);
    }

    // Declared before Form so that it is constructed first and destroyed last: the components
    // owned by Form are gone before the application is.
    UiTest::TUiApp Ui;
    TComponent Form{nullptr};
    // The pipeline the next Add will use. Tests with more than one table reassign it between
    // calls, so the order of those assignments decides which table a field is read from.
    TppDBPipeline* Pipeline = nullptr;
};

} // namespace

TEST_F(ppEngineListingTest, APacketListingPrintsEveryRowAndDescriptionWholeWithPageNumbersOfTheWhole)
{
    // A packet named in the environment needs the fields CODIGO, DESCRICAO, VALOR and GRUPO, and
    // enough rows for at least two pages, or the checks below fail.
    QString packet = qEnvironmentVariable("VELMIRA_ENGINE_PACKET");
    if (packet.isEmpty())
        packet = TestOutput::SourcePath(QStringLiteral("tests/data/engine/listagem.xml"));
    auto* table = new TClientDataSet(&Form);
    table->LoadFromFile(packet);
    auto* source = new TDataSource(&Form);
    source->SetDataSet(table);
    Pipeline = new TppDBPipeline(&Form);
    Pipeline->SetName(QStringLiteral("ppListagem"));
    Pipeline->SetDataSource(source);

    // What the listing must show, read from the dataset itself.
    QStringList codes;
    // Descriptions are kept as single words because the memo wraps them. Comparing word by word
    // makes the result independent of where the lines and pages break.
    QStringList descriptionWords;
    double total = 0;
    for (table->First(); !table->GetEOF(); table->Next()) {
        codes << table->FieldByName(QStringLiteral("CODIGO"))->GetAsString().simplified();
        descriptionWords += table->FieldByName(QStringLiteral("DESCRICAO"))->GetAsString().split(
            QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        total += table->FieldByName(QStringLiteral("VALOR"))->GetAsFloat();
    }
    // With no rows the comparisons of codes and descriptions would hold between empty lists and
    // prove nothing.
    ASSERT_FALSE(codes.isEmpty());

    auto* report = FilePrinterReport(QStringLiteral("listagem-motor"), Pipeline);

    TppDetailBand* detail = report->GetDetailBand();
    detail->SetmmHeight(5000);
    // The dynamic height works together with the memo's stretch: 5000 is just the starting height,
    // and a row grows with its description.
    detail->SetPrintHeight(phDynamic);
    Add<TppDBText>(detail, "CODIGO", CodeLeft, CodeWidth);
    auto* value = Add<TppDBText>(detail, "VALOR", ValueLeft, ValueWidth);
    value->SetDisplayFormat(QStringLiteral("#,0.00"));
    value->SetTextAlignment(taRightJustified);
    auto* memo = Add<TppDBMemo>(detail, "DESCRICAO", MemoLeft, MemoWidth);
    memo->SetStretch(true);

    auto* group = new TppGroup(&Form);
    group->SetReport(report);
    group->SetDataPipeline(Pipeline);
    group->SetBreakName(QStringLiteral("GRUPO"));
    // Runs once the group has its report and before GetFooterBand is asked for the band that takes
    // the subtotal. Keep this order.
    report->ValidateBands();
    group->GetFooterBand()->SetmmHeight(6000);
    // The reset group makes this sum start again with each run of GRUPO. The two calculations in
    // the summary have no reset group and so cover the whole report.
    AddCalc(group->GetFooterBand(), dcSum, 500, "#,0.00")->SetResetGroup(group);

    AddPageSetFooter(report);

    auto* summary = dynamic_cast<TppBand*>(report->AddBand(btSummary));
    // The height holds both calculations: the count from 500 to 4500 and the total from 5500 to
    // 9500. Their order from top to bottom is the order in which the last page is checked.
    summary->SetmmHeight(11000);
    AddCalc(summary, dcCount, 500, "0");
    AddCalc(summary, dcSum, 5500, "#,0.00");

    report->Print();

    const QString pdf = Folder + QStringLiteral("/listagem-motor.pdf");
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    const std::optional<QString> html =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!html)
        GTEST_SKIP() << "pdftotext is not installed";
    std::vector<double> pageHeights;
    const std::vector<TWord> words = ReadWords(*html, pageHeights);
    const int32_t pages = static_cast<int32_t>(pageHeights.size());
    // A listing that fits on one page would leave the flow of memos across pages and the page
    // count untested.
    ASSERT_GE(pages, 2);

    TppPageDef* pageDef = report->GetPrinterSetup()->GetPageDef();
    const double left = Points(pageDef->GetmmMarginLeft());
    // The footer stands directly above the bottom margin. On a page 297000 high with a bottom
    // margin of 6000, its top would be at 283000, which is about 802.2 points.
    const double footerTop = Points(pageDef->GetmmHeight() - pageDef->GetmmMarginBottom() - FooterHeight);
    // A word belongs to a column by its left edge alone. One point of tolerance on the left allows
    // for rounding and for glyphs that start slightly before their cell, while the right limit is
    // exclusive.
    const auto inColumn = [left](const TWord& aWord, int32_t aLeft, int32_t aWidth) {
        return aWord.X >= left + Points(aLeft) - 1 && aWord.X < left + Points(aLeft + aWidth);
    };
    QStringList printedCodes;
    QStringList printedWords;
    std::vector<QStringList> footers(static_cast<std::size_t>(pages));
    for (const TWord& word : words) {
        // The footer has to be tested before the columns. The page number lies in the memo column
        // and would otherwise be counted among the description words.
        if (word.Y >= footerTop) {
            footers[static_cast<std::size_t>(word.Page - 1)] << word.Text;
        } else if (inColumn(word, CodeLeft, CodeWidth)) {
            printedCodes << word.Text;
        } else if (inColumn(word, MemoLeft, MemoWidth)) {
            // Words in the value column match neither branch and are dropped here, so group
            // subtotals and the summary do not disturb the two lists.
            printedWords << word.Text;
        }
    }
    // The lists are joined before comparing because a code may contain a space: "A 1" is one entry
    // in the dataset but comes back as the two words "A" and "1". Joined, both read "A 1".
    EXPECT_EQ(printedCodes.join(u' '), codes.join(u' ')) << "every code once, in order";
    EXPECT_EQ(printedWords, descriptionWords) << "every description whole and in order across pages";
    for (int32_t page = 1; page <= pages; ++page)
        EXPECT_EQ(footers[static_cast<std::size_t>(page - 1)].join(u' '),
                  QStringLiteral("Página %1 de %2").arg(page).arg(pages));

    // The expected total is formatted the Brazilian way, with a point between thousands and a
    // comma before the decimals: 1234.5 becomes "1.234,50".
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QStringList lastPage;
    for (const TWord& word : words)
        if (word.Page == pages && inColumn(word, ValueLeft, ValueWidth))
            lastPage << word.Text;
    ASSERT_GE(lastPage.size(), 2);
    // The words are in reading order, so the last two in the value column are the count and, below
    // it, the grand total. The footer's words do not interfere, as they start to the right of this
    // column.
    EXPECT_EQ(lastPage.mid(lastPage.size() - 2),
              (QStringList{QString::number(codes.size()), brazil.toString(total, 'f', 2)}))
        << "count and total close the listing";

    // Pages to look at.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                         QStringLiteral("3"), pdf, Folder + QStringLiteral("/listagem-motor")});
}

// Prints a title band that is far longer than a page and compares the numbered words of its
// paragraphs with the PDF. A paragraph lost at a page break, or printed on both sides of it,
// changes the list.
TEST_F(ppEngineListingTest, ARichTextTitleFlowsOverPagesWithEveryParagraphOnce)
{
    auto* report = FilePrinterReport(QStringLiteral("titulo-formatado"));
    auto* title = dynamic_cast<TppBand*>(report->AddBand(btTitle));
    title->SetPrintHeight(phDynamic);
    title->SetmmHeight(20000);
    auto* richText = new TppRichText(&Form);
    richText->SetBand(title);
    richText->mmSetBounds(0, 0, 150000, 10000);
    richText->SetStretch(true);
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                     "{\\colortbl;\\red200\\green0\\blue0;}\\f0\\fs20 ";
    QStringList expected;
    // Each paragraph mixes bold, coloured italic and plain text. In every seventh the last word is
    // set in 18 point Times instead of 10 point Arial, so line heights vary and page breaks do not
    // fall at regular steps. Paragraph 7 yields item7, corrido7, grande7, and paragraph 8 yields
    // item8, corrido8, fim8.
    for (int32_t i = 1; i <= 240; ++i) {
        const QByteArray number = QByteArray::number(i);
        rtf += "{\\b item" + number + "} texto {\\cf1\\i corrido" + number + "}";
        rtf += i % 7 == 0 ? " {\\f1\\fs36 grande" + number + "}\\par " : " fim" + number + "\\par ";
        expected << QStringLiteral("item%1").arg(i) << QStringLiteral("corrido%1").arg(i)
                 << (i % 7 == 0 ? QStringLiteral("grande%1") : QStringLiteral("fim%1")).arg(i);
    }
    // Closes the group opened by the RTF header, which has stayed open through the loop.
    rtf += "}";
    richText->SetRichText(QString::fromLatin1(rtf));
    // The report has no data pipeline; with the detail band hidden, the title is what gets
    // printed.
    report->GetDetailBand()->SetVisible(false);

    report->Print();

    const QString pdf = Folder + QStringLiteral("/titulo-formatado.pdf");
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    const std::optional<QString> text =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // Words of different fonts on one line may come out joined: the
    // numbered words are read from the text itself.
    QStringList printed;
    // The word "texto" carries no number and is left out of both lists. The digits are matched
    // greedily, so item12 is not read as item1.
    static const QRegularExpression numbered(QStringLiteral("(item|corrido|fim|grande)\\d+"));
    for (auto match = numbered.globalMatch(*text); match.hasNext();)
        printed << match.next().captured(0);
    // pdftotext ends each page with a form feed, so counting them counts the pages.
    EXPECT_GE(text->count(u'\f'), 3) << "three pages at least";
    EXPECT_EQ(printed.join(u' ').toStdString(), expected.join(u' ').toStdString())
        << "every paragraph once, in order, across the pages";
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                         QStringLiteral("2"), pdf, Folder + QStringLiteral("/titulo-formatado")});
}

// A formatted title naming URW Bookman, a face of CFF outlines, printed
// through "Imprimir em PDF" keeps its words as text, plain, bold and
// italic, each in its face of the family, embedded.
TEST_F(ppEngineListingTest, ARichTextTitleInACffFaceStaysTextThroughThePdfPrinter)
{
    TFont bookman;
    bookman.SetName(QStringLiteral("URW Bookman"));
    // A face without CFF outlines means that the name was resolved to some other font. Skipping at
    // this point leaves nothing to undo, since the file query has not been replaced yet.
    if (!bookman.Instance()->Face().Metrics().CffOutlines)
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    const TSpoolerQueues shown(false);
    const QString pdf = Folder + QStringLiteral("/bookman.pdf");
    // The replaced query answers with the test's own path, so printing does not wait for a user to
    // choose a file. The setting reaches beyond this test, so the previous query is kept and put
    // back after printing. The lambda refers to the local path, which outlives the call to Print.
    const TPdfFileQuery previous = SetPdfPrinterFileQuery([&](const QString&) { return pdf; });
    ppGetPrinterList()->Refresh();
    auto* report = FilePrinterReport(QStringLiteral("bookman"));
    // Replaces the file printer chosen by FilePrinterReport. The output path now comes from the
    // file query, not from the document name.
    report->GetPrinterSetup()->SetPrinterName(PdfPrinterName());
    auto* title = dynamic_cast<TppBand*>(report->AddBand(btTitle));
    auto* richText = new TppRichText(&Form);
    richText->SetBand(title);
    richText->mmSetBounds(0, 0, 150000, 20000);
    richText->SetRichText(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 URW Bookman;}}\\f0\\fs32 "
                                         "Proposta {\\b comercial} {\\i vigente}\\par}"));
    report->GetDetailBand()->SetVisible(false);
    report->Print();
    SetPdfPrinterFileQuery(previous);

    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    const std::optional<QString> text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    const std::optional<QString> fonts = RunTool(QStringLiteral("pdffonts"), {pdf});
    if (!text || !fonts)
        GTEST_SKIP() << "poppler-utils is not installed";
    // Simplifying folds line ends and the closing form feed into single spaces, so just the words
    // and their order count.
    EXPECT_EQ(text->simplified(), QStringLiteral("Proposta comercial vigente"));
    // The plain, bold and italic words need the Light, Demi and LightItalic faces. In a row of
    // pdffonts the name may carry a subset prefix such as "ABCDEF+", and the yes and no columns
    // after the type and encoding are embedded, subset and Unicode map. The pattern asks for
    // embedded and for a Unicode map, and accepts either answer for subset. The multiline option
    // lets it start at any row.
    for (const char* face : {"URWBookman-Light", "URWBookman-Demi", "URWBookman-LightItalic"})
        EXPECT_TRUE(fonts->contains(QRegularExpression(QStringLiteral("^(\\w+\\+)?%1 .* yes +(yes|no) +yes ")
                                                           .arg(QLatin1String(face)),
                                                       QRegularExpression::MultilineOption)))
            << face << " in " << fonts->toStdString();
}

// Auto-sized labels at right and oblique angles print inside the boxes
// their draw commands give, on the printer as in the designer.
TEST_F(ppEngineListingTest, RotatedAutoSizedLabelsPrintInsideTheirBoxes)
{
    auto* report = FilePrinterReport(QStringLiteral("rotulos-girados"));
    TppDetailBand* detail = report->GetDetailBand();
    detail->SetmmHeight(120000);
    const int32_t angles[] = {90, 180, 270, 45};
    for (int32_t i = 0; i < 4; ++i) {
        auto* label = new TppLabel(&Form);
        label->SetBand(detail);
        label->GetFont()->SetName(QStringLiteral("Arial"));
        label->GetFont()->SetSize(14);
        // The labels stand in a grid of two by two, far enough apart that their boxes do not meet:
        // the fourth, at index 3, starts at 100000 from the left and 65000 from the top. The band
        // height of 120000 has room for both rows.
        label->mmSetBounds(20000 + 80000 * (i % 2), 10000 + 55000 * (i / 2), 30000, 6000);
        label->SetCaption(QStringLiteral("Girado%1").arg(angles[i]));
        label->SetAngle(angles[i]);
    }
    struct TBox {
        QString Text;
        double Left, Top, Right, Bottom;
    };
    // The boxes are taken from the draw commands as the engine sends the page and are stored in
    // points, ready to be compared with the output of pdftotext. The hook holds a reference to
    // this local vector, so the report must not be printed again once the test has ended.
    std::vector<TBox> boxes;
    TppCustomEngine* engine = report->GetEngine();
    engine->AfterSendPage = [&boxes, engine](TObject*) {
        TppPage* page = engine->GetPage();
        for (int32_t i = 0; i < page->GetDrawCommandCount(); ++i)
            if (auto* text = dynamic_cast<TppDrawText*>(page->GetDrawCommandForIndex(i)))
                boxes.push_back({text->GetText(), Points(text->GetLeft()), Points(text->GetTop()),
                                 Points(text->GetLeft() + text->GetWidth()),
                                 Points(text->GetTop() + text->GetHeight())});
    };

    report->Print();

    // Exactly one text command for each label. A page sent twice would double the boxes, and a
    // label without a command would have nothing to be compared with.
    ASSERT_EQ(boxes.size(), 4u);
    const QString pdf = Folder + QStringLiteral("/rotulos-girados.pdf");
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    const std::optional<QString> html =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!html)
        GTEST_SKIP() << "pdftotext is not installed";
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"), pdf,
                                         Folder + QStringLiteral("/rotulos-girados")});
    // Every piece of text pdftotext finds lies in the box of the label it
    // belongs to. A label at a right angle comes back as one word, whose
    // box must lie inside (a glyph's box may reach a little past the text's
    // cell); oblique text comes back in pieces whose boxes are the turned
    // cells of whole font heights, so their centres must.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    // In points, a little over half a millimetre. It applies to whole words; the centre of a piece
    // has to lie strictly within the box.
    constexpr double slack = 1.5;
    std::vector<int32_t> hits(boxes.size(), 0);
    int32_t words = 0;
    for (auto match = word.globalMatch(*html); match.hasNext(); ++words) {
        const QRegularExpressionMatch m = match.next();
        const double left = m.captured(1).toDouble(), top = m.captured(2).toDouble();
        const double right = m.captured(3).toDouble(), bottom = m.captured(4).toDouble();
        // The caption's first letters show that a label came back in one piece. A fragment of the
        // oblique label, such as a single letter, fails this test and is judged by its centre.
        const bool whole = m.captured(5).startsWith(QLatin1String("Girado"));
        const auto inside = [&](const TBox& aBox) {
            if (whole)
                return left >= aBox.Left - slack && top >= aBox.Top - slack && right <= aBox.Right + slack &&
                       bottom <= aBox.Bottom + slack;
            const double x = (left + right) / 2, y = (top + bottom) / 2;
            return x >= aBox.Left && x <= aBox.Right && y >= aBox.Top && y <= aBox.Bottom;
        };
        // The first box that contains the word is taken. This is unambiguous as long as the boxes
        // do not overlap, which the grid above provides for.
        const auto box = std::find_if(boxes.begin(), boxes.end(), inside);
        QString known;
        // Gathers the boxes for the failure message; it has no part in the check itself.
        for (const TBox& candidate : boxes)
            known += QStringLiteral(" %1 %2,%3 - %4,%5;")
                         .arg(candidate.Text)
                         .arg(candidate.Left)
                         .arg(candidate.Top)
                         .arg(candidate.Right)
                         .arg(candidate.Bottom);
        EXPECT_NE(box, boxes.end()) << "\"" << m.captured(5).toStdString() << "\" at " << left << "," << top << " - "
                                    << right << "," << bottom << " outside" << known.toStdString();
        if (box != boxes.end())
            ++hits[static_cast<std::size_t>(box - boxes.begin())];
    }
    // Four labels give at least four words, and more when the oblique one is split. Without this
    // check an empty page would pass the loop above unnoticed.
    EXPECT_GE(words, 4);
    // The loop over words proves that nothing lies outside the boxes. This one proves that no
    // label is missing, which words crowded into another label's box would otherwise hide.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        EXPECT_GT(hits[i], 0) << boxes[i].Text.toStdString() << " prints in its box";
}

namespace {

// A print dialog that shows nothing: the report's settings are read from it.
class TListingPrintDialog : public TppCustomPrintDialog {
    VELMIRA_CLASS(TListingPrintDialog, TppCustomPrintDialog)

public:
    explicit TListingPrintDialog(TComponent* aOwner) : TppCustomPrintDialog(aOwner) {}
    TppBackgroundPrintSettings* GetBackgroundPrintSettings() const override { return FSettings; }
    void SetBackgroundPrintSettings(TppBackgroundPrintSettings* aValue) override { FSettings = aValue; }
    void Init() override {}

private:
    // Stored and handed back as it was given; the dialog does not free it.
    TppBackgroundPrintSettings* FSettings = nullptr;
};

VELMIRA_CLASS_INFO(TListingPrintDialog, table) {}

// E-mail is offered only when a group mails its runs, and opening the file
// only when the report writes one file.
TEST(ppReportPrintDialog, OffersEmailAndOpeningTheFileByTheReportsGroups)
{
    UiTest::TUiApp ui;
    // The silent dialog is registered for the base dialog class before the report is asked for a
    // dialog, so that the test runs without a window.
    RegisterFormClass(TppCustomPrintDialog::ClassInfo(), TListingPrintDialog::ClassInfo());
    TppReport report(nullptr);
    auto* group = new TppGroup(&report);
    group->SetReport(&report);
    // The first case expects no e-mail and a file that can be opened, the second e-mail but no
    // opening, the third neither of them.
    const struct {
        bool Email;
        bool NewFile;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const auto& c : cases) {
        group->GetGroupFileSettings()->SetNewFile(c.NewFile);
        group->GetGroupFileSettings()->SetEmailFile(c.Email);
        // A new dialog is made for each case, after the group's settings have changed, because
        // what it offers is settled from the report when it is created.
        const std::unique_ptr<TppCustomPrintDialog> dialog = report.CreatePrintDialog();
        ASSERT_TRUE(dialog);
        // Mailing each run also writes each run to a file of its own.
        EXPECT_EQ(dialog->GetAllowEmail(), c.Email);
        EXPECT_EQ(dialog->GetAllowOpenFile(), !c.Email && !c.NewFile);
    }
}

} // namespace

// A proposal's items, each followed by the brands offered for it: a child
// subreport over a detail table that follows the item, printed to the file
// printer and read back with pdftotext. A section subreport with its own
// print job prints the terms as a second document.
TEST_F(ppEngineListingTest, AProposalPrintsEachItemWithItsOwnBrandsAndTermsOnAJobOfTheirOwn)
{
    TPipelineForm tables;
    std::vector<std::vector<Variant>> items;
    std::vector<std::vector<Variant>> brands;
    QStringList expected;
    // The number of brands is the remainder of n by 5: item 4 has four, item 5 none and item 6
    // one. The 40 items thus carry 80 brands, and eight of the items test the case of an empty
    // child report. The expected list is built in the same loop, so each item is followed directly
    // by its own brands.
    for (int32_t n = 1; n <= 40; ++n) {
        items.push_back({Variant(n), Variant(QStringLiteral("Item%1").arg(n))});
        expected << QStringLiteral("Item%1").arg(n);
        for (int32_t k = 1; k <= n % 5; ++k) {
            brands.push_back({Variant(n), Variant(QStringLiteral("Marca%1x%2").arg(n).arg(k))});
            expected << QStringLiteral("Marca%1x%2").arg(n).arg(k);
        }
    }
    TPipelineTable item = tables.AddTable(QStringLiteral("Itens"), {{"N", ftInteger}, {"NOME", ftString, 20}}, items);
    TPipelineTable brand = tables.AddTable(QStringLiteral("Marcas"), {{"N", ftInteger}, {"MARCA", ftString, 20}},
                                           brands, QStringLiteral("N"));
    // The link through N narrows the brands to the current item: while item 3 is current, the
    // child report sees Marca3x1, Marca3x2 and Marca3x3. Without it the whole table would print
    // under each item.
    brand.DataSet->SetMasterSource(item.Source);
    brand.DataSet->SetMasterFields(QStringLiteral("N"));
    // Items without brands print too.
    brand.Pipeline->SetSkipWhenNoRecords(false);
    std::vector<std::vector<Variant>> terms;
    // At 5 mm each, 80 terms take 400 mm, more than one A4 page and less than two. This is where
    // the page count checked at the end comes from.
    for (int32_t k = 1; k <= 80; ++k)
        terms.push_back({Variant(QStringLiteral("Clausula%1").arg(k))});
    TPipelineTable term = tables.AddTable(QStringLiteral("Termos"), {{"TEXTO", ftString, 20}}, terms);

    auto* report = FilePrinterReport(QStringLiteral("proposta-itens"), item.Pipeline);
    TppDetailBand* detail = report->GetDetailBand();
    detail->SetPrintHeight(phDynamic);
    detail->SetmmHeight(12000);
    Pipeline = item.Pipeline;
    Add<TppDBText>(detail, "NOME", CodeLeft, 40000);

    // Adds a subreport with a single text field and binds its child report to the given pipeline.
    // As a side effect the fixture's Pipeline is left on that table, so set it again before adding
    // further fields to the main report.
    const auto addSubReport = [&](TppBand* aBand, TppPrintBehaviorType aBehavior, TppDBPipeline* aPipeline,
                                  const char* aField) {
        auto* subReport = new TppSubReport(&Form);
        subReport->SetBand(aBand);
        subReport->SetPrintBehavior(aBehavior);
        // The top of 6000 lies below the item's name, which ends at 4500, so the brands start
        // underneath the item they belong to.
        subReport->mmSetBounds(ValueLeft, 6000, MemoWidth, 5000);
        // The child report exists from here on; GetReport has to be called after this.
        subReport->CreateReport(report);
        auto* child = dynamic_cast<TppChildReport*>(subReport->GetReport());
        child->SetDataPipeline(aPipeline);
        child->GetDetailBand()->SetmmHeight(5000);
        Pipeline = aPipeline;
        Add<TppDBText>(child->GetDetailBand(), aField, 0, 60000, 0);
        return subReport;
    };
    addSubReport(detail, pbChild, brand.Pipeline, "MARCA");
    auto* summary = dynamic_cast<TppBand*>(report->AddBand(btSummary));
    TppSubReport* section = addSubReport(summary, pbSection, term.Pipeline, "TEXTO");
    section->SetNewPrintJob(true);
    // The section needs a printer setup of its own for its document name to count. That name gives
    // the second job a file separate from the main one.
    section->SetParentPrinterSetup(false);
    section->GetReport()->GetPrinterSetup()->SetDocumentName(QStringLiteral("proposta-termos"));

    report->Print();

    const QString pdf = Folder + QStringLiteral("/proposta-itens.pdf");
    const QString termsPdf = Folder + QStringLiteral("/proposta-termos.pdf");
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    ASSERT_TRUE(QFile::exists(termsPdf)) << QDir(Folder).entryList().join(u' ').toStdString();
    const std::optional<QString> text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    const std::optional<QString> termsText = RunTool(QStringLiteral("pdftotext"), {termsPdf, QStringLiteral("-")});
    if (!text || !termsText)
        GTEST_SKIP() << "pdftotext is not installed";
    static const QRegularExpression words(QStringLiteral("(Item|Marca)[0-9x]+"));
    QStringList printed;
    for (auto match = words.globalMatch(*text); match.hasNext();)
        printed << match.next().captured(0);
    EXPECT_EQ(printed.join(u' ').toStdString(), expected.join(u' ').toStdString())
        << "every item once, each followed by its own brands";
    EXPECT_FALSE(text->contains(QLatin1String("Clausula"))) << "the terms went to their own job";
    QStringList clauses;
    static const QRegularExpression clause(QStringLiteral("Clausula[0-9]+"));
    for (auto match = clause.globalMatch(*termsText); match.hasNext();)
        clauses << match.next().captured(0);
    // The count together with the first and last clause catches a section that stops early or
    // starts late. The count is asserted first because taking the first or last entry of an empty
    // list is not allowed.
    ASSERT_EQ(clauses.size(), 80);
    EXPECT_EQ(clauses.first(), QStringLiteral("Clausula1"));
    EXPECT_EQ(clauses.last(), QStringLiteral("Clausula80"));
    const std::optional<QString> info = RunTool(QStringLiteral("pdfinfo"), {termsPdf});
    // Without pdfinfo just the page count goes unchecked; the results above still stand. The word
    // boundary keeps 2 from matching the start of 20.
    if (info) {
        EXPECT_TRUE(info->contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << info->toStdString();
    }
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                         QStringLiteral("2"), pdf, Folder + QStringLiteral("/proposta-itens")});
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                         QStringLiteral("1"), termsPdf, Folder + QStringLiteral("/proposta-termos")});
}

// A section on a job of its own prints nothing when the main job fails
// part-way through it, and the next print starts its own job again.
TEST_F(ppEngineListingTest, ASectionsOwnJobGoesWithAFailedMainJobAndComesBackOnTheNextPrint)
{
    TPipelineForm tables;
    TPipelineTable item = tables.AddTable(QStringLiteral("Itens"), {{"NOME", ftString, 20}},
                                          {{Variant(QStringLiteral("Item1"))}, {Variant(QStringLiteral("Item2"))}});
    std::vector<std::vector<Variant>> terms;
    for (int32_t k = 1; k <= 80; ++k)
        terms.push_back({Variant(QStringLiteral("Clausula%1").arg(k))});
    TPipelineTable term = tables.AddTable(QStringLiteral("Termos"), {{"TEXTO", ftString, 20}}, terms);
    auto* report = FilePrinterReport(QStringLiteral("falha-itens"), item.Pipeline);
    Pipeline = item.Pipeline;
    Add<TppDBText>(report->GetDetailBand(), "NOME", CodeLeft, 40000);
    auto* section = new TppSubReport(&Form);
    section->SetBand(dynamic_cast<TppBand*>(report->AddBand(btSummary)));
    section->SetPrintBehavior(pbSection);
    section->CreateReport(report);
    section->SetNewPrintJob(true);
    section->SetParentPrinterSetup(false);
    auto* child = dynamic_cast<TppChildReport*>(section->GetReport());
    child->SetDataPipeline(term.Pipeline);
    child->GetPrinterSetup()->SetDocumentName(QStringLiteral("falha-termos"));
    child->GetDetailBand()->SetmmHeight(5000);
    Pipeline = term.Pipeline;
    Add<TppDBText>(child->GetDetailBand(), "TEXTO", 0, 60000, 0);
    // Counts detail bands while the failure is armed. An A4 page holds at most 59 bands of 5 mm,
    // so the 70th falls on the section's second page, when one page of the section is already
    // complete.
    int32_t printed = 0;
    bool fail = true;
    // The hook refers to the local variables, so clearing the flag later disarms it without
    // touching the report. With the flag down the counter is no longer raised either.
    child->GetDetailBand()->BeforePrint = [&](TObject*) {
        if (fail && ++printed == 70)
            throw Exception(QStringLiteral("falha de dados"));
    };

    // The exception thrown inside the band must pass through the engine and reach the caller of
    // Print.
    EXPECT_THROW(report->Print(), Exception);
    const QString pdf = Folder + QStringLiteral("/falha-itens.pdf");
    const QString termsPdf = Folder + QStringLiteral("/falha-termos.pdf");
    EXPECT_FALSE(QFile::exists(termsPdf)) << "the section's half job printed";

    // The same report is printed again, without being rebuilt or reset by the test, so anything
    // the failed run left behind would show up here.
    fail = false;
    report->Print();
    ASSERT_TRUE(QFile::exists(pdf));
    ASSERT_TRUE(QFile::exists(termsPdf)) << QDir(Folder).entryList().join(u' ').toStdString();
    const std::optional<QString> text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    const std::optional<QString> termsText = RunTool(QStringLiteral("pdftotext"), {termsPdf, QStringLiteral("-")});
    if (!text || !termsText)
        GTEST_SKIP() << "pdftotext is not installed";
    // Item2 and Clausula80 are the last rows of their tables, so finding them shows that both jobs
    // ran to their end.
    EXPECT_TRUE(text->contains(QLatin1String("Item2")));
    EXPECT_FALSE(text->contains(QLatin1String("Clausula"))) << "the terms went to their own job";
    EXPECT_TRUE(termsText->contains(QLatin1String("Clausula80")));
    // Two items on the main job's one page; the 80 terms on the section's two.
    for (const auto& [file, pages] : {std::pair{pdf, 1}, std::pair{termsPdf, 2}}) {
        // Both files go through the same check, with the expected number of pages paired to each
        // path.
        const std::optional<QString> info = RunTool(QStringLiteral("pdfinfo"), {file});
        if (info) {
            EXPECT_TRUE(info->contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages))))
                << file.toStdString() << "\n" << info->toStdString();
        }
    }
}

// The child report of a subreport hears every code-module trigger of a
// whole print, print after print, and the end when the report is freed.
TEST_F(ppEngineListingTest, AChildReportsCodeModuleHearsEveryPrintAndTheEnd)
{
    TPipelineForm tables;
    TPipelineTable item = tables.AddTable(QStringLiteral("ItensModulo"), {{"NOME", ftString, 20}},
                                          {{Variant(QStringLiteral("Item1"))}});
    TPipelineTable brand = tables.AddTable(QStringLiteral("MarcasModulo"), {{"MARCA", ftString, 20}},
                                           {{Variant(QStringLiteral("Marca1"))}});
    auto* report = FilePrinterReport(QStringLiteral("modulos"), item.Pipeline);
    Pipeline = item.Pipeline;
    Add<TppDBText>(report->GetDetailBand(), "NOME", CodeLeft, 40000);
    auto* subReport = new TppSubReport(&Form);
    subReport->SetBand(report->GetDetailBand());
    subReport->mmSetBounds(50000, 0, 80000, 5000);
    subReport->CreateReport(report);
    auto* child = dynamic_cast<TppChildReport*>(subReport->GetReport());
    child->SetDataPipeline(brand.Pipeline);
    Pipeline = brand.Pipeline;
    Add<TppDBText>(child->GetDetailBand(), "MARCA", 0, 40000, 0);
    // One log listens to both reports, so it also records the order of triggers between them and
    // not just which ones arrive.
    TCodeModuleLog log;
    log.Listen(report, QStringLiteral("main"));
    log.Listen(child, QStringLiteral("child"));

    for (int32_t run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        // Pages of the last run would be printed again as they are: the
        // second print generates afresh, as after a change of the data.
        report->GetEngine()->Reset();
        report->Print();
        // Both runs expect the same text, which holds because Take leaves the log empty for the
        // next run. The order is nested: the main report hears 70 and 1 before its child does, and
        // 0 after it.
        EXPECT_EQ(log.Take(), QLatin1String("main 70, child 70, main 1, child 1, child 0, main 0"));
    }
    const std::optional<QString> text =
        RunTool(QStringLiteral("pdftotext"), {Folder + QStringLiteral("/modulos.pdf"), QStringLiteral("-")});
    if (text) {
        EXPECT_TRUE(text->contains(QLatin1String("Marca1"))) << "the child report printed";
    }
    // The report is deleted here and not left to Form, so that the last triggers arrive while the
    // log still exists. The child is heard before the main report.
    delete report;
    EXPECT_EQ(log.Take(), QLatin1String("child 71, main 71"));
}

// "Página n de m" as printed, read back from the PDF, for a report whose
// group may number its pages afresh with each run, followed by a part of
// several pages in the summary: a section that numbers its own pages or
// goes on with the report's, or a child subreport. On every page n is at
// most m, and m counts the pages of the numbering the page belongs to: the
// group's run together with the pages that go on with it, or the section's
// own. A one-pass report knows only the pages made so far.
TEST_F(ppEngineListingTest, EveryPageNumberLiesWithinTheCountOfItsOwnNumbering)
{
    // One combination of settings with the page numbers it must give. Printed has one entry for
    // each page in order, written n/m: "2/3" stands for "Página 2 de 3".
    struct TCase {
        const char* Name;
        bool GroupNewPage;
        bool GroupResetPageNo;
        TppPrintBehaviorType Summary;
        bool SectionResetPageNo;
        bool TwoPass;
        QStringList Printed;
    };
    // In the first case the first two runs fill a page each, giving 1/1 twice; the third run's
    // page and the two section pages that go on with it form one numbering, 1/3 to 3/3. With a
    // section that resets, the third run closes at 1/1 and the section counts 1/2 and 2/2. A child
    // subreport starts on the third run's own page and so needs one page less. In the last case
    // the 25 rows share one page, no run starts a page, and a single numbering covers the three
    // pages.
    const TCase cases[] = {
        {"continued-section", true, true, pbSection, false, true, {"1/1", "1/1", "1/3", "2/3", "3/3"}},
        {"continued-section-one-pass", true, true, pbSection, false, false, {"1/1", "1/1", "1/1", "2/2", "3/3"}},
        {"own-section", true, true, pbSection, true, true, {"1/1", "1/1", "1/1", "1/2", "2/2"}},
        {"own-section-one-pass", true, true, pbSection, true, false, {"1/1", "1/1", "1/1", "1/1", "2/2"}},
        {"continued-child", true, true, pbChild, false, true, {"1/1", "1/1", "1/2", "2/2"}},
        {"group-pages-numbered-on", true, false, pbSection, false, true, {"1/5", "2/5", "3/5", "4/5", "5/5"}},
        {"group-on-shared-pages", false, true, pbSection, false, true, {"1/3", "2/3", "3/3"}},
    };
    // Three runs of the group (rows 1-9, 10-19, 20-25), then 70 lines in
    // the summary, two pages' worth.
    std::vector<std::vector<Variant>> rows;
    for (int32_t n = 1; n <= 25; ++n)
        rows.push_back({Variant(n), Variant(QStringLiteral("G%1").arg(n / 10))});
    // The lines take 350 mm at 5 mm each, more than an A4 page holds, so the part in the summary
    // has to break across pages.
    std::vector<std::vector<Variant>> lines;
    for (int32_t k = 1; k <= 70; ++k)
        lines.push_back({Variant(QStringLiteral("Anexo%1").arg(k))});
    TPipelineForm tables;
    int32_t tableNo = 0;
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        // The tables of all cases live in the same form, so the number keeps their names apart.
        ++tableNo;
        TPipelineTable main = tables.AddTable(QStringLiteral("Linhas%1").arg(tableNo),
                                              {{"N", ftInteger}, {"GRUPO", ftString, 10}}, rows);
        TPipelineTable annex = tables.AddTable(QStringLiteral("Anexo%1").arg(tableNo), {{"TEXTO", ftString, 20}}, lines);

        const QString name = QStringLiteral("numeracao-%1").arg(QLatin1String(item.Name));
        auto* report = FilePrinterReport(name, main.Pipeline);
        report->GetDetailBand()->SetmmHeight(5000);
        Pipeline = main.Pipeline;
        Add<TppDBText>(report->GetDetailBand(), "N", CodeLeft, CodeWidth);
        auto* group = new TppGroup(&Form);
        group->SetReport(report);
        group->SetDataPipeline(main.Pipeline);
        group->SetBreakName(QStringLiteral("GRUPO"));
        group->SetNewPage(item.GroupNewPage);
        group->SetResetPageNo(item.GroupResetPageNo);
        report->ValidateBands();
        AddPageSetFooter(report);

        auto* subReport = new TppSubReport(&Form);
        subReport->SetBand(dynamic_cast<TppBand*>(report->AddBand(btSummary)));
        subReport->SetPrintBehavior(item.Summary);
        subReport->mmSetBounds(ValueLeft, 0, MemoWidth, 5000);
        subReport->CreateReport(report);
        // Decides whether the section begins again at page 1 or goes on from the group's last run.
        // It is the counterpart, for the summary, of the group's own setting above.
        subReport->SetResetPageNo(item.SectionResetPageNo);
        auto* child = dynamic_cast<TppChildReport*>(subReport->GetReport());
        child->SetDataPipeline(annex.Pipeline);
        child->GetDetailBand()->SetmmHeight(5000);
        Pipeline = annex.Pipeline;
        Add<TppDBText>(child->GetDetailBand(), "TEXTO", 0, 60000, 0);
        // A section's pages are its own: they print its footer.
        if (item.Summary == pbSection)
            AddPageSetFooter(child);
        // Comes after the footers, whose page count calls for two passes; this setting holds the
        // report to one. The count printed is then the page's own number, 2/2 where two passes
        // give 2/3.
        if (!item.TwoPass)
            report->SetPassSetting(psOnePass);

        report->Print();

        const QString pdf = Folder + u'/' + name + QStringLiteral(".pdf");
        ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
        const std::optional<QString> text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        if (!text)
            GTEST_SKIP() << "pdftotext is not installed";
        // Captures n and m as digits, whatever their number of places.
        static const QRegularExpression pageSet(QStringLiteral("Página (\\d+) de (\\d+)"));
        QStringList printed;
        // The form feed at the end of each page is the separator. The empty rest after the last
        // one is skipped, so it does not count as a page.
        for (const QString& page : text->split(u'\f', Qt::SkipEmptyParts)) {
            QStringList numbers;
            for (auto match = pageSet.globalMatch(page); match.hasNext();) {
                const QRegularExpressionMatch m = match.next();
                // Checked apart from the exact list below, so that a page number beyond its count
                // is reported with its own text.
                EXPECT_LE(m.captured(1).toInt(), m.captured(2).toInt()) << m.captured(0).toStdString();
                numbers << m.captured(1) + u'/' + m.captured(2);
            }
            // One entry is added for each page, even when no number was found. An empty entry
            // leaves a double space in the joined text, so a page without a footer fails the
            // comparison, and so does a page with two.
            printed << numbers.join(u' ');
        }
        EXPECT_EQ(printed.join(u' ').toStdString(), item.Printed.join(u' ').toStdString());
    }
}
