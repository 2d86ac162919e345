#pragma once
// The MD5 message digest (RFC 1321): the standard security handler derives
// its keys with it.

#include "report/pdf/ppYKRcrypt2.h"

class TppYKR_md5 : public TppYKR_mdhash {
    VELMIRA_CLASS(TppYKR_md5, TppYKR_mdhash)

public:
    explicit TppYKR_md5(TComponent* aOwner = nullptr);

    int32_t GetId() const override { return 16; }
    QString GetAlgorithm() const override { return QStringLiteral("MD5"); }
    // The digests of "abc" and of the alphabet against the published ones.
    bool SelfTest() override;

    // The 16-byte digest of a whole byte array.
    static QByteArray Digest(const QByteArray& aBytes);

protected:
    void Compress() override;
};
