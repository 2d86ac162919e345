/*
 * Implements the two-dimensional barcode components, one holding its own text and one fed by a
 * data field, plus the adapter that exposes their properties by name. A component draws nothing
 * itself: it copies its settings, data and position into a draw command, and the same copy run on
 * a temporary command measures the symbol for auto-sizing. Setters store a value, then adjust the
 * bounds and report the change, and changes inside the nested symbology settings arrive at the
 * same two steps through a callback. Auto-scale and auto-size exclude each other, and each setter
 * switches the other off. Sizing is suspended during construction and while a template is being
 * read.
 */
#include "report/components/ppBarCode2D.h"

#include "platform/core/ComponentStream.h"
#include "report/components/ppBarCod.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppRelatv.h"
#include "report/model/ppDB.h"

// ---------------------------------------------------------------------------
// TppCustom2DBarCode

VELMIRA_CLASS_INFO(TppCustom2DBarCode, table)
{
    using T = TppCustom2DBarCode;
    table.Property("AlignBarcode", &T::GetAlignBarcode, &T::SetAlignBarcode).Default(ahLeft);
    table.Property("Alignment", &T::GetAlignment, &T::SetAlignment).Default(taLeftJustify);
    table.Property("Anchors", &T::GetAnchors, &T::SetAnchors).Default(TppAnchors{atLeft, atTop});
    table.Property("AutoScale", &T::GetAutoScale, &T::SetAutoScale).Default(false);
    // The constructor gives AutoSize and Color the same values as these defaults, so change the
    // two places together.
    table.Property("AutoSize", &T::GetAutoSize, &T::SetAutoSize).Default(true);
    // The getter and the setter are both overloaded, so the casts pick the forms that deal in the
    // colour alone; without them the template could not tell which overload is meant.
    table.Property("BackgroundColor", static_cast<TColor (T::*)() const>(&T::GetBackgroundColor),
                   static_cast<void (T::*)(TColor)>(&T::SetBackgroundColor))
        .Default(TColor(0xFFFFFF))
        .TypeName("TColor");
    table.Property("BarCodeType", &T::GetBarCodeType, &T::SetBarCodeType);
    table.Property("BarCodeUnits", &T::GetBarCodeUnits, &T::SetBarCodeUnits).Default(buReportUnits);
    table.Property("Border", &T::GetBorder, &T::SetBorder);
    table.Property("CaptionLayout", &T::GetCaptionLayout, &T::SetCaptionLayout).Default(tlBottom);
    table.Property("Color", &T::GetColor, &T::SetColor).Default(TColor(0)).TypeName("TColor");
    table.Property("Font", &T::GetFont, &T::SetFont);
    table.Property("Height", &T::GetHeight, &T::SetHeight).Stored(false);
    table.Property("Left", &T::GetLeft, &T::SetLeft).Stored(false);
    table.Property("PrintHumanReadable", &T::GetPrintHumanReadable, &T::SetPrintHumanReadable).Default(true);
    table.Property("ReprintOnOverFlow", &T::GetReprintOnOverFlow, &T::SetReprintOnOverFlow).Default(false);
    table.Property("Top", &T::GetTop, &T::SetTop).Stored(false);
    table.Property("Transparent", &T::GetTransparent, &T::SetTransparent).Default(false);
    table.Property("Visible", &T::GetVisible, &T::SetVisible).Default(true);
    table.Property("Width", &T::GetWidth, &T::SetWidth).Stored(false);
    table.Property("MaxiCodeSettings", &T::GetMaxiCodeSettings, &T::SetMaxiCodeSettings);
    table.Property("PDF417Settings", &T::GetPDF417Settings, &T::SetPDF417Settings);
    table.Property("QRCodeSettings", &T::GetQRCodeSettings, &T::SetQRCodeSettings);
    table.Property("DataMatrixSettings", &T::GetDataMatrixSettings, &T::SetDataMatrixSettings);
}

