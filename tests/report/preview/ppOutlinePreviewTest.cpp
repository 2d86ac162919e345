// The preview's left pane on real reports: the outline of a grouped report
// and the thumbnail strip, both checked against the same report printed
// to PDF and read back by poppler and ImageMagick.

#include "report/preview/ppOutlineNotebook.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Colors.h"
#include "platform/ui/ExtCtrls.h"
#include "report/foundation/ppPreviewFormSettings.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/model/ppBands.h"
#include "report/model/ppClass.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppOutlineSettings.h"
#include "report/model/ppVar.h"
#include "report/pdf/ppPDFDevice.h"
#include "report/preview/ppOutlineViewer.h"
#include "report/preview/ppPageControl.h"
#include "report/preview/ppPageGrid.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppPrvDlg.h"
#include "report/preview/ppScrollableScreenDevice.h"
#include "report/preview/ppThumbnailViewer.h"
#include "report/preview/ppViewr.h"
#include "report/toolbar/ppPopupMenuBase.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/report/preview/PreviewFixture.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

// Each field is 60000 wide and 5000 high and starts 1000 below the top of its band. It therefore
// ends at 6000 and fits both the detail band of 8000 and the group bands of 9000. Only the left
// edge varies: fields at 0 and 70000 stand side by side without overlap, as the first ends at
// 60000.
TppDBText* AddField(TComponent* aForm, TppBand* aBand, TppDBPipeline* aPipeline, const char* aField, int32_t aLeft)
{
    auto* text = new TppDBText(aForm);
    text->SetBand(aBand);
    text->mmSetBounds(aLeft, 1000, 60000, 5000);
    text->GetFont()->SetName(QStringLiteral("Arial"));
    text->GetFont()->SetSize(11);
    text->SetDataPipeline(aPipeline);
    text->SetDataField(QLatin1String(aField));
    return text;
}

// Items grouped by GRUPO: header, every item and the footer print the
// group's value. "Cimento" runs over a page break; "Tijolos" is kept
// together and starts a page of its own.
struct TGroupedReport {
    // Builds the table first, then the report on its pipeline, then the group, because the fields
    // and the group all take the pipeline that AddTable returns. Nothing is printed here; the
    // caller chooses the device and prints.
    TGroupedReport()
    {
        std::vector<std::vector<Variant>> rows;
        // The counts set the page breaks the first test relies on. With details of 8000
        // thousandths of a millimetre, forty rows of "Cimento" need 320 mm, more than the 297 mm
        // of an A4 sheet, so they must spill over. Twenty rows of "Tijolos" with header and footer
        // need 160 + 18 = 178 mm and can stay on one page. The rows of a group are contiguous
        // because a break group starts anew whenever its value changes.
        for (const auto& [group, count] :
             {std::pair{"Areia", 12}, std::pair{"Cimento", 40}, std::pair{"Tijolos", 20}, std::pair{"Telhas", 8}})
            for (int32_t i = 1; i <= count; ++i)
                rows.push_back({Variant(QString::fromLatin1(group)), Variant(QStringLiteral("item %1").arg(i))});
        Rows = Tables.AddTable(QStringLiteral("Itens"), {{"GRUPO", ftString, 20}, {"CODIGO", ftString, 20}}, rows);
        Report = new TppReport(Tables.Form());
        Report->GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
        Report->GetPrinterSetup()->SetDocumentName(QStringLiteral("Obra"));
        Report->SetDataPipeline(Rows.Pipeline);
        Report->SetShowPrintDialog(false);
        Report->SetShowCancelDialog(false);
        Report->GetDetailBand()->SetmmHeight(8000);
        AddField(Tables.Form(), Report->GetDetailBand(), Rows.Pipeline, "GRUPO", 0);
        AddField(Tables.Form(), Report->GetDetailBand(), Rows.Pipeline, "CODIGO", 70000);
        auto* group = new TppGroup(Tables.Form());
        group->SetReport(Report);
        group->SetDataPipeline(Rows.Pipeline);
        group->SetBreakName(QStringLiteral("GRUPO"));
        // This holds for each value of the group, but it can work only where the rows fit one
        // page, which is why "Cimento" still breaks.
        group->SetKeepTogether(true);
        // Called after the group is attached to the report and before its header and footer bands
        // are fetched; keep this order.
        Report->ValidateBands();
        group->GetHeaderBand()->SetmmHeight(9000);
        group->GetFooterBand()->SetmmHeight(9000);
        AddField(Tables.Form(), group->GetHeaderBand(), Rows.Pipeline, "GRUPO", 0);
        AddField(Tables.Form(), group->GetFooterBand(), Rows.Pipeline, "GRUPO", 100000);
        Report->GetOutlineSettings()->SetEnabled(true);
        Report->GetOutlineSettings()->SetVisible(true);
        // The first test reads the page nodes at level 2 of the outline, under the group nodes at
        // level 1, and compares them with the printed pages.
        Report->GetOutlineSettings()->SetCreatePageNodes(true);
    }

