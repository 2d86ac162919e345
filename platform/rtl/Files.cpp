#include "platform/rtl/Files.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RegularFile.h"
#include "platform/rtl/Streams.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <optional>
#include <thread>
#include <cerrno>
#include <chrono>
#include <climits>
#include <dirent.h>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <tuple>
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

// A save follows at most as many links as the system does when it opens a
// name.
constexpr int MaxLinkHops = 40;
// What a temporary name adds to the name of its file: "." before it, then
// "." and eight hexadecimal digits and ".tmp" after it.
constexpr qsizetype TempNameExtra = 14;

// What a symbolic link says, as written in it; empty when it cannot be read.
QString LinkText(const QByteArray& path)
{
    std::array<char, PATH_MAX> buffer;
    const ssize_t size = ::readlink(path.constData(), buffer.data(), buffer.size());
    return size <= 0 ? QString() : QFile::decodeName(QByteArray(buffer.data(), size));
}

// Whether the system would follow the link lstat described, found in
// `folder`: in a sticky folder everyone may write (/tmp), only a link of
// this user's or of the folder's owner, so that no other user's link leads
// a save to a file of this user's.
bool MayFollow(const struct stat& link, const QByteArray& folder)
{
    if (link.st_uid == ::geteuid())
        return true;
    struct stat info {};
    if (::stat(folder.isEmpty() ? "." : folder.constData(), &info) != 0)
        return false;
    constexpr mode_t Shared = S_ISVTX | S_IWOTH;
    return (info.st_mode & Shared) != Shared || info.st_uid == link.st_uid;
}

QString ForeignLink(const QString& link)
{
    return QStringLiteral("O link simbólico \"%1\" é de outro usuário, numa pasta em que todos podem gravar: ele não "
                          "é seguido.")
        .arg(link);
}

QString NamesHeldByAnotherCommit()
{
    return QStringLiteral("Outra gravação deste mesmo arquivo está em andamento (outra exportação, deste ou de outro "
                          "programa); tente de novo quando ela terminar.");
}

// The file a save of fileName writes: the one its symbolic links lead to,
// also when the last link leads nowhere yet, so that a link stays a link
// and the file it names is the one replaced or made. Only the last part of
// the name is followed: a linked folder on the way is where the rename
// happens anyway, and the system itself follows it. Answers why it stopped,
// empty when it did not.
QString FollowLinks(const QString& fileName, QString& target)
{
    target = NativePath(fileName);
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        const QByteArray path = QFile::encodeName(target);
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0)
            return errno == ENOENT ? QString() : SysErrorMessage(errno);
        if (!S_ISLNK(info.st_mode))
            return {};
        if (!MayFollow(info, QFile::encodeName(ExtractFilePath(target))))
            return ForeignLink(target);
        const QString link = LinkText(path);
        if (link.isEmpty())
            return SysErrorMessage(EINVAL);
        target = link.startsWith(u'/') ? link : ExtractFilePath(target) + link;
    }
    return SysErrorMessage(ELOOP);
}

// Why what stat or lstat described is no plain file, empty when it is one.
QString NotAPlainFile(const struct stat& info)
{
    if (S_ISREG(info.st_mode))
        return {};
    return S_ISDIR(info.st_mode) ? SysErrorMessage(EISDIR) : NotARegularFile(info.st_mode);
}

// Why a save may not replace `target`, empty when it may. A plain write
// refuses a file this user may not write (root may, as a plain write
// does); a FIFO or a device is never swapped for a regular file.
QString TargetRefusal(const QString& target)
{
    const QByteArray path = QFile::encodeName(target);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return errno == ENOENT ? QString() : SysErrorMessage(errno);
    if (const QString refusal = NotAPlainFile(info); !refusal.isEmpty())
        return refusal;
    if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0)
        return SysErrorMessage(errno);
    return {};
}

