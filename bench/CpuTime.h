#pragma once
// The CPU time of every thread of the process, in milliseconds: on a loaded
// machine it grows only while the process runs, where the wall clock also
// counts the waits for a core.

#include <ctime>

inline double ProcessCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}
