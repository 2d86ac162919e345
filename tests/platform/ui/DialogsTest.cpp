/*
 * Checks the dialog functions and classes without a person at the screen. Each test builds its own
 * TUiApp, whose Dialogs() object holds the scripted answer and keeps the requests made so far. The
 * order is to set the answer, open the dialog, then compare both the returned result and the
 * recorded request. The last two tests look at the edges of that arrangement: what happens with no
 * answerer installed, and which widget a dialog gets as parent while modal forms are stacked.
 */
#include "platform/ui/Dialogs.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Forms.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

TEST(Dialogs, MessageBoxesAskTheSeam)
{
    UiTest::TUiApp app;
    // The mtCustom case below expects this title as its caption, while the other message types
    // have a fixed word of their own.
    app.App().SetTitle(QStringLiteral("Velmira"));
    struct TCase {
        uint32_t Flags;
        int32_t Answer;
    };
    // The answers do not simply follow the default button: the last case makes the third button,
    // Cancel, the default and still expects IDYES.
    const std::vector<TCase> cases{{MB_OK | MB_ICONINFORMATION, IDOK},
                                   {MB_OKCANCEL | MB_ICONWARNING, IDCANCEL},
                                   {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
                                   {MB_YESNOCANCEL | MB_ICONERROR | MB_DEFBUTTON3, IDYES}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Flags);
        app.Dialogs().Answer(c.Answer);
        EXPECT_EQ(MessageBox(QStringLiteral("Deseja salvar?"), QStringLiteral("Atenção"), c.Flags), c.Answer);
        // Requests pile up over both loops, so the newest one is at the back.
        const TDialogRequest& asked = app.Dialogs().Requests().back();
        EXPECT_EQ(asked.Kind, dkMessageBox);
        EXPECT_EQ(asked.Text, QStringLiteral("Deseja salvar?"));
        EXPECT_EQ(asked.Caption, QStringLiteral("Atenção"));
        EXPECT_EQ(asked.Flags, c.Flags);
    }

    struct TDlgCase {
        TMsgDlgType Type;
        QString Caption;
    };
    const std::vector<TDlgCase> dlgCases{{mtWarning, QStringLiteral("Aviso")},
                                         {mtError, QStringLiteral("Erro")},
                                         {mtInformation, QStringLiteral("Informação")},
                                         {mtConfirmation, QStringLiteral("Confirmação")},
                                         {mtCustom, QStringLiteral("Velmira")}};
    for (const TDlgCase& c : dlgCases) {
        SCOPED_TRACE(c.Caption.toStdString());
        app.Dialogs().Answer(mrYesToAll);
        EXPECT_EQ(MessageDlg(QStringLiteral("Substituir?"), c.Type, {mbYes, mbNo, mbYesToAll}, 12),
                  mrYesToAll);
        const TDialogRequest& asked = app.Dialogs().Requests().back();
        EXPECT_EQ(asked.Kind, dkMessageDlg);
        EXPECT_EQ(asked.Caption, c.Caption);
        EXPECT_EQ(asked.DlgType, c.Type);
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        EXPECT_EQ(asked.Buttons, (TMsgDlgButtons{mbYes, mbNo, mbYesToAll}));
        EXPECT_EQ(asked.HelpContext, 12);
    }
}

