// Popup placement on a monitor, and popup menus driven by keys and mouse
// through the menu loop.

#include "report/toolbar/ppWKDPopup.h"

#include "platform/graphics/Bitmap.h"
#include "report/toolbar/ppWKDCommon.h"

#include "platform/ui/MessageQueue.h"
#include "platform/ui/MessageWindows.h"
#include "platform/ui/SystemSounds.h"

#include "tests/support/ui/UiHarness.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>


namespace {

// Placement is tested against this fixed rectangle and not the real screen, so the expected
// coordinates hold on whatever display runs the tests.
const TRect Monitor = Rect(0, 0, 1024, 768);

// X and Y are the place the caller would like, already worked out for the default side; PlacePopup
// corrects them. The frame of 3 pixels matters for submenus, which overlap their parent item by
// that much: an item ending at 300 proposes 297.
TppWKPopupPositionRec Proposed(int32_t x, int32_t y, int32_t w, int32_t h, const TRect& parentItem,
                               bool submenu = false, TppWKPopupAlignment alignment = wkpaLeft)
{
    TppWKPopupPositionRec rec;
    rec.PositionAsSubmenu = submenu;
    rec.Alignment = alignment;
    rec.MonitorRect = Monitor;
    rec.ParentItemRect = parentItem;
    rec.NCSizeX = rec.NCSizeY = 3;
    rec.X = x;
    rec.Y = y;
    rec.W = w;
    rec.H = h;
    return rec;
}

// Context menus pass a default TppWKPopupParentInfo instead of this one, because Exists decides
// whether the popup is placed around a parent item or just at a point.
TppWKPopupParentInfo Parent(bool verticalToolbar = false)
{
    TppWKPopupParentInfo parent;
    parent.Exists = true;
    parent.VerticalToolbar = verticalToolbar;
    return parent;
}

// Finds the popup at a nesting depth, 0 for the menu itself and 1 for a submenu opened from it, or
// returns null when none is open there. Script steps look it up again instead of keeping the
// pointer, since the window may close between two steps.
TppWKPopupWindow* OpenPopupWindow(int level = 0)
{
    std::vector<TppWKPopupWindow*> popups;
    for (TWinControl* w : UiTest::TopLevelWindows())
        if (auto* popup = dynamic_cast<TppWKPopupWindow*>(w))
            popups.push_back(popup);
    // Deeper popups were opened later: find by the chain of views.
    for (auto* popup : popups) {
        int depth = 0;
        // Only popup views among the ancestors count, so a popup opened from a view that is not a
        // popup would still have depth 0.
        for (TppWKView* v = popup->GetView()->GetParentView(); v; v = v->GetParentView())
            if (v->IsPopup())
                ++depth;
        if (depth == level)
            return popup;
    }
    return nullptr;
}

// Builds a form with a popup menu that the tests extend before opening it. The order matters to
// tests that use indices: the menu holds Abrir, Exportar, a separator and Sair at 0 to 3, and the
// submenu of Exportar holds PDF and Planilha at 0 and 1.
class PopupMenus : public ::testing::Test {
protected:
    PopupMenus()
    {
        FForm = FApp.App().CreateForm<TForm>();
        FForm->SetBounds(100, 100, 400, 300);
        UiTest::ShowForm(FForm);
        FMenu = new TppWKPopupMenu(FForm);
        // The items belong to the form. The click handler keeps its own copy of the caption,
        // because it runs long after this call has returned.
        auto add = [&](TppWKCustomItem* parent, const QString& caption) {
            auto* item = new TppWKCustomItem(FForm);
            item->SetCaption(caption);
            item->OnClick = [this, caption](TObject*) { FClicked.push_back(caption); };
            parent->Add(item);
            return item;
        };
        FOpen = add(FMenu->GetItems(), "&Abrir");
        FSub = new TppWKSubmenuItem(FForm);
        FSub->SetCaption("&Exportar");
        FMenu->GetItems()->Add(FSub);
        // This sits at index 2, so an item inserted there lands directly below Exportar.
        FMenu->GetItems()->Add(new TppWKSeparatorItem(FForm));
        add(FMenu->GetItems(), "&Sair\tCtrl+Q");
        FPdf = add(FSub, "&PDF");
        add(FSub, "&Planilha");
    }

    // A submenu entry: opens its children.
    class TppWKSubmenuItem : public TppWKCustomItem {
    public:
        // The style flag is the only difference from a plain item; choosing such an entry by its
        // accelerator opens a popup, where a plain one would be clicked.
        explicit TppWKSubmenuItem(TComponent* owner) : TppWKCustomItem(owner) { FItemStyle.Include(wkisSubmenu); }
    };

