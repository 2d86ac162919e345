#pragma once
// Files and folders. Names may come with "\" separators (paths built by the
// system's code, or read from files made on Windows): every routine reading a
// path takes both "\" and "/", the separators it adds are "/", and no routine
// ever changes the case of a name.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The name as the file system takes it: each "\" becomes "/".
QString NativePath(const QString& path);

bool FileExists(const QString& fileName);  // false for folders
bool DirectoryExists(const QString& directory);
bool DeleteFile(const QString& fileName);
bool CreateDir(const QString& directory);
bool RemoveDir(const QString& directory);  // only an empty folder
// Creates the folder and every missing parent; raises EInOutError for an
// empty name.
bool ForceDirectories(const QString& directory);
// Replaces an existing target in one step. Across file systems the file is
// copied to a temporary name in the target's folder, renamed into place and
// the original deleted, so the target is never seen half written.
bool RenameFile(const QString& oldName, const QString& newName);
// The locks that hold the waiting files of a TFileSetReplacement.
struct TFileSetLocks;

// A file that takes the place of fileName in one step. Its bytes go to a
// hidden temporary file ".NAME.xxxxxxxx.tmp" beside the file fileName stands
// for (a symbolic link's target, a dangling link's too: the link stays a
// link and the rename stays on one file system), cut to fit the folder's
// name limit; Commit renames it over that file once every byte is on disk.
// Until then the old file keeps its bytes; a failure or a replacement
// dropped without Commit removes the temporary file at once.
//
// While it lives the temporary file is under an advisory lock, and every
// new replacement of a file first removes the temporary files of that file
// that no process holds any more and this user owns: what a crashed save
// left behind.
class TFileReplacement : public TStream {
public:
    // Refuses, raising EFCreateError naming fileName with the reason, what a
    // plain write would refuse (a file this user may not write, a missing
    // folder, a name past the limit, a link the system would not follow:
    // in a sticky folder everyone may write, one neither this user's nor
    // the folder owner's) and what is not a regular file (a folder, a FIFO,
    // a device).
    explicit TFileReplacement(const QString& fileName);
    ~TFileReplacement() override;

    // A write the system refuses raises EWriteError naming fileName with the
    // system's reason, and the temporary file goes at once.
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;
    int64_t GetSize() override;

    // The name the replacement was made for, as given.
    const QString& GetFileName() const { return FFileName; }
    // The temporary file, for a writer that wants a name to write to (a
    // printer's output file): what it writes there counts as written, and
    // Commit still sees a failure of the disk underneath it.
    const QString& GetTempFileName() const { return FTempName; }

    // Gives the finished file the owner, group and permissions of the file
    // it replaces (where the process may; a new file's usual permissions
    // where there is none), syncs and closes the descriptor that wrote,
    // renames it into place and syncs the folder. Any failure, including an
    // earlier write's, raises EFCreateError naming fileName with the
    // system's reason; the old file keeps its bytes and the temporary file
    // is gone.
    void Commit();
    // The same for another name, as a file written under a provisional name
    // that takes its final one when done; across file systems the bytes are
    // copied through a replacement of that name.
    void CommitAs(const QString& fileName);
    // Drops the temporary file now; the old file stays as it was.
    void Discard();

private:
    friend class TFileSetReplacement;

    // A file of the set: its temporary name carries the set's number.
    TFileReplacement(const QString& fileName, TFileSetLocks& set);
    // Checks the name as a plain write would; the start of the temporary
    // names in the target's folder, and the folder.
    QByteArray TempPrefix(QByteArray& folder);
    // Takes the temporary file made, or raises the error that stopped it.
    void TakeTemp(int error, const QByteArray& temp);
    // Puts the written bytes on disk and closes the file, which its set
    // holds from then on; a failure is kept for the commit.
    void Park();
    // Records the failure, drops the temporary file, and gives the message.
    QString Fail(const QString& reason);
    void CheckUsable() const;