// Statement order matters here. The report units are set before the change callback is installed,
// so setting them cannot call back into a half-built component, and FCreating is cleared last so
// that AdjustBounds does nothing until then.
TppCustom2DBarCode::TppCustom2DBarCode(TComponent* aOwner) : TppCustomComponent(aOwner), FSettings(this)
{
    FData = GetDefaultData();
    SetDrawCommandClass(TppDraw2DBarCode::ClassInfo());
    // The qualified call goes past this class's own SetAutoSize, which would also switch
    // auto-scale off and so reach into the settings.
    TppPrintable::SetAutoSize(true);
    TppPrintable::SetColor(0);
    FSettings.SetReportUnits(GetUnits());
    FSettings.SetOnChange([this](const QString& aPropertyName) { SettingsChanged(aPropertyName); });
    FCreating = false;
}

// The settings' callback, given the name of the property that changed. An auto-scale change is
// first taken over by the component, which also passes it on to PDF417; every change then
// remeasures the symbol and is reported.
void TppCustom2DBarCode::SettingsChanged(const QString& aPropertyName)
{
    // The MaxiCode auto-scale is the component's own.
    if (aPropertyName == QLatin1String("AutoScale"))
        SetAutoScale(FSettings.MaxiCode()->GetAutoScale());
    AdjustBounds();
    PropertyChange();
}

// Shared frame for setters that must store more than one value: announce, store, remeasure,
// report. The store runs after the announcement and before AdjustBounds, so the measurement sees
// all the new values together. Callers test for an unchanged value themselves.
void TppCustom2DBarCode::Change(const char* aPropertyName, const std::function<void()>& aStore)
{
    BeforePropertyChange(QLatin1String(aPropertyName));
    aStore();
    AdjustBounds();
    PropertyChange();
}

QString TppCustom2DBarCode::GetDefaultData() const
{
    return IsDataAware() ? QStringLiteral("DB2DBarCode") : QStringLiteral("2DBarCode");
}

QString TppCustom2DBarCode::GetData()
{
    return FData;
}

// An equal value is dropped before anything is announced or measured. A data-aware barcode is
// remeasured but reports no property change from here; SetDataField reports its own.
void TppCustom2DBarCode::SetData(const QString& aValue)
{
    if (aValue == FData)
        return;
    BeforePropertyChange(QStringLiteral("Data"));
    FData = aValue;
    AdjustBounds();
    if (!IsDataAware())
        PropertyChange();
}

// The human-readable text is the data itself; with PrintHumanReadable off the caption is empty
// while the symbol still encodes the data.
QString TppCustom2DBarCode::GetCaption()
{
    return FPrintHumanReadable ? GetData() : QString();
}

void TppCustom2DBarCode::SetAlignBarcode(TppAlignHorizontalType aValue)
{
    ChangeField("AlignBarcode", FAlignBarcode, aValue);
}

void TppCustom2DBarCode::SetBackgroundColor(TColor aValue)
{
    ChangeField("BackgroundColor", FBackgroundColor, aValue);
}

// The colour is filled in even when the background is clear, so a caller has to look at aIsClear
// before using it.
void TppCustom2DBarCode::GetBackgroundColor(TColor& aColor, bool& aIsClear) const
{
    aColor = FBackgroundColor;
    aIsClear = GetTransparent();
}

// Making the background clear leaves the stored colour alone. After white and then clear, white is
// still there when Transparent is turned off again.
void TppCustom2DBarCode::SetBackgroundColor(TColor aColor, bool aIsClear)
{
    SetTransparent(aIsClear);
    if (!aIsClear)
        SetBackgroundColor(aColor);
}

void TppCustom2DBarCode::SetCaptionLayout(TTextLayout aValue)
{
    ChangeField("CaptionLayout", FCaptionLayout, aValue);
}

void TppCustom2DBarCode::SetPrintHumanReadable(bool aValue)
{
    ChangeField("PrintHumanReadable", FPrintHumanReadable, aValue);
}

void TppCustom2DBarCode::SetBarCodeUnits(Tpp2DBarCodeUnitType aValue)
{
    if (aValue == FBarCodeUnits)
        return;
    Change("BarCodeUnits", [&] {
        FBarCodeUnits = aValue;
        FSettings.SetBarCodeUnits(aValue);
    });
}

