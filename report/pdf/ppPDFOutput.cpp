#include "report/pdf/ppPDFOutput.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cstring>

namespace {

// Large enough that a page of a long listing goes in one write, small
// enough to stay in the caches' reach.
constexpr int64_t ppOutputBlock = 1 << 20;

} // namespace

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
    int64_t target = 0;
    if (__builtin_add_overflow(base, aOffset, &target) || target < 0)
        throw EStreamError(QStringLiteral("TppPDFOutput.Seek: posição inválida no stream (%1 a partir de %2)")
                               .arg(aOffset)
                               .arg(base));
    FPosition = target;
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
