// The page files of the continuous preview: the directory read back byte by
// byte, the pages found again, truncation from a page, the preliminary
// pages replaced by the final ones, the requests the files answer, the
// outline pages share, and damaged or unwritable files.

#include "platform/rtl/Files.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/preview/ppPageCacheFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestAlone.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The text command is attached through SetPage, so it is the page's command 0, which TextOf reads.
// Text and left edge both depend on the page number (page 2 gives 2000), so a page read from the
// wrong place shows up. The page count stays 3 however many pages a test stores.
std::unique_ptr<TppPage> MakePage(int32_t aPageNo, bool aFinal = true, bool aLast = false)
{
    auto page = std::make_unique<TppPage>(nullptr);
    page->SetAbsolutePageNo(aPageNo);
    page->SetAbsolutePageCount(3);
    page->SetFinal(aFinal);
    page->SetLastPage(aLast);
    auto* text = new TppDrawText(nullptr);
    text->SetText(QStringLiteral("página %1").arg(aPageNo));
    text->SetLeft(1000 * aPageNo);
    text->SetPage(page.get());
    return page;
}

// The page must have a TppDrawText as its command 0, because the cast result is used without a
// check. The text is returned by value, so a caller may pass a page that lives only for that
// expression.
QString TextOf(TppPage* aPage)
{
    return dynamic_cast<TppDrawText*>(aPage->GetDrawCommandForIndex(0))->GetText();
}

QByteArray Bytes(const QString& aFileName)
{
    QFile file(aFileName);
    // ASSERT_TRUE needs a void function, so a failed open is only recorded here and the caller
    // gets an empty array. Callers check the size before they decode anything.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << aFileName.toStdString();
    return file.readAll();
}

// Copies the bytes because the 64-bit fields start at 4 + 12 * k, where an int64_t is not always
// aligned. The offset is not checked, so the array must hold eight bytes from there on.
int64_t Int64At(const QByteArray& aBytes, int aOffset)
{
    int64_t value = 0;
    std::memcpy(&value, aBytes.constData() + aOffset, 8);
    return value;
}

int32_t Int32At(const QByteArray& aBytes, int aOffset)
{
    int32_t value = 0;
    std::memcpy(&value, aBytes.constData() + aOffset, 4);
    return value;
}

struct ppPageCacheFileTest : ::testing::Test {
    // Folder has to stay declared before Cache: the initializer of Cache uses its path, and the
    // reverse order of destruction ends the store while its folder still exists.
    QTemporaryDir Folder;
    std::unique_ptr<TppPageCacheFile> Cache = TppPageCacheFile::CreateTemp(Folder.path());

    // Stores pages 1..n and answers where each started in the page file.
    std::vector<int64_t> Store(int32_t aPages)
    {
        std::vector<int64_t> starts;
        for (int32_t i = 1; i <= aPages; ++i) {
            // The size before the append is the offset at which the page will start, so starts[0]
            // is 0 and starts[1] is also the length of page 1. This relies on AddPage leaving the
            // whole page in the file when it returns.
            starts.push_back(QFileInfo(Cache->GetPageFileName()).size());
            // Only the highest page carries the last-page flag, which the last-page and
            // incremental requests depend on.
            const std::unique_ptr<TppPage> page = MakePage(i, true, i == aPages);
            Cache->AddPage(page.get());
        }
        return starts;
    }
};

} // namespace

