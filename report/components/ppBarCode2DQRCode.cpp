/*
 * Turns text into QR Code symbols of versions 1 to 10 and paints them for the TppQRCode control.
 * The work has two stages: Plan builds the bit stream and settles the version, which is enough to
 * size the control, and ppQRBuildSymbol later adds padding, correction, mask and format
 * information. Encode runs the first stage and keeps the bytes and options it used; GetMatrix runs
 * the second from that snapshot when modules are first needed. Module positions, mask bits,
 * function patterns and correction rows come from compressed resources, which are checked for size
 * and held in a cache shared by the process.
 */
#include "report/components/ppBarCode2DQRCode.h"

#include "platform/graphics/Resources.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

namespace {

// ---------------------------------------------------------------- Tables

// No table comes near this; a resource that inflates beyond it is corrupt.
constexpr size_t MaxTableBytes = 1 << 20;

// Stops at the end of the stream, at a zlib error or once the output passes MaxTableBytes. Only
// Z_STREAM_END counts as success, so truncated input and a stream cut off at the limit both end in
// the corrupt error, after inflateEnd has released zlib's state.
QByteArray Inflate(const QByteArray& aPacked, const QString& aName)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw Exception(QStringLiteral("QRCode: cannot inflate resource %1").arg(aName));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aPacked.data()));
    stream.avail_in = uInt(aPacked.size());
    QByteArray out;
    int status = Z_OK;
    char chunk[16384];
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof(chunk);
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, qsizetype(sizeof(chunk) - stream.avail_out));
        if (size_t(out.size()) > MaxTableBytes || (status == Z_BUF_ERROR && stream.avail_in == 0))
            break;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw Exception(QStringLiteral("QRCode: resource %1 is corrupt").arg(aName));
    return out;
}

// A table, inflated on first use and shared read-only for the process.
const QByteArray& Table(const QString& aName)
{
    // The lock is held through the inflation, so two threads cannot inflate the same table twice.
    // Entries are never removed and std::map does not move its nodes, so a returned reference
    // stays valid after the lock is released. When Inflate raises, nothing is stored and the next
    // call tries again.
    static std::mutex mutex;
    static std::map<QString, QByteArray> tables;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = tables.find(aName);
    if (found != tables.end())
        return found->second;
    const std::optional<QByteArray> packed = FindResource(aName);
    if (!packed)
        throw Exception(QStringLiteral("QRCode: resource %1 not found").arg(aName));
    return tables.emplace(aName, Inflate(*packed, aName)).first->second;
}

// Both arrays are indexed by version less one. Version 2 has 44 codewords and 7 remainder bits, so
// 8 * 44 + 7 = 359 modules carry data.
constexpr int32_t TotalCodewords[10] = {26, 44, 70, 100, 134, 172, 196, 242, 292, 346};
constexpr int32_t RemainderBits[10] = {0, 7, 7, 7, 7, 7, 0, 0, 0, 0};

int32_t SymbolSize(int32_t aVersion) { return 4 * aVersion + 17; }

// The placement and block table of one version and correction index.
struct TPlacement {
    // These pointers borrow from the cached table and own nothing; copies of the struct remain
    // usable because the cache keeps its entries.
    const uint8_t* Columns = nullptr;
    const uint8_t* Rows = nullptr;
    const uint8_t* Masks = nullptr;
    const uint8_t* FormatColumns = nullptr;
    const uint8_t* FormatRows = nullptr;
    int32_t Bits = 0; // data and remainder bits
    // Correction codewords in each block. Totals holds every block's full length, data and
    // correction together.
    int32_t Ecc = 0;
    std::vector<int32_t> Totals;
    int32_t DataCodewords = 0;
};

