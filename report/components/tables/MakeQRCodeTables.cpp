// Builds the QR Code tables the encoder reads at run time, from the symbol
// construction of ISO/IEC 18004 for versions 1 to 10, and writes them as a
// C++ source of zlib-compressed named resources:
//
//   QRV<v>_<e>  for version v and correction index e (0 M, 1 L, 2 H, 3 Q):
//               N module columns, N module rows and N mask values, one per
//               bit of the codeword stream (data codewords, then each block's
//               correction codewords; N = 8 x total codewords + remainder
//               bits, the remainder bits last), then the columns and rows of
//               the format information's second copy (15 each), the
//               correction codewords per block and each block's total
//               codewords;
//   QRVFR<v>    the function patterns as lines of "0" and "1";
//   RSC<n>      256 rows of the n lower generator coefficients times k.
//
// Usage: MakeQRCodeTables <output.cpp>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Correction codewords per block and the block groups (count, total,
// data) of each version and level, by ISO/IEC 18004 Table 9. Levels in the
// order of the correction index: M, L, H, Q.
struct TGroup {
    int Count, Total, Data;
};
struct TLevel {
    int Ecc;
    std::vector<TGroup> Groups;
};

const std::array<std::array<TLevel, 4>, 10> Blocks = {{
    {{{10, {{1, 26, 16}}}, {7, {{1, 26, 19}}}, {17, {{1, 26, 9}}}, {13, {{1, 26, 13}}}}},
    {{{16, {{1, 44, 28}}}, {10, {{1, 44, 34}}}, {28, {{1, 44, 16}}}, {22, {{1, 44, 22}}}}},
    {{{26, {{1, 70, 44}}}, {15, {{1, 70, 55}}}, {22, {{2, 35, 13}}}, {18, {{2, 35, 17}}}}},
    {{{18, {{2, 50, 32}}}, {20, {{1, 100, 80}}}, {16, {{4, 25, 9}}}, {26, {{2, 50, 24}}}}},
    {{{24, {{2, 67, 43}}}, {26, {{1, 134, 108}}}, {22, {{2, 33, 11}, {2, 34, 12}}}, {18, {{2, 33, 15}, {2, 34, 16}}}}},
    {{{16, {{4, 43, 27}}}, {18, {{2, 86, 68}}}, {28, {{4, 43, 15}}}, {24, {{4, 43, 19}}}}},
    {{{18, {{4, 49, 31}}}, {20, {{2, 98, 78}}}, {26, {{4, 39, 13}, {1, 40, 14}}}, {18, {{2, 32, 14}, {4, 33, 15}}}}},
    {{{22, {{2, 60, 38}, {2, 61, 39}}}, {24, {{2, 121, 97}}}, {26, {{4, 40, 14}, {2, 41, 15}}}, {22, {{4, 40, 18}, {2, 41, 19}}}}},
    {{{22, {{3, 58, 36}, {2, 59, 37}}}, {30, {{2, 146, 116}}}, {24, {{4, 36, 12}, {4, 37, 13}}}, {20, {{4, 36, 16}, {4, 37, 17}}}}},
    {{{26, {{4, 69, 43}, {1, 70, 44}}}, {18, {{2, 86, 68}, {2, 87, 69}}}, {28, {{6, 43, 15}, {2, 44, 16}}}, {24, {{6, 43, 19}, {2, 44, 20}}}}},
}};

const std::array<std::vector<int>, 10> AlignmentCentres = {{
    {}, {6, 18}, {6, 22}, {6, 26}, {6, 30}, {6, 34}, {6, 22, 38}, {6, 24, 42}, {6, 26, 46}, {6, 28, 50}}};

// The correction counts the encoder may ask a generator for.
const int GeneratorSizes[] = {7, 10, 13, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30, 32};

struct TSymbol {
    int Size;
    std::vector<std::vector<int>> Dark;     // [row][column]
    std::vector<std::vector<bool>> Function; // [row][column]

    explicit TSymbol(int aVersion)
        : Size(4 * aVersion + 17), Dark(Size, std::vector<int>(Size)), Function(Size, std::vector<bool>(Size))
    {
        for (int i = 0; i < Size; ++i) {
            Set(6, i, i % 2 == 0);
            Set(i, 6, i % 2 == 0);
        }
        Finder(3, 3);
        Finder(Size - 4, 3);
        Finder(3, Size - 4);
        const std::vector<int>& centres = AlignmentCentres[size_t(aVersion - 1)];
        const size_t n = centres.size();
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                if (!((i == 0 && j == 0) || (i == 0 && j == n - 1) || (i == n - 1 && j == 0)))
                    Alignment(centres[i], centres[j]);
        // Format information areas stay light here; the encoder writes them.
        for (int i = 0; i < 9; ++i) {
            if (i == 6)
                continue; // the timing patterns cross here
            Set(8, i, false);
            Set(i, 8, false);
        }
        for (int i = 0; i < 8; ++i) {
            Set(8, Size - 1 - i, false);
            Set(Size - 1 - i, 8, false);
        }
        Set(Size - 8, 8, true); // the dark module: row size - 8, column 8
        if (aVersion >= 7)
            VersionInformation(aVersion);
    }

