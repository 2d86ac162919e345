// The per-page state cache: record offsets, streams per record size,
// truncation, misses, and the move from memory to "cch" files.

#include "report/model/ppCache.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "tests/report/model/ReportFixture.h"
#include "tests/support/HeldFile.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A cacheable whose record is its own bytes, each byte the page number plus
// a tag, so a record tells where it came from.
class TTestCacheable : public TppCacheable {
public:
    // The record size set here decides which stream the object's records go to, since objects of
    // equal size share one.
    TTestCacheable(int32_t aSize, uint8_t aTag) : TppCacheable(nullptr), Tag(aTag) { SetCacheRecordSize(aSize); }

    void SaveToCache(int32_t aPage) override
    {
        // The sum wraps to one byte. Page 2 of an object tagged 32 gives a record filled with 34.
        std::vector<uint8_t> record(static_cast<size_t>(GetCacheRecordSize()), static_cast<uint8_t>(aPage + Tag));
        WriteCacheRecord(aPage, record.data());
    }
    void RestoreFromCache(int32_t aPage) override
    {
        // The 0xEE filling shows whether the read touched the buffer: it survives a miss, while a
        // gap in the stream reads as zeros.
        std::vector<uint8_t> record(static_cast<size_t>(GetCacheRecordSize()), 0xEE);
        Hit = ReadCacheRecord(aPage, record.data());
        Restored = record;
    }

    uint8_t Tag;
    // Result of the latest restore only; each read overwrites it.
    bool Hit = false;
    // Kept after a miss too, so that the untouched filling can be checked.
    std::vector<uint8_t> Restored;
};

// A memory stream that refuses to grow beyond a limit, as memory runs out.
class TLimitedStream : public TMemoryStream {
public:
    explicit TLimitedStream(int64_t aLimit) : FLimit(aLimit) {}
    int64_t Write(const void* aBuffer, int64_t aCount) override
    {
        // The end of the write counts, not the stream's size, so rewriting bytes below the limit
        // still works. A write that would pass the limit stores nothing and reports 0 instead of
        // throwing.
        if (Seek(0, soCurrent) + aCount > FLimit)
            return 0;
        return TMemoryStream::Write(aBuffer, aCount);
    }
    void SetSize(int64_t aSize) override
    {
        // Growing by size fails with an exception, unlike Write, which fails through its count.
        if (aSize > FLimit)
            throw EWriteError(QStringLiteral("limit"));
        TMemoryStream::SetSize(aSize);
    }

private:
    int64_t FLimit;
};

class ppCacheTest : public ::testing::Test {
protected:
    // The factory is static and outlives the test. Without this reset the next test would get
    // streams with this one's limit.
    void TearDown() override { TppCacheManager::SetMemoryStreamFactory(nullptr); }

    // Tags run 16, 32, 48 and so on in list order. With page numbers below 16, no two objects
    // share a byte value, so a record read from the wrong place shows up.
    std::vector<std::unique_ptr<TTestCacheable>> Make(std::initializer_list<int32_t> aSizes)
    {
        std::vector<std::unique_ptr<TTestCacheable>> list;
        uint8_t tag = 0;
        for (int32_t size : aSizes)
            list.push_back(std::make_unique<TTestCacheable>(size, tag += 16));
        return list;
    }
    // The pointers are borrowed: the list passed in must outlive every use of the result.
    std::vector<TppCacheable*> Raw(const std::vector<std::unique_ptr<TTestCacheable>>& aList)
    {
        std::vector<TppCacheable*> raw;
        for (const auto& c : aList)
            raw.push_back(c.get());
        return raw;
    }
};

} // namespace

