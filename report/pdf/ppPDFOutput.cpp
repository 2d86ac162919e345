#include "report/pdf/ppPDFOutput.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <cstring>

namespace {

// Large enough that a page of a long listing goes in one write, small
// enough to stay in the caches' reach.
constexpr int64_t ppOutputBlock = 1 << 20;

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

int64_t TppPDFContentBuffer::Read(void* aBuffer, int64_t aCount)
{
    const int64_t count = std::clamp<int64_t>(FData.size() - FPosition, 0, std::max<int64_t>(aCount, 0));
    std::memcpy(aBuffer, FData.constData() + FPosition, static_cast<size_t>(count));
    FPosition += count;
    return count;
}

int64_t TppPDFContentBuffer::Write(const void* aBuffer, int64_t aCount)
{
    if (aCount <= 0)
        return 0;
    const QByteArrayView bytes(static_cast<const char*>(aBuffer), aCount);
    if (FPosition == FData.size()) {
        FData.append(bytes);
    } else {
        if (FPosition > FData.size())
            FData.resize(FPosition, '\0');
        FData.replace(FPosition, std::min<int64_t>(aCount, FData.size() - FPosition), bytes);
    }
    FPosition += aCount;
    return aCount;
}

int64_t TppPDFContentBuffer::Seek(int64_t aOffset, TSeekOrigin aOrigin)
{
    const int64_t base = aOrigin == soBeginning ? 0 : aOrigin == soCurrent ? FPosition : FData.size();
    FPosition = SeekTarget("TppPDFContentBuffer.Seek", base, aOffset);
    return FPosition;
}

void TppPDFContentBuffer::SetSize(int64_t aNewSize)
{
    if (aNewSize < 0)
        throw EStreamError(QStringLiteral("TppPDFContentBuffer.SetSize: tamanho negativo (%1)").arg(aNewSize));
    FData.resize(aNewSize, '\0');
    FPosition = std::min(FPosition, aNewSize);
}
