#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/Streams.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/ErrorOutput.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/StoppedLockHolder.h"
#include "tests/support/TestAlone.h"
#include "tests/support/TestOutput.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace {

void WriteBytes(const QString& fileName, const QByteArray& content)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray ReadBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList Section(const TCustomIniFile& ini, const QString& section)
{
    QStringList idents;
    ini.ReadSection(section, idents);
    return idents;
}

const QByteArray SettingsFile =
    "; Folvane settings\r\n"
    "\r\n"
    "[Preview Form]\r\n"
    "  WindowState = 2  \r\n"
    "Left=10\r\n"
    "; placement follows\r\n"
    "Caption=\"  Visualizar  \"\r\n"
    "\r\n"
    "[Theme]\r\n"
    "Name=Office2003\r\n";

}  // namespace

TEST(IniFiles, RoundTripKeepsCommentsSpellingAndLayout)
{
    const QString fileName = TestOutput::FilePath(u"Folvane.ini"_qs);
    WriteBytes(fileName, SettingsFile);

    TMemIniFile ini(fileName);
    EXPECT_EQ(ini.ReadString(u"PREVIEW FORM"_qs, u"windowstate"_qs, u"?"_qs), u"2"_qs);
    EXPECT_EQ(ini.ReadString(u"preview form"_qs, u"Caption"_qs, u"?"_qs), u"\"  Visualizar  \""_qs);
    EXPECT_EQ(ini.ReadString(u"Preview Form"_qs, u"Top"_qs, u"none"_qs), u"none"_qs);
    EXPECT_EQ(ini.ReadString(u"Missing"_qs, u"Left"_qs, u"none"_qs), u"none"_qs);

    ini.WriteInteger(u"preview FORM"_qs, u"LEFT"_qs, 20);  // first spellings stay
    ini.WriteInteger(u"Preview Form"_qs, u"Top"_qs, 30);
    ini.WriteBool(u"toolbar"_qs, u"Visible"_qs, true);
    ini.WriteBool(u"toolbar"_qs, u"Docked"_qs, false);
    ini.UpdateFile();

    EXPECT_EQ(ReadBytes(fileName), QByteArray("; Folvane settings\n"
                                              "\n"
                                              "[Preview Form]\n"
                                              "WindowState=2\n"
                                              "Left=20\n"
                                              "; placement follows\n"
                                              "Caption=\"  Visualizar  \"\n"
                                              "Top=30\n"
                                              "\n"
                                              "[Theme]\n"
                                              "Name=Office2003\n"
                                              "\n"
                                              "[toolbar]\n"
                                              "Visible=1\n"
                                              "Docked=0\n"));
    TMemIniFile reread(fileName);
    EXPECT_TRUE(reread.ReadBool(u"TOOLBAR"_qs, u"visible"_qs, false));
    EXPECT_FALSE(reread.ReadBool(u"Toolbar"_qs, u"Docked"_qs, true));
    EXPECT_EQ(reread.ReadInteger(u"Preview Form"_qs, u"Top"_qs, 0), 30);
}

TEST(IniFiles, SectionsAndKeysAreListedErasedAndDeleted)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(u"lists.ini"_qs);
    WriteBytes(fileName, SettingsFile + "[Empty]\n[theme]\nColor=5\n");
    TMemIniFile ini(fileName);

    QStringList strings{u"stale"_qs};
    ini.ReadSections(strings);
    EXPECT_EQ(strings, (QStringList{u"Preview Form"_qs, u"Theme"_qs, u"Empty"_qs}));  // [theme] joins [Theme]
    EXPECT_EQ(Section(ini, u"theme"_qs), (QStringList{u"Name"_qs, u"Color"_qs}));
    ini.ReadSectionValues(u"THEME"_qs, strings);
    EXPECT_EQ(strings, (QStringList{u"Name=Office2003"_qs, u"Color=5"_qs}));
    ini.ReadSection(u"Missing"_qs, strings);
    EXPECT_TRUE(strings.isEmpty());

    EXPECT_TRUE(ini.SectionExists(u"preview form"_qs));
    EXPECT_FALSE(ini.SectionExists(u"Empty"_qs));  // no identifiers
    EXPECT_TRUE(ini.ValueExists(u"Theme"_qs, u"COLOR"_qs));
    EXPECT_FALSE(ini.ValueExists(u"Theme"_qs, u"Size"_qs));

    ini.DeleteKey(u"THEME"_qs, u"name"_qs);
    EXPECT_EQ(Section(ini, u"Theme"_qs), QStringList{u"Color"_qs});
    ini.EraseSection(u"preview form"_qs);
    ini.ReadSections(strings);
    EXPECT_EQ(strings, (QStringList{u"Theme"_qs, u"Empty"_qs}));
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(fileName), QByteArray("; Folvane settings\n\n[Theme]\nColor=5\n[Empty]\n"));
}

