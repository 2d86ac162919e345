// The default field objects a dataset pipeline ends with after sequences of
// dataset events: names, user names, order in the owner and in the pipeline,
// aliases, widths and settings; and how many times the fields are built.

#include "PipelineFixture.h"

#include "platform/data/DBClient.h"
#include "platform/data/Fields.h"
#include "report/model/ppDB.h"
#include "report/model/ppDBPipe.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Counts the components that join it. A component joins while its own
// constructor has not yet run, so its class cannot tell; in these tests only
// field objects join, one per column at each building of the fields.
class TCountingForm : public TComponent {
public:
    // The form has no owner of its own. It is the root that the tests name as owner when they
    // create components.
    TCountingForm() : TComponent(nullptr) {}
    // The count grows with whatever component joins, datasets and sources included, so a test sets
    // it to zero once its own components exist.
    int32_t FieldsMade = 0;

protected:
    // Removals are not counted: freeing three fields and making three new ones adds three. The
    // number is therefore how many were built, not how many are there.
    void Notification(TComponent* aComponent, TOperation aOperation) override
    {
        TComponent::Notification(aComponent, aOperation);
        if (aOperation == opInsert)
            ++FieldsMade;
    }
};

// One dataset, source and pipeline wired together and open. The pointers refer to components owned
// by Form, so code that uses the fixture does not delete them.
struct TFieldsFixture {
    TCountingForm Form;
    TClientDataSet* DataSet;
    TDataSource* Source;
    TppDBPipeline* Pipeline;

    // The order of creation matters, because Describe prints the owner's components in theirs:
    // cdsTbl, dsTbl, ppTbl, then the fields.
    TFieldsFixture()
    {
        DataSet = new TClientDataSet(&Form);
        DataSet->SetName(QStringLiteral("cdsTbl"));
        // The dataset opens before a source or pipeline hangs on it, so the sequences start with a
        // pipeline that has seen no dataset event.
        Reopen();
        Source = new TDataSource(&Form);
        Source->SetName(QStringLiteral("dsTbl"));
        Source->SetDataSet(DataSet);
        Pipeline = new TppDBPipeline(&Form);
        Pipeline->SetName(QStringLiteral("ppTbl"));
        Pipeline->SetDataSource(Source);
        // Opening leaves the fields out of date. They are built later, when the pipeline is asked
        // for them or hears of a close.
        Pipeline->Open();
    }

    // The new dataset joins Form after the pipeline, so it is listed behind ppTbl and ahead of
    // fields built later.
    TClientDataSet* NewDataSet(const QString& aName, std::initializer_list<TColumn> aColumns)
    {
        auto* dataSet = new TClientDataSet(&Form);
        dataSet->SetName(aName);
        Recreate(dataSet, aColumns);
        return dataSet;
    }

    // Gives a dataset a new set of columns and leaves it open and empty. It works on a linked
    // dataset too, whose pipeline then hears of the close and of the creation.
    static void Recreate(TClientDataSet* aDataSet, std::initializer_list<TColumn> aColumns)
    {
        aDataSet->Close();
        // Definitions pile up otherwise: X and Y added to A, B and C would give five columns
        // instead of two.
        aDataSet->GetFieldDefs()->Clear();
        for (const TColumn& column : aColumns)
            aDataSet->GetFieldDefs()->Add(QLatin1String(column.Name), column.Type, column.Size);
        aDataSet->CreateDataSet();
        aDataSet->SetLogChanges(false);
    }

    // The columns are the same at each call, so a sequence that reopens can expect the same three
    // fields as the plain opening.
    void Reopen() { Recreate(DataSet, {{"A", ftInteger}, {"B", ftString, 8}, {"C", ftMemo}}); }

    // A field object by its component name: asking the pipeline would bring
    // its fields up to date first.
    TppField* FieldNamed(const char* aName)
    {
        // The result is null when no field object has the name, and callers use it unchecked. They
        // call Reopen first, because its close makes the pipeline build the fields that the
        // constructor left unbuilt.
        return dynamic_cast<TppField*>(Form.FindComponent(QLatin1String(aName)));
    }