// The longest name the folder takes, in bytes.
qsizetype NameLimit(const QByteArray& folder)
{
    const long limit = ::pathconf(folder.isEmpty() ? "." : folder.constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : NAME_MAX;
}

// The start of the temporary names of `name`: "." + the name + ".", the
// name cut at a character's end where the whole would pass the limit.
QByteArray TempNamePrefix(QString name, qsizetype limit)
{
    while (!name.isEmpty() && QFile::encodeName(name).size() + TempNameExtra > limit)
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    return QFile::encodeName(u'.' + name + u'.');
}

// Whether every character is a hexadecimal digit, its letters in the case
// of `ten`, the letter for ten.
bool HexDigits(const QByteArray& digits, char ten)
{
    return std::all_of(digits.begin(), digits.end(),
                       [ten](char c) { return (c >= '0' && c <= '9') || (c >= ten && c <= ten + 5); });
}

bool IsTempName(const QByteArray& entry, const QByteArray& prefix)
{
    if (entry.size() != prefix.size() + TempNameExtra - 2 || !entry.startsWith(prefix) || !entry.endsWith(".tmp"))
        return false;
    return HexDigits(entry.mid(prefix.size(), 8), 'a');
}

// Whether the name, in the folder of the descriptor (AT_FDCWD: a path),
// still stands for the open regular file; a link of that name stands for
// nothing.
bool NamesFile(const QByteArray& name, int handle, int folder = AT_FDCWD)
{
    struct stat named {}, open {};
    return ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(handle, &open) == 0 && S_ISREG(open.st_mode) && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

// Locks a file just made under `name` (in the folder of the descriptor, as
// NamesFile). False when a sweep that opened it before the lock may hold it
// or have removed it: that name is given up. A file system without locks
// leaves the file unlocked, and its sweeps remove nothing.
bool LockNewFile(int handle, const QByteArray& name, int folder = AT_FDCWD)
{
    const bool taken = ::flock(handle, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    return !taken && NamesFile(name, handle, folder);
}

// The entries of the opened folder, read through a descriptor of their
// own so that the folder's stays where it is; null when unreadable.
DIR* ListFolder(int folder)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return nullptr;
    DIR* entries = ::fdopendir(listing);
    if (!entries)
        ::close(listing);
    return entries;
}

bool OwnFile(int handle)
{
    struct stat info {};
    return ::fstat(handle, &info) == 0 && info.st_uid == ::geteuid();
}

// Removes the folder's entries that `picks` names, this user owns and no
// process holds: a save or a run that crashed left them, while a live one
// holds the lock on its file, which then stays. Another user's file that
// merely bears such a name is no leftover of this user's, even when root
// sweeps. The folder is the descriptor's: what is removed is looked up
// there, so a folder swapped for a link meanwhile leads the sweep nowhere
// else.
template <typename TPicks> void SweepUnheldIn(int folder, TPicks picks)
{
    DIR* entries = ListFolder(folder);
    if (!entries)
        return;
    while (const dirent* entry = ::readdir(entries)) {
        if (!picks(entry->d_name))
            continue;
        const int handle =
            ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (handle < 0)
            continue;
        if (OwnFile(handle) && ::flock(handle, LOCK_EX | LOCK_NB) == 0 &&
            NamesFile(entry->d_name, handle, folder))
            ::unlinkat(folder, entry->d_name, 0);
        ::close(handle);
    }
    ::closedir(entries);
}

template <typename TPicks> void SweepUnheld(const QByteArray& folder, TPicks picks)
{
    const int handle =
        ::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return;
    SweepUnheldIn(handle, picks);
    ::close(handle);
}

// The files of a set share a number in their temporary names, but for its
// low bits, which tell its files apart where cut names meet: even ones for
// the new files, odd ones for the old files kept at the commit.
constexpr uint32_t SetFileBits = 0xFF;

QByteArray HexNumber(uint32_t number) { return QByteArray::number(number, 16).rightJustified(8, '0'); }

// The number of a temporary name the file layer gives ("." NAME "."
// eight hexadecimal digits ".tmp"); false for any other name.
bool TempNameNumber(const QByteArray& entry, uint32_t& number)
{
    constexpr qsizetype Tail = TempNameExtra - 1;  // "." + digits + ".tmp"
    if (entry.size() <= Tail || entry[0] != '.' || entry[entry.size() - Tail] != '.' || !entry.endsWith(".tmp"))
        return false;
    const QByteArray digits = entry.mid(entry.size() - Tail + 1, 8);
    if (!HexDigits(digits, 'a'))
        return false;
    number = digits.toUInt(nullptr, 16);
    return true;
}

// A set's lock in a folder: a temporary name of no file, "..NUMBER.tmp".
QByteArray SetLockName(const QByteArray& folder, uint32_t number)
{
    return folder + ".." + HexNumber(number & ~SetFileBits) + ".tmp";
}

// Whether a live set holds the temporary files of the number in the folder.
bool HeldBySet(const QByteArray& folder, uint32_t number)
{
    const int handle =
        ::open(SetLockName(folder, number).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0)
        return errno != ENOENT;
    const bool held = ::flock(handle, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(handle);
    return held;
}

// Whether the entry is a temporary file that no live set holds; its own
// lock is for the sweep to try.
bool LeftByASet(const QByteArray& folder, const char* entry)
{
    uint32_t number = 0;
    return TempNameNumber(entry, number) && !HeldBySet(folder, number);
}

// Removes the temporary files that earlier saves of the same file left.
void SweepLeftovers(const QByteArray& folder, const QByteArray& prefix)
{
    SweepUnheld(folder,
                [&](const char* entry) { return IsTempName(entry, prefix) && LeftByASet(folder, entry); });
}

// A temporary name of the prefix: eight random hexadecimal digits and ".tmp".
QByteArray RandomTempName(const QByteArray& prefix)
{
    return prefix + HexNumber(QRandomGenerator::global()->generate()) + ".tmp";
}

// Opens a new file of the name, only when none is there. The descriptor, or
// -1 with errno set.
int CreateNew(const QByteArray& name)
{
    int handle = -1;
    do
        handle = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    while (handle < 0 && errno == EINTR);
    return handle;
}

// Makes a new file of the name, only when none is there, already under its
// lock, so that no sweep ever finds it unlocked and removes it: the file is
// made without a name, locked, and then given its name. Where the file
// system makes no unnamed files, it is made under its name and locked at
// once, and made again when a sweep took it in between. The descriptor, or
// -1 with errno set (EEXIST when the name is taken). For a file that must
// keep its one name (a set's lock, whose number its files carry); a file
// that may take another name (a save's temporary file) takes one when a
// sweep took the first.
int CreateLockedNew(const QByteArray& name)
{
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : name.left(std::max<qsizetype>(slash, 1));
    int handle = -1;
    do
        handle = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    while (handle < 0 && errno == EINTR);
    if (handle >= 0) {
        // Nobody else can reach the file yet: the lock is had at once (or
        // the file system keeps none, and its sweeps remove nothing).
        ::flock(handle, LOCK_EX | LOCK_NB);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(handle);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return handle;
        const int error = errno;
        ::close(handle);
        errno = error;
        // Without /proc the file cannot be named; it is made named instead.
        if (error != ENOENT || ::access("/proc/self/fd", F_OK) == 0)
            return -1;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        handle = CreateNew(name);
        if (handle < 0 || LockNewFile(handle, name))
            return handle;
        ::close(handle);
    }
    errno = EEXIST;
    return -1;
}

// Makes a new temporary file of the prefix and locks it. Answers 0, or the
// error that stopped it.
int CreateLockedTemp(const QByteArray& prefix, QByteArray& name, int& handle)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = RandomTempName(prefix);
        handle = CreateNew(name);
        if (handle < 0 && errno == EEXIST)
            continue;
        if (handle < 0)
            return errno;
        if (LockNewFile(handle, name))
            return 0;
        ::close(handle);
        handle = -1;
    }
    return EEXIST;
}

// The finished file takes the owner, group and permissions of the file it
// replaces where the process may: root keeps another user's file theirs, a
// user a group of theirs. A file system without them (a FAT stick) is no
// reason to fail. A new file gets what any new file of the user's gets.
void KeepOwnerAndMode(int handle, const QString& target)
{
    struct stat info {};
    if (!StatPath(target, info)) {
        ::fchmod(handle, WithoutUmask(0666));
        return;
    }
    if (::fchown(handle, info.st_uid, info.st_gid) != 0 && ::fchown(handle, uid_t(-1), info.st_gid) != 0) {
        // Neither is this process's to give: the file stays the user's.
    }
    ::fchmod(handle, info.st_mode & 07777);
}

// Gives the finished file the owner and permissions of `target`, syncs it
// and closes the descriptor that wrote. Answers 0, or the error that stopped
// it. The file's lock stays, through a second descriptor of the same open
// file that `handle` becomes (-1 when none could be made), until the file
// has its name: a sweep must not take a finished file for a crashed save's.
int FinishFile(int& handle, const QString& target)
{
    KeepOwnerAndMode(handle, target);
    const int keeper = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
    int error = ::fsync(handle) != 0 && errno != EINVAL ? errno : 0;
    if (::close(handle) != 0 && error == 0 && errno != EINTR)
        error = errno;
    handle = keeper;
    return error;
}

// Syncs and closes the finished file's descriptor and renames the file over
// `target`. Answers 0, or the error that stopped it; the descriptor is
// closed either way. A write that the system only refuses when the data
// reaches the disk (a full disk under delayed allocation, a network share)
// shows up at fsync or close.
int PutInPlace(int handle, const QString& finished, const QString& target)
{
    int error = FinishFile(handle, target);
    if (error == 0 && ::rename(Encoded(finished).constData(), Encoded(target).constData()) != 0)
        error = errno;
    if (handle >= 0)
        ::close(handle);
    return error;
}

// The rename reaches the disk with the folder's entry. A folder this user
// may not read cannot be synced and is left to the system; a sync that
// fails is a failed save.
int SyncFolder(const QString& target)
{
    const QString folderName = ExtractFileDir(target);
    const int folder = ::open(Encoded(folderName.isEmpty() ? QStringLiteral(".") : folderName).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 0;
    const int error = ::fsync(folder) != 0 && errno != EINVAL ? errno : 0;
    ::close(folder);
    return error;
}

// Why a save of fileName may not go ahead, empty when it may; `target` is
// the file it writes.
QString SaveRefusal(const QString& fileName, QString& target)
{
    if (fileName.isEmpty())
        return SysErrorMessage(ENOENT);
    const QString refusal = FollowLinks(fileName, target);
    return !refusal.isEmpty() ? refusal : TargetRefusal(target);
}

// Copies a whole file into a replacement of newName.
void CopyInto(const QString& source, const QString& newName)
{
    QFile input(NativePath(source));
    if (!input.open(QIODevice::ReadOnly))
        throw EFCreateError(FileCreateErrorMessage(newName, LocalSystemMessage(input.errorString())));
    TFileReplacement output(newName);
    std::array<char, 64 * 1024> block;
    for (qint64 moved = 0; (moved = input.read(block.data(), block.size())) != 0;) {
        if (moved < 0)
            throw EFCreateError(FileCreateErrorMessage(newName, LocalSystemMessage(input.errorString())));
        output.WriteBuffer(block.data(), moved);
    }
    output.Commit();
}

bool CopyAcrossFileSystems(const QString& oldName, const QString& newName)
{
    try {
        CopyInto(oldName, newName);
    } catch (const Exception&) {
        return false;
    }
    QFile::setPermissions(NativePath(newName), QFile(NativePath(oldName)).permissions());
    return QFile::remove(NativePath(oldName));
}

// Makes the first free name of the prefix in the opened folder, whose
// path (with the trailing separator) names it in messages; answers the
// name, and the new file's descriptor in `kept`.
QByteArray FirstUnusedTempName(int folder, const QString& path, const QByteArray& prefix, int& kept)
{
    constexpr uint32_t NameCount = 0x10000;  // four hexadecimal digits
    const uint32_t start = QRandomGenerator::global()->bounded(NameCount);
    for (uint32_t i = 0; i < NameCount; ++i) {
        const QByteArray digits =
            QByteArray::number((start + i) % NameCount, 16).toUpper().rightJustified(4, '0');
        const QByteArray name = prefix + digits + ".tmp";
        kept = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (kept >= 0)
            return name;
        if (errno != EEXIST)
            throw EInOutError(QStringLiteral("Não foi possível criar um arquivo temporário \"%1\". %2")
                                  .arg(path + QFile::decodeName(name), SysErrorMessage(errno)));
    }
    throw EInOutError(
        QStringLiteral("Não foi possível criar um arquivo temporário em \"%1\": todos os nomes estão em uso.")
            .arg(path));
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

QByteArray TFileReplacement::TempPrefix(QByteArray& folder)
{
    const QString refusal = SaveRefusal(FFileName, FTarget);
    if (!refusal.isEmpty())
        throw EFCreateError(FileCreateErrorMessage(FFileName, refusal));
    folder = QFile::encodeName(ExtractFilePath(FTarget));
    const qsizetype limit = NameLimit(folder);
    const QString name = ExtractFileName(FTarget);
    if (QFile::encodeName(name).size() > limit)
        throw EFCreateError(FileCreateErrorMessage(FFileName, SysErrorMessage(ENAMETOOLONG)));
    return TempNamePrefix(name, limit);
}

void TFileReplacement::TakeTemp(int error, const QByteArray& temp)
{
    if (error != 0)
        throw EFCreateError(FileCreateErrorMessage(FFileName, SysErrorMessage(error)));
    FTempName = QFile::decodeName(temp);
}

TFileReplacement::TFileReplacement(const QString& fileName) : FFileName(fileName)
{
    QByteArray folder;
    const QByteArray prefix = TempPrefix(folder);
    SweepLeftovers(folder, prefix);
    QByteArray temp;
    TakeTemp(CreateLockedTemp(folder + prefix, temp, FHandle), temp);
}

TFileReplacement::~TFileReplacement() { Discard(); }

void TFileReplacement::Park()
{
    if (FHandle < 0)
        return;
    if (::fsync(FHandle) != 0 && errno != EINVAL)
        throw EWriteError(Fail(SysErrorMessage(errno)));
    if (::close(std::exchange(FHandle, -1)) != 0 && errno != EINTR)
        throw EWriteError(Fail(SysErrorMessage(errno)));
}

void TFileReplacement::Discard()
{
    if (FHandle >= 0)
        ::close(std::exchange(FHandle, -1));
    if (!FTempName.isEmpty())
        ::unlink(QFile::encodeName(std::exchange(FTempName, QString())).constData());
}

QString TFileReplacement::Fail(const QString& reason)
{
    if (FFailure.isEmpty())
        FFailure = reason;
    Discard();
    return FileWriteErrorMessage(FFileName, FFailure);
}

void TFileReplacement::CheckUsable() const
{
    if (FHandle < 0)
        throw EWriteError(FileWriteErrorMessage(FFileName, FFailure.isEmpty() ? SysErrorMessage(EBADF) : FFailure));
}

int64_t TFileReplacement::Read(void* buffer, int64_t count)
{
    CheckUsable();
    ssize_t moved = 0;
    do
        moved = ::read(FHandle, buffer, count);
    while (moved < 0 && errno == EINTR);
    return std::max<ssize_t>(moved, 0);
}

int64_t TFileReplacement::Write(const void* buffer, int64_t count)
{
    CheckUsable();
    for (int64_t done = 0; done < count;) {
        const ssize_t written = ::write(FHandle, static_cast<const char*>(buffer) + done, count - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            throw EWriteError(Fail(SysErrorMessage(error)));
        }
        done += written;
    }
    return count;
}

int64_t TFileReplacement::Seek(int64_t offset, TSeekOrigin origin)
{
    CheckUsable();
    // The system refuses a position before the start or past its range.
    const off_t position =
        ::lseek(FHandle, offset, origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END);
    if (position < 0)
        throw EStreamError(QStringLiteral("Não foi possível mudar de posição no arquivo: %1").arg(SysErrorMessage(errno)));
    return position;
}

void TFileReplacement::SetSize(int64_t newSize)
{
    CheckUsable();
    if (::ftruncate(FHandle, newSize) != 0) {
        const int error = errno;
        throw EWriteError(Fail(SysErrorMessage(error)));
    }
}

int64_t TFileReplacement::GetSize()
{
    CheckUsable();
    struct stat info {};
    if (::fstat(FHandle, &info) != 0)
        throw EReadError(QStringLiteral("Não foi possível saber o tamanho do arquivo: %1").arg(SysErrorMessage(errno)));
    return info.st_size;
}

void TFileReplacement::Commit() { CommitAs(FFileName); }

void TFileReplacement::CommitAs(const QString& fileName)
{
    QString target = FTarget;
    if (FFailure.isEmpty() && FHandle < 0)
        FFailure = SysErrorMessage(EBADF);
    if (FFailure.isEmpty() && fileName != FFileName)
        FFailure = SaveRefusal(fileName, target);
    int error = FFailure.isEmpty() ? PutInPlace(std::exchange(FHandle, -1), FTempName, target) : 0;
    if (error == EXDEV && fileName != FFileName) {
        // The provisional name's file system is not the final one's: the
        // finished bytes travel there through a replacement of their own.
        CopyInto(FTempName, fileName);
        Discard();
        return;
    }
    if (error == 0 && FFailure.isEmpty()) {
        FTempName.clear();
        error = SyncFolder(target);
    }
    if (error != 0)
        FFailure = SysErrorMessage(error);
    if (!FFailure.isEmpty()) {
        Discard();
        throw EFCreateError(FileCreateErrorMessage(fileName, FFailure));
    }
}

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes)
{
    TFileReplacement file(fileName);
    try {
        file.WriteBuffer(bytes.constData(), bytes.size());
    } catch (const EWriteError&) {
        // The failure stays with the file: Commit reports it as the save's.
    }
    file.Commit();
}

void ReplaceFile(const QString& finishedName, const QString& fileName)
{
    const QString finished = NativePath(finishedName);
    QString target;
    QString failure = SaveRefusal(fileName, target);
    if (failure.isEmpty()) {
        const int handle = ::open(Encoded(finished).constData(), O_RDONLY | O_CLOEXEC);
        int error = handle < 0 ? errno : PutInPlace(handle, finished, target);
        if (error == 0)
            error = SyncFolder(target);
        if (error == 0)
            return;
        failure = SysErrorMessage(error);
    }
    ::unlink(Encoded(finished).constData());
    throw EFCreateError(FileCreateErrorMessage(fileName, failure));
}

namespace {

// A file of a set while the set is committed.
struct TSetFile {
    QString FileName;
    // Why its writing failed; empty when it did not.
    QString Failure;
    // The finished file's temporary name; empty once it has its name.
    QByteArray Temp;
    // The file its name stood for when it was written, and stands for now.
    QString WrittenTarget;
    QByteArray Target;
    // Holds the lock of a finished file that is not the set's own (an
    // adopted one); -1 for the set's files, which the set's lock holds.
    int Handle = -1;
    // The hidden name of the old file it replaces, empty when there is
    // none; a second link of it, or the old file itself moved there.
    QByteArray Kept;
    bool KeptByLink = false;
};

bool OnFileSystemOf(const QByteArray& file, const QString& folder)
{
    struct stat written {}, named {};
    return ::lstat(file.constData(), &written) == 0 &&
           StatPath(folder.isEmpty() ? QStringLiteral(".") : folder, named) && written.st_dev == named.st_dev;
}

// Gives a finished file of the set, closed since it was written, the owner
// and permissions of `target`. Answers 0, or the error that stopped it.
int GiveOwnerAndMode(const QByteArray& file, const QString& target)
{
    const int handle = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0)
        return errno;
    KeepOwnerAndMode(handle, target);
    ::close(handle);
    return 0;
}

// Checks the file as a plain write of its name would now, and puts its
// bytes on disk. Why it may not go in, empty when it may.
QString Prepare(TSetFile& file)
{
    if (!file.Failure.isEmpty())
        return file.Failure;
    if (file.Temp.isEmpty())
        return SysErrorMessage(EBADF);
    QString target;
    if (const QString refusal = SaveRefusal(file.FileName, target); !refusal.isEmpty())
        return refusal;
    // A link made meanwhile may lead where the finished file cannot be renamed.
    if (target != file.WrittenTarget && !OnFileSystemOf(file.Temp, ExtractFilePath(target)))
        return SysErrorMessage(EXDEV);
    file.Target = QFile::encodeName(target);
    const int error = file.Handle >= 0 ? FinishFile(file.Handle, target) : GiveOwnerAndMode(file.Temp, target);
    return error == 0 ? QString() : SysErrorMessage(error);
}

// The file of a folder on which the sets putting their files in there claim
// the names, each name a byte of it at a place the name gives: the files of
// one name are put in by one set at a time, in this program and in others,
// so that two exports of the same names at once never end as a mix of both.
constexpr char ClaimFileName[] = "..velmira-names.lock";

// How long a commit waits for the names another commit holds, from its
// first try: another set's commit holds them while it renames its files
// into place, a moment; one that holds them past this (a program stopped
// while it committed) is waited for no longer, and this commit gives way.
constexpr std::chrono::seconds ClaimWait{5};
// The longest pause between two tries.
constexpr std::chrono::milliseconds ClaimLook{20};

// The byte of the claim file that stands for the name (64-bit FNV-1a, the
// same in every program).
off_t ClaimPlace(const QByteArray& name)
{
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : name) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 1099511628211ULL;
    }
    return static_cast<off_t>(hash >> 2);
}

