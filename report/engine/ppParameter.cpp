/*
 * Holds typed report parameters, the list that owns them, their search settings and the adapters
 * through which they are reached by name. A new value is converted to the parameter's data type,
 * copied as text into its search settings, then announced by DoOnValueChange to the live search
 * field, the change handler and the listeners of the parameter and its parent. Edits made in the
 * search field come back through AutoSearchFieldChange and end in the same announcement.
 * BeginUpdate/EndUpdate on the parameter and FUpdating in the settings stop these two directions
 * from calling each other endlessly, so a setter may return without effect while an update runs.
 * The data type has to be in place before the value, because the conversion uses the type in force
 * at that moment.
 */
#include "report/engine/ppParameter.h"

#include "platform/core/Classes.h"
#include "platform/core/ComponentStream.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatFormat.h"
#include "report/foundation/ppUtils.h"
#include "report/model/daDataView.h"
#include "report/model/ppClass.h"
#include "report/model/ppDB.h"

#include <string_view>
#include <utility>

namespace {

bool IsDateType(TppDataType aDataType)
{
    return aDataType == dtDate || aDataType == dtTime || aDataType == dtDateTime;
}

// Null and empty variants both count as no value. An empty string is a value and does not.
bool HoldsNothing(const Variant& aValue)
{
    return VarIsNull(aValue) || VarIsEmpty(aValue);
}

// Text outside this short list, such as "yes" or "2", is false and raises no error.
bool IsTrueText(const QString& aText)
{
    return aText == QLatin1String("1") || ppSameText(aText, QStringLiteral("T")) ||
           ppSameText(aText, QStringLiteral("True"));
}

// Called for the three date types alone; the last return serves dtDateTime.
Variant DateTypeDefault(TppDataType aDataType)
{
    if (aDataType == dtDate)
        return VarFromDateTime(Date());
    if (aDataType == dtTime)
        return VarFromDateTime(Time());
    return VarFromDateTime(Now());
}

} // namespace

// ---------------------------------------------------------------------------
// TppAutoSearchSettings

VELMIRA_CLASS_INFO(TppAutoSearchSettings, table)
{
    using S = TppAutoSearchSettings;
    // Streamed as the pipeline's name (DataPipelineName), resolved once the
    // report's pipelines are there.
    table.Property("DataPipeline", &S::GetDataPipeline, &S::SetDataPipeline).Stored(false);
    table.Property("Enabled", &S::GetEnabled, &S::SetEnabled).Default(false);
    table.Property("FieldAlias", &S::GetFieldAlias, &S::SetFieldAlias);
    table.Property("LogicalPrefix", &S::GetLogicalPrefix, &S::SetLogicalPrefix);
    table.Property("Mandatory", &S::GetMandatory, &S::SetMandatory);
    // Getter and setter switch to the value list's comma text while the parameter is being written
    // or read, so the stream holds that form and not the expression seen at run time.
    table.Property("SearchExpression", &S::GetSearchExpression, &S::SetSearchExpression);
    table.Property("SearchOperator", &S::GetSearchOperator, &S::SetSearchOperator).Default(soEqual);
    table.Property("ShowAllValues", &S::GetShowAllValues, &S::SetShowAllValues).Default(false);
}

TppAutoSearchSettings::TppAutoSearchSettings(TppParameter* aParameter)
    : FParameter(aParameter), FValueList(aParameter)
{
}

// Settings without a parameter count as neither reading nor writing.
bool TppAutoSearchSettings::ParameterHas(TComponentStateItem aState) const
{
    return FParameter && FParameter->GetComponentState().Contains(aState);
}

// With these operators the expression stands for several values, so the parameter takes its value
// from the value list and not from the whole text.
bool TppAutoSearchSettings::IsMultiValue() const
{
    return FSearchOperator == soBetween || FSearchOperator == soNotBetween || FSearchOperator == soInList ||
           FSearchOperator == soNotInList;
}

// The sender passed on is the parameter, not the settings object, and it is null for settings
// created without one.
void TppAutoSearchSettings::DoOnChange()
{
    if (OnChange)
        OnChange(FParameter);
}

// Has no effect while the parameter is updating. That is how SetValue can set the search
// expression from inside its own update and still announce the change once, at its end.
void TppAutoSearchSettings::ValueChanged()
{
    if (FParameter)
        FParameter->DoOnValueChange();
}

// Copies from other settings or from a live search field. Plain fields are written directly,
// without an event for each. The operator has to be copied before the expression, because
// SetSearchExpression asks IsMultiValue how to derive the parameter's value.
void TppAutoSearchSettings::Assign(TPersistent* aSource)
{
    if (auto* source = dynamic_cast<TppAutoSearchSettings*>(aSource)) {
        SetDataPipeline(source->GetDataPipeline());
        FEnabled = source->FEnabled;
        FFieldAlias = source->FFieldAlias;
        FLogicalPrefix = source->FLogicalPrefix;
        FSearchOperator = source->FSearchOperator;
        FMandatory = source->FMandatory;
        SetSearchExpression(source->GetSearchExpression());
        FShowAllValues = source->FShowAllValues;
        return;
    }
    auto* field = dynamic_cast<TppAutoSearchField*>(aSource);
    if (!field) {
        inherited::Assign(aSource);
        return;
    }
    // The field knows a data view, the settings a pipeline: the view's first pipeline is taken. A
    // view of another class, or one without pipelines, clears the reference. Enabled is left as it
    // was on this path.
    auto* view = dynamic_cast<TdaDataView*>(field->GetDataView());
    SetDataPipeline(view && view->GetDataPipelineCount() > 0 ? view->GetDataPipelineForIndex(0) : nullptr);
    FFieldAlias = field->GetFieldAlias();
    FLogicalPrefix = field->GetLogicalPrefix();
    FSearchOperator = field->GetSearchOperator();
    FMandatory = field->GetMandatory();
    SetSearchExpression(field->GetSearchExpression());
    FShowAllValues = field->GetShowAllValues();
}