    void Set(int aRow, int aColumn, bool aDark)
    {
        Dark[size_t(aRow)][size_t(aColumn)] = aDark;
        Function[size_t(aRow)][size_t(aColumn)] = true;
    }

    void Finder(int aRow, int aColumn)
    {
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const int r = aRow + dy, c = aColumn + dx;
                if (r < 0 || r >= Size || c < 0 || c >= Size)
                    continue;
                const int d = std::max(std::abs(dx), std::abs(dy));
                Set(r, c, d != 2 && d != 4);
            }
    }

    void Alignment(int aRow, int aColumn)
    {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                Set(aRow + dy, aColumn + dx, std::max(std::abs(dx), std::abs(dy)) != 1);
    }

    void VersionInformation(int aVersion)
    {
        int remainder = aVersion;
        for (int i = 0; i < 12; ++i)
            remainder = (remainder << 1) ^ ((remainder >> 11) * 0x1F25);
        const int bits = aVersion << 12 | remainder;
        for (int i = 0; i < 18; ++i) {
            const bool dark = (bits >> i) & 1;
            const int a = Size - 11 + i % 3, b = i / 3;
            Set(a, b, dark);
            Set(b, a, dark);
        }
    }

    // The data modules in the order of the placement walk: upwards and
    // downwards in two-column strips from the right, around column 6.
    std::vector<std::pair<int, int>> Walk() const
    {
        std::vector<std::pair<int, int>> order;
        for (int right = Size - 1; right >= 1; right -= 2) {
            if (right == 6)
                right = 5;
            const bool upward = ((right + 1) & 2) == 0;
            for (int vert = 0; vert < Size; ++vert)
                for (int j = 0; j < 2; ++j) {
                    const int column = right - j;
                    const int row = upward ? Size - 1 - vert : vert;
                    if (!Function[size_t(row)][size_t(column)])
                        order.emplace_back(row, column);
                }
        }
        return order;
    }
};

int MaskBits(int aRow, int aColumn)
{
    const int i = aRow, j = aColumn;
    const bool inverts[8] = {(i + j) % 2 == 0,
                             i % 2 == 0,
                             j % 3 == 0,
                             (i + j) % 3 == 0,
                             (i / 2 + j / 3) % 2 == 0,
                             (i * j) % 2 + (i * j) % 3 == 0,
                             ((i * j) % 2 + (i * j) % 3) % 2 == 0,
                             ((i + j) % 2 + (i * j) % 3) % 2 == 0};
    int bits = 0;
    for (int m = 0; m < 8; ++m)
        bits |= int(inverts[m]) << m;
    return bits;
}

std::string QRV(int aVersion, int aLevel)
{
    const TSymbol symbol(aVersion);
    const TLevel& level = Blocks[size_t(aVersion - 1)][size_t(aLevel)];
    std::vector<int> dataCounts;
    std::vector<int> totals;
    for (const TGroup& g : level.Groups)
        for (int k = 0; k < g.Count; ++k) {
            dataCounts.push_back(g.Data);
            totals.push_back(g.Total);
        }
    int totalData = 0, totalCodewords = 0;
    std::vector<int> offsets;
    for (size_t b = 0; b < dataCounts.size(); ++b) {
        offsets.push_back(totalData);
        totalData += dataCounts[b];
        totalCodewords += totals[b];
    }
    // The interleaved order as stream indexes (data in block order, then the
    // correction codewords of block 0, 1 ...).
    std::vector<int> interleaved;
    int maxData = 0;
    for (int d : dataCounts)
        maxData = std::max(maxData, d);
    for (int c = 0; c < maxData; ++c)
        for (size_t b = 0; b < dataCounts.size(); ++b)
            if (c < dataCounts[b])
                interleaved.push_back(offsets[b] + c);
    for (int c = 0; c < level.Ecc; ++c)
        for (size_t b = 0; b < dataCounts.size(); ++b)
            interleaved.push_back(totalData + int(b) * level.Ecc + c);
    const std::vector<std::pair<int, int>> walk = symbol.Walk();
    const size_t n = walk.size();
    std::vector<std::pair<int, int>> position(n);
    for (size_t p = 0; p < size_t(totalCodewords) * 8; ++p)
        position[size_t(interleaved[p / 8]) * 8 + p % 8] = walk[p];
    for (size_t p = size_t(totalCodewords) * 8; p < n; ++p)
        position[p] = walk[p];
    std::string out;
    for (const auto& rc : position)
        out += char(rc.second);
    for (const auto& rc : position)
        out += char(rc.first);
    for (const auto& rc : position)
        out += char(MaskBits(rc.first, rc.second));
    // The second copy of the format information, most significant bit first.
    const int s = symbol.Size;
    std::vector<std::pair<int, int>> second; // (column, row)
    for (int k = 0; k < 7; ++k)
        second.emplace_back(8, s - 1 - k);
    for (int k = 7; k < 15; ++k)
        second.emplace_back(s - 15 + k, 8);
    for (const auto& cr : second)
        out += char(cr.first);
    for (const auto& cr : second)
        out += char(cr.second);
    out += char(level.Ecc);
    for (int t : totals)
        out += char(t);
    return out;
}

