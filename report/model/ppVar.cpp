/*
 * Implements report components whose text is worked out while the report prints: event-driven
 * variables, ready-made values such as dates and page numbers, and an older calculation component
 * that can be swapped for one of the other two. Engine, report, group and pipeline events reach a
 * variable through EventNotify, which clears, computes, rolls back or caches its value; the draw
 * command then carries value and text to the page. Three saved records (prior, current, cacheable)
 * let a record that did not fit on a page move to the next one. Init must run before printing,
 * since it connects a variable to its event sources. The adapters at the end expose the same
 * setters by name.
 */
#include "report/model/ppVar.h"

#include "platform/core/ComponentStream.h"
#include "platform/rtl/Conversions.h"
#include "report/foundation/ppDisplayFormat.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppDB.h"

#include <cstddef>
#include <cstring>
#include <limits>

// Packing and unpacking copy exactly 10 bytes of an Extended. That is a whole value only with a
// 64-bit mantissa; an 8-byte type would be read past its end and a wider format would be cut
// short.
static_assert(std::numeric_limits<Extended>::digits == 64, "Extended is the 80-bit x87 format");

namespace {

// The stored page record of a variable: 72 bytes, numbers little-endian,
// Extended as its 10 bytes of 80-bit format.
constexpr int32_t VariableRecordSize = 72;

// The callers name T explicitly, so the stored width follows the record layout and not the type of
// the source field; a bool, for example, goes in as one uint8_t. Copying bytes avoids alignment
// trouble at odd offsets. The caller must keep aOffset + sizeof(T) within the record.
template <class T> void Put(uint8_t* aRecord, int aOffset, T aValue)
{
    std::memcpy(aRecord + aOffset, &aValue, sizeof(T));
}

// Counterpart of Put: T must be the type used when writing at the same offset. The copy into a
// local makes unaligned offsets harmless.
template <class T> T Take(const uint8_t* aRecord, int aOffset)
{
    T value{};
    std::memcpy(&value, aRecord + aOffset, sizeof(T));
    return value;
}

// The offsets here and in UnpackVariableRecord form one layout and must change together, along
// with VariableRecordSize. The last field, a float at 68, ends at byte 72.
void PackVariableRecord(const TppVariableSaveRec& aSource, uint8_t* aRecord)
{
    // Bytes 3, 28 to 31 and 66 to 67 belong to no field. Zeroing first gives them a fixed content
    // instead of whatever was on the stack.
    std::memset(aRecord, 0, VariableRecordSize);
    Put<uint8_t>(aRecord, 0, aSource.FDrawComponent);
    Put<uint8_t>(aRecord, 1, aSource.FResetOnCompute);
    Put<uint8_t>(aRecord, 2, aSource.FPriorValueSame);
    Put<int32_t>(aRecord, 4, aSource.FFirstPage);
    Put<int32_t>(aRecord, 8, aSource.FFirstColumn);
    Put<uint8_t>(aRecord, 12, aSource.FAlreadyPrinted);
    Put<uint8_t>(aRecord, 13, aSource.FBoolean);
    Put<char16_t>(aRecord, 14, aSource.FChar);
    Put<int64_t>(aRecord, 16, aSource.FCurrency.Raw());
    Put<int32_t>(aRecord, 24, aSource.FInteger);
    Put<int64_t>(aRecord, 32, aSource.FInt64);
    Put<double>(aRecord, 40, aSource.FDateTime);
    Put<double>(aRecord, 48, aSource.FDouble);
    // Just the 10 significant bytes are copied. An Extended occupies more memory than that because
    // of padding, and sizeof bytes from offset 56 would run on into FSingle at 68 if the type took
    // 16.
    std::memcpy(aRecord + 56, &aSource.FExtended, 10);
    Put<float>(aRecord, 68, aSource.FSingle);
}

// Reads back the layout written by PackVariableRecord. Flags are compared with 0 instead of being
// copied into a bool, so a byte other than 0 or 1 still gives a valid bool.
TppVariableSaveRec UnpackVariableRecord(const uint8_t* aRecord)
{
    TppVariableSaveRec result;
    result.FDrawComponent = aRecord[0] != 0;
    result.FResetOnCompute = aRecord[1] != 0;
    result.FPriorValueSame = aRecord[2] != 0;
    result.FFirstPage = Take<int32_t>(aRecord, 4);
    result.FFirstColumn = Take<int32_t>(aRecord, 8);
    result.FAlreadyPrinted = aRecord[12] != 0;
    result.FBoolean = aRecord[13] != 0;
    result.FChar = Take<char16_t>(aRecord, 14);
    result.FCurrency = Currency::FromRaw(Take<int64_t>(aRecord, 16));
    result.FInteger = Take<int32_t>(aRecord, 24);
    result.FInt64 = Take<int64_t>(aRecord, 32);
    result.FDateTime = Take<double>(aRecord, 40);
    result.FDouble = Take<double>(aRecord, 48);
    std::memcpy(&result.FExtended, aRecord + 56, 10);
    result.FSingle = Take<float>(aRecord, 68);
    return result;
}

// These two kinds get special care in Clear, which may carry over a record's share, and in
// EndOfPage, which caches their value at the end of a page.
bool IsPageOrColumnEnd(TppVarEventType aType)
{
    return aType == vePageEnd || aType == veColumnEnd;
}

// For these kinds the component is chosen by the user, so it has to be stored with the report;
// DefaultComponent cannot work it out.
bool IsGroupType(TppVarEventType aType)
{
    return aType == veGroupStart || aType == veGroupEnd || aType == veGroupBeforeHeader ||
           aType == veGroupBeforeFooter;
}

bool IsFloatType(TppDataType aType)
{
    return aType == dtSingle || aType == dtDouble || aType == dtExtended || aType == dtCurrency;
}

// The range test depends on the order of TppDataType: an enumerator added between dtBoolean and
// dtCurrency would count as typed at once. dtLargeInt lies outside that range and is tested by
// itself.
bool IsTypedValue(TppDataType aType)
{
    return (aType >= dtBoolean && aType <= dtCurrency) || aType == dtLargeInt;
}

// The text without the locale's thousand separators and currency string.
QString PlainNumber(QString aText, bool aCurrency)
{
    const TFormatSettings& local = FormatSettings();
    // If both separators were the same character, removing the thousand separator would also
    // remove the decimal one and turn 12,50 into 1250, so the text is left alone in that case.
    // With "," and "." as separators and "$" as currency string, "$1,234.50" becomes "1234.50".
    if (!local.ThousandSeparator.isNull() && local.ThousandSeparator != local.DecimalSeparator)
        aText.remove(local.ThousandSeparator);
    if (aCurrency)
        aText.remove(local.CurrencyString);
    return aText.trimmed();
}

// "Página 3 de 10" and the other page texts of a kind.
QString PageText(TppVarType aVarType, int32_t aPageNo, int32_t aPageCount)
{
    QString text;
    ppGetVarTypeText(aVarType, aPageNo, aPageCount, text, false, 0);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// TppCustomVariable

VELMIRA_CLASS_INFO(TppCustomVariable, table) {}

TppCustomVariable::TppCustomVariable(TComponent* aOwner) : TppCustomText(aOwner) {}

void TppCustomVariable::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    // The subclasses may still change this type: both set dtString afterwards when an OnGetText
    // handler supplies the text.
    aDrawCommand->SetDataType(GetDataType());
}

// ---------------------------------------------------------------------------
// TppVariable

VELMIRA_CLASS_INFO(TppVariable, table)
{
    using V = TppVariable;
    table.Property("AutoSize", &V::GetAutoSize, &V::SetAutoSize).Default(false);
    table.Property("BlankWhenZero", &V::GetBlankWhenZero, &V::SetBlankWhenZero).Default(false);
    // A pipeline is not stored through this property but by name in DefineProperties, so
    // IsCalcComponentStored refuses it here. ResetComponent below follows the same rule.
    table.Property("CalcComponent", &V::GetCalcComponent, &V::SetCalcComponent).Stored(&V::IsCalcComponentStored);
    table.Property("CalcOrder", &V::GetCalcOrder, &V::SetCalcOrder);
    table.Property("CalcType", &V::GetCalcType, &V::SetCalcType).Default(veTraversal);
    table.Property("DataType", &V::GetDataType, &V::SetDataType).Default(dtString);
    table.Property("DisplayFormat", &V::GetDisplayFormat, &V::SetDisplayFormat);
    table.Property("LookAhead", &V::GetLookAhead, &V::SetLookAhead).Default(false);
    // The older form of the calculation event, which gets just the sender and no value argument.
    // ppReplaceLegacyCalc fills it, and RunValueEvent calls it when OnCalc is not set.
    table.Property("OldOnCalc", &V::OldOnCalc, &V::OldOnCalc).TypeName("TNotifyEvent");
    table.Property("OnCalc", &V::OnCalc, &V::OnCalc).TypeName("TppVarCalcEvent");
    table.Property("OnFormat", &V::OnFormat, &V::OnFormat).TypeName("TppFormatEvent");
    table.Property("OnReset", &V::OnReset, &V::OnReset).TypeName("TppVarCalcEvent");
    table.Property("ReprintOnSubsequent", &V::GetReprintOnSubsequent, &V::SetReprintOnSubsequent).Default(false);
    table.Property("ResetComponent", &V::GetResetComponent, &V::SetResetComponent)
        .Stored(&V::IsResetComponentStored);
    table.Property("ResetType", &V::GetResetType, &V::SetResetType).Default(veReportEnd);
    table.Property("SuppressRepeatedValues", &V::GetSuppressRepeatedValues, &V::SetSuppressRepeatedValues)
        .Default(false);
}

TppVariable::TppVariable(TComponent* aOwner) : TppCustomVariable(aOwner)
{
    TppPrintable::SetAutoSize(false);
    // WriteCacheRecord and ReadCacheRecord are handed buffers of this size, so it must equal the
    // array length in SaveToCache and RestoreFromCache.
    SetCacheRecordSize(VariableRecordSize);
    SetDrawCommandClass(TppDrawVariable::ClassInfo());
    SetDefaultPropName(QStringLiteral("DataType"));
    SetDefaultPropEditType(etValueList);
    // Gives the event ids a consistent start for the default calculation and reset types. Init
    // repeats this once the variable may have a band and a report to listen to.
    UpdateEventTypes();
}

TppVariable::~TppVariable() = default;

// A value set while the report prints (by a calculation handler) never
// resets the report: that would throw away the pages being generated.
void TppVariable::Changed(bool aAlways)
{
    // While printing, aAlways decides whether the change is announced at all: SetAsInteger and
    // SetAsInt64 pass false and stay silent, the other value setters still call PropertyChange.
    // Outside printing the argument makes no difference.
    if (Printing()) {
        if (aAlways)
            PropertyChange();
        return;
    }
    PropertyChange();
    Reset();
}

// ---- Value

Variant TppVariable::GetValue() const
{
    // FDataType selects which field holds the value; the others keep what they last held. Types
    // without a case of their own are read from FString.
    switch (FDataType) {
    case dtBoolean: return Variant(FBoolean);
    case dtDate:
    case dtTime:
    case dtDateTime: return VarFromDateTime(FDateTime);
    case dtInteger: return Variant(FInteger);
    case dtSingle: return Variant(FSingle);
    case dtDouble: return Variant(FDouble);
    // The variant carries a double here, so digits beyond double precision are lost on this way
    // out. GetAsExtended and the saved records are separate from it.
    case dtExtended: return Variant(static_cast<double>(FExtended));
    case dtCurrency: return Variant(FCurrency);
    // A null character stands for "no value" and gives an empty string instead of a string holding
    // one zero character.
    case dtChar: return Variant(FChar.isNull() ? QString() : QString(FChar));
    case dtLargeInt: return Variant(FInt64);
    default: return Variant(FString);
    }
}

// Converts the value to the present data type and leaves FDataType as it is, unlike the SetAs
// setters, which switch the type. Null and empty variants are ignored: the former value stays and
// no change is signalled.
void TppVariable::SetValue(const Variant& aValue)
{
    if (VarIsNull(aValue) || VarIsEmpty(aValue))
        return;
    switch (FDataType) {
    case dtBoolean: FBoolean = aValue.AsBoolean(); break;
    case dtDate:
    case dtTime:
    case dtDateTime: FDateTime = aValue.AsDateTime(); break;
    case dtInteger: FInteger = aValue.AsInteger(); break;
    case dtSingle: FSingle = static_cast<float>(aValue.AsDouble()); break;
    case dtDouble: FDouble = aValue.AsDouble(); break;
    case dtExtended: FExtended = aValue.AsExtended(); break;
    case dtCurrency: FCurrency = aValue.AsCurrency(); break;
    case dtChar: {
        const QString text = aValue.AsString();
        // An empty text has no first character, so the old FChar stays and Changed is not called.
        // Longer text is cut to its first character: "AB" stores "A".
        if (text.isEmpty())
            return;
        FChar = text.at(0);
        break;
    }
    case dtLargeInt: FInt64 = aValue.AsInt64(); break;
    default: FString = aValue.AsString(); break;
    }
    Changed();
}

// Like the other SetAs setters, stores the value and makes its type current, so that GetValue
// reads the field just written. FDataType is assigned directly because SetDataType would run
// Changed a second time.
void TppVariable::SetAsBoolean(bool aValue)
{
    FBoolean = aValue;
    FDataType = dtBoolean;
    Changed();
}

void TppVariable::SetAsChar(QChar aValue)
{
    FChar = aValue;
    FDataType = dtChar;
    Changed();
}

void TppVariable::SetAsCurrency(Currency aValue)
{
    FCurrency = aValue;
    FDataType = dtCurrency;
    Changed();
}

// The type becomes dtDateTime even when it was dtDate or dtTime. SetValue is the way to assign a
// date without losing those types.
void TppVariable::SetAsDateTime(TDateTime aValue)
{
    FDateTime = aValue;
    FDataType = dtDateTime;
    Changed();
}

void TppVariable::SetAsDouble(double aValue)
{
    FDouble = aValue;
    FDataType = dtDouble;
    Changed();
}

void TppVariable::SetAsExtended(Extended aValue)
{
    FExtended = aValue;
    FDataType = dtExtended;
    Changed();
}

// Changed(false) keeps counters quiet during printing: a handler may add to them for each record
// without a property change every time. SetAsInt64 does the same.
void TppVariable::SetAsInteger(int32_t aValue)
{
    FInteger = aValue;
    FDataType = dtInteger;
    Changed(false);
}

void TppVariable::SetAsInt64(int64_t aValue)
{
    FInt64 = aValue;
    FDataType = dtLargeInt;
    Changed(false);
}

void TppVariable::SetAsSingle(float aValue)
{
    FSingle = aValue;
    FDataType = dtSingle;
    Changed();
}

void TppVariable::SetAsString(const QString& aValue)
{
    FString = aValue;
    FDataType = dtString;
    Changed();
}

// Setting the text also makes the variable a string, whatever its type was before. The value is
// stored first, so the base class works on a variable that already holds it.
void TppVariable::SetText(const QString& aValue)
{
    SetAsString(aValue);
    inherited::SetText(aValue);
}

// ---- Records

void TppVariable::SaveValues(TppVariableSaveRec& aRecord) const
{
    // Copies the numeric, date, boolean and character fields whatever the current type, and leaves
    // the flags and page positions in aRecord untouched. FString is not part of the record; its
    // per-page copies live in FStringCache.
    aRecord.FBoolean = FBoolean;
    aRecord.FChar = FChar.unicode();
    aRecord.FCurrency = FCurrency;
    aRecord.FInteger = FInteger;
    aRecord.FInt64 = FInt64;
    aRecord.FDateTime = FDateTime;
    aRecord.FDouble = FDouble;
    aRecord.FExtended = FExtended;
    aRecord.FSingle = FSingle;
}

// Assigns the fields directly, without Changed, because rolling back or restoring a page in the
// middle of a run must not announce a change or reset the report. FString and FDataType keep their
// present state.
void TppVariable::RestoreValues(const TppVariableSaveRec& aRecord)
{
    FBoolean = aRecord.FBoolean;
    FChar = QChar(aRecord.FChar);
    FCurrency = aRecord.FCurrency;
    FInteger = aRecord.FInteger;
    FInt64 = aRecord.FInt64;
    FDateTime = aRecord.FDateTime;
    FDouble = aRecord.FDouble;
    FExtended = aRecord.FExtended;
    FSingle = aRecord.FSingle;
}

void TppVariable::SaveToCache(int32_t aCachePageNo)
{
    // The values come from the record taken after the last Compute, Clear, Init or cache restore,
    // not from the live fields. RollBack puts the live fields back to the prior value but leaves
    // this record alone. The flags and positions below are taken live.
    TppVariableSaveRec record = FCacheableSaveRec;
    record.FDrawComponent = GetDrawComponent();
    record.FResetOnCompute = GetResetOnCompute();
    record.FPriorValueSame = FPriorValueSame;
    record.FFirstPage = FFirstPage;
    record.FFirstColumn = FFirstColumn;
    record.FAlreadyPrinted = FAlreadyPrinted;
    uint8_t bytes[VariableRecordSize];
    PackVariableRecord(record, bytes);
    WriteCacheRecord(aCachePageNo, bytes);
    // The fixed-size record has no room for a string, so strings are kept apart under the same
    // page number. Saving a page again overwrites its entry.
    FStringCache[aCachePageNo] = FString;
}

void TppVariable::RestoreFromCache(int32_t aCachePageNo)
{
    uint8_t bytes[VariableRecordSize];
    // Without a record for the page the variable keeps its present state completely; no field is
    // half restored.
    if (!ReadCacheRecord(aCachePageNo, bytes))
        return;
    const TppVariableSaveRec record = UnpackVariableRecord(bytes);
    SetDrawComponent(record.FDrawComponent);
    SetResetOnCompute(record.FResetOnCompute);
    FPriorValueSame = record.FPriorValueSame;
    FFirstPage = record.FFirstPage;
    FFirstColumn = record.FFirstColumn;
    FAlreadyPrinted = record.FAlreadyPrinted;
    RestoreValues(record);
    // Keeps the cacheable record in step with the restored fields. Otherwise a later SaveToCache
    // would write the values of the page that was left.
    FCacheableSaveRec = record;
    if (auto it = FStringCache.find(aCachePageNo); it != FStringCache.end())
        FString = it->second;
}

// Drops the strings of the given page and of the pages after it. With entries for pages 1 to 4, a
// call with 3 leaves those for 1 and 2.
void TppVariable::FreeCache(int32_t aCachePageNo)
{
    inherited::FreeCache(aCachePageNo);
    FStringCache.erase(FStringCache.lower_bound(aCachePageNo), FStringCache.end());
}

// ---- Settings

void TppVariable::SetDataType(TppDataType aValue)
{
    // An unchanged type returns early because Changed would reset the report for nothing. The
    // upper test depends on the order of TppDataType and rejects the types declared after
    // dtLargeInt.
    if (aValue == FDataType || aValue > dtLargeInt)
        return;
    BeforePropertyChange(QStringLiteral("DataType"));
    FDataType = aValue;
    Changed();
}

// Affects just how a zero is shown, so it calls PropertyChange and not Changed: the computed
// values stay valid and the report need not be reset.
void TppVariable::SetBlankWhenZero(bool aValue)
{
    if (aValue == FBlankWhenZero)
        return;
    BeforePropertyChange(QStringLiteral("BlankWhenZero"));
    FBlankWhenZero = aValue;
    PropertyChange();
}

// The event id has to be recomputed before Changed, since EventNotify compares incoming events
// with it. FCalcComponent is not touched here; Init picks the component that goes with the new
// type.
void TppVariable::SetCalcType(TppVarEventType aValue)
{
    FCalcType = aValue;
    UpdateEventTypes();
    Changed();
}

void TppVariable::SetResetType(TppVarEventType aValue)
{
    FResetType = aValue;
    UpdateEventTypes();
    Changed();
}

// The calculation and the reset may wait on the same component: it keeps
// the variable as listener while either still needs it.
void TppVariable::SetEventComponent(TppCommunicator*& aField, TppCommunicator* aValue)
{
    // aField must be FCalcComponent or FResetComponent itself, passed by reference, because the
    // test below reads both after the assignment. If both were A and the calculation moves to B,
    // FResetComponent is still A and the variable stays registered there. Assigning the same
    // component again removes nothing either.
    TppCommunicator* old = aField;
    aField = aValue;
    if (old && old != FCalcComponent && old != FResetComponent)
        old->RemoveEventNotify(this);
    if (aField) {
        // Two registrations are needed: the first brings the component's events to EventNotify,
        // the second brings its removal to Notify, which clears the pointer.
        aField->AddEventNotify(this);
        AddNotify(aField);
    }
}

void TppVariable::SetCalcComponent(TppCommunicator* aValue)
{
    SetEventComponent(FCalcComponent, aValue);
    Changed();
}

void TppVariable::SetResetComponent(TppCommunicator* aValue)
{
    SetEventComponent(FResetComponent, aValue);
    Changed();
}

// True for a component the user had to choose and that is not a pipeline. For page, column, report
// and traversal types Init finds the component again through DefaultComponent, so storing it would
// add nothing.
bool TppVariable::IsCalcComponentStored() const
{
    return FCalcComponent && !dynamic_cast<TppDataPipeline*>(FCalcComponent) &&
           (FCalcType == veDataPipelineTraversal || IsGroupType(FCalcType));
}

bool TppVariable::IsResetComponentStored() const
{
    return FResetComponent && !dynamic_cast<TppDataPipeline*>(FResetComponent) &&
           (FResetType == veDataPipelineTraversal || IsGroupType(FResetType));
}

// The order is not held in this object but is the position in the band's variable list, so moving
// another variable can change it. Without a band it is -1.
int32_t TppVariable::GetCalcOrder() const
{
    return GetBand() ? GetBand()->IndexOfVariable(this) : -1;
}

void TppVariable::SetCalcOrder(int32_t aValue)
{
    // During reading the wish is just remembered and the band's list is not rearranged. The clamp
    // keeps the number within int16_t and not below -1: 40000 becomes 32767 and -5 becomes -1.
    if (GetComponentState().Contains(csReading)) {
        FCalcOrder = static_cast<int16_t>(std::clamp<int32_t>(aValue, -1, std::numeric_limits<int16_t>::max()));
        return;
    }
    UpdateCalcOrder(aValue);
    Changed();
}

void TppVariable::UpdateCalcOrder(int32_t aValue)
{
    TppBand* band = GetBand();
    if (!band || band->IndexOfVariable(this) < 0)
        return;
    // The variable is known to be in the list at this point, so the count is at least 1 and the
    // upper bound is not below the lower one, as std::clamp requires. With three variables a
    // request for 7 becomes 2.
    const int32_t index = std::clamp(aValue, 0, band->GetVariableCount() - 1);
    if (index == band->IndexOfVariable(this))
        return;
    // Removing comes first so the variable is not listed twice. The list is then one shorter, and
    // the highest allowed index inserts at its end.
    band->RemoveVariable(this);
    band->InsertVariable(index, this);
}

void TppVariable::SetLookAhead(bool aValue)
{
    // Changing this halfway through a run is refused, because the look-ahead list is created or
    // left out in StartOfMainReport.
    if (Printing())
        return;
    FLookAhead = aValue;
    if (ReadingOrLoading())
        return;
    // The totals are gathered in a first pass and printed in a second, so turning look-ahead on
    // forces two passes. Turning it off leaves the pass setting alone, as something else in the
    // report may need it. While loading, neither this nor the reset takes place.
    if (aValue)
        if (TppCustomReport* main = GetMainReport())
            main->SetPassSetting(psTwoPass);
    Changed();
}

void TppVariable::SetUserName(const QString& aValue)
{
    inherited::SetUserName(aValue);
    SetCaption(GetUserName());
}

void TppVariable::SetDisplayFormat(const QString& aValue)
{
    inherited::SetDisplayFormat(aValue);
    if (Designing() && !Printing())
        SetCaption(GetText());
}

QString TppVariable::GetDescription()
{
    return GetUserName();
}

// Builds a key that sorts correctly as text: the band's rank, then the order padded with spaces to
// 8 characters. A space sorts before a digit, so "       2" comes before "      10", which
// unpadded numbers would not do.
QString TppVariable::EventOrder() const
{
    const QString rank = GetBand() ? GetBand()->GetRank() : QString();
    return rank + QStringLiteral("%1").arg(GetCalcOrder(), 8);
}

// ---- Events

TppCommunicator* TppVariable::DefaultComponent(TppVarEventType aType, TppCommunicator* aCurrent) const
{
    // Traversal and report types are announced by the engine, page and column types by the report.
    // Group and pipeline types have no natural default and keep the component already chosen.
    // Without a report the first two kinds yield null.
    TppCustomReport* report = GetReport();
    switch (aType) {
    case veTraversal:
    case veReportStart:
    case veReportEnd: return report ? report->GetEngine() : nullptr;
    case vePageStart:
    case vePageEnd:
    case veColumnStart:
    case veColumnEnd: return report;
    default: return aCurrent;
    }
}

// Translates both types to event ids and widens the set of events listened to. Ids from an earlier
// type are not taken out again; EventNotify compares the id with the current one, so such events
// cause nothing.
void TppVariable::UpdateEventTypes()
{
    FResetEventType = ppVarEventTypeToEventId(FResetType);
    FCalcEventType = ppVarEventTypeToEventId(FCalcType);
    TppEvents events = GetEventNotifies();
    events.Include(static_cast<uint8_t>(FResetEventType));
    events.Include(static_cast<uint8_t>(FCalcEventType));
    // Running out of space matters just for values computed per traversal, which are the ones
    // EventNotify rolls back.
    if (FCalcType == veTraversal)
        events.Include(static_cast<uint8_t>(ppevBandOutOfSpace));
    else
        events.Exclude(static_cast<uint8_t>(ppevBandOutOfSpace));
    // A variable outside a band has no page of its own to follow. Inside one it needs the page end
    // to cache its value and the kept-together event to drop a pending carry-over.
    if (TppCustomReport* report = GetBand() ? GetReport() : nullptr) {
        AddEventNotify(report);
        events.Include(static_cast<uint8_t>(ppevEndPage));
        events.Include(static_cast<uint8_t>(ppevGroupKeptTogether));
    }
    SetEventNotifies(events);
}

// The order counts: the event ids first, then the components for those types, then the cleared
// value. The records are saved after Clear so that they include a starting value set by an OnReset
// handler, and a rollback before the first Compute returns to that start.
void TppVariable::Init()
{
    inherited::Init();
    UpdateEventTypes();
    SetEventComponent(FCalcComponent, DefaultComponent(FCalcType, FCalcComponent));
    SetEventComponent(FResetComponent, DefaultComponent(FResetType, FResetComponent));
    Clear();
    SaveValues(FCacheableSaveRec);
    SaveValues(FPriorSaveRec);
}

void TppVariable::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    // FCalcComponent, FResetComponent and the report can be null as well, and a null sender would
    // then match them in the tests below.
    if (!aCommunicator)
        return;
    TppCustomReport* report = GetReport();
    // Clearing comes before computing. When one event triggers both, the new record thus counts
    // toward the new total: a counter goes to 0 and then to 1, instead of to its next number and
    // then to 0.
    if (aCommunicator == FResetComponent && aEventID == FResetEventType)
        Clear();
    if (aCommunicator == FCalcComponent && aEventID == FCalcEventType)
        Compute();
    // The band did not fit and the value just computed has not been printed, so the record will
    // appear on the next page and must leave this page's total. Once FCalcPrinted is set, the
    // value belongs to this page and stays.
    if (aEventID == ppevBandOutOfSpace && report && aCommunicator == report->GetEngine() &&
        FCalcType == veTraversal && !FCalcPrinted)
        RollBack();
    // Drops the pending carry-over: a later Clear then starts from empty values, and EndOfPage no
    // longer puts the current record back.
    if (aCommunicator == report && aEventID == ppevGroupKeptTogether)
        FRestored = false;
    if (aCommunicator == report && aEventID == ppevEndPage)
        EndOfPage();
}

