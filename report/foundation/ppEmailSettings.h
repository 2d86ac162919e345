/*
 * Declares mail settings as a plain data holder that owns its lists and its login data. List
 * setters copy lines into the owned objects, so a pointer from a getter refers to the same list
 * for as long as the settings live. Nothing is checked or sent here: setters store what they get,
 * and consumers such as the file device read it when a job ends. The adapter at the end opens to
 * scripts what the published properties do not cover.
 */
#pragma once
// What a report, a page and a file device carry about sending the output by
// e-mail: the file format of the attachment, addresses, subject, bodies and
// the sender's server data. Sending itself lives with the e-mail objects.

#include "platform/core/Classes.h"
#include "report/foundation/ppRTTINames.h"

#include <QString>

#include <cstdint>
#include <memory>

// The OAuth 2 client data of senders that log in that way.
class TppOAuth2Settings : public TPersistent {
    VELMIRA_CLASS(TppOAuth2Settings, TPersistent)

public:
    TppOAuth2Settings() = default;

    // Copies the three strings when the source is of this class; other sources are passed to the
    // base class.
    void Assign(TPersistent* aSource) override;
    // Empties the three strings, which is also the state of a new object.
    void Clear();

    // The getters return references to the members, so a caller that needs the text beyond the
    // next change must take a copy.
    const QString& GetClientID() const { return FClientID; }
    void SetClientID(const QString& aValue) { FClientID = aValue; }
    const QString& GetClientSecret() const { return FClientSecret; }
    void SetClientSecret(const QString& aValue) { FClientSecret = aValue; }
    const QString& GetRedirectURI() const { return FRedirectURI; }
    void SetRedirectURI(const QString& aValue) { FRedirectURI = aValue; }

private:
    QString FClientID;
    QString FClientSecret;
    QString FRedirectURI;
};

// Owns its lists through unique pointers and therefore cannot be copied by the language; Assign is
// the way to duplicate one. The file device does this to keep a page's settings after the page is
// gone.
class TppEmailSettings : public TPersistent {
    VELMIRA_CLASS(TppEmailSettings, TPersistent)

public:
    // Creates the lists and the OAuth2 object and sets the report format to "PDF"; the other start
    // values stand beside the members.
    TppEmailSettings();
    ~TppEmailSettings() override;

    // Every setting (lists by their lines); other sources as any persistent.
    void Assign(TPersistent* aSource) override;
    // Back to the settings of a new object.
    void Clear();
    // The signature lines, or the file its first line names when that is a
    // plain file of at most 64 KiB.
    void RetrieveSignature(TStrings& aSignature) const;

