/*
 * Drives an item table through a data source and checks which notifications reach the links
 * attached to it, and in what order. The recording links turn each callback into a line of text,
 * so a test clears the log, performs some dataset calls and compares the whole sequence at once.
 * The field link tests do the same through handlers and also push a control's text back into the
 * field. The last two tests cover listeners that open the dataset while it is closing. Tables and
 * sources belong to a local owner component.
 */
#include "DataTestTables.h"

#include "platform/core/TypInfo.h"

#include <gtest/gtest.h>

namespace {

// Each override appends one entry and changes nothing else, so comparing Log for equality catches
// a missing, extra or reordered notification alike.
class TRecordingLink : public TDataLink {
public:
    QStringList Log;

protected:
    void ActiveChanged() override { Log << QStringLiteral("Active=%1").arg(GetActive()); }
    void EditingChanged() override { Log << QStringLiteral("Editing=%1").arg(GetEditing()); }
    void DataSetChanged() override { Log << QStringLiteral("DataSetChanged"); }
    void DataSetScrolled(int32_t distance) override { Log << QStringLiteral("Scrolled %1").arg(distance); }
    void LayoutChanged() override { Log << QStringLiteral("LayoutChanged"); }
    void RecordChanged(TField* field) override
    {
        // A null field means the change is not tied to a single field, and is logged as "-".
        Log << QStringLiteral("RecordChanged %1").arg(field ? field->GetFieldName() : QStringLiteral("-"));
    }
    void UpdateData() override { Log << QStringLiteral("UpdateData"); }
    void CheckBrowseMode() override { Log << QStringLiteral("CheckBrowseMode"); }
};

// Opens its dataset again when it hears it close, as a listener that needs
// the data may; Reopens counts down, -1 keeps reopening.
class TReopeningLink : public TRecordingLink {
public:
    int Reopens = 1;

protected:
    void ActiveChanged() override
    {
        TRecordingLink::ActiveChanged();
        if (!GetActive() && Reopens != 0) {
            // The count drops before Open runs, so a close heard during that call already sees the
            // lower value. From 1 it goes to 0 and the next close is left alone; -1 is not
            // decremented and so never reaches 0.
            Reopens -= Reopens > 0 ? 1 : 0;
            GetDataSet()->Open();
        }
    }
};

// An item table owned by the owner, heard by the link through a data source
// of its own; the link's log starts empty.
TClientDataSet* HeardItemTable(TComponent& owner, TRecordingLink& link,
                               std::initializer_list<std::pair<int, QString>> rows)
{
    TClientDataSet* table = MakeItemTable(&owner, rows);
    auto* source = new TDataSource(&owner);
    source->SetDataSet(table);
    link.SetDataSource(source);
    // Drops whatever attaching to the table recorded, so callers see just what their own calls
    // cause.
    link.Log.clear();
    return table;
}

}  // namespace

TEST(DataLink, HearsTheDatasetThroughItsDataSource)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}, {2, "b"}, {3, "c"}});
    auto* source = new TDataSource(&owner);
    QStringList sourceLog;
    source->OnStateChange = [&](TObject*) { sourceLog << QStringLiteral("state %1").arg(source->GetState()); };
    source->OnDataChange = [&](TObject*, TField* field) {
        sourceLog << QStringLiteral("data %1").arg(field ? field->GetFieldName() : QStringLiteral("-"));
    };
    TRecordingLink link;
    link.SetDataSource(source);
    EXPECT_FALSE(link.GetActive()) << "no dataset yet";
    source->SetDataSet(table);
    EXPECT_TRUE(link.GetActive());
    EXPECT_EQ(link.GetDataSet(), table);

    // Starting from the first row makes MoveBy(2) land on the third, which gives the distance 2
    // expected below.
    table->First();
    link.Log.clear();
    sourceLog.clear();
    table->MoveBy(2);
    table->Edit();
    table->FieldByName("NAME")->SetAsString("C");
    table->Post();
    // MoveBy gives the first two entries, Edit the next three and the assignment "RecordChanged
    // NAME". Post then asks for UpdateData while the dataset is still editing, so a control can
    // hand over its text before "Editing=0".
    EXPECT_EQ(link.Log, QStringList({"CheckBrowseMode", "Scrolled 2", "CheckBrowseMode", "Editing=1", "RecordChanged -",
                                     "RecordChanged NAME", "UpdateData", "CheckBrowseMode", "Editing=0",
                                     "DataSetChanged"}));
    // The source's handlers get a shorter story: the scroll arrives as "data -", and neither
    // CheckBrowseMode nor UpdateData leaves an entry.
    EXPECT_EQ(sourceLog,
              QStringList({"data -", "state 2", "data -", "data NAME", "state 1", "data -"}));

    link.Log.clear();
    // The calls nest: after two disables the first enable still leaves controls disabled. The
    // second one releases a single DataSetChanged standing for both moves.
    table->DisableControls();
    table->DisableControls();
    table->First();
    table->Next();
    table->EnableControls();
    EXPECT_TRUE(table->ControlsDisabled());
    EXPECT_TRUE(link.Log.isEmpty());
    table->EnableControls();
    EXPECT_FALSE(table->ControlsDisabled());
    EXPECT_EQ(link.Log, QStringList({"DataSetChanged"}));

    link.Log.clear();
    // Disabling the source looks like a close to the link, and enabling it like an open. The Next
    // in between goes unheard, so no scroll entry appears.
    source->SetEnabled(false);
    table->Next();
    source->SetEnabled(true);
    table->FieldByName("NAME")->SetDisplayLabel("Nome");
    table->Close();
    EXPECT_EQ(link.Log, QStringList({"Active=0", "Active=1", "LayoutChanged", "Active=0"}));
}

