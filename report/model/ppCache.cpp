/*
 * Stores fixed-size page records in one growable stream per record size, and moves those streams
 * from memory to temporary files when a write fails. The manager registers cacheables, gives them
 * their stream, count and position, and then has them save or restore a page; each cacheable works
 * out its own offset from those values. A failed write travels back as an event: the manager swaps
 * the streams, refreshes the registered cacheables, and the write is tried again. Cacheables hold
 * bare pointers to streams the manager owns, so their properties must be set anew whenever streams
 * or registrations change.
 */
#include "report/model/ppCache.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppClass.h"
#include "report/foundation/ppRTTINames.h"

#include <algorithm>

namespace {

// The memory of a cache: fixed blocks, so a growing stream never holds
// twice its bytes the way a doubling buffer does, and never moves what it
// has. Bytes between the end and a later write read as zeros.
class TBlockStream : public TStream {
public:
    static constexpr int64_t BlockSize = 16 * 1024;

    int64_t Read(void* aBuffer, int64_t aCount) override
    {
        // After a Seek or a shrink the position may lie beyond the end, which makes the difference
        // negative. The outer max turns that, like a negative aCount, into an empty read.
        const int64_t count = std::max<int64_t>(0, std::min(aCount, FSize - FPosition));
        Copy(static_cast<char*>(aBuffer), count, false);
        return count;
    }
    int64_t Write(const void* aBuffer, int64_t aCount) override
    {
        if (aCount <= 0)
            return 0;
        if (FPosition + aCount > FSize)
            SetSize(FPosition + aCount);
        Copy(static_cast<char*>(const_cast<void*>(aBuffer)), aCount, true);
        return aCount;
    }
    int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin) override
    {
        const int64_t base = aOrigin == soBeginning ? 0 : (aOrigin == soCurrent ? FPosition : FSize);
        // Only the lower bound is clamped. A position past the end is kept: a read there gives 0
        // bytes, and a write grows the stream over the gap.
        FPosition = std::max<int64_t>(0, base + aOffset);
        return FPosition;
    }
    void SetSize(int64_t aNewSize) override
    {
        if (aNewSize < 0)
            throw EStreamError(QStringLiteral("TppCacheManager: negative cache size"));
        // Rounds up to whole blocks: 20000 bytes need (20000 + 16383) / 16384 = 2 blocks.
        const std::size_t blocks = static_cast<std::size_t>((aNewSize + BlockSize - 1) / BlockSize);
        // A shrink clears the rest of the last block it keeps, or a later growth would show old
        // bytes instead of zeros. Cut to 20000 bytes, block 1 is cleared from byte 3616 on. A size
        // on a block boundary leaves no such rest, as the resize drops the blocks behind it.
        if (aNewSize < FSize && aNewSize % BlockSize != 0)
            std::fill(Block(aNewSize) + aNewSize % BlockSize, Block(aNewSize) + BlockSize, '\0');
        // Only the blocks added are made (zeroed): growing by a record must
        // not cost a walk over every block held.
        const std::size_t held = FBlocks.size();
        FBlocks.resize(blocks);
        for (std::size_t i = held; i < blocks; ++i)
            FBlocks[i] = std::make_unique<char[]>(BlockSize);
        FSize = aNewSize;
    }
    int64_t GetSize() override { return FSize; }

private:
    // The offset must fall in a block already held. Copy can rely on that because Read clamps its
    // count and Write grows the stream first.
    char* Block(int64_t aOffset) { return FBlocks[static_cast<std::size_t>(aOffset / BlockSize)].get(); }

    // Splits the bytes at block borders and moves FPosition along. Ten bytes at position 16380 go
    // as 4 at the end of block 0 and 6 at the start of block 1.
    void Copy(char* aBuffer, int64_t aCount, bool aToStream)
    {
        while (aCount > 0) {
            const int64_t inBlock = FPosition % BlockSize;
            const int64_t chunk = std::min(aCount, BlockSize - inBlock);
            char* place = Block(FPosition) + inBlock;
            if (aToStream)
                std::copy_n(aBuffer, chunk, place);
            else
                std::copy_n(place, chunk, aBuffer);
            aBuffer += chunk;
            aCount -= chunk;
            FPosition += chunk;
        }
    }

