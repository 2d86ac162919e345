#pragma once
// Another program that took the flock of a file or folder and was stopped
// (SIGSTOP) before it let go: a child process of the test's, killed when
// the guard ends. So that a writer that would wait for it without end
// fails its test instead of hanging it, the holder is also killed, and the
// lock let go, once the guard has lived a minute.

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/types.h>

class TStoppedLockHolder {
public:
    explicit TStoppedLockHolder(const QString& path);
    ~TStoppedLockHolder();
    TStoppedLockHolder(const TStoppedLockHolder&) = delete;
    TStoppedLockHolder& operator=(const TStoppedLockHolder&) = delete;

    // Whether the child holds the lock and is stopped.
    bool Holds() const { return FHolds; }

private:
    pid_t FChild = -1;
    bool FHolds = false;
    std::mutex FMutex;
    std::condition_variable FEnded;
    bool FEnding = false;
    std::thread FWatchdog;
};
