/*
 * Drives a printer object against a file printer that writes into the test's own folder, or
 * against no printer at all. A test starts from the printer list the fixture has just read,
 * changes its own TppPrinter by name or through its setup, and then looks at metrics, canvas,
 * messages or the file written. Dialogs are answered by a scoped helper that swaps the answerer of
 * the dialog seam, so nobody has to click. The list and the file printer's folder outlive a test,
 * so a test that switches the printer off leaves it to the fixture to set them again.
 */
#include "ppPrinterTestSupport.h"
#include "platform/printing/PaperSizes.h"
#include "platform/ui/Dialogs.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppResourceManager.h"

#include <QFileInfo>

#include <functional>
#include <vector>

TEST_F(ppPrinterTest, NoPrinterInstalled)
{
    // SetUp has already installed the file printer; taking it away and reading the list again
    // leaves the two entries that need no queue.
    UseFilePrinter(false);
    TppPrinterList& list = *ppGetPrinterList();
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetPrinterName(0), QStringLiteral("Screen"));
    EXPECT_EQ(list.GetPrinterName(1), QStringLiteral("Default"));
    // With nothing to print on, the default falls back to "Screen", so a look-up of "Default"
    // gives the screen's info and not null.
    EXPECT_EQ(list.GetDefaultPrinterName(), QStringLiteral("Screen"));
    EXPECT_EQ(list.GetPrinterInfo(QStringLiteral("Default"))->GetName(), QStringLiteral("Screen"));

    TppPrinter printer;
    QString message;
    // CheckDC reports failure through its result and the message, while BeginDoc throws; the throw
    // must not leave the printer in a job.
    EXPECT_FALSE(printer.CheckDC(message));
    EXPECT_EQ(message, ppLoadStr(1095));
    EXPECT_THROW(printer.BeginDoc(), EPrintError);
    EXPECT_FALSE(printer.GetPrinting());
    EXPECT_EQ(printer.GetPixelsPerInch(pprtVertical), 96); // measures on the screen
    EXPECT_EQ(printer.GetPrinterSetup()->GetPrinterInfo()->GetName(), QStringLiteral("Screen"));
}

TEST_F(ppPrinterTest, LookUps)
{
    TppPrinterList& list = *ppGetPrinterList();
    // "Screen", "Default" and the file printer.
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetDefaultPrinterName(), FilePrinterName());
    TppPrinterInfo* file = list.GetPrinterInfo(FilePrinterName());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetDevice(), FilePrinterName());
    EXPECT_TRUE(file->GetIsLocal());
    EXPECT_EQ(file->GetNameAndPort(), QString());
    // These compare pointers: "Default" and a name that is not installed both end at the very same
    // info object, that of the default printer.
    EXPECT_EQ(list.GetPrinterInfo(QStringLiteral("Default")), file);
    EXPECT_EQ(list.GetPrinterInfo(QStringLiteral("Not Installed")), file);
    // A name still matches in another letter case and with a port after " on ".
    EXPECT_EQ(list.GetPrinterInfo(QStringLiteral("velmira file printer on LPT1:")), file);
    // The device look-up ignores case and returns the name as listed. Unlike GetPrinterInfo it has
    // no fallback: an unknown device gives an empty string.
    EXPECT_EQ(list.GetPrinterNameForDevice(QStringLiteral("VELMIRA FILE PRINTER")), FilePrinterName());
    EXPECT_EQ(list.GetPrinterNameForDevice(QStringLiteral("Other")), QString());
    EXPECT_EQ(ppGetNoPrinterInfo()->GetName(), QStringLiteral("No Printer Installed"));
    EXPECT_EQ(ppGetNoPrinterInfo()->GetDevice(), QStringLiteral("None"));

    TppPrinter printer;
    printer.SetPrinterName(QStringLiteral("Default"));
    // "Default" is replaced by the name it stands for at the time it is set, while "Screen" is
    // kept as it is.
    EXPECT_EQ(printer.GetPrinterName(), FilePrinterName());
    printer.SetPrinterName(QStringLiteral("Screen"));
    EXPECT_EQ(printer.GetPrinterName(), QStringLiteral("Screen"));
    QString message;
    EXPECT_FALSE(printer.CheckDC(message));
    // A printer is installed here but the screen is selected, which is told with message 1096 and
    // not the 1095 of an empty system.
    EXPECT_EQ(message, ppLoadStr(1096));
}

