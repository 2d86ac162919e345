/*
 * Drives TClientDataSet through its public interface and checks cursor movement, field lookup,
 * edit states, events, bookmarks, searching, and the storage and text rules of the field classes.
 * Many tests build a table with MakeItemTable, whose columns are ID, NAME and PRICE; others attach
 * typed fields or definitions and then call CreateDataSet. Tests that cover many inputs loop over
 * a local table of cases, and some of those loops carry the cursor or edit state from one case to
 * the next, so the order of rows can matter. A fresh stack component owns the datasets and fields
 * made in a test, so tests share no tables. Messages and formatted numbers are compared literally
 * in Brazilian Portuguese form, which ties the expectations to that locale.
 */
#include "DataTestTables.h"

#include "platform/data/DataPacket.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <type_traits>

namespace {

// Gives the IDs as one text in column order, such as "1,2,3", so a single comparison shows both
// which records remain and their order.
QString Ids(TDataSet* table)
{
    return ColumnValues(table, QStringLiteral("ID")).join(QLatin1Char(','));
}

}  // namespace

TEST(DataSet, MoveByCountsTheRecordsMovedAndStopsAtTheEnds)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}});
    struct Case {
        int start;  // RecNo before the move
        int distance;
        int moved;
        int recNo;
        bool bof;
        bool eof;
    };
    // A move past an end returns the steps really taken: from record 1 a distance of 10 moves 3,
    // stands on record 4 and sets EOF. Landing exactly on the first record does not set BOF: from
    // record 2 a distance of -1 moves -1 and leaves BOF false. It takes a step that cannot be
    // completed, as in the -10 row.
    const Case cases[] = {
        {1, 2, 2, 3, false, false}, {1, 10, 3, 4, false, true}, {4, 1, 0, 4, false, true},
        {4, -10, -3, 1, true, false}, {2, -1, -1, 1, false, false}, {1, -1, 0, 1, true, false},
        {3, 0, 0, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("start %1 distance %2").arg(c.start).arg(c.distance).toStdString());
        table->First();
        // First already stands on record 1, so start 3 needs a move of 2.
        if (c.start > 1)
            table->MoveBy(c.start - 1);
        // Standing on the first record after First is BOF; a further step back keeps it.
        if (c.start == 1 && c.distance == -1) {
            ASSERT_TRUE(table->GetBOF());
        }
        const int moved = table->MoveBy(c.distance);
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(table->GetRecNo(), c.recNo);
        // For a distance of 0 only the count and the position are checked; the flags in that row
        // are not compared.
        if (c.distance != 0) {
            EXPECT_EQ(table->GetBOF(), c.bof);
            EXPECT_EQ(table->GetEOF(), c.eof);
        }
    }
    // Last sets EOF while the cursor still stands on a real record, so the field read below gives
    // 4 and not null.
    table->Last();
    EXPECT_TRUE(table->GetEOF());
    EXPECT_FALSE(table->GetBOF());
    EXPECT_EQ(table->FieldByName("ID")->GetAsInteger(), 4);
    EXPECT_EQ(table->GetRecordCount(), 4);
}

TEST(DataSet, EmptyAndClosedDatasetsStandAtBothEnds)
{
    TComponent owner(nullptr);
    // With no rows given, the table is open but empty, a different state from the closed one
    // tested further down.
    TClientDataSet* table = MakeItemTable(&owner);
    EXPECT_TRUE(table->IsEmpty());
    EXPECT_TRUE(table->GetBOF());
    EXPECT_TRUE(table->GetEOF());
    EXPECT_EQ(table->MoveBy(1), 0);
    // Record numbers start at 1, so 0 means that no record is current.
    EXPECT_EQ(table->GetRecNo(), 0);
    // Reading a field with no current record gives null, while deleting with none raises.
    EXPECT_TRUE(table->FieldByName("ID")->IsNull());
    EXPECT_THROW(table->Delete(), EDatabaseError);
    table->Close();
    EXPECT_TRUE(table->IsEmpty());
    // A closed dataset still answers IsEmpty, BOF and EOF without raising, but asking it for a
    // record count is an error.
    EXPECT_TRUE(table->GetBOF() && table->GetEOF());
    EXPECT_THROW(table->GetRecordCount(), EDatabaseError);
    EXPECT_THROW(table->Open(), EDatabaseError) << "closing discards the data";
}

TEST(DataSet, FieldsAreFoundIgnoringCaseAndMissingOnesAreNamed)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}});
    EXPECT_EQ(table->FindField("name"), table->FieldByName("NAME"));
    EXPECT_EQ(table->FindField("NOPE"), nullptr);
    // FindField answers a missing name with null; FieldByName raises instead. The whole message is
    // compared, including its prefix and accents.
    try {
        table->FieldByName("NOPE");
        FAIL() << "FieldByName accepted a missing field";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("cdsTest: Campo 'NOPE' não encontrado"));
    }
    TStringList names;
    table->GetFieldNames(&names);
    ASSERT_EQ(names.GetCount(), 3);
    EXPECT_EQ(names[2], QStringLiteral("PRICE"));
    EXPECT_EQ(table->GetFieldCount(), 3);
    // The index counts from 0 and the field number from 1, so the second field has index 1 and
    // number 2.
    EXPECT_EQ(table->GetFields(1)->GetIndex(), 1);
    EXPECT_EQ(table->GetFields(1)->GetFieldNo(), 2);
}

