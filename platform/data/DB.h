#pragma once
// The dataset model: a dataset is a cursor over records with a state
// (browse, edit, insert ...), fields that read and write the current record,
// field definitions that describe its columns, bookmarks, and data sources
// through which data links (the data-aware controls and the report
// pipelines) hear of every change. TDataSet holds everything that does not
// depend on where the records live; a descendant (TClientDataSet) supplies the
// records through the protected primitives.
//
// Handlers of the Before* events veto an operation by raising EAbort (Abort()):
// the exception leaves the operation with the dataset as it was and passes to
// the caller, whose application loop swallows it silently.

#include "platform/core/Classes.h"
#include "platform/data/FieldDefs.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

class TDataSet;
class TDataSource;
class TDataLink;
class TDataSetField;
class TField;
class TStream;
class TStringList;

VELMIRA_ENUM(TDataSetState, uint8_t, dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter,
             dsNewValue, dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening)

VELMIRA_ENUM(TFieldKind, uint8_t, fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate)

VELMIRA_ENUM(TLocateOption, uint8_t, loCaseInsensitive, loPartialKey)
using TLocateOptions = TSet<TLocateOption, 8>;

// What a dataset tells its data sources.
enum TDataEvent : uint8_t {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    dePropertyChange,
    deFieldListChange,
    deFocusControl,
    deParentScroll,
    deConnectChange,
    deReconcileError,
    deDisabledStateChange
};

// One stored field value: null, or the value in the storage kind of its field
// type: integers (and Booleans' ordinals aside) as int64_t, floating values,
// dates and times as double (a TDateTime), Booleans as bool, text as QString,
// binary data as bytes, fixed-point decimals as Currency.
using TFieldData = std::variant<std::monostate, int64_t, double, bool, QString, QByteArray, Currency>;

// The index of the alternative T in a variant: a TFieldData's kind, as a
// table stores it (FieldDataKind<QString> ...).
template <class T, class TVariant> struct TAlternativeIndex;
template <class T, class... Alternatives> struct TAlternativeIndex<T, std::variant<Alternatives...>> {
    static constexpr size_t value = [] {
        size_t index = 0;
        // Counts the alternatives before the first that is T.
        (void)((!std::is_same_v<T, Alternatives> && (++index, true)) && ...);
        return index;
    }();
};
template <class T> constexpr size_t FieldDataKind = TAlternativeIndex<T, TFieldData>::value;

inline bool FieldDataIsNull(const TFieldData& value)
{
    return std::holds_alternative<std::monostate>(value);
}

// A bookmark: the bytes of a record's key, never reused within a dataset's
// life. Empty means no record.
using TBookmark = QByteArray;

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TFieldNotifyEvent = std::function<void(TField* Sender)>;
// Writes Text, as typed into a control, into the field itself.
using TFieldSetTextEvent = std::function<void(TField* Sender, const QString& Text)>;
using TDataChangeEvent = std::function<void(TObject* Sender, TField* Field)>;
using TObjectNotifyEvent = std::function<void(TObject* Sender)>;

// Raises EDatabaseError with the message, naming the component when given
// ("cdsItens: message").
[[noreturn]] void DatabaseError(const QString& message, TComponent* component = nullptr);
// "Campo '%s' não encontrado".
[[noreturn]] void FieldNotFoundError(const QString& fieldName, TComponent* component = nullptr);

bool IsBlobType(TFieldType type);
// The TFieldData alternative a column of that type holds: 0 (null only) for
// nested tables and types no field stands for.
size_t FieldDataIndex(TFieldType type);
// Types the client dataset keeps exactly as a data packet held them without
// taking them apart: structures (ftADT), arrays (ftArray) and timestamps with
// a time-zone offset (ftTimeStampOffset). They are stored as their readable
// text, and their fields are read-only.
bool IsPacketValueType(TFieldType type);

// ---------------------------------------------------------------------------
// Fields

// A field reads and writes one column of the dataset's current record. In
// browse state it shows the current record; while the dataset edits or
// inserts, it reads and writes the edit buffer, which Post stores. Every
// write runs OnValidate (before the value is taken) and OnChange (after), also
// for writes made by code and by other OnChange handlers.
class TField : public TComponent {
    VELMIRA_CLASS(TField, TComponent)

public:
    explicit TField(TComponent* owner);
    ~TField() override;