TEST(IniFiles, TypedValuesConvertOrFallBackToTheDefault)
{
    TMemIniFile ini{QString()};
    const struct {
        QString text;
        int32_t integer;  // read with default -99
        bool boolean;     // read with default true
        double number;    // read with default -1.5
    } cases[] = {
        {u"42"_qs, 42, true, 42},
        {u" -7 "_qs, -7, true, -7},
        {u"0"_qs, 0, false, 0},
        {u"$1F"_qs, 31, true, -1.5},
        {u"0x1f"_qs, 31, true, -1.5},
        {u"-$10"_qs, -16, true, -1.5},
        {u"$FFFFFFFF"_qs, -1, true, -1.5},
        {u"2147483647"_qs, 2147483647, true, 2147483647.0},
        {u"-2147483648"_qs, INT32_MIN, true, -2147483648.0},
        {u"2147483648"_qs, -99, true, 2147483648.0},
        {u"$100000000"_qs, -99, true, -1.5},
        {u"1.5"_qs, -99, true, 1.5},
        {u"1,5"_qs, -99, true, 1.5},
        {u"2.5e3"_qs, -99, true, 2500},
        {u"12abc"_qs, -99, true, -1.5},
        {u"yes"_qs, -99, true, -1.5},
        {u"$"_qs, -99, true, -1.5},
        {u"-"_qs, -99, true, -1.5},
        {u"1.234,5"_qs, -99, true, -1.5},
        {u"inf"_qs, -99, true, -1.5},
        {u""_qs, -99, true, -1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ini.WriteString(u"S"_qs, u"V"_qs, c.text);
        EXPECT_EQ(ini.ReadInteger(u"S"_qs, u"V"_qs, -99), c.integer);
        EXPECT_EQ(ini.ReadBool(u"S"_qs, u"V"_qs, true), c.boolean);
        EXPECT_DOUBLE_EQ(ini.ReadFloat(u"S"_qs, u"V"_qs, -1.5), c.number);
    }
    EXPECT_FALSE(ini.ReadBool(u"S"_qs, u"Missing"_qs, false));
    EXPECT_TRUE(ini.ReadBool(u"Missing"_qs, u"V"_qs, true));
}

TEST(IniFiles, StoredNumbersAndDatesIgnoreTheLocale)
{
    TMemIniFile ini{QString()};  // the tests run with pt_BR: "," decimals, dd/mm/yyyy dates
    const struct {
        double value;
        QString text;
    } floats[] = {
        {1.5, u"1.5"_qs},      {-0.1, u"-0.1"_qs},       {1e6, u"1000000"_qs},
        {0.0, u"0"_qs},        {1e20, u"1E20"_qs},       {1.25e-7, u"1.25E-7"_qs},
        {2.0 / 3.0, u"0.666666666666667"_qs},  // fifteen digits, as the platform writes them
    };
    for (const auto& c : floats) {
        SCOPED_TRACE(c.text.toStdString());
        ini.WriteFloat(u"F"_qs, u"V"_qs, c.value);
        EXPECT_EQ(ini.ReadString(u"F"_qs, u"V"_qs, {}), c.text);
        EXPECT_DOUBLE_EQ(ini.ReadFloat(u"F"_qs, u"V"_qs, 0), c.value);
    }

    const TDateTime moment = EncodeDate(2024, 12, 31) + EncodeTime(13, 45, 10, 0);
    ini.WriteDate(u"D"_qs, u"Date"_qs, moment);
    ini.WriteDateTime(u"D"_qs, u"DateTime"_qs, moment);
    ini.WriteTime(u"D"_qs, u"Time"_qs, moment);
    EXPECT_EQ(ini.ReadString(u"D"_qs, u"Date"_qs, {}), u"12/31/2024"_qs);
    EXPECT_EQ(ini.ReadString(u"D"_qs, u"DateTime"_qs, {}), u"12/31/2024 13:45:10"_qs);
    EXPECT_EQ(ini.ReadDate(u"D"_qs, u"Date"_qs, 0), EncodeDate(2024, 12, 31));
    EXPECT_DOUBLE_EQ(ini.ReadDateTime(u"D"_qs, u"DateTime"_qs, 0), moment);
    EXPECT_DOUBLE_EQ(ini.ReadTime(u"D"_qs, u"Time"_qs, 0), EncodeTime(13, 45, 10, 0));
    ini.WriteString(u"D"_qs, u"Bad"_qs, u"31/31/2024"_qs);
    EXPECT_EQ(ini.ReadDate(u"D"_qs, u"Bad"_qs, 7.0), 7.0);
    EXPECT_EQ(ini.ReadDateTime(u"D"_qs, u"Missing"_qs, 8.0), 8.0);
}

TEST(IniFiles, IniFileWritesEachChangeThrough)
{
    QTemporaryDir folder;
    const QString fileName = folder.path() + u"\\Kv.ini"_qs;  // Windows-style name
    TIniFile ini(fileName);
    ini.WriteInteger(u"Frame"_qs, u"Color"_qs, -16777201);
    EXPECT_EQ(TMemIniFile(fileName).ReadInteger(u"frame"_qs, u"color"_qs, 0), -16777201);
    ini.DeleteKey(u"Frame"_qs, u"Color"_qs);
    EXPECT_FALSE(TMemIniFile(fileName).ValueExists(u"Frame"_qs, u"Color"_qs));
    ini.WriteString(u"Other"_qs, u"A"_qs, u"b"_qs);
    ini.EraseSection(u"Other"_qs);
    EXPECT_EQ(ReadBytes(folder.filePath(u"Kv.ini"_qs)), QByteArray("[Frame]\n\n"));

    // Another writer of the file (an object here, a program alike) keeps its
    // values: each change is written over what the file holds by then.
    TIniFile other(fileName);
    other.WriteString(u"Frame"_qs, u"Width"_qs, u"2"_qs);
    ini.WriteString(u"Frame"_qs, u"Height"_qs, u"3"_qs);
    other.DeleteKey(u"Frame"_qs, u"Missing"_qs);
    EXPECT_EQ(ReadBytes(folder.filePath(u"Kv.ini"_qs)), QByteArray("[Frame]\nWidth=2\nHeight=3\n\n"));

    TIniFile lost(folder.filePath(u"missing/Kv.ini"_qs));
    EXPECT_THROW(lost.WriteBool(u"S"_qs, u"V"_qs, true), EIniFileException);
    TMemIniFile memory(folder.filePath(u"missing/Kv.ini"_qs));
    memory.WriteBool(u"S"_qs, u"V"_qs, true);  // kept in memory only
    EXPECT_THROW(memory.UpdateFile(), EFCreateError);
}

TEST(IniFiles, WritesThatWouldNotReadBackAreRefused)
{
    TMemIniFile ini{QString()};
    const struct {
        QString section, ident, value;
    } cases[] = {
        {u"S"_qs, u"V"_qs, u"two\nlines"_qs}, {u"S"_qs, u"V"_qs, u"cr\r"_qs},  {u"S\n"_qs, u"V"_qs, u"x"_qs},
        {u"S"_qs, u"A=B"_qs, u"x"_qs},        {u"S"_qs, u"  "_qs, u"x"_qs},    {u"S"_qs, u";V"_qs, u"x"_qs},
        {u"S"_qs, u"[V]"_qs, u"x"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.section + u'|' + c.ident + u'|' + c.value).toStdString());
        EXPECT_THROW(ini.WriteString(c.section, c.ident, c.value), EIniFileException);
    }
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_TRUE(sections.isEmpty());
}

