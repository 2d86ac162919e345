// The MAPI mail sender: the message's parts in MAPI's order, the statuses
// and error texts, and the hand-off to a stand-in for the desktop composer.

#include "report/export/ppSMTPMapi.h"
#include "report/export/ppTextFileDevice.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppTypes.h"
#include "tests/support/FakeComposer.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(ppSMTPMapi, IsTheRegisteredSenderAndAnswersTheErrorTable)
{
    EXPECT_EQ(TppSMTPPlugIn::GetRegisteredClass(), TppSMTPMapi::ClassInfo());
    TppSMTPMapi sender;
    EXPECT_FALSE(sender.GetLoginRequired());
    QStringList heard;
    sender.OnEmailError = [&](TObject*, const QString& aError) { heard << aError; };
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "Success"},           {1, "User Abort"},           {3, "Login Failure"}, {7, ""},
        {11, "Attachment Not Found"}, {18, "Text To Large"}, {25, "Invalid Recipient(s)"},
        {26, "Not Supported"},    {27, ""}};
    for (const auto& [code, text] : cases) {
        sender.ErrorMessage(code);
        EXPECT_EQ(sender.GetEmailError(), QString::fromLatin1(text)) << code;
    }
    EXPECT_EQ(heard.size(), static_cast<qsizetype>(std::size(cases)));
}

TEST(ppSMTPMapi, SendsThroughTheComposerAndRefusesAMissingAttachment)
{
    TFakeComposer composer(TestOutput::FilePath(QStringLiteral("composer")));
    const QString attachment = TestOutput::FilePath(QStringLiteral("Proposta 42.pdf"));
    {
        QFile file(attachment);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
    }
    TppEmailSettings settings;
    settings.GetRecipients()->SetText(QStringLiteral("compras@prefeitura.example; licita@prefeitura.example"));
    settings.GetCarbonCopy()->SetText(QStringLiteral("gerente@example.com"));
    settings.GetBlindCarbonCopy()->SetText(QStringLiteral("arquivo@example.com"));
    // Outside Windows-1252: nothing may be narrowed on the way.
    settings.SetSubject(QStringLiteral("Proposta nº 42 — 견적서"));
    settings.GetBody()->SetText(QStringLiteral("Prezados,\nsegue a proposta."));
    TppEmailMessage message;
    message.AssignSettingsToMessage(&settings);
    message.GetAttachments()->Add(attachment);

    TppSMTPMapi sender;
    sender.SetPreviewEmail(true);
    QStringList statuses;
    sender.OnStatusChange = [&](TObject* aSender) { statuses << static_cast<TppSMTPMapi*>(aSender)->GetStatus(); };
    ASSERT_TRUE(sender.SendMail(&message));
    EXPECT_TRUE(sender.GetConnected());
    EXPECT_TRUE(sender.Disconnect());
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Connected"), QStringLiteral("Success"), QStringLiteral("Disconnected")}));
    const QStringList arguments = composer.Arguments();
    ASSERT_EQ(arguments.size(), 13) << arguments.join(u'|').toStdString();
    EXPECT_EQ(arguments.mid(0, 9),
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Proposta nº 42 — 견적서"),
                           QStringLiteral("--body"), QStringLiteral("Prezados,\r\nsegue a proposta.\r\n"),
                           QStringLiteral("--cc"), QStringLiteral("gerente@example.com"), QStringLiteral("--bcc"),
                           QStringLiteral("arquivo@example.com")}));
    EXPECT_EQ(arguments[9], QStringLiteral("--attach"));
    EXPECT_TRUE(arguments[10].endsWith(u'/' + QFileInfo(attachment).fileName()));
    EXPECT_EQ(arguments.mid(11),
              (QStringList{QStringLiteral("compras@prefeitura.example"), QStringLiteral("licita@prefeitura.example")}));
    EXPECT_TRUE(QFile::exists(composer.Received(QFileInfo(attachment).fileName())));

    // A listed attachment that does not exist: nothing goes out.
    message.GetAttachments()->Add(attachment + QStringLiteral(".sumiu"));
    EXPECT_FALSE(sender.SendMail(&message));
    EXPECT_EQ(sender.GetEmailError(), QStringLiteral("Attachment Not Found"));
    EXPECT_EQ(composer.Calls(), 1);

    // Not to be shown, and no mail server to send it unseen: refused with
    // the reason, the composer left alone.
    sender.SetPreviewEmail(false);
    QStringList heard;
    sender.OnEmailError = [&](TObject*, const QString& aError) { heard << aError; };
    EXPECT_FALSE(sender.SendMail(&message));
    EXPECT_EQ(heard, QStringList{ppNoMailServerText()});
    EXPECT_EQ(composer.Calls(), 1);

    // Without a composer there is no session, and no send.
    composer.Remove();
    TppSMTPMapi alone;
    alone.SetPreviewEmail(true);
    EXPECT_FALSE(alone.Connect());
    message.GetAttachments()->Clear();
    EXPECT_FALSE(alone.SendMail(&message));
    EXPECT_EQ(alone.GetEmailError(), QStringLiteral("Not Supported"));
}

// A report's e-mail group files go unseen (there is one message per group):
// without a mail server the composer is not opened in their place, the
// export fails with the reason and every file stays.
TEST(ppSMTPMapi, GroupFilesWithoutAMailServerAreRefusedAndKept)
{
    TFakeComposer composer(TestOutput::FilePath(QStringLiteral("composer")));
    const QString folder = TestOutput::FilePath(QStringLiteral("groups"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    TppTextFileDevice device(nullptr);
    device.SetFileName(folder + QStringLiteral("/Proposta.csv"));
    device.StartJob();
    TppPage page(nullptr);
    page.SetAbsolutePageNo(1);
    page.SetFinal(true);
    page.SetNewJob(true);
    page.SetFileSuffix(QStringLiteral("Norte"));
    page.SetEmailFile(true);
    TppEmailSettings settings;
    settings.GetRecipients()->Add(QStringLiteral("norte@prefeitura.example"));
    settings.SetSubject(QStringLiteral("Proposta — região Norte"));
    settings.SetDeleteFile(true);
    page.SetEmailSettings(&settings);
    device.ReceivePage(&page);
    try {
        device.EndJob();
        ADD_FAILURE() << "no error";
    } catch (const EEmailError& error) {
        EXPECT_EQ(error.Message(), ppNoMailServerText());
    }
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Proposta_Norte.csv")));
    EXPECT_EQ(composer.Calls(), 0);
}
