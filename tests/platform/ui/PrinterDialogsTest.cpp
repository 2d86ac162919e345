/*
 * Checks the printer setup and properties dialogs at two levels: the functions that programs call,
 * answered by scripted replies, and the real forms, driven by clicks and keys. A request carries
 * the printer name and device mode into a dialog, and an answer carries the chosen ones back. The
 * file printer's capabilities supply the starting settings. The PDF printer's question for a file
 * name goes through the same scripted dialogs. The printer folders and the file query outlive a
 * single test, so the tests put them back when they finish.
 */
#include "platform/ui/PrinterDialogs.h"

#include "platform/printing/FilePrinter.h"
#include "platform/printing/PaperSizes.h"
#include "platform/printing/PdfPrinter.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/SpoolerQueues.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The file printer alone is installed; a main form is shown and active.
struct PrinterDialogs : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Main = App.App().CreateForm<TForm>();
    TPrinterCapabilities Caps;
    // Optional, so the printer queues can be set up in SetUp and released in TearDown, while the
    // application still exists.
    std::optional<TSpoolerQueues> Queues;

    void SetUp() override
    {
        // The test queues come first, because the capabilities read below must be those of the
        // file printer they install.
        Queues.emplace(true);
        const QString folder = TestOutput::FilePath(QStringLiteral("printer"));
        QDir().mkpath(folder);
        SetFilePrinterFolder(folder);
        Caps = *PrinterCapabilities(FilePrinterName());
        UiTest::ShowForm(Main);
    }
    void TearDown() override
    {
        // The folder setting is not part of the fixture, so it is cleared here to keep it from
        // reaching the next test.
        SetFilePrinterFolder(QString());
        Queues.reset();
    }

    // Builds a request from the printer's own defaults; tests then change just the fields they are
    // about.
    TDialogRequest Request(TDialogKind kind) const
    {
        TDialogRequest request;
        request.Kind = kind;
        request.PrinterName = FilePrinterName();
        request.DeviceMode = Caps.Defaults; // A4, portrait, upper bin
        return request;
    }

    // The dialog stands where printer dialogs go on the screen of the tests
    // (give or take the few pixels its frame adds once shown).
    static void ExpectPlaced(const TForm& form)
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Bounds takes a position and a size, unlike a rectangle given by its four edges. The
        // expected place is computed from the size the form really has.
        const TPoint place = PrinterDialogPlace(Bounds(area.x(), area.y(), area.width(), area.height()),
                                                form.GetWidth(), form.GetHeight());
        EXPECT_NEAR(form.GetLeft(), place.X, 3);
        EXPECT_NEAR(form.GetTop(), place.Y, 3);
    }
};

} // namespace

TEST_F(PrinterDialogs, AskTheSeamWithThePrinterAndItsSettings)
{
    QString printer = FilePrinterName();
    TDeviceMode mode = Caps.Defaults;
    TDeviceMode chosen = mode;
    chosen.Orientation = DMORIENT_LANDSCAPE;
    // The reply is queued before the dialog function runs, which then takes it instead of showing
    // a form.
    App.Dialogs().AnswerPrinter(QStringLiteral("Outra"), chosen);
    EXPECT_TRUE(ExecutePrinterSetupDialog(printer, mode));
    EXPECT_EQ(App.Dialogs().Requests().back().Kind, dkPrinterSetup);
    EXPECT_EQ(App.Dialogs().Requests().back().PrinterName, FilePrinterName());
    // Both arguments are passed in and out, so the recorded request must hold the mode as it was
    // before the answer replaced it.
    EXPECT_EQ(App.Dialogs().Requests().back().DeviceMode, Caps.Defaults);
    EXPECT_EQ(printer, QStringLiteral("Outra"));
    EXPECT_EQ(mode, chosen);

    // The properties dialog keeps the printer; a cancelled one changes nothing.
    App.Dialogs().AnswerPrinter(QStringLiteral("Outra mais"), Caps.Defaults);
    // The scripted answer names another printer, but only its mode is taken: printer is still
    // "Outra" when checked below.
    EXPECT_TRUE(ExecutePrinterPropertiesDialog(printer, mode));
    EXPECT_EQ(App.Dialogs().Requests().back().Kind, dkPrinterProperties);
    EXPECT_EQ(mode, Caps.Defaults);
    App.Dialogs().AnswerCancel();
    // The variable chosen is passed as the mode here, so its orientation shows whether a cancel
    // leaves the caller's settings alone.
    EXPECT_FALSE(ExecutePrinterSetupDialog(printer, chosen));
    EXPECT_EQ(printer, QStringLiteral("Outra"));
    EXPECT_EQ(chosen.Orientation, DMORIENT_LANDSCAPE);
}

