#pragma once
// The bases of the library's digest and cipher classes. A hash is a
// component: Init starts a digest, Update adds bytes, Final writes the digest
// and burns the state, so the next digest needs a new Init. A cipher is
// initialized with a key until Burn; Reset restarts its stream or chaining
// state with the same key.

#include "platform/core/Classes.h"
#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

class TStream;

VELMIRA_EXCEPTION(TppEYKR_hash, Exception);
VELMIRA_EXCEPTION(TppEYKR_cipher, Exception);
VELMIRA_EXCEPTION(TppEYKR_blockcipher, TppEYKR_cipher);

class TppYKR_hash : public TComponent {
    VELMIRA_CLASS(TppYKR_hash, TComponent)

public:
    explicit TppYKR_hash(TComponent* aOwner);
    // Burns a hash that is still initialized, so no state outlives it.
    void BeforeDestruction() override;

    virtual int32_t GetId() const { return -1; }
    virtual QString GetAlgorithm() const { return QString(); }
    // Bits.
    virtual int32_t GetHashSize() const { return -1; }
    virtual bool SelfTest() { return false; }
    virtual void Init() {}
    // Writes GetHashSize / 8 bytes.
    virtual void Final(void* aDigest) { Q_UNUSED(aDigest); }
    virtual void Burn() {}
    virtual void Update(const void* aBuffer, uint32_t aSize)
    {
        Q_UNUSED(aBuffer);
        Q_UNUSED(aSize);
    }

    // aSize bytes from the stream's position, in blocks of 8192 bytes.
    void UpdateStream(TStream& aStream, int64_t aSize);
    void UpdateStr(const QByteArray& aStr);
    // The text's UTF-16 little-endian bytes.
    void UpdateStr(const QString& aStr);

    bool GetInitialized() const { return FInitialized; }

    // The published properties show the class's answers; setting them does nothing.
    QString GetAlgorithmProperty() const { return GetAlgorithm(); }
    void SetAlgorithmProperty(const QString&) {}
    int32_t GetHashSizeProperty() const { return GetHashSize(); }
    void SetHashSizeProperty(int32_t) {}
    int32_t GetIdProperty() const { return GetId(); }
    void SetIdProperty(int32_t) {}

protected:
    void SetInitialized(bool aValue) { FInitialized = aValue; }
    // Raises "Hash not initialized" unless Init was called.
    void CheckInitialized() const;

private:
    bool FInitialized = false;
};

// The buffering, padding and length block that MD4 and MD5 share: 64-byte
// blocks, the bit count low word first, the four words of the state as the
// little-endian digest. A descendant compresses one block.
class TppYKR_mdhash : public TppYKR_hash {
    VELMIRA_CLASS(TppYKR_mdhash, TppYKR_hash)

public:
    explicit TppYKR_mdhash(TComponent* aOwner);

    int32_t GetHashSize() const override { return 128; }
    void Init() override;
    void Final(void* aDigest) override;
    void Burn() override;
    void Update(const void* aBuffer, uint32_t aSize) override;

protected:
    // Mixes HashBuffer into CurrentHash.
    virtual void Compress() = 0;
    // The 16-byte digest of the bytes, from a new Init.
    QByteArray DigestOf(const QByteArray& aBytes);
    // Hashes the strings and compares the lower-case hex digests.
    bool Matches(const char* aText, const char* aHexDigest);

    uint32_t LenHi = 0;
    uint32_t LenLo = 0;
    uint32_t Index = 0;
    std::array<uint32_t, 4> CurrentHash{};
    std::array<uint8_t, 64> HashBuffer{};
};

class TppYKR_cipher : public TComponent {
    VELMIRA_CLASS(TppYKR_cipher, TComponent)

public:
    explicit TppYKR_cipher(TComponent* aOwner);
    // Burns a cipher that is still initialized, so no key outlives it.
    void BeforeDestruction() override;

    virtual int32_t GetId() const { return -1; }
    virtual QString GetAlgorithm() const { return QString(); }
    // Bits.
    virtual int32_t GetMaxKeySize() const { return -1; }
    virtual bool SelfTest() { return false; }
    // aSize is the key's length in bits: above 0, a multiple of 4 and at most
    // GetMaxKeySize, else "Invalid key size". A cipher already initialized is
    // burned first. aInitVector may be null.
    virtual void Init(const void* aKey, uint32_t aSize, const void* aInitVector);
    // The key hashed with a new THash; the digest (or as much of it as the
    // cipher takes) is the key.
    template <class THash>
    void InitStr(const QByteArray& aKey);
    virtual void Burn() { FInitialized = false; }
    virtual void Reset() {}
    virtual void Encrypt(const void* aIndata, void* aOutdata, uint32_t aSize)
    {
        Q_UNUSED(aIndata);
        Q_UNUSED(aOutdata);
        Q_UNUSED(aSize);
    }
    virtual void Decrypt(const void* aIndata, void* aOutdata, uint32_t aSize)
    {
        Q_UNUSED(aIndata);
        Q_UNUSED(aOutdata);
        Q_UNUSED(aSize);
    }
    // The same number of bytes, encrypted / decrypted.
    QByteArray EncryptString(const QByteArray& aStr);
    QByteArray DecryptString(const QByteArray& aStr);
    // aSize bytes from one stream's position to the other, in blocks of 8192 bytes.
    void EncryptStream(TStream& aInStream, TStream& aOutStream, int64_t aSize);
    void DecryptStream(TStream& aInStream, TStream& aOutStream, int64_t aSize);

    bool GetInitialized() const { return FInitialized; }

    QString GetAlgorithmProperty() const { return GetAlgorithm(); }
    void SetAlgorithmProperty(const QString&) {}
    int32_t GetIdProperty() const { return GetId(); }
    void SetIdProperty(int32_t) {}
    int32_t GetMaxKeySizeProperty() const { return GetMaxKeySize(); }
    void SetMaxKeySizeProperty(int32_t) {}

protected:
    // Initializing with a digest: the failure of any step is reported alike.
    void InitDigest(TppYKR_hash& aHash, const QByteArray& aKey);

private:
    bool FInitialized = false;
};

template <class THash>
void TppYKR_cipher::InitStr(const QByteArray& aKey)
{
    THash hash(nullptr);
    InitDigest(hash, aKey);
}
