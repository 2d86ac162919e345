/*
 * Tests TClientDataSet as an in-memory table: indexed views, the change log, nested tables, and
 * the binary and XML packets it is saved to and loaded from. A typical test fills a table through
 * Append, field setters and Post, then compares the view (ColumnValues) with the stored rows and
 * log (GetData). Stored rows and view are separate: an edit under the log adds a new version of
 * the row, and the view shows only current versions, in index order. Nested datasets hold no data
 * of their own but show the rows of their master's current record, so moving, merging or
 * cancelling the master changes them too. Later tests cover direct access to storage, which must
 * give the same result as going through the fields.
 */
#include "DataTestTables.h"

#include "platform/data/ClientTable.h"
#include "platform/data/DataPacket.h"
#include "platform/rtl/Streams.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestOutput.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// A master table with two nested tables, declared with persistent fields the
// way a form declares them: NOTES (TEXT) and ITEMS (NAME, PRICE).
struct TNestedTables {
    // Owner of every dataset and field made below; the struct itself deletes none of them.
    TComponent Form{nullptr};
    TClientDataSet* Master;
    TClientDataSet* Notes;
    TClientDataSet* Items;

    // The order matters. The fields come first because CreateDataSet on the master builds the
    // storage from them, nested tables included. Notes and Items are only attached through their
    // dataset fields and are not created themselves, as CreateDataSet refuses a nested dataset.
    // NOTES is added before ITEMS, so they are columns 1 and 2 of a master row, and tests use
    // these numbers.
    TNestedTables()
    {
        Master = new TClientDataSet(&Form);
        Master->SetName("cdsMaster");
        AddField<TStringField>(Form, Master, "TITLE");
        auto* notes = AddField<TDataSetField>(Form, Master, "NOTES");
        auto* items = AddField<TDataSetField>(Form, Master, "ITEMS");
        Notes = new TClientDataSet(&Form);
        Notes->SetDataSetField(notes);
        AddField<TStringField>(Form, Notes, "TEXT");
        Items = new TClientDataSet(&Form);
        Items->SetName("cdsItems");
        Items->SetDataSetField(items);
        AddField<TStringField>(Form, Items, "NAME");
        AddField<TFloatField>(Form, Items, "PRICE");
        Master->CreateDataSet();
    }

    // One master row with the given items and a note, stored and merged as a loader does.
    void Load(const QString& title, std::initializer_list<std::pair<QString, double>> items)
    {
        // Items and the note are posted while the master row is still being inserted, so they
        // belong to this new row. The order in which the master's own Post comes last is the one a
        // form follows.
        Master->Append();
        Master->FieldByName("TITLE")->SetAsString(title);
        for (const auto& [name, price] : items) {
            Items->Append();
            Items->FieldByName("NAME")->SetAsString(name);
            Items->FieldByName("PRICE")->SetAsFloat(price);
            Items->Post();
        }
        Notes->Append();
        Notes->FieldByName("TEXT")->SetAsString("note of " + title);
        Notes->Post();
        Master->Post();
        // Merging on the master clears the log of the nested tables as well, so a test starts from
        // a change count of zero and sees only its own changes.
        Master->MergeChangeLog();
    }
};

// Works on the properties of a whole packet and on the TableProperties of a nested column alike;
// both carry a log in the same form.
std::vector<TChangeLogEntry> LogOf(const std::vector<TPacketProperty>& properties)
{
    return GetChangeLog(properties);
}

// The result follows the stored row numbers, which start at 1: states[3] belongs to row 4 of the
// log. Replaced, deleted and freed rows are listed too, unlike in the view.
std::vector<int> States(const std::vector<TPacketRow>& rows)
{
    std::vector<int> states;
    for (const TPacketRow& row : rows)
        states.push_back(row.State);
    return states;
}

// The column is counted from zero over all master columns. A wrong number or a column that is not
// a nested table throws. The reference points into the given row, so the packet must outlive it.
const std::vector<TPacketRow>& NestedRows(const TPacketRow& row, size_t column)
{
    return std::get<std::vector<TPacketRow>>(row.Values.at(column).Data);
}

// The bytes are copied out of the stream's memory, because the stream ends with this function.
QByteArray Saved(TClientDataSet* table, TDataPacketFormat format)
{
    TMemoryStream stream;
    table->SaveToStream(stream, format);
    stream.SetPosition(0);
    return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()));
}

// Loads through a stream, as a file would be loaded, and lets exceptions through so that callers
// can expect them.
void LoadBytes(TClientDataSet* table, const QByteArray& bytes)
{
    TBytesStream stream(bytes);
    table->LoadFromStream(stream);
}

}  // namespace

// Checks which order each index gives and that ties fall back to the stored order. The stored rows
// are 3b, 1C, 2a, 1A.
TEST(ClientDataSet, IndexesOrderTheView)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{3, "b"}, {1, "C"}, {2, "a"}, {1, "A"}});
    EXPECT_EQ(ColumnValues(table, "ID").join(','), QStringLiteral("3,1,2,1")) << "stored order";
    table->SetIndexFieldNames("id");
    EXPECT_EQ(ColumnValues(table, "NAME").join(','), QStringLiteral("C,A,a,b")) << "ties keep the stored order";

    // Ignoring case, "a" and "A" are equal, so they stay as stored: the row with ID 2 comes before
    // the last one. Naming an index also clears the index field names, as only one of the two can
    // be in force.
    TIndexDef* byName = table->GetIndexDefs()->Add("byName", "NAME", {ixCaseInsensitive});
    table->SetIndexName("BYNAME");
    EXPECT_TRUE(table->GetIndexFieldNames().isEmpty());
    EXPECT_EQ(ColumnValues(table, "NAME").join(','), QStringLiteral("a,A,b,C"));
    // The changed options are applied by setting the index again. Descending turns the keys round
    // but not the ties: "a" still precedes "A".
    byName->SetOptions({ixDescending, ixCaseInsensitive});
    table->SetIndexName("byName");
    EXPECT_EQ(ColumnValues(table, "NAME").join(','), QStringLiteral("C,b,a,A"));
    // DescFields turns only the listed key round: ID runs 3, 2, 1, and within ID 1 the names still
    // ascend, A before C.
    table->GetIndexDefs()->Add("mixed", "ID;NAME", {ixCaseInsensitive})->SetDescFields("ID");
    table->SetIndexName("mixed");
    EXPECT_EQ(ColumnValues(table, "NAME").join(','), QStringLiteral("b,a,A,C"));

    // A changed key moves the record; the cursor goes with it.
    table->SetIndexFieldNames("ID");
    // The first record in ID order is 1C. With ID 9 it becomes the last of four, so the cursor
    // must report record 4 and still stand on it. The appended ID 0 then goes to the front in the
    // same way, although Append started it at the end.
    table->First();
    table->Edit();
    table->FieldByName("ID")->SetAsInteger(9);
    table->Post();
    EXPECT_EQ(table->GetRecNo(), 4);
    EXPECT_EQ(table->FieldByName("ID")->GetAsInteger(), 9);
    table->Append();
    table->FieldByName("ID")->SetAsInteger(0);
    table->Post();
    EXPECT_EQ(table->GetRecNo(), 1);
    EXPECT_EQ(ColumnValues(table, "ID").join(','), QStringLiteral("0,1,2,3,9"));

    // The index is checked before the current one is given up, so a wrong name leaves the view
    // usable in its old order.
    EXPECT_THROW(table->SetIndexFieldNames("NOPE"), EDatabaseError);
    EXPECT_EQ(table->GetIndexFieldNames(), QStringLiteral("ID")) << "a bad index leaves the old one";
    EXPECT_THROW(table->SetIndexName("none"), EDatabaseError);
}

// Numbers, booleans and nulls as index keys: null first, then by value.
TEST(ClientDataSet, IndexesOrderNumbersBooleansAndNulls)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeTable(&owner, {{"ID", ftInteger}, {"PRICE", ftFloat}, {"DONE", ftBoolean}});
    // The keys include values that are easy to misorder: -1e-300 must come before 0 although the
    // difference is tiny, and 1e300 is far beyond any integer. Rows 1 and 7 tie at 2.5.
    const struct {
        int32_t Id;
        Variant Price;
        Variant Done;
    } rows[] = {{1, 2.5, true}, {2, Variant(), false}, {3, -7.25, Variant()}, {4, 1e300, true},
                {5, 0.0, false}, {6, -1e-300, Variant()}, {7, 2.5, false}};
    for (const auto& row : rows) {
        table->Append();
        table->FieldByName("ID")->SetAsInteger(row.Id);
        table->FieldByName("PRICE")->SetValue(row.Price);
        table->FieldByName("DONE")->SetValue(row.Done);
        table->Post();
    }
    table->SetIndexFieldNames("PRICE");
    EXPECT_EQ(ColumnValues(table, "ID").join(','), QStringLiteral("2,3,6,5,1,7,4"));
    // DONE ascends and PRICE descends within it. The null group holds rows 3 and 6, giving 6, 3;
    // false gives 7, 5, 2, with the null price now last; true gives 4, 1.
    table->GetIndexDefs()->Add("doneDesc", "DONE;PRICE", {})->SetDescFields("PRICE");
    table->SetIndexName("doneDesc");
    EXPECT_EQ(ColumnValues(table, "ID").join(','), QStringLiteral("6,3,7,5,2,4,1"));
}

// After each Post the cursor stands on the record just inserted, so the next Insert goes in front
// of that one. All sixty land in the same gap between the two first records.
TEST(ClientDataSet, InsertPlacesTheRecordBeforeTheCurrentOne)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}, {2, "b"}});
    table->Last();
    for (int id = 10; id < 70; ++id) {  // far more than the natural order's first spacing takes
        table->Insert();
        table->FieldByName("ID")->SetAsInteger(id);
        table->Post();
    }
    // The new records run backwards: 1, then 69 down to 10, then 2, which makes 2 + 60 = 62.
    // Position 1 therefore holds the last one inserted and position 60 the first.
    const QStringList ids = ColumnValues(table, "ID");
    ASSERT_EQ(ids.size(), 62);
    EXPECT_EQ(ids.first(), QStringLiteral("1"));
    EXPECT_EQ(ids[1], QStringLiteral("69"));
    EXPECT_EQ(ids[60], QStringLiteral("10"));
    EXPECT_EQ(ids.last(), QStringLiteral("2"));

    // Merged, the rows are saved in that order and come back in it.
    table->MergeChangeLog();
    for (TDataPacketFormat format : {dfBinary, dfXML}) {
        SCOPED_TRACE(static_cast<int>(format));
        auto* copy = new TClientDataSet(&owner);
        LoadBytes(copy, Saved(table, format));
        EXPECT_EQ(ColumnValues(copy, "ID"), ids);
    }
}