TEST(IniFiles, EncodingsAreDetectedAndByteOrderMarkKept)
{
    QTemporaryDir folder;
    const struct {
        QByteArray bytes;
        QString value;
        QByteArray rewritten;
    } cases[] = {
        {"[S]\nV=Descri\xC3\xA7\xC3\xA3o\n", u"Descrição"_qs, "[S]\nV=Descrição\n"},
        {"\xEF\xBB\xBF[S]\nV=Descri\xC3\xA7\xC3\xA3o\n", u"Descrição"_qs, "\xEF\xBB\xBF[S]\nV=Descrição\n"},
        {"[S]\nV=Descri\xE7\xE3o \x80\n", u"Descrição €"_qs, "[S]\nV=Descrição €\n"},  // Windows-1252
        {"[S]\rV=cut\xC3", u"cut\u00C3"_qs, "[S]\nV=cutÃ\n"},
        // UTF-16 in either byte order comes back little-endian with its mark.
        {QByteArray("\xFF\xFE[\0S\0]\0\n\0V\0=\0\xE7\0\xAC\x20\n\0", 20), u"ç€"_qs,
         QByteArray("\xFF\xFE[\0S\0]\0\n\0V\0=\0\xE7\0\xAC\x20\n\0", 20)},
        {QByteArray("\xFE\xFF\0[\0S\0]\0\n\0V\0=\0\xE7\x20\xAC\0\n", 20), u"ç€"_qs,
         QByteArray("\xFF\xFE[\0S\0]\0\n\0V\0=\0\xE7\0\xAC\x20\n\0", 20)},
        // An odd trailing byte is a replacement character, never an over-read.
        {QByteArray("\xFF\xFE[\0S\0]\0\n\0V\0=\0x", 15), u"\uFFFD"_qs,
         QByteArray("\xFF\xFE[\0S\0]\0\n\0V\0=\0\xFD\xFF\n\0", 18)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const QString fileName = folder.filePath(u"enc.ini"_qs);
        WriteBytes(fileName, c.bytes);
        TMemIniFile ini(fileName);
        EXPECT_EQ(ini.ReadString(u"S"_qs, u"V"_qs, {}), c.value);
        ini.UpdateFile();
        EXPECT_EQ(ReadBytes(fileName), c.rewritten);
    }
}

TEST(IniFiles, CorruptOrBinaryFilesLoadWithoutHarm)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(u"corrupt.ini"_qs);
    const char structure[] = "=orphan\n[\n[]\n=x\n[Half\n]\n[S]\nk=\n=v\n\0\0[N]\0=1\n";
    QByteArray garbage(structure, sizeof structure - 1);
    QRandomGenerator random(1234);
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>(random.bounded(256));
    garbage += QByteArray(100000, '[');
    WriteBytes(fileName, garbage);

    TMemIniFile ini(fileName);
    EXPECT_EQ(ini.ReadString(u"S"_qs, u"k"_qs, u"?"_qs), QString());
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_TRUE(sections.contains(QString()));  // "[]"
    ini.WriteString(u"S"_qs, u"k"_qs, u"fixed"_qs);
    ini.UpdateFile();

    // What was written reads back the same and rewrites identically.
    TMemIniFile reread(fileName);
    EXPECT_EQ(reread.ReadString(u"S"_qs, u"k"_qs, {}), u"fixed"_qs);
    QStringList rereadSections;
    reread.ReadSections(rereadSections);
    EXPECT_EQ(rereadSections, sections);
    const QByteArray first = ReadBytes(fileName);
    reread.UpdateFile();
    EXPECT_EQ(ReadBytes(fileName), first);
}

TEST(IniFiles, ChosenEncodingIsWrittenWithItsMark)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(u"chosen.ini"_qs);
    const struct {
        TIniEncoding encoding;
        QByteArray bytes;
    } cases[] = {
        {ieDefault, "[S]\nV=ç\n"},
        {ieUtf8, "\xEF\xBB\xBF[S]\nV=ç\n"},
        {ieUtf16, QByteArray("\xFF\xFE[\0S\0]\0\n\0V\0=\0\xE7\0\n\0", 18)},
    };
    for (const auto& c : cases) {
        QFile::remove(fileName);
        TMemIniFile ini(fileName);
        ini.SetEncoding(c.encoding);
        ini.WriteString(u"S"_qs, u"V"_qs, u"ç"_qs);
        ini.UpdateFile();
        EXPECT_EQ(ReadBytes(fileName), c.bytes) << int(c.encoding);
        TMemIniFile reread(fileName);
        EXPECT_EQ(reread.ReadString(u"S"_qs, u"V"_qs, {}), u"ç"_qs);
        EXPECT_EQ(reread.GetEncoding(), c.encoding == ieUtf16 ? ieUtf16 : ieDefault);
    }
}

TEST(IniFiles, BinaryValuesAreHexadecimalPairs)
{
    QTemporaryDir folder;
    TMemIniFile ini(folder.filePath(u"binary.ini"_qs));
    TBytesStream out(QByteArray("\x00\x7F\xFF\x10", 4));
    ini.WriteBinaryStream(u"S"_qs, u"B"_qs, out);
    EXPECT_EQ(ini.ReadString(u"S"_qs, u"B"_qs, {}), u"007FFF10"_qs);
    TBytesStream in;
    EXPECT_EQ(ini.ReadBinaryStream(u"S"_qs, u"B"_qs, in), 4);
    EXPECT_EQ(in.GetBytes(), QByteArray("\x00\x7F\xFF\x10", 4));
    for (const QString& bad : {u"ABC"_qs, u"zz"_qs, u"çç"_qs, QString()}) {
        ini.WriteString(u"S"_qs, u"X"_qs, bad.isEmpty() ? u" "_qs : bad);
        TBytesStream none;
        EXPECT_EQ(ini.ReadBinaryStream(u"S"_qs, u"X"_qs, none), 0) << bad.toStdString();
        EXPECT_EQ(none.GetSize(), 0);
    }
}