void TppVariable::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation != ppopRemove || !aCommunicator)
        return;
    // Two separate tests, because one component may serve both the calculation and the reset. A
    // pointer left behind would be used by the next event or by the key for look-ahead.
    if (aCommunicator == FCalcComponent)
        FCalcComponent = nullptr;
    if (aCommunicator == FResetComponent)
        FResetComponent = nullptr;
}

// ---- Calculation

void TppVariable::Compute()
{
    if (!Printing())
        return;
    // The state before the calculation is saved first, since RollBack returns to it. Say a sum
    // stands at 30 and the record adds 5: FPriorSaveRec holds 30, FCacheableSaveRec holds 35, and
    // FCalcPrinted stays false until a draw command takes the value.
    SavePriorValue();
    SaveValues(FPriorSaveRec);
    DoCalc();
    SaveValues(FCacheableSaveRec);
    FCalcPrinted = false;
}

void TppVariable::RunValueEvent(const TppVarCalcEvent& aHandler, int32_t aEventID)
{
    // Writes back just a real change in type or value. A handler may also set the variable
    // directly, for example through SetAsInteger, and leave its argument alone; writing the
    // unchanged argument back would then overwrite the handler's result.
    const auto store = [this](const Variant& aBefore, const Variant& aAfter) {
        if (aAfter.Type() != aBefore.Type() || VarCompareValue(aAfter, aBefore) != vrEqual)
            SetValue(aAfter);
    };
    // OnCalc and OnReset arrive here as aHandler and take precedence. The older event is a
    // fallback for calculation alone, so a reset does not call it.
    if (aHandler) {
        const Variant before = GetValue();
        Variant value = before;
        aHandler(this, value);
        store(before, value);
    } else if (aEventID == ppevCalc && OldOnCalc) {
        OldOnCalc(this);
    }
    // The value is read again so that the listeners receive what the handler made of it, not the
    // value from before the handler.
    const Variant before = GetValue();
    Variant value = before;
    TraParamList params;
    params.AddParam(QStringLiteral("Value"), daVariant, true);
    // The parameter points at the local variable, which is how a listener's change gets back here.
    // The parameters must therefore not be used after this method returns.
    params.CreateValuePointer(0, &value);
    SendEventNotify(this, aEventID, &params);
    store(before, value);
}

