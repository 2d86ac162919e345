/*
 * Moves bytes to and from memory and files. The base class builds exact-count transfers,
 * little-endian numbers, positions and copying on Read, Write and Seek, which the memory and file
 * classes supply. Read and Write may move fewer bytes than asked and return the count; ReadBuffer
 * and WriteBuffer turn a shortfall into an exception. A file stream checks what it has opened
 * before it can be used and holds the handle until it is destroyed. A memory stream loads a file
 * through a file stream but saves through WriteFileAtomically.
 */
#include "platform/rtl/Streams.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/RegularFile.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A memory stream holds at most what a 32-bit length can describe; a corrupt
// length field asking for more gets a clear error instead of a huge allocation.
constexpr int64_t MaxMemoryStreamSize = std::numeric_limits<int32_t>::max();
constexpr int64_t CopyBlockSize = 64 * 1024;

QString ReadErrorMessage() { return QStringLiteral("Erro de leitura do fluxo"); }
QString WriteErrorMessage() { return QStringLiteral("Erro de escrita no fluxo"); }

void CheckNewSize(const char* method, int64_t newSize)
{
    if (newSize < 0)
        throw EArgumentOutOfRangeException(
            QStringLiteral("%1: tamanho negativo (%2)").arg(QString::fromLatin1(method)).arg(newSize));
}

// Repeats a read or write until count bytes are moved, the end is reached or
// the system refuses; an interrupted call is retried. Returns the bytes moved.
template <typename Transfer> int64_t TransferAll(int64_t count, Transfer transfer)
{
    // A short transfer is not an error yet: 10 bytes may arrive as 4 and then 6, the second call
    // starting at 4. A failure after some bytes still returns those, so callers see it as a short
    // count.
    int64_t done = 0;
    while (done < count) {
        const ssize_t moved = transfer(done, count - done);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            break;
        done += moved;
    }
    return done;
}

// Why the open failed: a FIFO without a reader refuses a write-only open
// outright, and is told as what it is.
QString OpenFailure(const QByteArray& path, int error)
{
    struct stat info {};
    if (error == ENXIO && ::stat(path.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        return NotARegularFile(info.st_mode);
    return SysErrorMessage(error);
}

// Why the file just opened is not to be used, empty when it is. Linux
// opens folders for reading; the platform does not.
QString OpenedFileRefusal(int handle, bool create, int flags)
{
    // Asks about the open handle, not the name, which may point to another file by now.
    struct stat info {};
    if (::fstat(handle, &info) != 0)
        return SysErrorMessage(errno);
    if (S_ISDIR(info.st_mode))
        return SysErrorMessage(EISDIR);
    // Creating did not set O_NONBLOCK, so there is nothing to clear, and kinds other than folders
    // are let through.
    if (create)
        return {};
    if (!S_ISREG(info.st_mode))
        return NotARegularFile(info.st_mode);
    if (::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return SysErrorMessage(errno);
    return {};
}

}  // namespace

int64_t SeekTarget(const char* method, int64_t base, int64_t offset)
{
    // The overflow is tested before the sign, since a wrapped sum could look valid. Base 10 with
    // offset -4 gives 6, with -11 it raises. A target past the end is accepted.
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        throw EStreamError(QStringLiteral("%1: posição inválida no fluxo (%2 a partir de %3)")
                               .arg(QString::fromLatin1(method))
                               .arg(offset)
                               .arg(base));
    return target;
}

QString FileOpenErrorMessage(const QString& fileName, const QString& reason)
{
    // Both values go into one arg call, which replaces them in a single pass, so a %2 inside a
    // file name stays as it is.
    return QStringLiteral("Não foi possível abrir o arquivo \"%1\". %2").arg(ExpandFileName(fileName), reason);
}

QString FileCreateErrorMessage(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Não foi possível criar o arquivo \"%1\". %2").arg(ExpandFileName(fileName), reason);
}

QString FileWriteErrorMessage(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\". %2").arg(ExpandFileName(fileName), reason);
}

// ---------------------------------------------------------------- TStream

TStream::~TStream() = default;

int64_t TStream::GetSize()
{
    const int64_t position = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

int64_t TStream::GetPosition() { return Seek(0, soCurrent); }

void TStream::SetPosition(int64_t position) { Seek(position, soBeginning); }

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError(ReadErrorMessage());
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError(WriteFailure());
}

QString TStream::WriteFailure() const { return WriteErrorMessage(); }

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    if (count < 0)
        throw EArgumentOutOfRangeException(QStringLiteral("TStream.CopyFrom: quantidade negativa (%1)").arg(count));
    // A count of 0 means the whole source from its start; another count copies from where the
    // source stands.
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    std::array<char, CopyBlockSize> block;
    for (int64_t left = count; left > 0;) {
        // 150,000 bytes go as 65,536, 65,536 and 18,928. A source that ends early raises after the
        // earlier blocks are written.
        const int64_t part = std::min(left, CopyBlockSize);
        source.ReadBuffer(block.data(), part);
        WriteBuffer(block.data(), part);
        left -= part;
    }
    return count;
}

