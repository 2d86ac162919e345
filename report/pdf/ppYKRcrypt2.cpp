/*
 * Runs digests and encryption over byte arrays, text and streams, leaving the algorithm itself to
 * descendants. Stream calls cut the data into pieces and pass them to the virtual Update, Encrypt
 * or Decrypt, so state carried between pieces lives in the descendant. The MD part gathers input
 * into 64-byte blocks, hands full ones to Compress, and Final adds the padding and bit count. An
 * initialized flag in both bases ties the calls together: Init sets it and Burn clears it.
 */
#include "report/pdf/ppYKRcrypt2.h"

#include "platform/core/TypInfo.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <cstring>

VELMIRA_CLASS_INFO(TppYKR_hash, table)
{
    using S = TppYKR_hash;
    // The getters go through virtual functions, so a descendant's own answers appear without
    // registering them again.
    table.Property("Algorithm", &S::GetAlgorithmProperty, &S::SetAlgorithmProperty);
    table.Property("HashSize", &S::GetHashSizeProperty, &S::SetHashSizeProperty);
    table.Property("Id", &S::GetIdProperty, &S::SetIdProperty);
}

VELMIRA_CLASS_INFO(TppYKR_mdhash, table) { Q_UNUSED(table); }

VELMIRA_CLASS_INFO(TppYKR_cipher, table)
{
    using S = TppYKR_cipher;
    table.Property("Algorithm", &S::GetAlgorithmProperty, &S::SetAlgorithmProperty);
    table.Property("Id", &S::GetIdProperty, &S::SetIdProperty);
    table.Property("MaxKeySize", &S::GetMaxKeySizeProperty, &S::SetMaxKeySizeProperty);
}

TppYKR_hash::TppYKR_hash(TComponent* aOwner) : TComponent(aOwner) {}

// Burn is virtual, so calling it here reaches the descendant's state; a call from this class's
// destructor could not.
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
    // 20000 bytes go in as 8192, 8192 and 3616. A size of zero or less reads nothing.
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
    // The bytes are split by hand so the digest does not depend on the host's byte order: U+20AC
    // goes in as AC 20. A surrogate pair gives four bytes.
    for (QChar c : aStr) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    Update(bytes.constData(), static_cast<uint32_t>(bytes.size()));
}


TppYKR_mdhash::TppYKR_mdhash(TComponent* aOwner) : TppYKR_hash(aOwner) {}

void TppYKR_mdhash::Init()
{
    // Burn first, so a digest left unfinished cannot leak its count or buffered bytes into the new
    // one.
    Burn();
    CurrentHash = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
    SetInitialized(true);
}

void TppYKR_mdhash::Burn()
{
    LenHi = LenLo = Index = 0;
    CurrentHash.fill(0);
    HashBuffer.fill(0);
    SetInitialized(false);
}

void TppYKR_mdhash::Update(const void* aBuffer, uint32_t aSize)
{
    CheckInitialized();
    // The count is in bits and wraps modulo 2^64; it is split into two words because the length
    // block stores them separately.
    const uint64_t bits = (uint64_t(LenHi) << 32 | LenLo) + uint64_t(aSize) * 8;
    LenHi = static_cast<uint32_t>(bits >> 32);
    LenLo = static_cast<uint32_t>(bits);
    const auto* bytes = static_cast<const uint8_t*>(aBuffer);
    while (aSize > 0) {
        // Index stays below 64 between calls. With 60 bytes buffered, 10 new ones are taken as 4,
        // which fill and compress the block, then 6.
        const uint32_t take = std::min<uint32_t>(aSize, 64 - Index);
        std::memcpy(HashBuffer.data() + Index, bytes, take);
        Index += take;
        bytes += take;
        aSize -= take;
        if (Index == 64) {
            Compress();
            Index = 0;
        }
    }
}

void TppYKR_mdhash::Final(void* aDigest)
{
    CheckInitialized();
    // There is room for the marker because Update never leaves a full buffer.
    HashBuffer[Index++] = 0x80;
    std::memset(HashBuffer.data() + Index, 0, 64 - Index);
    // The last 8 bytes must be free for the length. A 55-byte message gives Index 56 and fits; 56
    // bytes give 57, so this block is compressed and the length goes into a fresh zero block.
    if (Index > 56) {
        Compress();
        HashBuffer.fill(0);
    }
    for (int i = 0; i < 4; ++i) {
        HashBuffer[56 + i] = static_cast<uint8_t>(LenLo >> (8 * i));
        HashBuffer[60 + i] = static_cast<uint8_t>(LenHi >> (8 * i));
    }
    Compress();
    auto* digest = static_cast<uint8_t*>(aDigest);
    for (int i = 0; i < 16; ++i)
        digest[i] = static_cast<uint8_t>(CurrentHash[i / 4] >> (8 * (i % 4)));
    Burn();
}