// Outside loading, a new type also replaces the data with the default text, so code that sets both
// must set the type first: data "ABC" followed by a type change leaves "2DBarCode" on a component
// that is not data-aware.
void TppCustom2DBarCode::SetBarCodeType(Tpp2DBarCodeType aValue)
{
    if (aValue == FBarCodeType)
        return;
    Change("BarCodeType", [&] {
        FBarCodeType = aValue;
        // A template sets the type before the data it stored.
        if (!ReadingOrLoading())
            FData = GetDefaultData();
    });
}

// One switch drives two settings, MaxiCode's auto-scale and PDF417's relative bar height. Turning
// it on turns auto-size off, as the symbol must then fit the given bounds instead of setting them.
void TppCustom2DBarCode::SetAutoScale(bool aValue)
{
    if (aValue == FAutoScale)
        return;
    BeforePropertyChange(QStringLiteral("AutoScale"));
    // Stored before the settings are touched: if their callback comes back here with "AutoScale",
    // the value already matches and the call returns at the test above instead of recursing.
    FAutoScale = aValue;
    FSettings.MaxiCode()->SetAutoScale(aValue);
    FSettings.PDF417()->SetRelativeBarHeight(aValue);
    if (aValue)
        SetAutoSize(false);
    AdjustBounds();
    PropertyChange();
}

// Only turning auto-size on affects auto-scale, so both may be off at once. The mutual calls end
// because each setter passes false to the other, and false triggers no further call.
void TppCustom2DBarCode::SetAutoSize(bool aValue)
{
    if (aValue)
        SetAutoScale(false);
    inherited::SetAutoSize(aValue);
}

// The settings keep their own copy of the report units, so it must follow before the symbol is
// measured again.
void TppCustom2DBarCode::SetUnits(TppUnitType aValue)
{
    inherited::SetUnits(aValue);
    FSettings.SetReportUnits(aValue);
    AdjustBounds();
    PropertyChange();
}

// Templates with a version below 18000 have their bar sizes taken as screen pixels: 17999 is
// switched, 18000 keeps its units. The component's field and the settings' copy are written
// together, directly and without the setter, so no bounds are adjusted and no change is reported
// here.
void TppCustom2DBarCode::Convert(int32_t aVersionNo)
{
    inherited::Convert(aVersionNo);
    if (aVersionNo < 18000) {
        FBarCodeUnits = buScreenPixels;
        FSettings.SetBarCodeUnits(buScreenPixels);
    }
}

void TppCustom2DBarCode::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    FSettings.DefineLegacyProperties(aFiler, false);
}

// With auto-size on, fills an ownerless temporary command exactly as for printing and takes over
// the size it calculated. Does nothing at all during construction or loading; with auto-size off
// it only refreshes the design control.
void TppCustom2DBarCode::AdjustBounds()
{
    if (FCreating || ReadingOrLoading())
        return;
    if (GetAutoSize()) {
        TppDraw2DBarCode command(nullptr);
        try {
            // This is the step that measures, and it comes before either size is stored, so
            // settings refused here leave both the old width and the old height. Errors of other
            // types pass through to the caller.
            PropertiesToDrawCommand(&command);
            SetmmWidth(command.GetWidth());
            SetmmHeight(command.GetHeight());
        } catch (const E2DBarcodeError&) {
            // Settings arrive one at a time, and one may need another that
            // is still to come: the symbol keeps its size meanwhile, and a
            // whole that stays refused stops the report that prints it.
        }
    }
    InvalidateDesignControl();
}

// Used both for the report's output and by AdjustBounds for measuring. A command of another class
// receives just the inherited properties.
void TppCustom2DBarCode::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    auto* command = dynamic_cast<TppDraw2DBarCode*>(aDrawCommand);
    if (!command)
        return;
    command->GetSettings().Assign(FSettings);
    command->SetAlignBarcode(FAlignBarcode);
    command->SetAutoScale(FAutoScale);
    command->SetAutoSize(GetAutoSize());
    command->SetTransparent(GetTransparent());
    command->SetAlignment(GetAlignment());
    command->SetBackgroundColor(FBackgroundColor);
    command->SetCaptionLayout(FCaptionLayout);
    command->SetCaption(GetCaption());
    command->SetColor(GetColor());
    command->SetFont(GetFont());
    command->SetBarCodeType(FBarCodeType);
    command->SetData(GetData());
    const TppRect& rect = GetPrintPosRect();
    command->SetLeft(rect.Left);
    command->SetTop(rect.Top);
    TppCustomReport* report = GetReport();
    // Screen pixels also serve as the report units when the component belongs to no report, where
    // there are no units to ask for.
    command->SetReportUnits(FBarCodeUnits == buScreenPixels || !report ? utScreenPixels : report->GetUnits());
    command->SetBarCodeUnits(FBarCodeUnits);
    // This has to stay last, since the calculation reads what was set above. Without auto-size the
    // size is that of the print rectangle: Left 1000 and Right 5000 give a width of 4000.
    if (GetAutoSize()) {
        command->CalcBarCodeSize();
    } else {
        command->SetWidth(rect.Right - rect.Left);
        command->SetHeight(rect.Bottom - rect.Top);
    }
}

