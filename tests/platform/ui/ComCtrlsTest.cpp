// The common controls: pages, up-down, pickers and the status bar.

#include "platform/ui/ComCtrls.h"

#include "platform/core/TypInfo.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Forms.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Members are initialised in the order declared, and each needs the one before: the form comes
// from the application, and the page control is owned by the form. Moving them would use an object
// before it exists.
struct ComCtrlsTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();
    // Made for every test but given a parent only in the paging test, so the others never show it.
    TPageControl* Pages = new TPageControl(Form);

    // Pages are numbered in the order of these calls. The form owns each sheet, while
    // SetPageControl makes it a page.
    TTabSheet* AddPage(const QString& caption)
    {
        auto* page = new TTabSheet(Form);
        page->SetCaption(caption);
        page->SetPageControl(Pages);
        return page;
    }
};

} // namespace

TEST_F(ComCtrlsTest, PagesChangeByTabClickKeysAndCtrlTab)
{
    Pages->SetParent(Form);
    Pages->SetBounds(8, 8, 300, 150);
    auto* items = AddPage(QStringLiteral("&Itens (F5)"));
    auto* supplier = AddPage(QStringLiteral("&Fornecedor (F6)"));
    auto* proposal = AddPage(QStringLiteral("&Proposta (F7)"));
    auto* edit = new TEdit(Form);
    // Puts a focusable control on the second page, for the Ctrl+Tab step further down.
    edit->SetParent(supplier);
    // Nobody has chosen a page yet: the first one added becomes active by itself.
    EXPECT_EQ(Pages->GetActivePage(), items);
    EXPECT_TRUE(items->GetVisible());
    EXPECT_FALSE(supplier->GetVisible());
    // The sheets fill the frame below the tabs.
    EXPECT_EQ(items->GetBoundsRect().Left, 4);
    // A control 300 wide with a margin of 4 on each side leaves 4 to 296.
    EXPECT_EQ(items->GetBoundsRect().Right, 296);
    QStringList log;
    bool allow = true;
    // The handler can refuse the change through its second argument. It reads allow by reference,
    // so the test can switch the refusal on and off.
    Pages->OnChanging = [&](TObject*, bool& ok) {
        log << QStringLiteral("changing");
        ok = allow;
    };
    // Logs the active page's caption, so the log also proves that the new page is already active
    // when OnChange runs.
    Pages->OnChange = [&](TObject*) { log << Pages->GetActivePage()->GetCaption(); };
    UiTest::ShowForm(Form);
    const TRect tab = Pages->TabRect(1);
    UiTest::Click(Pages, TPoint((tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2));
    EXPECT_EQ(Pages->GetActivePage(), supplier);
    // The click on the tab left the keyboard focus with the page control, so the arrow keys now
    // change pages.
    UiTest::Key(Qt::Key_Right);
    EXPECT_EQ(Pages->GetActivePage(), proposal);
    allow = false;
    UiTest::Key(Qt::Key_Left);
    EXPECT_EQ(Pages->GetActivePage(), proposal);
    // Three attempts were made and two allowed. The refused one leaves "changing" with no caption
    // after it, as OnChange is not called.
    EXPECT_EQ(log, QStringList({"changing", "&Fornecedor (F6)", "changing", "&Proposta (F7)", "changing"}));
    allow = true;
    // Ctrl+Tab from a control on a page goes on to the next page.
    Pages->SetActivePage(supplier);
    // The page must be active before this, since a control on a hidden page cannot take the focus.
    edit->SetFocus();
    UiTest::Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Pages->GetActivePage(), proposal);
    UiTest::SaveScreenshot(Form, QStringLiteral("pages"));
    // A hidden tab is skipped; a freed page leaves the control.
    proposal->SetTabVisible(false);
    // The hidden page was both active and last, so the choice goes round to the first page and not
    // back to the second.
    EXPECT_EQ(Pages->GetActivePage(), items);
    EXPECT_TRUE(Pages->TabRect(2).IsEmpty());
    delete supplier;
    // The hidden page still counts, so two remain and index 2 is now out of range.
    EXPECT_EQ(Pages->GetPageCount(), 2);
    EXPECT_THROW(Pages->GetPage(2), EListError);
}

