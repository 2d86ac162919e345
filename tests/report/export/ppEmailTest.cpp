// The report e-mailer: reports printed to the settings' format into the
// process's own folder, one message through the registered sender (here the
// MAPI sender over a stand-in composer), and everything put back.

#include "MailTestSupport.h"

#include "report/export/ppEmail.h"
#include "report/export/ppSMTPMapi.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppSMTPCustom.h"
#include "report/foundation/ppTypes.h"
#include "tests/support/FakeComposer.h"

#include "platform/rtl/Files.h"

#include <QFile>

#include <sys/stat.h>

namespace {

void SetAddress(TppProducer& aReport, const QString& aFormat)
{
    TppEmailSettings& settings = *aReport.GetEmailSettings();
    settings.SetReportFormat(aFormat);
    settings.GetRecipients()->SetText(QStringLiteral("compras@prefeitura.example, \"Setor de Licitações\""));
    settings.GetCarbonCopy()->SetText(QStringLiteral("gerente@example.com"));
    settings.SetSubject(QStringLiteral("Proposta nº 42"));
    settings.GetBody()->SetText(QStringLiteral("Prezados,\nsegue a proposta."));
    settings.GetSignature()->SetText(QStringLiteral("--\nFornecedora Ltda."));
}

QStringList Attached(const QStringList& aArguments)
{
    QStringList files;
    for (qsizetype i = 0; i + 1 < aArguments.size(); ++i)
        if (aArguments[i] == QStringLiteral("--attach"))
            files << QFileInfo(aArguments[i + 1]).fileName();
    return files;
}

}  // namespace

