// The print road of the producer: the preview road with its modal loop, the
// printer road with its dialogs and its file device, the device-context
// check, the stored version, and the language modules.

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppFileDevice.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppPDFSettings.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppProd.h"
#include "report/foundation/ppResourceManager.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/support/TestAlone.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

class TProdPreviewer : public TppCustomPreviewer {
    VELMIRA_CLASS(TProdPreviewer, TppCustomPreviewer)

public:
    explicit TProdPreviewer(TComponent* aOwner) : TppCustomPreviewer(aOwner) {}
};

class TProdPrintDialog : public TppCustomPrintDialog {
    VELMIRA_CLASS(TProdPrintDialog, TppCustomPrintDialog)

public:
    explicit TProdPrintDialog(TComponent* aOwner) : TppCustomPrintDialog(aOwner) {}
    TppBackgroundPrintSettings* GetBackgroundPrintSettings() const override { return FSettings; }
    void SetBackgroundPrintSettings(TppBackgroundPrintSettings* aValue) override { FSettings = aValue; }
    void Init() override {}

private:
    TppBackgroundPrintSettings* FSettings = nullptr;
};

// A device of its own name that keeps every page it receives.
class TProdDevice : public TppDevice {
    VELMIRA_CLASS(TProdDevice, TppDevice)

public:
    explicit TProdDevice(TComponent* aOwner) : TppDevice(aOwner) {}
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

VELMIRA_CLASS_INFO(TProdPreviewer, table) {}
VELMIRA_CLASS_INFO(TProdPrintDialog, table) {}
VELMIRA_CLASS_INFO(TProdDevice, table) {}
VELMIRA_CLASS_INFO(TProdFileDevice, table)
{
    table.Property("PDFSettings", &TProdFileDevice::GetPDFSettings, &TProdFileDevice::SetPDFSettings);
    table.Property("RTFSettings", &TProdFileDevice::GetRTFSettings, &TProdFileDevice::SetRTFSettings);
    table.Property("XLSSettings", &TProdFileDevice::GetXLSSettings, &TProdFileDevice::SetXLSSettings);
}

void WriteModule(const QString& aFileName, const QByteArray& aContent)
{
    QFile file(aFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("FOLIOFORGE LANGUAGE 1\n" + aContent);
}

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
        auto* listener = new TppCommunicator(&Owner);
        listener->SetEventNotifies(TppEvents{uint8_t(ppevProducingComplete), uint8_t(ppevPrintDialogCreate),
                                             uint8_t(ppevPrintDialogClose), uint8_t(ppevPreviewFormCreate)});
        listener->OnEventNotify = [this](TObject*, TppCommunicator*, int32_t aEventID, TraParamList*) {
            Events.push_back(aEventID);
        };
        Producer->AddEventNotify(listener);
    }
    void TearDown() override
    {
        Producer.reset();
        UnregisterDeviceClass(TProdDevice::ClassInfo());
        UnregisterFormClass(TppCustomPreviewer::ClassInfo());
        UnregisterFormClass(TppCustomPrintDialog::ClassInfo());
        ppPrinterTest::TearDown();
    }

    UiTest::TUiApp Ui;
    TComponent Owner{nullptr};
    std::unique_ptr<TppProducer> Producer;
    std::vector<int32_t> Events;
};

} // namespace

TEST_F(ppProdTest, ThePreviewStartsTheJobOnceItIsShownAndClosingItEndsProducing)
{
    bool shownAtStart = false;
    Producer->BeforePrint = [&](TObject*) {
        shownAtStart = Producer->GetPreviewForm() && Producer->GetPreviewForm()->GetVisible();
    };
    TppCustomPreviewer* seen = nullptr;
    Producer->OnPreviewFormCreate = [&](TObject*) {
        seen = Producer->GetPreviewForm();
        UiTest::RunWhenModal(seen, [&] {
            ASSERT_TRUE(UiTest::WaitUntil([&] { return Producer->GetInitialized(); }));
            seen->Close();
        });
    };
    Producer->Print();
    EXPECT_TRUE(shownAtStart);
    EXPECT_FALSE(Producer->GetProducing());
    EXPECT_EQ(Producer->GetPreviewForm(), nullptr);
    EXPECT_EQ(Events, std::vector<int32_t>{ppevPreviewFormCreate});
}

