#pragma once
// A real full disk for the writes of one block of a test: while the guard
// lives, no file of this process may grow past `bytes`, and a write that
// would is refused with EFBIG (SIGXFSZ, which would end the process, is
// ignored meanwhile). The limit is the process's own, so other tests
// running beside it are untouched; no privileges are needed.

#include <csignal>
#include <sys/resource.h>

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    struct rlimit FOld {};
    struct sigaction FOldAction {};
};
