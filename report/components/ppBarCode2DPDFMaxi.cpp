/*
 * Encodes text as PDF417 and MaxiCode symbols and paints them. Data runs from text to Windows-1252
 * bytes, to codewords, to the error correction added to them; free functions do these steps and
 * the controls keep the result. A setting that shapes the symbol goes through ChangeSetting, which
 * re-encodes where needed, recomputes the size and takes the change back on an error. Painting
 * first converts to device pixels, then PaintLayout places caption and symbol and calls the
 * symbology's PaintModules, which reads the stored codewords. Both symbologies take their tables
 * from compressed resources, parsed on first use.
 */
#include "report/components/ppBarCode2DPDFMaxi.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/Resources.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/Clipbrd.h"

#include <QList>

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>
#include <tuple>

namespace {

// Puts fields back to what they held when it was made, however the scope
// ends: painting converts lengths to device pixels in place.
template <class... T> class TRestoreFields {
public:
    // The values are copied here, so make the guard before the first field is changed. Assigning
    // to the tuple of references writes through to the fields.
    explicit TRestoreFields(T&... aFields) : FFields(aFields...), FValues(aFields...) {}
    ~TRestoreFields() { FFields = FValues; }
    TRestoreFields(const TRestoreFields&) = delete;
    TRestoreFields& operator=(const TRestoreFields&) = delete;

private:
    std::tuple<T&...> FFields;
    std::tuple<T...> FValues;
};

// ------------------------------------------------------------------ Tables

// A table resource that does not parse is a broken build, but it must still
// end in an error rather than a wrong symbol.
[[noreturn]] void CorruptTable(const char* aName)
{
    throw E2DBarcodeError(QStringLiteral("The %1 table is corrupt").arg(QLatin1String(aName)));
}

// The lines of a compressed text resource, split into integer fields; lines
// starting with "#" are comments.
std::vector<std::vector<int64_t>> TableLines(const char* aName, char aKind)
{
    const std::optional<QByteArray> packed = FindResource(QLatin1String(aName));
    if (!packed)
        CorruptTable(aName);
    // Data that does not unpack gives an empty text and so no lines, which the callers notice by
    // their counts of 929 patterns and 33 rows.
    const QByteArray text = qUncompress(*packed);
    std::vector<std::vector<int64_t>> lines;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty() || line[0] != aKind)
            continue;
        std::vector<int64_t> fields;
        for (const QByteArray& field : line.mid(1).simplified().split(' ')) {
            bool ok = false;
            fields.push_back(field.toLongLong(&ok, 0));
            if (!ok)
                CorruptTable(aName);
        }
        lines.push_back(std::move(fields));
    }
    return lines;
}

// Patterns is indexed by cluster and codeword, Text by sub-mode and character. A Text value of -1
// means that the sub-mode lacks the character.
struct TPDF417Tables {
    std::array<std::array<uint32_t, 929>, 3> Patterns{};
    std::array<std::array<int8_t, 128>, 4> Text{};
};

const TPDF417Tables& PDF417Tables()
{
    static const TPDF417Tables tables = [] {
        TPDF417Tables t;
        for (auto& subMode : t.Text)
            subMode.fill(-1);
        int32_t patterns = 0;
        for (const auto& f : TableLines("PDF417", 'P')) {
            if (f.size() != 4 || f[0] < 0 || f[0] > 928)
                CorruptTable("PDF417");
            for (size_t k = 0; k < 3; ++k)
                t.Patterns[k][size_t(f[0])] = uint32_t(f[k + 1] & 0x1FFFF);
            ++patterns;
        }
        for (const auto& f : TableLines("PDF417", 'T')) {
            if (f.size() != 3 || f[0] < 0 || f[0] > 3 || f[1] < 0 || f[1] > 28 || f[2] < 0 || f[2] > 127)
                CorruptTable("PDF417");
            t.Text[size_t(f[0])][size_t(f[2])] = int8_t(f[1]);
        }
        if (patterns != 929)
            CorruptTable("PDF417");
        return t;
    }();
    return tables;
}

// Map holds for each place of the 33 by 30 grid the number of its data bit, 1 to 864 (144
// codewords of 6 bits), 0 for a light module or -1 for one that is dark whatever the data. Sets
// gives a character's value in each code set, -1 where it has none.
struct TMaxiCodeTables {
    std::array<std::array<int16_t, 30>, 33> Map{};
    std::array<std::array<int8_t, 256>, 5> Sets{};
};

const TMaxiCodeTables& MaxiCodeTables()
{
    static const TMaxiCodeTables tables = [] {
        TMaxiCodeTables t;
        for (auto& set : t.Sets)
            set.fill(-1);
        const auto rows = TableLines("MAXICODE", 'M');
        if (rows.size() != 33)
            CorruptTable("MAXICODE");
        for (size_t i = 0; i < 33; ++i) {
            if (rows[i].size() != 30)
                CorruptTable("MAXICODE");
            for (size_t j = 0; j < 30; ++j) {
                if (rows[i][j] < -1 || rows[i][j] > 864)
                    CorruptTable("MAXICODE");
                t.Map[i][j] = int16_t(rows[i][j]);
            }
        }
        for (const auto& f : TableLines("MAXICODE", 'S')) {
            if (f.size() != 3 || f[0] < 0 || f[0] > 4 || f[1] < 0 || f[1] > 63 || f[2] < 0 || f[2] > 255)
                CorruptTable("MAXICODE");
            t.Sets[size_t(f[0])][size_t(f[2])] = int8_t(f[1]);
        }
        return t;
    }();
    return tables;
}

// ------------------------------------------------------------------ Escapes

bool IsDigit(char aChar) { return aChar >= '0' && aChar <= '9'; }

// The number of aCount digits at aPos, or -1.
int32_t DigitsAt(const QByteArray& aData, qsizetype aPos, int32_t aCount)
{
    if (aPos + aCount > aData.size())
        return -1;
    int32_t value = 0;
    for (int32_t i = 0; i < aCount; ++i) {
        if (!IsDigit(aData[aPos + i]))
            return -1;
        value = value * 10 + (aData[aPos + i] - '0');
    }
    return value;
}

int32_t HexDigit(char aChar)
{
    if (IsDigit(aChar))
        return aChar - '0';
    if (aChar >= 'A' && aChar <= 'F')
        return aChar - 'A' + 10;
    if (aChar >= 'a' && aChar <= 'f')
        return aChar - 'a' + 10;
    return -1;
}

// The byte of two hexadecimal digits at aPos, or -1. Only the digits
// themselves count: no sign and no blank before them.
int32_t HexAt(const QByteArray& aData, qsizetype aPos)
{
    if (aPos + 2 > aData.size())
        return -1;
    const int32_t high = HexDigit(aData[aPos]);
    const int32_t low = HexDigit(aData[aPos + 1]);
    return high >= 0 && low >= 0 ? high * 16 + low : -1;
}

// What an escape reader gives: a character, or codewords to emit as they
// stand.
struct TEscaped {
    int32_t Char = -1;
    std::vector<int32_t> Raw;
};

// The escapes both symbologies share: a decimal or hexadecimal character
// code and a doubled backslash. aPos is on the backslash; false when none
// applies.
bool CommonEscape(const QByteArray& aData, qsizetype& aPos, TEscaped& aOut)
{
    // aPos moves only when an escape matches, so the caller can try its own escapes from the same
    // place. "\065" gives character 65 and moves by 4; "\300" is over 255 and matches nothing
    // here.
    const int32_t decimal = DigitsAt(aData, aPos + 1, 3);
    if (decimal >= 0 && decimal <= 255) {
        aOut.Char = decimal;
        aPos += 4;
        return true;
    }
    const char letter = aData[aPos + 1];
    if ((letter == 'X' || letter == 'x') && HexAt(aData, aPos + 2) >= 0) {
        aOut.Char = HexAt(aData, aPos + 2);
        aPos += 4;
        return true;
    }
    if (letter == '\\') {
        aOut.Char = '\\';
        aPos += 2;
        return true;
    }
    return false;
}

[[noreturn]] void TooLarge() { throw E2DBarcodeError(QStringLiteral("Code too large for barcode")); }

[[noreturn]] void GLIOutOfRange() { throw E2DBarcodeError(QStringLiteral("GLI value out of range")); }

// ------------------------------------------------------------------ PDF417

constexpr int32_t TextLatch = 900;
// These codewords switch the reader's mode. ByteLatch6 announces a byte run whose length is a
// multiple of six, ByteLatch any other; ByteShift covers the one byte after it.
constexpr int32_t ByteLatch = 901;
constexpr int32_t NumericLatch = 902;
constexpr int32_t ByteShift = 913;
constexpr int32_t ByteLatch6 = 924;
constexpr int32_t Pad = 900;
// The most codewords a symbol holds, its descriptor included.
constexpr int32_t MaxCodewords = 928;

// The order matters: the values index the Text table and both sides of the switch table in
// SwitchTo.
enum TSubMode { smAlpha, smLower, smMixed, smPunctuation };

int32_t TextValue(int32_t aSubMode, int32_t aChar)
{
    if (aChar < 0 || aChar > 127)
        return -1;
    return PDF417Tables().Text[size_t(aSubMode)][size_t(aChar)];
}

bool HasTextValue(int32_t aChar)
{
    for (int32_t s = smAlpha; s <= smPunctuation; ++s)
        if (TextValue(s, aChar) >= 0)
            return true;
    return false;
}

// The PDF417 high-level encoding of one data text.
class TPDF417Encoder {
public:
    // Only a reference to the data is kept, so the bytes must outlive the encoder.
    explicit TPDF417Encoder(const QByteArray& aData) : FData(aData), FSize(aData.size()) {}