    // Declared first, so the tables and their form exist before the constructor body adds to them
    // and are destroyed last.
    TPipelineForm Tables;
    TPipelineTable Rows;
    // A plain pointer, created with the form of Tables as its constructor argument; this struct
    // does not delete it.
    TppReport* Report = nullptr;
};

// The text of each page of a PDF, as poppler lays it out.
std::optional<std::vector<QString>> PdfPages(const QString& aPdf, int32_t aPages)
{
    std::vector<QString> pages;
    for (int32_t n = 1; n <= aPages; ++n) {
        // Giving n as both first and last page limits the run to one page, and the closing dash
        // sends the text to standard output. Page n ends up at index n - 1.
        const auto text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"),
                                                               QString::number(n), QStringLiteral("-l"),
                                                               QString::number(n), aPdf, QStringLiteral("-")});
        // One failed run discards the pages already read, so a caller gets all the pages or
        // nothing.
        if (!text)
            return std::nullopt;
        pages.push_back(*text);
    }
    return pages;
}

// Reuses a report that was shown on screen: Open left it with the screen device and a preview that
// is not modal, and both are set anew here. The callers close the preview first and take the page
// count from it beforehand. Registration comes first so that the device type "PDF" can be found by
// its name.
void PrintToPdf(TppReport* aReport, const QString& aPdf)
{
    RegisterPDFClasses();
    aReport->SetDeviceType(QStringLiteral("PDF"));
    aReport->SetTextFileName(aPdf);
    aReport->SetModalPreview(true);
    aReport->Print();
}

// A test creates one report in Grouped or Plain, Open prints it to the screen and stores the
// preview window in Form, and the accessors at the end reach the panes through that window. They
// may be called only between Open and ClosePreview, as they follow Form without a null check.
struct ppOutlinePreviewTest : ppPrinterTest {
    UiTest::TUiApp Ui;
    TppPrintPreview* Form = nullptr;
    // The reports outlive their preview windows.
    std::unique_ptr<TGroupedReport> Grouped;
    std::unique_ptr<PreviewFixture> Plain;

    // The window goes first because it shows a report, then the reports, and the base fixture
    // last. Leaving this to the destructors would run the base TearDown while window and reports
    // still exist.
    void TearDown() override
    {
        ClosePreview();
        Grouped.reset();
        Plain.reset();
        ppPrinterTest::TearDown();
    }

    // May be called with no window open, and is: a test that closes the preview itself comes here
    // again from TearDown. Form is cleared after the pending events have run, so work queued by
    // the closing is done before the test goes on.
    void ClosePreview()
    {
        if (Form)
            Form->Close();
        UiTest::ProcessEvents();
        Form = nullptr;
    }

    // Prints without a modal loop, so Print returns and the test can work on the window. With
    // aWaitForAll it waits until the last page is generated and the viewer is idle; without it,
    // idle is enough and later pages may still be missing. The single-page test and the long
    // report pass false.
    void Open(TppReport* aReport, TppPageDisplayType aDisplay = pdContinuous, bool aWaitForAll = true)
    {
        aReport->SetModalPreview(false);
        aReport->SetDeviceType(QStringLiteral("Screen"));
        aReport->GetPreviewFormSettings()->SetPageDisplay(aDisplay);
        aReport->Print();
        Form = dynamic_cast<TppPrintPreview*>(aReport->GetPreviewForm());
        ASSERT_NE(Form, nullptr);
        Form->SetBounds(40, 40, 900, 700);
        UiTest::ShowForm(Form);
        UiTest::WaitUntil(
            [&] {
                // The device is looked up again on each poll. If it is of another class there is
                // no last page to ask for, and only the busy flag counts.
                auto* device = dynamic_cast<TppScrollableScreenDevice*>(Viewer()->GetScreenDevice());
                return (!aWaitForAll || !device || device->LastPageGenerated()) && !Viewer()->GetBusy();
            });
        UiTest::ProcessEvents();
    }

