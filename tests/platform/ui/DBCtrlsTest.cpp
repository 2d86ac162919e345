// Data-aware controls over a client dataset.

#include "platform/data/DBClient.h"
#include "platform/data/Fields.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <functional>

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
        Table->GetFieldDefs()->Add(QStringLiteral("TEXT"), ftMemo);
        Table->CreateDataSet();
        for (const auto& [id, name] : {std::pair{1, "Ana"}, std::pair{2, "Bruno"}}) {
            Table->Append();
            Table->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
            Table->FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromLatin1(name));
            if (id == 1)
                Table->FieldByName(QStringLiteral("TEXT"))
                    ->SetAsString(QStringLiteral("primeira\r\nsegunda"));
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

// The control's state as the user meets it: its own ReadOnly, the one it
// edits by (TCustomEdit's), and whether typing reaches the field.
template <class T> void ExpectReadOnly(T* control, TDataSet* table, bool own, bool effective)
{
    EXPECT_EQ(control->GetReadOnly(), own);
    EXPECT_EQ(static_cast<TCustomEdit*>(control)->GetReadOnly(), effective);
    if (table->GetState() != dsBrowse)
        return;
    const QString before = control->GetText();
    control->SetFocus();
    UiTest::Key(Qt::Key_End, Qt::ControlModifier);
    UiTest::TypeText(QStringLiteral("x"));
    EXPECT_EQ(table->GetState(), effective ? dsBrowse : dsEdit);
    EXPECT_EQ(control->GetText(), effective ? before : before + u'x');
    table->Cancel();
}

// A form's ReadOnly on a data edit stays through every change of the
// dataset's state; the field's and the dataset's own read-only states only
// add to it.
template <class T> void CheckOwnReadOnly(DBCtrlsTest& test, T* control)
{
    TClientDataSet* table = test.Table;
    ExpectReadOnly(control, table, false, false);
    control->SetReadOnly(true);
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"edit", [&] { table->Edit(); }},
        {"cancel", [&] { table->Cancel(); }},
        {"edit and post", [&] { table->Edit(); table->Post(); }},
        {"next record", [&] { table->Next(); }},
        {"append and cancel", [&] { table->Append(); table->Cancel(); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        ExpectReadOnly(control, table, true, true);
    }
    control->SetReadOnly(false);
    ExpectReadOnly(control, table, false, false);
    // A read-only field makes the control read-only without touching its own flag.
    control->GetField()->SetReadOnly(true);
    table->Edit();
    table->Cancel();
    ExpectReadOnly(control, table, false, true);
    control->GetField()->SetReadOnly(false);
    table->Edit();
    table->Cancel();
    ExpectReadOnly(control, table, false, false);
}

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

TEST_F(DBCtrlsTest, MemoShowsItsFieldsTextWithoutTheFocus)
{
    auto* name = Add<TDBEdit>(10, 10, QStringLiteral("NAME"));
    auto* text = Add<TDBMemo>(10, 40, QStringLiteral("TEXT"));
    UiTest::ShowForm(Form);
    ASSERT_EQ(Screen()->GetActiveControl(), name);
    EXPECT_EQ(text->GetText(), "primeira\r\nsegunda");
    EXPECT_EQ(text->GetLines()->GetCount(), 2);
    Table->Next();
    EXPECT_EQ(text->GetText(), "");
    Table->First();
    text->SetFocus();
    EXPECT_EQ(text->GetText(), "primeira\r\nsegunda");
}

TEST_F(DBCtrlsTest, OwnReadOnlyStaysWhateverTheDatasetDoes)
{
    auto* name = Add<TDBEdit>(10, 10, QStringLiteral("NAME"));
    auto* note = Add<TDBMemo>(10, 40, QStringLiteral("NOTE"));
    UiTest::ShowForm(Form);
    {
        SCOPED_TRACE("TDBEdit");
        CheckOwnReadOnly(*this, name);
    }
    {
        SCOPED_TRACE("TDBMemo");
        CheckOwnReadOnly(*this, note);
    }
    // Unbound, a data edit is read-only whatever its own flag says.
    auto* unbound = Add<TDBEdit>(10, 140, QString());
    EXPECT_FALSE(unbound->GetReadOnly());
    EXPECT_TRUE(static_cast<TCustomEdit*>(unbound)->GetReadOnly());
}

