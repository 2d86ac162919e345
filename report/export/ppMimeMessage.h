#pragma once
// An e-mail message as the bytes a mail server takes (RFC 5322 with MIME):
// the date, sender, To and Cc (the blind copies stay in the envelope only),
// reply and receipt addresses, the subject as encoded words, the plain body
// in UTF-8 with the HTML body as its alternative, and every attachment in
// base64 under its name (RFC 2231 when it is not plain ASCII). Lines end in
// CR LF. No text of the message can start a header or a command of its own.

#include "platform/core/Classes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TppEmailMessage;
class TStream;

// An attachment a caller's stream holds: the object of its entry in the
// message's attachments, the entry's text naming it.
class TppStreamAttachment : public TObject {
    VELMIRA_CLASS(TppStreamAttachment, TObject)

public:
    explicit TppStreamAttachment(TStream* aStream) : FStream(aStream) {}
    TStream* GetStream() const { return FStream; }

private:
    TStream* FStream;
};

class TppMimeMessage {
public:
    // An attachment that cannot be read raises EEmailError naming it.
    static QByteArray Build(const TppEmailMessage& aMessage, const QString& aBoundarySeed);

    // Whether the address can stand in a header and an SMTP command: no
    // line break, no angle bracket, nothing outside printable ASCII but
    // UTF-8 letters, one "@".
    static bool IsSafeAddress(const QString& aAddress);
    // The text as RFC 2047 encoded words when it is not printable ASCII,
    // line breaks turned into blanks.
    static QByteArray EncodeHeaderText(const QString& aText);
};
