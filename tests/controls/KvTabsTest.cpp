// Tab controls and the page control: the tab model and region cache, shapes
// and layout, selection through mouse and keys, scrolling, dragging,
// loading and the pages.

#include "controls/KvTabs.h"

#include "controls/KvPanel.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/ui/UiHarness.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// Drives the tab strip and page control on a real form with simulated mouse and keys, then
// compares state, event order and pixels with fixed expectations. The fixture holds the
// application, the form, the page control and one shared event log. Build must run first, since it
// creates the control, its pages and the first activation; Record comes after it, so the log
// starts without the events of that setup. Tests that change the layout call CalcTabsIfNeeded or
// Update before reading rectangles, and clear the log before each action they judge.
struct KvTabsTest : ::testing::Test {
    UiTest::TUiApp App;
    // Members are initialised in the order they are declared, so App has to stay above Form, whose
    // initialiser creates the form through it.
    TForm* Form = App.App().CreateForm<TForm>();
    TKvPageControl* Pages = nullptr;
    // Stays empty until Record installs the handlers. Several tests compare the whole vector, so
    // an extra event fails them just as a missing one does.
    std::vector<QString> Events;

    // A page control of the given captions on the form, shown.
    void Build(const QStringList& captions, int32_t width = 400, int32_t height = 200)
    {
        // The 20 extra pixels leave a 10-pixel margin on each side of the control: 400 by 200
        // gives a client area of 420 by 220. The hot tracking test parks the pointer in this
        // margin, on the form but off the control.
        Form->SetClientSize(width + 20, height + 20);
        Form->SetColor(clBtnFace);
        Pages = new TKvPageControl(Form);
        Pages->SetBounds(10, 10, width, height);
        Pages->SetParent(Form);
        for (const QString& caption : captions) {
            // The form owns the sheets, while SetPageControl makes each one a page. Joining in
            // list order is what lets tests address a caption's page by its position, so
            // GetPage(1) is the second caption.
            auto* sheet = new TKvTabSheet(Form);
            sheet->SetCaption(caption);
            sheet->SetPageControl(Pages);
        }
        // Needs at least one caption, as page 0 is taken without a check. The page is activated
        // before the form is shown and before a test calls Record, so this selection never reaches
        // the log.
        Pages->SetActivePage(Pages->GetPage(0));
        UiTest::ShowForm(Form);
        Pages->Update();
    }
    // Tabs "A" and "B" showing hints, the page's hint on one, "own" on the
    // control.
    void BuildWithTabHints(int32_t page, const QString& hint)
    {
        Build({QStringLiteral("A"), QStringLiteral("B")});
        Pages->SetTabHints(true);
        Pages->GetPage(page)->SetHint(hint);
        Pages->TabsChanged();
        Pages->Update();
        // Set last, once the tabs have their hints. It is the text the hint tests expect to find
        // again when hot tracking ends.
        Pages->SetHint(QStringLiteral("own"));
    }
    // Installs the logging handlers over whatever was there, so a second call also removes a
    // test's own OnChanging. It doesn't clear Events. The bool of OnChanging is left untouched,
    // which lets the change go ahead.
    void Record()
    {
        Pages->OnChanging = [this](TObject*, int32_t index, bool&) {
            Events.push_back(QStringLiteral("changing %1").arg(index));
        };
        Pages->OnChange = [this](TObject*) { Events.push_back(QStringLiteral("change")); };
        Pages->OnPageChange = [this](TObject*) { Events.push_back(QStringLiteral("page change")); };
        Pages->OnTabClick = [this](TObject*) { Events.push_back(QStringLiteral("click")); };
    }
    TPoint TabCentre(int32_t index) const
    {
        // A test may just have changed a caption, width or style, so the layout is brought up to
        // date before the rectangle is read. The result is in the page control's client
        // coordinates, as the mouse helpers need when given Pages.
        Pages->CalcTabsIfNeeded();
        const TRect r = Pages->TabClientRect(index);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
};

TEST(KvTabModel, ListAssignGivesIndependentCopiesAndMoveKeepsTheOrder)
{
    TKvTabDataList source;
    for (const char* caption : {"a", "b", "c", "d", "e"}) {
        auto* tab = new TKvTabData;
        tab->FCaption = QString::fromLatin1(caption);
        // Any value but 0 would do: it makes the later check for row 0 prove that Assign leaves
        // the row behind rather than that nobody ever set one.
        tab->FRow = 3;
        source.Add(tab);
    }
    TKvTabDataList copy;
    copy.Assign(&source);
    // Emptying the source before the copy is read shows that the copy holds tabs of its own. Had
    // Assign shared the pointers, the checks below would read from a cleared list.
    source.Clear();
    ASSERT_EQ(copy.Count(), 5);
    EXPECT_EQ(copy.Get(4)->FCaption, QStringLiteral("e"));
    EXPECT_EQ(copy.Get(4)->FRow, 0) << "the row belongs to the layout";
    // Move takes the tab out and puts it in at the new index, shifting those between: abcde with
    // index 2 moved to 0 becomes cabde, not the cbade a swap would give.
    copy.Move(2, 0);
    QString order;
    for (int32_t i = 0; i < copy.Count(); ++i)
        order += copy.Get(i)->FCaption;
    EXPECT_EQ(order, QStringLiteral("cabde"));
    // With five tabs the valid indexes are 0 to 4, so 5 is the first one past the end and has to
    // throw.
    EXPECT_THROW(copy.Get(5), EListError);
}

TEST(KvTabModel, RegionCacheKeepsTheMostRecentAndRefusesBadCapacities)
{
    // A new cache holds a single region, which is why the second Add below pushes the first
    // rectangle out.
    TKvTabRegionCache cache;
    const TRegion a(TRect{0, 0, 5, 5}), b(TRect{0, 0, 9, 9});
    cache.Add({0, 0, 1, 1}, a);
    cache.Add({0, 0, 2, 2}, b);
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_EQ(cache.Find({0, 0, 1, 1}), nullptr);
    // A capacity of -1 lifts the limit, so the entries added from here on stay until a smaller
    // capacity is set.
    cache.SetCapacity(-1);
    // The rectangle is already cached with region b. Adding it again with a must not replace b, so
    // callers can't use Add to refresh a stale region.
    cache.Add({0, 0, 2, 2}, a);
    EXPECT_EQ(*cache.Find({0, 0, 2, 2}), b) << "a rectangle already cached keeps its first region";
    cache.Add({0, 0, 1, 1}, a);
    cache.Add({0, 0, 3, 3}, a);
    EXPECT_EQ(cache.Count(), 3);
    // The entries from oldest to newest are now the rectangles ending at 2, 1 and 3. Cutting to
    // two drops the oldest, the one ending at 2. Its lookup above came before the other two were
    // added, so it doesn't count as recent use here.
    cache.SetCapacity(2);
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_EQ(cache.Find({0, 0, 2, 2}), nullptr) << "trimmed from the least recent end";
    // Covers zero and values below -1; -1 is the one negative capacity accepted. If no exception
    // comes, ADD_FAILURE reports the value and the loop goes on to the next.
    for (int32_t bad : {0, -2, -100}) {
        try {
            cache.SetCapacity(bad);
            ADD_FAILURE() << bad;
        } catch (const EKvTabControlError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Capacity must be -1 (to cache all regions) or > 0"));
        }
    }
    // A refused capacity changes nothing: the 2 set before the loop is still in force.
    EXPECT_EQ(cache.GetCapacity(), 2);
}

TEST_F(KvTabsTest, SingleSlantPolygonOnTopAndBottom)
{
    Build({QStringLiteral("One")});
    // Raw (10, 2, 60, 20); the strip is scrolled to the tab's left edge (10).
    Pages->CalcTabsIfNeeded();
    // The raw rectangle is overwritten only after the layout has run, because a layout still
    // pending would replace these numbers. Less the scroll of 10, x runs from 0 to 50. The height
    // is 20 - 2 = 18 and the slant is as wide, so the flat top ends at 50 - 18 = 32, and the left
    // corner is cut by 2 pixels.
    Pages->Tabs().Get(0)->FRawRect = {10, 2, 60, 20};
    EXPECT_EQ(Pages->TabPolygon(0), (std::vector<TPoint>{{0, 20}, {0, 4}, {2, 2}, {32, 2}, {50, 20}}));
    Pages->SetTabOrientation(toBottom);
    Pages->CalcTabsIfNeeded();
    // The new orientation called for another layout, so the rectangle has to be set again to keep
    // the same numbers.
    Pages->Tabs().Get(0)->FRawRect = {10, 2, 60, 20};
    // On a bottom strip each y is measured up from the strip's lower edge: a point at y = 4 on top
    // becomes b - 4 here, while the x values stay the same.
    const int32_t b = Pages->TabArea().Bottom;
    EXPECT_EQ(Pages->TabPolygon(0),
              (std::vector<TPoint>{{0, b - 20}, {0, b - 4}, {2, b - 2}, {32, b - 2}, {50, b - 20}}))
        << "the slant points away from the card";
}

TEST_F(KvTabsTest, PointCountsOfEveryStyle)
{
    Build({QStringLiteral("One"), QStringLiteral("Two")});
    struct Case {
        TKvTabStyle Style;
        bool Soft;
        size_t Points;
    };
    // Soft corners add one point to the single and back slants (5 to 6) and two to the double
    // slant (4 to 6). The cut, round and square styles are each checked with one setting only.
    for (const Case& c : std::vector<Case>{{tsSingleSlant, false, 5},
                                           {tsSingleSlant, true, 6},
                                           {tsDoubleSlant, false, 4},
                                           {tsDoubleSlant, true, 6},
                                           {tsCutCorner, true, 5},
                                           {tsRoundCorners, false, 6},
                                           {tsBackSlant, false, 5},
                                           {tsBackSlant, true, 6},
                                           {tsSquareCorners, true, 4}}) {
        Pages->SetTabStyle(c.Style);
        Pages->SetSoftCorners(c.Soft);
        Pages->CalcTabsIfNeeded();
        // Tab 1 is the unselected one, so the counts hold for a tab at rest. The style is printed
        // as a number to tell the cases apart when one fails.
        EXPECT_EQ(Pages->TabPolygon(1).size(), c.Points) << c.Style;
        // The hit test follows the new shape: the layout cleared the cache.
        EXPECT_EQ(Pages->TabAtPos(TabCentre(1).X, TabCentre(1).Y), 1) << c.Style;
    }
}

TEST_F(KvTabsTest, MouseSelectsAndClicksAndSkipsDisabledTabs)
{
    Build({QStringLiteral("&Itens (F5)"), QStringLiteral("Dados"), QStringLiteral("Proposta")});
    Record();
    Pages->GetPage(2)->SetTabEnabled(false);
    Pages->Update();
    UiTest::Click(Pages, TabCentre(1));
    EXPECT_EQ(Pages->GetActivePage(), Pages->GetPage(1));
    // The order matters to handlers: the question comes before anything changes, then the tab's
    // event, then the page's, and the click last, when the new page is already active.
    EXPECT_EQ(Events, (std::vector<QString>{QStringLiteral("changing 1"), QStringLiteral("change"),
                                            QStringLiteral("page change"), QStringLiteral("click")}));
    Events.clear();
    // A disabled tab swallows the click completely. The selection stays at 1 and no event is
    // raised, not even the click.
    UiTest::Click(Pages, TabCentre(2));
    EXPECT_EQ(Pages->GetTabIndex(), 1);
    EXPECT_TRUE(Events.empty());
    // Clicking the tab that is already selected asks nothing and changes nothing, so the log holds
    // the click alone.
    UiTest::Click(Pages, TabCentre(1));
    EXPECT_TRUE(Pages->Focused());
    EXPECT_EQ(Events, (std::vector<QString>{QStringLiteral("click")})) << "the selected tab clicked again";
}

TEST_F(KvTabsTest, RefusedChangeKeepsTheTabAndOutOfRangeDeselects)
{
    Build({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    Record();
    // Replaces the handler Record has just installed. It still logs the question, then refuses it,
    // so a single entry proves that neither change event followed.
    Pages->OnChanging = [this](TObject*, int32_t index, bool& allow) {
        Events.push_back(QStringLiteral("changing %1").arg(index));
        allow = false;
    };
    Pages->SetTabIndex(2);
    EXPECT_EQ(Pages->GetTabIndex(), 0);
    EXPECT_EQ(Pages->GetActivePage(), Pages->GetPage(0));
    EXPECT_EQ(Events, (std::vector<QString>{QStringLiteral("changing 2")}));
    // Puts the permissive OnChanging back; with the refusing one still there, the SetTabIndex(0)
    // in the loop could not select a tab again.
    Record();
    // With three tabs, 3 is the first index past the end and -5 lies below it. Both deselect,
    // giving -1, and do so without asking OnChanging or raising a change event.
    for (int32_t value : {3, -5}) {
        // The round before ended at -1, so a tab is selected again first; otherwise the second
        // value would be tried with nothing selected. The events of this step are cleared.
        Pages->SetTabIndex(0);
        Events.clear();
        Pages->SetTabIndex(value);
        EXPECT_EQ(Pages->GetTabIndex(), -1) << value;
        EXPECT_TRUE(Events.empty()) << value;
    }
}

TEST_F(KvTabsTest, KeysWalkPastDisabledTabsAndAskOnce)
{
    Build({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    // UiTest::Key names no control, so the page control must have the focus for the arrow keys to
    // reach it.
    Pages->SetFocus();
    Record();
    // With B disabled, a step right from A has to land on C. This is what the 0 to 2 and 2 to 0
    // cases in the table rely on.
    Pages->GetPage(1)->SetTabEnabled(false);
    struct Step {
        int Key;
        TKvTabOrientation Orientation;
        TKvTabSequence Sequence;
        int32_t From;
        int32_t Expected;
    };
    // Right from the last tab wraps to 0 and Left from 0 wraps to 3. The reverse sequence turns
    // Right into a step back: from 2 past disabled 1 to 0. On a left strip Up is the forward key,
    // so 0 goes past 1 to 2, while Down wraps back to 3, and Home goes to 3 instead of 0.
    for (const Step& s : std::vector<Step>{{Qt::Key_Right, toTop, tsStandard, 0, 2},
                                           {Qt::Key_Right, toTop, tsStandard, 3, 0},
                                           {Qt::Key_Left, toTop, tsStandard, 0, 3},
                                           {Qt::Key_Down, toBottom, tsStandard, 2, 3},
                                           {Qt::Key_Right, toTop, tsReverse, 2, 0},
                                           {Qt::Key_Up, toLeft, tsStandard, 0, 2},
                                           {Qt::Key_Down, toLeft, tsStandard, 0, 3},
                                           {Qt::Key_Home, toTop, tsStandard, 3, 0},
                                           {Qt::Key_End, toTop, tsStandard, 0, 3},
                                           {Qt::Key_Home, toLeft, tsStandard, 0, 3},
                                           {Qt::Key_End, toRight, tsReverse, 3, 0}}) {
        Pages->SetTabOrientation(s.Orientation);
        Pages->SetTabSequence(s.Sequence);
        // Each step starts from its own tab, whatever the previous one selected. The events this
        // raises are cleared, so only those of the key are counted.
        Pages->SetTabIndex(s.From);
        Events.clear();
        UiTest::Key(s.Key);
        EXPECT_EQ(Pages->GetTabIndex(), s.Expected) << s.Key << " " << s.Orientation << " from " << s.From;
        // The search for an enabled tab must not ask along the way: the tab finally reached is
        // asked about exactly once, even when a disabled one was passed.
        EXPECT_EQ(std::count(Events.begin(), Events.end(), QStringLiteral("changing %1").arg(s.Expected)), 1);
        // A tab chosen by key ends with the click event too, so handlers of OnTabClick also see
        // keyboard use.
        EXPECT_EQ(Events.back(), QStringLiteral("click"));
    }
    // Leaves A as the only enabled tab. The search must then stop after going round once instead
    // of looping, and keep the selection at 0.
    for (int32_t i : {2, 3})
        Pages->GetPage(i)->SetTabEnabled(false);
    Pages->SetTabIndex(0);
    UiTest::Key(Qt::Key_Right);
    EXPECT_EQ(Pages->GetTabIndex(), 0) << "nothing else to select";
}

TEST_F(KvTabsTest, AcceleratorAndCtrlTabChangePages)
{
    Build({QStringLiteral("&Itens (F5)"), QStringLiteral("&Dados Cadastrais do Fornecedor (F6)"),
           QStringLiteral("Dados da &Proposta (F7)")});
    // The accelerator is the letter after the ampersand, here the P of the third caption. The
    // control doesn't have to be focused for it; taking the focus is part of the result.
    UiTest::Key(Qt::Key_P, Qt::AltModifier, QStringLiteral("p"));
    EXPECT_EQ(Pages->GetActivePage(), Pages->GetPage(2));
    EXPECT_TRUE(Pages->Focused());
    // With tab 0 hidden, going forward from page 2 wraps past 0 to page 1. Going back from page 1
    // passes 0 as well and wraps to page 2.
    Pages->GetPage(0)->SetTabVisible(false);
    UiTest::Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Pages->GetActivePage(), Pages->GetPage(1)) << "wraps past the hidden tab";
    UiTest::Key(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Pages->GetActivePage(), Pages->GetPage(2));
}

TEST_F(KvTabsTest, AlignTabsSharesTheSpareLengthAndRowsRotate)
{
    Build({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}, 600);
    Pages->SetMultiLine(true);
    Pages->CalcTabsIfNeeded();
    ASSERT_EQ(Pages->GetRowExtent(), 1);
    // The tabs' full length runs from the left edge of the first to the right edge of the last.
    // This holds only while they share one row, which the assertion above makes sure of.
    const int32_t extent = Pages->Tabs().Get(2)->FRawRect.Right - Pages->Tabs().Get(0)->FRawRect.Left;
    const int32_t spare = Pages->TabArea().Width() - extent;
    // Narrows the control until exactly 10 pixels are left over, whatever the font makes of the
    // captions. With 150 spare, for example, the width becomes 600 - 140 = 460.
    Pages->SetWidth(600 - (spare - 10));
    Pages->CalcTabsIfNeeded();
    std::vector<int32_t> before;
    for (int32_t i = 0; i < 3; ++i)
        before.push_back(Pages->Tabs().Get(i)->FRawRect.Width());
    Pages->SetAlignTabs(true);
    Pages->CalcTabsIfNeeded();
    std::vector<int32_t> growth;
    for (int32_t i = 0; i < 3; ++i)
        growth.push_back(Pages->Tabs().Get(i)->FRawRect.Width() - before[static_cast<size_t>(i)]);
    // Ten spare pixels over three tabs give 3 each with 1 left, and the leftover pixel goes to the
    // first tab, hence 4, 3, 3. The whole row is filled, with no gap at the end.
    EXPECT_EQ(growth, (std::vector<int32_t>{4, 3, 3}));

    // Three rows: selecting a tab of the back row brings its row to the front.
    for (int32_t i = 0; i < 6; ++i) {
        auto* sheet = new TKvTabSheet(Form);
        sheet->SetCaption(QStringLiteral("More pages %1").arg(i));
        sheet->SetPageControl(Pages);
    }
    Pages->SetAlignTabs(false);
    Pages->SetTabIndex(0);
    // How many rows a width gives depends on the font, so the width is found by trying, 10 pixels
    // at a time. If three rows never come up, the assertion after the loop stops the test.
    for (int32_t width = 600; width > 100 && Pages->GetRowExtent() != 3; width -= 10) {
        Pages->SetWidth(width);
        Pages->CalcTabsIfNeeded();
    }
    ASSERT_EQ(Pages->GetRowExtent(), 3);
    std::vector<int32_t> rows;
    int32_t back = -1;
    for (int32_t i = 0; i < Pages->Tabs().Count(); ++i) {
        // Notes every tab's row before the selection changes. Row 0 is the one at the card and row
        // 2 the back row here; the first tab found in row 2 is the one to select.
        rows.push_back(Pages->Tabs().Get(i)->FRow);
        if (rows.back() == 2 && back < 0)
            back = i;
    }
    // Rows move as a whole and keep their cyclic order: 2 becomes 0, 0 becomes 1 and 1 becomes 2,
    // which is (row + 1) % 3 for each tab. Without this a tab could be separated from its row
    // neighbours.
    Pages->SetTabIndex(back);
    for (int32_t i = 0; i < Pages->Tabs().Count(); ++i)
        EXPECT_EQ(Pages->Tabs().Get(i)->FRow, (rows[static_cast<size_t>(i)] + 1) % 3) << i;
    UiTest::SaveScreenshot(Form, QStringLiteral("three-rows"));
}

TEST_F(KvTabsTest, ScrollerScrollsOneTabAndRepeatsWhileHeld)
{
    QStringList captions;
    for (int i = 0; i < 12; ++i)
        captions << QStringLiteral("Page number %1").arg(i);
    // Twelve captions can't fit in 300 pixels, so the strip needs its scroller; the two assertions
    // below stop the test if that doesn't hold.
    Build(captions, 300);
    int scrolled = 0;
    Pages->OnScrolledTabs = [&](TObject*) { ++scrolled; };
    ASSERT_TRUE(Pages->ScrollerNeeded());
    ASSERT_NE(Pages->GetScroller(), nullptr);
    EXPECT_EQ(Pages->GetFirstInView(), 0);
    // The strip is at its start already, so scrolling back leaves it there. The event still fires,
    // and a handler can't take it as proof that the first tab changed.
    Pages->ScrollTabs(false);
    EXPECT_EQ(Pages->GetFirstInView(), 0);
    EXPECT_EQ(scrolled, 1) << "fires also when nothing moved";
    Pages->ScrollTabs(true);
    EXPECT_EQ(Pages->GetFirstInView(), 1);
    UiTest::SaveScreenshot(Form, QStringLiteral("scroller"));

    TKvTabScroller* scroller = Pages->GetScroller();
    // Three pixels from the right edge, halfway down, is on the scroller's forward half.
    const TPoint forward{scroller->GetWidth() - 3, scroller->GetHeight() / 2};
    scrolled = 0;
    QElapsedTimer clock;
    clock.start();
    UiTest::MouseDown(scroller, forward);
    // The button stays down while waiting, so these scrolls come from the repeat and not from
    // further clicks.
    EXPECT_TRUE(UiTest::WaitUntil([&] { return scrolled >= 3; }));
    // Read before the release, so the time covers just the period the button was held. It is
    // checked against a lower bound only, as a slow machine may take longer.
    const qint64 held = clock.elapsed();
    UiTest::MouseUp(scroller, forward);
    EXPECT_GE(held, 400 + 100);
    EXPECT_GE(scrolled, 4) << "one more at the release";
    // The count was reset when tab 1 was first in view, and each scroll moves on by one tab. Five
    // scrolls would therefore leave tab 6 in front.
    EXPECT_EQ(Pages->GetFirstInView(), 1 + scrolled);
}

TEST_F(KvTabsTest, HotTrackingEndsWithinATickOffTheStrip)
{
    BuildWithTabHints(1, QStringLiteral("second"));
    UiTest::MouseMove(Pages, TabCentre(1));
    EXPECT_EQ(Pages->GetHotTrackIndex(), 1);
    EXPECT_EQ(Pages->GetHint(), QStringLiteral("second"));
    // This point lies in the form's margin, left of the control, which starts at x = 10. The
    // control gets no further mouse move to react to, so the test has to wait for it to notice
    // that the pointer has gone.
    UiTest::MouseMove(Form, {2, Form->GetClientHeight() - 2});
    EXPECT_TRUE(UiTest::WaitUntil([&] { return Pages->GetHotTrackIndex() < 0; }));
    EXPECT_EQ(Pages->GetHint(), QStringLiteral("own"));
}

// With tab hints, the empty part of the strip shows no hint; the mouse going
// on from there (or from a tab) to the card ends hot tracking and gives the
// control its own hint back.
TEST_F(KvTabsTest, TheCardGivesTheControlItsOwnHintBack)
{
    BuildWithTabHints(0, QStringLiteral("first"));
    // The empty point is at the tab's height, 10 pixels inside the strip's right end. Two short
    // captions in 400 pixels leave that part free, which the assertion below confirms.
    const TPoint tab = TabCentre(0), empty(Pages->TabArea().Right - 10, tab.Y);
    // On the card's frame, below the page.
    const TRect page = Pages->DisplayRect();
    // Halfway between the page's lower edge and the card's: still on the card, but outside the
    // page, so the pointer is over the page control itself and not over the sheet.
    const TPoint card((page.Left + page.Right) / 2, (page.Bottom + Pages->CardRect(0).Bottom) / 2);
    ASSERT_LT(Pages->TabAtPos(empty.X, empty.Y), 0);
    ASSERT_TRUE(PtInRect(Pages->CardRect(0), card) && !PtInRect(page, card) && !PtInRect(Pages->TabArea(), card));
    // An empty string as the expected hint stands for showing none, which differs from the
    // control's own text coming back. The empty strip already ends hot tracking, at index -1, but
    // only the card restores the hint.
    const struct {
        const char* Name;
        std::vector<TPoint> Path;
        const char* Hint;
        int32_t Hot;
    } paths[] = {
        {"a tab", {tab}, "first", 0},
        {"a tab, then the empty strip", {tab, empty}, "", -1},
        {"the empty strip, then the card", {empty, card}, "own", -1},
        {"a tab, the empty strip, then the card", {tab, empty, card}, "own", -1},
        {"a tab, then the card", {tab, card}, "own", -1},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.Name);
        for (const TPoint& p : path.Path)
            UiTest::MouseMove(Pages, p);
        EXPECT_EQ(Pages->GetHint(), QString::fromLatin1(path.Hint));
        EXPECT_EQ(Pages->GetHotTrackIndex(), path.Hot);
        // Ends each path on the card, so the next one starts from the restored hint with no hot
        // tab. For paths that end there anyway, it checks that a repeated move changes nothing.
        UiTest::MouseMove(Pages, card);
        EXPECT_EQ(Pages->GetHint(), QStringLiteral("own"));
    }
}

TEST_F(KvTabsTest, PagesAndTheirErrors)
{
    Build({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // With three pages the valid range is 0 to 2, so these are the nearest wrong values on either
    // side. The message names the refused value and the upper limit, which is the page count less
    // one.
    for (int32_t bad : {3, -1}) {
        try {
            Pages->GetPage(0)->SetPageIndex(bad);
            ADD_FAILURE() << bad;
        } catch (const EKvTabControlError& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("%1 is an invalid PageIndex value. PageIndex must be between 0 and 2")
                          .arg(bad));
        }
    }
    // Setting a page visible from outside throws even for true. Which page shows is decided by the
    // page control, and a page's tab is hidden through SetTabVisible instead.
    EXPECT_THROW(Pages->GetPage(1)->SetVisible(true), EKvTabControlError);
    try {
        Pages->GetPage(1)->SetVisible(true);
    } catch (const EKvTabControlError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("You cannot change the Visible property of a page"));
    }
    std::vector<std::pair<int32_t, int32_t>> moves;
    Pages->OnTabOrderChange = [&](TObject*, int32_t from, int32_t to) { moves.emplace_back(from, to); };
    TKvTabSheet* c = Pages->GetPage(2);
    // Moves C from 2 to 0, which turns A, B, C into C, A, B. The handler gets the old and the new
    // index once, and the tab model follows the pages, so its first caption is C.
    c->SetPageIndex(0);
    EXPECT_EQ(Pages->GetPage(0), c);
    EXPECT_EQ(moves, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}}));
    EXPECT_EQ(Pages->Tabs().Get(0)->FCaption, QStringLiteral("C"));

    // Hiding the active page's tab deselects it; the page stays.
    Pages->SetActivePage(c);
    c->SetTabVisible(false);
    EXPECT_EQ(Pages->GetTabIndex(), -1);
    // The tab index and the page index are separate: with its tab hidden, C is still the active
    // page at position 0 and still visible, although no tab is selected.
    EXPECT_EQ(Pages->GetActivePageIndex(), 0);
    EXPECT_TRUE(c->GetVisible());
    c->SetTabVisible(true);

    EXPECT_FALSE(Pages->GetUseColoredTabs());
    // Nothing else is switched on here: giving a page a colour of its own in code is enough to
    // turn coloured tabs on.
    Pages->GetPage(1)->SetSheetColor(0x00C0FFC0);
    EXPECT_TRUE(Pages->GetUseColoredTabs());

    // Closing needs a handler that allows it; then the tab before is selected.
    Pages->SetActivePage(Pages->GetPage(0));
    // Without an OnClose handler the call does nothing, so the count stays at 3.
    Pages->CloseActiveTab();
    EXPECT_EQ(Pages->GetPageCount(), 3);
    // The handler leaves its bool alone, which shows that it arrives as true: assigning a handler
    // is enough to allow closing.
    Pages->OnClose = [](TObject*, bool&) {};
    Pages->CloseActiveTab();
    EXPECT_EQ(Pages->GetPageCount(), 2);
    // C was closed at position 0, where no tab comes before it, so the selection stays at 0 and
    // falls on A, which moved up.
    EXPECT_EQ(Pages->GetTabIndex(), 0);
    EXPECT_EQ(Pages->GetActivePage(), Pages->GetPage(0));
    EXPECT_EQ(Pages->GetActivePage()->GetCaption(), QStringLiteral("A"));
}

