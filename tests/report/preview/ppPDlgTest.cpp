/*
 * Drives the print dialog with simulated clicks and keys and checks what it shows, what it
 * refuses, and what it leaves in the printer, the page request and the settings. The fixture
 * registers the device classes and empties an output folder; Open then binds a new dialog to the
 * fixture's objects, and PressOK returns the result of one press without a modal loop. Message
 * boxes get scripted replies, which must be queued before the click that raises them. Separate
 * tests cover the collation pictures, the real modal loop and the dialog's stored definition.
 */
#include "report/preview/ppPDlg.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/StdCtrls.h"
#include "report/export/ExportClasses.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPDFSettings.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/pdf/ppPDFDevice.h"
#include "report/preview/PreviewClasses.h"
#include "report/toolbar/ppWKDReg.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/support/PublishedTable.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Texts longer than the program's own, as a translation may bring.
class TLongTexts : public TppResourceManager {
    // Together with the definition further down this supplies ClassInfo(), by which the
    // translation test registers the class as the source of texts.
    VELMIRA_CLASS(TLongTexts, TppResourceManager)

public:
    QString LoadStr(int32_t aIdent) const override
    {
        // Identifiers are compared after taking off 43000, so 44013 and 44015 get the longer
        // texts. Any other goes to the base class with its full number, which keeps the rest of
        // the dialog's texts as they are.
        switch (aIdent - 43000) {
        case 1013:
            return QStringLiteral("Propriedades da impressora escolhida");
        case 1015:
            return QStringLiteral("Agrupar as cópias em jogos completos");
        default:
            return TppResourceManager::LoadStr(aIdent);
        }
    }
};

} // namespace

// The body is empty because the class publishes nothing of its own. The definition stands at
// global scope, so the unnamed namespace is closed before it and opened again after it.
VELMIRA_CLASS_INFO(TLongTexts, table) {}

namespace {

// Changes the resolution for one scope. The destructor runs on an early return too, so a failed
// assertion cannot leave later tests at another resolution. It goes back to 96 and not to a
// remembered value, so scopes with different values must not be nested.
struct TScreenPixelsPerInch {
    explicit TScreenPixelsPerInch(int32_t aPixelsPerInch)
    {
        // The resolution is held in two places, the report units and the screen object, and both
        // must agree.
        ppSetScreenPixelsPerInch(aPixelsPerInch);
        Screen()->SetPixelsPerInch(aPixelsPerInch);
    }
    ~TScreenPixelsPerInch()
    {
        ppSetScreenPixelsPerInch(96);
        Screen()->SetPixelsPerInch(96);
    }
};

// Joins without spaces, so a page list compares directly with a text such as "2,4,9". An empty
// list gives an empty string.
QString Texts(TStrings* aList)
{
    QStringList texts;
    for (int32_t i = 0; i < aList->GetCount(); ++i)
        texts << (*aList)[i];
    return texts.join(u',');
}

// Keeps the items apart instead of joining them, so that a test can compare their order, count
// equal ones or search by the start of a description.
QStringList Items(TComboBox* aCombo)
{
    QStringList items;
    for (int32_t i = 0; i < aCombo->GetItems()->GetCount(); ++i)
        items << (*aCombo->GetItems())[i];
    return items;
}

// Printer, Request and Background are the objects that Open hands to each dialog. Tests prepare
// them before Open and read them after OK, which is how they see what the dialog wrote.
class ppPrintDialogTest : public ppPrinterTest {
protected:
    // The base fixture is set up first. The registrations come before any dialog is made, because
    // the dialog finds devices by the names of their types.
    void SetUp() override
    {
        ppPrinterTest::SetUp();
        RegisterReportFoundationClasses();
        RegisterToolbarClasses();
        RegisterPDFClasses();
        RegisterExportClasses();
        RegisterPreviewClasses();
        Files = TestOutput::FilePath(QStringLiteral("files"));
        // Emptied for each test, since a file left from an earlier run would raise the question
        // about replacing it and OK would no longer pass unasked.
        QDir(Files).removeRecursively();
        QDir().mkpath(Files);
        UiTest::ShowForm(Main);
    }

    // A dialog loaded as the producer loads it, shown and activated.
    TppPrintDialog* Open(bool aAllowFile, bool aAllowArchive = false, const QString& aDeviceType = "Printer")
    {
        // Each call makes a new dialog with the application as its constructor argument, and
        // earlier ones stay open. A test may therefore call Open several times and must keep the
        // pointer it wants.
        auto* dialog = new TppPrintDialog(&App.App());
        dialog->SetDeviceType(aDeviceType);
        dialog->SetDefaultFileDeviceType(QStringLiteral("PDF"));
        dialog->SetPrinter(&Printer);
        dialog->SetAllowPrintToFile(aAllowFile);
        dialog->SetAllowPrintToArchive(aAllowArchive);
        dialog->SetTextFileName(Files + QStringLiteral("/proposta.pdf"));
        dialog->SetArchiveFileName(Files + QStringLiteral("/proposta.raf"));
        // The background settings are copied into the dialog, while the page request on the next
        // line is kept by reference. After OK a test can thus read Request itself but must ask the
        // dialog for its background settings.
        dialog->SetBackgroundPrintSettings(&Background);
        dialog->SetPageRequest(&Request);
        dialog->SetLanguageIndex(0);
        dialog->Init();
        UiTest::ShowForm(dialog);
        return dialog;
    }

    // OK pressed: the result the dialog leaves for its modal loop.
    TModalResult PressOK(TppPrintDialog* aDialog)
    {
        // Cleared first, so that a refused OK reads as mrNone and not as the result of an earlier
        // press.
        aDialog->SetModalResult(mrNone);
        UiTest::Click(aDialog->btnOK);
        return aDialog->GetModalResult();
    }

    // Picks the first type whose description starts with the given text; a text that fits none
    // fails the test instead of selecting nothing.
    void ChooseType(TppPrintDialog* aDialog, const QString& aDescriptionStart)
    {
        const QStringList items = Items(aDialog->cbxPrintToFileTypes);
        const auto found = std::find_if(items.begin(), items.end(), [&](const QString& item) {
            return item.startsWith(aDescriptionStart);
        });
        ASSERT_NE(found, items.end()) << aDescriptionStart.toStdString();
        aDialog->cbxPrintToFileTypes->SetItemIndex(static_cast<int32_t>(found - items.begin()));
        // The handler is called directly after the index is set, so that the option panels and the
        // file name follow as they do when a user chooses.
        aDialog->cbxPrintToFileTypes->OnChange(aDialog->cbxPrintToFileTypes);
    }

    // Types with real key events over the selected old text, so the edit reacts as it does to a
    // user. Tests that want a name left just as given call SetText instead.
    void TypeFileName(TppPrintDialog* aDialog, const QString& aName)
    {
        aDialog->edtPrintToFileName->SetFocus();
        aDialog->edtPrintToFileName->SelectAll();
        UiTest::TypeText(aName);
    }

