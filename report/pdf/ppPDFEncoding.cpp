/*
 * Builds the encoding dictionary of a simple font and tells which code page its text must be
 * converted with. Both answers come from the same table row, found by character set, so the bytes
 * shown and the glyph names given to them agree. Write only puts the dictionary together in FText,
 * and SaveEncoding sends it out later, so Write has to come first. A character set without a row
 * falls back to plain WinAnsiEncoding and code page 1252.
 */
#include "report/pdf/ppPDFEncoding.h"

#include "platform/graphics/FontEngine.h"

#include <vector>

namespace {

// One row per character set. The code page and the names belong together: changing one without the
// other makes text print with wrong glyphs.
struct TppDifferencesTable {
    // The search key; no two rows share a number.
    uint8_t CharSet;
    int32_t CodePage; // whose characters the names give
    // Points to string literals, so nothing is freed. Differences copies the lines out unchanged
    // and in this order.
    std::vector<const char*> Lines;
};

// A line starts with the code of its first glyph name; a line without a code
// goes on where the line before ended.
const std::vector<TppDifferencesTable>& DifferencesTables()
{
    // Built on the first call and shared afterwards. Names take consecutive codes, so "221
    // /Idotaccent /Scedilla" names 221 and 222, and a name added or dropped shifts the ones after
    // it up to the next number. Lines without a number depend on the count before them: in the
    // Hebrew row the line at 224 holds 12 names, so the next line starts at 236 and its 15 names
    // end at 250. Codes left out keep their WinAnsiEncoding glyph.
    static const std::vector<TppDifferencesTable> tables{
    {162, 1254, // Turkish
     {"208 /Gbreve",
      "221 /Idotaccent /Scedilla",
      "240 /gbreve",
      "253 /dotlessi /scedilla"}},
    {178, 1256, // Arabic
     {"129 /afii57506",
      "138 /afii57511",
      "141 /afii57507 /afii57508 /afii57512 /afii57509",
      "154 /afii57513",
      "157 /afii61664",
      "158 /afii301 /afii57514",
      "161 /afii57388",
      "186 /afii57403",
      "191 /afii57407",
      "193 /afii57409 /afii57410 /afii57411 /afii57412 /afii57413 /afii57414 /afii57415 /afii57416 /afii57417 /afii57418 /afii57419 /afii57420 /afii57421 /afii57422 /afii57423 /afii57424 /afii57425 /afii57426 /afii57427 /afii57428 /afii57429 /afii57430",
      "216 /afii57431 /afii57432 /afii57433 /afii57434 /afii57440 /afii57441 /afii57442 /afii57443",
      "225 /afii57444",
      "227 /afii57445 /afii57446 /afii57470 /afii57448",
      "236 /afii57449 /afii57450",
      "240 /afii57451 /afii57452 /afii57453 /afii57454 /afii57455 /afii57456",
      "248 /afii57457",
      "250 /afii57458",
      "253 /afii299 /afii300 /afii57519"}},
    {238, 1250, // Central European
     {"140 /Sacute /Tcaron",
      "143 /Zacute",
      "156 /sacute /tcaron",
      "159 /zacute",
      "161 /caron /breve /Lslash",
      "165 /Aogonek",
      "170 /Scedilla",
      "175 /Zdotaccent",
      "178 /ogonek /lslash",
      "185 /aogonek /scedilla",
      "188 /Lcaron /hungarumlaut /lcaron /zdotaccent /Racute",
      "195 /Abreve",
      "197 /Lacute /Cacute",
      "200 /Ccaron",
      "202 /Eogonek",
      "204 /Ecaron",
      "207 /Dcaron /Dcroat /Nacute /Ncaron",
      "213 /Ohungarumlaut",
      "216 /Rcaron /Uring",
      "219 /Uhungarumlaut",
      "222 /Tcedilla",
      "224 /racute",
      "227 /abreve",
      "229 /lacute /cacute",
      "232 /ccaron",
      "234 /eogonek",
      "236 /ecaron",
      "239 /dcaron /dcroat /nacute /ncaron",
      "245 /ohungarumlaut",
      "248 /rcaron /uring",
      "251 /uhungarumlaut",
      "254 /tcedilla /dotaccent"}},
    {161, 1253, // Greek
     {"161 /dieresistonos /Alphatonos",
      "175 /afii00208",
      "180 /tonos",
      "184 /Epsilontonos /Etatonos /Iotatonos",
      "188 /Omicrontonos",
      "190 /Upsilontonos /Omegatonos /iotadieresistonos /Alpha /Beta /Gamma /Delta /Epsilon /Zeta /Eta /Theta /Iota /Kappa /Lambda /Mu /Nu /Xi /Omicron /Pi /Rho",
      "211 /Sigma /Tau /Upsilon /Phi /Chi /Psi /Omega /Iotadieresis /Upsilondieresis /alphatonos /epsilontonos /etatonos /iotatonos /upsilondieresistonos /alpha",
      "226 /beta /gamma /delta /epsilon /zeta /eta /theta /iota /kappa /lambda /mu /nu /xi /omicron /pi /rho /sigma1 /sigma /tau /upsilon /phi /chi /psi /omega",
      "250 /iotadieresis /upsilondieresis /omicrontonos /upsilontonos /omegatonos"}},
    {177, 1255, // Hebrew
     {"164 /afii57636",
      "170 /multiply",
      "186 /divide",
      "192 /afii57799 /afii57801 /afii57800 /afii57802 /afii57793 /afii57794 /afii57795 /afii57798 /afii57797 /afii57806",
      "203 /afii57796 /afii57807 /afii57839 /afii57645 /afii57841 /afii57842 /afii57804 /afii57803 /afii57658 /afii57716 /afii57717 /afii57718",
      "224 /afii57664 /afii57665 /afii57666 /afii57667 /afii57668 /afii57669 /afii57670 /afii57671 /afii57672 /afii57673 /afii57674 /afii57675",
      "/afii57676 /afii57677 /afii57678 /afii57679 /afii57680 /afii57681 /afii57682 /afii57683 /afii57684 /afii57685 /afii57686 /afii57687 /afii57688 /afii57689 /afii57690",
      "253 /afii299 /afii300"}},
    {204, 1251, // Cyrillic (Russian)
     {"128 /afii10051 /afii10052",
      "131 /afii10100",
      "136 /Euro",
      "138 /afii10058",
      "140 /afii10059 /afii10061 /afii10060 /afii10145 /afii10099",
      "154 /afii10106",
      "156 /afii10107 /afii10109 /afii10108 /afii10193",
      "161 /afii10062 /afii10110 /afii10057",
      "165 /afii10050",
      "168 /afii10023",
      "170 /afii10053",
      "175 /afii10056",
      "178 /afii10055 /afii10103 /afii10098",
      "184 /afii10071 /afii61352 /afii10101",
      "188 /afii10105 /afii10054 /afii10102 /afii10104 /afii10017 /afii10018 /afii10019 /afii10020 /afii10021 /afii10022 /afii10024",
      "/afii10025 /afii10026 /afii10027 /afii10028 /afii10029 /afii10030 /afii10031 /afii10032 /afii10033 /afii10034",
      "/afii10035 /afii10036 /afii10037 /afii10038 /afii10039 /afii10040 /afii10041 /afii10042 /afii10043 /afii10044",
      "/afii10045 /afii10046 /afii10047 /afii10048 /afii10049 /afii10065 /afii10066 /afii10067 /afii10068 /afii10069",
      "/afii10070 /afii10072 /afii10073 /afii10074 /afii10075 /afii10076 /afii10077 /afii10078 /afii10079 /afii10080",
      "/afii10081 /afii10082 /afii10083 /afii10084 /afii10085 /afii10086 /afii10087 /afii10088 /afii10089 /afii10090",
      "/afii10091 /afii10092 /afii10093 /afii10094 /afii10095 /afii10096 /afii10097"}},
    {186, 1257, // Baltic
     {"141 /dieresis /caron /cedilla",
      "157 /macron",
      "158 /ogonek",
      "168 /Oslash",
      "170 /Rcommaaccent",
      "175 /AE",
      "184 /oslash",
      "186 /rcommaaccent",
      "191 /ae",
      "192 /Aogonek /Iogonek /Amacron /Cacute",
      "198 /Eogonek /Emacron /Ccaron",
      "202 /Zacute /Edotaccent /Gcommaaccent /Kcommaaccent /Imacron /Lcommaaccent /Scaron /Nacute /Ncommaaccent",
      "212 /Omacron",
      "216 /Uogonek /Lslash /Sacute /Umacron",
      "221 /Zdotaccent /Zcaron",
      "224 /aogonek /iogonek /amacron /cacute",
      "230 /eogonek /emacron /ccaron",
      "234 /zacute /edotaccent /gcommaaccent /kcommaaccent /imacron /lcommaaccent /scaron /nacute /ncommaaccent",
      "244 /omacron",
      "248 /uogonek /lslash /sacute /umacron",
      "253 /zdotaccent /zcaron /dotaccent"}},
    };
    return tables;
}

const TppDifferencesTable* DifferencesTable(uint8_t aCharSet)
{
    // The number is compared as given, so callers that may hold DEFAULT_CHARSET resolve it first.
    // Null means that the base encoding is enough.
    for (const TppDifferencesTable& table : DifferencesTables())
        if (table.CharSet == aCharSet)
            return &table;
    return nullptr;
}

} // namespace

