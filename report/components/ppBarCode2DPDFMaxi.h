#pragma once
// The PDF417 and MaxiCode encoders and the base they share: a symbol laid
// out with its caption and quiet zone inside a rectangle. Every length is in
// the caller's unit (thousandths of a millimetre on the report's road) and
// becomes device pixels only while painting. A setter that makes the symbol
// impossible puts its old value back and raises E2DBarcodeError, so an
// encoder is never left half configured.
//
// The standards' tables (the PDF417 bar-space patterns of the three
// clusters and the text sub-modes, the MaxiCode code sets and module map)
// are data files recovered by MakePDFMaxiTables from an independent
// encoder's symbols, compiled in as compressed named resources.

#include "report/components/ppBarCode2DEncode.h"
#include "report/components/ppBarCode2DSettings.h"
#include "report/foundation/ppTypes.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;
class TMetafile;

// The error of every PDF417 and MaxiCode symbol that cannot be made.
VELMIRA_EXCEPTION(E2DBarcodeError, EFolioforgeError);

// ---------------------------------------------------------------------------
// The encodings, apart from any control, for tests and the table generator.

// Windows-1252 bytes of a text as the page keeps it (a letter typed with a
// combining accent composed, a variation selector left out), or
// E2DBarcodeError naming the first character the page lacks.
QByteArray ppBarCode2DAnsiBytes(const QString& aText);

// The data codewords of PDF417 data (descriptor place, compaction modes
// and escapes); E2DBarcodeError "GLI value out of range".
std::vector<int32_t> ppPDF417DataCodewords(const QByteArray& aData);

struct TppPDF417Shape {
    int32_t Columns = 0;
    int32_t Rows = 0;
    int32_t Level = 0;
};

// The columns, rows and correction level for a count of codewords
// (descriptor included), from the settings (0 automatic, level -1
// automatic); "Code too large for barcode" when none holds them.
TppPDF417Shape ppPDF417ChooseShape(int32_t aCount, int32_t aColumns, int32_t aRows, int32_t aLevel);

// The whole symbol's codewords, row by row: descriptor, data, pads and the
// correction codewords; "Invalid Codeword" for a value outside 0..928.
std::vector<int32_t> ppPDF417SymbolCodewords(const std::vector<int32_t>& aData, const TppPDF417Shape& aShape);

// The aCount correction codewords of aData, modulo 929.
std::vector<int32_t> ppPDF417ErrorCorrection(const std::vector<int32_t>& aData, int32_t aCount);

// The 17-module pattern of a codeword in cluster 0, 1 or 2 (the standard's
// 0, 3 and 6), most significant module first.
uint32_t ppPDF417Pattern(int32_t aCluster, int32_t aCodeword);

// The text sub-mode (0 alpha, 1 lower, 2 mixed, 3 punctuation) value of a
// character, or -1 when the sub-mode does not hold it.
int32_t ppPDF417TextValue(int32_t aSubMode, uint8_t aCharacter);

struct TppMaxiCodeInput {
    int32_t Mode = 4; // 2 to 6; 2 and 3 are chosen by the postal code
    QString PostalCode;
    int32_t CountryCode = 0;
    int32_t ServiceClass = 0;
};

// The mode a symbol takes: 2 or 3 by the postal code for the carrier modes.
int32_t ppMaxiCodeEffectiveMode(const TppMaxiCodeInput& aInput);

// The primary message's ten codewords before correction: the mode, and the
// carrier's postal code, country and service class in modes 2 and 3;
// "Invalid Postal Code", "Invalid Country Code", "Invalid Service Class".
std::array<uint8_t, 10> ppMaxiCodePrimary(const TppMaxiCodeInput& aInput);

// The symbol's 144 codewords from the primary message and the message
// codewords (padded with 33 where short), correction included.
std::array<uint8_t, 144> ppMaxiCodeArrange(int32_t aMode, const std::array<uint8_t, 10>& aPrimary,
                                           const std::vector<uint8_t>& aMessage);

// The 144 codewords of a MaxiCode symbol, correction included; raises
// "Code too large for barcode", "Invalid Postal Code", "GLI value out of
// range".
std::array<uint8_t, 144> ppMaxiCodeCodewords(const QByteArray& aData, const TppMaxiCodeInput& aInput);

// The aCount correction codewords of aData over GF(64) (x^6 + x + 1).
std::vector<uint8_t> ppMaxiCodeErrorCorrection(const std::vector<uint8_t>& aData, int32_t aCount);

// The code set value (sets 0 to 4 for A to E) of a byte, or -1.
int32_t ppMaxiCodeSetValue(int32_t aSet, uint8_t aCharacter);

// The module map entry of row 0..32, column 0..29: -1 fixed dark, 0 none,
// else the bit number 1..864.
int32_t ppMaxiCodeModule(int32_t aRow, int32_t aColumn);