// The writers' lock is an ordinary flock on the file's folder, which other
// programs (here util-linux's flock) see and wait for; a folder that cannot
// be opened raises, naming the file.
TEST(IniFiles, TheWritersLockHoldsTheFolderAgainstOtherPrograms)
{
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty())
        GTEST_SKIP() << "util-linux's flock is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fileName = folder.filePath(QStringLiteral("Folvane.ini"));
    const auto othersMayLock = [&] {
        return QProcess::execute(flock, {QStringLiteral("--nonblock"), folder.path(), QStringLiteral("true")}) == 0;
    };
    {
        const TIniFileLock lock(fileName);
        EXPECT_FALSE(othersMayLock());
    }
    EXPECT_TRUE(othersMayLock());
    WriteBytes(folder.filePath(QStringLiteral("file")), "not a folder");
    EXPECT_THROW(TIniFileLock(folder.filePath(QStringLiteral("file/Folvane.ini"))), EFCreateError);
}

namespace {

enum class TTrouble { Full, Held };

// The threads of this process.
int ThreadCount()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

struct TStoreCase {
    const char* Name;
    std::function<std::unique_ptr<TIniFile>(const QString&)> Open;
};

const TStoreCase StoreCases[] = {
    {"ini file", [](const QString& name) { return std::make_unique<TIniFile>(name); }},
    {"registry key", [](const QString& name) { return std::make_unique<TRegistryIniFile>(name); }},
};

}  // namespace

