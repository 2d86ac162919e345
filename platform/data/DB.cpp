/*
 * Ties the values of a dataset's records to the controls that show and edit them. The dataset
 * holds the state, the current row of a view and an edit buffer for the row being changed; fields
 * read from a peeked row, that buffer or the current row. Events travel from the dataset through
 * its data sources to their data links, and links write back through fields while a record is
 * being updated. Moves, edits, field changes and peeks also raise a shared data version.
 * Navigation first settles a pending edit through CheckBrowseMode, so a move may post or cancel.
 */
#include "platform/data/DB.h"

#include "platform/data/Fields.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace {

// The states in which the edit buffer stands for the current row. dsSetKey is not among them, so
// code that accepts it as well tests for it separately.
bool IsEditMode(TDataSetState state)
{
    return state == dsEdit || state == dsInsert;
}

// Writes the key lowest byte first by shifting, so the bytes do not depend on the machine's own
// order: key 258 becomes 2, 1 and six zeros.
TBookmark KeyToBookmark(int64_t key)
{
    TBookmark bookmark(8, '\0');
    for (int i = 0; i < 8; ++i)
        bookmark[i] = static_cast<char>((static_cast<uint64_t>(key) >> (8 * i)) & 0xFF);
    return bookmark;
}

// -1 for bytes that are no bookmark of ours.
int64_t BookmarkToKey(const TBookmark& bookmark)
{
    // An empty bookmark, which GetBookmark gives when there is no row to mark, ends here as -1.
    if (bookmark.size() != 8)
        return -1;
    uint64_t key = 0;
    // Each byte goes through uint8_t first: a plain char may be signed, and a byte of 128 or more
    // would then spread ones over all the higher bytes of the key.
    for (int i = 0; i < 8; ++i)
        key |= static_cast<uint64_t>(static_cast<uint8_t>(bookmark[i])) << (8 * i);
    return static_cast<int64_t>(key);
}

// Runs the handler with the dataset peeking at another record of its view,
// restoring the current one afterwards.
class TPeekGuard {
public:
    // FSaved takes the old peek before the body overwrites it, so guards can be nested and each
    // one restores what it found.
    TPeekGuard(int32_t& peek, int32_t index, uint64_t& version) : FPeek(peek), FSaved(peek), FVersion(version)
    {
        FPeek = index;
        ++FVersion;
    }
    ~TPeekGuard()
    {
        FPeek = FSaved;
        // The version goes up again rather than back to its old number, so nothing remembered
        // during the peek passes for a value of the restored row.
        ++FVersion;
    }
    TPeekGuard(const TPeekGuard&) = delete;
    TPeekGuard& operator=(const TPeekGuard&) = delete;

private:
    // Held by reference: the guard must end before the dataset whose members these are.
    int32_t& FPeek;
    int32_t FSaved;
    uint64_t& FVersion;
};

}  // namespace

// Does not return. Functions with a result, such as TField::GetAsString, end in a call that leads
// here and have no return statement of their own. A named component puts its name before the
// message.
void DatabaseError(const QString& message, TComponent* component)
{
    if (component && !component->GetName().isEmpty())
        throw EDatabaseError(component->GetName() + QStringLiteral(": ") + message);
    throw EDatabaseError(message);
}

void FieldNotFoundError(const QString& fieldName, TComponent* component)
{
    DatabaseError(QStringLiteral("Campo '%1' não encontrado").arg(fieldName), component);
}

// Covers text memos as well as binary blobs, although FieldDataIndex puts the two in different
// groups (4 and 5).
bool IsBlobType(TFieldType type)
{
    switch (type) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}

// Numbers the kind of value a field type is stored as. Types with the same number can stand for
// each other when fields are bound: a ftSmallint column suits a ftLargeint field (both 1), but not
// a ftString field (4). Types not listed, ftDataSet among them, give 0.
size_t FieldDataIndex(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
        return 1;
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
    case ftExtended:
    case ftSingle:
        return 2;
    case ftBoolean:
        return 3;
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftGuid:
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo:
    case ftOraClob:
    case ftADT:
    case ftArray:
    case ftTimeStampOffset:
        return 4;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
        return 5;
    case ftBCD:
    case ftFMTBcd:
        return 6;
    default:
        return 0;
    }
}

// These three share number 4 with the text types in FieldDataIndex, so that number alone cannot
// tell them from ordinary strings.
bool IsPacketValueType(TFieldType type)
{
    return type == ftADT || type == ftArray || type == ftTimeStampOffset;
}

// ---------------------------------------------------------------------------
// TField

VELMIRA_CLASS_INFO(TField, table)
{
    table.Property("Alignment", &TField::GetAlignment, &TField::SetAlignment);
    // The getter falls back to the field name, so whether a label is stored has to be asked
    // separately from its value.
    table.Property("DisplayLabel", &TField::GetDisplayLabel, &TField::SetDisplayLabel)
        .Stored(&TField::IsDisplayLabelStored);
    table.Property("DisplayWidth", &TField::GetDisplayWidth, &TField::SetDisplayWidth)
        .Stored(&TField::IsDisplayWidthStored);
    table.Property("EditMask", &TField::GetEditMask, &TField::SetEditMask);
    table.Property("FieldKind", &TField::GetFieldKind, &TField::SetFieldKind).Default(fkData);
    table.Property("FieldName", &TField::GetFieldName, &TField::SetFieldName);
    // The index is just the field's place in the dataset's list, looked up when asked for, so
    // there is no value of its own to store.
    table.Property("Index", &TField::GetIndex, &TField::SetIndex).Stored(false);
    table.Property("ReadOnly", &TField::GetReadOnly, &TField::SetReadOnly).Default(false);
    table.Property("Required", &TField::GetRequired, &TField::SetRequired).Default(false);
    table.Property("Visible", &TField::GetVisible, &TField::SetVisible).Default(true);
    table.Property("OnChange", &TField::OnChange, &TField::OnChange).TypeName("TFieldNotifyEvent");
    table.Property("OnValidate", &TField::OnValidate, &TField::OnValidate).TypeName("TFieldNotifyEvent");
}

// A field looks at no other component its owner holds (its links to other
// components are free notifications): a dataset of many columns tells none
// of its fields of every other coming and going.
TField::TField(TComponent* owner) : TComponent(owner)
{
    IgnoreSiblings();
}

TField::~TField()
{
    // The dataset clears this pointer in its own destructor, so a field that outlives its dataset
    // does not call back into it.
    if (FDataSet)
        FDataSet->RemoveField(this);
}

// Both the old and the new dataset must be closed. The checks all come before the first change, so
// a refused move leaves the field where it was.
void TField::SetDataSet(TDataSet* value)
{
    if (value == FDataSet)
        return;
    if (FDataSet)
        FDataSet->CheckInactive();
    if (value) {
        value->CheckInactive();
        // Fields without a name skip the duplicate test, so several of them can stand in one
        // dataset.
        if (!FFieldName.isEmpty() && value->FindField(FFieldName))
            DatabaseError(QStringLiteral("Nome de campo duplicado '%1'").arg(FFieldName), value);
    }
    if (FDataSet)
        FDataSet->RemoveField(this);
    if (value)
        value->AddField(this);
}

void TField::SetFieldName(const QString& value)
{
    if (FDataSet) {
        FDataSet->CheckInactive();
        TField* other = FDataSet->FindField(value);
        if (other && other != this)
            DatabaseError(QStringLiteral("Nome de campo duplicado '%1'").arg(value), FDataSet);
        // Must come before the name changes: the index entry is looked up under the name the field
        // has at that moment. The field is entered again under the new name below.
        FDataSet->UnindexField(this);
        ++FDataSet->FDataVersion;
    }
    FFieldName = value;
    if (FDataSet)
        FDataSet->IndexField(this);
}

