#include "report/components/ppBarCode2DSettings.h"

#include "platform/core/ComponentStream.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppClass.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TppBarCode2DSettings

VELMIRA_CLASS_INFO(TppBarCode2DSettings, table) {}

TppBarCode2DSettings::TppBarCode2DSettings(TppComponent* aBarcode2D) : FBarcode2D(aBarcode2D) {}

void TppBarCode2DSettings::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppBarCode2DSettings*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    FBarCodeUnits = source->FBarCodeUnits;
    FReportUnits = source->FReportUnits;
}

TPersistent* TppBarCode2DSettings::GetOwner() const
{
    return FBarcode2D;
}

TppUnitType TppBarCode2DSettings::WorkingUnits() const
{
    // A stored template holds the lengths as screen pixels.
    if (FBarcode2D && FBarcode2D->GetComponentState().Contains(csReading))
        return utScreenPixels;
    return FBarCodeUnits == buScreenPixels ? utScreenPixels : FReportUnits;
}

const IppDeviceResolution* TppBarCode2DSettings::Printer() const
{
    if (FBarcode2D && FBarcode2D->GetBand())
        return FBarcode2D->GetBand()->GetPrinter();
    return ppGetPrinter();
}

float TppBarCode2DSettings::FromMM(int32_t aValue) const
{
    return ppFromMMThousandths(aValue, WorkingUnits(), pprtHorizontal, Printer());
}

int32_t TppBarCode2DSettings::ToMM(float aValue) const
{
    return ppToMMThousandths(aValue, WorkingUnits(), pprtHorizontal, Printer());
}

void TppBarCode2DSettings::Change(const QString& aPropertyName, const std::function<void()>& aStore)
{
    if (FBarcode2D)
        FBarcode2D->BeforePropertyChange(aPropertyName);
    aStore();
    if (FBarcode2D && OnChange)
        OnChange(aPropertyName);
}

void TppBarCode2DSettings::ChangeLength(const char* aPropertyName, int32_t& aField, float aValue)
{
    Change(QLatin1String(aPropertyName), [&] { aField = ToMM(aValue); });
}

void TppBarCode2DSettings::DefineLength(TFiler* aFiler, const char* aName, int32_t& aField)
{
    aFiler->DefineProperty(
        QLatin1String(aName), [&aField](TReader* r) { aField = ppReadRoundedInteger(r); },
        [&aField](TWriter* w) { w->WriteInteger(aField); }, true);
}

void TppBarCode2DSettings::DefineModuleLengths(TFiler* aFiler, int32_t& aModuleSize, int32_t& aQuietZone)
{
    DefineLength(aFiler, "mmModuleSize", aModuleSize);
    DefineLength(aFiler, "mmQuietZone", aQuietZone);
}

// ---------------------------------------------------------------------------
// TppStBarCode2DSettings

VELMIRA_CLASS_INFO(TppStBarCode2DSettings, table)
{
    using T = TppStBarCode2DSettings;
    table.Property("BarHeight", &T::GetBarHeight, &T::SetBarHeight).Stored(false);
    table.Property("BarWidth", &T::GetBarWidth, &T::SetBarWidth).Stored(false);
    table.Property("ExtendedSyntax", &T::GetExtendedSyntax, &T::SetExtendedSyntax).Default(true);
    table.Property("QuietZone", &T::GetQuietZone, &T::SetQuietZone).Stored(false);
}

TppStBarCode2DSettings::TppStBarCode2DSettings(TppComponent* aBarcode2D) : TppBarCode2DSettings(aBarcode2D) {}

void TppStBarCode2DSettings::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    if (auto* source = dynamic_cast<TppStBarCode2DSettings*>(aSource)) {
        FBarHeight = source->FBarHeight;
        FBarWidth = source->FBarWidth;
        FExtendedSyntax = source->FExtendedSyntax;
        FQuietZone = source->FQuietZone;
    }
}