TEST_F(ComCtrlsTest, UpDownStepsItsAssociateWithinItsRange)
{
    auto* edit = new TEdit(Form);
    edit->SetParent(Form);
    edit->SetBounds(10, 10, 60, 21);
    auto* updown = new TUpDown(Form);
    updown->SetMin(1);
    updown->SetMax(3);
    updown->SetAssociate(edit);
    // The position comes from the associate alone: the edit ends at 10 + 60 = 70, and the up-down
    // stands there, 17 wide and as tall as the edit.
    EXPECT_EQ(updown->GetBoundsRect(), TRect(70, 10, 87, 31));
    // The edit was given no text. It shows the position, which has been raised to the minimum of
    // 1.
    EXPECT_EQ(edit->GetText(), "1");
    QStringList log;
    updown->OnClick = [&log](TObject*, TUDBtnType button) { log << (button == btNext ? "next" : "prev"); };
    UiTest::ShowForm(Form);
    // y = 3 is in the upper button and y = 18 in the lower. Three clicks from 1 go to 2, then 3,
    // then stay at the maximum.
    UiTest::Click(updown, TPoint(8, 3));
    UiTest::Click(updown, TPoint(8, 3));
    UiTest::Click(updown, TPoint(8, 3));
    EXPECT_EQ(updown->GetPosition(), 3);
    EXPECT_EQ(edit->GetText(), "3");
    updown->SetWrap(true);
    // With wrapping on, a step up from 3 lands on 1, and the click on the lower button goes from 1
    // back to 3.
    updown->Step(btNext);
    EXPECT_EQ(updown->GetPosition(), 1);
    UiTest::Click(updown, TPoint(8, 18));
    EXPECT_EQ(updown->GetPosition(), 3);
    // The third click moved nothing but is still logged, and Step raises OnClick just as the mouse
    // does: four times next, then one prev.
    EXPECT_EQ(log, QStringList({"next", "next", "next", "next", "prev"}));
    // Lowering the maximum below the current position pulls the position, and the edit's text,
    // down with it.
    updown->SetMax(2);
    EXPECT_EQ(edit->GetText(), "2");
}

// Side by side, the left button steps back and the right one forward.
TEST_F(ComCtrlsTest, AHorizontalUpDownStepsByItsLeftAndRightButtons)
{
    auto* updown = new TUpDown(Form);
    updown->SetParent(Form);
    updown->SetBounds(10, 10, 30, 17);
    updown->SetOrientation(udHorizontal);
    // Reads the property by name through its type information, which checks that it is published
    // along with its enum names.
    EXPECT_EQ(GetEnumProp(updown, "Orientation"), QStringLiteral("udHorizontal"));
    QStringList log;
    updown->OnClick = [&log](TObject*, TUDBtnType button) { log << (button == btNext ? "next" : "prev"); };
    UiTest::ShowForm(Form);
    UiTest::Click(updown, TPoint(4, 8));
    UiTest::Click(updown, TPoint(25, 8));
    EXPECT_EQ(log, QStringList({"prev", "next"}));
    // The arrows point outwards: each arrow's tip, its shortest dark
    // column, lies on the outer side of its base, its tallest.
    const QImage shot = UiTest::Grab(updown);
    // Counts the black pixels of each column, over rows 2 to 14 to keep clear of the edges.
    const auto columns = [&shot](int32_t from, int32_t to) {
        std::vector<std::pair<int32_t, int32_t>> dark;  // (x, dark pixels)
        for (int32_t x = from; x < to; ++x) {
            int32_t n = 0;
            for (int32_t y = 2; y < 15; ++y)
                n += UiTest::PixelColor(shot, x, y) == clBlack ? 1 : 0;
            // Columns without black are left out, so the first and last entries are the ends of
            // the arrow.
            if (n > 0)
                dark.emplace_back(x, n);
        }
        return dark;
    };
    const auto tallest = [](const std::vector<std::pair<int32_t, int32_t>>& dark) {
        // Dereferences the result of max_element, so the list must not be empty; the assertions
        // below stop the test before that can happen.
        return std::max_element(dark.begin(), dark.end(), [](auto a, auto b) { return a.second < b.second; })->first;
    };
    // The control is 30 wide, 15 to a button. Each range leaves out the columns next to the
    // borders and the middle.
    const auto left = columns(2, 13), right = columns(17, 28);
    ASSERT_FALSE(left.empty());
    ASSERT_FALSE(right.empty());
    EXPECT_LT(left.front().first, tallest(left));
    EXPECT_GT(right.back().first, tallest(right));
}