// Fields are found by name through an index: it follows every change of the
// field list and of the names in it.
TEST(DataSet, FieldLookupFollowsRenamedAddedMovedAndFreedFields)
{
    TComponent form(nullptr);
    auto* table = new TClientDataSet(&form);
    auto* id = AddField<TIntegerField>(form, table, QStringLiteral("ID"));
    // Looking up here, before the rename, the additions and the move, lets the name index exist
    // already, so the later lookups test how it is kept up to date and not just how it is first
    // built.
    EXPECT_EQ(table->FindField("id"), id);
    auto* name = AddField<TStringField>(form, table, QStringLiteral("Descrição"));
    id->SetFieldName("CODE");
    auto* other = AddField<TIntegerField>(form, table, QStringLiteral("Other"));
    // Moving this field to the front shifts the positions of the other two. An index that
    // remembered stale positions would now hand back the wrong field.
    other->SetIndex(0);
    // Case is ignored for accented letters too, so "DESCRIÇÃO" finds "Descrição", but accents
    // still count and "descricao" finds nothing. The old name "ID" must be gone after the rename,
    // and an empty name finds no field.
    const struct {
        const char* lookup;
        TField* found;
    } cases[] = {{"ID", nullptr},         {"code", id},         {"Code", id},       {"DESCRIÇÃO", name},
                 {"descrição", name},     {"descricao", nullptr}, {"OTHER", other}, {"", nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(table->FindField(QString::fromUtf8(c.lookup)), c.found) << c.lookup;
    delete other;
    EXPECT_EQ(table->FindField("other"), nullptr) << "a freed field is no longer found";
    // The new field has the freed one's name in another case, so the lookup must give the new
    // pointer and not a leftover entry.
    other = AddField<TIntegerField>(form, table, QStringLiteral("OTHER"));
    EXPECT_EQ(table->FindField("Other"), other);
    // Taking a field out of its dataset does not free it: the lookup must stop finding it although
    // the object still lives, and the test deletes it itself.
    other->SetDataSet(nullptr);
    EXPECT_EQ(table->FindField("Other"), nullptr) << "a field taken out of its dataset";
    delete other;
}

// Each field made is looked up by its name first, so that no two share
// one: the name index follows every field that comes and is never built
// whole again for it. A dataset of thousands of columns builds it once, on
// every road that makes fields: a packet's load in either form, field
// definitions, a nested dataset.
TEST(DataSet, ManyFieldsAreMadeWithoutRebuildingTheNameIndex)
{
    constexpr int columns = 5000;
    TPacketTable flat;
    for (int i = 1; i <= columns; ++i)
        flat.Columns.push_back(PacketColumn(QStringLiteral("C%1").arg(i), pfkInteger, 4));
    // One column D of the nested kind carries the 5000 flat columns as its children, so the outer
    // dataset has a single field and the inner one has them all.
    TPacketTable nested;
    nested.Columns = {PacketColumn(QStringLiteral("D"), pfkNested, 0)};
    nested.Columns[0].Children = flat.Columns;
    // Writes the table to a packet in the given format and loads it back, so the binary and XML
    // roads start from identical columns.
    const auto loaded = [](TComponent& owner, const TPacketTable& table, TDataPacketFormat format) {
        auto* loading = new TClientDataSet(&owner);
        TBytesStream stream(SaveDataPacket(table, format));
        loading->LoadFromStream(stream);
        return loading;
    };
    // Each road returns the dataset that holds the 5000 fields, which for the nested one is the
    // detail and not the dataset that was loaded.
    const struct {
        const char* Name;
        std::function<TDataSet*(TComponent&)> Make;
    } roads[] = {
        {"binary packet", [&](TComponent& owner) { return loaded(owner, flat, dfBinary); }},
        {"XML packet", [&](TComponent& owner) { return loaded(owner, flat, dfXMLUTF8); }},
        {"field definitions",
         [](TComponent& owner) {
             auto* defined = new TClientDataSet(&owner);
             for (int i = 1; i <= columns; ++i)
                 defined->GetFieldDefs()->Add(QStringLiteral("C%1").arg(i), ftInteger);
             defined->CreateDataSet();
             return defined;
         }},
        {"nested dataset",
         [&](TComponent& owner) {
             TClientDataSet* top = loaded(owner, nested, dfBinary);
             auto* detail = new TClientDataSet(&owner);
             // Linking the detail to field D is what gives it its fields; no other call opens it
             // before they are counted.
             detail->SetDataSetField(dynamic_cast<TDataSetField*>(top->FieldByName(QStringLiteral("D"))));
             return detail;
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Name);
        TComponent owner(nullptr);
        TDataSet* table = road.Make(owner);
        ASSERT_EQ(table->GetFieldCount(), columns);
        // Finding the last column by its lower-case name, "c5000", shows that the index is
        // complete, not merely built few times. The lookup comes before the count below, so a
        // build it causes is included.
        EXPECT_EQ(table->FindField(QStringLiteral("c%1").arg(columns)), table->GetFields(columns - 1));
        // Zero or one build passes, since the index may be built during loading or at the first
        // lookup. A rebuild for each field would give thousands.
        EXPECT_LE(table->FieldIndexBuilds(), 1u);
    }
}

// A component, and a field, that count what they hear.
template <class TBase> class TListening : public TBase {
public:
    using TBase::TBase;
    // Counts comings and goings alike, since the operation is not looked at.
    int Heard = 0;

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        ++Heard;
        // Passing the call on keeps the base class's own handling, so counting does not change how
        // the component behaves.
        TBase::Notification(component, operation);
    }
};
using TListeningField = TListening<TIntegerField>;

// Fields look at none of the others their owner holds: the owner tells
// none of them of another's coming or going (which, told to each, would
// cost a dataset of N columns N² calls to make its fields and as many to
// free them), while a component beside them that listens still hears.
TEST(DataSet, FieldsHearNothingOfTheirSiblings)
{
    TComponent form(nullptr);
    auto* table = new TClientDataSet(&form);
    // Made after the dataset and before the fields, so the dataset's arrival is not in its count
    // and every field's is.
    auto* listener = new TListening<TComponent>(&form);
    std::vector<TListeningField*> fields;
    for (int i = 0; i < 50; ++i) {
        fields.push_back(new TListeningField(&form));
        fields.back()->SetFieldName(QStringLiteral("F%1").arg(i));
        fields.back()->SetDataSet(table);
    }
    delete fields.back();
    // The loop below reads each remaining pointer, so the freed field's must leave the list first.
    fields.pop_back();
    // A plain component coming and going reaches the listener twice, yet must not reach the
    // fields, which are silent about more than each other.
    auto* other = new TComponent(&form);
    delete other;
    for (const TListeningField* field : fields)
        EXPECT_EQ(field->Heard, 0);
    EXPECT_EQ(listener->Heard, 53) << "50 fields coming, one going, another component coming and going";
}

// What is worked out from field values is kept while the data version
// stays: every change a field can read moves it on, reading does not.
TEST(DataSet, TheDataVersionMovesWithEveryChangeAFieldCanRead)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}, {2, "b"}, {3, "c"}});
    TField* name = table->FieldByName(QStringLiteral("NAME"));
    table->First();
    // Taken after First, so the comparison below covers only the reads between the two calls.
    const uint64_t unread = table->GetDataVersion();
    EXPECT_EQ(name->GetAsString(), QStringLiteral("a"));
    EXPECT_EQ(table->GetRecNo(), 1);
    EXPECT_EQ(table->GetDataVersion(), unread) << "reading";
    // The rows run in order on one table and lean on each other: the write needs the edit opened
    // before it, the post needs that write's open edit, and close comes last because nothing else
    // would work after it. Each navigation row really moves, as next goes from record 1 to 2 and
    // prior back to 1.
    const struct {
        const char* Change;
        std::function<void()> Make;
    } cases[] = {
        {"next", [&] { table->Next(); }},
        {"prior", [&] { table->Prior(); }},
        {"last", [&] { table->Last(); }},
        {"first", [&] { table->First(); }},
        {"record number", [&] { table->SetRecNo(2); }},
        {"edit", [&] { table->Edit(); }},
        {"field written", [&] { name->SetAsString(QStringLiteral("x")); }},
        {"post", [&] { table->Post(); }},
        {"cancelled edit",
         [&] {
             table->Edit();
             name->SetAsString(QStringLiteral("y"));
             table->Cancel();
         }},
        {"locate peeking at records", [&] { table->Locate(QStringLiteral("ID"), Variant(1), {}); }},
        {"delete", [&] { table->Delete(); }},
        {"close", [&] { table->Close(); }},
    };
    for (const auto& c : cases) {
        const uint64_t before = table->GetDataVersion();
        c.Make();
        // Only a difference is required, not an increase, because a cached result needs no more
        // than to see that its version is out of date.
        EXPECT_NE(table->GetDataVersion(), before) << c.Change;
    }
}

