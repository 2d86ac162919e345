/*
 * Drives a date edit bound to a table field, and the pop-up calendar that serves it, with
 * simulated focus changes, keys, clicks and pastes. The fixture builds a shown form over an
 * in-memory table with one empty record and replaces the function that supplies today's date. Most
 * checks follow the same path: text goes into the edit, focus moves to a second edit, and then the
 * text shown, the field and the edit's own date value are compared. The calendar is reached
 * through a shared instance, so its position and visibility can carry over from one step to the
 * next. It hands the chosen date back to the edit it was opened for.
 */
#include "app/YDBDate.h"
#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/data/DBClient.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Grids.h"
#include "tests/support/ui/UiHarness.h"

#include <QScopeGuard>
#include <gtest/gtest.h>
#include "tests/support/QStringPrint.h"

namespace {

// The result is in the same coordinates as the rectangle, so the centre of a grid's CellRect can
// be passed straight to a click on that grid.
TPoint Centre(const TRect& rect)
{
    return TPoint(rect.Left + rect.Width() / 2, rect.Top + rect.Height() / 2);
}

// A date edit on DTPREENCHE, and a plain edit to leave it for; today is
// fixed (31 January 2026 unless a test says otherwise).
struct DateEditTest : ::testing::Test {
    // Members are initialised in order of declaration, so the application must stay first: the
    // form is created through it, and the components after that take the form as owner.
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();
    TClientDataSet* Table = new TClientDataSet(Form);
    TDataSource* Source = new TDataSource(Form);
    TYdDBDateEdit* Edit = new TYdDBDateEdit(Form);
    TEdit* Other = new TEdit(Form);
    TDateTime Today = EncodeDate(2026, 1, 31);
    // Copied before the constructor body installs its own function, so the destructor has the
    // previous one to put back.
    std::function<TDateTime()> SavedToday = DataDeHoje();

    DateEditTest()
    {
        // Reads the member at each call rather than a copied date, so a test can change Today
        // halfway through and the edit sees it. The captured pointer is valid only while the
        // fixture lives, hence the restore in the destructor.
        DataDeHoje() = [this] { return Today; };
        Table->GetFieldDefs()->Add(QStringLiteral("DTPREENCHE"), ftDate);
        Table->CreateDataSet();
        // Posting the blank row leaves the table browsing on a record whose date is null. Tests
        // that expect dsEdit later rely on the edit itself having started the change.
        Table->Append();
        Table->Post();
        Source->SetDataSet(Table);
        Form->SetClientSize(400, 200);
        Edit->SetParent(Form);
        Edit->SetBounds(10, 10, 100, 21);
        Edit->SetShowButton(true);
        Edit->SetDataSource(Source);
        Edit->SetDataField(QStringLiteral("DTPREENCHE"));
        Other->SetParent(Form);
        Other->SetBounds(10, 60, 100, 21);
        // Comes after parents, bounds and data binding are set, and before any test moves the
        // focus or clicks.
        UiTest::ShowForm(Form);
    }
    ~DateEditTest() override { DataDeHoje() = SavedToday; }

