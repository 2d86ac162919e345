// The viewer with its continuous device: generation on the worker after the
// main-thread job, pages drawn as they arrive, navigation to pages not yet
// generated, zoom, scrolling by bars, wheel and hand, clicks on commands,
// and the screenshots of each display mode.

#include "report/preview/ppViewr.h"

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Threads.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPreviewFormSettings.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppTypes.h"
#include "report/preview/ppPageControl.h"
#include "report/preview/ppPageGrid.h"
#include "report/preview/ppPageRenderer.h"
#include "report/preview/ppScreenDevice.h"
#include "report/preview/ppScrollBox.h"
#include "report/preview/ppScrollableScreenDevice.h"
#include "report/preview/ppThreadedPageCache.h"
#include "tests/report/preview/PreviewFixture.h"
#include "tests/report/preview/ViewerOnFormFixture.h"
#include "tests/support/PublishedTable.h"
#include "tests/support/ui/UiHarness.h"

#include "platform/ui/StdCtrls.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Puts a preview window class (or none) in place for one test and the one
// there was back after it: the later tests in the process open previews of
// the class the program registered.
class TPreviewerClassScope {
public:
    // The initialiser runs before the body, so FSaved holds the class registered beforehand. Were
    // Put called first, the destructor would put the test's own class back instead of the earlier
    // one.
    explicit TPreviewerClassScope(TClass aFormClass) : FSaved(FindFormClass(TppCustomPreviewer::ClassInfo()))
    {
        Put(aFormClass);
    }
    // Runs on every way out of the scope, so a fatal assertion that returns early or an exception
    // passing through still puts the saved registration back.
    ~TPreviewerClassScope() { Put(FSaved); }
    // Not copyable: a copy would carry the same saved class and write it back a second time, at
    // whatever moment the copy happened to end.
    TPreviewerClassScope(const TPreviewerClassScope&) = delete;
    TPreviewerClassScope& operator=(const TPreviewerClassScope&) = delete;

private:
    // A null class means that none is registered. That one rule serves both ends: a test passes
    // nullptr to take the registration away, and a null FSaved leaves the slot empty again at the
    // end.
    static void Put(TClass aFormClass)
    {
        if (aFormClass)
            RegisterFormClass(TppCustomPreviewer::ClassInfo(), aFormClass);
        else
            UnregisterFormClass(TppCustomPreviewer::ClassInfo());
    }

    TClass FSaved;
};

// The fixture adds print helpers to the viewer and form of ViewerOnFormFixture. Their ASSERT
// macros return from the helper alone, not from the test, so a test that relies on what a helper
// reached calls it inside ASSERT_NO_FATAL_FAILURE, or checks the state itself afterwards.
struct ppViewrTest : ViewerOnFormFixture {
    // The print job of the preview: the main thread asks for nothing, the
    // worker generates afterwards.
    void Print(PreviewFixture& aReport)
    {
        Viewer->SetReport(aReport.Report);
        aReport.Report->PrintToDevices();
        // Pages come in after PrintToDevices, so this waits for the first one while running the
        // message loop. The run may still be going on when Print returns; a test that needs the
        // whole increment follows with WaitIdle.
        ASSERT_TRUE(UiTest::WaitUntil([&] { return Device()->PagesGenerated() > 0; }));
    }

    // A continuous preview at 100 %, once every page is in.
    void PrintEveryPageContinuous(PreviewFixture& aReport, int32_t& aPages)
    {
        // Holds for reports of up to a hundred pages: one increment must reach the end, or the
        // check of LastPageGenerated below fails.
        Viewer->SetPageIncrement(100);
        Viewer->SetPageDisplay(pdContinuous);
        Viewer->SetZoomSetting(zs100Percent);
        Print(aReport);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(Device()->LastPageGenerated());
        // The count goes out through a parameter because gtest's fatal assertions compile only in
        // functions returning void. When one of them fails, the caller's variable keeps the value
        // it had.
        aPages = Device()->PagesGenerated();
    }

    // A continuous preview of whole pages, made a hundred at a time, once
    // its first hundred are in.
    void PrintFirstHundredWholePages(PreviewFixture& aReport)
    {
        Viewer->SetPageIncrement(100);
        Viewer->SetPageDisplay(pdContinuous);
        Viewer->SetZoomSetting(zsWholePage);
        Print(aReport);
        ASSERT_TRUE(WaitIdle());
        // Needs a report longer than a hundred pages, such as the 250 and 150 of its callers. A
        // shorter one would end below the count and fail here.
        ASSERT_EQ(Device()->PagesGenerated(), 100);
    }

    // Both sides have to be quiet, the viewer and the page cache behind its device. Idle does not
    // mean finished: with an increment of 100, a report of 250 pages is idle after the first 100.
    // A timeout gives false and no failure of its own, so callers wrap the call in ASSERT_TRUE.
    bool WaitIdle()
    {
        // Increments of 100 pages under a sanitizer on a loaded machine.
        return UiTest::WaitUntil([&] { return !Viewer->GetBusy() && !Device()->GetPageCacheBusy(); }, 120000);
    }
};

} // namespace

TEST_F(ppViewrTest, SettingsAreHeldToWhatTheViewerTakes)
{
    // The percentage is held between 25 and 250: 10 reads back as 25 and 300 as 250. Giving a
    // percentage also switches the zoom setting to zsPercentage, whatever it was before.
    Viewer->SetZoomPercentage(10);
    EXPECT_EQ(Viewer->GetZoomPercentage(), 25);
    EXPECT_EQ(Viewer->GetZoomSetting(), zsPercentage);
    Viewer->SetZoomPercentage(300);
    EXPECT_EQ(Viewer->GetZoomPercentage(), 250);
    // An increment between two hundreds is not kept as given: 150 reads back as 200.
    Viewer->SetPageIncrement(150);
    EXPECT_EQ(Viewer->GetPageIncrement(), 200);
    Viewer->SetPageSeparation(-5);
    EXPECT_EQ(Viewer->GetPageSeparation(), 0);
    Viewer->SetPageDisplay(pdTwoUp);
    EXPECT_EQ(Viewer->GetPageDisplay(), pdTwoUp);

    // The pointer is kept to compare identity, not class: setting SinglePageOnly to false here has
    // to leave the very same device in place, and a new device of the same class would fail the
    // comparison.
    TppCustomScreenDevice* continuous = Viewer->GetScreenDevice();
    Viewer->SetSinglePageOnly(false);
    EXPECT_EQ(Viewer->GetScreenDevice(), continuous);
    Viewer->SetSinglePageOnly(true);
    EXPECT_NE(dynamic_cast<TppScreenDevice*>(Viewer->GetScreenDevice()), nullptr);
    // With the single-page device in place a continuous display is refused, and the display stays
    // at the pdTwoUp set further up.
    Viewer->SetPageDisplay(pdContinuous);
    EXPECT_EQ(Viewer->GetPageDisplay(), pdTwoUp);
}

TEST_F(ppViewrTest, EveryScreenDeviceIsScreen)
{
    EXPECT_EQ(TppCustomScreenDevice::DeviceName(), QStringLiteral("Screen"));
    EXPECT_EQ(TppScreenDevice::DeviceName(), QStringLiteral("Screen"));
    EXPECT_EQ(TppScrollableScreenDevice::DeviceName(), QStringLiteral("Screen"));
    // The lookup ignores case, as "screen" finds "Screen". Three classes share the name, and the
    // one found is the common base, not either of the concrete devices.
    EXPECT_EQ(FindDeviceClass(QStringLiteral("screen")), TppCustomScreenDevice::ClassInfo());
    EXPECT_EQ(Viewer->GetScreenDevice()->ClassName(), ppScrollableScreenDeviceClassName);
}