    // The format is kept as free text, and an unknown name is accepted here without an error.
    const QString& GetReportFormat() const { return FReportFormat; }
    void SetReportFormat(const QString& aValue) { FReportFormat = aValue; }
    // Not among the published properties: code uses this getter, and scripts reach the list
    // through the adapter.
    TStrings* GetAttachments() const { return FAttachments.get(); }
    // Copies the lines; the caller keeps its own list and may change or free it afterwards.
    void SetAttachments(TStrings* aValue) { FAttachments->Assign(aValue); }
    TStrings* GetBlindCarbonCopy() const { return FBlindCarbonCopy.get(); }
    void SetBlindCarbonCopy(TStrings* aValue) { FBlindCarbonCopy->Assign(aValue); }
    TStrings* GetBody() const { return FBody.get(); }
    void SetBody(TStrings* aValue) { FBody->Assign(aValue); }
    TStrings* GetBodyHtml() const { return FBodyHtml.get(); }
    void SetBodyHtml(TStrings* aValue) { FBodyHtml->Assign(aValue); }
    TStrings* GetBodyHtmlAttachments() const { return FBodyHtmlAttachments.get(); }
    void SetBodyHtmlAttachments(TStrings* aValue) { FBodyHtmlAttachments->Assign(aValue); }
    // Like Attachments, this list is left out of the published properties and offered through the
    // adapter.
    TStrings* GetBodyRtf() const { return FBodyRtf.get(); }
    void SetBodyRtf(TStrings* aValue) { FBodyRtf->Assign(aValue); }
    TStrings* GetCarbonCopy() const { return FCarbonCopy.get(); }
    void SetCarbonCopy(TStrings* aValue) { FCarbonCopy->Assign(aValue); }
    // When true, the file device removes the file from disk after it was mailed successfully; a
    // failed or aborted mail keeps it.
    bool GetDeleteFile() const { return FDeleteFile; }
    void SetDeleteFile(bool aValue) { FDeleteFile = aValue; }
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool aValue) { FEnabled = aValue; }
    bool GetShowEmailDialog() const { return FShowEmailDialog; }
    void SetShowEmailDialog(bool aValue) { FShowEmailDialog = aValue; }
    const QString& GetFileName() const { return FFileName; }
    void SetFileName(const QString& aValue) { FFileName = aValue; }
    const QString& GetFromAddress() const { return FFromAddress; }
    void SetFromAddress(const QString& aValue) { FFromAddress = aValue; }
    const QString& GetFromName() const { return FFromName; }
    void SetFromName(const QString& aValue) { FFromName = aValue; }
    // The file device hands the host, user name, password and port to its mail service just before
    // sending.
    const QString& GetHostAddress() const { return FHostAddress; }
    void SetHostAddress(const QString& aValue) { FHostAddress = aValue; }
    // Not published, so it is reached from code or through the adapter only.
    bool GetLoginRequired() const { return FLoginRequired; }
    void SetLoginRequired(bool aValue) { FLoginRequired = aValue; }
    const QString& GetPassword() const { return FPassword; }
    void SetPassword(const QString& aValue) { FPassword = aValue; }
    // The file device does not follow this one: it sends with the preview switched off.
    bool GetPreviewInEmailClient() const { return FPreviewInEmailClient; }
    void SetPreviewInEmailClient(bool aValue) { FPreviewInEmailClient = aValue; }
    // An empty list is how a mail is left out: the file device then returns without sending and
    // without an error.
    TStrings* GetRecipients() const { return FRecipients.get(); }
    void SetRecipients(TStrings* aValue) { FRecipients->Assign(aValue); }
    const QString& GetReceiptAddress() const { return FReceiptAddress; }
    void SetReceiptAddress(const QString& aValue) { FReceiptAddress = aValue; }
    const QString& GetReplyTo() const { return FReplyTo; }
    void SetReplyTo(const QString& aValue) { FReplyTo = aValue; }
    bool GetShowCancelDialog() const { return FShowCancelDialog; }
    void SetShowCancelDialog(bool aValue) { FShowCancelDialog = aValue; }
    const QString& GetSubject() const { return FSubject; }
    void SetSubject(const QString& aValue) { FSubject = aValue; }
    const QString& GetUserName() const { return FUserName; }
    void SetUserName(const QString& aValue) { FUserName = aValue; }
    // Not published either; the adapter gives scripts access to it.
    bool GetStreamAttachments() const { return FStreamAttachments; }
    void SetStreamAttachments(bool aValue) { FStreamAttachments = aValue; }
    // Returns the owned object, which may be changed in place but must not be freed.
    TppOAuth2Settings* GetOAuth2() const { return FOAuth2.get(); }
    void SetOAuth2(TppOAuth2Settings* aValue) { FOAuth2->Assign(aValue); }
    // No range is checked. The value is passed to the mail service as it stands, including the
    // start value 0.
    int32_t GetPort() const { return FPort; }
    void SetPort(int32_t aValue) { FPort = aValue; }
    // These are the raw lines, which may name a file; RetrieveSignature gives the text meant for
    // the message.
    TStrings* GetSignature() const { return FSignature.get(); }
    void SetSignature(TStrings* aValue) { FSignature->Assign(aValue); }

private:
    // Filled in by the constructor, unlike the other strings, which start empty.
    QString FReportFormat;
    // This and the other list pointers are set in the constructor and are non-null from then on.
    std::unique_ptr<TStrings> FAttachments;
    std::unique_ptr<TStrings> FBlindCarbonCopy;
    std::unique_ptr<TStrings> FBody;
    std::unique_ptr<TStrings> FBodyHtml;
    std::unique_ptr<TStrings> FBodyHtmlAttachments;
    std::unique_ptr<TStrings> FBodyRtf;
    std::unique_ptr<TStrings> FCarbonCopy;
    // The start values here must agree with the Default values in the property table.
    bool FDeleteFile = true;
    bool FEnabled = false;
    bool FShowEmailDialog = false;
    QString FFileName;
    QString FFromAddress;
    QString FFromName;
    QString FHostAddress;
    bool FLoginRequired = false;
    QString FPassword;
    bool FPreviewInEmailClient = true;
    std::unique_ptr<TStrings> FRecipients;
    QString FReceiptAddress;
    QString FReplyTo;
    bool FShowCancelDialog = false;
    QString FSubject;
    QString FUserName;
    bool FStreamAttachments = false;
    std::unique_ptr<TppOAuth2Settings> FOAuth2;
    int32_t FPort = 0;
    std::unique_ptr<TStrings> FSignature;
};

// The scripting adapter: besides the published properties, the public
// Attachments and BodyRTF (lists; writing one assigns its lines),
// LoginRequired and StreamAttachments.
class TppEmailSettingsRTTI : public TraNamedRTTI<TraTPersistentRTTI, TppEmailSettings> {
    // Declares the plain persistent adapter as its parent for the class information, although the
    // C++ base is the template between the two.
    VELMIRA_CLASS(TppEmailSettingsRTTI, TraTPersistentRTTI)

public:
    // Hands the shared name table to the template base.
    TppEmailSettingsRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
};

// Registers both classes for streaming and the adapter; safe to call again.
void ppRegisterEmailSettingsClasses();
