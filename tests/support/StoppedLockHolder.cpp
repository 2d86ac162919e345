#include "tests/support/StoppedLockHolder.h"

#include <QFile>

#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

TStoppedLockHolder::TStoppedLockHolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    FChild = ::fork();
    if (FChild == 0) {
        // A group of its own, whose parent stays in another group of the
        // session: a stopped child of an orphaned group (a test program
        // started detached from its shell) is hung up and continued by the
        // kernel, and would let go of the lock.
        ::setpgid(0, 0);
        // Only calls a forked child of a threaded program may make; the
        // system call itself, past any flock a test put in its place.
        const int handle = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        const char taken = handle >= 0 && ::syscall(SYS_flock, handle, LOCK_EX) == 0 ? 1 : 0;
        if (::write(ends[1], &taken, 1) == 1)
            ::raise(SIGSTOP);
        ::_exit(0);
    }
    ::close(ends[1]);
    char taken = 0;
    const bool told = FChild > 0 && ::read(ends[0], &taken, 1) == 1;
    ::close(ends[0]);
    int status = 0;
    FHolds = told && taken == 1 && ::waitpid(FChild, &status, WUNTRACED) == FChild && WIFSTOPPED(status);
    if (FChild > 0)
        FWatchdog = std::thread([this] {
            std::unique_lock lock(FMutex);
            if (!FEnded.wait_for(lock, std::chrono::minutes(1), [this] { return FEnding; }))
                ::kill(FChild, SIGKILL);
        });
}

TStoppedLockHolder::~TStoppedLockHolder()
{
    if (FChild <= 0)
        return;
    {
        const std::lock_guard lock(FMutex);
        FEnding = true;
    }
    FEnded.notify_all();
    FWatchdog.join();
    ::kill(FChild, SIGKILL);
    ::waitpid(FChild, nullptr, 0);
}
