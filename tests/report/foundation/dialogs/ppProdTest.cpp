// The print road of the producer: the preview road with its modal loop, the
// printer road with its dialogs and its file device, the device-context
// check, the stored version, and the language modules.

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppFileDevice.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppPDFSettings.h"
#include "report/foundation/ppPreviewFormSettings.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppProd.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppResourceManager.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/support/TestAlone.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Adds nothing to its base: it gives the producer a previewer class to create, registered in SetUp
// in place of TppCustomPreviewer.
class TProdPreviewer : public TppCustomPreviewer {
    VELMIRA_CLASS(TProdPreviewer, TppCustomPreviewer)

public:
    explicit TProdPreviewer(TComponent* aOwner) : TppCustomPreviewer(aOwner) {}
};

// The smallest print dialog the producer can open. It has no controls, so a test plays the user by
// setting its properties and its modal result from a handler.
class TProdPrintDialog : public TppCustomPrintDialog {
    VELMIRA_CLASS(TProdPrintDialog, TppCustomPrintDialog)

public:
    explicit TProdPrintDialog(TComponent* aOwner) : TppCustomPrintDialog(aOwner) {}
    TppBackgroundPrintSettings* GetBackgroundPrintSettings() const override { return FSettings; }
    void SetBackgroundPrintSettings(TppBackgroundPrintSettings* aValue) override { FSettings = aValue; }
    void Init() override {}

private:
    // Held, not owned: the setter stores the pointer it is given and nothing here deletes it.
    TppBackgroundPrintSettings* FSettings = nullptr;
};

// A device of its own name that keeps every page it receives.
class TProdDevice : public TppDevice {
    VELMIRA_CLASS(TProdDevice, TppDevice)

public:
    explicit TProdDevice(TComponent* aOwner) : TppDevice(aOwner) {}
    // The text a test passes to SetDeviceType. The producer accepts it once the class is
    // registered; a name it doesn't know leaves the device type as it was.
    static QString DeviceName() { return QStringLiteral("ProdTest"); }
};

// A file device of its own name that keeps the settings objects it is given.
class TProdFileDevice : public TppFileDevice {
    VELMIRA_CLASS(TProdFileDevice, TppFileDevice)

public:
    explicit TProdFileDevice(TComponent* aOwner) : TppFileDevice(aOwner) {}
    static QString DeviceName() { return QStringLiteral("ProdFile"); }
    TppPDFSettings* GetPDFSettings() const { return FPDFSettings; }
    void SetPDFSettings(TppPDFSettings* aValue) { FPDFSettings = aValue; }
    TppRTFSettings* GetRTFSettings() const { return FRTFSettings; }
    void SetRTFSettings(TppRTFSettings* aValue) { FRTFSettings = aValue; }
    TppXLSSettings* GetXLSSettings() const { return FXLSSettings; }
    void SetXLSSettings(TppXLSSettings* aValue) { FXLSSettings = aValue; }

private:
    TppPDFSettings* FPDFSettings = nullptr;
    TppRTFSettings* FRTFSettings = nullptr;
    TppXLSSettings* FXLSSettings = nullptr;
};

// The empty bodies mean that these three classes publish no properties beyond what they inherit.
VELMIRA_CLASS_INFO(TProdPreviewer, table) {}
VELMIRA_CLASS_INFO(TProdPrintDialog, table) {}
VELMIRA_CLASS_INFO(TProdDevice, table) {}
VELMIRA_CLASS_INFO(TProdFileDevice, table)
{
    // Publishing the accessors makes the three settings reachable by name as well as through the
    // C++ methods. The setters keep the pointer itself, so reading a property gives back the same
    // object.
    table.Property("PDFSettings", &TProdFileDevice::GetPDFSettings, &TProdFileDevice::SetPDFSettings);
    table.Property("RTFSettings", &TProdFileDevice::GetRTFSettings, &TProdFileDevice::SetRTFSettings);
    table.Property("XLSSettings", &TProdFileDevice::GetXLSSettings, &TProdFileDevice::SetXLSSettings);
}

// Writes a language module: the header line, then entries of the form number=text. An existing
// file is replaced, since QFile truncates when it opens for writing alone. The function returns
// void because ASSERT_TRUE needs that, and a failed open leaves this helper, not the calling test.
// In the tests below, entry 44023 is the text that ppLoadStr(1023) returns.
void WriteModule(const QString& aFileName, const QByteArray& aContent)
{
    QFile file(aFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("FOLIOFORGE LANGUAGE 1\n" + aContent);
}

// An empty folder of the test's output, made afresh.
QString FreshFolder(const QString& aName)
{
    const QString folder = TestOutput::FilePath(aName);
    QDir(folder).removeRecursively();
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_TRUE(QDir().mkpath(folder));
    return folder;
}

// Modules are looked for in the folder until the guard ends, which puts the
// program's own folders and texts back.
auto UseModuleFolder(const QString& aFolder)
{
    // The caller must keep the returned guard in a named variable, or the folder would be reset at
    // the end of the same statement. On leaving, the path is cleared before the language is set to
    // Default, so that the default texts are looked up with the test's folder no longer in force.
    TppResourceManager::SetModulePath(aFolder);
    return qScopeGuard([] {
        TppResourceManager::SetModulePath(QString());
        ppResourceManager()->SetLanguage(QStringLiteral("Default"), QStringLiteral("dft"));
    });
}

// Sets up a producer with test classes for its previewer, print dialog and device, and records
// selected events. Print blocks in a modal loop whenever it shows a form, so the tests install a
// create handler that queues the closing action with RunWhenModal before they call it.
class ppProdTest : public ppPrinterTest {
protected:
    void SetUp() override
    {
        ppPrinterTest::SetUp();
        RegisterReportFoundationClasses();
        RegisterFormClass(TppCustomPreviewer::ClassInfo(), TProdPreviewer::ClassInfo());
        RegisterFormClass(TppCustomPrintDialog::ClassInfo(), TProdPrintDialog::ClassInfo());
        ppRegisterDeviceClass<TProdDevice>();
        Producer = std::make_unique<TppProducer>(nullptr);
        // Owned by Owner and not by the producer. TearDown destroys the producer while Owner still
        // lives, so the listener is there for as long as the producer can send to it.
        auto* listener = new TppCommunicator(&Owner);
        // Just these four events reach Events. A list compared in a test therefore says nothing of
        // others, such as BeforePrint, which the tests watch through the producer's own handlers.
        listener->SetEventNotifies(TppEvents{uint8_t(ppevProducingComplete), uint8_t(ppevPrintDialogCreate),
                                             uint8_t(ppevPrintDialogClose), uint8_t(ppevPreviewFormCreate)});
        listener->OnEventNotify = [this](TObject*, TppCommunicator*, int32_t aEventID, TraParamList*) {
            Events.push_back(aEventID);
        };
        Producer->AddEventNotify(listener);
    }
    void TearDown() override
    {
        // The producer goes first, while the classes registered in SetUp are still known and the
        // listener still exists.
        Producer.reset();
        UnregisterDeviceClass(TProdDevice::ClassInfo());
        UnregisterFormClass(TppCustomPreviewer::ClassInfo());
        UnregisterFormClass(TppCustomPrintDialog::ClassInfo());
        ppPrinterTest::TearDown();
    }

    // Declared first, so the application exists before the components below are built and is
    // destroyed after them.
    UiTest::TUiApp Ui;
    TComponent Owner{nullptr};
    std::unique_ptr<TppProducer> Producer;
    std::vector<int32_t> Events;
};

} // namespace

