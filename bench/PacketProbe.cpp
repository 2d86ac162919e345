// One load of a packet file in a fresh process, the way a program's first
// load runs: prints the processor seconds it took (user and system: on a
// shared machine the wall clock also counts the waits for a processor) and
// the peak resident memory it added to the process.
// bench/compare_packet_loaders.py runs it many times beside other readers of
// the same files. It also writes the generated packets:
//
//   velmira_packet_probe write flat|quotation ROWS STEM   writes STEM.cds and STEM.xml
//   velmira_packet_probe load FILE                        prints "SECONDS PEAKBYTES ROWS"

#include "bench/PacketSamples.h"

#include "platform/data/DBClient.h"
#include "platform/rtl/Exceptions.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

// A line of /proc/self/status ("VmHWM:", "VmRSS:") in bytes.
int64_t StatusBytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ').front().toLongLong() * 1024;
    return 0;
}

// Peak memory counted from here: the high-water mark starts at what the
// process holds now.
void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int Load(const QString& fileName)
{
    TClientDataSet table(nullptr);
    ResetPeak();
    const int64_t baseline = StatusBytes("VmRSS:");
    const double start = ProcessorSeconds();
    table.LoadFromFile(fileName);
    const double seconds = ProcessorSeconds() - start;
    const int64_t peak = StatusBytes("VmHWM:") - baseline;
    std::printf("%.4f %lld %d\n", seconds, static_cast<long long>(peak), table.GetRecordCount());
    return 0;
}

int Write(const QString& shape, int rows, const QString& stem)
{
    const bool quotation = shape == QLatin1String("quotation");
    if (!quotation && shape != QLatin1String("flat"))
        return 2;
    BenchSamples::WritePacketFiles(quotation, rows, stem);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    try {
        if (args.size() == 3 && args[1] == QLatin1String("load"))
            return Load(args[2]);
        if (args.size() == 5 && args[1] == QLatin1String("write"))
            return Write(args[2], args[3].toInt(), args[4]);
    } catch (const Exception& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return 1;
    }
    std::fprintf(stderr, "usage: velmira_packet_probe write flat|quotation ROWS STEM | load FILE\n");
    return 2;
}
