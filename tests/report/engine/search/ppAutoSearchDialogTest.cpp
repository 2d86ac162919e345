// The search dialog on the offscreen screen: its panels per operator family,
// the checks OK makes (messages 56 to 61), what OK writes and Cancel leaves,
// and the report asking through it before printing.

#include "report/engine/ppAutoSearchDialog.h"

#include "report/engine/ppParameter.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Each test makes criteria with Criterion, opens a dialog over them with Dialog, works the panels
// through the UI harness and reads back what OK wrote into the criteria. A panel is reached from
// its criterion through PanelOf, so that works only while a dialog is open over it. The dialog is
// shown without a modal loop, which lets a test press OK several times on the same one.
class ppAutoSearchDialogTest : public ::testing::Test {
protected:
    // Call this for every criterion before Dialog, which passes on Fields as it stands at that
    // moment. The field is created with Owner as its owner, and no test deletes it by hand.
    TppAutoSearchField* Criterion(const char* aAlias, TppDataType aDataType, TppSearchOperatorType aOperator,
                                  bool aMandatory, const QString& aExpression = QString())
    {
        auto* field = new TppAutoSearchField(&Owner);
        field->SetFieldName(QString::fromUtf8(aAlias).toUpper());
        field->SetFieldAlias(QString::fromUtf8(aAlias));
        field->SetDataType(aDataType);
        field->SetSearchOperator(aOperator);
        field->SetSearchExpression(aExpression);
        field->SetMandatory(aMandatory);
        Fields.push_back(field);
        return field;
    }

    // The dialog over the criteria made so far, built and shown.
    TppAutoSearchDialog* Dialog()
    {
        auto* dialog = new TppAutoSearchDialog(&App.App());
        // The criteria go in before Init, which needs them to build the panels, and the form is
        // shown last so that clicks and positions work on finished controls.
        dialog->AssignAutoSearchFields(Fields);
        dialog->Init();
        UiTest::ShowForm(dialog);
        return dialog;
    }

    // Gives null when the criterion has no panel, since a dynamic_cast of null stays null. That is
    // the state of a criterion once its dialog has been deleted.
    static TppAutoSearchPanel* PanelOf(TppAutoSearchField* aField)
    {
        return dynamic_cast<TppAutoSearchPanel*>(aField->GetAutoSearchPanel());
    }

    static TModalResult PressOK(TppAutoSearchDialog* aDialog)
    {
        // Without this reset, a result left by an earlier press could be taken for the answer to
        // this one. With it, mrNone after the click means OK refused to close.
        aDialog->SetModalResult(mrNone);
        UiTest::Click(aDialog->GetOKButton());
        return aDialog->GetModalResult();
    }

    // Declared first so that it is constructed before Owner and destroyed after it: the components
    // live entirely within the life of the application.
    UiTest::TUiApp App;
    TComponent Owner{nullptr};
    // Plain pointers in the order of the Criterion calls, which is also the order of the panels
    // from top to bottom.
    std::vector<TppRelative*> Fields;
};