QString TField::GetDisplayLabel() const
{
    return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel;
}

void TField::SetDisplayLabel(const QString& value)
{
    // A label equal to the field name is kept as empty, so it goes on following the name: with the
    // field named CODE, setting the label CODE and renaming to ID shows ID.
    FDisplayLabel = value == FFieldName ? QString() : value;
    LayoutChanged();
}

// Field links answer this event by looking their field up again and refreshing, so a setter that
// calls it reaches the controls as well as the layout.
void TField::LayoutChanged()
{
    if (FDataSet)
        FDataSet->DataEvent(deLayoutChange, 0);
}

void TField::SetFieldKind(TFieldKind value)
{
    if (FDataSet)
        FDataSet->CheckInactive();
    FFieldKind = value;
}

void TField::SetSize(int32_t value)
{
    if (FDataSet)
        FDataSet->CheckInactive();
    FSize = value;
}

// Zero or a negative width counts as not set and gives way to the default.
int32_t TField::GetDisplayWidth() const
{
    return FDisplayWidth > 0 ? FDisplayWidth : DefaultDisplayWidth();
}

int32_t TField::DefaultDisplayWidth() const
{
    return 10;
}

void TField::SetDisplayWidth(int32_t value)
{
    FDisplayWidth = value;
    LayoutChanged();
}

void TField::SetAlignment(TAlignment value)
{
    FAlignment = value;
    LayoutChanged();
}

void TField::SetEditMask(const QString& value)
{
    // Setting the same mask again returns early, which spares the links a needless refresh.
    if (value == FEditMask)
        return;
    FEditMask = value;
    LayoutChanged();
}

void TField::SetVisible(bool value)
{
    FVisible = value;
    LayoutChanged();
}

int32_t TField::GetIndex() const
{
    return FDataSet ? FDataSet->FieldIndexOf(this) : -1;
}

void TField::SetIndex(int32_t value)
{
    if (FDataSet)
        FDataSet->MoveField(this, value);
}

// Does not ask whether an edit is under way: the answer can be true while browsing, which is what
// lets TFieldDataLink::Edit start one.
bool TField::CanModify() const
{
    return !GetReadOnly() && (FFieldKind == fkData || FFieldKind == fkInternalCalc) && FDataSet &&
           FDataSet->GetActive() && FDataSet->GetCanModify();
}

TFieldData TField::GetData() const
{
    // While OnValidate runs, the field reads as the proposed value, which is not in the edit
    // buffer yet, so the handler can examine it with the ordinary getters.
    if (FValidating)
        return *FValidating;
    return FDataSet ? FDataSet->GetFieldData(this) : TFieldData();
}

// Gives access without a copy, but just for a value under validation or in the edit buffer. Null
// means that the caller has to use GetData. The pointer is good only until the buffer changes or
// the validation ends.
const TFieldData* TField::StoredData() const
{
    if (FValidating)
        return FValidating;
    return FDataSet ? FDataSet->EditedFieldData(this) : nullptr;
}

void TField::SetData(const TFieldData& value)
{
    if (!FDataSet)
        DatabaseError(QStringLiteral("O campo '%1' não tem dataset").arg(GetDisplayName()));
    FDataSet->SetFieldData(this, value);
}

// Hands the stored value over as it is when both fields have the same value class and KeepsData
// accepts it; otherwise the value is converted through GetValue and SetValue.
void TField::AssignValue(const TField& source)
{
    const TFieldData data = source.GetData();
    if (PassesAsStored(source, data))
        SetData(data);
    else
        SetValue(source.GetValue());
}

// A field of this field's value class: its stored values are this field's
// kind of value (the test skipped where the field is asked about its own
// values).
bool TField::OfThisClass(const TField& source) const
{
    return &source == this || source.ValueClass() == ValueClass();
}

const std::type_info& TField::ValueClass() const
{
    // This is the object's actual class, so by this answer a field of a derived class does not
    // match one of its base class.
    return typeid(*this);
}

bool TField::PassesAsStored(const TField& source, const TFieldData& data) const
{
    return OfThisClass(source) && KeepsData(data);
}

// False means the classes differ or the kind is refused, true means the kind passes, and no value
// means that the kind alone gives no verdict.
std::optional<bool> TField::PassesKindAsStored(const TField& source, size_t kind) const
{
    if (!OfThisClass(source))
        return false;
    return KeepsKind(kind);
}

// Gives the bounds set by KeepsIntegers. No value can mean another class or simply no stated
// bounds; a caller cannot tell which.
std::optional<std::pair<int64_t, int64_t>> TField::IntegersPassingAsStored(const TField& source) const
{
    if (!OfThisClass(source))
        return std::nullopt;
    return KeepsIntegers();
}

std::optional<std::pair<qsizetype, qsizetype>> TField::TextLengthsPassingAsStored(const TField& source) const
{
    if (!OfThisClass(source))
        return std::nullopt;
    return KeepsTextLengths();
}

// The base answer refuses everything, so AssignValue converts unless the field's class says that
// it can keep the data.
bool TField::KeepsData(const TFieldData&) const
{
    return false;
}

std::optional<bool> TField::KeepsKind(size_t) const
{
    return std::nullopt;
}

std::optional<std::pair<int64_t, int64_t>> TField::KeepsIntegers() const
{
    return std::nullopt;
}

std::optional<std::pair<qsizetype, qsizetype>> TField::KeepsTextLengths() const
{
    return std::nullopt;
}

bool TField::IsNull() const
{
    // A value under validation is not known to the dataset, and without a dataset there is nobody
    // to ask. Otherwise the dataset answers, which may spare copying a long text.
    if (FValidating || !FDataSet)
        return FieldDataIsNull(GetData());
    return FDataSet->FieldIsNull(this);
}

// The empty value takes the same road as any other, so the edit state, the read-only flag and
// OnValidate are respected.
void TField::Clear()
{
    SetData(TFieldData());
}

void TField::FocusControl()
{
    if (!FDataSet || !FDataSet->GetActive())
        return;
    // The links get the address of this local pointer. The one that takes the focus sets it to
    // null, and those told later see that the request is settled.
    TField* field = this;
    FDataSet->DataEvent(deFocusControl, reinterpret_cast<intptr_t>(&field));
}

void TField::Change()
{
    if (OnChange)
        OnChange(this);
}

// A handler takes the place of the conversion altogether: if it does not store the text itself,
// the field keeps its value.
void TField::SetText(const QString& value)
{
    if (OnSetText)
        OnSetText(this, value);
    else
        SetAsString(value);
}

// The handler refuses a value by throwing. SetFieldData calls this before it stores, so a refused
// value never reaches the edit buffer.
void TField::Validate(const TFieldData& value)
{
    if (!OnValidate)
        return;
    // Points at the caller's value, so it has to be cleared on both ways out; left set, the field
    // would go on reading a value that may no longer exist.
    FValidating = &value;
    try {
        OnValidate(this);
    } catch (...) {
        FValidating = nullptr;
        throw;
    }
    FValidating = nullptr;
}

// The base accessors below all end here, so a field class supports just those conversions it
// provides itself.
void TField::AccessError(const QString& typeName) const
{
    DatabaseError(QStringLiteral("Não é possível acessar o campo '%1' como tipo %2").arg(GetDisplayName(), typeName));
}

// The flag is ignored here: the text is the plain string form in either case.
QString TField::GetFieldText(bool) const
{
    return GetAsString();
}

QString TField::GetAsString() const
{
    AccessError(QStringLiteral("String"));
}

void TField::SetAsString(const QString&)
{
    AccessError(QStringLiteral("String"));
}

int32_t TField::GetAsInteger() const
{
    AccessError(QStringLiteral("Integer"));
}

void TField::SetAsInteger(int32_t)
{
    AccessError(QStringLiteral("Integer"));
}