TEST(Dialogs, FileDialogsTakeTheChosenFile)
{
    UiTest::TUiApp app;
    TSaveDialog save(nullptr);
    save.SetTitle(QStringLiteral("Salvar proposta"));
    save.SetFilter(QStringLiteral("Proposta|*.rtn|Todos|*.*"));
    save.SetFilterIndex(1);
    save.SetDefaultExt(QStringLiteral("rtn"));
    save.SetInitialDir(QStringLiteral("/tmp/propostas"));
    save.SetFileName(QStringLiteral("velmira"));
    save.SetOptions({ofOverwritePrompt, ofHideReadOnly, ofPathMustExist});
    struct TCase {
        QString Chosen;
        int32_t FilterIndex;
        QString Expected;
    };
    // The default extension is added only when the file name has none: lote1 becomes lote1.rtn,
    // and "lote2." gains no second dot. lote3.txt keeps its own extension, and the dot in the
    // folder v1.0 does not count as one for lote4.
    const std::vector<TCase> cases{
        {QStringLiteral("/tmp/propostas/lote1"), 1, QStringLiteral("/tmp/propostas/lote1.rtn")},
        {QStringLiteral("/tmp/propostas/lote2."), 2, QStringLiteral("/tmp/propostas/lote2.rtn")},
        {QStringLiteral("/tmp/propostas/lote3.txt"), 2, QStringLiteral("/tmp/propostas/lote3.txt")},
        {QStringLiteral("/tmp/v1.0/lote4"), 1, QStringLiteral("/tmp/v1.0/lote4.rtn")}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Chosen.toStdString());
        app.Dialogs().AnswerFile(c.Chosen, c.FilterIndex);
        EXPECT_TRUE(save.Execute());
        EXPECT_EQ(save.GetFileName(), c.Expected);
        EXPECT_EQ(save.GetFilterIndex(), c.FilterIndex);
    }
    // Only the first request still shows the name set above, since every Execute leaves the chosen
    // file and filter index in the dialog.
    const TDialogRequest& asked = app.Dialogs().Requests().front();
    EXPECT_EQ(asked.Kind, dkSaveFile);
    EXPECT_EQ(asked.Caption, QStringLiteral("Salvar proposta"));
    EXPECT_EQ(asked.Filter, QStringLiteral("Proposta|*.rtn|Todos|*.*"));
    EXPECT_EQ(asked.FileName, QStringLiteral("velmira"));
    EXPECT_EQ(asked.InitialDir, QStringLiteral("/tmp/propostas"));
    EXPECT_EQ(asked.DefaultExt, QStringLiteral("rtn"));
    EXPECT_EQ(asked.Options, (TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofPathMustExist}));

    // Cancelled, nothing changes.
    TOpenDialog open(nullptr);
    open.SetFileName(QStringLiteral("antigo.rtn"));
    open.SetOptions({ofFileMustExist});
    app.Dialogs().AnswerCancel();
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(open.GetFileName(), QStringLiteral("antigo.rtn"));
    // A cancelled dialog is recorded as a request too.
    EXPECT_EQ(app.Dialogs().Requests().back().Kind, dkOpenFile);
}

TEST(Dialogs, PrintDialogGoesThroughTheSeamToo)
{
    UiTest::TUiApp app;
    // Only its address matters, to show that the request carries the same object.
    TObject subject;
    app.Dialogs().Answer(mrOk);
    EXPECT_TRUE(ExecutePrintDialog(&subject));
    EXPECT_EQ(app.Dialogs().Requests().back().Kind, dkPrint);
    EXPECT_EQ(app.Dialogs().Requests().back().Subject, &subject);
    app.Dialogs().Answer(mrCancel);
    EXPECT_FALSE(ExecutePrintDialog(&subject));
}

TEST(Dialogs, RealDialogsRefuseTheOffscreenScreen)
{
    UiTest::TUiApp app;
    // Without a scripted answer the real dialogs would wait for nobody.
    const TDialogAnswerer script = TDialogSeam::SetAnswerer(nullptr);
    EXPECT_THROW(MessageBox(QStringLiteral("?"), QString(), MB_OK), EInvalidOperation);
    // SetAnswerer returned the previous answerer, which goes back here. EXPECT_THROW does not
    // leave the test when it fails, so this line is reached either way.
    TDialogSeam::SetAnswerer(script);
}

// A dialog asked while a form runs modally (the preview asking where to save
// its PDF) belongs to that form, so the main window cannot come between
// them; a second modal form on top takes it over.
TEST(Dialogs, ADialogBelongsToTheModalFormOnTop)
{
    UiTest::TUiApp app;
    TForm* main = app.App().CreateForm<TForm>();
    UiTest::ShowForm(main);
    TForm* preview = app.App().CreateForm<TForm>();
    TForm* question = app.App().CreateForm<TForm>();
    // Starting from null makes the comparisons at the end fail if a callback never runs.
    QWidget* inPreview = nullptr;
    QWidget* inQuestion = nullptr;
    // Both callbacks must be registered before the matching ShowModal, which blocks until a modal
    // result is set. The preview's callback notes its parent, opens the question and waits there;
    // the inner callback closes the question, and only then does the preview get its own result.
    UiTest::RunWhenModal(preview, [&] {
        inPreview = DialogParent();
        UiTest::RunWhenModal(question, [&] {
            inQuestion = DialogParent();
            question->SetModalResult(mrOk);
        });
        question->ShowModal();
        preview->SetModalResult(mrOk);
    });
    preview->ShowModal();
    EXPECT_EQ(inPreview, preview->Widget());
    EXPECT_EQ(inQuestion, question->Widget());
    // With both forms closed, the preview must no longer be handed out as parent; which widget
    // replaces it is left open.
    EXPECT_NE(DialogParent(), preview->Widget());
}