// Freeing the active page leaves no page active and no tab selected; when
// the active page's tab moves (an earlier tab hidden or shown again), its
// new position is selected as a click would select it.
TEST_F(KvTabsTest, TheSelectionFollowsTheActivePage)
{
    // At 120 pixels instead of the usual 400, having the selected tab in view after each step is
    // less of a given, which is what the check at the end of the loop is for.
    Build({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}, 120);
    TKvTabSheet* c = Pages->GetPage(2);
    Pages->SetActivePage(c);
    Record();
    // Each step goes on from the state the one before left. C starts at 2; hiding A makes it 1,
    // showing A again makes it 2, and moving B to the end gives A, C, D, B, so C is at 1.
    const struct {
        const char* Name;
        std::function<void()> Act;
        int32_t Tab;
    } moves[] = {
        {"an earlier tab hidden", [this] { Pages->GetPage(0)->SetTabVisible(false); }, 1},
        {"shown again", [this] { Pages->GetPage(0)->SetTabVisible(true); }, 2},
        {"an earlier page moved after it", [this] { Pages->GetPage(1)->SetPageIndex(3); }, 1},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.Name);
        Events.clear();
        move.Act();
        EXPECT_EQ(Pages->GetActivePage(), c);
        EXPECT_EQ(Pages->GetTabIndex(), move.Tab);
        // The active page never changes, yet the full series is raised because the tab index does.
        // The click is missing, as no mouse or key was involved.
        EXPECT_EQ(Events, (std::vector<QString>{QStringLiteral("changing %1").arg(move.Tab), QStringLiteral("change"),
                                                QStringLiteral("page change")}));
        EXPECT_TRUE(Pages->TabIndexInView(move.Tab));
    }

    Events.clear();
    delete c;
    EXPECT_EQ(Pages->GetActivePage(), nullptr);
    EXPECT_EQ(Pages->GetActivePageIndex(), -1);
    EXPECT_EQ(Pages->GetTabIndex(), -1);
    EXPECT_EQ(Pages->GetPageCount(), 3);
    // Freeing the active page can't be refused, so OnChanging isn't asked. OnChange stays silent
    // as well, although the tab index drops to -1.
    EXPECT_EQ(Events, std::vector<QString>{QStringLiteral("page change")});
}

