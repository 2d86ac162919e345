#pragma once
// The MD4 message digest (RFC 1320). Pictures in workbooks are identified by
// the MD4 digest of their bytes.

#include "report/pdf/ppYKRcrypt2.h"

#include <array>
#include <cstdint>

using TppMD4Type = std::array<uint8_t, 16>;

class TppTYKR_md4 : public TppYKR_hash {
    VELMIRA_CLASS(TppTYKR_md4, TppYKR_hash)

public:
    explicit TppTYKR_md4(TComponent* aOwner = nullptr);

    int32_t GetId() const override { return 17; }
    QString GetAlgorithm() const override { return QStringLiteral("MD4"); }
    int32_t GetHashSize() const override { return 128; }
    // The digests of "abc" and of the alphabet against the published ones.
    bool SelfTest() override;
    void Init() override;
    void Final(void* aDigest) override;
    void Burn() override;
    void Update(const void* aBuffer, uint32_t aSize) override;

    // The digest of a whole byte array.
    static TppMD4Type Digest(const QByteArray& aBytes);

private:
    void Compress();

    uint32_t LenHi = 0;
    uint32_t LenLo = 0;
    uint32_t Index = 0;
    std::array<uint32_t, 4> CurrentHash{};
    std::array<uint8_t, 64> HashBuffer{};
};
