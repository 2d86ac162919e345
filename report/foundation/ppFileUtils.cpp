/*
 * Finds the folders of the application, the user and the system, lists and clears directories,
 * moves texts and components to and from files, and resolves path variables. ResolveFilePath looks
 * a variable up in the PathVariables table, which points at the TppFileUtils folder methods, so
 * those methods decide where a variable leads. An unknown user folder is reported as an empty
 * string, and ResolveFilePath turns an empty folder into an exception. Paths may hold either kind
 * of slash; many methods pass them through NativePath before using them. The code keeps no
 * changing state: its static tables are filled once and then only read.
 */
#include "report/foundation/ppFileUtils.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RegularFile.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <array>
#include <memory>

namespace {

// Both slashes count on every platform, since stored paths may come from either kind of system.
bool IsSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

qsizetype FirstSeparator(const QString& aPath)
{
    for (qsizetype i = 0; i < aPath.size(); ++i)
        if (IsSeparator(aPath[i]))
            return i;
    return -1;
}

// The user's home folder; empty when the environment names none, or names the
// root, under which no user folder belongs.
QString HomeFolder()
{
    // Cleaning comes first so that other spellings of the root, such as "/./", become "/" and are
    // caught by the comparison below. An unset variable stays empty and fails the absolute test.
    const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
    return QDir::isAbsolutePath(home) && home != u"/" ? home : QString();
}

// A folder of the user: known when the XDG variable names an absolute folder,
// or when the user has a home folder from which the platform derives it.
QString UserFolder(TSpecialFolder aFolder, const char* aXdgVariable)
{
    // A relative value in the variable counts as not set. With a null aXdgVariable the home folder
    // alone decides.
    const bool named = aXdgVariable && QDir::isAbsolutePath(qEnvironmentVariable(aXdgVariable));
    if (!named && HomeFolder().isEmpty())
        return {};
    const QString folder = GetSpecialFolderPath(aFolder);
    // The folder is returned without a trailing delimiter; a relative answer from the platform is
    // treated as unknown.
    return QDir::isAbsolutePath(folder) ? ExcludeTrailingPathDelimiter(folder) : QString();
}

// An unknown folder stays empty instead of becoming a lone separator, because ResolveFilePath
// recognises a missing folder by the empty string.
QString WithTrailingSeparator(const QString& aFolder)
{
    return aFolder.isEmpty() ? QString() : IncludeTrailingPathDelimiter(aFolder);
}

// QDir takes an empty path for the current directory, so without this check RemoveDirContents
// could clear the folder the program happens to run in.
void CheckFolderName(const QString& aFolder, const char* aMethod)
{
    if (aFolder.isEmpty())
        throw EInOutError(
            QStringLiteral("TppFileUtils.%1: no folder given.").arg(QLatin1StringView(aMethod)));
}

void RemoveEntry(const QFileInfo& aEntry)
{
    // isDir follows links, hence the extra isSymLink test: a link to a folder is removed as a
    // link, and the contents of the folder it points to stay.
    const bool removed = aEntry.isDir() && !aEntry.isSymLink() ? QDir(aEntry.filePath()).removeRecursively()
                                                               : QFile::remove(aEntry.filePath());
    if (!removed)
        throw EInOutError(QStringLiteral("\"%1\" não pôde ser removido.")
                              .arg(aEntry.filePath()));
}

// The folder is held as a function, not as a text, so it is looked up on each resolve and follows
// a change of the current directory or the environment.
struct TPathVariable {
    const char* Text;
    QString (*Folder)();
};

// In the order in which ResolveFilePath looks for them.
const std::array<TPathVariable, 10>& PathVariables()
{
    // The order matters only for a path with several variables: the first entry found anywhere in
    // the path is the one replaced. "($Application)" does not match inside "($MainApplication)",
    // because the "($" is part of the text.
    static const std::array<TPathVariable, 10> variables = {{
        {"($Application)", &TppFileUtils::GetLibraryFilePath},
        {"($MainApplication)", &TppFileUtils::GetApplicationFilePath},
        {"($LocalAppData)", &TppFileUtils::GetLocalAppDataPath},
        {"($CommonAppData)", &TppFileUtils::GetCommonAppDataPath},
        {"($CurrentDir)", &TppFileUtils::GetCurrentDir},
        {"($Temp)", &TppFileUtils::GetTempFilePath},
        {"($System)", &TppFileUtils::GetSystemFilePath},
        {"($WinSys)", &TppFileUtils::GetSystemFilePath},
        {"($MyDocuments)", &TppFileUtils::GetMyDocumentsPath},
        {"($PublicDocuments)", &TppFileUtils::GetPublicDocumentsPath},
    }};
    return variables;
}

} // namespace