template <typename T> T TStream::ReadLittleEndian()
{
    std::array<uchar, sizeof(T)> bytes;
    ReadBuffer(bytes.data(), sizeof(T));
    return qFromLittleEndian<T>(bytes.data());
}

template <typename T> void TStream::WriteLittleEndian(T value)
{
    std::array<uchar, sizeof(T)> bytes;
    // The bytes are the same on machines of either order: the 32-bit value 0x01020304 is written
    // as 04 03 02 01.
    qToLittleEndian<T>(value, bytes.data());
    WriteBuffer(bytes.data(), sizeof(T));
}

uint8_t TStream::ReadUInt8() { return ReadLittleEndian<uint8_t>(); }
uint16_t TStream::ReadUInt16() { return ReadLittleEndian<uint16_t>(); }
uint32_t TStream::ReadUInt32() { return ReadLittleEndian<uint32_t>(); }
uint64_t TStream::ReadUInt64() { return ReadLittleEndian<uint64_t>(); }
int8_t TStream::ReadInt8() { return ReadLittleEndian<int8_t>(); }
int16_t TStream::ReadInt16() { return ReadLittleEndian<int16_t>(); }
int32_t TStream::ReadInt32() { return ReadLittleEndian<int32_t>(); }
int64_t TStream::ReadInt64() { return ReadLittleEndian<int64_t>(); }
double TStream::ReadDouble() { return std::bit_cast<double>(ReadUInt64()); }
void TStream::WriteUInt8(uint8_t value) { WriteLittleEndian(value); }
void TStream::WriteUInt16(uint16_t value) { WriteLittleEndian(value); }
void TStream::WriteUInt32(uint32_t value) { WriteLittleEndian(value); }
void TStream::WriteUInt64(uint64_t value) { WriteLittleEndian(value); }
void TStream::WriteInt8(int8_t value) { WriteLittleEndian(value); }
void TStream::WriteInt16(int16_t value) { WriteLittleEndian(value); }
void TStream::WriteInt32(int32_t value) { WriteLittleEndian(value); }
void TStream::WriteInt64(int64_t value) { WriteLittleEndian(value); }
void TStream::WriteDouble(double value) { WriteUInt64(std::bit_cast<uint64_t>(value)); }

// ---------------------------------------------------------- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    // Negative when a seek has gone past the end; that reads as the end, not as an error.
    const int64_t available = FData.size() - FPosition;
    if (count <= 0 || available <= 0)
        return 0;
    const int64_t moved = std::min(count, available);
    std::copy_n(FData.constData() + FPosition, moved, static_cast<char*>(buffer));
    FPosition += moved;
    return moved;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    int64_t end = 0;
    if (__builtin_add_overflow(FPosition, count, &end))
        end = std::numeric_limits<int64_t>::max();  // Grow raises on it
    // Writing inside the content overwrites it; beyond it, Grow fills the gap with zeros. With
    // size 4 and position 6, two bytes make the size 8 and bytes 4 and 5 zero.
    if (end > FData.size())
        Grow(end);
    std::copy_n(static_cast<const char*>(buffer), count, FData.data() + FPosition);
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : FData.size();
    // SeekTarget raises before the assignment, so a refused seek leaves the position alone. Going
    // past the end adds no bytes until something is written.
    FPosition = SeekTarget("TMemoryStream.Seek", base, offset);
    return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    CheckNewSize("TMemoryStream.SetSize", newSize);
    if (newSize > FData.size())
        Grow(newSize);
    else
        FData.truncate(newSize);
    // A position beyond the new end is brought back to it: cutting size 10 to 4 moves position 7
    // to 4.
    FPosition = std::min(FPosition, newSize);
}

int64_t TMemoryStream::GetSize() { return FData.size(); }

void* TMemoryStream::Memory() { return FData.data(); }

const void* TMemoryStream::Memory() const { return FData.constData(); }

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    // Both the source's position and the old content are disregarded. SetSize comes before the
    // read because it makes room for the bytes and refuses a size over the limit.
    source.SetPosition(0);
    const int64_t size = source.GetSize();
    SetSize(size);
    source.ReadBuffer(FData.data(), size);
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const QString& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& destination) { destination.WriteBuffer(FData.constData(), FData.size()); }

void TMemoryStream::SaveToFile(const QString& fileName) { WriteFileAtomically(fileName, FData); }

// Doubles the capacity when it runs out, so writing byte by byte stays linear.
void TMemoryStream::Grow(int64_t size)
{
    // Checked before memory is asked for; it also stops the largest value, which Write passes on
    // overflow.
    if (size > MaxMemoryStreamSize)
        throw EOutOfResources(QStringLiteral("TMemoryStream.SetCapacity: %1 bytes excedem o limite de %2 bytes")
                                  .arg(size)
                                  .arg(MaxMemoryStreamSize));
    try {
        // With capacity 100, a need of 101 reserves 200 and a need of 500 reserves 500; doubling
        // stops at the limit.
        if (size > FData.capacity())
            FData.reserve(std::min<int64_t>(std::max<int64_t>(size, 2 * FData.capacity()), MaxMemoryStreamSize));
        FData.resize(size, '\0');
    } catch (const std::bad_alloc&) {
        throw EOutOfResources(QStringLiteral("TMemoryStream.SetCapacity: memória insuficiente para %1 bytes").arg(size));
    }
}

