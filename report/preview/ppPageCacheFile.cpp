/*
 * Stores report pages on disk in two growing files: the page data, one page after another, and a
 * directory whose header holds the highest page number and whose fixed-size entries give a page's
 * position and number. Activate opens both and builds an index in memory from the directory;
 * AddPage extends files and index together. A lookup goes from page number to entry to byte range,
 * which is read back into a page the caller owns. In a temporary store, consecutive pages sharing
 * one outline store it once, and reading puts it back. Deactivate drops the index along with the
 * streams.
 */
#include "report/preview/ppPageCacheFile.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppUtils.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

TppOutlineDrawCommand* OutlineCommandOf(const TppPage* aPage)
{
    // The cast gives null both for a page without an outline command and for a command of another
    // kind, so callers test one result for both.
    return dynamic_cast<TppOutlineDrawCommand*>(aPage->GetOutlineDrawCommand());
}

// The snapshot the page's outline shows; none for an outline of its own.
TppOutlineSnapshot SharedOutlineOf(const TppPage* aPage)
{
    TppOutlineDrawCommand* command = OutlineCommandOf(aPage);
    TppOutlineNode* root = command ? command->GetRootNode() : nullptr;
    return root ? root->GetSnapshot() : nullptr;
}

// Whether the name is still the held temporary file's: the store may have
// been given a file of the caller's since.
bool IsHeldFile(const QString& aName, const std::unique_ptr<THeldTempFile>& aHold)
{
    return aHold && aHold->FileName() == aName;
}

// A store file: a temporary one through the folder it was made in, never by
// its name; one the caller named by the name.
std::unique_ptr<TFileStream> OpenStoreFile(const QString& aName, const std::unique_ptr<THeldTempFile>& aHold)
{
    if (IsHeldFile(aName, aHold))
        return aHold->Open();
    return std::make_unique<TFileStream>(aName, QFileInfo::exists(aName) ? fmOpenReadWrite : fmCreate);
}

void RemoveStoreFile(const QString& aName, const std::unique_ptr<THeldTempFile>& aHold)
{
    if (IsHeldFile(aName, aHold))
        aHold->Remove();
    else if (!aName.isEmpty())
        QFile::remove(aName);
}

} // namespace

TppPageCacheFile::TppPageCacheFile() : FCacheDirectory(ppGetTempPath()) {}

// Pages of a store made here may refer to another entry's outline, and its files are deleted by
// Clear, which the destructor calls.
std::unique_ptr<TppPageCacheFile> TppPageCacheFile::CreateTemp(const QString& aCacheDirectory)
{
    auto cache = std::make_unique<TppPageCacheFile>();
    cache->FCacheDirectory = aCacheDirectory;
    cache->FTemp = true;
    return cache;
}

// A temporary store is emptied and its files deleted; one with files named by the caller is only
// closed, so its pages can be opened again later.
TppPageCacheFile::~TppPageCacheFile()
{
    // Going away must not fail: files that cannot be emptied are still
    // closed and, when temporary, deleted.
    try {
        if (FTemp)
            Clear();
    } catch (const Exception&) {
        // The streams are closed before their files are removed, since some platforms refuse to
        // delete an open file.
        Deactivate();
        FTemp = false;
        RemoveStoreFile(FPageFileName, FPageFileHold);
        RemoveStoreFile(FDirectoryFileName, FDirectoryFileHold);
    }
    Deactivate();
}

QString TppPageCacheFile::MakeFileName(const QString& aPrefix, std::unique_ptr<THeldTempFile>& aHold) const
{
    // A run that was killed left its store behind, which the next store
    // made there removes; a live run holds its own.
    // The pages may carry references into this process: the file is made
    // for nobody else to read.
    aHold = std::make_unique<THeldTempFile>(FCacheDirectory, aPrefix);
    return aHold->FileName();
}

const QString& TppPageCacheFile::GetPageFileName()
{
    if (FPageFileName.isEmpty())
        FPageFileName = MakeFileName(QStringLiteral("rsp"), FPageFileHold);
    return FPageFileName;
}

const QString& TppPageCacheFile::GetDirectoryFileName()
{
    if (FDirectoryFileName.isEmpty())
        FDirectoryFileName = MakeFileName(QStringLiteral("rsd"), FDirectoryFileHold);
    return FDirectoryFileName;
}

