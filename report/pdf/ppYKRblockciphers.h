#pragma once
// The block cipher bases: the chaining modes over a cipher's one-block
// operations. A partial last block is never padded: it is the input XORed
// with the next block of the key stream (CBC too).

#include "report/pdf/ppYKRcrypt2.h"

#include <array>

VELMIRA_ENUM(TppYKR_ciphermode, uint8_t, cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR)

class TppYKR_blockcipher : public TppYKR_cipher {
    VELMIRA_CLASS(TppYKR_blockcipher, TppYKR_cipher)

public:
    explicit TppYKR_blockcipher(TComponent* aOwner);

    // Bits.
    virtual int32_t GetBlockSize() const { return -1; }
    // The concrete cipher's key schedule.
    virtual void ExpandKey(const void*, uint32_t) {}
    virtual void SetIV(const void*) {}
    virtual void GetIV(void*) {}
    // One block.
    virtual void EncryptECB(const void*, void*) {}
    virtual void DecryptECB(const void*, void*) {}
    // Encrypt and Decrypt follow CipherMode; the modes do nothing here.
    void Encrypt(const void* aIndata, void* aOutdata, uint32_t aSize) override;
    void Decrypt(const void* aIndata, void* aOutdata, uint32_t aSize) override;

    virtual void EncryptCBC(const void*, void*, uint32_t) {}
    virtual void DecryptCBC(const void*, void*, uint32_t) {}
    virtual void EncryptCFB8bit(const void*, void*, uint32_t) {}
    virtual void DecryptCFB8bit(const void*, void*, uint32_t) {}
    virtual void EncryptCFBblock(const void*, void*, uint32_t) {}
    virtual void DecryptCFBblock(const void*, void*, uint32_t) {}
    virtual void EncryptOFB(const void*, void*, uint32_t) {}
    virtual void DecryptOFB(const void*, void*, uint32_t) {}
    virtual void EncryptCTR(const void*, void*, uint32_t) {}
    virtual void DecryptCTR(const void*, void*, uint32_t) {}

    TppYKR_ciphermode GetCipherMode() const { return FCipherMode; }
    void SetCipherMode(TppYKR_ciphermode aValue) { FCipherMode = aValue; }
    int32_t GetBlockSizeProperty() const { return GetBlockSize(); }
    void SetBlockSizeProperty(int32_t) {}

private:
    TppYKR_ciphermode FCipherMode = cmCBC;
};

class TppYKR_blockcipher128 : public TppYKR_blockcipher {
    VELMIRA_CLASS(TppYKR_blockcipher128, TppYKR_blockcipher)

public:
    using TBlock = std::array<uint8_t, 16>;

    explicit TppYKR_blockcipher128(TComponent* aOwner);

    int32_t GetBlockSize() const override { return 128; }
    // Without a vector the IV is the encryption of 16 zero bytes.
    void Init(const void* aKey, uint32_t aSize, const void* aInitVector) override;
    void Burn() override;
    void Reset() override;
    void SetIV(const void* aValue) override;
    // The current chaining value.
    void GetIV(void* aValue) override;

    void EncryptCBC(const void* aIndata, void* aOutdata, uint32_t aSize) override;
    void DecryptCBC(const void* aIndata, void* aOutdata, uint32_t aSize) override;
    void EncryptCFB8bit(const void* aIndata, void* aOutdata, uint32_t aSize) override;
    void DecryptCFB8bit(const void* aIndata, void* aOutdata, uint32_t aSize) override;
    void EncryptCFBblock(const void* aIndata, void* aOutdata, uint32_t aSize) override;
    void DecryptCFBblock(const void* aIndata, void* aOutdata, uint32_t aSize) override;
    void EncryptOFB(const void* aIndata, void* aOutdata, uint32_t aSize) override;
    void DecryptOFB(const void* aIndata, void* aOutdata, uint32_t aSize) override;
    void EncryptCTR(const void* aIndata, void* aOutdata, uint32_t aSize) override;
    void DecryptCTR(const void* aIndata, void* aOutdata, uint32_t aSize) override;

protected:
    // Raises "Cipher not initialized" unless Init was called.
    void CheckInitialized() const;

private:
    // The trailing partial block: CV = E(CV), out = in XOR CV.
    void Tail(const uint8_t* aIn, uint8_t* aOut, uint32_t aCount);
    void CFB8bit(const void* aIndata, void* aOutdata, uint32_t aSize, bool aEncrypt);
    void CFBblock(const void* aIndata, void* aOutdata, uint32_t aSize, bool aEncrypt);

    TBlock IV{};
    TBlock CV{};
};
