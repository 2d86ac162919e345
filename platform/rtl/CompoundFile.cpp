/*
 * Keeps an OLE compound file in memory as a tree of entries and gives access to it through
 * storages and streams modelled on the Windows ones. Opening a file reads it whole, checks its
 * tables and builds the tree; storages and streams then work on the entries' byte arrays. Changes
 * reach the disk only when the document is flushed, which lays the whole file out anew from the
 * tree instead of patching sectors. Storages and streams share the document through a shared
 * pointer and point into its tree, so it lives until the last of them is gone. In direct mode that
 * last release also saves unsaved changes.
 */
#include "platform/rtl/CompoundFile.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RegularFile.h"
#include "platform/rtl/Files.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Sector numbers stay below this value; the values above it are markers in the allocation table,
// so a file may not have more sectors than this.
constexpr uint32_t MAXREGSECT = 0xFFFFFFFA;
constexpr uint32_t DIFSECT = 0xFFFFFFFC;
constexpr uint32_t FATSECT = 0xFFFFFFFD;
constexpr uint32_t ENDOFCHAIN = 0xFFFFFFFE;
constexpr uint32_t FREESECT = 0xFFFFFFFF;
// Same bits as FREESECT but used in the directory, where it stands for a missing sibling or child
// link.
constexpr uint32_t NOSTREAM = 0xFFFFFFFF;

// The writer uses this size only, while the reader also takes 4096-byte sectors (FSectorSize). A
// table sector of 512 bytes holds 128 four-byte numbers, the SectorSize / 4 seen below.
constexpr uint32_t SectorSize = 512;
constexpr uint32_t MiniSectorSize = 64;
// A stream shorter than this lives in the mini stream, and one of exactly 4096 bytes gets sectors
// of its own. Writer and reader must draw the line at the same size, since a stream's start number
// alone does not tell which table it belongs to.
constexpr uint32_t MiniStreamCutoff = 4096;
constexpr uint32_t EntrySize = 128;
// The list starts at byte 76 of the header and fills it to the end: 76 + 109 * 4 = 512.
constexpr uint32_t HeaderDifatEntries = 109;
// In UTF-16 units. With the terminating zero that makes 32 units, the 64 bytes an entry has for
// its name.
constexpr int MaxNameLength = 31;
// Streams are held in one byte array each and the version 3 layout keeps
// 32-bit sizes.
constexpr uint64_t MaxStreamSize = 0x7FFFFFFF;

constexpr unsigned char Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

enum : uint8_t { etUnused = 0, etStorage = 1, etStream = 2, etRoot = 5 };

// Numbers are stored low byte first: the bytes FE FF read as 0xFFFE. The cast to unsigned char
// matters, because a plain char may be signed and 0xFE would then extend to a negative number and
// spoil the upper bits.
uint16_t Get16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(u[0] | (u[1] << 8));
}

uint32_t Get32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint32_t>(u[0]) | (static_cast<uint32_t>(u[1]) << 8) | (static_cast<uint32_t>(u[2]) << 16) |
           (static_cast<uint32_t>(u[3]) << 24);
}

void Put16(char* p, uint16_t value)
{
    p[0] = static_cast<char>(value & 0xFF);
    p[1] = static_cast<char>(value >> 8);
}

void Put32(char* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The number of units needed to hold the value: 512 bytes take one sector, 513 take two, 0 takes
// none. The sum is made in 64 bits, so a value close to the 32-bit limit does not wrap.
uint32_t Ceil(uint64_t value, uint32_t unit) { return static_cast<uint32_t>((value + unit - 1) / unit); }

// The class identifier in its stored layout: three little-endian fields,
// then eight bytes as they stand.
void PutGuid(char* p, const QUuid& id)
{
    Put32(p, id.data1);
    Put16(p + 4, id.data2);
    Put16(p + 6, id.data3);
    std::memcpy(p + 8, id.data4, 8);
}

QUuid GetGuid(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p + 8);
    return QUuid(Get32(p), Get16(p + 4), Get16(p + 6), u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7]);
}

// Directory order: shorter names first, then by upper-case code units.
bool EntryNameLess(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].toUpper().unicode();
        const char16_t y = b[i].toUpper().unicode();
        if (x != y)
            return x < y;
    }
    return false;
}

// Equality is derived from the directory order, so lookup and sorting cannot disagree. Case does
// not count: "Data" and "DATA" are one name.
bool SameEntryName(const QString& a, const QString& b) { return !EntryNameLess(a, b) && !EntryNameLess(b, a); }

// Applied to names of new elements. The length is counted in UTF-16 units, so a character outside
// the basic plane takes two of the 31.
bool ValidEntryName(const QString& name)
{
    if (name.isEmpty() || name.size() > MaxNameLength)
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == u'/' || c == u'\\' || c == u':' || c == u'!';
    });
}

// Thrown by the reader at the first inconsistency and turned into STG_E_DOCFILECORRUPT by
// StgOpenStorage, so it does not leave this unit.
class ECorruptDocument {};

}  // namespace

// ------------------------------------------------------------------ model

struct TCompoundEntry {
    QString Name;
    bool IsStorage = false;
    // The whole content of a stream; a storage leaves it empty. Its size is the stream's size,
    // there is no separate count.
    QByteArray Data;
    // Written and read for storages and the root; the directory record of a stream gets none.
    QUuid ClassId;
    // In no particular order, the writer sorts pointers of its own. Each child is allocated
    // separately so that its address stays the same when the vector grows: open streams, storages
    // and the reader's work list hold plain pointers to entries.
    std::vector<std::unique_ptr<TCompoundEntry>> Children;
    // Set while a TStgStream on this entry exists. It allows one open stream per entry at a time
    // and keeps CreateElement from erasing an entry that is in use.
    bool StreamOpen = false;
};

// Owns the tree and knows the file it belongs to. It is held through shared pointers by each
// storage and stream, so its destructor runs when the last handle goes.
class TCompoundDocument {
public:
    TCompoundDocument(QString fileName, uint32_t mode) : FileName(std::move(fileName)), Mode(mode)
    {
        Root.IsStorage = true;
        // This name goes into the first directory record on saving. Reading a file takes only the
        // class identifier of its root, so the name stays as set here.
        Root.Name = QStringLiteral("Root Entry");
    }

    ~TCompoundDocument()
    {
        // A direct-mode document is saved when released; a failure here has
        // no caller left to tell, which is why writers commit explicitly.
        if (Dirty && !(Mode & STGM_TRANSACTED))
            Flush();
        // Comes after the save above, so the file is gone at the end whether or not there was
        // anything to save. StgOpenStorage strips this flag, which leaves it to newly created
        // documents.
        if (Mode & STGM_DELETEONRELEASE)
            DeleteFile(FileName);
    }

    // The two low bits of the mode hold the access kind. CheckMode has already refused the value
    // 3, so anything but STGM_READ may write.
    bool Writable() const { return (Mode & 3) != STGM_READ; }
    TStgResult Flush();

