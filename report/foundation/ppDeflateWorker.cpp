/*
 * Compresses a producer's chunks into one continuous zlib stream on a background thread. A chunk
 * goes from Hand through the Waiting queue to Run, which appends the deflated bytes to Out and
 * returns the emptied buffer through Free. Stream, Out, Crc and Error are used without the lock:
 * the thread owns them while it is Busy, the producer only once TakeBack has emptied the queue and
 * seen the thread idle. Hence the order of calls: Start, then Hand as often as needed, then Drain,
 * and after that Finish, SyncFlush or a look at Out and Crc.
 */
#include "report/foundation/ppDeflateWorker.h"

#include "report/foundation/ppZLibCompressor.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// How many chunks may wait for the thread before the producer waits for it.
constexpr size_t ppChunksWaiting = 8;

// Appends what the stream makes of the bytes. The first room is the bound
// for the bytes, so a stream compressed in one call makes its stored blocks
// as a compressor made for it alone does.
void Deflate(z_stream& aStream, QByteArray& aOut, QByteArrayView aBytes, int aFlush, const QString& aWho)
{
    // avail_in is a uInt, so the cast below would cut a larger size short.
    if (static_cast<uint64_t>(aBytes.size()) > std::numeric_limits<uInt>::max())
        ppCompressionFailed(aWho);
    aStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aBytes.data()));
    aStream.avail_in = static_cast<uInt>(aBytes.size());
    int result = Z_OK;
    do {
        const qsizetype used = aOut.size();
        const uLong bound = deflateBound(&aStream, aStream.avail_in);
        const auto room = static_cast<uInt>(std::max<uLong>(bound, 4096));
        aOut.resize(used + room);
        aStream.next_out = reinterpret_cast<Bytef*>(aOut.data() + used);
        aStream.avail_out = room;
        result = deflate(&aStream, aFlush);
        // Trims the room that was not used: with 100 bytes held before, a room of 4096 and 4000 of
        // it left, the size becomes 196.
        aOut.resize(used + room - aStream.avail_out);
        // Z_BUF_ERROR: the last room was filled exactly and nothing was left.
        if (result == Z_BUF_ERROR && aStream.avail_in == 0 && aFlush != Z_FINISH)
            return;
        // With Z_FINISH, Z_OK means the room ran out before the end of the stream, so the loop
        // goes on to Z_STREAM_END; otherwise a round that leaves room has taken all input.
        if (result != Z_OK && result != Z_STREAM_END)
            ppCompressionFailed(aWho);
    } while (aFlush == Z_FINISH ? result != Z_STREAM_END : aStream.avail_out == 0);
}

} // namespace

struct TppDeflateWorker::TState {
    TFormat Format;
    QString Who;
    bool KeepCrc;
    z_stream Stream{};
    bool Open = false;
    int Level = 0;
    QByteArray Out;
    uLong Crc = crc32(0, nullptr, 0);

    // Guards Waiting, Free, Busy and Stop; both sides wait on the one condition variable, so
    // changes are announced with notify_all.
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<QByteArray> Waiting;
    std::vector<QByteArray> Free;
    bool Busy = false;
    bool Stop = false;
    std::exception_ptr Error;
    std::thread Worker;

    TState(TFormat aFormat, QString aWho, bool aKeepCrc) : Format(aFormat), Who(std::move(aWho)), KeepCrc(aKeepCrc)
    {
    }

    // Stop does not drop the queue: Run returns only when Waiting is empty, so the join lasts
    // until the chunks left are dealt with. The join precedes deflateEnd because the thread uses
    // Stream.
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