// Registers the tables as named resources (generated source).
void RegisterPDFMaxiResources();

// ---------------------------------------------------------------------------
// The encoders.

class TppStCustom2DBarcode : public TppBarCode2DEncode {
    VELMIRA_CLASS(TppStCustom2DBarcode, TppBarCode2DEncode)

public:
    explicit TppStCustom2DBarcode(TComponent* aOwner);
    ~TppStCustom2DBarcode() override;

    // The symbol's size without quiet zone and caption.
    int32_t GetBarCodeHeight();
    int32_t GetBarCodeWidth();
    const TRect& GetBarCodeRect() const { return FBarCodeRect; }
    int32_t GetBarHeight() const { return FBarHeight; }
    virtual void SetBarHeight(int32_t aValue);
    int32_t GetBarHeightToWidth() const { return FBarHeightToWidth; }
    virtual void SetBarHeightToWidth(int32_t aValue);
    int32_t GetBarWidth() const { return FBarWidth; }
    virtual void SetBarWidth(int32_t aValue);
    TBitmap* GetBitmap() const { return FBitmap.get(); }
    void SetBitmap(TBitmap* aValue);
    int32_t GetECCLevel() const { return FECCLevel; }
    void SetECCLevel(int32_t aValue);
    bool GetExtendedSyntax() const { return FExtendedSyntax; }
    void SetExtendedSyntax(bool aValue);
    int32_t GetQuietZone() const { return FQuietZone; }
    void SetQuietZone(int32_t aValue);
    bool GetRelativeBarHeight() const { return FRelativeBarHeight; }
    virtual void SetRelativeBarHeight(bool aValue);
    int32_t GetFreeCodewords() const { return FFreeCodewords; }
    int32_t GetTotalCodewords() const { return FTotalCodewords; }
    int32_t GetUsedCodewords() const { return FUsedCodewords; }
    int32_t GetUsedECCCodewords() const { return FUsedECCCodewords; }
    // Always "4.03"; writes are ignored.
    QString GetVersion() const { return QStringLiteral("4.03"); }
    void SetVersion(const QString&) {}

    void SetData(const QString& aValue) override;
    void SetBackgroundColor(TColor aValue) override;

    // Stand-alone use: the control's picture, a metafile of it (the caller
    // owns it), the clipboard and a file.
    void Paint() override;
    std::unique_ptr<TMetafile> AsMetaFile();
    void CopyToClipboard();
    void SaveToFile(const QString& aFileName);

protected:
    virtual int32_t GetBarCodeWidthFor(int32_t aWidth) = 0;
    virtual int32_t GetBarCodeHeightFor(int32_t aHeight) = 0;
    // The height a symbol takes by itself, for its natural size.
    virtual int32_t NaturalBarCodeHeight(int32_t aCaptionHeight) { return GetBarCodeHeightFor(aCaptionHeight); }
    virtual void PaintModules() = 0;
    virtual void GenerateCodewords() = 0;
    TCanvas* GetCanvas() const;

    void RecalcSize() override;
    // Lays the symbol, its quiet zone and caption out in a rectangle of
    // device pixels and paints them.
    void PaintLayout(TCanvas& aCanvas, const TRect& aRect);
    // Stores aValue, re-encodes when aEncode and recalculates the size; on
    // E2DBarcodeError the old value comes back before the error goes on.
    template <class T> void ChangeSetting(T& aField, const T& aValue, bool aEncode);
    void Refresh(bool aEncode);
    // The control's rectangle in device pixels at (aX, aY).
    TRect DeviceRect(int32_t aX, int32_t aY, double aKx, double aKy) const;
    // A length in device pixels, bounded so that no coordinate overflows.
    static int32_t DevicePixels(double aValue);

    TCanvas* FInternalCanvas = nullptr;
    int32_t FBarWidth = 2;
    int32_t FECCLevel = 0;
    bool FExtendedSyntax = true;
    bool FRelativeBarHeight = false;
    int32_t FBarHeightToWidth = 0;
    int32_t FBarHeight = 8;
    int32_t FQuietZone = 8;
    TRect FBarCodeRect;
    int32_t FUsedCodewords = 0;
    int32_t FFreeCodewords = 0;
    int32_t FUsedECCCodewords = 0;
    int32_t FTotalCodewords = 0;
    std::unique_ptr<TBitmap> FBitmap;
};

class TppStPDF417Barcode : public TppStCustom2DBarcode {
    VELMIRA_CLASS(TppStPDF417Barcode, TppStCustom2DBarcode)

public:
    explicit TppStPDF417Barcode(TComponent* aOwner);

