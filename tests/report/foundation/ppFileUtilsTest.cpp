/*
 * Checks the helpers for file names, paths, folders and texts, then the path variables and the
 * settings storages that find their file through them. The plain tests work in the test output
 * folder; the others run on a fixture that points HOME and the XDG variables into a fresh home and
 * puts the environment back afterwards. The storage class, the storage name and the write-back
 * switch are shared by the whole program, so a test that changes one has to restore it. The
 * settings tests mostly follow one path: make a storage, give it values, free it with the switch
 * on or off, then look at the file or read it through a new storage.
 */
#include "report/foundation/ppFileUtils.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/IniFiles.h"
#include "report/foundation/ppIniStorage.h"
#include "report/foundation/ppTypes.h"
#include "tests/report/foundation/StringListItems.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A file that cannot be opened gives a marker instead of empty bytes, so a comparison can tell a
// lost file from an empty one.
QByteArray ReadBytes(const QString& aFileName)
{
    QFile file(aFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The assertion leaves only this helper: on failure the test is marked failed but its caller runs
// on. The bytes are flushed when the file object goes out of scope, so they can be read as soon as
// this returns.
void WriteBytes(const QString& aFileName, const QByteArray& aBytes)
{
    QFile file(aFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(aBytes);
}

// A home folder of its own, with the XDG variables pointing into it (or unset
// where a test asks); the previous environment comes back afterwards.
class ppCleanHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        FHome = TestOutput::FilePath(QStringLiteral("home"));
        // The folder has a fixed name, so what an earlier run left must go first; an old settings
        // file would otherwise answer the reads that expect defaults.
        QDir(FHome).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(FHome));
        SetVariable("HOME", FHome);
        SetVariable("XDG_DATA_HOME", FHome + QStringLiteral("/data"));
        SetVariable("XDG_CONFIG_HOME", FHome + QStringLiteral("/config"));
        // The name is static and outlives a test, so it is set again here in case an earlier test
        // left another one. The storage class is not reset here; a test that changes it must put
        // it back itself.
        TppIniStoragePlugIn::SetStorageName(TppIniFile::DefaultStorageName());
    }
    void TearDown() override
    {
        // An empty optional means the variable was not set before, which differs from set but
        // empty, so it is removed again and not set to an empty text.
        for (const auto& [name, value] : FSaved)
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
    }
    void SetVariable(const char* aName, const std::optional<QString>& aValue)
    {
        // Only the first change of a name saves the old value, and it does so before the variable
        // is touched. SetUp sets HOME and a test may unset it later; a second save would record
        // the test's own folder as the value to bring back.
        if (!FSaved.count(aName))
            FSaved[aName] = qEnvironmentVariableIsSet(aName) ? std::optional(qgetenv(aName)) : std::nullopt;
        if (aValue)
            qputenv(aName, aValue->toUtf8());
        else
            qunsetenv(aName);
    }
    // Where the default name ($LocalAppData)/Folvane/Folvane.ini ends up while XDG_DATA_HOME is
    // the data folder of this home.
    QString SettingsFile() const { return FHome + QStringLiteral("/data/Folvane/Folvane.ini"); }

    QString FHome;
    std::map<std::string, std::optional<QByteArray>> FSaved;
};

// The write-back switch on for a block, as the writers of lasting settings
// have it.
class TWriteBackOn {
public:
    // Takes the old value and switches on in one step. The destructor puts the old value back
    // instead of plain false, so blocks may nest.
    TWriteBackOn() : FPrevious(std::exchange(ppIniFileWriteBack, true)) {}
    ~TWriteBackOn() { ppIniFileWriteBack = FPrevious; }

private:
    const bool FPrevious;
};

} // namespace

