#pragma once
// Caps the address space a process may still take at a number of bytes
// beyond what it holds now, so that an allocation out of proportion to the
// work fails as it would on a machine without that memory. Meant for the
// child of a death test, which keeps the cap until it ends. The sanitizers
// reserve their shadow and heap ranges at start, so the cap counts from
// there and still catches every large mapping.

#include <QByteArray>

#include <cstddef>

void CapAddressSpaceGrowth(size_t aBytes);

// While it stands, the programs started from here (a death test's child)
// free memory at once under the address sanitizer instead of holding it in
// quarantine, so that their peak is what the code holds.
class TNoQuarantine {
public:
    TNoQuarantine();
    ~TNoQuarantine();
    TNoQuarantine(const TNoQuarantine&) = delete;
    TNoQuarantine& operator=(const TNoQuarantine&) = delete;

private:
    bool FHad;
    QByteArray FPrevious;
};
