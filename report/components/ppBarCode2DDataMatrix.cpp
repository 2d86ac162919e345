/*
 * Turns text bytes into a Data Matrix symbol and paints it. TppDataMatrix makes Windows-1252 bytes
 * and hands them to ppDataMatrixEncode, which tries symbol sizes through EncodeInto. There a
 * string with one scheme letter per byte, given or planned by ppDataMatrixOptimise, steers
 * TCodewordWriter; WithCorrection then adds the Reed-Solomon codewords and ModuleMatrix lays out
 * the modules. Failures travel as messages and an empty Codewords, which TppDataMatrix::Encode
 * turns into an exception. TppReedSol needs Rs_Init_Gf, then Rs_Init_Code, before Rs_Encode.
 */
#include "report/components/ppBarCode2DDataMatrix.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------- TppReedSol

void TppReedSol::Rs_Init_Gf(int32_t aPoly)
{
    // The field's symbol size is the degree of the polynomial: 301 is shifted right eight times
    // before it reaches 1, so symbols have 8 bits and FLogMod is 255.
    int32_t bits = 0;
    for (int32_t p = aPoly; p > 1; p >>= 1)
        ++bits;
    FGfPoly = aPoly;
    FSymSize = bits;
    FLogMod = (1 << bits) - 1;
    // Zero has no logarithm, so FLog[0] just keeps its 0. Code that multiplies through these
    // tables must test for zero operands first.
    FLog.assign(size_t(FLogMod + 1), 0);
    FALog.assign(size_t(FLogMod), 0);
    int32_t b = 1;
    // FALog[p] is 2 to the power p in the field and FLog is its inverse. A product that leaves the
    // symbol range is folded back with the polynomial: with 301, 128 doubles to 256, and 256 xor
    // 301 gives 45.
    for (int32_t p = 0; p < FLogMod; ++p) {
        FALog[size_t(p)] = b;
        FLog[size_t(b)] = p;
        b <<= 1;
        if (b & (1 << bits))
            b ^= aPoly;
    }
}

void TppReedSol::Rs_Init_Code(int32_t aNSym, int32_t aIndex)
{
    // Builds the generator polynomial, coefficient of x^k at index k, by multiplying in one factor
    // (x + 2^aIndex) per pass. With two symbols from index 1 over polynomial 301 it is (x + 2)(x +
    // 4), stored as 8, 6, 1.
    FRLength = aNSym;
    FRsPoly.assign(size_t(aNSym + 1), 0);
    FRsPoly[0] = 1;
    for (int32_t i = 1; i <= aNSym; ++i) {
        FRsPoly[size_t(i)] = 1;
        // Runs downwards because each coefficient still needs the old value of the one below it.
        for (int32_t k = i - 1; k > 0; --k) {
            if (FRsPoly[size_t(k)])
                FRsPoly[size_t(k)] = FALog[size_t((FLog[size_t(FRsPoly[size_t(k)])] + aIndex) % FLogMod)];
            FRsPoly[size_t(k)] ^= FRsPoly[size_t(k - 1)];
        }
        // The constant term is a product of non-zero factors, so it needs no zero test before its
        // logarithm is taken.
        FRsPoly[0] = FALog[size_t((FLog[size_t(FRsPoly[0])] + aIndex) % FLogMod)];
        ++aIndex;
    }
}

std::vector<int32_t> TppReedSol::Rs_Encode(const std::vector<int32_t>& aData) const
{
    // Polynomial division by shift register: after the last data value the register holds the
    // remainder, which is the correction codewords. Leading zeros in the data leave it at zero.
    std::vector<int32_t> result(size_t(FRLength), 0);
    for (int32_t value : aData) {
        // m is the feedback: the outgoing top cell combined with the incoming value. When it is
        // zero the step is a plain shift, and the guards keep the meaningless FLog[0] out of the
        // sums.
        const int32_t m = result[size_t(FRLength - 1)] ^ value;
        for (int32_t k = FRLength - 1; k > 0; --k) {
            if (m && FRsPoly[size_t(k)])
                result[size_t(k)] = result[size_t(k - 1)] ^ FALog[size_t((FLog[size_t(m)] + FLog[size_t(FRsPoly[size_t(k)])]) % FLogMod)];
            else
                result[size_t(k)] = result[size_t(k - 1)];
        }
        result[0] = m && FRsPoly[0] ? FALog[size_t((FLog[size_t(m)] + FLog[size_t(FRsPoly[0])]) % FLogMod)] : 0;
    }
    // The register holds the highest coefficient last; codewords go highest
    // first.
    std::reverse(result.begin(), result.end());
    return result;
}

// ---------------------------------------------------------------- Sizes

const std::vector<TppDataMatrixSize>& ppDataMatrixSizes()
{
    // Each row gives symbol rows and columns, rows and columns of one data region, data codewords,
    // and data and correction codewords per block. The rows ascend by data capacity, and
    // EncodeInto relies on that to find the smallest symbol by taking the first that fits.
    static const std::vector<TppDataMatrixSize> sizes = {
        {10, 10, 8, 8, 3, 3, 5},           {12, 12, 10, 10, 5, 5, 7},         {8, 18, 6, 16, 5, 5, 7},
        {14, 14, 12, 12, 8, 8, 10},        {8, 32, 6, 14, 10, 10, 11},        {16, 16, 14, 14, 12, 12, 12},
        {12, 26, 10, 24, 16, 16, 14},      {18, 18, 16, 16, 18, 18, 14},      {20, 20, 18, 18, 22, 22, 18},
        {12, 36, 10, 16, 22, 22, 18},      {22, 22, 20, 20, 30, 30, 20},      {16, 36, 14, 16, 32, 32, 24},
        {24, 24, 22, 22, 36, 36, 24},      {26, 26, 24, 24, 44, 44, 28},      {16, 48, 14, 22, 49, 49, 28},
        {32, 32, 14, 14, 62, 62, 36},      {36, 36, 16, 16, 86, 86, 42},      {40, 40, 18, 18, 114, 114, 48},
        {44, 44, 20, 20, 144, 144, 56},    {48, 48, 22, 22, 174, 174, 68},    {52, 52, 24, 24, 204, 102, 42},
        {64, 64, 14, 14, 280, 140, 56},    {72, 72, 16, 16, 368, 92, 36},     {80, 80, 18, 18, 456, 114, 48},
        {88, 88, 20, 20, 576, 144, 56},    {96, 96, 22, 22, 696, 174, 68},    {104, 104, 24, 24, 816, 136, 56},
        {120, 120, 18, 18, 1050, 175, 68}, {132, 132, 20, 20, 1304, 163, 62}, {144, 144, 22, 22, 1558, 156, 62}};
    return sizes;
}

