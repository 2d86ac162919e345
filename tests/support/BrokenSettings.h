#pragma once
// The report library's settings file where it cannot be written, for a block
// of a test: "unwritable" stands a file where its folder belongs; "full"
// keeps the file with what it held and lets no file of this process grow
// (a file-size limit of 0 bytes, as a full disk refuses a write); "held"
// keeps it too, its folder's lock held by another program that was stopped
// while it wrote. The
// settings storage is pointed there while the guard lives and back after.
// Header only: the test programs that use it link the report library; the
// support library does not.

#include "report/foundation/ppIniStorage.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/StoppedLockHolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

enum class TSettingsTrouble { Unwritable, Full, Held };

inline const char* SettingsTroubleName(TSettingsTrouble aTrouble)
{
    return aTrouble == TSettingsTrouble::Full ? "full" : aTrouble == TSettingsTrouble::Held ? "held" : "unwritable";
}

class TBrokenSettings {
public:
    explicit TBrokenSettings(TSettingsTrouble aTrouble, const QByteArray& aStored = QByteArray())
        : FStorageName(TppIniStoragePlugIn::GetStorageName())
    {
        const QString folder = FPlace.filePath(QStringLiteral("Folvane"));
        const bool kept = aTrouble != TSettingsTrouble::Unwritable;
        QFile file(kept ? FileName() : folder);
        if (kept)
            QDir().mkpath(folder);
        if (file.open(QIODevice::WriteOnly))
            file.write(aStored);
        file.close();
        TppIniStoragePlugIn::SetStorageName(FileName());
        if (aTrouble == TSettingsTrouble::Full)
            FLimit = std::make_unique<TFileSizeLimit>(0);
        if (aTrouble == TSettingsTrouble::Held)
            FHolder = std::make_unique<TStoppedLockHolder>(folder);
    }
    ~TBrokenSettings() { TppIniStoragePlugIn::SetStorageName(FStorageName); }
    TBrokenSettings(const TBrokenSettings&) = delete;
    TBrokenSettings& operator=(const TBrokenSettings&) = delete;

    QString FileName() const { return FPlace.filePath(QStringLiteral("Folvane/Folvane.ini")); }
    // What the settings place holds: the file's bytes, or the bytes of the
    // file that stands for its folder.
    QByteArray Stored() const
    {
        QFile file(QFile::exists(FileName()) ? FileName() : FPlace.filePath(QStringLiteral("Folvane")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The names in the settings folder (none when it is a file).
    QStringList Names() const
    {
        return QDir(FPlace.filePath(QStringLiteral("Folvane"))).entryList(QDir::Files | QDir::Hidden);
    }

private:
    const QString FStorageName;
    QTemporaryDir FPlace;
    std::unique_ptr<TFileSizeLimit> FLimit;
    std::unique_ptr<TStoppedLockHolder> FHolder;
};