TEST_F(ppAutoSearchDialogTest, OneGroupStacksItsPanelsAndOKChecksThemAll)
{
    TppAutoSearchField* city = Criterion("Cidade", dtString, soEqual, false, QStringLiteral("Recife"));
    TppAutoSearchField* amount = Criterion("Quantidade", dtInteger, soGreaterThan, true);
    TppAutoSearchField* active = Criterion("Ativo", dtBoolean, soEqual, false);
    TppAutoSearchDialog* dialog = Dialog();
    TppAutoSearchNotebook* notebook = dialog->GetNotebook();
    // Criteria that all fall in one group need no tabs, so the notebook stacks the panels in a
    // scroll box and makes no page control.
    ASSERT_TRUE(notebook->GetScrollBox());
    EXPECT_EQ(notebook->GetPageControl(), nullptr);
    EXPECT_EQ(dialog->GetCaption(), QStringLiteral("Procurar"));
    EXPECT_TRUE(dialog->GetMandatoryLabel()->GetVisible());
    EXPECT_GE(dialog->GetClientWidth(), 438);
    EXPECT_LE(dialog->GetClientWidth(), 1000);
    EXPECT_LT(dialog->GetClientHeight(), ppScaleToScreenDPI(500)) << "shrunk to its content";

    auto* cityPanel = dynamic_cast<TppSimpleSearchPanel*>(PanelOf(city));
    auto* amountPanel = dynamic_cast<TppSimpleSearchPanel*>(PanelOf(amount));
    auto* activePanel = dynamic_cast<TppSimpleSearchPanel*>(PanelOf(active));
    ASSERT_TRUE(cityPanel && amountPanel && activePanel);
    // The first panel opens the sentence and the next one joins it with "e", so the caption
    // depends on a panel's position and not on its criterion.
    EXPECT_EQ(cityPanel->GetLogicalLabel()->GetCaption(), QStringLiteral("Mostrar todos os dados onde"));
    EXPECT_EQ(amountPanel->GetLogicalLabel()->GetCaption(), QStringLiteral("e"));
    EXPECT_EQ(cityPanel->GetEditControl()->GetText(), QStringLiteral("Recife"));
    EXPECT_FALSE(amountPanel->GetShowAllValues()->GetVisible()) << "a mandatory value cannot be left out";
    EXPECT_LT(cityPanel->GetTop(), amountPanel->GetTop());
    EXPECT_EQ(cityPanel->GetShowAllValues()->GetCaption(), QStringLiteral("Mostrar todos os valores do campo Cidade."));

    // One valid and two invalid answers at once: an empty text is fine for an optional criterion,
    // "12a" is not an integer, and "sim" is not among the accepted words for a boolean. Checking
    // must go on after the first error for both messages to appear.
    cityPanel->GetEditControl()->SetText(QString());
    amountPanel->GetEditControl()->SetText(QStringLiteral("12a"));
    activePanel->GetEditControl()->SetText(QStringLiteral("sim"));
    UiTest::SaveScreenshot(dialog, QStringLiteral("erros"));
    EXPECT_EQ(PressOK(dialog), mrNone);
    EXPECT_EQ(amountPanel->GetErrorLabel()->GetCaption(), QStringLiteral("12a não é um número válido."));
    EXPECT_TRUE(amountPanel->GetErrorLabel()->GetVisible());
    EXPECT_EQ(activePanel->GetErrorLabel()->GetCaption(), QStringLiteral("Valor deve ser Verdadeiro ou Falso."))
        << "every invalid panel shows its error";
    // The city edit is already empty and valid here, yet its criterion still holds Recife, because
    // writing starts only after every panel has passed.
    EXPECT_EQ(city->GetSearchExpression(), QStringLiteral("Recife")) << "nothing is written until all are valid";
    UiTest::SaveScreenshot(dialog, QStringLiteral("um-grupo-erros"));

    // The dot is read as a thousands separator, so "1.234" is valid and is stored as 1234 without
    // it. "n" is an accepted short form for false.
    amountPanel->GetEditControl()->SetText(QStringLiteral("1.234"));
    activePanel->GetEditControl()->SetText(QStringLiteral("n"));
    EXPECT_EQ(PressOK(dialog), mrOk);
    EXPECT_FALSE(amountPanel->GetErrorLabel()->GetVisible());
    EXPECT_EQ(amount->GetSearchExpression(), QStringLiteral("1234"));
    EXPECT_TRUE(city->GetShowAllValues()) << "an empty optional answer means all values";
    EXPECT_TRUE(cityPanel->GetShowAllValues()->GetChecked());
    // The criteria outlive the dialog, so its destruction has to clear the panel pointers they
    // hold, or they would point at freed panels.
    delete dialog;
    EXPECT_EQ(city->GetAutoSearchPanel(), nullptr) << "the criteria are detached from the panels";
}

// ValidateValue is static and works on plain text, so this test needs neither the fixture nor a
// running application.
TEST(ppAutoSearchPanelTest, TextsAreCheckedByTheirDataType)
{
    // Rows come in pairs around a limit. 2024 is a leap year, so 29/02 passes and 31/02 fails.
    // 99999999999 is above 2147483647, the largest 32-bit integer, so it fails as dtInteger and
    // passes as dtLargeInt. 1e999999 is well formed but beyond the range of a double. An empty
    // text passes, since a missing mandatory answer is checked elsewhere.
    const struct {
        const char* Text;
        TppDataType DataType;
        // The exact text expected; an empty one marks the row as valid.
        const char* Message;
    } cases[] = {{"", dtInteger, ""},
                 {"31/02/2024", dtDate, "31/02/2024 não é uma data válida."},
                 {"29/02/2024", dtDate, ""},
                 {"25:99", dtTime, "25:99 não é uma hora válida."},
                 {"14:30:00", dtTime, ""},
                 {"32/13/2024 10:00", dtDateTime, "32/13/2024 10:00 não é uma data e/ou hora válida."},
                 {"1.234", dtInteger, ""},
                 {"99999999999", dtInteger, "99999999999 não é um número válido."},
                 {"99999999999", dtLargeInt, ""},
                 {"1e999999", dtDouble, "1e999999 não é um número válido."},
                 {"1.234,5", dtCurrency, ""},
                 {"1,2,3", dtDouble, "1,2,3 não é um número válido."},
                 {"yes", dtBoolean, ""},
                 {"0", dtBoolean, ""},
                 {"sim", dtBoolean, "Valor deve ser Verdadeiro ou Falso."},
                 {"'; DROP TABLE", dtString, ""}};
    for (const auto& c : cases) {
        // Made anew for each row, so a message from the row before cannot carry over into a valid
        // one.
        QString message;
        const bool valid = TppAutoSearchPanel::ValidateValue(QString::fromUtf8(c.Text), c.DataType, message);
        // The first character is the terminating zero just when the expected message is empty,
        // which makes the row a valid one.
        EXPECT_EQ(valid, *c.Message == 0) << c.Text;
        EXPECT_EQ(message, QString::fromUtf8(c.Message)) << c.Text;
    }
}