TEST(DataSet, WritingOutsideEditModeRaises)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}});
    try {
        table->FieldByName("NAME")->SetAsString("b");
        FAIL() << "a browsing dataset took a value";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("cdsTest: Dataset não está em modo de edição ou inserção"));
    }
    // With no edit open, Post raises while Cancel just returns, so callers may cancel without
    // checking the state first.
    EXPECT_THROW(table->Post(), EDatabaseError);
    table->Cancel();  // nothing to cancel: no error
    EXPECT_EQ(table->GetState(), dsBrowse);
}

TEST(DataSet, EditPostCancelAndDeleteRunTheirEventsInOrder)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}, {2, "b"}});
    QStringList log;
    // The name is captured by value because the handler outlives this call; the log is captured by
    // reference so that all handlers write to one list, in the order they run.
    auto record = [&log](const char* name) { return [&log, name](TDataSet*) { log << QString::fromLatin1(name); }; };
    table->BeforeInsert = record("BeforeInsert");
    table->AfterInsert = record("AfterInsert");
    // Defaults are set here while the record is being inserted. The write needs no Edit call, and
    // the 9.5 is readable as soon as Append returns.
    table->OnNewRecord = [&log](TDataSet* dataSet) {
        log << QStringLiteral("OnNewRecord");
        dataSet->FieldByName("PRICE")->SetAsFloat(9.5);
    };
    table->BeforeEdit = record("BeforeEdit");
    table->AfterEdit = record("AfterEdit");
    table->BeforePost = record("BeforePost");
    table->AfterPost = record("AfterPost");
    table->BeforeCancel = record("BeforeCancel");
    table->AfterCancel = record("AfterCancel");
    table->BeforeDelete = record("BeforeDelete");
    table->AfterDelete = record("AfterDelete");
    table->BeforeScroll = record("BeforeScroll");
    table->AfterScroll = record("AfterScroll");

    table->Append();
    EXPECT_EQ(table->GetState(), dsInsert);
    EXPECT_DOUBLE_EQ(table->FieldByName("PRICE")->GetAsFloat(), 9.5);
    table->FieldByName("ID")->SetAsInteger(3);
    table->Post();
    // The scroll pair is nested inside the insert: BeforeScroll follows BeforeInsert, and
    // AfterScroll comes last, after AfterInsert. Posting adds no scroll events of its own.
    EXPECT_EQ(log, QStringList({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                "BeforePost", "AfterPost"}));
    EXPECT_EQ(Ids(table), QStringLiteral("1,2,3"));

    log.clear();
    table->Last();
    table->Edit();
    table->FieldByName("NAME")->SetAsString("changed");
    table->Cancel();
    // The record was appended without a NAME, so cancelling brings back null, which reads as an
    // empty text.
    EXPECT_EQ(table->FieldByName("NAME")->GetAsString(), QString());
    table->Delete();
    // Delete also scrolls, because another record becomes current. Here AfterDelete runs before
    // AfterScroll, so the two pairs overlap instead of nesting.
    EXPECT_EQ(log, QStringList({"BeforeScroll", "AfterScroll", "BeforeEdit", "AfterEdit", "BeforeCancel",
                                "AfterCancel", "BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
    EXPECT_EQ(Ids(table), QStringLiteral("1,2"));
}

TEST(DataSet, BeforeHandlersVetoSilentlyByAborting)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}, {2, "b"}});
    auto veto = [](TDataSet*) { Abort(); };
    struct Case {
        const char* name;
        // A pointer to the event member lets one loop hook and unhook a different event for each
        // case.
        TDataSetNotifyEvent TDataSet::*event;
        std::function<void(TClientDataSet*)> action;
        // A vetoed insert, edit, delete or scroll leaves the dataset browsing. A vetoed post
        // leaves it in dsEdit with the typed value still pending.
        TDataSetState stateAfter;
    };
    const Case cases[] = {
        {"insert", &TDataSet::BeforeInsert, [](TClientDataSet* t) { t->Insert(); }, dsBrowse},
        {"edit", &TDataSet::BeforeEdit, [](TClientDataSet* t) { t->Edit(); }, dsBrowse},
        {"delete", &TDataSet::BeforeDelete, [](TClientDataSet* t) { t->Delete(); }, dsBrowse},
        {"scroll", &TDataSet::BeforeScroll, [](TClientDataSet* t) { t->Next(); }, dsBrowse},
        {"post",
         &TDataSet::BeforePost,
         [](TClientDataSet* t) {
             t->Edit();
             t->FieldByName("NAME")->SetAsString("x");
             t->Post();
         },
         dsEdit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table->First();
        table->*c.event = veto;
        EXPECT_THROW(c.action(table), EAbort);
        // The hook comes off before anything else runs, as a handler still vetoing scrolls would
        // also stop the First of the next round.
        table->*c.event = nullptr;
        EXPECT_EQ(table->GetState(), c.stateAfter);
        // Drops the pending "x" of the post case, so the checks below see the original values. In
        // the other cases there is nothing to cancel.
        table->Cancel();
        EXPECT_EQ(Ids(table), QStringLiteral("1,2"));
        EXPECT_EQ(ColumnValues(table, "NAME").join(','), QStringLiteral("a,b"));
    }
}

