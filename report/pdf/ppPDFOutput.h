#pragma once
// Where the PDF writer's bytes gather. The file's output: the writer makes
// many short writes (a line, a number) and patches a stream's length once
// the stream is written, so the bytes gather in one kept block of memory
// that goes to the file in large writes. Positions are the file's own; a
// patch inside the block costs no file access. A page's content: the canvas
// builds its lines in place at the end of it rather than copying each one in,
// and it is compressed while it grows.

#include "platform/rtl/Streams.h"
#include "report/foundation/ppPDFSettings.h"

#include <QByteArray>

#include <limits>
#include <memory>
#include <vector>

class TppDeflateWorker;

class TppPDFOutput : public TStream {
public:
    TppPDFOutput() = default;
    ~TppPDFOutput() override;

    // Writes what is held to the stream there was, then writes through to
    // the new one (none stops output) from its current position.
    void SetTarget(TStream* aTarget);
    TStream* GetTarget() const { return FTarget; }
    // Writes what is held; the block stays for the next writes.
    void Flush();
    // Forgets what is held, for a file that is thrown away.
    void Discard();

    int64_t Read(void* aBuffer, int64_t aCount) override;
    int64_t Write(const void* aBuffer, int64_t aCount) override;
    int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin) override;
    void SetSize(int64_t aNewSize) override;
    int64_t GetSize() override;

private:
    int64_t HeldEnd() const { return FBase + static_cast<int64_t>(FHeld.size()); }

    TStream* FTarget = nullptr;
    // The held bytes belong at FBase on; the file's own position is
    // FTargetPosition, so a write that follows the last needs no seek.
    std::vector<char> FHeld;
    int64_t FBase = 0;
    int64_t FPosition = 0;
    int64_t FTargetPosition = 0;
};

// Whenever a chunk's worth of the page has gathered, a thread of the
// buffer's own deflates it while the page goes on being built, so the page's
// end waits for one chunk at most. The compressed bytes are those of one
// deflate call over the whole content: deflate's output does not depend on
// how its input is split, except in stored blocks (no compression), which
// are therefore made in one call at the end, as is a content written over
// after a chunk of it was handed on.
class TppPDFContentBuffer : public TMemoryStream {
public:
    TppPDFContentBuffer();
    ~TppPDFContentBuffer() override;

    // Empties the buffer for a new page, compressed at the level.
    void Start(TCompressionLevel aLevel);
    // The content as a zlib stream, valid until the next Start;
    // EOutOfResources when zlib fails, here or on the thread.
    const QByteArray& Compressed();
    // The page's content is all there: the rest goes to the thread, to be
    // compressed while the caller goes on.
    void Complete();

    int64_t Read(void* aBuffer, int64_t aCount) override;
    int64_t Write(const void* aBuffer, int64_t aCount) override;
    int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin) override;
    void SetSize(int64_t aNewSize) override;

    // The bytes to append to in place while the position is at the end,
    // else none; Appended moves the position past what was appended.
    QByteArray* AppendTarget() { return FAtEnd ? &Data() : nullptr; }
    void Appended()
    {
        if (Data().size() - FHanded >= FChunk)
            HandOn();
    }

private:
    // Hands what was not handed yet to the thread.
    void HandOn();
    // What was handed on no longer holds: the page is compressed at its end.
    void WrittenOver();
    QByteArrayView Unhanded();
    // The memory stream's own position is brought to the end it stands for.
    void Settle();

    std::unique_ptr<TppDeflateWorker> FWorker;
    int64_t FHanded = 0;
    // Nothing is handed on before the first Start.
    int64_t FChunk = std::numeric_limits<int64_t>::max();
    bool FWrittenOver = false;
    // The position is the end of the content, however far lines appended in
    // place took it: the canvas appends without moving the position each time.
    bool FAtEnd = true;
};