// Takes, without waiting, the lock of `length` bytes from `place` (0: to
// the end) for this open file, which no other open of the file shares,
// in this process or another. 0, or the error that refused it.
int LockBytes(int handle, off_t place, off_t length)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = place;
    lock.l_len = length;
    int result = 0;
    do
        result = ::fcntl(handle, F_OFD_SETLK, &lock);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// Opens the claim file, made when missing; -1 when none can be had (a link,
// not a plain file, a file this user may not write).
int OpenClaims(const QByteArray& path)
{
    const int handle = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (handle < 0)
        return -1;
    struct stat info {};
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(handle);
        return -1;
    }
    return handle;
}

// The claim file of one folder as a set holds it.
struct TClaimFile {
    dev_t Device;
    ino_t Inode;
    QByteArray Name;
    int Handle;
    // The claims the set holds on it.
    int Held = 0;
};

// A name a commit claims: its folder, and its place in that folder's file.
struct TWantedName {
    dev_t Device;
    ino_t Inode;
    off_t Place;
    QByteArray Folder;
    size_t File;
    auto Key() const { return std::tie(Device, Inode, Place); }
};

}  // namespace

// One lock per folder a set writes into, all of one number, and the claims
// of the names its commit puts in.
struct TFileSetLocks {
    struct TFolderLock {
        dev_t Device;
        ino_t Inode;
        QByteArray Name;
        int Handle;
    };
    uint32_t Number = 0;
    std::vector<TFolderLock> Folders;
    std::vector<TClaimFile> Claims;