// A page leaving its page control, freed or taken by another one, leaves
// none active there when it was the active one, as setting ActivePage to
// none does (OnPageChange, the page hidden); another page leaves quietly.
TEST_F(KvTabsTest, ThePageThatLeavesTakesTheActivationAlong)
{
    Build({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E")});
    auto* other = new TKvPageControl(Form);
    other->SetBounds(10, 10, 100, 100);
    other->SetParent(Form);
    Record();
    // Each case uses up one of the five pages, so the counts run 5, 4, 3, 2 and end at 1. The
    // order leaves a page behind the active one for both inactive cases.
    const struct {
        const char* Name;
        bool Freed;
        bool Active;
    } leaves[] = {{"an inactive page freed", true, false},
                  {"an inactive page taken", false, false},
                  {"the active page taken", false, true},
                  {"the active page freed", true, true}};
    for (const auto& leave : leaves) {
        SCOPED_TRACE(leave.Name);
        // A page after the active one: the active page's tab stays where it is.
        Pages->SetActivePage(Pages->GetPage(0));
        // Page 0 is the active one, and the last page stands for an inactive one. Taking it from
        // the end keeps the active page's index, so no reselection adds events.
        TKvTabSheet* page = Pages->GetPage(leave.Active ? 0 : Pages->GetPageCount() - 1);
        TKvTabSheet* active = Pages->GetActivePage();
        const int32_t count = Pages->GetPageCount();
        std::vector<QString> hidden;
        // The handler refers to a vector that lives for one round only, so it must not outlast the
        // round on a page that survives.
        page->OnHide = [&](TObject*) { hidden.push_back(QStringLiteral("hidden")); };
        Events.clear();
        if (leave.Freed)
            delete page;
        else
            page->SetPageControl(other);
        EXPECT_EQ(Pages->GetPageCount(), count - 1);
        EXPECT_EQ(Pages->GetActivePage(), leave.Active ? nullptr : active);
        // When the active page has left there is no active page to ask, so the tab index is
        // compared with -1; the other branch runs only while one exists.
        EXPECT_EQ(Pages->GetTabIndex(), leave.Active ? -1 : Pages->GetActivePage()->GetTabIndex());
        EXPECT_EQ(Events, leave.Active ? std::vector<QString>{QStringLiteral("page change")} : std::vector<QString>{});
        EXPECT_EQ(hidden.size(), leave.Active ? 1u : 0u);
        // A page taken by the other control lives on, and its handler would point to the vector of
        // a finished round. A freed page must not be touched any more.
        if (!leave.Freed)
            page->OnHide = nullptr;
    }
}

TEST_F(KvTabsTest, LoadingActivatesThePageSilentlyAndShowsIt)
{
    Form->SetClientSize(400, 200);
    Pages = new TKvPageControl(Form);
    // Puts the control in its loading state before the pages join, as reading from a stream would.
    // Selections made from here to Loaded are only remembered.
    Pages->Loading();
    std::vector<TKvTabSheet*> sheets;
    std::vector<QString> shown;
    for (const char* caption : {"A", "B", "C"}) {
        auto* sheet = new TKvTabSheet(Form);
        sheet->SetCaption(QString::fromLatin1(caption));
        // Sheets are captured by value and the list by reference. The list outlives the handlers'
        // use, and it shows which pages came up and in what order.
        sheet->OnShow = [&shown, sheet](TObject*) { shown.push_back(sheet->GetCaption()); };
        sheet->SetPageControl(Pages);
        sheets.push_back(sheet);
    }
    Pages->SetParent(Form);
    // Deliberately at odds with the active page set next: index 2 is C, while the active page is
    // B. After Loaded, B has to win and the tab index has to be 1.
    Pages->SetTabIndex(2);
    Pages->SetActivePage(sheets[1]);
    // Installed before Loaded, so any change event raised while the page is being activated would
    // end up in the log.
    Record();
    static_cast<TComponent*>(Pages)->Loaded();
    UiTest::ShowForm(Form);
    EXPECT_EQ(Pages->GetActivePage(), sheets[1]);
    EXPECT_EQ(Pages->GetTabIndex(), 1) << "the streamed tab index plays no part";
    EXPECT_TRUE(Events.empty());
    // Only B is ever shown. If the first page had been activated on the way, A would stand in the
    // list before it.
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("B")}));
    EXPECT_FALSE(sheets[0]->GetVisible());

    // A default page set for loading wins over the streamed active page.
    Pages->Loading();
    Pages->SetActivePage(sheets[0]);
    // Names C as the default while A is the active page set for loading. Loaded picks C, and A
    // must not be left visible beside it.
    Pages->SetActivePageDefault(sheets[2]);
    static_cast<TComponent*>(Pages)->Loaded();
    EXPECT_EQ(Pages->GetActivePage(), sheets[2]);
    EXPECT_FALSE(sheets[0]->GetVisible());
    EXPECT_FALSE(sheets[1]->GetVisible());
    EXPECT_TRUE(Events.empty());
    // Freeing the page has to clear the control's reference to it as well, otherwise the next load
    // would activate a page that no longer exists.
    delete sheets[2];
    EXPECT_EQ(Pages->GetActivePageDefault(), nullptr);
}

