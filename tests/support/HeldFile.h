#pragma once
// Whether a live run holds the file: another open of it cannot take its
// advisory lock.

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

inline bool HeldByARun(const QString& aFileName)
{
    const int handle = ::open(QFile::encodeName(aFileName).constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return false;
    const bool held = ::flock(handle, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(handle);
    return held;
}
