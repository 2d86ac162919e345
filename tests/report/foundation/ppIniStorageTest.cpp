// Writers of the settings file side by side: two storages of one program,
// several programs at once, and writes made in passing that the settings
// folder refuses.

#include "report/foundation/ppIniStorage.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Registry.h"
#include "tests/support/BrokenSettings.h"
#include "tests/support/EffectiveUser.h"
#include "tests/support/ErrorOutput.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RefusedLocks.h"
#include "tests/support/TestAlone.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The settings storage pointed at a file of the test's own.
class ppSettingsWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FPlace.isValid());
        TppIniStoragePlugIn::SetStorageName(FileName());
    }
    void TearDown() override { TppIniStoragePlugIn::SetStorageName(FStorageName); }

    QString FileName() const { return FPlace.filePath(QStringLiteral("Folvane/Folvane.ini")); }

    const QString FStorageName = TppIniStoragePlugIn::GetStorageName();
    QTemporaryDir FPlace;
};

// Two storages made before either writes, as two windows of one program
// closing in turn: the second write keeps what the first one wrote, and
// what it changed itself wins.
TEST_F(ppSettingsWriters, EachWriteKeepsWhatWasWrittenSinceItsStorageWasMade)
{
    {
        auto storage = TppIniStoragePlugIn::CreateInstance();
        storage->WriteInteger(QStringLiteral("PreviewForm"), QStringLiteral("Width"), 640);
        storage->WriteInteger(QStringLiteral("Old"), QStringLiteral("A"), 1);
        ppFreeIniStorage(std::move(storage));
    }
    auto first = TppIniStoragePlugIn::CreateInstance();
    auto second = TppIniStoragePlugIn::CreateInstance();
    first->WriteInteger(QStringLiteral("PreviewForm"), QStringLiteral("Width"), 800);
    first->WriteInteger(QStringLiteral("PreviewForm"), QStringLiteral("Height"), 600);
    second->EraseSection(QStringLiteral("Old"));
    second->WriteString(QStringLiteral("ThemeInfo"), QStringLiteral("ThemeName"), QStringLiteral("Office2007"));
    second->WriteInteger(QStringLiteral("PreviewForm"), QStringLiteral("Height"), 700);
    ppFreeIniStorage(std::move(first));
    ppFreeIniStorage(std::move(second));

    TMemIniFile file(FileName());
    EXPECT_EQ(file.ReadInteger(QStringLiteral("PreviewForm"), QStringLiteral("Width"), 0), 800);
    EXPECT_EQ(file.ReadInteger(QStringLiteral("PreviewForm"), QStringLiteral("Height"), 0), 700);
    EXPECT_EQ(file.ReadString(QStringLiteral("ThemeInfo"), QStringLiteral("ThemeName"), QString()),
              QStringLiteral("Office2007"));
    EXPECT_FALSE(file.SectionExists(QStringLiteral("Old")));
}

// Programs writing the settings at once lose none of each other's values:
// each writes its own section, value by value, one storage per value.
TEST_F(ppSettingsWriters, ProgramsWritingAtOnceLoseNoValue)
{
    constexpr int Programs = 4, Values = 30;
    const char* writer = "VELMIRA_SETTINGS_WRITER";
    if (qEnvironmentVariableIsSet(writer)) {
        const QStringList given = QString::fromLocal8Bit(qgetenv(writer)).split(u'|');
        TppIniStoragePlugIn::SetStorageName(given[0]);
        for (int value = 0; value < Values; ++value) {
            auto storage = TppIniStoragePlugIn::CreateInstance();
            storage->WriteInteger(QStringLiteral("Writer") + given[1], QStringLiteral("V%1").arg(value), value);
            ppFreeIniStorage(std::move(storage));
        }
        return;
    }
    std::vector<std::unique_ptr<QProcess>> programs;
    for (int program = 0; program < Programs; ++program)
        programs.push_back(StartTestAlone(QStringLiteral("ppSettingsWriters.ProgramsWritingAtOnceLoseNoValue"), writer,
                                          FileName() + QStringLiteral("|%1").arg(program)));
    for (const auto& program : programs)
        ASSERT_TRUE(PassedAlone(*program));
    TMemIniFile file(FileName());
    for (int program = 0; program < Programs; ++program)
        for (int value = 0; value < Values; ++value)
            EXPECT_EQ(file.ReadInteger(QStringLiteral("Writer%1").arg(program), QStringLiteral("V%1").arg(value), -1),
                      value)
                << "program " << program << ", value " << value;
}