TEST_F(ppPageCacheFileTest, TheDirectoryHoldsTheHighestPageAndOneSixtyFourBitEntryPerPage)
{
    const std::vector<int64_t> starts = Store(3);
    EXPECT_EQ(starts[0], 0);
    EXPECT_GT(starts[1], 0);
    const QByteArray directory = Bytes(Cache->GetDirectoryFileName());
    // Four bytes for the highest page, then twelve per page: an eight-byte start offset and a
    // four-byte page number. Three pages make 40 bytes.
    ASSERT_EQ(directory.size(), 4 + 3 * 12);
    EXPECT_EQ(Int32At(directory, 0), 3);
    for (int k = 0; k < 3; ++k) {
        // Entry k starts at 4 + 12 * k and its page number follows eight bytes later. For k = 1
        // the offset is at 16 and the number, 2, at 24.
        EXPECT_EQ(Int64At(directory, 4 + 12 * k), starts[size_t(k)]) << k;
        EXPECT_EQ(Int32At(directory, 12 + 12 * k), k + 1) << k;
    }
    EXPECT_EQ(Cache->GetCount(), 3);
    // Both files are the process's own.
    for (const QString& name : {Cache->GetPageFileName(), Cache->GetDirectoryFileName()}) {
        // Masks out three permission bits and expects none of them set: read for the group, read
        // for others and write for the group.
        EXPECT_EQ(QFileInfo(name).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup),
                  QFile::Permissions()) << name.toStdString();
        EXPECT_TRUE(QFileInfo(name).fileName().endsWith(QLatin1String(".tmp")));
    }
    EXPECT_TRUE(QFileInfo(Cache->GetPageFileName()).fileName().startsWith(QLatin1String("rsp")));
    EXPECT_TRUE(QFileInfo(Cache->GetDirectoryFileName()).fileName().startsWith(QLatin1String("rsd")));
}

TEST_F(ppPageCacheFileTest, PagesAreFoundByNumberAndReadBackWhole)
{
    Store(3);
    // Reading 3, 1, 2 makes the store jump back and forward in the page file, so a reader that
    // only works in sequence would fail.
    for (int32_t pageNo : {3, 1, 2}) {
        std::unique_ptr<TppPage> page = Cache->GetPageForPageNo(pageNo);
        ASSERT_TRUE(page) << pageNo;
        EXPECT_EQ(page->GetAbsolutePageNo(), pageNo);
        EXPECT_EQ(TextOf(page.get()), QStringLiteral("página %1").arg(pageNo));
        EXPECT_EQ(page->GetDrawCommandForIndex(0)->GetLeft(), 1000 * pageNo);
    }
    // A number above the highest page, zero or a negative one gives a null page and not an
    // exception.
    EXPECT_FALSE(Cache->GetPageForPageNo(4));
    EXPECT_FALSE(Cache->GetPageForPageNo(0));
    EXPECT_FALSE(Cache->GetPageForPageNo(-2));
}

TEST_F(ppPageCacheFileTest, ClearingFromAPageKeepsThePagesBeforeItAndTakesNewOnes)
{
    const std::vector<int64_t> starts = Store(3);
    Cache->ClearFromPageNo(2);
    const QByteArray directory = Bytes(Cache->GetDirectoryFileName());
    // Clearing from page 2 cuts the directory from 40 to 16 bytes, and the page file ends exactly
    // where page 2 had started.
    ASSERT_EQ(directory.size(), 4 + 12);
    EXPECT_EQ(Int32At(directory, 0), 1);
    EXPECT_EQ(Int64At(directory, 4), 0);
    EXPECT_EQ(Int32At(directory, 12), 1);
    EXPECT_EQ(QFileInfo(Cache->GetPageFileName()).size(), starts[1]);
    EXPECT_EQ(Cache->GetCount(), 1);
    EXPECT_FALSE(Cache->GetPageForPageNo(2));
    // The page is destroyed at the end of this statement, so the store may not rely on the pointer
    // afterwards, and the read below has to come from the file.
    Cache->AddPage(MakePage(2).get());
    EXPECT_EQ(Cache->GetCount(), 2);
    EXPECT_EQ(TextOf(Cache->GetPageForPageNo(2).get()), QStringLiteral("página 2"));
    EXPECT_EQ(Bytes(Cache->GetDirectoryFileName()).size(), 4 + 2 * 12);
}

