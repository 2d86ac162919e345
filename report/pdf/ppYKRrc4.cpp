/*
 * Encrypts and decrypts with RC4, a key stream XORed over the data. Init shuffles a 256-byte table
 * from the key and keeps a copy, Encrypt goes on shuffling the working table, and Reset restores
 * the copy.
 */
#include "report/pdf/ppYKRrc4.h"

#include "platform/core/TypInfo.h"

#include <utility>

VELMIRA_CLASS_INFO(TppYKR_rc4, table) { Q_UNUSED(table); }

TppYKR_rc4::TppYKR_rc4(TComponent* aOwner) : TppYKR_cipher(aOwner) { Burn(); }

void TppYKR_rc4::Init(const void* aKey, uint32_t aSize, const void* aInitVector)
{
    // This must come first: it may burn the tables, and it rejects a zero size, which would make
    // the modulo below divide by zero.
    TppYKR_cipher::Init(aKey, aSize, aInitVector);
    const auto* key = static_cast<const uint8_t*>(aKey);
    // Rounded up to whole bytes: 40 bits use 5 bytes, 12 bits use 2.
    const uint32_t length = (aSize + 7) / 8;
    for (int i = 0; i < 256; ++i)
        KeyData[i] = static_cast<uint8_t>(i);
    // Eight-bit arithmetic supplies the modulo 256.
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<uint8_t>(j + KeyData[i] + key[i % length]);
        std::swap(KeyData[i], KeyData[j]);
    }
    KeyOrg = KeyData;
}

void TppYKR_rc4::Burn()
{
    KeyData.fill(0xFF);
    KeyOrg.fill(0xFF);
    TppYKR_cipher::Burn();
}

void TppYKR_rc4::Reset() { KeyData = KeyOrg; }

void TppYKR_rc4::Encrypt(const void* aIndata, void* aOutdata, uint32_t aSize)
{
    if (!GetInitialized())
        throw TppEYKR_cipher(QStringLiteral("Cipher not initialized"));
    const auto* in = static_cast<const uint8_t*>(aIndata);
    auto* out = static_cast<uint8_t*>(aOutdata);
    uint8_t i = 0, j = 0;
    // The table stays changed after the call while the indices do not, so where the data is cut
    // into calls affects the key stream. Decryption has to start from Reset and use the same cuts.
    for (uint32_t k = 0; k < aSize; ++k) {
        i = static_cast<uint8_t>(i + 1);
        j = static_cast<uint8_t>(j + KeyData[i]);
        std::swap(KeyData[i], KeyData[j]);
        out[k] = in[k] ^ KeyData[static_cast<uint8_t>(KeyData[i] + KeyData[j])];
    }
}

void TppYKR_rc4::Decrypt(const void* aIndata, void* aOutdata, uint32_t aSize) { Encrypt(aIndata, aOutdata, aSize); }

QByteArray TppYKR_rc4::Crypt(const QByteArray& aKey, const QByteArray& aData)
{
    TppYKR_rc4 cipher;
    // The key must be 1 to 256 bytes long; an empty one raises "Invalid key size".
    cipher.Init(aKey.constData(), static_cast<uint32_t>(aKey.size() * 8), nullptr);
    return cipher.EncryptString(aData);
}

bool TppYKR_rc4::SelfTest()
{
    // RFC 6229's 40-bit key 01 02 03 04 05 over zero bytes gives its key stream.
    const QByteArray key = QByteArray::fromHex("0102030405");
    const QByteArray plain(5, '\0');
    const QByteArray cipherText = QByteArray::fromHex("b2396305f0");
    // Replaces the key this object held, and the Burn below leaves it needing a new Init.
    Init(key.constData(), 40, nullptr);
    const bool encrypted = EncryptString(plain) == cipherText;
    Reset();
    const bool decrypted = DecryptString(cipherText) == plain;
    Burn();
    return encrypted && decrypted;
}