// Every store that writes each change at once, on a full disk and in a
// folder another program keeps locked (stopped while it wrote): the changes
// made meanwhile stay in memory and reach the file with the first write
// that can be made, none dropped. A full disk raises each time; a held lock
// is waited for, for a bounded time from the start of the write even while
// the folder keeps changing, said once, and raises nothing; no thread is
// left waiting for the lock.
TEST(IniFiles, ChangesMadeWhileTheFileCannotBeWrittenReachItWithTheNextWrite)
{
    for (const TStoreCase& store : StoreCases)
        for (const TTrouble trouble : {TTrouble::Full, TTrouble::Held}) {
            SCOPED_TRACE(std::string(store.Name) + (trouble == TTrouble::Full ? ", full disk" : ", held lock"));
            QTemporaryDir folder;
            const QString fileName = folder.filePath(QStringLiteral("Kv.ini"));
            const std::unique_ptr<TIniFile> ini = store.Open(fileName);
            ini->WriteInteger(u"S"_qs, u"A"_qs, 1);
            const int threads = ThreadCount();
            std::unique_ptr<TFileSizeLimit> full;
            std::unique_ptr<TStoppedLockHolder> holder;
            if (trouble == TTrouble::Full)
                full = std::make_unique<TFileSizeLimit>(0);
            else {
                holder = std::make_unique<TStoppedLockHolder>(folder.path());
                ASSERT_TRUE(holder->Holds());
            }
            // Another writer keeps making files in the folder all along.
            std::atomic<bool> writing{true};
            std::thread churn([&] {
                for (int i = 0; writing && i < 3000; ++i) {
                    QFile other(folder.filePath(QStringLiteral("other")));
                    if (i % 2 == 0 && other.open(QIODevice::WriteOnly))
                        other.close();
                    else
                        other.remove();
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
            const QString told = ErrorOutputOf([&] {
                const auto write = [&](const QString& ident, int value) {
                    if (trouble == TTrouble::Full)
                        EXPECT_THROW(ini->WriteInteger(u"S"_qs, ident, value), EIniFileNotWritten);
                    else
                        EXPECT_NO_THROW(ini->WriteInteger(u"S"_qs, ident, value));
                };
                write(u"B"_qs, 2);
                for (int value = 3; value < 8; ++value)
                    write(QStringLiteral("C%1").arg(value), value);
            });
            writing = false;
            churn.join();
            if (trouble == TTrouble::Held) {
                EXPECT_EQ(told.count(u"O arquivo de configurações"_qs), 1) << told.toStdString();
            }
            EXPECT_EQ(ini->ReadInteger(u"S"_qs, u"C7"_qs, 0), 7) << "kept in memory";
            EXPECT_FALSE(ReadBytes(fileName).contains("B=")) << "not in the file yet";
            full.reset();
            holder.reset();
            EXPECT_EQ(ThreadCount(), threads);
            ini->WriteInteger(u"S"_qs, u"D"_qs, 4);
            const std::unique_ptr<TIniFile> written = store.Open(fileName);
            QStringList values;
            for (const char* ident : {"A", "B", "C3", "C7", "D"})
                values << QString::number(written->ReadInteger(u"S"_qs, QString::fromLatin1(ident), 0));
            EXPECT_EQ(values.join(u' '), u"1 2 3 7 4"_qs);
        }
}

// A change the full disk refused is written when the object is freed, if
// it can be by then. If not, it outlives the object, is not said lost, and
// goes with the next write of the file by another object, for a settings
// store freed at once after use loses nothing.
TEST(IniFiles, AChangeNotYetWrittenIsTriedOnceMoreWhenTheFileIsFreed)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("Kv.ini"));
    {
        TIniFile ini(fileName);
        const TFileSizeLimit full(0);
        EXPECT_THROW(ini.WriteString(u"S"_qs, u"Kept"_qs, u"yes"_qs), EIniFileNotWritten);
    }
    EXPECT_EQ(TMemIniFile(fileName).ReadString(u"S"_qs, u"Kept"_qs, {}), u"yes"_qs);
    const QString told = ErrorOutputOf([&] {
        const TFileSizeLimit full(0);
        TIniFile ini(fileName);
        EXPECT_THROW(ini.WriteString(u"S"_qs, u"During"_qs, u"yes"_qs), EIniFileNotWritten);
        EXPECT_THROW(ini.DeleteKey(u"S"_qs, u"Kept"_qs), EIniFileNotWritten);
    });
    EXPECT_FALSE(told.contains(u"lost"_qs)) << told.toStdString();
    EXPECT_FALSE(ReadBytes(fileName).contains("During")) << "not in the file yet";
    TIniFile(folder.path() + u"/../"_qs + QFileInfo(folder.path()).fileName() + u"/Kv.ini"_qs)
        .WriteString(u"S"_qs, u"After"_qs, u"yes"_qs);
    const TMemIniFile written(fileName);
    QStringList values;
    written.ReadSectionValues(u"S"_qs, values);
    EXPECT_EQ(values, (QStringList{u"During=yes"_qs, u"After=yes"_qs}));
}

// What still waits when the program ends is tried once more; what cannot
// be written even then is said lost once, naming the file and how many
// changes it loses.
TEST(IniFiles, ChangesStillUnwrittenWhenTheProgramEndsAreTriedOnceMoreOrSaidLost)
{
    const char* ending = "VELMIRA_INI_CHANGES_AT_THE_END";
    if (qEnvironmentVariableIsSet(ending)) {
        const QStringList given = qEnvironmentVariable(ending).split(u'|');
        // A full disk that lasts past the program's end, or one that ends
        // before it.
        static std::optional<TFileSizeLimit> full;
        full.emplace(0);
        for (const char* ident : {"A", "B"}) {
            TIniFile ini(given[1]);
            EXPECT_THROW(ini.WriteString(u"S"_qs, QString::fromLatin1(ident), u"yes"_qs), EIniFileNotWritten);
        }
        if (given[0] == u"lifted"_qs)
            full.reset();
        return;
    }
    for (const bool lifted : {false, true}) {
        SCOPED_TRACE(lifted ? "the disk has room again" : "the disk stays full");
        QTemporaryDir folder;
        const QString fileName = folder.filePath(QStringLiteral("Kv.ini"));
        const std::unique_ptr<QProcess> program =
            StartTestAlone(u"IniFiles.ChangesStillUnwrittenWhenTheProgramEndsAreTriedOnceMoreOrSaidLost"_qs, ending,
                           (lifted ? u"lifted|"_qs : u"full|"_qs) + fileName);
        ASSERT_TRUE(program->waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(program->readAll());
        ASSERT_TRUE(program->exitCode() == 0 && output.contains(u"[  PASSED  ] 1 test"_qs)) << output.toStdString();
        QStringList values;
        TMemIniFile(fileName).ReadSectionValues(u"S"_qs, values);
        if (lifted) {
            EXPECT_FALSE(output.contains(u"lost"_qs)) << output.toStdString();
            EXPECT_EQ(values, (QStringList{u"A=yes"_qs, u"B=yes"_qs}));
        } else {
            EXPECT_EQ(output.count(u"se perdem ao fechar o programa"_qs), 1) << output.toStdString();
            EXPECT_TRUE(output.contains(u"2 alteração(ões)"_qs) && output.contains(fileName)) << output.toStdString();
            EXPECT_EQ(values, QStringList());
        }
    }
}

namespace {

// The stores of settings the program has, each as its users go about it:
// the report library's (the preview's place: read, changed, written over
// the file), the enhanced controls' INI file and the registry's stand-in
// (each change written at once). A write the file refuses raises nothing
// here: the change is kept.
struct TSettingsStoreCase {
    const char* Name;
    std::function<int32_t(const QString&)> Read;
    std::function<void(const QString&, int32_t)> Write;
};

template <class TStore> int32_t ReadPlace(const QString& fileName)
{
    return TStore(fileName).ReadInteger(u"Preview"_qs, u"Left"_qs, 0);
}

template <class TStore> void WritePlace(const QString& fileName, int32_t left)
{
    try {
        TStore(fileName).WriteInteger(u"Preview"_qs, u"Left"_qs, left);
    } catch (const EIniFileNotWritten&) {
    }
}

const TSettingsStoreCase SettingsStoreCases[] = {
    {"report library's store", ReadPlace<TMemIniFile>,
     [](const QString& fileName, int32_t left) {
         TMemIniFile ini(fileName);
         const TIniChange change = [left](TCustomIniFile& file) { file.WriteInteger(u"Preview"_qs, u"Left"_qs, left); };
         change(ini);
         try {
             ini.WriteChanges({change});
         } catch (const Exception&) {
         }
     }},
    {"ini file", ReadPlace<TIniFile>, WritePlace<TIniFile>},
    {"registry key", ReadPlace<TRegistryIniFile>, WritePlace<TRegistryIniFile>},
};

}  // namespace

// A change kept while the file could not be written (a full disk, a folder
// another program holds) is what every store of the file opened later
// reads, and a later save of what it read (the preview reopened and closed)
// writes the kept value, never the stale one over it.
TEST(IniFiles, AChangeKeptUnwrittenIsWhatEveryStoreOpenedLaterReads)
{
    for (const TSettingsStoreCase& store : SettingsStoreCases)
        for (const TTrouble trouble : {TTrouble::Full, TTrouble::Held}) {
            SCOPED_TRACE(std::string(store.Name) + (trouble == TTrouble::Full ? ", full disk" : ", held lock"));
            QTemporaryDir folder;
            const QString fileName = folder.filePath(QStringLiteral("Folvane.ini"));
            store.Write(fileName, 10);
            {
                std::optional<TFileSizeLimit> full;
                std::optional<TStoppedLockHolder> holder;
                if (trouble == TTrouble::Full)
                    full.emplace(0);
                else
                    ASSERT_TRUE(holder.emplace(folder.path()).Holds());
                ErrorOutputOf([&] { store.Write(fileName, 20); });
                EXPECT_FALSE(ReadBytes(fileName).contains("20")) << "the file cannot hold it yet";
                EXPECT_EQ(store.Read(fileName), 20);
            }
            QCoreApplication::processEvents();
            store.Write(fileName, store.Read(fileName));
            EXPECT_EQ(WriteKeptIniChanges().filter(fileName), QStringList());
            EXPECT_EQ(store.Read(fileName), 20);
            EXPECT_FALSE(ReadBytes(fileName).contains("10")) << ReadBytes(fileName).toStdString();
        }
}

namespace {

// Another program that takes the folder's writers' lock again and again,
// holding it most of the time, as a live program writing its settings in a
// loop; killed when the guard goes.
class TLiveLockTaker {
public:
    explicit TLiveLockTaker(const QString& folder)
    {
        const QString turn = folder + u"/turn"_qs;
        FProgram.start(u"sh"_qs, {u"-c"_qs, u"while :; do flock \"$1\" sh -c ': > \"$1\"; sleep 0.005' sh \"$2\"; done"_qs,
                                  u"sh"_qs, folder, turn});
        // Until it had its first turn.
        for (int i = 0; i < 6000 && !QFileInfo::exists(turn); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        FStarted = QFileInfo::exists(turn);
    }
    ~TLiveLockTaker()
    {
        FProgram.kill();
        FProgram.waitForFinished();
    }
    bool Started() const { return FStarted; }

private:
    QProcess FProgram;
    bool FStarted = false;
};

}  // namespace

// A folder whose lock a stopped program kept past a whole wait is waited
// for again in the next action (the event loop took over between them) and
// by the program's last write, while another live program takes the lock
// most of the time: every change reaches the file.
TEST(IniFiles, AHeldFolderIsWaitedForAgainByTheNextActionAndAtTheEnd)
{
    if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
        GTEST_SKIP() << "util-linux's flock is not installed";
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("Kv.ini"));
    const auto runOut = [&](const QString& ident) {
        const TStoppedLockHolder holder(folder.path());
        ASSERT_TRUE(holder.Holds());
        ErrorOutputOf([&] { TIniFile(fileName).WriteString(u"S"_qs, ident, u"yes"_qs); });
        ASSERT_FALSE(ReadBytes(fileName).contains(ident.toUtf8()));
    };
    runOut(u"First"_qs);
    const TLiveLockTaker other(folder.path());
    ASSERT_TRUE(other.Started());
    QCoreApplication::processEvents();
    TIniFile ini(fileName);
    for (int i = 0; i < 10; ++i) {
        const QString ident = QStringLiteral("Next%1").arg(i);
        ini.WriteString(u"S"_qs, ident, u"yes"_qs);
        EXPECT_TRUE(ReadBytes(fileName).contains(ident.toUtf8())) << "written by its own action";
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(ReadBytes(fileName).contains("First="));
    runOut(u"Last"_qs);
    EXPECT_EQ(WriteKeptIniChanges().filter(fileName), QStringList());
    EXPECT_TRUE(ReadBytes(fileName).contains("Last="));
}

// A change kept for the end whose folder has gone since (cleared while the
// program ran) is written at the end all the same: the folder is made
// again, as a store's own write makes it.
TEST(IniFiles, AKeptChangeMakesItsFolderAgainAtTheEnd)
{
    QTemporaryDir root;
    const QString folder = root.filePath(u"Folvane"_qs);
    const QString fileName = folder + u"/Folvane.ini"_qs;
    {
        QFile inTheWay(folder);
        ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    }
    ErrorOutputOf([&] {
        try {
            TIniFile(fileName).WriteString(u"S"_qs, u"Kept"_qs, u"yes"_qs);
        } catch (const Exception&) {
        }
    });
    ASSERT_TRUE(QFile::remove(folder));
    EXPECT_EQ(WriteKeptIniChanges().filter(fileName), QStringList());
    EXPECT_TRUE(ReadBytes(fileName).contains("Kept=yes"));
}

// Two live programs writing one file at once, each change an action of its
// own, each ending with the program's last write: none of either's changes
// is lost.
TEST(IniFiles, TwoLiveProgramsWritingOneFileLoseNoChange)
{
    constexpr int Writes = 300;
    const char* writing = "VELMIRA_INI_LIVE_WRITER";
    if (qEnvironmentVariableIsSet(writing)) {
        const QStringList given = qEnvironmentVariable(writing).split(u'|');
        for (int i = 0; i < Writes; ++i) {
            TIniFile(given[1]).WriteInteger(given[0], QStringLiteral("K%1").arg(i), i);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(WriteKeptIniChanges(), QStringList());
        return;
    }
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("Kv.ini"));
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const char* section : {"One", "Two"})
        programs.push_back(StartTestAlone(u"IniFiles.TwoLiveProgramsWritingOneFileLoseNoChange"_qs, writing,
                                          QString::fromLatin1(section) + u'|' + fileName));
    for (const std::unique_ptr<QProcess>& program : programs)
        EXPECT_TRUE(PassedAlone(*program));
    const TMemIniFile written(fileName);
    for (const char* section : {"One", "Two"})
        EXPECT_EQ(Section(written, QString::fromLatin1(section)).size(), Writes) << section;
}

// A file larger than any settings is refused by every store before it is
// read, naming it; no later write of the program goes over it.
TEST(IniFiles, AFileLargerThanAnySettingsIsRefusedAndNeverWrittenOver)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("Folvane.ini"));
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Preview]\nLeft=10\n");
        ASSERT_TRUE(file.resize((qint64(4) << 20) + 1));
    }
    const QByteArray before = ReadBytes(fileName);
    const struct {
        const char* Name;
        std::function<void()> Open;
    } opens[] = {
        {"report library's store", [&] { TMemIniFile ini(fileName); }},
        {"ini file", [&] { TIniFile ini(fileName); }},
        {"registry key", [&] { TRegistryIniFile ini(fileName); }},
    };
    for (const auto& open : opens) {
        SCOPED_TRACE(open.Name);
        try {
            open.Open();
            ADD_FAILURE() << "read";
        } catch (const EFOpenError& error) {
            EXPECT_TRUE(error.Message().contains(fileName) && error.Message().contains(u"4194305 bytes"_qs))
                << error.Message().toStdString();
        }
    }
    // The report library's store on its defaults, written as the preview
    // closes, and the program's end.
    TMemIniFile defaults(fileName, TMemIniFile::TStart::Empty);
    EXPECT_THROW(defaults.WriteChanges({[](TCustomIniFile& file) { file.WriteInteger(u"Preview"_qs, u"Left"_qs, 20); }}),
                 EFOpenError);
    QStringList lost;
    ErrorOutputOf([&] { lost = WriteKeptIniChanges(); });
    EXPECT_EQ(lost.filter(fileName).size(), 1);
    EXPECT_TRUE(ReadBytes(fileName) == before) << "written over";
    ASSERT_TRUE(QFile::resize(fileName, qint64(4) << 20));
    EXPECT_NO_THROW(TMemIniFile{fileName}) << "a file of the bound is read";
}