    QString FileName;
    uint32_t Mode;
    // Set by changes to the tree and cleared only by a successful write of the file, so after a
    // failed Commit the release of a direct-mode document tries once more.
    bool Dirty = false;
    TCompoundEntry Root;
};

// ----------------------------------------------------------------- writer

namespace {

// A directory record in the making. Its index in FRecords is the number by which Left, Right and
// Child of other records refer to it.
struct TDirRecord {
    const TCompoundEntry* Entry;
    uint8_t Type;
    uint32_t Left = NOSTREAM;
    uint32_t Right = NOSTREAM;
    uint32_t Child = NOSTREAM;
    uint8_t Color = 1;  // black
    // Counts 64-byte mini sectors for a stream below the cutoff and whole sectors otherwise. An
    // empty stream keeps ENDOFCHAIN and size 0.
    uint32_t Start = ENDOFCHAIN;
    uint32_t Size = 0;
    // Level in the sibling tree, 1 for its top. It serves only to choose the colour and is not
    // stored in the file.
    int Depth = 0;
};

// Holds pointers into the tree it is given, so the entries must stay alive and unchanged until
// Build or Write returns.
class TCompoundWriter {
public:
    explicit TCompoundWriter(const TCompoundEntry& root);
    QByteArray Build();
    // The file in its order, piece by piece: the large streams go out
    // straight from their entries, never copied into a whole file first.
    bool Write(const TStgWriter& write);

private:
    // The header and the sectors past the large streams.
    void Lay();
    bool Emit(const TStgWriter& write) const;
    void AddChildren(uint32_t parent);
    uint32_t BuildTree(const std::vector<uint32_t>& ids, int low, int high, int depth, int& shortestNull);
    void Chain(uint32_t start, uint32_t count);
    // Only the sectors past the large streams are held here, after the header.
    char* SectorData(uint32_t sector)
    {
        // The +1 skips the header, which takes the first 512 bytes of FFile. With FTailStart 20,
        // sector 22 begins at byte 3 * 512 = 1536. The sector must not lie below FTailStart, or
        // the unsigned difference wraps.
        return FFile.data() + static_cast<qsizetype>(sector - FTailStart + 1) * SectorSize;
    }