void TppPageCacheFile::Activate()
{
    if (FActive)
        return;
    // The hold is passed by reference, so the one GetPageFileName may have just made is already in
    // place when OpenStoreFile looks at it.
    FPageStream = OpenStoreFile(GetPageFileName(), FPageFileHold);
    FDirectoryStream = OpenStoreFile(GetDirectoryFileName(), FDirectoryFileHold);
    FActive = true;
    // A directory too short for its header counts as new and gets one with highest page 0;
    // otherwise the stored number is taken over, and the pages already in the files can be found
    // again.
    if (FDirectoryStream->GetSize() < DirectoryOffset)
        WriteHeader(0);
    else {
        FDirectoryStream->SetPosition(0);
        FHighestPageNo = FDirectoryStream->ReadInt32();
    }
    LoadIndex();
    FCount = EntryCount();
}

void TppPageCacheFile::LoadIndex()
{
    // Emptying first gives every loaded entry an outline reference of -1, meaning that its data is
    // complete in itself.
    TruncateIndex(0);
    const int32_t count = EntryCount();
    QByteArray bytes(static_cast<qsizetype>(count) * PageEntrySize, Qt::Uninitialized);
    FDirectoryStream->SetPosition(DirectoryOffset);
    FDirectoryStream->ReadBuffer(bytes.data(), bytes.size());
    for (int32_t i = 0; i < count; ++i) {
        int32_t pageNo = 0;
        // The page number follows the 8-byte position within an entry. It is copied out because
        // nothing guarantees that this address is aligned for an integer.
        std::memcpy(&pageNo, bytes.constData() + qsizetype(i) * PageEntrySize + 8, 4);
        IndexEntry(pageNo, i);
    }
}

void TppPageCacheFile::IndexEntry(int32_t aPageNo, int32_t aIndex)
{
    // emplace leaves an existing key alone, so a page number stored twice keeps leading to its
    // earliest entry.
    FFirstEntry.emplace(aPageNo, aIndex);
    if (aIndex >= static_cast<int32_t>(FOutlineEntry.size()))
        FOutlineEntry.resize(aIndex + 1, -1);
}

// Forgets the entries from aCount on. An outline reference always points to an earlier entry, so
// no entry that stays can refer to one that goes.
void TppPageCacheFile::TruncateIndex(int32_t aCount)
{
    std::erase_if(FFirstEntry, [aCount](const auto& aPair) { return aPair.second >= aCount; });
    if (aCount < static_cast<int32_t>(FOutlineEntry.size()))
        FOutlineEntry.resize(aCount);
    // A remembered outline whose entry goes must go too, or later pages would refer to an index
    // that is then reused for different data.
    for (TSharedOutline* outline : {&FNewestOutline, &FLastReadOutline})
        if (outline->Entry >= aCount)
            *outline = {};
}

void TppPageCacheFile::Deactivate()
{
    FActive = false;
    TruncateIndex(0);
    FContainsIncompletePages = false;
    FPageStream.reset();
    FDirectoryStream.reset();
}

// An open store has both files cut to nothing. A temporary one also deletes them and forgets their
// names, so the next Activate makes new files; files named by the caller stay, empty.
void TppPageCacheFile::Clear()
{
    if (FActive) {
        FPageStream->SetSize(0);
        FDirectoryStream->SetSize(0);
        FCount = 0;
        FHighestPageNo = 0;
        Deactivate();
    }
    if (!FTemp)
        return;
    RemoveStoreFile(FPageFileName, FPageFileHold);
    RemoveStoreFile(FDirectoryFileName, FDirectoryFileHold);
    FPageFileName.clear();
    FDirectoryFileName.clear();
    FPageFileHold.reset();
    FDirectoryFileHold.reset();
}

void TppPageCacheFile::WriteHeader(int32_t aHighestPageNo)
{
    FDirectoryStream->SetPosition(0);
    // A short write raises EWriteError.
    FDirectoryStream->WriteBuffer(&aHighestPageNo, 4);
    FHighestPageNo = aHighestPageNo;
}