void TppVariable::DoCalc()
{
    RunValueEvent(OnCalc, ppevCalc);
    TppCustomReport* main = GetMainReport();
    // Totals are gathered during the first pass alone. The key names the scope that the total
    // belongs to, and PropertiesToDrawCommand asks for it with the same key, so both must be built
    // by GetLookAheadKey.
    if (FLookAheadList && main && main->GetFirstPass())
        FLookAheadList->UpdateTotal(GetLookAheadKey(), GetTraversalCount(), GetText());
}

void TppVariable::DoReset()
{
    RunValueEvent(OnReset, ppevReset);
}

// Empties the fields of every type, not just the current one, so that a later change of type does
// not bring up an old value. It bypasses Changed, as clearing is part of a normal run.
void TppVariable::ClearValues()
{
    FBoolean = false;
    FChar = QChar();
    FCurrency = Currency();
    FDateTime = 0;
    FDouble = 0;
    FExtended = 0;
    FInteger = 0;
    FInt64 = 0;
    FSingle = 0;
    FString.clear();
}

// A page or column value cleared after its last record moved on starts the
// next page with that record's share (what it added since the prior value).
void TppVariable::Clear()
{
    inherited::Clear();
    if (IsPageOrColumnEnd(FResetType) && FRestored) {
        // ClearValues touches the live fields and not these records, so the differences below can
        // still be taken afterwards.
        const TppVariableSaveRec& current = FCurrentSaveRec;
        const TppVariableSaveRec& prior = FPriorSaveRec;
        ClearValues();
        // The carried share is current minus prior: with a sum rolled back from 35 to 30, the next
        // page starts at 5. Booleans, characters, dates and strings have no meaningful difference
        // and start empty.
        FCurrency = current.FCurrency - prior.FCurrency;
        FDouble = current.FDouble - prior.FDouble;
        FExtended = current.FExtended - prior.FExtended;
        FInteger = current.FInteger - prior.FInteger;
        FInt64 = current.FInt64 - prior.FInt64;
        FSingle = current.FSingle - prior.FSingle;
        // The share may be carried over once. If the flag stayed set, the next Clear would add the
        // same record again.
        FRestored = false;
    } else {
        ClearValues();
    }
    // The handler runs after the fields are set, so it sees the new starting value and can replace
    // it. The record is saved last in order to include what the handler did.
    DoReset();
    SaveValues(FCacheableSaveRec);
}

