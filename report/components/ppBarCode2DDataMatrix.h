#pragma once
// The Data Matrix ECC 200 encoder: the 30 square and rectangular sizes, the
// six encodation schemes (chosen by the user or by a cheapest-path search),
// Reed-Solomon over GF(256) and the standard's module placement. Problems
// are gathered as messages; only when no symbol could be made does the
// encoder raise, with all of them.

#include "report/components/ppBarCode2DEncode.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

VELMIRA_ENUM(TppDMEncodeType, uint8_t, etdmASCII, etdmC40, etdmText, etdmX12, etdmEDIFACT, etdmBinary,
             etdmASCIIManual, etdmAuto)
VELMIRA_ENUM(TppDataMatrixDimensions, uint8_t, dmdAuto, dmd10x10, dmd12x12, dmd14x14, dmd18x8, dmd32x8, dmd16x16,
             dmd26x12, dmd18x18, dmd20x20, dmd36x12, dmd22x22, dmd36x16, dmd24x24, dmd26x26, dmd48x16, dmd32x32,
             dmd36x36, dmd40x40, dmd44x44, dmd48x48, dmd52x52, dmd64x64, dmd72x72, dmd80x80, dmd88x88, dmd96x96,
             dmd104x104, dmd120x120, dmd132x132, dmd144x144)

// The Reed-Solomon coder: logarithm tables of a field and a generator.
class TppReedSol {
public:
    // The field of the polynomial aPoly (symbol size: its bit length - 1).
    void Rs_Init_Gf(int32_t aPoly);
    // The generator with the roots alpha^aIndex .. alpha^(aIndex + aNSym - 1).
    void Rs_Init_Code(int32_t aNSym, int32_t aIndex);
    // The aNSym-symbol remainder of aData by the generator.
    std::vector<int32_t> Rs_Encode(const std::vector<int32_t>& aData) const;

private:
    int32_t FGfPoly = 0;
    int32_t FLogMod = 0;
    int32_t FRLength = 0;
    int32_t FSymSize = 0;
    std::vector<int32_t> FLog;
    std::vector<int32_t> FALog;
    std::vector<int32_t> FRsPoly;
};

// One symbol size of the standard's table.
struct TppDataMatrixSize {
    int32_t Rows, Columns;
    int32_t RegionRows, RegionColumns; // data region size
    int32_t DataCodewords;
    int32_t BlockData;   // data codewords per interleaved block
    int32_t BlockEcc;    // correction codewords per block
};

// The 30 sizes in the order the automatic search tries them.
const std::vector<TppDataMatrixSize>& ppDataMatrixSizes();

// The outcome of an encoding: the size, the data codewords (padded) with
// their correction codewords, and the modules ([column][row], row 0 at the
// bottom); empty codewords and the messages when nothing could be made.
struct TppDataMatrixSymbol {
    std::optional<TppDataMatrixSize> Size;
    std::vector<uint8_t> DataCodewords;
    std::vector<uint8_t> Codewords;
    std::vector<std::vector<uint8_t>> Matrix;
    QStringList Messages;
};

// Encodes bytes with one encodation letter per byte ("A", "C", "T", "X",
// "E", "B"; an empty string lets the optimiser choose) into a fixed size
// (aColumns x aRows) or, with 0, the smallest that holds them.
TppDataMatrixSymbol ppDataMatrixEncode(const QByteArray& aBytes, const QByteArray& aEncoding, int32_t aColumns,
                                       int32_t aRows, bool aSquare, bool aManualASCII = false);
// The optimiser's encodation string for the bytes (empty with a message
// for no data or more than 3116 bytes).
QByteArray ppDataMatrixOptimise(const QByteArray& aBytes, bool aShortcuts, QStringList* aMessages = nullptr);

class TppDataMatrix : public TppBarCode2DEncode {
    VELMIRA_CLASS(TppDataMatrix, TppBarCode2DEncode)

public:
    explicit TppDataMatrix(TComponent* aOwner);

    TppDataMatrixDimensions GetDimensions() const { return FDimensions; }
    void SetDimensions(TppDataMatrixDimensions aValue);
    TppDMEncodeType GetEncodeType() const { return FEncodeType; }
    void SetEncodeType(TppDMEncodeType aValue);
    int32_t GetModuleSize() const { return FModuleSize; }
    void SetModuleSize(int32_t aValue);
    int32_t GetQuietZone() const { return FQuietZone; }
    void SetQuietZone(int32_t aValue);
    bool GetSquare() const { return FSquare; }
    void SetSquare(bool aValue);
    void SetData(const QString& aValue) override;

    // The module size that fills aX by aY (less the caption) with the symbol
    // of aData; at least 1.
    int32_t GetModuleSizeForDimensions(int32_t aX, int32_t aY, const QString& aData);

    // [column][row], row 0 at the bottom; empty before any data.
    const std::vector<std::vector<uint8_t>>& GetByteMatrix() const { return FByteMatrix; }
    int32_t GetMatrixWidth() const { return FMatrixWidth; }
    int32_t GetMatrixHeight() const { return FMatrixHeight; }

protected:
    void DoPaintToCanvas(TCanvas& aCanvas, int32_t aX, int32_t aY) override;
    void RecalcSize() override;

private:
    TppDataMatrixSymbol Build(const QString& aData, bool aFixedSize) const;
    void Encode();
    QString PrintedCaption() const;

    std::vector<std::vector<uint8_t>> FByteMatrix;
    int32_t FMatrixWidth = 0;
    int32_t FMatrixHeight = 0;
    TppDMEncodeType FEncodeType = etdmBinary;
    int32_t FModuleSize = 1;
    int32_t FQuietZone = 4;
    bool FSquare = false;
    TppDataMatrixDimensions FDimensions = dmdAuto;
    bool FManualASCII = false;
};