void TppStBarCode2DSettings::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    DefineLength(aFiler, "mmBarHeight", FBarHeight);
    DefineLength(aFiler, "mmBarWidth", FBarWidth);
    DefineLength(aFiler, "mmQuietZone", FQuietZone);
}

void TppStBarCode2DSettings::SetBarHeight(float aValue)
{
    ChangeLength("BarHeight", FBarHeight, aValue);
}

void TppStBarCode2DSettings::SetBarWidth(float aValue)
{
    ChangeLength("BarWidth", FBarWidth, aValue);
}

void TppStBarCode2DSettings::SetQuietZone(float aValue)
{
    ChangeLength("QuietZone", FQuietZone, aValue);
}

// ---------------------------------------------------------------------------
// TppPDF417Settings

VELMIRA_CLASS_INFO(TppPDF417Settings, table)
{
    using T = TppPDF417Settings;
    table.Property("BarHeightToWidth", &T::GetBarHeightToWidth, &T::SetBarHeightToWidth).Default(0);
    table.Property("ECCLevel", &T::GetECCLevel, &T::SetECCLevel).Default(ecAuto);
    table.Property("NumColumns", &T::GetNumColumns, &T::SetNumColumns).Default(0);
    table.Property("NumRows", &T::GetNumRows, &T::SetNumRows).Default(0);
    table.Property("RelativeBarHeight", &T::GetRelativeBarHeight, &T::SetRelativeBarHeight).Default(false);
    table.Property("Truncated", &T::GetTruncated, &T::SetTruncated).Default(false);
}

TppPDF417Settings::TppPDF417Settings(TppComponent* aBarcode2D) : TppStBarCode2DSettings(aBarcode2D) {}

void TppPDF417Settings::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    if (auto* source = dynamic_cast<TppPDF417Settings*>(aSource)) {
        FBarHeightToWidth = source->FBarHeightToWidth;
        FECCLevel = source->FECCLevel;
        FNumColumns = source->FNumColumns;
        FNumRows = source->FNumRows;
        FRelativeBarHeight = source->FRelativeBarHeight;
        FTruncated = source->FTruncated;
    }
}

// ---------------------------------------------------------------------------
// TppMaxiCodeSettings

VELMIRA_CLASS_INFO(TppMaxiCodeSettings, table)
{
    using T = TppMaxiCodeSettings;
    table.Property("AutoScale", &T::GetAutoScale, &T::SetAutoScale).Default(true);
    table.Property("CarrierCountryCode", &T::GetCarrierCountryCode, &T::SetCarrierCountryCode).Default(0);
    table.Property("CarrierPostalCode", &T::GetCarrierPostalCode, &T::SetCarrierPostalCode);
    table.Property("CarrierServiceClass", &T::GetCarrierServiceClass, &T::SetCarrierServiceClass).Default(0);
    table.Property("HorPixelsPerMM", &T::GetHorPixelsPerMM, &T::SetHorPixelsPerMM);
    table.Property("Mode", &T::GetMode, &T::SetMode).Default(cmMode4);
    table.Property("VerPixelsPerMM", &T::GetVerPixelsPerMM, &T::SetVerPixelsPerMM);
}

TppMaxiCodeSettings::TppMaxiCodeSettings(TppComponent* aBarcode2D) : TppStBarCode2DSettings(aBarcode2D)
{
    SetmmBarHeight(1059);
    SetmmBarWidth(1059);
}

void TppMaxiCodeSettings::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    if (auto* source = dynamic_cast<TppMaxiCodeSettings*>(aSource)) {
        FAutoScale = source->FAutoScale;
        FCarrierCountryCode = source->FCarrierCountryCode;
        FCarrierPostalCode = source->FCarrierPostalCode;
        FCarrierServiceClass = source->FCarrierServiceClass;
        FHorPixelsPerMM = source->FHorPixelsPerMM;
        FMode = source->FMode;
        FVerPixelsPerMM = source->FVerPixelsPerMM;
    }
}

// ---------------------------------------------------------------------------
// TppQRCodeSettings