// aVersion must be 1 to 10, since it indexes the arrays before anything is checked. The checks
// here let ppQRBuildSymbol write modules and cut blocks without bounds tests of its own.
TPlacement Placement(int32_t aVersion, int32_t aIndex)
{
    const QString name = QStringLiteral("QRV%1_%2").arg(aVersion).arg(aIndex);
    const QByteArray& table = Table(name);
    TPlacement p;
    p.Bits = 8 * TotalCodewords[aVersion - 1] + RemainderBits[aVersion - 1];
    // The table holds three arrays of Bits bytes (columns, rows, masks), 15 format columns, 15
    // format rows and one byte for the correction count, then one byte for each block's length.
    // For version 1 that is 3 * 208 + 31 = 655 bytes, so the block lengths start at offset 655.
    const qsizetype fixed = 3 * qsizetype(p.Bits) + 31;
    if (table.size() <= fixed)
        throw Exception(QStringLiteral("QRCode: resource %1 is corrupt").arg(name));
    const auto* bytes = reinterpret_cast<const uint8_t*>(table.constData());
    p.Columns = bytes;
    p.Rows = bytes + p.Bits;
    p.Masks = bytes + 2 * p.Bits;
    p.FormatColumns = bytes + 3 * p.Bits;
    p.FormatRows = p.FormatColumns + 15;
    p.Ecc = p.FormatRows[15];
    int32_t total = 0;
    for (qsizetype i = fixed; i < table.size(); ++i) {
        p.Totals.push_back(bytes[i]);
        total += bytes[i];
        p.DataCodewords += bytes[i] - p.Ecc;
    }
    const int32_t size = SymbolSize(aVersion);
    // The block lengths must add up to the version's codewords, every coordinate must lie in the
    // symbol, and each block must keep at least one data codeword.
    bool inside = total == TotalCodewords[aVersion - 1];
    for (int32_t i = 0; i < p.Bits && inside; ++i)
        inside = p.Columns[i] < size && p.Rows[i] < size;
    for (int32_t i = 0; i < 15 && inside; ++i)
        inside = p.FormatColumns[i] < size && p.FormatRows[i] < size;
    for (int32_t t : p.Totals)
        inside = inside && t > p.Ecc;
    if (!inside)
        throw Exception(QStringLiteral("QRCode: resource %1 is corrupt").arg(name));
    return p;
}

// The table is stored row by row with one extra byte after each row, hence size + 1: version 1
// takes 21 * 22 = 462 bytes. Readers must step by size + 1 and leave the extra byte alone.
const QByteArray& FunctionPatterns(int32_t aVersion)
{
    const QString name = QStringLiteral("QRVFR%1").arg(aVersion);
    const QByteArray& table = Table(name);
    const int32_t size = SymbolSize(aVersion);
    if (table.size() != qsizetype(size) * (size + 1))
        throw Exception(QStringLiteral("QRCode: resource %1 is corrupt").arg(name));
    return table;
}

// Has one row of aCount bytes for each possible factor byte, so Correction can look up a product
// instead of multiplying in the field.
const QByteArray& Generator(int32_t aCount)
{
    const QString name = QStringLiteral("RSC%1").arg(aCount);
    const QByteArray& table = Table(name);
    if (table.size() != 256 * qsizetype(aCount))
        throw Exception(QStringLiteral("QRCode: resource %1 is corrupt").arg(name));
    return table;
}

// ---------------------------------------------------------------- Bit stream

struct TBitStream {
    // Values stay apart from their widths until Pack, so that Plan can widen the count field after
    // choosing the version. Whoever changes a width here must change Total by the same amount.
    std::vector<std::pair<uint32_t, int32_t>> Items; // value, width
    int64_t Total = 0;

    void Add(uint32_t aValue, int32_t aWidth)
    {
        Items.emplace_back(aValue, aWidth);
        Total += aWidth;
    }

    // Writes each value's highest bit first and fills the last byte with zeros. The value 4 in 4
    // bits followed by 1 in 8 bits gives 0x40, 0x10.
    std::vector<uint8_t> Pack() const
    {
        std::vector<uint8_t> bytes;
        uint32_t accumulator = 0;
        int32_t filled = 0;
        for (const auto& [value, width] : Items)
            for (int32_t bit = width - 1; bit >= 0; --bit) {
                accumulator = accumulator << 1 | ((value >> bit) & 1);
                if (++filled == 8) {
                    bytes.push_back(uint8_t(accumulator));
                    accumulator = 0;
                    filled = 0;
                }
            }
        if (filled > 0)
            bytes.push_back(uint8_t(accumulator << (8 - filled)));
        return bytes;
    }
};

