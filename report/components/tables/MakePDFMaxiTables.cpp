// Recovers the PDF417 and MaxiCode tables the encoders read at run time from
// the symbols of an independent encoder, zint, used as a black box: it is
// given data whose codewords our own encoding and Reed-Solomon fix, and its
// dumped modules are matched against them.
//
//   PDF417.tab    "P codeword pattern0 pattern3 pattern6": each codeword's
//                 17 modules in the three clusters, sliced from the rows of
//                 symbols of byte data; "T submode value character": the
//                 text sub-mode value of each character, read back from
//                 symbols of one character repeated.
//   MaxiCode.tab  "M" and 30 entries per row: the bit number 1..864 of each
//                 module (-1 always dark, 0 never dark), the one codeword bit
//                 whose value matches the module in every symbol; "S set
//                 value character": each byte's code set (0..4 for A..E) and
//                 value, read back from symbols of one byte repeated.
//
// The recovery checks itself: a module no bit explains, two codewords with
// one pattern, a pattern outside its cluster or data zint encodes otherwise
// than expected stop it with a message. It assumes only what the encoders'
// own rules fix: byte compaction of six-byte groups (924), the capital
// letters 1..26 and the pad 33 of MaxiCode's code set A.
//
// Usage: MakePDFMaxiTables <folder>   (zint on the PATH)

#include "report/components/ppBarCode2DPDFMaxi.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void Fail(const std::string& aWhy) { throw std::runtime_error(aWhy); }

using TRows = std::vector<std::string>;

// zint's dumped rows ("1" dark) for every line of aLines, one symbol each,
// all symbols' rows in order.
TRows Zint(const QStringList& aOptions, const QList<QByteArray>& aLines, const QTemporaryDir& aFolder)
{
    const QString input = aFolder.filePath(QStringLiteral("input.txt"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly) || file.write(aLines.join('\n') + '\n') < 0)
        Fail("cannot write zint's input");
    file.close();
    QProcess zint;
    zint.start(QStringLiteral("zint"), aOptions + QStringList{QStringLiteral("--binary"), QStringLiteral("--esc"),
                                                              QStringLiteral("--batch"), QStringLiteral("--dump"),
                                                              QStringLiteral("-i"), input});
    if (!zint.waitForFinished(60000) || zint.exitCode() != 0)
        Fail("zint failed: " + zint.readAllStandardError().toStdString());
    TRows rows;
    for (const QByteArray& line : zint.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        std::string bits;
        for (const QByteArray& hex : line.simplified().split(' '))
            for (int i = 7; i >= 0; --i)
                bits += char('0' + (hex.toInt(nullptr, 16) >> i & 1));
        rows.push_back(bits);
    }
    return rows;
}

// Bytes escaped for zint's input.
QByteArray Escaped(const QByteArray& aBytes)
{
    QByteArray out;
    for (char c : aBytes)
        out += "\\x" + QByteArray::number(uint8_t(c), 16).rightJustified(2, '0');
    return out;
}

uint32_t Bits(const std::string& aRow, size_t aStart, size_t aCount)
{
    if (aStart + aCount > aRow.size())
        Fail("a dumped row is too short");
    uint32_t value = 0;
    for (size_t i = 0; i < aCount; ++i)
        value = value << 1 | uint32_t(aRow[aStart + i] == '1');
    return value;
}

void WriteTable(const QString& aFile, const QByteArray& aText)
{
    QSaveFile file(aFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(aText) < 0 || !file.commit())
        Fail("cannot write " + aFile.toStdString());
}

// ------------------------------------------------------------------ PDF417

constexpr int Columns = 30, Rows = 30;

struct TPatterns {
    std::array<std::map<int, uint32_t>, 3> ByCodeword;

    void Learn(int aCluster, int aCodeword, uint32_t aPattern)
    {
        const auto [it, added] = ByCodeword[size_t(aCluster)].emplace(aCodeword, aPattern);
        if (!added && it->second != aPattern)
            Fail("codeword " + std::to_string(aCodeword) + " shows two patterns in cluster " +
                 std::to_string(aCluster));
    }
    bool Complete() const
    {
        return std::all_of(ByCodeword.begin(), ByCodeword.end(), [](const auto& m) { return m.size() == 929; });
    }
};

