// The print road of the producer: the preview road with its modal loop, the
// printer road with its dialogs, the device-context check, and the stored
// version.

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppProd.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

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

VELMIRA_CLASS_INFO(TProdPreviewer, table) {}
VELMIRA_CLASS_INFO(TProdPrintDialog, table) {}
VELMIRA_CLASS_INFO(TProdDevice, table) {}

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
