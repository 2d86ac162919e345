#pragma once
// The spooler's library (libcups), loaded on its first use instead of linked:
// mapping it and what it brings (TLS, Kerberos, Avahi) costs a process some
// megabytes of resident memory even when it never prints.

#include <cups/cups.h>

#define VELMIRA_CUPS_FUNCTIONS(X)                                                                            \
    X(cupsAddOption)                                                                                         \
    X(cupsCopyDestInfo)                                                                                      \
    X(cupsFindDestDefault)                                                                                   \
    X(cupsFindDestSupported)                                                                                 \
    X(cupsFreeDestInfo)                                                                                      \
    X(cupsFreeDests)                                                                                         \
    X(cupsFreeOptions)                                                                                       \
    X(cupsGetDestMediaByIndex)                                                                               \
    X(cupsGetDestMediaCount)                                                                                 \
    X(cupsGetDests2)                                                                                         \
    X(cupsGetNamedDest)                                                                                      \
    X(cupsGetOption)                                                                                         \
    X(cupsLastErrorString)                                                                                   \
    X(cupsLocalizeDestMedia)                                                                                 \
    X(cupsLocalizeDestValue)                                                                                 \
    X(cupsPrintFile2)                                                                                        \
    X(ippFindAttribute)                                                                                      \
    X(ippGetCollection)                                                                                      \
    X(ippGetCount)                                                                                           \
    X(ippGetInteger)                                                                                         \
    X(ippGetRange)                                                                                           \
    X(ippGetResolution)                                                                                      \
    X(ippGetString)                                                                                          \
    X(ippGetValueTag)                                                                                        \
    X(pwgFormatSizeName)                                                                                     \
    X(pwgMediaForPWG)

// The functions the printers and print jobs call, by their own names.
struct TCupsLibrary {
#define VELMIRA_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    VELMIRA_CUPS_FUNCTIONS(VELMIRA_CUPS_POINTER)
#undef VELMIRA_CUPS_POINTER
};

// Whether the library is there (loading it on the first call): without it
// there are no spooler printers.
bool CupsAvailable();
// The library; EPrinter when it is not there.
const TCupsLibrary& Cups();