// ---------------------------------------------------------------------------
// Tpp2DBarCode

VELMIRA_CLASS_INFO(Tpp2DBarCode, table)
{
    table.Property("Data", &Tpp2DBarCode::GetData, &Tpp2DBarCode::SetData);
}

Tpp2DBarCode::Tpp2DBarCode(TComponent* aOwner) : TppCustom2DBarCode(aOwner)
{
    SetDefaultPropName(QStringLiteral("Data"));
    SetDefaultPropEditType(etEdit);
}

// Drops the first three characters of the component name and spells the digit out: "pp2DBarCode1"
// becomes "DBarCode1" and then "TwoDBarCode1". If that is not a valid user name, a unique one is
// generated.
QString Tpp2DBarCode::GetDefaultUserName()
{
    const QString userName = QStringLiteral("Two") + GetName().mid(3);
    return IsValidUserName(userName) ? userName : GetUniqueUserName(this);
}

// ---------------------------------------------------------------------------
// TppDB2DBarCode

VELMIRA_CLASS_INFO(TppDB2DBarCode, table)
{
    using T = TppDB2DBarCode;
    table.Property("DataField", &T::GetDataField, &T::SetDataField);
    table.Property("DataPipeline", &T::GetDataPipeline, &T::SetDataPipeline);
    table.Property("ParentDataPipeline", &T::GetParentDataPipeline, &T::SetParentDataPipeline).Default(true);
}

TppDB2DBarCode::TppDB2DBarCode(TComponent* aOwner) : TppCustom2DBarCode(aOwner)
{
    // Set again because virtual calls made in the base constructor do not reach this class's
    // overrides; only here can the default text be chosen for the data-aware class.
    FData = GetDefaultData();
}

// Without a field text, printing yields an empty string, so the placeholder never reaches a
// printed page; otherwise the default text stands in and gives the symbol something to show.
QString TppDB2DBarCode::GetData()
{
    if (const std::optional<QString> text = ppDataFieldText(*this))
        return *text;
    return Printing() ? QString() : GetDefaultData();
}

// While designing, a removed or changed data source makes the component read its text anew and
// store it, and SetData remeasures if the text differs.
void TppDB2DBarCode::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if ((aOperation == ppopRemove || aOperation == ppopDataChange) && GetDesignState().Contains(pppcDesigning))
        SetData(GetData());
}

void TppDB2DBarCode::SetDataField(const QString& aValue)
{
    inherited::SetDataField(aValue);
    if (ReadingOrLoading())
        return;
    // Sent to itself after the inherited setter has stored the field, so that GetData already
    // reads from the new one.
    Notify(GetDataPipeline(), ppopDataChange);
    PropertyChange();
}

// The given text is ignored, as the data comes from the field; the call merely refreshes the
// stored copy.
void TppDB2DBarCode::SetCaption(const QString&)
{
    SetData(GetData());
}

// ---------------------------------------------------------------------------
// TraTpp2DBarCodeRTTI