    std::vector<TDirRecord> FRecords;
    // One number per sector of the whole file, the large streams' sectors included although their
    // bytes are not in FFile.
    std::vector<uint32_t> FFat;
    QByteArray FFile;
    uint32_t FTailStart = 0;
};

TCompoundWriter::TCompoundWriter(const TCompoundEntry& root)
{
    // The root has to be record 0: that is where a reader looks for it, and where Lay later enters
    // the mini stream.
    FRecords.push_back({&root, etRoot});
    AddChildren(0);
}

// Each storage's children form a balanced binary tree in directory order;
// the nodes below the shortest path to an empty link are red, so every path
// holds the same number of black nodes and the tree is a valid red-black tree.
void TCompoundWriter::AddChildren(uint32_t parent)
{
    std::vector<const TCompoundEntry*> children;
    for (const auto& child : FRecords[parent].Entry->Children)
        children.push_back(child.get());
    if (children.empty())
        return;
    // Readers search the sibling tree by this order, so it has to be the one names are compared
    // with elsewhere.
    std::sort(children.begin(), children.end(),
              [](const TCompoundEntry* a, const TCompoundEntry* b) { return EntryNameLess(a->Name, b->Name); });
    std::vector<uint32_t> ids;
    for (const TCompoundEntry* child : children) {
        // All siblings get their numbers before the first grandchild does, since the recursion
        // starts only in the last loop. The push_back below may move the records, which is why
        // they are reached by index throughout.
        ids.push_back(static_cast<uint32_t>(FRecords.size()));
        FRecords.push_back({child, child->IsStorage ? etStorage : etStream});
    }
    int shortestNull = INT32_MAX;
    FRecords[parent].Child = BuildTree(ids, 0, static_cast<int>(ids.size()) - 1, 1, shortestNull);
    for (uint32_t id : ids) {
        // Colours can be set only now that the whole tree has been built and shortestNull is
        // final. With four children the middle one is at depth 1, two at depth 2 and the last at
        // depth 3; the nearest empty link has two nodes above it, so only the node at depth 3
        // becomes red (0).
        FRecords[id].Color = FRecords[id].Depth > shortestNull ? 0 : 1;
        if (FRecords[id].Type == etStorage)
            AddChildren(id);
    }
}

// Makes the middle of ids[low..high] the top of a subtree, builds both halves the same way and
// returns its record number. The halves differ by one node at most, so only the deepest level can
// be incomplete and the colouring in AddChildren works.
uint32_t TCompoundWriter::BuildTree(const std::vector<uint32_t>& ids, int low, int high, int depth,
                                    int& shortestNull)
{
    if (low > high) {
        // An empty link at this depth has depth - 1 nodes above it; the smallest such number over
        // the whole tree is what the caller needs.
        shortestNull = std::min(shortestNull, depth - 1);
        return NOSTREAM;
    }
    const int middle = low + (high - low) / 2;
    TDirRecord& record = FRecords[ids[middle]];
    record.Depth = depth;
    const uint32_t left = BuildTree(ids, low, middle - 1, depth + 1, shortestNull);
    const uint32_t right = BuildTree(ids, middle + 1, high, depth + 1, shortestNull);
    FRecords[ids[middle]].Left = left;
    FRecords[ids[middle]].Right = right;
    return ids[middle];
}

// Links consecutive sectors: Chain(5, 3) makes 5 point to 6, 6 to 7, and 7 hold ENDOFCHAIN. With a
// count of 0 nothing is written, so Lay can call it for parts that turn out empty.
void TCompoundWriter::Chain(uint32_t start, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        FFat[start + i] = i + 1 < count ? start + i + 1 : ENDOFCHAIN;
}

QByteArray TCompoundWriter::Build()
{
    Lay();
    // The record sizes are filled in by Lay, so this must follow it. FFile lacks the large
    // streams; adding them rounded up to sectors gives the exact file size, and the appends below
    // never need to reallocate.
    qsizetype size = FFile.size();
    for (const TDirRecord& record : FRecords)
        if (record.Type == etStream && record.Size >= MiniStreamCutoff)
            size += qsizetype(Ceil(record.Size, SectorSize)) * SectorSize;
    QByteArray file;
    file.reserve(size);
    Emit([&file](const char* aBytes, qsizetype aCount) {
        file.append(aBytes, aCount);
        return true;
    });
    return file;
}

bool TCompoundWriter::Write(const TStgWriter& write)
{
    // All tables are allocated and filled here before `write` is called for the first time, so
    // running out of memory at this step leaves the target without a partial file.
    Lay();
    return Emit(write);
}

// Sends the header, the large streams, then the rest. Lay numbered the large streams from sector 0
// in the order of FRecords, so this loop must visit the same records in the same order, or the
// allocation table would point at the wrong bytes. The first refusal by `write` ends the output.
bool TCompoundWriter::Emit(const TStgWriter& write) const
{
    if (!write(FFile.constData(), SectorSize))
        return false;
    static const char padding[SectorSize] = {};
    for (const TDirRecord& record : FRecords) {
        if (record.Type != etStream || record.Size < MiniStreamCutoff)
            continue;
        // Fills the last sector with zeros so that the next stream starts on a sector boundary.
        // 5000 bytes take 10 sectors, 5120 bytes, so 120 are added; 4096 bytes need none.
        const qsizetype pad = qsizetype(Ceil(record.Size, SectorSize)) * SectorSize - record.Size;
        if (!write(record.Entry->Data.constData(), record.Size) || (pad > 0 && !write(padding, pad)))
            return false;
    }
    return write(FFile.constData() + SectorSize, FFile.size() - SectorSize);
}

// Works in two passes. The first gives each part its sector numbers, in the order large streams,
// mini stream, mini table, directory, allocation table, list sectors; the second allocates the
// buffer and fills it. The sizes must all be known first, because the allocation table covers
// every sector and the header names where the parts start.
void TCompoundWriter::Lay()
{
    // Small streams share the mini stream in 64-byte sectors, large ones
    // take 512-byte sectors of their own.
    uint32_t miniSectors = 0;
    uint32_t sectors = 0;
    std::vector<uint32_t> miniFat;
    for (TDirRecord& record : FRecords) {
        if (record.Type != etStream || record.Entry->Data.isEmpty())
            continue;
        record.Size = static_cast<uint32_t>(record.Entry->Data.size());
        if (record.Size < MiniStreamCutoff) {
            record.Start = miniSectors;
            const uint32_t count = Ceil(record.Size, MiniSectorSize);
            // A stream of 100 bytes takes two mini sectors. As the first one it adds the links 1
            // and ENDOFCHAIN, and the next small stream starts at mini sector 2.
            for (uint32_t i = 0; i < count; ++i)
                miniFat.push_back(i + 1 < count ? miniSectors + i + 1 : ENDOFCHAIN);
            miniSectors += count;
        } else {
            record.Start = sectors;
            sectors += Ceil(record.Size, SectorSize);
        }
    }
    const uint32_t miniStreamStart = sectors;
    // Eight mini sectors fit in one sector: nine of them are 576 bytes and take two.
    const uint32_t miniStreamSectors = Ceil(uint64_t(miniSectors) * MiniSectorSize, SectorSize);
    const uint32_t miniFatStart = miniStreamStart + miniStreamSectors;
    const uint32_t miniFatSectors = Ceil(uint64_t(miniFat.size()) * 4, SectorSize);
    const uint32_t directoryStart = miniFatStart + miniFatSectors;
    const uint32_t directorySectors = Ceil(uint64_t(FRecords.size()) * EntrySize, SectorSize);
    const uint32_t dataSectors = directoryStart + directorySectors;

    // The allocation table covers itself and the sectors that list it.
    uint32_t fatSectors = Ceil(dataSectors, SectorSize / 4);
    uint32_t difatSectors = 0;
    // Adding table sectors can itself call for another one, so the size is raised until it fits.
    // 128 data sectors seem to need one table sector, but 129 sectors in all need two; with two,
    // the 130 still fit and the loop ends.
    for (;;) {
        // The header lists the first 109 table sectors. From the 110th on, list sectors are
        // needed, each with 127 numbers and one link.
        difatSectors = fatSectors > HeaderDifatEntries ? Ceil(fatSectors - HeaderDifatEntries, SectorSize / 4 - 1) : 0;
        const uint32_t needed = Ceil(uint64_t(dataSectors) + fatSectors + difatSectors, SectorSize / 4);
        if (needed <= fatSectors)
            break;
        fatSectors = needed;
    }
    const uint32_t fatStart = dataSectors;
    const uint32_t difatStart = fatStart + fatSectors;
    const uint32_t totalSectors = difatStart + difatSectors;

    // Entries past the last sector of the file keep this value and so count as free.
    FFat.assign(static_cast<size_t>(fatSectors) * (SectorSize / 4), FREESECT);
    FTailStart = miniStreamStart;
    // Zeros are relied on later: name terminators, paddings, unused header fields and the type of
    // unused directory records are never written explicitly.
    FFile = QByteArray(static_cast<qsizetype>(totalSectors - FTailStart + 1) * SectorSize, '\0');

    for (const TDirRecord& record : FRecords)
        if (record.Type == etStream && record.Size >= MiniStreamCutoff)
            Chain(record.Start, Ceil(record.Size, SectorSize));
    Chain(miniStreamStart, miniStreamSectors);
    for (const TDirRecord& record : FRecords)
        if (record.Type == etStream && record.Size > 0 && record.Size < MiniStreamCutoff)
            std::memcpy(SectorData(miniStreamStart) + static_cast<qsizetype>(record.Start) * MiniSectorSize,
                        record.Entry->Data.constData(), record.Size);
    Chain(miniFatStart, miniFatSectors);
    // Fills the table up to the end of its last sector; left at zero, the spare entries would read
    // as links to mini sector 0.
    miniFat.resize(static_cast<size_t>(miniFatSectors) * (SectorSize / 4), FREESECT);
    for (size_t i = 0; i < miniFat.size(); ++i)
        Put32(SectorData(miniFatStart) + i * 4, miniFat[i]);

    // The root's record locates the mini stream the way a stream's record locates its data.
    // Without small streams it says ENDOFCHAIN and size 0.
    FRecords[0].Start = miniSectors ? miniStreamStart : ENDOFCHAIN;
    FRecords[0].Size = miniSectors * MiniSectorSize;
    Chain(directoryStart, directorySectors);
    // Runs over every slot of the directory's sectors, four to a sector. Slots past the last
    // record keep type 0 (unused), but their links are set, as a link of 0 would name the root.
    for (uint32_t i = 0; i < directorySectors * (SectorSize / EntrySize); ++i) {
        char* p = SectorData(directoryStart) + static_cast<qsizetype>(i) * EntrySize;
        if (i >= FRecords.size()) {
            Put32(p + 68, NOSTREAM);
            Put32(p + 72, NOSTREAM);
            Put32(p + 76, NOSTREAM);
            continue;
        }
        const TDirRecord& record = FRecords[i];
        const QString& name = record.Entry->Name;
        for (qsizetype c = 0; c < name.size(); ++c)
            Put16(p + 2 * c, name[c].unicode());
        // Counted in bytes with the terminating zero: the 10 characters of "Root Entry" give 22.
        Put16(p + 64, static_cast<uint16_t>((name.size() + 1) * 2));
        p[66] = static_cast<char>(record.Type);
        p[67] = static_cast<char>(record.Color);
        Put32(p + 68, record.Left);
        Put32(p + 72, record.Right);
        Put32(p + 76, record.Child);
        if (record.Type != etStream)
            PutGuid(p + 80, record.Entry->ClassId);
        // A storage has no data of its own and stores 0. The root is not covered by this case,
        // since its start is that of the mini stream.
        Put32(p + 116, record.Type == etStorage ? 0 : record.Start);
        Put32(p + 120, record.Size);
    }

    // The table's own sectors are marked instead of chained; a reader finds them through the list
    // in the header and the list sectors.
    for (uint32_t i = 0; i < fatSectors; ++i)
        FFat[fatStart + i] = FATSECT;
    for (uint32_t i = 0; i < difatSectors; ++i)
        FFat[difatStart + i] = DIFSECT;
    // Must follow all calls of Chain and the marks above, because this is where the table is
    // copied into the file image.
    for (size_t i = 0; i < FFat.size(); ++i)
        Put32(SectorData(fatStart) + i * 4, FFat[i]);

    char* header = FFile.data();
    std::memcpy(header, Signature, sizeof Signature);
    // ReadHeader checks the fields written at 26 to 32: major version 3, the byte-order mark, and
    // the sector sizes as powers of two, 1 << 9 = 512 and 1 << 6 = 64.
    Put16(header + 24, 0x003E);
    Put16(header + 26, 0x0003);
    Put16(header + 28, 0xFFFE);
    Put16(header + 30, 9);
    Put16(header + 32, 6);
    Put32(header + 44, fatSectors);
    Put32(header + 48, directoryStart);
    Put32(header + 56, MiniStreamCutoff);
    Put32(header + 60, miniFatSectors ? miniFatStart : ENDOFCHAIN);
    Put32(header + 64, miniFatSectors);
    Put32(header + 68, difatSectors ? difatStart : ENDOFCHAIN);
    Put32(header + 72, difatSectors);
    for (uint32_t i = 0; i < HeaderDifatEntries; ++i)
        Put32(header + 76 + 4 * i, i < fatSectors ? fatStart + i : FREESECT);
    // Each further list sector names 127 allocation sectors and the next list sector.
    const uint32_t perDifat = SectorSize / 4 - 1;
    for (uint32_t d = 0; d < difatSectors; ++d) {
        char* p = SectorData(difatStart + d);
        for (uint32_t i = 0; i < perDifat; ++i) {
            // The first list sector goes on where the header stops and names table sectors 109 to
            // 235; the second starts with 236.
            const uint32_t fatIndex = HeaderDifatEntries + d * perDifat + i;
            Put32(p + 4 * i, fatIndex < fatSectors ? fatStart + fatIndex : FREESECT);
        }
        Put32(p + 4 * perDifat, d + 1 < difatSectors ? difatStart + d + 1 : ENDOFCHAIN);
    }
}

// ----------------------------------------------------------------- reader

class TCompoundReader {
public:
    // Keeps a reference, so the array must outlive the reader. It must also hold a full 512-byte
    // header, which HasSignature ensures before StgOpenStorage comes here, as ReadHeader looks at
    // fields before it compares sizes.
    explicit TCompoundReader(const QByteArray& file) : FFile(file) {}
    // Fills the root; raises ECorruptDocument on any inconsistency.
    void Read(TCompoundEntry& root);

private:
    void ReadHeader();
    void ReadFat();
    std::vector<uint32_t> SectorChain(uint32_t start);
    std::vector<uint32_t> MiniChain(uint32_t start);
    QByteArray ChainBytes(const std::vector<uint32_t>& chain);
    const char* Sector(uint32_t sector) const;
    const char* Entry(uint32_t id) const;
    void ReadEntries(TCompoundEntry& root);
    static void CheckUniqueNames(const TCompoundEntry& storage);
    std::unique_ptr<TCompoundEntry> ReadEntry(uint32_t id);