TEST_F(ppProdTest, ThePreviewStartsTheJobOnceItIsShownAndClosingItEndsProducing)
{
    bool shownAtStart = false;
    // Runs as the job starts. Reading the form's visibility here, and not after Print, is what
    // proves the order: by the time Print returns the form is gone.
    Producer->BeforePrint = [&](TObject*) {
        shownAtStart = Producer->GetPreviewForm() && Producer->GetPreviewForm()->GetVisible();
    };
    TppCustomPreviewer* seen = nullptr;
    Producer->OnPreviewFormCreate = [&](TObject*) {
        seen = Producer->GetPreviewForm();
        // Print doesn't return until the preview closes, so the closing must be queued before the
        // modal loop begins and run inside it.
        UiTest::RunWhenModal(seen, [&] {
            // The job starts from within the modal loop. Closing at once could end the preview
            // before BeforePrint had run, so the action waits until the producer is initialised.
            ASSERT_TRUE(UiTest::WaitUntil([&] { return Producer->GetInitialized(); }));
            seen->Close();
        });
    };
    Producer->Print();
    EXPECT_TRUE(shownAtStart);
    EXPECT_FALSE(Producer->GetProducing());
    EXPECT_EQ(Producer->GetPreviewForm(), nullptr);
    // Closing the preview sends no ppevProducingComplete to the listener here, unlike the print
    // dialog road in the tests below.
    EXPECT_EQ(Events, std::vector<int32_t>{ppevPreviewFormCreate});
}

TEST_F(ppProdTest, AnErrorInsideTheModalPreviewIsRaisedAfterItCloses)
{
    // The exception is thrown while the preview's modal loop is running. No closing action is
    // queued, so the error itself must bring the preview down; otherwise Print would not return.
    Producer->BeforePrint = [](TObject*) { throw EFolioforgeError(QStringLiteral("falhou")); };
    try {
        Producer->Print();
        FAIL() << "the error must reach the caller";
    } catch (const EFolioforgeError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("falhou"));
    }
    // The form is released on the error path too, not just after a normal close.
    EXPECT_EQ(Producer->GetPreviewForm(), nullptr);
}

TEST_F(ppProdTest, ACancelledPrintDialogPrintsNothingAndEndsProducing)
{
    Producer->SetDeviceType(QStringLiteral("ProdTest"));
    // Fatal on purpose: had the type stayed "Screen", Print would open a preview that nobody
    // closes, and the test would hang.
    ASSERT_EQ(Producer->GetDeviceType(), QStringLiteral("ProdTest"));
    bool started = false;
    Producer->BeforePrint = [&](TObject*) { started = true; };
    Producer->OnPrintDialogCreate = [&](TObject*) {
        TppCustomPrintDialog* dialog = Producer->GetPrintDialog();
        UiTest::RunWhenModal(dialog, [dialog] { dialog->SetModalResult(mrCancel); });
    };
    Producer->Print();
    EXPECT_FALSE(started);
    EXPECT_FALSE(Producer->GetProducing());
    // The end of producing is announced even though no job started, and it comes after the
    // dialog's closing.
    EXPECT_EQ(Events, (std::vector<int32_t>{ppevPrintDialogCreate, ppevPrintDialogClose, ppevProducingComplete}));
}

// A print dialog that fails as it opens: the error passes on once, the job
// ends (producing off, its end announced to the preview that waits for it)
// and the next print opens the dialog again.
TEST_F(ppProdTest, AFailureBeforeTheJobRunsEndsItAndTheNextPrintRuns)
{
    Producer->SetDeviceType(QStringLiteral("ProdTest"));
    int32_t opened = 0;
    Producer->OnPrintDialogCreate = [&](TObject*) {
        // The first opening throws before an answer is queued, so no action is left waiting for a
        // dialog that never becomes modal. The second opening queues a cancel as usual.
        if (++opened == 1)
            throw EFolioforgeError(QStringLiteral("sem impressora"));
        TppCustomPrintDialog* dialog = Producer->GetPrintDialog();
        UiTest::RunWhenModal(dialog, [dialog] { dialog->SetModalResult(mrCancel); });
    };
    EXPECT_THROW(Producer->Print(), EFolioforgeError);
    EXPECT_FALSE(Producer->GetProducing());
    EXPECT_EQ(Producer->GetPrintDialog(), nullptr);
    EXPECT_EQ(Producer->GetPrinterDevice(), nullptr);
    // There is no ppevPrintDialogCreate in the list: the handler's exception came before the
    // listener was told of the dialog. The end of producing is still announced, once.
    EXPECT_EQ(Events, (std::vector<int32_t>{ppevProducingComplete}));
    // Cleared so that the second run is compared by itself. It must show the full sequence of a
    // cancelled dialog, as if the first run had not failed.
    Events.clear();
    Producer->Print();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(Events, (std::vector<int32_t>{ppevPrintDialogCreate, ppevPrintDialogClose, ppevProducingComplete}));
}