// Follows one table through a modification, an insertion, a change of the inserted row and a
// deletion, then undoes, merges and finally works without a log. Row numbers are the point of the
// test, as the log refers to rows by them.
TEST(ClientDataSet, ChangeLogRecordsRowStatesAndCanBeUndoneOrMerged)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}, {2, "b"}, {3, "c"}});
    EXPECT_EQ(table->GetChangeCount(), 3);
    table->MergeChangeLog();
    EXPECT_EQ(table->GetChangeCount(), 0);

    // recNo is a position in the view, not a stored row number; the two differ once a row has a
    // second version.
    auto change = [&](int recNo, const QString& name) {
        table->SetRecNo(recNo);
        table->Edit();
        table->FieldByName("NAME")->SetAsString(name);
        table->Post();
    };
    change(2, "B");  // stored as row 4, row 2 becomes its earlier version
    table->Append();
    table->FieldByName("ID")->SetAsInteger(4);
    table->Post();   // row 5
    change(4, "d");  // row 6 replaces the inserted row 5
    table->First();
    table->Delete();  // row 1
    EXPECT_EQ(table->GetChangeCount(), 4);

    TPacketTable data = table->GetData();
    // One state for each of rows 1 to 6. Row 3 is untouched and has none. Row 5 is both inserted
    // and original, since it was added after the merge and then replaced by row 6, which keeps the
    // inserted mark.
    EXPECT_EQ(States(data.Rows), (std::vector<int>{prsDeleted, prsOriginal, 0, prsModified,
                                                   prsInserted | prsOriginal, prsInserted | prsModified}));
    // An entry holds the row, the earlier version it replaces (0 when there is none) and the kind
    // of change. The entries stand in the order of the changes, so the deletion of row 1 comes
    // last.
    EXPECT_EQ(LogOf(data.Properties), (std::vector<TChangeLogEntry>{
                                          {4, 2, pckModify}, {5, 0, pckInsert}, {6, 5, pckModify}, {1, 0, pckDelete}}));
    // "B" is stored as row 4 but shown where row 2 stood: a new version takes the place of the one
    // it replaces.
    EXPECT_EQ(ColumnValues(table, "NAME").join(','), QStringLiteral("B,c,d"));

    // The undo goes back to the last merge, not to the empty table, so the three merged rows
    // return.
    table->CancelUpdates();
    EXPECT_EQ(table->GetChangeCount(), 0);
    EXPECT_EQ(ColumnValues(table, "NAME").join(','), QStringLiteral("a,b,c"));

    change(2, "B");
    table->Last();
    table->Delete();
    table->MergeChangeLog();
    data = table->GetData();
    // The new "B" becomes row 7, as the cancelled rows 4 to 6 are not reused. After the merge only
    // row 1 and row 7 are live: row 2 was replaced and row 3 deleted.
    EXPECT_EQ(States(data.Rows), (std::vector<int>{0, prsFreed, prsFreed, prsFreed, prsFreed, prsFreed, 0}))
        << "numbers are kept; replaced, deleted and cancelled rows are freed slots";
    EXPECT_FALSE(HasChangeLog(data.Properties));
    EXPECT_EQ(ColumnValues(table, "NAME").join(','), QStringLiteral("a,B"));

    // With the log off nothing can be undone: the change overwrites row 1, and Delete then removes
    // that same row, on which the cursor still stands. Seven slots remain, so no new version was
    // stored.
    table->SetLogChanges(false);
    change(1, "A");
    table->Delete();
    EXPECT_EQ(table->GetChangeCount(), 0);
    EXPECT_EQ(ColumnValues(table, "NAME").join(','), QStringLiteral("B"));
    EXPECT_EQ(table->GetData().Rows.size(), 7u) << "without the log changes are made in place";
}

// Moves the master about and checks that the nested datasets show the rows of its current record,
// including one that is still being inserted.
TEST(ClientDataSet, NestedTablesFollowTheMastersRecord)
{
    TNestedTables tables;
    tables.Load("first", {{"screw", 1.5}, {"nut", 0.25}});
    tables.Load("second", {{"bolt", 3}});
    EXPECT_EQ(tables.Master->GetChangeCount(), 0);
    EXPECT_EQ(tables.Items->GetChangeCount(), 0);

    tables.Master->First();
    EXPECT_EQ(ColumnValues(tables.Items, "NAME").join(','), QStringLiteral("screw,nut"));
    // The comma operator moves to the last item first, so the bookmark is taken on "nut".
    const TBookmark nut = (tables.Items->Last(), tables.Items->GetBookmark());
    tables.Master->Next();
    EXPECT_EQ(ColumnValues(tables.Items, "NAME").join(','), QStringLiteral("bolt"));
    EXPECT_EQ(tables.Notes->FieldByName("TEXT")->GetAsString(), QStringLiteral("note of second"));
    // A bookmark is valid only while its record is in view. It fails under "second" and works
    // again once the master is back on "first", so it must not be dropped when the master moves.
    EXPECT_FALSE(tables.Items->BookmarkValid(nut)) << "the record belongs to another master record";
    tables.Master->Prior();
    EXPECT_TRUE(tables.Items->BookmarkValid(nut));
    // Coming back to a master record starts its items from the beginning; the earlier position on
    // "nut" is not restored.
    EXPECT_TRUE(tables.Items->GetBOF());

    // A master row being inserted has no items until its own are added;
    // cancelling it takes those back.
    tables.Master->Append();
    EXPECT_TRUE(tables.Items->IsEmpty());
    tables.Items->Append();
    tables.Items->FieldByName("NAME")->SetAsString("lost");
    tables.Items->Post();
    EXPECT_EQ(tables.Items->GetRecordCount(), 1);
    // Cancelling also has to clear the nested log, since the posted item "lost" had been recorded
    // there. The master returns to "first", the record it stood on before Append.
    tables.Master->Cancel();
    EXPECT_EQ(tables.Master->GetChangeCount(), 0);
    EXPECT_EQ(tables.Items->GetChangeCount(), 0);
    EXPECT_EQ(tables.Master->FieldByName("TITLE")->GetAsString(), QStringLiteral("first"));
    EXPECT_EQ(ColumnValues(tables.Items, "NAME").join(','), QStringLiteral("screw,nut"));

    // The nested rows are written under their master rows.
    const TPacketTable data = tables.Master->GetData();
    // Columns follow the order of the fields: 0 is TITLE, 1 is NOTES and 2 is ITEMS. The second
    // master row has one item and one note.
    ASSERT_EQ(data.Rows.size(), 2u);
    EXPECT_EQ(NestedRows(data.Rows[0], 2).size(), 2u);
    EXPECT_EQ(NestedRows(data.Rows[1], 2).size(), 1u);
    EXPECT_EQ(NestedRows(data.Rows[1], 1).size(), 1u);

    // A nested dataset's data: its current rows, without a log.
    tables.Master->First();
    const TPacketTable items = tables.Items->GetData();
    ASSERT_EQ(items.Rows.size(), 2u);
    EXPECT_EQ(std::get<QString>(items.Rows[1].Values[0].Data), QStringLiteral("nut"));
    // A nested dataset's storage belongs to the master, so it cannot be created by itself.
    EXPECT_THROW(tables.Items->CreateDataSet(), EDatabaseError);
}

// Compares three ways to read the same nested rows: the walk over stored records, the packet from
// GetData and direct access through the master. An index is set so that view order and stored
// order differ.
TEST(ClientDataSet, StoredOrderWalkMeetsTheRowsAsGetDataGivesThemWithoutMovingTheCursor)
{
    TNestedTables tables;
    tables.Load("first", {{"screw", 1.5}, {"nut", 0.25}, {"bolt", 3}});
    tables.Load("second", {{"washer", 1}});
    tables.Master->First();
    tables.Items->SetIndexFieldNames("NAME");
    // An edit stores the row's new version after the others.
    tables.Items->Locate("NAME", Variant(QStringLiteral("nut")), TLocateOptions());
    tables.Items->Edit();
    tables.Items->FieldByName("PRICE")->SetAsFloat(0.5);
    tables.Items->Post();
    tables.Items->Locate("NAME", Variant(QStringLiteral("bolt")), TLocateOptions());

    QStringList walked;
    std::vector<double> prices;
    // During the walk the fields read the visited record, while index and cursor stay as they
    // were: Items still stands on "bolt" afterwards.
    tables.Items->ForEachStoredRecord([&] {
        walked << tables.Items->FieldByName("NAME")->GetAsString();
        prices.push_back(tables.Items->FieldByName("PRICE")->GetAsFloat());
    });
    QStringList packet;
    for (const TPacketRow& row : tables.Items->GetData().Rows)
        packet << std::get<QString>(row.Values[0].Data);
    EXPECT_EQ(walked, packet);
    // The rows were stored as screw, nut, bolt. The edit stored "nut" again at the end, so its old
    // version is skipped and the new one, with price 0.5, comes last.
    EXPECT_EQ(walked.join(','), QStringLiteral("screw,bolt,nut"));
    EXPECT_EQ(prices, (std::vector<double>{1.5, 3, 0.5}));
    EXPECT_EQ(tables.Items->FieldByName("NAME")->GetAsString(), QStringLiteral("bolt"));
    EXPECT_EQ(ColumnValues(tables.Items, "NAME").join(','), QStringLiteral("bolt,nut,screw"));

    // The master reads the same rows where they are stored, no dataset
    // opened on them; those of the record it stands on.
    const auto& itemsField = *dynamic_cast<TDataSetField*>(tables.Master->FieldByName("ITEMS"));
    // The master gives the row numbers of its current record's items, and the table turns a number
    // into a row. Column 0 is NAME. The lambda asks anew at each call, so it follows the master
    // when that moves.
    const auto storedNames = [&] {
        const TClientTable& table = tables.Master->NestedStoredTable(itemsField);
        QStringList names;
        for (const int32_t number : tables.Master->NestedStoredRows(itemsField))
            names << std::get<QString>(table.Value(table.Row(number), 0));
        return names;
    };
    EXPECT_EQ(storedNames(), walked);
    tables.Master->Next();
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("washer")});
    // The field must belong to the dataset that is asked. ITEMS is a field of Master, so asking
    // Items for it is an error.
    EXPECT_THROW(tables.Items->NestedStoredTable(itemsField), EDatabaseError) << "a field of another dataset";
}

