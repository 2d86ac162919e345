#pragma once
// The page store in two files of the temporary folder: a page file holding
// the pages one after another in the component stream, and a directory
// file saying where each starts.
//
// Directory file (little-endian): a 4-byte header with the highest absolute
// page number stored, then one 12-byte entry per page in the order stored:
// the 64-bit offset of the page's data in the page file and its 32-bit
// absolute page number. Offsets are 64-bit so that a long report's page
// file may pass 2 GB. A page's data ends where the next entry's starts, or
// at the end of the page file.
//
// While the preview stores pages the click handlers of clickable commands
// go into the stream as references into this process, so the files are
// private to the process that wrote them (owner-only permissions) and
// never read by another.
//
// Pages share their outline while it stays the same: a temporary store
// writes the shared outline with the first page of such a run and the
// later ones without it, and gives each of them the shared outline again
// when read, held in memory for the newest run and the last one read: a
// page costs the same however long the report's outline grows.

#include "report/foundation/ppOutlineNode.h"
#include "report/preview/ppPageCache.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TFileStream;
class THeldTempFile;
class TStream;

class TppPageCacheFile : public TppPageCache {
public:
    // In the system's temporary folder; the files stay after destruction.
    // Files whose names the store made itself are held while it lives: a
    // later store removes those of stores that are gone (a run that was
    // killed leaves its files behind), so only files named by the caller
    // outlast the store for good.
    TppPageCacheFile();
    // In the folder; both files are deleted by Clear and on destruction.
    static std::unique_ptr<TppPageCacheFile> CreateTemp(const QString& aCacheDirectory);
    ~TppPageCacheFile() override;

    static constexpr int32_t DirectoryOffset = 4;
    static constexpr int32_t PageEntrySize = 12;

    void Clear() override;
    // Calculation pages, and non-final pages while FinalPagesOnly, are not
    // stored; the first final page after preliminary ones replaces them.
    // The page's data is written before its directory entry; a failed
    // write (a full disk) leaves Count and both files as they were.
    void AddPage(TppPage* aPage) override;
    void ClearFromPageNo(int32_t aPageNo) override;
    void RemovePage(std::unique_ptr<TppPage> aPage) override;
    // A damaged file (an entry past the end, page data cut short) raises
    // EPrintError naming the page; nothing is read beyond the file.
    std::unique_ptr<TppPage> GetPageForPageNo(int32_t aPageNo) override;
    bool GetPagesForRequest(TppPageRequest* aPageRequest, TppPageList& aPageList) override;

    int32_t GetCount() const { return FCount; }
    // Reading makes a new, unique name when there is none.
    const QString& GetDirectoryFileName();
    void SetDirectoryFileName(const QString& aValue) { FDirectoryFileName = aValue; }
    const QString& GetPageFileName();
    void SetPageFileName(const QString& aValue) { FPageFileName = aValue; }
    int32_t GetHighestPageNo() const { return FHighestPageNo; }
    bool GetActive() const { return FActive; }

private:
    struct TEntry {
        int64_t Offset = 0;
        int32_t PageNo = 0;
    };

    void Activate();
    void Deactivate();
    // Indexes the directory file's entries, once on activation.
    void LoadIndex();
    void IndexEntry(int32_t aPageNo, int32_t aIndex);
    // Forgets the entries from that index on.
    void TruncateIndex(int32_t aCount);
    // The index of the first entry of the page, -1 when not stored.
    int32_t FindEntry(int32_t aPageNo) const;
    TEntry ReadEntry(int32_t aIndex);
    int32_t EntryCount();
    std::unique_ptr<TppPage> ReadPage(int32_t aIndex, int32_t aPageNo);
    void WriteHeader(int32_t aHighestPageNo);
    void WritePage(TppPage* aPage);
    // Appends a page of each request setting's kind; false when the page is
    // not stored.
    bool Deliver(int32_t aPageNo, TppPageList& aPageList, TppPage** aDelivered = nullptr);
    bool DeliverAll(TppPageList& aPageList);
    bool DeliverList(TppPageRequest* aPageRequest, TppPageList& aPageList);
    bool DeliverLast(TppPageList& aPageList);
    bool DeliverIncremental(TppPageRequest* aPageRequest, TppPageList& aPageList);
    // A new file of the prefix, held by aHold; first the files of the
    // prefix that no live store holds go.
    QString MakeFileName(const QString& aPrefix, std::unique_ptr<THeldTempFile>& aHold) const;
    // Streams the page, its shared outline left out when an earlier page's
    // data holds it already; the entry that holds it, else -1.
    int32_t WritePageData(TStream& aStream, TppPage* aPage);
    // Gives a page read without its shared outline the outline back.
    void RestoreOutline(TppPage* aPage, int32_t aIndex);
    // The outline snapshot the data of the entry holds.
    TppOutlineSnapshot OutlineOfEntry(int32_t aIndex);

    // A stored outline: the snapshot the pages share, and the entry whose
    // data holds its tree.
    struct TSharedOutline {
        TppOutlineSnapshot Snapshot;
        int32_t Entry = -1;
    };

    std::unique_ptr<TFileStream> FDirectoryStream;
    std::unique_ptr<TFileStream> FPageStream;
    bool FActive = false;
    QString FCacheDirectory;
    QString FDirectoryFileName;
    QString FPageFileName;
    std::unique_ptr<THeldTempFile> FDirectoryFileHold;
    std::unique_ptr<THeldTempFile> FPageFileHold;
    bool FTemp = false;
    int32_t FHighestPageNo = 0;
    bool FContainsIncompletePages = false;
    int32_t FCount = 0;
    // The first directory entry of each page, kept beside the directory
    // file while active: a page is found without a walk of the file.
    std::unordered_map<int32_t, int32_t> FFirstEntry;
    // For each entry, the entry whose data holds the outline the page shares
    // (-1 when its own data holds its whole outline, or it has none).
    std::vector<int32_t> FOutlineEntry;
    TSharedOutline FNewestOutline;
    TSharedOutline FLastReadOutline;
};