TEST_F(ComCtrlsTest, DateTimePickersShowTheirFormatAndEditPartByPart)
{
    auto* form = App.App().CreateForm<TForm>();
    auto* picker = new TDateTimePicker(form);
    picker->SetParent(form);
    picker->SetDateTime(EncodeDate(2024, 2, 28) + EncodeTime(14, 5, 9, 0));
    // MM is the month and mm the minute, HH counts to 24 and hh to 12, so 14:05 shows as 02:05.
    // Quoted letters are shown as they are, and a format of one blank gives one blank.
    const struct {
        const char* Format;
        const char* Text;
    } cases[] = {{"dd/MM/yyyy", "28/02/2024"}, {"d-M-yy", "28-2-24"},       {"HH:mm:ss", "14:05:09"},
                 {"hh:mm", "02:05"},       {"'dia' d", "dia 28"},       {" ", " "}};
    for (const auto& c : cases) {
        picker->SetFormat(QString::fromUtf8(c.Format));
        EXPECT_EQ(picker->GetText(), QString::fromUtf8(c.Text)) << c.Format;
    }
    picker->SetFormat(QStringLiteral("dd/MM/yyyy"));
    int changes = 0;
    picker->OnChange = [&](TObject*) { ++changes; };
    UiTest::ShowForm(form);
    UiTest::Click(picker);
    // 2024 is a leap year, so one step up from the 28th gives the 29th, and the next one wraps to
    // the 1st without touching the month.
    UiTest::Key(Qt::Key_Up);
    EXPECT_EQ(picker->GetText(), QStringLiteral("29/02/2024"));
    UiTest::Key(Qt::Key_Up);
    EXPECT_EQ(picker->GetText(), QStringLiteral("01/02/2024")) << "the day wraps within its month";
    UiTest::Key(Qt::Key_Right);
    // Two digits fill the month and the entry moves on by itself, so the year can be typed next
    // without another arrow key.
    UiTest::TypeText(QStringLiteral("12"));
    EXPECT_EQ(picker->GetText(), QStringLiteral("01/12/2024"));
    UiTest::TypeText(QStringLiteral("1999"));
    EXPECT_EQ(picker->GetText(), QStringLiteral("01/12/1999"));
    // Every step and every typed digit counts as a change: 2 for the Up keys, 2 for "12" and 4 for
    // "1999". Moving to the next part adds none.
    EXPECT_EQ(changes, 8);
    UiTest::SaveScreenshot(form, QStringLiteral("picker"));
}

