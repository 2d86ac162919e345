/*
 * Keeps a dataset's records in an in-memory TClientTable and shows them through FView, a list of
 * row numbers in index order. Creating or loading puts a table in FOwnedTable and then opens;
 * opening picks the table, builds the index keys and gathers the view, in that order. A nested
 * dataset owns no table: it borrows one inside its master's table and shows the rows linked to the
 * master's current record. Edits go to the table first, and the row number they return is then put
 * in its place in the view. Saves, the change log and resyncs of the whole tree are run from the
 * outermost dataset or its table.
 */
#include "platform/data/DBClient.h"

#include "platform/data/ClientPacket.h"
#include "platform/data/ClientTable.h"
#include "platform/data/Fields.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Streams.h"

#include <algorithm>

namespace {

// Null first; texts by the user's collation.
int CompareFieldData(const TFieldData& a, const TFieldData& b, bool caseInsensitive)
{
    // Two nulls count as equal, so a null detail key also matches a null master value in
    // InMasterRange.
    if (FieldDataIsNull(a) || FieldDataIsNull(b))
        return FieldDataIsNull(a) == FieldDataIsNull(b) ? 0 : (FieldDataIsNull(a) ? -1 : 1);
    // Values held as different variant alternatives are ordered by alternative number. Past this
    // point both sides hold the same one, so the std::get calls below cannot throw.
    if (a.index() != b.index())
        return a.index() < b.index() ? -1 : 1;
    if (const auto* text = std::get_if<QString>(&a))
        return caseInsensitive ? AnsiCompareText(*text, std::get<QString>(b))
                               : AnsiCompareStr(*text, std::get<QString>(b));
    if (const auto* bytes = std::get_if<QByteArray>(&a))
        return bytes->compare(std::get<QByteArray>(b));
    // The visitor is instantiated for all the alternatives, so those already dealt with above
    // still need a branch that compiles. The rest need no more than operator<; if neither side is
    // less, they are equal.
    return std::visit(
        [&b](const auto& left) -> int {
            using T = std::decay_t<decltype(left)>;
            if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QByteArray> ||
                          std::is_same_v<T, std::monostate>) {
                return 0;
            } else {
                const T& right = std::get<T>(b);
                return left < right ? -1 : (right < left ? 1 : 0);
            }
        },
        a);
}

// Texts and bytes, which need their collation, as values: kept apart from
// the comparison of numbers, which is made for every pair of rows a view's
// order is checked on.
int CompareStoredValues(const TClientTable& table, const TClientRow& left, const TClientRow& right, size_t column,
                        bool caseInsensitive)
{
    return CompareFieldData(table.Value(left, column), table.Value(right, column), caseInsensitive);
}

