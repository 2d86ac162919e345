// The preview's text search against the same report printed to PDF and read
// back by poppler: the hits the search counts on each page are the words
// pdftotext finds there under the same matching rules, and the highlights
// on screen cover those words and nothing else.

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppPreviewFormSettings.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppMemo.h"
#include "report/model/ppRichTx.h"
#include "report/model/ppVar.h"
#include "report/pdf/ppPDFDevice.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppPrvDlg.h"
#include "report/preview/ppTextSearchPreview.h"
#include "report/preview/ppTextSearchRichTextEngine.h"
#include "report/preview/ppTextSearchToolbox.h"
#include "report/preview/ppViewr.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/report/preview/PreviewFixture.h"
#include "tests/report/preview/ViewerOnFormFixture.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <queue>

namespace {

// Lines of a page: plain, bold and italic texts, a memo that wraps and,
// on the first page, a rich text (left out on request). "Lote" and
// "entrega" come in other cases and inside longer words, so case and whole
// words change counts.
struct TSearchReport {
    explicit TSearchReport(bool aRichText = true)
    {
        // Row 12 shows how the options pull apart. Its four fields read "Lote 12 entrega e lote",
        // "Loteamento 12", "Sublote 12 reentrega" and the memo. The word "Lote" counts 7 with the
        // case folded, 4 as a folded whole word, 4 with the case kept and 2 with both options on.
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
        // The report is built on the form of Tables but deleted by this struct's destructor, so
        // nothing else may delete it first.
        Report = new TppReport(Tables.Form());
        Report->GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
        Report->GetPrinterSetup()->SetDocumentName(QStringLiteral("Lotes"));
        Report->SetDataPipeline(Rows.Pipeline);
        Report->SetShowPrintDialog(false);
        Report->SetShowCancelDialog(false);
        TppDetailBand* detail = Report->GetDetailBand();
        // Measures are thousandths of a millimetre. A 36 mm band fits at most eight times on a 297
        // mm A4 page, so thirty rows take at least four pages, which satisfies the page count the
        // test asks for. The memo ends at 35 mm, just inside the band.
        detail->SetmmHeight(36000);
        AddText(detail, "TEXTO", 0, {});
        AddText(detail, "NEGRITO", 5000, TFontStyles{fsBold});
        AddText(detail, "ITALICO", 10000, TFontStyles{fsItalic});
        auto* memo = new TppDBMemo(Tables.Form());
        memo->SetBand(detail);
        // At 70 mm wide the memo's sentence of about a hundred characters cannot stay on one line,
        // which gives the search wrapped text to place.
        memo->mmSetBounds(0, 15000, 70000, 20000);
        memo->GetFont()->SetName(QStringLiteral("Arial"));
        memo->GetFont()->SetSize(10);
        memo->SetDataPipeline(Rows.Pipeline);
        memo->SetDataField(QStringLiteral("MEMO"));
        auto* title = dynamic_cast<TppBand*>(Report->AddBand(btTitle));
        title->SetmmHeight(12000);
        auto* rich = new TppRichText(Tables.Form());
        // Hiding the rich text leaves the title band and its height in place, so the detail rows
        // start at the same height with or without it.
        rich->SetVisible(aRichText);
        rich->SetBand(title);
        rich->mmSetBounds(0, 0, 150000, 10000);
        // RTF gives font sizes in half points, so fs20 is the same 10 points as the other texts.
        // The word "unico," occurs nowhere else in the report, and the rich text test finds this
        // line by it.
        rich->SetRichText(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Lote unico, lote extra e "
                                         "Loteamento novo. Entrega imediata.\\par}"));
        auto* footer = dynamic_cast<TppBand*>(Report->AddBand(btFooter));
        footer->SetmmHeight(8000);
        auto* pageSet = new TppSystemVariable(Tables.Form());
        pageSet->SetBand(footer);
        pageSet->mmSetBounds(0, 2000, 150000, 4500);
        // The footer's page description holds none of the words searched for, so it adds nothing
        // to the counts.
        pageSet->SetVarType(vtPageSetDesc);
    }