// Every text measured asks whether the printer can print; the spooler is
// asked once, and again only after a change of settings lets the device
// context go.
TEST_F(ppPrinterTest, WhetherItCanPrintIsAskedOnceUntilTheSettingsChange)
{
    TppPrinter printer;
    QString message;
    EXPECT_TRUE(printer.CheckDC(message));
    // The printer object is not told of this, so its earlier answer must hold through all three
    // calls.
    UseFilePrinter(false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(printer.CheckDC(message)) << "asked again";
        EXPECT_EQ(message, QString());
    }
    // Any change that lets the device context go would do; the next check has to ask afresh and
    // now finds no printer.
    printer.GetPrinterSetup()->SetOrientation(poLandscape);
    EXPECT_FALSE(printer.CheckDC(message));
    EXPECT_EQ(message, ppLoadStr(1095));
}

TEST_F(ppPrinterTest, MetricsFollowTheSetup)
{
    TppPrinter printer;
    EXPECT_EQ(printer.GetPixelsPerInch(), (TPoint{300, 300}));
    EXPECT_EQ(printer.GetPaperWidth(), 2479);
    EXPECT_EQ(printer.GetPaperHeight(), 3508);
    // The paper less its left and right gutters: 2479 - 75 - 75 = 2329. A gutter of 75 pixels is a
    // quarter of an inch at 300 per inch.
    EXPECT_EQ(printer.GetPrintableWidth(), 2329);
    EXPECT_EQ(printer.GetPageGutters(), (TRect{75, 75, 75, 75}));
    printer.GetPrinterSetup()->SetOrientation(poLandscape);
    EXPECT_EQ(printer.GetPaperWidth(), 3508);
    // The orientation set before stays: Letter lying down is 11 x 300 = 3300 across and 8.5 x 300
    // = 2550 high. The height is read from the canvas to show that its device context follows the
    // setup too.
    printer.GetPrinterSetup()->SetPaperName(QStringLiteral("Letter"));
    EXPECT_EQ(printer.GetPaperWidth(), 3300);
    EXPECT_EQ(printer.GetCanvas()->GetDeviceCaps(PHYSICALHEIGHT), 2550);
}

TEST_F(ppPrinterTest, ASettingsChangeDuringAJobWaitsForTheNextPage)
{
    TppPrinter printer;
    EXPECT_THROW(printer.SetPrinterSetup(nullptr), EArgumentException);
    printer.BeginDoc();
    printer.StartPage();
    EXPECT_EQ(printer.GetCanvas()->GetDeviceCaps(PHYSICALWIDTH), 2479);
    // The setup takes the change at once, but the open page keeps its paper. The canvas and
    // GetPaperWidth must agree on that, or a layout would mix two page sizes.
    printer.GetPrinterSetup()->SetOrientation(poLandscape);
    EXPECT_EQ(printer.GetCanvas()->GetDeviceCaps(PHYSICALWIDTH), 2479); // not in the middle of a page
    EXPECT_EQ(printer.GetPaperWidth(), 2479);
    printer.EndPage();
    // Starting the next page applies the waiting change: the long side, 3508, is now the width.
    // The job goes on, so this is page 2.
    printer.StartPage();
    EXPECT_EQ(printer.GetCanvas()->GetDeviceCaps(PHYSICALWIDTH), 3508);
    EXPECT_EQ(printer.GetPaperWidth(), 3508);
    EXPECT_EQ(printer.GetPageNumber(), 2);
    printer.AbortDoc();
}

TEST_F(ppPrinterTest, PagesOnlyWithinADocument)
{
    TppPrinter printer;
    // With no BeginDoc before them these calls do nothing: none throws, opens a job or counts a
    // page.
    printer.StartPage();
    printer.EndPage();
    printer.EndDoc();
    printer.AbortDoc();
    EXPECT_FALSE(printer.GetPrinting());
    EXPECT_EQ(printer.GetPageNumber(), 0);
}

