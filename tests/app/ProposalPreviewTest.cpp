// Both proposal designs opened through VYPrint in the preview, headless, as
// the supplier sees them; a preview closed while its pages are made; and the
// items' controls repaint again however the run ends.

#include "tests/app/GeneratedQuotation.h"
#include "tests/app/PrincipalFixture.h"
#include "tests/app/ProposalPrinting.h"

#include "platform/rtl/FormatSettings.h"
#include "tests/support/BrokenSettings.h"
#include "tests/support/ui/UiHarness.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>

class ProposalPreviewTest : public PrincipalTest {
protected:
    void SetUp() override
    {
        PrincipalTest::SetUp();
        FSettings = FormatSettings();
        SetFormatSettings(TFormatSettings::PtBR());
        WriteAndLoad(GeneratedQuotation(12), QStringLiteral("gerada.xml"));
    }
    void TearDown() override
    {
        SetFormatSettings(FSettings);
        PrincipalTest::TearDown();
    }

    // Each heading printed twice with the settings folder in trouble; the
    // first preview of the program restores the stored theme and colour
    // scheme then. The answers on the form stay as they were.
    void EachHeadingPrintsTwice(TSettingsTrouble aTrouble)
    {
        const QByteArray stored = "[ThemeInfo]\nThemeName=Office2003\n";
        const QStringList answers = TableContents();
        const TBrokenSettings settings(aTrouble, stored);
        for (TppReport* report : {Form->Relatorio(), Form->Relatorio1(), Form->Relatorio(), Form->Relatorio1()}) {
            bool shown = false;
            WhenPreviewShows(report, [&](TForm* preview) { shown = preview->GetVisible(); });
            // The program tells the user of an error and goes on: so does
            // the test, to the next Imprimir.
            try {
                Form->VYPrint(report);
            } catch (const Exception& error) {
                ADD_FAILURE() << error.Message().toStdString();
            }
            EXPECT_TRUE(shown);
        }
        EXPECT_EQ(TableContents(), answers);
        EXPECT_EQ(settings.Stored(), stored);
    }

private:
    TFormatSettings FSettings;
};

// In a program of its own under ctest, where its first preview is the
// program's first. (A full settings folder is the themes' test and the
// end-to-end check's: a file-size limit is the whole program's, and the
// preview's own page stream is refused by it too.)
TEST_F(ProposalPreviewTest, WithAFileWhereTheSettingsFolderBelongsEachHeadingPrintsTwice)
{
    EachHeadingPrintsTwice(TSettingsTrouble::Unwritable);
}

TEST_F(ProposalPreviewTest, EachDesignOpensInThePreviewWithItsPlaceAndDateLine)
{
    const struct {
        TppReport* Report;
        const char* Name;
        const char* Line;
    } designs[] = {{Form->Relatorio(), "Relatorio", "lbCidadeData"}, {Form->Relatorio1(), "Relatorio1", "lbCidadeData1"}};
    for (const auto& design : designs) {
        SCOPED_TRACE(design.Name);
        bool shown = false;
        WhenPreviewShows(design.Report, [&](TForm* preview) {
            shown = preview->GetVisible();
            // VYPrint switches the outline on: the report's node and its pages.
            EXPECT_TRUE(OutlineShown(preview));
            // Held back while the run goes on.
            EXPECT_TRUE(Form->cdsItens->ControlsDisabled());
            UiTest::SaveScreenshot(preview, QLatin1String(design.Name));
        });
        Form->VYPrint(design.Report);
        EXPECT_TRUE(shown);
        EXPECT_EQ(ReportLabelCaption(Form, QLatin1String(design.Line)), QStringLiteral("SÃO PAULO, 04 de abril de 2017."));
        EXPECT_FALSE(Form->cdsItens->ControlsDisabled());
    }
}

TEST_F(ProposalPreviewTest, AFailingRunRaisesAndTheItemsRepaintAgain)
{
    for (TppReport* report : {Form->Relatorio(), Form->Relatorio1()}) {
        FailNextRun(report, QStringLiteral("impressora indisponível"));
        try {
            Form->VYPrint(report);
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("impressora indisponível"));
        }
        EXPECT_FALSE(Form->cdsItens->ControlsDisabled());
    }
}

TEST_F(ProposalPreviewTest, ClosingThePreviewWhileItIsMadeEndsTheRunAndTheHeadingPrintsAgain)
{
    // Items enough that the pages are still being made when the close
    // arrives.
    WriteAndLoad(GeneratedQuotation(5000), QStringLiteral("grande.xml"));
    const struct {
        const char* Way;
        std::function<void(TForm*)> Close;
    } ways[] = {
        {"the close box", [](TForm* aPreview) { aPreview->Widget()->windowHandle()->close(); }},
        {"Escape", [](TForm* aPreview) { PressInPreview(aPreview, Qt::Key_Escape); }},
        // Opens once more after Escape.
        {"the close box again", [](TForm* aPreview) { aPreview->Widget()->windowHandle()->close(); }},
    };
    for (TppReport* report : {Form->Relatorio(), Form->Relatorio1()}) {
        for (const auto& way : ways) {
            SCOPED_TRACE(way.Way);
            bool opened = false;
            bool stayed = false;
            WhilePreviewGenerates(report, [&](TForm* aPreview) {
                opened = true;
                way.Close(aPreview);
                // Looked at once the modal loop has heard the form's answer.
                QTimer::singleShot(0, [&, aPreview, window = QPointer<QWidget>(aPreview->Widget())] {
                    if (!window)
                        return;
                    stayed = aPreview->GetVisible() && window->isVisible();
                    EXPECT_FALSE(PreviewGenerates(aPreview)) << "the run goes on";
                    if (stayed)
                        return way.Close(aPreview);
                    // Or the loop would run on with no window.
                    CancelAndClose(aPreview);
                });
            });
            Form->VYPrint(report);
            EXPECT_TRUE(opened) << "the heading no longer prints";
            EXPECT_TRUE(stayed) << "the window went while its run was ended";
            EXPECT_FALSE(Form->cdsItens->ControlsDisabled());
        }
    }
}
