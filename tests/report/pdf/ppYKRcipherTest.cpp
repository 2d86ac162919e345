/*
 * Checks the MD5, RC4 and Rijndael classes against fixed digests, key streams and ciphertexts, and
 * then against one another. The cipher tests follow one course: Init with a key size in bits,
 * encrypt, then Reset to start again from the same key and vector. Burn, or Final for a hash, ends
 * that course, and the calls tested after it must throw until the object is initialised again. The
 * last test reads the same classes through their published properties.
 */
#include "platform/core/TypInfo.h"
#include "report/pdf/ppYKRmd5.h"
#include "report/pdf/ppYKRrc4.h"
#include "report/pdf/ppYKRrijndael.h"

#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* aHex) { return QByteArray::fromHex(aHex); }

TEST(YKRCipher, Md5GivesTheDigestsOfTheStandardSuite)
{
    // MD5 works on 64-byte blocks and adds at least 9 bytes of padding and length, so the 62- and
    // 80-character texts each take two blocks while the shorter ones fit in one.
    const struct {
        const char* Text;
        const char* Digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TppYKR_md5::Digest(c.Text).toHex(), c.Digest) << c.Text;
    TppYKR_md5 md5;
    EXPECT_TRUE(md5.SelfTest());
    EXPECT_EQ(md5.GetId(), 16);
    EXPECT_EQ(md5.GetHashSize(), 128);
    // A wide text hashes its UTF-16 bytes; Final burns, so the next digest needs Init.
    md5.Init();
    md5.UpdateStr(QStringLiteral("abc"));
    QByteArray digest(16, '\0');
    md5.Final(digest.data());
    // The length 6 is spelled out because the literal holds zero bytes, and a plain C string would
    // end at the first of them.
    EXPECT_EQ(digest, TppYKR_md5::Digest(QByteArray("a\0b\0c\0", 6)));
    EXPECT_FALSE(md5.GetInitialized());
    EXPECT_THROW(md5.Update("x", 1), TppEYKR_hash);
    EXPECT_THROW(md5.Final(digest.data()), TppEYKR_hash);
}

TEST(YKRCipher, Rc4RestartsItsIndicesOnEveryCallWhileTheStateCarriesOver)
{
    TppYKR_rc4 rc4;
    EXPECT_TRUE(rc4.SelfTest());
    // The published key stream of the key "Key" over "Plaintext".
    EXPECT_EQ(TppYKR_rc4::Crypt("Key", "Plaintext").toHex(), "bbf316e8d940af0ad3");
    const QByteArray key = Hex("0102030405");
    // The size is in bits: 40 for the five key bytes.
    rc4.Init(key.constData(), 40, nullptr);
    // Encrypting zeros gives the bare key stream, since XOR with zero changes nothing.
    const QByteArray whole = rc4.EncryptString(QByteArray(10, '\0'));
    rc4.Reset();
    const QByteArray first = rc4.EncryptString(QByteArray(5, '\0'));
    const QByteArray second = rc4.EncryptString(QByteArray(5, '\0'));
    EXPECT_EQ(first, whole.left(5));
    // The second call starts its indices afresh but on the state the first call left permuted, so
    // its five bytes are not bytes 6 to 10 of the whole. Text cut into pieces must therefore be
    // decrypted in the same pieces.
    EXPECT_NE(first + second, whole);
    rc4.Reset();
    EXPECT_EQ(rc4.EncryptString(QByteArray(5, '\0')), first);
    // Zero is no key, 42 bits is not a whole number of bytes, and 2050 is past RC4's longest key
    // of 256 bytes, 2048 bits.
    for (uint32_t size : {0u, 2050u, 42u})
        EXPECT_THROW(rc4.Init(key.constData(), size, nullptr), TppEYKR_cipher) << size;
    rc4.Burn();
    EXPECT_THROW(rc4.EncryptString("x"), TppEYKR_cipher);
}

