#pragma once
// The client dataset: an in-memory table with nested tables, indexes and a
// change log, loaded from and saved to data packets (binary or XML).
//
// A dataset attached to a TDataSetField (SetDataSetField) is nested: it opens
// and closes with its master and shows the child rows of the master's current
// record. Its changes are stored at once in the shared storage; each one also
// puts a "nested change" entry into the log of every table above it. The
// change-log operations (ChangeCount aside) act on the whole tree of tables.
//
// Data is kept while the dataset is open: Close discards it, so Open needs
// data first (CreateDataSet, LoadFromFile, LoadFromStream or SetData).

#include "platform/data/DB.h"
#include "platform/data/DataPacket.h"

#include <memory>
#include <vector>

class TClientRecord;
struct TClientRow;
class TClientTable;

class TClientDataSet : public TDataSet {
    VELMIRA_CLASS(TClientDataSet, TDataSet)

public:
    explicit TClientDataSet(TComponent* owner);
    ~TClientDataSet() override;

    // Creates an empty table from FieldDefs (built from the persistent
    // fields, nested datasets' included, when FieldDefs is empty) and opens it.
    void CreateDataSet();

    // The packet's form is told by its content. The packet is read into new
    // storage first: a packet that cannot be read leaves the dataset as it was.
    // With ptlWithinWidth a string value longer than its column's declared
    // width (where it declares none, the width ownWidths gives it) raises
    // EPacketTextTooLong, and the value is never copied.
    void LoadFromFile(const QString& fileName, TPacketTextLength textLength = ptlAny,
                      const TPacketOwnWidths& ownWidths = {});
    void LoadFromStream(TStream& stream, TPacketTextLength textLength = ptlAny,
                        const TPacketOwnWidths& ownWidths = {});
    // Binary, unless the lower-cased extension is ".xml" (then single-byte
    // XML); written to a temporary name in the target folder and renamed into
    // place, so a failed save leaves the previous file as it was.
    void SaveToFile(const QString& fileName, TDataPacketFormat format = dfBinary);
    void SaveToStream(TStream& stream, TDataPacketFormat format = dfBinary);
    // The data as a packet: the whole tree with its change log; for a nested
    // dataset, the current rows under the master's record (without a log).
    TPacketTable GetData() const;
    void SetData(const TPacketTable& data);
    // Runs `visit` for every current record (under the master's record, for
    // a nested dataset) in the order the records were stored, the order a
    // nested dataset's GetData gives them in, the fields reading each in
    // turn; the cursor does not move. That order without copying the table.
    void ForEachStoredRecord(const std::function<void()>& visit);
    // The stored rows the view shows, in its order, and the table holding
    // them: many records read at once, without moving the cursor.
    const TClientTable& StoredTable() const;
    const std::vector<int32_t>& ViewRows() const { return FView; }
    // The stored table of one of this dataset's nested dataset fields, and
    // the numbers of its rows under the current record in the order they
    // were stored: nested records read without a dataset opened on them.
    const TClientTable& NestedStoredTable(const TDataSetField& field) const;
    std::vector<int32_t> NestedStoredRows(const TDataSetField& field) const;
    // Stores `count` records, the i-th as fill(i, record) puts it together
    // from all nulls, each as Append, setting its values and Post would
    // store it (row numbers, keys, natural order, link to the master row,
    // change log, the view's order, the cursor on the last one), but with
    // none of the dataset's or its fields' events: for a caller that applies
    // those rules itself. The dataset must be browsing.
    void AppendRecords(size_t count, const std::function<void(size_t, TClientRecord&)>& fill);
    // Runs `revise` over the stored rows the view shows, for it to put values
    // in place of theirs (TClientTable::PutReal): outside the change log,
    // without events, nothing told, the view not reordered. For a loader that
    // brings freshly loaded records to what its rules make of them before
    // anything shows them; it leaves the view's index columns as they are.
    void ReviseStoredRecords(const std::function<void(TClientTable&, TClientRow&)>& revise);

    // The name a column of another dataset's storage goes by here, given
    // the name here of the column its table is nested in (empty for the top
    // table) and its own name there.
    using TColumnNaming = std::function<QString(const QString& nestedIn, const QString& name)>;
    // Where `source` (open, not nested) holds data of the structure of this
    // dataset's persistent fields, its columns named as `naming` says (the
    // same columns in the same order, of the same types and sizes, the same
    // nested tables), and nothing beyond its values that a packet brought
    // (no change log, no value kept in its packet form), and then `accept`,
    // asked of it as it stands, agrees: opens on its storage and answers
    // true. The columns take this dataset's definitions and the tables none
    // of the packet's properties, as CreateDataSet and a copy of every
    // record would have left them, without a record's events; `source` ends
    // closed. Else answers false with nothing changed.
    bool TakeData(TClientDataSet& source, const TColumnNaming& naming, const std::function<bool()>& accept);