TEST_F(ppCacheTest, RecordsLieAtSizeTimesPageTimesCountPlusPosition)
{
    auto objects = Make({20, 20, 88, 20});
    TppCacheManager manager(nullptr);
    manager.ResetCacheWithObjectList(Raw(objects));
    // One stream for the three objects of 20 bytes, one for the single object of 88.
    EXPECT_EQ(manager.GetStreamCount(), 2);
    for (int32_t page = 0; page <= 2; ++page)
        manager.WriteCache(page);
    TTestCacheable& second20 = *objects[1];
    manager.SetCacheableProperties(&second20);
    EXPECT_EQ(second20.GetCacheCount(), 3);
    EXPECT_EQ(second20.GetCachePosition(), 1);
    TStream* stream = second20.GetCacheStream();
    // 20 bytes for each of 3 objects on each of 3 pages. The assertion stops the test before it
    // reads at an offset beyond the end.
    ASSERT_EQ(stream->GetSize(), 20 * 3 * 3);
    uint8_t byte = 0;
    // Page 2, count 3, position 1: 20 * (2 * 3 + 1) = 140, the first byte of this object's last
    // record.
    stream->Seek(140, soBeginning);
    stream->ReadBuffer(&byte, 1);
    EXPECT_EQ(byte, 2 + second20.Tag);
    manager.ReadCache(1);
    EXPECT_TRUE(objects[2]->Hit);
    EXPECT_EQ(objects[2]->Restored, std::vector<uint8_t>(88, uint8_t(1 + objects[2]->Tag)));
    // This is the highest page index held, not the number of pages: pages 0 to 2 give 2.
    EXPECT_EQ(manager.GetCachePageCount(), 2);
}

// Count and position follow the registration as it is at each use: an
// object leaving or joining, one whose record size changed, one never
// registered.
TEST_F(ppCacheTest, PlacesFollowTheRegistration)
{
    auto objects = Make({20, 20, 88, 20});
    TppCacheManager manager(nullptr);
    manager.ResetCacheWithObjectList(Raw(objects));
    // Count and position are stored in the object, so they are refreshed before each look;
    // otherwise the values of an earlier registration would be compared.
    const auto place = [&](TTestCacheable& aCacheable) {
        manager.SetCacheableProperties(&aCacheable);
        return std::pair(aCacheable.GetCacheCount(), aCacheable.GetCachePosition());
    };
    // The object of 88 bytes between them does not count: among those of 20 bytes this one is
    // third, at position 2.
    EXPECT_EQ(place(*objects[3]), std::pair(3, 2));
    manager.RemoveCacheable(objects[0].get());
    EXPECT_EQ(place(*objects[3]), std::pair(2, 1));
    // An unregistered object still gets the count of its record size, but position 0.
    EXPECT_EQ(place(*objects[0]), std::pair(2, 0)) << "not registered";
    manager.AddCacheable(objects[0].get());
    // Adding puts the object at the end of the list, so it does not get its old position 0 back.
    EXPECT_EQ(place(*objects[0]), std::pair(3, 2));
    objects[2]->SetCacheRecordSize(20);
    // The list is now objects 1, 2, 3, 0, all of 20 bytes, which puts the resized one at position
    // 1 of 4.
    EXPECT_EQ(place(*objects[2]), std::pair(4, 1));
    EXPECT_EQ(manager.GetCacheable(1), objects[2].get());
}

TEST_F(ppCacheTest, DumpCutsBackAndWritingAppendsAgain)
{
    auto objects = Make({20, 20, 20});
    TppCacheManager manager(nullptr);
    manager.ResetCacheWithObjectList(Raw(objects));
    for (int32_t page = 0; page <= 5; ++page)
        manager.WriteCache(page);
    // Page 3 itself goes too. A page takes 3 * 20 = 60 bytes, so pages 0 to 2 leave 180.
    manager.DumpCache(3);
    manager.SetCacheableProperties(objects[0].get());
    EXPECT_EQ(objects[0]->GetCacheStream()->GetSize(), 180);
    EXPECT_EQ(manager.GetCachePageCount(), 2);
    manager.ReadCache(4);
    EXPECT_FALSE(objects[0]->Hit) << "a dumped page is a miss";
    manager.WriteCache(3);
    // Page 3 lands right at the cut: 180 + 60 = 240.
    EXPECT_EQ(objects[0]->GetCacheStream()->GetSize(), 240);
    manager.ReadCache(3);
    EXPECT_TRUE(objects[2]->Hit);
    EXPECT_EQ(objects[2]->Restored.front(), 3 + objects[2]->Tag);
}