TEST_F(ppProdTest, APrinterWithoutDeviceContextIsReportedAndNothingPrints)
{
    // Sets the test's printer up without a device context. The print and cancel dialogs are
    // switched off so that the warning is the one dialog left to answer.
    UseFilePrinter(false);
    Producer->SetDeviceType(QStringLiteral("ProdTest"));
    Producer->SetShowPrintDialog(false);
    Producer->SetShowCancelDialog(false);
    bool started = false;
    Producer->BeforePrint = [&](TObject*) { started = true; };
    QString warning;
    // SetAnswerer returns the answerer it replaces. The harness's own must be put back after
    // Print, because this one writes to a local variable of the test.
    TDialogAnswerer previous = TDialogSeam::SetAnswerer([&](const TDialogRequest& aRequest) {
        warning = aRequest.Text;
        return TDialogAnswer(mrOk);
    });
    Producer->Print();
    TDialogSeam::SetAnswerer(previous);
    // Compares the opening words alone, so the rest of the message may vary with the printer.
    EXPECT_TRUE(warning.startsWith(QStringLiteral("O Windows não pode imprimir devido a um problema")));
    EXPECT_FALSE(started);
    EXPECT_EQ(Events, std::vector<int32_t>{ppevProducingComplete});
}

TEST_F(ppProdTest, SettersKeepTheirValueWhilePrintingOrForAnUnknownDevice)
{
    // An unknown name is ignored without an error, and the type stays at "Screen".
    Producer->SetDeviceType(QStringLiteral("NoSuchDevice"));
    EXPECT_EQ(Producer->GetDeviceType(), QStringLiteral("Screen"));
    // While the printing flag is on, the setters drop their value silently. The checks come after
    // the flag is off again, which shows that the values were not merely held back for later.
    Producer->SetPrinting(true);
    Producer->SetShowPrintDialog(false);
    Producer->SetTextFileName(QStringLiteral("x.pdf"));
    Producer->SetPrinting(false);
    EXPECT_TRUE(Producer->GetShowPrintDialog());
    EXPECT_EQ(Producer->GetTextFileName(), QStringLiteral("($MyDocuments)\\Report.pdf"));

    TppProducer copy(nullptr);
    // Set after printing has ended, so these do take effect. Both differ from what a new producer
    // holds, and Transfer must carry them to the copy.
    Producer->SetShowCancelDialog(false);
    Producer->SetTextFileType(ftTab);
    copy.Transfer(Producer.get());
    EXPECT_FALSE(copy.GetShowCancelDialog());
    EXPECT_EQ(copy.GetTextFileType(), ftTab);
}

TEST_F(ppProdTest, VersionTextsBecomeNumbers)
{
    // The number is the version times 1000, so the decimals keep their place: "4.21" gives 4210
    // and "18.0" gives 18000. Versions can then be compared as integers.
    EXPECT_EQ(ppVersionTextToNumber(QStringLiteral("18.0")), 18000);
    EXPECT_EQ(ppVersionTextToNumber(QStringLiteral("4.21")), 4210);
    EXPECT_EQ(ppVersionTextToNumber(QStringLiteral("1.0")), 1000);
    EXPECT_THROW(ppVersionTextToNumber(QStringLiteral("Beta")), EReadError);
    // An empty text is an error like any other unreadable one; it doesn't count as version 0.
    EXPECT_THROW(ppVersionTextToNumber(QString()), EReadError);
    // Times 1000 this would be about 10^14, far above the 32-bit limit of 2147483647. It must
    // raise an error and not wrap round to a wrong version.
    EXPECT_THROW(ppVersionTextToNumber(QStringLiteral("99999999999.9")), EReadError);
}

TEST_F(ppProdTest, StoredVersionsAreConvertedOnceAndStampedCurrent)
{
    struct TCase {
        const char* Version;
        bool Converted;
        bool Pre40;
    };
    // Converted means that the stored text differs from the current "18.0". A beta text also
    // counts as older than 4.0, although its number reads 18.0, and the build number makes no
    // difference. "4.21" is old enough to be converted but not to be older than 4.0.
    const TCase cases[] = {
        {"18.0", false, false},
        {"4.21", true, false},
        {"18.0 Beta Build 7", true, true},
        {"18.0 Beta Build 3", true, true},
        {"3.52", true, true},
    };
    for (const TCase& c : cases) {
        const QByteArray text =
            QByteArray("object TppProducer\n  Version = '") + c.Version + QByteArray("'\nend\n");
        // The text form is turned into the binary stream form first, so the version goes through
        // the same reading as a stored report.
        TBytesStream stream(ObjectTextToBinary(text));
        TppProducer read(nullptr);
        ReadComponentFromStream(stream, &read);
        EXPECT_EQ(read.GetConverted(), c.Converted) << c.Version;
        EXPECT_EQ(read.GetConvertedFromPre40(), c.Pre40) << c.Version;
        // Whatever was stored, the producer names itself current after reading, so saving and
        // reading it again would find nothing to convert. The two flags above are what remains of
        // the old version.
        EXPECT_EQ(read.GetVersion(), QStringLiteral("18.0")) << c.Version;
        EXPECT_EQ(read.GetVersionNo(), 18000) << c.Version;
    }
    TBytesStream bad(ObjectTextToBinary("object TppProducer\n  Version = 'x1'\nend\n"));
    // Reading must fail as a whole for a version with no number in it; the reader doesn't fall
    // back to a default.
    TppProducer unread(nullptr);
    EXPECT_THROW(ReadComponentFromStream(bad, &unread), EReadError);
}

