#pragma once
// The per-page state cache. Generating page N needs the state every report
// object had at the end of page N - 1. Instead of generating pages 1 to N - 1
// again, every object with such state (engine, bands, groups, components)
// saves it at the end of each page as a fixed-size record, and reads back the
// record of page N - 1 when page N is generated again.
//
// TppCacheable is the base of those objects; TppCacheManager keeps the
// records: one stream per record size, holding page after page the records of
// every cacheable of that size in registration order, so a record lies at
// size x (page x count + position). The streams are kept in memory until a
// write fails; then they move, once and for good, to "cch" files in
// CachePath, deleted when the cache is freed.

#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppRelatv.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TStream;
class TppCacheManager;
class THeldTempFile;

class TppCacheable : public TppRelative {
    VELMIRA_CLASS(TppCacheable, TppRelative)

public:
    explicit TppCacheable(TComponent* aOwner);

    // Releases what the records from that page on hold (bookmarks ...).
    virtual void FreeCache(int32_t aCachePageNo);
    virtual void RestoreFromCache(int32_t aCachePageNo);
    virtual void SaveToCache(int32_t aCachePageNo);

    // CacheRecordSize bytes of the page's record into aRecord; false, with
    // aRecord untouched, for a record that was never written.
    bool ReadCacheRecord(int32_t aCachePageNo, void* aRecord);
    // Writes the record at its offset (a gap before it reads as zeros). A
    // failed write asks the manager to move to files (event 48) and writes
    // again; a second failure asks it to raise the cache error (event 49).
    void WriteCacheRecord(int32_t aCachePageNo, const void* aRecord);

    int32_t GetCacheCount() const { return FCacheCount; }
    void SetCacheCount(int32_t aValue) { FCacheCount = aValue; }
    int32_t GetCachePageCount() const { return FCachePageCount; }
    void SetCachePageCount(int32_t aValue) { FCachePageCount = aValue; }
    int32_t GetCachePosition() const { return FCachePosition; }
    void SetCachePosition(int32_t aValue) { FCachePosition = aValue; }
    int32_t GetCacheRecordSize() const { return FCacheRecordSize; }
    void SetCacheRecordSize(int32_t aValue) { FCacheRecordSize = aValue; }
    TStream* GetCacheStream() const { return FCacheStream; }
    void SetCacheStream(TStream* aValue) { FCacheStream = aValue; }

private:
    int64_t RecordOffset(int32_t aCachePageNo) const;
    bool TryWrite(int64_t aOffset, const void* aRecord);

    int32_t FCacheCount = 0;
    int32_t FCachePageCount = -1;
    int32_t FCachePosition = 0;
    int32_t FCacheRecordSize = 0;
    TStream* FCacheStream = nullptr;
};

// Fields of the fixed per-page records: flags as one byte (0 or 1), integers
// as four bytes in the machine's order.
inline void ppPutRecordFlag(uint8_t* aRecord, int aOffset, bool aValue)
{
    aRecord[aOffset] = aValue ? 1 : 0;
}

inline void ppPutRecordInt(uint8_t* aRecord, int aOffset, int32_t aValue)
{
    std::memcpy(aRecord + aOffset, &aValue, sizeof(aValue));
}

inline int32_t ppGetRecordInt(const uint8_t* aRecord, int aOffset)
{
    int32_t value = 0;
    std::memcpy(&value, aRecord + aOffset, sizeof(value));
    return value;
}

using TppAddCacheableProc = std::function<void(TppCacheable* aCacheable)>;
// Makes the memory streams of a cache; tests install one that fails.
using TppCacheStreamFactory = std::function<std::unique_ptr<TStream>()>;

class TppCacheManager : public TppCommunicator {
    VELMIRA_CLASS(TppCacheManager, TppCommunicator)

public:
    // Registers itself with aOwner when that is a report.
    explicit TppCacheManager(TComponent* aOwner);
    ~TppCacheManager() override;