    void DeflateChunk(const QByteArray& aChunk)
    {
        // Only chunks count here; bytes given straight to Finish or SyncFlush do not enter the
        // CRC.
        if (KeepCrc)
            Crc = crc32_z(Crc, reinterpret_cast<const Bytef*>(aChunk.constData()), size_t(aChunk.size()));
        Deflate(Stream, Out, aChunk, Z_NO_FLUSH, Who);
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
            // Set under the same lock as the pop, so TakeBack cannot find the queue empty and miss
            // the chunk in hand.
            Busy = true;
            guard.unlock();
            try {
                // After a failure the later chunks are skipped, yet their buffers still go back,
                // so a producer waiting in Hand is released.
                if (!Error)
                    DeflateChunk(chunk);
            } catch (...) {
                // An exception leaving the thread's function would end the program; Drain rethrows
                // this one to the producer.
                Error = std::current_exception();
            }
            chunk.resize(0);
            guard.lock();
            Free.push_back(std::move(chunk));
            Busy = false;
            Changed.notify_all();
        }
    }

    // Takes back the chunks the thread has not started, once it is done
    // with the one it is deflating; the stream is then the producer's until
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

    void Make(int aLevel)
    {
        // Negative window bits make zlib write neither header nor checksum.
        const int windowBits = Format == TFormat::Raw ? -MAX_WBITS : MAX_WBITS;
        Stream = z_stream{};
        if (deflateInit2(&Stream, aLevel, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            ppCompressionFailed(Who);
        Open = true;
        Level = aLevel;
    }
};

TppDeflateWorker::TppDeflateWorker(TFormat aFormat, QString aWho, bool aKeepCrc)
    : FState(std::make_unique<TState>(aFormat, std::move(aWho), aKeepCrc))
{
}

TppDeflateWorker::~TppDeflateWorker() = default;

void TppDeflateWorker::Start(int aLevel)
{
    TState& state = *FState;
    // Must come first: the thread may still be writing to the stream and output that are reset
    // below.
    std::deque<QByteArray> left = state.TakeBack();
    state.Recycle(left);
    state.Error = nullptr;
    state.Out.resize(0);
    state.Crc = crc32(0, nullptr, 0);
    if (state.Open && state.Level == aLevel) {
        if (deflateReset(&state.Stream) != Z_OK)
            ppCompressionFailed(state.Who);
        return;
    }
    if (state.Open)
        deflateEnd(&state.Stream);
    // Cleared before Make, which may throw, so that the destructor does not end the same stream
    // twice.
    state.Open = false;
    state.Make(aLevel);
}

int TppDeflateWorker::Level() const
{
    return FState->Level;
}

void TppDeflateWorker::Hand(QByteArrayView aBytes)
{
    TState& state = *FState;
    std::unique_lock<std::mutex> guard(state.Lock);
    // With 8 chunks queued the producer sleeps until the thread takes one, so at most 8 wait
    // besides the one being deflated.
    state.Changed.wait(guard, [&state] { return state.Waiting.size() < ppChunksWaiting; });
    QByteArray chunk;
    if (!state.Free.empty()) {
        chunk = std::move(state.Free.back());
        state.Free.pop_back();
    }
    // The copy is made unlocked so the thread can go on; with a single producer nobody else fills
    // the queue meanwhile, and the limit holds.
    guard.unlock();
    chunk.append(aBytes);
    guard.lock();
    state.Waiting.push_back(std::move(chunk));
    if (!state.Worker.joinable())
        state.Worker = std::thread(&TState::Run, &state);
    state.Changed.notify_all();
}

void TppDeflateWorker::Drain()
{
    TState& state = *FState;
    std::deque<QByteArray> left = state.TakeBack();
    // These chunks all came after the one the thread has just finished, so deflating them here
    // keeps the order.
    for (const QByteArray& chunk : left)
        if (!state.Error)
            state.DeflateChunk(chunk);
    state.Recycle(left);
    if (state.Error)
        std::rethrow_exception(state.Error);
}

void TppDeflateWorker::Finish(QByteArrayView aBytes)
{
    Deflate(FState->Stream, FState->Out, aBytes, Z_FINISH, FState->Who);
}

void TppDeflateWorker::SyncFlush(QByteArrayView aBytes)
{
    Deflate(FState->Stream, FState->Out, aBytes, Z_SYNC_FLUSH, FState->Who);
}

// The result holds only what follows the bytes already in Out; Out and then the result form the
// complete stream.
QByteArray TppDeflateWorker::FinishedCopy(QByteArrayView aBytes)
{
    Drain();
    TState& state = *FState;
    z_stream copy{};
    if (deflateCopy(&copy, &state.Stream) != Z_OK)
        ppCompressionFailed(state.Who);
    QByteArray ending;
    try {
        Deflate(copy, ending, aBytes, Z_FINISH, state.Who);
    } catch (...) {
        deflateEnd(&copy);
        throw;
    }
    deflateEnd(&copy);
    return ending;
}

const QByteArray& TppDeflateWorker::Out() const
{
    return FState->Out;
}

uint32_t TppDeflateWorker::Crc() const
{
    return static_cast<uint32_t>(FState->Crc);
}