    TFileSetLocks() = default;
    TFileSetLocks(const TFileSetLocks&) = delete;
    TFileSetLocks& operator=(const TFileSetLocks&) = delete;
    // The set's files are gone or in place by now. A claim file goes with
    // the last set that claims there: only while no other set holds a claim
    // on it can this one lock it whole, and a set that locks it later finds
    // it gone from its name and claims on a new one.
    ~TFileSetLocks()
    {
        for (const TClaimFile& claims : Claims) {
            if (LockBytes(claims.Handle, 0, 0) == 0 && NamesFile(claims.Name, claims.Handle))
                ::unlink(claims.Name.constData());
            ::close(claims.Handle);
        }
        for (const TFolderLock& folder : Folders) {
            ::unlink(folder.Name.constData());
            ::close(folder.Handle);
        }
    }

    // Claims the names a commit puts in, all in one order that every set
    // keeps (folder, then place), so that no two sets wait for each other.
    // Answers the index of the file whose name another commit held past the
    // wait, or none when all are the set's. A folder whose
    // claim file cannot be had, or whose file system keeps no such locks, is
    // written unclaimed.
    std::optional<size_t> ClaimAll(std::vector<TWantedName> wanted)
    {
        std::sort(wanted.begin(), wanted.end(), [](const auto& a, const auto& b) { return a.Key() < b.Key(); });
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + ClaimWait;
        for (const TWantedName& name : wanted) {
            std::chrono::milliseconds pause{1};
            for (;;) {
                TClaimFile* claims = ClaimsOf(name);
                if (!claims)
                    break;
                const int error = LockBytes(claims->Handle, name.Place, 1);
                if (error == 0 && (claims->Held > 0 || NamesFile(claims->Name, claims->Handle))) {
                    ++claims->Held;
                    break;
                }
                if (error == 0) {
                    // The last set let the file go between its opening here
                    // and this first claim on it: claimed on the new one.
                    ::close(claims->Handle);
                    Claims.erase(Claims.begin() + (claims - Claims.data()));
                    continue;
                }
                if (error != EAGAIN && error != EACCES)
                    break;
                const Clock::time_point now = Clock::now();
                if (now >= deadline)
                    return name.File;
                std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
                pause = std::min(pause * 2, ClaimLook);
            }
        }
        return std::nullopt;
    }

