/*
 * Checks a Data Matrix encoder on its own and then the component that paints its symbols. The
 * encoder takes bytes and a string with one scheme letter per byte, and returns a symbol with its
 * size, codewords and module matrix, or no size and messages saying why. Its results are held
 * against codewords worked out by hand, against error correction recomputed here with separate
 * field arithmetic, and against the dmtxwrite and dmtxread tools. Tests that need a tool skip
 * themselves when it is not installed.
 */
#include "report/components/ppBarCode2DDataMatrix.h"

#include "platform/rtl/Exceptions.h"

#include "SymbolImages.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// GF(256) over x^8 + x^5 + x^3 + x^2 + 1 (301), apart from the encoder.
uint8_t GfMul(uint8_t a, uint8_t b)
{
    // Sixteen bits, so that the bit shifted out of the byte is still there to be tested.
    uint16_t product = 0;
    uint16_t x = a;
    // Shift and add, with XOR as the addition. When x reaches 256 or more, the XOR with 301 clears
    // bit 8 and brings it back into a byte: 128 times 2 is 256, and 256 ^ 301 = 45.
    for (; b; b >>= 1) {
        if (b & 1)
            product ^= x;
        x <<= 1;
        if (x & 0x100)
            x ^= 301;
    }
    return uint8_t(product);
}

// Every block (data then correction, interleaved by the block count) has
// zero syndromes at alpha^1 .. alpha^ecc.
bool DataMatrixSyndromesVanish(const TppDataMatrixSymbol& aSymbol)
{
    // Callers must have made sure that Size is set, as it is dereferenced unchecked.
    const TppDataMatrixSize& size = *aSymbol.Size;
    // The 2 added serves the largest symbol, whose 1558 data codewords don't divide evenly: 1560
    // gives 10 blocks. Elsewhere it is lost in the integer division, as in (3 + 2) / 3 = 1 for
    // 10x10.
    const int blocks = (size.DataCodewords + 2) / size.BlockData;
    for (int b = 0; b < blocks; ++b) {
        std::vector<uint8_t> block;
        // Block b owns the codewords b, b + blocks, b + 2 * blocks and so on. The correction
        // codewords follow all the data and are dealt out with the same stride.
        for (int i = b; i < size.DataCodewords; i += blocks)
            block.push_back(aSymbol.Codewords[size_t(i)]);
        for (int k = 0; k < size.BlockEcc; ++k)
            block.push_back(aSymbol.Codewords[size_t(size.DataCodewords + b + k * blocks)]);
        // Evaluates the block as a polynomial at alpha^j by Horner's rule, with alpha = 2. An
        // intact block has a root at each of these points, so any remainder other than zero means
        // wrong correction or wrong interleaving.
        uint8_t alphaJ = 2;
        for (int j = 1; j <= size.BlockEcc; ++j) {
            uint8_t s = 0;
            for (uint8_t c : block)
                s = GfMul(s, alphaJ) ^ c;
            if (s != 0)
                return false;
            alphaJ = GfMul(alphaJ, 2);
        }
    }
    return true;
}

std::vector<uint8_t> Codewords(std::initializer_list<int> aValues)
{
    std::vector<uint8_t> v;
    for (int x : aValues)
        v.push_back(uint8_t(x));
    return v;
}

TEST(DataMatrixSymbol, AsciiDigitPairsAndCorrectionOfTheStandardExample)
{
    // A pair of digits becomes 130 plus its value: 12, 34 and 56 give 142, 164 and 186. These fill
    // the three data codewords of a 10x10 symbol, and the other five are correction.
    const TppDataMatrixSymbol symbol = ppDataMatrixEncode("123456", "AAAAAA", 10, 10, false);
    ASSERT_TRUE(symbol.Size);
    EXPECT_EQ(symbol.Codewords, Codewords({142, 164, 186, 114, 25, 5, 88, 102}));
    // The digit left without a partner is coded as its ASCII value plus one: '5' is 53, so 54.
    EXPECT_EQ(ppDataMatrixEncode("12345", "AAAAA", 10, 10, false).DataCodewords, Codewords({142, 164, 54}));
}

