/*
 * Puts a shell script called xdg-email first in PATH, so that a lookup there finds it, and the
 * script records its calls in files under one folder. The query methods read those files back, and
 * SetExitCode writes the one the script takes its exit status from. PATH and XDG_CACHE_HOME stay
 * changed for the whole process until the destructor restores them.
 */
#include "tests/support/FakeComposer.h"

#include <QDir>
#include <QFile>

namespace {

// qgetenv gives a null array for an unset variable, which is therefore unset again, not left
// empty.
void Restore(const char* aName, const QByteArray& aValue)
{
    if (aValue.isNull())
        qunsetenv(aName);
    else
        qputenv(aName, aValue);
}

QByteArray ReadFile(const QString& aName)
{
    QFile file(aName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TFakeComposer::TFakeComposer(const QString& aFolder)
    : FFolder(aFolder), FPath(qgetenv("PATH")), FCache(qgetenv("XDG_CACHE_HOME"))
{
    // Leftover records would otherwise count as new calls.
    QDir(FFolder).removeRecursively();
    QDir().mkpath(FFolder + QStringLiteral("/bin"));
    QDir().mkpath(FFolder + QStringLiteral("/received"));
    QFile script(FFolder + QStringLiteral("/bin/xdg-email"));
    script.open(QIODevice::WriteOnly);
    // Each run adds a line to calls but overwrites args, so args describes the last call alone.
    // Without an exit file the status is 0.
    script.write(QStringLiteral("#!/bin/sh\n"
                                "d='%1'\n"
                                "echo x >> \"$d/calls\"\n"
                                "printf '%s\\0' \"$@\" > \"$d/args\"\n"
                                "prev=\n"
                                "for a in \"$@\"; do\n"
                                "  [ \"$prev\" = --attach ] && cp \"$a\" \"$d/received/\"\n"
                                "  prev=$a\n"
                                "done\n"
                                "exit $(cat \"$d/exit\" 2>/dev/null || echo 0)\n")
                     .arg(FFolder)
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("PATH", (FFolder + QStringLiteral("/bin:")).toUtf8() + FPath);
    qputenv("XDG_CACHE_HOME", (FFolder + QStringLiteral("/cache")).toUtf8());
}

TFakeComposer::~TFakeComposer()
{
    Restore("PATH", FPath);
    Restore("XDG_CACHE_HOME", FCache);
}

void TFakeComposer::SetExitCode(int aCode)
{
    QFile file(FFolder + QStringLiteral("/exit"));
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::number(aCode));
}

void TFakeComposer::Remove()
{
    QFile::remove(FFolder + QStringLiteral("/bin/xdg-email"));
    // With the old PATH dropped, an installed xdg-email is not found either.
    qputenv("PATH", (FFolder + QStringLiteral("/bin")).toUtf8());
}

int TFakeComposer::Calls() const
{
    return static_cast<int>(ReadFile(FFolder + QStringLiteral("/calls")).count('\n'));
}

QStringList TFakeComposer::Arguments() const
{
    QByteArray data = ReadFile(FFolder + QStringLiteral("/args"));
    if (data.isEmpty())
        return {};
    // A NUL ends every argument, so the last one goes before the split: "a\0b\0" would otherwise
    // give a third, empty argument.
    data.chop(1);
    QStringList arguments;
    for (const QByteArray& argument : data.split('\0'))
        arguments << QString::fromUtf8(argument);
    return arguments;
}

QString TFakeComposer::Received(const QString& aName) const { return FFolder + QStringLiteral("/received/") + aName; }

QString TFakeComposer::Outbox() const { return FFolder + QStringLiteral("/cache/velmira/outbox"); }