    std::vector<int32_t> Encode()
    {
        // The first codeword is held open for the length descriptor, which ppPDF417SymbolCodewords
        // fills in once the shape is known. Empty data leaves that one alone.
        FOut.assign(1, 0);
        if (FSize == 0)
            return FOut;
        // A numeric start is announced by one digit in text compaction,
        // which the symbol begins in without a mode codeword.
        if (NumericRunAt(0)) {
            Text(1);
            Numeric();
        } else if (TextRunAt(0)) {
            Text(FSize);
        }
        // Every branch takes at least one character, so the loop ends. Text stops by itself where
        // a numeric run begins or a character has no text value, and the mode is chosen anew from
        // there.
        while (FPos < FSize) {
            if (NumericRunAt(FPos)) {
                Numeric();
            } else if (TextRunAt(FPos)) {
                Emit(TextLatch);
                Text(FSize);
            } else {
                Bytes(ByteRunLength(FPos));
            }
        }
        return FOut;
    }

private:
    uint8_t At(qsizetype aPos) const { return uint8_t(FData[aPos]); }

    void Emit(int32_t aCodeword)
    {
        // Data that cannot fit stops here, however long it is.
        if (qsizetype(FOut.size()) >= MaxCodewords)
            TooLarge();
        // The descriptor's slot counts too: 927 codewords are left for data and mode changes.
        FOut.push_back(aCodeword);
    }

    // Only short data is worth numeric compaction; the last character never
    // counts.
    bool NumericRunAt(qsizetype aPos) const
    {
        if (FSize > 39)
            return false;
        qsizetype count = 0;
        // Fifteen digits alone count as fourteen and start a numeric run; fourteen count as
        // thirteen and stay text.
        while (aPos + count < FSize - 1 && IsDigit(FData[aPos + count]))
            ++count;
        return count >= 14;
    }

    bool TextRunAt(qsizetype aPos) const
    {
        // Text takes over for six characters in a row, or for fewer when they reach the end of the
        // data; a shorter stretch in between stays in the byte run.
        qsizetype count = 0;
        while (aPos + count < FSize && count < 6 && HasTextValue(At(aPos + count)))
            ++count;
        return count == 6 || (count > 0 && aPos + count == FSize);
    }

    qsizetype ByteRunLength(qsizetype aPos) const
    {
        qsizetype count = 1;
        while (aPos + count < FSize && !NumericRunAt(aPos + count) && !TextRunAt(aPos + count))
            ++count;
        return count;
    }

    void Bytes(qsizetype aCount)
    {
        // The latch tells the reader how the run ends: after 924 every codeword belongs to a group
        // of five, after 901 the bytes left over stand alone. Seven bytes become 901, five
        // codewords and one byte.
        Emit(aCount % 6 == 0 ? ByteLatch6 : ByteLatch);
        for (; aCount >= 6; aCount -= 6) {
            uint64_t value = 0;
            // Six bytes make a number below 256^6, about 2.8 * 10^14, which five digits of base
            // 900 hold, as 900^5 is about 5.9 * 10^14. The lowest digit comes out first and is
            // stored last.
            for (int32_t i = 0; i < 6; ++i)
                value = value << 8 | At(FPos++);
            std::array<int32_t, 5> digits{};
            for (int32_t i = 4; i >= 0; --i, value /= 900)
                digits[size_t(i)] = int32_t(value % 900);
            for (int32_t digit : digits)
                Emit(digit);
        }
        for (; aCount > 0; --aCount)
            Emit(At(FPos++));
    }

    void Numeric()
    {
        Emit(NumericLatch);
        while (FPos < FSize && IsDigit(FData[FPos])) {
            // "1" and up to 44 digits, as base 900 by long division.
            std::vector<int32_t> decimal = {1};
            for (int32_t i = 0; i < 44 && FPos < FSize && IsDigit(FData[FPos]); ++i)
                decimal.push_back(FData[FPos++] - '0');
            // The leading 1 keeps zeros at the front of the digits. For the digits 1234 the number
            // is 11234: the first division leaves 434 and the quotient 12, the second leaves 12
            // and nothing, so 12 and 434 are emitted, highest first.
            std::vector<int32_t> base900;
            while (!decimal.empty()) {
                std::vector<int32_t> quotient;
                int32_t remainder = 0;
                for (int32_t digit : decimal) {
                    remainder = remainder * 10 + digit;
                    // Zeros before the first quotient digit are dropped; otherwise the quotient
                    // would never become empty and end the loop.
                    if (!quotient.empty() || remainder >= 900)
                        quotient.push_back(remainder / 900);
                    remainder %= 900;
                }
                base900.push_back(remainder);
                decimal = std::move(quotient);
            }
            for (auto it = base900.rbegin(); it != base900.rend(); ++it)
                Emit(*it);
        }
    }

    // Text compaction of at most aLimit characters.
    void Text(qsizetype aLimit)
    {
        // A text latch puts the reader in the alpha sub-mode, so each call starts there. aLimit
        // counts characters as they are read, a whole escape being one.
        FSubMode = smAlpha;
        FHalf = -1;
        for (qsizetype done = 0; done < aLimit && FPos < FSize && HasTextValue(At(FPos)); ++done) {
            const TEscaped read = Read();
            if (!read.Raw.empty()) {
                // Raw codewords and shifts stand between whole codewords, so a waiting half is
                // filled up first.
                Flush();
                for (int32_t codeword : read.Raw)
                    Emit(codeword);
            } else if (!HasTextValue(read.Char)) {
                // An escaped byte without a text value stands where it is.
                Flush();
                Emit(ByteShift);
                Emit(read.Char);
            } else {
                TextChar(read.Char);
            }
            if (NumericRunAt(FPos))
                break;
        }
        Flush();
    }

    void TextChar(int32_t aChar)
    {
        // The sub-modes are tried from alpha upwards. Text has made sure that one of them has the
        // character; without that the search would run off the table.
        int32_t from = FSubMode;
        if (TextValue(FSubMode, aChar) < 0) {
            from = smAlpha;
            while (TextValue(from, aChar) < 0)
                ++from;
            SwitchTo(from);
        }
        Push(TextValue(from, aChar));
    }

    void SwitchTo(int32_t aTarget)
    {
        // A shift serves when the character after the next one is back in
        // the present sub-mode.
        const qsizetype after = FPos + 1;
        // The character being written has been read already, so FPos + 1 is the second after it;
        // escapes are not looked into. With fewer characters left, a shift is chosen.
        const bool shift = after >= FSize || TextValue(FSubMode, At(after)) >= 0;
        struct TSwitch {
            std::vector<int32_t> ShiftCodes;
            int32_t ShiftStay;
            std::vector<int32_t> LatchCodes;
        };
        // Rows are the present sub-mode, columns the target. Where no one-character shift exists,
        // both lists are the same and ShiftStay is the target, as from alpha to lower. From lower
        // to alpha the shift is 27 and stays in lower, while the latch takes 28 and 28 by way of
        // mixed.
        static const TSwitch table[4][4] = {
            {{}, {{27}, smLower, {27}}, {{28}, smMixed, {28}}, {{29}, smAlpha, {28, 25}}},
            {{{27}, smLower, {28, 28}}, {}, {{28}, smMixed, {28}}, {{29}, smLower, {28, 25}}},
            {{{28}, smAlpha, {28}}, {{27}, smLower, {27}}, {}, {{29}, smMixed, {25}}},
            {{{29}, smAlpha, {29}}, {{29, 27}, smLower, {29, 27}}, {{29, 28}, smMixed, {29, 28}}, {}},
        };
        const TSwitch& s = table[FSubMode][aTarget];
        for (int32_t value : shift ? s.ShiftCodes : s.LatchCodes)
            Push(value);
        FSubMode = shift ? s.ShiftStay : aTarget;
    }

    void Push(int32_t aValue)
    {
        // Two text values share a codeword: 5 and then 7 give 5 * 30 + 7 = 157. FHalf is -1 when
        // none waits, and Flush pairs a lone 5 with 29 to give 179.
        if (FHalf < 0) {
            FHalf = aValue;
        } else {
            Emit(FHalf * 30 + aValue);
            FHalf = -1;
        }
    }

    void Flush()
    {
        if (FHalf >= 0)
            Push(29);
    }

    // One character of text compaction with its escapes.
    TEscaped Read()
    {
        TEscaped out;
        // The order of the tests matters: CommonEscape looks at the byte after the backslash,
        // which the test before it guarantees. A plain character and a backslash at the very end
        // are returned as they are.
        if (At(FPos) != '\\' || FPos + 1 >= FSize || CommonEscape(FData, FPos, out))
            return out.Char >= 0 ? out : TEscaped{At(FPos++), {}};
        const char letter = FData[FPos + 1];
        if ((letter == 'C' || letter == 'c') && FPos + 5 <= FSize) {
            // The digits are not held to 928 here; ppPDF417SymbolCodewords refuses a larger
            // codeword later. "\C" without three digits gives codeword 0.
            out.Raw = {std::max(DigitsAt(FData, FPos + 2, 3), 0)};
            FPos += 5;
        } else if ((letter == 'G' || letter == 'g') && FPos + 8 <= FSize) {
            out.Raw = GlobalLabel(DigitsAt(FData, FPos + 2, 6));
            FPos += 8;
        } else if ((letter == 'X' || letter == 'x') && FPos + 4 <= FSize) {
            // Not two hexadecimal digits, which the shared escapes took:
            // character 0 in place of the four, as a wrong "\C" gives 0.
            out.Char = 0;
            FPos += 4;
        } else {
            // An unknown escape is no error: the backslash becomes a character and the letter
            // after it is read next.
            out.Char = At(FPos++);
        }
        return out;
    }

