#pragma once
// The one-dimensional barcode's symbols at a device's resolution. A symbol is
// an element string with one character per device pixel along the symbol:
// "1" a bar pixel and "0" a space pixel; POSTNET writes "2" for a full bar and
// "1" for a half bar, Intelligent Mail "F", "A", "D" and "T" for its four bar
// kinds. Each element is rounded by itself, so every narrow element of a
// symbol has the same width and every wide element too.

#include "report/foundation/ppTypes.h"

#include <QString>

#include <cstdint>
#include <string>

// The longest element string a symbol may have; a symbol that would be
// longer (an absurd bar width or ratio, or megabytes of data) is invalid
// rather than allocated.
constexpr size_t ppMaxElementPixels = 200000;

// What the encoders read of a barcode's settings.
struct TppBarCodeSymbol {
    TppBarCodeType BarCodeType = bcCode128;
    // The narrow element's width in thousandths of a millimetre.
    int32_t BarWidth = 254;
    float WideBarRatio = 2.5f;
    bool CalcCheckDigit = true;
    bool AutoEncode = false;
    QString AddOnCode;
};

// The outcome of validating or encoding: a message for the user when the
// data was refused (empty data is refused without one).
struct TppBarCodeCheck {
    bool Ok = true;
    QString Message;
};

bool ppIsUPCEANType(TppBarCodeType aType);

// The narrow element's width in pixels: the width in inches (four decimals)
// times the resolution, rounded half to even in single precision.
int32_t ppBarCodeNarrowWidth(int32_t aBarWidth, int32_t aPixelsPerInch);

// Whether the data suits the symbology, with the language message when not.
TppBarCodeCheck ppValidateBarCodeData(TppBarCodeType aType, const QString& aData, bool aCalcCheckDigit);

// The element string of the main symbol. The UPC/EAN and Interleaved 2 of 5
// encoders replace a given check digit by the computed one in aData, and
// Code 128 with AutoEncode rewrites it, so aData is the same after any
// number of runs. Data that is empty or blank, or that the symbology cannot
// hold, gives an empty string; a Code 128 error also its message.
TppBarCodeCheck ppCreateDataBits(const TppBarCodeSymbol& aSymbol, QString& aData, int32_t aPixelsPerInch,
                                 std::string& aDataBits);
// The element string of a UPC/EAN symbol's two- or five-digit supplement;
// empty for other types and other add-on codes.
std::string ppCreateAddOnDataBits(const TppBarCodeSymbol& aSymbol, int32_t aPixelsPerInch);

// The standard check digits, over digit texts.
int32_t ppUPCCheckDigit(const QString& aDigits);
int32_t ppEAN13CheckDigit(const QString& aDigits);
int32_t ppMSICheckDigit(const QString& aDigits);
// A UPC-E number's six digits in UPC-A form: the number system "0", ten
// digits, no check digit.
QString ppExpandUPCE(const QString& aSixDigits);
