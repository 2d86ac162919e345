// The compose window and the login dialog, driven through the UI harness:
// the rows and how they make room for each other, what the boxes read from
// and write to the settings, the checks before sending, the login test
// against a local mail server and the e-mailer's road through the window.

#include "MailSinkSupport.h"
#include "MailTestSupport.h"

#include "platform/core/TypInfo.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "report/export/ppEmail.h"
#include "report/export/ppEmailDialog.h"
#include "report/export/ppEmailDialogMenus.h"
#include "report/export/ppEmailLoginDialog.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppSMTPCustom.h"
#include "report/foundation/ppUnits.h"
#include "tests/support/FakeComposer.h"
#include "tests/support/PublishedTable.h"
#include "tests/support/ui/UiHarness.h"

#include <QTimer>

#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A device that calls itself the screen, as the preview's does.
class TScreenLikeDevice : public TppDevice {
    // Supplies the ClassInfo() that the first test passes to RegisterDeviceClass and
    // UnregisterDeviceClass. The matching VELMIRA_CLASS_INFO stands outside the unnamed namespace.
    VELMIRA_CLASS(TScreenLikeDevice, TppDevice)

public:
    using TppDevice::TppDevice;
};

} // namespace

VELMIRA_CLASS_INFO(TScreenLikeDevice, table) { Q_UNUSED(table); }

namespace {

// The compose window's texts in another language.
class TEnglishTexts : public TppResourceManager {
    VELMIRA_CLASS(TEnglishTexts, TppResourceManager)

public:
    // The keys are offsets from 43000: an ident of 44092 gives 1092 and so "Send". An ident that
    // is not in the map falls back to the base class, which is why the Options menu keeps "Opções"
    // in the language test.
    QString LoadStr(int32_t aIdent) const override
    {
        static const std::map<int32_t, const char*> texts{
            {1074, "File"},  {1077, "File name"},   {1081, "To"},   {1082, "From"},
            {1089, "Delete file"}, {1090, "Connection"}, {1092, "Send"}};
        const auto text = texts.find(aIdent - 43000);
        return text == texts.end() ? TppResourceManager::LoadStr(aIdent) : QString::fromLatin1(text->second);
    }
};

} // namespace

VELMIRA_CLASS_INFO(TEnglishTexts, table) { Q_UNUSED(table); }