// The standard's check of a pattern: four bars and four spaces, starting
// dark, whose bar widths give the cluster number.
void CheckPattern(int aCluster, uint32_t aPattern)
{
    std::vector<int> runs;
    for (int i = 16; i >= 0;) {
        const uint32_t bit = aPattern >> i & 1;
        int run = 0;
        for (; i >= 0 && (aPattern >> i & 1) == bit; --i)
            ++run;
        runs.push_back(run);
    }
    if (runs.size() != 8 || !(aPattern >> 16 & 1) ||
        (runs[0] - runs[2] + runs[4] - runs[6] + 9) % 9 != 3 * aCluster)
        Fail("a pattern falls outside its cluster");
}

// Learns the patterns of one symbol's codewords from its rows.
void LearnSymbol(TPatterns& aPatterns, const TRows& aRows, size_t aFirst, const std::vector<int>& aCodewords,
                 int aLevel)
{
    for (int j = 0; j < Rows; ++j) {
        const std::string& row = aRows[aFirst + size_t(j)];
        const int cluster = j % 3;
        const int base = j / 3 * 30;
        const int x[3] = {(Rows - 1) / 3, (Rows - 1) % 3 + 3 * aLevel, Columns - 1};
        aPatterns.Learn(cluster, base + x[cluster], Bits(row, 17, 17));
        for (int k = 0; k < Columns; ++k)
            aPatterns.Learn(cluster, aCodewords[size_t(j * Columns + k)], Bits(row, 34 + 17 * size_t(k), 17));
        aPatterns.Learn(cluster, base + x[(cluster + 2) % 3], Bits(row, 34 + 17 * Columns, 17));
    }
}

TPatterns RecoverPatterns(const QTemporaryDir& aFolder)
{
    TPatterns patterns;
    std::mt19937 random(417);
    // Random bytes of the upper half go to byte compaction in whole groups;
    // pads, descriptors, indicators and the correction codewords of every
    // level fill in the rest.
    for (int round = 0; round < 40 && !patterns.Complete(); ++round) {
        for (int level = 0; level <= 8; ++level) {
            const int room = (Columns * Rows - (2 << level) - 2) / 5;
            QList<QByteArray> lines;
            std::vector<std::vector<int>> symbols;
            for (int s = 0; s < 4; ++s) {
                QByteArray bytes;
                const int groups = 1 + int(random() % uint32_t(room));
                for (int i = 0; i < 6 * groups; ++i)
                    bytes += char(0x80 | (random() & 0x7F));
                lines.push_back(Escaped(bytes));
                symbols.push_back(ppPDF417SymbolCodewords(ppPDF417DataCodewords(bytes), {Columns, Rows, level}));
            }
            const TRows rows = Zint({QStringLiteral("-b"), QStringLiteral("PDF417"),
                                     QStringLiteral("--cols=%1").arg(Columns), QStringLiteral("--rows=%1").arg(Rows),
                                     QStringLiteral("--secure=%1").arg(level)},
                                    lines, aFolder);
            if (rows.size() != symbols.size() * Rows)
                Fail("zint chose another shape");
            for (size_t s = 0; s < symbols.size(); ++s)
                LearnSymbol(patterns, rows, s * Rows, symbols[s], level);
        }
    }
    if (!patterns.Complete())
        Fail("the PDF417 patterns are not all covered");
    for (int k = 0; k < 3; ++k) {
        std::set<uint32_t> distinct;
        for (const auto& [codeword, pattern] : patterns.ByCodeword[size_t(k)]) {
            CheckPattern(k, pattern);
            distinct.insert(pattern);
        }
        if (distinct.size() != 929)
            Fail("two codewords share a pattern");
    }
    return patterns;
}