TEST(FieldDataLink, FollowsItsFieldAndReportsTheControlsChanges)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}, {2, "b"}});
    auto* source = new TDataSource(&owner);
    source->SetDataSet(table);
    TFieldDataLink link;
    QStringList log;
    link.OnDataChange = [&](TObject*) { log << "data " + (link.GetField() ? link.GetField()->GetAsString() : "-"); };
    link.OnEditingChange = [&](TObject*) { log << QStringLiteral("editing %1").arg(link.GetEditing()); };
    link.OnActiveChange = [&](TObject*) { log << QStringLiteral("active"); };
    QString controlText;
    // The control's text reaches the field through this handler alone, as nothing else here writes
    // controlText.
    link.OnUpdateData = [&](TObject*) { link.GetField()->SetAsString(controlText); };
    link.SetDataSource(source);
    // The lower-case name still finds NAME.
    link.SetFieldName("name");
    EXPECT_EQ(link.GetField(), table->FieldByName("NAME"));
    EXPECT_TRUE(link.CanModify());

    table->First();
    log.clear();
    table->FieldByName("ID")->FocusControl();  // no control: nothing happens
    EXPECT_TRUE(link.Edit()) << "the data source's AutoEdit puts the dataset into edit mode";
    EXPECT_EQ(table->GetState(), dsEdit);
    controlText = "typed";
    // Marks the control's text as pending; Post then collects it through OnUpdateData. That write
    // adds no entry of its own: "data typed" comes after "editing 0".
    link.Modified();
    table->Post();
    EXPECT_EQ(table->FieldByName("NAME")->GetAsString(), QStringLiteral("typed"));
    table->Next();
    EXPECT_EQ(log, QStringList({"editing 1", "data a", "editing 0", "data typed", "data b"}));

    // Without AutoEdit the link cannot start an edit itself, so Edit returns false and the dataset
    // stays in browse state.
    source->SetAutoEdit(false);
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(table->GetState(), dsBrowse);
    link.SetReadOnly(true);
    EXPECT_FALSE(link.CanModify());

    // A failed lookup leaves the link with no field rather than with the NAME it had before.
    EXPECT_THROW(link.SetFieldName("MISSING"), EDatabaseError);
    EXPECT_EQ(link.GetField(), nullptr);

    bool focused = false;
    // The hook is reached through the class, not through a link, so it outlives this test's
    // objects. It must be reset at the end because the lambda refers to the local focused.
    TFieldDataLink::FocusHook() = [&](TComponent*) { return focused = true; };
    link.SetFieldName("ID");
    link.SetControl(&owner);
    table->FieldByName("ID")->FocusControl();
    EXPECT_TRUE(focused);
    TFieldDataLink::FocusHook() = nullptr;
}