TEST_F(ppCacheTest, AMissLeavesTheRecordUntouchedAndAGapReadsAsZeros)
{
    auto objects = Make({12, 12});
    TppCacheManager manager(nullptr);
    manager.ResetCacheWithObjectList(Raw(objects));
    manager.ReadCache(0);
    EXPECT_FALSE(objects[0]->Hit);
    EXPECT_EQ(objects[0]->Restored, std::vector<uint8_t>(12, 0xEE));
    // Page 4 written first: its records go to their own offsets.
    manager.WriteCache(4);
    manager.SetCacheableProperties(objects[1].get());
    // The last record starts at 12 * (4 * 2 + 1) = 108 and ends at 120.
    EXPECT_EQ(objects[1]->GetCacheStream()->GetSize(), 12 * (4 * 2 + 2));
    manager.ReadCache(4);
    EXPECT_EQ(objects[1]->Restored, std::vector<uint8_t>(12, uint8_t(4 + objects[1]->Tag)));
    manager.ReadCache(2);
    // Page 2 was never written, but its bytes 48 to 71 lie inside the stream, so the read counts
    // as a hit. A hit alone does not prove that a page was saved.
    EXPECT_TRUE(objects[0]->Hit);
    EXPECT_EQ(objects[0]->Restored, std::vector<uint8_t>(12, 0));
}

TEST_F(ppCacheTest, AFailedMemoryWriteMovesTheCacheToFilesAndKeepsEveryPage)
{
    const QString folder = TestOutput::FilePath(QStringLiteral("cache-switch"));
    // Files left by an earlier run would disturb the checks below.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // A page takes 40 bytes, so pages 0 and 1 fill 80. On page 2 the first record ends at exactly
    // 100 and fits, while the second would end at 120 and fails: the move happens in the middle of
    // a page.
    TppCacheManager::SetMemoryStreamFactory([] { return std::make_unique<TLimitedStream>(100); });
    auto objects = Make({20, 20});
    // Declared outside the block so that the names are still known once the manager is destroyed.
    std::vector<QString> files;
    {
        TppCacheManager manager(nullptr);
        manager.SetCachePath(folder + QStringLiteral("\\"));
        EXPECT_TRUE(manager.GetCachePath().endsWith(u'\\'));
        manager.SetCachePath(folder);
        manager.ResetCacheWithObjectList(Raw(objects));
        for (int32_t page = 0; page <= 4; ++page)
            manager.WriteCache(page);
        EXPECT_EQ(manager.GetCacheType(), ppctFile);
        files = manager.GetCacheFileNames();
        // Both objects have the same record size and so share one file. The assertion also guards
        // the indexing that follows.
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(QFileInfo(files[0]).fileName().startsWith(QLatin1String("cch")));
        EXPECT_TRUE(FileExists(files[0]));
        // Held while the run lives: a later run's sweep leaves it alone.
        EXPECT_TRUE(HeldByARun(files[0]));
        // Pages 0 and 1 were written before the move, so reading them back proves that the memory
        // contents were carried over.
        for (int32_t page = 0; page <= 4; ++page) {
            manager.ReadCache(page);
            EXPECT_TRUE(objects[1]->Hit) << page;
            EXPECT_EQ(objects[1]->Restored.front(), page + objects[1]->Tag) << page;
        }
    }
    EXPECT_FALSE(FileExists(files[0])) << "cache files go with the manager";
}

