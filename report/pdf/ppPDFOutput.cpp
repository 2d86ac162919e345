#include "report/pdf/ppPDFOutput.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace {

// Large enough that a page of a long listing goes in one write, small
// enough to stay in the caches' reach.
constexpr int64_t ppOutputBlock = 1 << 20;

// Small enough that a page is several chunks, so little is left to compress
// when it ends; large enough that the thread is woken a few times a page,
// not a few dozen: on a busy machine each wake-up costs the page a switch.
constexpr int64_t ppContentChunk = 8 * 1024;
// How many chunks may wait for the thread before the page waits for it.
constexpr size_t ppChunksWaiting = 8;

int ZLibLevel(TCompressionLevel aLevel)
{
    switch (aLevel) {
    case TCompressionLevel::clNone:
        return Z_NO_COMPRESSION;
    case TCompressionLevel::clFastest:
        return Z_BEST_SPEED;
    case TCompressionLevel::clDefault:
        break;
    case TCompressionLevel::clMax:
        return Z_BEST_COMPRESSION;
    }
    return Z_DEFAULT_COMPRESSION;
}

[[noreturn]] void CompressionFailed()
{
    throw EOutOfResources(QStringLiteral("TppPDFContentBuffer.Compressed: compression failed"));
}

} // namespace

// ---------------------------------------------------------------------------
// TppPDFOutput

TppPDFOutput::~TppPDFOutput() = default;

void TppPDFOutput::SetTarget(TStream* aTarget)
{
    Flush();
    FTarget = aTarget;
    FHeld.reserve(ppOutputBlock);
    FPosition = FTargetPosition = FBase = aTarget ? aTarget->GetPosition() : 0;
}

void TppPDFOutput::Flush()
{
    if (!FHeld.empty() && FTarget) {
        if (FTargetPosition != FBase)
            FTarget->SetPosition(FBase);
        FTarget->WriteBuffer(FHeld.data(), static_cast<int64_t>(FHeld.size()));
        FTargetPosition = HeldEnd();
    }
    FHeld.clear();
    FBase = FPosition;
}

void TppPDFOutput::Discard()
{
    FHeld.clear();
    FBase = FPosition;
}

int64_t TppPDFOutput::Read(void* aBuffer, int64_t aCount)
{
    Flush();
    FTarget->SetPosition(FPosition);
    const int64_t read = FTarget->Read(aBuffer, aCount);
    FPosition += read;
    FBase = FTargetPosition = FPosition;
    return read;
}

int64_t TppPDFOutput::Write(const void* aBuffer, int64_t aCount)
{
    if (aCount <= 0)
        return 0;
    if (FPosition < FBase || FPosition > HeldEnd() || FPosition - FBase + aCount > ppOutputBlock)
        Flush();
    if (aCount >= ppOutputBlock) {
        if (FTargetPosition != FPosition)
            FTarget->SetPosition(FPosition);
        FTarget->WriteBuffer(aBuffer, aCount);
        FPosition = FBase = FTargetPosition = FPosition + aCount;
        return aCount;
    }
    const auto offset = static_cast<size_t>(FPosition - FBase);
    const auto count = static_cast<size_t>(aCount);
    if (offset + count > FHeld.size())
        FHeld.resize(offset + count);
    std::memcpy(FHeld.data() + offset, aBuffer, count);
    FPosition += aCount;
    return aCount;
}

int64_t TppPDFOutput::Seek(int64_t aOffset, TSeekOrigin aOrigin)
{
    const int64_t base = aOrigin == soBeginning ? 0 : aOrigin == soCurrent ? FPosition : GetSize();
    FPosition = SeekTarget("TppPDFOutput.Seek", base, aOffset);
    return FPosition;
}

void TppPDFOutput::SetSize(int64_t aNewSize)
{
    Flush();
    FTarget->SetSize(aNewSize);
    FPosition = std::min(FPosition, aNewSize);
    FBase = FPosition;
}

