#pragma once
// Readers that take a file name get each fuzz input as a file. The folder is
// in memory (/dev/shm, where the system has it): writing the input and
// whatever the reader writes back costs no disk and no sync, so a target
// runs thousands of inputs a second rather than a few dozen.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

inline const QTemporaryDir& FuzzFolder()
{
    static const QTemporaryDir folder(
        (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
        QStringLiteral("/velmira-fuzz-XXXXXX"));
    return folder;
}

// The input as the file aName of the fuzz folder; empty when it cannot be
// written.
inline QString FuzzInputFile(const uint8_t* data, size_t size, const QString& aName)
{
    const QString path = FuzzFolder().filePath(aName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        return QString();
    return path;
}