std::string QRVFR(int aVersion)
{
    const TSymbol symbol(aVersion);
    std::string out;
    for (const auto& row : symbol.Dark) {
        for (int dark : row)
            out += dark ? '1' : '0';
        out += '\n';
    }
    return out;
}

int Multiply(int a, int b)
{
    int product = 0;
    for (int i = 7; i >= 0; --i) {
        product = (product << 1) ^ ((product >> 7) * 0x11D);
        product ^= ((b >> i) & 1) * a;
    }
    return product;
}

std::string RSC(int aDegree)
{
    // Generator with roots alpha^0 .. alpha^(n-1), coefficients highest first.
    std::vector<int> g = {1};
    int root = 1;
    for (int i = 0; i < aDegree; ++i) {
        std::vector<int> next(g.size() + 1, 0);
        for (size_t j = 0; j < g.size(); ++j) {
            next[j] ^= g[j];
            next[j + 1] ^= Multiply(g[j], root);
        }
        g = next;
        root = Multiply(root, 2);
    }
    std::string out;
    for (int k = 0; k < 256; ++k)
        for (int j = 1; j <= aDegree; ++j)
            out += char(Multiply(g[size_t(j)], k));
    return out;
}

void Emit(FILE* aOut, const std::string& aName, const std::string& aBytes, std::vector<std::string>& aNames)
{
    uLongf size = compressBound(uLong(aBytes.size()));
    std::vector<Bytef> packed(size);
    if (compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(aBytes.data()), uLong(aBytes.size()), 9) !=
        Z_OK) {
        std::fprintf(stderr, "compression of %s failed\n", aName.c_str());
        std::exit(1);
    }
    std::fprintf(aOut, "const unsigned char %s[] = {", aName.c_str());
    for (uLongf i = 0; i < size; ++i)
        std::fprintf(aOut, "%s%u,", i % 24 == 0 ? "\n    " : "", unsigned(packed[i]));
    std::fprintf(aOut, "\n};\n\n");
    aNames.push_back(aName);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeQRCodeTables <output.cpp>\n");
        return 2;
    }
    const std::string temporary = std::string(argv[1]) + ".tmp";
    FILE* out = std::fopen(temporary.c_str(), "w");
    if (!out)
        return 1;
    std::fprintf(out, "// Generated by MakeQRCodeTables; do not edit.\n"
                      "#include \"report/components/ppBarCode2DQRCode.h\"\n\n"
                      "#include \"platform/graphics/Resources.h\"\n\nnamespace {\n\n");
    std::vector<std::string> names;
    for (int v = 1; v <= 10; ++v) {
        for (int e = 0; e < 4; ++e)
            Emit(out, "QRV" + std::to_string(v) + "_" + std::to_string(e), QRV(v, e), names);
        Emit(out, "QRVFR" + std::to_string(v), QRVFR(v), names);
    }
    for (int n : GeneratorSizes)
        Emit(out, "RSC" + std::to_string(n), RSC(n), names);
    std::fprintf(out, "} // namespace\n\nvoid RegisterQRCodeResources()\n{\n");
    for (const std::string& name : names)
        std::fprintf(out,
                     "    RegisterResource(QStringLiteral(\"%s\"), QByteArray::fromRawData(reinterpret_cast<const "
                     "char*>(%s), sizeof(%s)));\n",
                     name.c_str(), name.c_str(), name.c_str());
    std::fprintf(out, "}\n");
    if (std::fclose(out) != 0 || std::rename(temporary.c_str(), argv[1]) != 0)
        return 1;
    return 0;
}