    const QByteArray& FFile;
    // The file's bytes with the last sector filled up, so that Sector can hand out whole sectors
    // without running past the end.
    QByteArray FPadded;
    uint32_t FSectorSize = SectorSize;
    uint32_t FSectorCount = 0;
    bool FVersion4 = false;
    std::vector<uint32_t> FFat;
    std::vector<uint32_t> FMiniFat;
    // Shared by all chains of one reading, which is how a sector claimed by two streams is
    // noticed. FMiniSectorUsed does the same for mini sectors.
    std::vector<bool> FSectorUsed;
    std::vector<bool> FMiniSectorUsed;
    std::vector<bool> FEntryUsed;
    QByteArray FDirectory;
    QByteArray FMiniStream;
};

// The steps build on each other: the header gives the sector size, the allocation table needs it,
// every chain needs that table, and the entries need the mini stream and its table.
void TCompoundReader::Read(TCompoundEntry& root)
{
    ReadHeader();
    ReadFat();
    const char* header = FFile.constData();
    FDirectory = ChainBytes(SectorChain(Get32(header + 48)));
    // Size first, then type: record 0 may be looked at only when the directory holds one record at
    // least.
    if (FDirectory.size() < qsizetype(EntrySize) || static_cast<uint8_t>(Entry(0)[66]) != etRoot)
        throw ECorruptDocument();
    const uint32_t miniFatStart = Get32(header + 60);
    if (miniFatStart != ENDOFCHAIN) {
        const QByteArray miniFat = ChainBytes(SectorChain(miniFatStart));
        for (qsizetype i = 0; i + 4 <= miniFat.size(); i += 4)
            FMiniFat.push_back(Get32(miniFat.constData() + i));
    }
    const char* rootEntry = Entry(0);
    const uint32_t miniSize = Get32(rootEntry + 120);
    // With size 0 the start field is not looked at, so its value does not matter.
    if (miniSize > 0) {
        FMiniStream = ChainBytes(SectorChain(Get32(rootEntry + 116)));
        if (uint64_t(FMiniStream.size()) < miniSize)
            throw ECorruptDocument();
        // Drops what follows the last mini sector in use: a size of 100 keeps 128 bytes, two mini
        // sectors. A chain that points further is then refused by MiniChain.
        FMiniStream.truncate(static_cast<qsizetype>(Ceil(miniSize, MiniSectorSize)) * MiniSectorSize);
    }
    FMiniSectorUsed.assign(FMiniStream.size() / MiniSectorSize, false);
    root.ClassId = GetGuid(rootEntry + 80);
    ReadEntries(root);
}

void TCompoundReader::ReadHeader()
{
    const char* header = FFile.constData();
    if (Get16(header + 28) != 0xFFFE || Get16(header + 32) != 6 || Get32(header + 56) != MiniStreamCutoff)
        throw ECorruptDocument();
    const uint16_t major = Get16(header + 26);
    const uint16_t shift = Get16(header + 30);
    // Only two layouts are taken: version 4 with 4096-byte sectors (1 << 12) and version 3 with
    // 512-byte ones (1 << 9). A mixture of the two is corrupt.
    if (major == 4 && shift == 12)
        FVersion4 = true;
    else if (major != 3 || shift != 9)
        throw ECorruptDocument();
    FSectorSize = 1u << shift;
    // The header occupies one full sector, in version 4 thus 4096 bytes, and the numbered sectors
    // start behind it. The check also keeps the subtraction below from wrapping.
    if (uint64_t(FFile.size()) < FSectorSize)
        throw ECorruptDocument();
    // A last sector cut short counts as padded with zeros.
    FSectorCount = Ceil(uint64_t(FFile.size()) - FSectorSize, FSectorSize);
    if (FSectorCount > MAXREGSECT)
        throw ECorruptDocument();
    FPadded = FFile;
    FPadded.resize(static_cast<qsizetype>(FSectorCount + 1) * FSectorSize, '\0');
    FSectorUsed.assign(FSectorCount, false);
}

void TCompoundReader::ReadFat()
{
    const char* header = FFile.constData();
    const uint32_t fatSectors = Get32(header + 44);
    // Checked before the count is used for anything, so a damaged number cannot lead to a huge
    // allocation or a long loop.
    if (fatSectors > FSectorCount)
        throw ECorruptDocument();
    std::vector<uint32_t> fatList;
    for (uint32_t i = 0; i < HeaderDifatEntries && fatList.size() < fatSectors; ++i)
        fatList.push_back(Get32(header + 76 + 4 * i));
    const uint32_t perDifat = FSectorSize / 4 - 1;
    std::vector<bool> difatSeen(FSectorCount, false);
    uint32_t difat = Get32(header + 68);
    // Entered only when the header's 109 places do not suffice. Each round adds entries, and
    // difatSeen refuses a list that comes back to a sector already read.
    while (fatList.size() < fatSectors) {
        if (difat >= FSectorCount || difatSeen[difat])
            throw ECorruptDocument();
        difatSeen[difat] = true;
        const char* p = Sector(difat);
        for (uint32_t i = 0; i < perDifat && fatList.size() < fatSectors; ++i)
            fatList.push_back(Get32(p + 4 * i));
        difat = Get32(p + 4 * perDifat);
    }
    FFat.reserve(static_cast<size_t>(fatSectors) * (FSectorSize / 4));
    // The order of the list counts: with 512-byte sectors the first one describes sectors 0 to
    // 127, the second 128 to 255, and so on.
    for (uint32_t sector : fatList) {
        if (sector >= FSectorCount)
            throw ECorruptDocument();
        const char* p = Sector(sector);
        for (uint32_t i = 0; i < FSectorSize / 4; ++i)
            FFat.push_back(Get32(p + 4 * i));
    }
}

const char* TCompoundReader::Sector(uint32_t sector) const
{
    // Sector 0 follows the header, hence the +1. The number is not checked here; callers compare
    // it with FSectorCount first.
    return FPadded.constData() + static_cast<qsizetype>(sector + 1) * FSectorSize;
}

const char* TCompoundReader::Entry(uint32_t id) const
{
    // Like Sector, this leaves the range check to the caller, which must know that the directory
    // holds the record.
    return FDirectory.constData() + static_cast<qsizetype>(id) * EntrySize;
}

// A sector belongs to one chain only: a second visit, by the same chain (a
// cycle) or by another, marks the file corrupt.
std::vector<uint32_t> TCompoundReader::SectorChain(uint32_t start)
{
    std::vector<uint32_t> chain;
    // Only ENDOFCHAIN ends a chain. The other markers are larger than any sector count and fail
    // the range test, so a chain running into a free or a table sector is corrupt. A start of
    // ENDOFCHAIN gives an empty chain.
    for (uint32_t sector = start; sector != ENDOFCHAIN; sector = FFat[sector]) {
        // Both limits are needed: the table may have more entries than the file has sectors, or
        // fewer.
        if (sector >= FSectorCount || sector >= FFat.size() || FSectorUsed[sector])
            throw ECorruptDocument();
        FSectorUsed[sector] = true;
        chain.push_back(sector);
    }
    return chain;
}

// The counterpart of SectorChain for 64-byte mini sectors, with links from the mini table. Where
// the file has no mini stream, any start but ENDOFCHAIN is refused.
std::vector<uint32_t> TCompoundReader::MiniChain(uint32_t start)
{
    std::vector<uint32_t> chain;
    for (uint32_t sector = start; sector != ENDOFCHAIN; sector = FMiniFat[sector]) {
        if (sector >= FMiniSectorUsed.size() || sector >= FMiniFat.size() || FMiniSectorUsed[sector])
            throw ECorruptDocument();
        FMiniSectorUsed[sector] = true;
        chain.push_back(sector);
    }
    return chain;
}

// Returns whole sectors, usually more than the stream's size; cutting to the exact length is left
// to the caller.
QByteArray TCompoundReader::ChainBytes(const std::vector<uint32_t>& chain)
{
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(chain.size()) * FSectorSize);
    for (uint32_t sector : chain)
        bytes.append(Sector(sector), FSectorSize);
    return bytes;
}

