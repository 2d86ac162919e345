/*
 * Turns the inherited mail settings into an SMTP request and the outcome into an error-table text.
 * Connect and SendMail each build their own request, so SendMail neither needs an earlier Connect
 * nor changes FConnected. Failures leave through Fail, which sets both the status and EmailError.
 */
#include "report/export/ppSMTPClient.h"

#include "platform/net/SmtpClient.h"
#include "platform/rtl/StringList.h"
#include "report/export/ppMimeMessage.h"
#include "report/export/ppSMTPMapi.h"
#include "report/foundation/ppTypes.h"

#include <QDateTime>
#include <QUuid>

VELMIRA_CLASS_INFO(TppSMTPClient, table) { Q_UNUSED(table); }

namespace {

// Codes of the error table that Simple MAPI's header does not name.
constexpr uint32_t InvalidMessage = 17;
constexpr uint32_t NetworkFailure = 23;

TSmtpRequest Request(const TppSMTPCustom& aSender)
{
    TSmtpRequest request;
    request.Host = aSender.GetHost();
    request.Port = aSender.GetPort();
    request.User = aSender.GetUserID();
    request.Password = aSender.GetPassword();
    return request;
}

// Refused leaves the switch for the general failure below, and so would an outcome without a case
// of its own.
uint32_t ResultCode(TSmtpOutcome aOutcome)
{
    switch (aOutcome) {
    case TSmtpOutcome::Sent:
        return SUCCESS_SUCCESS;
    case TSmtpOutcome::LoginFailed:
        return MAPI_E_LOGIN_FAILURE;
    case TSmtpOutcome::RecipientsRefused:
        return MAPI_E_INVALID_RECIPS;
    case TSmtpOutcome::NetworkFailed:
        return NetworkFailure;
    case TSmtpOutcome::Refused:
        break;
    }
    return MAPI_E_FAILURE;
}

} // namespace

TppSMTPClient::TppSMTPClient() = default;

TppSMTPClient::~TppSMTPClient() = default;

// The detail goes to the status and the table's text to EmailError. The result is false so that a
// caller can return the call itself.
bool TppSMTPClient::Fail(uint32_t aCode, const QString& aDetail)
{
    SetStatus(aDetail);
    SetEmailError(ppMapiErrorText(aCode));
    return false;
}

bool TppSMTPClient::Connect()
{
    // The request carries no sender, recipients or message here, so Sent means no more than that
    // the server accepted the login.
    const TSmtpResult result = SmtpSend(Request(*this));
    FConnected = result.Outcome == TSmtpOutcome::Sent;
    if (!FConnected)
        return Fail(ResultCode(result.Outcome), result.Error);
    SetStatus(QStringLiteral("Connected"));
    return true;
}

bool TppSMTPClient::Disconnect()
{
    // This class holds no session of its own, so resetting the flag is all there is to do.
    FConnected = false;
    SetStatus(QStringLiteral("Disconnected"));
    return true;
}

bool TppSMTPClient::SendMail(TppEmailMessage* aMessage)
{
    if (!TppMimeMessage::IsSafeAddress(aMessage->GetFromAddress()))
        return Fail(InvalidMessage, QStringLiteral("O endereço do remetente não é um endereço de e-mail válido."));
    TSmtpRequest request = Request(*this);
    request.Sender = aMessage->GetFromAddress();
    // The three lists become one recipient list. Blank entries are skipped, but one bad address
    // ends the whole send before the server is reached.
    for (const TStrings* list : {aMessage->GetToAddress(), aMessage->GetToCarbonCopy(), aMessage->GetToBlindCarbonCopy()})
        for (int i = 0; i < list->GetCount(); ++i) {
            const QString address = list->GetStrings(i).trimmed();
            if (address.isEmpty())
                continue;
            if (!TppMimeMessage::IsSafeAddress(address))
                return Fail(MAPI_E_INVALID_RECIPS, QStringLiteral("\"%1\" não é um endereço de e-mail válido.").arg(address));
            request.Recipients << address;
        }
    // Also reached when the lists hold nothing but blank entries.
    if (request.Recipients.isEmpty())
        return Fail(MAPI_E_INVALID_RECIPS, QStringLiteral("A mensagem não tem destinatário."));
    try {
        // Each build gets a fresh UUID string. An EEmailError is reported as a missing attachment,
        // with its own message in the status.
        request.Message = TppMimeMessage::Build(*aMessage, QUuid::createUuid().toString());
    } catch (const EEmailError& error) {
        return Fail(MAPI_E_ATTACHMENT_NOT_FOUND, error.Message());
    }
    const TSmtpResult result = SmtpSend(request);
    if (result.Outcome != TSmtpOutcome::Sent)
        return Fail(ResultCode(result.Outcome), result.Error);
    SetStatus(QStringLiteral("Success"));
    return true;
}

void RegisterSMTPClient() { TppSMTPPlugIn::RegisterClass(TppSMTPClient::ClassInfo()); }
