#pragma once
// The one-dimensional barcode's symbols at a device's resolution. A symbol is
// an element string with one character per device pixel along the symbol:
// "1" a bar pixel and "0" a space pixel; POSTNET writes "2" for a full bar and
// "1" for a half bar, Intelligent Mail "F", "A", "D" and "T" for its four bar
// kinds. Each element is rounded by itself, so every narrow element of a
// symbol has the same width and every wide element too.

#include "platform/graphics/Canvas.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class TppPrinter;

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

// ---------------------------------------------------------------------------
// The draw command

// A one-dimensional barcode on a page. It carries the component's settings
// and data and does everything that depends on the device: it encodes the
// data at the resolution of the canvas that measures or draws it, sizes the
// symbol, draws bars, bearer bars, text and add-on in four orientations and
// gives itself as a metafile to devices that place pictures.
class TppDrawBarCode : public TppDrawCommand {
    VELMIRA_CLASS(TppDrawBarCode, TppDrawCommand)

public:
    explicit TppDrawBarCode(TComponent* aOwner);
    ~TppDrawBarCode() override;

    // Every setting; not the pixel sizes and element strings.
    void Assign(TPersistent* aSource) override;
    // Drawn at the printer's resolution; the caller owns it.
    std::unique_ptr<TMetafile> AsMetaFile() override;
    bool EqualTo(TppDrawCommand* aDrawCommand) override;
    // A command read back from a page cache or an archive is one a device
    // draws: it never speaks to the user.
    void Loaded() override;

    // Lays the symbol out for the resolutions (X along, Y across a
    // horizontal symbol); with aRender also draws it with its top left
    // corner at (aX, aY).
    virtual void DrawBarCode(TCanvas* aCanvas, int32_t aX, bool aRender, const TPoint& aPixelsPerInch, int32_t aY);

    void CreateDataBits(int32_t aPixelsPerInch);
    void CreateAddOnDatabits(int32_t aPixelsPerInch);
    // Measures on the canvas at its device's resolution.
    void CalcBarCodeSize(TCanvas* aCanvas);
    // Sizes the command on the page through the printer (the shared one
    // without); an encoding error is told to the user unless printing.
    void CalcDrawCommandSize(TppPrinter* aPrinter);
    // In place of CalcDrawCommandSize for an auto-sized command: the result
    // of a command filled from the same settings and data and measured on
    // the same printer.
    void TakeMeasurement(const TppDrawBarCode& aMeasured);

    const std::string& GetDataBits() const { return FDataBits; }
    const std::string& GetAddOnDataBits() const { return FAddOnDataBits; }
    int32_t GetPortraitWidth() const { return FPortraitWidth; }
    int32_t GetPortraitHeight() const { return FPortraitHeight; }
    int32_t GetHOffset() const { return FHOffset; }
    int32_t GetspWidth() const;
    int32_t GetspHeight() const;

    const QString& GetAddOnCode() const { return FAddOnCode; }
    void SetAddOnCode(const QString& aValue) { FAddOnCode = aValue; }
    TppAlignHorizontalType GetAlignBarCode() const { return FAlignBarCode; }
    void SetAlignBarCode(TppAlignHorizontalType aValue) { FAlignBarCode = aValue; }
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment aValue) { FAlignment = aValue; }
    bool GetAutoEncode() const { return FAutoEncode; }
    void SetAutoEncode(bool aValue) { FAutoEncode = aValue; }
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool aValue) { FAutoSize = aValue; }
    bool GetAutoSizeFont() const { return FAutoSizeFont; }
    void SetAutoSizeFont(bool aValue) { FAutoSizeFont = aValue; }
    TppBarCodeType GetBarCodeType() const { return FBarCodeType; }
    void SetBarCodeType(TppBarCodeType aValue) { FBarCodeType = aValue; }
    TColor GetBarColor() const { return FBarColor; }
    void SetBarColor(TColor aValue) { FBarColor = aValue; }
    int32_t GetBarWidth() const { return FBarWidth; }
    void SetBarWidth(int32_t aValue) { FBarWidth = aValue; }
    bool GetBearerBars() const { return FBearerBars; }
    void SetBearerBars(bool aValue) { FBearerBars = aValue; }
    bool GetCalcCheckDigit() const { return FCalcCheckDigit; }
    void SetCalcCheckDigit(bool aValue) { FCalcCheckDigit = aValue; }
    bool GetCodeOK() const { return FCodeOk; }
    void SetCodeOK(bool aValue) { FCodeOk = aValue; }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor aValue) { FColor = aValue; }
    const QString& GetData() const { return FData; }
    void SetData(const QString& aValue) { FData = aValue; }
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* aValue) { FFont->Assign(aValue); }
    TppBarCodeOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TppBarCodeOrientation aValue) { FOrientation = aValue; }
    bool GetPrintHumanReadable() const { return FPrintHumanReadable; }
    void SetPrintHumanReadable(bool aValue) { FPrintHumanReadable = aValue; }
    bool GetPrinting() const { return FPrinting; }
    void SetPrinting(bool aValue) { FPrinting = aValue; }
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool aValue) { FTransparent = aValue; }
    float GetWideBarRatio() const { return FWideBar; }
    void SetWideBarRatio(float aValue) { FWideBar = aValue; }

private:
    TppBarCodeSymbol Symbol() const;
    bool Vertical() const;
    int32_t BarPixelsPerInch(const TPoint& aPixelsPerInch) const;
    // The height of the bars alone, before the text band.
    int32_t AutoHeight(const TPoint& aPixelsPerInch, int32_t aNarrow) const;
    void FitFont(TCanvas& aCanvas, int32_t aPixelsPerInchY, int32_t aNarrow);
    void DrawSymbol(TCanvas& aCanvas, int32_t aX, int32_t aY, int32_t aNarrow, int32_t aBarsBottom);
    void DrawText(TCanvas& aCanvas, int32_t aX, int32_t aY, int32_t aNarrow, int32_t aBarsBottom);
    void DrawAddOn(TCanvas& aCanvas, int32_t aX, int32_t aY, int32_t aNarrow, int32_t aBarsBottom);

    QString FAddOnCode;
    TppAlignHorizontalType FAlignBarCode = ahLeft;
    bool FAutoEncode = false;
    bool FAutoSize = true;
    bool FAutoSizeFont = true;
    TppBarCodeType FBarCodeType = bcCode39;
    TColor FBarColor = 0;
    int32_t FBarWidth = 254;
    bool FBearerBars = false;
    bool FCalcCheckDigit = true;
    TColor FColor = 0xFFFFFF;
    QString FData;
    std::unique_ptr<TFont> FFont;
    TAlignment FAlignment = taLeftJustify;
    TppBarCodeOrientation FOrientation = orLeftToRight;
    bool FPrintHumanReadable = true;
    bool FPrinting = false;
    bool FTransparent = false;
    float FWideBar = 3.0f;
    int32_t FPortraitWidth = 0;
    int32_t FPortraitHeight = 0;
    int32_t FHOffset = 0;
    int32_t FAddOnWidth = 0;
    bool FCodeOk = true;
    // The last encoding's message, told to the user once by the size
    // calculation when the command is not printing.
    QString FMessage;
    std::string FAddOnDataBits;
    std::string FDataBits;
};

// Registers the command class for page streams; safe to call again.
void ppRegisterBarCodeDrawCommand();