    // The destructor's body runs before the members are destroyed, so the report goes while the
    // form and the pipeline it refers to still exist.
    ~TSearchReport() { delete Report; }

    // The callers space these 4.5 mm high texts 5 mm apart, so the lines do not overlap and a
    // highlight on one cannot cover a word of the next.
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
    // Rows comes from Tables and is declared after it, so it is destroyed first. Keep this order.
    TPipelineTable Rows;
    TppReport* Report = nullptr;
};

// Occurrences of aWord in aText: with the case or folded, and as a whole
// word only when neither neighbour is a letter or a digit.
int32_t CountWord(const QString& aText, const QString& aWord, bool aCaseSensitive, bool aWholeWord)
{
    const Qt::CaseSensitivity sensitivity = aCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int32_t count = 0;
    // The next look starts one character after the last hit, not after its end, so overlapping
    // occurrences would count too. The words searched for here cannot overlap themselves.
    for (qsizetype at = aText.indexOf(aWord, 0, sensitivity); at >= 0;
         at = aText.indexOf(aWord, at + 1, sensitivity)) {
        const qsizetype end = at + aWord.size();
        // The tests for the start and the end of the text come first, so no character outside it
        // is read. In "Sublote 4" the hit at 3 follows a "b" and is not apart, while in "lote 1."
        // both sides are free.
        const bool apart = (at == 0 || !aText[at - 1].isLetterOrNumber()) &&
                           (end == aText.size() || !aText[end].isLetterOrNumber());
        // The condition adds 1 or 0: any hit counts when whole words are not asked for, otherwise
        // only one that stands apart.
        count += !aWholeWord || apart;
    }
    return count;
}

struct ppSearchOutputTest : ViewerOnFormFixture {
    // The search engine is given the address of these settings, so they live in the fixture and
    // outlast the engine, which is local to the test.
    TppTextSearchSettings Settings;

    ppSearchOutputTest()
    {
        // Both registrations come before a test body runs, as the tests search the text and then
        // pick the PDF device by its name.
        ppRegisterTextSearchEngines();
        RegisterPDFClasses();
    }

    void Preview(TSearchReport& aReport)
    {
        Viewer->SetReport(aReport.Report);
        aReport.Report->PrintToDevices();
        // Printing to the viewer may return before the pages are complete. Searching or counting
        // pages needs the last page generated and both the viewer and the page cache idle, for
        // which this waits up to a minute.
        ASSERT_TRUE(UiTest::WaitUntil(
            [&] { return Device()->LastPageGenerated() && !Viewer->GetBusy() && !Device()->GetPageCacheBusy(); },
            60000));
    }

