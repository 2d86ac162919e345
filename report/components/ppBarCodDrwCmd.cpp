/*
 * Turns the text of a barcode into a string with one character for each pixel along the bars, then
 * measures that string and paints it on a canvas. An encoder picked by symbol type writes the
 * string for a given resolution, so it has to be rebuilt before measuring or drawing at another
 * one. DrawBarCode derives the extents and the text font from the string's length and, when asked,
 * paints from them. Encoding may rewrite the data, for instance by appending a check digit, and
 * the rewritten text is what the later steps print. Coordinates are worked out for an upright
 * symbol and turned last for the other directions.
 */
#include "report/components/ppBarCodDrwCmd.h"

#include "platform/graphics/Metafile.h"
#include "platform/printing/PrintJob.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Dialogs.h"
#include "report/components/ppOneCode.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDeviceCanvas.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// ---------------------------------------------------------------- Messages

// The language text of a message, or its English text when the language
// modules and the program's table hold none.
QString Message(int32_t aId, const char* aEnglish)
{
    // An id of 0 or less skips the lookup, which is how a message without an id goes straight to
    // its English text.
    const QString text = aId > 0 ? ppLoadStr(aId) : QString();
    return text.isEmpty() ? QString::fromUtf8(aEnglish) : text;
}

TppBarCodeCheck Refused(int32_t aId, const char* aEnglish) { return {false, Message(aId, aEnglish)}; }