    // Tells the dataset's links that its data changed.
    void Changed()
    {
        // No data is touched; the event goes out when the last disabling is undone. Called while
        // the controls are already off, this pair would tell the links nothing.
        DataSet->DisableControls();
        DataSet->EnableControls();
    }

    // Only the first column is filled, with 1 up to aCount, so it must accept an integer, as A and
    // the float X do. The other columns stay null.
    void AddRows(int aCount)
    {
        for (int i = 1; i <= aCount; ++i) {
            DataSet->Append();
            DataSet->GetFields(0)->SetAsInteger(i);
            DataSet->Post();
        }
    }

    // Each field object as name, user name, field name, alias, width, length,
    // type and visibility, in the pipeline's order; then the owner's
    // components in their order.
    QString Describe()
    {
        QStringList lines;
        // Asking for the count updates the fields, so this loop has to run before the owner's
        // components are listed below. The other way round, the list could miss fields not yet
        // built or name ones about to be replaced.
        for (int32_t i = 0; i < Pipeline->GetFieldCount(); ++i) {
            TppField* field = Pipeline->GetFieldForIndex(i);
            // A string column of size 8 reads "B B 8 8 dtString shown" after its two names: field
            // name, alias, width, length. An integer has a width of 11 but a length of 0.
            lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                         .arg(field->GetName(), field->GetUserName(), field->GetFieldName(), field->GetFieldAlias())
                         .arg(field->GetDisplayWidth())
                         .arg(field->GetFieldLength())
                         .arg(GetEnumName(field->GetDataType()))
                         .arg(field->GetVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
        }
        QStringList owned;
        for (int32_t i = 0; i < Form.GetComponentCount(); ++i)
            owned << Form.GetComponent(i)->GetName();
        lines << owned.join(QLatin1Char(','));
        return lines.join(QLatin1Char('\n'));
    }
};

// A sequence of events run on a new fixture, and the exact text that Describe must give
// afterwards.
struct TSequence {
    const char* Name;
    std::function<void(TFieldsFixture&)> Run;
    const char* Expected;
};

} // namespace

