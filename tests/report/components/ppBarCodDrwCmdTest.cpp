/*
 * Checks bar code encoding from three sides: the validation messages, the element strings against
 * patterns worked out by hand, and the drawn or encoded result against the external tools zbarimg
 * and zint. An element string holds one character per pixel column, '0' for a space and '1' for a
 * bar, while the postal codes use further characters for bar heights. Encoding takes its data by
 * reference and may write a check digit back into it, so the tests pass a named string and often
 * look at it afterwards. The tests share no state, and a missing tool skips a test or drops just
 * the comparison that needs it.
 */
#include "report/components/ppBarCodDrwCmd.h"

#include "report/components/ppOneCode.h"
#include "report/foundation/ppResourceManager.h"

#include "SymbolImages.h"

#include <gtest/gtest.h>

namespace {

// Bar widths are in thousandths of a millimetre, so the default 254 is 0.01 inch and the 508 used
// elsewhere is 0.02 inch. Fields not set here keep the defaults of TppBarCodeSymbol.
TppBarCodeSymbol Symbol(TppBarCodeType aType, int32_t aBarWidth = 254)
{
    TppBarCodeSymbol symbol;
    symbol.BarCodeType = aType;
    symbol.BarWidth = aBarWidth;
    return symbol;
}

// Encodes at one pixel per module (0.01 inch at 100 pixels per inch).
std::string Bits(const TppBarCodeSymbol& aSymbol, QString& aData)
{
    // The returned check is dropped, so a refusal shows up only as an empty string. Callers that
    // need the reason call ppCreateDataBits themselves.
    std::string bits;
    ppCreateDataBits(aSymbol, aData, 100, bits);
    return bits;
}

// The flag changes which lengths are accepted. UPC-A takes 11 digits when the check digit is to be
// calculated, but the same 11 digits without calculation give message 439. Interleaved 2 of 5
// needs an even count: "1234567" passes because a calculated digit makes it eight, while "12345"
// without one is refused.
TEST(BarCodeValidation, RefusesWithTheMessageOfTheFirstBrokenRule)
{
    struct Case {
        TppBarCodeType Type;
        const char* Data;
        bool CalcCheckDigit;
        int32_t Id; // 0: accepted
    };
    // The rows come in near pairs, one accepted and one breaking a single rule. Code 39 accepts
    // asterisks around the data but not within it, FIM takes exactly one letter in either case,
    // and Codabar wants a letter at both ends.
    const Case cases[] = {
        {bcUPC_A, "0123456789", true, 438},     {bcUPC_A, "01234567890", false, 439},
        {bcUPC_A, "0123456789a", true, 440},    {bcUPC_A, "012345678905", false, 0},
        {bcUPC_E, "12345", true, 648},          {bcUPC_E, "012345", false, 649},
        {bcUPC_E, "01234x", true, 650},         {bcUPC_E, "012345", true, 0},
        {bcEAN_13, "12345678901", true, 431},   {bcEAN_13, "001234567890", false, 432},
        {bcEAN_13, "00123456789x", true, 433},  {bcEAN_13, "0012345678905", true, 0},
        {bcEAN_8, "123456", true, 645},         {bcEAN_8, "2012345", false, 646},
        {bcEAN_8, "201234x", true, 647},        {bcEAN_8, "2012345", true, 0},
        {bcInt2of5, "12a4", true, 434},         {bcInt2of5, "12345", false, 435},
        {bcInt2of5, "1234567", true, 0},        {bcCode39, "AB*C", true, 430},
        {bcCode39, "*abc*", true, 0},           {bcCode39, "A_B", true, 430},
        {bcPostnet, "12345-6789", true, 0},     {bcPostnet, "12345 6789", true, 436},
        {bcIntelligentMail, "0123.4", true, 436}, {bcFIM, "a", true, 0},
        {bcFIM, "AB", true, 651},               {bcFIM, "D", true, 651},
        {bcCodabar, "A123B", true, 0},          {bcCodabar, "A12E3B", true, 652},
        {bcCodabar, "123B", true, 653},         {bcCode128, "anything \x01", true, 0},
    };
    for (const Case& c : cases) {
        const TppBarCodeCheck check = ppValidateBarCodeData(c.Type, QString::fromLatin1(c.Data), c.CalcCheckDigit);
        EXPECT_EQ(check.Ok, c.Id == 0) << c.Data;
        // The expected text comes from the same resource lookup, so the test does not depend on
        // the wording of the messages.
        if (c.Id != 0) {
            EXPECT_EQ(check.Message, ppLoadStr(c.Id)) << c.Data;
        }
    }
}

TEST(BarCodeValidation, MessagesWithoutALanguageTextFallBackToEnglish)
{
    EXPECT_EQ(ppValidateBarCodeData(bcMSI, "12a", true).Message, "MSI Barcodes must be numeric");
    // A start or stop letter inside the data gives a message made of two resource strings joined
    // by a space.
    const TppBarCodeCheck inner = ppValidateBarCodeData(bcCodabar, "A12C3B", true);
    EXPECT_FALSE(inner.Ok);
    EXPECT_EQ(inner.Message, ppLoadStr(654) + u' ' + ppLoadStr(655));
    // Empty data is refused without any text, so callers have to test Ok and cannot take an empty
    // message for success.
    const TppBarCodeCheck empty = ppValidateBarCodeData(bcCode39, "", true);
    EXPECT_FALSE(empty.Ok);
    EXPECT_TRUE(empty.Message.isEmpty());
}

// Data may come with or without its check digit and ends up the same. For UPC-A "01234567890" the
// odd places sum to 20 and the even ones to 25, so 3 * 20 + 25 = 85 and the digit is 5. A given 9
// in that place is replaced by 5.
TEST(BarCodeCheckDigits, ReplaceAGivenDigitSoTheDataIsStable)
{
    struct Case {
        TppBarCodeType Type;
        const char* Data;
        const char* Encoded;
    };
    // Two rows stay as they were: "123456" already has an even count, and MSI draws its check
    // digit without writing it back into the data.
    const Case cases[] = {
        {bcUPC_A, "01234567890", "012345678905"},  {bcUPC_A, "012345678909", "012345678905"},
        {bcUPC_E, "012345", "0123457"},            {bcUPC_E, "0123450", "0123457"},
        {bcEAN_13, "0012345678909", "0012345678905"}, {bcEAN_13, "400638133393", "4006381333931"},
        {bcEAN_8, "2012345", "20123451"},          {bcInt2of5, "1234567", "12345670"},
        {bcInt2of5, "123456", "123456"},           {bcMSI, "1234", "1234"},
    };
    for (const Case& c : cases) {
        QString data = QString::fromLatin1(c.Data);
        EXPECT_FALSE(Bits(Symbol(c.Type), data).empty()) << c.Data;
        EXPECT_EQ(data, QString::fromLatin1(c.Encoded)) << c.Data;
        // Feeds the completed data back in. A digit appended twice, instead of replaced, would
        // show up here.
        Bits(Symbol(c.Type), data);
        EXPECT_EQ(data, QString::fromLatin1(c.Encoded)) << "encoding again changes " << c.Data;
    }
    // A last digit of 5 puts four zeros before itself: number system 0, then 01234, 0000 and 5.
    // The UPC-E check digit 7 is worked out from this long form: 3 * 9 + 6 = 33.
    EXPECT_EQ(ppExpandUPCE("012345"), "00123400005");
    // From the right every second digit is doubled: 8 + 3 + 4 + 1 = 16, and 4 more reach 20.
    EXPECT_EQ(ppMSICheckDigit("1234"), 4);
}

TEST(BarCodeElements, FollowTheModulePatterns)
{
    QString upca = "012345678905";
    const std::string bits = Bits(Symbol(bcUPC_A), upca);
    // Guard 3, six digits of 7 modules, centre 5, six more digits and guard 3 make 95. The centre
    // therefore starts at 3 + 42 = 45 and the last digit at 95 - 3 - 7 = 85.
    ASSERT_EQ(bits.size(), 95u);
    EXPECT_EQ(bits.substr(0, 10), "1010001101"); // guard, then "0" in the odd left set
    EXPECT_EQ(bits.substr(45, 5), "01010");
    EXPECT_EQ(bits.substr(85), "1001110101"); // "5" in the right set, guard

    QString ean8 = "2012345";
    // Four digits on each side: 3 + 28 + 5 + 28 + 3.
    EXPECT_EQ(Bits(Symbol(bcEAN_8), ean8).size(), 67u);
    QString upce = "012345";
    const std::string e = Bits(Symbol(bcUPC_E), upce);
    // Guard 3, six digits of 7 modules and an end guard of 6. The check digit has no bars of its
    // own and shows only in the choice of sets.
    ASSERT_EQ(e.size(), 51u);
    // Check digit 7 selects "BABABA": the first digit "0" in the even set.
    EXPECT_EQ(e.substr(0, 10), "1010100111");
    EXPECT_EQ(e.substr(45), "010101");

    QString fim = "c";
    EXPECT_EQ(Bits(Symbol(bcFIM), fim), "101000100010001010"); // 110101011, each module spaced
    EXPECT_EQ(fim, "c");

    QString msi = "1234";
    const std::string m = Bits(Symbol(bcMSI), msi);
    // "[", five digits of four bits (the check digit 4 included), "]".
    EXPECT_EQ(m.size(), 3u + 5 * 4 * 3 + 6);
    // After the start "110" comes the digit 1 as 0001, a zero bit drawn as "100" and a one bit as
    // "110".
    EXPECT_EQ(m.substr(0, 15), "110100100100110");
    EXPECT_EQ(m.substr(m.size() - 18), "100110100100" "100100"); // 0100, "]"
}

TEST(BarCodeElements, PostalBarsCarryFramesAndTheCheckDigit)
{
    QString postnet = "12345-6789";
    // 2 pixels per bar at 100 ppi (0.02 inch), gaps of Round(2.75) = 3.
    const TppBarCodeSymbol symbol = Symbol(bcPostnet, 508);
    std::string bits;
    ASSERT_TRUE(ppCreateDataBits(symbol, postnet, 100, bits).Ok);
    std::string bars;
    // A bar of 2 and a gap of 3 pixels repeat every 5, so the first pixel of each step gives the
    // height of one bar.
    for (size_t i = 0; i < bits.size(); i += 5)
        bars += bits[i];
    // Frame, nine digits and the check digit 5 (sum 45), frame; "2" full
    // bars, "1" half bars.
    EXPECT_EQ(bars, "2" "11122" "11212" "11221" "12112" "12121" "12211" "21112" "21121" "21211" "12121" "2");
    // Ten digits of five bars and two frame bars make 52. The gap after the last bar is left out.
    EXPECT_EQ(bits.size(), 52u * 5 - 3);

    QString imail = "0123456709498765432101234567891";
    ASSERT_TRUE(ppCreateDataBits(Symbol(bcIntelligentMail, 508), imail, 100, bits).Ok);
    // Here the gap after the last bar is kept, unlike in POSTNET above.
    ASSERT_EQ(bits.size(), 65u * 5);
    std::string letters;
    for (size_t i = 0; i < bits.size(); i += 5)
        letters += bits[i];
    EXPECT_EQ(QString::fromStdString(letters), TppOneCode::Bars(imail));
    // The second digit of the barcode identifier may only be 0 to 4, so the 5 is refused.
    QString refused = "05234567094987654321";
    EXPECT_FALSE(ppCreateDataBits(Symbol(bcIntelligentMail, 508), refused, 100, bits).Ok);
    // The string still held the previous symbol, so this shows that a refusal clears it.
    EXPECT_TRUE(bits.empty());
}

TEST(BarCodeElements, AddOnsChooseTheirSetsFromTheirValue)
{
    TppBarCodeSymbol symbol = Symbol(bcEAN_13);
    symbol.AddOnCode = "12"; // 12 mod 4 = 0: "AA"
    // Guard "1011", the digit 1 in set A, separator "01", then the digit 2 in set A. The next case
    // differs because 13 mod 4 = 1 puts the second digit in set B.
    EXPECT_EQ(ppCreateAddOnDataBits(symbol, 100), "1011" "0011001" "01" "0010011");
    symbol.AddOnCode = "13"; // "AB"
    EXPECT_EQ(ppCreateAddOnDataBits(symbol, 100), "1011" "0011001" "01" "0100001");
    // The last digit of the sum, 1, selects the sets. The length is a guard of 4, five digits of 7
    // and four separators of 2, which is 47.
    symbol.AddOnCode = "52495"; // s = 3 * (5 + 4 + 5) + 9 * (2 + 9) = 141: "BABAA"
    const std::string five = ppCreateAddOnDataBits(symbol, 100);
    ASSERT_EQ(five.size(), 47u);
    EXPECT_EQ(five.substr(0, 11), "1011" "0111001");
    // An add-on has two or five digits. Other input gives an empty string and no error, and so
    // does an add-on on a type that takes none, as Code 39 below.
    for (const char* none : {"", "123", "1a"}) {
        symbol.AddOnCode = QString::fromLatin1(none);
        EXPECT_TRUE(ppCreateAddOnDataBits(symbol, 100).empty()) << none;
    }
    symbol = Symbol(bcCode39);
    symbol.AddOnCode = "12";
    EXPECT_TRUE(ppCreateAddOnDataBits(symbol, 100).empty());
}

TEST(BarCodeElements, WidthsRoundEachElementByItself)
{
    EXPECT_EQ(ppBarCodeNarrowWidth(254, 100), 1);
    EXPECT_EQ(ppBarCodeNarrowWidth(254, 600), 6);
    EXPECT_EQ(ppBarCodeNarrowWidth(330, 96), 1); // 0.013 inch
    // Halves go to the even neighbour, so 1.5 and 2.5 both end at 2. Rounding halves up would give
    // 3 for the second.
    EXPECT_EQ(ppBarCodeNarrowWidth(381, 100), 2); // 1.5 to even
    EXPECT_EQ(ppBarCodeNarrowWidth(635, 100), 2); // 2.5 to even
    EXPECT_EQ(ppBarCodeNarrowWidth(0, 600), 0);
    // Code 39 at 0.01 inch and 300 ppi: narrow 3, wide Round(7.5) = 8, gaps 6.
    TppBarCodeSymbol symbol = Symbol(bcCode39);
    QString data = "A";
    std::string bits;
    // Each character takes 24 + 18 + 6 = 48 pixels, 144 in all. The asterisks are drawn but do not
    // enter the data, as the last check shows.
    ASSERT_TRUE(ppCreateDataBits(symbol, data, 300, bits).Ok);
    // Two asterisks and "A": 3 characters of 3 wide and 6 narrow elements plus a gap.
    EXPECT_EQ(bits.size(), 3u * (3 * 8 + 6 * 3 + 6));
    EXPECT_EQ(data, "A");
}

// Each row spoils one thing: a width or ratio far too large, a ratio that is not a number, a
// negative width, very long data, characters the type cannot hold including lone surrogates, or
// nothing to encode. The 2400 pixels per inch make an unchecked size grow even faster.
TEST(BarCodeElements, AbsurdSettingsAndDataGiveNoSymbolAndNoHugeAllocation)
{
    struct Case {
        TppBarCodeType Type;
        int32_t BarWidth;
        float Ratio;
        QString Data;
    };
    const Case cases[] = {
        {bcCode39, 2147483647, 2.5f, "ABC"},
        {bcCode39, 254, 1e30f, "ABC"},
        {bcInt2of5, 254, std::numeric_limits<float>::quiet_NaN(), "1234"},
        {bcCode128, 254, 2.5f, QString(100000, u'a')},
        {bcCodabar, -254, 2.5f, "A1B"},
        {bcUPC_A, 254, 2.5f, "12345678901x"},
        {bcUPC_E, 254, 2.5f, QString("0123456") + QChar(0xD800)},
        {bcPostnet, 254, 2.5f, "12a"},
        {bcMSI, 254, 2.5f, QString(1, QChar(0xDC00))},
        {bcFIM, 254, 2.5f, ""},
        {bcCode128, 254, 2.5f, "   "},
    };
    for (const Case& c : cases) {
        TppBarCodeSymbol symbol = Symbol(c.Type, c.BarWidth);
        symbol.WideBarRatio = c.Ratio;
        symbol.AutoEncode = true;
        QString data = c.Data;
        std::string bits;
        const TppBarCodeCheck check = ppCreateDataBits(symbol, data, 2400, bits);
        EXPECT_FALSE(check.Ok) << int(c.Type);
        EXPECT_TRUE(bits.empty()) << int(c.Type);
    }
}

// Decodes symbols drawn at two pixels per module with zbarimg.
TEST(BarCodeDecoding, ZbarReadsWhatWeDraw)
{
    // Expected holds zbarimg's own output lines, symbology and data joined by a colon, with an
    // add-on on a line of its own.
    struct Case {
        TppBarCodeType Type;
        QString Data;
        QString AddOn;
        QStringList Expected;
    };
    const QString startB = QString(QChar(ppCode128::StartB));
    // The decoder reports what the bars say, which can differ from the input: check digits are
    // included, Code 39 comes back in capitals, and UPC-E gains its leading number system 0.
    const Case cases[] = {
        {bcEAN_13, "590123412345", "", {"EAN-13:5901234123457"}},
        {bcEAN_13, "977123456700", "12", {"EAN-13:9771234567003", "EAN-2:12"}},
        {bcEAN_13, "978020137962", "52495", {"EAN-13:9780201379624", "EAN-5:52495"}},
        {bcUPC_A, "01234567890", "", {"UPC-A:012345678905"}},
        {bcUPC_E, "012345", "", {"UPC-E:00123457"}},
        {bcEAN_8, "9638507", "", {"EAN-8:96385074"}},
        {bcInt2of5, "1234567", "", {"I2/5:12345670"}},
        {bcCode39, "Code-39 $/+%.", "", {"CODE-39:CODE-39 $/+%."}},
        {bcCodabar, "A40156B", "", {"Codabar:A40156B"}},
        {bcCode128, "Velmira 2026: abc-123456", "", {"CODE-128:Velmira 2026: abc-123456"}},
        {bcCode128, "1234567890", "", {"CODE-128:1234567890"}},
        {bcCode128, "AB\tcd", "", {"CODE-128:AB\tcd"}},
    };
    bool ran = false;
    for (const Case& c : cases) {
        TppBarCodeSymbol symbol = Symbol(c.Type, 508);
        symbol.AutoEncode = true;
        symbol.AddOnCode = c.AddOn;
        QString data = c.Data;
        std::string bits;
        ASSERT_TRUE(ppCreateDataBits(symbol, data, 100, bits).Ok) << c.Data.toStdString();
        const std::string addOn = ppCreateAddOnDataBits(symbol, 100);
        // The gap of nine modules is 18 pixels at this scale. It separates the add-on from the
        // main symbol.
        if (!addOn.empty())
            bits += std::string(9 * 2, '0') + addOn;
        const QString file = DrawElementString(bits, QStringLiteral("type%1").arg(int(c.Type)) + c.AddOn);
        const auto lines = RunDecoder("zbarimg", {"-q", "-Supca.enable", "-Supce.enable", "-Sean2.enable",
                                                  "-Sean5.enable", "-Scodabar.enable", "-Si25.enable"},
                                      file);
        if (!lines)
            GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
        ran = true;
        QStringList got = *lines;
        // Both lists are sorted because the order in which a symbol and its add-on are reported
        // does not matter here.
        got.sort();
        QStringList expected = c.Expected;
        expected.sort();
        EXPECT_EQ(got, expected) << c.Data.toStdString();
    }
    EXPECT_TRUE(ran);
}

} // namespace