TEST(DataSet, ScrollingPostsAModifiedRecordAndCancelsAnUntouchedOne)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}, {2, "b"}});
    // Clears the change log first, so that the counts below show only what the edits in this test
    // add.
    table->MergeChangeLog();
    table->Edit();
    table->Next();
    EXPECT_EQ(table->GetChangeCount(), 0) << "an untouched edit is cancelled";
    table->Edit();
    table->FieldByName("NAME")->SetAsString("B");
    // Moving away is what posts the "B"; no Post is called. The count then goes from 0 to 1.
    table->First();
    EXPECT_EQ(table->GetChangeCount(), 1);
    EXPECT_EQ(ColumnValues(table, "NAME").join(','), QStringLiteral("a,B"));
}

TEST(DataSet, EditOnAnEmptyDatasetInserts)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner);
    table->Edit();
    EXPECT_EQ(table->GetState(), dsInsert);
    // The record being inserted already counts, so the dataset is not empty even before the post.
    EXPECT_FALSE(table->IsEmpty());
    table->FieldByName("ID")->SetAsInteger(7);
    table->Post();
    EXPECT_EQ(table->GetRecordCount(), 1);
}

TEST(DataSet, OnChangeRunsOnEveryWriteAndCascades)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}});
    TField* id = table->FieldByName("ID");
    TField* name = table->FieldByName("NAME");
    TField* price = table->FieldByName("PRICE");
    QStringList log;
    // Each handler writes the next field: 42 in ID makes NAME "n42", whose length of 3 goes into
    // PRICE. One assignment therefore logs three lines.
    id->OnChange = [&](TField* sender) {
        log << "ID=" + sender->GetAsString();
        name->SetAsString("n" + sender->GetAsString());
    };
    name->OnChange = [&](TField* sender) {
        log << "NAME=" + sender->GetAsString();
        price->SetAsFloat(sender->GetAsString().size());
    };
    price->OnChange = [&](TField* sender) { log << "PRICE=" + sender->GetAsString(); };
    table->Edit();
    id->SetAsInteger(42);
    // Writing the same value again must run the whole chain again; a write is announced even when
    // nothing differs.
    id->SetAsInteger(42);
    EXPECT_EQ(log, QStringList({"ID=42", "NAME=n42", "PRICE=3", "ID=42", "NAME=n42", "PRICE=3"}));

    log.clear();
    // While validating, the field already reads as the proposed value, which is how the handler
    // can see "bad". Throwing puts the old value back and keeps OnChange from running, so PRICE is
    // not touched either.
    name->OnValidate = [](TField* sender) {
        if (sender->GetAsString() == QLatin1String("bad"))
            throw EDatabaseError(QStringLiteral("recusado"));
    };
    EXPECT_THROW(name->SetAsString("bad"), EDatabaseError);
    EXPECT_EQ(name->GetAsString(), QStringLiteral("n42")) << "a refused value is not taken";
    EXPECT_TRUE(log.isEmpty()) << "nor announced";
    // Clearing counts as a write, so OnChange runs and sees an empty text.
    price->Clear();
    EXPECT_TRUE(price->IsNull());
    EXPECT_EQ(log, QStringList({"PRICE="}));
}

