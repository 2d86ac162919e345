/*
 * Measures growth by resetting the kernel's peak mark, running the work and reading
 * /proc/self/status on both sides of it.
 */
#include "tests/support/ResidentPeak.h"

#include <QByteArray>
#include <QFile>

namespace {

// A line of /proc/self/status ("VmRSS", "VmHWM") in bytes; -1 where there
// is none.
int64_t StatusBytes(const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // "VmRSS: 2048 kB" gives 2048 * 1024 = 2097152 bytes.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

} // namespace

int64_t PeakResidentGrowth(const std::function<void()>& work)
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 resets VmHWM to the current resident size; otherwise an earlier, higher peak would
    // be counted as this work's.
    if (!refs.open(QIODevice::WriteOnly) || refs.write("5") != 1)
        return -1;
    refs.close();
    const int64_t before = StatusBytes("VmRSS");
    work();
    const int64_t peak = StatusBytes("VmHWM");
    return before < 0 || peak < 0 ? -1 : peak - before;
}