    static std::vector<int32_t> GlobalLabel(int32_t aValue)
    {
        // The lead codeword tells how the number is split: 1000 becomes 926, 0 and 100, since 1000
        // / 900 - 1 is 0 and 100 remains; 810900 becomes 925 and 0. Digits that could not be read
        // arrive as -1 and are refused.
        if (aValue >= 0 && aValue <= 899)
            return {927, aValue};
        if (aValue >= 900 && aValue < 810900)
            return {926, aValue / 900 - 1, aValue % 900};
        if (aValue >= 810900 && aValue <= 811799)
            return {925, aValue - 810900};
        GLIOutOfRange();
    }

    const QByteArray& FData;
    const qsizetype FSize;
    qsizetype FPos = 0;
    std::vector<int32_t> FOut;
    int32_t FSubMode = smAlpha;
    int32_t FHalf = -1;
};

// The generator with roots 3^1 .. 3^aCount modulo 929, highest degree first.
std::vector<int32_t> PDF417Generator(int32_t aCount)
{
    // Each round multiplies the polynomial by (x - root). For two codewords the roots are 3 and 9,
    // and x^2 - 12x + 27 is kept as 1, 917, 27, because -12 is 917 modulo 929.
    std::vector<int32_t> g = {1};
    int32_t root = 1;
    for (int32_t i = 0; i < aCount; ++i) {
        root = root * 3 % 929;
        std::vector<int32_t> next(g.size() + 1, 0);
        for (size_t j = 0; j < g.size(); ++j) {
            next[j] = (next[j] + g[j]) % 929;
            next[j + 1] = (next[j + 1] + 929 - g[j] * root % 929) % 929;
        }
        g = std::move(next);
    }
    return g;
}

// Each residue's products with a generator's coefficients, modulo 929.
class TPDF417Products {
public:
    TPDF417Products() = default;
    // FWidth must stay declared before FTable, whose size is computed from it. The largest level
    // needs 929 rows of 513 products.
    explicit TPDF417Products(int32_t aCount) : FWidth(size_t(aCount) + 1), FTable(929 * FWidth)
    {
        const std::vector<int32_t> g = PDF417Generator(aCount);
        for (size_t factor = 0; factor < 929; ++factor)
            for (size_t j = 0; j < FWidth; ++j)
                FTable[factor * FWidth + j] = uint16_t(int32_t(factor) * g[j] % 929);
    }
    const uint16_t* Row(int32_t aFactor) const { return FTable.data() + size_t(aFactor) * FWidth; }

private:
    size_t FWidth = 0;
    std::vector<uint16_t> FTable;
};

int32_t AutomaticLevel(int32_t aCount)
{
    if (aCount <= 40)
        return 2;
    if (aCount <= 160)
        return 3;
    return aCount <= 320 ? 4 : 5;
}

// ------------------------------------------------------------------ MaxiCode

constexpr int32_t SetA = 0, SetB = 1, SetC = 2, SetD = 3, SetE = 4;

// The sets are numbered in table order, and Char counts on those numbers to compute the codewords
// 60 to 62 for sets C to E.
int32_t SetValue(int32_t aSet, int32_t aChar)
{
    return aChar >= 0 && aChar <= 255 ? MaxiCodeTables().Sets[size_t(aSet)][size_t(aChar)] : -1;
}

// The MaxiCode message codewords of a data text.
class TMaxiCodeEncoder {
public:
    TMaxiCodeEncoder(const QByteArray& aData, int32_t aLimit) : FData(aData), FLimit(aLimit) {}

    std::vector<uint8_t> Encode()
    {
        while (FPos < FData.size()) {
            const TEscaped read = Read();
            for (int32_t codeword : read.Raw)
                Emit(codeword);
            if (read.Char >= 0)
                Char(read.Char);
        }
        // The latch back before the padding may fall outside a full
        // message; it is cut with the padding.
        if (FSet == SetC || FSet == SetD) {
            // Added without Emit, which would refuse it in a full message.
            FOut.push_back(58);
            FSet = SetA;
        }
        // The padding of a full message is cut where the symbol ends.
        const uint8_t pad = FSet == SetE ? 28 : 33;
        FOut.resize(std::max<size_t>(FOut.size(), 145), pad);
        return FOut;
    }

private:
    void Emit(int32_t aCodeword)
    {
        if (int32_t(FOut.size()) >= FLimit)
            TooLarge();
        FOut.push_back(uint8_t(aCodeword));
    }

    void Char(int32_t aChar)
    {
        if (SetValue(FSet, aChar) >= 0) {
            Emit(SetValue(FSet, aChar));
            return;
        }
        int32_t target = SetA;
        while (target <= SetE && SetValue(target, aChar) < 0)
            ++target;
        if (target > SetE)
            CorruptTable("MAXICODE");
        const qsizetype after = FPos + 1;
        const bool shift = after < FData.size() && SetValue(FSet, uint8_t(FData[after])) >= 0;
        if (target >= SetC) {
            // Codewords 60, 61 and 62 call up sets C, D and E for one character; sent twice, they
            // lock the set in.
            Emit(58 + target);
            if (!shift) {
                Emit(58 + target);
                FSet = target;
            }
        } else if (FSet >= SetC) {
            // From sets C to E the way back is a latch in either case, 58 to A or 63 to B.
            Emit(target == SetA ? 58 : 63);
            FSet = target;
        } else {
            // Between A and B, 59 shifts for one character and 63 latches; the same codeword
            // serves both directions.
            Emit(shift ? 59 : 63);
            if (!shift)
                FSet = target;
        }
        Emit(SetValue(target, aChar));
    }

    TEscaped Read()
    {
        TEscaped out;
        if (FData[FPos] != '\\' || FPos + 1 >= FData.size() || CommonEscape(FData, FPos, out))
            return out.Char >= 0 ? out : TEscaped{uint8_t(FData[FPos++]), {}};
        const QByteArray next = FData.mid(FPos + 1, 3).toUpper();
        const int32_t raw = DigitsAt(FData, FPos + 2, 2);
        const int32_t eci = DigitsAt(FData, FPos + 2, 6);
        if (next.startsWith('C') && raw >= 0) {
            // A codeword has six bits.
            if (raw > 63)
                throw E2DBarcodeError(QStringLiteral("Invalid Codeword"));
            out.Raw = {raw};
            FPos += 4;
        } else if (next == "EOT") {
            out.Char = 4;
            FPos += 4;
        } else if (next.startsWith('E') && eci >= 0) {
            out.Raw = ExtendedChannel(eci);
            FPos += 8;
        } else if (next.size() >= 2 && next[1] == 'S' && QByteArray("FGRN").contains(next[0])) {
            // The separators FS, GS and RS are characters 28, 29 and 30, which still go through
            // the code sets; NS is emitted directly as codeword 31.
            if (next[0] == 'N')
                out.Raw = {31};
            else
                out.Char = 28 + int32_t(QByteArray("FGR").indexOf(next[0]));
            FPos += 3;
        } else {
            out.Char = uint8_t(FData[FPos++]);
        }
        return out;
    }

    static std::vector<int32_t> ExtendedChannel(int32_t aValue)
    {
        // The first codeword after 27 shows by its top bits how many follow. 1000 becomes 27, 32 +
        // 15 = 47 and 40, as 15 * 64 + 40 = 1000.
        if (aValue < 32)
            return {27, aValue};
        if (aValue < 1024)
            return {27, 32 + (aValue >> 6), aValue & 63};
        if (aValue < 32768)
            return {27, 48 + (aValue >> 12), (aValue >> 6) & 63, aValue & 63};
        if (aValue <= 999999)
            return {27, 56 + (aValue >> 18), (aValue >> 12) & 63, (aValue >> 6) & 63, aValue & 63};
        GLIOutOfRange();
    }

    const QByteArray& FData;
    const int32_t FLimit;
    qsizetype FPos = 0;
    int32_t FSet = SetA;
    std::vector<uint8_t> FOut;
};

int32_t GFMultiply(int32_t a, int32_t b)
{
    // Multiplies in the field of 64 elements, where adding is exclusive-or, from the top bit of b
    // down. A product that reaches 64 is reduced by 67, that is x^6 + x + 1: 32 times 2 gives 64,
    // and 64 xor 67 is 3.
    int32_t product = 0;
    for (int32_t i = 5; i >= 0; --i) {
        product <<= 1;
        if (product & 64)
            product ^= 67;
        if (b >> i & 1)
            product ^= a;
    }
    return product;
}

[[noreturn]] void InvalidPostalCode() { throw E2DBarcodeError(QStringLiteral("Invalid Postal Code")); }

} // namespace

// ---------------------------------------------------------------------------
// Encodings

QByteArray ppBarCode2DAnsiBytes(const QString& aText)
{
    QByteArray bytes;
    if (!TryEncodeWin1252AsKept(aText, bytes))
        throw E2DBarcodeError(ppBarCode2DUnencodableWin1252(aText));
    return bytes;
}

std::vector<int32_t> ppPDF417DataCodewords(const QByteArray& aData)
{
    return TPDF417Encoder(aData).Encode();
}

