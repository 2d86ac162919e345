/*
 * Builds a complete e-mail message as bytes from a message object. Build writes the headers and
 * then wraps the content from the inside out: the plain text part, a multipart/alternative around
 * it when there is HTML, and a multipart/mixed around that when there are attachments. Text and
 * attachments travel as base64, while names, subject and file names are flattened to one line and
 * encoded when they are not plain ASCII. Nothing is kept between calls, but attachment streams are
 * repositioned and read.
 */
#include "report/export/ppMimeMessage.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RegularFile.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppSMTPCustom.h"
#include "report/foundation/ppTypes.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>

#include <map>

VELMIRA_CLASS_INFO(TppStreamAttachment, table) { Q_UNUSED(table); }

namespace {

const QByteArray CRLF("\r\n");

bool IsPrintableAscii(const QString& aText)
{
    for (QChar c : aText)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// A line break inside a header value would end the header and start another, so every control
// character below 0x20 becomes a space. A CR LF pair therefore leaves two spaces.
QString OneLine(const QString& aText)
{
    QString text = aText;
    for (QChar& c : text)
        if (c == u'\r' || c == u'\n' || c.unicode() < 0x20)
            c = u' ';
    return text;
}

// Base64 in lines of 76 characters.
QByteArray Base64Lines(const QByteArray& aBytes)
{
    const QByteArray encoded = aBytes.toBase64();
    QByteArray lines;
    // 100 bytes encode to 136 characters, giving one line of 76 and one of 60. Each line, the last
    // included, ends in CRLF, so a boundary can follow directly; empty input gives no line at all.
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        lines += encoded.mid(at, 76) + CRLF;
    return lines;
}

// "Name <address>", the name quoted or encoded as it needs.
QByteArray Mailbox(const QString& aName, const QString& aAddress)
{
    const QString name = OneLine(aName).trimmed();
    if (name.isEmpty())
        return aAddress.toUtf8();
    // Encoded words are not recognised inside quotes, so an encoded name stands unquoted.
    if (!IsPrintableAscii(name))
        return TppMimeMessage::EncodeHeaderText(name) + " <" + aAddress.toUtf8() + '>';
    QString quoted = name;
    // Backslashes are doubled first; the other way round, those added before the quotes would be
    // doubled too and the quotes would end the string early.
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return '"' + quoted.toLatin1() + "\" <" + aAddress.toUtf8() + '>';
}

QByteArray AddressList(const TStrings& aAddresses)
{
    QByteArray list;
    for (int i = 0; i < aAddresses.GetCount(); ++i) {
        // One address per line. The space after the CRLF marks a continuation; without it the next
        // address would be read as a new header.
        if (!list.isEmpty())
            list += "," + CRLF + " ";
        list += aAddresses.GetStrings(i).toUtf8();
    }
    return list;
}

QByteArray Lines(const TStrings& aLines)
{
    QByteArray text;
    for (int i = 0; i < aLines.GetCount(); ++i)
        text += aLines.GetStrings(i).toUtf8() + CRLF;
    return text;
}

QByteArray ContentType(const QString& aFileName)
{
    static const std::map<QString, QByteArray> types = {
        {QStringLiteral("pdf"), "application/pdf"},    {QStringLiteral("txt"), "text/plain"},
        {QStringLiteral("csv"), "text/csv"},           {QStringLiteral("png"), "image/png"},
        {QStringLiteral("jpg"), "image/jpeg"},         {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("gif"), "image/gif"},          {QStringLiteral("bmp"), "image/bmp"},
        {QStringLiteral("emf"), "image/emf"},          {QStringLiteral("wmf"), "image/wmf"},
        {QStringLiteral("rtf"), "application/rtf"},    {QStringLiteral("doc"), "application/msword"},
        {QStringLiteral("xls"), "application/vnd.ms-excel"},
        {QStringLiteral("xlsx"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {QStringLiteral("html"), "text/html"},         {QStringLiteral("raf"), "application/octet-stream"}};
    // Only the last suffix counts, in lower case: "Report.PDF" is found as "pdf", while "a.tar.gz"
    // is looked up as "gz" and falls back to application/octet-stream.
    const auto type = types.find(QFileInfo(aFileName).suffix().toLower());
    return type == types.end() ? QByteArray("application/octet-stream") : type->second;
}

// The file's name as a parameter: plain when it is simple ASCII, else in
// RFC 2231's form.
QByteArray FileNameParameter(const QString& aName)
{
    const QString name = OneLine(aName);
    if (IsPrintableAscii(name) && !name.contains(u'"') && !name.contains(u'\\'))
        return "filename=\"" + name.toLatin1() + '"';
    // Quotes, backslashes and non-ASCII characters are percent-encoded from UTF-8: "relatório.pdf"
    // becomes "relat%C3%B3rio.pdf".
    return "filename*=utf-8''" + name.toUtf8().toPercentEncoding();
}

QByteArray AttachmentBytes(const TStrings& aAttachments, int aIndex)
{
    // An entry without an object, or with one of another class, is taken as the path of a file.
    if (auto* attachment = dynamic_cast<TppStreamAttachment*>(aAttachments.GetObjects(aIndex))) {
        TStream* stream = attachment->GetStream();
        QByteArray bytes(qsizetype(stream->GetSize()), Qt::Uninitialized);
        // The whole stream is sent wherever its position stood; the position is not restored
        // afterwards.
        stream->SetPosition(0);
        stream->ReadBuffer(bytes.data(), bytes.size());
        return bytes;
    }
    // A name that is, or has become, a FIFO or a device is refused at the
    // open, never waited on: the look and the read are one step.
    const QString fileName = aAttachments.GetStrings(aIndex);
    try {
        return ReadFileBytes(fileName);
    } catch (const Exception& error) {
        throw EEmailError(QStringLiteral("O anexo %1 não pôde ser lido: %2")
                              .arg(fileName, error.Message()));
    }
}

QByteArray Rfc5322Date()
{
    const QDateTime now = QDateTime::currentDateTime();
    // In minutes, with the sign written separately so that both parts come from the absolute
    // value: -12600 seconds are -210 minutes and give "-0330". The C locale keeps day and month
    // names English, as the header requires.
    const int32_t offset = now.offsetFromUtc() / 60;
    return QLocale::c().toString(now, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")).toLatin1() +
           QStringLiteral("%1%2%3")
               .arg(offset < 0 ? u'-' : u'+')
               .arg(std::abs(offset) / 60, 2, 10, QChar(u'0'))
               .arg(std::abs(offset) % 60, 2, 10, QChar(u'0'))
               .toLatin1();
}

QByteArray TextPart(const QByteArray& aType, const QByteArray& aText)
{
    return "Content-Type: " + aType + "; charset=utf-8" + CRLF + "Content-Transfer-Encoding: base64" + CRLF + CRLF +
           Base64Lines(aText);
}

} // namespace

// Tests the form only: exactly one '@', not at either end, and no space, control character or
// delimiter that could end the address or its header line. An empty address fails because it has
// no '@', which is how Build leaves out optional headers.
bool TppMimeMessage::IsSafeAddress(const QString& aAddress)
{
    if (aAddress.count(u'@') != 1 || aAddress.startsWith(u'@') || aAddress.endsWith(u'@'))
        return false;
    for (QChar c : aAddress)
        if (c.unicode() <= 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u',' || c == u';' || c == u'\\' ||
            c.unicode() == 0x7F)
            return false;
    return true;
}

QByteArray TppMimeMessage::EncodeHeaderText(const QString& aText)
{
    const QString text = OneLine(aText);
    if (IsPrintableAscii(text))
        return text.toLatin1();
    // Words of at most 45 bytes of UTF-8 (60 in base64), never splitting a
    // character, so each encoded word stays within 75 characters.
    QByteArray encoded;
    QByteArray word;
    const auto flush = [&] {
        if (word.isEmpty())
            return;
        // Readers drop the folded white space between neighbouring encoded words, so the pieces
        // join again without a gap.
        if (!encoded.isEmpty())
            encoded += CRLF + " ";
        encoded += "=?utf-8?B?" + word.toBase64() + "?=";
        word.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is converted as one character; its halves alone are not valid UTF-8.
        // The loop's own increment makes up the rest of the step.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        i += length - 1;
        // With "é" at 2 bytes each, 22 of them make 44 and the 23rd would make 46, so the word is
        // closed at 44 bytes: 60 characters in base64, 72 with the markers.
        if (word.size() + character.size() > 45)
            flush();
        word += character;
    }
    flush();
    return encoded;
}

QByteArray TppMimeMessage::Build(const TppEmailMessage& aMessage, const QString& aBoundarySeed)
{
    // The seed alone decides the boundaries and the Message-ID, so the caller must pass a
    // different one for each message; the same seed gives the same identifier.
    const QByteArray hash = QCryptographicHash::hash(aBoundarySeed.toUtf8(), QCryptographicHash::Sha1).toHex();
    // Base64 contains neither '-' nor '_', so no encoded line can be mistaken for a boundary. The
    // differing prefixes keep the outer and inner multipart apart.
    const QByteArray mixed = "=_velmira_mixed_" + hash.left(24);
    const QByteArray alternative = "=_velmira_alt_" + hash.left(24);
    QByteArray head;
    head += "Date: " + Rfc5322Date() + CRLF;
    head += "From: " + Mailbox(aMessage.GetFromName(), aMessage.GetFromAddress()) + CRLF;
    if (aMessage.GetToAddress()->GetCount() > 0)
        head += "To: " + AddressList(*aMessage.GetToAddress()) + CRLF;
    if (aMessage.GetToCarbonCopy()->GetCount() > 0)
        head += "Cc: " + AddressList(*aMessage.GetToCarbonCopy()) + CRLF;
    // An address that is empty or fails the test drops its header without an error; the same holds
    // for the receipt below.
    if (IsSafeAddress(aMessage.GetReplyTo()))
        head += "Reply-To: " + aMessage.GetReplyTo().toUtf8() + CRLF;
    if (IsSafeAddress(aMessage.GetReceiptAddress()))
        head += "Disposition-Notification-To: " + aMessage.GetReceiptAddress().toUtf8() + CRLF;
    head += "Subject: " + EncodeHeaderText(aMessage.GetSubject()) + CRLF;
    head += "Message-ID: <" + hash.left(32) + '.' + aMessage.GetFromAddress().section(u'@', 1).toUtf8() + '>' + CRLF;
    head += "MIME-Version: 1.0" + CRLF;

    // The part starts with its own Content-Type line, and head has no closing blank line. Without
    // attachments these lines thus become headers of the message itself, so nothing may come
    // between head and body.
    QByteArray body = TextPart("text/plain", Lines(*aMessage.GetBody()));
    // Plain text comes before HTML because readers show the last alternative they can handle.
    if (aMessage.GetBodyHtml()->GetCount() > 0)
        body = "Content-Type: multipart/alternative; boundary=\"" + alternative + '"' + CRLF + CRLF + "--" +
               alternative + CRLF + body + "--" + alternative + CRLF +
               TextPart("text/html", Lines(*aMessage.GetBodyHtml())) + "--" + alternative + "--" + CRLF;
    const TStrings& attachments = *aMessage.GetAttachments();
    if (attachments.GetCount() == 0)
        return head + body;
    QByteArray parts = "Content-Type: multipart/mixed; boundary=\"" + mixed + '"' + CRLF + CRLF;
    parts += "--" + mixed + CRLF + body;
    for (int i = 0; i < attachments.GetCount(); ++i) {
        // Only the bare name is sent, never the sender's folder; the content type is derived from
        // it too, also for stream attachments.
        const QString name = QFileInfo(attachments.GetStrings(i)).fileName();
        parts += "--" + mixed + CRLF;
        parts += "Content-Type: " + ContentType(name) + CRLF;
        parts += "Content-Transfer-Encoding: base64" + CRLF;
        parts += "Content-Disposition: attachment; " + FileNameParameter(name) + CRLF + CRLF;
        // An attachment that cannot be read throws from here, so the caller gets no partial
        // message.
        parts += Base64Lines(AttachmentBytes(attachments, i));
    }
    return head + parts + "--" + mixed + "--" + CRLF;
}