namespace {

// Converts a script value to the type a setter expects. bool is tested first because it would
// otherwise fall to the last branch, which handles integers and enumerations by their ordinal. The
// branches are chosen at compile time, so the ordinal cast is never compiled for a QString.
template <class V> V FromTraValue(const TraValue& aValue)
{
    if constexpr (std::is_same_v<V, bool>)
        return AsBool(aValue);
    else if constexpr (std::is_same_v<V, QString>)
        return aValue.AsString();
    else if constexpr (std::is_floating_point_v<V>)
        return V(aValue.AsFloat());
    else
        return static_cast<V>(aValue.AsOrdinal());
}

// A property of the PDF417 or MaxiCode settings, reached on the barcode.
template <class S, class V, class R>
TAdapterName<TppCustom2DBarCode> Forward(const char* aName, TraDataType aType, const char* aEnumType,
                                         S* (TppCustom2DBarCode::*aSettings)() const, R (S::*aGet)() const,
                                         void (S::*aSet)(V))
{
    using T = TppCustom2DBarCode;
    using TValue = std::decay_t<V>;
    // The member pointers are captured by value because the two functions live on in the name
    // table after this call returns. The getter's result is copied to its plain type first, so
    // getters returning a reference work as well as those returning a value.
    return {aName, aType, aEnumType, nullptr, [=](T& t) { return TraValue(TValue(((t.*aSettings)()->*aGet)())); },
            [=](T& t, const TraValue& v) { ((t.*aSettings)()->*aSet)(FromTraValue<TValue>(v)); }};
}

// The single table behind listing, describing, reading and writing, so an entry added here appears
// in all four. An entry's data type and enumeration name must agree with what its two functions
// handle.
const std::vector<TAdapterName<TppCustom2DBarCode>>& BarCode2DNames()
{
    using T = TppCustom2DBarCode;
    // Bar height, bar width and quiet zone are read for the barcode's current type, while the
    // setters take only the value and go to the settings set as a whole.
    auto length = [](const char* aName, float (TppBarCode2DSettingsSet::*aGet)(Tpp2DBarCodeType) const,
                     void (TppBarCode2DSettingsSet::*aSet)(float)) {
        return TAdapterName<T>{aName, daSingle, nullptr, nullptr,
                               [aGet](T& t) { return TraValue((t.GetSettings().*aGet)(t.GetBarCodeType())); },
                               [aSet](T& t, const TraValue& v) { (t.GetSettings().*aSet)(float(v.AsFloat())); }};
    };
    // Built on the first call and kept for the life of the program, so the reference returned
    // stays valid.
    static const std::vector<TAdapterName<T>> names = {
        {"AutoScale", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetAutoScale()); },
         [](T& t, const TraValue& v) { t.SetAutoScale(AsBool(v)); }},
        {"BackgroundColor", daEnum, "TColor", nullptr, [](T& t) { return TraValue(t.GetBackgroundColor()); },
         [](T& t, const TraValue& v) { t.SetBackgroundColor(static_cast<TColor>(v.AsOrdinal())); }},
        {"BarCodeType", daEnum, "Tpp2DBarCodeType", nullptr, [](T& t) { return TraValue(t.GetBarCodeType()); },
         [](T& t, const TraValue& v) { t.SetBarCodeType(static_cast<Tpp2DBarCodeType>(v.AsOrdinal())); }},
        length("BarHeight", &TppBarCode2DSettingsSet::GetBarHeight, &TppBarCode2DSettingsSet::SetBarHeight),
        length("BarWidth", &TppBarCode2DSettingsSet::GetBarWidth, &TppBarCode2DSettingsSet::SetBarWidth),
        length("QuietZone", &TppBarCode2DSettingsSet::GetQuietZone, &TppBarCode2DSettingsSet::SetQuietZone),
        {"ExtendedSyntax", daBoolean, nullptr, nullptr,
         [](T& t) { return TraValue(t.GetSettings().GetExtendedSyntax(t.GetBarCodeType())); },
         [](T& t, const TraValue& v) { t.GetSettings().SetExtendedSyntax(AsBool(v)); }},
        {"Data", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetData()); },
         [](T& t, const TraValue& v) { t.SetData(v.AsString()); }},
        {"PrintHumanReadable", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetPrintHumanReadable()); },
         [](T& t, const TraValue& v) { t.SetPrintHumanReadable(AsBool(v)); }},
        Forward("ECCLevel", daEnum, "TStPDF417ECCLevels", &T::GetPDF417Settings, &TppPDF417Settings::GetECCLevel,
                &TppPDF417Settings::SetECCLevel),
        Forward("NumColumns", daInteger, nullptr, &T::GetPDF417Settings, &TppPDF417Settings::GetNumColumns,
                &TppPDF417Settings::SetNumColumns),
        Forward("NumRows", daInteger, nullptr, &T::GetPDF417Settings, &TppPDF417Settings::GetNumRows,
                &TppPDF417Settings::SetNumRows),
        Forward("RelativeBarHeight", daBoolean, nullptr, &T::GetPDF417Settings,
                &TppPDF417Settings::GetRelativeBarHeight, &TppPDF417Settings::SetRelativeBarHeight),
        Forward("Truncated", daBoolean, nullptr, &T::GetPDF417Settings, &TppPDF417Settings::GetTruncated,
                &TppPDF417Settings::SetTruncated),
        Forward("CarrierCountryCode", daInteger, nullptr, &T::GetMaxiCodeSettings,
                &TppMaxiCodeSettings::GetCarrierCountryCode, &TppMaxiCodeSettings::SetCarrierCountryCode),
        Forward("CarrierPostalCode", daString, nullptr, &T::GetMaxiCodeSettings,
                &TppMaxiCodeSettings::GetCarrierPostalCode, &TppMaxiCodeSettings::SetCarrierPostalCode),
        Forward("CarrierServiceClass", daInteger, nullptr, &T::GetMaxiCodeSettings,
                &TppMaxiCodeSettings::GetCarrierServiceClass, &TppMaxiCodeSettings::SetCarrierServiceClass),
        Forward("Mode", daEnum, "TStMaxiCodeMode", &T::GetMaxiCodeSettings, &TppMaxiCodeSettings::GetMode,
                &TppMaxiCodeSettings::SetMode),
        Forward("HorPixelsPerMM", daExtended, nullptr, &T::GetMaxiCodeSettings, &TppMaxiCodeSettings::GetHorPixelsPerMM,
                &TppMaxiCodeSettings::SetHorPixelsPerMM),
        Forward("VerPixelsPerMM", daExtended, nullptr, &T::GetMaxiCodeSettings, &TppMaxiCodeSettings::GetVerPixelsPerMM,
                &TppMaxiCodeSettings::SetVerPixelsPerMM),
    };
    return names;
}

} // namespace