// The preview settings handler runs before the form takes the settings, so
// what it changes is what the preview shows.
TEST_F(ppProdTest, TheAssignSettingsHandlerRunsBeforeThePreviewTakesThem)
{
    std::vector<std::string> calls;
    Producer->OnAssignPreviewFormSettings = [&](TObject* aSender) {
        EXPECT_EQ(aSender, Producer.get());
        calls.push_back("assign");
        // Changes the producer's settings and not the form, which is why the state seen in the
        // create handler proves that the form was given them afterwards.
        Producer->GetPreviewFormSettings()->SetWindowState(wsMaximized);
    };
    TWindowState shown = wsNormal;
    Producer->OnPreviewFormCreate = [&](TObject*) {
        calls.push_back("create");
        TppCustomPreviewer* form = Producer->GetPreviewForm();
        // Read at creation, before the form is modal. A value of wsNormal here would mean that the
        // settings were taken before the assign handler ran.
        shown = form->GetWindowState();
        UiTest::RunWhenModal(form, [form] { form->Close(); });
    };
    Producer->Print();
    EXPECT_EQ(calls, (std::vector<std::string>{"assign", "create"}));
    EXPECT_EQ(shown, wsMaximized);
}

// The file device of a printer road takes what the print dialog ends with:
// the file, its opening, the permission to e-mail and the PDF, RTF and
// spreadsheet settings.
TEST_F(ppProdTest, TheFileDeviceTakesThePrintDialogsChoices)
{
    // Must come before SetDeviceType, which ignores names that are not registered. The guard takes
    // the class out again because TearDown unregisters TProdDevice alone.
    ppRegisterDeviceClass<TProdFileDevice>();
    const auto unregister = qScopeGuard([] { UnregisterDeviceClass(TProdFileDevice::ClassInfo()); });
    Producer->SetDeviceType(TProdFileDevice::DeviceName());
    Producer->SetShowCancelDialog(false);
    // Each value differs between the two cases, for example compression 25 and then 60. A device
    // that kept a default or a choice from the previous job would fail in at least one of them.
    const struct {
        bool AllowEmail;
        bool OpenFile;
        int32_t ImageCompression;
        bool TextBoxes;
        bool ScaleToPageWidth;
    } cases[] = {{false, false, 25, true, true}, {true, true, 60, false, false}};
    for (const auto& c : cases) {
        const QString fileName = TestOutput::FilePath(QStringLiteral("prod-file-%1.txt").arg(c.AllowEmail));
        // Stands for the user: it fills in the dialog and queues OK. The producer must read these
        // values when the dialog ends, not when it is created.
        Producer->OnPrintDialogCreate = [&](TObject*) {
            TppCustomPrintDialog* dialog = Producer->GetPrintDialog();
            dialog->SetTextFileName(fileName);
            dialog->SetOpenFile(c.OpenFile);
            dialog->SetAllowEmail(c.AllowEmail);
            dialog->GetPDFSettings()->SetImageCompressionLevel(c.ImageCompression);
            dialog->GetRTFSettings()->SetUseTextBoxes(c.TextBoxes);
            dialog->GetXLSSettings()->SetScaleToPageWidth(c.ScaleToPageWidth);
            UiTest::RunWhenModal(dialog, [dialog] { dialog->SetModalResult(mrOk); });
        };
        // Reset for each case and set in the handler. The check after Print shows that the handler
        // ran with a device of the expected class; without it, the expectations inside could be
        // skipped unnoticed. The pointer is just compared with null there, since the producer has
        // let the device go by then.
        TProdFileDevice* device = nullptr;
        Producer->OnFileDeviceCreate = [&](TObject*) {
            device = dynamic_cast<TProdFileDevice*>(Producer->GetFileDevice());
            ASSERT_NE(device, nullptr);
            EXPECT_EQ(device->GetFileName(), fileName);
            EXPECT_EQ(device->GetOpenFile(), c.OpenFile);
            EXPECT_EQ(device->GetAllowEmail(), c.AllowEmail);
            EXPECT_EQ(device->GetPDFSettings()->GetImageCompressionLevel(), c.ImageCompression);
            EXPECT_EQ(device->GetRTFSettings()->GetUseTextBoxes(), c.TextBoxes);
            EXPECT_EQ(device->GetXLSSettings()->GetScaleToPageWidth(), c.ScaleToPageWidth);
            // Nothing is to be written: the choices are all this test asks.
            throw EAbort(QString());
        };
        // EAbort is not swallowed by the producer: it reaches the caller, and the file device is
        // released on the way.
        EXPECT_THROW(Producer->Print(), EAbort) << c.AllowEmail;
        EXPECT_NE(device, nullptr) << c.AllowEmail;
        EXPECT_EQ(Producer->GetFileDevice(), nullptr);
    }
}

// The producer's unit registers the library's language modules: a language
// finds its "vyPrint" module, one without a module leaves the language in
// use, and "vyPrint.dft" replaces the program's own texts.
TEST_F(ppProdTest, LanguagesFindTheirVyPrintModules)
{
    const QString folder = FreshFolder(QStringLiteral("language-modules"));
    WriteModule(folder + QStringLiteral("/vyPrint.esp"), "44023=No se pudo generar el informe.\n");
    WriteModule(folder + QStringLiteral("/vyPrint.dft"), "44023=Relat\xc3\xb3rio falhou.\n");
    // The built-in texts come back once the program's "vyPrint.dft" is gone.
    const auto reload = qScopeGuard([] {
        TppResourceManager::UnregisterFileName(QStringLiteral("vyPrint"));
        TppResourceManager::RegisterFileName(QStringLiteral("vyPrint"));
    });
    const auto restore = UseModuleFolder(folder);
    // The order matters, since each case starts from the language the one before it left. English
    // has no module here, so both the name and the text are still those of Spanish from the first
    // case.
    const struct {
        const char* LanguageID;
        const char* Kept;
        const char* Text;
    } cases[] = {
        {"Spanish (Spain)", "Spanish (Spain)", "No se pudo generar el informe."},
        {"English (United States)", "Spanish (Spain)", "No se pudo generar el informe."},
        {"Default", "Default", "Relat\xc3\xb3rio falhou."},
    };
    for (const auto& c : cases) {
        Producer->SetLanguageID(QString::fromUtf8(c.LanguageID));
        EXPECT_EQ(Producer->GetLanguageID().toStdString(), c.Kept) << c.LanguageID;
        // The texts belong to the whole program and not to a producer, so ppLoadStr shows the
        // effect without being given one. The expected strings are UTF-8, which is what
        // toStdString returns.
        EXPECT_EQ(ppLoadStr(1023).toStdString(), c.Text) << c.LanguageID;
    }
}