namespace {

// Every road a store writes its file by, each given a change to make.
struct TWriteRoad {
    const char* Name;
    // Answers the words of the failure, or nothing when written.
    std::function<QString(const QString& fileName, const TIniChange& change)> Write;
};

QString FailureOf(const std::function<void()>& write)
{
    try {
        write();
    } catch (const Exception& error) {
        return error.Message();
    }
    return {};
}

const TWriteRoad WriteRoads[] = {
    {"report library's store",
     [](const QString& fileName, const TIniChange& change) {
         return FailureOf([&] { TMemIniFile(fileName, TMemIniFile::TStart::Empty).WriteChanges({change}); });
     }},
    {"enhanced controls' store",
     [](const QString& fileName, const TIniChange& change) {
         return FailureOf([&] {
             TMemIniFile ini(fileName);
             change(ini);
             ini.UpdateFile();
         });
     }},
    {"ini file", [](const QString& fileName, const TIniChange& change) {
         return FailureOf([&] {
            TIniFile ini(fileName);
            change(ini);
        });
     }},
    {"registry key", [](const QString& fileName, const TIniChange& change) {
         return FailureOf([&] {
            TRegistryIniFile key(fileName);
            change(key);
        });
     }},
    {"the program's end",
     [](const QString& fileName, const TIniChange& change) {
         FailureOf([&] { TMemIniFile(fileName, TMemIniFile::TStart::Empty).WriteChanges({change}); });
         QStringList lost;
         ErrorOutputOf([&] { lost = WriteKeptIniChanges(); });
         return lost.join(u' ');
     }},
};

}  // namespace