    // The folder's claim file, opened on first use; null when none can be
    // had.
    TClaimFile* ClaimsOf(const TWantedName& name)
    {
        for (TClaimFile& known : Claims)
            if (known.Device == name.Device && known.Inode == name.Inode)
                return &known;
        const QByteArray path = name.Folder + ClaimFileName;
        const int handle = OpenClaims(path);
        if (handle < 0)
            return nullptr;
        return &Claims.emplace_back(TClaimFile{name.Device, name.Inode, path, handle});
    }

    // The first time the set writes into the folder, it sweeps what no live
    // save or set holds there and takes its lock. Answers 0, or the error
    // that stopped it.
    int Enter(const QByteArray& folder)
    {
        struct stat info {};
        if (::stat(folder.isEmpty() ? "." : folder.constData(), &info) != 0)
            return errno;
        for (const TFolderLock& known : Folders)
            if (known.Device == info.st_dev && known.Inode == info.st_ino)
                return 0;
        SweepUnheld(folder, [&folder](const char* entry) { return LeftByASet(folder, entry); });
        for (int attempt = 0; attempt < 100; ++attempt) {
            // The set's number is drawn in its first folder, where a name
            // taken only means another draw.
            if (Folders.empty())
                Number = QRandomGenerator::global()->generate() & ~SetFileBits;
            const QByteArray name = SetLockName(folder, Number);
            const int handle = CreateLockedNew(name);
            if (handle >= 0) {
                Folders.push_back({info.st_dev, info.st_ino, name, handle});
                return 0;
            }
            if (errno != EEXIST || !Folders.empty())
                return errno;
        }
        return EEXIST;
    }

