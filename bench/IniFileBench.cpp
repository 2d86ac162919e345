// Reading a settings file of many sections, from 0.5 MB to 50 MB: the time
// and the memory the reading takes grow with the file.

#include "bench/PeakMemory.h"
#include "platform/rtl/IniFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Sections of ten values each, about 100 bytes a section header and value.
QByteArray ManySections(int64_t bytes)
{
    QByteArray text;
    text.reserve(bytes + 256);
    for (int section = 0; text.size() < bytes; ++section) {
        text += "[Section " + QByteArray::number(section) + "]\n";
        for (int key = 0; key < 10 && text.size() < bytes; ++key)
            text += "Key" + QByteArray::number(key) + "=" + QByteArray(80, 'v') + "\n";
    }
    return text;
}

void BM_ReadSettingsFile(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("Folvane.ini"));
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(ManySections(state.range(0) * 1024)) < 0) {
            state.SkipWithError("the settings file could not be made");
            return;
        }
    }
    ResetPeakMemory();
    const double baseline = StatusKilobytes("VmRSS");
    for (auto _ : state) {
        const TMemIniFile ini(fileName);
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("Section 1"), QStringLiteral("Key1"), QString()));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 1024);
    state.counters["peak_mb"] = (StatusKilobytes("VmHWM") - baseline) / 1024;
}
BENCHMARK(BM_ReadSettingsFile)->Arg(512)->Arg(5 * 1024)->Arg(50 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace
