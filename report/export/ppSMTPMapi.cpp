/*
 * Hands a report mail to the desktop's composer over Simple MAPI, or to a temporary TppSMTPClient
 * when the mail is not to be previewed. For the composer, the adapter first copies the message
 * into its own strings and lists, then the recipient and file arrays are filled from it, and last
 * FMapiMessage is pointed at those arrays. The arrays must stay unchanged until MAPISendMail
 * returns; ClearMessage then drops everything together. SessionHandle is the whole connection
 * state: nonzero means connected.
 */
#include "report/export/ppSMTPMapi.h"

#include "report/export/ppSMTPClient.h"

#include <algorithm>
#include <array>

VELMIRA_CLASS_INFO(TppSMTPMapi, table) { Q_UNUSED(table); }

namespace {

// The result texts by code; an empty one for the codes MAPI leaves unused.
const std::array<const char*, 27> ErrorTexts = {
    "Success",           "User Abort",         "Undefined Failure",      "Login Failure",
    "Disk Full",         "Insufficient Memory", "Access Denied",         "",
    "Too Many Sessions", "Too Many Files",     "Too Many Recipients",    "Attachment Not Found",
    "Attachment Open Failure", "Attachment Write Failure", "Unknown Recipient", "Bad Recipient Type",
    "No Messages",       "Invalid Message",    "Text To Large",          "Invalid Session",
    "Type Not Supported", "Ambiguous Recipient", "Message In Use",       "Network Failure",
    "Invalid Edit Fields", "Invalid Recipient(s)", "Not Supported"};

void AddRecipients(std::vector<TppMapiRecipient>& aTarget, const TStrings& aAddresses, uint32_t aClass)
{
    for (int i = 0; i < aAddresses.GetCount(); ++i)
        aTarget.push_back({aAddresses.GetStrings(i), aClass});
}

QString NameOfPath(const QString& aPath)
{
    // lastIndexOf gives -1 for a separator that is absent, so the largest of the three is the last
    // separator of any kind. In "C:\out\a.pdf" that is 6, and the name starts at 7: "a.pdf". A
    // path without separators is its own name.
    const qsizetype at = std::max({aPath.lastIndexOf(u'\\'), aPath.lastIndexOf(u'/'), aPath.lastIndexOf(u':')});
    return at < 0 ? aPath : aPath.mid(at + 1);
}

} // namespace

// ---------------------------------------------------------------------------
// TppMapiMessageAdapter

void TppMapiMessageAdapter::Assign(const TppEmailMessage& aMessage)
{
    // The body is built with += and the lists with push_back, so without this a second message
    // would carry the first one's content too.
    Clear();
    FSubject = aMessage.GetSubject();
    // The last line gets its line break too: "a" and "b" become "a\r\nb\r\n".
    for (int i = 0; i < aMessage.GetBody()->GetCount(); ++i)
        FBodyText += aMessage.GetBody()->GetStrings(i) + QStringLiteral("\r\n");
    for (int i = 0; i < aMessage.GetAttachments()->GetCount(); ++i) {
        const QString path = aMessage.GetAttachments()->GetStrings(i);
        FAttachments.push_back({NameOfPath(path), path});
    }
    // Addresses are copied as they stand; the class value alone tells To, Cc and Bcc apart
    // afterwards.
    AddRecipients(FRecipients, *aMessage.GetToAddress(), MAPI_TO);
    AddRecipients(FRecipients, *aMessage.GetToCarbonCopy(), MAPI_CC);
    AddRecipients(FRecipients, *aMessage.GetToBlindCarbonCopy(), MAPI_BCC);
}

void TppMapiMessageAdapter::Clear()
{
    FBodyText.clear();
    FSubject.clear();
    FRecipients.clear();
    FAttachments.clear();
}

// ---------------------------------------------------------------------------
// TppSMTPMapi

TppSMTPMapi::TppSMTPMapi() : FMessageAdapter(std::make_unique<TppMapiMessageAdapter>()) {}

TppSMTPMapi::~TppSMTPMapi() = default;

bool TppSMTPMapi::Connect()
{
    if (MAPILogon(ParentWnd, GetUserID(), GetPassword(), MAPI_LOGON_UI | MAPI_NEW_SESSION, 0, SessionHandle) !=
        SUCCESS_SUCCESS)
        return false;
    SetStatus(QStringLiteral("Connected"));
    return true;
}

bool TppSMTPMapi::Disconnect()
{
    // The handle is dropped before the result is looked at, so GetConnected is false even after a
    // failed logoff.
    const uint32_t result = MAPILogoff(SessionHandle, ParentWnd, 0, 0);
    SessionHandle = 0;
    if (result != SUCCESS_SUCCESS)
        return false;
    SetStatus(QStringLiteral("Disconnected"));
    return true;
}