int64_t TppPDFOutput::GetSize()
{
    return std::max(FTarget ? FTarget->GetSize() : 0, HeldEnd());
}

// ---------------------------------------------------------------------------
// TppPDFContentBuffer

// The zlib stream, the compressed bytes and the chunk buffers are kept from
// page to page: made anew per page they cost more than compressing it.
struct TppPDFContentBuffer::TState {
    z_stream Stream{};
    bool Open = false;
    int Level = 0;
    QByteArray Out;

    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<QByteArray> Waiting;
    std::vector<QByteArray> Free;
    bool Busy = false;
    bool Stop = false;
    std::exception_ptr Error;
    std::thread Worker;

    ~TState()
    {
        {
            const std::lock_guard<std::mutex> guard(Lock);
            Stop = true;
        }
        Changed.notify_all();
        if (Worker.joinable())
            Worker.join();
        if (Open)
            deflateEnd(&Stream);
    }

    // Appends what the stream makes of the bytes. The first room is the
    // bound for the bytes, so a stream compressed in one call makes its
    // stored blocks as a compressor made for it alone does.
    void Deflate(const char* aData, int64_t aCount, int aFlush)
    {
        if (static_cast<uint64_t>(aCount) > std::numeric_limits<uInt>::max())
            CompressionFailed();
        Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aData));
        Stream.avail_in = static_cast<uInt>(aCount);
        int result = Z_OK;
        do {
            const qsizetype used = Out.size();
            const uLong bound = deflateBound(&Stream, Stream.avail_in);
            const auto room = static_cast<uInt>(std::max<uLong>(bound, 4096));
            Out.resize(used + room);
            Stream.next_out = reinterpret_cast<Bytef*>(Out.data() + used);
            Stream.avail_out = room;
            result = deflate(&Stream, aFlush);
            Out.resize(used + room - Stream.avail_out);
            if (result != Z_OK && result != Z_STREAM_END)
                CompressionFailed();
        } while (aFlush == Z_FINISH ? result != Z_STREAM_END : Stream.avail_out == 0);
    }

    void Run()
    {
        std::unique_lock<std::mutex> guard(Lock);
        for (;;) {
            Changed.wait(guard, [this] { return Stop || !Waiting.empty(); });
            if (Waiting.empty())
                return;
            QByteArray chunk = std::move(Waiting.front());
            Waiting.pop_front();
            Busy = true;
            guard.unlock();
            try {
                if (!Error)
                    Deflate(chunk.constData(), chunk.size(), Z_NO_FLUSH);
            } catch (...) {
                Error = std::current_exception();
            }
            chunk.resize(0);
            guard.lock();
            Free.push_back(std::move(chunk));
            Busy = false;
            Changed.notify_all();
        }
    }

    void Hand(const char* aData, int64_t aCount)
    {
        std::unique_lock<std::mutex> guard(Lock);
        Changed.wait(guard, [this] { return Waiting.size() < ppChunksWaiting; });
        QByteArray chunk;
        if (!Free.empty()) {
            chunk = std::move(Free.back());
            Free.pop_back();
        }
        guard.unlock();
        chunk.append(aData, qsizetype(aCount));
        guard.lock();
        Waiting.push_back(std::move(chunk));
        if (!Worker.joinable())
            Worker = std::thread(&TState::Run, this);
        Changed.notify_all();
    }

    // Takes back the chunks the thread has not started, once it is done
    // with the one it is deflating; the stream is then this thread's until
    // the next chunk.
    std::deque<QByteArray> TakeBack()
    {
        std::deque<QByteArray> left;
        std::unique_lock<std::mutex> guard(Lock);
        left.swap(Waiting);
        Changed.wait(guard, [this] { return !Busy; });
        return left;
    }

    void Recycle(std::deque<QByteArray>& aChunks)
    {
        const std::lock_guard<std::mutex> guard(Lock);
        for (QByteArray& chunk : aChunks) {
            chunk.resize(0);
            Free.push_back(std::move(chunk));
        }
        Changed.notify_all();
    }

    // The chunks handed on are of no more use.
    void Abandon()
    {
        std::deque<QByteArray> left = TakeBack();
        Recycle(left);
    }

    // Every chunk handed on deflated. A page's end does not wait for a
    // thread the machine gives no processor: the chunks it did not reach
    // are deflated here, in their order.
    void Drain()
    {
        std::deque<QByteArray> left = TakeBack();
        for (QByteArray& chunk : left)
            if (!Error)
                Deflate(chunk.constData(), chunk.size(), Z_NO_FLUSH);
        Recycle(left);
    }

    // Ready for a new stream at the level: reset when the level is the one
    // it was made for, made anew otherwise.
    void Reset(int aLevel)
    {
        Error = nullptr;
        Out.resize(0);
        if (Open && Level == aLevel) {
            if (deflateReset(&Stream) != Z_OK)
                CompressionFailed();
            return;
        }
        if (Open)
            deflateEnd(&Stream);
        Open = false;
        Stream = z_stream{};
        if (deflateInit(&Stream, aLevel) != Z_OK)
            CompressionFailed();
        Open = true;
        Level = aLevel;
    }
};

