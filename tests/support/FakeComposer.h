#pragma once
// A stand-in for the desktop's mail composer tool (xdg-email), first on PATH
// while it lives: it records each hand-off's arguments and copies every
// attached file as it finds it, then exits with the code asked for. The
// user's cache folder (where the outbox lives) moves into the test's folder.

#include <QByteArray>
#include <QString>
#include <QStringList>

class TFakeComposer {
public:
    explicit TFakeComposer(const QString& aFolder);
    ~TFakeComposer();
    TFakeComposer(const TFakeComposer&) = delete;
    TFakeComposer& operator=(const TFakeComposer&) = delete;

    void SetExitCode(int aCode);
    // Leaves no composer on PATH.
    void Remove();
    int Calls() const;
    // The last hand-off's arguments.
    QStringList Arguments() const;
    // The copy of an attached file the composer found, by its name.
    QString Received(const QString& aName) const;
    QString Outbox() const;

private:
    QString FFolder;
    QByteArray FPath;
    QByteArray FCache;
};