namespace {

// A stored value described with its kind, for comparing two of them.
QString DescribeStoredData(const TFieldData& data)
{
    const QString text = std::visit(
        [](const auto& value) -> QString {
            using T = std::decay_t<decltype(value)>;
            // The branches must be chosen at compile time, since the numeric conversion at the end
            // would not compile for the null, text and byte alternatives.
            if constexpr (std::is_same_v<T, std::monostate>)
                return QStringLiteral("null");
            else if constexpr (std::is_same_v<T, QString>)
                return value;
            else if constexpr (std::is_same_v<T, QByteArray>)
                return QString::fromLatin1(value.toHex());
            else if constexpr (std::is_same_v<T, Currency>)
                return QString::number(value.Raw());
            else
                return QString::number(value, 'g', 17);
        },
        data);
    // The leading index tells the kinds apart: an integer 7 and a floating 7 would otherwise both
    // read "7", and a null would equal the text "null".
    return QString::number(data.index()) + QLatin1Char(':') + text;
}

}  // namespace

// Taking another field's value field to field gives what the way through a
// Variant gives, for every pair of field classes and the odd stored forms a
// packet can bring (an empty text, a number beyond the field's range, a text
// in a number column): the same value, the same refusal, the same events.
TEST(DataSet, AssignValueGivesWhatSettingTheOtherFieldsValueGives)
{
    struct TColumn {
        const char* Name;
        TFieldType Type;
        int32_t Size;
    };
    // TEXT and SHORT are both strings but hold 20 and 4 characters, so a text can fit one and be
    // too long for the other.
    const std::vector<TColumn> columns = {{"INT", ftInteger, 0},  {"SMALL", ftSmallint, 0}, {"LARGE", ftLargeint, 0},
                                          {"TEXT", ftString, 20}, {"SHORT", ftString, 4},   {"MEMO", ftMemo, 0},
                                          {"PRICE", ftFloat, 0},  {"WHEN", ftDateTime, 0}};
    TComponent owner(nullptr);
    // The three tables get the same columns in the same order, so one index means the same column
    // in each.
    const auto newTable = [&] {
        auto* table = new TClientDataSet(&owner);
        for (const TColumn& column : columns)
            table->GetFieldDefs()->Add(QString::fromLatin1(column.Name), column.Type, column.Size);
        table->CreateDataSet();
        return table;
    };
    // This is 5368709120, past the largest 32-bit integer, 2147483647.
    const int64_t beyond32 = int64_t{5} << 30;
    // The rows are all nulls, ordinary values, stored forms that do not suit their column (40000
    // in a small integer, an integer in PRICE, text in WHEN), and edge values such as the smallest
    // 64-bit integer and the five-letter "cinco" in a field of four.
    const std::vector<std::vector<TFieldData>> rows = {
        {{}, {}, {}, {}, {}, {}, {}, {}},
        {int64_t{7}, int64_t{7}, int64_t{7}, QStringLiteral("abc"), QStringLiteral("ab"), QStringLiteral("memo"), 2.5,
         45000.25},
        {beyond32, int64_t{40000}, beyond32, QStringLiteral("um texto mais longo"), QString(), QString(), int64_t{3},
         QStringLiteral("x")},
        {int64_t{-1}, int64_t{-32768}, std::numeric_limits<int64_t>::min(), QStringLiteral("ação €"),
         QStringLiteral("cinco"), QStringLiteral("ç"), -0.0, 0.0}};
    TClientDataSet* source = newTable();
    for (const std::vector<TFieldData>& row : rows) {
        source->Append();
        // SetData puts in the stored form itself. Setting through the typed setters would not do
        // here, as SetAsInteger refuses 40000 for a small integer.
        for (size_t i = 0; i < row.size(); ++i)
            source->GetFields(static_cast<int32_t>(i))->SetData(row[i]);
        source->Post();
    }
    TClientDataSet* direct = newTable();
    TClientDataSet* throughVariant = newTable();
    int changes[2] = {0, 0};
    for (int32_t i = 0; i < static_cast<int32_t>(columns.size()); ++i) {
        direct->GetFields(i)->OnChange = [&](TField*) { ++changes[0]; };
        throughVariant->GetFields(i)->OnChange = [&](TField*) { ++changes[1]; };
    }
    // Turns either result into one text, the stored value or the error message, so that a refusal
    // must match in its wording as well as in its happening.
    const auto outcome = [](TField* target, const std::function<void()>& assign) {
        try {
            assign();
        } catch (const Exception& error) {
            return QStringLiteral("raised: ") + error.Message();
        }
        return DescribeStoredData(target->GetData());
    };
    int32_t fast = 0;
    for (source->First(); !source->GetEOF(); source->Next()) {
        direct->Append();
        throughVariant->Append();
        // Every column goes into every column, 64 pairs for a row. Nothing is cleared between
        // pairs, but both targets go through the same sequence, so what a field holds from the
        // pair before is the same on both sides.
        for (int32_t from = 0; from < static_cast<int32_t>(columns.size()); ++from) {
            TField* value = source->GetFields(from);
            for (int32_t to = 0; to < static_cast<int32_t>(columns.size()); ++to) {
                TField* a = direct->GetFields(to);
                TField* b = throughVariant->GetFields(to);
                SCOPED_TRACE(QStringLiteral("row %1, %2 into %3")
                                 .arg(source->GetRecNo())
                                 .arg(value->GetFieldName(), a->GetFieldName())
                                 .toStdString());
                changes[0] = changes[1] = 0;
                // The two sides write to different tables and only read the source, so it does not
                // matter which argument is evaluated first.
                EXPECT_EQ(outcome(a, [&] { a->AssignValue(*value); }),
                          outcome(b, [&] { b->SetValue(value->GetValue()); }));
                // Both roads must announce the change equally often, which also covers refusals,
                // where a stray event on one side would show.
                EXPECT_EQ(changes[0], changes[1]);
                // Counts the pairs where source and target have the same dynamic class, such as a
                // column into its twin. The final check makes sure that such pairs were really
                // among those compared.
                fast += typeid(*a) == typeid(*value);
            }
        }
        // The appended records are only scratch space, so they are cancelled and neither target
        // ever stores a row.
        direct->Cancel();
        throughVariant->Cancel();
    }
    EXPECT_GT(fast, 0);
}

