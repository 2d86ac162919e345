// The SMTP sender against aiosmtpd on the loopback (or, when
// VELMIRA_TEST_SMTP names host:port, against that server, checking only the
// result): what arrives is parsed by Python's email package.

#include "MailSinkSupport.h"
#include "MailTestSupport.h"

#include "report/export/ppEmail.h"
#include "report/export/ppSMTPClient.h"
#include "report/export/ppSMTPMapi.h"
#include "report/export/ppTextFileDevice.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppSMTPCustom.h"
#include "report/foundation/ppTypes.h"
#include "tests/support/FakeComposer.h"
#include "tests/support/PythonTools.h"

#include <QJsonArray>
#include <QProcess>

namespace {

// Fills in everything a message needs: format, the sink's host and port, a login, the sender and
// four addresses (two To, one Cc, one Bcc). A call overwrites these settings, so a test that wants
// one of them different changes it afterwards.
void Address(TppProducer& aReport, const TMailSink& aSink, const QString& aFormat)
{
    TppEmailSettings& settings = *aReport.GetEmailSettings();
    settings.SetReportFormat(aFormat);
    settings.SetHostAddress(aSink.Host);
    settings.SetPort(aSink.Port);
    settings.SetUserName(QStringLiteral("fornecedor"));
    settings.SetPassword(QStringLiteral("segredo"));
    settings.SetFromAddress(QStringLiteral("vendas@fornecedora.example"));
    settings.SetFromName(QStringLiteral("Fornecedora São João Ltda"));
    settings.SetReplyTo(QStringLiteral("respostas@fornecedora.example"));
    // Two addresses in one string, parted by a semicolon; they have to arrive as two recipients.
    settings.GetRecipients()->SetText(QStringLiteral("compras@prefeitura.example; licita@prefeitura.example"));
    settings.GetCarbonCopy()->SetText(QStringLiteral("gerente@fornecedora.example"));
    settings.GetBlindCarbonCopy()->SetText(QStringLiteral("arquivo@fornecedora.example"));
    // The ordinal sign, the dash and the cedilla lie outside ASCII, so the subject has to survive
    // header encoding and decoding.
    settings.SetSubject(QStringLiteral("Proposta nº 42 — cotação de preços"));
    settings.GetBody()->SetText(QStringLiteral("Prezados,\nsegue a proposta."));
    settings.GetSignature()->SetText(QStringLiteral("--\nFornecedora São João"));
    // The exported file has to outlive the sending: a test reads it back and compares it with the
    // attachment.
    settings.SetDeleteFile(false);
}

// The sink's JSON carries attachment data as base64, which is plain ASCII, so toLatin1 loses
// nothing. aIndex counts from 0 and must exist, while the sink numbers its messages from 1.
QByteArray Attachment(const QJsonObject& aMessage, int aIndex)
{
    return QByteArray::fromBase64(
        aMessage[QStringLiteral("attachments")].toArray()[aIndex].toObject()[QStringLiteral("data")].toString().toLatin1());
}

} // namespace

