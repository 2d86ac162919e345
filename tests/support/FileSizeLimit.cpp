/*
 * Lowers the process's soft file size limit and on the way out restores it before the signal
 * action, so the limit never meets a restored SIGXFSZ.
 */
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

TFileSizeLimit::TFileSizeLimit(rlim_t bytes)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    EXPECT_EQ(sigaction(SIGXFSZ, &ignore, &FOldAction), 0);
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &FOld), 0);
    struct rlimit limit = FOld;
    // The hard limit stays, as an unprivileged process could not raise it again.
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

TFileSizeLimit::~TFileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &FOld);
    sigaction(SIGXFSZ, &FOldAction, nullptr);
}
