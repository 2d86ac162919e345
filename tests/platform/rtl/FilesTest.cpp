#include "platform/rtl/Files.h"

#include "platform/rtl/CompoundFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "tests/support/EffectiveUser.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OtherFileSystem.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/RenameHook.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestAlone.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void WriteText(const QString& fileName, const QByteArray& content)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray ReadText(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

mode_t ModeOf(const QString& fileName)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(fileName).constData(), &info) == 0 ? info.st_mode : 0;
}

}  // namespace

TEST(Files, PathPartsTakeBothSeparatorsAndKeepCase)
{
    const struct {
        QString name, path, dir, file, ext;
    } cases[] = {
        {u"C:\\Dados\\Cotacao.XML"_qs, u"C:\\Dados\\"_qs, u"C:\\Dados"_qs, u"Cotacao.XML"_qs, u".XML"_qs},
        {u"/usr/lib/libx.so.1"_qs, u"/usr/lib/"_qs, u"/usr/lib"_qs, u"libx.so.1"_qs, u".1"_qs},
        {u"a\\b/c.d"_qs, u"a\\b/"_qs, u"a\\b"_qs, u"c.d"_qs, u".d"_qs},
        {u"name"_qs, u""_qs, u""_qs, u"name"_qs, u""_qs},
        {u"/"_qs, u"/"_qs, u"/"_qs, u""_qs, u""_qs},
        {u"/a"_qs, u"/"_qs, u"/"_qs, u"a"_qs, u""_qs},
        {u"dir/"_qs, u"dir/"_qs, u"dir"_qs, u""_qs, u""_qs},
        {u"a//b"_qs, u"a//"_qs, u"a//"_qs, u"b"_qs, u""_qs},
        {u"a.b/c"_qs, u"a.b/"_qs, u"a.b"_qs, u"c"_qs, u""_qs},
        {u".bashrc"_qs, u""_qs, u""_qs, u".bashrc"_qs, u".bashrc"_qs},
        {u"report."_qs, u""_qs, u""_qs, u"report."_qs, u"."_qs},
        {u""_qs, u""_qs, u""_qs, u""_qs, u""_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(ExtractFilePath(c.name), c.path);
        EXPECT_EQ(ExtractFileDir(c.name), c.dir);
        EXPECT_EQ(ExtractFileName(c.name), c.file);
        EXPECT_EQ(ExtractFileExt(c.name), c.ext);
    }
}

TEST(Files, ExtensionsAndTrailingDelimiters)
{
    const struct {
        QString name, extension, changed;
    } extensions[] = {
        {u"a.txt"_qs, u".pdf"_qs, u"a.pdf"_qs},
        {u"a.tar.gz"_qs, u".zip"_qs, u"a.tar.zip"_qs},
        {u"C:\\x.y\\Name"_qs, u".ini"_qs, u"C:\\x.y\\Name.ini"_qs},
        {u"report.rtm"_qs, u""_qs, u"report"_qs},
        {u"Report"_qs, u"."_qs, u"Report."_qs},
        {u""_qs, u".x"_qs, u".x"_qs},
    };
    for (const auto& c : extensions) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(ChangeFileExt(c.name, c.extension), c.changed);
    }

    const struct {
        QString path, included, excluded;
    } delimiters[] = {
        {u"/tmp"_qs, u"/tmp/"_qs, u"/tmp"_qs},
        {u"/tmp/"_qs, u"/tmp/"_qs, u"/tmp"_qs},
        {u"C:\\Temp\\"_qs, u"C:\\Temp\\"_qs, u"C:\\Temp"_qs},
        {u"C:\\Temp"_qs, u"C:\\Temp/"_qs, u"C:\\Temp"_qs},
        {u""_qs, u"/"_qs, u""_qs},
    };
    for (const auto& c : delimiters) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(IncludeTrailingPathDelimiter(c.path), c.included);
        EXPECT_EQ(ExcludeTrailingPathDelimiter(c.path), c.excluded);
    }
}

TEST(Files, ExpandFileNameResolvesAgainstTheCurrentFolder)
{
    const QString current = QDir::currentPath();
    EXPECT_EQ(ExpandFileName(u"Sub\\File.TXT"_qs), current + u"/Sub/File.TXT"_qs);
    EXPECT_EQ(ExpandFileName(u"/a/./b/../C.x"_qs), u"/a/C.x"_qs);
    EXPECT_EQ(ExpandFileName(u"/a//b/"_qs), u"/a/b/"_qs);
    EXPECT_EQ(ExpandFileName(u"."_qs), current);
    EXPECT_EQ(ExpandFileName(QString()), QString());
}

TEST(Files, CreatesChecksAndRemovesFilesAndFolders)
{
    QTemporaryDir root;
    const QString folder = root.filePath(u"Pasta"_qs);
    const QString file = folder + u"\\Arquivo.txt"_qs;

    EXPECT_FALSE(DirectoryExists(folder));
    EXPECT_TRUE(CreateDir(folder));
    EXPECT_FALSE(CreateDir(folder));
    EXPECT_TRUE(DirectoryExists(folder + u'/'));
    EXPECT_FALSE(FileExists(folder));

    WriteText(NativePath(file), "x");
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(DirectoryExists(file));
    EXPECT_FALSE(FileExists(folder + u"/arquivo.txt"_qs));  // names keep their case
    EXPECT_FALSE(RemoveDir(folder));                          // not empty
    EXPECT_FALSE(DeleteFile(folder));
    EXPECT_TRUE(DeleteFile(file));
    EXPECT_FALSE(DeleteFile(file));
    EXPECT_TRUE(RemoveDir(folder));
    EXPECT_FALSE(DirectoryExists(folder));
    EXPECT_FALSE(FileExists(QString()));
    EXPECT_FALSE(DirectoryExists(QString()));
}

TEST(Files, ForceDirectoriesCreatesTheWholeChain)
{
    QTemporaryDir root;
    const QString nested = root.path() + u"\\Um\\Dois/Três\\"_qs;
    EXPECT_TRUE(ForceDirectories(nested));
    EXPECT_TRUE(QFileInfo(root.filePath(u"Um/Dois/Três"_qs)).isDir());
    EXPECT_TRUE(ForceDirectories(nested));  // already there

    WriteText(root.filePath(u"blocker"_qs), "x");
    EXPECT_FALSE(ForceDirectories(root.filePath(u"blocker"_qs)));
    EXPECT_FALSE(ForceDirectories(root.filePath(u"blocker/below"_qs)));
    EXPECT_THROW(ForceDirectories(QString()), EInOutError);
}

TEST(Files, RenameFileReplacesAnExistingTarget)
{
    QTemporaryDir root;
    const QString source = root.filePath(u"novo.tmp"_qs);
    const QString target = root.filePath(u"RET_COTACAO.XML"_qs);
    WriteText(source, "new");
    WriteText(target, "old");

    EXPECT_TRUE(RenameFile(source, target));
    EXPECT_FALSE(FileExists(source));
    EXPECT_EQ(ReadText(target), QByteArray("new"));
    EXPECT_FALSE(RenameFile(source, target));
    EXPECT_EQ(ReadText(target), QByteArray("new"));
    EXPECT_TRUE(RenameFile(root.path() + u"\\RET_COTACAO.XML"_qs, source));  // Windows-style name
    EXPECT_EQ(ReadText(source), QByteArray("new"));
}

TEST(Files, RenameFileAcrossFileSystemsCopiesIntoPlace)
{
    QTemporaryDir local;
    const TOtherFileSystem other(local.path());
    if (!other.Holds())
        GTEST_SKIP() << "no second file system at /dev/shm";

    const QString source = local.filePath(u"page.dat"_qs);
    const QString target = other.FilePath(u"page.dat"_qs);
    QByteArray content(300000, 'p');
    content[123456] = 'q';
    WriteText(source, content);
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner);
    WriteText(target, "old");

    EXPECT_TRUE(RenameFile(source, target));
    EXPECT_FALSE(FileExists(source));
    EXPECT_EQ(ReadText(target), content);
    struct stat targetInfo {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &targetInfo), 0);
    EXPECT_EQ(targetInfo.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(other.Path()).entryList(QDir::Files), QStringList{u"page.dat"_qs});  // no leftovers
}

