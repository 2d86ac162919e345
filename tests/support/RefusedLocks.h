#pragma once
// A file system that keeps no locks, as some network shares answer: while
// the guard lives every flock of this process fails with ENOLCK. A test
// program that uses the guard takes the support library's flock in place
// of the C library's (the program's own code calls it; shared libraries
// keep theirs).

class TRefusedLocks {
public:
    TRefusedLocks();
    ~TRefusedLocks();
    TRefusedLocks(const TRefusedLocks&) = delete;
    TRefusedLocks& operator=(const TRefusedLocks&) = delete;
};