TEST(ppFileUtils, NamesAndExtensions)
{
    EXPECT_EQ(TppFileUtils::ChangeFileExt(QStringLiteral("a.txt"), QStringLiteral("pdf")),
              QStringLiteral("a.pdf"));
    EXPECT_EQ(TppFileUtils::ChangeFileExt(QStringLiteral("a.txt"), QStringLiteral(".pdf")),
              QStringLiteral("a.pdf"));
    // An empty name stays empty; it does not become a bare ".pdf".
    EXPECT_EQ(TppFileUtils::ChangeFileExt(QString(), QStringLiteral("pdf")), QString());
    // The dot in "dir.v2" belongs to a folder, so it does not count as the start of an extension.
    // The same must hold when a backslash ends the folder.
    EXPECT_EQ(TppFileUtils::ChangeFileExt(QStringLiteral("dir.v2/a"), QStringLiteral("pdf")),
              QStringLiteral("dir.v2/a.pdf"));
    EXPECT_EQ(TppFileUtils::ChangeFileExt(QStringLiteral("dir.v2\\a"), QStringLiteral("pdf")),
              QStringLiteral("dir.v2\\a.pdf"));
    // The folder goes as well as the extension, but the dot stays: "C:\r\sales.rtm" gives
    // "sales.", and a name that had no extension gains a dot.
    EXPECT_EQ(TppFileUtils::RemoveFileExtension(QStringLiteral("C:\\r\\sales.rtm")),
              QStringLiteral("sales."));
    EXPECT_EQ(TppFileUtils::RemoveFileExtension(QStringLiteral("/r/report")), QStringLiteral("report."));

    // Valid is the answer expected of IsValidFileName and Validated the text expected of
    // ValidateFileName for the same input. With FullPath set, separators and colons are allowed.
    struct TCase {
        QString Name;
        bool FullPath;
        bool Valid;
        QString Validated;
    };
    // Each refused character becomes one underscore: in the name with the question mark, the three
    // signs before x give three, the three after it give three, and the quote after y gives one.
    // The empty name is invalid and still comes back empty, so validating does not always yield a
    // valid name.
    const std::vector<TCase> cases = {
        {"a:b", true, true, "a:b"},
        {"a:b", false, false, "a_b"},
        {"a/b:c", false, false, "a_b_c"},
        {"a/b:c", true, true, "a/b:c"},
        {"c:\\dir\\a.txt", true, true, "c:\\dir\\a.txt"},
        {"a\\b", false, false, "a_b"},
        {"que?*<x>|\"y\".txt", true, false, "que___x___y_.txt"},
        {"Relatório – 日本.pdf", false, true, "Relatório – 日本.pdf"},
        {"", false, false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name.toStdString() + (c.FullPath ? " (path)" : " (name)"));
        EXPECT_EQ(TppFileUtils::IsValidFileName(c.Name, c.FullPath), c.Valid);
        EXPECT_EQ(TppFileUtils::ValidateFileName(c.Name, c.FullPath), c.Validated);
    }
}

TEST(ppFileUtils, PathsAreSplitAtBothSeparators)
{
    TStringList list;
    // One separator at the start or end yields no element, while a doubled one inside yields an
    // empty element: "a\\b" with two backslashes has three parts. A path that is empty or only a
    // separator has none.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"\\a\\b\\", {"a", "b"}},
        {"a\\\\b", {"a", "", "b"}},
        {"/home/u/x.ini", {"home", "u", "x.ini"}},
        {"C:\\dados/relatórios\\x", {"C:", "dados", "relatórios", "x"}},
        {"", {}},
        {"\\", {}},
    };
    for (const auto& [path, elements] : cases) {
        SCOPED_TRACE(path.toStdString());
        // The stale entry proves that parsing replaces the list's contents, also when the path has
        // no elements to put there.
        list.Add(QStringLiteral("old"));
        TppFileUtils::ParseDirectoryPath(path, list);
        EXPECT_EQ(Items(list), elements);
    }
    // A separator given by the caller takes the place of both slashes, so "a/b" stays in one
    // piece.
    TppFileUtils::ParseDirectoryPath(QStringLiteral("a/b;c"), list, u';');
    EXPECT_EQ(Items(list), QStringList({"a/b", "c"}));

    QString root;
    QString rest;
    TppFileUtils::SeparateRootFolderFromPath(QStringLiteral("reports\\2024/x.rtm"), root, rest);
    EXPECT_EQ(root, QStringLiteral("reports"));
    EXPECT_EQ(rest, QStringLiteral("2024/x.rtm"));
    TppFileUtils::SeparateRootFolderFromPath(QStringLiteral("reports/x.rtm"), root, rest);
    EXPECT_EQ(root, QStringLiteral("reports"));
    // Without a separator there is no root. The variable still holds "reports" from the call
    // before, so this also shows that it gets emptied.
    TppFileUtils::SeparateRootFolderFromPath(QStringLiteral("x.rtm"), root, rest);
    EXPECT_EQ(root, QString());
    EXPECT_EQ(rest, QStringLiteral("x.rtm"));

    // The parent is expressed by adding "/..", not by cutting the last element, and backslashes
    // come out as slashes.
    EXPECT_EQ(TppFileUtils::GetParentPath(QStringLiteral("/a/b\\c")), QStringLiteral("/a/b/c/.."));
    EXPECT_TRUE(TppFileUtils::GetApplicationFilePath().endsWith(u'/'));
    EXPECT_TRUE(FileExists(TppFileUtils::GetApplicationFileName()));
    EXPECT_EQ(TppFileUtils::GetLibraryFilePath(), TppFileUtils::GetApplicationFilePath());
}