TEST_F(ppPageCacheFileTest, TheFirstFinalPageReplacesThePreliminaryOnesInNewFiles)
{
    // A store takes final pages only unless told otherwise, so without this call the two
    // preliminary pages would be ignored.
    Cache->SetFinalPagesOnly(false);
    Cache->AddPage(MakePage(1, false).get());
    Cache->AddPage(MakePage(2, false).get());
    const QString pageFile = Cache->GetPageFileName();
    const QString directoryFile = Cache->GetDirectoryFileName();
    EXPECT_EQ(Cache->GetCount(), 2);
    // The first final page discards every preliminary page, not just the one with its number. The
    // count therefore drops from 2 to 1, and page 2 is gone until its final version arrives.
    Cache->AddPage(MakePage(1, true).get());
    EXPECT_EQ(Cache->GetCount(), 1);
    EXPECT_NE(Cache->GetPageFileName(), pageFile);
    EXPECT_NE(Cache->GetDirectoryFileName(), directoryFile);
    EXPECT_FALSE(QFile::exists(pageFile));
    EXPECT_FALSE(QFile::exists(directoryFile));
    EXPECT_TRUE(Cache->GetPageForPageNo(1)->GetFinal());
    EXPECT_FALSE(Cache->GetPageForPageNo(2));
}

TEST_F(ppPageCacheFileTest, CalculationPagesAndPreliminaryOnesOfAFinalCacheAreNotStored)
{
    std::unique_ptr<TppPage> calculation = MakePage(1);
    // This page is final, so the calculation flag alone must keep it out. The next page is turned
    // away for being preliminary.
    calculation->SetCalculation(true);
    Cache->AddPage(calculation.get());
    Cache->AddPage(MakePage(1, false).get());
    EXPECT_EQ(Cache->GetCount(), 0);
    EXPECT_FALSE(Cache->GetActive());
}

TEST_F(ppPageCacheFileTest, ClearDeletesTheTemporaryFilesAndTheNextUseMakesNewEmptyOnes)
{
    Store(2);
    // The names are taken before Clear because asking for them afterwards already gives those of
    // the new files.
    const QString pageFile = Cache->GetPageFileName();
    const QString directoryFile = Cache->GetDirectoryFileName();
    Cache->Clear();
    EXPECT_FALSE(QFile::exists(pageFile));
    EXPECT_FALSE(QFile::exists(directoryFile));
    EXPECT_FALSE(Cache->GetPageForPageNo(1));
    EXPECT_EQ(QFileInfo(Cache->GetPageFileName()).size(), 0);
    // A new directory is not empty: it holds the four-byte highest page, here 0, and no entries.
    // The page file starts with no bytes at all.
    EXPECT_EQ(QFileInfo(Cache->GetDirectoryFileName()).size(), 4);
    EXPECT_EQ(Cache->GetCount(), 0);
    const QString kept = Cache->GetPageFileName();
    // Destroying a temporary store also removes the files it made after Clear.
    Cache.reset();
    EXPECT_FALSE(QFile::exists(kept));
}

TEST_F(ppPageCacheFileTest, RequestsAreAnsweredFromTheStoredPages)
{
    Store(3);
    struct TCase {
        TppPageSettingType Setting;
        int32_t Requested;
        int32_t Increment;
        bool Completed;
        std::vector<int32_t> Pages;
        bool Satisfied;
    };
    // A request for all pages yields nothing until the report is completed, even with every page
    // stored. The first-page request ignores the requested number 9, and the increment of 5 from
    // page 2 stops at page 3, which is flagged as last.
    const std::vector<TCase> cases = {
        {psAll, 1, 0, false, {}, false},
        {psAll, 1, 0, true, {1, 2, 3}, true},
        {psSinglePage, 2, 0, false, {2}, true},
        {psSinglePage, 7, 0, false, {}, false},
        {psFirstPage, 9, 0, false, {1}, true},
        {psLastPage, 1, 0, false, {3}, true},
        {psIncremental, 2, 5, false, {2, 3}, true},
        {psNone, 1, 0, false, {}, false},
    };
    for (const TCase& c : cases) {
        // Each case needs a fresh request, since GetPagesForRequest can change the one it is
        // given.
        TppPageRequest request;
        request.SetPageSetting(c.Setting);
        request.SetPageRequested(c.Requested);
        request.SetPageIncrement(c.Increment);
        // The cases share one store, so the completed flag is set every time and does not carry
        // over from the case before.
        Cache->SetReportCompleted(c.Completed);
        TppPageList pages;
        EXPECT_EQ(Cache->GetPagesForRequest(&request, pages), c.Satisfied) << int(c.Setting);
        std::vector<int32_t> numbers;
        for (const auto& page : pages)
            numbers.push_back(page->GetAbsolutePageNo());
        EXPECT_EQ(numbers, c.Pages) << int(c.Setting);
    }
}