TEST(DataMatrixSymbol, EncodationSchemesGiveTheirCodewords)
{
    // Base 256: latch, then the length and bytes randomised by position.
    const TppDataMatrixSymbol binary = ppDataMatrixEncode("ABC", "BBB", 0, 0, false);
    ASSERT_TRUE(binary.Size);
    const auto& b = binary.DataCodewords;
    EXPECT_EQ(b[0], 231);
    // Positions count from 1, so b[1] is position 2. The length 3 there becomes 3 + 298 % 255 + 1
    // = 47. 'A' at position 3 gives 65 + 192 + 1 = 258, which wraps to 2.
    auto randomised = [](int value, int position) { int v = value + (149 * position) % 255 + 1; return v <= 255 ? v : v - 256; };
    EXPECT_EQ(b[1], randomised(3, 2));
    EXPECT_EQ(b[2], randomised('A', 3));
    EXPECT_EQ(b[4], randomised('C', 5));
    // C40: latch 230, (1600 * 14 + 40 * 15 + 16 + 1) = 23017 -> 89, 233.
    const TppDataMatrixSymbol c40 = ppDataMatrixEncode("ABC", "CCC", 0, 0, false);
    // The three codewords fill the smallest symbol exactly, so no unlatch is written.
    EXPECT_EQ(c40.DataCodewords, Codewords({230, 89, 233}));
    // With room left: unlatch 254, pad 129, then the 253-state pads.
    const TppDataMatrixSymbol padded = ppDataMatrixEncode("ABC", "CCC", 12, 12, false);
    EXPECT_EQ(padded.DataCodewords, Codewords({230, 89, 233, 254, 129}));
    // Index 7 is position 8, the last codeword of a 14x14 symbol: latch, four for the text,
    // unlatch and the plain 129 come before it. 129 + 1192 % 253 + 1 = 310 exceeds 254, so the pad
    // is 56.
    const int pad = 129 + (149 * 8) % 253 + 1;
    EXPECT_EQ(ppDataMatrixEncode("ABCABC", "CCCCCC", 14, 14, false).DataCodewords[7], pad <= 254 ? pad : pad - 254);
    // After the latch and three codewords a 14x14 symbol has four of its eight left, which is room
    // enough to need the unlatch: 31 in six bits, then two zero bits, makes 124.
    const TppDataMatrixSymbol edifact = ppDataMatrixEncode("ABCD", "EEEE", 14, 14, false);
    // 240, then A B C D as 6-bit values 1 2 3 4 in three codewords, then
    // the unlatch alone.
    EXPECT_EQ(std::vector<uint8_t>(edifact.DataCodewords.begin(), edifact.DataCodewords.begin() + 5),
              Codewords({240, 0x04, 0x20, 0xC4, 124}));
}

TEST(DataMatrixSymbol, EdifactEndsAsReadersReturnToAsciiInTheLastTwoCodewords)
{
    // Readers take whatever starts within the last two data codewords as
    // ASCII: an unlatch there would read as "{" (the data codewords are
    // those of dmtxwrite -e e).
    struct TCase {
        const char* Data;
        int Size;
        std::vector<uint8_t> Expected;
    } cases[] = {
        {"ABCD", 12, Codewords({240, 4, 32, 196, 129})},
        {"ABCDE", 12, Codewords({240, 4, 32, 196, 70})},
        {"ABCDEF", 14, Codewords({240, 4, 32, 196, 20, 103, 192, 129})},
        {"EDIFACT:42=?", 16, Codewords({240, 20, 66, 70, 4, 53, 58, 211, 47, 127, 129, 147})},
    };
    // With 12x12 a single codeword is left after "ABCD", so the pad 129 or the ASCII 70 for 'E'
    // follows directly. "ABCDEF" has more room: E, F, the unlatch and zero bits pack into 20, 103,
    // 192. In the last case the twelve characters end right before the final two codewords, which
    // are plain pads.
    for (const TCase& c : cases) {
        const QByteArray data(c.Data);
        EXPECT_EQ(ppDataMatrixEncode(data, QByteArray(data.size(), 'E'), c.Size, c.Size, false).DataCodewords,
                  c.Expected)
            << c.Data;
    }
}