TEST(ppFileUtils, FolderListings)
{
    const QString folder = TestOutput::FilePath(QStringLiteral("listing"));
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub/deep")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Other")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/.hidden")));
    for (const char* name : {"Sales.RTM", "b.rtm", "c.txt", "README", "sub/inner.rtm"})
        WriteBytes(folder + u'/' + QLatin1StringView(name), "x");

    TStringList list;
    list.Add(QStringLiteral("kept"));
    TppFileUtils::GetFileNamesForDirectory(folder, QStringLiteral("rtm"), list);
    // The listing adds to the list, unlike ParseDirectoryPath, which replaces it. The extension
    // matches whatever its case, capitals sort before small letters, and sub/inner.rtm is absent
    // because subfolders are not searched.
    EXPECT_EQ(Items(list), QStringList({"kept", "Sales.RTM", "b.rtm"}));
    list.Clear();
    // An empty extension means no filter, so README, which has none, is listed too.
    TppFileUtils::GetFileNamesForDirectory(folder, QString(), list);
    EXPECT_EQ(Items(list), QStringList({"README", "Sales.RTM", "b.rtm", "c.txt"}));
    list.Clear();
    // Here the mask is part of the path, after a backslash. The question mark stands for exactly
    // one character, so b.rtm and c.txt match and Sales.RTM does not.
    TppFileUtils::GetFileNamesForDirectory(folder + QStringLiteral("\\?.*"), list);
    EXPECT_EQ(Items(list), QStringList({"b.rtm", "c.txt"}));
    list.Clear();
    TppFileUtils::GetReportNamesForDirectory(folder, QStringLiteral("rtm"), list);
    EXPECT_EQ(Items(list), QStringList({"Sales", "b"}));
    list.Clear();
    TppFileUtils::GetFolderNamesForDirectory(folder, list);
    EXPECT_EQ(Items(list), QStringList({"Other", "sub"}));
    // An empty folder name adds nothing, so the count stays at the two folders found before.
    TppFileUtils::GetFolderNamesForDirectory(QString(), list);
    EXPECT_EQ(list.GetCount(), 2);

    // A link to a folder outside is removed, not followed.
    const QString outside = TestOutput::FilePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    WriteBytes(outside + QStringLiteral("/keep.txt"), "x");
    // The link is made only after the listings, whose expected names do not include it.
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/link")));
    TppFileUtils::RemoveDirContents(folder);
    EXPECT_TRUE(DirectoryExists(folder));
    // Hidden and System are needed in the filter: without them a surviving .hidden folder or a
    // dangling link would go unseen and the folder would pass for empty.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    EXPECT_TRUE(FileExists(outside + QStringLiteral("/keep.txt")));
    TppFileUtils::RemoveDirAndContents(folder);
    EXPECT_FALSE(DirectoryExists(folder));
    EXPECT_THROW(TppFileUtils::RemoveDirContents(QString()), EInOutError);
    // The folder went in the call before, so removing one that does not exist raises too, as an
    // empty name does.
    EXPECT_THROW(TppFileUtils::RemoveDirAndContents(folder), EInOutError);
}