    std::vector<std::unique_ptr<char[]>> FBlocks;
    int64_t FSize = 0;
    int64_t FPosition = 0;
};

// One factory shared by all managers. While it is empty it tests false and NewMemoryStream makes a
// TBlockStream; a change affects only streams made afterwards.
TppCacheStreamFactory& MemoryStreamFactory()
{
    static TppCacheStreamFactory factory;
    return factory;
}

std::unique_ptr<TStream> NewMemoryStream()
{
    if (MemoryStreamFactory())
        return MemoryStreamFactory()();
    return std::make_unique<TBlockStream>();
}

} // namespace

// ---------------------------------------------------------------------------
// TppCacheable

VELMIRA_CLASS_INFO(TppCacheable, table) {}

TppCacheable::TppCacheable(TComponent* aOwner) : TppRelative(aOwner) {}

void TppCacheable::FreeCache(int32_t) {}

void TppCacheable::RestoreFromCache(int32_t) {}

void TppCacheable::SaveToCache(int32_t) {}

// With record size 20, count 3 and position 1, page 2 lies at 20 x (2 x 3 + 1) = 140. The factors
// are widened first, so the product is not limited to 32 bits.
int64_t TppCacheable::RecordOffset(int32_t aCachePageNo) const
{
    return int64_t(FCacheRecordSize) * (int64_t(aCachePageNo) * FCacheCount + FCachePosition);
}

bool TppCacheable::ReadCacheRecord(int32_t aCachePageNo, void* aRecord)
{
    if (!FCacheStream || FCacheRecordSize <= 0 || aCachePageNo < 0)
        return false;
    const int64_t offset = RecordOffset(aCachePageNo);
    // The whole record must lie inside the stream. A page skipped by a later write does lie inside
    // it, and is read as zeros with a result of true.
    if (offset + FCacheRecordSize > FCacheStream->GetSize())
        return false;
    FCacheStream->Seek(offset, soBeginning);
    FCacheStream->ReadBuffer(aRecord, FCacheRecordSize);
    return true;
}

// A record beyond the end goes to its own offset: growing the stream there
// fills the gap with zeros, so no later record lands in another's place.
bool TppCacheable::TryWrite(int64_t aOffset, const void* aRecord)
{
    try {
        if (aOffset > FCacheStream->GetSize())
            FCacheStream->SetSize(aOffset);
        FCacheStream->Seek(aOffset, soBeginning);
        FCacheStream->WriteBuffer(aRecord, FCacheRecordSize);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

void TppCacheable::WriteCacheRecord(int32_t aCachePageNo, const void* aRecord)
{
    if (!FCacheStream || FCacheRecordSize <= 0 || aCachePageNo < 0)
        return;
    if (TryWrite(RecordOffset(aCachePageNo), aRecord))
        return;
    // A switch that cannot make its files ends as the cache error below.
    try {
        SendEventNotify(this, ppevCacheSwitch, nullptr);
    } catch (const Exception&) {
    }
    // Stream and offset are taken afresh, because a switch replaces the stream and sets this
    // object's properties again while the event is handled.
    if (!FCacheStream || !TryWrite(RecordOffset(aCachePageNo), aRecord))
        SendEventNotify(this, ppevCacheError, nullptr);
}

// ---------------------------------------------------------------------------
// TppCacheManager

VELMIRA_CLASS_INFO(TppCacheManager, table) {}

TppCacheManager::TppCacheManager(TComponent* aOwner) : TppCommunicator(aOwner), FReport(aOwner)
{
    FCachePath = ppGetTempPath();
    // These are the two events WriteCacheRecord sends; EventNotify answers them with SwitchCache
    // and RaiseException.
    SetEventNotifies(TppEvents{static_cast<uint8_t>(ppevCacheSwitch), static_cast<uint8_t>(ppevCacheError)});
    if (auto* report = dynamic_cast<TppCustomReport*>(FReport))
        report->AddCacheManager(this);
}

TppCacheManager::~TppCacheManager()
{
    if (auto* report = dynamic_cast<TppCustomReport*>(FReport))
        report->RemoveCacheManager(this);
    // This calls into the registered cacheables, so they must still exist here. One destroyed
    // earlier has to have left the list through Notify or RemoveCacheable.
    FreeCaches();
    DeleteCacheFiles();
}

void TppCacheManager::SetMemoryStreamFactory(TppCacheStreamFactory aFactory)
{
    MemoryStreamFactory() = std::move(aFactory);
}

void TppCacheManager::SetCachePath(const QString& aValue)
{
    FCachePath = aValue;
    if (!FCachePath.isEmpty() && !FCachePath.endsWith(u'/') && !FCachePath.endsWith(u'\\'))
        FCachePath += u'/';
}

void TppCacheManager::SetCacheType(TppCacheType aValue)
{
    // With no caches built yet, the switch just records the type, and AllocateCache then makes
    // file streams from the start.
    if (FCacheType == ppctMemory && aValue == ppctFile)
        SwitchCache();
}

void TppCacheManager::AddCacheable(TppCacheable* aCacheable)
{
    if (!aCacheable || std::find(FCacheables.begin(), FCacheables.end(), aCacheable) != FCacheables.end())
        return;
    // The order of this list decides the positions within a page. A new entry also raises the
    // count of its size, which shifts the offsets of that size, so BuildCache registers all
    // objects before any record is written.
    FCacheables.push_back(aCacheable);
    FPlacesValid = false;
    aCacheable->AddEventNotify(this);
}

void TppCacheManager::RemoveCacheable(TppCacheable* aCacheable)
{
    auto it = std::find(FCacheables.begin(), FCacheables.end(), aCacheable);
    if (it == FCacheables.end())
        return;
    // Without a stream, ReadCacheRecord returns false and WriteCacheRecord does nothing, so a
    // removed cacheable cannot reach a stream the manager frees later.
    aCacheable->SetCacheStream(nullptr);
    FCacheables.erase(it);
    FPlacesValid = false;
    aCacheable->RemoveEventNotify(this);
}

void TppCacheManager::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    if (aOperation == ppopRemove)
        if (auto* cacheable = dynamic_cast<TppCacheable*>(aCommunicator))
            RemoveCacheable(cacheable);
    inherited::Notify(aCommunicator, aOperation);
}

void TppCacheManager::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    if (aEventID == ppevCacheSwitch)
        SwitchCache();
    else if (aEventID == ppevCacheError)
        RaiseException();
}