TEST_F(ppPageCacheFileTest, ListAndIncrementalRequestsKeepWhatIsStillMissing)
{
    Cache->AddPage(MakePage(1).get());
    Cache->AddPage(MakePage(2).get());
    TppPageRequest list;
    list.SetPageSetting(psPageList);
    // The numbers are out of order on purpose: pages come back in the order of the list, so page 2
    // is first.
    list.GetPageList()->Add(QStringLiteral("2"));
    list.GetPageList()->Add(QStringLiteral("1"));
    list.GetPageList()->Add(QStringLiteral("5"));
    TppPageList pages;
    EXPECT_FALSE(Cache->GetPagesForRequest(&list, pages));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]->GetAbsolutePageNo(), 2);
    // Numbers that were served are taken off the list, leaving only 5, so the same request can be
    // repeated when more pages are stored.
    ASSERT_EQ(list.GetPageList()->GetCount(), 1);
    EXPECT_EQ(list.GetPageList()->GetStrings(0), QStringLiteral("5"));

    TppPageRequest increment;
    increment.SetPageSetting(psIncremental);
    increment.SetPageRequested(1);
    increment.SetPageIncrement(10);
    pages.clear();
    EXPECT_FALSE(Cache->GetPagesForRequest(&increment, pages));
    EXPECT_EQ(pages.size(), 2u);
    // Two pages were delivered, so the start moves from 1 to 3 and the increment falls from 10 to
    // 8.
    EXPECT_EQ(increment.GetPageRequested(), 3);
    EXPECT_EQ(increment.GetPageIncrement(), 8);
    // The last page ends an increment early.
    Cache->AddPage(MakePage(3, true, true).get());
    pages.clear();
    EXPECT_TRUE(Cache->GetPagesForRequest(&increment, pages));
    // Without its last page stored, the last page is not known yet.
    TppPageRequest last;
    last.SetPageSetting(psLastPage);
    // Pages 1 and 2 remain, but neither is flagged as last. The store must not offer page 2 merely
    // because it is the highest one it has.
    Cache->ClearFromPageNo(3);
    pages.clear();
    EXPECT_FALSE(Cache->GetPagesForRequest(&last, pages));
    EXPECT_TRUE(pages.empty());
}

TEST_F(ppPageCacheFileTest, DamagedFilesGiveAClearErrorAndNeverReadBeyondTheFile)
{
    Store(3);
    const QString pageFile = Cache->GetPageFileName();
    const qint64 size = QFileInfo(pageFile).size();
    // The last page cut short.
    QFile::resize(pageFile, size - 10);
    try {
        Cache->GetPageForPageNo(3);
        FAIL() << "a cut page was read";
    } catch (const EPrintError& error) {
        // The message must name the damaged page. The space after the 3 keeps a number such as 30
        // from matching.
        EXPECT_TRUE(error.Message().contains(QStringLiteral("A página 3 "))) << error.Message().toStdString();
    }
    EXPECT_EQ(TextOf(Cache->GetPageForPageNo(1).get()), QStringLiteral("página 1"));
    // An entry pointing past the end of the page file.
    {
        QFile directory(Cache->GetDirectoryFileName());
        ASSERT_TRUE(directory.open(QIODevice::ReadWrite));
        // Offset 16 is the start field of the second entry. Only its eight bytes are overwritten,
        // so the entry still carries page number 2.
        directory.seek(4 + 12);
        // Cut to 32 bits this value would be 0, the valid start of page 1, so the error also
        // depends on the offset being handled in 64 bits.
        const int64_t far = int64_t(1) << 40;
        directory.write(reinterpret_cast<const char*>(&far), 8);
    }
    EXPECT_THROW(Cache->GetPageForPageNo(2), EPrintError);
}

