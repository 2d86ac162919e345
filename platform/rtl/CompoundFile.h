#pragma once
// Compound files ("structured storage"): a small file system of storages and
// streams inside one file, the container of binary office documents. The
// whole document lives in memory while it is open; it is written out, in the
// version 3 layout (512-byte sectors), on Commit or when the last storage or
// stream of a writable document is released. Every operation answers a
// result code instead of raising; StgErrorMessage gives the code's text.
//
// Reading checks every sector number, chain, directory entry and size
// against the file, so a damaged file gives STG_E_DOCFILECORRUPT and never
// an over-read, an endless walk or an allocation beyond the file's size.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <memory>

using TStgResult = uint32_t;

inline constexpr TStgResult STG_S_OK = 0;
inline constexpr TStgResult STG_S_FALSE = 1;
inline constexpr TStgResult STG_E_INVALIDFUNCTION = 0x80030001;
inline constexpr TStgResult STG_E_FILENOTFOUND = 0x80030002;
inline constexpr TStgResult STG_E_ACCESSDENIED = 0x80030005;
inline constexpr TStgResult STG_E_INSUFFICIENTMEMORY = 0x80030008;
inline constexpr TStgResult STG_E_WRITEFAULT = 0x8003001D;
inline constexpr TStgResult STG_E_READFAULT = 0x8003001E;
inline constexpr TStgResult STG_E_FILEALREADYEXISTS = 0x80030050;
inline constexpr TStgResult STG_E_INVALIDPARAMETER = 0x80030057;
inline constexpr TStgResult STG_E_MEDIUMFULL = 0x80030070;
inline constexpr TStgResult STG_E_INVALIDHEADER = 0x800300FB;
inline constexpr TStgResult STG_E_INVALIDNAME = 0x800300FC;
inline constexpr TStgResult STG_E_INVALIDFLAG = 0x800300FF;
inline constexpr TStgResult STG_E_DOCFILECORRUPT = 0x80030109;
inline constexpr TStgResult STG_E_CLASSNOTREGISTERED = 0x80040154;

inline bool StgSucceeded(TStgResult result) { return (result & 0x80000000u) == 0; }
// The user-readable text of a result code.
QString StgErrorMessage(TStgResult result);

// Open modes: one access value, a share value, and the flags.
inline constexpr uint32_t STGM_READ = 0x0000;
inline constexpr uint32_t STGM_WRITE = 0x0001;
inline constexpr uint32_t STGM_READWRITE = 0x0002;
inline constexpr uint32_t STGM_SHARE_EXCLUSIVE = 0x0010;
inline constexpr uint32_t STGM_CREATE = 0x1000;
inline constexpr uint32_t STGM_TRANSACTED = 0x00010000;
inline constexpr uint32_t STGM_DELETEONRELEASE = 0x04000000;

enum TStgSeekOrigin { STREAM_SEEK_SET, STREAM_SEEK_CUR, STREAM_SEEK_END };

class TCompoundDocument;
// Takes the next bytes of a file; false when they could not be written.
using TStgWriter = std::function<bool(const char* bytes, qsizetype count)>;
struct TCompoundEntry;

// A stream inside a compound file. Opened exclusively: a stream is open at
// most once at a time.
class TStgStream {
public:
    // The access part of the mode decides what the stream allows.
    TStgStream(std::shared_ptr<TCompoundDocument> document, TCompoundEntry* entry, uint32_t mode);
    ~TStgStream();
    TStgStream(const TStgStream&) = delete;
    TStgStream& operator=(const TStgStream&) = delete;

    TStgResult Read(void* buffer, uint32_t count, uint32_t* bytesRead);
    TStgResult Write(const void* buffer, uint32_t count, uint32_t* bytesWritten);
    TStgResult Seek(int64_t offset, TStgSeekOrigin origin, uint64_t* newPosition);
    TStgResult SetSize(uint64_t newSize);
    uint64_t Size() const;

private:
    std::shared_ptr<TCompoundDocument> FDocument;
    TCompoundEntry* FEntry;
    bool FReadable;
    bool FWritable;
    uint64_t FPosition = 0;
};

using IStreamPtr = std::shared_ptr<TStgStream>;
class TStgStorage;
using IStoragePtr = std::shared_ptr<TStgStorage>;

// A storage (a folder of streams and storages); the root storage stands for
// the whole file.
class TStgStorage {
public:
    TStgStorage(std::shared_ptr<TCompoundDocument> document, TCompoundEntry* entry);

    TStgResult CreateStream(const QString& name, uint32_t mode, IStreamPtr& stream);
    TStgResult OpenStream(const QString& name, uint32_t mode, IStreamPtr& stream);
    TStgResult CreateStorage(const QString& name, uint32_t mode, IStoragePtr& storage);
    TStgResult OpenStorage(const QString& name, uint32_t mode, IStoragePtr& storage);
    TStgResult SetClass(const QUuid& classId);
    QUuid ClassId() const;
    // The names of the elements directly inside, in directory order.
    QStringList ElementNames() const;
    // Writes the whole document to its file now.
    TStgResult Commit();
    // The whole document as its file holds it, piece after piece, to the
    // writer; STG_E_WRITEFAULT when the writer fails.
    TStgResult SaveTo(const TStgWriter& write) const;

private:
    TStgResult CreateElement(const QString& name, uint32_t mode, bool storage, TCompoundEntry*& entry);
    TStgResult FindElement(const QString& name, uint32_t mode, bool storage, TCompoundEntry*& entry);

    std::shared_ptr<TCompoundDocument> FDocument;
    TCompoundEntry* FEntry;
};

// A new compound file, on disk at once; with STGM_CREATE an existing file of
// that name is replaced, otherwise it must not exist. The file it replaces
// keeps its bytes until the document is written, and a file that could not
// be replaced (read-only, not a regular file) is STG_E_ACCESSDENIED at once.
// An empty name makes a temporary file that is deleted when the document is
// released.
TStgResult StgCreateDocfile(const QString& name, uint32_t mode, IStoragePtr& storage);
// A new compound file in memory only, for a caller that puts its bytes
// (SaveTo) where it likes; Commit and the release write nothing.
TStgResult StgCreateMemoryDocfile(uint32_t mode, IStoragePtr& storage);
TStgResult StgOpenStorage(const QString& name, uint32_t mode, IStoragePtr& storage);
// STG_S_OK when the file begins like a compound file, STG_S_FALSE when not.
TStgResult StgIsStorageFile(const QString& name);
TStgResult WriteClassStg(TStgStorage& storage, const QUuid& classId);
// There is no class registry on this platform: every name is unknown.
TStgResult CLSIDFromProgID(const QString& progId, QUuid& classId);
