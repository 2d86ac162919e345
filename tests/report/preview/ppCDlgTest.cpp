/*
 * Checks the preview's two message dialogs, the one that cancels a print and the one that reports
 * no data: their registered classes, texts, measurements and the ways they close. The fixture
 * registers the form classes and shows a main form before each test. A modal test queues its
 * clicks and keys first and then calls ShowModal, which returns only when the dialog has closed.
 */
#include "report/preview/ppCDlg.h"

#include "platform/ui/StdCtrls.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/preview/PreviewClasses.h"
#include "report/preview/ppNoDataDlg.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the resource manager with a longer text for the cancel button, to see the button
// grow.
class TLongCancel : public TppResourceManager {
    VELMIRA_CLASS(TLongCancel, TppResourceManager)

public:
    QString LoadStr(int32_t aIdent) const override
    {
        // Only this one identifier changes; the others still get the inherited text.
        return aIdent == 43005 ? QStringLiteral("Interromper a impressão")
                               : TppResourceManager::LoadStr(aIdent);
    }
};

} // namespace

VELMIRA_CLASS_INFO(TLongCancel, table) {}

namespace {

class ppMessageDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterReportFoundationClasses();
        RegisterPreviewClasses();
        UiTest::ShowForm(Main);
    }

    // Declared before Main, whose initializer creates the form through it.
    UiTest::TUiApp App;
    TForm* Main = App.App().CreateForm<TForm>();
};

TEST_F(ppMessageDialogsTest, TheFormsTakeTheirPlacesInTheRegistry)
{
    // Looking up the abstract dialog class must give the concrete form, which holds only after the
    // registrations in SetUp.
    EXPECT_EQ(FindFormClass(TppCustomCancelDialog::ClassInfo()), TppCancelDialog::ClassInfo());
    EXPECT_EQ(FindFormClass(TppCustomNoDataDialog::ClassInfo()), TppNoDataDialog::ClassInfo());
}

TEST_F(ppMessageDialogsTest, TheCancelDialogShowsTheProgressAndCancelsOnce)
{
    auto* dialog = new TppCancelDialog(nullptr);
    // The dialog is made without an owner, so this pointer frees it; the raw one stays for the
    // lambdas.
    std::unique_ptr<TppCancelDialog> owned(dialog);
    EXPECT_EQ(dialog->memMessage->GetText(), QString());
    dialog->SetPrintProgress(
        QStringLiteral("Imprimindo a página 3 de 12 para relatório Proposta em Velmira"));
    EXPECT_EQ(dialog->memMessage->GetText(),
              QStringLiteral("Imprimindo a página 3 de 12 para relatório Proposta em Velmira"));
    int32_t cancels = 0;
    dialog->ppOnCancel = [&cancels](TObject*) { ++cancels; };
    dialog->SetAllowPrintCancel(true);
    EXPECT_EQ(dialog->GetCaption(), QStringLiteral("Imprimindo"));
    EXPECT_EQ(dialog->GetClientWidth(), 270);
    EXPECT_EQ(dialog->GetClientHeight(), 133);
    // The width follows the caption's measured text plus 30, whatever font is in use. A button 75
    // wide would then stand at (270 - 75) / 2 = 97.
    EXPECT_EQ(dialog->btnCancel->GetWidth(),
              ppGetTextWidth(*dialog->btnCancel->GetFont(), QStringLiteral("Cancelar")) + 30);
    EXPECT_EQ(dialog->btnCancel->GetLeft(), (270 - dialog->btnCancel->GetWidth()) / 2);
    // Queued before ShowModal, which blocks: the Escape sent here is what ends it, and it must
    // fire ppOnCancel exactly once.
    UiTest::RunWhenModal(dialog, [dialog] {
        UiTest::SaveScreenshot(dialog, QStringLiteral("cancel"));
        EXPECT_TRUE(dialog->btnCancel->GetEnabled());
        UiTest::Key(Qt::Key_Escape);
    });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_EQ(cancels, 1);
}

TEST_F(ppMessageDialogsTest, WithoutPermissionTheCancelButtonIsDisabled)
{
    auto* dialog = new TppCancelDialog(nullptr);
    std::unique_ptr<TppCancelDialog> owned(dialog);
    int32_t cancels = 0;
    dialog->ppOnCancel = [&cancels](TObject*) { ++cancels; };
    dialog->Show();
    UiTest::ShowForm(dialog);
    // SetAllowPrintCancel is not called here, so this is the dialog's default state, and the click
    // below must not reach ppOnCancel.
    EXPECT_FALSE(dialog->btnCancel->GetEnabled());
    UiTest::Click(dialog->btnCancel);
    EXPECT_EQ(cancels, 0);
}

TEST_F(ppMessageDialogsTest, ALongerCancelTextWidensTheButtonAndKeepsItCentred)
{
    TppResourceManager::RegisterResourceManagerClass(TLongCancel::ClassInfo());
    struct TRestore {
        // The registered class is shared by the whole process, so the destructor puts the standard
        // one back however the test is left.
        ~TRestore() { TppResourceManager::RegisterResourceManagerClass(TppResourceManager::ClassInfo()); }
    } restore;
    std::unique_ptr<TppCancelDialog> dialog(new TppCancelDialog(nullptr));
    dialog->SetLanguageIndex(0);
    const int32_t width =
        ppGetTextWidth(*dialog->btnCancel->GetFont(), QStringLiteral("Interromper a impressão")) + 30;
    // Makes sure the text really needs more than 75 pixels; otherwise the checks below would not
    // show any widening.
    EXPECT_GT(width, 75);
    EXPECT_EQ(dialog->btnCancel->GetWidth(), width);
    EXPECT_EQ(dialog->btnCancel->GetLeft(), (dialog->GetClientWidth() - width) / 2);
    UiTest::ShowForm(dialog.get());
    UiTest::SaveScreenshot(dialog.get(), QStringLiteral("cancel-long"));
}

TEST_F(ppMessageDialogsTest, TheNoDataDialogClosesWithOKByItsButtonEnterOrEscape)
{
    auto* dialog = new TppNoDataDialog(&App.App());
    EXPECT_EQ(dialog->GetCaption(), QStringLiteral("Nenhum Dado Encontrado"));
    EXPECT_EQ(dialog->GetMemMessage()->GetText(), QStringLiteral("Não há dados para este relatório."));
    EXPECT_EQ(dialog->GetBtnOk()->GetCaption(), QStringLiteral("OK"));
    EXPECT_EQ(dialog->GetClientHeight(), 93);
    // The same dialog is run three times, so it must also be reusable after closing. Escape gives
    // mrOk too, not mrCancel.
    UiTest::RunWhenModal(dialog, [dialog] {
        UiTest::SaveScreenshot(dialog, QStringLiteral("nodata"));
        UiTest::Click(dialog->GetBtnOk());
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    UiTest::RunWhenModal(dialog, [] { UiTest::Key(Qt::Key_Return); });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    UiTest::RunWhenModal(dialog, [] { UiTest::Key(Qt::Key_Escape); });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
}

} // namespace