    TDataSet* GetDataSet() const { return FDataSet; }
    // Joins the dataset's field list (leaving the previous one's); the dataset
    // must be closed.
    void SetDataSet(TDataSet* value);

    const QString& GetFieldName() const { return FFieldName; }
    void SetFieldName(const QString& value);
    // DisplayLabel as set, else the field name.
    QString GetDisplayLabel() const;
    void SetDisplayLabel(const QString& value);
    QString GetDisplayName() const { return GetDisplayLabel(); }
    TFieldKind GetFieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind value);
    bool GetCalculated() const { return FFieldKind == fkCalculated; }
    TFieldType GetDataType() const { return FDataType; }
    int32_t GetSize() const { return FSize; }
    void SetSize(int32_t value);
    int32_t GetDisplayWidth() const;
    void SetDisplayWidth(int32_t value);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    // The mask the field's edit controls type through (platform/rtl/EditMask.h);
    // a change reaches the controls at once.
    const QString& GetEditMask() const { return FEditMask; }
    void SetEditMask(const QString& value);
    bool GetReadOnly() const { return FReadOnly || IsPacketValueType(FDataType); }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool GetRequired() const { return FRequired; }
    void SetRequired(bool value) { FRequired = value; }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool value);
    // Position in the dataset's field list; -1 without a dataset.
    int32_t GetIndex() const;
    void SetIndex(int32_t value);
    // The column the field is bound to, from 1; 0 while unbound.
    int32_t GetFieldNo() const { return FFieldNo; }
    bool IsBlob() const { return IsBlobType(FDataType); }
    // Not read-only, and the dataset can be modified.
    bool CanModify() const;

    // The value in each reading; a conversion the value has no reading in
    // raises EConvertError, a reading the field type does not offer
    // EDatabaseError. A null reads as 0, "", False or 0.0 (IsNull tells).
    virtual QString GetAsString() const;
    virtual void SetAsString(const QString& value);
    virtual int32_t GetAsInteger() const;
    virtual void SetAsInteger(int32_t value);
    virtual int64_t GetAsLargeInt() const;
    virtual void SetAsLargeInt(int64_t value);
    virtual double GetAsFloat() const;
    virtual void SetAsFloat(double value);
    virtual Currency GetAsCurrency() const;
    virtual void SetAsCurrency(Currency value);
    virtual bool GetAsBoolean() const;
    virtual void SetAsBoolean(bool value);
    virtual TDateTime GetAsDateTime() const;
    virtual void SetAsDateTime(TDateTime value);
    // Null for a null field; setting Null clears it.
    virtual Variant GetAsVariant() const;
    virtual void SetAsVariant(const Variant& value);
    Variant GetValue() const { return GetAsVariant(); }
    void SetValue(const Variant& value) { SetAsVariant(value); }
    // SetValue(source.GetValue()), and the same events; a value a field of
    // the same class keeps as it is stored passes without a Variant.
    void AssignValue(const TField& source);
    // Whether AssignValue passes source's stored `data` as it is: the test
    // a copy of whole records makes first.
    bool PassesAsStored(const TField& source, const TFieldData& data) const;
    // Whether every stored value of source of TFieldData alternative `kind`
    // passes as it is (true), none does (false), or it depends on the value
    // (none): what a copy of many records asks once per column.
    std::optional<bool> PassesKindAsStored(const TField& source, size_t kind) const;
    // The stored integers of source that pass as they are, where they form
    // one range (lowest, highest): a copy compares each to it.
    std::optional<std::pair<int64_t, int64_t>> IntegersPassingAsStored(const TField& source) const;
    // The lengths in units of the stored texts of source that pass as they
    // are, where they form one range (shortest, longest).
    std::optional<std::pair<qsizetype, qsizetype>> TextLengthsPassingAsStored(const TField& source) const;
    // The edit text and the display text (with DisplayFormat / EditFormat
    // where the field has them); "" for a null field.
    QString GetText() const { return GetFieldText(false); }
    // What a control writes: OnSetText where it is set, else SetAsString.
    void SetText(const QString& value);
    QString GetDisplayText() const { return GetFieldText(true); }

    bool IsNull() const;
    void Clear();
    // Asks the controls to focus the field's editor.
    void FocusControl();

    // The raw stored value of the current record (or the edit buffer), and
    // the write of one: the path every setter takes.
    TFieldData GetData() const;
    void SetData(const TFieldData& value);

    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;
    TFieldSetTextEvent OnSetText;