// ---------------------------------------------------------------------------
// TppFileUtils

QString TppFileUtils::ChangeFileExt(const QString& aFileName, const QString& aExt)
{
    if (aFileName.isEmpty())
        return {};
    // An extension containing a dot is used as given, otherwise one is put in front: "pdf" and
    // ".pdf" have the same effect.
    const QString ext = aExt.contains(u'.') ? aExt : u'.' + aExt;
    qsizetype dot = -1;
    for (qsizetype i = aFileName.size() - 1; i >= 0 && dot < 0; --i) {
        // The search ends at the file name's start, so a dot in a folder name is not taken for an
        // extension: "/data.v1/Report" with "pdf" gives "/data.v1/Report.pdf". Within the name the
        // last dot counts: "a.tar.gz" gives "a.tar.pdf".
        if (IsSeparator(aFileName[i]) || aFileName[i] == u':')
            break;
        if (aFileName[i] == u'.')
            dot = i;
    }
    return (dot < 0 ? aFileName : aFileName.left(dot)) + ext;
}

QString TppFileUtils::GetApplicationFileName()
{
    return ParamStr0();
}

QString TppFileUtils::GetApplicationFilePath()
{
    return ExtractFilePath(GetApplicationFileName());
}

QString TppFileUtils::GetLibraryFileName()
{
    // The library has no file of its own here, so ($Application) and ($MainApplication) resolve to
    // the same folder.
    return GetApplicationFileName();
}

QString TppFileUtils::GetLibraryFilePath()
{
    return ExtractFilePath(GetLibraryFileName());
}

QString TppFileUtils::GetDesktopDirectory()
{
    return UserFolder(sfDesktop, nullptr);
}

QString TppFileUtils::GetCommonAppDataPath()
{
    // Not tied to a user, so it is asked for directly, without the home folder test of UserFolder.
    return GetSpecialFolderPath(sfCommonAppData);
}

QString TppFileUtils::GetLocalAppDataPath()
{
    return UserFolder(sfLocalAppData, "XDG_DATA_HOME");
}

QString TppFileUtils::GetMyDocumentsPath()
{
    return UserFolder(sfMyDocuments, nullptr);
}

QString TppFileUtils::GetPublicDocumentsPath()
{
    return UserFolder(sfPublicDocuments, nullptr);
}

QString TppFileUtils::GetCurrentDir()
{
    const QString current = QDir::currentPath();
    // A path that is not absolute is reported as unknown, which makes ResolveFilePath raise for
    // ($CurrentDir).
    return QDir::isAbsolutePath(current) ? current : QString();
}

QString TppFileUtils::GetSystemFilePath()
{
    return GetSpecialFolderPath(sfSystem);
}

QString TppFileUtils::GetWindowsFilePath()
{
    return GetSpecialFolderPath(sfWindows);
}

QString TppFileUtils::GetTempFilePath()
{
    return WithTrailingSeparator(GetTempPath());
}

void TppFileUtils::GetFileNamesForDirectory(const QString& aFolder, const QString& aExt, TStringList& aList)
{
    // aExt comes without its dot: "pdf" gives "*.pdf".
    const QString pattern = aExt.isEmpty() ? QStringLiteral("*.*") : QStringLiteral("*.") + aExt;
    GetFileNamesForDirectory(IncludeTrailingPathDelimiter(aFolder) + pattern, aList);
}

void TppFileUtils::GetFileNamesForDirectory(const QString& aPathWithPattern, TStringList& aList)
{
    QString pattern = ExtractFileName(aPathWithPattern);
    // To QDir "*.*" matches only names containing a dot, while callers mean every file, "README"
    // included.
    if (pattern == u"*.*")
        pattern = QStringLiteral("*");
    const QDir folder(NativePath(ExtractFilePath(aPathWithPattern)), pattern, QDir::Name,
                      QDir::Files | QDir::Hidden | QDir::System);
    // Bare names without the folder, sorted by name, are added to whatever the list already holds.
    for (const QString& name : folder.entryList())
        aList.Add(name);
}

void TppFileUtils::GetReportNamesForDirectory(const QString& aFolder, const QString& aExt, TStringList& aList)
{
    // Only the names added by this call lose their extension; entries the caller put in the list
    // before stay untouched.
    const int32_t first = aList.GetCount();
    GetFileNamesForDirectory(aFolder, aExt, aList);
    for (int32_t i = first; i < aList.GetCount(); ++i)
        aList.SetStrings(i, StringReplace(aList[i], u'.' + aExt, QString(), rfIgnoreCase));
}