// Nested rows are tied to a stored master row, and merging, deleting and saving can change which
// row that is. The items must follow the living master and vanish with a deleted one.
TEST(ClientDataSet, NestedRowsStayWithTheirMasterThroughMergesAndDeletes)
{
    TNestedTables tables;
    tables.Load("first", {{"screw", 1.5}, {"nut", 0.25}});
    tables.Load("second", {{"bolt", 3}});
    // A merged edit makes the master's new version its first one: the items follow it.
    tables.Master->First();
    tables.Master->Edit();
    tables.Master->FieldByName("TITLE")->SetAsString("first, edited");
    tables.Master->Post();
    tables.Master->MergeChangeLog();
    tables.Master->First();
    EXPECT_EQ(tables.Master->FieldByName("TITLE")->GetAsString(), QStringLiteral("first, edited"));
    EXPECT_EQ(ColumnValues(tables.Items, "NAME").join(','), QStringLiteral("screw,nut"));

    // Deleted without a log, the master takes its items along.
    tables.Master->SetLogChanges(false);
    tables.Master->Delete();
    EXPECT_EQ(tables.Master->FieldByName("TITLE")->GetAsString(), QStringLiteral("second"));
    EXPECT_EQ(ColumnValues(tables.Items, "NAME").join(','), QStringLiteral("bolt"));
    // The new row must not bring its "washer" under "second" after the first master's storage was
    // given up, so both the old row and the new one are checked.
    tables.Load("third", {{"washer", 0.1}});
    tables.Master->First();
    EXPECT_EQ(ColumnValues(tables.Items, "NAME").join(','), QStringLiteral("bolt"));
    // Loading stores the two remaining masters as rows 1 and 2 of the copy, which is what the
    // states below count from.
    TNestedTables copy;
    LoadBytes(copy.Master, Saved(tables.Master, dfBinary));
    EXPECT_EQ(ColumnValues(copy.Master, "TITLE").join(','), QStringLiteral("second,third"));
    copy.Master->Last();
    EXPECT_EQ(ColumnValues(copy.Items, "NAME").join(','), QStringLiteral("washer"));

    // Deleted with a log and merged, the master's slot is freed with its items:
    // written again after a later change, the slot holds neither values nor rows.
    copy.Master->First();
    // The copy still logs its changes. Deleting "second" leaves the cursor on "third", which is
    // the record edited next.
    copy.Master->Delete();
    copy.Master->MergeChangeLog();
    copy.Master->Edit();
    copy.Master->FieldByName("TITLE")->SetAsString("third, edited");
    copy.Master->Post();
    const TPacketTable data = copy.Master->GetData();
    // Row 1 is the freed slot, row 2 the earlier version of "third" and row 3 its edited one. The
    // items stay attached to row 2, the first version, until a merge makes the new version take
    // over.
    EXPECT_EQ(States(data.Rows), (std::vector<int>{prsFreed, prsOriginal, prsModified}));
    // All three columns are null, so the freed slot gives away neither the title nor the notes and
    // items it once held.
    EXPECT_EQ(data.Rows[0].Values, std::vector<TPacketValue>(3, PacketNull()));
    EXPECT_EQ(NestedRows(data.Rows[1], 2).size(), 1u);
    EXPECT_EQ(ColumnValues(copy.Items, "NAME").join(','), QStringLiteral("washer"));
}

// An item is changed without touching the master's own columns. The master logs that something
// below it changed, and the details stand in the nested table's own log.
TEST(ClientDataSet, ANestedChangeIsLoggedInEveryAncestor)
{
    TNestedTables tables;
    tables.Load("quotation", {{"screw", 1.5}, {"nut", 0.25}});
    tables.Items->First();
    tables.Items->Edit();
    tables.Items->FieldByName("PRICE")->SetAsFloat(2);
    tables.Items->Post();
    // The nested edit must not put the master into edit state, otherwise the user would have to
    // post a record that was not changed.
    EXPECT_EQ(tables.Master->GetState(), dsBrowse);
    TPacketTable data = tables.Master->GetData();
    // In a pckNested entry the second number is the nested table, counted from 1 among the nested
    // columns: NOTES is 1 and ITEMS is 2.
    EXPECT_EQ(LogOf(data.Properties), (std::vector<TChangeLogEntry>{{1, 2, pckNested}}))
        << "master row 1, second nested table";
    EXPECT_EQ(States(data.Rows), (std::vector<int>{0})) << "the master row is not copied";
    // Column 2 is ITEMS. Its edited first row was stored as row 3, after the two loaded ones, so
    // the entry reads row 3 replaces row 1.
    EXPECT_EQ(LogOf(data.Columns[2].TableProperties), (std::vector<TChangeLogEntry>{{3, 1, pckModify}}));
    EXPECT_EQ(States(NestedRows(data.Rows[0], 2)), (std::vector<int>{prsOriginal, 0, prsModified}));

    // A change in a second nested table of the same master row adds an entry of its own, so the
    // master counts two changes although its row is as it was.
    tables.Notes->Delete();
    data = tables.Master->GetData();
    EXPECT_EQ(LogOf(data.Properties),
              (std::vector<TChangeLogEntry>{{1, 2, pckNested}, {1, 1, pckNested}}));
    EXPECT_EQ(tables.Master->GetChangeCount(), 2);

    // Through a file and back, binary and XML alike, nothing changes.
    for (TDataPacketFormat format : {dfBinary, dfXML, dfXMLUTF8}) {
        SCOPED_TRACE(static_cast<int>(format));
        TComponent owner(nullptr);
        auto* copy = new TClientDataSet(&owner);
        LoadBytes(copy, Saved(tables.Master, format));
        // Compares the whole packet, so the log, the row states and the nested tables must all
        // survive, not just the visible values.
        EXPECT_EQ(copy->GetData(), data);
    }
    // Undoing at the master reaches down: the item has its old price again and the deleted note is
    // back.
    tables.Master->CancelUpdates();
    EXPECT_EQ(tables.Master->GetChangeCount(), 0);
    tables.Master->First();
    EXPECT_DOUBLE_EQ(tables.Items->FieldByName("PRICE")->GetAsFloat(), 1.5);
    EXPECT_EQ(tables.Notes->GetRecordCount(), 1);
}

// Uses field definitions instead of persistent fields, so opening creates the fields, and a nested
// dataset can be attached only once its master is open. With three levels, a change at the bottom
// has to pass through the middle to reach the top.
TEST(ClientDataSet, ThreeLevelsOfDefaultFieldsReachTheTopLog)
{
    TComponent owner(nullptr);
    auto* top = new TClientDataSet(&owner);
    top->GetFieldDefs()->Add("NAME", ftString, 10);
    TFieldDef* orders = top->GetFieldDefs()->Add("ORDERS", ftDataSet);
    orders->GetChildDefs()->Add("NUMBER", ftInteger);
    orders->GetChildDefs()->Add("LINES", ftDataSet)->GetChildDefs()->Add("QTY", ftFloat);
    top->CreateDataSet();
    auto* middle = new TClientDataSet(&owner);
    // Attaching to a field of an open dataset opens the nested one at once; bottom relies on this,
    // as it takes its field from middle.
    middle->SetDataSetField(dynamic_cast<TDataSetField*>(top->FieldByName("ORDERS")));
    auto* bottom = new TClientDataSet(&owner);
    bottom->SetDataSetField(dynamic_cast<TDataSetField*>(middle->FieldByName("LINES")));
    ASSERT_TRUE(middle->GetActive() && bottom->GetActive());

    bottom->Append();  // every level above is empty: each starts a record
    EXPECT_EQ(middle->GetState(), dsInsert);
    EXPECT_EQ(top->GetState(), dsInsert);
    bottom->FieldByName("QTY")->SetAsFloat(2);
    bottom->Post();
    // Posts go from the inside out, since each record belongs to one that is still being inserted
    // above it.
    middle->Post();
    top->Post();
    top->MergeChangeLog();
    EXPECT_EQ(bottom->GetRecordCount(), 1);

    bottom->Edit();
    bottom->FieldByName("QTY")->SetAsFloat(3);
    bottom->Post();
    EXPECT_EQ(bottom->GetChangeCount(), 1);
    EXPECT_EQ(LogOf(middle->GetData().Properties).size(), 0u) << "a nested dataset's data carries no log";
    const TPacketTable data = top->GetData();
    // The top entry points at its row 1 and first nested table, and the ORDERS column carries an
    // equal entry for LINES. The modification itself is logged one level further down.
    EXPECT_EQ(LogOf(data.Properties), (std::vector<TChangeLogEntry>{{1, 1, pckNested}}));
    EXPECT_EQ(LogOf(data.Columns[1].TableProperties), (std::vector<TChangeLogEntry>{{1, 1, pckNested}}));
    // Closing destroys the default fields, and ORDERS was one of them. The nested dataset must let
    // go of it, or it would keep a pointer to a destroyed object.
    top->Close();
    EXPECT_FALSE(middle->GetActive());
    EXPECT_EQ(middle->GetDataSetField(), nullptr) << "the default field it hung on is gone";
}

// SetData takes over the packet with structure, rows and log, so the copy counts the same two
// insertions and could still undo them.
TEST(ClientDataSet, DataCopiesIntoAnotherDataset)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}, {2, "b"}});
    auto* copy = new TClientDataSet(&owner);
    copy->SetData(table->GetData());
    EXPECT_EQ(ColumnValues(copy, "NAME").join(','), QStringLiteral("a,b"));
    EXPECT_EQ(copy->GetChangeCount(), 2) << "the log comes along";
    EXPECT_EQ(copy->FieldByName("NAME")->GetSize(), 20);
}

TEST(ClientDataSet, SaveToFileChoosesTheFormByTheLowerCasedExtension)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}});
    struct Case {
        const char* name;
        bool xml;
    };
    // ".XML" counts as XML because case is ignored, while ".xml2" does not, as the whole extension
    // is compared and not its beginning.
    for (const Case& c : {Case{"plain.dat", false}, Case{"upper.XML", true}, Case{"lower.xml", true},
                          Case{"two.xml2", false}}) {
        SCOPED_TRACE(c.name);
        const QString fileName = TestOutput::FilePath(QString::fromLatin1(c.name));
        table->SaveToFile(fileName);
        TMemoryStream stream;
        stream.LoadFromFile(fileName);
        const QByteArray bytes(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()));
        // The form is read off the bytes on disk. The load below is not told the form, so it has
        // to recognise it whatever the extension says.
        EXPECT_EQ(bytes.startsWith("<?xml"), c.xml);
        auto* loaded = new TClientDataSet(&owner);
        loaded->LoadFromFile(fileName);
        EXPECT_EQ(loaded->FieldByName("NAME")->GetAsString(), QStringLiteral("a"));
    }
}

// Loading and saving must be all or nothing. The first part breaks the input, the second breaks
// the output, and both times the earlier state has to survive.
TEST(ClientDataSet, AFailedLoadLeavesTheOldDataAndAFailedSaveTheOldFile)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}, {2, "b"}});
    const QByteArray good = Saved(table, dfBinary);
    // Cutting three bytes leaves a packet that begins correctly, so the error shows only near the
    // end, when rows have already been read.
    QByteArray truncated = good.left(good.size() - 3);
    for (const QByteArray& bad : {QByteArray("no packet at all"), truncated, QByteArray()}) {
        EXPECT_THROW(LoadBytes(table, bad), Exception);
        EXPECT_TRUE(table->GetActive());
        EXPECT_EQ(ColumnValues(table, "NAME").join(','), QStringLiteral("a,b"));
    }

    const QString fileName = TestOutput::FilePath("kept.dat");
    table->SaveToFile(fileName);
    table->Last();
    table->Edit();
    table->FieldByName("NAME")->SetAsString(QStringLiteral("中"));  // no Windows-1252 byte for it
    table->Post();
    // The failure comes from converting a value, while the file of the same name already exists.
    // Its old content must not have been replaced by then.
    EXPECT_THROW(table->SaveToFile(fileName), EEncodingError);
    // A disk that is full at once or part way through the packet.
    TComponent otherOwner(nullptr);
    TClientDataSet* other = MakeItemTable(&otherOwner, {{3, "c"}});
    // With no room the first write fails; with 40 bytes a part of the packet fits. The limit
    // object lives for one round of the loop, so the reload afterwards runs without it.
    for (const rlim_t room : {rlim_t(0), rlim_t(40)}) {
        const TFileSizeLimit full(room);
        EXPECT_THROW(other->SaveToFile(fileName), EFCreateError);
    }
    auto* reloaded = new TClientDataSet(&owner);
    reloaded->LoadFromFile(fileName);
    EXPECT_EQ(ColumnValues(reloaded, "NAME").join(','), QStringLiteral("a,b"));

    // Persistent fields that the packet lacks: refused before anything closes.
    TNestedTables tables;
    tables.Load("kept", {{"screw", 1}});
    // The saved item table has no TITLE, NOTES or ITEMS. The missing columns must be noticed
    // before the master closes, since closing would already empty the nested view.
    EXPECT_THROW(LoadBytes(tables.Master, good), EDatabaseError);
    EXPECT_TRUE(tables.Items->GetActive());
    EXPECT_EQ(ColumnValues(tables.Items, "NAME").join(','), QStringLiteral("screw"));
}