// aCount includes the length descriptor. A side of 0 is left for this function to choose, and the
// result has room for the data and the correction codewords or the call throws.
TppPDF417Shape ppPDF417ChooseShape(int32_t aCount, int32_t aColumns, int32_t aRows, int32_t aLevel)
{
    // A level outside the standard's nine is taken as automatic.
    TppPDF417Shape shape{aColumns, aRows, aLevel >= 0 && aLevel <= 8 ? aLevel : AutomaticLevel(aCount)};
    // Level 0 has 2 correction codewords and each further level twice as many, up to 512 at level
    // 8.
    const int32_t e = 2 << shape.Level;
    // The strict comparison leaves at least one spare codeword when just one side is searched,
    // while a shape given in full may be filled exactly.
    auto fits = [&] { return shape.Columns * shape.Rows - e > aCount; };
    if (aColumns >= 1 && aRows >= 1) {
        // Both given: taken as they stand.
    } else if (aRows >= 1) {
        for (shape.Columns = 1; shape.Columns <= 30 && !fits(); ++shape.Columns) {
        }
    } else if (aColumns >= 1) {
        for (shape.Rows = 3; shape.Rows <= 90 && !fits(); ++shape.Rows) {
        }
    } else {
        // Rows and columns grow in turn until the data fits. Ten codewords at level 2 need 18
        // places: 1 column by 3 rows grows to 2 by 4, to 3 by 5 and, with one more row, to 3 by 6,
        // exactly 18.
        shape.Columns = 1;
        shape.Rows = 3;
        while (shape.Columns * shape.Rows - e < aCount && !(shape.Columns == 30 && shape.Rows == 90)) {
            if (shape.Rows < 90)
                ++shape.Rows;
            if (shape.Columns < 30 && shape.Columns * shape.Rows - e < aCount)
                ++shape.Columns;
        }
    }
    // A search that found nothing has run past its limit, to 31 columns or 91 rows, and ends here.
    if (shape.Columns > 30 || shape.Rows > 90 || shape.Columns * shape.Rows < e + aCount)
        TooLarge();
    return shape;
}

std::vector<int32_t> ppPDF417ErrorCorrection(const std::vector<int32_t>& aData, int32_t aCount)
{
    if (aCount <= 0)
        return {};
    // The products of every residue with the generator's coefficients, made
    // once for each of the nine levels: a step is then an addition.
    static std::array<std::once_flag, 9> made;
    static std::array<TPDF417Products, 9> levels;
    // The shared tables serve only the nine standard sizes, powers of two from 2 to 512; another
    // count gets its own for this call.
    const bool standard = aCount >= 2 && aCount <= 512 && (aCount & (aCount - 1)) == 0;
    TPDF417Products own;
    const TPDF417Products* products = &own;
    if (standard) {
        const auto level = size_t(std::countr_zero(uint32_t(aCount)) - 1);
        std::call_once(made[level], [&] { levels[level] = TPDF417Products(aCount); });
        products = &levels[level];
    } else {
        own = TPDF417Products(aCount);
    }
    std::vector<int32_t> remainder(size_t(aCount), 0);
    for (int32_t codeword : aData) {
        // This is a polynomial division held in a shift register. The factor is taken negative, so
        // that subtracting the generator's multiple becomes adding a table row.
        const uint16_t* row = products->Row((929 - (codeword + remainder[0]) % 929) % 929);
        for (size_t j = 0; j + 1 < remainder.size(); ++j) {
            const int32_t sum = remainder[j + 1] + row[j + 1];
            remainder[j] = sum >= 929 ? sum - 929 : sum;
        }
        remainder.back() = row[aCount];
    }
    // The correction codewords are the negated remainder, which makes the whole sequence divisible
    // by the generator; the last modulo turns 929 back into 0.
    for (int32_t& r : remainder)
        r = (929 - r) % 929;
    return remainder;
}

// Turns the output of ppPDF417DataCodewords into the whole symbol: descriptor, data, padding and
// correction, exactly Columns * Rows codewords, which PaintModules relies on when it indexes them
// by row and column.
std::vector<int32_t> ppPDF417SymbolCodewords(const std::vector<int32_t>& aData, const TppPDF417Shape& aShape)
{
    if (aShape.Level < 0 || aShape.Level > 8 || aShape.Columns < 1 || aShape.Columns > 30 || aShape.Rows < 1 ||
        aShape.Rows > 90)
        TooLarge();
    const int32_t e = 2 << aShape.Level;
    const int32_t length = aShape.Columns * aShape.Rows - e;
    if (length < qsizetype(aData.size()) || aData.empty())
        TooLarge();
    std::vector<int32_t> codewords = aData;
    codewords.resize(size_t(length), Pad);
    // The descriptor counts itself, the data and the padding but not the correction: 3 columns by
    // 6 rows at level 2 give 18 - 8 = 10.
    codewords[0] = length;
    // Besides raw codewords from the data, this catches a descriptor over 928, as from a fixed
    // shape of 30 columns by 40 rows at level 2: 1200 - 8 = 1192.
    for (int32_t codeword : codewords)
        if (codeword < 0 || codeword > 928)
            throw E2DBarcodeError(QStringLiteral("Invalid Codeword"));
    const std::vector<int32_t> correction = ppPDF417ErrorCorrection(codewords, e);
    codewords.insert(codewords.end(), correction.begin(), correction.end());
    return codewords;
}

uint32_t ppPDF417Pattern(int32_t aCluster, int32_t aCodeword)
{
    if (aCluster < 0 || aCluster > 2 || aCodeword < 0 || aCodeword > 928)
        throw E2DBarcodeError(QStringLiteral("Invalid Codeword"));
    return PDF417Tables().Patterns[size_t(aCluster)][size_t(aCodeword)];
}

int32_t ppPDF417TextValue(int32_t aSubMode, uint8_t aCharacter)
{
    return aSubMode >= smAlpha && aSubMode <= smPunctuation ? TextValue(aSubMode, aCharacter) : -1;
}

int32_t ppMaxiCodeEffectiveMode(const TppMaxiCodeInput& aInput)
{
    if (aInput.Mode != 2 && aInput.Mode != 3)
        return aInput.Mode;
    // The postal code decides between the two carrier modes: digits only give mode 2, anything
    // else mode 3, whichever was asked for. An empty code counts as digits and is then refused by
    // ppMaxiCodePrimary.
    const bool digits =
        std::all_of(aInput.PostalCode.begin(), aInput.PostalCode.end(), [](QChar c) { return c.isDigit(); });
    return digits ? 2 : 3;
}

std::array<uint8_t, 10> ppMaxiCodePrimary(const TppMaxiCodeInput& aInput)
{
    const int32_t mode = ppMaxiCodeEffectiveMode(aInput);
    std::array<uint8_t, 10> p{};
    p[0] = uint8_t(mode);
    // Outside the carrier modes only the mode is set here, and country and service class are not
    // checked; ppMaxiCodeArrange fills the other nine places.
    if (mode != 2 && mode != 3)
        return p;
    const QString& postal = aInput.PostalCode;
    if (mode == 2) {
        bool ok = false;
        const int64_t value = postal.toLongLong(&ok);
        // Nine digits are what the primary message has room for.
        if (!ok || postal.size() > 9 || value < 0)
            InvalidPostalCode();
        // Nine digits stay below 2^30. Their bits go upwards: two beside the mode, four times six,
        // and the top four in p[5]. A length of 9 is split into 1, in the upper bits of p[5], and
        // 2 in p[6].
        const int64_t length = postal.size();
        p[0] |= uint8_t((value & 3) << 4);
        for (int32_t k = 1; k <= 4; ++k)
            p[size_t(k)] = uint8_t(value >> (6 * k - 4) & 63);
        p[5] = uint8_t((length & 3) << 4 | (value >> 26 & 15));
        p[6] = uint8_t(length >> 2 & 15);
    } else {
        // The code is cut or filled with blanks to six characters and stored from the last to the
        // first. Each six-bit value puts its low two bits in the upper part of one codeword and
        // the other four in the lower part of the next.
        const QString padded = (postal.toUpper() + QStringLiteral("      ")).left(6);
        for (int32_t k = 0; k < 6; ++k) {
            const char16_t c = padded[5 - k].unicode();
            int32_t value = SetValue(SetA, c <= 255 ? int32_t(c) : -1);
            // A character that set A lacks is replaced by a blank rather than refused.
            if (value < 0)
                value = SetValue(SetA, ' ');
            p[size_t(k)] |= uint8_t((value & 3) << 4);
            p[size_t(k) + 1] |= uint8_t(value >> 2 & 15);
        }
    }
    const int32_t country = aInput.CountryCode, service = aInput.ServiceClass;
    if (country < 0 || country > 999)
        throw E2DBarcodeError(QStringLiteral("Invalid Country Code"));
    if (service < 0 || service > 999)
        throw E2DBarcodeError(QStringLiteral("Invalid Service Class"));
    // Country and service class have ten bits each and share p[8]. Country 840 puts 0 in p[6], 18
    // in p[7] and 3 in the low bits of p[8], above which the service class puts its low four bits.
    p[6] |= uint8_t((country & 3) << 4);
    p[7] = uint8_t(country >> 2 & 63);
    p[8] = uint8_t((country >> 8 & 3) + (service & 15) * 4);
    p[9] = uint8_t(service >> 4 & 63);
    return p;
}