TEST_F(ppAutoSearchDialogTest, MandatoryAnswersAndTheirMessages)
{
    // Three different outcomes in one dialog: a mandatory date nobody has touched, a mandatory
    // test for blank that has nothing to type, and an optional number that is too large.
    TppAutoSearchField* date = Criterion("Data", dtDate, soEqual, true);
    TppAutoSearchField* blank = Criterion("Email", dtString, soBlank, true);
    TppAutoSearchField* huge = Criterion("Valor", dtDouble, soLessThan, false);
    TppAutoSearchDialog* dialog = Dialog();
    auto* hugeEdit = dynamic_cast<TppSimpleSearchPanel*>(PanelOf(huge))->GetEditControl();
    hugeEdit->SetText(QStringLiteral("1e999999"));
    EXPECT_EQ(PressOK(dialog), mrNone);
    EXPECT_EQ(PanelOf(date)->GetErrorLabel()->GetCaption(), QStringLiteral("O valor para pesquisa deve ser informado."))
        << "a blank picker gives no value";
    EXPECT_EQ(PanelOf(huge)->GetErrorLabel()->GetCaption(), QStringLiteral("1e999999 não é um número válido."));
    EXPECT_FALSE(dynamic_cast<TppSimpleSearchPanel*>(PanelOf(blank))->GetControl()->GetVisible())
        << "a blank test takes no value";
    UiTest::SaveScreenshot(dialog, QStringLiteral("mensagens"));

    // A click alone gives the blank picker a value, today's date, and that is enough to answer the
    // mandatory criterion.
    UiTest::Click(dynamic_cast<TppSimpleDateTimeSearchPanel*>(PanelOf(date))->GetDateTimeControl()->GetDatePicker());
    // Clearing the optional number removes its error, and the criterion then falls back to showing
    // all values.
    hugeEdit->SetText(QString());
    EXPECT_EQ(PressOK(dialog), mrOk) << "a mandatory blank test counts as answered";
    EXPECT_EQ(date->GetSearchExpression(), DateToStr(Date()));
    EXPECT_TRUE(huge->GetShowAllValues());
    delete dialog;
}