namespace {

using TRow = TppEmailDialog::TRow;

// Copies the list into a QStringList, so that a test can compare all the lines, and their order,
// in one EXPECT_EQ.
QStringList Lines(const TStringList& aList)
{
    QStringList lines;
    for (int32_t i = 0; i < aList.GetCount(); ++i)
        lines << aList[i];
    return lines;
}

// The top of each row's box, and of the body, as a list.
std::vector<int32_t> Tops(const TppEmailDialog& aDialog)
{
    // The index of an entry is the row's TRow value, and the body comes last at index erCount.
    // Hidden rows are listed too, because their boxes hold a position even while they don't show.
    std::vector<int32_t> tops;
    for (int32_t row = 0; row < TppEmailDialog::erCount; ++row)
        tops.push_back(aDialog.GetRowBox(TRow(row))->GetTop());
    tops.push_back(aDialog.GetBody()->GetTop());
    return tops;
}

// The first top-level window of the class that shows now.
template <class T> T* ShownForm()
{
    // A form that exists but is not visible is passed over, so a window still being built is not
    // taken for an open one. Null means that none shows yet, and WhenModal keeps asking until that
    // changes.
    for (TWinControl* window : UiTest::TopLevelWindows())
        if (auto* form = dynamic_cast<T*>(window); form && form->GetVisible())
            return form;
    return nullptr;
}

// Once a form of the class runs modal (opened by the code under test), the
// action runs on it.
template <class T> void WhenModal(std::function<void(T*)> aAction)
{
    // The zero timer fires once the event loop runs, so WhenModal returns at once and has to be
    // called before the click or SendMail that opens the window. The action is captured by copy
    // because this function has returned by the time the timer fires.
    QTimer::singleShot(0, [aAction] {
        T* form = nullptr;
        // If the wait runs out, the test is marked as failed and the action is skipped, as there
        // is no form to run it on.
        if (!UiTest::WaitUntil([&form] { return (form = ShownForm<T>()) != nullptr; })) {
            ADD_FAILURE() << "the window never showed";
            return;
        }
        // Both captures are copies: the action may run after this lambda has returned, when a
        // reference to the local form pointer would dangle.
        UiTest::RunWhenModal(form, [aAction, form] { aAction(form); });
    });
}

// Replaces the box's text as a user does: a click into it, everything
// selected, the new text typed.
void Retype(TEdit* aEdit, const QString& aText)
{
    // The click gives the box the focus, which the keys that follow depend on. The box must
    // therefore be showing: a test that wants to type into a hidden row has to toggle the row
    // first.
    UiTest::Click(aEdit);
    UiTest::Key(Qt::Key_A, Qt::ControlModifier);
    UiTest::Key(Qt::Key_Delete);
    UiTest::TypeText(aText);
}

// A real click on the toolbar's send button where the toolbar shows it.
void ClickSend(TppEmailDialog* aDialog)
{
    TppEmailToolbar* toolbar = aDialog->GetToolbar();
    // Positions are brought up to date before Find, so the bounds read below are those of the
    // current layout and the click lands on the button.
    toolbar->GetView()->ValidatePositions();
    const TRect bounds = toolbar->GetView()->Find(toolbar->GetSend())->GetBoundsRect();
    const TPoint middle((bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2);
    UiTest::MouseMove(toolbar, middle);
    // The press enters the toolbar's own loop, which the release ends.
    UiTest::TLoopScript script({[&] { UiTest::MouseUp(toolbar, middle); }});
    // The script with the release has to exist before the press, because the press does not come
    // back until the toolbar's loop has ended.
    UiTest::MouseDown(toolbar, middle);
    // Handles what the click left in the queue, so a caller can read the modal result or the
    // dialog requests right after this returns.
    UiTest::ProcessEvents();
}

// The shared starting point of most tests: two recipients, one carbon copy, a body and a signature
// of two lines each, and no login asked for. Several tests compare against these exact texts, so a
// change here has to be carried over to them.
void FillSettings(TppEmailSettings& aSettings)
{
    aSettings.GetRecipients()->SetText(QStringLiteral("compras@prefeitura.example\nlicita@prefeitura.example"));
    aSettings.GetCarbonCopy()->SetText(QStringLiteral("gerente@fornecedora.example"));
    aSettings.SetSubject(QStringLiteral("Proposta nº 42"));
    aSettings.SetFromAddress(QStringLiteral("vendas@fornecedora.example"));
    aSettings.GetBody()->SetText(QStringLiteral("Prezados,\nsegue a proposta."));
    aSettings.GetSignature()->SetText(QStringLiteral("--\nFornecedora São João"));
    aSettings.SetFileName(QStringLiteral("Proposta 42"));
    aSettings.SetReportFormat(QStringLiteral("TextFile"));
    aSettings.SetDeleteFile(false);
}

// Each test gets a fresh fixture, and with it its own Ui with its own queue of dialog answers and
// list of requests, so request counts start from zero.
class ppEmailDialogTest : public testing::Test {
protected:
    // Registers the compose window before every test. The first test creates it through
    // ppCreateRegisteredForm and the last but one through the e-mailer, and neither names the
    // concrete class when doing so.
    void SetUp() override { ppRegisterEmailDialog(); }

    // Shows the window without a modal loop, so the test goes on while it is open. The settings
    // are handed over before it shows; without any, the window works on its own. The application
    // is made the owner, and the tests do not delete the result.
    TppEmailDialog* Open(TppEmailSettings* aSettings = nullptr)
    {
        auto* dialog = new TppEmailDialog(&Ui.App());
        if (aSettings)
            dialog->SetEmailSettings(aSettings);
        UiTest::ShowForm(dialog);
        return dialog;
    }

    UiTest::TUiApp Ui;
};

} // namespace

TEST_F(ppEmailDialogTest, OpensWithTheLayoutsRowsAndOffersOnlyFileFormats)
{
    // The device is registered just while the window is made, which is when the list of file types
    // is filled. Taking it out again directly afterwards keeps it away from the tests that follow.
    RegisterDeviceClass(TScreenLikeDevice::ClassInfo(), [] { return QStringLiteral("Screen"); });
    // Made without an owner, so the unique_ptr is what frees the window at the end of the test.
    std::unique_ptr<TppCustomEmailDialog> made(dynamic_cast<TppCustomEmailDialog*>(
        ppCreateRegisteredForm(TppCustomEmailDialog::ClassInfo(), nullptr, "test")));
    UnregisterDeviceClass(TScreenLikeDevice::ClassInfo());
    auto* dialog = dynamic_cast<TppEmailDialog*>(made.get());
    ASSERT_NE(dialog, nullptr) << "the compose window is the registered e-mail dialog";
    EXPECT_EQ(dialog->GetCaption(), QStringLiteral("Folioforge Email"));
    EXPECT_EQ(dialog->GetClientWidth(), 950);
    EXPECT_EQ(dialog->GetClientHeight(), 650);

    struct TCase {
        TRow Row;
        int32_t Top;
        bool Shown;
    };
    // Each shown row takes 25: To at 55, CC at 80, Subject at 105, and whatever follows at 130. A
    // hidden row takes no room and waits where it would appear, so From shares 55 with To, and BCC
    // shares 105 with Subject.
    for (const TCase& c : {TCase{TppEmailDialog::erFrom, 55, false}, {TppEmailDialog::erTo, 55, true},
                           {TppEmailDialog::erCC, 80, true}, {TppEmailDialog::erBCC, 105, false},
                           {TppEmailDialog::erSubject, 105, true}, {TppEmailDialog::erAttach, 130, false},
                           {TppEmailDialog::erReplyTo, 130, false}, {TppEmailDialog::erReport, 130, false},
                           {TppEmailDialog::erAdvanced, 130, false}}) {
        SCOPED_TRACE(c.Row);
        EXPECT_EQ(dialog->GetRowBox(c.Row)->GetTop(), c.Top);
        EXPECT_EQ(dialog->GetRowBox(c.Row)->GetVisible(), c.Shown);
        EXPECT_EQ(dialog->GetRowShown(c.Row), c.Shown);
    }
    // In the client area of 950 by 650 this leaves 25 free at the left and right and 45 below. The
    // body starts 15 under the 130 where the next row would go.
    EXPECT_EQ(dialog->GetBody()->GetBoundsRect(), TRect(25, 145, 925, 605));

    const QStringList types = Lines(*dialog->GetFileTypeComboBox()->GetItems());
    EXPECT_TRUE(types.contains(QStringLiteral("TextFile")));
    EXPECT_TRUE(types.contains(QStringLiteral("ArchiveFile")));
    // Compared without regard to case, so the screen device can't slip through under another
    // spelling of its name.
    EXPECT_FALSE(types.contains(QStringLiteral("Screen"), Qt::CaseInsensitive));
    EXPECT_FALSE(types.contains(QStringLiteral("Printer"), Qt::CaseInsensitive));

    // Every caption shows whole, the boxes starting after the widest.
    for (TSpeedButton* caption : {dialog->GetAttachButton(), dialog->GetReportButton()})
        EXPECT_GE(caption->GetWidth(), ppGetTextWidth(*caption->GetFont(), caption->GetCaption()));
    // The left edge depends on the width of the captions in the font at hand, so it is checked
    // against lower bounds: 85, and the right end of the report button. The right edge doesn't
    // vary and is checked exactly.
    const int32_t boxLeft = dialog->GetToEditBox()->GetLeft();
    EXPECT_GE(boxLeft, 85);
    EXPECT_GE(boxLeft, dialog->GetReportButton()->GetLeft() + dialog->GetReportButton()->GetWidth());
    for (int32_t row = 0; row < TppEmailDialog::erCount; ++row) {
        EXPECT_EQ(dialog->GetRowBox(TRow(row))->GetLeft(), boxLeft);
        // The advanced row has to line up with the other boxes at the left, but is not held to the
        // right edge at 925.
        if (row != TppEmailDialog::erAdvanced) {
            EXPECT_EQ(dialog->GetRowBox(TRow(row))->GetLeft() + dialog->GetRowBox(TRow(row))->GetWidth(), 925);
        }
    }
    EXPECT_GE(dialog->GetDeleteFileCheckBox()->GetWidth(),
              ppGetTextWidth(*dialog->GetDeleteFileCheckBox()->GetFont(), QStringLiteral("Apagar arquivo")));

    // The menus carry the language's texts.
    TppEmailMenu* menu = dialog->GetMenu();
    EXPECT_EQ(menu->GetFileMenu()->GetCaption(), QStringLiteral("Arquivo"));
    EXPECT_EQ(menu->GetOptionsMenu()->GetReport()->GetAdvanced()->GetCaption(), QStringLiteral("Avançado"));
    EXPECT_EQ(menu->GetConnectionMenu()->GetCaption(), QStringLiteral("Conexão"));
    EXPECT_FALSE(menu->GetConnectionMenu()->GetVisible()) << "no login is asked for";
    EXPECT_EQ(dialog->GetToolbar()->GetSend()->GetCaption(), QStringLiteral("Enviar"));
}

// A change of language gives every menu, the toolbar and the captions
// their texts again.
TEST_F(ppEmailDialogTest, ALanguageChangeRereadsEveryText)
{
    // Opened before the other resource manager is registered, so the window starts with the
    // default texts and the English ones can come only from reading them again.
    TppEmailDialog* dialog = Open();
    TppResourceManager::RegisterResourceManagerClass(TEnglishTexts::ClassInfo());
    // The registration belongs to the class and not to this test, so it would carry over to later
    // ones. A destructor puts the default back on every way out, an early return included.
    struct TRestore {
        ~TRestore() { TppResourceManager::RegisterResourceManagerClass(TppResourceManager::ClassInfo()); }
    } restore;
    dialog->SetLanguageIndex(1);
    TppEmailMenu* menu = dialog->GetMenu();
    EXPECT_EQ(menu->GetFileMenu()->GetCaption(), QStringLiteral("File"));
    EXPECT_EQ(menu->GetOptionsMenu()->GetReport()->GetFileName()->GetCaption(), QStringLiteral("File name"));
    EXPECT_EQ(menu->GetOptionsMenu()->GetFrom()->GetCaption(), QStringLiteral("From"));
    EXPECT_EQ(menu->GetConnectionMenu()->GetCaption(), QStringLiteral("Connection"));
    EXPECT_EQ(dialog->GetToolbar()->GetSend()->GetCaption(), QStringLiteral("Send"));
    EXPECT_EQ(dialog->GetDeleteFileCheckBox()->GetCaption(), QStringLiteral("Delete file"));
    EXPECT_EQ(menu->GetOptionsMenu()->GetCaption(), QStringLiteral("Opções")) << "an untranslated text stays";
}

// Each toggle shows its row, moves every row below it and the body down by
// its box's height + 6 and takes that from the body; again, all goes back.
TEST_F(ppEmailDialogTest, ShowingARowMakesRoomBelowIt)
{
    TppEmailSettings settings;
    FillSettings(settings);
    TppEmailDialog* dialog = Open(&settings);
    TppEmailOptionsMenu* options = dialog->GetMenu()->GetOptionsMenu();
    struct TCase {
        TRow Row;
        TppWKVItem* Item;
        int32_t Shift;
    };
    // The shifts are the box's height plus 6: 25 for a box 19 high, 48 for the advanced panel of
    // 42.
    for (const TCase& c : {TCase{TppEmailDialog::erFrom, options->GetFrom(), 25},
                           {TppEmailDialog::erBCC, options->GetBCC(), 25},
                           {TppEmailDialog::erAttach, options->GetAttach(), 25},
                           {TppEmailDialog::erReplyTo, options->GetReplyTo(), 25},
                           {TppEmailDialog::erReport, options->GetReport()->GetFileName(), 25},
                           {TppEmailDialog::erAdvanced, options->GetReport()->GetAdvanced(), 48}}) {
        SCOPED_TRACE(c.Row);
        // Taken anew for each case. The second click has restored the layout by then, so no case
        // depends on the one before it.
        const std::vector<int32_t> before = Tops(*dialog);
        const int32_t bodyHeight = dialog->GetBody()->GetHeight();
        c.Item->Click();
        EXPECT_TRUE(dialog->GetRowBox(c.Row)->GetVisible());
        EXPECT_TRUE(c.Item->GetChecked());
        const std::vector<int32_t> after = Tops(*dialog);
        // The toggled row stays where it is, as it was already waiting there. With BCC shown, To
        // and CC keep their tops, Subject goes from 105 to 130 and the body from 145 to 170. The
        // body is the last entry, so it counts as lying below every row.
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i] - before[i], i > size_t(c.Row) ? c.Shift : 0) << "row " << i;
        // The height gives up exactly what the top gained, so the bottom edge of the body stays at
        // 605.
        EXPECT_EQ(dialog->GetBody()->GetHeight(), bodyHeight - c.Shift);
        c.Item->Click();
        EXPECT_FALSE(dialog->GetRowBox(c.Row)->GetVisible());
        EXPECT_FALSE(c.Item->GetChecked());
        EXPECT_EQ(Tops(*dialog), before);
        EXPECT_EQ(dialog->GetBody()->GetHeight(), bodyHeight);
    }
    UiTest::SaveScreenshot(dialog, QStringLiteral("emaildialog"));
    // One click each this time, so all six stay shown together and their shifts add up.
    for (TppWKVItem* item : {options->GetFrom(), options->GetBCC(), options->GetAttach(), options->GetReplyTo(),
                             options->GetReport()->GetFileName(), options->GetReport()->GetAdvanced()})
        item->Click();
    // Every row shown: five rows of 25 above the panel, the panel's 48 above the body.
    EXPECT_EQ(dialog->GetRowBox(TppEmailDialog::erAdvanced)->GetTop(), 130 + 5 * 25);
    // The top comes to 145 + 125 + 48 = 318, which leaves the body a height of 287 above the
    // unchanged bottom at 605.
    EXPECT_EQ(dialog->GetBody()->GetBoundsRect(), TRect(25, 145 + 5 * 25 + 48, 925, 605));
    // Strictly increasing tops are possible just now: while rows are hidden, neighbours share a
    // top.
    for (int32_t row = 0; row + 1 < TppEmailDialog::erCount; ++row)
        EXPECT_LT(dialog->GetRowBox(TRow(row))->GetTop(), dialog->GetRowBox(TRow(row + 1))->GetTop());
    UiTest::ProcessEvents();
    UiTest::SaveScreenshot(dialog, QStringLiteral("emaildialog-allrows"));
}