// The sub-mode and value a character's run of aRepeat takes, when aHalves
// are exactly a latch from alpha, the run and a pad; {-1, -1} otherwise.
std::pair<int, int> ParseTextRun(const std::vector<int>& aHalves, size_t aRepeat)
{
    // The latches that lead from alpha to each sub-mode.
    const std::vector<std::vector<int>> prefixes = {{}, {27}, {28}, {28, 25}};
    for (size_t m = 0; m < prefixes.size(); ++m) {
        const std::vector<int>& prefix = prefixes[m];
        const size_t used = prefix.size() + aRepeat;
        if (aHalves.size() != used + used % 2 || !std::equal(prefix.begin(), prefix.end(), aHalves.begin()))
            continue;
        const int v = aHalves[prefix.size()];
        const bool run = std::all_of(aHalves.begin() + ptrdiff_t(prefix.size()), aHalves.begin() + ptrdiff_t(used),
                                     [v](int h) { return h == v; });
        if (run && (used % 2 == 0 || aHalves.back() == 29))
            return {int(m), v};
    }
    return {-1, -1};
}

// The text sub-mode and value of each character, from zint's symbols of the
// character seven times over (once for digits, which zint would otherwise
// put in numeric compaction).
std::map<int, std::pair<int, int>> RecoverTextValues(const TPatterns& aPatterns, const QTemporaryDir& aFolder)
{
    constexpr int textColumns = 5, textRows = 6;
    std::vector<int> characters = {9, 10, 13};
    for (int c = 32; c < 127; ++c)
        characters.push_back(c);
    auto repeat = [](int c) { return size_t(c >= '0' && c <= '9' ? 1 : 7); };
    QList<QByteArray> lines;
    for (int c : characters)
        lines.push_back(Escaped(QByteArray(qsizetype(repeat(c)), char(c))));
    const TRows rows = Zint({QStringLiteral("-b"), QStringLiteral("PDF417"),
                             QStringLiteral("--cols=%1").arg(textColumns), QStringLiteral("--rows=%1").arg(textRows),
                             QStringLiteral("--secure=2")},
                            lines, aFolder);
    if (rows.size() != characters.size() * textRows)
        Fail("zint chose another shape for text");
    std::array<std::map<uint32_t, int>, 3> inverse;
    for (int k = 0; k < 3; ++k)
        for (const auto& [codeword, pattern] : aPatterns.ByCodeword[size_t(k)])
            inverse[size_t(k)][pattern] = codeword;
    std::map<int, std::pair<int, int>> values;
    for (size_t s = 0; s < characters.size(); ++s) {
        std::vector<int> codewords;
        for (int j = 0; j < textRows; ++j)
            for (int k = 0; k < textColumns; ++k)
                codewords.push_back(
                    inverse[size_t(j % 3)].at(Bits(rows[s * textRows + size_t(j)], 34 + 17 * size_t(k), 17)));
        std::vector<int> halves;
        for (int i = 1; i < codewords[0] && codewords[size_t(i)] < 900; ++i) {
            halves.push_back(codewords[size_t(i)] / 30);
            halves.push_back(codewords[size_t(i)] % 30);
        }
        const std::pair<int, int> value = ParseTextRun(halves, repeat(characters[s]));
        if (value.first < 0) {
            std::string shown;
            for (int h : halves)
                shown += ' ' + std::to_string(h);
            Fail("zint's text for character " + std::to_string(characters[s]) + " is not understood:" + shown);
        }
        values[characters[s]] = value;
    }
    return values;
}

void WritePDF417(const QString& aFile, const TPatterns& aPatterns, const std::map<int, std::pair<int, int>>& aText)
{
    QByteArray out = "# Generated by MakePDFMaxiTables from zint's symbols; do not edit.\n"
                     "# P codeword, its patterns in clusters 0, 3 and 6\n";
    for (int codeword = 0; codeword < 929; ++codeword) {
        out += "P " + QByteArray::number(codeword);
        for (int k = 0; k < 3; ++k)
            out += " 0x" + QByteArray::number(aPatterns.ByCodeword[size_t(k)].at(codeword), 16);
        out += '\n';
    }
    out += "# T sub-mode (alpha, lower, mixed, punctuation), value, character\n";
    for (const auto& [character, value] : aText)
        out += "T " + QByteArray::number(value.first) + ' ' + QByteArray::number(value.second) + ' ' +
               QByteArray::number(character) + '\n';
    WriteTable(aFile, out);
}

// ------------------------------------------------------------------ MaxiCode

struct TMaxiSymbol {
    std::array<uint8_t, 144> Codewords;
    TRows Rows;
};