namespace {

// Symbols such as FIM and MSI end in a space that another encoder may leave out. Only trailing
// zeros go, so a shifted start still counts as a difference, and a string without bars becomes
// empty.
std::string WithoutTrailingSpace(std::string aBits)
{
    while (!aBits.empty() && aBits.back() == '0')
        aBits.pop_back();
    return aBits;
}

TEST(BarCodeElements, EqualZintsModulesAtOnePixelPerModule)
{
    // Zint is the number passed to the tool to choose a symbology. ZintData is kept apart from
    // Data because the tool wants its input in another form, such as a plus sign before an add-on
    // or a capital letter for FIM.
    struct Case {
        TppBarCodeType Type;
        const char* Data;
        const char* AddOn;
        int Zint;
        const char* ZintData;
        const char* ZintOptions;
    };
    const Case cases[] = {
        {bcUPC_A, "01234567890", "", 34, "01234567890", ""},
        {bcUPC_A, "03600029145", "12", 34, "03600029145+12", "--addongap=9"},
        {bcUPC_E, "012345", "", 37, "0012345", ""}, // number system 0, then the six digits
        {bcUPC_E, "042100", "52495", 37, "0042100+52495", "--addongap=9"},
        {bcEAN_13, "0012345678905", "12", 13, "001234567890+12", "--addongap=9"},
        {bcEAN_13, "978020137962", "52495", 13, "978020137962+52495", "--addongap=9"},
        {bcEAN_8, "9638507", "", 13, "9638507", ""},
        {bcEAN_8, "2012345", "05", 13, "2012345+05", "--addongap=9"},
        {bcMSI, "1234", "", 47, "1234", "--vers=1"},
        {bcMSI, "80523", "", 47, "80523", "--vers=1"},
        {bcFIM, "A", "", 49, "A", ""},
        {bcFIM, "b", "", 49, "B", ""},
        {bcFIM, "C", "", 49, "C", ""},
        {bcCode128, "1234", "", 20, "1234", ""},
        {bcCode128, "12345678901234", "", 20, "12345678901234", ""},
        {bcCode128, "abc", "", 20, "abc", ""},
        {bcCode128, "velmira proposta", "", 20, "velmira proposta", ""},
    };
    for (const Case& c : cases) {
        TppBarCodeSymbol symbol = Symbol(c.Type);
        symbol.AutoEncode = true;
        symbol.AddOnCode = QString::fromLatin1(c.AddOn);
        QString data = QString::fromLatin1(c.Data);
        std::string bits = Bits(symbol, data);
        ASSERT_FALSE(bits.empty()) << c.Data;
        const std::string addOn = ppCreateAddOnDataBits(symbol, 100);
        // The same nine modules are asked of zint through its add-on gap option. Different gaps
        // would shift the rest of the string.
        if (!addOn.empty())
            bits += std::string(9, '0') + addOn; // the add-on's gap of nine modules
        const auto rows =
            ZintRows(c.Zint, QString::fromLatin1(c.ZintData),
                     QString::fromLatin1(c.ZintOptions).split(u' ', Qt::SkipEmptyParts));
        if (!rows)
            GTEST_SKIP() << "zint is not installed";
        // These symbols have the same pattern over their whole height, so a single row describes
        // them.
        ASSERT_EQ(rows->size(), 1u) << c.Data;
        EXPECT_EQ(WithoutTrailingSpace(bits), WithoutTrailingSpace(rows->front())) << c.Data;
    }
}

TEST(BarCodeElements, PostnetBarsEqualZints)
{
    // One pixel per bar and per gap: 0.01 inch at 100 ppi.
    QString data = "12345-6789";
    std::string bits;
    ASSERT_TRUE(ppCreateDataBits(Symbol(bcPostnet), data, 100, bits).Ok);
    // The dash carries no bars, so zint gets the nine digits alone.
    const auto rows = ZintRows(40, QStringLiteral("123456789"));
    if (!rows)
        GTEST_SKIP() << "zint is not installed";
    ASSERT_EQ(rows->size(), 2u);
    // Zint's first row holds the tall bars, its second every bar.
    std::string zint;
    // Merges both rows into one character per column: a bar in both rows gives '2', a bar only in
    // the second gives '1', and no bar in the second gives '0'.
    for (size_t i = 0; i < (*rows)[1].size(); ++i)
        zint += (*rows)[1][i] == '0' ? '0' : (*rows)[0][i] == '1' ? '2' : '1';
    EXPECT_EQ(WithoutTrailingSpace(bits), WithoutTrailingSpace(zint));
}

TEST(IntelligentMail, BarsEqualThePublishedExamplesAndZint)
{
    // The standard's examples: one tracking code with no, 5-, 9- and
    // 11-digit routing codes.
    const std::pair<const char*, const char*> examples[] = {
        {"01234567094987654321", "ATTFATTDTTADTAATTDTDTATTDAFDDFADFDFTFFFFFTATFAAAATDFFTDAADFTFDTDT"},
        {"0123456709498765432101234", "DTTAFADDTTFTDTFTFDTDDADADAFADFATDDFTAAAFDTTADFAAATDFDTDFADDDTDFFT"},
        {"01234567094987654321012345678", "ADFTTAFDTTTTFATTADTAAATFTFTATDAAAFDDADATATDTDTTDFDTDATADADTDFFTFA"},
        {"0123456709498765432101234567891", "AADTFFDFTDADTAADAATFDTDDAAADDTDTTDAFADADDDTFFFDDTTTADFAAADFTDAADA"},
    };
    for (const auto& [source, bars] : examples) {
        EXPECT_EQ(TppOneCode::Bars(QLatin1String(source)), QLatin1String(bars)) << source;
        const QString text = QLatin1String(source);
        // The first 20 digits are the tracking code, and zint wants a dash between them and the
        // routing code. A 25-digit source becomes 20 digits, the dash and 5 digits.
        const auto rows = ZintRows(85, text.size() > 20 ? text.left(20) + u'-' + text.mid(20) : text);
        // Moves on instead of skipping the test, because the comparison with the published strings
        // needs no tool and still has to run for the remaining examples.
        if (!rows)
            continue;
        ASSERT_EQ(rows->size(), 3u);
        // A symbol has 65 bars, so anything beyond that many letters is cut off before comparing.
        EXPECT_EQ(ZintFourState(*rows).left(65), QLatin1String(bars)) << source;
    }
}

} // namespace
