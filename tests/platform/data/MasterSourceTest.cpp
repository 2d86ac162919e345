// A client dataset as the detail of another through MasterSource and
// MasterFields, and the GUID field.

#include "DataTestTables.h"

#include <gtest/gtest.h>

namespace {

// Sets up two in-memory tables in which the detail's MASTER column is tied to the master's ID
// through a data source. Form is declared first because the initialisers of Master and Source
// already pass its address as owner, and it is destroyed after the pointers that rely on it. The
// constructor fills the detail while it is still unlinked, so its rows can name any master, and
// links it last.
struct TMasterDetail {
    TComponent Form{nullptr};
    TClientDataSet* Master = MakeItemTable(&Form, {{1, "one"}, {2, "two"}, {3, "three"}});
    TClientDataSet* Detail;
    TDataSource* Source = new TDataSource(&Form);

    TMasterDetail()
    {
        Detail = new TClientDataSet(&Form);
        Detail->GetFieldDefs()->Add(QStringLiteral("MASTER"), ftInteger);
        Detail->GetFieldDefs()->Add(QStringLiteral("TEXT"), ftString, 10);
        Detail->CreateDataSet();
        // The first element fixes the pair type for the braced ones after it. The rows are out of
        // order on purpose of coverage: 2 occurs twice, and 9 matches no master.
        for (const auto& [master, text] : {std::pair{2, "b1"}, {1, "a1"}, {2, "b2"}, {9, "orphan"}}) {
            Detail->Append();
            Detail->FieldByName("MASTER")->SetAsInteger(master);
            Detail->FieldByName("TEXT")->SetAsString(QLatin1String(text));
            Detail->Post();
        }
        Detail->SetIndexFieldNames(QStringLiteral("MASTER"));
        Source->SetDataSet(Master);
        Detail->SetMasterFields(QStringLiteral("ID"));
        Detail->SetMasterSource(Source);
    }
};

} // namespace

TEST(ClientDataSetMasterSource, DetailFollowsTheMastersRecord)
{
    TMasterDetail tables;
    tables.Master->First();
    EXPECT_EQ(ColumnValues(tables.Detail, "TEXT"), QStringList{"a1"});
    tables.Master->Next();
    EXPECT_EQ(ColumnValues(tables.Detail, "TEXT"), (QStringList{"b1", "b2"}));
    tables.Master->Next();
    EXPECT_TRUE(tables.Detail->IsEmpty());

    // MASTER is not assigned here; the new row has to take 3 from the master's current record.
    tables.Detail->Append();
    tables.Detail->FieldByName("TEXT")->SetAsString("c1");
    tables.Detail->Post();
    EXPECT_EQ(tables.Detail->FieldByName("MASTER")->GetAsInteger(), 3);
    EXPECT_EQ(ColumnValues(tables.Detail, "TEXT"), QStringList{"c1"});

    // Without the link the whole table shows again: the four rows of the setup, the orphan
    // included, and the one just added.
    tables.Detail->SetMasterSource(nullptr);
    EXPECT_EQ(tables.Detail->GetRecordCount(), 5);
    // This source points back at the detail itself, a circular link that has to be refused.
    auto* loop = new TDataSource(&tables.Form);
    loop->SetDataSet(tables.Detail);
    EXPECT_THROW(tables.Detail->SetMasterSource(loop), EDatabaseError);
}

TEST(GuidField, KeepsTheBracedTextAndRefusesOthers)
{
    TComponent form(nullptr);
    auto* table = new TClientDataSet(&form);
    table->GetFieldDefs()->Add(QStringLiteral("G"), ftGuid);
    table->CreateDataSet();
    auto* field = dynamic_cast<TGuidField*>(table->FieldByName("G"));
    ASSERT_NE(field, nullptr);
    // The size counts 32 hex digits, 4 hyphens and 2 braces.
    EXPECT_EQ(field->GetSize(), 38);
    table->Append();
    EXPECT_TRUE(field->GetAsGuid().isNull());
    const QUuid guid = QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    field->SetAsGuid(guid);
    EXPECT_EQ(field->GetAsString(), QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    EXPECT_EQ(field->GetAsGuid(), guid);
    // Storing the text raises nothing; the error comes only when it is read as a GUID.
    field->SetAsString(QStringLiteral("not a guid"));
    EXPECT_THROW(field->GetAsGuid(), EConvertError);
    // The last group has 11 digits instead of 12.
    EXPECT_THROW(StringToGUID(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964F}")), EConvertError);
    EXPECT_EQ(StringToGUID(QStringLiteral("{00000000-0000-0000-0000-000000000000}")), QUuid());
}