std::array<uint8_t, 144> ppMaxiCodeArrange(int32_t aMode, const std::array<uint8_t, 10>& aPrimary,
                                           const std::vector<uint8_t>& aMessage)
{
    std::vector<uint8_t> message = aMessage;
    message.resize(std::max<size_t>(message.size(), 145), 33);
    std::array<uint8_t, 144> cw{};
    std::copy(aPrimary.begin(), aPrimary.end(), cw.begin());
    // Mode 6 keeps data in its primary message like mode 4: readers take
    // the first nine codewords as message.
    const bool carrier = aMode == 2 || aMode == 3;
    // Modes other than 2 and 3 move the first nine message codewords into the primary message, and
    // the secondary message goes on from the tenth.
    const size_t skip = carrier ? 0 : 9;
    if (!carrier)
        std::copy_n(message.begin(), 9, cw.begin() + 1);
    // The primary message has correction of its own, ten codewords over the first ten, so these
    // must be complete before it is computed.
    const std::vector<uint8_t> primary(cw.begin(), cw.begin() + 10);
    const std::vector<uint8_t> primaryCheck = ppMaxiCodeErrorCorrection(primary, 10);
    std::copy(primaryCheck.begin(), primaryCheck.end(), cw.begin() + 10);
    // Either split fills the 124 places after the primary message: 84 + 2 * 20 or, with the
    // stronger correction of mode 5, 68 + 2 * 28.
    const size_t data = aMode == 5 ? 68 : 84;
    const int32_t check = aMode == 5 ? 28 : 20;
    std::copy_n(message.begin() + ptrdiff_t(skip), data, cw.begin() + 20);
    // Codewords at even and odd places are corrected separately and their check codewords
    // interleaved the same way, so damage to neighbouring codewords is shared between the two
    // halves.
    for (size_t half = 0; half < 2; ++half) {
        std::vector<uint8_t> part;
        for (size_t i = half; i < data; i += 2)
            part.push_back(cw[20 + i]);
        const std::vector<uint8_t> correction = ppMaxiCodeErrorCorrection(part, check);
        for (size_t i = 0; i < correction.size(); ++i)
            cw[20 + data + 2 * i + half] = correction[i];
    }
    return cw;
}

std::array<uint8_t, 144> ppMaxiCodeCodewords(const QByteArray& aData, const TppMaxiCodeInput& aInput)
{
    if (aInput.Mode < 2 || aInput.Mode > 6)
        throw E2DBarcodeError(QStringLiteral("Invalid MaxiCode mode"));
    const int32_t mode = ppMaxiCodeEffectiveMode(aInput);
    const std::array<uint8_t, 10> primary = ppMaxiCodePrimary(aInput);
    // The encoder refuses a message of more than the 68 or 84 codewords of the secondary part
    // instead of cutting it.
    const std::vector<uint8_t> message = TMaxiCodeEncoder(aData, mode == 5 ? 68 : 84).Encode();
    return ppMaxiCodeArrange(mode, primary, message);
}

std::vector<uint8_t> ppMaxiCodeErrorCorrection(const std::vector<uint8_t>& aData, int32_t aCount)
{
    // The generator's roots are alpha^1 .. alpha^aCount (alpha = 2).
    std::vector<int32_t> g = {1};
    int32_t root = 1;
    for (int32_t i = 0; i < aCount; ++i) {
        root = GFMultiply(root, 2);
        std::vector<int32_t> next(g.size() + 1, 0);
        for (size_t j = 0; j < g.size(); ++j) {
            next[j] ^= g[j];
            next[j + 1] ^= GFMultiply(g[j], root);
        }
        g = std::move(next);
    }
    std::vector<int32_t> remainder(size_t(aCount), 0);
    for (uint8_t codeword : aData) {
        // The same division as for PDF417, but in the field of 64: adding and subtracting are both
        // exclusive-or, so nothing has to be negated at the end.
        const int32_t factor = codeword ^ remainder[0];
        for (size_t j = 0; j + 1 < remainder.size(); ++j)
            remainder[j] = remainder[j + 1] ^ GFMultiply(factor, g[j + 1]);
        remainder.back() = GFMultiply(factor, g.back());
    }
    return {remainder.begin(), remainder.end()};
}

int32_t ppMaxiCodeSetValue(int32_t aSet, uint8_t aCharacter)
{
    return aSet >= SetA && aSet <= SetE ? SetValue(aSet, aCharacter) : -1;
}

int32_t ppMaxiCodeModule(int32_t aRow, int32_t aColumn)
{
    if (aRow < 0 || aRow > 32 || aColumn < 0 || aColumn > 29)
        return 0;
    return MaxiCodeTables().Map[size_t(aRow)][size_t(aColumn)];
}

// ---------------------------------------------------------------------------
// TppStCustom2DBarcode

VELMIRA_CLASS_INFO(TppStCustom2DBarcode, table)
{
    using T = TppStCustom2DBarcode;
    table.Property("Version", &T::GetVersion, &T::SetVersion);
}

namespace {

// What the PDF417 and MaxiCode encoders both publish of what they take
// over, in two parts so that each encoder can read its own settings between
// them; their base itself publishes only its version. A definition is read
// in table order, each value checked as it comes.
template <class T> void PublishSymbolLengths(TClassBuilder<T>& table)
{
    table.Property("BarHeight", &T::GetBarHeight, &T::SetBarHeight);
    table.Property("BarWidth", &T::GetBarWidth, &T::SetBarWidth);
    table.Property("QuietZone", &T::GetQuietZone, &T::SetQuietZone);
    // Kept and stored; the escapes of the data are read whatever it says.
    table.Property("ExtendedSyntax", &T::GetExtendedSyntax, &T::SetExtendedSyntax);
}

// The data comes after every setting that decides whether it fits. The
// symbol's sizes are answers, read-only and never written.
template <class T> void PublishSymbolContent(TClassBuilder<T>& table)
{
    table.Property("Caption", &T::GetCaption, &T::SetCaption);
    table.Property("CaptionLayout", &T::GetCaptionLayout, &T::SetCaptionLayout);
    table.Property("Alignment", &T::GetAlignment, &T::SetAlignment);
    table.Property("BackgroundColor", &T::GetBackgroundColor, &T::SetBackgroundColor).TypeName("TColor");
    table.Property("Data", &T::GetData, &T::SetData);
    table.Property("Bitmap", &T::GetBitmap, &T::SetBitmap);
    table.Property("BarCodeHeight", &T::GetBarCodeHeight);
    table.Property("BarCodeWidth", &T::GetBarCodeWidth);
}

} // namespace

TppStCustom2DBarcode::TppStCustom2DBarcode(TComponent* aOwner)
    : TppBarCode2DEncode(aOwner), FBitmap(std::make_unique<TBitmap>())
{
    FTransparent = true;
    SetBounds(GetLeft(), GetTop(), 329, 50);
}

TppStCustom2DBarcode::~TppStCustom2DBarcode() = default;

void TppStCustom2DBarcode::Refresh(bool aEncode)
{
    // Encoding comes first, because the size may follow from the shape it chooses.
    if (aEncode)
        GenerateCodewords();
    RecalcSize();
}

// Pass aEncode as true for a field that GenerateCodewords reads; otherwise the old codewords stay
// in place.
template <class T> void TppStCustom2DBarcode::ChangeSetting(T& aField, const T& aValue, bool aEncode)
{
    // The new value is tried by encoding and measuring with it. If that throws E2DBarcodeError,
    // the old value goes back and a second Refresh rebuilds what the failed attempt may have half
    // replaced, so that a refused setting leaves the symbol as it was.
    const T old = aField;
    aField = aValue;
    try {
        Refresh(aEncode);
    } catch (const E2DBarcodeError&) {
        aField = old;
        try {
            Refresh(aEncode);
        } catch (const E2DBarcodeError&) {
            // The first error is the one the caller needs to hear of.
        }
        throw;
    }
}

int32_t TppStCustom2DBarcode::GetBarCodeHeight() { return NaturalBarCodeHeight(0); }

int32_t TppStCustom2DBarcode::GetBarCodeWidth() { return GetBarCodeWidthFor(0); }

void TppStCustom2DBarcode::SetBarHeight(int32_t aValue) { ChangeSetting(FBarHeight, aValue, false); }

void TppStCustom2DBarcode::SetBarHeightToWidth(int32_t aValue)
{
    if (aValue < 0)
        throw E2DBarcodeError(QStringLiteral("BarHeightToWidth cannot be less than one"));
    ChangeSetting(FBarHeightToWidth, aValue, false);
}

void TppStCustom2DBarcode::SetBarWidth(int32_t aValue) { ChangeSetting(FBarWidth, aValue, false); }

void TppStCustom2DBarcode::SetBitmap(TBitmap* aValue) { FBitmap->Assign(aValue); }

void TppStCustom2DBarcode::SetECCLevel(int32_t aValue) { ChangeSetting(FECCLevel, aValue, true); }

void TppStCustom2DBarcode::SetExtendedSyntax(bool aValue) { ChangeSetting(FExtendedSyntax, aValue, true); }

void TppStCustom2DBarcode::SetQuietZone(int32_t aValue)
{
    if (aValue < 0)
        throw E2DBarcodeError(QStringLiteral("Invalid Quiet Zone"));
    ChangeSetting(FQuietZone, aValue, false);
}

void TppStCustom2DBarcode::SetRelativeBarHeight(bool aValue) { ChangeSetting(FRelativeBarHeight, aValue, false); }

void TppStCustom2DBarcode::SetData(const QString& aValue) { ChangeSetting(FData, aValue, true); }

void TppStCustom2DBarcode::SetBackgroundColor(TColor aValue)
{
    if (aValue == FBackgroundColor)
        return;
    inherited::SetBackgroundColor(aValue);
    Invalidate();
}

TCanvas* TppStCustom2DBarcode::GetCanvas() const
{
    // While PaintLayout runs, drawing goes to the canvas it was given; at other times this is the
    // control's own bitmap.
    return FInternalCanvas ? FInternalCanvas : FBitmap->GetCanvas();
}