    // Members are constructed before the constructor's body, which creates the form through this
    // application. GoogleTest makes a new fixture for each test, so no test inherits another's
    // windows.
    UiTest::TUiApp FApp;
    TForm* FForm = nullptr;
    TppWKPopupMenu* FMenu = nullptr;
    TppWKCustomItem* FOpen = nullptr;
    // May become null during a test: the one that deletes the item of an open submenu clears this
    // pointer too.
    TppWKSubmenuItem* FSub = nullptr;
    TppWKCustomItem* FPdf = nullptr;
    // Captions of the clicked items in order, with their ampersands, so a click on the first entry
    // reads "&Abrir". Tests that replace a handler push a text of their own.
    std::vector<QString> FClicked;
};

} // namespace

// The names of the cases tell the situation; the expected numbers follow from the proposed size,
// the parent item and the monitor of 1024 by 768. Sideways, a popup that does not fit goes to the
// other side of its item or point first, and is pushed inside only if that fails too.
TEST(PopupPlacement, TableOfMonitorEdges)
{
    struct Case {
        const char* name;
        TppWKPopupPositionRec rec;
        TppWKPopupParentInfo parent;
        int32_t x, y;
        bool opposite;
    };
    // At the right edge 1000 + 150 passes 1024, so the menu ends at its point: 850. At the bottom
    // 700 + 200 passes 768, and the menu ends at the point as well, at 500 rather than the 568
    // that would just fit. The drop-down ends at its button's top: 740 - 200 = 540. The flipped
    // submenu keeps the 3 pixel overlap: 700 - 150 + 3 = 553.
    const std::vector<Case> cases = {
        {"context menu fits", Proposed(100, 100, 150, 200, Rect(100, 100, 100, 100)), {}, 100, 100, false},
        {"left-aligned context menu at the right edge opens leftwards",
         Proposed(1000, 100, 150, 200, Rect(1000, 100, 1000, 100)), {}, 850, 100, false},
        {"right-aligned context menu at the left edge opens rightwards",
         Proposed(-130, 100, 150, 200, Rect(20, 100, 20, 100), false, wkpaRight), {}, 20, 100, false},
        {"context menu at the bottom is pulled up", Proposed(100, 700, 150, 200, Rect(100, 700, 100, 700)), {}, 100,
         500, false},
        {"drop-down at the bottom opens above its button",
         Proposed(200, 760, 150, 200, Rect(200, 740, 260, 760)), Parent(), 200, 540, false},
        {"submenu fits on the right", Proposed(297, 97, 150, 200, Rect(100, 100, 300, 120), true), Parent(), 297, 97,
         false},
        {"submenu flips to the left", Proposed(897, 97, 150, 200, Rect(700, 100, 900, 120), true), Parent(), 553, 97,
         true},
        {"opposite chain keeps going left", [] {
             // The proposal on the right would fit, ending at 647, but Opposite says that the
             // chain already runs leftwards. The submenu therefore goes to 300 - 150 + 3 = 153.
             auto rec = Proposed(497, 97, 150, 200, Rect(300, 100, 500, 120), true);
             rec.Opposite = true;
             return rec;
         }(),
         Parent(), 153, 97, true},
        {"opposite chain at the left edge turns right again", [] {
             // Going on to the left would give 0 - 150 + 3 = -147, outside the monitor, so the
             // proposed place on the right is kept and the returned flag drops back to false.
             auto rec = Proposed(197, 97, 150, 200, Rect(0, 100, 200, 120), true);
             rec.Opposite = true;
             return rec;
         }(),
         Parent(), 197, 97, false},
        {"submenu fitting neither side is pushed inside", Proposed(897, 97, 950, 200, Rect(50, 100, 900, 120), true),
         Parent(), 0, 97, true},
        {"from a vertical toolbar at the left", Proposed(-150, 100, 150, 200, Rect(0, 100, 30, 122)),
         Parent(true), 30, 100, false},
    };
    // Taken by value because PlacePopup writes the corrected position into the record it is given.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        // The result says whether the popup opened on the opposite side. A nested submenu gets it
        // as its Opposite, which keeps a chain of submenus running in one direction.
        const bool opposite = PlacePopup(c.rec, c.parent);
        EXPECT_EQ(c.rec.X, c.x);
        EXPECT_EQ(c.rec.Y, c.y);
        EXPECT_EQ(opposite, c.opposite);
    }
}