    // Gives `name` the set's first free name of the prefix whose low bits
    // start at `first`: a new file when `make` answers a descriptor, a link
    // or a moved file when it answers 0. Answers 0, or the error that
    // stopped it.
    template <typename TMake>
    int Name(const QByteArray& prefix, uint32_t first, QByteArray& name, TMake make)
    {
        for (uint32_t bits = first; bits <= SetFileBits; bits += 2) {
            name = prefix + HexNumber(Number | bits) + ".tmp";
            if (make(name) >= 0)
                return 0;
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }
};

TFileReplacement::TFileReplacement(const QString& fileName, TFileSetLocks& set) : FFileName(fileName)
{
    QByteArray folder;
    const QByteArray prefix = TempPrefix(folder);
    int error = set.Enter(folder);
    QByteArray temp;
    if (error == 0)
        error = set.Name(folder + prefix, 0, temp, [this](const QByteArray& name) { return FHandle = CreateNew(name); });
    TakeTemp(error, temp);
}

namespace {

// The old file waits under a hidden name of the set's until the whole set
// is in, held by the set's lock whatever other programs hold. A second link
// keeps the old file at its name meanwhile; where the file system has
// none, the old file itself moves there. Only a plain file is kept: a
// folder or anything else at the name is refused, and put back where it
// came to be moved meanwhile. Why it may not go, empty when it may.
QString KeepOldFile(TSetFile& file, TFileSetLocks& set)
{
    struct stat info {};
    if (::lstat(file.Target.constData(), &info) != 0)
        return errno == ENOENT ? QString() : SysErrorMessage(errno);
    if (const QString refusal = NotAPlainFile(info); !refusal.isEmpty())
        return refusal;
    const QString target = QFile::decodeName(file.Target);
    const QByteArray folder = QFile::encodeName(ExtractFilePath(target));
    if (const int error = set.Enter(folder); error != 0)
        return SysErrorMessage(error);
    const QByteArray prefix = folder + TempNamePrefix(ExtractFileName(target), NameLimit(folder));
    const int error = set.Name(prefix, 1, file.Kept, [&file](const QByteArray& kept) {
        file.KeptByLink = ::link(file.Target.constData(), kept.constData()) == 0;
        if (file.KeptByLink || errno == EEXIST)
            return file.KeptByLink ? 0 : -1;
        return ::rename(file.Target.constData(), kept.constData());
    });
    if (error != 0) {
        file.Kept.clear();
        return SysErrorMessage(error);
    }
    if (::lstat(file.Kept.constData(), &info) != 0)
        return SysErrorMessage(errno);
    return NotAPlainFile(info);
}

// Puts the old file back where it was; removes a file that replaced none.
// Where that fails, what is left there, and where the old file waits.
QString PutBack(TSetFile& file)
{
    const bool placed = file.Temp.isEmpty();
    const QString name = ExpandFileName(file.FileName);
    QString left;
    if (file.Kept.isEmpty()) {
        if (placed && ::unlink(file.Target.constData()) != 0 && errno != ENOENT)
            left = QStringLiteral("\"%1\" ficou com o arquivo novo (%2)").arg(name, SysErrorMessage(errno));
    } else if (!placed && file.KeptByLink) {
        ::unlink(file.Kept.constData());
    } else if (::rename(file.Kept.constData(), file.Target.constData()) != 0) {
        left = QStringLiteral("\"%1\" ficou %2, e o arquivo anterior está em \"%3\" (%4)")
                   .arg(name, placed ? QStringLiteral("com o arquivo novo") : QStringLiteral("sem arquivo"),
                        QFile::decodeName(file.Kept), SysErrorMessage(errno));
    }
    // An old file that could not go back stays where it waits, named.
    file.Kept.clear();
    return left;
}

// The finished file takes its name, the old one kept. Why it did not,
// empty when it did.
QString PutSetFileInPlace(TSetFile& file, TFileSetLocks& set)
{
    if (QString refusal = KeepOldFile(file, set); !refusal.isEmpty())
        return refusal;
    if (::rename(file.Temp.constData(), file.Target.constData()) != 0)
        return SysErrorMessage(errno);
    file.Temp.clear();
    return {};
}

// Drops what the commit still holds: a descriptor, an unplaced finished
// file, a kept old file.
void Release(TSetFile& file)
{
    if (file.Handle >= 0)
        ::close(std::exchange(file.Handle, -1));
    for (const QByteArray* name : {&file.Temp, &file.Kept})
        if (!name->isEmpty())
            ::unlink(name->constData());
}

// The folders' entries reach the disk, each folder once. The index of the
// first file whose folder failed, with the reason; none when all went.
std::pair<size_t, QString> SyncFolders(const std::vector<TSetFile>& files)
{
    QStringList synced;
    for (size_t i = 0; i < files.size(); ++i) {
        const QString target = QFile::decodeName(files[i].Target);
        const QString folder = ExtractFileDir(target);
        if (synced.contains(folder))
            continue;
        synced << folder;
        if (const int error = SyncFolder(target); error != 0)
            return {i, SysErrorMessage(error)};
    }
    return {files.size(), {}};
}

// The names the files take, in the folders they go to.
std::vector<TWantedName> WantedNames(const std::vector<TSetFile>& files)
{
    std::vector<TWantedName> wanted;
    for (size_t i = 0; i < files.size(); ++i) {
        const QString target = QFile::decodeName(files[i].Target);
        const QByteArray folder = QFile::encodeName(ExtractFilePath(target));
        struct stat info {};
        if (::stat(folder.isEmpty() ? "." : folder.constData(), &info) == 0)
            wanted.push_back({info.st_dev, info.st_ino, ClaimPlace(QFile::encodeName(ExtractFileName(target))), folder, i});
    }
    return wanted;
}

// Puts every file in place or, failing, leaves every old file as it was;
// raises EFCreateError naming the file that stopped the set, and every file
// that could not be put back.
void CommitSet(std::vector<TSetFile>& files, TFileSetLocks& set)
{
    for (TSetFile& file : files)
        if (const QString refusal = Prepare(file); !refusal.isEmpty())
            throw EFCreateError(FileCreateErrorMessage(file.FileName, refusal));
    // Another commit of these names puts its files in before this one or
    // after it, never between.
    if (const std::optional<size_t> held = set.ClaimAll(WantedNames(files)))
        throw EFCreateError(FileCreateErrorMessage(files[*held].FileName, NamesHeldByAnotherCommit()));
    size_t placed = 0;
    QString failure;
    for (; placed < files.size() && failure.isEmpty(); ++placed)
        failure = PutSetFileInPlace(files[placed], set);
    size_t failed = placed - 1;
    if (failure.isEmpty())
        std::tie(failed, failure) = SyncFolders(files);
    if (failure.isEmpty())
        return;
    QStringList left;
    for (size_t i = placed; i-- > 0;)
        if (const QString file = PutBack(files[i]); !file.isEmpty())
            left.prepend(file);
    if (!left.isEmpty())
        failure += QStringLiteral(" Não foi possível repor o conjunto anterior: %1.").arg(left.join(QStringLiteral("; ")));
    throw EFCreateError(FileCreateErrorMessage(files[failed].FileName, failure));
}

}  // namespace

TFileSetReplacement::TFileSetReplacement() = default;

TFileSetReplacement::~TFileSetReplacement() { Discard(); }

void TFileSetReplacement::Add(const QString& fileName, const QByteArray& bytes)
{
    if (!FLocks)
        FLocks = std::make_unique<TFileSetLocks>();
    std::unique_ptr<TFileReplacement> file(new TFileReplacement(fileName, *FLocks));
    TFileReplacement& added = *file;
    const auto same = std::find_if(FFiles.begin(), FFiles.end(),
                                   [&](const auto& member) { return member->FFileName == fileName; });
    if (same == FFiles.end())
        FFiles.push_back(std::move(file));
    else
        *same = std::move(file);
    added.WriteBuffer(bytes.constData(), bytes.size());
    added.Park();
}

void TFileSetReplacement::Adopt(std::unique_ptr<TFileReplacement> file, const QString& fileName)
{
    if (!fileName.isEmpty())
        file->FFileName = fileName;
    FFiles.push_back(std::move(file));
}

QStringList TFileSetReplacement::Commit()
{
    std::vector<TSetFile> files;
    QStringList names;
    for (const std::unique_ptr<TFileReplacement>& member : FFiles) {
        TSetFile& file = files.emplace_back();
        file.FileName = member->FFileName;
        file.Failure = member->FFailure;
        file.Temp = QFile::encodeName(std::exchange(member->FTempName, {}));
        file.WrittenTarget = member->FTarget;
        file.Handle = std::exchange(member->FHandle, -1);
        names << member->FFileName;
    }
    FFiles.clear();
    // The set's lock goes after its files: until then it holds them.
    struct TRelease {
        std::vector<TSetFile>& Files;
        std::unique_ptr<TFileSetLocks> Locks;
        ~TRelease()
        {
            std::for_each(Files.begin(), Files.end(), Release);
            Locks.reset();
        }
    } release{files, FLocks ? std::move(FLocks) : std::make_unique<TFileSetLocks>()};
    CommitSet(files, *release.Locks);
    return names;
}

void TFileSetReplacement::Discard()
{
    FFiles.clear();
    FLocks.reset();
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

namespace {

// An opened folder, closed with its owner. Temporary files are made,
// reopened and removed relative to it, never again by its path: where the
// folder above lets others write without the sticky bit, another user may
// rename the folder and put a link in its place between two uses.
struct TOpenFolder {
    TOpenFolder(QByteArray path, int handle) : Path(std::move(path)), Handle(handle) {}
    TOpenFolder(TOpenFolder&& other) noexcept
        : Path(std::move(other.Path)), Handle(std::exchange(other.Handle, -1))
    {
    }
    TOpenFolder& operator=(TOpenFolder&&) = delete;
    ~TOpenFolder()
    {
        if (Handle >= 0)
            ::close(Handle);
    }

    QByteArray Path; // with the trailing separator, for the names shown
    int Handle = -1;
};

// The folder's path as the system takes it, with the trailing separator.
QByteArray TempFolderPath(const QString& folder)
{
    if (folder.isEmpty())
        throw EInOutError(QStringLiteral("Não foi possível criar um arquivo temporário: pasta não informada."));
    return Encoded(IncludeTrailingPathDelimiter(folder));
}

// The folder GetTempFileName's names go into, opened.
TOpenFolder OpenTempFolder(const QString& folder)
{
    const QByteArray path = TempFolderPath(folder);
    const int handle = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        throw EInOutError(QStringLiteral("Não foi possível criar um arquivo temporário em \"%1\". %2")
                              .arg(QFile::decodeName(path), SysErrorMessage(errno)));
    return {path, handle};
}

// Whether others may rename or remove the folder's entries: they may write
// it, and it lacks the sticky bit that keeps each entry its owner's.
bool OthersMaySwapEntries(const struct stat& folder)
{
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (folder.st_mode & S_ISVTX) == 0;
}

// Why another user could swap the entry on the way to a folder, which
// lies at `shown`: it is theirs (root's and the user's own are no
// stranger's), or it is a folder they may write without the sticky bit.
// Empty where neither holds.
QString SwapReason(const struct stat& entry, const QByteArray& shown)
{
    const QString name = QFile::decodeName(shown);
    if (entry.st_uid != ::geteuid() && entry.st_uid != 0)
        return QStringLiteral("\"%1\" é de outro usuário").arg(name);
    if (S_ISDIR(entry.st_mode) && OthersMaySwapEntries(entry))
        return QStringLiteral("outros usuários podem gravar em \"%1\" sem o bit de permanência (sticky)").arg(name);
    return {};
}

// The folder above, both with the trailing separator; "/" stays.
QByteArray ParentFolder(const QByteArray& folder)
{
    const qsizetype cut = folder.lastIndexOf('/', folder.size() - 2);
    return cut < 0 ? QByteArray("/") : folder.left(cut + 1);
}

// The reason another user could swap a folder or link on the way to the
// path, from the root down, the path itself included; links are followed
// as the system follows them, each with the folders on its way. Empty where
// none can be swapped, or the way cannot be followed (the folder's own
// opening then fails).
QString SwapReasonOnTheWay(QByteArray path)
{
    if (!path.startsWith('/'))
        path.prepend(QFile::encodeName(QDir::currentPath()) + '/');
    QByteArrayList rest = path.split('/');
    int folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    QByteArray shown = "/";
    int links = 0;
    QString reason;
    while (folder >= 0 && reason.isEmpty() && !rest.isEmpty()) {
        const QByteArray name = rest.takeFirst();
        if (name.isEmpty() || name == ".")
            continue;
        const int entry = ::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        if (entry < 0 || ::fstat(entry, &info) != 0 || !(S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode))) {
            if (entry >= 0)
                ::close(entry);
            break;
        }
        const QByteArray at = name == ".." ? ParentFolder(shown) : shown + name + '/';
        reason = SwapReason(info, at.size() > 1 ? at.chopped(1) : at);
        if (S_ISDIR(info.st_mode)) {
            ::close(std::exchange(folder, entry));
            shown = at;
            continue;
        }
        QByteArray target(PATH_MAX, '\0');
        const ssize_t size = ::readlinkat(entry, "", target.data(), target.size());
        ::close(entry);
        if (size <= 0 || ++links > 40)
            break;
        target.truncate(size);
        rest = target.split('/') + rest;
        if (target.startsWith('/')) {
            ::close(std::exchange(folder, ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)));
            shown = "/";
        }
    }
    if (folder >= 0)
        ::close(folder);
    return reason;
}

// Refuses a folder others may swap for files used again by their names: a
// folder others may write without the sticky bit, whose entries anyone may
// rename or remove and put a link in their place, so that a name stands for
// another file, as root's perhaps, at its next use; and a folder on whose
// way a folder or link another user may swap so, or that is theirs, so that
// the whole folder may be swapped for a link.
void RefuseSwappableFolder(const TOpenFolder& folder)
{
    struct stat info {};
    if (::fstat(folder.Handle, &info) == 0 && OthersMaySwapEntries(info))
        throw EInOutError(
            QStringLiteral("A pasta temporária \"%1\" não pode ser usada: outros usuários podem gravar "
                           "nela e ela não tem o bit de permanência (sticky), de modo que trocariam os "
                           "arquivos do programa por outros. Indique em TMPDIR uma pasta só sua.")
                .arg(QFile::decodeName(folder.Path)));
    if (const QString reason = SwapReasonOnTheWay(folder.Path); !reason.isEmpty())
        throw EInOutError(QStringLiteral("A pasta temporária \"%1\" não pode ser usada: %2, de modo que outros "
                                         "usuários trocariam a pasta e os arquivos do programa por outros. "
                                         "Indique em TMPDIR uma pasta só sua.")
                              .arg(QFile::decodeName(folder.Path), reason));
}

// The start of GetTempFileName's names: the prefix's first three characters.
QByteArray TempPrefix(const QString& prefix)
{
    return QFile::encodeName(prefix.left(3));
}

// Whether the entry is a name GetTempFileName gives with the prefix.
bool IsTempFileName(const QByteArray& entry, const QByteArray& prefix)
{
    if (entry.size() != prefix.size() + 8 || !entry.startsWith(prefix) || !entry.endsWith(".tmp"))
        return false;
    return HexDigits(entry.mid(prefix.size(), 4), 'A');
}

}  // namespace

