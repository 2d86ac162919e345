/*
 * Opens or creates a compound file and moves bytes through its streams, turning access and share
 * numbers into STGM mode bits on the way. The storage must exist first, since a stream asks its
 * parent for the interface it reads or writes through. Storage calls pass through one check that
 * keeps the result code and raises on failure. Stream calls, apart from a failed create, keep the
 * code and answer with a count or position instead, so callers have to look at those.
 */
#include "report/export/ppStructuredStorage.h"

#include "platform/core/TypInfo.h"

#include <algorithm>
#include <limits>

VELMIRA_CLASS_INFO(TppStructuredStorage, table) { Q_UNUSED(table); }

namespace {

[[noreturn]] void Raise(const char* aStep, TStgResult aResult)
{
    throw EStructuredStorageError(QString::fromLatin1(aStep) + QStringLiteral(": ") + StgErrorMessage(aResult));
}

}  // namespace

uint32_t TppStructuredStorage::Mode(int32_t aAccess, int32_t aShare, bool aTransacted, bool aCreate)
{
    // Share 0 to 3 becomes 16, 32, 48 or 64, the STGM sharing bits from exclusive to deny none.
    // Access 2 with share 0 thus gives 2 | 16 = 0x12, read-write and exclusive.
    uint32_t mode = static_cast<uint32_t>(aAccess & 0x7F) | static_cast<uint32_t>((aShare + 1) * 16);
    if (aTransacted)
        mode |= STGM_TRANSACTED;
    if (aCreate)
        mode |= STGM_CREATE;
    return mode;
}

TppStructuredStorage::TppStructuredStorage(const QString& aName, int32_t aAccess, int32_t aShare, bool aTransacted,
                                           bool aCreate)
    : FName(aName)
{
    uint32_t mode = Mode(aAccess, aShare, aTransacted, aCreate);
    if (aCreate) {
        // Without a name the new file is a temporary one, so it is marked to go away when the
        // storage is released.
        if (aName.isEmpty())
            mode |= STGM_DELETEONRELEASE;
        Check(StgCreateDocfile(aName, mode, FIStorage), "root storage create failed");
        return;
    }
    if (aName.isEmpty())
        throw EStructuredStorageError(QStringLiteral("no storage aName given"));
    FHResult = StgIsStorageFile(aName);
    // STG_S_FALSE, the answer for a file of another format, counts as a success code and would
    // slip through Check. It is compared here directly and replaced by an error code that has a
    // fitting message.
    if (FHResult != STG_S_OK)
        Raise("not a storage file", FHResult == STG_S_FALSE ? STG_E_INVALIDHEADER : FHResult);
    Check(StgOpenStorage(aName, mode, FIStorage), "root storage open failed");
}

TppStructuredStorage::TppStructuredStorage()
{
    Check(StgCreateMemoryDocfile(Mode(2, 0, false, true), FIStorage), "root storage create failed");
}

void TppStructuredStorage::Check(TStgResult aResult, const char* aStep)
{
    FHResult = aResult;
    if (!StgSucceeded(aResult))
        Raise(aStep, aResult);
}

void TppStructuredStorage::WriteCLSID(const QUuid& aCLSID) { Check(WriteClassStg(*FIStorage, aCLSID), "write class failed"); }

void TppStructuredStorage::WriteProgID(const QString& aProgID)
{
    QUuid classId;
    Check(CLSIDFromProgID(aProgID, classId), "class of program not found");
    WriteCLSID(classId);
}

void TppStructuredStorage::Commit() { Check(FIStorage->Commit(), "root storage write failed"); }

void TppStructuredStorage::SaveToStream(TStream& aStream)
{
    // A short write counts as a failure, so a stream that takes fewer bytes than offered ends in
    // an exception.
    Check(FIStorage->SaveTo([&aStream](const char* aBytes, qsizetype aCount) {
              return aStream.Write(aBytes, aCount) == aCount;
          }),
          "root storage write failed");
}

TppStructuredStorageStream::TppStructuredStorageStream(const QString& aName, TppStructuredStorage* aStorage,
                                                       int32_t aAccess, bool aCreate)
    : FName(aName), FParent(aStorage)
{
    const uint32_t mode = TppStructuredStorage::Mode(aAccess, 0, false, aCreate);
    if (aCreate) {
        // The parent is used without a null check and is not owned. A failed create raises, while
        // the open below only records its result, so after opening a stream ask GetHResult.
        FHResult = FParent->GetIStorage()->CreateStream(aName, mode, FIStream);
        if (!StgSucceeded(FHResult))
            Raise("stream create failed", FHResult);
        return;
    }
    if (aName.isEmpty())
        throw EStructuredStorageError(QStringLiteral("no stream aName given"));
    FHResult = FParent->GetIStorage()->OpenStream(aName, mode, FIStream);
}

int64_t TppStructuredStorageStream::Read(void* aBuffer, int64_t aCount)
{
    if (!FIStream || aCount <= 0)
        return 0;
    uint32_t read = 0;
    // The interface counts in 32 bits, so one call moves at most 4,294,967,295 bytes; a request
    // for 5,000,000,000 comes back short and the caller has to go on from there. A result of 0 can
    // mean the end of the data or a failure, which GetHResult tells apart.
    FHResult = FIStream->Read(aBuffer, static_cast<uint32_t>(std::min<int64_t>(aCount, UINT32_MAX)), &read);
    return StgSucceeded(FHResult) ? read : 0;
}

int64_t TppStructuredStorageStream::Write(const void* aBuffer, int64_t aCount)
{
    if (!FIStream || aCount <= 0)
        return 0;
    uint32_t written = 0;
    FHResult = FIStream->Write(aBuffer, static_cast<uint32_t>(std::min<int64_t>(aCount, UINT32_MAX)), &written);
    return StgSucceeded(FHResult) ? written : 0;
}

int64_t TppStructuredStorageStream::Seek(int64_t aOffset, TSeekOrigin aOrigin)
{
    if (!FIStream)
        return -1;
    const TStgSeekOrigin origin =
        aOrigin == soBeginning ? STREAM_SEEK_SET : aOrigin == soCurrent ? STREAM_SEEK_CUR : STREAM_SEEK_END;
    uint64_t position = 0;
    FHResult = FIStream->Seek(aOffset, origin, &position);
    return StgSucceeded(FHResult) ? static_cast<int64_t>(position) : -1;
}

void TppStructuredStorageStream::SetSize(int64_t aNewSize)
{
    // Nothing is returned, so a failure shows in GetHResult alone; a negative size is ignored and
    // leaves the earlier result standing.
    if (FIStream && aNewSize >= 0)
        FHResult = FIStream->SetSize(static_cast<uint64_t>(aNewSize));
}