protected:
    // Each field class fixes its type in its constructor.
    void SetDataType(TFieldType value) { FDataType = value; }
    virtual QString GetFieldText(bool displayText) const;
    // The display width while none is set.
    virtual int32_t DefaultDisplayWidth() const;
    // The error for a reading or writing the field type does not offer.
    [[noreturn]] void AccessError(const QString& typeName) const;
    // Tells the data links that the field's look changed.
    void LayoutChanged();
    // GetData's value without a copy, where it stands in the edit buffer or
    // is the one being validated; null where GetData must read it.
    const TFieldData* StoredData() const;
    // Whether SetValue stores `data`, the stored value of a field of this
    // field's own class, as it is (a null as a null) when given that field's
    // GetValue.
    virtual bool KeepsData(const TFieldData& data) const;
    // KeepsData's answer for every value of the alternative `kind`, where it
    // is the same for all of them; a field overriding KeepsData overrides
    // this too, or its values are asked one by one.
    virtual std::optional<bool> KeepsKind(size_t kind) const;
    // The stored integers KeepsData keeps, where they form one range; a
    // field overriding KeepsData overrides this too, or answers none.
    virtual std::optional<std::pair<int64_t, int64_t>> KeepsIntegers() const;
    // The lengths of the stored texts KeepsData keeps, likewise.
    virtual std::optional<std::pair<qsizetype, qsizetype>> KeepsTextLengths() const;
    // The class whose stored values are this field's: its own, or its
    // parent's for a class that only shows them otherwise, so that values
    // pass as stored between it and its parent.
    virtual const std::type_info& ValueClass() const;

private:
    friend class TDataSet;
    bool OfThisClass(const TField& source) const;
    void Bind(int32_t fieldNo) { FFieldNo = fieldNo; }
    void Change();
    void Validate(const TFieldData& value);
    bool IsDisplayLabelStored() const { return !FDisplayLabel.isEmpty(); }
    bool IsDisplayWidthStored() const { return FDisplayWidth > 0; }

    TDataSet* FDataSet = nullptr;
    QString FFieldName;
    QString FDisplayLabel;
    TFieldKind FFieldKind = fkData;
    TFieldType FDataType = ftUnknown;
    int32_t FSize = 0;
    int32_t FDisplayWidth = 0;
    TAlignment FAlignment = taLeftJustify;
    QString FEditMask;
    bool FReadOnly = false;
    bool FRequired = false;
    bool FVisible = true;
    int32_t FFieldNo = 0;
    const TFieldData* FValidating = nullptr;
};

// ---------------------------------------------------------------------------
// Data sources and data links

class TDataSource : public TComponent {
    VELMIRA_CLASS(TDataSource, TComponent)

public:
    explicit TDataSource(TComponent* owner);
    ~TDataSource() override;

    TDataSet* GetDataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* value);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value);
    bool GetAutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool value) { FAutoEdit = value; }
    // The dataset's state; dsInactive without a dataset or while disabled.
    TDataSetState GetState() const { return FState; }
    // Puts a browsing dataset into edit mode when AutoEdit is on.
    void Edit();

    TDataChangeEvent OnDataChange;
    TObjectNotifyEvent OnStateChange;
    TObjectNotifyEvent OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent event, intptr_t info);
    void NotifyLinks(TDataEvent event, intptr_t info);
    void UpdateState();

    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    bool FAutoEdit = true;
    TDataSetState FState = dsInactive;
    std::vector<TDataLink*> FDataLinks;
};

// A link between a data-aware object and a data source. Descendants override
// the notifications; the link itself tracks Active and Editing.
class TDataLink : public TPersistent {
    VELMIRA_CLASS(TDataLink, TPersistent)

public:
    TDataLink();
    ~TDataLink() override;

    TDataSource* GetDataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* value);
    TDataSet* GetDataSet() const;
    // A data source that is enabled, with an open dataset.
    bool GetActive() const { return FActive; }
    bool GetEditing() const { return FEditing; }
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    // Asks the data source to put the dataset into edit mode; answers Editing.
    bool Edit();
    // Makes the link write its pending changes to the dataset (UpdateData).
    void UpdateRecord();

    // The record window: up to BufferCount records of the view holding the
    // current one, as a grid shows them. It moves only as far as needed to
    // keep the current record inside, and back when the view's end leaves
    // room.
    int32_t GetBufferCount() const { return FBufferCount; }
    // At least 1 (EDatabaseError otherwise).
    void SetBufferCount(int32_t value);
    // Records in the window; 0 while inactive.
    int32_t GetRecordCount();
    // The window's record the fields read, from 0: the current record's
    // place unless set. Setting another makes the fields read that record
    // (the current record's edit buffer is read only at its own place); the
    // reader sets the current place back. EDatabaseError outside the window.
    int32_t GetActiveRecord();
    void SetActiveRecord(int32_t value);

