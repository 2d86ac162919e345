/*
 * Turns text into two kinds of bar code: Code 128 symbol values with their module patterns, and
 * the 65 four-state bars of Intelligent Mail. For Code 128, automatic encoding first writes start,
 * switch and shift characters into the text, and the encoder proper reads that marked text into
 * values and a check value. For Intelligent Mail, the cleaned digits become one large number, then
 * ten codewords, ten 13-bit characters and finally bar letters, with a frame check sequence mixed
 * into the characters. The lookup tables are built on first use and only read afterwards.
 */
#include "report/components/ppOneCode.h"

#include "report/foundation/ppResourceManager.h"

#include <bit>

namespace {

// ---------------------------------------------------------------- Code 128

// Bar and space widths of the symbol values 0 to 105, bar first.
constexpr const char* Code128Widths[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};

// The module patterns, expanded once from the widths.
const std::vector<std::string>& Code128Patterns()
{
    // Built once, on the first call, so the pointers ppCode128Pattern hands out stay valid while
    // the program runs.
    static const std::vector<std::string> patterns = [] {
        std::vector<std::string> result;
        for (const char* widths : Code128Widths) {
            std::string pattern;
            char module = '1';
            for (const char* w = widths; *w; ++w) {
                // Each digit is a run length and the colour alternates: "212222" becomes 11 0 11
                // 00 11 00, the eleven modules "11011001100".
                pattern.append(static_cast<size_t>(*w - '0'), module);
                module = module == '1' ? '0' : '1';
            }
            result.push_back(pattern);
        }
        return result;
    }();
    return patterns;
}

// The order matters: Run uses it to index its start and switch characters, and ppCode128Encode
// derives it from the distance to StartA.
enum class TCodeSet { A, B, C };

// Controls typed as such count as the set-A controls 211 to 242 stand for.
bool IsLiteralControl(char16_t c) { return c < 32; }
bool IsControlCharacter(char16_t c)
{
    return (c >= ppCode128::ControlFirst && c <= ppCode128::ControlLast) || IsLiteralControl(c);
}

bool InClassA(char16_t c)
{
    return (c >= 32 && c <= 95) || c == ppCode128::FNC2 || c == ppCode128::CodeA || c == ppCode128::FNC1 ||
           c == ppCode128::StartC || IsControlCharacter(c);
}

bool InClassB(char16_t c)
{
    return (c >= 32 && c <= 127) || c == ppCode128::FNC3 || c == ppCode128::FNC2 || c == ppCode128::CodeB ||
           c == ppCode128::FNC1;
}

bool InClassC(char16_t c) { return (c >= u'0' && c <= u'9') || c == ppCode128::FNC1; }

// The FNC characters are not counted here, so they survive the cleaning in TAutoEncoder as data.
bool IsCodeSetCharacter(char16_t c)
{
    return (c >= ppCode128::Shift && c <= ppCode128::CodeA) || (c >= ppCode128::StartA && c <= ppCode128::StartC);
}

bool IsStart(char16_t c) { return c >= ppCode128::StartA && c <= ppCode128::StartC; }

// Characters that have no Code 128 value in any set.
bool HasNoValue(char16_t c) { return (c >= 128 && c <= 200) || c >= 243; }

// The constructor marks which sets can hold each character, and Run decides from those marks in
// one walk. S and the three vectors share the same length and index.
struct TAutoEncoder {
    QString S;
    std::vector<bool> InA, InB, Pair;

    explicit TAutoEncoder(const QString& aText)
    {
        // Start, switch and shift characters in the input are dropped because Run writes its own;
        // a second start character would make ppCode128Encode fail with 452.
        for (QChar ch : aText)
            if (!IsCodeSetCharacter(ch.unicode()))
                S += ch;
        const qsizetype n = S.size();
        InA.resize(n);
        InB.resize(n);
        Pair.resize(n);
        for (qsizetype i = 0; i < n; ++i) {
            InA[i] = InClassA(S[i].unicode());
            InB[i] = InClassB(S[i].unicode());
        }
        // Pairs are taken from the left and never overlap: "12345" marks the first four digits and
        // leaves the 5 to another set.
        for (qsizetype i = 0; i + 1 < n;) {
            if (InClassC(S[i].unicode()) && InClassC(S[i + 1].unicode())) {
                Pair[i] = Pair[i + 1] = true;
                i += 2;
            } else {
                ++i;
            }
        }
    }