TEST_F(ppAutoSearchDialogTest, BetweenAndListPanels)
{
    TppAutoSearchField* range = Criterion("Valor", dtInteger, soBetween, false);
    // The stored expression is split at the comma, so "1,5" fills the first edit with 1 and the
    // second with 5.
    TppAutoSearchField* needed = Criterion("Quantidade", dtInteger, soNotBetween, true, QStringLiteral("1,5"));
    TppAutoSearchField* names = Criterion("Nome", dtString, soInList, true, QStringLiteral("Ana,Bruno"));
    TppAutoSearchDialog* dialog = Dialog();
    auto* rangePanel = dynamic_cast<TppBetweenSearchPanel*>(PanelOf(range));
    auto* neededPanel = dynamic_cast<TppBetweenSearchPanel*>(PanelOf(needed));
    auto* namesPanel = dynamic_cast<TppInListSearchPanel*>(PanelOf(names));
    ASSERT_TRUE(rangePanel && neededPanel && namesPanel);
    EXPECT_EQ(neededPanel->GetEditControl()->GetText(), QStringLiteral("1"));
    EXPECT_EQ(neededPanel->GetControl2Text(), QStringLiteral("5"));
    ASSERT_EQ(namesPanel->GetListBox()->GetItems()->GetCount(), 2);

    // Two half-filled ranges that end differently: the optional one with only 10 passes and stores
    // nothing, while the mandatory one without its second bound stops OK.
    rangePanel->GetEditControl()->SetText(QStringLiteral("10"));
    neededPanel->GetEditControl2()->SetText(QString());
    // Add appends the edit's text, giving Ana, Bruno, Carla. Remove then takes the selected item
    // 0, Ana, and leaves Bruno,Carla.
    namesPanel->GetEditControl()->SetText(QStringLiteral("Carla"));
    UiTest::Click(namesPanel->GetAddButton());
    namesPanel->GetListBox()->SetItemIndex(0);
    UiTest::Click(namesPanel->GetRemoveButton());
    EXPECT_EQ(namesPanel->GetListBox()->GetItems()->GetCommaText(), QStringLiteral("Bruno,Carla"));
    EXPECT_EQ(PressOK(dialog), mrNone);
    EXPECT_EQ(neededPanel->GetErrorLabel()->GetCaption(), QStringLiteral("O valor para pesquisa deve ser informado."));
    // The message stands by the second control because that is the bound that is missing, shifted
    // by a margin scaled to the screen.
    EXPECT_EQ(neededPanel->GetErrorLabel()->GetLeft(), neededPanel->GetControl2()->GetLeft() + ppScaleToScreenDPI(4));
    UiTest::SaveScreenshot(dialog, QStringLiteral("entre-e-lista"));

    // Only the second bound is typed again; the first still holds 1, so the stored text becomes
    // "1,7".
    neededPanel->GetEditControl2()->SetText(QStringLiteral("7"));
    EXPECT_EQ(PressOK(dialog), mrOk);
    EXPECT_EQ(range->GetSearchExpression(), QString()) << "one bound only stores nothing";
    EXPECT_EQ(needed->GetSearchExpression(), QStringLiteral("1,7"));
    EXPECT_EQ(names->GetSearchExpression(), QStringLiteral("Bruno,Carla"));
    delete dialog;
}

TEST_F(ppAutoSearchDialogTest, LookupListsShowNamesAndStoreValues)
{
    // The expression holds values, here PB, while the panels show the names in front of the equals
    // sign, here Paraíba.
    TppAutoSearchField* state = Criterion("Estado", dtString, soInList, false, QStringLiteral("PB"));
    // The lookup list must be filled before the dialog is built, because it decides the kind of
    // panel: the same soInList operator without entries gets a TppInListSearchPanel.
    for (const char* entry : {"Bahia=BA", "Paraíba=PB", "Pernambuco=PE", "Sergipe=SE"})
        state->GetLookupList().Add(QString::fromUtf8(entry));
    TppAutoSearchField* city = Criterion("Cidade", dtString, soEqual, false, QStringLiteral("REC"));
    for (const char* entry : {"Olinda=OLI", "Recife=REC"})
        city->GetLookupList().Add(QString::fromUtf8(entry));
    TppAutoSearchDialog* dialog = Dialog();
    auto* statePanel = dynamic_cast<TppInListLookupListSearchPanel*>(PanelOf(state));
    auto* cityPanel = dynamic_cast<TppSimpleLookupListSearchPanel*>(PanelOf(city));
    ASSERT_TRUE(statePanel && cityPanel);
    EXPECT_EQ(cityPanel->GetComboBox()->GetText(), QStringLiteral("Recife"));
    EXPECT_EQ(statePanel->GetListBox()->GetItems()->GetCommaText(), QStringLiteral("Paraíba"));
    // Names already chosen are taken out of the combo box, so none can be added twice.
    EXPECT_EQ(statePanel->GetComboBox()->GetItems()->GetCommaText(), QStringLiteral("Bahia,Pernambuco,Sergipe"));

    // Item 1 of Bahia, Pernambuco, Sergipe is Pernambuco, so the list becomes Paraíba, Pernambuco.
    // Removing item 0 sends Paraíba back between Bahia and Sergipe and leaves PE as the single
    // stored value.
    statePanel->GetComboBox()->SetItemIndex(1);
    UiTest::Click(statePanel->GetAddButton());
    statePanel->GetListBox()->SetItemIndex(0);
    UiTest::Click(statePanel->GetRemoveButton());
    EXPECT_EQ(statePanel->GetComboBox()->GetItems()->GetCommaText(), QStringLiteral("Bahia,Paraíba,Sergipe"))
        << "a removed name goes back to its place";
    UiTest::SaveScreenshot(dialog, QStringLiteral("consulta"));
    cityPanel->GetComboBox()->SetItemIndex(0);
    EXPECT_EQ(PressOK(dialog), mrOk);
    EXPECT_EQ(state->GetSearchExpression(), QStringLiteral("PE")) << "values, not names";
    EXPECT_EQ(city->GetSearchExpression(), QStringLiteral("OLI"));
    delete dialog;
}

