/*
 * Holds the settings of a 2D barcode, one class per symbology, and the set that owns one object of
 * each. Lengths are kept as integers in thousandths of a millimetre; the published float
 * properties convert them to and from the working unit on each access, so the barcode's state,
 * band and units must be in place before a length is set. Length setters run through Change, which
 * tells the barcode before the store and calls OnChange after it. Streaming and Assign write the
 * length fields directly and skip that notice. The set passes units and the change callback to all
 * four objects, but bar sizes, quiet zone and extended syntax to MaxiCode and PDF417 alone.
 */
#include "report/components/ppBarCode2DSettings.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/TypInfo.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppClass.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TppBarCode2DSettings

VELMIRA_CLASS_INFO(TppBarCode2DSettings, table) {}

TppBarCode2DSettings::TppBarCode2DSettings(TppComponent* aBarcode2D) : FBarcode2D(aBarcode2D) {}

// Copies the units only; the barcode pointer and OnChange stay those of the target, and no change
// is announced. The derived versions call this first and then copy their own fields if the source
// casts to their class. A source of another settings class therefore still passes on its units,
// and whatever fields belong to a shared base.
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

// Chooses the unit in which the float properties are read and written. FromMM and ToMM ask for it
// on each call, so the same stored integer is shown differently once the units change. Loading
// overrides both unit fields, so the order in which units and lengths arrive from the stream does
// not matter.
TppUnitType TppBarCode2DSettings::WorkingUnits() const
{
    // A stored template holds the lengths as screen pixels.
    if (FBarcode2D && FBarcode2D->GetComponentState().Contains(csReading))
        return utScreenPixels;
    return FBarCodeUnits == buScreenPixels ? utScreenPixels : FReportUnits;
}

// Gives the conversions their device resolution. A barcode that is not on a band, or settings
// without a barcode, fall back to the printer from ppGetPrinter.
const IppDeviceResolution* TppBarCode2DSettings::Printer() const
{
    if (FBarcode2D && FBarcode2D->GetBand())
        return FBarcode2D->GetBand()->GetPrinter();
    return ppGetPrinter();
}

// Heights convert along the horizontal axis too, as they do in ToMM. A bar height and a bar width
// given the same value thus store the same integer.
float TppBarCode2DSettings::FromMM(int32_t aValue) const
{
    return ppFromMMThousandths(aValue, WorkingUnits(), pprtHorizontal, Printer());
}

int32_t TppBarCode2DSettings::ToMM(float aValue) const
{
    return ppToMMThousandths(aValue, WorkingUnits(), pprtHorizontal, Printer());
}

// Runs aStore between the two notices, so BeforePropertyChange still sees the old value and
// OnChange already sees the new one. The value is not compared with the old one, so setting an
// equal value notifies as well. Without a barcode the value is stored but OnChange is not called,
// even if it is set.
void TppBarCode2DSettings::Change(const QString& aPropertyName, const std::function<void()>& aStore)
{
    if (FBarcode2D)
        FBarcode2D->BeforePropertyChange(aPropertyName);
    // The call happens here and aStore is not kept, which is why callers may capture their
    // arguments by reference.
    aStore();
    if (FBarcode2D && OnChange)
        OnChange(aPropertyName);
}

void TppBarCode2DSettings::ChangeLength(const char* aPropertyName, int32_t& aField, float aValue)
{
    // The conversion sits inside the callback, so it happens after BeforePropertyChange, with the
    // units and printer in force at that point.
    Change(QLatin1String(aPropertyName), [&] { aField = ToMM(aValue); });
}

// Streams the stored integer itself, with no unit conversion and no call to Change, so the length
// does not depend on the units or printer of the machine that loads it. The closing true says
// there is data to write whatever the value, so a length equal to its initial value is written
// too.
void TppBarCode2DSettings::DefineLength(TFiler* aFiler, const char* aName, int32_t& aField)
{
    aFiler->DefineProperty(
        QLatin1String(aName), [&aField](TReader* r) { aField = ppReadRoundedInteger(r); },
        [&aField](TWriter* w) { w->WriteInteger(aField); }, true);
}

// The names are part of the template format: renaming one would make lengths in stored templates
// unreadable under the old name.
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
    // Stored(false) stops the writing of the float, whose value depends on the units;
    // DefineProperties writes the mm integer in its place. The property can still be read from a
    // stream, and its value then counts as screen pixels.
    table.Property("BarHeight", &T::GetBarHeight, &T::SetBarHeight).Stored(false);
    table.Property("BarWidth", &T::GetBarWidth, &T::SetBarWidth).Stored(false);
    // Default only tells the writer which value to leave out and does not set the field. It has to
    // match the field's initial value, or an omitted value would load as something else. The same
    // holds for the other Default entries in these tables.
    table.Property("ExtendedSyntax", &T::GetExtendedSyntax, &T::SetExtendedSyntax).Default(true);
    table.Property("QuietZone", &T::GetQuietZone, &T::SetQuietZone).Stored(false);
}

