// The print preview window as the producer opens it: the toolbar and its
// items, the cancel button that turns into close, navigation by buttons,
// keys, edits and wheel, the busy window that a close stops, printing
// from the preview to the file printer, the search plug-in's calls, other
// preview classes, languages, and screenshots of a real listing.

#include "report/preview/ppPrvDlg.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/data/DBClient.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "report/export/ExportClasses.h"
#include "report/export/ppSMTPMapi.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPreviewFormSettings.h"
#include "report/foundation/ppPrinterDevice.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppProd.h"
#include "report/foundation/ppResourceManager.h"
#include "report/model/ppDBPipe.h"
#include "report/model/ppMemo.h"
#include "report/model/ppVar.h"
#include "report/model/ppOutlineSettings.h"
#include "report/preview/ppOutlineNotebook.h"
#include "report/preview/ppOutlineViewer.h"
#include "report/preview/ppPageRenderer.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppScrollBox.h"
#include "report/preview/ppScrollableScreenDevice.h"
#include "report/preview/ppTextSearchCustomEngine.h"
#include "report/preview/ppTextSearchPreview.h"
#include "report/preview/ppThreadedPageCache.h"
#include "report/preview/ppThumbnailViewer.h"
#include "report/preview/ppViewr.h"
#include "report/toolbar/ppPopupMenuBase.h"
#include "report/toolbar/ppToolResources.h"
#include "report/toolbar/ppWKDExtItems.h"
#include "report/toolbar/ppToolbarWKV.h"
#include "report/toolbar/ppWKVStatusBars.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/report/preview/PreviewFixture.h"
#include "tests/support/FakeComposer.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

// A test builds a PreviewFixture, turns it into a window with Open, and then acts on that window
// through clicks, keys and handlers. Pages are made on a worker while the test runs on the main
// thread, so results are awaited with UiTest::WaitUntil and not read straight after the act.
struct ppPrvDlgTest : ppPrinterTest {
    UiTest::TUiApp Ui;

    void TearDown() override
    {
        // The search class is registered for the whole process. Tests that put a recording panel
        // there would otherwise leave it to the next test, so the usual one is registered again
        // after each.
        TppPreviewPlugIn::RegisterSearchClass(TppTextSearchPreview::ClassInfo());
        ppPrinterTest::TearDown();
    }

    // A preview shown without a modal loop; generation has begun.
    TppPrintPreview* Open(PreviewFixture& aReport, TppPageDisplayType aDisplay = pdContinuous)
    {
        // Without a modal loop Print returns while the window is still open, which lets the test
        // go on. The settings come before Print, because Print is what creates the form and starts
        // the pages.
        aReport.Report->SetModalPreview(false);
        aReport.Report->SetDeviceType(QStringLiteral("Screen"));
        aReport.Report->GetPreviewFormSettings()->SetPageDisplay(aDisplay);
        aReport.Report->Print();
        // Another form class, or no form, gives null after a recorded failure; the function cannot
        // end the test itself, so callers assert on the result.
        auto* form = dynamic_cast<TppPrintPreview*>(aReport.Report->GetPreviewForm());
        EXPECT_NE(form, nullptr);
        if (form)
            form->SetBounds(40, 40, 900, 700);
        return form;
    }

    // The report's preview, shown, with its run held on a page after the
    // first ones: pages are being made while the test asks. Null, after a
    // failure, where it does not come to that.
    TppPrintPreview* OpenHeldWhileMakingPages(PreviewFixture& aReport, TPageHold& aHold)
    {
        // Armed before the report is opened: the run begins inside Open and could pass page 3
        // before a later arming took effect.
        aHold.ArmAtFirstPassPage(3);
        TppPrintPreview* form = Open(aReport);
        if (!form)
            return nullptr;
        UiTest::ShowForm(form);
        // A run that ends without being held would leave the caller testing a finished preview, so
        // that is told as a failure and answered with null.
        if (!UiTest::WaitUntil([&] { return aHold.Held(); })) {
            ADD_FAILURE() << "the report ended before a page was held";
            return nullptr;
        }
        return form;
    }

    // Null where the window holds a preview of another class; such a test goes through the form's
    // GetPreview.
    static TppPreview* Preview(TppPrintPreview* aForm) { return dynamic_cast<TppPreview*>(aForm->GetPreview()); }
    static TppViewer* Viewer(TppPrintPreview* aForm) { return aForm->GetPreview()->GetViewer(); }

    static bool WaitGenerated(TppPrintPreview* aForm)
    {
        // Both conditions count: the last page may be made while the viewer is still busy taking
        // it in. False once the patience runs out, so callers assert it.
        return UiTest::WaitUntil(
            [&] {
                auto* device = dynamic_cast<TppScrollableScreenDevice*>(Viewer(aForm)->GetScreenDevice());
                return device->LastPageGenerated() && !Viewer(aForm)->GetBusy();
            });
    }

    // A real click on the item where the toolbar shows it.
    static void ClickItem(TppPrintPreview* aForm, TppWKCustomItem* aItem)
    {
        TppToolbar* toolbar = aForm->GetToolbar();
        // Positions are brought up to date before they are read, since a caption that has just
        // changed, such as Cancelar to Fechar, may have moved the items.
        toolbar->GetView()->ValidatePositions();
        const TRect bounds = toolbar->GetView()->Find(aItem)->GetBoundsRect();
        const TPoint middle((bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2);
        UiTest::MouseMove(toolbar, middle);
        // The press enters the toolbar's own loop, which the release ends.
        UiTest::TLoopScript script({[&] { UiTest::MouseUp(toolbar, middle); }});
        // Returns only when the toolbar's loop has ended, which is why the script with the release
        // is set up first; a release written after this line would never be reached.
        UiTest::MouseDown(toolbar, middle);
        // Lets anything the click has posted run before the caller looks at the result.
        UiTest::ProcessEvents();
    }

    // Escape where the preview keeps the keyboard, whatever a loaded
    // machine's focus did meanwhile.
    static void PressEscape(TppPrintPreview* aForm)
    {
        Preview(aForm)->GetKeyCatcher()->SetFocus();
        UiTest::Key(Qt::Key_Escape);
    }
    static void PressCtrl(TppPrintPreview* aForm, Qt::Key aKey)
    {
        // The focus is set for each key, as a click on the toolbar or in the strip may have taken
        // it from the pages.
        Preview(aForm)->GetKeyCatcher()->SetFocus();
        UiTest::Key(aKey, Qt::ControlModifier);
    }
    // Goes through the native window, as the system's close box does, so the form's own close
    // handling decides whether the window closes or only the run ends.
    static void ClickCloseBox(TppPrintPreview* aForm) { aForm->Widget()->windowHandle()->close(); }
    // One item serves as cancel and as close; which of the two a click does depends on whether a
    // run is going on.
    static void ClickLastButton(TppPrintPreview* aForm) { ClickItem(aForm, aForm->GetCancelButton()); }

    static QString PageStatus(TppPrintPreview* aForm)
    {
        TppWKVStatusPanels* panels = Preview(aForm)->GetStatusBarWkv()->GetPanels();
        // Without panels the answer is an empty text, which fails the comparison in
        // ExpectPageInView instead of reaching for an item that is not there.
        return panels->GetCount() > 0 ? panels->GetItems(0)->GetText() : QString();
    }

    // The page box names the page in view, and the status bar a page.
    static void ExpectPageInView(TppPrintPreview* aForm)
    {
        // The viewer's number is the measure: the box has to equal it exactly, while the status
        // bar only has to name some page other than 0.
        const int32_t pageNo = Viewer(aForm)->GetAbsolutePageNo();
        EXPECT_GT(pageNo, 0);
        EXPECT_EQ(aForm->GetPageNoEdit()->GetText(), QString::number(pageNo));
        EXPECT_TRUE(PageStatus(aForm).startsWith(QStringLiteral("Página ")) &&
                    !PageStatus(aForm).startsWith(QStringLiteral("Página 0")))
            << PageStatus(aForm).toStdString() << " on page " << pageNo;
    }

    // The page is on screen, and the page box names the page in view.
    static bool ShowsPage(TppPrintPreview* aForm, int32_t aPageNo)
    {
        auto* device = dynamic_cast<TppScrollableScreenDevice*>(Viewer(aForm)->GetScreenDevice());
        // The two conditions may speak of different pages. In a two-up display page 4 can be on
        // screen beside page 3 while the viewer counts 3 as the page in view and the box says "3".
        return device->GetPageRenderer()->GetCurrentScreenInfo().Shows(aPageNo) &&
               aForm->GetPageNoEdit()->GetText() == QString::number(Viewer(aForm)->GetAbsolutePageNo());
    }

    static void Accept(TppWKVEditItem* aEdit, const QString& aTyped)
    {
        // The text goes to the handler as a variable that it may rewrite, and what comes back is
        // put into the box. Typed "-5", for example, ends as "1" there.
        QString text = aTyped;
        bool accept = true;
        aEdit->OnAcceptText(aEdit, text, accept);
        aEdit->SetText(text);
    }
};

} // namespace

TEST_F(ppPrvDlgTest, TheWindowIsThePreviewFormOfThePrintRoadWithTheDefaultPreview)
{
    // Printing asks for the form registered for the previewer base class, so the window needs no
    // mention by name where a report is printed.
    EXPECT_EQ(FindFormClass(TppCustomPreviewer::ClassInfo()), TppPrintPreview::ClassInfo());
    EXPECT_EQ(TppPreviewPlugIn::GetPreviewClass(), TppPreview::ClassInfo());
    EXPECT_TRUE(TppPreviewPlugIn::UsingDefaultPreviewClass());
    // Created without an owner, the panel belongs to the test, and the unique_ptr frees it.
    std::unique_ptr<TppCustomSearchPreview> search(TppPreviewPlugIn::CreateSearchPlugin(nullptr));
    EXPECT_NE(dynamic_cast<TppTextSearchPreview*>(search.get()), nullptr);
    // Each preview puts the zoom tool's cursors into the screen's table.
    delete new TppPrintPreview(&Ui.App());
    // Asked after the form is deleted: the cursors stay in the screen's table and do not go with
    // the preview that put them there.
    EXPECT_TRUE(Screen()->HasCursor(crppZoomIn));
    EXPECT_TRUE(Screen()->HasCursor(crppZoomOut));
}