    QString FFileName;
    QString FTarget;
    QString FTempName;
    int FHandle = -1;
    QString FFailure;
};

// The files of one output that replace theirs together (page images, web
// pages and their pictures). Each is written beside the file its name
// stands for, under a temporary name cut to the folder's limit that carries
// the set's number, and put on disk at once: a set of thousands of files
// keeps no descriptor open for them. One lock per folder the set writes
// into (a hidden file of the set's number) holds them, and the old files
// the commit keeps, against sweeps until the set is done. The first file
// of a set in a folder removes every file there that the file layer left
// waiting and that no live save or set holds: what a killed export left of
// any earlier set, also pages beyond the new count and pictures of names
// no longer used.
//
// Commit first checks every file as a plain write would now (a name that
// became a folder, a file this user may no longer write, a link that now
// leads to another file system), refusing before anything is replaced.
// Then each file takes its name in the order added, the file it replaces
// kept under a hidden name until the whole set is in; what is not a plain
// file by then is refused, never moved aside. A rename that still fails
// puts the kept files back and removes the set's files that replaced none:
// the folder holds the old set or the new one. Where even that fails, the
// failure names every file left otherwise, and where its old file waits.
//
// The files of one name are put in by one commit at a time, in this program
// and in others: a commit claims every name it puts in (a lock on a byte of
// a hidden claim file of the folder, all in one order), and holds them until
// it is done. A commit that meets a name another commit holds waits for it
// a few seconds, then gives way and puts nothing in: two exports of the same
// names at once end as the whole of one of them, never as a mix of both.
class TFileSetReplacement {
public:
    TFileSetReplacement();
    TFileSetReplacement(const TFileSetReplacement&) = delete;
    TFileSetReplacement& operator=(const TFileSetReplacement&) = delete;
    ~TFileSetReplacement();

    // The bytes of fileName at the end of the set, or in place of what the
    // set already has for that name. Refuses as TFileReplacement does, and
    // raises EWriteError when the bytes cannot be written or put on disk.
    void Add(const QString& fileName, const QByteArray& bytes);
    // A replacement made elsewhere (a device's output file) joins the set,
    // last, for its own name or, when given, for fileName: a file written
    // under a provisional name takes its final one with the set.
    void Adopt(std::unique_ptr<TFileReplacement> file, const QString& fileName = QString());
    // The names put in place, in the order added. A failure raises
    // EFCreateError naming the file that stopped the set, with the system's
    // reason, or saying that another commit of its name held it. The set is empty afterwards either way.
    QStringList Commit();
    // Drops every temporary file; the old files stay as they were.
    void Discard();
    bool IsEmpty() const { return FFiles.empty(); }

private:
    std::unique_ptr<TFileSetLocks> FLocks;
    std::vector<std::unique_ptr<TFileReplacement>> FFiles;
};

// Writes the whole file through a TFileReplacement: a failed write leaves the
// previous file intact and no temporary file behind. A new file gets the
// permissions the user's umask gives new files; a replaced one keeps its
// own. Raises EFCreateError naming the file, with the system's reason.
void WriteFileAtomically(const QString& fileName, const QByteArray& bytes);
// Puts a file written elsewhere in the target's folder into place: syncs it
// to disk, gives it the permissions of the file it replaces (a new file's,
// where there is none) and renames it over fileName. When any step fails the
// finished file is removed, fileName keeps its old bytes, and EFCreateError
// names fileName. A descriptor opened here cannot see a write error the
// disk gave before: new writers use TFileReplacement.
void ReplaceFile(const QString& finishedName, const QString& fileName);

