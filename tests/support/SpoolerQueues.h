#pragma once
// Shows or hides the machine's print queues for one test and puts back what
// it found. The test main hides them for the whole process; a fixture that
// showed them again afterwards would let the machine's default queue change
// the paper of every page a later test in the same process makes.

#include "platform/printing/Printers.h"

class TSpoolerQueues {
public:
    explicit TSpoolerQueues(bool hidden) : FWereHidden(SpoolerPrintersHidden()) { SetSpoolerPrintersHidden(hidden); }
    ~TSpoolerQueues() { SetSpoolerPrintersHidden(FWereHidden); }
    TSpoolerQueues(const TSpoolerQueues&) = delete;
    TSpoolerQueues& operator=(const TSpoolerQueues&) = delete;

private:
    bool FWereHidden;
};