namespace {

// ---------------------------------------------------------------- Character sets

enum TScheme { scA, scC, scT, scX, scE, scB, SchemeCount };
// Indexed by TScheme, so the letters must stay in the order of the enumeration.
constexpr char SchemeLetters[SchemeCount + 1] = "ACTXEB";

int SchemeOf(char aLetter)
{
    // strchr also finds the terminating zero, hence the test of aLetter. Unknown letters give -1,
    // which the writer handles as ASCII.
    const char* p = std::strchr(SchemeLetters, aLetter);
    return aLetter && p ? int(p - SchemeLetters) : -1;
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The values of one byte in C40 (aText false) or Text; empty when none.
std::vector<int32_t> TripletValues(uint8_t aByte, bool aText)
{
    std::vector<int32_t> values;
    // A high byte is an upper shift, the pair 1, 30, followed by the values of the byte less 128.
    // In C40 byte 233 becomes 1, 30, 2, 9, the last two standing for 'i'. The recursion ends after
    // one level.
    if (aByte >= 128) {
        values = {1, 30};
        const std::vector<int32_t> low = TripletValues(uint8_t(aByte - 128), aText);
        values.insert(values.end(), low.begin(), low.end());
        return values;
    }
    const uint8_t c = aByte;
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    if (c == ' ')
        return {3};
    if (IsDigit(c))
        return {c - '0' + 4};
    // The favoured case, capitals in C40 and small letters in Text, takes one value from 14 to 39.
    // Letters of the other case need shift 2 and a second value, so they cost twice as much.
    if ((upper && !aText) || (lower && aText))
        return {(aText ? c - 'a' : c - 'A') + 14};
    // From here on the first value of each pair selects the shift set: 0 for control characters, 1
    // for punctuation, 2 for the other letter case and the remaining signs.
    if (c < 32)
        return {0, c};
    if (c >= 33 && c <= 47)
        return {1, c - 33};
    if (c >= 58 && c <= 64)
        return {1, c - 58 + 15};
    if (c >= 91 && c <= 95)
        return {1, c - 91 + 22};
    if (c == 96)
        return {2, 0};
    if (lower || upper)
        return {2, (aText ? c - 'A' : c - 'a') + 1};
    return {2, c - 123 + 27}; // { | } ~ DEL
}

int32_t X12Value(uint8_t c)
{
    if (c == 13)
        return 0;
    if (c == '*')
        return 1;
    if (c == '>')
        return 2;
    if (c == ' ')
        return 3;
    if (IsDigit(c))
        return c - '0' + 4;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 14;
    return -1;
}

// Code 95 is left out on purpose of the unlatch: its low six bits would be 31, the value that ends
// an EDIFACT run.
bool IsEdifact(uint8_t c) { return c >= 32 && c <= 94; }

QString CharText(uint8_t aByte) { return DecodeWin1252(QByteArray(1, char(aByte))); }

uint8_t Randomise255(int32_t aValue, int32_t aPosition)
{
    // aPosition is the 1-based place of the codeword in the symbol, so equal bytes come out
    // different at different places. The sum wraps modulo 256 to stay within one byte.
    const int32_t pseudo = (149 * aPosition) % 255 + 1;
    const int32_t v = aValue + pseudo;
    return uint8_t(v <= 255 ? v : v - 256);
}

uint8_t Pad253(int32_t aPosition)
{
    // Gives 1 to 254. At position 3 the pseudo-random part is 447 % 253 + 1 = 195, and 129 + 195 -
    // 254 = 70.
    const int32_t pseudo = (149 * aPosition) % 253 + 1;
    const int32_t v = 129 + pseudo;
    return uint8_t(v <= 254 ? v : v - 254);
}

// ---------------------------------------------------------------- Codeword encoding

class TCodewordWriter {
public:
    // Bytes and encoding are kept by reference and must outlive the writer. FOut, FPos and FScheme
    // carry state through the run, so one object serves one call of Run.
    TCodewordWriter(const QByteArray& aBytes, const QByteArray& aEncoding, int32_t aCapacity, bool aManual,
                    QStringList& aMessages)
        : FBytes(aBytes), FEncoding(aEncoding), FCapacity(aCapacity), FManual(aManual), FMessages(aMessages)
    {
    }

    // The data and pad codewords, or nothing when the data does not fit.
    std::optional<std::vector<uint8_t>> Run()
    {
        // The loop below reads one scheme letter per byte, so a shorter string would be read past
        // its end.
        if (FEncoding.size() < FBytes.size()) {
            FMessages << QStringLiteral("Encoding string too short");
            return std::nullopt;
        }
        const qsizetype n = FBytes.size();
        while (FPos < n) {
            // Running out of space ends the attempt without a message, while bad input adds one.
            // EncodeInto depends on this difference to decide whether a larger size is worth
            // trying.
            if (Fits() == false)
                return std::nullopt;
            const int32_t remaining = FCapacity - int32_t(FOut.size());
            // With one codeword left after a C40 or Text run, the scheme ends without an unlatch;
            // writing 254 would take the place the last ASCII codeword needs.
            if (((FScheme == scC || FScheme == scT) && remaining <= 1) || (FScheme == scX && remaining <= 2))
                FScheme = scA;
            const int scheme = SchemeOf(FEncoding[FPos]);
            bool ok = true;
            switch (scheme) {
            case scC:
            case scT:
            case scX: ok = Triplets(scheme); break;
            case scE: ok = Edifact(); break;
            case scB: Base256(); break;
            default: Ascii(); break;
            }
            if (!ok)
                return std::nullopt;
        }
        // Fills the rest of the symbol: unlatch if needed, one plain 129, then randomised pads. A
        // lone 'A' in a 10x10 symbol gives 66, 129, 70. A symbol that is already full needs
        // neither unlatch nor pad.
        if (int32_t(FOut.size()) < FCapacity) {
            if (FScheme == scC || FScheme == scT || FScheme == scX)
                FOut.push_back(254);
            if (int32_t(FOut.size()) < FCapacity)
                FOut.push_back(129);
            while (int32_t(FOut.size()) < FCapacity)
                FOut.push_back(Pad253(int32_t(FOut.size()) + 1));
        }
        // The test in the loop runs before each run is written, so an overflow caused by the last
        // run is caught only here.
        if (!Fits())
            return std::nullopt;
        return FOut;
    }

private:
    bool Fits() const { return int32_t(FOut.size()) <= FCapacity; }
    uint8_t At(qsizetype i) const { return uint8_t(FBytes[i]); }

    void LeaveTriplets()
    {
        // Only C40, Text and X12 need the 254 to return to ASCII. Edifact and Base256 finish their
        // own runs and set FScheme back themselves.
        if (FScheme == scC || FScheme == scT || FScheme == scX)
            FOut.push_back(254);
        FScheme = scA;
    }

    void AsciiCharacter()
    {
        const uint8_t c = At(FPos);
        // Two digits share one codeword, 130 plus their number: "123456" becomes 142, 164, 186 and
        // exactly fills a 10x10 symbol. The second digit must also be marked ASCII, or the pair
        // would swallow a byte that belongs to another run.
        if (IsDigit(c) && FPos + 1 < FBytes.size() && IsDigit(At(FPos + 1)) && SchemeOf(FEncoding[FPos + 1]) == scA) {
            FOut.push_back(uint8_t(130 + (c - '0') * 10 + (At(FPos + 1) - '0')));
            FPos += 2;
        } else if (FManual && c >= 128) {
            // In manual mode a high byte is already a codeword and is written as it stands. After
            // a 235, the upper shift, the following byte is taken as the character to shift and is
            // reduced by 127.
            FOut.push_back(c);
            ++FPos;
            if (c == 235 && FPos < FBytes.size()) {
                FOut.push_back(uint8_t(At(FPos) - 127));
                ++FPos;
            }
        } else if (c >= 128) {
            // Upper shift and then the ASCII codeword of the byte less 128, so 233 becomes 235,
            // 106.
            FOut.push_back(235);
            FOut.push_back(uint8_t(c - 127));
            ++FPos;
        } else {
            FOut.push_back(uint8_t(c + 1));
            ++FPos;
        }
    }

    void Ascii()
    {
        LeaveTriplets();
        AsciiCharacter();
    }

    // A run of C40, Text or X12: whole triples; what does not fill one is
    // written in ASCII.
    bool Triplets(int aScheme)
    {
        qsizetype end = FPos;
        while (end < FBytes.size() && SchemeOf(FEncoding[end]) == aScheme)
            ++end;
        std::vector<int32_t> values;
        std::vector<size_t> valuesAfter; // values after each character
        for (qsizetype i = FPos; i < end; ++i) {
            const uint8_t c = At(i);
            if (aScheme == scX) {
                const int32_t v = X12Value(c);
                if (v < 0) {
                    FMessages << QStringLiteral("Cannot encode char ") + CharText(c) + QStringLiteral(" in X12");
                    return false;
                }
                values.push_back(v);
            } else {
                const std::vector<int32_t> v = TripletValues(c, aScheme == scT);
                values.insert(values.end(), v.begin(), v.end());
            }
            valuesAfter.push_back(values.size());
        }
        // The characters whose values end on a whole triple.
        qsizetype whole = 0;
        // Values pend across characters, and a run can be cut only where they end on a triple. For
        // "ABCa" in C40 the counts are 1, 2, 3, 5, so three characters are whole and the 'a' is
        // left over.
        for (size_t k = 0; k < valuesAfter.size(); ++k)
            if (valuesAfter[k] % 3 == 0)
                whole = qsizetype(k) + 1;
        size_t used = whole > 0 ? valuesAfter[size_t(whole - 1)] : 0;
        // Entering costs one latch codeword, or two when another triplet scheme must first be left
        // with 254. Staying in the same scheme costs nothing.
        const int32_t latchCost = FScheme == aScheme ? 0 : (FScheme == scC || FScheme == scT || FScheme == scX ? 2 : 1);
        // Two values left over at the very end, with two codewords left:
        // a 0 completes the triple.
        const bool padPair = end == FBytes.size() && values.size() - used == 2 && whole + 1 == end - FPos &&
                             FCapacity - int32_t(FOut.size()) - latchCost - int32_t(used / 3 * 2) == 2;
        // The two values must belong to one character. A lone 'a' in C40 and a capacity of 3 gives
        // 2, 1 and the added 0, written as 230, 12, 169 with no space left over.
        if (padPair) {
            values.push_back(0);
            used = values.size();
            whole = end - FPos;
        }
        if (used > 0) {
            // The latch is written only when at least one triple follows, so a run too short for a
            // triple goes out as plain ASCII without any switch.
            if (FScheme != aScheme) {
                LeaveTriplets();
                FOut.push_back(aScheme == scC ? 230 : aScheme == scT ? 239 : 238);
                FScheme = TScheme(aScheme);
            }
            for (size_t i = 0; i < used; i += 3) {
                // Three values of at most 39 pack into 16 bits: "AAA" is 14, 14, 14, giving 22975,
                // or 89 and 191. The largest result is 64000, whose high byte is 250, so data
                // cannot be mistaken for the unlatch 254.
                const int32_t v = 1600 * values[i] + 40 * values[i + 1] + values[i + 2] + 1;
                FOut.push_back(uint8_t(v >> 8));
                FOut.push_back(uint8_t(v & 0xFF));
            }
        }
        FPos += whole;
        const qsizetype rest = end - FPos;
        // Ascii first unlatches if needed and may take two digits at once. At the end of the run
        // it can pair with a digit of a following ASCII run, so FPos may stop one past end.
        for (qsizetype k = 0; k < rest && FPos < end; ++k) {
            const qsizetype before = FPos;
            Ascii();
            k += FPos - before - 1;
        }
        return true;
    }

    bool Edifact()
    {
        qsizetype end = FPos;
        while (end < FBytes.size() && SchemeOf(FEncoding[end]) == scE)
            ++end;
        // The whole run is checked before anything is written, since the masking to six bits below
        // would silently turn other characters into wrong ones.
        for (qsizetype i = FPos; i < end; ++i)
            if (!IsEdifact(At(i))) {
                FMessages << QStringLiteral("Cannot encode char ") + CharText(At(i)) + QStringLiteral(" in EDIFACT");
                return false;
            }
        LeaveTriplets();
        FOut.push_back(240);
        while (FPos < end) {
            const qsizetype count = std::min<qsizetype>(4, end - FPos);
            // Readers take a group that starts with at most two codewords
            // left in the symbol as ASCII: the last characters go there in
            // ASCII, and a whole last group needs no unlatch.
            const int32_t left = FCapacity - int32_t(FOut.size());
            // EDIFACT characters are all below 128, so one ASCII codeword each is enough, and the
            // characters fit because count is at most left.
            if (FPos + count == end && count < 4 && left <= 2 && count <= left) {
                for (; FPos < end; ++FPos)
                    FOut.push_back(uint8_t(At(FPos) + 1));
                break;
            }
            std::vector<int32_t> values;
            for (qsizetype i = 0; i < count; ++i)
                values.push_back(At(FPos + i) & 0x3F);
            FPos += count;
            // A short group needs the unlatch to mark its end. After a whole last group it is
            // written only when more than two codewords remain; it then forms a group of its own
            // and takes one codeword.
            if (count < 4 || (FPos == end && left - 3 > 2))
                values.push_back(31); // unlatch
            // Pack in groups of four 6-bit values, three codewords each.
            for (size_t g = 0; g < values.size(); g += 4) {
                uint32_t bits = 0;
                const size_t inGroup = std::min<size_t>(4, values.size() - g);
                for (size_t i = 0; i < 4; ++i)
                    bits = bits << 6 | uint32_t(i < inGroup ? values[g + i] : 0);
                // Six bits per value rounded up to whole bytes: one value takes 1 codeword, two
                // take 2, three or four take 3. A lone 'A' with its unlatch is 1, 31 and packs
                // into 5, 240.
                const size_t bytes = (inGroup * 6 + 7) / 8;
                for (size_t b = 0; b < bytes; ++b)
                    FOut.push_back(uint8_t(bits >> (16 - 8 * b)));
            }
        }
        FScheme = scA;
        return true;
    }

    void Base256()
    {
        LeaveTriplets();
        qsizetype end = FPos;
        while (end < FBytes.size() && SchemeOf(FEncoding[end]) == scB)
            ++end;
        const auto k = int32_t(end - FPos);
        FOut.push_back(231);
        // The position is read before the codeword is appended, so the size plus one is its
        // 1-based place. The latch 231 is written directly, as only the length and the data are
        // randomised.
        auto put = [this](int32_t aValue) { FOut.push_back(Randomise255(aValue, int32_t(FOut.size()) + 1)); };
        if (k < 250) {
            put(k);
        } else {
            // Long runs split their length in two: 600 bytes give 251 and 100. The longest run
            // that fits the largest symbol, 1555 bytes, gives 255 as its first part.
            put(k / 250 + 249);
            put(k % 250);
        }
        for (; FPos < end; ++FPos)
            put(At(FPos));
        // The reader counts the bytes from the length, so the run needs no unlatch.
        FScheme = scA;
    }

    const QByteArray& FBytes;
    const QByteArray& FEncoding;
    const int32_t FCapacity;
    const bool FManual;
    QStringList& FMessages;
    std::vector<uint8_t> FOut;
    qsizetype FPos = 0;
    TScheme FScheme = scA;
};

// ---------------------------------------------------------------- Optimiser

constexpr int32_t Infinite = std::numeric_limits<int32_t>::max() / 4;

// Codewords needed to go from the row's scheme to the column's. Base 256 costs one more than the
// other targets because its first length codeword is counted here, and leaving it is free because
// the length ends it.
constexpr int32_t LatchCost[SchemeCount][SchemeCount] = {{0, 1, 1, 1, 1, 2}, {1, 0, 2, 2, 2, 3}, {1, 2, 0, 2, 2, 3},
                                                         {1, 2, 2, 0, 2, 3}, {1, 2, 2, 2, 0, 3}, {0, 1, 1, 1, 1, 0}};

// Step returns it with a step's own codewords; the table in ppDataMatrixOptimise keeps in it the
// cost from a position to the end of the data. Consumed 0 with Cost Infinite marks a scheme that
// cannot start there.
struct TppTempStruct1 {
    int32_t Consumed = 0;
    int32_t Cost = Infinite;
};

// Where the C40 or Text values of the data first fill whole triples: for
// each position and residue of values pending, the position of the
// character that completes a triple (n when none does), and the values up
// to each position. Built from the end, so finding a step costs nothing.
struct TTripletIndex {
    // First index is the byte position, second the number of values pending before it, modulo 3.
    // For "Aa" in C40, Next[0][0] is 1: one value, then two more, complete the triple at the
    // second character.
    std::vector<std::array<qsizetype, 3>> Next;
    std::vector<int64_t> Values; // values before position i

    TTripletIndex(const QByteArray& aBytes, bool aText)
    {
        const qsizetype n = aBytes.size();
        Next.assign(size_t(n + 1), {n, n, n});
        Values.assign(size_t(n + 1), 0);
        std::vector<int32_t> counts(static_cast<size_t>(n));
        for (qsizetype i = 0; i < n; ++i) {
            counts[size_t(i)] = int32_t(TripletValues(uint8_t(aBytes[i]), aText).size());
            Values[size_t(i + 1)] = Values[size_t(i)] + counts[size_t(i)];
        }
        // Going backwards, each entry either ends at this character or copies the answer already
        // known for the next one, so the table takes linear time.
        for (qsizetype i = n - 1; i >= 0; --i)
            for (int r = 0; r < 3; ++r) {
                const int after = (r + counts[size_t(i)]) % 3;
                Next[size_t(i)][size_t(r)] = after == 0 ? i : Next[size_t(i + 1)][size_t(after)];
            }
    }
};

// One step of a scheme from position i: characters consumed and its own
// codewords; Consumed 0 when the scheme cannot start here.
TppTempStruct1 Step(const QByteArray& aBytes, qsizetype i, int aScheme, bool aShortcuts,
                    const TTripletIndex& aC40, const TTripletIndex& aText)
{
    const qsizetype n = aBytes.size();
    auto at = [&aBytes](qsizetype k) { return uint8_t(aBytes[k]); };
    switch (aScheme) {
    case scA:
        if (IsDigit(at(i)) && i + 1 < n && IsDigit(at(i + 1)))
            return {2, 1};
        return {1, at(i) >= 128 ? 2 : 1};
    case scC:
    case scT: {
        const TTripletIndex& index = aScheme == scT ? aText : aC40;
        // A C40 or Text step covers the shortest stretch that ends on a whole triple, so the
        // optimiser can change scheme after it without leaving values pending.
        const qsizetype k = index.Next[size_t(i)][0];
        if (k < n) {
            const int64_t values = index.Values[size_t(k + 1)] - index.Values[size_t(i)];
            return {int32_t(k - i + 1), int32_t(values / 3 * 2)};
        }
        // A pending pair at the end of the data counts as a whole triple.
        const int64_t values = index.Values[size_t(n)] - index.Values[size_t(i)];
        // Five remaining values count as six and cost 4 codewords. This is an optimistic count, as
        // the writer adds the 0 only under the conditions of padPair; EncodeInto plans again
        // without shortcuts when a fixed size then fails.
        if (aShortcuts && values % 3 == 2)
            return {int32_t(n - i), int32_t((values + 1) / 3 * 2)};
        return {};
    }
    case scX:
        if (i + 3 <= n && X12Value(at(i)) >= 0 && X12Value(at(i + 1)) >= 0 && X12Value(at(i + 2)) >= 0)
            return {3, 2};
        return {};
    case scE: {
        qsizetype k = i;
        while (k < n && k - i < 4 && IsEdifact(at(k)))
            ++k;
        const auto count = int32_t(k - i);
        if (count == 0)
            return {};
        // A whole group costs 3; a short one at the end of the run carries
        // its unlatch (one character: 2 codewords).
        return {count, count == 1 ? 2 : 3};
    }
    default: return {1, 1};
    }
}

} // namespace

QByteArray ppDataMatrixOptimise(const QByteArray& aBytes, bool aShortcuts, QStringList* aMessages)
{
    const qsizetype n = aBytes.size();
    // 3116 digits are the most that can fit: two per codeword in the 1558 data codewords of the
    // largest symbol.
    if (n == 0 || n > 3116) {
        if (aMessages)
            *aMessages << (n == 0 ? QStringLiteral("EncMake: No Length") : QStringLiteral("EncMake: Invalid Length (too long)"));
        return {};
    }
    // best[i][s]: the cheapest encoding of the data from i on, starting
    // with a step in scheme s; B counts its second length codeword.
    std::vector<std::array<TppTempStruct1, SchemeCount>> best(size_t(n + 1));
    std::vector<std::array<int32_t, SchemeCount>> bytesInB(size_t(n + 1));
    const TTripletIndex c40(aBytes, false);
    const TTripletIndex text(aBytes, true);
    for (int s = 0; s < SchemeCount; ++s) {
        best[size_t(n)][size_t(s)] = {0, s == scE ? 1 : 0};
        bytesInB[size_t(n)][size_t(s)] = 0;
    }
    // From position i in scheme s: the cheapest continuation and its cost.
    auto continuation = [&best](qsizetype i, int s) {
        int32_t cost = Infinite;
        for (int t = 0; t < SchemeCount; ++t) {
            const int32_t c = best[size_t(i)][size_t(t)].Cost;
            // Once the data is used up there is nothing to switch to, so the latch cost is left
            // out.
            if (c < Infinite)
                cost = std::min(cost, c + (size_t(i) + 1 == best.size() ? 0 : LatchCost[s][t]));
        }
        return cost;
    };
    // Works from the last byte to the first, because each step adds the best cost of a later
    // position. ASCII can start at every byte, so each position has at least one finite cost.
    for (qsizetype i = n - 1; i >= 0; --i)
        for (int s = 0; s < SchemeCount; ++s) {
            const TppTempStruct1 step = Step(aBytes, i, s, aShortcuts, c40, text);
            TppTempStruct1& cell = best[size_t(i)][size_t(s)];
            cell = {};
            if (step.Consumed == 0)
                continue;
            const qsizetype next = i + step.Consumed;
            int32_t rest;
            // A short EDIFACT group carries its own unlatch, so what follows is priced as coming
            // from ASCII; charging the EDIFACT row would count the unlatch twice.
            if (s == scE && step.Consumed < 4)
                rest = best[size_t(next)][scA].Cost < Infinite ? continuation(next, scA) : 0; // back in ASCII
            else
                rest = continuation(next, s);
            if (rest >= Infinite)
                continue;
            int32_t own = step.Cost;
            if (s == scB) {
                // The run is extended only if staying in Base 256 is the cheapest continuation.
                // Counted from its end, a run pays for its second length codeword once, on
                // reaching 250 bytes, the same limit that Base256 uses.
                const int32_t run = next <= n - 1 && best[size_t(next)][scB].Cost <= rest ? bytesInB[size_t(next)][scB] + 1 : 1;
                bytesInB[size_t(i)][scB] = run;
                if (run == 250)
                    ++own; // the second length codeword
            }
            cell = {step.Consumed, own + rest};
        }
    // Walks forward through the table and writes the letter of the cheapest step for each byte it
    // consumes. The walk starts in ASCII, as the symbol does.
    QByteArray encoding(n, 'A');
    int current = scA;
    for (qsizetype i = 0; i < n;) {
        int chosen = -1;
        int32_t chosenCost = Infinite;
        for (int t = 0; t < SchemeCount; ++t) {
            const int32_t c = best[size_t(i)][size_t(t)].Cost;
            if (c >= Infinite)
                continue;
            const int32_t total = c + LatchCost[current][t];
            // On equal cost the current scheme is kept, which avoids needless switches; otherwise
            // the earlier scheme in the enumeration wins.
            if (total < chosenCost || (total == chosenCost && t == current && chosen != current)) {
                chosen = t;
                chosenCost = total;
            }
        }
        if (chosen < 0)
            chosen = scA;
        const int32_t consumed = std::max(1, best[size_t(i)][size_t(chosen)].Consumed);
        for (int32_t k = 0; k < consumed && i < n; ++k, ++i)
            encoding[i] = SchemeLetters[chosen];
        // After a short group the writer is back in ASCII, so the next latch must be priced from
        // there.
        current = chosen == scE && consumed < 4 ? scA : chosen;
    }
    return encoding;
}

namespace {

// ---------------------------------------------------------------- Placement

class TPlacement {
public:
    TPlacement(int32_t aRows, int32_t aColumns)
        : FRows(aRows), FColumns(aColumns), FCells(size_t(aRows) * size_t(aColumns), -1)
    {
    }