// Random capitals and spaces (as many spaces as capitals, so that the value
// 32 varies everywhere), and their code set A values.
std::pair<QByteArray, std::vector<uint8_t>> LetterMessage(std::mt19937& aRandom, int aMaximum)
{
    QByteArray data;
    std::vector<uint8_t> values;
    const int length = aMaximum / 2 + int(aRandom() % uint32_t(aMaximum / 2 + 1));
    for (int i = 0; i < length; ++i) {
        const char c = aRandom() % 2 ? ' ' : char('A' + aRandom() % 26);
        data += c;
        values.push_back(c == ' ' ? 32 : uint8_t(c - 'A' + 1));
    }
    return {data, values};
}

QStringList MaxiOptions(int aMode)
{
    return {QStringLiteral("-b"), QStringLiteral("MAXICODE"), QStringLiteral("--mode=%1").arg(aMode)};
}

std::vector<TMaxiSymbol> MaxiSymbols(const QTemporaryDir& aFolder)
{
    std::mt19937 random(16023);
    std::vector<TMaxiSymbol> symbols;
    for (int mode : {4, 5, 6}) {
        QList<QByteArray> lines;
        std::vector<std::vector<uint8_t>> messages;
        for (int s = 0; s < 24; ++s) {
            auto [data, values] = LetterMessage(random, mode == 5 ? 68 : 84);
            lines.push_back(data);
            messages.push_back(values);
        }
        const TRows rows = Zint(MaxiOptions(mode), lines, aFolder);
        if (rows.size() != 33 * messages.size())
            Fail("zint's MaxiCode symbols are not 33 rows");
        for (size_t s = 0; s < messages.size(); ++s)
            symbols.push_back({ppMaxiCodeArrange(mode, ppMaxiCodePrimary({mode, {}, 0, 0}), messages[s]),
                               TRows(rows.begin() + ptrdiff_t(33 * s), rows.begin() + ptrdiff_t(33 * s + 33))});
    }
    // Carrier messages of every postal code length, country and class.
    for (int s = 0; s < 24; ++s) {
        const int length = 1 + s % 9;
        QString postal;
        for (int i = 0; i < length; ++i)
            postal += QChar(u'0' + char16_t(random() % 10));
        const TppMaxiCodeInput input{2, postal, int(random() % 1000), int(random() % 1000)};
        const QString primary =
            postal + QStringLiteral("%1%2").arg(input.CountryCode, 3, 10, QChar(u'0')).arg(input.ServiceClass, 3, 10, QChar(u'0'));
        auto [data, values] = LetterMessage(random, 84);
        const TRows rows = Zint(MaxiOptions(2) << QStringLiteral("--primary=%1").arg(primary), {data}, aFolder);
        if (rows.size() != 33)
            Fail("zint's MaxiCode symbol is not 33 rows");
        symbols.push_back({ppMaxiCodeArrange(2, ppMaxiCodePrimary(input), values), rows});
    }
    return symbols;
}

bool CodewordBit(const std::array<uint8_t, 144>& aCodewords, int aBit)
{
    return aCodewords[size_t((aBit - 1) / 6)] >> (5 - (aBit - 1) % 6) & 1;
}

std::array<std::array<int, 30>, 33> RecoverModuleMap(const std::vector<TMaxiSymbol>& aSymbols)
{
    std::map<std::vector<bool>, std::vector<int>> bitsBySeries;
    for (int bit = 1; bit <= 864; ++bit) {
        std::vector<bool> series;
        for (const TMaxiSymbol& symbol : aSymbols)
            series.push_back(CodewordBit(symbol.Codewords, bit));
        bitsBySeries[series].push_back(bit);
    }
    std::array<std::array<int, 30>, 33> map{};
    std::set<int> used;
    for (size_t i = 0; i < 33; ++i)
        for (size_t j = 0; j < 30; ++j) {
            std::vector<bool> series;
            for (const TMaxiSymbol& symbol : aSymbols)
                series.push_back(symbol.Rows[i].size() > j && symbol.Rows[i][j] == '1');
            // A module never dark has no bit that tells (the mode
            // codeword's value 8 is never set either).
            if (std::none_of(series.begin(), series.end(), [](bool b) { return b; }))
                continue;
            if (std::all_of(series.begin(), series.end(), [](bool b) { return b; })) {
                map[i][j] = -1;
                continue;
            }
            const auto found = bitsBySeries.find(series);
            if (found == bitsBySeries.end()) {
                Fail("no codeword bit explains module " + std::to_string(i) + "," + std::to_string(j));
            }
            if (found->second.size() != 1 || !used.insert(found->second[0]).second) {
                std::string bits;
                for (int bit : found->second)
                    bits += ' ' + std::to_string(bit);
                Fail("module " + std::to_string(i) + "," + std::to_string(j) + " is not told apart: bits" + bits);
            }
            map[i][j] = found->second[0];
        }
    return map;
}