TEST(FieldDataLink, HearsAChangeOfItsFieldsEditMask)
{
    TComponent owner(nullptr);
    TClientDataSet* table = MakeItemTable(&owner, {{1, "a"}});
    auto* source = new TDataSource(&owner);
    source->SetDataSet(table);
    TRecordingLink link;
    link.SetDataSource(source);
    TField* name = table->FieldByName("NAME");
    EXPECT_TRUE(name->GetEditMask().isEmpty());

    struct Case {
        const char* Mask;
        bool Heard;
    };
    // The cases run in order on one field and each builds on the mask left by the previous one:
    // setting and clearing are heard, repeating the same value is not.
    const Case cases[] = {{"99999;0;_", true}, {"99999;0;_", false}, {"", true}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mask);
        link.Log.clear();
        name->SetEditMask(QString::fromLatin1(c.Mask));
        EXPECT_EQ(name->GetEditMask(), QString::fromLatin1(c.Mask));
        EXPECT_EQ(link.Log, c.Heard ? QStringList({"LayoutChanged"}) : QStringList());
    }
    // A published property, as forms and streams set it.
    SetStrProp(name, "EditMask", QStringLiteral(">LL"));
    EXPECT_EQ(name->GetEditMask(), QStringLiteral(">LL"));
    EXPECT_EQ(GetStrProp(name, "EditMask"), QStringLiteral(">LL"));
}

TEST(DataLink, AClosedDatasetStaysClosedWhateverItsListenersOpenMeanwhile)
{
    struct Case {
        const char* Name;
        int LinkReopens;
        bool SourceReopens;
    };
    const Case cases[] = {
        {"a link opens it once", 1, false},
        {"a link opens it each time", -1, false},
        {"the data source's state handler opens it", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TComponent owner(nullptr);
        TReopeningLink link;
        link.Reopens = c.LinkReopens;
        TClientDataSet* table = HeardItemTable(owner, link, {{1, "a"}, {2, "b"}});
        TDataSource* source = link.GetDataSource();
        if (c.SourceReopens)
            source->OnStateChange = [table](TObject*) { table->Open(); };
        QStringList events;
        // Attached once the table is already open, so an AfterOpen entry could come only from a
        // listener's reopening.
        table->AfterOpen = [&events](TDataSet*) { events << QStringLiteral("AfterOpen"); };
        table->AfterClose = [&events](TDataSet*) { events << QStringLiteral("AfterClose"); };

        table->Close();
        ASSERT_EQ(table->GetState(), dsInactive);
        EXPECT_EQ(table->GetFieldCount(), 0) << "its default fields went with the close";
        EXPECT_TRUE(table->GetBOF() && table->GetEOF());
        EXPECT_EQ(source->GetState(), dsInactive);
        EXPECT_FALSE(link.GetActive());
        // A single entry even when the link reopens without limit: the attempt neither makes it
        // hear "Active=1" nor brings a second close.
        EXPECT_EQ(link.Log, QStringList({"Active=0"}));
        EXPECT_EQ(events, QStringList({"AfterClose"}));

        // Stops the link from reopening before the table is used again. CreateDataSet starts
        // without the old rows, so the ID column holds just 7, not 1, 2 and 7.
        link.Reopens = 0;
        table->CreateDataSet();
        table->Append();
        table->FieldByName("ID")->SetAsInteger(7);
        table->Post();
        EXPECT_EQ(ColumnValues(table, "ID"), QStringList({"7"}));
        EXPECT_TRUE(link.GetActive());
        // Removes the handler before owner destroys the table it captured.
        source->OnStateChange = nullptr;
    }
}

TEST(DataLink, AnAfterCloseHandlerMayOpenTheDatasetAgain)
{
    TComponent owner(nullptr);
    TRecordingLink link;
    TClientDataSet* table = HeardItemTable(owner, link, {{1, "a"}});
    // Unlike an open attempted from a link or a state handler, one made here lasts, because the
    // close has already been announced: the link logs "Active=0" and then "Active=1".
    table->AfterClose = [](TDataSet* closed) { static_cast<TClientDataSet*>(closed)->CreateDataSet(); };

    table->Close();
    // Cleared so that a later close does not create the dataset once more.
    table->AfterClose = nullptr;
    ASSERT_EQ(table->GetState(), dsBrowse);
    EXPECT_EQ(table->GetFieldCount(), 3);
    EXPECT_EQ(link.Log, QStringList({"Active=0", "Active=1"}));
    table->Append();
    table->FieldByName("ID")->SetAsInteger(2);
    table->Post();
    EXPECT_EQ(ColumnValues(table, "ID"), QStringList({"2"}));
}
