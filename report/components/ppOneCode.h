#pragma once
// The encoders of the two symbologies whose symbol is more than a string of
// fixed patterns: Code 128, whose data text carries its code-set changes and
// function characters as single characters of the upper Latin-1 range, and
// the USPS four-state Intelligent Mail barcode.

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Data characters with a meaning of their own in a Code 128 data text.
namespace ppCode128 {
constexpr char16_t StartA = 208;
constexpr char16_t StartB = 209;
constexpr char16_t StartC = 210;
constexpr char16_t FNC3 = 201;
constexpr char16_t FNC2 = 202;
constexpr char16_t Shift = 203;
constexpr char16_t CodeC = 204;
constexpr char16_t CodeB = 205;
constexpr char16_t CodeA = 206;
constexpr char16_t FNC1 = 207;
// 211 to 242 stand for the control characters NUL to US of code set A.
constexpr char16_t ControlFirst = 211;
constexpr char16_t ControlLast = 242;
}

// The outcome of a Code 128 encoding: the symbol values (start, data, check
// value; without the stop), or the language number of the error and the
// character it concerns.
struct TppCode128Result {
    std::vector<int32_t> Values;
    int32_t ErrorId = 0;
    QChar ErrorChar;
    bool Ok() const { return ErrorId == 0; }
};

// Rewrites plain text into a Code 128 data text with its start character and
// code-set changes chosen for the shortest symbol; an encoded text comes back
// unchanged.
QString ppCode128AutoEncode(const QString& aText);
// The symbol values of a Code 128 data text.
TppCode128Result ppCode128Encode(const QString& aText);
// The eleven-module pattern of a symbol value (0 to 105) as "1" bars and "0"
// spaces; the stop pattern with its terminating bar is ppCode128Stop.
const char* ppCode128Pattern(int32_t aValue);
extern const char* const ppCode128Stop;
// The language text of a Code 128 error, with its character put in.
QString ppCode128ErrorText(const TppCode128Result& aResult);

// The 65 bar letters of the Intelligent Mail barcode: "F" full, "A" ascender,
// "D" descender, "T" tracker.
class TppOneCode {
public:
    // The bars of a tracking code (20 digits, the second 0 to 4) with an
    // optional routing code of 5, 9 or 11 digits; blanks, "-" and "." are
    // dropped first. Empty for anything else.
    static QString Bars(const QString& aSource);
    // The ten 13-bit characters A to J the bars are read from, after the
    // inversion by the frame check sequence; empty where Bars is.
    static std::vector<int32_t> Characters(const QString& aSource);

    // The 13-bit characters with two (78) and five (1287) bars set, in the
    // order of the standard's table-generation procedure; built once per
    // process and shared read-only.
    static const std::vector<int32_t>& Table2Of13();
    static const std::vector<int32_t>& Table5Of13();
};