TEST_F(ppPrvDlgTest, TheToolbarHoldsItsItemsInOrderWithTheirActionsGroupsAndGlyphs)
{
    // No report is attached, so the toolbar is seen as it is built, before any run has enabled or
    // relabelled an item.
    auto* form = new TppPrintPreview(&Ui.App());
    // A null Glyph marks the two edits and the cancel button: the loop then skips image and tag,
    // so the Action in those rows is not compared.
    struct TRow {
        TppWKCustomItem* Item;
        const char* Glyph;
        TppPreviewActionType Action;
        int32_t Group;
    };
    const std::vector<TRow> rows = {
        {form->GetPrintButton(), "PPPRINT", paPrint, 0},
        {form->GetEmailButton(), "PPEMAIL", paEmail, 0},
        {form->GetAutoSearchButton(), "PPAUTOSEARCH", paAutoSearch, 0},
        {form->GetTextSearchButton(), "PPTEXTSEARCH", paTextSearch, 2},
        {form->GetWholePageButton(), "PPZOOMWHOLEPAGE", paWholePage, 1},
        {form->GetPageWidthButton(), "PPZOOMPAGEWIDTH", paPageWidth, 1},
        {form->GetPercent100Button(), "PPZOOM100PERCENT", pa100Percent, 1},
        {form->GetZoomPercentageEdit(), nullptr, paPrint, 0},
        {form->GetFirstButton(), "PPFIRSTPAGE", paFirst, 0},
        {form->GetPriorButton(), "PPPRIORPAGE", paPrior, 0},
        {form->GetPageNoEdit(), nullptr, paPrint, 0},
        {form->GetNextButton(), "PPNEXTPAGE", paNext, 0},
        {form->GetLastButton(), "PPLASTPAGE", paLast, 0},
        {form->GetSinglePageButton(), "PPPAGESINGLE", paSingle, 3},
        {form->GetContinuousButton(), "PPPAGECONTINUOUS", paContinuous, 3},
        {form->GetTwoUpButton(), "PPPAGETWOUP", paTwoUp, 3},
        {form->GetContinuousTwoUpButton(), "PPPAGECONTINUOUSTWOUP", paContinuousTwoUp, 3},
        {form->GetCancelButton(), nullptr, paCancel, 0},
    };
    // Between the groups, two 16-pixel gaps.
    TppWKCustomItem* toolbarItems = form->GetToolbar()->GetItems();
    std::vector<TppWKCustomItem*> commands;
    int32_t gaps = 0;
    for (int32_t i = 0; i < toolbarItems->GetCount(); ++i) {
        TppWKCustomItem* item = toolbarItems->GetItem(i);
        // A gap is an item that is disabled and has neither image nor caption. The cancel button
        // is disabled here as well, and it is its caption that keeps it out of the count.
        const bool gap = !item->GetEnabled() && item->GetImageIndex() < 0 && item->GetCaption().isEmpty();
        gaps += gap;
        if (!gap)
            commands.push_back(item);
    }
    // Two gap items at each of five places make ten.
    EXPECT_EQ(gaps, 2 * 5);
    // The sizes have to agree before the loop, which uses one index for both lists.
    ASSERT_EQ(commands.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const TRow& row = rows[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(commands[i], row.Item);
        if (row.Glyph) {
            EXPECT_EQ(row.Item->GetImageIndex(), GetToolImageList()->IndexOfTool(QString::fromLatin1(row.Glyph)));
            // The tag carries the action, so a glyph button that was given another button's tag
            // would show here.
            EXPECT_EQ(row.Item->GetTag(), row.Action);
        }
        EXPECT_EQ(row.Item->GetGroupIndex(), row.Group);
        // A group number goes with checking: the zoom buttons share group 1, the layouts group 3,
        // and text search has group 2 to itself. Items of group 0 are plain push buttons.
        EXPECT_EQ(row.Item->GetAutoCheck(), row.Group != 0);
    }
    EXPECT_TRUE(form->GetWholePageButton()->GetChecked());
    EXPECT_TRUE(form->GetSinglePageButton()->GetChecked());
    // There is no run to cancel yet, so the button is grey until a report is opened.
    EXPECT_FALSE(form->GetCancelButton()->GetEnabled());
    EXPECT_TRUE(form->GetZoomPercentageEdit()->GetExtendedAccept());
    EXPECT_EQ(form->GetPageNoEdit()->GetEditWidth(), 37);
    EXPECT_EQ(form->GetPrintButton()->GetHint(), QStringLiteral("Imprimir"));
    EXPECT_EQ(form->GetContinuousTwoUpButton()->GetHint(), QStringLiteral("Página contínua Página dupla"));
    EXPECT_EQ(form->GetCaption(), QStringLiteral("Visualização de Impressão"));
    EXPECT_EQ(form->GetStatusBar()->GetPanels()->GetItems(0)->GetWidth(), 275);
    delete form;
}

TEST_F(ppPrvDlgTest, AfterGenerationTheToolbarFollowsThePageAndTheCancelButtonCloses)
{
    // Rows for exactly five full pages, the count that the status bar and the last button are
    // checked against.
    PreviewFixture report(PreviewFixture::RowsPerPage() * 5);
    TppPrintPreview* form = Open(report);
    ASSERT_NE(form, nullptr);
    UiTest::ShowForm(form);
    ASSERT_TRUE(WaitGenerated(form));
    UiTest::ProcessEvents();
    TppViewer* viewer = Viewer(form);
    EXPECT_EQ(form->GetCancelButton()->GetCaption(), QStringLiteral("Fechar"));
    EXPECT_TRUE(form->GetCancelButton()->GetEnabled());
    EXPECT_EQ(form->GetPageNoEdit()->GetText(), QStringLiteral("1"));
    // The box shows the zoom worked out from the window's size, since the default setting fits the
    // page and stores no percentage of its own.
    EXPECT_EQ(form->GetZoomPercentageEdit()->GetText(), QString::number(viewer->GetCalculatedZoom()) + "%");
    EXPECT_EQ(form->GetStatusBar()->GetPanels()->GetItems(0)->GetText(), QStringLiteral("Página 1 de 5"));
    // On page 1 there is nothing before, so only the forward buttons are enabled; on page 5 it is
    // the other way round.
    EXPECT_FALSE(form->GetPriorButton()->GetEnabled());
    EXPECT_TRUE(form->GetNextButton()->GetEnabled());
    EXPECT_TRUE(form->GetContinuousButton()->GetChecked());

    ClickItem(form, form->GetNextButton());
    EXPECT_EQ(viewer->GetAbsolutePageNo(), 2);
    EXPECT_EQ(form->GetPageNoEdit()->GetText(), QStringLiteral("2"));
    ClickItem(form, form->GetLastButton());
    EXPECT_EQ(viewer->GetAbsolutePageNo(), 5);
    EXPECT_FALSE(form->GetNextButton()->GetEnabled());
    EXPECT_TRUE(form->GetFirstButton()->GetEnabled());
    ClickItem(form, form->GetPercent100Button());
    EXPECT_EQ(viewer->GetZoomSetting(), zs100Percent);
    EXPECT_TRUE(form->GetPercent100Button()->GetChecked());
    // The zoom buttons share a group, so checking one has to release the one checked before.
    EXPECT_FALSE(form->GetWholePageButton()->GetChecked());
    ClickItem(form, form->GetTwoUpButton());
    EXPECT_EQ(viewer->GetPageDisplay(), pdTwoUp);

    // The last button closes the window now: it frees itself.
    ClickItem(form, form->GetCancelButton());
    // The report forgets its form once the window is gone, and that is the sign waited for; form
    // and viewer must not be used after the click.
    EXPECT_TRUE(UiTest::WaitUntil([&] { return report.Report->GetPreviewForm() == nullptr; }));
}

TEST_F(ppPrvDlgTest, WhileGeneratingEachWayOfClosingEndsTheRunAndTheNextClosesTheWindow)
{
    // Escape, the window's close box and the cancel button alike: the run
    // ends at once and the window stays on the pages made; Escape or the
    // close box again closes it (the last button's closing is the toolbar
    // test's), and the report prints again.
    const struct {
        // Stop is used while pages are being made and Close after that, on the same window.
        const char* Way;
        void (*Stop)(TppPrintPreview*);
        void (*Close)(TppPrintPreview*);
    } ways[] = {
        {"Escape", PressEscape, PressEscape},
        {"the close box", ClickCloseBox, ClickCloseBox},
        {"the cancel button", ClickLastButton, PressEscape},
    };
    // Pages enough that the worker cannot finish them before the close
    // arrives, however a loaded machine shares its time between the two.
    PreviewFixture report(PreviewFixture::RowsPerPage() * 2000);
    // One report serves all three rounds, so each later Open also shows that a cancelled run does
    // not keep the report from printing again.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        TppPrintPreview* form = Open(report);
        ASSERT_NE(form, nullptr) << "the report did not print again";
        UiTest::ShowForm(form);
        TppViewer* viewer = Viewer(form);
        // If the run were over, the act meant to stop it would close the window instead and the
        // rest of the round would speak of a freed form.
        ASSERT_TRUE(viewer->GetBusy()) << "the report is too small to be still generating";
        EXPECT_TRUE(UiTest::WaitUntil([&] { return form->GetCancelButton()->GetCaption() == QStringLiteral("Cancelar"); }));
        EXPECT_FALSE(form->GetPageNoEdit()->GetEnabled());
        EXPECT_FALSE(form->GetPrintButton()->GetEnabled()) << "a print asked now would be dropped";

        way.Stop(form);
        UiTest::ProcessEvents();
        // Fatal, because the lines below use the form, which must have outlived the first close.
        ASSERT_EQ(report.Report->GetPreviewForm(), form);
        EXPECT_TRUE(form->GetVisible() && form->Widget()->isVisible());
        EXPECT_FALSE(viewer->GetBusy());
        // Counted from the cancel on: pages that arrived before it changed
        // the page as they should, however quickly the report generates.
        int32_t pageChanges = 0;
        form->GetPreview()->OnPageChange = [&](TObject*) { ++pageChanges; };
        EXPECT_TRUE(TppCustomPreview::Cancelled());
        auto* device = dynamic_cast<TppScrollableScreenDevice*>(viewer->GetScreenDevice());
        // Cancelled early, the run may have made no page at all. The button has to follow the
        // count and not a fixed expectation.
        EXPECT_EQ(form->GetPrintButton()->GetEnabled(), device->PagesGenerated() > 0)
            << "the pages made are printed as any others";
        // The pages made are still browsed: next goes where Ctrl+Page Down goes.
        EXPECT_EQ(form->GetNextButton()->GetEnabled(), viewer->GetAbsolutePageNo() < device->PagesGenerated());
        EXPECT_EQ(form->GetCancelButton()->GetCaption(), QStringLiteral("Fechar"));
        // The view may move to page 2, but the event stays silent.
        viewer->GotoPage(2);
        EXPECT_EQ(pageChanges, 0) << "a cancelled preview tells no page change";

        way.Close(form);
        EXPECT_TRUE(UiTest::WaitUntil([&] { return report.Report->GetPreviewForm() == nullptr; }));
    }
}

TEST_F(ppPrvDlgTest, ACancelIsFinalAndFecharEscapeAndTheCloseBoxThenEachCloseTheWindow)
{
    // A page on its way when the cancel comes, then a jump far ahead, the
    // last page asked by button and by Ctrl+End, and a scroll to the end of
    // what was made: the cancelled preview makes nothing more, its last
    // button stays "Fechar", and each way of closing closes the window.
    const struct {
        const char* Way;
        void (*Close)(TppPrintPreview*);
    } ways[] = {{"Fechar", ClickLastButton}, {"Escape", PressEscape}, {"the close box", ClickCloseBox}};
    // Report and hold live through all the rounds; the hold is declared second and so goes first,
    // while the report it is attached to still exists.
    PreviewFixture report(PreviewFixture::RowsPerPage() * 2000);
    TPageHold hold(report.Report);
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        TppPrintPreview* form = OpenHeldWhileMakingPages(report, hold);
        ASSERT_NE(form, nullptr);
        TppViewer* viewer = Viewer(form);
        auto* device = dynamic_cast<TppScrollableScreenDevice*>(viewer->GetScreenDevice());
        // The button has to read "Cancelar" before it is clicked, so that the click is known to
        // cancel the run.
        ASSERT_TRUE(
            UiTest::WaitUntil([&] { return form->GetCancelButton()->GetCaption() == QStringLiteral("Cancelar"); }));

        // The cancel comes while the worker is held, and only then is the page let go: it arrives
        // at a run that is already over. Released first, the worker could make further pages and
        // the count below would mean nothing.
        ClickLastButton(form);
        hold.Release();
        // Final from here on; everything asked below has to leave it unchanged.
        const int32_t made = device->PagesGenerated();
        // A page far past those made, which a live run would have to generate to get there.
        viewer->GotoPage(made + 500);
        ClickItem(form, form->GetLastButton());
        Preview(form)->GetKeyCatcher()->SetFocus();
        UiTest::Key(Qt::Key_End, Qt::ControlModifier);
        // From the top, a scroll to the end of what was made moves the view
        // and asks for nothing.
        viewer->FirstPage();
        UiTest::ProcessEvents();
        TScrollBar* bar = viewer->GetScrollablePaintBox()->GetVerticalScrollbar();
        const int32_t top = bar->GetPosition();
        // A negative amount scrolls down. The size only has to exceed the sheet, so that the view
        // ends at its foot.
        viewer->VerticalScroll(-1000000);
        UiTest::ProcessEvents();
        // Shows that the scroll did something. If the view had stayed put, the unchanged page
        // count would prove nothing.
        EXPECT_GT(bar->GetPosition(), top) << "the scroll did not move";
        EXPECT_FALSE(viewer->GetBusy());
        EXPECT_EQ(device->PagesGenerated(), made) << "the cancelled page or a new request arrived";
        EXPECT_EQ(form->GetCancelButton()->GetCaption(), QStringLiteral("Fechar"));
        ASSERT_EQ(report.Report->GetPreviewForm(), form);

        way.Close(form);
        EXPECT_TRUE(UiTest::WaitUntil([&] { return report.Report->GetPreviewForm() == nullptr; }));
        // With the window still open another round would open the same report again, so the test
        // ends here after the failure.
        if (report.Report->GetPreviewForm())
            return;
    }
}

