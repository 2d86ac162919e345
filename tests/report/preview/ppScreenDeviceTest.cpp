// The single-page screen device: the zoom arithmetic at 96 and 144 pixels
// per inch (page width with the scroll bar's room, the whole page with its
// shrinking steps), the page image without a viewer, navigation that asks
// for no page where none is needed, and the status announced once.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Exceptions.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppUnits.h"
#include "report/preview/ppScreenDevice.h"
#include "report/preview/ppScrollBox.h"
#include "report/preview/ppViewr.h"
#include "tests/report/preview/PreviewFixture.h"
#include "tests/support/ui/UiHarness.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

// The screen's resolution for one test.
class TScreenResolution {
public:
    explicit TScreenResolution(int32_t aPixelsPerInch) : FSaved(ppScreenPixelsPerInch())
    {
        ppSetScreenPixelsPerInch(aPixelsPerInch);
    }
    ~TScreenResolution() { ppSetScreenPixelsPerInch(FSaved); }
    TScreenResolution(const TScreenResolution&) = delete;
    TScreenResolution& operator=(const TScreenResolution&) = delete;

private:
    int32_t FSaved;
};

struct ppScreenDeviceTest : ::testing::Test {
    UiTest::TUiApp Ui;
    TForm* Form = Ui.App().CreateForm<TForm>();
    TppViewer* Viewer = new TppViewer(Form);

    TppScreenDevice* Device() const { return dynamic_cast<TppScreenDevice*>(Viewer->GetScreenDevice()); }

    // A single-page viewer of that size over an A4 page.
    void Single(int32_t aWidth, int32_t aHeight)
    {
        Form->SetClientSize(aWidth, aHeight);
        Viewer->SetParent(Form);
        Viewer->SetAlign(alClient);
        Viewer->SetSinglePageOnly(true);
        UiTest::ShowForm(Form);
        Viewer->Initialize();
        // As rendering shows it: a hidden box is not aligned.
        Viewer->GetScrollBox()->SetVisible(true);
        Device()->GetPage()->GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
    }
};

} // namespace

TEST_F(ppScreenDeviceTest, ZoomOfPageWidthAndWholePageAtTheScreensResolution)
{
    struct TCase {
        int32_t PixelsPerInch;
        int32_t Width;
        int32_t Height;
        TppZoomSettingType Setting;
        int32_t Zoom;
    };
    // A4 is 793 x 1122 pixels at 96 and 1190 x 1683 at 144.
    const std::vector<TCase> cases = {
        {96, 600, 500, zsPageWidth, 71},  {96, 600, 500, zsWholePage, 40},
        {96, 200, 500, zsWholePage, 23},  {144, 600, 500, zsPageWidth, 46},
        {144, 600, 500, zsWholePage, 25}, {96, 600, 500, zs100Percent, 100},
    };
    for (const TCase& c : cases) {
        const TScreenResolution resolution(c.PixelsPerInch);
        Single(c.Width, c.Height);
        Viewer->SetZoomSetting(c.Setting);
        EXPECT_EQ(Device()->ZoomPercentage(), c.Zoom)
            << c.PixelsPerInch << " ppi, " << c.Width << " x " << c.Height << ", setting " << int(c.Setting);
    }
    Viewer->SetZoomPercentage(130);
    EXPECT_EQ(Device()->ZoomPercentage(), 130);
}

TEST_F(ppScreenDeviceTest, WithoutAViewerThePageIsDrawnWholeWithAnEighthOfAnInchAround)
{
    for (int32_t ppi : {96, 144}) {
        const TScreenResolution resolution(ppi);
        TppScreenDevice device(nullptr);
        device.GetPage()->GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
        device.RenderPage();
        const int32_t margin = ppi / 8;
        const TppPageDef* def = device.GetPage()->GetPageDef();
        EXPECT_EQ(device.GetScaledPageWidth(), def->GetspWidth()) << ppi;
        EXPECT_EQ(device.GetPageImage()->GetWidth(), def->GetspWidth() + 2 * margin) << ppi;
        EXPECT_EQ(device.GetPageImage()->GetHeight(), def->GetspHeight() + 2 * margin) << ppi;
        EXPECT_EQ(device.GetCalculatedZoom(), 100);
        TCanvas* canvas = device.GetPageImage()->GetCanvas();
        EXPECT_EQ(canvas->GetPixel(2, 2), ColorToRGB(clBtnShadow)) << ppi;
        EXPECT_EQ(canvas->GetPixel(margin + 5, margin + 5), clWhite) << ppi;
    }
}