// The boxes show the settings, the signature under the body; what is typed
// goes back, a To box of two addresses giving two recipients.
TEST_F(ppEmailDialogTest, TheBoxesShowTheSettingsAndGiveBackWhatIsTyped)
{
    TppEmailSettings settings;
    FillSettings(settings);
    // Starts switched off, so that the single click on Preview further down has to switch it on.
    settings.SetPreviewInEmailClient(false);
    TppEmailDialog* dialog = Open(&settings);
    EXPECT_EQ(dialog->GetToEditBox()->GetText(),
              QStringLiteral("compras@prefeitura.example,licita@prefeitura.example"));
    EXPECT_EQ(dialog->GetSubjectEditBox()->GetText(), QStringLiteral("Proposta nº 42"));
    EXPECT_EQ(dialog->GetReportEditBox()->GetText(), QStringLiteral("Proposta 42"));
    EXPECT_EQ(dialog->GetFileTypeComboBox()->GetText(), QStringLiteral("TextFile"));
    EXPECT_FALSE(dialog->GetDeleteFileCheckBox()->GetChecked());
    EXPECT_EQ(Lines(*dialog->GetBody()->GetLines()),
              (QStringList{"Prezados,", "segue a proposta.", "--", "Fornecedora São João"}))
        << "the signature goes under the body, which stays";
    TppEmailMenu* menu = dialog->GetMenu();
    EXPECT_FALSE(menu->GetOptionsMenu()->GetPreview()->GetChecked());
    EXPECT_FALSE(menu->GetConnectionMenu()->GetVisible()) << "the sender asks no login";

    // The blank after the comma is deliberate: the second recipient must come back without it.
    Retype(dialog->GetToEditBox(), QStringLiteral("a@prefeitura.example, b@prefeitura.example"));
    Retype(dialog->GetSubjectEditBox(), QStringLiteral("Cotação revista"));
    menu->GetOptionsMenu()->GetPreview()->Click();
    // Writes the boxes into the window's own settings, the object GetEmailSettings returns. The
    // local settings were copied on the way in, so the results have to be read from the window.
    dialog->DialogToSettings();
    TppEmailSettings* result = dialog->GetEmailSettings();
    EXPECT_EQ(Lines(*result->GetRecipients()), (QStringList{"a@prefeitura.example", "b@prefeitura.example"}));
    EXPECT_EQ(result->GetSubject(), QStringLiteral("Cotação revista"));
    EXPECT_TRUE(result->GetPreviewInEmailClient());
    EXPECT_TRUE(menu->GetOptionsMenu()->GetPreview()->GetChecked());
    // The signature comes back as part of the body, since the body box held both. Whoever sends
    // these settings must not add it a second time.
    EXPECT_EQ(Lines(*result->GetBody()), (QStringList{"Prezados,", "segue a proposta.", "--", "Fornecedora São João"}));

    // New empties every box and forgets the server's login.
    settings.SetLoginRequired(true);
    settings.SetHostAddress(QStringLiteral("smtp.example"));
    settings.SetPassword(QStringLiteral("segredo"));
    // The window holds a copy, so the login data set just above reaches it only by handing the
    // settings over again.
    dialog->SetEmailSettings(&settings);
    EXPECT_TRUE(menu->GetConnectionMenu()->GetVisible());
    menu->GetFileMenu()->GetNew()->Click();
    for (TEdit* edit : {dialog->GetToEditBox(), dialog->GetCCEditBox(), dialog->GetSubjectEditBox(),
                        dialog->GetFromEditBox(), dialog->GetReportEditBox()})
        EXPECT_TRUE(edit->GetText().isEmpty());
    EXPECT_TRUE(dialog->GetBody()->GetText().isEmpty());
    EXPECT_TRUE(dialog->GetEmailSettings()->GetHostAddress().isEmpty());
    EXPECT_TRUE(dialog->GetEmailSettings()->GetPassword().isEmpty());
}

