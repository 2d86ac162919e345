/*
 * Computes MD5 by supplying the block compression that the buffering base calls once for each 64
 * bytes. The sine constants are calculated on first use and shared by all objects. Digest wraps a
 * whole computation in a temporary object.
 */
#include "report/pdf/ppYKRmd5.h"

#include "platform/core/TypInfo.h"

#include <cmath>

VELMIRA_CLASS_INFO(TppYKR_md5, table) { Q_UNUSED(table); }

namespace {

// n must be 1 to 31, since a shift by 32 is undefined; the shifts used run from 4 to 23.
uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The sines table: floor(2^32 * |sin(i + 1)|).
const std::array<uint32_t, 64>& SineTable()
{
    // The absolute sine stays below 1, so the product fits 32 bits. Entry 0 is 0xD76AA478.
    static const std::array<uint32_t, 64> table = [] {
        std::array<uint32_t, 64> t{};
        for (int i = 0; i < 64; ++i)
            t[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
        return t;
    }();
    return table;
}

}  // namespace

TppYKR_md5::TppYKR_md5(TComponent* aOwner) : TppYKR_mdhash(aOwner) {}

// Four rounds of sixteen steps over one 64-byte block.
void TppYKR_md5::Compress()
{
    static constexpr int Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    const auto& sines = SineTable();
    uint32_t x[16];
    // Words are read low byte first whatever the host's order: 61 62 63 80 becomes 0x80636261.
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(HashBuffer[4 * i]) | uint32_t(HashBuffer[4 * i + 1]) << 8 |
               uint32_t(HashBuffer[4 * i + 2]) << 16 | uint32_t(HashBuffer[4 * i + 3]) << 24;
    uint32_t a = CurrentHash[0], b = CurrentHash[1], c = CurrentHash[2], d = CurrentHash[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t f;
        int word;
        // The multipliers 5, 3 and 7 are odd, so a round uses each of the sixteen words once.
        // Round 1 starts with words 1, 6 and 11.
        switch (round) {
        case 0: f = (b & c) | (~b & d); word = i; break;
        case 1: f = (d & b) | (~d & c); word = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; word = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); word = (7 * i) % 16; break;
        }
        // Additions wrap modulo 2^32 as the algorithm requires. The new value is computed before
        // the four variables shift along.
        const uint32_t next = b + RotateLeft(a + f + sines[i] + x[word], Shifts[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // The block's result is added to the previous state, which chains the blocks.
    CurrentHash[0] += a;
    CurrentHash[1] += b;
    CurrentHash[2] += c;
    CurrentHash[3] += d;
}

QByteArray TppYKR_md5::Digest(const QByteArray& aBytes)
{
    TppYKR_md5 hash;
    return hash.DigestOf(aBytes);
}

bool TppYKR_md5::SelfTest()
{
    // Runs on this object, so a digest in progress is lost.
    return Matches("abc", "900150983cd24fb0d6963f7d28e17f72") &&
           Matches("abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b");
}