TEST_F(ComCtrlsTest, DatePickersDropAMonthCalendarThatMarksToday)
{
    auto* form = App.App().CreateForm<TForm>();
    // Only 60 high, so that a calendar drawn inside the form would be cut off; the height check
    // below relies on this.
    form->SetClientSize(260, 60);
    auto* picker = new TDateTimePicker(form);
    picker->SetParent(form);
    picker->SetBounds(8, 8, 186, 21);
    picker->SetFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    // A time of day other than midnight shows later whether picking a day keeps the time.
    picker->SetDateTime(Date() + EncodeTime(14, 5, 0, 0));
    int changes = 0;
    picker->OnChange = [&](TObject*) { ++changes; };
    UiTest::ShowForm(form);

    UiTest::Click(picker, TPoint(picker->GetWidth() - 8, 10));
    TDateTimeCalendar* calendar = picker->GetCalendar();
    // Fatal on purpose, as everything after it uses the pointer.
    ASSERT_TRUE(calendar) << "the button drops the calendar down";
    const TPoint under = picker->ClientToScreen(TPoint(0, picker->GetHeight()));
    EXPECT_EQ(TPoint(calendar->GetLeft(), calendar->GetTop()), under) << "a window of its own under the picker";
    EXPECT_GT(calendar->GetTop() + calendar->GetHeight(), form->ClientToScreen(TPoint(0, 0)).Y + 60)
        << "not cut by the small form";
    const TRect today = calendar->DayRect(Date());
    ASSERT_FALSE(today.IsEmpty());
    ASSERT_FALSE(calendar->TodayRect().IsEmpty());
    // Takes a new picture at each call and looks at the left edge of today's cell. The rectangle
    // was measured once, so the calendar must show the current month whenever this is called.
    const auto todayFrame = [&] {
        return UiTest::PixelColor(UiTest::Grab(calendar), today.Left, today.Top + 3);
    };
    EXPECT_EQ(todayFrame(), clRed) << "today's day is framed";
    const TPoint origin = form->ClientToScreen(TPoint(0, 0));
    UiTest::SaveScreenArea(TRect(origin.X, origin.Y, origin.X + 260, calendar->GetTop() + calendar->GetHeight()),
                           QStringLiteral("calendario"));

    // Keys move the day, a week and a month; Escape leaves the value alone.
    const TDateTime start = Date();
    UiTest::Key(Qt::Key_Right);
    UiTest::Key(Qt::Key_Down);
    // Right adds one day and Down adds seven.
    EXPECT_EQ(calendar->GetDate(), start + 8);
    UiTest::Key(Qt::Key_Escape);
    EXPECT_FALSE(picker->GetDroppedDown());
    // Moving about in the calendar is not a change; only picking a day is.
    EXPECT_EQ(changes, 0);

    // Alt+Down opens it again; a click on a day takes that day at the same time of day.
    UiTest::Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(picker->GetDroppedDown());
    UiTest::Key(Qt::Key_PageDown);
    // Two days past the date the calendar stands on, so that the click has to pick a different
    // day. IncMonth stays within the shorter month when the day does not exist there.
    const TDateTime target = IncMonth(start, 1) + 2;
    EXPECT_EQ(calendar->GetDate(), IncMonth(start, 1));
    const TRect cell = calendar->DayRect(target);
    UiTest::Click(calendar, TPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    EXPECT_FALSE(picker->GetDroppedDown());
    EXPECT_EQ(changes, 1);
    // FormatDateTime writes the month as mm where the picker's own format uses MM. The time is
    // still the 14:05 set at the start.
    EXPECT_EQ(picker->GetText(), FormatDateTime(QStringLiteral("dd/mm/yyyy"), target) + QStringLiteral(" 14:05"));

    // The today line picks today; without the mark nothing is framed.
    picker->SetShowTodayCircle(false);
    UiTest::Key(Qt::Key_F4);
    ASSERT_TRUE(picker->GetDroppedDown());
    // The picker now holds a date in another month, so the calendar must return to the current one
    // before the pixel of today's cell means anything.
    calendar->MoveTo(start);
    EXPECT_NE(todayFrame(), clRed);
    const TRect line = calendar->TodayRect();
    UiTest::Click(calendar, TPoint(line.Left + 40, (line.Top + line.Bottom) / 2));
    // The floor drops the time of day, leaving the day number to compare.
    EXPECT_EQ(std::floor(picker->GetDateTime()), start);

    // A press outside closes it; a time picker has no calendar.
    picker->SetShowToday(false);
    UiTest::Key(Qt::Key_F4);
    ASSERT_TRUE(picker->GetDroppedDown());
    EXPECT_TRUE(picker->GetCalendar()->TodayRect().IsEmpty());
    // Negative coordinates lie above and to the left of the calendar, so this is a press outside
    // it.
    UiTest::Click(picker->GetCalendar(), TPoint(-20, -20));
    EXPECT_FALSE(picker->GetDroppedDown());
    picker->SetKind(dtkTime);
    UiTest::Key(Qt::Key_F4);
    EXPECT_FALSE(picker->GetDroppedDown());
}

TEST_F(ComCtrlsTest, AStatusBarDrawsItsPanelsAtTheirWidthsOrOneSimpleText)
{
    auto* form = App.App().CreateForm<TForm>();
    form->SetClientSize(400, 80);
    auto* bar = new TStatusBar(form);
    bar->SetParent(form);
    EXPECT_EQ(bar->GetAlign(), alBottom);
    TStatusPanel* first = bar->GetPanels()->Add();
    first->SetWidth(150);
    first->SetText(QStringLiteral("Página 1 de 3"));
    TStatusPanel* second = bar->GetPanels()->Add();
    // This panel gets no width, as the last one takes whatever room is left in the bar.
    second->SetText(QStringLiteral("Encontrado 1 de 3"));
    second->SetAlignment(taRightJustify);
    EXPECT_EQ(bar->GetPanels()->GetItems(1)->GetText(), QStringLiteral("Encontrado 1 de 3"));
    EXPECT_THROW(bar->GetPanels()->GetItems(2), EListError);
    first->SetWidth(-5);
    EXPECT_EQ(first->GetWidth(), 0) << "a negative width is none";
    first->SetWidth(150);
    UiTest::ShowForm(form);
    EXPECT_EQ(bar->GetTop() + bar->GetHeight(), 80);

    // Ink in a panel's part of the bar: where its text lies.
    const auto inkIn = [&](int32_t left, int32_t right) {
        // One picture for the whole count, taken anew at each call so that it shows the bar's
        // current state.
        const QImage shot = UiTest::Grab(bar);
        int32_t ink = 0;
        for (int32_t x = left; x < right; ++x)
            for (int32_t y = 4; y < bar->GetHeight() - 4; ++y)
                ink += qGray(shot.pixel(x, y)) < 128;
        // The number of pixels darker than middle grey, with the top and bottom 4 rows left out so
        // that the bar's edges do not count as text.
        return ink;
    };
    EXPECT_GT(inkIn(2, 100), 0) << "the first text at the left of its panel";
    EXPECT_EQ(inkIn(152, 250), 0) << "the right-aligned second text keeps off the left";
    EXPECT_GT(inkIn(280, 390), 0) << "the last panel runs on to the right edge";
    UiTest::SaveScreenshot(form, QStringLiteral("status-bar-panels"));

    bar->SetSimpleText(QStringLiteral("Pronto"));
    bar->SetSimplePanel(true);
    // Lets the bar repaint before the next picture is taken.
    UiTest::ProcessEvents();
    EXPECT_GT(inkIn(2, 60), 0);
    // The range includes 280 to 390, where the second panel's text was found before.
    EXPECT_EQ(inkIn(152, 390), 0) << "the panels give way to the one simple text";
}
