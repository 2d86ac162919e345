/*
 * Gathers the writer's output in blocks and compresses page content while it is still being drawn.
 * TppPDFOutput holds bytes from FBase on in front of a target stream; FPosition is the caller's
 * place and FTargetPosition the target's, so small writes and patches often touch only memory.
 * TppPDFContentBuffer passes its bytes in order to a deflate worker, with FHanded marking how far.
 * Start opens each page, and Compressed hands over the rest and returns the result.
 */
#include "report/pdf/ppPDFOutput.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include "report/foundation/ppZLibCompressor.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Large enough that a page of a long listing goes in one write, small
// enough to stay in the caches' reach.
constexpr int64_t ppOutputBlock = 1 << 20;

// Small enough that a page is several chunks, so little is left to compress
// when it ends; large enough that the thread is woken a few times a page,
// not a few dozen: on a busy machine each wake-up costs the page a switch.
constexpr int64_t ppContentChunk = 8 * 1024;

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
    // After a seek back the caller is not at the block's end. With FBase 1000, 500 bytes held and
    // FPosition 1100, the target stops at 1500 and the next block starts at 1100, so its flush
    // seeks.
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
    // The block stays one unbroken run, so a write before it, beyond its end or too long for it
    // starts a new one. At offset 1,048,000, 1,000 more bytes would pass the limit of 1,048,576.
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
    // Nine bytes put at offset 40 of 300 held leave the size at 300 and the bytes after them
    // untouched, so a patch cuts nothing off.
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

// The worker is kept from page to page: made anew per page it costs more
// than compressing the page.
TppPDFContentBuffer::TppPDFContentBuffer()
    : FWorker(std::make_unique<TppDeflateWorker>(TppDeflateWorker::TFormat::ZLib,
                                                 QStringLiteral("TppPDFContentBuffer.Compressed")))
{
}

TppPDFContentBuffer::~TppPDFContentBuffer() = default;

void TppPDFContentBuffer::Start(TCompressionLevel aLevel)
{
    FWorker->Start(ppZLibLevel(aLevel));
    FHanded = 0;
    // At clNone the limit is out of reach, which also makes Complete hand nothing on; Compressed
    // then passes the rest to the worker.
    FChunk = aLevel == TCompressionLevel::clNone ? std::numeric_limits<int64_t>::max() : ppContentChunk;
    FWrittenOver = false;
    TMemoryStream::SetSize(0);
    FAtEnd = true;
}

const QByteArray& TppPDFContentBuffer::Compressed()
{
    TppDeflateWorker& worker = *FWorker;
    // Bytes handed on cannot be taken back, so after an overwrite the worker starts again at the
    // same level and gets the buffer from its first byte.
    if (FWrittenOver) {
        worker.Start(worker.Level());
        FHanded = 0;
    }
    worker.Drain();
    worker.Finish(Unhanded());
    FHanded = GetSize();
    return worker.Out();
}

void TppPDFContentBuffer::Complete()
{
    if (FChunk != std::numeric_limits<int64_t>::max() && GetSize() > FHanded)
        HandOn();
}

void TppPDFContentBuffer::WrittenOver()
{
    FWrittenOver = true;
    FChunk = std::numeric_limits<int64_t>::max();
}

void TppPDFContentBuffer::HandOn()
{
    FWorker->Hand(Unhanded());
    FHanded = GetSize();
}

QByteArrayView TppPDFContentBuffer::Unhanded()
{
    return QByteArrayView(static_cast<const char*>(Memory()) + FHanded, GetSize() - FHanded);
}

void TppPDFContentBuffer::Settle()
{
    // While FAtEnd is set, the flag and not the stream's own position says where the caller is, so
    // the position is corrected before the base class uses it.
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
    // Tested before the write moves the position. With 8,192 bytes handed on, a write at 8,000
    // forces a new start, one at 8,192 does not.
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
    // Cutting into bytes already handed on counts as an overwrite; cutting only the rest does not.
    if (aNewSize < FHanded)
        WrittenOver();
    TMemoryStream::SetSize(aNewSize);
    FAtEnd = TMemoryStream::Seek(0, soCurrent) == GetSize();
}