// Looks for a name in a semicolon-separated list. Items are trimmed and empty ones skipped, so "A;
// B;" holds A and B.
bool ListHas(const QString& list, const QString& name)
{
    for (const QString& item : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (SameFieldName(item.trimmed(), name))
            return true;
    return false;
}

// Gives the zero-based position of the first column with this name, or -1. Field numbers are
// one-based, so the two differ by one (see NestedTableOf).
int32_t ColumnIndex(const TClientTable& table, const QString& name)
{
    for (int32_t i = 0; i < table.ColumnCount(); ++i)
        if (SameFieldName(table.Columns[static_cast<size_t>(i)].Name, name))
            return i;
    return -1;
}

// Field definitions from persistent fields, with a nested dataset's fields
// (or definitions) as the child definitions of its dataset field.
void DefsFromFields(const std::vector<TField*>& fields, TFieldDefs* defs)
{
    for (TField* field : fields) {
        // Fields of other kinds than fkData have no column in the table, so they get no
        // definition.
        if (field->GetFieldKind() != fkData)
            continue;
        TFieldDef* def = defs->Add(field->GetFieldName(), field->GetDataType(), 0, field->GetRequired());
        // Add was given size 0 above; the types listed here get their real size now, the others
        // stay at 0.
        if (field->GetDataType() == ftString || field->GetDataType() == ftWideString ||
            field->GetDataType() == ftBCD || field->IsBlob())
            def->SetSize(field->GetSize());
        if (auto* bcd = dynamic_cast<TBCDField*>(field))
            def->SetPrecision(bcd->GetPrecision());
        if (field->GetReadOnly())
            def->SetAttributes(def->GetAttributes() + TFieldAttributes{faReadonly});
        auto* dataSetField = dynamic_cast<TDataSetField*>(field);
        TDataSet* nested = dataSetField ? dataSetField->GetNestedDataSet() : nullptr;
        if (!nested)
            continue;
        // Persistent fields of the nested dataset win over its own definitions, and the recursion
        // carries this down through deeper levels.
        if (nested->GetFieldCount() > 0 && !nested->GetDefaultFields())
            DefsFromFields(nested->Fields(), def->GetChildDefs());
        else
            def->GetChildDefs()->Assign(nested->GetFieldDefs());
    }
}

// Persistent fields must find their columns, of a kind they can hold.
void CheckFieldsAgainst(const TDataSet& dataSet, const TClientTable& table)
{
    // Without persistent fields there is nothing to match: InternalOpen takes the definitions from
    // the table itself.
    if (dataSet.GetDefaultFields())
        return;
    for (TField* field : dataSet.Fields()) {
        if (field->GetFieldKind() != fkData)
            continue;
        const int32_t column = ColumnIndex(table, field->GetFieldName());
        if (column < 0)
            FieldNotFoundError(field->GetFieldName(), const_cast<TDataSet*>(&dataSet));
        const TClientColumn& info = table.Columns[static_cast<size_t>(column)];
        // The types may differ as long as FieldDataIndex puts both in the same kind. Being a
        // dataset is compared apart, so that a dataset field pairs with nothing but a dataset
        // column.
        if (FieldDataIndex(info.DataType) != FieldDataIndex(field->GetDataType()) ||
            (info.DataType == ftDataSet) != (field->GetDataType() == ftDataSet))
            DatabaseError(QStringLiteral("Tipo incompatível para o campo '%1'").arg(field->GetDisplayName()),
                          const_cast<TDataSet*>(&dataSet));
        auto* dataSetField = dynamic_cast<TDataSetField*>(field);
        // The nested dataset's persistent fields are checked against the nested table of this
        // column, so a mismatch at a deeper level is also found before anything is opened.
        if (dataSetField && dataSetField->GetNestedDataSet() && info.NestedIndex >= 0)
            CheckFieldsAgainst(*dataSetField->GetNestedDataSet(), *table.Nested[static_cast<size_t>(info.NestedIndex)]);
    }
}

// Whether `taken`, its columns named by `naming`, has the columns of
// `shape` (and so would store what a copy of every record into `shape`
// stores) and holds nothing a copy would leave behind. An auto-increment
// column is never taken: a copy numbers its records afresh.
bool StructureFits(const TClientTable& taken, const TClientTable& shape,
                   const TClientDataSet::TColumnNaming& naming, const QString& nestedIn)
{
    // Logged changes or held values refuse the table at once, before any column is looked at.
    if (taken.ColumnCount() != shape.ColumnCount() || !taken.Log.empty() || taken.HoldsValues())
        return false;
    for (size_t i = 0; i < shape.Columns.size(); ++i) {
        const TClientColumn& column = taken.Columns[i];
        const TClientColumn& wanted = shape.Columns[i];
        // Columns are compared by position, so the same columns in another order do not fit. The
        // name is first passed through `naming`, together with the name of the enclosing column.
        if (naming(nestedIn, column.Name) != wanted.Name || column.DataType != wanted.DataType ||
            column.DataType == ftAutoInc || column.Size != wanted.Size || column.Precision != wanted.Precision ||
            column.NestedIndex != wanted.NestedIndex || (wanted.NestedIndex < 0 && !column.Children.empty()))
            return false;
        // The nested indexes were found equal above, so both sides have a table here. The name
        // handed down is the wanted one, not the one the taken column still carries.
        if (wanted.NestedIndex >= 0 &&
            !StructureFits(*taken.Nested[static_cast<size_t>(column.NestedIndex)],
                           *shape.Nested[static_cast<size_t>(wanted.NestedIndex)], naming, wanted.Name))
            return false;
    }
    return true;
}

// The columns' names, attributes and properties and the tables' properties
// of `shape` put in place of those a packet gave.
void TakeStructure(TClientTable& taken, const TClientTable& shape)
{
    // Descriptions alone are replaced; the rows stay where they are. This holds because
    // StructureFits has already matched the columns one by one and the nested tables by index.
    taken.Properties = shape.Properties;
    taken.Columns = shape.Columns;
    for (size_t i = 0; i < shape.Nested.size(); ++i)
        TakeStructure(*taken.Nested[i], *shape.Nested[i]);
}

}  // namespace

VELMIRA_CLASS_INFO(TClientDataSet, table)
{
    table.Property("DataSetField", &TClientDataSet::GetDataSetField, &TClientDataSet::SetDataSetField);
    // Definitions are stored when there are some. An open dataset has them too, since InternalOpen
    // fills them from the table.
    table.Property("FieldDefs", &TClientDataSet::GetFieldDefs)
        .Stored([](TClientDataSet& self) { return self.GetFieldDefs()->GetCount() > 0; });
    table.Property("IndexDefs", &TClientDataSet::GetIndexDefs)
        .Stored([](TClientDataSet& self) { return self.GetIndexDefs()->GetCount() > 0; });
    table.Property("IndexFieldNames", &TClientDataSet::GetIndexFieldNames, &TClientDataSet::SetIndexFieldNames);
    table.Property("IndexName", &TClientDataSet::GetIndexName, &TClientDataSet::SetIndexName);
    table.Property("MasterFields", &TClientDataSet::GetMasterFields, &TClientDataSet::SetMasterFields);
    table.Property("MasterSource", &TClientDataSet::GetMasterSource, &TClientDataSet::SetMasterSource);
}