    // The set the text from position s reads best in.
    TCodeSet Choose(qsizetype s) const
    {
        // Sets drop out at the first character they cannot hold, until one remains: "AB1c" leaves
        // only B at the c. A pair at s settles on C at once. The position s must lie inside the
        // text.
        bool a = true, b = true, c = true;
        const qsizetype last = S.size() - 1;
        for (qsizetype p = s;; ++p) {
            a = a && InA[p];
            b = b && InB[p];
            c = c && Pair[p];
            if (int(a) + int(b) + int(c) == 1 || c)
                break;
            if (p == last) {
                // Both A and B can hold the whole rest, so the tie goes to A through the order of
                // the return below: "AB" starts in A.
                if (int(a) + int(b) + int(c) > 1) {
                    a = InA[s];
                    b = InB[s];
                    c = Pair[s];
                }
                break;
            }
        }
        // B is also the answer when a character fits neither set, such as one from 128 to 200;
        // ppCode128Encode later rejects it with 453.
        return c ? TCodeSet::C : a ? TCodeSet::A : TCodeSet::B;
    }

    QString Run() const
    {
        QString out;
        const qsizetype n = S.size();
        // Choose needs at least one character. The empty result has no start character, which
        // ppCode128Encode answers with error 451.
        if (n == 0)
            return out;
        static constexpr char16_t starts[] = {ppCode128::StartA, ppCode128::StartB, ppCode128::StartC};
        static constexpr char16_t codes[] = {ppCode128::CodeA, ppCode128::CodeB, ppCode128::CodeC};
        TCodeSet current = Choose(0);
        out += QChar(starts[int(current)]);
        for (qsizetype i = 0; i < n;) {
            if (Pair[i]) {
                // A lone pair in the middle stays in the current set, because switching to C and
                // back would cost more than the pair saves: "A12B" does not switch, while "A1234"
                // and "A12" do.
                if (current != TCodeSet::C && (i + 2 == n || (i + 2 < n && Pair[i + 2]))) {
                    out += QChar(ppCode128::CodeC);
                    current = TCodeSet::C;
                }
                out += S[i];
                out += S[i + 1];
                i += 2;
                continue;
            }
            // An unpaired character ends set C, which packs two digits into a symbol: "12A" gives
            // StartC, 1, 2, CodeA, A.
            if (current == TCodeSet::C) {
                current = Choose(i);
                out += QChar(codes[int(current)]);
            }
            const bool hasNext = i + 1 < n;
            if (current == TCodeSet::A && !InA[i]) {
                // A shift covers one character, so it pays when the next one cannot be held in B
                // and would need A again, as in control, "a", control. Otherwise the switch is
                // lasting.
                if (hasNext && !InB[i + 1]) {
                    out += QChar(ppCode128::Shift);
                } else {
                    out += QChar(ppCode128::CodeB);
                    current = TCodeSet::B;
                }
            } else if (current == TCodeSet::B && !InB[i]) {
                if (hasNext && !InA[i + 1]) {
                    out += QChar(ppCode128::Shift);
                } else {
                    out += QChar(ppCode128::CodeA);
                    current = TCodeSet::A;
                }
            }
            out += S[i];
            ++i;
        }
        return out;
    }
};

// Reached with A or B only, since FunctionValue refuses a shift in set C beforehand.
TCodeSet Flipped(TCodeSet set) { return set == TCodeSet::A ? TCodeSet::B : TCodeSet::A; }

// The value of one function or code-set character (201 to 207) in the
// current set, or the error it makes; changes the set where it says so.
int32_t FunctionValue(char16_t c, TCodeSet& set, bool& shiftPending, int32_t& error)
{
    // Set C accepts just CodeB, CodeA and FNC1 here; the comparison relies on the constants
    // keeping their order.
    if (set == TCodeSet::C && c <= ppCode128::CodeC) {
        error = 457;
        return -1;
    }
    switch (c) {
    case ppCode128::FNC3: return 96;
    case ppCode128::FNC2: return 97;
    case ppCode128::Shift:
        if (shiftPending) {
            error = 458;
            return -1;
        }
        // The set flips at once so that the next character is read in the other one;
        // ppCode128Encode restores the old set after it.
        shiftPending = true;
        set = Flipped(set);
        return 98;
    case ppCode128::CodeC: set = TCodeSet::C; return 99;
    case ppCode128::CodeB:
        if (set != TCodeSet::B)
            set = TCodeSet::B;
        return 100;
    case ppCode128::CodeA:
        if (set != TCodeSet::A)
            set = TCodeSet::A;
        return 101;
    default: return 102; // FNC1
    }
}

} // namespace

