#pragma once
// A mail sender that talks SMTP to the settings' server itself (host, port,
// user and password), for desktops without a mail composer. It is not the
// default sender: a program or a test registers it as the mail plug-in.

#include "report/foundation/ppSMTPCustom.h"

#include <QString>

class TppSMTPClient : public TppSMTPCustom {
    VELMIRA_CLASS(TppSMTPClient, TppSMTPCustom)

public:
    TppSMTPClient();
    ~TppSMTPClient() override;

    bool GetConnected() const override { return FConnected; }
    bool GetLoginRequired() const override { return true; }
    // Reaches the server and logs in; nothing is sent.
    bool Connect() override;
    bool Disconnect() override;
    // The message to every To, Cc and Bcc address; EmailError on the error
    // table's text when it does not go: "Login Failure", "Network Failure",
    // "Invalid Recipient(s)", "Invalid Message" (no sender address),
    // "Attachment Not Found", "Undefined Failure".
    bool SendMail(TppEmailMessage* aMessage) override;

private:
    bool Fail(uint32_t aCode, const QString& aDetail);

    bool FConnected = false;
};

void RegisterSMTPClient();