TEST(PipelineDefaultFields, EventSequencesEndWithTheFieldsAFreshBuildGives)
{
    // Default names come from the pipeline's name and a number from 1: ppTbl gives the component
    // name ppTblppField1 and, without the leading pp, the user name TblppField1. A leftover or
    // skipped number shows up as a different text.
    const TSequence sequences[] = {
        {"opened", [](TFieldsFixture&) {}, "ppTblppField1 TblppField1 A A 11 0 dtInteger shown\n"
         "ppTblppField2 TblppField2 B B 8 8 dtString shown\n"
         "ppTblppField3 TblppField3 C C 10 0 dtMemo shown\n"
         "cdsTbl,dsTbl,ppTbl,ppTblppField1,ppTblppField2,ppTblppField3"},
        {"closed", [](TFieldsFixture& f) { f.DataSet->Close(); }, "ppTblppField1 TblppField1 A A 0 0 dtNotKnown shown\n"
         "ppTblppField2 TblppField2 B B 0 0 dtNotKnown shown\n"
         "ppTblppField3 TblppField3 C C 0 0 dtNotKnown shown\n"
         "cdsTbl,dsTbl,ppTbl,ppTblppField1,ppTblppField2,ppTblppField3"},
        {"reopened, then told of a change", [](TFieldsFixture& f) {
             // The result equals the plain opening: numbering starts at 1 again and no earlier
             // field object remains in the owner's list.
             f.Reopen();
             f.Changed();
         }, "ppTblppField1 TblppField1 A A 11 0 dtInteger shown\n"
         "ppTblppField2 TblppField2 B B 8 8 dtString shown\n"
         "ppTblppField3 TblppField3 C C 10 0 dtMemo shown\n"
         "cdsTbl,dsTbl,ppTbl,ppTblppField1,ppTblppField2,ppTblppField3"},
        {"reopened with other fields", [](TFieldsFixture& f) {
             // Three fields shrink to two. The third must also be gone from the owner's list, not
             // just from the pipeline.
             TFieldsFixture::Recreate(f.DataSet, {{"X", ftFloat}, {"Y", ftString, 3}});
             f.AddRows(2);
         }, "ppTblppField1 TblppField1 X X 10 0 dtDouble shown\n"
         "ppTblppField2 TblppField2 Y Y 3 3 dtString shown\n"
         "cdsTbl,dsTbl,ppTbl,ppTblppField1,ppTblppField2"},
        {"rows added with the controls off", [](TFieldsFixture& f) {
             // The controls go off before the reopening, so the links are held back through the
             // close, the creation and the three posts.
             f.DataSet->DisableControls();
             f.Reopen();
             f.AddRows(3);
             f.DataSet->EnableControls();
             f.DataSet->First();
         }, "ppTblppField1 TblppField1 A A 11 0 dtInteger shown\n"
         "ppTblppField2 TblppField2 B B 8 8 dtString shown\n"
         "ppTblppField3 TblppField3 C C 10 0 dtMemo shown\n"
         "cdsTbl,dsTbl,ppTbl,ppTblppField1,ppTblppField2,ppTblppField3"},
        {"dataset replaced", [](TFieldsFixture& f) {
             // The first dataset stays open and owned. In the expected list cdsOther stands before
             // the fields, which shows that they were made after it joined.
             f.Source->SetDataSet(f.NewDataSet(QStringLiteral("cdsOther"), {{"K", ftLargeint}, {"B", ftString, 8}}));
             f.Changed();
         }, "ppTblppField1 TblppField1 K K 15 0 dtLargeInt shown\n"
         "ppTblppField2 TblppField2 B B 8 8 dtString shown\n"
         "cdsTbl,dsTbl,ppTbl,cdsOther,ppTblppField1,ppTblppField2"},
        {"a taken name let go between the opening and the next change", [](TFieldsFixture& f) {
             // With the fields gone their names are free, so the plain component can take the
             // second one before the reopening.
             f.Pipeline->FreeFields();
             auto* block = new TComponent(&f.Form);
             block->SetName(QStringLiteral("ppTblppField2"));
             f.Reopen();
             // The name has to be free before the change is announced. The end result numbers the
             // fields 1, 2, 3 without a gap, so nothing named around the block may remain.
             delete block;
             f.Changed();
         }, "ppTblppField1 TblppField1 A A 11 0 dtInteger shown\n"
         "ppTblppField2 TblppField2 B B 8 8 dtString shown\n"
         "ppTblppField3 TblppField3 C C 10 0 dtMemo shown\n"
         "cdsTbl,dsTbl,ppTbl,ppTblppField1,ppTblppField2,ppTblppField3"},
        {"a name taken between the opening and the next change", [](TFieldsFixture& f) {
             f.Reopen();
             (new TComponent(&f.Form))->SetName(QStringLiteral("ppTblppField9"));
             // Number 9 does not disturb the numbering from 1. It comes before the fields in the
             // owner's list, so the fields present after Reopen are replaced by new ones.
             f.Changed();
         }, "ppTblppField1 TblppField1 A A 11 0 dtInteger shown\n"
         "ppTblppField2 TblppField2 B B 8 8 dtString shown\n"
         "ppTblppField3 TblppField3 C C 10 0 dtMemo shown\n"
         "cdsTbl,dsTbl,ppTbl,ppTblppField9,ppTblppField1,ppTblppField2,ppTblppField3"},
        {"a user name taken between the opening and the next change", [](TFieldsFixture& f) {
             f.Reopen();
             // The field gives up its default user name first, so that the pipeline can take it
             // without two objects sharing it.
             f.FieldNamed("ppTblppField2")->SetUserName(QStringLiteral("Second"));
             f.Pipeline->SetUserName(QStringLiteral("TblppField2"));
             // The second field now falls back to the user name Field1, while its component name
             // stays ppTblppField2. The name Second does not survive the rebuild.
             f.Changed();
         }, "ppTblppField1 TblppField1 A A 11 0 dtInteger shown\n"
         "ppTblppField2 Field1 B B 8 8 dtString shown\n"
         "ppTblppField3 TblppField3 C C 10 0 dtMemo shown\n"
         "cdsTbl,dsTbl,ppTbl,ppTblppField1,ppTblppField2,ppTblppField3"},
        {"a field's settings changed between the opening and the next change", [](TFieldsFixture& f) {
             f.Reopen();
             // Settings made on a default field object are lost: the rebuilt fields are shown
             // again and the third has its alias C back.
             f.FieldNamed("ppTblppField2")->SetVisible(false);
             f.FieldNamed("ppTblppField3")->SetFieldAlias(QStringLiteral("Notes"));
             f.Changed();
         }, "ppTblppField1 TblppField1 A A 11 0 dtInteger shown\n"
         "ppTblppField2 TblppField2 B B 8 8 dtString shown\n"
         "ppTblppField3 TblppField3 C C 10 0 dtMemo shown\n"
         "cdsTbl,dsTbl,ppTbl,ppTblppField1,ppTblppField2,ppTblppField3"},
        {"a column's label and width changed between the opening and the next change", [](TFieldsFixture& f) {
             f.Reopen();
             // Settings on the dataset's own field do carry over: the label becomes the alias Bee,
             // and A gets width 4 instead of 11. They must follow Reopen, since closing discards
             // the dataset's fields.
             f.DataSet->FieldByName(QStringLiteral("B"))->SetDisplayLabel(QStringLiteral("Bee"));
             f.DataSet->FieldByName(QStringLiteral("A"))->SetDisplayWidth(4);
             f.Changed();
         }, "ppTblppField1 TblppField1 A A 4 0 dtInteger shown\n"
         "ppTblppField2 TblppField2 B Bee 8 8 dtString shown\n"
         "ppTblppField3 TblppField3 C C 10 0 dtMemo shown\n"
         "cdsTbl,dsTbl,ppTbl,ppTblppField1,ppTblppField2,ppTblppField3"},
        {"a field renamed between the opening and the next change", [](TFieldsFixture& f) {
             f.Reopen();
             // The renamed object is not kept beside a new one: ppTblppField7 is absent from the
             // owner's list and the first field has its default name again.
             f.FieldNamed("ppTblppField1")->SetName(QStringLiteral("ppTblppField7"));
             f.Changed();
         }, "ppTblppField1 TblppField1 A A 11 0 dtInteger shown\n"
         "ppTblppField2 TblppField2 B B 8 8 dtString shown\n"
         "ppTblppField3 TblppField3 C C 10 0 dtMemo shown\n"
         "cdsTbl,dsTbl,ppTbl,ppTblppField1,ppTblppField2,ppTblppField3"},
        {"persistent fields", [](TFieldsFixture& f) {
             // Automatic building goes off first, so that the pipeline does not make default
             // fields again after FreeFields.
             f.Pipeline->SetAutoCreateFields(false);
             f.Pipeline->FreeFields();
             // The single defined field survives the reopening, though the dataset has three
             // columns. B gets number 1 because numbers follow the pipeline's fields, not the
             // columns.
             f.Pipeline->DefineField(QStringLiteral("B"), dtString, 8);
             f.Reopen();
             f.Changed();
         }, "ppTblppField1 TblppField1 B B 8 8 dtString shown\n"
         "cdsTbl,dsTbl,ppTbl,ppTblppField1"},
    };
    for (const TSequence& sequence : sequences) {
        SCOPED_TRACE(sequence.Name);
        // A new fixture for each sequence keeps names and settings of one from reaching the next.
        TFieldsFixture fixture;
        sequence.Run(fixture);
        EXPECT_EQ(fixture.Describe().toStdString(), std::string(sequence.Expected));
    }
}