// No store writes a file larger than its reader takes, which every later
// start would refuse: a file near the bound grown by a change, a
// Windows-1252 file of accents grown as UTF-8, a UTF-16 file. The write
// fails in words, the file keeps its bytes and still reads; a change that
// keeps it within the bound is written.
TEST(IniFiles, NoStoreWritesAFileItsReaderWouldRefuse)
{
    const qsizetype bound = qsizetype(4) << 20;
    const struct {
        const char* Name;
        QByteArray Stored;
        qsizetype Notes;
        bool Written;
    } files[] = {
        {"near the bound", "[S]\nText=" + QByteArray(bound - 64, 'v') + "\n", 100, false},
        {"near the bound, a small change", "[S]\nText=" + QByteArray(bound - 64, 'v') + "\n", 10, true},
        {"Windows-1252 accents", "[S]\nText=" + QByteArray(bound / 2 + 16, '\xE9') + "\n", 1, false},
        {"UTF-16", QByteArray("\xFF\xFE[\0S\0]\0\n\0", 10) + QByteArray(bound - 40, 'v'), 10, false},
    };
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("Folvane.ini"));
    for (const auto& file : files)
        for (const TWriteRoad& road : WriteRoads) {
            SCOPED_TRACE(std::string(file.Name) + ", " + road.Name);
            WriteBytes(fileName, file.Stored);
            const QString notes(file.Notes, u'n');
            const QString failure = road.Write(fileName, [notes](TCustomIniFile& ini) {
                ini.WriteString(u"S"_qs, u"Notes"_qs, notes);
            });
            if (file.Written) {
                EXPECT_EQ(failure, QString());
                EXPECT_TRUE(ReadBytes(fileName).contains(notes.toUtf8()));
                continue;
            }
            EXPECT_TRUE(failure.contains(fileName) && failure.contains(u"o arquivo fica como estava"_qs))
                << failure.toStdString();
            EXPECT_TRUE(ReadBytes(fileName) == file.Stored) << "written over";
            EXPECT_NO_THROW(TMemIniFile{fileName});
            ErrorOutputOf([] { WriteKeptIniChanges(); });
        }
}

// The preview opens a store of the settings file for its place, one for its
// theme and one for its colours, each freed at once: a file unchanged since
// the first is read once. Any change of the file, made any way, is what the
// next store reads.
TEST(IniFiles, AFileUnchangedSinceItWasReadIsNotReadAgain)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("Folvane.ini"));
    const QByteArray settings = "[Preview]\nLeft=10\nNotes=" + QByteArray(1 << 20, 'n') + "\n";
    WriteBytes(fileName, settings);
    // Written an hour ago, as a settings file is by the time a preview opens.
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    const auto bytesRead = [] {
        QFile io(QStringLiteral("/proc/self/io"));
        return io.open(QIODevice::ReadOnly) ? io.readAll().split('\n').value(0).mid(7).toLongLong() : -1;
    };
    const qint64 before = bytesRead();
    for (int store = 0; store < 3; ++store)
        EXPECT_EQ(TMemIniFile(fileName).ReadInteger(u"Preview"_qs, u"Left"_qs, 0), 10);
    EXPECT_LT(bytesRead() - before, 2 * settings.size()) << "read more than once";

    const auto replaced = [&](const QByteArray& bytes) {
        const QString other = folder.filePath(QStringLiteral("other"));
        WriteBytes(other, bytes);
        QFile::remove(fileName);
        QFile::rename(other, fileName);
    };
    const struct {
        const char* Name;
        std::function<void()> Change;
        int32_t Left;
    } changes[] = {
        {"another store's write",
         [&] { TIniFile(fileName).WriteInteger(u"Preview"_qs, u"Left"_qs, 20); }, 20},
        {"replaced by another program", [&] { replaced("[Preview]\nLeft=30\n"); }, 30},
        // Of the same size, at once and again: within the file system's step.
        {"written in place", [&] { WriteBytes(fileName, "[Preview]\nLeft=40\n"); }, 40},
        {"written in place again", [&] { WriteBytes(fileName, "[Preview]\nLeft=50\n"); }, 50},
        {"removed", [&] { QFile::remove(fileName); }, 0},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.Name);
        change.Change();
        for (int store = 0; store < 2; ++store)
            EXPECT_EQ(TMemIniFile(fileName).ReadInteger(u"Preview"_qs, u"Left"_qs, 0), change.Left);
    }
}

