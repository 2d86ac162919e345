#pragma once
// AES (Rijndael with 128-bit blocks). The key is zero-padded to 16, 24 or
// 32 bytes, whichever first holds it, and expanded for 10, 12 or 14 rounds.

#include "report/pdf/ppYKRblockciphers.h"

class TppYKR_rijndael : public TppYKR_blockcipher128 {
    VELMIRA_CLASS(TppYKR_rijndael, TppYKR_blockcipher128)

public:
    explicit TppYKR_rijndael(TComponent* aOwner = nullptr);

    int32_t GetId() const override { return 9; }
    QString GetAlgorithm() const override { return QStringLiteral("Rijndael"); }
    int32_t GetMaxKeySize() const override { return 256; }
    // The published answers for 128-, 192- and 256-bit keys, both ways.
    bool SelfTest() override;
    void Burn() override;
    void ExpandKey(const void* aKey, uint32_t aSize) override;
    void EncryptECB(const void* aIndata, void* aOutdata) override;
    void DecryptECB(const void* aIndata, void* aOutdata) override;

private:
    void Rounds(const void* aIndata, void* aOutdata, bool aInverse);

    int32_t NumRounds = 0;
    // Room for 15 round keys each; decryption's in the order it uses them.
    std::array<TBlock, 15> rk{};
    std::array<TBlock, 15> drk{};
};
