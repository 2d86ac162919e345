#include "platform/rtl/Files.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QStandardPaths>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool IsPathDelimiter(QChar c) { return c == u'/' || c == u'\\'; }

// Index of the last separator, -1 when there is none.
qsizetype LastPathDelimiter(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (IsPathDelimiter(path[i]))
            return i;
    return -1;
}

// Index of the extension's dot, -1 when the name part has no dot.
qsizetype ExtensionDot(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > LastPathDelimiter(fileName) ? dot : -1;
}

QByteArray Encoded(const QString& path) { return QFile::encodeName(NativePath(path)); }

bool StatPath(const QString& path, struct stat& info)
{
    return !path.isEmpty() && ::stat(Encoded(path).constData(), &info) == 0;
}

// What the user's umask leaves of a permission set. Linux shows the mask in
// /proc; reading it there, unlike umask(), never changes it under another
// thread.
mode_t WithoutUmask(mode_t mode)
{
    QFile status(QStringLiteral("/proc/self/status"));
    mode_t mask = 022;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = value;
            }
    return mode & ~mask;
}

// The file a save really replaces: the one a symbolic link names, so that
// the link stays a link.
QString SaveTarget(const QString& fileName)
{
    const QString path = NativePath(fileName);
    const QFileInfo info(path);
    return info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
}

// A saved file keeps the permissions of the file it replaces; a new one gets
// those of any new file of the user's.
mode_t SavedFileMode(const QString& target)
{
    struct stat info {};
    return StatPath(target, info) ? info.st_mode & 07777 : WithoutUmask(0666);
}