TEST(PopupPlacement, AnimationDirectionFollowsThePlace)
{
    // The popup starts at 120, exactly the bottom of its parent item, and fits there, so it
    // unrolls downwards with no sideways part.
    auto below = Proposed(100, 120, 150, 200, Rect(100, 100, 160, 120));
    PlacePopup(below, Parent());
    EXPECT_TRUE(below.AnimDir.Contains(wkadDown));
    EXPECT_FALSE(below.AnimDir.Contains(wkadRight));
    auto left = Proposed(897, 97, 150, 200, Rect(700, 100, 900, 120), true);
    PlacePopup(left, Parent());
    // Comparing the whole set also rules out a leftover right or down: the submenu was proposed on
    // the right but flipped.
    EXPECT_EQ(left.AnimDir, TppWKAnimationDirection{wkadLeft});
}

// Popup runs its own loop and returns when the menu has closed, so the keys have to be scripted
// beforehand. The chosen entry is clicked later, from the message queue.
TEST_F(PopupMenus, KeysChooseAnEntryWhoseClickRunsAfterTheLoop)
{
    bool clickedInsideLoop = false;
    UiTest::TLoopScript script({[] { UiTest::Key(Qt::Key_Down); }, [] { UiTest::Key(Qt::Key_Return); }});
    // Replaces the handler from the fixture, which is why the expected text has no ampersand. A
    // popup still open at the time of the click would mean that the click ran inside the loop.
    FOpen->OnClick = [&](TObject*) {
        FClicked.push_back("Abrir");
        clickedInsideLoop = OpenPopupWindow() != nullptr;
    };
    FMenu->Popup(150, 150);
    // Popup has returned and the entry is chosen, but the click is still waiting; ProcessEvents
    // delivers it.
    EXPECT_TRUE(FClicked.empty());
    UiTest::ProcessEvents();
    EXPECT_EQ(FClicked, std::vector<QString>{"Abrir"});
    EXPECT_FALSE(clickedInsideLoop);
    EXPECT_EQ(OpenPopupWindow(), nullptr);
}

TEST_F(PopupMenus, ArrowsOpenASubmenuAndAcceleratorsExecute)
{
    QString shot;
    // With nothing selected, the first Down selects Abrir and the second Exportar; Right then
    // opens its submenu. The first Escape closes just the submenu, and the E accelerator opens it
    // again. The two at the end close the submenu and then the menu.
    UiTest::TLoopScript script({[] { UiTest::Key(Qt::Key_Down); }, [] { UiTest::Key(Qt::Key_Down); },
                                [] { UiTest::Key(Qt::Key_Right); },
                                [&] {
                                    // A failed ASSERT leaves only this step. The later steps still
                                    // run, and their Escapes end the loop, so the test fails
                                    // instead of hanging.
                                    ASSERT_NE(OpenPopupWindow(1), nullptr);
                                    UiTest::SaveScreenshot(OpenPopupWindow(0), "menu");
                                    shot = UiTest::SaveScreenshot(OpenPopupWindow(1), "submenu");
                                    const TRect menu = OpenPopupWindow(0)->GetBoundsRect();
                                    const TRect sub = OpenPopupWindow(1)->GetBoundsRect();
                                    // The area spans both popups with 20 pixels around them. The
                                    // larger bottom is taken since either popup may reach further
                                    // down.
                                    UiTest::SaveScreenArea(Rect(menu.Left - 20, menu.Top - 20, sub.Right + 20,
                                                                std::max(menu.Bottom, sub.Bottom) + 20),
                                                           "menu-with-submenu");
                                },
                                [] { UiTest::Key(Qt::Key_Escape); },
                                [] { EXPECT_EQ(OpenPopupWindow(1), nullptr); },
                                [] { UiTest::Key(Qt::Key_E, Qt::NoModifier, "e"); },
                                [] { UiTest::Key(Qt::Key_P, Qt::NoModifier, "p"); },
                                [this] {
                                    // Two entries share P: the one after the selection
                                    // (PDF, selected on opening) is chosen, nothing runs.
                                    TppWKPopupWindow* sub = OpenPopupWindow(1);
                                    ASSERT_NE(sub, nullptr);
                                    // Index 1 is Planilha. With a single match the letter would
                                    // have executed the entry; with two it only moves the
                                    // selection, so repeated presses can reach either.
                                    EXPECT_EQ(sub->GetView()->GetSelected()->GetItem(), FSub->GetItem(1));
                                    EXPECT_TRUE(FClicked.empty());
                                },
                                [] { UiTest::Key(Qt::Key_Escape); }, [] { UiTest::Key(Qt::Key_Escape); }});
    FMenu->Popup(150, 150);
    UiTest::ProcessEvents();
    EXPECT_TRUE(FClicked.empty());
    // The path is filled in by the step that found the open submenu, so an empty one also shows
    // that this step did not get that far.
    EXPECT_FALSE(shot.isEmpty());
}