    // Returns the texts of all requests made so far, oldest first, so back() is the latest
    // message. The list is empty until a dialog has been asked for, and back() may then not be
    // used.
    std::vector<QString> Warnings()
    {
        std::vector<QString> texts;
        for (const TDialogRequest& request : App.Dialogs().Requests())
            texts.push_back(request.Text);
        return texts;
    }

    // Must stay ahead of Main, whose initializer already creates a form from this application.
    UiTest::TUiApp App;
    TForm* Main = App.App().CreateForm<TForm>();
    TppPrinter Printer;
    TppPageRequest Request;
    TppBackgroundPrintSettings Background;
    QString Files;
};

// ---------------------------------------------------------------------------
// Collation pictures

TEST(CollationPictures, AreDrawnAtTheScreensResolution)
{
    // This test does not use the dialog fixture, so it registers the classes itself.
    RegisterReportFoundationClasses();
    for (const int32_t ppi : {96, 144}) {
        // Lives for one pass of the loop, so the resolution is back at 96 before the next pass and
        // after the last.
        const TScreenPixelsPerInch screen(ppi);
        TBitmap collated;
        TBitmap separate;
        TppMetaBitmap::RenderMetaBitmap<TppCollationBitmap>(&collated);
        TppMetaBitmap::RenderMetaBitmap<TppNonCollationBitmap>(&separate);
        // At 144 pixels per inch the sizes grow by one half: 102 becomes 153, and 53 becomes 79.5,
        // which is rounded up to 80.
        const QSize expected = ppi == 96 ? QSize(102, 53) : QSize(153, 80);
        for (TBitmap* picture : {&collated, &separate}) {
            EXPECT_EQ(QSize(picture->GetWidth(), picture->GetHeight()), expected) << ppi;
            EXPECT_EQ(picture->GetCanvas()->GetPixel(0, 0), ColorToRGB(clBtnFace));
        }
        // Positions are written for 96 pixels per inch and scaled here: 26 stays 26 at 96 and
        // becomes 39 at 144. Offsets of one or two pixels are added after scaling, so they stay
        // whole pixels at both resolutions.
        const auto scaled = [](int32_t aValue) { return ppScaleToScreenDPI(aValue); };
        TCanvas& c = *collated.GetCanvas();
        // The front sheet of the first stack: framed black, white inside.
        EXPECT_EQ(c.GetPixel(scaled(4), scaled(26) + 1), clBlack);
        // Two pixels in from the left edge is past the black line, so the window colour must show:
        // x is 6 at 96 and 8 at 144.
        EXPECT_EQ(c.GetPixel(scaled(4) + 2, scaled(40)), ColorToRGB(clWindow));
        // Its right edge, a pixel inside the far corner given.
        EXPECT_EQ(c.GetPixel(scaled(24 + 1) - 1, scaled(40)), clBlack);
        TCanvas& s = *separate.GetCanvas();
        // Pairs of sheets 36 pixels apart; the gap between them stays the background.
        EXPECT_EQ(s.GetPixel(scaled(36 + 1), scaled(30)), clBlack);
        EXPECT_EQ(s.GetPixel(scaled(30), scaled(44)), ColorToRGB(clBtnFace));
        collated.SaveToFile(TestOutput::FilePath(QStringLiteral("collated-%1.bmp").arg(ppi)));
        separate.SaveToFile(TestOutput::FilePath(QStringLiteral("separate-%1.bmp").arg(ppi)));
        // Saved again as PNG for looking at; no expectation depends on these files.
        QImage(TestOutput::FilePath(QStringLiteral("collated-%1.bmp").arg(ppi)))
            .save(TestOutput::FilePath(QStringLiteral("collated-%1.png").arg(ppi)));
        QImage(TestOutput::FilePath(QStringLiteral("separate-%1.bmp").arg(ppi)))
            .save(TestOutput::FilePath(QStringLiteral("separate-%1.png").arg(ppi)));
    }
    TppCollationBitmap picture;
    // There is no expectation on this call; the test passes as long as it returns.
    picture.RenderBitmap(nullptr);
}

// ---------------------------------------------------------------------------
// Printer, pages and copies

TEST_F(ppPrintDialogTest, WithoutFileOutputTheFormIsShorterAndOKChoosesThePrinter)
{
    // With neither files nor archives allowed, both file panels are hidden and the form shrinks to
    // the print panel and the bottom panel plus four pixels.
    TppPrintDialog* dialog = Open(false);
    UiTest::SaveScreenshot(dialog, QStringLiteral("printdialog"));
    EXPECT_EQ(dialog->GetCaption(), QStringLiteral("Imprimir"));
    EXPECT_FALSE(dialog->pnlPrintToFile->GetVisible());
    EXPECT_FALSE(dialog->pnlAdvOptions->GetVisible());
    EXPECT_EQ(dialog->GetClientHeight(), dialog->pnlPrint->GetHeight() + dialog->pnlBottom->GetHeight() + 4);
    EXPECT_EQ(Items(dialog->cbxPrinters), QStringList{FilePrinterName()});
    EXPECT_EQ(dialog->cbxPrinters->GetItemIndex(), 0);
    EXPECT_EQ(dialog->lblPrinterTypeDesc->GetCaption(), FilePrinterName());
    EXPECT_FALSE(dialog->lblNoPrintersInstalled->GetVisible());
    EXPECT_TRUE(dialog->rdbAll->GetChecked());
    EXPECT_EQ(dialog->edtCopies->GetText(), QStringLiteral("1"));
    // The order of these items matters: the box's index stands for the page range, and another
    // test expects even pages at index 2 and odd pages one above it.
    EXPECT_EQ(Items(dialog->cbxPrintWhat),
              QStringList({"Todas as páginas na faixa", "Páginas Impares", "Páginas Pares"}));
    EXPECT_EQ(PressOK(dialog), mrOk);
    EXPECT_EQ(dialog->GetDeviceType(), QStringLiteral("Printer"));
    EXPECT_FALSE(dialog->GetPrintToFile());
    EXPECT_EQ(Request.GetPageSetting(), psAll);
}

TEST_F(ppPrintDialogTest, PageTextsBecomePageListsOrKeepTheDialogOpen)
{
    TppPrintDialog* dialog = Open(false);
    // Accepted texts give the page list in ascending order without repeats. A span counting up is
    // filled in, so "5-12" gives eight pages, while "12-5" gives just its two ends. Separators
    // alone count as no pages at all, whereas letters or a page 0 are refused with a message that
    // quotes the text.
    const struct {
        const char* Text;
        const char* Pages; // null: refused
        bool NoPagesMessage;
    } cases[] = {
        {"1,3,5-12", "1,3,5,6,7,8,9,10,11,12", false},
        {"12-5", "5,12", false},
        {"3,3,3", "3", false},
        {" 2 ; 4 ", "2,4", false},
        {",", nullptr, true},
        {"--", nullptr, true},
        {"", nullptr, true},
        {"a-b", nullptr, false},
        {"1,0", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // Taken before the press, so the test can tell that a refusal raises exactly one message.
        const size_t asked = App.Dialogs().Requests().size();
        UiTest::Click(dialog->edtPageRange);
        EXPECT_TRUE(dialog->rdbPages->GetChecked()) << "clicking into the edit chooses the list";
        dialog->edtPageRange->SetText(QString::fromUtf8(c.Text));
        if (c.Pages) {
            EXPECT_EQ(PressOK(dialog), mrOk);
            EXPECT_EQ(Request.GetPageSetting(), psPageList);
            EXPECT_EQ(Texts(Request.GetPageList()), QString::fromLatin1(c.Pages));
            continue;
        }
        // Queued only for the refused texts, since an accepted one asks nothing and would leave
        // the reply waiting for a later question.
        App.Dialogs().Answer(mrOk);
        EXPECT_EQ(PressOK(dialog), mrNone);
        ASSERT_EQ(App.Dialogs().Requests().size(), asked + 1);
        const QString shown = App.Dialogs().Requests().back().Text;
        // Compares two truth values: the message about missing pages must appear exactly where the
        // table says so, and not in the other refusals.
        EXPECT_EQ(shown == QStringLiteral("Nenhuma página informada."), c.NoPagesMessage)
            << shown.toStdString();
        EXPECT_TRUE(c.NoPagesMessage || shown.contains(QString::fromUtf8(c.Text))) << shown.toStdString();
    }
    // All pages again: the edit empties and OK asks for all pages.
    UiTest::Click(dialog->rdbAll);
    EXPECT_EQ(dialog->edtPageRange->GetText(), QString());
    EXPECT_EQ(PressOK(dialog), mrOk);
    EXPECT_EQ(Request.GetPageSetting(), psAll);
    // The page request keeps the setting of the last accepted OK, so the choice of the current
    // page replaces the one for all pages.
    UiTest::Click(dialog->rdbCurrentPage);
    EXPECT_EQ(PressOK(dialog), mrOk);
    EXPECT_EQ(Request.GetPageSetting(), psSinglePage);
}

TEST_F(ppPrintDialogTest, TheRequestShowsAsItWasLeft)
{
    TStrings pages;
    for (const char* page : {"2", "4", "9"})
        pages.Add(QString::fromLatin1(page));
    // The request and the printer setup are filled before Open, because the dialog takes its first
    // state from them while it is being prepared and shown.
    Request.SetPageList(&pages);
    Request.SetPageSetting(psPageList);
    Request.SetPageRange(prEvenPages);
    Printer.GetPrinterSetup()->SetCopies(3);
    Printer.GetPrinterSetup()->SetCollation(false);
    TppPrintDialog* dialog = Open(false);
    EXPECT_TRUE(dialog->rdbPages->GetChecked());
    EXPECT_EQ(dialog->edtPageRange->GetText(), QStringLiteral("2,4,9"));
    EXPECT_EQ(dialog->cbxPrintWhat->GetItemIndex(), 2);
    EXPECT_EQ(dialog->edtCopies->GetText(), QStringLiteral("3"));
    EXPECT_FALSE(dialog->cbxCollate->GetChecked());
    // The print-what box sets the range at once.
    dialog->cbxPrintWhat->SetFocus();
    // One step up from index 2 is index 1, the odd pages. Request changes without OK being
    // pressed.
    UiTest::Key(Qt::Key_Up);
    EXPECT_EQ(Request.GetPageRange(), prOddPages);
}

TEST_F(ppPrintDialogTest, CopiesStayBetweenOneAndNineHundredNinetyNine)
{
    TppPrintDialog* dialog = Open(false);
    TppUpDown* spin = dialog->GetSpinCopies();
    // A step down from 1 is held at the lower limit, just as the second step up from 998 is held
    // at 999 further on.
    spin->Step(btPrev);
    EXPECT_EQ(dialog->edtCopies->GetText(), QStringLiteral("1"));
    spin->Step(btNext);
    spin->Step(btNext);
    EXPECT_EQ(dialog->edtCopies->GetText(), QStringLiteral("3"));
    dialog->edtCopies->SetText(QStringLiteral("998"));
    spin->Step(btNext);
    spin->Step(btNext);
    EXPECT_EQ(dialog->edtCopies->GetText(), QStringLiteral("999"));
    // Text that is no number counts as 1 for the step, so one step up gives 2.
    dialog->edtCopies->SetText(QStringLiteral("x"));
    spin->Step(btNext);
    EXPECT_EQ(dialog->edtCopies->GetText(), QStringLiteral("2"));
    // Text that is no number becomes 1 when the edit loses the focus ...
    dialog->edtCopies->SetFocus();
    dialog->edtCopies->SetText(QStringLiteral("ab"));
    // Moving the focus to another edit is what makes the copies edit tidy its text.
    dialog->edtPageRange->SetFocus();
    EXPECT_EQ(dialog->edtCopies->GetText(), QStringLiteral("1"));
    // ... and counts as 1 when OK comes first.
    dialog->edtCopies->SetFocus();
    dialog->edtCopies->SetText(QStringLiteral("7"));
    EXPECT_EQ(PressOK(dialog), mrOk);
    EXPECT_EQ(Printer.GetPrinterSetup()->GetCopies(), 7);
    // The text is set without leaving the edit, so it is OK that has to read it as 1 and write
    // that to the printer setup, over the 7 stored before.
    dialog->edtCopies->SetText(QStringLiteral("?"));
    EXPECT_EQ(PressOK(dialog), mrOk);
    EXPECT_EQ(Printer.GetPrinterSetup()->GetCopies(), 1);
}

TEST_F(ppPrintDialogTest, CollationShowsItsPictureAndTheLabelTogglesIt)
{
    TppPrintDialog* dialog = Open(false);
    ASSERT_TRUE(dialog->cbxCollate->GetChecked());
    const QImage collated = UiTest::Grab(dialog);
    UiTest::Click(dialog->lblCollate);
    EXPECT_FALSE(dialog->cbxCollate->GetChecked());
    EXPECT_FALSE(Printer.GetPrinterSetup()->GetCollation());
    const QImage separate = UiTest::Grab(dialog);
    // Only the area of the picture is compared. The whole dialog would differ anyway, as the check
    // box changes as well.
    const TRect image = dialog->imgCollate->GetBoundsRect();
    const QRect area(image.Left, image.Top, image.Width(), image.Height());
    EXPECT_NE(collated.copy(area), separate.copy(area));
    UiTest::Click(dialog->cbxCollate);
    EXPECT_TRUE(Printer.GetPrinterSetup()->GetCollation());
    // Checking the box again must bring back the very pixels of the first picture, not merely
    // another one.
    EXPECT_EQ(UiTest::Grab(dialog).copy(area), collated.copy(area));
}

TEST_F(ppPrintDialogTest, APrinterOutsideTheListGivesWayToTheFirstOne)
{
    Printer.GetPrinterSetup()->SetPrinterName(QStringLiteral("Screen"));
    // Makes sure the setup really took the name, so the change seen later comes from the dialog
    // and not from a name that was never stored.
    ASSERT_EQ(Printer.GetPrinterSetup()->GetPrinterName(), QStringLiteral("Screen"));
    TppPrintDialog* dialog = Open(false);
    EXPECT_EQ(dialog->cbxPrinters->GetItemIndex(), 0);
    EXPECT_EQ(Printer.GetPrinterSetup()->GetPrinterName(), FilePrinterName());
}

TEST_F(ppPrintDialogTest, PrinterPropertiesThatAreAcceptedMarkThePrinterChanged)
{
    TppPrintDialog* dialog = Open(false);
    // The cancelled case comes first, while the flag is still down; once an accepted change has
    // raised it, a cancel could no longer be told apart.
    App.Dialogs().AnswerCancel();
    UiTest::Click(dialog->btnPrinterProperties);
    EXPECT_FALSE(dialog->GetPrinterChanged());
    // Works on a copy of the current device settings, so the scripted reply differs from them only
    // in the number of copies.
    TDeviceMode mode = *Printer.GetPrinterSetup()->GetDeviceSettings();
    mode.Copies = 4;
    App.Dialogs().AnswerPrinter(FilePrinterName(), mode);
    UiTest::Click(dialog->btnPrinterProperties);
    EXPECT_TRUE(dialog->GetPrinterChanged());
    ASSERT_EQ(App.Dialogs().Requests().back().Kind, dkPrinterProperties);
    EXPECT_EQ(App.Dialogs().Requests().back().PrinterName, FilePrinterName());
}

TEST_F(ppPrintDialogTest, WithoutPrintersTheDialogSaysSoAndRefusesThePrinter)
{
    // Must come before Open, so that the dialog finds no printer when it fills its list.
    UseFilePrinter(false);
    TppPrintDialog* dialog = Open(false);
    UiTest::SaveScreenshot(dialog, QStringLiteral("printdialog-no-printers"));
    EXPECT_FALSE(dialog->cbxPrinters->GetVisible());
    EXPECT_FALSE(dialog->btnPrinterProperties->GetVisible());
    EXPECT_TRUE(dialog->lblNoPrintersInstalled->GetVisible());
    EXPECT_EQ(dialog->lblNoPrintersInstalled->GetCaption(),
              QStringLiteral("Não há impressoras conectadas ao seu computador."));
    EXPECT_EQ(dialog->lblPrinterTypeDesc->GetCaption(), QString());
    // The refusal shows the same text as the label, this time as a message that needs a reply.
    App.Dialogs().Answer(mrOk);
    EXPECT_EQ(PressOK(dialog), mrNone);
    EXPECT_EQ(App.Dialogs().Requests().back().Text,
              QStringLiteral("Não há impressoras conectadas ao seu computador."));
}

TEST_F(ppPrintDialogTest, BackgroundPrintingFollowsItsSettingsAndIsHiddenWhileDesigning)
{
    // Set before Open because the dialog copies the settings in; a later change to Background does
    // not reach a dialog that is already open.
    Background.SetEnabled(true);
    TppPrintDialog* dialog = Open(false);
    EXPECT_TRUE(dialog->cbxBackgroundPrinting->GetVisible());
    EXPECT_FALSE(dialog->cbxBackgroundPrinting->GetChecked());
    UiTest::Click(dialog->cbxBackgroundPrinting);
    EXPECT_TRUE(dialog->GetBackgroundPrintSettings()->GetActive());
    EXPECT_FALSE(Background.GetActive()) << "the dialog edits its own copy";
    static_cast<TppCustomPrintDialog*>(dialog)->SetBackgroundPrintActive(false);
    EXPECT_FALSE(dialog->GetBackgroundPrintSettings()->GetActive());

    Background.SetEnabled(false);
    // A second dialog is opened to see the changed setting, since the first one holds the copy it
    // was given.
    EXPECT_FALSE(Open(false)->cbxBackgroundPrinting->GetVisible());

    Background.SetEnabled(true);
    // Built by hand because the design state has to be set before the dialog is shown, and Open
    // offers no way to do that.
    auto* designing = new TppPrintDialog(&App.App());
    designing->SetDesignState(TppDesignStates{pppcDesigning});
    designing->SetPrinter(&Printer);
    designing->SetBackgroundPrintSettings(&Background);
    UiTest::ShowForm(designing);
    EXPECT_FALSE(designing->cbxBackgroundPrinting->GetVisible());
}

TEST_F(ppPrintDialogTest, TheModalLoopEndsWithOKOrEscape)
{
    auto* dialog = new TppPrintDialog(&App.App());
    dialog->SetPrinter(&Printer);
    // ShowModal does not return until the dialog ends, so the action has to be arranged first; it
    // runs once the modal loop is active.
    UiTest::RunWhenModal(dialog, [dialog] { UiTest::Click(dialog->btnOK); });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    // The same dialog is shown again after OK, so this also checks that an earlier result does not
    // carry over.
    UiTest::RunWhenModal(dialog, [] { UiTest::Key(Qt::Key_Escape); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    // A refused OK keeps the loop running until the text is mended.
    UiTest::RunWhenModal(dialog, [this, dialog] {
        // The page list is chosen while its edit is still empty, so the first OK is refused. The
        // modal flag is read right after that to prove the loop goes on, and only the second OK,
        // with page 2 entered, ends it.
        UiTest::Click(dialog->rdbPages);
        App.Dialogs().Answer(mrOk);
        UiTest::Click(dialog->btnOK);
        EXPECT_TRUE(dialog->GetModal());
        dialog->edtPageRange->SetText(QStringLiteral("2"));
        UiTest::Click(dialog->btnOK);
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(Texts(dialog->GetPageRequest()->GetPageList()), QStringLiteral("2"));
}

TEST_F(ppPrintDialogTest, LongTranslationsWidenTheDialog)
{
    TppPrintDialog* plain = Open(false);
    // Measured before the longer texts are registered, as the width to compare with.
    const int32_t width = plain->GetClientWidth();
    TppResourceManager::RegisterResourceManagerClass(TLongTexts::ClassInfo());
    // Registration holds for the whole program, so the usual class is put back when the test ends,
    // even after a failed assertion.
    struct TRestore {
        ~TRestore() { TppResourceManager::RegisterResourceManagerClass(TppResourceManager::ClassInfo()); }
    } restore;
    TppPrintDialog* dialog = Open(false);
    UiTest::SaveScreenshot(dialog, QStringLiteral("printdialog-long-texts"));
    const TFont& font = *dialog->btnPrinterProperties->GetFont();
    const int32_t textWidth = ppGetTextWidth(font, dialog->btnPrinterProperties->GetCaption());
    // Leaves at least 15 pixels beside the text: a caption 200 pixels wide needs a button of 215
    // or more.
    EXPECT_GE(dialog->btnPrinterProperties->GetWidth(), textWidth + 15);
    EXPECT_GT(dialog->GetClientWidth(), width);
    EXPECT_GE(dialog->bvlCopies->GetLeft() + dialog->bvlCopies->GetWidth(),
              dialog->lblCollate->GetLeft() + dialog->lblCollate->GetWidth());
    // Both separator lines must end at the same x, so that the printer part and the copies part
    // grow together.
    EXPECT_EQ(dialog->bvlPrinter->GetLeft() + dialog->bvlPrinter->GetWidth(),
              dialog->bvlCopies->GetLeft() + dialog->bvlCopies->GetWidth());
    // Translating again changes nothing more.
    const TRect bounds = dialog->GetBoundsRect();
    // A second translation starts from the widened dialog. If the widths were added once more, the
    // form would grow with each change of language.
    dialog->SetLanguageIndex(0);
    EXPECT_EQ(dialog->GetBoundsRect(), bounds);
}

// ---------------------------------------------------------------------------
// File output

TEST_F(ppPrintDialogTest, FileTypesListArchivesFirstAndFollowTheDeviceType)
{
    // Three dialogs cover the combinations of permissions: files with archives, files alone,
    // archives alone. In each the device type given to Open decides whether the file box starts
    // checked.
    TppPrintDialog* dialog = Open(true, true);
    const QStringList items = Items(dialog->cbxPrintToFileTypes);
    ASSERT_GE(items.size(), 10);
    EXPECT_EQ(items.front(), ppLoadStr(34)) << "the archive first";
    EXPECT_EQ(items.count(ppLoadStr(34)), 1);
    EXPECT_TRUE(items.contains(QStringLiteral("PDF ") + ppLoadStr(1074)) || items.join(u'|').contains("PDF"));
    // DeviceType names no file device: the default file type, box unchecked.
    EXPECT_FALSE(dialog->cbxPrintToFile->GetChecked());
    EXPECT_TRUE(dialog->cbxPrintToFileTypes->GetText().contains(QStringLiteral("PDF")));
    EXPECT_FALSE(dialog->edtPrintToFileName->GetEnabled());
    EXPECT_TRUE(dialog->cbxAdvOptions->GetVisible());
    EXPECT_FALSE(dialog->cbxAdvOptions->GetEnabled());
    // A file type is selected in the list, but the box is unchecked, so OK still chooses the
    // printer.
    EXPECT_EQ(PressOK(dialog), mrOk);
    EXPECT_EQ(dialog->GetDeviceType(), QStringLiteral("Printer"));

    // Only files: no archive among them.
    TppPrintDialog* files = Open(true, false, QStringLiteral("XLSData"));
    EXPECT_FALSE(Items(files->cbxPrintToFileTypes).contains(ppLoadStr(34)));
    EXPECT_TRUE(files->cbxPrintToFile->GetChecked());
    EXPECT_EQ(ppDeviceClassName(FindDeviceClass(QStringLiteral("XLSData"))), QStringLiteral("XLSData"));
    EXPECT_EQ(PressOK(files), mrOk);
    EXPECT_EQ(files->GetDeviceType(), QStringLiteral("XLSData"));
    EXPECT_TRUE(files->GetPrintToFile());
    // Open gave the name proposta.pdf; the device type replaces the extension, so .xls is stored.
    EXPECT_EQ(files->GetTextFileName(), Files + QStringLiteral("/proposta.xls"));

    // Only archives.
    TppPrintDialog* archives = Open(false, true, QStringLiteral("ArchiveFile"));
    EXPECT_EQ(Items(archives->cbxPrintToFileTypes), QStringList{ppLoadStr(34)});
    EXPECT_EQ(archives->edtPrintToFileName->GetText(), Files + QStringLiteral("/proposta.raf"));
    EXPECT_FALSE(archives->cbxOpenFile->GetEnabled());
    EXPECT_EQ(PressOK(archives), mrOk);
    // Archives and files have flags of their own, and only the archive flag may be up for this
    // type.
    EXPECT_TRUE(archives->GetPrintToArchive());
    EXPECT_FALSE(archives->GetPrintToFile());
    EXPECT_EQ(archives->GetDeviceType(), QStringLiteral("ArchiveFile"));
}

TEST_F(ppPrintDialogTest, ThePDFTypeOpensWithItsOptionsBoxUncheckedAndThePanelsFollowTheType)
{
    TppPrintDialog* dialog = Open(true, false, QStringLiteral("PDF"));
    UiTest::SaveScreenshot(dialog, QStringLiteral("printdialog-file"));
    // The height without the option panel, against which the later growing and shrinking is
    // measured.
    const int32_t height = dialog->GetClientHeight();
    EXPECT_TRUE(dialog->cbxPrintToFile->GetChecked());
    EXPECT_TRUE(dialog->cbxAdvOptions->GetVisible());
    EXPECT_FALSE(dialog->cbxAdvOptions->GetChecked());
    EXPECT_FALSE(dialog->pnlAdvOptions->GetVisible());
    EXPECT_EQ(dialog->edtPrintToFileName->GetText(), Files + QStringLiteral("/proposta.pdf"));

    UiTest::Click(dialog->cbxAdvOptions);
    EXPECT_TRUE(dialog->pnlAdvOptions->GetVisible());
    EXPECT_TRUE(dialog->pnlPDF_AdvancedOptions->GetVisible());
    // The form grows by exactly the height of the panel, so the controls above keep their room.
    EXPECT_EQ(dialog->GetClientHeight(), height + dialog->pnlAdvOptions->GetHeight());
    UiTest::SaveScreenshot(dialog, QStringLiteral("printdialog-file-pdf-options"));

    ChooseType(dialog, QStringLiteral("RTF"));
    EXPECT_TRUE(dialog->pnlRTF_AdvancedOptions->GetVisible());
    EXPECT_FALSE(dialog->pnlPDF_AdvancedOptions->GetVisible());
    // The file name follows the chosen type: only the extension changes, from .pdf to .rtf.
    EXPECT_EQ(dialog->edtPrintToFileName->GetText(), Files + QStringLiteral("/proposta.rtf"));
    UiTest::SaveScreenshot(dialog, QStringLiteral("printdialog-file-rtf-options"));
    ChooseType(dialog, QStringLiteral("Xlsx"));
    EXPECT_TRUE(dialog->pnlXLS_AdvancedOptions->GetVisible());
    UiTest::SaveScreenshot(dialog, QStringLiteral("printdialog-file-xls-options"));

    // A type without options hides the panel and the form shrinks back.
    ChooseType(dialog, QStringLiteral("PNG"));
    EXPECT_FALSE(dialog->cbxAdvOptions->GetVisible());
    EXPECT_FALSE(dialog->pnlAdvOptions->GetVisible());
    EXPECT_EQ(dialog->GetClientHeight(), height);
    // Going back to PDF brings the panel up without another click, so the options box stays
    // checked while a type without options hides it.
    ChooseType(dialog, QStringLiteral("PDF"));
    EXPECT_TRUE(dialog->pnlAdvOptions->GetVisible());
    UiTest::Click(dialog->cbxAdvOptions);
    EXPECT_FALSE(dialog->pnlAdvOptions->GetVisible());
    EXPECT_EQ(dialog->GetClientHeight(), height);
}

TEST_F(ppPrintDialogTest, TypedNamesFollowTheTypeAndOKChecksTheFile)
{
    TppPrintDialog* dialog = Open(true, false, QStringLiteral("PDF"));
    // The name is typed without an extension, and the one of the PDF type is added while the text
    // is still in the edit, before any OK.
    TypeFileName(dialog, Files + QStringLiteral("/orcamento"));
    EXPECT_EQ(dialog->edtPrintToFileName->GetText(), Files + QStringLiteral("/orcamento.pdf"));
    EXPECT_EQ(dialog->GetTextFileName(), Files + QStringLiteral("/orcamento.pdf"));
    EXPECT_EQ(dialog->SaveDialog1->GetDefaultExt(), QStringLiteral("pdf"));

    // Without a name, and without an existing folder, OK is refused.
    dialog->edtPrintToFileName->SetText(QString());
    App.Dialogs().Answer(mrOk);
    EXPECT_EQ(PressOK(dialog), mrNone);
    EXPECT_EQ(Warnings().back(), QStringLiteral("Especifique o arquivo antes de continuar."));
    // The first name has no folder and the second one names a folder that does not exist; both get
    // the same message. SetText is used so that the dialog checks the names as they stand.
    for (const QString& name :
         {QStringLiteral("orcamento.pdf"), Files + QStringLiteral("/falta/orcamento.pdf")}) {
        dialog->edtPrintToFileName->SetText(name);
        App.Dialogs().Answer(mrOk);
        EXPECT_EQ(PressOK(dialog), mrNone);
        EXPECT_EQ(Warnings().back(), QStringLiteral("Especifique um caminho de arquivo válido"));
    }

    // An existing file: a beep, then Yes keeps OK and anything else refuses.
    const QString existing = Files + QStringLiteral("/orcamento.pdf");
    // Only the existence of the file matters, so an empty one is made and closed.
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    dialog->edtPrintToFileName->SetText(existing);
    // The counter runs on for the whole program, so only its growth by one can be checked.
    const int32_t beeps = MessageBeepCount();
    App.Dialogs().Answer(mrNo);
    EXPECT_EQ(PressOK(dialog), mrNone);
    EXPECT_EQ(MessageBeepCount(), beeps + 1);
    EXPECT_EQ(Warnings().back(), existing + QStringLiteral(" já existe.\nDeseja substituir?"));
    // The same name is tried again; the answer alone decides whether OK is refused or accepted.
    App.Dialogs().Answer(mrYes);
    EXPECT_EQ(PressOK(dialog), mrOk);
    EXPECT_EQ(dialog->GetDeviceType(), QStringLiteral("PDF"));
    EXPECT_TRUE(dialog->GetPrintToFile());
    EXPECT_EQ(dialog->GetTextFileName(), existing);
    EXPECT_EQ(dialog->GetFileFilter(), dialog->SaveDialog1->GetFilter());
}

TEST_F(ppPrintDialogTest, TextFilesKeepTheNameAndGetTheirExtensionAtOK)
{
    TppPrintDialog* dialog = Open(true, false, QStringLiteral("TextFile"));
    ASSERT_TRUE(dialog->cbxPrintToFile->GetChecked());
    // A missing extension and a bare closing dot both lead to .txt, without a second dot, while
    // .csv is left alone. No reply is queued, because the folder was emptied and none of these
    // files exists.
    for (const auto& [typed, stored] :
         {std::pair{QStringLiteral("/saida"), QStringLiteral("/saida.txt")},
          std::pair{QStringLiteral("/saida."), QStringLiteral("/saida.txt")},
          std::pair{QStringLiteral("/saida.csv"), QStringLiteral("/saida.csv")}}) {
        TypeFileName(dialog, Files + typed);
        EXPECT_EQ(dialog->edtPrintToFileName->GetText(), Files + typed) << "a text type keeps the typed name";
        // The extension is added here and not while typing, and it is written back into the edit
        // as well as into the dialog's file name.
        EXPECT_EQ(PressOK(dialog), mrOk);
        EXPECT_EQ(dialog->GetTextFileName(), Files + stored);
        EXPECT_EQ(dialog->edtPrintToFileName->GetText(), Files + stored);
    }
}

TEST_F(ppPrintDialogTest, TheBrowseButtonTakesTheChosenFile)
{
    TppPrintDialog* dialog = Open(true, false, QStringLiteral("PDF"));
    // The reply has to be waiting before the button is clicked, because the click opens the save
    // dialog at once.
    App.Dialogs().AnswerFile(Files + QStringLiteral("/escolhido.pdf"));
    UiTest::Click(dialog->spbPrintToFile);
    const TDialogRequest& asked = App.Dialogs().Requests().back();
    EXPECT_EQ(asked.Kind, dkSaveFile);
    EXPECT_EQ(asked.DefaultExt, QStringLiteral("pdf"));
    // The folder of the current name, with its closing slash, is where the save dialog starts.
    EXPECT_EQ(asked.InitialDir, Files + u'/');
    EXPECT_EQ(dialog->edtPrintToFileName->GetText(), Files + QStringLiteral("/escolhido.pdf"));
    EXPECT_EQ(dialog->GetTextFileName(), Files + QStringLiteral("/escolhido.pdf"));
    // Unchecking the box goes back to the printer.
    UiTest::Click(dialog->lblPrintToFile);
    EXPECT_FALSE(dialog->cbxPrintToFile->GetChecked());
    EXPECT_FALSE(dialog->edtPrintToFileName->GetEnabled());
    EXPECT_EQ(PressOK(dialog), mrOk);
    EXPECT_EQ(dialog->GetDeviceType(), QStringLiteral("Printer"));
    EXPECT_FALSE(dialog->GetPrintToFile());
}

TEST_F(ppPrintDialogTest, OpenAndEmailBoxesSetTheirFlags)
{
    TppPrintDialog* dialog = Open(true, false, QStringLiteral("PDF"));
    EXPECT_FALSE(dialog->cbxEmailFile->GetVisible());
    // The dialog fills the box even while it is hidden, and that must not switch e-mail on.
    EXPECT_FALSE(dialog->GetAllowEmail()) << "filling the hidden box leaves e-mail off";
    EXPECT_FALSE(dialog->cbxOpenFile->GetChecked());
    UiTest::Click(dialog->cbxOpenFile);
    EXPECT_TRUE(dialog->GetOpenFile());

    // Built by hand because e-mail has to be allowed before the dialog is shown, and Open does not
    // set it.
    auto* mailing = new TppPrintDialog(&App.App());
    mailing->SetAllowEmail(true);
    mailing->SetSendEmail(false);
    mailing->SetAllowPrintToFile(true);
    mailing->SetDeviceType(QStringLiteral("PDF"));
    mailing->SetPrinter(&Printer);
    UiTest::ShowForm(mailing);
    EXPECT_TRUE(mailing->cbxEmailFile->GetVisible());
    EXPECT_FALSE(mailing->cbxEmailFile->GetChecked());
    EXPECT_TRUE(mailing->GetAllowEmail());
    // The box starts unchecked although e-mail is allowed. The first click checks it and leaves
    // the permission on; the second unchecks it and takes the permission away.
    UiTest::Click(mailing->cbxEmailFile);
    EXPECT_TRUE(mailing->GetAllowEmail());
    UiTest::Click(mailing->cbxEmailFile);
    EXPECT_FALSE(mailing->GetAllowEmail());
}

// ---------------------------------------------------------------------------
// Advanced file options

TEST_F(ppPrintDialogTest, TheOptionPanelsShowTheSettingsAndWriteThemBack)
{
    // Built by hand so that the three settings objects are in place before the dialog is shown and
    // fills its option panels from them.
    auto* dialog = new TppPrintDialog(&App.App());
    TppPDFSettings pdf;
    pdf.SetImageCompressionLevel(25);
    pdf.SetCompressionLevel(TCompressionLevel::clMax);
    // Two members are set on purpose: unchecking the font box later must take out efAllFonts and
    // leave efUseSubset.
    pdf.SetEmbedFontOptions(TppPDFEmbedFontOptions{efAllFonts, efUseSubset});
    pdf.SetFontEncoding(feUnicode);
    pdf.SetScaleImages(false);
    pdf.SetExportRTFAsBitmap(true);
    dialog->SetPDFSettings(&pdf);
    TppRTFSettings rtf;
    rtf.SetUseTextBoxes(true);
    rtf.SetMergeRichText(false);
    dialog->SetRTFSettings(&rtf);
    TppXLSSettings xls;
    xls.SetIncludeSingleFooter(true);
    xls.SetScaleToPageWidth(true);
    dialog->SetXLSSettings(&xls);
    dialog->SetAllowPrintToFile(true);
    dialog->SetDeviceType(QStringLiteral("PDF"));
    dialog->SetTextFileName(Files + QStringLiteral("/opcoes.pdf"));
    dialog->SetPrinter(&Printer);
    UiTest::ShowForm(dialog);

    TppAdvancedFileOptionsPDF* p = dialog->GetAdvancedFileOptionsPDF();
    EXPECT_EQ(p->cbxPDF_ImgCompressionLevel->GetText(), QStringLiteral("25"));
    // The list index follows the order of the compression levels: clMax stands at 3, and index 0,
    // chosen later, is clNone.
    EXPECT_EQ(p->cbxPDF_CompressionLevel->GetItemIndex(), 3);
    EXPECT_EQ(p->cbxPDF_CompressionLevel->GetText(), QStringLiteral("Máximo"));
    EXPECT_TRUE(p->cbxPDF_EmbedFonts->GetChecked());
    EXPECT_TRUE(p->cbxPDF_UnicodeText->GetChecked());
    EXPECT_FALSE(p->cbxPDF_ScaleImages->GetChecked());
    EXPECT_TRUE(p->cbxPDF_RTFAsBitmap->GetChecked());
    EXPECT_EQ(p->GetBvl_AdvancedOptions()->GetWidth(), dialog->bvlPrintToFile->GetWidth());
    TppAdvancedFileOptionsRTF* r = dialog->GetAdvancedFileOptionsRTF();
    EXPECT_TRUE(r->cbxRTF_UseTextboxes->GetChecked());
    EXPECT_FALSE(r->cbxRTF_MergeRichText->GetChecked());
    EXPECT_TRUE(r->cbxRTF_UsePrecisionLines->GetChecked());
    TppAdvancedFileOptionsXLS* x = dialog->GetAdvancedFileOptionsXLS();
    EXPECT_TRUE(x->cbxXLS_IncludeSingleFooter->GetChecked());
    EXPECT_TRUE(x->cbxXLS_ScaleToPageWidth->GetChecked());
    EXPECT_FALSE(x->cbxXLS_IgnorePageHeight->GetChecked());

    // Unchanged controls write the same values back.
    EXPECT_EQ(PressOK(dialog), mrOk);
    EXPECT_EQ(dialog->GetPDFSettings()->GetImageCompressionLevel(), 25);
    EXPECT_EQ(dialog->GetPDFSettings()->GetCompressionLevel(), TCompressionLevel::clMax);

    // Changes: only the all-fonts member leaves the set.
    p->cbxPDF_EmbedFonts->SetChecked(false);
    p->cbxPDF_UnicodeText->SetChecked(false);
    // The list begins at 1, so the level is the index plus one: index 79 stores 80.
    p->cbxPDF_ImgCompressionLevel->SetItemIndex(79);
    p->cbxPDF_CompressionLevel->SetItemIndex(0);
    r->cbxRTF_CacheToFile->SetChecked(true);
    x->cbxXLS_MergeAdjacentCells->SetChecked(false);
    x->cbxXLS_RTFAsBitmap->SetChecked(true);
    // Changing the controls does not need to reach the settings at once; OK collects them, so it
    // is pressed before the settings are read.
    EXPECT_EQ(PressOK(dialog), mrOk);
    TppPDFSettings* out = dialog->GetPDFSettings();
    EXPECT_EQ(out->GetEmbedFontOptions(), TppPDFEmbedFontOptions{efUseSubset});
    EXPECT_EQ(out->GetFontEncoding(), feAnsi);
    EXPECT_EQ(out->GetImageCompressionLevel(), 80);
    EXPECT_EQ(out->GetCompressionLevel(), TCompressionLevel::clNone);
    EXPECT_TRUE(out->GetExportRTFAsBitmap());
    EXPECT_TRUE(dialog->GetRTFSettings()->GetCacheToFile());
    // Not touched since the dialog was shown, so it must come through the second OK unchanged.
    EXPECT_TRUE(dialog->GetRTFSettings()->GetUseTextBoxes());
    EXPECT_FALSE(dialog->GetXLSSettings()->GetMergeAdjacentCells());
    EXPECT_TRUE(dialog->GetXLSSettings()->GetExportRTFAsBitmap());
}

TEST_F(ppPrintDialogTest, StoredValuesOutsideTheListsSelectTheNearestItem)
{
    struct Case
    {
        int32_t Compression;
        int32_t ExpectedIndex;
    };
    // The list has four levels, 0 to 3. Both 4, just past the end, and 255 must select the last
    // item rather than none.
    for (const Case c : {Case{4, 3}, Case{255, 3}})
    {
        auto* dialog = new TppPrintDialog(&App.App());
        TppPDFSettings pdf;
        // The cast makes a level that has no name in the enumeration, as a stored number might.
        pdf.SetCompressionLevel(static_cast<TCompressionLevel>(c.Compression));
        dialog->SetPDFSettings(&pdf);
        dialog->SetAllowPrintToFile(true);
        dialog->SetDeviceType(QStringLiteral("PDF"));
        dialog->SetPrinter(&Printer);
        UiTest::ShowForm(dialog);
        EXPECT_EQ(dialog->GetAdvancedFileOptionsPDF()->cbxPDF_CompressionLevel->GetItemIndex(), c.ExpectedIndex)
            << c.Compression;
    }
}

TEST_F(ppPrintDialogTest, OptionsAreWrittenEvenWhenTheFileIsRefused)
{
    TppPrintDialog* dialog = Open(true, false, QStringLiteral("PDF"));
    dialog->GetAdvancedFileOptionsPDF()->cbxPDF_ScaleImages->SetChecked(false);
    // The empty name makes sure that OK is refused, so the stored option below can only have been
    // written in spite of the refusal.
    dialog->edtPrintToFileName->SetText(QString());
    App.Dialogs().Answer(mrOk);
    EXPECT_EQ(PressOK(dialog), mrNone);
    EXPECT_FALSE(dialog->GetPDFSettings()->GetScaleImages());
}

} // namespace

// ---------------------------------------------------------------------------
// The names a stored definition or a script gives the dialog

// Every name is published; a definition's values read back as written (the
// printer, a plain object, is never written), and the reference to the
// page request is kept while the settings objects are copied into the
// dialog's own.
TEST_F(ppPrintDialogTest, TheDialogsDefinitionReadsBackAndItsSettingsAreCopiedIn)
{
    // The published names are checked on the base dialog as well as on the concrete one, so both
    // must offer the same list.
    for (TClass dialogClass : {TppCustomPrintDialog::ClassInfo(), TppPrintDialog::ClassInfo()})
        PublishedTable::ExpectNames(
            dialogClass, {"AllowEmail", "SendEmail", "AllowOpenFile", "AllowPrintToArchive", "AllowPrintToFile",
                          "ArchiveFileName", "DefaultFileExt", "DeviceType", "DefaultFileDeviceType", "FileFilter",
                          "TextFileName", "OpenFile", "PageRequest", "Printer", "PrinterChanged", "PrintToArchive",
                          "PrintToFile", "DesignState", "PDFSettings", "RTFSettings", "XLSSettings",
                          "BackgroundPrintSettings"});
    auto* dialog = new TppPrintDialog(&App.App());
    dialog->SetPrinter(&Printer);
    const PublishedTable::TPlace place{"ppPrintDialog1: TppPrintDialog"};
    // Names with a dot reach into an object the dialog holds, such as the page request or the PDF
    // settings, and show that its values are read back along with the dialog's own.
    const QByteArray written = PublishedTable::ExpectReadBack(dialog, place,
                                                              {{"AllowEmail", "True"},
                                                               {"SendEmail", "False"},
                                                               {"AllowOpenFile", "False"},
                                                               {"AllowPrintToArchive", "True"},
                                                               {"AllowPrintToFile", "True"},
                                                               {"ArchiveFileName", "'proposta.raf'"},
                                                               {"DefaultFileExt", "'pdf'"},
                                                               {"DeviceType", "'PDF'"},
                                                               {"DefaultFileDeviceType", "'RTF'"},
                                                               {"FileFilter", "'PDF|*.pdf'"},
                                                               {"TextFileName", "'proposta.pdf'"},
                                                               {"OpenFile", "True"},
                                                               {"PageRequest.PageSetting", "psPageList"},
                                                               {"PrinterChanged", "True"},
                                                               {"PrintToArchive", "True"},
                                                               {"PrintToFile", "True"},
                                                               {"DesignState", "[pppcDesigning]"},
                                                               {"PDFSettings.Author", "'Velmira'"},
                                                               {"RTFSettings.CacheToFile", "True"},
                                                               {"XLSSettings.Title", "'Proposta'"},
                                                               {"BackgroundPrintSettings.Enabled", "True"}});
    PublishedTable::ExpectNotWritten(written, place, {"Printer"});

    TppPDFSettings pdf;
    // The values given here differ from those in the definition above, for example True there and
    // false here for CacheToFile, so a copy that did not happen could not pass unnoticed.
    pdf.SetAuthor(QStringLiteral("Outro"));
    TppRTFSettings rtf;
    rtf.SetCacheToFile(false);
    TppXLSSettings xls;
    xls.SetTitle(QStringLiteral("Outra"));
    TppBackgroundPrintSettings background;
    // Kept tells the two kinds apart: true where the dialog must hold the given object itself,
    // false where it must go on holding its own object with the given values copied in.
    const struct {
        const char* Name;
        TPersistent* Given;
        bool Kept;
    } objects[] = {{"PageRequest", &Request, true},
                   {"PDFSettings", &pdf, false},
                   {"RTFSettings", &rtf, false},
                   {"XLSSettings", &xls, false},
                   {"BackgroundPrintSettings", &background, false}};
    for (const auto& object : objects) {
        SCOPED_TRACE(object.Name);
        // Fetched before the assignment, because afterwards the test has to know whether the
        // dialog still holds the same object.
        TObject* own = GetObjectProp(dialog, object.Name);
        SetObjectProp(dialog, object.Name, object.Given);
        EXPECT_EQ(GetObjectProp(dialog, object.Name), object.Kept ? object.Given : own);
    }
    // The pointers alone would also match if the assignment had done nothing, so the copied values
    // are checked as well.
    EXPECT_EQ(dialog->GetPDFSettings()->GetAuthor(), QStringLiteral("Outro"));
    EXPECT_FALSE(dialog->GetRTFSettings()->GetCacheToFile());
    EXPECT_EQ(dialog->GetXLSSettings()->GetTitle(), QStringLiteral("Outra"));
    EXPECT_FALSE(dialog->GetBackgroundPrintSettings()->GetEnabled());
}