QString ExtractFilePath(const QString& fileName);  // with the trailing separator
QString ExtractFileDir(const QString& fileName);   // without it, except for the root
QString ExtractFileName(const QString& fileName);
QString ExtractFileExt(const QString& fileName);   // with the dot; empty without one
// Replaces the extension (from the last dot of the name part) or appends it;
// the extension is used as given, dot included.
QString ChangeFileExt(const QString& fileName, const QString& extension);
QString IncludeTrailingPathDelimiter(const QString& path);
QString ExcludeTrailingPathDelimiter(const QString& path);
// The absolute name, relative to the current folder, with "." and ".."
// resolved; a trailing separator is kept.
QString ExpandFileName(const QString& fileName);

// The last modification time; false when the file does not exist.
bool FileAge(const QString& fileName, TDateTime& dateTime);

// The system's temporary folder, with a trailing separator.
QString GetTempPath();
// Creates a new, empty, uniquely named file in the folder: the first three
// characters of the prefix, four hexadecimal digits and ".tmp". Returns its
// full name; raises EInOutError when no file can be created there, and,
// since the caller uses the file by that name, when others may write the
// folder without the sticky bit, or may swap it: a folder or link on its way
// is another user's, or a folder there lets others write it without the
// sticky bit.
QString GetTempFileName(const QString& folder, const QString& prefix);
// The folder of the program's own temporary files for `folder`, with the
// trailing separator, made when missing: for the system's temporary folder
// the user's runtime folder's "velmira/" where the desktop gives a runtime
// folder of the user's alone; else a folder of this user's in `folder`
// named "velmira-temp-<user id>-" and six characters drawn when it is
// made, which no other user can take first. An entry of such a name that
// is not this user's private folder is passed by. EInOutError when no
// folder can be made.
QString HeldTempFolder(const QString& folder);
// A new, empty file named as GetTempFileName names it, in the program's own
// folder for `folder` (HeldTempFolder), held under an advisory lock while
// the object lives: a run's own temporary file, which a later run removes
// once the run that made it has ended. Making one first sweeps every folder
// of the program's there (and in the runtime folder) of the prefix's files
// that killed runs left; another program's file of the same name pattern
// lies outside them and is never touched, though it be the user's,
// unlocked and in the same folder. The file itself stays when the object
// goes: its owner removes it (Remove), then lets the object go.
//
// The folder is opened once and the file is reopened and removed only
// through it, never by its name, which another user could make stand for
// another file where the temporary folder lets others write without the
// sticky bit.
class THeldTempFile {
public:
    // Raises EInOutError, naming the file or folder and the cause, as
    // GetTempFileName does and when the program's folder cannot be made.
    THeldTempFile(const QString& folder, const QString& prefix);
    ~THeldTempFile();
    THeldTempFile(const THeldTempFile&) = delete;
    THeldTempFile& operator=(const THeldTempFile&) = delete;
    // The file's name, for messages.
    const QString& FileName() const { return FFileName; }
    // A stream on the file, read and written from its start, its content
    // kept. EFOpenError naming the file and the cause.
    std::unique_ptr<TFileStream> Open() const;
    // Removes the file; what another took its name for stays.
    void Remove();

private:
    QString FFileName;
    QByteArray FEntry;  // the file's name in its folder
    int FFolder = -1;
    int FHandle = -1;
};
// A folder of this process's own under the temporary folder (readable by the
// user only), made on first use and removed with its contents when the
// process ends; with a trailing separator. EInOutError when none can be
// made, and where others may swap the temporary folder or its files, as
// GetTempFileName refuses it.
QString GetPrivateTempPath();

// The full name of the running executable.
QString ParamStr0();
// The folder of the running executable, with a trailing separator.
QString ProgramPath();

// The Windows shell folders the system asks for, mapped to their Linux
// counterparts (see GetSpecialFolderPath).
enum TSpecialFolder {
    sfLocalAppData,
    sfAppData,
    sfCommonAppData,
    sfMyDocuments,
    sfPublicDocuments,
    sfDesktop,
    sfSystem,
    sfWindows,
    sfTemp
};

// The folder without a trailing separator; it need not exist yet.
QString GetSpecialFolderPath(TSpecialFolder folder);