TppPDFContentBuffer::TppPDFContentBuffer() : FState(std::make_unique<TState>()) {}

TppPDFContentBuffer::~TppPDFContentBuffer() = default;

void TppPDFContentBuffer::Start(TCompressionLevel aLevel)
{
    FState->Abandon();
    FState->Reset(ZLibLevel(aLevel));
    FHanded = 0;
    FChunk = aLevel == TCompressionLevel::clNone ? std::numeric_limits<int64_t>::max() : ppContentChunk;
    FWrittenOver = false;
    TMemoryStream::SetSize(0);
    FAtEnd = true;
}

const QByteArray& TppPDFContentBuffer::Compressed()
{
    TState& state = *FState;
    if (FWrittenOver) {
        state.Abandon();
        state.Reset(state.Level);
        FHanded = 0;
    }
    state.Drain();
    if (state.Error)
        std::rethrow_exception(state.Error);
    state.Deflate(static_cast<const char*>(Memory()) + FHanded, GetSize() - FHanded, Z_FINISH);
    FHanded = GetSize();
    return state.Out;
}

void TppPDFContentBuffer::WrittenOver()
{
    FWrittenOver = true;
    FChunk = std::numeric_limits<int64_t>::max();
}

void TppPDFContentBuffer::HandOn()
{
    FState->Hand(static_cast<const char*>(Memory()) + FHanded, GetSize() - FHanded);
    FHanded = GetSize();
}

void TppPDFContentBuffer::Settle()
{
    if (FAtEnd)
        TMemoryStream::Seek(0, soEnd);
}

int64_t TppPDFContentBuffer::Read(void* aBuffer, int64_t aCount)
{
    Settle();
    return TMemoryStream::Read(aBuffer, aCount);
}

int64_t TppPDFContentBuffer::Write(const void* aBuffer, int64_t aCount)
{
    Settle();
    if (aCount > 0 && TMemoryStream::Seek(0, soCurrent) < FHanded)
        WrittenOver();
    const int64_t written = TMemoryStream::Write(aBuffer, aCount);
    FAtEnd = TMemoryStream::Seek(0, soCurrent) == GetSize();
    if (FAtEnd)
        Appended();
    return written;
}

int64_t TppPDFContentBuffer::Seek(int64_t aOffset, TSeekOrigin aOrigin)
{
    Settle();
    const int64_t position = TMemoryStream::Seek(aOffset, aOrigin);
    FAtEnd = position == GetSize();
    return position;
}

void TppPDFContentBuffer::SetSize(int64_t aNewSize)
{
    Settle();
    if (aNewSize < FHanded)
        WrittenOver();
    TMemoryStream::SetSize(aNewSize);
    FAtEnd = TMemoryStream::Seek(0, soCurrent) == GetSize();
}