    TppPreview* Preview() const { return dynamic_cast<TppPreview*>(Form->GetPreview()); }
    TppViewer* Viewer() const { return Form->GetPreview()->GetViewer(); }
    TppOutlineNotebook* Notebook() const { return Preview()->GetOutlineNotebook(); }
    TppOutlineViewer* Outline() const { return Preview()->GetOutlineViewer(); }
};

// The thumbnail of the page is the one selected, lies whole in the strip's
// view, and the strip shows the selection's frame beside it and beside no
// other thumbnail in view.
void ExpectFramedAndInView(TppThumbnailViewer& aStrip, int32_t aPageNo)
{
    EXPECT_EQ(aStrip.GetSelectedPageNo(), aPageNo);
    TppThumbnailInfoCollection* thumbs = aStrip.GetThumbnailCollection();
    // GetThumbs counts from 1, so the collection must hold at least aPageNo entries before the
    // entry is fetched.
    ASSERT_GE(thumbs->GetCount(), aPageNo) << "the page has no thumbnail";
    TControlScrollBar* bar = aStrip.GetVertScrollBar();
    TppThumbnailInfo* info = thumbs->GetThumbs(aPageNo);
    EXPECT_EQ(info->GetPageNo(), aPageNo) << "the entry is another page's";
    // Turns a place in the whole strip into one in the view. A thumbnail at 500 with the bar at
    // 450 starts 50 below the top of the view; if it is 100 high it ends at 150, which must not
    // exceed the bar's control size.
    const int32_t top = info->GetTop() - bar->GetPosition();
    EXPECT_GE(top, 0) << "in the strip's view";
    EXPECT_LE(top + info->GetHeight(), bar->ControlSize()) << "in the strip's view";
    // clHighlight is a system colour and has to be resolved to real RGB before it can equal a
    // grabbed pixel.
    const TColor highlight = ColorToRGB(clHighlight);
    const QImage shown = UiTest::Grab(&aStrip);
    int32_t framed = 0;
    for (int32_t n = 1; n <= thumbs->GetCount(); ++n) {
        TppThumbnailInfo* other = thumbs->GetThumbs(n);
        // The probe is level with the middle of the thumbnail and two pixels left of its edge,
        // where the frame of a selected one shows. Thumbnails whose middle lies outside the
        // grabbed picture are passed over.
        const int32_t y = other->GetTop() - bar->GetPosition() + other->GetHeight() / 2;
        if (y < 0 || y >= shown.height())
            continue;
        const bool beside = UiTest::PixelColor(shown, other->GetLeft() - 2, y) == highlight;
        EXPECT_EQ(beside, n == aPageNo) << "thumbnail " << n;
        framed += beside ? 1 : 0;
    }
    // The loop may skip thumbnails, so the count makes sure that a framed one was really among
    // those probed.
    EXPECT_EQ(framed, 1) << "framed thumbnails in view";
}

} // namespace

