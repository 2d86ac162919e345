#pragma once
// Files, folders and path variables of the reporting library. Paths may come
// with "\" separators (stored in templates and settings made on Windows):
// every routine that reads or splits a path takes both "\" and "/", and every
// folder or name the routines build uses "/". Linux has no short (8.3) names,
// so no routine converts between short and long forms.

#include <QString>

#include <cstdint>
#include <memory>

class TComponent;
class TStringList;

class TppFileUtils {
public:
    TppFileUtils() = delete;

    // Empty for an empty name; otherwise the name's extension (from its last
    // "." after the last separator or ":") replaced by the extension, or the
    // extension appended; a "." is put in front of an extension without one.
    static QString ChangeFileExt(const QString& aFileName, const QString& aExt);

    // The running program's file and its folder (with a trailing "/"). The
    // library is linked into the program, so the library's file is the
    // program's.
    static QString GetApplicationFileName();
    static QString GetApplicationFilePath();
    static QString GetLibraryFileName();
    static QString GetLibraryFilePath();

    // The user's and the system's folders, without a trailing separator;
    // empty when the folder cannot be found (for the user's folders: no home
    // folder and no XDG variable naming one).
    static QString GetDesktopDirectory();
    static QString GetCommonAppDataPath();
    static QString GetLocalAppDataPath();
    static QString GetMyDocumentsPath();
    static QString GetPublicDocumentsPath();
    static QString GetCurrentDir();
    static QString GetSystemFilePath();
    static QString GetWindowsFilePath();
    // The temporary folder, with a trailing "/".
    static QString GetTempFilePath();

    // Appends the names (without folder) of the files of the folder with the
    // extension (any extension when empty), matched ignoring case.
    static void GetFileNamesForDirectory(const QString& aFolder, const QString& aExt, TStringList& aList);
    // Appends the names of the files matching a pattern ("folder/*.rtm"; "*"
    // and "?" as wildcards, ignoring case; "*.*" matches every file).
    static void GetFileNamesForDirectory(const QString& aPathWithPattern, TStringList& aList);
    // As GetFileNamesForDirectory, each name without its "." + extension.
    static void GetReportNamesForDirectory(const QString& aFolder, const QString& aExt, TStringList& aList);
    // Appends the names of the sub-folders, hidden (dot) folders left out;
    // nothing for an empty folder name.
    static void GetFolderNamesForDirectory(const QString& aFolder, TStringList& aList);
    // Clears the list and adds the elements of the path: split at "\" and
    // "/", or only at the separator when one is given. A leading separator is
    // dropped; an empty element between two separators is kept, a trailing
    // empty one is not.
    static void ParseDirectoryPath(const QString& aPath, TStringList& aList);
    static void ParseDirectoryPath(const QString& aPath, TStringList& aList, QChar aSeparator);

    // Writes the text as UTF-8 without byte-order mark, through a temporary
    // file renamed into place; an empty text writes nothing. Raises
    // EFCreateError when the file cannot be written.
    static void StringToFile(const QString& aText, const QString& aFileName);
    // The whole file decoded as UTF-8 (a byte-order mark stays); empty when
    // the file does not exist or cannot be read.
    static QString FileToString(const QString& aFileName);

    // Writes the component with its children in the text form of the
    // component stream, through a temporary file renamed into place so a
    // failed write keeps the previous file; a failure reaches the caller,
    // who must not believe the component saved (nothing for a null one).
    static void ComponentToFile(TComponent* aComponent, const QString& aFileName);
    // A new component (no owner; its class registered for streaming) read
    // from a file in the text form; none when the file does not exist.
    // Stream and streaming errors reach the caller.
    static std::unique_ptr<TComponent> FileToComponent(const QString& aFileName);

    // Deletes every file and sub-folder (with its contents) of the folder;
    // symbolic links are removed, never followed. RemoveDirAndContents then
    // removes the folder itself. Raise EInOutError for an empty folder name or
    // for what cannot be removed.
    static void RemoveDirContents(const QString& aFolder);
    static void RemoveDirAndContents(const QString& aFolder);

    // The expanded path followed by "/..".
    static QString GetParentPath(const QString& aPath);
    // The name without folder, its extension replaced by a lone "."
    // ("sales.rtm" and "sales" both give "sales.").
    static QString RemoveFileExtension(const QString& aFileName);
    // False for an empty name or one holding a character files cannot carry:
    // '"', "*", "<", ">", "?", "|" always; "/", "\" and ":" too for a name
    // without its folder (aFullPath false).
    static bool IsValidFileName(const QString& aFileName, bool aFullPath);
    // Those characters replaced by "_".
    static QString ValidateFileName(const QString& aFileName, bool aFullPath);
    // The text before the first separator, and the text after it; without a
    // separator the root is empty and the remainder the whole path.
    static void SeparateRootFolderFromPath(const QString& aPath, QString& aRoot, QString& aRemainder);
};

// The variables that report properties and settings may put in a path in
// place of a folder.
class TppFilePathVariables {
public:
    TppFilePathVariables() = delete;

    static QString Application();     // "($Application)"
    static QString MainApplication(); // "($MainApplication)"
    static QString LocalAppData();    // "($LocalAppData)"
    static QString CommonAppData();   // "($CommonAppData)"
    static QString CurrentDir();      // "($CurrentDir)"
    static QString Temp();            // "($Temp)"
    static QString System();          // "($System)"
    static QString WinSys();          // "($WinSys)"
    static QString MyDocuments();     // "($MyDocuments)"
    static QString PublicDocuments(); // "($PublicDocuments)"

    // The variables a user picks from: "($Application)", "($CommonAppData)",
    // "($CurrentDir)", "($LocalAppData)", "($System)", "($Temp)", "($WinSys)".
    static const TStringList& GetList();

    // The path with the first occurrence of the first variable it holds
    // (ignoring case, variables tried in the order above) replaced by its
    // folder, and its separators made "/"; a path without variable comes
    // back unchanged. "($Application)", "($MainApplication)" and "($Temp)"
    // become folders with a trailing "/", the others folders without one.
    // Raises EFolioforgeError when the variable's folder cannot be found,
    // rather than leave a path that would point at the root.
    static QString ResolveFilePath(const QString& aPath);
};
