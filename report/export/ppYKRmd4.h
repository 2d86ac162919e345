#pragma once
// The MD4 message digest (RFC 1320). Pictures in workbooks are identified by
// the MD4 digest of their bytes.

#include "report/pdf/ppYKRcrypt2.h"

#include <array>
#include <cstdint>

using TppMD4Type = std::array<uint8_t, 16>;

class TppTYKR_md4 : public TppYKR_mdhash {
    VELMIRA_CLASS(TppTYKR_md4, TppYKR_mdhash)

public:
    explicit TppTYKR_md4(TComponent* aOwner = nullptr);

    int32_t GetId() const override { return 17; }
    QString GetAlgorithm() const override { return QStringLiteral("MD4"); }
    // The digests of "abc" and of the alphabet against the published ones.
    bool SelfTest() override;

    // The digest of a whole byte array.
    static TppMD4Type Digest(const QByteArray& aBytes);

protected:
    void Compress() override;
};