TEST_F(ppPrvDlgTest, AfterACancelThePageBoxFollowsThePageInViewAndOneEscapeCloses)
{
    // Cancelled while its pages generate on the worker, and while the print
    // job that precedes them still runs on the main thread: the run is over
    // either way, the page box names the page the user moves to, and a
    // single Escape closes the window.
    const struct {
        const char* When;
        bool DuringTheJob;
    } whens[] = {{"while the worker generates", false}, {"during the print job", true}};
    PreviewFixture report(PreviewFixture::RowsPerPage() * 2000);
    for (const auto& when : whens) {
        SCOPED_TRACE(when.When);
        // The job runs as the window opens: the cancel comes with its first
        // status, as a click its repaint lets through would.
        bool cancelled = false;
        // The print job runs inside Open, before the test gets the form back. The status handler
        // therefore has to be attached while the form is being created.
        report.Report->OnPreviewFormCreate = [&](TObject*) {
            auto* created = dynamic_cast<TppPrintPreview*>(report.Report->GetPreviewForm());
            if (!when.DuringTheJob || !created)
                return;
            Viewer(created)->OnStatusChange = [&cancelled, created](TObject*) {
                // Only a status told while the device is busy belongs to the job, and only the
                // first one counts.
                if (cancelled || !Viewer(created)->GetScreenDevice()->GetBusy())
                    return;
                // Set before the action, because the cancel changes the status itself and would
                // otherwise come back into this handler and cancel again.
                cancelled = true;
                Preview(created)->PerformPreviewAction(paCancel);
            };
        };
        TppPrintPreview* form = Open(report);
        ASSERT_NE(form, nullptr);
        TppViewer* viewer = Viewer(form);
        auto* device = dynamic_cast<TppScrollableScreenDevice*>(viewer->GetScreenDevice());
        UiTest::ShowForm(form);
        if (when.DuringTheJob) {
            // The cancel has been made and the job has wound down; before that the checks below
            // would look at a run still ending.
            ASSERT_TRUE(UiTest::WaitUntil([&] { return cancelled && !device->GetBusy(); }));
        } else {
            // More than three pages, so that the jump to page 3 after the cancel lands on a page
            // already made.
            ASSERT_TRUE(UiTest::WaitUntil([&] { return device->PagesGenerated() > 3; }));
            ASSERT_TRUE(viewer->GetBusy()) << "the report is too small to be still generating";
            ClickLastButton(form);
            viewer->GotoPage(3);
            UiTest::ProcessEvents();
            // Only this round asks for a page in view: the cancel during the job may come before
            // there is any page.
            ExpectPageInView(form);
        }
        // An idle viewer alone would not tell a run that is over from one that has yet to begin;
        // the cache's own mark does.
        EXPECT_TRUE(device->GetPageCache()->GetCancelled()) << "the cancelled run may still start";
        EXPECT_FALSE(viewer->GetBusy());
        EXPECT_EQ(form->GetCancelButton()->GetCaption(), QStringLiteral("Fechar"));

        PressEscape(form);
        EXPECT_TRUE(UiTest::WaitUntil([&] { return report.Report->GetPreviewForm() == nullptr; }));
        if (report.Report->GetPreviewForm())
            return;
    }
}

TEST_F(ppPrvDlgTest, AFailedRunEndsAsACancelOnEveryRoadInBothLayouts)
{
    // The report breaks on page 5 (the single page, which jumps, on the last
    // page it goes to: the pages before stay within its reach). The failure
    // is told once; the page in view keeps its number in the page box and
    // the status bar; no road that a cancelled run blocks (scroll, Ctrl+End,
    // the last page, a jump, a search) runs the failing page again; the
    // pages made stay browsable; and one Escape closes the window.
    for (const bool singlePage : {false, true}) {
        SCOPED_TRACE(singlePage ? "single page" : "continuous");
        PreviewFixture report(PreviewFixture::RowsPerPage() * 40);
        // Of 40 pages the single-page round fails on the last, so pages 1 to 3 can be shown first.
        // The continuous one fails on page 5, which the preview reaches by itself.
        report.FailAtPage(singlePage ? 40 : 5, singlePage);
        report.Report->GetTextSearchSettings()->SetEnabled(true);
        report.Report->GetPreviewFormSettings()->SetSinglePageOnly(singlePage);
        QStringList raised;
        // Failures are gathered and not shown, so that the number of times the user would be told
        // can be checked at the end.
        Ui.App().OnException = [&](TObject*, const Exception& aError) { raised << aError.Message(); };
        TppPrintPreview* form = Open(report);
        ASSERT_NE(form, nullptr);
        UiTest::ShowForm(form);
        TppViewer* viewer = Viewer(form);
        TppCustomScreenDevice* device = viewer->GetScreenDevice();
        // A page is in view and nothing is under way. In the single-page round no failure has come
        // yet, as page 40 has not been asked for.
        ASSERT_TRUE(UiTest::WaitUntil([&] { return viewer->GetAbsolutePageNo() > 0 && !viewer->GetBusy(); }));
        // A single page, having shown pages 1 to 3, meets the failure on its
        // way to the last page.
        if (singlePage) {
            viewer->GotoPage(3);
            ASSERT_EQ(viewer->GetAbsolutePageNo(), 3);
            Preview(form)->GetKeyCatcher()->SetFocus();
            UiTest::Key(Qt::Key_End, Qt::ControlModifier);
        }
        // The message and the end of the work are both awaited, since one may be seen before the
        // other.
        ASSERT_TRUE(UiTest::WaitUntil([&] { return !raised.isEmpty() && !viewer->GetBusy(); }));
        ExpectPageInView(form);
        // The count at the failure, against which every road below is measured.
        const int32_t made = device->PagesGenerated();

        const struct {
            const char* Road;
            std::function<void()> Take;
        } roads[] = {
            {"scroll down", [&] { viewer->VerticalScroll(-1000000); }},
            {"Ctrl+End",
             [&] {
                 Preview(form)->GetKeyCatcher()->SetFocus();
                 UiTest::Key(Qt::Key_End, Qt::ControlModifier);
             }},
            {"the last page", [&] { Preview(form)->PerformPreviewAction(paLast); }},
            {"a jump", [&] { Preview(form)->GotoPage(500); }},
            {"a search",
             [&] {
                 auto* search = dynamic_cast<TppTextSearchPreview*>(Preview(form)->GetSearchPreview());
                 // Inside the lambda a failed assertion leaves only the lambda; the loop over the
                 // roads goes on with its checks.
                 ASSERT_NE(search, nullptr);
                 // Rows are named by their number, and this one lies far beyond the pages made, so
                 // the search has a reason to ask for more.
                 search->GetSearchEdit()->SetText(QStringLiteral("Item 99999"));
                 search->PerformSearchAction(saSearch);
             }},
        };
        for (const auto& road : roads) {
            SCOPED_TRACE(road.Road);
            road.Take();
            UiTest::ProcessEvents();
            EXPECT_TRUE(UiTest::WaitUntil([&] { return !viewer->GetBusy(); }));
            // A road that ran the report again would add pages here or add a second message to the
            // list checked below.
            EXPECT_EQ(device->PagesGenerated(), made);
            ExpectPageInView(form);
        }
        // Going back among the pages made still works, so the end of the run has not locked the
        // view in place.
        viewer->GotoPage(2);
        EXPECT_TRUE(UiTest::WaitUntil([&] { return viewer->GetAbsolutePageNo() == 2 && !viewer->GetBusy(); }));
        ExpectPageInView(form);
        // Exactly one message after five roads: none of them has met the failing page again.
        EXPECT_EQ(raised, QStringList{PreviewFixture::FailureMessage()});
        // The handler refers to the local list, so it is taken away before the list goes out of
        // scope.
        Ui.App().OnException = nullptr;

        PressEscape(form);
        EXPECT_TRUE(UiTest::WaitUntil([&] { return report.Report->GetPreviewForm() == nullptr; }));
        if (report.Report->GetPreviewForm())
            return;
    }
}

