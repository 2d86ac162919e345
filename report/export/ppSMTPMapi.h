#pragma once
// The mail sender over Simple MAPI (platform/mail): the message goes to the
// user's mail composer, which shows it before it goes; one not to be shown
// goes through the settings' mail server, and is refused without one.

#include "platform/mail/Mapi.h"
#include "report/foundation/ppSMTPCustom.h"

#include <memory>
#include <vector>

struct TppMapiRecipient {
    QString Recipient;
    uint32_t ClassType = MAPI_TO;
};

struct TppMapiAttachment {
    // The part of the path after its last "\", "/" or ":".
    QString FileName;
    QString PathName;
};

// The message in the form the MAPI records point into.
class TppMapiMessageAdapter {
public:
    void Assign(const TppEmailMessage& aMessage);
    void Clear();

    const QString& GetBodyText() const { return FBodyText; }
    const QString& GetSubject() const { return FSubject; }
    const std::vector<TppMapiRecipient>& GetRecipients() const { return FRecipients; }
    const std::vector<TppMapiAttachment>& GetAttachments() const { return FAttachments; }

private:
    QString FBodyText;
    QString FSubject;
    std::vector<TppMapiRecipient> FRecipients;
    std::vector<TppMapiAttachment> FAttachments;
};

class TppSMTPMapi : public TppSMTPCustom {
    VELMIRA_CLASS(TppSMTPMapi, TppSMTPCustom)

public:
    TppSMTPMapi();
    ~TppSMTPMapi() override;

    bool GetConnected() const override { return SessionHandle != 0; }
    bool GetLoginRequired() const override { return false; }
    bool Connect() override;
    bool Disconnect() override;
    bool SendMail(TppEmailMessage* aMessage) override;
    // Sets EmailError to the result's text; empty for an unknown code.
    void ErrorMessage(uint32_t aErrorCode);
    void AssignMessageToSMTP(TppEmailMessage* aMessage);

    LHANDLE SessionHandle = 0;
    // No window of ours parents the desktop's composer.
    uintptr_t ParentWnd = 0;

private:
    void ClearMessage();
    // Without the composer's window: through the mail server of the
    // settings, the road that needs no window.
    bool SendThroughServer(TppEmailMessage* aMessage);

    MapiMessage FMapiMessage;
    std::vector<MapiFileDesc> FAttachArray;
    std::vector<MapiRecipDesc> FRecipArray;
    std::unique_ptr<TppMapiMessageAdapter> FMessageAdapter;
};

// The error table's text of a result code; empty for a code it lacks.
QString ppMapiErrorText(uint32_t aErrorCode);
// Why a message not to be shown cannot go: no mail server is set.
QString ppNoMailServerText();

// Registers the MAPI sender as the mail plug-in.
void RegisterSMTPMapi();