TEST_F(DBCtrlsTest, EditTypesThroughItsFieldsEditMask)
{
    TField* field = Table->FieldByName(QStringLiteral("NOTE"));
    field->SetEditMask(QStringLiteral("99999;0;_"));
    auto* note = Add<TDBEdit>(10, 10, QStringLiteral("NOTE"));
    UiTest::ShowForm(Form);
    EXPECT_EQ(note->GetEditMask(), QStringLiteral("99999;0;_"));
    UiTest::Key(Qt::Key_Home);
    UiTest::TypeText(QStringLiteral("1a2"));
    EXPECT_EQ(note->GetEditText(), QStringLiteral("12___"));
    Table->Cancel();
    // Changes of the field's mask reach the edit at once, also the clearing.
    field->SetEditMask(QStringLiteral("99;0;_"));
    EXPECT_EQ(note->GetEditMask(), QStringLiteral("99;0;_"));
    field->SetEditMask(QString());
    EXPECT_TRUE(note->GetEditMask().isEmpty());
    note->SetFocus();
    UiTest::TypeText(QStringLiteral("abc"));
    EXPECT_EQ(note->GetText(), QStringLiteral("abc"));
    Table->Cancel();

    // Over a field without a mask the edit keeps its own, and has it back
    // when the field drops its mask.
    note->SetEditMask(QStringLiteral(">LLL;0;_"));
    Table->Next();
    EXPECT_EQ(note->GetEditMask(), QStringLiteral(">LLL;0;_"));
    field->SetEditMask(QStringLiteral("99;0;_"));
    EXPECT_EQ(note->GetEditMask(), QStringLiteral("99;0;_"));
    field->SetEditMask(QString());
    EXPECT_EQ(note->GetEditMask(), QStringLiteral(">LLL;0;_"));
}

// A number field takes what it shows: the currency sign, blanks and
// well-placed thousands separators are left out; anything else that is no
// number as the form shows numbers (an exponent, a separator out of place)
// is refused with a message that says how numbers are typed, never the
// conversion's technical one.
TEST(FieldInputTextTest, ANumberTakesWhatItsFieldShows)
{
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(TFormatSettings::PtBR());
    const auto restore = qScopeGuard([&] { SetFormatSettings(saved); });
    TFloatField number(nullptr);
    TIntegerField integer(nullptr);
    TStringField text(nullptr);
    const struct {
        const TField* Field;
        const char* Typed;
        const char* Read;
    } cases[] = {
        {&number, "1.500,75", "1500,75"},
        {&number, "R$ 1.500,75", "1500,75"},
        {&number, "R$\u00a01.500,75", "1500,75"},
        {&number, "-1.234.567,5", "-1234567,5"},
        {&number, "1500,75", "1500,75"},
        {&number, " 12 ", "12"},
        {&number, ",5", ",5"},
        {&number, "", ""},
        {&integer, "12.000", "12000"},
        {&text, "R$ 1.500,75", "R$ 1.500,75"},
        {&text, "1e1", "1e1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        EXPECT_EQ(FieldInputText(c.Field, QString::fromUtf8(c.Typed)), QString::fromUtf8(c.Read));
    }
    const struct {
        const TField* Field;
        const char* Typed;
    } refused[] = {
        {&number, "1.5"}, {&number, "12.34,5"}, {&number, "1.500.00"}, {&number, "1e1"},  {&number, "30eEe"},
        {&number, "+5"},  {&number, "5-"},      {&number, ","},        {&number, "1,2,3"}, {&integer, "1,5"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.Typed);
        try {
            FieldInputText(r.Field, QString::fromUtf8(r.Typed));
            ADD_FAILURE() << "taken";
        } catch (const EConvertError& error) {
            EXPECT_TRUE(error.Message().startsWith(u'"' + QString::fromUtf8(r.Typed) + u'"'))
                << error.Message().toStdString();
            EXPECT_TRUE(error.Message().contains(QStringLiteral("como o formulário mostra os números")))
                << error.Message().toStdString();
        }
    }
    // A float field takes what a double holds: fifteen significant digits,
    // however many zeros stand around them; more is refused, saying so.
    TCurrencyField money(nullptr);
    for (const char* held : {"999.999.999.999.999", "99.999.999.999,99", "0,000123456789012345",
                             "100.000.000.000.000.000.000", "123.456.789.012.345.000,00"})
        EXPECT_NO_THROW(FieldInputText(&number, QString::fromUtf8(held))) << held;
    const struct {
        const TField* Field;
        const char* Typed;
        int Count;
    } tooLong[] = {{&number, "123.456.789.012.345.678,12345", 23},
                   {&number, "1.000.000.000.000.001", 16},
                   {&number, "0,1234567890123456", 16},
                   {&money, "R$ 9.999.999.999.999,999", 16}};
    for (const auto& [field, typed, count] : tooLong) {
        SCOPED_TRACE(typed);
        try {
            FieldInputText(field, QString::fromUtf8(typed));
            ADD_FAILURE() << "taken";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("\"%1\" tem %2 algarismos significativos, e um número guarda "
                                                      "no máximo 15: digite-o com menos algarismos.")
                                           .arg(QString::fromUtf8(typed))
                                           .arg(count));
        }
    }
    EXPECT_EQ(FieldInputText(&integer, QStringLiteral("1.234.567.890")), QStringLiteral("1234567890"));

    for (const QChar key : {u'0', u'9', u'-', u',', u'.', u'R', u'$', u' '})
        EXPECT_TRUE(FieldAcceptsChar(&number, key)) << key.toLatin1();
    for (const QChar key : {u'a', u'x', u'Z', u'%', u';', u'e', u'E', u'+'})
        EXPECT_FALSE(FieldAcceptsChar(&number, key)) << key.toLatin1();
    for (const QChar key : {u',', u'e'})
        EXPECT_FALSE(FieldAcceptsChar(&integer, key)) << key.toLatin1();
    EXPECT_TRUE(FieldAcceptsChar(&text, u'x'));
    EXPECT_TRUE(FieldAcceptsChar(nullptr, u'x'));
}