// Pushes the settings into a search field. Most setters are called only on a difference, which
// spares the field needless changes. The operator goes before the expression, as in Assign.
void TppAutoSearchSettings::AssignTo(TPersistent* aDest)
{
    auto* field = dynamic_cast<TppAutoSearchField*>(aDest);
    if (!field) {
        inherited::AssignTo(aDest);
        return;
    }
    // Without a pipeline the field keeps the pipeline name and data view it has;
    // CreateAutoSearchField may then supply a view from the report.
    if (TppDataPipeline* pipeline = GetDataPipeline()) {
        if (field->GetDataPipelineName() != pipeline->GetName())
            field->SetDataPipelineName(pipeline->GetName());
        if (field->GetDataView() != pipeline->GetDataView())
            field->SetDataView(pipeline->GetDataView());
    }
    field->SetFieldAlias(FFieldAlias);
    field->SetLogicalPrefix(FLogicalPrefix);
    if (field->GetSearchOperator() != FSearchOperator)
        field->SetSearchOperator(FSearchOperator);
    if (field->GetMandatory() != FMandatory)
        field->SetMandatory(FMandatory);
    if (field->GetSearchExpression() != GetSearchExpression())
        field->SetSearchExpression(GetSearchExpression());
    if (field->GetShowAllValues() != FShowAllValues)
        field->SetShowAllValues(FShowAllValues);
}

void TppAutoSearchSettings::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    // The ancestor may be null or of another class; the reference is then defined without one.
    auto* ancestor = dynamic_cast<TppAutoSearchSettings*>(aFiler->GetAncestor());
    FDataPipeline.DefineProperty(aFiler, ancestor ? &ancestor->FDataPipeline : nullptr);
}

// A name that is not found in the list leaves the reference as it was, so this can be called again
// with another list.
void TppAutoSearchSettings::ResolvePipelineReferences(TppDataPipelineList* aPipelineList)
{
    if (TppDataPipeline* pipeline = FDataPipeline.Find(aPipelineList))
        SetDataPipeline(pipeline);
}

void TppAutoSearchSettings::SetDataPipeline(TppDataPipeline* aValue)
{
    if (FDataPipeline.Set(aValue))
        DoOnChange();
}

QString TppAutoSearchSettings::GetSearchExpression() const
{
    return ParameterHas(csWriting) ? FValueList.GetCommaText() : FValueList.GetSearchExpression();
}

// Parses the text into the value list and derives the parameter's single value from it. While the
// parameter is being read the text is taken as comma text and nothing else happens: no value is
// stored and no event is sent.
void TppAutoSearchSettings::SetSearchExpression(const QString& aValue)
{
    if (ParameterHas(csReading)) {
        FValueList.SetCommaText(aValue);
        return;
    }
    // Stops re-entry: an OnChange handler that sets the expression again is ignored until this
    // call is done.
    if (FUpdating)
        return;
    FUpdating = true;
    try {
        FValueList.SetSearchExpression(aValue);
        if (FParameter) {
            // A string parameter with a single-value operator keeps the text exactly as given. In
            // the other cases the first parsed value is stored: a list holding 3, 5 and 9 stores
            // 3. An empty list leaves the stored value alone.
            if (FParameter->GetDataType() != dtString || IsMultiValue()) {
                if (FValueList.GetCount() > 0)
                    FParameter->StoreSearchValue(FValueList.GetValues(0));
            } else
                FParameter->StoreSearchValue(aValue);
        }
        DoOnChange();
    } catch (...) {
        // The value list may already hold the new values when something throws, so the listeners
        // are told before the exception goes on.
        FUpdating = false;
        ValueChanged();
        throw;
    }
    // Cleared before the announcement, so that a value-change handler reached from it finds the
    // settings open to changes again.
    FUpdating = false;
    ValueChanged();
}

// The operator decides whether the parameter's GetValue reads the value list or the stored value,
// so a new operator can change the visible value without SetValue being called. The same operator
// set again is announced again.
void TppAutoSearchSettings::SetSearchOperator(TppSearchOperatorType aValue)
{
    FSearchOperator = aValue;
    ValueChanged();
    DoOnChange();
}

// Ignored while a search expression is being set, even when the flag differs.
void TppAutoSearchSettings::SetShowAllValues(bool aValue)
{
    if (FUpdating || FShowAllValues == aValue)
        return;
    FShowAllValues = aValue;
    ValueChanged();
    DoOnChange();
}

// ---------------------------------------------------------------------------
// TppParameter

VELMIRA_CLASS_INFO(TppParameter, table)
{
    using P = TppParameter;
    table.Property("AutoSearchSettings", &P::GetAutoSearchSettings, &P::SetAutoSearchSettings);
    // While reading, SetDataType just stores the type, and SetValue converts to whatever type is
    // then in force; the type therefore has to reach the parameter before the value.
    table.Property("DataType", &P::GetDataType, &P::SetDataType).Default(dtString);
    table.Property("LookupList", &P::GetLookupList, &P::SetLookupList);
    table.Property("LookupSettings", &P::GetLookupSettings, &P::SetLookupSettings);
    table.Property("Value", &P::GetValue, &P::SetValue);
    table.Property("UserName", &P::GetUserName, &P::SetUserName);
    table.Property("Bindable", &P::GetBindable, &P::SetBindable).Default(true);
    // Older definitions kept the choices as "PickList.Strings"; read only.
    table.Property("PickList", &P::GetPickList, &P::SetPickList).Stored(false);
}