// A list lookup criterion whose values are also display names, and values
// holding the comma that separates them: what the dialog shows and the
// values OK stores, shown again by a second dialog.
TEST_F(ppAutoSearchDialogTest, ListLookupValuesComeBackAsTheyWereChosen)
{
    struct TCase {
        const char* Name;
        // Lookup entries written as name=value.
        std::vector<const char*> Entries;
        // The values chosen at the start as comma text, where a value that itself holds a comma
        // stands in quotes.
        const char* Expression;
        // Names expected in the list of chosen items; Available holds those left in the combo box.
        const char* Listed;
        const char* Available;
        const char* Stored;
    };
    // In the first case a name and its value are the same text, so confusing the two must not lose
    // PB. In the others the quotes keep "Recife, PE" as one value; split at its comma it would
    // match no entry.
    const TCase cases[] = {
        {"values that are names", {"BA=BA", "PB=PB", "PE=PE"}, "PB", "PB", "BA,PE", "PB"},
        {"one value with a comma", {"Olinda=Olinda, PE", "Recife=Recife, PE"}, "\"Recife, PE\"", "Recife",
         "Olinda", "\"Recife, PE\""},
        {"two values with commas", {"Olinda=Olinda, PE", "Recife=Recife, PE", "Natal=Natal, RN"},
         "\"Olinda, PE\",\"Natal, RN\"", "Olinda,Natal", "Recife", "\"Olinda, PE\",\"Natal, RN\""},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        // Leaves the criterion of the case before out of the next dialog; that field still belongs
        // to Owner.
        Fields.clear();
        TppAutoSearchField* field =
            Criterion("Local", dtString, soInList, false, QString::fromUtf8(item.Expression));
        for (const char* entry : item.Entries)
            field->GetLookupList().Add(QString::fromUtf8(entry));
        // Round 0 shows the expression given by the case, and round 1 shows what OK stored in
        // round 0. Equal results in both prove that a value survives being written and read again.
        for (int round = 0; round < 2; ++round) {
            TppAutoSearchDialog* dialog = Dialog();
            auto* panel = dynamic_cast<TppInListLookupListSearchPanel*>(PanelOf(field));
            ASSERT_TRUE(panel);
            EXPECT_EQ(panel->GetListBox()->GetItems()->GetCommaText(), QString::fromUtf8(item.Listed));
            EXPECT_EQ(panel->GetComboBox()->GetItems()->GetCommaText(), QString::fromUtf8(item.Available));
            EXPECT_EQ(PressOK(dialog), mrOk);
            EXPECT_EQ(field->GetValueList().GetCommaText(), QString::fromUtf8(item.Stored)) << "round " << round;
            EXPECT_FALSE(field->GetShowAllValues());
            delete dialog;
        }
    }
}

TEST_F(ppAutoSearchDialogTest, TwoGroupsGoOnPagesByTheirTabOrder)
{
    TppAutoSearchGroups groups;
    groups.AddAutoSearchField(QStringLiteral("Clientes"), QStringLiteral("NOME"), QStringLiteral("Ana"), false);
    groups.AddAutoSearchField(QStringLiteral("Pedidos"), QStringLiteral("NUMERO"), QStringLiteral("7"), false);
    // The numbers have a gap and run against the order of creation. Only their relation counts:
    // Pedidos with 2 comes before Clientes with 5, and the dialog renumbers them to 0 and 1.
    groups.GetGroupForIndex(0)->SetTabOrder(5);
    groups.GetGroupForIndex(1)->SetTabOrder(2);
    auto* dialog = new TppAutoSearchDialog(&App.App());
    // As the report sees it: through the abstract dialog's operations.
    TppCustomAutoSearchDialog* asked = dialog;
    asked->SetAutoSearchGroups(&groups);
    asked->Init();
    EXPECT_EQ(asked->GetAutoSearchGroups()->GetCount(), 2);
    UiTest::ShowForm(dialog);
    TPageControl* pages = dialog->GetNotebook()->GetPageControl();
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->GetPageCount(), 2);
    EXPECT_EQ(pages->GetPage(0)->GetCaption(), QStringLiteral("Pedidos"));
    EXPECT_EQ(dialog->GetAutoSearchGroups()->GetGroupForDescription(QStringLiteral("Pedidos"))->GetTabOrder(), 0);
    EXPECT_EQ(dialog->GetAutoSearchGroups()->GetGroupForDescription(QStringLiteral("Clientes"))->GetTabOrder(), 1);
    EXPECT_FALSE(dialog->GetMandatoryLabel()->GetVisible());
    EXPECT_EQ(dialog->GetNotebook()->Panels().size(), 2u);
    UiTest::SaveScreenshot(dialog, QStringLiteral("dois-grupos"));
    UiTest::Click(dialog->GetCancelButton());
    EXPECT_EQ(dialog->GetModalResult(), mrCancel);
    delete dialog;
    std::vector<TppAutoSearchField*> copies;
    // The groups do not free the fields they hand out, so they are collected and deleted here,
    // after the dialog whose panels used them.
    groups.GetAllFields(copies);
    for (TppAutoSearchField* copy : copies)
        delete copy;
}