TEST(Files, WriteFileAtomicallyReplacesOrLeavesTheOldFile)
{
    QTemporaryDir root;
    const QString fileName = root.filePath(u"Folvane.ini"_qs);
    WriteFileAtomically(fileName, "first");
    WriteFileAtomically(root.path() + u"\\Folvane.ini"_qs, "second");
    EXPECT_EQ(ReadText(fileName), QByteArray("second"));

    const QString lost = root.filePath(u"missing/Folvane.ini"_qs);
    try {
        WriteFileAtomically(lost, "x");
        FAIL() << "no EFCreateError";
    } catch (const EFCreateError& error) {
        EXPECT_TRUE(error.Message().startsWith(u"Não foi possível criar o arquivo \"%1\""_qs.arg(lost)));
    }
    // A folder in the way of the file: the write fails, the folder stays as it was.
    const QString blocked = root.filePath(u"blocked"_qs);
    QDir().mkpath(blocked + u"/inside"_qs);
    EXPECT_THROW(WriteFileAtomically(blocked, "x"), EFCreateError);
    EXPECT_TRUE(QFileInfo(blocked + u"/inside"_qs).isDir());
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files), QStringList{u"Folvane.ini"_qs});
}

// A disk that fills up at once or part way through the file: the write is
// reported with the system's reason, the file keeps its old bytes and no
// temporary file is left beside it, whichever writer saved it.
TEST(Files, AFullDiskFailsTheSaveAndKeepsTheOldFile)
{
    const QByteArray large(256 * 1024, 'n');
    struct Writer {
        const char* Name;
        std::function<void(const QString&)> Save;
    };
    const std::vector<Writer> writers{
        {"bytes", [&](const QString& name) { WriteFileAtomically(name, large); }},
        {"string list", [&](const QString& name) {
             TStringList lines;
             lines.SetText(QString::fromLatin1(large));
             lines.SaveToFile(name);
         }},
        {"memory stream", [&](const QString& name) {
             TMemoryStream stream;
             stream.WriteBuffer(large.constData(), large.size());
             stream.SaveToFile(name);
         }},
        {"settings", [&](const QString& name) {
             TMemIniFile ini(name);
             ini.WriteString(u"Geral"_qs, u"Texto"_qs, QString::fromLatin1(large));
             ini.UpdateFile();
         }},
    };
    for (const Writer& writer : writers)
        for (const rlim_t room : {rlim_t(0), rlim_t(4096)}) {
            SCOPED_TRACE(std::string(writer.Name) + ", room " + std::to_string(room));
            QTemporaryDir root;
            const QString fileName = root.filePath(u"Folvane.ini"_qs);
            WriteText(fileName, "[Geral]\nantigo=1\n");
            try {
                const TFileSizeLimit full(room);
                writer.Save(fileName);
                ADD_FAILURE() << "the save reported no failure";
            } catch (const EFCreateError& error) {
                EXPECT_EQ(error.Message(), u"Não foi possível criar o arquivo \"%1\". %2"_qs.arg(
                                              fileName, SysErrorMessage(EFBIG)));
            }
            EXPECT_EQ(ReadText(fileName), QByteArray("[Geral]\nantigo=1\n"));
            EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Folvane.ini"_qs});
        }
}

// A new file gets what the user's umask leaves, as any program's new file;
// a replaced one keeps its permissions, and a link stays a link.
TEST(Files, SavedFilesGetTheUsualPermissions)
{
    QTemporaryDir root;
    const mode_t oldMask = ::umask(027);
    const QString fresh = root.filePath(u"novo.pdf"_qs);
    WriteFileAtomically(fresh, "novo");
    EXPECT_EQ(ModeOf(fresh) & 0777, 0640u);
    ::umask(oldMask);

    const QString kept = root.filePath(u"mantido.ini"_qs);
    WriteText(kept, "old");
    ASSERT_TRUE(QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    WriteFileAtomically(kept, "new");
    EXPECT_EQ(ModeOf(kept) & 0777, 0604u);

    const QString link = root.filePath(u"atalho.ini"_qs);
    ASSERT_TRUE(QFile::link(kept, link));
    WriteFileAtomically(link, "through the link");
    EXPECT_TRUE(S_ISLNK(ModeOf(link)));
    EXPECT_EQ(ReadText(kept), QByteArray("through the link"));
}

// A file finished elsewhere replaces its target only once it is on disk; a
// replacement that cannot be made removes the finished file and keeps the
// target.
TEST(Files, ReplaceFilePutsAFinishedFileInPlaceOrLeavesTheTarget)
{
    QTemporaryDir root;
    const QString target = root.filePath(u"Relatorio.pdf"_qs);
    const QString finished = root.filePath(u".Relatorio.pdf.part"_qs);
    WriteText(finished, "pages");
    ASSERT_TRUE(QFile::setPermissions(finished, QFile::ReadOwner | QFile::WriteOwner));
    const mode_t oldMask = ::umask(022);
    ReplaceFile(finished, target);
    ::umask(oldMask);
    EXPECT_EQ(ReadText(target), QByteArray("pages"));
    EXPECT_EQ(ModeOf(target) & 0777, 0644u);

    WriteText(finished, "more pages");
    const QString blocked = root.filePath(u"blocked"_qs);
    QDir().mkpath(blocked + u"/inside"_qs);
    EXPECT_THROW(ReplaceFile(finished, blocked), EFCreateError);
    EXPECT_FALSE(QFileInfo::exists(finished));
    EXPECT_TRUE(QFileInfo(blocked + u"/inside"_qs).isDir());
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Relatorio.pdf"_qs});
}

namespace {

// The C library's messages in a locale while the guard lives; Holds() is
// false where the system has no such locale.
class TMessageLocale {
public:
    explicit TMessageLocale(const char* aLocale)
        : FCType(std::setlocale(LC_CTYPE, nullptr)), FMessages(std::setlocale(LC_MESSAGES, nullptr))
    {
        FHolds = std::setlocale(LC_CTYPE, aLocale) && std::setlocale(LC_MESSAGES, aLocale);
    }
    ~TMessageLocale()
    {
        std::setlocale(LC_CTYPE, FCType.c_str());
        std::setlocale(LC_MESSAGES, FMessages.c_str());
    }
    TMessageLocale(const TMessageLocale&) = delete;
    TMessageLocale& operator=(const TMessageLocale&) = delete;
    bool Holds() const { return FHolds; }

private:
    std::string FCType;
    std::string FMessages;
    bool FHolds = false;
};

} // namespace

// What failed is said in Portuguese; the system's reason follows in the
// user's language where the system has it, else as the system gives it.
TEST(Files, SystemMessagesComeInTheUsersLanguage)
{
    {
        const TMessageLocale english("C");
        EXPECT_EQ(SysErrorMessage(EPERM), u"Operation not permitted"_qs);
        EXPECT_EQ(LocalSystemMessage(u"Permission denied"_qs), u"Permission denied"_qs);
    }
    const TMessageLocale brazilian("pt_BR.UTF-8");
    if (!brazilian.Holds())
        GTEST_SKIP() << "the system has no pt_BR.UTF-8 locale";
    EXPECT_EQ(SysErrorMessage(EPERM), u"Operação não permitida"_qs);
    EXPECT_EQ(SysErrorMessage(ENOENT), u"Arquivo ou diretório inexistente"_qs);
    // Qt names these in English whatever the locale.
    EXPECT_EQ(LocalSystemMessage(u"Permission denied"_qs), u"Permissão negada"_qs);
    EXPECT_EQ(LocalSystemMessage(u"No space left on device"_qs), u"Não há espaço disponível no dispositivo"_qs);
    EXPECT_EQ(LocalSystemMessage(u"Relatório"_qs), u"Relatório"_qs);

    QTemporaryDir root;
    WriteFileAtomically(root.filePath(u"Folvane.ini"_qs), "old");
    const TReadOnlyFolder locked(root.path());
    if (!locked.Holds())
        GTEST_SKIP() << "this machine cannot lock a folder for this user";
    try {
        WriteFileAtomically(root.filePath(u"Folvane.ini"_qs), "new");
        FAIL() << "no EFCreateError";
    } catch (const EFCreateError& error) {
        const QRegularExpression expected(
            u"^Não foi possível criar o arquivo \"[^\"]*Folvane.ini\"\\. (Operação não permitida|Permissão negada)"_qs);
        EXPECT_TRUE(error.Message().contains(expected)) << error.Message().toStdString();
    }
    EXPECT_EQ(ReadText(root.filePath(u"Folvane.ini"_qs)), QByteArray("old"));
}

TEST(Files, TempFileNamesAreNewUniqueAndPrefixed)
{
    QTemporaryDir root;
    const QRegularExpression pattern(u"^rsp[0-9A-F]{4}\\.tmp$"_qs);
    QSet<QString> names;
    for (int i = 0; i < 200; ++i) {
        const QString name = GetTempFileName(root.path(), u"rspXYZ"_qs);
        ASSERT_TRUE(pattern.match(ExtractFileName(name)).hasMatch()) << name.toStdString();
        EXPECT_EQ(ExtractFilePath(name), root.path() + u'/');
        EXPECT_TRUE(FileExists(name));
        EXPECT_EQ(QFileInfo(name).size(), 0);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 200);

    const QString windowsFolder = root.path() + u"\\"_qs;
    EXPECT_TRUE(ExtractFileName(GetTempFileName(windowsFolder, u"cc"_qs)).startsWith(u"cc"_qs));
    EXPECT_THROW(GetTempFileName(root.filePath(u"missing"_qs), u"cch"_qs), EInOutError);
    EXPECT_THROW(GetTempFileName(QString(), u"cch"_qs), EInOutError);

    EXPECT_EQ(GetTempPath(), QDir::tempPath() + u'/');
}

TEST(Files, FileAgeGivesTheModificationTime)
{
    QTemporaryDir root;
    const QString fileName = root.filePath(u"velmira.exe"_qs);
    WriteText(fileName, "x");
    const QDateTime stamp(QDate(2023, 7, 14), QTime(9, 30, 15, 250));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();

    TDateTime age = 0;
    ASSERT_TRUE(FileAge(fileName, age));
    EXPECT_NEAR(age, QDateTimeToDateTime(stamp), 0.5 / MSecsPerDay);
    EXPECT_EQ(FormatDateTime(u"dd/mm/yyyy hh:nn:ss"_qs, age), u"14/07/2023 09:30:15"_qs);
    EXPECT_FALSE(FileAge(root.filePath(u"missing"_qs), age));
}

TEST(Files, ProgramPathIsTheRunningExecutable)
{
    EXPECT_EQ(ParamStr0(), QCoreApplication::applicationFilePath());
    EXPECT_EQ(ProgramPath(), QCoreApplication::applicationDirPath() + u'/');
}

TEST(Files, SpecialFoldersFollowXdg)
{
    QTemporaryDir root;
    const QString data = root.filePath(u"data"_qs);
    const QString config = root.filePath(u"config"_qs);
    {
        ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(data));
        ScopedEnv configHome("XDG_CONFIG_HOME", QFile::encodeName(config));
        EXPECT_EQ(GetSpecialFolderPath(sfLocalAppData), data);
        EXPECT_EQ(GetSpecialFolderPath(sfAppData), config);
    }
    {
        ScopedEnv dataHome("XDG_DATA_HOME", "");
        ScopedEnv configHome("XDG_CONFIG_HOME", "");
        EXPECT_EQ(GetSpecialFolderPath(sfLocalAppData), QDir::homePath() + u"/.local/share"_qs);
        EXPECT_EQ(GetSpecialFolderPath(sfAppData), QDir::homePath() + u"/.config"_qs);
    }
    const struct {
        TSpecialFolder folder;
        QString path;
    } fixed[] = {
        {sfCommonAppData, u"/usr/share"_qs},
        {sfSystem, u"/usr/lib"_qs},
        {sfWindows, u"/usr/share"_qs},
        {sfTemp, QDir::tempPath()},
    };
    for (const auto& c : fixed) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(GetSpecialFolderPath(c.folder), c.path);
    }
    for (const TSpecialFolder folder : {sfMyDocuments, sfPublicDocuments, sfDesktop}) {
        SCOPED_TRACE(folder);
        const QString path = GetSpecialFolderPath(folder);
        EXPECT_TRUE(path.startsWith(u'/')) << path.toStdString();
        EXPECT_FALSE(path.endsWith(u'/'));
    }
}