TEST_F(KvTabsTest, StreamKeepsTheTabDepthAndThePageOrder)
{
    Build({QStringLiteral("One"), QStringLiteral("Two")});
    Pages->SetName(QStringLiteral("PC"));
    // Switched on so that it is written to the stream; the properties checked as absent below are
    // ones this test leaves alone.
    Pages->SetBoldCurrentTab(true);
    TBytesStream stream;
    WriteComponentToStream(stream, Pages);
    const QString text = QString::fromUtf8(ObjectBinaryToText(stream.GetBytes()));
    // The tab depth is written although the test never sets it. The expected value is read from
    // the control, since it isn't a fixed number here.
    EXPECT_TRUE(text.contains(QStringLiteral("FixedDimension = %1").arg(Pages->GetFixedDimension())))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("BoldCurrentTab = True")));
    EXPECT_FALSE(text.contains(QStringLiteral("BackgroundColor")));
    EXPECT_FALSE(text.contains(QStringLiteral("Visible")));
    // An unknown name for an enumeration has to make reading fail instead of falling back to some
    // default style. Should it not throw, the unique_ptr frees the component that was read.
    TBytesStream bad(ObjectTextToBinary("object P: TKvPageControl\r\n  TabStyle = tsNoSuchStyle\r\nend\r\n"));
    EXPECT_ANY_THROW(std::unique_ptr<TComponent>(ReadComponentFromStream(bad, nullptr)));
}

TEST_F(KvTabsTest, DraggingTheActiveTabMovesItsPage)
{
    Build({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    Pages->SetAllowTabDragging(true);
    std::vector<std::pair<int32_t, int32_t>> moves;
    Pages->OnTabOrderChange = [&](TObject*, int32_t from, int32_t to) { moves.emplace_back(from, to); };
    const QImage before = UiTest::Grab(Form);
    const TPoint from = TabCentre(0), to = TabCentre(2);
    UiTest::MouseDown(Pages, from);
    // A first short move of 10 pixels turns the press into a drag before the pointer jumps to the
    // third tab.
    UiTest::MouseMove(Pages, {from.X + 10, from.Y}, Qt::NoModifier);
    UiTest::MouseMove(Pages, to);
    UiTest::ProcessEvents();
    EXPECT_NE(UiTest::Grab(Form), before) << "the indicator shows";
    UiTest::MouseUp(Pages, to);
    // One drop gives one move, from 0 to 2, however many tabs the pointer passed. The pages are
    // then B, C, A.
    EXPECT_EQ(moves, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}}));
    EXPECT_EQ(Pages->GetPage(2)->GetCaption(), QStringLiteral("A"));

    // Escape cancels a drag: nothing moves, the indicator goes.
    const TPoint a = TabCentre(2), c = TabCentre(0);
    // A now sits at the end, so this drag goes the other way, towards the first tab, and would
    // change the order if it weren't cancelled.
    UiTest::MouseDown(Pages, a);
    UiTest::MouseMove(Pages, {a.X - 10, a.Y});
    UiTest::MouseMove(Pages, c);
    EXPECT_TRUE(Pages->Dragging());
    UiTest::Key(Qt::Key_Escape);
    // The release after Escape must not count as a drop: the list of moves still has the single
    // entry from the first drag.
    UiTest::MouseUp(Pages, c);
    EXPECT_FALSE(Pages->Dragging());
    EXPECT_EQ(moves.size(), 1u);
    UiTest::ProcessEvents();
    // The picture after the cancel is compared with one after a full repaint. Any remains of the
    // indicator would be in the first and not in the second.
    const QImage cancelled = UiTest::Grab(Form);
    Form->Invalidate();
    Form->Update();
    EXPECT_EQ(UiTest::Grab(Form), cancelled);

    // The indicator drawn twice leaves the window as it was.
    Pages->Update();
    // Taken after a forced paint, so that no pending repaint can account for a difference between
    // the pictures.
    const QImage clean = UiTest::Grab(Form);
    const TRect indicator = Pages->DragIndicatorRect(1);
    Pages->DrawDragIndicator(indicator);
    EXPECT_NE(UiTest::Grab(Form), clean);
    // Drawing undoes itself when repeated with the same rectangle. Erasing the indicator therefore
    // needs exactly the rectangle it was drawn with, and nothing repainted in between.
    Pages->DrawDragIndicator(indicator);
    EXPECT_EQ(UiTest::Grab(Form), clean);
}