// Letters typed into a number edit are refused where they are typed; the
// amount typed as the edit shows it away from the focus is taken.
TEST_F(DBCtrlsTest, ANumberEditRefusesLettersAndTakesItsShownForm)
{
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(TFormatSettings::PtBR());
    const auto restore = qScopeGuard([&] { SetFormatSettings(saved); });
    auto* id = Add<TDBEdit>(10, 10, QStringLiteral("ID"));
    auto* name = Add<TDBEdit>(10, 40, QStringLiteral("NAME"));
    UiTest::ShowForm(Form);
    id->SetFocus();
    UiTest::Key(Qt::Key_End);
    const int beeps = MessageBeepCount();
    UiTest::TypeText(QStringLiteral("a2b.000x"));
    EXPECT_EQ(id->GetText(), QStringLiteral("12.000"));
    EXPECT_EQ(MessageBeepCount(), beeps + 3);
    name->SetFocus();
    EXPECT_EQ(Table->FieldByName(QStringLiteral("ID"))->GetAsInteger(), 12000);

    // Left, the edit shows the number as the field displays it, however it
    // was typed.
    auto* field = static_cast<TNumericField*>(Table->FieldByName(QStringLiteral("ID")));
    field->SetDisplayFormat(QStringLiteral("#,##0 un"));
    for (const char* typed : {"2500", "2.500"}) {
        id->SetFocus();
        id->SelectAll();
        UiTest::TypeText(QString::fromLatin1(typed));
        name->SetFocus();
        EXPECT_EQ(id->GetText(), QStringLiteral("2.500 un")) << typed;
    }
}