// The disk's answers that cannot be had on demand: this program's fsync and
// close answer an error while a test asks for it, for a folder's sync and
// for closing a temporary file that was open for writing (a network file
// system tells of a lost write there); every other call goes to the C
// library.
namespace {

std::atomic<int> FolderSyncError{0};
std::atomic<int> WriterCloseError{0};

template <typename Function> Function Next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool IsFolder(int handle)
{
    struct stat info {};
    return ::fstat(handle, &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsTempFileWriter(int handle)
{
    const std::string link = "/proc/self/fd/" + std::to_string(handle);
    std::array<char, PATH_MAX> target {};
    const ssize_t size = ::readlink(link.c_str(), target.data(), target.size());
    return size > 4 && std::string_view(target.data(), size).ends_with(".tmp") &&
           (::fcntl(handle, F_GETFL) & O_ACCMODE) != O_RDONLY;
}

// Sets an injected error while the guard lives.
class TInjectedError {
public:
    TInjectedError(std::atomic<int>& slot, int error) : FSlot(slot) { FSlot = error; }
    ~TInjectedError() { FSlot = 0; }
    TInjectedError(const TInjectedError&) = delete;
    TInjectedError& operator=(const TInjectedError&) = delete;

private:
    std::atomic<int>& FSlot;
};

}  // namespace

extern "C" int fsync(int handle)
{
    static const auto next = Next<int (*)(int)>("fsync");
    if (const int error = FolderSyncError.load(); error != 0 && IsFolder(handle)) {
        errno = error;
        return -1;
    }
    return next(handle);
}

extern "C" int close(int handle)
{
    static const auto next = Next<int (*)(int)>("close");
    const int error = WriterCloseError.load();
    if (error == 0 || !IsTempFileWriter(handle))
        return next(handle);
    next(handle);  // the descriptor goes, and the write it held is lost
    errno = error;
    return -1;
}

namespace {

// Every name in the folder, hidden ones and FIFOs included, in name order.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString CreateMessage(const QString& fileName, const QString& reason)
{
    return u"Não foi possível criar o arquivo \"%1\". %2"_qs.arg(fileName, reason);
}

// The message of a save that failed, empty when it went through.
QString SaveFailure(const QString& fileName, const QByteArray& bytes)
{
    try {
        WriteFileAtomically(fileName, bytes);
    } catch (const EFCreateError& error) {
        return error.Message();
    }
    return {};
}

}  // namespace

// A file a plain write may not change is not replaced behind its back: the
// save is refused with the system's reason. Root may write any file, as a
// plain write by root does, and the file keeps its permissions; root tries
// the refusal as another user.
TEST(Files, AFileTheUserMayNotWriteIsRefusedAsAPlainWriteWould)
{
    QTemporaryDir root;
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0777), 0);  // only the file's own mode stands in the way
    const QString fileName = root.filePath(u"Cotacao.xml"_qs);
    WriteText(fileName, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(fileName).constData(), 0444), 0);
    {
        std::unique_ptr<TEffectiveUser> other;
        if (::geteuid() == 0) {
            other = std::make_unique<TEffectiveUser>(Nobody, Nobody);
            ASSERT_TRUE(other->Holds());
        }
        ASSERT_LT(::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CLOEXEC), 0);
        ASSERT_EQ(errno, EACCES);
        EXPECT_EQ(SaveFailure(fileName, "new"), CreateMessage(fileName, SysErrorMessage(EACCES)));
        EXPECT_THROW(TFileReplacement{fileName}, EFCreateError);
    }
    EXPECT_EQ(ReadText(fileName), QByteArray("old"));
    EXPECT_EQ(Entries(root.path()), QStringList{u"Cotacao.xml"_qs});
    if (::geteuid() != 0)
        return;
    WriteFileAtomically(fileName, "root's");
    EXPECT_EQ(ReadText(fileName), QByteArray("root's"));
    EXPECT_EQ(ModeOf(fileName) & 07777, 0444u);
}

// Root saving a user's file (an administrator's run, a service) leaves it
// the user's: owner, group and permissions stay.
TEST(Files, RootSavingAnotherUsersFileKeepsItTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    QTemporaryDir root;
    const QString fileName = root.filePath(u"Folvane.ini"_qs);
    WriteText(fileName, "old");
    const QByteArray path = QFile::encodeName(fileName);
    ASSERT_EQ(::chown(path.constData(), Nobody, Nobody), 0);
    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    WriteFileAtomically(fileName, "new");
    struct stat info {};
    ASSERT_EQ(::stat(path.constData(), &info), 0);
    EXPECT_EQ(info.st_uid, Nobody);
    EXPECT_EQ(info.st_gid, Nobody);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadText(fileName), QByteArray("new"));
}

