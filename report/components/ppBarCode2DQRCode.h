#pragma once
// The QR Code encoder, versions 1 to 10. The symbol's structure (where each
// bit of the codeword stream goes, which masks invert it, the block
// structure, the function patterns and the Reed-Solomon generators) comes
// from compressed tables registered as named resources at start-up, made
// at build time by MakeQRCodeTables from the standard's construction.

#include "report/components/ppBarCode2DEncode.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

VELMIRA_ENUM(TppQREncodeType, uint8_t, etqrAlphaNumeric, etqrNumeric, etqrByte)
VELMIRA_ENUM(TppErrorCorrection, uint8_t, ecLow, ecMedium, ecStandard, ecHigh)

// Modules by [column][row]; 1 is dark.
using TppPixelMatrix = std::vector<std::vector<uint8_t>>;

struct TppQROptions {
    int32_t CodeVersion = 0; // 0: the smallest that fits
    TppQREncodeType EncodeType = etqrByte;
    TppErrorCorrection ErrorCorrection = ecMedium;
    // Structured append: position M of N symbols (N > 1) and the parity.
    int32_t StructureAppendM = 0;
    int32_t StructureAppendN = 0;
    int32_t StructureAppendParity = 0;
};

struct TppQRSymbol {
    int32_t Version = 0;
    int32_t Mask = 0;
    TppPixelMatrix Matrix;
    // Each block's data codewords followed by its correction codewords.
    std::vector<std::vector<uint8_t>> Blocks;
};

// The symbol of a byte string (empty: a 1 by 1 light matrix). Raises
// Exception with "QRCode: Code Version not supported." or "QRCode:
// Insufficient Code Version/ECC Level" when the data does not fit.
TppQRSymbol ppQRBuildSymbol(const QByteArray& aBytes, const TppQROptions& aOptions);

// The version the symbol of a byte string takes (0 for none), with the
// same refusals, without placing its modules.
int32_t ppQRSymbolVersion(const QByteArray& aBytes, const TppQROptions& aOptions);

// The correction index of a level in the tables: M 0, L 1, H 2, Q 3.
int32_t ppQRCorrectionIndex(TppErrorCorrection aLevel);

class TppQRCode : public TppBarCode2DEncode {
    VELMIRA_CLASS(TppQRCode, TppBarCode2DEncode)

public:
    explicit TppQRCode(TComponent* aOwner);

    TppBarCodeCharEncodingType GetCharEncoding() const { return FCharEncoding; }
    // Also sets Encoding; with UTF-8, byte-mode data is marked as such.
    void SetCharEncoding(TppBarCodeCharEncodingType aValue);
    // Before the first encoding the version asked for (0: the smallest that
    // fits); after it, the version the symbol took. Asking for 0 goes on
    // choosing for later data.
    int32_t GetCodeVersion() const { return FUsedVersion > 0 ? FUsedVersion : FCodeVersion; }
    void SetCodeVersion(int32_t aValue);
    // The encoding that turns the text into bytes: ANSI or UTF-8.
    TppBarCodeCharEncodingType GetEncoding() const { return FEncoding; }
    void SetEncoding(TppBarCodeCharEncodingType aValue);
    TppQREncodeType GetEncodeType() const { return FEncodeType; }
    void SetEncodeType(TppQREncodeType aValue);
    TppErrorCorrection GetErrorCorrection() const { return FErrorCorrection; }
    void SetErrorCorrection(TppErrorCorrection aValue);
    int32_t GetModuleSize() const { return FModuleSize; }
    void SetModuleSize(int32_t aValue);
    int32_t GetQuietZone() const { return FQuietZone; }
    void SetQuietZone(int32_t aValue);
    void SetData(const QString& aValue) override;

    // Position aM of aN symbols with parity aP; refused outside 2..16,
    // 1..16 and 0..255. Takes effect at the next encoding.
    void SetStructureAppend(int32_t aM, int32_t aN, int32_t aP);
    // The exclusive-or of the data's bytes; -1 for fewer than 2 bytes.
    int32_t CalcStructureAppendParity(const QString& aOriginalData) const;

    // The module size that fills aX by aY (less the caption) with the
    // symbol of aData; at least 1.
    int32_t GetModuleSizeForDimensions(int32_t aX, int32_t aY, const QString& aData);

    // The modules of the last encoding, placed on first use.
    const TppPixelMatrix& GetMatrix() const;
    int32_t GetUsedMask() const;

protected:
    void DoPaintToCanvas(TCanvas& aCanvas, int32_t aX, int32_t aY) override;
    void RecalcSize() override;

private:
    // The text in the encoding; DataBytes adds the UTF-8 mark.
    QByteArray TextBytes(const QString& aData) const;
    QByteArray DataBytes(const QString& aData) const;
    TppQROptions Options() const;
    void Encode();

    int32_t FCodeVersion = 0;
    TppBarCodeCharEncodingType FEncoding = bceANSI;
    TppBarCodeCharEncodingType FCharEncoding = bceANSI;
    TppQREncodeType FEncodeType = etqrByte;
    TppErrorCorrection FErrorCorrection = ecMedium;
    QByteArray FEncodedBytes;
    TppQROptions FEncodedOptions;
    mutable TppPixelMatrix FMatrix;
    int32_t FModuleSize = 1;
    int32_t FQuietZone = 4;
    int32_t FStructureAppendN = 0;
    int32_t FStructureAppendM = 0;
    int32_t FStructureAppendParity = 0;
    int32_t FUsedVersion = 0;
    mutable int32_t FUsedMask = 0;
};

// Registers the QR Code tables as named resources (generated source).
void RegisterQRCodeResources();
