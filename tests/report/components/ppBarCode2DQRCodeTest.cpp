/*
 * Checks QR codes at two depths. The lower tests call ppQRBuildSymbol directly and inspect its
 * blocks and matrix, using arithmetic and tables kept apart from the encoder, or compare the
 * matrix with zint's. The upper ones set up a TppQRCode, paint it into an image file and have
 * ZXingReader or zbarimg read it back, so encoding, sizing and painting are tested together. Where
 * a test depends on one of those programs and it is absent, the test is skipped, not failed.
 */
#include "report/components/ppBarCode2DQRCode.h"

#include "platform/rtl/Exceptions.h"

#include "SymbolImages.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

// GF(256) over x^8 + x^4 + x^3 + x^2 + 1, written out here apart from the
// encoder's tables.
uint8_t Mul(uint8_t a, uint8_t b)
{
    // Shift-and-add multiplication. Sixteen bits keep the bit that leaves the byte visible until
    // it is reduced: Mul(0x80, 2) shifts x to 0x100, reduces it to 0x1D and returns that.
    uint16_t product = 0;
    uint16_t x = a;
    for (; b; b >>= 1) {
        if (b & 1)
            product ^= x;
        x <<= 1;
        // Reducing after each shift keeps x below 0x100, so product also fits in a byte when it is
        // returned.
        if (x & 0x100)
            x ^= 0x11D;
    }
    return uint8_t(product);
}

// A block is a codeword of the Reed-Solomon code with roots alpha^0 ..
// alpha^(ecc-1) when every syndrome is zero.
bool SyndromesVanish(const std::vector<uint8_t>& aBlock, int aEcc)
{
    // Starts at alpha^0 = 1, so the first syndrome is simply the XOR of the whole block.
    uint8_t alphaJ = 1; // alpha^j
    for (int j = 0; j < aEcc; ++j) {
        uint8_t s = 0;
        // The first byte is the coefficient of the highest power, so the block must hold its data
        // codewords first and its check codewords last.
        for (uint8_t c : aBlock)
            s = Mul(s, alphaJ) ^ c; // Horner at alpha^j
        if (s != 0)
            return false;
        // alpha is 2 in this field, so this steps to the next root.
        alphaJ = Mul(alphaJ, 2);
    }
    return true;
}

// Fields not set here keep the defaults of TppQROptions. Version 0 leaves the choice of the
// smallest fitting version to the builder.
TppQROptions Options(int32_t aVersion, TppErrorCorrection aLevel, TppQREncodeType aMode = etqrByte)
{
    TppQROptions options;
    options.CodeVersion = aVersion;
    options.ErrorCorrection = aLevel;
    options.EncodeType = aMode;
    return options;
}

// Data codewords per version (1..10) and level, from the standard's table.
int DataCodewords(int aVersion, TppErrorCorrection aLevel)
{
    // The integer value of the level picks the column, so the enumeration has to run L, M, Q, H
    // from 0. Version 0 has no row: callers pass a real version.
    static const int table[10][4] = {{19, 16, 13, 9},     {34, 28, 22, 16},    {55, 44, 34, 26},   {80, 64, 48, 36},
                                     {108, 86, 62, 46},   {136, 108, 76, 60},  {156, 124, 88, 66}, {194, 154, 110, 86},
                                     {232, 182, 132, 100}, {274, 216, 154, 122}};
    return table[aVersion - 1][int(aLevel)];
}

// LevelNames is indexed by int(level), so both arrays must keep the order of the enumeration.
const TppErrorCorrection Levels[] = {ecLow, ecMedium, ecStandard, ecHigh};
const char* const LevelNames[] = {"L", "M", "Q", "H"};