// Reads the finished outline into two maps, the page of each group and the set of pages its page
// nodes name, then compares both with the text of the PDF. The preview checks come first, since
// the PDF is printed after the window is closed.
TEST_F(ppOutlinePreviewTest, TheOutlineOfAGroupedReportLeadsToThePagesThatPrintEachGroup)
{
    Grouped = std::make_unique<TGroupedReport>();
    TGroupedReport& report = *Grouped;
    Open(report.Report);
    ASSERT_TRUE(Preview()->GetOutlineVisible());
    // Whether the outline is enabled is the report's word at each asking.
    EXPECT_TRUE(Preview()->GetOutlineEnabled());
    report.Report->GetOutlineSettings()->SetEnabled(false);
    EXPECT_FALSE(Preview()->GetOutlineEnabled());
    // Turned back on, as the rest of the test needs the outline.
    report.Report->GetOutlineSettings()->SetEnabled(true);
    // Page 1 carries the outline as it stood at its end.
    EXPECT_FALSE(Outline()->GetComplete());
    UiTest::SaveScreenshot(Form, QStringLiteral("outline-first-page"));
    Viewer()->LastPage();
    UiTest::WaitUntil([&] { return Outline()->GetComplete() && !Viewer()->GetBusy(); });
    EXPECT_TRUE(Preview()->GetAccessoryToolbar()->GetVisible());
    EXPECT_TRUE(Preview()->GetSplitter()->GetVisible());
    EXPECT_TRUE(Notebook()->GetTabSet()->GetVisible()) << "outline and thumbnails both show";
    // Kept as a number because the device is out of reach once the preview is closed, while the
    // PDF checks still need the count.
    const int32_t pageCount = dynamic_cast<TppScrollableScreenDevice*>(Viewer()->GetScreenDevice())->PagesGenerated();
    ASSERT_GE(pageCount, 3);
    EXPECT_TRUE(Outline()->GetComplete());

    // The completed tree: a line a node, two spaces a level, caption, tab, page.
    QString tree;
    std::map<QString, int32_t> groupPage;
    std::map<QString, std::set<int32_t>> pageNodes;
    QString group;
    // Items come parent before child, so the last level 1 caption seen is the group to which the
    // following level 2 nodes belong. Nodes at level 0 go into the text only.
    for (int32_t i = 0; i < Outline()->GetItems()->GetCount(); ++i) {
        TTreeNode* node = Outline()->GetItems()->GetItem(i);
        // An empty caption without a page is a spacer, such as the one before the "...mais..."
        // node of an incomplete outline.
        if (node->GetText().isEmpty() && TppOutlineViewer::PageOf(node) == 0)
            continue;
        // A group "Areia" at level 1 that starts on page 1 becomes two spaces, Areia, a tab and 1.
        tree += QString(node->GetLevel() * 2, u' ') + node->GetText() + u'\t' +
                QString::number(TppOutlineViewer::PageOf(node)) + u'\n';
        if (node->GetLevel() == 1) {
            group = node->GetText();
            groupPage[group] = TppOutlineViewer::PageOf(node);
        } else if (node->GetLevel() == 2) {
            pageNodes[group].insert(TppOutlineViewer::PageOf(node));
        }
    }
    EXPECT_FALSE(tree.contains(QStringLiteral("...mais...")));
    EXPECT_EQ(groupPage.size(), 4u) << tree.toStdString();
    QFile file(TestOutput::FilePath(QStringLiteral("outline.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(tree.toUtf8());
    file.close();
    UiTest::SaveScreenshot(Form, QStringLiteral("outline-preview"));

    // Clicking a group's node shows its page.
    TTreeNode* tijolos = nullptr;
    for (int32_t i = 0; i < Outline()->GetItems()->GetCount(); ++i)
        if (Outline()->GetItems()->GetItem(i)->GetText() == QLatin1String("Tijolos"))
            tijolos = Outline()->GetItems()->GetItem(i);
    ASSERT_NE(tijolos, nullptr);
    // With true the rectangle covers the caption only, so a click five pixels in from its left
    // edge, halfway down, hits the text and not the expand button.
    const TRect rect = tijolos->DisplayRect(true);
    UiTest::Click(Outline(), {rect.Left + 5, (rect.Top + rect.Bottom) / 2});
    UiTest::ProcessEvents();
    EXPECT_EQ(Viewer()->GetAbsolutePageNo(), groupPage["Tijolos"]);

    ClosePreview();
    const QString pdf = TestOutput::FilePath(QStringLiteral("pdf"));
    PrintToPdf(report.Report, pdf);
    const auto pages = PdfPages(pdf, pageCount);
    if (!pages)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // Each group caption prints on its node's page, and a group's page
    // nodes are exactly the pages that print its value.
    for (const auto& [caption, page] : groupPage) {
        // The next line uses page - 1 as an index, so a node without a page must stop the test
        // here.
        ASSERT_GE(page, 1);
        EXPECT_TRUE((*pages)[size_t(page - 1)].contains(caption)) << caption.toStdString();
        std::set<int32_t> printing;
        // The search is for a substring, which works because no group name is contained in
        // another; a new group must keep to that. A group printed on pages 2 and 3 has to give {2,
        // 3} in both sets.
        for (int32_t n = 1; n <= pageCount; ++n)
            if ((*pages)[size_t(n - 1)].contains(caption))
                printing.insert(n);
        EXPECT_EQ(pageNodes[caption], printing) << caption.toStdString();
    }
    // These two expectations guard the test data: if no group crossed a page, the comparison above
    // would say nothing about page breaks.
    EXPECT_GT(pageNodes["Cimento"].size(), 1u) << "one group crosses a page break";
    EXPECT_EQ(pageNodes["Tijolos"].size(), 1u) << "one group is kept together";
}

// Single-page display leaves the report unfinished, so the outline ends in a node that stands for
// the rest. Clicking it must take the viewer on to page 2.
TEST_F(ppOutlinePreviewTest, WhileIncompleteTheMoreNodeAsksForTheNextPage)
{
    Grouped = std::make_unique<TGroupedReport>();
    TGroupedReport& report = *Grouped;
    report.Report->GetPreviewFormSettings()->SetSinglePageOnly(true);
    // There is no wait for the last page, because the outline has to be found incomplete.
    Open(report.Report, pdSingle, false);
    ASSERT_TRUE(Preview()->GetOutlineVisible());
    EXPECT_FALSE(Notebook()->GetThumbnailsEnabled()) << "single pages have no strip";
    EXPECT_FALSE(Notebook()->GetTabSet()->GetVisible());
    ASSERT_FALSE(Outline()->GetComplete());
    TTreeNodes* items = Outline()->GetItems();
    TTreeNode* more = nullptr;
    // Follows the top-level siblings to the end. The last one must be the node asking for more,
    // with an empty node just before it.
    for (TTreeNode* node = items->GetFirstNode(); node; node = node->getNextSibling())
        more = node;
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->GetText(), QStringLiteral("...mais..."));
    EXPECT_TRUE(more->getPrevSibling()->GetText().isEmpty());
    const TRect rect = more->DisplayRect(true);
    UiTest::Click(Outline(), {rect.Left + 5, (rect.Top + rect.Bottom) / 2});
    // The click may return before page 2 is made, so the page is awaited. Checking it once more
    // gives a readable failure if the wait runs out.
    UiTest::WaitUntil([&] { return Viewer()->GetAbsolutePageNo() == 2 && !Viewer()->GetBusy(); });
    EXPECT_EQ(Viewer()->GetAbsolutePageNo(), 2);
    // Hiding the outline through the pane's own menu empties the left side.
    Notebook()->GetPopupMenu()->GetItems()->GetItem(0)->Click();
    UiTest::ProcessEvents();
    EXPECT_FALSE(Preview()->GetOutlineVisible());
    EXPECT_FALSE(Preview()->GetAccessoryToolbar()->GetVisible());
    EXPECT_EQ(Viewer()->GetPopupMenu(), static_cast<TPopupMenu*>(Notebook()->GetPopupMenu())) << "single pages: the pane's menu";
}

// The strip is cut into one picture per thumbnail, the PDF is rendered to one picture per page,
// and each cell must differ least from the page of its own number. Only the ranking counts, so the
// two renderings need not agree pixel for pixel.
TEST_F(ppOutlinePreviewTest, EachThumbnailResemblesItsOwnPageMoreThanAnyOther)
{
    Plain = std::make_unique<PreviewFixture>(PreviewFixture::RowsPerPage() * 5);
    PreviewFixture& report = *Plain;
    TppReport* rpt = report.Report;
    // A large page number on every page, so that pages differ at a glance.
    auto* header = dynamic_cast<TppBand*>(rpt->AddBand(btHeader));
    // The header takes 100 mm from each page and leaves room for fewer rows, so a report filled
    // for five pages may grow. That is why the page count is checked as at least five.
    header->SetmmHeight(100000);
    auto* number = new TppSystemVariable(report.Tables.Form());
    number->SetBand(header);
    number->mmSetBounds(20000, 0, 150000, 95000);
    number->GetFont()->SetName(QStringLiteral("Arial"));
    number->GetFont()->SetSize(250);
    number->SetVarType(vtPageNo);
    rpt->GetThumbnailSettings()->SetEnabled(true);
    rpt->GetThumbnailSettings()->SetVisible(true);
    rpt->GetOutlineSettings()->SetEnabled(false);
    Open(rpt);
    TppThumbnailViewer* strip = Notebook()->GetThumbnailViewer();
    ASSERT_TRUE(strip->GetThumbnailsVisible());
    EXPECT_FALSE(Notebook()->GetTabSet()->GetVisible()) << "only the thumbnails";
    EXPECT_EQ(Notebook()->GetActivePage(), Notebook()->GetThumbnailPage());
    const int32_t pageCount = strip->GetThumbnailCollection()->GetCount();
    ASSERT_GE(pageCount, 5);
    UiTest::SaveScreenshot(Form, QStringLiteral("thumbnail-preview"));

    // The whole strip and the cells' places in it.
    const QString bmp = TestOutput::FilePath(QStringLiteral("thumbs.bmp"));
    const QString png = TestOutput::FilePath(QStringLiteral("thumbs.png"));
    TBitmap whole;
    whole.SetPixelFormat(pf32bit);
    // The bitmap takes the size of the paint box and not of the visible part, so thumbnails
    // scrolled out of view are in it too.
    whole.SetSize(strip->GetPaintBox()->GetWidth(), strip->GetPaintBox()->GetHeight());
    strip->CopyStrip({0, 0, whole.GetWidth(), whole.GetHeight()}, *whole.GetCanvas(), {0, 0});
    whole.SaveToFile(bmp);
    struct TCell {
        int32_t Left, Top, Width, Height;
    };
    // The places are kept as plain numbers because the cells are cut after the preview is closed.
    std::vector<TCell> cells;
    QFile tsv(TestOutput::FilePath(QStringLiteral("thumbs.tsv")));
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (int32_t n = 1; n <= pageCount; ++n) {
        TppThumbnailInfo* info = strip->GetThumbnailCollection()->GetThumbs(n);
        ASSERT_GT(info->GetWidth(), 0);
        cells.push_back({info->GetLeft(), info->GetTop(), info->GetWidth(), info->GetHeight()});
        tsv.write(QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                      .arg(n)
                      .arg(info->GetLeft())
                      .arg(info->GetTop())
                      .arg(info->GetWidth())
                      .arg(info->GetHeight())
                      .toUtf8());
    }
    tsv.close();
    ClosePreview();
    const QString pdf = TestOutput::FilePath(QStringLiteral("pdf"));
    PrintToPdf(rpt, pdf);
    // The first run is a probe and needed work at once, as it makes the PNG from which the cells
    // are cut. pdftoppm is run without arguments only to learn whether it can be started.
    if (!RunTool(QStringLiteral("convert"), {bmp, png}) || !RunTool(QStringLiteral("pdftoppm"), {}))
        GTEST_SKIP() << "ImageMagick or poppler-utils are not installed";
    const QString prefix = TestOutput::FilePath(QStringLiteral("page"));
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"), pdf, prefix});
    // The exclamation mark makes ImageMagick take the size exactly and ignore the aspect ratio: a
    // first cell of 90 by 127 gives "90x127!". Pages and cells are all brought to this size so
    // that they can be laid over each other.
    const QString size = QStringLiteral("%1x%2!").arg(cells[0].Width).arg(cells[0].Height);
    std::vector<QString> pages;
    for (int32_t n = 1; n <= pageCount; ++n) {
        // pdftoppm pads page numbers with zeros to the width of the last one, so names such as
        // page-1.png hold for up to nine pages. With ten it would write page-01.png.
        const QString source = prefix + QStringLiteral("-%1.png").arg(n);
        const QString small = prefix + QStringLiteral("-%1-small.png").arg(n);
        RunTool(QStringLiteral("convert"), {source, QStringLiteral("-resize"), size, small});
        pages.push_back(small);
    }
    for (int32_t n = 1; n <= pageCount; ++n) {
        const TCell& info = cells[size_t(n - 1)];
        const QString cell = prefix + QStringLiteral("-cell-%1.png").arg(n);
        // A cell of 90 by 127 at left 10 and top 140 is cut with "90x127+10+140". Without +repage
        // the piece would keep its old offset and would not lie over the page in the comparison.
        RunTool(QStringLiteral("convert"), {png, QStringLiteral("-crop"),
                                            QStringLiteral("%1x%2+%3+%4")
                                                .arg(info.Width)
                                                .arg(info.Height)
                                                .arg(info.Left)
                                                .arg(info.Top),
                                            QStringLiteral("+repage"), cell});
        // Stays 0 if no comparison yields a number; no page has that number, so the check below
        // fails.
        int32_t best = 0;
        // The measured mean lies between 0 and 1, so the first valid result beats 2.0, which is
        // also the value given to a failed run.
        double bestDifference = 2.0;
        for (int32_t m = 1; m <= pageCount; ++m) {
            // Subtracts the two pictures, turns the result to grey and prints its mean: 0 for
            // equal pictures, and more the less they agree.
            const auto difference = RunTool(
                QStringLiteral("convert"), {cell, pages[size_t(m - 1)], QStringLiteral("-resize"), size,
                                            QStringLiteral("-compose"), QStringLiteral("difference"),
                                            QStringLiteral("-composite"), QStringLiteral("-colorspace"),
                                            QStringLiteral("gray"), QStringLiteral("-format"),
                                            QStringLiteral("%[fx:mean]"), QStringLiteral("info:")});
            bool ok = false;
            const double value = difference ? difference->trimmed().toDouble(&ok) : 2.0;
            if (ok && value < bestDifference) {
                bestDifference = value;
                best = m;
            }
        }
        EXPECT_EQ(best, n) << "cell " << n;
    }
}

// The strip follows the pages: whatever moves them (a jump, the next or
// last page, the scroll bar, a click on another thumbnail), the thumbnail
// of the page in view is framed as selected, alone, and scrolled into the
// strip's view.
TEST_F(ppOutlinePreviewTest, TheThumbnailOfThePageInViewIsSelectedAndKeptInView)
{
    // The rows fill exactly twelve pages, which an assertion confirms before the moves ask for
    // pages by number.
    Plain = std::make_unique<PreviewFixture>(PreviewFixture::RowsPerPage() * 12);
    TppReport* rpt = Plain->Report;
    rpt->GetThumbnailSettings()->SetEnabled(true);
    rpt->GetThumbnailSettings()->SetVisible(true);
    rpt->GetOutlineSettings()->SetEnabled(false);
    rpt->GetPreviewFormSettings()->SetZoomSetting(zs100Percent);
    Open(rpt);
    TppThumbnailViewer* strip = Notebook()->GetThumbnailViewer();
    ASSERT_TRUE(strip->GetThumbnailsVisible());
    const int32_t pages = strip->GetThumbnailCollection()->GetCount();
    ASSERT_EQ(pages, 12);
    auto* device = dynamic_cast<TppScrollableScreenDevice*>(Viewer()->GetScreenDevice());
    ASSERT_NE(device, nullptr);
    TScrollBar* vertical = Viewer()->GetScrollablePaintBox()->GetVerticalScrollbar();
    // The moves build on each other: each starts where the one before ended, giving pages 1, 9,
    // 10, 12, 1, 6 and 3. An added move must lead to another page than its predecessor, or the
    // check that the pages moved fails.
    const std::vector<std::pair<const char*, std::function<void()>>> moves = {
        {"opened", [] {}},
        {"jump to page 9", [&] { Viewer()->GotoPage(9); }},
        {"next page", [&] { Viewer()->NextPage(); }},
        {"last page", [&] { Viewer()->LastPage(); }},
        {"first page", [&] { Viewer()->FirstPage(); }},
        {"scroll bar to page 6",
         [&] { vertical->SetPosition(device->GetPageGrid()->ScaledRowTop(6) + 10); }},
        {"click on the thumbnail of page 3",
         [&] {
             // The strip is scrolled first because the thumbnail may be out of view, and events
             // run so that the new position is in force before the click. The point is in the
             // paint box's own coordinates, five pixels inside the thumbnail.
             TppThumbnailInfo* info = strip->GetThumbnailCollection()->GetThumbs(3);
             strip->GetVertScrollBar()->SetPosition(info->GetTop());
             UiTest::ProcessEvents();
             UiTest::Click(strip->GetPaintBox(), TPoint(info->GetLeft() + 5, info->GetTop() + 5));
         }},
    };
    // No page has the number 0, so the "opened" entry, which moves nothing, passes on page 1.
    int32_t lastPage = 0;
    for (const auto& [name, move] : moves) {
        SCOPED_TRACE(name);
        move();
        UiTest::ProcessEvents();
        const int32_t pageNo = Viewer()->GetAbsolutePageNo();
        EXPECT_NE(pageNo, lastPage) << "the pages moved";
        lastPage = pageNo;
        ExpectFramedAndInView(*strip, pageNo);
        UiTest::SaveScreenshot(Form, QStringLiteral("thumbnail-selected-%1").arg(pageNo));
    }
}

// A long report, moved through while and after its pages are made: at
// every page the strip frames that page's thumbnail and keeps it in view,
// past the rows a 16-bit coordinate reaches and past the pages made at
// the preview's first request, and on the way back.
TEST_F(ppOutlinePreviewTest, TheThumbnailOfThePageInViewIsFramedAndInViewAtEveryPageOfALongReport)
{
    // This is also the number expected for the last page, so the rows must fill the pages exactly.
    const int32_t pages = 500;
    Plain = std::make_unique<PreviewFixture>(PreviewFixture::RowsPerPage() * pages);
    TppReport* rpt = Plain->Report;
    rpt->GetThumbnailSettings()->SetEnabled(true);
    rpt->GetThumbnailSettings()->SetVisible(true);
    rpt->GetOutlineSettings()->SetEnabled(false);
    Open(rpt, pdContinuous, false);
    TppThumbnailViewer* strip = Notebook()->GetThumbnailViewer();
    ASSERT_TRUE(strip->GetThumbnailsVisible());
    auto* device = dynamic_cast<TppScrollableScreenDevice*>(Viewer()->GetScreenDevice());
    ASSERT_NE(device, nullptr);
    // The move is over and the page in view has its thumbnail.
    const auto settled = [&] {
        // A jump can ask for a page that is not made yet. Before the strip is checked, the viewer
        // must be idle, the page control must have ended its navigation, and the strip must hold
        // at least as many thumbnails as the number of the page in view.
        return UiTest::WaitUntil([&] {
            return !Viewer()->GetBusy() && !device->GetPageControl()->GetNavigating() &&
                   strip->GetThumbnailCollection()->GetCount() >= Viewer()->GetAbsolutePageNo();
        });
    };
    // Pages 1 to 130 in turn, then jumps forward up to 499, back to 90 and on to 122, and finally
    // page 1: 130 + 13 = 143 checks.
    std::vector<int32_t> sample;
    for (int32_t pageNo = 1; pageNo <= 130; ++pageNo)
        sample.push_back(pageNo);
    for (const int32_t pageNo : {160, 200, 243, 244, 300, 400, 499, 90, 100, 120, 121, 122, 1})
        sample.push_back(pageNo);
    for (const int32_t pageNo : sample) {
        SCOPED_TRACE(pageNo);
        Viewer()->GotoPage(pageNo);
        ASSERT_TRUE(settled()) << "the preview shows page " << Viewer()->GetAbsolutePageNo()
                               << ", the strip has " << strip->GetThumbnailCollection()->GetCount();
        // The wait is satisfied by whichever page is in view, so the number is still compared with
        // the one asked for.
        ASSERT_EQ(Viewer()->GetAbsolutePageNo(), pageNo);
        ExpectFramedAndInView(*strip, pageNo);
        if (pageNo == 121 || pageNo == 243)
            UiTest::SaveScreenshot(Form, QStringLiteral("long-strip-%1").arg(pageNo));
    }
    SCOPED_TRACE("the last page button");
    Viewer()->LastPage();
    ASSERT_TRUE(settled()) << "the preview shows page " << Viewer()->GetAbsolutePageNo();
    ASSERT_EQ(Viewer()->GetAbsolutePageNo(), pages);
    ExpectFramedAndInView(*strip, pages);
    UiTest::SaveScreenshot(Form, QStringLiteral("long-strip-last"));
}