TEST_F(ppPrvDlgTest, AfterARunEndsOnItsWayEveryRoadReachesEveryPageMade)
{
    // The run ends (the report fails on page 12, or the user cancels) while
    // the worker is held on a page of its first request and the preview
    // waits for something: nothing, a jump, the last page, a search or a
    // thumbnail's page. Afterwards, in both continuous layouts, the keys,
    // the buttons (enabled exactly where they move), the page box, the
    // outline and the thumbnails reach every page made.
    const struct {
        // Ask puts the preview into the state named by Waiting while the worker is still held, so
        // the run ends with that wish open.
        const char* Waiting;
        std::function<void(TppPrintPreview*)> Ask;
    } waits[] = {
        {"nothing", [](TppPrintPreview*) {}},
        {"a jump", [](TppPrintPreview* aForm) { Preview(aForm)->GotoPage(13); }},
        {"the last page", [](TppPrintPreview* aForm) { PressCtrl(aForm, Qt::Key_End); }},
        {"a search",
         [](TppPrintPreview* aForm) {
             auto* search = dynamic_cast<TppTextSearchPreview*>(Preview(aForm)->GetSearchPreview());
             ASSERT_NE(search, nullptr);
             search->GetSearchEdit()->SetText(QStringLiteral("Item 99999"));
             search->PerformSearchAction(saSearch);
         }},
        {"a thumbnail's page",
         [](TppPrintPreview* aForm) {
             TppThumbnailViewer* strip = Preview(aForm)->GetOutlineNotebook()->GetThumbnailViewer();
             Viewer(aForm)->GotoPage(strip->GetThumbnailCollection()->GetCount());
         }},
    };
    // Two layouts, failing or cancelled, and five things to wait for make twenty rounds, each with
    // its own report and window.
    for (const TppPageDisplayType display : {pdContinuous, pdContinuousTwoUp})
        for (const bool fails : {true, false})
            for (const auto& wait : waits) {
                SCOPED_TRACE(std::string(display == pdContinuous ? "continuous, " : "two up, ") +
                             (fails ? "failing, waiting for " : "cancelled, waiting for ") + wait.Waiting);
                // Fourteen pages leave room behind the failing page 12, so the jump to page 13
                // asks for a page that a failing run does not reach.
                PreviewFixture report(PreviewFixture::RowsPerPage() * 14);
                report.Report->GetTextSearchSettings()->SetEnabled(true);
                report.Report->GetThumbnailSettings()->SetEnabled(true);
                report.Report->GetThumbnailSettings()->SetVisible(true);
                report.Report->GetOutlineSettings()->SetEnabled(true);
                report.Report->GetOutlineSettings()->SetVisible(true);
                // Gives the outline a node for each page, which is what the outline's road looks
                // for further down.
                report.Report->GetOutlineSettings()->SetCreatePageNodes(true);
                TPageHold hold(report.Report);
                // Set after the hold was created, so the handler kept in "held" is the one the
                // hold installed. Replacing it without keeping it would leave the worker unheld
                // and the wait for Held would run out.
                if (fails)
                    report.Report->OnEndPage = [held = report.Report->OnEndPage,
                                                engine = report.Report->GetEngine()](TObject* aSender) {
                        held(aSender);
                        // The first pass counts the pages and has to come through; only the final
                        // one fails. From page 12 on each page throws, so a run that tried to go
                        // on would fail as well.
                        if (engine->GetFirstPassCompleted() && engine->GetAbsolutePageNo() >= 12)
                            throw Exception(PreviewFixture::FailureMessage());
                    };
                QStringList raised;
                Ui.App().OnException = [&](TObject*, const Exception& aError) { raised << aError.Message(); };
                // Pages enough to move among once the run has ended: the
                // first pass's first five, whatever the machine's load.
                hold.ArmAtFirstPassPage(6);
                TppPrintPreview* form = Open(report, display);
                ASSERT_NE(form, nullptr);
                UiTest::ShowForm(form);
                TppViewer* viewer = Viewer(form);
                auto* device = dynamic_cast<TppScrollableScreenDevice*>(viewer->GetScreenDevice());
                ASSERT_TRUE(UiTest::WaitUntil([&] { return hold.Held(); })) << "the report ended before a page was held";
                // The pages made before the hold are taken in first, so the wish that follows is
                // asked of a preview that already shows something.
                UiTest::ProcessEvents();
                // The wish comes before the cancel or the release, so that it is pending when the
                // run ends.
                wait.Ask(form);
                if (!fails) {
                    // A failing round needs no cancel: once released, the worker runs into page 12
                    // by itself.
                    ASSERT_TRUE(UiTest::WaitUntil(
                        [&] { return form->GetCancelButton()->GetCaption() == QStringLiteral("Cancelar"); }));
                    ClickLastButton(form);
                }
                hold.Release();
                // Viewer and page cache are watched separately, as the cache may still be winding
                // down when the viewer is no longer waiting.
                ASSERT_TRUE(UiTest::WaitUntil([&] { return !viewer->GetBusy() && !device->GetPageCacheBusy(); }));
                ASSERT_TRUE(UiTest::WaitUntil([&] { return !fails || !raised.isEmpty(); }));
                UiTest::ProcessEvents();
                // One message for a failure and none for a cancel, whatever the preview was
                // waiting for.
                EXPECT_EQ(raised, fails ? QStringList{PreviewFixture::FailureMessage()} : QStringList());
                const int32_t made = device->PagesGenerated();
                // The roads go to page 2, to made - 1 and to made - step. With at least three
                // pages all of these exist, even two up, where 3 - 2 = 1.
                ASSERT_GT(made, 2);
                // Two up, the next and prior buttons move by a whole row, which is two pages.
                const int32_t step = display == pdContinuous ? 1 : 2;

                TppThumbnailViewer* strip = Preview(form)->GetOutlineNotebook()->GetThumbnailViewer();
                TppOutlineViewer* outline = Preview(form)->GetOutlineViewer();
                // The outline's node of page 2 and the strip's last thumbnail.
                // A run cancelled while its first pass still counted the pages
                // gave neither any page yet: those roads then stay where they are.
                TTreeNode* outlineNode = nullptr;
                for (int32_t i = 0; i < outline->GetItems()->GetCount(); ++i)
                    if (TppOutlineViewer::PageOf(outline->GetItems()->GetItem(i)) == 2)
                        outlineNode = outline->GetItems()->GetItem(i);
                const int32_t thumbnailPage = strip->GetThumbnailCollection()->GetCount();
                // The order matters, for each road starts where the one before it ended: Page Down
                // leaves from page 1 after Ctrl+Home, and the prior button from the last page. A
                // road that has nothing to click expects the page left by its predecessor.
                const struct {
                    const char* Road;
                    std::function<void()> Take;
                    int32_t PageNo;
                } roads[] = {
                    {"Ctrl+End", [&] { PressCtrl(form, Qt::Key_End); }, made},
                    {"Ctrl+Home", [&] { PressCtrl(form, Qt::Key_Home); }, 1},
                    {"Ctrl+Page Down", [&] { PressCtrl(form, Qt::Key_PageDown); }, 1 + step},
                    {"the last button", [&] { ClickItem(form, form->GetLastButton()); }, made},
                    {"the prior button", [&] { ClickItem(form, form->GetPriorButton()); }, made - step},
                    {"the first button", [&] { ClickItem(form, form->GetFirstButton()); }, 1},
                    {"the next button", [&] { ClickItem(form, form->GetNextButton()); }, 1 + step},
                    {"the page box", [&] { Accept(form->GetPageNoEdit(), QString::number(made - 1)); }, made - 1},
                    {"the outline",
                     [&] {
                         if (!outlineNode)
                             return;
                         // Clearing the selection first makes the next line a change even if the
                         // node of page 2 is selected already; without a change there may be
                         // nothing for the outline to follow.
                         outline->SetSelected(nullptr);
                         outline->SetSelected(outlineNode);
                     },
                     outlineNode ? 2 : made - 1},
                    {"a thumbnail",
                     [&] {
                         if (thumbnailPage == 0)
                             return;
                         // The notebook is turned to its thumbnails, as the strip has to be the
                         // page on show to take a click.
                         Preview(form)->GetOutlineNotebook()->SetActivePage(
                             Preview(form)->GetOutlineNotebook()->GetThumbnailPage());
                         UiTest::ProcessEvents();
                         // Thumbnails count from 1, so the collection's count is also the index of
                         // the last one.
                         TppThumbnailInfo* info = strip->GetThumbnailCollection()->GetThumbs(thumbnailPage);
                         strip->GetVertScrollBar()->SetPosition(info->GetTop());
                         UiTest::ProcessEvents();
                         UiTest::Click(strip->GetPaintBox(), TPoint(info->GetLeft() + 5, info->GetTop() + 5));
                     },
                     thumbnailPage > 0 ? thumbnailPage : (outlineNode ? 2 : made - 1)},
                };
                for (const auto& road : roads) {
                    SCOPED_TRACE(road.Road);
                    road.Take();
                    UiTest::ProcessEvents();
                    // Asks whether the page is on screen and not whether it is the page in view,
                    // because two up the wanted page may be the right-hand one.
                    EXPECT_TRUE(ShowsPage(form, road.PageNo))
                        << "on page " << viewer->GetAbsolutePageNo() << " of " << made;
                    const bool first = viewer->GetAbsolutePageNo() == 1;
                    // The last row may hold one page or two. Two up with six pages, page 5 in view
                    // gives 5 + 2 - 1 = 6, the end; page 3 gives 4, so next stays enabled. With
                    // one column this is simply the last page.
                    const bool last = viewer->GetAbsolutePageNo() + step - 1 >= made;
                    EXPECT_EQ(form->GetFirstButton()->GetEnabled(), !first);
                    EXPECT_EQ(form->GetPriorButton()->GetEnabled(), !first);
                    EXPECT_EQ(form->GetNextButton()->GetEnabled(), !last);
                    EXPECT_EQ(form->GetLastButton()->GetEnabled(), !last);
                    EXPECT_TRUE(form->GetPageNoEdit()->GetEnabled());
                }
                // All the roads together have made no further page.
                EXPECT_EQ(device->PagesGenerated(), made);
                Ui.App().OnException = nullptr;
                PressEscape(form);
                ASSERT_TRUE(UiTest::WaitUntil([&] { return report.Report->GetPreviewForm() == nullptr; }));
            }
}

// A run that ends short, cancelled or failed, leaves its pages made in use:
// they are zoomed, laid out, searched and printed as the pages of any run,
// each from its toolbar button, enabled exactly for that. A run cancelled
// before its first page leaves all of those grey.
TEST_F(ppPrvDlgTest, ThePagesOfARunThatEndedShortAreZoomedLaidOutSearchedAndPrinted)
{
    // Fails breaks the run on the worker, BeforeTheFirstPage cancels during the job that precedes
    // the pages, and with neither set the run is cancelled while held.
    const struct {
        const char* How;
        bool Fails;
        bool BeforeTheFirstPage;
    } hows[] = {{"cancelled", false, false}, {"failing", true, false}, {"cancelled before its first page", false, true}};
    for (const auto& how : hows) {
        SCOPED_TRACE(how.How);
        PreviewFixture report(PreviewFixture::RowsPerPage() * 14);
        // Printing goes to the file printer, so the print button can be clicked without a printer
        // or a dialog at hand.
        report.Report->GetPrinterSetup()->SetPrinterName(FilePrinterName());
        report.Report->GetTextSearchSettings()->SetEnabled(true);
        // The cancelled run stops on the first pass's sixth page. The failing
        // one breaks on the final fifth, on the preview's worker only: the
        // print goes whole.
        std::optional<TPageHold> hold;
        if (how.Fails) {
            // The failing round puts its own handler on the report's page end, which is why the
            // hold is optional and not created for it.
            report.Report->OnEndPage = [engine = report.Report->GetEngine()](TObject*) {
                // The preview generates on a worker and the later print on the main thread, so the
                // thread test lets the same report fail in one and succeed in the other.
                if (!TThread::IsMainThread() && engine->GetFirstPassCompleted() && engine->GetAbsolutePageNo() >= 5)
                    throw Exception(PreviewFixture::FailureMessage());
            };
        } else {
            hold.emplace(report.Report);
            hold->ArmAtFirstPassPage(6);
        }
        // Cancelled before its first page: with the first status of the job
        // that precedes them, as a click its repaint lets through would.
        report.Report->OnPreviewFormCreate = [&](TObject*) {
            auto* created = dynamic_cast<TppPrintPreview*>(report.Report->GetPreviewForm());
            if (!how.BeforeTheFirstPage || !created)
                return;
            Viewer(created)->OnStatusChange = [created](TObject*) {
                // Asked at each status: only while the job is busy, and no more once the cancel
                // stands, since cancelling changes the status as well.
                if (!TppCustomPreview::Cancelled() && Viewer(created)->GetScreenDevice()->GetBusy())
                    Preview(created)->PerformPreviewAction(paCancel);
            };
        };
        QStringList raised;
        Ui.App().OnException = [&](TObject*, const Exception& aError) { raised << aError.Message(); };
        TppPrintPreview* form = Open(report);
        ASSERT_NE(form, nullptr);
        UiTest::ShowForm(form);
        TppViewer* viewer = Viewer(form);
        auto* device = dynamic_cast<TppScrollableScreenDevice*>(viewer->GetScreenDevice());
        if (!how.Fails && !how.BeforeTheFirstPage) {
            ASSERT_TRUE(UiTest::WaitUntil([&] { return hold->Held(); })) << "the report ended before a page was held";
            // Only this round cancels by the button; the others are ended by the failure or by the
            // status handler above.
            ASSERT_TRUE(UiTest::WaitUntil(
                [&] { return form->GetCancelButton()->GetCaption() == QStringLiteral("Cancelar"); }));
            ClickLastButton(form);
        }
        if (hold)
            hold->Release();
        ASSERT_TRUE(UiTest::WaitUntil([&] { return !viewer->GetBusy() && !device->GetPageCacheBusy(); }));
        ASSERT_TRUE(UiTest::WaitUntil([&] { return !how.Fails || !raised.isEmpty(); }));
        UiTest::ProcessEvents();
        Ui.App().OnException = nullptr;
        const int32_t made = device->PagesGenerated();
        // Fatal, since all that follows is chosen by whether there are pages: buttons that work,
        // or buttons that stay grey.
        ASSERT_EQ(made > 0, !how.BeforeTheFirstPage) << made << " pages made";
        int32_t printed = 0;
        form->GetPreview()->BeforePrint = [&](TObject*) { ++printed; };
        auto* search = dynamic_cast<TppTextSearchPreview*>(Preview(form)->GetSearchPreview());
        ASSERT_NE(search, nullptr);

        // Done tells when a road has taken effect. For zooms and layouts that means the viewer's
        // state and the checked button together, so one without the other does not pass.
        const struct {
            const char* Road;
            TppWKVItem* Button;
            std::function<bool()> Done;
        } roads[] = {
            {"100 %", form->GetPercent100Button(),
             [&] { return viewer->GetZoomSetting() == zs100Percent && form->GetPercent100Button()->GetChecked(); }},
            {"page width", form->GetPageWidthButton(),
             [&] { return viewer->GetZoomSetting() == zsPageWidth && form->GetPageWidthButton()->GetChecked(); }},
            {"whole page", form->GetWholePageButton(),
             [&] { return viewer->GetZoomSetting() == zsWholePage && form->GetWholePageButton()->GetChecked(); }},
            {"two up", form->GetTwoUpButton(),
             [&] { return viewer->GetPageDisplay() == pdTwoUp && form->GetTwoUpButton()->GetChecked(); }},
            {"continuous", form->GetContinuousButton(),
             [&] { return viewer->GetPageDisplay() == pdContinuous && form->GetContinuousButton()->GetChecked(); }},
            {"search", form->GetTextSearchButton(),
             [&] { return form->GetTextSearchButton()->GetChecked() && form->GetTextSearchToolbar()->GetVisible(); }},
            {"print", form->GetPrintButton(), [&] { return printed == 1; }},
        };
        for (const auto& road : roads) {
            SCOPED_TRACE(road.Road);
            // The same rule for each button: enabled exactly when there are pages, so the round
            // without pages is finished with this one check.
            EXPECT_EQ(road.Button->GetEnabled(), made > 0);
            if (made == 0)
                continue;
            ClickItem(form, road.Button);
            EXPECT_TRUE(UiTest::WaitUntil(road.Done));
            EXPECT_TRUE(road.Button->GetEnabled());
        }
        // Item 3 is the menu's "Imprimir"; it has to agree with the toolbar's print button.
        EXPECT_EQ(Preview(form)->GetPopupMenu()->GetItems()->GetItem(3)->GetEnabled(), made > 0);
        if (made > 0) {
            // An item of the second page is found there, among the pages
            // made, in its code and in its description.
            search->GetSearchEdit()->SetText(QStringLiteral("Item %1").arg(PreviewFixture::RowsPerPage() + 2));
            search->PerformSearchAction(saSearch);
            EXPECT_TRUE(UiTest::WaitUntil([&] { return !viewer->GetBusy() && !device->GetPageCacheBusy(); }));
            UiTest::ProcessEvents();
            // Two hits mean that the search covered the whole page and found no third among the
            // other pages made.
            EXPECT_EQ(search->GetSearchEngine()->GetTotalFound(), 2);
            EXPECT_TRUE(ShowsPage(form, 2)) << "on page " << viewer->GetAbsolutePageNo();
        }
        if (made > 1) {
            // After a click on the page, the keys move as from the keyboard alone.
            for (const auto& [key, pageNo] : {std::pair{Qt::Key_End, made}, std::pair{Qt::Key_Home, 1}}) {
                UiTest::Click(viewer->GetPaintBox(), TPoint(10, 10));
                UiTest::ProcessEvents();
                UiTest::Key(key, Qt::ControlModifier);
                UiTest::ProcessEvents();
                EXPECT_TRUE(ShowsPage(form, pageNo)) << "on page " << viewer->GetAbsolutePageNo();
            }
        }
        // Taken after zooming, layouts, searching and printing: the print runs the report afresh
        // without adding to the preview's pages.
        EXPECT_EQ(device->PagesGenerated(), made) << "a page was made after the run ended";
        PressEscape(form);
        ASSERT_TRUE(UiTest::WaitUntil([&] { return report.Report->GetPreviewForm() == nullptr; }));
    }
}

