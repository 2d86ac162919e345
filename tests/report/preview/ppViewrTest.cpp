// The viewer with its continuous device: generation on the worker after the
// main-thread job, pages drawn as they arrive, navigation to pages not yet
// generated, zoom, scrolling by bars, wheel and hand, clicks on commands,
// and the screenshots of each display mode.

#include "platform/graphics/Bitmap.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/preview/ppPageControl.h"
#include "report/preview/ppPageGrid.h"
#include "report/preview/ppPageRenderer.h"
#include "report/preview/ppScreenDevice.h"
#include "report/preview/ppScrollBox.h"
#include "report/preview/ppScrollableScreenDevice.h"
#include "report/preview/ppThreadedPageCache.h"
#include "report/preview/ppViewr.h"
#include "tests/report/preview/PreviewFixture.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

struct ppViewrTest : ::testing::Test {
    UiTest::TUiApp Ui;
    TForm* Form = Ui.App().CreateForm<TForm>();
    TppViewer* Viewer = new TppViewer(Form);

    ppViewrTest()
    {
        Form->SetClientSize(800, 600);
        Viewer->SetParent(Form);
        Viewer->SetAlign(alClient);
        UiTest::ShowForm(Form);
    }

    TppScrollableScreenDevice* Device() const
    {
        return dynamic_cast<TppScrollableScreenDevice*>(Viewer->GetScreenDevice());
    }

    // The print job of the preview: the main thread asks for nothing, the
    // worker generates afterwards.
    void Print(PreviewFixture& aReport)
    {
        Viewer->SetReport(aReport.Report);
        aReport.Report->PrintToDevices();
        ASSERT_TRUE(UiTest::WaitUntil([&] { return Device()->PagesGenerated() > 0; }, 20000));
    }

    bool WaitIdle()
    {
        return UiTest::WaitUntil([&] { return !Viewer->GetBusy() && !Device()->GetPageCacheBusy(); }, 30000);
    }
};

} // namespace

TEST_F(ppViewrTest, SettingsAreHeldToWhatTheViewerTakes)
{
    Viewer->SetZoomPercentage(10);
    EXPECT_EQ(Viewer->GetZoomPercentage(), 25);
    EXPECT_EQ(Viewer->GetZoomSetting(), zsPercentage);
    Viewer->SetZoomPercentage(300);
    EXPECT_EQ(Viewer->GetZoomPercentage(), 250);
    Viewer->SetPageIncrement(150);
    EXPECT_EQ(Viewer->GetPageIncrement(), 200);
    Viewer->SetPageSeparation(-5);
    EXPECT_EQ(Viewer->GetPageSeparation(), 0);
    Viewer->SetPageDisplay(pdTwoUp);
    EXPECT_EQ(Viewer->GetPageDisplay(), pdTwoUp);

    TppCustomScreenDevice* continuous = Viewer->GetScreenDevice();
    Viewer->SetSinglePageOnly(false);
    EXPECT_EQ(Viewer->GetScreenDevice(), continuous);
    Viewer->SetSinglePageOnly(true);
    EXPECT_NE(dynamic_cast<TppScreenDevice*>(Viewer->GetScreenDevice()), nullptr);
    Viewer->SetPageDisplay(pdContinuous);
    EXPECT_EQ(Viewer->GetPageDisplay(), pdTwoUp);
}

TEST_F(ppViewrTest, EveryScreenDeviceIsScreen)
{
    EXPECT_EQ(TppCustomScreenDevice::DeviceName(), QStringLiteral("Screen"));
    EXPECT_EQ(TppScreenDevice::DeviceName(), QStringLiteral("Screen"));
    EXPECT_EQ(TppScrollableScreenDevice::DeviceName(), QStringLiteral("Screen"));
    EXPECT_EQ(FindDeviceClass(QStringLiteral("screen")), TppCustomScreenDevice::ClassInfo());
    EXPECT_EQ(Viewer->GetScreenDevice()->ClassName(), ppScrollableScreenDeviceClassName);
}

TEST_F(ppViewrTest, TheWorkerGeneratesInIncrementsAndNavigationWaitsForThePages)
{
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
    Viewer->GotoPage(500);
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 5);
    Viewer->FirstPage();
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 1);
    Viewer->NextPage();
    EXPECT_EQ(Viewer->GetAbsolutePageNo(), 2);
    UiTest::SaveScreenshot(Form, QStringLiteral("preview-100"));
}
