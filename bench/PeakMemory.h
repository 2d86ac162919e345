#pragma once
// The process's memory for the export benchmarks' peak counters, read from
// /proc/self: a run's peak is VmHWM after ResetPeakMemory, less the VmRSS
// held before it.

#include <QByteArray>
#include <QFile>

// A line of /proc/self/status ("VmRSS", "VmHWM") in kilobytes; 0 where
// there is none.
inline double StatusKilobytes(const QByteArray& aName)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(aName + ':'))
            return line.mid(aName.size() + 1).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// The high-water mark starts again at what the process holds now.
inline void ResetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}
