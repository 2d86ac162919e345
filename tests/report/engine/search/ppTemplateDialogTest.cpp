// Choosing a template of a database table by name: the sorted names of the
// records, the checks on closing (a name to open must exist, letter case
// aside; saving over one asks), and the template's file and database
// dialogs; the user's answer to each error a template read meets.

#include "report/engine/ppTemplateDialog.h"

#include "platform/data/DBClient.h"
#include "platform/data/Fields.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppForms.h"
#include "report/model/ppDBPipe.h"
#include "report/model/ppTmplat.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

// Answers a read error as a test tells it to, and records what it showed.
class TScriptedErrorDialog : public TppCustomTemplateErrorDialog {
    // The class information declared here lets the read-error test register this class by
    // ClassInfo(), so the template code creates it in place of the registered dialog and the test
    // never holds the instance.
    VELMIRA_CLASS(TScriptedErrorDialog, TppCustomTemplateErrorDialog)

public:
    explicit TScriptedErrorDialog(TComponent* aOwner) : TppCustomTemplateErrorDialog(aOwner) {}

    QString GetErrorMessage() const override { return FMessage; }
    void SetErrorMessage(const QString& aValue) override { FMessage = aValue; }
    // Returns at once, without a modal loop. The message has to be set before this call, since it
    // is logged here; the length of Shown is therefore the number of times the user would have
    // been asked.
    TModalResult ShowModal() override
    {
        Shown << FMessage;
        return Answer;
    }

    // Static because the loading code creates the dialog itself, so a test can reach the answer
    // and the log only through the class. Both outlive a dialog, so each load needs them set
    // afresh.
    static inline TModalResult Answer = mrIgnore;
    static inline QStringList Shown;

private:
    QString FMessage;
};

} // namespace

VELMIRA_CLASS_INFO(TScriptedErrorDialog, table) {}

namespace {

class ppTemplateDialogTest : public ::testing::Test {
protected:
    ppTemplateDialogTest()
    {
        auto* data = new TClientDataSet(&Owner);
        data->GetFieldDefs()->Add(QStringLiteral("NOME"), ftString, 40);
        data->CreateDataSet();
        data->SetLogChanges(false);
        // The order and letter case are chosen to tell sorts apart: a plain character-code sort
        // gives Anexo, Proposta, balanco, while one that ignores case gives Anexo, balanco,
        // Proposta.
        for (const char* name : {"Proposta", "balanco", "Anexo"}) {
            data->Append();
            data->GetFields(0)->SetAsString(QLatin1String(name));
            data->Post();
        }
        auto* source = new TDataSource(&Owner);
        source->SetDataSet(data);
        Pipeline = new TppDBPipeline(&Owner);
        Pipeline->SetName(QStringLiteral("plModelos"));
        Pipeline->SetDataSource(source);
    }

    // Shows the dialog only after its pipeline, name field, type and name are set, so the captions
    // and list can be checked as soon as this returns. The tests that call it delete the dialog
    // themselves.
    TppTemplateDialog* Dialog(TppDialogType aType, const QString& aName)
    {
        auto* dialog = new TppTemplateDialog(&App.App());
        dialog->SetDataPipeline(Pipeline);
        dialog->SetNameField(QStringLiteral("NOME"));
        dialog->SetDialogType(aType);
        dialog->SetTemplateName(aName);
        UiTest::ShowForm(dialog);
        return dialog;
    }

    // Whether the dialog may close with OK and that name.
    static bool ClosesWith(TppTemplateDialog* aDialog, const QString& aName)
    {
        // Sets the result the OK button would give and asks CloseQuery directly. The dialog stays
        // usable whatever the answer, so one test can try several names in turn; the last name and
        // result stay set on it.
        aDialog->SetTemplateName(aName);
        aDialog->SetModalResult(mrOk);
        return aDialog->CloseQuery();
    }

    // Collects the texts of message boxes only, leaving file dialogs out. The list covers the
    // whole test so far, so later expectations include the earlier messages.
    QStringList Messages()
    {
        QStringList texts;
        for (const TDialogRequest& request : App.Dialogs().Requests())
            if (request.Kind == dkMessageDlg)
                texts << request.Text;
        return texts;
    }