TEST_F(PopupMenus, EachPopupAndAChosenEntrySoundThroughTheDesktopsTheme)
{
    struct Case {
        const char* Name;
        std::vector<Qt::Key> Keys;
        std::vector<QString> Heard;
    };
    const QString popup = QStringLiteral("menu-popup");
    const QString click = QStringLiteral("menu-click");
    // One popup sound is due for each popup opened and one click sound for a chosen entry. In the
    // last case Right opens the submenu with PDF already selected, so Return chooses it at once:
    // popup, popup, click.
    const Case cases[] = {
        {"closed unchosen", {Qt::Key_Escape}, {popup}},
        {"an entry chosen", {Qt::Key_Down, Qt::Key_Return}, {popup, click}},
        {"from a submenu", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Return}, {popup, popup, click}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<QString> heard;
        // Setting a player returns the previous one. It has to be put back before this round ends,
        // because the new player writes into a local list that is gone afterwards.
        const TThemeSoundPlayer desktop = SetThemeSoundPlayer([&](const QString& name) { heard.push_back(name); });
        std::vector<std::function<void()>> steps;
        // The key is captured by value: the step runs after this loop variable has gone.
        for (Qt::Key key : c.Keys)
            steps.push_back([key] { UiTest::Key(key); });
        // Must exist before Popup is called, since the steps are carried out while Popup is still
        // running.
        UiTest::TLoopScript script(steps);
        FMenu->Popup(150, 150);
        UiTest::ProcessEvents();
        SetThemeSoundPlayer(desktop);
        EXPECT_EQ(heard, c.Heard);
    }
}

TEST_F(PopupMenus, MouseClickOnAnEntry)
{
    UiTest::TLoopScript script({[] {
                                    TppWKPopupWindow* popup = OpenPopupWindow();
                                    ASSERT_NE(popup, nullptr);
                                    TppWKItemViewer* open = popup->GetView()->GetViewer(0);
                                    // The bounds of the viewer are relative to the popup, as are
                                    // the mouse coordinates, so 10 and 5 pixels inward is a point
                                    // within the first entry.
                                    const TPoint p{open->GetBoundsRect().Left + 10, open->GetBoundsRect().Top + 5};
                                    UiTest::MouseMove(popup, p);
                                },
                                [] {
                                    TppWKPopupWindow* popup = OpenPopupWindow();
                                    TppWKItemViewer* open = popup->GetView()->GetViewer(0);
                                    const TPoint p{open->GetBoundsRect().Left + 10, open->GetBoundsRect().Top + 5};
                                    // The press comes a step after the move, so the loop has had a
                                    // turn to select the entry under the mouse.
                                    UiTest::MouseDown(popup, p);
                                    UiTest::MouseUp(popup, p);
                                }});
    FMenu->Popup(150, 150);
    UiTest::ProcessEvents();
    // One element shows that press and release together make a single click.
    EXPECT_EQ(FClicked, std::vector<QString>{"&Abrir"});
}

// The press that closes the menu must not be lost: the form below gets it as an ordinary mouse
// press.
TEST_F(PopupMenus, PressOutsideEndsTheLoopAndReachesTheWindowUnderIt)
{
    int formPresses = 0;
    FForm->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++formPresses; };
    // The script holds just the press. Popup returning at all shows that the press ended the loop,
    // without waiting for the release, which is sent afterwards.
    UiTest::TLoopScript script({[this] { UiTest::MouseDown(FForm, {350, 250}); }});
    FMenu->Popup(150, 150);
    UiTest::ProcessEvents();
    UiTest::MouseUp(FForm, {350, 250});
    // Exactly one: the press is neither swallowed by the closing menu nor delivered a second time.
    EXPECT_EQ(formPresses, 1);
    EXPECT_TRUE(FClicked.empty());
}

TEST_F(PopupMenus, CharactersPostedAsTheLoopEndsNeverReachTheWindowBelow)
{
    QString typed;
    FForm->OnKeyPress = [&](TObject*, QChar& key) { typed += key; };
    int heard = 0;
    // The handler counts a message that is not a character. It shows that only characters are
    // removed when the loop ends and other posted messages still arrive.
    const TMessageWindowHandle other = AllocateHWnd([&](TMessage& m) { heard += m.Msg == WM_USER; });
    UiTest::TLoopScript script({[&] {
        // Both kinds of character are posted ahead of the end of the loop, so they are still
        // queued when it stops.
        PostMessage(FForm, WM_CHAR, 'x');
        PostMessage(FForm, WM_SYSCHAR, 'y');
        PostMessage(other, WM_USER);
        // Losing the mouse capture is what ends the loop here; the script sends no key and no
        // click.
        ReleaseCapture();
    }});
    FMenu->Popup(150, 150);
    UiTest::ProcessEvents();
    EXPECT_EQ(typed, QString());
    EXPECT_EQ(heard, 1);
    // The window's handler refers to a local counter, so the window is released before the test
    // returns.
    DeallocateHWnd(other);
}