    static void PrintToPdf(TppReport* aReport, const QString& aPdf)
    {
        // The device and the file name are set on the report itself and stay there after printing,
        // so the report must be pointed at the screen again before another preview.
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
    // Three words with two options each make twelve queries. "inexistente" is in no text, so its
    // four queries check that nothing is found where nothing is.
    std::vector<TQuery> queries;
    for (const char* word : {"Lote", "entrega", "inexistente"})
        for (bool caseSensitive : {false, true})
            for (bool wholeWord : {false, true})
                queries.push_back({QLatin1String(word), caseSensitive, wholeWord});

    // Every page searched, per query the pages with hits (0 0 for none).
    TppTextSearchRichTextEngine engine(nullptr);
    engine.SetViewer(Viewer);
    // Entry q belongs to queries[q]; the comparison with the PDF relies on this shared order. A
    // page without hits may have no entry.
    std::vector<std::map<int32_t, int32_t>> found;
    QFile tsv(TestOutput::FilePath(QStringLiteral("hits.tsv")));
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const TQuery& query : queries) {
        // The one settings object is changed and handed over again before each search, so a search
        // runs with its own query's options.
        Settings.SetCaseSensitive(query.CaseSensitive);
        Settings.SetWholeWord(query.WholeWord);
        engine.SetTextSearchSettings(&Settings);
        engine.Search(query.Text);
        EXPECT_TRUE(engine.GetAllPagesSearched());
        // The reference is good only until the next emplace_back may move the vector's elements,
        // so it is not kept beyond this round.
        std::map<int32_t, int32_t>& pages = found.emplace_back();
        const TppTextSearchPageList& list = engine.GetPageSearchList();
        for (int32_t i = 0; i < list.TextSearchPageCount(); ++i) {
            const TppTextSearchPage* page = list.GetTextSearchPageForIndex(i);
            // Adding rather than assigning keeps the total right should the list hold more than
            // one entry for a page.
            pages[page->GetPageNo()] += page->OccurrenceCount();
        }
        // The columns are the word, the case option, the whole word option, the page and the
        // count, with the options as 0 or 1.
        const QString options = QStringLiteral("%1\t%2\t%3\t").arg(query.Text).arg(int(query.CaseSensitive)).arg(
            int(query.WholeWord));
        if (pages.empty())
            tsv.write((options + QStringLiteral("0\t0\n")).toUtf8());
        for (const auto& [page, count] : pages)
            tsv.write((options + QStringLiteral("%1\t%2\n").arg(page).arg(count)).toUtf8());
    }
    tsv.close();
    // The viewer lets go of the report before the same report is printed again to another device.
    Viewer->SetReport(nullptr);

    const QString pdf = TestOutput::FilePath(QStringLiteral("pdf"));
    PrintToPdf(report.Report, pdf);
    ASSERT_TRUE(QFile::exists(pdf));
    std::vector<QString> texts;
    for (int32_t n = 1; n <= pageCount; ++n) {
        // The first and last page options are both n, so one page is read at a time and texts[n -
        // 1] is page n. The final dash sends the text to standard output, from where it is taken.
        const auto text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"),
                                                               QString::number(n), QStringLiteral("-l"),
                                                               QString::number(n), pdf, QStringLiteral("-")});
        // Without the tool there is nothing to compare with, so the test is skipped, though the
        // searches above have run and their counts are written.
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
            // A page missing from the map stands for no hits, so it must agree with a count of 0
            // in the PDF's text.
            EXPECT_EQ(at == found[q].end() ? 0 : at->second, expected)
                << query.Text.toStdString() << " case " << query.CaseSensitive << " whole " << query.WholeWord
                << " page " << n;
            // The sums are taken from the PDF's text, not from the search, so the checks below
            // tell whether the report itself can separate the options.
            if (query.Text == QLatin1String("Lote"))
                lote[{query.CaseSensitive, query.WholeWord}] += expected;
        }
    }
    const auto loteCount = [&](bool aCaseSensitive, bool aWholeWord) { return lote[{aCaseSensitive, aWholeWord}]; };
    // Folding the case adds "lote" and "LOTE", and dropping whole words adds "Loteamento", so each
    // looser setting must count strictly more. Case alone and whole word alone are not compared,
    // since neither set of hits contains the other.
    EXPECT_GT(loteCount(false, false), loteCount(true, false));
    EXPECT_GT(loteCount(false, false), loteCount(false, true));
    EXPECT_GT(loteCount(true, false), loteCount(true, true));
    EXPECT_GT(loteCount(false, true), loteCount(true, true));
}