TEST(YKRCipher, AesMatchesThePublishedAnswersInEveryMode)
{
    TppYKR_rijndael aes;
    EXPECT_TRUE(aes.SelfTest());
    // Worked examples for AES-128 with the key 2b7e...; each mode's first two
    // blocks from the same plaintext.
    const QByteArray key = Hex("2b7e151628aed2a6abf7158809cf4f3c");
    const QByteArray iv = Hex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plain = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    // CFB and OFB agree on the first 16 bytes, as both XOR the plaintext with E(IV). They part at
    // the second block, where CFB encrypts the previous ciphertext and OFB the previous key stream
    // block.
    const struct {
        TppYKR_ciphermode Mode;
        const char* Iv;
        const char* Cipher;
    } cases[] = {
        {cmCBC, "000102030405060708090a0b0c0d0e0f",
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
        {cmCFBblock, "000102030405060708090a0b0c0d0e0f",
         "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"},
        {cmOFB, "000102030405060708090a0b0c0d0e0f",
         "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"},
        {cmCTR, "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
         "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"},
    };
    for (const auto& c : cases) {
        aes.SetCipherMode(c.Mode);
        aes.Init(key.constData(), 128, Hex(c.Iv).constData());
        EXPECT_EQ(aes.EncryptString(plain).toHex(), c.Cipher) << c.Mode;
        // Encrypting has moved the chaining vector on, so decryption must go back to the one given
        // to Init.
        aes.Reset();
        EXPECT_EQ(aes.DecryptString(Hex(c.Cipher)), plain) << c.Mode;
    }
    aes.SetCipherMode(cmCFB8bit);
    aes.Init(key.constData(), 128, iv.constData());
    // Eighteen bytes in give eighteen out: this mode goes byte by byte, so a length that is no
    // multiple of 16 needs no special tail.
    EXPECT_EQ(aes.EncryptString(Hex("6bc1bee22e409f96e93d7e117393172aae2d")).toHex(),
              "3b79424c9c0dd436bace9e0ed4586a4f32b9");
}

TEST(YKRCipher, AesTailsKeysAndVectorsFollowTheirRules)
{
    const QByteArray key = Hex("2b7e151628aed2a6abf7158809cf4f3c");
    const QByteArray iv = Hex("000102030405060708090a0b0c0d0e0f");
    // Twenty bytes: one full block and a tail of four.
    const QByteArray plain = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a57");
    TppYKR_rijndael aes;
    // No mode is set, so this runs in the default, CBC.
    aes.Init(key.constData(), 128, iv.constData());
    const QByteArray out = aes.EncryptString(plain);
    // An assertion, not an expectation, because the loop below reads bytes 16 to 19.
    ASSERT_EQ(out.size(), 20);
    // The CBC tail is the input XORed with E(first ciphertext block).
    const QByteArray firstBlock = out.left(16);
    EXPECT_EQ(firstBlock.toHex(), "7649abac8119b246cee98e9b12e9197d");
    QByteArray stream(16, '\0');
    aes.EncryptECB(firstBlock.constData(), stream.data());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(char(out[16 + i] ^ stream[i]), plain[16 + i]);
    aes.Reset();
    EXPECT_EQ(aes.DecryptString(out), plain);
    // Without a vector the IV is E(0).
    aes.Init(key.constData(), 128, nullptr);
    QByteArray cv(16, '\0');
    aes.GetIV(cv.data());
    QByteArray zero(16, '\0'), expected(16, '\0');
    aes.EncryptECB(zero.constData(), expected.data());
    EXPECT_EQ(cv, expected);
    // A 10-byte key is the zero-padded 16-byte key.
    const QByteArray shortKey = Hex("0102030405060708090a");
    TppYKR_rijndael padded;
    padded.Init(shortKey.constData(), 80, iv.constData());
    const QByteArray longKey = shortKey + QByteArray(6, '\0');
    // Both objects start from the same vector, so equal ciphertexts mean equal keys.
    aes.Init(longKey.constData(), 128, iv.constData());
    EXPECT_EQ(padded.EncryptString(plain), aes.EncryptString(plain));
    // 264 bits is one byte more than the 256-bit maximum.
    EXPECT_THROW(aes.Init(key.constData(), 264, nullptr), TppEYKR_cipher);
    aes.Burn();
    EXPECT_THROW(aes.Reset(), TppEYKR_blockcipher);
    EXPECT_THROW(aes.EncryptString(plain), TppEYKR_blockcipher);
    // A key hashed into the cipher: MD5's 128 bits.
    aes.InitStr<TppYKR_md5>("senha");
    const QByteArray digest = TppYKR_md5::Digest("senha");
    TppYKR_rijndael direct;
    direct.Init(digest.constData(), 128, nullptr);
    EXPECT_EQ(aes.EncryptString(plain), direct.EncryptString(plain));
}

TEST(YKRCipher, PublishedPropertiesReadTheClassAndTheModeIsARealSetting)
{
    TppYKR_rijndael aes;
    EXPECT_EQ(GetStrProp(&aes, "Algorithm"), QStringLiteral("Rijndael"));
    EXPECT_EQ(GetOrdProp(&aes, "Id"), 9);
    EXPECT_EQ(GetOrdProp(&aes, "MaxKeySize"), 256);
    EXPECT_EQ(GetOrdProp(&aes, "BlockSize"), 128);
    // The informative ones ignore what is written.
    SetOrdProp(&aes, "BlockSize", 64);
    EXPECT_EQ(GetOrdProp(&aes, "BlockSize"), 128);
    EXPECT_EQ(GetEnumProp(&aes, "CipherMode"), QStringLiteral("cmCBC"));
    EXPECT_TRUE(IsDefaultPropValue(&aes, "CipherMode"));
    SetEnumProp(&aes, "CipherMode", QStringLiteral("cmOFB"));
    EXPECT_EQ(aes.GetCipherMode(), cmOFB);
    EXPECT_FALSE(IsDefaultPropValue(&aes, "CipherMode"));
    // Single-block ECB is reached through EncryptECB; as a mode name it is refused with an
    // exception.
    EXPECT_THROW(SetEnumProp(&aes, "CipherMode", QStringLiteral("cmECB")), EPropertyError);
    TppYKR_md5 md5;
    EXPECT_EQ(GetStrProp(&md5, "Algorithm"), QStringLiteral("MD5"));
    EXPECT_EQ(GetOrdProp(&md5, "HashSize"), 128);
    EXPECT_EQ(GetOrdProp(&md5, "Id"), 16);
}

} // namespace