TEST_F(KvTabsTest, DraggingBeyondTheStripScrollsIt)
{
    QStringList captions;
    for (int i = 0; i < 12; ++i)
        captions << QStringLiteral("Page number %1").arg(i);
    Build(captions, 300);
    Pages->SetAllowTabDragging(true);
    ASSERT_TRUE(Pages->ScrollerNeeded());
    const TPoint from = TabCentre(0);
    UiTest::MouseDown(Pages, from);
    UiTest::MouseMove(Pages, {from.X + 10, from.Y});
    UiTest::MouseMove(Pages, TabCentre(1));
    // Five pixels past the control's right edge. The pointer doesn't move again, so the scrolling
    // has to go on by itself while the button is held.
    UiTest::MouseMove(Pages, {Pages->GetWidth() + 5, from.Y});
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(UiTest::WaitUntil([&] { return Pages->GetFirstInView() >= 2; }));
    // At least 650 ms for two scrolls. The clock starts only after the pointer has left the strip,
    // so the measured time may fall slightly short of the full wait, which the 50 allows for.
    EXPECT_GE(clock.elapsed(), 400 + 300 - 50);
    UiTest::MouseUp(Pages, {Pages->GetWidth() + 5, from.Y});
    // Read after the release and compared again once waiting events have been handled, so a scroll
    // still queued would show up.
    const int32_t first = Pages->GetFirstInView();
    UiTest::ProcessEvents();
    EXPECT_EQ(Pages->GetFirstInView(), first) << "the scrolling stops with the drag";
}

TEST_F(KvTabsTest, ColouredTabsAndThePaintingEvents)
{
    Build({QStringLiteral("Verde"), QStringLiteral("Quase branco")});
    Pages->GetPage(0)->SetSheetColor(0x0080C080);
    Pages->GetPage(1)->SetSheetColor(0x00FAFAFA);
    Pages->Update();
    // Near white, the unselected tab's gradient ends in the face colour
    // rather than a darker tone of its own.
    const TRect tab = Pages->TabClientRect(1);
    // Samples the last pixel row of the unselected tab, where it meets the card, 4 pixels right of
    // the middle.
    const TColor cardSide =
        UiTest::PixelColor(UiTest::Grab(Pages), (tab.Left + tab.Right) / 2 + 4, tab.Bottom - 1);
    // Adds up the differences of the three colour channels. System colours such as clBtnFace hold
    // no channels of their own, so ColorToRGB must resolve them first. Between 0x00000000 and
    // 0x00010203 the distance is 3 + 2 + 1 = 6.
    auto distance = [](TColor a, TColor b) {
        a = ColorToRGB(a);
        b = ColorToRGB(b);
        return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
               std::abs(GetBValue(a) - GetBValue(b));
    };
    // Asks which of two colours the pixel is nearer to instead of naming an exact one, since the
    // last row of a gradient need not reach its end colour.
    EXPECT_LT(distance(cardSide, clBtnFace), distance(cardSide, DarkerColor(0x00FAFAFA, 40)));
    // The card takes the selected tab's colour.
    const TRect card = Pages->CardRect(0);
    EXPECT_EQ(UiTest::PixelColor(UiTest::Grab(Pages), card.Left + 20, card.Bottom - 20), TColor(0x0080C080));

    // Every painting step can be taken over.
    std::vector<int32_t> tabs, rows;
    bool background = false;
    // Sets handled, so the red fill stands in place of the usual background. The two handlers
    // below leave it alone: they only note the calls, and the normal painting goes on.
    Pages->OnPaintBackground = [&](TObject*, TCanvas* canvas, const TRect& r, bool& handled) {
        background = true;
        canvas->FillSolidRect(r, clRed);
        handled = true;
    };
    Pages->OnPaintTabBackground = [&](TObject*, TCanvas*, int32_t index, const TRect&, bool&) {
        tabs.push_back(index);
    };
    Pages->OnPaintCardBackground = [&](TObject*, TCanvas*, int32_t row, const TRect&, bool&) {
        rows.push_back(row);
    };
    // Answers for the selected state of tab 0 only; every other text keeps its usual colour
    // because handled stays as it came.
    Pages->OnGetTextColor = [](TObject*, int32_t index, TKvTextStyle style, TColor& color, bool& handled) {
        if (index == 0 && style == tsSelected) {
            color = clBlue;
            handled = true;
        }
    };
    Pages->Invalidate();
    Pages->Update();
    EXPECT_TRUE(background);
    // The selected tab is painted after its neighbour, so it lies on top where the two shapes
    // overlap.
    EXPECT_EQ(tabs, (std::vector<int32_t>{1, 0})) << "the selected tab last";
    EXPECT_EQ(rows, (std::vector<int32_t>{0}));
    const QImage shot = UiTest::Grab(Pages);
    // The top right corner is beyond both tabs, so it shows the background and therefore the
    // handler's red.
    EXPECT_EQ(UiTest::PixelColor(shot, Pages->GetWidth() - 1, 0), clRed);
    const TRect first = Pages->TabClientRect(0);
    // Smoothed text blends into the tab, so hardly a pixel need be pure blue. One that is strongly
    // blue (above 180) with little red and green (below 120) is enough, and the green tab colour
    // itself can't meet that.
    bool blue = false;
    for (int32_t x = first.Left; x < first.Right; ++x)
        for (int32_t y = first.Top; y < first.Bottom; ++y)
            if (const TColor c = UiTest::PixelColor(shot, x, y);
                GetBValue(c) > 180 && GetRValue(c) < 120 && GetGValue(c) < 120)
                blue = true;
    EXPECT_TRUE(blue) << "the caption in the event's colour";
}

TEST_F(KvTabsTest, CardOutlineOpensUnderTheSelectedTabAndCastsAShadow)
{
    Build({QStringLiteral("One"), QStringLiteral("Two")});
    // A colour unlike the system ones, so the shadow's blend with the parent can be told from the
    // frame and from the button face.
    Form->SetColor(0x00C08040);
    Pages->Invalidate();
    Pages->Update();
    const QImage shot = UiTest::Grab(Pages);
    const TRect card = Pages->CardRect(0);
    const TColor frame = ColorToRGB(clBtnShadow);
    const TColor parent = 0x00C08040;
    const int32_t midY = (card.Top + card.Bottom) / 2, midX = (card.Left + card.Right) / 2;
    struct Probe {
        int32_t X, Y;
        TColor Expected;
        const char* What;
    };
    const TRect selected = Pages->TabClientRect(0), other = Pages->TabClientRect(1);
    // Right and Bottom lie just outside the card's rectangle. The outer shadow takes them, the
    // inner shadow takes Right - 1 and Bottom - 1, and so the frame is found two inside, at Right
    // - 2 and Bottom - 2. On the left there is no shadow and the frame is the edge itself.
    for (const Probe& p : std::vector<Probe>{
             {card.Left, midY, frame, "left edge"},
             {card.Right - 2, midY, frame, "right edge, two inside"},
             {midX, card.Bottom - 2, frame, "bottom edge, two inside"},
             {card.Right - 1, midY, MixColors(clBlack, parent, 30), "inner shadow column"},
             {card.Right, midY, MixColors(clBlack, parent, 15), "outer shadow column"},
             {midX, card.Bottom - 1, MixColors(clBlack, parent, 30), "inner shadow row"},
             {midX, card.Bottom, MixColors(clBlack, parent, 15), "outer shadow row"},
             {card.Right - 1, card.Top, MixColors(clBlack, parent, 15), "soft corner"},
             {(other.Left + other.Right) / 2, card.Top, frame, "top edge under another tab"},
         })
        EXPECT_EQ(UiTest::PixelColor(shot, p.X, p.Y), p.Expected) << p.What;
    // The frame line must be interrupted here, so that the selected tab and the card look like one
    // surface; under the other tab the same row shows the frame.
    EXPECT_NE(UiTest::PixelColor(shot, (selected.Left + selected.Right) / 2, card.Top), frame)
        << "open under the selected tab";
}