TEST(ppFileUtils, TextFilesAreWrittenWholeAndWriteErrorsReported)
{
    const QString fileName = TestOutput::FilePath(QStringLiteral("text.txt"));
    QFile::remove(fileName);
    // An empty text writes nothing at all: no file appears here, and further down an existing one
    // keeps its contents. StringToFile therefore cannot be used to empty a file.
    TppFileUtils::StringToFile(QString(), fileName);
    EXPECT_FALSE(FileExists(fileName));
    TppFileUtils::StringToFile(QStringLiteral("Relatório\r\nlinha 2"), fileName);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The text is stored as UTF-8 without a byte order mark, and the line break stays CR LF; the
    // accented o takes the two bytes c3 b3.
    EXPECT_EQ(file.readAll(), QByteArray("Relat\xc3\xb3rio\r\nlinha 2"));
    file.close();
    EXPECT_EQ(TppFileUtils::FileToString(fileName), QStringLiteral("Relatório\r\nlinha 2"));
    TppFileUtils::StringToFile(QString(), fileName); // an empty text leaves the file alone
    EXPECT_EQ(TppFileUtils::FileToString(fileName), QStringLiteral("Relatório\r\nlinha 2"));

    // The x may follow the escape directly because it is no hexadecimal digit; a letter from a to
    // f there would be read as part of the last byte.
    WriteBytes(fileName, "\xef\xbb\xbfx");
    // A byte order mark is not stripped on reading; it arrives as the first character, U+FEFF.
    EXPECT_EQ(TppFileUtils::FileToString(fileName), QString(QChar(0xFEFF)) + u'x');
    // A missing file, and a folder given as a file, read as an empty text without an exception, so
    // a caller cannot tell them from an empty file.
    EXPECT_EQ(TppFileUtils::FileToString(fileName + QStringLiteral(".missing")), QString());
    EXPECT_EQ(TppFileUtils::FileToString(TestOutput::Folder()), QString());

    // The parent folder does not exist and is not created on the way; the write raises instead.
    EXPECT_THROW(TppFileUtils::StringToFile(QStringLiteral("x"), fileName + QStringLiteral(".missing/a.txt")),
                 EFCreateError);
    EXPECT_THROW(TppFileUtils::StringToFile(QStringLiteral("x"), TestOutput::Folder()), EFCreateError);
}