// Send keeps the window open while recipients or the file name are
// missing, telling why; with both it closes with OK. The file buttons fill
// their boxes.
TEST_F(ppEmailDialogTest, SendClosesOnlyWithRecipientsAndAFileName)
{
    TppEmailSettings settings;
    FillSettings(settings);
    // FillSettings supplies two recipients; without them the first press of Send must be refused.
    settings.GetRecipients()->Clear();
    // Made here and not through Open, because ShowModal further down has to be the call that shows
    // it.
    auto* dialog = new TppEmailDialog(&Ui.App());
    dialog->SetEmailSettings(&settings);
    // The answers are queued in the order the window will ask for them: two message boxes, two
    // file choices for attachments, one file name to save to. Moving a step in the script below
    // means moving its answer here.
    Ui.Dialogs().Answer(IDOK);
    Ui.Dialogs().Answer(IDOK);
    Ui.Dialogs().AnswerFile(QStringLiteral("/tmp/planilha.xlsx"));
    Ui.Dialogs().AnswerFiles({QStringLiteral("/tmp/edital anexo.pdf"), QStringLiteral("/tmp/atestado.pdf")});
    Ui.Dialogs().AnswerFile(QStringLiteral("/tmp/proposta-final"));
    std::vector<TModalResult> whileOpen;
    // Set up before ShowModal, which does not return until the window closes; the whole script
    // runs inside that call.
    UiTest::RunWhenModal(dialog, [&] {
        ClickSend(dialog);
        // The result is noted while the window is still open. mrNone after a press of Send shows
        // that the press was refused.
        whileOpen.push_back(dialog->GetModalResult());
        Retype(dialog->GetToEditBox(), QStringLiteral("compras@prefeitura.example"));
        // Cleared directly, as the report row is still hidden and can't be clicked. The check
        // before sending covers the box all the same.
        dialog->GetReportEditBox()->Clear();
        ClickSend(dialog);
        whileOpen.push_back(dialog->GetModalResult());
        TppEmailOptionsMenu* options = dialog->GetMenu()->GetOptionsMenu();
        // The row has to be shown first, or the real clicks below would have no button to land on.
        options->GetAttach()->Click();
        UiTest::Click(dialog->GetAttachButton());
        UiTest::Click(dialog->GetAttachButton());
        options->GetReport()->GetFileName()->Click();
        UiTest::Click(dialog->GetReportButton());
        ClickSend(dialog);
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(whileOpen, (std::vector<TModalResult>{mrNone, mrNone}));
    const auto& requests = Ui.Dialogs().Requests();
    // Two refusals, two attachment choices and one file name. The third press of Send adds no
    // request, as nothing is missing any more.
    ASSERT_EQ(requests.size(), 5u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(requests[i].Kind, dkMessageBox);
        EXPECT_EQ(requests[i].Caption, QStringLiteral("Email Error"));
        // The mask leaves the button type and drops other bits, such as the icon, which this test
        // leaves open.
        EXPECT_EQ(requests[i].Flags & MB_TYPEMASK, MB_OK);
    }
    EXPECT_EQ(requests[0].Text, QStringLiteral("At least one recipient required."));
    EXPECT_EQ(requests[1].Text, QStringLiteral("Please choose a file name."));
    EXPECT_EQ(requests[2].Kind, dkOpenFile);
    EXPECT_EQ(requests[2].Caption, QStringLiteral("Insert Attachment"));
    EXPECT_TRUE(requests[2].Options.Contains(ofAllowMultiSelect));
    EXPECT_EQ(requests[4].Kind, dkSaveFile);
    EXPECT_EQ(requests[4].Caption, QStringLiteral("File Name"));
    EXPECT_TRUE(requests[4].Options.Contains(ofOverwritePrompt));
    TppEmailSettings* result = dialog->GetEmailSettings();
    EXPECT_EQ(Lines(*result->GetRecipients()), QStringList{"compras@prefeitura.example"});
    // The second choice adds to the first and does not replace it. One path has a blank in it, so
    // a blank must not split a file name in two.
    EXPECT_EQ(Lines(*result->GetAttachments()),
              (QStringList{"/tmp/planilha.xlsx", "/tmp/edital anexo.pdf", "/tmp/atestado.pdf"}));
    EXPECT_EQ(result->GetFileName(), QStringLiteral("/tmp/proposta-final"));
}

// Login from the Connection menu shows the settings' server data and, on
// OK, writes back what was typed; Cancel keeps them.
TEST_F(ppEmailDialogTest, TheLoginDialogEditsTheServerData)
{
    TppEmailSettings settings;
    FillSettings(settings);
    settings.SetLoginRequired(true);
    settings.SetHostAddress(QStringLiteral("smtp.prefeitura.example"));
    settings.SetUserName(QStringLiteral("fornecedor"));
    TppEmailDialog* dialog = Open(&settings);
    // Read while the login window is open and checked after the click has returned, when that
    // window is closed.
    QString shownHost;
    WhenModal<TppEmailLoginDialog>([&](TppEmailLoginDialog* login) {
        shownHost = login->GetHostAddressEdit()->GetText();
        Retype(login->GetUserNameEdit(), QStringLiteral("vendas"));
        Retype(login->GetPasswordEdit(), QStringLiteral("nova senha"));
        UiTest::Click(login->GetOKButton());
    });
    // The click returns once the login window has closed, so the references captured by the lambda
    // above are still valid when it runs.
    dialog->GetMenu()->GetConnectionMenu()->GetLogin()->Click();
    EXPECT_EQ(shownHost, QStringLiteral("smtp.prefeitura.example"));
    TppEmailSettings* result = dialog->GetEmailSettings();
    // The host was shown but not retyped, and OK must write it back unchanged.
    EXPECT_EQ(result->GetHostAddress(), QStringLiteral("smtp.prefeitura.example"));
    EXPECT_EQ(result->GetUserName(), QStringLiteral("vendas"));
    EXPECT_EQ(result->GetPassword(), QStringLiteral("nova senha"));

    WhenModal<TppEmailLoginDialog>([](TppEmailLoginDialog* login) {
        Retype(login->GetHostAddressEdit(), QStringLiteral("outro.example"));
        UiTest::Click(login->GetCancelButton());
    });
    dialog->GetMenu()->GetConnectionMenu()->GetLogin()->Click();
    // The same settings object as in the first round: the other host was typed, but Cancel must
    // drop it.
    EXPECT_EQ(result->GetHostAddress(), QStringLiteral("smtp.prefeitura.example"));
}

// Test logs in with what the boxes hold, on the settings' port, and says
// how it went.
TEST_F(ppEmailDialogTest, TheLoginTestReachesTheServer)
{
    TMailSink sink;
    if (!sink.Ready())
        GTEST_SKIP() << "no SMTP server (python3-aiosmtpd missing)";
    const TSMTPClientRegistered client;
    TppEmailLoginDialog login(&Ui.App());
    login.SetPort(sink.Port);
    login.SetHostAddress(sink.Host);
    UiTest::ShowForm(&login);
    Retype(login.GetUserNameEdit(), QStringLiteral("fornecedor"));
    Retype(login.GetPasswordEdit(), QStringLiteral("segredo"));
    EXPECT_EQ(login.GetPasswordEdit()->GetPasswordChar(), u'*');
    UiTest::SaveScreenshot(&login, QStringLiteral("emaillogin"));
    // Queued before the click, because the message box with the outcome is answered from inside
    // it.
    Ui.Dialogs().Answer(IDOK);
    UiTest::Click(login.GetTestButton());
    // The wrong password is tried only when the sink is not marked Outside. The number of requests
    // expected below is therefore one or two.
    if (!sink.Outside) {
        Retype(login.GetPasswordEdit(), QStringLiteral("errada"));
        Ui.Dialogs().Answer(IDOK);
        UiTest::Click(login.GetTestButton());
    }
    const auto& requests = Ui.Dialogs().Requests();
    ASSERT_EQ(requests.size(), sink.Outside ? 1u : 2u);
    EXPECT_EQ(requests[0].Text, QStringLiteral("Test Successful"));
    if (!sink.Outside) {
        EXPECT_EQ(requests[1].Text, QStringLiteral("Login Failure"));
    }
    EXPECT_TRUE(login.GetHostAddress() == sink.Host) << "Test changes no property";
}

// The e-mailer's road through the window: the report's settings in the
// boxes, the signature once under the body, what the user typed sent.
TEST_F(ppEmailDialogTest, TheEmailerSendsWhatTheWindowSays)
{
    TFakeComposer composer(TestOutput::FilePath(QStringLiteral("email-dialog-composer")));
    TMailedReport report(QStringLiteral("Proposta 9"), 1);
    FillSettings(*report.GetEmailSettings());
    // Makes SendMail open the compose window; without it the action waiting below would find no
    // window and the test would fail.
    report.GetEmailSettings()->SetShowEmailDialog(true);
    QStringList shownBody;
    // Has to be set up before SendMail, which stays inside the modal window until Send closes it.
    WhenModal<TppEmailDialog>([&](TppEmailDialog* dialog) {
        shownBody = Lines(*dialog->GetBody()->GetLines());
        Retype(dialog->GetSubjectEditBox(), QStringLiteral("Enviada pela janela"));
        ClickSend(dialog);
    });
    report.SendMail();
    EXPECT_EQ(shownBody, (QStringList{"Prezados,", "segue a proposta.", "--", "Fornecedora São João"}));
    ASSERT_EQ(composer.Calls(), 1);
    const QStringList arguments = composer.Arguments();
    EXPECT_TRUE(arguments.contains(QStringLiteral("Enviada pela janela")));
    // contains() compares whole arguments, so the text must match to the last character: every
    // line ends in a carriage return and line feed, the last one included, and a second copy of
    // the signature would fail the test.
    EXPECT_TRUE(arguments.contains(QStringLiteral("Prezados,\r\nsegue a proposta.\r\n--\r\nFornecedora São João\r\n")))
        << arguments.join(u'|').toStdString();
}

namespace {

// Publishes the handler the menus' OnItemClick is bound to by name.
class TMenuHandlers : public TComponent {
    VELMIRA_CLASS(TMenuHandlers, TComponent)

public:
    using TComponent::TComponent;
    // Records who was clicked, and in what order. The pointers are borrowed from the menus, so
    // they are good for comparing while the window lives.
    void ItemClicked(TObject* Sender) { Senders.push_back(Sender); }
    std::vector<TObject*> Senders;
};

} // namespace

VELMIRA_CLASS_INFO(TMenuHandlers, table)
{
    // Publishes the method under its name, which is what lets MethodAddress find it when the test
    // binds the handler.
    table.Method("ItemClicked", &TMenuHandlers::ItemClicked);
}

// The window's settings are published: a definition's values read back,
// and settings given by name are copied into the window's own and shown.
// The File, Options and Connection menus publish OnItemClick, which a
// handler bound by name hears before the window acts on the item.
TEST_F(ppEmailDialogTest, TheSettingsAndTheMenusClicksAreReachedByName)
{
    for (TClass dialogClass : {TppCustomEmailDialog::ClassInfo(), TppEmailDialog::ClassInfo()})
        PublishedTable::ExpectNames(dialogClass, {"EmailSettings"});
    for (TClass menuClass : {TppEmailFileMenu::ClassInfo(), TppEmailOptionsMenu::ClassInfo(),
                             TppEmailConnectionMenu::ClassInfo()})
        PublishedTable::ExpectNames(menuClass, {"OnItemClick"});
    TppEmailDialog* dialog = Open();
    PublishedTable::ExpectReadBack(
        dialog, {"ppEmailDialog1: TppEmailDialog"},
        {{"EmailSettings.Subject", "'Proposta 42'"}, {"EmailSettings.DeleteFile", "False"}});
    TppEmailSettings settings;
    FillSettings(settings);
    TObject* own = GetObjectProp(dialog, "EmailSettings");
    SetObjectProp(dialog, "EmailSettings", &settings);
    // The pointer is the same after the assignment: the setter copies the values into the window's
    // own object and does not take over the one it is given.
    EXPECT_EQ(GetObjectProp(dialog, "EmailSettings"), own);
    EXPECT_EQ(dialog->GetSubjectEditBox()->GetText(), QStringLiteral("Proposta nº 42"));

    TMenuHandlers handlers(nullptr);
    TppEmailMenu* menu = dialog->GetMenu();
    TppWKVItem* newItem = menu->GetFileMenu()->GetNew();
    TppWKVItem* preview = menu->GetOptionsMenu()->GetPreview();
    const struct {
        TppEmailSubMenu* Menu;
        TppWKVItem* Item;
    } menus[] = {{menu->GetFileMenu(), newItem}, {menu->GetOptionsMenu(), preview}};
    for (const auto& m : menus) {
        // Bound before the click, and anew for each menu, since each has an OnItemClick of its
        // own.
        SetMethodProp(m.Menu, "OnItemClick",
                      TMethod{&handlers, handlers.MethodAddress(QStringLiteral("ItemClicked"))});
        m.Item->Click();
    }
    // One entry for each click, in order, with the clicked item as the sender and not its menu.
    EXPECT_EQ(handlers.Senders, (std::vector<TObject*>{newItem, preview}));
    // Here the binding is just read back by name. A click on Login would open the modal login
    // window, and no action is waiting to close it.
    SetMethodProp(menu->GetConnectionMenu(), "OnItemClick",
                  TMethod{&handlers, handlers.MethodAddress(QStringLiteral("ItemClicked"))});
    EXPECT_EQ(GetMethodProp(menu->GetConnectionMenu(), "OnItemClick").Name(), QStringLiteral("ItemClicked"));
}
