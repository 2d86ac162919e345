#pragma once
// A folder on a file system other than a given folder's, for saves through a
// link or a rename that cross file systems: a fresh folder under /dev/shm (a
// tmpfs), removed with the guard. Where /dev/shm is on the same file system,
// or cannot be written, there is none and the test skips.

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TOtherFileSystem {
public:
    explicit TOtherFileSystem(const QString& localFolder);

    bool Holds() const { return FFolder != nullptr; }
    QString Path() const { return FFolder->path(); }
    QString FilePath(const QString& name) const { return FFolder->filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> FFolder;
};
