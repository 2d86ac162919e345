/*
 * Checks that a printer and a printer setup take over what is chosen in the printer properties
 * dialog and keep their settings when it is cancelled. The fixture starts a UI harness and shows a
 * form before each test. A test queues the dialog's answer first, a cancel or a device mode built
 * from the file printer's defaults, then opens the dialog and reads the recorded request and the
 * resulting settings.
 */
#include "../ppPrinterTestSupport.h"
#include "report/foundation/ppPrinterSetup.h"
#include "tests/support/ui/UiHarness.h"

// The properties dialog stands on the active form; the scripted dialogs
// answer it as a person would.
class ppPrinterDialogsTest : public ppPrinterTest {
protected:
    void SetUp() override
    {
        ppPrinterTest::SetUp();
        UiTest::ShowForm(Main);
    }

    // The file printer's settings, turned across and printed on both sides.
    static TDeviceMode Chosen()
    {
        TDeviceMode mode = PrinterCapabilities(FilePrinterName())->Defaults;
        mode.Orientation = DMORIENT_LANDSCAPE;
        // In a Windows device mode a member counts when its field flag is set, so the flag goes
        // with the value.
        mode.Set(DM_DUPLEX);
        mode.Duplex = DMDUP_HORIZONTAL;
        return mode;
    }

    UiTest::TUiApp App;
    // Initialised from App, so it must stay declared after it.
    TForm* Main = App.App().CreateForm<TForm>();
};

TEST_F(ppPrinterDialogsTest, PropertiesDialogTakesTheSettingsChosen)
{
    TppPrinter printer;
    int changes = 0;
    printer.OnChange = [&](TObject*) { ++changes; };
    App.Dialogs().AnswerCancel();
    EXPECT_FALSE(printer.ShowPropertiesDialog());
    EXPECT_EQ(changes, 0);

    App.Dialogs().AnswerPrinter(FilePrinterName(), Chosen());
    EXPECT_TRUE(printer.ShowPropertiesDialog());
    const TDialogRequest& asked = App.Dialogs().Requests().back();
    EXPECT_EQ(asked.Kind, dkPrinterProperties);
    EXPECT_EQ(asked.PrinterName, FilePrinterName());
    // The request holds the mode the dialog opened with, still portrait, not the landscape answer.
    EXPECT_EQ(asked.DeviceMode.Orientation, DMORIENT_PORTRAIT);
    // Orientation and duplex both changed, yet one accepted dialog raises one change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(printer.GetPrinterSetup()->GetOrientation(), poLandscape);
    EXPECT_EQ(printer.GetPrinterSetup()->GetDuplex(), dpHorizontal);
    EXPECT_EQ(printer.GetPaperWidth(), 3508); // A4 across
}

TEST_F(ppPrinterDialogsTest, EditDeviceSettingsThroughTheAdapter)
{
    TppPrinterSetup setup(nullptr);
    setup.SetCopies(3);
    App.Dialogs().AnswerPrinter(FilePrinterName(), Chosen());
    const TraRTTI* adapter = TraRTTIClassRegistry::GetRTTIClass(TppPrinterSetup::ClassInfo());
    EXPECT_TRUE(adapter->CallMethod(&setup, QStringLiteral("EditDeviceSettings"), false, nullptr));
    EXPECT_EQ(App.Dialogs().Requests().back().Kind, dkPrinterProperties);
    EXPECT_EQ(setup.GetOrientation(), poLandscape);
    EXPECT_EQ(setup.GetDuplex(), dpHorizontal);
    // The chosen mode starts from the printer's defaults, so this shows that the setup's own copy
    // count survives the dialog.
    EXPECT_EQ(setup.GetCopies(), 3);
    EXPECT_TRUE(setup.GetSaveDeviceSettings());

    App.Dialogs().AnswerCancel();
    EXPECT_FALSE(setup.EditDeviceSettings());
    EXPECT_EQ(setup.GetOrientation(), poLandscape);
}