TppParameter::TppParameter(TComponent* aOwner)
    : TppRelative(aOwner), FAutoSearchSettings(std::make_unique<TppAutoSearchSettings>(this)),
      FLookupList(std::make_unique<TppLookupList>())
{
    // The set is fetched, extended and put back, so events already chosen by the base class stay
    // in it.
    TppEvents events = GetEventNotifies();
    events.Include(static_cast<uint8_t>(ppevParameterValueChange));
    SetEventNotifies(events);
}

// The search field goes last, after the settings it reports to. This works because
// FreeAutoSearchField clears the pointer first, and AutoSearchFieldChange checks that pointer
// before it touches the settings.
TppParameter::~TppParameter()
{
    FLookupList.reset();
    FAutoSearchSettings.reset();
    FreeAutoSearchField();
}

// The pointer is cleared and the notification removed before the delete, so a change event or
// removal notice sent during destruction finds no field and cannot lead to a second delete.
void TppParameter::FreeAutoSearchField()
{
    TppAutoSearchField* field = std::exchange(FAutoSearchField, nullptr);
    if (!field)
        return;
    RemoveNotify(field);
    delete field;
}

// The field has the report as its parent, so it can be destroyed from there; forgetting it here
// prevents a dangling pointer and a double delete.
void TppParameter::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation == ppopRemove && aCommunicator == FAutoSearchField)
        FAutoSearchField = nullptr;
}

void TppParameter::SetUserName(const QString& aValue)
{
    inherited::SetUserName(aValue);
    SendDesignMessage(1124, 5050, this);
}

// With a multi-value operator the first search value stands for the parameter: a between search
// over 10 and 20 gives 10. The stored value is used when the value list is empty. IsNull and the
// GetAs methods look at the stored value instead.
Variant TppParameter::GetValue() const
{
    if (FAutoSearchSettings->IsMultiValue() && GetValueCount() > 0)
        return GetValues(0);
    return FValue;
}

