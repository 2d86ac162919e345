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

// A run that failed on its way to a page is over as a cancelled one is:
// the page in view stays, with its number and status, and the pages the
// run brought before the failure are browsed; none past them is asked for.
TEST_F(ppScreenDeviceTest, AFailedRunKeepsThePageInViewAndItsPagesBrowsable)
{
    Single(600, 500);
    PreviewFixture report(PreviewFixture::RowsPerPage() * 40);
    Viewer->SetReport(report.Report);
    report.FailAtPage(5);
    report.Report->PrintToDevices();
    Viewer->GotoPage(4);
    Viewer->GotoPage(1);
    ASSERT_EQ(Viewer->GetAbsolutePageNo(), 1);
    EXPECT_THROW(Viewer->LastPage(), Exception);
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 1);
    EXPECT_EQ(Viewer->GetStatus(), QStringLiteral("Página 1"));

    TppViewer* viewer = Viewer;
    const struct {
        const char* Road;
        std::function<void()> Go;
        int32_t PageNo;
    } roads[] = {{"last", [viewer] { viewer->LastPage(); }, 4},
                 {"next past the pages made", [viewer] { viewer->NextPage(); }, 4},
                 {"a jump past them", [viewer] { viewer->GotoPage(500); }, 4},
                 {"first", [viewer] { viewer->FirstPage(); }, 1},
                 {"next", [viewer] { viewer->NextPage(); }, 2},
                 {"prior", [viewer] { viewer->PriorPage(); }, 1}};
    for (const auto& road : roads) {
        EXPECT_NO_THROW(road.Go()) << road.Road;
        EXPECT_EQ(Viewer->GetAbsolutePageNo(), road.PageNo) << road.Road;
    }
    EXPECT_FALSE(Viewer->GetBusy());
}