// "vyPrint.dft" beside the program replaces the built-in texts from the
// start: this program, linked into a folder of its own with the module
// beside it, checks that alone.
TEST_F(ppProdTest, ADefaultModuleBesideTheProgramReplacesTheBuiltInTexts)
{
    const char* beside = "VELMIRA_MODULE_BESIDE_PROGRAM";
    // The test runs twice. The normal run prepares a folder and starts the program again with this
    // variable set; that child run takes this branch, checks the texts and returns before it could
    // start another.
    if (qEnvironmentVariableIsSet(beside)) {
        EXPECT_EQ(ppLoadStr(1023).toStdString(), "Relat\xc3\xb3rio falhou.");
        // The module holds entry 44023 alone. This second text must still be the built-in one,
        // which shows that a default module replaces single entries and not the whole table.
        EXPECT_EQ(ppLoadStr(1035).toStdString(), "N\xc3\xa3o h\xc3\xa1 dados para este relat\xc3\xb3rio.");
        return;
    }
    // Beside the build's own program, so that a hard link can be made.
    const QString folder = ProgramPath() + QStringLiteral("module-beside-%1").arg(getpid());
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto remove = qScopeGuard([folder] { QDir(folder).removeRecursively(); });
    WriteModule(folder + QStringLiteral("/vyPrint.dft"), "44023=Relat\xc3\xb3rio falhou.\n");
    const QString program = folder + u'/' + ExtractFileName(ParamStr0());
    // link returns 0 on success. Where a hard link can't be made, the program is copied, which
    // takes more time and space but puts the same file beside the module.
    if (::link(QFile::encodeName(ParamStr0()).constData(), QFile::encodeName(program).constData()) != 0) {
        ASSERT_TRUE(QFile::copy(ParamStr0(), program));
    }
    // The child runs this one test from the new location. It is declared after the guard that
    // removes the folder, so it is destroyed before its program file is deleted.
    const auto child = StartTestAlone(QStringLiteral("ppProdTest.ADefaultModuleBesideTheProgramReplacesTheBuiltInTexts"),
                                      beside, QStringLiteral("1"), {}, program);
    EXPECT_TRUE(PassedAlone(*child));
}

namespace {

// Registered by the one test that lets the cancel dialog open, not by the fixture.
class TProdCancelDialog : public TppCustomCancelDialog {
    VELMIRA_CLASS(TProdCancelDialog, TppCustomCancelDialog)

public:
    explicit TProdCancelDialog(TComponent* aOwner) : TppCustomCancelDialog(aOwner) {}
};

VELMIRA_CLASS_INFO(TProdCancelDialog, table) {}

// What a script sees of the e-mail road: the reports handed over and the
// sends.
class TRecordingEmailer : public IppReportEmailer {
public:
    // Keeps a reference, so the list must outlive the e-mailer. Sharing the list with the mail
    // event handlers is what lets a test compare the order of all the calls.
    explicit TRecordingEmailer(std::vector<std::string>& aCalls) : FCalls(aCalls) {}
    void AddReport(TppProducer* aReport) override { FCalls.push_back("add " + aReport->GetName().toStdString()); }
    void Send() override { FCalls.push_back("send"); }

private:
    std::vector<std::string>& FCalls;
};

std::unique_ptr<TIcon> LoadedIcon()
{
    auto icon = std::make_unique<TIcon>();
    // Read from the source tree, not from the test's output folder. The caller checks that the
    // icon isn't empty before it relies on it.
    icon->LoadFromFile(TestOutput::SourcePath(QStringLiteral("tests/data/images/icon/sizes.ico")));
    return icon;
}

} // namespace

