#pragma once
// What the error output receives while an action runs. Through a pipe: a
// full disk refuses the file gtest would capture in. Header only, as the
// tests that use it link nothing else of it.

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

inline QString ErrorOutputOf(const std::function<void()>& aAction)
{
    // Close-on-exec, and a stop pipe beside the output's: a child process
    // the action started inherits the error output itself and may outlive
    // the action, so the reader never waits for the end of the pipe after
    // the action is over, only drains what has come.
    int ends[2];
    int stop[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return QStringLiteral("no pipe");
    if (pipe2(stop, O_CLOEXEC) != 0) {
        close(ends[0]);
        close(ends[1]);
        return QStringLiteral("no pipe");
    }
    // Read while the action runs: a pipe holds 64 KiB, and an action writing
    // more would wait for a reader that came only after it.
    QByteArray bytes;
    std::thread reader([&bytes, from = ends[0], stopped = stop[0]] {
        char chunk[16384];
        bool stopping = false;
        for (;;) {
            pollfd wanted[2] = {{from, POLLIN, 0}, {stopped, POLLIN, 0}};
            if (poll(wanted, stopping ? 1 : 2, stopping ? 0 : -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (wanted[0].revents != 0) {
                const ssize_t got = read(from, chunk, sizeof chunk);
                if (got > 0) {
                    bytes.append(chunk, got);
                    continue;
                }
                if (got == 0 || errno != EINTR)
                    return;
                continue;
            }
            if (stopping)
                return;
            stopping = (wanted[1].revents != 0);
        }
    });
    std::fflush(stderr);
    const int errors = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    dup2(ends[1], STDERR_FILENO);
    close(ends[1]);
    // The error output comes back and the reader is told to stop on every
    // way out of the action.
    const auto restore = [&] {
        std::fflush(stderr);
        dup2(errors, STDERR_FILENO);
        close(errors);
        close(stop[1]);
        reader.join();
        close(ends[0]);
        close(stop[0]);
    };
    try {
        aAction();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return QString::fromUtf8(bytes);
}