namespace {

// The rectangles of the pages in a picture of the viewer: the white areas
// the sheet's colour surrounds, left to right and top to bottom. Pages side
// by side stand apart, so each is an area of its own.
std::vector<TRect> PagesInPicture(const QImage& aPicture)
{
    // A flood fill from each white pixel not yet seen gathers one connected area and its bounding
    // box. Text inside a page leaves holes in the area but does not shrink the box, as the page's
    // margins still reach its edges.
    const int32_t width = aPicture.width();
    const int32_t height = aPicture.height();
    std::vector<bool> seen(size_t(width) * size_t(height));
    std::vector<TRect> pages;
    // The mask drops the alpha byte, so only the colour decides whether a pixel is white.
    const auto white = [&](int32_t x, int32_t y) { return (aPicture.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (seen[size_t(y) * width + x] || !white(x, y))
                continue;
            TRect box(x, y, x + 1, y + 1);
            int64_t area = 0;
            std::queue<TPoint> todo;
            todo.push({x, y});
            // A pixel is marked when it is queued, not when it is taken out; otherwise its
            // neighbours would queue it again and again.
            seen[size_t(y) * width + x] = true;
            while (!todo.empty()) {
                const TPoint at = todo.front();
                todo.pop();
                ++area;
                // Right and Bottom lie one past the last pixel, so a single pixel at 5 gives the
                // range 5 to 6 with a width of 1.
                box = TRect(std::min(box.Left, at.X), std::min(box.Top, at.Y), std::max(box.Right, at.X + 1),
                            std::max(box.Bottom, at.Y + 1));
                // Only the four direct neighbours join an area; white pixels that touch at a
                // corner stay apart.
                for (const TPoint next : {TPoint{at.X + 1, at.Y}, TPoint{at.X - 1, at.Y}, TPoint{at.X, at.Y + 1},
                                          TPoint{at.X, at.Y - 1}})
                    if (next.X >= 0 && next.Y >= 0 && next.X < width && next.Y < height &&
                        !seen[size_t(next.Y) * width + next.X] && white(next.X, next.Y)) {
                        seen[size_t(next.Y) * width + next.X] = true;
                        todo.push(next);
                    }
            }
            // White areas of 100 pixels or less in either direction are dropped, which leaves out
            // the insides of letters and other small white spots.
            if (box.Width() > 100 && box.Height() > 100)
                pages.push_back(box);
        }
    // Tops are compared in steps of 50 pixels, so pages whose tops are 10 and 12 both fall in row
    // 0 and are ordered by their left edges.
    std::sort(pages.begin(), pages.end(),
              [](const TRect& a, const TRect& b) { return std::pair(a.Top / 50, a.Left) < std::pair(b.Top / 50, b.Left); });
    return pages;
}

// A word of pdftotext -bbox, in points from the page's top left.
struct TPdfWord {
    int32_t Page;
    double Left, Top, Right, Bottom;
    QString Text;
};

// One page size serves the whole document: each page line read replaces the last, so the words of
// all pages are scaled correctly only when the pages are equally large. Both sizes stay 0 when no
// page line is read.
struct TPdfLayout {
    double Width = 0;
    double Height = 0;
    std::vector<TPdfWord> Words;
};

TPdfLayout ReadBoxes(const QString& aHtml)
{
    TPdfLayout layout;
    static const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\""));
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // The number goes up at each page line, so a word belongs to the page line last seen above it
    // and pages count from 1, like the viewer's absolute page numbers.
    int32_t pageNo = 0;
    for (const QString& line : aHtml.split(u'\n')) {
        if (const auto match = page.match(line); match.hasMatch()) {
            ++pageNo;
            layout.Width = match.captured(1).toDouble();
            layout.Height = match.captured(2).toDouble();
        } else if (const auto found = word.match(line); found.hasMatch()) {
            // The word is kept as the HTML writes it, with entities left undecoded, so a query
            // holding an ampersand would not equal it.
            layout.Words.push_back({pageNo, found.captured(1).toDouble(), found.captured(2).toDouble(),
                                    found.captured(3).toDouble(), found.captured(4).toDouble(), found.captured(5)});
        }
    }
    return layout;
}