TppStBarCode2DSettings::TppStBarCode2DSettings(TppComponent* aBarcode2D) : TppBarCode2DSettings(aBarcode2D) {}

// The cast accepts either derived class, so assigning MaxiCode settings to PDF417 settings copies
// these four shared fields and leaves the PDF417 ones as they were.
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

// MaxiCode and PDF417 both inherit these three entries, so a length added here becomes part of the
// stored form of both.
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
    // These are stored units, 1.059 mm each, so no working unit or printer is needed during
    // construction. A stored mmBarHeight or mmBarWidth replaces them on loading.
    SetmmBarHeight(1059);
    SetmmBarWidth(1059);
}

// From PDF417 settings, only the inherited bar fields and units arrive; the carrier data, mode and
// scaling here keep their values.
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

// Takes 0 to 40 and ignores the rest without an error: after 5, setting 41 or -1 leaves 5 and
// announces nothing.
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

// Stores both lengths within one Change, so listeners get a single notice, named ModuleSize, with
// both values in place. The quiet zone is raised to the module size but not lowered again: with a
// quiet zone of 300, a module of 500 makes it 500, and a later module of 200 leaves it at 500.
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

// ---------------------------------------------------------------------------
// TppBarCode2DSettingsSet

TppBarCode2DSettingsSet::TppBarCode2DSettingsSet(TppComponent* aBarcode2D)
    : FMaxiCode(std::make_unique<TppMaxiCodeSettings>(aBarcode2D)),
      FPDF417(std::make_unique<TppPDF417Settings>(aBarcode2D)),
      FQRCode(std::make_unique<TppQRCodeSettings>(aBarcode2D)),
      FDataMatrix(std::make_unique<TppDataMatrixSettings>(aBarcode2D))
{
}

// Assigns into the existing objects rather than replacing them, so pointers to them stay valid and
// each keeps its own barcode and OnChange. As Assign announces nothing, a caller that needs a
// refresh must trigger it.
void TppBarCode2DSettingsSet::Assign(const TppBarCode2DSettingsSet& aSource)
{
    FMaxiCode->Assign(aSource.FMaxiCode.get());
    FPDF417->Assign(aSource.FPDF417.get());
    FQRCode->Assign(aSource.FQRCode.get());
    FDataMatrix->Assign(aSource.FDataMatrix.get());
}

// The pointers are borrowed; the set keeps ownership. The unit and callback setters loop over this
// array, so a new settings object must be added here, and the array size raised, to receive them.
std::array<TppBarCode2DSettings*, 4> TppBarCode2DSettingsSet::All() const
{
    return {FMaxiCode.get(), FPDF417.get(), FQRCode.get(), FDataMatrix.get()};
}

void TppBarCode2DSettingsSet::SetReportUnits(TppUnitType aValue)
{
    for (TppBarCode2DSettings* settings : All())
        settings->SetReportUnits(aValue);
}

void TppBarCode2DSettingsSet::SetBarCodeUnits(Tpp2DBarCodeUnitType aValue)
{
    for (TppBarCode2DSettings* settings : All())
        settings->SetBarCodeUnits(aValue);
}

// Each object gets its own copy of the callback. It receives only the property name, so it cannot
// tell from its argument which object changed: QuietZone, for one, exists in all four.
void TppBarCode2DSettingsSet::SetOnChange(const std::function<void(const QString&)>& aOnChange)
{
    for (TppBarCode2DSettings* settings : All())
        settings->OnChange = aOnChange;
}

// Calls a getter of the shared base on the object that matches the type, and returns aOther for
// types that have no such base. T is deduced from both the getter and aOther, so the fallback must
// have the getter's exact type, hence 2.0f and not 2.0.
template <class T>
T TppBarCode2DSettingsSet::Read(Tpp2DBarCodeType aType, T (TppStBarCode2DSettings::*aGet)() const, T aOther) const
{
    if (aType == bcPDF417)
        return (FPDF417.get()->*aGet)();
    if (aType == bcMaxicode)
        return (FMaxiCode.get()->*aGet)();
    return aOther;
}

// Takes no barcode type and writes to both objects, so the values stay in step when the type is
// switched between them. A length written this way runs Change twice, and so announces itself
// twice.
template <class T> void TppBarCode2DSettingsSet::Write(void (TppStBarCode2DSettings::*aSet)(T), T aValue)
{
    (FMaxiCode.get()->*aSet)(aValue);
    (FPDF417.get()->*aSet)(aValue);
}

// The fallback 2.0 is returned as it stands, without conversion to the working unit.
float TppBarCode2DSettingsSet::GetBarHeight(Tpp2DBarCodeType aType) const
{
    return Read(aType, &TppStBarCode2DSettings::GetBarHeight, 2.0f);
}

void TppBarCode2DSettingsSet::SetBarHeight(float aValue)
{
    Write(&TppStBarCode2DSettings::SetBarHeight, aValue);
}

float TppBarCode2DSettingsSet::GetBarWidth(Tpp2DBarCodeType aType) const
{
    return Read(aType, &TppStBarCode2DSettings::GetBarWidth, 2.0f);
}