// Every name the producer's adapter describes, with its type and whether a
// script may write it: events with their ids, settings, dialogs and forms of
// the running job, and the two methods it calls by name.
TEST_F(ppProdTest, TheAdapterDescribesEveryNameOfTheProducer)
{
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppProducer::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    // One row for each name. TypeName is filled for classes and enumerations and empty otherwise.
    // EventID is -1 for whatever is not an event, and this sets Cancel and SendMail apart from the
    // events, which are daMethod too.
    const struct {
        const char* Name;
        TraDataType DataType;
        const char* TypeName; // class or enumeration
        bool ReadOnly;
        int32_t EventID;
    } cases[] = {
        {"AfterPrint", daMethod, "", true, ppevAfterPrint},
        {"BeforePrint", daMethod, "", true, ppevBeforePrint},
        {"OnCancel", daMethod, "", true, ppevCancel},
        {"OnCancelDialogCreate", daMethod, "", true, ppevCancelDialogCreate},
        {"OnCancelDialogClose", daMethod, "", true, ppevCancelDialogClose},
        {"OnAssignPreviewFormSettings", daMethod, "", true, ppevAssignPreviewFormSettings},
        {"OnFileDeviceCreate", daMethod, "", true, ppevFileDeviceCreate},
        {"OnPageRequest", daMethod, "", true, ppevProducerPageRequest},
        {"OnPreviewFormCreate", daMethod, "", true, ppevPreviewFormCreate},
        {"OnPreviewFormClose", daMethod, "", true, ppevPreviewFormClose},
        {"OnPrintDialogCreate", daMethod, "", true, ppevPrintDialogCreate},
        {"OnPrintDialogClose", daMethod, "", true, ppevPrintDialogClose},
        {"OnPrinterDeviceCreate", daMethod, "", true, ppevPrinterDeviceCreate},
        {"OnPrinterDeviceStateChange", daMethod, "", true, ppevPrinterDeviceStateChange},
        {"OnSaveText", daMethod, "", true, ppevSaveText},
        {"BeforeEmail", daMethod, "", true, ppevBeforeEmail},
        {"AfterEmail", daMethod, "", true, ppevAfterEmail},
        {"AllowPrintToArchive", daBoolean, "", false, -1},
        {"AllowPrintToFile", daBoolean, "", false, -1},
        {"ArchiveFileName", daString, "", false, -1},
        {"CancelDialog", daClass, "TppCustomCancelDialog", true, -1},
        {"Converted", daBoolean, "", true, -1},
        {"ConvertedFromPre40", daBoolean, "", true, -1},
        {"CurrentPage", daInteger, "", false, -1},
        {"DeviceType", daString, "", false, -1},
        {"EnableProcessMessages", daBoolean, "", false, -1},
        {"FileDevice", daClass, "TppDevice", true, -1},
        {"Icon", daClass, "TIcon", false, -1},
        {"Language", daEnum, "TppLanguageType", false, -1},
        {"LanguageIndex", daInteger, "", false, -1},
        {"ModalCancelDialog", daBoolean, "", false, -1},
        {"ModalPreview", daBoolean, "", false, -1},
        {"PreviewForm", daClass, "TppCustomPreviewer", true, -1},
        {"PreviewFormSettings", daClass, "TppPreviewFormSettings", false, -1},
        {"PrintDialog", daClass, "TppCustomPrintDialog", true, -1},
        {"Printer", daClass, "TObject", true, -1},
        {"PrinterDevice", daClass, "TppDevice", true, -1},
        {"PrinterSetup", daClass, "TppPrinterSetup", false, -1},
        {"Printing", daBoolean, "", true, -1},
        {"Producing", daBoolean, "", true, -1},
        {"Publisher", daClass, "TppPublisher", true, -1},
        {"SavePrinterSetup", daBoolean, "", false, -1},
        {"ShowAutoSearchDialog", daBoolean, "", false, -1},
        {"ShowCancelDialog", daBoolean, "", false, -1},
        {"ShowPrintDialog", daBoolean, "", false, -1},
        {"TextFileName", daString, "", false, -1},
        {"TextFileType", daEnum, "TppFileType", false, -1},
        {"TextSearchSettings", daClass, "TppTextSearchSettings", true, -1},
        {"Version", daString, "", true, -1},
        {"VersionNo", daInteger, "", true, -1},
        {"Cancel", daMethod, "", true, -1},
        {"SendMail", daMethod, "", true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TraPropRec rec;
        // Names are found whatever their letter case.
        ASSERT_TRUE(adapter->GetPropRec(TppProducer::ClassInfo(), QString::fromLatin1(c.Name).toLower(), rec));
        // Looked up in lower case, the record must still give the name in its declared spelling,
        // "AfterPrint" and not "afterprint".
        EXPECT_EQ(rec.Name, QLatin1String(c.Name));
        EXPECT_EQ(rec.DataType, c.DataType);
        EXPECT_EQ(rec.IsReadOnly, c.ReadOnly);
        EXPECT_EQ(rec.EventID, c.EventID);
        if (c.DataType == daClass) {
            // Fatal, because the next line uses the class to read its name.
            ASSERT_NE(rec.ClassType, nullptr);
            EXPECT_EQ(rec.ClassType->ClassName(), QLatin1String(c.TypeName));
        }
        if (c.DataType == daEnum) {
            EXPECT_EQ(rec.EnumTypeName, QLatin1String(c.TypeName));
        }
        // Being described as read-only is not enough: an attempt to write must be refused as well.
        // Methods are left out, since they are marked read-only without being properties that hold
        // a value.
        if (c.ReadOnly && c.DataType != daMethod) {
            EXPECT_FALSE(adapter->SetPropValue(Producer.get(), QLatin1String(c.Name), TraValue(nullptr)));
        }
    }
}

// The icon and the preview settings written through the adapter are the
// producer's, and the icon reaches the preview, the print dialog and the
// cancel dialog, each read through the adapter while it is open.
TEST_F(ppProdTest, TheIconAndTheFormsOfAJobAreReachedThroughTheAdapter)
{
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppProducer::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    const std::unique_ptr<TIcon> icon = LoadedIcon();
    ASSERT_FALSE(icon->GetEmpty());
    // A new producer has an icon object that is empty, not a null pointer, so it can be asked
    // without a check.
    EXPECT_TRUE(Producer->GetIcon()->GetEmpty());
    ASSERT_TRUE(adapter->SetPropValue(Producer.get(), QStringLiteral("Icon"), TraValue(icon.get())));
    EXPECT_EQ(Producer->GetIcon()->GetWidth(), icon->GetWidth());
    TObject* read = nullptr;
    ASSERT_TRUE(adapter->GetPropValue(Producer.get(), QStringLiteral("Icon"), &read));
    // The getter hands out the producer's own icon object, so the adapter gives a live reference
    // and not a copy made for the script.
    EXPECT_EQ(read, Producer->GetIcon());
    TppProducer copy(nullptr);
    copy.Transfer(Producer.get());
    EXPECT_FALSE(copy.GetIcon()->GetEmpty());
    Producer->SetPrinting(true);
    // Outside printing this call could change the icon, so the flag is raised around it alone. The
    // icon must still be there for the jobs below, which check it on each form.
    Producer->SetIcon(nullptr);
    Producer->SetPrinting(false);
    EXPECT_FALSE(Producer->GetIcon()->GetEmpty()) << "ignored while printing";

    TppPreviewFormSettings settings;
    settings.SetZoomPercentage(175);
    ASSERT_TRUE(adapter->SetPropValue(Producer.get(), QStringLiteral("PreviewFormSettings"), TraValue(&settings)));
    EXPECT_EQ(Producer->GetPreviewFormSettings()->GetZoomPercentage(), 175);

    // The fixture registers no cancel dialog, and the second job below needs one to open.
    RegisterFormClass(TppCustomCancelDialog::ClassInfo(), TProdCancelDialog::ClassInfo());
    const auto unregister = qScopeGuard([] { UnregisterFormClass(TppCustomCancelDialog::ClassInfo()); });
    // Which form the adapter answered for each name while the form was open,
    // and whether it had the icon.
    std::vector<std::pair<std::string, bool>> seen;
    // Asks the adapter for the form by name, compares it with the one the producer holds and notes
    // whether its icon is set. A failed assertion leaves the lambda before the entry is added, so
    // the comparison of the whole list at the end fails too.
    const auto look = [&](const char* aName, TForm* aForm) {
        TObject* form = nullptr;
        ASSERT_TRUE(adapter->GetPropValue(Producer.get(), QLatin1String(aName), &form));
        ASSERT_EQ(form, aForm) << aName;
        seen.emplace_back(aName, !aForm->GetIcon()->GetEmpty());
    };
    Producer->OnPreviewFormCreate = [&](TObject*) {
        TppCustomPreviewer* form = Producer->GetPreviewForm();
        look("PreviewForm", form);
        UiTest::RunWhenModal(form, [form] { form->Close(); });
    };
    // The first job runs on the screen device and shows the preview. The device type is changed
    // after it, so the second job takes the printer road with its two dialogs.
    Producer->Print();
    Producer->SetDeviceType(QStringLiteral("ProdTest"));
    Producer->OnPrintDialogCreate = [&](TObject*) {
        TppCustomPrintDialog* dialog = Producer->GetPrintDialog();
        look("PrintDialog", dialog);
        // OK and not Cancel, because the job must go on as far as the cancel dialog.
        UiTest::RunWhenModal(dialog, [dialog] { dialog->SetModalResult(mrOk); });
    };
    // What the cancel dialog shows is all this test asks: the job stops there.
    Producer->OnCancelDialogCreate = [&](TObject*) {
        look("CancelDialog", Producer->GetCancelDialog());
        throw EAbort(QString());
    };
    EXPECT_THROW(Producer->Print(), EAbort);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                        {"PreviewForm", true}, {"PrintDialog", true}, {"CancelDialog", true}}));
    for (const char* name : {"PreviewForm", "PrintDialog", "CancelDialog"}) {
        // Starts at an object that is not null, so the check below passes only if the adapter
        // really wrote a null.
        TObject* form = Producer.get();
        ASSERT_TRUE(adapter->GetPropValue(Producer.get(), QLatin1String(name), &form));
        EXPECT_EQ(form, nullptr) << name << " after the job";
    }
}