TEST_F(ppAutoSearchDialogTest, TheReportAsksThroughTheDialogBeforePrinting)
{
    auto* report = new TppReport(&Owner);
    report->SetName(QStringLiteral("ppReport1"));
    TppParameter* parameter = report->GetParameters()->Add(QStringLiteral("Cidade"), dtString, QStringLiteral("Recife"));
    // Enabling this makes the report offer the parameter as a search criterion, reached below as
    // GetAutoSearchField(0).
    parameter->GetAutoSearchSettings()->SetEnabled(true);
    bool asked = false;
    // Runs once the dialog has been accepted. Throwing EAbort here ends Print before anything is
    // printed, and the exception reaches the EXPECT_THROW below.
    report->OnGetAutoSearchValues = [&asked](TObject*) {
        asked = true;
        throw EAbort(QString());
    };
    // The report creates the dialog itself inside Print, so this event is the test's chance to get
    // hold of it before it is shown.
    report->AfterAutoSearchDialogCreate = [&](TObject*) {
        auto* dialog = dynamic_cast<TppAutoSearchDialog*>(report->GetAutoSearchDialog());
        ASSERT_TRUE(dialog);
        // Print blocks while the dialog is modal, so the answers are queued to run inside that
        // loop. The dialog pointer is captured by value because it is local to the handler, which
        // has returned by then; the rest lives until the test ends.
        UiTest::RunWhenModal(dialog, [&, dialog] {
            auto* panel = dynamic_cast<TppSimpleSearchPanel*>(PanelOf(report->GetAutoSearchField(0)));
            ASSERT_TRUE(panel);
            panel->GetEditControl()->SetText(QStringLiteral("Caruaru"));
            UiTest::SaveScreenshot(dialog, QStringLiteral("relatorio"));
            UiTest::Click(dialog->GetOKButton());
        });
    };
    EXPECT_THROW(report->Print(), EAbort);
    EXPECT_TRUE(asked);
    // The answer has replaced Recife even though printing was aborted, so the parameter is written
    // before OnGetAutoSearchValues is called.
    EXPECT_EQ(parameter->GetValue().AsString(), QStringLiteral("Caruaru"));
}

} // namespace