// A text the code page lacks, corrected before saving: the version the log
// keeps of it no longer refuses the save, which writes the corrected value
// (the kept version with the code page's substitute), whether the row was
// loaded or inserted since. A value the row holds now is still refused.
TEST(ClientDataSet, AReplacedVersionsTextNeverRefusesTheSaveOfItsCorrection)
{
    // Both rounds end with three versions of one row. Without the merge the first version is
    // itself a logged insertion; with it, the first version is the merged row.
    for (const bool inserted : {false, true}) {
        SCOPED_TRACE(inserted ? "inserted" : "loaded");
        TComponent owner(nullptr);
        TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}});
        if (!inserted)
            table->MergeChangeLog();
        TField* name = table->FieldByName("NAME");
        table->First();
        table->Edit();
        name->SetAsString(QStringLiteral("Pureza ≥ 99% 🙂"));
        table->Post();
        // At this point the text that cannot be encoded is the current value, so the save is
        // refused and the user learns of it.
        EXPECT_THROW(Saved(table, dfBinary), EEncodingError);
        table->Edit();
        name->SetAsString(QStringLiteral("Pureza >= 99%"));
        table->Post();
        const QByteArray saved = Saved(table, dfBinary);
        auto* loaded = new TClientDataSet(&owner);
        LoadBytes(loaded, saved);
        EXPECT_EQ(ColumnValues(loaded, "NAME").join(','), QStringLiteral("Pureza >= 99%"));
        EXPECT_EQ(loaded->GetChangeCount(), table->GetChangeCount());
        // Every version is there, the replaced one with its substitutes.
        QStringList versions;
        // Reads the packet itself, because the loaded dataset's view would show only the newest
        // version.
        for (const TPacketRow& row : LoadDataPacket(saved).Rows)
            versions << std::get<QString>(row.Values.at(1).Data);
        // Each character without a code gets one "?", also the emoji, which takes two UTF-16 units
        // in memory.
        EXPECT_EQ(versions.join(u'|'), QStringLiteral("a|Pureza ? 99% ?|Pureza >= 99%"));
    }
}

// A single-byte memo of an XML packet holding a character its code page
// lacks (a character reference) loads as the text it is; the dataset's
// text memo keeps it.
TEST(ClientDataSet, AnXmlMemoWithACharacterTheCodePageLacksLoads)
{
    // The packet declares no encoding and holds both cases: "≥" as the reference 8805, which no
    // single byte can carry, and "é" as the plain byte E9. They load side by side.
    const QByteArray xml = QByteArrayLiteral(
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"ID\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"NOTA\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/></FIELDS><PARAMS/></METADATA>"
        "<ROWDATA><ROW ID=\"1\" NOTA=\"Pureza &#8805; 99%\"/><ROW ID=\"2\" NOTA=\"caf\xe9\"/></ROWDATA>"
        "</DATAPACKET>");
    TComponent owner(nullptr);
    auto* table = new TClientDataSet(&owner);
    LoadBytes(table, xml);
    EXPECT_EQ(ColumnValues(table, "NOTA").join(','), QStringLiteral("Pureza ≥ 99%,café"));
}

// Looks at the XML text as well as the loaded values, since other programs read these packets and
// the exact spelling of dates, times and escapes counts.
TEST(ClientDataSet, XmlPacketsKeepTextsDatesAndTimes)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeTable(&owner, {{"TITULO", ftString, 400}, {"DT", ftDate}, {"HR", ftTime}});
    // Holds a line break and all the characters that XML escapes, both kinds of quotes included.
    const QString title = QStringLiteral("Linha 1\r\nLinha \"2\" & 'três' <fim>");
    table->Append();
    table->FieldByName("TITULO")->SetAsString(title);
    table->FieldByName("DT")->SetAsDateTime(EncodeDate(2017, 4, 4));
    // Midnight is 0 and must be written as a time. Treating it as empty would load it back as
    // null, which the end of the test rules out.
    table->FieldByName("HR")->SetAsDateTime(0);
    table->Post();
    const QByteArray xml = Saved(table, dfXML);
    EXPECT_TRUE(xml.contains("DT=\"20170404\""));
    EXPECT_TRUE(xml.contains("HR=\"00:00:00000\""));
    // The line break is written as character references because an XML reader turns a bare one
    // inside an attribute into spaces. The comparison stops at "tr", before the letter whose bytes
    // depend on the encoding.
    EXPECT_TRUE(xml.contains("Linha 1&#013;&#010;Linha &quot;2&quot; &amp; &apos;tr"));
    auto* loaded = new TClientDataSet(&owner);
    LoadBytes(loaded, xml);
    EXPECT_EQ(loaded->FieldByName("TITULO")->GetAsString(), title);
    EXPECT_DOUBLE_EQ(loaded->FieldByName("DT")->GetAsDateTime(), EncodeDate(2017, 4, 4));
    EXPECT_FALSE(loaded->FieldByName("HR")->IsNull());
    EXPECT_EQ(loaded->FieldByName("HR")->GetAsDateTime(), 0);
}

// Loads the same content from a binary and an XML file and compares structure, rows and log
// through GetData, then the display texts of the record both stand on.
TEST(ClientDataSet, BinaryAndXmlFormsOfAPacketLoadToTheSameTables)
{
    for (const char* name : {"quotation", "quotation-return", "flat"}) {
        SCOPED_TRACE(name);
        TComponent owner(nullptr);
        auto* binary = new TClientDataSet(&owner);
        binary->LoadFromFile(TestOutput::DataPath(QStringLiteral("datapackets/%1.cds").arg(QLatin1String(name))));
        auto* xml = new TClientDataSet(&owner);
        xml->LoadFromFile(TestOutput::DataPath(QStringLiteral("datapackets/%1.xml").arg(QLatin1String(name))));
        EXPECT_EQ(binary->GetData(), xml->GetData());
        // Guards against two empty tables passing as equal.
        EXPECT_GT(binary->GetRecordCount(), 0);
        for (TField* field : binary->Fields())
            EXPECT_EQ(field->GetDisplayText(), xml->FieldByName(field->GetFieldName())->GetDisplayText());
    }
    // A value this table cannot hold (an unsigned 8-byte number past the
    // signed range) is refused with the packet's error.
    TComponent owner(nullptr);
    auto* table = new TClientDataSet(&owner);
    EXPECT_THROW(table->LoadFromFile(TestOutput::DataPath("datapackets/all-kinds.cds")), EDBClient);
    EXPECT_FALSE(table->GetActive());
}

namespace {

// A value left as {} arrives as monostate and becomes a null, so a table of rows can be written
// down briefly. Rows inside a structure or an array are given the number 0 by the caller below.
TPacketRow PacketRow(uint32_t number, std::vector<TPacketData> values)
{
    TPacketRow row;
    row.Number = number;
    for (TPacketData& data : values)
        row.Values.push_back(std::holds_alternative<std::monostate>(data) ? PacketNull()
                                                                          : PacketValue(std::move(data)));
    return row;
}

using TRows = std::vector<TPacketRow>;

// Columns of every kind whose coding is ours: decimals past what Currency
// holds, SQL timestamps with and without offset, a structure and an array.
TPacketTable HeldKinds()
{
    // A structure is held as one nested row with a value for each child; an array is held as one
    // nested row for each element, with a single child column.
    TPacketColumn point = PacketColumn("PONTO", pfkStruct, 0);
    point.Children = {PacketColumn("X", pfkInteger, 4), StringPacketColumn("ROTULO", pfkString, 10)};
    TPacketColumn sizes = PacketColumn("MEDIDAS", pfkArray, 0);
    sizes.Children = {PacketColumn("MEDIDA", pfkFloat, 8)};
    TPacketTable table;
    table.Columns = {PacketColumn("ID", pfkInteger, 4),     PacketColumn("FIXO", pfkFixed, 32),
                     PacketColumn("FIXOFMT", pfkFixedFMT, 32), PacketColumn("SQLDH", pfkSQLDateTime, 16),
                     PacketColumn("SQLDHF", pfkSQLDateTimeOffset, 20), point, sizes};
    // A decimal is its sign, its digits and the count of decimals: true, "0012345" and 3 mean
    // -12.345. The first row holds extremes, the second small and negative values with an empty
    // array and a structure of nulls, and the third is null in all columns but ID.
    table.Rows = {
        PacketRow(1, {int64_t{1}, TPacketDecimal{true, "0012345", 3},
                      TPacketDecimal{false, "123456789012345678901234567890", 20},
                      TPacketTimeStamp{2020, 2, 29, 23, 59, 59, 999, 0, 0},
                      TPacketTimeStamp{2017, 4, 4, 10, 20, 30, 500, 5, 45},
                      TRows{PacketRow(0, {int64_t{7}, QStringLiteral("sete")})},
                      TRows{PacketRow(0, {0.25}), PacketRow(0, {{}}), PacketRow(0, {1e21})}}),
        PacketRow(2, {int64_t{2}, TPacketDecimal{false, "05", 2}, TPacketDecimal{false, "100", 0},
                      TPacketTimeStamp{1, 1, 1, 0, 0, 0, 0, 0, 0}, TPacketTimeStamp{1, 1, 1, 0, 0, 0, 0, -3, -30},
                      TRows{PacketRow(0, {{}, {}})}, TRows{}}),
        PacketRow(3, {int64_t{3}, {}, {}, {}, {}, {}, {}})};
    return table;
}

}  // namespace