// In a cache folder anyone may write, without the sticky bit, another user
// may rename the program's folder and put a link to a folder of root's in
// its place while the cache files are in use: they are still read and
// removed where they were made, and the file of the same name the link
// leads to stays as it was.
TEST_F(ppCacheTest, CacheFilesGoFromTheFolderTheyWereMadeInWhateverTakesItsName)
{
    const QString folder = TestOutput::FilePath(QStringLiteral("cache-swap"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                  QFileDevice::ExeOther | QFileDevice::ReadOwner |
                                                  QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QTemporaryDir elsewhere;
    TppCacheManager::SetMemoryStreamFactory([] { return std::make_unique<TLimitedStream>(100); });
    auto objects = Make({20, 20});
    QString moved, name;
    {
        TppCacheManager manager(nullptr);
        manager.SetCachePath(folder);
        manager.ResetCacheWithObjectList(Raw(objects));
        // With the same limit and sizes as in the test above, page 2 forces the move to files,
        // which must be in use before the folder is swapped.
        for (int32_t page = 0; page <= 4; ++page)
            manager.WriteCache(page);
        ASSERT_EQ(manager.GetCacheFileNames().size(), 1u);
        const QString own = ExtractFileDir(manager.GetCacheFileNames()[0]);
        name = ExtractFileName(manager.GetCacheFileNames()[0]);
        // Bearing the cache file's own name, this file would be read or deleted if the manager
        // went by path.
        QFile planted(elsewhere.filePath(name));
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write("another's");
        planted.close();
        moved = own + QStringLiteral("-moved");
        // The rename must come first, since the link can only be made once the name is free.
        ASSERT_TRUE(QFile::rename(own, moved));
        ASSERT_TRUE(QFile::link(elsewhere.path(), own));
        // Page 4 must come back as bytes of 4 + 32 = 36, not as the text of the other file.
        manager.ReadCache(4);
        EXPECT_EQ(objects[1]->Restored, std::vector<uint8_t>(20, uint8_t(4 + objects[1]->Tag)));
    }
    QFile planted(elsewhere.filePath(name));
    EXPECT_TRUE(planted.open(QIODevice::ReadOnly));
    EXPECT_EQ(planted.readAll(), QByteArray("another's"));
    // The manager is gone by now, so its file must have left the renamed folder.
    EXPECT_EQ(QDir(moved).entryList(QDir::Files), QStringList());
}

TEST_F(ppCacheTest, ASecondFailureRaisesTheCacheErrorAndStopsThePrintingEngine)
{
    TTestEngineScope engineScope;
    TTestReport report(nullptr);
    // Two records of 20 bytes fill the 40, so the write of page 2 is the first to fail.
    TppCacheManager::SetMemoryStreamFactory([] { return std::make_unique<TLimitedStream>(40); });
    auto objects = Make({20});
    // The report is given as owner, and the test itself never deletes the manager.
    auto* manager = new TppCacheManager(&report);
    // The folder does not exist, so the move to files is meant to fail as well.
    manager->SetCachePath(TestOutput::FilePath(QStringLiteral("no-such-folder/below")));
    manager->ResetCacheWithObjectList(Raw(objects));
    // Switched on before the writes, so that the failure meets an engine that is printing.
    report.GetEngine()->SetPrinting(true);
    manager->WriteCache(0);
    manager->WriteCache(1);
    EXPECT_THROW(manager->WriteCache(2), EPrintError);
    EXPECT_TRUE(report.GetEngine()->GetStopPrinting());
    // Holds for an empty list as well: what counts is that no named file is left behind.
    for (const QString& name : manager->GetCacheFileNames())
        EXPECT_FALSE(FileExists(name));
}

TEST_F(ppCacheTest, TheReportOffersItsObjectsAndDumpsItsManagers)
{
    TTestEngineScope engineScope;
    TTestReport report(nullptr);
    TTestBand* later = AddTestBand(&report, 9);
    // Added second but with the lower number, so that the order of creation and the expected order
    // differ.
    TTestBand* first = AddTestBand(&report, 2);
    std::vector<TppCacheable*> offered;
    report.GetCacheables([&](TppCacheable* c) { offered.push_back(c); }, nullptr);
    // Must hold before the three elements are indexed.
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[0], report.GetEngine());
    EXPECT_EQ(offered[1], first);
    EXPECT_EQ(offered[2], later);
    auto* manager = new TppCacheManager(&report);
    // Without a list the manager collects the objects from its report, hence the same three as
    // offered above.
    manager->ResetCache();
    EXPECT_EQ(manager->GetCacheableCount(), 3);
    manager->WriteCache(0);
    EXPECT_EQ(manager->GetCachePageCount(), 0);
    report.DumpCache();
    // -1 means that no page is held, as 0 already stands for page 0.
    EXPECT_EQ(manager->GetCachePageCount(), -1);
}