// A FIFO or a folder is never swapped for a regular file; a link, even one
// whose file is not there yet, leads the save to its file and stays a link.
TEST(Files, OnlyRegularFilesAreReplacedAndLinksLeadToTheirFiles)
{
    QTemporaryDir root;
    const QString fifo = root.filePath(u"impressora.pdf"_qs);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString fifoLink = root.filePath(u"atalho-fifo.pdf"_qs);
    ASSERT_TRUE(QFile::link(fifo, fifoLink));
    const QString notRegular = u"O nome é de um pipe nomeado (FIFO), não de um arquivo comum."_qs;
    EXPECT_EQ(SaveFailure(fifo, "x"), CreateMessage(fifo, notRegular));
    EXPECT_EQ(SaveFailure(fifoLink, "x"), CreateMessage(fifoLink, notRegular));
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
    EXPECT_TRUE(S_ISLNK(ModeOf(fifoLink)));

    // A dangling link, through a second link and relative to its folder.
    QDir(root.path()).mkdir(u"sub"_qs);
    const QString dangling = root.filePath(u"atalho.ini"_qs);
    ASSERT_EQ(::symlink("ponte.ini", QFile::encodeName(dangling).constData()), 0);
    ASSERT_EQ(::symlink("sub/novo.ini", QFile::encodeName(root.filePath(u"ponte.ini"_qs)).constData()), 0);
    WriteFileAtomically(dangling, "new");
    EXPECT_TRUE(S_ISLNK(ModeOf(dangling)));
    EXPECT_EQ(ReadText(root.filePath(u"sub/novo.ini"_qs)), QByteArray("new"));

    const QString loop = root.filePath(u"volta.ini"_qs);
    ASSERT_EQ(::symlink("volta.ini", QFile::encodeName(loop).constData()), 0);
    EXPECT_EQ(SaveFailure(loop, "x"), CreateMessage(loop, SysErrorMessage(ELOOP)));

    EXPECT_EQ(Entries(root.path()),
              (QStringList{u"atalho-fifo.pdf"_qs, u"atalho.ini"_qs, u"impressora.pdf"_qs, u"ponte.ini"_qs, u"sub"_qs,
                           u"volta.ini"_qs}));
    EXPECT_EQ(Entries(root.filePath(u"sub"_qs)), QStringList{u"novo.ini"_qs});
}

namespace {

// A folder of the given mode and owner, made in `root`.
QString SharedFolder(const QTemporaryDir& root, const QString& name, mode_t mode, uid_t owner)
{
    const QString folder = root.filePath(name);
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 || ::chmod(path.constData(), mode) != 0 ||
        ::chown(path.constData(), owner, owner) != 0)
        ADD_FAILURE() << "cannot make " << path.constData();
    return folder;
}

// A symbolic link to `target` owned by `owner`, as another user plants one.
QString PlantedLink(const QString& target, const QString& link, uid_t owner)
{
    const QByteArray path = QFile::encodeName(link);
    if (::symlink(QFile::encodeName(target).constData(), path.constData()) != 0 ||
        ::lchown(path.constData(), owner, owner) != 0)
        ADD_FAILURE() << "cannot plant " << path.constData();
    return link;
}

QString ForeignLinkMessage(const QString& fileName, const QString& link)
{
    return CreateMessage(
        fileName,
        u"O link simbólico \"%1\" é de outro usuário, numa pasta em que todos podem gravar: ele não é seguido."_qs.arg(link));
}

}  // namespace

// In a sticky folder everyone may write (/tmp), a save follows a symbolic
// link only where the system's own rule would: a link of the saving user's
// or of the folder's owner. Another user's link there, to a file of the
// user's or to one not made yet, is refused naming it, at any step of a
// chain; elsewhere a link leads to its file as before. Root is held to the
// same rule, as the system holds it.
TEST(Files, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may plant a link of another user's";
    constexpr uid_t Stranger = 65533;
    const struct {
        const char* Name;
        mode_t Mode;
        uid_t FolderOwner, LinkOwner;
        bool Followed;
    } cases[] = {
        {"another user's link in /tmp", 01777, 0, Nobody, false},
        {"the user's own link", 01777, 0, 0, true},
        {"the folder owner's link", 01777, Nobody, Nobody, true},
        {"a stranger's link in another's shared folder", 01777, Nobody, Stranger, false},
        {"a folder everyone writes, not sticky", 0777, 0, Nobody, true},
        {"a sticky folder only its owner writes", 01755, 0, Nobody, true},
    };
    QTemporaryDir root;
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString home = SharedFolder(root, u"home%1"_qs.arg(++number), 0700, 0);
        const QString bashrc = home + u"/.bashrc"_qs;
        const QString missing = home + u"/.profile"_qs;
        WriteText(bashrc, "mine");
        const QString shared = SharedFolder(root, u"tmp%1"_qs.arg(number), c.Mode, c.FolderOwner);
        const QString existing = PlantedLink(bashrc, shared + u"/proposta.pdf"_qs, c.LinkOwner);
        const QString dangling = PlantedLink(missing, shared + u"/proposta.xls"_qs, c.LinkOwner);
        for (const QString& link : {existing, dangling})
            EXPECT_EQ(SaveFailure(link, "export"), c.Followed ? QString() : ForeignLinkMessage(link, link));
        EXPECT_EQ(ReadText(bashrc), c.Followed ? QByteArray("export") : QByteArray("mine"));
        EXPECT_EQ(ReadText(missing), c.Followed ? QByteArray("export") : QByteArray("<missing>"));
        EXPECT_EQ(Entries(shared), (QStringList{u"proposta.pdf"_qs, u"proposta.xls"_qs}));
        EXPECT_TRUE(S_ISLNK(ModeOf(existing)) && S_ISLNK(ModeOf(dangling)));
    }

    // A chain of links: the user's own link leads to another user's in a
    // shared folder.
    const QString home = SharedFolder(root, u"home"_qs, 0700, 0);
    const QString bashrc = home + u"/.bashrc"_qs;
    WriteText(bashrc, "mine");
    const QString shared = SharedFolder(root, u"tmp"_qs, 01777, 0);
    const QString planted = PlantedLink(bashrc, shared + u"/proposta.pdf"_qs, Nobody);
    const QString own = PlantedLink(planted, home + u"/atalho.pdf"_qs, 0);
    EXPECT_EQ(SaveFailure(own, "export"), ForeignLinkMessage(own, planted));

    // Every road that takes a file to its name: a replacement committed
    // under another name, and a file finished elsewhere.
    {
        TFileReplacement file(home + u"/proposta.pdf"_qs);
        file.WriteBuffer("export", 6);
        try {
            file.CommitAs(planted);
            ADD_FAILURE() << "no EFCreateError";
        } catch (const EFCreateError& error) {
            EXPECT_EQ(error.Message(), ForeignLinkMessage(planted, planted));
        }
    }
    const QString finished = shared + u"/.proposta.pdf.part"_qs;
    WriteText(finished, "export");
    try {
        ReplaceFile(finished, planted);
        ADD_FAILURE() << "no EFCreateError";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.Message(), ForeignLinkMessage(planted, planted));
    }
    EXPECT_EQ(ReadText(bashrc), QByteArray("mine"));
    EXPECT_EQ(Entries(home), (QStringList{u".bashrc"_qs, u"atalho.pdf"_qs}));
    EXPECT_EQ(Entries(shared), QStringList{u"proposta.pdf"_qs});
}

// Any name the folder takes can be saved: the temporary name is cut to fit,
// at a character's end. A name past the limit is refused as a plain write
// refuses it.
TEST(Files, NamesUpToTheFoldersLimitAreSaved)
{
    QTemporaryDir root;
    const long limit = ::pathconf(QFile::encodeName(root.path()).constData(), _PC_NAME_MAX);
    ASSERT_GT(limit, 20);
    const QString emoji = QString::fromUcs4(U"\U0001F4C4");
    const QString names[] = {
        QString(limit - 4, u'a') + u".ini"_qs,
        QString((limit - 4) / 2, u'ç') + u".ini"_qs,
        emoji.repeated((limit - 4) / 4) + u".ini"_qs,
        u"curto.ini"_qs,
    };
    for (const QString& name : names) {
        SCOPED_TRACE(QFile::encodeName(name).size());
        const QString fileName = root.filePath(name);
        WriteText(fileName, "old");
        WriteFileAtomically(fileName, "new");
        EXPECT_EQ(ReadText(fileName), QByteArray("new"));
        EXPECT_EQ(Entries(root.path()), QStringList{name});
        QFile::remove(fileName);
    }
    const QString tooLong = root.filePath(QString(limit - 3, u'a') + u".ini"_qs);
    EXPECT_EQ(SaveFailure(tooLong, "x"), CreateMessage(tooLong, SysErrorMessage(ENAMETOOLONG)));
    EXPECT_TRUE(Entries(root.path()).isEmpty());
}