// Fills a search field with the lookup list, the type and the settings, the type coming before the
// search expression that depends on it. The update block makes AutoSearchFieldChange ignore the
// field's events, which would otherwise copy a half-filled field back into the settings.
void TppParameter::AssignTo(TPersistent* aDest)
{
    auto* field = dynamic_cast<TppAutoSearchField*>(aDest);
    if (!field) {
        inherited::AssignTo(aDest);
        return;
    }
    BeginUpdate();
    try {
        field->GetLookupList().Assign(*FLookupList);
        if (field->GetDataType() != FDataType)
            field->SetDataType(FDataType);
        FAutoSearchSettings->AssignTo(field);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// The previous field is dropped in both cases, so a parameter whose search has been disabled keeps
// none. A searching parameter passes its lookup list to the field; otherwise the list is built
// here.
void TppParameter::InitializeForReport(TppRelative* aReport)
{
    FreeAutoSearchField();
    if (FAutoSearchSettings->GetEnabled())
        CreateAutoSearchField(aReport);
    else
        FLookupList->BuildList();
}

// Makes the live field under the report. The report is its parent while this parameter keeps a
// pointer to it, and AddNotify lets Notify clear that pointer when the field goes.
void TppParameter::CreateAutoSearchField(TppRelative* aReport)
{
    if (!FAutoSearchSettings->GetEnabled() || IsUpdating())
        return;
    BeginUpdate();
    try {
        FreeAutoSearchField();
        FAutoSearchField = new TppAutoSearchField();
        FAutoSearchField->SetParent(aReport);
        AddNotify(FAutoSearchField);
        // Connected before the field is filled; the surrounding update keeps the events raised by
        // the filling from coming back.
        FAutoSearchField->OnChange = [this](TObject* aSender) { AutoSearchFieldChange(aSender); };
        AssignTo(FAutoSearchField);
        // If the settings named no pipeline, the view behind the report's own pipeline is used.
        // The cast gives null when the pipeline's parent is no TdaDataView, and the field then
        // stays without a view.
        auto* report = dynamic_cast<TppCustomReport*>(aReport);
        if (!FAutoSearchField->GetDataView() && report && report->GetDataPipeline())
            FAutoSearchField->SetDataView(
                dynamic_cast<TdaDataView*>(report->GetDataPipeline()->GetParent()));
        // An empty alias falls back to the parameter's user name.
        if (FAutoSearchField->GetFieldAlias().isEmpty())
            FAutoSearchField->SetFieldAlias(GetUserName());
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Takes a user's edit of the field back into the settings. The update block silences the
// announcements that copying would cause, and one DoOnValueChange follows at the end. That call
// writes the settings to the field again, but under its own update, so the field's event returns
// at the first check and the circle ends.
void TppParameter::AutoSearchFieldChange(TObject*)
{
    if (IsUpdating() || !FAutoSearchField)
        return;
    BeginUpdate();
    try {
        FAutoSearchSettings->Assign(FAutoSearchField);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    DoOnValueChange();
}

void TppParameter::ResolvePipelineReferences(TppDataPipelineList* aPipelineList)
{
    FAutoSearchSettings->ResolvePipelineReferences(aPipelineList);
    FLookupList->GetLookupSettings()->ResolvePipelineReferences(aPipelineList);
}

// Fields are written directly, since SetDataType and SetValue would convert the value and alter
// the search expression. The type comes before the settings because their expression is
// interpreted by it. The value comes after them because copying the expression stores a value in
// this parameter, which the source's own value must replace.
void TppParameter::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppParameter*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    SetName(source->GetName());
    SetUserName(source->GetUserName());
    FDataType = source->FDataType;
    FNull = source->FNull;
    FAutoSearchSettings->Assign(source->FAutoSearchSettings.get());
    FValue = source->FValue;
    FLookupList->Assign(*source->FLookupList);
}

// Compares name, data type and value; user name, search settings and lookup list do not count. Two
// null parameters are equal whatever their variants hold, while null against a value is unequal.
bool TppParameter::EqualTo(TppParameter* aParameter) const
{
    if (!aParameter || GetName() != aParameter->GetName() || FDataType != aParameter->FDataType)
        return false;
    if (IsNull() && aParameter->IsNull())
        return true;
    return !IsNull() && !aParameter->IsNull() && FValue == aParameter->GetValue();
}

bool TppParameter::IsNull() const
{
    return FNull || HoldsNothing(FValue);
}

// varEmpty means the type cannot hold a parameter value, and SetValue raises on it. Date, time and
// date-time share one variant type, so their difference shows only in the conversion to and from
// text.
TVarType TppParameter::DataTypeToVarType(TppDataType aDataType) const
{
    switch (aDataType) {
    case dtBoolean:
        return varBoolean;
    case dtDate:
    case dtTime:
    case dtDateTime:
        return varDate;
    case dtInteger:
        return varInteger;
    case dtSingle:
        return varSingle;
    case dtDouble:
        return varDouble;
    case dtCurrency:
        return varCurrency;
    case dtString:
        return varString;
    case dtLargeInt:
        return varInt64;
    default:
        return varEmpty;
    }
}

// Converts the value to the parameter's type, stores it and brings the search expression in line.
// Text "42" given to an integer parameter is stored as the number 42 and searched as "42". A null
// or empty value leaves the expression untouched. During an update the call returns silently, so a
// handler running inside DoOnValueChange cannot set the value again.
void TppParameter::SetValue(const Variant& aValue)
{
    if (IsUpdating())
        return;
    BeginUpdate();
    try {
        FNull = HoldsNothing(aValue);
        // A null value is stored as null, so a written definition keeps it.
        if (FNull)
            FValue = Null();
        else {
            const TVarType varType = DataTypeToVarType(FDataType);
            if (varType == varEmpty)
                throw EParameterError(QStringLiteral("TppParameter.SetValue: %1 data type has no value")
                                          .arg(TppParameterDataTypeInfo::GetEnumName(FDataType)));
            FValue = VarAsType(aValue, varType);
            // While a definition is read, the search settings bring their own expression; writing
            // the single value over it would lose the other values of a list or range.
            if (!IsReading())
                FAutoSearchSettings->SetSearchExpression(GetAsString());
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    DoOnValueChange();
}

// Announces a change in a fixed order: search field, handler, this parameter's listeners, then the
// parent's. The update block turns away the events the field raises when it is written to.
void TppParameter::DoOnValueChange()
{
    if (IsUpdating())
        return;
    BeginUpdate();
    try {
        if (FAutoSearchField) {
            FAutoSearchField->SetSearchExpression(FAutoSearchSettings->GetSearchExpression());
            FAutoSearchField->SetShowAllValues(FAutoSearchSettings->GetShowAllValues());
            FAutoSearchField->SetMandatory(FAutoSearchSettings->GetMandatory());
        }
        if (OnValueChange)
            OnValueChange(this);
        SendEventNotify(this, ppevParameterValueChange, nullptr);
        // The parent is looked up after the handler has run. A list's null parameter gets its
        // parent in that handler, so the list's listeners hear of its first value too.
        if (auto* list = dynamic_cast<TppCommunicator*>(GetParent()))
            list->SendEventNotify(this, ppevParameterValueChange, nullptr);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Changes the type and carries the value over where it can be converted. While reading the type is
// stored unchecked and the value is left alone.
void TppParameter::SetDataType(TppDataType aValue)
{
    if (IsReading()) {
        FDataType = aValue;
        return;
    }
    if (!TppParameterDataTypeInfo::IsValidType(aValue))
        throw EParameterError(QStringLiteral("TppParameter.SetDataType: %1 data type is not supported")
                                  .arg(TppParameterDataTypeInfo::GetEnumName(aValue)));
    if (aValue == FDataType)
        return;
    const TVarType varType = DataTypeToVarType(aValue);
    Variant value;
    try {
        // Between date types the moment is kept, but from another type a date type starts at the
        // current date or time. An empty string becomes 0 in the target type, and 0 becomes an
        // empty string rather than "0". Other values are converted, so 7 becomes "7".
        if (IsDateType(aValue))
            value = IsDateType(FDataType) ? VarAsType(FValue, varDate) : DateTypeDefault(aValue);
        else if (FDataType == dtString && FValue == Variant(QString()))
            value = VarAsType(Variant(int32_t(0)), varType);
        else if (aValue == dtString && !HoldsNothing(FValue) && FValue == Variant(int32_t(0)))
            value = Variant(QString());
        else
            value = VarAsType(FValue, varType);
    } catch (const Exception&) {
        // A value that cannot be converted is replaced by zero and the type change still goes
        // through: "abc" turned into an integer gives 0.
        value = VarAsType(Variant(int32_t(0)), varType);
    }
    // The new type must be stored first, because SetValue converts to FDataType.
    FDataType = aValue;
    SetValue(value);
}

// Text form of the stored value, also used by SetValue as the search expression; null gives an
// empty string. The digits match the precision of the type: a single holding 0.1 shows "0.1" with
// 7 digits, where more digits would show its rounding error.
QString TppParameter::GetAsString() const
{
    if (IsNull())
        return {};
    switch (FDataType) {
    case dtBoolean:
        return FValue.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case dtDate:
        return DateToStr(FValue.AsDateTime());
    case dtTime:
        return TimeToStr(FValue.AsDateTime());
    case dtDateTime:
        return DateTimeToStr(FValue.AsDateTime());
    case dtInteger:
    case dtLargeInt:
        return QString::number(FValue.AsInt64());
    case dtSingle:
        return FloatToStrF(FValue.AsExtended(), ffGeneral, 7, 0);
    case dtDouble:
        return FloatToStrF(FValue.AsExtended(), ffGeneral, 15, 0);
    case dtCurrency:
        return CurrToStr(FValue.AsCurrency());
    case dtString:
        return FValue.AsString();
    default:
        return {};
    }
}

// Numbers count as true above zero, so -1 is false. Types without a case here, such as dtDouble
// and dtCurrency, give false whatever they hold.
bool TppParameter::GetAsBoolean() const
{
    if (IsNull())
        return false;
    switch (FDataType) {
    case dtBoolean:
        return FValue.AsBoolean();
    case dtInteger:
    case dtLargeInt:
        return FValue.AsInt64() > 0;
    case dtString:
        return IsTrueText(FValue.AsString());
    default:
        return false;
    }
}

// Null, a type that is not valid for parameters and text that is no integer all give 0 instead of
// an error.
int32_t TppParameter::GetAsInteger() const
{
    if (IsNull() || !TppParameterDataTypeInfo::IsValidType(FDataType))
        return 0;
    if (FDataType == dtBoolean)
        return FValue.AsBoolean() ? 1 : 0;
    if (FDataType == dtString)
        return StrToIntDef(FValue.AsString(), 0);
    return FValue.AsInteger();
}

// Parses the text by data type and hands the result to SetValue. For an integer, unreadable text
// such as "12x" stores 0. A type without a case gets an empty variant, which SetValue stores as
// null before it looks up the variant type.
void TppParameter::SetAsString(const QString& aText)
{
    switch (FDataType) {
    case dtBoolean:
        SetValue(IsTrueText(aText));
        break;
    case dtDate:
        SetValue(VarFromDateTime(ppStrToDate(aText)));
        break;
    case dtTime:
        SetValue(VarFromDateTime(StrToTime(aText)));
        break;
    case dtDateTime:
        SetValue(VarFromDateTime(ppStrToDateTime(aText)));
        break;
    case dtInteger:
        SetValue(StrToIntDef(aText, 0));
        break;
    case dtSingle:
    case dtDouble:
        SetValue(static_cast<double>(StrToFloat(aText)));
        break;
    case dtCurrency:
        SetValue(StrToCurr(aText));
        break;
    case dtString:
        SetValue(aText);
        break;
    case dtLargeInt:
        SetValue(StrToInt64(aText));
        break;
    default:
        SetValue(Variant());
        break;
    }
}

// The letters written to a string parameter are read back by GetAsBoolean: "T" is true and "F"
// falls outside the accepted texts. Other types have no boolean form here and become null.
void TppParameter::SetAsBoolean(bool aValue)
{
    switch (FDataType) {
    case dtBoolean:
        SetValue(aValue);
        break;
    case dtInteger:
    case dtLargeInt:
        SetValue(int32_t(aValue ? 1 : 0));
        break;
    case dtString:
        SetValue(aValue ? QStringLiteral("T") : QStringLiteral("F"));
        break;
    default:
        SetValue(Variant());
        break;
    }
}

// A boolean becomes true above zero, the same rule GetAsBoolean applies to integers. Other valid
// types take the number as it is and leave the conversion to SetValue; the rest become null.
void TppParameter::SetAsInteger(int32_t aValue)
{
    if (FDataType == dtBoolean)
        SetValue(aValue > 0);
    else if (FDataType == dtString)
        SetValue(QString::number(aValue));
    else if (TppParameterDataTypeInfo::IsValidType(FDataType))
        SetValue(aValue);
    else
        SetValue(Variant());
}

// ---------------------------------------------------------------------------
// TppParameterList

VELMIRA_CLASS_INFO(TppParameterList, table) {}

TppParameterList::TppParameterList(TComponent* aOwner) : TppRelative(aOwner)
{
    CreateNullParameter();
}

// The null parameter is no child of the list, so it is freed separately from the children.
TppParameterList::~TppParameterList()
{
    FNullParameter.reset();
    FreeChildren();
}

// Keeps one parameter outside the list for GetItemForName to return when insert mode meets an
// unknown name. Setting its value raises OnValueChange, which is the signal to take it into the
// list.
void TppParameterList::CreateNullParameter()
{
    FNullParameter = std::make_unique<TppParameter>();
    FNullParameter->OnValueChange = [this](TObject* aSender) { NullParameterValueChange(aSender); };
}

// Turns the null parameter into a real one and prepares the next. Ownership passes from the smart
// pointer to the list through SetParent. The handler is removed so that later value changes do not
// add the parameter a second time.
void TppParameterList::NullParameterValueChange(TObject*)
{
    TppParameter* adopted = FNullParameter.release();
    adopted->OnValueChange = nullptr;
    adopted->SetUserName(adopted->GetName());
    adopted->SetParent(this);
    CreateNullParameter();
}

// Replaces the content by copies; a null source just empties the list.
void TppParameterList::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppParameterList*>(aSource);
    if (!source && aSource) {
        inherited::Assign(aSource);
        return;
    }
    Clear();
    if (!source)
        return;
    for (int32_t i = 0; i < source->GetCount(); ++i) {
        // The copy is filled before it gets its parent, so changes announced during the copying do
        // not reach this list's listeners.
        auto* parameter = new TppParameter(GetOwner());
        parameter->Assign(source->GetParameterForIndex(i));
        parameter->SetParent(this);
    }
}

// Takes over values alone, for parameters found here by name with the same data type. Nothing is
// converted or added, and parameters without a match keep their value. aSource must not be null.
void TppParameterList::AssignValues(TppParameterList* aSource)
{
    for (int32_t i = 0; i < aSource->GetCount(); ++i) {
        TppParameter* source = aSource->GetParameterForIndex(i);
        TppParameter* own = FindParameter(source->GetName());
        if (own && own->GetDataType() == source->GetDataType())
            own->SetValue(source->GetValue());
    }
}

// The order of the parameters does not matter. Names are compared directly because FindParameter
// would also accept a user name. Without a counterpart the search leaves null, which the
// parameter's EqualTo treats as different.
bool TppParameterList::EqualTo(TppParameterList* aSource) const
{
    if (!aSource || aSource->GetCount() != GetCount())
        return false;
    for (int32_t i = 0; i < GetCount(); ++i) {
        TppParameter* own = GetParameterForIndex(i);
        TppParameter* other = nullptr;
        for (int32_t j = 0; j < aSource->GetCount() && !other; ++j)
            if (aSource->GetParameterForIndex(j)->GetName() == own->GetName())
                other = aSource->GetParameterForIndex(j);
        if (!own->EqualTo(other))
            return false;
    }
    return true;
}

// A name is refused when it matches the name or the user name of an existing parameter: if P1
// carries the user name "Region", adding "Region" raises. The smart pointer lets go only after
// SetParent has put the parameter under the list.
TppParameter* TppParameterList::Add(const QString& aName)
{
    if (FindParameter(aName))
        throw EParameterError(
            QStringLiteral("TppParameterList.Add: a Parameter named, %1, already exists.").arg(aName));
    auto parameter = std::make_unique<TppParameter>();
    parameter->SetName(aName);
    parameter->SetUserName(aName);
    parameter->SetParent(this);
    return parameter.release();
}

// The type is set before the value, so the value is converted to it. The parameter is already in
// the list by then, so its listeners hear of both steps.
TppParameter* TppParameterList::Add(const QString& aName, TppDataType aDataType, const Variant& aValue)
{
    TppParameter* parameter = Add(aName);
    parameter->SetDataType(aDataType);
    parameter->SetValue(aValue);
    return parameter;
}

// Carries over name, type and value, not search settings or lookup lists. A null list adds
// nothing. A name already present raises, and the parameters added before it stay.
void TppParameterList::Add(TppParameterList* aParameters)
{
    for (int32_t i = 0; aParameters && i < aParameters->GetCount(); ++i) {
        TppParameter* source = aParameters->GetParameterForIndex(i);
        Add(source->GetName(), source->GetDataType(), source->GetValue());
    }
}

TppParameter* TppParameterList::Add()
{
    auto* parameter = static_cast<TppParameter*>(CreateNamedComponent(this, TppParameter::ClassInfo()));
    parameter->SetParent(this);
    return parameter;
}

void TppParameterList::Clear()
{
    FreeChildren();
}

// An unknown name does nothing, because deleting null has no effect.
void TppParameterList::Remove(const QString& aName)
{
    delete FindParameter(aName);
}

void TppParameterList::Remove(std::initializer_list<QString> aNames)
{
    for (const QString& name : aNames)
        Remove(name);
}

bool TppParameterList::ContainsAutoSearch() const
{
    for (int32_t i = 0; i < GetCount(); ++i)
        if (GetParameterForIndex(i)->GetAutoSearchSettings()->GetEnabled())
            return true;
    return false;
}

void TppParameterList::InitializeForReport(TppRelative* aReport)
{
    for (int32_t i = 0; i < GetCount(); ++i)
        GetParameterForIndex(i)->InitializeForReport(aReport);
}

void TppParameterList::ResolvePipelineReferences(TppDataPipelineList* aPipelineList)
{
    for (int32_t i = 0; i < GetCount(); ++i)
        GetParameterForIndex(i)->ResolvePipelineReferences(aPipelineList);
}

// The cast is unchecked: the list relies on having TppParameter children and no others.
TppParameter* TppParameterList::GetParameterForIndex(int32_t aIndex) const
{
    return static_cast<TppParameter*>(GetChildForIndex(aIndex));
}

// Matches either name, and the first parameter in list order wins, even if a later one would match
// by its other name.
TppParameter* TppParameterList::FindParameter(const QString& aName) const
{
    for (int32_t i = 0; i < GetCount(); ++i) {
        TppParameter* parameter = GetParameterForIndex(i);
        if (ppSameText(parameter->GetUserName(), aName) || ppSameText(parameter->GetName(), aName))
            return parameter;
    }
    return nullptr;
}

// In insert mode an unknown name returns the null parameter under that name. It joins the list
// when its value is set; until then the list's count is unchanged, and the next unknown name
// renames the same object. Callers must not delete it.
TppParameter* TppParameterList::GetItemForName(const QString& aName)
{
    if (TppParameter* parameter = FindParameter(aName))
        return parameter;
    if (!FInsertMode)
        throw EParameterError(
            QStringLiteral("TppParameterList.GetItemForName: No parameter named, %1, exists").arg(aName));
    FNullParameter->SetName(aName);
    return FNullParameter.get();
}

Variant TppParameterList::GetValueForName(const QString& aName)
{
    return GetItemForName(aName)->GetValue();
}

// Appends user names to whatever aNames already holds; it does not clear the list.
void TppParameterList::GetNames(QStringList& aNames) const
{
    for (int32_t i = 0; i < GetCount(); ++i)
        aNames.append(GetParameterForIndex(i)->GetUserName());
}

void TppParameterList::GetVisibleNames(QStringList& aNames) const
{
    for (int32_t i = 0; i < GetCount(); ++i)
        if (GetParameterForIndex(i)->GetBindable())
            aNames.append(GetParameterForIndex(i)->GetUserName());
}

// ---------------------------------------------------------------------------
// TppParameterDataTypeInfo

bool TppParameterDataTypeInfo::IsValidType(TppDataType aDataType)
{
    // Bit n of the mask tells whether the type with ordinal n may be used. Ordinal 8 shifts the
    // mask to 0x0D, whose lowest bit is 1, so it is valid; ordinal 7 gives 0x1A, lowest bit 0, so
    // it is not. The bound comes first because shifting a 32-bit value by 32 or more is undefined.
    // Reordering the enum would require a new mask.
    const auto ordinal = static_cast<uint32_t>(aDataType);
    return ordinal <= 31 && ((0x0D7Fu >> ordinal) & 1u) != 0;
}

QString TppParameterDataTypeInfo::GetEnumName(TppDataType aDataType)
{
    return ::GetEnumName(aDataType);
}

void TppParameterDataTypeInfo::GetEnumNames(QStringList& aList)
{
    for (uint32_t ordinal = 0; ordinal <= static_cast<uint32_t>(dtGUID); ++ordinal)
        if (IsValidType(static_cast<TppDataType>(ordinal)))
            aList.append(GetEnumName(static_cast<TppDataType>(ordinal)));
}

// ---------------------------------------------------------------------------
// Adapters

namespace {

// Properties reached by plain name, with a getter and, where writing is allowed, a setter;
// ValueCount has none. The indexed Values is missing because it needs a parameter and is handled
// by the adapter's own methods. The static table lives as long as the program, so the reference
// handed to the adapter stays valid.
const std::vector<TAdapterName<TppParameter>>& ParameterNames()
{
    using P = TppParameter;
    static const std::vector<TAdapterName<P>> names = {
        {"AsBoolean", daBoolean, nullptr, nullptr, [](P& p) { return TraValue(p.GetAsBoolean()); },
         [](P& p, const TraValue& v) { p.SetAsBoolean(AsBool(v)); }},
        {"AsInteger", daInteger, nullptr, nullptr, [](P& p) { return TraValue(p.GetAsInteger()); },
         [](P& p, const TraValue& v) { p.SetAsInteger(static_cast<int32_t>(v.AsOrdinal())); }},
        {"AsString", daString, nullptr, nullptr, [](P& p) { return TraValue(p.GetAsString()); },
         [](P& p, const TraValue& v) { p.SetAsString(v.AsVariant().AsString()); }},
        {"Value", daVariant, nullptr, nullptr, [](P& p) { return TraValue(p.GetValue()); },
         [](P& p, const TraValue& v) { p.SetValue(v.AsVariant()); }},
        {"ValueCount", daInteger, nullptr, nullptr, [](P& p) { return TraValue(p.GetValueCount()); }, {}},
    };
    return names;
}

const std::vector<TAdapterName<TppParameterList>>& ParameterListNames()
{
    using L = TppParameterList;
    static const std::vector<TAdapterName<L>> names = {
        {"Count", daInteger, nullptr, nullptr, [](L& l) { return TraValue(l.GetCount()); }, {}},
        {"InsertMode", daBoolean, nullptr, nullptr, [](L& l) { return TraValue(l.GetInsertMode()); },
         [](L& l, const TraValue& v) { l.SetInsertMode(AsBool(v)); }},
    };
    return names;
}

// The first entry is the default access used for an empty name, so the order matters.
const char* const ListAccessNames[] = {"Values", "Items", "ItemsByIndex"};
// The two ways to add by script have separate names here: AddName takes a name, Add also a type
// and a value.
const char* const ListMethodNames[] = {"Assign", "EqualTo", "AddName", "Add", "Clear", "InList", "Remove"};

// Returns the table's own spelling, not the caller's. The code that picks a branch can therefore
// compare exactly, and since the result points to a literal it never needs freeing.
const char* FindListName(const char* const* aNames, size_t aCount, const QString& aName)
{
    for (size_t i = 0; i < aCount; ++i)
        if (ppSameText(aName, QLatin1String(aNames[i])))
            return aNames[i];
    return nullptr;
}

// The default (empty) access is Values.
const char* FindListAccess(const QString& aName)
{
    return aName.isEmpty() ? ListAccessNames[0]
                           : FindListName(ListAccessNames, std::size(ListAccessNames), aName);
}

const char* FindListMethod(const QString& aName)
{
    return FindListName(ListMethodNames, std::size(ListMethodNames), aName);
}

TraValue ParamValue(const TraParamList& aParams, int32_t aIndex)
{
    TraValue value;
    aParams.GetParamValue(aIndex, &value);
    return value;
}

template <class C> void AddNames(const std::vector<TAdapterName<C>>& aNames, TraPropList& aPropList)
{
    for (const auto& entry : aNames)
        aPropList.AddProp(QLatin1String(entry.Name));
}

} // namespace

VELMIRA_CLASS_INFO(TraTppParameterRTTI, table) {}

TraTppParameterRTTI::TraTppParameterRTTI() : TraNamedRTTI(ParameterNames()) {}

void TraTppParameterRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    AddNames(ParameterNames(), aPropList);
    aPropList.AddProp(QStringLiteral("Values"));
}

TClass TraTppParameterRTTI::RefClass() const
{
    return TppParameter::ClassInfo();
}

bool TraTppParameterRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (!ppSameText(aPropName, QStringLiteral("Values")))
        return TraNamedRTTI::GetPropRec(aClass, aPropName, aPropRec);
    aPropRec = AccessSpecifierToRec(QStringLiteral("Values"));
    return true;
}

std::unique_ptr<TraParamList> TraTppParameterRTTI::GetParams(const QString& aMethodName) const
{
    return ppSameText(aMethodName, QStringLiteral("Values")) ? ppIndexedValueParams()
                                                             : inherited::GetParams(aMethodName);
}

// Indexed values are tried first; other names, and objects that are no parameter, go to the base
// class.
bool TraTppParameterRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                     TraParamList* aParams) const
{
    auto* parameter = dynamic_cast<TppParameter*>(aObject);
    if (parameter &&
        ppCallIndexedValues(aMethodName, aParams, [parameter](int32_t i) { return parameter->GetValues(i); }))
        return true;
    return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
}

VELMIRA_CLASS_INFO(TraTppParameterListRTTI, table) {}

TraTppParameterListRTTI::TraTppParameterListRTTI() : TraNamedRTTI(ParameterListNames()) {}

// Adds just the plain properties; the access and method names are resolved by GetPropRec when
// asked for.
void TraTppParameterListRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    AddNames(ParameterListNames(), aPropList);
}

TClass TraTppParameterListRTTI::RefClass() const
{
    return TppParameterList::ClassInfo();
}

// An empty property name resolves to Values through FindListAccess. The flag passed to MethodToRec
// is false for Clear, the one method for which GetParams adds no parameter.
bool TraTppParameterListRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (const char* access = FindListAccess(aPropName))
        aPropRec = AccessSpecifierToRec(QLatin1String(access));
    else if (const char* method = FindListMethod(aPropName))
        aPropRec = MethodToRec(QLatin1String(method), std::string_view(method) != "Clear");
    else
        return TraNamedRTTI::GetPropRec(aClass, aPropName, aPropRec);
    return true;
}

// Builds the parameter list whose positions CallMethod relies on: arguments first, result last.
// Add has Name, DataType and Value at 0 to 2 and its result at 3, while the other members with a
// result have it at 1. A change of order here must be made there as well.
std::unique_ptr<TraParamList> TraTppParameterListRTTI::GetParams(const QString& aMethodName) const
{
    const char* access = FindListAccess(aMethodName);
    const char* method = FindListMethod(aMethodName);
    if (!access && !method)
        return inherited::GetParams(aMethodName);
    const std::string_view name = access ? access : method;
    auto params = std::make_unique<TraParamList>();
    const auto addList = [&] {
        params->AddParam(QStringLiteral("Source"), daClass, false, false, QString(),
                         TppParameterList::ClassInfo());
    };
    const auto addParameterResult = [&] {
        params->AddParam(QStringLiteral("Result"), daClass, false, false, QString(),
                         TppParameter::ClassInfo());
    };
    if (name == "ItemsByIndex")
        params->AddParam(QStringLiteral("Index"), daInteger);
    else if (name == "Assign" || name == "EqualTo")
        addList();
    else if (name != "Clear")
        params->AddParam(QStringLiteral("Name"), daString);
    if (name == "Add") {
        params->AddParam(QStringLiteral("DataType"), daEnum, false, false, QStringLiteral("TppDataType"));
        params->AddParam(QStringLiteral("Value"), daVariant);
    }
    // For Values this slot works both ways: it receives the value on a read and supplies it on a
    // write.
    if (name == "Values")
        params->AddParam(QStringLiteral("Result"), daVariant);
    else if (name == "Items" || name == "ItemsByIndex" || name == "AddName" || name == "Add")
        addParameterResult();
    else if (name == "EqualTo" || name == "InList")
        params->AddParam(QStringLiteral("Result"), daBoolean);
    return params;
}

bool TraTppParameterListRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                         TraParamList* aParams) const
{
    auto* list = dynamic_cast<TppParameterList*>(aObject);
    const char* access = FindListAccess(aMethodName);
    const char* method = FindListMethod(aMethodName);
    if (!list || (!access && !method))
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    const std::string_view name = access ? access : method;
    // Handled before the check for parameters because it takes none, so aParams may be null.
    if (name == "Clear") {
        list->Clear();
        return true;
    }
    if (!aParams)
        throw EArgumentException(QStringLiteral("TraTppParameterListRTTI.CallMethod: %1 needs its parameters")
                                     .arg(QLatin1String(name.data())));
    TraParamList& params = *aParams;
    const TraValue first = ParamValue(params, 0);
    // Gives null for a null object or one of another class. Assign then empties the list, and
    // EqualTo answers false.
    const auto sourceList = [&] { return dynamic_cast<TppParameterList*>(first.AsObject()); };
    // Both directions go through GetItemForName, so an unknown name raises unless insert mode is
    // on. Writing to an unknown name in insert mode adds the parameter.
    if (name == "Values" && aGet)
        params.SetParamValue(1, list->GetValueForName(first.AsVariant().AsString()));
    else if (name == "Values")
        list->GetItemForName(first.AsVariant().AsString())->SetValue(ParamValue(params, 1).AsVariant());
    else if (name == "Items")
        params.SetParamValue(1, list->GetItemForName(first.AsVariant().AsString()));
    else if (name == "ItemsByIndex")
        params.SetParamValue(1, list->GetParameterForIndex(static_cast<int32_t>(first.AsOrdinal())));
    else if (name == "Assign")
        list->Assign(sourceList());
    else if (name == "EqualTo")
        params.SetParamValue(1, list->EqualTo(sourceList()));
    else if (name == "AddName")
        params.SetParamValue(1, list->Add(first.AsVariant().AsString()));
    else if (name == "Add")
        params.SetParamValue(3, list->Add(first.AsVariant().AsString(),
                                          static_cast<TppDataType>(ParamValue(params, 1).AsOrdinal()),
                                          ParamValue(params, 2).AsVariant()));
    else if (name == "InList")
        params.SetParamValue(1, list->InList(first.AsVariant().AsString()));
    else
        list->Remove(first.AsVariant().AsString());
    // The closing else above stands for Remove, the one name left over. A name added to the tables
    // without a branch of its own would end up there and delete a parameter.
    return true;
}

void RegisterParameterClasses()
{
    RegisterClasses(
        {TppParameter::ClassInfo(), TppParameterList::ClassInfo(), TppAutoSearchSettings::ClassInfo()});
    RegisterRTTIClass(RTTIClass<TraTppParameterRTTI>());
    RegisterRTTIClass(RTTIClass<TraTppParameterListRTTI>());
}