TEST_F(ppCleanHome, PathVariablesResolveToTheLinuxFolders)
{
    const QString temp = GetTempPath();
    struct TCase {
        QString Path;
        QString Resolved;
    };
    // Only a variable at the start is replaced, once and whatever its case: in "($Temp)\a($Temp)"
    // the second one stays as text. Backslashes in the rest become slashes, and a separator after
    // a folder that already ends in one is not doubled. A path without a known variable comes back
    // untouched, backslashes included.
    const std::vector<TCase> cases = {
        {"($LocalAppData)\\Folvane\\Folvane.ini", FHome + "/data/Folvane/Folvane.ini"},
        {"($localappdata)\\x.ini", FHome + "/data/x.ini"},
        {"($MyDocuments)\\Propostas", FHome + "/Documents/Propostas"},
        {"($PublicDocuments)/p", FHome + "/Public/p"},
        {"($CommonAppData)\\Folvane", "/usr/share/Folvane"},
        {"($System)", "/usr/lib"},
        {"($WinSys)", "/usr/lib"},
        {"($Temp)a.txt", temp + "a.txt"},
        {"($Temp)\\a($Temp)", temp + "a($Temp)"},
        {"($Temp)($System)", temp + "($System)"},
        {"($CurrentDir)\\x", QDir::currentPath() + "/x"},
        {"($Application)vyPrint.esp", TppFileUtils::GetApplicationFilePath() + "vyPrint.esp"},
        {"($MAINAPPLICATION)\\a", TppFileUtils::GetApplicationFilePath() + "a"},
        {"C:\\sem\\variavel", "C:\\sem\\variavel"},
        {"($Desconhecida)\\x", "($Desconhecida)\\x"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        EXPECT_EQ(TppFilePathVariables::ResolveFilePath(c.Path), c.Resolved);
    }
    EXPECT_EQ(TppFileUtils::GetLocalAppDataPath(), FHome + QStringLiteral("/data"));
    EXPECT_TRUE(TppFileUtils::GetTempFilePath().endsWith(u'/'));
    // The list names fewer variables than ResolveFilePath accepts: ($MyDocuments),
    // ($PublicDocuments) and ($MainApplication) resolve above but are not in it.
    EXPECT_EQ(Items(TppFilePathVariables::GetList()),
              QStringList({"($Application)", "($CommonAppData)", "($CurrentDir)", "($LocalAppData)",
                           "($System)", "($Temp)", "($WinSys)"}));
}

TEST_F(ppCleanHome, AVariableWithoutFolderIsAnErrorNotAPathAtTheRoot)
{
    SetVariable("HOME", std::nullopt);
    SetVariable("XDG_DATA_HOME", std::nullopt);
    // The path function itself only returns an empty text; it is ResolveFilePath that raises.
    // Joining the empty text would turn the settings file into /Folvane/Folvane.ini.
    EXPECT_EQ(TppFileUtils::GetLocalAppDataPath(), QString());
    EXPECT_THROW(
        TppFilePathVariables::ResolveFilePath(QStringLiteral("($LocalAppData)\\Folvane\\Folvane.ini")),
        EFolioforgeError);
    EXPECT_THROW(TppFilePathVariables::ResolveFilePath(QStringLiteral("($MyDocuments)\\a")),
                 EFolioforgeError);
    // The default storage name starts with ($LocalAppData), so making the storage already fails,
    // before anything is read or written.
    EXPECT_THROW(TppIniStoragePlugIn::CreateInstance(), EFolioforgeError);
    // A home of "/" is no home either; XDG_DATA_HOME alone is enough.
    SetVariable("HOME", QStringLiteral("/"));
    EXPECT_THROW(TppFilePathVariables::ResolveFilePath(QStringLiteral("($LocalAppData)/a")),
                 EFolioforgeError);
    SetVariable("XDG_DATA_HOME", FHome + QStringLiteral("/data"));
    EXPECT_EQ(TppFilePathVariables::ResolveFilePath(QStringLiteral("($LocalAppData)/a")), FHome + "/data/a");
}

TEST_F(ppCleanHome, SettingsReachTheFileWhenTheStorageIsFreed)
{
    EXPECT_EQ(TppIniStoragePlugIn::GetStorageName(), QStringLiteral("($LocalAppData)/Folvane/Folvane.ini"));
    {
        // Declared before the storage so that it is destroyed after it: the storage writes while
        // being freed and must still find the switch on. Swapping the two lines would lose the
        // values.
        const TWriteBackOn writeBack;
        auto storage = TppIniStoragePlugIn::CreateInstance();
        EXPECT_EQ(storage->ReadString(QStringLiteral("ThemeInfo"), QStringLiteral("ThemeName"),
                                      QStringLiteral("Office2003")),
                  QStringLiteral("Office2003"));
        storage->EraseSection(QStringLiteral("ThemeInfo"));
    }
    EXPECT_FALSE(FileExists(SettingsFile())); // nothing written, nothing stored
    {
        const TWriteBackOn writeBack;
        auto storage = TppIniStoragePlugIn::CreateInstance();
        storage->WriteString(QStringLiteral("ThemeInfo"), QStringLiteral("ThemeName"),
                             QStringLiteral("Office2007"));
        storage->WriteInteger(QStringLiteral("ThemeInfo"), QStringLiteral("Office2007UserScheme"), 1);
        storage->WriteInteger(QStringLiteral("PreviewForm"), QStringLiteral("ShowCmd"), 3);
        storage->WriteBool(QStringLiteral("PreviewForm"), QStringLiteral("Maximized"), true);
        storage->WriteFloat(QStringLiteral("PreviewForm"), QStringLiteral("Zoom"), 1.25);
    }
    ASSERT_TRUE(FileExists(SettingsFile()));
    auto storage = TppIniStoragePlugIn::CreateInstance();
    EXPECT_EQ(storage->ReadString(QStringLiteral("ThemeInfo"), QStringLiteral("ThemeName"), QString()),
              QStringLiteral("Office2007"));
    // Section and value names match whatever their case. The default, 3, differs from the stored
    // 1, so a failed lookup cannot pass for a hit.
    EXPECT_EQ(storage->ReadInteger(QStringLiteral("themeinfo"), QStringLiteral("office2007userscheme"), 3),
              1);
    EXPECT_EQ(storage->ReadInteger(QStringLiteral("PreviewForm"), QStringLiteral("showCmd"), 0), 3);
    EXPECT_TRUE(storage->ReadBool(QStringLiteral("PreviewForm"), QStringLiteral("Maximized"), false));
    EXPECT_DOUBLE_EQ(storage->ReadFloat(QStringLiteral("PreviewForm"), QStringLiteral("Zoom"), 0), 1.25);
    EXPECT_EQ(storage->ReadInteger(QStringLiteral("PreviewForm"), QStringLiteral("Left"), -7), -7);

    // Erasing alone changes nothing on disk; the folder holds no leftovers.
    storage->EraseSection(QStringLiteral("ThemeInfo"));
    {
        const TWriteBackOn writeBack;
        // Freed inside the block because the switch counts at the moment of freeing, not when the
        // storage was made or the section erased.
        storage.reset();
    }
    EXPECT_EQ(TppIniStoragePlugIn::CreateInstance()->ReadString(QStringLiteral("ThemeInfo"),
                                                                QStringLiteral("ThemeName"), QString()),
              QStringLiteral("Office2007"));
    // The exact listing would show a temporary or other visible file left beside the settings.
    EXPECT_EQ(QDir(ExtractFileDir(SettingsFile())).entryList(QDir::Files), QStringList({"Folvane.ini"}));
}

// Without the write-back switch what a storage was given lives only as long
// as the storage, whether it is freed or asked to write; the writers of
// lasting settings switch it on for their write alone, and it is off again
// after them, also when their write failed.
TEST_F(ppCleanHome, OnlyWritesMadeWithTheWriteBackSwitchOnReachTheSettingsFile)
{
    // The fixture does not reset the switch, so a test that left it on is caught here before it
    // can blur the results below.
    ASSERT_FALSE(ppIniFileWriteBack);
    // Hands back the storage still alive with its value unsaved, so each use below chooses how it
    // ends.
    const auto write = [](const QString& aTheme) {
        auto storage = TppIniStoragePlugIn::CreateInstance();
        storage->WriteString(QStringLiteral("ThemeInfo"), QStringLiteral("ThemeName"), aTheme);
        return storage;
    };
    write(QStringLiteral("Office2007")).reset();
    // Covers both ways at once: UpdateFile is called with the switch off, and the temporary is
    // then freed at the end of the statement.
    write(QStringLiteral("Office2007"))->UpdateFile();
    EXPECT_FALSE(FileExists(SettingsFile()));

    // ppFreeIniStorage switches on for its own write, so this theme is the one that lands. The
    // Office2007 given next is freed with the switch off and must not replace it.
    ppFreeIniStorage(write(QStringLiteral("Office2003")));
    EXPECT_FALSE(ppIniFileWriteBack);
    write(QStringLiteral("Office2007")).reset();
    EXPECT_EQ(TppIniStoragePlugIn::CreateInstance()->ReadString(QStringLiteral("ThemeInfo"),
                                                                QStringLiteral("ThemeName"), QString()),
              QStringLiteral("Office2003"));

    // Putting a plain file where the settings folder was makes the next write fail, which shows
    // that the switch goes off again when ppFreeIniStorage leaves by an exception.
    ASSERT_TRUE(QDir(ExtractFileDir(SettingsFile())).removeRecursively());
    WriteBytes(ExtractFileDir(SettingsFile()), "not a folder");
    EXPECT_THROW(ppFreeIniStorage(write(QStringLiteral("Office2007"))), EInOutError);
    EXPECT_FALSE(ppIniFileWriteBack);
}

// The storage's user hears of a settings file that cannot be written, and
// the previous file stays whole.
TEST_F(ppCleanHome, AFailedWriteOfTheSettingsRaisesAndKeepsTheOldFile)
{
    const auto writeTheme = [](const QString& aTheme) {
        auto storage = TppIniStoragePlugIn::CreateInstance();
        storage->WriteString(QStringLiteral("ThemeInfo"), QStringLiteral("ThemeName"), aTheme);
        ppFreeIniStorage(std::move(storage));
    };
    // A file stands where the settings folder belongs.
    WriteBytes(FHome + QStringLiteral("/data"), "not a folder");
    // The folder itself cannot be made here, hence EInOutError. Further down the folder exists but
    // refuses a new file, and the error is EFCreateError.
    EXPECT_THROW(writeTheme(QStringLiteral("Office2007")), EInOutError);
    ASSERT_TRUE(QFile::remove(FHome + QStringLiteral("/data")));

    writeTheme(QStringLiteral("Office2003"));
    ppFreeIniStorage(TppIniStoragePlugIn::CreateInstance()); // nothing given, nothing written
    const QByteArray before = ReadBytes(SettingsFile());
    const QString folder = ExtractFileDir(SettingsFile());
    {
        // The lock lasts for this block only, so the folder is free again before its contents are
        // checked. Where it does not hold, the write would succeed and the test would prove
        // nothing, so it is skipped.
        const TReadOnlyFolder locked(folder);
        if (!locked.Holds())
            GTEST_SKIP() << "this machine cannot lock a folder for this user";
        EXPECT_THROW(writeTheme(QStringLiteral("Office2007")), EFCreateError);
    }
    EXPECT_EQ(ReadBytes(SettingsFile()), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"Folvane.ini"}));
}

