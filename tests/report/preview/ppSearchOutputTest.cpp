// The preview's text search against the same report printed to PDF and read
// back by poppler: the hits the search counts on each page are the words
// pdftotext finds there under the same matching rules.

#include "report/engine/ppReport.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppMemo.h"
#include "report/model/ppRichTx.h"
#include "report/model/ppVar.h"
#include "report/pdf/ppPDFDevice.h"
#include "report/preview/ppScrollableScreenDevice.h"
#include "report/preview/ppTextSearchRichTextEngine.h"
#include "report/preview/ppTextSearchToolbox.h"
#include "report/preview/ppViewr.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QFile>

#include <gtest/gtest.h>

#include <map>

namespace {

// Lines of a page: plain, bold and italic texts, a memo that wraps and,
// on the first page, a rich text. "Lote" and "entrega" come in other
// cases and inside longer words, so case and whole words change counts.
struct TSearchReport {
    TSearchReport()
    {
        std::vector<std::vector<Variant>> rows;
        for (int32_t i = 1; i <= 30; ++i)
            rows.push_back({Variant(QStringLiteral("Lote %1 entrega%2").arg(i).arg(i % 3 ? QString() : " e lote")),
                            Variant(i % 2 ? QStringLiteral("LOTE %1 Entrega").arg(i) : QStringLiteral("Loteamento %1").arg(i)),
                            Variant(i % 4 ? QStringLiteral("lote %1.").arg(i) : QStringLiteral("Sublote %1 reentrega").arg(i)),
                            Variant(QStringLiteral("Entrega do Lote %1 em parcelas; cada lote segue o edital, e a entrega "
                                                   "final encerra o Loteamento.")
                                        .arg(i))});
        Rows = Tables.AddTable(QStringLiteral("Lotes"),
                               {{"TEXTO", ftString, 60},
                                {"NEGRITO", ftString, 60},
                                {"ITALICO", ftString, 60},
                                {"MEMO", ftString, 200}},
                               rows);
        Report = new TppReport(Tables.Form());
        Report->GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
        Report->GetPrinterSetup()->SetDocumentName(QStringLiteral("Lotes"));
        Report->SetDataPipeline(Rows.Pipeline);
        Report->SetShowPrintDialog(false);
        Report->SetShowCancelDialog(false);
        TppDetailBand* detail = Report->GetDetailBand();
        detail->SetmmHeight(36000);
        AddText(detail, "TEXTO", 0, {});
        AddText(detail, "NEGRITO", 5000, TFontStyles{fsBold});
        AddText(detail, "ITALICO", 10000, TFontStyles{fsItalic});
        auto* memo = new TppDBMemo(Tables.Form());
        memo->SetBand(detail);
        memo->mmSetBounds(0, 15000, 70000, 20000);
        memo->GetFont()->SetName(QStringLiteral("Arial"));
        memo->GetFont()->SetSize(10);
        memo->SetDataPipeline(Rows.Pipeline);
        memo->SetDataField(QStringLiteral("MEMO"));
        auto* title = dynamic_cast<TppBand*>(Report->AddBand(btTitle));
        title->SetmmHeight(12000);
        auto* rich = new TppRichText(Tables.Form());
        rich->SetBand(title);
        rich->mmSetBounds(0, 0, 150000, 10000);
        rich->SetRichText(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Lote unico, lote extra e "
                                         "Loteamento novo. Entrega imediata.\\par}"));
        auto* footer = dynamic_cast<TppBand*>(Report->AddBand(btFooter));
        footer->SetmmHeight(8000);
        auto* pageSet = new TppSystemVariable(Tables.Form());
        pageSet->SetBand(footer);
        pageSet->mmSetBounds(0, 2000, 150000, 4500);
        pageSet->SetVarType(vtPageSetDesc);
    }

    ~TSearchReport() { delete Report; }

    void AddText(TppBand* aBand, const char* aField, int32_t aTop, TFontStyles aStyle)
    {
        auto* text = new TppDBText(Tables.Form());
        text->SetBand(aBand);
        text->mmSetBounds(0, aTop, 150000, 4500);
        text->GetFont()->SetName(QStringLiteral("Arial"));
        text->GetFont()->SetSize(10);
        text->GetFont()->SetStyle(aStyle);
        text->SetDataPipeline(Rows.Pipeline);
        text->SetDataField(QLatin1String(aField));
    }

    TPipelineForm Tables;
    TPipelineTable Rows;
    TppReport* Report = nullptr;
};

// Occurrences of aWord in aText: with the case or folded, and as a whole
// word only when neither neighbour is a letter or a digit.
int32_t CountWord(const QString& aText, const QString& aWord, bool aCaseSensitive, bool aWholeWord)
{
    const Qt::CaseSensitivity sensitivity = aCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int32_t count = 0;
    for (qsizetype at = aText.indexOf(aWord, 0, sensitivity); at >= 0;
         at = aText.indexOf(aWord, at + 1, sensitivity)) {
        const qsizetype end = at + aWord.size();
        const bool apart = (at == 0 || !aText[at - 1].isLetterOrNumber()) &&
                           (end == aText.size() || !aText[end].isLetterOrNumber());
        count += !aWholeWord || apart;
    }
    return count;
}

