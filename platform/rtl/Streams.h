#pragma once
// Byte streams: the abstract TStream with its buffer and little-endian typed
// helpers, a growable memory stream and a file stream. Binary formats read and
// write through the typed helpers so the byte order never depends on the host.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    TStream() = default;
    virtual ~TStream();
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Read and Write move at most count bytes and return how many they moved.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Returns the new position; a position before the start is an error.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual void SetSize(int64_t newSize) = 0;
    virtual int64_t GetSize();

    int64_t GetPosition();
    void SetPosition(int64_t position);

    // Exactly count bytes or EReadError / EWriteError.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes from the source's position on; count 0 copies the
    // whole source from its start. Returns the number of bytes copied.
    int64_t CopyFrom(TStream& source, int64_t count);

    uint8_t ReadUInt8();
    uint16_t ReadUInt16();
    uint32_t ReadUInt32();
    uint64_t ReadUInt64();
    int8_t ReadInt8();
    int16_t ReadInt16();
    int32_t ReadInt32();
    int64_t ReadInt64();
    double ReadDouble();
    void WriteUInt8(uint8_t value);
    void WriteUInt16(uint16_t value);
    void WriteUInt32(uint32_t value);
    void WriteUInt64(uint64_t value);
    void WriteInt8(int8_t value);
    void WriteInt16(int16_t value);
    void WriteInt32(int32_t value);
    void WriteInt64(int64_t value);
    void WriteDouble(double value);

protected:
    // The text of the EWriteError a short write raises.
    virtual QString WriteFailure() const;

private:
    template <typename T> T ReadLittleEndian();
    template <typename T> void WriteLittleEndian(T value);
};

// The whole content in one block of memory that grows as it is written.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;
    int64_t GetSize() override;

    void* Memory();
    const void* Memory() const;
    void Clear();
    // Replaces the content with the whole source stream and rewinds.
    void LoadFromStream(TStream& source);
    void LoadFromFile(const QString& fileName);
    // Writes the whole content, whatever the position.
    void SaveToStream(TStream& destination);
    // Through a temporary name in the target folder, so a failed save leaves
    // the previous file intact.
    void SaveToFile(const QString& fileName);

protected:
    const QByteArray& Data() const { return FData; }
    // For a subclass that appends in place at the end of the content.
    QByteArray& Data() { return FData; }

private:
    void Grow(int64_t size);

    QByteArray FData;
    int64_t FPosition = 0;
};

// A memory stream over a byte array, for readers of in-memory content.
class TBytesStream : public TMemoryStream {
public:
    explicit TBytesStream(const QByteArray& bytes = {});
    // The content, Size bytes long.
    QByteArray GetBytes() const;
};

// Open modes: one access mode, or fmCreate, combined with a share flag. Share
// flags are accepted for the callers' sake and ignored: Linux has no
// mandatory sharing locks.
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareCompat = 0x0000;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyRead = 0x0030;
inline constexpr uint16_t fmShareDenyNone = 0x0040;
inline constexpr uint16_t fmCreate = 0xFF00;

class TFileStream : public TStream {
public:
    // Raises EFCreateError (fmCreate) or EFOpenError naming the file.
    TFileStream(const QString& fileName, uint16_t mode);
    // A stream on a descriptor of a regular file the caller opened, which
    // the stream takes over; the name is the file's in messages.
    static std::unique_ptr<TFileStream> Adopt(int handle, const QString& fileName);
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;
    int64_t GetSize() override;

    const QString& GetFileName() const { return FFileName; }
    // The system's reason the last short write stopped (ENOSPC, EFBIG...),
    // 0 when none did.
    int GetWriteError() const { return FWriteError; }

protected:
    // Names the file and the system's reason.
    QString WriteFailure() const override;

private:
    TFileStream(int handle, const QString& fileName) : FFileName(fileName), FHandle(handle) {}

    QString FFileName;
    int FHandle = -1;
    int FWriteError = 0;
};

// Where a seek of `offset` from `base` lands; raises EStreamError, naming
// `method`, before the sum overflows or falls before the start. Shared with
// the streams other units keep.
int64_t SeekTarget(const char* method, int64_t base, int64_t offset);

// The messages of failed opens and creations, shared with the other file units.
QString FileOpenErrorMessage(const QString& fileName, const QString& reason);
QString FileCreateErrorMessage(const QString& fileName, const QString& reason);
QString FileWriteErrorMessage(const QString& fileName, const QString& reason);