    void AddCacheable(TppCacheable* aCacheable);
    void RemoveCacheable(TppCacheable* aCacheable);
    // Stream, page count, count and position of the cacheable's size, as
    // the current registration gives them.
    void SetCacheableProperties(TppCacheable* aCacheable);
    // Frees everything and registers the report's cacheables again.
    void ResetCache();
    // The same over the given objects instead of the report's.
    void ResetCacheWithObjectList(const std::vector<TppCacheable*>& aList);
    void WriteCache(int32_t aCachePageNo);
    void ReadCache(int32_t aCachePageNo);
    // Cuts the cache back to the pages before aCachePageNo.
    void DumpCache(int32_t aCachePageNo);
    void FreeCaches();
    // Moves the memory streams to files; on files the cache error.
    void SwitchCache();
    // Stops a printing engine and raises EPrintError (text 284).
    [[noreturn]] void RaiseException();

    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;

    int32_t GetCachePageCount() const { return FCachePageCount; }
    const QString& GetCachePath() const { return FCachePath; }
    // "/" or "\" ends the folder; one is appended when missing.
    void SetCachePath(const QString& aValue);
    TppCacheType GetCacheType() const { return FCacheType; }
    // Only memory to file has an effect.
    void SetCacheType(TppCacheType aValue);
    bool GetDumpNotification() const { return FDumpNotification; }
    void SetDumpNotification(bool aValue) { FDumpNotification = aValue; }
    TComponent* GetReport() const { return FReport; }
    int32_t GetCacheableCount() const { return static_cast<int32_t>(FCacheables.size()); }
    TppCacheable* GetCacheable(int32_t aIndex) const { return FCacheables.at(static_cast<std::size_t>(aIndex)); }
    int32_t GetStreamCount() const { return static_cast<int32_t>(FCaches.size()); }
    // The names of the cache files made so far.
    const std::vector<QString>& GetCacheFileNames() const { return FCacheFileNames; }

    // Null restores the plain memory streams.
    static void SetMemoryStreamFactory(TppCacheStreamFactory aFactory);

private:
    struct TCache {
        int32_t RecordSize = 0;
        int32_t LastPosition = 0;  // number of cacheables of this size - 1
        std::unique_ptr<TStream> Stream;
    };

    // Where a cacheable stands among those of its record size.
    struct TPlace {
        int32_t RecordSize = 0;
        int32_t Count = 0;
        int32_t Position = 0;
    };

    void BuildCache(const std::vector<TppCacheable*>& aList);
    TPlace PlaceOf(const TppCacheable* aCacheable);
    void PlaceCacheables();
    void AllocateCache(TppCacheable* aCacheable);
    TCache* FindCache(int32_t aRecordSize);
    std::unique_ptr<TStream> NewFileStream();
    void DeleteCacheFiles();

    std::vector<QString> FCacheFileNames;
    // Held while the files live: a later run sweeps them only once this run
    // is gone.
    std::vector<std::unique_ptr<THeldTempFile>> FCacheFileHolds;
    std::vector<TCache> FCaches;
    std::vector<TppCacheable*> FCacheables;
    // The places of the registered cacheables, worked out once per change
    // of the registration rather than by a walk of the list per record.
    std::unordered_map<const TppCacheable*, TPlace> FPlaces;
    std::unordered_map<int32_t, int32_t> FSizeCounts;
    bool FPlacesValid = false;
    int32_t FCachePageCount = -1;
    QString FCachePath;
    TppCacheType FCacheType = ppctMemory;
    bool FDumpNotification = true;
    TComponent* FReport = nullptr;
};

// The adapter of TppCacheable: its five cache values, read-only.
class TraTppCacheableRTTI : public TraNamedRTTI<TraTppRelativeRTTI, TppCacheable> {
    VELMIRA_CLASS(TraTppCacheableRTTI, TraTppRelativeRTTI)

public:
    TraTppCacheableRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
};

void RegisterCacheClasses();
