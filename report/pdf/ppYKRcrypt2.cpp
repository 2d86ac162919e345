#include "report/pdf/ppYKRcrypt2.h"

#include "platform/core/TypInfo.h"
#include "platform/rtl/Streams.h"

#include <algorithm>

VELMIRA_CLASS_INFO(TppYKR_hash, table)
{
    using S = TppYKR_hash;
    table.Property("Algorithm", &S::GetAlgorithmProperty, &S::SetAlgorithmProperty);
    table.Property("HashSize", &S::GetHashSizeProperty, &S::SetHashSizeProperty);
    table.Property("Id", &S::GetIdProperty, &S::SetIdProperty);
}

TppYKR_hash::TppYKR_hash(TComponent* aOwner) : TComponent(aOwner) {}

void TppYKR_hash::BeforeDestruction()
{
    if (FInitialized)
        Burn();
    inherited::BeforeDestruction();
}

void TppYKR_hash::CheckInitialized() const
{
    if (!FInitialized)
        throw TppEYKR_hash(QStringLiteral("Hash not initialized"));
}

void TppYKR_hash::UpdateStream(TStream& aStream, int64_t aSize)
{
    char buffer[8192];
    while (aSize > 0) {
        const int64_t block = std::min<int64_t>(aSize, sizeof buffer);
        aStream.ReadBuffer(buffer, block);
        Update(buffer, static_cast<uint32_t>(block));
        aSize -= block;
    }
}

void TppYKR_hash::UpdateStr(const QByteArray& aStr) { Update(aStr.constData(), static_cast<uint32_t>(aStr.size())); }

void TppYKR_hash::UpdateStr(const QString& aStr)
{
    if (aStr.isEmpty())
        return;
    QByteArray bytes;
    bytes.reserve(aStr.size() * 2);
    for (QChar c : aStr) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    Update(bytes.constData(), static_cast<uint32_t>(bytes.size()));
}