// Appends the page data first and its directory entry second, then updates the header and the
// index. The sizes and the highest number noted at the start are what a failure returns to.
void TppPageCacheFile::WritePage(TppPage* aPage)
{
    const int64_t pageStart = FPageStream->GetSize();
    const int64_t directoryEnd = FDirectoryStream->GetSize();
    const int32_t highest = FHighestPageNo;
    try {
        // Built in memory first: the page writer writes a byte at a time,
        // which on the file would be a system call each.
        TMemoryStream page;
        const int32_t outlineEntry = WritePageData(page, aPage);
        FPageStream->SetPosition(pageStart);
        page.SaveToStream(*FPageStream);
        unsigned char entry[PageEntrySize];
        const int32_t pageNo = aPage->GetAbsolutePageNo();
        std::memcpy(entry, &pageStart, 8);
        std::memcpy(entry + 8, &pageNo, 4);
        FDirectoryStream->SetPosition(directoryEnd);
        FDirectoryStream->WriteBuffer(entry, PageEntrySize);
        if (pageNo > FHighestPageNo)
            WriteHeader(pageNo);
        // The old end of the directory gives the new entry's index: with two entries already
        // there, it lies two entry sizes past the header and the result is 2.
        const auto index = static_cast<int32_t>((directoryEnd - DirectoryOffset) / PageEntrySize);
        IndexEntry(pageNo, index);
        FOutlineEntry[index] = outlineEntry;
        // Only an entry written with its outline in full becomes the one that later pages refer
        // to, which keeps references a single step deep.
        if (TppOutlineSnapshot outline = SharedOutlineOf(aPage); outline && outlineEntry < 0)
            FNewestOutline = {std::move(outline), index};
    } catch (...) {
        // Whatever got written goes again, so the files still hold whole
        // pages only; a failing truncation must not hide the first error.
        try {
            FPageStream->SetSize(pageStart);
            FDirectoryStream->SetSize(directoryEnd);
            if (FHighestPageNo != highest)
                WriteHeader(highest);
        } catch (const Exception&) {
        }
        FHighestPageNo = highest;
        throw;
    }
    ++FCount;
}

void TppPageCacheFile::AddPage(TppPage* aPage)
{
    if (aPage->GetCalculation() || (!aPage->GetFinal() && GetFinalPagesOnly()))
        return;
    // The first final page throws out the incomplete ones gathered so far, so the two kinds are
    // not mixed. Clear also resets the flag and closes the store, which is why Activate comes
    // after it.
    if (aPage->GetFinal() && FContainsIncompletePages)
        Clear();
    Activate();
    if (!aPage->GetFinal())
        FContainsIncompletePages = true;
    WritePage(aPage);
}

// Returns the entry that holds the page's outline, or -1 when the page was written whole. Only the
// newest outline is compared: for pages showing A, A, B, A, entry 1 refers to entry 0, while
// entries 2 and 3 are both written in full.
int32_t TppPageCacheFile::WritePageData(TStream& aStream, TppPage* aPage)
{
    // Only a temporary store leaves the outline out: another store may open
    // the files of one that stays and would not know the pages' outline.
    const TppOutlineSnapshot outline = FTemp ? SharedOutlineOf(aPage) : nullptr;
    if (!outline || outline != FNewestOutline.Snapshot) {
        ppWritePage(aStream, aPage);
        return -1;
    }
    // Must live until ppWritePage has returned, as its lifetime is what marks the write as one
    // without the outline.
    const TppOutlineSnapshotLeftOut withoutOutline;
    ppWritePage(aStream, aPage);
    return FNewestOutline.Entry;
}

TppOutlineSnapshot TppPageCacheFile::OutlineOfEntry(int32_t aIndex)
{
    for (const TSharedOutline* outline : {&FNewestOutline, &FLastReadOutline})
        if (outline->Entry == aIndex)
            return outline->Snapshot;
    // The entry's data holds the whole tree: read once, kept while pages of
    // its run are read.
    std::unique_ptr<TppPage> page = ReadPage(aIndex, ReadEntry(aIndex).PageNo);
    TppOutlineDrawCommand* command = OutlineCommandOf(page.get());
    TppOutlineNode* root = command ? command->GetRootNode() : nullptr;
    // The tree is detached from its page because the page is freed on return while the snapshot is
    // kept.
    if (root)
        root->SetParent(nullptr);
    FLastReadOutline = {TppOutlineSnapshot(root), aIndex};
    return FLastReadOutline.Snapshot;
}