// The format information read back from both copies of a matrix.
std::pair<uint32_t, uint32_t> FormatCopies(const TppPixelMatrix& aMatrix)
{
    // The matrix is indexed by column, then row. Both copies are gathered with the most
    // significant bit first, which makes them directly comparable.
    const int n = int(aMatrix.size());
    // The first copy runs right along row 8, then up column 8 around the top left finder. Index 6
    // is left out in both directions because the timing patterns lie there.
    const int firstC[15] = {0, 1, 2, 3, 4, 5, 7, 8, 8, 8, 8, 8, 8, 8, 8};
    const int firstR[15] = {8, 8, 8, 8, 8, 8, 8, 8, 7, 5, 4, 3, 2, 1, 0};
    uint32_t first = 0, second = 0;
    for (int k = 0; k < 15; ++k) {
        first = first << 1 | aMatrix[size_t(firstC[k])][size_t(firstR[k])];
        // The second copy is split: seven bits go up column 8 from the bottom edge, eight go right
        // along row 8 to the edge. With n = 21, k = 0 reads (8, 20), k = 7 reads (13, 8) and k =
        // 14 reads (20, 8).
        const int c = k < 7 ? 8 : n - 15 + k;
        const int r = k < 7 ? n - 1 - k : 8;
        second = second << 1 | aMatrix[size_t(c)][size_t(r)];
    }
    return {first, second};
}

TEST(QRSymbol, EveryVersionAndLevelHasValidBlocksAndFormatInformation)
{
    for (int v = 1; v <= 10; ++v)
        for (TppErrorCorrection level : Levels) {
            // Three codewords are kept back for the header: 4 mode bits plus a count of 8 bits, or
            // 16 in version 10, take at most 20 bits. The smallest case, 1-H, leaves 9 - 3 = 6
            // bytes of text.
            const QByteArray data = QByteArray("velmira qr ").repeated(3).left(DataCodewords(v, level) - 3);
            const TppQRSymbol symbol = ppQRBuildSymbol(data, Options(v, level));
            ASSERT_EQ(symbol.Version, v);
            ASSERT_EQ(int(symbol.Matrix.size()), 4 * v + 17);
            // Blocks may differ by one data codeword, with the shorter ones in front, so the
            // rounded-down division matches the first block. In 5-Q, 62 / 4 gives 15, and a first
            // block of 33 codewords leaves 18 for correction, the same number in each block.
            const int ecc = int(symbol.Blocks.front().size()) -
                            (DataCodewords(v, level) / int(symbol.Blocks.size()));
            for (const auto& block : symbol.Blocks)
                EXPECT_TRUE(SyndromesVanish(block, ecc)) << "version " << v << " level " << LevelNames[int(level)];
            const auto [first, second] = FormatCopies(symbol.Matrix);
            EXPECT_EQ(first, second);
            // The format bits are stored XORed with this constant. Once it is undone, the top five
            // bits are the level (two) and the mask (three); the shift drops the ten check bits.
            const uint32_t unmasked = first ^ 0x5412;
            EXPECT_EQ(int(unmasked >> 10), ppQRCorrectionIndex(level) << 3 | symbol.Mask);
        }
}

TEST(QRSymbol, ChoosesTheSmallestVersionAndRefusesWhatDoesNotFit)
{
    EXPECT_EQ(ppQRBuildSymbol("hello", Options(0, ecMedium)).Version, 1);
    // 14 bytes fill version 1-M exactly (4 + 8 + 112 = 124 of 128 bits).
    EXPECT_EQ(ppQRBuildSymbol(QByteArray(14, 'a'), Options(0, ecMedium)).Version, 1);
    // One byte more needs 4 + 8 + 120 = 132 bits, over the 128 of 1-M.
    EXPECT_EQ(ppQRBuildSymbol(QByteArray(15, 'a'), Options(0, ecMedium)).Version, 2);
    // Version 10 holds 271 bytes at L but not at H.
    const QByteArray large(271, 'x');
    // With the 16-bit count of version 10 this takes 4 + 16 + 2168 = 2188 of 2192 bits, so 271
    // bytes is the limit.
    EXPECT_EQ(ppQRBuildSymbol(large, Options(0, ecLow)).Version, 10);
    // The messages are compared too, since they tell two failures apart: here no version can be
    // chosen, below the version asked for is too small.
    try {
        ppQRBuildSymbol(large, Options(0, ecHigh));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "QRCode: Code Version not supported.");
    }
    try {
        // 20 bytes need 172 bits and 1-M has 128. A version that was asked for is not raised to
        // make the text fit.
        ppQRBuildSymbol(QByteArray(20, 'a'), Options(1, ecMedium));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "QRCode: Insufficient Code Version/ECC Level");
    }
    EXPECT_THROW(ppQRBuildSymbol("a", Options(11, ecMedium)), Exception);
    // Empty data is not an error: it gives a matrix of one cell holding 0, so a caller can still
    // index it.
    const TppQRSymbol empty = ppQRBuildSymbol({}, Options(0, ecMedium));
    ASSERT_EQ(empty.Matrix.size(), 1u);
    EXPECT_EQ(empty.Matrix[0][0], 0);
}

