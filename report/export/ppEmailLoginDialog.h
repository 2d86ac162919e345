#pragma once
// Asks for the mail server, the user and the password; Test logs in with
// what the boxes hold, through a sender of the registered mail plug-in.

#include "report/foundation/ppForms.h"

class TButton;
class TEdit;

class TppEmailLoginDialog : public TppForm {
    VELMIRA_CLASS(TppEmailLoginDialog, TppForm)

public:
    // 551 x 219 client pixels.
    explicit TppEmailLoginDialog(TComponent* aOwner);

    // Setting one also fills its box.
    const QString& GetHostAddress() const { return FHostAddress; }
    void SetHostAddress(const QString& aValue);
    const QString& GetUserName() const { return FUserName; }
    void SetUserName(const QString& aValue);
    const QString& GetPassword() const { return FPassword; }
    void SetPassword(const QString& aValue);
    // The server's port for Test (0: the sender's default); the settings
    // carry it while the form asks only for the host.
    int32_t GetPort() const { return FPort; }
    void SetPort(int32_t aValue) { FPort = aValue; }

    TEdit* GetHostAddressEdit() const { return FedtHostAddr; }
    TEdit* GetUserNameEdit() const { return FedtUserName; }
    TEdit* GetPasswordEdit() const { return FedtPass; }
    TButton* GetOKButton() const { return FbtnOK; }
    TButton* GetCancelButton() const { return FbtnCancel; }
    TButton* GetTestButton() const { return FbtnTest; }

private:
    TEdit* AddBox(const QString& aCaption, int32_t aTop);
    TButton* AddButton(const QString& aCaption, int32_t aTop, TModalResult aResult);
    void OKClick();
    void TestClick();

    QString FHostAddress;
    QString FUserName;
    QString FPassword;
    int32_t FPort = 0;
    TEdit* FedtHostAddr = nullptr;
    TEdit* FedtUserName = nullptr;
    TEdit* FedtPass = nullptr;
    TButton* FbtnOK = nullptr;
    TButton* FbtnCancel = nullptr;
    TButton* FbtnTest = nullptr;
};
