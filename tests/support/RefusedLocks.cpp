/*
 * Defines flock for the program itself: while the flag is set its calls fail, otherwise they go on
 * to the next definition, found through RTLD_NEXT.
 */
#include "tests/support/RefusedLocks.h"

#include <atomic>
#include <cerrno>

#include <dlfcn.h>
#include <sys/file.h>

namespace {

std::atomic<bool> Refused{false};

}  // namespace

TRefusedLocks::TRefusedLocks() { Refused = true; }

TRefusedLocks::~TRefusedLocks() { Refused = false; }

extern "C" int flock(int handle, int operation) noexcept
{
    static const auto next = reinterpret_cast<int (*)(int, int)>(::dlsym(RTLD_NEXT, "flock"));
    if (Refused.load()) {
        errno = ENOLCK;
        return -1;
    }
    return next(handle, operation);
}