// Sets the value with the unprinted record aside in FCurrentSaveRec and returns the live fields to
// the state before it, so that whatever still prints on this page excludes that record. FRestored
// tells Clear and EndOfPage that a record is waiting.
void TppVariable::RollBack()
{
    SaveValues(FCurrentSaveRec);
    RestoreValues(FPriorSaveRec);
    FRestored = true;
}

// Ends a pending rollback for variables that were not cleared at this page end: their total runs
// on, so the value with the moved record comes back. If Clear has already used the carry-over,
// FRestored is false and the other branch applies.
void TppVariable::EndOfPage()
{
    TppCustomReport* report = GetReport();
    const int32_t page = report ? report->GetAbsolutePageNo() : 0;
    if (FRestored) {
        RestoreValues(FCurrentSaveRec);
        SaveToCache(page);
        FRestored = false;
    } else if (IsPageOrColumnEnd(FCalcType) || IsPageOrColumnEnd(FResetType)) {
        SaveToCache(page);
    }
}

// A string variable is computed anew at the start of each page. Compute does nothing outside
// printing, so no further test is needed.
void TppVariable::PageStart()
{
    inherited::PageStart();
    if (FDataType == dtString)
        Compute();
}

// ---- Text

bool TppVariable::IsNumericZero() const
{
    // Tests the stored value and not the text: 0.004 shown as 0.00 does not count as zero. Types
    // that are not numbers give false, so BlankWhenZero does not affect them.
    switch (FDataType) {
    case dtInteger: return FInteger == 0;
    case dtSingle: return FSingle == 0;
    case dtDouble: return FDouble == 0;
    case dtExtended: return FExtended == 0;
    case dtCurrency: return FCurrency.Raw() == 0;
    case dtLargeInt: return FInt64 == 0;
    default: return false;
    }
}

QString TppVariable::GetTextValue()
{
    // In the designer there is no computed value to show, so the component identifies itself by
    // its name.
    if (Designing() && !Printing())
        return GetUserName();
    // A blanked zero returns before OnFormat, so the handler is not asked about it.
    if (FBlankWhenZero && IsNumericZero())
        return QString();
    const Variant value = GetValue();
    // When a handler is set, ppFormat gets no display format; the handler receives the format, the
    // raw value and this plain text, and may replace the text.
    QString text = ppFormat(OnFormat ? QString() : GetDisplayFormat(), FDataType, value);
    if (OnFormat)
        OnFormat(this, GetDisplayFormat(), FDataType, value, text);
    return text;
}