bool TppSMTPMapi::SendMail(TppEmailMessage* aMessage)
{
    // The desktop's composer always shows its window: a message not to be
    // shown goes through the settings' mail server, and without one it
    // does not go at all rather than open a window nobody asked for.
    if (!GetPreviewEmail()) {
        if (!GetHost().isEmpty())
            return SendThroughServer(aMessage);
        SetEmailError(ppNoMailServerText());
        return false;
    }
    // Connect's result does not stop the send; what is reported below depends on MAPISendMail's
    // own result.
    if (!GetConnected())
        Connect();
    AssignMessageToSMTP(aMessage);
    // Messages without preview have already returned above, so MAPI_DIALOG is set whenever this
    // line is reached.
    const uint32_t result = MAPISendMail(SessionHandle, ParentWnd, FMapiMessage, GetPreviewEmail() ? MAPI_DIALOG : 0, 0);
    if (result != SUCCESS_SUCCESS)
        ErrorMessage(result);
    else
        SetStatus(QStringLiteral("Success"));
    // Must follow the send, because FMapiMessage points into the arrays this empties.
    ClearMessage();
    return result == SUCCESS_SUCCESS;
}

bool TppSMTPMapi::SendThroughServer(TppEmailMessage* aMessage)
{
    // The client lives for this one message, so its status and error text are copied back before
    // it goes out of scope. EmailError is left as it was after a successful send.
    TppSMTPClient server;
    server.SetHost(GetHost());
    server.SetPort(GetPort());
    server.SetUserID(GetUserID());
    server.SetPassword(GetPassword());
    const bool sent = server.SendMail(aMessage);
    SetStatus(server.GetStatus());
    if (!sent)
        SetEmailError(server.GetEmailError());
    return sent;
}

QString ppNoMailServerText()
{
    return QStringLiteral("O e-mail não pode ser enviado sem ser mostrado antes: nenhum servidor de e-mail (SMTP) "
                          "está configurado. Informe o servidor nas configurações de e-mail ou deixe o e-mail ser "
                          "mostrado no programa de e-mail antes do envio");
}

QString ppMapiErrorText(uint32_t aErrorCode)
{
    // The table holds codes 0 to 26; the bound keeps 27 and above from reading past its end. Code
    // 7 is inside the table but has an empty text as well.
    return aErrorCode < ErrorTexts.size() ? QString::fromLatin1(ErrorTexts[aErrorCode]) : QString();
}

void TppSMTPMapi::ErrorMessage(uint32_t aErrorCode) { SetEmailError(ppMapiErrorText(aErrorCode)); }

void TppSMTPMapi::ClearMessage()
{
    // The record goes first, so that it does not point at entries already removed from the arrays.
    FMapiMessage = MapiMessage();
    FAttachArray.clear();
    FRecipArray.clear();
    FMessageAdapter->Clear();
}

void TppSMTPMapi::AssignMessageToSMTP(TppEmailMessage* aMessage)
{
    ClearMessage();
    FMessageAdapter->Assign(*aMessage);
    for (const TppMapiRecipient& recipient : FMessageAdapter->GetRecipients()) {
        // The reference holds until the next emplace_back, which may move the array, so the entry
        // is filled within its own pass.
        MapiRecipDesc& entry = FRecipArray.emplace_back();
        entry.ulRecipClass = recipient.ClassType;
        entry.lpszName = recipient.Recipient;
    }
    for (const TppMapiAttachment& attachment : FMessageAdapter->GetAttachments()) {
        MapiFileDesc& entry = FAttachArray.emplace_back();
        // In Simple MAPI this value means that the attachment has no set position in the body
        // text.
        entry.nPosition = 0xFFFFFFFF;
        entry.lpszFileName = attachment.FileName;
        entry.lpszPathName = attachment.PathName;
    }
    FMapiMessage.lpszSubject = FMessageAdapter->GetSubject();
    FMapiMessage.lpszNoteText = FMessageAdapter->GetBodyText();
    FMapiMessage.nRecipCount = static_cast<uint32_t>(FRecipArray.size());
    // The array addresses are taken only now that both arrays are complete; an emplace_back after
    // this could move the storage and leave the record pointing at freed memory.
    FMapiMessage.lpRecips = FRecipArray.data();
    FMapiMessage.nFileCount = static_cast<uint32_t>(FAttachArray.size());
    FMapiMessage.lpFiles = FAttachArray.data();
}

void RegisterSMTPMapi()
{
    TppSMTPPlugIn::RegisterClass(TppSMTPMapi::ClassInfo());
}
