#pragma once
// One e-mail message as the senders take it (addresses split out of the
// settings' lists, the bodies, the attachments and the signature), the
// abstract sender and the slot of the one sender class in use.

#include "platform/core/Classes.h"

#include <QString>

#include <functional>
#include <memory>

class TppEmailSettings;
class TppOAuth2Settings;

class TppEmailMessage : public TObject {
    VELMIRA_CLASS(TppEmailMessage, TObject)

public:
    // Dated today in the user's short date format.
    TppEmailMessage();
    ~TppEmailMessage() override;

    // Bodies and attachments take the settings' lines, the address lists
    // receive the settings' addresses split into entries (appended), the
    // signature is retrieved and the sender's strings copied.
    void AssignSettingsToMessage(TppEmailSettings* aEmailSettings);
    // The signature after the plain body, and after the HTML body when there
    // is one, else after the rich-text body when there is one.
    void AddSignatureToBody();
    void Assign(const TppEmailMessage& aMessage);

    // Each line's entries: a line holding ";" (else ",") is split there and
    // at unquoted blanks, text in double quotes staying one entry and a
    // trailing delimiter adding an empty one; any other line is one entry.
    static void SplitAddresses(const TStrings& aSource, TStrings& aTarget);

    TStrings* GetAttachments() const { return FAttachments.get(); }
    TStrings* GetBody() const { return FBody.get(); }
    TStrings* GetBodyHtml() const { return FBodyHtml.get(); }
    TStrings* GetBodyHtmlAttachments() const { return FBodyHtmlAttachments.get(); }
    TStrings* GetBodyRtf() const { return FBodyRtf.get(); }
    TStrings* GetToAddress() const { return FToAddress.get(); }
    TStrings* GetToBlindCarbonCopy() const { return FToBlindCarbonCopy.get(); }
    TStrings* GetToCarbonCopy() const { return FToCarbonCopy.get(); }
    TStrings* GetSignature() const { return FSignature.get(); }
    const QString& GetDate() const { return FDate; }
    void SetDate(const QString& aValue) { FDate = aValue; }
    const QString& GetFromAddress() const { return FFromAddress; }
    void SetFromAddress(const QString& aValue) { FFromAddress = aValue; }
    const QString& GetFromName() const { return FFromName; }
    void SetFromName(const QString& aValue) { FFromName = aValue; }
    const QString& GetReplyTo() const { return FReplyTo; }
    void SetReplyTo(const QString& aValue) { FReplyTo = aValue; }
    const QString& GetSubject() const { return FSubject; }
    void SetSubject(const QString& aValue) { FSubject = aValue; }
    const QString& GetReceiptAddress() const { return FReceiptAddress; }
    void SetReceiptAddress(const QString& aValue) { FReceiptAddress = aValue; }

private:
    std::unique_ptr<TStrings> FAttachments;
    std::unique_ptr<TStrings> FBody;
    std::unique_ptr<TStrings> FBodyHtml;
    std::unique_ptr<TStrings> FBodyHtmlAttachments;
    std::unique_ptr<TStrings> FBodyRtf;
    std::unique_ptr<TStrings> FToAddress;
    std::unique_ptr<TStrings> FToBlindCarbonCopy;
    std::unique_ptr<TStrings> FToCarbonCopy;
    std::unique_ptr<TStrings> FSignature;
    QString FDate;
    QString FFromAddress;
    QString FFromName;
    QString FReplyTo;
    QString FSubject;
    QString FReceiptAddress;
};

class TppSMTPCustom : public TObject {
    VELMIRA_CLASS(TppSMTPCustom, TObject)

public:
    TppSMTPCustom();
    ~TppSMTPCustom() override;

    virtual bool GetConnected() const = 0;
    virtual bool GetLoginRequired() const = 0;
    virtual bool Connect() = 0;
    virtual bool Disconnect() = 0;
    // False when the message did not go; EmailError then says why.
    virtual bool SendMail(TppEmailMessage* aMessage) = 0;

    const QString& GetHost() const { return FHost; }
    void SetHost(const QString& aValue) { FHost = aValue; }
    const QString& GetUserID() const { return FUserID; }
    void SetUserID(const QString& aValue) { FUserID = aValue; }
    const QString& GetPassword() const { return FPassword; }
    void SetPassword(const QString& aValue) { FPassword = aValue; }
    bool GetPreviewEmail() const { return FPreviewEmail; }
    void SetPreviewEmail(bool aValue) { FPreviewEmail = aValue; }
    int32_t GetPort() const { return FPort; }
    void SetPort(int32_t aValue) { FPort = aValue; }
    TppOAuth2Settings* GetOAuth2() const { return FOAuth2.get(); }
    void SetOAuth2(TppOAuth2Settings* aValue);
    const QString& GetStatus() const { return FStatus; }
    // Stores the text and fires OnStatusChange.
    void SetStatus(const QString& aValue);
    const QString& GetEmailError() const { return FEmailError; }
    // Stores the text and fires OnEmailError.
    void SetEmailError(const QString& aValue);

    std::function<void(TObject* Sender)> OnStatusChange;
    std::function<void(TObject* Sender, const QString& aError)> OnEmailError;

protected:
    virtual void DoOnStatusChange();
    virtual void DoOnEmailError(const QString& aText);

private:
    QString FHost;
    QString FUserID;
    QString FPassword;
    bool FPreviewEmail = false;
    int32_t FPort = 0;
    std::unique_ptr<TppOAuth2Settings> FOAuth2;
    QString FStatus;
    QString FEmailError;
};

// The one sender class in use: a later registration replaces an earlier
// one, unregistering clears it whatever class is named.
class TppSMTPPlugIn {
public:
    static void RegisterClass(TClass aSMTPClass);
    static void UnRegisterClass(TClass aSMTPClass);
    static TClass GetRegisteredClass();
    // A new sender of the registered class; none without one.
    static std::unique_ptr<TppSMTPCustom> CreateInstance();
};