// The report printed to aPdf, its words placed by pdftotext -bbox; none
// without poppler.
std::optional<TPdfLayout> PdfLayout(TppReport* aReport, const QString& aPdf)
{
    RegisterPDFClasses();
    aReport->SetDeviceType(QStringLiteral("PDF"));
    aReport->SetTextFileName(aPdf);
    aReport->SetModalPreview(true);
    aReport->Print();
    const auto html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), aPdf, QStringLiteral("-")});
    if (!html)
        return std::nullopt;
    return ReadBoxes(*html);
}

// Box is first relative to the highlight's page and is moved into the picture's pixels at the end
// of ShowAll; the checks use it only after that.
struct TShownHit {
    int32_t PageNo;
    TRect Box;
};

// Lit is the viewer with the highlights and Plain the same view after the search is closed, so
// their differences are what the search drew. Pages is keyed by the absolute page number.
struct TView {
    QImage Lit;
    QImage Plain;
    std::map<int32_t, TRect> Pages;
    std::vector<TShownHit> Hits;
};

// Inside a drawn highlight, give or take the pixel a scaled text's edges
// round to.
bool InHighlight(const TView& aView, int32_t aX, int32_t aY)
{
    return std::any_of(aView.Hits.begin(), aView.Hits.end(), [&](const TShownHit& aHit) {
        // Right and Bottom are already one past the box, so a box from 10 to 20 accepts 9 to 20,
        // one pixel more on either side.
        return aX >= aHit.Box.Left - 1 && aX <= aHit.Box.Right && aY >= aHit.Box.Top - 1 && aY <= aHit.Box.Bottom;
    });
}

struct ppSearchHighlightTest : ::testing::Test {
    UiTest::TUiApp Ui;
    std::unique_ptr<PreviewFixture> Report;

    void TearDown() override
    {
        // The resolution belongs to the whole screen and outlasts a test, and a failed or skipped
        // test leaves its body early, so it is put back here. Pending events run while the report
        // still exists.
        Screen()->SetPixelsPerInch(96);
        UiTest::ProcessEvents();
        Report.reset();
    }

    // Every hit of a whole word in the view shown, then "Pronto".
    TView ShowAll(TppReport* aReport, TppPageDisplayType aDisplay, const QString& aWord)
    {
        TView view;
        // PdfLayout leaves the report set to the PDF device, so the screen is chosen again here.
        // The preview is not modal because the steps below must run while its form is open.
        aReport->SetDeviceType(QStringLiteral("Screen"));
        aReport->SetModalPreview(false);
        TppTextSearchSettings* settings = aReport->GetTextSearchSettings();
        settings->SetEnabled(true);
        settings->SetVisible(true);
        settings->SetShowAll(true);
        settings->SetWholeWord(true);
        settings->SetCaseSensitive(false);
        aReport->GetPreviewFormSettings()->SetPageDisplay(aDisplay);
        // Whole pages must be in the picture: the width of the white area found is later divided
        // by the PDF page's width to get the scale.
        aReport->GetPreviewFormSettings()->SetZoomSetting(zsWholePage);
        aReport->Print();
        auto* form = dynamic_cast<TppPrintPreview*>(aReport->GetPreviewForm());
        // The empty view returned here fails the callers' checks on its pages.
        if (!form)
            return view;
        form->SetBounds(40, 40, 1000, 800);
        UiTest::ShowForm(form);
        TppViewer* viewer = form->GetPreview()->GetViewer();
        UiTest::WaitUntil([&] { return viewer->GetAbsolutePageNo() > 0 && !viewer->GetBusy(); });
        auto* preview = dynamic_cast<TppPreview*>(form->GetPreview());
        auto* search = dynamic_cast<TppTextSearchPreview*>(preview->GetSearchPreview());
        TEdit* edit = search->GetSearchEdit();
        // The word goes in through the keyboard after the box is emptied, so text left in it
        // cannot become part of the query.
        edit->SetFocus();
        edit->SetText(QString());
        UiTest::TypeText(aWord);
        UiTest::Key(Qt::Key_Return);
        UiTest::ProcessEvents();
        view.Lit = UiTest::Grab(viewer);
        // The highlights are read before the search is closed below. Their places are copied as
        // plain rectangles, so the view does not depend on the draw commands afterwards.
        for (TppDrawCommand* highlight : search->GetSearchEngine()->GetHighlightDrawCommands())
            view.Hits.push_back({highlight->GetPage()->GetAbsolutePageNo(),
                                 TRect(highlight->GetDrawLeft(), highlight->GetDrawTop(), highlight->GetDrawRight(),
                                       highlight->GetDrawBottom())});
        UiTest::SaveScreenshot(form, QStringLiteral("search-output"));
        UiTest::Click(search->GetSearchDoneButton());
        UiTest::ProcessEvents();
        view.Plain = UiTest::Grab(viewer);
        std::vector<TppPage*> shown = viewer->GetCurrentPages();
        // The pages on screen are put in page order to match the reading order of PagesInPicture,
        // so the same index means the same page in both lists.
        std::sort(shown.begin(), shown.end(),
                  [](TppPage* a, TppPage* b) { return a->GetAbsolutePageNo() < b->GetAbsolutePageNo(); });
        const std::vector<TRect> pages = PagesInPicture(view.Plain);
        EXPECT_EQ(pages.size(), shown.size());
        // The shorter length bounds the loop, because the check on equal sizes above does not stop
        // the function when it fails.
        for (size_t i = 0; i < std::min(pages.size(), shown.size()); ++i)
            view.Pages[shown[i]->GetAbsolutePageNo()] = pages[i];
        // In picture pixels: the highlight's place on its page moved by the page's.
        for (TShownHit& hit : view.Hits) {
            const TRect page = view.Pages[hit.PageNo];
            // A highlight 30 pixels from the left of a page that starts at 200 lands at 230 in the
            // picture.
            hit.Box = TRect(hit.Box.Left + page.Left, hit.Box.Top + page.Top, hit.Box.Right + page.Left,
                            hit.Box.Bottom + page.Top);
        }
        form->Close();
        UiTest::ProcessEvents();
        return view;
    }