// The sibling trees are walked with an explicit stack, so a deep or looping
// directory neither exhausts the call stack nor runs forever.
void TCompoundReader::ReadEntries(TCompoundEntry& root)
{
    const uint32_t entryCount = static_cast<uint32_t>(FDirectory.size() / EntrySize);
    FEntryUsed.assign(entryCount, false);
    // The root counts as visited from the start, so a link leading back to it is found out like
    // any other repeated record.
    FEntryUsed[0] = true;
    std::vector<std::pair<TCompoundEntry*, uint32_t>> storages{{&root, 0}};
    while (!storages.empty()) {
        // Copied before the pop, because the loop below adds found storages to the same vector.
        auto [storage, storageId] = storages.back();
        storages.pop_back();
        // Starts with the storage's child link; from there the two sibling links of each record
        // lead to the rest. The order of the walk does not matter, as nothing relies on the order
        // of Children.
        std::vector<uint32_t> pending{Get32(Entry(storageId) + 76)};
        while (!pending.empty()) {
            const uint32_t id = pending.back();
            pending.pop_back();
            if (id == NOSTREAM)
                continue;
            // As each record can be taken once only, the walk ends after entryCount records at the
            // latest, however the links run.
            if (id >= entryCount || FEntryUsed[id])
                throw ECorruptDocument();
            FEntryUsed[id] = true;
            pending.push_back(Get32(Entry(id) + 68));
            pending.push_back(Get32(Entry(id) + 72));
            storage->Children.push_back(ReadEntry(id));
            if (storage->Children.back()->IsStorage)
                storages.emplace_back(storage->Children.back().get(), id);
        }
        // Possible only when all siblings have been collected, as equal names may sit anywhere in
        // a damaged tree.
        CheckUniqueNames(*storage);
    }
}