TEST(ClientDataSet, ColumnsOfOurOwnCodingLoadAsFieldsAndSaveUnchanged)
{
    // Fields show these columns in a simplified form, but the packet must get back exactly what
    // was loaded. The test therefore checks the displayed texts and the saved values separately.
    const TPacketTable original = HeldKinds();
    for (TDataPacketFormat form : {dfBinary, dfXML, dfXMLUTF8}) {
        SCOPED_TRACE(form);
        TComponent owner(nullptr);
        auto* table = new TClientDataSet(&owner);
        LoadBytes(table, SaveDataPacket(original, form));
        EXPECT_EQ(table->FieldByName("PONTO")->GetDataType(), ftADT);
        EXPECT_EQ(table->FieldByName("MEDIDAS")->GetDataType(), ftArray);
        EXPECT_EQ(table->FieldByName("SQLDHF")->GetDataType(), ftTimeStampOffset);
        // One text for each of the three rows. The second FIXOFMT decimal is shown rounded to four
        // places, 1234567890,1235, though the packet holds twenty; saving from the displayed value
        // would lose the rest.
        const std::vector<std::pair<const char*, QStringList>> texts{
            {"FIXO", {"-12,345", "0,05", ""}},
            {"FIXOFMT", {"1234567890,1235", "100", ""}},
            {"SQLDH", {"29/02/2020 23:59:59", "01/01/0001", ""}},
            {"SQLDHF", {"04/04/2017 10:20:30 +05:45", "01/01/0001 -03:30", ""}},
            {"PONTO", {"(7; sete)", "(; )", ""}},
            {"MEDIDAS", {"[0,25; ; 1E21]", "[]", ""}}};
        for (const auto& [name, values] : texts) {
            SCOPED_TRACE(name);
            EXPECT_EQ(ColumnValues(table, name), values);
        }
        // Every form written gives back the packet as it was read.
        for (TDataPacketFormat saved : {dfBinary, dfXML, dfXMLUTF8})
            EXPECT_EQ(LoadDataPacket(Saved(table, saved)), LoadDataPacket(SaveDataPacket(original, saved)));

        // The values as held belong to the record: they follow it into the
        // version an edit stores, and a changed decimal is written as changed.
        TField* point = table->FieldByName("PONTO");
        EXPECT_TRUE(point->GetReadOnly());
        table->Edit();
        // A structure shows a text but cannot be set from one, hence the read-only field.
        EXPECT_THROW(point->SetAsString("(8; oito)"), EDatabaseError);
        table->FieldByName("ID")->SetAsInteger(10);
        table->FieldByName("FIXO")->SetAsCurrency(Currency(2.5));
        table->Post();
        const TPacketTable edited = LoadDataPacket(Saved(table, dfBinary));
        // Three loaded rows and the edited version, which is stored last.
        ASSERT_EQ(edited.Rows.size(), 4u);
        const TPacketRow& version = edited.Rows.back();
        EXPECT_EQ(version.State, prsModified);
        // 2.5 is set as Currency and written in ten-thousandths: digits 25000 with 4 decimals. The
        // old digits with their leading zeros must not come back.
        EXPECT_EQ(version.Values[1].Data, TPacketData(TPacketDecimal{false, "25000", 4}));
        // Starts at column 2 because ID and FIXO were changed. The others were not touched, so the
        // new version must hold them as loaded.
        for (size_t column = 2; column < original.Columns.size(); ++column)
            EXPECT_EQ(version.Values[column], original.Rows[0].Values[column]) << column;
    }
}

using namespace Qt::StringLiterals;

// Every stored kind, at its extremes, comes back as it was written: through
// inserts, an in-place edit without a log and an insert taken back.
TEST(ClientDataSet, StoredValuesComeBackExactly)
{
    TClientDataSet table(nullptr);
    TFieldDefs* defs = table.GetFieldDefs();
    defs->Add("I", ftLargeint);
    defs->Add("F", ftFloat);
    defs->Add("B", ftBoolean);
    defs->Add("C", ftCurrency);
    defs->Add("T", ftWideMemo);
    defs->Add("BYTES", ftBlob);
    table.CreateDataSet();
    // Long enough to need far more room than an ordinary value, with two characters outside ASCII
    // at the very end, so a text cannot be judged by its beginning.
    const QString longText = QString(700000, u'x') + u"é€"_s;
    const QByteArray longBytes(3 << 20, '\xA5');
    // An empty text or blob and a missing value (TFieldData()) are different and must stay so.
    // Zeros inside a value count too: the byte arrays are given a length because a plain C string
    // would stop at the first zero.
    const std::vector<std::vector<TFieldData>> rows = {
        {std::numeric_limits<int64_t>::min(), -0.0, true, Currency::FromRaw(std::numeric_limits<int64_t>::min()),
         QString(), QByteArray()},
        {std::numeric_limits<int64_t>::max(), 1e308, false, Currency::FromRaw(1), u"ação ÿ"_s,
         QByteArray("\0\xFF\x01", 3)},
        {int64_t{0}, std::numeric_limits<double>::denorm_min(), TFieldData(), TFieldData(), u"€ Ω 😀 ç"_s,
         TFieldData()},
        {TFieldData(), TFieldData(), TFieldData(), TFieldData(), longText, longBytes},
        {int64_t{7}, 2.5, true, Currency::FromRaw(-25000), u"a\0b"_s, QByteArray(1, '\0')},
    };
    // Values are matched to fields by position, so each row follows the order of the definitions
    // above.
    const auto write = [&table](const std::vector<TFieldData>& values) {
        for (size_t i = 0; i < values.size(); ++i)
            table.GetFields(static_cast<int32_t>(i))->SetData(values[i]);
    };
    // The count is a fatal check, but inside a lambda it ends only this comparison, not the test.
    // Walking with First and Next also checks that the rows stand in the expected order.
    const auto expectRows = [&table](const std::vector<std::vector<TFieldData>>& expected) {
        ASSERT_EQ(table.GetRecordCount(), static_cast<int32_t>(expected.size()));
        table.First();
        for (size_t row = 0; row < expected.size(); ++row, table.Next())
            for (size_t i = 0; i < expected[row].size(); ++i)
                EXPECT_EQ(table.GetFields(static_cast<int32_t>(i))->GetData(), expected[row][i])
                    << "row " << row << " column " << i;
    };
    for (const auto& values : rows) {
        table.Append();
        write(values);
        table.Post();
    }
    expectRows(rows);

    std::vector<std::vector<TFieldData>> edited = rows;
    // The second row gets a text of another length and a shorter blob. Changed without a log, it
    // has to keep its place while its neighbours stay intact.
    edited[1] = {int64_t{-1}, 0.5, true, Currency::FromRaw(5), u"Łódź, wider now"_s, QByteArray("x")};
    table.SetLogChanges(false);
    table.First();
    table.Next();
    table.Edit();
    write(edited[1]);
    table.Post();
    // The largest values are written and taken back, then a row is added in their stead. Nothing
    // of the cancelled row may show up in it or in the rows before it.
    table.Append();
    write(rows[3]);
    table.Cancel();
    table.Append();
    write(rows[0]);
    table.Post();
    edited.push_back(rows[0]);
    expectRows(edited);
}

// Records put together from another table's stored values and appended at
// once are stored as appending and posting each would store them: in a
// nested table under a master row being inserted, with an index on the view.
TEST(ClientDataSet, AppendedRecordsAreStoredAsAppendAndPostStoreThem)
{
    TComponent owner(nullptr);
    TClientDataSet* source = MakeTable(&owner, {{"NAME", ftString, 20}, {"PRICE", ftFloat}});
    // Mixes plain and accented texts, nulls in either column and a negative zero, so that copying
    // stored values meets the different forms they can have.
    const std::vector<std::pair<Variant, Variant>> rows = {
        {QStringLiteral("pear"), 1.5}, {QStringLiteral("Œuvre €"), Variant()}, {Variant(), -0.0}, {QStringLiteral("ÀÉ"), 7.0}};
    for (const auto& [name, price] : rows) {
        source->Append();
        source->FieldByName("NAME")->SetValue(name);
        source->FieldByName("PRICE")->SetValue(price);
        source->Post();
    }
    const TClientTable& stored = source->StoredTable();
    const std::vector<int32_t>& view = source->ViewRows();
    ASSERT_EQ(view.size(), rows.size());
    // The length counts characters: "Œuvre €" has 7, whatever bytes it takes. -1 stands for no
    // text, either because the value is null or because the column is not a text.
    EXPECT_EQ(TStoredValues(stored, stored.Row(view[0])).TextLength(0), 4);
    EXPECT_EQ(TStoredValues(stored, stored.Row(view[1])).TextLength(0), 7);
    EXPECT_EQ(TStoredValues(stored, stored.Row(view[2])).TextLength(0), -1);
    EXPECT_EQ(TStoredValues(stored, stored.Row(view[0])).TextLength(1), -1);

    TNestedTables byRow;
    TNestedTables whole;
    // Both sets are brought to the same state, with the index set and the second master row still
    // in insert state, so any difference later comes from the way of appending.
    for (TNestedTables* tables : {&byRow, &whole}) {
        tables->Load("first", {{"screw", 1.5}});
        tables->Items->SetIndexFieldNames("NAME");
        tables->Master->Append();
        tables->Master->FieldByName("TITLE")->SetAsString("second");
    }
    // The reference: each record goes through fields and Post, with the values read as variants.
    for (source->First(); !source->GetEOF(); source->Next()) {
        byRow.Items->Append();
        byRow.Items->FieldByName("NAME")->SetValue(source->FieldByName("NAME")->GetValue());
        byRow.Items->FieldByName("PRICE")->SetValue(source->FieldByName("PRICE")->GetValue());
        byRow.Items->Post();
    }
    // The callback fills one record at a time from the stored values, without going through the
    // fields. view[i] is the source's row number, so the records arrive in the order the source
    // shows them.
    whole.Items->AppendRecords(view.size(), [&](size_t i, TClientRecord& record) {
        for (size_t column = 0; column < 2; ++column)
            stored.CopyValue(stored.Row(view[i]), column, record, column);
    });

    // Compares what a user can notice: cursor, order, values and change counts. It runs before and
    // after the master is posted, as the rows belong to an unposted record at first.
    const auto expectSame = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(whole.Items->GetRecNo(), byRow.Items->GetRecNo());
        EXPECT_EQ(ColumnValues(whole.Items, "NAME"), ColumnValues(byRow.Items, "NAME"));
        EXPECT_EQ(ColumnValues(whole.Items, "PRICE"), ColumnValues(byRow.Items, "PRICE"));
        EXPECT_EQ(whole.Items->GetChangeCount(), byRow.Items->GetChangeCount());
        EXPECT_EQ(whole.Master->GetChangeCount(), byRow.Master->GetChangeCount());
    };
    expectSame("appended");
    for (TNestedTables* tables : {&byRow, &whole})
        tables->Master->Post();
    expectSame("posted");
    // Equal bytes mean that row numbers, states and log agree too. The comparison is made with the
    // log still there and repeated after the merge.
    EXPECT_EQ(Saved(whole.Master, dfBinary), Saved(byRow.Master, dfBinary));
    for (TNestedTables* tables : {&byRow, &whole})
        tables->Master->MergeChangeLog();
    EXPECT_EQ(Saved(whole.Master, dfBinary), Saved(byRow.Master, dfBinary));
    EXPECT_EQ(Saved(whole.Master, dfXML), Saved(byRow.Master, dfXML));
}