QString GetTempFileName(const QString& folder, const QString& prefix)
{
    const TOpenFolder open = OpenTempFolder(folder);
    RefuseSwappableFolder(open);
    int handle = -1;
    const QByteArray name =
        FirstUnusedTempName(open.Handle, QFile::decodeName(open.Path), TempPrefix(prefix), handle);
    ::close(handle);
    return QFile::decodeName(open.Path + name);
}

namespace {

// The start of the names of the program's own folders in a temporary
// folder: "velmira-temp-<user id>", then "-" and six characters drawn when
// the folder is made, so that no other user can take the name before the
// program does. A folder of the bare start is an earlier build's, still
// swept.
QByteArray OwnFolderStem() { return "velmira-temp-" + QByteArray::number(::geteuid()); }

bool HasOwnFolderName(const QByteArray& entry, const QByteArray& stem)
{
    return entry == stem || (entry.size() == stem.size() + 7 && entry.startsWith(stem + '-'));
}

// Whether the opened folder is this user's and nobody else may enter it:
// what only this user's program makes.
bool IsPrivateFolder(int handle)
{
    struct stat info {};
    return ::fstat(handle, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 0777) == 0700;
}

// The folder's entry opened, no link followed, when it is a private
// folder; -1 otherwise.
int OpenPrivateFolder(int folder, const char* name)
{
    const int handle = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle >= 0 && !IsPrivateFolder(handle)) {
        ::close(handle);
        return -1;
    }
    return handle;
}

// This user's folders of the program in the folder, in name order. An entry
// of such a name that another user made, or that is a link, a file or open
// to others, is no folder of the program's: it is passed by and left alone.
std::vector<TOpenFolder> OwnTempFolders(const TOpenFolder& base)
{
    QByteArrayList names;
    if (DIR* entries = ListFolder(base.Handle)) {
        const QByteArray stem = OwnFolderStem();
        while (const dirent* entry = ::readdir(entries))
            if (HasOwnFolderName(entry->d_name, stem))
                names << entry->d_name;
        ::closedir(entries);
    }
    std::sort(names.begin(), names.end());
    std::vector<TOpenFolder> found;
    for (const QByteArray& name : names)
        if (const int handle = OpenPrivateFolder(base.Handle, name.constData()); handle >= 0)
            found.emplace_back(base.Path + name + '/', handle);
    return found;
}