TEST(PrinterDialogPlace, CentredAcrossAThirdOfTheFreeHeightDown)
{
    struct TCase {
        TRect Monitor;
        int32_t Width, Height;
        TPoint Place;
    };
    // Monitors are given as left, top, right and bottom. In the first row the free width is 1024 -
    // 424 = 600, half of it 300, and the free height 768 - 224 = 544, a third of it 181. The
    // second adds the monitor's left edge: 1920 + 880 / 2 = 2360. In the last the free space is
    // negative, (300 - 424) / 2 = -62 and (200 - 224) / 3 = -8, and the place is not clamped to
    // the monitor.
    const std::vector<TCase> cases{
        {{0, 0, 1024, 768}, 424, 224, {300, 181}},
        {{1920, 0, 3200, 1024}, 400, 300, {2360, 241}}, // a second monitor to the right
        {{0, 30, 800, 600}, 800, 570, {0, 30}},          // no free height left
        {{0, 0, 300, 200}, 424, 224, {-62, -8}},         // larger than the monitor
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Width);
        EXPECT_EQ(PrinterDialogPlace(c.Monitor, c.Width, c.Height), c.Place);
    }
}

TEST_F(PrinterDialogs, SetupFormChoosesPaperAndOrientation)
{
    // The form is filled from the request when constructed, so its controls can be read before it
    // is shown.
    TPrinterSetupForm form(nullptr, Request(dkPrinterSetup));
    EXPECT_EQ(form.GetPrinterCombo()->GetText(), FilePrinterName());
    EXPECT_EQ(form.GetStatusLabel()->GetCaption(), QStringLiteral("Pronta"));
    EXPECT_EQ(form.GetWhereLabel()->GetCaption(), FilePrinterFolder());
    EXPECT_EQ(form.GetPaperCombo()->GetText(), QStringLiteral("A4"));
    EXPECT_EQ(form.GetSourceCombo()->GetText(), QStringLiteral("Upper"));
    EXPECT_TRUE(form.GetPortraitButton()->GetChecked());

    // Execute blocks until the dialog closes, so the user's actions are registered first and run
    // inside its modal loop.
    UiTest::RunWhenModal(&form, [&] {
        ExpectPlaced(form);
        UiTest::SaveScreenshot(&form, QStringLiteral("setup"));
        UiTest::Click(form.GetLandscapeButton());
        form.GetPaperCombo()->SetFocus();
        UiTest::Key(Qt::Key_Down); // A4 -> Letter
        UiTest::Click(form.GetOkButton());
    });
    const TDialogAnswer answer = form.Execute();
    ASSERT_EQ(answer.Result, mrOk);
    EXPECT_EQ(answer.PrinterName, FilePrinterName());
    EXPECT_EQ(answer.DeviceMode.DeviceName, FilePrinterName());
    EXPECT_EQ(answer.DeviceMode.Orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(answer.DeviceMode.PaperSize, DMPAPER_LETTER);
    // Paper sizes are in tenths of a millimetre: Letter is 215.9 by 279.4 mm. Choosing a listed
    // paper must update these along with the paper code.
    EXPECT_EQ(answer.DeviceMode.PaperWidth, 2159);
    EXPECT_EQ(answer.DeviceMode.PaperLength, 2794);
    EXPECT_EQ(answer.DeviceMode.DefaultSource, DMBIN_UPPER);

    // The same form is run a second time, so a finished run must not leave its earlier result
    // behind.
    UiTest::RunWhenModal(&form, [] { UiTest::Key(Qt::Key_Escape); });
    EXPECT_EQ(form.Execute().Result, mrCancel);
}

TEST_F(PrinterDialogs, SetupFormKeepsAPaperThePrinterDoesNotList)
{
    TDialogRequest request = Request(dkPrinterSetup);
    request.PrinterName = QStringLiteral("Not Installed"); // the default printer is offered
    request.DeviceMode.PaperSize = DMPAPER_USER;
    request.DeviceMode.PaperWidth = 1000;
    request.DeviceMode.PaperLength = 1500;
    TPrinterSetupForm form(nullptr, request);
    EXPECT_EQ(form.GetPrinterCombo()->GetText(), FilePrinterName());
    // The requested mode belonged to a printer that is not offered, so its 1000 by 1500 paper is
    // dropped with it.
    EXPECT_EQ(form.GetPaperCombo()->GetItemIndex(), 0); // another printer: its own settings, A4

    request.PrinterName = FilePrinterName();
    TPrinterSetupForm own(nullptr, request);
    // With the right printer the custom paper is kept, but no list entry matches it, so nothing is
    // selected. Accepting the form untouched must return that paper and not fall back to the first
    // entry.
    EXPECT_EQ(own.GetPaperCombo()->GetItemIndex(), -1);
    UiTest::RunWhenModal(&own, [&] { UiTest::Click(own.GetOkButton()); });
    const TDialogAnswer answer = own.Execute();
    EXPECT_EQ(answer.DeviceMode.PaperSize, DMPAPER_USER);
    EXPECT_EQ(answer.DeviceMode.PaperWidth, 1000);
}

TEST_F(PrinterDialogs, PropertiesFormSetsTheJob)
{
    TDialogRequest request = Request(dkPrinterProperties);
    request.DeviceMode.Copies = 2;
    request.DeviceMode.Duplex = DMDUP_VERTICAL;
    TPrinterPropertiesForm form(nullptr, request);
    EXPECT_EQ(form.GetCaption(), QStringLiteral("Propriedades de ") + FilePrinterName());
    EXPECT_EQ(form.GetCopiesEdit()->GetText(), QStringLiteral("2"));
    // The list position differs from the device mode's constant, so the form has to translate
    // between them both ways.
    EXPECT_EQ(form.GetDuplexCombo()->GetItemIndex(), 1);
    EXPECT_TRUE(form.GetCollateCheck()->GetChecked());
    EXPECT_TRUE(form.GetColorCheck()->GetChecked());

    UiTest::RunWhenModal(&form, [&] {
        ExpectPlaced(form);
        UiTest::SaveScreenshot(&form, QStringLiteral("properties"));
        form.GetCopiesEdit()->SetFocus();
        // The cursor goes to the end so that Backspace removes the existing "2"; the typed 5 then
        // stands alone instead of making 25.
        UiTest::Key(Qt::Key_End);
        UiTest::Key(Qt::Key_Backspace);
        UiTest::TypeText(QStringLiteral("5"));
        // Both boxes start checked, so one click on each turns collating and colour off.
        UiTest::Click(form.GetCollateCheck());
        UiTest::Click(form.GetColorCheck());
        UiTest::Click(form.GetLandscapeButton());
        UiTest::Click(form.GetOkButton());
    });
    const TDialogAnswer answer = form.Execute();
    ASSERT_EQ(answer.Result, mrOk);
    EXPECT_EQ(answer.PrinterName, FilePrinterName());
    const TDeviceMode& mode = answer.DeviceMode;
    EXPECT_EQ(mode.Copies, 5);
    EXPECT_EQ(mode.Collate, DMCOLLATE_FALSE);
    EXPECT_EQ(mode.Color, DMCOLOR_MONOCHROME);
    EXPECT_EQ(mode.Orientation, DMORIENT_LANDSCAPE);
    // Duplex and paper were not touched in the dialog, so they must come back as requested.
    EXPECT_EQ(mode.Duplex, DMDUP_VERTICAL);
    EXPECT_EQ(mode.PaperSize, DMPAPER_A4);
    // A device mode flags which of its fields are meaningful, so the answer must set these flags
    // as well as the values.
    EXPECT_TRUE(mode.Has(DM_COPIES | DM_COLLATE | DM_COLOR | DM_DUPLEX | DM_ORIENTATION));
}

TEST_F(PrinterDialogs, PropertiesFormKeepsCopiesWithinThePrinter)
{
    struct TCase {
        const char* Typed;
        int16_t Copies;
    };
    // Text that is no number keeps the requested 2 copies, 0 is raised to 1, and a number that
    // would overflow the 16-bit field is cut to the printer's maximum.
    const std::vector<TCase> cases{{"abc", 2}, {"0", 1}, {"999999", static_cast<int16_t>(Caps.MaxCopies)}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        TDialogRequest request = Request(dkPrinterProperties);
        request.DeviceMode.Copies = 2;
        TPrinterPropertiesForm form(nullptr, request);
        UiTest::RunWhenModal(&form, [&] {
            form.GetCopiesEdit()->SetText(QLatin1String(c.Typed));
            UiTest::Click(form.GetOkButton());
        });
        EXPECT_EQ(form.Execute().DeviceMode.Copies, c.Copies);
    }
}

// The application answers the PDF printer's question for a file with a save
// dialog, as that printer asks it; cancelled, no file is given.
TEST(PdfPrinterFile, TheApplicationAsksWithASaveDialog)
{
    UiTest::TUiApp app;
    const QString chosen = TestOutput::FilePath(QStringLiteral("proposta.pdf"));
    // Answers are used in the order they are queued: the first query gets the file and the second
    // the cancel.
    app.Dialogs().AnswerFile(chosen);
    app.Dialogs().AnswerCancel();
    // Setting a query returns the one it replaces, which is how the test gets hold of the
    // application's own. It is put back at the end.
    const TPdfFileQuery query = SetPdfPrinterFileQuery(nullptr);
    ASSERT_TRUE(query);
    EXPECT_EQ(query(QStringLiteral("Proposta: 12/2026")), chosen);
    EXPECT_EQ(query(QStringLiteral("Proposta")), QString());
    ASSERT_EQ(app.Dialogs().Requests().size(), 2u);
    const TDialogRequest& asked = app.Dialogs().Requests()[0];
    EXPECT_EQ(asked.Kind, dkSaveFile);
    EXPECT_EQ(asked.Caption, QStringLiteral("Salvar Saída de Impressão como"));
    // The colon and the slash cannot stand in a file name, so each becomes an underscore:
    // "Proposta: 12/2026" gives "Proposta_ 12_2026", and the extension is added.
    EXPECT_EQ(asked.FileName, QStringLiteral("Proposta_ 12_2026.pdf"));
    EXPECT_EQ(asked.Filter, QStringLiteral("Documento PDF (*.pdf)|*.pdf"));
    EXPECT_TRUE(asked.Options.Contains(ofOverwritePrompt));
    SetPdfPrinterFileQuery(query);
}

// The dialog starts in the folder of the program's document, never in the
// folder the program happened to start in: without a folder named, or when
// it is gone, in the user's home.
TEST(PdfPrinterFile, TheDialogStartsInTheDocumentsFolderElseTheHome)
{
    // The directory is created here and removed with this object, so it exists throughout the
    // loop.
    const QTemporaryDir documents;
    ASSERT_TRUE(documents.isValid());
    const struct {
        const char* Name;
        QString Folder;
        QString Starts;
    } cases[] = {
        {"named", documents.path(), documents.path()},
        {"none", QString(), QDir::homePath()},
        {"gone", documents.path() + QStringLiteral("/apagada"), QDir::homePath()},
    };
    UiTest::TUiApp app;
    const TPdfFileQuery query = SetPdfPrinterFileQuery(nullptr);
    ASSERT_TRUE(query);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetPdfPrinterFolder(c.Folder);
        // Cancelling is enough, because the request is recorded whatever the answer.
        app.Dialogs().AnswerCancel();
        query(QStringLiteral("RET_C123"));
        ASSERT_FALSE(app.Dialogs().Requests().empty());
        EXPECT_EQ(app.Dialogs().Requests().back().InitialDir, c.Starts);
        EXPECT_EQ(app.Dialogs().Requests().back().FileName, QStringLiteral("RET_C123.pdf"));
    }
    // An empty folder returns the setting to the "none" case for later tests.
    SetPdfPrinterFolder(QString());
    SetPdfPrinterFileQuery(query);
}