TEST_F(ppPrvDlgTest, AWindowClosedWhileItsCancelIsToldIsFreedOnceTheCancelIsDone)
{
    // The close arrives while the cancel sets the status text (as a click
    // the status's repaint let through would): the window is freed after
    // the cancel's handling, never beneath it, and nothing waits for the
    // worker while the worker waits for the window.
    PreviewFixture report(PreviewFixture::RowsPerPage() * 2000);
    TppPrintPreview* form = Open(report);
    ASSERT_NE(form, nullptr);
    UiTest::ShowForm(form);
    TppViewer* viewer = Viewer(form);
    // The cancel has to meet a live run; on a finished one the click below would simply close the
    // window.
    ASSERT_TRUE(viewer->GetBusy()) << "the report is too small to be still generating";
    ASSERT_TRUE(
        UiTest::WaitUntil([&] { return form->GetCancelButton()->GetCaption() == QStringLiteral("Cancelar"); }));
    bool closed = false;
    viewer->OnStatusChange = [&](TObject*) {
        // The cancel empties the status text, and the first empty status is taken for it. The flag
        // keeps a status told during the closing from closing a second time.
        if (closed || !viewer->GetScreenDevice()->GetStatus().isEmpty())
            return;
        closed = true;
        form->Close();
    };
    ClickLastButton(form);
    // True straight after the click, so the close did arrive during the cancel's handling and not
    // at some later moment.
    EXPECT_TRUE(closed);
    EXPECT_TRUE(UiTest::WaitUntil([&] { return report.Report->GetPreviewForm() == nullptr; }));
}

TEST_F(ppPrvDlgTest, KeysWheelAndEditsMoveThroughThePages)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 5);
    TppPrintPreview* form = Open(report);
    ASSERT_NE(form, nullptr);
    UiTest::ShowForm(form);
    ASSERT_TRUE(WaitGenerated(form));
    TppViewer* viewer = Viewer(form);
    TppPreview* preview = Preview(form);
    preview->GetKeyCatcher()->SetFocus();

    UiTest::Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(viewer->GetAbsolutePageNo(), 5);
    UiTest::Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(viewer->GetAbsolutePageNo(), 1);
    UiTest::Key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(viewer->GetAbsolutePageNo(), 2);
    UiTest::Key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(viewer->GetAbsolutePageNo(), 1);
    TScrollBar* bar = viewer->GetScrollablePaintBox()->GetVerticalScrollbar();
    const int32_t top = bar->GetPosition();
    UiTest::Key(Qt::Key_Down);
    // The plain arrow key scrolls within the sheet, where the keys with Ctrl move by whole pages.
    EXPECT_GT(bar->GetPosition(), top);

    struct TWheel {
        int32_t Delta;
        int32_t Scroll;
    };
    // A fifth of the delta, cut towards zero, is taken from the position: 120 moves it from 500 to
    // 476, -7 to 501, and 4 is too little to move at all.
    for (const TWheel& wheel : {TWheel{120, 24}, TWheel{-7, -1}, TWheel{4, 0}}) {
        // Put back for each wheel step, so the expected position does not depend on the step
        // before.
        bar->SetPosition(500);
        bool handled = false;
        preview->GetKeyCatcher()->OnMouseWheel(preview->GetKeyCatcher(), {}, wheel.Delta, TPoint(), handled);
        EXPECT_EQ(bar->GetPosition(), 500 - wheel.Scroll) << wheel.Delta;
    }

    struct TPageText {
        const char* Typed;
        int32_t Page;
    };
    viewer->GotoPage(3);
    // Numbers below 1 lead to page 1. "abc" comes while page 1 is in view and the box has to
    // return to "1", so no unreadable text is left standing.
    for (const TPageText& row : {TPageText{"4", 4}, TPageText{"-5", 1}, TPageText{"0", 1}, TPageText{"abc", 1}}) {
        Accept(form->GetPageNoEdit(), QString::fromLatin1(row.Typed));
        EXPECT_EQ(viewer->GetAbsolutePageNo(), row.Page) << row.Typed;
        EXPECT_EQ(form->GetPageNoEdit()->GetText(), QString::number(row.Page)) << row.Typed;
    }
    // The percent sign may be typed or left out. The box is rewritten with the calculated zoom and
    // the sign in both cases.
    for (const char* typed : {"150", "150%"}) {
        Accept(form->GetZoomPercentageEdit(), QString::fromLatin1(typed));
        EXPECT_EQ(viewer->GetZoomSetting(), zsPercentage);
        EXPECT_EQ(viewer->GetZoomPercentage(), 150);
        EXPECT_EQ(form->GetZoomPercentageEdit()->GetText(), QString::number(viewer->GetCalculatedZoom()) + "%");
    }
    // A text that is no number leaves the zoom at the 150 set just before.
    Accept(form->GetZoomPercentageEdit(), QStringLiteral("zoom"));
    EXPECT_EQ(viewer->GetZoomPercentage(), 150);
    // The form goes while the report it shows still exists; the fixture, declared first, is
    // destroyed at the end of the test.
    delete form;
}

TEST_F(ppPrvDlgTest, TypingIntoThePageAndZoomBoxesMovesAndZooms)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 4);
    TppPrintPreview* form = Open(report);
    ASSERT_NE(form, nullptr);
    UiTest::ShowForm(form);
    ASSERT_TRUE(WaitGenerated(form));
    TppViewer* viewer = Viewer(form);
    TppToolbar* toolbar = form->GetToolbar();
    // A click on the box edits in place; Enter accepts what was typed.
    const auto type = [&](TppWKCustomItem* aBox, const QString& aText) {
        // The box is looked for where it stands now, since the toolbar's positions may be older
        // than its contents.
        toolbar->GetView()->ValidatePositions();
        auto* boxViewer = toolbar->GetView()->Find(aBox);
        const TRect box = boxViewer->GetBoundsRect();
        // The keys wait for the box's edit loop, which needs the focus first.
        const auto editing = [boxViewer] {
            // True only once the box has its edit control and that has the focus; keys sent
            // earlier would go to the pages and page through them.
            auto* edit = dynamic_cast<TppWKEditItemViewer*>(boxViewer);
            return edit && edit->GetEditControl() && edit->GetEditControl()->Focused();
        };
        // Ctrl+A marks the old text so that the typed one replaces it, and Return accepts. The
        // script stands before the click, because the click enters the edit loop that these keys
        // have to end.
        UiTest::TLoopScript script({[] { UiTest::Key(Qt::Key_A, Qt::ControlModifier); },
                                    [aText] { UiTest::TypeText(aText); }, [] { UiTest::Key(Qt::Key_Return); }},
                                   UiTest::kPatienceMs, editing);
        UiTest::Click(toolbar, {(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2});
        UiTest::ProcessEvents();
    };
    type(form->GetPageNoEdit(), QStringLiteral("3"));
    EXPECT_EQ(viewer->GetAbsolutePageNo(), 3);
    EXPECT_EQ(form->GetPageNoEdit()->GetText(), QStringLiteral("3"));
    // The same closure serves the zoom box: its viewer is looked up anew, and the bounds are read
    // after the page change.
    type(form->GetZoomPercentageEdit(), QStringLiteral("150%"));
    EXPECT_EQ(viewer->GetZoomPercentage(), 150);
    EXPECT_EQ(form->GetZoomPercentageEdit()->GetText(), QString::number(viewer->GetCalculatedZoom()) + "%");
    EXPECT_TRUE(Preview(form)->GetKeyCatcher()->Focused()) << "the keys go back to the pages";
    delete form;
}

TEST_F(ppPrvDlgTest, ThePopupMenuChoosesTheZoomToolWithItsCursor)
{
    PreviewFixture report(PreviewFixture::RowsPerPage());
    TppPrintPreview* form = Open(report);
    ASSERT_NE(form, nullptr);
    UiTest::ShowForm(form);
    ASSERT_TRUE(WaitGenerated(form));
    TppViewer* viewer = Viewer(form);
    EXPECT_EQ(viewer->GetPopupMenu(), Preview(form)->GetPopupMenu());
    TppPopupMenuBase* menu = Preview(form)->GetPopupMenu();
    EXPECT_EQ(menu->GetItems()->GetItem(0)->GetCaption(), QStringLiteral("Scroll Tool"));
    // Scrolling is the tool a new preview starts with, so choosing the second entry below is a
    // visible change.
    EXPECT_TRUE(menu->GetItems()->GetItem(0)->GetChecked());
    EXPECT_EQ(menu->GetItems()->GetItem(3)->GetCaption(), QStringLiteral("Imprimir"));
    EXPECT_EQ(menu->GetItems()->GetItem(4)->GetCaption(), QStringLiteral("Localizar"));
    // The themed menu runs its own loop: the second entry by the keys.
    UiTest::TLoopScript script({[] { UiTest::Key(Qt::Key_Down); }, [] { UiTest::Key(Qt::Key_Down); },
                                [] { UiTest::Key(Qt::Key_Return); }});
    // The click stays in the menu's loop until the script's Return chooses an entry, so the script
    // has to exist before it.
    UiTest::Click(viewer->GetPaintBox(), Qt::RightButton);
    UiTest::ProcessEvents();
    // Each of the three keys was sent; a menu that closed early would leave the script unfinished.
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(viewer->GetMouseMode(), vmmZoom);
    EXPECT_EQ(viewer->GetCursor(), crppZoomIn);
    // The checks follow the mode when the menu opens next.
    menu->OnPopup(menu);
    EXPECT_TRUE(menu->GetItems()->GetItem(1)->GetChecked());
    EXPECT_FALSE(menu->GetItems()->GetItem(0)->GetChecked());
    delete form;
}