uint8_t TppPDFEncoding::ResolveCharSet(uint8_t aCharSet)
{
    // Neither of these two sets has a row in the table, so a default font ends up with no
    // differences and code page 1252.
    return aCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : aCharSet;
}

QByteArray TppPDFEncoding::Differences(uint8_t aCharSet)
{
    const TppDifferencesTable* table = DifferencesTable(aCharSet);
    // An empty result leaves the /Differences key out altogether, and the caller can append it
    // without a test.
    if (!table)
        return {};
    // For Turkish this gives the opening line, four lines of names and the closing bracket. PDF
    // reads line ends inside an array as plain white space, so names may run on from one line to
    // the next.
    QByteArray text = "/Differences [\r\n";
    for (const char* line : table->Lines)
        text += QByteArray(line) + "\r\n";
    return text + "]\r\n";
}

int32_t TppPDFEncoding::CodePageOf(uint8_t aCharSet)
{
    // Set 162 gives 1254, where the letter G with breve is byte 208, the very code the Turkish row
    // names /Gbreve. Converted with 1252, the letter would have no such byte.
    const TppDifferencesTable* table = DifferencesTable(ResolveCharSet(aCharSet));
    return table ? table->CodePage : 1252;
}

int32_t TppPDFEncoding::CodePage() const
{
    // A built-in encoding ignores the character set: even a font of set 204 gets 1252, not 1251.
    // Write makes the same choice on FBuiltIn, and the two must stay in step.
    return FBuiltIn ? 1252 : CodePageOf(FFontCharSet);
}

void TppPDFEncoding::Write(TStream* aOutputStream, int32_t aReferenceNumber)
{
    // The base class is given the stream and the reference number before Header() is asked for the
    // object's opening.
    TppPDFObject::Write(aOutputStream, aReferenceNumber);
    // With a built-in encoding the dictionary holds only its /Type. Otherwise the base encoding
    // comes first and the differences, if there are some, change it. The default set is resolved
    // here because Differences does not do it.
    FText = Header() + "\r\n<< /Type /Encoding\r\n" +
            (FBuiltIn ? QByteArray()
                      : "/BaseEncoding /WinAnsiEncoding\r\n" + Differences(ResolveCharSet(FFontCharSet))) +
            ">>\r\nendobj\r\n";
}
