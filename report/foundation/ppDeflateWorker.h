#pragma once
// A deflate stream kept for the life of its owner and fed on a thread of its
// own: the producer hands it chunks and goes on while they are deflated, in
// the order they came. At most a few chunks wait, in buffers kept for reuse;
// the stream, its output and the buffers are kept from one stream to the
// next, as made anew each time they cost more than the compression itself.
// A failure on the thread is kept and raised to the producer when it drains.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>

class TppDeflateWorker {
public:
    enum class TFormat {
        ZLib, // header and Adler-32
        Raw,  // no wrapper, as a zip entry holds it
    };

    // aWho names the owner in the EOutOfResources raised when zlib fails;
    // with aKeepCrc the CRC-32 of the bytes handed on is kept.
    TppDeflateWorker(TFormat aFormat, QString aWho, bool aKeepCrc = false);
    ~TppDeflateWorker();
    TppDeflateWorker(const TppDeflateWorker&) = delete;
    TppDeflateWorker& operator=(const TppDeflateWorker&) = delete;

    // Ready for a new stream at the zlib level: the chunks not deflated yet,
    // the output and a failure are dropped; the stream is reset when the
    // level is the one it was made for, made anew otherwise.
    void Start(int aLevel);
    int Level() const;

    // Copies the bytes and returns; waits only while many chunks wait.
    void Hand(QByteArrayView aBytes);
    // Every chunk handed on deflated. The producer does not wait for a
    // thread the machine gives no processor: the chunks it did not reach
    // are taken back and deflated here, in their order. Raises what failed.
    void Drain();

    // After Drain, on the producer's thread: the bytes deflated, then the
    // stream ended (Finish) or brought to a byte boundary (SyncFlush).
    void Finish(QByteArrayView aBytes);
    void SyncFlush(QByteArrayView aBytes);
    // Drains, then what the stream would make of the bytes and its end,
    // from a copy of it: the stream itself goes on.
    QByteArray FinishedCopy(QByteArrayView aBytes);

    // What the stream made so far.
    const QByteArray& Out() const;
    uint32_t Crc() const;

    struct TState;

private:
    std::unique_ptr<TState> FState;
};