// An item may be deleted while its submenu is on screen, for example by a handler. The submenu
// must go with it while the parent menu stays open and still answers Escape.
TEST_F(PopupMenus, DeletingTheItemOfAnOpenSubmenuClosesIt)
{
    UiTest::TLoopScript script({[] { UiTest::Key(Qt::Key_E, Qt::NoModifier, "e"); },
                                [] { EXPECT_NE(OpenPopupWindow(1), nullptr); },
                                [this] { delete FSub; FSub = nullptr; },
                                [] { EXPECT_EQ(OpenPopupWindow(1), nullptr); },
                                [] { UiTest::Key(Qt::Key_Escape); }});
    FMenu->Popup(150, 150);
    UiTest::ProcessEvents();
    EXPECT_TRUE(FClicked.empty());
}

TEST_F(PopupMenus, ALongMenuScrollsBetweenItsArrows)
{
    // With the four entries of the fixture this makes 94, too many for the height of the screen,
    // so the popup has to scroll.
    for (int i = 1; i <= 90; ++i) {
        auto* item = new TppWKCustomItem(FForm);
        item->SetCaption(QStringLiteral("Item %1").arg(i));
        FMenu->GetItems()->Add(item);
    }
    UiTest::TLoopScript script({[] {
                                    TppWKPopupView* view = OpenPopupWindow()->GetView();
                                    // Freshly opened, the view is at its top: there is more below
                                    // and nothing above.
                                    EXPECT_FALSE(view->GetShowUpArrow());
                                    EXPECT_TRUE(view->GetShowDownArrow());
                                    UiTest::SaveScreenshot(OpenPopupWindow(), "scrolling-popup-top");
                                },
                                // Up from nothing selected: the last entry, scrolled into view.
                                [] { UiTest::Key(Qt::Key_Up); },
                                [this] {
                                    TppWKPopupView* view = OpenPopupWindow()->GetView();
                                    EXPECT_TRUE(view->GetShowUpArrow());
                                    EXPECT_FALSE(view->GetShowDownArrow());
                                    ASSERT_NE(view->GetSelected(), nullptr);
                                    // Up wraps round from no selection to the last entry, which
                                    // was out of sight before.
                                    EXPECT_EQ(view->GetSelected()->GetItem(),
                                              FMenu->GetItems()->GetItem(FMenu->GetItems()->GetCount() - 1));
                                    // Selecting is not enough: the view must also have scrolled,
                                    // or the entry would still be clipped.
                                    EXPECT_TRUE(view->GetSelected()->GetShow());
                                    UiTest::SaveScreenshot(OpenPopupWindow(), "scrolling-popup-end");
                                },
                                [] { UiTest::Key(Qt::Key_Escape); }});
    FMenu->Popup(150, 20);
    UiTest::ProcessEvents();
    EXPECT_TRUE(FClicked.empty());
}