struct ppSearchOutputTest : ::testing::Test {
    UiTest::TUiApp Ui;
    TForm* Form = Ui.App().CreateForm<TForm>();
    TppViewer* Viewer = new TppViewer(Form);
    TppTextSearchSettings Settings;

    ppSearchOutputTest()
    {
        ppRegisterTextSearchEngines();
        RegisterPDFClasses();
        Form->SetClientSize(800, 600);
        Viewer->SetParent(Form);
        Viewer->SetAlign(alClient);
        UiTest::ShowForm(Form);
    }

    TppScrollableScreenDevice* Device() const
    {
        return dynamic_cast<TppScrollableScreenDevice*>(Viewer->GetScreenDevice());
    }

    void Preview(TSearchReport& aReport)
    {
        Viewer->SetReport(aReport.Report);
        aReport.Report->PrintToDevices();
        ASSERT_TRUE(UiTest::WaitUntil(
            [&] { return Device()->LastPageGenerated() && !Viewer->GetBusy() && !Device()->GetPageCacheBusy(); },
            60000));
    }

    static void PrintToPdf(TppReport* aReport, const QString& aPdf)
    {
        aReport->SetDeviceType(QStringLiteral("PDF"));
        aReport->SetTextFileName(aPdf);
        aReport->SetModalPreview(true);
        aReport->Print();
    }
};

struct TQuery {
    QString Text;
    bool CaseSensitive;
    bool WholeWord;
};

} // namespace

TEST_F(ppSearchOutputTest, TheHitsOfEachPageAreTheWordsPdftotextFindsOnIt)
{
    TSearchReport report;
    Preview(report);
    const int32_t pageCount = Device()->PagesGenerated();
    ASSERT_GE(pageCount, 3);
    std::vector<TQuery> queries;
    for (const char* word : {"Lote", "entrega", "inexistente"})
        for (bool caseSensitive : {false, true})
            for (bool wholeWord : {false, true})
                queries.push_back({QLatin1String(word), caseSensitive, wholeWord});

    // Every page searched, per query the pages with hits (0 0 for none).
    TppTextSearchRichTextEngine engine(nullptr);
    engine.SetViewer(Viewer);
    std::vector<std::map<int32_t, int32_t>> found;
    QFile tsv(TestOutput::FilePath(QStringLiteral("hits.tsv")));
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const TQuery& query : queries) {
        Settings.SetCaseSensitive(query.CaseSensitive);
        Settings.SetWholeWord(query.WholeWord);
        engine.SetTextSearchSettings(&Settings);
        engine.Search(query.Text);
        EXPECT_TRUE(engine.GetAllPagesSearched());
        std::map<int32_t, int32_t>& pages = found.emplace_back();
        const TppTextSearchPageList& list = engine.GetPageSearchList();
        for (int32_t i = 0; i < list.TextSearchPageCount(); ++i) {
            const TppTextSearchPage* page = list.GetTextSearchPageForIndex(i);
            pages[page->GetPageNo()] += page->OccurrenceCount();
        }
        const QString options = QStringLiteral("%1\t%2\t%3\t").arg(query.Text).arg(int(query.CaseSensitive)).arg(
            int(query.WholeWord));
        if (pages.empty())
            tsv.write((options + QStringLiteral("0\t0\n")).toUtf8());
        for (const auto& [page, count] : pages)
            tsv.write((options + QStringLiteral("%1\t%2\n").arg(page).arg(count)).toUtf8());
    }
    tsv.close();
    Viewer->SetReport(nullptr);

    const QString pdf = TestOutput::FilePath(QStringLiteral("pdf"));
    PrintToPdf(report.Report, pdf);
    ASSERT_TRUE(QFile::exists(pdf));
    std::vector<QString> texts;
    for (int32_t n = 1; n <= pageCount; ++n) {
        const auto text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"),
                                                               QString::number(n), QStringLiteral("-l"),
                                                               QString::number(n), pdf, QStringLiteral("-")});
        if (!text)
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        texts.push_back(*text);
    }
    // The options change the counts, so that the check tells them apart.
    std::map<std::pair<bool, bool>, int32_t> lote;
    for (size_t q = 0; q < queries.size(); ++q) {
        const TQuery& query = queries[q];
        for (int32_t n = 1; n <= pageCount; ++n) {
            const int32_t expected = CountWord(texts[size_t(n - 1)], query.Text, query.CaseSensitive, query.WholeWord);
            const auto at = found[q].find(n);
            EXPECT_EQ(at == found[q].end() ? 0 : at->second, expected)
                << query.Text.toStdString() << " case " << query.CaseSensitive << " whole " << query.WholeWord
                << " page " << n;
            if (query.Text == QLatin1String("Lote"))
                lote[{query.CaseSensitive, query.WholeWord}] += expected;
        }
    }
    const auto loteCount = [&](bool aCaseSensitive, bool aWholeWord) { return lote[{aCaseSensitive, aWholeWord}]; };
    EXPECT_GT(loteCount(false, false), loteCount(true, false));
    EXPECT_GT(loteCount(false, false), loteCount(false, true));
    EXPECT_GT(loteCount(true, false), loteCount(true, true));
    EXPECT_GT(loteCount(false, true), loteCount(true, true));
}