TEST(ppSMTPClient, AReportArrivesWholeWithTheBlindCopyOnlyInTheEnvelope)
{
    TMailSink sink;
    if (!sink.Ready())
        GTEST_SKIP() << "no SMTP server (python3-aiosmtpd missing)";
    // Has to stand before any sending: it puts the SMTP client in place as the registered sender.
    const TSMTPClientRegistered registered;
    RegisterPDFClasses();
    // Tells which sender is registered: the SMTP client asks for a login, the MAPI sender answers
    // false.
    EXPECT_TRUE(TppSMTPPlugIn::CreateInstance()->GetLoginRequired());
    TMailedReport report(QStringLiteral("Proposta 42"), 2);
    Address(report, sink, QStringLiteral("PDF"));
    report.SendMail();
    // SendMail throws on a refusal, so getting here is already the result; the page images below
    // are not sent to an outside server.
    if (sink.Outside)
        return;
    ASSERT_EQ(sink.Count(), 1);
    const QJsonObject message = sink.Message(1);
    // Python's parser lists what is malformed in a message instead of failing, so an empty list
    // means well-formed MIME. On failure the whole message is printed.
    EXPECT_TRUE(message[QStringLiteral("defects")].toArray().isEmpty()) << QJsonDocument(message).toJson().toStdString();
    const QJsonObject headers = message[QStringLiteral("headers")].toObject();
    EXPECT_EQ(headers[QStringLiteral("To")].toString(),
              QStringLiteral("compras@prefeitura.example, licita@prefeitura.example"));
    EXPECT_EQ(headers[QStringLiteral("Cc")].toString(), QStringLiteral("gerente@fornecedora.example"));
    EXPECT_FALSE(headers.contains(QStringLiteral("Bcc")));
    EXPECT_EQ(headers[QStringLiteral("Subject")].toString(), QStringLiteral("Proposta nº 42 — cotação de preços"));
    EXPECT_EQ(headers[QStringLiteral("From")].toString(),
              QStringLiteral("Fornecedora São João Ltda <vendas@fornecedora.example>"));
    EXPECT_EQ(headers[QStringLiteral("Reply-To")].toString(), QStringLiteral("respostas@fornecedora.example"));
    // The order counts too: the two To addresses, then Cc, then Bcc. The blind copy is the fourth
    // recipient here and has no header above.
    EXPECT_EQ(message[QStringLiteral("rcpt")].toArray().toVariantList(),
              (QVariantList{QStringLiteral("compras@prefeitura.example"), QStringLiteral("licita@prefeitura.example"),
                            QStringLiteral("gerente@fornecedora.example"), QStringLiteral("arquivo@fornecedora.example")}));
    // Body and signature are joined line by line, each line closed by a break: two lines of each
    // give four.
    EXPECT_EQ(message[QStringLiteral("plain")].toString(),
              QStringLiteral("Prezados,\nsegue a proposta.\n--\nFornecedora São João\n"));
    // SendMail leaves the name of the file it exported in the settings.
    const QString exported = report.GetEmailSettings()->GetFileName();
    QFile pdf(exported);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << exported.toStdString();
    // Compared byte for byte, since a PDF is binary and a changed line break would damage it.
    EXPECT_EQ(Attachment(message, 0), pdf.readAll());
    QFile::copy(exported, TestOutput::FilePath(QStringLiteral("smtp-proposta.pdf")));

    // Page images go one attachment a page, in a message of their own.
    TMailedReport pictures(QStringLiteral("Folhas"), 3);
    Address(pictures, sink, QStringLiteral("PNG"));
    pictures.SendMail();
    // The sink still holds the PDF message, so this one is number 2.
    ASSERT_EQ(sink.Count(), 2);
    const QJsonArray attachments = sink.Message(2)[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 3);
    // Index 2 is the third page; the file names count pages from 1.
    EXPECT_EQ(attachments[2].toObject()[QStringLiteral("name")].toString(), QStringLiteral("Folhas_3.png"));
    EXPECT_EQ(attachments[2].toObject()[QStringLiteral("type")].toString(), QStringLiteral("image/png"));
}

