/*
 * Runs a 16-byte block transform over data of any length in five chaining modes. Init expands the
 * key and sets the start vector IV; the modes then carry the chain block CV from call to call
 * until Reset restores it from IV. Using a mode before Init throws. Bytes that do not fill a block
 * are XORed with a key stream, so the output is as long as the input and no padding is added.
 */
#include "report/pdf/ppYKRblockciphers.h"

#include "platform/core/TypInfo.h"

#include <cstring>

VELMIRA_CLASS_INFO(TppYKR_blockcipher, table)
{
    using S = TppYKR_blockcipher;
    table.Property("BlockSize", &S::GetBlockSizeProperty, &S::SetBlockSizeProperty);
    table.Property("CipherMode", &S::GetCipherMode, &S::SetCipherMode).Default(cmCBC);
}

VELMIRA_CLASS_INFO(TppYKR_blockcipher128, table) { Q_UNUSED(table); }

namespace {

using TBlock = TppYKR_blockcipher128::TBlock;

// Replaces the first aCount bytes of aTarget by their XOR with aOther's.
void XorBlock(uint8_t* aTarget, const uint8_t* aOther, uint32_t aCount)
{
    for (uint32_t i = 0; i < aCount; ++i)
        aTarget[i] ^= aOther[i];
}

}  // namespace

TppYKR_blockcipher::TppYKR_blockcipher(TComponent* aOwner) : TppYKR_cipher(aOwner) {}

// Input and output may be the same buffer: the modes save or move what they still need before
// overwriting it.
void TppYKR_blockcipher::Encrypt(const void* aIndata, void* aOutdata, uint32_t aSize)
{
    switch (FCipherMode) {
    case cmCBC: EncryptCBC(aIndata, aOutdata, aSize); break;
    case cmCFB8bit: EncryptCFB8bit(aIndata, aOutdata, aSize); break;
    case cmCFBblock: EncryptCFBblock(aIndata, aOutdata, aSize); break;
    case cmOFB: EncryptOFB(aIndata, aOutdata, aSize); break;
    case cmCTR: EncryptCTR(aIndata, aOutdata, aSize); break;
    }
}

void TppYKR_blockcipher::Decrypt(const void* aIndata, void* aOutdata, uint32_t aSize)
{
    switch (FCipherMode) {
    case cmCBC: DecryptCBC(aIndata, aOutdata, aSize); break;
    case cmCFB8bit: DecryptCFB8bit(aIndata, aOutdata, aSize); break;
    case cmCFBblock: DecryptCFBblock(aIndata, aOutdata, aSize); break;
    case cmOFB: DecryptOFB(aIndata, aOutdata, aSize); break;
    case cmCTR: DecryptCTR(aIndata, aOutdata, aSize); break;
    }
}

TppYKR_blockcipher128::TppYKR_blockcipher128(TComponent* aOwner) : TppYKR_blockcipher(aOwner) {}

void TppYKR_blockcipher128::CheckInitialized() const
{
    if (!GetInitialized())
        throw TppEYKR_blockcipher(QStringLiteral("Cipher not initialized"));
}

void TppYKR_blockcipher128::Init(const void* aKey, uint32_t aSize, const void* aInitVector)
{
    TppYKR_cipher::Init(aKey, aSize, aInitVector);
    ExpandKey(aKey, aSize);
    if (aInitVector) {
        std::memcpy(IV.data(), aInitVector, 16);
    } else {
        // Without a vector, IV becomes the encryption of a zero block, so the same key gives the
        // same start each time. This needs the key expanded above.
        const TBlock zero{};
        EncryptECB(zero.data(), IV.data());
    }
    Reset();
}

void TppYKR_blockcipher128::Burn()
{
    // Neither the start vector nor the last chain block is left in memory.
    IV.fill(0xFF);
    CV.fill(0xFF);
    TppYKR_blockcipher::Burn();
}

void TppYKR_blockcipher128::Reset()
{
    CheckInitialized();
    // The next call chains as if no data had been processed since the vector was set.
    CV = IV;
}

void TppYKR_blockcipher128::SetIV(const void* aValue)
{
    CheckInitialized();
    std::memcpy(IV.data(), aValue, 16);
    Reset();
}

void TppYKR_blockcipher128::GetIV(void* aValue)
{
    CheckInitialized();
    // This is the running chain block, not the start vector. Between whole blocks it can be handed
    // to SetIV later to resume at the same point.
    std::memcpy(aValue, CV.data(), 16);
}

void TppYKR_blockcipher128::Tail(const uint8_t* aIn, uint8_t* aOut, uint32_t aCount)
{
    // With nothing left over CV must not move, or the next call would continue from the wrong
    // block.
    if (aCount == 0)
        return;
    // CV is encrypted in place and its front serves as key stream, so the same call enciphers and
    // deciphers. Unused key stream is dropped after a short count, so a message split over several
    // calls has to be cut at multiples of 16.
    EncryptECB(CV.data(), CV.data());
    std::memmove(aOut, aIn, aCount);
    XorBlock(aOut, CV.data(), aCount);
}

void TppYKR_blockcipher128::EncryptCBC(const void* aIndata, void* aOutdata, uint32_t aSize)
{
    CheckInitialized();
    const auto* in = static_cast<const uint8_t*>(aIndata);
    auto* out = static_cast<uint8_t*>(aOutdata);
    // A size of 40 runs two blocks here and leaves 8 bytes for Tail.
    for (uint32_t i = 0; i < aSize / 16; ++i, in += 16, out += 16) {
        TBlock block;
        std::memcpy(block.data(), in, 16);
        XorBlock(block.data(), CV.data(), 16);
        EncryptECB(block.data(), out);
        std::memcpy(CV.data(), out, 16);
    }
    Tail(in, out, aSize % 16);
}

