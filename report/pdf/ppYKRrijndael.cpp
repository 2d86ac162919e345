/*
 * Encrypts and decrypts single 16-byte blocks with AES, working on bytes and using tables
 * calculated on first use. ExpandKey turns the key into two sets of round keys, one for each
 * direction. Rounds then runs the same sequence of steps both ways, choosing the box, mixing table
 * and key set by direction. The key schedule must be in place before a block is processed, and
 * Burn clears it.
 */
#include "report/pdf/ppYKRrijndael.h"

#include "platform/core/TypInfo.h"

#include <cstring>

VELMIRA_CLASS_INFO(TppYKR_rijndael, table) { Q_UNUSED(table); }

namespace {

using TBlock = TppYKR_blockcipher128::TBlock;

// Multiplies by 2 in GF(2^8); a bit shifted out is folded back with 0x1B. 0x57 gives 0xAE, and
// 0xAE gives 0x47.
uint8_t XTime(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

// Adds the doublings of a picked by the bits of b. For 0x57 times 3 that is 0x57 XOR 0xAE, or
// 0xF9.
uint8_t Multiply(uint8_t a, uint8_t b)
{
    uint8_t result = 0;
    for (; b; b >>= 1, a = XTime(a))
        if (b & 1)
            result ^= a;
    return result;
}

struct TSBoxes {
    std::array<uint8_t, 256> Forward{};
    std::array<uint8_t, 256> Inverse{};
};

// The substitution: the multiplicative inverse in GF(2^8) under the affine map.
const TSBoxes& SBoxes()
{
    static const TSBoxes boxes = [] {
        TSBoxes b;
        for (int x = 0; x < 256; ++x) {
            uint8_t inverse = 0;
            // Zero has no inverse and keeps 0, so its substitute is 0x63.
            for (int y = 1; x && y < 256 && !inverse; ++y)
                if (Multiply(static_cast<uint8_t>(x), static_cast<uint8_t>(y)) == 1)
                    inverse = static_cast<uint8_t>(y);
            uint8_t s = inverse;
            // XORs in the inverse rotated left by 1 to 4 bits. For x = 1 the sum is 0x1F, and 0x63
            // turns it into 0x7C.
            for (int k = 1; k < 5; ++k)
                s ^= static_cast<uint8_t>((inverse << k) | (inverse >> (8 - k)));
            s ^= 0x63;
            b.Forward[x] = s;
            // No two inputs share a substitute, so this fills the whole inverse table.
            b.Inverse[s] = static_cast<uint8_t>(x);
        }
        return b;
    }();
    return boxes;
}

void AddRoundKey(TBlock& aState, const TBlock& aKey)
{
    for (int i = 0; i < 16; ++i)
        aState[i] ^= aKey[i];
}

void SubBytes(TBlock& aState, const std::array<uint8_t, 256>& aBox)
{
    for (uint8_t& b : aState)
        b = aBox[b];
}

// Row r of the column-major state moves r places left (right to invert).
void ShiftRows(TBlock& aState, bool aInverse)
{
    // The copy is needed because the moves overlap. Going forward, row 1 of column 3 comes from
    // column 0; inverted, row 1 of column 0 comes from column 3.
    const TBlock s = aState;
    for (int column = 0; column < 4; ++column)
        for (int row = 1; row < 4; ++row) {
            const int from = aInverse ? (column - row + 4) % 4 : (column + row) % 4;
            aState[4 * column + row] = s[4 * from + row];
        }
}

// A row of the mixing matrix as products: entry k multiplies by the row's
// k-th coefficient, so a column mixes with table look-ups alone.
using TMixTables = std::array<std::array<uint8_t, 256>, 4>;

TMixTables MixTables(const uint8_t (&aRow)[4])
{
    TMixTables tables{};
    for (int k = 0; k < 4; ++k)
        for (int x = 0; x < 256; ++x)
            tables[k][x] = Multiply(static_cast<uint8_t>(x), aRow[k]);
    return tables;
}

const TMixTables& Mix()
{
    static const TMixTables tables = MixTables({2, 3, 1, 1});
    return tables;
}

const TMixTables& InverseMix()
{
    static const TMixTables tables = MixTables({14, 11, 13, 9});
    return tables;
}

void MixColumns(TBlock& aState, const TMixTables& aTables)
{
    for (int column = 0; column < 4; ++column) {
        uint8_t* c = aState.data() + 4 * column;
        // The old column is kept because each output byte needs all four inputs. The matrix rows
        // are rotations of the first, so rotating the index lets four tables serve every row.
        const uint8_t a[4] = {c[0], c[1], c[2], c[3]};
        for (int row = 0; row < 4; ++row)
            c[row] = aTables[0][a[row]] ^ aTables[1][a[(row + 1) % 4]] ^ aTables[2][a[(row + 2) % 4]] ^
                     aTables[3][a[(row + 3) % 4]];
    }
}

}  // namespace

TppYKR_rijndael::TppYKR_rijndael(TComponent* aOwner) : TppYKR_blockcipher128(aOwner) { Burn(); }

// aSize is in bits and must not exceed 256, the room in the local key. Sizes between the standard
// ones are filled with zeros to the next: 40 bits become a 128-bit key, 136 bits a 192-bit one.
// Keys of 4, 6 or 8 words give 10, 12 or 14 rounds.
void TppYKR_rijndael::ExpandKey(const void* aKey, uint32_t aSize)
{
    uint8_t key[32] = {};
    const uint32_t length = aSize / 8;
    std::memcpy(key, aKey, length);
    const int words = length <= 16 ? 4 : length <= 24 ? 6 : 8;
    NumRounds = words + 6;
    const auto& box = SBoxes().Forward;
    // Room for the longest schedule: 15 round keys of 4 words.
    uint8_t w[60][4];
    std::memcpy(w, key, 4 * words);
    uint8_t rcon = 1;
    for (int i = words; i < 4 * (NumRounds + 1); ++i) {
        uint8_t t[4] = {w[i - 1][0], w[i - 1][1], w[i - 1][2], w[i - 1][3]};
        if (i % words == 0) {
            // Saved because the rotation overwrites t[0] before its old value is needed for t[3].
            const uint8_t first = t[0];
            t[0] = box[t[1]] ^ rcon;
            t[1] = box[t[2]];
            t[2] = box[t[3]];
            t[3] = box[first];
            rcon = XTime(rcon);
        } else if (words > 6 && i % words == 4) {
            // Eight-word keys get an extra substitution halfway through each group, without
            // rotation or round constant; word 12 is the first.
            for (uint8_t& b : t)
                b = box[b];
        }
        for (int k = 0; k < 4; ++k)
            w[i][k] = w[i - words][k] ^ t[k];
    }
    for (int round = 0; round <= NumRounds; ++round)
        std::memcpy(rk[round].data(), w[4 * round], 16);
    // The equivalent inverse cipher: the keys backwards, the inner ones unmixed.
    for (int round = 0; round <= NumRounds; ++round) {
        drk[round] = rk[NumRounds - round];
        // Decryption mixes before it adds the round key, the reverse of undoing encryption
        // literally. Mixing is linear, so mixing the key as well gives the same result. The first
        // and last keys stay as they are because no mixing goes with them.
        if (round > 0 && round < NumRounds)
            MixColumns(drk[round], InverseMix());
    }
    std::memset(key, 0, sizeof key);
}

void TppYKR_rijndael::Burn()
{
    NumRounds = 0;
    for (auto* keys : {&rk, &drk})
        for (TBlock& block : *keys)
            block.fill(0);
    TppYKR_blockcipher128::Burn();
}

void TppYKR_rijndael::EncryptECB(const void* aIndata, void* aOutdata) { Rounds(aIndata, aOutdata, false); }

void TppYKR_rijndael::DecryptECB(const void* aIndata, void* aOutdata) { Rounds(aIndata, aOutdata, true); }

// Decryption runs the same steps inverted under its own round keys.
void TppYKR_rijndael::Rounds(const void* aIndata, void* aOutdata, bool aInverse)
{
    CheckInitialized();
    // Working on a copy lets input and output be the same buffer, as SelfTest uses it.
    TBlock state;
    std::memcpy(state.data(), aIndata, 16);
    const auto& box = aInverse ? SBoxes().Inverse : SBoxes().Forward;
    const auto& keys = aInverse ? drk : rk;
    AddRoundKey(state, keys[0]);
    for (int round = 1; round <= NumRounds; ++round) {
        SubBytes(state, box);
        ShiftRows(state, aInverse);
        // The last round has no mixing in either direction.
        if (round < NumRounds)
            MixColumns(state, aInverse ? InverseMix() : Mix());
        AddRoundKey(state, keys[round]);
    }
    std::memcpy(aOutdata, state.data(), 16);
}

bool TppYKR_rijndael::SelfTest()
{
    // FIPS 197, appendix C: one plaintext under keys of three sizes.
    const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const char* answers[3] = {"69c4e0d86a7b0430d8cdb78070b4c55a", "dda97ca4864cdfe06eaf70a0ec0d7191",
                              "8ea2b7ca516745bfeafc49904b496089"};
    bool passed = true;
    for (int i = 0; i < 3; ++i) {
        // The sizes are 128, 192 and 256 bits, each taken from the start of the same 32 bytes.
        // This replaces the key the object held.
        Init(key.constData(), static_cast<uint32_t>(128 + 64 * i), nullptr);
        QByteArray block(16, '\0');
        EncryptECB(plain.constData(), block.data());
        passed = passed && block.toHex() == answers[i];
        DecryptECB(block.constData(), block.data());
        passed = passed && block == plain;
    }
    Burn();
    return passed;
}
