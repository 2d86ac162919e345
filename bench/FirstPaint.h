#pragma once
// Ends a start-up probe once its first window has painted: the process
// prints its resident memory (kilobytes: all of it, its peak, then the
// anonymous, file-mapped and shared parts) and leaves at once, so the time a
// caller measures from outside is the start-up alone, without the teardown.
// With VELMIRA_PROBE_SMAPS naming a file, the process's memory map at that
// moment (/proc/self/smaps) is copied there, for compare_startup.py --split;
// with VELMIRA_PROBE_SCREENSHOT naming a PNG file, the window as painted is
// saved there, so a change can be shown to leave the first window as it was.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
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
                CopyMemoryMap();
                SaveScreenshot();
                _exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void CopyMemoryMap()
    {
        const QString target = qEnvironmentVariable("VELMIRA_PROBE_SMAPS");
        QFile smaps(QStringLiteral("/proc/self/smaps"));
        QFile copy(target);
        if (!target.isEmpty() && smaps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly))
            copy.write(smaps.readAll());
    }

    static void SaveScreenshot()
    {
        const QString target = qEnvironmentVariable("VELMIRA_PROBE_SCREENSHOT");
        if (target.isEmpty())
            return;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible())
                window->screen()->grabWindow(window->winId()).save(target, "PNG");
    }

    bool FSeen = false;
};