TEST_F(ppPrvDlgTest, ThePrintButtonPrintsTheReportOnThePrinter)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 3);
    report.Report->GetPrinterSetup()->SetPrinterName(FilePrinterName());
    int32_t asked = 0;
    // Counts how often the report asks for its parameters: once for the preview, and the print
    // must not add another.
    report.Report->OnInitializeParameters = [&](TObject*, bool&) { ++asked; };
    TppPrintPreview* form = Open(report);
    ASSERT_NE(form, nullptr);
    UiTest::ShowForm(form);
    ASSERT_TRUE(WaitGenerated(form));
    int32_t before = 0, after = 0;
    form->GetPreview()->BeforePrint = [&](TObject*) { ++before; };
    form->GetPreview()->AfterPrint = [&](TObject*) { ++after; };
    ClickItem(form, form->GetPrintButton());
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(asked, 1) << "the pages previewed are printed with the parameters they were made with";
    EXPECT_EQ(report.Report->GetDeviceType(), QStringLiteral("Screen")) << "the preview stays the report's device";
    // The file printer names its output after the document, here "Proposta", in the folder of the
    // printer fixture.
    const QString pdf = Folder + QStringLiteral("/Proposta.pdf");
    ASSERT_TRUE(QFile::exists(pdf));
    const std::optional<QString> info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    const std::optional<QString> text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // The file's existence is already checked; only the look inside depends on tools that a
    // machine may lack.
    if (!info || !text)
        GTEST_SKIP() << "poppler-utils are not installed";
    // The word boundary keeps 30 or more pages from passing as 3.
    EXPECT_TRUE(info->contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b")))) << info->toStdString();
    EXPECT_TRUE(text->contains(QStringLiteral("Item 1"))) << text->toStdString();
    // "de 3" in the printed footer shows that the count of pages was known to the print as well,
    // not just to the preview.
    EXPECT_TRUE(text->contains(QStringLiteral("Página 3 de 3"))) << text->toStdString();
    delete form;
}

namespace {

// A compose window that keeps what it was shown and sends it unchanged.
class TRecordingEmailDialog : public TppCustomEmailDialog {
    VELMIRA_CLASS(TRecordingEmailDialog, TppCustomEmailDialog)

public:
    using TppCustomEmailDialog::TppCustomEmailDialog;

    // Answers at once in place of a modal window, which would wait for a user, and notes the
    // subject that the window would have shown.
    TModalResult ShowModal() override
    {
        ShownSubjects << GetEmailSettings()->GetSubject();
        return mrOk;
    }

    // Shared by the class, because the dialog is created from its registration and the test has no
    // instance to ask. The list outlives each dialog and is cleared before a click that counts.
    static inline QStringList ShownSubjects;
};

} // namespace

VELMIRA_CLASS_INFO(TRecordingEmailDialog, table) { Q_UNUSED(table); }

// The e-mail button shows for a report that may be sent and sends it
// through the compose window to the mail sender; the preview stays.
TEST_F(ppPrvDlgTest, TheEmailButtonSendsTheReportThroughTheComposeWindow)
{
    RegisterExportClasses();
    // From here the compose window asked for by its base class is the recording one, so the click
    // on the button comes back without a user.
    const TppFormRegistration registration(TppCustomEmailDialog::ClassInfo(), TRecordingEmailDialog::ClassInfo());
    // Takes the place of the mail program and keeps the call and its arguments for the checks
    // below.
    TFakeComposer composer(TestOutput::FilePath(QStringLiteral("preview-composer")));
    PreviewFixture report(PreviewFixture::RowsPerPage() * 2);
    TppEmailSettings* settings = report.Report->GetEmailSettings();
    settings->SetEnabled(true);
    settings->SetShowEmailDialog(true);
    settings->SetReportFormat(QStringLiteral("TextFile"));
    settings->GetRecipients()->SetText(QStringLiteral("compras@prefeitura.example"));
    settings->SetSubject(QStringLiteral("Proposta pela visualização"));
    // Counted as in the print test: the report runs again for the file to be sent, but is not to
    // ask for its parameters again.
    int32_t asked = 0;
    report.Report->OnInitializeParameters = [&](TObject*, bool&) { ++asked; };
    TppPrintPreview* form = Open(report);
    ASSERT_NE(form, nullptr);
    UiTest::ShowForm(form);
    ASSERT_TRUE(WaitGenerated(form));
    EXPECT_TRUE(form->GetEmailButton()->GetVisible());
    EXPECT_TRUE(form->GetEmailButton()->GetEnabled());
    // Emptied right before the click, so the one subject expected comes from it.
    TRecordingEmailDialog::ShownSubjects.clear();
    ClickItem(form, form->GetEmailButton());
    EXPECT_EQ(TRecordingEmailDialog::ShownSubjects, QStringList{QStringLiteral("Proposta pela visualização")});
    // Fatal, as the arguments read next are those of that one call.
    ASSERT_EQ(composer.Calls(), 1);
    EXPECT_TRUE(composer.Arguments().contains(QStringLiteral("Proposta pela visualização")));
    EXPECT_EQ(report.Report->GetDeviceType(), QStringLiteral("Screen")) << "the preview stays the report's device";
    EXPECT_EQ(asked, 1) << "the pages previewed are sent with the parameters they were made with";
    ClickItem(form, form->GetNextButton());
    EXPECT_EQ(Viewer(form)->GetAbsolutePageNo(), 2) << "the preview still pages";
    delete form;

    // A second, small report with the e-mail settings untouched, to show that the button follows
    // the report and not the window class.
    PreviewFixture quiet(3);
    TppPrintPreview* plain = Open(quiet);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->GetEmailButton()->GetVisible()) << "e-mail is not enabled for this report";
    ASSERT_TRUE(WaitGenerated(plain));
    delete plain;
}

// A message to go unseen with no mail server to send it: the user is told
// why, no composer opens in its place, and the preview goes on.
TEST_F(ppPrvDlgTest, TheEmailButtonSaysWhyAMessageCannotGoUnseen)
{
    RegisterExportClasses();
    TFakeComposer composer(TestOutput::FilePath(QStringLiteral("preview-composer-unseen")));
    PreviewFixture report(PreviewFixture::RowsPerPage() * 2);
    TppEmailSettings* settings = report.Report->GetEmailSettings();
    settings->SetEnabled(true);
    // The message is not to be shown in a mail program first, and no server is named to send it
    // otherwise.
    settings->SetPreviewInEmailClient(false);
    settings->SetReportFormat(QStringLiteral("TextFile"));
    settings->GetRecipients()->SetText(QStringLiteral("compras@prefeitura.example"));
    TppPrintPreview* form = Open(report);
    ASSERT_NE(form, nullptr);
    UiTest::ShowForm(form);
    ASSERT_TRUE(WaitGenerated(form));
    // The answer is laid ready before the click: the message box appears inside it and waits for
    // one.
    Ui.Dialogs().Answer(IDOK);
    ClickItem(form, form->GetEmailButton());
    EXPECT_EQ(composer.Calls(), 0);
    // Checked before the last request is read, since back() on an empty list is undefined.
    ASSERT_FALSE(Ui.Dialogs().Requests().empty());
    // The box shows the text with a full stop added, hence the added character.
    EXPECT_EQ(Ui.Dialogs().Requests().back().Text, ppNoMailServerText() + u'.');
    ClickItem(form, form->GetNextButton());
    EXPECT_EQ(Viewer(form)->GetAbsolutePageNo(), 2) << "the preview still pages";
    delete form;
}

// Print and e-mail asked while pages are made: every road either is grey
// until the run is over or waits for it and then goes, once; none drops the
// request without a word. A cancel of the run takes a waiting one along;
// print and e-mail come back after it, for the pages made.
TEST_F(ppPrvDlgTest, PrintAndEmailAskedWhilePagesAreMadeWaitForTheRunOrAreGrey)
{
    RegisterExportClasses();
    const TppFormRegistration registration(TppCustomEmailDialog::ClassInfo(), TRecordingEmailDialog::ClassInfo());
    TFakeComposer composer(TestOutput::FilePath(QStringLiteral("preview-composer-waiting")));
    // The popup menu has no named getter for this entry, so it is taken by its place, the fourth.
    const auto menuPrint = [](TppPrintPreview* aForm) {
        return Preview(aForm)->GetPopupMenu()->GetItems()->GetItem(3);
    };
    const struct {
        const char* Road;
        // A function and not an item, because each round opens its own window with its own
        // buttons.
        std::function<TppWKCustomItem*(TppPrintPreview*)> Item;
        TppPreviewActionType Action;
        bool CancelAfter;
    } roads[] = {
        {"the toolbar's print", [](TppPrintPreview* aForm) { return aForm->GetPrintButton(); }, paPrint, false},
        {"the toolbar's e-mail", [](TppPrintPreview* aForm) { return aForm->GetEmailButton(); }, paEmail, false},
        {"the popup menu's print", menuPrint, paPrint, false},
        {"the popup menu's print, then Cancelar", menuPrint, paPrint, true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Road);
        PreviewFixture report(PreviewFixture::RowsPerPage() * 12);
        report.Report->GetPrinterSetup()->SetPrinterName(FilePrinterName());
        TppEmailSettings* settings = report.Report->GetEmailSettings();
        settings->SetEnabled(true);
        settings->SetShowEmailDialog(true);
        settings->SetReportFormat(QStringLiteral("TextFile"));
        settings->GetRecipients()->SetText(QStringLiteral("compras@prefeitura.example"));
        TPageHold hold(report.Report);
        TppPrintPreview* form = OpenHeldWhileMakingPages(report, hold);
        ASSERT_NE(form, nullptr);
        UiTest::ProcessEvents();
        int32_t printed = 0;
        form->GetPreview()->BeforePrint = [&](TObject*) { ++printed; };
        // One fake composer serves all the rounds and goes on counting, so the calls made before
        // this round are subtracted in the sum below.
        const int32_t sent = composer.Calls();
        // Prints and mails are counted together: a round asks for one of them, and the other kind
        // going out would be noticed too.
        const auto done = [&] { return printed + composer.Calls() - sent; };

        EXPECT_FALSE(road.Item(form)->GetEnabled()) << "enabled while pages are made";
        // Asked all the same, as its action: it waits for the run.
        Preview(form)->PerformPreviewAction(road.Action);
        // The action returned without doing its work, so the request is waiting or has been
        // dropped; which of the two shows after the release.
        EXPECT_EQ(done(), 0) << "went while pages are made";
        if (road.CancelAfter) {
            ASSERT_TRUE(UiTest::WaitUntil(
                [&] { return form->GetCancelButton()->GetCaption() == QStringLiteral("Cancelar"); }));
            // The cancel comes while the request is pending and the worker is held, so the request
            // cannot have gone before it.
            ClickLastButton(form);
        }
        hold.Release();
        ASSERT_TRUE(UiTest::WaitUntil([&] { return !Viewer(form)->GetBusy(); }));
        if (road.CancelAfter) {
            UiTest::ProcessEvents();
            EXPECT_EQ(done(), 0) << "the cancelled run's print went";
            // A grey button after a cancel would keep the user from the pages already made; only
            // the pending request is lost.
            EXPECT_TRUE(road.Item(form)->GetEnabled()) << "the pages made are not printed";
        } else {
            EXPECT_TRUE(UiTest::WaitUntil([&] { return done() == 1; })) << "dropped";
            // Once more through the events after the first output, so a request that went twice
            // would be seen by the next line.
            UiTest::ProcessEvents();
            EXPECT_EQ(done(), 1);
            EXPECT_TRUE(road.Item(form)->GetEnabled());
        }
        delete form;
    }
}