void TppPageCacheFile::RestoreOutline(TppPage* aPage, int32_t aIndex)
{
    const int32_t holder = FOutlineEntry[aIndex];
    TppOutlineDrawCommand* command = OutlineCommandOf(aPage);
    // Readers that leave the outline out (TppPageOutlineLeftOut) get none.
    if (holder < 0 || !command || !command->GetRootNode())
        return;
    command->SetRootNode(TppOutlineNode::ShowSnapshot(OutlineOfEntry(holder)));
}

// The division drops an incomplete entry at the end, and a directory shorter than its header
// counts as empty.
int32_t TppPageCacheFile::EntryCount()
{
    const int64_t size = FDirectoryStream->GetSize() - DirectoryOffset;
    return size > 0 ? static_cast<int32_t>(size / PageEntrySize) : 0;
}

TppPageCacheFile::TEntry TppPageCacheFile::ReadEntry(int32_t aIndex)
{
    TEntry entry;
    FDirectoryStream->SetPosition(DirectoryOffset + int64_t(aIndex) * PageEntrySize);
    FDirectoryStream->ReadBuffer(&entry.Offset, 8);
    FDirectoryStream->ReadBuffer(&entry.PageNo, 4);
    return entry;
}

int32_t TppPageCacheFile::FindEntry(int32_t aPageNo) const
{
    if (aPageNo > FHighestPageNo || aPageNo < 1)
        return -1;
    const auto found = FFirstEntry.find(aPageNo);
    return found == FFirstEntry.end() ? -1 : found->second;
}

// A page has no stored length: its data ends where the next entry's begins, or at the end of the
// file for the last entry. This relies on entries and page data being appended in the same order.
std::unique_ptr<TppPage> TppPageCacheFile::ReadPage(int32_t aIndex, int32_t aPageNo)
{
    const int64_t fileSize = FPageStream->GetSize();
    const int64_t start = ReadEntry(aIndex).Offset;
    const int64_t end = aIndex + 1 < EntryCount() ? ReadEntry(aIndex + 1).Offset : fileSize;
    // The file name and the reason are filled in by one call, so a percent sign in the name is not
    // taken for a further placeholder.
    auto damaged = [&](const QString& aWhat) {
        return EPrintError(QStringLiteral("A página %1 do arquivo de páginas da visualização "
                                          "%2 não pôde ser lida: %3")
                               .arg(aPageNo)
                               .arg(FPageFileName, aWhat));
    };
    if (start < 0 || end > fileSize || end <= start)
        throw damaged(QStringLiteral("sua posição fica fora do arquivo"));
    QByteArray bytes(static_cast<qsizetype>(end - start), Qt::Uninitialized);
    FPageStream->SetPosition(start);
    FPageStream->ReadBuffer(bytes.data(), bytes.size());
    TBytesStream stream(bytes);
    std::unique_ptr<TppPage> page;
    try {
        page = ppReadPage(stream);
    } catch (const Exception& error) {
        throw damaged(error.Message());
    }
    // Done outside the try block, so a failure to read the entry holding the outline is reported
    // under that entry's own page number.
    RestoreOutline(page.get(), aIndex);
    return page;
}

std::unique_ptr<TppPage> TppPageCacheFile::GetPageForPageNo(int32_t aPageNo)
{
    Activate();
    const int32_t index = FindEntry(aPageNo);
    if (index < 0)
        return nullptr;
    return ReadPage(index, aPageNo);
}

// Counts on pages being stored once each, in order from 1, so that page n is entry n - 1. With
// five pages stored, a call for page 3 cuts the page data where page 3 starts, keeps two entries
// and sets the highest number to 2.
void TppPageCacheFile::ClearFromPageNo(int32_t aPageNo)
{
    if (!FActive)
        return;
    const int32_t index = FindEntry(aPageNo);
    // The position has to be read before the directory is shortened below, which removes this
    // entry.
    if (index >= 0)
        FPageStream->SetSize(ReadEntry(index).Offset);
    const int32_t kept = std::clamp(aPageNo - 1, 0, EntryCount());
    FDirectoryStream->SetSize(DirectoryOffset + int64_t(kept) * PageEntrySize);
    TruncateIndex(kept);
    WriteHeader(std::max(aPageNo - 1, 0));
    FCount = std::max(aPageNo - 1, 0);
}