TEST(DataMatrixSymbol, SizeSearchAndItsMessages)
{
    struct Case {
        const char* Data;
        // One scheme letter per byte of data; an empty string leaves the choice to the optimiser.
        const char* Encoding;
        // Zero for both lets the encoder search for a size.
        int Columns, Rows;
        bool Square;
        int ExpectColumns, ExpectRows; // 0: no symbol
        const char* Message;
    };
    // Sixteen digits make 8 codewords and just fill 14x14. A seventeenth makes 9, for which the
    // 32x8 rectangle is the next size with room; asking for a square symbol moves the choice on to
    // 16x16.
    const Case cases[] = {
        {"1234567890123456", "AAAAAAAAAAAAAAAA", 0, 0, false, 14, 14, ""},   // 8 codewords
        {"12345678901234567", "AAAAAAAAAAAAAAAAA", 0, 0, false, 32, 8, ""},  // 9 codewords
        {"12345678901234567", "AAAAAAAAAAAAAAAAA", 0, 0, true, 16, 16, ""},
        {"12345678", "AAAAAAAA", 0, 0, false, 12, 12, ""},                   // 4: before 8x18
        {"abcdefg", "", 10, 10, false, 0, 0, "Cannot make barcode fit 10x10"},
        {"abcdefg", "AAAAAAA", 10, 10, false, 0, 0, "Barcode too long for 10x10"},
        {"abc", "XXX", 0, 0, false, 0, 0, "Cannot encode char a in X12"},
        {"abc", "AA", 0, 0, false, 0, 0, "Encoding string too short"},
        {"abc", "AAA", 11, 10, false, 0, 0, "Invalid Size 11x10"},
    };
    for (const Case& c : cases) {
        const TppDataMatrixSymbol symbol = ppDataMatrixEncode(c.Data, c.Encoding, c.Columns, c.Rows, c.Square);
        if (c.ExpectColumns == 0) {
            EXPECT_FALSE(symbol.Size) << c.Data;
            // Looks for the message among those reported, as the encoder may add others. The
            // continue below keeps the size checks away from a symbol that has none.
            EXPECT_TRUE(symbol.Messages.contains(QString::fromLatin1(c.Message)))
                << c.Data << ": " << symbol.Messages.join(u'|').toStdString();
            continue;
        }
        ASSERT_TRUE(symbol.Size) << c.Data;
        EXPECT_EQ(symbol.Size->Columns, c.ExpectColumns) << c.Data;
        EXPECT_EQ(symbol.Size->Rows, c.ExpectRows) << c.Data;
        EXPECT_TRUE(DataMatrixSyndromesVanish(symbol)) << c.Data;
    }
    // In ASCII an 'x' takes one codeword, so this is one more than the 1558 the largest symbol
    // holds.
    const QByteArray tooLong(1559, 'x');
    const TppDataMatrixSymbol none = ppDataMatrixEncode(tooLong, QByteArray(tooLong.size(), 'A'), 0, 0, false);
    EXPECT_TRUE(none.Messages.contains(QStringLiteral("Cannot find suitable size, encode error")));
    QStringList messages;
    EXPECT_TRUE(ppDataMatrixOptimise({}, true, &messages).isEmpty());
    EXPECT_EQ(messages, QStringList{QStringLiteral("EncMake: No Length")});
}

TEST(DataMatrixSymbol, CorrectionOfEveryInterleavedSizeHasZeroSyndromes)
{
    for (const TppDataMatrixSize& size : ppDataMatrixSizes()) {
        // Base 256 needs a latch and one or two length codewords, hence the 3 held back. The
        // repeated text is 1900 bytes long, enough for the largest size, while 10x10 with its
        // three data codewords gets empty data.
        const QByteArray data = QByteArray("Velmira 0123456789 ").repeated(100).left(size.DataCodewords - 3);
        const TppDataMatrixSymbol symbol = ppDataMatrixEncode(data, QByteArray(data.size(), 'B'), size.Columns, size.Rows, false);
        ASSERT_TRUE(symbol.Size) << size.Columns << "x" << size.Rows;
        EXPECT_TRUE(DataMatrixSyndromesVanish(symbol)) << size.Columns << "x" << size.Rows;
        // The matrix is indexed by column first, then by row.
        EXPECT_EQ(int(symbol.Matrix.size()), size.Columns);
        EXPECT_EQ(int(symbol.Matrix[0].size()), size.Rows);
    }
}