int32_t AlphanumericValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    const char* const others = " $%*+-./:";
    // The position in the string is the value less 36, so the order matters: space is 36 and the
    // colon 44. The loop ends at the terminator, so a zero byte yields -1.
    for (int32_t i = 0; others[i]; ++i)
        if (c == uint8_t(others[i]))
            return 36 + i;
    return -1;
}

// The mode the data can be written in: numeric or alphanumeric data with a
// character outside its set goes in bytes, so the content stays exact.
TppQREncodeType ModeFor(const QByteArray& aBytes, TppQREncodeType aMode)
{
    for (char c : aBytes) {
        const auto b = uint8_t(c);
        if ((aMode == etqrNumeric && (b < '0' || b > '9')) || (aMode == etqrAlphaNumeric && AlphanumericValue(b) < 0))
            return etqrByte;
    }
    return aMode;
}

// The extra bits of the count field from version 10 on: bytes go from 8 to 16, numeric from 10 to
// 12 and alphanumeric from 9 to 11.
int32_t CountWidthIncrease(TppQREncodeType aMode, int32_t aVersion)
{
    if (aVersion < 10)
        return 0;
    return aMode == etqrByte ? 8 : 2;
}

// Expects the mode ModeFor returned, because the digit and alphanumeric arithmetic does not check
// its characters. Numeric "12345" becomes 123 in 10 bits and 45 in 7; alphanumeric "AB" becomes 45
// * 10 + 11 = 461 in 11 bits.
void AddData(TBitStream& aStream, const QByteArray& aBytes, TppQREncodeType aMode)
{
    const qsizetype n = aBytes.size();
    auto at = [&aBytes](qsizetype i) { return uint8_t(aBytes[i]); };
    if (aMode == etqrByte) {
        for (qsizetype i = 0; i < n; ++i)
            aStream.Add(at(i), 8);
    } else if (aMode == etqrNumeric) {
        qsizetype i = 0;
        for (; i + 3 <= n; i += 3)
            aStream.Add(uint32_t((at(i) - 48) * 100 + (at(i + 1) - 48) * 10 + (at(i + 2) - 48)), 10);
        if (n - i == 2)
            aStream.Add(uint32_t((at(i) - 48) * 10 + (at(i + 1) - 48)), 7);
        else if (n - i == 1)
            aStream.Add(uint32_t(at(i) - 48), 4);
    } else {
        qsizetype i = 0;
        for (; i + 2 <= n; i += 2)
            aStream.Add(uint32_t(45 * AlphanumericValue(at(i)) + AlphanumericValue(at(i + 1))), 11);
        if (i < n)
            aStream.Add(uint32_t(AlphanumericValue(at(i))), 6);
    }
}

// ---------------------------------------------------------------- Symbol

std::vector<uint8_t> Correction(const std::vector<uint8_t>& aData, int32_t aCount)
{
    const QByteArray& rows = Generator(aCount);
    std::vector<uint8_t> remainder(size_t(aCount), 0);
    for (uint8_t d : aData) {
        // One step of polynomial division: the leading byte joined with the data byte selects the
        // generator row to subtract, and the remainder moves up one place first. A factor of zero
        // subtracts nothing.
        const uint8_t factor = d ^ remainder[0];
        remainder.erase(remainder.begin());
        remainder.push_back(0);
        if (factor != 0)
            for (int32_t j = 0; j < aCount; ++j)
                remainder[size_t(j)] ^= uint8_t(rows[qsizetype(factor) * aCount + j]);
    }
    return remainder;
}