TEST(ppEmail, AttachmentNamesGoIntoTheProcessFolderWithTheDevicesExtension)
{
    TMailedReport report(QStringLiteral("Quote 12/2024"), 1);
    const QString own = GetPrivateTempPath();
    struct TCase {
        const char* FileName;
        bool Streamed;
        QString Expected;
    };
    const TCase cases[] = {
        {"", false, own + QStringLiteral("Quote 12_2024.pdf")},
        {"Proposal.txt", false, own + QStringLiteral("Proposal.pdf")},
        {"Proposal.pdf", false, own + QStringLiteral("Proposal.pdf")},
        {"Proposal", false, own + QStringLiteral("Proposal.pdf")},
        {"Proposal", true, QStringLiteral("Proposal.pdf")},
        // Only the name's own extension changes, never a folder's dot.
        {"/out/a.b/Proposta", false, QStringLiteral("/out/a.b/Proposta.pdf")},
        {"/out/a.txt/Proposta.txt", false, QStringLiteral("/out/a.txt/Proposta.pdf")},
        {"/out/Pro?posta.PDF", false, QStringLiteral("/out/Pro_posta.pdf")},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TppEmail::AttachmentFileName(&report, QString::fromUtf8(c.FileName), QStringLiteral("pdf"), c.Streamed),
                  c.Expected)
            << c.FileName;
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(own).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The whole road: the report printed to the format into the process's
// folder, the message with the signature under the body, the file gone
// after the hand-off, the report's settings back as they were and its
// e-mail settings keeping the completed name.
TEST(ppEmail, AReportGoesOutAsOneAttachmentAndComesBackAsItWas)
{
    TFakeComposer composer(TestOutput::FilePath(QStringLiteral("email-composer")));
    TMailedReport report(QStringLiteral("Proposta 42"), 2);
    SetAddress(report, QStringLiteral("TextFile"));
    report.SendMail();

    const QString sent = GetPrivateTempPath() + QStringLiteral("Proposta 42.txt");
    EXPECT_EQ(report.GetEmailSettings()->GetFileName(), sent);
    EXPECT_FALSE(QFile::exists(sent));
    EXPECT_EQ(report.Prints, 1);
    EXPECT_EQ(report.GetDeviceType(), QStringLiteral("ArchiveFile"));
    EXPECT_EQ(report.GetTextFileName(), QStringLiteral("/nowhere/kept.txt"));
    EXPECT_TRUE(report.GetShowPrintDialog());
    const QStringList arguments = composer.Arguments();
    EXPECT_EQ(Attached(arguments), QStringList{QStringLiteral("Proposta 42.txt")});
    EXPECT_TRUE(arguments.contains(QStringLiteral("Prezados,\r\nsegue a proposta.\r\n--\r\nFornecedora Ltda.\r\n")))
        << arguments.join(u'|').toStdString();
    EXPECT_EQ(arguments.mid(arguments.size() - 2),
              (QStringList{QStringLiteral("compras@prefeitura.example"), QStringLiteral("Setor de Licitações")}));
    QFile received(composer.Received(QStringLiteral("Proposta 42.txt")));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_EQ(received.readAll(), QByteArray("\"Proposta 42 página 1\"\r\n\"Proposta 42 página 2\""));

    // The completed name is used again by the next send, which prints the
    // report made once more without asking for its parameters again.
    EXPECT_EQ(report.PrintCalls, 1);
    ASSERT_TRUE(report.GetInitialized());
    report.SendMail();
    EXPECT_EQ(composer.Calls(), 2);
    EXPECT_EQ(report.Prints, 2);
    EXPECT_EQ(report.PrintCalls, 1);
    EXPECT_EQ(report.GetEmailSettings()->GetFileName(), sent);
}

// SendMail called by name through the report's scripting adapter goes the
// same road: the report printed to the format and handed to the composer.
TEST(ppEmail, SendMailCalledByNameGoesOutThroughTheComposer)
{
    TFakeComposer composer(TestOutput::FilePath(QStringLiteral("email-composer-by-name")));
    TMailedReport report(QStringLiteral("Proposta 43"), 1);
    SetAddress(report, QStringLiteral("TextFile"));
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(report.ClassType());
    ASSERT_NE(adapter, nullptr);
    ASSERT_TRUE(adapter->CallMethod(&report, QStringLiteral("SendMail"), false, nullptr));
    EXPECT_EQ(composer.Calls(), 1);
    EXPECT_EQ(report.Prints, 1);
    EXPECT_EQ(Attached(composer.Arguments()), QStringList{QStringLiteral("Proposta 43.txt")});
}

TEST(ppEmail, TwoReportsMakeOneMessageAndPageImagesOneAttachmentEach)
{
    TFakeComposer composer(TestOutput::FilePath(QStringLiteral("email-composer")));
    TMailedReport first(QStringLiteral("Proposta"), 1);
    TMailedReport second(QStringLiteral("Planilha"), 1);
    SetAddress(first, QStringLiteral("TextFile"));
    TppEmail email;
    email.AddReport(&first);
    email.AddReport(&second);
    email.Send();
    EXPECT_EQ(composer.Calls(), 1);
    EXPECT_EQ(Attached(composer.Arguments()), (QStringList{QStringLiteral("Proposta.txt"), QStringLiteral("Planilha.txt")}));

    TMailedReport images(QStringLiteral("Folhas"), 3);
    SetAddress(images, QStringLiteral("PNG"));
    images.SendMail();
    EXPECT_EQ(Attached(composer.Arguments()),
              (QStringList{QStringLiteral("Folhas_1.png"), QStringLiteral("Folhas_2.png"), QStringLiteral("Folhas_3.png")}));
}

// Every refusal raises with its text and leaves no report behind for the
// next send; a refused hand-off keeps the exported file.
TEST(ppEmail, RefusalsRaiseAndForgetTheReports)
{
    TFakeComposer composer(TestOutput::FilePath(QStringLiteral("email-composer")));
    TppEmail email;
    EXPECT_THROW(
        {
            try {
                email.Send();
            } catch (const EEmailError& error) {
                EXPECT_EQ(error.Message(), QStringLiteral("Report Not Found"));
                throw;
            }
        },
        EEmailError);

    TMailedReport grouped(QStringLiteral("Agrupado"), 1);
    SetAddress(grouped, QStringLiteral("TextFile"));
    grouped.EmailGroups = true;
    email.AddReport(&grouped);
    try {
        email.Send();
        ADD_FAILURE() << "sent a report with e-mail groups";
    } catch (const EEmailError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Cannot email groups with TppEmail object"));
    }
    EXPECT_EQ(grouped.Prints, 0);

    TMailedReport unknown(QStringLiteral("Desconhecido"), 1);
    SetAddress(unknown, QStringLiteral("Telex"));
    email.AddReport(&unknown);
    try {
        email.Send();
        ADD_FAILURE() << "sent in an unknown format";
    } catch (const EPrintError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("No file device found for ReportFormat, Telex"));
    }
    EXPECT_EQ(unknown.GetDeviceType(), QStringLiteral("ArchiveFile"));

    composer.SetExitCode(4);
    TMailedReport refused(QStringLiteral("Recusado"), 1);
    SetAddress(refused, QStringLiteral("TextFile"));
    try {
        refused.SendMail();
        ADD_FAILURE() << "a refused hand-off raised nothing";
    } catch (const EEmailError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Undefined Failure"));
    }
    EXPECT_TRUE(QFile::exists(refused.GetEmailSettings()->GetFileName()));

    // Nothing left over from the failures: the next send has no report.
    EXPECT_THROW(email.Send(), EEmailError);

    TppSMTPPlugIn::UnRegisterClass(TppSMTPMapi::ClassInfo());
    TMailedReport alone(QStringLiteral("Sozinho"), 1);
    email.AddReport(&alone);
    try {
        email.Send();
        ADD_FAILURE() << "sent without a sender";
    } catch (const EEmailError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Nenhum serviço de envio de e-mail está registrado."));
    }
    TppSMTPPlugIn::RegisterClass(TppSMTPMapi::ClassInfo());
}