// Cancel and SendMail called by name: the cancel reaches the publisher's
// job, and the mail goes through the installed e-mailer between the
// before- and after-mail events.
TEST_F(ppProdTest, TheAdapterCallsCancelAndSendMailByName)
{
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppProducer::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    Producer->SetName(QStringLiteral("Proposta"));
    std::vector<std::string> calls;
    // The factory captures the local list by reference. The guard is declared after the list and
    // so removes the factory before the list is destroyed.
    TppProducer::SetEmailerFactory([&calls] { return std::make_unique<TRecordingEmailer>(calls); });
    const auto uninstall = qScopeGuard([] { TppProducer::SetEmailerFactory(nullptr); });
    Producer->BeforeEmail = [&](TObject*) { calls.push_back("before"); };
    Producer->AfterEmail = [&](TObject*) { calls.push_back("after"); };
    // The names are written in upper and lower case on purpose, since methods are found whatever
    // their letter case. The cancel must leave the list empty: it sends no mail.
    const struct {
        const char* Name;
        std::vector<std::string> Calls;
        bool Cancelled;
    } cases[] = {
        {"SENDMAIL", {"before", "add Proposta", "send", "after"}, false},
        {"cancel", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        calls.clear();
        // Starts each case from a reset producer, so that the cancelled flag comes from the call
        // under test.
        Producer->Reset();
        ASSERT_TRUE(adapter->CallMethod(Producer.get(), QLatin1String(c.Name), false, nullptr));
        EXPECT_EQ(calls, c.Calls);
        EXPECT_EQ(Producer->GetPrintCancelled(), c.Cancelled);
    }
    // An unknown method is reported by the return value and not by an exception.
    EXPECT_FALSE(adapter->CallMethod(Producer.get(), QStringLiteral("NoSuchMethod"), false, nullptr));
}

// A definition older than 4.0 shows the conversion notice once, whichever
// road prints it: Print before the road, PrintWithSameParameters as the job
// starts, publishing its pages there. Window messages flow while the notice
// waits, and the job is told to its device and ends as any other: its pages
// asked for once, each print event once. A newer definition shows nothing.
TEST_F(ppProdTest, AnOldDefinitionIsConvertedOnceOnEitherPrintRoad)
{
    // Each version is printed by both roads. 3.52 is older than 4.0 and needs the notice; 4.21 is
    // converted on reading too, but without one.
    const struct {
        const char* Version;
        bool SameParameters;
        bool Notice;
    } cases[] = {
        {"3.52", false, true},
        {"3.52", true, true},
        {"4.21", false, false},
        {"4.21", true, false},
    };
    const QString notice = QStringLiteral("This report will be converted to 4.0 format before printing.");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Version) + (c.SameParameters ? " same parameters" : " print"));
        TBytesStream stream(ObjectTextToBinary(QByteArray("object TppProducer\n  Version = '") + c.Version +
                                               QByteArray("'\nend\n")));
        TppProducer producer(nullptr);
        ReadComponentFromStream(stream, &producer);
        ASSERT_EQ(producer.GetConvertedFromPre40(), c.Notice);
        producer.SetDeviceType(QStringLiteral("ProdTest"));
        producer.SetShowPrintDialog(false);
        producer.SetShowCancelDialog(false);
        std::vector<std::string> calls;
        producer.BeforePrint = [&](TObject*) { calls.push_back("before print"); };
        producer.OnPageRequest = [&](TObject*, TObject*) { calls.push_back("pages"); };
        producer.AfterPrint = [&](TObject*) { calls.push_back("after print"); };
        producer.OnPrintingComplete = [&](TObject*) { calls.push_back("complete"); };
        // Posted now, handled while the notice waits.
        QTimer::singleShot(0, [&] { calls.push_back("message"); });
        // The harness keeps its requests over all the cases, so the number before the print is the
        // base for counting the new ones.
        const size_t asked = Ui.Dialogs().Requests().size();
        // The answer has to be queued before printing, as the notice waits for it inside the call.
        // Without a notice none is queued, so that no answer is left over for the next case.
        if (c.Notice)
            Ui.Dialogs().Answer(mrOk);
        if (c.SameParameters)
            producer.PrintWithSameParameters();
        else
            producer.Print();
        // Without a notice the timer may still be pending here. Handling it now puts "message" in
        // the list for the search below, and does so while the list it writes to still exists.
        UiTest::ProcessEvents();
        ASSERT_EQ(Ui.Dialogs().Requests().size(), asked + (c.Notice ? 1 : 0));
        if (c.Notice) {
            EXPECT_EQ(Ui.Dialogs().Requests().back().Text, notice);
        }
        const std::vector<std::string> job = {"before print", "pages", "after print", "complete"};
        // The place of "message" is fixed just for the cases with a notice, where it must be
        // first. It is taken out afterwards, so that one expected job serves all the cases.
        const auto message = std::find(calls.begin(), calls.end(), "message");
        ASSERT_NE(message, calls.end());
        if (c.Notice) {
            EXPECT_EQ(message, calls.begin()) << "handled while the notice waits";
        }
        calls.erase(message);
        EXPECT_EQ(calls, job);
        // Cleared once the notice has been answered, which is what keeps the second print below
        // from asking again.
        EXPECT_FALSE(producer.GetConvertedFromPre40());
        EXPECT_FALSE(producer.GetProducing());
        EXPECT_FALSE(producer.GetPrinting());
        EXPECT_FALSE(producer.GetPublisher()->GetBusy());

        // Converted once: the next print shows no notice.
        calls.clear();
        // No answer is queued this time. The number of requests must stay the same, and the job
        // must run in full with the same four calls.
        producer.PrintWithSameParameters();
        EXPECT_EQ(Ui.Dialogs().Requests().size(), asked + (c.Notice ? 1 : 0));
        EXPECT_EQ(calls, job);
    }
}

