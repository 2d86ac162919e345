#pragma once
// The settings of the four two-dimensional symbologies. A component owns one
// object per symbology and so does its draw command (there without owner).
// Lengths are held in thousandths of a millimetre and shown in a working
// unit: screen pixels while the owner is being read or when BarCodeUnits says
// so, else the report's unit. Every setter but the length setters ignores an
// unchanged value; with an owner each change is announced to it before and
// told to it after (OnChange), so it can resize and redraw.

#include "platform/core/Classes.h"
#include "report/components/ppBarCode2DDataMatrix.h"
#include "report/components/ppBarCode2DQRCode.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class IppDeviceResolution;
class TppComponent;

VELMIRA_ENUM(TStPDF417ECCLevels, uint8_t, ecAuto, ecLevel0, ecLevel1, ecLevel2, ecLevel3, ecLevel4, ecLevel5,
             ecLevel6, ecLevel7, ecLevel8)
VELMIRA_ENUM(TStMaxiCodeMode, uint8_t, cmMode2, cmMode3, cmMode4, cmMode5, cmMode6)

class TppBarCode2DSettings : public TPersistent {
    VELMIRA_CLASS(TppBarCode2DSettings, TPersistent)

public:
    explicit TppBarCode2DSettings(TppComponent* aBarcode2D = nullptr);

    // Copies the units; a descendant copies its own fields as well.
    void Assign(TPersistent* aSource) override;
    TPersistent* GetOwner() const override;

    TppComponent* GetBarcode2D() const { return FBarcode2D; }
    Tpp2DBarCodeUnitType GetBarCodeUnits() const { return FBarCodeUnits; }
    void SetBarCodeUnits(Tpp2DBarCodeUnitType aValue) { FBarCodeUnits = aValue; }
    TppUnitType GetReportUnits() const { return FReportUnits; }
    void SetReportUnits(TppUnitType aValue) { FReportUnits = aValue; }
    // The unit the length properties are shown in.
    TppUnitType WorkingUnits() const;

    // Called with the property's name after a change was stored, when there
    // is an owner: the owner recalculates its size and redraws.
    std::function<void(const QString& aPropertyName)> OnChange;

protected:
    float FromMM(int32_t aValue) const;
    int32_t ToMM(float aValue) const;
    // Announces, stores (the action) and tells the owner.
    void Change(const QString& aPropertyName, const std::function<void()>& aStore);
    template <class T> void ChangeField(const char* aPropertyName, T& aField, const T& aValue)
    {
        if (aField != aValue)
            Change(QLatin1String(aPropertyName), [&] { aField = aValue; });
    }
    // A length setter: no equality test, the value in the working unit.
    void ChangeLength(const char* aPropertyName, int32_t& aField, float aValue);
    // Streams an integer length under its own name, always written.
    void DefineLength(TFiler* aFiler, const char* aName, int32_t& aField);
    // "mmModuleSize" and "mmQuietZone" of the matrix symbologies.
    void DefineModuleLengths(TFiler* aFiler, int32_t& aModuleSize, int32_t& aQuietZone);

private:
    const IppDeviceResolution* Printer() const;

    TppComponent* FBarcode2D = nullptr;
    Tpp2DBarCodeUnitType FBarCodeUnits = buReportUnits;
    TppUnitType FReportUnits = utScreenPixels;
};

// The part the PDF417 and MaxiCode settings share.
class TppStBarCode2DSettings : public TppBarCode2DSettings {
    VELMIRA_CLASS(TppStBarCode2DSettings, TppBarCode2DSettings)

public:
    explicit TppStBarCode2DSettings(TppComponent* aBarcode2D = nullptr);

    void Assign(TPersistent* aSource) override;
    void DefineProperties(TFiler* aFiler) override;

    float GetBarHeight() const { return FromMM(FBarHeight); }
    void SetBarHeight(float aValue);
    float GetBarWidth() const { return FromMM(FBarWidth); }
    void SetBarWidth(float aValue);
    float GetQuietZone() const { return FromMM(FQuietZone); }
    void SetQuietZone(float aValue);
    bool GetExtendedSyntax() const { return FExtendedSyntax; }
    void SetExtendedSyntax(bool aValue) { ChangeField("ExtendedSyntax", FExtendedSyntax, aValue); }
    int32_t GetmmBarHeight() const { return FBarHeight; }
    void SetmmBarHeight(int32_t aValue) { FBarHeight = aValue; }
    int32_t GetmmBarWidth() const { return FBarWidth; }
    void SetmmBarWidth(int32_t aValue) { FBarWidth = aValue; }
    int32_t GetmmQuietZone() const { return FQuietZone; }
    void SetmmQuietZone(int32_t aValue) { FQuietZone = aValue; }

private:
    int32_t FBarHeight = 2118;
    int32_t FBarWidth = 530;
    bool FExtendedSyntax = true;
    int32_t FQuietZone = 2118;
};

class TppPDF417Settings : public TppStBarCode2DSettings {
    VELMIRA_CLASS(TppPDF417Settings, TppStBarCode2DSettings)

public:
    explicit TppPDF417Settings(TppComponent* aBarcode2D = nullptr);