void TppVariable::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    // The text comes from the OnGetText handler and need not match the variable's value, so the
    // command becomes a plain string with no value beside it.
    if (GetOnGetTextUsed()) {
        aDrawCommand->SetDataType(dtString);
        aDrawCommand->SetValue(Variant(QString()));
    } else if (IsTypedValue(FDataType)) {
        aDrawCommand->SetValue(Designing() && !Printing() ? Variant(GetUserName()) : GetValue());
        // The command still carries the number 0 and could format it again later. "#" has no
        // compulsory digit, so a zero formatted with it shows nothing.
        if (Printing() && FBlankWhenZero && IsNumericZero())
            aDrawCommand->SetDisplayFormat(QStringLiteral("#"));
    }
    auto* command = dynamic_cast<TppDrawVariable*>(aDrawCommand);
    if (FLookAheadList && command) {
        TppCustomReport* main = GetMainReport();
        // The list supplies the total for this scope as the command's text. Whether this is the
        // first pass is passed along, since the total may not be complete then.
        FLookAheadList->PutTotal(command, GetLookAheadKey(), GetTraversalCount(), main && main->GetFirstPass());
        if (IsFloatType(FDataType)) {
            Extended number = 0;
            // The command's value still holds the running number, so the total's text is read back
            // into it: "$1,234.50" gives 1234.5. A text that cannot be read leaves the value as it
            // was.
            if (TryStrToFloat(PlainNumber(command->GetText(), true), number))
                command->SetValue(Variant(static_cast<double>(number)));
        } else if (FDataType == dtInteger || FDataType == dtLargeInt || FDataType == dtLongint) {
            // The same for whole numbers, with no currency string to remove. A 32-bit type accepts
            // the result just within its range: 3000000000 leaves the value unchanged instead of
            // wrapping to a negative number.
            bool ok = false;
            const qlonglong number = PlainNumber(command->GetText(), false).toLongLong(&ok);
            if (ok && FDataType == dtLargeInt)
                command->SetValue(Variant(static_cast<int64_t>(number)));
            else if (ok && number >= std::numeric_limits<int32_t>::min() &&
                     number <= std::numeric_limits<int32_t>::max())
                command->SetValue(Variant(static_cast<int32_t>(number)));
        }
    }
    // Marks the computed value as used on this page. A later lack of space then no longer rolls it
    // back.
    FCalcPrinted = true;
}

// ---- Look-ahead

bool TppVariable::LookAheadApplies() const
{
    // Both conditions are needed: with a single pass there would be no gathered totals to print.
    TppCustomReport* main = GetMainReport();
    return FLookAhead && main && main->GetPassSetting() == psTwoPass;
}

// Removes the totals and page strings of an earlier run before anything else, so they also go when
// look-ahead has been switched off since.
void TppVariable::StartOfMainReport()
{
    inherited::StartOfMainReport();
    FLookAheadList.reset();
    FStringCache.clear();
    if (!LookAheadApplies())
        return;
    FLookAheadList = std::make_unique<TppLookAheadList>(this);
    if (TppCustomReport* report = GetReport())
        if (TppCustomEngine* engine = report->GetEngine())
            engine->AddEventNotify(this);
}

void TppVariable::EndOfMainReport()
{
    inherited::EndOfMainReport();
    if (FLookAheadList)
        FLookAheadList->SignOffTotals();
}

// Names the stretch of the report a total covers; variables that reset together get the same key.
// A subreport's own key comes first so its counts do not collide with those of the main report.
// With a reset at column end on page 12, column 2, the rest is "      12|       2"; with a reset
// at page end the column is 0.
QString TppVariable::GetLookAheadKey()
{
    TppCustomReport* report = GetReport();
    QString key;
    if (report && report != report->GetMainReport())
        key = report->GetReportKey();
    int32_t scope = 0;
    switch (FResetType) {
    case veTraversal: scope = GetTraversalCount(); break;
    case veDataPipelineTraversal:
        if (auto* pipeline = dynamic_cast<TppDataPipeline*>(FResetComponent))
            scope = pipeline->GetTraversalCount();
        break;
    case vePageStart:
    case vePageEnd:
    case veColumnStart:
    case veColumnEnd: scope = report ? report->GetAbsolutePageNo() : 0; break;
    // Group types use the group's break number, giving one total per group. For other types the
    // component is not a group and the scope stays 0, so a single total covers the report.
    default:
        if (auto* group = dynamic_cast<TppGroup*>(FResetComponent))
            scope = group->GetBreakNo();
        break;
    }
    const bool column = FResetType == veColumnStart || FResetType == veColumnEnd;
    const int32_t columnNo = column && report ? report->GetCurrentColumn() : 0;
    return key + QStringLiteral("%1|%2").arg(scope, 8).arg(columnNo, 8);
}

// Looks for the data that drives the calculation, nearest first: the pipeline it waits on, then
// that of its detail band, then that of the report. Without any of them the count is 0.
int32_t TppVariable::GetTraversalCount()
{
    if (auto* pipeline = dynamic_cast<TppDataPipeline*>(FCalcComponent))
        return pipeline->GetTraversalCount();
    TppBand* band = GetBand();
    if (band && band->GetBandType() == btDetail && band->GetADataPipeline())
        return band->GetADataPipeline()->GetTraversalCount();
    TppCustomReport* report = GetReport();
    if (report && report->GetDataPipeline())
        return report->GetDataPipeline()->GetTraversalCount();
    return 0;
}

// ---- Streaming

void TppVariable::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    // Null when there is no ancestor or it is of another class; the reference is then written
    // without comparison.
    auto* ancestor = dynamic_cast<TppVariable*>(aFiler->GetAncestor());
    const auto pipelineName = [](TppCommunicator* aComponent) {
        return aComponent ? aComponent->GetName() : QString();
    };
    // A pipeline is stored by name and just when it drives the calculation and differs from the
    // ancestor's. Reading merely keeps the name, because the pipeline may not exist yet;
    // ResolvePipelineReferences makes the connection later. The reset pipeline below works the
    // same way.
    aFiler->DefineProperty(
        QStringLiteral("CalcDataPipelineName"), [this](TReader* r) { FCalcDataPipelineName = r->ReadString(); },
        [this, pipelineName](TWriter* w) { w->WriteString(pipelineName(FCalcComponent)); },
        FCalcType == veDataPipelineTraversal && FCalcComponent &&
            (!ancestor || ancestor->FCalcComponent != FCalcComponent));
    aFiler->DefineProperty(
        QStringLiteral("ResetDataPipelineName"), [this](TReader* r) { FResetDataPipelineName = r->ReadString(); },
        [this, pipelineName](TWriter* w) { w->WriteString(pipelineName(FResetComponent)); },
        FResetType == veDataPipelineTraversal && FResetComponent &&
            (!ancestor || ancestor->FResetComponent != FResetComponent));
}

void TppVariable::ResolvePipelineReferences(TppDataPipelineList* aPipelineList)
{
    inherited::ResolvePipelineReferences(aPipelineList);
    if (!aPipelineList)
        return;
    // A reference already in place wins over the stored name. If the list does not know the name,
    // the component stays null and the name is kept, so a later call with another list can still
    // succeed.
    if (!FCalcComponent && !FCalcDataPipelineName.isEmpty())
        if (TppDataPipeline* pipeline = aPipelineList->GetPipelineForComponentName(FCalcDataPipelineName))
            SetCalcComponent(pipeline);
    if (!FResetComponent && !FResetDataPipelineName.isEmpty())
        if (TppDataPipeline* pipeline = aPipelineList->GetPipelineForComponentName(FResetDataPipelineName))
            SetResetComponent(pipeline);
}

// ---------------------------------------------------------------------------
// TppSystemVariable

namespace {

// The designer's names of the kinds, in VarType order.
QString VarTypeName(TppVarType aVarType)
{
    // Indexed by the enum value, one entry for each of the 13 kinds. A kind added or moved in
    // TppVarType needs the same change here, or names shift and the index may pass the end.
    static const int32_t numbers[] = {303, 304, 1127, 305, 306, 307, 308, 309, 310, 311, 1098, 1171, 1172};
    const QString name = ppLoadStr(numbers[static_cast<int>(aVarType)]);
    return aVarType == vtDocumentName ? QString(name).remove(u' ') : name;
}

// The main report's auto-search description on one line, asked by name: the
// report kind that has auto-search fields answers it.
QString AutoSearchDescription(TppCustomReport* aMainReport)
{
    if (!aMainReport)
        return QString();
    QString description;
    // Without an adapter for the report's class, the description stays empty.
    if (TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(aMainReport->ClassType()))
        adapter->GetPropValue(aMainReport, QStringLiteral("AutoSearchDescription"), &description);
    // The pair is replaced first so that one line break gives one space: "A\r\nB" becomes "A B".
    // Handling the single characters first would give two.
    description.replace(QLatin1String("\r\n"), QLatin1String(" "));
    description.replace(u'\n', u' ');
    description.replace(u'\r', u' ');
    return description;
}

} // namespace

VELMIRA_CLASS_INFO(TppSystemVariable, table)
{
    using S = TppSystemVariable;
    table.Property("AutoSize", &S::GetAutoSize, &S::SetAutoSize).Default(true);
    table.Property("DisplayFormat", &S::GetDisplayFormat, &S::SetDisplayFormat);
    table.Property("OnFormat", &S::OnFormat, &S::OnFormat).TypeName("TppFormatEvent");
    table.Property("StartingPageNo", &S::GetStartingPageNo, &S::SetStartingPageNo).Default(1);
    table.Property("VarType", &S::GetVarType, &S::SetVarType).Default(vtDate);
}

TppSystemVariable::TppSystemVariable(TComponent* aOwner) : TppCustomVariable(aOwner)
{
    SetDefaultPropName(QStringLiteral("VarType"));
    SetDefaultPropEditType(etValueList);
    SetDrawCommandClass(TppDrawVar::ClassInfo());
}

