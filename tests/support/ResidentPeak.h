#pragma once
// The resident memory a piece of work takes beyond what the process holds
// when it starts: the bytes it touches at its peak, which an address-space
// cap does not see (a store reserved whole but touched in part costs only
// what is touched). Meant for the child of a death test, whose peak is its
// own; under the address sanitizer with TNoQuarantine, so that freed memory
// goes at once.

#include <cstdint>
#include <functional>

// VmHWM after `work` less VmRSS before it, the high-water mark started again
// at what the process holds; -1 where /proc cannot say.
int64_t PeakResidentGrowth(const std::function<void()>& work);
