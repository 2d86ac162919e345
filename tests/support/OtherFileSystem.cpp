/*
 * Compares the device numbers of the given folder and /dev/shm, and makes the temporary folder
 * only where they differ; otherwise FFolder stays null.
 */
#include "tests/support/OtherFileSystem.h"

#include <QFile>
#include <sys/stat.h>

TOtherFileSystem::TOtherFileSystem(const QString& localFolder)
{
    struct stat local {}, shm {};
    if (::stat(QFile::encodeName(localFolder).constData(), &local) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        local.st_dev == shm.st_dev)
        return;
    auto folder = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/velmira-XXXXXX"));
    if (folder->isValid())
        FFolder = std::move(folder);
}