TEST_F(ppViewrTest, TheWorkerGeneratesInIncrementsAndNavigationWaitsForThePages)
{
    // Five pages against an increment of 100: the first increment reaches the end of the report,
    // so the last page is known and the status can give the total.
    PreviewFixture report(PreviewFixture::RowsPerPage() * 5);
    Viewer->SetPageIncrement(100);
    Viewer->SetZoomSetting(zs100Percent);
    Print(report);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Device()->PagesGenerated(), 5);
    EXPECT_TRUE(Device()->LastPageGenerated());
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 1);
    EXPECT_EQ(Viewer->GetStatus(), QStringLiteral("Página 1 de 5"));
    Viewer->GotoPage(3);
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 3);
    // A number beyond the end lands on the last page, here 5, once the report is known to be
    // complete.
    Viewer->GotoPage(500);
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 5);
    Viewer->FirstPage();
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 1);
    Viewer->NextPage();
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 2);
    UiTest::SaveScreenshot(Form, QStringLiteral("preview-100"));
}

namespace {

// The paint-box point of a command's middle on the page shown: the first
// clickable command on screen.
TPoint FirstLinkOnScreen(TppViewer* aViewer)
{
    // Probes every third pixel, row by row, so the topmost link wins and the leftmost one within
    // that row. The first hit may lie on the link's very edge, so the point returned is two pixels
    // further in both ways: a hit at 30, 60 gives 32, 62.
    for (int32_t y = 0; y < aViewer->GetHeight(); y += 3)
        for (int32_t x = 0; x < aViewer->GetWidth(); x += 3)
            if (aViewer->FindClickableDrawCommand(x, y))
                return TPoint(x + 2, y + 2);
    // No link on screen. Callers check that X is not negative before they click.
    return TPoint(-1, -1);
}

} // namespace

TEST_F(ppViewrTest, ANumberLinkGoesToItsPageAndOtherLinksAskBeforeOpening)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 3);
    // A target that is a plain number is taken as a page of the report, so a click on it should
    // end on page 3 without reaching the procedure that opens links.
    report.AddLink(QStringLiteral("3"));
    Viewer->SetZoomSetting(zs100Percent);
    Print(report);
    ASSERT_TRUE(WaitIdle());
    const TPoint link = FirstLinkOnScreen(Viewer);
    ASSERT_GE(link.X, 0);
    UiTest::MouseMove(Viewer->GetPaintBox(), link);
    EXPECT_EQ(Viewer->GetCursor(), crHandPoint);
    // Over a link the mouse zoom is off, so that a click there follows the link and does not
    // change the scale.
    EXPECT_FALSE(Viewer->AllowMouseZoom());
    std::vector<QString> opened;
    // Stands in for the opening of links: it records the target and reports success, so nothing is
    // started on the machine that runs the test.
    ppSetOpenLinkProc([&](const QString& aTarget) {
        opened.push_back(aTarget);
        return true;
    });
    UiTest::Click(Viewer->GetPaintBox(), link);
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 3);
    EXPECT_TRUE(opened.empty());
    // The procedure holds a reference to the local vector, so it is taken out before the vector
    // goes.
    ppSetOpenLinkProc(nullptr);
}

TEST_F(ppViewrTest, LinksGoToTheHandlerFirstThenTheDesktopWebLinksWithoutAQuestion)
{
    PreviewFixture report(PreviewFixture::RowsPerPage());
    TppLabel* label = report.AddLink(QStringLiteral("file:///tmp/proposta.pdf"));
    Viewer->SetZoomSetting(zs100Percent);
    Print(report);
    ASSERT_TRUE(WaitIdle());
    const TPoint link = FirstLinkOnScreen(Viewer);
    ASSERT_GE(link.X, 0);
    std::vector<QString> opened;
    ppSetOpenLinkProc([&](const QString& aTarget) {
        opened.push_back(aTarget);
        return true;
    });
    QString seen;
    Viewer->OnHyperlinkClick = [&](TObject*, QString& aAddress, bool& aHandled) {
        seen = aAddress;
        // The address of this test does not contain the word, so the handler sees it, leaves it
        // unhandled, and the viewer goes on to its own question.
        aHandled = aAddress.contains(QLatin1String("handled"));
    };
    // A file is opened only after a Yes naming it.
    Ui.Dialogs().Answer(IDNO);
    UiTest::Click(Viewer->GetPaintBox(), link);
    // The handler gets the plain path: the link was made with a file scheme in front, which is
    // gone by the time it is called.
    EXPECT_EQ(seen, QStringLiteral("/tmp/proposta.pdf"));
    EXPECT_TRUE(opened.empty());
    // Fatal, because the next line reads the last request, and back() on an empty list is
    // undefined.
    ASSERT_FALSE(Ui.Dialogs().Requests().empty());
    EXPECT_TRUE(Ui.Dialogs().Requests().back().Text.contains(QLatin1String("/tmp/proposta.pdf")));
    Ui.Dialogs().Answer(IDYES);
    UiTest::Click(Viewer->GetPaintBox(), link);
    // Comparing the whole list proves two things at once: the Yes opened the file, and the No
    // before it left no entry behind.
    EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("/tmp/proposta.pdf")}));
    (void)label;
    ppSetOpenLinkProc(nullptr);
}

TEST_F(ppViewrTest, TheWheelScrollsAFifthOfItsTurnAndTheHandDragsThePage)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 3);
    Viewer->SetZoomSetting(zs100Percent);
    Print(report);
    ASSERT_TRUE(WaitIdle());
    TScrollBar* vertical = Viewer->GetScrollablePaintBox()->GetVerticalScrollbar();
    TScrollBar* horizontal = Viewer->GetScrollablePaintBox()->GetHorizontalScrollBar();
    ASSERT_TRUE(vertical->GetVisible());
    // A start well away from zero leaves room to move both ways. One notch of the wheel is 120, a
    // fifth of it is 24, so turning down gives 100 + 24 = 124 and turning up brings back 100.
    vertical->SetPosition(100);
    UiTest::Wheel(Viewer->GetPaintBox(), TPoint(100, 100), -120);
    EXPECT_EQ(vertical->GetPosition(), 124);
    UiTest::Wheel(Viewer->GetPaintBox(), TPoint(100, 100), 120);
    EXPECT_EQ(vertical->GetPosition(), 100);
    // The renderer's own position has to follow the bar; the bar alone could move without the page
    // doing so.
    EXPECT_EQ(Device()->GetPageRenderer()->GetCurrentScreenInfo().PosY, 100);
    // Dragging down and right moves the view up and left.
    horizontal->SetPosition(40);
    UiTest::MouseDown(Viewer->GetPaintBox(), TPoint(200, 200));
    // The pointer goes 10 right and 30 down from where it was pressed, and the view goes the other
    // way: vertical 100 - 30 = 70, horizontal 40 - 10 = 30.
    UiTest::MouseMove(Viewer->GetPaintBox(), TPoint(210, 230));
    UiTest::MouseUp(Viewer->GetPaintBox(), TPoint(210, 230));
    EXPECT_EQ(vertical->GetPosition(), 70);
    EXPECT_EQ(horizontal->GetPosition(), 30);
    // Never past the end.
    vertical->SetPosition(vertical->GetMax());
    UiTest::MouseDown(Viewer->GetPaintBox(), TPoint(200, 300));
    // Pulls the page 200 pixels further up with the bar already at its end. The furthest position
    // a view can take is the maximum less the page size, since the bar's range counts the visible
    // part too.
    UiTest::MouseMove(Viewer->GetPaintBox(), TPoint(200, 100));
    UiTest::MouseUp(Viewer->GetPaintBox(), TPoint(200, 100));
    EXPECT_LE(vertical->GetPosition(), vertical->GetMax() - vertical->GetPageSize());
}

