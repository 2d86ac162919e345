#pragma once
// Files and folders. Names may come with "\" separators (paths built by the
// system's code, or read from files made on Windows): every routine reading a
// path takes both "\" and "/", the separators it adds are "/", and no routine
// ever changes the case of a name.

#include "platform/rtl/DateTime.h"

#include <QByteArray>
#include <QString>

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
// Writes the whole file under a temporary name in its folder, syncs it to
// disk and renames it into place: a failed write leaves the previous file
// intact and no temporary file behind. A new file gets the permissions the
// user's umask gives new files; a replaced one keeps its own. Raises
// EFCreateError naming the file, with the system's reason.
void WriteFileAtomically(const QString& fileName, const QByteArray& bytes);
// Puts a file written elsewhere in the target's folder into place: syncs it
// to disk, gives it the permissions of the file it replaces (a new file's,
// where there is none) and renames it over fileName. When any step fails the
// finished file is removed, fileName keeps its old bytes, and EFCreateError
// names fileName.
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
// full name; raises EInOutError when no file can be created there.
QString GetTempFileName(const QString& folder, const QString& prefix);
// A folder of this process's own under the temporary folder (readable by the
// user only), made on first use and removed with its contents when the
// process ends; with a trailing separator. EInOutError when none can be made.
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
