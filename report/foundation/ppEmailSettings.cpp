/*
 * Copies, resets and publishes the mail settings. The class tables make most settings reachable by
 * name, and the scripting adapter adds the four that the tables leave out. Assign is the one place
 * that copies the whole state: Clear runs through it with a fresh object as the source, so both
 * stay complete together. Registration runs once, on the first call of the function at the end,
 * and is undone when the program's static objects are destroyed.
 */
#include "report/foundation/ppEmailSettings.h"

#include "platform/rtl/Files.h"

#include <QFileInfo>

VELMIRA_CLASS_INFO(TppOAuth2Settings, table)
{
    table.Property("ClientID", &TppOAuth2Settings::GetClientID, &TppOAuth2Settings::SetClientID);
    table.Property("ClientSecret", &TppOAuth2Settings::GetClientSecret, &TppOAuth2Settings::SetClientSecret);
    table.Property("RedirectURI", &TppOAuth2Settings::GetRedirectURI, &TppOAuth2Settings::SetRedirectURI);
}

// A null source or one of another class fails the cast and goes to the base class, which decides
// what happens.
void TppOAuth2Settings::Assign(TPersistent* aSource)
{
    const auto* source = dynamic_cast<const TppOAuth2Settings*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    FClientID = source->FClientID;
    FClientSecret = source->FClientSecret;
    FRedirectURI = source->FRedirectURI;
}

void TppOAuth2Settings::Clear()
{
    FClientID.clear();
    FClientSecret.clear();
    FRedirectURI.clear();
}

// The Default values repeat the start values of the members in the header, such as true for
// DeleteFile and 0 for Port. Change the two together. ReportFormat starts as "PDF" but has no
// default declared here.
VELMIRA_CLASS_INFO(TppEmailSettings, table)
{
    using S = TppEmailSettings;
    table.Property("ReportFormat", &S::GetReportFormat, &S::SetReportFormat);
    table.Property("BlindCarbonCopy", &S::GetBlindCarbonCopy, &S::SetBlindCarbonCopy);
    table.Property("Body", &S::GetBody, &S::SetBody);
    table.Property("BodyHtml", &S::GetBodyHtml, &S::SetBodyHtml);
    table.Property("BodyHtmlAttachments", &S::GetBodyHtmlAttachments, &S::SetBodyHtmlAttachments);
    table.Property("CarbonCopy", &S::GetCarbonCopy, &S::SetCarbonCopy);
    table.Property("DeleteFile", &S::GetDeleteFile, &S::SetDeleteFile).Default(true);
    table.Property("Enabled", &S::GetEnabled, &S::SetEnabled).Default(false);
    table.Property("ShowEmailDialog", &S::GetShowEmailDialog, &S::SetShowEmailDialog).Default(false);
    table.Property("FileName", &S::GetFileName, &S::SetFileName);
    table.Property("FromAddress", &S::GetFromAddress, &S::SetFromAddress);
    table.Property("FromName", &S::GetFromName, &S::SetFromName);
    table.Property("HostAddress", &S::GetHostAddress, &S::SetHostAddress);
    table.Property("Password", &S::GetPassword, &S::SetPassword);
    table.Property("PreviewInEmailClient", &S::GetPreviewInEmailClient, &S::SetPreviewInEmailClient)
        .Default(true);
    table.Property("Recipients", &S::GetRecipients, &S::SetRecipients);
    table.Property("ReceiptAddress", &S::GetReceiptAddress, &S::SetReceiptAddress);
    table.Property("ReplyTo", &S::GetReplyTo, &S::SetReplyTo);
    table.Property("ShowCancelDialog", &S::GetShowCancelDialog, &S::SetShowCancelDialog).Default(false);
    table.Property("Subject", &S::GetSubject, &S::SetSubject);
    table.Property("UserName", &S::GetUserName, &S::SetUserName);
    // The setter copies into the owned OAuth2 object, so the settings keep their own instance.
    table.Property("OAuth2", &S::GetOAuth2, &S::SetOAuth2);
    table.Property("Port", &S::GetPort, &S::SetPort).Default(0);
    table.Property("Signature", &S::GetSignature, &S::SetSignature);
}