// Elements are found by name: two of one name in a storage make one of them
// unreachable, so the directory is damaged.
void TCompoundReader::CheckUniqueNames(const TCompoundEntry& storage)
{
    // Sorting pointers brings equal names next to each other, so comparing neighbours is enough,
    // and Children itself keeps its order.
    std::vector<const QString*> names;
    for (const auto& child : storage.Children)
        names.push_back(&child->Name);
    std::sort(names.begin(), names.end(), [](const QString* a, const QString* b) { return EntryNameLess(*a, *b); });
    for (size_t i = 1; i < names.size(); ++i)
        if (SameEntryName(*names[i - 1], *names[i]))
            throw ECorruptDocument();
}

std::unique_ptr<TCompoundEntry> TCompoundReader::ReadEntry(uint32_t id)
{
    const char* p = Entry(id);
    const uint16_t nameBytes = Get16(p + 64);
    const uint8_t type = static_cast<uint8_t>(p[66]);
    // The length includes the terminating zero, so 4 bytes are a name of one character and 64 one
    // of 31. The range is tested before the terminator is read, since the length decides where
    // that lies.
    if ((type != etStorage && type != etStream) || nameBytes < 4 || nameBytes > 64 || nameBytes % 2 != 0 ||
        Get16(p + nameBytes - 2) != 0)
        throw ECorruptDocument();
    auto entry = std::make_unique<TCompoundEntry>();
    // Leaves out the terminator: 22 bytes give 10 characters.
    for (int c = 0; c < nameBytes / 2 - 1; ++c)
        entry->Name.append(QChar(Get16(p + 2 * c)));
    entry->IsStorage = type == etStorage;
    if (entry->IsStorage) {
        entry->ClassId = GetGuid(p + 80);
        return entry;
    }
    // Version 3 files may leave garbage in the size's high half.
    const uint64_t size = FVersion4 ? (uint64_t(Get32(p + 124)) << 32 | Get32(p + 120)) : Get32(p + 120);
    // An empty stream needs no chain, and its start field is ignored.
    if (size == 0)
        return entry;
    if (size > MaxStreamSize)
        throw ECorruptDocument();
    const uint32_t start = Get32(p + 116);
    // The size alone decides which table the start number belongs to.
    if (size < MiniStreamCutoff) {
        const std::vector<uint32_t> chain = MiniChain(start);
        // A chain too short for the size is corrupt; a longer one is accepted and the surplus cut
        // off at the end.
        if (uint64_t(chain.size()) * MiniSectorSize < size)
            throw ECorruptDocument();
        for (uint32_t sector : chain)
            entry->Data.append(FMiniStream.constData() + static_cast<qsizetype>(sector) * MiniSectorSize,
                               MiniSectorSize);
    } else {
        const std::vector<uint32_t> chain = SectorChain(start);
        if (uint64_t(chain.size()) * FSectorSize < size)
            throw ECorruptDocument();
        entry->Data = ChainBytes(chain);
    }
    // The data was gathered in whole sectors: a stream of 100 bytes arrives as 128 and is cut to
    // 100 here.
    entry->Data.truncate(static_cast<qsizetype>(size));
    return entry;
}

bool HasSignature(const QByteArray& bytes)
{
    // The size test covers more than the signature: it guarantees the full version 3 header that
    // TCompoundReader reads from.
    return bytes.size() >= 512 && std::memcmp(bytes.constData(), Signature, sizeof Signature) == 0;
}

TStgResult ReadWholeFile(const QString& name, QByteArray& bytes)
{
    // Asked first so that a missing file is told apart from one that exists but cannot be opened.
    if (!QFile::exists(NativePath(name)))
        return STG_E_FILENOTFOUND;
    try {
        bytes = ReadFileBytes(name);
    } catch (const EFOpenError&) {
        return STG_E_ACCESSDENIED;
    } catch (const EOutOfResources&) {
        return STG_E_INSUFFICIENTMEMORY;
    } catch (const EStreamError&) {
        return STG_E_READFAULT;
    }
    return STG_S_OK;
}

TStgResult CheckMode(uint32_t mode)
{
    // The 0x70 bits are let through but have no effect on the documents here. Any flag outside
    // this set is refused instead of ignored.
    const uint32_t known = 3 | 0x70 | STGM_CREATE | STGM_TRANSACTED | STGM_DELETEONRELEASE;
    if ((mode & ~known) != 0 || (mode & 3) == 3)
        return STG_E_INVALIDFLAG;
    return STG_S_OK;
}

}  // namespace

TStgResult TCompoundDocument::Flush()
{
    if (FileName.isEmpty())
        return STG_S_OK;  // a document in memory only
    try {
        // The file image is complete in memory before the writing starts, so a failure while
        // building it does not touch the file.
        WriteFileAtomically(FileName, TCompoundWriter(Root).Build());
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    } catch (const Exception&) {
        return STG_E_WRITEFAULT;
    }
    // Reached only after a successful write; the error returns above leave the document marked as
    // changed.
    Dirty = false;
    return STG_S_OK;
}

// ------------------------------------------------------------------ texts

QString StgErrorMessage(TStgResult result)
{
    // Results with a counterpart among the system's error numbers borrow the system's text; the
    // others have a text of their own.
    switch (result) {
    case STG_S_OK:
        return QStringLiteral("A operação foi concluída.");
    case STG_S_FALSE:
        return QStringLiteral("O arquivo não é um arquivo composto.");
    case STG_E_FILENOTFOUND:
        return SysErrorMessage(ENOENT);
    case STG_E_ACCESSDENIED:
        return SysErrorMessage(EACCES);
    case STG_E_INSUFFICIENTMEMORY:
        return SysErrorMessage(ENOMEM);
    case STG_E_WRITEFAULT:
    case STG_E_READFAULT:
        return SysErrorMessage(EIO);
    case STG_E_FILEALREADYEXISTS:
        return SysErrorMessage(EEXIST);
    case STG_E_MEDIUMFULL:
        return SysErrorMessage(EFBIG);
    case STG_E_INVALIDFUNCTION:
        return QStringLiteral("Operação inválida.");
    case STG_E_INVALIDPARAMETER:
        return SysErrorMessage(EINVAL);
    case STG_E_INVALIDHEADER:
        return QStringLiteral("O cabeçalho do arquivo composto é inválido.");
    case STG_E_INVALIDNAME:
        return QStringLiteral("Nome inválido.");
    case STG_E_INVALIDFLAG:
        return QStringLiteral("Modo de acesso inválido.");
    case STG_E_DOCFILECORRUPT:
        return QStringLiteral("O arquivo composto está danificado.");
    case STG_E_CLASSNOTREGISTERED:
        return QStringLiteral("Classe não registrada.");
    default:
        // A code not listed is shown in hexadecimal, padded with zeros to eight digits.
        return QStringLiteral("Erro 0x%1.").arg(result, 8, 16, QLatin1Char('0'));
    }
}

// ------------------------------------------------------------------ stream

TStgStream::TStgStream(std::shared_ptr<TCompoundDocument> document, TCompoundEntry* entry, uint32_t mode)
    : FDocument(std::move(document)), FEntry(entry), FReadable((mode & 3) != STGM_WRITE),
      FWritable((mode & 3) != STGM_READ)
{
    // Undone by the destructor. The plain entry pointer relies on FDocument, which keeps the tree
    // alive for as long as the stream exists.
    FEntry->StreamOpen = true;
}

