#pragma once
// Ends a start-up probe once its first window has painted: the process
// prints its resident memory (kilobytes: all of it, its peak, then the
// anonymous, file-mapped and shared parts) and leaves at once, so the time a
// caller measures from outside is the start-up alone, without the teardown.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include "bench/PeakMemory.h"

#include <cstdio>
#include <unistd.h>

class TFirstPaintExit : public QObject {
public:
    explicit TFirstPaintExit(QCoreApplication* application) : QObject(application)
    {
        application->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The paint still runs; the exit waits for the event loop to come
        // back, after the painted window was flushed.
        if (event->type() == QEvent::Paint && !FSeen) {
            FSeen = true;
            QTimer::singleShot(0, [] {
                std::printf("%.0f %.0f %.0f %.0f %.0f\n", StatusKilobytes("VmRSS"), StatusKilobytes("VmHWM"),
                            StatusKilobytes("RssAnon"), StatusKilobytes("RssFile"), StatusKilobytes("RssShmem"));
                std::fflush(stdout);
                _exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool FSeen = false;
};