TEST_F(ppPageCacheFileTest, AFullDiskLeavesTheCountAndBothFilesAsTheyWere)
{
    Store(2);
    Cache.reset();
    auto cache = std::make_unique<TppPageCacheFile>();
    QTemporaryDir folder;
    const QString directoryFile = folder.filePath(QStringLiteral("rsd0001.tmp"));
    cache->SetDirectoryFileName(directoryFile);
    cache->SetPageFileName(folder.filePath(QStringLiteral("rsp0001.tmp")));
    {
        // A disk with room for the page count and no page.
        const TFileSizeLimit fullDisk(4);
        EXPECT_THROW(cache->AddPage(MakePage(1).get()), EWriteError);
    }
    EXPECT_EQ(cache->GetCount(), 0);
    // Four zero bytes mean a highest page of 0 and no partial entry left behind.
    EXPECT_EQ(Bytes(directoryFile), QByteArray(4, '\0'));
    EXPECT_FALSE(cache->GetPageForPageNo(1));
}

TEST_F(ppPageCacheFileTest, APermanentCacheKeepsItsFiles)
{
    // Built directly and given its file names, a store leaves its files in place when destroyed,
    // unlike one from CreateTemp.
    auto cache = std::make_unique<TppPageCacheFile>();
    cache->SetPageFileName(Folder.filePath(QStringLiteral("paginas.rsp")));
    cache->SetDirectoryFileName(Folder.filePath(QStringLiteral("paginas.rsd")));
    cache->AddPage(MakePage(1).get());
    cache.reset();
    EXPECT_TRUE(QFile::exists(Folder.filePath(QStringLiteral("paginas.rsp"))));
    auto again = std::make_unique<TppPageCacheFile>();
    again->SetPageFileName(Folder.filePath(QStringLiteral("paginas.rsp")));
    again->SetDirectoryFileName(Folder.filePath(QStringLiteral("paginas.rsd")));
    // Nothing was added to this second store, so both the page and the count must come from the
    // files on disk.
    ASSERT_TRUE(again->GetPageForPageNo(1));
    EXPECT_EQ(again->GetCount(), 1);
}

namespace {

// An outline of a report node with a page node for each of the pages.
TppOutlineSnapshot OutlineUpTo(int32_t aPages)
{
    TppOutlineNode root(nullptr);
    root.SetNodeType(ntRoot);
    auto* report = dynamic_cast<TppOutlineNode*>(root.Add());
    report->SetCaption(QStringLiteral("Principal"));
    report->SetNodeType(ntReport);
    for (int32_t i = 1; i <= aPages; ++i) {
        auto* page = dynamic_cast<TppOutlineNode*>(report->Add());
        page->SetCaption(QStringLiteral("Página %1").arg(i));
        page->SetNodeType(ntPage);
        page->SetPageReference(i);
    }
    // The tree is local to this function, so callers work only with the snapshot. Pages made from
    // the same snapshot are the ones that share an outline.
    return TppOutlineNode::SnapshotActiveRootNode(&root);
}

std::unique_ptr<TppPage> MakeOutlinedPage(int32_t aPageNo, const TppOutlineSnapshot& aOutline)
{
    std::unique_ptr<TppPage> page = MakePage(aPageNo);
    auto* command = new TppOutlineDrawCommand(nullptr);
    // Each page gets its own tree, built from the snapshot; what the pages have in common is the
    // snapshot, not the nodes.
    command->SetRootNode(TppOutlineNode::ShowSnapshot(aOutline));
    command->SetPage(page.get());
    return page;
}

// Gives null for a page without an outline command. The node is reached through the page's
// command, so use it only while the page lives.
TppOutlineNode* OutlineOf(TppPage* aPage)
{
    auto* command = dynamic_cast<TppOutlineDrawCommand*>(aPage->GetOutlineDrawCommand());
    return command ? command->GetRootNode() : nullptr;
}

} // namespace

