// A quotation with many items, the largest table the client dataset meets:
// built through the dataset the way the loader stores a received file, saved
// and loaded in both packet forms, and walked item by item. Loading runs at
// four sizes so the report shows it grows linearly with the file (the big-O
// line); a warm-up round first lets the allocator settle after the packets
// are made. Loads and saves report the packet's bytes per second, appends and
// walks the items per second. With VELMIRA_BENCH_PACKET naming a packet file,
// that file is loaded too. Packets of long lists load with their peak memory.

#include "bench/CpuTime.h"
#include "bench/PacketSamples.h"
#include "bench/PeakMemory.h"
#include "platform/data/DBClient.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Fields.h"
#include "platform/rtl/Streams.h"

#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <malloc.h>
#include <map>
#include <memory>

namespace {

using namespace BenchSamples;

// The packets of a quotation of `count` items, made once per size and form.
const QByteArray& Packet(int count, TDataPacketFormat format)
{
    static std::map<std::pair<int, int>, QByteArray> packets;
    QByteArray& packet = packets[{count, format}];
    if (packet.isEmpty())
        packet = QuotationPacket(count, format);
    return packet;
}

// glibc hands freed memory back to the system at moments of its own, so a
// load would find fresh memory on some runs and reused memory on others, and
// the figures would swing with it. Kept, every run measures the same thing.
void KeepFreedMemory()
{
    static const bool kept = mallopt(M_MMAP_THRESHOLD, 32 << 20) && mallopt(M_TRIM_THRESHOLD, INT_MAX);
    benchmark::DoNotOptimize(kept);
}

void BM_AppendItems(benchmark::State& state)
{
    KeepFreedMemory();
    for (auto _ : state) {
        TClientDataSet* top = nullptr;
        TClientDataSet* items = nullptr;
        const auto owner = NewQuotation(top, items);
        FillQuotation(top, items, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(items->GetRecordCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AppendItems)->Arg(50000)->Arg(100000)->Arg(200000)
    ->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The packet waits in a memory stream, as a file read into memory would. A
// warm load reuses the memory the previous one freed, as in a program that
// has loaded before; a cold one starts with that memory given back to the
// system, as a program's first load does, and so adds the cost of touching
// fresh pages (high on a virtual machine). Freeing the previous load is not
// timed.
void Load(benchmark::State& state, TDataPacketFormat format, bool cold)
{
    KeepFreedMemory();
    const QByteArray& packet = Packet(static_cast<int>(state.range(0)), format);
    TBytesStream stream(packet);
    std::unique_ptr<TComponent> owner;
    for (auto _ : state) {
        state.PauseTiming();
        owner.reset();
        if (cold)
            malloc_trim(0);
        owner = std::make_unique<TComponent>(nullptr);
        auto* top = new TClientDataSet(owner.get());
        stream.SetPosition(0);
        state.ResumeTiming();
        top->LoadFromStream(stream);
        benchmark::DoNotOptimize(top->GetRecordCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * packet.size());
    state.SetComplexityN(packet.size());
}

void BM_LoadBinary(benchmark::State& state)
{
    Load(state, dfBinary, false);
}
BENCHMARK(BM_LoadBinary)->Arg(50000)->Arg(100000)->Arg(200000)->Arg(400000)
    ->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_LoadXml(benchmark::State& state)
{
    Load(state, dfXMLUTF8, false);
}
BENCHMARK(BM_LoadXml)->Arg(50000)->Arg(100000)->Arg(200000)->Arg(400000)
    ->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_LoadBinaryCold(benchmark::State& state)
{
    Load(state, dfBinary, true);
}
BENCHMARK(BM_LoadBinaryCold)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadXmlCold(benchmark::State& state)
{
    Load(state, dfXMLUTF8, true);
}
BENCHMARK(BM_LoadXmlCold)->Arg(100000)->Unit(benchmark::kMillisecond);

// The CPU time of a load of the packet in the stream into a fresh dataset.
double LoadCpuMs(TBytesStream& stream)
{
    TComponent owner(nullptr);
    auto* top = new TClientDataSet(&owner);
    stream.SetPosition(0);
    const double start = ProcessCpuMs();
    top->LoadFromStream(stream);
    return ProcessCpuMs() - start;
}

// Each save is set against a load of the same packet in the same form, in
// the same run, so the report shows both and how many loads a save costs.
void Save(benchmark::State& state, TDataPacketFormat format)
{
    KeepFreedMemory();
    TComponent owner(nullptr);
    auto* top = new TClientDataSet(&owner);
    TBytesStream stream(Packet(100000, format));
    top->LoadFromStream(stream);
    int64_t bytes = 0;
    double saveMs = 0;
    double loadMs = 0;
    for (auto _ : state) {
        const double start = ProcessCpuMs();
        bytes = SavedPacket(top, format).size();
        saveMs += ProcessCpuMs() - start;
        benchmark::DoNotOptimize(bytes);
        state.PauseTiming();
        loadMs += LoadCpuMs(stream);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["save_cpu_ms"] = benchmark::Counter(saveMs, benchmark::Counter::kAvgIterations);
    state.counters["load_cpu_ms"] = benchmark::Counter(loadMs, benchmark::Counter::kAvgIterations);
    state.counters["save_per_load"] = loadMs > 0 ? saveMs / loadMs : 0;
}

void BM_SaveBinary(benchmark::State& state)
{
    Save(state, dfBinary);
}
BENCHMARK(BM_SaveBinary)->Unit(benchmark::kMillisecond);

void BM_SaveXml(benchmark::State& state)
{
    Save(state, dfXMLUTF8);
}
BENCHMARK(BM_SaveXml)->Unit(benchmark::kMillisecond);

// The form's total: every item's quantity times its price, after loading
// the packet of the form given.
void BM_WalkItems(benchmark::State& state)
{
    KeepFreedMemory();
    const auto format = static_cast<TDataPacketFormat>(state.range(0));
    TClientDataSet* top = nullptr;
    TClientDataSet* items = nullptr;
    const auto owner = NewQuotation(top, items);
    top->Close();
    TBytesStream stream(Packet(100000, format));
    top->LoadFromStream(stream);
    items->SetDataSetField(dynamic_cast<TDataSetField*>(top->FieldByName(QStringLiteral("ITENSVELMIRA"))));
    TField* quantity = items->FieldByName(QStringLiteral("QTD"));
    TField* price = items->FieldByName(QStringLiteral("VALOR"));
    for (auto _ : state) {
        double total = 0;
        items->DisableControls();
        for (items->First(); !items->GetEOF(); items->Next())
            total += quantity->GetAsFloat() * price->GetAsFloat();
        items->EnableControls();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * items->GetRecordCount());
}
BENCHMARK(BM_WalkItems)->Arg(dfBinary)->Arg(dfXMLUTF8)->Unit(benchmark::kMillisecond);

// Array-heavy packets: `count` one-byte integers in a table property's
// list, or in one row's array value, up to the most a packet may hold.
QByteArray ListPacket(int64_t count, bool array)
{
    TPacketColumn column = PacketColumn(QStringLiteral("A"), pfkArray, 0);
    column.Children = {PacketColumn(QStringLiteral("X"), pfkInteger, 1)};
    TPacketTable table;
    table.Columns = {column};
    if (array) {
        const TPacketRow element{0, 0, {PacketValue(int64_t{1})}};
        table.Rows = {TPacketRow{0, 1, {PacketValue(std::vector<TPacketRow>(size_t(count), element))}}};
    } else {
        table.Rows = {TPacketRow{0, 1, {PacketNull()}}};
        table.Properties = {PacketArrayProperty(QStringLiteral("LISTA"), pfkInteger, 1,
                                                std::vector<TPacketData>(size_t(count), int64_t{1}))};
    }
    return SaveDataPacket(table, dfBinary);
}

// Each load takes the packet into a dataset as a received file is taken,
// starting with the freed memory given back, so that its peak is its own:
// time and peak grow with the lists, and the peak over the file's bytes
// stays where it is.
void BM_LoadLists(benchmark::State& state)
{
    const QByteArray packet = ListPacket(state.range(0), state.range(1) != 0);
    TBytesStream stream(packet);
    std::unique_ptr<TComponent> owner;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        owner.reset();
        malloc_trim(0);
        owner = std::make_unique<TComponent>(nullptr);
        auto* top = new TClientDataSet(owner.get());
        stream.SetPosition(0);
        ResetPeakMemory();
        const double baseline = StatusKilobytes("VmRSS");
        state.ResumeTiming();
        top->LoadFromStream(stream);
        benchmark::DoNotOptimize(top->GetRecordCount());
        state.PauseTiming();
        peak = std::max(peak, StatusKilobytes("VmHWM") - baseline);
        state.ResumeTiming();
    }
    state.counters["file_mb"] = double(packet.size()) / (1 << 20);
    state.counters["peak_mb"] = peak / 1024;
    state.counters["peak_per_file_byte"] = peak * 1024 / double(packet.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * packet.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadLists)
    ->ArgsProduct({{MaxPacketElements / 8, MaxPacketElements / 4, MaxPacketElements / 2, MaxPacketElements},
                   {0, 1}})
    ->ArgNames({"elements", "array"})
    ->Unit(benchmark::kMillisecond);

// ---- What a packet makes over its file

QByteArray LittleEndian32(uint32_t value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), 4);
}

std::vector<TPacketColumn> IntegerColumns(int count)
{
    std::vector<TPacketColumn> columns;
    for (int i = 1; i <= count; ++i)
        columns.push_back(PacketColumn(QStringLiteral("C%1").arg(i), pfkInteger, 4));
    return columns;
}

TPacketColumn CompositeColumn(const char* name, TPacketFieldKind kind, std::vector<TPacketColumn> children)
{
    TPacketColumn column = PacketColumn(QString::fromLatin1(name), kind, 0);
    column.Children = std::move(children);
    return column;
}

TPacketRow NullRow(size_t columns)
{
    return TPacketRow{0, 0, std::vector<TPacketValue>(columns, PacketNull())};
}

// The shapes whose files are small beside what they make: an array of 240
// members, nested rows each holding such an array of four elements, nested
// rows of 240 columns, all null, and 16 columns of one-byte properties.
enum TWideShape { wsArray, wsNestedArrays, wsNestedRows, wsProperties };

// Written with two of the repeated thing and grown to `count` in place, so
// that a packet past the bound is made too, for the readers to refuse.
QByteArray WideShapePacket(TWideShape shape, uint32_t count, TDataPacketFormat format)
{
    const bool binary = format == dfBinary;
    TPacketTable table;
    QByteArray one;
    bool counted = binary;
    switch (shape) {
    case wsArray:
        table.Columns = {CompositeColumn("A", pfkArray, IntegerColumns(240))};
        table.Rows = {TPacketRow{0, 1, {PacketValue(std::vector<TPacketRow>(2, NullRow(240)))}}};
        one = binary ? QByteArray(60, '\x55') : QByteArray("<ROWA/>");
        break;
    case wsNestedArrays: {
        TPacketRow nested{0, 0, {PacketValue(std::vector<TPacketRow>(4, NullRow(240)))}};
        table.Columns = {CompositeColumn("D", pfkNested, {CompositeColumn("A", pfkArray, IntegerColumns(240))})};
        table.Rows = {TPacketRow{0, 1, {PacketValue(std::vector<TPacketRow>(2, nested))}}};
        one = binary ? QByteArray(2, '\0') + LittleEndian32(4) + QByteArray(240, '\x55')
                     : QByteArray("<ROWD><A>") + QByteArray("<ROWA/>").repeated(4) + "</A></ROWD>";
        break;
    }
    case wsNestedRows:
        table.Columns = {CompositeColumn("D", pfkNested, IntegerColumns(240))};
        table.Rows = {TPacketRow{0, 1, {PacketValue(std::vector<TPacketRow>(2, NullRow(240)))}}};
        one = binary ? QByteArray(1, '\0') + QByteArray(60, '\x55') : QByteArray("<ROWD/>");
        break;
    case wsProperties: {
        // Each column's properties grow from two; an XML attribute's name
        // is its own.
        table.Columns = IntegerColumns(16);
        for (TPacketColumn& column : table.Columns)
            for (int i = 0; i < 2; ++i)
                column.Properties.push_back(PacketProperty(QStringLiteral("P%1").arg(i), pfkInteger, 1, int64_t{1}));
        QByteArray packet = SaveDataPacket(table, format);
        const uint32_t each = std::min<uint32_t>(count / 16, 0xFFFF);
        for (int column = 1; column <= 16; ++column) {
            QByteArray two, many;
            const QByteArray type = QByteArray::fromHex("0100010001");
            if (binary) {
                two = LittleEndian32(2).left(2) + "\x02P0" + type + "\x02P1" + type;
                many = LittleEndian32(each).left(2) + (QByteArray("\x01P") + type).repeated(each);
            } else {
                two = "P0=\"1\" P1=\"1\"";
                for (uint32_t i = 0; i < each; ++i)
                    many += (i ? " P" : "P") + QByteArray::number(i) + "=\"1\"";
            }
            const qsizetype at = packet.indexOf(QByteArray("C") + QByteArray::number(column) + (binary ? "" : "\""));
            packet.replace(packet.indexOf(two, at), two.size(), many);
        }
        return packet;
    }
    }
    QByteArray packet = SaveDataPacket(table, format);
    const QByteArray prefix = counted ? LittleEndian32(2) : QByteArray();
    const qsizetype at = packet.indexOf(prefix + one + one);
    return packet.replace(at, prefix.size() + 2 * one.size(),
                          (counted ? LittleEndian32(count) : QByteArray()) + one.repeated(count));
}

// Peak memory over the file's bytes as a received file is taken, each
// shape in both forms, up to the count past which the readers refuse it
// (refused = 1, peak_per_file_byte then what the refusal took): the peak
// stays within PacketMemoryPerByte of the file beyond PacketMemoryFloor.
void BM_LoadWideShapes(benchmark::State& state)
{
    const auto shape = static_cast<TWideShape>(state.range(0));
    const auto format = static_cast<TDataPacketFormat>(state.range(1));
    const QByteArray packet = WideShapePacket(shape, static_cast<uint32_t>(state.range(2)), format);
    TBytesStream stream(packet);
    double peak = 0;
    bool refused = false;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        auto owner = std::make_unique<TComponent>(nullptr);
        auto* top = new TClientDataSet(owner.get());
        stream.SetPosition(0);
        ResetPeakMemory();
        const double baseline = StatusKilobytes("VmRSS");
        state.ResumeTiming();
        try {
            top->LoadFromStream(stream);
        } catch (const EDBClient&) {
            refused = true;
        }
        state.PauseTiming();
        peak = std::max(peak, StatusKilobytes("VmHWM") - baseline);
        owner.reset();
        state.ResumeTiming();
    }
    state.counters["file_kb"] = double(packet.size()) / 1024;
    state.counters["peak_mb"] = peak / 1024;
    state.counters["peak_per_file_byte"] = peak * 1024 / double(packet.size());
    state.counters["refused"] = refused ? 1 : 0;
}
BENCHMARK(BM_LoadWideShapes)
    ->ArgsProduct({{wsArray, wsNestedArrays}, {dfBinary, dfXMLUTF8}, {256, 512, 1024, 2048, 4096, 65536}})
    ->ArgsProduct({{wsNestedRows}, {dfBinary, dfXMLUTF8}, {4096, 8192, 16384, 32768, 65536}})
    ->ArgsProduct({{wsProperties}, {dfBinary, dfXMLUTF8}, {16 * 4096, 16 * 16384, 16 * 65535}})
    ->ArgNames({"shape", "format", "count"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A packet of that many integer columns and one row, as a file received
// from a program of many columns: its load makes a field of each. It is
// taken, or refused, within a second at 60,000 columns (within_a_second).
void BM_LoadManyColumns(benchmark::State& state)
{
    const auto format = static_cast<TDataPacketFormat>(state.range(1));
    TPacketTable table;
    table.Columns = IntegerColumns(static_cast<int>(state.range(0)));
    table.Rows = {NullRow(table.Columns.size())};
    const QByteArray packet = SaveDataPacket(table, format);
    TBytesStream stream(packet);
    double slowest = 0;
    for (auto _ : state) {
        TComponent owner(nullptr);
        auto* top = new TClientDataSet(&owner);
        stream.SetPosition(0);
        const auto start = std::chrono::steady_clock::now();
        top->LoadFromStream(stream);
        slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(top->GetFieldCount());
    }
    state.counters["file_kb"] = double(packet.size()) / 1024;
    state.counters["within_a_second"] = slowest <= 1 ? 1 : 0;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadManyColumns)
    ->ArgsProduct({{2500, 5000, 10000, 20000, 40000, 60000, 65535}, {dfBinary, dfXMLUTF8}})
    ->ArgNames({"columns", "format"})
    ->Unit(benchmark::kMillisecond);

void BM_LoadPacketFile(benchmark::State& state)
{
    KeepFreedMemory();
    const QString fileName = qEnvironmentVariable("VELMIRA_BENCH_PACKET");
    if (fileName.isEmpty()) {
        state.SkipWithError("VELMIRA_BENCH_PACKET names no packet file");
        return;
    }
    for (auto _ : state) {
        TComponent owner(nullptr);
        auto* top = new TClientDataSet(&owner);
        top->LoadFromFile(fileName);
        benchmark::DoNotOptimize(top->GetRecordCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * QFileInfo(fileName).size());
}
BENCHMARK(BM_LoadPacketFile)->Unit(benchmark::kMillisecond);

}  // namespace