TEST(DataMatrixSymbol, CodewordsEqualDmtxwritesForAFixedEncodationAndSize)
{
    struct TCase {
        QByteArray Data;
        char Scheme;    // ours
        char DmtxWrite; // dmtxwrite -e
        // dmtxwrite names sizes as rows by columns, so its "12x26" is 26 columns and 12 rows in
        // the fields below.
        const char* Size;
        int Columns, Rows;
    } cases[] = {
        {"Velmira 2026", 'A', 'a', "16x16", 16, 16},
        {"VELMIRA PROPOSTA 42", 'C', 'c', "18x18", 18, 18},
        {"velmira proposta 42", 'T', 't', "18x18", 18, 18},
        {"ABC*123>XYZ", 'X', 'x', "16x16", 16, 16},
        {"EDIFACT:42=?", 'E', 'e', "16x16", 16, 16},
        {"EDIFACT:42=?", 'E', 'e', "22x22", 22, 22},
        {"Pre\xE7o 1.234,56", 'B', '8', "18x18", 18, 18},
        {"123456", 'A', 'a', "12x26", 26, 12},
    };
    QTemporaryDir folder;
    for (const TCase& c : cases) {
        QFile input(folder.filePath(QStringLiteral("data")));
        // The file is reused for all cases. Truncating keeps the end of a longer text from staying
        // behind a shorter one, and closing it gets the bytes to disk before the tool runs.
        ASSERT_TRUE(input.open(QIODevice::WriteOnly | QIODevice::Truncate));
        input.write(c.Data);
        input.close();
        const auto lines = RunDecoder(QStringLiteral("dmtxwrite"),
                                      {QStringLiteral("-e"), QString(QChar(c.DmtxWrite)), QStringLiteral("-s"),
                                       QLatin1String(c.Size), QStringLiteral("-c")},
                                      input.fileName());
        if (!lines)
            GTEST_SKIP() << "dmtxwrite (dmtx-utils) is not installed";
        std::vector<uint8_t> theirs;
        // Codeword lines have one character, a colon and then the number from the third character
        // on. Other lines are passed over.
        for (const QString& line : *lines)
            if (line.size() > 2 && line[1] == u':')
                theirs.push_back(uint8_t(line.mid(2).toInt()));
        const TppDataMatrixSymbol ours =
            ppDataMatrixEncode(c.Data, QByteArray(c.Data.size(), c.Scheme), c.Columns, c.Rows, false);
        // Compares data and correction together, so scheme, padding and error correction must all
        // agree with the tool.
        EXPECT_EQ(ours.Codewords, theirs) << c.Data.toStdString() << " " << c.Size;
    }
}

TEST(DataMatrixSymbol, DmtxreadReadsEverySchemeAndSize)
{
    struct Case {
        QByteArray Data;
        char Scheme; // 0: the optimiser
        int Columns, Rows;
    };
    // The sizes given by hand reach symbols with several regions and blocks. The 272 bytes in Base
    // 256 also exceed 249, the most a single length codeword can state, so a second one is needed.
    const Case cases[] = {
        {"Velmira 2026", 'A', 0, 0},
        {"VELMIRA QUOTATION 42", 'C', 0, 0},
        {"velmira quotation 42", 'T', 0, 0},
        {"ABC*123>XYZ", 'X', 0, 0},
        {"VELMIRA.EDIFACT:42", 'E', 0, 0},
        {"Pre\xE7o R$ 1.234,56", 'B', 0, 0},
        {"Mixed 1234567890 text with UPPER and lower, \xE7\xE3o", 0, 0, 0},
        {QByteArray("0123456789").repeated(30), 0, 0, 0},
        {"rectangular", 'A', 26, 12},
        {QByteArray("Four regions of data ").repeated(2), 'A', 32, 32},
        {QByteArray("Sixteen regions ").repeated(17), 'B', 64, 64},
        {QByteArray("x").repeated(1500), 'A', 144, 144},
    };
    for (const Case& c : cases) {
        const QByteArray encoding = c.Scheme ? QByteArray(c.Data.size(), c.Scheme) : QByteArray();
        const TppDataMatrixSymbol symbol = ppDataMatrixEncode(c.Data, encoding, c.Columns, c.Rows, false);
        ASSERT_TRUE(symbol.Size) << c.Data.toStdString() << symbol.Messages.join(u'|').toStdString();
        // The name carries the size and the scheme, with 'o' for the optimiser, so the image of a
        // case can be told from the others.
        const QString file = DrawModuleMatrix(symbol.Matrix, QStringLiteral("dm%1x%2%3").arg(symbol.Size->Columns).arg(symbol.Size->Rows).arg(c.Scheme ? QChar(c.Scheme) : QChar(u'o')), 4, true);
        const auto lines = RunDecoder("dmtxread", {"-v", "-N1"}, file, true, true);
        if (!lines)
            GTEST_SKIP() << "dmtxread (dmtx-utils) is not installed";
        // The tool reports rows first, the reverse of the order used here.
        const QString size = QStringLiteral("Matrix Size: %1 x %2").arg(symbol.Size->Rows).arg(symbol.Size->Columns);
        EXPECT_TRUE(lines->join(u'\n').contains(size)) << lines->join(u'\n').toStdString();
        // Searched for within the output, since -v adds lines of its own around the decoded text.
        // The data is Latin-1, so it is converted as such.
        EXPECT_TRUE(lines->join(u'\n').contains(QString::fromLatin1(c.Data)))
            << c.Data.toStdString() << "\n" << lines->join(u'\n').toStdString();
    }
}