// The type follows from the kind and is not stored, which is why the adapter offers DataType
// without a setter.
TppDataType TppSystemVariable::GetDataType() const
{
    switch (FVarType) {
    case vtDate: return dtDate;
    case vtDateTime:
    case vtPrintDateTime: return dtDateTime;
    case vtTime: return dtTime;
    case vtPageCount:
    case vtPageNo:
    case vtCopyNo: return dtInteger;
    case vtDocumentName:
    case vtPageSet:
    case vtPageSetDesc:
    case vtPageNoDesc:
    case vtCopyNoDesc:
    case vtSearchDesc: return dtString;
    }
    // Reached just with a value outside the enumeration, which the adapter's cast from an ordinal
    // could produce.
    return dtNotKnown;
}

Variant TppSystemVariable::GetValue()
{
    TppCustomReport* report = GetReport();
    const bool printing = Printing() && report;
    // StartingPageNo is the number printed on the first page, so both page and count shift by it
    // less one. With a start of 5, page 3 of 10 becomes 7 and the count 14. Outside printing both
    // show the start itself.
    const int32_t page = printing ? report->GetPageNo() + FStartingPageNo - 1 : FStartingPageNo;
    const int32_t count = printing ? report->GetPageCount() + FStartingPageNo - 1 : FStartingPageNo;
    switch (FVarType) {
    case vtDate: return VarFromDateTime(Date());
    case vtDateTime: return VarFromDateTime(Now());
    case vtDocumentName: return Variant(report ? report->GetPrinterSetup()->GetDocumentName() : QString());
    // While printing, this is the report's print time, whereas the date, time and vtDateTime kinds
    // read the clock at each call and may differ from page to page.
    case vtPrintDateTime: return VarFromDateTime(printing ? report->GetPrintDateTime() : Now());
    case vtPageCount: return Variant(count);
    case vtPageNo: return Variant(page);
    case vtPageSet:
    case vtPageSetDesc:
    case vtPageNoDesc: return Variant(PageText(FVarType, page, count));
    case vtTime: return VarFromDateTime(Time());
    case vtCopyNo: return Variant(ppLoadStr(1098));
    case vtCopyNoDesc: return Variant(ppLoadStr(1166));
    case vtSearchDesc: return Variant(printing ? AutoSearchDescription(GetMainReport()) : ppLoadStr(1172));
    }
    return Variant(QString());
}

QString TppSystemVariable::GetTextValue()
{
    const Variant value = GetValue();
    const TppDataType dataType = GetDataType();
    // The kinds left out already have text as their value, so a display format is not applied to
    // them. That includes vtCopyNo, whose type is dtInteger but whose value is a resource text.
    const bool formatted = FVarType == vtDate || FVarType == vtDateTime || FVarType == vtPrintDateTime ||
                           FVarType == vtPageCount || FVarType == vtPageNo || FVarType == vtTime;
    QString text = formatted ? ppFormat(OnFormat ? QString() : GetDisplayFormat(), dataType, value) : value.AsString();
    if (OnFormat)
        OnFormat(this, GetDisplayFormat(), dataType, value, text);
    return text;
}

void TppSystemVariable::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    auto* command = dynamic_cast<TppDrawVar*>(aDrawCommand);
    // A command of another class has no place for the kind or the component and keeps what the
    // base class gave it.
    if (!command)
        return;
    command->SetVarType(FVarType);
    // A page number rewritten later takes this component's display format.
    command->SetComponent(this);
    if (GetOnGetTextUsed()) {
        command->SetDataType(dtString);
        command->SetValue(Variant(QString()));
    } else {
        command->SetValue(GetValue());
    }
}

void TppSystemVariable::RefreshDesignCaption()
{
    if (Designing() && !Printing())
        SetCaption(GetText());
}

void TppSystemVariable::SetVarType(TppVarType aValue)
{
    BeforePropertyChange(QStringLiteral("VarType"));
    FVarType = aValue;
    // While loading, storing the kind is enough: the caption, the pass setting and a reset would
    // act on a report that is still being put together.
    if (ReadingOrLoading())
        return;
    // These texts are built from the page count, which is known after a first pass. Choosing
    // another kind later leaves the two passes switched on.
    if (aValue == vtPageSet || aValue == vtPageSetDesc)
        if (TppCustomReport* main = GetMainReport())
            main->SetPassSetting(psTwoPass);
    RefreshDesignCaption();
    PropertyChange();
    Reset();
}

// The number is not limited: 0 makes the first page print as 0, which suits a cover page.
void TppSystemVariable::SetStartingPageNo(int32_t aValue)
{
    BeforePropertyChange(QStringLiteral("StartingPageNo"));
    FStartingPageNo = aValue;
    if (ReadingOrLoading())
        return;
    RefreshDesignCaption();
    PropertyChange();
    Reset();
}

void TppSystemVariable::SetDisplayFormat(const QString& aValue)
{
    inherited::SetDisplayFormat(aValue);
    RefreshDesignCaption();
}

QString TppSystemVariable::GetDescription()
{
    return GetUserName() + QStringLiteral(": ") + VarTypeName(FVarType);
}

// ---------------------------------------------------------------------------
// TppCalc

namespace {

// This struct is written to the cache as it lies in memory, so its layout is the stored layout.
// The padding is spelled out to put each double on a multiple of 8 (offsets 8 and 24) and is
// zeroed so that the bytes written are defined.
struct TCalcRecord {
    uint8_t Drawn = 0;
    uint8_t Boolean = 0;
    uint8_t Padding1[6] = {};
    double DateTime = 0;
    int32_t Integer = 0;
    int32_t Padding2 = 0;
    double Double = 0;
};
static_assert(sizeof(TCalcRecord) == 32, "the calculation record is 32 bytes");

// Custom calculations and the page texts fall to the default and are strings.
TppDataType CalcCustomType(TppCalcType aCalcType)
{
    switch (aCalcType) {
    case ctDate: return dtDate;
    case ctDateTime:
    case ctPrintDateTime: return dtDateTime;
    case ctPageCount:
    case ctPageNo: return dtInteger;
    case ctTime: return dtTime;
    default: return dtString;
    }
}

QString CalcTypeName(TppCalcType aCalcType)
{
    if (aCalcType == ctCustom)
        return QStringLiteral("Custom");
    // The names lie in a row from resource 303 in the order of TppCalcType, so that order must not
    // change. ctCustom has no such resource and is answered above.
    return ppLoadStr(303 + static_cast<int32_t>(aCalcType));
}

} // namespace

VELMIRA_CLASS_INFO(TppCalc, table)
{
    using C = TppCalc;
    table.Property("Alignment", &C::GetAlignment, &C::SetAlignment).Default(taLeftJustify);
    table.Property("AutoSize", &C::GetAutoSize, &C::SetAutoSize).Default(true);
    table.Property("CalcType", &C::GetCalcType, &C::SetCalcType).Default(ctDate);
    table.Property("CustomType", &C::GetCustomType, &C::SetCustomType).Default(dtDateTime);
    table.Property("DisplayFormat", &C::GetDisplayFormat, &C::SetDisplayFormat);
    table.Property("OnCalc", &C::OnCalc, &C::OnCalc).TypeName("TNotifyEvent");
    table.Property("OnFormat", &C::OnFormat, &C::OnFormat).TypeName("TppFormatEvent");
}

TppCalc::TppCalc(TComponent* aOwner) : TppCustomText(aOwner), FDateTime(Now())
{
    SetCacheRecordSize(sizeof(TCalcRecord));
    SetDrawCommandClass(TppDrawCalc::ClassInfo());
    SetDefaultPropName(QStringLiteral("CalcType"));
    SetDefaultPropEditType(etValueList);
    // Asks for traversal events in advance; they arrive once Init has registered this component
    // with the engine.
    TppEvents events = GetEventNotifies();
    events.Include(static_cast<uint8_t>(ppevTraversal));
    SetEventNotifies(events);
}

void TppCalc::SetCalcType(TppCalcType aValue)
{
    FCalcType = aValue;
    if (ReadingOrLoading())
        return;
    // Happens just outside loading, so that a CustomType read from the stream is not overwritten
    // when CalcType is read after it.
    FCustomType = CalcCustomType(aValue);
    if (Designing() && !Printing()) {
        SetCaption(GetText());
        PropertyChange();
    }
}

void TppCalc::SetCustomType(TppDataType aValue)
{
    // For the built-in kinds the type follows from CalcType, so a different one is ignored.
    // Loading is let through, because CustomType may be read before CalcType.
    if (ReadingOrLoading() || FCalcType == ctCustom)
        FCustomType = aValue;
}

// Stores the value and makes its type current, as the setters of TppVariable do, but with no
// change signal and no reset. The setters below behave alike.
void TppCalc::SetAsBoolean(bool aValue)
{
    FBoolean = aValue;
    FCustomType = dtBoolean;
}

void TppCalc::SetAsDateTime(TDateTime aValue)
{
    FDateTime = aValue;
    FCustomType = dtDateTime;
}

void TppCalc::SetAsFloat(double aValue)
{
    FDouble = aValue;
    FCustomType = dtDouble;
}