protected:
    virtual void ActiveChanged();
    virtual void CheckBrowseMode();
    virtual void DataSetChanged();
    // distance: records the dataset moved.
    virtual void DataSetScrolled(int32_t distance);
    virtual void EditingChanged();
    // *field is the field to focus; a link that focused it sets it to null.
    virtual void FocusControl(TField** field);
    virtual void LayoutChanged();
    // field: the field whose value changed, null for the whole record.
    virtual void RecordChanged(TField* field);
    virtual void UpdateData();

private:
    friend class TDataSource;
    void DataEvent(TDataEvent event, intptr_t info);
    void UpdateState();
    void SetActive(bool value);
    void SetEditing(bool value);
    void UpdateWindow();

    TDataSource* FDataSource = nullptr;
    int32_t FBufferCount = 1;
    // The view index of the window's first record.
    int32_t FFirstRecord = 0;
    bool FActive = false;
    bool FEditing = false;
    bool FReadOnly = false;
    bool FUpdating = false;
};

// A link to one field of the data source's dataset, as a data-aware editor
// keeps it.
class TFieldDataLink : public TDataLink {
    VELMIRA_CLASS(TFieldDataLink, TDataLink)

public:
    TFieldDataLink() = default;

    const QString& GetFieldName() const { return FFieldName; }
    // Looks the field up at once when the link is active: EDatabaseError
    // "Campo '%s' não encontrado" when the dataset has none of that name.
    void SetFieldName(const QString& value);
    TField* GetField() const { return FField; }
    // The control that edits the field; FocusControl focuses it through the
    // hook the controls library installs.
    TComponent* GetControl() const { return FControl; }
    void SetControl(TComponent* value) { FControl = value; }
    bool CanModify() const;
    // Puts the dataset into edit mode when the field can be modified.
    bool Edit();
    // Marks the control's value as changed, so UpdateData reports it.
    void Modified() { FModified = true; }
    // Drops the control's changes: shows the field's value again.
    void Reset();

    TObjectNotifyEvent OnDataChange;
    TObjectNotifyEvent OnEditingChange;
    TObjectNotifyEvent OnUpdateData;
    TObjectNotifyEvent OnActiveChange;

    // Installed by the controls library: focuses a control, true when it could.
    static std::function<bool(TComponent* control)>& FocusHook();

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void FocusControl(TField** field) override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;

private:
    void UpdateField();
    void SetField(TField* value);

    QString FFieldName;
    TField* FField = nullptr;
    TComponent* FControl = nullptr;
    bool FModified = false;
    bool FFieldEditing = false;
};

// ---------------------------------------------------------------------------
// The dataset

class TDataSet : public TComponent {
    VELMIRA_CLASS(TDataSet, TComponent)

public:
    explicit TDataSet(TComponent* owner);
    ~TDataSet() override;

    // Open and Close run BeforeOpen/AfterOpen and BeforeClose/AfterClose.
    bool GetActive() const { return FState != dsInactive; }
    void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState GetState() const { return FState; }

    // Navigation. Each checks browse mode first (posting a modified record,
    // cancelling an unmodified one) and runs BeforeScroll/AfterScroll.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // The number of records moved, negative backwards.
    int32_t MoveBy(int32_t distance);
    bool GetBOF() const { return FBOF; }
    bool GetEOF() const { return FEOF; }
    // Position of the current record from 1 (of the record the fields read
    // while a data link reads another of its window); 0 when there is none.
    int32_t GetRecNo() const;
    void SetRecNo(int32_t value);
    // Records of the current view; EDatabaseError when the dataset is closed.
    int32_t GetRecordCount() const;
    bool IsEmpty() const;