// Each refusal is the error table's text, and nothing a field holds adds a
// header or a command.
TEST(ppSMTPClient, RefusalsComeBackAsTheErrorTablesTexts)
{
    TMailSink sink;
    if (!sink.Ready() || sink.Outside)
        GTEST_SKIP() << "no local SMTP server (python3-aiosmtpd missing)";
    const TSMTPClientRegistered registered;
    // One departure from the good settings of Address, and the exact text of the error it must
    // raise.
    struct TCase {
        const char* Name;
        std::function<void(TppEmailSettings&)> Change;
        QString Error;
    };
    // Each case spoils one thing only, so the error text can be traced to it. Port 1 stands for a
    // port where nothing listens.
    const TCase cases[] = {
        {"wrong password", [](TppEmailSettings& s) { s.SetPassword(QStringLiteral("errada")); },
         QStringLiteral("Login Failure")},
        {"refused recipient",
         [](TppEmailSettings& s) { s.GetRecipients()->SetText(QStringLiteral("ninguem@refused.example")); },
         QStringLiteral("Invalid Recipient(s)")},
        {"no sender", [](TppEmailSettings& s) { s.SetFromAddress(QString()); }, QStringLiteral("Invalid Message")},
        {"closed port", [](TppEmailSettings& s) { s.SetPort(1); }, QStringLiteral("Network Failure")},
        {"command in an address",
         [](TppEmailSettings& s) {
             // SetText takes a list of addresses, as in Address; Clear and Add put this text in as
             // a single entry.
             s.GetRecipients()->Clear();
             // Written out unchanged, the line break would end the first RCPT command and start a
             // second one for another recipient. The entry has to be refused as a whole.
             s.GetRecipients()->Add(QStringLiteral("a@b.example>\r\nRCPT TO:<intruso@example.com"));
         },
         QStringLiteral("Invalid Recipient(s)")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new report for each case, so no spoiled setting reaches the next one.
        TMailedReport report(QStringLiteral("Recusado"), 1);
        Address(report, sink, QStringLiteral("TextFile"));
        // Must follow Address, which would overwrite the change.
        c.Change(*report.GetEmailSettings());
        try {
            report.SendMail();
            // Not fatal: the remaining cases still run.
            ADD_FAILURE() << "sent";
        } catch (const EEmailError& error) {
            EXPECT_EQ(error.Message(), c.Error);
        }
    }
    // Counted over the whole loop: no refused message reached the sink, not even in part.
    EXPECT_EQ(sink.Count(), 0);

    TMailedReport report(QStringLiteral("Cabecalho"), 1);
    Address(report, sink, QStringLiteral("TextFile"));
    // Unlike a line break in an address, one in the subject does not stop the message; it must
    // only fail to start a header.
    report.GetEmailSettings()->SetSubject(QStringLiteral("Oi\r\nBcc: intruso@example.com"));
    report.SendMail();
    ASSERT_EQ(sink.Count(), 1);
    const QJsonObject message = sink.Message(1);
    const QJsonObject headers = message[QStringLiteral("headers")].toObject();
    EXPECT_FALSE(headers.contains(QStringLiteral("Bcc")));
    // CR and LF each become a blank, hence the two blanks after "Oi", and the rest stays subject
    // text.
    EXPECT_EQ(headers[QStringLiteral("Subject")].toString(), QStringLiteral("Oi  Bcc: intruso@example.com"));
    // The four recipients of Address; an address taken from the subject would be a fifth.
    EXPECT_EQ(message[QStringLiteral("rcpt")].toArray().size(), 4);

    // The login test of the dialog: the server is reached and logs in.
    TppSMTPClient client;
    client.SetHost(sink.Host);
    client.SetPort(sink.Port);
    client.SetUserID(QStringLiteral("fornecedor"));
    client.SetPassword(QStringLiteral("segredo"));
    // Connect needs no message, only host, port and login.
    EXPECT_TRUE(client.Connect());
    client.SetPassword(QStringLiteral("errada"));
    // The same client again: the second Connect has to log in with the new password and not answer
    // from the first session. It reports by its result and GetEmailError, where a report's
    // SendMail throws.
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ(client.GetEmailError(), QStringLiteral("Login Failure"));
}

// The files of e-mail groups go one message a group, each with its file.
TEST(ppSMTPClient, EachEmailGroupIsAMessageOfItsOwn)
{
    TMailSink sink;
    if (!sink.Ready() || sink.Outside)
        GTEST_SKIP() << "no local SMTP server (python3-aiosmtpd missing)";
    const TSMTPClientRegistered registered;
    const QString folder = TestOutput::FilePath(QStringLiteral("smtp-groups"));
    // Starts from an empty folder, so no file of an earlier run is left in it.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // Not sent itself; it only carries the settings that Address fills in, to be copied for each
    // group.
    TMailedReport owner(QStringLiteral("Grupos"), 1);
    // The pages get plain pointers to these settings, so the settings are declared first and
    // outlive both the export and the pages.
    std::vector<std::unique_ptr<TppEmailSettings>> settings;
    std::vector<std::unique_ptr<TppPage>> pages;
    for (const QString& region : {QStringLiteral("Norte"), QStringLiteral("Sul")}) {
        Address(owner, sink, QStringLiteral("TextFile"));
        settings.push_back(std::make_unique<TppEmailSettings>());
        settings.back()->Assign(owner.GetEmailSettings());
        // Replaces the To list alone; Cc and Bcc stay as Address set them.
        settings.back()->GetRecipients()->SetText(region.toLower() + QStringLiteral("@prefeitura.example"));
        // Numbers the pages 1 and 2, the size being read before the page is added; the flag is
        // true for the last page only.
        pages.push_back(NewPage(int32_t(pages.size()) + 1, region == QStringLiteral("Sul")));
        AddText(*pages.back(), 0, 0, dtString, region, QStringLiteral("Região ") + region);
        // New job and suffix together start a file for this page, such as Proposta_Norte.csv.
        pages.back()->SetNewJob(true);
        pages.back()->SetFileSuffix(region);
        pages.back()->SetEmailFile(true);
        pages.back()->SetEmailSettings(settings.back().get());
    }
    TppTextFileDevice device(nullptr);
    // There is no call to SendMail: the export itself mails each group's file.
    Export(device, folder + QStringLiteral("/Proposta.csv"), {pages[0].get(), pages[1].get()});
    ASSERT_EQ(sink.Count(), 2);
    for (int i = 1; i <= 2; ++i) {
        const QJsonObject message = sink.Message(i);
        const QString region = i == 1 ? QStringLiteral("Norte") : QStringLiteral("Sul");
        // To comes first in the envelope, so the first recipient is the group's own address.
        EXPECT_EQ(message[QStringLiteral("rcpt")].toArray().first().toString(),
                  region.toLower() + QStringLiteral("@prefeitura.example"));
        const QJsonArray attachments = message[QStringLiteral("attachments")].toArray();
        ASSERT_EQ(attachments.size(), 1);
        EXPECT_EQ(attachments[0].toObject()[QStringLiteral("name")].toString(),
                  QStringLiteral("Proposta_%1.csv").arg(region));
        // Only the last page's last line goes without a line break.
        EXPECT_EQ(Attachment(message, 0), "\"Região " + region.toUtf8() + (i == 1 ? "\"\r\n" : "\""));
    }
}

// The desktop's mail sender with the message not to be shown: a configured
// server takes it, the composer is never started; shown, it goes to the
// composer as before.
TEST(ppSMTPMapi, AMessageNotShownGoesThroughTheConfiguredServer)
{
    TMailSink sink;
    if (!sink.Ready())
        GTEST_SKIP() << "no SMTP server (python3-aiosmtpd missing)";
    RegisterSMTPMapi();
    TFakeComposer composer(TestOutput::FilePath(QStringLiteral("composer")));
    TMailedReport report(QStringLiteral("Proposta 42"), 1);
    Address(report, sink, QStringLiteral("TextFile"));
    // With the server settings filled in, this flag alone chooses between server and composer.
    report.GetEmailSettings()->SetPreviewInEmailClient(false);
    report.SendMail();
    // Stands outside the condition below because it holds for an outside server too.
    EXPECT_EQ(composer.Calls(), 0);
    if (!sink.Outside) {
        ASSERT_EQ(sink.Count(), 1);
        EXPECT_EQ(sink.Message(1)[QStringLiteral("headers")].toObject()[QStringLiteral("Subject")].toString(),
                  QStringLiteral("Proposta nº 42 — cotação de preços"));
    }
    // Same report and same server settings; only the flag changes, and now the composer is called.
    report.GetEmailSettings()->SetPreviewInEmailClient(true);
    report.SendMail();
    EXPECT_EQ(composer.Calls(), 1);
}