void TppCalc::SetAsInteger(int32_t aValue)
{
    FInteger = aValue;
    FCustomType = dtInteger;
}

void TppCalc::SetAsString(const QString& aValue)
{
    FString = aValue;
    FCustomType = dtString;
}

void TppCalc::SetText(const QString& aValue)
{
    // The other kinds produce their own text, so text assigned to them is dropped.
    if (FCalcType != ctCustom)
        return;
    SetAsString(aValue);
    inherited::SetText(aValue);
}

void TppCalc::SetDisplayFormat(const QString& aValue)
{
    inherited::SetDisplayFormat(aValue);
    if (Designing() && !Printing())
        SetCaption(GetText());
}

Variant TppCalc::GetValue()
{
    TppCustomReport* report = GetReport();
    const bool printing = Printing() && report;
    // There is no starting page number here: the report's own numbers are used, and 1 stands in
    // outside printing.
    const int32_t page = printing ? report->GetPageNo() : 1;
    const int32_t count = printing ? report->GetPageCount() : 1;
    switch (FCalcType) {
    case ctDate: return VarFromDateTime(Date());
    case ctDateTime: return VarFromDateTime(Now());
    case ctPrintDateTime: return VarFromDateTime(printing ? report->GetPrintDateTime() : Now());
    case ctPageCount: return Variant(count);
    case ctPageNo: return Variant(page);
    case ctPageSet:
    case ctPageSetDesc:
    case ctPageNoDesc: return Variant(PageText(ppCalcTypeToVarType(FCalcType), page, count));
    case ctTime: return VarFromDateTime(Time());
    case ctCustom:
        switch (FCustomType) {
        case dtBoolean: return Variant(FBoolean);
        case dtDate:
        case dtTime:
        case dtDateTime: return VarFromDateTime(FDateTime);
        case dtInteger: return Variant(FInteger);
        case dtDouble: return Variant(FDouble);
        case dtString: return Variant(FString);
        // Types without a field in this class, such as dtCurrency, give an empty string.
        default: return Variant(QString());
        }
    }
    return Variant(QString());
}

QString TppCalc::GetTextValue()
{
    const QString format = OnFormat ? QString() : GetDisplayFormat();
    const Variant value = GetValue();
    QString text;
    // The page texts are complete as they come. A custom calculation shows a fixed word in the
    // designer, since nothing has been computed there. A custom type that is neither typed nor a
    // string leaves the text empty, but the OnFormat handler below still runs and may supply one.
    if (FCalcType == ctPageSet || FCalcType == ctPageSetDesc || FCalcType == ctPageNoDesc)
        text = value.AsString();
    else if (FCalcType == ctCustom && Designing() && !Printing())
        text = QStringLiteral("Custom");
    else if (FCalcType != ctCustom || IsTypedValue(FCustomType) || FCustomType == dtString)
        text = ppFormat(format, FCustomType, value);
    if (OnFormat)
        OnFormat(this, GetDisplayFormat(), FCustomType, value, text);
    return text;
}

void TppCalc::Init()
{
    inherited::Init();
    if (TppCustomReport* report = GetReport())
        if (TppCustomEngine* engine = report->GetEngine())
            engine->AddEventNotify(this);
}

void TppCalc::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    TppCustomReport* report = GetReport();
    // The report is tested before its engine is read, and events from the engines of other reports
    // are ignored.
    if (aEventID == ppevTraversal && aCommunicator && report && aCommunicator == report->GetEngine())
        Compute();
}

void TppCalc::Compute()
{
    if (FCalcType != ctCustom || !Printing())
        return;
    // The clearing is put off until the next calculation, so the old value stays printable until
    // then. The flag is lowered at once, or the total would restart at each traversal. The date
    // starts from the current time and not from zero.
    if (GetResetOnCompute()) {
        FBoolean = false;
        FInteger = 0;
        FDouble = 0;
        FString.clear();
        FDateTime = Now();
        SetResetOnCompute(false);
    }
    if (OnCalc)
        OnCalc(this);
}

void TppCalc::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    if (auto* command = dynamic_cast<TppDrawCalc*>(aDrawCommand))
        command->SetCalcType(FCalcType);
    // FCustomType is right for built-in kinds too, because SetCalcType keeps it in step.
    aDrawCommand->SetDataType(FCustomType);
}

void TppCalc::SaveToCache(int32_t aCachePageNo)
{
    TCalcRecord record;
    record.Drawn = GetDrawComponent() ? 1 : 0;
    record.Boolean = FBoolean ? 1 : 0;
    record.DateTime = FDateTime;
    record.Integer = FInteger;
    record.Double = FDouble;
    // The record must have the size given to SetCacheRecordSize in the constructor, which uses
    // sizeof of the same struct.
    WriteCacheRecord(aCachePageNo, &record);
}

void TppCalc::RestoreFromCache(int32_t aCachePageNo)
{
    TCalcRecord record;
    // With no record for the page the present values stay as they are.
    if (!ReadCacheRecord(aCachePageNo, &record))
        return;
    SetDrawComponent(record.Drawn != 0);
    FBoolean = record.Boolean != 0;
    FDateTime = record.DateTime;
    FInteger = record.Integer;
    FDouble = record.Double;
}

// Old definitions stored a field type as the calculation's data type.
void TppCalc::ReadLegacyDataType(TReader* aReader)
{
    static const std::pair<const char*, TppDataType> types[] = {
        {"ftString", dtString},     {"ftSmallint", dtInteger}, {"ftInteger", dtInteger},   {"ftWord", dtInteger},
        {"ftBytes", dtInteger},     {"ftFloat", dtDouble},     {"ftCurrency", dtDouble},   {"ftBoolean", dtBoolean},
        {"ftDate", dtDate},         {"ftTime", dtTime},        {"ftDateTime", dtDateTime},
    };
    // The comparison is exact, and an unknown name leaves FCustomType as it was. Several old types
    // share a new one: ftSmallint and ftWord both become dtInteger, and ftCurrency becomes
    // dtDouble.
    const QString ident = aReader->ReadIdent();
    for (const auto& [name, type] : types)
        if (ident == QLatin1String(name))
            FCustomType = type;
}

void TppCalc::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    // Reading alone is supported: there is no writer and the last argument is false, so new
    // definitions do not contain this entry.
    aFiler->DefineProperty(
        QStringLiteral("DataType"), [this](TReader* r) { ReadLegacyDataType(r); }, nullptr, false);
}

void TppCalc::Convert(int32_t aVersionNo)
{
    inherited::Convert(aVersionNo);
    if (aVersionNo < 3000)
        FCustomType = CalcCustomType(FCalcType);
}

QString TppCalc::GetDescription()
{
    return GetName() + QStringLiteral(": ") + CalcTypeName(FCalcType);
}

// ---------------------------------------------------------------------------
// Replacing old calculations

void ppReplaceLegacyCalc(TppCalc* aCalc)
{
    // Without a calculation, a band or a report nothing happens and aCalc stays alive. Otherwise
    // aCalc is deleted at the end, and the caller must not use its pointer again.
    TppBand* band = aCalc ? aCalc->GetBand() : nullptr;
    TppCustomReport* report = band ? band->GetReport() : nullptr;
    if (!report)
        return;
    TppCustomText* replacement = nullptr;
    // A custom calculation needs a handler and becomes a variable; the built-in kinds map directly
    // to a kind of system variable.
    if (aCalc->GetCalcType() == ctCustom) {
        auto* variable = static_cast<TppVariable*>(CreateNamedComponent(report, TppVariable::ClassInfo()));
        variable->SetDataType(aCalc->GetCustomType());
        // The old handler takes just the sender, so it goes to OldOnCalc and not to OnCalc, whose
        // handlers also take a value.
        variable->OldOnCalc = aCalc->OnCalc;
        variable->OnFormat = aCalc->OnFormat;
        replacement = variable;
    } else {
        auto* system = static_cast<TppSystemVariable*>(CreateNamedComponent(report, TppSystemVariable::ClassInfo()));
        system->SetVarType(ppCalcTypeToVarType(aCalc->GetCalcType()));
        replacement = system;
    }
    replacement->SetBand(band);
    replacement->mmSetBounds(aCalc->GetmmLeft(), aCalc->GetmmTop(), aCalc->GetmmWidth(), aCalc->GetmmHeight());
    replacement->SetAlignment(aCalc->GetAlignment());
    replacement->SetAutoSize(aCalc->GetAutoSize());
    replacement->SetColor(aCalc->GetColor());
    replacement->SetDisplayFormat(aCalc->GetDisplayFormat());
    replacement->SetFont(aCalc->GetFont());
    replacement->SetTransparent(aCalc->GetTransparent());
    replacement->SetUserName(aCalc->GetUserName());
    replacement->SetVisible(aCalc->GetVisible());
    replacement->SetWordWrap(aCalc->GetWordWrap());
    replacement->OnDrawCommandClick = aCalc->OnDrawCommandClick;
    replacement->OnDrawCommandCreate = aCalc->OnDrawCommandCreate;
    replacement->OnGetText = aCalc->OnGetText;
    replacement->OnPrint = aCalc->OnPrint;
    // The name is copied before the component is deleted and assigned after, because two
    // components of one owner cannot bear the same name at the same time.
    const QString name = aCalc->GetName();
    delete aCalc;
    replacement->SetName(name);
}