TEST_F(ppScreenDeviceTest, NavigationAsksForNoPageWhereItWouldChangeNothing)
{
    Single(600, 500);
    PreviewFixture report(PreviewFixture::RowsPerPage() * 3);
    Viewer->SetReport(report.Report);
    int32_t requests = 0;
    Device()->OnPageRequest = [&](TObject*) { ++requests; };
    report.Report->PrintToDevices();
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 1);
    const int32_t afterPrint = requests;
    Viewer->FirstPage();
    Viewer->PriorPage();
    Viewer->GotoPage(1);
    EXPECT_EQ(requests, afterPrint);
    Viewer->LastPage();
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 3);
    const int32_t atLast = requests;
    Viewer->NextPage();
    Viewer->LastPage();
    EXPECT_EQ(requests, atLast);
    Viewer->GotoPage(500);
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 3);
    Viewer->PriorPage();
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 2);
    EXPECT_EQ(Viewer->GetStatus(), QStringLiteral("Página 2 de 3"));
}

// A two-pass report's first page is on screen before its page count is
// known: it counts the pages as the first pass finds them, so by the end of
// that pass it reads the whole count, as the second pass draws it.
TEST_F(ppScreenDeviceTest, TheFirstPageOnScreenCountsThePagesTheFirstPassFinds)
{
    Single(600, 500);
    PreviewFixture report(PreviewFixture::RowsPerPage() * 3);
    ASSERT_EQ(report.Report->GetPassSetting(), psTwoPass);
    Viewer->SetReport(report.Report);
    const auto pageSet = [this] {
        TppPage* page = Device()->GetPage();
        for (int32_t i = 0; i < page->GetDrawCommandCount(); ++i)
            if (auto* text = dynamic_cast<TppDrawVar*>(page->GetDrawCommandForIndex(i)))
                return QStringLiteral("%1: %2").arg(page->GetAbsolutePageNo()).arg(text->GetText());
        return QString();
    };
    QStringList seen;
    report.Report->GetEngine()->BeforeSendPage = [&](TObject*) { seen << pageSet(); };
    QString atEndOfFirstPass;
    report.Report->OnEndFirstPass = [&](TObject*) { atEndOfFirstPass = pageSet(); };
    report.Report->PrintToDevices();
    report.Report->GetEngine()->BeforeSendPage = nullptr;

    // The count on screen grows with the pages found, before the pass ends.
    EXPECT_TRUE(seen.contains(QStringLiteral("1: Página 1 de 2"))) << seen.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(atEndOfFirstPass, QStringLiteral("1: Página 1 de 3"));
    EXPECT_EQ(pageSet(), QStringLiteral("1: Página 1 de 3"));
}

TEST_F(ppScreenDeviceTest, TheSameStatusIsAnnouncedOnce)
{
    Single(600, 500);
    int32_t announced = 0;
    Viewer->OnStatusChange = [&](TObject*) { ++announced; };
    Device()->SetStatus(QStringLiteral("um"));
    Device()->SetStatus(QStringLiteral("um"));
    EXPECT_EQ(announced, 1);
    Device()->SetShowStatus(false);
    Device()->SetStatus(QStringLiteral("dois"));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(Device()->GetStatus(), QStringLiteral("um"));
}

// A page the report fails to make ends the run as a cancelled one: nothing
// stays busy, so the preview's print and a new run still go.
TEST_F(ppScreenDeviceTest, AFailedPageLeavesNothingBusy)
{
    Single(600, 500);
    PreviewFixture report(PreviewFixture::RowsPerPage() * 3);
    Viewer->SetReport(report.Report);
    bool fail = false;
    report.Report->OnEndPage = [&](TObject*) {
        if (fail)
            throw Exception(QStringLiteral("no picture"));
    };
    report.Report->PrintToDevices();
    ASSERT_EQ(Viewer->GetAbsolutePageNo(), 1);
    fail = true;
    EXPECT_THROW(Viewer->LastPage(), Exception);
    EXPECT_FALSE(report.Report->GetPublisher()->GetBusy());
    EXPECT_FALSE(Device()->GetBusy());
    EXPECT_FALSE(Viewer->GetBusy());

    // The new run makes the page the failed one was asked for.
    fail = false;
    report.Report->PrintToDevices();
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 3);
    Viewer->FirstPage();
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 1);
    EXPECT_FALSE(report.Report->GetPublisher()->GetBusy());
}