TEST(QRSymbol, TerminatorAndPadsFollowTheCapacity)
{
    // Version 1-L holds 152 bits: 4 + 8 + 8 x 17 = 148 leaves exactly 4 for
    // the terminator; 18 bytes (156 bits) go to version 2.
    const TppQRSymbol fits = ppQRBuildSymbol(QByteArray(17, 'a'), Options(0, ecLow));
    EXPECT_EQ(fits.Version, 1);
    // Numeric "1234567" in version 1-H (72 bits): 4 + 10 + 24 = 38 bits, a
    // terminator, then pads 236, 17 alternately from the sixth codeword.
    const TppQRSymbol numeric = ppQRBuildSymbol("1234567", Options(1, ecHigh, etqrNumeric));
    // Version 1-H has a single block, so its first nine codewords are the data stream in order,
    // without interleaving.
    const std::vector<uint8_t>& block = numeric.Blocks.front();
    // 0001 0000000111 0001111011 0111001000 0111, terminator 0000, two
    // filling zero bits.
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 9),
              (std::vector<uint8_t>{0x10, 0x1C, 0x7B, 0x72, 0x1C, 0x00, 0xEC, 0x11, 0xEC}));
}

TEST(QRSymbol, StructuredAppendHeaderComesFirst)
{
    TppQROptions options = Options(1, ecLow);
    // This is symbol 2 of 3. The header stores both numbers less one, hence the 0001 and 0010
    // below.
    options.StructureAppendM = 2;
    options.StructureAppendN = 3;
    options.StructureAppendParity = 0xA5;
    const TppQRSymbol symbol = ppQRBuildSymbol("ab", options);
    const std::vector<uint8_t>& b = symbol.Blocks.front();
    // 0011 0001 0010 10100101, then the byte mode 0100.
    EXPECT_EQ(b[0], 0x31);
    // The low half of the position byte's successor and the parity overlap: 0010 with 1010 makes
    // 0x2A, then 0101 with the mode 0100 makes 0x54.
    EXPECT_EQ(b[1], 0x2A);
    EXPECT_EQ(b[2], 0x54);
}

TEST(QRSymbol, DataOutsideTheModeGoesInBytes)
{
    // One letter among the digits moves the whole text to byte mode; no error is raised.
    const TppQRSymbol symbol = ppQRBuildSymbol("12a", Options(1, ecLow, etqrNumeric));
    // The mode indicator is the first four bits of the stream, so the high half of the first
    // codeword shows which mode was used.
    EXPECT_EQ(symbol.Blocks.front()[0] >> 4, 4); // byte mode indicator
    const TppQRSymbol alpha = ppQRBuildSymbol("AB-1", Options(1, ecLow, etqrAlphaNumeric));
    EXPECT_EQ(alpha.Blocks.front()[0] >> 4, 2);
    // The alphanumeric set has capitals only, so a lower-case letter also leads to bytes.
    EXPECT_EQ(ppQRBuildSymbol("Ab", Options(1, ecLow, etqrAlphaNumeric)).Blocks.front()[0] >> 4, 4);
}