// A settings file of many short keys, at the size the reader takes: its
// lines take many times the file while a store holds them. Once the store
// that read it is freed, the program keeps no more of it than the file's
// own bytes, and the next store reads the same values from them.
TEST(IniFiles, WhatIsKeptOfAFileReadIsNoMoreThanTheFile)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("Folvane.ini"));
    QByteArray settings = "[Keys]\n";
    for (int key = 0; settings.size() < (4 << 20) - 16; ++key)
        settings += 'k' + QByteArray::number(key) + '=' + QByteArray::number(key % 10) + '\n';
    WriteBytes(fileName, settings);
    // Written an hour ago: a file settled, which the program keeps.
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    const int64_t before = HeldIniFileBytes();
    for (int store = 0; store < 2; ++store) {
        EXPECT_EQ(TMemIniFile(fileName).ReadString(u"Keys"_qs, u"k123457"_qs, {}), u"7"_qs);
        EXPECT_LE(HeldIniFileBytes() - before, settings.size());
    }
}

// A machine without the memory to spare for a settings file: opening a
// store of it, a store's write and the program's last write each fail in
// words naming the file, which keeps its bytes; nothing ends the program.
TEST(IniFiles, ASettingsFileThereIsNoMemoryForFailsInWords)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TAllocationsMayFail allocationsMayFail;
    const struct {
        const char* Name;
        QByteArray Stored;
        qsizetype Notes;
        QString Opened;
        QString Written;
    } cases[] = {
        {"a large file", "[S]\nText=" + QByteArray(3 << 20, 'v') + "\n", 8,
         u"Não há memória suficiente para lê-lo."_qs, u"Não há memória suficiente para lê-lo."_qs},
        {"a large value", "[S]\nLeft=10\n", 3 << 20, {}, u"Não há memória suficiente para gravá-lo."_qs},
    };
    for (const auto& c : cases) {
        const auto failed = [&c] {
            QTemporaryDir folder;
            const QString fileName = folder.filePath(QStringLiteral("Folvane.ini"));
            WriteBytes(fileName, c.Stored);
            const QString notes(c.Notes, u'n');
            const TIniChange change = [notes](TCustomIniFile& ini) { ini.WriteString(u"S"_qs, u"Notes"_qs, notes); };
            CapAddressSpaceGrowth(size_t(2) << 20);
            const QString opened = FailureOf([&] { TMemIniFile{fileName}; });
            const QString written = FailureOf([&] { TMemIniFile(fileName, TMemIniFile::TStart::Empty).WriteChanges({change}); });
            const QString lost = WriteKeptIniChanges().join(u' ');
            std::fprintf(stderr, "%s\n%s\n%s\n", qUtf8Printable(opened), qUtf8Printable(written), qUtf8Printable(lost));
            const bool named = (c.Opened.isEmpty() ? opened.isEmpty() : opened.contains(fileName) && opened.contains(c.Opened)) &&
                               written.contains(fileName) && written.contains(c.Written) &&
                               lost.contains(u"se perdem ao fechar o programa"_qs) && lost.contains(c.Written);
            // Read in steps: the whole would not fit.
            QCryptographicHash kept(QCryptographicHash::Sha1);
            QFile file(fileName);
            const bool keptBytes = file.open(QIODevice::ReadOnly) && kept.addData(&file) &&
                                   kept.result() == QCryptographicHash::hash(c.Stored, QCryptographicHash::Sha1);
            return named && keptBytes ? 0 : 1;
        };
        EXPECT_EXIT(std::_Exit(failed()), testing::ExitedWithCode(0), "") << c.Name;
    }
}

// A stored value holds ASCII digits only: the digits of other scripts, which
// a hand-edited or foreign file may hold, are refused rather than read as
// other bytes or numbers.
TEST(RegistryValues, AStoredTextDecodesOrIsRefused)
{
    const struct {
        const char* Name;
        QString Stored;
        TRegValue::TKind Kind;
        int32_t Number;
        QByteArray Bytes;
    } cases[] = {
        {"text", QStringLiteral("sz:Velmira"), TRegValue::String, 0, {}},
        {"integer", QStringLiteral("dword:-17"), TRegValue::Integer, -17, {}},
        {"bytes, both cases", QStringLiteral("hex:01aBfF"), TRegValue::Binary, 0, QByteArray("\x01\xAB\xFF", 3)},
        {"odd hex", QStringLiteral("hex:0"), TRegValue::Unknown, 0, {}},
        {"not a hex digit", QStringLiteral("hex:0G"), TRegValue::Unknown, 0, {}},
        {"Arabic-Indic hex digits", QStringLiteral("hex:\u0661\u0662"), TRegValue::Unknown, 0, {}},
        {"full-width hex digits", QStringLiteral("hex:\uFF10\uFF11"), TRegValue::Unknown, 0, {}},
        {"Arabic-Indic integer", QStringLiteral("dword:\u0661\u0662"), TRegValue::Unknown, 0, {}},
        {"no kind", QStringLiteral("12"), TRegValue::Unknown, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRegValue value = DecodeRegValue(c.Stored);
        EXPECT_EQ(value.Kind, c.Kind);
        EXPECT_EQ(value.Number, c.Number);
        EXPECT_EQ(value.Bytes, c.Bytes);
    }
}