// Syncs the finished file open as `handle` and renames it over `target`.
// Returns 0, or the error that stopped it; the caller removes the file then.
// A write that the system only refuses when the data reaches the disk (a full
// disk under delayed allocation, a network share) shows up at fsync or close.
int PutInPlace(int handle, const QString& finished, const QString& target)
{
    // Permissions are kept where the file system has them; a file system
    // without them (a FAT stick) is no reason to fail.
    ::fchmod(handle, SavedFileMode(target));
    int error = ::fsync(handle) != 0 && errno != EINVAL ? errno : 0;
    if (::close(handle) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && ::rename(Encoded(finished).constData(), Encoded(target).constData()) != 0)
        error = errno;
    if (error != 0)
        return error;
    // The rename itself reaches the disk with the folder's entry.
    const QString folderName = ExtractFileDir(target);
    const int folder = ::open(Encoded(folderName.isEmpty() ? QStringLiteral(".") : folderName).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return 0;
}

// A file written under a hidden temporary name beside its target and renamed
// over it only when every byte is on disk; until then the target keeps its
// old bytes, and a save that fails leaves nothing behind.
class TReplacement {
public:
    explicit TReplacement(const QString& fileName) : FTarget(SaveTarget(fileName))
    {
        struct stat info {};
        if (StatPath(FTarget, info) && S_ISDIR(info.st_mode)) {
            FError = EISDIR;
            return;
        }
        const QString stem = ExtractFilePath(FTarget) + u'.' + ExtractFileName(FTarget);
        for (int attempt = 0; attempt < 100 && FHandle < 0; ++attempt) {
            FTemp = stem + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
            FHandle = ::open(Encoded(FTemp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (FHandle < 0 && errno != EEXIST) {
                FError = errno;
                break;
            }
        }
        if (FHandle < 0) {
            FError = FError != 0 ? FError : EEXIST;
            FTemp.clear();
        }
    }
    ~TReplacement()
    {
        if (FHandle >= 0)
            ::close(FHandle);
        if (!FTemp.isEmpty())
            ::unlink(Encoded(FTemp).constData());
    }
    TReplacement(const TReplacement&) = delete;
    TReplacement& operator=(const TReplacement&) = delete;

    bool Write(const char* data, qint64 size)
    {
        while (FError == 0 && size > 0) {
            const ssize_t written = ::write(FHandle, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                FError = written < 0 ? errno : EIO;
            else {
                data += written;
                size -= written;
            }
        }
        return FError == 0;
    }

    bool Commit()
    {
        if (FError != 0)
            return false;
        const int handle = std::exchange(FHandle, -1);
        FError = PutInPlace(handle, FTemp, FTarget);
        if (FError == 0)
            FTemp.clear();
        return FError == 0;
    }

    QString Failure() const { return SysErrorMessage(FError != 0 ? FError : EIO); }

private:
    QString FTarget;
    QString FTemp;
    int FHandle = -1;
    int FError = 0;
};

// Writes a file through a replacement filled by `fill`. Returns the reason
// of a failure, empty on success.
template <typename Fill> QString SaveAtomically(const QString& fileName, Fill fill)
{
    TReplacement file(fileName);
    if (!fill(file) || !file.Commit())
        return file.Failure();
    return {};
}

bool CopyAcrossFileSystems(const QString& oldName, const QString& newName)
{
    QFile source(NativePath(oldName));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QString failure = SaveAtomically(newName, [&source](TReplacement& target) {
        std::array<char, 64 * 1024> block;
        for (qint64 moved = 0; (moved = source.read(block.data(), block.size())) != 0;)
            if (moved < 0 || !target.Write(block.data(), moved))
                return false;
        return true;
    });
    if (!failure.isEmpty())
        return false;
    QFile::setPermissions(NativePath(newName), source.permissions());
    return QFile::remove(NativePath(oldName));
}

QString FirstUnusedTempName(const QString& stem)
{
    constexpr uint32_t NameCount = 0x10000;  // four hexadecimal digits
    const uint32_t start = QRandomGenerator::global()->bounded(NameCount);
    for (uint32_t i = 0; i < NameCount; ++i) {
        const QString name = stem + QStringLiteral("%1.tmp").arg(QString::number((start + i) % NameCount, 16).toUpper(), 4, QChar(u'0'));
        const int handle = ::open(Encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (handle >= 0) {
            ::close(handle);
            return name;
        }
        if (errno != EEXIST)
            throw EInOutError(QStringLiteral("Não foi possível criar um arquivo temporário \"%1\". %2")
                                  .arg(name, SysErrorMessage(errno)));
    }
    throw EInOutError(QStringLiteral("Não foi possível criar um arquivo temporário em \"%1\": todos os nomes estão em uso.")
                          .arg(ExtractFilePath(stem)));
}

}  // namespace

QString NativePath(const QString& path)
{
    QString result = path;
    result.replace(u'\\', u'/');
    return result;
}

bool FileExists(const QString& fileName)
{
    struct stat info {};
    return StatPath(fileName, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const QString& directory)
{
    struct stat info {};
    return StatPath(directory, info) && S_ISDIR(info.st_mode);
}

bool DeleteFile(const QString& fileName) { return !fileName.isEmpty() && ::unlink(Encoded(fileName).constData()) == 0; }

bool CreateDir(const QString& directory)
{
    return !directory.isEmpty() && ::mkdir(Encoded(directory).constData(), 0777) == 0;
}

bool RemoveDir(const QString& directory) { return !directory.isEmpty() && ::rmdir(Encoded(directory).constData()) == 0; }

bool ForceDirectories(const QString& directory)
{
    if (directory.isEmpty())
        throw EInOutError(QStringLiteral("Não foi possível criar a pasta: nome vazio."));
    return QDir().mkpath(NativePath(directory)) && DirectoryExists(directory);
}

bool RenameFile(const QString& oldName, const QString& newName)
{
    if (oldName.isEmpty() || newName.isEmpty())
        return false;
    if (::rename(Encoded(oldName).constData(), Encoded(newName).constData()) == 0)
        return true;
    return errno == EXDEV && FileExists(oldName) && CopyAcrossFileSystems(oldName, newName);
}

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes)
{
    const QString failure = SaveAtomically(fileName, [&bytes](TReplacement& file) {
        return file.Write(bytes.constData(), bytes.size());
    });
    if (!failure.isEmpty())
        throw EFCreateError(FileCreateErrorMessage(fileName, failure));
}

void ReplaceFile(const QString& finishedName, const QString& fileName)
{
    const QString finished = NativePath(finishedName);
    const int handle = ::open(Encoded(finished).constData(), O_RDONLY | O_CLOEXEC);
    const int error = handle < 0 ? errno : PutInPlace(handle, finished, SaveTarget(fileName));
    if (error == 0)
        return;
    ::unlink(Encoded(finished).constData());
    throw EFCreateError(FileCreateErrorMessage(fileName, SysErrorMessage(error)));
}

QString ExtractFilePath(const QString& fileName) { return fileName.left(LastPathDelimiter(fileName) + 1); }

QString ExtractFileDir(const QString& fileName)
{
    qsizetype end = LastPathDelimiter(fileName) + 1;
    // Drop the separator unless it is the root's or one of a doubled pair.
    if (end > 1 && !IsPathDelimiter(fileName[end - 2]))
        --end;
    return fileName.left(end);
}

QString ExtractFileName(const QString& fileName) { return fileName.mid(LastPathDelimiter(fileName) + 1); }

QString ExtractFileExt(const QString& fileName)
{
    const qsizetype dot = ExtensionDot(fileName);
    return dot < 0 ? QString() : fileName.mid(dot);
}

QString ChangeFileExt(const QString& fileName, const QString& extension)
{
    const qsizetype dot = ExtensionDot(fileName);
    return (dot < 0 ? fileName : fileName.left(dot)) + extension;
}

QString IncludeTrailingPathDelimiter(const QString& path)
{
    return !path.isEmpty() && IsPathDelimiter(path.back()) ? path : path + u'/';
}

QString ExcludeTrailingPathDelimiter(const QString& path)
{
    return !path.isEmpty() && IsPathDelimiter(path.back()) ? path.chopped(1) : path;
}

QString ExpandFileName(const QString& fileName)
{
    if (fileName.isEmpty())
        return {};
    const QString path = NativePath(fileName);
    QString result = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (path.endsWith(u'/') && !result.endsWith(u'/'))
        result += u'/';
    return result;
}

bool FileAge(const QString& fileName, TDateTime& dateTime)
{
    struct stat info {};
    if (!StatPath(fileName, info))
        return false;
    const qint64 msecs = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    dateTime = QDateTimeToDateTime(QDateTime::fromMSecsSinceEpoch(msecs));
    return true;
}

QString GetTempPath() { return IncludeTrailingPathDelimiter(QDir::tempPath()); }

QString GetTempFileName(const QString& folder, const QString& prefix)
{
    if (folder.isEmpty())
        throw EInOutError(QStringLiteral("Não foi possível criar um arquivo temporário: pasta não informada."));
    return FirstUnusedTempName(NativePath(IncludeTrailingPathDelimiter(folder)) + prefix.left(3));
}

namespace {

// Owns the process's private folder; the static's destructor removes it.
class TPrivateTempFolder {
public:
    TPrivateTempFolder()
    {
        QByteArray pattern = QFile::encodeName(GetTempPath() + QStringLiteral("velmira-XXXXXX"));
        if (mkdtemp(pattern.data()))
            FPath = IncludeTrailingPathDelimiter(QFile::decodeName(pattern));
    }
    ~TPrivateTempFolder()
    {
        if (!FPath.isEmpty())
            QDir(FPath).removeRecursively();
    }
    const QString& Path() const { return FPath; }

private:
    QString FPath;
};

}  // namespace

QString GetPrivateTempPath()
{
    static const TPrivateTempFolder folder;
    if (folder.Path().isEmpty())
        throw EInOutError(QStringLiteral("Não foi possível criar uma pasta temporária em %1.").arg(GetTempPath()));
    return folder.Path();
}

QString ParamStr0()
{
    // The running program's file stays what it was started from: asked once,
    // not of the system on every call.
    static const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!executable.isEmpty() || !QCoreApplication::instance())
        return executable;
    return QCoreApplication::applicationFilePath();
}

QString ProgramPath() { return ExtractFilePath(ParamStr0()); }

QString GetSpecialFolderPath(TSpecialFolder folder)
{
    switch (folder) {
    case sfLocalAppData:
        // Per-user data that stays on this machine: $XDG_DATA_HOME, else ~/.local/share.
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    case sfAppData:
        // Per-user settings: $XDG_CONFIG_HOME, else ~/.config.
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    case sfCommonAppData:
        // Data shared by all users: the system's data folder.
        return QStringLiteral("/usr/share");
    case sfMyDocuments:
        // The user's documents folder of xdg-user-dirs, else ~/Documents.
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case sfPublicDocuments:
        // Documents meant for others: the user's public-share folder of
        // xdg-user-dirs, else ~/Public. Linux has no folder common to all users
        // that everyone may write.
        return QStandardPaths::writableLocation(QStandardPaths::PublicShareLocation);
    case sfDesktop:
        // The desktop folder of xdg-user-dirs, else ~/Desktop.
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case sfSystem:
        // Where the system's shared libraries live, as System32 holds Windows'.
        return QStringLiteral("/usr/lib");
    case sfWindows:
        // The system's own read-only files.
        return QStringLiteral("/usr/share");
    case sfTemp:
        // $TMPDIR, else /tmp.
        return QDir::tempPath();
    }
    return {};
}