// True for empty text as well, so callers test the length where it matters. Only the ASCII digits
// pass, which is what lets Digit index a ten-entry table afterwards.
bool AllDigits(const QString& aText)
{
    for (QChar c : aText)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool IsCode39Character(QChar c)
{
    return c == u' ' || c == u'$' || c == u'%' || c == u'+' || c == u'-' || c == u'.' || c == u'/' ||
           (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsCodabarStartStop(QChar c) { return (c >= u'A' && c <= u'D') || (c >= u'a' && c <= u'd'); }

bool IsCodabarCharacter(QChar c)
{
    return QStringView(u"$+-./:").contains(c) || (c >= u'0' && c <= u'9') || IsCodabarStartStop(c);
}

// The UPC/EAN rule: the length with or without the check digit, then digits.
TppBarCodeCheck ValidateFixedLength(const QString& aData, bool aCalcCheckDigit, qsizetype aLength,
                                    const int32_t (&aIds)[3], const char* const (&aTexts)[3])
{
    // With aLength 11, data of 11 or 12 characters goes on. Length is tested before content, so
    // "12A" is reported as too short and not as non-numeric.
    if (aData.size() != aLength && aData.size() != aLength + 1)
        return Refused(aIds[0], aTexts[0]);
    // The short form is acceptable only when the encoder is going to supply the missing digit
    // itself.
    if (aData.size() == aLength && !aCalcCheckDigit)
        return Refused(aIds[1], aTexts[1]);
    if (!AllDigits(aData))
        return Refused(aIds[2], aTexts[2]);
    return {};
}

// Checks the alphabet first, then the two ends, then the inside. "A12B" passes, "12" fails at its
// ends and "A1B2A" fails because of the inner B. A lone "A" passes, since it is both the first and
// the last character.
TppBarCodeCheck ValidateCodabar(const QString& aData)
{
    for (QChar c : aData)
        if (!IsCodabarCharacter(c))
            return Refused(652, "Codabar can only encode 0-9, A, B, C, D, -, $, :, /, ., and +");
    if (aData.isEmpty())
        return {};
    if (!IsCodabarStartStop(aData.front()) || !IsCodabarStartStop(aData.back()))
        return Refused(653, "A Codabar symbol must start and end with A, B, C, or D");
    // The first and last characters are left out, because a start or stop letter is allowed there.
    for (qsizetype i = 1; i + 1 < aData.size(); ++i) {
        if (!IsCodabarStartStop(aData[i]))
            continue;
        const QString first = ppLoadStr(654);
        const QString second = ppLoadStr(655);
        // This message is joined from two stored halves. The English text steps in only when both
        // are missing; with one half present, that half is shown alone.
        if (first.isEmpty() && second.isEmpty())
            return {false, QStringLiteral("Codabar can only encode 0-9, A, B, C, D, -, $, :, /, .")};
        return {false, first + u' ' + second};
    }
    return {};
}

TppBarCodeCheck ValidateCode39(const QString& aData)
{
    // The asterisk is the start and stop sign, so it is accepted at either end but not inside:
    // "*AB*" passes and "A*B" does not. EncodeCode39 adds the asterisks that are absent.
    const qsizetype n = aData.size();
    for (qsizetype i = 0; i < n; ++i) {
        const bool end = i == 0 || i == n - 1;
        if (!IsCode39Character(aData[i]) && !(end && aData[i] == u'*'))
            return Refused(430, "Code 39 barcodes can only contain \"A\"-\"Z\", \"0\"-\"9\", \"$\", \"%\", \"+\", "
                                "\"-\", \".\", \"/\" or \" \"");
    }
    return {};
}

// ---------------------------------------------------------------- Element strings

// Appends elements, never past the bound: a symbol that would pass it is
// marked and no more is written.
class TElementWriter {
public:
    // Keeps a reference to the caller's string, which must outlive the writer and should start out
    // empty, as its length counts against the bound.
    explicit TElementWriter(std::string& aOut) : FOut(aOut) {}

    void Add(char aChar, double aWidth)
    {
        // The test is made in double, before the cast to size_t, so a huge width cannot wrap
        // round. Writing it as !(aWidth >= 0) also catches NaN, for which a plain aWidth < 0 would
        // be false.
        if (FOverflow || !(aWidth >= 0) || aWidth > double(ppMaxElementPixels - FOut.size())) {
            // The mark is never taken back. Once it is set, later calls add nothing, so the string
            // stays cut off and the caller has to ask Overflow before using it.
            FOverflow = FOverflow || !(aWidth >= 0) || aWidth > 0;
            return;
        }
        FOut.append(size_t(aWidth), aChar);
    }
    // A string of "1" and "0" modules, each aModule pixels wide.
    void Modules(const char* aPattern, int32_t aModule)
    {
        // Runs of equal modules at once: a symbol is written at every
        // measurement and drawing.
        for (const char* p = aPattern; *p;) {
            // Finds the end of the run; the terminating zero differs from *p and stops it.
            // "0001101" at 2 pixels a module becomes six "0", four "1", two "0" and two "1", 14
            // characters in all.
            const char* end = p;
            while (*end == *p)
                ++end;
            Add(*p, double(aModule) * double(end - p));
            p = end;
        }
    }
    bool Overflow() const { return FOverflow; }

private:
    std::string& FOut;
    bool FOverflow = false;
};

// The widths of one symbol: narrow, wide and the resolution they came from.
struct TWidths {
    float Inches;
    int32_t Ppi;
    int32_t Narrow;
    // Unlike Narrow, this is not bounded here; a width that is too large or not a number is
    // refused when the writer gets it.
    double Wide;
};

TWidths WidthsOf(const TppBarCodeSymbol& aSymbol, int32_t aPpi)
{
    const float inches = ppMMThousandthsToInches(aSymbol.BarWidth);
    // The ratio is applied to the exact width and not to the rounded narrow one. At 0.0125 inch,
    // 300 pixels per inch and a ratio of 3, narrow is 3.75, rounded to 4, while wide is 11.25,
    // rounded to 11 and not 12.
    const float wide = std::nearbyint(inches * float(aPpi) * aSymbol.WideBarRatio);
    return {inches, aPpi, ppBarCodeNarrowWidth(aSymbol.BarWidth, aPpi), double(wide)};
}

// Bars and spaces alternating, bar first; "1" marks a wide element.
void AddWideNarrow(TElementWriter& aWriter, const TWidths& aWidths, const char* aWide, bool aBarFirst = true)
{
    // Colour comes from the position and width from the character: "100" is a wide bar, a narrow
    // space and a narrow bar. A pattern with an odd number of elements ends on a bar, so the
    // caller must add the gap before the next character.
    bool bar = aBarFirst;
    for (const char* p = aWide; *p; ++p) {
        aWriter.Add(bar ? '1' : '0', *p == '1' ? aWidths.Wide : aWidths.Narrow);
        bar = !bar;
    }
}

// UPC/EAN digit sets: A the odd-parity left set, B the even-parity left set,
// C the right set.
constexpr const char* SetA[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                  "0110001", "0101111", "0111011", "0110111", "0001011"};
constexpr const char* SetB[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                  "0111001", "0000101", "0010001", "0001001", "0010111"};
// The three tables depend on each other: a C pattern is the A pattern with its modules inverted,
// and a B pattern is the C pattern read backwards. For 0 these are 0001101, 1110010 and 0100111.
// An edit to one table has to be carried to the others.
constexpr const char* SetC[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                  "1001110", "1010000", "1000100", "1001000", "1110100"};

// Does no range check. The result is used as a table index, so the character must already be known
// to be a digit.
int Digit(QChar c) { return c.unicode() - u'0'; }

void AddDigit(TElementWriter& aWriter, QChar aDigit, char aSet, int32_t aModule)
{
    // Any letter other than A or B selects the right-hand set.
    const char* const* set = aSet == 'A' ? SetA : aSet == 'B' ? SetB : SetC;
    aWriter.Modules(set[Digit(aDigit)], aModule);
}

// Digits of the text from aFirst (0-based), aCount of them, in the sets of
// aSets (one letter per digit) or all in one set.
void AddDigits(TElementWriter& aWriter, const QString& aData, qsizetype aFirst, qsizetype aCount,
               const char* aSets, int32_t aModule)
{
    // A single letter in aSets serves for all digits; otherwise aSets needs at least aCount
    // letters, as it is indexed by digit position.
    for (qsizetype i = 0; i < aCount; ++i)
        AddDigit(aWriter, aData[aFirst + i], aSets[std::strlen(aSets) == 1 ? 0 : i], aModule);
}

// With CalcCheckDigit, drops a given check digit and appends the computed
// one; true when the data then has its full length of digits.
bool WithCheckDigit(const TppBarCodeSymbol& aSymbol, QString& aData, qsizetype aLength,
                    int32_t (*aCheck)(const QString&))
{
    // aData is the caller's own string, so the digit also reaches the printed text. "03600029145"
    // becomes "036000291452". Running this again on the 12 digits cuts the last one and computes
    // the same digit, so repeated measuring does not lengthen the data.
    if (aSymbol.CalcCheckDigit && (aData.size() == aLength || aData.size() == aLength + 1) && AllDigits(aData)) {
        aData.truncate(aLength);
        aData += QChar(u'0' + aCheck(aData));
    }
    // Without CalcCheckDigit the data must already carry its check digit, which is then encoded as
    // it stands.
    return aData.size() == aLength + 1 && AllDigits(aData);
}

// Guard, the left half from aFirst in aLeftSets, centre guard, the right
// half in set C, guard.
void AddTwoHalves(TElementWriter& aWriter, const QString& aData, qsizetype aFirst, qsizetype aHalf,
                  const char* aLeftSets, int32_t aModule)
{
    // Halves of six digits give 3 + 42 + 5 + 42 + 3 = 95 modules, halves of four give 67. DrawText
    // places its boxes by these same counts, so the guards and the boxes must change together.
    aWriter.Modules("101", aModule);
    AddDigits(aWriter, aData, aFirst, aHalf, aLeftSets, aModule);
    aWriter.Modules("01010", aModule);
    AddDigits(aWriter, aData, aFirst + aHalf, aHalf, "C", aModule);
    aWriter.Modules("101", aModule);
}

bool EncodeUPCA(const TppBarCodeSymbol& aSymbol, QString& aData, TElementWriter& aWriter, int32_t aModule)
{
    if (!WithCheckDigit(aSymbol, aData, 11, ppUPCCheckDigit))
        return false;
    AddTwoHalves(aWriter, aData, 0, 6, "A", aModule);
    return true;
}

// The check digit belongs to the long form of the number, so the six digits are expanded to eleven
// before weighting.
int32_t UPCECheckDigit(const QString& aSixDigits) { return ppUPCCheckDigit(ppExpandUPCE(aSixDigits)); }

bool EncodeUPCE(const TppBarCodeSymbol& aSymbol, QString& aData, TElementWriter& aWriter, int32_t aModule)
{
    static constexpr const char* parity[10] = {"BBBAAA", "BBABAA", "BBAABA", "BBAAAB", "BABBAA",
                                               "BAABBA", "BAAABB", "BABABA", "BABAAB", "BAABAB"};
    // After this aData holds seven digits, so aData[6] below is the check digit. It gets no bars
    // of its own: it is carried by the choice of A and B sets for the other six.
    if (!WithCheckDigit(aSymbol, aData, 6, UPCECheckDigit))
        return false;
    aWriter.Modules("101", aModule);
    AddDigits(aWriter, aData, 0, 6, parity[Digit(aData[6])], aModule);
    aWriter.Modules("010101", aModule);
    return true;
}

bool EncodeEAN13(const TppBarCodeSymbol& aSymbol, QString& aData, TElementWriter& aWriter, int32_t aModule)
{
    static constexpr const char* parity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                               "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
    if (!WithCheckDigit(aSymbol, aData, 12, ppEAN13CheckDigit))
        return false;
    // The first digit is expressed only by the set pattern of the left half, which is why the bars
    // start at index 1. A leading 0 gives "AAAAAA", the same bars as a UPC-A symbol of the
    // remaining digits.
    AddTwoHalves(aWriter, aData, 1, 6, parity[Digit(aData[0])], aModule);
    return true;
}

bool EncodeEAN8(const TppBarCodeSymbol& aSymbol, QString& aData, TElementWriter& aWriter, int32_t aModule)
{
    // Seven digits can use the UPC weighting because an odd count puts weight 3 on the last digit,
    // just as eleven digits do.
    if (!WithCheckDigit(aSymbol, aData, 7, ppUPCCheckDigit))
        return false;
    AddTwoHalves(aWriter, aData, 0, 4, "A", aModule);
    return true;
}

bool EncodeInt2of5(const TppBarCodeSymbol& aSymbol, QString& aData, TElementWriter& aWriter,
                   const TWidths& aWidths)
{
    static constexpr const char* digits[10] = {"00110", "10001", "01001", "11000", "00101",
                                               "10100", "01100", "00011", "10010", "01010"};
    if (!AllDigits(aData))
        return false;
    // A check digit is added only to an odd count, since digits are encoded in pairs. "123"
    // becomes "1236", from 3 + 2 + 9 = 14. The result is even, so a later call on the same data
    // leaves it alone.
    if (aSymbol.CalcCheckDigit && aData.size() % 2 == 1)
        aData += QChar(u'0' + ppUPCCheckDigit(aData));
    // Must come before the loop, which reads two digits per step and would run past the end on an
    // odd count.
    if (aData.size() % 2 == 1)
        return false;
    AddWideNarrow(aWriter, aWidths, "0000");
    // The first digit of a pair sets the widths of five bars and the second those of the five
    // spaces between them. For "12" the bars follow 10001 and the spaces 01001, so the pair opens
    // with a wide bar and a narrow space.
    for (qsizetype i = 0; i < aData.size(); i += 2) {
        const char* bars = digits[Digit(aData[i])];
        const char* spaces = digits[Digit(aData[i + 1])];
        for (int e = 0; e < 5; ++e) {
            aWriter.Add('1', bars[e] == '1' ? aWidths.Wide : aWidths.Narrow);
            aWriter.Add('0', spaces[e] == '1' ? aWidths.Wide : aWidths.Narrow);
        }
    }
    AddWideNarrow(aWriter, aWidths, "100");
    return true;
}

// Gives nine elements, five bars and four spaces, three of the nine wide. Lower case is folded to
// upper case, and a character without a pattern yields nullptr, which makes the whole symbol fail.
const char* Code39Pattern(QChar c)
{
    static constexpr const char* digits[10] = {"000110100", "100100001", "001100001", "101100000", "000110001",
                                               "100110000", "001110000", "000100101", "100100100", "001100100"};
    static constexpr const char* letters[26] = {
        "100001001", "001001001", "101001000", "000011001", "100011000", "001011000", "000001101",
        "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
        "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001",
        "011000001", "111000000", "010010001", "110010000", "011010000"};
    const QChar u = c.toUpper();
    if (u >= u'0' && u <= u'9')
        return digits[u.unicode() - u'0'];
    if (u >= u'A' && u <= u'Z')
        return letters[u.unicode() - u'A'];
    switch (u.unicode()) {
    case u'-': return "010000101";
    case u'.': return "110000100";
    case u' ': return "011000100";
    case u'*': return "010010100";
    case u'$': return "010101000";
    case u'/': return "010100010";
    case u'+': return "010001010";
    case u'%': return "000101010";
    default: return nullptr;
    }
}

bool EncodeCode39(const QString& aData, TElementWriter& aWriter, const TWidths& aWidths)
{
    // Works on a copy so that added asterisks go into the bars but not into the data that is
    // printed as text: "AB" is encoded as "*AB*" and still shown as "AB".
    QString text = aData;
    if (!text.startsWith(u'*'))
        text.prepend(u'*');
    // A lone "*" both starts and ends with the asterisk, so its length is tested too; otherwise
    // the start sign would double as the stop sign.
    if (text.size() == 1 || !text.endsWith(u'*'))
        text.append(u'*');
    // The space between characters is two bar widths, rounded once from the exact width, so it may
    // differ by a pixel from twice the narrow width.
    const double gap = std::nearbyint(aWidths.Inches * 2.0f * float(aWidths.Ppi));
    for (QChar c : text) {
        const char* pattern = Code39Pattern(c);
        if (!pattern)
            return false;
        AddWideNarrow(aWriter, aWidths, pattern);
        aWriter.Add('0', gap);
    }
    return true;
}

// Gives seven elements, four bars and three spaces, or nullptr for a character that cannot be
// encoded.
const char* CodabarPattern(QChar c)
{
    static constexpr const char* digits[10] = {"0000011", "0000110", "0001001", "1100000", "0010010",
                                               "1000010", "0100001", "0100100", "0110000", "1001000"};
    static constexpr const char* startStop[4] = {"0011010", "0101001", "0001011", "0001110"};
    const QChar u = c.toUpper();
    if (u >= u'0' && u <= u'9')
        return digits[u.unicode() - u'0'];
    if (u >= u'A' && u <= u'D')
        return startStop[u.unicode() - u'A'];
    switch (u.unicode()) {
    case u'-': return "0001100";
    case u'$': return "0011000";
    case u':': return "1000101";
    case u'/': return "1010001";
    case u'.': return "1010100";
    case u'+': return "0010101";
    default: return nullptr;
    }
}

bool EncodeCodabar(const QString& aData, TElementWriter& aWriter, const TWidths& aWidths)
{
    // The start and stop letters are taken from the data, and none are added here.
    for (QChar c : aData) {
        const char* pattern = CodabarPattern(c);
        if (!pattern)
            return false;
        AddWideNarrow(aWriter, aWidths, pattern);
        // Patterns end on a bar, so without this space the next character's first bar would merge
        // with it.
        aWriter.Add('0', aWidths.Narrow);
    }
    return true;
}

bool EncodeMSI(const TppBarCodeSymbol& aSymbol, const QString& aData, TElementWriter& aWriter, int32_t aModule)
{
    if (!AllDigits(aData))
        return false;
    // The check digit goes onto a copy, so it appears in the bars but not in the printed text,
    // unlike the UPC and EAN types.
    QString text = aData;
    if (aSymbol.CalcCheckDigit)
        text += QChar(u'0' + ppMSICheckDigit(text));
    aWriter.Modules("110", aModule);
    // Each digit is written as four bits, highest first, a set bit as "110" and a clear one as
    // "100". The digit 5 is 0101 and gives 100 110 100 110.
    for (QChar c : text)
        for (int bit = 3; bit >= 0; --bit)
            aWriter.Modules((Digit(c) >> bit) & 1 ? "110" : "100", aModule);
    aWriter.Modules("100100", aModule);
    return true;
}

// The space after a postal bar is 1.375 bar widths: a bar of 8 pixels is followed by 11 pixels of
// space.
int32_t PostalGap(int32_t aNarrow) { return int32_t(std::nearbyint(double(aNarrow) * 1.375)); }

bool EncodeIntelligentMail(const QString& aData, TElementWriter& aWriter, int32_t aNarrow)
{
    // One letter stands for one bar and is written unchanged, repeated over the bar's width.
    // DrawSymbol later turns the letter into a height. An empty result means the data was refused.
    const QString bars = TppOneCode::Bars(aData);
    const int32_t gap = PostalGap(aNarrow);
    for (QChar bar : bars) {
        aWriter.Add(char(bar.unicode()), aNarrow);
        aWriter.Add('0', gap);
    }
    return !bars.isEmpty();
}

// All bars have the same width and the information is in their height: "2" marks a tall bar and
// "1" a short one. A tall bar opens and closes the symbol, and two of the five bars of a digit are
// tall.
bool EncodePostnet(const QString& aData, TElementWriter& aWriter, int32_t aNarrow)
{
    static constexpr const char* digits[10] = {"11000", "00011", "00101", "00110", "01001",
                                               "01010", "01100", "10001", "10010", "10100"};
    const int32_t gap = PostalGap(aNarrow);
    auto bar = [&](char aKind) {
        aWriter.Add(aKind, aNarrow);
        aWriter.Add('0', gap);
    };
    auto digit = [&](int aDigit) {
        for (const char* p = digits[aDigit]; *p; ++p)
            bar(*p == '1' ? '2' : '1');
    };
    int32_t sum = 0;
    bar('2');
    for (QChar c : aData) {
        // Hyphens are skipped, so they count neither as bars nor in the sum.
        if (c == u'-')
            continue;
        if (c < u'0' || c > u'9')
            return false;
        digit(Digit(c));
        sum += Digit(c);
    }
    // Brings the digit sum up to a multiple of ten. For 12345 the sum is 15 and the digit 5. The
    // outer remainder turns 10 into 0 when the sum already is a multiple.
    digit((10 - sum % 10) % 10);
    // The closing bar is written directly and not through bar(), so no space trails the symbol.
    aWriter.Add('2', aNarrow);
    return true;
}

bool EncodeFIM(const QString& aData, TElementWriter& aWriter, int32_t aNarrow)
{
    // Empty data gives a null character, which matches no pattern and so fails like an unknown
    // letter. Characters after the first are ignored here; ppValidateBarCodeData is what refuses
    // them.
    const QChar kind = aData.isEmpty() ? QChar() : aData[0].toUpper();
    const char* pattern = kind == u'A' ? "110010011" : kind == u'B' ? "101101101" : kind == u'C' ? "110101011" : nullptr;
    if (!pattern)
        return false;
    // Each place takes one narrow width plus one of space, and a "0" leaves its place blank. Nine
    // places make 18 narrow widths.
    for (const char* p = pattern; *p; ++p) {
        aWriter.Add(*p, aNarrow);
        aWriter.Add('0', aNarrow);
    }
    return true;
}

TppBarCodeCheck EncodeCode128(const TppBarCodeSymbol& aSymbol, QString& aData, TElementWriter& aWriter,
                              int32_t aModule)
{
    // Replaces the caller's data with the encoded form, which is why the printed text is filtered
    // through PrintableAscii later.
    if (aSymbol.AutoEncode)
        aData = ppCode128AutoEncode(aData);
    const TppCode128Result result = ppCode128Encode(aData);
    // Of all the encoders only this one explains a failure; the others return an empty message.
    if (!result.Ok())
        return {false, ppCode128ErrorText(result)};
    for (int32_t value : result.Values)
        aWriter.Modules(ppCode128Pattern(value), aModule);
    aWriter.Modules(ppCode128Stop, aModule);
    return {};
}

TppBarCodeCheck Encode(const TppBarCodeSymbol& aSymbol, QString& aData, TElementWriter& aWriter,
                       const TWidths& aWidths)
{
    // Types built of equal modules or single-width bars get the narrow width alone. Those with
    // wide and narrow elements, or a gap taken from the exact width, get the whole record.
    const int32_t n = aWidths.Narrow;
    switch (aSymbol.BarCodeType) {
    case bcUPC_A: return {EncodeUPCA(aSymbol, aData, aWriter, n), {}};
    case bcUPC_E: return {EncodeUPCE(aSymbol, aData, aWriter, n), {}};
    case bcEAN_13: return {EncodeEAN13(aSymbol, aData, aWriter, n), {}};
    case bcEAN_8: return {EncodeEAN8(aSymbol, aData, aWriter, n), {}};
    case bcInt2of5: return {EncodeInt2of5(aSymbol, aData, aWriter, aWidths), {}};
    case bcCode128: return EncodeCode128(aSymbol, aData, aWriter, n);
    case bcCode39: return {EncodeCode39(aData, aWriter, aWidths), {}};
    case bcIntelligentMail: return {EncodeIntelligentMail(aData, aWriter, n), {}};
    case bcPostnet: return {EncodePostnet(aData, aWriter, n), {}};
    case bcFIM: return {EncodeFIM(aData, aWriter, n), {}};
    case bcCodabar: return {EncodeCodabar(aData, aWriter, aWidths), {}};
    case bcMSI: return {EncodeMSI(aSymbol, aData, aWriter, n), {}};
    }
    // Reached for a type value outside the list, which is treated as a symbol that cannot be
    // encoded.
    return {false, {}};
}

// Positions count from 1 at the left, so index 0 takes aOddWeight. For 400638133393 with weights 1
// and 3 the sum is 89 and the check digit 1. The last remainder turns 10 into 0. All characters
// must be digits.
int32_t WeightedCheckDigit(const QString& aDigits, int aOddWeight, int aEvenWeight)
{
    int32_t sum = 0;
    for (qsizetype i = 0; i < aDigits.size(); ++i)
        sum += Digit(aDigits[i]) * (i % 2 == 0 ? aOddWeight : aEvenWeight);
    return (10 - sum % 10) % 10;
}

} // namespace

bool ppIsUPCEANType(TppBarCodeType aType)
{
    return aType == bcUPC_A || aType == bcUPC_E || aType == bcEAN_13 || aType == bcEAN_8;
}

// Rounds to whole pixels, so a bar thinner than half a pixel becomes 0.
int32_t ppBarCodeNarrowWidth(int32_t aBarWidth, int32_t aPixelsPerInch)
{
    const float pixels = std::nearbyint(ppMMThousandthsToInches(aBarWidth) * float(aPixelsPerInch));
    // Widths no symbol could have count as none; the writer refuses them.
    return pixels >= 0 && pixels <= float(ppMaxElementPixels) ? int32_t(pixels) : int32_t(ppMaxElementPixels) + 1;
}

int32_t ppUPCCheckDigit(const QString& aDigits) { return WeightedCheckDigit(aDigits, 3, 1); }

// The weights are swapped against the UPC rule because twelve digits are weighted here and not
// eleven; either way the last digit gets weight 3.
int32_t ppEAN13CheckDigit(const QString& aDigits) { return WeightedCheckDigit(aDigits, 1, 3); }

// Works from the right, doubling every second digit beginning with the last and taking 9 off
// results above 9. For 1234567 the parts are 5, 6, 1, 4, 6, 2 and 2, together 26, and 70 - 26 = 44
// gives 4.
int32_t ppMSICheckDigit(const QString& aDigits)
{
    int32_t sum = 0;
    const qsizetype n = aDigits.size();
    for (qsizetype i = 0; i < n; ++i) {
        int32_t d = Digit(aDigits[n - 1 - i]);
        if (i % 2 == 0) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
    }
    // Each digit adds at most 9, so 10 * n is never below the sum and the remainder cannot be
    // negative. The product is taken in 64 bits to keep long data from overflowing.
    return int32_t((10 * int64_t(n) - sum) % 10);
}

// Puts back the zeros that the short form leaves out; the sixth digit tells where they go.
// "123450" becomes 01200000345, "123453" becomes 01230000045 and "123456" becomes 01234500006.
// Needs at least six characters, as d[5] is read without a test.
QString ppExpandUPCE(const QString& aSixDigits)
{
    const QString d = aSixDigits.left(6);
    const QChar last = d[5];
    QString body;
    if (last <= u'2')
        body = d.left(2) + last + QStringLiteral("0000") + d.mid(2, 3);
    else if (last == u'3')
        body = d.left(3) + QStringLiteral("00000") + d.mid(3, 2);
    else if (last == u'4')
        body = d.left(4) + QStringLiteral("00000") + d[4];
    else
        body = d.left(5) + QStringLiteral("0000") + last;
    // The body has ten digits in each case; the leading 0 is the number system and makes the
    // eleven that ppUPCCheckDigit weights.
    return QChar(u'0') + body;
}

// Judges the data without encoding it and leaves it unchanged. The encoders test their input
// again, because drawing does not pass through here.
TppBarCodeCheck ppValidateBarCodeData(TppBarCodeType aType, const QString& aData, bool aCalcCheckDigit)
{
    // Empty data is refused without a message, so a caller can tell "nothing entered" from "wrong
    // entry".
    if (aData.isEmpty())
        return {false, {}};
    switch (aType) {
    case bcUPC_A:
        // The three ids and texts go by position: wrong length, missing check digit, not numeric.
        return ValidateFixedLength(aData, aCalcCheckDigit, 11, {438, 439, 440},
                                   {"UPC-A barcodes must be 11 digits (12 with check digit)",
                                    "UPC-A barcodes must be 12 digits including the check digit",
                                    "UPC-A barcodes must be numeric"});
    case bcUPC_E:
        return ValidateFixedLength(aData, aCalcCheckDigit, 6, {648, 649, 650},
                                   {"UPC-E barcodes must be 6 digits (7 with check digit)",
                                    "UPC-E barcodes must be 7 digits including the check digit",
                                    "UPC-E barcodes must be numeric"});
    case bcEAN_13:
        return ValidateFixedLength(aData, aCalcCheckDigit, 12, {431, 432, 433},
                                   {"EAN-13 barcodes must be 12 digits (13 with check digit)",
                                    "EAN-13 barcodes must be 13 digits including the check digit",
                                    "EAN-13 barcodes must be numeric"});
    case bcEAN_8:
        return ValidateFixedLength(aData, aCalcCheckDigit, 7, {645, 646, 647},
                                   {"EAN-8 barcodes must be 7 digits (8 with check digit)",
                                    "EAN-8 barcodes must be 8 digits including the check digit",
                                    "EAN-8 barcodes must be numeric"});
    case bcInt2of5:
        if (!AllDigits(aData))
            return Refused(434, "Interleaved 2 of 5 barcodes must be numeric");
        // An odd count is fine when a check digit will be added, since that makes it even.
        if (aData.size() % 2 == 1 && !aCalcCheckDigit)
            return Refused(435, "Interleaved 2 of 5 must have an even number of digits");
        return {};
    case bcCode39: return ValidateCode39(aData);
    case bcIntelligentMail:
    case bcPostnet:
        for (QChar c : aData)
            if (c != u'-' && (c < u'0' || c > u'9'))
                return Refused(436, "PostNet barcodes must be numeric");
        return {};
    case bcFIM:
        if (aData.size() != 1 || !QStringView(u"ABC").contains(aData[0].toUpper()))
            return Refused(651, "The only valid choices for FIM codes are A, B, or C");
        return {};
    case bcCodabar: return ValidateCodabar(aData);
    case bcMSI:
        // MSI has no message id, and 0 makes Message use the English text.
        if (!AllDigits(aData))
            return Refused(0, "MSI Barcodes must be numeric");
        return {};
    // No character is ruled out at this point; errors in the data show up when ppCreateDataBits
    // encodes it.
    case bcCode128: return {};
    }
    return {false, {}};
}

TppBarCodeCheck ppCreateDataBits(const TppBarCodeSymbol& aSymbol, QString& aData, int32_t aPixelsPerInch,
                                 std::string& aDataBits)
{
    // Cleared first so that an early return cannot leave the bits of an earlier symbol behind.
    aDataBits.clear();
    if (aData.trimmed().isEmpty())
        return {false, {}};
    TElementWriter writer(aDataBits);
    // Encode may change aData, by a check digit or by automatic encoding, and the caller is meant
    // to keep the changed text.
    TppBarCodeCheck check = Encode(aSymbol, aData, writer, WidthsOf(aSymbol, aPixelsPerInch));
    // Both tests are needed: an encoder can report success although the writer stopped at its
    // bound, and one that fails midway has already written part of the symbol. Either way the
    // caller gets an empty string.
    if (!check.Ok || writer.Overflow()) {
        aDataBits.clear();
        check.Ok = false;
    }
    return check;
}

// Returns an empty string whenever no add-on applies: another symbol type, a length other than 2
// or 5, a character that is no digit, or a symbol past the size bound.
std::string ppCreateAddOnDataBits(const TppBarCodeSymbol& aSymbol, int32_t aPixelsPerInch)
{
    static constexpr const char* twoSets[4] = {"AA", "AB", "BA", "BB"};
    static constexpr const char* fiveSets[10] = {"BBAAA", "BABAA", "BAABA", "BAAAB", "ABBAA",
                                                 "AABBA", "AAABB", "ABABA", "ABAAB", "AABAB"};
    const QString& code = aSymbol.AddOnCode;
    std::string bits;
    if (!ppIsUPCEANType(aSymbol.BarCodeType) || (code.size() != 2 && code.size() != 5) || !AllDigits(code))
        return bits;
    const int32_t n = ppBarCodeNarrowWidth(aSymbol.BarWidth, aPixelsPerInch);
    TElementWriter writer(bits);
    const char* sets;
    if (code.size() == 2) {
        // The two-digit value modulo 4 picks the sets: 53 leaves 1 and gives "AB".
        sets = twoSets[(Digit(code[0]) * 10 + Digit(code[1])) % 4];
    } else {
        // The checksum is not drawn as a digit but picks the sets. For 52495 it is 3 * 14 + 9 * 11
        // = 141, so entry 1, "BABAA", is used.
        const int32_t s = 3 * (Digit(code[0]) + Digit(code[2]) + Digit(code[4])) + 9 * (Digit(code[1]) + Digit(code[3]));
        sets = fiveSets[s % 10];
    }
    writer.Modules("1011", n);
    for (qsizetype i = 0; i < code.size(); ++i) {
        // A separator goes between digits but not before the first, which follows the start
        // pattern. Two digits make 20 modules and five make 47.
        if (i > 0)
            writer.Modules("01", n);
        AddDigit(writer, code[i], sets[i], n);
    }
    if (writer.Overflow())
        bits.clear();
    return bits;
}

// ---------------------------------------------------------------------------
// TppDrawBarCode

namespace {

// No side of a symbol is drawn longer than this many pixels: a command read
// from a damaged page cannot make a device draw or measure without end.
constexpr int64_t MaxExtent = 4 * int64_t(ppMaxElementPixels);

// A negative extent becomes 0. Taking 64 bits lets callers add up widths first and bound only the
// total.
int32_t Bounded(int64_t aPixels)
{
    return int32_t(std::clamp<int64_t>(aPixels, 0, MaxExtent));
}

int32_t RoundPixels(double aValue)
{
    return Bounded(ppRoundToInt32(aValue));
}

// The largest type size a symbol's text starts from; a symbol taller than
// any page would otherwise have its font shrunk one point at a time.
constexpr int32_t MaxFontSize = 1000;

// Portrait coordinates (bars vertical, read left to right) onto the canvas
// for one orientation; W and H are the extents on the canvas.
struct TOrientationMap {
    TppBarCodeOrientation Orientation;
    int32_t X, Y, W, H;

    TRect Rect(int32_t L, int32_t T, int32_t R, int32_t B) const
    {
        // Corners are turned one by one and may come out in reverse order. With X and Y 0, W 50
        // and H 100, the bar (10, 0, 12, 50) drawn top to bottom gives (50, 10, 0, 12), and
        // sorting makes it (0, 10, 50, 12).
        TRect r;
        switch (Orientation) {
        default: r = TRect(X + L, Y + T, X + R, Y + B); break;
        case orRightToLeft: r = TRect(X + W - R, Y + H - B, X + W - L, Y + H - T); break;
        case orTopToBottom: r = TRect(X + W - T, Y + L, X + W - B, Y + R); break;
        case orBottomToTop: r = TRect(X + T, Y + H - L - 1, X + B, Y + H - R - 1); break;
        }
        // The area between the two corners, whichever way they lie.
        return TRect(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                     std::max(r.Top, r.Bottom));
    }
    // Turns the position of one pixel along the bars. The mirrored directions subtract 1, because
    // the last pixel of a width W lies at X + W - 1.
    TPoint Point(int32_t x, int32_t y) const
    {
        switch (Orientation) {
        case orRightToLeft: return TPoint(X + W - x - 1, Y + H - y);
        case orTopToBottom: return TPoint(X + W - y, Y + x);
        case orBottomToTop: return TPoint(X + y, Y + H - x - 1);
        default: return TPoint(X + x, Y + y);
        }
    }
    // Text is anchored at an edge and not on a pixel, so unlike Point nothing is subtracted here.
    TPoint TextPoint(int32_t x, int32_t y) const
    {
        switch (Orientation) {
        case orRightToLeft: return TPoint(X + W - x, Y + H - y);
        case orTopToBottom: return TPoint(X + W - y, Y + x);
        case orBottomToTop: return TPoint(X + y, Y + H - x);
        default: return TPoint(X + x, Y + y);
        }
    }
    int32_t Angle() const
    {
        // Indexed by the value of the orientation, so the order here must follow that of the
        // enumeration. The angles have to agree with the turns in Rect and TextPoint, or the text
        // would run away from its anchor.
        static constexpr int32_t angles[] = {0, 180, 270, 90};
        return angles[int(Orientation) % 4];
    }
};

// The extents come from the command's last measurement, so DrawBarCode must have set them first.
// For the vertical directions width and height change places.
TOrientationMap MapFor(const TppDrawBarCode& aCommand, int32_t aX, int32_t aY)
{
    const bool vertical = aCommand.GetOrientation() == orTopToBottom || aCommand.GetOrientation() == orBottomToTop;
    const int32_t w = aCommand.GetPortraitWidth();
    const int32_t h = aCommand.GetPortraitHeight();
    return {aCommand.GetOrientation(), aX, aY, vertical ? h : w, vertical ? w : h};
}

// Leaves the brush solid and in aColor; later calls that depend on the brush have to set it again.
void Fill(TCanvas& aCanvas, const TRect& aRect, TColor aColor)
{
    aCanvas.GetBrush()->SetStyle(bsSolid);
    aCanvas.GetBrush()->SetColor(aColor);
    aCanvas.FillRect(aRect);
}

// Text of the data a Code 128 symbol shows: its printable ASCII characters.
QString PrintableAscii(const QString& aData)
{
    QString text;
    for (QChar c : aData)
        if (c.unicode() >= 32 && c.unicode() <= 126)
            text += c;
    return text;
}

// The canvas a command is measured on: the printer's own on the main thread,
// elsewhere an information canvas of the printer's resolution, since only
// the main thread may use the shared printer.
class TMeasureCanvas {
public:
    explicit TMeasureCanvas(TppPrinter* aPrinter)
    {
        if (TThread::IsMainThread()) {
            try {
                FCanvas = aPrinter->GetCanvas();
            } catch (const EPrintError&) {
                // A printer that cannot give a canvas is no reason to fail: the null pointer makes
                // the code below create an information canvas instead.
                FCanvas = nullptr;
            }
        }
        TPrinterMetrics metrics;
        // Raised to at least 1, so the code that measures with it does not get a resolution of
        // zero.
        metrics.PixelsPerInchX = std::max(aPrinter->GetPixelsPerInch(pprtHorizontal), 1);
        metrics.PixelsPerInchY = std::max(aPrinter->GetPixelsPerInch(pprtVertical), 1);
        FPixelsPerInch = TPoint(metrics.PixelsPerInchX, metrics.PixelsPerInchY);
        if (!FCanvas) {
            FOwn = CreatePrinterInfoCanvas(metrics, true);
            FCanvas = FOwn.get();
        }
    }

    TCanvas* Canvas() const { return FCanvas; }
    const TPoint& PixelsPerInch() const { return FPixelsPerInch; }

private:
    // Filled only when the canvas was created here. FCanvas points either into it or at the
    // printer's canvas, which this class does not own.
    std::unique_ptr<TCanvas> FOwn;
    TCanvas* FCanvas = nullptr;
    TPoint FPixelsPerInch;
};


} // namespace

VELMIRA_CLASS_INFO(TppDrawBarCode, table)
{
    using T = TppDrawBarCode;
    table.Property("AddOnCode", &T::GetAddOnCode, &T::SetAddOnCode);
    table.Property("AlignBarCode", &T::GetAlignBarCode, &T::SetAlignBarCode).Default(ahLeft);
    table.Property("Alignment", &T::GetAlignment, &T::SetAlignment).Default(taLeftJustify);
    table.Property("AutoEncode", &T::GetAutoEncode, &T::SetAutoEncode).Default(false);
    table.Property("AutoSize", &T::GetAutoSize, &T::SetAutoSize).Default(true);
    table.Property("AutoSizeFont", &T::GetAutoSizeFont, &T::SetAutoSizeFont).Default(true);
    table.Property("BarCodeType", &T::GetBarCodeType, &T::SetBarCodeType);
    table.Property("BarColor", &T::GetBarColor, &T::SetBarColor).TypeName("TColor");
    table.Property("BarWidth", &T::GetBarWidth, &T::SetBarWidth);
    table.Property("BearerBars", &T::GetBearerBars, &T::SetBearerBars).Default(false);
    table.Property("CalcCheckDigit", &T::GetCalcCheckDigit, &T::SetCalcCheckDigit).Default(true);
    table.Property("CodeOK", &T::GetCodeOK, &T::SetCodeOK).Default(true);
    table.Property("Color", &T::GetColor, &T::SetColor).TypeName("TColor");
    table.Property("Data", &T::GetData, &T::SetData);
    table.Property("Font", &T::GetFont, &T::SetFont);
    table.Property("Orientation", &T::GetOrientation, &T::SetOrientation).Default(orLeftToRight);
    table.Property("PrintHumanReadable", &T::GetPrintHumanReadable, &T::SetPrintHumanReadable).Default(true);
    table.Property("Transparent", &T::GetTransparent, &T::SetTransparent).Default(false);
    table.Property("WideBarRatio", &T::GetWideBarRatio, &T::SetWideBarRatio);
}

TppDrawBarCode::TppDrawBarCode(TComponent* aOwner) : TppDrawCommand(aOwner), FFont(std::make_unique<TppFont>()) {}

TppDrawBarCode::~TppDrawBarCode() = default;

void TppDrawBarCode::Assign(TPersistent* aSource)
{
    // Common settings are copied before the type test, so a source of another class still passes
    // on what the base class takes from it.
    inherited::Assign(aSource);
    auto* source = dynamic_cast<TppDrawBarCode*>(aSource);
    if (!source)
        return;
    FAddOnCode = source->FAddOnCode;
    FAlignBarCode = source->FAlignBarCode;
    FAutoEncode = source->FAutoEncode;
    FAutoSize = source->FAutoSize;
    FAutoSizeFont = source->FAutoSizeFont;
    FBarCodeType = source->FBarCodeType;
    FBarColor = source->FBarColor;
    FBarWidth = source->FBarWidth;
    FBearerBars = source->FBearerBars;
    FCalcCheckDigit = source->FCalcCheckDigit;
    FColor = source->FColor;
    FData = source->FData;
    // Copies the contents, not the pointer, so each command keeps a font of its own. The element
    // strings and measured extents are not copied; they have to be made again or taken over with
    // TakeMeasurement.
    FFont->Assign(source->FFont.get());
    FAlignment = source->FAlignment;
    FOrientation = source->FOrientation;
    FPrintHumanReadable = source->FPrintHumanReadable;
    FPrinting = source->FPrinting;
    FTransparent = source->FTransparent;
    FWideBar = source->FWideBar;
    FCodeOk = source->FCodeOk;
}

bool TppDrawBarCode::EqualTo(TppDrawCommand* aDrawCommand)
{
    auto* other = dynamic_cast<TppDrawBarCode*>(aDrawCommand);
    if (!other || !inherited::EqualTo(aDrawCommand))
        return false;
    // Compares settings and data, not the measured results. The font counts by name, size and
    // style; its colour is left out, as DrawSymbol sets the text to the bar colour.
    return FAlignment == other->FAlignment && FAlignBarCode == other->FAlignBarCode &&
           FAutoEncode == other->FAutoEncode && FAddOnCode == other->FAddOnCode && FAutoSize == other->FAutoSize &&
           FAutoSizeFont == other->FAutoSizeFont && FBarCodeType == other->FBarCodeType &&
           FBarColor == other->FBarColor && FBarWidth == other->FBarWidth && FBearerBars == other->FBearerBars &&
           FCalcCheckDigit == other->FCalcCheckDigit && FCodeOk == other->FCodeOk && FColor == other->FColor &&
           FData == other->FData && FFont->GetName() == other->FFont->GetName() &&
           FFont->GetSize() == other->FFont->GetSize() && FFont->GetStyle() == other->FFont->GetStyle() &&
           FOrientation == other->FOrientation && FPrintHumanReadable == other->FPrintHumanReadable &&
           FTransparent == other->FTransparent && FWideBar == other->FWideBar;
}

void TppDrawBarCode::Loaded()
{
    inherited::Loaded();
    // Marks a command that was read in, which keeps CalcDrawCommandSize from opening a message box
    // for it.
    FPrinting = true;
}

int32_t TppDrawBarCode::GetspWidth() const
{
    return int32_t(ppFromMMThousandths(GetWidth(), utScreenPixels, pprtHorizontal));
}

int32_t TppDrawBarCode::GetspHeight() const
{
    return int32_t(ppFromMMThousandths(GetHeight(), utScreenPixels, pprtVertical));
}

// The data is not part of the record, because the encoder may rewrite it and gets it as a separate
// argument.
TppBarCodeSymbol TppDrawBarCode::Symbol() const
{
    TppBarCodeSymbol symbol;
    symbol.BarCodeType = FBarCodeType;
    symbol.BarWidth = FBarWidth;
    symbol.WideBarRatio = FWideBar;
    symbol.CalcCheckDigit = FCalcCheckDigit;
    symbol.AutoEncode = FAutoEncode;
    symbol.AddOnCode = FAddOnCode;
    return symbol;
}

bool TppDrawBarCode::Vertical() const
{
    return FOrientation == orTopToBottom || FOrientation == orBottomToTop;
}

int32_t TppDrawBarCode::BarPixelsPerInch(const TPoint& aPixelsPerInch) const
{
    // Bars follow one another down the page when the symbol is vertical, so their widths must use
    // that axis. This matters on devices whose two resolutions differ.
    return Vertical() ? aPixelsPerInch.Y : aPixelsPerInch.X;
}

void TppDrawBarCode::CreateDataBits(int32_t aPixelsPerInch)
{
    FDataBits.clear();
    // A refused symbol stays refused, as this method does not set FCodeOk back to true. Blank data
    // leaves the bits empty without marking an error.
    if (!FCodeOk || FData.trimmed().isEmpty())
        return;
    // FData is passed by reference and may come back with a check digit added or in encoded form.
    const TppBarCodeCheck check = ppCreateDataBits(Symbol(), FData, aPixelsPerInch, FDataBits);
    if (!check.Ok) {
        FCodeOk = false;
        // The text is only stored here, since this also runs while drawing; CalcDrawCommandSize
        // decides whether to show it.
        FMessage = check.Message;
    }
}

void TppDrawBarCode::CreateAddOnDatabits(int32_t aPixelsPerInch)
{
    FAddOnDataBits = ppCreateAddOnDataBits(Symbol(), aPixelsPerInch);
}

void TppDrawBarCode::CalcBarCodeSize(TCanvas* aCanvas)
{
    if (!aCanvas)
        return;
    const TPoint ppi(aCanvas->GetDeviceCaps(LOGPIXELSX), aCanvas->GetDeviceCaps(LOGPIXELSY));
    // Both strings must exist before DrawBarCode, which takes its widths from their lengths. With
    // aRender false it measures without painting.
    CreateDataBits(BarPixelsPerInch(ppi));
    CreateAddOnDatabits(BarPixelsPerInch(ppi));
    DrawBarCode(aCanvas, 0, false, ppi, 0);
}

// Gives the height of the bars without text. FPortraitWidth must be set already, as several types
// take a share of it.
int32_t TppDrawBarCode::AutoHeight(const TPoint& aPixelsPerInch, int32_t aNarrow) const
{
    const double count = double(FDataBits.size());
    const double w = FPortraitWidth;
    switch (FBarCodeType) {
    case bcUPC_A:
    case bcUPC_E: {
        // The height is 73.85 bar widths, rounded in thousandths of a millimetre before the change
        // to pixels. A bar width of 330 gives about 24370, or 288 pixels at 300 per inch.
        const int32_t guard = ppRoundToInt32(double(FBarWidth) * 73.85);
        return RoundPixels(ppMMThousandthsToInches(guard) * float(aPixelsPerInch.X));
    }
    case bcEAN_13:
    case bcEAN_8: return RoundPixels(count * 0.85);
    case bcInt2of5: return RoundPixels(w * 0.6);
    case bcCode128: {
        const int32_t ppi = Vertical() ? aPixelsPerInch.Y : aPixelsPerInch.X;
        // Fifteen percent of the width, but at least a quarter of an inch, so short symbols do not
        // get very low bars.
        return std::max(RoundPixels(w * 0.15), RoundPixels(ppi * 0.25));
    }
    case bcCode39:
    case bcCodabar: return RoundPixels(w * 0.25);
    case bcIntelligentMail: return RoundPixels(aPixelsPerInch.Y * 0.15);
    case bcPostnet: return RoundPixels(aPixelsPerInch.Y * 0.125);
    case bcFIM: return RoundPixels(double(aNarrow) * 20);
    case bcMSI: return RoundPixels(w * 0.2);
    }
    // An unlisted type gets 0, which DrawBarCode raises to its minimum of 5.
    return 0;
}

// Starts from a size that suits the height of the symbol and shrinks it until the digits fit the
// width. Needs FPortraitHeight before the text band is added, and FPortraitWidth.
void TppDrawBarCode::FitFont(TCanvas& aCanvas, int32_t aPixelsPerInchY, int32_t aNarrow)
{
    TFont& font = *aCanvas.GetFont();
    // The height in screen pixels. With 96 on the screen and 300 on the device, 300 pixels become
    // 96, and a UPC symbol then starts at size 19. A zero resolution gives 0 instead of a division
    // by zero.
    const int32_t s =
        aPixelsPerInchY == 0 ? 0 : ppRoundToInt32(double(ppScreenPixelsPerInch()) / aPixelsPerInchY * FPortraitHeight);
    int32_t size = font.GetSize();
    switch (FBarCodeType) {
    case bcUPC_A:
    case bcUPC_E:
    case bcEAN_13:
    case bcEAN_8: size = ppRoundToInt32(s * 0.2); break;
    case bcInt2of5: size = ppRoundToInt32(s * 0.15); break;
    case bcIntelligentMail:
    case bcPostnet: size = s / 2; break;
    case bcFIM: break;
    default: size = ppRoundToInt32(s * 0.25); break;
    }
    // The lower limit keeps the size positive for very low symbols, where the share of the height
    // rounds to 0.
    font.SetSize(std::clamp(size, 1, MaxFontSize));
    const int64_t n = aNarrow;
    const qsizetype length = FData.size();
    auto fits = [&]() {
        switch (FBarCodeType) {
        // Compares the room in modules with the width of the digits that have to share it; five
        // digits of UPC-A get 36 narrow widths. The products are in 64 bits, since a narrow width
        // can be large.
        case bcUPC_A: return n * 36 >= 5 * int64_t(aCanvas.TextWidth(QStringLiteral("0")));
        case bcUPC_E: return n * 42 >= 6 * int64_t(aCanvas.TextWidth(QStringLiteral("0")));
        case bcEAN_13: return n * 42 >= aCanvas.TextWidth(QStringLiteral("000000"));
        case bcEAN_8: return n * 28 >= aCanvas.TextWidth(QStringLiteral("0000"));
        case bcIntelligentMail:
        case bcPostnet:
        case bcFIM: return true;
        default: return int64_t(FPortraitWidth) >= int64_t(aCanvas.TextWidth(QStringLiteral("0"))) * length;
        }
    };
    // Stops at size 1 even if the text is still too wide.
    while (font.GetSize() > 1 && !fits())
        font.SetSize(font.GetSize() - 1);
    // Kept in the command, so that later drawing, or another command through TakeMeasurement, has
    // the size that was found.
    FFont->SetSize(font.GetSize());
}

// Measures, and paints too when aRender is set. The order matters: width, then bar height, then
// font, then text band, each using the one before. The element strings must have been made for the
// same resolution.
void TppDrawBarCode::DrawBarCode(TCanvas* aCanvas, int32_t aX, bool aRender, const TPoint& aPixelsPerInch, int32_t aY)
{
    if (!aCanvas)
        return;
    const int64_t count = int64_t(FDataBits.size());
    const int32_t n = ppBarCodeNarrowWidth(FBarWidth, BarPixelsPerInch(aPixelsPerInch));
    const float inches = ppMMThousandthsToInches(FBarWidth);
    // UPC and EAN symbols get a quiet zone of nine bar widths on each side. An EAN-13 symbol with
    // bars of exactly 3 pixels is 285 wide and has 27 on either side, so 339 in all.
    if (ppIsUPCEANType(FBarCodeType))
        FHOffset = RoundPixels(inches * 9.0f * float(aPixelsPerInch.X));
    else if (FBarCodeType == bcInt2of5)
        FHOffset = RoundPixels(double(count) * 0.03);
    else
        FHOffset = 0;
    // The add-on stands nine narrow widths after the main symbol; DrawAddOn uses the same distance
    // for its start.
    FAddOnWidth = FAddOnDataBits.empty() ? 0 : Bounded(int64_t(FAddOnDataBits.size()) + 9 * int64_t(n));
    const bool quietZones = FBarCodeType != bcIntelligentMail && FBarCodeType != bcPostnet;
    FPortraitWidth = Bounded(count + (quietZones ? 2 * int64_t(FHOffset) : 0) + FAddOnWidth);
    if (FAutoSize) {
        FPortraitHeight = std::max(AutoHeight(aPixelsPerInch, n), 5);
    } else {
        // The direction across the bars is the command's width when the symbol is vertical and its
        // height otherwise.
        const float across = ppMMThousandthsToInches(Vertical() ? GetWidth() : GetHeight());
        FPortraitHeight = RoundPixels(across * float(aPixelsPerInch.Y));
    }
    aCanvas->SetFont(FFont.get());
    ppKeepFontResolution(*aCanvas, aPixelsPerInch.Y);
    if (FAutoSizeFont && FCodeOk)
        FitFont(*aCanvas, aPixelsPerInch.Y, n);
    // Read after FitFont, because the band below depends on the final font size.
    const int32_t textHeight = aCanvas->TextHeight(QStringLiteral("0"));
    int32_t barsBottom = FPortraitHeight;
    if (FPrintHumanReadable) {
        // With automatic size the text is added below the bars; with a fixed size the bars give up
        // the room. For a height of 100 and text of 20, the first gives bars to 100 and a height
        // of 125, the second bars to 80 and a height of 105.
        if (FAutoSize)
            FPortraitHeight = Bounded(int64_t(FPortraitHeight) + textHeight);
        else
            barsBottom = FPortraitHeight - textHeight;
        FPortraitHeight = Bounded(int64_t(FPortraitHeight) + textHeight / 4);
    }
    if (aRender)
        DrawSymbol(*aCanvas, aX, aY, n, barsBottom);
}

void TppDrawBarCode::DrawSymbol(TCanvas& aCanvas, int32_t aX, int32_t aY, int32_t aNarrow, int32_t aBarsBottom)
{
    const TOrientationMap map = MapFor(*this, aX, aY);
    // The background is painted before the test of FCodeOk, so a refused symbol still shows as an
    // empty area.
    if (!FTransparent)
        Fill(aCanvas, TRect(aX, aY, aX + map.W, aY + map.H), FColor);
    if (!FCodeOk)
        return;
    aCanvas.GetPen()->SetWidth(1);
    aCanvas.GetPen()->SetStyle(psSolid);
    aCanvas.GetPen()->SetColor(FBarColor);
    aCanvas.GetFont()->SetColor(FBarColor);
    const int32_t b = aBarsBottom;
    const bool upcEan = ppIsUPCEANType(FBarCodeType);
    // UPC and EAN bars reach halfway into the text band, less one narrow width. With b 100, a
    // height of 125 and bars of 3 pixels they end at 109. DrawText then covers the parts where
    // digits go, which leaves the guard bars long.
    const int32_t barBottom = upcEan ? b - aNarrow + (FPortraitHeight - b) / 2 : b;
    // Short Postnet bars take the lower 40 percent: with b 100 they run from 60 to 100.
    const int32_t postnetTop = b - ppRoundToInt32(b * 0.4);
    // The middle third of a four-state bar lies between tracker and b - tracker. With b 100 an "A"
    // bar runs from 0 to 68, "D" from 32 to 100 and "T" from 32 to 68.
    const int32_t tracker = ppRoundToInt32(b * 0.32);
    int64_t x = FHOffset;
    for (size_t i = 0; i < FDataBits.size();) {
        size_t end = i;
        // Takes a run of equal characters together, so a bar is one rectangle and not one per
        // pixel.
        while (end < FDataBits.size() && FDataBits[end] == FDataBits[i])
            ++end;
        const int32_t left = int32_t(x);
        const int32_t right = int32_t(x + int64_t(end - i));
        // FPortraitWidth is bounded, so bars that start beyond it are left out.
        if (x <= FPortraitWidth) {
            // A bottom of -1 means nothing to paint; spaces and unknown characters keep it.
            int32_t top = 0, bottom = -1;
            switch (FDataBits[i]) {
            case '1': top = FBarCodeType == bcPostnet ? postnetTop : 0; bottom = FBarCodeType == bcPostnet ? b : barBottom; break;
            case '2': bottom = b; break;
            case 'F': bottom = b; break;
            case 'A': bottom = b - tracker; break;
            case 'D': top = tracker; bottom = b; break;
            case 'T': top = tracker; bottom = b - tracker; break;
            default: break;
            }
            if (bottom >= 0)
                Fill(aCanvas, map.Rect(left, top, right, bottom), FBarColor);
        }
        x += int64_t(end - i);
        i = end;
    }
    // The last Fill may have left the brush in the bar colour, so the background colour is set
    // again before the text is drawn.
    aCanvas.GetBrush()->SetColor(FColor);
    if (FBearerBars) {
        // Each bearer bar is three narrow widths thick and spans the full width, quiet zones
        // included. They lie over the top and bottom of the bars and do not add to the height.
        Fill(aCanvas, map.Rect(0, 0, FPortraitWidth, 3 * aNarrow), FBarColor);
        Fill(aCanvas, map.Rect(0, b - 3 * aNarrow, FPortraitWidth, b), FBarColor);
    }
    // Must follow the bars, because the boxes behind the digits paint over the bar ends.
    if (FPrintHumanReadable)
        DrawText(aCanvas, aX, aY, aNarrow, b);
    if (!FAddOnDataBits.empty())
        DrawAddOn(aCanvas, aX, aY, aNarrow, b);
}

void TppDrawBarCode::DrawText(TCanvas& aCanvas, int32_t aX, int32_t aY, int32_t aNarrow, int32_t aBarsBottom)
{
    const TOrientationMap map = MapFor(*this, aX, aY);
    const int32_t n = aNarrow;
    const int32_t b = aBarsBottom;
    const int32_t ho = FHOffset;
    auto text = [&](int32_t x, int32_t y, const QString& aText) {
        const TPoint at = map.TextPoint(x, y);
        ppTextOutRotated(aCanvas, *aCanvas.GetFont(), at.X, at.Y, aText, map.Angle());
    };
    // A box filled with the background that cuts the bars reaching into the
    // text band, with its text.
    auto box = [&](int32_t left, int32_t right, const QString& aText, int32_t textY) {
        // Filled with FColor even when the symbol is transparent, as this is what shortens the
        // bars above the digits.
        Fill(aCanvas, map.Rect(left, b, right, b + aCanvas.TextHeight(QStringLiteral("5"))), FColor);
        text(left, textY, aText);
    };
    // The number system and check digits, two points smaller, outside the guards.
    auto smallDigits = [&](const QString& aFirst, const QString& aLast) {
        TFont& font = *aCanvas.GetFont();
        const int32_t size = font.GetSize();
        font.SetSize(size - 2);
        const int32_t y = b + std::abs(font.GetHeight()) / 2;
        text(1, y, aFirst);
        // The add-on's width is taken off, so the last digit stands beside the main symbol and not
        // beyond the add-on.
        text(FPortraitWidth - FAddOnWidth - 1 - aCanvas.TextWidth(QStringLiteral("0")), y, aLast);
        // Put back because the add-on text is drawn later with the same canvas font.
        font.SetSize(size);
    };
    switch (FBarCodeType) {
    case bcUPC_A:
        // The guard takes modules 0 to 3 and the first digit 3 to 10, so the box covers the other
        // five, 10 to 45. The second box starts after the centre guard at 50 and stops at 85,
        // which leaves the check digit's bars long as well.
        box(ho + 10 * n, ho + 45 * n, FData.mid(1, 5), b + n);
        box(ho + 50 * n, ho + 85 * n, FData.mid(6, 5), b + n);
        smallDigits(FData.mid(0, 1), FData.mid(11, 1));
        break;
    case bcUPC_E:
        box(ho + 3 * n, ho + 42 * n + 3, FData.mid(0, 6), b + n);
        smallDigits(QStringLiteral("0"), FData.mid(6, 1));
        break;
    case bcEAN_13:
        // All six digits of each half lie in a box, modules 3 to 45 and 50 to 92. The first digit
        // has no bars of its own and is printed to the left of the guard.
        box(ho + 3 * n, ho + 45 * n, FData.mid(1, 6), b);
        box(ho + 50 * n, ho + 92 * n, FData.mid(7, 6), b);
        text(1, b, FData.mid(0, 1));
        break;
    case bcEAN_8:
        // Four digits a side take 28 modules: 3 to 31, then 36 to 64 after the centre guard.
        box(ho + 3 * n, ho + 31 * n, FData.mid(0, 4), b);
        box(ho + 36 * n, ho + 64 * n, FData.mid(4, 4), b);
        break;
    case bcFIM: break;
    default: {
        const QString line = FBarCodeType == bcCode128 ? PrintableAscii(FData) : FData;
        const int32_t width = aCanvas.TextWidth(line);
        // Left alignment starts at 0. For the others the text is placed within the full portrait
        // width, so x is negative when the text is wider than the symbol.
        int32_t x = 0;
        if (FAlignment == taRightJustify)
            x = FPortraitWidth - width;
        else if (FAlignment == taCenter)
            x = (FPortraitWidth - width) / 2;
        text(x, b, line);
        break;
    }
    }
}

void TppDrawBarCode::DrawAddOn(TCanvas& aCanvas, int32_t aX, int32_t aY, int32_t aNarrow, int32_t aBarsBottom)
{
    const TOrientationMap map = MapFor(*this, aX, aY);
    const int32_t textHeight = aCanvas.TextHeight(QStringLiteral("0"));
    // Skips the left quiet zone, the main symbol and the gap of nine narrow widths that
    // DrawBarCode counted in FAddOnWidth.
    const int32_t start = FHOffset + int32_t(FDataBits.size()) + 9 * aNarrow;
    int32_t x = start;
    for (char bit : FAddOnDataBits) {
        // One line for each pixel of a bar, so a bar of 3 pixels is three lines side by side. This
        // relies on the pen width of 1 that DrawSymbol sets.
        if (bit == '1') {
            aCanvas.MoveTo(map.Point(x, textHeight).X, map.Point(x, textHeight).Y);
            aCanvas.LineTo(map.Point(x, aBarsBottom).X, map.Point(x, aBarsBottom).Y);
        }
        ++x;
    }
    if (FPrintHumanReadable) {
        const int32_t right = int32_t(FAddOnDataBits.size()) + start;
        // Above the add-on's bars, which start one text height down.
        const TPoint at = map.TextPoint(right - aCanvas.TextWidth(FAddOnCode), 0);
        ppTextOutRotated(aCanvas, *aCanvas.GetFont(), at.X, at.Y, FAddOnCode, map.Angle());
    }
}

// Measures the symbol at the printer's resolution and turns the result into the command's own
// width and height. Without a printer argument the shared one is used.
void TppDrawBarCode::CalcDrawCommandSize(TppPrinter* aPrinter)
{
    TppPrinter* printer = aPrinter ? aPrinter : ppGetPrinter();
    {
        const TMeasureCanvas measure(printer);
        const TPoint& ppi = measure.PixelsPerInch();
        CreateDataBits(BarPixelsPerInch(ppi));
        CreateAddOnDatabits(BarPixelsPerInch(ppi));
        DrawBarCode(measure.Canvas(), 0, false, ppi, 0);
    }
    int32_t width = ppToMMThousandths(float(FPortraitWidth), utPrinterPixels, pprtHorizontal, printer);
    int32_t height = ppToMMThousandths(float(FPortraitHeight), utPrinterPixels, pprtVertical, printer);
    // The portrait extents change places for a vertical symbol, and each is converted along the
    // axis it really lies on.
    if (Vertical()) {
        width = ppToMMThousandths(float(FPortraitHeight), utPrinterPixels, pprtHorizontal, printer);
        height = ppToMMThousandths(float(FPortraitWidth), utPrinterPixels, pprtVertical, printer);
    }
    // With automatic size the command takes the measured size. Otherwise it only grows: a box
    // larger than the symbol keeps its size, a smaller one is widened to hold it.
    if (FAutoSize || width > GetWidth())
        SetWidth(width);
    if (FAutoSize || height > GetHeight())
        SetHeight(height);
    // Taking the text out of the field means one failure is reported at most once, even if this
    // call does not show it.
    const QString message = std::exchange(FMessage, QString());
    // The box appears only on the main thread and not for a command that was loaded.
    if (!message.isEmpty() && !FPrinting && TThread::IsMainThread())
        MessageDlg(message, mtInformation, TMsgDlgButtons{mbOK}, 0);
}

// Takes over the results of measuring another command, including data that the encoder changed.
// The settings are not copied, so both commands must already agree in them, for instance through
// Assign; otherwise the bits would not match the type or bar width here.
void TppDrawBarCode::TakeMeasurement(const TppDrawBarCode& aMeasured)
{
    FData = aMeasured.FData;
    FCodeOk = aMeasured.FCodeOk;
    FDataBits = aMeasured.FDataBits;
    FAddOnDataBits = aMeasured.FAddOnDataBits;
    FPortraitWidth = aMeasured.FPortraitWidth;
    FPortraitHeight = aMeasured.FPortraitHeight;
    FHOffset = aMeasured.FHOffset;
    FAddOnWidth = aMeasured.FAddOnWidth;
    FFont->SetSize(aMeasured.FFont->GetSize());
    SetWidth(aMeasured.GetWidth());
    SetHeight(aMeasured.GetHeight());
}

std::unique_ptr<TMetafile> TppDrawBarCode::AsMetaFile()
{
    const TppReferenceDevice reference(GetPage());
    const TPoint ppi(reference.PixelsPerInch(LOGPIXELSX), reference.PixelsPerInch(LOGPIXELSY));
    const float weight = GetBorder()->GetWeight();
    // The weight is in points, 72 to the inch: a weight of 1 at 600 pixels per inch is 8 pixels.
    const int32_t borderX = RoundPixels(ppi.X * double(weight) / 72);
    const int32_t borderY = RoundPixels(ppi.Y * double(weight) / 72);
    CreateDataBits(BarPixelsPerInch(ppi));
    CreateAddOnDatabits(BarPixelsPerInch(ppi));
    // Held at 0 or more, so a command with a negative size gives an empty metafile size.
    const int32_t mw = std::max(ppRoundToInt32(ppFromMMThousandthsPPI(GetWidth(), utPrinterPixels, ppi.X)), 0);
    const int32_t mh = std::max(ppRoundToInt32(ppFromMMThousandthsPPI(GetHeight(), utPrinterPixels, ppi.Y)), 0);
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetSize(mw, mh);
    {
        // Lives in an inner block, so the canvas is gone before the metafile is handed to the
        // caller.
        TppMetaFileCanvas canvas(metafile.get(), reference.Canvas());
        // Has to run before the offsets below, because it sets the FPortraitWidth that they use.
        CalcBarCodeSize(&canvas);
        if (!FTransparent)
            Fill(canvas, TRect(0, 0, mw, mh), FColor);
        // Finds the start of the symbol along its bars. With room for 400 and a width of 300,
        // centring gives 50 and right alignment 100. The result is negative when the symbol is
        // wider than the room.
        auto along = [this](int32_t aRoom) {
            switch (FAlignBarCode) {
            case ahCenter: return aRoom / 2 - FPortraitWidth / 2;
            case ahRight: return aRoom - FPortraitWidth;
            default: return 0;
            }
        };
        // Alignment works in the direction of the bars, so it moves a vertical symbol down the
        // page and others across it.
        int32_t offX = Vertical() ? 0 : along(mw);
        int32_t offY = Vertical() ? along(mh) : 0;
        const TppBorder& border = *GetBorder();
        if (border.GetVisible()) {
            // Only the top and left lines shift the symbol, since it is placed by its upper left
            // corner.
            if (border.GetBorderPositions().Contains(bpTop))
                offY += borderY;
            if (border.GetBorderPositions().Contains(bpLeft))
                offX += borderX;
        }
        DrawBarCode(&canvas, offX, true, ppi, offY);
        if (border.GetVisible())
            TppBorder::DrawBorder(canvas, TRect(0, 0, mw, mh), border);
    }
    return metafile;
}

void ppRegisterBarCodeDrawCommand()
{
    // The static variable makes the registration happen on the first call; later calls do nothing.
    static const bool registered = [] {
        RegisterClass(TppDrawBarCode::ClassInfo());
        return true;
    }();
    (void)registered;
}