void TppPageCacheFile::RemovePage(std::unique_ptr<TppPage>) {}

bool TppPageCacheFile::Deliver(int32_t aPageNo, TppPageList& aPageList, TppPage** aDelivered)
{
    std::unique_ptr<TppPage> page = GetPageForPageNo(aPageNo);
    if (!page)
        return false;
    // The pointer is taken before the move and stays valid afterwards, since only ownership passes
    // to the list.
    if (aDelivered)
        *aDelivered = page.get();
    aPageList.push_back(std::move(page));
    return true;
}

// Appends the pages in entry order, but only once the report is complete. The result is true only
// if one of them is marked as the last page; pages already appended stay in the list either way.
bool TppPageCacheFile::DeliverAll(TppPageList& aPageList)
{
    if (!GetReportCompleted())
        return false;
    bool last = false;
    const int32_t count = EntryCount();
    for (int32_t i = 0; i < count; ++i) {
        const TEntry entry = ReadEntry(i);
        aPageList.push_back(ReadPage(i, entry.PageNo));
        last = last || aPageList.back()->GetLastPage();
    }
    return last;
}

// Each delivered number is deleted from the request, so on failure the list starts with the first
// one not served. With pages 1 to 5 stored, a request for 2, 5, 9 delivers two pages and leaves 9.
// Text that is not a number stops it as well.
bool TppPageCacheFile::DeliverList(TppPageRequest* aPageRequest, TppPageList& aPageList)
{
    TStrings* list = aPageRequest->GetPageList();
    while (list->GetCount() > 0) {
        bool number = false;
        const int32_t pageNo = list->GetStrings(0).trimmed().toInt(&number);
        if (!number || !Deliver(pageNo, aPageList))
            return false;
        list->Delete(0);
    }
    return true;
}

bool TppPageCacheFile::DeliverLast(TppPageList& aPageList)
{
    // The highest page stored so far need not be the report's last, hence the check of its own
    // mark. In an empty store the number is 0, which FindEntry turns down.
    std::unique_ptr<TppPage> page = GetPageForPageNo(FHighestPageNo);
    if (!page || !page->GetLastPage())
        return false;
    aPageList.push_back(std::move(page));
    return true;
}

bool TppPageCacheFile::DeliverIncremental(TppPageRequest* aPageRequest, TppPageList& aPageList)
{
    const int32_t first = aPageRequest->GetPageRequested();
    const int32_t increment = aPageRequest->GetPageIncrement();
    int32_t delivered = 0;
    while (delivered < increment) {
        TppPage* page = nullptr;
        if (!Deliver(first + delivered, aPageList, &page))
            break;
        ++delivered;
        // The report ends here, so the request is satisfied even with fewer pages than the
        // increment asked for.
        if (page->GetLastPage())
            return true;
    }
    if (delivered == increment)
        return true;
    // What is still missing, for the request to the report.
    aPageRequest->SetPageRequested(first + delivered);
    aPageRequest->SetPageIncrement(increment - delivered);
    return false;
}

bool TppPageCacheFile::GetPagesForRequest(TppPageRequest* aPageRequest, TppPageList& aPageList)
{
    // Needed before the branches, as DeliverAll and DeliverLast use the directory stream or the
    // highest number directly. It also means that a mere query creates the files if there are
    // none.
    Activate();
    switch (aPageRequest->GetPageSetting()) {
    case psAll:
        return DeliverAll(aPageList);
    case psPageList:
        return DeliverList(aPageRequest, aPageList);
    case psSinglePage:
        return Deliver(aPageRequest->GetPageRequested(), aPageList);
    case psFirstPage:
        return Deliver(1, aPageList);
    case psLastPage:
        return DeliverLast(aPageList);
    case psIncremental:
        return DeliverIncremental(aPageRequest, aPageList);
    default:
        return false;
    }
}
