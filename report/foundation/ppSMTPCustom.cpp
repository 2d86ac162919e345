/*
 * Builds a mail message from the e-mail settings and creates the sender that is to deliver it.
 * AssignSettingsToMessage fills the lists and strings, and AddSignatureToBody then extends the
 * bodies, so it has to run after it. A sender reports through SetStatus and SetEmailError, which
 * store the text and call the handlers. Which sender class is used depends on one slot shared by
 * the whole process, which must be filled through RegisterClass before CreateInstance can return
 * anything.
 */
#include "report/foundation/ppSMTPCustom.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "report/foundation/ppEmailSettings.h"

#include <atomic>

VELMIRA_CLASS_INFO(TppEmailMessage, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppSMTPCustom, table) { Q_UNUSED(table); }

namespace {

// The count is read again on each pass, so the two lists must be different objects; a list
// appended to itself would never end.
void AppendLines(TStrings& aTarget, const TStrings& aLines)
{
    for (int i = 0; i < aLines.GetCount(); ++i)
        aTarget.Add(aLines.GetStrings(i));
}

}  // namespace

// The message creates and owns its lists for its whole life, so the pointers from the getters stay
// valid until it is destroyed. The date is fixed here and not touched by AssignSettingsToMessage.
TppEmailMessage::TppEmailMessage()
    : FAttachments(std::make_unique<TStrings>()), FBody(std::make_unique<TStrings>()),
      FBodyHtml(std::make_unique<TStrings>()), FBodyHtmlAttachments(std::make_unique<TStrings>()),
      FBodyRtf(std::make_unique<TStrings>()), FToAddress(std::make_unique<TStrings>()),
      FToBlindCarbonCopy(std::make_unique<TStrings>()), FToCarbonCopy(std::make_unique<TStrings>()),
      FSignature(std::make_unique<TStrings>()), FDate(DateToStr(Date()))
{
}

TppEmailMessage::~TppEmailMessage() = default;

void TppEmailMessage::SplitAddresses(const TStrings& aSource, TStrings& aTarget)
{
    for (int i = 0; i < aSource.GetCount(); ++i) {
        const QString line = aSource.GetStrings(i);
        // A semicolon anywhere in the line wins, and commas then stay inside the entries: "a,b;c"
        // gives "a,b" and "c".
        const QChar delimiter = line.contains(u';') ? u';' : u',';
        // Without a delimiter the line bypasses the splitting, which would also break it at
        // blanks; "Sales Desk" stays one entry. An empty line is passed on as an empty entry.
        if (!line.contains(delimiter)) {
            aTarget.Add(line);
            continue;
        }
        TStringList entries;
        entries.SetDelimiter(delimiter);
        entries.SetQuoteChar(u'"');
        entries.SetDelimitedText(line);
        for (int e = 0; e < entries.GetCount(); ++e)
            aTarget.Add(entries.GetStrings(e));
    }
}

void TppEmailMessage::AssignSettingsToMessage(TppEmailSettings* aEmailSettings)
{
    FBody->Assign(aEmailSettings->GetBody());
    FBodyHtml->Assign(aEmailSettings->GetBodyHtml());
    FBodyHtmlAttachments->Assign(aEmailSettings->GetBodyHtmlAttachments());
    FBodyRtf->Assign(aEmailSettings->GetBodyRtf());
    FAttachments->Assign(aEmailSettings->GetAttachments());
    // These three calls append, so a second run on the same message with two recipients leaves
    // four entries in FToAddress.
    SplitAddresses(*aEmailSettings->GetRecipients(), *FToAddress);
    SplitAddresses(*aEmailSettings->GetBlindCarbonCopy(), *FToBlindCarbonCopy);
    SplitAddresses(*aEmailSettings->GetCarbonCopy(), *FToCarbonCopy);
    aEmailSettings->RetrieveSignature(*FSignature);
    FFromName = aEmailSettings->GetFromName();
    FFromAddress = aEmailSettings->GetFromAddress();
    FReplyTo = aEmailSettings->GetReplyTo();
    FSubject = aEmailSettings->GetSubject();
    FReceiptAddress = aEmailSettings->GetReceiptAddress();
}

