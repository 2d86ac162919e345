/*
 * Builds a login form in code and moves three texts between its boxes and its fields. A setter
 * fills both the field and the box; typed text reaches the fields when OKClick copies it back, so
 * after Cancel the getters still give what was there before. TestClick reads the boxes themselves,
 * so it can try a login that has not been accepted yet, and it leaves the fields alone.
 */
#include "report/export/ppEmailLoginDialog.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "report/foundation/ppSMTPCustom.h"

VELMIRA_CLASS_INFO(TppEmailLoginDialog, table) { Q_UNUSED(table); }

TppEmailLoginDialog::TppEmailLoginDialog(TComponent* aOwner) : TppForm(aOwner)
{
    SetName(QStringLiteral("ppEmailLoginDialog"));
    SetCaption(QStringLiteral("Login"));
    SetClientSize(551, 219);
    SetColor(clBtnFace);
    SetPosition(poScreenCenter);
    // Three boxes 62 high at 8, 78 and 148 leave gaps of 8, since 8 + 62 = 70, and end at 210
    // within the client height of 219.
    FedtHostAddr = AddBox(QStringLiteral("Host Address:"), 8);
    FedtUserName = AddBox(QStringLiteral("User Name:"), 78);
    FedtPass = AddBox(QStringLiteral("Password:"), 148);
    FedtPass->SetPasswordChar(u'*');
    FbtnOK = AddButton(QStringLiteral("OK"), 16, mrOk);
    FbtnOK->SetDefault(true);
    FbtnOK->OnClick = [this](TObject*) { OKClick(); };
    FbtnCancel = AddButton(QStringLiteral("Cancel"), 52, mrCancel);
    FbtnCancel->SetCancel(true);
    // mrNone keeps the form open after a test, so the texts can be corrected and tried again.
    FbtnTest = AddButton(QStringLiteral("Test"), 156, mrNone);
    FbtnTest->OnClick = [this](TObject*) { TestClick(); };
}

TEdit* TppEmailLoginDialog::AddBox(const QString& aCaption, int32_t aTop)
{
    auto* group = new TGroupBox(this);
    group->SetParent(this);
    group->SetBounds(8, aTop, 410, 62);
    group->SetCaption(aCaption);
    auto* edit = new TEdit(this);
    edit->SetParent(group);
    edit->SetBounds(12, 24, 386, 21);
    return edit;
}

TButton* TppEmailLoginDialog::AddButton(const QString& aCaption, int32_t aTop, TModalResult aResult)
{
    auto* button = new TButton(this);
    button->SetParent(this);
    button->SetBounds(436, aTop, 105, 27);
    button->SetCaption(aCaption);
    button->SetModalResult(aResult);
    return button;
}

void TppEmailLoginDialog::SetHostAddress(const QString& aValue)
{
    FHostAddress = aValue;
    FedtHostAddr->SetText(aValue);
}

void TppEmailLoginDialog::SetUserName(const QString& aValue)
{
    FUserName = aValue;
    FedtUserName->SetText(aValue);
}

void TppEmailLoginDialog::SetPassword(const QString& aValue)
{
    FPassword = aValue;
    FedtPass->SetText(aValue);
}

void TppEmailLoginDialog::OKClick()
{
    FHostAddress = FedtHostAddr->GetText();
    FUserName = FedtUserName->GetText();
    FPassword = FedtPass->GetText();
}

void TppEmailLoginDialog::TestClick()
{
    std::unique_ptr<TppSMTPCustom> sender = TppSMTPPlugIn::CreateInstance();
    if (!sender) {
        MessageBox(QStringLiteral("No mail sender is registered."), GetCaption(), MB_OK | MB_ICONERROR);
        return;
    }
    sender->SetHost(FedtHostAddr->GetText());
    sender->SetUserID(FedtUserName->GetText());
    sender->SetPassword(FedtPass->GetText());
    sender->SetPort(FPort);
    // Disconnects on each way out, a failed Connect or an exception included. It is declared after
    // sender and so is destroyed first, while its reference still holds. The connection therefore
    // lasts until the message box has been closed.
    struct TDisconnect {
        TppSMTPCustom& Sender;
        ~TDisconnect() { Sender.Disconnect(); }
    } disconnect{*sender};
    // A failed test says why; a silent button would look like a success
    // that never came.
    if (sender->Connect())
        MessageBox(QStringLiteral("Test Successful"), GetCaption(), MB_OK | MB_ICONINFORMATION);
    else
        MessageBox(sender->GetEmailError(), GetCaption(), MB_OK | MB_ICONERROR);
}
