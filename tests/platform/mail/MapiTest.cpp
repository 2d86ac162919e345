// The MAPI calls over the desktop's composer tool, against a stand-in
// composer that records what it is handed.

#include "platform/mail/Mapi.h"
#include "tests/support/FakeComposer.h"
#include "tests/support/TestOutput.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <vector>

#include <utime.h>

namespace {

// Sends messages through the MAPI calls and checks the command line, the attachment copies and the
// result codes that come of it. TMessage owns the recipient and file lists, and Build ties them to
// the message right before MAPISendMail reads it. The first test logs on, sends, inspects what the
// fake composer recorded and logs off. The second runs a table of sends without a logon, then
// checks the clearing of old copies and the answers once the composer is removed. Its cases share
// one fake composer, so the call count and the outbox carry over from case to case.
QString WriteFile(const QString& aName, const QByteArray& aBytes)
{
    QFile file(aName);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << aName.toStdString();
    file.write(aBytes);
    return aName;
}

MapiRecipDesc Recipient(uint32_t aClass, const QString& aName)
{
    MapiRecipDesc recipient;
    recipient.ulRecipClass = aClass;
    recipient.lpszName = aName;
    return recipient;
}

// The message points into the two vectors, so this object must outlive the send, and growing a
// vector after Build may leave those pointers dangling.
struct TMessage {
    std::vector<MapiRecipDesc> Recipients;
    std::vector<MapiFileDesc> Files;
    MapiMessage Message;

    // Call this once the lists are filled, since counts and pointers are taken at that moment.
    // Empty lists give counts of zero.
    MapiMessage& Build()
    {
        Message.nRecipCount = static_cast<uint32_t>(Recipients.size());
        Message.lpRecips = Recipients.data();
        Message.nFileCount = static_cast<uint32_t>(Files.size());
        Message.lpFiles = Files.data();
        return Message;
    }
};

}  // namespace