int64_t TField::GetAsLargeInt() const
{
    AccessError(QStringLiteral("LargeInt"));
}

void TField::SetAsLargeInt(int64_t)
{
    AccessError(QStringLiteral("LargeInt"));
}

double TField::GetAsFloat() const
{
    AccessError(QStringLiteral("Float"));
}

void TField::SetAsFloat(double)
{
    AccessError(QStringLiteral("Float"));
}

Currency TField::GetAsCurrency() const
{
    AccessError(QStringLiteral("Currency"));
}

void TField::SetAsCurrency(Currency)
{
    AccessError(QStringLiteral("Currency"));
}

bool TField::GetAsBoolean() const
{
    AccessError(QStringLiteral("Boolean"));
}

void TField::SetAsBoolean(bool)
{
    AccessError(QStringLiteral("Boolean"));
}

TDateTime TField::GetAsDateTime() const
{
    AccessError(QStringLiteral("DateTime"));
}

void TField::SetAsDateTime(TDateTime)
{
    AccessError(QStringLiteral("DateTime"));
}

Variant TField::GetAsVariant() const
{
    AccessError(QStringLiteral("Variant"));
}

void TField::SetAsVariant(const Variant&)
{
    AccessError(QStringLiteral("Variant"));
}

// ---------------------------------------------------------------------------
// TDataSource

VELMIRA_CLASS_INFO(TDataSource, table)
{
    table.Property("AutoEdit", &TDataSource::GetAutoEdit, &TDataSource::SetAutoEdit).Default(true);
    table.Property("DataSet", &TDataSource::GetDataSet, &TDataSource::SetDataSet);
    table.Property("Enabled", &TDataSource::GetEnabled, &TDataSource::SetEnabled).Default(true);
    table.Property("OnDataChange", &TDataSource::OnDataChange, &TDataSource::OnDataChange)
        .TypeName("TDataChangeEvent");
    table.Property("OnStateChange", &TDataSource::OnStateChange, &TDataSource::OnStateChange)
        .TypeName("TNotifyEvent");
    table.Property("OnUpdateData", &TDataSource::OnUpdateData, &TDataSource::OnUpdateData)
        .TypeName("TNotifyEvent");
}

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource()
{
    if (FDataSet)
        FDataSet->RemoveDataSource(this);
    FDataSet = nullptr;
    // The list is copied and emptied first. Each link then loses its source before its state is
    // updated, so it finds nothing behind it, goes inactive, and its destructor will not look for
    // this object.
    const std::vector<TDataLink*> links = FDataLinks;
    FDataLinks.clear();
    for (TDataLink* link : links) {
        link->FDataSource = nullptr;
        link->UpdateState();
    }
}

void TDataSource::SetDataSet(TDataSet* value)
{
    if (value == FDataSet)
        return;
    if (FDataSet) {
        FDataSet->RemoveDataSource(this);
        // The links let go of the old dataset before they meet the new one,
        // even when both are open: one in the same state would go unnoticed.
        FDataSet = nullptr;
        UpdateState();
    }
    FDataSet = value;
    if (value)
        value->AddDataSource(this);
    // When the dataset is set to null after another one, the state is already dsInactive by now
    // and nothing is sent twice.
    UpdateState();
}

void TDataSource::SetEnabled(bool value)
{
    FEnabled = value;
    UpdateState();
}

void TDataSource::Edit()
{
    // FState is dsBrowse only when copied from an attached dataset, so the pointer is not tested
    // here. With AutoEdit off the request is passed over without an error.
    if (FAutoEdit && FState == dsBrowse)
        FDataSet->Edit();
}

void TDataSource::UpdateState()
{
    // A disabled source shows dsInactive whatever its dataset does, so its links behave as if the
    // dataset were closed.
    const TDataSetState state = FEnabled && FDataSet ? FDataSet->GetState() : dsInactive;
    if (state == FState)
        return;
    // Stored before the links are told, because they read the new state from here.
    FState = state;
    NotifyLinks(deUpdateState, 0);
    if (OnStateChange)
        OnStateChange(this);
}

void TDataSource::NotifyLinks(TDataEvent event, intptr_t info)
{
    // A link may detach itself (or others) while it is told.
    const std::vector<TDataLink*> links = FDataLinks;
    // The copy keeps the loop steady, and the search in the live list skips a link that has left
    // since. Until it is found there, the pointer is compared but not followed.
    for (TDataLink* link : links)
        if (std::find(FDataLinks.begin(), FDataLinks.end(), link) != FDataLinks.end())
            link->DataEvent(event, info);
}