// Hears the master's moves and changes for a detail dataset.
class TClientDataSet::TMasterLink : public TDataLink {
public:
    explicit TMasterLink(TClientDataSet* detail) : FDetail(detail) {}

protected:
    // All four notices end in MasterChanged, which returns early when the key values are the same,
    // so a notice that changes nothing rebuilds nothing.
    void ActiveChanged() override { FDetail->MasterChanged(); }
    void DataSetChanged() override { FDetail->MasterChanged(); }
    void DataSetScrolled(int32_t) override { FDetail->MasterChanged(); }
    void RecordChanged(TField*) override { FDetail->MasterChanged(); }

private:
    // Not owned: the detail owns this link, so the pointer lasts as long as the link does.
    TClientDataSet* FDetail;
};

TClientDataSet::TClientDataSet(TComponent* owner)
    : TDataSet(owner), FIndexDefs(std::make_unique<TIndexDefs>(this)), FMasterLink(std::make_unique<TMasterLink>(this))
{
}

TClientDataSet::~TClientDataSet()
{
    Destroying();
    // The link is cut before closing, so that a notice from the master cannot start a rebuild
    // while the table is being released.
    FMasterLink->SetDataSource(nullptr);
    // Closed here and not left to the base destructor, because by then virtual calls no longer
    // reach this class's InternalClose.
    Close();
}

// ---- Master and detail

TDataSource* TClientDataSet::GetMasterSource() const
{
    return FMasterLink->GetDataSource();
}

void TClientDataSet::SetMasterSource(TDataSource* value)
{
    // Follows the chain of masters upwards before anything is assigned, so a refused source leaves
    // the old link in place. If A already has B as master and B is now given A, the first step
    // finds A, the second finds B itself, and the error is raised. The walk ends at a dataset of
    // another class.
    for (TDataSource* source = value; source && source->GetDataSet();) {
        auto* master = dynamic_cast<TClientDataSet*>(source->GetDataSet());
        if (source->GetDataSet() == this)
            DatabaseError(QStringLiteral("Referência circular de dataset mestre"), this);
        source = master ? master->GetMasterSource() : nullptr;
    }
    FMasterLink->SetDataSource(value);
    MasterChanged();
}

void TClientDataSet::SetMasterFields(const QString& value)
{
    FMasterFields = value;
    MasterChanged();
}