// Every list and the OAuth2 object are created here and never replaced later, so the getters and
// setters use them without a null check.
TppEmailSettings::TppEmailSettings()
    : FReportFormat(QStringLiteral("PDF")), FAttachments(std::make_unique<TStrings>()),
      FBlindCarbonCopy(std::make_unique<TStrings>()), FBody(std::make_unique<TStrings>()),
      FBodyHtml(std::make_unique<TStrings>()), FBodyHtmlAttachments(std::make_unique<TStrings>()),
      FBodyRtf(std::make_unique<TStrings>()), FCarbonCopy(std::make_unique<TStrings>()),
      FRecipients(std::make_unique<TStrings>()), FOAuth2(std::make_unique<TppOAuth2Settings>()),
      FSignature(std::make_unique<TStrings>())
{
}

TppEmailSettings::~TppEmailSettings() = default;

void TppEmailSettings::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppEmailSettings*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    // Assigning to itself returns early, so no list is ever asked to take its lines from itself.
    if (source == this)
        return;
    // A new field has to be added to this run of copies. A field left out would be lost on a copy
    // and would also survive Clear.
    FReportFormat = source->FReportFormat;
    // Lists are copied by content into the existing objects, so pointers handed out by the getters
    // stay valid after an Assign.
    FAttachments->Assign(source->FAttachments.get());
    FBlindCarbonCopy->Assign(source->FBlindCarbonCopy.get());
    FBody->Assign(source->FBody.get());
    FBodyHtml->Assign(source->FBodyHtml.get());
    FBodyHtmlAttachments->Assign(source->FBodyHtmlAttachments.get());
    FBodyRtf->Assign(source->FBodyRtf.get());
    FCarbonCopy->Assign(source->FCarbonCopy.get());
    FDeleteFile = source->FDeleteFile;
    FEnabled = source->FEnabled;
    FFileName = source->FFileName;
    FFromAddress = source->FFromAddress;
    FFromName = source->FFromName;
    FHostAddress = source->FHostAddress;
    FLoginRequired = source->FLoginRequired;
    FPassword = source->FPassword;
    FPreviewInEmailClient = source->FPreviewInEmailClient;
    FRecipients->Assign(source->FRecipients.get());
    FReplyTo = source->FReplyTo;
    FShowEmailDialog = source->FShowEmailDialog;
    FShowCancelDialog = source->FShowCancelDialog;
    FSubject = source->FSubject;
    FUserName = source->FUserName;
    FStreamAttachments = source->FStreamAttachments;
    FReceiptAddress = source->FReceiptAddress;
    FOAuth2->Assign(source->FOAuth2.get());
    FPort = source->FPort;
    FSignature->Assign(source->FSignature.get());
}

void TppEmailSettings::Clear()
{
    // Copying from a fresh object means the start values are not written down a second time here:
    // ReportFormat goes back to "PDF", DeleteFile to true and the lists to empty.
    TppEmailSettings defaults;
    Assign(&defaults);
}

// Without signature lines aSignature is left as it was, not cleared, so the caller decides what it
// holds beforehand.
void TppEmailSettings::RetrieveSignature(TStrings& aSignature) const
{
    if (FSignature->GetCount() == 0)
        return;
    // Only a plain file of signature size is read: a folder, a device or a
    // huge file named by the first line would fail, block or fill the message.
    constexpr qint64 ppMaxSignatureFileSize = 64 * 1024;
    // Only the first line is tried as a path, and a relative one counts from the current folder. A
    // file of exactly 65536 bytes is loaded; at 65537 bytes, or when no such file exists, the
    // lines themselves are the signature.
    const QFileInfo file(FSignature->GetStrings(0));
    if (file.isFile() && file.size() <= ppMaxSignatureFileSize)
        aSignature.LoadFromFile(file.filePath());
    else
        aSignature.Assign(FSignature.get());
}