// Pages that share an outline store it once, with the first of them; each
// comes back with the whole outline in any order of reading, also after the
// store was cut short and took other pages, while a permanent store, whose
// files another store may open, keeps every page's outline in its data.
TEST_F(ppPageCacheFileTest, PagesSharingAnOutlineStoreItOnceAndComeBackWithIt)
{
    RegisterReportFoundationClasses();
    const TppOutlineSnapshot early = OutlineUpTo(3);
    const TppOutlineSnapshot late = OutlineUpTo(200);
    // Pages 1 to 3 share the short outline and pages 4 to 6 the long one; page n uses index n - 1.
    const std::vector<TppOutlineSnapshot> outlines{early, early, early, late, late, late};
    for (int32_t i = 1; i <= 6; ++i)
        Cache->AddPage(MakeOutlinedPage(i, outlines[size_t(i - 1)]).get());
    const QByteArray directory = Bytes(Cache->GetDirectoryFileName());
    const int64_t pageFileSize = QFileInfo(Cache->GetPageFileName()).size();
    // The index counts from zero, so sizeOf(3) is the size of page 4: the start of page 5, read at
    // 52, less its own start, read at 40. Page 6 has no following entry and is measured to the end
    // of the file.
    auto sizeOf = [&](int32_t aIndex) {
        return (aIndex < 5 ? Int64At(directory, 4 + 12 * (aIndex + 1)) : pageFileSize) - Int64At(directory, 4 + 12 * aIndex);
    };
    EXPECT_GT(sizeOf(3), sizeOf(4) + 5000) << "the long outline goes with its first page only";
    EXPECT_EQ(sizeOf(4), sizeOf(5));
    // Pages 2 and 5 share outlines of very different length, yet take the same space: a page that
    // reuses an outline does not grow with it.
    EXPECT_EQ(sizeOf(1), sizeOf(4));

    auto expectOutlines = [&](TppPageCacheFile& aCache, std::initializer_list<int32_t> aOrder) {
        for (const int32_t pageNo : aOrder) {
            const std::unique_ptr<TppPage> page = aCache.GetPageForPageNo(pageNo);
            // A failed ASSERT leaves only this lambda, not the test, so the checks after the call
            // still run.
            ASSERT_TRUE(page) << pageNo;
            TppOutlineNode* root = OutlineOf(page.get());
            ASSERT_TRUE(root) << pageNo;
            const auto expected = TppOutlineNode::ShowSnapshot(outlines[size_t(pageNo - 1)]);
            EXPECT_TRUE(root->EqualTo(expected.get())) << pageNo;
            EXPECT_EQ(TextOf(page.get()), QStringLiteral("página %1").arg(pageNo));
        }
    };
    // Page 6 comes first, before page 4, whose data holds the outline they share, so the store has
    // to fetch it from there by itself.
    expectOutlines(*Cache, {6, 2, 3, 1, 5, 4, 3});
    {
        // Pages read while this object lives come back without their outline. The block ends that
        // before the later reads, which expect it again.
        const TppPageOutlineLeftOut withoutOutline;
        EXPECT_EQ(OutlineOf(Cache->GetPageForPageNo(5).get()), nullptr);
    }

    // This removes the data that held the long outline, so the new page 4 must store it again and
    // page 5 must refer to the new copy. Page 2 still depends on what was stored with page 1.
    Cache->ClearFromPageNo(4);
    Cache->AddPage(MakeOutlinedPage(4, late).get());
    Cache->AddPage(MakeOutlinedPage(5, late).get());
    expectOutlines(*Cache, {5, 4, 2});

    auto permanent = std::make_unique<TppPageCacheFile>();
    permanent->SetPageFileName(Folder.filePath(QStringLiteral("paginas.rsp")));
    permanent->SetDirectoryFileName(Folder.filePath(QStringLiteral("paginas.rsd")));
    for (int32_t i = 1; i <= 6; ++i)
        permanent->AddPage(MakeOutlinedPage(i, outlines[size_t(i - 1)]).get());
    permanent.reset();
    TppPageCacheFile again;
    again.SetPageFileName(Folder.filePath(QStringLiteral("paginas.rsp")));
    again.SetDirectoryFileName(Folder.filePath(QStringLiteral("paginas.rsd")));
    // Page 6 is the first page this store reads, so its outline must be found without any page
    // having been read before it.
    expectOutlines(again, {6, 1, 4});
}

