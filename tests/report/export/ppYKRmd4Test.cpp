// MD4 against the test suite RFC 1320 publishes, fed whole and in pieces.

#include "report/export/ppYKRmd4.h"

#include <gtest/gtest.h>

namespace {

// toHex writes two lower-case digits per byte, so the 16 digest bytes become 32 characters in the
// same case as the expected strings.
QByteArray Hex(const TppMD4Type& aDigest)
{
    return QByteArray(reinterpret_cast<const char*>(aDigest.data()), 16).toHex();
}

}  // namespace

TEST(ppYKRmd4, DigestsOfTheStandardSuite)
{
    // The last two entries exercise padding: 62 bytes leave no room in a 64-byte block for the
    // marker byte and the 8-byte length, so a second block follows, while 80 bytes fill one block
    // and leave 16 for the next.
    const std::pair<const char*, const char*> suite[] = {
        {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
        {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {"message digest", "d9130a8164549fe818874806e1c7014b"},
        {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "043f8582f241db351ce627e153e7f0e4"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "e33b4ddc9c38f2199c3e7b164fcc0536"},
    };
    for (const auto& [message, digest] : suite) {
        EXPECT_EQ(Hex(TppTYKR_md4::Digest(message)), digest) << message;
        // Byte by byte crosses every block boundary.
        TppTYKR_md4 hash;
        hash.Init();
        // The loop stops at the terminating NUL, so the empty message goes from Init straight to
        // Final without an Update.
        for (const char* p = message; *p; ++p)
            hash.Update(p, 1);
        TppMD4Type pieces;
        hash.Final(pieces.data());
        EXPECT_EQ(Hex(pieces), digest) << message;
    }
}

TEST(ppYKRmd4, IdentityStateAndSelfTest)
{
    TppTYKR_md4 hash;
    EXPECT_EQ(hash.GetId(), 17);
    EXPECT_EQ(hash.GetAlgorithm(), QStringLiteral("MD4"));
    EXPECT_EQ(hash.GetHashSize(), 128);
    EXPECT_TRUE(hash.SelfTest());
    TppMD4Type digest;
    // SelfTest has already run on this object, yet without an Init of its own it must still refuse
    // data.
    EXPECT_THROW(hash.Update("x", 1), TppEYKR_hash);
    EXPECT_THROW(hash.Final(digest.data()), TppEYKR_hash);
    hash.Init();
    EXPECT_TRUE(hash.GetInitialized());
    hash.UpdateStr(QStringLiteral("ab"));  // UTF-16LE: 61 00 62 00
    hash.Final(digest.data());
    EXPECT_FALSE(hash.GetInitialized());  // Final burns
    // The explicit length keeps the embedded NULs; without it QByteArray would stop after "a".
    EXPECT_EQ(digest, TppTYKR_md4::Digest(QByteArray("a\0b\0", 4)));
    EXPECT_THROW(hash.Final(digest.data()), TppEYKR_hash);
}