// Each call appends again, so it should run once per message.
void TppEmailMessage::AddSignatureToBody()
{
    if (FSignature->GetCount() == 0)
        return;
    AppendLines(*FBody, *FSignature);
    if (FBodyHtml->GetCount() > 0)
        AppendLines(*FBodyHtml, *FSignature);
    else if (FBodyRtf->GetCount() > 0)
        AppendLines(*FBodyRtf, *FSignature);
}

void TppEmailMessage::Assign(const TppEmailMessage& aMessage)
{
    // Copies line contents between existing lists, so each message keeps its own list objects. The
    // first pair names its type to fix the element type for the braced ones. A list added to the
    // class must be added here too.
    for (const auto& [target, source] :
         {std::pair{FAttachments.get(), aMessage.FAttachments.get()}, {FBody.get(), aMessage.FBody.get()},
          {FBodyHtml.get(), aMessage.FBodyHtml.get()}, {FBodyHtmlAttachments.get(), aMessage.FBodyHtmlAttachments.get()},
          {FBodyRtf.get(), aMessage.FBodyRtf.get()}, {FToAddress.get(), aMessage.FToAddress.get()},
          {FToBlindCarbonCopy.get(), aMessage.FToBlindCarbonCopy.get()},
          {FToCarbonCopy.get(), aMessage.FToCarbonCopy.get()}, {FSignature.get(), aMessage.FSignature.get()}})
        target->Assign(source);
    FDate = aMessage.FDate;
    FFromAddress = aMessage.FFromAddress;
    FFromName = aMessage.FFromName;
    FReplyTo = aMessage.FReplyTo;
    FSubject = aMessage.FSubject;
    FReceiptAddress = aMessage.FReceiptAddress;
}

TppSMTPCustom::TppSMTPCustom() : FOAuth2(std::make_unique<TppOAuth2Settings>()) {}

TppSMTPCustom::~TppSMTPCustom() = default;

void TppSMTPCustom::SetOAuth2(TppOAuth2Settings* aValue) { FOAuth2->Assign(aValue); }

void TppSMTPCustom::SetStatus(const QString& aValue)
{
    // Stored before the event fires, so a handler that calls GetStatus sees the new text. Setting
    // the same text again fires again.
    FStatus = aValue;
    DoOnStatusChange();
}

void TppSMTPCustom::SetEmailError(const QString& aValue)
{
    FEmailError = aValue;
    DoOnEmailError(aValue);
}

void TppSMTPCustom::DoOnStatusChange()
{
    if (OnStatusChange)
        OnStatusChange(this);
}

void TppSMTPCustom::DoOnEmailError(const QString& aText)
{
    if (OnEmailError)
        OnEmailError(this, aText);
}

namespace {

std::atomic<TClass> SMTPClass = nullptr;

}  // namespace

void TppSMTPPlugIn::RegisterClass(TClass aSMTPClass) { SMTPClass = aSMTPClass; }

void TppSMTPPlugIn::UnRegisterClass(TClass) { SMTPClass = nullptr; }

TClass TppSMTPPlugIn::GetRegisteredClass() { return SMTPClass; }

std::unique_ptr<TppSMTPCustom> TppSMTPPlugIn::CreateInstance()
{
    // Read once into a local, so the check and the construction use the same class even if another
    // thread changes the slot in between.
    const TClass smtpClass = SMTPClass;
    if (!smtpClass)
        return nullptr;
    // Owned from the start, so an object of the wrong class is destroyed when the exception below
    // is thrown.
    std::unique_ptr<TObject> instance(smtpClass->ConstructWith(typeid(void), nullptr));
    auto* sender = dynamic_cast<TppSMTPCustom*>(instance.get());
    if (!sender)
        throw EInvalidOperation(QStringLiteral("TppSMTPPlugIn.CreateInstance: %1 is no mail sender")
                                    .arg(smtpClass->ClassName()));
    // Given up only once the cast has succeeded; without this both pointers would delete the same
    // object.
    instance.release();
    return std::unique_ptr<TppSMTPCustom>(sender);
}