QString OwnFolderFailure(const QByteArray& base, int error)
{
    return QStringLiteral("Não foi possível criar a pasta temporária \"%1\". %2")
        .arg(QFile::decodeName(base + OwnFolderStem() + "-XXXXXX"), SysErrorMessage(error));
}

// Makes a folder of the program's under a drawn name and opens it; a name
// another user took, or whose new folder was swapped before it was opened,
// is passed by for another.
TOpenFolder MakeOwnTempFolder(const TOpenFolder& base)
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        QByteArray name = OwnFolderStem() + '-';
        for (int i = 0; i < 6; ++i)
            name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)];
        error = ::mkdirat(base.Handle, name.constData(), 0700) == 0 ? 0 : errno;
        if (error != 0)
            continue;
        if (const int handle = OpenPrivateFolder(base.Handle, name.constData()); handle >= 0)
            return {base.Path + name + '/', handle};
        error = EEXIST;
    }
    throw EInOutError(OwnFolderFailure(base.Path, error));
}

// The program's folder in the user's runtime folder, when the desktop gives
// one that is the user's alone.
std::optional<TOpenFolder> RuntimeTempFolder()
{
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    while (runtime.size() > 1 && runtime.endsWith('/'))
        runtime.chop(1);
    if (!runtime.startsWith('/'))
        return {};
    const int handle = ::open(runtime.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        return {};
    const TOpenFolder folder(runtime + '/', handle);
    if (!IsPrivateFolder(handle) || (::mkdirat(handle, "velmira", 0700) != 0 && errno != EEXIST))
        return {};
    const int own = OpenPrivateFolder(handle, "velmira");
    if (own < 0)
        return {};
    return TOpenFolder(folder.Path + "velmira/", own);
}

bool IsSystemTempFolder(const QString& folder)
{
    return QDir::cleanPath(NativePath(folder)) == QDir::cleanPath(QDir::tempPath());
}

// The program's own folders for `folder`, opened: the one its new files go
// to first, then every other of this user's in `folder`, where killed runs
// may have left files. Makes the first when there is none.
std::vector<TOpenFolder> HeldTempFolders(const QString& folder)
{
    const QByteArray path = TempFolderPath(folder);
    std::vector<TOpenFolder> folders;
    if (IsSystemTempFolder(folder))
        if (std::optional<TOpenFolder> runtime = RuntimeTempFolder())
            folders.push_back(std::move(*runtime));
    const int handle = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) {
        if (folders.empty())
            throw EInOutError(OwnFolderFailure(path, errno));
        return folders;
    }
    const TOpenFolder base(path, handle);
    for (TOpenFolder& own : OwnTempFolders(base))
        folders.push_back(std::move(own));
    if (folders.empty())
        folders.push_back(MakeOwnTempFolder(base));
    return folders;
}

// Removes the folder's files that GetTempFileName named with the prefix,
// belong to this user and are held by no live run: what a run that was
// killed left behind. Only for the program's own folders, where no other
// program's file of such a name lies.
void SweepTempFiles(const TOpenFolder& folder, const QString& prefix)
{
    const QByteArray start = TempPrefix(prefix);
    SweepUnheldIn(folder.Handle, [&start](const char* entry) { return IsTempFileName(entry, start); });
}

}  // namespace

QString HeldTempFolder(const QString& folder)
{
    return QFile::decodeName(HeldTempFolders(folder).front().Path);
}

THeldTempFile::THeldTempFile(const QString& folder, const QString& prefix)
{
    std::vector<TOpenFolder> folders = HeldTempFolders(folder);
    for (const TOpenFolder& own : folders)
        SweepTempFiles(own, prefix);
    TOpenFolder& first = folders.front();
    const QString path = QFile::decodeName(first.Path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = FirstUnusedTempName(first.Handle, path, TempPrefix(prefix), FHandle);
        if (LockNewFile(FHandle, name, first.Handle)) {
            FFileName = path + QFile::decodeName(name);
            FEntry = std::move(name);
            FFolder = std::exchange(first.Handle, -1);
            return;
        }
        ::close(std::exchange(FHandle, -1));
    }
    throw EInOutError(
        QStringLiteral(
            "Não foi possível criar um arquivo temporário em \"%1\": outro processo tomou cada nome tentado.")
            .arg(path));
}

THeldTempFile::~THeldTempFile()
{
    for (const int handle : {FHandle, FFolder})
        if (handle >= 0)
            ::close(handle);
}

std::unique_ptr<TFileStream> THeldTempFile::Open() const
{
    int handle = -1;
    do
        handle =
            ::openat(FFolder, FEntry.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (handle < 0 && errno == EINTR);
    if (handle < 0)
        throw EFOpenError(FileOpenErrorMessage(FFileName, SysErrorMessage(errno)));
    struct stat opened {
    }, held{};
    if (::fstat(handle, &opened) != 0 || ::fstat(FHandle, &held) != 0 || opened.st_dev != held.st_dev ||
        opened.st_ino != held.st_ino) {
        ::close(handle);
        throw EFOpenError(FileOpenErrorMessage(FFileName, QStringLiteral("Outro arquivo tomou o seu nome.")));
    }
    return TFileStream::Adopt(handle, FFileName);
}

void THeldTempFile::Remove()
{
    if (NamesFile(FEntry, FHandle, FFolder))
        ::unlinkat(FFolder, FEntry.constData(), 0);
}

namespace {

// Owns the process's private folder; the static's destructor removes it.
// Its files are written and sent by their names, and the folder removed by
// its path: it is never made where others could swap it, or a folder on its
// way, for a link.
class TPrivateTempFolder {
public:
    TPrivateTempFolder()
    {
        try {
            RefuseSwappableFolder(OpenTempFolder(GetTempPath()));
        } catch (const EInOutError& error) {
            FRefusal = error.Message();
            return;
        }
        QByteArray pattern = QFile::encodeName(GetTempPath() + QStringLiteral("velmira-XXXXXX"));
        if (mkdtemp(pattern.data()))
            FPath = IncludeTrailingPathDelimiter(QFile::decodeName(pattern));
        else
            FRefusal =
                QStringLiteral("Não foi possível criar uma pasta temporária em %1.").arg(GetTempPath());
    }
    ~TPrivateTempFolder()
    {
        if (!FPath.isEmpty())
            QDir(FPath).removeRecursively();
    }
    const QString& Path() const { return FPath; }
    const QString& Refusal() const { return FRefusal; }

private:
    QString FPath;
    QString FRefusal;
};

}  // namespace

QString GetPrivateTempPath()
{
    static const TPrivateTempFolder folder;
    if (folder.Path().isEmpty())
        throw EInOutError(folder.Refusal());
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