// A key that would change a field the control cannot edit beeps once and
// changes nothing: the control's own ReadOnly, a read-only field, and a data
// source that does not put its dataset into edit mode, for the edit and the
// memo alike.
TEST_F(DBCtrlsTest, AKeyThatWouldChangeAFieldThatCannotBeEditedBeepsOnce)
{
    auto* name = Add<TDBEdit>(10, 10, QStringLiteral("NAME"));
    auto* note = Add<TDBMemo>(10, 40, QStringLiteral("NOTE"));
    UiTest::ShowForm(Form);
    const std::pair<const char*, std::function<void(bool)>> refusals[] = {
        {"own ReadOnly",
         [name, note](bool on) {
             name->SetReadOnly(on);
             note->SetReadOnly(on);
         }},
        {"read-only field",
         [this](bool on) {
             Table->FieldByName(QStringLiteral("NAME"))->SetReadOnly(on);
             Table->FieldByName(QStringLiteral("NOTE"))->SetReadOnly(on);
         }},
        {"no automatic edit", [this](bool on) { Source->SetAutoEdit(!on); }},
    };
    const std::function<void()> keys[] = {
        [] { UiTest::TypeText(QStringLiteral("q")); },
        [] { UiTest::Key(Qt::Key_Backspace); },
        [] { UiTest::Key(Qt::Key_Delete); },
        [] { UiTest::Key(Qt::Key_V, Qt::ControlModifier); },
    };
    const std::pair<const char*, TCustomEdit*> controls[] = {{"TDBEdit", name}, {"TDBMemo", note}};
    QGuiApplication::clipboard()->setText(QStringLiteral("colado"));
    for (const auto& [refusal, refuse] : refusals)
        for (const auto& [kind, control] : controls) {
            SCOPED_TRACE(std::string(refusal) + " " + kind);
            refuse(true);
            control->SetFocus();
            UiTest::Key(Qt::Key_End);
            const QString shown = control->GetText();
            for (size_t key = 0; key < std::size(keys); ++key) {
                SCOPED_TRACE(key);
                const int beeps = MessageBeepCount();
                keys[key]();
                EXPECT_EQ(MessageBeepCount(), beeps + 1);
                EXPECT_EQ(control->GetText(), shown);
                EXPECT_EQ(Table->GetState(), dsBrowse);
            }
            refuse(false);
        }
}

// A data edit or memo takes its text field's Size as its length, or its own
// when the form gave a tighter one, and follows the field it is bound to;
// over a number or memo field only its own length holds.
TEST_F(DBCtrlsTest, ATextControlTakesItsFieldsSizeAsItsLength)
{
    const struct {
        bool Memo;
        const char* Field;
        int32_t Own;
        int32_t Length;
    } cases[] = {
        {false, "NAME", 0, 20}, {false, "NAME", 5, 5}, {false, "NAME", 30, 20}, {false, "ID", 0, 0},
        {false, "ID", 7, 7},    {true, "NOTE", 0, 200}, {true, "NOTE", 250, 200}, {true, "TEXT", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.Memo ? "memo " : "edit ") << c.Field << " own " << c.Own);
        const QString field = QString::fromLatin1(c.Field);
        TCustomEdit* control = c.Memo ? static_cast<TCustomEdit*>(Add<TDBMemo>(10, 10, QString()))
                                      : Add<TDBEdit>(10, 10, QString());
        control->SetMaxLength(c.Own);
        if (auto* edit = dynamic_cast<TDBEdit*>(control))
            edit->SetDataField(field);
        else
            static_cast<TDBMemo*>(control)->SetDataField(field);
        EXPECT_EQ(control->GetMaxLength(), c.Length);
        Table->Next();
        EXPECT_EQ(control->GetMaxLength(), c.Length) << "another record";
        if (auto* edit = dynamic_cast<TDBEdit*>(control)) {
            edit->SetDataField(QStringLiteral("ID"));
            EXPECT_EQ(control->GetMaxLength(), c.Own) << "bound to a number";
        }
        Table->First();
        delete control;
    }
}

// Typed or pasted past its field's size, a data edit or memo keeps what
// the field holds, cut where a character ends (a letter with its accent
// stays whole), and the field takes the box's text as it shows.
TEST_F(DBCtrlsTest, NothingTypedIntoADataControlIsCutByItsField)
{
    auto* name = Add<TDBEdit>(10, 10, QStringLiteral("NAME"));
    auto* note = Add<TDBMemo>(10, 40, QStringLiteral("NOTE"));
    UiTest::ShowForm(Form);
    const std::pair<TCustomEdit*, TField*> controls[] = {{name, name->GetField()}, {note, note->GetField()}};
    for (const auto& [control, field] : controls)
        for (const bool pasted : {false, true}) {
            SCOPED_TRACE(testing::Message() << control->ClassName().toStdString() << (pasted ? " pasted" : " typed"));
            const QString fits = QString(field->GetSize() - 1, u'x') + u"e\u0301"_qs;
            control->SetFocus();
            control->SelectAll();
            if (pasted) {
                QGuiApplication::clipboard()->setText(fits + u"yz"_qs);
                UiTest::Key(Qt::Key_V, Qt::ControlModifier);
            } else {
                UiTest::TypeText(fits + u"yz"_qs);
            }
            EXPECT_EQ(control->GetText(), fits);
            Table->Post();
            EXPECT_EQ(field->GetAsString(), fits);
        }
}