// The result points into FCaches and holds only until that vector changes.
TppCacheManager::TCache* TppCacheManager::FindCache(int32_t aRecordSize)
{
    for (TCache& cache : FCaches)
        if (cache.RecordSize == aRecordSize)
            return &cache;
    return nullptr;
}

void TppCacheManager::SetCacheableProperties(TppCacheable* aCacheable)
{
    const int32_t size = aCacheable->GetCacheRecordSize();
    TCache* cache = FindCache(size);
    aCacheable->SetCacheStream(cache ? cache->Stream.get() : nullptr);
    aCacheable->SetCachePageCount(FCachePageCount);
    const TPlace place = PlaceOf(aCacheable);
    aCacheable->SetCacheCount(place.Count);
    aCacheable->SetCachePosition(place.Position);
}

// A cacheable not registered stands first among the registered ones of its
// size. A registered one whose record size changed since the places were
// worked out has them worked out again.
TppCacheManager::TPlace TppCacheManager::PlaceOf(const TppCacheable* aCacheable)
{
    const int32_t size = aCacheable->GetCacheRecordSize();
    auto it = FPlaces.find(aCacheable);
    if (!FPlacesValid || (it != FPlaces.end() && it->second.RecordSize != size)) {
        PlaceCacheables();
        it = FPlaces.find(aCacheable);
    }
    if (it != FPlaces.end())
        return it->second;
    const auto count = FSizeCounts.find(size);
    return {size, count == FSizeCounts.end() ? 0 : count->second, 0};
}

// Needs two passes, since a count is final only after the whole list was seen. Record sizes 8, 20,
// 8 give positions 0, 0, 1 and counts 2, 1, 2.
void TppCacheManager::PlaceCacheables()
{
    FPlaces.clear();
    FSizeCounts.clear();
    for (const TppCacheable* cacheable : FCacheables) {
        const int32_t size = cacheable->GetCacheRecordSize();
        FPlaces[cacheable] = {size, 0, FSizeCounts[size]++};
    }
    for (auto& [cacheable, place] : FPlaces)
        place.Count = FSizeCounts[place.RecordSize];
    FPlacesValid = true;
}

