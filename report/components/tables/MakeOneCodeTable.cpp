// Recovers the Intelligent Mail bar-to-character table from the symbols of an
// independent encoder, zint, used as a black box: random codes are given to
// it, our own encoder fixes the ten characters of each, and every bar's
// ascender and descender is matched against the one character bit whose
// value it shows in every symbol.
//
//   OneCodeBars.inc   per bar from the left, "{descender character,
//                     descender bit, ascender character, ascender bit},"
//                     (characters 0 = A ... 9 = J)
//
// The recovery checks itself: a bar no bit or more than one bit explains, or
// a symbol of another size, stops it with a message. Random codes are taken
// because the published examples share one tracking code, whose characters
// cannot tell some bits apart.
//
// Usage: MakeOneCodeTable <file>   (zint on the PATH)

#include "report/components/ppOneCode.h"

#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& aWhy) { throw std::runtime_error(aWhy); }

constexpr int BarCount = 65;
constexpr int CodeCount = 400;

// A tracking code (second digit 0 to 4) and a routing code of 0, 5, 9 or 11
// digits, as zint reads them: joined by "-".
QString RandomCode(std::mt19937& aRandom)
{
    auto digits = [&aRandom](int aCount, int aHighest) {
        QString text;
        for (int i = 0; i < aCount; ++i)
            text += QChar(u'0' + std::uniform_int_distribution<int>(0, aHighest)(aRandom));
        return text;
    };
    const QString tracking = digits(1, 9) + digits(1, 4) + digits(18, 9);
    static const int routingSizes[] = {0, 5, 9, 11};
    const int routing = routingSizes[std::uniform_int_distribution<int>(0, 3)(aRandom)];
    return routing == 0 ? tracking : tracking + u'-' + digits(routing, 9);
}

// zint's three dumped rows per code: ascenders, trackers, descenders, "1"
// where the bar has that part.
std::vector<std::string> ZintRows(const QStringList& aCodes)
{
    QTemporaryDir folder;
    QFile input(folder.filePath(QStringLiteral("codes.txt")));
    if (!folder.isValid() || !input.open(QIODevice::WriteOnly) || input.write(aCodes.join(u'\n').toLatin1() + '\n') < 0)
        Fail("cannot write zint's input");
    input.close();
    QProcess zint;
    zint.start(QStringLiteral("zint"), {QStringLiteral("-b"), QStringLiteral("85"), QStringLiteral("--batch"),
                                        QStringLiteral("--dump"), QStringLiteral("-i"), input.fileName()});
    if (!zint.waitForFinished(120000) || zint.exitCode() != 0)
        Fail("zint failed: " + zint.readAllStandardError().toStdString());
    std::vector<std::string> rows;
    for (const QByteArray& line : zint.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        std::string bits;
        for (char digit : line)
            if (digit != ' ')
                for (int bit = 3; bit >= 0; --bit)
                    bits += (QByteArray(1, digit).toInt(nullptr, 16) >> bit) & 1 ? '1' : '0';
        if (bits.size() < 2 * BarCount - 1)
            Fail("a dumped row is too short");
        rows.push_back(bits);
    }
    if (rows.size() != size_t(3 * aCodes.size()))
        Fail("zint drew another number of symbols than it was given");
    return rows;
}

// The one (character, bit) whose value equals the bar part in every symbol.
std::pair<int, int> ExplainingBit(const std::vector<std::vector<int32_t>>& aCharacters,
                                  const std::vector<std::string>& aRows, int aRow, int aBar)
{
    std::vector<std::pair<int, int>> found;
    for (int character = 0; character < 10; ++character)
        for (int bit = 0; bit < 13; ++bit) {
            bool explains = true;
            for (size_t code = 0; code < aCharacters.size() && explains; ++code) {
                const bool set = aCharacters[code][size_t(character)] & (1 << bit);
                explains = set == (aRows[3 * code + size_t(aRow)][size_t(2 * aBar)] == '1');
            }
            if (explains)
                found.emplace_back(character, bit);
        }
    if (found.size() != 1)
        Fail("bar " + std::to_string(aBar + 1) + (aRow == 0 ? " (ascender)" : " (descender)") + " is explained by " +
             std::to_string(found.size()) + " bits");
    return found.front();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeOneCodeTable <file>\n");
        return 2;
    }
    try {
        std::mt19937 random(20261215);
        QStringList codes;
        std::vector<std::vector<int32_t>> characters;
        for (int i = 0; i < CodeCount; ++i) {
            codes << RandomCode(random);
            characters.push_back(TppOneCode::Characters(codes.back()));
            if (characters.back().size() != 10)
                Fail("our encoder refuses " + codes.back().toStdString());
        }
        const std::vector<std::string> rows = ZintRows(codes);
        QByteArray text = "// Recovered from zint's symbols by MakeOneCodeTable; do not edit.\n";
        for (int bar = 0; bar < BarCount; ++bar) {
            const auto [descChar, descBit] = ExplainingBit(characters, rows, 2, bar);
            const auto [ascChar, ascBit] = ExplainingBit(characters, rows, 0, bar);
            text += QStringLiteral("{%1, %2, %3, %4},\n").arg(descChar).arg(descBit).arg(ascChar).arg(ascBit).toLatin1();
        }
        QSaveFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0 || !file.commit())
            Fail(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "MakeOneCodeTable: %s\n", e.what());
        return 1;
    }
    return 0;
}