TEST_F(KvTabsTest, SaveResourcesDropsHiddenPagesWindowsAndShowingMakesThemAgain)
{
    Build({QStringLiteral("A"), QStringLiteral("B")});
    auto* edit = new TEdit(Form);
    edit->SetParent(Pages->GetPage(1));
    edit->SetText(QStringLiteral("kept"));
    // Page 1 is shown once first so that the edit gets a window. Without it, the later check that
    // the window is gone would prove nothing.
    Pages->SetActivePage(Pages->GetPage(1));
    UiTest::ProcessEvents();
    ASSERT_TRUE(edit->HandleAllocated());
    Pages->SetActivePage(Pages->GetPage(0));
    // Takes effect at once on pages hidden already: the window of page 1 goes, and those of the
    // controls on it go too.
    Pages->SetSaveResources(true);
    EXPECT_FALSE(Pages->GetPage(1)->HandleAllocated());
    EXPECT_FALSE(edit->HandleAllocated());
    // Showing the page makes the windows again. The edit object itself was never freed, so its
    // text outlives the window.
    Pages->SetActivePage(Pages->GetPage(1));
    UiTest::ProcessEvents();
    EXPECT_TRUE(edit->HandleAllocated());
    EXPECT_FALSE(Pages->GetPage(0)->HandleAllocated()) << "the page left behind lets its window go";
    edit->SetFocus();
    // Puts the caret behind the text, so the typed character is appended to give "kept!" wherever
    // the caret stood in the new window.
    UiTest::Key(Qt::Key_End);
    UiTest::TypeText(QStringLiteral("!"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("kept!"));
    UiTest::SaveScreenshot(Form, QStringLiteral("page-made-again"));
}

TEST_F(KvTabsTest, MenuButtonListsTheTabsAndCloseButtonsAskFirst)
{
    Build({QStringLiteral("Zeta"), QStringLiteral("&Alfa"), QStringLiteral("Meio")});
    Pages->GetPage(2)->SetTabEnabled(false);
    Pages->SetShowMenuButton(true);
    Pages->SetShowCloseButton(true);
    Pages->Update();
    ASSERT_NE(Pages->GetMenuButton(), nullptr);
    std::vector<UiTest::TMenuEntry> shown;
    // Arranged before the click that opens the menu. The entry is named without its ampersand, and
    // the list of entries is handed back through shown.
    UiTest::ChooseMenuItem({QStringLiteral("Alfa")}, &shown);
    UiTest::Click(Pages->GetMenuButton());
    ASSERT_EQ(shown.size(), 3u);
    // The menu is in alphabetical order, not in the order of the strip: Alfa, Meio, Zeta. The
    // disabled Meio is listed but greyed, and the active Zeta carries the check mark.
    EXPECT_EQ(shown[0].Text, QStringLiteral("&Alfa"));
    EXPECT_EQ(shown[2].Text, QStringLiteral("Zeta"));
    EXPECT_TRUE(shown[2].Checked);
    EXPECT_FALSE(shown[1].Enabled);
    EXPECT_EQ(Pages->GetActivePage(), Pages->GetPage(1));

    int asked = 0;
    Pages->OnClose = [&](TObject*, bool& allow) {
        ++asked;
        // Refuses the first request and allows the second, so one handler covers both outcomes:
        // three pages after the first click, two after the second.
        allow = asked > 1;
    };
    UiTest::Click(Pages->GetCloseButton());
    EXPECT_EQ(Pages->GetPageCount(), 3);
    UiTest::Click(Pages->GetCloseButton());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Pages->GetPageCount(), 2);
    // The closed page was Alfa at position 1, so the selection goes to the tab before it, Zeta at
    // 0, and not on to Meio.
    EXPECT_EQ(Pages->GetActivePage()->GetCaption(), QStringLiteral("Zeta"));
}

// The strip's buttons answer any mouse button and hold the mouse while
// pressed; the close button on the selected tab answers the left button
// only and leaves the mouse free.
TEST_F(KvTabsTest, StripButtonsAnswerEveryMouseButtonTheActiveTabCloseButtonOnlyTheLeft)
{
    QStringList captions;
    for (int i = 0; i < 12; ++i)
        captions << QStringLiteral("Page number %1").arg(i);
    Build(captions, 360);
    Pages->SetShowCloseButton(true);
    Pages->SetShowMenuButton(true);
    Pages->SetShowCloseButtonOnActiveTab(true);
    Pages->Update();
    int asked = 0;
    Pages->OnClose = [&](TObject*, bool& allow) {
        ++asked;
        // Always refuses, so all twelve pages are still there for the next mouse button and only
        // the number of requests has to be checked.
        allow = false;
    };
    const struct {
        const char* Name;
        Qt::MouseButton Button;
        bool ActiveTabClose;
    } cases[] = {
        {"left", Qt::LeftButton, true},
        {"right", Qt::RightButton, false},
        {"middle", Qt::MiddleButton, false},
    };
    // Goes up by one each round, to pages 3, 4 and 5. The menu thus always picks a page that isn't
    // active yet, and a menu that did nothing would be noticed.
    int menuPage = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Pressed and released at a point, noting whether the press held
        // the mouse.
        auto press = [&](TControl* button, TPoint at) {
            UiTest::MouseMove(button, at);
            UiTest::MouseDown(button, at, c.Button);
            // Has to be asked between press and release, as the release gives the mouse up again.
            const bool held = GetCaptureControl() == button;
            UiTest::MouseUp(button, at, c.Button);
            return held;
        };
        auto centre = [](const TControl* button) { return TPoint{button->GetWidth() / 2, button->GetHeight() / 2}; };
        TKvTabScroller* scroller = Pages->GetScroller();
        ASSERT_NE(scroller, nullptr);
        const int32_t first = Pages->GetFirstInView();
        EXPECT_TRUE(press(scroller, {scroller->GetWidth() - 3, scroller->GetHeight() / 2}));
        // Only asks that the strip moved on, not by how many tabs. The position is read anew each
        // round because choosing from the menu may scroll the strip.
        EXPECT_GT(Pages->GetFirstInView(), first) << "scroller";

        asked = 0;
        EXPECT_TRUE(press(Pages->GetCloseButton(), centre(Pages->GetCloseButton())));
        EXPECT_EQ(asked, 1) << "close button";

        const QString wanted = QStringLiteral("Page number %1").arg(menuPage);
        UiTest::ChooseMenuItem({wanted});
        EXPECT_TRUE(press(Pages->GetMenuButton(), centre(Pages->GetMenuButton())));
        EXPECT_EQ(Pages->GetActivePage()->GetCaption(), wanted) << "menu button";
        ++menuPage;

        // Looked up after the menu has changed the active page, since the button sits on whichever
        // tab is selected.
        TKvActiveTabCloseButton* onTab = Pages->GetActiveTabCloseButton();
        ASSERT_NE(onTab, nullptr);
        ASSERT_TRUE(onTab->GetVisible());
        asked = 0;
        EXPECT_FALSE(press(onTab, centre(onTab)));
        EXPECT_EQ(asked, c.ActiveTabClose ? 1 : 0) << "close button on the tab";
    }
}

TEST(KvPageControlStream, ReadsPagesActivePageAndTabDepth)
{
    UiTest::TUiApp app;
    // ActivePage names S2 before that object appears in the text, so the reference can only be
    // resolved once the pages have been read. TabIndex = 0 contradicts it on purpose: the active
    // page wins, and the tab index ends up as 1.
    TBytesStream stream(ObjectTextToBinary("object PC: TKvPageControl\r\n"
                                           "  Width = 300\r\n"
                                           "  ActivePage = S2\r\n"
                                           "  BoldCurrentTab = True\r\n"
                                           "  TabIndex = 0\r\n"
                                           "  FixedDimension = 19\r\n"
                                           "  object S1: TKvTabSheet\r\n"
                                           "    Caption = '&Itens (F5)'\r\n"
                                           "    Color = 15790320\r\n"
                                           "  end\r\n"
                                           "  object S2: TKvTabSheet\r\n"
                                           "    Caption = 'Dados da &Proposta (F7)'\r\n"
                                           "  end\r\n"
                                           "end\r\n"));
    // No existing component is passed in, so the reader creates one, and the unique_ptr owns it;
    // pages below is just a view of the same object.
    std::unique_ptr<TComponent> read(ReadComponentFromStream(stream, nullptr));
    auto* pages = dynamic_cast<TKvPageControl*>(read.get());
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->GetFixedDimension(), 19) << "kept until the first layout";
    ASSERT_EQ(pages->GetPageCount(), 2);
    EXPECT_EQ(pages->GetPage(0)->GetCaption(), QStringLiteral("&Itens (F5)"));
    EXPECT_EQ(pages->GetActivePage(), pages->GetPage(1));
    EXPECT_EQ(pages->GetTabIndex(), 1);
    EXPECT_FALSE(pages->GetUseColoredTabs()) << "a streamed colour never turns coloured tabs on";
    EXPECT_FALSE(pages->GetPage(0)->GetVisible());
    // The page area starts one pixel below the tabs, so a streamed depth of 19 puts its top at 20.
    EXPECT_EQ(pages->DisplayRect().Top, 19 + 1);
}

} // namespace