    // Entries in this table's change log (a nested change counts once in each
    // table above it).
    int32_t GetChangeCount() const;
    void CancelUpdates();
    void MergeChangeLog();
    bool GetLogChanges() const;
    void SetLogChanges(bool value);

    // Field names separated by ";": the view's order, ascending, texts
    // compared case-sensitively. Setting it clears IndexName.
    const QString& GetIndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const QString& value);
    // An index of IndexDefs; setting it clears IndexFieldNames.
    const QString& GetIndexName() const { return FIndexName; }
    void SetIndexName(const QString& value);
    TIndexDefs* GetIndexDefs() const { return FIndexDefs.get(); }

    // A detail of another dataset: only the rows whose leading index fields
    // equal the master's fields named in MasterFields (separated by ";") are
    // shown, and the view follows the master's current record. New rows take
    // the master's values.
    TDataSource* GetMasterSource() const;
    void SetMasterSource(TDataSource* value);
    const QString& GetMasterFields() const { return FMasterFields; }
    void SetMasterFields(const QString& value);

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int32_t ViewCount() const override { return static_cast<int32_t>(FView.size()); }
    std::vector<TFieldData> ViewRecord(int32_t index) const override;
    TFieldData ViewValue(int32_t index, int32_t column) const override;
    bool ViewIsNull(int32_t index, int32_t column) const override;
    std::vector<TFieldData> InternalInitRecord() override;
    int32_t InternalPost(const std::vector<TFieldData>& buffer, bool inserting, int32_t index) override;
    void InternalDelete(int32_t index) override;
    void InternalInsert() override;
    void InternalCancel(bool inserting) override;
    int64_t ViewKey(int32_t index) const override;
    int32_t FindKey(int64_t key) const override;
    void InternalRefresh() override;
    void ParentScrolled() override;

private:
    class TMasterLink;
    friend class TMasterLink;

    struct TIndexKey {
        int32_t Column;
        bool Descending;
        bool CaseInsensitive;
        bool operator==(const TIndexKey&) const = default;
    };

    TClientDataSet* Master() const;
    TClientDataSet* RootDataSet();
    TClientTable* RootTable() const;
    // The master row whose children a nested view shows: its first stored
    // number, or the number a row being inserted will get.
    int32_t CurrentOrigin() const;
    // The table holding the records of a nested dataset field of this
    // dataset; the error of a field that holds none names `asker`.
    TClientTable* NestedTableOf(const TDataSetField* field, TComponent* asker) const;
    bool IsNested() const { return GetDataSetField() != nullptr; }
    void CheckNotNested(const char* operation) const;
    // Swaps new storage in (closing and reopening), after checking that the
    // persistent fields fit it.
    void OpenWithTable(std::unique_ptr<TClientTable> table);
    // The empty table CreateDataSet builds from the persistent fields, where
    // `source` holds data of its structure (TakeData); else none.
    std::unique_ptr<TClientTable> ShapeFor(const TClientDataSet& source, const TColumnNaming& naming) const;
    void BuildIndexKeys();
    // The index's order of two stored rows (by number, or the rows themselves).
    bool RowLess(int32_t a, int32_t b) const;
    bool RecordLess(const TClientRow& left, const TClientRow& right) const;
    int32_t PlaceInView(int32_t number) const;
    // Whether the view's record at index still stands in the index's order.
    bool InOrder(int32_t index) const;
    // Brings the views of this dataset and of its nested datasets up to date
    // and tells their controls. `rebuild` false: every view still holds its
    // rows in its order (only row states and origins changed), so it is kept.
    void ResyncTree(bool rebuild);
    void InitFieldDefsFromFields();
    TPacketTable CurrentRowsPacket() const;
    void SetIndex(const QString& fieldNames, const QString& indexName);
    // The master's values of MasterFields; false while no master record is shown.
    bool ReadMasterValues(std::vector<TFieldData>& values) const;
    bool InMasterRange(int32_t number) const;
    void MasterChanged();

    std::unique_ptr<TClientTable> FOwnedTable;
    TClientTable* FTable = nullptr;
    std::vector<int32_t> FView;
    std::vector<TIndexKey> FIndexKeys;
    int32_t FParentOrigin = 0;
    QString FIndexFieldNames;
    QString FIndexName;
    std::unique_ptr<TIndexDefs> FIndexDefs;
    bool FLogChanges = true;
    std::unique_ptr<TMasterLink> FMasterLink;
    QString FMasterFields;
    // The master values the view was last built for.
    std::vector<TFieldData> FMasterValues;
    bool FMasterRange = false;
};