// A save of a file first removes what a crashed save of the same file left:
// only temporary files of our own pattern for that file, and only those no
// process holds. A replacement still being written is one of those held.
TEST(Files, ASaveSweepsWhatACrashedSaveOfTheSameFileLeft)
{
    QTemporaryDir root;
    const QString fileName = root.filePath(u"Folvane.ini"_qs);
    WriteText(fileName, "old");
    WriteText(root.filePath(u".Folvane.ini.0123abcd.tmp"_qs), "crashed");
    const QStringList others{u".Folvane.ini.0123ABCD.tmp"_qs, u".Folvane.ini.0123abc.tmp"_qs, u".Folvane.ini.tmp"_qs,
                             u".Outro.ini.0123abcd.tmp"_qs, u"Folvane.ini.0123abcd.tmp"_qs,
                             u".Folvane.ini.0123abcd.tmp.bak"_qs};
    for (const QString& name : others)
        WriteText(root.filePath(name), "not ours");
    const QString held = u".Folvane.ini.89abcdef.tmp"_qs;
    WriteText(root.filePath(held), "someone writes");
    QFile holder(root.filePath(held));
    ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);

    WriteFileAtomically(fileName, "new");
    QStringList expected = others;
    expected << u"Folvane.ini"_qs << held;
    expected.sort();
    EXPECT_EQ(Entries(root.path()), expected);
    EXPECT_EQ(ReadText(fileName), QByteArray("new"));

    TFileReplacement writing(fileName);
    writing.WriteBuffer("first", 5);
    WriteFileAtomically(fileName, "second");
    writing.Commit();
    EXPECT_EQ(ReadText(fileName), QByteArray("first"));
    EXPECT_EQ(Entries(root.path()), expected);
}

// The sweep removes only the saving user's own leftovers: a file of another
// user's that bears the pattern's name stays, whoever saves, root too.
TEST(Files, TheSweepRemovesOnlyTheSaversOwnLeftovers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    const struct {
        uid_t Saver, LeftoverOwner;
    } cases[] = {{0, Nobody}, {0, 0}, {Nobody, 0}, {Nobody, Nobody}};
    QTemporaryDir root;
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0777), 0);
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "saver " << c.Saver << ", leftover of " << c.LeftoverOwner);
        const QString folder = root.filePath(QString::number(++number));
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        const QString leftover = folder + u"/.proposta.pdf.12345678.tmp"_qs;
        WriteText(leftover, "someone's");
        const QByteArray path = QFile::encodeName(leftover);
        ASSERT_EQ(::chmod(path.constData(), 0644), 0);
        ASSERT_EQ(::chown(path.constData(), c.LeftoverOwner, c.LeftoverOwner), 0);
        {
            std::unique_ptr<TEffectiveUser> saver;
            if (c.Saver != 0) {
                saver = std::make_unique<TEffectiveUser>(c.Saver, c.Saver);
                ASSERT_TRUE(saver->Holds());
            }
            WriteFileAtomically(folder + u"/proposta.pdf"_qs, "new");
        }
        QStringList expected{u"proposta.pdf"_qs};
        if (c.Saver != c.LeftoverOwner)
            expected.prepend(u".proposta.pdf.12345678.tmp"_qs);
        EXPECT_EQ(Entries(folder), expected);
    }
}

namespace {

// Makes a folder of the mode, owned by `owner`; false when it cannot be
// made here (another owner needs root).
bool MakeFolderOf(const QString& path, mode_t mode, uid_t owner)
{
    const QByteArray name = QFile::encodeName(path);
    return (owner == ::geteuid() || ::geteuid() == 0) && ::mkdir(name.constData(), 0700) == 0 &&
           ::chmod(name.constData(), mode) == 0 &&
           ::chown(name.constData(), owner, owner == ::geteuid() ? ::getegid() : owner) == 0;
}

// What may lie first under a name of the program's folder, or be the
// desktop's runtime folder; false when the case cannot be made here.
using TArrangeEntry = std::function<bool(const QString& path, const QString& elsewhere)>;

const struct {
    const char* Name;
    TArrangeEntry Arrange;
} PrivateFolderStandIns[] = {
    {"a link to a folder of the user's", [](const QString& path, const QString& elsewhere) { return QFile::link(elsewhere, path); }},
    {"a file", [](const QString& path, const QString&) { return QFile(path).open(QIODevice::WriteOnly); }},
    {"another user's folder", [](const QString& path, const QString&) { return MakeFolderOf(path, 0700, Nobody); }},
    {"the user's folder open to others", [](const QString& path, const QString&) { return MakeFolderOf(path, 0755, ::geteuid()); }},
};

}  // namespace

// The program's own temporary folder is one no other user can take first:
// the user's runtime folder where the desktop gives one of the user's alone,
// else a folder of a drawn name the program makes in the temporary folder.
// Whatever lies first under the program's names is passed by and left as
// it was, with its file of the program's pattern; a new file still sweeps
// what killed runs left in every folder of the program's, and there only.
TEST(Files, TheProgramsTemporaryFolderIsOneNoOtherUserCanTakeFirst)
{
    const QString stem = u"velmira-temp-%1"_qs.arg(::geteuid());
    struct TCase {
        std::string Runtime;
        TArrangeEntry ArrangeRuntime;  // empty: the desktop gives none
        bool RuntimeUsable;
    };
    std::vector<TCase> runtimes = {
        {"no runtime folder", {}, false},
        {"the user's own runtime folder", [](const QString& path, const QString&) { return MakeFolderOf(path, 0700, ::geteuid()); }, true},
        {"a runtime folder that is not there", [](const QString&, const QString&) { return true; }, false},
    };
    for (const auto& standIn : PrivateFolderStandIns)
        runtimes.push_back({std::string("a runtime folder that is ") + standIn.Name, standIn.Arrange, false});
    std::vector<std::pair<std::string, TArrangeEntry>> squats = {{"nothing", [](const QString&, const QString&) { return true; }}};
    for (const auto& standIn : PrivateFolderStandIns)
        squats.emplace_back(standIn.Name, standIn.Arrange);
    for (const QString& squatName : {stem, stem + u"-AbC123"_qs})
        for (const auto& runtime : runtimes)
            for (const auto& [squat, arrangeSquat] : squats) {
                SCOPED_TRACE(runtime.Runtime + ", " + squat + " as " + squatName.toStdString());
                // Folders the test could not make would leave it in the
                // shared temporary folder, among the folders of other runs
                // of the program, which it must neither judge nor sweep.
                QTemporaryDir root, elsewhere, desktop;
                ASSERT_TRUE(root.isValid() && elsewhere.isValid() && desktop.isValid()) << root.errorString().toStdString();
                const QString runtimePath = desktop.filePath(u"run"_qs);
                const ScopedEnv temp("TMPDIR", QFile::encodeName(root.path()));
                ASSERT_EQ(GetTempPath(), root.path() + u'/');
                const ScopedEnv run("XDG_RUNTIME_DIR",
                                    runtime.ArrangeRuntime ? QFile::encodeName(runtimePath) : QByteArray());
                const QString squatPath = root.filePath(squatName);
                if ((runtime.ArrangeRuntime && !runtime.ArrangeRuntime(runtimePath, elsewhere.path())) ||
                    !arrangeSquat(squatPath, elsewhere.path()))
                    continue;
                // Another program's files of the names this one gives, and
                // what lies under the program's names.
                for (const QString& folder : {root.path(), elsewhere.path(), squatPath, runtimePath})
                    if (QFileInfo(folder).isDir())
                        WriteText(folder + u"/pdfAB12.tmp"_qs, "another program's");
                const QStringList before = Entries(root.path());
                // A killed run's file is what a held file leaves when it goes.
                QString killed;
                {
                    const THeldTempFile held(GetTempPath(), u"pdf"_qs);
                    killed = held.FileName();
                }
                const QString own = ExtractFilePath(killed);
                EXPECT_EQ(HeldTempFolder(GetTempPath()), own);
                if (runtime.RuntimeUsable) {
                    EXPECT_EQ(own, runtimePath + u"/velmira/"_qs);
                    EXPECT_EQ(Entries(root.path()), before);
                } else {
                    EXPECT_TRUE(QRegularExpression(u"^"_qs + QRegularExpression::escape(root.path() + u'/' + stem) +
                                                   u"-[A-Za-z0-9]{6}/$"_qs)
                                    .match(own)
                                    .hasMatch())
                        << own.toStdString();
                    EXPECT_NE(own, squatPath + u'/');
                }
                EXPECT_EQ(ModeOf(own) & 07777, 0700u);
                // An earlier run's folder of the temporary folder, made when
                // the desktop gave no runtime folder, is swept too.
                const QString earlier = root.filePath(stem + u"-early1"_qs);
                ASSERT_TRUE(MakeFolderOf(earlier, 0700, ::geteuid()));
                WriteText(earlier + u"/pdf0001.tmp"_qs, "");
                const THeldTempFile next(GetTempPath(), u"pdf"_qs);
                EXPECT_EQ(ExtractFilePath(next.FileName()), HeldTempFolder(GetTempPath()));
                EXPECT_FALSE(QFileInfo::exists(killed));
                EXPECT_FALSE(QFileInfo::exists(earlier + u"/pdf0001.tmp"_qs));
                for (const QString& folder : {root.path(), elsewhere.path(), squatPath, runtimePath}) {
                    if (QFileInfo(folder).isDir()) {
                        EXPECT_EQ(ReadText(folder + u"/pdfAB12.tmp"_qs), QByteArray("another program's"))
                            << folder.toStdString();
                    }
                }
                QFile::remove(next.FileName());
            }
}