TEST_F(ppProdTest, AnErrorInsideTheModalPreviewIsRaisedAfterItCloses)
{
    Producer->BeforePrint = [](TObject*) { throw EFolioforgeError(QStringLiteral("falhou")); };
    try {
        Producer->Print();
        FAIL() << "the error must reach the caller";
    } catch (const EFolioforgeError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("falhou"));
    }
    EXPECT_EQ(Producer->GetPreviewForm(), nullptr);
}

TEST_F(ppProdTest, ACancelledPrintDialogPrintsNothingAndEndsProducing)
{
    Producer->SetDeviceType(QStringLiteral("ProdTest"));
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
        if (++opened == 1)
            throw EFolioforgeError(QStringLiteral("sem impressora"));
        TppCustomPrintDialog* dialog = Producer->GetPrintDialog();
        UiTest::RunWhenModal(dialog, [dialog] { dialog->SetModalResult(mrCancel); });
    };
    EXPECT_THROW(Producer->Print(), EFolioforgeError);
    EXPECT_FALSE(Producer->GetProducing());
    EXPECT_EQ(Producer->GetPrintDialog(), nullptr);
    EXPECT_EQ(Producer->GetPrinterDevice(), nullptr);
    EXPECT_EQ(Events, (std::vector<int32_t>{ppevProducingComplete}));
    Events.clear();
    Producer->Print();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(Events, (std::vector<int32_t>{ppevPrintDialogCreate, ppevPrintDialogClose, ppevProducingComplete}));
}

TEST_F(ppProdTest, APrinterWithoutDeviceContextIsReportedAndNothingPrints)
{
    UseFilePrinter(false);
    Producer->SetDeviceType(QStringLiteral("ProdTest"));
    Producer->SetShowPrintDialog(false);
    Producer->SetShowCancelDialog(false);
    bool started = false;
    Producer->BeforePrint = [&](TObject*) { started = true; };
    QString warning;
    TDialogAnswerer previous = TDialogSeam::SetAnswerer([&](const TDialogRequest& aRequest) {
        warning = aRequest.Text;
        return TDialogAnswer(mrOk);
    });
    Producer->Print();
    TDialogSeam::SetAnswerer(previous);
    EXPECT_TRUE(warning.startsWith(QStringLiteral("O Windows não pode imprimir devido a um problema")));
    EXPECT_FALSE(started);
    EXPECT_EQ(Events, std::vector<int32_t>{ppevProducingComplete});
}

TEST_F(ppProdTest, SettersKeepTheirValueWhilePrintingOrForAnUnknownDevice)
{
    Producer->SetDeviceType(QStringLiteral("NoSuchDevice"));
    EXPECT_EQ(Producer->GetDeviceType(), QStringLiteral("Screen"));
    Producer->SetPrinting(true);
    Producer->SetShowPrintDialog(false);
    Producer->SetTextFileName(QStringLiteral("x.pdf"));
    Producer->SetPrinting(false);
    EXPECT_TRUE(Producer->GetShowPrintDialog());
    EXPECT_EQ(Producer->GetTextFileName(), QStringLiteral("($MyDocuments)\\Report.pdf"));

    TppProducer copy(nullptr);
    Producer->SetShowCancelDialog(false);
    Producer->SetTextFileType(ftTab);
    copy.Transfer(Producer.get());
    EXPECT_FALSE(copy.GetShowCancelDialog());
    EXPECT_EQ(copy.GetTextFileType(), ftTab);
}

TEST_F(ppProdTest, VersionTextsBecomeNumbers)
{
    EXPECT_EQ(ppVersionTextToNumber(QStringLiteral("18.0")), 18000);
    EXPECT_EQ(ppVersionTextToNumber(QStringLiteral("4.21")), 4210);
    EXPECT_EQ(ppVersionTextToNumber(QStringLiteral("1.0")), 1000);
    EXPECT_THROW(ppVersionTextToNumber(QStringLiteral("Beta")), EReadError);
    EXPECT_THROW(ppVersionTextToNumber(QString()), EReadError);
    EXPECT_THROW(ppVersionTextToNumber(QStringLiteral("99999999999.9")), EReadError);
}