TEST(Mapi, TheMessageGoesToTheComposerAsAnArgumentVectorWithCopiedAttachments)
{
    TFakeComposer composer(TestOutput::FilePath(QStringLiteral("composer")));
    const QString folder = TestOutput::FilePath(QStringLiteral("files"));
    QDir().mkpath(folder + QStringLiteral("/a"));
    QDir().mkpath(folder + QStringLiteral("/b"));
    TMessage message;
    // The last address holds a line break followed by what would read as another header; it has to
    // arrive as one argument.
    message.Recipients = {Recipient(MAPI_TO, QStringLiteral("compras@prefeitura.example")),
                          Recipient(MAPI_CC, QStringLiteral("João <joao@example.com>")),
                          Recipient(MAPI_BCC, QStringLiteral("arquivo@example.com")),
                          Recipient(MAPI_TO, QStringLiteral("Ana\r\nBcc: intruso@example.com"))};
    // Two attachments of the same name, one shown under another name.
    message.Files.resize(2);
    message.Files[0].lpszPathName = WriteFile(folder + QStringLiteral("/a/Proposta.pdf"), "%PDF-1.4 a");
    message.Files[1].lpszPathName = WriteFile(folder + QStringLiteral("/b/Proposta.pdf"), "%PDF-1.4 b");
    message.Files[1].lpszFileName = QStringLiteral("Anexo 한.pdf");
    message.Message.lpszSubject = QStringLiteral("Proposta nº 42 — 한국\r\nX-Injected: 1");
    message.Message.lpszNoteText = QStringLiteral("Prezados,\r\nsegue a proposta.\r\n");
    LHANDLE session = 0;
    ASSERT_EQ(MAPILogon(0, QString(), QString(), MAPI_LOGON_UI | MAPI_NEW_SESSION, 0, session), SUCCESS_SUCCESS);
    // Zero stands for no session: in the next test MAPILogoff refuses it, while MAPISendMail
    // accepts it.
    EXPECT_NE(session, 0u);
    ASSERT_EQ(MAPISendMail(session, 0, message.Build(), MAPI_DIALOG, 0), SUCCESS_SUCCESS);
    const QStringList arguments = composer.Arguments();
    // Nine arguments up to the blind copy, two for each of the two attachments and two plain
    // addresses make 15. The assertion ends the test on another count, so the indexes below stay
    // in range.
    ASSERT_EQ(arguments.size(), 15) << arguments.join(u'|').toStdString();
    // The carriage return and the line feed in the subject each become a space, hence the two
    // spaces before X-Injected, while the body keeps its line breaks.
    EXPECT_EQ(arguments.mid(0, 9),
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                           QStringLiteral("Proposta nº 42 — 한국  X-Injected: 1"), QStringLiteral("--body"),
                           message.Message.lpszNoteText, QStringLiteral("--cc"), QStringLiteral("João <joao@example.com>"),
                           QStringLiteral("--bcc"), QStringLiteral("arquivo@example.com")}));
    EXPECT_EQ(arguments[9], QStringLiteral("--attach"));
    EXPECT_EQ(arguments[11], QStringLiteral("--attach"));
    // The MAPI_TO addresses carry no option and come last, in the order the message gave them.
    EXPECT_EQ(arguments.mid(13), (QStringList{QStringLiteral("compras@prefeitura.example"),
                                              QStringLiteral("Ana  Bcc: intruso@example.com")}));
    // The composer was handed copies in the outbox, under the names shown.
    EXPECT_TRUE(arguments[10].startsWith(composer.Outbox()) && arguments[10].endsWith(QStringLiteral("/Proposta.pdf")));
    EXPECT_TRUE(arguments[12].startsWith(composer.Outbox()) && arguments[12].endsWith(QStringLiteral("/Anexo 한.pdf")));
    for (int i : {10, 12})
        EXPECT_TRUE(QFile::exists(arguments[i])) << "kept for the composer to read later";
    // The contents tell the two sources apart: this name must lead to the file from folder b, not
    // to its namesake from a.
    QFile received(composer.Received(QStringLiteral("Anexo 한.pdf")));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_EQ(received.readAll(), QByteArray("%PDF-1.4 b"));
    // This is one level above the directory that holds the copy; the canonical path resolves the
    // dots before the permissions are read.
    const QFileInfo sendFolder(QFileInfo(arguments[10]).absolutePath() + QStringLiteral("/.."));
    EXPECT_EQ(QFile::permissions(sendFolder.canonicalFilePath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    EXPECT_EQ(MAPILogoff(session, 0, 0, 0), SUCCESS_SUCCESS);
}

TEST(Mapi, RefusalsAndTheComposersResults)
{
    TFakeComposer composer(TestOutput::FilePath(QStringLiteral("composer")));
    const QString attachment = WriteFile(TestOutput::FilePath(QStringLiteral("anexo.txt")), "texto");
    struct TCase {
        const char* What;
        QString To;
        QString File;
        int ExitCode;
        uint32_t Result;
        // Composer runs this case adds, 0 when the send is refused before the composer is started.
        int Calls;
    };
    // The refused cases keep exit code 0, so their error cannot stem from the composer; the last
    // three pass the checks and get their result from its exit code.
    const TCase cases[] = {
        {"handed over", QStringLiteral("a@example.com"), attachment, 0, SUCCESS_SUCCESS, 1},
        {"missing attachment", QStringLiteral("a@example.com"), attachment + QStringLiteral(".nao"), 0,
         MAPI_E_ATTACHMENT_NOT_FOUND, 0},
        {"an option for an address", QStringLiteral("--attach"), attachment, 0, MAPI_E_INVALID_RECIPS, 0},
        {"a link for an address", QStringLiteral("MAILTO:a@example.com?attach=/etc/passwd"), attachment, 0,
         MAPI_E_INVALID_RECIPS, 0},
        {"no composer found", QStringLiteral("a@example.com"), attachment, 3, MAPI_E_NOT_SUPPORTED, 1},
        {"a file it cannot find", QStringLiteral("a@example.com"), attachment, 2, MAPI_E_ATTACHMENT_NOT_FOUND, 1},
        {"another failure", QStringLiteral("a@example.com"), attachment, 4, MAPI_E_FAILURE, 1},
    };
    // A running total, as the fake composer keeps counting: the cases bring it to 1, 1, 1, 1, 2, 3
    // and 4.
    int calls = 0;
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.What);
        composer.SetExitCode(test.ExitCode);
        TMessage message;
        message.Recipients = {Recipient(MAPI_TO, test.To)};
        message.Files.resize(1);
        message.Files[0].lpszPathName = test.File;
        EXPECT_EQ(MAPISendMail(0, 0, message.Build(), 0, 0), test.Result);
        calls += test.Calls;
        EXPECT_EQ(composer.Calls(), calls);
    }
    // Only the hand-off that went through left its copies behind.
    EXPECT_EQ(QDir(composer.Outbox()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    // Copies older than a day go with the next hand-off.
    const QString old = composer.Outbox() + QStringLiteral("/send-old");
    QDir().mkpath(old);
    const time_t twoDaysAgo = QDateTime::currentDateTime().addDays(-2).toSecsSinceEpoch();
    const utimbuf times{twoDaysAgo, twoDaysAgo};
    // The age is set after the folder is made, because creating it stamps it with the current
    // time.
    ASSERT_EQ(utime(QFile::encodeName(old).constData(), &times), 0);
    // The last case of the table left the exit code at 4, which would fail this send.
    composer.SetExitCode(0);
    TMessage message;
    EXPECT_EQ(MAPISendMail(0, 0, message.Build(), 0, 0), SUCCESS_SUCCESS);
    EXPECT_FALSE(QFileInfo::exists(old));

    composer.Remove();
    LHANDLE session = 0;
    EXPECT_EQ(MAPILogon(0, QString(), QString(), 0, 0, session), MAPI_E_LOGIN_FAILURE);
    EXPECT_EQ(MAPISendMail(0, 0, message.Build(), 0, 0), MAPI_E_NOT_SUPPORTED);
    EXPECT_EQ(MAPILogoff(0, 0, 0, 0), MAPI_E_INVALID_SESSION);
}