TEST_F(ppCleanHome, ASettingsFileIsReadBackByAnIndependentReader)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    {
        // The block has to end before Python starts, since the file is written only when the
        // storage is freed.
        const TWriteBackOn writeBack;
        auto storage = TppIniStoragePlugIn::CreateInstance();
        storage->WriteString(QStringLiteral("ThemeInfo"), QStringLiteral("ThemeName"),
                             QStringLiteral("Office 2007 ç"));
        storage->WriteInteger(QStringLiteral("PreviewForm"), QStringLiteral("Width"), 1024);
        storage->WriteFloat(QStringLiteral("PreviewForm"), QStringLiteral("Zoom"), 1.5);
    }
    QProcess python;
    // The arguments reach Python directly, without a shell, so the script needs no quoting and the
    // file name arrives as sys.argv[1]. ConfigParser lowers option names, so "width" finds Width,
    // while section names must match exactly. Interpolation is off so that a percent sign would be
    // plain text.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import configparser, sys\n"
                                 "c = configparser.ConfigParser(interpolation=None)\n"
                                 "c.read(sys.argv[1], encoding='utf-8')\n"
                                 "print(c['ThemeInfo']['ThemeName'], c['PreviewForm']['width'],\n"
                                 "      float(c['PreviewForm']['Zoom']), sep='|')\n"),
                  SettingsFile()});
    // Also false when Python could not be started, so the exit code below belongs to a run that
    // ended.
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              QStringLiteral("Office 2007 ç|1024|1.5"));
}