// The delay is long enough never to run out by itself, however loaded the
// machine; the test runs it out by delivering the view's timers (0 opens,
// 1 closes) as their window gets them.
TEST_F(PopupMenus, SubmenusCloseOnlyAfterTheDelayAndStayWhenTheMouseComesBack)
{
    auto* other = new TppWKSubmenuItem(FForm);
    other->SetCaption("&Importar");
    // Directly below Exportar, so the mouse can pass from one submenu entry to the other.
    FMenu->GetItems()->Insert(2, other);
    {
        auto* child = new TppWKCustomItem(FForm);
        child->SetCaption("Texto");
        other->Add(child);
    }
    // Counts openings of the Exportar submenu. Staying at 1 proves that it remained open and was
    // not closed and shown again.
    int exportOpened = 0;
    FSub->OnPopup = [&](TppWKCustomItem*, bool) { ++exportOpened; };
    // The settings are shared by the whole program, so the old delay is kept here and put back
    // after the loop.
    const int32_t savedDelay = ppWKSystemSettings().MenuShowDelay;
    ppWKSystemSettings().MenuShowDelay = 10 * UiTest::kPatienceMs;
    // Looks up the viewer by item instead of by index, so it does not depend on where the inserted
    // entry ended up.
    auto moveTo = [](TppWKCustomItem* item) {
        TppWKPopupWindow* popup = OpenPopupWindow();
        const TRect r = popup->GetView()->Find(item)->GetBoundsRect();
        UiTest::MouseMove(popup, {r.Left + 10, r.Top + 5});
    };
    auto running = [](int timer) { return OpenPopupWindow()->GetView()->TimerRunning(timer); };
    // Delivers the timer message directly instead of waiting. The check comes first because a
    // timer that is not running would give no such message in real use, and the step would then
    // prove nothing.
    auto runOut = [&](int timer) {
        ASSERT_TRUE(running(timer));
        OpenPopupWindow()->Perform(WM_TIMER, ppWKTimerIdBase + static_cast<uintptr_t>(timer));
    };
    // Kept to compare addresses in later steps: the same address as long as the submenu should
    // have stayed.
    TppWKPopupWindow* exportPopup = nullptr;
    UiTest::TLoopScript script(
        {[] { UiTest::Key(Qt::Key_E, Qt::NoModifier, "e"); },
         [&] {
             exportPopup = OpenPopupWindow(1);
             ASSERT_NE(exportPopup, nullptr);
         },
         [&] { moveTo(other); },
         [&] {
             // The old submenu waits for the delay.
             EXPECT_EQ(OpenPopupWindow(1), exportPopup);
             // Moving to the other entry starts the closing timer but leaves the window alone.
             EXPECT_TRUE(running(1));
         },
         [&] { moveTo(FSub); },
         [&] {
             // Back before the delay ran out: nothing is left to close it.
             EXPECT_FALSE(running(0));
             // Returning to Exportar stops both timers. A closing timer left running would later
             // close the submenu the mouse is in, and an opening one could open it again.
             EXPECT_FALSE(running(1));
             EXPECT_EQ(OpenPopupWindow(1), exportPopup);
             EXPECT_EQ(exportOpened, 1);
         },
         [&] { moveTo(other); },
         [&] {
             EXPECT_EQ(OpenPopupWindow(1), exportPopup);
             // Closing runs out before opening, so the old submenu goes first. The second call
             // also checks that closing did not stop the opening timer.
             runOut(1);
             runOut(0);
         },
         [&] {
             // Once the delay ran out the other entry's submenu replaced it.
             ASSERT_NE(OpenPopupWindow(1), nullptr);
             // Tells the new submenu by its parent item and not by its address, since a new window
             // may get the address of one already freed.
             EXPECT_EQ(OpenPopupWindow(1)->GetView()->GetParentItem(), other);
         },
         [] { UiTest::Key(Qt::Key_Escape); }, [] { UiTest::Key(Qt::Key_Escape); }});
    FMenu->Popup(150, 150);
    UiTest::ProcessEvents();
    ppWKSystemSettings().MenuShowDelay = savedDelay;
    // Shows that the loop went through the whole script. Had it ended early, the expectations in
    // the remaining steps would have been skipped silently.
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(FClicked.empty());
}

TEST_F(PopupMenus, NewSubmenuImagesLayOutTheOpenSubmenusAtOnce)
{
    TImageList images(FForm);
    // No picture is added to the list; its size alone decides the layout.
    images.SetSize(32, 32);
    FPdf->SetImageIndex(0);
    int32_t heightBefore = 0;
    UiTest::TLoopScript script({[] { UiTest::Key(Qt::Key_E, Qt::NoModifier, "e"); },
                                [&] {
                                    ASSERT_NE(OpenPopupWindow(1), nullptr);
                                    heightBefore = OpenPopupWindow(1)->GetHeight();
                                    FMenu->SetImages(&images);
                                    // Checked in the same step as the change, with no turn of the
                                    // loop between, so the layout must be done within SetImages.
                                    EXPECT_TRUE(OpenPopupWindow(1)->GetView()->IsValidated());
                                    // Both entries of the submenu grow, although only PDF has an
                                    // image index: two rows, each higher by the difference between
                                    // 32 and 16, make at least 32 pixels.
                                    EXPECT_GE(OpenPopupWindow(1)->GetHeight(), heightBefore + 2 * (32 - 16));
                                },
                                [] { UiTest::Key(Qt::Key_Escape); }, [] { UiTest::Key(Qt::Key_Escape); }});
    FMenu->Popup(150, 150);
    UiTest::ProcessEvents();
    EXPECT_TRUE(script.Finished());
}