namespace {

// The names a page store makes in the folder, sorted.
QStringList StoreFiles(const QString& aFolder)
{
    return QDir(HeldTempFolder(aFolder))
        .entryList({QStringLiteral("rsp*.tmp"), QStringLiteral("rsd*.tmp")}, QDir::Files, QDir::Name);
}

} // namespace

// A run that is killed leaves its page store in the temporary folder; the
// next store made there removes it, but never the store of a run still
// going, nor another user's file.
TEST(ppPageCacheFileSweep, ANewStoreRemovesTheStoresOfRunsThatEnded)
{
    const char* killed = "VELMIRA_KILLED_PAGE_STORE";
    // The variable is both the switch and the folder path. The child process runs this same test,
    // enters this branch and never reaches the part that would start another child.
    if (qEnvironmentVariableIsSet(killed)) {
        const std::unique_ptr<TppPageCacheFile> store = TppPageCacheFile::CreateTemp(qEnvironmentVariable(killed));
        for (int32_t p = 1; p <= 3; ++p)
            store->AddPage(MakePage(p).get());
        // SIGKILL cannot be caught, so no destructor runs and both files of the store stay behind.
        std::raise(SIGKILL);
    }
    QTemporaryDir folder;
    const std::unique_ptr<TppPageCacheFile> live = TppPageCacheFile::CreateTemp(folder.path());
    live->AddPage(MakePage(1).get());
    QStringList kept = StoreFiles(folder.path());
    ASSERT_EQ(kept.size(), 2);
    // Only root can give a file to another user, so this part of the test is left out for other
    // accounts.
    if (::geteuid() == 0) {
        // The name fits the pattern of a page file, so the name alone does not protect it from the
        // sweep. The folder string is joined directly and must end with a separator.
        const QString foreign = HeldTempFolder(folder.path()) + QStringLiteral("rsp00AB.tmp");
        QFile(foreign).open(QIODevice::WriteOnly);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        kept << QStringLiteral("rsp00AB.tmp");
    }
    const std::unique_ptr<QProcess> program =
        StartTestAlone(QStringLiteral("ppPageCacheFileSweep.ANewStoreRemovesTheStoresOfRunsThatEnded"), killed, folder.path());
    ASSERT_TRUE(program->waitForFinished(120000));
    // Qt reports death by a signal as CrashExit. A normal exit would mean the child never reached
    // the kill.
    ASSERT_EQ(program->exitStatus(), QProcess::CrashExit) << program->readAll().toStdString();
    // The dead run's two files must still be there at this point, or the sweep below would prove
    // nothing: four files in all, or five with the foreign one.
    ASSERT_EQ(StoreFiles(folder.path()).size(), kept.size() + 2);

    const std::unique_ptr<TppPageCacheFile> next = TppPageCacheFile::CreateTemp(folder.path());
    next->AddPage(MakePage(1).get());
    kept << QFileInfo(next->GetPageFileName()).fileName() << QFileInfo(next->GetDirectoryFileName()).fileName();
    kept.sort();
    // The exact list is compared, so it fails both when a dead file survives and when a file of
    // the live store or the foreign one is removed.
    EXPECT_EQ(StoreFiles(folder.path()), kept);
    // The live store must still be able to read its page after the sweep, not just keep its file
    // names.
    const std::unique_ptr<TppPage> page = live->GetPageForPageNo(1);
    ASSERT_TRUE(page);
    EXPECT_EQ(TextOf(page.get()), QStringLiteral("página 1"));
}
