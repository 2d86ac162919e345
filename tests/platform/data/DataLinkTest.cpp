#include "DataTestTables.h"

#include "platform/core/TypInfo.h"

#include <gtest/gtest.h>

namespace {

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
        Log << QStringLiteral("RecordChanged %1").arg(field ? field->GetFieldName() : QStringLiteral("-"));
    }
    void UpdateData() override { Log << QStringLiteral("UpdateData"); }
    void CheckBrowseMode() override { Log << QStringLiteral("CheckBrowseMode"); }
};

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

    table->First();
    link.Log.clear();
    sourceLog.clear();
    table->MoveBy(2);
    table->Edit();
    table->FieldByName("NAME")->SetAsString("C");
    table->Post();
    EXPECT_EQ(link.Log, QStringList({"CheckBrowseMode", "Scrolled 2", "CheckBrowseMode", "Editing=1", "RecordChanged -",
                                     "RecordChanged NAME", "UpdateData", "CheckBrowseMode", "Editing=0",
                                     "DataSetChanged"}));
    EXPECT_EQ(sourceLog,
              QStringList({"data -", "state 2", "data -", "data NAME", "state 1", "data -"}));

    link.Log.clear();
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
    link.OnUpdateData = [&](TObject*) { link.GetField()->SetAsString(controlText); };
    link.SetDataSource(source);
    link.SetFieldName("name");
    EXPECT_EQ(link.GetField(), table->FieldByName("NAME"));
    EXPECT_TRUE(link.CanModify());

    table->First();
    log.clear();
    table->FieldByName("ID")->FocusControl();  // no control: nothing happens
    EXPECT_TRUE(link.Edit()) << "the data source's AutoEdit puts the dataset into edit mode";
    EXPECT_EQ(table->GetState(), dsEdit);
    controlText = "typed";
    link.Modified();
    table->Post();
    EXPECT_EQ(table->FieldByName("NAME")->GetAsString(), QStringLiteral("typed"));
    table->Next();
    EXPECT_EQ(log, QStringList({"editing 1", "data a", "editing 0", "data typed", "data b"}));

    source->SetAutoEdit(false);
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(table->GetState(), dsBrowse);
    link.SetReadOnly(true);
    EXPECT_FALSE(link.CanModify());

    EXPECT_THROW(link.SetFieldName("MISSING"), EDatabaseError);
    EXPECT_EQ(link.GetField(), nullptr);

    bool focused = false;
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