TEST(QRSymbol, MatricesEqualZintsAtEveryVersionLevelAndTheMaskChosen)
{
    // zint's --secure 1 to 4 are the levels L, M, Q and H.
    const std::pair<TppErrorCorrection, int> levels[] = {{ecLow, 1}, {ecMedium, 2}, {ecStandard, 3}, {ecHigh, 4}};
    const QByteArray data("velmira"); // fits version 1 at level H
    for (int version = 1; version <= 10; ++version)
        for (const auto& [level, secure] : levels) {
            TppQROptions options;
            options.CodeVersion = version;
            options.ErrorCorrection = level;
            const TppQRSymbol symbol = ppQRBuildSymbol(data, options);
            // zint is told to use the mask the builder chose. The comparison therefore covers
            // codewords and module placement, but not whether that mask was the best one.
            const auto rows = ZintRows(58, QString::fromLatin1(data),
                                       {QStringLiteral("--vers=%1").arg(version), QStringLiteral("--secure=%1").arg(secure),
                                        QStringLiteral("--mask=%1").arg(symbol.Mask)});
            if (!rows)
                GTEST_SKIP() << "zint is not installed";
            const size_t n = symbol.Matrix.size();
            // Has to stop the test on a mismatch, because the loop below indexes zint's rows up to
            // n.
            ASSERT_EQ(rows->size(), n) << version << " " << secure;
            for (size_t r = 0; r < n; ++r) {
                // zint gives rows while the matrix is stored by column, so each row is collected
                // across the columns before comparing.
                std::string ours;
                for (size_t c = 0; c < n; ++c)
                    ours += symbol.Matrix[c][r] ? '1' : '0';
                EXPECT_EQ(ours, (*rows)[r].substr(0, n)) << "version " << version << " level " << secure << " row " << r;
            }
        }
}

TEST(QRSymbol, ZbarReadsEveryVersionAndLevel)
{
    for (int v = 1; v <= 10; ++v)
        for (TppErrorCorrection level : Levels) {
            // Fills each symbol to its limit: the header costs 2 codewords up to version 9 and 3
            // in version 10. The repeated text has 352 bytes, enough for the largest cut of 274 -
            // 3 = 271.
            const QByteArray text = QByteArray("the quick brown fox jumps over the lazy dog ")
                                        .repeated(8)
                                        .left(DataCodewords(v, level) - (v < 10 ? 2 : 3));
            const TppQRSymbol symbol = ppQRBuildSymbol(text, Options(v, level));
            const QString file = DrawModuleMatrix(symbol.Matrix, QStringLiteral("v%1%2").arg(v).arg(LevelNames[int(level)]));
            const auto lines = RunDecoder("zbarimg", {"-q", "--raw"}, file);
            if (!lines)
                GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
            EXPECT_EQ(lines->join(u'\n'), QString::fromLatin1(text)) << "version " << v << LevelNames[int(level)];
        }
}

TEST(QRCode, PaintsADecodableSymbolWithItsCaptionAndSize)
{
    TppQRCode code(nullptr);
    code.SetModuleSize(1059);
    code.SetQuietZone(1059);
    code.SetErrorCorrection(ecStandard);
    code.SetData(QStringLiteral("Proposta n\u00BA 42 \u2013 R$ 1.234,56"));
    const int n = int(code.GetMatrix().size());
    // The quiet zone is counted on both sides, and without a caption the symbol is square.
    EXPECT_EQ(code.GetWidth(), n * 1059 + 2 * 1059);
    EXPECT_EQ(code.GetHeight(), code.GetWidth());
    code.SetCaption(QStringLiteral("Proposta 42"));
    EXPECT_GT(code.GetHeight(), code.GetWidth());
    const QString file = SaveCanvasImage(400, 400, QStringLiteral("painted"), [&](TCanvas& canvas) {
        code.PaintToCanvas(canvas, 10, 10);
    });
    const auto lines = RunDecoder("ZXingReader", {}, file);
    if (!lines)
        GTEST_SKIP() << "ZXingReader (zxing-cpp-tools) is not installed";
    // ecStandard is the level that readers report as Q.
    EXPECT_TRUE(lines->contains(QStringLiteral("EC Level:   Q"))) << lines->join(u'\n').toStdString();
    // The Windows-1252 bytes of the text: "\u00BA" is BA, the dash 96.
    EXPECT_TRUE(lines->contains(QStringLiteral(
        "Bytes:      50 72 6F 70 6F 73 74 61 20 6E BA 20 34 32 20 96 20 52 24 20 31 2E 32 33 34 2C 35 36")))
        << lines->join(u'\n').toStdString();
}

