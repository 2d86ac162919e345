// Data-aware controls over a client dataset.

#include "platform/data/DBClient.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/UiTestPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

struct DBCtrlsTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();
    TClientDataSet* Table = new TClientDataSet(Form);
    TDataSource* Source = new TDataSource(Form);

    DBCtrlsTest()
    {
        Table->GetFieldDefs()->Add(QStringLiteral("ID"), ftInteger);
        Table->GetFieldDefs()->Add(QStringLiteral("NAME"), ftString, 20);
        Table->GetFieldDefs()->Add(QStringLiteral("NOTE"), ftString, 200);
        Table->CreateDataSet();
        for (const auto& [id, name] : {std::pair{1, "Ana"}, std::pair{2, "Bruno"}}) {
            Table->Append();
            Table->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
            Table->FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromLatin1(name));
            Table->Post();
        }
        Table->First();
        Source->SetDataSet(Table);
    }

    template <class T> T* Add(int32_t left, int32_t top, const QString& field)
    {
        auto* control = new T(Form);
        control->SetLeft(left);
        control->SetTop(top);
        control->SetParent(Form);
        control->SetDataSource(Source);
        control->SetDataField(field);
        return control;
    }
};

} // namespace

TEST_F(DBCtrlsTest, EditShowsTheFieldAndWritesWhatIsTypedOnExit)
{
    auto* name = Add<TDBEdit>(10, 10, QStringLiteral("NAME"));
    auto* note = Add<TDBMemo>(10, 40, QStringLiteral("NOTE"));
    auto* id = Add<TDBText>(10, 140, QStringLiteral("ID"));
    UiTest::ShowForm(Form);
    ASSERT_EQ(Screen()->GetActiveControl(), name);
    EXPECT_EQ(name->GetText(), "Ana");
    EXPECT_EQ(id->GetCaption(), "1");
    // Typing puts the dataset into edit mode; leaving writes the field.
    UiTest::Key(Qt::Key_End);
    UiTest::TypeText(QStringLiteral(" Maria"));
    EXPECT_EQ(Table->GetState(), dsEdit);
    EXPECT_EQ(Table->FieldByName(QStringLiteral("NAME"))->GetAsString(), "Ana");
    UiTest::Key(Qt::Key_Tab);
    EXPECT_EQ(Table->FieldByName(QStringLiteral("NAME"))->GetAsString(), "Ana Maria");
    UiTest::TypeText(QStringLiteral("linha"));
    UiTest::Key(Qt::Key_Return);
    UiTest::TypeText(QStringLiteral("dois"));
    Table->Post();
    EXPECT_EQ(Table->FieldByName(QStringLiteral("NOTE"))->GetAsString(), "linha\ndois");
    // Moving to another record shows it.
    Table->Next();
    EXPECT_EQ(name->GetText(), "Bruno");
    EXPECT_EQ(note->GetText(), "");
    EXPECT_EQ(id->GetCaption(), "2");
    // Escape drops what was typed.
    name->SetFocus();
    UiTest::TypeText(QStringLiteral("xyz"));
    UiTest::Key(Qt::Key_Escape);
    EXPECT_EQ(name->GetText(), "Bruno");
    Table->Cancel();
    // A read-only field takes no typing.
    Table->FieldByName(QStringLiteral("NAME"))->SetReadOnly(true);
    UiTest::TypeText(QStringLiteral("q"));
    EXPECT_EQ(name->GetText(), "Bruno");
    EXPECT_EQ(Table->GetState(), dsBrowse);
}

TEST_F(DBCtrlsTest, FieldFocusControlFocusesItsEdit)
{
    auto* name = Add<TDBEdit>(10, 10, QStringLiteral("NAME"));
    auto* id = Add<TDBEdit>(10, 40, QStringLiteral("ID"));
    UiTest::ShowForm(Form);
    ASSERT_EQ(Screen()->GetActiveControl(), name);
    Table->FieldByName(QStringLiteral("ID"))->FocusControl();
    EXPECT_EQ(Screen()->GetActiveControl(), id);
}
