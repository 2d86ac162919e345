#pragma once
// The RC4 stream cipher. Each Encrypt call starts its two indices at 0 while
// the state carries over from the call before; Reset goes back to the state
// right after the key setup.

#include "report/pdf/ppYKRcrypt2.h"

#include <array>

class TppYKR_rc4 : public TppYKR_cipher {
    VELMIRA_CLASS(TppYKR_rc4, TppYKR_cipher)

public:
    explicit TppYKR_rc4(TComponent* aOwner = nullptr);

    int32_t GetId() const override { return 19; }
    QString GetAlgorithm() const override { return QStringLiteral("RC4"); }
    int32_t GetMaxKeySize() const override { return 2048; }
    // A 40-bit known answer: encrypted, reset, decrypted back.
    bool SelfTest() override;
    // The vector is ignored.
    void Init(const void* aKey, uint32_t aSize, const void* aInitVector) override;
    void Burn() override;
    void Reset() override;
    void Encrypt(const void* aIndata, void* aOutdata, uint32_t aSize) override;
    void Decrypt(const void* aIndata, void* aOutdata, uint32_t aSize) override;

    // The data encrypted with a fresh cipher under the whole key.
    static QByteArray Crypt(const QByteArray& aKey, const QByteArray& aData);

private:
    std::array<uint8_t, 256> KeyData{};
    std::array<uint8_t, 256> KeyOrg{};
};