TStgStream::~TStgStream() { FEntry->StreamOpen = false; }

TStgResult TStgStream::Read(void* buffer, uint32_t count, uint32_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!FReadable)
        return STG_E_ACCESSDENIED;
    const uint64_t size = Size();
    // Seek may leave the position beyond the end; testing for that first keeps the subtraction
    // from wrapping. With size 10, position 8 and count 5, two bytes are read. A short or empty
    // read is still STG_S_OK, so callers have to look at bytesRead.
    const uint32_t moved = FPosition >= size ? 0 : static_cast<uint32_t>(std::min<uint64_t>(count, size - FPosition));
    if (moved > 0)
        std::memcpy(buffer, FEntry->Data.constData() + FPosition, moved);
    FPosition += moved;
    if (bytesRead)
        *bytesRead = moved;
    return STG_S_OK;
}

TStgResult TStgStream::Write(const void* buffer, uint32_t count, uint32_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    if (!FWritable)
        return STG_E_ACCESSDENIED;
    // Writing nothing changes nothing: a position beyond the end does not grow the stream, and the
    // document is not marked as changed.
    if (count == 0)
        return STG_S_OK;
    const uint64_t end = FPosition + count;
    // Growing goes through SetSize, which fills any gap with zeros: size 10, position 20 and 5
    // bytes give size 25 with zeros at 10 to 19. If it fails, content and position stay as they
    // were.
    if (end > Size()) {
        const TStgResult grown = SetSize(end);
        if (!StgSucceeded(grown))
            return grown;
    }
    std::memcpy(FEntry->Data.data() + FPosition, buffer, count);
    FPosition = end;
    FDocument->Dirty = true;
    if (bytesWritten)
        *bytesWritten = count;
    return STG_S_OK;
}

TStgResult TStgStream::Seek(int64_t offset, TStgSeekOrigin origin, uint64_t* newPosition)
{
    int64_t base = 0;
    if (origin == STREAM_SEEK_CUR)
        base = static_cast<int64_t>(FPosition);
    else if (origin == STREAM_SEEK_END)
        base = static_cast<int64_t>(Size());
    else if (origin != STREAM_SEEK_SET)
        return STG_E_INVALIDFUNCTION;
    // The result must lie between 0 and MaxStreamSize. The upper test adds in unsigned numbers,
    // because a very large offset would overflow the signed sum. A position beyond the end is
    // allowed and does not change the size.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && uint64_t(base) + uint64_t(offset) > MaxStreamSize))
        return STG_E_INVALIDFUNCTION;
    FPosition = static_cast<uint64_t>(base + offset);
    if (newPosition)
        *newPosition = FPosition;
    return STG_S_OK;
}