// ---------------------------------------------------------------------------
// Adapters

namespace {

const std::vector<TAdapterEvent>& VariableEvents()
{
    // A local static is built on the first call, so the adapter's constructor can use it whatever
    // the order in which globals are set up. The returned reference stays valid until the program
    // ends.
    static const std::vector<TAdapterEvent> events = {{"OnCalc", ppevCalc, true}, {"OnReset", ppevReset, true}};
    return events;
}

TClass CommunicatorClass()
{
    return TppCommunicator::ClassInfo();
}

const std::vector<TAdapterName<TppVariable>>& VariableNames()
{
    using T = TppVariable;
    // The three date names share these functions because there is one date field; they differ just
    // in the type announced. Assigning through any of them makes the variable dtDateTime.
    const auto date = [](T& t) { return TraValue(VarFromDateTime(t.GetAsDateTime())); };
    const auto setDate = [](T& t, const TraValue& v) { t.SetAsDateTime(v.AsVariant().AsDateTime()); };
    // Each row gives a name, its type, an enum name or class where needed, and a getter and
    // setter. Going through the public setters gives an assignment by name the same effects as one
    // in code, including change signals. An object of the wrong class becomes null in the
    // dynamic_cast and so clears the component.
    static const std::vector<TAdapterName<T>> names = {
        {"AsBoolean", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetAsBoolean()); },
         [](T& t, const TraValue& v) { t.SetAsBoolean(AsBool(v)); }},
        {"AsChar", daChar, nullptr, nullptr, [](T& t) { return TraValue(t.GetAsChar()); },
         [](T& t, const TraValue& v) { t.SetAsChar(QChar(static_cast<char16_t>(v.AsOrdinal()))); }},
        {"AsCurrency", daCurrency, nullptr, nullptr, [](T& t) { return TraValue(t.GetAsCurrency()); },
         [](T& t, const TraValue& v) { t.SetAsCurrency(v.AsCurrency()); }},
        {"AsDateTime", daDateTime, nullptr, nullptr, date, setDate},
        {"AsDate", daDate, nullptr, nullptr, date, setDate},
        {"AsDouble", daDouble, nullptr, nullptr, [](T& t) { return TraValue(t.GetAsDouble()); },
         [](T& t, const TraValue& v) { t.SetAsDouble(static_cast<double>(v.AsFloat())); }},
        {"AsExtended", daExtended, nullptr, nullptr, [](T& t) { return TraValue(t.GetAsExtended()); },
         [](T& t, const TraValue& v) { t.SetAsExtended(v.AsFloat()); }},
        {"AsInteger", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetAsInteger()); },
         [](T& t, const TraValue& v) { t.SetAsInteger(static_cast<int32_t>(v.AsOrdinal())); }},
        {"AsSingle", daSingle, nullptr, nullptr, [](T& t) { return TraValue(t.GetAsSingle()); },
         [](T& t, const TraValue& v) { t.SetAsSingle(static_cast<float>(v.AsFloat())); }},
        {"AsString", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetAsString()); },
         [](T& t, const TraValue& v) { t.SetAsString(v.AsString()); }},
        {"AsTime", daTime, nullptr, nullptr, date, setDate},
        {"Value", daVariant, nullptr, nullptr, [](T& t) { return TraValue(t.GetValue()); },
         [](T& t, const TraValue& v) { t.SetValue(v.AsVariant()); }},
        {"CalcOrder", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetCalcOrder()); },
         [](T& t, const TraValue& v) { t.SetCalcOrder(static_cast<int32_t>(v.AsOrdinal())); }},
        {"CalcComponent", daClass, nullptr, CommunicatorClass, [](T& t) { return TraValue(t.GetCalcComponent()); },
         [](T& t, const TraValue& v) { t.SetCalcComponent(dynamic_cast<TppCommunicator*>(v.AsObject())); }},
        {"ResetComponent", daClass, nullptr, CommunicatorClass,
         [](T& t) { return TraValue(t.GetResetComponent()); },
         [](T& t, const TraValue& v) { t.SetResetComponent(dynamic_cast<TppCommunicator*>(v.AsObject())); }},
        {"CalcType", daEnum, "TppVarEventType", nullptr, [](T& t) { return TraValue(t.GetCalcType()); },
         [](T& t, const TraValue& v) { t.SetCalcType(static_cast<TppVarEventType>(v.AsOrdinal())); }},
        {"ResetType", daEnum, "TppVarEventType", nullptr, [](T& t) { return TraValue(t.GetResetType()); },
         [](T& t, const TraValue& v) { t.SetResetType(static_cast<TppVarEventType>(v.AsOrdinal())); }},
        {"DataType", daEnum, "TppDataType", nullptr, [](T& t) { return TraValue(t.GetDataType()); },
         [](T& t, const TraValue& v) { t.SetDataType(static_cast<TppDataType>(v.AsOrdinal())); }},
    };
    return names;
}

const std::vector<TAdapterName<TppSystemVariable>>& SystemVariableNames()
{
    using T = TppSystemVariable;
    // DataType has an empty setter, since the type follows from VarType and cannot be assigned.
    static const std::vector<TAdapterName<T>> names = {
        {"VarType", daEnum, "TppVarType", nullptr, [](T& t) { return TraValue(t.GetVarType()); },
         [](T& t, const TraValue& v) { t.SetVarType(static_cast<TppVarType>(v.AsOrdinal())); }},
        {"DataType", daEnum, "TppDataType", nullptr, [](T& t) { return TraValue(t.GetDataType()); }, {}},
        {"DisplayFormat", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetDisplayFormat()); },
         [](T& t, const TraValue& v) { t.SetDisplayFormat(v.AsString()); }},
    };
    return names;
}

} // namespace

VELMIRA_CLASS_INFO(TraTppVariableRTTI, table) {}

TraTppVariableRTTI::TraTppVariableRTTI() : TraNamedRTTI(VariableNames(), VariableEvents()) {}

void TraTppVariableRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    for (const auto& name : VariableNames())
        aPropList.AddProp(QLatin1String(name.Name));
    aPropList.AddMethod(QStringLiteral("SaveToCache"));
}

void TraTppVariableRTTI::GetEventList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetEventList(aClass, aPropList);
    // OldOnCalc is in the published table for the sake of converted calculations, but it is not
    // offered as an event of its own.
    aPropList.RemoveProp(QStringLiteral("OldOnCalc"));
}

TClass TraTppVariableRTTI::RefClass() const
{
    return TppVariable::ClassInfo();
}

bool TraTppVariableRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (ppSameText(aPropName, QLatin1String("SaveToCache"))) {
        aPropRec = MethodToRec(QStringLiteral("SaveToCache"), true);
        return true;
    }
    return TraNamedRTTI::GetPropRec(aClass, aPropName, aPropRec);
}

// The parameters must match their users: CallMethod reads the page number at index 0, and
// RunValueEvent passes one variant named Value to be changed in place.
std::unique_ptr<TraParamList> TraTppVariableRTTI::GetParams(const QString& aMethodName) const
{
    auto params = std::make_unique<TraParamList>();
    if (ppSameText(aMethodName, QLatin1String("SaveToCache")))
        params->AddParam(QStringLiteral("aCachePageNo"), daInteger, false, true);
    else if (FindEvent(VariableEvents(), aMethodName))
        params->AddParam(QStringLiteral("Value"), daVariant, true);
    else
        return inherited::GetParams(aMethodName);
    return params;
}

// Handles SaveToCache on a variable and leaves other names and objects to the base class. Without
// parameters there is no page number, so nothing is saved, yet the call counts as handled.
bool TraTppVariableRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                    TraParamList* aParams) const
{
    auto* variable = dynamic_cast<TppVariable*>(aObject);
    if (!variable || !ppSameText(aMethodName, QLatin1String("SaveToCache")))
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    if (aParams) {
        TraValue page;
        aParams->GetParamValue(0, &page);
        variable->SaveToCache(static_cast<int32_t>(page.AsOrdinal()));
    }
    return true;
}

VELMIRA_CLASS_INFO(TraTppSystemVariableRTTI, table) {}

TraTppSystemVariableRTTI::TraTppSystemVariableRTTI() : TraNamedRTTI(SystemVariableNames()) {}

void TraTppSystemVariableRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    // DataType is missing from the class's published table, unlike VarType and DisplayFormat, so
    // it has to be added by hand.
    aPropList.AddProp(QStringLiteral("DataType"));
}

TClass TraTppSystemVariableRTTI::RefClass() const
{
    return TppSystemVariable::ClassInfo();
}

void RegisterVarClasses()
{
    // The initializer of a local static runs once, so repeated calls do not register the classes
    // again.
    static const bool registered = [] {
        RegisterClasses({TppVariable::ClassInfo(), TppSystemVariable::ClassInfo(), TppCalc::ClassInfo()});
        RegisterRTTIClass(RTTIClass<TraTppVariableRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppSystemVariableRTTI>());
        return true;
    }();
    (void)registered;
}