    bool GetTruncated() const { return FTruncated; }
    void SetTruncated(bool aValue);
    // 0 (automatic) to 30.
    int32_t GetNumColumns() const { return FNumColumns; }
    void SetNumColumns(int32_t aValue);
    // 0 (automatic) to 90.
    int32_t GetNumRows() const { return FNumRows; }
    void SetNumRows(int32_t aValue);
    TStPDF417ECCLevels GetPDF417ECCLevel() const;
    void SetPDF417ECCLevel(TStPDF417ECCLevels aValue);
    void SetBarHeight(int32_t aValue) override;
    void SetBarHeightToWidth(int32_t aValue) override;
    void SetBarWidth(int32_t aValue) override;
    void SetRelativeBarHeight(bool aValue) override;
    // The three settings that give a row its height, taken and checked as
    // one: each alone may need one of the others that comes with it.
    void SetRowHeight(int32_t aBarHeight, int32_t aBarHeightToWidth, bool aRelative);

    // The codewords of the last encoding and its shape.
    const std::vector<int32_t>& GetCodewords() const { return FCodewords; }
    const TppPDF417Shape& GetShape() const { return FShape; }

protected:
    int32_t GetBarCodeWidthFor(int32_t aWidth) override;
    int32_t GetBarCodeHeightFor(int32_t aHeight) override;
    int32_t NaturalBarCodeHeight(int32_t aCaptionHeight) override;
    void PaintModules() override;
    void GenerateCodewords() override;
    void DoPaintToCanvas(TCanvas& aCanvas, int32_t aX, int32_t aY) override;

private:
    int64_t RowHeight() const;
    // The bar heights that leave a row without height refused.
    void CheckBarHeight(int32_t aBarHeight, int32_t aBarHeightToWidth, bool aRelative) const;
    // Draws a run of modules (most significant first) from x; returns the
    // x after them.
    int32_t PaintPattern(uint32_t aPattern, int32_t aModules, int32_t aX, int32_t aTop, int32_t aBottom);

    bool FTruncated = false;
    std::vector<int32_t> FCodewords;
    TppPDF417Shape FShape;
    int32_t FNumRows = 0;
    int32_t FNumColumns = 0;
};

class TppStMaxiCodeBarcode : public TppStCustom2DBarcode {
    VELMIRA_CLASS(TppStMaxiCodeBarcode, TppStCustom2DBarcode)

public:
    explicit TppStMaxiCodeBarcode(TComponent* aOwner);

    TStMaxiCodeMode GetMode() const { return FMode; }
    void SetMode(TStMaxiCodeMode aValue);
    bool GetAutoScale() const { return FAutoScale; }
    void SetAutoScale(bool aValue);
    int32_t GetCarrierCountryCode() const { return FCarrierCountryCode; }
    void SetCarrierCountryCode(int32_t aValue);
    const QString& GetCarrierPostalCode() const { return FCarrierPostalCode; }
    void SetCarrierPostalCode(const QString& aValue);
    int32_t GetCarrierServiceClass() const { return FCarrierServiceClass; }
    void SetCarrierServiceClass(int32_t aValue);
    double GetHorPixelsPerMM() const { return FHorPixelsPerMM; }
    void SetHorPixelsPerMM(double aValue);
    double GetVerPixelsPerMM() const { return FVerPixelsPerMM; }
    void SetVerPixelsPerMM(double aValue);
    void SetBarHeight(int32_t aValue) override;
    void SetBarWidth(int32_t aValue) override;

    const std::array<uint8_t, 144>& GetCodewords() const { return FCodewords; }

protected:
    int32_t GetBarCodeWidthFor(int32_t aWidth) override;
    int32_t GetBarCodeHeightFor(int32_t aHeight) override;
    void PaintModules() override;
    void GenerateCodewords() override;
    void DoPaintToCanvas(TCanvas& aCanvas, int32_t aX, int32_t aY) override;

private:
    // One module's width and height, in the unit of the lengths.
    double HexWidth() const;
    double HexHeight() const;
    // The sizes that leave a module without width or height refused.
    void CheckSizes(int32_t aBarWidth, int32_t aBarHeight, double aHor, double aVer, bool aAutoScale) const;
    bool CarrierMode() const { return FMode == cmMode2 || FMode == cmMode3; }
    void PaintHexagon(int32_t aX, int32_t aY, double aWidth, double aHeight);
    void PaintBullseye(double aWidth, double aHeight);

    TStMaxiCodeMode FMode = cmMode4;
    std::array<uint8_t, 144> FCodewords{};
    int32_t FCarrierCountryCode = 0;
    QString FCarrierPostalCode = QStringLiteral("000000000");
    int32_t FCarrierServiceClass = 0;
    bool FAutoScale = true;
    double FHorPixelsPerMM = 4.0;
    double FVerPixelsPerMM = 4.0;
    // Device pixels per unit while painting, else 1.
    double FScaleX = 1.0;
    double FScaleY = 1.0;
};