namespace {

// A row of the order cases: its keys, and a label to read the order by.
struct TOrderedRow {
    Variant Id;
    const char* Name;  // null: no value
};

// Expected lists the labels in view order. A label is a row's place in the stored order, so
// "4,1,2,3" means that the last stored row is shown first.
struct TOrderCase {
    const char* What;
    const char* Fields;
    TIndexOptions Options;
    const char* DescFields;
    std::vector<TOrderedRow> Rows;
    const char* Expected;
};

// Labels are counted from 1 as the rows are added, which tells rows with equal keys apart. A null
// Name is passed on as an empty variant, so the field stays without a value.
TClientDataSet* MakeOrderTable(TComponent* owner, const std::vector<TOrderedRow>& rows)
{
    auto* table = new TClientDataSet(owner);
    table->GetFieldDefs()->Add("ID", ftInteger);
    table->GetFieldDefs()->Add("NAME", ftString, 20);
    table->GetFieldDefs()->Add("LABEL", ftInteger);
    table->CreateDataSet();
    int label = 0;
    for (const TOrderedRow& row : rows) {
        table->Append();
        table->FieldByName("ID")->SetValue(row.Id);
        table->FieldByName("NAME")->SetValue(row.Name ? Variant(QString::fromLatin1(row.Name)) : Variant());
        table->FieldByName("LABEL")->SetAsInteger(++label);
        table->Post();
    }
    return table;
}

}  // namespace

// A view whose rows already stand in the index's order is kept without a
// sort: it must be exactly the order the sort gives (ties in stored order),
// whether the index is set on stored rows or the rows load under the index.
TEST(ClientDataSet, RowsAlreadyInTheIndexOrderGiveTheOrderTheSortGives)
{
    const Variant null;
    // Several lists are in order except for the first or the last row, where a check that misses
    // one pair of neighbours would wrongly keep the view. For example, descending 2, 2, 1, 2 must
    // give 1,2,4,3: the last row joins its equals, behind them. With two keys, ID 1 holds c, b, d;
    // names descending give 4, 1, 2, and then row 3 with ID 2.
    const TOrderCase cases[] = {
        {"equal keys keep their stored order", "ID", {}, "", {{1, "a"}, {1, "b"}, {2, "c"}, {2, "d"}}, "1,2,3,4"},
        {"in order but the last", "ID", {}, "", {{1, "a"}, {2, "b"}, {3, "c"}, {0, "d"}}, "4,1,2,3"},
        {"in order but the first", "ID", {}, "", {{5, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}, "2,3,4,1"},
        {"descending, ties in stored order", "ID", {ixDescending}, "", {{3, "a"}, {2, "b"}, {2, "c"}, {1, "d"}},
         "1,2,3,4"},
        {"descending, the last above all", "ID", {ixDescending}, "", {{3, "a"}, {2, "b"}, {1, "c"}, {5, "d"}},
         "4,1,2,3"},
        {"descending, the last tied with the first", "ID", {ixDescending}, "", {{2, "a"}, {2, "b"}, {1, "c"}, {2, "d"}},
         "1,2,4,3"},
        {"case-insensitive, equal texts in stored order", "NAME", {ixCaseInsensitive}, "",
         {{1, "A"}, {2, "a"}, {3, "b"}, {4, "B"}}, "1,2,3,4"},
        {"case-insensitive, out of order at the end", "NAME", {ixCaseInsensitive}, "",
         {{1, "b"}, {2, "C"}, {3, "c"}, {4, "A"}}, "4,1,2,3"},
        {"case-insensitive descending", "NAME", {ixCaseInsensitive, ixDescending}, "",
         {{1, "c"}, {2, "B"}, {3, "b"}, {4, "C"}}, "1,4,2,3"},
        {"nulls first", "ID", {}, "", {{null, "a"}, {null, "b"}, {1, "c"}, {2, "d"}}, "1,2,3,4"},
        {"a null at the end", "ID", {}, "", {{1, "a"}, {2, "b"}, {3, "c"}, {null, "d"}}, "4,1,2,3"},
        {"descending, nulls last", "ID", {ixDescending}, "", {{2, "a"}, {1, "b"}, {null, "c"}, {null, "d"}},
         "1,2,3,4"},
        {"descending, a null at the start", "ID", {ixDescending}, "", {{null, "a"}, {2, "b"}, {1, "c"}, {0, "d"}},
         "2,3,4,1"},
        {"null texts first", "NAME", {}, "", {{1, "a"}, {2, nullptr}, {3, "b"}, {4, nullptr}}, "2,4,1,3"},
        {"two keys, the second descending", "ID;NAME", {}, "NAME", {{1, "c"}, {1, "b"}, {2, "a"}, {1, "d"}},
         "4,1,2,3"},
    };
    for (const TOrderCase& c : cases) {
        SCOPED_TRACE(c.What);
        TComponent owner(nullptr);
        TClientDataSet* table = MakeOrderTable(&owner, c.Rows);
        TIndexDef* index = table->GetIndexDefs()->Add("order", c.Fields, c.Options);
        index->SetDescFields(c.DescFields);
        table->SetIndexName("order");
        EXPECT_EQ(ColumnValues(table, "LABEL").join(','), QString::fromLatin1(c.Expected)) << "index set on stored rows";

        // The same rows loaded into a dataset whose index is set beforehand.
        auto* loaded = new TClientDataSet(&owner);
        // The index is chosen while the dataset is still closed and without data, so the order is
        // first established by the load and not by setting the index.
        loaded->GetIndexDefs()->Assign(table->GetIndexDefs());
        loaded->SetIndexName("order");
        LoadBytes(loaded, Saved(table, dfBinary));
        EXPECT_EQ(ColumnValues(loaded, "LABEL").join(','), QString::fromLatin1(c.Expected)) << "rows loaded under the index";
    }
}

// Setting the index the view already has keeps the view: the cursor stays
// on its record and the controls hear of it once, as a refresh tells them.
TEST(ClientDataSet, TheSameIndexAgainKeepsTheViewAndTellsTheControls)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{3, "c"}, {1, "a"}, {2, "b"}, {1, "A"}});
    table->SetIndexFieldNames("ID");
    table->SetRecNo(3);
    ASSERT_EQ(table->FieldByName("NAME")->GetAsString(), QStringLiteral("b"));
    int changes = 0;
    auto* source = new TDataSource(&owner);
    source->SetDataSet(table);
    // The field is null when the whole record may have changed, so only such notices are counted
    // and not those for a single field.
    source->OnDataChange = [&changes](TObject*, TField* field) { changes += field ? 0 : 1; };

    // The three spellings name the same key: case and surrounding spaces do not count. One notice
    // is expected each time, so the controls refresh but not twice.
    for (const char* same : {"ID", "id", " ID "}) {
        SCOPED_TRACE(same);
        changes = 0;
        table->SetIndexFieldNames(QString::fromLatin1(same));
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(table->GetRecNo(), 3);
        EXPECT_EQ(table->FieldByName("NAME")->GetAsString(), QStringLiteral("b"));
    }
    // Other keys over the same field order the view anew.
    table->GetIndexDefs()->Add("down", "ID", {ixDescending});
    table->SetIndexName("down");
    EXPECT_EQ(ColumnValues(table, "NAME").join(','), QStringLiteral("c,b,a,A"));
    table->SetIndexFieldNames("ID");
    EXPECT_EQ(ColumnValues(table, "NAME").join(','), QStringLiteral("a,A,b,c"));

    // An edit while the same index is set again is posted first, and placed.
    table->SetRecNo(1);
    table->Edit();
    table->FieldByName("ID")->SetAsInteger(7);
    table->SetIndexFieldNames("ID");
    EXPECT_EQ(table->GetState(), dsBrowse);
    EXPECT_EQ(table->FieldByName("NAME")->GetAsString(), QStringLiteral("a"));
    EXPECT_EQ(table->GetRecNo(), 4);
    EXPECT_EQ(ColumnValues(table, "NAME").join(','), QStringLiteral("A,b,c,a"));
}

// A merge frees only versions no view shows: the views keep their rows,
// order and cursor. A nested view follows its master's merged version, so
// rows added after it land under that master.
TEST(ClientDataSet, AMergeKeepsTheViewsAndNestedRowsFollowTheMergedMaster)
{
    // The cursor, order and values of the nested view are compared before and after a merge, first
    // with a changed item and then with a changed master row.
    TNestedTables tables;
    tables.Load("first", {{"screw", 1.5}, {"nut", 0.25}, {"bolt", 3}});
    tables.Load("second", {{"washer", 0.1}});
    tables.Master->First();
    tables.Items->SetIndexFieldNames("NAME");
    tables.Items->Last();
    tables.Items->Edit();
    tables.Items->FieldByName("PRICE")->SetAsFloat(2);
    tables.Items->Post();
    // Moves off the edited "screw" to the middle record, so a cursor reset to the first or last
    // record by the merge would be noticed.
    tables.Items->SetRecNo(2);
    ASSERT_EQ(tables.Items->FieldByName("NAME")->GetAsString(), QStringLiteral("nut"));

    tables.Master->MergeChangeLog();
    EXPECT_EQ(tables.Items->GetRecNo(), 2);
    EXPECT_EQ(tables.Items->FieldByName("NAME")->GetAsString(), QStringLiteral("nut"));
    EXPECT_EQ(ColumnValues(tables.Items, "NAME").join(','), QStringLiteral("bolt,nut,screw"));
    // Joined with semicolons because the decimal sign in these texts is a comma.
    EXPECT_EQ(ColumnValues(tables.Items, "PRICE").join(';'), QStringLiteral("3;0,25;2"));

    // The master's merged version becomes its first one.
    tables.Master->Edit();
    tables.Master->FieldByName("TITLE")->SetAsString("first, edited");
    tables.Master->Post();
    tables.Master->MergeChangeLog();
    EXPECT_EQ(tables.Master->FieldByName("TITLE")->GetAsString(), QStringLiteral("first, edited"));
    EXPECT_EQ(ColumnValues(tables.Items, "NAME").join(','), QStringLiteral("bolt,nut,screw"));
    // The nested view was opened before the merge. If it still pointed at the master's old
    // version, the new item would be stored under a row that no longer exists; it would be missing
    // once the master has moved away and back, and from the saved copy.
    tables.Items->Append();
    tables.Items->FieldByName("NAME")->SetAsString("anchor");
    tables.Items->Post();
    tables.Master->Last();
    EXPECT_EQ(ColumnValues(tables.Items, "NAME").join(','), QStringLiteral("washer"));
    tables.Master->First();
    EXPECT_EQ(ColumnValues(tables.Items, "NAME").join(','), QStringLiteral("anchor,bolt,nut,screw"));
    TNestedTables copy;
    LoadBytes(copy.Master, Saved(tables.Master, dfBinary));
    // The master is looked up by title, so the check does not depend on where its row comes in the
    // packet.
    ASSERT_TRUE(copy.Master->Locate("TITLE", QStringLiteral("first, edited"), {}));
    EXPECT_EQ(ColumnValues(copy.Items, "NAME").join(','), QStringLiteral("nut,bolt,screw,anchor"))
        << "stored order: the edited screw was stored again";
}

