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

#include <unistd.h>

inline QString ErrorOutputOf(const std::function<void()>& aAction)
{
    int ends[2];
    if (pipe(ends) != 0)
        return QStringLiteral("no pipe");
    // Read while the action runs: a pipe holds 64 KiB, and an action writing
    // more would wait for a reader that came only after it.
    QByteArray bytes;
    std::thread reader([&bytes, from = ends[0]] {
        char chunk[16384];
        for (;;) {
            const ssize_t got = read(from, chunk, sizeof chunk);
            if (got > 0)
                bytes.append(chunk, got);
            else if (got == 0 || errno != EINTR)
                return;
        }
    });
    std::fflush(stderr);
    const int errors = dup(STDERR_FILENO);
    dup2(ends[1], STDERR_FILENO);
    close(ends[1]);
    // The error output comes back, which ends the reader's pipe, on every
    // way out of the action.
    const auto restore = [&] {
        std::fflush(stderr);
        dup2(errors, STDERR_FILENO);
        close(errors);
        reader.join();
        close(ends[0]);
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
