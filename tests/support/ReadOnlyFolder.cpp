/*
 * Takes the write permission away, then tries to make a file, and turns to chattr only if that
 * still works.
 */
#include "tests/support/ReadOnlyFolder.h"

#include <QFile>
#include <QProcess>

TReadOnlyFolder::TReadOnlyFolder(const QString& folder) : FFolder(folder)
{
    QFile::setPermissions(FFolder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    if (!Writable())
        return;
    FImmutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), FFolder}) == 0;
}

TReadOnlyFolder::~TReadOnlyFolder()
{
    // The immutable flag has to go first, as it also blocks the change of permissions below. A
    // flag this guard did not set is left alone.
    if (FImmutable)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), FFolder});
    QFile::setPermissions(FFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool TReadOnlyFolder::Writable() const
{
    QFile probe(FFolder + QStringLiteral("/.probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.remove();
    return true;
}
