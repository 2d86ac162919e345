// Reading a settings file of many sections, from 0.25 MB to the 4 MiB the
// reader takes: the time and the memory the reading takes grow with the
// file. And the preview's stores of the file, read once a preview.

#include "bench/PeakMemory.h"
#include "platform/rtl/IniFiles.h"

#include <QDateTime>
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

// The file last changed at that time.
bool Touch(const QString& fileName, const QDateTime& modified)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(modified, QFileDevice::FileModificationTime);
}

bool MakeSettingsFile(const QString& fileName, int64_t bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(ManySections(bytes)) >= 0;
}

// What the process has read from files so far.
int64_t BytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    return io.open(QIODevice::ReadOnly) ? io.readAll().split('\n').value(0).mid(7).toLongLong() : 0;
}

void BM_ReadSettingsFile(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("Folvane.ini"));
    // Changed "tomorrow": a file not yet settled is read by every store.
    if (!MakeSettingsFile(fileName, state.range(0) * 1024) ||
        !Touch(fileName, QDateTime::currentDateTime().addDays(1))) {
        state.SkipWithError("the settings file could not be made");
        return;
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
BENCHMARK(BM_ReadSettingsFile)->Arg(256)->Arg(1024)->Arg(4000)->Unit(benchmark::kMillisecond);

// A preview opens a store of the settings file for its place, one for its
// theme and one for its colours, one after another. Each preview here
// meets a file changed since the last one (its stamp moved, long settled):
// read once a preview, however many stores it opens.
void BM_PreviewSettingsStores(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("Folvane.ini"));
    const int64_t bytes = state.range(0) * 1024;
    if (!MakeSettingsFile(fileName, bytes)) {
        state.SkipWithError("the settings file could not be made");
        return;
    }
    const QDateTime anHourAgo = QDateTime::currentDateTime().addSecs(-3600);
    int64_t read = 0;
    int previews = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool touched = Touch(fileName, anHourAgo.addSecs(-++previews));
        const int64_t before = BytesRead();
        state.ResumeTiming();
        if (!touched) {
            state.SkipWithError("the settings file could not be touched");
            break;
        }
        for (int store = 0; store < 3; ++store) {
            const TMemIniFile ini(fileName);
            benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("Section 1"), QStringLiteral("Key1"), QString()));
        }
        read += BytesRead() - before;
    }
    state.counters["reads_a_preview"] = previews ? double(read) / double(bytes) / previews : 0;
}
BENCHMARK(BM_PreviewSettingsStores)->Arg(256)->Arg(4000)->Unit(benchmark::kMillisecond);

// A settings file of short keys, as a program that keeps one value a line
// writes it: the lines take many times the file while a store holds them,
// and the program keeps no more than the file's bytes once it is freed.
// Settled, so that the program keeps what it read of it.
void BM_ShortKeysSettingsFile(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("Folvane.ini"));
    const int64_t bytes = state.range(0) * 1024;
    QByteArray text = "[Keys]\n";
    for (int key = 0; text.size() < bytes - 16; ++key)
        text += 'k' + QByteArray::number(key) + '=' + QByteArray::number(key % 10) + '\n';
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() ||
        !file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime)) {
        state.SkipWithError("the settings file could not be made");
        return;
    }
    file.close();
    const int64_t keptBefore = HeldIniFileBytes();
    ResetPeakMemory();
    const double baseline = StatusKilobytes("VmRSS");
    for (auto _ : state) {
        const TMemIniFile ini(fileName);
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("Keys"), QStringLiteral("k1"), QString()));
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["peak_over_file"] = (StatusKilobytes("VmHWM") - baseline) * 1024 / double(text.size());
    state.counters["kept_over_file"] = double(HeldIniFileBytes() - keptBefore) / double(text.size());
}
BENCHMARK(BM_ShortKeysSettingsFile)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