TEST_F(ppProdTest, StoredVersionsAreConvertedOnceAndStampedCurrent)
{
    struct TCase {
        const char* Version;
        bool Converted;
        bool Pre40;
    };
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
        TBytesStream stream(ObjectTextToBinary(text));
        TppProducer read(nullptr);
        ReadComponentFromStream(stream, &read);
        EXPECT_EQ(read.GetConverted(), c.Converted) << c.Version;
        EXPECT_EQ(read.GetConvertedFromPre40(), c.Pre40) << c.Version;
        EXPECT_EQ(read.GetVersion(), QStringLiteral("18.0")) << c.Version;
        EXPECT_EQ(read.GetVersionNo(), 18000) << c.Version;
    }
    TBytesStream bad(ObjectTextToBinary("object TppProducer\n  Version = 'x1'\nend\n"));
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
        Producer->GetPreviewFormSettings()->SetWindowState(wsMaximized);
    };
    TWindowState shown = wsNormal;
    Producer->OnPreviewFormCreate = [&](TObject*) {
        calls.push_back("create");
        TppCustomPreviewer* form = Producer->GetPreviewForm();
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
    ppRegisterDeviceClass<TProdFileDevice>();
    const auto unregister = qScopeGuard([] { UnregisterDeviceClass(TProdFileDevice::ClassInfo()); });
    Producer->SetDeviceType(TProdFileDevice::DeviceName());
    Producer->SetShowCancelDialog(false);
    const struct {
        bool AllowEmail;
        bool OpenFile;
        int32_t ImageCompression;
        bool TextBoxes;
        bool ScaleToPageWidth;
    } cases[] = {{false, false, 25, true, true}, {true, true, 60, false, false}};
    for (const auto& c : cases) {
        const QString fileName = TestOutput::FilePath(QStringLiteral("prod-file-%1.txt").arg(c.AllowEmail));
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
    const QString folder = TestOutput::FilePath(QStringLiteral("language-modules"));
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteModule(folder + QStringLiteral("/vyPrint.esp"), "44023=No se pudo generar el informe.\n");
    WriteModule(folder + QStringLiteral("/vyPrint.dft"), "44023=Relat\xc3\xb3rio falhou.\n");
    TppResourceManager::SetModulePath(folder);
    const auto restore = qScopeGuard([] {
        TppResourceManager::SetModulePath(QString());
        ppResourceManager()->SetLanguage(QStringLiteral("Default"), QStringLiteral("dft"));
        TppResourceManager::UnregisterFileName(QStringLiteral("vyPrint"));
        TppResourceManager::RegisterFileName(QStringLiteral("vyPrint"));
    });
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
        EXPECT_EQ(ppLoadStr(1023).toStdString(), c.Text) << c.LanguageID;
    }
}

// "vyPrint.dft" beside the program replaces the built-in texts from the
// start: this program, linked into a folder of its own with the module
// beside it, checks that alone.
TEST_F(ppProdTest, ADefaultModuleBesideTheProgramReplacesTheBuiltInTexts)
{
    const char* beside = "VELMIRA_MODULE_BESIDE_PROGRAM";
    if (qEnvironmentVariableIsSet(beside)) {
        EXPECT_EQ(ppLoadStr(1023).toStdString(), "Relat\xc3\xb3rio falhou.");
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
    if (::link(QFile::encodeName(ParamStr0()).constData(), QFile::encodeName(program).constData()) != 0) {
        ASSERT_TRUE(QFile::copy(ParamStr0(), program));
    }
    const auto child = StartTestAlone(QStringLiteral("ppProdTest.ADefaultModuleBesideTheProgramReplacesTheBuiltInTexts"),
                                      beside, QStringLiteral("1"), {}, program);
    EXPECT_TRUE(PassedAlone(*child));
}