namespace {

// A compose dialog whose answer the test gives.
class TScriptedEmailDialog : public TppCustomEmailDialog {
    VELMIRA_CLASS(TScriptedEmailDialog, TppCustomEmailDialog)

public:
    explicit TScriptedEmailDialog(TComponent* aOwner) : TppCustomEmailDialog(aOwner) {}

    TModalResult ShowModal() override
    {
        ++Shown;
        return Answer(*GetEmailSettings());
    }

    static inline int Shown = 0;
    static inline std::function<TModalResult(TppEmailSettings&)> Answer;
};

} // namespace

VELMIRA_CLASS_INFO(TScriptedEmailDialog, table) { Q_UNUSED(table); }

// The dialog's edits are what goes; a cancel sends nothing; a failure
// inside the dialog propagates at once, with no second run on the emptied
// settings, and the reports are forgotten.
TEST(ppEmail, TheComposeDialogDecidesWhatGoes)
{
    TFakeComposer composer(TestOutput::FilePath(QStringLiteral("email-composer")));
    const TppFormRegistration registration(TppCustomEmailDialog::ClassInfo(), TScriptedEmailDialog::ClassInfo());
    TMailedReport report(QStringLiteral("Proposta 7"), 1);
    SetAddress(report, QStringLiteral("TextFile"));
    report.GetEmailSettings()->SetShowEmailDialog(true);
    QString offeredName;
    TScriptedEmailDialog::Answer = [&offeredName](TppEmailSettings& aSettings) {
        offeredName = aSettings.GetFileName();
        aSettings.SetSubject(QStringLiteral("Editada no diálogo"));
        return mrOk;
    };
    report.SendMail();
    EXPECT_EQ(offeredName, QStringLiteral("Proposta 7"));
    ASSERT_EQ(composer.Calls(), 1);
    EXPECT_TRUE(composer.Arguments().contains(QStringLiteral("Editada no diálogo")));
    // The dialog owns the signature: it is not added a second time.
    EXPECT_TRUE(composer.Arguments().contains(QStringLiteral("Prezados,\r\nsegue a proposta.\r\n")));

    TScriptedEmailDialog::Answer = [](TppEmailSettings&) { return mrCancel; };
    report.SendMail();
    EXPECT_EQ(composer.Calls(), 1);

    TScriptedEmailDialog::Shown = 0;
    TScriptedEmailDialog::Answer = [](TppEmailSettings&) -> TModalResult {
        throw EEmailError(QStringLiteral("falhou no diálogo"));
    };
    TppEmail email;
    email.AddReport(&report);
    EXPECT_THROW(email.Send(), EEmailError);
    EXPECT_EQ(TScriptedEmailDialog::Shown, 1);
    EXPECT_EQ(composer.Calls(), 1);
    try {
        email.Send();
        ADD_FAILURE() << "the reports were kept";
    } catch (const EEmailError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Report Not Found"));
    }
}