// A temporary file that cannot be made names the folder or file refused
// and the cause.
TEST(Files, ARefusedTemporaryFileNamesTheFileAndTheCause)
{
    QTemporaryDir root;
    const ScopedEnv run("XDG_RUNTIME_DIR", QByteArray());
    const QString missing = root.filePath(u"missing"_qs);
    try {
        const THeldTempFile held(missing, u"pdf"_qs);
        ADD_FAILURE() << "no EInOutError";
    } catch (const EInOutError& error) {
        EXPECT_TRUE(error.Message().startsWith(u"Não foi possível criar a pasta temporária \"%1/velmira-temp-"_qs.arg(missing)))
            << error.Message().toStdString();
        EXPECT_TRUE(error.Message().endsWith(SysErrorMessage(ENOENT))) << error.Message().toStdString();
    }
}

namespace {

// Another user's move where the temporary folder lets anyone write: the
// folder is renamed away and a link to `elsewhere` takes its name. Answers
// where the folder went.
QString SwapFolderForLink(const QString& folder, const QString& elsewhere)
{
    const QString moved = folder + u"-moved"_qs;
    if (::rename(QFile::encodeName(folder).constData(), QFile::encodeName(moved).constData()) != 0 ||
        !QFile::link(elsewhere, folder))
        return {};
    return moved;
}

} // namespace

// Where the temporary folder lets anyone write and has no sticky bit,
// another user may swap the program's folder for a link once the program
// has made its file there, or a link may take the file's own name: the
// file is still reached where it was made, or refused, and a file of the
// same name the link leads to (root's, for a run as root) is left whole.
TEST(Files, AHeldTemporaryFileIsReachedOnlyWhereItWasMade)
{
    struct TCase {
        const char* Name;
        bool FolderSwapped; // else the file's name is taken by a link
    };
    for (const TCase c :
         {TCase{"the folder swapped for a link", true}, TCase{"a link under the file's name", false}}) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir root, elsewhere;
        ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0777), 0);
        const ScopedEnv temp("TMPDIR", QFile::encodeName(root.path()));
        const ScopedEnv run("XDG_RUNTIME_DIR", QByteArray());
        THeldTempFile held(GetTempPath(), u"arc"_qs);
        const QString name = ExtractFileName(held.FileName());
        QString folder = ExtractFileDir(held.FileName());
        const QString victim = elsewhere.filePath(name);
        WriteText(victim, "another's");
        if (c.FolderSwapped) {
            folder = SwapFolderForLink(folder, elsewhere.path());
            ASSERT_FALSE(folder.isEmpty());
        } else {
            ASSERT_TRUE(QFile::remove(held.FileName()));
            ASSERT_TRUE(QFile::link(victim, held.FileName()));
        }
        try {
            const std::unique_ptr<TFileStream> stream = held.Open();
            stream->WriteBuffer("pages", 5);
            EXPECT_TRUE(c.FolderSwapped);
            EXPECT_EQ(ReadText(folder + u'/' + name), QByteArray("pages"));
        } catch (const EFOpenError& error) {
            EXPECT_FALSE(c.FolderSwapped);
            EXPECT_EQ(error.Message(), FileOpenErrorMessage(held.FileName(), SysErrorMessage(ELOOP)));
        }
        held.Remove();
        EXPECT_EQ(ReadText(victim), QByteArray("another's"));
        EXPECT_EQ(Entries(elsewhere.path()), QStringList{name});
        EXPECT_EQ(Entries(folder), c.FolderSwapped ? QStringList() : QStringList{name});
    }
}

// A temporary file used again by its name, or the process's private folder,
// is refused in words in a folder others may write without the sticky bit,
// where another user could swap the name for a link between two uses; a
// folder with the sticky bit, as the system's, or the user's own, serves.
TEST(Files, NoFileUsedByItsNameIsMadeWhereOthersMaySwapIt)
{
    const char* alone = "VELMIRA_PRIVATE_TEMP_IN_OPEN_FOLDER";
    const auto refusal = [](const QString& folder) {
        return u"A pasta temporária \"%1/\" não pode ser usada: outros usuários podem gravar nela e ela não "
               u"tem o bit "
               u"de permanência (sticky), de modo que trocariam os arquivos do programa por outros. Indique "
               u"em TMPDIR "
               u"uma pasta só sua."_qs.arg(folder);
    };
    if (qEnvironmentVariableIsSet(alone)) {
        try {
            GetPrivateTempPath();
            ADD_FAILURE() << "no EInOutError";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.Message(), refusal(qEnvironmentVariable(alone)));
        }
        EXPECT_TRUE(
            QDir(qEnvironmentVariable(alone)).entryList({u"velmira-*"_qs}, QDir::AllEntries).isEmpty());
        return;
    }
    for (const mode_t mode : {0777, 0770, 01777, 0700}) {
        SCOPED_TRACE(mode);
        const bool open = mode == 0777 || mode == 0770;
        QTemporaryDir root;
        ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), mode), 0);
        try {
            const QString name = GetTempFileName(root.path(), u"stg"_qs);
            EXPECT_FALSE(open) << name.toStdString();
        } catch (const EInOutError& error) {
            EXPECT_TRUE(open);
            EXPECT_EQ(error.Message(), refusal(root.path()));
        }
        const ScopedEnv temp("TMPDIR", QFile::encodeName(root.path()));
        IStoragePtr storage;
        EXPECT_EQ(StgCreateDocfile(QString(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, storage),
                  open ? STG_E_ACCESSDENIED : STG_S_OK);
        storage.reset();
        if (open) {
            EXPECT_EQ(Entries(root.path()), QStringList());
            QProcessEnvironment more;
            more.insert(u"TMPDIR"_qs, root.path());
            const std::unique_ptr<QProcess> program = StartTestAlone(
                u"Files.NoFileUsedByItsNameIsMadeWhereOthersMaySwapIt"_qs, alone, root.path(), more);
            EXPECT_TRUE(PassedAlone(*program));
        }
    }
}

namespace {

// A user's own temporary folder (0700) at the end of a way that another
// user may or may not swap, made under `root` as "open/tmp" (root alone may
// give folders and links to others). `Swappable` is the entry on the way
// the refusal names, relative to root; empty where the way is sound. The
// system's temporary folder is taken where TMPDIR's links lead when it is
// asked for: a swappable link on TMPDIR's way is then on no name's way.
struct TTempWay {
    const char* Name;
    const char* Swappable;
    bool Theirs;  // the entry is another user's, else others write its folder without the sticky bit
    bool ALinkOnTheWay;
    std::function<bool(const QString& root, uid_t user)> Make;
};

constexpr uid_t Stranger = 54321;

bool MakeWayFolder(const QString& path, mode_t mode, uid_t owner)
{
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), mode) == 0 &&
           ::chown(name.constData(), owner, owner) == 0;
}

bool MakeWayLink(const QString& target, const QString& path, uid_t owner)
{
    const QByteArray name = QFile::encodeName(path);
    return ::symlink(QFile::encodeName(target).constData(), name.constData()) == 0 &&
           ::lchown(name.constData(), owner, owner) == 0;
}