TEST_F(ppPrinterTest, TheCanvasKeepsItsToolsAsThePrinterNeeds)
{
    TppPrinter printer;
    TCanvas* canvas = printer.GetCanvas();
    // Leaves the font as code measuring for a 96-per-inch screen would.
    canvas->GetFont()->SetPixelsPerInch(96);
    canvas->GetFont()->SetSize(10);
    // Asking for the canvas again brings the font back to the printer's resolution and keeps its
    // size in points. Ten points are about 42 pixels at 300 per inch but 13 at 96, so a font left
    // at 96 would print at a third of its size.
    canvas = printer.GetCanvas();
    EXPECT_EQ(canvas->GetFont()->GetPixelsPerInch(), 300);
    EXPECT_EQ(canvas->GetFont()->GetSize(), 10);

    // Without gray scale, the red font and the blue pen have turned black once text is drawn. The
    // white brush must stay white, as a black one would fill the background behind the text.
    printer.SetCanGrayScale(false);
    canvas->GetFont()->SetColor(clRed);
    canvas->GetBrush()->SetColor(clWhite);
    canvas->GetPen()->SetColor(clBlue);
    canvas->TextOut(0, 0, QStringLiteral("x"));
    EXPECT_EQ(canvas->GetFont()->GetColor(), clBlack);
    EXPECT_EQ(canvas->GetTextColor(), clBlack);
    EXPECT_EQ(canvas->GetBrush()->GetColor(), clWhite);
    EXPECT_EQ(canvas->GetPen()->GetColor(), clBlack);
}

TEST_F(ppPrinterTest, EscapesAreUnsupported)
{
    TppPrinter printer;
    // The literal is split because E is a hexadecimal digit: written as one, "\x1BE" would be a
    // single character and not escape followed by E.
    EXPECT_FALSE(printer.QueryEscapeSupport(QStringLiteral("\x1B"
                                                           "E")));
    EXPECT_FALSE(printer.SendEscape(QStringLiteral("\x1B"
                                                   "E")));
    const TraRTTI* adapter = TraRTTIClassRegistry::GetRTTIClass(TppPrinter::ClassInfo());
    ASSERT_TRUE(adapter);
    TraPropRec rec;
    // The look-up ignores case, and the record carries the name in its declared spelling.
    ASSERT_TRUE(adapter->GetPropRec(TppPrinter::ClassInfo(), QStringLiteral("sendescape"), rec));
    EXPECT_EQ(rec.Name, QStringLiteral("SendEscape"));
    std::unique_ptr<TraParamList> params = adapter->GetParams(QStringLiteral("SendEscape"));
    ASSERT_EQ(params->GetParamCount(), 1);
    QString command = QStringLiteral("abc");
    params->SetValuePointer(0, &command);
    // True means that the method was found and called. SendEscape itself answers false, as above,
    // and its one parameter is the command, so that answer does not come back here.
    EXPECT_TRUE(adapter->CallMethod(&printer, QStringLiteral("SendEscape"), false, params.get()));
}

TEST_F(ppPrinterTest, DefaultPrinterSetupHoldsTheDriversSettingsUnsaved)
{
    TppPrinter printer;
    TppPrinterSetup* setup = printer.GetDefaultPrinterSetup();
    EXPECT_EQ(setup->GetPrinterDescription(), FilePrinterName());
    EXPECT_FALSE(setup->GetSaveDeviceSettings());
    EXPECT_EQ(setup->GetDuplex(), dpNone); // the driver's simplex
    // The default bin is held as the driver's code and as a name, and the two must agree.
    EXPECT_EQ(setup->GetDefaultBin(), DMBIN_UPPER);
    EXPECT_EQ(setup->GetDefaultBinName(), QStringLiteral("Upper"));
}

TEST_F(ppPrinterTest, CancellingAJobPrintsNothing)
{
    TppPrinter printer;
    printer.GetPrinterSetup()->SetDocumentName(QStringLiteral("Cancelado"));
    printer.BeginDoc();
    EXPECT_TRUE(printer.GetPrinting());
    EXPECT_EQ(printer.GetCanvas()->GetDeviceCaps(LOGPIXELSX), 300); // measures before the first page
    printer.StartPage();
    printer.StartPage(); // a page is open: one page
    EXPECT_EQ(printer.GetPageNumber(), 1);
    printer.GetCanvas()->Rectangle(0, 0, 100, 100);
    // Aborting after a page was drawn must leave neither a file in the folder nor a name to look
    // for.
    printer.AbortDoc();
    EXPECT_FALSE(printer.GetPrinting());
    EXPECT_EQ(printer.GetOutputFileName(), QString());
    EXPECT_TRUE(QDir(Folder).entryList(QDir::Files).isEmpty());

    // The same printer object goes on to a second job, so an aborted one must leave nothing behind
    // that spoils the next.
    printer.GetPrinterSetup()->SetDocumentName(QStringLiteral("Impresso"));
    printer.BeginDoc();
    printer.StartPage();
    EXPECT_EQ(printer.GetCanvas()->GetDeviceCaps(PHYSICALOFFSETX), 75);
    // The page is still open; EndDoc has to finish it, as the file is expected right after.
    printer.EndDoc();
    // The document name becomes the file name, inside the fixture's folder.
    EXPECT_EQ(printer.GetOutputFileName(), Folder + QStringLiteral("/Impresso.pdf"));
    EXPECT_TRUE(QFileInfo::exists(printer.GetOutputFileName()));
}

