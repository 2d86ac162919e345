/*
 * Puts a data set behind the report's pipeline interface: record movement, typed field reads,
 * bookmarks, streams and edits all end at the data set held in FDataSet. A data link reports when
 * that data set opens, closes or changes. ActiveChanged then refreshes the pointer, closes the
 * pipeline or passes the change on, and marks the fields so that Notify rebuilds them later. Most
 * field access goes through LookupField, which steers a second link to the wanted field. Changing
 * the data source or data set also advances the read version, so values read from the old one can
 * be told apart.
 */
#include "report/model/ppDBPipe.h"

#include "platform/data/Fields.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppUtils.h"

#include <algorithm>
#include <vector>

namespace {

// A local static is built on first use, so the hook exists even for a call made during static
// initialisation. Every pipeline shares it.
TppDataSetHook& UpdateHook()
{
    static TppDataSetHook hook;
    return hook;
}

bool& StringTrim()
{
    static bool trim = false;
    return trim;
}

// Null is accepted and counts as not being destroyed, so callers can pass their pointers
// unchecked.
bool IsDestroying(const TComponent* aComponent)
{
    return aComponent && aComponent->GetComponentState().Contains(csDestroying);
}

// Memo fields and every field that is no BLOB travel as text.
bool TravelsAsText(TField* aField)
{
    // A memo field is itself a BLOB field, so the second test alone would send it as raw bytes.
    return dynamic_cast<TMemoField*>(aField) || !dynamic_cast<TBlobField*>(aField);
}

// Finds the master link by property name, because data set classes share no common member for it.
// DataSource is tried first and wins if a class has both names; a property of that name that holds
// no object is passed over.
const TPropInfo* MasterSourceProp(TDataSet* aDataSet)
{
    for (const char* name : {"DataSource", "MasterSource"}) {
        const TPropInfo* info = GetPropInfo(aDataSet, QLatin1String(name));
        if (info && info->Kind == tkClass)
            return info;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// TppDBDataLink

VELMIRA_CLASS_INFO(TppDBDataLink, table) {}

void TppDBDataLink::ActiveChanged()
{
    if (OnActiveChanged)
        OnActiveChanged(this);
}

// Uses the same callback as DataSetChanged, so a pipeline listening to this link runs its
// DataChange here too.
void TppDBDataLink::CheckBrowseMode()
{
    if (OnDataSetChanged)
        OnDataSetChanged(this);
}

void TppDBDataLink::DataSetChanged()
{
    if (OnDataSetChanged)
        OnDataSetChanged(this);
}

void TppDBDataLink::LayoutChanged()
{
    if (OnLayoutChanged)
        OnLayoutChanged(this);
}

// ---------------------------------------------------------------------------
// TppBookmarkList

TppBookmark TppBookmarkList::Add(const TBookmark& aBookmark)
{
    // The counter only rises here, and Remove does not lower it, so a freed handle is not given to
    // another bookmark while old copies of it may still be around.
    if (FLastKey >= MaxKey)
        throw EDataError(QStringLiteral("TppBookmarkList.Add: no bookmark handles left"));
    ++FLastKey;
    FItems.insert(FLastKey, aBookmark);
    return FLastKey;
}

bool TppBookmarkList::Remove(TppBookmark aKey)
{
    return FItems.remove(aKey) > 0;
}

// An unknown or removed key gives an empty bookmark instead of an error, and GotoBookmark relies
// on that to detect it.
TBookmark TppBookmarkList::GetItemForKey(TppBookmark aKey) const
{
    return FItems.value(aKey);
}

// ---------------------------------------------------------------------------
// TppDBPipeline

VELMIRA_CLASS_INFO(TppDBPipeline, table)
{
    table.Property("DataSource", &TppDBPipeline::GetDataSource, &TppDBPipeline::SetDataSource);
    // A declared default is the value that streaming may leave out, so it has to agree with the
    // value a new pipeline starts with; otherwise a saved report would load with a different
    // setting.
    table.Property("CloseDataSource", &TppDBPipeline::GetCloseDataSource, &TppDBPipeline::SetCloseDataSource)
        .Default(false);
    table.Property("OpenDataSource", &TppDBPipeline::GetOpenDataSource, &TppDBPipeline::SetOpenDataSource)
        .Default(true);
    table.Property("RefreshAfterPost", &TppDBPipeline::GetRefreshAfterPost, &TppDBPipeline::SetRefreshAfterPost)
        .Default(false);
    table.Property("AutoCreateFields", &TppDBPipeline::GetAutoCreateFields, &TppDBPipeline::SetAutoCreateFields)
        .Default(true);
    // Not stored: FindDetailPipelines can set this link again from the data set's own master
    // source.
    table.Property("MasterDataPipeline", &TppDBPipeline::GetMasterDataPipeline,
                   &TppDBPipeline::SetMasterDataPipeline)
        .Stored(false);
    table.Property("MasterFieldLinks", &TppDBPipeline::GetMasterFieldLinks, &TppDBPipeline::SetMasterFieldLinks)
        .Stored(false);
    table.Property("MoveBy", &TppDBPipeline::GetMoveBy, &TppDBPipeline::SetMoveBy).Default(1);
    table.Property("RangeEnd", &TppDBPipeline::GetRangeEnd, &TppDBPipeline::SetRangeEnd).Default(reLastRecord);
    table.Property("RangeEndCount", &TppDBPipeline::GetRangeEndCount, &TppDBPipeline::SetRangeEndCount).Default(0);
    table.Property("RangeBegin", &TppDBPipeline::GetRangeBegin, &TppDBPipeline::SetRangeBegin)
        .Default(rbFirstRecord);
    table.Property("SkipWhenNoRecords", &TppDBPipeline::GetSkipWhenNoRecords, &TppDBPipeline::SetSkipWhenNoRecords)
        .Default(true);
    table.Property("UserName", &TppDBPipeline::GetUserName, &TppDBPipeline::SetUserName);
    table.Property("Visible", &TppDBPipeline::GetVisible, &TppDBPipeline::SetVisible).Default(true);
    // For events the same member pointer serves as reader and writer, and the type name is given
    // by hand.
    table.Property("AfterClose", &TppDBPipeline::AfterClose, &TppDBPipeline::AfterClose).TypeName("TNotifyEvent");
    table.Property("AfterOpen", &TppDBPipeline::AfterOpen, &TppDBPipeline::AfterOpen).TypeName("TNotifyEvent");
    table.Property("BeforeClose", &TppDBPipeline::BeforeClose, &TppDBPipeline::BeforeClose)
        .TypeName("TNotifyEvent");
    table.Property("BeforeOpen", &TppDBPipeline::BeforeOpen, &TppDBPipeline::BeforeOpen).TypeName("TNotifyEvent");
    table.Property("OnDataChange", &TppDBPipeline::OnDataChange, &TppDBPipeline::OnDataChange)
        .TypeName("TNotifyEvent");
    table.Property("OnFirst", &TppDBPipeline::OnFirst, &TppDBPipeline::OnFirst).TypeName("TNotifyEvent");
    table.Property("OnGetFieldValue", &TppDBPipeline::OnGetFieldValue, &TppDBPipeline::OnGetFieldValue)
        .TypeName("TppOnGetFieldValueEvent");
    table.Property("OnGotoBookmark", &TppDBPipeline::OnGotoBookmark, &TppDBPipeline::OnGotoBookmark)
        .TypeName("TNotifyEvent");
    table.Property("OnLast", &TppDBPipeline::OnLast, &TppDBPipeline::OnLast).TypeName("TNotifyEvent");
    table.Property("OnMasterRecordPositionChange", &TppDBPipeline::OnMasterRecordPositionChange,
                   &TppDBPipeline::OnMasterRecordPositionChange)
        .TypeName("TNotifyEvent");
    table.Property("OnNext", &TppDBPipeline::OnNext, &TppDBPipeline::OnNext).TypeName("TNotifyEvent");
    table.Property("OnPrior", &TppDBPipeline::OnPrior, &TppDBPipeline::OnPrior).TypeName("TNotifyEvent");
    table.Property("OnRecordPositionChange", &TppDBPipeline::OnRecordPositionChange,
                   &TppDBPipeline::OnRecordPositionChange)
        .TypeName("TNotifyEvent");
    table.Property("OnTraversal", &TppDBPipeline::OnTraversal, &TppDBPipeline::OnTraversal)
        .TypeName("TNotifyEvent");
}

TppDBPipeline::TppDBPipeline(TComponent* aOwner)
    : TppCustomDataPipeline(aOwner), FDataLink(std::make_unique<TppDBDataLink>()),
      FFieldDataLink(std::make_unique<TFieldDataLink>())
{
    // The callbacks capture this, which holds because the pipeline owns the link and releases it
    // in its destructor. The field link gets no callbacks; it is only used for lookups.
    FDataLink->OnActiveChanged = [this](TObject*) { ActiveChanged(); };
    FDataLink->OnDataSetChanged = [this](TObject*) { DataChange(); };
}

TppDBPipeline::~TppDBPipeline()
{
    // Closing comes first, while the links and the bookmark cache still exist. Destroying() then
    // sets the state that makes ActiveChanged return before it touches fields.
    Close();
    Destroying();
    FDataLink.reset();
    FFieldDataLink.reset();
    FBookmarkCache.Clear();
}

void TppDBPipeline::RegisterDataSetUpdateHook(TppDataSetHook aDataSetHook)
{
    // Replaces the one hook for all pipelines; an empty function switches it off, since
    // RunUpdateHook tests it before the call.
    UpdateHook() = std::move(aDataSetHook);
}

void TppDBPipeline::SetStringTrim(bool aValue)
{
    StringTrim() = aValue;
}

void TppDBPipeline::RunUpdateHook()
{
    if (UpdateHook())
        UpdateHook()(this, FDataSet);
}

// ---- Data source and dataset

TDataSource* TppDBPipeline::GetDataSource() const
{
    return FDataLink ? FDataLink->GetDataSource() : nullptr;
}

// FDataSource is stored before the link is told, because the link may call ActiveChanged at once
// and that reads it. FDataSet is taken from the link afterwards. Passing null detaches the
// pipeline and leaves FDataSet null as well.
void TppDBPipeline::SetDataSource(TDataSource* aValue)
{
    FDataSource = aValue;
    FDataLink->SetDataSource(aValue);
    FDataSet = FDataLink->GetDataSet();
    AdvanceReadVersion();
    // Asks to be told when the source or data set is destroyed, so that Notification can drop the
    // raw pointers.
    if (aValue)
        aValue->FreeNotification(this);
    if (FDataSet)
        FDataSet->FreeNotification(this);
    // Fields are only marked here; Notify builds them at the next data change.
    MarkFieldsOutOfSync();
}

TDataSource* TppDBPipeline::GetMasterDataSource() const
{
    if (!FDataSet)
        return nullptr;
    const TPropInfo* info = MasterSourceProp(FDataSet);
    // The cast gives null when the property is empty or holds some other class, so callers see
    // both cases as having no master.
    return info ? dynamic_cast<TDataSource*>(GetObjectProp(FDataSet, info)) : nullptr;
}

void TppDBPipeline::SetMasterDataSource(TDataSource* aValue)
{
    if (!FDataSet)
        return;
    if (const TPropInfo* info = MasterSourceProp(FDataSet))
        SetObjectProp(FDataSet, info, aValue);
}

void TppDBPipeline::Notification(TComponent* aComponent, TOperation aOperation)
{
    inherited::Notification(aComponent, aOperation);
    if (aOperation != opRemove)
        return;
    // The source is going but its data set may live on, so Close runs while FDataSet is still set
    // and can close it. The pointers and both links are cleared only after that.
    if (aComponent == FDataSource) {
        Close();
        FDataSource = nullptr;
        FDataSet = nullptr;
        AdvanceReadVersion();
        FDataLink->SetDataSource(nullptr);
        FFieldDataLink->SetDataSource(nullptr);
    } else if (aComponent == FDataSet) {
        // Told while it is being destroyed: closing must not read it.
        FDataSet = nullptr;
        AdvanceReadVersion();
        Close();
    }
}

// Handles opening, closing and detaching alike. A data set that is attached but inactive leads to
// Close, as does one the source has dropped or one being destroyed; an active one leads to
// DataChange.
void TppDBPipeline::ActiveChanged()
{
    // Taken before FDataSet is reassigned or cleared below, since the test needs the old pointer.
    const bool sourceGoing = IsDestroying(FDataSource) || IsDestroying(FDataSet);
    if (FDataLink->GetActive())
        FDataSet = FDataLink->GetDataSet();
    // A source that let go of its dataset leaves the pipeline none to read,
    // nor to close.
    const bool letGo = FDataSet && !FDataLink->GetDataSet();
    if (letGo)
        FDataSet = nullptr;
    AdvanceReadVersion();
    if (sourceGoing || letGo || (!IsDestroying(this) && FDataSet && !FDataSet->GetActive()))
        Close();
    else
        DataChange();
    // During destruction the fields and listeners are left alone.
    if (IsDestroying(this))
        return;
    // Clearing the name makes the next LookupField bind again, as its name comparison then fails.
    // Otherwise it could go on using a field object from before the data set was closed or
    // reopened.
    FFieldDataLink->SetFieldName(QString());
    // Only automatically created fields are replaced or freed; fields defined by hand survive a
    // close and reopen.
    if (GetAutoCreateFields()) {
        if (GetActiveState())
            MarkFieldsOutOfSync();
        else
            FreeFields();
    }
    ActiveChange();
}

// Carries out the rebuild that MarkFieldsOutOfSync put off. Messages from other communicators are
// ignored, so only this pipeline's own data change triggers it.
void TppDBPipeline::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aCommunicator == this && aOperation == ppopDataChange && GetFieldsOutOfSync())
        CreateDefaultFields();
}

// Links pipelines by their data sets: if this pipeline uses source S and another pipeline's data
// set names S as its master source, that one becomes a detail of this one.
void TppDBPipeline::FindDetailPipelines(const std::vector<TppDataPipeline*>& aPipelines)
{
    inherited::FindDetailPipelines(aPipelines);
    TDataSource* source = GetDataSource();
    if (!source)
        return;
    // A reference and not a copy, so a detail added in this loop is found by the duplicate check
    // if aPipelines lists it again.
    const std::vector<TppDataPipeline*>& details = *GetDetailPipelines();
    for (TppDataPipeline* pipeline : aPipelines) {
        auto* detail = dynamic_cast<TppDBPipeline*>(pipeline);
        if (!detail || detail == this || std::find(details.begin(), details.end(), detail) != details.end())
            continue;
        if (detail->GetMasterDataSource() != source)
            continue;
        detail->SetMasterDataPipeline(this);
        // The setter may not accept this master, so the detail is added only once the link is seen
        // to hold.
        if (detail->GetMasterDataPipeline() == this)
            AddDetailPipeline(detail);
    }
}

// ---- Primitives

bool TppDBPipeline::GetActiveState()
{
    return FDataLink && FDataLink->GetActive();
}

void TppDBPipeline::OpenDataSet()
{
    // A data set in the middle of its destruction must not be opened or asked for notifications.
    if (IsDestroying(FDataSet))
        return;
    // Read from the link again, because the source may have been given another data set since.
    FDataSet = FDataLink->GetDataSet();
    AdvanceReadVersion();
    if (!FDataSet)
        return;
    FDataSet->FreeNotification(this);
    // With OpenDataSource off, the data set stays closed until someone else opens it; an open one
    // is not opened again.
    if (!FOpenDataSource || FDataSet->GetActive())
        return;
    try {
        FDataSet->Open();
    } catch (const Exception& error) {
        // Open errors of whatever kind reach the caller as one exception type, with the message
        // kept.
        throw EDataError(error.Message());
    }
}

// The data set is closed only if CloseDataSource is on. FDataSet is null here when Notification
// has already dropped a dying data set, and then nothing is touched.
void TppDBPipeline::CloseDataSet()
{
    if (FCloseDataSource && FDataSet)
        FDataSet->Close();
}

// Without a data set both this and CheckEOF answer true, so the pipeline looks empty and a loop
// over its records ends at once.
bool TppDBPipeline::CheckBOF()
{
    return !FDataSet || FDataSet->GetBOF();
}

bool TppDBPipeline::CheckEOF()
{
    return !FDataSet || FDataSet->GetEOF();
}

// The data set is not moved if it already stands at the start, but the inherited step runs in
// every case to keep the pipeline's own state in line.
void TppDBPipeline::GotoFirstRecord()
{
    if (FDataSet && FDataSet->GetActive() && !FDataSet->GetBOF())
        FDataSet->First();
    inherited::GotoFirstRecord();
}

void TppDBPipeline::GotoLastRecord()
{
    if (FDataSet && FDataSet->GetActive() && !FDataSet->GetEOF())
        FDataSet->Last();
    inherited::GotoLastRecord();
}

// Returns how far the cursor really moved, which near either end can be less than asked for. A
// closed or absent data set gives 0.
int32_t TppDBPipeline::MoveRecords(int32_t aCount)
{
    return FDataSet && FDataSet->GetActive() ? FDataSet->MoveBy(aCount) : 0;
}

QString TppDBPipeline::GetDataSetName()
{
    return FDataSet ? FDataSet->GetName() : QString();
}

// ---- Fields

TField* TppDBPipeline::LookupField(const QString& aFieldName)
{
    TDataSource* source = FDataLink->GetDataSource();
    if (FFieldDataLink->GetDataSource() != source)
        FFieldDataLink->SetDataSource(source);
    // The link remembers the last name, so repeated reads of one field skip the search. Case is
    // ignored: "Name" followed by "NAME" uses the same binding.
    if (FFieldDataLink->GetFieldName().compare(aFieldName, Qt::CaseInsensitive) != 0) {
        try {
            FFieldDataLink->SetFieldName(aFieldName);
        } catch (const EDatabaseError&) {
            // The failed name is cleared, or the next call would take it for the current one and
            // skip the binding. Callers have to expect null for an unknown field.
            FFieldDataLink->SetFieldName(QString());
            return nullptr;
        }
    }
    TField* field = FFieldDataLink->GetField();
    // A closed dataset's link keeps the name but finds no field.
    if (!field && FDataSet)
        field = FDataSet->FindField(aFieldName);
    return field;
}

QString TppDBPipeline::GetDefaultFieldAlias(const QString& aFieldName)
{
    TField* field = LookupField(aFieldName);
    return field ? field->GetDisplayName() : aFieldName;
}

// Gives 0 for an unknown field, for no records and for a value that is no number, such as the text
// "abc", so 0 alone does not prove that a value was read.
double TppDBPipeline::GetFieldAsDouble(const QString& aFieldName)
{
    TField* field = LookupField(aFieldName);
    if (!field || NoRecords())
        return 0;
    try {
        return field->GetAsFloat();
    } catch (const EConvertError&) {
        return 0;
    } catch (const EDatabaseError&) {
        return 0;
    }
}

// The text is returned as the field gives it; the trim setting acts only in ReadFieldValue.
QString TppDBPipeline::GetFieldAsString(const QString& aFieldName)
{
    TField* field = LookupField(aFieldName);
    return field && !NoRecords() ? field->GetAsString() : QString();
}

QUuid TppDBPipeline::GetFieldAsGuid(const QString& aFieldName)
{
    TField* field = LookupField(aFieldName);
    if (!field || NoRecords())
        return {};
    // A GUID field hands over its value directly. Any other field is parsed from its text, and an
    // error in the parsing is not caught here.
    if (auto* guidField = dynamic_cast<TGuidField*>(field))
        return guidField->GetAsGuid();
    return StringToGUID(field->GetAsString());
}

// Returns the field object itself and no copy, so the caller must not free it. Fields that are no
// BLOB give null.
TObject* TppDBPipeline::GetFieldAsPicture(const QString& aFieldName)
{
    TField* field = LookupField(aFieldName);
    return field && !NoRecords() ? dynamic_cast<TBlobField*>(field) : nullptr;
}

// Unknown fields and an empty data set count as null, so a false answer means there is a value to
// read.
bool TppDBPipeline::GetFieldIsNull(const QString& aFieldName)
{
    TField* field = LookupField(aFieldName);
    return !field || NoRecords() || field->IsNull();
}

bool TppDBPipeline::GetFieldIsCalculated(const QString& aFieldName)
{
    TField* field = LookupField(aFieldName);
    return field && field->GetCalculated();
}

TAlignment TppDBPipeline::GetFieldAlignment(const QString& aFieldName)
{
    TField* field = LookupField(aFieldName);
    return field ? field->GetAlignment() : inherited::GetFieldAlignment(aFieldName);
}

// A width of 0 means that none is set, and the data set's field is asked instead. A stored width
// of 12 is returned as it is; 0 with a field display width of 20 gives 20. With automatic fields
// the stored width is not consulted.
int32_t TppDBPipeline::GetFieldDisplayWidth(const QString& aFieldName)
{
    int32_t width = GetAutoCreateFields() ? 0 : inherited::GetFieldDisplayWidth(aFieldName);
    if (width == 0)
        if (TField* field = LookupField(aFieldName))
            width = field->GetDisplayWidth();
    return width;
}

int32_t TppDBPipeline::GetFieldSize(const QString& aFieldName)
{
    int32_t size = GetAutoCreateFields() ? 0 : inherited::GetFieldSize(aFieldName);
    if (size == 0)
        if (TField* field = LookupField(aFieldName))
            size = field->GetSize();
    return size;
}

// The result also decides how ReadFieldValue reads a field. For example, ftWideMemo becomes dtMemo
// and is read as text, while ftFmtMemo becomes dtBLOB and reads as Null. Types not listed are
// treated as strings.
TppDataType TppDBPipeline::DataTypeOf(TFieldType aFieldType)
{
    switch (aFieldType) {
    case ftSmallint:
    case ftInteger:
    case ftByte:
        return dtInteger;
    case ftWord:
    case ftAutoInc:
        return dtLongint;
    case ftBoolean:
        return dtBoolean;
    case ftFloat:
    case ftBCD:
    case ftFMTBcd:
    case ftExtended:
        return dtDouble;
    case ftSingle:
        return dtSingle;
    case ftCurrency:
        return dtCurrency;
    case ftDate:
        return dtDate;
    case ftTime:
        return dtTime;
    case ftDateTime:
    case ftTimeStamp:
        return dtDateTime;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
        return dtBLOB;
    case ftMemo:
    case ftOraClob:
    case ftWideMemo:
        return dtMemo;
    case ftGraphic:
        return dtGraphic;
    case ftLargeint:
        return dtLargeInt;
    case ftGuid:
        return dtGUID;
    default:
        return dtString;
    }
}

// Asks in order of precedence: the field object, then the inherited definition if fields are not
// automatic, and last the data set's field. A type set in the pipeline therefore overrides that of
// the data.
TppDataType TppDBPipeline::GetFieldDataType(const QString& aFieldName)
{
    TppDataType dataType = dtNotKnown;
    TppField* fieldObject = GetFieldForName(aFieldName);
    if (fieldObject && fieldObject->GetDataType() != dtNotKnown)
        dataType = fieldObject->GetDataType();
    else if (!GetAutoCreateFields())
        dataType = inherited::GetFieldDataType(aFieldName);
    if (dataType != dtNotKnown)
        return dataType;
    // A closed data set may not have its field objects yet, so asking for a type can open the
    // pipeline as a side effect.
    if (!GetActiveState()) {
        try {
            Open();
        } catch (const Exception&) {
            // The type stays unknown; the caller decides what that means.
        }
    }
    if (TField* field = LookupField(aFieldName))
        dataType = DataTypeOf(field->GetDataType());
    return dataType;
}

Variant TppDBPipeline::ReadFieldValue(TField* aField, TppDataType aDataType) const
{
    switch (aDataType) {
    case dtBoolean: {
        auto* boolean = dynamic_cast<TBooleanField*>(aField);
        // A boolean with display texts yields a string and not a boolean: with "Yes;No", true
        // comes back as "Yes". Code that uses the value has to accept both kinds.
        if (boolean && !boolean->GetDisplayValues().isEmpty())
            return Variant(aField->GetAsString());
        return Variant(aField->GetAsBoolean());
    }
    case dtDate:
    case dtTime:
    case dtDateTime:
        return VarFromDateTime(aField->GetAsDateTime());
    case dtInteger:
    case dtLongint:
        return Variant(aField->GetAsInteger());
    case dtSingle:
    case dtDouble:
    case dtExtended:
        return Variant(aField->GetAsFloat());
    case dtCurrency:
        return Variant(aField->GetAsCurrency());
    case dtChar:
    case dtString:
    case dtMemo:
        return Variant(StringTrim() ? TrimRight(aField->GetAsString()) : aField->GetAsString());
    case dtLargeInt:
        return Variant(aField->GetAsLargeInt());
    case dtGUID:
        return Variant(aField->GetAsString());
    default:
        // BLOB, graphic and unknown types have no variant form here; GetFieldAsPicture and
        // GetFieldAsStream give access to such contents.
        return Null();
    }
}

// Returns false if values must not be tied to a version, as with an OnGetFieldValue handler, whose
// answers may differ on each call. Otherwise the trim setting takes the lowest bit: an own version
// of 7 gives 14 untrimmed and 15 trimmed, and 8 starts at 16, so the two never collide.
bool TppDBPipeline::GetReadVersion(TppReadVersion& aVersion)
{
    // Without records every field reads null, cheaply, whatever the state
    // that says so came from.
    if (OnGetFieldValue || NoRecords())
        return false;
    // Texts are read trimmed or not as the setting shared by every pipeline says.
    aVersion = {GetOwnReadVersion() * 2 + (StringTrim() ? 1 : 0), FDataSet ? FDataSet->GetDataVersion() : 0};
    return true;
}

Variant TppDBPipeline::GetFieldValue(const QString& aFieldName)
{
    // A closed data set reads as Null and is not opened for the read.
    if (!FDataSet || !FDataSet->GetActive())
        return Null();
    TField* field = FDataSet->FindField(aFieldName);
    if (!field || NoRecords() || field->IsNull())
        return Null();
    Variant value;
    try {
        value = ReadFieldValue(field, GetFieldDataType(aFieldName));
    } catch (const EConvertError&) {
        // A value the pipeline's type cannot read (a stored field object
        // that disagrees with the data) reads as no value.
        return Null();
    } catch (const EDatabaseError&) {
        return Null();
    }
    // The handler comes last, so it runs only for values that were read. Null or unknown fields
    // and failed conversions have returned before this point.
    DoOnGetFieldValue(aFieldName, value);
    return value;
}

// Answers as building them would find the dataset: open (a closed one would
// be opened on the way) and its field names, in order, the fields' own.
bool TppDBPipeline::DefaultFieldsStand()
{
    if (!FDataSet || !GetActiveState())
        return false;
    TStringList names;
    try {
        FDataSet->GetFieldNames(&names);
    } catch (const EDatabaseError&) {
        return false;
    }
    // An empty name list never counts as a match. Equal counts also keep the index in the loop
    // below within the child list.
    if (names.GetCount() == 0 || names.GetCount() != GetChildCount())
        return false;
    // Order counts: with names A, B and children B, A the check fails at index 0, because the
    // field found for A is not the first child.
    for (int32_t i = 0; i < names.GetCount(); ++i) {
        auto* field = dynamic_cast<TppField*>(GetChildForIndex(i));
        if (!field || !DefaultFieldStands(*field, names[i]))
            return false;
    }
    return true;
}

bool TppDBPipeline::DefaultFieldStands(TppField& aField, const QString& aFieldName)
{
    // A name met twice would take the type of its first field object.
    if (GetFieldForName(aFieldName) != &aField)
        return false;
    // Collects the same facts a default field is made from. If the lookup finds nothing, the name
    // doubles as the alias and the other facts keep their initial values.
    TppDefaultField facts;
    facts.FieldName = aFieldName;
    facts.FieldAlias = aFieldName;
    if (TField* source = LookupField(aFieldName)) {
        facts.FieldAlias = source->GetDisplayName();
        facts.FieldLength = source->GetSize();
        facts.DisplayWidth = source->GetDisplayWidth();
        facts.DataType = DataTypeOf(source->GetDataType());
    }
    if (!IsValidDataType(facts.DataType))
        return false;
    // A scratch field without an owner is given the default settings, so the comparison follows
    // any change made to those shared steps.
    TppField built(nullptr);
    ApplyDefaultField(built, facts);
    ApplyDefaultOrdering(built);
    // Equal settings are not enough: a tag, a child, a listener or an event handler shows that
    // something was attached to the field later, and it no longer counts as a plain default.
    return aField.SameSettings(built) && aField.GetTag() == 0 && aField.GetChildCount() == 0 &&
           !aField.GetComponentState().Contains(csFreeNotification) &&
           aField.GetNotifyCommunicatorCount() == 0 && !aField.OnNotify && !aField.OnEventNotify &&
           aField.GetEventNotifies() == built.GetEventNotifies();
}

bool TppDBPipeline::GetFieldNames(TStringList& aFieldNameList)
{
    bool found = false;
    if (GetFieldCount() > 0) {
        found = true;
    } else if (FDataSet) {
        try {
            FDataSet->GetFieldNames(&aFieldNameList);
            // Set only after the call succeeds; on an error the list is emptied, so no partly
            // filled list is left behind.
            found = true;
        } catch (const EDatabaseError&) {
            aFieldNameList.Clear();
        }
    } else {
        aFieldNameList.Clear();
    }
    // While default fields are being built, the data set's raw names are the answer; at other
    // times the inherited method decides.
    if (IsCreatingDefaultFields())
        return found && aFieldNameList.GetCount() > 0;
    return inherited::GetFieldNames(aFieldNameList, false);
}

// ---- Streams

void TppDBPipeline::GetFieldAsStream(const QString& aFieldName, TStream& aStream)
{
    TField* field = LookupField(aFieldName);
    if (!field)
        return;
    if (TravelsAsText(field)) {
        const QString text = field->GetAsString();
        // Writes bare UTF-16 units of two bytes each, without length or terminator: "abc" takes 6
        // bytes. SetFieldFromStream expects exactly this form.
        aStream.WriteBuffer(text.utf16(), static_cast<int64_t>(text.size()) * 2);
    } else {
        static_cast<TBlobField*>(field)->SaveToStream(aStream);
    }
}

// Reads from the stream's current position to its end, so the caller has to position it first.
void TppDBPipeline::SetFieldFromStream(const QString& aFieldName, TStream& aStream)
{
    TField* field = LookupField(aFieldName);
    if (!field)
        return;
    if (!TravelsAsText(field)) {
        static_cast<TBlobField*>(field)->LoadFromStream(aStream);
        return;
    }
    // The lower limit of 0 covers a position beyond the end, which would otherwise give a negative
    // count.
    const int64_t left = std::max<int64_t>(0, aStream.GetSize() - aStream.GetPosition());
    // The division drops an odd last byte: 7 bytes left give 3 characters. With none left, the
    // field is set to empty text.
    std::vector<char16_t> characters(static_cast<size_t>(left / 2));
    if (!characters.empty())
        aStream.ReadBuffer(characters.data(), static_cast<int64_t>(characters.size()) * 2);
    field->SetAsString(QString(reinterpret_cast<const QChar*>(characters.data()),
                               static_cast<qsizetype>(characters.size())));
}

// The data set must already be in an edit or insert state, which Edit, Insert and Append bring
// about.
void TppDBPipeline::SetFieldValue(const QString& aFieldName, const Variant& aValue)
{
    if (TField* field = LookupField(aFieldName))
        field->SetAsVariant(aValue);
}

// ---- Bookmarks

TppBookmark TppDBPipeline::GetBookmark()
{
    // 0 means that there is no bookmark. Every successful call adds a new handle, even for the
    // same record, and its entry stays in the cache until FreeBookmark or a clearing of the cache.
    if (!FDataLink || !FDataSet)
        return 0;
    const TBookmark bookmark = FDataSet->GetBookmark();
    return bookmark.isEmpty() ? 0 : FBookmarkCache.Add(bookmark);
}

void TppDBPipeline::FreeBookmark(TppBookmark aBookmark)
{
    FBookmarkCache.Remove(aBookmark);
}

// Needs a non-null FDataSet, which GotoBookmark has checked.
bool TppDBPipeline::IsBookmarkUsable(TppBookmark aBookmark)
{
    if (FDataSet->BookmarkValid(FBookmarkCache.GetItemForKey(aBookmark)))
        return true;
    if (aBookmark == 0)
        return false;
    // Data sets of this class are trusted with a non-zero handle even if BookmarkValid says no.
    // The class is looked up by name, so this code needs no link to its library; if it is not
    // registered, the answer is false.
    const TClass ibDataSet = GetClass(QStringLiteral("TIBCustomDataSet"));
    return ibDataSet && FDataSet->InheritsFrom(ibDataSet);
}

void TppDBPipeline::GotoBookmark(TppBookmark aBookmark)
{
    if (!FDataSet)
        return;
    const TBookmark bytes = FBookmarkCache.GetItemForKey(aBookmark);
    if (!bytes.isEmpty() && IsBookmarkUsable(aBookmark)) {
        FDataSet->GotoBookmark(bytes);
    } else if (GetTraversalCount() > 0) {
        // The record is gone: the same number of steps from the start
        // reaches the record that took its place.
        FDataSet->First();
        // With a traversal count of 3, First and three steps end on the fourth record.
        for (int32_t i = 0; i < GetTraversalCount(); ++i)
            FDataSet->Next();
    }
    // Runs whether the bookmark was used, the steps were counted or the cursor stayed where it
    // was.
    inherited::GotoBookmark(aBookmark);
}

// The handles are numbered in order of creation and say nothing about record order, so the stored
// bookmarks are compared by the data set itself.
int32_t TppDBPipeline::CompareBookmarks(TppBookmark aBookmark1, TppBookmark aBookmark2)
{
    if (!FDataSet)
        return inherited::CompareBookmarks(aBookmark1, aBookmark2);
    return FDataSet->CompareBookmarks(FBookmarkCache.GetItemForKey(aBookmark1),
                                      FBookmarkCache.GetItemForKey(aBookmark2));
}

// ---- Editing

void TppDBPipeline::Append()
{
    if (FDataSet)
        FDataSet->Append();
}

void TppDBPipeline::Edit()
{
    if (FDataSet)
        FDataSet->Edit();
}

void TppDBPipeline::Insert()
{
    if (FDataSet)
        FDataSet->Insert();
}

void TppDBPipeline::Cancel()
{
    if (FDataSet)
        FDataSet->Cancel();
}

void TppDBPipeline::Delete()
{
    if (!FDataSet)
        return;
    FDataSet->Delete();
    // The hook runs only after the deletion has gone through; an exception from Delete skips it.
    RunUpdateHook();
}

// The hook sees the posted record before any refresh reads the data again. If Post throws, neither
// of them runs.
void TppDBPipeline::Post()
{
    if (!FDataSet)
        return;
    FDataSet->Post();
    RunUpdateHook();
    if (FRefreshAfterPost)
        FDataSet->Refresh();
}

bool TppDBPipeline::Locate(const QString& aFieldName, const Variant& aKeyValue, TppLocateOptions aOptions)
{
    if (!FDataSet)
        return false;
    // Opens the data set directly, whatever OpenDataSource says.
    if (!FDataSet->GetActive())
        FDataSet->Open();
    Variant key = aKeyValue;
    // Only string keys need the field, to learn its size, so an unknown field ends the search here
    // just for them. Other keys go on unchanged.
    if (ppVarIsString(aKeyValue)) {
        TField* field = LookupField(aFieldName);
        if (!field)
            return false;
        QString text = aKeyValue.AsString();
        qsizetype size = field->GetSize();
        // A key longer than the field could not equal any stored value, so it is cut: with size 5,
        // "Chicago" is searched as "Chica". A size of 0 sets no limit.
        if (size > 0 && text.size() > size) {
            // Avoids cutting a surrogate pair in half. If the size is 3 and the third unit is a
            // high surrogate, only two units are kept.
            if (text[size - 1].isHighSurrogate())
                --size;
            text.truncate(size);
        }
        key = Variant(text);
    }
    // The search starts from the top, so the caller's position is lost even if nothing is found.
    FDataSet->First();
    TLocateOptions options;
    if (aOptions.Contains(pploCaseInsensitive))
        options.Include(loCaseInsensitive);
    if (aOptions.Contains(pploPartialKey))
        options.Include(loPartialKey);
    return FDataSet->Locate(aFieldName, key, options);
}

// ---------------------------------------------------------------------------
// Child pipelines and data sources

VELMIRA_CLASS_INFO(TppChildDBPipeline, table)
{
    // Declares the inherited property again, unstored, so a child pipeline's data source is not
    // written with it.
    table.Property("DataSource", &TppChildDBPipeline::GetDataSource, &TppChildDBPipeline::SetDataSource)
        .Stored(false);
}

TppChildDBPipeline::TppChildDBPipeline(TComponent* aOwner) : TppDBPipeline(aOwner) {}

// True even before a parent is set, so streaming treats the component as a child in every case.
bool TppChildDBPipeline::HasParent() const
{
    return true;
}

TComponent* TppChildDBPipeline::GetParentComponent() const
{
    // A parent from the report's own hierarchy takes precedence; the component remembered here is
    // only the fallback.
    TComponent* parent = inherited::GetParentComponent();
    return parent ? parent : FParentComponent;
}

void TppChildDBPipeline::SetParentComponent(TComponent* aValue)
{
    // Report relatives are handled by the inherited method. Any other component cannot be a parent
    // there and is merely remembered.
    if (dynamic_cast<TppRelative*>(aValue)) {
        inherited::SetParentComponent(aValue);
        return;
    }
    // The old parent is released before the new one is taken, and the new one must announce its
    // destruction so that Notification can clear the pointer.
    if (FParentComponent)
        FParentComponent->RemoveFreeNotification(this);
    FParentComponent = aValue;
    if (aValue)
        aValue->FreeNotification(this);
}

// Components read as children of this pipeline are owned by it, and so are freed with it.
TComponent* TppChildDBPipeline::GetChildOwner()
{
    return this;
}

void TppChildDBPipeline::Notification(TComponent* aComponent, TOperation aOperation)
{
    inherited::Notification(aComponent, aOperation);
    if (aOperation == opRemove && aComponent == FParentComponent)
        FParentComponent = nullptr;
}

VELMIRA_CLASS_INFO(TppChildDataSource, table) {}

TppChildDataSource::TppChildDataSource(TComponent* aOwner) : TDataSource(aOwner) {}

bool TppChildDataSource::HasParent() const
{
    return true;
}

TComponent* TppChildDataSource::GetParentComponent() const
{
    return FParentComponent;
}

// Follows the same rule as the child pipeline, but a data source has no report hierarchy, so every
// parent is simply remembered.
void TppChildDataSource::SetParentComponent(TComponent* aValue)
{
    if (FParentComponent)
        FParentComponent->RemoveFreeNotification(this);
    FParentComponent = aValue;
    if (aValue)
        aValue->FreeNotification(this);
}

void TppChildDataSource::Notification(TComponent* aComponent, TOperation aOperation)
{
    inherited::Notification(aComponent, aOperation);
    // Without this, GetParentComponent would return a pointer to a destroyed component.
    if (aOperation == opRemove && aComponent == FParentComponent)
        FParentComponent = nullptr;
}

// ---------------------------------------------------------------------------
// Registration

void RegisterDBPipeClasses()
{
    // The initialiser of a local static runs once, so later calls do nothing.
    static const bool registered = [] {
        RegisterClasses(
            {TppDBPipeline::ClassInfo(), TppChildDBPipeline::ClassInfo(), TppChildDataSource::ClassInfo()});
        // The first call empties the update hook, so a hook has to be registered after it to
        // remain in force.
        UpdateHook() = nullptr;
        return true;
    }();
    (void)registered;
}