// A write made in passing (the toolbar theme, a colour scheme) that the
// settings folder refuses raises nothing: the program goes on with what it
// holds, the file stays as it was with nothing left beside it, and the
// failure is told on the error output once for the file. A folder whose
// lock another program keeps (one stopped while it wrote) refuses each
// write after a short wait, not after that program ends.
TEST(ppSettingsInPassing, AWriteTheFolderRefusesIsToldOnceAndRaisesNothing)
{
    const QByteArray stored = "[ThemeInfo]\nThemeName=Office2003\n";
    for (const TSettingsTrouble trouble :
         {TSettingsTrouble::Unwritable, TSettingsTrouble::Full, TSettingsTrouble::Held}) {
        SCOPED_TRACE(SettingsTroubleName(trouble));
        const TBrokenSettings settings(trouble, stored);
        const QStringList names = settings.Names();
        QElapsedTimer writing;
        writing.start();
        const QString told = ErrorOutputOf([] {
            for (const char* theme : {"Office2007", "Whidbey"}) {
                auto storage = TppIniStoragePlugIn::CreateInstance();
                storage->WriteString(QStringLiteral("ThemeInfo"), QStringLiteral("ThemeName"),
                                     QString::fromLatin1(theme));
                EXPECT_NO_THROW(ppFreeIniStorageInPassing(std::move(storage)));
            }
        });
        EXPECT_LT(writing.elapsed(), 20000);
        EXPECT_EQ(told.count(QStringLiteral("não pôde ser gravado")), 1) << told.toStdString();
        EXPECT_TRUE(told.contains(settings.FileName())) << told.toStdString();
        EXPECT_EQ(settings.Stored(), stored);
        EXPECT_EQ(settings.Names(), names);
    }
}