    void Append() { BeginInsert(true); }
    void Insert() { BeginInsert(false); }
    // On an empty dataset Edit inserts.
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts a modified record, cancels an unmodified one.
    void CheckBrowseMode();
    // Makes the data links write their pending changes into the record.
    void UpdateRecord();
    // Rereads the records, keeping the current one when it still exists.
    void Refresh();
    bool GetModified() const { return FModified; }
    virtual bool GetCanModify() const { return true; }
    // A number that moves on whenever a field may read differently (a
    // scroll, a peek at another record, an edit, a post, an open or close,
    // a change of the fields): what is worked out from field values may be
    // kept while it stays the same.
    uint64_t GetDataVersion() const { return FDataVersion; }

    // Fields.
    int32_t GetFieldCount() const { return static_cast<int32_t>(FFields.size()); }
    TField* GetFields(int32_t index) const;
    const std::vector<TField*>& Fields() const { return FFields; }
    // By name ignoring case; FindField answers null, FieldByName raises
    // EDatabaseError "Campo '%s' não encontrado".
    TField* FindField(const QString& fieldName) const;
    // How many times the name index was built whole.
    uint64_t FieldIndexBuilds() const { return FFieldIndexBuilds; }
    TField* FieldByName(const QString& fieldName) const;
    void GetFieldNames(TStringList* list) const;
    TFieldDefs* GetFieldDefs() const { return FFieldDefs.get(); }
    // Fields created from the definitions at Open (freed at Close), as
    // opposed to persistent fields made beforehand.
    bool GetDefaultFields() const { return FDefaultFields; }

    // A nested dataset takes its rows from the field's current record.
    TDataSetField* GetDataSetField() const { return FDataSetField; }
    void SetDataSetField(TDataSetField* value);

    // Bookmarks.
    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark& bookmark);
    bool BookmarkValid(const TBookmark& bookmark) const;
    // Negative, 0 or positive by the bookmarked records' order in the view;
    // an empty bookmark sorts first.
    int32_t CompareBookmarks(const TBookmark& a, const TBookmark& b) const;
    void FreeBookmark(TBookmark& bookmark) { bookmark.clear(); }

    // Moves to the first record (in the current order) whose fields, given
    // separated by ";", equal the key values; answers whether one was found.
    bool Locate(const QString& keyFields, const Variant& keyValue, TLocateOptions options);
    bool Locate(const QString& keyFields, const std::vector<Variant>& keyValues, TLocateOptions options);

    // Holds the notifications to data links back; nested calls count.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    TDataSetNotifyEvent BeforeOpen;
    TDataSetNotifyEvent AfterOpen;
    TDataSetNotifyEvent BeforeClose;
    TDataSetNotifyEvent AfterClose;
    TDataSetNotifyEvent BeforeInsert;
    TDataSetNotifyEvent AfterInsert;
    TDataSetNotifyEvent BeforeEdit;
    TDataSetNotifyEvent AfterEdit;
    TDataSetNotifyEvent BeforePost;
    TDataSetNotifyEvent AfterPost;
    TDataSetNotifyEvent BeforeCancel;
    TDataSetNotifyEvent AfterCancel;
    TDataSetNotifyEvent BeforeDelete;
    TDataSetNotifyEvent AfterDelete;
    TDataSetNotifyEvent BeforeScroll;
    TDataSetNotifyEvent AfterScroll;
    TDataSetNotifyEvent OnNewRecord;

