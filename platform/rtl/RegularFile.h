#pragma once
// Files read whole: what is not a regular file (a FIFO, a device, a socket,
// a folder) is refused at once, never waited on nor read without end.

#include <QByteArray>
#include <QString>
#include <sys/types.h>

// Why a name that is not a regular file is neither read nor replaced.
QString NotARegularFile(mode_t mode);

// The whole content of a file, opened as TFileStream opens it to read:
// EFOpenError naming the file for what cannot be opened or is not a regular
// file, EReadError when it cannot be read whole.
QByteArray ReadFileBytes(const QString& fileName);