QString ppCode128AutoEncode(const QString& aText) { return TAutoEncoder(aText).Run(); }

// On success Values holds the start, data and check values, without the stop pattern. On failure
// it is empty, and ErrorId and ErrorChar give the reason.
TppCode128Result ppCode128Encode(const QString& aText)
{
    TppCode128Result result;
    auto fail = [&result](int32_t id, QChar c) {
        result.Values.clear();
        result.ErrorId = id;
        result.ErrorChar = c;
        return result;
    };
    if (aText.isEmpty() || !IsStart(aText[0].unicode()))
        return fail(451, aText.isEmpty() ? QChar() : aText[0]);
    TCodeSet set = TCodeSet(aText[0].unicode() - ppCode128::StartA);
    result.Values.push_back(103 + int(set));
    // The start value and the first symbol after it both have weight 1: StartB and "A" give 104 +
    // 33 = 137, so the check value is 137 % 103 = 34.
    int64_t checksum = result.Values.back();
    int64_t weight = 1;
    bool shiftPending = false;
    TCodeSet beforeShift = set;
    const qsizetype n = aText.size();
    for (qsizetype p = 1; p < n; ++p) {
        const char16_t c = aText[p].unicode();
        int32_t value = -1;
        int32_t error = 0;
        // Copied before the character is handled, because a shift sets the flag itself and the set
        // would otherwise be restored before the shifted character is read.
        const bool wasPending = shiftPending;
        if (IsStart(c)) {
            error = 452;
        } else if (HasNoValue(c)) {
            error = 453;
        } else if (set != TCodeSet::C && c >= 32 && c <= 95) {
            value = c - 32;
        } else if (c >= 96 && c <= 127) {
            if (set == TCodeSet::B)
                value = c - 32;
            else
                error = 453;
        } else if (IsControlCharacter(c)) {
            // Both spellings of a control meet at the same value: a tab gives 9 + 64 = 73, and so
            // does 220 - 147.
            if (set == TCodeSet::A)
                value = IsLiteralControl(c) ? c + 64 : c - 147;
            else
                error = 454;
        } else if (set == TCodeSet::C && (c < ppCode128::FNC3 || c > ppCode128::FNC1)) {
            // A single remaining character fails with 455 whatever it is; a pair with a non-digit
            // fails with 456 and names the first offender.
            if (p + 1 >= n)
                return fail(455, aText[p]);
            const char16_t d = aText[p + 1].unicode();
            if (c < u'0' || c > u'9' || d < u'0' || d > u'9')
                return fail(456, QChar(c < u'0' || c > u'9' ? c : d));
            value = (c - u'0') * 10 + (d - u'0');
            // The two digits form one symbol, so the weight grows by one for both.
            ++p;
        } else {
            // Must be saved before FunctionValue flips the set.
            if (c == ppCode128::Shift)
                beforeShift = set;
            value = FunctionValue(c, set, shiftPending, error);
        }
        if (error != 0)
            return fail(error, aText[p]);
        checksum += value * weight;
        ++weight;
        result.Values.push_back(value);
        if (wasPending) {
            shiftPending = false;
            set = beforeShift;
        }
    }
    result.Values.push_back(int32_t(checksum % 103));
    return result;
}

// Accepts 0 to 105; at() throws std::out_of_range for the rest, including negative values, which
// turn into huge indexes.
const char* ppCode128Pattern(int32_t aValue) { return Code128Patterns().at(size_t(aValue)).c_str(); }

// Thirteen modules, two more than the other symbols, to be drawn after the check value.
const char* const ppCode128Stop = "1100011101011";