VELMIRA_CLASS_INFO(TppQRCodeSettings, table)
{
    using T = TppQRCodeSettings;
    table.Property("CodeVersion", &T::GetCodeVersion, &T::SetCodeVersion).Default(0);
    table.Property("CharEncoding", &T::GetCharEncoding, &T::SetCharEncoding).Default(bceANSI);
    table.Property("EncodeType", &T::GetEncodeType, &T::SetEncodeType).Default(etqrByte);
    table.Property("ErrorCorrection", &T::GetErrorCorrection, &T::SetErrorCorrection).Default(ecMedium);
    table.Property("ModuleSize", &T::GetModuleSize, &T::SetModuleSize).Stored(false);
    table.Property("QuietZone", &T::GetQuietZone, &T::SetQuietZone).Stored(false);
}

TppQRCodeSettings::TppQRCodeSettings(TppComponent* aBarcode2D) : TppBarCode2DSettings(aBarcode2D) {}

void TppQRCodeSettings::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    if (auto* source = dynamic_cast<TppQRCodeSettings*>(aSource)) {
        FCodeVersion = source->FCodeVersion;
        FEncodeType = source->FEncodeType;
        FCharEncoding = source->FCharEncoding;
        FErrorCorrection = source->FErrorCorrection;
        FModuleSize = source->FModuleSize;
        FQuietZone = source->FQuietZone;
    }
}

void TppQRCodeSettings::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    DefineModuleLengths(aFiler, FModuleSize, FQuietZone);
}

void TppQRCodeSettings::SetCodeVersion(int32_t aValue)
{
    if (aValue >= 0 && aValue <= 40)
        ChangeField("CodeVersion", FCodeVersion, aValue);
}

void TppQRCodeSettings::SetModuleSize(float aValue)
{
    ChangeLength("ModuleSize", FModuleSize, aValue);
}

void TppQRCodeSettings::SetQuietZone(float aValue)
{
    ChangeLength("QuietZone", FQuietZone, aValue);
}

// ---------------------------------------------------------------------------
// TppDataMatrixSettings

VELMIRA_CLASS_INFO(TppDataMatrixSettings, table)
{
    using T = TppDataMatrixSettings;
    table.Property("EncodeType", &T::GetEncodeType, &T::SetEncodeType).Default(etdmBinary);
    table.Property("ModuleSize", &T::GetModuleSize, &T::SetModuleSize).Stored(false);
    table.Property("QuietZone", &T::GetQuietZone, &T::SetQuietZone).Stored(false);
    table.Property("Square", &T::GetSquare, &T::SetSquare).Default(false);
    table.Property("Dimensions", &T::GetDimensions, &T::SetDimensions).Default(dmdAuto);
}

TppDataMatrixSettings::TppDataMatrixSettings(TppComponent* aBarcode2D) : TppBarCode2DSettings(aBarcode2D) {}

void TppDataMatrixSettings::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    if (auto* source = dynamic_cast<TppDataMatrixSettings*>(aSource)) {
        FEncodeType = source->FEncodeType;
        FModuleSize = source->FModuleSize;
        FQuietZone = source->FQuietZone;
        FSquare = source->FSquare;
        FDimensions = source->FDimensions;
    }
}

void TppDataMatrixSettings::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    DefineModuleLengths(aFiler, FModuleSize, FQuietZone);
}

void TppDataMatrixSettings::SetModuleSize(float aValue)
{
    Change(QStringLiteral("ModuleSize"), [&] {
        FModuleSize = ToMM(aValue);
        FQuietZone = std::max(FQuietZone, FModuleSize);
    });
}

void TppDataMatrixSettings::SetQuietZone(float aValue)
{
    ChangeLength("QuietZone", FQuietZone, aValue);
}

void RegisterBarCode2DSettingsClasses()
{
    static const bool registered = [] {
        RegisterClasses({TppDataMatrixSettings::ClassInfo(), TppQRCodeSettings::ClassInfo(),
                         TppMaxiCodeSettings::ClassInfo(), TppPDF417Settings::ClassInfo()});
        return true;
    }();
    (void)registered;
}
