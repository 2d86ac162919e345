/*
 * Reads the present size from /proc to set a soft RLIMIT_AS, aborting when a step fails, and edits
 * ASAN_OPTIONS until the guard's destructor puts it back.
 */
#include "tests/support/AddressSpaceCap.h"

#include <QtGlobal>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

void CapAddressSpaceGrowth(size_t aBytes)
{
    // The first number of statm is the size of the address space in pages.
    unsigned long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%lu", &pages) != 1)
        std::abort();
    std::fclose(statm);
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0)
        std::abort();
    // Pages become bytes before the allowance is added: 1000 pages of 4096 bytes and an aBytes of
    // 1048576 give 5144576.
    limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + aBytes;
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        std::abort();
}

TChildSanitizerOption::TChildSanitizerOption(const QByteArray& aOption)
    : FHad(std::getenv("ASAN_OPTIONS") != nullptr), FPrevious(qgetenv("ASAN_OPTIONS"))
{
    // Options already set stay in front: "a=1" becomes "a=1:b=2".
    qputenv("ASAN_OPTIONS", FPrevious + (FPrevious.isEmpty() ? "" : ":") + aOption);
}

TChildSanitizerOption::~TChildSanitizerOption()
{
    if (FHad)
        qputenv("ASAN_OPTIONS", FPrevious);
    else
        qunsetenv("ASAN_OPTIONS");
}