void TppFileUtils::GetFolderNamesForDirectory(const QString& aFolder, TStringList& aList)
{
    // An empty name adds nothing; QDir would otherwise list the current directory.
    if (aFolder.isEmpty())
        return;
    // Asking for folders alone leaves out hidden ones (on Linux: the dot
    // folders), as a search for the folder attribute does.
    const QDir folder(NativePath(aFolder), QString(), QDir::Name, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : folder.entryList())
        aList.Add(name);
}

void TppFileUtils::ParseDirectoryPath(const QString& aPath, TStringList& aList)
{
    ParseDirectoryPath(NativePath(aPath), aList, u'/');
}

void TppFileUtils::ParseDirectoryPath(const QString& aPath, TStringList& aList, QChar aSeparator)
{
    // Unlike the directory listings, this replaces the list's contents.
    aList.Clear();
    // A separator at either end yields an empty element, which is dropped: "/home/docs/" splits
    // into "", "home", "docs", "" and leaves "home" and "docs". The checks run one after the
    // other, so "/" and an empty path both end with no elements. An empty element in the middle,
    // as in "a//b", is kept.
    QStringList elements = aPath.split(aSeparator);
    if (aPath.startsWith(aSeparator))
        elements.removeFirst();
    if (!elements.isEmpty() && elements.last().isEmpty())
        elements.removeLast();
    for (const QString& element : elements)
        aList.Add(element);
}

void TppFileUtils::StringToFile(const QString& aText, const QString& aFileName)
{
    // An empty text writes nothing: no file is created, and an existing one keeps its contents.
    if (!aText.isEmpty())
        WriteFileAtomically(aFileName, aText.toUtf8());
}