namespace {

TEST_F(ppAutoSearchDialogTest, TheDateCalendarPicksADayAndShowsNoTodayMark)
{
    TppAutoSearchField* range = Criterion("Data", dtDate, soBetween, true, QStringLiteral("01/02/2024, 10/03/2024"));
    TppAutoSearchDialog* dialog = Dialog();
    auto* panel = dynamic_cast<TppBetweenDateTimeSearchPanel*>(PanelOf(range));
    ASSERT_TRUE(panel);
    TppAutoSearchDateTimePicker* picker = panel->GetDateTimeControl()->GetDatePicker();
    EXPECT_FALSE(picker->GetShowToday());
    EXPECT_FALSE(picker->GetShowTodayCircle());
    // The click gives the picker the focus, and F4 then drops its calendar down; GetCalendar is
    // read only after that.
    UiTest::Click(picker);
    UiTest::Key(Qt::Key_F4);
    TDateTimeCalendar* calendar = picker->GetCalendar();
    ASSERT_TRUE(calendar);
    EXPECT_TRUE(calendar->TodayRect().IsEmpty());
    // The calendar is placed in screen coordinates and may reach below the dialog, so the captured
    // area runs down to the lower of the two bottom edges.
    const TPoint origin = dialog->ClientToScreen(TPoint(0, 0));
    UiTest::SaveScreenArea(TRect(origin.X, origin.Y, origin.X + dialog->GetClientWidth(),
                                 std::max(origin.Y + dialog->GetClientHeight(), calendar->GetTop() + calendar->GetHeight())),
                           QStringLiteral("calendario"));
    // The first bound is 01/02/2024, so the calendar opens on February 2024 and the 14th has a
    // cell to click, here at its centre.
    const TRect day = calendar->DayRect(EncodeDate(2024, 2, 14));
    UiTest::Click(calendar, TPoint((day.Left + day.Right) / 2, (day.Top + day.Bottom) / 2));
    EXPECT_FALSE(picker->GetDroppedDown());
    EXPECT_EQ(PressOK(dialog), mrOk);
    // Picking a day changes the first bound and leaves the second as it was.
    EXPECT_EQ(range->GetSearchExpression(), QStringLiteral("14/02/2024, 10/03/2024"));
}

TEST(ppPickerFormatTest, LocaleFormatsBecomePickerFormats)
{
    // The format settings are global, so a copy is kept and put back at the end for the tests that
    // run later.
    const TFormatSettings saved = FormatSettings();
    // In the locale formats m is the month and n the minute; in the picker's, M is the month and m
    // the minute. The hour letter depends on the AM/PM mark: "h:nn ampm" becomes "h:mm tt", while
    // "hh:nn" without a mark becomes the 24-hour "HH:mm". The last row shows that the case of the
    // source letters does not matter.
    const struct {
        const char* Date;
        const char* Time;
        const char* DatePicker;
        const char* TimePicker;
    } cases[] = {{"m-d-yyyy", "h:nn:ss AMPM", "M-d-yyyy", "h:mm:ss tt"},
                 {"dd/mm/yyyy", "hh:nn:ss", "dd/MM/yyyy", "HH:mm:ss"},
                 {"yyyymmdd", "hh:nn", "yyyyMMdd", "HH:mm"},
                 {"YYYYMdd", "h:nn ampm", "yyyyMdd", "h:mm tt"}};
    for (const auto& c : cases) {
        // Each row starts from the same settings, so only the two formats under test differ.
        TFormatSettings settings = TFormatSettings::PtBR();
        settings.ShortDateFormat = QLatin1String(c.Date);
        settings.LongTimeFormat = QLatin1String(c.Time);
        SetFormatSettings(settings);
        EXPECT_EQ(ppPickerFormat(dtkDate), QLatin1String(c.DatePicker)) << c.Date;
        EXPECT_EQ(ppPickerFormat(dtkTime), QLatin1String(c.TimePicker)) << c.Time;
    }
    SetFormatSettings(saved);
}

TEST_F(ppAutoSearchDialogTest, DatesAndTimesArePickedAndShowNothingUntilTouched)
{
    TppAutoSearchField* when = Criterion("Momento", dtDateTime, soEqual, false);
    TppAutoSearchField* range = Criterion("Data", dtDate, soBetween, true, QStringLiteral("01/02/2024, 10/03/2024"));
    TppAutoSearchField* times = Criterion("Hora", dtTime, soInList, false, QStringLiteral("08:30:00"));
    TppAutoSearchDialog* dialog = Dialog();
    auto* whenPanel = dynamic_cast<TppSimpleDateTimeSearchPanel*>(PanelOf(when));
    auto* rangePanel = dynamic_cast<TppBetweenDateTimeSearchPanel*>(PanelOf(range));
    auto* timesPanel = dynamic_cast<TppInListDateTimeSearchPanel*>(PanelOf(times));
    ASSERT_TRUE(whenPanel && rangePanel && timesPanel);
    // A date and time criterion has two pickers, each with its own blank state, and the control's
    // text is made only from those that have been touched.
    TppDateTimeSearchControl* control = whenPanel->GetDateTimeControl();
    EXPECT_TRUE(control->GetDatePicker()->IsBlank());
    EXPECT_TRUE(control->GetTimePicker()->IsBlank());
    EXPECT_EQ(control->GetControlText(), QString());
    EXPECT_EQ(rangePanel->GetDateTimeControl()->GetControlText(), QStringLiteral("01/02/2024"));
    EXPECT_EQ(rangePanel->GetDateTimeControl2()->GetControlText(), QStringLiteral("10/03/2024"));
    // A criterion of dates alone still has the time picker, but hidden.
    EXPECT_FALSE(rangePanel->GetDateTimeControl()->GetTimePicker()->GetVisible());
    ASSERT_EQ(timesPanel->GetListBox()->GetItems()->GetCount(), 1);

    UiTest::Click(control->GetDatePicker());
    EXPECT_FALSE(control->GetDatePicker()->IsBlank());
    EXPECT_EQ(control->GetControlText(), DateToStr(Date())) << "the date alone once only it was touched";
    // Up moves the picked date on by one day, and that later date is what OK stores below.
    UiTest::Key(Qt::Key_Up);
    EXPECT_EQ(control->GetControlText(), DateToStr(Date() + 1));

    UiTest::Click(rangePanel->GetDateTimeControl2()->GetDatePicker());
    // The two digits go in one at a time and replace the day of the second bound: 10/03/2024
    // becomes 05/03/2024.
    for (const QChar digit : QStringLiteral("05"))
        UiTest::TypeText(QString(digit));
    UiTest::SaveScreenshot(dialog, QStringLiteral("datas"));
    EXPECT_EQ(PressOK(dialog), mrOk);
    EXPECT_EQ(range->GetSearchExpression(), QStringLiteral("01/02/2024, 05/03/2024"));
    EXPECT_EQ(when->GetSearchExpression(), DateToStr(Date() + 1));
    // The list was not touched, so OK must keep its one time and not drop it.
    EXPECT_EQ(times->GetValueCount(), 1);
    delete dialog;
}

} // namespace