namespace {

// A loaded quotation-like packet: the columns of TNestedTables, the items'
// NAME spelled "name", a table property; one master row, merged (or not),
// saved and loaded again.
// A table of TNestedTables' columns with default fields, its items' NAME
// spelled `itemName`, the items' columns as `change` leaves them.
TClientDataSet* DefinedNestedTables(TComponent* owner, const QString& itemName,
                                    const std::function<void(TFieldDefs* items)>& change = {})
{
    auto* tables = new TClientDataSet(owner);
    tables->GetFieldDefs()->Add("TITLE", ftString, 20);
    tables->GetFieldDefs()->Add("NOTES", ftDataSet)->GetChildDefs()->Add("TEXT", ftString, 20);
    TFieldDefs* items = tables->GetFieldDefs()->Add("ITEMS", ftDataSet)->GetChildDefs();
    items->Add(itemName, ftString, 20);
    items->Add("PRICE", ftFloat);
    // Runs before CreateDataSet, as the storage is built from the definitions at that moment.
    if (change)
        change(items);
    tables->CreateDataSet();
    return tables;
}

// Builds a source for the TakeData tests: fills a table with the same content as
// TNestedTables::Load gives, saves it and returns a fresh dataset loaded from those bytes. With
// merge false the source still carries a change log. The datasets all belong to the given owner,
// so the caller deletes none of them.
TClientDataSet* LoadedSource(TComponent* owner, bool merge = true)
{
    TClientDataSet* built = DefinedNestedTables(owner, "name");
    auto* nestedItems = new TClientDataSet(owner);
    nestedItems->SetDataSetField(dynamic_cast<TDataSetField*>(built->FieldByName("ITEMS")));
    auto* nestedNotes = new TClientDataSet(owner);
    nestedNotes->SetDataSetField(dynamic_cast<TDataSetField*>(built->FieldByName("NOTES")));
    built->Append();
    built->FieldByName("TITLE")->SetAsString("first");
    for (const auto& [name, price] : {std::pair<QString, double>{"screw", 1.5}, {"nut", -0.25}}) {
        nestedItems->Append();
        nestedItems->FieldByName("name")->SetAsString(name);
        nestedItems->FieldByName("PRICE")->SetAsFloat(price);
        nestedItems->Post();
    }
    nestedNotes->Append();
    nestedNotes->FieldByName("TEXT")->SetAsString("note of first");
    nestedNotes->Post();
    built->Post();
    built->MergeChangeLog();
    // The title is set to the text it already has, so the values equal those of a merged source
    // and the log is what sets the two apart.
    if (!merge) {
        built->Edit();
        built->FieldByName("TITLE")->SetAsString("first");
        built->Post();
    }
    // A property of the packet's own, which a copy would not carry.
    QByteArray packet = Saved(built, dfXML);
    if (merge) {
        // The search includes the end tag of METADATA so as to find the PARAMS of the outer table.
        // The 9 characters replaced are exactly "<PARAMS/>"; the end tag stays.
        const qsizetype params = packet.indexOf("<PARAMS/></METADATA>");
        EXPECT_GE(params, 0);
        packet.replace(params, 9, "<PARAMS LCID=\"1046\"/>");
    }
    auto* source = new TClientDataSet(owner);
    LoadBytes(source, packet);
    return source;
}

// Translates a source column's name into the name the taking dataset uses. Only columns inside
// ITEMS are changed, so the source's "name" meets the NAME field while the other names must
// already agree.
QString ItemNames(const QString& nestedIn, const QString& name)
{
    return nestedIn == QLatin1String("ITEMS") ? name.toUpper() : name;
}

// Agrees to the taking without conditions, so that a refusal in the tests using it comes from the
// data and not from the caller.
bool Accepted()
{
    return true;
}

}  // namespace

// TakeData hands over the source's storage instead of copying its records. The result is compared
// with a dataset that got the same records the ordinary way, down to the saved bytes.
TEST(ClientDataSet, TakenDataIsWhatACopyOfEveryRecordLeaves)
{
    TComponent owner(nullptr);
    TNestedTables copied;
    copied.Load("first", {{"screw", 1.5}, {"nut", -0.25}});
    TNestedTables taking;
    TClientDataSet* source = LoadedSource(&owner);

    int asked = 0;
    const auto accept = [&] {
        ++asked;
        // Asked with the source as it stands, nothing taken yet.
        EXPECT_EQ(source->GetRecordCount(), 1);
        return true;
    };
    // With names passed through unchanged, "name" does not match NAME, so the structures differ
    // and the caller is not asked.
    EXPECT_FALSE(taking.Master->TakeData(*source, [](const QString&, const QString& name) { return name; }, accept));
    EXPECT_EQ(asked, 0) << "asked only of data of the structure";
    ASSERT_TRUE(taking.Master->TakeData(*source, ItemNames, accept));
    EXPECT_EQ(asked, 1);
    // The source has given its storage away, so it is closed rather than left open on nothing.
    EXPECT_FALSE(source->GetActive());
    EXPECT_EQ(ColumnValues(taking.Items, "NAME"), QStringList({"screw", "nut"}));
    EXPECT_EQ(taking.Master->GetChangeCount(), 0);
    // Equal bytes also show that the property added to the source's packet has not come along,
    // since the copied dataset does not have it.
    EXPECT_EQ(Saved(taking.Master, dfBinary), Saved(copied.Master, dfBinary));
    EXPECT_EQ(Saved(taking.Master, dfXML), Saved(copied.Master, dfXML));
    // The taken storage is the dataset's own: it changes and logs as any.
    taking.Items->Edit();
    taking.Items->FieldByName("PRICE")->SetAsFloat(2);
    taking.Items->Post();
    EXPECT_EQ(taking.Master->GetChangeCount(), 1);
}

// A refusal must leave both sides as they were. The source stays open, and the taking dataset
// saves to the same bytes as before.
TEST(ClientDataSet, DataOfAnotherStructureOrWithAChangeLogIsNotTaken)
{
    // Each entry alters the items' columns in one respect only, so a failure tells which
    // comparison is missing.
    const struct {
        const char* Name;
        std::function<void(TFieldDefs* items)> Change;
    } structures[] = {
        {"a column more", [](TFieldDefs* items) { items->Add("COLOR", ftString, 10); }},
        {"another size", [](TFieldDefs* items) { items->GetItems(0)->SetSize(30); }},
        {"another type", [](TFieldDefs* items) { items->GetItems(1)->SetDataType(ftInteger); }},
        {"another order",
         [](TFieldDefs* items) {
             items->Clear();
             items->Add("PRICE", ftFloat);
             items->Add("NAME", ftString, 20);
         }},
    };
    for (const auto& c : structures) {
        SCOPED_TRACE(c.Name);
        TComponent owner(nullptr);
        TClientDataSet* source = DefinedNestedTables(&owner, "NAME", c.Change);
        TNestedTables taking;
        EXPECT_FALSE(taking.Master->TakeData(*source, ItemNames, Accepted));
    }
    TComponent owner(nullptr);
    TNestedTables taking;
    taking.Load("kept", {{"bolt", 3}});
    const QByteArray before = Saved(taking.Master, dfBinary);
    TClientDataSet* logged = LoadedSource(&owner, false);
    EXPECT_FALSE(taking.Master->TakeData(*logged, ItemNames, Accepted));
    EXPECT_TRUE(logged->GetActive());
    EXPECT_EQ(Saved(taking.Master, dfBinary), before);
    // Data of the structure that the caller declines.
    TClientDataSet* declined = LoadedSource(&owner);
    // The structure fits this time, so the answer of the caller alone stops the taking, and it
    // must do so before anything has moved.
    EXPECT_FALSE(taking.Master->TakeData(*declined, ItemNames, [] { return false; }));
    EXPECT_TRUE(declined->GetActive());
    EXPECT_EQ(Saved(taking.Master, dfBinary), before);
    // A nested dataset has no storage of its own to give, and a closed one has no data.
    TNestedTables other;
    EXPECT_FALSE(taking.Master->TakeData(*other.Items, ItemNames, Accepted)) << "a nested dataset";
    TClientDataSet* closed = LoadedSource(&owner);
    closed->Close();
    EXPECT_FALSE(taking.Master->TakeData(*closed, ItemNames, Accepted));
}

// Changes stored values directly, past fields, Post and log. The index is on NAME, which the
// revision leaves alone, so the order of the view still holds afterwards.
TEST(ClientDataSet, RevisedRecordsChangeInPlaceOutsideTheLog)
{
    TNestedTables tables;
    tables.Load("first", {{"screw", 1.5}, {"nut", -0.25}, {"bolt", 4}});
    tables.Items->SetIndexFieldNames("NAME");
    tables.Items->Last();
    const int32_t current = tables.Items->GetRecNo();
    const size_t price = 1;
    // The callback visits each stored item. A negative price becomes null and the others are
    // doubled: 1.5 gives 3, 4 gives 8 and -0.25 gives nothing.
    tables.Items->ReviseStoredRecords([&](TClientTable& table, TClientRow& row) {
        const std::optional<double> value = TStoredValues(table, row).Plain<double>(price);
        ASSERT_TRUE(value);
        table.PutReal(row, price, *value < 0 ? std::nullopt : std::optional<double>(*value * 2));
        EXPECT_FALSE(TStoredValues(table, row).Plain<double>(0)) << "a text is no double";
    });
    tables.Items->First();
    // In name order: bolt 8, nut without a price, screw 3.
    EXPECT_EQ(ColumnValues(tables.Items, "NAME"), QStringList({"bolt", "nut", "screw"}));
    EXPECT_EQ(ColumnValues(tables.Items, "PRICE"), QStringList({"8", "", "3"}));
    EXPECT_EQ(tables.Master->GetChangeCount(), 0);
    tables.Items->SetRecNo(current);
    EXPECT_EQ(tables.Items->FieldByName("NAME")->GetAsString(), "screw");
}

// A date, time or date-time value passes into a field of its own class as
// it is stored exactly where setting it through the field stores it alike.
TEST(ClientDataSet, DateAndTimeValuesPassAsStoredWhereTheFieldKeepsThem)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeTable(&owner, {{"D", ftDate}, {"T", ftTime}, {"DT", ftDateTime}});
    table->Append();
    // Picked so that a date field, a time field or both change some of them: whole days, days with
    // a time, values before day zero, a fraction finer than a millisecond, exactly 12 milliseconds
    // and both zeros.
    const double values[] = {46000.0, 46000.25, -3.0, -3.5, 0.5, 0.5 + 1e-9, 12.0 / 86400000.0, -0.0, 0.0};
    for (TField* field : table->Fields()) {
        EXPECT_TRUE(field->PassesAsStored(*field, TFieldData())) << field->GetFieldName().toStdString();
        for (const double value : values) {
            SCOPED_TRACE(field->GetFieldName().toStdString() + " " + std::to_string(value));
            const TFieldData data(value);
            field->SetValue(VarFromDateTime(value));
            // The sign is compared separately because -0.0 equals 0.0. If the field holds no
            // double the first comparison fails, and std::get is not reached.
            const bool kept = field->GetData() == data && std::signbit(std::get<double>(field->GetData())) ==
                                                             std::signbit(value);
            EXPECT_EQ(field->PassesAsStored(*field, data), kept);
        }
        // Asks about a whole kind at once, which spares checking each value. Null passes, a text
        // does not, and for a double there is no general answer: it depends on the value.
        EXPECT_EQ(field->PassesKindAsStored(*field, FieldDataKind<std::monostate>), std::optional<bool>(true));
        EXPECT_EQ(field->PassesKindAsStored(*field, FieldDataKind<double>), std::nullopt);
        EXPECT_EQ(field->PassesKindAsStored(*field, FieldDataKind<QString>), std::optional<bool>(false));
    }
    table->Cancel();
}