int32_t TppStCustom2DBarcode::DevicePixels(double aValue)
{
    // Far beyond any paper, and every sum of a few of them stays in range.
    return int32_t(std::clamp(aValue, -(1 << 24) * 1.0, (1 << 24) * 1.0));
}

TRect TppStCustom2DBarcode::DeviceRect(int32_t aX, int32_t aY, double aKx, double aKy) const
{
    return TRect(aX, aY, aX + DevicePixels(GetWidth() * aKx), aY + DevicePixels(GetHeight() * aKy));
}

void TppStCustom2DBarcode::RecalcSize()
{
    const TSize caption = FCaption.isEmpty() ? TSize{0, 0} : CaptionExtent();
    const int32_t captionWidth = ScreenPixelsToMMThousandths(caption.cx);
    const int32_t captionHeight = ScreenPixelsToMMThousandths(caption.cy);
    int64_t width = int64_t(GetBarCodeWidthFor(captionWidth)) + 2 * int64_t(FQuietZone);
    int64_t height = int64_t(NaturalBarCodeHeight(captionHeight)) + 2 * int64_t(FQuietZone);
    if (!FCaption.isEmpty()) {
        if (FCaptionLayout != tlCenter)
            height += captionHeight;
        width = std::max<int64_t>(width, captionWidth);
    }
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, INT32_MAX)); };
    SetBounds(GetLeft(), GetTop(), clamp(width), clamp(height));
}

void TppStCustom2DBarcode::PaintLayout(TCanvas& aCanvas, const TRect& aRect)
{
    // The drawing methods find the canvas through GetCanvas. If one throws, the reset at the
    // bottom is missed and TRestoreFields in DoPaintToCanvas does it. FQuietZone must be in device
    // pixels already.
    FInternalCanvas = &aCanvas;
    const int32_t w = aRect.Width(), h = aRect.Height();
    aCanvas.GetPen()->SetColor(GetColor());
    aCanvas.GetPen()->SetWidth(1);
    aCanvas.GetBrush()->SetColor(GetColor());
    aCanvas.GetBrush()->SetStyle(bsSolid);
    aCanvas.SetFont(GetFont());
    const bool caption = !FCaption.isEmpty();
    const int32_t th = aCanvas.TextHeight(QStringLiteral("Yg0"));
    const int32_t tw = caption ? aCanvas.TextWidth(FCaption) : 0;
    int32_t captionX = 0;
    if (FAlignment == taRightJustify && w - tw > 0)
        captionX = w - tw;
    else if (FAlignment == taCenter && w - tw > 0)
        captionX = w / 2 - tw / 2;
    int32_t captionY = 0, topReserve = 0, bottomReserve = 0;
    if (FCaptionLayout == tlTop) {
        topReserve = caption ? th + 4 : 0;
    } else if (FCaptionLayout == tlCenter) {
        captionY = h - th > 0 ? h / 2 - th / 2 : 0;
    } else {
        captionY = std::max(h - 2 - th, 0);
        bottomReserve = caption ? th + 4 : 0;
    }
    const int32_t available = h - 2 * FQuietZone - topReserve - bottomReserve;
    const int32_t symbolHeight = GetBarCodeHeightFor(available);
    const int32_t symbolWidth = GetBarCodeWidthFor(w);
    // Spare height is split above and below: with 100 pixels for a symbol of 81, each side gets 9
    // and the rectangle is 82 high.
    if (available > symbolHeight) {
        topReserve += (available - symbolHeight) / 2;
        bottomReserve += (available - symbolHeight) / 2;
    }
    int32_t left = FQuietZone, right = FQuietZone;
    // Alignment applies only when there is width to spare; otherwise the symbol starts at the
    // quiet zone.
    if (w - 2 * FQuietZone > symbolWidth) {
        if (FAlignBarcode == ahLeft)
            right = w - symbolWidth - FQuietZone;
        else if (FAlignBarcode == ahCenter)
            left = right = (w - symbolWidth) / 2;
        else
            left = w - symbolWidth - FQuietZone;
    }
    FBarCodeRect = TRect(aRect.Left + left, aRect.Top + FQuietZone + topReserve, aRect.Right - right,
                         aRect.Bottom - FQuietZone - bottomReserve);
    PaintModules();
    if (caption) {
        aCanvas.GetBrush()->SetColor(FBackgroundColor);
        aCanvas.GetBrush()->SetStyle(FTransparent ? bsClear : bsSolid);
        aCanvas.TextOut(aRect.Left + captionX, aRect.Top + captionY, FCaption);
    }
    FInternalCanvas = nullptr;
}

void TppStCustom2DBarcode::Paint()
{
    // The control's own picture is at most a screenful of pixels.
    const int32_t width = std::clamp(GetWidth(), 1, 8192), height = std::clamp(GetHeight(), 1, 8192);
    FBitmap->SetSize(width, height);
    FBitmap->GetCanvas()->FillSolidRect(TRect(0, 0, width, height), FBackgroundColor);
    PaintToCanvas(*FBitmap->GetCanvas(), 0, 0);
    if (TCanvas* canvas = TGraphicControl::GetCanvas())
        canvas->Draw(0, 0, FBitmap.get());
}

std::unique_ptr<TMetafile> TppStCustom2DBarcode::AsMetaFile()
{
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetSize(GetWidth(), GetHeight());
    {
        // The inner block ends the recording canvas before the metafile is handed out.
        TMetafileCanvas canvas(metafile.get());
        PaintToCanvas(canvas, 0, 0);
    }
    return metafile;
}

void TppStCustom2DBarcode::CopyToClipboard()
{
    ClipboardSetMetafile(*AsMetaFile());
}

void TppStCustom2DBarcode::SaveToFile(const QString& aFileName)
{
    AsMetaFile()->SaveToFile(aFileName);
}

// ---------------------------------------------------------------------------
// TppStPDF417Barcode

VELMIRA_CLASS_INFO(TppStPDF417Barcode, table)
{
    using T = TppStPDF417Barcode;
    table.Property("Truncated", &T::GetTruncated, &T::SetTruncated);
    // The level before a fixed shape, which may need it smaller than the
    // automatic one; the row's other heights before a bar height of 0.
    table.Property("ECCLevel", &T::GetPDF417ECCLevel, &T::SetPDF417ECCLevel);
    table.Property("NumColumns", &T::GetNumColumns, &T::SetNumColumns);
    table.Property("NumRows", &T::GetNumRows, &T::SetNumRows);
    table.Property("RelativeBarHeight", &T::GetRelativeBarHeight, &T::SetRelativeBarHeight);
    table.Property("BarHeightToWidth", &T::GetBarHeightToWidth, &T::SetBarHeightToWidth);
    PublishSymbolLengths(table);
    PublishSymbolContent(table);
}

TppStPDF417Barcode::TppStPDF417Barcode(TComponent* aOwner) : TppStCustom2DBarcode(aOwner)
{
    FECCLevel = -1;
    SetBounds(GetLeft(), GetTop(), 273, 81);
    // Called here and not in the base constructor, where the virtual GenerateCodewords would not
    // yet reach this class. Even empty data gets a shape and a size.
    Refresh(true);
}

TStPDF417ECCLevels TppStPDF417Barcode::GetPDF417ECCLevel() const
{
    return FECCLevel >= 0 && FECCLevel <= 8 ? TStPDF417ECCLevels(ecLevel0 + FECCLevel) : ecAuto;
}

void TppStPDF417Barcode::SetPDF417ECCLevel(TStPDF417ECCLevels aValue)
{
    // Whatever is not one of the nine levels becomes -1, which ppPDF417ChooseShape takes as
    // automatic.
    SetECCLevel(aValue >= ecLevel0 && aValue <= ecLevel8 ? aValue - ecLevel0 : -1);
}

void TppStPDF417Barcode::SetTruncated(bool aValue) { ChangeSetting(FTruncated, aValue, false); }

void TppStPDF417Barcode::SetNumColumns(int32_t aValue)
{
    if (aValue < 0 || aValue > 30)
        throw E2DBarcodeError(QStringLiteral("Invalid Number of columns"));
    ChangeSetting(FNumColumns, aValue, true);
}

void TppStPDF417Barcode::SetNumRows(int32_t aValue)
{
    // A symbol has at least three rows: fewer could not carry both row
    // indicators' information.
    if (aValue < 0 || aValue > 90 || aValue == 1 || aValue == 2)
        throw E2DBarcodeError(QStringLiteral("Invalid number of rows"));
    ChangeSetting(FNumRows, aValue, true);
}

// The row height needs one source: a bar height, a multiple of the bar width or, when relative,
// the room given while painting. Either number may be 0 as long as another source remains. Each
// setter passes its new value with the two present ones.
void TppStPDF417Barcode::CheckBarHeight(int32_t aBarHeight, int32_t aBarHeightToWidth, bool aRelative) const
{
    if (aBarHeight < 0)
        throw E2DBarcodeError(QStringLiteral("Bar Height cannot be less than one"));
    if (aBarHeightToWidth < 0)
        throw E2DBarcodeError(QStringLiteral("BarHeightToWidth cannot be less than one"));
    if (aBarHeight < 1 && aBarHeightToWidth == 0 && !aRelative)
        throw E2DBarcodeError(QStringLiteral("Either BarHeight or BarHeightToWidth is required"));
}

void TppStPDF417Barcode::SetBarHeight(int32_t aValue)
{
    CheckBarHeight(aValue, FBarHeightToWidth, FRelativeBarHeight);
    inherited::SetBarHeight(aValue);
}