TEST(DataMatrix, EmptyDataDrawsNothingAndRaisesNothing)
{
    TppDataMatrix code(nullptr);
    code.SetModuleSize(500);
    code.SetData(QString());
    EXPECT_TRUE(code.GetByteMatrix().empty());
    // Without a symbol there is no column count to divide the width by, and the answer is 1.
    EXPECT_EQ(code.GetModuleSizeForDimensions(10000, 10000, QString()), 1);
    // The image is not examined: painting an empty matrix only has to return without raising.
    SaveCanvasImage(50, 50, QStringLiteral("empty"), [&](TCanvas& canvas) { code.PaintToCanvas(canvas, 0, 0); });
}

TEST(DataMatrix, RaisesWithAllMessagesWhenNoSymbolCanBeMade)
{
    TppDataMatrix code(nullptr);
    code.SetEncodeType(etdmX12);
    // Caught by hand and not with EXPECT_THROW, because the text matters: the encoder's message
    // must arrive in quotes behind the component's prefix.
    try {
        code.SetData(QStringLiteral("abc"));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Barcode Creation Error: \"Cannot encode char a in X12\"");
    }
    // This character has no Latin-1 byte. Only the raise is checked, not its text.
    EXPECT_THROW(code.SetData(QStringLiteral("\u4E2D")), Exception);
}

TEST(DataMatrix, PaintsADecodableSymbolAtTheModuleSize)
{
    TppDataMatrix code(nullptr);
    code.SetEncodeType(etdmAuto);
    code.SetModuleSize(1059);
    code.SetQuietZone(2118);
    code.SetData(QStringLiteral("Cota\u00E7\u00E3o 42: R$ 1.234,56"));
    // The quiet zone, here two modules wide, is counted on both sides of the symbol.
    EXPECT_EQ(code.GetWidth(), code.GetMatrixWidth() * 1059 + 2 * 2118);
    // The narrower side, 22000, decides. The division rounds down so that the symbol fits: 22
    // columns, for example, would give 1000.
    EXPECT_EQ(code.GetModuleSizeForDimensions(22000, 30000, code.GetData()), 22000 / code.GetMatrixWidth());
    const QString file = SaveCanvasImage(300, 300, QStringLiteral("painted"), [&](TCanvas& canvas) {
        code.PaintToCanvas(canvas, 5, 5);
    });
    const auto lines = RunDecoder("dmtxread", {"-N1"}, file, true);
    if (!lines)
        GTEST_SKIP() << "dmtxread (dmtx-utils) is not installed";
    // Without -v the output is the decoded text alone, so it can be compared whole, as Latin-1
    // bytes.
    EXPECT_EQ(lines->join(u'\n').toLatin1(), QByteArray("Cota\xE7\xE3o 42: R$ 1.234,56"));
}

} // namespace