namespace {

// Answers the printer dialogs through the dialog seam, as a person would,
// and keeps what they were asked.
class TPrinterDialogAnswers {
public:
    explicit TPrinterDialogAnswers(std::function<TDialogAnswer(const TDialogRequest&)> aAnswer)
    {
        // The previous answerer is kept for the destructor. The lambda holds this, so the object
        // must stay where it is while installed; a request is stored before it is answered.
        FPrevious = TDialogSeam::SetAnswerer([this, aAnswer](const TDialogRequest& aRequest) {
            Requests.push_back(aRequest);
            return aAnswer(aRequest);
        });
    }
    // Helpers that overlap must go in the reverse order of their making, or an older answerer
    // would be put back over a newer one.
    ~TPrinterDialogAnswers() { TDialogSeam::SetAnswerer(std::move(FPrevious)); }
    // A copy would have the installed lambda still writing to the first object, and two
    // destructors restoring the answerer.
    TPrinterDialogAnswers(const TPrinterDialogAnswers&) = delete;
    TPrinterDialogAnswers& operator=(const TPrinterDialogAnswers&) = delete;

    std::vector<TDialogRequest> Requests;

private:
    TDialogAnswerer FPrevious;
};

TDialogAnswer Chosen(const QString& aPrinterName, const TDeviceMode& aMode)
{
    TDialogAnswer answer;
    answer.Result = mrOk;
    answer.PrinterName = aPrinterName;
    answer.DeviceMode = aMode;
    return answer;
}

} // namespace

TEST_F(ppPrinterTest, SetupDialogTakesWhatWasChosen)
{
    TppPrinter printer;
    int changes = 0;
    // Counts the change events: one for a dialog accepted, none for one cancelled.
    printer.OnChange = [&](TObject* aSender) {
        EXPECT_EQ(aSender, &printer);
        ++changes;
    };
    TDeviceMode letter;
    {
        // The inner block takes this answerer away before the cancelling one further down is
        // installed.
        TPrinterDialogAnswers answers([&](const TDialogRequest& aRequest) {
            // Begins with the mode the dialog was offered, so fields not touched here go back as
            // they came.
            letter = aRequest.DeviceMode;
            letter.Set(DM_PAPERSIZE | DM_ORIENTATION | DM_DEFAULTSOURCE);
            letter.PaperSize = DMPAPER_LETTER;
            // Device modes measure paper in tenths of a millimetre: 2159 is 215.9 mm, or 8.5
            // inches, and 2794 is 11 inches.
            letter.PaperWidth = 2159;
            letter.PaperLength = 2794;
            letter.Orientation = DMORIENT_LANDSCAPE;
            letter.DefaultSource = DMBIN_LOWER;
            return Chosen(aRequest.PrinterName, letter);
        });
        EXPECT_TRUE(printer.ShowSetupDialog());
        ASSERT_EQ(answers.Requests.size(), 1u);
        EXPECT_EQ(answers.Requests[0].Kind, dkPrinterSetup);
        EXPECT_EQ(answers.Requests[0].PrinterName, FilePrinterName());
        EXPECT_EQ(answers.Requests[0].DeviceMode.PaperSize, DMPAPER_A4);
    }
    EXPECT_EQ(changes, 1);
    TppPrinterSetup* setup = printer.GetPrinterSetup();
    EXPECT_EQ(setup->GetPaperName(), QStringLiteral("Letter"));
    EXPECT_EQ(setup->GetOrientation(), poLandscape);
    EXPECT_EQ(setup->GetBinName(), QStringLiteral("Lower"));
    // Accepting the dialog also makes the setup keep the device settings, which are otherwise not
    // saved.
    EXPECT_TRUE(setup->GetSaveDeviceSettings());
    EXPECT_EQ(printer.GetPaperWidth(), 3300); // Letter across, at 300 pixels per inch

    TPrinterDialogAnswers cancel([](const TDialogRequest&) { return TDialogAnswer(mrCancel); });
    EXPECT_FALSE(printer.ShowSetupDialog());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(setup->GetPaperName(), QStringLiteral("Letter"));
}