bool TClientDataSet::ReadMasterValues(std::vector<TFieldData>& values) const
{
    values.clear();
    TDataSet* master = FMasterLink->GetActive() ? FMasterLink->GetDataSet() : nullptr;
    // False means that no range applies and the rows are not narrowed; true with the values means
    // that InMasterRange has to test them.
    if (!master || FMasterFields.trimmed().isEmpty())
        return false;
    for (const QString& name : FMasterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        values.push_back(master->FieldByName(name.trimmed())->GetData());
    return true;
}

bool TClientDataSet::InMasterRange(int32_t number) const
{
    const TClientRow& row = FTable->Row(number);
    // Master values and index keys pair by position, not by name: with MasterFields "A;B" and
    // index "X;Y", A is compared with X and B with Y. The surplus of the longer list is ignored,
    // and without index keys all rows are in range.
    const size_t keys = std::min(FMasterValues.size(), FIndexKeys.size());
    for (size_t i = 0; i < keys; ++i) {
        const TIndexKey& key = FIndexKeys[i];
        if (CompareFieldData(FTable->Value(row, static_cast<size_t>(key.Column)), FMasterValues[i],
                             key.CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// Rebuilds the view when the master's record (or its key values) changed.
void TClientDataSet::MasterChanged()
{
    std::vector<TFieldData> values;
    const bool range = ReadMasterValues(values);
    // Notices also come for changes in fields that are not keys; comparing the values spares the
    // detail a rebuild and keeps its position then.
    if (range == FMasterRange && values == FMasterValues)
        return;
    FMasterRange = range;
    FMasterValues = std::move(values);
    // The base method is named outright because this class's own override returns early unless the
    // parent row of a nested dataset has changed.
    if (GetActive())
        TDataSet::ParentScrolled();
}

// ---- Structure and data

TClientDataSet* TClientDataSet::Master() const
{
    // The master meant here is the dataset that holds the dataset field, not the one behind
    // MasterSource. The result is null for a top-level dataset.
    return GetDataSetField() ? dynamic_cast<TClientDataSet*>(GetDataSetField()->GetDataSet()) : nullptr;
}

TClientDataSet* TClientDataSet::RootDataSet()
{
    TClientDataSet* dataSet = this;
    while (TClientDataSet* master = dataSet->Master())
        dataSet = master;
    return dataSet;
}

TClientTable* TClientDataSet::RootTable() const
{
    // Null while closed, so callers check that the dataset is open before they use the result.
    return FTable ? FTable->Root() : nullptr;
}

void TClientDataSet::CheckNotNested(const char* operation) const
{
    // A nested dataset works in a table that belongs to its master's, so operations that replace
    // or write out a whole table are left to the outermost one.
    if (IsNested())
        DatabaseError(QStringLiteral("%1 não é permitido em um dataset aninhado").arg(QLatin1String(operation)),
                      const_cast<TClientDataSet*>(this));
}

void TClientDataSet::InitFieldDefsFromFields()
{
    GetFieldDefs()->Clear();
    DefsFromFields(Fields(), GetFieldDefs());
}

void TClientDataSet::CreateDataSet()
{
    CheckInactive();
    CheckNotNested("CreateDataSet");
    // Existing definitions win; persistent fields serve when there are none. With neither, the
    // second test raises the error.
    if (GetFieldDefs()->GetCount() == 0)
        InitFieldDefsFromFields();
    if (GetFieldDefs()->GetCount() == 0)
        DatabaseError(QStringLiteral("Não é possível criar um dataset sem campos"), this);
    auto table = std::make_unique<TClientTable>();
    table->SetStructure(GetFieldDefs());
    // The table has to be in place before Open, since InternalOpen raises an error when a
    // top-level dataset has none.
    FOwnedTable = std::move(table);
    Open();
}

void TClientDataSet::OpenWithTable(std::unique_ptr<TClientTable> table)
{
    CheckNotNested("Carregar dados");
    // Checked before Close, so that data which does not fit raises its error while the present
    // records are still open.
    CheckFieldsAgainst(*this, *table);
    Close();
    // Assigned after Close, because InternalClose releases whatever FOwnedTable holds.
    FOwnedTable = std::move(table);
    Open();
}

void TClientDataSet::LoadFromStream(TStream& stream, TPacketTextLength textLength,
                                    const TPacketOwnWidths& ownWidths)
{
    // OpenWithTable checks this too, but doing it here raises the error before the stream has been
    // read.
    CheckNotNested("LoadFromStream");
    OpenWithTable(LoadTable(stream, textLength, ownWidths));
}

void TClientDataSet::LoadFromFile(const QString& fileName, TPacketTextLength textLength,
                                  const TPacketOwnWidths& ownWidths)
{
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream, textLength, ownWidths);
}

void TClientDataSet::SaveToStream(TStream& stream, TDataPacketFormat format)
{
    CheckNotNested("SaveToStream");
    CheckBrowseMode();
    const QByteArray bytes = SaveTable(*FTable, format);
    stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TClientDataSet::SaveToFile(const QString& fileName, TDataPacketFormat format)
{
    CheckNotNested("SaveToFile");
    CheckBrowseMode();
    // The extension replaces the binary format alone; another format the caller asked for is kept.
    // Case does not matter: "Dados.XML" is also written as XML.
    if (format == dfBinary && ExtractFileExt(fileName).toLower() == QLatin1String(".xml"))
        format = dfXML;
    // The packet is complete before the file is touched, so an error while building it leaves an
    // existing file as it was.
    WriteFileAtomically(fileName, SaveTable(*FTable, format));
}

TPacketTable TClientDataSet::GetData() const
{
    CheckActive();
    // A top-level dataset gives its whole table, whatever the master range hides; a nested one
    // gives the rows of its current parent alone.
    return IsNested() ? CurrentRowsPacket() : TableToPacket(*FTable);
}

TPacketTable TClientDataSet::CurrentRowsPacket() const
{
    // Rows are chosen by their parent row and not taken from FView, so a master range does not
    // narrow them.
    return TableToPacket(*FTable->CopyRows(FTable->VisibleRows(FParentOrigin)));
}

void TClientDataSet::ForEachStoredRecord(const std::function<void()>& visit)
{
    CheckActive();
    // The view holds the same records in the index's order: where each
    // stored row stands in it.
    std::vector<int32_t> placeInView(static_cast<size_t>(FTable->RowCount()) + 1, -1);
    // Row numbers start at 1, hence the extra slot above. With a view of 3, 1, 2 the places become
    // 0 for row 3, 1 for row 1 and 2 for row 2, and a walk through rows 1, 2, 3 reads places 1, 2,
    // 0.
    for (size_t i = 0; i < FView.size(); ++i)
        placeInView[static_cast<size_t>(FView[i])] = static_cast<int32_t>(i);
    for (int32_t number : FTable->VisibleRows(IsNested() ? FParentOrigin : 0)) {
        const int32_t place = placeInView[static_cast<size_t>(number)];
        // Rows outside the master range have no place and are passed over. The places are worked
        // out before the first visit, so `visit` must not add, delete or reorder records.
        if (place >= 0)
            ReadRecordAt(place, visit);
    }
}

// The reference holds while the dataset stays open: closing releases the table, or for a nested
// dataset drops its hold on the one it borrowed.
const TClientTable& TClientDataSet::StoredTable() const
{
    CheckActive();
    return *FTable;
}

void TClientDataSet::AppendRecords(size_t count, const std::function<void(size_t, TClientRecord&)>& fill)
{
    CheckBrowseMode();
    CheckCanModify();
    if (count == 0)
        return;
    // As Append: a child row needs a master record.
    if (TClientDataSet* master = Master(); master && master->GetState() != dsInsert && master->IsEmpty())
        master->Edit();
    // Read after the master's Edit above, since starting a master record can change the parent
    // row. Top-level rows link to 0.
    const int32_t link = IsNested() ? FParentOrigin : 0;
    const size_t columns = static_cast<size_t>(FTable->ColumnCount());
    // The values a new record starts with, where it has any (an
    // auto-increment column's next number, a detail's master values).
    const bool initialValues = FMasterRange || std::any_of(FTable->Columns.begin(), FTable->Columns.end(),
                                                           [](const TClientColumn& column) {
                                                               return column.DataType == ftAutoInc;
                                                           });
    FTable->ExpectInserts(count, link);
    TClientRecord record;
    int32_t last = 0;
    for (size_t i = 0; i < count; ++i) {
        // One record object serves all the rows, so it is cleared each time to keep one row's
        // values out of the next.
        record.Reset(columns);
        if (initialValues) {
            // Asked for again on each row because the next auto-increment number moves on. The
            // values are set before `fill` runs, so `fill` can replace them.
            const std::vector<TFieldData> values = InternalInitRecord();
            for (size_t column = 0; column < columns; ++column)
                record.Set(column, values[column]);
        }
        fill(i, record);
        last = FTable->Insert(record, link, FTable->NextSeq());
    }
    // The rows went straight into the table without touching FView, so the view is gathered once
    // for the whole batch instead of being searched for each row.
    InternalRefresh();
    Resync(FindKey(FTable->Row(last).Key));
}

void TClientDataSet::ReviseStoredRecords(const std::function<void(TClientTable&, TClientRow&)>& revise)
{
    CheckBrowseMode();
    // Nothing here sorts the view again, so `revise` must leave the values of the index keys as
    // they are: FindKey and PlaceInView search FView by halves and rely on its order.
    for (const int32_t number : FView)
        revise(*FTable, FTable->Row(number));
}

std::unique_ptr<TClientTable> TClientDataSet::ShapeFor(const TClientDataSet& source, const TColumnNaming& naming) const
{
    // Persistent fields are required because the shape is built from them. The source must be an
    // open top-level dataset in browse state, as its whole table would change hands.
    if (IsNested() || GetDefaultFields() || !source.GetActive() || source.IsNested() ||
        source.GetState() != dsBrowse)
        return nullptr;
    TFieldDefs defs(const_cast<TClientDataSet*>(this));
    DefsFromFields(Fields(), &defs);
    auto shape = std::make_unique<TClientTable>();
    shape->SetStructure(&defs);
    return StructureFits(*source.FTable, *shape, naming, QString()) ? std::move(shape) : nullptr;
}

bool TClientDataSet::TakeData(TClientDataSet& source, const TColumnNaming& naming, const std::function<bool()>& accept)
{
    const std::unique_ptr<TClientTable> shape = ShapeFor(source, naming);
    // `accept` is asked once the structure is known to fit and before anything moves, so a false
    // result leaves both datasets as they were.
    if (!shape || !accept())
        return false;
    // Held here while the source closes, its nested datasets reading it to
    // the end.
    std::unique_ptr<TClientTable> table = std::move(source.FOwnedTable);
    source.Close();
    // Renaming has to wait until the source has closed and be done before opening here, because
    // CheckFieldsAgainst looks the columns up by this dataset's field names.
    TakeStructure(*table, *shape);
    OpenWithTable(std::move(table));
    return true;
}

void TClientDataSet::SetData(const TPacketTable& data)
{
    CheckNotNested("SetData");
    OpenWithTable(TableFromPacket(data));
}

// ---- The change log

int32_t TClientDataSet::GetChangeCount() const
{
    return FTable ? static_cast<int32_t>(FTable->Log.size()) : 0;
}

bool TClientDataSet::GetLogChanges() const
{
    // While open, the setting is read from the root table, so a nested dataset answers with that
    // of the whole tree; while closed, the remembered value is given.
    return FTable ? RootTable()->GetLogChanges() : FLogChanges;
}

void TClientDataSet::SetLogChanges(bool value)
{
    // Remembered even while closed: InternalOpen passes it on to the next table a top-level
    // dataset opens.
    FLogChanges = value;
    if (FTable)
        RootTable()->SetLogChanges(value);
}

void TClientDataSet::CancelUpdates()
{
    CheckActive();
    // The record being edited is dropped first, so that no pending insert is left open in the
    // table when its log is undone.
    Cancel();
    RootTable()->CancelUpdates();
    // Undoing the log can change rows at any level, so the views are rebuilt from the outermost
    // dataset down, whichever dataset was asked.
    RootDataSet()->ResyncTree(true);
}

void TClientDataSet::MergeChangeLog()
{
    CheckBrowseMode();
    RootTable()->MergeChangeLog();
    // Merging frees only versions no view shows (replaced and deleted rows)
    // and keeps every shown row's number, values and place.
    RootDataSet()->ResyncTree(false);
}

void TClientDataSet::ResyncTree(bool rebuild)
{
    if (!GetActive())
        return;
    // Set first, because FindKey below rejects rows that belong to another parent.
    if (IsNested())
        FParentOrigin = Master()->CurrentOrigin();
    const int32_t current = CurrentIndex();
    // The record is remembered by key, since a rebuild can change its place in the view. -1 stands
    // for no current record.
    const int64_t key = current >= 0 && current < ViewCount() ? ViewKey(current) : -1;
    if (rebuild)
        InternalRefresh();
    const int32_t index = key >= 0 ? FindKey(key) : -1;
    // If the record is gone, the old position is used instead: a dataset that stood at place 4
    // resyncs at 4.
    Resync(index >= 0 ? index : current);
    // Nested datasets come last, because they take their parent row from the position just
    // restored here.
    for (TDataSet* nested : NestedDataSets())
        if (auto* clientDataSet = dynamic_cast<TClientDataSet*>(nested))
            clientDataSet->ResyncTree(rebuild);
}

// ---- Indexes

void TClientDataSet::SetIndexFieldNames(const QString& value)
{
    SetIndex(value, QString());
}

void TClientDataSet::SetIndexName(const QString& value)
{
    SetIndex(QString(), value);
}

// Field names and index name exclude each other: either setter passes an empty string for the
// other. While closed the names are just kept, and a wrong one is reported when the dataset opens.
void TClientDataSet::SetIndex(const QString& fieldNames, const QString& indexName)
{
    if (GetActive())
        CheckBrowseMode();
    const QString oldFieldNames = FIndexFieldNames;
    const QString oldIndexName = FIndexName;
    FIndexFieldNames = fieldNames;
    FIndexName = indexName;
    if (!GetActive())
        return;
    const std::vector<TIndexKey> oldKeys = FIndexKeys;
    try {
        BuildIndexKeys();
    } catch (...) {
        // The names go back to the old ones. FIndexKeys needs no repair, as BuildIndexKeys
        // replaces it after its last check.
        FIndexFieldNames = oldFieldNames;
        FIndexName = oldIndexName;
        throw;
    }
    // The same order again (a form setting its index after each load): the
    // view already stands in it, and only its controls hear of it.
    if (FIndexKeys == oldKeys) {
        Resync(CurrentIndex());
        return;
    }
    Refresh();
}

void TClientDataSet::BuildIndexKeys()
{
    std::vector<TIndexKey> keys;
    QString fields = FIndexFieldNames;
    QString descFields;
    QString caseInsFields;
    bool allDescending = false;
    bool allCaseInsensitive = false;
    if (!FIndexName.isEmpty()) {
        TIndexDef* def = FIndexDefs->Find(FIndexName);
        if (!def)
            DatabaseError(QStringLiteral("Índice '%1' não encontrado").arg(FIndexName), this);
        fields = def->GetFields();
        descFields = def->GetDescFields();
        caseInsFields = def->GetCaseInsFields();
        // The option covers all the fields when no descending fields are listed. With fields
        // "A;B", descending fields "B" and ixDescending set, A stays ascending and B alone
        // descends. Case follows the same rule.
        allDescending = def->GetOptions().Contains(ixDescending) && descFields.isEmpty();
        allCaseInsensitive = def->GetOptions().Contains(ixCaseInsensitive) && caseInsFields.isEmpty();
    }
    for (const QString& item : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = item.trimmed();
        const int32_t column = ColumnIndex(*FTable, name);
        // A nested table has no single value to sort by, so its column is refused just like an
        // unknown name.
        if (column < 0 || FTable->Columns[static_cast<size_t>(column)].NestedIndex >= 0)
            FieldNotFoundError(name, this);
        keys.push_back({column, allDescending || ListHas(descFields, name),
                        allCaseInsensitive || ListHas(caseInsFields, name)});
    }
    FIndexKeys = std::move(keys);
}

bool TClientDataSet::RecordLess(const TClientRow& left, const TClientRow& right) const
{
    for (const TIndexKey& key : FIndexKeys) {
        const auto column = static_cast<size_t>(key.Column);
        const std::optional<int> plain = FTable->ComparePlain(left, right, column);
        int order = plain ? *plain : CompareStoredValues(*FTable, left, right, column, key.CaseInsensitive);
        // Turning the sign also moves nulls, which come first in ascending order, to the end.
        if (key.Descending)
            order = -order;
        if (order != 0)
            return order < 0;
    }
    // Ties fall back to Seq and then Key, which descending keys do not reverse. Without an index
    // this is the natural order, and it gives records with equal keys a fixed order that FindKey
    // can search.
    if (left.Seq != right.Seq)
        return left.Seq < right.Seq;
    return left.Key < right.Key;
}

bool TClientDataSet::RowLess(int32_t a, int32_t b) const
{
    return RecordLess(FTable->Row(a), FTable->Row(b));
}

// Expects that the row is not in FView yet and that the view is sorted. With keys 10, 20, 30 a row
// with 25 is less than the last one, so the search runs and gives place 2.
int32_t TClientDataSet::PlaceInView(int32_t number) const
{
    // Records mostly arrive in index order: one comparison places those.
    if (FView.empty() || !RowLess(number, FView.back()))
        return ViewCount();
    const auto place = std::upper_bound(FView.begin(), FView.end(), number,
                                        [this](int32_t a, int32_t b) { return RowLess(a, b); });
    return static_cast<int32_t>(place - FView.begin());
}

// ---- The record primitives

void TClientDataSet::InternalOpen()
{
    if (IsNested()) {
        TClientDataSet* master = Master();
        // A field number below 1 means that the field is not bound to a column, so there would be
        // no nested table to look up.
        if (!master || !master->FTable || GetDataSetField()->GetFieldNo() < 1)
            DatabaseError(QStringLiteral("O dataset mestre não está aberto"), this);
        FTable = master->NestedTableOf(GetDataSetField(), this);
        FParentOrigin = master->CurrentOrigin();
    } else {
        if (!FOwnedTable)
            DatabaseError(QStringLiteral("Provedor de dados ou pacote de dados ausente"), this);
        FTable = FOwnedTable.get();
        FTable->SetLogChanges(FLogChanges);
    }
    // The definitions are replaced by those of the table opened. The keys need the table's columns
    // and the view needs the keys, so the three calls keep this order.
    FTable->GetStructure(GetFieldDefs());
    BuildIndexKeys();
    InternalRefresh();
}

TClientTable* TClientDataSet::NestedTableOf(const TDataSetField* field, TComponent* asker) const
{
    // Field numbers count from 1 and columns from 0: field 3 is Columns[2]. Callers make sure that
    // the number is at least 1.
    const TClientColumn& column = FTable->Columns[static_cast<size_t>(field->GetFieldNo() - 1)];
    if (column.NestedIndex < 0)
        DatabaseError(QStringLiteral("O campo '%1' não é uma tabela aninhada").arg(column.Name), asker);
    return FTable->Nested[static_cast<size_t>(column.NestedIndex)].get();
}

const TClientTable& TClientDataSet::NestedStoredTable(const TDataSetField& field) const
{
    CheckActive();
    // Another dataset's field would carry a number that means a different column here, and
    // NestedTableOf uses the number as it comes.
    if (field.GetDataSet() != this || field.GetFieldNo() < 1)
        DatabaseError(QStringLiteral("O campo '%1' não é deste dataset").arg(field.GetFieldName()),
                      const_cast<TClientDataSet*>(this));
    return *NestedTableOf(&field, const_cast<TClientDataSet*>(this));
}

std::vector<int32_t> TClientDataSet::NestedStoredRows(const TDataSetField& field) const
{
    return NestedStoredTable(field).VisibleRows(CurrentOrigin());
}

void TClientDataSet::InternalClose()
{
    FView.clear();
    // Cleared before the owner releases the table, so FTable never points to a freed one. A nested
    // dataset owns nothing, and the reset does nothing there.
    FTable = nullptr;
    FOwnedTable.reset();
    FParentOrigin = 0;
}

std::vector<TFieldData> TClientDataSet::ViewRecord(int32_t index) const
{
    return FTable->Values(FTable->Row(FView[static_cast<size_t>(index)]));
}

TFieldData TClientDataSet::ViewValue(int32_t index, int32_t column) const
{
    // A column past the table's own has no stored value: a default TFieldData is given here, and
    // ViewIsNull answers true for it.
    if (column >= FTable->ColumnCount())
        return {};
    return FTable->Value(FTable->Row(FView[static_cast<size_t>(index)]), static_cast<size_t>(column));
}

bool TClientDataSet::ViewIsNull(int32_t index, int32_t column) const
{
    return column >= FTable->ColumnCount() ||
           FTable->IsNull(FTable->Row(FView[static_cast<size_t>(index)]), static_cast<size_t>(column));
}

std::vector<TFieldData> TClientDataSet::InternalInitRecord()
{
    std::vector<TFieldData> values = FTable->NewValues();
    // Gives a new record the master's values in the key columns, paired as InMasterRange pairs
    // them, so that the record starts out inside the range.
    if (FMasterRange)
        for (size_t i = 0; i < std::min(FMasterValues.size(), FIndexKeys.size()); ++i)
            values[static_cast<size_t>(FIndexKeys[i].Column)] = FMasterValues[i];
    return values;
}

int32_t TClientDataSet::CurrentOrigin() const
{
    if (!FTable)
        return 0;
    // A record still being inserted has no row in the view, so nested rows link to the number the
    // table holds ready for it.
    if (GetState() == dsInsert)
        return FTable->PendingNumber();
    const int32_t current = CurrentIndex();
    if (current < 0 || current >= ViewCount())
        return 0;
    // Origin and not the row number: posting an edit can give the record another number, while
    // nested rows are found by their link to the origin.
    return FTable->Row(FView[static_cast<size_t>(current)]).Origin;
}

void TClientDataSet::InternalInsert()
{
    // A child row needs a master record: an empty master starts one.
    if (TClientDataSet* master = Master(); master && master->GetState() != dsInsert && master->IsEmpty())
        master->Edit();
    // Announced to the table before the post, so that CurrentOrigin has a pending number to which
    // nested rows can be linked meanwhile.
    FTable->BeginPendingInsert(IsNested() ? FParentOrigin : 0);
}

void TClientDataSet::InternalCancel(bool inserting)
{
    // A cancelled edit needs nothing here, because Modify is not called until the record is
    // posted.
    if (inserting)
        FTable->CancelPendingInsert();
}

int32_t TClientDataSet::InternalPost(const std::vector<TFieldData>& buffer, bool inserting, int32_t index)
{
    int32_t number = 0;
    if (inserting) {
        // Without an index, a record inserted before the end gets a Seq between its neighbours, so
        // a later rebuild keeps it there. At place 0 there is no row before it, and 0 is passed
        // instead.
        const bool between = FIndexKeys.empty() && index < ViewCount();
        const double seq = between ? FTable->SeqBetween(index > 0 ? FView[static_cast<size_t>(index - 1)] : 0,
                                                        FView[static_cast<size_t>(index)])
                                   : FTable->NextSeq();
        number = FTable->Insert(buffer, IsNested() ? FParentOrigin : 0, seq);
        if (FIndexKeys.empty()) {
            index = std::min(index, ViewCount());
            FView.insert(FView.begin() + index, number);
            return index;
        }
    } else {
        // Modify can return a different row number, so the view's entry is replaced even when the
        // record keeps its place.
        number = FTable->Modify(FView[static_cast<size_t>(index)], buffer);
        FView[static_cast<size_t>(index)] = number;
        if (InOrder(index))
            return index;
        // Taken out before the search, which needs the remaining rows in order. With keys 10, 20,
        // 30 and the first changed to 25, the view shrinks to 20, 30, place 1 is found and the
        // result is 20, 25, 30.
        FView.erase(FView.begin() + index);
    }
    const int32_t place = PlaceInView(number);
    FView.insert(FView.begin() + place, number);
    return place;
}

bool TClientDataSet::InOrder(int32_t index) const
{
    const auto at = static_cast<size_t>(index);
    // The other rows are in order already, so comparing with the two neighbours is enough; a
    // neighbour missing at either end is not asked for.
    return FIndexKeys.empty() || ((index == 0 || !RowLess(FView[at], FView[at - 1])) &&
                                  (index + 1 == ViewCount() || !RowLess(FView[at + 1], FView[at])));
}

void TClientDataSet::InternalDelete(int32_t index)
{
    FTable->Delete(FView[static_cast<size_t>(index)]);
    FView.erase(FView.begin() + index);
}

int64_t TClientDataSet::ViewKey(int32_t index) const
{
    return FTable->Row(FView[static_cast<size_t>(index)]).Key;
}

int32_t TClientDataSet::FindKey(int64_t key) const
{
    if (!FTable)
        return -1;
    const int32_t number = FTable->NumberOfKey(key);
    if (number <= 0)
        return -1;
    const TClientRow& row = FTable->Row(number);
    // The table finds a key wherever its row is, so deleted or replaced versions and rows of
    // another parent are turned away here.
    if (!TClientTable::IsVisible(row) || (IsNested() && row.Link != FParentOrigin))
        return -1;
    const auto place = std::lower_bound(FView.begin(), FView.end(), number,
                                        [this](int32_t a, int32_t b) { return RowLess(a, b); });
    // The search gives the first row not less than this one, which is a different row when a
    // master range keeps this one out of the view. Hence the comparison of numbers.
    return place != FView.end() && *place == number ? static_cast<int32_t>(place - FView.begin()) : -1;
}

void TClientDataSet::InternalRefresh()
{
    // The master may have moved since the last gathering, so its current row is asked for again.
    if (IsNested() && Master())
        FParentOrigin = Master()->CurrentOrigin();
    // Rows mostly stand in the view's order already (a packet's, or the
    // natural order): checking it while the rows are gathered, each looked up
    // once, costs less than sorting.
    FView.clear();
    bool inOrder = true;
    const TClientRow* previous = nullptr;
    FTable->ForEachVisibleRow(IsNested() ? FParentOrigin : 0, [&](int32_t number, const TClientRow& row) {
        // Tested before the order check, so that a row left out is not used as the previous one in
        // a comparison.
        if (FMasterRange && !InMasterRange(number))
            return;
        inOrder = inOrder && !(previous && RecordLess(row, *previous));
        previous = &row;
        FView.push_back(number);
    });
    // One row less than the one before it is enough to need the sort: keys 10, 30, 20 fail at the
    // third row.
    if (!inOrder)
        std::stable_sort(FView.begin(), FView.end(), [this](int32_t a, int32_t b) { return RowLess(a, b); });
}

void TClientDataSet::ParentScrolled()
{
    // Scrolling that ends on the same parent row keeps the view and its position. FParentOrigin is
    // not set here; InternalRefresh takes the new value.
    if (!GetActive() || !Master() || Master()->CurrentOrigin() == FParentOrigin)
        return;
    inherited::ParentScrolled();
}