namespace {

TEST(ppAutoSearchNotebookTest, DesigningMovesPagesAndMarksTheirErrors)
{
    UiTest::TUiApp app;
    auto* form = app.App().CreateForm<TForm>();
    form->SetClientSize(600, 400);
    TppAutoSearchGroups groups;
    groups.AddAutoSearchField(QStringLiteral("Clientes"), QStringLiteral("NOME"), QStringLiteral("Ana"), false);
    // The only criterion that can fail: it is mandatory and starts with an empty expression.
    TppAutoSearchField* number =
        groups.AddAutoSearchField(QStringLiteral("Pedidos"), QStringLiteral("NUMERO"), QString(), false);
    groups.AddAutoSearchField(QStringLiteral("Itens"), QStringLiteral("ITEM"), QStringLiteral("3"), false);
    number->SetDataType(dtInteger);
    number->SetMandatory(true);
    for (int32_t i = 0; i < groups.GetCount(); ++i)
        groups.GetGroupForIndex(i)->SetTabOrder(i);
    {
        // The inner block destroys the notebook and its panels before the fields are deleted at
        // the end of the test.
        TppAutoSearchNotebook notebook(form);
        notebook.SetAutoSearchGroups(&groups);
        // Design mode is set before Init, so that the page control is built with its popup menu
        // and its images for marking errors.
        notebook.SetDesigning(true);
        notebook.Init();
        UiTest::ShowForm(form);
        TPageControl* pages = notebook.GetPageControl();
        ASSERT_TRUE(pages && pages->GetPopupMenu() && pages->GetImages());
        TPopupMenu* menu = pages->GetPopupMenu();
        ASSERT_EQ(menu->GetItems()->GetCount(), 2);
        EXPECT_EQ(menu->GetItems()->GetItem(0)->GetCaption(), QStringLiteral("Tabular à &Esquerda"));
        // The handler is called directly to set the items by the active page, without opening a
        // real menu.
        menu->OnPopup(menu);
        EXPECT_FALSE(menu->GetItems()->GetItem(0)->GetEnabled()) << "the first page cannot go left";
        EXPECT_TRUE(menu->GetItems()->GetItem(1)->GetEnabled());

        // Item 1 moves the active page to the right: Clientes goes from 0 to 1 and Pedidos takes
        // 0. The move has to reach the groups' tab orders as well as the tabs.
        menu->GetItems()->GetItem(1)->OnClick(nullptr);
        EXPECT_EQ(pages->GetPage(1)->GetCaption(), QStringLiteral("Clientes"));
        EXPECT_EQ(groups.GetGroupForDescription(QStringLiteral("Clientes"))->GetTabOrder(), 1);
        EXPECT_EQ(groups.GetGroupForDescription(QStringLiteral("Pedidos"))->GetTabOrder(), 0);

        // The last page is made active first, so Valid has to switch by itself to page 0, where
        // Pedidos and its missing mandatory value now are.
        pages->SetActivePageIndex(2);
        EXPECT_FALSE(notebook.Valid());
        EXPECT_EQ(pages->GetPage(0)->GetImageIndex(), 0) << "the page with the error is marked";
        // An index of -1 means no image, so a valid page carries no mark.
        EXPECT_EQ(pages->GetPage(1)->GetImageIndex(), -1);
        EXPECT_EQ(pages->GetActivePageIndex(), 0) << "and shown";
        UiTest::SaveScreenshot(form, QStringLiteral("marcas"));
    }
    std::vector<TppAutoSearchField*> fields;
    groups.GetAllFields(fields);
    for (TppAutoSearchField* field : fields)
        delete field;
}

} // namespace
