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
// run with this address-sanitizer option added to those they would have.
class TChildSanitizerOption {
public:
    explicit TChildSanitizerOption(const QByteArray& aOption);
    ~TChildSanitizerOption();
    TChildSanitizerOption(const TChildSanitizerOption&) = delete;
    TChildSanitizerOption& operator=(const TChildSanitizerOption&) = delete;

private:
    bool FHad;
    QByteArray FPrevious;
};

// Freed memory is given back at once instead of held in quarantine, so
// that a child's peak is what the code holds.
class TNoQuarantine : public TChildSanitizerOption {
public:
    TNoQuarantine() : TChildSanitizerOption("quarantine_size_mb=0") {}
};

// An allocation the capped address space cannot give fails as it does
// without the sanitizer (malloc gives nothing, and Qt's containers raise
// std::bad_alloc) instead of ending the child with a report.
class TAllocationsMayFail : public TChildSanitizerOption {
public:
    TAllocationsMayFail() : TChildSanitizerOption("allocator_may_return_null=1") {}
};