// A report's language is stored as its type. Set by type or read from a
// stream, it loads the language's "vyPrint" module; a language without a
// module leaves the language in use, except while the report is read, when
// the stored language stays named and the program's own texts are used.
TEST_F(ppProdTest, AStoredLanguagePrintsTheTextsOfItsModule)
{
    const QString folder = FreshFolder(QStringLiteral("stored-language"));
    WriteModule(folder + QStringLiteral("/vyPrint.esp"), "44023=No se pudo generar el informe.\n");
    WriteModule(folder + QStringLiteral("/vyPrint.ptg"),
                "44023=N\xc3\xa3o foi poss\xc3\xadvel gerar o relat\xc3\xb3rio (PT).\n");
    const auto restore = UseModuleFolder(folder);
    // The folder holds no "vyPrint.dft", so this text is expected for Default and for a stored
    // language without a module.
    const QString builtIn = QStringLiteral("Não foi possível gerar o relatório.");
    // English shows the difference: read from a stream it stays lgEnglish with the built-in text,
    // but given by type after Portuguese it leaves lgPortuguese and its text in use. The rows
    // given by type share one producer, so their order matters.
    const struct {
        const char* Stored; // read from a stream when set, else given by type
        TppLanguageType Given;
        TppLanguageType Language;
        const char* LanguageID;
        QString Text;
    } cases[] = {
        {"lgSpanish", lgDefault, lgSpanish, "Spanish (Spain)", QStringLiteral("No se pudo generar el informe.")},
        {"lgEnglish", lgDefault, lgEnglish, "English (United States)", builtIn},
        {"lgDefault", lgDefault, lgDefault, "Default", builtIn},
        {nullptr, lgPortuguese, lgPortuguese, "Portuguese (Portugal)",
         QStringLiteral("Não foi possível gerar o relatório (PT).")},
        {nullptr, lgEnglish, lgPortuguese, "Portuguese (Portugal)",
         QStringLiteral("Não foi possível gerar o relatório (PT).")},
        {nullptr, lgSpanish, lgSpanish, "Spanish (Spain)", QStringLiteral("No se pudo generar el informe.")},
        {nullptr, lgDefault, lgDefault, "Default", builtIn},
    };
    TppProducer given(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored ? std::string(c.Stored) : GetEnumName(c.Given).toStdString());
        // A stored language is read into a new producer each time, while the languages given by
        // type go to the shared one, which remembers its last language between the rows.
        TppProducer stored(nullptr);
        TppProducer* producer = &given;
        if (c.Stored) {
            TBytesStream stream(ObjectTextToBinary(QByteArray("object TppProducer\n  Language = ") + c.Stored +
                                                   QByteArray("\nend\n")));
            ReadComponentFromStream(stream, &stored);
            producer = &stored;
        } else {
            given.SetLanguage(c.Given);
        }
        EXPECT_EQ(producer->GetLanguage(), c.Language);
        EXPECT_EQ(producer->GetLanguageID().toStdString(), c.LanguageID);
        EXPECT_EQ(ppLoadStr(1023), c.Text);
    }
    // The last row left the producer at lgDefault. Spanish has a module and was accepted above, so
    // the printing flag is what makes this call have no effect.
    given.SetPrinting(true);
    given.SetLanguage(lgSpanish);
    given.SetPrinting(false);
    EXPECT_EQ(given.GetLanguage(), lgDefault) << "ignored while printing";
}