// An integer field names the range of stored integers it keeps: each one
// inside passes as it is and is kept when set through the field, and none
// outside passes.
TEST(ClientDataSet, IntegerFieldsNameTheRangeTheyKeep)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeTable(
        &owner, {{"I", ftInteger}, {"S", ftSmallint}, {"W", ftWord}, {"L", ftLargeint}, {"F", ftFloat}});
    table->Append();
    for (TField* field : table->Fields()) {
        SCOPED_TRACE(field->GetFieldName().toStdString());
        // A range is given only by integer fields and only for a source field of the same class.
        // The float field, asked about itself or offered as a source, gives none.
        const std::optional<std::pair<int64_t, int64_t>> range = field->IntegersPassingAsStored(*field);
        if (field->GetDataType() == ftFloat) {
            EXPECT_FALSE(range);
            continue;
        }
        ASSERT_TRUE(range);
        EXPECT_FALSE(field->IntegersPassingAsStored(*table->FieldByName("F"))) << "a source of another class";
        const auto [lowest, highest] = *range;
        // Tests both ends of the range and their neighbours, so a limit that is off by one shows
        // up.
        for (const int64_t value : {lowest - 1, lowest, int64_t{0}, highest, highest + 1}) {
            SCOPED_TRACE(value);
            const bool inside = value >= lowest && value <= highest;
            const TFieldData data(value);
            EXPECT_EQ(field->PassesAsStored(*field, data), inside);
            if (!inside)
                continue;
            // The claim is checked against the slow way: a value said to pass must be what the
            // field stores when it is set.
            field->SetValue(Variant(value));
            EXPECT_EQ(field->GetData(), data);
        }
    }
    table->Cancel();
}

// A text field names the lengths of the stored texts it keeps: each text
// inside passes as it is and is kept when set through the field, an empty
// text (which the field clears) and one past its size do not pass.
TEST(ClientDataSet, TextFieldsNameTheLengthsTheyKeep)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeTable(&owner, {{"S", ftString, 5}, {"W", ftWideString, 3}, {"M", ftMemo}});
    table->Append();
    const struct {
        const char* Name;
        // The sizes come from the definitions above; a memo has no limit, which is reported as the
        // largest length there is.
        qsizetype Longest;
    } cases[] = {{"S", 5}, {"W", 3}, {"M", std::numeric_limits<qsizetype>::max()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TField* field = table->FieldByName(c.Name);
        const std::optional<std::pair<qsizetype, qsizetype>> lengths = field->TextLengthsPassingAsStored(*field);
        ASSERT_TRUE(lengths);
        EXPECT_EQ(lengths->first, 1);
        EXPECT_EQ(lengths->second, c.Longest);
        // Each field is offered one of the other kind: the memo gets the string field as source,
        // and the two string fields get the memo.
        EXPECT_FALSE(field->TextLengthsPassingAsStored(*table->FieldByName(c.Name == QLatin1String("M") ? "S" : "M")))
            << "a source of another class";
        // The lengths lie on and beside the limits: 3 fits both string fields, 5 fits S but not W,
        // and 6 fits only the memo. Zero is refused by all three.
        for (const qsizetype length : {qsizetype{0}, qsizetype{1}, qsizetype{3}, qsizetype{5}, qsizetype{6}}) {
            SCOPED_TRACE(length);
            const TFieldData data(QString(length, u'x'));
            const bool inside = length >= lengths->first && length <= lengths->second;
            EXPECT_EQ(field->PassesAsStored(*field, data), inside);
            if (inside) {
                field->SetAsString(std::get<QString>(data));
                EXPECT_EQ(field->GetData(), data);
            }
        }
    }
    EXPECT_FALSE(table->FieldByName("S")->TextLengthsPassingAsStored(*table->FieldByName("W")))
        << "a wide text field is of another class";
    table->Cancel();
}

TEST(ClientDataSet, PlainValuesAreReadInTheirOwnKindOnly)
{
    TComponent owner(nullptr);
    TClientDataSet* table =
        MakeTable(&owner, {{"I", ftLargeint}, {"F", ftFloat}, {"B", ftBoolean}, {"S", ftString, 10}});
    table->Append();
    table->FieldByName("I")->SetValue(Variant(-(int64_t{1} << 40)));
    table->FieldByName("F")->SetAsFloat(-0.5);
    table->FieldByName("B")->SetAsBoolean(true);
    table->FieldByName("S")->SetAsString("Œuvre");
    table->Post();
    // Posted without setting a field, so this second row holds nulls in all four columns.
    table->Append();
    table->Post();
    const TClientTable& stored = table->StoredTable();
    const TStoredValues row(stored, stored.Row(table->ViewRows()[0]));
    EXPECT_EQ(row.Plain<int64_t>(0), -(int64_t{1} << 40));
    EXPECT_EQ(row.Plain<double>(1), -0.5);
    EXPECT_EQ(row.Plain<bool>(2), true);
    EXPECT_EQ(row.TextLength(3), 5);
    const TStoredValues nulls(stored, stored.Row(table->ViewRows()[1]));
    // Each column answers to one type only: asking an integer column for a double gives nothing
    // instead of a conversion. A null gives nothing for any type, and -1 as text length.
    for (size_t column = 0; column < 4; ++column) {
        EXPECT_EQ(row.Plain<int64_t>(column).has_value(), column == 0);
        EXPECT_EQ(row.Plain<double>(column).has_value(), column == 1);
        EXPECT_EQ(row.Plain<bool>(column).has_value(), column == 2);
        EXPECT_EQ(row.TextLength(column) >= 0, column == 3);
        EXPECT_FALSE(nulls.Plain<int64_t>(column) || nulls.Plain<double>(column) || nulls.Plain<bool>(column));
        EXPECT_EQ(nulls.TextLength(column), -1);
    }
}

// A long text is held once, in the string it was stored as: every control
// and report that shows it asks again at each notice, and a memo of many
// megabytes copied or converted each time would be held twice. Read again,
// posted, copied to another table or read from a packet, in one byte a
// character or two, it is one string; another column, another row, or the
// row changed reads its own value.
TEST(ClientDataSet, ALongTextIsOneStringWhereverItIsRead)
{
    TComponent form(nullptr);
    auto* table = new TClientDataSet(&form);
    AddField<TMemoField>(form, table, "MEMO");
    AddField<TWideMemoField>(form, table, "WIDE");
    table->CreateDataSet();
    // 131072 characters, taken here as long. The short text "ab" is compared by value only, so
    // nothing is promised about sharing it.
    const qsizetype Long = qsizetype{1} << 17;
    // One text for each way of holding characters: "é" still fits one byte in Latin-1, while
    // U+0100 does not. The texts are mixed over the two columns, so each column meets both widths.
    const QString ascii = QString(Long, u'a');
    const QString accented = QString(Long, u'\u00E9');
    const QString wide = QString(Long, u'\u0100');
    const QString other = QString(Long, u'b');
    const struct {
        const char* Name;
        QString Memo;
        QString Wide;
    } rows[] = {
        {"ascii", ascii, wide}, {"accented", accented, ascii}, {"short", QStringLiteral("ab"), other}};
    for (const auto& row : rows) {
        table->Append();
        table->FieldByName(QStringLiteral("MEMO"))->SetAsString(row.Memo);
        table->FieldByName(QStringLiteral("WIDE"))->SetAsString(row.Wide);
        table->Post();
    }
    // QString shares its buffer between copies, so equal constData pointers prove that no
    // characters were copied. "once" stays alive during the second read; were it released, a new
    // copy might get the same address and pass unnoticed.
    const auto expectRows = [&](TClientDataSet* read, bool posted) {
        read->First();
        for (const auto& row : rows) {
            for (const auto& [name, value] : {std::pair{"MEMO", row.Memo}, std::pair{"WIDE", row.Wide}}) {
                SCOPED_TRACE(std::string(row.Name) + " " + name);
                TField* field = read->FieldByName(QString::fromLatin1(name));
                const QString once = field->GetAsString();
                EXPECT_EQ(once, value);
                const QString again = field->GetAsString();
                EXPECT_EQ(again, value);
                if (value.size() >= Long) {
                    EXPECT_EQ(again.constData(), once.constData()) << "copied again";
                    // A posted text must share the buffer of the very string that was set. A text
                    // loaded from a packet has a buffer of its own, so there only repeated reads
                    // are compared.
                    if (posted) {
                        EXPECT_EQ(once.constData(), value.constData()) << "copied when stored";
                    }
                }
            }
            read->Next();
        }
    };
    {
        SCOPED_TRACE("posted");
        expectRows(table, true);
    }
    for (const TDataPacketFormat format : {dfBinary, dfXML, dfXMLUTF8}) {
        SCOPED_TRACE(format);
        auto* loaded = new TClientDataSet(&form);
        LoadBytes(loaded, Saved(table, format));
        expectRows(loaded, false);
    }
    // Copied value by value into another table, as the quotation's items are.
    auto* copied = new TClientDataSet(&form);
    AddField<TMemoField>(form, copied, "MEMO");
    AddField<TWideMemoField>(form, copied, "WIDE");
    copied->CreateDataSet();
    const TClientTable& stored = table->StoredTable();
    const std::vector<int32_t>& view = table->ViewRows();
    // CopyValue hands the stored string on instead of rebuilding it, so the second table must show
    // the buffers of the original texts, hence true in the check below.
    copied->AppendRecords(view.size(), [&](size_t i, TClientRecord& record) {
        for (size_t column = 0; column < 2; ++column)
            stored.CopyValue(stored.Row(view[i]), column, record, column);
    });
    {
        SCOPED_TRACE("copied");
        expectRows(copied, true);
    }
    // A changed row reads its new value.
    TField* memo = table->FieldByName(QStringLiteral("MEMO"));
    // Guards the other side of sharing: a remembered string must not outlive its row's value.
    // After the edit the field gives the new text, and on the next record that record's own.
    table->First();
    table->Edit();
    memo->SetAsString(other);
    table->Post();
    EXPECT_EQ(memo->GetAsString(), other);
    table->Next();
    EXPECT_EQ(memo->GetAsString(), accented);
}
