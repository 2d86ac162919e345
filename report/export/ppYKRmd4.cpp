/*
 * Supplies the MD4 block step to the hashing base class: Compress folds the 64 bytes of HashBuffer
 * into the four words of CurrentHash, relying on the base for the filled buffer and the starting
 * words. Digest wraps this for a single byte array.
 */
#include "report/export/ppYKRmd4.h"

#include "platform/core/TypInfo.h"

#include <cstring>

VELMIRA_CLASS_INFO(TppTYKR_md4, table) { Q_UNUSED(table); }

namespace {

// n must stay within 1 to 31, as a shift by 32 is undefined; the tables below use 3 to 19.
uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Takes the bit of y where x has a 1, otherwise that of z.
uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
// The majority of the three bits.
uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); }
uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }

}  // namespace

TppTYKR_md4::TppTYKR_md4(TComponent* aOwner) : TppYKR_mdhash(aOwner) {}

// The three rounds of sixteen steps each over one 64-byte block.
void TppTYKR_md4::Compress()
{
    uint32_t x[16];
    // Little-endian on every host: bytes 01 02 03 04 become 0x04030201.
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(HashBuffer[4 * i]) | uint32_t(HashBuffer[4 * i + 1]) << 8 |
               uint32_t(HashBuffer[4 * i + 2]) << 16 | uint32_t(HashBuffer[4 * i + 3]) << 24;
    uint32_t a = CurrentHash[0], b = CurrentHash[1], c = CurrentHash[2], d = CurrentHash[3];
    static constexpr int Shift1[4] = {3, 7, 11, 19};
    static constexpr int Shift2[4] = {3, 5, 9, 13};
    static constexpr int Shift3[4] = {3, 9, 11, 15};
    // Step 1 of round two thus mixes in x[4], rotated by 5.
    static constexpr int Order2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    static constexpr int Order3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    // Each step updates one word and the four rotate through a, d, c, b.
    auto step = [&](uint32_t value, int shift) {
        // Computed before a is overwritten; sums wrap modulo 2^32.
        const uint32_t next = RotateLeft(a + value, shift);
        a = d;
        d = c;
        c = b;
        b = next;
    };
    // Sixteen steps bring the four words back to their own names, so the next round starts
    // aligned.
    for (int i = 0; i < 16; ++i)
        step(F(b, c, d) + x[i], Shift1[i % 4]);
    for (int i = 0; i < 16; ++i)
        step(G(b, c, d) + x[Order2[i]] + 0x5A827999u, Shift2[i % 4]);
    for (int i = 0; i < 16; ++i)
        step(H(b, c, d) + x[Order3[i]] + 0x6ED9EBA1u, Shift3[i % 4]);
    // Adding to the previous words chains each block to those before it.
    CurrentHash[0] += a;
    CurrentHash[1] += b;
    CurrentHash[2] += c;
    CurrentHash[3] += d;
}

TppMD4Type TppTYKR_md4::Digest(const QByteArray& aBytes)
{
    TppTYKR_md4 hash;
    const QByteArray digest = hash.DigestOf(aBytes);
    TppMD4Type result;
    std::memcpy(result.data(), digest.constData(), result.size());
    return result;
}

bool TppTYKR_md4::SelfTest()
{
    return Matches("abc", "a448017aaf21d8525fc10ae87aa6729d") &&
           Matches("abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9");
}