// Each byte's code set and value, from zint's symbols of the byte four times
// over read back through the module map.
std::map<int, std::pair<int, int>> RecoverCodeSets(const std::array<std::array<int, 30>, 33>& aMap,
                                                   const QTemporaryDir& aFolder)
{
    QList<QByteArray> lines;
    for (int b = 0; b < 256; ++b)
        lines.push_back(Escaped(QByteArray(4, char(b))));
    const TRows rows = Zint(MaxiOptions(4), lines, aFolder);
    if (rows.size() != 33 * 256)
        Fail("zint's code set symbols are not 33 rows each");
    // What leads from set A into each set for a run: nothing, the latch to
    // B, two shifts to C, D or E.
    const std::vector<std::vector<int>> prefixes = {{}, {63}, {60, 60}, {61, 61}, {62, 62}};
    std::map<int, std::pair<int, int>> sets;
    for (int b = 0; b < 256; ++b) {
        std::array<uint8_t, 144> codewords{};
        for (size_t i = 0; i < 33; ++i)
            for (size_t j = 0; j < 30; ++j) {
                const int bit = aMap[i][j];
                if (bit > 0 && rows[33 * size_t(b) + i][j] == '1')
                    codewords[size_t((bit - 1) / 6)] |= uint8_t(1 << (5 - (bit - 1) % 6));
            }
        std::vector<int> message(codewords.begin() + 1, codewords.begin() + 10);
        message.insert(message.end(), codewords.begin() + 20, codewords.begin() + 104);
        bool found = false;
        for (size_t s = 0; s < prefixes.size() && !found; ++s) {
            const std::vector<int>& prefix = prefixes[s];
            if (!std::equal(prefix.begin(), prefix.end(), message.begin()))
                continue;
            const int v = message[prefix.size()];
            found = std::all_of(message.begin() + ptrdiff_t(prefix.size()), message.begin() + ptrdiff_t(prefix.size() + 4),
                                [v](int m) { return m == v; });
            if (found)
                sets[b] = {int(s), v};
        }
        if (!found)
            Fail("zint's MaxiCode for byte " + std::to_string(b) + " is not understood");
    }
    return sets;
}

void WriteMaxiCode(const QString& aFile, const std::array<std::array<int, 30>, 33>& aMap,
                   const std::map<int, std::pair<int, int>>& aSets)
{
    QByteArray out = "# Generated by MakePDFMaxiTables from zint's symbols; do not edit.\n"
                     "# M bit number of each module of a row (-1 fixed dark, 0 none)\n";
    for (const auto& row : aMap) {
        out += 'M';
        for (int entry : row)
            out += ' ' + QByteArray::number(entry);
        out += '\n';
    }
    out += "# S code set (A to E), value, character\n";
    for (const auto& [character, value] : aSets)
        out += "S " + QByteArray::number(value.first) + ' ' + QByteArray::number(value.second) + ' ' +
               QByteArray::number(character) + '\n';
    WriteTable(aFile, out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakePDFMaxiTables <folder>\n");
        return 2;
    }
    try {
        const QTemporaryDir folder;
        const QDir target(QString::fromLocal8Bit(argv[1]));
        const TPatterns patterns = RecoverPatterns(folder);
        WritePDF417(target.filePath(QStringLiteral("PDF417.tab")), patterns, RecoverTextValues(patterns, folder));
        const auto map = RecoverModuleMap(MaxiSymbols(folder));
        WriteMaxiCode(target.filePath(QStringLiteral("MaxiCode.tab")), map, RecoverCodeSets(map, folder));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "MakePDFMaxiTables: %s\n", e.what());
        return 1;
    }
    return 0;
}