    // The view with every hit of aQuery shown, against the report's PDF.
    // aSlack: pixels a word may lie beside its highlight along its line.
    void CheckAgainstPdf(TppReport* aReport, TppPageDisplayType aDisplay, const QString& aQuery, const QString& aName,
                         int32_t aSlack = 0)
    {
    const TView view = ShowAll(aReport, aDisplay, aQuery);
    ASSERT_FALSE(view.Pages.empty());
    ASSERT_FALSE(view.Hits.empty());
    view.Lit.save(TestOutput::FilePath(aName + QStringLiteral(".highlights.png")));
    view.Plain.save(TestOutput::FilePath(aName + QStringLiteral(".highlights.plain.png")));
    QFile tsv(TestOutput::FilePath(aName + QStringLiteral(".highlights.tsv")));
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The 0 and 1 are the case and whole word options in the column order of hits.tsv, as ShowAll
    // sets them: case folded, whole words only.
    tsv.write(QStringLiteral("query\t%1\t0\t1\n").arg(aQuery).toUtf8());
    const auto line = [](const char* aKind, int32_t aNo, const TRect& aBox) {
        return QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
            .arg(QLatin1String(aKind))
            .arg(aNo)
            .arg(aBox.Left)
            .arg(aBox.Top)
            .arg(aBox.Right)
            .arg(aBox.Bottom)
            .toUtf8();
    };
    for (const auto& [pageNo, box] : view.Pages)
        tsv.write(line("page", pageNo, box));
    for (const TShownHit& hit : view.Hits)
        tsv.write(line("hit", hit.PageNo, hit.Box));
    tsv.close();

    // Every changed pixel lies in a highlight.
    ASSERT_EQ(view.Lit.size(), view.Plain.size());
    // Both pictures are read at the same coordinates, which is why their sizes are compared first.
    // A pixel counts as stray when it differs and lies outside the highlights.
    int32_t stray = 0;
    for (int32_t y = 0; y < view.Lit.height(); ++y)
        for (int32_t x = 0; x < view.Lit.width(); ++x)
            stray += view.Lit.pixel(x, y) != view.Plain.pixel(x, y) && !InHighlight(view, x, y);
    EXPECT_EQ(stray, 0);

    const QString pdf = TestOutput::FilePath(aName + QStringLiteral(".pdf"));
    const std::optional<TPdfLayout> pdfLayout = PdfLayout(aReport, pdf);
    if (!pdfLayout)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const TPdfLayout& layout = *pdfLayout;
    ASSERT_GT(layout.Width, 0);
    // Each query word on a page shown, mapped into the picture, has
    // one highlight, and each highlight one word.
    std::vector<int32_t> wordsPerHit(view.Hits.size());
    int32_t words = 0;
    for (const TPdfWord& word : layout.Words) {
        // The PDF holds the whole report but the picture only the pages in view, so words of other
        // pages are passed over. The whole text must equal the query, which leaves out
        // "Loteamento" for "Lote".
        const auto page = view.Pages.find(word.Page);
        if (page == view.Pages.end() || word.Text.compare(aQuery, Qt::CaseInsensitive) != 0)
            continue;
        ++words;
        // This is pixels per point. A page 595 points wide drawn 476 pixels wide gives 0.8, so a
        // word from 100 to 130 has its centre at 115 points, 92 pixels into the page. The same
        // scale serves the height.
        const double scale = page->second.Width() / layout.Width;
        const TPoint centre{page->second.Left + int32_t((word.Left + word.Right) / 2 * scale),
                            page->second.Top + int32_t((word.Top + word.Bottom) / 2 * scale)};
        int32_t covering = 0;
        for (size_t h = 0; h < view.Hits.size(); ++h) {
            const TRect& box = view.Hits[h].Box;
            // The slack widens the box only along the line. Up and down it stays exact, so a word
            // cannot be credited to the line above or below.
            if (view.Hits[h].PageNo == word.Page && centre.X >= box.Left - aSlack && centre.X <= box.Right + aSlack &&
                centre.Y >= box.Top && centre.Y <= box.Bottom) {
                ++covering;
                ++wordsPerHit[h];
            }
        }
        EXPECT_EQ(covering, 1) << "page " << word.Page << " at " << centre.X << "," << centre.Y;
    }
    // Equal totals, with one highlight over each word and one word under each highlight, pair them
    // off. A missing, doubled or needless highlight breaks at least one of these checks.
    EXPECT_EQ(words, int32_t(view.Hits.size()));
    for (size_t h = 0; h < view.Hits.size(); ++h)
        EXPECT_EQ(wordsPerHit[h], 1) << "highlight " << h << " on page " << view.Hits[h].PageNo;
    }
};

} // namespace