void TppBarCode2DSettingsSet::SetBarWidth(float aValue)
{
    Write(&TppStBarCode2DSettings::SetBarWidth, aValue);
}

float TppBarCode2DSettingsSet::GetQuietZone(Tpp2DBarCodeType aType) const
{
    return Read(aType, &TppStBarCode2DSettings::GetQuietZone, 8.0f);
}

// The QR Code and DataMatrix quiet zones are not touched here and have to be set on their own
// objects.
void TppBarCode2DSettingsSet::SetQuietZone(float aValue)
{
    Write(&TppStBarCode2DSettings::SetQuietZone, aValue);
}

bool TppBarCode2DSettingsSet::GetExtendedSyntax(Tpp2DBarCodeType aType) const
{
    return Read(aType, &TppStBarCode2DSettings::GetExtendedSyntax, true);
}

void TppBarCode2DSettingsSet::SetExtendedSyntax(bool aValue)
{
    Write(&TppStBarCode2DSettings::SetExtendedSyntax, aValue);
}

namespace {

// Reads an enum stored by name. An unknown name gives a negative value and then aDefault; the
// callers pass the current setting, so such a name leaves it unchanged. The identifier is consumed
// either way, which keeps the reader in position for the next property.
template <class E> E ReadEnum(TReader* aReader, E aDefault)
{
    const int32_t value = GetEnumValue(TypeInfo<E>(), aReader->ReadIdent());
    return value < 0 ? aDefault : static_cast<E>(value);
}

} // namespace

// Lets a barcode read these settings from its own level of the stream, where they stand as plain
// properties, and passes them to the nested objects. The four shared names fill MaxiCode and
// PDF417 alike: a BarHeight of 4 sets both to 4 screen pixels. The other names go to the one
// object they belong to.
void TppBarCode2DSettingsSet::DefineLegacyProperties(TFiler* aFiler, bool aBarHeightToWidth)
{
    TppMaxiCodeSettings* maxi = FMaxiCode.get();
    TppPDF417Settings* pdf = FPDF417.get();
    auto define = [aFiler](const char* aName, const TReaderProc& aRead) {
        // With no writer and false for the data flag, these names are only read. Saving goes
        // through the nested objects.
        aFiler->DefineProperty(QLatin1String(aName), aRead, nullptr, false);
    };
    // The lengths go through the length setters, which take them as screen
    // pixels while a barcode is read.
    define("BarHeight", [this](TReader* r) { SetBarHeight(float(r->ReadInteger())); });
    define("BarWidth", [this](TReader* r) { SetBarWidth(float(r->ReadInteger())); });
    define("QuietZone", [this](TReader* r) { SetQuietZone(float(r->ReadInteger())); });
    define("ExtendedSyntax", [this](TReader* r) { SetExtendedSyntax(r->ReadBoolean()); });
    define("CarrierCountryCode", [maxi](TReader* r) { maxi->SetCarrierCountryCode(r->ReadInteger()); });
    define("CarrierServiceClass", [maxi](TReader* r) { maxi->SetCarrierServiceClass(r->ReadInteger()); });
    define("CarrierPostalCode", [maxi](TReader* r) { maxi->SetCarrierPostalCode(r->ReadString()); });
    define("HorPixelsPerMM", [maxi](TReader* r) { maxi->SetHorPixelsPerMM(double(r->ReadFloat())); });
    define("VerPixelsPerMM", [maxi](TReader* r) { maxi->SetVerPixelsPerMM(double(r->ReadFloat())); });
    define("Mode", [maxi](TReader* r) { maxi->SetMode(ReadEnum(r, maxi->GetMode())); });
    define("ECCLevel", [pdf](TReader* r) { pdf->SetECCLevel(ReadEnum(r, pdf->GetECCLevel())); });
    define("NumColumns", [pdf](TReader* r) { pdf->SetNumColumns(r->ReadInteger()); });
    define("NumRows", [pdf](TReader* r) { pdf->SetNumRows(r->ReadInteger()); });
    define("RelativeBarHeight", [pdf](TReader* r) { pdf->SetRelativeBarHeight(r->ReadBoolean()); });
    define("Truncated", [pdf](TReader* r) { pdf->SetTruncated(r->ReadBoolean()); });
    if (aBarHeightToWidth)
        define("BarHeightToWidth", [pdf](TReader* r) { pdf->SetBarHeightToWidth(r->ReadInteger()); });
}

void RegisterBarCode2DSettingsClasses()
{
    // A local static is initialised once, even with several threads, so repeated calls register
    // nothing again. Only the four concrete classes are listed, not their two bases; a new
    // settings class must be added for the streaming system to find it by name.
    static const bool registered = [] {
        RegisterClasses({TppDataMatrixSettings::ClassInfo(), TppQRCodeSettings::ClassInfo(),
                         TppMaxiCodeSettings::ClassInfo(), TppPDF417Settings::ClassInfo()});
        return true;
    }();
    (void)registered;
}