// A settings folder on a file system that keeps no locks: the writes go on
// unlocked, so no setting is lost to the missing lock alone, and the
// program says once that another program writing at the same time may
// undo them.
TEST_F(ppSettingsWriters, AFolderThatKeepsNoLocksIsToldOnceAndWrittenUnlocked)
{
    const TRefusedLocks refused;
    const QString told = ErrorOutputOf([] {
        for (const int width : {640, 800}) {
            auto storage = TppIniStoragePlugIn::CreateInstance();
            storage->WriteInteger(QStringLiteral("PreviewForm"), QStringLiteral("Width"), width);
            EXPECT_NO_THROW(ppFreeIniStorageInPassing(std::move(storage)));
        }
    });
    EXPECT_EQ(told.count(QStringLiteral("não aceita travas")), 1) << told.toStdString();
    EXPECT_TRUE(told.contains(FileName())) << told.toStdString();
    EXPECT_EQ(TMemIniFile(FileName()).ReadInteger(QStringLiteral("PreviewForm"), QStringLiteral("Width"), 0), 800);
    EXPECT_EQ(QDir(FPlace.filePath(QStringLiteral("Folvane"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Folvane.ini")});
}

// A settings file the user may not read: the program goes on with its
// defaults, says so once, and no write replaces the file it could not read.
TEST_F(ppSettingsWriters, AFileThatCannotBeReadGivesTheDefaultsAndIsNeverReplaced)
{
    const QByteArray stored = "[ThemeInfo]\nThemeName=Office2007\n";
    const QString folder = FPlace.filePath(QStringLiteral("Folvane"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& place : {FPlace.path(), folder})
        ASSERT_EQ(chmod(QFile::encodeName(place).constData(), 0777), 0);
    {
        QFile file(FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    ASSERT_EQ(chmod(QFile::encodeName(FileName()).constData(), 0), 0);
    const QString told = ErrorOutputOf([] {
        std::unique_ptr<TEffectiveUser> other;
        if (geteuid() == 0) {
            other = std::make_unique<TEffectiveUser>(Nobody, Nobody);
            ASSERT_TRUE(other->Holds());
        }
        for (int time = 0; time < 2; ++time) {
            std::unique_ptr<TppIniStorage> storage;
            ASSERT_NO_THROW(storage = TppIniStoragePlugIn::CreateInstance());
            EXPECT_EQ(storage->ReadString(QStringLiteral("ThemeInfo"), QStringLiteral("ThemeName"),
                                          QStringLiteral("Office2003")),
                      QStringLiteral("Office2003"));
            storage->WriteString(QStringLiteral("ThemeInfo"), QStringLiteral("ThemeName"), QStringLiteral("Whidbey"));
            EXPECT_NO_THROW(ppFreeIniStorageInPassing(std::move(storage)));
        }
    });
    EXPECT_EQ(told.count(QStringLiteral("não pôde ser lido")), 1) << told.toStdString();
    EXPECT_TRUE(told.contains(FileName())) << told.toStdString();
    QFile file(FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), stored);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Folvane.ini")});
}

QByteArray FileBytes(const QString& aFileName)
{
    QFile file(aFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The registry storage under a configuration folder of the test's own, as
// a program that chose it by its plug-in's name.
class ppRegistryStorage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FHome.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FHome.path()));
        TppIniStoragePlugIn::SetClass(TppIniStoragePlugIns::GetClassForName(QStringLiteral("Registry")));
        TppIniStoragePlugIn::SetStorageName(QStringLiteral("Software\\Folvane"));
    }
    void TearDown() override
    {
        TppIniStoragePlugIn::SetClass(FStorageClass);
        TppIniStoragePlugIn::SetStorageName(FStorageName);
        FConfig.isEmpty() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", FConfig);
    }

    QString KeyFile() const
    {
        return FHome.filePath(QStringLiteral("velmira-registry/hkeyCurrentUser/Software/Folvane.ini"));
    }

    const QByteArray FConfig = qgetenv("XDG_CONFIG_HOME");
    const TppIniStorageClass FStorageClass = TppIniStoragePlugIn::GetStorageClass();
    const QString FStorageName = TppIniStoragePlugIn::GetStorageName();
    QTemporaryDir FHome;
};

// Every write reaches the key at once, each value with its kind, and a
// later storage reads them back; sections are subkeys, and an erased one is
// gone with the subkeys below it.
TEST_F(ppRegistryStorage, EveryWriteReachesTheKeyAtOnceWithItsKind)
{
    const QString form = QStringLiteral("PreviewForm");
    {
        auto storage = TppIniStoragePlugIn::CreateInstance();
        storage->WriteInteger(form, QStringLiteral("Width"), 800);
        EXPECT_EQ(TMemIniFile(KeyFile()).ReadString(form, QStringLiteral("Width"), QString()),
                  QStringLiteral("dword:800"));
        storage->WriteString(QStringLiteral("ThemeInfo"), QStringLiteral("ThemeName"), QStringLiteral("Office2007"));
        storage->WriteBool(form, QStringLiteral("Shown"), true);
        storage->WriteFloat(form, QStringLiteral("Zoom"), 1.25);
        storage->WriteDateTime(form, QStringLiteral("When"), TDateTime(46000.5));
        storage->WriteInteger(QStringLiteral("Old\\Sub"), QStringLiteral("A"), 1);
        storage->WriteInteger(QStringLiteral("Old"), QStringLiteral("A"), 1);
        storage->WriteInteger(QStringLiteral("Older"), QStringLiteral("A"), 2);
        ppFreeIniStorage(std::move(storage));
    }
    auto storage = TppIniStoragePlugIn::CreateInstance();
    storage->EraseSection(QStringLiteral("old"));
    EXPECT_EQ(storage->ReadInteger(form, QStringLiteral("width"), 0), 800);
    EXPECT_EQ(storage->ReadString(QStringLiteral("ThemeInfo"), QStringLiteral("ThemeName"), QString()),
              QStringLiteral("Office2007"));
    EXPECT_TRUE(storage->ReadBool(form, QStringLiteral("Shown"), false));
    EXPECT_EQ(storage->ReadFloat(form, QStringLiteral("Zoom"), 0), 1.25);
    EXPECT_EQ(static_cast<double>(storage->ReadDateTime(form, QStringLiteral("When"), TDateTime(0))), 46000.5);
    EXPECT_EQ(storage->ReadInteger(form, QStringLiteral("Zoom"), -1), -1) << "bytes are no integer";
    const TMemIniFile key(KeyFile());
    EXPECT_EQ(key.ReadString(form, QStringLiteral("Shown"), QString()), QStringLiteral("dword:1"));
    EXPECT_EQ(key.ReadString(form, QStringLiteral("Zoom"), QString()), QStringLiteral("hex:000000000000f43f"));
    QStringList sections;
    key.ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{form, QStringLiteral("ThemeInfo"), QStringLiteral("Older")}));
}

// Every settings store, on a full disk and in a folder another program
// keeps locked (stopped while it wrote): the program goes on and is told
// once, the stored settings stay whole, nothing is left beside them, and
// the first write after the trouble keeps every value stored before it and
// lands every value written during it, though each storage that was given
// one was freed at once.
TEST(ppSettingsStores, AFullDiskOrAHeldLockLosesNothingStoredAndALaterWriteLands)
{
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    const TppIniStorageClass storageClass = TppIniStoragePlugIn::GetStorageClass();
    const QString storageName = TppIniStoragePlugIn::GetStorageName();
    for (const char* plugIn : {"IniFile", "Registry"})
        for (const TSettingsTrouble trouble : {TSettingsTrouble::Full, TSettingsTrouble::Held}) {
            SCOPED_TRACE(std::string(plugIn) + ", " + SettingsTroubleName(trouble));
            QTemporaryDir home;
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
            const bool registry = QByteArray(plugIn) == "Registry";
            const QString fileName = registry
                                         ? RegistryKeyFileName(QStringLiteral("hkeyCurrentUser"),
                                                               QStringLiteral("Folvane"))
                                         : home.filePath(QStringLiteral("Folvane/Folvane.ini"));
            TppIniStoragePlugIn::SetClass(TppIniStoragePlugIns::GetClassForName(QString::fromLatin1(plugIn)));
            TppIniStoragePlugIn::SetStorageName(registry ? QStringLiteral("Folvane") : fileName);
            const auto write = [](const char* ident, int value) {
                auto storage = TppIniStoragePlugIn::CreateInstance();
                storage->WriteInteger(QStringLiteral("S"), QString::fromLatin1(ident), value);
                EXPECT_NO_THROW(ppFreeIniStorageInPassing(std::move(storage)));
            };
            write("A", 1);
            const QByteArray stored = FileBytes(fileName);
            const QStringList names = QDir(ExtractFileDir(fileName)).entryList(QDir::Files | QDir::Hidden);
            {
                std::unique_ptr<TFileSizeLimit> full;
                std::unique_ptr<TStoppedLockHolder> holder;
                if (trouble == TSettingsTrouble::Full)
                    full = std::make_unique<TFileSizeLimit>(0);
                else
                    holder = std::make_unique<TStoppedLockHolder>(ExtractFileDir(fileName));
                const QString told = ErrorOutputOf([&] {
                    for (int value = 2; value < 5; ++value)
                        write("B", value);
                });
                EXPECT_GE(told.count(fileName), 1) << told.toStdString();
                for (const QString& line : told.split(u'\n', Qt::SkipEmptyParts))
                    EXPECT_EQ(told.count(line), 1) << "said more than once: " << line.toStdString();
            }
            EXPECT_EQ(FileBytes(fileName), stored);
            EXPECT_EQ(QDir(ExtractFileDir(fileName)).entryList(QDir::Files | QDir::Hidden), names);
            write("C", 3);
            const TMemIniFile file(fileName);
            EXPECT_EQ(file.ReadString(QStringLiteral("S"), QStringLiteral("A"), QString()),
                      registry ? QStringLiteral("dword:1") : QStringLiteral("1"));
            EXPECT_EQ(file.ReadString(QStringLiteral("S"), QStringLiteral("B"), QString()),
                      registry ? QStringLiteral("dword:4") : QStringLiteral("4"));
            EXPECT_EQ(file.ReadString(QStringLiteral("S"), QStringLiteral("C"), QString()),
                      registry ? QStringLiteral("dword:3") : QStringLiteral("3"));
        }
    TppIniStoragePlugIn::SetClass(storageClass);
    TppIniStoragePlugIn::SetStorageName(storageName);
    config.isEmpty() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", config);
}

} // namespace