    void Assign(TPersistent* aSource) override;

    int32_t GetBarHeightToWidth() const { return FBarHeightToWidth; }
    void SetBarHeightToWidth(int32_t aValue) { ChangeField("BarHeightToWidth", FBarHeightToWidth, aValue); }
    TStPDF417ECCLevels GetECCLevel() const { return FECCLevel; }
    void SetECCLevel(TStPDF417ECCLevels aValue) { ChangeField("ECCLevel", FECCLevel, aValue); }
    int32_t GetNumColumns() const { return FNumColumns; }
    void SetNumColumns(int32_t aValue) { ChangeField("NumColumns", FNumColumns, aValue); }
    int32_t GetNumRows() const { return FNumRows; }
    void SetNumRows(int32_t aValue) { ChangeField("NumRows", FNumRows, aValue); }
    bool GetRelativeBarHeight() const { return FRelativeBarHeight; }
    void SetRelativeBarHeight(bool aValue) { ChangeField("RelativeBarHeight", FRelativeBarHeight, aValue); }
    bool GetTruncated() const { return FTruncated; }
    void SetTruncated(bool aValue) { ChangeField("Truncated", FTruncated, aValue); }

private:
    int32_t FBarHeightToWidth = 0;
    TStPDF417ECCLevels FECCLevel = ecAuto;
    int32_t FNumColumns = 0;
    int32_t FNumRows = 0;
    bool FRelativeBarHeight = false;
    bool FTruncated = false;
};

class TppMaxiCodeSettings : public TppStBarCode2DSettings {
    VELMIRA_CLASS(TppMaxiCodeSettings, TppStBarCode2DSettings)

public:
    explicit TppMaxiCodeSettings(TppComponent* aBarcode2D = nullptr);

    void Assign(TPersistent* aSource) override;

    // The owner follows (its AutoScale is set from OnChange).
    bool GetAutoScale() const { return FAutoScale; }
    void SetAutoScale(bool aValue) { ChangeField("AutoScale", FAutoScale, aValue); }
    int32_t GetCarrierCountryCode() const { return FCarrierCountryCode; }
    void SetCarrierCountryCode(int32_t aValue)
    {
        ChangeField("CarrierCountryCode", FCarrierCountryCode, aValue);
    }
    const QString& GetCarrierPostalCode() const { return FCarrierPostalCode; }
    void SetCarrierPostalCode(const QString& aValue)
    {
        ChangeField("CarrierPostalCode", FCarrierPostalCode, aValue);
    }
    int32_t GetCarrierServiceClass() const { return FCarrierServiceClass; }
    void SetCarrierServiceClass(int32_t aValue)
    {
        ChangeField("CarrierServiceClass", FCarrierServiceClass, aValue);
    }
    double GetHorPixelsPerMM() const { return FHorPixelsPerMM; }
    void SetHorPixelsPerMM(double aValue) { ChangeField("HorPixelsPerMM", FHorPixelsPerMM, aValue); }
    TStMaxiCodeMode GetMode() const { return FMode; }
    void SetMode(TStMaxiCodeMode aValue) { ChangeField("Mode", FMode, aValue); }
    double GetVerPixelsPerMM() const { return FVerPixelsPerMM; }
    void SetVerPixelsPerMM(double aValue) { ChangeField("VerPixelsPerMM", FVerPixelsPerMM, aValue); }

private:
    bool FAutoScale = true;
    int32_t FCarrierCountryCode = 0;
    QString FCarrierPostalCode = QStringLiteral("000000000");
    int32_t FCarrierServiceClass = 0;
    double FHorPixelsPerMM = 4.0;
    TStMaxiCodeMode FMode = cmMode4;
    double FVerPixelsPerMM = 4.0;
};

class TppQRCodeSettings : public TppBarCode2DSettings {
    VELMIRA_CLASS(TppQRCodeSettings, TppBarCode2DSettings)

public:
    explicit TppQRCodeSettings(TppComponent* aBarcode2D = nullptr);

    void Assign(TPersistent* aSource) override;
    void DefineProperties(TFiler* aFiler) override;

    TppBarCodeCharEncodingType GetCharEncoding() const { return FCharEncoding; }
    void SetCharEncoding(TppBarCodeCharEncodingType aValue)
    {
        ChangeField("CharEncoding", FCharEncoding, aValue);
    }
    // 0 chooses the smallest version that holds the data; values outside
    // 0..40 are ignored.
    int32_t GetCodeVersion() const { return FCodeVersion; }
    void SetCodeVersion(int32_t aValue);
    TppQREncodeType GetEncodeType() const { return FEncodeType; }
    void SetEncodeType(TppQREncodeType aValue) { ChangeField("EncodeType", FEncodeType, aValue); }
    TppErrorCorrection GetErrorCorrection() const { return FErrorCorrection; }
    void SetErrorCorrection(TppErrorCorrection aValue)
    {
        ChangeField("ErrorCorrection", FErrorCorrection, aValue);
    }
    float GetModuleSize() const { return FromMM(FModuleSize); }
    void SetModuleSize(float aValue);
    float GetQuietZone() const { return FromMM(FQuietZone); }
    void SetQuietZone(float aValue);
    int32_t GetmmModuleSize() const { return FModuleSize; }
    void SetmmModuleSize(int32_t aValue) { FModuleSize = aValue; }
    int32_t GetmmQuietZone() const { return FQuietZone; }
    void SetmmQuietZone(int32_t aValue) { FQuietZone = aValue; }

private:
    int32_t FCodeVersion = 0;
    TppQREncodeType FEncodeType = etqrByte;
    TppBarCodeCharEncodingType FCharEncoding = bceANSI;
    TppErrorCorrection FErrorCorrection = ecMedium;
    int32_t FModuleSize = 1059;
    int32_t FQuietZone = 1059;
};