    // Cell values: codeword index × 8 + bit (0 the most significant), or
    // -1 for the unused corner.
    std::vector<int32_t> Run()
    {
        // Follows the diagonal sweeps of the ECC 200 placement. On the 8x8 grid of a 10x10 symbol
        // the codewords are anchored at (4,0), (2,2), (0,4), (1,7), (3,5), (5,3), (7,1) and (6,6),
        // which makes the 8 codewords it holds. The order of sweeps and corner tests decides which
        // codeword lands where.
        int32_t chr = 0;
        int32_t row = 4, col = 0;
        do {
            // The four special shapes cover places at the grid's corners where the normal shape
            // would not fit; which one applies depends on the grid's dimensions. They are tested
            // before the sweep so that their cells are already marked as used.
            if (row == FRows && col == 0)
                Corner(chr++, {{FRows - 1, 0}, {FRows - 1, 1}, {FRows - 1, 2}, {0, FColumns - 2}, {0, FColumns - 1},
                               {1, FColumns - 1}, {2, FColumns - 1}, {3, FColumns - 1}});
            if (row == FRows - 2 && col == 0 && FColumns % 4)
                Corner(chr++, {{FRows - 3, 0}, {FRows - 2, 0}, {FRows - 1, 0}, {0, FColumns - 4}, {0, FColumns - 3},
                               {0, FColumns - 2}, {0, FColumns - 1}, {1, FColumns - 1}});
            if (row == FRows - 2 && col == 0 && FColumns % 8 == 4)
                Corner(chr++, {{FRows - 3, 0}, {FRows - 2, 0}, {FRows - 1, 0}, {0, FColumns - 2}, {0, FColumns - 1},
                               {1, FColumns - 1}, {2, FColumns - 1}, {3, FColumns - 1}});
            if (row == FRows + 4 && col == 2 && FColumns % 8 == 0)
                Corner(chr++, {{FRows - 1, 0}, {FRows - 1, FColumns - 1}, {0, FColumns - 3}, {0, FColumns - 2},
                               {0, FColumns - 1}, {1, FColumns - 3}, {1, FColumns - 2}, {1, FColumns - 1}});
            do {
                // Anchors may lie outside the grid during a sweep, and cells taken by a corner
                // shape or a wrapped codeword are skipped without using up a codeword number.
                if (row < FRows && col >= 0 && !FUsed[Key(row, col)])
                    Utah(row, col, chr++);
                row -= 2;
                col += 2;
            } while (row >= 0 && col < FColumns);
            row += 1;
            col += 3;
            do {
                if (row >= 0 && col < FColumns && !FUsed[Key(row, col)])
                    Utah(row, col, chr++);
                row += 2;
                col -= 2;
            } while (row < FRows && col >= 0);
            row += 3;
            col += 1;
        } while (row < FRows || col < FColumns);
        return FCells;
    }