std::unique_ptr<TStream> TppCacheManager::NewFileStream()
{
    // Hold and name are stored before the file is opened, so DeleteCacheFiles still finds it if
    // Open throws. The reference survives growth of the vector, which holds pointers.
    const THeldTempFile& file =
        *FCacheFileHolds.emplace_back(std::make_unique<THeldTempFile>(FCachePath, QStringLiteral("cch")));
    FCacheFileNames.push_back(file.FileName());
    return file.Open();
}

void TppCacheManager::AllocateCache(TppCacheable* aCacheable)
{
    const int32_t size = aCacheable->GetCacheRecordSize();
    if (TCache* cache = FindCache(size)) {
        // The first cacheable of a size makes the stream with LastPosition 0; two more raise it to
        // 1 and 2. This must run once per cacheable, starting from empty FCaches, because
        // DumpCache takes LastPosition + 1 as the number of records per page.
        ++cache->LastPosition;
        aCacheable->SetCachePosition(cache->LastPosition);
        return;
    }
    TCache cache;
    cache.RecordSize = size;
    cache.Stream = FCacheType == ppctFile ? NewFileStream() : NewMemoryStream();
    FCaches.push_back(std::move(cache));
    aCacheable->SetCachePosition(0);
}

void TppCacheManager::BuildCache(const std::vector<TppCacheable*>& aList)
{
    for (TppCacheable* cacheable : aList)
        if (cacheable)
            AddCacheable(cacheable);
    for (TppCacheable* cacheable : FCacheables)
        AllocateCache(cacheable);
    // Properties wait for a loop of their own, when all streams exist and the counts are final.
    for (TppCacheable* cacheable : FCacheables)
        SetCacheableProperties(cacheable);
}

void TppCacheManager::ResetCache()
{
    FreeCaches();
    std::vector<TppCacheable*> list;
    if (auto* report = dynamic_cast<TppCustomReport*>(FReport))
        report->GetCacheables([&list](TppCacheable* aCacheable) { list.push_back(aCacheable); }, this);
    BuildCache(list);
}

void TppCacheManager::ResetCacheWithObjectList(const std::vector<TppCacheable*>& aList)
{
    FreeCaches();
    BuildCache(aList);
}

void TppCacheManager::WriteCache(int32_t aCachePageNo)
{
    // A failed write may switch the streams; each cacheable takes its
    // properties afresh.
    const std::vector<TppCacheable*> cacheables = FCacheables;
    for (TppCacheable* cacheable : cacheables) {
        SetCacheableProperties(cacheable);
        cacheable->SaveToCache(aCachePageNo);
    }
    // Holds the highest page number written, not a number of pages; -1 means empty. Writing page 2
    // again after page 5 leaves it at 5.
    FCachePageCount = std::max(FCachePageCount, aCachePageNo);
}

void TppCacheManager::ReadCache(int32_t aCachePageNo)
{
    // Walks a copy, so the loop stays valid if a restore changes the registration.
    const std::vector<TppCacheable*> cacheables = FCacheables;
    for (TppCacheable* cacheable : cacheables) {
        SetCacheableProperties(cacheable);
        cacheable->RestoreFromCache(aCachePageNo);
    }
}

void TppCacheManager::DumpCache(int32_t aCachePageNo)
{
    if (FCachePageCount < 0 || aCachePageNo < 0)
        return;
    if (FDumpNotification) {
        const std::vector<TppCacheable*> cacheables = FCacheables;
        for (TppCacheable* cacheable : cacheables) {
            // Stream and offsets must be right and the records still in place here, since
            // FreeCache may read them to find what to release. The streams are therefore cut only
            // after this loop.
            SetCacheableProperties(cacheable);
            cacheable->FreeCache(aCachePageNo);
            cacheable->SetCachePageCount(aCachePageNo - 1);
        }
    }
    for (TCache& cache : FCaches) {
        // aCachePageNo is the first page dropped. With record size 20, LastPosition 2 and page 4,
        // 20 x 3 x 4 = 240 bytes stay, which are pages 0 to 3. A shorter stream is left as it is.
        const int64_t bytes = int64_t(cache.RecordSize) * (cache.LastPosition + 1) * aCachePageNo;
        if (cache.Stream->GetSize() > bytes)
            cache.Stream->SetSize(bytes);
    }
    FCachePageCount = aCachePageNo - 1;
}