VELMIRA_CLASS_INFO(TraTpp2DBarCodeRTTI, table) {}

void TraTpp2DBarCodeRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    for (const auto& name : BarCode2DNames())
        aPropList.AddProp(QLatin1String(name.Name));
}

// The common base of both barcode components, so one adapter answers for the plain and the
// data-aware one.
TClass TraTpp2DBarCodeRTTI::RefClass() const
{
    return TppCustom2DBarCode::ClassInfo();
}

// The table is searched first and the inherited adapter only when the name is not found there, so
// an entry here takes precedence over an inherited property of the same name. Reading and writing
// below follow the same order.
bool TraTpp2DBarCodeRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    return NamedRec(*this, {}, BarCode2DNames(), aPropName, aPropRec) ||
           inherited::GetPropRec(aClass, aPropName, aPropRec);
}

bool TraTpp2DBarCodeRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    return GetNamedValue(BarCode2DNames(), aObject, aPropName, aValue) ||
           inherited::GetPropValue(aObject, aPropName, aValue);
}

bool TraTpp2DBarCodeRTTI::SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const
{
    return SetNamedValue(BarCode2DNames(), aObject, aPropName, aValue) ||
           inherited::SetPropValue(aObject, aPropName, aValue);
}

void RegisterBarCode2DClasses()
{
    // A static local is initialised once, even with several threads calling, so repeated calls
    // register nothing twice. Should a registration throw, the variable stays uninitialised and
    // the next call runs the whole sequence again.
    static const bool registered = [] {
        ppRegisterBarCode2DDrawCommand();
        RegisterBarCode2DSettingsClasses();
        RegisterClasses({Tpp2DBarCode::ClassInfo(), TppDB2DBarCode::ClassInfo()});
        RegisterRTTIClass(RTTIClass<TraTpp2DBarCodeRTTI>());
        RegisterComponentClass(Tpp2DBarCode::ClassInfo(), QStringLiteral("Standard Components"), 10, 0, QString(), 0);
        RegisterComponentClass(TppDB2DBarCode::ClassInfo(), QStringLiteral("Data Components"), 10, 0, QString(), 0);
        return true;
    }();
    (void)registered;
}
