#pragma once
// What the error output receives while an action runs. Through a pipe: a
// full disk refuses the file gtest would capture in. Header only, as the
// tests that use it link nothing else of it.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <unistd.h>

inline QString ErrorOutputOf(const std::function<void()>& aAction)
{
    int ends[2];
    if (pipe(ends) != 0)
        return QStringLiteral("no pipe");
    std::fflush(stderr);
    const int errors = dup(STDERR_FILENO);
    dup2(ends[1], STDERR_FILENO);
    aAction();
    std::fflush(stderr);
    dup2(errors, STDERR_FILENO);
    close(errors);
    close(ends[1]);
    QByteArray bytes(65536, '\0');
    const ssize_t got = read(ends[0], bytes.data(), bytes.size());
    close(ends[0]);
    return QString::fromUtf8(bytes.left(std::max<ssize_t>(got, 0)));
}