TEST(QRCode, RefusesCharactersOutsideAnsiAndMarksUtf8)
{
    TppQRCode code(nullptr);
    // This character has no Windows-1252 byte, and the text is refused at once instead of being
    // encoded with a substitute.
    EXPECT_THROW(code.SetData(QStringLiteral("\u4E2D")), Exception);
    code.SetCharEncoding(bceUTF8);
    code.SetData(QStringLiteral("\u4E2D"));
    // Three bytes of mark and three of text need 60 bits with the header, which fits version 1
    // even at level H.
    EXPECT_EQ(code.GetCodeVersion(), 1);
    // A single character gives -1 instead of a parity; from two on, the bytes are XORed together,
    // here 0x61 ^ 0x62 = 3.
    EXPECT_EQ(code.CalcStructureAppendParity("a"), -1);
    EXPECT_EQ(code.CalcStructureAppendParity("ab"), 'a' ^ 'b');
}

// The text becomes bytes in the encoding, which the character encoding
// sets and which can be set on its own; only the character encoding puts
// the UTF-8 mark in front. Read back byte for byte by ZXing and by zbar.
TEST(QRCode, TheEncodingTurnsTheTextIntoBytesAndOnlyTheCharEncodingMarksIt)
{
    // SetUp changes a code that already has its text, Encoding is what GetEncoding must then
    // return, and Bytes is the expected content in hexadecimal.
    struct TCase {
        const char* Name;
        std::function<void(TppQRCode&)> SetUp;
        TppBarCodeCharEncodingType Encoding;
        const char* Bytes;
    };
    const TCase cases[] = {
        {"ansi", [](TppQRCode&) {}, bceANSI, "50 72 65 E7 6F"},
        {"utf8-marked", [](TppQRCode& c) { c.SetCharEncoding(bceUTF8); }, bceUTF8, "EF BB BF 50 72 65 C3 A7 6F"},
        {"utf8-unmarked", [](TppQRCode& c) { c.SetEncoding(bceUTF8); }, bceUTF8, "50 72 65 C3 A7 6F"},
        {"char-encoding-sets-it-back",
         [](TppQRCode& c) {
             c.SetEncoding(bceUTF8);
             // The unmarked ANSI of a new code is asked for again here, and the call still has to
             // undo the separate SetEncoding before it.
             c.SetCharEncoding(bceANSI);
         },
         bceANSI, "50 72 65 E7 6F"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TppQRCode code(nullptr);
        code.SetModuleSize(1059);
        code.SetQuietZone(4 * 1059);
        code.SetData(QStringLiteral("Pre\u00E7o"));
        // The text is set before this runs, so the code must encode it again from the characters
        // when an encoding changes.
        c.SetUp(code);
        EXPECT_EQ(code.GetEncoding(), c.Encoding);
        const QString file = SaveCanvasImage(200, 200, QStringLiteral("encoding-%1").arg(QLatin1String(c.Name)),
                                             [&](TCanvas& canvas) { code.PaintToCanvas(canvas, 0, 0); });
        const auto lines = RunDecoder("ZXingReader", {}, file);
        if (!lines)
            GTEST_SKIP() << "ZXingReader (zxing-cpp-tools) is not installed";
        EXPECT_TRUE(lines->contains(QStringLiteral("Bytes:      %1").arg(QLatin1String(c.Bytes))))
            << lines->join(u'\n').toStdString();
        const auto bytes = RunDecoder("zbarimg", {"-q", "--raw", "-Sbinary"}, file, true);
        // Without zbar only this second reading is dropped; the ZXing check above has already been
        // made.
        if (bytes) {
            // Latin-1 maps each byte to the character of the same number, so comparing the strings
            // compares the bytes.
            EXPECT_EQ(bytes->join(u'\n'), QString::fromLatin1(QByteArray::fromHex(QByteArray(c.Bytes))));
        }
    }
}

// Once the text is encoded, CodeVersion reads the version the symbol took;
// a version left to choose goes on choosing for later texts, and a version
// set stays. ZXing reads a symbol of the size of the version told: four
// pixels a module, from corner to corner.
TEST(QRCode, CodeVersionReadsTheVersionUsed)
{
    TppQRCode code(nullptr);
    code.SetModuleSize(1059);
    code.SetQuietZone(4 * 1059);
    EXPECT_EQ(code.GetCodeVersion(), 0);
    // Asked goes to SetCodeVersion, where 0 means choose; Used is what GetCodeVersion must return
    // after encoding.
    struct TStep {
        const char* Data;
        int32_t Asked;
        int32_t Used;
    };
    // One code takes the steps in turn, so their order matters: the short text after the long one
    // must come back to version 1. The long text's 60 ANSI bytes need 62 codewords with the
    // header, above the 55 of 3-L but within the 64 of 4-M.
    const TStep steps[] = {
        {"curto", 0, 1},
        {"um texto bem mais longo que pede uma vers\u00E3o maior do s\u00EDmbolo", 0, 4},
        {"curto", 0, 1},
        {"curto", 3, 3},
        {"outro texto curto", 3, 3},
        {"curto", 0, 1},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Data);
        code.SetCodeVersion(step.Asked);
        code.SetData(QString::fromUtf8(step.Data));
        EXPECT_EQ(code.GetCodeVersion(), step.Used);
        EXPECT_EQ(int32_t(code.GetMatrix().size()), 4 * step.Used + 17);
        const QString file = SaveCanvasImage(300, 300, QStringLiteral("version-%1").arg(step.Used),
                                             [&](TCanvas& canvas) { code.PaintToCanvas(canvas, 0, 0); });
        const auto lines = RunDecoder("ZXingReader", {}, file);
        if (!lines)
            GTEST_SKIP() << "ZXingReader (zxing-cpp-tools) is not installed";
        // Captures the x of the first two corners, which span the top edge. Version 4 has 33
        // modules, so they lie about 132 pixels apart.
        static const QRegularExpression corners(QStringLiteral("^Position: +(\\d+)x\\d+ (\\d+)x"));
        // value(0) yields an empty string when no position was printed, so the assertion below
        // fails instead of an index going out of range.
        const QRegularExpressionMatch match = corners.match(lines->filter(QStringLiteral("Position:")).value(0));
        ASSERT_TRUE(match.hasMatch()) << lines->join(u'\n').toStdString();
        EXPECT_EQ((match.captured(2).toInt() - match.captured(1).toInt()) / 4, 4 * step.Used + 17);
    }
    // A version beyond the ones made, or a text too long for any, is
    // refused and leaves the symbol as it was.
    EXPECT_THROW(code.SetCodeVersion(11), Exception);
    EXPECT_EQ(code.GetCodeVersion(), 1);
    code.SetCodeVersion(0);
    // With the version left to choose, 300 characters exceed the 271 bytes that the largest
    // version holds at its lowest level.
    EXPECT_THROW(code.SetData(QString(300, u'x')), Exception);
    EXPECT_EQ(code.GetCodeVersion(), 1);
    EXPECT_EQ(int32_t(code.GetMatrix().size()), 21);
}