// The mask score over the working matrix, reading bit m of each module.
// The scores of the eight masks in one pass: every module's byte holds its
// value under each mask, bit m for mask m.
std::array<int32_t, 8> MaskScores(const TppPixelMatrix& aWork, int32_t aDataBits)
{
    // The working matrix is indexed by column first and is copied row by row here. At this point
    // it holds only data and remainder modules; function patterns and format information count as
    // light. Scoring after they are added could pick another mask.
    const auto size = int32_t(aWork.size());
    std::vector<uint8_t> cells(size_t(size) * size_t(size)); // row by row
    for (int32_t c = 0; c < size; ++c)
        for (int32_t r = 0; r < size; ++r)
            cells[size_t(r) * size_t(size) + size_t(c)] = aWork[size_t(c)][size_t(r)];
    std::array<int32_t, 8> score{};
    std::array<int32_t, 8> darkCount{};
    for (int direction = 0; direction < 2; ++direction)
        for (int32_t line = 0; line < size; ++line) {
            std::array<int32_t, 8> run{};
            std::array<uint32_t, 8> window{};
            uint8_t previous = 0;
            for (int32_t i = 0; i < size; ++i) {
                const uint8_t cell = direction == 0 ? cells[size_t(line) * size_t(size) + size_t(i)]
                                                    : cells[size_t(i) * size_t(size) + size_t(line)];
                // A set bit means the module equals the one before it under that mask. At the
                // start of a line all bits are clear, which restarts every run at 1.
                const uint8_t same = i > 0 ? uint8_t(~(cell ^ previous)) : 0;
                previous = cell;
                for (int32_t m = 0; m < 8; ++m) {
                    const uint32_t v = (cell >> m) & 1;
                    run[size_t(m)] = (same >> m) & 1 ? run[size_t(m)] + 1 : 1;
                    // The fifth equal module costs 3 and each further one 1, so a run of seven
                    // costs 3 + 1 + 1 = 5.
                    if (run[size_t(m)] == 5)
                        score[size_t(m)] += 3;
                    else if (run[size_t(m)] > 5)
                        score[size_t(m)] += 1;
                    // Keeps the last seven modules of the line. 0x5D is 1011101, the dark and
                    // light sequence of a finder pattern, and each occurrence costs 40.
                    window[size_t(m)] = ((window[size_t(m)] << 1) | v) & 0x7F;
                    if (i >= 6 && window[size_t(m)] == 0x5D)
                        score[size_t(m)] += 40;
                    // Counted in the first direction only, as the second visits the same modules
                    // again.
                    if (direction == 0)
                        darkCount[size_t(m)] += int32_t(v);
                }
            }
        }
    for (int32_t r = 0; r + 1 < size; ++r)
        for (int32_t c = 0; c + 1 < size; ++c) {
            const uint8_t a = cells[size_t(r) * size_t(size) + size_t(c)];
            const uint8_t b = cells[size_t(r) * size_t(size) + size_t(c + 1)];
            const uint8_t d = cells[size_t(r + 1) * size_t(size) + size_t(c)];
            const uint8_t e = cells[size_t(r + 1) * size_t(size) + size_t(c + 1)];
            // A bit is set where all four modules of the 2 by 2 block agree under that mask.
            // Blocks overlap, so a uniform 3 by 3 area holds four of them and costs 12.
            const auto block = uint8_t(~((a ^ b) | (a ^ d) | (a ^ e)));
            for (int32_t m = 0; m < 8; ++m)
                score[size_t(m)] += 3 * ((block >> m) & 1);
        }
    // Indexed by the dark share in steps of five percent, with no penalty from 45 to just under 55
    // percent. With 120 dark of 208 bits, 120 * 20 / 208 gives 11, which costs 10.
    static constexpr int32_t balance[21] = {90, 80, 70, 60, 50, 40, 30, 20, 10, 0, 0,
                                            10, 20, 30, 40, 50, 60, 70, 80, 90, 90};
    for (size_t m = 0; m < 8; ++m)
        score[m] += balance[std::min(int32_t(int64_t(darkCount[m]) * 20 / aDataBits), 20)];
    return score;
}