    // Members are destroyed in reverse order, so the data components under Owner go before the
    // application that was there when they were built.
    UiTest::TUiApp App;
    TComponent Owner{nullptr};
    TppDBPipeline* Pipeline = nullptr;
};

TEST_F(ppTemplateDialogTest, OpeningNeedsARecordOfTheNameInAnyLetterCase)
{
    TppTemplateDialog* dialog = Dialog(ppdtOpen, QStringLiteral("proposta"));
    const TStringList& items = *dialog->GetlbxTemplates()->GetItems();
    QStringList names;
    for (int32_t i = 0; i < items.GetCount(); ++i)
        names << items[i];
    EXPECT_EQ(names, (QStringList{u"Anexo"_qs, u"balanco"_qs, u"Proposta"_qs})) << "sorted, letter case aside";
    EXPECT_EQ(dialog->GetTemplateNames()->GetCount(), 3);
    EXPECT_EQ(dialog->GetCaption(), QStringLiteral("Abrir modelo"));
    EXPECT_EQ(dialog->GetbtnOK()->GetCaption(), QStringLiteral("Abrir"));
    EXPECT_EQ(dialog->GetbtnCancel()->GetCaption(), QStringLiteral("Cancelar"));
    EXPECT_EQ(dialog->GethdrList()->GetSectionText(0), QStringLiteral("Nome"));
    EXPECT_EQ(dialog->GetlblTemplateName()->GetCaption(), QStringLiteral("Nome"));
    UiTest::SaveScreenshot(dialog, QStringLiteral("abrir"));

    EXPECT_TRUE(ClosesWith(dialog, QStringLiteral("PROPOSTA")));
    // The answer is supplied before the call that raises the message. Only "Outro" should use it:
    // "PROPOSTA" finds its record and the empty name is refused without a message, so exactly one
    // text is expected below.
    App.Dialogs().Answer(mrOk);
    EXPECT_FALSE(ClosesWith(dialog, QStringLiteral("Outro")));
    EXPECT_FALSE(ClosesWith(dialog, QString())) << "an empty name keeps the dialog open, silently";
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Registro não encontrado: Outro")});
    // The name is still empty from the last attempt, which OK refused, so closing now shows that
    // cancelling skips the name check.
    dialog->SetModalResult(mrCancel);
    EXPECT_TRUE(dialog->CloseQuery()) << "cancelling asks nothing";

    // Aims at the middle of the second row: with a height of 16, y is 16 + 8 + 2 = 26, inside 16
    // to 31. In sorted order that row is "balanco".
    const int32_t row = dialog->GetlbxTemplates()->GetItemHeight();
    UiTest::Click(dialog->GetlbxTemplates(), TPoint(10, row + row / 2 + 2));
    EXPECT_EQ(dialog->GetTemplateName(), QStringLiteral("balanco")) << "a click takes the entry's name";
    delete dialog;
}

TEST_F(ppTemplateDialogTest, SavingOverARecordAsksFirst)
{
    TppTemplateDialog* dialog = Dialog(ppdtSave, QStringLiteral("anexo"));
    EXPECT_EQ(dialog->GetCaption(), QStringLiteral("Salvar modelo anexo Como"));
    EXPECT_EQ(dialog->GetbtnOK()->GetCaption(), QStringLiteral("Salvar"));
    UiTest::SaveScreenshot(dialog, QStringLiteral("salvar"));

    // The typed "anexo" matches the record "Anexo", so each attempt asks: No keeps the dialog open
    // and Yes lets it close. The question quotes the name as typed, not as stored.
    App.Dialogs().Answer(mrNo);
    EXPECT_FALSE(ClosesWith(dialog, QStringLiteral("anexo")));
    App.Dialogs().Answer(mrYes);
    EXPECT_TRUE(ClosesWith(dialog, QStringLiteral("anexo")));
    const QString question = QStringLiteral("O modelo anexo já existe.\r\n\r\nDeseja substituí-lo?");
    EXPECT_EQ(Messages(), (QStringList{question, question}));
    // No answer is supplied, because no question is expected; the message count staying at 2
    // confirms it.
    EXPECT_TRUE(ClosesWith(dialog, QStringLiteral("Novo"))) << "a new name closes at once";
    EXPECT_EQ(Messages().size(), 2);
    delete dialog;
}

TEST_F(ppTemplateDialogTest, ATemplateChoosesItsRecordAndItsFileThroughTheDialogs)
{
    auto* report = new TppReport(&Owner);
    TppTemplate* storage = report->GetTemplate();
    storage->SetSaveTo(stDatabase);
    storage->GetDatabaseSettings()->SetDataPipeline(Pipeline);
    storage->GetDatabaseSettings()->SetNameField(QStringLiteral("NOME"));
    // Starts on a different record from the one double-clicked below, so the final name "Anexo"
    // proves that the choice was written back to the settings.
    storage->GetDatabaseSettings()->SetName(QStringLiteral("Proposta"));
    bool shown = false;
    // Runs inside ShowOpenDialog, which does not return until the dialog closes, so the double
    // click must be arranged here. The inner lambda copies the dialog pointer because it runs
    // after this handler's locals are gone.
    storage->OnCreateDialog = [&](TObject*, TObject* aDialog) {
        auto* dialog = dynamic_cast<TppTemplateDialog*>(aDialog);
        shown = dialog != nullptr;
        if (!dialog)
            return;
        // A double click on an entry chooses it and closes the dialog.
        UiTest::RunWhenModal(dialog, [dialog] {
            const int32_t row = dialog->GetlbxTemplates()->GetItemHeight();
            UiTest::DoubleClick(dialog->GetlbxTemplates(), TPoint(10, row / 2 + 2));
        });
    };
    ASSERT_TRUE(storage->ShowOpenDialog());
    EXPECT_TRUE(shown) << "the registered template dialog";
    EXPECT_EQ(storage->GetDatabaseSettings()->GetName(), QStringLiteral("Anexo"));

    // Files: the dialog starts in the template's folder; a cancelled save
    // keeps the file name.
    storage->OnCreateDialog = nullptr;
    storage->SetSaveTo(stFile);
    storage->SetFileExtension(QStringLiteral("rtm"));
    storage->SetFileFilter(QStringLiteral("Relatórios (*.rtm)|*.rtm"));
    storage->SetFileName(QStringLiteral("/tmp/modelos/proposta.rtm"));
    // Each file dialog takes the next answer: the save is cancelled and the open then picks
    // "anexo.rtm".
    App.Dialogs().AnswerCancel();
    EXPECT_FALSE(storage->ShowSaveDialog());
    EXPECT_EQ(storage->GetFileName(), QStringLiteral("/tmp/modelos/proposta.rtm"));
    App.Dialogs().AnswerFile(QStringLiteral("/tmp/modelos/anexo.rtm"));
    EXPECT_TRUE(storage->ShowOpenDialog());
    EXPECT_EQ(storage->GetFileName(), QStringLiteral("/tmp/modelos/anexo.rtm"));
    const std::vector<TDialogRequest>& requests = App.Dialogs().Requests();
    // Stops the test before the indexing below if a request is missing. The template dialog shown
    // earlier is not counted, so the save comes first and the open second.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Kind, dkSaveFile);
    EXPECT_TRUE(requests[0].Options.Contains(ofOverwritePrompt));
    EXPECT_EQ(requests[1].Kind, dkOpenFile);
    EXPECT_TRUE(requests[1].Options.Contains(ofFileMustExist));
    EXPECT_EQ(requests[1].InitialDir, QStringLiteral("/tmp/modelos"));
    EXPECT_EQ(requests[1].DefaultExt, QStringLiteral("rtm"));
    EXPECT_EQ(requests[1].Filter, QStringLiteral("Relatórios (*.rtm)|*.rtm"));
}

// A template one of whose files cannot be written, whoever runs the test.
class TLockedFileTemplate : public TppTemplate {
public:
    using TppTemplate::TppTemplate;
    // Decides by the current file name alone, so no file has to exist and the result does not
    // depend on permissions, which a privileged user could bypass.
    bool GetReadOnly() const override { return GetFileName().endsWith(QStringLiteral("travado.rtm")); }
};

TEST_F(ppTemplateDialogTest, SavingToAReadOnlyFileWarnsAndAsksAgain)
{
    TLockedFileTemplate storage(&Owner);
    storage.SetFileName(QStringLiteral("/tmp/modelos/proposta.rtm"));
    // The answers follow the expected course: the locked file is picked, its warning is
    // acknowledged, and the second file dialog picks a writable name.
    App.Dialogs().AnswerFile(QStringLiteral("/tmp/modelos/travado.rtm"));
    App.Dialogs().Answer(mrOk);
    App.Dialogs().AnswerFile(QStringLiteral("/tmp/modelos/livre.rtm"));
    EXPECT_TRUE(storage.ShowFileSaveDialog());
    EXPECT_EQ(storage.GetFileName(), QStringLiteral("/tmp/modelos/livre.rtm"));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("O arquivo é somente leitura.")});

    // The locked name is picked once more, but the repeated dialog is cancelled. The result must
    // be "livre.rtm", the name before this call, and not the rejected "travado.rtm".
    App.Dialogs().AnswerFile(QStringLiteral("/tmp/modelos/travado.rtm"));
    App.Dialogs().Answer(mrOk);
    App.Dialogs().AnswerCancel();
    EXPECT_FALSE(storage.ShowFileSaveDialog());
    EXPECT_EQ(storage.GetFileName(), QStringLiteral("/tmp/modelos/livre.rtm")) << "cancelled: the name before the dialog";
}

} // namespace