TEST(DataSet, RequiredAndReadOnlyFieldsAreEnforced)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}});
    table->FieldByName("PRICE")->SetRequired(true);
    table->FieldByName("ID")->SetReadOnly(true);
    table->Edit();
    EXPECT_THROW(table->FieldByName("ID")->SetAsInteger(5), EDatabaseError);
    try {
        table->Post();
        FAIL() << "posted without the required value";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Campo 'PRICE' deve ter um valor"));
    }
    // A refused post keeps the edit open, so the missing value can be filled in and posted without
    // a new Edit, as the next lines do.
    EXPECT_EQ(table->GetState(), dsEdit);
    table->FieldByName("PRICE")->SetAsFloat(1);
    table->Post();
    EXPECT_EQ(table->GetState(), dsBrowse);
}

TEST(DataSet, BookmarkKeysAreNeverReused)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}, {2, "b"}, {3, "c"}});
    table->First();
    table->Next();
    const TBookmark second = table->GetBookmark();
    table->Last();
    const TBookmark third = table->GetBookmark();
    EXPECT_TRUE(table->BookmarkValid(second));
    EXPECT_LT(table->CompareBookmarks(second, third), 0);
    EXPECT_GT(table->CompareBookmarks(third, second), 0);
    EXPECT_EQ(table->CompareBookmarks(second, second), 0);
    // An empty bookmark compares as coming before a real one instead of raising.
    EXPECT_LT(table->CompareBookmarks(TBookmark(), second), 0);

    table->GotoBookmark(second);
    EXPECT_EQ(table->FieldByName("ID")->GetAsInteger(), 2);
    table->Edit();
    table->FieldByName("NAME")->SetAsString("B");
    table->Post();
    EXPECT_TRUE(table->BookmarkValid(second)) << "a changed record keeps its bookmark";
    table->Delete();
    EXPECT_FALSE(table->BookmarkValid(second));
    EXPECT_THROW(table->GotoBookmark(second), EDatabaseError);

    // New records, here or after the table is made anew, never take an old key.
    table->Append();
    table->Post();
    EXPECT_NE(table->GetBookmark(), second);
    table->Close();
    table->CreateDataSet();
    // Four records are more than the three the table began with. If keys started over with the new
    // table, the second and third posts would repeat the two saved bookmarks.
    for (int i = 0; i < 4; ++i) {
        table->Append();
        table->Post();
        EXPECT_NE(table->GetBookmark(), second);
        EXPECT_NE(table->GetBookmark(), third);
    }
    EXPECT_FALSE(table->BookmarkValid(third));
    TBookmark bookmark = table->GetBookmark();
    // FreeBookmark empties the variable passed to it, so it cannot be used again by mistake.
    table->FreeBookmark(bookmark);
    EXPECT_TRUE(bookmark.isEmpty());
}

TEST(DataSet, LocateMatchesByTheOptions)
{
    TComponent owner(nullptr);
    TClientDataSet* table =
        MakeItemTable(&owner, {{1, "Parafuso"}, {2, "parafuso longo"}, {3, "Porca"}, {4, QString()}});
    struct Case {
        QString fields;
        std::vector<Variant> keys;
        TLocateOptions options;
        int found;  // ID of the record found, 0 for none
    };
    // Without options a text key must match whole and in case: "parafuso" finds neither "Parafuso"
    // nor "parafuso longo". Ignoring case gives record 1, and a partial key matches from the
    // beginning, so "POR" reaches "Porca". Keys are converted, as the text "2" finds ID 2. With
    // several fields one record must match them all, so ID 1 with "Porca" finds nothing although
    // both exist.
    const Case cases[] = {
        {"NAME", {Variant(QStringLiteral("parafuso"))}, {}, 0},
        {"NAME", {Variant(QStringLiteral("parafuso"))}, {loCaseInsensitive}, 1},
        {"NAME", {Variant(QStringLiteral("parafuso l"))}, {loPartialKey}, 2},
        {"NAME", {Variant(QStringLiteral("POR"))}, {loPartialKey, loCaseInsensitive}, 3},
        {"NAME", {Null()}, {}, 4},
        {"ID", {Variant(int32_t{3})}, {}, 3},
        {"ID", {Variant(QStringLiteral("2"))}, {}, 2},
        {"id;name", {Variant(int32_t{2}), Variant(QStringLiteral("PARAFUSO LONGO"))}, {loCaseInsensitive}, 2},
        {"ID;NAME", {Variant(int32_t{1}), Variant(QStringLiteral("Porca"))}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.toStdString());
        // Starting on the last record shows that the search covers the whole table and not just
        // what follows the cursor, and gives a known place, ID 4, where a failed search must leave
        // it.
        table->Last();
        const bool found = table->Locate(c.fields, c.keys, c.options);
        EXPECT_EQ(found, c.found != 0);
        EXPECT_EQ(table->FieldByName("ID")->GetAsInteger(), c.found != 0 ? c.found : 4)
            << "a failed search leaves the cursor";
    }
    // An unknown field name is an error, not a search that finds nothing.
    EXPECT_THROW(table->Locate("NOPE", Variant(int32_t{1}), {}), EDatabaseError);
}