const TTempWay TempWays[] = {
    {"inside a folder everyone writes without the sticky bit", "open", false, false,
     [](const QString& root, uid_t user) {
         return MakeWayFolder(root + u"/open"_qs, 0777, 0) && MakeWayFolder(root + u"/open/tmp"_qs, 0700, user);
     }},
    {"inside a sticky folder everyone writes", "", false, false,
     [](const QString& root, uid_t user) {
         return MakeWayFolder(root + u"/open"_qs, 01777, 0) && MakeWayFolder(root + u"/open/tmp"_qs, 0700, user);
     }},
    {"inside another user's folder", "open", true, false,
     [](const QString& root, uid_t user) {
         return MakeWayFolder(root + u"/open"_qs, 0755, Stranger) && MakeWayFolder(root + u"/open/tmp"_qs, 0700, user);
     }},
    {"through a link in a folder everyone writes", "open", false, true,
     [](const QString& root, uid_t user) {
         return MakeWayFolder(root + u"/own"_qs, 0700, user) && MakeWayFolder(root + u"/open"_qs, 0777, 0) &&
                MakeWayLink(root + u"/own"_qs, root + u"/open/tmp"_qs, user);
     }},
    {"through a link to a folder inside a folder everyone writes", "swapped", false, false,
     [](const QString& root, uid_t user) {
         return MakeWayFolder(root + u"/open"_qs, 0755, 0) && MakeWayFolder(root + u"/swapped"_qs, 0777, 0) &&
                MakeWayFolder(root + u"/swapped/own"_qs, 0700, user) &&
                MakeWayLink(u"../swapped/own"_qs, root + u"/open/tmp"_qs, user);
     }},
    {"through another user's link in a sticky folder", "open/tmp", true, true,
     [](const QString& root, uid_t user) {
         return MakeWayFolder(root + u"/own"_qs, 0700, user) && MakeWayFolder(root + u"/open"_qs, 01777, 0) &&
                MakeWayLink(root + u"/own"_qs, root + u"/open/tmp"_qs, Stranger);
     }},
};

QString SwappableWayRefusal(const QString& folder, const QString& entry, bool theirs)
{
    const QString reason = theirs ? u"\"%1\" é de outro usuário"_qs.arg(entry)
                                  : u"outros usuários podem gravar em \"%1\" sem o bit de permanência (sticky)"_qs.arg(entry);
    return u"A pasta temporária \"%1/\" não pode ser usada: %2, de modo que outros usuários trocariam a pasta "
           u"e os arquivos do programa por outros. Indique em TMPDIR uma pasta só sua."_qs.arg(folder, reason);
}

// Acts as `user` where it is not this process's own.
std::unique_ptr<TEffectiveUser> ActAs(uid_t user)
{
    return user == ::geteuid() ? nullptr : std::make_unique<TEffectiveUser>(user, user);
}

}  // namespace

// A user's own temporary folder is refused in words where another user may
// swap a folder or link on its way: a folder there others may write
// without the sticky bit, or one or a link of another user's. Renamed and
// replaced by a link, the names made in it (the unnamed compound file,
// the process's private folder of e-mail attachments and spooler jobs,
// removed by its path at the end) would lead into the link's target. Each
// road refuses, for root and for another user alike, and nothing is left
// in the folder; a sound way serves, as does TMPDIR through a link, which
// the program follows to the folder itself when it asks for it.
TEST(Files, ATemporaryFolderIsRefusedWhereAFolderOnItsWayMaySwapIt)
{
    const char* alone = "VELMIRA_PRIVATE_TEMP_ON_A_SWAPPABLE_WAY";
    if (qEnvironmentVariableIsSet(alone)) {
        const QStringList asked = qEnvironmentVariable(alone).split(u'|');
        const auto user = static_cast<uid_t>(asked.value(0).toUInt());
        const std::unique_ptr<TEffectiveUser> acting = ActAs(user);
        try {
            GetPrivateTempPath();
            EXPECT_TRUE(asked.value(1).isEmpty());
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.Message(), asked.value(1));
        }
        if (!asked.value(1).isEmpty()) {
            EXPECT_TRUE(QDir(GetTempPath()).entryList({u"velmira-*"_qs}, QDir::AllEntries).isEmpty());
        }
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may make the ways of other users' folders and links";
    for (const uid_t user : {uid_t(0), Nobody})
        for (const TTempWay& way : TempWays) {
            SCOPED_TRACE(std::string(way.Name) + " for user " + std::to_string(user));
            QTemporaryDir root;
            ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
            ASSERT_TRUE(way.Make(root.path(), user));
            const QString folder = root.filePath(u"open/tmp"_qs);
            const QString real = QDir(folder).canonicalPath();
            const QString entry = root.filePath(QString::fromLatin1(way.Swappable));
            const bool sound = QString::fromLatin1(way.Swappable).isEmpty();
            const QString refusal = sound ? QString() : SwappableWayRefusal(folder, entry, way.Theirs);
            const QString tempRefusal = sound || way.ALinkOnTheWay ? QString() : SwappableWayRefusal(real, entry, way.Theirs);
            {
                const std::unique_ptr<TEffectiveUser> acting = ActAs(user);
                try {
                    QFile::remove(GetTempFileName(folder, u"stg"_qs));
                    EXPECT_TRUE(refusal.isEmpty());
                } catch (const EInOutError& error) {
                    EXPECT_EQ(error.Message(), refusal);
                }
                const ScopedEnv temp("TMPDIR", QFile::encodeName(folder));
                IStoragePtr storage;
                EXPECT_EQ(StgCreateDocfile(QString(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, storage),
                          tempRefusal.isEmpty() ? STG_S_OK : STG_E_ACCESSDENIED);
                storage.reset();
                EXPECT_EQ(Entries(folder), QStringList());
            }
            QProcessEnvironment more;
            more.insert(u"TMPDIR"_qs, folder);
            more.insert(u"XDG_RUNTIME_DIR"_qs, QString());
            const std::unique_ptr<QProcess> program =
                StartTestAlone(u"Files.ATemporaryFolderIsRefusedWhereAFolderOnItsWayMaySwapIt"_qs, alone,
                               QString::number(user) + u'|' + tempRefusal, more);
            EXPECT_TRUE(PassedAlone(*program));
        }
}

// A replacement whose write the disk refuses says which file and why, and
// its temporary file is gone at once, not when the writer lets it go; the
// commit then refuses too and the old file stays.
TEST(Files, AFailedWriteRemovesTheTemporaryFileAtOnce)
{
    QTemporaryDir root;
    const QString fileName = root.filePath(u"Relatorio.xls"_qs);
    WriteText(fileName, "old");
    TFileReplacement file(fileName);
    EXPECT_EQ(ExtractFilePath(file.GetTempFileName()), root.path() + u'/');
    const QByteArray large(64 * 1024, 'x');
    try {
        const TFileSizeLimit full(4096);
        file.WriteBuffer(large.constData(), large.size());
        ADD_FAILURE() << "no EWriteError";
    } catch (const EWriteError& error) {
        EXPECT_EQ(error.Message(),
                  u"Não foi possível gravar o arquivo \"%1\". %2"_qs.arg(fileName, SysErrorMessage(EFBIG)));
    }
    EXPECT_EQ(Entries(root.path()), QStringList{u"Relatorio.xls"_qs});
    try {
        file.Commit();
        ADD_FAILURE() << "no EFCreateError";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.Message(), CreateMessage(fileName, SysErrorMessage(EFBIG)));
    }
    EXPECT_EQ(ReadText(fileName), QByteArray("old"));
}

// A link into another file system is written beside the file it names, so
// the rename stays on that file system; a file written under a provisional
// name takes a final name on another file system by a copy.
TEST(Files, ALinkIntoAnotherFileSystemIsWrittenBesideItsFile)
{
    QTemporaryDir local;
    const TOtherFileSystem other(local.path());
    if (!other.Holds())
        GTEST_SKIP() << "no second file system at /dev/shm";
    const QString target = other.FilePath(u"Relatorio.pdf"_qs);
    const QString link = local.filePath(u"Relatorio.pdf"_qs);
    WriteText(target, "old");
    ASSERT_TRUE(QFile::link(target, link));
    {
        TFileReplacement file(link);
        EXPECT_EQ(ExtractFilePath(file.GetTempFileName()), other.Path() + u'/');
        file.WriteBuffer("new", 3);
        file.Commit();
    }
    EXPECT_TRUE(S_ISLNK(ModeOf(link)));
    EXPECT_EQ(ReadText(target), QByteArray("new"));

    const QString finalName = other.FilePath(u"Grupo_Norte.pdf"_qs);
    {
        TFileReplacement file(local.filePath(u"Grupo.pdf"_qs));
        file.WriteBuffer("group", 5);
        file.CommitAs(finalName);
    }
    EXPECT_EQ(ReadText(finalName), QByteArray("group"));
    EXPECT_EQ(Entries(local.path()), QStringList{u"Relatorio.pdf"_qs});
    EXPECT_EQ(Entries(other.Path()), (QStringList{u"Grupo_Norte.pdf"_qs, u"Relatorio.pdf"_qs}));
}