    // The fixed pattern of an unused bottom-right corner: dark on its
    // diagonal.
    bool CornerUnused() const { return !FUsed[Key(FRows - 1, FColumns - 1)]; }

private:
    size_t Key(int32_t r, int32_t c) const { return size_t(r) * size_t(FColumns) + size_t(c); }

    void Module(int32_t row, int32_t col, int32_t chr, int32_t bit)
    {
        // Cells beyond the top or left edge wrap to the opposite side with a shift. The column
        // test must come second, because the first wrap can make col negative: with 10 rows it
        // moves col by 4 - 14 % 8 = -2.
        if (row < 0) {
            row += FRows;
            col += 4 - ((FRows + 4) % 8);
        }
        if (col < 0) {
            col += FColumns;
            row += 4 - ((FColumns + 4) % 8);
        }
        FCells[Key(row, col)] = chr * 8 + bit;
        FUsed[Key(row, col)] = true;
    }

    void Utah(int32_t row, int32_t col, int32_t chr)
    {
        // The anchor is the lower right cell and holds the least significant bit. Offsets go only
        // up and left, which is why Module wraps just negative positions.
        const int32_t offsets[8][2] = {{-2, -2}, {-2, -1}, {-1, -2}, {-1, -1}, {-1, 0}, {0, -2}, {0, -1}, {0, 0}};
        for (int32_t bit = 0; bit < 8; ++bit)
            Module(row + offsets[bit][0], col + offsets[bit][1], chr, bit);
    }