TEST(DataSet, FieldTextsFollowTheFormatsAndTheLocale)
{
    TComponent owner(nullptr);
    auto* table = new TClientDataSet(&owner);
    auto* qtd = new TFloatField(&owner);
    qtd->SetFieldName("QTD");
    // The part after the semicolon is for negative numbers. The comma and point in the format
    // stand for grouping and decimals, and the locale supplies the characters shown, so 1234.5
    // displays as "1.234,50".
    qtd->SetDisplayFormat("#,0.00###;-#,0.00###");
    qtd->SetEditFormat("0.#####");
    qtd->SetDataSet(table);
    auto* money = new TFloatField(&owner);
    money->SetFieldName("MONEY");
    money->SetCurrency(true);
    money->SetDataSet(table);
    auto* when = AddField<TDateField>(owner, table, QStringLiteral("WHEN"));
    auto* at = AddField<TTimeField>(owner, table, QStringLiteral("AT"));
    auto* flag = new TBooleanField(&owner);
    flag->SetFieldName("FLAG");
    flag->SetDisplayValues("Sim;Não");
    flag->SetDataSet(table);
    auto* code = new TStringField(&owner);
    code->SetFieldName("CODE");
    code->SetSize(3);
    code->SetDataSet(table);
    auto* small = new TSmallintField(&owner);
    small->SetFieldName("SMALL");
    small->SetDisplayFormat("000");
    small->SetDataSet(table);
    table->CreateDataSet();
    table->Append();

    EXPECT_EQ(qtd->GetDisplayText(), QString()) << "a null shows nothing";
    qtd->SetAsFloat(1234.5);
    EXPECT_EQ(qtd->GetDisplayText(), QStringLiteral("1.234,50"));
    // The edit format has no grouping and only optional decimals, which gives "1234,5" for typing
    // over.
    EXPECT_EQ(qtd->GetText(), QStringLiteral("1234,5"));
    EXPECT_EQ(qtd->GetAsString(), QStringLiteral("1234,5"));
    qtd->SetText("-2,125");
    EXPECT_EQ(qtd->GetDisplayText(), QStringLiteral("-2,125"));
    EXPECT_EQ(qtd->GetAlignment(), taRightJustify);
    money->SetAsFloat(10.5);
    EXPECT_EQ(money->GetDisplayText(), QStringLiteral("R$ 10,50"));
    // The 0.75 is a time of 18:00, as a date-time counts days and holds the time in its fraction.
    when->SetAsDateTime(EncodeDate(2017, 4, 4) + 0.75);
    EXPECT_EQ(when->GetDisplayText(), QStringLiteral("04/04/2017")) << "a date field keeps the day only";
    // The text is read day first, so this is 5 June, not 6 May.
    when->SetText("05/06/2018");
    EXPECT_DOUBLE_EQ(when->GetAsDateTime(), EncodeDate(2018, 6, 5));
    // The reverse of the date field: the time field drops the day and keeps just the fraction.
    at->SetAsDateTime(EncodeDate(2017, 4, 4) + EncodeTime(10, 20, 30, 0));
    EXPECT_DOUBLE_EQ(at->GetAsDateTime(), EncodeTime(10, 20, 30, 0));
    EXPECT_EQ(flag->GetDisplayText(), QString());
    // Text is matched to the display values without regard to case, and "s" is enough for "Sim". A
    // text that matches neither value, such as "talvez", raises and does not count as false.
    flag->SetAsString("s");
    EXPECT_TRUE(flag->GetAsBoolean());
    EXPECT_EQ(flag->GetDisplayText(), QStringLiteral("Sim"));
    flag->SetAsString("NÃO");
    EXPECT_FALSE(flag->GetAsBoolean());
    EXPECT_THROW(flag->SetAsString("talvez"), EDatabaseError);
    code->SetAsString("");
    EXPECT_TRUE(code->IsNull()) << "empty text stores null";
    small->SetAsInteger(7);
    EXPECT_EQ(small->GetDisplayText(), QStringLiteral("007"));
    // 40000 is past the 16-bit limit of 32767. A number out of range raises EDatabaseError, while
    // text that is no number raises EConvertError.
    EXPECT_THROW(small->SetAsInteger(40000), EDatabaseError);
    EXPECT_THROW(small->SetAsString("x"), EConvertError);
    EXPECT_THROW(flag->GetAsDateTime(), EDatabaseError) << "a reading the type does not offer";
    EXPECT_TRUE(VarIsNull(code->GetAsVariant()));
    small->SetAsVariant(Variant(int32_t{12}));
    EXPECT_EQ(small->GetAsVariant().AsInteger(), 12);
}