// The viewer's own print and file output, asked by code while pages are
// made, keep the request as the preview's buttons do: it goes once when the
// run ends whole, and a cancel of the run takes it along. Two asked one
// after the other both go, in the order asked.
TEST_F(ppPrvDlgTest, TheViewersPrintAndFileOutputAskedWhilePagesAreMadeWaitForTheRun)
{
    RegisterExportClasses();
    const QString file = TestOutput::FilePath(QStringLiteral("viewer-waiting.txt"));
    const auto print = [](TppViewer* aViewer) { aViewer->Print(); };
    // The file name is captured by value, so the closure holds its own copy while it sits in the
    // table.
    const auto toFile = [file](TppViewer* aViewer) { aViewer->ExportToFile(QStringLiteral("TextFile"), file); };
    const QString printer = TppPrinterDevice::DeviceName();
    const QString textFile = QStringLiteral("TextFile");
    // Outputs lists the devices in the order of Ask; comparing the whole list checks the number
    // and the order at once.
    const struct {
        const char* Road;
        std::vector<std::function<void(TppViewer*)>> Ask;
        QStringList Outputs;
    } roads[] = {
        {"print", {print}, {printer}},
        {"a file", {toFile}, {textFile}},
        {"print, then a file", {print, toFile}, {printer, textFile}},
        {"a file, then print", {toFile, print}, {textFile, printer}},
    };
    // Four orders, each with a whole run and with a cancelled one, make eight rounds.
    for (const auto& road : roads)
        for (const bool cancelAfter : {false, true}) {
            SCOPED_TRACE(road.Road);
            SCOPED_TRACE(cancelAfter ? "then Cancelar" : "the run ends whole");
            PreviewFixture report(PreviewFixture::RowsPerPage() * 12);
            report.Report->GetPrinterSetup()->SetPrinterName(FilePrinterName());
            // Each output by the device it went to; the preview's own job is
            // not one of those asked.
            QStringList done;
            // The device type is read at the moment an output completes, when it names the one
            // just served. The preview itself completes as "Screen" and is left out.
            report.Report->OnPrintingComplete = [&](TObject*) {
                if (report.Report->GetDeviceType() != QStringLiteral("Screen"))
                    done << report.Report->GetDeviceType();
            };
            TPageHold hold(report.Report);
            TppPrintPreview* form = OpenHeldWhileMakingPages(report, hold);
            ASSERT_NE(form, nullptr);
            TppViewer* viewer = Viewer(form);

            for (const auto& ask : road.Ask)
                ask(viewer);
            // Both requests have been made by now and neither may have gone, as the worker is
            // still held.
            EXPECT_EQ(done, QStringList()) << "went while pages are made";
            if (cancelAfter) {
                ASSERT_TRUE(UiTest::WaitUntil(
                    [&] { return form->GetCancelButton()->GetCaption() == QStringLiteral("Cancelar"); }));
                ClickLastButton(form);
            }
            hold.Release();
            ASSERT_TRUE(UiTest::WaitUntil([&] { return !viewer->GetBusy(); }));
            if (!cancelAfter) {
                // After a cancel there is nothing to wait for, so only the whole run waits here;
                // the list is compared for both below.
                EXPECT_TRUE(UiTest::WaitUntil([&] { return done.size() == road.Outputs.size(); })) << "dropped";
            }
            UiTest::ProcessEvents();
            EXPECT_EQ(done, cancelAfter ? QStringList() : road.Outputs);
            delete form;
        }
}

TEST_F(ppPrvDlgTest, AModalPreviewReturnsWhenTheUserClosesIt)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 2);
    report.Report->SetDeviceType(QStringLiteral("Screen"));
    bool closed = false;
    // Print does not return while the modal window is open, so the test acts from a timer that the
    // modal loop keeps serving.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* form = dynamic_cast<TppPrintPreview*>(report.Report->GetPreviewForm());
        // Each tick looks again and leaves until the window exists, has become modal, and shows a
        // finished report. Closing any earlier would cancel the run instead.
        if (!form || !form->GetModal() || Viewer(form)->GetBusy() ||
            !dynamic_cast<TppScrollableScreenDevice*>(Viewer(form)->GetScreenDevice())->LastPageGenerated())
            return;
        // Stopped before the close, so that no later tick finds a window that is going away.
        poll.stop();
        EXPECT_EQ(form->GetStatusBar()->GetPanels()->GetItems(0)->GetText(), QStringLiteral("Página 1 de 2"));
        form->GetPreview()->PerformPreviewAction(paClose);
        closed = true;
    });
    poll.start();
    report.Report->Print();
    // Shows that Print came back because of the close above and not for another reason, such as a
    // window that never became modal.
    EXPECT_TRUE(closed);
    EXPECT_EQ(report.Report->GetPreviewForm(), nullptr);
}

namespace {

// A search panel that writes down what the preview asks of it.
class TRecordingSearch : public TppCustomSearchPreview {
    VELMIRA_CLASS(TRecordingSearch, TppCustomSearchPreview)

public:
    explicit TRecordingSearch(TComponent* aOwner) : TppCustomSearchPreview(aOwner) {}
    // The end of the panel is noted too, so a test can see that deleting the window frees it.
    ~TRecordingSearch() override { Log().append(QStringLiteral("freed")); }

    static QStringList& Log()
    {
        // One log for the class, as the preview creates the panel and the test never holds the
        // object. It carries over between tests, so each clears it before reading.
        static QStringList log;
        return log;
    }

    void SetViewer(TppViewer* aViewer) override { Log().append(aViewer ? "viewer" : "no viewer"); }
    void SetStatusBar(TStatusBar*) override {}
    void SetStatusBarWkv(TppWKVStatusBar*) override {}
    // The settings are copied into the panel's own object, so the pointer handed out below does
    // not depend on the caller's.
    void SetTextSearchSettings(TppTextSearchSettings* aSettings) override { FSettings.Assign(aSettings); }
    TppTextSearchSettings* GetTextSearchSettings() const override { return &FSettings; }
    // The accessory panel takes its width from this number, which the test compares with 160.
    int32_t GetTranslatedMinWidth() const override { return 160; }
    // With these two answers the preview takes no search to be under way, so its calls are the
    // plain ones of paging and toggling.
    bool GetSearchingPage() const override { return false; }
    bool GetActiveSearch() const override { return false; }
    void CreateControls(TPanel* aPanel) override
    {
        Log().append("controls");
        // The panel owns the edit and shows it, so it goes with the panel and not with the search
        // object.
        auto* edit = new TEdit(aPanel);
        edit->SetParent(aPanel);
    }
    void ArrangeControlsHorizontally() override { Log().append("horizontal"); }
    void ArrangeControlsVertically() override { Log().append("vertical"); }
    void BeforePreview() override { Log().append("before preview"); }
    void AfterPreview() override { Log().append("after preview"); }
    // Actions are written as their numbers: the log of the test below shows 9 for paNext and 3 for
    // the click on the text search button.
    void BeforePreviewActionPerformed(TppPreviewActionType a) override { Log().append(QStringLiteral("before %1").arg(int(a))); }
    void AfterPreviewActionPerformed(TppPreviewActionType a) override { Log().append(QStringLiteral("after %1").arg(int(a))); }
    void BeforePageJump(int32_t aPageNo) override { Log().append(QStringLiteral("jump %1").arg(aPageNo)); }
    void ToggleSearch() override { Log().append("toggle"); }
    void Cancel() override {}
    void Initialize() override {}
    void LanguageChanged() override {}
    void StatusChange() override {}

private:
    // Mutable because the getter is const, yet hands out a pointer through which the settings may
    // be changed.
    mutable TppTextSearchSettings FSettings;
};

VELMIRA_CLASS_INFO(TRecordingSearch, table) {}

// A preview of another family: plain viewer, no toolbar.
class TPlainPreview : public TppCustomPreview {
    VELMIRA_CLASS(TPlainPreview, TppCustomPreview)

public:
    // The constructor adds nothing to the base class; what such a window lacks, its toolbar above
    // all, is what the test is about.
    explicit TPlainPreview(TComponent* aOwner) : TppCustomPreview(aOwner) {}
};

VELMIRA_CLASS_INFO(TPlainPreview, table) {}

} // namespace

TEST_F(ppPrvDlgTest, TheSearchPanelIsToldOfEveryActionAndJump)
{
    // Registered before the report is opened, since the preview creates its panel from the class
    // known at that time.
    TppPreviewPlugIn::RegisterSearchClass(TRecordingSearch::ClassInfo());
    TRecordingSearch::Log().clear();
    PreviewFixture report(PreviewFixture::RowsPerPage() * 2);
    report.Report->GetTextSearchSettings()->SetEnabled(true);
    report.Report->GetTextSearchSettings()->SetVisible(true);
    TppPrintPreview* form = Open(report);
    ASSERT_NE(form, nullptr);
    UiTest::ShowForm(form);
    ASSERT_TRUE(WaitGenerated(form));
    // Only the first four entries are compared; page changes during the run add further ones
    // behind them. The controls are created and arranged before the panel hears of the preview.
    EXPECT_EQ(TRecordingSearch::Log().mid(0, 4), (QStringList{"viewer", "controls", "vertical", "before preview"}));
    EXPECT_TRUE(form->GetTextSearchButton()->GetVisible());
    EXPECT_TRUE(form->GetTextSearchButton()->GetChecked());
    EXPECT_TRUE(form->GetAccessoryToolbar()->GetVisible()) << "the search panel sits in the accessory panel";
    EXPECT_EQ(form->GetTextSearchToolbar()->GetParent(), form->GetAccessoryToolbar());
    EXPECT_EQ(form->GetAccessoryToolbar()->GetWidth(), 160);

    TRecordingSearch::Log().clear();
    // Three requests, three patterns: an action is told before and after, a page typed into the
    // box is told as a jump, and the toggle comes between the two calls of its own action.
    form->GetPreview()->PerformPreviewAction(paNext);
    Accept(form->GetPageNoEdit(), QStringLiteral("1"));
    ClickItem(form, form->GetTextSearchButton());
    // The panel is arranged again at every page change.
    TRecordingSearch::Log().removeAll(QStringLiteral("vertical"));
    EXPECT_EQ(TRecordingSearch::Log(), (QStringList{"before 9", "after 9", "jump 1", "before 3", "toggle", "after 3"}));
    // The panel has just been switched off, so the hint now offers to show it.
    EXPECT_EQ(form->GetTextSearchButton()->GetHint(), QStringLiteral("Exibir a barra de busca de texto"));
    UiTest::SaveScreenshot(form, QStringLiteral("preview-searchpanel"));
    TRecordingSearch::Log().clear();
    delete form;
    // Emptied just before the delete: the panel is freed with the window and is not first told
    // that it has no viewer.
    EXPECT_EQ(TRecordingSearch::Log(), QStringList{"freed"});
}

TEST_F(ppPrvDlgTest, WithoutTextSearchThereIsNoPanelAndNoButton)
{
    // A panel class is registered, yet none may be created, so it is the report's setting that
    // decides.
    TppPreviewPlugIn::RegisterSearchClass(TRecordingSearch::ClassInfo());
    PreviewFixture report(PreviewFixture::RowsPerPage());
    report.Report->GetTextSearchSettings()->SetEnabled(false);
    // Nor outline or thumbnails, which would show the panel of their own.
    report.Report->GetOutlineSettings()->SetEnabled(false);
    report.Report->GetThumbnailSettings()->SetEnabled(false);
    TppPrintPreview* form = Open(report);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetPreview()->GetSearchPreview(), nullptr);
    EXPECT_FALSE(form->GetTextSearchButton()->GetVisible());
    EXPECT_FALSE(form->GetTextSearchButton()->GetEnabled());
    EXPECT_FALSE(form->GetAccessoryToolbar()->GetVisible());
    // The search toolbar object exists all the same but has been placed nowhere, so it takes no
    // room.
    EXPECT_EQ(form->GetTextSearchToolbar()->GetParent(), nullptr);
    ASSERT_TRUE(WaitGenerated(form));
    delete form;
}

TEST_F(ppPrvDlgTest, ASinglePageViewerHasNoLayoutButtonsAndNoPopupMenu)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 2);
    report.Report->GetPreviewFormSettings()->SetSinglePageOnly(true);
    report.Report->SetModalPreview(false);
    report.Report->SetDeviceType(QStringLiteral("Screen"));
    report.Report->Print();
    auto* form = dynamic_cast<TppPrintPreview*>(report.Report->GetPreviewForm());
    ASSERT_NE(form, nullptr);
    TppPreview* preview = Preview(form);
    EXPECT_TRUE(Viewer(form)->GetSinglePageOnly());
    // Chosen through the settings, single-page mode hides the layout buttons but keeps them; the
    // same mode set on the preview itself, further down, takes them away and the getters give
    // null.
    EXPECT_FALSE(preview->GetTwoUpButton()->GetVisible());
    EXPECT_FALSE(preview->GetSinglePageButton()->GetVisible());
    EXPECT_EQ(Viewer(form)->GetPopupMenu(), nullptr);
    preview->SetSinglePageOnly(true);
    EXPECT_EQ(form->GetTwoUpButton(), nullptr);
    EXPECT_EQ(form->GetContinuousButton(), nullptr);
    // Only the layout buttons go: printing does not depend on the layout.
    EXPECT_NE(form->GetPrintButton(), nullptr);
    UiTest::ShowForm(form);
    // Waits for the first page only, as a single-page viewer need not have made the rest.
    EXPECT_TRUE(UiTest::WaitUntil([&] { return Viewer(form)->GetAbsolutePageNo() == 1; }));
    delete form;
}

