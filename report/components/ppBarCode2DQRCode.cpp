#include "report/components/ppBarCode2DQRCode.h"

#include "platform/graphics/Resources.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <zlib.h>

#include <map>
#include <mutex>

namespace {

// ---------------------------------------------------------------- Tables

// No table comes near this; a resource that inflates beyond it is corrupt.
constexpr size_t MaxTableBytes = 1 << 20;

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

constexpr int32_t TotalCodewords[10] = {26, 44, 70, 100, 134, 172, 196, 242, 292, 346};
constexpr int32_t RemainderBits[10] = {0, 7, 7, 7, 7, 7, 0, 0, 0, 0};

int32_t SymbolSize(int32_t aVersion) { return 4 * aVersion + 17; }

// The placement and block table of one version and correction index.
struct TPlacement {
    const uint8_t* Columns = nullptr;
    const uint8_t* Rows = nullptr;
    const uint8_t* Masks = nullptr;
    const uint8_t* FormatColumns = nullptr;
    const uint8_t* FormatRows = nullptr;
    int32_t Bits = 0; // data and remainder bits
    int32_t Ecc = 0;
    std::vector<int32_t> Totals;
    int32_t DataCodewords = 0;
};

TPlacement Placement(int32_t aVersion, int32_t aIndex)
{
    const QString name = QStringLiteral("QRV%1_%2").arg(aVersion).arg(aIndex);
    const QByteArray& table = Table(name);
    TPlacement p;
    p.Bits = 8 * TotalCodewords[aVersion - 1] + RemainderBits[aVersion - 1];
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

const QByteArray& FunctionPatterns(int32_t aVersion)
{
    const QString name = QStringLiteral("QRVFR%1").arg(aVersion);
    const QByteArray& table = Table(name);
    const int32_t size = SymbolSize(aVersion);
    if (table.size() != qsizetype(size) * (size + 1))
        throw Exception(QStringLiteral("QRCode: resource %1 is corrupt").arg(name));
    return table;
}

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
    std::vector<std::pair<uint32_t, int32_t>> Items; // value, width
    int64_t Total = 0;

    void Add(uint32_t aValue, int32_t aWidth)
    {
        Items.emplace_back(aValue, aWidth);
        Total += aWidth;
    }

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

int32_t CountWidthIncrease(TppQREncodeType aMode, int32_t aVersion)
{
    if (aVersion < 10)
        return 0;
    return aMode == etqrByte ? 8 : 2;
}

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
int32_t MaskScore(const TppPixelMatrix& aWork, int32_t aMask, int32_t aDataBits)
{
    const auto size = int32_t(aWork.size());
    auto dark = [&](int32_t column, int32_t row) { return (aWork[size_t(column)][size_t(row)] >> aMask) & 1; };
    int32_t score = 0;
    int32_t darkCount = 0;
    for (int32_t line = 0; line < size; ++line)
        for (int direction = 0; direction < 2; ++direction) {
            int32_t run = 0;
            uint32_t window = 0;
            int32_t previous = -1;
            for (int32_t i = 0; i < size; ++i) {
                const int32_t v = direction == 0 ? dark(i, line) : dark(line, i);
                run = v == previous ? run + 1 : 1;
                previous = v;
                if (run == 5)
                    score += 3;
                else if (run > 5)
                    score += 1;
                window = ((window << 1) | uint32_t(v)) & 0x7F;
                if (i >= 6 && window == 0x5D)
                    score += 40;
                if (direction == 0)
                    darkCount += v;
            }
        }
    for (int32_t c = 0; c + 1 < size; ++c)
        for (int32_t r = 0; r + 1 < size; ++r) {
            const int32_t v = dark(c, r);
            if (dark(c + 1, r) == v && dark(c, r + 1) == v && dark(c + 1, r + 1) == v)
                score += 3;
        }
    static constexpr int32_t balance[21] = {90, 80, 70, 60, 50, 40, 30, 20, 10, 0, 0,
                                            10, 20, 30, 40, 50, 60, 70, 80, 90, 90};
    const int32_t k = int32_t(int64_t(darkCount) * 20 / aDataBits);
    return score + balance[std::min(k, 20)];
}

// The format information: 5 data bits with their BCH code, masked.
uint32_t FormatBits(int32_t aIndex, int32_t aMask)
{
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
    if (aOptions.CodeVersion > 0)
        return aOptions.CodeVersion;
    for (int32_t v = 1; v <= 10; ++v)
        if (int64_t(Placement(v, aIndex).DataCodewords) * 8 >= aTotal + CountWidthIncrease(aMode, v))
            return v;
    throw Exception(notSupported);
}

} // namespace

int32_t ppQRCorrectionIndex(TppErrorCorrection aLevel)
{
    switch (aLevel) {
    case ecLow: return 1;
    case ecStandard: return 3;
    case ecHigh: return 2;
    case ecMedium: break;
    }
    return 0;
}

TppQRSymbol ppQRBuildSymbol(const QByteArray& aBytes, const TppQROptions& aOptions)
{
    TppQRSymbol symbol;
    if (aBytes.isEmpty()) {
        symbol.Matrix.assign(1, std::vector<uint8_t>(1, 0));
        return symbol;
    }
    const int32_t index = ppQRCorrectionIndex(aOptions.ErrorCorrection);
    const TppQREncodeType mode = ModeFor(aBytes, aOptions.EncodeType);
    TBitStream stream;
    if (aOptions.StructureAppendN > 1) {
        stream.Add(3, 4);
        stream.Add(uint32_t(aOptions.StructureAppendM - 1), 4);
        stream.Add(uint32_t(aOptions.StructureAppendN - 1), 4);
        stream.Add(uint32_t(aOptions.StructureAppendParity), 8);
    }
    stream.Add(mode == etqrAlphaNumeric ? 2 : mode == etqrNumeric ? 1 : 4, 4);
    const size_t countItem = stream.Items.size();
    stream.Add(uint32_t(aBytes.size()), mode == etqrAlphaNumeric ? 9 : mode == etqrNumeric ? 10 : 8);
    AddData(stream, aBytes, mode);

    const int32_t version = ChooseVersion(aOptions, mode, stream.Total, index);
    const int32_t increase = CountWidthIncrease(mode, version);
    stream.Items[countItem].second += increase;
    stream.Total += increase;
    const TPlacement placement = Placement(version, index);
    const int64_t capacity = int64_t(placement.DataCodewords) * 8;
    if (stream.Total > capacity)
        throw Exception(QStringLiteral("QRCode: Insufficient Code Version/ECC Level"));
    // The count must fit its field; data too long for it cannot fit either.
    if (uint64_t(aBytes.size()) >= (uint64_t(1) << stream.Items[countItem].second))
        throw Exception(QStringLiteral("QRCode: Insufficient Code Version/ECC Level"));
    if (stream.Total > capacity - 4) {
        if (stream.Total < capacity)
            stream.Add(0, int32_t(capacity - stream.Total));
    } else {
        stream.Add(0, 4);
    }
    std::vector<uint8_t> data = stream.Pack();
    for (bool first = true; data.size() < size_t(placement.DataCodewords); first = !first)
        data.push_back(first ? 236 : 17);

    // Blocks and the codeword stream: all data, then each block's correction.
    std::vector<uint8_t> codewords = data;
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
        const uint8_t mask = placement.Masks[i];
        work[placement.Columns[i]][placement.Rows[i]] = one ? uint8_t(~mask) : mask;
    }
    int32_t best = 0;
    int32_t bestScore = 0;
    for (int32_t m = 0; m < 8; ++m) {
        const int32_t score = MaskScore(work, m, placement.Bits);
        if (m == 0 || score < bestScore) {
            best = m;
            bestScore = score;
        }
    }
    static constexpr uint8_t firstColumns[15] = {0, 1, 2, 3, 4, 5, 7, 8, 8, 8, 8, 8, 8, 8, 8};
    static constexpr uint8_t firstRows[15] = {8, 8, 8, 8, 8, 8, 8, 8, 7, 5, 4, 3, 2, 1, 0};
    const uint32_t format = FormatBits(index, best);
    for (int32_t k = 0; k < 15; ++k) {
        const uint8_t value = (format >> (14 - k)) & 1 ? 0xFF : 0x00;
        work[firstColumns[k]][firstRows[k]] = value;
        work[placement.FormatColumns[k]][placement.FormatRows[k]] = value;
    }
    const QByteArray& patterns = FunctionPatterns(version);
    symbol.Matrix.assign(size_t(size), std::vector<uint8_t>(size_t(size), 0));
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

void TppQRCode::SetCharEncoding(TppBarCodeCharEncodingType aValue)
{
    FCharEncoding = aValue;
    Encode();
}

void TppQRCode::SetCodeVersion(int32_t aValue)
{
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

void TppQRCode::SetStructureAppend(int32_t aM, int32_t aN, int32_t aP)
{
    if (aN < 2 || aN > 16 || aM < 1 || aM > 16 || aP < 0 || aP > 255)
        return;
    FStructureAppendM = aM;
    FStructureAppendN = aN;
    FStructureAppendParity = aP;
}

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
    if (FCharEncoding == bceUTF8)
        return aData.toUtf8();
    QByteArray bytes;
    qsizetype bad = 0;
    if (!TryEncodeWin1252(aData, bytes, &bad))
        throw Exception(QStringLiteral("QRCode: Character %1 (U+%2) cannot be encoded in ANSI.")
                            .arg(aData.mid(bad, 1))
                            .arg(aData[bad].unicode(), 4, 16, QChar(u'0')));
    return bytes;
}

TppQRSymbol TppQRCode::Build(const QString& aData) const
{
    TppQROptions options;
    options.CodeVersion = FCodeVersion;
    options.EncodeType = FEncodeType;
    options.ErrorCorrection = FErrorCorrection;
    options.StructureAppendM = FStructureAppendM;
    options.StructureAppendN = FStructureAppendN;
    options.StructureAppendParity = FStructureAppendParity;
    return ppQRBuildSymbol(DataBytes(aData), options);
}

void TppQRCode::Encode()
{
    if (FData.isEmpty())
        return;
    TppQRSymbol symbol = Build(FData);
    FMatrix = std::move(symbol.Matrix);
    FUsedVersion = symbol.Version;
    FUsedMask = symbol.Mask;
    RecalcSize();
}

void TppQRCode::RecalcSize()
{
    const auto n = int32_t(FMatrix.size());
    SetMatrixBounds(n, n, FModuleSize, FQuietZone);
}

int32_t TppQRCode::GetModuleSizeForDimensions(int32_t aX, int32_t aY, const QString& aData)
{
    const auto n = int32_t(Build(aData).Matrix.size());
    aY = HeightWithoutCaption(aY);
    const int32_t size = n > 0 ? std::min(aX, aY) / n : 0;
    return size > 0 ? size : 1;
}

void TppQRCode::DoPaintToCanvas(TCanvas& aCanvas, int32_t aX, int32_t aY)
{
    PaintMatrix(aCanvas, aX, aY, FMatrix, FModuleSize, FQuietZone, false, FCaption);
}