// A float field's text by its format, shown or edited, has the digits a
// double holds and no more: what opens for editing is what shows (no digit
// of the binary form nobody typed), and in place at any size.
TEST(DataSet, AFloatFieldsFormattedTextHasTheDigitsADoubleHolds)
{
    TComponent owner(nullptr);
    auto* table = new TClientDataSet(&owner);
    auto* valor = AddField<TFloatField>(owner, table, QStringLiteral("VALOR"));
    valor->SetDisplayFormat("#,0.00###;-#,0.00###");
    auto* qtd = AddField<TFloatField>(owner, table, QStringLiteral("QTD"));
    qtd->SetDisplayFormat("#,0.00###;-#,0.00###");
    qtd->SetEditFormat("0.#####");
    table->CreateDataSet();
    table->Append();
    const struct {
        double Value;
        const char* Shown;
        const char* Edited;  // by the edit format
    } cases[] = {
        {99999999999.99, "99.999.999.999,99", "99999999999,99"},
        {-99999999999.99, "-99.999.999.999,99", "-99999999999,99"},
        {1234.5, "1.234,50", "1234,5"},
        {1e20, "100.000.000.000.000.000.000,00", "100000000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown);
        valor->SetAsFloat(c.Value);
        qtd->SetAsFloat(c.Value);
        EXPECT_EQ(valor->GetDisplayText(), QString::fromLatin1(c.Shown));
        // VALOR has no edit format, so its editing text falls back to the display format, grouping
        // included. QTD has one and uses it.
        EXPECT_EQ(valor->GetText(), QString::fromLatin1(c.Shown));
        EXPECT_EQ(qtd->GetText(), QString::fromLatin1(c.Edited));
        // Taken back as it stands, it is the same number.
        valor->SetText(valor->GetText().remove(u'.'));
        EXPECT_EQ(valor->GetAsFloat(), c.Value);
    }
}

// A string field's Size counts characters as the code page keeps them: an
// emoji is one, a letter typed with its accent, an emoji with its selector
// and a flag are one each, a selector after a character the page holds
// none. A text of more is refused on every road into the field, naming the
// field and saying the count, and the field keeps what it held: a cut text
// would post and save as if it were whole.
TEST(DataSet, AStringFieldKeepsATextOfItsSizeAndRefusesALongerOne)
{
    TComponent owner(nullptr);
    auto* table = new TClientDataSet(&owner);
    auto* code = AddField<TStringField>(owner, table, QStringLiteral("CODE"));
    code->SetSize(3);
    // The AssignValue road needs a source field that accepts the long texts itself, so that any
    // refusal comes from CODE with its size of 3.
    auto* wide = AddField<TStringField>(owner, table, QStringLiteral("WIDE"));
    wide->SetSize(20);
    table->CreateDataSet();
    table->Append();
    // One emoji takes two UTF-16 units in a QString, so three of them have a size() of 6 yet fill
    // a field of 3 exactly.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const std::pair<const char*, std::function<void(const QString&)>> roads[] = {
        {"SetAsString", [&](const QString& text) { code->SetAsString(text); }},
        {"SetText", [&](const QString& text) { code->SetText(text); }},
        {"SetAsVariant", [&](const QString& text) { code->SetAsVariant(Variant(text)); }},
        {"AssignValue", [&](const QString& text) {
             wide->SetAsString(text);
             code->AssignValue(*wide);
         }},
    };
    // The second text is five code points but three characters, as the cedilla and the tilde join
    // their letters. In the third, the two regional letters make one flag and the selectors add
    // nothing. "abc" with an accent on the c and then "d" counts 4, so it is refused.
    const struct {
        QString Set;
        int Length;  // past 3: refused
    } cases[] = {
        {emoji.repeated(3), 3},
        {u"c\u0327a\u0303o"_qs, 3},
        {u"\u2714\uFE0F\U0001F1E7\U0001F1F7\u00AE\uFE0F"_qs, 3},
        {emoji.repeated(4), 4},
        {QStringLiteral("a") + emoji + QStringLiteral("bc"), 4},
        {u"ab\u00AE\uFE0Fc"_qs, 4},
        {u"abc\u0301d"_qs, 4},
        {QStringLiteral("ABCDE"), 5},
    };
    for (const auto& [road, set] : roads)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(road) + " " + c.Set.toStdString());
            // A known value that fits is set before every attempt, so a refusal can be shown to
            // leave it as it was.
            code->SetAsString(QStringLiteral("xyz"));
            if (c.Length <= 3) {
                set(c.Set);
                // An accepted text comes back exactly as given, with letters and separate accents
                // not merged into single characters.
                EXPECT_EQ(code->GetAsString(), c.Set);
                continue;
            }
            try {
                set(c.Set);
                // Records the failure without leaving the test, so the remaining roads and texts
                // are still tried.
                ADD_FAILURE() << "a text past the size is taken";
            } catch (const EDatabaseError& e) {
                // The message gives the count in the field's own characters: four emoji are
                // reported as 4, not as 8 units.
                EXPECT_EQ(e.Message(), QStringLiteral("O valor de CODE tem %1 caracteres, mais que os 3 do campo: "
                                                      "encurte-o.")
                                           .arg(c.Length));
            }
            EXPECT_EQ(code->GetAsString(), QStringLiteral("xyz"));
        }
}

TEST(DataSet, PersistentFieldsOwnedByTheFormOutliveAClose)
{
    TComponent form(nullptr);
    auto* table = new TClientDataSet(&form);
    auto* id = AddField<TIntegerField>(form, table, QStringLiteral("ID"));
    table->CreateDataSet();
    // The field was attached before the dataset was created, so the dataset uses it and makes no
    // fields of its own.
    EXPECT_FALSE(table->GetDefaultFields());
    EXPECT_EQ(table->GetFieldDefs()->GetCount(), 1) << "definitions are made from the fields";
    EXPECT_THROW(id->SetFieldName("OTHER"), EDatabaseError) << "only while closed";
    table->Close();
    EXPECT_EQ(table->FindField("ID"), id);
    // The number ties a field to a column of the open data, so closing resets it to 0 although the
    // field stays attached and can still be found.
    EXPECT_EQ(id->GetFieldNo(), 0);
    delete id;
    EXPECT_EQ(table->GetFieldCount(), 0) << "a freed field leaves its dataset";
}