TEST_F(ppViewrTest, ZoomClicksGoTwentyPointsInAndOutWithShiftAlone)
{
    PreviewFixture report(PreviewFixture::RowsPerPage());
    Viewer->SetZoomPercentage(100);
    Print(report);
    ASSERT_TRUE(WaitIdle());
    Viewer->SetMouseMode(vmmZoom);
    UiTest::Click(Viewer->GetPaintBox(), TPoint(50, 50));
    // Each click moves the scale by twenty points: 100 to 120, with Shift back to 100. Shift
    // together with Control counts as a plain click, so the third one zooms in to 120 again.
    EXPECT_EQ(Viewer->GetZoomPercentage(), 120);
    UiTest::Click(Viewer->GetPaintBox(), TPoint(50, 50), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Viewer->GetZoomPercentage(), 100);
    UiTest::Click(Viewer->GetPaintBox(), TPoint(50, 50), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Viewer->GetZoomPercentage(), 120);
    EXPECT_EQ(Viewer->GetCalculatedZoom(), 120);
}

// While a far page or "Última Página" waits for its pages, what is on
// screen still scrolls and zooms: only the renderer's own requests freeze it.
TEST_F(ppViewrTest, LastPageBeforeTheEndRequestsTheRestAndLandsOnTheLastPage)
{
    // With 250 pages and an increment of 100 the viewer comes to rest at page 100 with the end
    // unknown, which is the state both navigations have to start from.
    PreviewFixture report(PreviewFixture::RowsPerPage() * 250);
    Viewer->SetPageIncrement(100);
    Viewer->SetZoomSetting(zsPercentage);
    Viewer->SetZoomPercentage(100);
    Print(report);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Device()->PagesGenerated(), 100);
    EXPECT_FALSE(Device()->LastPageGenerated());
    // The order matters. The jump to 150 leaves part of the report unmade, so LastPage still has
    // something to wait for; after LastPage everything is made and a jump would no longer make the
    // cache busy.
    const std::function<void()> navigations[] = {[&] { Viewer->GotoPage(150); }, [&] { Viewer->LastPage(); }};
    for (const auto& navigate : navigations) {
        navigate();
        // Checked without running the message loop in between: the navigation itself must have
        // started the request, or the scrolling and zooming below would not happen during a wait.
        ASSERT_TRUE(Device()->GetPageCacheBusy()) << Device()->PagesGenerated();
        EXPECT_FALSE(Device()->GetPageRenderer()->GetGenerating());
        EXPECT_TRUE(Device()->GetPageControl()->GetEnableScroll());
        // Chooses a scale other than the present one, as setting the same one again would prove
        // nothing. The first round goes from 100 to 150, the second from 150 to 120.
        const int32_t zoom = Viewer->GetCalculatedZoom() == 150 ? 120 : 150;
        Viewer->SetZoomPercentage(zoom);
        EXPECT_EQ(Viewer->GetCalculatedZoom(), zoom);
        TScrollBar* vertical = Viewer->GetScrollablePaintBox()->GetVerticalScrollbar();
        // Read after the zoom, because a new scale may move the view by itself; what differs from
        // here on is the work of the bar alone.
        const int32_t top = Device()->GetPageRenderer()->GetCurrentScreenInfo().PosY;
        vertical->SetPosition(vertical->GetPosition() + 40);
        EXPECT_NE(Device()->GetPageRenderer()->GetCurrentScreenInfo().PosY, top);
        // The next navigation needs an idle cache to start from, and the checks after the loop
        // need the last landing to have taken place.
        ASSERT_TRUE(WaitIdle());
        UiTest::ProcessEvents();
    }
    EXPECT_EQ(Device()->PagesGenerated(), 250);
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 250);
    Viewer->GotoPage(500);
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 250);
}

// A page just past those made, within a screen's worth of them, is waited
// for like any other: the jump never ends on another page.
TEST_F(ppViewrTest, AJumpJustPastThePagesMadeEndsOnThePageAsked)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 250);
    ASSERT_NO_FATAL_FAILURE(PrintFirstHundredWholePages(report));
    // At least one page counts as shown, so page 101, one past the hundred made, really lies
    // within a screen's worth of them, which is the case under test.
    ASSERT_GE(Device()->GetPageRenderer()->GetCurrentScreenInfo().PageCount(), 1);
    Viewer->GotoPage(101);
    ASSERT_TRUE(WaitIdle());
    UiTest::ProcessEvents();
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 101);
}

TEST_F(ppViewrTest, ScrollingNearTheEndAsksForTheNextIncrementOnce)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 150);
    ASSERT_NO_FATAL_FAILURE(PrintFirstHundredWholePages(report));
    TScrollBar* vertical = Viewer->GetScrollablePaintBox()->GetVerticalScrollbar();
    vertical->SetPosition(vertical->GetMax());
    // The request starts from within the scroll itself, before any message is handled.
    EXPECT_TRUE(Device()->GetPageCacheBusy());
    // Again while the cache is busy: nothing more is asked for.
    vertical->SetPosition(vertical->GetMax() - 10);
    ASSERT_TRUE(WaitIdle());
    // The second increment has only the remaining 50 pages to give, so 100 + 50 ends the report.
    EXPECT_EQ(Device()->PagesGenerated(), 150);
}

TEST_F(ppViewrTest, NextPageInContinuousTwoUpStepsTwoPages)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 8);
    Viewer->SetPageDisplay(pdContinuousTwoUp);
    Viewer->SetZoomSetting(zsPageWidth);
    Print(report);
    ASSERT_TRUE(WaitIdle());
    // Pages stand in pairs, 3 beside 4 and 5 beside 6, so a step of one row goes from 3 to 5 and
    // back to 3.
    Viewer->GotoPage(3);
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 3);
    Viewer->NextPage();
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 5);
    Viewer->PriorPage();
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 3);
}

// Scrolled by the bar, line by line or by the wheel, the status names the
// page in view, as the page box does.
TEST_F(ppViewrTest, TheStatusFollowsTheScrolledPageInBothContinuousLayouts)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 30);
    int32_t pages = 0;
    ASSERT_NO_FATAL_FAILURE(PrintEveryPageContinuous(report, pages));
    // The grid gives the row height at the present scale, from which the size of the scroll steps
    // below is taken.
    TppPageGrid* grid = Device()->GetPageGrid();
    TScrollBar* vertical = Viewer->GetScrollablePaintBox()->GetVerticalScrollbar();
    for (const TppPageDisplayType display : {pdContinuous, pdContinuousTwoUp}) {
        Viewer->SetPageDisplay(display);
        UiTest::ProcessEvents();
        // Worked out anew for each layout: two pages to a row make the sheet about half as high,
        // and the end of the bar moves with it.
        const int32_t end = vertical->GetMax() - vertical->GetPageSize();
        // The step count bounds the loop, so a bar that stops short of its end cannot keep the
        // test running for ever.
        for (int32_t step = 0; step < 1000 && vertical->GetPosition() < end; ++step) {
            // Every third step moves the bar itself by a third of a row, the two between go
            // through the viewer's wheel scrolling. Both ways have to refresh the status, and the
            // small steps make the view stop on either side of each page boundary.
            if (step % 3 == 0)
                vertical->SetPosition(vertical->GetPosition() + grid->ScaledRowHeight(1) / 3);
            else
                Viewer->VerticalScroll(-120);
            UiTest::ProcessEvents();
            const int32_t pageNo = Viewer->GetAbsolutePageNo();
            const QString status = QStringLiteral("Página %1 de %2").arg(pageNo).arg(pages);
            ASSERT_EQ(Viewer->GetStatus(), status) << "at " << vertical->GetPosition();
        }
        // Goes back to the top, so the second layout is scrolled from its beginning too and not
        // from where the first one ended.
        Viewer->FirstPage();
    }
}