// ----------------------------------------------------------- TBytesStream

TBytesStream::TBytesStream(const QByteArray& bytes)
{
    WriteBuffer(bytes.constData(), bytes.size());
    SetPosition(0);
}

QByteArray TBytesStream::GetBytes() const { return Data(); }

// ------------------------------------------------------------ TFileStream

TFileStream::TFileStream(const QString& fileName, uint16_t mode) : FFileName(fileName)
{
    // The whole mask is compared, so a mode that shares some of its bits is not taken for
    // creation. When creating, the access bits are not looked at.
    const bool create = (mode & fmCreate) == fmCreate;
    int flags = O_RDWR | O_CREAT | O_TRUNC;
    if (!create) {
        constexpr std::array accessFlags{O_RDONLY, O_WRONLY, O_RDWR};
        const unsigned access = mode & 0x3u;
        if (access >= accessFlags.size())
            throw EFOpenError(FileOpenErrorMessage(fileName, QStringLiteral("Modo de abertura inválido.")));
        flags = accessFlags[access];
    }
    // An existing file is opened without waiting: a FIFO without a writer
    // would hold the open (and a device the reads) for good. What is not a
    // regular file is refused once it is open, and reads and writes then
    // wait as usual.
    if (!create)
        flags |= O_NONBLOCK | O_NOCTTY;
    const QByteArray path = QFile::encodeName(NativePath(fileName));
    // O_CLOEXEC keeps the handle out of programs this process starts, and the umask lowers the
    // 0666 given to a new file.
    do
        FHandle = ::open(path.constData(), flags | O_CLOEXEC, 0666);
    while (FHandle < 0 && errno == EINTR);
    const QString reason = FHandle < 0 ? OpenFailure(path, errno) : OpenedFileRefusal(FHandle, create, flags);
    if (!reason.isEmpty()) {
        // The destructor does not run when this constructor throws, so the handle is closed here
        // or it would leak.
        if (FHandle >= 0)
            ::close(FHandle);
        if (create)
            throw EFCreateError(FileCreateErrorMessage(fileName, reason));
        throw EFOpenError(FileOpenErrorMessage(fileName, reason));
    }
}

// The stream takes over the handle and closes it when destroyed, so the caller must not close it
// too.
std::unique_ptr<TFileStream> TFileStream::Adopt(int handle, const QString& fileName)
{
    return std::unique_ptr<TFileStream>(new TFileStream(handle, fileName));
}

TFileStream::~TFileStream() { ::close(FHandle); }

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    return TransferAll(count, [this, buffer](int64_t done, int64_t left) {
        return ::read(FHandle, static_cast<char*>(buffer) + done, left);
    });
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    // Cleared first because a write that returns 0 does not set it, and an older error would be
    // reported. The cause is kept in FWriteError since later calls may change errno.
    errno = 0;
    const int64_t written = TransferAll(count, [this, buffer](int64_t done, int64_t left) {
        return ::write(FHandle, static_cast<const char*>(buffer) + done, left);
    });
    // A write that moves nothing without an error is the disk's full too.
    if (written < count)
        FWriteError = errno != 0 ? errno : ENOSPC;
    return written;
}

QString TFileStream::WriteFailure() const
{
    return FileWriteErrorMessage(FFileName, SysErrorMessage(FWriteError));
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? ::lseek(FHandle, 0, SEEK_CUR) : GetSize();
    // The target is worked out first and then set from the start, so a negative one is refused
    // with SeekTarget's message before the file position is touched.
    const off_t position = ::lseek(FHandle, SeekTarget("TFileStream.Seek", base, offset), SEEK_SET);
    if (position < 0)
        throw EStreamError(QStringLiteral("Não foi possível mudar de posição no arquivo: %1").arg(SysErrorMessage(errno)));
    return position;
}

void TFileStream::SetSize(int64_t newSize)
{
    CheckNewSize("TFileStream.SetSize", newSize);
    // A longer size adds zero bytes. The position is not moved, unlike in a memory stream, so it
    // can lie past the new end.
    if (::ftruncate(FHandle, newSize) != 0)
        throw EWriteError(WriteErrorMessage() + QStringLiteral(". ") + SysErrorMessage(errno));
}

int64_t TFileStream::GetSize()
{
    // Asks the system rather than using the inherited measurement, which would seek to the end,
    // and that seek calls GetSize again without end.
    struct stat info {};
    if (::fstat(FHandle, &info) != 0)
        throw EReadError(ReadErrorMessage() + QStringLiteral(". ") + SysErrorMessage(errno));
    return info.st_size;
}