// The format information: 5 data bits with their BCH code, masked.
uint32_t FormatBits(int32_t aIndex, int32_t aMask)
{
    // Ten rounds of division by 0x537 leave the 10 check bits, and the closing XOR keeps the
    // result from being all zeros. Index 1 with mask 0 gives data 8, check bits 0x3D6 and the
    // result 0x77C4.
    const uint32_t data = uint32_t(aIndex << 3 | aMask);
    uint32_t remainder = data;
    for (int i = 0; i < 10; ++i)
        remainder = (remainder << 1) ^ ((remainder >> 9) * 0x537);
    return ((data << 10) | (remainder & 0x3FF)) ^ 0x5412;
}

int32_t ChooseVersion(const TppQROptions& aOptions, TppQREncodeType aMode, int64_t aTotal, int32_t aIndex)
{
    const QString notSupported = QStringLiteral("QRCode: Code Version not supported.");
    if (aOptions.CodeVersion > 10)
        throw Exception(notSupported);
    // A fixed version is returned without a look at the capacity; Plan makes that check.
    if (aOptions.CodeVersion > 0)
        return aOptions.CodeVersion;
    // aTotal was counted with the narrow count field, so each candidate adds its own increase. The
    // terminator is left out because a full symbol may shorten or omit it.
    for (int32_t v = 1; v <= 10; ++v)
        if (int64_t(Placement(v, aIndex).DataCodewords) * 8 >= aTotal + CountWidthIncrease(aMode, v))
            return v;
    throw Exception(notSupported);
}

} // namespace

int32_t ppQRCorrectionIndex(TppErrorCorrection aLevel)
{
    // These numbers are the two-bit level indicators of the format information and also part of
    // the placement resource names, so they cannot be renumbered.
    switch (aLevel) {
    case ecLow: return 1;
    case ecStandard: return 3;
    case ecHigh: return 2;
    case ecMedium: break;
    }
    return 0;
}

namespace {

// The bit stream of the data before its terminator, in the version that
// holds it.
struct TQRPlan {
    TBitStream Stream;
    int32_t Index = 0;
    int32_t Version = 0;
    TPlacement Placement;
};

TQRPlan Plan(const QByteArray& aBytes, const TppQROptions& aOptions)
{
    TQRPlan plan;
    plan.Index = ppQRCorrectionIndex(aOptions.ErrorCorrection);
    const TppQREncodeType mode = ModeFor(aBytes, aOptions.EncodeType);
    TBitStream& stream = plan.Stream;
    // The header of a symbol in a linked series takes 20 bits. Position and count are stored less
    // one: the second of three is written as 1 and 2.
    if (aOptions.StructureAppendN > 1) {
        stream.Add(3, 4);
        stream.Add(uint32_t(aOptions.StructureAppendM - 1), 4);
        stream.Add(uint32_t(aOptions.StructureAppendN - 1), 4);
        stream.Add(uint32_t(aOptions.StructureAppendParity), 8);
    }
    stream.Add(mode == etqrAlphaNumeric ? 2 : mode == etqrNumeric ? 1 : 4, 4);
    // The count's width depends on the version, which depends on the stream's length. The field
    // goes in at its narrow width, and its index is kept so it can be widened once the version is
    // known.
    const size_t countItem = stream.Items.size();
    stream.Add(uint32_t(aBytes.size()), mode == etqrAlphaNumeric ? 9 : mode == etqrNumeric ? 10 : 8);
    AddData(stream, aBytes, mode);

    plan.Version = ChooseVersion(aOptions, mode, stream.Total, plan.Index);
    const int32_t increase = CountWidthIncrease(mode, plan.Version);
    stream.Items[countItem].second += increase;
    stream.Total += increase;
    plan.Placement = Placement(plan.Version, plan.Index);
    const int64_t capacity = int64_t(plan.Placement.DataCodewords) * 8;
    if (stream.Total > capacity)
        throw Exception(QStringLiteral("QRCode: Insufficient Code Version/ECC Level"));
    // The count must fit its field; data too long for it cannot fit either.
    if (uint64_t(aBytes.size()) >= (uint64_t(1) << stream.Items[countItem].second))
        throw Exception(QStringLiteral("QRCode: Insufficient Code Version/ECC Level"));
    return plan;
}

} // namespace

