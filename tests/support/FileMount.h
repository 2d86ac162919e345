#pragma once
// A file put over another name by a bind mount while the guard lives: the
// system then refuses to rename anything over that name or the file away
// from it, though a plain write may write it. Only root may mount; for
// anyone else the guard does not hold and the test skips.
// Header only, as the tests that use it link nothing else of it.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <unistd.h>

class TFileMount {
public:
    TFileMount(const QString& source, const QString& target) : FTarget(QFile::encodeName(target))
    {
        FHolds = ::geteuid() == 0 &&
                 ::mount(QFile::encodeName(source).constData(), FTarget.constData(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~TFileMount()
    {
        if (FHolds)
            ::umount2(FTarget.constData(), MNT_DETACH);
    }
    TFileMount(const TFileMount&) = delete;
    TFileMount& operator=(const TFileMount&) = delete;
    bool Holds() const { return FHolds; }

private:
    QByteArray FTarget;
    bool FHolds = false;
};