class TppDataMatrixSettings : public TppBarCode2DSettings {
    VELMIRA_CLASS(TppDataMatrixSettings, TppBarCode2DSettings)

public:
    explicit TppDataMatrixSettings(TppComponent* aBarcode2D = nullptr);

    void Assign(TPersistent* aSource) override;
    void DefineProperties(TFiler* aFiler) override;

    TppDMEncodeType GetEncodeType() const { return FEncodeType; }
    void SetEncodeType(TppDMEncodeType aValue) { ChangeField("EncodeType", FEncodeType, aValue); }
    TppDataMatrixDimensions GetDimensions() const { return FDimensions; }
    void SetDimensions(TppDataMatrixDimensions aValue) { ChangeField("Dimensions", FDimensions, aValue); }
    bool GetSquare() const { return FSquare; }
    void SetSquare(bool aValue) { ChangeField("Square", FSquare, aValue); }
    // A module larger than the quiet zone raises the quiet zone with it.
    float GetModuleSize() const { return FromMM(FModuleSize); }
    void SetModuleSize(float aValue);
    float GetQuietZone() const { return FromMM(FQuietZone); }
    void SetQuietZone(float aValue);
    int32_t GetmmModuleSize() const { return FModuleSize; }
    void SetmmModuleSize(int32_t aValue) { FModuleSize = aValue; }
    int32_t GetmmQuietZone() const { return FQuietZone; }
    void SetmmQuietZone(int32_t aValue) { FQuietZone = aValue; }

private:
    TppDMEncodeType FEncodeType = etdmBinary;
    int32_t FModuleSize = 1059;
    int32_t FQuietZone = 1059;
    bool FSquare = false;
    TppDataMatrixDimensions FDimensions = dmdAuto;
};

// The four settings objects a two-dimensional barcode component or draw
// command carries, and what reads and writes them whatever the symbology.
class TppBarCode2DSettingsSet {
public:
    explicit TppBarCode2DSettingsSet(TppComponent* aBarcode2D = nullptr);

    TppMaxiCodeSettings* MaxiCode() const { return FMaxiCode.get(); }
    TppPDF417Settings* PDF417() const { return FPDF417.get(); }
    TppQRCodeSettings* QRCode() const { return FQRCode.get(); }
    TppDataMatrixSettings* DataMatrix() const { return FDataMatrix.get(); }

    // MaxiCode, PDF417, QR Code and Data Matrix, in this order.
    void Assign(const TppBarCode2DSettingsSet& aSource);
    void SetReportUnits(TppUnitType aValue);
    void SetBarCodeUnits(Tpp2DBarCodeUnitType aValue);
    // Wires every settings object's change to the owner.
    void SetOnChange(const std::function<void(const QString&)>& aOnChange);

    // Read from the PDF417 settings for PDF417, from the MaxiCode settings
    // for MaxiCode, else the constants 2, 2, 8 and True; written to both.
    float GetBarHeight(Tpp2DBarCodeType aType) const;
    void SetBarHeight(float aValue);
    float GetBarWidth(Tpp2DBarCodeType aType) const;
    void SetBarWidth(float aValue);
    float GetQuietZone(Tpp2DBarCodeType aType) const;
    void SetQuietZone(float aValue);
    bool GetExtendedSyntax(Tpp2DBarCodeType aType) const;
    void SetExtendedSyntax(bool aValue);

    // The symbology options older templates kept on the barcode itself, read
    // into the settings and never written; aBarHeightToWidth also reads that
    // one (draw commands stored it).
    void DefineLegacyProperties(TFiler* aFiler, bool aBarHeightToWidth);

private:
    std::array<TppBarCode2DSettings*, 4> All() const;
    // From the PDF417 or MaxiCode settings by type, else aOther.
    template <class T> T Read(Tpp2DBarCodeType aType, T (TppStBarCode2DSettings::*aGet)() const, T aOther) const;
    // Into both the MaxiCode and the PDF417 settings.
    template <class T> void Write(void (TppStBarCode2DSettings::*aSet)(T), T aValue);

    std::unique_ptr<TppMaxiCodeSettings> FMaxiCode;
    std::unique_ptr<TppPDF417Settings> FPDF417;
    std::unique_ptr<TppQRCodeSettings> FQRCode;
    std::unique_ptr<TppDataMatrixSettings> FDataMatrix;
};

// Registers the four settings classes for streaming; safe to call again.
void RegisterBarCode2DSettingsClasses();