TEST_F(ppCleanHome, StorageNamesAndPlugIns)
{
    {
        // TppIniFile treats ($WinSys) in this spelling apart and goes to /usr/share; any other
        // casing takes the usual way and gives /usr/lib, as ResolveFilePath does. Nothing is given
        // to either storage, so no file is written.
        TppIniFile winSys(QStringLiteral("($WinSys)\\folvane-test-unwritten.ini"));
        EXPECT_EQ(winSys.GetFileName(), QStringLiteral("/usr/share/folvane-test-unwritten.ini"));
        // Only the exact spelling means the system's own folder.
        TppIniFile system(QStringLiteral("($winsys)\\folvane-test-unwritten.ini"));
        EXPECT_EQ(system.GetFileName(), QStringLiteral("/usr/lib/folvane-test-unwritten.ini"));
    }
    // A file that cannot be written reports through UpdateFile.
    WriteBytes(FHome + QStringLiteral("/data"), "not a folder");
    {
        auto storage = std::make_unique<TppIniFile>(TppIniFile::DefaultStorageName());
        storage->WriteInteger(QStringLiteral("PreviewForm"), QStringLiteral("Top"), 5);
        // The switch may come after the value because it is consulted when writing. Declared after
        // the storage, it is off again when the storage is freed, so freeing does not try the
        // failing write once more.
        const TWriteBackOn writeBack;
        EXPECT_ANY_THROW(storage->UpdateFile());
    }

    TStringList names;
    TppIniStoragePlugIns::GetClasses(names);
    // This order fixes the indexes used below: 0 is IniFile, 1 is Registry and 2 is IniNone.
    EXPECT_EQ(Items(names), QStringList({"IniFile", "Registry", "IniNone"}));
    EXPECT_EQ(TppIniStoragePlugIns::GetClassForName(QStringLiteral("inifile")),
              ppIniStorageClass<TppIniFile>());
    // An unknown name gives a null class, while an index out of range raises; callers that look up
    // by name have to check the result.
    EXPECT_EQ(TppIniStoragePlugIns::GetClassForName(QStringLiteral("Banco")), nullptr);
    EXPECT_EQ(TppIniStoragePlugIns::GetClassForIndex(2), ppIniStorageClass<TppIniNone>());
    EXPECT_THROW(TppIniStoragePlugIns::GetClassForIndex(3), EListError);
    EXPECT_THROW(TppIniStoragePlugIns::GetClassForIndex(-1), EListError);

    // The class set here decides what CreateInstance makes. IniNone holds its values only as long
    // as the storage lives, so the same read gives 9 from the first storage and the default 0 from
    // the next.
    TppIniStoragePlugIn::SetClass(ppIniStorageClass<TppIniNone>());
    {
        auto storage = TppIniStoragePlugIn::CreateInstance();
        storage->WriteInteger(QStringLiteral("S"), QStringLiteral("I"), 9);
        EXPECT_EQ(storage->ReadInteger(QStringLiteral("S"), QStringLiteral("I"), 0), 9);
    }
    EXPECT_EQ(TppIniStoragePlugIn::CreateInstance()->ReadInteger(QStringLiteral("S"), QStringLiteral("I"), 0),
              0);
    // The registry's key, by its plug-in's name: every write reaches the
    // key's file at once, with its kind.
    TppIniStoragePlugIn::SetClass(TppIniStoragePlugIns::GetClassForName(QStringLiteral("registry")));
    // A registry storage is named by its key, not by a file path, so the name has to change along
    // with the class.
    TppIniStoragePlugIn::SetStorageName(TppRegistry::DefaultStorageName());
    {
        auto storage = TppIniStoragePlugIn::CreateInstance();
        storage->WriteInteger(QStringLiteral("S"), QStringLiteral("I"), 9);
        EXPECT_EQ(storage->ReadInteger(QStringLiteral("S"), QStringLiteral("I"), 4), 9);
        // Read while the storage is still alive and with the write-back switch off: the registry
        // storage depends neither on being freed nor on that switch. The number is stored with its
        // kind in front, as "dword:9".
        EXPECT_EQ(TMemIniFile(FHome + QStringLiteral("/config/velmira-registry/hkeyCurrentUser/Folvane.ini"))
                      .ReadString(QStringLiteral("S"), QStringLiteral("I"), QString()),
                  QStringLiteral("dword:9"));
    }
    EXPECT_EQ(TppIniStoragePlugIn::CreateInstance()->ReadInteger(QStringLiteral("S"), QStringLiteral("I"), 4), 9);
    // SetUp restores the name but not the class, so without this line later tests would go on with
    // the registry storage.
    TppIniStoragePlugIn::SetClass(ppIniStorageClass<TppIniFile>());
    TppIniStoragePlugIn::SetStorageName(TppIniFile::DefaultStorageName());
}