QString ppCode128ErrorText(const TppCode128Result& aResult)
{
    // Fallback for an empty resource text; the order must follow the error ids 451 to 458.
    static const char* const english[] = {
        "Code 128 data must begin with a start character.",
        "Code 128 data holds a start character after its beginning.",
        "The character <character> needs code set B.",
        "Control character outside code set A.",
        "Code set C needs an even number of digits.",
        "Code set C holds digits only.",
        "Code set C cannot hold this function character.",
        "Two shifts in a row are not allowed."};
    QString text = ppLoadStr(aResult.ErrorId);
    if (text.isEmpty() && aResult.ErrorId >= 451 && aResult.ErrorId <= 458)
        text = QString::fromLatin1(english[aResult.ErrorId - 451]);
    return ppFormatTags(text, {TVarRec(QString(aResult.ErrorChar))});
}

// ---------------------------------------------------------------- Intelligent Mail

namespace {

// The number needs up to 102 bits. The prefix keeps GCC and Clang from warning about the
// non-standard type in pedantic mode.
__extension__ typedef unsigned __int128 TUInt128;

// The table of characters with aBits of 13 bits set: each value with its
// bit reversal in pairs from the front, self-reversing values from the back.
std::vector<int32_t> BuildNOf13Table(int aBits, size_t aLength)
{
    // The length must equal the number of 13-bit values with that many bits set, 78 for two and
    // 1287 for five, so that both ends meet exactly.
    std::vector<int32_t> table(aLength);
    size_t lower = 0;
    size_t upper = aLength - 1;
    for (int32_t count = 0; count < 8192; ++count) {
        if (std::popcount(uint32_t(count)) != aBits)
            continue;
        int32_t reverse = 0;
        for (int bit = 0; bit < 13; ++bit)
            if (count & (1 << bit))
                reverse |= 1 << (12 - bit);
        // This value was already stored beside its smaller mirror image. With two bits, 3 and 6144
        // fill the first two places, and the first symmetric value, 160, goes last.
        if (reverse < count)
            continue;
        if (reverse == count) {
            table[upper--] = count;
        } else {
            table[lower++] = count;
            table[lower++] = reverse;
        }
    }
    return table;
}

// The standard's bar-to-character table: per bar from the left, the
// descender's character (0 = A ... 9 = J) and bit, then the ascender's;
// recovered from an independent encoder's symbols by MakeOneCodeTable.
struct TBarBits {
    // Used as unchecked indexes and shifts in Bars, so characters must stay within 0 to 9 and bits
    // within 0 to 12.
    uint8_t DescChar, DescBit, AscChar, AscBit;
};

constexpr TBarBits BarTable[65] = {
#include "report/components/tables/OneCodeBars.inc"
};

TUInt128 BinaryValue(const std::string& aDigits)
{
    // Expects digits that passed Acceptable: substr throws on fewer than 20, and an unexpected
    // routing length would be treated as eleven.
    const std::string tracking = aDigits.substr(0, 20);
    const std::string routing = aDigits.substr(20);
    TUInt128 value = 0;
    if (!routing.empty()) {
        // The offsets give each routing length its own range: none is 0, five digits start at 1,
        // nine at 100001, eleven at 1000100001. "00000" thus stays distinct from no routing.
        value = std::stoull(routing);
        if (routing.size() == 5)
            value += 1;
        else if (routing.size() == 9)
            value += 100001;
        else
            value += 1000100001;
    }
    value = value * 10 + TUInt128(tracking[0] - '0');
    // Base 5 is enough because Acceptable limits the second digit to 4.
    value = value * 5 + TUInt128(tracking[1] - '0');
    for (size_t i = 2; i < tracking.size(); ++i)
        value = value * 10 + TUInt128(tracking[i] - '0');
    return value;
}

// Most significant byte first, the order FrameCheckSequence reads.
std::array<uint8_t, 13> ValueBytes(TUInt128 aValue)
{
    std::array<uint8_t, 13> bytes{};
    for (int i = 12; i >= 0; --i) {
        bytes[size_t(i)] = uint8_t(aValue & 0xFF);
        aValue >>= 8;
    }
    return bytes;
}

bool Acceptable(const std::string& aDigits)
{
    const size_t n = aDigits.size();
    // Twenty tracking digits plus 0, 5, 9 or 11 routing digits. Testing this first guarantees that
    // aDigits[1] exists.
    if (n != 20 && n != 25 && n != 29 && n != 31)
        return false;
    for (char c : aDigits)
        if (c < '0' || c > '9')
            return false;
    return aDigits[1] <= '4';
}

} // namespace