// The same place of the sheet is another page at another scale: a zoom
// keeps the page shown current and in view, in both continuous layouts,
// whether the page came by a jump (a search hit's or the user's), lies at
// the foot of the sheet or was scrolled into its middle.
TEST_F(ppViewrTest, AZoomKeepsThePageInViewCurrent)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 60);
    int32_t pages = 0;
    ASSERT_NO_FATAL_FAILURE(PrintEveryPageContinuous(report, pages));
    TppPageRenderer* renderer = Device()->GetPageRenderer();
    TppPageGrid* grid = Device()->GetPageGrid();
    TScrollBar* vertical = Viewer->GetScrollablePaintBox()->GetVerticalScrollbar();
    const std::vector<std::pair<const char*, std::function<void()>>> zooms = {
        {"page width", [&] { Viewer->SetZoomSetting(zsPageWidth); }},
        {"whole page", [&] { Viewer->SetZoomSetting(zsWholePage); }},
        {"40%", [&] { Viewer->SetZoomPercentage(40); }},
        {"250%", [&] { Viewer->SetZoomPercentage(250); }},
        {"a zoom click", [&] { Viewer->PerformMouseZoom(20); }},
    };
    // Into the middle of the page: half a page further down at 100%.
    const std::vector<std::pair<const char*, std::function<void(int32_t)>>> arrivals = {
        {"jump", [&](int32_t aPageNo) { Viewer->GotoPage(aPageNo); }},
        {"jump and scroll",
         [&](int32_t aPageNo) {
             Viewer->GotoPage(aPageNo);
             // Half a row at the 100 % set before the arrival. The first row's height serves for
             // every page, as the pages share one paper.
             vertical->SetPosition(vertical->GetPosition() + grid->ScaledRowHeight(1) / 2);
         }},
    };
    // Two layouts, three pages, two arrivals and five zooms make 60 cases. In two-up, 50 stands on
    // the right and 29 on the left, while the last page lies at the foot of the sheet, where the
    // bar has no room left.
    for (const TppPageDisplayType display : {pdContinuous, pdContinuousTwoUp})
        for (const int32_t pageNo : {50, 29, pages})
            for (const auto& [arrival, arrive] : arrivals)
                for (const auto& [zoom, apply] : zooms) {
                    SCOPED_TRACE(::testing::Message() << (display == pdContinuous ? "continuous" : "two-up")
                                                      << ", page " << pageNo << ", " << arrival << ", " << zoom);
                    Viewer->SetPageDisplay(display);
                    // Every case starts again from 100 %, so the zoom of the case before does not
                    // carry over and the half-page scroll has the same meaning each time.
                    Viewer->SetZoomSetting(zs100Percent);
                    arrive(pageNo);
                    // Fatal, since a case that did not arrive on the page would say nothing about
                    // the zoom that follows.
                    ASSERT_EQ(Viewer->GetAbsolutePageNo(), pageNo);
                    apply();
                    UiTest::ProcessEvents();
                    EXPECT_EQ(Viewer->GetAbsolutePageNo(), pageNo);
                    const TppScreenInfo& screen = renderer->GetCurrentScreenInfo();
                    EXPECT_TRUE(screen.Shows(pageNo)) << "at " << screen.PosY;
                    EXPECT_EQ(vertical->GetPosition(), screen.PosY) << "the bar shows where the view is";
                    if (Viewer->GetZoomSetting() == zsWholePage) {
                        // Checked by row, because in two-up two pages share one. The row's top may
                        // not lie above the view nor its bottom below it, both measured in sheet
                        // positions at the new scale.
                        const int32_t row = grid->GetPageInfo(pageNo).RowNo;
                        EXPECT_LE(screen.PosY, grid->ScaledRowTop(row)) << "the page shows whole";
                        EXPECT_GE(screen.PosY + Viewer->GetViewableHeight(), grid->ScaledRowBottom(row));
                    }
                }
}

TEST_F(ppViewrTest, ADrillDownRegeneratesFromThePageBeforeAndKeepsTheEarlierPages)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 8);
    TppLabel* label = report.AddLink(QString());
    int32_t clicks = 0;
    // The click handler marks the command for a redraw, which is how a report's own code asks for
    // the pages to be made again after it has changed something.
    label->OnDrawCommandClick = [&](TObject*, TObject* aCommand) {
        ++clicks;
        static_cast<TppDrawCommand*>(aCommand)->SetRedrawPage(true);
    };
    Viewer->SetZoomSetting(zs100Percent);
    Print(report);
    ASSERT_TRUE(WaitIdle());
    Viewer->GotoPage(7);
    ASSERT_EQ(Viewer->GetAbsolutePageNo(), 7);
    // Remembered to show that the regeneration works on the same store: a new page file would mean
    // that the pages before were thrown away.
    const QString firstPageFile = Device()->GetPageCache()->GetPageCacheFile()->GetPageFileName();
    std::vector<int32_t> received;
    // Set only after the first run, so the list holds the pages of the regeneration and nothing
    // else.
    Viewer->OnPageReceive = [&](TObject*, TObject* aPage) {
        received.push_back(static_cast<TppPage*>(aPage)->GetAbsolutePageNo());
    };
    const TPoint link = FirstLinkOnScreen(Viewer);
    ASSERT_GE(link.X, 0);
    UiTest::Click(Viewer->GetPaintBox(), link);
    EXPECT_EQ(clicks, 1);
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(received.empty());
    // The click was on page 7, and the generation starts again one page before it, at 7 - 1 = 6.
    // Page 5 therefore has to be still in the cache.
    EXPECT_EQ(received.front(), 6);
    EXPECT_EQ(Device()->GetPageCache()->GetPageCacheFile()->GetPageFileName(), firstPageFile);
    EXPECT_TRUE(Device()->GetPageCache()->GetPage(5));
}

TEST_F(ppViewrTest, AReportWithoutDataShowsOneBlankPageOfItsPaper)
{
    PreviewFixture report(0);
    report.Report->SetNoDataBehaviors(TppNoDataBehaviors{ndBlankPage});
    Viewer->SetZoomSetting(zsWholePage);
    Viewer->SetReport(report.Report);
    report.Report->PrintToDevices();
    ASSERT_TRUE(WaitIdle());
    // The blank page is awaited in the viewer's list of shown pages, which also makes sure that
    // there is a first entry to read below.
    ASSERT_TRUE(UiTest::WaitUntil([&] { return Viewer->GetCurrentPages().size() == 1; }));
    TppPage* page = Viewer->GetCurrentPages().front();
    EXPECT_EQ(page->GetAbsolutePageNo(), 1);
    // The blank page takes its width from the report's printer setup, so a report without data
    // still shows its own paper.
    EXPECT_EQ(page->GetPageDef()->GetmmWidth(), report.Report->GetPrinterSetup()->GetPageDef()->GetmmWidth());
    EXPECT_TRUE(Device()->GetNoDataReport());
    UiTest::SaveScreenshot(Form, QStringLiteral("preview-nodata"));
}

TEST_F(ppViewrTest, CancellingNavigatingAndDestroyingDuringGenerationStayHarmless)
{
    for (int32_t round = 0; round < 4; ++round) {
        PreviewFixture report(PreviewFixture::RowsPerPage() * 20);
        auto* viewer = new TppViewer(Form);
        viewer->SetParent(Form);
        viewer->SetAlign(alClient);
        viewer->SetPageIncrement(0);
        viewer->SetReport(report.Report);
        report.Report->PrintToDevices();
        // The round number moves the moment of the interruption: the rounds wait for at least one,
        // two, three and four pages.
        ASSERT_TRUE(UiTest::WaitUntil([&] { return viewer->GetScreenDevice()->PagesGenerated() > round; }));
        // Three navigations one upon the other, without running the loop between them, so later
        // ones come while an earlier one may still wait for its pages.
        viewer->NextPage();
        viewer->LastPage();
        viewer->GotoPage(15);
        // Rounds 0 and 2 cancel and generate again before the viewer goes; rounds 1 and 3 free it
        // with the navigations still open.
        if (round % 2 == 0) {
            viewer->Cancel();
            viewer->RegenerateReport();
            ASSERT_TRUE(UiTest::WaitUntil([&] { return viewer->GetScreenDevice()->PagesGenerated() > 0; }));
        }
        // Freed here and not left to the form that owns it, so that it goes before the report,
        // which ends with the round.
        delete viewer;
        // Lets whatever was still queued for the main thread run now, when the viewer is gone.
        UiTest::ProcessEvents();
        EXPECT_FALSE(report.Report->GetPublisher()->GetBusy());
    }
}