// The pipeline, told of the close while its fields are out of date, builds
// them and asks for the dataset's data meanwhile: the dataset still ends
// closed, and can be created again at once.
TEST(PipelineDefaultFields, ADatasetClosedUnderAPipelineWithFieldsOutOfDateEndsClosed)
{
    TFieldsFixture fixture;
    // The test means something only while the fields are still unbuilt, so it stops here if they
    // are not. Asking for the field count earlier would spoil this.
    ASSERT_TRUE(fixture.Pipeline->GetFieldsOutOfSync());
    fixture.DataSet->Close();
    EXPECT_FALSE(fixture.DataSet->GetActive());
    EXPECT_EQ(fixture.DataSet->GetFieldCount(), 0);
    EXPECT_FALSE(fixture.Pipeline->GetActive());

    // The pipeline is not reopened by hand, yet it must end with the one new field and none of the
    // three built during the close.
    TFieldsFixture::Recreate(fixture.DataSet, {{"X", ftFloat}});
    fixture.AddRows(1);
    EXPECT_EQ(fixture.DataSet->GetRecordCount(), 1);
    EXPECT_EQ(fixture.Describe().toStdString(), "ppTblppField1 TblppField1 X X 10 0 dtDouble shown\n"
                                                "cdsTbl,dsTbl,ppTbl,ppTblppField1");
}