TEST_F(PopupMenus, TheRightButtonChoosesUnlessTheMenuTracksTheLeftOnly)
{
    // Move, press and release happen in one step, and the script needs no Escape when the click is
    // accepted, because choosing the entry closes the menu.
    auto rightClickFirstEntry = [] {
        TppWKPopupWindow* popup = OpenPopupWindow();
        ASSERT_NE(popup, nullptr);
        const TRect r = popup->GetView()->GetViewer(0)->GetBoundsRect();
        const TPoint p{r.Left + 10, r.Top + 5};
        UiTest::MouseMove(popup, p);
        UiTest::MouseDown(popup, p, Qt::RightButton);
        UiTest::MouseUp(popup, p, Qt::RightButton);
    };
    {
        UiTest::TLoopScript script({rightClickFirstEntry});
        FMenu->Popup(150, 160);
        UiTest::ProcessEvents();
    }
    EXPECT_EQ(FClicked, std::vector<QString>{"&Abrir"});
    // The point given to Popup can still be read after the menu has closed.
    EXPECT_EQ(FMenu->GetPopupPoint(), (TPoint{150, 160}));
    FMenu->SetTrackButton(tbLeftButton);
    {
        // With the left button tracked alone, the right click leaves the menu open, so an Escape
        // is needed to end the loop.
        UiTest::TLoopScript script({rightClickFirstEntry, [] { UiTest::Key(Qt::Key_Escape); }});
        FMenu->Popup(150, 150);
        UiTest::ProcessEvents();
    }
    // Still the one click from the first round; the second added nothing.
    EXPECT_EQ(FClicked, std::vector<QString>{"&Abrir"});
}

TEST(PopupMenu, DescendantsChooseTheClassOfTheRootItem)
{
    class TOwnRoot : public TppWKRootItem {
    public:
        using TppWKRootItem::TppWKRootItem;
    };
    class TOwnMenu : public TppWKPopupMenu {
    public:
        // The root item is created while the base class is being constructed, when a virtual call
        // would not yet reach TOwnMenu. The choice is therefore passed in as a function.
        explicit TOwnMenu(TComponent* owner)
            : TppWKPopupMenu(owner, [](TComponent* menu) -> TppWKRootItem* { return new TOwnRoot(menu); })
        {
        }
    };
    // Declared before the menu so that it is destroyed after it.
    UiTest::TUiApp app;
    TOwnMenu menu(nullptr);
    EXPECT_NE(dynamic_cast<TOwnRoot*>(menu.GetItems()), nullptr);
    // The function receives the menu as owner, and the root item must report that same menu as its
    // parent component.
    EXPECT_EQ(menu.GetItems()->GetParentComponentValue(), &menu);
}

TEST_F(PopupMenus, TheSelectedEntryGivesTheHintAndTheCursor)
{
    // Changes nothing but the cursor, so a hand over the entry can only have come from asking the
    // viewer under the mouse.
    class THandViewer : public TppWKItemViewer {
    public:
        using TppWKItemViewer::TppWKItemViewer;
        void CursorAt(const TPoint&, TCursor& cursor) override { cursor = crHandPoint; }
    };
    class THandItem : public TppWKCustomItem {
    public:
        using TppWKCustomItem::TppWKCustomItem;
        // The item supplies its own viewer, which is how a single entry gets a different cursor in
        // an otherwise ordinary popup.
        std::unique_ptr<TppWKItemViewer> CreateItemViewer(TppWKView* view, int32_t groupLevel) override
        {
            return std::make_unique<THandViewer>(view, this, groupLevel);
        }
    };
    auto* link = new THandItem(FForm);
    link->SetCaption("Site");
    FMenu->GetItems()->Add(link);
    // The text before the bar is the short hint and the rest the long one; the hint window shows
    // "Abre".
    FOpen->SetHint("Abre|Abre um arquivo");
    FOpen->SetOptions({wkoShowHint});
    // No pause, so the hint can appear after a few turns of the loop and the test need not wait
    // for it.
    FApp.App().SetHintPause(0);
    auto moveTo = [](TppWKCustomItem* item) {
        TppWKPopupWindow* popup = OpenPopupWindow();
        const TRect r = popup->GetView()->Find(item)->GetBoundsRect();
        UiTest::MouseMove(popup, {r.Left + 10, r.Top + 5});
    };
    // Empty steps give the loop extra turns between the mouse move and the check, in which the
    // hint window can come up.
    auto nothing = [] {};
    // The loop reacts to the mouse only where it moved: start elsewhere.
    SetCursorPos({0, 0});
    UiTest::TLoopScript script({[&] { moveTo(FOpen); }, nothing, nothing,
                                [&] {
                                    THintWindow* hint = FApp.App().GetHintWindow();
                                    ASSERT_NE(hint, nullptr);
                                    EXPECT_EQ(hint->GetCaption(), "Abre");
                                    // Entry and cursor are checked together: a plain viewer leaves
                                    // the arrow as it is.
                                    EXPECT_EQ(OpenPopupWindow()->GetCursor(), crArrow);
                                },
                                [&] { moveTo(link); },
                                [&] {
                                    // No hint for an entry without wkoShowHint.
                                    EXPECT_EQ(FApp.App().GetHintWindow(), nullptr);
                                    EXPECT_EQ(OpenPopupWindow()->GetCursor(), crHandPoint);
                                },
                                [] { UiTest::Key(Qt::Key_Escape); }});
    FMenu->Popup(150, 150);
    UiTest::ProcessEvents();
    EXPECT_TRUE(script.Finished());
}