void TppStPDF417Barcode::SetBarHeightToWidth(int32_t aValue)
{
    CheckBarHeight(FBarHeight, aValue, FRelativeBarHeight);
    inherited::SetBarHeightToWidth(aValue);
}

void TppStPDF417Barcode::SetBarWidth(int32_t aValue)
{
    if (aValue < 1)
        throw E2DBarcodeError(QStringLiteral("Bar Width cannot be less than one"));
    inherited::SetBarWidth(aValue);
}

void TppStPDF417Barcode::SetRelativeBarHeight(bool aValue)
{
    CheckBarHeight(FBarHeight, FBarHeightToWidth, aValue);
    inherited::SetRelativeBarHeight(aValue);
}

// Changes all three at once, because single steps may fail though the end is right: on the way
// from height 100 without a ratio to height 0 with ratio 3, setting the height first would be
// refused.
void TppStPDF417Barcode::SetRowHeight(int32_t aBarHeight, int32_t aBarHeightToWidth, bool aRelative)
{
    CheckBarHeight(aBarHeight, aBarHeightToWidth, aRelative);
    // With the whole checked, each is stored as it stands.
    inherited::SetRelativeBarHeight(aRelative);
    inherited::SetBarHeightToWidth(aBarHeightToWidth);
    inherited::SetBarHeight(aBarHeight);
}

void TppStPDF417Barcode::GenerateCodewords()
{
    const std::vector<int32_t> data = ppPDF417DataCodewords(ppBarCode2DAnsiBytes(FData));
    const auto count = int32_t(data.size());
    // FShape is replaced before the codewords, which may still be refused; ChangeSetting's second
    // Refresh then brings the two together again.
    FShape = ppPDF417ChooseShape(count, FNumColumns, FNumRows, FECCLevel);
    FCodewords = ppPDF417SymbolCodewords(data, FShape);
    FUsedCodewords = count;
    FUsedECCCodewords = 2 << FShape.Level;
    if (FNumRows > 0 && FNumColumns > 0)
        FTotalCodewords = FNumRows * FNumColumns;
    else if (FNumRows > 0)
        FTotalCodewords = FNumRows * 30;
    else if (FNumColumns > 0)
        FTotalCodewords = FNumColumns * 90;
    else
        FTotalCodewords = 900;
    FFreeCodewords = FTotalCodewords - count;
}

int64_t TppStPDF417Barcode::RowHeight() const
{
    // A ratio takes precedence over the fixed height: ratio 3 with a bar width of 500 gives rows
    // of 1500.
    const int64_t height = FBarHeightToWidth != 0 ? int64_t(FBarHeightToWidth) * FBarWidth : FBarHeight;
    return std::min<int64_t>(height, INT32_MAX);
}

int32_t TppStPDF417Barcode::GetBarCodeWidthFor(int32_t)
{
    // Besides 17 modules per data column there are the start pattern, two row indicators and the
    // stop pattern, 17 + 17 + 17 + 18 = 69; a truncated symbol has the start, the left indicator
    // and one closing bar, 35.
    const int64_t width = int64_t(FBarWidth) * (17 * FShape.Columns + (FTruncated ? 35 : 69));
    return int32_t(std::min<int64_t>(width, INT32_MAX));
}

int32_t TppStPDF417Barcode::GetBarCodeHeightFor(int32_t aHeight)
{
    return FRelativeBarHeight ? aHeight : NaturalBarCodeHeight(aHeight);
}

int32_t TppStPDF417Barcode::NaturalBarCodeHeight(int32_t)
{
    // With a relative bar height the rows take what they are given; alone,
    // the symbol shows its rows at the bar height.
    return int32_t(std::clamp<int64_t>(FShape.Rows * RowHeight(), 0, INT32_MAX));
}

int32_t TppStPDF417Barcode::PaintPattern(uint32_t aPattern, int32_t aModules, int32_t aX, int32_t aTop,
                                         int32_t aBottom)
{
    TCanvas& canvas = *GetCanvas();
    // Reads the bits from the highest down and joins equal neighbours into one rectangle, so no
    // seam can show inside a bar. Light runs are only stepped over. The return value is where the
    // next pattern starts.
    for (int32_t i = aModules - 1; i >= 0;) {
        int32_t run = 0;
        const bool dark = aPattern >> i & 1;
        while (i >= 0 && bool(aPattern >> i & 1) == dark) {
            ++run;
            --i;
        }
        if (dark)
            canvas.FillSolidRect(TRect(aX, aTop, aX + run * FBarWidth, aBottom), GetColor());
        aX += run * FBarWidth;
    }
    return aX;
}

void TppStPDF417Barcode::PaintModules()
{
    constexpr uint32_t start = 0x1FEA8; // 81111113
    constexpr uint32_t stop = 0x3FA29;  // 711311121
    const int32_t c = FShape.Columns, r = FShape.Rows, level = FShape.Level;
    // Whole pixels keep the rows equal; a remainder stays empty at the bottom.
    const int32_t rowHeight = FBarCodeRect.Height() / std::max(r, 1);
    for (int32_t j = 0; j < r; ++j) {
        const int32_t cluster = j % 3;
        const int32_t top = FBarCodeRect.Top + j * rowHeight;
        const int32_t bottom = top + rowHeight;
        const int32_t base = j / 3 * 30;
        // The row indicators spread the number of rows, the level and the number of columns over
        // three rows. For 3 columns, 6 rows and level 2 the values are 1, 8 and 2: row 0 has 1 on
        // the left and 2 on the right, row 1 has 8 and 1, row 2 has 2 and 8. Rows 3 to 5 repeat
        // them 30 higher.
        const int32_t x[3] = {(r - 1) / 3, (r - 1) % 3 + 3 * level, c - 1};
        int32_t px = PaintPattern(start, 17, FBarCodeRect.Left, top, bottom);
        px = PaintPattern(ppPDF417Pattern(cluster, base + x[cluster]), 17, px, top, bottom);
        for (int32_t k = 0; k < c; ++k)
            px = PaintPattern(ppPDF417Pattern(cluster, FCodewords[size_t(j * c + k)]), 17, px, top, bottom);
        if (FTruncated) {
            PaintPattern(1, 1, px, top, bottom);
        } else {
            px = PaintPattern(ppPDF417Pattern(cluster, base + x[(cluster + 2) % 3]), 17, px, top, bottom);
            PaintPattern(stop, 18, px, top, bottom);
        }
    }
}

void TppStPDF417Barcode::DoPaintToCanvas(TCanvas& aCanvas, int32_t aX, int32_t aY)
{
    const double kx = FactorX(aCanvas), ky = FactorY(aCanvas);
    // Must come before the conversions: painting again would otherwise start from lengths already
    // in pixels.
    const TRestoreFields restore(FBarWidth, FBarHeight, FQuietZone, FInternalCanvas);
    // The widest symbol has 579 modules: at most 16,384 pixels each keeps
    // every coordinate of a row in range.
    FBarWidth = std::clamp(DevicePixels(FBarWidth * kx), 1, 1 << 14);
    FBarHeight = DevicePixels(FBarHeight * ky);
    FQuietZone = DevicePixels(FQuietZone * kx);
    PaintLayout(aCanvas, DeviceRect(aX, aY, kx, ky));
}

// ---------------------------------------------------------------------------
// TppStMaxiCodeBarcode

VELMIRA_CLASS_INFO(TppStMaxiCodeBarcode, table)
{
    using T = TppStMaxiCodeBarcode;
    table.Property("Mode", &T::GetMode, &T::SetMode);
    table.Property("CarrierCountryCode", &T::GetCarrierCountryCode, &T::SetCarrierCountryCode);
    // The defaults are a new encoder's, so that an empty postal code or no
    // resolution is written and read back as it was.
    table.Property("CarrierPostalCode", &T::GetCarrierPostalCode, &T::SetCarrierPostalCode)
        .Default(QStringLiteral("000000000"));
    table.Property("CarrierServiceClass", &T::GetCarrierServiceClass, &T::SetCarrierServiceClass);
    table.Property("HorPixelsPerMM", &T::GetHorPixelsPerMM, &T::SetHorPixelsPerMM).Default(4.0);
    table.Property("VerPixelsPerMM", &T::GetVerPixelsPerMM, &T::SetVerPixelsPerMM).Default(4.0);
    PublishSymbolLengths(table);
    // After the bar sizes and resolutions: turned off, it is checked
    // against all four as they were read.
    table.Property("AutoScale", &T::GetAutoScale, &T::SetAutoScale);
    PublishSymbolContent(table);
}

TppStMaxiCodeBarcode::TppStMaxiCodeBarcode(TComponent* aOwner) : TppStCustom2DBarcode(aOwner)
{
    // 0 leaves the module size to HexWidth and HexHeight.
    FBarWidth = 0;
    FBarHeight = 0;
    SetBounds(GetLeft(), GetTop(), 121, 129);
    Refresh(true);
}

void TppStMaxiCodeBarcode::SetMode(TStMaxiCodeMode aValue)
{
    if (aValue < cmMode2 || aValue > cmMode6)
        throw E2DBarcodeError(QStringLiteral("Invalid MaxiCode mode"));
    // Going to a carrier mode also packs the carrier fields, so a bad country, class or postal
    // code stored earlier is refused here and the mode stays as it was.
    ChangeSetting(FMode, aValue, true);
}

void TppStMaxiCodeBarcode::SetAutoScale(bool aValue)
{
    CheckSizes(FBarWidth, FBarHeight, FHorPixelsPerMM, FVerPixelsPerMM, aValue);
    ChangeSetting(FAutoScale, aValue, false);
}