TEST_F(ppSearchHighlightTest, ShowAllHighlightsCoverEveryWordPdftotextPlacesAndNothingElse)
{
    for (const int32_t ppi : {96, 144})
        for (const TppPageDisplayType display : {pdSingle, pdTwoUp}) {
            // The name goes into the output files, so the four runs do not overwrite each other.
            const QString name = QStringLiteral("%1.%2ppi").arg(display == pdSingle ? "single" : "twoup").arg(ppi);
            SCOPED_TRACE(name.toStdString());
            // The resolution is set before the report and its preview are made, so both are built
            // at the one under test.
            Screen()->SetPixelsPerInch(ppi);
            Report = std::make_unique<PreviewFixture>(PreviewFixture::RowsPerPage() * 3);
            CheckAgainstPdf(Report->Report, display, QStringLiteral("item"), name);
            // The old report is gone before the resolution changes for the next run.
            Report.reset();
        }
}

TEST_F(ppSearchHighlightTest, BoldItalicAndWrappedTextHighlightsCoverTheirWordsAt96And144Ppi)
{
    for (const int32_t ppi : {96, 144}) {
        const QString name = QStringLiteral("formatted.%1ppi").arg(ppi);
        SCOPED_TRACE(name.toStdString());
        Screen()->SetPixelsPerInch(ppi);
        // The rich text changes its own colours in place, with no highlight
        // drawn over it.
        TSearchReport report(false);
        // The screen's hinted glyphs and the PDF's measure a long line
        // differently: a word far along it lands a few pixels apart.
        CheckAgainstPdf(report.Report, pdSingle, QStringLiteral("Lote"), name, 8 * ppi / 96);
    }
}