    void Corner(int32_t chr, std::initializer_list<std::pair<int32_t, int32_t>> aCells)
    {
        int32_t bit = 0;
        for (const auto& [r, c] : aCells)
            Module(r, c, chr, bit++);
    }

    int32_t FRows, FColumns;
    std::vector<int32_t> FCells;
    // Uses FRows and FColumns in its initialiser, so it must stay declared after them.
    std::vector<bool> FUsed = std::vector<bool>(size_t(FRows) * size_t(FColumns), false);
};

std::vector<std::vector<uint8_t>> ModuleMatrix(const TppDataMatrixSize& aSize, const std::vector<uint8_t>& aCodewords)
{
    // Each region carries a one-module border on every side, hence the 2. A 32x32 symbol has
    // regions of 14, so 2 by 2 of them and a placement grid of 28x28 without borders.
    const int32_t regionsV = aSize.Rows / (aSize.RegionRows + 2);
    const int32_t regionsH = aSize.Columns / (aSize.RegionColumns + 2);
    const int32_t nrow = regionsV * aSize.RegionRows;
    const int32_t ncol = regionsH * aSize.RegionColumns;
    TPlacement placement(nrow, ncol);
    const std::vector<int32_t> cells = placement.Run();
    const bool corner = placement.CornerUnused();
    // Top-origin modules first.
    std::vector<std::vector<uint8_t>> top(size_t(aSize.Rows), std::vector<uint8_t>(size_t(aSize.Columns), 0));
    const int32_t blockRows = aSize.RegionRows + 2, blockColumns = aSize.RegionColumns + 2;
    for (int32_t y = 0; y < aSize.Rows; ++y)
        for (int32_t x = 0; x < aSize.Columns; ++x) {
            const int32_t by = y % blockRows, bx = x % blockColumns;
            // Draws the border of each region: solid left column and bottom row, alternating top
            // row and right column.
            top[size_t(y)][size_t(x)] = bx == 0 || by == blockRows - 1 || (by == 0 && bx % 2 == 0) ||
                                        (bx == blockColumns - 1 && by % 2 == 1);
        }
    for (int32_t r = 0; r < nrow; ++r)
        for (int32_t c = 0; c < ncol; ++c) {
            const int32_t cell = cells[size_t(r) * size_t(ncol) + size_t(c)];
            bool dark;
            // The cell number holds both the codeword (divided by 8) and the bit (remainder), with
            // bit 0 as the most significant.
            if (cell >= 0)
                dark = (aCodewords[size_t(cell / 8)] >> (7 - cell % 8)) & 1;
            else
                dark = corner && ((r == nrow - 1 && c == ncol - 1) || (r == nrow - 2 && c == ncol - 2));
            // Skips the borders between regions: with regions of 14, grid row 14 lands on symbol
            // row 17, since row 15 is the lower border of the first region and row 16 the upper
            // border of the second.
            const int32_t y = r + 1 + 2 * (r / aSize.RegionRows);
            const int32_t x = c + 1 + 2 * (c / aSize.RegionColumns);
            top[size_t(y)][size_t(x)] = dark;
        }
    // The result is indexed by column first, with row 0 at the bottom, so the top-origin rows are
    // turned over here.
    std::vector<std::vector<uint8_t>> matrix(size_t(aSize.Columns), std::vector<uint8_t>(size_t(aSize.Rows), 0));
    for (int32_t y = 0; y < aSize.Rows; ++y)
        for (int32_t x = 0; x < aSize.Columns; ++x)
            matrix[size_t(x)][size_t(aSize.Rows - 1 - y)] = top[size_t(y)][size_t(x)];
    return matrix;
}

std::vector<uint8_t> WithCorrection(const TppDataMatrixSize& aSize, const std::vector<uint8_t>& aData)
{
    // The 2 matters for the 144x144 symbol, whose 1558 data codewords are not a multiple of 156:
    // it yields 10 blocks, eight of 156 and two of 155. For the other sizes the division drops it.
    const int32_t blocks = (aSize.DataCodewords + 2) / aSize.BlockData;
    TppReedSol rs;
    rs.Rs_Init_Gf(301);
    rs.Rs_Init_Code(aSize.BlockEcc, 1);
    std::vector<uint8_t> all = aData;
    all.resize(size_t(aSize.DataCodewords + blocks * aSize.BlockEcc));
    for (int32_t b = 0; b < blocks; ++b) {
        std::vector<int32_t> block;
        // Blocks are interleaved: block b takes every blocks-th codeword from b on, and its
        // correction codewords are spread the same way behind the data. With two blocks, even and
        // odd positions are protected separately.
        for (int32_t i = b; i < aSize.DataCodewords; i += blocks)
            block.push_back(aData[size_t(i)]);
        const std::vector<int32_t> ecc = rs.Rs_Encode(block);
        for (int32_t k = 0; k < aSize.BlockEcc; ++k)
            all[size_t(aSize.DataCodewords + b + k * blocks)] = uint8_t(ecc[size_t(k)]);
    }
    return all;
}

std::optional<std::vector<uint8_t>> TryEncode(const QByteArray& aBytes, const QByteArray& aEncoding,
                                              const TppDataMatrixSize& aSize, bool aManual, QStringList& aMessages)
{
    return TCodewordWriter(aBytes, aEncoding, aSize.DataCodewords, aManual, aMessages).Run();
}

QString SizeText(const TppDataMatrixSize& aSize) { return QStringLiteral("%1x%2").arg(aSize.Columns).arg(aSize.Rows); }

// One attempt: a fixed size when given, else the first that fits.
bool EncodeInto(const QByteArray& aBytes, QByteArray aEncoding, const TppDataMatrixSize* aFixed, bool aManual,
                TppDataMatrixSymbol& aSymbol)
{
    const auto& sizes = ppDataMatrixSizes();
    const TppDataMatrixSize* chosen = aFixed;
    if (aFixed) {
        // A caller's own encoding is used as it stands; only an empty one is planned here. The
        // plan with shortcuts comes first, and if the writer cannot fit it, the plan without them
        // gets a second chance.
        if (aEncoding.isEmpty()) {
            aEncoding = ppDataMatrixOptimise(aBytes, true, &aSymbol.Messages);
            QStringList ignored;
            const auto trial = TryEncode(aBytes, aEncoding, *aFixed, aManual, ignored);
            if (!trial || trial->size() != size_t(aFixed->DataCodewords)) {
                aEncoding = ppDataMatrixOptimise(aBytes, false, &aSymbol.Messages);
                QStringList unused;
                if (aEncoding.isEmpty() || !TryEncode(aBytes, aEncoding, *aFixed, aManual, unused)) {
                    aSymbol.Messages << QStringLiteral("Cannot make barcode fit ") + SizeText(*aFixed);
                    return false;
                }
            }
        }
    } else {
        if (aEncoding.isEmpty())
            aEncoding = ppDataMatrixOptimise(aBytes, true, &aSymbol.Messages);
        if (aEncoding.isEmpty())
            return false;
        chosen = nullptr;
        // Sizes ascend by capacity, so the first success is the smallest symbol. The same plan is
        // used for all of them.
        for (const TppDataMatrixSize& size : sizes) {
            QStringList trialMessages;
            if (TryEncode(aBytes, aEncoding, size, aManual, trialMessages)) {
                chosen = &size;
                break;
            }
            // The writer's messages (a short encoding string, a character
            // the scheme cannot hold) hold for every size.
            if (!trialMessages.isEmpty()) {
                aSymbol.Messages << trialMessages;
                return false;
            }
        }
        if (!chosen) {
            aSymbol.Messages << QStringLiteral("Cannot find suitable size, encode error");
            return false;
        }
    }
    // The trials above threw their output away, so the chosen size is written once more. For a
    // fixed size with a given encoding this is the first attempt, and it can still fail.
    const auto data = TryEncode(aBytes, aEncoding, *chosen, aManual, aSymbol.Messages);
    if (!data) {
        aSymbol.Messages << QStringLiteral("Barcode too long for ") + SizeText(*chosen);
        return false;
    }
    // The symbol's results are filled only after everything has succeeded, so Size and Codewords
    // stay empty on failure.
    aSymbol.Size = *chosen;
    aSymbol.DataCodewords = *data;
    aSymbol.Codewords = WithCorrection(*chosen, *data);
    aSymbol.Matrix = ModuleMatrix(*chosen, aSymbol.Codewords);
    return true;
}

const TppDataMatrixSize* FindSize(int32_t aColumns, int32_t aRows)
{
    // Both dimensions must match, so a request with only one of them set finds nothing. The
    // pointer leads into the static table and stays valid.
    for (const TppDataMatrixSize& size : ppDataMatrixSizes())
        if (size.Columns == aColumns && size.Rows == aRows)
            return &size;
    return nullptr;
}

} // namespace

TppDataMatrixSymbol ppDataMatrixEncode(const QByteArray& aBytes, const QByteArray& aEncoding, int32_t aColumns,
                                       int32_t aRows, bool aSquare, bool aManualASCII)
{
    TppDataMatrixSymbol symbol;
    const TppDataMatrixSize* fixed = nullptr;
    // Two zeros leave the choice of size to the encoder.
    if (aColumns > 0 || aRows > 0) {
        fixed = FindSize(aColumns, aRows);
        if (!fixed) {
            symbol.Messages << QStringLiteral("Invalid Size %1x%2").arg(aColumns).arg(aRows);
            return symbol;
        }
    }
    bool made = EncodeInto(aBytes, aEncoding, fixed, aManualASCII, symbol);
    // A rectangular result is dropped and the square sizes are tried from the smallest, also when
    // the rectangle was requested as a fixed size. Each try plans its own encoding if none was
    // given.
    if (made && aSquare && symbol.Size->Rows != symbol.Size->Columns) {
        made = false;
        symbol = TppDataMatrixSymbol{{}, {}, {}, {}, symbol.Messages};
        for (const TppDataMatrixSize& size : ppDataMatrixSizes()) {
            if (size.Rows != size.Columns)
                continue;
            TppDataMatrixSymbol attempt;
            if (EncodeInto(aBytes, aEncoding, &size, aManualASCII, attempt)) {
                // Messages of the sizes that failed stay in a successful symbol, so success has to
                // be read from Codewords and not from an empty message list.
                attempt.Messages = symbol.Messages;
                symbol = attempt;
                made = true;
                break;
            }
            symbol.Messages << attempt.Messages;
        }
    }
    // Planning twice for a fixed size, or going through several sizes, can report the same message
    // again.
    symbol.Messages.removeDuplicates();
    symbol.Messages.sort();
    return symbol;
}

// ---------------------------------------------------------------- TppDataMatrix

namespace {

// Columns and rows of a named size.
std::pair<int32_t, int32_t> DimensionSize(TppDataMatrixDimensions aValue)
{
    // Indexed by the enumeration value, columns before rows, the reverse of the order in
    // ppDataMatrixSizes. The first entry asks for automatic choice and also serves values beyond
    // the table.
    static constexpr std::pair<int32_t, int32_t> sizes[] = {
        {0, 0},     {10, 10},   {12, 12},   {14, 14},   {18, 8},    {32, 8},    {16, 16},     {26, 12},
        {18, 18},   {20, 20},   {36, 12},   {22, 22},   {36, 16},   {24, 24},   {26, 26},     {48, 16},
        {32, 32},   {36, 36},   {40, 40},   {44, 44},   {48, 48},   {52, 52},   {64, 64},     {72, 72},
        {80, 80},   {88, 88},   {96, 96},   {104, 104}, {120, 120}, {132, 132}, {144, 144}};
    return size_t(aValue) < std::size(sizes) ? sizes[aValue] : sizes[0];
}

QString CommaText(const QStringList& aMessages)
{
    QStringList quoted;
    // Messages with a space or comma are put in quotes, with inner quotes doubled, so the joined
    // text can still be told apart as single messages.
    for (const QString& m : aMessages)
        quoted << (m.contains(u' ') || m.contains(u',') ? u'"' + QString(m).replace(u'"', QStringLiteral("\"\"")) + u'"' : m);
    return quoted.join(u',');
}

} // namespace

VELMIRA_CLASS_INFO(TppDataMatrix, table) {}

TppDataMatrix::TppDataMatrix(TComponent* aOwner) : TppBarCode2DEncode(aOwner) {}

void TppDataMatrix::SetDimensions(TppDataMatrixDimensions aValue)
{
    if (aValue == FDimensions)
        return;
    // The field is stored before Encode, which may throw; the new setting then remains while the
    // matrix of the last good symbol is still in place. The other setters here work the same way.
    FDimensions = aValue;
    Encode();
}

void TppDataMatrix::SetEncodeType(TppDMEncodeType aValue)
{
    if (aValue == FEncodeType)
        return;
    FEncodeType = aValue;
    // The flag has to be set before Encode, which passes it on to the codeword writer and so
    // decides how high bytes are written.
    if (aValue == etdmASCIIManual)
        FManualASCII = true;
    Encode();
}

void TppDataMatrix::SetModuleSize(int32_t aValue)
{
    if (aValue == FModuleSize)
        return;
    FModuleSize = aValue;
    // The codewords do not depend on the module size, but Encode ends in RecalcSize, which brings
    // the bounds up to date.
    Encode();
}

void TppDataMatrix::SetQuietZone(int32_t aValue)
{
    if (aValue == FQuietZone)
        return;
    FQuietZone = aValue;
    Encode();
}

void TppDataMatrix::SetSquare(bool aValue)
{
    if (aValue == FSquare)
        return;
    FSquare = aValue;
    Encode();
}

void TppDataMatrix::SetData(const QString& aValue)
{
    // The base class must take the text first, since Encode works on FData.
    TppBarCode2DEncode::SetData(aValue);
    Encode();
}

TppDataMatrixSymbol TppDataMatrix::Build(const QString& aData, bool aFixedSize) const
{
    QByteArray bytes;
    if (!TryEncodeWin1252AsKept(aData, bytes))
        throw Exception(ppBarCode2DUnencodableWin1252(aData));
    QByteArray encoding;
    // A chosen scheme becomes one letter repeated for every byte, picked by the value of
    // FEncodeType, so the string must follow that enumeration. With etdmAuto it stays empty and
    // the encoder plans the schemes.
    if (FEncodeType != etdmAuto) {
        static constexpr char letters[] = "ACTXEBA";
        encoding = QByteArray(bytes.size(), letters[FEncodeType]);
    }
    // Without a fixed size the smallest fitting symbol is chosen, though FSquare still applies.
    const auto [columns, rows] = aFixedSize ? DimensionSize(FDimensions) : std::pair<int32_t, int32_t>{0, 0};
    return ppDataMatrixEncode(bytes, encoding, columns, rows, FSquare, FManualASCII);
}

void TppDataMatrix::Encode()
{
    // Empty data (a Null field) makes no symbol and stops nothing.
    if (FData.isEmpty())
        return;
    TppDataMatrixSymbol symbol = Build(FData, true);
    if (symbol.Codewords.empty())
        throw Exception(QStringLiteral("Barcode Creation Error: ") + CommaText(symbol.Messages));
    // Reached only with a complete symbol, so a failed encoding leaves matrix and dimensions as
    // they were.
    FByteMatrix = std::move(symbol.Matrix);
    FMatrixWidth = symbol.Size->Columns;
    FMatrixHeight = symbol.Size->Rows;
    RecalcSize();
}

void TppDataMatrix::RecalcSize() { SetMatrixBounds(FMatrixWidth, FMatrixHeight, FModuleSize, FQuietZone); }

int32_t TppDataMatrix::GetModuleSizeForDimensions(int32_t aX, int32_t aY, const QString& aData)
{
    if (aData.isEmpty())
        return 1;
    // Measures with the smallest symbol for the data and not with FDimensions. Like Encode, it
    // throws for text that Windows-1252 cannot hold.
    const TppDataMatrixSymbol symbol = Build(aData, false);
    if (!symbol.Size)
        return 1;
    aY = HeightWithoutCaption(aY);
    const int32_t columns = symbol.Size->Columns;
    // A square or tall symbol must fit both directions, a wide one is sized by its width alone.
    // Two-line example values: 10 columns in 105 by 95 give 95 / 10 = 9. The result is at least 1.
    const int32_t span = symbol.Size->Rows >= columns ? std::min(aX, aY) : aX;
    const int32_t size = columns > 0 ? span / columns : 0;
    return size > 0 ? size : 1;
}

QString TppDataMatrix::PrintedCaption() const
{
    // In manual mode the caption contains raw codewords, which are not readable text. They are
    // dropped, except that the character after a 235 is shown, matching how the writer consumes
    // that pair.
    if (!FManualASCII)
        return FCaption;
    QString shown;
    for (qsizetype i = 0; i < FCaption.size(); ++i) {
        if (FCaption[i].unicode() < 128)
            shown += FCaption[i];
        else if (FCaption[i].unicode() == 235 && i + 1 < FCaption.size())
            shown += FCaption[++i];
    }
    return shown;
}

void TppDataMatrix::DoPaintToCanvas(TCanvas& aCanvas, int32_t aX, int32_t aY)
{
    // Draws the matrix kept by the last successful Encode; nothing is encoded while painting.
    PaintMatrix(aCanvas, aX, aY, FByteMatrix, FModuleSize, FQuietZone, true, PrintedCaption());
}