void TppStMaxiCodeBarcode::SetCarrierCountryCode(int32_t aValue)
{
    // The range is checked only when ppMaxiCodePrimary packs the value; while CarrierMode() is
    // false it is stored as it stands and waits for a later encoding.
    ChangeSetting(FCarrierCountryCode, aValue, CarrierMode());
}

void TppStMaxiCodeBarcode::SetCarrierPostalCode(const QString& aValue)
{
    ChangeSetting(FCarrierPostalCode, aValue, CarrierMode());
}

void TppStMaxiCodeBarcode::SetCarrierServiceClass(int32_t aValue)
{
    ChangeSetting(FCarrierServiceClass, aValue, CarrierMode());
}

void TppStMaxiCodeBarcode::SetHorPixelsPerMM(double aValue)
{
    CheckSizes(FBarWidth, FBarHeight, aValue, FVerPixelsPerMM, FAutoScale);
    ChangeSetting(FHorPixelsPerMM, aValue, false);
}

void TppStMaxiCodeBarcode::SetVerPixelsPerMM(double aValue)
{
    CheckSizes(FBarWidth, FBarHeight, FHorPixelsPerMM, aValue, FAutoScale);
    ChangeSetting(FVerPixelsPerMM, aValue, false);
}

void TppStMaxiCodeBarcode::SetBarHeight(int32_t aValue)
{
    CheckSizes(FBarWidth, aValue, FHorPixelsPerMM, FVerPixelsPerMM, FAutoScale);
    inherited::SetBarHeight(aValue);
}

void TppStMaxiCodeBarcode::SetBarWidth(int32_t aValue)
{
    CheckSizes(aValue, FBarHeight, FHorPixelsPerMM, FVerPixelsPerMM, FAutoScale);
    inherited::SetBarWidth(aValue);
}

void TppStMaxiCodeBarcode::CheckSizes(int32_t aBarWidth, int32_t aBarHeight, double aHor, double aVer,
                                      bool aAutoScale) const
{
    if (aBarWidth < 0)
        throw E2DBarcodeError(QStringLiteral("Bar Width cannot be less than one"));
    if (aBarHeight < 0)
        throw E2DBarcodeError(QStringLiteral("Bar Height cannot be less than one"));
    // With auto-scale the module size is fixed, so neither bar sizes nor resolutions are needed.
    if (aAutoScale)
        return;
    // A resolution that is no number, or none, leaves the module unsized.
    if (aBarWidth == 0 && !(aHor > 0))
        throw E2DBarcodeError(QStringLiteral("Horizontal size needs to be specified"));
    if (aBarHeight == 0 && !(aVer > 0))
        throw E2DBarcodeError(QStringLiteral("Vertical size needs to be specified"));
}

void TppStMaxiCodeBarcode::GenerateCodewords()
{
    const QByteArray bytes = ppBarCode2DAnsiBytes(FData);
    const TppMaxiCodeInput input{FMode - cmMode2 + 2, FCarrierPostalCode, FCarrierCountryCode, FCarrierServiceClass};
    FCodewords = ppMaxiCodeCodewords(bytes, input);
    const bool enhanced = input.Mode == 5;
    FUsedCodewords = 144;
    // Ten correction codewords belong to the primary message; the secondary adds 56 in mode 5 and
    // 40 otherwise.
    FUsedECCCodewords = enhanced ? 66 : 50;
    FTotalCodewords = 144;
    FFreeCodewords = 0;
}

// While painting, FScaleX is the canvas's pixels per thousandth, so the auto-scaled 879.3 becomes
// 20.77 pixels at 600 dots per inch. The fraction is kept, or the error would add up over 30
// columns.
double TppStMaxiCodeBarcode::HexWidth() const
{
    // The lengths are thousandths of a millimetre: 25.5 mm across for the
    // scaled symbol, else the bar width or a module of 27/29 mm.
    if (FAutoScale)
        return 25400 * 1.003937 / 29 * FScaleX;
    return (FBarWidth != 0 ? FBarWidth : 27000.0 / 29) * FScaleX;
}

double TppStMaxiCodeBarcode::HexHeight() const
{
    if (FAutoScale)
        return 25400 * 0.959449 / 29 * FScaleY;
    return (FBarHeight != 0 ? FBarHeight : 25000.0 / 29) * FScaleY;
}

int32_t TppStMaxiCodeBarcode::GetBarCodeWidthFor(int32_t)
{
    // Odd rows are set half a module to the right, which adds the half to the 30 columns.
    return DevicePixels(std::round(30 * HexWidth() + HexWidth() / 2));
}

// Rows of hexagons interlock, so each row lies 0.8660254 of a module's height, half the square
// root of 3, below the one before.
int32_t TppStMaxiCodeBarcode::GetBarCodeHeightFor(int32_t)
{
    // 32 row pitches and the last row's own height.
    return DevicePixels(std::round((32 * 0.8660254 + 1) * HexHeight()));
}

void TppStMaxiCodeBarcode::PaintHexagon(int32_t aX, int32_t aY, double aWidth, double aHeight)
{
    TCanvas& canvas = *GetCanvas();
    int32_t x = aX, y = aY;
    int32_t cw = DevicePixels(std::round(aWidth)), ch = DevicePixels(std::round(aHeight));
    if (aWidth >= 4) {
        // From 4 pixels on, a module is drawn smaller than its cell and moved right and down,
        // which leaves a gap. A width of 20 gives s = 21 / 8 + 1 = 3.625: the hexagon starts 4
        // pixels in and is 16 wide.
        const double s = (aWidth + 1) / 8 + 1;
        x += DevicePixels(std::round(s));
        y += DevicePixels(std::round(s));
        cw = DevicePixels(std::round(aWidth - s));
        ch = DevicePixels(std::round(aHeight - s));
    }
    // Too small for a clear hexagon, the module becomes a dot.
    if (cw < 4 || ch < 4) {
        canvas.Ellipse(x, y, x + cw, y + ch);
        return;
    }
    canvas.Polygon({{x + cw / 2, y},
                    {x + cw, y + ch / 4},
                    {x + cw, y + ch - ch / 4},
                    {x + cw / 2, y + ch},
                    {x, y + ch - ch / 4},
                    {x, y + ch / 4}});
}

void TppStMaxiCodeBarcode::PaintBullseye(double aWidth, double aHeight)
{
    TCanvas& canvas = *GetCanvas();
    canvas.GetBrush()->SetColor(FBackgroundColor);
    canvas.GetBrush()->SetStyle(FTransparent ? bsClear : bsSolid);
    const int32_t cx = DevicePixels(std::round(14.5 * aWidth + FBarCodeRect.Left));
    const int32_t cy = DevicePixels(std::round(16.5 * aHeight * 0.8660254)) + FBarCodeRect.Top;
    canvas.GetPen()->SetWidth(std::max(DevicePixels(std::round(aWidth - aHeight / 6)), 1));
    // The largest circle comes first: each is filled with the background unless the symbol is
    // transparent, and a larger one drawn later would cover the smaller.
    const std::pair<double, double> radii[3] = {{4 * std::round(aWidth), 4 * std::round(aHeight)},
                                                {std::round(2.5 * aWidth), std::round(2.5 * aHeight)},
                                                {std::round(aWidth), std::round(aHeight)}};
    for (const auto& [rx, ry] : radii) {
        const int32_t x = DevicePixels(rx), y = DevicePixels(ry);
        canvas.Ellipse(cx - x, cy - y, cx + x, cy + y);
    }
    canvas.GetPen()->SetWidth(1);
    canvas.GetBrush()->SetColor(GetColor());
    canvas.GetBrush()->SetStyle(bsSolid);
}

void TppStMaxiCodeBarcode::PaintModules()
{
    const double w = HexWidth(), h = HexHeight();
    for (int32_t i = 0; i < 33; ++i) {
        const double offset = i % 2 ? w / 2 : 0;
        // Each position is computed from its index and not added up, so rounding errors do not
        // grow from row to row.
        const int32_t y = FBarCodeRect.Top + DevicePixels(std::round(i * h * 0.8660254));
        for (int32_t j = 0; j < 30; ++j) {
            const int32_t b = ppMaxiCodeModule(i, j);
            // Module numbers start at 1, and six modules show a codeword from its highest bit
            // down: for module 8, (8 - 1) / 6 is 1 and 5 - 1 is 4, so it shows bit 4 of codeword
            // 1.
            const bool dark = b < 0 || (b > 0 && FCodewords[size_t((b - 1) / 6)] >> (5 - (b - 1) % 6) & 1);
            if (dark)
                PaintHexagon(FBarCodeRect.Left + DevicePixels(offset + j * w), y, w, h);
        }
    }
    PaintBullseye(w, h);
}

void TppStMaxiCodeBarcode::DoPaintToCanvas(TCanvas& aCanvas, int32_t aX, int32_t aY)
{
    const double kx = FactorX(aCanvas), ky = FactorY(aCanvas);
    // The bar sizes stay as they are; the canvas's factors go into FScaleX and FScaleY instead,
    // which HexWidth and HexHeight multiply in. The guard puts both back, so measuring after
    // painting gives the same sizes as before.
    const TRestoreFields restore(FQuietZone, FScaleX, FScaleY, FInternalCanvas);
    FQuietZone = DevicePixels(FQuietZone * kx);
    FScaleX = kx;
    FScaleY = ky;
    PaintLayout(aCanvas, DeviceRect(aX, aY, kx, ky));
}