// A typed letter is looked up in two passes, first among marked accelerators and then among first
// letters. The third argument tells the passes apart, and the last one reports whether the match
// is the only one.
TEST_F(PopupMenus, FirstLettersAnswerOnlyWhenNoAcceleratorDoes)
{
    auto* plain = new TppWKCustomItem(FForm);
    plain->SetCaption("Imprimir");
    plain->OnClick = [this](TObject*) { FClicked.push_back("Imprimir"); };
    FMenu->GetItems()->Add(plain);
    auto* doubled = new TppWKCustomItem(FForm);
    doubled->SetCaption("P&&D");
    FMenu->GetItems()->Add(doubled);
    UiTest::TLoopScript script({[&] {
        // The view is asked directly, without sending keys, so the menu stays open and nothing is
        // executed while the passes are compared.
        TppWKView* view = OpenPopupWindow()->GetView();
        bool only = false;
        // "Imprimir" has no accelerator: only the second pass finds it by its first letter.
        EXPECT_EQ(view->NextSelectableWithAccel(nullptr, u'i', true, only), nullptr);
        TppWKItemViewer* found = view->NextSelectableWithAccel(nullptr, u'i', false, only);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetItem(), plain);
        EXPECT_TRUE(only);
        // A doubled ampersand marks nothing, and "P" is the first letter of
        // "P&&D" only in the second pass; the first pass finds nothing for D.
        EXPECT_EQ(view->NextSelectableWithAccel(nullptr, u'd', false, only), nullptr);
        found = view->NextSelectableWithAccel(nullptr, u'p', false, only);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetItem(), doubled);
        // An accelerator always wins over a first letter, whatever the order.
        EXPECT_EQ(view->NextSelectableWithAccel(nullptr, u'a', false, only)->GetItem(), FOpen);
    },
                                [] { UiTest::Key(Qt::Key_I, Qt::NoModifier, "i"); }});
    FMenu->Popup(150, 150);
    UiTest::ProcessEvents();
    // The key went through both passes by itself and ran the entry, although its caption marks no
    // accelerator.
    EXPECT_EQ(FClicked, std::vector<QString>{"Imprimir"});
}

TEST_F(PopupMenus, APopupPrintsItsFrameAndEntries)
{
    UiTest::TLoopScript script({[] {
                                    TppWKPopupWindow* popup = OpenPopupWindow();
                                    ASSERT_NE(popup, nullptr);
                                    TBitmap bitmap(popup->GetWidth(), popup->GetHeight());
                                    TCanvas& canvas = *bitmap.GetCanvas();
                                    // Starting from white makes a part that printing leaves out
                                    // stand out against the screen image.
                                    canvas.FillSolidRect(Rect(0, 0, popup->GetWidth(), popup->GetHeight()),
                                                         ColorToRGB(clWhite));
                                    // The canvas travels as a pointer in the message parameter.
                                    // The flags ask for the frame, the background and the entries,
                                    // which together make up what the screen shows.
                                    popup->Perform(WM_PRINT, reinterpret_cast<uintptr_t>(&canvas),
                                                   PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT);
                                    // The screen image is taken in the same step as the print, so
                                    // selection and scrolling cannot differ between the two.
                                    const QImage shot = UiTest::Grab(popup);
                                    int differing = 0;
                                    for (int32_t y = 0; y < popup->GetHeight(); ++y)
                                        for (int32_t x = 0; x < popup->GetWidth(); ++x)
                                            differing += canvas.GetPixel(x, y) != UiTest::PixelColor(shot, x, y);
                                    // What the screen shows, frame and entries alike.
                                    EXPECT_EQ(differing, 0);
                                    // The last pixel belongs to the frame. That it is no longer
                                    // white shows that the non-client part was printed too and
                                    // that the print reaches the full size of the window.
                                    EXPECT_NE(canvas.GetPixel(popup->GetWidth() - 1, popup->GetHeight() - 1),
                                              ColorToRGB(clWhite));
                                },
                                [] { UiTest::Key(Qt::Key_Escape); }});
    FMenu->Popup(150, 150);
    UiTest::ProcessEvents();
    EXPECT_TRUE(script.Finished());
}