    TField* Field() const { return Table->FieldByName(QStringLiteral("DTPREENCHE")); }
    // A null field gives an empty string, so it cannot be mistaken for a formatted date.
    QString Stored() const { return Field()->IsNull() ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy"), Field()->GetAsDateTime()); }

    // Types into the emptied edit and leaves it.
    void TypeAndLeave(const QString& typed)
    {
        Edit->SetFocus();
        UiTest::ProcessEvents();
        UiTest::Key(Qt::Key_Delete);
        UiTest::TypeText(typed);
        // Leaving is what makes the edit complete or refuse the text and write the field. The
        // events are then processed so that a focus the edit takes back has settled before the
        // caller checks.
        Other->SetFocus();
        UiTest::ProcessEvents();
    }
};

} // namespace

// The mask's blank and the button's glyph are published: written when they
// differ from the edit's own and read back.
TEST_F(DateEditTest, BaseCharAndGlyphAreStreamed)
{
    Edit->SetName(QStringLiteral("Data"));
    // Streams the edit afresh at each call and turns the binary form into text, so the same lambda
    // serves before and after the properties change.
    const auto written = [this] {
        TBytesStream stream;
        WriteComponentToStream(stream, Edit);
        return QString::fromUtf8(ObjectBinaryToText(stream.GetBytes()));
    };
    EXPECT_FALSE(written().contains(QStringLiteral("BaseChar"))) << written().toStdString();
    EXPECT_FALSE(written().contains(QStringLiteral("Glyph")));

    TBitmap glyph;
    glyph.SetSize(32, 16);
    glyph.GetCanvas()->GetBrush()->SetColor(clRed);
    glyph.GetCanvas()->FillRect(TRect(0, 0, 32, 16));
    Edit->SetGlyph(&glyph);
    Edit->SetBaseChar(u'*');
    // The third part of the mask is the blank character, so changing BaseChar has to rebuild the
    // mask.
    EXPECT_EQ(Edit->GetEditMask(), QStringLiteral("!99/99/9999;1;*"));
    const QString text = written();
    EXPECT_TRUE(text.contains(QStringLiteral("BaseChar = '*'"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Glyph.Data")));

    // Read by an edit of another owner: the name stays unique.
    const auto copy = std::make_unique<TYdDBDateEdit>(nullptr);
    // Takes the text back to binary before reading, so the values pass through both conversions
    // and not just through the component stream.
    TBytesStream stream(ObjectTextToBinary(text.toUtf8()));
    ReadComponentFromStream(stream, copy.get());
    EXPECT_EQ(copy->GetBaseChar(), u'*');
    EXPECT_EQ(copy->GetGlyph()->GetWidth(), 32);
    EXPECT_EQ(copy->GetGlyph()->GetHeight(), 16);
}

// The calendar's month buttons lie side by side: left goes back a month,
// right forward.
TEST_F(DateEditTest, TheCalendarsMonthButtonsAreSideBySide)
{
    // The field is null here, so the page expected first is that of the fixed today, January 2026.
    Edit->ShowCalendar();
    TFrmDBDateEdCal* calendar = TFrmDBDateEdCal::Instancia();
    ASSERT_TRUE(calendar->GetVisible());
    TUpDown* buttons = calendar->UpDownMonth;
    EXPECT_EQ(buttons->GetOrientation(), udHorizontal);
    EXPECT_GT(buttons->GetWidth(), buttons->GetHeight());
    EXPECT_EQ(calendar->PanelMes->GetCaption(), QStringLiteral("Janeiro/2026"));
    // Four pixels in from the right edge hits the forward button, and four from the left the back
    // one. One step forward and two back cross the year's end: February 2026, January 2026,
    // December 2025.
    UiTest::Click(buttons, TPoint(buttons->GetWidth() - 4, buttons->GetHeight() / 2));
    EXPECT_EQ(calendar->PanelMes->GetCaption(), QStringLiteral("Fevereiro/2026"));
    UiTest::Click(buttons, TPoint(4, buttons->GetHeight() / 2));
    UiTest::Click(buttons, TPoint(4, buttons->GetHeight() / 2));
    EXPECT_EQ(calendar->PanelMes->GetCaption(), QStringLiteral("Dezembro/2025"));
    calendar->Close();
}

TEST_F(DateEditTest, MaskAndDisplayFormatFollowTheSeparatorAndCentury)
{
    EXPECT_EQ(Edit->GetEditMask(), QStringLiteral("!99/99/9999;1;_"));
    EXPECT_EQ(Edit->DisplayFormat(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(Edit->FormataData(DataVazia), QStringLiteral("00/00/0000"));
    // A null character is not accepted as the blank; the edit falls back to the underscore.
    Edit->SetBaseChar(QChar());
    EXPECT_EQ(Edit->GetBaseChar(), u'_');
    Edit->SetCentury(false);
    EXPECT_EQ(Edit->GetEditMask(), QStringLiteral("!99/99/99;1;_"));
    EXPECT_EQ(Edit->FormataData(DataVazia), QStringLiteral("00/00/00"));
    EXPECT_EQ(Edit->FormataData(EncodeDate(2017, 4, 4)), QStringLiteral("04/04/17"));

    TFormatSettings dotted = TFormatSettings::PtBR();
    dotted.DateSeparator = u'-';
    // The format settings are global, so they are saved before the change and restored by the
    // scope guard however the test ends. Without that, the dash would leak into later tests.
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(dotted);
    const auto restore = qScopeGuard([&] { SetFormatSettings(saved); });
    Edit->SetCentury(true);
    EXPECT_EQ(Edit->GetEditMask(), QStringLiteral("!99-99-9999;1;_"));
    EXPECT_EQ(Edit->FormataData(DataVazia), QStringLiteral("00-00-0000"));
    // The typed dots are not the configured separator, yet they still end the day and the month:
    // 4.4.17 is padded and completed to 04-04-2017.
    TypeAndLeave(QStringLiteral("4.4.17"));
    EXPECT_EQ(Edit->GetEditText(), QStringLiteral("04-04-2017"));
    EXPECT_DOUBLE_EQ(Field()->GetAsDateTime(), EncodeDate(2017, 4, 4));
}

TEST_F(DateEditTest, PartialEntriesAreCompleted)
{
    // Today belongs to the case because missing parts of a date are taken from it.
    struct TCase {
        const char* Typed;
        int32_t OverCentury;
        TDateTime Today;
        const char* Shown;
    };
    const TDateTime january31 = EncodeDate(2026, 1, 31);
    // The first four rows show the two-digit year: with OverCentury 0, 17 becomes 2017; with 10,
    // 17 becomes 1917 while 07 becomes 2007. A lone 15 takes month and year from today. A day past
    // the month's end is cut to it, so 29/02/2100 gives the 28th, 2100 being no leap year. Month
    // 13 becomes 12, and day 00 becomes today's 31.
    const TCase cases[] = {
        {"4/4/17", 0, january31, "04/04/2017"},
        {"4.4.17", 0, january31, "04/04/2017"},
        {"4/4/17", 10, january31, "04/04/1917"},
        {"4/4/07", 10, january31, "04/04/2007"},
        {"15", 0, january31, "15/01/2026"},
        // The month alone, on 31 January: the last day of February.
        {"/02", 0, january31, "28/02/2026"},
        {"/02", 0, EncodeDate(2028, 1, 31), "29/02/2028"},
        // 31 April is no date: the month's last day instead.
        {"31/04/2017", 0, january31, "30/04/2017"},
        {"29/02/2100", 0, january31, "28/02/2100"},
        {"01/13/2017", 0, january31, "01/12/2017"},
        {"01/00/2017", 0, january31, "01/01/2017"},
        {"00/00/2017", 0, january31, "31/01/2017"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        // Today and OverCentury must be set before the text is typed, since completion happens on
        // leaving. Both are set in each round so that a value from the row before does not linger.
        Today = c.Today;
        Edit->SetOverCentury(c.OverCentury);
        TypeAndLeave(QString::fromLatin1(c.Typed));
        EXPECT_EQ(Edit->GetEditText(), QString::fromLatin1(c.Shown));
        EXPECT_EQ(Stored(), QString::fromLatin1(c.Shown));
        EXPECT_FALSE(Edit->GetDateEmpty());
    }
}

TEST_F(DateEditTest, AnInvalidDateWithoutAssumeDefaultBeepsAndKeepsTheFocus)
{
    // Turns completion off: 31/04/2017, which elsewhere becomes the 30th, is now refused. A valid
    // date goes in first so that there is a stored value to survive the refusal.
    Edit->SetAssumeDefault(false);
    TypeAndLeave(QStringLiteral("01/05/2017"));
    EXPECT_EQ(Stored(), QStringLiteral("01/05/2017"));
    // The counter runs on across calls, so the test compares with a starting value instead of
    // expecting an absolute number.
    const int32_t beeps = MessageBeepCount();
    TypeAndLeave(QStringLiteral("31/04/2017"));
    EXPECT_EQ(MessageBeepCount(), beeps + 1);
    EXPECT_TRUE(Edit->Focused());
    // The refused text stays in the edit, fully selected, so the next key typed replaces it.
    EXPECT_EQ(Edit->GetSelLength(), Edit->GetEditText().size());
    EXPECT_EQ(Stored(), QStringLiteral("01/05/2017"));
    // The edit's own value is the empty date while its text is invalid, although the field still
    // holds the earlier date.
    EXPECT_EQ(Edit->GetDateValue(), DataVazia);

    // OnDateError takes the beep's place.
    int32_t errors = 0;
    Edit->OnDateError = [&](TObject*) { ++errors; };
    Other->SetFocus();
    UiTest::ProcessEvents();
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(MessageBeepCount(), beeps + 1);
    EXPECT_TRUE(Edit->Focused());
    // Posting the record does not write the invalid text either.
    EXPECT_THROW(Table->Post(), EAbort);
    // Post makes the edit check its text again, which calls the handler a second time, and EAbort
    // stops the record from being posted.
    EXPECT_EQ(errors, 2);
}

TEST_F(DateEditTest, AnEmptiedEditClearsTheField)
{
    TypeAndLeave(QStringLiteral("10/10/2020"));
    EXPECT_EQ(Stored(), QStringLiteral("10/10/2020"));
    EXPECT_DOUBLE_EQ(Edit->GetDateValue(), EncodeDate(2020, 10, 10));
    Edit->SetFocus();
    UiTest::ProcessEvents();
    Edit->SelectAll();
    UiTest::Key(Qt::Key_Delete);
    Other->SetFocus();
    UiTest::ProcessEvents();
    // Emptying must give null in the field, not a zero date, and the edit reports the same state
    // as DataVazia.
    EXPECT_TRUE(Field()->IsNull());
    EXPECT_EQ(Edit->GetDateValue(), DataVazia);
    EXPECT_TRUE(Edit->GetDateEmpty());
}

TEST_F(DateEditTest, AnyTextTypedOrPastedIsReadSafely)
{
    // The texts cover separators alone, more digits than the mask has places, parts out of range,
    // letters, nothing at all and incomplete dates. The rounds share one edit, so each paste lands
    // on what the round before left there.
    for (const char* text : {"////", "123456789012", "01/00/2017", "01/13/2017", "99/99/9999", "//2017",
                             "abc", "", "0", "31/02"}) {
        SCOPED_TRACE(text);
        Edit->SetFocus();
        UiTest::ProcessEvents();
        Edit->SelectAll();
        // Pasted: the whole text, as it is, over the selection.
        Other->SetText(QString::fromLatin1(text));
        Other->SelectAll();
        Other->CopyToClipboard();
        EXPECT_NO_THROW(Edit->PasteFromClipboard());
        // Read while the pasted text is still raw, before leaving the edit has had a chance to
        // complete it.
        EXPECT_NO_THROW(Edit->GetDateValue());
        EXPECT_NO_THROW(Other->SetFocus());
        UiTest::ProcessEvents();
        // Whatever was there, the edit shows a date or nothing.
        const TDateTime value = Edit->GetDateValue();
        // If the edit reports a date, formatting that date must give exactly the text shown, so a
        // half-filled mask cannot pass alongside a valid value.
        EXPECT_TRUE(value == DataVazia || Edit->GetEditText() == Edit->FormataData(value));
    }
}

TEST_F(DateEditTest, KeysOfTheEdit)
{
    TypeAndLeave(QStringLiteral("10/10/2020"));
    // Returns the table to browsing, so that dsEdit further down proves that typing started the
    // edit.
    Table->Post();
    std::vector<uint16_t> formKeys;
    Form->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { formKeys.push_back(key); };
    Edit->SetFocus();
    UiTest::ProcessEvents();
    // Escape gives the field's value back and reaches the form.
    UiTest::Key(Qt::Key_Delete);
    UiTest::TypeText(QStringLiteral("1"));
    EXPECT_EQ(Table->GetState(), dsEdit);
    UiTest::Key(Qt::Key_Escape);
    EXPECT_EQ(Edit->GetEditText(), QStringLiteral("10/10/2020"));
    UiTest::Key(Qt::Key_Return);
    // Delete and the digit were typed after the handler was set and are not in the list: of the
    // keys pressed so far, the form sees just these two.
    EXPECT_EQ(formKeys, (std::vector<uint16_t>{VK_ESCAPE, VK_RETURN}));
    // "C" opens the calendar on the edit's date; the disabled button keeps it shut.
    UiTest::TypeText(QStringLiteral("c"));
    TFrmDBDateEdCal* calendar = TFrmDBDateEdCal::Instancia();
    EXPECT_TRUE(calendar->GetVisible());
    EXPECT_DOUBLE_EQ(calendar->GetDataAtiva(), EncodeDate(2020, 10, 10));
    // The letter acts as a command and leaves no trace in the text.
    EXPECT_EQ(Edit->GetEditText(), QStringLiteral("10/10/2020"));
    calendar->Close();
    Edit->SetEnabledBtn(false);
    Edit->SetFocus();
    UiTest::ProcessEvents();
    UiTest::TypeText(QStringLiteral("C"));
    EXPECT_FALSE(calendar->GetVisible());
}

TEST_F(DateEditTest, TheCalendarShowsTheMonthAndWritesTheChosenDate)
{
    TypeAndLeave(QStringLiteral("15/01/2026"));
    Edit->ShowCalendar();
    TFrmDBDateEdCal* calendar = TFrmDBDateEdCal::Instancia();
    ASSERT_TRUE(calendar->GetVisible());
    EXPECT_EQ(calendar->GetClientWidth(), 179);
    EXPECT_EQ(calendar->GetClientHeight(), 131);
    EXPECT_EQ(calendar->GetFormStyle(), fsStayOnTop);
    EXPECT_EQ(calendar->PanelMes->GetCaption(), QStringLiteral("Janeiro/2026"));
    // Sunday first; 1 January 2026 is a Thursday, so the page starts on 28 December.
    EXPECT_EQ(calendar->GridDias->GetCells(0, 0), QStringLiteral("dom"));
    EXPECT_EQ(calendar->GridDias->GetCells(6, 0), QStringLiteral("sáb"));
    // Cells are column, row, with row 0 holding the weekday names. The six weeks below run on
    // without gaps: cell (6, 6) is 5 * 7 + 6 = 41 days after 28 December, which is 7 February.
    EXPECT_DOUBLE_EQ(calendar->DataDaCelula(0, 1), EncodeDate(2025, 12, 28));
    EXPECT_EQ(calendar->GridDias->GetCells(4, 1), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(calendar->DataDaCelula(6, 6), EncodeDate(2026, 2, 7));
    // 15 January lies 18 days after the page's first cell; 18 is two full weeks and four days,
    // hence column 4 and, after the heading row, row 3.
    EXPECT_EQ(calendar->GridDias->GetCol(), 4);
    EXPECT_EQ(calendar->GridDias->GetRow(), 3);
    UiTest::SaveScreenshot(calendar, QStringLiteral("calendario"));

    // The up-down: a month, with Shift a year, with Ctrl ten; the day cut
    // to the month.
    struct TStep {
        bool Forward;
        TShiftState Shift;
        TDateTime Expected;
    };
    Edit->SetFocus();
    UiTest::ProcessEvents();
    // Opens on a date given directly, whatever the edit holds, so the steps can start on a 31st.
    calendar->Abre(Edit, EncodeDate(2026, 1, 31));
    // Each step starts from the result of the one before. 31 January is cut to 28 February, and
    // going back gives 28 January: the lost days are not remembered. The last step takes ten years
    // off 2027 and lands in 2017.
    const TStep steps[] = {
        {true, {}, EncodeDate(2026, 2, 28)},       {false, {}, EncodeDate(2026, 1, 28)},
        {false, {}, EncodeDate(2025, 12, 28)},     {true, {}, EncodeDate(2026, 1, 28)},
        {true, {ssShift}, EncodeDate(2027, 1, 28)}, {false, {ssCtrl}, EncodeDate(2017, 1, 28)},
    };
    for (const TStep& step : steps) {
        calendar->Passo(step.Forward, step.Shift);
        EXPECT_DOUBLE_EQ(calendar->GetDataAtiva(), step.Expected);
    }
    // Year steps cut the day as well: 29 February 2024 plus one year is 28 February 2025.
    calendar->Abre(Edit, EncodeDate(2024, 2, 29));
    calendar->Passo(true, {ssShift});
    EXPECT_DOUBLE_EQ(calendar->GetDataAtiva(), EncodeDate(2025, 2, 28));
    EXPECT_EQ(calendar->PanelMes->GetCaption(), QStringLiteral("Fevereiro/2025"));

    // A click on a day of another month turns the page (the day stays
    // selected); a click on a day of the month only selects it.
    // A Saturday selected leaves Sunday in sight.
    calendar->Abre(Edit, EncodeDate(2025, 2, 1));
    // 1 February 2025 is a Saturday, the last column. If the grid scrolled sideways to show it,
    // Sunday's cell would leave the view and LeftCol would no longer be 0.
    EXPECT_EQ(calendar->GridDias->GetCol(), 6);
    EXPECT_EQ(calendar->GridDias->GetLeftCol(), 0);
    EXPECT_FALSE(calendar->GridDias->CellRect(0, 1).IsEmpty());
    calendar->Abre(Edit, EncodeDate(2025, 2, 28));
    // (away from the form: headless, a window above another gets its clicks
    // only where nothing else is)
    const TRect desktop = Screen()->GetDesktopRect();
    calendar->SetBounds(desktop.Right - 200, desktop.Bottom - 150, 179, 131);
    UiTest::ProcessEvents();
    // February 2025 opens with Sunday 26 January in its first cell. Once the page has turned to
    // January, the same date lies 28 days after the page's start on 29 December, so the selection
    // moves to column 0, row 5.
    UiTest::Click(calendar->GridDias, Centre(calendar->GridDias->CellRect(0, 1)));
    EXPECT_DOUBLE_EQ(calendar->GetDataAtiva(), EncodeDate(2025, 1, 26));
    EXPECT_EQ(calendar->PanelMes->GetCaption(), QStringLiteral("Janeiro/2025"));
    EXPECT_EQ(calendar->GridDias->GetCol(), 0);
    EXPECT_EQ(calendar->GridDias->GetRow(), 5);
    // On January's page this cell is 7 + 3 = 10 days after 29 December, so it is 8 January and the
    // page stays.
    UiTest::Click(calendar->GridDias, Centre(calendar->GridDias->CellRect(3, 2)));
    EXPECT_DOUBLE_EQ(calendar->GetDataAtiva(), EncodeDate(2025, 1, 8));
    EXPECT_EQ(calendar->GridDias->GetCol(), 3);
    EXPECT_EQ(calendar->GridDias->GetRow(), 2);
    UiTest::SaveScreenshot(calendar, QStringLiteral("calendario-janeiro"));
    // Dragging the month panel moves the calendar.
    const TPoint before(calendar->GetLeft(), calendar->GetTop());
    // The pointer goes 20 pixels left and 10 down with the button held, and the window must shift
    // by the same amounts.
    UiTest::MouseDown(calendar->PanelMes, TPoint(60, 5));
    UiTest::MouseMove(calendar->PanelMes, TPoint(40, 15));
    UiTest::MouseUp(calendar->PanelMes, TPoint(40, 15));
    EXPECT_EQ(calendar->GetLeft(), before.X - 20);
    EXPECT_EQ(calendar->GetTop(), before.Y + 10);
    // The grid needs the focus for Return to count as choosing the selected day, which closes the
    // calendar and puts the date into the edit.
    calendar->GridDias->SetFocus();
    UiTest::Key(Qt::Key_Return);
    EXPECT_FALSE(calendar->GetVisible());
    EXPECT_EQ(Edit->GetEditText(), QStringLiteral("08/01/2025"));
    Other->SetFocus();
    UiTest::ProcessEvents();
    EXPECT_EQ(Stored(), QStringLiteral("08/01/2025"));
}

TEST_F(DateEditTest, TheCalendarStaysOnTheScreen)
{
    const TRect desktop = Screen()->GetDesktopRect();
    TFrmDBDateEdCal* calendar = TFrmDBDateEdCal::Instancia();
    struct TPlace {
        const char* Name;
        TPoint Form;
    };
    // The edit sits near the form's top left corner. With the form 150 pixels from the right edge
    // a calendar 179 wide does not fit, and 80 from the bottom is too little for a height of 131.
    const TPlace places[] = {{"inside", TPoint(desktop.Left + 100, desktop.Top + 100)},
                             {"right", TPoint(desktop.Right - 150, desktop.Top + 100)},
                             {"bottom", TPoint(desktop.Left + 100, desktop.Bottom - 80)}};
    for (const TPlace& place : places) {
        SCOPED_TRACE(place.Name);
        Form->SetBounds(place.Form.X, place.Form.Y, Form->GetWidth(), Form->GetHeight());
        UiTest::ProcessEvents();
        Edit->ShowCalendar();
        const TPoint corner = Edit->ClientToScreen(TPoint(0, 0));
        const bool right = corner.X + 179 > desktop.Right;
        const bool below = corner.Y + 131 > desktop.Bottom;
        // Checks the setup itself: each place must cause the overflow it is named after, and no
        // other, or the position checks below would test the wrong branch.
        EXPECT_EQ(right, std::string(place.Name) == "right");
        EXPECT_EQ(below, std::string(place.Name) == "bottom");
        // Normally the left edges line up, 2 pixels out. Where the screen ends, the calendar's
        // right edge goes to 2 pixels short of the edit's width: for a 100 wide edit and a 179
        // wide calendar, corner.X - 81.
        EXPECT_EQ(calendar->GetLeft(), right ? corner.X + Edit->GetWidth() - calendar->GetWidth() - 2 : corner.X - 2);
        // Below the edit the calendar overlaps it slightly, starting at corner.Y + 18 for a height
        // of 21. Without room there, its bottom edge goes 2 pixels above the corner.
        EXPECT_EQ(calendar->GetTop(), below ? corner.Y - calendar->GetHeight() - 2 : corner.Y + Edit->GetHeight() - 3);
        calendar->Close();
    }
}

TEST_F(DateEditTest, UnfocusedItPaintsOnlyAValidDate)
{
    // The dark pixels left of the button, inside the border.
    auto ink = [&] {
        UiTest::ProcessEvents();
        const QImage shot = UiTest::Grab(Edit);
        // The button is as wide as the client area is high, so this bound leaves it out along with
        // a margin of 2; its picture would otherwise count as ink.
        const int32_t right = Edit->GetClientWidth() - Edit->GetClientHeight() - 2;
        int32_t count = 0;
        for (int32_t y = 3; y < Edit->GetClientHeight() - 3; ++y)
            for (int32_t x = 3; x < right; ++x) {
                const TColor colour = UiTest::PixelColor(shot, x, y);
                // A pixel counts when red, green and blue are all below 100, which leaves out
                // light backgrounds and strongly coloured pixels.
                count += GetRValue(colour) < 100 && GetGValue(colour) < 100 && GetBValue(colour) < 100 ? 1 : 0;
            }
        return count;
    };
    TypeAndLeave(QStringLiteral("04/04/2017"));
    UiTest::SaveScreenshot(Form, QStringLiteral("data"));
    EXPECT_GT(ink(), 20);
    // Emptied: nothing at all unfocused, the mask's places while focused.
    Edit->SetFocus();
    UiTest::ProcessEvents();
    Edit->SelectAll();
    UiTest::Key(Qt::Key_Delete);
    Edit->SetSelStart(0);
    EXPECT_GT(ink(), 20);
    // The focus change needs no event processing of its own here, because ink() runs it before
    // taking the picture.
    Other->SetFocus();
    EXPECT_EQ(ink(), 0);
    UiTest::SaveScreenshot(Form, QStringLiteral("vazia"));

    // The button sits square at the right edge, with the calendar picture.
    EXPECT_TRUE(Edit->GetButton()->GetParent()->GetVisible());
    EXPECT_EQ(Edit->GetButton()->GetWidth(), Edit->GetClientHeight());
    EXPECT_EQ(Edit->GetButton()->GetNumGlyphs(), 1);
    EXPECT_EQ(Edit->GetGlyph()->GetWidth(), 14);
}

TEST_F(DateEditTest, TheButtonOpensTheCalendarOnlyWhenTheRecordMayChange)
{
    TFrmDBDateEdCal* calendar = TFrmDBDateEdCal::Instancia();
    // Without automatic editing, a browsing record keeps the calendar shut.
    Source->SetAutoEdit(false);
    UiTest::Click(Edit->GetButton());
    EXPECT_FALSE(calendar->GetVisible());
    // An explicit Edit makes the record changeable although automatic editing is still off, so the
    // same click now opens the calendar.
    Table->Edit();
    UiTest::Click(Edit->GetButton());
    UiTest::ProcessEvents();
    EXPECT_TRUE(calendar->GetVisible());
    EXPECT_TRUE(calendar->GetActive());
    // The form taking over hides it.
    UiTest::ShowForm(Form);
    EXPECT_FALSE(calendar->GetVisible());
    // OnBtnClick takes the calendar's place.
    int32_t clicks = 0;
    // The sender is the date edit, not the inner button that was clicked.
    Edit->OnBtnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, Edit);
        ++clicks;
    };
    UiTest::Click(Edit->GetButton());
    EXPECT_EQ(clicks, 1);
    // The record is still being edited, so the handler alone is what keeps the calendar shut.
    EXPECT_FALSE(calendar->GetVisible());
}

TEST_F(DateEditTest, AClickIntoTheEditSelectsTheWholeDate)
{
    TypeAndLeave(QStringLiteral("04/04/2017"));
    // Focus is on the other edit at this point, so this click is the one that enters. The ten
    // selected characters are the whole of dd/mm/yyyy.
    UiTest::Click(Edit, TPoint(20, 10));
    EXPECT_TRUE(Edit->Focused());
    EXPECT_EQ(Edit->GetSelStart(), 0);
    EXPECT_EQ(Edit->GetSelLength(), 10);
    // A click once inside places the caret.
    UiTest::Click(Edit, TPoint(20, 10));
    EXPECT_EQ(Edit->GetSelLength(), 0);
}

TEST_F(DateEditTest, ADoubleClickOnADayWritesIt)
{
    Edit->SetFocus();
    UiTest::ProcessEvents();
    TFrmDBDateEdCal* calendar = TFrmDBDateEdCal::Instancia();
    // The record is empty, so the date given here decides the page: March 2026, starting on the
    // 1st itself.
    calendar->Abre(Edit, EncodeDate(2026, 3, 10));
    const TRect desktop = Screen()->GetDesktopRect();
    calendar->SetBounds(desktop.Right - 200, desktop.Bottom - 150, 179, 131);
    UiTest::ProcessEvents();
    // 1 March 2026 is a Sunday: the 20th is Friday of the third week.
    UiTest::DoubleClick(calendar->GridDias, Centre(calendar->GridDias->CellRect(5, 3)));
    EXPECT_FALSE(calendar->GetVisible());
    EXPECT_EQ(Edit->GetEditText(), QStringLiteral("20/03/2026"));
    // Choosing a day moves the record from browsing to editing by itself; the stored value is
    // checked once the edit has been left.
    EXPECT_EQ(Table->GetState(), dsEdit);
    Other->SetFocus();
    UiTest::ProcessEvents();
    EXPECT_EQ(Stored(), QStringLiteral("20/03/2026"));
}