QString TppFileUtils::FileToString(const QString& aFileName)
{
    QByteArray bytes;
    try {
        bytes = ReadFileBytes(aFileName);
    } catch (const Exception&) {
        // A file that cannot be read gives the same result as an empty one, so a caller that must
        // tell them apart has to check beforehand.
        return {};
    }
    // A byte-order mark stays: callers compare and store the text as it is.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

void TppFileUtils::ComponentToFile(TComponent* aComponent, const QString& aFileName)
{
    if (!aComponent)
        return;
    TBytesStream binary;
    WriteComponentToStream(binary, aComponent);
    // The whole text is built in memory before the file is touched, so a component that fails to
    // stream leaves an existing file as it was.
    WriteFileAtomically(aFileName, ObjectBinaryToText(binary.GetBytes()));
}

std::unique_ptr<TComponent> TppFileUtils::FileToComponent(const QString& aFileName)
{
    if (!FileExists(aFileName))
        return nullptr;
    TMemoryStream text;
    text.LoadFromFile(NativePath(aFileName));
    TMemoryStream binary;
    ObjectTextToBinary(text, binary);
    // The conversion leaves the position behind the bytes it wrote; reading must start from the
    // beginning.
    binary.SetPosition(0);
    // The component is read without an owner, so the returned pointer alone is responsible for
    // freeing it.
    return std::unique_ptr<TComponent>(ReadComponentFromStream(binary, nullptr));
}

void TppFileUtils::RemoveDirContents(const QString& aFolder)
{
    CheckFolderName(aFolder, "RemoveDirContents");
    // Hidden and system entries are included because RemoveDirAndContents can remove the folder
    // only when nothing is left in it. NoDotAndDotDot is essential: with ".." in the list the
    // removal would reach the parent folder.
    const QDir folder(NativePath(aFolder), QString(), QDir::NoSort,
                      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // The list is complete before the first removal. An entry that cannot be removed raises at
    // once, so earlier entries are gone and later ones remain.
    for (const QFileInfo& entry : folder.entryInfoList())
        RemoveEntry(entry);
}

void TppFileUtils::RemoveDirAndContents(const QString& aFolder)
{
    RemoveDirContents(aFolder);
    if (!RemoveDir(aFolder))
        throw EInOutError(
            QStringLiteral("\"%1\" não pôde ser removido.").arg(aFolder));
}

QString TppFileUtils::GetParentPath(const QString& aPath)
{
    // The ".." is appended and not resolved: "/data/reports/" gives "/data/reports/..". A relative
    // path is made absolute first.
    return ExcludeTrailingPathDelimiter(ExpandFileName(aPath)) + QStringLiteral("/..");
}

QString TppFileUtils::RemoveFileExtension(const QString& aFileName)
{
    return ChangeFileExt(ExtractFileName(aFileName), QString());
}

bool TppFileUtils::IsValidFileName(const QString& aFileName, bool aFullPath)
{
    // A name is valid when ValidateFileName finds nothing to replace, so both methods share one
    // set of rules.
    return !aFileName.isEmpty() && ValidateFileName(aFileName, aFullPath) == aFileName;
}

QString TppFileUtils::ValidateFileName(const QString& aFileName, bool aFullPath)
{
    static const QString always = QStringLiteral("\"*<>?|");
    static const QString nameOnly = QStringLiteral("/\\:");
    QString result = aFileName;
    // Each forbidden character becomes one "_", so the length stays the same. "a:b?.pdf" gives
    // "a_b_.pdf" as a name but "a:b_.pdf" as a full path, where slashes and the colon are allowed.
    for (QChar& c : result)
        if (always.contains(c) || (!aFullPath && nameOnly.contains(c)))
            c = u'_';
    return result;
}

void TppFileUtils::SeparateRootFolderFromPath(const QString& aPath, QString& aRoot, QString& aRemainder)
{
    // "a/b/c" gives the root "a" and the remainder "b/c". Without a separator the index is -1, so
    // the root is empty and mid(0) returns the whole path; a leading separator also gives an empty
    // root. aRoot must not be the same string as aPath, which is read again after aRoot is set.
    const qsizetype separator = FirstSeparator(aPath);
    aRoot = separator < 0 ? QString() : aPath.left(separator);
    aRemainder = aPath.mid(separator + 1);
}

// ---------------------------------------------------------------------------
// TppFilePathVariables

QString TppFilePathVariables::Application()
{
    // These texts must stay the same as those in the PathVariables table, which ResolveFilePath
    // searches; a variable changed only here would no longer be resolved.
    return QStringLiteral("($Application)");
}
QString TppFilePathVariables::MainApplication()
{
    return QStringLiteral("($MainApplication)");
}
QString TppFilePathVariables::LocalAppData()
{
    return QStringLiteral("($LocalAppData)");
}
QString TppFilePathVariables::CommonAppData()
{
    return QStringLiteral("($CommonAppData)");
}
QString TppFilePathVariables::CurrentDir()
{
    return QStringLiteral("($CurrentDir)");
}
QString TppFilePathVariables::Temp()
{
    return QStringLiteral("($Temp)");
}
QString TppFilePathVariables::System()
{
    return QStringLiteral("($System)");
}
QString TppFilePathVariables::WinSys()
{
    return QStringLiteral("($WinSys)");
}
QString TppFilePathVariables::MyDocuments()
{
    return QStringLiteral("($MyDocuments)");
}
QString TppFilePathVariables::PublicDocuments()
{
    return QStringLiteral("($PublicDocuments)");
}

const TStringList& TppFilePathVariables::GetList()
{
    // Built on the first call and shared by all callers for the rest of the program.
    // MainApplication, MyDocuments and PublicDocuments are not in the list, though ResolveFilePath
    // resolves them too.
    static const std::unique_ptr<TStringList> list = [] {
        auto variables = std::make_unique<TStringList>();
        for (const QString& variable :
             {Application(), CommonAppData(), CurrentDir(), LocalAppData(), System(), Temp(), WinSys()})
            variables->Add(variable);
        return variables;
    }();
    return *list;
}

QString TppFilePathVariables::ResolveFilePath(const QString& aPath)
{
    // The upper-case copy serves only the search, making it ignore case. Positions found in it are
    // applied to aPath, which relies on UpperCase keeping the length.
    const QString upperPath = UpperCase(aPath);
    for (const TPathVariable& variable : PathVariables()) {
        const QString text = QString::fromLatin1(variable.Text);
        const qsizetype at = upperPath.indexOf(UpperCase(text));
        if (at < 0)
            continue;
        const QString folder = variable.Folder();
        // Going on with an empty folder would turn "($MyDocuments)/a.pdf" into "/a.pdf", a file in
        // the root.
        if (folder.isEmpty())
            throw EFolioforgeError(
                QStringLiteral("A pasta de %1 não foi encontrada, e \"%2\" não indica "
                               "nenhum arquivo.")
                    .arg(text, aPath));
        QString rest = aPath.mid(at + text.size());
        // Keeps a folder that ends in a slash from producing a double one: "($temp)\out.pdf" with
        // the folder "/tmp/" leaves the rest "\out.pdf", which is cut to "out.pdf" and gives
        // "/tmp/out.pdf".
        if (folder.endsWith(u'/') && !rest.isEmpty() && IsSeparator(rest[0]))
            rest.remove(0, 1);
        // Returns after the first replacement, so any further variable stays in the path as text.
        return NativePath(aPath.left(at) + folder + rest);
    }
    // A path without a variable comes back exactly as given, without the NativePath conversion.
    return aPath;
}
