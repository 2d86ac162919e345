#pragma once
// A compound file's root storage and one of its streams, as a stream the
// record writers write to like to any other.

#include "platform/rtl/CompoundFile.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppTypes.h"

#include <QString>
#include <QUuid>

VELMIRA_EXCEPTION(EStructuredStorageError, EFolioforgeError);

// Access 0 read, 1 write, 2 read-write; share 0 exclusive.
class TppStructuredStorage : public TObject {
    VELMIRA_CLASS(TppStructuredStorage, TObject)
public:
    TppStructuredStorage(const QString& aName, int32_t aAccess, int32_t aShare, bool aTransacted, bool aCreate);
    // A new compound file held in memory only, until SaveToStream.
    TppStructuredStorage();

    void WriteCLSID(const QUuid& aCLSID);
    // There is no class registry here: every program identifier is unknown
    // and raises.
    void WriteProgID(const QString& aProgID);
    // Writes the file now; the release would write it too, but could not
    // tell of a failure.
    void Commit();
    // Writes the whole compound file to the stream, raising when it cannot.
    void SaveToStream(TStream& aStream);

    TStgStorage* GetIStorage() const { return FIStorage.get(); }
    const QString& GetName() const { return FName; }
    TStgResult GetHResult() const { return FHResult; }

    static uint32_t Mode(int32_t aAccess, int32_t aShare, bool aTransacted, bool aCreate);

private:
    // Records the result; a failure raises the step's message with its text.
    void Check(TStgResult aResult, const char* aStep);

    TStgResult FHResult = STG_S_OK;
    IStoragePtr FIStorage;
    QString FName;
};

// Reads and writes report the bytes moved, 0 when the call failed.
class TppStructuredStorageStream : public TStream {
public:
    TppStructuredStorageStream(const QString& aName, TppStructuredStorage* aStorage, int32_t aAccess, bool aCreate);

    int64_t Read(void* aBuffer, int64_t aCount) override;
    int64_t Write(const void* aBuffer, int64_t aCount) override;
    // The new position, -1 when the call failed.
    int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin) override;
    void SetSize(int64_t aNewSize) override;

    TStgStream* GetIStream() const { return FIStream.get(); }
    TStgResult GetHResult() const { return FHResult; }

private:
    TStgResult FHResult = STG_S_OK;
    IStreamPtr FIStream;
    QString FName;
    TppStructuredStorage* FParent;
};