// The report goes while the worker still generates its pages, with a
// viewer of its own and with its preview window: the worker stops and lets
// go of it before any part of it is freed.
TEST_F(ppViewrTest, FreeingTheReportWhileItsPagesGenerateStopsTheWorkerFirst)
{
    for (bool ownPreview : {false, true}) {
        // Held by a pointer so the test can choose the moment of its end. With 400 pages the
        // worker is still far from done when that moment comes.
        auto report = std::make_unique<PreviewFixture>(PreviewFixture::RowsPerPage() * 400);
        TppViewer* viewer = Viewer;
        if (ownPreview) {
            // Not modal, so Print returns to the test while the window is open and generating.
            report->Report->SetModalPreview(false);
            report->Report->SetDeviceType(QStringLiteral("Screen"));
            report->Report->Print();
            viewer = dynamic_cast<TppViewer*>(report->Report->GetPreviewForm()->GetViewer());
            ASSERT_NE(viewer, nullptr);
        } else {
            Viewer->SetPageIncrement(0);
            Viewer->SetReport(report->Report);
            report->Report->PrintToDevices();
        }
        auto* device = dynamic_cast<TppScrollableScreenDevice*>(viewer->GetScreenDevice());
        ASSERT_TRUE(UiTest::WaitUntil([&] { return device->PagesGenerated() > 2; }));
        // Without this the test could pass on a run that had already ended, with no worker left to
        // stop.
        ASSERT_FALSE(device->LastPageGenerated());
        report.reset();
        UiTest::ProcessEvents();
        // The preview window belongs to the report's own preview, so after the reset nothing is
        // read through viewer or device in that round. The fixture's viewer outlives the report
        // and can be asked whether it let go of it.
        if (!ownPreview) {
            EXPECT_EQ(Viewer->GetReport(), nullptr);
            EXPECT_FALSE(Device()->GetPageCacheBusy());
        }
    }
}

TEST_F(ppViewrTest, ScreenshotsOfEveryDisplay)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 6);
    TppPageBorder border(nullptr);
    border.SetVisible(true);
    border.SetShadow(true);
    Viewer->SetPageBorder(&border);
    Print(report);
    ASSERT_TRUE(WaitIdle());
    struct TShot {
        const char* Name;
        TppPageDisplayType Display;
        TppZoomSettingType Zoom;
    };
    const std::vector<TShot> shots = {
        {"preview-wholepage", pdSingle, zsWholePage},
        {"preview-pagewidth", pdContinuous, zsPageWidth},
        {"preview-100percent", pdContinuous, zs100Percent},
        {"preview-twoup", pdTwoUp, zsWholePage},
        {"preview-continuous-twoup", pdContinuousTwoUp, zsPageWidth},
    };
    for (const TShot& shot : shots) {
        Viewer->SetPageDisplay(shot.Display);
        Viewer->SetZoomSetting(shot.Zoom);
        Viewer->GotoPage(3);
        UiTest::ProcessEvents();
        const QString file = UiTest::SaveScreenshot(Form, QString::fromLatin1(shot.Name));
        EXPECT_FALSE(file.isEmpty());
        EXPECT_GE(Viewer->GetAbsolutePageNo(), 3) << shot.Name;
    }
}

namespace {

// A preview window as plain as can be: a viewer on a form.
class TTestPreviewForm : public TppCustomPreviewer {
    VELMIRA_CLASS(TTestPreviewForm, TppCustomPreviewer)

public:
    // The form owns the viewer, so the raw pointer is never deleted here; it goes with the form's
    // other components.
    explicit TTestPreviewForm(TComponent* aOwner) : TppCustomPreviewer(aOwner), FViewer(new TppViewer(this))
    {
        FViewer->SetParent(this);
        FViewer->SetAlign(alClient);
    }
    TObject* GetViewer() const override { return FViewer; }

protected:
    // Passes the form's report on to its viewer. A report that is not a TppProducer casts to null,
    // and the viewer is then given no report.
    void ReportAssigned() override { FViewer->SetReport(dynamic_cast<TppProducer*>(GetReport())); }

private:
    TppViewer* FViewer;
};

VELMIRA_CLASS_INFO(TTestPreviewForm, table) {}

} // namespace

TEST_F(ppViewrTest, TheProducerHandsItsPreviewSettingsToTheViewerOfItsPreviewWindow)
{
    // Declared before the report, so it ends after it: the window class stays registered as long
    // as the report can still use it.
    const TPreviewerClassScope previewer(TTestPreviewForm::ClassInfo());
    PreviewFixture report(PreviewFixture::RowsPerPage());
    TppPreviewFormSettings* settings = report.Report->GetPreviewFormSettings();
    settings->SetPageDisplay(pdContinuousTwoUp);
    // The values lie within the viewer's limits, 300 being a whole hundred and 80 between 25 and
    // 250, so a difference further down means a setting that was not handed over.
    settings->SetPageIncrement(300);
    settings->SetPageSeparation(6);
    settings->SetZoomPercentage(80);
    settings->SetWindowState(wsMaximized);
    settings->GetPageBorder()->SetVisible(true);
    settings->GetPageBorder()->SetColor(clRed);
    report.Report->SetModalPreview(false);
    report.Report->SetDeviceType(QStringLiteral("Screen"));
    int32_t assigned = 0;
    auto* listener = new TppCommunicator(Form);
    TppEvents events;
    // The listener asks for this one event only, so the count is that of the settings being
    // assigned and not of the many other notices of a run.
    events.Include(static_cast<uint8_t>(ppevAssignPreviewFormSettings));
    listener->SetEventNotifies(events);
    listener->OnEventNotify = [&](TObject*, TppCommunicator*, int32_t, TraParamList*) { ++assigned; };
    report.Report->AddEventNotify(listener);
    report.Report->Print();
    auto* form = dynamic_cast<TTestPreviewForm*>(report.Report->GetPreviewForm());
    ASSERT_NE(form, nullptr);
    auto* viewer = dynamic_cast<TppViewer*>(form->GetViewer());
    // Exactly once: the settings must not be handed over a second time, which would undo changes
    // made in between.
    EXPECT_EQ(assigned, 1);
    EXPECT_EQ(viewer->GetPageDisplay(), pdContinuousTwoUp);
    EXPECT_EQ(viewer->GetPageIncrement(), 300);
    EXPECT_EQ(viewer->GetPageSeparation(), 6);
    EXPECT_EQ(viewer->GetZoomSetting(), zsPercentage);
    EXPECT_EQ(viewer->GetZoomPercentage(), 80);
    EXPECT_TRUE(viewer->GetPageBorder()->GetVisible());
    EXPECT_EQ(viewer->GetPageBorder()->GetColor(), clRed);
    ASSERT_TRUE(UiTest::WaitUntil([&] { return viewer->GetScreenDevice()->LastPageGenerated(); }));
    // The form owns the listener, so it outlives this test body and its reference to the local
    // counter. It is taken off the report before the counter goes.
    report.Report->RemoveEventNotify(listener);
    delete form;
}