// Each read error is offered to the user: Ignore skips that value, Ignore
// All every one after it, Cancel ends the load with the report as it was.
TEST_F(ppTemplateDialogTest, TheUserDecidesAboutEachReadError)
{
    // The class registered before is kept so that the end of the test can put it back; the
    // registration is not tied to this fixture.
    const TClass registered = FindFormClass(TppCustomTemplateErrorDialog::ClassInfo());
    RegisterFormClass(TppCustomTemplateErrorDialog::ClassInfo(), TScriptedErrorDialog::ClassInfo());
    // Two unknown properties, one on the report and one in its band, come before a valid mmHeight.
    // Ignore is thus asked twice, while Ignore All and Cancel are asked once.
    const QByteArray text = "object ppReport1: TppReport\r\n"
                            "  NoSuchSetting = 1\r\n"
                            "  object ppDetailBand1: TppDetailBand\r\n"
                            "    NoSuchHeight = 2\r\n"
                            "    mmHeight = 7000\r\n"
                            "  end\r\n"
                            "end\r\n";
    struct TCase {
        TModalResult Answer;
        int Shown;
        bool Loaded;
    };
    for (const TCase& c : {TCase{mrIgnore, 2, true}, TCase{mrAll, 1, true}, TCase{mrCancel, 1, false}}) {
        SCOPED_TRACE(c.Answer);
        auto* report = new TppReport(&Owner);
        // The text has no title band, so this one shows whether the load replaced the report: it
        // is gone after a completed load and still there after a cancelled one.
        report->AddBand(btTitle);
        TScriptedErrorDialog::Answer = c.Answer;
        TScriptedErrorDialog::Shown.clear();
        TBytesStream stream(text);
        if (c.Loaded)
            report->GetTemplate()->LoadFromStream(stream);
        else
            EXPECT_THROW(report->GetTemplate()->LoadFromStream(stream), Exception);
        // Must hold before front() is used below, which needs a non-empty list.
        ASSERT_EQ(TScriptedErrorDialog::Shown.size(), c.Shown);
        EXPECT_TRUE(TScriptedErrorDialog::Shown.front().contains(QLatin1String("NoSuchSetting")));
        EXPECT_TRUE(TScriptedErrorDialog::Shown.front().endsWith(QStringLiteral("Ignora o erro e continuar?")));
        EXPECT_EQ(report->GetBand(btTitle) != nullptr, !c.Loaded) << "a cancelled load keeps the report";
        if (c.Loaded) {
            // The value after the errors loads as it does from the template without them.
            TppReport clean(&Owner);
            // Whole lines are removed, line ends included, so the remaining text is still well
            // formed. The expected height comes from loading it rather than from the literal 7000,
            // so any adjustment made by loading affects both sides alike.
            QByteArray withoutErrors = text;
            withoutErrors.replace("  NoSuchSetting = 1\r\n", "").replace("    NoSuchHeight = 2\r\n", "");
            TBytesStream cleanStream(withoutErrors);
            clean.GetTemplate()->LoadFromStream(cleanStream);
            EXPECT_EQ(report->GetDetailBand()->GetmmHeight(), clean.GetDetailBand()->GetmmHeight());
        }
        delete report;
    }
    // With no earlier class to restore, the entry is removed instead, so the scripted dialog does
    // not answer for later tests.
    if (registered)
        RegisterFormClass(TppCustomTemplateErrorDialog::ClassInfo(), registered);
    else
        UnregisterFormClass(TppCustomTemplateErrorDialog::ClassInfo());
}