QByteArray TppYKR_mdhash::DigestOf(const QByteArray& aBytes)
{
    // Starting over discards a digest in progress on this object, and Final leaves it burned.
    Init();
    UpdateStr(aBytes);
    QByteArray digest(16, '\0');
    Final(digest.data());
    return digest;
}

bool TppYKR_mdhash::Matches(const char* aText, const char* aHexDigest)
{
    // toHex gives lower-case digits, so the expected digest must be lower case too.
    return DigestOf(QByteArray(aText)).toHex() == aHexDigest;
}

TppYKR_cipher::TppYKR_cipher(TComponent* aOwner) : TComponent(aOwner) {}

void TppYKR_cipher::BeforeDestruction()
{
    if (FInitialized)
        Burn();
    inherited::BeforeDestruction();
}

void TppYKR_cipher::Init(const void* aKey, uint32_t aSize, const void* aInitVector)
{
    Q_UNUSED(aKey);
    Q_UNUSED(aInitVector);
    // The old key goes before the size check, so a rejected size leaves the cipher burned.
    // Descendants must call this before setting up their own key state, because the virtual Burn
    // would wipe it.
    if (FInitialized)
        Burn();
    if (aSize == 0 || aSize % 4 != 0 || aSize > static_cast<uint32_t>(GetMaxKeySize()))
        throw TppEYKR_cipher(QStringLiteral("Invalid key size"));
    FInitialized = true;
}

void TppYKR_cipher::InitDigest(TppYKR_hash& aHash, const QByteArray& aKey)
{
    QByteArray digest(std::max(aHash.GetHashSize(), 0) / 8, '\0');
    try {
        aHash.Init();
        aHash.UpdateStr(aKey);
        aHash.Final(digest.data());
        // The smaller limit wins: a 128-bit digest for a cipher that takes 2048 bits is used as a
        // 128-bit key.
        const int32_t bits = std::min(GetMaxKeySize(), aHash.GetHashSize());
        Init(digest.constData(), static_cast<uint32_t>(std::max(bits, 0)), nullptr);
    } catch (const Exception&) {
        // The digest is key material, so it is overwritten on the failing path as well as after
        // success.
        digest.fill('\xFF');
        throw TppEYKR_cipher(QStringLiteral("Unable to allocate sufficient memory for hash digest"));
    }
    digest.fill('\xFF');
}

QByteArray TppYKR_cipher::EncryptString(const QByteArray& aStr)
{
    QByteArray result(aStr.size(), '\0');
    Encrypt(aStr.constData(), result.data(), static_cast<uint32_t>(aStr.size()));
    return result;
}

QByteArray TppYKR_cipher::DecryptString(const QByteArray& aStr)
{
    QByteArray result(aStr.size(), '\0');
    Decrypt(aStr.constData(), result.data(), static_cast<uint32_t>(aStr.size()));
    return result;
}

namespace {

// The data is processed in place, so Encrypt and Decrypt must accept the same pointer for input
// and output. 8192 is a multiple of 16, so with 16-byte blocks a partial block can occur only in
// the last piece.
template <class TProcess>
void ProcessStream(TStream& aInStream, TStream& aOutStream, int64_t aSize, TProcess aProcess)
{
    char buffer[8192];
    while (aSize > 0) {
        const int64_t block = std::min<int64_t>(aSize, sizeof buffer);
        aInStream.ReadBuffer(buffer, block);
        aProcess(buffer, static_cast<uint32_t>(block));
        aOutStream.WriteBuffer(buffer, block);
        aSize -= block;
    }
}

}  // namespace

void TppYKR_cipher::EncryptStream(TStream& aInStream, TStream& aOutStream, int64_t aSize)
{
    ProcessStream(aInStream, aOutStream, aSize, [this](char* b, uint32_t n) { Encrypt(b, b, n); });
}

void TppYKR_cipher::DecryptStream(TStream& aInStream, TStream& aOutStream, int64_t aSize)
{
    ProcessStream(aInStream, aOutStream, aSize, [this](char* b, uint32_t n) { Decrypt(b, b, n); });
}