// A new module size resizes the symbol at once, so it is painted inside its
// bounds whatever order the settings come in.
TEST(QRCode, AModuleSizeSetAfterTheDataResizesTheSymbol)
{
    TppQRCode code(nullptr);
    code.SetQuietZone(4 * 1059);
    code.SetModuleSize(1059);
    code.SetData(QStringLiteral("Proposta 42"));
    code.SetModuleSize(2 * 1059);
    // The 21 modules double in size while the quiet zone keeps the length it was given: 44478 +
    // 8472 = 52950.
    EXPECT_EQ(code.GetWidth(), 21 * 2 * 1059 + 2 * 4 * 1059);
    EXPECT_EQ(code.GetHeight(), code.GetWidth());
    const QString file = SaveCanvasImage(300, 300, QStringLiteral("module-size-after"),
                                         [&](TCanvas& canvas) { code.PaintToCanvas(canvas, 0, 0); });
    const auto lines = RunDecoder("zbarimg", {"-q", "--raw"}, file);
    if (!lines)
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    EXPECT_EQ(lines->join(u'\n'), QStringLiteral("Proposta 42"));
}

TEST(QRCode, ModuleSizeForDimensionsNeverDividesToZero)
{
    TppQRCode code(nullptr);
    // The smaller side decides, divided by the 21 modules of version 1 with no quiet zone taken
    // off: 1190.
    EXPECT_EQ(code.GetModuleSizeForDimensions(25000, 30000, "hello"), 25000 / 21);
    // 5 / 21 would round down to 0 and give a symbol without size, so the result is raised to 1.
    EXPECT_EQ(code.GetModuleSizeForDimensions(5, 5, "hello"), 1);
}

} // namespace