// A run that fails, or that the user cancels, on its way to the first
// page, a jump or the last page is over: the page in view stays, and the
// pages before the one it stopped on are browsed by every way of moving,
// preliminary ones of a two-pass report whose count never came too. The
// engine makes them again without reaching that page; none past them is
// asked for and the page the run stopped on is never made again.
TEST_F(ppScreenDeviceTest, AfterARunStopsEveryWayOfMovingReachesThePagesBeforeItsStop)
{
    constexpr int32_t Pages = 8;
    enum TAsk { FirstRequest, Jump, Last };
    const struct {
        const char* Case;
        bool TwoPass;
        TAsk Ask;
        bool Cancel;
        // The page the run stops on and whether only once the count is known
        // (a two-pass report's second pass).
        int32_t StopPageNo;
        bool Counted;
        int32_t LastReached;
    } cases[] = {
        {"one pass, fails making the first page", false, FirstRequest, false, 1, false, 0},
        {"two passes, the first pass fails", true, FirstRequest, false, 5, false, 4},
        {"one pass, fails on the way to a jump", false, Jump, false, 5, false, 4},
        {"two passes, a jump fails", true, Jump, false, 7, true, 6},
        {"one pass, fails on the way to the last page", false, Last, false, 5, false, 4},
        {"two passes, the last page fails", true, Last, false, Pages, true, Pages - 1},
        {"one pass, cancelled making the first page", false, FirstRequest, true, 1, false, 1},
        {"two passes, cancelled in the first pass", true, FirstRequest, true, 5, false, 5},
        {"one pass, cancelled on the way to a jump", false, Jump, true, 5, false, 5},
        {"two passes, cancelled making a jump's page", true, Jump, true, 7, true, 7},
        {"one pass, cancelled on the way to the last page", false, Last, true, 5, false, 5},
        {"two passes, cancelled making the last page", true, Last, true, Pages, true, Pages},
    };
    Single(600, 500);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        PreviewFixture report(PreviewFixture::RowsPerPage() * Pages);
        report.Report->SetPassSetting(c.TwoPass ? psTwoPass : psOnePass);
        Viewer->SetReport(report.Report);
        // The pages made in the pass of the stop, once the run stopped: none
        // past those within reach.
        int32_t stops = 0;
        int32_t highestAfterStop = 0;
        report.Report->OnEndPage = [&](TObject*) {
            const TppCustomEngine* engine = report.Report->GetEngine();
            const int32_t pageNo = engine->GetAbsolutePageNo();
            if (c.Counted && !engine->GetFirstPassCompleted())
                return;
            if (stops > 0)
                highestAfterStop = std::max(highestAfterStop, pageNo);
            if (pageNo != c.StopPageNo || (c.Cancel && stops > 0))
                return;
            ++stops;
            if (!c.Cancel)
                throw Exception(PreviewFixture::FailureMessage());
            Viewer->Cancel();
        };
        const auto ask = [&] {
            switch (c.Ask) {
            case FirstRequest:
                report.Report->PrintToDevices();
                break;
            case Jump:
                Viewer->GotoPage(7);
                break;
            case Last:
                Viewer->LastPage();
                break;
            }
        };
        if (c.Ask != FirstRequest) {
            report.Report->PrintToDevices();
            Viewer->GotoPage(3);
            ASSERT_EQ(Viewer->GetAbsolutePageNo(), 3);
        }
        if (c.Cancel)
            ask();
        else
            EXPECT_THROW(ask(), Exception);
        ASSERT_EQ(stops, 1);
        EXPECT_FALSE(Viewer->GetBusy());
        const int32_t inView = c.Ask == FirstRequest ? std::min(c.LastReached, 1) : 3;
        EXPECT_EQ(Viewer->GetAbsolutePageNo(), inView);

        const auto expectAt = [&](const char* aRoad, int32_t aPageNo) {
            EXPECT_EQ(Viewer->GetAbsolutePageNo(), aPageNo) << aRoad;
            EXPECT_FALSE(Viewer->GetBusy()) << aRoad;
        };
        Viewer->LastPage();
        expectAt("last", c.LastReached);
        Viewer->NextPage();
        expectAt("next past the pages within reach", c.LastReached);
        Viewer->GotoPage(500);
        expectAt("a jump past them", c.LastReached);
        Viewer->FirstPage();
        expectAt("first", std::min(c.LastReached, 1));
        for (int32_t pageNo = 2; pageNo <= c.LastReached; ++pageNo) {
            Viewer->NextPage();
            expectAt("next", pageNo);
        }
        for (int32_t pageNo = c.LastReached - 1; pageNo >= 1; --pageNo) {
            Viewer->PriorPage();
            expectAt("prior", pageNo);
        }
        for (int32_t pageNo = c.LastReached; pageNo >= 1; --pageNo) {
            Viewer->GotoPage(pageNo);
            expectAt("a jump", pageNo);
        }
        EXPECT_EQ(stops, 1);
        EXPECT_LE(highestAfterStop, c.LastReached) << "a page past the stop was made";
        Viewer->SetReport(nullptr);
    }
}