// Cuts the stream or extends it with zeros. The position is not moved, so after a cut it may lie
// beyond the end, where Read returns no bytes.
TStgResult TStgStream::SetSize(uint64_t newSize)
{
    if (!FWritable)
        return STG_E_ACCESSDENIED;
    if (newSize > MaxStreamSize)
        return STG_E_MEDIUMFULL;
    try {
        // Doubles the capacity when it runs out, so many small writes do not copy the content each
        // time. A capacity of 1000 that must hold 1001 bytes becomes 2000, and MaxStreamSize is
        // the limit.
        if (newSize > uint64_t(FEntry->Data.capacity()))
            FEntry->Data.reserve(static_cast<qsizetype>(std::min<uint64_t>(
                std::max<uint64_t>(newSize, 2 * uint64_t(FEntry->Data.capacity())), MaxStreamSize)));
        FEntry->Data.resize(static_cast<qsizetype>(newSize), '\0');
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    FDocument->Dirty = true;
    return STG_S_OK;
}

uint64_t TStgStream::Size() const { return static_cast<uint64_t>(FEntry->Data.size()); }

// ----------------------------------------------------------------- storage

TStgStorage::TStgStorage(std::shared_ptr<TCompoundDocument> document, TCompoundEntry* entry)
    : FDocument(std::move(document)), FEntry(entry)
{
}

// Common part of CreateStream and CreateStorage. `entry` is set only on success, and the new
// element is in memory until the document is flushed.
TStgResult TStgStorage::CreateElement(const QString& name, uint32_t mode, bool storage, TCompoundEntry*& entry)
{
    if (const TStgResult checked = CheckMode(mode); !StgSucceeded(checked))
        return checked;
    if (!ValidEntryName(name))
        return STG_E_INVALIDNAME;
    // Both must allow writing, the document and the mode asked for the element.
    if (!FDocument->Writable() || (mode & 3) == STGM_READ)
        return STG_E_ACCESSDENIED;
    auto& children = FEntry->Children;
    // Looks at the name only, not the kind, because a stream and a storage in one storage may not
    // share a name.
    auto existing = std::find_if(children.begin(), children.end(),
                                 [&name](const auto& child) { return SameEntryName(child->Name, name); });
    if (existing != children.end()) {
        if (!(mode & STGM_CREATE))
            return STG_E_FILEALREADYEXISTS;
        if ((*existing)->StreamOpen)
            return STG_E_ACCESSDENIED;
        children.erase(existing);
    }
    children.push_back(std::make_unique<TCompoundEntry>());
    entry = children.back().get();
    entry->Name = name;
    entry->IsStorage = storage;
    FDocument->Dirty = true;
    return STG_S_OK;
}

// Common part of OpenStream and OpenStorage. The kind has to match: asking for a stream where a
// storage has that name gives STG_E_FILENOTFOUND.
TStgResult TStgStorage::FindElement(const QString& name, uint32_t mode, bool storage, TCompoundEntry*& entry)
{
    if (const TStgResult checked = CheckMode(mode); !StgSucceeded(checked))
        return checked;
    if ((mode & 3) != STGM_READ && !FDocument->Writable())
        return STG_E_ACCESSDENIED;
    for (const auto& child : FEntry->Children)
        if (child->IsStorage == storage && SameEntryName(child->Name, name)) {
            entry = child.get();
            return STG_S_OK;
        }
    return STG_E_FILENOTFOUND;
}

TStgResult TStgStorage::CreateStream(const QString& name, uint32_t mode, IStreamPtr& stream)
{
    TCompoundEntry* entry = nullptr;
    const TStgResult result = CreateElement(name, mode, false, entry);
    if (StgSucceeded(result))
        stream = std::make_shared<TStgStream>(FDocument, entry, mode);
    return result;
}

TStgResult TStgStorage::OpenStream(const QString& name, uint32_t mode, IStreamPtr& stream)
{
    TCompoundEntry* entry = nullptr;
    const TStgResult result = FindElement(name, mode, false, entry);
    if (!StgSucceeded(result))
        return result;
    // Applies to reading too: a second stream on the same entry has to wait until the first is
    // released.
    if (entry->StreamOpen)
        return STG_E_ACCESSDENIED;
    stream = std::make_shared<TStgStream>(FDocument, entry, mode);
    return STG_S_OK;
}

TStgResult TStgStorage::CreateStorage(const QString& name, uint32_t mode, IStoragePtr& storage)
{
    TCompoundEntry* entry = nullptr;
    const TStgResult result = CreateElement(name, mode, true, entry);
    // The storage does not keep `mode`; later changes through it depend on whether the document is
    // writable.
    if (StgSucceeded(result))
        storage = std::make_shared<TStgStorage>(FDocument, entry);
    return result;
}

TStgResult TStgStorage::OpenStorage(const QString& name, uint32_t mode, IStoragePtr& storage)
{
    TCompoundEntry* entry = nullptr;
    const TStgResult result = FindElement(name, mode, true, entry);
    if (StgSucceeded(result))
        storage = std::make_shared<TStgStorage>(FDocument, entry);
    return result;
}

TStgResult TStgStorage::SetClass(const QUuid& classId)
{
    if (!FDocument->Writable())
        return STG_E_ACCESSDENIED;
    // Changes the tree only; the file gets the identifier with the next flush.
    FEntry->ClassId = classId;
    FDocument->Dirty = true;
    return STG_S_OK;
}

QUuid TStgStorage::ClassId() const { return FEntry->ClassId; }

// Names of streams and storages alike. After reading a file they come in the order the directory
// was walked, not sorted.
QStringList TStgStorage::ElementNames() const
{
    QStringList names;
    for (const auto& child : FEntry->Children)
        names.append(child->Name);
    return names;
}

TStgResult TStgStorage::Commit()
{
    if (!FDocument->Writable())
        return STG_E_ACCESSDENIED;
    // Saves the whole document, whichever of its storages the call is made on. A document in
    // memory only has nothing to write and succeeds.
    return FDocument->Flush();
}

TStgResult TStgStorage::SaveTo(const TStgWriter& write) const
{
    try {
        // Sends the whole document from its root, not just this storage. It leaves the Dirty mark
        // alone and needs no write access, so it also serves for copies and for documents in
        // memory.
        return TCompoundWriter(FDocument->Root).Write(write) ? STG_S_OK : STG_E_WRITEFAULT;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

// ---------------------------------------------------------------- functions

TStgResult StgCreateDocfile(const QString& name, uint32_t mode, IStoragePtr& storage)
{
    if (const TStgResult checked = CheckMode(mode); !StgSucceeded(checked))
        return checked;
    if ((mode & 3) == STGM_READ)
        return STG_E_INVALIDFLAG;
    QString fileName = name;
    if (fileName.isEmpty()) {
        try {
            fileName = GetTempFileName(GetTempPath(), QStringLiteral("stg"));
        } catch (const Exception&) {
            return STG_E_ACCESSDENIED;
        }
        // STGM_CREATE keeps the next check from refusing the temporary file if it is already
        // there, and the other flag removes the file with the last handle.
        mode |= STGM_DELETEONRELEASE | STGM_CREATE;
    }
    if (!(mode & STGM_CREATE) && FileExists(fileName))
        return STG_E_FILEALREADYEXISTS;
    auto document = std::make_shared<TCompoundDocument>(fileName, mode);
    // A new document exists on disk at once, as an empty compound file. One
    // that replaces an existing file leaves that file whole until it is
    // written (on Commit, or on release in direct mode), and is refused now
    // where the file could not be replaced.
    if (FileExists(fileName)) {
        try {
            TFileReplacement(fileName).Discard();
        } catch (const Exception&) {
            return STG_E_ACCESSDENIED;
        }
        // Marks the document as changed although its tree is still empty, so that in direct mode
        // the old file is replaced on release even when nothing was added.
        document->Dirty = true;
    } else if (const TStgResult written = document->Flush(); !StgSucceeded(written)) {
        return written;
    }
    // The storage shares ownership of the document, which keeps the pointer to its root valid.
    storage = std::make_shared<TStgStorage>(document, &document->Root);
    return STG_S_OK;
}

TStgResult StgCreateMemoryDocfile(uint32_t mode, IStoragePtr& storage)
{
    if (const TStgResult checked = CheckMode(mode); !StgSucceeded(checked))
        return checked;
    // A document that cannot be written would stay empty for good, and without a file there is
    // nothing to delete on release.
    if ((mode & 3) == STGM_READ || (mode & STGM_DELETEONRELEASE))
        return STG_E_INVALIDFLAG;
    auto document = std::make_shared<TCompoundDocument>(QString(), mode);
    storage = std::make_shared<TStgStorage>(document, &document->Root);
    return STG_S_OK;
}

TStgResult StgOpenStorage(const QString& name, uint32_t mode, IStoragePtr& storage)
{
    if (const TStgResult checked = CheckMode(mode); !StgSucceeded(checked))
        return checked;
    QByteArray bytes;
    if (const TStgResult read = ReadWholeFile(name, bytes); !StgSucceeded(read))
        return read;
    // Has to precede the reader, which relies on the 512 bytes this check ensures. It also
    // separates a file of another kind from a damaged compound file.
    if (!HasSignature(bytes))
        return STG_E_INVALIDHEADER;
    // An existing file is not deleted on release, even when the caller passes the flag.
    auto document = std::make_shared<TCompoundDocument>(name, mode & ~STGM_DELETEONRELEASE);
    try {
        // The reader fills the new document directly. If it throws, the half-built tree goes with
        // the document, `storage` is not touched, and nothing is saved since Dirty is still false.
        TCompoundReader(bytes).Read(document->Root);
    } catch (const ECorruptDocument&) {
        return STG_E_DOCFILECORRUPT;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    storage = std::make_shared<TStgStorage>(document, &document->Root);
    return STG_S_OK;
}

TStgResult StgIsStorageFile(const QString& name)
{
    if (!QFile::exists(NativePath(name)))
        return STG_E_FILENOTFOUND;
    try {
        TFileStream file(name, fmOpenRead | fmShareDenyNone);
        QByteArray head(512, '\0');
        // A file shorter than 512 bytes leaves a shorter array, which HasSignature refuses, so the
        // answer is STG_S_FALSE. The tables are not examined: a damaged compound file still
        // passes.
        head.resize(file.Read(head.data(), head.size()));
        return HasSignature(head) ? STG_S_OK : STG_S_FALSE;
    } catch (const EFOpenError&) {
        return STG_E_ACCESSDENIED;
    }
}

TStgResult WriteClassStg(TStgStorage& storage, const QUuid& classId) { return storage.SetClass(classId); }

// Looks nothing up: whatever the name, the caller gets a null identifier and
// STG_E_CLASSNOTREGISTERED.
TStgResult CLSIDFromProgID(const QString& progId, QUuid& classId)
{
    Q_UNUSED(progId);
    classId = QUuid();
    return STG_E_CLASSNOTREGISTERED;
}