// ---------------------------------------------------------------------------
// TppEmailSettingsRTTI

VELMIRA_CLASS_INFO(TppEmailSettingsRTTI, table) { Q_UNUSED(table); }

namespace {

// A list property: the settings' own list; writing one assigns its lines.
TAdapterName<TppEmailSettings> ListName(const char* aName, TStrings* (TppEmailSettings::*aGetter)() const)
{
    // The getter is captured as a member pointer, so one pair of lambdas serves any list of the
    // class. Reading gives the live list, not a copy.
    return {aName, daClass, nullptr, &TStrings::ClassInfo,
            [aGetter](TppEmailSettings& s) { return TraValue((s.*aGetter)()); },
            [aGetter](TppEmailSettings& s, const TraValue& v) {
                // A value that holds no string list is ignored, and the present lines stay.
                if (auto* lines = dynamic_cast<TStrings*>(v.AsObject()))
                    (s.*aGetter)()->Assign(lines);
            }};
}

// The table is built on first use, so it is ready whenever the constructor or GetPropList asks for
// it, whatever the order of static initialisation.
const std::vector<TAdapterName<TppEmailSettings>>& EmailSettingsNames()
{
    using T = TppEmailSettings;
    // Both lists are plain objects of the settings, while the two flags are read and written
    // through their getters and setters. An entry added here also shows up in GetPropList.
    static const std::vector<TAdapterName<T>> names = {
        ListName("Attachments", &T::GetAttachments),
        ListName("BodyRTF", &T::GetBodyRtf),
        {"LoginRequired", daBoolean, nullptr, nullptr, [](T& s) { return TraValue(s.GetLoginRequired()); },
         [](T& s, const TraValue& v) { s.SetLoginRequired(AsBool(v)); }},
        {"StreamAttachments", daBoolean, nullptr, nullptr, [](T& s) { return TraValue(s.GetStreamAttachments()); },
         [](T& s, const TraValue& v) { s.SetStreamAttachments(AsBool(v)); }},
    };
    return names;
}

} // namespace

TppEmailSettingsRTTI::TppEmailSettingsRTTI() : TraNamedRTTI(EmailSettingsNames()) {}

// The inherited properties come first, and the names of the table are appended after them.
void TppEmailSettingsRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    for (const auto& entry : EmailSettingsNames())
        aPropList.AddProp(QLatin1String(entry.Name));
}

// Ties the adapter to the settings class, whose objects the entries of the table work on.
TClass TppEmailSettingsRTTI::RefClass() const { return TppEmailSettings::ClassInfo(); }

namespace {

// Pairs registration with its removal over the life of one object.
struct TppEmailSettingsUnit {
    TppEmailSettingsUnit()
    {
        RegisterClasses({TppEmailSettings::ClassInfo(), TppOAuth2Settings::ClassInfo()});
        RegisterRTTIClass(RTTIClass<TppEmailSettingsRTTI>());
    }
    ~TppEmailSettingsUnit()
    {
        // The adapter goes first, while the class it refers to is still registered.
        UnregisterRTTIClass(RTTIClass<TppEmailSettingsRTTI>());
        UnRegisterClass(TppEmailSettings::ClassInfo());
        UnRegisterClass(TppOAuth2Settings::ClassInfo());
    }
    // A copy would unregister everything a second time when it is destroyed, so copying is ruled
    // out.
    TppEmailSettingsUnit(const TppEmailSettingsUnit&) = delete;
    TppEmailSettingsUnit& operator=(const TppEmailSettingsUnit&) = delete;
};

} // namespace

void ppRegisterEmailSettingsClasses()
{
    // A function-local static is built once, even when several threads call at the same time;
    // later calls do nothing.
    static const TppEmailSettingsUnit unit;
}