TEST_F(ppViewrTest, ExportingPutsTheReportsSettingsBackAlsoWhenItFails)
{
    PreviewFixture report(PreviewFixture::RowsPerPage());
    Print(report);
    ASSERT_TRUE(WaitIdle());
    // The name and the device type are set to values unlike those passed to the export, so putting
    // them back can be told from never having changed them.
    report.Report->SetTextFileName(QStringLiteral("antes.pdf"));
    report.Report->SetDeviceType(QStringLiteral("Printer"));
    // Without a preview window class printing to the screen fails.
    {
        // The empty registration lasts for this block alone; the window class is back before the
        // checks that follow.
        const TPreviewerClassScope none(nullptr);
        EXPECT_ANY_THROW(Viewer->ExportToFile(QStringLiteral("Screen"), QStringLiteral("depois.pdf")));
    }
    EXPECT_EQ(report.Report->GetDeviceType(), QStringLiteral("Printer"));
    EXPECT_EQ(report.Report->GetTextFileName(), QStringLiteral("antes.pdf"));
    EXPECT_FALSE(report.Report->GetAllowPrintToFile());
    EXPECT_FALSE(report.Report->GetAllowPrintToArchive());
    // The viewer's device also has to be tied to the report's publisher again, or the preview
    // would stay cut off after a failed export.
    EXPECT_EQ(Viewer->GetScreenDevice()->GetPublisher(), report.Report->GetPublisher());
}

TEST_F(ppViewrTest, TheRendererCentresANarrowSheetAndOnlyCopiesWhenScrollingWithinItsPages)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 3);
    Viewer->SetZoomPercentage(25);
    Viewer->SetPageDisplay(pdContinuous);
    Print(report);
    ASSERT_TRUE(WaitIdle());
    TppPageRenderer* renderer = Device()->GetPageRenderer();
    TppPageGrid* grid = Device()->GetPageGrid();
    // A quarter of A4 is narrower than the viewer: centred across.
    EXPECT_EQ(renderer->GetScreenMargin().Left, Viewer->GetViewableWidth() / 2 - grid->GetWidth() / 2);
    EXPECT_EQ(renderer->GetPageImage()->GetPixelFormat(), pf16bit);
    EXPECT_EQ(renderer->GetPageImage()->GetWidth(), Viewer->GetWidth());

    Viewer->SetZoomSetting(zs100Percent);
    UiTest::ProcessEvents();
    // Taller and wider than the viewer: dead space at the top, the
    // horizontal bar's room below only because it is wider too.
    EXPECT_EQ(renderer->GetScreenMargin().Top, renderer->GetDeadSpace());
    // The sheet counts as too wide once its width and the dead space on both sides reach the
    // viewable width. Only then is the height of the horizontal bar added to the bottom margin.
    const bool wider = Viewer->GetViewableWidth() <= grid->GetWidth() + 2 * renderer->GetDeadSpace();
    const int32_t bar = Viewer->GetScrollablePaintBox()->GetHorizontalScrollBar()->GetHeight();
    EXPECT_EQ(renderer->GetScreenMargin().Bottom, renderer->GetScreenMargin().Top + (wider ? bar : 0));
    TScrollBar* vertical = Viewer->GetScrollablePaintBox()->GetVerticalScrollbar();
    // Two moves: the first brings the view to a known place, the second shifts it by five pixels
    // within pages already drawn. For that one the picture is moved along and the count of pages
    // drawn stays at 0.
    vertical->SetPosition(40);
    vertical->SetPosition(45);
    EXPECT_EQ(renderer->GetPagesDrawn(), 0);
    EXPECT_EQ(renderer->GetCurrentScreenInfo().PosY, 45);
}

TEST_F(ppViewrTest, PastTheLastPageOfAContinuousReportLiesOnlyBackground)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 3);
    Viewer->SetPageDisplay(pdContinuous);
    Viewer->SetZoomSetting(zsWholePage);
    Print(report);
    ASSERT_TRUE(WaitIdle());
    TppPageRenderer* renderer = Device()->GetPageRenderer();
    TppPageGrid* grid = Device()->GetPageGrid();
    TScrollBar* vertical = Viewer->GetScrollablePaintBox()->GetVerticalScrollbar();
    // After the last page: the window grows (the search bar closes), or a
    // search hit near the page's foot asks for the bar's very end.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"grown", [&] { Form->SetClientSize(800, 640); }},
        {"hit", [&] { Device()->GetPageControl()->SetScrollPosition(0, vertical->GetMax()); }},
    };
    for (const auto& [name, after] : cases) {
        // Each case starts at the same size and at the first page, so the growth of the case
        // before is undone and LastPage really has to move the view.
        Form->SetClientSize(800, 600);
        Viewer->FirstPage();
        UiTest::ProcessEvents();
        Viewer->LastPage();
        UiTest::ProcessEvents();
        after();
        UiTest::ProcessEvents();
        UiTest::SaveScreenshot(Form, QStringLiteral("preview-past-last-page-%1").arg(QLatin1String(name)));
        const QImage shown = UiTest::Grab(Viewer);
        const TppScreenInfo& screen = renderer->GetCurrentScreenInfo();
        // The sheet ends after the rows and both margins. The lower edge of the view may touch
        // that end but not pass it.
        const int32_t sheetEnd = grid->GetHeight() + renderer->GetScreenMargin().Top + renderer->GetScreenMargin().Bottom;
        EXPECT_LE(screen.PosY + Viewer->GetHeight(), sheetEnd) << name;
        // Below the last page and its border, across the page's columns.
        const int32_t pageEnd = grid->ScaledRowBottom(grid->GetRows().GetCount()) - screen.PosY + 4;
        // The vertical bar has colours of its own, so the comparison stops where it begins.
        const int32_t barLeft = Viewer->GetWidth() - vertical->GetWidth();
        // The corner pixel is the reference, so the test does not depend on a particular
        // background colour.
        const TColor background = UiTest::PixelColor(shown, 2, 2);
        int32_t stale = 0;
        // When the last page ends above the view the row is negative, and the scan then starts at
        // the top of the picture, as there is no pixel above it. Each pixel unlike the background
        // adds one to the count.
        for (int32_t y = std::max(pageEnd, 0); y < shown.height(); ++y)
            for (int32_t x = 0; x < barLeft; ++x)
                stale += UiTest::PixelColor(shown, x, y) != background;
        EXPECT_EQ(stale, 0) << name << " from row " << pageEnd;
    }
}

