/*
 * Words the refusal of names that are not regular files, and reads a whole file through a memory
 * stream, whose open makes that check.
 */
#include "platform/rtl/RegularFile.h"

#include "platform/rtl/Streams.h"

#include <sys/stat.h>

QString NotARegularFile(mode_t mode)
{
    // A folder has no wording of its own and falls to the last.
    const QString kind = S_ISFIFO(mode)                     ? QStringLiteral("um pipe nomeado (FIFO)")
                         : S_ISCHR(mode) || S_ISBLK(mode) ? QStringLiteral("um dispositivo")
                         : S_ISSOCK(mode)                   ? QStringLiteral("um socket")
                                                            : QStringLiteral("um arquivo especial");
    return QStringLiteral("O nome é de %1, não de um arquivo comum.").arg(kind);
}

QByteArray ReadFileBytes(const QString& fileName)
{
    TBytesStream file;
    file.LoadFromFile(fileName);
    return file.GetBytes();
}