TEST_F(ppPrinterTest, SetupDialogMovesAScreenPrinterToThePrinterChosen)
{
    TppPrinter printer;
    printer.SetPrinterName(QStringLiteral("Screen"));
    TppPrinterSetupDialog dialog(nullptr);
    // Until SetPrinter is called the dialog has nothing to set up, and it throws rather than
    // answer false.
    EXPECT_THROW(dialog.Execute(), EInvalidOperation);
    dialog.SetPrinter(&printer);
    TPrinterDialogAnswers answers([](const TDialogRequest& aRequest) {
        EXPECT_EQ(aRequest.PrinterName, QStringLiteral("Screen"));
        EXPECT_EQ(aRequest.DeviceMode, TDeviceMode()); // "Screen" has none
        return Chosen(FilePrinterName(), PrinterCapabilities(FilePrinterName())->Defaults);
    });
    EXPECT_TRUE(dialog.Execute());
    // Printer and setup each hold a printer name, and both must move; the resolution then becomes
    // the file printer's 300.
    EXPECT_EQ(printer.GetPrinterName(), FilePrinterName());
    EXPECT_EQ(printer.GetPrinterSetup()->GetPrinterName(), FilePrinterName());
    EXPECT_EQ(printer.GetPixelsPerInch(pprtHorizontal), 300);
}

TEST_F(ppPrinterTest, PropertiesDialogNeedsAnActiveForm)
{
    TppPrinter printer;
    int changes = 0;
    printer.OnChange = [&](TObject*) { ++changes; };
    // This would accept any dialog, so the empty request list below shows that none was opened.
    TPrinterDialogAnswers answers([](const TDialogRequest& aRequest) { return Chosen(aRequest.PrinterName, {}); });
    EXPECT_FALSE(printer.ShowPropertiesDialog());
    TppPrinterSetup setup(nullptr);
    // A value unlike the default shows that the refused edit leaves the setup as it was.
    setup.SetCopies(3);
    EXPECT_FALSE(setup.EditDeviceSettings());
    EXPECT_TRUE(answers.Requests.empty());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(setup.GetCopies(), 3);
    EXPECT_FALSE(setup.GetSaveDeviceSettings());

    const TraRTTI* adapter = TraRTTIClassRegistry::GetRTTIClass(TppPrinterSetup::ClassInfo());
    TraPropRec rec;
    ASSERT_TRUE(adapter->GetPropRec(TppPrinterSetup::ClassInfo(), QStringLiteral("editdevicesettings"), rec));
    EXPECT_EQ(rec.Name, QStringLiteral("EditDeviceSettings"));
    EXPECT_EQ(rec.DataType, daMethod);
    EXPECT_EQ(adapter->GetParams(QStringLiteral("EditDeviceSettings"))->GetParamCount(), 0);
    // True again says only that the method ran; it takes no parameters, so the list may be null.
    EXPECT_TRUE(adapter->CallMethod(&setup, QStringLiteral("EditDeviceSettings"), false, nullptr));
    EXPECT_TRUE(answers.Requests.empty());
}

TEST_F(ppPrinterTest, TheSetupAdapterDescribesThePrintersLists)
{
    const TraRTTI* adapter = TraRTTIClassRegistry::GetRTTIClass(TppPrinterSetup::ClassInfo());
    TraPropList names;
    adapter->GetPropList(TppPrinterSetup::ClassInfo(), names);
    for (const char* name : {"BinNames", "PaperNames", "PrinterNames"}) {
        SCOPED_TRACE(name);
        // Presence is what counts here, not the position in the list.
        EXPECT_GE(names.IndexOf(QLatin1String(name)), 0);
        TraPropRec rec;
        ASSERT_TRUE(adapter->GetPropRec(TppPrinterSetup::ClassInfo(), QLatin1String(name), rec));
        EXPECT_EQ(rec.DataType, daClass);
        EXPECT_TRUE(rec.IsReadOnly);
    }
    EXPECT_GE(names.IndexOf(QStringLiteral("EditDeviceSettings")), 0);
}

TEST_F(ppPrinterTest, PrinterHandleOpensOnFirstRequest)
{
    TppPrinter printer;
    TPrinterHandle* handle = printer.GetPrinterHandle();
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->GetPrinterName(), FilePrinterName());
    // The second request returns the handle already open and does not open another.
    EXPECT_EQ(printer.GetPrinterHandle(), handle);
    EXPECT_EQ(handle->GetStatus().State, TPrinterState::Idle);
    printer.SetPrinterName(QStringLiteral("Screen"));
    // "Screen" has no queue to open, so after the change there is no handle; the earlier pointer
    // is not used past this point.
    EXPECT_EQ(printer.GetPrinterHandle(), nullptr);
    EXPECT_NE(GetPropInfo(&printer, QStringLiteral("OnChange")), nullptr);
}