void TppCacheManager::FreeCaches()
{
    const std::vector<TppCacheable*> cacheables = FCacheables;
    for (TppCacheable* cacheable : cacheables) {
        SetCacheableProperties(cacheable);
        cacheable->FreeCache(0);
        cacheable->SetCachePageCount(-1);
    }
    FCachePageCount = -1;
    // Detaching comes after every FreeCache call and before the streams go, so no cacheable is
    // left with a pointer to a destroyed stream. The copy is needed because RemoveCacheable erases
    // from FCacheables.
    for (TppCacheable* cacheable : cacheables)
        RemoveCacheable(cacheable);
    // The streams are destroyed before their files are removed. FCacheType stays as it is, so a
    // manager that moved to files builds its next cache on files too.
    FCaches.clear();
    DeleteCacheFiles();
}

// Files of a failed switch are listed as soon as they exist, so they go too.
void TppCacheManager::DeleteCacheFiles()
{
    for (const std::unique_ptr<THeldTempFile>& file : FCacheFileHolds)
        file->Remove();
    FCacheFileNames.clear();
    FCacheFileHolds.clear();
}

void TppCacheManager::SwitchCache()
{
    if (FCacheType == ppctFile)
        RaiseException();
    FCacheType = ppctFile;
    for (TCache& cache : FCaches) {
        std::unique_ptr<TStream> file = NewFileStream();
        // Copying starts at the stream's current position, which the last record access left
        // anywhere.
        cache.Stream->Seek(0, soBeginning);
        if (cache.Stream->GetSize() > 0)
            file->CopyFrom(*cache.Stream, cache.Stream->GetSize());
        file->Seek(0, soEnd);
        cache.Stream = std::move(file);
    }
    // The cacheables still point to the memory streams just destroyed, so they get the new ones
    // before any further read or write.
    for (TppCacheable* cacheable : FCacheables)
        SetCacheableProperties(cacheable);
}

void TppCacheManager::RaiseException()
{
    // The engine is told to stop only while it is printing; the exception is raised in either
    // case.
    if (auto* report = dynamic_cast<TppCustomReport*>(FReport))
        if (TppCustomEngine* engine = report->GetEngine(); engine && engine->GetPrinting())
            engine->SetStopPrinting(true);
    throw EPrintError(ppLoadStr(284));
}

// ---------------------------------------------------------------------------
// TraTppCacheableRTTI

namespace {

// The constructor and GetPropList share this table, so a row added here is both readable and
// listed.
const std::vector<TAdapterName<TppCacheable>>& CacheableNames()
{
    using C = TppCacheable;
    static const std::vector<TAdapterName<C>> names = {
        {"CacheCount", daInteger, nullptr, nullptr, [](C& c) { return TraValue(c.GetCacheCount()); }, {}},
        {"CachePageCount", daInteger, nullptr, nullptr, [](C& c) { return TraValue(c.GetCachePageCount()); }, {}},
        {"CachePosition", daInteger, nullptr, nullptr, [](C& c) { return TraValue(c.GetCachePosition()); }, {}},
        {"CacheRecordSize", daInteger, nullptr, nullptr, [](C& c) { return TraValue(c.GetCacheRecordSize()); }, {}},
        {"CacheStream", daClass, nullptr, ppStreamClass, [](C& c) { return TraValue(c.GetCacheStream()); }, {}},
    };
    return names;
}

} // namespace

VELMIRA_CLASS_INFO(TraTppCacheableRTTI, table) {}

TraTppCacheableRTTI::TraTppCacheableRTTI() : TraNamedRTTI(CacheableNames()) {}

void TraTppCacheableRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    for (const auto& entry : CacheableNames())
        aPropList.AddProp(QLatin1String(entry.Name));
}

TClass TraTppCacheableRTTI::RefClass() const
{
    return TppCacheable::ClassInfo();
}

void RegisterCacheClasses()
{
    // The static initializer runs once, so repeated calls do not register the class again.
    static const bool registered = [] {
        RegisterRTTIClass(RTTIClass<TraTppCacheableRTTI>());
        return true;
    }();
    (void)registered;
}