TEST_F(ppViewrTest, TwoPagesSideBySideStandApartByTheBackgroundAt96And144Ppi)
{
    // Puts the screen back to 96 on every way out, so a failed assertion in the 144 round does not
    // leave the later tests at that resolution.
    struct TPpiBack {
        ~TPpiBack() { Screen()->SetPixelsPerInch(96); }
    } ppiBack;
    for (const int32_t ppi : {96, 144})
        for (const TppPageDisplayType display : {pdTwoUp, pdContinuousTwoUp}) {
            SCOPED_TRACE(testing::Message() << ppi << " ppi, display " << int(display));
            // Set before the report is made and printed, so the layout of this round is worked out
            // wholly at the new resolution.
            Screen()->SetPixelsPerInch(ppi);
            PreviewFixture report(PreviewFixture::RowsPerPage() * 4);
            Viewer->SetPageDisplay(display);
            Viewer->SetZoomSetting(zsWholePage);
            Print(report);
            ASSERT_TRUE(WaitIdle());
            Viewer->GotoPage(3);
            UiTest::ProcessEvents();
            const QImage shown = UiTest::Grab(Viewer);
            UiTest::SaveScreenshot(Form, QStringLiteral("preview-%1-%2ppi")
                                             .arg(QLatin1String(display == pdTwoUp ? "twoup" : "continuous-twoup"))
                                             .arg(ppi));
            // The blank line with most white crosses both sheets' margins:
            // there they are two runs of white, and every pixel of the column
            // after the first, from the sheet's top to its bottom, is
            // background.
            const auto white = [&](int32_t x, int32_t y) { return (shown.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; };
            // Collects the white stretches of one line as half-open pairs. A pixel equal to the
            // last end extends that stretch, any other white one starts a new one: white at 10, 11
            // and 12 gives 10, 11, then 10, 12, then 10, 13.
            const auto whiteRuns = [&](int32_t y) {
                std::vector<std::pair<int32_t, int32_t>> runs;
                for (int32_t x = 0; x < shown.width(); ++x)
                    if (white(x, y) && (runs.empty() || runs.back().second != x))
                        runs.emplace_back(x, x + 1);
                    else if (white(x, y))
                        ++runs.back().second;
                // A scroll bar's light edge is no sheet.
                std::erase_if(runs, [](const auto& aRun) { return aRun.second - aRun.first < 50; });
                return runs;
            };
            int32_t line = 0;
            int32_t most = 0;
            for (int32_t y = 0; y < shown.height(); ++y) {
                int32_t count = 0;
                for (const auto& [from, to] : whiteRuns(y))
                    count += to - from;
                // Strictly more, so among equal lines the first one is kept.
                if (count > most) {
                    most = count;
                    line = y;
                }
            }
            const std::vector<std::pair<int32_t, int32_t>> runs = whiteRuns(line);
            // Sheets that touch would join into one stretch. The check is fatal because the lines
            // below read the first stretch.
            ASSERT_EQ(runs.size(), 2u) << "the sheets touch on line " << line;
            // One pixel in from the left sheet's edge lies its blank margin, white over the whole
            // height. Walking up and down this column from the line found therefore gives the
            // sheet's top and bottom.
            const int32_t inside = runs[0].first + 1;
            int32_t top = line;
            while (top > 0 && white(inside, top - 1))
                --top;
            int32_t bottom = line;
            while (bottom + 1 < shown.height() && white(inside, bottom + 1))
                ++bottom;
            const TColor background = UiTest::PixelColor(shown, 0, line);
            // The end of a stretch is exclusive, so runs[0].second is the first column beside the
            // left sheet. The whole height is checked, as a line of the other sheet could touch it
            // at one place only.
            for (int32_t y = top; y <= bottom; ++y)
                ASSERT_EQ(UiTest::PixelColor(shown, runs[0].second, y), background) << "at " << runs[0].second << "," << y;
            // The viewer outlives the report of this round, so it lets go of it before the report
            // is freed.
            Viewer->SetReport(nullptr);
        }
}

// The notices the worker posts of its run reach only a viewer still there
// and whole. Freeing the viewer while its worker runs stops the worker
// before the viewer's life token goes, as the worker takes the token on its
// own thread: a worker let go from inside the destruction still finds it.
// What the worker posted meanwhile (the run's state, the no-data page) runs
// while the worker stops, finds the viewer going and tells nobody.
TEST_F(ppViewrTest, NoticesPostedByTheWorkerNeverRunInsideTheViewersDestruction)
{
    PreviewFixture report(PreviewFixture::RowsPerPage() * 400);
    Viewer->SetPageIncrement(0);
    // The worker waits at the end of its first page until the viewer's
    // destruction has begun; then it tells the run's state, as the device's
    // job events do from whichever thread runs them, and that the report
    // has no data and wants a blank page, as a report's event does.
    const std::weak_ptr<void> life = Viewer->GetLife();
    std::atomic<bool> held = false;
    std::atomic<int32_t> ranWithoutTheToken = 0;
    TEvent going(true, false);
    report.Report->OnEndPage = [&](TObject*) {
        // Lets the first page the worker ends through and no other, as exchange returns the
        // earlier value. The main thread must never wait here: it is the one that has to set the
        // event.
        if (TThread::IsMainThread() || held.exchange(true))
            return;
        going.WaitFor();
        // Looked at once after the wait and again after the notices, so a token lost at either
        // moment adds to the count.
        ranWithoutTheToken += life.expired();
        Viewer->DoOnPrintStateChange();
        bool blankPage = true;
        TraParamList params;
        for (const char* name : {"aDialog", "aShowDialog", "aDrawCommand", "aAddDrawCommand"})
            params.AddParam(QString::fromLatin1(name), daBoolean);
        params.AddParam(QStringLiteral("aBlankPage"), daBoolean);
        // The flag is the fifth parameter, so its index is 4; the four names added in the loop
        // take 0 to 3.
        params.CreateValuePointer(4, &blankPage);
        report.Report->SendEventNotify(report.Report, ppevNoData, &params);
        ranWithoutTheToken += life.expired();
    };
    Viewer->SetReport(report.Report);
    report.Report->PrintToDevices();
    // The worker must already be waiting inside its handler when the deletion starts, or the
    // notices would not fall into it.
    ASSERT_TRUE(UiTest::WaitUntil([&] { return held.load(); })) << "the worker never ended a page";
    TppCommunicator listener(nullptr);
    // The viewer's removal notice shows that its destruction has begun. Setting the event from
    // within it lets the worker go on while the main thread is still inside delete.
    listener.OnNotify = [&](TObject*, TppCommunicator*, TppOperationType aOperation) {
        if (aOperation == ppopRemove)
            going.SetEvent();
    };
    Viewer->GetWalkieTalkie()->AddNotify(&listener);
    bool destroying = false;
    int32_t toldWhileDestroying = 0;
    // Adds one only once destroying is set, so notices told during the ordinary run before it do
    // not count.
    Viewer->OnPrintStateChange = [&](TObject*) { toldWhileDestroying += destroying; };
    destroying = true;
    delete Viewer;
    EXPECT_EQ(toldWhileDestroying, 0);
    EXPECT_EQ(ranWithoutTheToken, 0) << "the viewer's life token went while its worker still ran";
    // The viewer was freed by the test itself, so the fixture's pointer must not go on naming it.
    Viewer = nullptr;
    UiTest::ProcessEvents();
    EXPECT_FALSE(report.Report->GetPublisher()->GetBusy());
}

// ---------------------------------------------------------------------------
// The names a stored definition or a script gives the viewer

namespace {

// A form holding a viewer and a scroll box, with a published handler for
// each of their events; each call is counted under the event's name.
class TViewerHandlers : public TComponent {
    VELMIRA_CLASS(TViewerHandlers, TComponent)

public:
    using TComponent::TComponent;

    void PageChanged(TObject*) { Calls.push_back("OnPageChange"); }
    void PrintStateChanged(TObject*) { Calls.push_back("OnPrintStateChange"); }
    void StatusChanged(TObject*) { Calls.push_back("OnStatusChange"); }
    // Changes both reference arguments, so the caller can see that the handler's answers come back
    // through the event.
    void LinkClicked(TObject*, QString& aAddress, bool& aHandled)
    {
        Calls.push_back("OnHyperlinkClick");
        aAddress = QStringLiteral("seen");
        aHandled = true;
    }
    void DraggedOver(TObject*, TObject*, int32_t, int32_t, TDragState, bool& aAccept)
    {
        Calls.push_back("OnDragOver");
        aAccept = true;
    }
    void Dropped(TObject*, TObject*, int32_t, int32_t) { Calls.push_back("OnDragDrop"); }
    // Counts the call only when position and type are those the test sent. A wrong value leaves
    // its name out of the list, and the comparison at the end fails.
    void ScrolledVertically(TObject*, int16_t aPosition, TppVerticalScrollEventType aType)
    {
        if (aPosition == 40 && aType == vsThumbTrack)
            Calls.push_back("OnVerticalScroll");
    }
    void ScrolledHorizontally(TObject*, int16_t aPosition, TppHorizontalScrollEventType aType)
    {
        if (aPosition == 30 && aType == hsThumbPos)
            Calls.push_back("OnHorizontalScroll");
    }
    void ScrollingInView(TObject*, TControl*, bool& aAccept)
    {
        Calls.push_back("OnScrollInView");
        aAccept = false;
    }

    std::vector<std::string> Calls;
};

} // namespace

VELMIRA_CLASS_INFO(TViewerHandlers, table)
{
    using H = TViewerHandlers;
    // The stored definitions bind an event by this text, so each name has to match the one given
    // in the tests' value lists.
    table.Method("PageChanged", &H::PageChanged);
    table.Method("PrintStateChanged", &H::PrintStateChanged);
    table.Method("StatusChanged", &H::StatusChanged);
    table.Method("LinkClicked", &H::LinkClicked);
    table.Method("DraggedOver", &H::DraggedOver);
    table.Method("Dropped", &H::Dropped);
    table.Method("ScrolledVertically", &H::ScrolledVertically);
    table.Method("ScrolledHorizontally", &H::ScrolledHorizontally);
    table.Method("ScrollingInView", &H::ScrollingInView);
}

// Every name of the viewer's definition is published; its stored values and
// its report read back as they were written, and its events bind to the
// form's methods by name and fire from the viewer and its paint box.
TEST_F(ppViewrTest, TheViewersDefinitionReadsBackAndItsEventsBindByName)
{
    PublishedTable::ExpectNames(
        TppViewer::ClassInfo(),
        {"Align", "Alignment", "Anchors", "BevelInner", "BevelOuter", "BevelWidth", "BorderWidth", "BorderStyle", "Color",
         "Ctl3D", "DeadSpace", "MouseMode", "PageColor", "PageDisplay", "PageIncrement", "PageSeparation", "PageBorder",
         "SinglePageOnly", "ParentCtl3D", "ParentShowHint", "PopupMenu", "ShowHint", "Report", "Visible",
         "ZoomPercentage", "ZoomSetting", "OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnMouseDown",
         "OnMouseMove", "OnMouseUp", "OnPageChange", "OnPrintStateChange", "OnResize", "OnHyperlinkClick",
         "OnStatusChange"});
    TViewerHandlers form(nullptr);
    auto* report = new TppReport(&form);
    // The stored definition names its report as ppReport1; the name is given before the reading,
    // so there is a component to find.
    report->SetName(QStringLiteral("ppReport1"));
    const PublishedTable::TPlace place{"Form1: TViewerHandlers", "Viewer1: TppViewer"};
    PublishedTable::ExpectReadBack(&form, place,
                                   {{"Alignment", "taLeftJustify"},
                                    {"BevelInner", "bvLowered"},
                                    {"BevelOuter", "bvRaised"},
                                    {"BevelWidth", "2"},
                                    {"BorderWidth", "3"},
                                    {"BorderStyle", "bsSingle"},
                                    {"Ctl3D", "False"},
                                    {"ParentCtl3D", "False"},
                                    {"Report", "ppReport1"},
                                    {"OnDragDrop", "Dropped"},
                                    {"OnDragOver", "DraggedOver"},
                                    {"OnPageChange", "PageChanged"},
                                    {"OnPrintStateChange", "PrintStateChanged"},
                                    {"OnHyperlinkClick", "LinkClicked"},
                                    {"OnStatusChange", "StatusChanged"}});
    auto* viewer = dynamic_cast<TppViewer*>(form.FindComponent(QStringLiteral("Viewer1")));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->GetReport(), report);
    viewer->DoOnPageChange();
    viewer->DoOnPrintStateChange();
    viewer->DoOnStatusChange();
    QString address = QStringLiteral("https://example.com");
    bool handled = false;
    // Called directly, without a link on screen: what is tested is that the bound method receives
    // the references and can change them.
    viewer->OnHyperlinkClick(viewer, address, handled);
    EXPECT_TRUE(handled && address == QStringLiteral("seen"));
    // The paint box made at loading takes the viewer's drag handlers.
    bool accept = false;
    viewer->GetPaintBox()->DragOver(viewer, 1, 1, dsDragMove, accept);
    EXPECT_TRUE(accept);
    viewer->GetPaintBox()->DragDrop(viewer, 1, 1);
    // The whole list is compared, so a call missing, made twice or made out of order fails alike.
    EXPECT_EQ(form.Calls, (std::vector<std::string>{"OnPageChange", "OnPrintStateChange", "OnStatusChange",
                                                   "OnHyperlinkClick", "OnDragOver", "OnDragDrop"}));
    // The form owns both report and viewer, so the tie is undone before the form frees them.
    viewer->SetReport(nullptr);
}

