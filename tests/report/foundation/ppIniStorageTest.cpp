// Writers of the settings file side by side: two storages of one program,
// several programs at once, and writes made in passing that the settings
// folder refuses.

#include "report/foundation/ppIniStorage.h"

#include "platform/rtl/IniFiles.h"
#include "tests/support/BrokenSettings.h"
#include "tests/support/EffectiveUser.h"
#include "tests/support/ErrorOutput.h"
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
        EXPECT_EQ(told.count(QStringLiteral("ppFreeIniStorageInPassing:")), 1) << told.toStdString();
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
    EXPECT_EQ(told.count(QStringLiteral("keeps no locks")), 1) << told.toStdString();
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
    EXPECT_EQ(told.count(QStringLiteral("cannot be read")), 1) << told.toStdString();
    EXPECT_TRUE(told.contains(FileName())) << told.toStdString();
    QFile file(FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), stored);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Folvane.ini")});
}

} // namespace