const std::vector<int32_t>& TppOneCode::Table2Of13()
{
    static const std::vector<int32_t> table = BuildNOf13Table(2, 78);
    return table;
}

const std::vector<int32_t>& TppOneCode::Table5Of13()
{
    static const std::vector<int32_t> table = BuildNOf13Table(5, 1287);
    return table;
}

namespace {

// The standard's eleven-bit frame check sequence over the 13-byte binary value.
uint32_t FrameCheckSequence(const std::array<uint8_t, 13>& aBytes)
{
    constexpr uint32_t generator = 0x0F35;
    uint32_t fcs = 0x07FF;
    // Bits enter from the top through the 0x400 test, so callers shift their first bit to position
    // 10: a whole byte by 3, the six-bit first byte by 5.
    auto feed = [&fcs](uint32_t data, int bits) {
        for (int bit = 0; bit < bits; ++bit) {
            if ((fcs ^ data) & 0x400)
                fcs = (fcs << 1) ^ generator;
            else
                fcs <<= 1;
            fcs &= 0x7FF;
            data <<= 1;
        }
    };
    // The top two bits of the 102-bit value's first byte are always 0.
    feed(uint32_t(aBytes[0]) << 5, 6);
    for (size_t i = 1; i < 13; ++i)
        feed(uint32_t(aBytes[i]) << 3, 8);
    return fcs;
}

// The ten codewords A to J of a cleaned digit text (before J is doubled).
std::array<int32_t, 10> Codewords(const std::string& aDigits)
{
    TUInt128 value = BinaryValue(aDigits);
    std::array<int32_t, 10> codewords{};
    // Codewords come off from the last to the first. Accepted digits leave at most 658 for A.
    codewords[9] = int32_t(value % 636);
    value /= 636;
    for (int i = 8; i >= 1; --i) {
        codewords[size_t(i)] = int32_t(value % 1365);
        value /= 1365;
    }
    codewords[0] = int32_t(value);
    return codewords;
}

} // namespace

std::vector<int32_t> TppOneCode::Characters(const QString& aSource)
{
    std::string digits;
    for (QChar ch : aSource) {
        if (ch == u' ' || ch == u'-' || ch == u'.')
            continue;
        // Tested before narrowing to char, which could turn a wide character into a digit: U+0131
        // would become "1".
        if (ch.unicode() > 127)
            return {};
        digits += char(ch.unicode());
    }
    if (!Acceptable(digits))
        return {};
    const uint32_t fcs = FrameCheckSequence(ValueBytes(BinaryValue(digits)));
    std::array<int32_t, 10> codewords = Codewords(digits);
    // J is below 636, so doubling gives an even number up to 1270, still inside the five-bit
    // table.
    codewords[9] *= 2;
    // The eleventh check bit is carried by the range of A: 0 to 658 without it, 659 to 1317 with
    // it.
    if (fcs & 0x400)
        codewords[0] += 659;
    std::vector<int32_t> characters(10);
    for (size_t i = 0; i < 10; ++i) {
        const int32_t c = codewords[i];
        // Codewords from 1287 to 1364 continue in the two-bit table: 1300 reads its entry 13.
        characters[i] = c < 1287 ? Table5Of13()[size_t(c)] : Table2Of13()[size_t(c - 1287)];
        // The other ten check bits each invert one character. That leaves 8 or 11 bits set instead
        // of 5 or 2, so inverted characters remain recognisable; the mask keeps 13 bits.
        if (fcs & (1u << i))
            characters[i] = ~characters[i] & 0x1FFF;
    }
    return characters;
}

QString TppOneCode::Bars(const QString& aSource)
{
    const std::vector<int32_t> characters = Characters(aSource);
    // Rejected input gives an empty string, so callers can test for it.
    if (characters.empty())
        return {};
    QString bars;
    for (const TBarBits& bar : BarTable) {
        // Each bar takes two bits, so 65 bars have room for the 130 bits of ten characters. Both
        // bits give F, one gives D or A, none gives T.
        const bool descender = characters[bar.DescChar] & (1 << bar.DescBit);
        const bool ascender = characters[bar.AscChar] & (1 << bar.AscBit);
        bars += QChar(descender ? (ascender ? u'F' : u'D') : (ascender ? u'A' : u'T'));
    }
    return bars;
}
