#include "platform/mail/Mapi.h"

#include "platform/rtl/Files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<LHANDLE> LastSession{0};

// xdg-email's own exit codes.
constexpr int ppComposerFileMissing = 2;
constexpr int ppComposerToolMissing = 3;

QString ComposerProgram() { return QStandardPaths::findExecutable(QStringLiteral("xdg-email")); }

// Subjects and addresses stay one line: a line break could start a header
// of its own in the message the composer builds.
QString OneLine(const QString& aText)
{
    QString line = aText;
    return line.replace(u'\r', u' ').replace(u'\n', u' ');
}

QString AddressOf(const MapiRecipDesc& aRecipient)
{
    return OneLine(aRecipient.lpszAddress.isEmpty() ? aRecipient.lpszName : aRecipient.lpszAddress).trimmed();
}

// An address starting with "-" reads as an option, a "mailto:" one as a link
// whose own fields (attachments among them) the composer would take.
bool Refused(const QString& aAddress)
{
    return aAddress.startsWith(u'-') || aAddress.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive);
}

QString OutboxFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/velmira/outbox");
}

void PruneOutbox(const QString& aOutbox)
{
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    for (const QFileInfo& entry : QDir(aOutbox).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry.lastModified() < dayAgo)
            QDir(entry.absoluteFilePath()).removeRecursively();
}

// A folder of this hand-off's own, readable by the user only; empty when it
// cannot be made.
QString NewSendFolder()
{
    const QString outbox = OutboxFolder();
    if (!QDir().mkpath(outbox))
        return QString();
    PruneOutbox(outbox);
    QByteArray pattern = QFile::encodeName(outbox + QStringLiteral("/send-XXXXXX"));
    return mkdtemp(pattern.data()) ? QFile::decodeName(pattern) : QString();
}

// The attachments copied into the folder, each in a numbered folder of its
// own so that equal names stay apart; empty when a copy fails.
QStringList CopyAttachments(const MapiMessage& aMessage, const QString& aFolder)
{
    QStringList copies;
    for (uint32_t i = 0; i < aMessage.nFileCount; ++i) {
        const MapiFileDesc& file = aMessage.lpFiles[i];
        QString name = QFileInfo(NativePath(file.lpszFileName)).fileName();
        if (name.isEmpty() || name == QStringLiteral("..") || name == QStringLiteral("."))
            name = QFileInfo(NativePath(file.lpszPathName)).fileName();
        const QString target = aFolder + u'/' + QString::number(i + 1);
        if (!QDir().mkdir(target) || !QFile::copy(NativePath(file.lpszPathName), target + u'/' + name))
            return QStringList();
        copies << target + u'/' + name;
    }
    return copies;
}

uint32_t ComposerResult(int aExitCode)
{
    switch (aExitCode) {
    case 0: return SUCCESS_SUCCESS;
    case ppComposerFileMissing: return MAPI_E_ATTACHMENT_NOT_FOUND;
    case ppComposerToolMissing: return MAPI_E_NOT_SUPPORTED;
    default: return MAPI_E_FAILURE;
    }
}

// The composer's argument vector; false when a recipient is refused.
bool ComposerArguments(const MapiMessage& aMessage, const QStringList& aAttachments, QStringList& aArguments)
{
    aArguments = {QStringLiteral("--utf8")};
    if (!aMessage.lpszSubject.isEmpty())
        aArguments << QStringLiteral("--subject") << OneLine(aMessage.lpszSubject);
    if (!aMessage.lpszNoteText.isEmpty())
        aArguments << QStringLiteral("--body") << aMessage.lpszNoteText;
    QStringList to;
    for (uint32_t i = 0; i < aMessage.nRecipCount; ++i) {
        const QString address = AddressOf(aMessage.lpRecips[i]);
        if (address.isEmpty())
            continue;
        switch (aMessage.lpRecips[i].ulRecipClass) {
        case MAPI_TO:
            if (Refused(address))
                return false;
            to << address;
            break;
        case MAPI_CC: aArguments << QStringLiteral("--cc") << address; break;
        case MAPI_BCC: aArguments << QStringLiteral("--bcc") << address; break;
        default: break;
        }
    }
    for (const QString& attachment : aAttachments)
        aArguments << QStringLiteral("--attach") << attachment;
    aArguments << to;
    return true;
}

} // namespace

uint32_t MAPILogon(uintptr_t, const QString&, const QString&, uint32_t, uint32_t, LHANDLE& lplhSession)
{
    if (ComposerProgram().isEmpty())
        return MAPI_E_LOGIN_FAILURE;
    lplhSession = ++LastSession;
    return SUCCESS_SUCCESS;
}

uint32_t MAPISendMail(LHANDLE, uintptr_t, const MapiMessage& lpMessage, uint32_t, uint32_t)
{
    for (uint32_t i = 0; i < lpMessage.nFileCount; ++i)
        if (!FileExists(lpMessage.lpFiles[i].lpszPathName))
            return MAPI_E_ATTACHMENT_NOT_FOUND;
    const QString program = ComposerProgram();
    if (program.isEmpty())
        return MAPI_E_NOT_SUPPORTED;
    const QString folder = NewSendFolder();
    if (folder.isEmpty())
        return MAPI_E_FAILURE;
    const QStringList attachments = CopyAttachments(lpMessage, folder);
    QStringList arguments;
    uint32_t result = MAPI_E_FAILURE;
    if (attachments.size() == static_cast<qsizetype>(lpMessage.nFileCount)) {
        result = MAPI_E_INVALID_RECIPS;
        if (ComposerArguments(lpMessage, attachments, arguments)) {
            // Modal like the mail client's own windows: the composer tool
            // returns once the message is open.
            QProcess composer;
            composer.start(program, arguments);
            if (!composer.waitForStarted())
                result = MAPI_E_NOT_SUPPORTED;
            else if (composer.waitForFinished(-1) && composer.exitStatus() == QProcess::NormalExit)
                result = ComposerResult(composer.exitCode());
            else
                result = MAPI_E_FAILURE;
        }
    }
    if (result != SUCCESS_SUCCESS)
        QDir(folder).removeRecursively();
    return result;
}

uint32_t MAPILogoff(LHANDLE lhSession, uintptr_t, uint32_t, uint32_t)
{
    return lhSession == 0 ? MAPI_E_INVALID_SESSION : SUCCESS_SUCCESS;
}