TEST_F(ppSearchHighlightTest, ARichTextChangesThePixelsOfItsWordsOnlyAt96And144Ppi)
{
    for (const int32_t ppi : {96, 144}) {
        const QString name = QStringLiteral("rich.%1ppi").arg(ppi);
        SCOPED_TRACE(name.toStdString());
        Screen()->SetPixelsPerInch(ppi);
        TSearchReport report;
        const TView view = ShowAll(report.Report, pdSingle, QStringLiteral("Lote"));
        // The page must be known to be in the map here, as the lookup with at() below would throw
        // without it.
        ASSERT_EQ(view.Pages.count(1), 1u);
        view.Lit.save(TestOutput::FilePath(name + QStringLiteral(".highlights.png")));
        const std::optional<TPdfLayout> layout = PdfLayout(report.Report, TestOutput::FilePath(name + ".pdf"));
        if (!layout)
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        // The rich text is the first page's line with "unico,"; its hits are
        // its two words "Lote" and "lote", mapped into the picture.
        const auto line = std::find_if(layout->Words.begin(), layout->Words.end(),
                                       [](const TPdfWord& aWord) { return aWord.Text == QLatin1String("unico,"); });
        // The line's top is read from this word below, so the search for it must have succeeded.
        ASSERT_NE(line, layout->Words.end());
        const TRect page = view.Pages.at(1);
        const double scale = page.Width() / layout->Width;
        // The room beside a word grows with the resolution: 8 pixels at 96 and 12 at 144.
        const int32_t slack = 8 * ppi / 96;
        std::vector<TRect> words;
        for (const TPdfWord& word : layout->Words)
            if (word.Page == 1 && word.Top == line->Top && word.Text.compare(QLatin1String("lote"), Qt::CaseInsensitive) == 0)
                words.emplace_back(page.Left + int32_t(word.Left * scale) - slack, page.Top + int32_t(word.Top * scale) - 2,
                                   page.Left + int32_t(word.Right * scale) + slack,
                                   page.Top + int32_t(word.Bottom * scale) + 2);
        // "Loteamento" on the same line is not equal to the query, so exactly two words remain.
        ASSERT_EQ(words.size(), 2u);
        // Pixels the drawn highlights do not explain are the rich text's
        // own, each in one of its words, and each word has some.
        std::vector<int32_t> changed(words.size());
        int32_t stray = 0;
        for (int32_t y = 0; y < view.Lit.height(); ++y)
            for (int32_t x = 0; x < view.Lit.width(); ++x) {
                // Hits in the detail rows of this page are drawn highlights and are left out here,
                // so what remains to explain is the rich text's own change.
                if (view.Lit.pixel(x, y) == view.Plain.pixel(x, y) || InHighlight(view, x, y))
                    continue;
                const auto in = std::find_if(words.begin(), words.end(), [&](const TRect& aWord) {
                    return x >= aWord.Left && x < aWord.Right && y >= aWord.Top && y < aWord.Bottom;
                });
                if (in == words.end())
                    ++stray;
                else
                    ++changed[size_t(in - words.begin())];
            }
        EXPECT_EQ(stray, 0);
        // Asking for more than 20 changed pixels in each word means a few odd ones do not pass for
        // a highlight, and one word cannot make up for the other.
        for (int32_t pixels : changed)
            EXPECT_GT(pixels, 20);
    }
}