TEST_F(ppPrvDlgTest, AnotherPreviewClassLeavesTheControlsToItself)
{
    // The window creates its preview as it is constructed, so the class has to be registered just
    // before and can be withdrawn right after.
    TppPreviewPlugIn::Register(TPlainPreview::ClassInfo());
    auto* form = new TppPrintPreview(&Ui.App());
    TppPreviewPlugIn::UnRegister(nullptr);
    EXPECT_NE(dynamic_cast<TPlainPreview*>(form->GetPreview()), nullptr);
    // The form's getters have nothing of their own to return: the buttons and the toolbar belong
    // to the default preview, and with another class they give null instead of failing.
    EXPECT_EQ(form->GetPrintButton(), nullptr);
    EXPECT_EQ(form->GetToolbar(), nullptr);
    EXPECT_EQ(form->GetSinglePageButton(), nullptr);
    EXPECT_NE(form->GetStatusBar(), nullptr);
    EXPECT_EQ(form->GetViewer(), form->GetPreview()->GetViewer());
    delete form;
    // TearDown brings back the search class only, so the preview class is registered again here
    // for the tests that follow.
    ppRegisterPrintPreview();
    EXPECT_EQ(TppPreviewPlugIn::GetPreviewClass(), TppPreview::ClassInfo());
}

TEST_F(ppPrvDlgTest, TheLanguageAndTheDocumentNameGiveTheTexts)
{
    auto* form = new TppPrintPreview(&Ui.App());
    // The two texts are spoilt first, so that finding the right ones after the language is set
    // shows that they were loaded again.
    form->SetCaption(QStringLiteral("x"));
    form->GetPrintButton()->SetHint(QStringLiteral("x"));
    form->SetLanguageIndex(0);
    EXPECT_EQ(form->GetCaption(), QStringLiteral("Visualização de Impressão"));
    EXPECT_EQ(form->GetPrintButton()->GetHint(), QStringLiteral("Imprimir"));
    EXPECT_EQ(form->GetCancelButton()->GetCaption(), QStringLiteral("Fechar"));

    PreviewFixture report(1);
    // An empty document name is the edge case: shown as the caption it leaves the caption empty
    // and does not fall back to the window's usual title.
    report.Report->GetPrinterSetup()->SetDocumentName(QString());
    form->SetReport(report.Report);
    form->SetDisplayDocumentName(true);
    UiTest::ShowForm(form);
    EXPECT_EQ(form->GetCaption(), QString());
    delete form;
}

// A report read with its stored language, beside that language's module:
// the preview opened for it speaks the module's texts, and the built-in
// ones come back with the default language.
TEST_F(ppPrvDlgTest, ThePreviewSpeaksTheLanguageItsReportWasStoredWith)
{
    const QString folder = TestOutput::FilePath(QStringLiteral("preview-language"));
    // A module left by an earlier run must not be what is read below.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // The file has a block of its own, so it is closed, and its contents written out, before
        // the language is loaded.
        QFile module(folder + QStringLiteral("/vyPrint.esp"));
        ASSERT_TRUE(module.open(QIODevice::WriteOnly));
        // One number for each text: 43023 is the caption, 43022 the hint of the print button and
        // 43006 the close text. The two escaped bytes are the UTF-8 form of the accented o.
        module.write("FOLIOFORGE LANGUAGE 1\n"
                     "43023=Vista previa de impresi\xc3\xb3n\n"
                     "43022=Imprimir el informe\n"
                     "43006=Cerrar\n");
    }
    // The library's modules are named "vyPrint", as the program starts.
    RegisterProducerClasses();
    TppResourceManager::SetModulePath(folder);
    // Path and language belong to the whole process. The guard puts them back even where an
    // assertion leaves the test early, so later tests meet the built-in texts again.
    const auto restore = qScopeGuard([] {
        TppResourceManager::SetModulePath(QString());
        ppResourceManager()->SetLanguage(QStringLiteral("Default"), QStringLiteral("dft"));
    });
    // Spanish comes first and the default second, in this order to show that the module's texts do
    // not linger.
    const struct {
        const char* Stored;
        QString Caption;
        QString PrintHint;
        QString Close;
    } cases[] = {
        {"lgSpanish", QStringLiteral("Vista previa de impresión"), QStringLiteral("Imprimir el informe"),
         QStringLiteral("Cerrar")},
        {"lgDefault", QStringLiteral("Visualização de Impressão"), QStringLiteral("Imprimir"),
         QStringLiteral("Fechar")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        PreviewFixture report(3);
        // The same name as in the object text below, so that the stream describes the very
        // component it is read into.
        report.Report->SetName(QStringLiteral("rptProposta"));
        TBytesStream stream(ObjectTextToBinary(QByteArray("object rptProposta: TppReport\n  Language = ") +
                                               c.Stored + "\n  Version = '18.0'\nend\n"));
        // Only the stored properties change, above all Language; the data and bands of the
        // fixture's report stay, and it can be previewed as before.
        ReadComponentFromStream(stream, report.Report);
        TppPrintPreview* form = Open(report);
        ASSERT_NE(form, nullptr);
        UiTest::ShowForm(form);
        ASSERT_TRUE(WaitGenerated(form));
        EXPECT_EQ(form->GetCaption(), c.Caption);
        EXPECT_EQ(form->GetPrintButton()->GetHint(), c.PrintHint);
        EXPECT_EQ(form->GetCancelButton()->GetCaption(), c.Close);
        delete form;
    }
}

namespace {

// The engine's listing over our packet: a group per GRUPO, code, value and
// the description as a stretching memo, "Página n de m" in the footer.
class TListing {
public:
    TListing()
    {
        auto* table = new TClientDataSet(&Form);
        table->LoadFromFile(TestOutput::SourcePath(QStringLiteral("tests/data/engine/listagem.xml")));
        auto* source = new TDataSource(&Form);
        source->SetDataSet(table);
        Pipeline = new TppDBPipeline(&Form);
        Pipeline->SetName(QStringLiteral("ppListagem"));
        Pipeline->SetDataSource(source);
        Report = new TppReport(&Form);
        Report->GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
        Report->GetPrinterSetup()->SetDocumentName(QStringLiteral("Listagem"));
        Report->SetDataPipeline(Pipeline);
        // Neither dialog may open: Print is called without anyone there to answer it.
        Report->SetShowPrintDialog(false);
        Report->SetShowCancelDialog(false);
        TppDetailBand* detail = Report->GetDetailBand();
        // Measures are in thousandths of a millimetre: the band is 5 mm high, and a field placed
        // at 0.5 mm with a height of 4 mm fits in it.
        detail->SetmmHeight(5000);
        // Together with the stretching memo this lets a row grow with its description, so rows
        // differ in height and pages in their number of rows.
        detail->SetPrintHeight(phDynamic);
        Add<TppDBText>(detail, "CODIGO", 0, 18000);
        auto* value = Add<TppDBText>(detail, "VALOR", 20000, 26000);
        value->SetDisplayFormat(QStringLiteral("#,0.00"));
        value->SetTextAlignment(taRightJustified);
        Add<TppDBMemo>(detail, "DESCRICAO", 50000, 120000)->SetStretch(true);
        auto* group = new TppGroup(&Form);
        group->SetReport(Report);
        group->SetDataPipeline(Pipeline);
        group->SetBreakName(QStringLiteral("GRUPO"));
        // The group's header band is used on the next line, so the bands are brought up to date
        // with the new group first.
        Report->ValidateBands();
        group->GetHeaderBand()->SetmmHeight(6000);
        Add<TppDBText>(group->GetHeaderBand(), "GRUPO", 0, 80000)->GetFont()->SetStyle({fsBold});
        auto* footer = dynamic_cast<TppBand*>(Report->AddBand(btFooter));
        footer->SetmmHeight(8000);
        auto* pageSet = new TppSystemVariable(&Form);
        pageSet->SetBand(footer);
        pageSet->mmSetBounds(50000, 2000, 120000, 4000);
        // The variable prints the page and the number of pages, the "Página n de m" of the footer.
        pageSet->SetVarType(vtPageSetDesc);
    }

    // Owns all the components created here; Pipeline and Report are plain pointers into it.
    // Nothing is to be deleted singly, and everything goes with the listing.
    TComponent Form{nullptr};
    TppDBPipeline* Pipeline = nullptr;
    TppReport* Report = nullptr;

private:
    template <class T> T* Add(TppBand* aBand, const char* aField, int32_t aLeft, int32_t aWidth)
    {
        auto* component = new T(&Form);
        // The band is assigned before the bounds, so the position counts within that band.
        component->SetBand(aBand);
        component->mmSetBounds(aLeft, 500, aWidth, 4000);
        component->GetFont()->SetName(QStringLiteral("Arial"));
        component->GetFont()->SetSize(8);
        // T has to be a data-aware component with a font: the font, pipeline and field set here
        // are common to the texts and the memo.
        component->SetDataPipeline(Pipeline);
        component->SetDataField(QLatin1String(aField));
        return component;
    }
};

} // namespace

TEST_F(ppPrvDlgTest, ScreenshotsOfAListingInEveryLayout)
{
    TListing listing;
    listing.Report->SetModalPreview(false);
    listing.Report->SetDeviceType(QStringLiteral("Screen"));
    listing.Report->Print();
    auto* form = dynamic_cast<TppPrintPreview*>(listing.Report->GetPreviewForm());
    ASSERT_NE(form, nullptr);
    form->SetBounds(40, 40, 1000, 760);
    UiTest::ShowForm(form);
    ASSERT_TRUE(WaitGenerated(form));
    TppViewer* viewer = Viewer(form);
    // At least three pages, so that page 2 has a page on either side and the two-up layouts have a
    // second row.
    ASSERT_GE(dynamic_cast<TppScrollableScreenDevice*>(viewer->GetScreenDevice())->PagesGenerated(), 3);
    struct TShot {
        const char* Name;
        TppPreviewActionType Display;
        TppPreviewActionType Zoom;
    };
    for (const TShot& shot : {TShot{"preview-wholepage", paSingle, paWholePage},
                              TShot{"preview-pagewidth", paContinuous, paPageWidth},
                              TShot{"preview-100percent", paContinuous, pa100Percent},
                              TShot{"preview-twoup", paTwoUp, paWholePage},
                              TShot{"preview-continuous-twoup", paContinuousTwoUp, paPageWidth}}) {
        // The layout is chosen by a click on its own button and the zoom by its action, so both
        // ways into the preview are used for each picture.
        TppWKVItem* layout = shot.Display == paSingle       ? form->GetSinglePageButton()
                             : shot.Display == paTwoUp      ? form->GetTwoUpButton()
                             : shot.Display == paContinuous ? form->GetContinuousButton()
                                                            : form->GetContinuousTwoUpButton();
        ClickItem(form, layout);
        form->GetPreview()->PerformPreviewAction(shot.Zoom);
        form->GetPreview()->GotoPage(2);
        UiTest::ProcessEvents();
        // An empty name stands for a picture that could not be saved.
        EXPECT_FALSE(UiTest::SaveScreenshot(form, QString::fromLatin1(shot.Name)).isEmpty());
        // Compared with the viewer's page and not with 2: two up, page 2 shares its row with page
        // 1, and the box names the one that the viewer counts as in view.
        EXPECT_EQ(form->GetPageNoEdit()->GetText(), QString::number(viewer->GetAbsolutePageNo())) << shot.Name;
    }
    delete form;
}