protected:
    // ---- The record primitives a descendant supplies.
    // Makes the records available and fills the field definitions from them.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    // Records in the current view.
    virtual int32_t ViewCount() const = 0;
    // The stored column values of the view's record at index, and one of them
    // (null for a column the record does not have).
    virtual std::vector<TFieldData> ViewRecord(int32_t index) const = 0;
    virtual TFieldData ViewValue(int32_t index, int32_t column) const = 0;
    // Whether that value is null, without reading it.
    virtual bool ViewIsNull(int32_t index, int32_t column) const;
    // A fresh record for insertion: its column values (nulls, generated values).
    virtual std::vector<TFieldData> InternalInitRecord() = 0;
    // Stores the edit buffer: a new record inserted before view index
    // `index` (the view's count to append), or the record at `index`
    // replaced. Answers the stored record's index in the view afterwards.
    virtual int32_t InternalPost(const std::vector<TFieldData>& buffer, bool inserting, int32_t index) = 0;
    virtual void InternalDelete(int32_t index) = 0;
    // Called before the edit buffer of a new record is made.
    virtual void InternalInsert() {}
    // Called when an insertion is cancelled.
    virtual void InternalCancel(bool inserting);
    // The key of the view's record at index, and the index of the record with a key.
    virtual int64_t ViewKey(int32_t index) const = 0;
    virtual int32_t FindKey(int64_t key) const = 0;
    // Runs `read` with the fields reading the view's record at index in
    // place of the current one; the cursor does not move.
    void ReadRecordAt(int32_t index, const std::function<void()>& read);
    // Orders two view records by the view's order (for two keys found in the view).
    virtual int32_t CompareViewIndexes(int32_t a, int32_t b) const;
    // Rebuilds the view (after a change of index or of the master's record).
    virtual void InternalRefresh() = 0;

    // ---- Helpers for descendants.
    void SetState(TDataSetState value);
    // The view changed under the cursor: place it on index (clamped) and
    // tell the links (deDataSetChange).
    void Resync(int32_t index);
    // The view changed as a whole: the cursor goes to its first record.
    void ResyncFirst();
    int32_t CurrentIndex() const { return FCurrent; }
    void DataEvent(TDataEvent event, intptr_t info);
    void CheckActive() const;
    void CheckInactive() const;
    // Builds the fields: persistent fields are bound to their columns, or
    // default fields are created from the definitions.
    void CreateFields();
    void BindFields();
    void DestroyDefaultFields();
    // The nested datasets of this one's TDataSetFields, opened with it.
    std::vector<TDataSet*> NestedDataSets() const;
    // Called when the master's current record may have changed (nested
    // datasets): a pending edit is cancelled and the view rebuilt.
    virtual void ParentScrolled();
    // EDatabaseError for a dataset that cannot be modified.
    void CheckCanModify() const;

    void Loaded() override;

private:
    friend class TField;
    friend class TDataSource;
    friend class TDataSetField;
    friend class TDataLink;

    void DoOpen();
    void DoClose();
    void BeginInsert(bool append);
    void FinishEdit();
    void CheckRequiredFields();
    void RunEvent(const TDataSetNotifyEvent& event);
    void AddField(TField* field);
    void RemoveField(TField* field);
    void AddDataSource(TDataSource* source);
    void RemoveDataSource(TDataSource* source);
    TFieldData GetFieldData(const TField* field) const;
    // The field's value in the edit buffer, while the current record is
    // edited and no other is read; null otherwise.
    const TFieldData* EditedFieldData(const TField* field) const;
    bool FieldIsNull(const TField* field) const;
    void SetFieldData(TField* field, const TFieldData& value);
    void NotifyNested();
    bool MatchesKey(const std::vector<TField*>& fields, const std::vector<Variant>& keyValues,
                    TLocateOptions options) const;
    int32_t FieldIndexOf(const TField* field) const;
    void MoveField(TField* field, int32_t index);
    // The name index follows a field joining, leaving or renamed.
    void IndexField(TField* field);
    void UnindexField(const TField* field);

    TDataSetState FState = dsInactive;
    bool FBOF = true;
    bool FEOF = true;
    bool FModified = false;
    bool FDefaultFields = false;
    bool FStreamedActive = false;
    // From the state's change to inactive until the storage and fields are let go.
    bool FClosing = false;
    int32_t FCurrent = -1;
    // A record read in place of the current one (Locate's search), -1 for none.
    int32_t FPeek = -1;
    // Where an inserted record will go: a view index (the count to append).
    int32_t FInsertIndex = -1;
    std::vector<TFieldData> FEditBuffer;
    std::vector<TField*> FFields;
    // FFields by name (the first of a name): built whole when a name is
    // first looked up, then kept as fields come, go and are renamed, so
    // that each field made, looked up by its name first, costs no rebuild.
    mutable std::unordered_map<QString, TField*, TFieldNameHash, TFieldNameEqual> FFieldIndex;
    mutable bool FFieldIndexValid = false;
    mutable uint64_t FFieldIndexBuilds = 0;
    // Fields of FFields that can hold a nested dataset: most tables have none,
    // and every scroll and post asks.
    int32_t FDataSetFieldCount = 0;
    std::unique_ptr<TFieldDefs> FFieldDefs;
    std::vector<TDataSource*> FDataSources;
    TDataSetField* FDataSetField = nullptr;
    int32_t FDisableCount = 0;
    TDataSetState FDisableState = dsInactive;
    uint64_t FDataVersion = 0;
};