// Returns 0 for empty data, which callers take as no symbol. It raises when the data does not fit
// but does no correction or masking, so it suits sizing.
int32_t ppQRSymbolVersion(const QByteArray& aBytes, const TppQROptions& aOptions)
{
    return aBytes.isEmpty() ? 0 : Plan(aBytes, aOptions).Version;
}

TppQRSymbol ppQRBuildSymbol(const QByteArray& aBytes, const TppQROptions& aOptions)
{
    TppQRSymbol symbol;
    if (aBytes.isEmpty()) {
        symbol.Matrix.assign(1, std::vector<uint8_t>(1, 0));
        return symbol;
    }
    TQRPlan plan = Plan(aBytes, aOptions);
    TBitStream& stream = plan.Stream;
    const int32_t index = plan.Index;
    const int32_t version = plan.Version;
    const TPlacement& placement = plan.Placement;
    const int64_t capacity = int64_t(placement.DataCodewords) * 8;
    // With fewer than four bits left the terminator shrinks to fit: at a capacity of 152, a stream
    // of 150 bits gets two zeros and one of 152 gets none.
    if (stream.Total > capacity - 4) {
        if (stream.Total < capacity)
            stream.Add(0, int32_t(capacity - stream.Total));
    } else {
        stream.Add(0, 4);
    }
    std::vector<uint8_t> data = stream.Pack();
    // Pads alternate 236 and 17, starting with 236, until the data codewords are exactly filled.
    // The blocks below rely on that length.
    for (bool first = true; data.size() < size_t(placement.DataCodewords); first = !first)
        data.push_back(first ? 236 : 17);

    // Blocks and the codeword stream: all data, then each block's correction.
    std::vector<uint8_t> codewords = data;
    // The stream stays in block order; only the placement table decides where each bit lands in
    // the symbol.
    size_t offset = 0;
    for (int32_t total : placement.Totals) {
        const size_t count = size_t(total - placement.Ecc);
        std::vector<uint8_t> block(data.begin() + qsizetype(offset), data.begin() + qsizetype(offset + count));
        offset += count;
        const std::vector<uint8_t> ecc = Correction(block, placement.Ecc);
        codewords.insert(codewords.end(), ecc.begin(), ecc.end());
        block.insert(block.end(), ecc.begin(), ecc.end());
        symbol.Blocks.push_back(std::move(block));
    }

    const int32_t size = SymbolSize(version);
    TppPixelMatrix work(size_t(size), std::vector<uint8_t>(size_t(size), 0));
    for (int32_t i = 0; i < placement.Bits; ++i) {
        // Remainder bits after the last codeword are zeros, as the standard
        // has them: readers skip them, but masked like data they keep the
        // symbol the one other encoders make.
        const bool one = size_t(i / 8) < codewords.size() && ((codewords[size_t(i / 8)] >> (7 - i % 8)) & 1);
        // Bit m says whether mask m inverts this module. With a mask byte of 00000101, a zero bit
        // is dark under masks 0 and 2, and a one bit is dark under the other six.
        const uint8_t mask = placement.Masks[i];
        work[placement.Columns[i]][placement.Rows[i]] = one ? uint8_t(~mask) : mask;
    }
    // The lowest score; the lowest mask number on a tie.
    const std::array<int32_t, 8> scores = MaskScores(work, placement.Bits);
    const auto best = int32_t(std::min_element(scores.begin(), scores.end()) - scores.begin());
    // The copy around the top left finder, highest bit first. Column 6 and row 6 are passed over
    // because the timing patterns run there.
    static constexpr uint8_t firstColumns[15] = {0, 1, 2, 3, 4, 5, 7, 8, 8, 8, 8, 8, 8, 8, 8};
    static constexpr uint8_t firstRows[15] = {8, 8, 8, 8, 8, 8, 8, 8, 7, 5, 4, 3, 2, 1, 0};
    const uint32_t format = FormatBits(index, best);
    for (int32_t k = 0; k < 15; ++k) {
        // All eight bits are set alike, so the shift by the chosen mask below reads the right
        // value whichever mask won.
        const uint8_t value = (format >> (14 - k)) & 1 ? 0xFF : 0x00;
        work[firstColumns[k]][firstRows[k]] = value;
        work[placement.FormatColumns[k]][placement.FormatRows[k]] = value;
    }
    const QByteArray& patterns = FunctionPatterns(version);
    symbol.Matrix.assign(size_t(size), std::vector<uint8_t>(size_t(size), 0));
    // Function patterns are joined with OR and can only darken a module. Their light modules stay
    // light because no placed bit has touched those cells.
    for (int32_t c = 0; c < size; ++c)
        for (int32_t r = 0; r < size; ++r)
            symbol.Matrix[size_t(c)][size_t(r)] =
                ((work[size_t(c)][size_t(r)] >> best) & 1) || patterns[qsizetype(r) * (size + 1) + c] == '1';
    symbol.Version = version;
    symbol.Mask = best;
    return symbol;
}