void TppYKR_blockcipher128::DecryptCBC(const void* aIndata, void* aOutdata, uint32_t aSize)
{
    CheckInitialized();
    const auto* in = static_cast<const uint8_t*>(aIndata);
    auto* out = static_cast<uint8_t*>(aOutdata);
    for (uint32_t i = 0; i < aSize / 16; ++i, in += 16, out += 16) {
        TBlock cipherText;
        // Saved first, because decrypting in place overwrites the cipher text that the next block
        // needs as CV.
        std::memcpy(cipherText.data(), in, 16);
        DecryptECB(cipherText.data(), out);
        XorBlock(out, CV.data(), 16);
        CV = cipherText;
    }
    // CV now holds the last cipher block, as it did at the end of EncryptCBC, so Tail produces the
    // same key stream.
    Tail(in, out, aSize % 16);
}

void TppYKR_blockcipher128::CFB8bit(const void* aIndata, void* aOutdata, uint32_t aSize, bool aEncrypt)
{
    CheckInitialized();
    const auto* in = static_cast<const uint8_t*>(aIndata);
    auto* out = static_cast<uint8_t*>(aOutdata);
    for (uint32_t i = 0; i < aSize; ++i) {
        TBlock stream;
        // A whole block is encrypted for every byte and only its first byte is used, so this mode
        // needs sixteen times the block encryptions of the others, but calls may be split at any
        // byte.
        EncryptECB(CV.data(), stream.data());
        const uint8_t input = in[i];
        out[i] = input ^ stream[0];
        // CV moves one byte to the left and takes the cipher byte at its end: the output when
        // encrypting, the input when decrypting.
        std::memmove(CV.data(), CV.data() + 1, 15);
        CV[15] = aEncrypt ? out[i] : input;
    }
}

void TppYKR_blockcipher128::EncryptCFB8bit(const void* aIndata, void* aOutdata, uint32_t aSize)
{
    CFB8bit(aIndata, aOutdata, aSize, true);
}

void TppYKR_blockcipher128::DecryptCFB8bit(const void* aIndata, void* aOutdata, uint32_t aSize)
{
    CFB8bit(aIndata, aOutdata, aSize, false);
}

void TppYKR_blockcipher128::CFBblock(const void* aIndata, void* aOutdata, uint32_t aSize, bool aEncrypt)
{
    CheckInitialized();
    const auto* in = static_cast<const uint8_t*>(aIndata);
    auto* out = static_cast<uint8_t*>(aOutdata);
    for (uint32_t i = 0; i < aSize / 16; ++i, in += 16, out += 16) {
        TBlock cipherText;
        std::memcpy(cipherText.data(), in, 16);
        // Both directions encrypt CV; they differ only in where the cipher text for the next round
        // comes from.
        EncryptECB(CV.data(), CV.data());
        std::memmove(out, in, 16);
        XorBlock(out, CV.data(), 16);
        if (aEncrypt)
            std::memcpy(CV.data(), out, 16);
        else
            CV = cipherText;
    }
    Tail(in, out, aSize % 16);
}

void TppYKR_blockcipher128::EncryptCFBblock(const void* aIndata, void* aOutdata, uint32_t aSize)
{
    CFBblock(aIndata, aOutdata, aSize, true);
}

void TppYKR_blockcipher128::DecryptCFBblock(const void* aIndata, void* aOutdata, uint32_t aSize)
{
    CFBblock(aIndata, aOutdata, aSize, false);
}

void TppYKR_blockcipher128::EncryptOFB(const void* aIndata, void* aOutdata, uint32_t aSize)
{
    CheckInitialized();
    const auto* in = static_cast<const uint8_t*>(aIndata);
    auto* out = static_cast<uint8_t*>(aOutdata);
    for (uint32_t i = 0; i < aSize / 16; ++i, in += 16, out += 16)
        Tail(in, out, 16);
    Tail(in, out, aSize % 16);
}

void TppYKR_blockcipher128::DecryptOFB(const void* aIndata, void* aOutdata, uint32_t aSize)
{
    // The key stream does not depend on the data, so a second XOR restores the text.
    EncryptOFB(aIndata, aOutdata, aSize);
}

void TppYKR_blockcipher128::EncryptCTR(const void* aIndata, void* aOutdata, uint32_t aSize)
{
    CheckInitialized();
    const auto* in = static_cast<const uint8_t*>(aIndata);
    auto* out = static_cast<uint8_t*>(aOutdata);
    for (uint32_t done = 0; done < aSize; done += 16, in += 16, out += 16) {
        const uint32_t count = std::min<uint32_t>(16, aSize - done);
        // The key stream gets its own block because CV is the counter and may only be incremented.
        // Final bytes 00 FF become 01 00, and a counter of all FF wraps to zero. A short last
        // block uses up a whole counter value too.
        TBlock stream;
        EncryptECB(CV.data(), stream.data());
        // The counter counts big-endian: the last byte first, carrying forward.
        for (int k = 15; k >= 0 && ++CV[k] == 0; --k) {
        }
        std::memmove(out, in, count);
        XorBlock(out, stream.data(), count);
    }
}

void TppYKR_blockcipher128::DecryptCTR(const void* aIndata, void* aOutdata, uint32_t aSize)
{
    EncryptCTR(aIndata, aOutdata, aSize);
}