void TDataSource::DataEvent(TDataEvent event, intptr_t info)
{
    // Comes before the inactive test: an inactive source learns from this very event that its
    // dataset has opened.
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (FState == dsInactive)
        return;
    // The links are told before the source's own handlers, so OnDataChange runs when they have
    // already reacted.
    NotifyLinks(event, info);
    switch (event) {
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        // The info is a field only for deFieldChange. For a scroll it is the distance moved, which
        // must not be taken for a pointer.
        if (OnDataChange)
            OnDataChange(this, event == deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(this);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// TDataLink

VELMIRA_CLASS_INFO(TDataLink, table) {}

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    if (FDataSource)
        std::erase(FDataSource->FDataLinks, this);
}

void TDataLink::SetDataSource(TDataSource* value)
{
    if (value == FDataSource)
        return;
    if (FDataSource)
        std::erase(FDataSource->FDataLinks, this);
    FDataSource = value;
    if (value)
        value->FDataLinks.push_back(this);
    UpdateState();
}

TDataSet* TDataLink::GetDataSet() const
{
    return FDataSource ? FDataSource->GetDataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool value)
{
    FReadOnly = value;
    UpdateState();
}

// Editing depends on FActive, so the active flag is settled first. A read-only link never counts
// as editing, even while its dataset is being edited; key entry (dsSetKey) does count.
void TDataLink::UpdateState()
{
    const TDataSetState state = FDataSource ? FDataSource->GetState() : dsInactive;
    SetActive(state != dsInactive);
    SetEditing(FActive && !FReadOnly && (IsEditMode(state) || state == dsSetKey));
}

void TDataLink::SetActive(bool value)
{
    // ActiveChanged runs on a real change only, so repeated state events do not make the link set
    // itself up again.
    if (value == FActive)
        return;
    FActive = value;
    ActiveChanged();
}

void TDataLink::SetEditing(bool value)
{
    if (value == FEditing)
        return;
    FEditing = value;
    EditingChanged();
}

// The answer is the flag as it stands after the request: if the dataset entered edit mode, its
// state event has already come back through UpdateState. A refused request returns false instead
// of throwing here.
bool TDataLink::Edit()
{
    if (!FReadOnly && FDataSource)
        FDataSource->Edit();
    return FEditing;
}

// FUpdating silences record changes while UpdateData writes. Storing a field value sends
// deFieldChange, which would otherwise refresh the control in the middle of handing over its
// value. The flag is also cleared when the write fails.
void TDataLink::UpdateRecord()
{
    FUpdating = true;
    try {
        UpdateData();
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

void TDataLink::SetBufferCount(int32_t value)
{
    // At least one row is needed by the clamp in UpdateWindow: with 0 its lower bound would be
    // current + 1, above the upper bound.
    if (value < 1)
        DatabaseError(QStringLiteral("TDataLink.SetBufferCount: %1 registros na janela").arg(value));
    FBufferCount = value;
}

void TDataLink::UpdateWindow()
{
    TDataSet* dataSet = GetDataSet();
    if (!FActive || !dataSet) {
        FFirstRecord = 0;
        return;
    }
    const int32_t current = std::max(dataSet->FCurrent, 0);
    // Shifts the window just far enough to show the current row: with 5 rows in the window, 20 in
    // the view, first row 0 and current row 10, the bounds are 6 and 10, so the window starts at
    // 6.
    FFirstRecord = std::clamp(FFirstRecord, std::max(current - FBufferCount + 1, 0), current);
    // Pulls the window back from the end so that no place stays empty: a start at 18 with 20 rows
    // and a window of 5 becomes 15. A view shorter than the window starts at 0.
    FFirstRecord = std::min(FFirstRecord, std::max(dataSet->ViewCount() - FBufferCount, 0));
}

int32_t TDataLink::GetRecordCount()
{
    UpdateWindow();
    if (!FActive)
        return 0;
    // Counts the rows really in the window: a view of 3 rows in a window of 5 gives 3.
    return std::clamp(GetDataSet()->ViewCount() - FFirstRecord, 0, FBufferCount);
}

int32_t TDataLink::GetActiveRecord()
{
    UpdateWindow();
    if (!FActive)
        return 0;
    const TDataSet* dataSet = GetDataSet();
    // Counted from the top of the window: current row 10 with the window starting at 6 gives 4. A
    // peeked row goes before the current one.
    return (dataSet->FPeek >= 0 ? dataSet->FPeek : std::max(dataSet->FCurrent, 0)) - FFirstRecord;
}

// Makes the fields read another row of the window without moving the dataset or sending events.
// The choice lasts until it is changed, so a caller that goes through the rows must select the
// former one again afterwards.
void TDataLink::SetActiveRecord(int32_t value)
{
    if (value < 0 || value >= GetRecordCount())
        DatabaseError(QStringLiteral("TDataLink.SetActiveRecord: registro %1 fora da janela").arg(value));
    TDataSet* dataSet = GetDataSet();
    const int32_t index = FFirstRecord + value;
    // The current row is stored as -1, not as its index: fields read the edit buffer only when no
    // row is peeked at, so pending changes stay visible on that row.
    const int32_t peek = index == dataSet->FCurrent ? -1 : index;
    if (peek != dataSet->FPeek)
        ++dataSet->FDataVersion;
    dataSet->FPeek = peek;
}

void TDataLink::DataEvent(TDataEvent event, intptr_t info)
{
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!FActive)
        return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        // Skipped while this link is writing its own value; see UpdateRecord.
        if (!FUpdating)
            RecordChanged(event == deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        DataSetScrolled(static_cast<int32_t>(info));
        break;
    case deLayoutChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(reinterpret_cast<TField**>(info));
        break;
    default:
        break;
    }
}

void TDataLink::ActiveChanged() {}

void TDataLink::CheckBrowseMode() {}

// The base handlers lead into one another: layout change and scroll come here, and from here goes
// RecordChanged with null for the whole record. A link that handles only RecordChanged therefore
// hears of all of these.
void TDataLink::DataSetChanged()
{
    RecordChanged(nullptr);
}

void TDataLink::DataSetScrolled(int32_t)
{
    DataSetChanged();
}

void TDataLink::EditingChanged() {}

void TDataLink::FocusControl(TField**) {}

void TDataLink::LayoutChanged()
{
    DataSetChanged();
}

void TDataLink::RecordChanged(TField*) {}

void TDataLink::UpdateData() {}

// ---------------------------------------------------------------------------
// TFieldDataLink

VELMIRA_CLASS_INFO(TFieldDataLink, table) {}

// One hook shared by all field links. It starts empty, and until it is set FocusControl does
// nothing.
std::function<bool(TComponent*)>& TFieldDataLink::FocusHook()
{
    static std::function<bool(TComponent*)> hook;
    return hook;
}

void TFieldDataLink::SetFieldName(const QString& value)
{
    if (value == FFieldName)
        return;
    FFieldName = value;
    UpdateField();
}

void TFieldDataLink::UpdateField()
{
    // The field is dropped before it is looked up, for two reasons: SetField ignores an unchanged
    // pointer, so a layout change would refresh nothing, and on closing the link must let go of a
    // field that may be deleted next. If the name is not found, FieldByName throws and the link
    // stays without a field.
    SetField(nullptr);
    if (GetActive() && !FFieldName.isEmpty())
        SetField(GetDataSet()->FieldByName(FFieldName));
}

void TFieldDataLink::SetField(TField* value)
{
    if (value == FField)
        return;
    FField = value;
    // Whether editing is possible depends on the new field, so this is settled before the value is
    // shown.
    EditingChanged();
    RecordChanged(nullptr);
}

bool TFieldDataLink::CanModify() const
{
    return !GetReadOnly() && FField && FField->CanModify();
}

bool TFieldDataLink::Edit()
{
    if (CanModify())
        inherited::Edit();
    // The field's own flag, not the link's: in a dataset being edited, a read-only field still
    // answers false.
    return FFieldEditing;
}

void TFieldDataLink::Reset()
{
    RecordChanged(nullptr);
}

void TFieldDataLink::ActiveChanged()
{
    UpdateField();
    if (OnActiveChange)
        OnActiveChange(this);
}

void TFieldDataLink::LayoutChanged()
{
    UpdateField();
}

void TFieldDataLink::EditingChanged()
{
    const bool editing = inherited::GetEditing() && CanModify();
    if (editing == FFieldEditing)
        return;
    FFieldEditing = editing;
    // Cleared both on entering and on leaving the edit, so a change left over from one edit is not
    // written into the next.
    FModified = false;
    if (OnEditingChange)
        OnEditingChange(this);
}

void TFieldDataLink::RecordChanged(TField* field)
{
    // Changes to other fields are ignored; null stands for the whole record and always passes.
    if (field && field != FField)
        return;
    // The control is about to show the stored value again, so there is no longer anything of its
    // own to write.
    FModified = false;
    if (OnDataChange)
        OnDataChange(this);
}

void TFieldDataLink::UpdateData()
{
    // An untouched control writes nothing, so posting does not put its displayed text back into
    // the field.
    if (!FModified)
        return;
    if (FField && OnUpdateData)
        OnUpdateData(this);
    // Reached only if the handler did not throw. After a failure the mark stays, and the value is
    // offered again at the next update.
    FModified = false;
}

void TFieldDataLink::FocusControl(TField** field)
{
    // A null pointer here means that an earlier link has already taken the focus.
    if (!*field || *field != FField || !FControl || !FocusHook())
        return;
    if (FocusHook()(FControl))
        *field = nullptr;
}

// ---------------------------------------------------------------------------
// TDataSet

VELMIRA_CLASS_INFO(TDataSet, table)
{
    table.Property("Active", &TDataSet::GetActive, &TDataSet::SetActive).Default(false);
    table.Property("BeforeOpen", &TDataSet::BeforeOpen, &TDataSet::BeforeOpen);
    table.Property("AfterOpen", &TDataSet::AfterOpen, &TDataSet::AfterOpen);
    table.Property("BeforeClose", &TDataSet::BeforeClose, &TDataSet::BeforeClose);
    table.Property("AfterClose", &TDataSet::AfterClose, &TDataSet::AfterClose);
    table.Property("BeforeInsert", &TDataSet::BeforeInsert, &TDataSet::BeforeInsert);
    table.Property("AfterInsert", &TDataSet::AfterInsert, &TDataSet::AfterInsert);
    table.Property("BeforeEdit", &TDataSet::BeforeEdit, &TDataSet::BeforeEdit);
    table.Property("AfterEdit", &TDataSet::AfterEdit, &TDataSet::AfterEdit);
    table.Property("BeforePost", &TDataSet::BeforePost, &TDataSet::BeforePost);
    table.Property("AfterPost", &TDataSet::AfterPost, &TDataSet::AfterPost);
    table.Property("BeforeCancel", &TDataSet::BeforeCancel, &TDataSet::BeforeCancel);
    table.Property("AfterCancel", &TDataSet::AfterCancel, &TDataSet::AfterCancel);
    table.Property("BeforeDelete", &TDataSet::BeforeDelete, &TDataSet::BeforeDelete);
    table.Property("AfterDelete", &TDataSet::AfterDelete, &TDataSet::AfterDelete);
    table.Property("BeforeScroll", &TDataSet::BeforeScroll, &TDataSet::BeforeScroll);
    table.Property("AfterScroll", &TDataSet::AfterScroll, &TDataSet::AfterScroll);
    table.Property("OnNewRecord", &TDataSet::OnNewRecord, &TDataSet::OnNewRecord);
}

TDataSet::TDataSet(TComponent* owner) : TComponent(owner), FFieldDefs(std::make_unique<TFieldDefs>(this)) {}

// The descendant has closed the records; here the links, fields and nested
// datasets are let go without touching the records.
TDataSet::~TDataSet()
{
    for (TDataSource* source : FDataSources) {
        // Cleared before the update, so the source sees no dataset, turns inactive and tells its
        // links.
        source->FDataSet = nullptr;
        source->UpdateState();
    }
    FDataSources.clear();
    // The fields are unlinked, not deleted, here; without a dataset their destructors do not call
    // RemoveField.
    for (TField* field : FFields)
        field->FDataSet = nullptr;
    FFields.clear();
    FFieldIndexValid = false;
    ++FDataVersion;
    FDataSetFieldCount = 0;
    if (FDataSetField)
        FDataSetField->FNestedDataSet = nullptr;
}

void TDataSet::SetActive(bool value)
{
    // While the component is being loaded its fields and links may still be incomplete, so the
    // wish is only noted and Loaded opens the dataset.
    if (GetComponentState().Contains(csLoading)) {
        FStreamedActive = value;
        return;
    }
    if (value == GetActive())
        return;
    if (value)
        DoOpen();
    else
        DoClose();
}

void TDataSet::Loaded()
{
    inherited::Loaded();
    if (FStreamedActive)
        SetActive(true);
}

void TDataSet::RunEvent(const TDataSetNotifyEvent& event)
{
    if (event)
        event(this);
}

void TDataSet::DoOpen()
{
    // A listener told of a close in progress may ask for the data again; the
    // close would take the storage away right after, leaving a dataset that
    // calls itself open with nothing behind it. The close wins: the caller
    // finds the dataset closed, and AfterClose may open it again.
    if (FClosing)
        return;
    if (FDataSetField && (!FDataSetField->GetDataSet() || !FDataSetField->GetDataSet()->GetActive()))
        DatabaseError(QStringLiteral("O dataset mestre não está aberto"), this);
    RunEvent(BeforeOpen);
    // The state is still dsInactive here, so a failure can be undone before any link has heard of
    // the opening. InternalClose also runs after a failed InternalOpen and has to cope with a
    // half-made one.
    try {
        InternalOpen();
        CreateFields();
    } catch (...) {
        InternalClose();
        DestroyDefaultFields();
        throw;
    }
    const int32_t count = ViewCount();
    // The position is set before the state, because the state event already lets links read the
    // current row. An empty view has no current row, and both FBOF and FEOF are set.
    FCurrent = count > 0 ? 0 : -1;
    FBOF = true;
    FEOF = count == 0;
    SetState(dsBrowse);
    // Nested datasets come after the state change: their own DoOpen refuses to run while the
    // master is closed.
    for (TDataSet* nested : NestedDataSets())
        nested->Open();
    RunEvent(AfterOpen);
    if (!IsEmpty())
        RunEvent(AfterScroll);
}

void TDataSet::DoClose()
{
    const bool destroying = GetComponentState().Contains(csDestroying);
    if (!destroying)
        RunEvent(BeforeClose);
    // Closed first, while the master's records still exist.
    for (TDataSet* nested : NestedDataSets())
        nested->Close();
    // A pending edit is dropped here without being posted or cancelled through its events.
    FEditBuffer.clear();
    {
        const QScopedValueRollback closing(FClosing, true);
        // The links are told before the storage goes and the default fields are deleted, so by
        // then they have let go of their fields.
        SetState(dsInactive);
        InternalClose();
        FCurrent = -1;
        ++FDataVersion;
        FBOF = FEOF = true;
        DestroyDefaultFields();
        // Fields that remain are unbound. Number 0 leads to column -1, which reads as an empty
        // value.
        for (TField* field : FFields)
            field->Bind(0);
    }
    if (!destroying)
        RunEvent(AfterClose);
}

void TDataSet::CreateFields()
{
    // Fields are made from the definitions only if there are none yet. The flag records this, so
    // closing removes just these and keeps fields that were set up beforehand.
    if (FFields.empty()) {
        FDefaultFields = true;
        for (int32_t i = 0; i < FFieldDefs->GetCount(); ++i)
            FFieldDefs->GetItems(i)->CreateField(this, this);
    }
    BindFields();
}

// Gives each data field the number of its column, counted from 1; 0 means no column. A field at
// place 2 whose name matches the definition there gets 3, while one standing elsewhere is searched
// by name.
void TDataSet::BindFields()
{
    for (size_t i = 0; i < FFields.size(); ++i) {
        TField* field = FFields[i];
        if (field->GetFieldKind() != fkData) {
            field->Bind(0);
            continue;
        }
        // Fields made from the definitions stand in their order: the
        // definition at the field's own place is the one, found at once.
        const auto place = static_cast<int32_t>(i);
        TFieldDef* def = place < FFieldDefs->GetCount() ? FFieldDefs->GetItems(place) : nullptr;
        int32_t number = place + 1;
        if (!def || def->GetName() != field->GetFieldName()) {
            def = FFieldDefs->Find(field->GetFieldName());
            if (!def)
                FieldNotFoundError(field->GetFieldName(), this);
            number = def->GetFieldNo();
        }
        // Compares the kind of value, not the exact type, so an integer field accepts any integer
        // column. In the message, mid(2) cuts the ft prefix from the type names.
        if (FieldDataIndex(def->GetDataType()) != FieldDataIndex(field->GetDataType()))
            DatabaseError(QStringLiteral("Tipo incompatível para o campo '%1', esperado: %2, encontrado: %3")
                              .arg(field->GetDisplayName(), GetEnumName(field->GetDataType()).mid(2),
                                   GetEnumName(def->GetDataType()).mid(2)),
                          this);
        field->Bind(number);
    }
}

void TDataSet::DestroyDefaultFields()
{
    if (!FDefaultFields)
        return;
    FDefaultFields = false;
    // The last first: each leaves the end of its lists, and no list is
    // searched or shifted whole for it.
    const std::vector<TField*> fields = FFields;
    // Works on a copy, since each deleted field takes itself out of FFields. A field with another
    // owner is not deleted.
    for (auto field = fields.rbegin(); field != fields.rend(); ++field)
        if ((*field)->GetOwner() == this)
            delete *field;
}

void TDataSet::AddField(TField* field)
{
    FFields.push_back(field);
    IndexField(field);
    ++FDataVersion;
    field->FDataSet = this;
    // Kept in step with RemoveField; at zero, NestedDataSets need not look at the fields at all.
    if (field->GetDataType() == ftDataSet)
        ++FDataSetFieldCount;
}

void TDataSet::RemoveField(TField* field)
{
    UnindexField(field);
    ++FDataVersion;
    // Sought from the end: fields go the last first.
    if (const auto at = std::find(FFields.rbegin(), FFields.rend(), field); at != FFields.rend()) {
        // The base of a reverse iterator lies one place after its element, so it is moved on once
        // to hit the element itself: for the last of three, base is 3 and the erased place is 2.
        FFields.erase(std::next(at).base());
        if (field->GetDataType() == ftDataSet)
            --FDataSetFieldCount;
    }
    field->FDataSet = nullptr;
    field->Bind(0);
}

int32_t TDataSet::FieldIndexOf(const TField* field) const
{
    const auto it = std::find(FFields.begin(), FFields.end(), field);
    return it == FFields.end() ? -1 : static_cast<int32_t>(it - FFields.begin());
}

void TDataSet::MoveField(TField* field, int32_t index)
{
    const int32_t from = FieldIndexOf(field);
    if (from < 0)
        return;
    // The moved field is still counted, so the highest index is also the end of the list once it
    // is taken out: with 4 fields an index of 9 becomes 3, after the remaining three.
    index = std::clamp(index, 0, GetFieldCount() - 1);
    FFields.erase(FFields.begin() + from);
    FFields.insert(FFields.begin() + index, field);
    // The order decides which of several nameless fields the index holds, so it has to be built
    // anew.
    FFieldIndexValid = false;
    ++FDataVersion;
    DataEvent(deLayoutChange, 0);
}

TField* TDataSet::GetFields(int32_t index) const
{
    if (index < 0 || index >= GetFieldCount())
        throw EListError(QStringLiteral("Índice da lista fora dos limites (%1)").arg(index));
    return FFields[static_cast<size_t>(index)];
}

// Names are kept apart (a field joins only under a name no field has), but
// fields without a name share theirs: the index keeps the first of them,
// which only a rebuild can tell once it goes.
void TDataSet::IndexField(TField* field)
{
    // An invalid index is left alone; the next FindField builds it from the whole list.
    if (FFieldIndexValid)
        FFieldIndex.try_emplace(field->GetFieldName(), field);
}

void TDataSet::UnindexField(const TField* field)
{
    if (!FFieldIndexValid)
        return;
    const auto found = FFieldIndex.find(field->GetFieldName());
    // The entry may belong to another field without a name, and then it must stay.
    if (found == FFieldIndex.end() || found->second != field)
        return;
    if (field->GetFieldName().isEmpty())
        FFieldIndexValid = false;
    else
        FFieldIndex.erase(found);
}

TField* TDataSet::FindField(const QString& fieldName) const
{
    // Built at the first search after it became invalid, in list order, so that the first of
    // several nameless fields is kept.
    if (!FFieldIndexValid) {
        FFieldIndex.clear();
        for (TField* field : FFields)
            FFieldIndex.try_emplace(field->GetFieldName(), field);
        FFieldIndexValid = true;
        ++FFieldIndexBuilds;
    }
    const auto found = FFieldIndex.find(fieldName);
    return found == FFieldIndex.end() ? nullptr : found->second;
}

TField* TDataSet::FieldByName(const QString& fieldName) const
{
    TField* field = FindField(fieldName);
    if (!field)
        FieldNotFoundError(fieldName, const_cast<TDataSet*>(this));
    return field;
}

void TDataSet::GetFieldNames(TStringList* list) const
{
    list->BeginUpdate();
    list->Clear();
    // Without fields, as in a closed dataset whose fields are made on opening, the names come from
    // the definitions.
    if (!FFields.empty()) {
        for (TField* field : FFields)
            list->Add(field->GetFieldName());
    } else {
        for (int32_t i = 0; i < FFieldDefs->GetCount(); ++i)
            list->Add(FFieldDefs->GetItems(i)->GetName());
    }
    list->EndUpdate();
}

void TDataSet::SetDataSetField(TDataSetField* value)
{
    if (value == FDataSetField)
        return;
    if (value && value->GetDataSet() == this)
        DatabaseError(QStringLiteral("Ligação de dados circular não é permitida"), this);
    // The records belong to the old master field, so the dataset is closed before the link
    // changes.
    Close();
    if (FDataSetField)
        FDataSetField->FNestedDataSet = nullptr;
    // A field holds one nested dataset. The previous one is released through its own setter, which
    // closes it and clears both ends of the link.
    if (value && value->FNestedDataSet)
        value->FNestedDataSet->SetDataSetField(nullptr);
    FDataSetField = value;
    if (value) {
        value->FNestedDataSet = this;
        // A master that is already open will not open this dataset later, so it is done here.
        if (value->GetDataSet() && value->GetDataSet()->GetActive())
            Open();
    }
}

std::vector<TDataSet*> TDataSet::NestedDataSets() const
{
    // Asked at every scroll and post: the type tells first, cheaply, which
    // fields can hold a nested dataset.
    std::vector<TDataSet*> nested;
    if (FDataSetFieldCount == 0)
        return nested;
    for (TField* field : FFields) {
        if (field->GetDataType() != ftDataSet)
            continue;
        if (auto* dataSetField = dynamic_cast<TDataSetField*>(field); dataSetField && dataSetField->FNestedDataSet)
            nested.push_back(dataSetField->FNestedDataSet);
    }
    return nested;
}

void TDataSet::ParentScrolled()
{
    if (!GetActive())
        return;
    // Cancelled, not posted: the master has already moved on, and the edited row belonged to its
    // former record.
    if (IsEditMode(FState))
        Cancel();
    InternalRefresh();
    // Sends deDataSetChange, through which datasets nested in this one follow in turn.
    ResyncFirst();
}

void TDataSet::NotifyNested()
{
    for (TDataSet* nested : NestedDataSets())
        nested->ParentScrolled();
}

void TDataSet::CheckActive() const
{
    if (!GetActive())
        DatabaseError(QStringLiteral("Não é possível executar esta operação em um dataset fechado"),
                      const_cast<TDataSet*>(this));
}

void TDataSet::CheckInactive() const
{
    if (GetActive())
        DatabaseError(QStringLiteral("Não é possível executar esta operação em um dataset aberto"),
                      const_cast<TDataSet*>(this));
}

void TDataSet::CheckCanModify() const
{
    if (!GetCanModify())
        DatabaseError(QStringLiteral("Não é possível modificar um dataset somente leitura"),
                      const_cast<TDataSet*>(this));
}

void TDataSet::SetState(TDataSetState value)
{
    if (value == FState)
        return;
    FState = value;
    // Every change of state starts unmodified. Post therefore has to look at the flag before it
    // leaves the edit state.
    FModified = false;
    DataEvent(deUpdateState, 0);
}

void TDataSet::DataEvent(TDataEvent event, intptr_t info)
{
    // Raised even while controls are disabled: the values change whether or not anybody is told.
    ++FDataVersion;
    // Nested datasets follow before the test for disabled controls, since their rows depend on the
    // master's row and not on what is displayed.
    if (event == deDataSetChange || event == deDataSetScroll || event == deUpdateState)
        NotifyNested();
    if (FDisableCount > 0)
        return;
    // Copied because a source may attach or detach while the events are sent.
    const std::vector<TDataSource*> sources = FDataSources;
    for (TDataSource* source : sources)
        source->DataEvent(event, info);
}

void TDataSet::AddDataSource(TDataSource* source)
{
    FDataSources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source)
{
    std::erase(FDataSources, source);
}

void TDataSet::DisableControls()
{
    // Calls can be nested; only the outermost one notes the state, for EnableControls to compare
    // with.
    if (FDisableCount++ == 0)
        FDisableState = FState;
}

void TDataSet::EnableControls()
{
    // A surplus call is ignored, and with nested calls only the last one sends anything.
    if (FDisableCount == 0 || --FDisableCount > 0)
        return;
    // The links missed whatever happened in between, so they first learn of a changed state and
    // then reload the whole view.
    if (FDisableState != FState)
        DataEvent(deUpdateState, 0);
    if (GetActive())
        DataEvent(deDataSetChange, 0);
}

// ---- Navigation

void TDataSet::Resync(int32_t index)
{
    const int32_t count = ViewCount();
    // An index past the end falls back to the last row: after the last of 5 rows is deleted, index
    // 4 becomes 3. In an empty view it becomes -1.
    FCurrent = count > 0 ? std::clamp(index, 0, count - 1) : -1;
    FBOF = FEOF = count == 0;
    DataEvent(deDataSetChange, 0);
}

void TDataSet::ResyncFirst()
{
    const int32_t count = ViewCount();
    FCurrent = count > 0 ? 0 : -1;
    FBOF = true;
    FEOF = count == 0;
    DataEvent(deDataSetChange, 0);
}

void TDataSet::First()
{
    CheckBrowseMode();
    RunEvent(BeforeScroll);
    ResyncFirst();
    RunEvent(AfterScroll);
}

void TDataSet::Last()
{
    CheckBrowseMode();
    RunEvent(BeforeScroll);
    const int32_t count = ViewCount();
    // In an empty view this gives -1, the mark for no current row.
    FCurrent = count - 1;
    FBOF = count == 0;
    FEOF = true;
    DataEvent(deDataSetChange, 0);
    RunEvent(AfterScroll);
}

int32_t TDataSet::MoveBy(int32_t distance)
{
    CheckBrowseMode();
    RunEvent(BeforeScroll);
    // Ends a move of zero, or one further past an end already reported, with no row change.
    // Standing on the last row is not enough: FEOF is set by the attempt to go beyond it.
    if ((distance <= 0 || FEOF) && (distance >= 0 || FBOF))
        return 0;
    FBOF = FEOF = false;
    const int32_t count = ViewCount();
    // Summed in 64 bits, so a very large distance cannot overflow. With 10 rows, current row 8 and
    // distance 5, the target 13 is brought back to 9, FEOF is set and the result is 1.
    int64_t target = static_cast<int64_t>(FCurrent) + distance;
    if (target >= count) {
        target = count - 1;
        FEOF = true;
    } else if (target < 0) {
        target = 0;
        FBOF = true;
    }
    const int32_t moved = static_cast<int32_t>(target) - FCurrent;
    FCurrent = static_cast<int32_t>(target);
    DataEvent(deDataSetScroll, moved);
    RunEvent(AfterScroll);
    return moved;
}

int32_t TDataSet::GetRecNo() const
{
    // Numbers start at 1, and 0 means no record. A peeked row reports its own number, so handlers
    // run for it see the right one.
    if (FPeek >= 0)
        return FPeek + 1;
    return GetActive() && FCurrent >= 0 ? FCurrent + 1 : 0;
}

void TDataSet::SetRecNo(int32_t value)
{
    CheckBrowseMode();
    const int32_t count = ViewCount();
    if (count == 0)
        return;
    // Numbers outside the view go to the nearest end: 0 selects the first record.
    const int32_t index = std::clamp(value, 1, count) - 1;
    if (index == FCurrent)
        return;
    RunEvent(BeforeScroll);
    FCurrent = index;
    FBOF = FEOF = false;
    DataEvent(deDataSetChange, 0);
    RunEvent(AfterScroll);
}

int32_t TDataSet::GetRecordCount() const
{
    CheckActive();
    return ViewCount();
}

bool TDataSet::IsEmpty() const
{
    // A record being inserted is not in the view yet but already keeps the dataset from being
    // empty.
    return !GetActive() || (FState != dsInsert && ViewCount() == 0);
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    // The key is noted before the refresh because the rows may change places. If its record is
    // gone, the same index is kept and Resync brings it within the view.
    const int64_t key = FCurrent >= 0 ? ViewKey(FCurrent) : -1;
    InternalRefresh();
    const int32_t index = key >= 0 ? FindKey(key) : -1;
    Resync(index >= 0 ? index : FCurrent);
}

// ---- Editing

void TDataSet::BeginInsert(bool append)
{
    CheckBrowseMode();
    CheckCanModify();
    RunEvent(BeforeInsert);
    RunEvent(BeforeScroll);
    InternalInsert();
    FEditBuffer = InternalInitRecord();
    // Where the record will go once posted: with 5 rows and current row 2, inserting gives 2 and
    // appending gives 5. FCurrent does not move yet, so cancelling returns to the former row.
    FInsertIndex = append || FCurrent < 0 ? ViewCount() : FCurrent;
    FBOF = FEOF = false;
    // Must precede OnNewRecord: SetFieldData accepts the handler's initial values only in an edit
    // state.
    SetState(dsInsert);
    try {
        RunEvent(OnNewRecord);
    } catch (...) {
        // A handler that throws undoes the insert, and the dataset browses again before the error
        // goes on.
        InternalCancel(true);
        FEditBuffer.clear();
        SetState(dsBrowse);
        Resync(FCurrent);
        throw;
    }
    DataEvent(deDataSetChange, 0);
    RunEvent(AfterInsert);
    RunEvent(AfterScroll);
}

void TDataSet::InternalCancel(bool) {}

void TDataSet::Edit()
{
    if (IsEditMode(FState))
        return;
    CheckActive();
    // With no record to edit, a new one is started instead.
    if (ViewCount() == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    RunEvent(BeforeEdit);
    // Changes go into this copy; the stored row stays as it is until Post.
    FEditBuffer = ViewRecord(FCurrent);
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    RunEvent(AfterEdit);
}

void TDataSet::UpdateRecord()
{
    if (!IsEditMode(FState) && FState != dsSetKey)
        DatabaseError(QStringLiteral("Dataset não está em modo de edição ou inserção"), this);
    // Asks the links to write what their controls still hold into the fields.
    DataEvent(deUpdateRecord, 0);
}

void TDataSet::CheckRequiredFields()
{
    for (TField* field : FFields) {
        // Read-only fields are left out, since SetFieldData would refuse a value for them. IsNull
        // looks into the edit buffer here, so the pending values are tested.
        if (field->GetRequired() && field->GetFieldKind() == fkData && !field->GetReadOnly() && field->IsNull()) {
            // Before the error, which ends the method, so that the user lands on the field to be
            // filled.
            field->FocusControl();
            DatabaseError(QStringLiteral("Campo '%1' deve ter um valor").arg(field->GetDisplayName()));
        }
    }
}

// Back to browsing on the record at index, telling the links.
void TDataSet::FinishEdit()
{
    FEditBuffer.clear();
    // Leaves edit mode before the resync, so the links then read the stored row and not the
    // emptied buffer.
    SetState(dsBrowse);
    Resync(FCurrent);
}

void TDataSet::Post()
{
    // First collects what the controls still hold, as this can change both the buffer and
    // FModified. It throws when nothing is being edited; in dsSetKey the method returns right
    // after it.
    UpdateRecord();
    if (!IsEditMode(FState))
        return;
    DataEvent(deCheckBrowseMode, 0);
    RunEvent(BeforePost);
    // After BeforePost, so that the handler can still fill in required fields.
    CheckRequiredFields();
    const bool inserting = FState == dsInsert;
    // An edit that changed nothing is not written, but an insert always is. InternalPost returns
    // the row where the record now stands. If it throws, the state and the buffer remain, and the
    // user can correct the values or cancel.
    if (inserting || FModified)
        FCurrent = InternalPost(FEditBuffer, inserting, inserting ? FInsertIndex : FCurrent);
    ++FDataVersion;
    FinishEdit();
    RunEvent(AfterPost);
}

void TDataSet::Cancel()
{
    if (!IsEditMode(FState))
        return;
    DataEvent(deCheckBrowseMode, 0);
    RunEvent(BeforeCancel);
    InternalCancel(FState == dsInsert);
    FinishEdit();
    RunEvent(AfterCancel);
}

void TDataSet::Delete()
{
    CheckActive();
    // The new record is not in the view yet, so giving up the insert is all there is to delete.
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    if (ViewCount() == 0)
        DatabaseError(QStringLiteral("Não é possível executar esta operação em um dataset vazio"), this);
    CheckCanModify();
    DataEvent(deCheckBrowseMode, 0);
    RunEvent(BeforeDelete);
    RunEvent(BeforeScroll);
    InternalDelete(FCurrent);
    ++FDataVersion;
    // Resync keeps the index, so the following record becomes current, or the last one if the end
    // was deleted.
    FinishEdit();
    RunEvent(AfterDelete);
    RunEvent(AfterScroll);
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode, 0);
    if (!IsEditMode(FState))
        return;
    // The links write their values first, and only then does FModified tell whether there is
    // something to keep. An insert in which no field was set is cancelled rather than posted as an
    // empty record.
    UpdateRecord();
    if (FModified)
        Post();
    else
        Cancel();
}

// ---- Field values

const TFieldData* TDataSet::EditedFieldData(const TField* field) const
{
    const int32_t column = field->GetFieldNo() - 1;
    // A peeked row is another record, so the buffer does not apply to it.
    if (column < 0 || FPeek >= 0 || !IsEditMode(FState) || column >= static_cast<int32_t>(FEditBuffer.size()))
        return nullptr;
    return &FEditBuffer[static_cast<size_t>(column)];
}

TFieldData TDataSet::GetFieldData(const TField* field) const
{
    const int32_t column = field->GetFieldNo() - 1;
    if (column < 0)
        return {};
    // In an edit state the stored row is not consulted: a column beyond the buffer reads as empty.
    if (FPeek < 0 && IsEditMode(FState)) {
        const TFieldData* edited = EditedFieldData(field);
        return edited ? *edited : TFieldData();
    }
    const int32_t index = FPeek >= 0 ? FPeek : FCurrent;
    if (index < 0 || index >= ViewCount())
        return {};
    return ViewValue(index, column);
}

// GetFieldData's answer tested for null; a stored text or blob is not copied
// to find out.
bool TDataSet::FieldIsNull(const TField* field) const
{
    const int32_t column = field->GetFieldNo() - 1;
    if (column < 0 || (FPeek < 0 && IsEditMode(FState)))
        return FieldDataIsNull(GetFieldData(field));
    const int32_t index = FPeek >= 0 ? FPeek : FCurrent;
    return index < 0 || index >= ViewCount() || ViewIsNull(index, column);
}

bool TDataSet::ViewIsNull(int32_t index, int32_t column) const
{
    return FieldDataIsNull(ViewValue(index, column));
}

void TDataSet::SetFieldData(TField* field, const TFieldData& value)
{
    if (!IsEditMode(FState))
        DatabaseError(QStringLiteral("Dataset não está em modo de edição ou inserção"), this);
    const int32_t column = field->GetFieldNo() - 1;
    if (field->GetReadOnly() || column < 0 || column >= static_cast<int32_t>(FEditBuffer.size()))
        DatabaseError(QStringLiteral("Campo '%1' não pode ser modificado").arg(field->GetDisplayName()));
    // Runs before the buffer is touched, so a handler that throws leaves the old value in place.
    field->Validate(value);
    FEditBuffer[static_cast<size_t>(column)] = value;
    FModified = true;
    // Sent after the value is stored and marked, so links and then OnChange read the new one.
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
    field->Change();
}

// ---- Bookmarks

TBookmark TDataSet::GetBookmark() const
{
    // A record being inserted has no key in the view yet. The empty result is read back as -1 and
    // counts as no bookmark.
    if (!GetActive() || FState == dsInsert || FCurrent < 0)
        return {};
    return KeyToBookmark(ViewKey(FCurrent));
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const
{
    const int64_t key = BookmarkToKey(bookmark);
    return key >= 0 && GetActive() && FindKey(key) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    CheckBrowseMode();
    // Looked up after CheckBrowseMode, since posting a pending edit may move the rows. An unknown
    // record throws before BeforeScroll runs.
    const int64_t key = BookmarkToKey(bookmark);
    const int32_t index = key >= 0 ? FindKey(key) : -1;
    if (index < 0)
        DatabaseError(QStringLiteral("Registro não encontrado"), this);
    RunEvent(BeforeScroll);
    FCurrent = index;
    FBOF = FEOF = false;
    DataEvent(deDataSetChange, 0);
    RunEvent(AfterScroll);
}

int32_t TDataSet::CompareViewIndexes(int32_t a, int32_t b) const
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

int32_t TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    const int64_t keyA = BookmarkToKey(a);
    const int64_t keyB = BookmarkToKey(b);
    // A bookmark that yields no key comes before one that does, and two without a key are equal.
    if (keyA < 0 || keyB < 0)
        return keyA == keyB ? 0 : (keyA < 0 ? -1 : 1);
    if (keyA == keyB)
        return 0;
    const int32_t indexA = GetActive() ? FindKey(keyA) : -1;
    const int32_t indexB = GetActive() ? FindKey(keyB) : -1;
    // When both records are still found, their places in the view decide. Otherwise the keys do,
    // so the answer stays definite even for a record that is gone.
    if (indexA >= 0 && indexB >= 0)
        return CompareViewIndexes(indexA, indexB);
    return keyA < keyB ? -1 : 1;
}

// ---- Locate

void TDataSet::ReadRecordAt(int32_t index, const std::function<void()>& read)
{
    // The guard ends the peek even if the reader throws, so the fields go back to the current row.
    TPeekGuard peek(FPeek, index, FDataVersion);
    read();
}

bool TDataSet::Locate(const QString& keyFields, const Variant& keyValue, TLocateOptions options)
{
    return Locate(keyFields, std::vector<Variant>{keyValue}, options);
}

bool TDataSet::Locate(const QString& keyFields, const std::vector<Variant>& keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    std::vector<TField*> fields;
    // Names are separated by semicolons and trimmed: "A; B" means fields A and B and needs two
    // values. An unknown name throws.
    for (const QString& name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields.push_back(FieldByName(name.trimmed()));
    if (fields.empty() || fields.size() != keyValues.size())
        DatabaseError(QStringLiteral("O número de valores de chave não corresponde aos campos '%1'").arg(keyFields),
                      this);
    const int32_t count = ViewCount();
    int32_t found = -1;
    // Goes from the first row, whatever the current one is, and stops at the first match. The rows
    // are only peeked at, so no scroll events are sent and a failed search leaves the position
    // alone.
    for (int32_t i = 0; i < count && found < 0; ++i)
        ReadRecordAt(i, [&] {
            if (MatchesKey(fields, keyValues, options))
                found = i;
        });
    if (found < 0)
        return false;
    RunEvent(BeforeScroll);
    FCurrent = found;
    FBOF = FEOF = false;
    DataEvent(deDataSetChange, 0);
    RunEvent(AfterScroll);
    return true;
}

// Reads the fields as they stand, so it must be called within ReadRecordAt to test a particular
// row.
bool TDataSet::MatchesKey(const std::vector<TField*>& fields, const std::vector<Variant>& keyValues,
                          TLocateOptions options) const
{
    for (size_t i = 0; i < fields.size(); ++i) {
        const TField* field = fields[i];
        const Variant& key = keyValues[i];
        // A null field matches only a null or empty key, and such a key matches only null fields.
        if (field->IsNull() || VarIsNull(key) || VarIsEmpty(key)) {
            if (field->IsNull() != (VarIsNull(key) || VarIsEmpty(key)))
                return false;
            continue;
        }
        if (std::holds_alternative<QString>(field->GetData())) {
            QString text = field->GetAsString();
            QString wanted = key.AsString();
            // A partial key needs just the beginning to agree: "Maria" is cut to "Mar" for the key
            // "Mar". A text shorter than the key stays as it is and does not match.
            if (options.Contains(loPartialKey))
                text.truncate(wanted.size());
            const bool same = options.Contains(loCaseInsensitive) ? AnsiSameText(text, wanted) : text == wanted;
            if (!same)
                return false;
            continue;
        }
        // A value that cannot be compared with the key is just no match, so one such row does not
        // end the whole search.
        try {
            if (VarCompareValue(field->GetAsVariant(), key) != vrEqual)
                return false;
        } catch (const EVariantError&) {
            return false;
        }
    }
    return true;
}