// ---------------------------------------------------------------- TppQRCode

VELMIRA_CLASS_INFO(TppQRCode, table) {}

TppQRCode::TppQRCode(TComponent* aOwner) : TppBarCode2DEncode(aOwner) {}

// Sets both encodings, so it overrides an earlier SetEncoding; call that one afterwards if the two
// should differ. FEncoding selects how characters become bytes, while FCharEncoding decides on the
// byte-order mark.
void TppQRCode::SetCharEncoding(TppBarCodeCharEncodingType aValue)
{
    FCharEncoding = aValue;
    FEncoding = aValue;
    Encode();
}

void TppQRCode::SetEncoding(TppBarCodeCharEncodingType aValue)
{
    if (aValue == FEncoding)
        return;
    FEncoding = aValue;
    Encode();
}

void TppQRCode::SetCodeVersion(int32_t aValue)
{
    // 0 lets the version be chosen from the data. Values from 11 to 40 are stored, but encoding
    // data with them raises an error.
    if (aValue < 0 || aValue > 40 || aValue == FCodeVersion)
        return;
    FCodeVersion = aValue;
    Encode();
}

void TppQRCode::SetEncodeType(TppQREncodeType aValue)
{
    if (aValue == FEncodeType)
        return;
    FEncodeType = aValue;
    Encode();
}

void TppQRCode::SetErrorCorrection(TppErrorCorrection aValue)
{
    if (aValue == FErrorCorrection)
        return;
    FErrorCorrection = aValue;
    Encode();
}

void TppQRCode::SetModuleSize(int32_t aValue)
{
    if (aValue == FModuleSize)
        return;
    FModuleSize = aValue;
    // No new encoding, but the size follows at once: a symbol painted at
    // the new module size in the old bounds would leave them.
    RecalcSize();
}

void TppQRCode::SetQuietZone(int32_t aValue)
{
    if (aValue == FQuietZone)
        return;
    FQuietZone = aValue;
    Encode();
}

void TppQRCode::SetData(const QString& aValue)
{
    TppBarCode2DEncode::SetData(aValue);
    Encode();
}

// Values out of range leave all three fields unchanged. Nothing is encoded here, so the settings
// take effect with the next Encode; call this before SetData.
void TppQRCode::SetStructureAppend(int32_t aM, int32_t aN, int32_t aP)
{
    if (aN < 2 || aN > 16 || aM < 1 || aM > 16 || aP < 0 || aP > 255)
        return;
    FStructureAppendM = aM;
    FStructureAppendN = aN;
    FStructureAppendParity = aP;
}

// The XOR of the bytes of the whole text, before it is split among symbols and without a
// byte-order mark: "AB" gives 0x41 ^ 0x42 = 3. A text under two bytes gives -1, which
// SetStructureAppend refuses.
int32_t TppQRCode::CalcStructureAppendParity(const QString& aOriginalData) const
{
    const QByteArray bytes = TextBytes(aOriginalData);
    if (bytes.size() < 2)
        return -1;
    int32_t parity = 0;
    for (char c : bytes)
        parity ^= uint8_t(c);
    return parity;
}