// The form's first loading: the master table, closed until then, whose fields
// and nested table's are persistent, is created and filled with the controls
// of both off; they come back at the end.
TEST(PipelineDefaultFields, ALoadWithTheControlsOffBuildsEachPipelinesFieldsOnce)
{
    TCountingForm form;
    // Makes a persistent dataset field. The dataset must already have its name, which prefixes the
    // component's: cdsMaster and NAME give cdsMasterNAME.
    auto addField = [](TField* aField, TDataSet* aDataSet, const char* aName) {
        aField->SetFieldName(QLatin1String(aName));
        aField->SetName(aDataSet->GetName() + QLatin1String(aName));
        aField->SetDataSet(aDataSet);
        return aField;
    };
    auto* master = new TClientDataSet(&form);
    master->SetName(QStringLiteral("cdsMaster"));
    addField(new TStringField(&form), master, "NAME");
    auto* itemsField = addField(new TDataSetField(&form), master, "ITEMS");
    auto* items = new TClientDataSet(&form);
    items->SetName(QStringLiteral("cdsItems"));
    // The nested table takes its rows from the master's ITEMS field, so the test creates only the
    // master and never opens this one itself.
    items->SetDataSetField(dynamic_cast<TDataSetField*>(itemsField));
    addField(new TIntegerField(&form), items, "NUMBER");
    addField(new TFloatField(&form), items, "PRICE");
    master->CreateDataSet();
    auto pipelineOver = [&form](TDataSet* aDataSet, const QString& aName) {
        auto* source = new TDataSource(&form);
        source->SetDataSet(aDataSet);
        auto* pipeline = new TppDBPipeline(&form);
        pipeline->SetName(aName);
        pipeline->SetDataSource(source);
        pipeline->Open();
        return pipeline;
    };
    TppDBPipeline* masterPipeline = pipelineOver(master, QStringLiteral("ppMaster"));
    TppDBPipeline* itemsPipeline = pipelineOver(items, QStringLiteral("ppItems"));
    // Asking for the counts also finishes the first building, two fields for each pipeline, before
    // the counter is reset.
    ASSERT_EQ(masterPipeline->GetFieldCount(), 2);
    ASSERT_EQ(itemsPipeline->GetFieldCount(), 2);

    master->Close();
    ASSERT_FALSE(master->GetActive());
    // Reset after the close, so that only what the loading builds is counted.
    form.FieldsMade = 0;
    items->DisableControls();
    master->DisableControls();
    // With no definitions left, the creation takes the columns from the persistent fields, as it
    // did the first time.
    master->GetFieldDefs()->Clear();
    master->CreateDataSet();
    master->Append();
    master->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("one"));
    // The detail rows are posted while the master's row is still being inserted, since they belong
    // to that row. The master is posted last.
    for (int i = 1; i <= 3; ++i) {
        items->Append();
        items->FieldByName(QStringLiteral("NUMBER"))->SetAsInteger(i);
        items->Post();
    }
    master->Post();
    master->EnableControls();
    items->EnableControls();
    master->First();
    items->First();
    // Two fields for each of two pipelines make 4; building both twice would give 8.
    EXPECT_EQ(form.FieldsMade, 4);
    EXPECT_EQ(masterPipeline->GetFieldCount(), 2);
    EXPECT_EQ(itemsPipeline->GetFieldCount(), 2);
    // Asking for the counts would have built fields still out of date, so an unchanged 4 shows
    // that they were already current.
    EXPECT_EQ(form.FieldsMade, 4);
}
