/*
 * Tests two barcode encoders, PDF417 and MaxiCode, from their arithmetic up to their published
 * properties. The free functions come first: correction codewords are checked by evaluating
 * polynomials in helpers written here, data codewords and shapes against worked values. Whole
 * symbols are then painted to images and judged from outside, by what ZXingReader reads and by the
 * modules zint draws; those tests skip themselves when the program they need is absent. The last
 * group drives encoder objects setting by setting and expects a refused value to raise
 * E2DBarcodeError and leave the former state. Tests build their encoders afresh, and random data
 * comes from fixed seeds, so a failure can be repeated.
 */
#include "report/components/ppBarCode2DPDFMaxi.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/core/TypInfo.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/Streams.h"

#include "SymbolImages.h"
#include "tests/support/PublishedTable.h"
#include "tests/support/TestOutput.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

extern const char* const MakePDFMaxiTablesPath;  // where the build put the table generator

namespace {

// ------------------------------------------------------------ Arithmetic

// Horner's rule at x of a codeword polynomial, highest degree first.
int64_t Mod929At(const std::vector<int32_t>& aCodewords, int64_t aX)
{
    // The remainder is taken at each step, so with aX below 929 the product stays under 929
    // squared, however long the codeword is.
    int64_t value = 0;
    for (int32_t c : aCodewords)
        value = (value * aX + c) % 929;
    return value;
}

// GF(64) over x^6 + x + 1, written out here apart from the encoder.
int GF64Multiply(int a, int b)
{
    // Shift and add without carries: a doubles each round and is added by XOR for each set bit of
    // b. Once doubling sets bit 6, XOR with 67 (binary 1000011, the field polynomial) brings it
    // back under 64. For 32 times 2, a becomes 64, then 64 ^ 67 = 3, and the product is 3.
    int product = 0;
    for (; b; b >>= 1, a = (a << 1) & 64 ? ((a << 1) ^ 67) : a << 1)
        if (b & 1)
            product ^= a;
    return product;
}

// Horner's rule as in Mod929At, but in GF(64), where addition is XOR. The highest degree comes
// first here too, so correction codewords have to be appended after the data.
int GF64At(const std::vector<uint8_t>& aCodewords, int aX)
{
    int value = 0;
    for (uint8_t c : aCodewords)
        value = GF64Multiply(value, aX) ^ c;
    return value;
}

// Data followed by its correction codewords is a multiple of the generator polynomial, whose roots
// are 3, 3^2 and so on up to 3^e modulo 929. Evaluating the joined codeword at each of these roots
// must therefore give 0, which checks the encoder without repeating its division.
TEST(PDF417Arithmetic, CorrectionCodewordsLeaveEverySyndromeZero)
{
    std::mt19937 random(929);
    for (int level = 0; level <= 8; ++level) {
        // Level 0 has 2 correction codewords, and each level doubles them up to 512 at level 8.
        const int32_t e = 2 << level;
        // Between 1 and 400 data codewords, so that even with the 512 of level 8 the polynomial
        // has at most 912 terms.
        std::vector<int32_t> data(size_t(1 + random() % 400));
        for (int32_t& c : data)
            c = int32_t(random() % 929);
        std::vector<int32_t> codeword = data;
        const std::vector<int32_t> check = ppPDF417ErrorCorrection(data, e);
        ASSERT_EQ(int32_t(check.size()), e);
        codeword.insert(codeword.end(), check.begin(), check.end());
        // The root is multiplied by 3 before its first use, so the syndromes start at 3^1 and not
        // at 3^0.
        int64_t root = 1;
        for (int32_t i = 1; i <= e; ++i) {
            root = root * 3 % 929;
            EXPECT_EQ(Mod929At(codeword, root), 0) << "level " << level << " syndrome " << i;
        }
        // Adding 1 to the leading coefficient adds a power of 3 to the value at 3. As 929 is
        // prime, that power is not 0 modulo 929, so the syndrome must change. This shows that the
        // zeros above are not produced by a check that passes on anything.
        codeword[0] = (codeword[0] + 1) % 929;
        EXPECT_NE(Mod929At(codeword, 3), 0) << "a changed codeword must show";
    }
}

// The same proof over GF(64), where the generator's roots are the powers of 2 from 2^1 to 2^e.
TEST(MaxiCodeArithmetic, CorrectionCodewordsLeaveEverySyndromeZero)
{
    std::mt19937 random(64);
    for (int e : {10, 20, 28}) {
        // Each number of correction codewords belongs to one block length: 10 data with 10, 42
        // with 20, 34 with 28. The last two both make 62 codewords, half of the 124 that follow a
        // symbol's first 20.
        std::vector<uint8_t> codeword(size_t(e == 10 ? 10 : e == 20 ? 42 : 34));
        for (uint8_t& c : codeword)
            c = uint8_t(random() % 64);
        const std::vector<uint8_t> check = ppMaxiCodeErrorCorrection(codeword, e);
        ASSERT_EQ(int(check.size()), e);
        codeword.insert(codeword.end(), check.begin(), check.end());
        int root = 1;
        for (int i = 1; i <= e; ++i) {
            root = GF64Multiply(root, 2);
            EXPECT_EQ(GF64At(codeword, root), 0) << e << " syndrome " << i;
        }
    }
}

// ------------------------------------------------------------ PDF417 codewords

std::vector<int32_t> DataCodewordsOf(const char* aData)
{
    // The result holds at least the descriptor's place, even for empty data; without it the erase
    // below would have no element to remove. QByteArray(aData) ends at the first zero byte, so
    // test data cannot contain one.
    std::vector<int32_t> codewords = ppPDF417DataCodewords(QByteArray(aData));
    codewords.erase(codewords.begin()); // the descriptor's place
    return codewords;
}

// In text compaction a codeword holds two values below 30, as high * 30 + low, and 29 fills an odd
// last half. "ABab" gives A = 0 and B = 1, so 1; then 27 latches to lower case before a = 0, so
// 810; then b = 1 with the pad, so 59.
TEST(PDF417Codewords, CompactionModesFollowTheirRunTests)
{
    struct TCase {
        const char* Data;
        std::vector<int32_t> Expected;
    };
    // Codes from 900 up switch modes: 902 starts numeric, 924 and 901 byte, 913 a single byte.
    // Numeric compaction puts a 1 before the digits: fourteen digits 23456789012345 become
    // 123456789012345, which is 188, 150, 788, 813, 645 in base 900. Six bytes, read as one base
    // 256 number, become five base 900 codewords.
    const TCase cases[] = {
        {"", {}},
        // Alpha, a latch to lower, a shift to punctuation, a pad half.
        {"ABab", {0 * 30 + 1, 27 * 30 + 0, 1 * 30 + 29}},
        {"A;B", {0 * 30 + 29, 0 * 30 + 1}},
        // Fourteen digits stay text: mixed latch, then digit pairs.
        {"12345678901234", {28 * 30 + 1, 2 * 30 + 3, 4 * 30 + 5, 6 * 30 + 7, 8 * 30 + 9, 0 * 30 + 1, 2 * 30 + 3, 4 * 30 + 29}},
        // Fifteen: the first digit in text, then numeric compaction of "1"
        // and the other fourteen, in base 900.
        {"123456789012345", {28 * 30 + 1, 902, 188, 150, 788, 813, 645}},
        // Six bytes outside text make one group (924), seven a group and a
        // single byte (901).
        {"\xA0\xA1\xA2\xA3\xA4\xA5", {924, 269, 171, 641, 669, 225}},
        {"\xA0\xA1\xA2\xA3\xA4\xA5\xA6", {901, 269, 171, 641, 669, 225, 0xA6}},
        // A global label identifier of 900 and a raw codeword.
        {"A\\G000900", {0 * 30 + 29, 926, 0, 0}},
        {"\\C123", {123}},
        // An escaped byte without a text value is shifted in as a byte.
        {"A\\200B", {0 * 30 + 29, 913, 200, 1 * 30 + 29}},
        {"a\\\\", {27 * 30 + 0, 29 * 30 + 5}},
        // "\X" before anything but two hexadecimal digits is character 0,
        // shifted in as a byte, in place of all four characters.
        {"\\Xzz", {913, 0}},
        {"A\\XG1B", {0 * 30 + 29, 913, 0, 1 * 30 + 29}},
        {"\\X+1", {913, 0}},
        {"\\X a", {913, 0}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DataCodewordsOf(c.Data), c.Expected) << c.Data;
    // Empty data makes a symbol of the descriptor, pads and correction.
    const std::vector<int32_t> empty = ppPDF417DataCodewords({});
    // Zero columns, zero rows and level -1 leave all three to the function. The count is 1, the
    // descriptor alone.
    const TppPDF417Shape shape = ppPDF417ChooseShape(int32_t(empty.size()), 0, 0, -1);
    const std::vector<int32_t> symbol = ppPDF417SymbolCodewords(empty, shape);
    // The descriptor counts itself, the data and the pads, but not the correction codewords, so it
    // is the cell count less 2 << Level.
    const int32_t length = shape.Columns * shape.Rows - (2 << shape.Level);
    EXPECT_EQ(symbol[0], length);
    // The range starts after the descriptor and stops before the correction codewords, whose
    // values are not pads.
    EXPECT_TRUE(std::all_of(symbol.begin() + 1, symbol.begin() + length, [](int32_t c) { return c == 900; }));
    EXPECT_EQ(int32_t(symbol.size()), shape.Columns * shape.Rows);
    // Longer than 39 characters, digits are never compacted as numbers.
    const std::vector<int32_t> long40 = DataCodewordsOf("1234567890123456789012345678901234567890");
    // 902 is the latch to numeric compaction. The numeric-39 symbol further down covers the other
    // side of this limit.
    EXPECT_EQ(std::count(long40.begin(), long40.end(), 902), 0);
}

// The actions call different functions, so each case wraps its call in a lambda. They cover the
// byte conversion, the data codewords, the shape and the finished symbol.
TEST(PDF417Codewords, RefusalsNameTheirReason)
{
    struct TCase {
        std::function<void()> Action;
        const char* Message;
    };
    // The size cases sit near or past a limit. Ninety codewords in 3 rows would fill all 90 cells
    // of 30 columns and leave none for correction. One column by 3 rows has 3 cells, while level 2
    // alone takes 8. At level 0 the same shape leaves 1 cell for ten codewords. Level 40 is no
    // level at all and must be refused before it is used as a shift count. The highest codeword is
    // 928, so 999 is invalid.
    const TCase cases[] = {
        {[] { ppPDF417DataCodewords("\\G811800"); }, "GLI value out of range"},
        {[] { ppPDF417DataCodewords(QByteArray(2000, '\xF0')); }, "Code too large for barcode"},
        {[] { ppPDF417ChooseShape(90, 0, 3, -1); }, "Code too large for barcode"},
        {[] { ppPDF417ChooseShape(20, 1, 3, 2); }, "Code too large for barcode"},
        {[] { ppPDF417SymbolCodewords(std::vector<int32_t>(10, 1), {1, 3, 0}); }, "Code too large for barcode"},
        {[] { ppPDF417SymbolCodewords({0}, {1, 3, 40}); }, "Code too large for barcode"},
        {[] { ppPDF417SymbolCodewords(ppPDF417DataCodewords("\\C999"), {2, 5, 0}); }, "Invalid Codeword"},
        {[] { ppBarCode2DAnsiBytes(QStringLiteral("\u01C4")); },
         "O caractere \u01C4 (U+01C4) não pode ser representado no código de barras."},
        // The character the page lacks, whole, not a selector before it.
        {[] { ppBarCode2DAnsiBytes(QStringLiteral("\u00AE\uFE0F \U0001F44D")); },
         "O caractere \U0001F44D (U+1F44D) não pode ser representado no código de barras."},
        {[] { ppBarCode2DAnsiBytes(QStringLiteral("ok \u2714\uFE0F")); },
         "O caractere \u2714\uFE0F (U+2714) não pode ser representado no código de barras."},
        // A keycap by its mark; the sign and the accented letter before it
        // are kept as the page keeps them.
        {[] { ppBarCode2DAnsiBytes(QStringLiteral("Cafe\u0301 \u00AE\uFE0F 1\uFE0F\u20E3")); },
         "O caractere 1\uFE0F\u20E3 (U+20E3) não pode ser representado no código de barras."},
    };
    for (const TCase& c : cases) {
        try {
            c.Action();
            // Reached only when the action returns without raising. ADD_FAILURE records the
            // failure and goes on, so the remaining cases still run; an exception of another type
            // leaves the loop and fails the whole test.
            ADD_FAILURE() << "no error for " << c.Message;
        } catch (const E2DBarcodeError& e) {
            // The expected texts are UTF-8 with accented letters, so they are decoded as such; a
            // Latin-1 conversion would spoil them.
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
        }
    }
}

// A symbol holds the text as the page keeps it: a letter typed with its
// accent apart composed, a sign's selector left out.
TEST(PDF417Codewords, TheBytesAreTheTextAsThePageKeepsIt)
{
    // The euro sign becomes 0x80, its place in the Windows code page; Latin-1 has no euro sign.
    // The e and its combining accent arrive as the single byte 0xE9, and the selector after the
    // registered sign leaves no byte.
    EXPECT_EQ(ppBarCode2DAnsiBytes(QStringLiteral("Cafe\u0301 \u00AE\uFE0F \u20AC")), QByteArray("Caf\xE9 \xAE \x80"));
}

// A shape fits when columns times rows, less the correction codewords, holds the count given,
// which includes the descriptor.
TEST(PDF417Codewords, ShapeGrowsRowsAndColumnsTogetherAndKeepsItsLimits)
{
    struct TCase {
        int32_t Count, Columns, Rows, Level;
        TppPDF417Shape Expected;
    };
    // Level 2 takes 8 cells and level 3 takes 16. Two codewords fail in 2 x 4, where 8 - 8 leaves
    // none, and fit exactly in 2 x 5. Forty-one fit 7 x 9, as 63 - 16 = 47. With one side fixed an
    // exact fit is passed over: 3 x 6 at level 2 leaves just 10 for ten codewords, so 4 columns
    // are taken, and 3 x 4 at level 0 also leaves 10, so 5 rows are.
    const TCase cases[] = {
        {2, 0, 0, -1, {2, 5, 2}},     // 1 x 3 grows: (2,4), then (2,5) holds
        {41, 0, 0, -1, {7, 9, 3}},    // 41 codewords take level 3
        {10, 0, 6, -1, {4, 6, 2}},    // rows fixed: the fewest columns with room to spare
        {10, 3, 0, 0, {3, 5, 0}},     // columns fixed
        {10, 5, 5, 1, {5, 5, 1}},     // both fixed
        {2, 0, 0, 100, {2, 5, 2}},    // a level beyond 8 is automatic
    };
    for (const TCase& c : cases) {
        const TppPDF417Shape shape = ppPDF417ChooseShape(c.Count, c.Columns, c.Rows, c.Level);
        EXPECT_EQ(shape.Columns, c.Expected.Columns) << c.Count;
        EXPECT_EQ(shape.Rows, c.Expected.Rows) << c.Count;
        EXPECT_EQ(shape.Level, c.Expected.Level) << c.Count;
        // Checks the rule itself beside the table, so an expected shape that was entered too small
        // would fail here.
        EXPECT_GE(shape.Columns * shape.Rows - (2 << shape.Level), c.Count);
    }
}

// ------------------------------------------------------------ Outside readers

constexpr double ScreenFactor = 96 * 0.03937 / 1000;

// Paints an encoder on a white bitmap of its size; returns the file.
QString SaveSymbol(TppBarCode2DEncode& aEncoder, const QString& aName)
{
    // Encoder lengths are thousandths of a millimetre. ScreenFactor turns them into pixels at 96
    // to the inch, with 0.03937 inch to the millimetre, so 795 becomes about 3.005 pixels. The
    // cast drops the fraction, and the two extra pixels keep the last column and row on the
    // bitmap.
    return SaveCanvasImage(int(aEncoder.GetWidth() * ScreenFactor) + 2, int(aEncoder.GetHeight() * ScreenFactor) + 2,
                           aName, [&](TCanvas& canvas) { aEncoder.PaintToCanvas(canvas, 0, 0); });
}

// ZXingReader's answer for each file ("FORMAT \"text\""), from one run over
// all of them; nothing when it is not installed.
std::optional<std::map<QString, QString>> ReadAll(const QStringList& aFiles)
{
    // The first file goes in as the decoder's own file argument and the rest follow the option.
    // value(0) gives an empty string for an empty list, where an index would read out of range.
    const auto lines = RunDecoder(QStringLiteral("ZXingReader"), QStringList{QStringLiteral("-1")} + aFiles.mid(1),
                                  aFiles.value(0));
    if (!lines)
        return std::nullopt;
    // A file without a line in the output gets no entry, so callers must look it up with find()
    // and treat end() as not read. If a file has several lines, the last one stays.
    std::map<QString, QString> answers;
    // The space after the path belongs to the match: without it a path that begins another path
    // would also take the other's line.
    for (const QString& line : *lines)
        for (const QString& file : aFiles)
            if (line.startsWith(file + u' '))
                answers[file] = line.mid(file.size() + 1);
    return answers;
}

// Bytes as ZXingReader shows them: control characters by their names,
// the rest outside printable ASCII by number, in brackets.
QString Shown(const QByteArray& aBytes)
{
    // The index is the control code itself, so the order and the 32 entries must stay as they are.
    static const char* const controls[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                             "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                             "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                             "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    QString out;
    for (char c : aBytes) {
        // char may be signed, and 0xE9 would then be negative, pass the test for b < 32 and index
        // the table below its start. As uint8_t it is 233 and is shown as <U+E9>. Byte 127 also
        // takes the numbered form.
        const auto b = uint8_t(c);
        if (b >= 32 && b < 127)
            out += QChar(b);
        else if (b < 32)
            out += u'<' + QLatin1String(controls[b]) + u'>';
        else
            out += QStringLiteral("<U+%1>").arg(QString::number(b, 16).toUpper());
    }
    return out;
}

// A PDF417 encoder whose modules are three pixels wide on the screen.
std::unique_ptr<TppStPDF417Barcode> PDF417(const QString& aData,
                                           const std::function<void(TppStPDF417Barcode&)>& aSetUp = {})
{
    auto encoder = std::make_unique<TppStPDF417Barcode>(nullptr);
    // At ScreenFactor these lengths are 3 pixels for a module, 12 for a row and 8 for the quiet
    // zone, nearly whole numbers, so bars keep even widths in the image.
    encoder->SetBarWidth(795);
    encoder->SetBarHeight(3175);
    encoder->SetQuietZone(2118);
    // The settings go in before the data, so the data meets the shape and level it is meant to be
    // encoded with. An empty std::function tests false and leaves the defaults.
    if (aSetUp)
        aSetUp(*encoder);
    encoder->SetData(aData);
    return encoder;
}

// The symbols are all painted first, because ReadAll starts the reader once for the whole list.
// Files and expected answers are kept in step by index.
TEST(PDF417Symbol, ZXingReadsExactlyTheDataInEveryModeLevelAndShape)
{
    struct TCase {
        const char* Name;
        QString Data;
        std::function<void(TppStPDF417Barcode&)> SetUp;
        // Empty means that the data itself is expected, so a case cannot ask for an empty reading
        // through this field.
        QString Read = {}; // when it differs from the data
    };
    // The backslash stands before a bracket, which starts no escape, so it has to come back as
    // typed.
    const QString punctuation = QStringLiteral("a;b<c>@[\\]_`~!{}|?'\"()#$%&*+,-./:=^ \t\r\nEND");
    // In "escapes", \065 is decimal and \x42 hexadecimal, giving A and B between the plain A and
    // C. In "escape-not-hex" the four characters \Xyz become one character 0. In
    // "escape-too-short" only one character follows the X, so the text stays as it is. Thirty-nine
    // digits are the longest run that is still compacted as a number.
    std::vector<TCase> cases = {
        {"text", QStringLiteral("Proposta 2026/0042 - Velmira"), {}},
        {"lower-and-mixed", QStringLiteral("Lower case words, MiXeD 42 and MORE"), {}},
        {"punctuation", punctuation, {}},
        {"numeric", QStringLiteral("123456789012345"), {}},
        {"numeric-39", QStringLiteral("123456789012345678901234567890123456789"), {}},
        {"bytes", QStringLiteral("Preço: R$ 1.234,56 – Licitação"), {}},
        {"escapes", QStringLiteral("A\\065\\x42C"), {}, QStringLiteral("AABC")},
        {"escape-not-hex", QStringLiteral("A\\Xyz B"), {}, QStringLiteral("A") + QChar(0) + QStringLiteral(" B")},
        {"escape-too-short", QStringLiteral("ab\\X4"), {}},
        {"fixed-shape", QStringLiteral("fixed shape of five columns"), [](TppStPDF417Barcode& e) {
             e.SetNumColumns(5);
             e.SetNumRows(20);
         }},
        {"rows-only", QStringLiteral("rows only"), [](TppStPDF417Barcode& e) { e.SetNumRows(12); }},
        {"columns-only", QStringLiteral("columns only"), [](TppStPDF417Barcode& e) { e.SetNumColumns(2); }},
        {"truncated", QStringLiteral("truncated symbol"), [](TppStPDF417Barcode& e) { e.SetTruncated(true); }},
    };
    // The cast relies on ecLevel0 and the eight levels after it having consecutive values.
    for (int level = 0; level <= 8; ++level)
        cases.push_back({"level", QStringLiteral("level %1").arg(level),
                         [level](TppStPDF417Barcode& e) { e.SetPDF417ECCLevel(TStPDF417ECCLevels(ecLevel0 + level)); }});
    // The standard fixes the sequence of std::mt19937 for a seed, so the noise is the same on each
    // platform. Another seed may produce a backslash escape, whose reading would differ from the
    // data.
    std::mt19937 random(15438);
    QByteArray noise;
    // Half the bytes on average are 32 to 126 and the rest 0xA0 to 0xFF. The gap from 0x80 to 0x9F
    // is left out because Latin-1 and the Windows code page disagree there, so fromLatin1 below
    // would not give the characters meant.
    for (int i = 0; i < 300; ++i)
        noise += char(random() % 2 ? 32 + random() % 95 : 0xA0 + random() % 96);
    cases.push_back({"random", QString::fromLatin1(noise), {}});
    QStringList files;
    QStringList expected;
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto encoder = PDF417(cases[i].Data, cases[i].SetUp);
        // The index in the name keeps files apart where cases share a name, as the nine "level"
        // cases do.
        files << SaveSymbol(*encoder, QStringLiteral("%1-%2").arg(QLatin1String(cases[i].Name)).arg(i));
        const QString read = cases[i].Read.isEmpty() ? cases[i].Data : cases[i].Read;
        // The expected text goes through the same byte conversion as the data and is then spelled
        // the way the reader prints it, so the comparison is made byte for byte.
        expected << QStringLiteral("PDF417 \"%1\"").arg(Shown(ppBarCode2DAnsiBytes(read)));
    }
    const auto answers = ReadAll(files);
    if (!answers)
        GTEST_SKIP() << "ZXingReader (zxing-cpp-tools) is not installed";
    for (int i = 0; i < files.size(); ++i) {
        const auto found = answers->find(files[i]);
        // ASSERT, not EXPECT: the next line dereferences the iterator and must not run on end().
        ASSERT_NE(found, answers->end()) << files[i].toStdString();
        EXPECT_EQ(found->second, expected[i]) << files[i].toStdString();
    }
}

// zint's symbol read back into codewords through our patterns.
std::optional<std::vector<int32_t>> ZintCodewords(const QByteArray& aData, int aColumns, int aRows, int aLevel)
{
    // Each byte goes to zint as a two-digit hexadecimal escape, so the digit 7 is sent as \x37.
    // Bytes above 127 thus escape any conversion of the command line's text.
    QString escaped;
    for (char c : aData)
        escaped += QStringLiteral("\\x%1").arg(uint8_t(c), 2, 16, QChar(u'0'));
    // 55 is zint's number for PDF417. Columns, rows and level are all fixed, so neither encoder is
    // left to choose a shape and the codewords can be compared place by place.
    const auto rows = ZintRows(55, escaped,
                               {QStringLiteral("--binary"), QStringLiteral("--esc"), QStringLiteral("--cols=%1").arg(aColumns),
                                QStringLiteral("--rows=%1").arg(aRows), QStringLiteral("--secure=%1").arg(aLevel)});
    if (!rows)
        return std::nullopt;
    // PDF417 draws a codeword in one of three pattern sets, chosen by the row number modulo 3.
    // Each set gets its own map from pattern to codeword, and a row must be looked up in the map
    // of its own set.
    std::array<std::map<uint32_t, int32_t>, 3> inverse;
    for (int k = 0; k < 3; ++k)
        for (int32_t codeword = 0; codeword < 929; ++codeword)
            inverse[size_t(k)][ppPDF417Pattern(k, codeword)] = codeword;
    std::vector<int32_t> codewords;
    for (size_t j = 0; j < rows->size(); ++j)
        for (int k = 0; k < aColumns; ++k) {
            uint32_t pattern = 0;
            // A row begins with 17 modules of start pattern and 17 of left row indicator, so data
            // column k starts at 34 + 17 * k; column 2 starts at 68. The first module becomes the
            // highest of the 17 bits.
            for (size_t m = 0; m < 17; ++m)
                pattern = pattern << 1 | uint32_t((*rows)[j][34 + 17 * size_t(k) + m] == '1');
            const auto found = inverse[j % 3].find(pattern);
            // -1 is no codeword, so an unknown pattern shows up as a difference at its own
            // position in the comparison.
            codewords.push_back(found == inverse[j % 3].end() ? -1 : found->second);
        }
    return codewords;
}

TEST(PDF417Symbol, CodewordsOfNumericAndByteDataEqualZints)
{
    // Short digit strings, which both take in text compaction, and bytes
    // outside text in whole groups and with single ones left over.
    const QByteArray data[] = {"7", "42", "12345", "\xA0\xA1\xA2\xA3\xA4\xA5", QByteArray(7, '\xE9'),
                               QByteArray(13, '\xC0'), QByteArray(100, '\xFF')};
    for (const QByteArray& bytes : data)
        for (int level : {0, 2, 5}) {
            // Six columns and a multiple of three rows, with 18 cells for every 15 codewords or
            // bytes counted, rounded down, plus one block of 18. One digit at level 0 gets 3 rows.
            // A hundred bytes at level 5 give 164 / 15 = 10, so 33 rows and 198 cells, of which 64
            // are correction.
            const TppPDF417Shape shape{6, 3 * (1 + (int(bytes.size()) + (2 << level)) / 15), level};
            const auto theirs = ZintCodewords(bytes, shape.Columns, shape.Rows, level);
            if (!theirs)
                GTEST_SKIP() << "zint is not installed";
            // The whole symbol is compared, so the descriptor, the pads and the correction
            // codewords must agree as well as the data.
            EXPECT_EQ(*theirs, ppPDF417SymbolCodewords(ppPDF417DataCodewords(bytes), shape))
                << bytes.toHex().toStdString() << " level " << level;
        }
}

// ------------------------------------------------------------ MaxiCode

struct TMaxiCase {
    const char* Name;
    // The mode asked for. In the two carrier modes the postal code decides which one is really
    // used, so the symbol may be of the other.
    TStMaxiCodeMode Mode;
    QString Data;
    QString Postal;
    // These and the postal code enter the symbol in modes 2 and 3 only; the other cases leave them
    // empty or zero.
    int Country, Service;
};

// A MaxiCode encoder with modules of eight screen pixels.
std::unique_ptr<TppStMaxiCodeBarcode> MaxiCode(const TMaxiCase& aCase)
{
    auto encoder = std::make_unique<TppStMaxiCodeBarcode>(nullptr);
    encoder->SetBarWidth(2117);
    encoder->SetBarHeight(2023);
    // With scaling off, the bar width and height set above decide the size of a module.
    encoder->SetAutoScale(false);
    // The carrier fields must come before the mode: changing to a carrier mode checks the postal
    // code and raises if it is empty. A new encoder starts in mode 4, where the fields are merely
    // stored.
    encoder->SetCarrierPostalCode(aCase.Postal);
    encoder->SetCarrierCountryCode(aCase.Country);
    encoder->SetCarrierServiceClass(aCase.Service);
    encoder->SetMode(aCase.Mode);
    encoder->SetData(aCase.Data);
    return encoder;
}

QStringList ZintMaxiOptions(const TMaxiCase& aCase)
{
    // The enumerators are consecutive, so the distance from cmMode2 plus 2 is the mode's number.
    // zint has to be told the mode really used: a request for mode 3 with postal code "4711"
    // yields 2. Country and service play no part in that choice and are passed as 0.
    const int mode = ppMaxiCodeEffectiveMode({aCase.Mode - cmMode2 + 2, aCase.Postal, 0, 0});
    QStringList options = {QStringLiteral("--mode=%1").arg(mode)};
    // The primary message is the postal code followed by country and service, each filled with
    // zeros to three digits, so "B1050", 56 and 500 become B1050056500.
    if (mode <= 3)
        options << QStringLiteral("--primary=%1%2%3")
                       .arg(aCase.Postal)
                       .arg(aCase.Country, 3, 10, QChar(u'0'))
                       .arg(aCase.Service, 3, 10, QChar(u'0'));
    return options;
}

// zint's picture of a MaxiCode symbol; nothing when zint is not installed.
std::optional<QString> ZintMaxiImage(const TMaxiCase& aCase, const QString& aName)
{
    // Looked up first, so that a missing program gives nullopt and a skipped test, not a failure
    // over a picture that was not drawn.
    if (QStandardPaths::findExecutable(QStringLiteral("zint")).isEmpty())
        return std::nullopt;
    const QString file = TestOutput::FilePath(aName + QStringLiteral(".png"));
    QProcess zint;
    zint.start(QStringLiteral("zint"), QStringList{QStringLiteral("-b"), QStringLiteral("MAXICODE"),
                                                   QStringLiteral("--scale=3"), QStringLiteral("-o"), file} +
                                           ZintMaxiOptions(aCase) + QStringList{QStringLiteral("-d"), aCase.Data});
    zint.waitForFinished(60000);
    return file;
}

// Mode 3 is asked for twice, but the postal code "4711" has digits only and so gives mode 2, while
// "B1050" has a letter and stays in mode 3. The Latin-1 case mixes capitals, small letters,
// accents and signs, so it needs more than one code set.
const TMaxiCase MaxiCases[] = {
    {"mode2", cmMode2, QStringLiteral("HELLO WORLD"), QStringLiteral("123456789"), 840, 1},
    {"mode2-short-postal", cmMode3, QStringLiteral("Short postal code"), QStringLiteral("4711"), 76, 999},
    {"mode3", cmMode3, QStringLiteral("Carrier message, mode 3"), QStringLiteral("B1050"), 56, 500},
    {"mode4", cmMode4, QStringLiteral("Velmira: proposta 2026/0042, item 7 - R$ 1.234,56"), {}, 0, 0},
    {"mode4-latin1", cmMode4, QStringLiteral("Licitação §? não: Ç ÿ ½ ~{|}"), {}, 0, 0},
    {"mode5", cmMode5, QStringLiteral("Enhanced correction"), {}, 0, 0},
    {"mode6", cmMode6, QStringLiteral("READER PROGRAMMING"), {}, 0, 0},
};

// The reader's text for modes 2 and 3 also carries the postal code, country and service, so our
// symbol is compared with the reading of zint's and not with the bare data.
TEST(MaxiCodeSymbol, ZXingReadsOursAsItReadsZintsInEveryMode)
{
    QStringList files;
    for (const TMaxiCase& c : MaxiCases) {
        // Files are added in pairs, ours and then zint's; the loop over the answers steps by two
        // and relies on this order.
        files << SaveSymbol(*MaxiCode(c), QLatin1String(c.Name));
        const auto theirs = ZintMaxiImage(c, QLatin1String(c.Name) + QStringLiteral("-zint"));
        if (!theirs)
            GTEST_SKIP() << "zint is not installed";
        files << *theirs;
    }
    const auto answers = ReadAll(files);
    if (!answers)
        GTEST_SKIP() << "ZXingReader (zxing-cpp-tools) is not installed";
    for (int i = 0; i < files.size(); i += 2) {
        const auto ours = answers->find(files[i]);
        const auto theirs = answers->find(files[i + 1]);
        ASSERT_NE(theirs, answers->end()) << files[i + 1].toStdString();
        ASSERT_NE(ours, answers->end()) << files[i].toStdString();
        EXPECT_EQ(ours->second, theirs->second) << files[i].toStdString();
        // Equal answers alone would also pass if the reader gave the same other result for both
        // pictures.
        EXPECT_TRUE(ours->second.startsWith(QLatin1String("MaxiCode"))) << ours->second.toStdString();
    }
}

TEST(MaxiCodeSymbol, ModulesEqualZintsInModesFourAndTwo)
{
    // Capitals and spaces: code set A alone, which both encoders choose.
    const TMaxiCase cases[] = {
        {"grid4", cmMode4, QStringLiteral("THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG"), {}, 0, 0},
        {"grid2", cmMode2, QStringLiteral("PARCEL FOR THE PURCHASING BODY"), QStringLiteral("7040100"), 76, 123},
    };
    for (const TMaxiCase& c : cases) {
        // 57 is zint's number for MaxiCode.
        const auto rows = ZintRows(57, c.Data, ZintMaxiOptions(c));
        if (!rows)
            GTEST_SKIP() << "zint is not installed";
        ASSERT_EQ(rows->size(), 33u);
        const auto codewords = ppMaxiCodeCodewords(c.Data.toLatin1(), {c.Mode - cmMode2 + 2, c.Postal, c.Country, c.Service});
        for (int i = 0; i < 33; ++i)
            for (int j = 0; j < 30; ++j) {
                // The module map gives a negative number for a module that is dark in every
                // symbol, 0 for one that is light in every symbol, and otherwise the number of a
                // bit, counted from 1.
                const int b = ppMaxiCodeModule(i, j);
                // Codewords hold six bits, highest first. Bit 8 gives (8 - 1) / 6 = 1 and 5 - 7 %
                // 6 = 4, so it is bit 4 of codeword 1. The shift binds tighter than the &, which
                // leaves just the one bit.
                const bool dark = b < 0 || (b > 0 && codewords[size_t((b - 1) / 6)] >> (5 - (b - 1) % 6) & 1);
                EXPECT_EQ(dark, (*rows)[size_t(i)][size_t(j)] == '1') << c.Name << " row " << i << " column " << j;
            }
    }
}

std::vector<uint8_t> Message(const std::array<uint8_t, 144>& aCodewords)
{
    // The primary message's nine codewords, then the secondary's 84.
    std::vector<uint8_t> message;
    message.reserve(93);
    // Index 0 holds the mode and is left out, as are the primary's correction codewords at 10 to
    // 19 and those of the secondary from 104 to 143. The tests below call this with codewords of
    // mode 4 only.
    message.insert(message.end(), aCodewords.begin() + 1, aCodewords.begin() + 10);
    message.insert(message.end(), aCodewords.begin() + 20, aCodewords.begin() + 104);
    return message;
}

TEST(MaxiCodeCodewords, CarrierModesPaddingAndLimits)
{
    // The postal code chooses between modes 2 and 3, whichever is asked.
    EXPECT_EQ(ppMaxiCodeEffectiveMode({3, QStringLiteral("12345"), 0, 0}), 2);
    EXPECT_EQ(ppMaxiCodeEffectiveMode({2, QStringLiteral("AB12"), 0, 0}), 3);
    // Outside the carrier modes the postal code has no say, whatever it contains.
    EXPECT_EQ(ppMaxiCodeEffectiveMode({4, QStringLiteral("AB12"), 0, 0}), 4);
    // Empty data is a full symbol of pads.
    const std::vector<uint8_t> pads = Message(ppMaxiCodeCodewords({}, {4, {}, 0, 0}));
    // 33 is the pad. All 93 places are checked, so the pads must run on from the primary message
    // into the secondary.
    EXPECT_TRUE(std::all_of(pads.begin(), pads.end(), [](uint8_t c) { return c == 33; }));
    // A message ending in set C or D latches back to A before the pads.
    const QByteArray inC = QByteArray(1, '\xC0');
    const std::vector<uint8_t> latched = Message(ppMaxiCodeCodewords(inC, {4, {}, 0, 0}));
    // A negative value would mean that the set lacks the character; the cast to uint8_t below
    // would turn it into a plausible number, so it is ruled out first. Set index 2 is code set C.
    // In the sequence expected next, 60 twice latches into C, 58 latches back to A, and 33 is the
    // first pad.
    ASSERT_GE(ppMaxiCodeSetValue(2, 0xC0), 0);
    EXPECT_EQ(std::vector<uint8_t>(latched.begin(), latched.begin() + 5),
              (std::vector<uint8_t>{60, 60, uint8_t(ppMaxiCodeSetValue(2, 0xC0)), 58, 33}));
    // Mode 5 refuses the 69 codewords that mode 4 takes.
    const QByteArray long69(69, 'A');
    EXPECT_NO_THROW(ppMaxiCodeCodewords(long69, {4, {}, 0, 0}));
    EXPECT_THROW(ppMaxiCodeCodewords(long69, {5, {}, 0, 0}), E2DBarcodeError);
}

TEST(MaxiCodeCodewords, RefusalsNameTheirReason)
{
    struct TCase {
        QByteArray Data;
        TppMaxiCodeInput Input;
        const char* Message;
    };
    // Most values lie just past a limit: ten digits for the postal code, 1000 for a three-digit
    // country, -1 for the service class, 64 for a six-bit codeword, 7 for the mode. The four
    // million letters check that very long data ends in the ordinary refusal.
    const TCase cases[] = {
        {"A", {2, QString(), 0, 0}, "Invalid Postal Code"},
        {"A", {2, QStringLiteral("1234567890"), 0, 0}, "Invalid Postal Code"},
        {"A", {2, QStringLiteral("12345"), 1000, 0}, "Invalid Country Code"},
        {"A", {3, QStringLiteral("AB"), 0, -1}, "Invalid Service Class"},
        {QByteArray(85, 'A'), {4, {}, 0, 0}, "Code too large for barcode"},
        {QByteArray(4 << 20, 'a'), {6, {}, 0, 0}, "Code too large for barcode"},
        {"\\C64", {4, {}, 0, 0}, "Invalid Codeword"},
        {"A", {7, {}, 0, 0}, "Invalid MaxiCode mode"},
    };
    for (const TCase& c : cases) {
        try {
            ppMaxiCodeCodewords(c.Data, c.Input);
            ADD_FAILURE() << "no error for " << c.Message;
        } catch (const E2DBarcodeError& e) {
            EXPECT_EQ(e.Message(), QLatin1String(c.Message));
        }
    }
}

// ------------------------------------------------------------ Tables

TEST(PDFMaxiTables, ZintsSymbolsStillGiveTheCommittedTables)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zint")).isEmpty())
        GTEST_SKIP() << "zint is not installed";
    // The folder and its files are deleted when this object goes out of scope, so it has to
    // outlive the comparison below.
    QTemporaryDir folder;
    QProcess generator;
    generator.start(QString::fromUtf8(MakePDFMaxiTablesPath), {folder.path()});
    // Generating the tables may take up to five minutes. After a timeout there is no finished
    // output to compare, so the test stops here.
    ASSERT_TRUE(generator.waitForFinished(300000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    for (const char* name : {"PDF417.tab", "MaxiCode.tab"}) {
        QFile derived(QDir(folder.path()).filePath(QLatin1String(name)));
        QFile committed(TestOutput::SourcePath(QStringLiteral("report/components/tables/")) + QLatin1String(name));
        ASSERT_TRUE(derived.open(QIODevice::ReadOnly) && committed.open(QIODevice::ReadOnly)) << name;
        // Written as a plain truth test, so a difference reports the table's name and does not
        // print both files.
        EXPECT_TRUE(derived.readAll() == committed.readAll()) << name;
    }
}

// ------------------------------------------------------------ The encoders

TEST(PDFMaxiEncoder, AnImpossibleSettingRaisesAndLeavesTheOldValue)
{
    struct TCase {
        const char* Message;
        std::function<void(TppStPDF417Barcode&)> Set;
        // int64_t takes the 32-bit settings and the length of a string alike, so one type of
        // getter serves each case.
        std::function<int64_t(TppStPDF417Barcode&)> Get;
    };
    // The bar height of 0 is refused because a new encoder has neither a height-to-width ratio nor
    // relative bar heights to take its place; with either one set, 0 is a valid height.
    const TCase cases[] = {
        {"Invalid Number of columns", [](auto& e) { e.SetNumColumns(31); }, [](auto& e) { return e.GetNumColumns(); }},
        {"Invalid number of rows", [](auto& e) { e.SetNumRows(91); }, [](auto& e) { return e.GetNumRows(); }},
        {"Invalid number of rows", [](auto& e) { e.SetNumRows(1'000'000); }, [](auto& e) { return e.GetNumRows(); }},
        {"Bar Width cannot be less than one", [](auto& e) { e.SetBarWidth(0); }, [](auto& e) { return e.GetBarWidth(); }},
        {"Bar Height cannot be less than one", [](auto& e) { e.SetBarHeight(-1); },
         [](auto& e) { return e.GetBarHeight(); }},
        {"Either BarHeight or BarHeightToWidth is required", [](auto& e) { e.SetBarHeight(0); },
         [](auto& e) { return e.GetBarHeight(); }},
        {"BarHeightToWidth cannot be less than one", [](auto& e) { e.SetBarHeightToWidth(-2); },
         [](auto& e) { return e.GetBarHeightToWidth(); }},
        {"Invalid Quiet Zone", [](auto& e) { e.SetQuietZone(-50000); }, [](auto& e) { return e.GetQuietZone(); }},
        {"Code too large for barcode", [](auto& e) { e.SetData(QString(3'000'000, u'x')); },
         [](auto& e) { return e.GetData().size(); }},
        {"O caractere \u01C4 (U+01C4) não pode ser representado no código de barras.",
         [](auto& e) { e.SetData(QStringLiteral("\u01C4")); }, [](auto& e) { return e.GetData().size(); }},
    };
    for (const TCase& c : cases) {
        TppStPDF417Barcode encoder(nullptr);
        // Data is set first, so there is an encoded symbol that a refused setting could damage.
        encoder.SetData(QStringLiteral("velmira velmira"));
        const int64_t before = c.Get(encoder);
        // The width is derived from the settings and the symbol. Comparing it afterwards catches a
        // refusal that restores the field but not what was computed from it.
        const int32_t width = encoder.GetWidth();
        try {
            c.Set(encoder);
            ADD_FAILURE() << "no error for " << c.Message;
        } catch (const E2DBarcodeError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
        }
        EXPECT_EQ(c.Get(encoder), before) << c.Message;
        EXPECT_EQ(encoder.GetWidth(), width) << c.Message;
    }
}

TEST(PDFMaxiEncoder, MaxiCodeRefusalsRollBackAndCarrierFieldsWaitForTheCarrierModes)
{
    TppStMaxiCodeBarcode encoder(nullptr);
    encoder.SetData(QStringLiteral("VELMIRA"));
    // Snapshot of the mode 4 symbol; changing the carrier fields must leave it as it is.
    const auto codewords = encoder.GetCodewords();
    // Outside the carrier modes the carrier fields are only kept.
    encoder.SetCarrierPostalCode(QString());
    encoder.SetCarrierCountryCode(76);
    EXPECT_EQ(encoder.GetCodewords(), codewords);
    try {
        // The empty postal code accepted above is checked only now that the mode would use it.
        encoder.SetMode(cmMode2);
        ADD_FAILURE() << "an empty postal code is no number";
    } catch (const E2DBarcodeError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid Postal Code"));
    }
    EXPECT_EQ(encoder.GetMode(), cmMode4);
    // With scaling off and the bar width at 0, the pixels per millimetre are the only source of
    // the horizontal size. The zero width is accepted because that value is still 4, and for the
    // same reason the two values tried next must be refused.
    encoder.SetAutoScale(false);
    encoder.SetBarWidth(0);
    // NaN is tried beside 0 because every ordered comparison with it is false, so a test such as
    // "not above zero" written as <= 0 would let it through.
    for (auto set : std::initializer_list<std::function<void()>>{[&] { encoder.SetHorPixelsPerMM(0); },
                                                                 [&] { encoder.SetHorPixelsPerMM(std::nan("")); }}) {
        try {
            set();
            ADD_FAILURE();
        } catch (const E2DBarcodeError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Horizontal size needs to be specified"));
        }
    }
    EXPECT_EQ(encoder.GetHorPixelsPerMM(), 4.0);
    try {
        encoder.SetData(QStringLiteral("\u0100"));
        ADD_FAILURE();
    } catch (const E2DBarcodeError&) {
        // The data must still be the text set at the start, although the refused character was
        // found only while converting the new text.
        EXPECT_EQ(encoder.GetData(), QStringLiteral("VELMIRA"));
    }
}

TEST(PDFMaxiEncoder, SizesFollowShapeCaptionAndForm)
{
    TppStPDF417Barcode full(nullptr), truncated(nullptr);
    for (TppStPDF417Barcode* e : {&full, &truncated})
        e->SetData(QStringLiteral("velmira"));
    truncated.SetTruncated(true);
    // A truncated symbol drops the 17 modules of the right row indicator and cuts the stop pattern
    // from 18 modules to a single bar, which makes 34 in all.
    EXPECT_EQ(full.GetBarCodeWidth() - truncated.GetBarCodeWidth(), 34 * full.GetBarWidth());
    // One quiet zone on each side.
    EXPECT_EQ(full.GetWidth(), full.GetBarCodeWidth() + 2 * full.GetQuietZone());
    // A caption below adds its height; across the symbol it adds nothing;
    // a caption wider than the symbol widens it.
    const int32_t bare = full.GetHeight();
    full.SetCaption(QStringLiteral("v"));
    EXPECT_GT(full.GetHeight(), bare);
    full.SetCaptionLayout(tlCenter);
    EXPECT_EQ(full.GetHeight(), bare);
    full.SetCaption(QString(200, u'W'));
    EXPECT_GT(full.GetWidth(), full.GetBarCodeWidth() + 2 * full.GetQuietZone());
    EXPECT_EQ(full.GetVersion(), QStringLiteral("4.03"));
    // An auto-scaled MaxiCode is about 25.5 mm across.
    TppStMaxiCodeBarcode maxi(nullptr);
    EXPECT_NEAR(maxi.GetBarCodeWidth(), 26800, 500);
    // 20 codewords for the primary message with its correction and 124 for the secondary with its
    // own.
    EXPECT_EQ(maxi.GetTotalCodewords(), 144);
}

// Sums of such lengths pass the range of int32_t, for example two quiet zones of INT32_MAX beside
// the symbol. A size that wrapped round would come out negative, which the checks at the end of
// the loop look for.
TEST(PDFMaxiEncoder, HugeAndZeroLengthsPaintWithinBounds)
{
    for (int32_t length : {0, 1, 530, INT32_MAX / 2, INT32_MAX}) {
        TppStPDF417Barcode pdf(nullptr);
        // A PDF417 bar width of 0 is refused, so the zero case uses 1 here and keeps 0 for the
        // other lengths.
        pdf.SetBarWidth(std::max(length, 1));
        // Relative heights must be switched on before the bar height: with a height-to-width ratio
        // of 0 as well, a bar height of 0 would otherwise raise.
        pdf.SetRelativeBarHeight(true);
        pdf.SetBarHeight(length);
        pdf.SetQuietZone(length);
        pdf.SetBarHeightToWidth(length);
        pdf.SetData(QStringLiteral("PDF417"));
        TppStMaxiCodeBarcode maxi(nullptr);
        // Scaling is switched off so that the lengths given here are used. A bar width or height
        // of 0 is accepted because the pixels per millimetre still have their starting values.
        maxi.SetAutoScale(false);
        maxi.SetBarWidth(length);
        maxi.SetBarHeight(length);
        maxi.SetQuietZone(length);
        maxi.SetData(QStringLiteral("MAXI"));
        for (TppStCustom2DBarcode* encoder : std::initializer_list<TppStCustom2DBarcode*>{&pdf, &maxi}) {
            // The bitmap stays at 32 x 32 whatever size the encoder answers, so most lengths paint
            // far past its edges.
            SaveCanvasImage(32, 32, QStringLiteral("bounds"), [&](TCanvas& canvas) { encoder->PaintToCanvas(canvas, 0, 0); });
            EXPECT_GE(encoder->GetWidth(), 0);
            EXPECT_GE(encoder->GetHeight(), 0);
        }
    }
}

TEST(PDFMaxiEncoder, StandsAloneAsAMetafileAFileAndOnTheClipboard)
{
    TppStPDF417Barcode encoder(nullptr);
    encoder.SetData(QStringLiteral("Velmira"));
    const std::unique_ptr<TMetafile> metafile = encoder.AsMetaFile();
    EXPECT_EQ(metafile->GetWidth(), encoder.GetWidth());
    const QString file = TestOutput::FilePath(QStringLiteral("symbol.emf"));
    encoder.SaveToFile(file);
    EXPECT_GT(QFile(file).size(), 100);
    encoder.CopyToClipboard();
    // The clipboard's contents are asked for by MIME type, so the test needs a running
    // QGuiApplication.
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/emf")).isEmpty());
    encoder.SetBackgroundColor(clYellow);
    encoder.Paint();
    EXPECT_EQ(encoder.GetBitmap()->GetWidth(), encoder.GetWidth());
}

// ------------------------------------------------------------ Definitions

// A definition of an encoder: every name its list gives, stored values that
// differ from a new encoder's, and values refused by name.
struct TDefinitionCase {
    // A factory and not an object, because each case needs a second new encoder to read the
    // written definition into.
    std::function<std::unique_ptr<TppStCustom2DBarcode>()> Make;
    PublishedTable::TPlace Place;
    std::vector<const char*> Names;
    // Property names with their values as the text form of a component writes them, strings in
    // quotes and enumerators by name.
    std::vector<PublishedTable::TLine> Lines;
    struct TRefusal {
        const char* Name;
        // Wide enough for any ordinal property; enumerators such as ecAuto are passed by their
        // number.
        int64_t Value;
        const char* Message;
    };
    std::vector<TRefusal> Refusals;
};

template <class T> std::function<std::unique_ptr<TppStCustom2DBarcode>()> Maker()
{
    // The lambda returns a pointer to T, which std::function converts to the base pointer, so both
    // kinds of encoder share one case type.
    return [] { return std::make_unique<T>(nullptr); };
}

// Every name of an encoder's list is published; its stored values read back
// as written, also from what it writes itself into a new encoder; the sizes
// it answers are never written; a value it refuses by name leaves every one
// it had. The lines go in the order the encoder writes them.
TEST(PDFMaxiEncoder, EachDefinitionReadsBackByItsNames)
{
    const std::vector<const char*> pdf417Names = {
        "Truncated", "NumColumns", "NumRows", "ECCLevel", "BarHeight", "BarHeightToWidth", "BarWidth",
        "RelativeBarHeight", "QuietZone", "ExtendedSyntax", "Caption", "CaptionLayout", "Alignment",
        "BackgroundColor", "Color", "Data", "Font", "Bitmap", "BarCodeHeight", "BarCodeWidth", "Height", "Width"};
    const std::vector<const char*> maxiCodeNames = {
        "Mode", "AutoScale", "CarrierCountryCode", "CarrierPostalCode", "CarrierServiceClass", "HorPixelsPerMM",
        "VerPixelsPerMM", "BarHeight", "BarWidth", "QuietZone", "ExtendedSyntax", "Caption", "CaptionLayout",
        "Alignment", "BackgroundColor", "Color", "Data", "Font", "Bitmap", "BarCodeHeight", "BarCodeWidth",
        "Height", "Width"};
    // In the first case 2 x 4 gives 8 cells. Level 0 takes 2 and leaves 6, enough for the
    // descriptor and the four codewords of VELMIRA. An automatic level takes at least 8, hence the
    // refusal of ecAuto. BarHeightToWidth stands before BarHeight because a height of 0 is valid
    // only once the ratio is set; RelativeBarHeight does the same for the second case.
    const TDefinitionCase cases[] = {
        // A small fixed shape that only a low level leaves room in, and rows
        // as high as three bar widths.
        {Maker<TppStPDF417Barcode>(),
         {"Pdf1: TppStPDF417Barcode"},
         pdf417Names,
         {{"Color", "clNavy"},
          {"Truncated", "True"},
          {"ECCLevel", "ecLevel0"},
          {"NumColumns", "2"},
          {"NumRows", "4"},
          {"BarHeightToWidth", "3"},
          {"BarHeight", "0"},
          {"BarWidth", "3"},
          {"QuietZone", "400"},
          {"ExtendedSyntax", "False"},
          {"Caption", "'Velmira'"},
          {"CaptionLayout", "tlTop"},
          {"Alignment", "taCenter"},
          {"BackgroundColor", "clYellow"},
          {"Data", "'VELMIRA'"}},
         {{"NumColumns", 31, "Invalid Number of columns"},
          {"NumRows", 91, "Invalid number of rows"},
          {"ECCLevel", ecAuto, "Code too large for barcode"},
          {"BarWidth", 0, "Bar Width cannot be less than one"},
          {"BarHeight", -1, "Bar Height cannot be less than one"},
          {"BarHeightToWidth", -1, "BarHeightToWidth cannot be less than one"},
          {"BarHeightToWidth", 0, "Either BarHeight or BarHeightToWidth is required"},
          {"QuietZone", -1, "Invalid Quiet Zone"}}},
        // Rows as high as the room given, with no bar height at all.
        {Maker<TppStPDF417Barcode>(),
         {"Pdf2: TppStPDF417Barcode"},
         pdf417Names,
         {{"RelativeBarHeight", "True"}, {"BarHeight", "0"}, {"Data", "'PROPOSTA 42'"}},
         {{"RelativeBarHeight", 0, "Either BarHeight or BarHeightToWidth is required"}}},
        // Modules sized by the bars alone, in a carrier's mode.
        {Maker<TppStMaxiCodeBarcode>(),
         {"Maxi1: TppStMaxiCodeBarcode"},
         maxiCodeNames,
         {{"Mode", "cmMode2"},
          {"CarrierCountryCode", "76"},
          {"CarrierPostalCode", "'12345'"},
          {"CarrierServiceClass", "1"},
          {"HorPixelsPerMM", "0.000000000000000000"},
          {"VerPixelsPerMM", "0.000000000000000000"},
          {"BarHeight", "3000"},
          {"BarWidth", "2500"},
          {"QuietZone", "400"},
          {"ExtendedSyntax", "False"},
          {"AutoScale", "False"},
          {"Caption", "'Velmira'"},
          {"CaptionLayout", "tlTop"},
          {"Alignment", "taCenter"},
          {"BackgroundColor", "clYellow"},
          {"Data", "'PROPOSTA 42'"}},
         {{"QuietZone", -1, "Invalid Quiet Zone"},
          {"BarWidth", -1, "Bar Width cannot be less than one"},
          {"BarHeight", -1, "Bar Height cannot be less than one"},
          {"BarWidth", 0, "Horizontal size needs to be specified"},
          {"BarHeight", 0, "Vertical size needs to be specified"}}},
        // No postal code yet, outside the carrier's modes.
        {Maker<TppStMaxiCodeBarcode>(),
         {"Maxi2: TppStMaxiCodeBarcode"},
         maxiCodeNames,
         {{"CarrierPostalCode", "''"}, {"HorPixelsPerMM", "2.500000000000000000"}, {"Data", "'VELMIRA'"}},
         {{"Mode", cmMode2, "Invalid Postal Code"}}},
    };
    for (const TDefinitionCase& c : cases) {
        SCOPED_TRACE(c.Place.Root);
        const std::unique_ptr<TppStCustom2DBarcode> encoder = c.Make();
        for (const char* name : c.Names)
            PublishedTable::ExpectNames(encoder->ClassType(), {name});
        // Gives back the definition as the encoder writes it. It serves below as the reference for
        // the second encoder and for the state after each refusal.
        const QByteArray written = PublishedTable::ExpectReadBack(encoder.get(), c.Place, c.Lines);
        PublishedTable::ExpectNotWritten(written, c.Place, {"BarCodeHeight", "BarCodeWidth"});
        // Read through the published property and through the getter, the answer has to be the
        // same.
        EXPECT_EQ(GetOrdProp(encoder.get(), "BarCodeWidth"), encoder->GetBarCodeWidth());
        EXPECT_EQ(GetOrdProp(encoder.get(), "BarCodeHeight"), encoder->GetBarCodeHeight());

        // The written text goes to binary and into a new encoder, whose own text must match byte
        // for byte. A property that is written but not read back, or read in an order that changes
        // another, shows here.
        const std::unique_ptr<TppStCustom2DBarcode> reread = c.Make();
        TBytesStream stream(ObjectTextToBinary(written));
        ReadComponentFromStream(stream, reread.get());
        EXPECT_EQ(PublishedTable::Written(reread.get()), written);

        for (const auto& refusal : c.Refusals) {
            SCOPED_TRACE(refusal.Name);
            try {
                // The refusals run one after another on the same encoder, so each of them also
                // relies on the one before having restored everything.
                SetOrdProp(encoder.get(), refusal.Name, refusal.Value);
                ADD_FAILURE() << "no error for " << refusal.Value;
            } catch (const E2DBarcodeError& e) {
                EXPECT_EQ(e.Message(), QString::fromUtf8(refusal.Message));
            }
            // The whole definition is compared, not just the property refused, so a side effect on
            // any written property is caught.
            EXPECT_EQ(PublishedTable::Written(encoder.get()), written);
        }
    }
    // Their base keeps the names public only.
    for (const char* name : {"BarHeight", "BarWidth", "QuietZone", "ExtendedSyntax", "Caption", "Data", "Bitmap",
                             "BarCodeHeight", "BarCodeWidth"})
        EXPECT_EQ(GetPropInfo(TppStCustom2DBarcode::ClassInfo(), QString::fromUtf8(name)), nullptr) << name;
}

} // namespace