// The mark depends on the chosen encode type, not on ModeFor's fallback. Numeric or alphanumeric
// settings get none, since its bytes would force the data into byte mode.
QByteArray TppQRCode::DataBytes(const QString& aData) const
{
    QByteArray bytes = TextBytes(aData);
    // Byte-mode UTF-8 carries the byte-order mark, so readers know the
    // encoding.
    if (FCharEncoding == bceUTF8 && FEncodeType == etqrByte)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

QByteArray TppQRCode::TextBytes(const QString& aData) const
{
    if (FEncoding == bceUTF8)
        return aData.toUtf8();
    QByteArray bytes;
    if (!TryEncodeWin1252AsKept(aData, bytes))
        throw Exception(ppBarCode2DUnencodableWin1252(aData));
    return bytes;
}

TppQROptions TppQRCode::Options() const
{
    TppQROptions options;
    options.CodeVersion = FCodeVersion;
    options.EncodeType = FEncodeType;
    options.ErrorCorrection = FErrorCorrection;
    options.StructureAppendM = FStructureAppendM;
    options.StructureAppendN = FStructureAppendN;
    options.StructureAppendParity = FStructureAppendParity;
    return options;
}

void TppQRCode::Encode()
{
    if (FData.isEmpty())
        return;
    // Every setter encodes again, so only the version is worked out here;
    // the modules are placed when they are needed. Data that cannot be
    // encoded leaves the symbol as it was.
    QByteArray bytes = DataBytes(FData);
    const TppQROptions options = Options();
    // May raise, so it runs before any member changes; bytes, options and version then always
    // belong together.
    const int32_t version = ppQRSymbolVersion(bytes, options);
    FEncodedBytes = std::move(bytes);
    FEncodedOptions = options;
    FUsedVersion = version;
    FMatrix.clear();
    RecalcSize();
}

// Fills the cached members although const, so threads sharing one object need a lock of their own.
// The next successful Encode clears the matrix behind the returned reference.
const TppPixelMatrix& TppQRCode::GetMatrix() const
{
    if (FMatrix.empty() && FUsedVersion > 0) {
        TppQRSymbol symbol = ppQRBuildSymbol(FEncodedBytes, FEncodedOptions);
        FMatrix = std::move(symbol.Matrix);
        FUsedMask = symbol.Mask;
    }
    return FMatrix;
}

int32_t TppQRCode::GetUsedMask() const
{
    // The mask is chosen only when the modules are built, so they must exist before it is read.
    GetMatrix();
    return FUsedMask;
}

void TppQRCode::RecalcSize()
{
    // Needs only the version, not the modules: version 3 gives 4 * 3 + 17 = 29.
    const int32_t n = FUsedVersion > 0 ? 4 * FUsedVersion + 17 : 0;
    SetMatrixBounds(n, n, FModuleSize, FQuietZone);
}

// Plans aData with the current settings but leaves the encoded symbol alone. A version 2 symbol
// has 25 modules, so 300 by 200 after the caption gives 200 / 25 = 8. The result is at least 1,
// even where the symbol will not fit.
int32_t TppQRCode::GetModuleSizeForDimensions(int32_t aX, int32_t aY, const QString& aData)
{
    const int32_t version = ppQRSymbolVersion(DataBytes(aData), Options());
    const int32_t n = version > 0 ? 4 * version + 17 : 1;
    aY = HeightWithoutCaption(aY);
    const int32_t size = std::min(aX, aY) / n;
    return size > 0 ? size : 1;
}

void TppQRCode::DoPaintToCanvas(TCanvas& aCanvas, int32_t aX, int32_t aY)
{
    PaintMatrix(aCanvas, aX, aY, GetMatrix(), FModuleSize, FQuietZone, false, FCaption);
}