// Ctl3D set by itself stops following the parent; following the parent
// again brings back the parent's 3-D look.
TEST_F(ppViewrTest, Ctl3DAndParentCtl3DFollowEachOther)
{
    // The steps build on one another, so their order matters. The third sets Ctl3D to the value it
    // already has and must still stop following the parent; the fourth stops following and keeps
    // the look it had.
    const struct {
        const char* Set;
        bool Value;
        bool Ctl3D;
        bool ParentCtl3D;
    } steps[] = {{"Ctl3D", false, false, false}, {"ParentCtl3D", true, true, true},
                 {"Ctl3D", true, true, false},   {"ParentCtl3D", false, true, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Set);
        // Goes through the published property by its name, the way a stored definition or a script
        // sets it.
        SetOrdProp(Viewer, step.Set, step.Value);
        EXPECT_EQ(Viewer->GetCtl3D(), step.Ctl3D);
        EXPECT_EQ(Viewer->GetParentCtl3D(), step.ParentCtl3D);
    }
}

// The scroll box's three events bind by name and fire: the bars' messages
// with their positions, and a child taking the focus, which the handler
// keeps from scrolling.
TEST_F(ppViewrTest, TheScrollBoxsEventsBindByNameAndFire)
{
    PublishedTable::ExpectNames(TppScrollBox::ClassInfo(), {"OnScrollInView", "OnVerticalScroll", "OnHorizontalScroll"});
    TViewerHandlers form(nullptr);
    const PublishedTable::TPlace place{"Form1: TViewerHandlers", "ScrollBox1: TppScrollBox"};
    PublishedTable::ExpectReadBack(&form, place,
                                   {{"OnScrollInView", "ScrollingInView"},
                                    {"OnVerticalScroll", "ScrolledVertically"},
                                    {"OnHorizontalScroll", "ScrolledHorizontally"}});
    auto* box = dynamic_cast<TppScrollBox*>(form.FindComponent(QStringLiteral("ScrollBox1")));
    ASSERT_NE(box, nullptr);
    // The box changes owner, from the component that holds the handlers to the real form, where it
    // can be shown and its child can take the focus.
    form.RemoveComponent(box);
    Form->InsertComponent(box);
    box->SetParent(Form);
    box->SetBounds(0, 0, 100, 100);
    box->BringToFront();
    auto* edit = new TEdit(Form);
    edit->SetParent(box);
    // At 400 in a box 100 high the edit lies out of view, so giving it the focus asks for a
    // scroll.
    edit->SetBounds(0, 400, 80, 20);
    // The low word of the message carries the kind of scroll and the high word the position, so 40
    // shifted by 16 arrives in the handler as 40.
    box->Perform(WM_VSCROLL, SB_THUMBTRACK | (40u << 16));
    box->Perform(WM_HSCROLL, SB_THUMBPOSITION | (30u << 16));
    edit->SetFocus();
    EXPECT_EQ(box->GetVertScrollBar()->GetPosition(), 0) << "the handler refused the scroll";
    EXPECT_EQ(form.Calls, (std::vector<std::string>{"OnVerticalScroll", "OnHorizontalScroll", "OnScrollInView"}));
}
