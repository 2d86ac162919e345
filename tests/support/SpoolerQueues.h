#pragma once
// Shows or hides the machine's print queues for one test and puts back what
// it found. The test main hides them for the whole process; a fixture that
// showed them again afterwards would let the machine's default queue change
// the paper of every page a later test in the same process makes.

#include "platform/printing/Printers.h"

#include <QFile>

class TSpoolerQueues {
public:
    explicit TSpoolerQueues(bool hidden) : FWereHidden(SpoolerPrintersHidden()) { SetSpoolerPrintersHidden(hidden); }
    ~TSpoolerQueues() { SetSpoolerPrintersHidden(FWereHidden); }
    TSpoolerQueues(const TSpoolerQueues&) = delete;
    TSpoolerQueues& operator=(const TSpoolerQueues&) = delete;

private:
    bool FWereHidden;
};

// Whether the spooler's library is loaded into this process: it is loaded
// when the printers are first read, and not before.
inline bool SpoolerLibraryLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libcups.so");
}