// A control docked on the page control gets a page of its caption's first
// line, once; a double click on that tab floats it and frees the page.
TEST_F(KvTabsTest, DockedControlsGetAPageAndADoubleClickFloatsThem)
{
    Build({QStringLiteral("A")});
    auto* panel = new TPanel(Form);
    // Two lines, so that the page's caption shows whether only the first is taken.
    panel->SetCaption(QStringLiteral("Encaixado\r\nsegunda linha"));
    // Refusal is reported by a null result and not by an exception. The same answer comes for a
    // control that is docked here already, which keeps it from getting a second page.
    EXPECT_EQ(Pages->DockControl(panel), nullptr) << "not a dock site";
    Pages->SetDockSite(true);
    TKvTabSheet* sheet = Pages->DockControl(panel);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Pages->DockControl(panel), nullptr) << "docked already";
    EXPECT_EQ(sheet->GetCaption(), QStringLiteral("Encaixado"));
    EXPECT_EQ(Pages->GetActivePage(), sheet);
    EXPECT_EQ(panel->GetParent(), sheet);
    EXPECT_EQ(panel->GetAlign(), alClient);
    EXPECT_EQ(Pages->DockedControlOf(sheet), panel);
    Pages->Update();

    // Tab 1 is the docked panel's page, as page 0 was there before. The double click gives the
    // panel a form of its own as parent and takes the page away.
    UiTest::DoubleClick(Pages, TabCentre(1));
    auto* floating = dynamic_cast<TForm*>(panel->GetParent());
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->GetVisible());
    EXPECT_EQ(Pages->GetPageCount(), 1);
    EXPECT_EQ(Pages->GetActivePage(), Pages->GetPage(0));
    delete floating;
}

// A floating control dragged over a dock-site page control shows the whole
// page control as the dock rectangle and docks on a page of its own; the
// page then follows the control's caption and visibility until it leaves.
// A click on the page's tab leaves it docked; dragging the tab onto a
// dock-site panel undocks it there (asked through OnUnDock) and frees its
// page; dragged nowhere, it floats where the drag ended.
TEST_F(KvTabsTest, DraggedControlsDockOnAPageThatFollowsThemAndLeaveByTheirTab)
{
    Build({QStringLiteral("A")});
    // Makes room for the panel, which spans x from 450 to 650, beside the page control, which ends
    // at 410. The gap between them is used at the end as a place that no site covers.
    Form->SetClientSize(700, 240);
    Pages->SetDockSite(true);
    auto* panel = new TKvPanel(Form);
    panel->SetBounds(450, 10, 200, 200);
    panel->SetParent(Form);
    panel->SetDockSite(true);
    auto* control = new TPanel(Form);
    control->SetCaption(QStringLiteral("Encaixado"));
    control->SetBounds(0, 0, 80, 60);
    UiTest::ShowForm(Form);
    // Starts the control off floating, below the form's client height of 240, so that the docking
    // drag begins away from both sites.
    FloatControl(control, Form->ClientToScreen(TPoint(500, 300)));

    BeginDock(control);
    const TPoint over = Pages->ClientToScreen(TPoint(200, 100));
    // Mouse positions are given relative to the control being dragged, so the target is turned
    // into screen coordinates first and then into the control's own.
    UiTest::MouseMove(control, control->ScreenToClient(over));
    auto* drag = dynamic_cast<TDragDockObject*>(DragObject());
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(drag->DockFrameShown());
    const TPoint origin = Pages->ClientToScreen(TPoint(0, 0));
    // The rectangle is in screen coordinates and covers the full 400 by 200 of the page control,
    // not just the area of a page.
    EXPECT_EQ(drag->GetDockRect(), (TRect{origin.X, origin.Y, origin.X + 400, origin.Y + 200}));
    UiTest::MouseUp(control, control->ScreenToClient(over));
    ASSERT_EQ(Pages->GetPageCount(), 2);
    TKvTabSheet* sheet = Pages->GetPage(1);
    EXPECT_EQ(Pages->DockedControlOf(sheet), control);
    EXPECT_EQ(Pages->GetActivePage(), sheet);
    EXPECT_EQ(control->GetParent(), sheet);
    Pages->Update();
    UiTest::SaveScreenshot(Form, QStringLiteral("pagina-encaixada"));

    struct Case {
        const char* Caption;
        bool Visible;
        const char* PageCaption;
    };
    // The page takes the first line of each new caption, also while the control is hidden, and its
    // tab is shown or hidden along with the control. The last case makes it visible again for the
    // clicks that follow.
    const Case cases[] = {{"Novo nome\r\nsegunda", true, "Novo nome"},
                          {"Oculto", false, "Oculto"},
                          {"Outra vez", true, "Outra vez"}};
    for (const Case& c : cases) {
        control->SetCaption(QString::fromLatin1(c.Caption));
        control->SetVisible(c.Visible);
        EXPECT_EQ(sheet->GetCaption(), QString::fromLatin1(c.PageCaption)) << c.Caption;
        EXPECT_EQ(sheet->GetTabVisible(), c.Visible) << c.Caption;
    }

    std::vector<QString> events;
    Pages->OnUnDock = [&](TObject*, TControl* client, TWinControl* target, bool&) {
        // Both comparisons are logged as 1 or 0, so "undock 1 to 1" says that the right control
        // left for the right target. The bool is left alone, which lets the undocking go ahead.
        events.push_back(QStringLiteral("undock %1 to %2").arg(client == control).arg(target == panel));
    };
    Pages->Update();
    // A click on the page's tab leaves the control docked in it.
    UiTest::Click(Pages, TabCentre(1));
    // A press and release without a move must leave no drag behind, and OnUnDock must not have
    // been asked.
    EXPECT_EQ(DragObject(), nullptr);
    EXPECT_EQ(control->GetParent(), sheet);
    EXPECT_EQ(Pages->GetPageCount(), 2);
    EXPECT_TRUE(events.empty());
    UiTest::MouseDown(Pages, TabCentre(1));
    EXPECT_EQ(control->GetParent(), sheet) << "until the drag ends";
    const TPoint onPanel = panel->ClientToScreen(TPoint(100, 100));
    // The press went to the tab, but from then on the docked control is what is being dragged, so
    // the moves and the release go to it.
    UiTest::MouseMove(control, control->ScreenToClient(onPanel));
    UiTest::MouseUp(control, control->ScreenToClient(onPanel));
    EXPECT_EQ(events, std::vector<QString>{QStringLiteral("undock 1 to 1")});
    EXPECT_EQ(control->GetParent(), panel);
    EXPECT_EQ(Pages->GetPageCount(), 1);
    EXPECT_EQ(control->GetHostDockSite(), nullptr);
    // Once the control has left, its caption must no longer reach the page control: the remaining
    // page keeps its own.
    control->SetCaption(QStringLiteral("Depois"));
    EXPECT_EQ(Pages->GetPage(0)->GetCaption(), QStringLiteral("A"));

    // Dragged by its tab to where no site takes it, a control floats there.
    auto* other = new TPanel(Form);
    other->SetBounds(0, 0, 80, 60);
    Pages->DockControl(other);
    Pages->Update();
    UiTest::MouseDown(Pages, TabCentre(1));
    // This point is right of the page control, which ends at 410, and left of the panel, which
    // starts at 450, so no dock site takes the control.
    const TPoint nowhere = Form->ClientToScreen(TPoint(420, 225));
    UiTest::MouseMove(other, other->ScreenToClient(nowhere));
    UiTest::MouseUp(other, other->ScreenToClient(nowhere));
    auto* floating = dynamic_cast<TCustomDockForm*>(other->GetParent());
    ASSERT_NE(floating, nullptr);
    // The floating form's top left corner is put exactly where the button was released, in screen
    // coordinates.
    EXPECT_EQ(TPoint(floating->GetLeft(), floating->GetTop()), nowhere);
    EXPECT_EQ(Pages->GetPageCount(), 1);
    delete floating;
}