// The disk may refuse a save when the data or the rename reach it: a close
// of the descriptor that wrote (a network file system) or the folder's sync
// that fails is a failed save, said with the system's reason, and no
// temporary file stays.
TEST(Files, AFailedCloseOrFolderSyncFailsTheSave)
{
    const struct {
        const char* Step;
        std::atomic<int>* Slot;
    } steps[] = {{"folder sync", &FolderSyncError}, {"close", &WriterCloseError}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Step);
        QTemporaryDir root;
        const QString fileName = root.filePath(u"Folvane.ini"_qs);
        WriteText(fileName, "old");
        {
            const TInjectedError failing(*step.Slot, EIO);
            EXPECT_EQ(SaveFailure(fileName, "new"), CreateMessage(fileName, SysErrorMessage(EIO)));
            TFileReplacement file(fileName);
            file.WriteBuffer("newer", 5);
            EXPECT_THROW(file.Commit(), EFCreateError);
        }
        EXPECT_EQ(Entries(root.path()), QStringList{u"Folvane.ini"_qs});
    }
}

// Another program's sweep at the worst moment: while a test asks for it,
// the first lock this program takes on a file the file layer has just made
// in a given folder, under a name a sweep picks (a set's lock, a save's
// temporary file), is first met by a sweep, which takes the file and
// removes it as a sweep of another program does when it finds the file
// unlocked.
namespace {

std::mutex SweptFolderMutex;
std::string SweptFolder;

bool IsSweptName(std::string_view name)
{
    return name.size() > 13 && name.front() == '.' && name.ends_with(".tmp");
}

// The folder whose next new file is swept, taken once.
bool TakeSweep(const std::string& path)
{
    const std::lock_guard lock(SweptFolderMutex);
    const size_t slash = path.rfind('/');
    if (SweptFolder.empty() || slash == std::string::npos || path.compare(0, slash, SweptFolder) != 0 ||
        !IsSweptName(std::string_view(path).substr(slash + 1)))
        return false;
    SweptFolder.clear();
    return true;
}

}  // namespace

extern "C" int flock(int handle, int operation) noexcept
{
    static const auto next = Next<int (*)(int, int)>("flock");
    if (operation == (LOCK_EX | LOCK_NB)) {
        const std::string link = "/proc/self/fd/" + std::to_string(handle);
        std::array<char, PATH_MAX> target {};
        const ssize_t size = ::readlink(link.c_str(), target.data(), target.size() - 1);
        const std::string path(target.data(), std::max<ssize_t>(size, 0));
        if (TakeSweep(path)) {
            const int sweeper = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (sweeper >= 0 && next(sweeper, LOCK_EX | LOCK_NB) == 0)
                ::unlink(path.c_str());
            if (sweeper >= 0)
                ::close(sweeper);
        }
    }
    return next(handle, operation);
}

// A sweep of another program at the moment the file layer makes its first
// file in a folder: a save there, or a set whose first or later folder it
// is, goes through all the same, and the sweep removes none of their
// files. A save's temporary file met by the sweep takes another name; a
// set's lock, whose number its files carry, cannot, and is never found
// unlocked under its name.
TEST(Files, ASweepAtTheMomentAFileIsMadeNeverFailsTheSave)
{
    QTemporaryDir root;
    const QString first = root.filePath(u"a"_qs), second = root.filePath(u"b"_qs);
    ASSERT_TRUE(QDir().mkdir(first) && QDir().mkdir(second));
    const struct {
        const char* Road;
        const QString& Swept;
        // Whether the sweep meets the road: a save's temporary file takes
        // another name when it does.
        bool Met;
        // The files a set puts in; none for the save.
        std::vector<std::pair<QString, QByteArray>> SetFiles;
    } roads[] = {
        {"a save", first, true, {}},
        {"a set, in its first folder", first, false, {{first + u"/page1.png"_qs, "1"}, {first + u"/page2.png"_qs, "2"}}},
        {"a set, in a later folder", second, false,
         {{first + u"/index.html"_qs, "index"}, {second + u"/picture.png"_qs, "picture"}}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Road);
        {
            const std::lock_guard lock(SweptFolderMutex);
            SweptFolder = QFile::encodeName(road.Swept).toStdString();
        }
        try {
            TFileSetReplacement set;
            for (const auto& [name, bytes] : road.SetFiles)
                set.Add(name, bytes);
            if (road.SetFiles.empty())
                WriteFileAtomically(first + u"/Folvane.ini"_qs, "new");
            else
                set.Commit();
        } catch (const Exception& error) {
            ADD_FAILURE() << error.Message().toStdString();
        }
        const std::lock_guard lock(SweptFolderMutex);
        EXPECT_EQ(SweptFolder.empty(), road.Met);
        SweptFolder.clear();
    }
    EXPECT_EQ(Entries(first), (QStringList{u"Folvane.ini"_qs, u"index.html"_qs, u"page1.png"_qs, u"page2.png"_qs}));
    EXPECT_EQ(Entries(second), QStringList{u"picture.png"_qs});
}

namespace {

// Six pages of one export, each naming the export that wrote it.
void AddPages(TFileSetReplacement& set, const QString& folder, const QByteArray& writer)
{
    for (int page = 1; page <= 6; ++page)
        set.Add(folder + QStringLiteral("/page%1.png").arg(page), writer + ' ' + QByteArray::number(page));
}

QByteArrayList Pages(const QString& folder)
{
    QByteArrayList pages;
    for (int page = 1; page <= 6; ++page)
        pages << ReadText(folder + QStringLiteral("/page%1.png").arg(page));
    return pages;
}

QByteArrayList PagesOf(const QByteArray& writer)
{
    QByteArrayList pages;
    for (int page = 1; page <= 6; ++page)
        pages << writer + ' ' + QByteArray::number(page);
    return pages;
}

}  // namespace

// Two exports of the same names committing at once, in one program or in
// two: while the first has put in half its pages, the other commits. It
// waits for the first, which holds the names, and gives way with a message
// naming a page, putting nothing in: the folder holds the whole of the
// first export, never a mix. Once the first is in, the names are free
// again, and nothing of the claims stays in the folder.
TEST(Files, TwoCommitsOfTheSameNamesAtOnceEndAsTheWholeOfOne)
{
    const char* committing = "VELMIRA_SET_COMMITTING_AT_ONCE";
    const auto commitOther = [](const QString& folder) {
        TFileSetReplacement set;
        AddPages(set, folder, "other");
        try {
            set.Commit();
        } catch (const EFCreateError& error) {
            return error.Message();
        }
        return u"committed"_qs;
    };
    if (qEnvironmentVariableIsSet(committing)) {
        std::printf("%s\n", qUtf8Printable(commitOther(qEnvironmentVariable(committing))));
        return;
    }
    for (const bool otherProgram : {false, true}) {
        SCOPED_TRACE(otherProgram ? "another program" : "this program");
        QTemporaryDir root;
        const QString folder = root.path();
        TFileSetReplacement first;
        AddPages(first, folder, "first");
        QString otherSaid;
        {
            bool met = false;
            const TRenameHook hook([&](const QString&, const QString& to) {
                if (met || !to.endsWith(u"/page4.png"_qs))
                    return true;
                met = true;
                if (!otherProgram) {
                    otherSaid = commitOther(folder);
                    return true;
                }
                const std::unique_ptr<QProcess> program =
                    StartTestAlone(u"Files.TwoCommitsOfTheSameNamesAtOnceEndAsTheWholeOfOne"_qs, committing, folder);
                otherSaid = program->waitForFinished(120000) ? QString::fromLocal8Bit(program->readAll())
                                                             : u"still running"_qs;
                return true;
            });
            first.Commit();
            EXPECT_TRUE(met);
        }
        EXPECT_EQ(Pages(folder), PagesOf("first"));
        EXPECT_TRUE(otherSaid.contains(u"Outra gravação deste mesmo arquivo"_qs) &&
                    otherSaid.contains(folder + u"/page"_qs))
            << otherSaid.toStdString();
        EXPECT_EQ(commitOther(folder), u"committed"_qs);
        EXPECT_EQ(Pages(folder), PagesOf("other"));
        QStringList expected;
        for (int page = 1; page <= 6; ++page)
            expected << QStringLiteral("page%1.png").arg(page);
        EXPECT_EQ(Entries(folder), expected);
    }
}
