#pragma once
// One synchronous SMTP submission on the calling thread, over libcurl: the
// envelope (sender and every recipient) and the message's bytes as they
// stand. Port 465 speaks TLS from the start, any other port asks for
// STARTTLS; a password goes only over TLS or to the loopback, so a server
// that offers no TLS elsewhere refuses the login. Connecting and the whole
// talk are timed out; no proxy is taken from the environment.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

struct TSmtpRequest {
    QString Host;
    // 0 for the submission port of the settings: 465 with TLS is not guessed.
    int32_t Port = 0;
    QString User;
    QString Password;
    QString Sender;
    QStringList Recipients;
    // The whole message, lines ending in CR LF.
    QByteArray Message;
    int32_t ConnectSeconds = 15;
    int32_t TotalSeconds = 120;
};

enum class TSmtpOutcome { Sent, LoginFailed, NetworkFailed, RecipientsRefused, Refused };

struct TSmtpResult {
    TSmtpOutcome Outcome = TSmtpOutcome::NetworkFailed;
    // What went wrong, from libcurl and the server's last reply.
    QString Error;
};

// The message sent; with no recipients (or no message) only the connection
// and the login are tried.
TSmtpResult SmtpSend(const TSmtpRequest& aRequest);
