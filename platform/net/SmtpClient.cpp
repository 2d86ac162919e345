/*
 * Hands one finished message to a mail server over SMTP, or just tries the connection when there
 * is nothing to send. SmtpSend checks the host, builds the address with Url, decides how strictly
 * to encrypt and runs the transfer, during which curl pulls the message through Supply. On
 * failure, Outcome turns curl's code and the server's last reply into a result the caller can act
 * on.
 */
#include "platform/net/SmtpClient.h"

#include <QRegularExpression>

#include "platform/net/CurlLibrary.h"

#include <algorithm>
#include <memory>

namespace {

// A read position over the request's message, which is borrowed and not copied.
struct TSource {
    const QByteArray* Bytes;
    qsizetype At = 0;
};

// Copies as much as fits and moves At forward. A 10-byte message read through a 4-byte buffer
// gives 4, 4, 2 and then 0, which curl takes as the end.
size_t Supply(char* aBuffer, size_t aSize, size_t aCount, void* aSource)
{
    auto* source = static_cast<TSource*>(aSource);
    const size_t room = aSize * aCount;
    const size_t left = size_t(source->Bytes->size() - source->At);
    const size_t bytes = std::min(room, left);
    std::copy_n(source->Bytes->constData() + source->At, bytes, aBuffer);
    source->At += qsizetype(bytes);
    return bytes;
}

// Judged from the text alone, without a lookup: another name that resolves to this machine counts
// as remote, so a password sent to it still needs encryption.
bool IsLoopback(const QString& aHost)
{
    if (aHost.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    static const QRegularExpression ipv4Loopback(QStringLiteral("^127(\\.\\d{1,3}){3}$"));
    return aHost == QStringLiteral("::1") || ipv4Loopback.match(aHost).hasMatch();
}

// For failed transfers. The specific replies come before the general test for 400 and up, which
// would swallow them: 535 is LoginFailed, 550 RecipientsRefused, 554 Refused. A reply below 400,
// or 0 when the server sent none, leaves NetworkFailed.
TSmtpOutcome Outcome(CURLcode aCode, long aReply)
{
    if (aCode == CURLE_LOGIN_DENIED || aReply == 530 || aReply == 534 || aReply == 535)
        return TSmtpOutcome::LoginFailed;
    if (aReply == 550 || aReply == 551 || aReply == 553)
        return TSmtpOutcome::RecipientsRefused;
    if (aReply >= 400)
        return TSmtpOutcome::Refused;
    return TSmtpOutcome::NetworkFailed;
}

// A host is a name or an address; a bracketed IPv6 address for the URL.
QByteArray Url(const TSmtpRequest& aRequest)
{
    const int32_t port = aRequest.Port > 0 ? aRequest.Port : 25;
    const QString host = aRequest.Host.contains(u':') ? u'[' + aRequest.Host + u']' : aRequest.Host;
    return QStringLiteral("%1://%2:%3").arg(port == 465 ? QStringLiteral("smtps") : QStringLiteral("smtp"), host)
        .arg(port)
        .toUtf8();
}

} // namespace

TSmtpResult SmtpSend(const TSmtpRequest& aRequest)
{
    TSmtpResult result;
    // Inside the URL a "/" would end the host and an "@" would turn what precedes it into a user
    // name.
    if (aRequest.Host.isEmpty() || aRequest.Host.contains(u'/') || aRequest.Host.contains(u'@')) {
        result.Error = QStringLiteral("SmtpSend: no mail server address");
        return result;
    }
    const TCurlTransfer transfer = NewCurlTransfer();
    if (!transfer.Handle) {
        result.Error = QStringLiteral("SmtpSend: %1").arg(transfer.Error);
        return result;
    }
    const TCurlLibrary* lib = transfer.Library;
    CURL* h = transfer.Handle.get();
    const QByteArray url = Url(aRequest);
    const QByteArray user = aRequest.User.toUtf8();
    const QByteArray password = aRequest.Password.toUtf8();
    // An empty sender becomes "<>", SMTP's null return path.
    const QByteArray sender = '<' + aRequest.Sender.toUtf8() + '>';
    lib->EasySetopt(h, CURLOPT_URL, url.constData());
    lib->EasySetopt(h, CURLOPT_NOSIGNAL, 1L);
    lib->EasySetopt(h, CURLOPT_PROXY, "");
    lib->EasySetopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    lib->EasySetopt(h, CURLOPT_CONNECTTIMEOUT, long(aRequest.ConnectSeconds));
    lib->EasySetopt(h, CURLOPT_TIMEOUT, long(aRequest.TotalSeconds));
    // A password travels only encrypted, unless it stays on this machine.
    const bool mustEncrypt = !aRequest.Password.isEmpty() && !IsLoopback(aRequest.Host);
    // CURLUSESSL_ALL fails the transfer when the server offers no TLS; CURLUSESSL_TRY carries on
    // in plain text.
    lib->EasySetopt(h, CURLOPT_USE_SSL, long(mustEncrypt ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!aRequest.User.isEmpty()) {
        lib->EasySetopt(h, CURLOPT_USERNAME, user.constData());
        lib->EasySetopt(h, CURLOPT_PASSWORD, password.constData());
    }
    curl_slist* recipients = nullptr;
    for (const QString& recipient : aRequest.Recipients)
        recipients = lib->SlistAppend(recipients, ('<' + recipient.toUtf8() + '>').constData());
    // curl keeps just the pointer to this list, so it has to outlive EasyPerform.
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipientList(recipients, lib->SlistFreeAll);
    TSource source{&aRequest.Message};
    // Without recipients or a message, curl connects, logs in if a user is set, and stops there.
    // Success is reported as Sent in this case too.
    const bool probe = !recipients || aRequest.Message.isEmpty();
    if (probe) {
        lib->EasySetopt(h, CURLOPT_CONNECT_ONLY, 1L);
    } else {
        lib->EasySetopt(h, CURLOPT_MAIL_FROM, sender.constData());
        lib->EasySetopt(h, CURLOPT_MAIL_RCPT, recipients);
        lib->EasySetopt(h, CURLOPT_READFUNCTION, Supply);
        lib->EasySetopt(h, CURLOPT_READDATA, &source);
        lib->EasySetopt(h, CURLOPT_UPLOAD, 1L);
        lib->EasySetopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(aRequest.Message.size()));
    }
    // Zeroed so that an empty first character shows curl wrote no detail; the error text then
    // falls back to EasyStrerror.
    char error[CURL_ERROR_SIZE] = {};
    lib->EasySetopt(h, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = lib->EasyPerform(h);
    // Stays 0 when the connection failed before any reply, and the error text then ends in "(0)".
    long reply = 0;
    lib->EasyGetinfo(h, CURLINFO_RESPONSE_CODE, &reply);
    if (code == CURLE_OK) {
        result.Outcome = TSmtpOutcome::Sent;
        return result;
    }
    result.Outcome = Outcome(code, reply);
    result.Error = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(error[0] ? error : lib->EasyStrerror(code))).arg(reply);
    return result;
}
